// The panels about the current item: its purchases and sales, stock per
// warehouse, reservations, the items sharing its OEM numbers, its serial
// numbers' balances and its stock in the workstation's shop.

#include "goods/dm1_goods.h"

#include "data/fields.h"
#include "data/sql.h"
#include "goods/prices/pricecorrection.h"
#include "goods/serialstock.h"
#include "shell/clients.h"
#include "shell/dm1shell.h"

#include <QScopeGuard>

#include <algorithm>

namespace kovra::goods {

using core::Currency;
using data::Dataset;
using data::FieldType;
using data::Query;
using data::Sql;
using data::F;
using data::reopen;
using data::text;

namespace {

// The lines of an item's documents of some kinds, with their header,
// kind and partner.
const char* const kItemLines = "from dok2 a join dok1 b on (b.dokbroj1=a.dokbroj1) join dok k on (k.dok=b.dok)"
                               " left outer join firmi f on (f.cfirma=b.cfirma)";

} // namespace

// Gives the panel queries their connection, SQL and calculated field without opening them; the
// methods below bind the parameters and open them for the current item.
void Dm1Goods::setUpPanels()
{
    for (Query* q : {&Qprodazbi, &Qnabavna, &Qkajgoima, &Qrez_itn, &Qoemdrugi, &Qvi_sb}) {
        q->setConnection(&m_conn);
        q->setReadOnly(true);
    }
    Qprodazbi.setObjectName(QStringLiteral("Qprodazbi"));
    // Issued lines with a price. The ascending date order matters: itemDocuments moves to the last
    // row to land on the newest sale, and iddok2 settles the order within a day.
    Qprodazbi.setSql(QStringList{
        "select b.data, a.cena2, f.fir_ime, a.iddok2, b.iddok1, b.dok, b.mag, k.vid, b.faktura, b.datafak", kItemLines,
        "where (b.kcg=:kcg) and (b.firma between :f1 and :f2) and (a.itemno=:itemno)"
        " and (b.dok in ('isk','DP','is2k','izvoz')) and (a.kol_iz>0) and (a.cena2>0)",
        "order by b.data, a.iddok2"});

    Qnabavna.setObjectName(QStringLiteral("Qnabavna"));
    // The stored price is renamed cenanab so that the calculated field can take the name cena2, as
    // in the sales query. The columns dok, ddvt and cena_m1 feed that calculation and have to stay
    // in the select.
    Qnabavna.setSql(QStringList{
        "select b.data, a.cena2 as cenanab, f.fir_ime, a.iddok2, b.iddok1, b.dok, b.mag, k.vid, b.firma, a.cena_m1,"
        " p.ddvt",
        kItemLines, "left outer join parts p on (p.citemno=a.citemno)",
        "where (b.kcg=:kcg) and (b.firma between :f1 and :f2) and (a.itemno=:itemno)"
        " and (b.dok in ('prd','popis','uvoz','pr2d')) and (a.kol_vl>0)",
        "order by b.data, a.iddok2"});
    // The purchase price with VAT.
    Qnabavna.addCalculatedField(QStringLiteral("cena2"), FieldType::Currency);
    Qnabavna.onCalcFields = [](Dataset& ds) {
        const Currency price = purchasePriceWithVat(F(ds, "dok")->asString(), F(ds, "ddvt")->asString(),
                                                    F(ds, "cenanab")->asCurrency(), F(ds, "cena_m1")->asCurrency());
        F(ds, "cena2")->setAsCurrency(price);
    };

    Qkajgoima.setObjectName(QStringLiteral("Qkajgoima"));
    // Negative stock is listed too, since the test is for non-zero. The left join keeps a stock
    // row whose warehouse has no entry in mag.
    Qkajgoima.setSql(QStringList{
        "select a.mag, a.kolicina, a.rezerv, m.mag_opis, m.red from zaliha a",
        "left outer join mag m on (m.knig=a.knig) and (m.client=a.client) and (m.mag=a.mag)",
        "where (a.kcgi=:kcgi) and (a.kolicina<>0)", "order by m.red, a.mag"});

    Qrez_itn.setObjectName(QStringLiteral("Qrez_itn"));
    // A line counts as reserved when its document or its document kind says so, and while valuta2
    // has not passed: with :sega on the 10th, a document valid to the 10th is listed and one valid
    // to the 9th is not.
    Qrez_itn.setSql(QStringList{
        "select b.dok, b.dokbroj1, a.iddok2, a.kol0, b.broj, b.data, b.valuta2, f.fir_ime, b.iddok1", kItemLines,
        "where (b.kcg=:kcg) and (b.mag=:mag) and (a.itemno=:itemno) and ((b.rezerv=1) or (k.rez=1))"
        " and (b.valuta2>=:sega)",
        "order by b.data, a.iddok2"});

    // The OEM numbers are the item's stored ones, bound through the
    // item's key.
    Qoemdrugi.setObjectName(QStringLiteral("Qoemdrugi"));
    // The subquery collects the item's OEM keys, the outer query the items having one of them, the
    // item itself included. An item sharing three numbers would come back three times without
    // distinct.
    Qoemdrugi.setSql(QStringList{
        "select distinct b.itemno,b.opis_item,b.vozilo,b.cena1,c.kolicina,d.grupa_opis,e.fir_ime from oem a",
        "join parts b on (b.citemno=a.citemno)", "left outer join grupaproizv d on (d.cgrp=b.cgrp)",
        "left outer join zaliha c on (c.kcgm=:kcgm) and (c.itemno=a.itemno)",
        "left outer join firmi e on (e.cfirma=b.cproizv)",
        "where a.coem in (select o.coem from oem o where (o.citemno=:citemno) and (o.oem<>''))", "order BY opis_item",
        "limit 100"});

    // Serial-number movements of an item: the warehouse's receipts and
    // issues, and the issues moving into it counted as receipts.
    Qvi_sb.setObjectName(QStringLiteral("Qvi_sb"));
    Qvi_sb.setSql(serialMovementsSql());

    // Filled by serialBalances; the structure is created here once, and later calls replace the
    // rows.
    Mvi_sb.setObjectName(QStringLiteral("Mvi_sb"));
    Mvi_sb.addFieldDef(QStringLiteral("sbroj"), FieldType::String, 40);
    Mvi_sb.addFieldDef(QStringLiteral("kol"), FieldType::Currency);
    Mvi_sb.addFieldDef(QStringLiteral("itemno"), FieldType::String, 20);
    Mvi_sb.addFieldDef(QStringLiteral("kv"), FieldType::Integer);
    Mvi_sb.addFieldDef(QStringLiteral("ki"), FieldType::Integer);
    Mvi_sb.addFieldDef(QStringLiteral("klasa"), FieldType::Integer);
    Mvi_sb.createTable();
}

// The key is built from the year asked for, not the session's, so an earlier year's documents can
// be shown.
void Dm1Goods::itemDocuments(int f1, int f2, int year)
{
    const data::Session s = m_shell.scope();
    const QString kcg = s.kn_cli() + u'#' + QString::number(year);
    const QString itemno = text(Qparts, "itemno");
    for (Query* q : {&Qprodazbi, &Qnabavna}) {
        reopen(*q, {{"kcg", kcg}, {"f1", f1}, {"f2", f2}, {"itemno", itemno}});
        q->last();
    }
}

void Dm1Goods::itemStock()
{
    reopen(Qkajgoima, {{"kcgi", m_shell.scope().kcg() + u'#' + text(Qparts, "itemno")}});
}

void Dm1Goods::itemReservations(const QString& mag, const QDate& today)
{
    reopen(Qrez_itn, {{"kcg", m_shell.scope().kcg()}, {"mag", mag}, {"sega", today}, {"itemno", text(Qparts, "itemno")}});
}

// False means the item has no key or no OEM rows. Qoemdrugi is then left as it was, so the caller
// has to go by the result and not by the query's rows.
bool Dm1Goods::itemAlternatives(const QString& mag)
{
    const QString citemno = text(Qparts, "citemno");
    if (citemno.isEmpty()
        || m_conn.scalar(Sql("select count(*) from oem where citemno=?", {citemno})).toLongLong() == 0)
        return false;
    reopen(Qoemdrugi, {{"kcgm", m_shell.scope().kcgm(mag)}, {"citemno", citemno}});
    return true;
}

void Dm1Goods::serialBalances(const QString& itemno, const QString& mag, const QDate& d1, const QDate& d2)
{
    serialBalances(m_shell.scope().kcg(), itemno, mag, d1, d2);
}

// Adds up the movements of a serial number and writes the finished balance to Mvi_sb when the
// number changes. This single pass relies on Qvi_sb delivering the movements of one number next to
// each other; a scattered number would get several rows.
void Dm1Goods::serialBalances(const QString& kcg, const QString& itemno, const QString& mag, const QDate& d1,
                              const QDate& d2)
{
    if (m_clients.clientFlag(QStringLiteral("ima_sb")) != 1)
        return;
    // sbkol is read from Qparts just below, so the requested item has to be the current one first;
    // the call can therefore move Qparts.
    if (text(Qparts, "itemno") != itemno)
        postaviPart(itemno);
    const bool byQuantity = Qparts.isActive() && !Qparts.isEmpty() && F(Qparts, "sbkol")->asInteger() == 1;
    Mvi_sb.disableControls();
    // Also runs when the query throws, so the controls are not left disabled.
    const auto enable = qScopeGuard([this] { Mvi_sb.enableControls(); });
    Mvi_sb.emptyTable();
    reopen(Qvi_sb, {{"kcg", kcg}, {"mag", mag}, {"itemno", itemno}, {"d1", d1}, {"d2", d2}});

    auto flush = [&](const SerialBalance& b) {
        if (!serialBalanceShown(b))
            return;
        Mvi_sb.append();
        F(Mvi_sb, "sbroj")->setAsString(b.sbroj);
        F(Mvi_sb, "kol")->setAsCurrency(b.kol);
        F(Mvi_sb, "itemno")->setAsString(itemno);
        F(Mvi_sb, "kv")->setAsLargeInt(b.kv);
        F(Mvi_sb, "ki")->setAsLargeInt(b.ki);
        F(Mvi_sb, "klasa")->setAsLargeInt(b.klasa);
        Mvi_sb.post();
    };
    SerialBalance b;
    for (Qvi_sb.first(); !Qvi_sb.eof(); Qvi_sb.next()) {
        const QString sbroj = F(Qvi_sb, "sbroj")->asString();
        // For the numbers A, A, B the change at B writes A, and the call after the loop writes B.
        // At the first A the untouched starting balance goes through flush as well, where
        // serialBalanceShown decides on it.
        if (sbroj != b.sbroj) {
            flush(b);
            b = SerialBalance{sbroj, {}, 0, 0, 0};
        }
        addSerialMovement(b,
                          {F(Qvi_sb, "kol")->asCurrency(), F(Qvi_sb, "kv")->asCurrency(), F(Qvi_sb, "ki")->asCurrency(),
                           F(Qvi_sb, "kolvi")->asCurrency(), F(Qvi_sb, "kolv")->asCurrency(),
                           F(Qvi_sb, "koli")->asCurrency(), F(Qvi_sb, "klasa")->asInteger()},
                          byQuantity);
    }
    flush(b);
    Qvi_sb.close();
}

Currency Dm1Goods::shopStock()
{
    const QString shop = text(m_shell.Qcomp, "prod_mp");
    const data::Session s = m_shell.scope();
    reopen(Qimazaliha1, {{"kcgmi", s.kcgmi(shop, text(Qparts, "itemno"))}});
    if (Qimazaliha1.isEmpty())
        return {};
    // Stock below zero is reported as none: -3 gives 0, while 5 stays 5. A missing stock row gives
    // zero as well.
    return std::max(Currency(), F(Qimazaliha1, "kolicina")->asCurrency());
}

} // namespace kovra::goods
