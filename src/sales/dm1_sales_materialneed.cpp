// The material need of a work order's products by their bills of materials
// (Qproizv1) and what of each material is missing from the raw-material
// warehouse (Qproizv5): read-only queries the production areas open with
// their parameters; the figures are sales/materialneed.h.

#include "sales/dm1_sales.h"

#include "data/fields.h"
#include "goods/dm1_goods.h"
#include "sales/materialneed.h"
#include "shell/dm1shell.h"

namespace kovra::sales {

using core::Currency;
using data::Dataset;
using data::F;
using data::FieldType;
using data::text;

namespace {

// The lines of products of one kind and work order in either client-year,
// with their bills: heads by product and version, material rows by head.
const QString kProducts = QStringLiteral(
    " from dok1 a join dok2 b on (b.dokbroj1=a.dokbroj1)"
    " join sostav1 s1 on ((s1.citemno1=b.citemno) and (s1.verz=b.verz) and (s1.kol1>0))"
    " join sostav2 s2 on ((s2.citemno1=s1.citemno1) and (s2.verz=s1.verz) and (s2.kol2>0))"
    " where (a.kcg in (:kcg,:kcg2)) and (a.dok=:dok) and (a.orderno=:orderno) and (b.kol0>0)");

} // namespace

void Dm1Sales::setUpMaterialNeed()
{
    Qproizv1.setObjectName(QStringLiteral("Qproizv1"));
    Qproizv1.setConnection(&m_conn);
    Qproizv1.setReadOnly(true);
    Qproizv1.setSql(QStringList{
        QStringLiteral("select s2.mag, b.itemno, s2.itemno2, s1.verz, sum(b.kol0) as kol0, s1.kol1, s2.kol2, s2.rezerva, s2.cel")
            + kProducts,
        QStringLiteral("group by s2.mag, b.itemno, s2.itemno2, s1.verz, s1.kol1, s2.kol2, s2.rezerva, s2.cel"),
        QStringLiteral("order by s2.mag, s2.itemno2, s1.verz, b.itemno")});
    Qproizv1.addCalculatedField(QStringLiteral("kol5"), FieldType::Currency);
    Qproizv1.onCalcFields = [](Dataset& ds) {
        F(ds, "kol5")->setAsCurrency(materialNeeded(F(ds, "kol0")->asCurrency(), F(ds, "kol1")->asCurrency(),
                                                    F(ds, "kol2")->asCurrency(), F(ds, "rezerva")->asCurrency(),
                                                    F(ds, "cel")->asInteger() != 0));
    };

    Qproizv5.setObjectName(QStringLiteral("Qproizv5"));
    Qproizv5.setConnection(&m_conn);
    Qproizv5.setReadOnly(true);
    Qproizv5.setSql(QStringList{
        QStringLiteral("select x.mag, x.itemno2, x.potrebna, coalesce(p.opis_item,'') as opis_item, coalesce(p.em,'') as em"
                       " from (select s2.mag, s2.itemno2, max(s2.citemno2) as citemno2,"
                       " sum(b.kol0*s2.kol2*(100+s2.rezerva)/(100*s1.kol1)) as potrebna")
            + kProducts,
        QStringLiteral("group by s2.mag, s2.itemno2) x"),
        QStringLiteral("left outer join parts p on (p.citemno=x.citemno2)"),
        QStringLiteral("order by x.mag, x.itemno2")});
    Qproizv5.addCalculatedField(QStringLiteral("magsir"), FieldType::String, 8);
    Qproizv5.addCalculatedField(QStringLiteral("zaliha"), FieldType::Currency);
    Qproizv5.addCalculatedField(QStringLiteral("nedostasuva"), FieldType::Currency);
    Qproizv5.setFilterText(QStringLiteral("nedostasuva>0"));
    Qproizv5.onCalcFields = [this](Dataset& ds) {
        const QString raw = text(m_goods.QMag_vl, "magsir");
        const QString magsir = raw.isEmpty() ? F(ds, "mag")->asString() : raw;
        F(ds, "magsir")->setAsString(magsir);
        const bool count = countMaterialStock && countMaterialStock();
        Currency stock;
        if (count) {
            // Up to the current receipt's date; without a receipt, all of the year.
            const QDate upTo = data::hasRows(m_goods.Qvlez1) ? F(m_goods.Qvlez1, "data")->asDate() : QDate(9999, 12, 31);
            stock = materialStock(m_conn, m_shell.scope().kcg(), magsir, F(ds, "itemno2")->asString(), upTo,
                                  text(m_goods.Qvlez1, "orderno"));
        }
        const MissingMaterial m = missingMaterial(F(ds, "potrebna")->asCurrency(), stock, count);
        F(ds, "zaliha")->setAsCurrency(m.zaliha);
        F(ds, "nedostasuva")->setAsCurrency(m.nedostasuva);
    };
}

} // namespace kovra::sales
