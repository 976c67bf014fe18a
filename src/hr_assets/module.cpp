#include "hr_assets/module.h"

#include "books/archive_module.h"
#include "hr_assets/dm2_hr.h"
#include "hr_assets/dm3_assets.h"
#include "hr_assets/f_bezbednost.h"
#include "hr_assets/f_kadrovska.h"
#include "hr_assets/f_kadrovska2.h"
#include "hr_assets/f_osnovni.h"
#include "data/fields.h"
#include "payroll/dm2_payroll.h"
#include "shell/dm1shell.h"
#include "shell/f_mail.h"
#include "shell/glaven0.h"

namespace kovra::hr_assets {

HrAssetsModule::HrAssetsModule(shell::Dm1Shell& shell, ledger::Dm1Schemes& schemes, std::function<Dm3Assets&()> dm3,
                               std::function<Dm2Hr&()> dm2, ledger::Dm1Ledger& ledger,
                               std::function<Dm7Safety&()> dm7)
    : m_shell(shell), m_schemes(schemes), m_dm3(std::move(dm3)), m_dm2(std::move(dm2)), m_ledger(ledger),
      m_dm7(std::move(dm7))
{
}

void HrAssetsModule::declareForms(shell::FormList& forms)
{
    forms.add(71, [this](ui::FormOwner& owner) { owner.create(f_osnovni, "f_osnovni", m_shell, m_dm3(), m_schemes); });
    forms.add(72, [this](ui::FormOwner& owner) {
        Dm2Hr& hr = m_dm2();
        owner.create(f_kadrovska, "f_kadrovska", m_shell, hr.payroll(), hr);
    });
    forms.add(72, [this](ui::FormOwner& owner) {
        Dm2Hr& hr = m_dm2();
        owner.create(f_kadrovska2, "f_kadrovska2", m_shell, hr.payroll(), hr.connection());
    });
    // After DM7 (85), whose safety part the window works on.
    forms.add(91, [this](ui::FormOwner& owner) { owner.create(f_bezbednost, "f_bezbednost", m_shell, m_ledger, m_dm7()); });
}

// The groups, places, kinds and coefficients stay open for the whole
// session: opened at the first activation, reopened by the session hub at
// every change of client or year.
void HrAssetsModule::install(shell::TGlaven0& main)
{
    m_shell.activation.onActivation([this](const data::Session&, bool) {
        Dm3Assets& dm = m_dm3();
        for (data::Query* q : {&dm.Qosn_dok, &dm.Qkolkuosn, &dm.Qosn_grupi, &dm.Qosn_mesto, &dm.Qosn_reval})
            if (!q->isActive())
                q->open();
    });
    main.addModule({QStringLiteral("B_osnovni"), [] { f_osnovni->otvori(); }, true});
    main.addModule({QStringLiteral("b_kadro"), [] { f_kadrovska->otvori(); }, true});
    main.addModule({QStringLiteral("b_kadro2"), [] { f_kadrovska2->otvori(); }, true});
    main.addModule({QStringLiteral("b_bezbednost"), [] { f_bezbednost->otvori(); }, true});
    f_kadrovska->wholeDocument = [&main] { return main.wholeDocument(); };
    // The notice's mail: the shell's mail form, shown for the operator to
    // check and send.
    f_bezbednost->showMail = [](const QString& to, const QString& subject, const QString& attachment,
                                const QString& body) {
        if (!shell::f_mail)
            new shell::Tf_mail();
        shell::Tf_mail& form = *shell::f_mail;
        form.Edit1->setText(to);
        form.Edit4->clear();
        form.Edit2->setText(subject);
        form.Edit3->setText(attachment);
        form.Edit5->clear();
        form.Memo1->setPlainText(body);
        form.showNormal();
        form.raise();
    };
    // The employee's documents in the store: key the employee's csifra; the
    // window header's picture keeps the group the store had.
    f_kadrovska2->showDocuments = [this, &main](const QString& poteklo, const QString& prefix, bool grupa) {
        const data::Dataset& r = m_dm2().payroll().Qpl_rab;
        books::DocLink link;
        link.poteklo = poteklo;
        link.poteklo2 = QStringLiteral("RAB");
        link.vrska = data::F(r, "csifra")->asString();
        link.grupa = grupa ? link.vrska : main.linkgrupa;
        link.firma = data::F(r, "sifra")->asInteger();
        link.opis1 = prefix + data::F(r, "ime")->asString() + u' ' + data::F(r, "prezime")->asString();
        books::setLink(main, link);
        books::showDocumentStore(main);
    };
    // The asset's documents in the store: key and group tenant#client#code.
    f_osnovni->showDocuments = [this, &main](const QString& kod, const QString& name) {
        const data::Session s = m_shell.scope();
        books::DocLink link;
        link.poteklo = QStringLiteral("OSN1");
        link.poteklo2 = QStringLiteral("OSN");
        link.vrska = link.grupa = QString::number(s.knig) + u'#' + QString::number(s.client) + u'#' + kod;
        link.opis1 = QStringLiteral("Osnovni sredstva: ") + kod + u' ' + name;
        books::setLink(main, link);
        books::showDocumentStore(main);
    };
}

} // namespace kovra::hr_assets
