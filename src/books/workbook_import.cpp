/*
 * Turns three kinds of Excel workbook into debit and credit lines of ledger vouchers. An import
 * reads the workbook into memory and stops on a missing required cell before it opens its
 * transaction. Inside the transaction it locks, guards the voucher, records the file as imported
 * and only then writes, so the record and the lines stand or fall together. The utility and sales
 * imports write into a voucher the caller names, while the shop import derives the voucher from
 * the file name and creates it. The file's bytes and name identify an import, and a file already
 * recorded for the client-year is refused.
 */
#include "books/workbook_import.h"

#include "books/journal_import.h"
#include "core/settings.h"
#include "core/text.h"
#include "data/numbers.h"
#include "data/sql.h"
#include "data/transaction.h"
#include "ledger/journal/journallines.h"
#include "ledger/journal/posting.h"
#include "ledger/journal/vouchernumbers.h"
#include "ledger/masters/firmi.h"
#include "ledger/masters/lookups.h"
#include "office/sheet_reader.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QMap>

#include <algorithm>

#include <optional>

namespace kovra::books {

namespace {

using core::Currency;
using ledger::PreviewLine;

// The two fixed workbook names are matched against the folder's entries without regard to case.
const QString UtilityName = QStringLiteral("Фактури КЈП Тривелка.xlsx");
const QString SalesName = QStringLiteral("veldora.xlsx");
// Joined directly to a path, hence the leading blank; raised when a heading cell does not hold the
// expected text.
const QString NotOpened = QStringLiteral(" Fajlot ima problem ili prodavnicata ne e otvorena");

// The utility's invoice block: its marker cells and the cells it reads,
// relative to the block's first row, and the rows a block takes.
constexpr int MarkerCol = 2, MarkerCol2 = 9, TextCol = 7, AmountCol = 9;
// The scan moves on by this many rows after a marker, whether or not the block gave an invoice.
constexpr int BlockRows = 44;
// An exclusive bound: the last row that can be tested is 59999.
constexpr int LastScanRow = 60000;
// Counts consecutive rows without a marker; a block that is found sets the count back to 0.
constexpr int MaxMisses = 1000;
// The utility's accounts of the parts of an invoice, with their rows.
struct Part {
    int offset;
    const char* konto;
};
// For a block starting at row 10 the amounts stand in column 9 of rows 30, 31, 32 and 34. The
// order matters: the first part is required, the others may be blank, and UtilityInvoice::parts
// uses the same four indexes.
constexpr Part UtilityParts[] = {{20, "74034"}, {21, "74035"}, {22, "74036"}, {24, "740361"}};

// Returns the path with the spelling found on disk, so it also opens where file names are
// case-sensitive. An empty string means that no entry matched.
QString fileIn(const QString& folder, const QString& name)
{
    const QDir dir(folder);
    for (const QString& entry : dir.entryList(QDir::Files))
        if (entry.compare(name, Qt::CaseInsensitive) == 0)
            return dir.filePath(entry);
    return {};
}

QString cellName(const QString& file, int row, int col)
{
    return QStringLiteral("%1, ред %2, колона %3").arg(file).arg(row).arg(col);
}

// A whole amount of a cell: 0 when the cell is not a number.
Currency wholeOrZero(const office::SheetReader& book, int row, int col)
{
    try {
        // Only KovraError counts as "not a number"; any other exception still ends the import.
        return Currency::fromDouble(book.number(row, col)).roundTo(0);
    } catch (const core::KovraError&) {
        return {};
    }
}

// A whole amount the cell must hold (an empty cell is not one).
Currency wholeAmount(const office::SheetReader& book, const QString& file, int row, int col)
{
    if (book.isEmpty(row, col))
        throw core::FileError(cellName(file, row, col) + QStringLiteral(": нема износ"));
    // Read without a catch, so an error from the reader stops the import here, where wholeOrZero
    // would give 0.
    return Currency::fromDouble(book.number(row, col)).roundTo(0);
}

// For dates a line cannot do without; an invalid one becomes an error that names the cell. The
// shop's due date is read directly instead, because it may be missing.
QDate requiredDate(const office::SheetReader& book, const QString& file, int row, int col)
{
    const QDate d = book.date(row, col);
    if (!d.isValid())
        throw core::FileError(cellName(file, row, col) + QStringLiteral(": нема датум"));
    return d;
}

// The workbook's bytes, for the record of what was imported.
QByteArray contentOf(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        throw core::FileError(QStringLiteral("Датотеката не може да се прочита"), path);
    return f.readAll();
}

// Inside the writing transaction: the workbook recorded as imported into
// the client-year, refused when it was.
void recordOnce(data::Connection& c, const data::ImportedFile& seen)
{
    // The wasImported test before the transaction only ends a repeat early. Another import of the
    // same file can come in between, so the result of this write decides.
    if (!data::recordImported(c, seen))
        throw core::FileError(data::alreadyImported(seen.name));
}

// The column name becomes part of the SQL text because a name cannot be bound, so callers must
// pass a fixed literal; group and value are bound. When several partners match, the lowest number
// wins.
std::optional<int> partnerWhere(data::Connection& c, const char* column, const QString& group, const QVariant& value)
{
    const QVariant v = c.scalar(data::Sql(QByteArray("select firma from firmi where kn_fgr=? and ") + column
                                              + "=? order by firma limit 1",
                                          {group, value}));
    if (!v.isValid())
        return std::nullopt;
    return v.toInt();
}

// Fills only what every line has; partner, days to due date and note keep their defaults until the
// caller sets them.
PreviewLine line(const QString& konto, const QDate& data, const QString& opis, Currency dolguva, Currency pobaruva)
{
    PreviewLine l;
    l.konto = konto;
    l.data = data;
    l.opis = opis;
    l.dolguva = dolguva;
    l.pobaruva = pobaruva;
    return l;
}

// One utility invoice.
struct UtilityInvoice {
    int row = 0;
    QDate data;
    QString opis;
    QString zabeleska;
    QString kod;
    QString name;
    Currency total;
    // In the order of UtilityParts; what the total exceeds their sum by is posted as VAT.
    Currency parts[4];
};

// Walks down the sheet row by row until both marker cells match, takes the invoice at fixed
// distances from that row and jumps over the block. It ends at the last used row, at the scan
// bound or after too many misses in a row.
std::vector<UtilityInvoice> readUtility(const office::SheetReader& book, const QString& file, int firstRow,
                                        const std::function<void(const QString&, int)>& progress)
{
    std::vector<UtilityInvoice> out;
    // One past the last used row, because the loop tests with "less than".
    const int last = std::min(LastScanRow, book.rowCount() + 1);
    int misses = 0;
    int r = std::max(firstRow, 1);
    while (r < last && misses < MaxMisses) {
        if (book.text(r, MarkerCol).trimmed() != u"КЈП ТРИВЕЛКА" || book.text(r, MarkerCol2).trimmed() != u"СМЕТКА") {
            ++r;
            ++misses;
            continue;
        }
        misses = 0;
        if (progress)
            progress(file, r);
        UtilityInvoice inv;
        inv.row = r;
        inv.opis = book.text(r + 4, TextCol).trimmed();
        inv.total = wholeOrZero(book, r + 29, AmountCol);
        // A block without an invoice number, or whose total is zero, negative or not a number,
        // gives no invoice and its other cells are not checked.
        if (!inv.opis.isEmpty() && inv.total > Currency()) {
            // The date reads day, month and year from their places in the text.
            const QString d = book.text(r + 4, AmountCol).trimmed();
            bool okD = false, okM = false, okY = false;
            // From "05.03.2024" come day 05, month 03 and year 2024. The separators are not looked
            // at, only their places, and an impossible date such as 31.02 fails isValid.
            inv.data = QDate(d.mid(6, 4).toInt(&okY), d.mid(3, 2).toInt(&okM), d.left(2).toInt(&okD));
            if (!okD || !okM || !okY || !inv.data.isValid())
                throw core::FileError(cellName(file, r + 4, AmountCol) + QStringLiteral(": \"%1\" не е датум").arg(d));
            // The same text "05.03.2024" gives "Период 03.2024".
            inv.zabeleska = QStringLiteral("Период ") + d.mid(3, 7);
            // The code is the 19th to 24th character of the cell; a shorter text gives an empty
            // code, and the invoice then has no partner.
            inv.kod = book.text(r + 6, TextCol).mid(18, 6).trimmed();
            inv.name = book.text(r + 11, TextCol).trimmed();
            inv.parts[0] = wholeAmount(book, file, r + UtilityParts[0].offset, AmountCol);
            for (int i = 1; i < 4; ++i)
                inv.parts[i] = wholeOrZero(book, r + UtilityParts[i].offset, AmountCol);
            out.push_back(inv);
        }
        // After a block at row 10 the scan goes on at row 54, and row by row from there if that is
        // not a marker.
        r += BlockRows;
    }
    return out;
}

// The shop workbook's name: shop code "-" voucher number (up to a blank,
// else up to the first "."), anything after.
struct ShopName {
    QString code;
    QString number;
};

// "12-345 април.xlsx" gives code "12" and number text "345"; "12-345.xlsx" gives the same through
// the dot. The first dash splits the name, so a code cannot contain one. A missing or leading
// dash, or a blank right after it, gives no result.
std::optional<ShopName> parseShopName(const QString& fileName)
{
    const qsizetype dash = fileName.indexOf(u'-');
    if (dash <= 0)
        return std::nullopt;
    const QString rest = fileName.mid(dash + 1);
    qsizetype end = rest.indexOf(u' ');
    if (end < 0)
        end = rest.indexOf(u'.');
    const QString number = core::mb_en2(rest.left(end < 0 ? rest.size() : end).trimmed());
    if (number.isEmpty())
        return std::nullopt;
    return ShopName{fileName.left(dash).trimmed(), ledger::vodeckinuli(number)};
}

// Shop rows: column B account, C partner, D its name, E the number a
// row without partner may name, F date, G debit, H credit, J due date,
// L description.
constexpr int ShopFirstRow = 6;
// Added to the number in column E when the row has no partner: 250 becomes partner 200250.
constexpr int PersonBase = 200000;
// Exclusive: 100 itself still leaves the line without a partner, 101 gives 200101.
constexpr int PersonMin = 100;

} // namespace

QString utilityWorkbookPath(const QString& folder) { return fileIn(folder, UtilityName); }

QString salesWorkbookPath(const QString& folder) { return fileIn(folder, SalesName); }

// Picks by extension alone, in name order; whether a name holds a shop code and voucher number is
// decided in shop().
QStringList shopWorkbooks(const QString& folder)
{
    const QDir dir(folder);
    QStringList out;
    for (const QString& entry : dir.entryList(QDir::Files, QDir::Name))
        if (entry.endsWith(QStringLiteral(".xlsx"), Qt::CaseInsensitive))
            out << dir.filePath(entry);
    return out;
}

int specialImportTenant()
{
    bool ok = false;
    const int knig = core::Settings::instance().value(QStringLiteral("books.special_import_tenant")).trimmed().toInt(&ok);
    // A setting that is missing or not a whole number gives the default; 0 or a negative number is
    // taken as it stands.
    return ok ? knig : 1193;
}

WorkbookImport::WorkbookImport(data::Connection& conn, const data::Session& session)
    : m_conn(conn), m_session(session)
{
}

// Posts each invoice as one debit on 1200 against credits for VAT and the parts, all in the
// voucher kcgpn. Sheets count from 1, and a firstRow below 1 starts at row 1.
WorkbookResult WorkbookImport::utility(const QString& path, const QString& kcgpn, int firstRow, int sheet)
{
    const QByteArray bytes = contentOf(path);
    const QString file = QFileInfo(path).fileName();
    office::SheetReader book = office::SheetReader::open(path);
    if (sheet < 1 || sheet > book.sheetCount())
        throw core::FileError(QStringLiteral("Нема лист %1 во датотеката").arg(sheet), path);
    book.selectSheet(sheet);
    const std::vector<UtilityInvoice> invoices = readUtility(book, file, firstRow, progress);
    const data::ImportedFile seen = data::yearImport(m_session, QStringLiteral("books.utility"), bytes, file);
    if (data::wasImported(m_conn, seen))
        throw core::FileError(data::alreadyImported(file));

    const data::Session& s = m_session;
    return data::runTransaction(m_conn, [&](data::Connection& c) {
        WorkbookResult r;
        ledger::JournalLines rules(c, s);
        rules.lockYear();
        guardVoucher(c, s, kcgpn);
        recordOnce(c, seen);
        const ledger::VoucherHead head = voucherHead(c, kcgpn);
        std::vector<PreviewLine> lines;
        // The lines whose customer is not a partner, with the name to look for.
        QHash<int, QString> searchNames;
        for (const UtilityInvoice& inv : invoices) {
            // An empty code is not looked up, since it could match a partner whose own code is
            // blank.
            const std::optional<int> firma =
                inv.kod.isEmpty() ? std::nullopt : partnerWhere(c, "kod", s.kn_fgr(), inv.kod);
            PreviewLine debit = line(QStringLiteral("1200"), inv.data, inv.opis, inv.total, {});
            debit.dval = 15;
            debit.zabeleska = inv.zabeleska;
            debit.firma = firma.value_or(0);
            // The key is the index the debit is about to get, so it must be taken before the
            // push_back below.
            if (!firma)
                searchNames.insert(int(lines.size()), inv.name);
            lines.push_back(debit);
            // VAT is the remainder: a total of 1180 with parts 800, 100, 60 and 40 leaves 180.
            // Debit and credits therefore balance however the single cells were rounded.
            Currency vat = inv.total;
            for (const Currency& p : inv.parts)
                vat -= p;
            auto credit = [&](const QString& konto, Currency amount) {
                // A zero part or zero VAT writes no line; a negative one is kept as a negative
                // credit.
                if (amount == Currency())
                    return;
                PreviewLine l = line(konto, inv.data, inv.opis, {}, amount);
                l.zabeleska = inv.zabeleska;
                lines.push_back(l);
            };
            credit(QStringLiteral("2301"), vat);
            for (int i = 0; i < 4; ++i)
                credit(QString::fromLatin1(UtilityParts[i].konto), inv.parts[i]);
        }
        // The highest id before the append separates the new lines from those the voucher already
        // had.
        const QVariant lastId = c.scalar(data::Sql("select coalesce(max(idgkniga),0) from gkniga"));
        appendToVoucher(c, rules, head, lines);
        if (!searchNames.isEmpty()) {
            // The new lines in the order they were written.
            auto rs = c.query(data::Sql("select idgkniga from gkniga where kcgpn=? and idgkniga>? order by idgkniga",
                                        {kcgpn, lastId}));
            // Position in this list stands for position in lines, which holds only while
            // appendToVoucher writes one row per line in the same order.
            QList<int> ids;
            while (rs.next())
                ids << rs.value(0).toInt();
            for (auto it = searchNames.cbegin(); it != searchNames.cend(); ++it)
                c.exec(data::Sql("update gkniga set baraj1=? where idgkniga=?", {it.value().left(15), ids.value(it.key())}));
        }
        r.nalog = head.nalog;
        r.lines = int(lines.size());
        return r;
    });
}

// Reads every row up to the first with an empty column 14, then replaces the item number in
// faktura120 by a revenue account. It queries the database, so it needs the connection even though
// it writes nothing.
std::vector<SalesRow> WorkbookImport::readSales(const QString& path)
{
    const QString file = QFileInfo(path).fileName();
    const office::SheetReader book = office::SheetReader::open(path);
    if (book.text(1, 3).trimmed() != u"DATUM_VALUTA")
        throw core::FileError(path + NotOpened);
    std::vector<SalesRow> rows;
    for (int r = 2; !book.text(r, 14).trimmed().isEmpty(); ++r) {
        if (progress)
            progress(file, r);
        SalesRow row;
        row.row = r;
        row.data1 = requiredDate(book, file, r, 2);
        row.smetka1 = book.text(r, 4).trimmed().left(25);
        row.fir_ime = book.text(r, 6).trimmed().left(45);
        row.faktura120 = book.text(r, 7).trimmed().left(30);
        row.dolzi120 = Currency::fromDouble(book.number(r, 10)).roundTo(0);
        row.poba120 = Currency::fromDouble(book.number(r, 11)).roundTo(0);
        row.dolzi220 = Currency::fromDouble(book.number(r, 12)).roundTo(0);
        row.faktura220 = book.text(r, 14).trimmed().left(30);
        rows.push_back(row);
    }
    if (rows.empty())
        throw core::FileError(QStringLiteral("Нема фактури во датотеката"), path);
    // The revenue account: the item's work unit, else 7000.
    QHash<QString, QString> accounts;
    for (SalesRow& row : rows) {
        // The map is keyed by item number, so an item on many rows is looked up once, and
        // overwriting the field below does not disturb it.
        if (!accounts.contains(row.faktura120)) {
            const QString unit = row.faktura120.isEmpty()
                                     ? QString()
                                     : m_conn.scalar(data::Sql("select rnedin from parts where citemno=? limit 1",
                                                               {m_session.citemno(row.faktura120)}))
                                           .toString()
                                           .trimmed();
            accounts.insert(row.faktura120, unit.isEmpty() ? QStringLiteral("7000") : unit);
        }
        row.faktura120 = accounts.value(row.faktura120);
    }
    return rows;
}

// Writes one debit on 1200 per invoice, then a single VAT credit on 2300 and one credit per
// revenue account, both dated at month end. The voucher must already exist and be empty.
WorkbookResult WorkbookImport::sales(const QString& path, const QString& kcgpn)
{
    const QByteArray bytes = contentOf(path);
    const QString file = QFileInfo(path).fileName();
    const std::vector<SalesRow> rows = readSales(path);
    const data::ImportedFile seen = data::yearImport(m_session, QStringLiteral("books.sales"), bytes, file);
    if (data::wasImported(m_conn, seen))
        throw core::FileError(data::alreadyImported(file));

    const data::Session& s = m_session;
    // The last row's month stands for the whole workbook, and the year comes from the session, not
    // from the rows.
    const int month = rows.back().data1.month();
    // February 2024 goes from 1 February to 1 March and back one day, to 29 February.
    const QDate monthEnd = QDate(s.godina, month, 1).addMonths(1).addDays(-1);
    const QString period = QString::number(month) + u'-' + QString::number(s.godina);
    return data::runTransaction(m_conn, [&](data::Connection& c) {
        WorkbookResult r;
        ledger::JournalLines rules(c, s);
        rules.lockYear();
        guardVoucher(c, s, kcgpn);
        {
            // Empty: at most one line, and neither the header nor the lines
            // with an amount in whole denars.
            auto h = c.query(data::Sql("select h.dolguva, h.pobaruva, count(l.idgkniga), coalesce(sum(l.dolguva),0),"
                                       " coalesce(sum(l.pobaruva),0) from gkniga2 h left join gkniga l on l.kcgpn=h.kcgpn"
                                       " where h.kcgpn=? group by h.kcgpn",
                                       {kcgpn}));
            // A voucher that does not exist returns no row and so counts as not empty, which
            // refuses the import.
            bool empty = h.next() && h.value(2).toInt() <= 1;
            // Column 2 is the line count tested above; the others are the header's and the lines'
            // debit and credit.
            for (int i : {0, 1, 3, 4})
                empty = empty && h.amount(i).roundToUnits() == 0;
            while (h.next()) {
            }
            if (!empty)
                throw ImportRefused(QStringLiteral("Потребно е претходно да отворите празен налог."));
        }
        recordOnce(c, seen);
        const ledger::VoucherHead head = voucherHead(c, kcgpn);
        ledger::PartnerRegister partners(c, s);
        partners.setEditGate(true);

        std::vector<PreviewLine> lines;
        Currency vat;
        for (const SalesRow& row : rows)
            vat += row.poba120;
        // No step in the loop head: i moves to j at the end of the body. The inner loop takes at
        // least row i itself, so the loop always advances.
        for (size_t i = 0; i < rows.size();) {
            const SalesRow& first = rows[i];
            if (progress)
                progress(file, first.row);
            const QString mb = first.smetka1.left(10);
            std::optional<int> firma = partnerWhere(c, "fir_mb", s.kn_fgr(), mb);
            // A buyer not found by the first ten characters of smetka1 is added at once, inside
            // the same transaction.
            if (!firma) {
                const ledger::PartnerResult added = partners.novaFirma(
                    {{QStringLiteral("fir_ime"), core::en_mb(first.fir_ime)}, {QStringLiteral("fir_mb"), mb}});
                if (!added.ok)
                    throw ImportRefused(QStringLiteral("Купувачот %1 не може да се додаде").arg(first.fir_ime));
                firma = added.firma;
                ++r.partnersAdded;
            }
            // The rows right after it with the same invoice number are one invoice.
            Currency total;
            // Only neighbouring rows are joined: numbers A, A, B, A give three debits. Date and
            // partner come from the first row of the run.
            size_t j = i;
            for (; j < rows.size() && rows[j].faktura220 == first.faktura220; ++j)
                total += rows[j].dolzi220;
            PreviewLine debit =
                line(QStringLiteral("1200"), first.data1, QStringLiteral("Ф-ра ") + first.faktura220, total, {});
            debit.firma = *firma;
            debit.dval = 30;
            lines.push_back(debit);
            i = j;
        }
        lines.push_back(
            line(QStringLiteral("2300"), monthEnd, QStringLiteral("ДДВ излезни фактури за ") + period, {}, vat));
        // A sorted map, so the credits are written in order of account.
        QMap<QString, Currency> revenue;
        for (const SalesRow& row : rows)
            revenue[row.faktura120] += row.dolzi120;
        for (auto it = revenue.cbegin(); it != revenue.cend(); ++it)
            lines.push_back(line(it.key(), monthEnd, QStringLiteral("за месец") + period, {}, it.value()));
        appendToVoucher(c, rules, head, lines);
        c.exec(data::Sql("update gkniga2 set data_kn=? where kcgpn=?", {monthEnd, kcgpn}));
        r.nalog = head.nalog;
        r.lines = int(lines.size());
        return r;
    });
}

// Reads one shop's workbook into a new voucher, whose subgroup is found through the shop code and
// whose number comes from the file name. Partners missing from the register are added under the
// numbers the rows give.
WorkbookResult WorkbookImport::shop(const QString& path)
{
    const QString file = QFileInfo(path).fileName();
    const data::Session& s = m_session;
    const std::optional<ShopName> name = parseShopName(file);
    if (!name)
        throw ImportRefused(file + QStringLiteral(": името не е шифра на продавница, \"-\" и број на налог"));
    // The account mapping table also holds the shops: konto1 is the shop code and konto2 the
    // voucher subgroup.
    const QVariant mapped = m_conn.scalar(data::Sql(
        "select konto2 from konta_paralel where knig=? and client=? and konto1=? order by idkonta_paralel limit 1",
        {s.knig, s.client, name->code}));
    if (!mapped.isValid() || mapped.toString().trimmed().isEmpty())
        throw ImportRefused(file + QStringLiteral(": продавницата %1 нема подгрупа во „Од конто / Во конто“").arg(name->code));
    const QString podgrupa = mapped.toString().trimmed();
    // The first character becomes the voucher group, so it must be a digit: subgroup "41" belongs
    // to group 4.
    if (!podgrupa.at(0).isDigit() || podgrupa.at(0).digitValue() < 0)
        throw ImportRefused(file + QStringLiteral(": подгрупата %1 не е во групите на налози").arg(podgrupa));

    const QByteArray bytes = contentOf(path);
    const office::SheetReader book = office::SheetReader::open(path);
    if (book.text(5, 8).trimmed() != u"Pobarva")
        throw core::FileError(path + NotOpened);
    // Rows arrive with the highest id first and insert overwrites, so among duplicates the lowest
    // id wins, as in the shop lookup above.
    QHash<QString, QString> mapping;
    {
        auto rs = m_conn.query(data::Sql("select konto1, konto2 from konta_paralel where knig=? and client=?"
                                         " order by idkonta_paralel desc",
                                         {s.knig, s.client}));
        while (rs.next())
            mapping.insert(rs.text(0).trimmed(), rs.text(1).trimmed());
    }
    std::vector<PreviewLine> lines;
    QHash<int, QString> named;   // partner numbers the rows give, with the names for new ones
    for (int r = ShopFirstRow; !book.text(r, 2).trimmed().isEmpty(); ++r) {
        if (progress)
            progress(file, r);
        PreviewLine l;
        const QString konto = book.text(r, 2).trimmed();
        // An account without a mapping is kept as written.
        l.konto = mapping.value(konto, konto);
        const double c = book.number(r, 3);
        l.firma = int(c);
        // The first row that gives a partner number also gives the name used if that partner has
        // to be added.
        if (l.firma != 0 && !named.contains(l.firma))
            named.insert(l.firma, book.text(r, 4).trimmed());
        // Numbers formed here are not put into named, so they are not added to the partner
        // register.
        if (l.firma == 0) {
            const double e = book.isEmpty(r, 5) ? 0 : book.number(r, 5);
            if (e > PersonMin)
                l.firma = PersonBase + int(e);
        }
        l.data = requiredDate(book, file, r, 6);
        const QDate due = book.date(r, 10);
        // From 5 March to 4 April gives 30 days; without a due date it is 0, and a due date before
        // the line's date gives a negative count.
        l.dval = due.isValid() ? int(l.data.daysTo(due)) : 0;
        l.opis = book.text(r, 12).trimmed();
        // Whole denars, halves to the even denar.
        l.dolguva = Currency::fromDouble(book.number(r, 7)).roundTo(0);
        l.pobaruva = Currency::fromDouble(book.number(r, 8)).roundTo(0);
        l.exactAmounts = true;
        lines.push_back(l);
    }
    if (lines.empty())
        throw core::FileError(QStringLiteral("Нема ставки во датотеката"), path);
    const data::ImportedFile seen = data::yearImport(s, QStringLiteral("books.shop"), bytes, file);
    if (data::wasImported(m_conn, seen))
        throw core::FileError(data::alreadyImported(file));

    // A copy, because the voucher key and the journal rules must see the shop's group and subgroup
    // while the caller's session stays as it is.
    data::Session vs = s;
    vs.grupa_kn = podgrupa.at(0).digitValue();
    vs.podgrupa_kn = podgrupa;
    // Subgroup 41 and number 345 give "41-345", which follows the "#" in the voucher key.
    const QString nalog = podgrupa + u'-' + name->number;
    const QString kcgpn = vs.kcgp() + u'#' + nalog;
    return data::runTransaction(m_conn, [&](data::Connection& c) {
        WorkbookResult r;
        // Taken before the test for an existing voucher, so another import holding to the same
        // locks cannot create it between the test and the insert.
        data::lockRows(c, {subgroupLock(s.knig, podgrupa), ledger::voucherSeries(vs.kcgp())});
        ledger::JournalLines rules(c, vs);
        rules.lockYear();
        guardVoucher(c, vs, kcgpn);
        if (c.scalar(data::Sql("select idgkniga2 from gkniga2 where kcgpn=?", {kcgpn})).isValid())
            throw ImportRefused(file + QStringLiteral(": налогот %1 веќе постои").arg(nalog));
        recordOnce(c, seen);
        addSubgroup(c, s.knig, vs.grupa_kn, podgrupa);

        ledger::PartnerRegister partners(c, s);
        partners.setEditGate(true);
        data::lockRow(c, partners.numberSeries());
        for (auto it = named.cbegin(); it != named.cend(); ++it) {
            // Partners already in the register are left as they are, even when the workbook names
            // them differently.
            if (partnerWhere(c, "firma", s.kn_fgr(), it.key()))
                continue;
            ledger::Partner p{{QStringLiteral("firma"), it.key()}, {QStringLiteral("fir_ime"), it.value()}};
            if (!partners.save(p))
                throw ImportRefused(file + QStringLiteral(": фирмата %1 не може да се додаде").arg(it.key()));
            ++r.partnersAdded;
        }
        // The date of the last row in sheet order, which need not be the latest date.
        const QDate last = lines.back().data;
        // The header goes in first, so that voucherHead has a voucher to find under this key.
        rules.insertHeader(name->number, last);
        appendToVoucher(c, rules, voucherHead(c, kcgpn), lines);
        r.nalog = nalog;
        r.lines = int(lines.size());
        return r;
    });
}

} // namespace kovra::books
