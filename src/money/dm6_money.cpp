/*
 * Prepares the datasets of the fee calculator and the queries that count a client's recorded work.
 * A fee row takes its price from the tenant's price list through a join, multiplies it by quantity
 * and coefficient, and each post or delete sums the rows again and hands the text to the total
 * callback. A new price-list row copies its starting values from the template tenant's list, so
 * that list has to be open while prices are typed. openCalculator binds the lists to the session;
 * the count queries get their SQL here and are left closed for their user to bind and open.
 */
#include "money/dm6_money.h"

#include "core/formats.h"
#include "data/fields.h"
#include "ledger/posting/scheme.h"
#include "money/rights.h"
#include "shell/dm1shell.h"

namespace kovra::money {

using core::Currency;
using data::Dataset;
using data::F;
using data::FieldType;
using data::Query;

Dm6Money::Dm6Money(data::Connection& conn, shell::Dm1Shell& shell) : m_conn(conn), m_shell(shell)
{
    for (Query* q : {&Qknig_calc0, &Qknig_calc10, &Qknig_calc1, &Qknig_calc2, &Qdok12, &Qdok11, &Qgk, &Qpl, &Qos, &Qfin_op})
        q->setConnection(&conn);
    setUpLists();
    setUpCounts();
}

int Dm6Money::templateTenant()
{
    return ledger::SchemeStore::templateTenant();
}

void Dm6Money::setUpLists()
{
    Qknig_calc0.setObjectName(QStringLiteral("Qknig_calc0"));
    Qknig_calc0.setReadOnly(true);
    Qknig_calc0.setSql(QStringLiteral("select * from knig_calc0 order by red"));

    // One text serves both the template's and the tenant's list, which differ in the :knig bound
    // to it. The left join keeps a price whose kind has no row in knig_calc0; it appears with an
    // empty opis and red 0.
    const QString priceList = QStringLiteral(
        "select k1.*, coalesce(k0.opis,'') as opis, coalesce(k0.red,0) as red from knig_calc1 k1 "
        "left join knig_calc0 k0 on k0.vid=k1.vid where k1.knig=:knig order by red, k1.vid");
    Qknig_calc10.setObjectName(QStringLiteral("Qknig_calc10"));
    Qknig_calc10.setReadOnly(true);
    Qknig_calc10.setSql(priceList);

    // The lambda reads the current session when it is called, so the rule does not keep the
    // session that stood when the module was built.
    auto rule = [this] { return data::WriteRule(m_shell.activation.current(), feeCalculatorRight(), data::WriteScope::Any); };
    Query& p = Qknig_calc1;
    p.setObjectName(QStringLiteral("Qknig_calc1"));
    p.setSql(priceList);
    p.setUpdatingTable(QStringLiteral("knig_calc1"));
    p.setKeyFields(QStringLiteral("idknig_calc1"));
    p.setWriteRule(rule);
    p.onNewRecord = [this](Dataset& ds) {
        F(ds, "knig")->setAsInteger(m_shell.scope().knig);
        F(ds, "cena")->setAsCurrency({});
        F(ds, "vogodina")->setAsInteger(0);
    };
    // Choosing a kind overwrites cena and vogodina, including values already typed in the row.
    // With the template list closed, or with a kind it does not hold, both stay as they are.
    p.addDataField(QStringLiteral("vid"), FieldType::String, 8)->onChange = [this](data::Field& f) {
        // A kind's starting price and yearly count are the template's.
        const QVariant t = Qknig_calc10.isActive()
                               ? Qknig_calc10.lookup(QStringLiteral("vid"), f.asString(), QStringLiteral("cena;vogodina"))
                               : QVariant();
        if (!t.isValid())
            return;
        F(*f.dataset(), "cena")->setValue(t.toList().value(0));
        F(*f.dataset(), "vogodina")->setValue(t.toList().value(1));
    };

    Query& q = Qknig_calc2;
    q.setObjectName(QStringLiteral("Qknig_calc2"));
    // cena and vogodina come from the tenant's list by the join and are not stored in the fee row.
    // A kind missing from that list gets price 0, so its iznos is 0, and a price changed in
    // Qknig_calc1 shows here once this query is read again.
    q.setSql(QStringLiteral(
        "select k2.*, coalesce(k1.cena,0) as cena, coalesce(k1.vogodina,0) as vogodina, coalesce(k0.opis,'') as opis, "
        "coalesce(k0.red,0) as red from knig_calc2 k2 "
        "left join knig_calc1 k1 on k1.knig=k2.knig and k1.vid=k2.vid "
        "left join knig_calc0 k0 on k0.vid=k2.vid "
        "where k2.knig=:knig and k2.client=:client order by red, k2.vid"));
    q.setUpdatingTable(QStringLiteral("knig_calc2"));
    q.setKeyFields(QStringLiteral("idknig_calc2"));
    q.setWriteRule(rule);
    q.onNewRecord = [this](Dataset& ds) {
        const data::Session s = m_shell.scope();
        F(ds, "knig")->setAsInteger(s.knig);
        F(ds, "client")->setAsInteger(s.client);
        // The new row counts towards the total (dali 1) with a neutral coefficient of 1, but adds
        // nothing until a quantity is typed.
        F(ds, "kol")->setAsCurrency({});
        F(ds, "dali")->setAsInteger(1);
        F(ds, "koef")->setAsCurrency(Currency::fromUnits(1));
    };
    q.addCalculatedField(QStringLiteral("iznos"), FieldType::Currency);
    q.onCalcFields = [](Dataset& ds) {
        // For example, kol 12 at cena 50 with koef 1.5 gives 900.
        F(ds, "iznos")->setAsCurrency(F(ds, "kol")->asCurrency() * F(ds, "cena")->asCurrency() *
                                      F(ds, "koef")->asCurrency());
    };
    q.afterPost = [this](Dataset&) { Qknig_calc2Total(); };
    q.afterDelete = [this](Dataset&) { Qknig_calc2Total(); };
}

void Dm6Money::openCalculator()
{
    const data::Session s = m_shell.scope();
    Qknig_calc0.close();
    Qknig_calc0.open();
    // A different tenant from the lists below: these prices are what the onChange of vid copies
    // from.
    Qknig_calc10.close();
    Qknig_calc10.setParam(QStringLiteral("knig"), templateTenant());
    Qknig_calc10.open();
    Qknig_calc1.close();
    Qknig_calc1.setParam(QStringLiteral("knig"), s.knig);
    Qknig_calc1.open();
    Qknig_calc2.close();
    Qknig_calc2.setParam(QStringLiteral("knig"), s.knig);
    Qknig_calc2.setParam(QStringLiteral("client"), s.client);
    Qknig_calc2.open();
}

Currency Dm6Money::Qknig_calc2Total()
{
    Currency sum;
    // Reads the rows by index, so the grid's current row does not move. A closed dataset gives
    // zero, and the callback still receives it. With rows of 900 (dali 1) and 300 (dali 0) the sum
    // is 900; the text is shown without decimals while the returned value keeps them.
    const Dataset& q = Qknig_calc2;
    if (q.isActive()) {
        const int cDali = F(q, "dali")->index(), cIznos = F(q, "iznos")->index();
        for (int r = 0; r < q.rowCount(); ++r)
            if (q.valueAt(r, cDali).toInt() != 0)
                sum += q.currencyAt(r, cIznos);
    }
    if (total)
        total(core::formatFloat(QStringLiteral("#,##0"), sum));
    return sum;
}

void Dm6Money::setUpCounts()
{
    for (Query* q : {&Qdok12, &Qdok11, &Qgk, &Qpl, &Qos, &Qfin_op})
        q->setReadOnly(true);
    Qdok12.setObjectName(QStringLiteral("Qdok12"));
    // The inner join counts lines, not documents: a document without lines, or with lines that
    // have no itemno, adds nothing here but still counts in Qdok11.
    Qdok12.setSql(QStringLiteral(
        "select d1.dok, d1.mag, count(*) as broj from dok1 d1 join dok2 d2 on d2.dokbroj1=d1.dokbroj1 "
        "where d1.kcg=:kcg and d1.data>=:d1 and d1.data<=:d2 and d2.itemno<>'' group by d1.dok, d1.mag"));
    Qdok11.setObjectName(QStringLiteral("Qdok11"));
    Qdok11.setSql(QStringLiteral(
        "select dok, count(*) as broj from dok1 where kcg=:kcg and data>=:d1 and data<=:d2 group by dok"));
    // One pass over the period's lines: without (gk1, gk2) or with (gk3,
    // gk4) currency amounts, typed (1, 3) or from a document or the opening
    // voucher (2, 4); gk5 the linked payments.
    Qgk.setObjectName(QStringLiteral("Qgk"));
    // A comparison yields 1 or 0, so each sum is a count, and coalesce turns the NULL of a period
    // without lines into 0. The currency test looks at doleur+pobeur together, so 5 and -5 count
    // as no currency amount. gk5 is counted apart from the other four and can include the same
    // lines.
    Qgk.setSql(QStringLiteral(
        "select "
        "coalesce(sum(doleur+pobeur=0 and coalesce(dokbroj1,'')='' and nalog<>'00-0001'),0) as gk1, "
        "coalesce(sum(doleur+pobeur=0 and (coalesce(dokbroj1,'')<>'' or nalog='00-0001')),0) as gk2, "
        "coalesce(sum(doleur+pobeur<>0 and coalesce(dokbroj1,'')='' and nalog<>'00-0001'),0) as gk3, "
        "coalesce(sum(doleur+pobeur<>0 and (coalesce(dokbroj1,'')<>'' or nalog='00-0001')),0) as gk4, "
        "coalesce(sum(vvrska<>'' and ((konto like '12%' and pobaruva>0) or (konto like '22%' and dolguva>0))),0) as gk5 "
        "from gkniga where kcg=:kcg and data>=:d1 and data<=:d2"));
    Qpl.setObjectName(QStringLiteral("Qpl"));
    // pl1 is a subquery because the join repeats a payroll for each of its rows and drops one
    // without rows: two payrolls of 10 rows give pl1 2 and pl2 20.
    Qpl.setSql(QStringLiteral(
        "select (select count(*) from plata1 where kn_cli=:kn_cli and datapresm>=:d1 and datapresm<=:d2) as pl1, "
        "count(p2.idplata2) as pl2, coalesce(sum(p2.sif_prom>'0'),0) as pl3 "
        "from plata1 p1 join plata2 p2 on p2.vrska=p1.vrska "
        "where p1.kn_cli=:kn_cli and p1.datapresm>=:d1 and p1.datapresm<=:d2"));
    Qos.setObjectName(QStringLiteral("Qos"));
    Qos.setSql(QStringLiteral(
        "select coalesce(sum(dok='AMO'),0) as os1, coalesce(sum(dok<>'AMO'),0) as os2 from osn_promet "
        "where knig=:knig and client=:client and data>=:d1 and data<=:d2"));
    Qfin_op.setObjectName(QStringLiteral("Qfin_op"));
    // It has to be union all: an operator with 10 ledger lines and 10 goods lines yields two equal
    // rows, and a plain union would merge them into 10 instead of 20. Ledger lines that carry a
    // document number are left out, so work on documents counts through the goods lines. The left
    // join keeps operators who have no row in users, with an empty name.
    Qfin_op.setSql(QStringLiteral(
        "select w.user_id, coalesce(u.user_ime,'') as user_ime, sum(w.broj) as broj from ("
        "select user_id, count(*) as broj from gkniga where kcg=:kcg and data>=:d1 and data<=:d2 "
        "and nalog<>'00-0001' and coalesce(dokbroj1,'')='' group by user_id "
        "union all "
        "select d1.user_id, count(*) from dok1 d1 join dok2 d2 on d2.dokbroj1=d1.dokbroj1 "
        "where d1.kcg=:kcg and d1.data>=:d1 and d1.data<=:d2 and d2.itemno<>'' group by d1.user_id) w "
        "left join users u on u.knig=:knig and u.user_id=w.user_id "
        "group by w.user_id, u.user_ime order by w.user_id"));
}

} // namespace kovra::money
