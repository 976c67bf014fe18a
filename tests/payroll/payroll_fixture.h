/*
 * Builds, for each test, a small payroll world in the database and drives it through the same
 * datasets the program uses. SetUp wipes the tables, writes tenant, client, year, operator and May
 * parameters, then opens the shell, client and payroll datasets in that order. A test then calls
 * employee(), month() and row() in turn, because a row belongs to the current month and looks up
 * its employee. Posted rows stay pending in the dataset until a batch is applied, so field() reads
 * the current row while count() asks the server.
 */
#pragma once
// Payroll's part of DM2 on the test database: tenant 1, client 7, year
// 2012, an operator with the payroll right on workstation "ws1", the month
// parameters of the worked examples (May 2012: mpp 30000, 176 hours, rates
// 18 / 7.3 / 1.2 / 0.5, every minimum-base percent 50, exemption 7000, tax
// 10 % up to 100000), and helpers that add employees and payroll months.

#include "data/schema.h"
#include "data/sql.h"
#include "payroll/payroll_posting.h"
#include "payroll/dm2_payroll.h"
#include "shell/clients.h"
#include "shell/dm1shell.h"
#include "support/scenario.h"
#include "support/testdb.h"

#include <gtest/gtest.h>

#include <QFile>

namespace kovra::payroll::testing {

using core::Currency;

// Amounts are given as text, so a rate such as 7.3 does not pass through a binary double on the
// way into a test.
inline Currency C(const char* text)
{
    return Currency::fromString(QString::fromLatin1(text));
}

// The template tenant's payroll scheme rows as the installation ships them.
inline void shippedTemplateSchemes(data::Connection& db)
{
    // ASSERT_TRUE leaves only this helper, which is why it returns void; the calling test runs on
    // with no scheme rows inserted.
    QFile f(data::SchemaRunner::defaultDir() + QStringLiteral("/reference/ak2.1001.csv"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QStringList kinds = payrollSchemeKinds();
    for (const QString& line : QString::fromUtf8(f.readAll()).split(u'\n')) {
        const QStringList c = line.trimmed().split(u',');
        // Only lines with exactly eight comma-separated parts and a known payroll kind are
        // inserted, which also drops blank lines. Parts 1, 2, 3 and 7, counted from 0, become
        // vidkn, red, konto and mag2's neighbours in the statement's column order.
        if (c.size() == 8 && kinds.contains(c[1]))
            db.exec(data::Sql("insert into ak2 (knig, vidkn, red, konto, mag2) values (1001,?,?,?,?)",
                              {c[1], c[2].toInt(), c[3], c[7]}));
    }
}

// "konto firma debit credit" of every line of a posting preview.
inline QStringList previewLines(const PayrollPreview& p)
{
    QStringList out;
    for (const ledger::PreviewLine& l : p.lines())
        out << QStringLiteral("%1 %2 %3 %4").arg(l.konto).arg(l.firma).arg(l.dolguva.toString(0), l.pobaruva.toString(0));
    return out;
}

// The worked examples' month.
inline MonthParams workedMonth()
{
    // Returned by value, so a test can change the month or a rate and hand the result to params()
    // as another month.
    MonthParams m;
    m.godina = 2012;
    m.mes = QStringLiteral("05");
    m.denovi = 31;
    m.casovi = C("176");
    m.mpp = C("30000");
    m.pnz = C("18");
    m.zdrv = C("7.3");
    m.nevrb = C("1.2");
    m.zzdrv = C("0.5");
    m.o_pnz = m.o_zdrv = m.o_nevrb = m.o_zzdrv = C("50");
    // Traced for a gross of 20000: the four rates add up to 27 percent, 5400, leaving 14600; less
    // the 7000 exemption the taxable base is 7600, the tax 760 and the net 13840. Many expected
    // values in the tests rest on these figures.
    m.dosl = C("7000");
    m.pdan = m.pdd1 = C("10");
    m.granica1 = C("100000");
    return m;
}

class PayrollTest : public ::testing::Test {
protected:
    // The tests also spell these three numbers inside literal keys such as "1#7#2012#05", so
    // changing one here means changing those strings too.
    static constexpr int Knig = 1;
    static constexpr int Client = 7;
    static constexpr int Godina = 2012;

    data::Connection& db() { return test::db(); }

    void SetUp() override
    {
        // TearDown removes no rows, so whatever the previous test stored is cleared here, before
        // the scenario writes its own.
        test::wipeTables(db());
        test::Scenario(db())
            .tenant(Knig)
            .client(Client, QStringLiteral("Клиент"), clientColumns())
            .year(Godina)
            .active(Client, Godina)
            .user(QStringLiteral("op1"), QStringLiteral("Платар"), {"f03"})
            .workstation(QStringLiteral("ws1"), {{"user_id", "op1"}, {"kcg", "1#7#2012"}});
        // The May parameters are in the table before month() first opens Qpl_mpar, so the dataset
        // finds them without a refresh.
        params(workedMonth());
        shell.openQcomp(QStringLiteral("ws1"), QString::number(Knig));
        (void)shell.activation.reopenDatasets(shell.session());
        // The scenario's rows must exist by now: the shell opens workstation "ws1", whose kcg
        // value "1#7#2012" names the tenant, client and year used throughout.
        shell.activation.runActivationSteps(false);
        clients.Qclients.open();
        clients.Qclients.locate(QStringLiteral("client"), Client);
        for (data::Query* q : {&dm.Qpl_rab, &dm.Qpl_edin, &dm.Qpl_god, &dm.Qplata1})
            q->open();
        // Moving to the year has an effect of its own: it writes plata_godina of the client, which
        // HeaderKeysAndDefaults checks.
        dm.Qpl_god.locate(QStringLiteral("godina"), Godina);
    }
    void TearDown() override
    {
        // These are the five datasets month() opens; close() is also called on them when a test
        // never created a month.
        for (data::Query* q : {&dm.Qplata2, &dm.Qplata5, &dm.Qpl_mpar, &dm.Qpl_odbitok1, &dm.Qpl_odbitok2})
            q->close();
    }
    // Extra columns for the client row. SetUp calls this after construction is complete, so a
    // derived fixture's override takes effect.
    virtual QVariantMap clientColumns() const { return {}; }

    // A parameter row of pl_mpar.
    void params(const MonthParams& m)
    {
        // The values are bound by position, so the column list, the 18 marks and the value list
        // must change together. The godmes column comes from m.godmes(), so a test that changes
        // only mes still gets a matching key such as "2012-06".
        db().exec(data::Sql("insert into pl_mpar (godina, mes, godmes, denovi, casovi, mpp, pnz, o_pnz, zdrv, o_zdrv,"
                            " nevrb, o_nevrb, zzdrv, o_zzdrv, pdan, granica1, pdd1, dosl) values"
                            " (?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)",
                            {m.godina, m.mes, m.godmes(), m.denovi, QVariant::fromValue(m.casovi),
                             QVariant::fromValue(m.mpp), QVariant::fromValue(m.pnz), QVariant::fromValue(m.o_pnz),
                             QVariant::fromValue(m.zdrv), QVariant::fromValue(m.o_zdrv), QVariant::fromValue(m.nevrb),
                             QVariant::fromValue(m.o_nevrb), QVariant::fromValue(m.zzdrv),
                             QVariant::fromValue(m.o_zzdrv), QVariant::fromValue(m.pdan),
                             QVariant::fromValue(m.granica1), QVariant::fromValue(m.pdd1),
                             QVariant::fromValue(m.dosl)}));
    }
    // An employee of the client; `columns` add to the row.
    void employee(int sifra, const QVariantMap& columns = {})
    {
        // The defaults give a complete row; csifra joins tenant, client and number, so employee 3
        // becomes "1#7#3".
        QVariantMap row{{"knig", Knig},
                        {"client", Client},
                        {"kn_cli", "1#7"},
                        {"sifra", sifra},
                        {"csifra", QStringLiteral("1#7#%1").arg(sifra)},
                        {"ime", QStringLiteral("Име%1").arg(sifra)},
                        {"prezime", QStringLiteral("Презиме")}};
        // A key already present is overwritten, so `columns` can replace a default as well as add
        // to it.
        row.insert(columns);
        QStringList cols, marks;
        QVariantList values;
        // The map's keys go into the SQL text as column names, while the values are bound. One
        // loop fills all three lists, which keeps their order the same.
        for (auto it = row.cbegin(); it != row.cend(); ++it) {
            cols << it.key();
            marks << QStringLiteral("?");
            values << it.value();
        }
        db().exec(data::Sql(QStringLiteral("insert into pl_rab (%1) values (%2)").arg(cols.join(u','), marks.join(u',')),
                            values));
        // The insert went past the dataset, so it is refreshed; otherwise a pay row could not find
        // the new employee.
        dm.Qpl_rab.refresh();
    }
    // A new payroll month of the year, current, with its detail datasets open.
    void month(const QString& mes, const QString& obvrska, const QString& kroz = {})
    {
        // The month's key is built from mes and kroz, so two payrolls of one calendar month in the
        // same test need different kroz marks.
        dm.Qplata1.append();
        dm.Qplata1.fieldByName(QStringLiteral("mes"))->setAsString(mes);
        dm.Qplata1.fieldByName(QStringLiteral("kroz"))->setAsString(kroz);
        dm.Qplata1.fieldByName(QStringLiteral("obvrska"))->setAsString(obvrska);
        dm.Qplata1.post();
        // A second call in the same test finds these datasets already open and leaves them alone.
        for (data::Query* q : {&dm.Qpl_mpar, &dm.Qplata2, &dm.Qplata5, &dm.Qpl_odbitok1, &dm.Qpl_odbitok2})
            if (!q->isActive())
                q->open();
    }
    // A new pay row of an employee with a gross and hours, posted.
    void row(int sifra, const char* gross, const char* cas_r = "176", const char* nad_cas = "0")
    {
        // The post runs the calculation but does not yet send the row: it waits for
        // applyPayRows(), applyMonthDetails() or the 26th post. The default of 176 hours is the
        // full month of workedMonth().
        data::Dataset& r = dm.Qplata2;
        r.append();
        r.fieldByName(QStringLiteral("sifra"))->setAsInteger(sifra);
        r.fieldByName(QStringLiteral("cas_r"))->setAsCurrency(C(cas_r));
        r.fieldByName(QStringLiteral("nad_cas"))->setAsCurrency(C(nad_cas));
        r.fieldByName(QStringLiteral("plata_vkup"))->setAsCurrency(C(gross));
        r.post();
    }
    // The session of an operator who may post into the ledger's voucher group "1".
    data::Session postingSession()
    {
        // The changed session is only returned, not set on the shell, so the test has to pass it
        // on to the code that posts.
        data::Session s = shell.session();
        s.grupak = QStringLiteral("1");
        s.rights.set(QStringLiteral("f01"), true);
        s.rights.set(QStringLiteral("f10"), true);
        return s;
    }
    // Reads the current pay row in the dataset, including amounts not yet stored.
    QString field(const char* name) const { return dm.Qplata2.fieldByName(QLatin1String(name))->asCurrency().toString(0); }
    qint64 count(const QString& sql) { return db().scalar(sql).toLongLong(); }

    // Members are built in this order and destroyed in reverse: clients refers to shell, and dm to
    // both, so the order must stay.
    shell::Dm1Shell shell;
    shell::Dm1Clients clients{shell};
    Dm2Payroll dm{test::db(), shell, clients};
};

} // namespace kovra::payroll::testing
