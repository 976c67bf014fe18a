/*
 * Puts a small client year into the test database and opens a workstation session on it, so that
 * tests can run the annual accounts against real tables. SetUp writes the records and the journal
 * but no definitions and no calculation: a derived test adds the definitions it wants and then
 * calls prvRefresh. Results are read either from the in-memory first calculation or by SQL from
 * the tables.
 */
#pragma once
// The annual accounts of tenant 1, client 1 (form set 450) in 2025 on a
// workstation's session record, with a small journal:
//   2025: "00-0001" 1200 debit 1,000; 15 March 1200 debit 500.40 / 7400
//         credit 500.40; 20 April 1000 debit 200 / 1200 credit 200;
//         "90-0001" 7400 debit 500.40 / 7900 credit 500.40
//   2024: 1200 debit 800 / 7400 credit 800
// and a small 450 set of definitions for 2025 (and 540 for the form-set
// switch): 201 and 223 computed from accounts, 250 their total, 207, 234,
// 252 for the decision, and a position without a registry code.

#include "data/fields.h"
#include "data/sql.h"
#include "shell/clients.h"
#include "shell/dm1shell.h"
#include "statutory/annual.h"
#include "statutory/dm3_statutory.h"
#include "support/qt_print.h"
#include "support/scenario.h"
#include "support/testdb.h"

#include <gtest/gtest.h>

namespace kovra::test {

class StatutoryTestBase : public ::testing::Test {
protected:
    static constexpr int Knig = 1;
    static constexpr int Client = 1;
    static constexpr int Godina = 2025;

    // The order matters: the tables are emptied, the workstation's record is written, and only
    // then can the session be opened from it. A derived SetUp has to call this one first, or its
    // own rows would be wiped.
    void SetUp() override
    {
        wipeTables(db());
        Scenario(db())
            .tenant(Knig)
            .client(Client, QStringLiteral("Прв клиент"), {{"grupaf", 1}, {"obrazec", "450"}})
            .active(Client, Godina - 1)
            .active(Client, Godina)
            .user(QStringLiteral("op1"), QStringLiteral("Книговодител"), {"f01"})
            .workstation(QStringLiteral("XMLWS"), {{"knig", Knig}, {"client", Client}, {"godina", Godina},
                                                  {"grupaf", 1}, {"grupak", "1"}, {"user_id", "op1"}});
        shell.openQcomp(QStringLiteral("XMLWS"), QString::number(Knig));
        (void)shell.activation.reopenDatasets(shell.session());
        journal();
    }

    // Writes one journal line and, if missing, the voucher it belongs to. Two lines of one voucher
    // share a key such as "1#1#2025#10-0001", and "insert ignore" lets the second pass over the
    // existing voucher. Amounts come as text so that 500.40 is not rounded on the way.
    static void line(int godina, const QString& nalog, QDate data, const QString& konto, const char* d, const char* p)
    {
        const QString kcg = QStringLiteral("%1#%2#%3").arg(Knig).arg(Client).arg(godina);
        db().exec(data::Sql("insert ignore into gkniga2 (knig, client, godina, kcg, kcgpn, nalog) values (?, ?, ?, ?, ?, ?)",
                            {Knig, Client, godina, kcg, kcg + u'#' + nalog, nalog}));
        db().exec(data::Sql("insert into gkniga (knig, client, godina, kcg, kcgpn, nalog, konto, data, dolguva, pobaruva)"
                            " values (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
                            {Knig, Client, godina, kcg, kcg + u'#' + nalog, nalog, konto, data,
                             QVariant::fromValue(core::Currency::fromString(QLatin1String(d))),
                             QVariant::fromValue(core::Currency::fromString(QLatin1String(p)))}));
    }

    // In 2025 account 1200 ends at 1,000 + 500.40 - 200 = 1,300.40 debit, and 7400 at 500.40
    // credit until 90-0001 brings it to 0. Changing an amount here changes the expected numbers of
    // the tests.
    static void journal()
    {
        line(Godina, "00-0001", QDate(2025, 1, 1), "1200", "1000", "0");
        line(Godina, "10-0001", QDate(2025, 3, 15), "1200", "500.40", "0");
        line(Godina, "10-0001", QDate(2025, 3, 15), "7400", "0", "500.40");
        line(Godina, "10-0002", QDate(2025, 4, 20), "1000", "200", "0");
        line(Godina, "10-0002", QDate(2025, 4, 20), "1200", "0", "200");
        line(Godina, "90-0001", QDate(2025, 12, 31), "7400", "500.40", "0");
        line(Godina, "90-0001", QDate(2025, 12, 31), "7900", "0", "500.40");
        line(Godina - 1, "10-0001", QDate(2024, 6, 1), "1200", "800", "0");
        line(Godina - 1, "10-0001", QDate(2024, 6, 1), "7400", "0", "800");
    }

    // A registry definition.
    static void definition(int obrazec, int aop, const QString& caop, int nivo, const QString& formula,
                           const QString& isp = {}, int nnula = 0, int godina = Godina)
    {
        db().exec(data::Sql("insert into xml00 (obrazec, godina, vid, aop, nivo, opis, formula, caop, nnula, isp)"
                            " values (?, ?, '37', ?, ?, ?, ?, ?, ?, ?)",
                            {obrazec, godina, aop, nivo, QStringLiteral("Позиција %1").arg(caop), formula, caop, nnula, isp}));
    }

    // The small 450 set.
    static void set450()
    {
        definition(450, 201, "201", 1, "120,12");
        definition(450, 207, "207", 1, "");
        definition(450, 223, "223", 1, "74Y");
        // The same position a second time under "isp", so a query for 223 must also name isp to
        // find a single row.
        definition(450, 223, "223", 1, "", "isp");
        definition(450, 234, "234", 1, "");
        definition(450, 250, "250", 2, "201+223");
        definition(450, 252, "252", 1, "");
        definition(450, 299, "", 1, "1");
        definition(540, 250, "250", 1, "74");
    }

    static int count(const char* sql) { return db().scalar(QString::fromUtf8(sql)).toInt(); }
    // Several rows can match, so the one with the lowest idxml01 is taken.
    QString formula2(int aop) const
    {
        return db().scalar(data::Sql("select formula2 from xml01 where knig=? and aop=? and isp='' order by idxml01 limit 1",
                                     {Knig, aop}))
            .toString();
    }
    // Reads the first calculation from the table in memory, not from the database, by the combined
    // key of position and isp.
    qint64 first(int aop, const QString& isp = {}) const
    {
        return dm.Mxml0.lookup(QStringLiteral("aopisp"), statutory::Dm3Statutory::aopisp(aop, isp),
                               QStringLiteral("tekovna"))
            .toLongLong();
    }

    // Members are built in this order and destroyed in reverse; each later one takes a reference
    // to an earlier one, so they must not be rearranged.
    shell::Dm1Shell shell;
    shell::Dm1Clients clients{shell};
    statutory::Dm3Statutory dm{db(), shell};
    statutory::AnnualAccounts accounts{db(), dm};
};

} // namespace kovra::test
