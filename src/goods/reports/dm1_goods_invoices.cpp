#include "goods/reports/dm1_goods_invoices.h"

#include "data/fields.h"
#include "shell/dm1shell.h"

namespace kovra::goods {

using data::Dataset;
using data::FieldType;
using data::Query;
using data::F;

namespace {

const QString kIncomingKinds = QStringLiteral("('prd','povd','uvoz','Usl1')");
const QString kOutgoingKinds =
    QStringLiteral("('isk','povK','OdKns','izvoz','fnod','avf','islon','rshd','is2k','crdnt','dbtnt')");

// The documents of both overviews and of their companions.
QStringList selection(const QString& kinds)
{
    return {QStringLiteral("from dok1 a"),
            QStringLiteral("left outer join dok b on (b.dok=a.dok)"),
            QStringLiteral("left outer join firmi c on (c.cfirma=a.cfirma)"),
            QStringLiteral("where (a.kcg=:kcg) and (a.dok in ") + kinds + QStringLiteral(")"),
            QStringLiteral("and (a.data between :d1 and :d2) and (a.nalog between :nalog1 and :nalog2)"),
            QStringLiteral("and (a.mag between :mag1 and :mag2) and (a.broj between :b1 and :b2)")};
}

QStringList companion(const QString& kinds)
{
    QStringList sql{QStringLiteral("select a.dok, a.firma, a.faktura, a.mag")};
    sql += selection(kinds);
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

Dm1GoodsInvoices::Dm1GoodsInvoices(data::Connection& conn, shell::Dm1Shell& shell) : m_shell(shell)
{
    for (Query* q : {&Qvlezni_f, &Qvlezni_fm, &Qizlezni_f, &Qizlezni_fm, &Qart_vodok}) {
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
        sql << QStringLiteral("group by a.dok, a.firma, a.faktura") << QStringLiteral("order by red, a.dok, dfak");
        Qvlezni_f.setSql(sql);
    }
    Qvlezni_f.addCalculatedField(QStringLiteral("magacin"), FieldType::String, 200);
    Qvlezni_f.onCalcFields = [this](Dataset& ds) {
        F(ds, "magacin")->setAsString(
            m_vlezniMags.text({F(ds, "dok")->value(), F(ds, "firma")->value(), F(ds, "faktura")->value()}));
    };

    Qizlezni_f.setObjectName(QStringLiteral("Qizlezni_f"));
    {
        QStringList sql{kCommonColumns
                        + QStringLiteral(", max(a.nfakt) as nfakt, max(a.fisk) as fisk, min(a.firdel) as firdel,"
                                         " min(d.firdel_opis) as firdel_opis, sum(a.pobaruva_m1) as pobaruva_m1,"
                                         " min(a.dval) as dval, sum(a.vkup00) as vkup00, sum(a.vkup01) as vkup01,"
                                         " sum(a.vkup02) as vkup02, sum(a.vkup05) as vkup05, max(a.pusluga) as pusluga,"
                                         " max(a.vogotovo) as vogotovo, cast(sum(a.fl2+a.fl3+a.fl6) as signed) as prend")};
        QStringList from = selection(kOutgoingKinds);
        from.insert(3, QStringLiteral("left outer join fir_del d on (d.cfirma=a.cfirma) and (d.firdel=a.firdel)"
                                      " and (a.firdel<>'')"));
        sql += from;
        sql << QStringLiteral("group by a.dok, a.firma, a.faktura") << QStringLiteral("order by red, a.dok, a.faktura, dfak");
        Qizlezni_f.setSql(sql);
    }
    Qizlezni_f.addCalculatedField(QStringLiteral("magacin"), FieldType::String, 200);
    Qizlezni_f.addCalculatedField(QStringLiteral("ff"), FieldType::String, 4);
    Qizlezni_f.addCalculatedField(QStringLiteral("razlika"), FieldType::Currency);
    Qizlezni_f.onCalcFields = [this](Dataset& ds) {
        F(ds, "magacin")->setAsString(
            m_izlezniMags.text({F(ds, "dok")->value(), F(ds, "firma")->value(), F(ds, "faktura")->value()}));
        F(ds, "ff")->setAsString(F(ds, "fisk")->asInteger() == 1 ? QStringLiteral("fisk") : QString());
        auto whole = [&](const char* name) { return F(ds, name)->asCurrency().roundToUnits(); };
        F(ds, "razlika")->setAsCurrency(
            core::Currency::fromUnits(whole("osn0") + whole("osn1") + whole("osn2") - whole("pobaruva_m1")));
    };
    setUpLines();
}

void Dm1GoodsInvoices::setUpLines()
{
    Qart_vodok.setObjectName(QStringLiteral("Qart_vodok"));
    Qart_vodok.setSql(QStringList{QStringLiteral("select b.opis, p.opis_item, b.itemno, a.dokbroj1"),
                                  QStringLiteral("from dok1 a join dok2 b on (b.dokbroj1=a.dokbroj1)"),
                                  QStringLiteral("join parts p on (p.citemno=b.citemno)"),
                                  QStringLiteral("where (a.kcg=:kcg) and (a.dok=:dok) and (a.firma=:firma)"
                                                 " and (a.faktura=:faktura)"),
                                  QStringLiteral("order by a.dokbroj1, b.iddok2")});
}

void Dm1GoodsInvoices::tieLines(data::DataSource* overview)
{
    Qart_vodok.close();
    Qart_vodok.setMasterSource(overview);
    if (!overview)
        return;
    Qart_vodok.setParam(QStringLiteral("kcg"), m_shell.scope().kcg());
    Qart_vodok.open();
}

void Dm1GoodsInvoices::bind(Query& q, const InvoiceRange& r) const
{
    data::reopen(q, {{"kcg", m_shell.scope().kcg()},
                       {"d1", r.d1},
                       {"d2", r.d2},
                       {"nalog1", r.nalog1},
                       {"nalog2", r.nalog2},
                       {"mag1", r.mag1},
                       {"mag2", r.mag2},
                       {"b1", r.b1},
                       {"b2", r.b2}});
}

void Dm1GoodsInvoices::openIncoming(const InvoiceRange& r)
{
    bind(Qvlezni_fm, r);
    bind(Qvlezni_f, r);
}

void Dm1GoodsInvoices::openOutgoing(const InvoiceRange& r)
{
    bind(Qizlezni_fm, r);
    bind(Qizlezni_f, r);
}

} // namespace kovra::goods
