/*
 * Carries out single operator commands on the open statutory datasets: formulas and header values
 * are edited and posted in place, while deletions first collect ids from a dataset and then go
 * through deleteRows as SQL. The employee average and the choice of formula rows to delete are
 * plain functions, fed with values read beforehand. Commands that change formula rows refresh the
 * query afterwards, except renewForm38, which hands over to prvRefresh to rebuild the rows and
 * recalculate.
 */
#include "statutory/annualcommands.h"

#include "data/connection.h"
#include "data/fields.h"
#include "data/guard.h"
#include "data/sql.h"
#include "data/transaction.h"
#include "statutory/annual.h"
#include "statutory/dm3_statutory.h"

#include <QStringList>

namespace kovra::statutory {

using data::F;
using data::Sql;

namespace {

const char* sourceField(FormulaSource from)
{
    switch (from) {
    case FormulaSource::Starting:
        return "formula0";
    case FormulaSource::Recommended:
        return "formula3";
    case FormulaSource::LastYear:
        return "formula_lani";
    }
    return "formula0";
}

bool takes(const data::Dataset& ds, FormulaRows rows)
{
    switch (rows) {
    case FormulaRows::All:
        return true;
    case FormulaRows::Level1WithRecommended:
        return F(ds, "nivo")->asInteger() == 1 && !F(ds, "formula3")->asString().isEmpty();
    case FormulaRows::Level1WithStarting:
        return F(ds, "nivo")->asInteger() == 1 && !F(ds, "formula0")->asString().isEmpty();
    }
    return false;
}

// The first value row of a position (its ordinary row before a value adjustment).
bool firstRow(data::Query& q, int aop) { return q.isActive() && q.locate(QStringLiteral("aop"), aop); }

} // namespace

EmployeeFigures employeeFigures(const std::vector<qint64>& monthlyCounts)
{
    EmployeeFigures f;
    if (monthlyCounts.empty())
        return f;
    qint64 sum = 0;
    for (qint64 n : monthlyCounts)
        sum += n;
    const qint64 months = qint64(monthlyCounts.size());
    const qint64 q = sum / months;
    // The doubled remainder is compared with the month count, so no floating point enters. Counts
    // 3 and 4 give q 3 and a tie, and the odd q rises to 4; counts 4 and 5 give q 4, which is even
    // and stays.
    const qint64 twice = 2 * (sum % months);
    f.months = int(months);
    f.average = q + ((twice > months || (twice == months && q % 2 != 0)) ? 1 : 0);
    f.last = monthlyCounts.back();
    return f;
}

std::vector<int> formulaRowsToClean(const std::vector<FormulaRow>& rows, bool all)
{
    std::vector<int> out;
    const FormulaRow* previous = nullptr;
    for (int i = 0; i < int(rows.size()); ++i) {
        const FormulaRow& r = rows[size_t(i)];
        if (all || r.formula.isEmpty() || (previous && previous->aop == r.aop && previous->formula == r.formula)) {
            out.push_back(i);
            continue;
        }
        // Only a kept row becomes the one to compare with, so a deleted row cannot hide a repeat:
        // 201 A, 201 empty, 201 A returns indexes 1 and 2. Equal rows with a different kept row
        // between them both stay.
        previous = &r;
    }
    return out;
}

books::DocLink annualAccountsLink(const QString& kcg, const QString& clientName, int godina)
{
    books::DocLink link;
    link.poteklo = QStringLiteral("XML1");
    link.poteklo2 = QStringLiteral("XML");
    link.vrska = kcg;
    link.grupa = kcg;
    link.firma = 0;
    link.opis1 = QStringLiteral("Zavrsni smetki: ") + clientName;
    link.opis2 = QString::number(godina);
    return link;
}

int AnnualCommands::takeFormulas(FormulaSource from, FormulaRows rows)
{
    data::Query& q = m_dm.Qxml01;
    int changed = 0;
    data::eachRow(q, [&](data::Dataset& ds) {
        if (!takes(ds, rows))
            return;
        const QString formula = F(ds, sourceField(from))->asString();
        // Rows that already hold the formula are neither posted nor counted.
        if (F(ds, "formula2")->asString() == formula)
            return;
        if (data::put(ds, "formula2", formula)) {
            ds.post();
            ++changed;
        }
    });
    q.refresh();
    return changed;
}

void AnnualCommands::takeFormula(FormulaSource from)
{
    data::Query& q = m_dm.Qxml01;
    if (!data::hasRows(q))
        return;
    if (data::put(q, "formula2", F(q, sourceField(from))->asString()))
        q.post();
    q.refresh();
}

void AnnualCommands::deleteRows(const char* table, const char* key, const QList<qint64>& ids)
{
    // An empty list would produce "in ()", which is not valid SQL.
    if (ids.isEmpty())
        return;
    QStringList marks;
    QVariantList values;
    for (qint64 id : ids) {
        marks << QStringLiteral("?");
        values << id;
    }
    // The guard runs in the same transaction, ahead of the delete. Only the ids are bound as
    // parameters; table and key become statement text, so callers must pass fixed names.
    data::runTransaction(m_conn, [&](data::Connection& c) {
        data::guardWrite(c, m_dm.writeRule());
        c.exec(Sql(QStringLiteral("delete from %1 where %2 in (%3)").arg(QLatin1String(table), QLatin1String(key), marks.join(u',')),
                   values));
    });
}

void AnnualCommands::renewForm38()
{
    data::Query& values = m_dm.Qxml02;
    if (values.isActive())
        values.applyUpdates();
    QList<qint64> formulaIds;
    data::eachRow(m_dm.Qxml01, [&](data::Dataset& ds) {
        if (F(ds, "vid")->asString() == u"38")
            formulaIds << F(ds, "idxml01")->asLargeInt();
    });
    QList<qint64> valueIds;
    data::eachRow(values, [&](data::Dataset& ds) {
        if (F(ds, "vid")->asString() == u"38")
            valueIds << F(ds, "idxml02")->asLargeInt();
    });
    // The outer transaction spans both deleteRows calls, so the form's formulas and values go
    // together. The rebuild comes after it because prvRefresh works in a transaction of its own.
    data::runTransaction(m_conn, [&](data::Connection&) {
        deleteRows("xml01", "idxml01", formulaIds);
        deleteRows("xml02", "idxml02", valueIds);
    });
    m_accounts.prvRefresh(m_accounts.formSet());
}

int AnnualCommands::cleanFormulas(bool all)
{
    // rows and ids are filled in step, so an index from formulaRowsToClean also picks the id. Only
    // neighbours are compared, so the result depends on the order of Qxml01.
    std::vector<FormulaRow> rows;
    QList<qint64> ids;
    data::eachRow(m_dm.Qxml01, [&](data::Dataset& ds) {
        rows.push_back({F(ds, "aop")->asInteger(), F(ds, "formula2")->asString()});
        ids << F(ds, "idxml01")->asLargeInt();
    });
    QList<qint64> deleted;
    for (int i : formulaRowsToClean(rows, all))
        deleted << ids[i];
    deleteRows("xml01", "idxml01", deleted);
    m_dm.Qxml01.refresh();
    return int(deleted.size());
}

// An empty vid is what marks a value row as having no definition. Returns 0 and changes nothing
// when the values are not open.
int AnnualCommands::cleanValues()
{
    data::Query& values = m_dm.Qxml02;
    if (!values.isActive())
        return 0;
    values.applyUpdates();
    QList<qint64> ids;
    data::eachRow(values, [&](data::Dataset& ds) {
        if (F(ds, "vid")->asString().isEmpty())
            ids << F(ds, "idxml02")->asLargeInt();
    });
    deleteRows("xml02", "idxml02", ids);
    values.refresh();
    return int(ids.size());
}

bool AnnualCommands::gotoForm(const QString& vid)
{
    return m_dm.Qxml01.isActive() && m_dm.Qxml01.locate(QStringLiteral("vid"), vid);
}

void AnnualCommands::submissionDate(const QDateTime& now)
{
    data::Query& h = m_dm.Qxml03;
    if (data::put(h, "data", now.date()))
        h.post();
}

QString AnnualCommands::takeActivity()
{
    const data::Session s = m_dm.session();
    QString code = m_conn.scalar(Sql("select st_dejnost from clients where knig=? and client=?", {s.knig, s.client}))
                       .toString()
                       .trimmed();
    // A five-character code is padded to six before the prefix search, for example 62.01 becomes
    // 62.010.
    if (code.size() == 5)
        code += u'0';
    if (code.isEmpty())
        return QStringLiteral("Нема НКД во клиенти");
    data::Query& h = m_dm.Qxml03;
    if (F(h, "dejnost0")->asInteger() > 0)
        return QStringLiteral("Имате веќе КОД за НКД");
    int kod = 0;
    data::eachRow(m_dm.Qxml_dejnosti, [&](data::Dataset& ds) {
        if (!F(ds, "opis")->asString().startsWith(code))
            return true;
        kod = F(ds, "kod")->asInteger();
        return false;
    });
    // kod is still 0 when no description begins with the code, and the header then stays
    // unchanged.
    if (kod > 0 && data::put(h, "dejnost0", kod))
        h.post();
    return {};
}

qint64 AnnualCommands::takeRevenue(int obrazec)
{
    QList<int> positions;
    if (obrazec == 450)
        positions = {201, 223, 244};
    else if (obrazec == 540)
        positions = {250};
    else if (obrazec == 550)
        positions = {1};
    // A position without a row adds nothing: for 450, finals of 1000 on 201 and 50 on 223 with no
    // row for 244 give 1050. Other form sets have no positions here, so prihod0 becomes 0.
    qint64 sum = 0;
    for (int aop : positions)
        if (firstRow(m_dm.Qxml02, aop))
            sum += F(m_dm.Qxml02, "tekovna3")->asLargeInt();
    if (data::put(m_dm.Qxml03, "prihod0", sum))
        m_dm.Qxml03.post();
    return sum;
}

bool AnnualCommands::takeEmployeeFigures(int obrazec)
{
    std::vector<qint64> counts;
    {
        // Only months with matching payroll return a row, so the average divides by those months,
        // not by twelve. The order by mes makes the last count that of the highest month.
        data::ResultSet rs = m_conn.query(Sql("select a.mes, count(c.mbroj) from plata1 a"
                                              " inner join plata2 b on b.vrska=a.vrska"
                                              " inner join pl_rab c on c.csifra=b.csifra"
                                              " where a.kcg=? and a.aktiven=1 and a.obvrska in ('101', '123')"
                                              " group by a.mes order by a.mes",
                                              {m_dm.session().kcg()}));
        while (rs.next())
            counts.push_back(rs.value(1).toLongLong());
    }
    const EmployeeFigures f = employeeFigures(counts);
    if (f.months == 0)
        return false;
    std::vector<std::pair<int, qint64>> writes;
    switch (obrazec) {
    case 450:
        writes = {{258, 12}, {257, f.average}, {722, f.last}};
        break;
    case 550:
        writes = {{36, 12}, {35, f.average}};
        break;
    case 540:
        writes = {{438, f.average}, {695, f.last}};
        break;
    case 510:
        writes = {{688, f.average}};
        break;
    default:
        break;
    }
    data::Query& q = m_dm.Qxml02;
    // The figures go to tekovna2 of each position's first row, and a position without one is
    // skipped. A form set with no list above writes nothing but still returns true.
    for (const auto& [aop, value] : writes)
        if (firstRow(q, aop) && data::put(q, "tekovna2", qlonglong(value)))
            q.post();
    return true;
}

} // namespace kovra::statutory
