/*
 * Turns the choices typed on a page into settings for the open-items engine, runs the engine or
 * the balance fold with them, and carries the rows into reports and workbooks. The typed text is
 * checked first, so a bad date throws before a dataset is closed or a run starts. The runs share
 * the datasets of the Dm1OpenItems passed in: a query is closed before its rows are rebuilt and
 * reopened afterwards for the caller to read. The workbook functions walk such a dataset from its
 * first row and leave it back there. The last two helpers stand apart: one cuts a description down
 * to its number, the other sums account turnover.
 */
#include "books/partneroverviews.h"

#include "books/clientrow.h"
#include "core/paths.h"
#include "core/text.h"
#include "data/connection.h"
#include "data/fields.h"
#include "data/sql.h"
#include "ledger/openitems/dm1_openitems.h"
#include "ledger/reports/ledgerworkbook.h"
#include "ledger/reports/reps.h"
#include "office/desktop.h"
#include "office/workbook_template.h"
#include "report/dataset_source.h"
#include "report/report.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

#include <algorithm>

namespace kovra::books {

using core::Currency;
using data::F;

// ---- the page's boxes

std::optional<QDate> readDateBox(const QString& text, const QString& caption)
{
    // The stripped copy only decides whether the box is empty: "__-__-__" loses its underscores
    // and separators and nothing remains. The match below runs on the untouched text, so a
    // half-filled "31-1_-25" is an error, not an empty box.
    QString t = text;
    t.remove(u'_');
    if (t.remove(QRegularExpression(QStringLiteral("[\\s./-]"))).isEmpty())
        return std::nullopt;
    static const QRegularExpression form(QStringLiteral("^\\s*(\\d{1,2})[./-](\\d{1,2})[./-](\\d{2}|\\d{4})\\s*$"));
    const auto m = form.match(text);
    QDate d;
    if (m.hasMatch()) {
        // Two-digit years land in 2000 to 2099: "31-12-25" gives 2025 and "31-12-99" gives 2099. A
        // three-digit year does not match the pattern.
        int year = m.captured(3).toInt();
        if (m.captured(3).size() == 2)
            year += 2000;
        d = QDate(year, m.captured(2).toInt(), m.captured(1).toInt());
    }
    // Catches both text that does not match the form and a well-formed but impossible date such as
    // 31-02-25, for which QDate is invalid.
    if (!d.isValid())
        throw OverviewInputError(QStringLiteral("\"%1\": \"%2\" не е исправен датум").arg(caption, text.trimmed()));
    return d;
}

QDate requireDateBox(const QString& text, const QString& caption)
{
    const std::optional<QDate> d = readDateBox(text, caption);
    if (!d)
        throw OverviewInputError(QStringLiteral("\"%1\": внесете датум").arg(caption));
    return *d;
}

int readWholeNumber(const QString& text, const QString& caption)
{
    bool ok = false;
    // toInt also fails on an empty box and on a number beyond the range of int, so both end in the
    // error and neither passes as 0.
    const int n = text.trimmed().toInt(&ok);
    if (!ok)
        throw OverviewInputError(QStringLiteral("\"%1\": \"%2\" не е цел број").arg(caption, text.trimmed()));
    return n;
}

ledger::OpenItemsSettings engineSettings(const PageChoices& c, bool komp, bool pofirmi, bool poDospevanje)
{
    // Without onePartner the partner field keeps the default of OpenItemsSettings; currentPartner
    // is then ignored.
    ledger::OpenItemsSettings s;
    s.currencyPart = c.currencyPart;
    if (c.onePartner)
        s.partner = c.currentPartner;
    s.customers = c.customers;
    s.suppliers = c.suppliers;
    s.naturalPersons = c.naturalPersons;
    s.stateDate = requireDateBox(c.stateDate, QStringLiteral("Состојба до"));
    // This box is read only for natural persons, so wrong text left in it does not stop other
    // runs. Left empty, it passes an invalid QDate, meaning no date was given.
    if (c.naturalPersons)
        s.invoicesUpTo = readDateBox(c.invoicesUpTo, QStringLiteral("Фактури  до")).value_or(QDate());
    s.unit = c.unit;
    s.komp = komp;
    s.pofirmi = pofirmi;
    s.only12And22 = c.only12And22;
    s.dospevanje = poDospevanje ? 1 : 0;
    return s;
}

// ---- partner balances

int cumulativeReview(ledger::Dm1OpenItems& dm, const data::Session& session, const PageChoices& c,
                     const std::function<void(const QString&)>& status)
{
    // Built before the queries are closed: if the state date is missing, the exception leaves both
    // of them as they were. QMFtemp1 stays closed after this run; only QMQftsum1 is reopened.
    const ledger::OpenItemsSettings s = engineSettings(c, false, false, false);
    dm.QMFtemp1.close();
    dm.QMQftsum1.close();
    const int n = ledger::foldBalances(dm, session, s, ledger::BalanceFold{}, status);
    dm.QMQftsum1.open();
    return n;
}

int reconciliationRows(ledger::Dm1OpenItems& dm, const data::Session& session, const PageChoices& c,
                       bool onlyWithBalance, const std::function<void(const QString&)>& status)
{
    const ledger::OpenItemsSettings s = engineSettings(c, false, true, false);
    dm.QMFtemp1.close();
    // foldBalances serves the cumulative review with its default fold; the letters differ only in
    // these fields. The fold also gets the state date, which has already been checked in the
    // settings.
    ledger::BalanceFold fold;
    fold.keepZero = !onlyWithBalance;
    fold.latinNames = c.currencyPart;
    fold.denarCurrency = QStringLiteral("ден");
    fold.data2 = s.stateDate;
    const int n = ledger::foldBalances(dm, session, s, fold, status);
    dm.QMFtemp1.open();
    return n;
}

void runEngine(ledger::Dm1OpenItems& dm, const data::Session& session, const ledger::OpenItemsSettings& s,
               const std::function<void(const QString&)>& status)
{
    // QMFtemp1 is left closed on return, so a caller that wants the rows must open it itself, as
    // openItems does.
    dm.QMFtemp1.close();
    ledger::OpenItems engine(dm, session);
    engine.status = status;
    engine.kup120220(s);
    // An empty text ends the progress messages. It is not sent when the engine throws, so the
    // caller then has to clear its own display.
    if (status)
        status(QString());
}

void openItems(ledger::Dm1OpenItems& dm, const data::Session& session, const PageChoices& c,
               const std::function<void(const QString&)>& status)
{
    runEngine(dm, session, engineSettings(c, false, false, false), status);
    dm.QMFtemp1.open();
}

QColor maturityColour(int days)
{
    // The tests run from the highest limit down, so the first hit decides: 75 fails 90, passes 60
    // and gives fuchsia. Day counts of 1, 0 and below fall through to black.
    if (days >= 90)
        return QColor(Qt::red);
    if (days >= 60)
        return QColor(0xff, 0x00, 0xff);   // fuchsia
    if (days >= 30)
        return QColor(Qt::blue);
    if (days > 1)
        return QColor(0x00, 0x80, 0x00);   // green
    return QColor(Qt::black);
}

// ---- reports

QString clientPicture(data::Connection& conn, const data::Session& session, const char* field)
{
    const QString path = clientRow(conn, session, {QLatin1String(field)})->get(QLatin1String(field)).toString().trimmed();
    return !path.isEmpty() && QFileInfo(path).isFile() ? path : QString();
}

report::PreparedReport overviewReport(const QString& layout, data::Dataset& rows, ledger::Tf_reps& reps,
                                      const ledger::ReportTitle& title, const OverviewPrint& print,
                                      data::Connection& conn, const data::Session& session)
{
    // The new header row must exist before the fields below are written, and they must be filled
    // before reps.prepare and rep.prepare build the report.
    reps.newHeaderRow();
    F(reps.Mtemp, "opis1")->setAsString(print.opis1);
    F(reps.Mtemp, "opis2")->setAsString(print.opis2);
    F(reps.Mtemp, "ima")->setAsInteger(print.logo ? 1 : 0);
    F(reps.Mtemp, "ima2")->setAsInteger(print.stamp ? 1 : 0);
    F(reps.Mtemp, "rabat3")->setAsInteger(print.notice ? 1 : 0);
    // The header row takes five titles, opis11 to opis15; further ones are dropped, and with fewer
    // the remaining fields are not touched here.
    for (int i = 0; i < std::min<int>(int(print.columnTitles.size()), 5); ++i)
        F(reps.Mtemp, QStringLiteral("opis%1").arg(11 + i).toLatin1().constData())->setAsString(print.columnTitles.at(i));
    report::Report rep =
        report::Report::fromFile(report::Layout::filePath(QStringLiteral("books/") + layout + QStringLiteral(".xml")));
    reps.prepare(rep, layout, title);
    if (!print.translate)
        rep.setTranslator({});
    report::bindDataset(rep, rows.name(), rows);
    // The picture fields of this row are overwritten below: a picture that is switched off or
    // whose file is missing becomes an empty path.
    auto client = clientRow(conn, session, letterheadFields());
    // Pictures only from files that are there.
    client->set(QStringLiteral("logo"), print.logo ? clientPicture(conn, session, "logo") : QString());
    client->set(QStringLiteral("logo3"), print.stamp ? clientPicture(conn, session, "logo3") : QString());
    rep.bind(QStringLiteral("clients"), client);
    return rep.prepare();
}

// ---- workbooks

QString cumulativeWorkbook(data::Dataset& sums)
{
    ledger::LedgerWorkbook wb;
    wb.widths({{1, 12}, {2, 35}, {3, 20}, {4, 12}, {5, 12}, {6, 12}});
    int col = 1;
    for (const char* h : {"Фирма", "Име на фирмата", "Место", "Салдо 12", "Салдо 22", "Салдо"})
        wb.heading(2, col++, QString::fromUtf8(h));
    wb.boldRow(2);
    // Titles stand in row 2, so the data begins in row 3.
    int row = 3;
    for (sums.first(); !sums.eof(); sums.next(), ++row) {
        const Currency s120 = F(sums, "saldo120")->asCurrency(), s220 = F(sums, "saldo220")->asCurrency();
        wb.number(row, 1, F(sums, "firma")->asInteger());
        wb.text(row, 2, F(sums, "fir_ime")->asString());
        wb.text(row, 3, F(sums, "fir_mesto")->asString());
        wb.amount(row, 4, s120);
        wb.amount(row, 5, s220);
        // The balance is receivables less payables: 500 on 12 and 700 on 22 give -200, a net debt
        // to the partner.
        wb.amount(row, 6, s120 - s220);
    }
    sums.first();
    return wb.save(QStringLiteral("Kovra_Kumulativ_Firmi"));
}

QString openItemsWorkbook(data::Dataset& items)
{
    ledger::LedgerWorkbook wb;
    wb.widths({{1, 12}, {2, 35}, {3, 20}, {4, 15}, {5, 10}, {7, 12}, {9, 15}, {10, 10}, {12, 12}});
    const char* titles[] = {"Фирма", "Име на фирмата", "Место", "Фактура 120", "Валута", "доспеаност", "Износ 120",
                            "",      "Фактура 220",    "Валута", "доспеаност", "Износ 220"};
    // The empty title marks column 8, the gap between the receivable half (4 to 7) and the payable
    // half (9 to 12); no cell is written there.
    for (int col = 1; col <= 12; ++col)
        if (*titles[col - 1])
            wb.heading(2, col, QString::fromUtf8(titles[col - 1]));
    wb.boldRow(2);
    int row = 3;
    for (items.first(); !items.eof(); items.next(), ++row) {
        wb.number(row, 1, F(items, "firma")->asInteger());
        wb.text(row, 2, F(items, "fir_ime")->asString());
        wb.text(row, 3, F(items, "fir_mesto")->asString());
        wb.text(row, 4, F(items, "faktura120")->asString());
        wb.text(row, 5, F(items, "cdata1")->asString());
        wb.number(row, 6, F(items, "den1")->asInteger());
        wb.amount(row, 7, F(items, "saldo120")->asCurrency());
        wb.text(row, 9, F(items, "faktura220")->asString());
        wb.text(row, 10, F(items, "cdata2")->asString());
        wb.number(row, 11, F(items, "den2")->asInteger());
        wb.amount(row, 12, F(items, "saldo220")->asCurrency());
    }
    items.first();
    return wb.save(QStringLiteral("Kovra_Otvoreni_stavki"));
}

void forEachPartnerArrears(data::Dataset& items, const std::function<void(const PartnerArrears&)>& each)
{
    // Partners are told apart only by a change of firma, so the rows must be ordered by partner; a
    // partner split into two runs would be reported twice. The callback must not move the cursor
    // of items, because the walk continues from it.
    items.first();
    while (!items.eof()) {
        PartnerArrears p;
        p.firma = F(items, "firma")->asInteger();
        p.name = F(items, "fir_ime")->asString();
        p.town = F(items, "fir_mesto")->asString();
        for (; !items.eof() && F(items, "firma")->asInteger() == p.firma; items.next()) {
            const Currency saldo = F(items, "saldo120")->asCurrency();
            // Rows without a receivable, such as pure payables, add nothing, not even their day
            // count. A partner with only such rows is still passed on, with empty lists and sum 0.
            if (saldo == Currency())
                continue;
            p.documents << F(items, "faktura120")->asString();
            p.dues << F(items, "cdata1")->asString();
            p.amounts << saldo.toString(2);
            // Each amount is brought to whole units before adding, so the sum can differ slightly
            // from the exact total of the listed amounts.
            p.sum += saldo.roundToUnits();
            // oldest starts at 0, so documents not yet due, with negative day counts, leave it at
            // 0.
            p.oldest = std::max(p.oldest, F(items, "den1")->asInteger());
        }
        each(p);
    }
    items.first();
}

std::optional<QString> arrearsWorkbook(data::Dataset& items, const QString& templatePath, int months,
                                       qint64 threshold, const ContactLines& contact)
{
    if (!QFileInfo(templatePath).isFile())
        return std::nullopt;
    office::WorkbookTemplate wb = office::WorkbookTemplate::open(templatePath);
    const QString sheet = wb.sheetNames().value(0);
    const QString lineBreak = QStringLiteral("\n\r");
    int row = 4;
    int number = 1;
    forEachPartnerArrears(items, [&](const PartnerArrears& p) {
        // With months 2 and threshold 1000, two documents qualify at 61 days and a sum of 1001,
        // but not at 60 days or at exactly 1000. Three documents qualify whatever their age or
        // sum.
        const bool listed = p.documents.size() > 2 || (p.oldest > months * 30 && p.sum > threshold);
        if (!listed)
            return;
        QStringList nameBlock{p.name, p.town};
        if (contact)
            for (const QString& line : contact(p.firma))
                if (!line.trimmed().isEmpty())
                    nameBlock << line;
        wb.setValue(sheet, row, 1, number);
        wb.setValue(sheet, row, 2, p.firma);
        wb.setValue(sheet, row, 3, nameBlock.join(lineBreak));
        wb.setValue(sheet, row, 4, QStringLiteral("'") + p.documents.join(lineBreak));
        wb.setValue(sheet, row, 5, QStringLiteral("'") + p.dues.join(lineBreak));
        wb.setValue(sheet, row, 6, QStringLiteral("'") + p.amounts.join(lineBreak));
        wb.setValue(sheet, row, 7, p.sum);
        // Each listed partner takes two rows of the template (4, 6, 8 and so on), while the
        // running number rises by one. Skipped partners use up neither.
        row += 2;
        ++number;
    });
    items.first();
    const QString target = QDir(core::paths::tempDir()).filePath(QStringLiteral("zaostanati.xlsx"));
    QDir().mkpath(core::paths::tempDir());
    wb.saveAs(target);
    office::Desktop::instance().openFile(target);
    return target;
}

// ---- helpers

QString Izdvoj_fra(const QString& text)
{
    // The order of the words matters: "AVANSNA F-RA" must go before "F-RA", or "AVANSNA" would
    // stay behind. Thus "AVANSNA F-RA BR. 12" loses its first words, then "BR.", and trimming
    // leaves "12". A word is removed wherever it occurs, not only at the start.
    QString t = core::mb_en2(text);
    for (const char* word : {"AVANSNA F-RA", "FAKTURA", "BROJ", "BR.", "F-RA", "F.RA", "FRA", "FAKT."})
        t.remove(QLatin1String(word));
    return t.trimmed();
}

qint64 pobaruva_za_del_od_konto(data::Connection& conn, const data::Session& session, const QStringList& kon,
                                int yearsBack, int month)
{
    const int year = session.godina - yearsBack;
    // month must be 1 to 12. The last day comes from the date itself, so February of a leap year
    // ends on the 29th.
    const QDate d1(year, month, 1);
    const QDate d2(year, month, d1.daysInMonth());
    qint64 total = 0;
    for (const QString& pattern : kon) {
        const QString p = pattern.trimmed();
        if (p.isEmpty())
            continue;
        // x carries both the prefix length and the choice of test in the query: "12" gives 2 and
        // compares the first two characters of konto, while "1200" gives 100 and needs the whole
        // account to be equal. Patterns that overlap, such as these two, count the shared lines
        // twice.
        const int x = p.size() <= 3 ? int(p.size()) : 100;
        data::ResultSet rs = conn.query(data::Sql(
            "select sum(pobaruva) from gkniga where (kcg=?) and (data>=?) and (data<=?)"
            " and (((?=100) and (konto=?)) or ((?<100) and (substring(konto,1,?)=?)))",
            {session.kcgOf(year), d1, d2, x, p, x, x, p}));
        if (rs.next())
            total += rs.amount(0).roundToUnits();
        // Reads the result to its end before the next pattern's query runs on the same connection.
        while (rs.next()) {
        }
    }
    return total;
}

} // namespace kovra::books
