// The cumulative views of the ledger: a voucher summed by description or
// remark, the short voucher, one partner's totals per account, the
// synthetic cards by voucher and the expenses and revenues at every
// account level.

#include "ledger/reports/trialbalance.h"

namespace kovra::ledger {

using data::FieldType;
using data::Query;

namespace {

// Builds the text of a voucher summed by one column of gkniga. The column name is spliced in
// because a bound parameter can stand for a value but not for a name, so pass only fixed names, as
// setUpCumulatives does. With "opis" the text selects opis, groups by opis and orders by opis.
QStringList voucherSums(const char* by)
{
    const QString f = QLatin1String(by);
    // Lines with zero on both sides are dropped before grouping, so a description found only on
    // such lines gives no row at all. razlika is debit minus credit: 500 against 200 gives 300,
    // and a surplus of credit comes out negative.
    return {QStringLiteral("select %1,data,sum(dolguva) as dolguva, sum(pobaruva) as pobaruva,"
                           " sum(dolguva-pobaruva) as razlika from gkniga ").arg(f),
            QStringLiteral("where (kcgpn=:kcgpn) and ((dolguva<>0) or (pobaruva<>0))"),
            QStringLiteral("group by %1").arg(f), QStringLiteral("order by %1").arg(f)};
}

// Defines a query without opening it; parameters are bound later by the open methods, each time a
// view is asked for.
void readOnly(Query& q, const char* name, data::Connection& conn, const QStringList& sql)
{
    q.setObjectName(QLatin1String(name));
    q.setConnection(&conn);
    q.setReadOnly(true);
    q.setSql(sql);
}

} // namespace

void Dm1Reports::setUpCumulatives(data::Connection& conn)
{
    readOnly(Qpoopisi, "Qpoopisi", conn, voucherSums("opis"));
    readOnly(Qpozabel, "Qpozabel", conn, voucherSums("zabeleska"));

    // The union keeps partner lines one by one (red 0) and folds lines without a partner into one
    // row per account (red 1), listed last. Three lines of 100, 200 and 300 on one account with
    // firma 0 become a single row of 600, dated from the voucher's header in gkniga2. A union
    // matches columns by position, so a column added to one half needs its counterpart at the same
    // place in the other.
    readOnly(Qnalogk, "Qnalogk", conn,
             {QStringLiteral("select 0 as red, a.firma, a.data, a.konto,"),
              QStringLiteral(" (select b.konto_ime from konta b where (b.ckonto=a.ckonto) limit 1) as konto_ime,"),
              QStringLiteral(" (select c.fir_ime from firmi c where (c.cfirma=a.cfirma) limit 1) as fir_ime,"),
              QStringLiteral(" a.opis, a.dolguva, a.pobaruva from gkniga a"),
              QStringLiteral("where (a.kcgpn=:kcgpn) and (a.firma>0) and ((a.dolguva<>0) or (a.pobaruva<>0))"),
              QStringLiteral("union all"),
              QStringLiteral("select 1 as red, 0 as firma, (select h.data_kn from gkniga2 h where (h.kcgpn=:kcgpn)) as data,"),
              QStringLiteral(" a.konto, (select b.konto_ime from konta b where (b.ckonto=a.ckonto) limit 1) as konto_ime,"),
              QStringLiteral(" '' as fir_ime, '' as opis, sum(a.dolguva) as dolguva, sum(a.pobaruva) as pobaruva"),
              QStringLiteral("from gkniga a"),
              QStringLiteral("where (a.kcgpn=:kcgpn) and (a.firma=0) and ((a.dolguva<>0) or (a.pobaruva<>0))"),
              QStringLiteral("group by a.konto"), QStringLiteral("order by red,opis, konto")});

    // The inner select sums per account and currency, and the names are fetched outside it, once
    // per summed row instead of once per ledger line. An account used in two currencies therefore
    // gives two rows with the same name. The empty line before the group by is the slot for the
    // unit filter and has to stay the first empty line of the text, since it is found by searching
    // for one.
    readOnly(Qknkumf, "Qknkumf", conn,
             {QStringLiteral("select x.*, (select b.konto_ime from konta b where (b.ckonto=x.ckonto) limit 1) as konto_ime,"),
              QStringLiteral(" (select e.konto_descr from konta_eng e where (e.kn_kgr=:kn_kgr) and (e.lng=:lng)"
                             " and (e.konto=x.konto) limit 1) as konto_descr from ("),
              QStringLiteral("select a.konto, a.ckonto, a.svaluta, sum(a.dolguva) as dolguva, sum(a.pobaruva) as pobaruva,"),
              QStringLiteral(" sum(a.dolguva-a.pobaruva) as saldo, sum(a.doleur) as doleur, sum(a.pobeur) as pobeur,"),
              QStringLiteral(" sum(a.doleur-a.pobeur) as saldoeur from gkniga a"),
              QStringLiteral("where (a.kcg=:kcg) and (a.firma=:firma) and (a.data>=:d1) and (a.data<=:d2)"),
              QStringLiteral("and (a.mes>=:mes1) and (a.mes<=:mes2)"), QString(),
              QStringLiteral("group by a.konto, a.svaluta) x"), QStringLiteral("order by x.konto, x.svaluta")});

    // An account counts under its first three characters, so the lines of 1200 and 1201 in one
    // voucher add up to one row for 120. The bounds are compared with that cut code as text: a
    // lower bound of "1200" would leave out "120", which sorts before it. The period tests the
    // line's own date while the date shown is the header's, so the two may differ. The outer join
    // keeps lines whose voucher has no header row, with an empty date.
    readOnly(Qknkartsin, "Qknkartsin", conn,
             {QStringLiteral("select x.*, (select e.konto_descr from konta_eng e where (e.kn_kgr=:kn_kgr) and (e.lng=:lng)"
                             " and (e.konto=x.sint) limit 1) as konto_descr from ("),
              QStringLiteral("select substring(a.konto,1,3) as sint, a.nalog, h.data_kn as data,"),
              QStringLiteral(" sum(a.dolguva) as dolguva, sum(a.pobaruva) as pobaruva, sum(a.dolguva-a.pobaruva) as saldo"),
              QStringLiteral("from gkniga a left outer join gkniga2 h on (h.kcgpn=a.kcgpn)"),
              QStringLiteral("where (a.kcg=:kcg) and (substring(a.konto,1,3)>=:k1) and (substring(a.konto,1,3)<=:k2)"),
              QStringLiteral("and (a.data>=:d1) and (a.data<=:d2) and (a.mes>=:mes1) and (a.mes<=:mes2)"), QString(),
              QStringLiteral("group by sint, a.nalog) x"), QStringLiteral("order by x.sint, x.nalog")});
    // The name is looked up in Qkonta3, which has to be open over the same accounts first;
    // openSyntheticCards sees to that.
    Qknkartsin.addLookupField(QStringLiteral("konto_ime"), FieldType::String, 60, QStringLiteral("sint"), &Qkonta3,
                              QStringLiteral("konto"), QStringLiteral("konto_ime"));

    // Every level of an account: class, group, synthetic, four characters
    // and the whole account. A level takes only the accounts that reach it,
    // and the whole-account half only those longer than four characters, so
    // that a short account is listed once, at its own level.
    // From the lines, or from the journal's balances for whole months (a
    // group of balances whose lines are all gone is no group of lines).
    const auto levelSql = [](bool balances) {
        QStringList levels;
        // An account of six characters, 120015, passes all five halves and gives 120015, 1200,
        // 120, 12 and 1. Account 120 fails the first two and gives 120, 12 and 1. The same amount
        // thus stands in several rows, and a grand total may add up the rows of one level only,
        // here the one-character rows.
        for (int n : {12, 4, 3, 2, 1}) {
            if (!levels.isEmpty())
                levels << QStringLiteral("union all");
            // Each arg call fills the lowest numbered marker still left, so the calls must keep
            // the order of the markers: length and table here, then period, comparison and length
            // limit in the where line.
            levels << QStringLiteral("select substring(konto,1,%1) as skonto, sum(dolguva) as dolguva,"
                                     " sum(pobaruva) as pobaruva, sum(dolguva-pobaruva) as saldo from %2")
                          .arg(n)
                          .arg(balances ? QStringLiteral("gkniga_saldo") : QStringLiteral("gkniga"))
                   << QStringLiteral("where (kcg=:kcg) and (konto>=:k1) and (konto<=:k2) and %1"
                                     " and (char_length(konto) %2 %3)")
                          .arg(balances ? QStringLiteral("(ym>=:ym1) and (ym<=:ym2)")
                                        : QStringLiteral("(data>=:d1) and (data<=:d2)"))
                          .arg(n == 12 ? QStringLiteral(">") : QStringLiteral(">="))
                          .arg(n == 12 ? 4 : n)
                   << (balances ? QStringLiteral("group by skonto having sum(stavki)<>0")
                                : QStringLiteral("group by skonto"));
        }
        // Closes the whole union, not just its last half. Sorting the codes as text puts each
        // level ahead of its parts: 1, 12, 120, 1200, 120015.
        levels << QStringLiteral("order by skonto");
        return levels;
    };
    readOnly(Qprihtros, "Qprihtros", conn, levelSql(false));
    // Both texts are kept, first from the lines and second from the balances, and openClassLevels
    // installs one of them at every opening. The field names are the same in both, so the lookup
    // and calculated fields below serve either.
    m_balanceSql.insert(&Qprihtros, {levelSql(false), levelSql(true)});
    Qprihtros.addLookupField(QStringLiteral("konto_ime"), FieldType::String, 60, QStringLiteral("skonto"), &Qkonta3,
                             QStringLiteral("konto"), QStringLiteral("konto_ime"));
    Qprihtros.addCalculatedField(QStringLiteral("leng"), FieldType::Integer);
    for (const char* level : {"grupa", "podgr", "sint", "suban", "konto"})
        Qprihtros.addCalculatedField(QLatin1String(level), FieldType::String, 12);
    // Copies skonto into the one column that belongs to its length and leaves the other four
    // empty, so a layout can tell the levels apart by column. "12" has length 2 and goes to podgr;
    // "120015" has length 6, outside 1 to 4, and goes to konto.
    Qprihtros.onCalcFields = [](data::Dataset& ds) {
        const QString skonto = ds.fieldByName("skonto")->asString();
        const int leng = int(skonto.size());
        ds.fieldByName("leng")->setAsInteger(leng);
        // The index is the code's length. Entry 0 only fills the place, as the test below sends an
        // empty code to konto without reading the array.
        const char* levelsByLength[] = {"konto", "grupa", "podgr", "sint", "suban"};
        for (const char* level : {"grupa", "podgr", "sint", "suban", "konto"})
            ds.fieldByName(QLatin1String(level))->setAsString(QString());
        ds.fieldByName(QLatin1String(leng >= 1 && leng <= 4 ? levelsByLength[leng] : "konto"))->setAsString(skonto);
    };

    // One row per voucher, the master of Qknizdok2. kolku counts every dok1 row of the voucher,
    // including those with broj 0 that the detail leaves out, so it can exceed the number of
    // detail rows.
    readOnly(Qknizdok1, "Qknizdok1", conn,
             {QStringLiteral("select a.mag, a.dok, a.nalog, count(*) as kolku from dok1 a"),
              QStringLiteral("where (a.kcg=:kcg) and (a.mag=:mag) and (a.dok=:dok)"),
              QStringLiteral("group by a.mag, a.dok, a.nalog"), QStringLiteral("order by a.nalog")});
    // Not read-only: the goods window's grid may ask to delete a row, and
    // that is refused without a word.
    Qknizdok2.setObjectName(QStringLiteral("Qknizdok2"));
    Qknizdok2.setConnection(&conn);
    // The outer join keeps rows whose partner is not in firmi; their fir_ime is then null.
    Qknizdok2.setSql({QStringLiteral("select a.iddok1, a.nalog, a.dokbroj1, a.broj, a.data, a.nfakt,"
                                     " substring(a.faktura,1,15) as faktura, substring(b.fir_ime,1,15) as fir_ime,"
                                     " a.dolguva_m1, a.pobaruva_f, a.mag2, a.pobaruva_m1, a.dolguva_f from dok1 a"),
                      QStringLiteral("left outer join firmi b on (b.cfirma=a.cfirma)"),
                      QStringLiteral("where (a.kcg=:kcg) and (a.mag=:mag) and (a.dok=:dok) and (a.nalog=:nalog)"
                                     " and (a.broj<>0)"),
                      QStringLiteral("order by a.broj")});
    // Ties the detail to the current row of the master, from which :nalog follows; the other three
    // parameters are the same for both queries and are bound by openDocumentVouchers.
    Qknizdok2.setMasterSource(&DQknizdok1);
    Qknizdok2.beforeDelete = [](data::Dataset& ds) { ds.abortSilently(); };

    for (Query* q : {&Qknkumf, &Qknkartsin}) {
        q->addCalculatedField(QStringLiteral("konto_ime2"), FieldType::String, 120);
        q->onCalcFields = [this](data::Dataset& ds) { printableName(ds); };
        // The position is remembered now because it can't be searched for later: once a unit
        // filter has been written there, the line is no longer empty.
        m_unitLine.insert(q, int(q->sql().indexOf(QString())));
    }
}

// Serves the queries above whose only parameter is kcgpn: both voucher sums and the short voucher.
// The query is closed first so that the new voucher is read afresh.
void Dm1Reports::openVoucherSums(Query& q, const QString& kcgpn)
{
    q.close();
    q.setParam(QStringLiteral("kcgpn"), kcgpn);
    q.open();
}

void Dm1Reports::openPartnerTotals(const data::Session& session, const ReportContext& ctx, const ReportFilter& filter,
                                   int firma)
{
    lng = session.lng;
    Qknkumf.close();
    const int unit = m_unitLine.value(&Qknkumf);
    // The slot is rewritten at every opening, also with an empty line, or the unit of the previous
    // call would still filter this one. :edin is bound only when the text holds it, and only after
    // the line is in place.
    Qknkumf.setSqlLine(unit, filter.edin.isEmpty() ? QString() : QStringLiteral("and (a.edin=:edin)"));
    if (!filter.edin.isEmpty())
        Qknkumf.setParam(QStringLiteral("edin"), filter.edin);
    Qknkumf.setParam(QStringLiteral("kcg"), ctx.i_kcg);
    Qknkumf.setParam(QStringLiteral("firma"), firma);
    Qknkumf.setParam(QStringLiteral("d1"), ctx.i_oddata);
    Qknkumf.setParam(QStringLiteral("d2"), ctx.i_dodata);
    // The month bounds apply together with the dates, so a line has to satisfy both to be counted.
    Qknkumf.setParam(QStringLiteral("mes1"), filter.mes1);
    Qknkumf.setParam(QStringLiteral("mes2"), filter.mes2);
    Qknkumf.setParam(QStringLiteral("kn_kgr"), session.kn_kgr());
    Qknkumf.setParam(QStringLiteral("lng"), session.lng);
    Qknkumf.open();
}

void Dm1Reports::openSyntheticCards(const data::Session& session, const ReportContext& ctx,
                                    const ReportFilter& filter, const QString& k1, const QString& k2)
{
    lng = session.lng;
    // Opened before the cards and over the same range, so that the lookup of konto_ime finds its
    // accounts.
    openKonta3(session, k1, k2);
    Qknkartsin.close();
    const int unit = m_unitLine.value(&Qknkartsin);
    Qknkartsin.setSqlLine(unit, filter.edin.isEmpty() ? QString() : QStringLiteral("and (a.edin=:edin)"));
    if (!filter.edin.isEmpty())
        Qknkartsin.setParam(QStringLiteral("edin"), filter.edin);
    Qknkartsin.setParam(QStringLiteral("kcg"), ctx.i_kcg);
    Qknkartsin.setParam(QStringLiteral("k1"), k1);
    Qknkartsin.setParam(QStringLiteral("k2"), k2);
    Qknkartsin.setParam(QStringLiteral("d1"), ctx.i_oddata);
    Qknkartsin.setParam(QStringLiteral("d2"), ctx.i_dodata);
    Qknkartsin.setParam(QStringLiteral("mes1"), filter.mes1);
    Qknkartsin.setParam(QStringLiteral("mes2"), filter.mes2);
    Qknkartsin.setParam(QStringLiteral("kn_kgr"), session.kn_kgr());
    Qknkartsin.setParam(QStringLiteral("lng"), session.lng);
    Qknkartsin.open();
}

// Sums one account class at all its levels, from the monthly balances where they can answer for
// the period and from the ledger lines otherwise.
void Dm1Reports::openClassLevels(const data::Session& session, QChar klasa, const QDate& d1, const QDate& d2)
{
    const QString k1 = QString(klasa);
    // As text, everything that starts with the class character falls between the bounds: for class
    // 1, "1" and "120015" lie within "1" to "1zzzzz", while "2" lies beyond.
    const QString k2 = k1 + QStringLiteral("zzzzz");
    openKonta3(session, k1, k2);
    Qprihtros.close();
    const ReportContext ctx{session.godina, d1, d2, session.kcg()};
    const bool balances = readBalances && balancesServe(ctx, {});
    const auto both = m_balanceSql.value(&Qprihtros);
    // Set every time, since the last call may have left the other form in place. The two forms
    // differ in their period parameters, so the choice made here must match the binding below.
    Qprihtros.setSql(balances ? both.second : both.first);
    Qprihtros.setParam(QStringLiteral("kcg"), session.kcg());
    Qprihtros.setParam(QStringLiteral("k1"), k1);
    Qprihtros.setParam(QStringLiteral("k2"), k2);
    if (balances) {
        // Year and month make one number that keeps its order across years: December 2023 is
        // 202312 and January 2024 is 202401.
        Qprihtros.setParam(QStringLiteral("ym1"), d1.year() * 100 + d1.month());
        Qprihtros.setParam(QStringLiteral("ym2"), d2.year() * 100 + d2.month());
    } else {
        Qprihtros.setParam(QStringLiteral("d1"), d1);
        Qprihtros.setParam(QStringLiteral("d2"), d2);
    }
    Qprihtros.open();
}

void Dm1Reports::openDocumentVouchers(const data::Session& session, const QString& mag, const QString& dok)
{
    // The detail is closed before its master and opened after it, so it doesn't follow the master
    // while that one is being changed.
    Qknizdok2.close();
    Qknizdok1.close();
    for (Query* q : {&Qknizdok1, &Qknizdok2}) {
        q->setParam(QStringLiteral("kcg"), session.kcg());
        q->setParam(QStringLiteral("mag"), mag);
        q->setParam(QStringLiteral("dok"), dok);
    }
    Qknizdok2.setParam(QStringLiteral("nalog"), QString());   // the master's voucher, once it has rows
    Qknizdok1.open();
    Qknizdok2.open();
}

} // namespace kovra::ledger
