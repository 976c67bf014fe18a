/*
 * Builds and runs the grouped SQL behind the incoming and outgoing invoice overviews. The
 * statements are put together once in the constructor from shared fragments, and opening an
 * overview binds the session's client-year and the range to its companion and then to itself.
 * While rows are calculated, the overview looks up its warehouses in the companion through
 * DetailRuns. readGroups takes a separate path: it queries the connection directly and returns
 * plain structures, leaving the four datasets untouched.
 */
#include "goods/reports/dm1_goods_invoices.h"

#include "data/fields.h"
#include "data/sql.h"
#include "shell/dm1shell.h"

#include <QHash>

namespace kovra::goods {

using data::Dataset;
using data::FieldType;
using data::Query;
using data::F;

namespace {

// These lists are spliced into the SQL as text, so they must stay complete parenthesised lists of
// quoted literals.
const QString kIncomingKinds = QStringLiteral("('prd','povd','uvoz','Usl1')");
const QString kOutgoingKinds =
    QStringLiteral("('isk','povK','OdKns','izvoz','fnod','avf','islon','rshd','is2k','crdnt','dbtnt')");

// The conditions on the documents of both overviews and of their companions.
QStringList conditions(const QString& kinds)
{
    // The where clause opens here and stays open at the end, so a caller can append further "and"
    // conditions, as readGroups does for the kind. Every statement built on it needs all nine
    // parameters bound; both ends of each range are included.
    return {QStringLiteral("where (a.kcg=:kcg) and (a.dok in ") + kinds + QStringLiteral(")"),
            QStringLiteral("and (a.data between :d1 and :d2) and (a.nalog between :nalog1 and :nalog2)"),
            QStringLiteral("and (a.mag between :mag1 and :mag2) and (a.broj between :b1 and :b2)")};
}

// The documents of both overviews. The partner (and the outgoing overview's
// business unit) are read by their keys: on a small or empty table the
// server would scan it instead and buffer every header row for the join,
// which took more than the grouping itself.
QStringList selection(const QString& kinds)
{
    // The elements count: the from line is 0, the two joins are 1 and 2, and the conditions start
    // at 3. The constructor inserts a further join by that position.
    return QStringList{QStringLiteral("from dok1 a"), QStringLiteral("left outer join dok b on (b.dok=a.dok)"),
                       QStringLiteral("left outer join firmi c force index (firmi_cfirma) on (c.cfirma=a.cfirma)")}
           + conditions(kinds);
}

// The overviews' orders; where a fill reads the groups, the partner and the
// invoice settle a tie.
const QString kIncomingOrder = QStringLiteral("order by red, a.dok, dfak");
const QString kOutgoingOrder = QStringLiteral("order by red, a.dok, a.faktura, dfak");
const QString kTies = QStringLiteral(", a.firma, a.faktura");

// The warehouses of each invoice: the headers alone (the overview's joins add
// no row a group would not hold already), read from the key dok1_invoice
// without touching a header row, in its order, so the server neither groups
// in a temporary table nor sorts.
QStringList companion(const QString& kinds)
{
    // Grouping by warehouse as well leaves one row per invoice and warehouse, and the order puts
    // the codes in sequence. An invoice with documents in M01, M01 and P02 gives two rows, which
    // DetailRuns joins to "M01  P02  ".
    QStringList sql{QStringLiteral("select a.dok, a.firma, a.faktura, a.mag"), QStringLiteral("from dok1 a")};
    sql += conditions(kinds);
    sql << QStringLiteral("group by a.dok, a.firma, a.faktura, a.mag")
        << QStringLiteral("order by a.dok, a.firma, a.faktura, a.mag");
    return sql;
}

// The columns both overviews share: the group's header data and its sums.
const QString kCommonColumns = QStringLiteral(
    "select a.dok, min(b.red) as red, a.firma, a.faktura, min(c.fir_ime) as fir_ime, min(a.nalog) as nalog,"
    " min(a.data) as data, min(a.dfak) as dfak, min(a.valuta2) as valuta2, min(b.dok_opis) as dok_opis,"
    " max(a.fl2) as fl2, min(c.fir_mesto) as fir_mesto, min(c.fir_adresa) as fir_adresa, min(c.fir_edb) as fir_edb,"
    " sum(a.pobaruva_f) as pobaruva_f, sum(a.dolguva_f) as dolguva_f, sum(a.osn0) as osn0, sum(a.osn1) as osn1,"
    " sum(a.osn2) as osn2, sum(a.osn5) as osn5, sum(a.ddv1) as ddv1, sum(a.ddv2) as ddv2, sum(a.ddv5) as ddv5,"
    " sum(a.vkup1) as vkup1, sum(a.vkup2) as vkup2, sum(a.vkup5) as vkup5, sum(a.prenddv) as prenddv,"
    " sum(a.iznosdev) as iznosdev, min(a.svaluta) as svaluta");

} // namespace

Dm1GoodsInvoices::Dm1GoodsInvoices(data::Connection& conn, shell::Dm1Shell& shell) : m_conn(conn), m_shell(shell)
{
    // All four are read-only: their rows are groups of headers, with no single table row an edit
    // could be posted to.
    for (Query* q : {&Qvlezni_f, &Qvlezni_fm, &Qizlezni_f, &Qizlezni_fm}) {
        q->setConnection(&conn);
        q->setReadOnly(true);
    }

    Qvlezni_fm.setObjectName(QStringLiteral("Qvlezni_fm"));
    Qvlezni_fm.setSql(companion(kIncomingKinds));
    Qizlezni_fm.setObjectName(QStringLiteral("Qizlezni_fm"));
    Qizlezni_fm.setSql(companion(kOutgoingKinds));

    Qvlezni_f.setObjectName(QStringLiteral("Qvlezni_f"));
    {
        QStringList sql{kCommonColumns};
        sql += selection(kIncomingKinds);
        sql << QStringLiteral("group by a.dok, a.firma, a.faktura") << kIncomingOrder;
        Qvlezni_f.setSql(sql);
    }
    Qvlezni_f.addCalculatedField(QStringLiteral("magacin"), FieldType::String, 200);
    // The keys must come in the order in which m_vlezniMags names its fields: dok, firma, faktura.
    // They are matched by position and as text, so a changed order would find no run and leave
    // magacin empty.
    Qvlezni_f.onCalcFields = [this](Dataset& ds) {
        F(ds, "magacin")->setAsString(
            m_vlezniMags.text({F(ds, "dok")->value(), F(ds, "firma")->value(), F(ds, "faktura")->value()}));
    };

    Qizlezni_f.setObjectName(QStringLiteral("Qizlezni_f"));
    {
        // The extra columns continue the select list of the shared ones, hence the leading comma.
        // The server returns a sum of integers as a decimal, so prend is cast back to an integer.
        QStringList sql{kCommonColumns
                        + QStringLiteral(", max(a.nfakt) as nfakt, max(a.fisk) as fisk, min(a.firdel) as firdel,"
                                         " min(d.firdel_opis) as firdel_opis, sum(a.pobaruva_m1) as pobaruva_m1,"
                                         " min(a.dval) as dval, sum(a.vkup00) as vkup00, sum(a.vkup01) as vkup01,"
                                         " sum(a.vkup02) as vkup02, sum(a.vkup05) as vkup05, max(a.pusluga) as pusluga,"
                                         " max(a.vogotovo) as vogotovo, cast(sum(a.fl2+a.fl3+a.fl6) as signed) as prend")};
        QStringList from = selection(kOutgoingKinds);
        // Position 3 is just after the partner join and before the where line; one place later the
        // join would land inside the conditions and break the statement.
        from.insert(3, QStringLiteral("left outer join fir_del d force index (fir_del_cfirma) on (d.cfirma=a.cfirma)"
                                      " and (d.firdel=a.firdel) and (a.firdel<>'')"));
        sql += from;
        sql << QStringLiteral("group by a.dok, a.firma, a.faktura");
        m_izlezniAll = sql;
        m_izlezniAll << kOutgoingOrder;
        m_izlezniFiscal = sql;
        // The fiscal filter works on finished groups, not on documents. An invoice with one
        // document at fisk 0 and one at 1 has the maximum 1, so it stays and its sums cover both;
        // a where condition would drop the first document from the sums.
        m_izlezniFiscal << QStringLiteral("having (max(a.fisk)=1)") << kOutgoingOrder;
        Qizlezni_f.setSql(m_izlezniAll);
    }
    Qizlezni_f.addCalculatedField(QStringLiteral("magacin"), FieldType::String, 200);
    Qizlezni_f.addCalculatedField(QStringLiteral("ff"), FieldType::String, 4);
    Qizlezni_f.addCalculatedField(QStringLiteral("razlika"), FieldType::Currency);
    Qizlezni_f.onCalcFields = [this](Dataset& ds) {
        F(ds, "magacin")->setAsString(
            m_izlezniMags.text({F(ds, "dok")->value(), F(ds, "firma")->value(), F(ds, "faktura")->value()}));
        F(ds, "ff")->setAsString(F(ds, "fisk")->asInteger() == 1 ? QStringLiteral("fisk") : QString());
        // Each amount is rounded on its own before the subtraction, so the result can differ from
        // the rounded exact difference: 10.40 + 5.40 - 15.80 becomes 10 + 5 - 16 = -1, not 0.
        auto whole = [&](const char* name) { return F(ds, name)->asCurrency().roundToUnits(); };
        F(ds, "razlika")->setAsCurrency(
            core::Currency::fromUnits(whole("osn0") + whole("osn1") + whole("osn2") - whole("pobaruva_m1")));
    };
}

void reopenOnRange(Query& q, const QString& kcg, const InvoiceRange& r)
{
    // The names must match the placeholders in conditions(). A parameter added there is needed
    // here and in the bindings of readGroups, which does not pass through this function.
    data::reopen(q, {{"kcg", kcg},
                     {"d1", r.d1},
                     {"d2", r.d2},
                     {"nalog1", r.nalog1},
                     {"nalog2", r.nalog2},
                     {"mag1", r.mag1},
                     {"mag2", r.mag2},
                     {"b1", r.b1},
                     {"b2", r.b2}});
}

// The client-year is read from the session at each opening, so a change of client shows only after
// the overview is opened again.
void Dm1GoodsInvoices::bind(Query& q, const InvoiceRange& r) const { reopenOnRange(q, m_shell.scope().kcg(), r); }

void Dm1GoodsInvoices::openIncoming(const InvoiceRange& r)
{
    // In the other order the overview's rows could be calculated against a closed companion, or
    // one still holding the previous range, and show missing or wrong warehouses.
    bind(Qvlezni_fm, r);
    bind(Qvlezni_f, r);
}

void Dm1GoodsInvoices::openOutgoing(const InvoiceRange& r, bool fiscalOnly)
{
    // The companion is not narrowed to fiscal invoices; runs of invoices the overview leaves out
    // are simply not looked up.
    bind(Qizlezni_fm, r);
    const QStringList& sql = fiscalOnly ? m_izlezniFiscal : m_izlezniAll;
    // The text is replaced only when the choice between all and fiscal invoices changes, and the
    // query is closed before it gets the new text.
    if (Qizlezni_f.sql() != sql) {
        Qizlezni_f.close();
        Qizlezni_f.setSql(sql);
    }
    bind(Qizlezni_f, r);
}

// Reads the groups first and indexes them by partner and invoice, then goes once through all lines
// of the kind and hands each to its group. That keeps it at two statements however many invoices
// there are.
std::vector<InvoiceGroup> Dm1GoodsInvoices::readGroups(bool outgoing, const InvoiceRange& r, const QString& dok,
                                                       int linesText) const
{
    const QString kcg = m_shell.scope().kcg();
    // The groups as the overview sums them; the invoice's collation key
    // (without trailing blanks, which the comparison ignores) matches the
    // lines of its documents as the server compares invoices.
    QStringList sql{QStringLiteral("select a.firma, a.faktura, weight_string(rtrim(a.faktura)) as fkey, min(a.data) as data,"
                                   " min(a.valuta2) as valuta2, ")
                    + (outgoing ? QStringLiteral("max(a.nfakt)") : QStringLiteral("0"))
                    + QStringLiteral(" as nfakt, sum(a.dolguva_f) as dolguva_f, sum(a.pobaruva_f) as pobaruva_f,"
                                     " sum(a.ddv1) as ddv1, sum(a.ddv2) as ddv2, sum(a.iznosdev) as iznosdev,"
                                     " min(a.svaluta) as svaluta,"
                                     " group_concat(distinct a.mag order by a.mag separator '  ') as mags,"
                                     " min(b.red) as red, min(a.dfak) as dfak"),
                    QStringLiteral("from dok1 a left outer join dok b on (b.dok=a.dok)")};
    sql += conditions(outgoing ? kOutgoingKinds : kIncomingKinds);
    // The kind is tested on top of the overview's own list, so a kind that belongs to the other
    // overview yields no groups.
    sql << QStringLiteral("and (a.dok=:dok)") << QStringLiteral("group by a.dok, a.firma, a.faktura")
        << (outgoing ? kOutgoingOrder : kIncomingOrder) + kTies;
    std::vector<InvoiceGroup> groups;
    // Holds positions in the vector, not pointers, because the vector may move its elements as it
    // grows.
    QHash<QByteArray, size_t> byKey;
    // The "#" ends the partner number, so partner 1 and partner 12 cannot run into the invoice
    // bytes that follow. The bytes are copied with their explicit length, as a collation key is
    // binary and may contain zeros.
    auto key = [](int firma, const data::ResultSet& rs, int col) {
        return QByteArray::number(firma) + '#' + QByteArray(rs.rawData(col), qsizetype(rs.rawLength(col)));
    };
    {
        // The enclosing block ends this result's life before the second statement starts on the
        // same connection.
        auto rs = m_conn.query(data::Sql(sql.join(u'\n'))
                                   .bind("kcg", kcg)
                                   .bind("d1", r.d1)
                                   .bind("d2", r.d2)
                                   .bind("nalog1", r.nalog1)
                                   .bind("nalog2", r.nalog2)
                                   .bind("mag1", r.mag1)
                                   .bind("mag2", r.mag2)
                                   .bind("b1", r.b1)
                                   .bind("b2", r.b2)
                                   .bind("dok", dok));
        while (rs.next()) {
            // Columns are read by position, so the select list and these numbers must change
            // together. For incoming invoices a constant 0 fills the place of nfakt to keep the
            // numbering equal; the last two columns, red and dfak, serve only the order.
            InvoiceGroup g;
            g.dok = dok;
            g.firma = rs.value(0).toInt();
            g.faktura = rs.text(1);
            g.data = rs.date(3);
            g.valuta2 = rs.date(4);
            g.nfakt = rs.value(5).toInt();
            g.dolguva_f = rs.amount(6);
            g.pobaruva_f = rs.amount(7);
            g.ddv1 = rs.amount(8);
            g.ddv2 = rs.amount(9);
            g.iznosdev = rs.amount(10);
            g.svaluta = rs.text(11);
            // As the overview's calculated field holds it.
            g.magacin = (rs.text(12) + QStringLiteral("  ")).left(200);
            // The size before the push is the position the group is about to take. The key must
            // also be made before the group is moved away.
            byKey.insert(key(g.firma, rs, 2), groups.size());
            groups.push_back(std::move(g));
        }
    }
    if (groups.empty())
        return groups;
    std::vector<int> taken(groups.size(), 0);
    // The range is left out on purpose of the selection: lines come from every document of the
    // kind in the client-year. The invoice expression must stay the same as fkey above, or the
    // keys would not meet.
    auto rs = m_conn.query(data::Sql("select a.firma, weight_string(rtrim(a.faktura)), p.opis_item, b.opis"
                                     " from dok1 a join dok2 b on (b.dokbroj1=a.dokbroj1)"
                                     " join parts p on (p.citemno=b.citemno)"
                                     " where (a.kcg=?) and (a.dok=?) order by a.dokbroj1, b.iddok2",
                                     {kcg, dok}));
    while (rs.next()) {
        const auto g = byKey.constFind(key(rs.value(0).toInt(), rs, 1));
        // A line without a group belongs to an invoice with no document in the range. A full group
        // skips its line but the loop goes on, since later rows may belong to other groups.
        if (g == byKey.cend() || taken[*g] >= linesText)
            continue;
        QString text = rs.text(2).trimmed() + u' ' + rs.text(3);
        // The 2 stands for the line break. The limit is tested before a line is added, so the last
        // one may pass it: with linesText 50 and texts of 30, the count goes 0, 32, 64, and the
        // third line is left out.
        taken[*g] += int(text.size()) + 2;
        groups[*g].lines << std::move(text);
    }
    return groups;
}

} // namespace kovra::goods
