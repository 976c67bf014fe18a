/*
 * Builds the statements behind the trial balances and the synthetic cumulative, binds them to a
 * period and filter, and turns their rows into print rows. Each statement is a list of lines with
 * two blank ones kept for the unit and region conditions, and some exist twice, over journal lines
 * and over stored balances. The constructor prepares all this once; afterwards reportContext gives
 * the dates, and openTrialBalance or openSynthetic picks the source, binds and opens. From there
 * fillTrialBalance writes the print table and class totals, while foldSynthetic merges currency
 * rows into Qknsin. The printed names depend on lng, which is set before opening.
 */
#include "ledger/reports/trialbalance.h"

#include "core/formats.h"
#include "core/text.h"
#include "data/connection.h"
#include "data/guard.h"
#include "shell/dm1shell.h"

namespace kovra::ledger {

using core::Currency;
using data::FieldType;
using data::Query;

namespace {

// The optional unit and region conditions: one fixed text each, or empty.
const QString UnitLine = QStringLiteral("and (a.edin=:edin)");
// The region is that of the line's partner, so with a region chosen, lines without a matching row
// in firmi drop out.
const QString RegionLine =
    QStringLiteral("and exists (select 1 from firmi c where (c.cfirma=a.cfirma) and (c.fir_reon=:reon))");


// Where a report's sums come from: the journal's lines, or their balances
// (gkniga_saldo) when the filter takes whole months and no line-level column.
struct Source {
    QString table;     // "from ..." with the alias a
    QString opening;   // the condition of the opening voucher's rows
    // Holds four lines, the last two blank; optionalLine finds the first blank and
    // bindPeriodFilter writes into both by position.
    QStringList filter;
    // After each grouping: a group of balances whose lines are all gone
    // (deleted, moved) is no group of lines.
    QString having = {};
};

// The opening voucher is recognised by its number 00-0001. `having` stays empty, because a group
// of journal lines cannot exist without lines.
Source linesSource(const QString& table = QStringLiteral("from gkniga a"))
{
    return {table, QStringLiteral("a.nalog='00-0001'"), periodFilterLines()};
}

// Its period is bound as ym1 and ym2 instead of d1 and d2. bindPeriodFilter looks for ym1 to tell
// which source a statement reads, so the name must not appear in a statement over lines.
Source balancesSource()
{
    // The same four lines as periodFilterLines: the month of the date and
    // the VAT month, then the unit and region lines, never filled here.
    return {QStringLiteral("from gkniga_saldo a"), QStringLiteral("a.otvoranje=1"),
            {QStringLiteral("where (a.kcg=:kcg) and (a.konto>=:k1) and (a.konto<=:k2)"),
             QStringLiteral("and (a.ym>=:ym1) and (a.ym<=:ym2) and (a.mes>=:mes1) and (a.mes<=:mes2)"), QString(),
             QString()},
            QStringLiteral(" having sum(a.stavki)<>0")};
}

// Opening and period sums in one pass: the opening voucher's lines go to
// dol1/pob1, all others to dolguva/pobaruva.
QString openingAndPeriodSums(const Source& src)
{
    // The one condition replaces every %1. Opening lines of 100 and later lines of 250 give dol1 =
    // 100 and dolguva = 250, so no line is counted twice.
    return QStringLiteral("sum(if(%1,a.dolguva,0)) as dol1, sum(if(%1,a.pobaruva,0)) as pob1,"
                          " sum(if(%1,0,a.dolguva)) as dolguva, sum(if(%1,0,a.pobaruva)) as pobaruva")
        .arg(src.opening);
}

// The same for "ББ", cheaper per line: the opening sums and the totals;
// the period sums are the differences, worked out per account.
QString openingSumsAndTotals(const Source& src)
{
    // With opening lines of 100 and a total of 350, knbbSql gets the period's 250 as dol3-dol1.
    return QStringLiteral("sum(if(%1,a.dolguva,0)) as dol1, sum(if(%1,a.pobaruva,0)) as pob1,"
                          " sum(a.dolguva) as dol3, sum(a.pobaruva) as pob3")
        .arg(src.opening);
}

// Gives null when the English chart lacks the account; printableName then falls back to the
// Macedonian name in Latin letters.
const QString EnglishName = QStringLiteral(
    "(select e.konto_descr from konta_eng e where (e.kn_kgr=:kn_kgr) and (e.lng=:lng) and (e.konto=%1) limit 1)"
    " as konto_descr");

// The names are looked up outside the grouped select, once per account and not once per line.
QStringList knbbSql(const Source& src)
{
    QStringList s{QStringLiteral("select x.konto, x.dol1, x.pob1, x.dol3-x.dol1 as dolguva, x.pob3-x.pob1 as pobaruva,"),
                  QStringLiteral(" (select b.konto_ime from konta b where (b.kn_kgr=:kn_kgr) and (b.konto=x.konto) limit 1) as konto_ime,"),
                  QStringLiteral(" ") + EnglishName.arg(QStringLiteral("x.konto")),
                  QStringLiteral("from (select a.konto, ") + openingSumsAndTotals(src), src.table};
    // The filter goes in as separate lines, not joined to the others, since its blank lines are
    // later replaced one at a time.
    s << src.filter;
    s << QStringLiteral("group by a.konto") + src.having + QStringLiteral(") x") << QStringLiteral("order by x.konto");
    return s;
}

// The account's leading characters give its levels: 1200 belongs to synthetic account 120, group
// 12 (podgr) and class 1 (gr).
QStringList knbbsSql(const Source& src)
{
    QStringList s{QStringLiteral("select x.sint, x.gr, x.podgr, x.svaluta, x.dol1, x.pob1, x.dolguva, x.pobaruva,"),
                  QStringLiteral(" ") + EnglishName.arg(QStringLiteral("x.sint")),
                  QStringLiteral("from (select substring(a.konto,1,3) as sint, substring(a.konto,1,1) as gr,"),
                  QStringLiteral(" substring(a.konto,1,2) as podgr, a.svaluta, ") + openingAndPeriodSums(src),
                  src.table};
    s << src.filter;
    s << QStringLiteral("group by sint") + src.having + QStringLiteral(") x") << QStringLiteral("order by x.sint");
    return s;
}

// Takes no Source: the partner balance is read from the journal's lines whatever the period. It is
// also the statement that uses the region line, and the one that needs kn_fgr for the partner's
// name and place.
QStringList knbbfSql()
{
    const Source src = linesSource();
    QStringList s{QStringLiteral("select x.konto, x.firma, x.dol1, x.pob1, x.dolguva, x.pobaruva,"),
                  QStringLiteral(" (select b.konto_ime from konta b where (b.kn_kgr=:kn_kgr) and (b.konto=x.konto) limit 1) as konto_ime,"),
                  QStringLiteral(" ") + EnglishName.arg(QStringLiteral("x.konto")) + QStringLiteral(","),
                  QStringLiteral(" (select c.fir_ime from firmi c where (c.kn_fgr=:kn_fgr) and (c.firma=x.firma) limit 1) as fir_ime,"),
                  QStringLiteral(" (select c.fir_mesto from firmi c where (c.kn_fgr=:kn_fgr) and (c.firma=x.firma) limit 1) as fir_mesto"),
                  QStringLiteral("from (select a.konto, a.firma, ") + openingAndPeriodSums(src), src.table};
    s << src.filter;
    s << QStringLiteral("group by a.konto, a.firma) x") << QStringLiteral("order by x.konto, x.firma");
    return s;
}

QStringList knsinSql(const Source& src)
{
    // Summed per account and currency first, in the order of the index
    // gkniga_report (of the balances' primary key), with no temporary table
    // per line; then per synthetic account and currency over those few rows.
    // Left to choose, the server takes the equally covering gkniga_analytic,
    // whose partner comes before the currency, and groups the lines in a
    // temporary table.
    QStringList s{QStringLiteral("select x.*, ") + EnglishName.arg(QStringLiteral("x.sint")),
                  QStringLiteral("from (select substring(y.konto,1,3) as sint, substring(y.konto,1,1) as gr,"),
                  QStringLiteral(" substring(y.konto,1,2) as podgr, y.svaluta,"),
                  QStringLiteral(" sum(y.dolguva) as dolguva, sum(y.pobaruva) as pobaruva,"
                                 " sum(y.dolguva)-sum(y.pobaruva) as saldo,"),
                  QStringLiteral(" sum(y.doleur) as doleur, sum(y.pobeur) as pobeur, sum(y.doleur)-sum(y.pobeur) as saldo2"),
                  QStringLiteral("from (select a.konto, a.svaluta, sum(a.dolguva) as dolguva, sum(a.pobaruva) as pobaruva,"
                                 " sum(a.doleur) as doleur, sum(a.pobeur) as pobeur"),
                  src.table};
    s << src.filter;
    // The empty groups of balances are dropped here, per account and currency, before the outer
    // sums. The final order keeps the currencies of one synthetic account together, which
    // foldSynthetic needs.
    s << QStringLiteral("group by a.konto, a.svaluta") + src.having + QStringLiteral(") y")
      << QStringLiteral("group by sint, y.svaluta) x")
      << QStringLiteral("order by x.sint, x.svaluta");
    return s;
}

// The index hint belongs to the journal table; the statement over balances goes without it.
const QString SyntheticLinesTable = QStringLiteral("from gkniga a use index (gkniga_report)");

// The year's month (year * 100 + month) of a date, as the balances key it.
int yearMonth(const QDate& d)
{
    // March 2024 gives 202403. The numbers sort like the months, also across a year's end: 202312
    // < 202401.
    return d.year() * 100 + d.month();
}

// Index of the first optional line of a statement built above.
int optionalLine(const QStringList& lines)
{
    // Finds the first empty string, so no line ahead of the filter may be empty. In knbbSql five
    // lines come before the filter's two fixed ones, which gives 7 for the unit and 8 for the
    // region.
    return int(lines.indexOf(QString()));
}

// A missing field reads as empty text, so the callers can serve datasets with different columns.
QString text(const data::Dataset& ds, const char* field)
{
    const data::Field* f = ds.findField(QLatin1String(field));
    return f ? f->asString() : QString();
}

// A debit, a credit and their balance into three fields of the row being
// edited.
void putSides(data::Dataset& ds, const char* debit, const char* credit, const char* balance, Currency d, Currency p)
{
    ds.fieldByName(QLatin1String(debit))->setAsCurrency(d);
    ds.fieldByName(QLatin1String(credit))->setAsCurrency(p);
    // The balance is debit minus credit, so a credit balance is negative.
    ds.fieldByName(QLatin1String(balance))->setAsCurrency(d - p);
}

} // namespace

// Spaces around the number are ignored; empty or other text gives 0, so " 3 " is 3 and "x" is 0.
int monthBoxValue(const QString& text)
{
    bool ok = false;
    const int v = text.trimmed().toInt(&ok);
    return ok ? v : 0;
}

// Another year than the session's is reported whole, from 1 January to 31 December, and the two
// typed dates are not even parsed. In the session's year both must be dates, or ReportInputError
// carries the typed text back to the caller.
ReportContext reportContext(const data::Session& session, int shownYear, const QString& me1, const QString& me2)
{
    ReportContext c;
    if (shownYear != session.godina) {
        c.i_godina = shownYear;
        c.i_oddata = QDate(shownYear, 1, 1);
        c.i_dodata = QDate(shownYear, 12, 31);
        // The book key must belong to the shown year, since the statements filter on it as well as
        // on the dates.
        c.i_kcg = session.kcgOf(shownYear);
        return c;
    }
    c.i_godina = session.godina;
    c.i_oddata = core::parseDate(me1);
    c.i_dodata = core::parseDate(me2);
    if (!c.i_oddata.isValid())
        throw ReportInputError{QStringLiteral("Периодот \"од\" не е датум: ") + me1};
    if (!c.i_dodata.isValid())
        throw ReportInputError{QStringLiteral("Периодот \"до\" не е датум: ") + me2};
    c.i_kcg = session.kcg();
    return c;
}

QString periodLine(const data::Session& session, int shownYear, const QString& me1, const QString& me2,
                   const QString& edit4, const QString& edit5)
{
    if (shownYear != session.godina)
        return QStringLiteral("за ") + QString::number(shownYear) + QStringLiteral(" година");
    return me1 + QStringLiteral("  ") + me2 + QStringLiteral("  m.") + edit4 + QStringLiteral("-") + edit5;
}

void addToClassSummary(ClassSummary& s, QChar gr, Currency dol3, Currency pob3)
{
    const qint64 d = dol3.roundToUnits();
    const qint64 p = pob3.roundToUnits();
    // Rounded from the exact difference, not from d and p. To the nearest unit, 10.40 against 0.60
    // gives 10 and 1, but a balance of 9.80, which is 10 and not 9.
    const qint64 saldo = (dol3 - pob3).roundToUnits();
    // The account's first character picks the totals: debit and credit sums for 0, 1, 3, 6 and for
    // 2, 9, a balance alone for 7 and 4. Other characters add nothing.
    switch (gr.unicode()) {
    case '0': case '1': case '3': case '6':
        s.izn[1] += d;
        s.izn[2] += p;
        break;
    case '2': case '9':
        s.izn[4] += d;
        s.izn[5] += p;
        break;
    case '7':
        // Subtracted so that a credit balance, negative in saldo, raises the total; class 4 below
        // is added and so grows with a debit balance.
        s.izn[7] -= saldo;
        break;
    case '4':
        s.izn[8] += saldo;
        break;
    default:
        break;
    }
    // Worked out afresh from the running sums after each account, so the summary is complete
    // whenever the caller stops.
    s.izn[3] = s.izn[1] - s.izn[2];
    s.izn[6] = s.izn[4] - s.izn[5];
}

// The maps are keyed by the addresses of member queries and the handlers capture `this`, so the
// object has to stay where it was built.
Dm1Reports::Dm1Reports(data::Connection& conn) : m_conn(conn)
{
    struct ReportQuery {
        Query* q;
        const char* name;
        QStringList sql;
    };
    for (const ReportQuery& s : {ReportQuery{&Qknbb, "Qknbb", knbbSql(linesSource())},
                                 ReportQuery{&Qknbbs, "Qknbbs", knbbsSql(linesSource())},
                                 ReportQuery{&Qknbbf, "Qknbbf", knbbfSql()},
                                 ReportQuery{&QDEVknsin, "QDEVknsin", knsinSql(linesSource(SyntheticLinesTable))}}) {
        s.q->setObjectName(QLatin1String(s.name));
        s.q->setConnection(&conn);
        s.q->setReadOnly(true);
        s.q->setSql(s.sql);
        // Remembers where the blank lines start, because the position differs by statement: 7 in
        // Qknbb, 9 in Qknbbf.
        m_unitLine.insert(s.q, optionalLine(s.sql));
    }
    // Each pair holds the lines statement first and the balances statement second, as bindCommon
    // expects. Both must have the same number of lines ahead of the filter, since one stored
    // position serves the two.
    m_balanceSql.insert(&Qknbb, {knbbSql(linesSource()), knbbSql(balancesSource())});
    m_balanceSql.insert(&Qknbbs, {knbbsSql(linesSource()), knbbsSql(balancesSource())});
    m_balanceSql.insert(&QDEVknsin, {knsinSql(linesSource(SyntheticLinesTable)), knsinSql(balancesSource())});

    Qkonta3.setObjectName(QStringLiteral("Qkonta3"));
    Qkonta3.setConnection(&conn);
    Qkonta3.setReadOnly(true);
    Qkonta3.setSql(QStringList{QStringLiteral("select konto,konto_ime from konta"),
                               QStringLiteral("where (kn_kgr=:kn_kgr) and (konto>=:k1) and (konto<=:k2)"),
                               QStringLiteral("order by konto")});

    // Names of the synthetic datasets come from the chart's synthetic,
    // group and class accounts of the range.
    for (data::Dataset* q : std::initializer_list<data::Dataset*>{&Qknbbs, &Qknsin, &QDEVknsin})
        q->addLookupField(QStringLiteral("konto_ime"), FieldType::String, 60, QStringLiteral("sint"), &Qkonta3,
                          QStringLiteral("konto"), QStringLiteral("konto_ime"));
    for (data::Dataset* q : std::initializer_list<data::Dataset*>{&Qknsin, &QDEVknsin}) {
        q->addLookupField(QStringLiteral("gr_ime"), FieldType::String, 60, QStringLiteral("gr"), &Qkonta3,
                          QStringLiteral("konto"), QStringLiteral("konto_ime"));
        q->addLookupField(QStringLiteral("podgr_ime"), FieldType::String, 60, QStringLiteral("podgr"), &Qkonta3,
                          QStringLiteral("konto"), QStringLiteral("konto_ime"));
    }
    // These datasets get the name to print as a calculated field, so fillTrialBalance can read
    // konto_ime2 whichever of the trial balance queries it is given.
    for (data::Dataset* q : std::initializer_list<data::Dataset*>{&Qknbb, &Qknbbs, &Qknbbf, &Qknsin, &QDEVknsin}) {
        q->addCalculatedField(QStringLiteral("konto_ime2"), FieldType::String, 120);
        q->onCalcFields = [this](data::Dataset& ds) { printableName(ds); };
    }
    // Comes after the loops that declare the lookup and calculated fields of Qknsin, as it ends by
    // creating the table.
    setUpSynthetic();
    Qknbb.addCalculatedField(QStringLiteral("sint"), FieldType::String, 3);
    Qknbb.addCalculatedField(QStringLiteral("gr"), FieldType::String, 1);
    // Replaces the handler set in the loop above, so it has to call printableName itself, or
    // konto_ime2 would stay empty for Qknbb.
    Qknbb.onCalcFields = [this](data::Dataset& ds) {
        printableName(ds);
        const QString konto = text(ds, "konto");
        ds.fieldByName("sint")->setAsString(konto.left(3));
        ds.fieldByName("gr")->setAsString(konto.left(1));
    };

    // The year totals of a financial-statements workbook: no chart, no
    // period, range or month.
    Qknbb2.setObjectName(QStringLiteral("Qknbb2"));
    // An account with both opening and other lines comes as two neighbouring rows, one with zeros
    // in dol1 and pob1 and one with zeros in dolguva and pobaruva. A reader has to add the two to
    // get the account's total.
    Qknbb2.setConnection(&conn);
    Qknbb2.setReadOnly(true);
    Qknbb2.setSql(QStringList{
        QStringLiteral("select a.konto, sum(a.dolguva) as dolguva, sum(a.pobaruva) as pobaruva, 0 as dol1, 0 as pob1"),
        QStringLiteral("from gkniga a where (a.kcg=:kcg) and (a.nalog<>'00-0001') group by a.konto"),
        QStringLiteral("union all"),
        QStringLiteral("select a.konto, 0, 0, sum(a.dolguva), sum(a.pobaruva)"),
        QStringLiteral("from gkniga a where (a.kcg=:kcg) and (a.nalog='00-0001') group by a.konto"),
        QStringLiteral("order by konto")});
    Qknbb2.addCalculatedField(QStringLiteral("sint"), FieldType::String, 3);
    Qknbb2.addCalculatedField(QStringLiteral("gr"), FieldType::String, 1);
    Qknbb2.onCalcFields = [](data::Dataset& ds) {
        const QString konto = text(ds, "konto");
        ds.fieldByName("sint")->setAsString(konto.left(3));
        ds.fieldByName("gr")->setAsString(konto.left(1));
    };

    Qstandardi.setObjectName(QStringLiteral("Qstandardi"));
    Qstandardi.setConnection(&conn);
    Qstandardi.setSql(QStringList{QStringLiteral("select * from standardi"),
                                  QStringLiteral("where (knig=:knig) and (client=:client)"),
                                  QStringLiteral("order by kluc")});
    // Unlike the report queries this one is edited, so it names the table and key that changes are
    // written to. New rows and the right to write are set up in bindStandards.
    Qstandardi.setUpdatingTable(QStringLiteral("standardi"));
    Qstandardi.setKeyFields(QStringLiteral("idstandardi"));

    Qnalogsint.setObjectName(QStringLiteral("Qnalogsint"));
    Qnalogsint.setConnection(&conn);
    Qnalogsint.setReadOnly(true);
    // Covers the one voucher given by kcgpn and sums it per synthetic account.
    Qnalogsint.setSql(QStringList{
        QStringLiteral("select x.*, (select b.konto_ime from konta b where (b.kn_kgr=:kn_kgr) and (b.konto=x.sint)"
                       " limit 1) as konto_ime from ("),
        QStringLiteral("select substring(a.konto,1,3) as sint,sum(a.dolguva) as dolguva,sum(a.pobaruva) as pobaruva,"
                       " sum(dolguva-pobaruva) as saldo  from gkniga a"),
        QStringLiteral("where (a.kcgpn=:kcgpn)"), QStringLiteral("group by sint) x"), QStringLiteral("order by sint")});

    Qfinsite.setObjectName(QStringLiteral("Qfinsite"));
    Qfinsite.setConnection(&conn);
    Qfinsite.setReadOnly(true);
    // The chart and partners are left joined, so a line without a matching account or partner is
    // still listed with empty names. The join to gkniga2 is an inner one and requires the
    // voucher's row there.
    Qfinsite.setSql(QStringList{
        QStringLiteral("select a.idgkniga, a.nalog, a.podgrupa_kn, a.konto, k.konto_ime, a.firma, f.fir_ime, a.data,"
                       " a.valuta, a.dval, a.opis, a.zabeleska, a.dolguva, a.pobaruva, a.kurs, a.svaluta, a.doleur,"
                       " a.pobeur, h.data_kn, a.edin, a.user_id, a.tmst,"
                       " (select g.opis_podgr from gkniga3 g where (g.knig=:knig) and (g.podgrupa_kn=a.podgrupa_kn)"
                       " limit 1) as opis_podgr"
                       " from gkniga a join gkniga2 h on (h.kcgpn=a.kcgpn)"
                       " left join konta k on (k.ckonto=a.ckonto) left join firmi f on (f.cfirma=a.cfirma)"),
        QStringLiteral("where (a.kcg=:kcg)"), QStringLiteral("order by a.kcgpn, a.red, a.idgkniga")});

    setUpCumulatives(conn);
    setUpProgrammeReports(conn);

    Mmes.setObjectName(QStringLiteral("Mmes"));
    Mmes.addFieldDef(QStringLiteral("mes"), FieldType::Integer);
    Mmes.addFieldDef(QStringLiteral("cmes"), FieldType::String, 20);
    Mmes.createTable();
}

// Asks for the session's year, even when the report shows another one.
QString Dm1Reports::bookkeeper(const data::Session& session)
{
    return m_conn
        .scalar("select knigovoditel from aktivni where (knig=?) and (client=?) and (godina=?) limit 1",
                {session.knig, session.client, session.godina})
        .toString();
}

void Dm1Reports::fillMonths(const QStringList& monthNames)
{
    Mmes.emptyTable();
    for (int m = 1; m <= 12; ++m) {
        Mmes.append();
        Mmes.fieldByName("mes")->setAsInteger(m);
        // value() gives empty text for a name missing from a short list, so there are twelve rows
        // in any case.
        Mmes.fieldByName("cmes")->setAsString(monthNames.value(m - 1));
        Mmes.post();
    }
    Mmes.first();
}

// Shares Mmes with fillMonths, so each call replaces what the other left; here mes holds the
// quarter, 1 to 4.
void Dm1Reports::fillQuarters()
{
    Mmes.emptyTable();
    const QStringList names{QStringLiteral("I квартал"), QStringLiteral("II квартал"), QStringLiteral("III квартал"),
                            QStringLiteral("IV квартал")};
    for (int q = 1; q <= 4; ++q) {
        Mmes.append();
        Mmes.fieldByName("mes")->setAsInteger(q);
        Mmes.fieldByName("cmes")->setAsString(names[q - 1]);
        Mmes.post();
    }
    Mmes.first();
}

void Dm1Reports::printableName(data::Dataset& ds)
{
    // konto_ime2: in a foreign language the English chart's name, else the
    // Macedonian one in Latin letters.
    const QString ime = text(ds, "konto_ime");
    QString name = ime;
    if (lng > 1) {
        const QString descr = text(ds, "konto_descr");
        // An account without an English name gets its Macedonian one in Latin letters, so the
        // printed name is empty only if both are.
        name = descr.isEmpty() ? core::mb_en(ime) : descr;
    }
    ds.fieldByName("konto_ime2")->setAsString(name);
}

// The order is fixed: the unit line comes third and the region line directly after it, as
// bindPeriodFilter counts on unitAt + 1.
QStringList periodFilterLines()
{
    return {QStringLiteral("where (a.kcg=:kcg) and (a.konto>=:k1) and (a.konto<=:k2)"),
            QStringLiteral("and (a.data>=:d1) and (a.data<=:d2) and (a.mes>=:mes1) and (a.mes<=:mes2)"),
            QString(),    // unit
            QString()};   // region (partners only)
}

void bindPeriodFilter(Query& q, int unitAt, const ReportContext& ctx, const ReportFilter& filter, bool partners)
{
    q.close();
    // Both lines are written each time, blank when unused. Otherwise a condition from an earlier
    // opening would stay in the statement and its parameter would be asked for again.
    q.setSqlLine(unitAt, filter.edin.isEmpty() ? QString() : UnitLine);
    q.setSqlLine(unitAt + 1, partners && !filter.reon.isEmpty() ? RegionLine : QString());
    q.setParam(QStringLiteral("kcg"), ctx.i_kcg);
    q.setParam(QStringLiteral("k1"), filter.odkonto);
    q.setParam(QStringLiteral("k2"), filter.dokonto);
    // The statement over balances knows months and not dates, so it takes 202401 and 202403 where
    // the other takes 1 January and 31 March.
    if (q.findParam(QStringLiteral("ym1"))) {
        q.setParam(QStringLiteral("ym1"), yearMonth(ctx.i_oddata));
        q.setParam(QStringLiteral("ym2"), yearMonth(ctx.i_dodata));
    } else {
        q.setParam(QStringLiteral("d1"), ctx.i_oddata);
        q.setParam(QStringLiteral("d2"), ctx.i_dodata);
    }
    q.setParam(QStringLiteral("mes1"), filter.mes1);
    q.setParam(QStringLiteral("mes2"), filter.mes2);
    // Bound under the same conditions that put the lines in, since the parameter exists only while
    // its line does.
    if (!filter.edin.isEmpty())
        q.setParam(QStringLiteral("edin"), filter.edin);
    if (partners && !filter.reon.isEmpty())
        q.setParam(QStringLiteral("reon"), filter.reon);
}

// Balances are kept per month, so the range must start on a first and end on a month's last day:
// up to 29 February 2024 will do, up to the 28th will not. A unit also rules them out. The region
// needs no test, as the partner statement has no balances form.
bool balancesServe(const ReportContext& ctx, const ReportFilter& filter)
{
    return filter.edin.isEmpty() && ctx.i_oddata.isValid() && ctx.i_dodata.isValid() && ctx.i_oddata.day() == 1 &&
           ctx.i_dodata.day() == ctx.i_dodata.daysInMonth();
}

// `q` must be a query registered in the constructor: m_unitLine gives 0 for an unknown one, and
// the statement's first line would be overwritten.
void Dm1Reports::bindCommon(Query& q, const data::Session& session, const ReportContext& ctx,
                            const ReportFilter& filter, bool partners)
{
    // Chosen before binding, because the statement decides which period parameters there are. With
    // readBalances off, the lines are read for any period.
    if (auto both = m_balanceSql.constFind(&q); both != m_balanceSql.cend())
        q.setSql(readBalances && balancesServe(ctx, filter) ? both->second : both->first);
    bindPeriodFilter(q, m_unitLine.value(&q), ctx, filter, partners);
    q.setParam(QStringLiteral("kn_kgr"), session.kn_kgr());
    q.setParam(QStringLiteral("lng"), session.lng);
    if (partners)
        q.setParam(QStringLiteral("kn_fgr"), session.kn_fgr());
}

Query& Dm1Reports::openTrialBalance(TrialBalanceKind kind, const data::Session& session, const ReportContext& ctx,
                                    const ReportFilter& filter)
{
    // Set before the query opens, since printableName reads it whenever a row's name is
    // calculated.
    lng = session.lng;
    Query& q = kind == TrialBalanceKind::Accounts ? Qknbb : kind == TrialBalanceKind::Synthetic ? Qknbbs : Qknbbf;
    // Only the synthetic balance takes konto_ime through the lookup on Qkonta3, so the chart is
    // opened ahead of it; the other two select the name in their statements.
    if (kind == TrialBalanceKind::Synthetic)
        openKonta3(session, filter.odkonto, filter.dokonto);
    bindCommon(q, session, ctx, filter, kind == TrialBalanceKind::Partners);
    q.open();
    return q;
}

void Dm1Reports::setUpSynthetic()
{
    // The columns of QDEVknsin's statement; its names, lookups and
    // calculated name are declared with QDEVknsin's above.
    Qknsin.setObjectName(QStringLiteral("Qknsin"));
    const FieldType S = FieldType::String, C = FieldType::Currency;
    const std::pair<const char*, FieldType> columns[] = {
        {"sint", S},  {"gr", S},     {"podgr", S},  {"svaluta", S},  {"dolguva", C},     {"pobaruva", C},
        {"saldo", C}, {"doleur", C}, {"pobeur", C}, {"saldo2", C}, {"konto_descr", S}};
    // Goes with `columns` by position: lengths for the texts and 0 for the amounts. A column added
    // above needs its size at the same place here.
    const int sizes[] = {3, 1, 2, 5, 0, 0, 0, 0, 0, 0, 120};
    for (size_t i = 0; i < std::size(columns); ++i)
        Qknsin.addFieldDef(QLatin1String(columns[i].first), columns[i].second, sizes[i]);
    Qknsin.createTable();
}

// The chart comes first for the lookups, then the rows per currency, then their sums. QDEVknsin
// stays open beside Qknsin, so a caller can use either form.
void Dm1Reports::openSynthetic(const data::Session& session, const ReportContext& ctx, const ReportFilter& filter)
{
    lng = session.lng;
    openKonta3(session, filter.odkonto, filter.dokonto);
    bindCommon(QDEVknsin, session, ctx, filter, false);
    QDEVknsin.open();
    foldSynthetic();
}

void Dm1Reports::foldSynthetic()
{
    // Qknsin: the currency rows of each synthetic account added up (the
    // statement orders by synthetic account, so they are consecutive). The
    // texts are the first row's, as the server's own grouping gives them;
    // synthetic accounts compare as the server's collation does for cases.
    const Query& q = QDEVknsin;
    // The column positions are looked up once, and the rows are then read by number, without
    // moving the cursor of QDEVknsin.
    auto column = [&q](const char* name) { return q.fieldByName(QLatin1String(name))->index(); };
    const int cSint = column("sint");
    const int texts[] = {cSint, column("gr"), column("podgr"), column("svaluta"), column("konto_descr")};
    const char* textNames[] = {"sint", "gr", "podgr", "svaluta", "konto_descr"};
    const int cDol = column("dolguva"), cPob = column("pobaruva"), cDolE = column("doleur"),
              cPobE = column("pobeur");
    Qknsin.disableControls();
    Qknsin.emptyTable();
    const int n = q.rowCount();
    // No step in the loop's head: the inner loop moves r on. It takes at least the row whose sint
    // was just read, so the outer loop always ends.
    for (int r = 0; r < n;) {
        const QString sint = q.valueAt(r, cSint).toString();
        Currency dol, pob, dolE, pobE;
        Qknsin.append();
        for (size_t i = 0; i < std::size(texts); ++i)
            Qknsin.fieldByName(QLatin1String(textNames[i]))->setValue(q.valueAt(r, texts[i]));
        // Two rows of account 220, 100 against 40 and 50 against 10, become one with 150, 50 and a
        // balance of 100.
        for (; r < n && q.valueAt(r, cSint).toString().compare(sint, Qt::CaseInsensitive) == 0; ++r) {
            dol += q.currencyAt(r, cDol);
            pob += q.currencyAt(r, cPob);
            dolE += q.currencyAt(r, cDolE);
            pobE += q.currencyAt(r, cPobE);
        }
        putSides(Qknsin, "dolguva", "pobaruva", "saldo", dol, pob);
        putSides(Qknsin, "doleur", "pobeur", "saldo2", dolE, pobE);
        Qknsin.post();
    }
    Qknsin.first();
    Qknsin.enableControls();
}

// Closed and opened again each time, so the lookups see the chart and range of the current report.
void Dm1Reports::openKonta3(const data::Session& session, const QString& k1, const QString& k2)
{
    Qkonta3.close();
    Qkonta3.setParam(QStringLiteral("kn_kgr"), session.kn_kgr());
    Qkonta3.setParam(QStringLiteral("k1"), k1);
    Qkonta3.setParam(QStringLiteral("k2"), k2);
    Qkonta3.open();
}

void Dm1Reports::openStandards(const data::Session& session)
{
    Qstandardi.close();
    // Recorded together with the parameters, so locateStandard can tell when the open rows belong
    // to another client.
    m_standardsClient = session.kn_cli();
    Qstandardi.setParam(QStringLiteral("knig"), session.knig);
    Qstandardi.setParam(QStringLiteral("client"), session.client);
    Qstandardi.open();
}

// The handlers keep a reference to the shell, which must outlive their use. They ask it anew on
// each call, so a new row gets the client of that moment and the rule uses the current activation.
void Dm1Reports::bindStandards(shell::Dm1Shell& shell)
{
    Qstandardi.onNewRecord = [&shell](data::Dataset& ds) {
        const data::Session s = shell.scope();
        ds.fieldByName(QStringLiteral("knig"))->setAsInteger(s.knig);
        ds.fieldByName(QStringLiteral("client"))->setAsInteger(s.client);
    };
    Qstandardi.setWriteRule(
        [&shell] { return data::WriteRule(shell.activation.current(), data::Right("f00"), data::WriteScope::Any); });
}

void Dm1Reports::locateStandard(const data::Session& session, int kluc)
{
    // Opened on the session's client; read again when the client changed.
    if (!Qstandardi.isActive() || m_standardsClient != session.kn_cli())
        openStandards(session);
    Qstandardi.locate(QStringLiteral("kluc"), kluc);
}

// Reads the row the cursor stands on, so locateStandard comes first. Without open or existing rows
// the text is empty.
QString Dm1Reports::standardText(const char* field) const
{
    return Qstandardi.isActive() && !Qstandardi.isEmpty() ? text(Qstandardi, field) : QString();
}

// Tests debit and credit separately, so 100 against 100 counts although its balance is 0. It moves
// the cursor of Qknsin: to the row found, or past the end when there is none.
bool Dm1Reports::syntheticHasCurrency()
{
    for (Qknsin.first(); !Qknsin.eof(); Qknsin.next())
        if (Qknsin.fieldByName("doleur")->asCurrency() != Currency() ||
            Qknsin.fieldByName("pobeur")->asCurrency() != Currency())
            return true;
    return false;
}

// Reads an opened query to its end and rebuilds `M` from it, one row per account, or per account
// and partner. Rows of one key must be neighbours, which the order by of the statements ensures.
// The returned totals stay zero for kinds other than Accounts.
ClassSummary fillTrialBalance(Query& q, TrialBalanceKind kind, data::MemTable& M, int lng)
{
    ClassSummary summary;
    M.emptyTable();
    const bool partners = kind == TrialBalanceKind::Partners;
    const char* keyField = kind == TrialBalanceKind::Synthetic ? "sint" : "konto";
    data::Field* fKey = q.fieldByName(QLatin1String(keyField));
    data::Field* fFirma = partners ? q.fieldByName("firma") : nullptr;
    data::Field* fDol1 = q.fieldByName("dol1");
    data::Field* fPob1 = q.fieldByName("pob1");
    data::Field* fDol = q.fieldByName("dolguva");
    data::Field* fPob = q.fieldByName("pobaruva");
    data::Field* fName = q.fieldByName("konto_ime2");

    q.disableControls();
    M.disableControls();
    q.first();
    while (!q.eof()) {
        // Key and names are copied before the inner loop, because the field pointers follow the
        // cursor and will show the next account when it ends.
        const QString key = fKey->asString();
        const int firma = fFirma ? fFirma->asInteger() : 0;
        const QString name = fName->asString();
        const QString firIme = partners ? q.fieldByName("fir_ime")->asString() : QString();
        const QString firMesto = partners ? q.fieldByName("fir_mesto")->asString() : QString();
        Currency dol1, pob1, dol2, pob2;
        // A run of rows of one account (and partner) makes one row.
        while (!q.eof() && fKey->asString() == key && (!fFirma || fFirma->asInteger() == firma)) {
            dol1 += fDol1->asCurrency();
            pob1 += fPob1->asCurrency();
            dol2 += fDol->asCurrency();
            pob2 += fPob->asCurrency();
            q.next();
        }
        // Opening plus period gives the total, for debit and credit alike: 100 and 250 make 350.
        const Currency dol3 = dol1 + dol2;
        const Currency pob3 = pob1 + pob2;
        M.append();
        M.fieldByName("konto")->setAsString(key);
        M.fieldByName("konto_ime")->setAsString(name);
        if (partners) {
            M.fieldByName("firma")->setAsInteger(firma);
            M.fieldByName("fir_ime")->setAsString(lng > 1 ? core::mb_en(firIme) : firIme);
            M.fieldByName("fir_mesto")->setAsString(lng > 1 ? core::mb_en(firMesto) : firMesto);
        }
        putSides(M, "dol1", "pob1", "sal1", dol1, pob1);
        putSides(M, "dol2", "pob2", "sal2", dol2, pob2);
        putSides(M, "dol3", "pob3", "sal3", dol3, pob3);
        M.fieldByName("sint")->setAsString(key.left(3));
        M.fieldByName("gr")->setAsString(key.left(1));
        M.post();
        // Partner rows would give one balance per partner and synthetic rows are summed already,
        // so only accounts count here. The empty test protects at(0), which needs at least one
        // character.
        if (kind == TrialBalanceKind::Accounts && !key.isEmpty())
            addToClassSummary(summary, key.at(0), dol3, pob3);
    }
    // Set on the first row before the controls are switched on again, so that views open at the
    // top.
    M.first();
    M.enableControls();
    q.enableControls();
    return summary;
}

} // namespace kovra::ledger
