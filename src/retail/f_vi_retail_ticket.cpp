// The retail tab's order tickets: "F6" and "F5+f" print the current bill as
// a ticket for the kitchen or the bar, then close the bill without or with a
// fiscal receipt.

#include "retail/f_vi_retail.h"

#include "core/text.h"
#include "data/fields.h"
#include "goods/dm1_goods.h"
#include "ledger/reports/reps.h"
#include "report/dataset_source.h"
#include "report/exports.h"
#include "retail/dm1_retail.h"
#include "shell/clients.h"
#include "shell/dm1shell.h"
#include "shell/glaven0.h"
#include "shell/translation.h"
#include "ui/dialogs.h"
#include "ui/form.h"

#include <QBoxLayout>

namespace kovra::retail {

using data::F;
using data::editing;
using data::hasRows;
using data::text;

// posButtons must already exist with a box layout, because the two buttons are added to that
// layout directly. The printing and the developer check are stored as functions, which orderTicket
// tests for being set before it calls them.
void RetailTab::buildTicket()
{
    Button215 = create<QPushButton>("Button215", QStringLiteral("F6"));
    ui::onClick(Button215, [this] { Button215Click(); });
    Button231 = create<QPushButton>("Button231", QStringLiteral("F5+f"));
    ui::onClick(Button231, [this] { Button231Click(); });
    auto* strip = qobject_cast<QBoxLayout*>(posButtons->layout());
    strip->addWidget(Button215);
    strip->addWidget(Button231);

    // A ReportError is turned into false here, so orderTicket meets a printer that throws and one
    // that refuses in the same way.
    ticketPrinter = [this](const report::PreparedReport& pages) {
        try {
            return report::printReport(pages, false, &m_vi);
        } catch (const report::ReportError&) {
            return false;
        }
    };
    // Asked again at each ticket, so a change of nolimit counts from the next one on.
    developerMode = [] { return shell::Glaven0 && shell::Glaven0->nolimit(); };
}

// The bill is closed after a true from orderTicket; a ticket that failed or went to the preview
// leaves it alone.
void RetailTab::Button215Click()
{
    if (orderTicket())
        Button41Click();
}

void RetailTab::Button231Click()
{
    if (orderTicket())
        Button42Click();
}

// Returns true when ticketPrinter reported success, and false on the other ways out: no report
// window, no bill, a failed report, a preview.
bool RetailTab::orderTicket()
{
    Dm1Retail& r = m_retail;
    if (!ledger::f_reps || !hasRows(r.Qdok3))
        return false;
    // Edits still open are posted first, the line before the bill, since the ticket reads both
    // datasets.
    if (editing(r.Qpblok))
        r.Qpblok.post();
    if (editing(r.Qdok3))
        r.Qdok3.post();

    ledger::Tf_reps& reps = *ledger::f_reps;
    const QString seller = m_goods.connection()
                               .scalar(data::Sql("select user_ime from users where (knig=?) and (user_id=?)",
                                                 {m_shell.scope().knig, text(r.Qdok3, "user_id")}))
                               .toString();
    // One reading of the clock serves both date and time, giving for example 31-12 23:59:59; two
    // readings could fall on either side of midnight.
    const QDateTime now = m_shell.clock();
    reps.newHeaderRow();
    F(reps.Mtemp, "opis1")->setAsString(QStringLiteral("Келнер: ") + core::mb_en(seller));
    F(reps.Mtemp, "opis2")->setAsString(QStringLiteral("Сметка: ") + QString::number(F(r.Qdok3, "pblok")->asInteger()));
    F(reps.Mtemp, "opis3")->setAsString(now.toString(QStringLiteral("dd-MM")) + u' ' + now.toString(QStringLiteral("HH:mm:ss")));
    reps.Mtemp.post();

    // Developer mode picks the preview layout and its translation; the other layout goes to the
    // printer untranslated.
    const bool onScreen = developerMode && developerMode();
    const QString name = onScreen ? QStringLiteral("frxRQtext") : QStringLiteral("frxRQtext2");
    // Declared outside the try because the prepared pages are used after it.
    report::PreparedReport pages;
    try {
        report::Report ticket(report::Layout::load(report::Layout::filePath(QStringLiteral("retail/") + name + QStringLiteral(".xml"))));
        report::bindDataset(ticket, QStringLiteral("Mtemp"), reps.Mtemp);
        report::bindDataset(ticket, QStringLiteral("Qpblok"), r.Qpblok);
        ticket.setVariable(QStringLiteral("cl_ime2"), m_clients.clientText(QStringLiteral("ime2")));
        ticket.setVariable(QStringLiteral("mesto2"), m_clients.clientText(QStringLiteral("mesto2")));
        if (onScreen && shell::Glaven0 && shell::Glaven0->translation)
            ticket.setTranslator(shell::Glaven0->translation->izberi_jazik3(name));
        pages = ticket.prepare();
    } catch (const report::ReportError& e) {
        ui::dialogs().message(kTicketNotPrinted + u'\n' + e.message());
        return false;
    }
    if (onScreen) {
        reps.showPreview(std::move(pages), name);
        return false;
    }
    if (!ticketPrinter || !ticketPrinter(pages)) {
        ui::dialogs().message(kTicketNotPrinted);
        return false;
    }
    return true;
}

} // namespace kovra::retail
