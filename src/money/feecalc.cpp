/*
 * Counts a client's documents, ledger lines, payrolls and assets over a period and turns the
 * counts into the quantities of its fee rows. count() fills a FeeCounts from the queries of
 * Dm6Money, and recalculate() takes each charged row's quantity from it through FeeCounts::of() or
 * prorates it with yearlyQuantity(). The methods that write check the right inside their
 * transaction and call reread() after it, so an open window shows what was stored. workOverview()
 * stands apart: it runs one query per client and hands its result to exportWorkOverview(). The
 * queries are shared, so each use closes and rebinds them first.
 */
#include "money/feecalc.h"

#include "data/fields.h"
#include "data/guard.h"
#include "data/sql.h"
#include "data/transaction.h"
#include "money/dm6_money.h"
#include "money/rights.h"
#include "office/workbook.h"

#include <cmath>

namespace kovra::money {

using core::Currency;
using data::Dataset;
using data::F;

namespace {

qint64 countOf(const Dataset& q, const char* f)
{
    // Read as a double and rounded, so a count or sum that arrives as a decimal still gives a
    // whole number.
    return std::llround(F(q, f)->value().toDouble());
}

void bindPeriod(data::Query& q, const QString& kcg, const QDate& d1, const QDate& d2)
{
    // The query may still be open from an earlier run; it is closed before the new parameters are
    // set, and the caller opens it again.
    q.close();
    q.setParam(QStringLiteral("kcg"), kcg);
    q.setParam(QStringLiteral("d1"), d1);
    q.setParam(QStringLiteral("d2"), d2);
}

} // namespace

// Maps the kind to a pointer to member, so one lookup replaces a chain of comparisons. Spaces
// around the kind are dropped, but case counts. A new count needs an entry here besides its field,
// or fee rows of that kind get 0.
qint64 FeeCounts::of(const QString& vid) const
{
    static const QHash<QString, qint64 FeeCounts::*> kinds{
        {QStringLiteral("plt"), &FeeCounts::plt},       {QStringLiteral("dp"), &FeeCounts::dp},
        {QStringLiteral("uvoz"), &FeeCounts::uvoz},     {QStringLiteral("mat"), &FeeCounts::mat},
        {QStringLiteral("uvoz0"), &FeeCounts::uvoz0},   {QStringLiteral("izvoz"), &FeeCounts::izvoz},
        {QStringLiteral("fakt"), &FeeCounts::fakt},     {QStringLiteral("rnal0"), &FeeCounts::rnal0},
        {QStringLiteral("rnal1"), &FeeCounts::rnal1},   {QStringLiteral("fddrk"), &FeeCounts::fddrk},
        {QStringLiteral("fddak"), &FeeCounts::fddak},   {QStringLiteral("fdvrk"), &FeeCounts::fdvrk},
        {QStringLiteral("fdvak"), &FeeCounts::fdvak},   {QStringLiteral("fdpif"), &FeeCounts::fdpif},
        {QStringLiteral("ppr"), &FeeCounts::ppr},       {QStringLiteral("plvrb"), &FeeCounts::plvrb},
        {QStringLiteral("ppo"), &FeeCounts::ppo},       {QStringLiteral("osnnab"), &FeeCounts::osnnab},
        {QStringLiteral("osnamo"), &FeeCounts::osnamo}};
    const auto it = kinds.constFind(vid.trimmed());
    return it == kinds.constEnd() ? 0 : this->*(it.value());
}

// The tests run in order and are case-sensitive: "DP" is upper case, the other kinds lower. A prd
// line from a warehouse "P1" gives plt, while the same line from "M1" matches nothing and ends as
// mat, like a document kind not named here.
QString goodsLineKind(const QString& dok, const QString& mag)
{
    if ((dok == QLatin1String("prd") || dok == QLatin1String("krcen")) && mag.startsWith(u'P'))
        return QStringLiteral("plt");
    if (dok == QLatin1String("DP"))
        return QStringLiteral("dp");
    if (dok == QLatin1String("uvoz"))
        return QStringLiteral("uvoz");
    // The empty kind matches no branch in count(), so these lines add nothing; without this test
    // they would fall through to mat.
    if (dok == QLatin1String("izvoz"))
        return QString();
    if (dok == QLatin1String("prp") || dok == QLatin1String("trbp"))
        return QStringLiteral("rnal1");
    return QStringLiteral("mat");
}

Currency yearlyQuantity(int vogodina, qint64 days)
{
    // 12 a year over 91 days is 1092 / 365 = 2.9918, and over 31 days 372 / 365 = 1.0192.
    const Currency q = Currency::fromUnits(qint64(vogodina) * days) / Currency::fromUnits(365);
    const Currency whole = Currency::fromUnits(q.roundToUnits());
    const Currency diff = q > whole ? q - whole : whole - q;
    // 2.9918 is 0.0082 from 3 and becomes 3; 1.0192 is 0.0192 from 1 and stays. The comparison is
    // strict, so a distance of exactly 0.01 keeps the fraction.
    return diff < Currency::fromString(QStringLiteral("0.01")) ? whole : q;
}

FeeCalculator::FeeCalculator(Dm6Money& dm, data::Session session) : m_dm(dm), m_session(std::move(session)) {}

// Runs five queries in turn, each closed before the next step. A count for which no row is found
// keeps its initial 0.
FeeCounts FeeCalculator::count(const QDate& d1, const QDate& d2)
{
    FeeCounts c;
    const QString kcg = m_session.kcg();
    auto say = [this](const QString& t) {
        if (status)
            status(t);
    };

    say(QStringLiteral("Ставки од документи ..."));
    data::Query& lines = m_dm.Qdok12;
    bindPeriod(lines, kcg, d1, d2);
    lines.open();
    for (lines.first(); !lines.eof(); lines.next()) {
        // The query groups lines by document kind and warehouse, and several groups can fall to
        // one kind, so the counts are added up and not assigned.
        const QString kind = goodsLineKind(F(lines, "dok")->asString(), F(lines, "mag")->asString());
        const qint64 n = countOf(lines, "broj");
        if (kind == QLatin1String("plt"))
            c.plt += n;
        else if (kind == QLatin1String("dp"))
            c.dp += n;
        else if (kind == QLatin1String("uvoz"))
            c.uvoz += n;
        else if (kind == QLatin1String("rnal1"))
            c.rnal1 += n;
        else if (kind == QLatin1String("mat"))
            c.mat += n;
    }
    lines.close();

    // Documents are counted apart from their lines: prp raises rnal0 here and rnal1 above. Kinds
    // not listed are passed over, with no fallback such as mat.
    data::Query& docs = m_dm.Qdok11;
    bindPeriod(docs, kcg, d1, d2);
    docs.open();
    for (docs.first(); !docs.eof(); docs.next()) {
        const QString dok = F(docs, "dok")->asString();
        const qint64 n = countOf(docs, "broj");
        if (dok == QLatin1String("uvoz"))
            c.uvoz0 += n;
        else if (dok == QLatin1String("izvoz"))
            c.izvoz += n;
        else if (dok == QLatin1String("isk"))
            c.fakt += n;
        else if (dok == QLatin1String("prp"))
            c.rnal0 += n;
    }
    docs.close();

    say(QStringLiteral("Ставки во финансово ..."));
    data::Query& gk = m_dm.Qgk;
    bindPeriod(gk, kcg, d1, d2);
    gk.open();
    // The ledger totals are five fields of one row, so the row that open() leaves current is read
    // without a loop.
    c.fddrk = countOf(gk, "gk1");
    c.fddak = countOf(gk, "gk2");
    c.fdvrk = countOf(gk, "gk3");
    c.fdvak = countOf(gk, "gk4");
    c.fdpif = countOf(gk, "gk5");
    gk.close();

    say(QStringLiteral("Плати ..."));
    data::Query& pl = m_dm.Qpl;
    pl.close();
    // Payrolls are keyed by kn_cli and the assets below by knig and client, not by kcg, so
    // bindPeriod() does not fit these two queries.
    pl.setParam(QStringLiteral("kn_cli"), m_session.kn_cli());
    pl.setParam(QStringLiteral("d1"), d1);
    pl.setParam(QStringLiteral("d2"), d2);
    pl.open();
    c.ppr = countOf(pl, "pl1");
    c.plvrb = countOf(pl, "pl2");
    c.ppo = countOf(pl, "pl3");
    pl.close();

    say(QStringLiteral("Основни средства ..."));
    data::Query& os = m_dm.Qos;
    os.close();
    os.setParam(QStringLiteral("knig"), m_session.knig);
    os.setParam(QStringLiteral("client"), m_session.client);
    os.setParam(QStringLiteral("d1"), d1);
    os.setParam(QStringLiteral("d2"), d2);
    os.open();
    // The order is crosswise to the struct: os1 goes to osnamo and os2 to osnnab.
    c.osnamo = countOf(os, "os1");
    c.osnnab = countOf(os, "os2");
    os.close();
    // An empty text clears the progress message.
    say(QString());
    return c;
}

void FeeCalculator::ensureRows()
{
    const int knig = m_session.knig;
    const int tmpl = Dm6Money::templateTenant();
    data::runTransaction(m_dm.connection(), [&](data::Connection& c) {
        data::guardWrite(c, data::WriteRule(m_session, feeCalculatorRight(), data::WriteScope::Any));
        // Copies price and yearly count from the template tenant's row of the same kind; the left
        // join keeps a kind the template lacks, with 0 for both. Rows already there are not
        // touched, so prices the tenant has set survive a repeated call.
        c.exec(data::Sql("insert into knig_calc1 (knig, vid, cena, vogodina) "
                         "select ?, k0.vid, coalesce(t.cena,0), coalesce(t.vogodina,0) from knig_calc0 k0 "
                         "left join knig_calc1 t on t.knig=? and t.vid=k0.vid "
                         "where not exists (select 1 from knig_calc1 k1 where k1.knig=? and k1.vid=k0.vid)",
                         {knig, tmpl, knig}));
        // Must follow the first insert, because it selects from knig_calc1 and would otherwise
        // miss the kinds just added. A new row starts with quantity 0 and coefficient 1.
        c.exec(data::Sql("insert into knig_calc2 (knig, client, vid, kol, dali, koef) "
                         "select k1.knig, ?, k1.vid, 0, if(coalesce(k0.opis,'')='',0,1), 1 from knig_calc1 k1 "
                         "left join knig_calc0 k0 on k0.vid=k1.vid "
                         "where k1.knig=? and not exists (select 1 from knig_calc2 k2 "
                         "where k2.knig=k1.knig and k2.client=? and k2.vid=k1.vid)",
                         {m_session.client, knig, m_session.client}));
    });
    reread();
}

void FeeCalculator::recalculate(const QDate& d1, const QDate& d2)
{
    // Counted before the transaction opens, so the row locks are not held while the long queries
    // run.
    const FeeCounts c = count(d1, d2);
    // Both end days belong to the period: 1 to 31 January is daysTo 30, plus 1, so 31 days.
    const qint64 days = d1.daysTo(d2) + 1;
    data::runTransaction(m_dm.connection(), [&](data::Connection& conn) {
        data::guardWrite(conn, data::WriteRule(m_session, feeCalculatorRight(), data::WriteScope::Any));
        struct Change {
            QVariant id;
            Currency kol;
        };
        std::vector<Change> changes;
        {
            // The rows are locked until the commit. The left join keeps a fee row whose price row
            // is absent; its yearly count reads as 0 and it is treated as a counted kind.
            data::ResultSet rs = conn.query(data::Sql(
                "select k2.idknig_calc2, k2.vid, coalesce(k1.vogodina,0) from knig_calc2 k2 "
                "left join knig_calc1 k1 on k1.knig=k2.knig and k1.vid=k2.vid "
                "where k2.knig=? and k2.client=? and k2.dali=1 for update",
                {m_session.knig, m_session.client}));
            while (rs.next()) {
                const int vogodina = rs.value(2).toInt();
                // A yearly count above 0 wins over the counted work. Otherwise the count is taken,
                // and a kind unknown to FeeCounts::of() has its stored quantity replaced by 0.
                changes.push_back({rs.value(0), vogodina > 0 ? yearlyQuantity(vogodina, days)
                                                             : Currency::fromUnits(c.of(rs.text(1)))});
            }
        }
        // The updates start once the result set above has gone out of scope, so no open cursor is
        // left on the connection.
        for (const Change& ch : changes)
            conn.exec(data::Sql("update knig_calc2 set kol=? where idknig_calc2=?", {QVariant::fromValue(ch.kol), ch.id}));
    });
    reread();
}

void FeeCalculator::reread()
{
    // With the calculator's list closed there is nothing to refresh, and opening it here would
    // load data no window asked for.
    if (!m_dm.Qknig_calc2.isActive())
        return;
    m_dm.openCalculator();
    m_dm.Qknig_calc2Total();
}

// Writes one value to all fee rows of the client, those with dali 0 included, unlike
// recalculate(). The column is chosen between two fixed statements and not pasted into the SQL; a
// name other than "kol" means koef.
void FeeCalculator::setColumn(const char* column, const Currency& value)
{
    const bool kol = QByteArrayView(column) == "kol";
    data::runTransaction(m_dm.connection(), [&](data::Connection& conn) {
        data::guardWrite(conn, data::WriteRule(m_session, feeCalculatorRight(), data::WriteScope::Any));
        conn.exec(data::Sql(kol ? "update knig_calc2 set kol=? where knig=? and client=?"
                                : "update knig_calc2 set koef=? where knig=? and client=?",
                            {QVariant::fromValue(value), m_session.knig, m_session.client}));
    });
    reread();
}

void FeeCalculator::zeroQuantities()
{
    setColumn("kol", Currency());
}

void FeeCalculator::resetCoefficients()
{
    setColumn("koef", Currency::fromUnits(1));
}

WorkOverview FeeCalculator::workOverview(const QDate& d1, const QDate& d2)
{
    WorkOverview w;
    QHash<QString, int> seen;
    // The client list is read to its end first, so its result set is closed before the query per
    // client starts.
    std::vector<std::pair<int, QString>> clients;
    {
        data::ResultSet rs = m_dm.connection().query(
            data::Sql("select client, cl_ime from clients where knig=? order by client", {m_session.knig}));
        while (rs.next())
            clients.push_back({rs.value(0).toInt(), rs.text(1)});
    }
    data::Query& q = m_dm.Qfin_op;
    for (const auto& [client, name] : clients) {
        if (status)
            status(QStringLiteral("%1 %2").arg(client).arg(name));
        // kcg() is taken from a copy of the session set to this client, which leaves the
        // calculator's own session on its client.
        data::Session s = m_session;
        s.client = client;
        bindPeriod(q, s.kcg(), d1, d2);
        q.setParam(QStringLiteral("knig"), m_session.knig);
        q.open();
        WorkRow row{client, name, {}};
        for (q.first(); !q.eof(); q.next()) {
            const QString user = F(q, "user_id")->asString();
            const qint64 n = countOf(q, "broj");
            // Skipped before the operator is registered, so an operator with nothing but zero
            // counts gets no column in the export.
            if (n == 0)
                continue;
            if (!seen.contains(user)) {
                seen.insert(user, int(w.operators.size()));
                w.operators.push_back({user, F(q, "user_ime")->asString()});
            }
            row.byOperator.push_back({user, n});
        }
        q.close();
        // Clients without work in the period are left out of the overview.
        if (!row.byOperator.empty())
            w.rows.push_back(std::move(row));
    }
    if (status)
        status(QString());
    return w;
}

QString FeeCalculator::exportWorkOverview(const WorkOverview& w, const QDate& d1, const QDate& d2,
                                          const std::function<QString(const QString&)>& translate, bool open)
{
    auto tr = [&](const QString& t) { return translate ? translate(t) : t; };
    office::Workbook wb;
    office::Sheet& sheet = wb.sheet(1);
    sheet.setColumnWidth(1, 5);
    sheet.setColumnWidth(2, 20);
    sheet.setValue(1, 1, tr(QStringLiteral("Преглед по клиенти и оператори за период")));
    // The leading apostrophe is the spreadsheet convention for text, meant to keep the period from
    // being read as a date or number.
    sheet.setValue(2, 1, QStringLiteral("'") + d1.toString(QStringLiteral("dd.MM.yyyy")) + u' ' +
                             d2.toString(QStringLiteral("dd.MM.yyyy")));
    sheet.setValue(4, 1, tr(QStringLiteral("Cl.#")));
    sheet.setValue(4, 2, tr(QStringLiteral("Клиент")));
    sheet.rowStyle(4).bold = true;
    QHash<QString, int> column;
    for (size_t k = 0; k < w.operators.size(); ++k) {
        // Columns 1 and 2 hold the client, so the first operator (k = 0) gets column 3. The map
        // then finds the column by user_id, since a client's row lists just the operators who
        // worked for it.
        column.insert(w.operators[k].first, int(k) + 3);
        sheet.setValue(4, int(k) + 3, w.operators[k].first + u'-' + w.operators[k].second);
    }
    // Row 5 stays empty between the headings in row 4 and the first client.
    int row = 6;
    for (const WorkRow& r : w.rows) {
        sheet.setValue(row, 1, r.client);
        sheet.setValue(row, 2, r.cl_ime);
        for (const auto& [user, n] : r.byOperator)
            sheet.setValue(row, column.value(user), n);
        ++row;
    }
    return wb.saveToTemp(QStringLiteral("Kovra_Realizacija po klienti i operatori.xlsx"),
                         open ? office::Workbook::Open::Yes : office::Workbook::Open::No);
}

} // namespace kovra::money
