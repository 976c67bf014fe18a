/*
 * Turns the journal's current voucher into a printed report or a workbook, and locks it after
 * printing. Button2Click drives this: it stores pending edits, has prepareVoucherPrint build the
 * pages, gives the preview a callback that runs lockPrintedVoucher, and may then call
 * exportVoucher. The functions share the live datasets of Dm1Journal, Qgkniga for the lines and
 * Qgkniga2 for the header, so their result depends on the rows current there. The lock tests the
 * balance twice: in the dataset, then in the database inside the writing transaction.
 */
#include "ledger/reports/voucherprint.h"

#include "data/fields.h"
#include "data/transaction.h"
#include "ledger/journal/dm1_journal.h"
#include "ledger/window/finansii.h"
#include "ledger/journal/journallines.h"
#include "ledger/reports/ledgerworkbook.h"
#include "ledger/reports/reps.h"
#include "ledger/reports/trialbalance.h"
#include "report/dataset_source.h"
#include "report/preview.h"
#include "shell/dm1shell.h"

#include <QScopeGuard>

namespace kovra::ledger {

namespace {

using data::amount;
using data::text;

// The balance was not 0 when read under lock: nothing is written.
struct NotBalanced {};

} // namespace

// Copies the lines into memory, so the layout does not walk the live query. An inactive query
// gives the columns with no rows.
report::MemorySource voucherPrintRows(Dm1Journal& dm)
{
    report::MemorySource rows({QStringLiteral("data"), QStringLiteral("konto"), QStringLiteral("konto_ime"),
                               QStringLiteral("fir_ime"), QStringLiteral("opis"), QStringLiteral("dolguva"),
                               QStringLiteral("pobaruva"), QStringLiteral("kurs"), QStringLiteral("svaluta"),
                               QStringLiteral("doleur"), QStringLiteral("pobeur"), QStringLiteral("sep")});
    data::Query& q = dm.Qgkniga;
    if (!q.isActive())
        return rows;
    const bool javni = dm.clientOption("f_javni") == 1;
    const bool noNames = dm.clientOption("fl18") == 1;
    // The loop moves the cursor that the lines grid shows. The controls are disabled meanwhile,
    // and the bookmark takes the user back to the same line.
    const data::Dataset::Bookmark at = q.bookmark();
    q.disableControls();
    QString previous;
    bool firstLine = true;
    for (q.first(); !q.eof(); q.next()) {
        const QString dok = text(q, "dokbroj1");
        // Either part may be empty, so the joined text is trimmed when appended: "Rent" with no
        // `edin` gives "Rent " here and "Rent" in the row.
        const QString opis = javni ? text(q, "jgr") + u' ' + text(q, "jpgr") + u' ' + text(q, "opis")
                                   : text(q, "opis2") + u' ' + text(q, "edin");
        // The last value is `sep`: source documents A, A, B, B, C give 0, 0, 1, 0, 1. Without
        // `firstLine` the first row would get 1, because A differs from the empty `previous`.
        rows.appendRow({q.fieldByName("data")->value(), text(q, "konto"), noNames ? QString() : text(q, "konto_ime"),
                         text(q, "fir_ime"), opis.trimmed(), amount(q, "dolguva").toDouble(),
                         amount(q, "pobaruva").toDouble(), amount(q, "kurs").toDouble(), text(q, "svaluta"),
                         amount(q, "doleur").toDouble(), amount(q, "pobeur").toDouble(),
                         !firstLine && dok != previous ? 1 : 0});
        previous = dok;
        firstLine = false;
    }
    if (q.bookmarkValid(at))
        q.gotoBookmark(at);
    q.enableControls();
    return rows;
}

// Needs a current row in Qgkniga2, whose kcgpn selects the rows of Qnalogsint. The report draws on
// three sources, the copied lines, the header and Qnalogsint, and its pages are made before the
// function returns.
VoucherPrint prepareVoucherPrint(Dm1Journal& dm, Dm1Reports& reports, Tf_reps& reps,
                                 const std::function<ReportTitle()>& title)
{
    const data::Query& h = dm.Qgkniga2;
    const data::Session s = dm.ledgerSession();
    data::Query& sint = reports.Qnalogsint;
    // Closed first, so that open() runs the query again with this voucher's parameters.
    sint.close();
    sint.setParam(QStringLiteral("kcgpn"), text(h, "kcgpn"));
    sint.setParam(QStringLiteral("kn_kgr"), s.kn_kgr());
    sint.open();

    const bool denonly = dm.clientOption("denonly") == 1;
    // One sign of currency is enough: f_devizi 0 with a doleur of 120.00 still takes the currency
    // layout, unless `denonly` is set.
    const bool currencyLayout = !denonly && (h.fieldByName("f_devizi")->asInteger() == 1 ||
                                             amount(h, "doleur") != core::Currency() ||
                                             amount(h, "pobeur") != core::Currency());
    VoucherPrint out;
    out.name = currencyLayout ? QStringLiteral("frxRQgkniga2") : QStringLiteral("frxRQgkniga");
    reports.locateStandard(s, currencyLayout ? 11 : 10);
    report::Report rep(Tf_reps::loadLayout(out.name));
    auto lines = std::make_shared<report::MemorySource>(voucherPrintRows(dm));
    rep.bind(QStringLiteral("lines"), lines);
    report::bindDataset(rep, QStringLiteral("Qgkniga2"), h);
    report::bindDataset(rep, QStringLiteral("Qnalogsint"), sint);
    reps.newHeaderRow();
    reps.prepare(rep, out.name, title());
    out.pages = rep.prepare();
    return out;
}

// Moves through the vouchers by setting the session values that the subgroup and header queries
// follow, grupa_kn before podgrupa_kn.
void forEveryVoucher(Dm1Journal& dm, const std::function<void(const QString& nalog)>& each)
{
    shell::Dm1Shell& shell = dm.shellPart();
    data::MemTable& groups = dm.Mkngr;
    data::Query& subgroups = dm.Qgkniga3;
    data::Query& headers = dm.Qgkniga2;
    // The first group and its first subgroup become current at the end, also
    // when `each` fails on the way.
    const auto first = qScopeGuard([&] {
        groups.first();
        if (groups.isEmpty())
            return;
        shell.setSessionValue("grupa_kn", groups.fieldByName("grupa")->asInteger());
        // Read only after grupa_kn is set, when the subgroup list belongs to the first group.
        // Without a subgroup the session gets an empty value.
        shell.setSessionValue("podgrupa_kn", subgroups.isActive() && !subgroups.isEmpty()
                                                 ? text(subgroups, "podgrupa_kn")
                                                 : QString());
    });
    // The session follows each group and subgroup, so the lists are read first.
    QList<int> groupList;
    for (groups.first(); !groups.eof(); groups.next())
        groupList << groups.fieldByName("grupa")->asInteger();
    for (const int grupa : groupList) {
        shell.setSessionValue("grupa_kn", grupa);
        QStringList subgroupList;
        // An inactive subgroup query leaves the list empty, so the group is passed over.
        if (subgroups.isActive())
            for (subgroups.first(); !subgroups.eof(); subgroups.next())
                subgroupList << text(subgroups, "podgrupa_kn");
        for (const QString& podgrupa : subgroupList) {
            shell.setSessionValue("podgrupa_kn", podgrupa);
            // This loop runs on the live header cursor. `each` has to leave Qgkniga2 on the row it
            // was given, or vouchers are skipped or repeated.
            for (headers.first(); !headers.eof(); headers.next())
                each(text(headers, "nalog"));
        }
    }
}

// Refuses by returning false, and puts the dataset back when the write does not go through, so the
// header does not show a lock the database lacks.
bool lockPrintedVoucher(Dm1Journal& dm, const QString& kcgpn)
{
    data::Query& h = dm.Qgkniga2;
    if (!h.isActive() || !h.locate(QStringLiteral("kcgpn"), kcgpn))
        return false;
    // A cheap test on the rows at hand, before anything is edited. The totals must be exactly
    // equal here, while Image1Click accepts a difference below half a hundredth.
    if (h.fieldByName("zk")->asInteger() != 0 || amount(h, "dolguva") != amount(h, "pobaruva"))
        return false;
    if (!data::startEdit(h))
        return false;
    h.fieldByName("zk")->setAsInteger(1);
    h.post();
    if (h.lastOperationAborted()) {
        h.cancel();
        return false;
    }
    try {
        data::runTransaction(dm.connection(), [&](data::Connection& c) {
            // Another workstation may have locked the voucher or the year, or
            // changed its lines, since it was printed.
            JournalLines(c, dm.ledgerSession()).lockForWrite(kcgpn);
            // `for update` holds the header row until the transaction ends, so the balance cannot
            // change between this test and the write.
            const QVariant balance =
                c.scalar("select dolguva-pobaruva from gkniga2 where (kcgpn=?) for update", {kcgpn});
            if (balance.value<core::Currency>() != core::Currency())
                throw NotBalanced{};
            h.applyUpdates();
        });
    } catch (const NotBalanced&) {
        // Drops the cached zk = 1, so that a later applyUpdates does not send it.
        h.cancelUpdates();
        return false;
    } catch (const JournalRefused&) {
        h.cancelUpdates();
        return false;
    }
    // The cached change is settled only after the transaction has gone through.
    h.commitUpdates();
    return true;
}

// Row 1 holds the title, row 3 the headings, and lines start at row 4. An inactive query still
// gives a workbook with title and headings.
QString exportVoucher(Dm1Journal& dm, const QString& number, bool currency)
{
    LedgerWorkbook wb;
    data::Query& q = dm.Qgkniga;
    const data::Query& h = dm.Qgkniga2;
    wb.text(1, 1, QStringLiteral("Налог ") + (h.isEmpty() ? QString() : text(h, "nalog")));
    wb.sheet().style(1, 1).bold = true;
    struct Column {
        int width;
        const char* heading;
        bool translate;
    };
    // The four currency columns stand last, so that `count` can cut them off: 13 of the 17 remain
    // without currency. The loop below writes by column number, so a change of order has to be
    // made in both places.
    const Column columns[] = {{8, "Конто", true},     {15, "Име на конто", true}, {8, "Налог", true},
                              {10, "Дата", true},     {4, "Вал.", true},          {4, "м.ддв", true},
                              {6, "Фирма", true},     {35, "Име на фирмата", true}, {35, "Опис", true},
                              {10, "Затворање", true}, {15, "Забелешка", true},   {12, "Долгува", true},
                              {12, "Побарува", true}, {8, "Курс", false},         {4, "Дев.", false},
                              {12, "Долгува дев", false}, {12, "Побарува дев", false}};
    const int count = currency ? 17 : 13;
    for (int c = 0; c < count; ++c) {
        wb.widths({{c + 1, columns[c].width}});
        wb.heading(3, c + 1, QString::fromUtf8(columns[c].heading), columns[c].translate);
    }
    wb.boldRow(3);
    if (q.isActive()) {
        const data::Dataset::Bookmark at = q.bookmark();
        q.disableControls();
        int row = 4;
        for (q.first(); !q.eof(); q.next(), ++row) {
            wb.text(row, 1, text(q, "konto"));
            wb.text(row, 2, text(q, "konto_ime").left(30));
            wb.text(row, 3, text(q, "nalog"));
            wb.sheet().setValue(row, 4, q.fieldByName("data")->asDate());
            wb.number(row, 5, q.fieldByName("dval")->asInteger());
            wb.number(row, 6, q.fieldByName("mes")->asInteger());
            wb.number(row, 7, q.fieldByName("firma")->asInteger());
            wb.text(row, 8, text(q, "fir_ime").left(45));
            wb.text(row, 9, text(q, "opis"));
            wb.text(row, 10, text(q, "vvrska"));
            wb.text(row, 11, text(q, "zabeleska"));
            wb.amount(row, 12, amount(q, "dolguva"));
            wb.amount(row, 13, amount(q, "pobaruva"));
            if (currency) {
                wb.amount(row, 14, amount(q, "kurs"));
                wb.text(row, 15, text(q, "svaluta"));
                wb.amount(row, 16, amount(q, "doleur"));
                wb.amount(row, 17, amount(q, "pobeur"));
            }
        }
        if (q.bookmarkValid(at))
            q.gotoBookmark(at);
        q.enableControls();
    }
    return wb.save(QStringLiteral("Kovra_Nalog_") + number);
}

// ------------------------------------------------------------ the window's button

void Tf_finansii::Button2Click()
{
    Dm1Journal& d = *m_dm;
    // Lines and then the header are stored before printing, because lockPrintedVoucher later reads
    // the balance from the database.
    d.applyLines();
    Dm1Journal::applyCommit(d.Qgkniga2);
    data::Query& h = d.Qgkniga2;
    if (!h.isActive() || h.isEmpty())
        return;
    Sredi_kumulativi();
    // An unlocked voucher that shows a difference has its current line stored once more, which
    // recomputes the header totals, and is then read again.
    if (h.fieldByName("sal1")->asCurrency() != core::Currency() && h.fieldByName("zk")->asInteger() == 0) {
        saveCurrentLine();
        BitBtn1Click();
    }
    const data::Session s = d.ledgerSession();
    // Copied now, because the callback below runs later, when another voucher may be current.
    const QString kcgpn = text(h, "kcgpn");
    const bool denonly = d.clientOption("denonly") == 1;
    VoucherPrint print = prepareVoucherPrint(d, *m_reports, *m_reps, [this, &s] { return reportTitle(s); });
    m_reps->showPreview(std::move(print.pages), print.name, [this, kcgpn] {
        if (lockPrintedVoucher(*m_dm, kcgpn))
            postavi_zakluceno();
    }, this);
    if (RadioButton2->isChecked()) {
        // The workbook goes by f_devizi alone. Currency totals without that flag change the
        // printed layout but add no columns here.
        const bool currencyColumns = h.fieldByName("f_devizi")->asInteger() == 1 && !denonly;
        StatusBar1->showMessage(exportVoucher(d, Edit1->text(), currencyColumns));
    }
}

} // namespace kovra::ledger
