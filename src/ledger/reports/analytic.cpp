#include "ledger/reports/analytic.h"

#include "core/text.h"
#include "ledger/reports/ledgerworkbook.h"

namespace kovra::ledger {

using data::FieldType;
using data::Query;

namespace {

// The lines are summed per group first, over a covering index
// (gkniga_analytic per account and partner, gkniga_report per account);
// account and partner names are read per summed row by the session's chart
// and partner keys. A column that is not grouped is read through an
// aggregate, so every grouping below gives one value. The balances are
// differences of the exact sums, worked out per row.
const QString Sums = QStringLiteral(
    " max(a.svaluta) as svaluta, sum(a.dolguva) as dolguva, sum(a.pobaruva) as pobaruva,"
    " sum(a.doleur) as doleur, sum(a.pobeur) as pobeur, max(a.edin) as edin");

const QString Names = QStringLiteral(
    " (select b.konto_ime from konta b where (b.kn_kgr=:kn_kgr) and (b.konto=x.konto) limit 1) as konto_ime,"
    " (select e.konto_descr from konta_eng e where (e.kn_kgr=:kn_kgr) and (e.lng=:lng) and (e.konto=x.konto)"
    " limit 1) as konto_descr");


// Line numbers of the statements below.
constexpr int UnitAt = 6;
constexpr int GroupAt = 8;
constexpr int OrderAt = 10;
constexpr int TestUnitAt = 3;

QStringList statement(bool partners)
{
    const QString columns = QStringLiteral(" x.svaluta, x.dolguva, x.pobaruva, x.dolguva-x.pobaruva as saldo,"
                                           " x.doleur, x.pobeur, x.doleur-x.pobeur as saldo2, x.edin,");
    QStringList s{partners ? QStringLiteral("select x.konto, x.firma, c.fir_ime, c.zbirno,") + columns
                           : QStringLiteral("select x.konto,") + columns,
                  Names,
                  partners ? QStringLiteral("from (select a.konto, a.firma,") + Sums
                           : QStringLiteral("from (select a.konto,") + Sums,
                  // Per account (and currency) the lines follow gkniga_report,
                  // whose currency comes right after the account; left to choose,
                  // the server takes gkniga_analytic and sorts.
                  partners ? QStringLiteral("from gkniga a") : QStringLiteral("from gkniga a use index (gkniga_report)")};
    s << periodFilterLines();
    s << QString()   // grouping
      << (partners ? QStringLiteral("left outer join firmi c on (c.kn_fgr=:kn_fgr) and (c.firma=x.firma)") : QString())
      << QString();  // order
    return s;
}

// The balances the revaluation reads, per account, unit, partner and
// currency: the lines with currency amounts, and the denar lines of earlier
// differences (described "Курсни разлики", or marked "kr1:" or "kr4:") in
// the groups that have currency amounts (a group without any is passed over
// by the revaluation); the voucher's own earlier revaluation ("kr3:") left
// out. The lines with currency amounts are summed per group from
// gkniga_analytic alone, in its order (the voucher's own taken out again
// through its key); only the denar lines of those groups are read for their
// description and marker, each group's lines found by key (the groups
// first: left to choose, the server walks the whole journal for them).
QStringList revaluationStatement()
{
    const QString columns = QStringLiteral(" x.svaluta, x.dolguva, x.pobaruva, x.dolguva-x.pobaruva as saldo,"
                                           " x.doleur, x.pobeur, x.doleur-x.pobeur as saldo2, x.edin,");
    const QString range = QStringLiteral(
        "(kcg=:kcg) and (konto>=:k1) and (konto<=:k2) and (data>=:d1) and (data<=:d2) and (mes>=:mes1) and (mes<=:mes2)");
    return {QStringLiteral("select x.konto, x.firma, c.fir_ime, c.zbirno,") + columns,
            Names,
            QStringLiteral("from (select a.konto, a.firma,") + Sums,
            QStringLiteral("from (with g as (select konto, edin, firma, svaluta, sum(dolguva) as dolguva,"
                           " sum(pobaruva) as pobaruva, sum(doleur) as doleur, sum(pobeur) as pobeur"
                           " from gkniga use index (gkniga_analytic)"),
            QStringLiteral("where ") + range
                + QStringLiteral(" and ((doleur<>0) or (pobeur<>0)) group by konto, firma, svaluta, edin)"),
            QStringLiteral("select konto, edin, firma, svaluta, dolguva, pobaruva, doleur, pobeur from g"),
            QStringLiteral("union all select konto, edin, firma, svaluta, -dolguva, -pobaruva, -doleur, -pobeur"
                           " from gkniga use index (gkniga_voucher)"),
            QStringLiteral("where (kcgpn=:skipkcgpn) and (dokbroj1 like 'kr3:%') and ") + range
                + QStringLiteral(" and ((doleur<>0) or (pobeur<>0))"),
            QStringLiteral("union all select l.konto, l.edin, l.firma, l.svaluta, l.dolguva, l.pobaruva, 0, 0 from g"),
            QStringLiteral("straight_join gkniga l use index (gkniga_analytic) on (l.kcg=:kcg) and (l.konto=g.konto) and"
                           " (l.firma=g.firma) and (l.svaluta=g.svaluta) and (l.edin=g.edin)"),
            QStringLiteral("where (l.data>=:d1) and (l.data<=:d2) and (l.mes>=:mes1) and (l.mes<=:mes2) and"
                           " (l.doleur=0) and (l.pobeur=0) and not ((l.kcgpn=:skipkcgpn) and (l.dokbroj1 like 'kr3:%'))"),
            QStringLiteral("and ((substring(l.opis,1,14)='Курсни разлики') or (l.dokbroj1 like 'kr1:%') or"
                           " (l.dokbroj1 like 'kr4:%'))) a"),
            QStringLiteral("group by a.konto,a.edin,a.firma,a.svaluta) x"),
            QStringLiteral("left outer join firmi c on (c.kn_fgr=:kn_fgr) and (c.firma=x.firma)"),
            QStringLiteral("order by x.konto,x.svaluta,x.firma")};
}

// The currency test: the first line of the selection with a currency amount.
QStringList currencyTest()
{
    QStringList s{QStringLiteral("select 1 from gkniga a")};
    s << periodFilterLines();
    s << QStringLiteral("and ((a.doleur<>0) or (a.pobeur<>0)) limit 1");
    return s;
}

// The grouping and order lines, fixed texts chosen by the switches.
struct Lines {
    const char* group;
    const char* order;
};

Lines accountLines(bool byUnit)
{
    return byUnit ? Lines{"group by a.konto,a.edin) x", "order by x.konto,x.edin"}
                  : Lines{"group by a.konto) x", "order by x.konto"};
}

Lines accountCurrencyLines() { return {"group by a.konto,a.svaluta) x", "order by x.konto,x.svaluta"}; }

Lines partnerLines(bool byUnit, bool byNumber)
{
    if (byUnit)
        return {"group by a.konto,a.edin,a.firma) x",
                byNumber ? "order by x.konto,x.edin,x.firma" : "order by x.konto,x.edin,c.zbirno,x.firma"};
    return {"group by a.konto,a.firma) x", byNumber ? "order by x.konto,x.firma" : "order by x.konto,c.zbirno,x.firma"};
}

Lines partnerCurrencyLines(bool byUnit, bool byNumber)
{
    const char* group = byUnit ? "group by a.konto,a.edin,a.firma,a.svaluta) x" : "group by a.konto,a.firma,a.svaluta) x";
    if (byNumber)
        return {group, "order by x.konto,x.edin,x.firma,x.svaluta"};
    return {group, byUnit ? "order by x.konto,x.edin,c.zbirno,x.firma,x.svaluta"
                          : "order by x.konto,c.zbirno,x.firma,x.svaluta"};
}

void setLines(Query& q, const Lines& l)
{
    q.setSqlLine(GroupAt, QLatin1String(l.group));
    q.setSqlLine(OrderAt, QLatin1String(l.order));
}

QString str(const data::Dataset& ds, const char* f) { return ds.fieldByName(QLatin1String(f))->asString(); }
core::Currency money(const data::Dataset& ds, const char* f) { return ds.fieldByName(QLatin1String(f))->asCurrency(); }

} // namespace

Dm1Analytic::Dm1Analytic(data::Connection& conn, Dm1Reports& reports) : m_reports(reports)
{
    struct Def {
        Query* q;
        const char* name;
        bool partners;
    };
    for (const Def& d : {Def{&Qknan, "Qknan", false}, Def{&QDEVknan, "QDEVknan", false},
                         Def{&Qknanfir, "Qknanfir", true}, Def{&QDEVknanfir, "QDEVknanfir", true}}) {
        d.q->setObjectName(QLatin1String(d.name));
        d.q->setConnection(&conn);
        d.q->setReadOnly(true);
        d.q->setSql(statement(d.partners));
        d.q->addCalculatedField(QStringLiteral("konto_ime2"), FieldType::String, 120);
        if (d.partners) {
            d.q->onCalcFields = [this](data::Dataset& ds) { m_reports.printableName(ds); };
            continue;
        }
        d.q->addCalculatedField(QStringLiteral("sint"), FieldType::String, 3);
        d.q->addCalculatedField(QStringLiteral("gr"), FieldType::String, 1);
        d.q->onCalcFields = [this](data::Dataset& ds) {
            m_reports.printableName(ds);
            const QString konto = str(ds, "konto");
            ds.fieldByName("sint")->setAsString(konto.left(3));
            ds.fieldByName("gr")->setAsString(konto.left(1));
        };
    }
    setLines(QDEVknan, accountCurrencyLines());

    m_currencyTest.setObjectName(QStringLiteral("Qknantest"));
    m_currencyTest.setConnection(&conn);
    m_currencyTest.setReadOnly(true);
    m_currencyTest.setSql(currencyTest());
}

void Dm1Analytic::open(Query& q, const data::Session& session, const ReportContext& ctx, const ReportFilter& filter,
                       bool partners)
{
    bindPeriodFilter(q, UnitAt, ctx, filter, partners);
    q.setParam(QStringLiteral("kn_kgr"), session.kn_kgr());
    q.setParam(QStringLiteral("lng"), session.lng);
    if (partners)
        q.setParam(QStringLiteral("kn_fgr"), session.kn_fgr());
    q.open();
}

CardForm Dm1Analytic::settle(Query& denars, Query& currency, const data::Session& session, const ReportContext& ctx,
                             const ReportFilter& filter, const AnalyticOptions& opt, bool partners)
{
    m_reports.lng = session.lng;
    CardForm form;
    if (!opt.denonly) {
        bindPeriodFilter(m_currencyTest, TestUnitAt, ctx, filter, partners);
        m_currencyTest.open();
        form.currency = !m_currencyTest.isEmpty();
        m_currencyTest.close();
    }
    form.dataset = form.currency ? &currency : &denars;
    open(*form.dataset, session, ctx, filter, partners);
    return form;
}

CardForm Dm1Analytic::openByAccount(const data::Session& session, const ReportContext& ctx, const ReportFilter& filter,
                                    const AnalyticOptions& opt)
{
    setLines(Qknan, accountLines(opt.byUnit));
    CardForm form = settle(Qknan, QDEVknan, session, ctx, filter, opt, false);
    form.kluc = form.currency ? 21 : 22;
    form.layout = form.currency ? QStringLiteral("frxRQknan2") : QStringLiteral("frxRQknan");
    form.grid = form.currency ? QStringLiteral("DBGrid23") : QStringLiteral("DBGrid22");
    m_reports.locateStandard(session, form.kluc);
    return form;
}

CardForm Dm1Analytic::openByAccountPartner(const data::Session& session, const ReportContext& ctx,
                                           const ReportFilter& filter, const AnalyticOptions& opt)
{
    setLines(Qknanfir, partnerLines(opt.byUnit, opt.byNumber));
    QDEVknanfir.setSql(statement(true));   // the revaluation may have left its own
    setLines(QDEVknanfir, partnerCurrencyLines(opt.byUnit, opt.byNumber));
    CardForm form = settle(Qknanfir, QDEVknanfir, session, ctx, filter, opt, true);
    form.kluc = form.currency ? 24 : 23;
    form.layout = form.currency ? QStringLiteral("frxQknanfir2") : QStringLiteral("frxQknanfir");
    form.grid = form.currency ? QStringLiteral("DBGrid25") : QStringLiteral("DBGrid24");
    m_reports.locateStandard(session, form.kluc);
    return form;
}

Query& Dm1Analytic::openRevaluation(const data::Session& session, const QDate& from, const QDate& until,
                                   const QString& skipVoucher)
{
    // The corrections of payments and of invoices after advances ("kr1:",
    // "kr4:", described "курсна разлика ...") count as earlier differences
    // too: without them a balance already corrected would be corrected again.
    const ReportFilter filter;
    Query& q = QDEVknanfir;
    q.setSql(revaluationStatement());
    q.setParam(QStringLiteral("kcg"), session.kcg());
    q.setParam(QStringLiteral("k1"), QStringLiteral("1"));
    q.setParam(QStringLiteral("k2"), QStringLiteral("2999999"));
    q.setParam(QStringLiteral("d1"), from);
    q.setParam(QStringLiteral("d2"), until);
    q.setParam(QStringLiteral("mes1"), filter.mes1);
    q.setParam(QStringLiteral("mes2"), filter.mes2);
    q.setParam(QStringLiteral("skipkcgpn"), skipVoucher);
    q.setParam(QStringLiteral("kn_kgr"), session.kn_kgr());
    q.setParam(QStringLiteral("lng"), session.lng);
    q.setParam(QStringLiteral("kn_fgr"), session.kn_fgr());
    q.open();
    return q;
}

// ------------------------------------------------------------ workbooks

namespace {

const QString Debit = QStringLiteral("Долгува");
const QString Credit = QStringLiteral("Побарува");
const QString Balance = QStringLiteral("Салдо");
const QString UnitHeading = QStringLiteral("Дел.един");

// The denar amounts from column `at`, the balance as debit - credit.
void denarAmounts(LedgerWorkbook& wb, int row, int at, const data::Dataset& q)
{
    wb.amount(row, at, money(q, "dolguva"));
    wb.amount(row, at + 1, money(q, "pobaruva"));
    wb.amount(row, at + 2, money(q, "dolguva") - money(q, "pobaruva"));
}

// The currency block from column `at`: code, the three currency sums.
void currencyHeadings(LedgerWorkbook& wb, int at)
{
    wb.heading(2, at, QStringLiteral("Дев."), false);
    wb.heading(2, at + 1, QStringLiteral("Долгува дев"), false);
    wb.heading(2, at + 2, QStringLiteral("Побарува дев"), false);
    wb.heading(2, at + 3, QStringLiteral("Салдо дев"), false);
    wb.widths({{at + 1, 12}, {at + 2, 12}, {at + 3, 12}});
}

void currencyAmounts(LedgerWorkbook& wb, int row, int at, const data::Dataset& q)
{
    wb.text(row, at, str(q, "svaluta"));
    wb.amount(row, at + 1, money(q, "doleur"));
    wb.amount(row, at + 2, money(q, "pobeur"));
    wb.amount(row, at + 3, money(q, "saldo2"));
}

// Every row of `q` from sheet row 3, the dataset left on its first row.
template <typename Row>
void rowsOf(data::Dataset& q, Row&& write)
{
    int row = 3;
    q.disableControls();
    for (q.first(); !q.eof(); q.next(), ++row)
        write(row);
    q.first();
    q.enableControls();
}

} // namespace

QString exportAnalytic(data::Dataset& q, bool currency)
{
    LedgerWorkbook wb;
    wb.widths({{1, 35}, {3, 12}, {4, 12}, {5, 12}, {6, 4}});
    wb.heading(2, 1, QStringLiteral("Име на конто"));
    wb.heading(2, 2, QStringLiteral("Конто"));
    wb.heading(2, 3, Debit);
    wb.heading(2, 4, Credit);
    wb.heading(2, 5, Balance);
    if (currency) {
        currencyHeadings(wb, 6);
        wb.heading(2, 10, UnitHeading);
    } else {
        wb.heading(2, 6, UnitHeading);
    }
    wb.boldRow(2);
    rowsOf(q, [&](int row) {
        wb.text(row, 1, str(q, "konto_ime2").left(45));
        wb.text(row, 2, str(q, "konto"));
        denarAmounts(wb, row, 3, q);
        if (currency) {
            currencyAmounts(wb, row, 6, q);
            wb.text(row, 10, str(q, "edin"));
        } else {
            wb.text(row, 6, str(q, "edin"));
        }
    });
    return wb.save(QStringLiteral("Kovra_Analitiki"));
}

QString exportAnalyticPartners(data::Dataset& q, bool currency, int lng)
{
    LedgerWorkbook wb;
    wb.widths({{1, 8}, {2, 5}, {3, 35}, {4, 12}, {5, 12}, {6, 12}, {7, 8}});
    wb.heading(2, 1, QStringLiteral("Конто"));
    wb.heading(2, 2, QStringLiteral("Фирма"));
    wb.heading(2, 3, QStringLiteral("Име на фирма"));
    wb.heading(2, 4, Debit);
    wb.heading(2, 5, Credit);
    wb.heading(2, 6, Balance);
    if (currency) {
        currencyHeadings(wb, 7);
        wb.heading(2, 11, UnitHeading, false);
    } else {
        wb.heading(2, 7, QStringLiteral("Del.edin"));
    }
    wb.boldRow(2);
    const bool transliterate = currency && lng >= 2;
    rowsOf(q, [&](int row) {
        wb.text(row, 1, str(q, "konto"));
        wb.number(row, 2, q.fieldByName("firma")->asInteger());
        const QString name = str(q, "fir_ime").left(45);
        wb.text(row, 3, transliterate ? core::mb_en(name) : name);
        denarAmounts(wb, row, 4, q);
        if (currency) {
            currencyAmounts(wb, row, 7, q);
            wb.text(row, 11, str(q, "edin"));
        } else {
            wb.text(row, 7, str(q, "edin"));
        }
    });
    return wb.save(QStringLiteral("Kovra_Analitiki_Firmi"));
}

} // namespace kovra::ledger
