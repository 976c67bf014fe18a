/*
 * Builds a client's annual accounts for one form set. prvRefresh brings the formula rows (xml01)
 * and value rows (xml02) in line with the registry definitions (xml00), then firstCalculation
 * evaluates the formulas into Mxml0. finalCalculation settles the level 1 finals in Qxml02, and
 * cumulatives computes the totals above them, level by level. verify, writeRegistryXml and
 * decision work from those finals. The steps share the datasets of m_dm and move their cursors, so
 * pending Qxml02 updates are applied before the stored values are read again.
 */
#include "statutory/annual.h"

#include "data/connection.h"
#include "data/fields.h"
#include "data/guard.h"
#include "data/sql.h"
#include "data/transaction.h"
#include "statutory/dm3_statutory.h"
#include "statutory/registryxml.h"
#include "statutory/xmlreturns.h"

#include <QDir>

#include <QHash>
#include <QSet>

namespace kovra::statutory {

using data::F;
using data::Sql;

namespace {

// The status callback is optional; an empty function is skipped, since calling it would throw.
void say(const std::function<void(const QString&)>& status, const QString& text)
{
    if (status)
        status(text);
}

// One registry row of xml00, read into memory so that the loop can write to xml01 and xml02 after
// the reading result set is closed.
struct Definition {
    int aop = 0;
    QString isp;
    // Level 1 is a plain position; levels above 1 are totals and are computed after the levels
    // below them.
    int nivo = 1;
    QString formula;
    // Registry code; when empty, the position gets no formula or value row.
    QString caop;
    // 1 means the final may not be negative: finalCalculation stores 0 instead.
    int nnula = 0;
};

} // namespace

// A missing client or a blank or non-numeric form set gives 0, which prvRefresh refuses.
int AnnualAccounts::formSet() const
{
    const data::Session s = m_dm.session();
    return m_conn.scalar(Sql("select obrazec from clients where knig=? and client=?", {s.knig, s.client}))
        .toString()
        .trimmed()
        .toInt();
}

// Can be run repeatedly: it adds what is missing, rewrites only formulas that changed and deletes
// what the registry no longer supports, then reloads the datasets and runs the first calculation.
// Value rows carry no form set, so after a client moves from 450 to 550 the rows whose position is
// not defined in 550 are deleted. The returned counts cover the row changes only.
Preparation AnnualAccounts::prvRefresh(int obrazec, const std::function<void(const QString&)>& status)
{
    if (obrazec == 0)
        throw AnnualError(QStringLiteral("Задолжително внесети тип на образец 450,550"));
    const data::Session s = m_dm.session();
    const QString kcg = s.kcg();
    Preparation result;
    data::RetryRule rule;
    // Two workstations preparing one tenant: the second finds the rows the
    // first made and runs again.
    rule.raceKeys = {"xml01_position", QStringLiteral("xml02_position"), QStringLiteral("xml03_client_year")};
    data::runTransaction(m_conn, [&](data::Connection& c) {
        // Counted in a local that starts at zero on each attempt, so a rerun after a race does not
        // add to the counts of the attempt that was rolled back.
        Preparation p;
        data::guardWrite(c, m_dm.writeRule());
        // Inserts the year's header row only if it is absent, so values already held in an
        // existing row survive.
        c.exec(Sql("insert into xml03 (knig, client, godina, kcg) select ?, ?, ?, ? from dual"
                   " where not exists (select 1 from xml03 where kcg=?)",
                   {s.knig, s.client, s.godina, kcg, kcg}));

        std::vector<Definition> defs;
        {
            data::ResultSet rs = c.query(Sql("select aop, isp, nivo, formula, caop, nnula from xml00"
                                             " where obrazec=? and godina=? order by aop, isp",
                                             {obrazec, s.godina}));
            while (rs.next())
                defs.push_back({rs.value(0).toInt(), rs.text(1), rs.value(2).toInt(), rs.text(3), rs.text(4),
                                rs.value(5).toInt()});
        }
        // The row's id and its current formula, kept in step with the table so the comparison
        // below sees what is stored.
        struct Formula {
            qint64 id = 0;
            QString formula2;
        };
        QHash<QString, Formula> formulas;
        {
            data::ResultSet rs = c.query(Sql("select idxml01, aop, isp, formula2 from xml01"
                                             " where knig=? and obrazec=? and godina=? order by aop, isp, idxml01",
                                             {s.knig, obrazec, s.godina}));
            while (rs.next()) {
                const QString key = Dm3Statutory::aopisp(rs.value(1).toInt(), rs.text(2));
                // With duplicate rows the lowest idxml01 wins, the same row the clean-up below
                // keeps; updating another one would lose the formula.
                if (!formulas.contains(key))
                    formulas.insert(key, {rs.value(0).toLongLong(), rs.text(3)});
            }
        }
        // Last year's formulas, used as the starting point for positions that have none this year.
        QHash<QString, QString> lani;
        {
            data::ResultSet rs = c.query(Sql("select aop, isp, formula2 from xml01"
                                             " where knig=? and obrazec=? and godina=? order by aop, isp, idxml01",
                                             {s.knig, obrazec, s.godina - 1}));
            while (rs.next()) {
                const QString key = Dm3Statutory::aopisp(rs.value(0).toInt(), rs.text(1));
                if (!lani.contains(key))
                    lani.insert(key, rs.text(2));
            }
        }
        QSet<QString> values;
        {
            data::ResultSet rs = c.query(Sql("select aop, isp from xml02 where kcg=?", {kcg}));
            while (rs.next())
                values.insert(Dm3Statutory::aopisp(rs.value(0).toInt(), rs.text(1)));
        }

        for (const Definition& d : defs) {
            // A position without a registry code keeps no rows (the clean-up
            // below removes those made earlier).
            if (d.caop.isEmpty())
                continue;
            const QString key = Dm3Statutory::aopisp(d.aop, d.isp);
            auto f = formulas.find(key);
            if (f == formulas.end()) {
                c.exec(Sql("insert into xml01 (knig, obrazec, godina, aop, isp, nnula) values (?, ?, ?, ?, ?, ?)",
                           {s.knig, obrazec, s.godina, d.aop, d.isp, d.nnula}));
                // The new id must be read before any other insert on this connection. The formula
                // starts empty, so the choice below fills it through the update.
                f = formulas.insert(key, {qint64(c.lastInsertId()), QString()});
                ++p.formulasAdded;
            }
            if (!values.contains(key)) {
                c.exec(Sql("insert into xml02 (knig, client, godina, kcg, aop, isp) values (?, ?, ?, ?, ?, ?)",
                           {s.knig, s.client, s.godina, kcg, d.aop, d.isp}));
                values.insert(key);
                ++p.valuesAdded;
            }
            // Order of choice for a level 1 position: its own formula, then last year's, then the
            // registry's up to the first comma. With nothing stored in either year, a registry
            // formula "A,B" gives "A"; with "C" from last year it gives "C". A total skips this
            // and takes the registry text whole, replacing any local change.
            QString formula2 = f->formula2;
            const QString last = lani.value(key);
            if (!last.isEmpty() && formula2.isEmpty())
                formula2 = last;
            // A total always takes the registry's formula.
            if (d.nivo > 1)
                formula2 = d.formula;
            if (formula2.isEmpty() && !d.formula.isEmpty())
                formula2 = d.formula.section(u',', 0, 0);
            if (formula2 != f->formula2) {
                c.exec(Sql("update xml01 set formula2=? where idxml01=?", {formula2, f->id}));
                f->formula2 = formula2;
            }
        }

        // Formula rows of positions without a registry code, and the later
        // of two rows of one position.
        p.formulasDeleted += int(c.exec(Sql(
            "delete a from xml01 a inner join xml00 b on (b.obrazec=a.obrazec) and (b.godina=a.godina)"
            " and (b.aop=a.aop) and (b.isp=a.isp)"
            " where a.knig=? and a.obrazec=? and a.godina=? and b.caop=''",
            {s.knig, obrazec, s.godina})));
        // The self-join matches a row with any twin of smaller id, so of ids 4, 7 and 9 for one
        // position 7 and 9 go and 4 stays.
        p.formulasDeleted += int(c.exec(Sql(
            "delete a from xml01 a inner join xml01 b on (b.knig=a.knig) and (b.obrazec=a.obrazec)"
            " and (b.godina=a.godina) and (b.aop=a.aop) and (b.isp=a.isp) and (b.idxml01<a.idxml01)"
            " where a.knig=? and a.obrazec=? and a.godina=?",
            {s.knig, obrazec, s.godina})));
        // Value rows of positions the registry no longer defines this year.
        p.valuesDeleted += int(c.exec(Sql(
            "delete from xml02 where kcg=? and not exists (select 1 from xml00 b where b.obrazec=? and b.godina=?"
            " and b.aop=xml02.aop and b.isp=xml02.isp and b.caop<>'')",
            {kcg, obrazec, s.godina})));
        // The same rule for value rows: the one with the smallest idxml02 remains.
        p.valuesDeleted += int(c.exec(Sql(
            "delete a from xml02 a inner join xml02 b on (b.kcg=a.kcg) and (b.aop=a.aop) and (b.isp=a.isp)"
            " and (b.idxml02<a.idxml02) where a.kcg=?",
            {kcg})));
        // Handed out at the end of the attempt, so an attempt that stops earlier leaves no counts
        // behind.
        result = p;
    }, rule);

    // The datasets on the rows just made.
    m_dm.Qxml_dejnosti.close();
    m_dm.Qxml_dejnosti.open();
    data::reopen(m_dm.Qxml03, {{"kcg", kcg}});
    data::reopen(m_dm.Qxml01L, {{"knig", s.knig}, {"obrazec", obrazec},
                                {"lani", s.godina - 1}});
    data::reopen(m_dm.Qxml00, {{"obrazec", obrazec}, {"godina", s.godina}});
    data::reopen(m_dm.Qxml01, {{"knig", s.knig}, {"obrazec", obrazec},
                               {"godina", s.godina}});
    m_dm.Qxml02.close();
    data::reopen(m_dm.Qxml02, {{"kcg", kcg}});

    // One first-calculation row per position.
    data::MemTable& M = m_dm.Mxml0;
    // Controls are detached while the table is refilled, so bound views do not follow each append.
    // firstCalculation later finds these rows by position, and a position without one stores
    // nothing.
    M.disableControls();
    M.emptyTable();
    for (m_dm.Qxml00.first(); !m_dm.Qxml00.eof(); m_dm.Qxml00.next()) {
        M.append();
        F(M, "aop")->setAsInteger(F(m_dm.Qxml00, "aop")->asInteger());
        F(M, "isp")->setAsString(F(m_dm.Qxml00, "isp")->asString());
        M.post();
    }
    M.enableControls();
    m_dm.Qxml00.first();
    // Marks the client and year these datasets belong to; ensureFirstCalculation compares it with
    // the session.
    m_dm.firstKcg = kcg;

    firstCalculation(status);
    return result;
}

// Loads the balances, fills the trial balance Mzlist, then evaluates the level formulas into
// Mxml0. It expects the datasets as prvRefresh leaves them; with Qxml01 closed only the balances
// and trial balance are renewed.
void AnnualAccounts::firstCalculation(const std::function<void(const QString&)>& status)
{
    const data::Session s = m_dm.session();
    Period period;
    period.kcg = s.kcg();
    // The previous year's key, used both for the comparative balances and for last year's finals
    // in Qxml02b.
    period.kcgPret = s.kcgOf(s.godina - 1);
    period.d1 = QDate(s.godina, 1, 1);
    period.d2 = m_dm.d2();
    // The closing voucher separates the balances before closing from those after it; a missing or
    // empty value falls back to the default number.
    period.znalog = m_conn.scalar(Sql("select znalog from xml03 where kcg=?", {period.kcg})).toString();
    if (period.znalog.isEmpty())
        period.znalog = QStringLiteral("90-0001");

    say(status, QStringLiteral("Фаза 1"));
    data::reopen(m_dm.Qxml02b, {{"kcg2", period.kcgPret}});
    say(status, QStringLiteral("Фаза 2"));
    m_dm.balances.load(period);

    // The trial balance: 3- and 2-character groups, before and after the
    // closing voucher, in whole denars.
    data::MemTable& Z = m_dm.Mzlist;
    Z.disableControls();
    Z.setFiltered(false);
    Z.emptyTable();
    // Per group: debit and credit before closing in slots 0 and 1, after closing in 2 and 3. A
    // group found in only some of the lists keeps default amounts in the others.
    QHash<QString, std::array<core::Currency, 4>> rows;
    const YearLists& cur = m_dm.balances.current();
    // The slot is where a list's debit goes, with the credit next to it: sin1 and gr1 fill 0 and
    // 1, sin1a and gr1a fill 2 and 3. Group keys of both lengths share one map.
    for (const auto& [list, slot] : {std::pair{&cur.sin1, 0}, {&cur.gr1, 0}, {&cur.sin1a, 2}, {&cur.gr1a, 2}})
        for (auto it = list->cbegin(); it != list->cend(); ++it) {
            auto& r = rows[it.key()];
            r[slot] = it->dolguva;
            r[slot + 1] = it->pobaruva;
        }
    for (auto it = rows.cbegin(); it != rows.cend(); ++it) {
        Z.append();
        F(Z, "sint")->setAsString(it.key());
        F(Z, "dolguva")->setAsLargeInt(it.value()[0].roundToUnits());
        F(Z, "pobaruva")->setAsLargeInt(it.value()[1].roundToUnits());
        F(Z, "dolguva0")->setAsLargeInt(it.value()[2].roundToUnits());
        F(Z, "pobaruva0")->setAsLargeInt(it.value()[3].roundToUnits());
        Z.post();
    }
    Z.first();
    Z.enableControls();

    // Level by level: a total sees the lower levels and the positions of its
    // own level before it. The run is kept aside until every formula went
    // through, so a formula that stops leaves Mxml0 as it was.
    data::Query& Q = m_dm.Qxml01;
    if (!Q.isActive())
        return;
    QHash<QString, AopResult> run;
    // The engine is given this map, so results inserted below are available to later formulas; the
    // map must outlive the engine.
    const AopEngine engine = m_dm.engine(&run);
    const int nivoCol = Q.fieldByName(QStringLiteral("nivo"))->index();
    const int aopCol = Q.fieldByName(QStringLiteral("aop"))->index();
    const int ispCol = Q.fieldByName(QStringLiteral("isp"))->index();
    const int formulaCol = Q.fieldByName(QStringLiteral("formula2"))->index();
    const int caopCol = Q.fieldByName(QStringLiteral("caop"))->index();
    // Rows are rescanned for each level, so a level 3 total standing above its level 2 parts in
    // the dataset is still computed after them. Rows with a level outside 1 to 6 are not computed.
    for (int nivo = 1; nivo <= 6; ++nivo) {
        for (int row = 0; row < Q.recordCount(); ++row) {
            if (Q.valueAt(row, nivoCol).toInt() != nivo)
                continue;
            const int aop = Q.valueAt(row, aopCol).toInt();
            const QString isp = Q.valueAt(row, ispCol).toString();
            const QString formula = Q.valueAt(row, formulaCol).toString();
            say(status, QStringLiteral("%1 %2 %3").arg(nivo).arg(aop).arg(isp));
            try {
                run.insert(Dm3Statutory::aopisp(aop, isp), engine.parsiraj(nivo, formula, isp));
            } catch (const core::KovraError& e) {
                // Rethrown with the registry code, position and formula, so the operator can find
                // the formula that stopped the run.
                throw AnnualError(QStringLiteral("АОП %1%2 (%3), формула \"%4\": %5")
                                      .arg(Q.valueAt(row, caopCol).toString(), isp.isEmpty() ? QString() : u' ' + isp)
                                      .arg(aop)
                                      .arg(formula, e.text()));
            }
        }
    }
    data::MemTable& M = m_dm.Mxml0;
    M.disableControls();
    for (auto it = run.cbegin(); it != run.cend(); ++it) {
        if (!M.locate(QStringLiteral("aopisp"), it.key()))
            continue;   // a position without a first-calculation row stores nothing
        M.edit();
        F(M, "tekovna")->setAsLargeInt(it->value);
        // The text of the calculation is cut to 200 characters; the value beside it is complete.
        F(M, "presmetka")->setAsString(it->presmetka.left(200));
        // Last year's final for the same position becomes this year's comparative figure; without
        // such a row minata stays as it was.
        const QVariant lani = m_dm.Qxml02b.lookup(QStringLiteral("aopisp"), it.key(), QStringLiteral("tekovna3"));
        if (!lani.isNull())
            F(M, "minata")->setAsLargeInt(lani.toLongLong());
        M.post();
    }
    M.enableControls();
    // An empty text clears the progress message.
    say(status, QString());
}

// Computes the finals of the current Qxml02 row, if it belongs to the given level, and writes them
// to the database at once. The caller positions the cursor and must go through the levels in
// rising order.
void AnnualAccounts::parsiraj2(int nivo, const std::function<void(const QString&)>& status)
{
    data::Query& Q = m_dm.Qxml02;
    const QString formula = F(Q, "formula")->asString();
    const QString isp = F(Q, "isp")->asString();
    say(status, QStringLiteral("%1 %2").arg(nivo).arg(F(Q, "aop")->asInteger()));
    if (F(Q, "nivo")->asInteger() != nivo)
        return;
    // Reopened for each total: the previous one's updates have been applied by then, so the reread
    // includes it.
    data::reopen(m_dm.Qxml02a, {{"kcg", m_dm.session().kcg()}});
    FinalResult r;
    try {
        r = m_dm.engine().parsiraj2(formula, isp, F(Q, "nnula")->asInteger() == 1);
    } catch (const core::KovraError& e) {
        throw AnnualError(QStringLiteral("АОП %1 (%2), формула \"%3\": %4")
                              .arg(F(Q, "caop")->asString())
                              .arg(F(Q, "aop")->asInteger())
                              .arg(formula, e.text()));
    }
    // A row that cannot be edited keeps its finals, and the caller goes on with the next one.
    if (!data::startEdit(Q))
        return;
    F(Q, "tekovna3")->setAsLargeInt(r.tekovna3);
    F(Q, "minata3")->setAsLargeInt(r.minata3);
    Q.post();
    // Applied per row, not at the end of the level, because a later total of the same level may
    // use this one.
    Q.applyUpdates();
}

// Reruns the preparation when the session's client or year is not the one last prepared, or when
// Qxml02 has been closed. This lets the final calculation be started without running the first one
// by hand.
void AnnualAccounts::ensureFirstCalculation(const std::function<void(const QString&)>& status)
{
    if (m_dm.firstKcg != m_dm.session().kcg() || !m_dm.Qxml02.isActive())
        prvRefresh(formSet(), status);
}

// Settles the level 1 positions directly and leaves the higher levels to cumulatives, which needs
// the level 1 finals stored first.
void AnnualAccounts::finalCalculation(bool withFirst, const std::function<void(const QString&)>& status)
{
    ensureFirstCalculation(status);
    say(status, QStringLiteral("Фаза 1"));
    data::Query& Q = m_dm.Qxml02;
    for (Q.first(); !Q.eof(); Q.next()) {
        if (F(Q, "nivo")->asInteger() != 1)
            continue;
        const bool nnula = F(Q, "nnula")->asInteger() == 1;
        // A nonzero direct figure wins; zero counts as absent and, with withFirst, gives way to
        // the first calculation. The nnula rule comes last and so covers both sources: direct 0
        // and first -50 give 0 with nnula and -50 without, while direct 120 stays 120.
        auto final = [&](const char* direct, const char* first) {
            qint64 v = F(Q, direct)->asLargeInt();
            if (v == 0 && withFirst)
                v = F(Q, first)->asLargeInt();
            return nnula && v < 0 ? 0 : v;
        };
        const qint64 tekovna3 = final("tekovna2", "tekovna0");
        const qint64 minata3 = final("minata2", "minata0");
        if (!data::startEdit(Q))
            throw AnnualError(QStringLiteral("АОП %1 не може да се менува").arg(F(Q, "caop")->asString()));
        F(Q, "tekovna3")->setAsLargeInt(tekovna3);
        F(Q, "minata3")->setAsLargeInt(minata3);
        Q.post();
    }
    // Plain positions do not read each other's finals here, so one write after the loop is enough.
    Q.applyUpdates();
    Q.first();
    cumulatives(status);
}

// Can be called alone after finals were changed by hand: it stores the pending edits, then
// recomputes the totals of levels 2 to 6 and returns to the first row.
void AnnualAccounts::cumulatives(const std::function<void(const QString&)>& status)
{
    say(status, QStringLiteral("Фаза 2"));
    data::Query& Q = m_dm.Qxml02;
    if (!Q.isActive())
        return;
    Q.applyUpdates();
    for (int nivo = 2; nivo <= 6; ++nivo) {
        // Each level walks the whole dataset again, so the totals do not depend on the order of
        // its rows.
        for (Q.first(); !Q.eof(); Q.next())
            if (F(Q, "nivo")->asInteger() == nivo)
                parsiraj2(nivo, status);
    }
    Q.first();
    say(status, QString());
}

// Evaluates one comparison such as "201+223=244", with each position replaced by its value and
// both sides computed as whole numbers. Throws AnnualError with the condition quoted when it
// cannot be read, so a malformed rule is told apart from one that is false.
bool AnnualAccounts::bexpr(const QString& uslov, bool absolute) const
{
    const AopEngine engine = m_dm.engine();
    QString left;
    QString right;
    QString relation;
    QString run;
    // Digits are gathered until another character ends the run, because the run's length decides
    // its meaning: 99 stays a number, while 100 is looked up as a position.
    auto endRun = [&](QString& side) {
        if (run.isEmpty())
            return;
        // Three digits name a position; any other run is a number as written.
        side += run.size() == 3 ? engine.vratiAop21(run, QString()) : run;
        run.clear();
    };
    // For "201+223=244" the plus closes 201 into the left side, the equals sign closes 223 there
    // and starts the relation, and the end of the text leaves 244 for the last endRun on the
    // right.
    for (const QChar c : uslov) {
        if (c.isDigit()) {
            run += c;
        } else if (c == u'<' || c == u'>' || c == u'=') {
            endRun(left);
            relation += c;
        } else {
            QString& side = relation.isEmpty() ? left : right;
            endRun(side);
            side += c;
        }
    }
    endRun(right);
    const QString op = relation.trimmed();
    static const QStringList Operators = {QStringLiteral("="), QStringLiteral("<"), QStringLiteral("<="),
                                          QStringLiteral(">"), QStringLiteral(">="), QStringLiteral("<>")};
    // The collected characters must form one of the six relations exactly, so "=<" and a condition
    // without a relation are both refused.
    if (!Operators.contains(op))
        throw AnnualError(QStringLiteral("\"%1\": нема споредба (=, <, <=, >, >=, <>)").arg(uslov));
    if (left.trimmed().isEmpty() || right.trimmed().isEmpty())
        throw AnnualError(QStringLiteral("\"%1\": недостасува страна од споредбата").arg(uslov));
    qint64 l = 0;
    qint64 r = 0;
    try {
        l = AopEngine::evaluateWhole(left);
        r = AopEngine::evaluateWhole(right);
    } catch (const core::KovraError& e) {
        throw AnnualError(QStringLiteral("\"%1\": %2").arg(uslov, e.text()));
    }
    // Only the results of the two sides lose their sign, not the positions inside them: -5 = 5
    // then holds.
    if (absolute) {
        l = std::abs(l);
        r = std::abs(r);
    }
    if (op == u"=")
        return l == r;
    if (op == u"<")
        return l < r;
    if (op == u"<=")
        return l <= r;
    if (op == u">")
        return l > r;
    if (op == u">=")
        return l >= r;
    return l != r;
}

// Runs the form set's xml_test rules and then, for the form sets listed below, a revenue check.
// With onlyErrors passed rules are left out of lines but still count towards allPassed.
AnnualAccounts::Verification AnnualAccounts::verify(bool onlyErrors, bool absolute)
{
    const QString Ok = QStringLiteral("Ok      ");
    const QString No = QStringLiteral("    No  ");
    const data::Session s = m_dm.session();
    // Pending edits are stored before Qxml02a is reopened, so the rules test the finals as they
    // now stand.
    if (m_dm.Qxml02.isActive())
        m_dm.Qxml02.applyUpdates();
    data::reopen(m_dm.Qxml02a, {{"kcg", s.kcg()}});
    const int obrazec = formSet();
    Verification v;

    struct Rule {
        QString pravilo, opis, u1, u2, u3, t;
    };
    std::vector<Rule> rules;
    {
        // Spaces are removed so that a condition holding only blanks counts as absent when the
        // form of the rule is chosen.
        auto bare = [](QString text) { return text.remove(u' '); };
        data::ResultSet rs = m_conn.query(Sql("select pravilo, opis, uslov1, uslov2, uslov3, togas from xml_test"
                                              " where godina=? and obrazec=? order by pravilo",
                                              {s.godina, obrazec}));
        while (rs.next())
            rules.push_back({rs.text(0), rs.text(1), bare(rs.text(2)), bare(rs.text(3)), bare(rs.text(4)),
                             bare(rs.text(5))});
    }
    for (const Rule& r : rules) {
        bool passed = true;
        QString error;
        try {
            auto holds = [&](const QString& u) { return bexpr(u, absolute); };
            // Which conditions are present decides the form: uslov1 alone must hold, while with
            // togas the rule reads "if all conditions hold, togas must hold too". For "201>0" with
            // togas "207>0", 201 = 500 and 207 = 0 fail, but 201 = 0 passes without togas being
            // evaluated. A rule without uslov1 passes.
            const bool u2 = !r.u2.isEmpty(), u3 = !r.u3.isEmpty(), t = !r.t.isEmpty();
            if (r.u1.isEmpty())
                passed = true;
            else if (!u2 && !u3 && !t)
                passed = holds(r.u1);
            else if (t && !u2 && !u3)
                passed = !(holds(r.u1) && !holds(r.t));
            else if (t && u2 && !u3)
                passed = !(holds(r.u1) && holds(r.u2) && !holds(r.t));
            else if (t && u2 && u3)
                passed = !(holds(r.u1) && holds(r.u2) && holds(r.u3) && !holds(r.t));
        } catch (const core::KovraError& e) {
            // A rule that does not read is shown as failed, with the reason.
            passed = false;
            error = QStringLiteral(" (правилото не може да се провери: %1)").arg(e.text());
        }
        v.allPassed = v.allPassed && passed;
        if (!onlyErrors || !passed)
            v.lines << (passed ? Ok : No) + r.pravilo + QStringLiteral("  ") + r.opis + error;
        if (!passed)
            v.failed << r.pravilo;
    }

    // The activities' revenue against the revenue positions of the set.
    QString positions, rule, caption;
    if (obrazec == 450) {
        positions = QStringLiteral("201+223+244");
        rule = QStringLiteral("2901");
        caption = QStringLiteral("Вкупни приходи од СПД образец=201+223+244");
    } else if (obrazec == 540) {
        positions = QStringLiteral("250");
        rule = QStringLiteral("5901");
        caption = QStringLiteral("Вкупни приходи од СПД образец=250");
    } else if (obrazec == 550) {
        positions = QStringLiteral("001");
        rule = QStringLiteral("6901");
        caption = QStringLiteral("Вкупни приходи од СПД образец=01");
    }
    if (!positions.isEmpty()) {
        const AopEngine engine = m_dm.engine();
        QString text;
        // Builds one sum from the position values and evaluates it like a rule's side: 100, 0 and
        // 50 make 150, and the activities' four revenue amounts must come to exactly that.
        for (const QString& p : positions.split(u'+'))
            text += (text.isEmpty() ? QString() : QStringLiteral("+")) + engine.vratiAop21(p, QString());
        const qint64 finals = AopEngine::evaluateWhole(text);
        const qint64 revenue = m_conn.scalar(Sql("select prihod0 + prihod1 + prihod2 + prihod3 from xml03 where kcg=?",
                                                 {s.kcg()}))
                                   .toLongLong();
        const bool equal = finals == revenue;
        v.allPassed = v.allPassed && equal;
        v.lines << (equal ? Ok : No) + rule + QStringLiteral("  ") + caption;
    }

    // The closing message goes to lines on success and to failed otherwise, so failed ends with a
    // blank entry and a message after the rule codes.
    if (v.allPassed)
        v.lines << QString() << QStringLiteral(" Ви честитаме, сите тестови се во ред, може да креирате XML фајл");
    else
        v.failed << QString() << QStringLiteral(" Има тестови кои НЕ поминуваат !");
    return v;
}

// Returns the path of the saved file, or an empty string when no document could be built; then
// nothing is saved and `text` is left untouched.
QString AnnualAccounts::writeRegistryXml(QString* text)
{
    // The input is read through the connection, so edits still held in the dataset must be stored
    // first or the file would lack them.
    if (m_dm.Qxml02.isActive())
        m_dm.Qxml02.applyUpdates();
    const RegistryInput in = readRegistryInput(m_conn, m_dm.session());
    const std::optional<office::XmlDocument> doc = registryDocument(in);
    if (!doc)
        return {};
    // Filled before saving, so the caller has the document's text even if the save throws.
    if (text)
        *text = QString::fromUtf8(doc->toBytes());
    const QString folder = clientFolder(returnRoot(ReturnFolder::AnnualAccounts), in.godina, in.client, in.cl_ime);
    const QString path = QDir(folder).filePath(registryFileName(in.obrazec));
    doc->save(path);
    return path;
}

// Collects the figures and captions for the decision on the year's result. Only form sets 450 and
// 550 are covered; another one returns a default Decision.
Decision AnnualAccounts::decision(int obrazec) const
{
    Decision d;
    // The final of the first value row whose registry code begins with the
    // code; a code without a row counts 0.
    auto fin = [this](const QString& code) -> qint64 {
        // Read by row number, so the dataset's cursor and any bound view stay where they are. With
        // Qxml02 closed every figure is 0.
        data::Query& Q = m_dm.Qxml02;
        if (!Q.isActive())
            return 0;
        const int caop = Q.fieldByName(QStringLiteral("caop"))->index();
        const int tek = Q.fieldByName(QStringLiteral("tekovna3"))->index();
        for (int row = 0; row < Q.recordCount(); ++row)
            if (Q.valueAt(row, caop).toString().startsWith(code))
                return Q.valueAt(row, tek).toLongLong();
        return 0;
    };
    QString loss1, loss4, profit1, profit4;
    if (obrazec == 450) {
        d.prihodi = fin(QStringLiteral("201")) + fin(QStringLiteral("223"));
        d.rashodi = fin(QStringLiteral("207")) + fin(QStringLiteral("234"));
        d.danok = fin(QStringLiteral("252"));
        d.opis3 = QStringLiteral("4. Данок на добивка");
    } else if (obrazec == 550) {
        d.prihodi = fin(QStringLiteral("001"));
        d.rashodi = fin(QStringLiteral("006"));
        d.danok = fin(QStringLiteral("131"));
        d.opis3 = QStringLiteral("4. Данок на доход");
    } else {
        return d;
    }
    // The comparison picks the captions and keeps the difference non-negative; equal amounts count
    // as a profit of 0. For form set 550 the position read below replaces the amount, but the
    // captions stay as chosen here.
    if (d.rashodi > d.prihodi) {
        d.opis1 = QStringLiteral("3. Остварена загуба пред оданочување (2-1)");
        d.opis4 = QStringLiteral("5. Остварена загуба по оданочување (3-4)");
        d.rezultat = d.rashodi - d.prihodi;
    } else {
        d.opis1 = QStringLiteral("3. Остварена добивка пред оданочување (1-2)");
        d.opis4 = QStringLiteral("5. Остварена добивка по оданочување (3-4)");
        d.rezultat = d.prihodi - d.rashodi;
    }
    // Form set 550 files its result as a position of its own.
    if (obrazec == 550)
        d.rezultat = fin(QStringLiteral("023"));
    // Income 1000 and expenses 700 in form set 450 give a result of 300; with tax of 30 the net is
    // 270.
    d.neto = d.rezultat - d.danok;
    return d;
}

} // namespace kovra::statutory
