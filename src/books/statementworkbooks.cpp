/*
 * Fills spreadsheet templates with ledger sums, as a rule by matching the key in a sheet's first
 * column to an account and writing the amounts beside it; support fills fixed cells instead. The
 * sums are copied from the reports into hashes or vectors, so the sheet can be walked row by row
 * with quick lookups. TemplateSheet joins two views of one template, the reader that supplies the
 * keys and the workbook that takes the writes, and saveCopy stores the result. The trial-balance
 * runs share the table m_pregled, so statementRows has to copy its rows out before the next
 * fillSynthetic. A run without a usable template returns early with a message and an empty saved
 * path.
 */
#include "books/statementworkbooks.h"

#include "books/partneroverviews.h"
#include "core/currency.h"
#include "core/errors.h"
#include "core/paths.h"
#include "data/connection.h"
#include "data/fields.h"
#include "data/memtable.h"
#include "data/query.h"
#include "data/sql.h"
#include "ledger/reports/analytic.h"
#include "office/filenames.h"
#include "office/sheet_reader.h"
#include "office/workbook_template.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>

#include <array>
#include <cstdlib>

namespace kovra::books {

using core::Currency;

namespace {

// The nine sums of a statements row: opening, turnover and closing debit,
// credit and balance.
using NineSums = std::array<Currency, 9>;
// The order has to match the positions in NineSums, because periodStatements picks single sums by
// index: 2 is sal1, 3 is dol2 and 4 is pob2.
const char* const NineFields[] = {"dol1", "pob1", "sal1", "dol2", "pob2", "sal2", "dol3", "pob3", "sal3"};

// Takes a snapshot of the filled trial-balance table keyed by konto, which stays valid when the
// table is filled again.
QHash<QString, NineSums> statementRows(data::MemTable& M)
{
    QHash<QString, NineSums> rows;
    for (M.first(); !M.eof(); M.next()) {
        NineSums s;
        for (int i = 0; i < 9; ++i)
            s[size_t(i)] = M.fieldByName(QLatin1String(NineFields[i]))->asCurrency();
        // QHash::insert replaces an existing entry, so if a konto came twice its last row would
        // count.
        rows.insert(M.fieldByName("konto")->asString(), s);
    }
    return rows;
}

// Keeps the decimals of the amount, while whole below is for sums already rounded to units.
QVariant amount(Currency c) { return c.toDouble(); }
// A double holds whole numbers exactly up to 2 to the 53rd, so the conversion loses nothing for
// sums below that.
QVariant whole(qint64 v) { return double(v); }

// One sheet of a template: its values as read, its formulas, its writes.
class TemplateSheet {
public:
    // The sheet index counts from one, hence the index - 1 in the name list, whose positions start
    // at zero. A template with too few sheets throws here, before anything is written to the
    // sheet.
    TemplateSheet(office::WorkbookTemplate& wb, const office::SheetReader& cells, int index)
        : m_wb(wb), m_cells(cells)
    {
        const QStringList names = wb.sheetNames();
        if (index > names.size())
            throw core::KovraError(QStringLiteral("Шаблонот нема лист %1").arg(index));
        m_name = names.at(index - 1);
        // The selection is made on this object's own reader member, not on the one passed in, so
        // yearStatements can hand the same reader to two sheets.
        m_cells.selectSheet(index);
    }
    const QString& name() const { return m_name; }
    // Reads from the reader and not from the workbook, so a value written with set does not show
    // up here. Keys are trimmed, which lets them match accounts despite stray blanks.
    QString text(int row, int col) const { return m_cells.text(row, col).trimmed(); }
    // A cell the fill leaves alone: a formula, or text that reads as one.
    bool formula(int row, int col) const
    {
        return m_wb.hasFormula(m_name, row, col) || m_cells.text(row, col).startsWith(QLatin1Char('='));
    }
    void set(int row, int col, const QVariant& v) { m_wb.setValue(m_name, row, col, v); }

private:
    office::WorkbookTemplate& m_wb;
    // Mutable because text and formula are const but still go through the reader.
    mutable office::SheetReader m_cells;
    QString m_name;
};

// The empty test comes first because at(0) needs at least one character.
bool startsWithDigit(const QString& s) { return !s.isEmpty() && s.at(0).isDigit(); }

// With nothing skipped the message stays empty, so a complete run of report leaves the operator no
// text.
QString skippedMessage(const QStringList& skipped)
{
    if (skipped.isEmpty())
        return {};
    return QStringLiteral("Клучевите што не се разбрани се прескокнати: ") + skipped.join(QStringLiteral(", "));
}

// The account rows of Qknan as read (one per account, or per account and unit).
struct AccountRow {
    QString konto;
    QString edin;
    Currency dol;
    Currency pob;
};

// Copies the rows out of the dataset in its order. That order matters to report, which takes the
// first row of an account for a statements template.
std::vector<AccountRow> accountRows(data::Dataset& q)
{
    std::vector<AccountRow> rows;
    for (q.first(); !q.eof(); q.next())
        rows.push_back({data::F(q, "konto")->asString(), data::F(q, "edin")->asString(),
                        data::F(q, "dolguva")->asCurrency(), data::F(q, "pobaruva")->asCurrency()});
    return rows;
}

// The first row of every account and partner.
QHash<QPair<QString, int>, std::pair<Currency, Currency>> partnerRows(data::Dataset& q)
{
    QHash<QPair<QString, int>, std::pair<Currency, Currency>> rows;
    for (q.first(); !q.eof(); q.next()) {
        const QPair<QString, int> key(data::F(q, "konto")->asString(), data::F(q, "firma")->asInteger());
        // The test keeps the first row, since a plain insert would leave the last one. Several
        // rows per partner come up when the report is split by unit.
        if (!rows.contains(key))
            rows.insert(key, {data::F(q, "dolguva")->asCurrency(), data::F(q, "pobaruva")->asCurrency()});
    }
    return rows;
}

// Debit and credit of every account beginning with `prefix`, each whole.
std::pair<qint64, qint64> prefixTotals(const std::vector<AccountRow>& rows, const QString& prefix)
{
    qint64 d = 0, p = 0;
    for (const AccountRow& r : rows)
        if (r.konto.startsWith(prefix)) {
            // Each account is rounded before it is added, so the total equals the sum of the whole
            // amounts: 10.40 and 10.40 give 10 + 10 = 20, where rounding the sum 20.80 would give
            // 21.
            d += r.dol.roundToUnits();
            p += r.pob.roundToUnits();
        }
    return {d, p};
}

// The unit restricts the report only when withUnit is set; otherwise the sums run over all units
// even if the period names one.
ledger::ReportFilter reportFilter(const StatementPeriod& period, bool withUnit)
{
    ledger::ReportFilter f;
    f.odkonto = period.odkonto;
    f.dokonto = period.dokonto;
    f.mes1 = ledger::monthBoxValue(period.mes1);
    f.mes2 = ledger::monthBoxValue(period.mes2);
    if (withUnit)
        f.edin = period.edin;
    return f;
}

ledger::ReportContext periodContext(const data::Session& session, const StatementPeriod& period)
{
    return ledger::reportContext(session, session.godina, period.from, period.to);
}

QString saveCopy(office::WorkbookTemplate& wb, const QString& name)
{
    // The copy goes to the temp folder, so the template keeps its keys and empty cells for the
    // next run.
    const QString target = office::pathUnder(core::paths::tempDir(), name);
    wb.saveAs(target);
    return target;
}

} // namespace

QString syntheticKey(const QString& cell)
{
    // Three zeros in front guarantee at least three characters for right(3): "5" becomes "0005"
    // and then "005". An empty cell would give "000", which is why periodStatements skips empty
    // cells first.
    return (QStringLiteral("000") + cell.trimmed()).right(3);
}

// Sorts a cell into one of the kinds by length first and slash second. An empty cell returns the
// default, Unreadable.
TemplateKey readTemplateKey(const QString& cell)
{
    const QString key = cell.trimmed();
    TemplateKey k;
    if (key.isEmpty())
        return k;
    const qsizetype slash = key.indexOf(QLatin1Char('/'));
    // Length is tested before the slash, so a three-character key such as "1/5" is taken as a
    // prefix and not as account and partner.
    if (key.size() < 4) {
        k.kind = TemplateKey::Prefix;
        k.konto = key;
    } else if (slash < 0) {
        k.kind = TemplateKey::Account;
        k.konto = key;
    } else {
        bool ok = false;
        // For "1200/15" the slash is at 4, mid(5, 10) gives "15" and left(4) gives "1200", so the
        // key is partner 15 of account 1200. A second slash, as in "1200/15/2", makes toInt fail.
        k.firma = key.mid(slash + 1, 10).trimmed().toInt(&ok);
        k.konto = key.left(slash).trimmed();
        // Both halves are needed: "/123" has a number but no account and is unreadable too.
        k.kind = ok && !k.konto.isEmpty() ? TemplateKey::Partner : TemplateKey::Unreadable;
        // A failed toInt returns 0, so -1 is put in its place to keep it apart from a partner
        // number 0 that was really typed.
        if (!ok)
            k.firma = -1;
    }
    return k;
}

StatementWorkbooks::StatementWorkbooks(data::Connection& conn, ledger::Dm1Reports& reports,
                                       ledger::Dm1Analytic& analytic, data::MemTable& Mpregled2)
    : m_conn(conn), m_reports(reports), m_analytic(analytic), m_pregled(Mpregled2)
{
}

void StatementWorkbooks::step(const QString& sheet, int row)
{
    // Reports only at every hundredth row, and only when a callback is set, since calling an empty
    // std::function throws.
    if (progress && row % 100 == 0)
        progress(QStringLiteral("%1: ред %2").arg(sheet).arg(row));
}

// Returns the path of the .xlsx template, or an empty string after setting the message. An .xls of
// the same name is not opened; the operator is asked to save it in the new format. The pointer
// must not be null, as it is written whenever the template is not found.
QString StatementWorkbooks::templateFile(const QString& name, const QString& missing, QString* message) const
{
    const QDir dir(folder);
    const QString xlsx = dir.filePath(name + QStringLiteral(".xlsx"));
    if (QFileInfo::exists(xlsx))
        return xlsx;
    const QString xls = dir.filePath(name + QStringLiteral(".xls"));
    if (QFileInfo::exists(xls))
        *message = QStringLiteral("Шаблонот %1 е во стариот формат: зачувајте го како %2").arg(xls, xlsx);
    else
        *message = missing.isEmpty() ? QStringLiteral("Pobarajte objasnuvanje") : missing + xlsx;
    return {};
}

// Leaves the trial balance in m_pregled, by full account or by synthetic account, and closes the
// query. Callers read the result from the table with statementRows.
void StatementWorkbooks::fillSynthetic(const data::Session& session, const ledger::ReportContext& ctx,
                                       const ledger::ReportFilter& filter, bool accounts)
{
    const ledger::TrialBalanceKind kind = accounts ? ledger::TrialBalanceKind::Accounts
                                                   : ledger::TrialBalanceKind::Synthetic;
    data::Query& q = m_reports.openTrialBalance(kind, session, ctx, filter);
    ledger::fillTrialBalance(q, kind, m_pregled, session.lng);
    q.close();
}

WorkbookRun StatementWorkbooks::periodStatements(int variant, const data::Session& session,
                                                 const StatementPeriod& period)
{
    WorkbookRun run;
    const ledger::ReportContext ctx = periodContext(session, period);
    // The sums are computed before the template is looked for, so m_pregled is refilled even when
    // the run then ends with a message.
    fillSynthetic(session, ctx, reportFilter(period, false), false);
    const QString name = QStringLiteral("Finansiski izvestai %1").arg(variant);
    const QString missing = variant == 1
        ? QStringLiteral("Симнете го фајлот Finansiski izvestai 1.xls.xls од страната на kovra и сместете го во ")
        : QStringLiteral("Симнете го фајлот Finansiski izvestai 2.xls од страната на kovra и сместете го во ");
    const QString path = templateFile(name, missing, &run.message);
    if (path.isEmpty())
        return run;
    const QHash<QString, NineSums> rows = statementRows(m_pregled);
    office::WorkbookTemplate wb = office::WorkbookTemplate::open(path);
    TemplateSheet sheet(wb, office::SheetReader::fromXlsx(path), 6);
    const int first = variant == 1 ? 3 : 2;
    const int last = variant == 1 ? 300 : 315;
    for (int row = first; row <= last; ++row) {
        step(sheet.name(), row);
        const QString cell = sheet.text(row, 1);
        if (cell.isEmpty())
            continue;
        // A heading in the first column is padded and cut like a key, finds no account and leaves
        // its row as it is.
        const auto it = rows.constFind(syntheticKey(cell));
        if (it == rows.cend())
            continue;
        if (variant == 1) {
            // Variant 1 writes all nine sums into columns 3 to 11. Variant 2 below writes three:
            // the opening balance and the turnover debit and credit.
            for (int i = 0; i < 9; ++i)
                sheet.set(row, 3 + i, amount(it.value()[size_t(i)]));
        } else {
            sheet.set(row, 3, amount(it.value()[2]));
            sheet.set(row, 4, amount(it.value()[3]));
            sheet.set(row, 5, amount(it.value()[4]));
        }
    }
    run.saved = saveCopy(wb, name + QStringLiteral(".xlsx"));
    return run;
}

WorkbookRun StatementWorkbooks::yearStatements(const data::Session& session)
{
    WorkbookRun run;
    const QString name = QStringLiteral("Finansiski izvestai 3");
    const QString path = templateFile(
        name, QStringLiteral("Симнете го фајлот Finansiski izvestai 3.xls од страната на kovra и сместете го во "),
        &run.message);
    if (path.isEmpty())
        return run;
    office::WorkbookTemplate wb = office::WorkbookTemplate::open(path);
    const office::SheetReader cells = office::SheetReader::fromXlsx(path);
    // Pass 0 fills sheet 7 from the session year and pass 1 fills sheet 8 from the year before;
    // for a session in 2021 these are 2021 and 2020.
    for (int pass = 0; pass < 2; ++pass) {
        TemplateSheet sheet(wb, cells, 7 + pass);
        // The year is changed on a copy, so the context, its client-year and the trial balance
        // follow the pass while the caller's session stays as it was.
        data::Session year = session;
        year.godina = session.godina - pass;
        const ledger::ReportContext ctx{year.godina, QDate(year.godina, 1, 1), QDate(year.godina, 12, 31), year.kcg()};
        // The whole client-year: every account and VAT month.
        ledger::ReportFilter whole;
        whole.mes1 = 0;
        whole.mes2 = 99;
        // Two rounds over the same sheet: first the synthetic sums for keys of exactly three
        // characters, then the account sums for longer keys. The rounds never write the same row,
        // and a key of one or two characters is filled by neither.
        for (const bool accounts : {false, true}) {
            fillSynthetic(year, ctx, whole, accounts);
            const QHash<QString, NineSums> rows = statementRows(m_pregled);
            for (int row = 4; row <= 3000; ++row) {
                step(sheet.name(), row);
                const QString key = sheet.text(row, 1);
                // A formula in column 4 protects the whole row, so totals computed by the template
                // survive. Keys are compared as typed, without the zero padding of
                // periodStatements.
                if (!startsWithDigit(key) || (accounts ? key.size() <= 3 : key.size() != 3) || sheet.formula(row, 4))
                    continue;
                const auto it = rows.constFind(key);
                if (it == rows.cend())
                    continue;
                for (int i = 0; i < 9; ++i)
                    sheet.set(row, 4 + i, amount(it.value()[size_t(i)]));
            }
        }
    }
    run.saved = saveCopy(wb, name + QStringLiteral(".xlsx"));
    return run;
}

WorkbookRun StatementWorkbooks::model(const data::Session& session, const StatementPeriod& period)
{
    WorkbookRun run;
    const ledger::ReportContext ctx = periodContext(session, period);
    ledger::AnalyticOptions opt;
    opt.denonly = true;
    const ledger::CardForm form = m_analytic.openByAccount(session, ctx, reportFilter(period, true), opt);
    const std::vector<AccountRow> rows = accountRows(*form.dataset);
    const QString path = templateFile(QStringLiteral("Excel model"), QString(), &run.message);
    if (path.isEmpty())
        return run;
    // The hash points into `rows`, so the vector must not grow or be released while the hash is in
    // use. If an account came in more than one row, the last one would be found.
    QHash<QString, const AccountRow*> byAccount;
    for (const AccountRow& r : rows)
        byAccount.insert(r.konto, &r);
    office::WorkbookTemplate wb = office::WorkbookTemplate::open(path);
    TemplateSheet sheet(wb, office::SheetReader::fromXlsx(path), 1);
    for (int row = 2; row <= 3000; ++row) {
        step(sheet.name(), row);
        // value gives a null pointer for a key that is not in the hash, and such rows stay
        // untouched.
        const AccountRow* r = byAccount.value(sheet.text(row, 1));
        if (!r)
            continue;
        sheet.set(row, 2, amount(r->dol));
        sheet.set(row, 3, amount(r->pob));
    }
    run.saved = saveCopy(wb, QStringLiteral("Excel izvestaj.xlsx"));
    return run;
}

WorkbookRun StatementWorkbooks::report(const QString& file, ReportFamily family, bool wholeYear,
                                       const data::Session& session, const StatementPeriod& period,
                                       const QString& clientName, const QString& clientTown)
{
    WorkbookRun run;
    const ledger::ReportContext ctx = periodContext(session, period);
    const bool controlling = family == ReportFamily::Controlling;
    ledger::AnalyticOptions partnerOpt;
    partnerOpt.denonly = true;
    partnerOpt.byNumber = true;
    // With the whole year the partner sums come split by unit, and partnerRows then keeps one row
    // for each account and partner.
    partnerOpt.byUnit = wholeYear;
    const ledger::CardForm partnerForm =
        m_analytic.openByAccountPartner(session, ctx, reportFilter(period, false), partnerOpt);
    const auto partners = partnerRows(*partnerForm.dataset);
    ledger::AnalyticOptions accountOpt;
    accountOpt.denonly = true;
    // Controlling needs a row per account and unit to fill its unit columns; the statements family
    // needs one row per account.
    accountOpt.byUnit = controlling;
    const ledger::CardForm accountForm = m_analytic.openByAccount(session, ctx, reportFilter(period, true), accountOpt);
    const std::vector<AccountRow> rows = accountRows(*accountForm.dataset);

    const QString path = file.isEmpty() ? QString() : QDir(folder).filePath(file);
    // An empty name, a missing file and a file of another type end the same way. Both reports have
    // been opened by then.
    if (path.isEmpty() || !QFileInfo::exists(path) || !path.endsWith(QLatin1String(".xlsx"), Qt::CaseInsensitive)) {
        run.message = QStringLiteral("Pobarajte objasnuvanje");
        return run;
    }
    office::WorkbookTemplate wb = office::WorkbookTemplate::open(path);
    QStringList skipped;
    // For None the sheet is skipped altogether, and the template is saved as it was opened.
    if (family != ReportFamily::None) {
        TemplateSheet sheet(wb, office::SheetReader::fromXlsx(path), 1);
        // The columns of the amounts: debit, credit and, for controlling, the balance.
        const int dc = controlling ? 4 : 2;
        QStringList units;
        if (controlling) {
            // Unit names are read from row 2, starting at column 11, up to the first empty cell; a
            // name to the right of a gap is not seen. The position in the list gives the unit's
            // column again later.
            for (int col = 11; !sheet.text(2, col).isEmpty(); ++col)
                units << sheet.text(2, col);
        } else {
            sheet.set(1, 2, clientName + QLatin1Char(' ') + clientTown);
            sheet.set(2, 2, double(session.godina));
            sheet.set(3, 2, ctx.i_oddata.toString(QStringLiteral("dd.MM.yyyy")) + QStringLiteral("  -  ") +
                                ctx.i_dodata.toString(QStringLiteral("dd.MM.yyyy")));
        }
        for (int row = controlling ? 3 : 6; row <= 3000; ++row) {
            step(sheet.name(), row);
            const QString cell = sheet.text(row, 1);
            if (cell.isEmpty())
                continue;
            const TemplateKey key = readTemplateKey(cell);
            switch (key.kind) {
            case TemplateKey::Unreadable:
                skipped << cell;
                break;
            case TemplateKey::Prefix: {
                // A prefix that matches no account still writes zeros, unlike an account or
                // partner that is not found, whose cells are left alone.
                const auto [d, p] = prefixTotals(rows, key.konto);
                sheet.set(row, dc, whole(d));
                sheet.set(row, dc + 1, whole(p));
                if (controlling)
                    sheet.set(row, 6, whole(d - p));
                break;
            }
            case TemplateKey::Partner: {
                // Partner amounts keep their decimals, whereas prefix sums are whole.
                const auto it = partners.constFind(qMakePair(key.konto, key.firma));
                if (it == partners.cend())
                    break;
                sheet.set(row, dc, amount(it->first));
                sheet.set(row, dc + 1, amount(it->second));
                if (controlling)
                    sheet.set(row, 6, amount(it->first - it->second));
                break;
            }
            case TemplateKey::Account: {
                if (!controlling) {
                    for (const AccountRow& r : rows)
                        if (r.konto == key.konto) {
                            sheet.set(row, 2, amount(r.dol));
                            sheet.set(row, 3, amount(r.pob));
                            break;
                        }
                    break;
                }
                // d and p sum the account over all its rows, dd and dp only over the units that
                // have a column.
                qint64 d = 0, p = 0, dd = 0, dp = 0;
                bool found = false;
                for (const AccountRow& r : rows) {
                    if (r.konto != key.konto)
                        continue;
                    found = true;
                    d += r.dol.roundToUnits();
                    p += r.pob.roundToUnits();
                    // A blank unit, or one that is not in row 2, gives -1: it counts in the
                    // account's totals but gets no column.
                    const qsizetype unit = r.edin.trimmed().isEmpty() ? -1 : units.indexOf(r.edin.trimmed());
                    if (unit < 0)
                        continue;
                    sheet.set(row, 11 + int(unit), whole(std::abs((r.dol - r.pob).roundToUnits())));
                    dd += r.dol.roundToUnits();
                    dp += r.pob.roundToUnits();
                }
                if (!found)
                    break;
                sheet.set(row, 4, whole(d));
                sheet.set(row, 5, whole(p));
                sheet.set(row, 6, whole(d - p));
                // Column 10 shows what the unit columns do not cover. With debits of 500 for unit
                // A, 300 for unit B and 100 without a unit, the total is 900, the units give 800
                // and the cell gets 100.
                sheet.set(row, 10, whole(std::abs(d - p) - std::abs(dd - dp)));
                break;
            }
            }
        }
    }
    run.saved = saveCopy(wb, QFileInfo(path).fileName());
    // A saved copy and a message can come together, when some keys were skipped and the rest was
    // filled.
    run.message = skippedMessage(skipped);
    return run;
}

std::vector<StatementWorkbooks::PayrollRun> StatementWorkbooks::payrollRuns(const QString& kcg)
{
    // Qkumulativ6: every run of the client-year with the employees it paid.
    data::ResultSet rs = m_conn.query(data::Sql(
        "select h.godmes, count(distinct a.sifra) from plata1 h left join plata2 a on (a.vrska=h.vrska)"
        " where (h.kcg=?) group by h.idplata1, h.godmes order by h.godmes, h.idplata1",
        {kcg}));
    std::vector<PayrollRun> runs;
    while (rs.next())
        runs.push_back({rs.text(0), rs.value(1).toInt()});
    return runs;
}

WorkbookRun StatementWorkbooks::support(const data::Session& session, const QString& clientName, QStringList& kon)
{
    WorkbookRun run;
    const QString name = QStringLiteral("Finansiska podrska 2021");
    const QString path = templateFile(
        name, QStringLiteral("Симнете го фајлот Finansiska podrska од страната на Kovra и сместете го во "),
        &run.message);
    if (path.isEmpty())
        return run;
    office::WorkbookTemplate wb = office::WorkbookTemplate::open(path);
    TemplateSheet sheet(wb, office::SheetReader::fromXlsx(path), 1);
    // The list is made to its full size first because the loop assigns by index. Row 5, column 12
    // lands in (5 - 4) * 5 + 12 - 11 = 6.
    kon = QStringList(20, QString());
    for (int row = 4; row <= 7; ++row)
        for (int col = 11; col <= 15; ++col)
            kon[(row - 4) * 5 + col - 11] = sheet.text(row, col);
    sheet.set(1, 7, clientName);
    // Captures `kon` by reference, so the codes have to be read from the sheet before the first
    // call.
    auto S = [&](int yearsBack, int month) {
        return pobaruva_za_del_od_konto(m_conn, session, kon, yearsBack, month);
    };
    // Each sum covers three months in a row across a year's end. For a session in 2021, row 4
    // takes November 2019 to January 2020 and row 5 moves one month on; rows 10 and 11 take the
    // same months a year later.
    sheet.set(4, 4, whole(S(2, 11) + S(2, 12) + S(1, 1)));
    sheet.set(5, 4, whole(S(2, 12) + S(1, 1) + S(1, 2)));
    sheet.set(10, 4, whole(S(1, 11) + S(1, 12) + S(0, 1)));
    sheet.set(11, 4, whole(S(1, 12) + S(0, 1) + S(0, 2)));
    // The measure's months: the first run of each.
    auto headcount = [&](const std::vector<PayrollRun>& runs, const char* godmes, int row) {
        for (const PayrollRun& r : runs)
            if (r.godmes == QLatin1String(godmes)) {
                sheet.set(row, 6, double(r.kolku));
                // Returning at the first match leaves later runs of the same month out. If the
                // month has no run, the template's cell is not touched.
                return;
            }
    };
    const std::vector<PayrollRun> thisYear = payrollRuns(session.kcg());
    headcount(thisYear, "2021-01", 10);
    headcount(thisYear, "2021-02", 11);
    // December belongs to the previous client-year, so its runs need a separate query.
    headcount(payrollRuns(session.kcgOf(session.godina - 1)), "2020-12", 15);
    run.saved = saveCopy(wb, clientName.left(15) + QStringLiteral(" Finansiska podrska 2021.xlsx"));
    return run;
}

} // namespace kovra::books
