// The ledger window's line extras: the archive number given by hand, the
// loan contract of a loan line, the checks and corrections of many lines at
// once, the goods document of a line and the help-desk request.

#include "core/settings.h"
#include "data/fields.h"
#include "ledger/dm1_ledger.h"
#include "ledger/journal/vouchercommands.h"
#include "ledger/reports/loancontract.h"
#include "ledger/reports/reps.h"
#include "ledger/window/finansii.h"
#include "ui/dialogs.h"
#include "ui/layout.h"

#include <QFileInfo>

namespace kovra::ledger {

using data::F;

// Adds the small line commands of the ledger window, as buttons in one returned row and as entries
// in Menu_red1 and Menu_nalog, which must exist before this runs. The line handlers read the
// current row of Qgkniga or build a short-lived VoucherCommands over the journal. Three of them
// change lines inside lineOperation and tell it by a bool whether the work succeeded. The loan
// button follows the current line through dalipozajmica, and its handler tests the line again
// before it fills the contract.
QWidget* Tf_finansii::extraControls()
{
    auto flat = [this](const char* name, const QString& text, const QString& hint, void (Tf_finansii::*click)()) {
        auto* b = create<QPushButton>(name, text);
        b->setFlat(true);
        b->setToolTip(hint);
        // The width is capped at the text plus 16 pixels to keep the row narrow: a text 80 pixels
        // wide gives a button of at most 96.
        b->setMaximumWidth(b->fontMetrics().horizontalAdvance(text) + 16);
        ui::onClick(b, [this, click] { (this->*click)(); });
        return b;
    };
    Label21 = flat("Label21", QStringLiteral("Архивски број"), QStringLiteral("Нов архивски број"),
                   &Tf_finansii::Label21Click);
    Label42 = flat("Label42", QStringLiteral("Договор за позајмица"), QString(), &Tf_finansii::Label42Click);
    // Stays hidden until dalipozajmica finds a loan line.
    Label42->hide();
    Label19 = flat("Label19", QStringLiteral("*"), QStringLiteral("Провери ги сите ставки"), &Tf_finansii::Label19Click);
    Label20 = flat("Label20", QStringLiteral("*"), QStringLiteral("Шифра на приход на изводи"),
                   &Tf_finansii::Label20Click);
    Label22 = flat("Label22", QStringLiteral("En>Mak"), QStringLiteral("Конверзија во Македонска подршка"),
                   &Tf_finansii::Label22Click);
    Label157 = flat("Label157", QStringLiteral("€"), QStringLiteral("Порамни девизи во EUR"),
                    &Tf_finansii::Label157Click);
    Image6 = create<QToolButton>("Image6");
    Image6->setText(QStringLiteral("М"));
    Image6->setAutoRaise(true);
    Image6->setToolTip(QStringLiteral("Оди на метаријалниот документ"));
    ui::onClick(Image6, [this] { Image6Click(); });

    N8 = Menu_red1->addAction(QStringLiteral("Оди на материјалниот документ"));
    N8->setObjectName(QStringLiteral("N8"));
    // This action is connected directly, so the call is wrapped in ui::guard here. It shares its
    // handler with the Image6 button.
    connect(N8, &QAction::triggered, this, [this] { ui::guard([this] { Image6Click(); }); });
    HELPDESK1 = Menu_red1->addAction(QStringLiteral("HELP DESK"));
    HELPDESK1->setObjectName(QStringLiteral("HELPDESK1"));
    HELPDESK2 = Menu_nalog->addAction(QStringLiteral("HELP DESK"));
    HELPDESK2->setObjectName(QStringLiteral("HELPDESK2"));
    for (QAction* a : {HELPDESK1, HELPDESK2})
        connect(a, &QAction::triggered, this, [this] { ui::guard([this] { HELPDESK1Click(); }); });
    // The state is worked out each time the menu opens, because the current line may have changed
    // since. Image6 is not disabled this way, so Image6Click repeats the test.
    connect(Menu_red1, &QMenu::aboutToShow, this, [this] {
        const data::Query& q = m_dm->Qgkniga;
        N8->setEnabled(data::hasRows(q) && !F(q, "dokbroj1")->asString().isEmpty());
    });

    auto* w = new QWidget(this);
    ui::Box row = ui::Box::horizontal(w);
    row.layout()->setContentsMargins(0, 0, 0, 0);
    row.add(Image6).add(Label21).add(Label42).add(Label19).add(Label20).add(Label22).add(Label157);
    return w;
}

namespace {

// Copies the current row into a plain value. Without rows the result is a default LoanLine, and
// the callers leave it to isLoanLine to judge it.
LoanLine loanLine(const data::Query& q)
{
    LoanLine l;
    if (!data::hasRows(q))
        return l;
    l.konto = F(q, "konto")->asString();
    l.firma = F(q, "firma")->asInteger();
    l.dolguva = data::amount(q, "dolguva");
    l.pobaruva = data::amount(q, "pobaruva");
    l.data = F(q, "data")->asDate();
    return l;
}

} // namespace

// DBGrid3ColExit calls this whenever a column is left, so the button keeps up with edits to the
// account or the amounts.
void Tf_finansii::dalipozajmica() { Label42->setVisible(isLoanLine(loanLine(m_dm->Qgkniga))); }

void Tf_finansii::Label21Click()
{
    const QString text = VoucherCommands(*m_dm).archiveNumber();
    if (!text.isEmpty())
        statusText(text);
}

void Tf_finansii::Label42Click()
{
    const LoanLine line = loanLine(m_dm->Qgkniga);
    if (!isLoanLine(line) || !m_reps)
        return;
    // The partner has to be selected first, since the texts below come from the current row of
    // Qfirmi. If that query has no rows, the contract is still made, with blank partner texts.
    postavi_firma(line.firma);
    const data::Query& p = m_dm->ledgerPart().Qfirmi;
    auto partnerText = [&p](const char* f) { return data::hasRows(p) ? F(p, f)->asString() : QString(); };
    const LoanParty partner{partnerText("fir_ime"), partnerText("fir_edb"), partnerText("contact"),
                            partnerText("odgovoren"), partnerText("fir_mesto")};
    auto clientText = [this](const char* f) { return m_dm->clientText(f); };
    // Both parties are filled by position, so the five texts must keep the same order in each:
    // cl_mesto stands where fir_mesto does.
    const LoanParty client{clientText("cl_ime"), clientText("cl_edb"), clientText("upravitel"), clientText("embg2"),
                           clientText("cl_mesto")};
    const QString stamp = clientText("logo3").trimmed();
    // The stamp counts only when its path is set and the file exists. Otherwise the layout
    // variable logo3 is given an empty text, even if the client record names a file.
    const bool hasStamp = !stamp.isEmpty() && QFileInfo::exists(stamp);
    fillLoanContract(m_reps->Mtemp, line, client, partner, m_dm->godina(), hasStamp);
    const QString name = QStringLiteral("frxRpozajmica");
    report::Report rep(Tf_reps::loadLayout(name));
    rep.setVariable(QStringLiteral("logo3"), hasStamp ? QFileInfo(stamp).absoluteFilePath() : QString());
    const data::Session s = m_dm->ledgerSession();
    m_reps->prepare(rep, name, reportTitle(s));
    m_reps->showPreview(rep.prepare(), name);
}

void Tf_finansii::Label19Click()
{
    // Each message gets its own dialog, and an empty list shows nothing.
    for (const QString& m : VoucherCommands(*m_dm).faultyLines())
        ui::dialogs().message(m);
}

void Tf_finansii::Label20Click()
{
    // The setting falls back to 1035 when it is absent; a stored text that is not a number becomes
    // 0.
    const int tenant = core::Settings::instance().value(QStringLiteral("ledger.income_code_tenant"), QStringLiteral("1035")).toInt();
    // A result of 0 means failure here, while in Label22Click and Label157Click 0 still passes and
    // only a negative result fails.
    lineOperation([&] { return VoucherCommands(*m_dm).incomeTypeCodes(Button35->text(), tenant) > 0; });
}

void Tf_finansii::Label22Click()
{
    lineOperation([this] { return VoucherCommands(*m_dm).descriptionsToCyrillic() >= 0; });
}

void Tf_finansii::Label157Click()
{
    lineOperation([this] {
        if (VoucherCommands(*m_dm).currencyCodeEur() < 0)
            return false;
        statusText(QStringLiteral("Ok"));
        return true;
    });
}

void Tf_finansii::Image6Click()
{
    const data::Query& q = m_dm->Qgkniga;
    // hasRows is tested before the field is read, and the callback last, so a click with no line,
    // no document number or no callback set does nothing.
    if (!data::hasRows(q) || F(q, "dokbroj1")->asString().isEmpty() || !lociraj_dokument)
        return;
    lociraj_dokument(F(q, "dokbroj1")->asString());
}

void Tf_finansii::HELPDESK1Click()
{
    // helpRequest is a hook shared by the forms; while it is unset the command does nothing.
    if (ui::Form::helpRequest)
        ui::Form::helpRequest(*this);
}

// Header and line are tested separately, so a voucher without lines still gives its number. With
// nalog 12 and no lines the text reads "Finansii: nalog 12", then "konto , firma " and "opis "
// with the values left blank.
QString Tf_finansii::helpLocation() const
{
    const data::Query& h = m_dm->Qgkniga2;
    const data::Query& q = m_dm->Qgkniga;
    const QString nalog = data::hasRows(h) ? F(h, "nalog")->asString() : QString();
    const bool line = data::hasRows(q);
    return QStringLiteral("Finansii: nalog ") + nalog + QStringLiteral("\r\nkonto ")
        + (line ? F(q, "konto")->asString() : QString()) + QStringLiteral(", firma ")
        + (line ? QString::number(F(q, "firma")->asInteger()) : QString()) + QStringLiteral("\r\nopis ")
        + (line ? F(q, "opis")->asString() : QString());
}

} // namespace kovra::ledger
