#include "hr_assets/module.h"

#include "books/archive_module.h"
#include "hr_assets/dm2_hr.h"
#include "hr_assets/dm3_assets.h"
#include "hr_assets/f_bezbednost.h"
#include "hr_assets/f_kadrovska.h"
#include "hr_assets/f_osnovni.h"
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
