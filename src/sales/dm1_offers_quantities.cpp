// The quantity to order of a procurement order's lines (kind plpor): what
// the free stock covers, the rest in whole packs of the line's supplier
// with its code and price, the stock and reservation read from the stock
// cache, the single supplier taken on choosing an item; and the delivery
// plan's dates. These rules run whenever their fields are written, by the
// operator or by code, whatever column is selected.

#include "sales/dm1_offers.h"

#include "data/fields.h"
#include "data/sql.h"
#include "goods/dm1_goods.h"
#include "goods/items/dm1_items.h"
#include "sales/offerlines.h"
#include "shell/dm1shell.h"

namespace kovra::sales {

using core::Currency;
using data::amount;
using data::Dataset;
using data::F;
using data::Field;
using data::FieldType;
using data::hasRows;
using data::putChanged;
using data::Query;
using data::Sql;
using data::text;

void Dm1Offers::setUpQuantityFields(Query& q)
{
    for (const char* name : {"staracena", "kol_rez"})
        q.addDataField(QLatin1String(name), FieldType::Currency)->onChange = [this](Field&) { refr_poracka(); };
    q.addDataField(QStringLiteral("nb2"), FieldType::Integer)->onChange = [this](Field&) { Prof2_kolpor(); };
    q.addDataField(QStringLiteral("kol_por"), FieldType::Currency)->onChange = [this](Field& f) {
        Dataset& ds = *f.dataset();
        if (isProcurementOrder(text(Qdok_prof, "dok")))
            putChanged(ds, "iznos01", f.asCurrency() * F(ds, "cena01")->asCurrency());
    };
    // A delivery without a quantity has no date.
    for (const char* name : {"kol_p1", "kol_p2", "kol_p3"}) {
        const QByteArray date = QByteArray("data_p") + name[5];
        q.addDataField(QLatin1String(name), FieldType::Currency)->onChange = [date](Field& f) {
            if (f.asCurrency() == Currency())
                F(*f.dataset(), date.constData())->clear();
        };
    }
}

void Dm1Offers::refr_poracka()
{
    Dataset& ds = Qprof2;
    if (!isProcurementOrder(text(Qprof1, "dok")) || !data::editing(ds))
        return;
    const OrderQuantity q = orderQuantity(F(ds, "kol0")->asCurrency(), F(ds, "staracena")->asCurrency(),
                                          F(ds, "kol_rez")->asCurrency(), F(ds, "lon")->asInteger() == 1);
    putChanged(ds, "cena3", q.covered);
    putChanged(ds, "kol_por", q.toOrder);
    Prof2_kolpor();
}

bool Dm1Offers::positionSupplier(int firma)
{
    Query& supply = m_items->Qsupply;
    if (!supply.isActive())
        supply.open();
    return firma != 0 && supply.locate(QStringLiteral("firma"), firma);
}

void Dm1Offers::Prof2_kolpor()
{
    Dataset& ds = Qprof2;
    if (!isProcurementOrder(text(Qdok_prof, "dok")) || !data::editing(ds))
        return;
    Currency kolPor = orderQuantity(F(ds, "kol0")->asCurrency(), F(ds, "staracena")->asCurrency(),
                                    F(ds, "kol_rez")->asCurrency(), F(ds, "lon")->asInteger() == 1)
                          .toOrder;
    const int nb2 = F(ds, "nb2")->asInteger();
    m_goods.postavi_firma(nb2);
    QString name, country;
    {
        auto rs = m_conn.query(Sql("select fir_ime, drz_sif from firmi where cfirma=?", {m_shell.scope().cfirma(nb2)}));
        if (rs.next()) {
            name = rs.value(0).toString();
            country = rs.value(1).toString();
        }
    }
    F(ds, "opis3")->setAsString(name);
    const QString itemno = F(ds, "itemno")->asString();
    m_goods.postaviPart(itemno);
    std::optional<Currency> price;
    if (data::number(m_goods.Qparts, "lon") == 1) {
        kolPor = Currency();
    } else if (m_items && positionSupplier(nb2)) {
        const Query& row = m_items->Qsupply;
        F(ds, "model1")->setAsString(text(row, "fcode"));
        kolPor = packRounded(kolPor, amount(row, "pe"));
        price = supplierPrice(country, amount(row, "cena1"), amount(row, "cena2"));
    }
    putChanged(ds, "kol_por", kolPor);
    // Without the supplier's row the line keeps its price.
    if (price)
        putChanged(ds, "cena01", *price);
}

void Dm1Offers::osvezi_dop_kol()
{
    Dataset& ds = Qprof2;
    if (!isProcurementOrder(text(Qprof1, "dok")) || !hasRows(ds) || !data::startEdit(ds))
        return;
    const QString itemno = F(ds, "itemno")->asString();
    Query& cache = m_goods.Qimazaliha1;
    data::reopen(cache, {{"kcgmi", m_shell.scope().kcgmi(text(Qprof1, "mag"), itemno)}});
    putChanged(ds, "staracena", std::max(Currency(), amount(cache, "kolicina")));
    putChanged(ds, "kol_rez", amount(cache, "rezerv"));
    m_goods.postaviItemno(itemno, 1);
}

void Dm1Offers::singleSupplier()
{
    if (!m_items)
        return;
    Query& supply = m_items->Qsupply;
    if (!supply.isActive())
        supply.open();
    if (supply.recordCount() != 1)
        return;
    supply.first();
    F(Qprof2, "nb2")->setAsInteger(F(supply, "firma")->asInteger());
    osvezi_dop_kol();
}

} // namespace kovra::sales
