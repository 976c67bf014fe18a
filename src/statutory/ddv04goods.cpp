/*
 * Turns the records of two goods report queries into list rows of a VAT return. Both functions
 * restart a query owned by the reports object, walk it from the first record and close it;
 * goodsRow fills the partner, invoice and date, and the caller adds amounts in whole denars.
 */
#include "statutory/ddv04goods.h"

#include "data/fields.h"
#include "goods/reports/dm1_goods_reports.h"
#include "statutory/xmlreturns.h"

namespace kovra::statutory {

namespace {

DdvListRow goodsRow(const data::Query& q)
{
    DdvListRow r;
    // The tax number, invoice number and date set here are what Ddv04Lists::append compares to
    // recognise a row it already holds, so a change in their form makes known invoices look new.
    r.edb = taxNumber(data::text(q, "fir_edb"));
    r.faktura = data::text(q, "faktura");
    r.naziv = data::text(q, "fir_ime") + u' ' + data::text(q, "fir_mesto") + u' ' + data::text(q, "fir_adresa");
    r.datafakt = data::F(q, "data")->asDate();
    return r;
}

qint64 whole(const data::Query& q, const char* field) { return data::F(q, field)->asCurrency().roundToUnits(); }

} // namespace

std::vector<DdvListRow> ddvIssuedGoodsRows(goods::Dm1GoodsReports& reports, const QString& kcg, const QDate& d1,
                                           const QDate& d2)
{
    // The query object outlives this call, so it is closed and all twelve parameters are set anew
    // rather than left as an earlier user had them.
    data::Query& q = reports.Qizlpo32;
    q.close();
    for (const auto& [name, value] :
         std::initializer_list<std::pair<const char*, QVariant>>{{"kcg", kcg}, {"d1", d1}, {"d2", d2},
                                                                  {"nalog1", QString()}, {"nalog2", QStringLiteral("zzzz")},
                                                                  {"mag1", QString()}, {"mag2", QStringLiteral("zzzz")},
                                                                  {"b1", 0}, {"b2", 999999999},
                                                                  {"fl2", 1}, {"fl3", 1}, {"fl6", -1}})
        q.setParam(QLatin1String(name), value);
    q.open();
    std::vector<DdvListRow> rows;
    for (q.first(); !q.eof(); q.next()) {
        // The test follows the rounding: 0.40 becomes 0 and gives no row. The row's iznosddv stays
        // 0.
        const qint64 amount = whole(q, "dolguva_f");
        if (amount <= 0)
            continue;
        DdvListRow r = goodsRow(q);
        r.iznosfak = amount;
        rows.push_back(r);
    }
    q.close();
    return rows;
}

std::vector<DdvListRow> ddvReceivedGoodsRows(goods::Dm1GoodsReports& reports, const QString& kcg, const QDate& d1,
                                             const QDate& d2)
{
    data::Query& q = reports.Qvlpo32;
    q.close();
    q.setParam(QStringLiteral("kcg"), kcg);
    q.setParam(QStringLiteral("d1"), d1);
    q.setParam(QStringLiteral("d2"), d2);
    q.open();
    std::vector<DdvListRow> rows;
    for (q.first(); !q.eof(); q.next()) {
        DdvListRow r = goodsRow(q);
        // No filter on the amounts here: a receipt rounding to 0 still gives a row.
        r.iznosfak = whole(q, "pobaruva_f");
        r.iznosddv = whole(q, "prenddv");
        rows.push_back(r);
    }
    q.close();
    return rows;
}

} // namespace kovra::statutory
