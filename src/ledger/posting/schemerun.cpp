/*
 * Turns a document and its posting scheme into preview lines of debits and credits. Loading comes
 * first: the document row with its calculated columns, the scheme, the letters filled with the
 * row's amounts, and the item and import data where they are needed. runScheme() then evaluates
 * the scheme rows, adds the import cost lines and, if asked, takes a small rounding difference off
 * one line. A scheme row marked '*' is divided over item accounts, and what is left stays on the
 * row's own account. Loaded documents share one column list, which set() copies before adding a
 * name to it.
 */
#include "ledger/posting/schemerun.h"

#include "core/currency.h"
#include "data/sql.h"

#include <algorithm>
#include <iterator>

namespace kovra::ledger {

namespace {

// a.* comes first because readDocuments() keeps the first column of a given name. The joins to dok
// and mag are inner, so a document without a matching row there gives no result; the other joined
// rows may be absent and leave nulls. The three parameters serve two searches, by document number
// or by kcg and nalog.
constexpr const char* DocumentSql =
    "SELECT a.*, b.vid, c.konto AS konto0, c.konto1 AS konto1, c.konto2, c.konto3, c.konto4,"
    " d.konto AS konto20, d.konto1 AS konto21, d.konto2 AS konto22, d.konto3 AS konto23, d.konto4 AS konto24,"
    " e.vidkn, f.plice AS plice2, c.firma AS fir1, d.firma AS fir2, c.edin AS edin2, f.maticna, d.edin AS edin3"
    " FROM dok1 a"
    " JOIN dok b ON b.dok=a.dok"
    " JOIN mag c ON c.cmag=a.cmag"
    " LEFT OUTER JOIN mag d ON d.cmag=a.cmag2"
    " LEFT OUTER JOIN mag_dok e ON e.knig=a.knig AND e.client=a.client AND e.mag=a.mag AND e.dok=a.dok"
    " LEFT OUTER JOIN firmi f ON f.cfirma=a.cfirma"
    " WHERE a.dokbroj1=? OR (a.kcg=? AND a.nalog=?)"
    " ORDER BY b.vid, a.firma, a.faktura, a.data, a.dokbroj1";

std::vector<SourceDocument> readDocuments(data::Connection& conn, const data::Sql& sql)
{
    std::vector<SourceDocument> out;
    auto rs = conn.query(sql);
    auto columns = std::make_shared<QHash<QString, int>>();
    std::vector<int> slot;   // result column -> value slot, -1 for a repeated name
    for (const auto& c : rs.columns()) {
        const QString name = c.name.toLower();
        // The document's own column wins over a joined one of the same name.
        if (columns->contains(name)) {
            slot.push_back(-1);
        } else {
            // The slot number is the list's size before the insert, so this line and the next give
            // the same number.
            slot.push_back(int(columns->size()));
            columns->insert(name, int(columns->size()));
        }
    }
    // These names must be in the list before the first row is made. Otherwise calculate() would
    // find them missing and give the row a column list of its own.
    for (const QString& name : SourceDocument::calculatedColumns())
        if (!columns->contains(name))
            columns->insert(name, int(columns->size()));
    while (rs.next()) {
        SourceDocument d(columns);
        for (int i = 0; i < int(slot.size()); ++i)
            if (slot[i] >= 0)
                d.setAt(slot[i], rs.value(i));
        d.calculate();
        out.push_back(std::move(d));
    }
    return out;
}

using core::Currency;

// A value read from the database or set by a caller as an amount: exact
// for DECIMAL columns and whole numbers.
Currency amountOf(const QVariant& v)
{
    if (v.metaType() == QMetaType::fromType<Currency>())
        return v.value<Currency>();
    if (v.typeId() == QMetaType::Int || v.typeId() == QMetaType::LongLong)
        return Currency::fromUnits(v.toLongLong());
    // A null, or a column the document lacks, counts as zero; so does text that is not a number.
    return v.isNull() ? Currency() : Currency::fromDouble(v.toDouble());
}

Currency absolute(Currency c) { return c < Currency() ? -c : c; }

// The units of a * whole / b, truncated towards zero, from the exact quotient.
qint64 truncatedShare(Currency a, qint64 whole, Currency b)
{
    // The raw scales cancel in the division, and 128 bits hold a product that could overflow 64. b
    // must not be zero. With a=100, whole=1000 and b=300 the result is 333.
    return qint64(__int128(a.raw()) * whole / b.raw());
}

bool startsWithAny(const QString& s, std::initializer_list<const char*> prefixes)
{
    for (const char* p : prefixes)
        if (s.startsWith(QLatin1String(p)))
            return true;
    return false;
}

// Text comparison of a partner rule against a bound, as the scheme reads
// numbers typed into that column.
bool textAbove(const QString& s, const char* bound) { return QString::compare(s, QLatin1String(bound)) > 0; }
// The order is that of text, not of numbers: "10000" is below "9999" because '1' comes before '9'.
// An empty rule is not above "0".
bool textBelow(const QString& s, const char* bound) { return QString::compare(s, QLatin1String(bound)) < 0; }

int mag2Number(const SchemeRow& row)
{
    bool ok = false;
    const int v = row.mag2.trimmed().toInt(&ok);
    // An empty M12 throws too. Only the K codes and the partner rule "m" read the column as a
    // number, so a bad value goes unnoticed on other rows.
    if (!ok)
        throw core::KovraError(QStringLiteral("Колоната M12 на ред %1 од шемата не е број: '%2'").arg(row.red).arg(row.mag2));
    return v;
}

// The parts of the line description the description rows give.
struct DescriptionParts {
    // B grows row by row and is the usual description; I, V and C are alternatives from which
    // rowLine() may choose, and R is the bare invoice number used for vvrska.
    QString B, I, V, C, R;
};

DescriptionParts describe(const SourceDocument& d, const std::vector<DescriptionRow>& rows)
{
    DescriptionParts p;
    const bool advance = d.integer(QStringLiteral("avansna")) == 1;
    for (const auto& r : rows) {
        // The label goes first and its value after it: rows "Ф-ра ", "маг." and "При." for invoice
        // 17, warehouse 101 and number 5 give "Ф-ра 17 маг.101 При.5 ".
        p.B += r.opis;
        if (r.vidopis == QLatin1String("FAKTURA")) {
            p.I = QStringLiteral("Фактура ") + d.text(QStringLiteral("faktura"));
            p.V = QStringLiteral("Авансна ф-ра ") + d.text(QStringLiteral("afaktura"));
            p.C = QStringLiteral("Плат. во готово Ф-ра ") + d.text(QStringLiteral("faktura"));
        }
        if (r.vidopis == QLatin1String("GOT")) {
            const QString number = d.text(QStringLiteral("mag")) + u'-' + d.text(QStringLiteral("broj"));
            p.I = QStringLiteral("Ф-ра гот.") + number;
            p.C = QStringLiteral("Плат. во готово Ф-ра ") + number;
        }
        const QString invoice = d.text(advance ? QStringLiteral("afaktura") : QStringLiteral("faktura"));
        if (r.vidopis == QLatin1String("FAKTURA"))
            p.B += invoice + u' ';
        p.R = invoice;
        if (r.vidopis == QLatin1String("MAG"))
            p.B += d.text(QStringLiteral("mag")) + u' ';
        else if (r.vidopis == QLatin1String("BROJ"))
            p.B += d.text(QStringLiteral("broj")) + u' ';
        else if (r.vidopis == QLatin1String("PLT"))
            p.B += d.text(QStringLiteral("nplt")) + u' ';
        else if (r.vidopis == QLatin1String("RNAL"))
            p.B += d.text(QStringLiteral("orderno")) + u' ';
    }
    return p;
}

QString rowAccount(const SchemeRow& row, const SourceDocument& d)
{
    QString konto = row.konto;
    const QString& t = row.k14;
    // An account typed in the row wins over the K code. The code picks one of the warehouse
    // accounts: M12 of 1 takes those of mag, another number those of mag2. The second list has
    // five entries, so K5 leaves the account empty there.
    if (konto.isEmpty() && t.size() == 2 && t.at(0) == u'K' && t.at(1) >= u'0' && t.at(1) <= u'5') {
        static const char* const own[] = {"konto0", "konto1", "konto2", "konto3", "konto4", "konto5"};
        static const char* const second[] = {"konto20", "konto21", "konto22", "konto23", "konto24"};
        const int m2 = mag2Number(row);
        {
            const int i = t.at(1).unicode() - u'0';
            if (m2 == 1)
                konto = d.text(QLatin1String(own[i]));
            else if (i < 5)
                konto = d.text(QLatin1String(second[i]));
        }
    }
    // Adds the second character of the warehouse code: konto "660" with warehouse "M3" and dod2
    // "0" gives "66030". A '*' in dod1 marks a split row and adds nothing here.
    if (row.mag2 == QLatin1String("1") && !row.dod1.isEmpty() && row.dod1 != QLatin1String("*"))
        konto += d.text(QStringLiteral("mag")).mid(1, 1);
    if (row.mag2 == QLatin1String("2") && !row.dod1.isEmpty())
        konto += d.text(QStringLiteral("mag2")).mid(1, 1);
    return konto + row.dod2;
}

int rowPartner(const SchemeRow& row, const SourceDocument& d, const RunOptions& o)
{
    const QString& rule = row.firma;
    if (rule == QLatin1String("m")) {
        const int m2 = mag2Number(row);
        return m2 == 1 ? d.integer(QStringLiteral("fir1")) : m2 == 2 ? d.integer(QStringLiteral("fir2")) : 0;
    }
    if (rule == QLatin1String("F"))
        return d.integer(QStringLiteral("firma"));
    // contains() holds for an empty text, so an empty rule skips this branch and, by the isEmpty()
    // test below, ends as 0. A rule that passes as text but is not a number becomes 0 in toInt().
    if (!QStringLiteral("FmcC").contains(rule) && textAbove(rule.trimmed(), "0"))
        return rule.trimmed().toInt();
    if (!rule.isEmpty() && QStringLiteral("cC").contains(rule)) {
        const int order = d.integer(QStringLiteral("broj_por"));
        // A positive broj_por wins; fircarina from the options is the fallback.
        return order > 0 ? order : o.fircarina;
    }
    return 0;
}

PreviewLine baseLine(const SourceDocument& d, const RunOptions& o)
{
    PreviewLine p;
    p.nalog = d.text(QStringLiteral("nalog"));
    p.dokbroj1 = d.text(QStringLiteral("dokbroj1"));
    // Both start as the document's partner. Split and import lines may replace firma3 later, while
    // firma4 keeps this value.
    p.firma3 = p.firma4 = d.integer(QStringLiteral("firma"));
    p.faktura3 = d.text(QStringLiteral("faktura"));
    p.dok = d.text(QStringLiteral("dok"));
    p.faktura = d.text(QStringLiteral("faktura"));
    p.mag = d.text(QStringLiteral("mag"));
    p.cl = o.cl;
    return p;
}

// What a scheme row gives every line it makes, on the document's part: the
// row's account and partner, description, date and the rest.
PreviewLine rowLine(const SchemeRow& row, const SourceDocument& d, const DescriptionParts& parts, const RunOptions& o)
{
    // opis may be set several times below and the last match stands, so the order of the tests is
    // the precedence: B, then I, V, C and finally the ecd text.
    PreviewLine l = baseLine(d, o);
    l.red = row.red;
    l.konto = rowAccount(row, d);
    l.firma = rowPartner(row, d, o);
    l.opis = parts.B;
    const QString dok = d.text(QStringLiteral("dok"));
    // The '#' lists are searched as text. An empty account therefore passes the account test, and
    // an empty dok fails the one after it.
    if (row.firma == QLatin1String("F") && QStringLiteral("12#22").contains(l.konto.left(2))
        && !QStringLiteral("otkb#crdnt#dbtnt#fnod#fnzdi#fnzd").contains(dok)) {
        l.opis = parts.I;
        l.dval = d.integer(QStringLiteral("dval"));
        l.arhivskibroj = d.integer(QStringLiteral("arhivskibroj"));
        l.zabeleska = d.text(QStringLiteral("datafak")).trimmed() + u' ' + d.text(QStringLiteral("mag")) + u' '
                      + d.text(QStringLiteral("broj"));
        if (dok == QLatin1String("uvoz"))
            l.zabeleska += u' ' + d.text(QStringLiteral("ecd"));
    }
    if (row.firma == QLatin1String("F") && d.integer(QStringLiteral("avansna")) == 1)
        l.opis = parts.V;
    if ((row.dolguva + row.pobaruva).contains(QLatin1String("*y")) && !parts.C.isEmpty())
        l.opis = parts.C;
    const QDate dfak = d.date(QStringLiteral("dfak"));
    // dfak counts only when it is later than 1 January 2000. Accounts beginning with 3 or 6, and
    // empty ones, take the date from data.
    l.data = dfak.isValid() && dfak > QDate(2000, 1, 1) && !QStringLiteral("3#6").contains(l.konto.left(1))
                 ? dfak
                 : d.date(QStringLiteral("data"));
    if (o.poEdinici) {
        if (row.mag2 == QLatin1String("1"))
            l.edin = d.text(QStringLiteral("edin2"));
        else if (row.mag2 == QLatin1String("2"))
            l.edin = d.text(QStringLiteral("edin3"));
    }
    if (l.konto == QLatin1String("2200") && dok == QLatin1String("uvoz") && textAbove(row.firma.trimmed(), "0")
        && textBelow(row.firma.trimmed(), "9999") && !d.text(QStringLiteral("ecd")).isEmpty())
        l.opis = d.text(QStringLiteral("ecd"));
    return l;
}

// Remainder of a split row on one side: what the items do not carry.
Currency remainder(Currency amount, qint64 ikparts, bool hasFormula)
{
    const Currency parts = Currency::fromUnits(ikparts);
    bool subtracted = false;
    // A positive amount may fall short of the parts by less than 10: 991 against 1000 leaves -9,
    // but 990 is kept as 990. A remainder under 5 either way is dropped below, so 1000 against 997
    // gives 0. An amount of zero stays zero.
    if (amount > Currency() && amount - parts > Currency::fromUnits(-10) && hasFormula) {
        amount -= parts;
        subtracted = true;
    } else if (amount < Currency()) {
        amount -= parts;
        subtracted = true;
    }
    if (subtracted && amount != Currency() && absolute(amount) < Currency::fromUnits(5))
        amount = Currency();
    return amount;
}

} // namespace

SourceDocument::SourceDocument() : m_index(std::make_shared<QHash<QString, int>>()) {}

// The size is taken from m_index because columns has already been moved from; this needs m_index
// to be declared before m_values.
SourceDocument::SourceDocument(Columns columns) : m_index(std::move(columns)), m_values(m_index->size()) {}

// Keep this list in step with the set() calls in calculate().
QStringList SourceDocument::calculatedColumns()
{
    return {QStringLiteral("vkup03"), QStringLiteral("ddv3"), QStringLiteral("ddv03"), QStringLiteral("osn03"),
            QStringLiteral("dolguva1_m1"), QStringLiteral("dolguva2_m1"), QStringLiteral("dolguva1_m2"),
            QStringLiteral("dolguva2_m2"), QStringLiteral("pobaruva1_m1"), QStringLiteral("pobaruva2_m1"),
            QStringLiteral("pobaruva1_m2"), QStringLiteral("pobaruva2_m2"), QStringLiteral("fl")};
}

Currency SourceDocument::amount(const QString& column) const { return amountOf(value(column)); }

QVariant SourceDocument::value(const QString& column) const
{
    const auto it = m_index->constFind(column.toLower());
    // A name that is in the list but has no slot yet in this row reads as null, like an unknown
    // one.
    if (it == m_index->cend() || size_t(*it) >= m_values.size())
        return {};
    return m_values[size_t(*it)];
}

void SourceDocument::set(const QString& column, const QVariant& v)
{
    const QString name = column.toLower();
    auto it = m_index->constFind(name);
    if (it == m_index->cend()) {
        // A name the shared column list lacks: this row gets a list of its own.
        if (m_index.use_count() > 1)
            m_index = std::make_shared<QHash<QString, int>>(*m_index);
        // The old iterator may belong to the list that was just left, so it is replaced by one
        // into the list now held. The new name takes the next free number.
        it = m_index->insert(name, int(m_index->size()));
    }
    if (size_t(*it) >= m_values.size())
        m_values.resize(size_t(*it) + 1);
    m_values[size_t(*it)] = v;
}

// Works from the stored columns, so it has to run after they are set, and again if one of them
// changes. Absent columns add zero to the sums.
void SourceDocument::calculate()
{
    auto sum = [this](std::initializer_list<const char*> cols) {
        Currency s;
        for (const char* c : cols)
            s += amount(QLatin1String(c));
        return s;
    };
    set(QStringLiteral("vkup03"), QVariant::fromValue(sum({"vkup00", "vkup01", "vkup02", "vkup05"})));
    set(QStringLiteral("ddv3"), QVariant::fromValue(sum({"ddv1", "ddv2", "ddv5"})));
    set(QStringLiteral("ddv03"), QVariant::fromValue(sum({"ddv01", "ddv02", "ddv05"})));
    const Currency osn03 = sum({"osn0", "osn1", "osn2", "osn5"});
    set(QStringLiteral("osn03"), QVariant::fromValue(osn03));
    const Currency osn1 = amount(QStringLiteral("osn1"));
    const Currency osn2 = amount(QStringLiteral("osn2"));
    // A base's share of the whole base is positive when both have one sign.
    auto positiveShare = [&](Currency part) { return part != Currency() && (part > Currency()) == (osn03 > Currency()); };
    for (const char* side : {"dolguva", "pobaruva"}) {
        for (const char* m : {"m1", "m2"}) {
            const QString base = QLatin1String(side) + u'_' + QLatin1String(m);
            const QString part1 = QLatin1String(side) + u'1' + u'_' + QLatin1String(m);
            const QString part2 = QLatin1String(side) + u'2' + u'_' + QLatin1String(m);
            qint64 p1 = 0, p2 = 0;
            // Guards the division in truncatedShare(); without a total base both parts stay 0.
            if (osn03 != Currency()) {
                const qint64 whole = amount(base).roundToUnits();
                p1 = truncatedShare(osn1, whole, osn03);
                // With osn1 100, osn2 200, osn03 300 and a base of 1000 the shares are 333 and
                // 666, and the step below lifts the second to 667. With a further osn0 of 100 the
                // two do not make up the whole, and the truncated 250 and 500 stand.
                p2 = truncatedShare(osn2, whole, osn03);
                // The two shares make the whole base to a thousandth: the second takes the rest.
                if (positiveShare(osn1) && positiveShare(osn2)
                    && absolute(osn1 + osn2 - osn03) * Currency::fromUnits(1000) < absolute(osn03))
                    p2 = whole - p1;
            }
            set(part1, qlonglong(p1));
            set(part2, qlonglong(p2));
        }
    }
    const bool fl = integer(QStringLiteral("fl1")) == 1 || integer(QStringLiteral("fl2")) == 1
                    || integer(QStringLiteral("fl3")) == 1 || integer(QStringLiteral("fl6")) == 1;
    set(QStringLiteral("fl"), fl ? 1 : 0);
}

std::vector<SourceDocument> loadDocument(data::Connection& conn, const QString& dokbroj1)
{
    // The search not in use still needs values for its parameters. "#@" fills them, which relies
    // on no document carrying it as kcg or nalog.
    return readDocuments(conn, data::Sql(DocumentSql, {dokbroj1, QStringLiteral("#@"), QStringLiteral("#@")}));
}

std::vector<SourceDocument> loadVoucherDocuments(data::Connection& conn, const QString& kcg, const QString& nalog)
{
    return readDocuments(conn, data::Sql(DocumentSql, {QStringLiteral("#@"), kcg, nalog}));
}

std::vector<ItemAccount> loadItemAccounts(data::Connection& conn, const QString& dokbroj1)
{
    std::vector<ItemAccount> out;
    // An item's split account is parts.hazard. Blank ones are left out, so their amounts stay in
    // the remainder on the row's own account. The ordering fixes the sequence of the item lines.
    auto rs = conn.query(data::Sql(
        "SELECT b.hazard AS konto, SUM(a.iznos1) AS iznos1 FROM dok2 a JOIN parts b ON b.citemno=a.citemno"
        " WHERE a.dokbroj1=? AND b.hazard>' ' GROUP BY b.hazard ORDER BY konto", {dokbroj1}));
    while (rs.next())
        out.push_back({rs.text(0), amountOf(rs.value(1))});
    return out;
}

std::vector<ImportCost> loadImportCosts(data::Connection& conn, const QString& dokbroj1)
{
    std::vector<ImportCost> out;
    auto rs = conn.query(data::Sql(
        "SELECT faktros, firma, iznos1, iznos2, iznoseur, ddv, ddv5, ddvt3, ddv2, taksa FROM uvoz2"
        " WHERE dokbroj1=? AND vid=2 ORDER BY iduvoz2", {dokbroj1}));
    while (rs.next()) {
        ImportCost c;
        c.faktros = rs.text(0);
        c.firma = rs.value(1).toInt();
        c.iznos1 = amountOf(rs.value(2));
        c.iznos2 = amountOf(rs.value(3));
        c.iznoseur = amountOf(rs.value(4));
        c.ddv = amountOf(rs.value(5));
        c.ddv5 = amountOf(rs.value(6));
        c.ddvt3 = amountOf(rs.value(7));
        c.ddv2 = amountOf(rs.value(8));
        c.taksa = rs.value(9).toInt();
        out.push_back(c);
    }
    return out;
}

VariableTable loadVariables(data::Connection& conn, const QList<int>& vids)
{
    VariableTable t;
    QList<QVariant> v;
    for (int i : vids)
        v.append(i);
    // The order decides which row counts when a letter occurs under two vids: find() takes the
    // first, so the lower vid wins. Amounts stay unset until withAmounts().
    auto rs = conn.query(
        data::Sql("SELECT znak, opis, pole, vid FROM sema0 WHERE pole>'' AND vid IN (:vids) ORDER BY vid, znak")
            .bindList("vids", v));
    while (rs.next())
        t.add({rs.text(0), rs.text(1), rs.text(2), std::nullopt, rs.value(3).toInt()});
    return t;
}

VariableTable withAmounts(const VariableTable& letters, const SourceDocument& doc)
{
    // Works on a copy, so the same letters can serve several documents. A column the document
    // lacks gives zero, while a null gives no value: "5*A" is 0 in the first case and 5 in the
    // second, where the trailing '*' is dropped.
    VariableTable t = letters;
    for (auto& v : t.rows()) {
        if (!doc.has(v.pole))
            v.iznos = Currency();
        else if (doc.value(v.pole).isNull())
            v.iznos = std::nullopt;
        else
            v.iznos = doc.amount(v.pole);
    }
    return t;
}

Preview schemeLines(const RunInput& in, const RunOptions& o)
{
    // Both pointers must be set. LoadedDocument::input() gives a null scheme when there is none,
    // so the caller has to check before coming here.
    const SourceDocument& d = *in.doc;
    const DescriptionParts parts = describe(d, in.scheme->descriptions);
    const bool cash = d.integer(QStringLiteral("vogotovo")) == 1;
    const QString dok = d.text(QStringLiteral("dok"));
    const Currency iznosdev = d.amount(QStringLiteral("iznosdev"));
    Preview out;

    for (const SchemeRow& row : in.scheme->rows) {
        Currency debit = formulaAmount(row.dolguva, in.variables);
        Currency credit = formulaAmount(row.pobaruva, in.variables);

        // Each account's sum is rounded before it is added, just as on its own line below, so the
        // parts agree with the lines: 100.4 and 200.4 count as 300, not 301.
        qint64 ikparts = 0;
        if (row.dod1 == QLatin1String("*"))
            for (const auto& item : in.items)
                ikparts += item.iznos1.roundToUnits();
        // With no items, or with items that add up to zero, the row is treated as an ordinary one.
        const bool split = ikparts != 0;
        if (split) {
            credit = remainder(credit, ikparts, !row.pobaruva.isEmpty());
            debit = remainder(debit, ikparts, !row.dolguva.isEmpty());
        }

        // The remainder may be zero on both sides while the item lines still have to be made: 1000
        // over items of 600 and 397 leaves just those two lines.
        const bool makesLine = debit != Currency() || credit != Currency();
        if (!makesLine && !split)
            continue;
        // Built after the test above, so a wrong M12 on a row that gives no lines does not stop
        // the run.
        const PreviewLine rl = rowLine(row, d, parts, o);
        // vvrska depends on the account, so it is decided for each account and not taken over from
        // the row's line.
        auto lineOn = [&](const QString& konto) {
            PreviewLine p = rl;
            p.konto = konto;
            if (cash && startsWithAny(konto, {"12", "22"}))
                p.vvrska = parts.R;
            return p;
        };
        if (makesLine) {
            PreviewLine p = lineOn(rl.konto);
            p.dolguva = debit;
            p.pobaruva = credit;
            if ((startsWithAny(rl.konto, {"121", "221"}) || (rl.konto.startsWith(QLatin1String("120")) && dok == QLatin1String("islon")))
                && iznosdev != Currency()) {
                // The foreign amount goes in full to whichever side has an amount, even when a
                // split has left only a remainder on this line.
                p.svaluta = d.text(QStringLiteral("svaluta"));
                p.kurs = d.amount(QStringLiteral("kurs"));
                if (debit != Currency())
                    p.doleur = iznosdev;
                if (credit != Currency())
                    p.pobeur = iznosdev;
            }
            out.push_back(std::move(p));
        }
        if (split) {
            // Items go to the debit only if the debit formula alone is filled in; a row with both
            // formulas puts them on the credit.
            const bool onDebit = !row.dolguva.isEmpty() && row.pobaruva.isEmpty();
            for (const auto& item : in.items) {
                PreviewLine p = lineOn(item.konto);
                // With a partner rule, firma3 takes the row's partner in place of the document's.
                if (row.firma.isEmpty())
                    p.firma = 0;
                else
                    p.firma3 = rl.firma;
                (onDebit ? p.dolguva : p.pobaruva) = Currency::fromUnits(item.iznos1.roundToUnits());
                out.push_back(std::move(p));
            }
        }
    }
    return out;
}

Preview importCostLines(const RunInput& in, const RunOptions& o)
{
    const SourceDocument& d = *in.doc;
    Preview out;
    // Loaded cost rows alone are not enough: the document must be "uvoz" and its tros1 and tros2
    // must not add up to zero.
    if (d.text(QStringLiteral("dok")) != QLatin1String("uvoz")
        || d.amount(QStringLiteral("tros1")) + d.amount(QStringLiteral("tros2")) == Currency())
        return out;
    // The first scheme row with this k14 gives the account, even if its konto is empty. The
    // fallback is for schemes that have no such row.
    auto markerAccount = [&](const char* marker, const char* fallback) {
        for (const auto& r : in.scheme->rows)
            if (r.k14 == QLatin1String(marker))
                return r.konto;
        return QString::fromLatin1(fallback);
    };
    const QString edin = o.poEdinici ? d.text(QStringLiteral("edin2")) : QString();
    auto costLine = [&](const QString& opis) {
        PreviewLine p = baseLine(d, o);
        p.data = d.date(QStringLiteral("data"));
        p.opis = opis;
        p.edin = edin;
        return p;
    };
    for (const ImportCost& c : in.importCosts) {
        const QString t = QStringLiteral("Ф-ра ") + c.faktros;
        PreviewLine supplier = costLine(t);
        supplier.konto = c.iznoseur != Currency() ? QStringLiteral("2210") : QStringLiteral("2200");
        supplier.firma = supplier.firma3 = c.firma;
        // The larger of the two amounts is credited. Unlike the lines after it, this one is made
        // even at zero.
        supplier.pobaruva = Currency::fromUnits(std::max(c.iznos1, c.iznos2).roundToUnits());
        if (c.iznoseur != Currency()) {
            supplier.svaluta = d.text(QStringLiteral("svaluta"));
            supplier.kurs = d.amount(QStringLiteral("kurs"));
            supplier.pobeur = c.iznoseur;
        }
        supplier.red = 100;
        out.push_back(std::move(supplier));

        struct Vat { Currency amount; const char* marker; const char* fallback; int red; bool bySupplier; };
        // The entries give the amount, the k14 marker, the account used when no row has that
        // marker, the red number, and whether firma3 becomes the supplier.
        const Vat vats[] = {
            {c.ddv, "T1", "1302", 101, false},
            {c.ddv5, "T2", "1303", 101, false},
            {c.ddvt3, "T4", "13010", 102, false},
            {c.ddv2, "T3", "1300", 103, true},
        };
        for (const Vat& v : vats) {
            // Tested after rounding, so an amount of 0.4 makes no line; negative amounts make none
            // either.
            const qint64 whole = v.amount.roundToUnits();
            if (whole <= 0)
                continue;
            PreviewLine p = costLine(t);
            p.konto = markerAccount(v.marker, v.fallback);
            p.dolguva = Currency::fromUnits(whole);
            p.red = v.red;
            if (v.bySupplier)
                p.firma3 = c.firma;
            out.push_back(std::move(p));
        }
        if (c.taksa != 0) {
            PreviewLine p = costLine(t);
            p.konto = QStringLiteral("44792");
            p.dolguva = Currency::fromUnits(c.taksa);
            p.red = 102;
            p.firma3 = c.firma;
            out.push_back(std::move(p));
        }
    }
    return out;
}

bool correctDifference(Preview& preview)
{
    // Debit minus credit over the whole preview, including lines kept from documents run before.
    Currency diff;
    for (const PreviewLine& l : preview)
        diff += l.dolguva - l.pobaruva;
    // A difference of 5 or more is left in the preview unchanged.
    if (diff == Currency() || absolute(diff) >= Currency::fromUnits(5) || preview.empty())
        return false;
    PreviewLine* target = nullptr;
    // The search runs from the end and passes over accounts beginning with 12, 13, 22 or 23 and
    // lines without an amount. If nothing else is found, the first line takes the correction,
    // whatever its account.
    for (auto it = preview.rbegin(); it != preview.rend(); ++it) {
        if (!QStringLiteral("22#12#13#23").contains(it->konto.left(2)) && it->dolguva + it->pobaruva != Currency()) {
            target = &*it;
            break;
        }
    }
    if (!target)
        target = &preview.front();
    // Debits of 1003 against credits of 1000 give 3: a debit of 500 becomes 497, or a credit of
    // 500 becomes 503. Either way the two sides then agree.
    if (target->dolguva != Currency())
        target->dolguva -= diff;
    else if (target->pobaruva != Currency())
        target->pobaruva += diff;
    // The correction can bring a line to zero. Removing lines moves the others, so target must not
    // be used after this.
    std::erase_if(preview, [](const PreviewLine& l) { return l.dolguva == Currency() && l.pobaruva == Currency(); });
    return true;
}

PreviewTotals runScheme(Preview& preview, const RunInput& in, const RunOptions& o, bool append)
{
    // Everything is worked out before the preview changes, so a formula
    // error leaves no partial preview behind.
    Preview lines = schemeLines(in, o);
    Preview costs = importCostLines(in, o);
    if (!append)
        preview.clear();
    preview.insert(preview.end(), std::make_move_iterator(lines.begin()), std::make_move_iterator(lines.end()));
    // Cost lines go last, so the backward search in correctDifference() meets them before the
    // scheme's own lines.
    preview.insert(preview.end(), std::make_move_iterator(costs.begin()), std::make_move_iterator(costs.end()));
    // Runs before the totals, so they include the correction. When appending, it balances the kept
    // and the new lines together.
    if (o.correct)
        correctDifference(preview);
    return previewTotals(preview);
}

RunInput LoadedDocument::input() const
{
    RunInput in;
    // doc and scheme point into this object, so it must outlive the returned input and must not be
    // moved meanwhile.
    in.doc = &doc;
    in.scheme = scheme ? &*scheme : nullptr;
    in.variables = variables;
    in.items = items;
    in.importCosts = importCosts;
    return in;
}

std::optional<LoadedDocument> loadForPosting(data::Connection& conn, int knig, const QString& dokbroj1,
                                             const VariableTable& letters)
{
    auto docs = loadDocument(conn, dokbroj1);
    if (docs.empty())
        return std::nullopt;
    LoadedDocument l;
    // The joined query can give more than one row for a document; the first in its order is used.
    l.doc = std::move(docs.front());
    const QString vidkn = l.doc.text(QStringLiteral("vidkn"));
    // Without a vidkn, or with one that ak0 does not have, the scheme stays empty and the caller
    // has to check for it.
    if (!vidkn.isEmpty())
        l.scheme = SchemeStore(conn, knig).load(vidkn);
    // Needs the finished document, since a letter's pole can name a calculated column.
    l.variables = withAmounts(letters, l.doc);
    if (l.scheme) {
        bool splits = false;
        for (const auto& r : l.scheme->rows)
            splits = splits || r.dod1 == QLatin1String("*");
        // The items are read only when some row is marked '*', as schemeLines() uses them for
        // nothing else.
        if (splits)
            l.items = loadItemAccounts(conn, dokbroj1);
    }
    if (l.doc.text(QStringLiteral("dok")) == QLatin1String("uvoz"))
        l.importCosts = loadImportCosts(conn, dokbroj1);
    return l;
}

} // namespace kovra::ledger
