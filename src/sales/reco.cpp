/*
 * Builds a profitability sheet for outgoing documents in three stages. recoDocuments reads each
 * document with its exchange rates, work orders, materials and costs; recoRow turns one document
 * into figures without touching the database; fillReco calls recoRow per document and writes rows,
 * formulas and totals. Materials and costs are scaled by orderShare, the part of a work order that
 * the document delivers. missingWorkOrders uses the same work-order lookup, so its answer agrees
 * with what the report finds.
 */
#include "sales/reco.h"

#include "data/connection.h"
#include "data/sql.h"
#include "office/workbook_template.h"
#include "office/xlsx_parts.h"

namespace kovra::sales {

using core::Currency;
using data::Sql;

namespace {

const QString kSheet = QStringLiteral("Sheet1");
// The rows above belong to the template, apart from the client name written to row 1. The total
// formulas start here too, so both move together.
constexpr int kFirstRow = 4;
constexpr int kFormulaColumn = 23;   // W
// The total row's sums: pieces, the euro amount, and materials and costs.
const int kSummed[] = {7, 11, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23};

// The number may match either orderno2 or orderno; when several work orders match, the one with
// the lowest idrn_nalog is taken.
std::optional<RecoOrder> workOrder(data::Connection& c, const data::Session& s, const QString& fa)
{
    auto rs = c.query(Sql("select plankol, skroeno from rn_nalog where (knig=?) and (client=?) and ((orderno2=?) or (orderno=?))"
                          " order by idrn_nalog limit 1",
                          {s.knig, s.client, fa, fa}));
    if (!rs.next())
        return std::nullopt;
    RecoOrder o;
    o.fa = fa;
    o.exists = true;
    o.plankol = rs.amount(0).roundToUnits();
    o.skroeno = rs.amount(1).roundToUnits();
    return o;
}

} // namespace

Currency orderShare(const RecoOrder& o)
{
    const Currency one = Currency::fromUnits(1);
    // The cut quantity is tested second so that it overrides the planned one. Delivering 50 with
    // 100 planned and 80 cut gives 0.5 first and then 0.625; delivering 90 of 80 cut is held at 1.
    Currency share = one;
    if (o.exists) {
        if (o.plankol >= 1)
            share = o.quantity / Currency::fromUnits(o.plankol);
        if (o.skroeno >= 1)
            share = o.quantity / Currency::fromUnits(o.skroeno);
    }
    return share >= one ? one : share;
}

RecoRow recoRow(const RecoDocument& d, Currency fixedEurRate)
{
    RecoRow r;
    Currency main, other, services;
    // Declared outside the loop because the costs further down still use the value left by the
    // last order.
    Currency share = Currency::fromUnits(1);
    for (const RecoOrder& o : d.orders) {
        r.pieces += o.quantity.roundToUnits();
        share = orderShare(o);
        for (const RecoMaterial& m : o.materials) {
            // Materials are summed for the whole work order, so only the delivered part is
            // charged: 1000 denars at a share of 0.625 add 625.
            const Currency v = m.value * share;
            if (m.osnoven == u"1")
                main += v;
            else if (m.osnoven == u"2")
                services += v;
            else
                other += v;
        }
    }
    // Other currencies go through the denar: 200 at a rate of 54 with the euro at 60 gives 200 *
    // 54 / 60 = 180. Without a positive euro rate eur stays unset, which is different from zero.
    if (d.svaluta == u"EUR")
        r.eur = d.iznosdev;
    else if (d.eurRate > Currency())
        r.eur = d.iznosdev * d.rate / d.eurRate;
    // Rounding comes after the sums, so small materials do not each lose a fraction. fixedEurRate
    // is a divisor here and must not be zero.
    r.main = (main / fixedEurRate).roundTo(2);
    r.other = (other / fixedEurRate).roundTo(2);
    r.services = (services / fixedEurRate).roundTo(2);
    for (const RecoCost& c : d.costs)
        if (c.iznos != 0 && c.col >= 1)
            r.costs[c.col] = Currency::fromUnits(c.iznos) * share;
    return r;
}

QList<RecoDocument> recoDocuments(data::Connection& c, const data::Session& s, const QString& mag, const QString& dok,
                                  const std::function<Currency(const QString&, const QDate&)>& rate)
{
    QList<RecoDocument> docs;
    // Runs parallel to docs: keys[i] is the dokbroj1 of docs[i], so both must grow in the same
    // step.
    QStringList keys;
    {
        auto rs = c.query(Sql("select a.dokbroj1, a.data, a.datafak, a.faktura, coalesce(b.fir_ime,''), a.svaluta, a.iznosdev"
                              " from dok1 a left outer join firmi b on (b.cfirma=a.cfirma)"
                              " where (a.kcg=?) and (a.mag=?) and (a.dok=?) and (a.dokbroj1>'') order by a.broj",
                              {s.kcg(), mag, dok}));
        while (rs.next()) {
            RecoDocument d;
            d.godina = s.godina;
            d.data = rs.value(1).toDate();
            d.datafak = rs.text(2);
            d.faktura = rs.text(3);
            d.fir_ime = rs.text(4);
            d.svaluta = rs.text(5);
            d.iznosdev = rs.amount(6);
            keys << rs.text(0);
            docs << d;
        }
    }
    const QString kcg = s.kcg(), kcgPrevious = s.kcgOf(s.godina - 1);
    for (qsizetype i = 0; i < docs.size(); ++i) {
        RecoDocument& d = docs[i];
        // Euro documents keep both rates at zero, as recoRow takes their amount unchanged.
        if (d.svaluta != u"EUR") {
            d.rate = rate(d.svaluta, d.data);
            d.eurRate = rate(QStringLiteral("EUR"), d.data);
        }
        QList<std::pair<QString, Currency>> quantities;
        {
            auto rs = c.query(Sql("select fa, sum(kol0) from dok2 where (dokbroj1=?) and (fa<>'') group by fa order by fa",
                                  {keys[i]}));
            while (rs.next())
                quantities.append({rs.text(0), rs.amount(1)});
        }
        for (const auto& [fa, quantity] : quantities) {
            // A number without a work order still becomes an entry, with exists false and
            // therefore a share of 1. The default entry carries no number, so fa is set again.
            RecoOrder o = workOrder(c, s, fa).value_or(RecoOrder{});
            o.fa = fa;
            o.quantity = quantity;
            // The materials issued to the order and the services received for it.
            auto rs = c.query(Sql("select cast(coalesce(p.osnoven,0) as char), sum(b.pobaruva_m1) from dok1 a"
                                  " join dok2 b on (b.dokbroj1=a.dokbroj1) left outer join parts p on (p.citemno=b.citemno)"
                                  " where (a.kcg in (?,?)) and (a.dok='trbp') and (a.orderno=?)"
                                  " group by cast(coalesce(p.osnoven,0) as char)"
                                  " union all"
                                  " select '2', sum(b.dolguva_m1) from dok1 a join dok2 b on (b.dokbroj1=a.dokbroj1)"
                                  " join parts p on (p.citemno=b.citemno)"
                                  " where (a.kcg in (?,?)) and (a.dok='prd') and (b.fa=?) and (p.usluga=1)",
                                  {kcg, kcgPrevious, fa, kcg, kcgPrevious, fa}));
            // The services half of the union has no group by and so returns a row even when
            // nothing matches, with a null sum; that row is dropped here.
            while (rs.next())
                if (!rs.value(1).isNull())
                    o.materials.append({rs.text(0).left(1), rs.amount(1)});
            d.orders << o;
        }
        // Only cost kinds assigned a column for this knig come through the join; the amounts are
        // whole numbers.
        auto rs = c.query(Sql("select k.col, t.iznos from dok_tros t join es_trosvid k on ((k.knig=?) and (k.vid_tros=t.vid_tros))"
                              " where (t.dokbroj1=?) and (t.iznos<>0) and (k.col>=1) order by t.iddok_tros",
                              {s.knig, keys[i]}));
        while (rs.next())
            d.costs.append({rs.value(0).toInt(), rs.value(1).toLongLong()});
    }
    return docs;
}

QStringList missingWorkOrders(data::Connection& c, const data::Session& s, const QString& dokbroj1)
{
    QStringList lines, out;
    {
        auto rs = c.query(Sql("select fa from dok2 where (dokbroj1=?) and (fa<>'') order by iddok2", {dokbroj1}));
        while (rs.next())
            lines << rs.text(0);
    }
    // A number listed here is one that recoDocuments would mark as not existing and count with a
    // share of 1.
    for (const QString& fa : std::as_const(lines))
        if (!workOrder(c, s, fa))
            out << fa;
    return out;
}

void fillReco(office::WorkbookTemplate& book, const QString& clientName, const QList<RecoDocument>& docs,
              Currency fixedEurRate)
{
    auto number = [](Currency v) { return QVariant(v.toDouble()); };
    book.setValue(kSheet, 1, 3, clientName);
    int row = kFirstRow;
    for (const RecoDocument& d : docs) {
        const RecoRow r = recoRow(d, fixedEurRate);
        book.setValue(kSheet, row, 1, d.godina);
        // An invalid date leaves the month empty, where month() would give 0.
        book.setValue(kSheet, row, 2, d.data.isValid() ? QVariant(d.data.month()) : QVariant());
        book.setValue(kSheet, row, 3, d.datafak);
        book.setValue(kSheet, row, 4, QStringLiteral("Macedonia"));
        book.setValue(kSheet, row, 5, QStringLiteral("'") + d.faktura);
        book.setValue(kSheet, row, 6, d.fir_ime);
        book.setValue(kSheet, row, 7, r.pieces);
        book.setValue(kSheet, row, 9, d.svaluta);
        book.setValue(kSheet, row, 10, number(d.iznosdev));
        // Tests whether an amount is present, not whether it is nonzero: a zero is written, a
        // missing one leaves the cell alone.
        if (r.eur)
            book.setValue(kSheet, row, 11, number(*r.eur));
        book.setValue(kSheet, row, 12, d.data);
        book.setValue(kSheet, row, 13, number(r.main));
        book.setValue(kSheet, row, 14, number(r.other));
        book.setValue(kSheet, row, 15, number(r.services));
        // Cost columns 16 to 22 lie between the fixed columns and W, inside the M to V range that
        // the row formula subtracts.
        for (const auto& [col, value] : r.costs)
            book.setValue(kSheet, row, col, number(value));
        const QString n = QString::number(row);
        // For row 4 this gives "=K4-sum(M4:V4)": the euro amount less materials, services and
        // costs.
        book.setFormula(kSheet, row, kFormulaColumn, QStringLiteral("=K") + n + QStringLiteral("-sum(M") + n
                                                         + QStringLiteral(":V") + n + QStringLiteral(")"));
        ++row;
    }
    // row now stands one below the last document. Three documents fill rows 4 to 6, so the totals
    // land in row 7 and column 7 gets "=sum(G4:G6)".
    for (int col : kSummed) {
        const QString name = office::xlsx::columnName(col);
        book.setFormula(kSheet, row, col, QStringLiteral("=sum(%1%2:%1%3)").arg(name).arg(kFirstRow).arg(row - 1));
    }
    for (int col = 1; col <= kFormulaColumn; ++col)
        book.setBold(kSheet, row, col);
}

} // namespace kovra::sales
