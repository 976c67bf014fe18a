#pragma once
// Tenant 1, client 1 ("Биро Сигурност" of Битола) in 2024 with partner
// firms A (1), B (2) and ABC (5) of Скопје; an operator with the safety right
// on workstation ws1; DM7's safety part over DM1's current partner.

#include "data/fields.h"
#include "data/sql.h"
#include "hr_assets/safety.h"
#include "ledger/dm1_ledger.h"
#include "shell/clients.h"
#include "shell/dm1shell.h"
#include "support/qt_print.h"
#include "support/scenario.h"
#include "support/testdb.h"

#include <gtest/gtest.h>

namespace kovra::test {

class SafetyTestBase : public ::testing::Test {
protected:
    static constexpr int Knig = 1;
    static constexpr int Client = 1;
    static constexpr int Godina = 2024;
    static inline const QDate Today{2024, 6, 10};

    void SetUp() override
    {
        wipeTables(db());
        Scenario(db())
            .tenant(Knig)
            .client(Client, QStringLiteral("Биро Сигурност"), {{"cl_mesto", QStringLiteral("Битола")}})
            .year(Godina)
            .active(Client, Godina)
            .partner(1, QStringLiteral("Фирма А"), {{"fir_mesto", QStringLiteral("Охрид")}})
            .partner(2, QStringLiteral("Фирма Б"), {{"fir_mesto", QStringLiteral("Прилеп")}})
            .partner(5, QStringLiteral("ABC"),
                     {{"fir_mesto", QStringLiteral("Скопје")},
                      {"email", QStringLiteral("abc@example.mk")},
                      {"contact", QStringLiteral("Марија")}})
            .user(QStringLiteral("op1"), QStringLiteral("Оператор Еден"), {"f_bezb"})
            .workstation(QStringLiteral("ws1"),
                         {{"knig", Knig},
                          {"client", Client},
                          {"godina", Godina},
                          {"grupaf", Client},
                          {"user_id", "op1"}});
        setToday(Today);
        shell.openQcomp(QStringLiteral("ws1"), QStringLiteral("1"));
        clients.Qclients.open();
        (void)shell.activation.reopenDatasets(shell.session());
        shell.activation.runActivationSteps(false);
        partner(1);
        safety.openLists();
        for (hr_assets::SafetyLists* l : {&safety.rab, &safety.mas, &safety.mesto})
            l->nov = true;
    }
    void TearDown() override { safety.closeLists(); }

    void setToday(const QDate& d)
    {
        shell.clock = [d] { return QDateTime(d, QTime(10, 0)); };
    }
    // The partner becomes current; the register's lists follow it.
    void partner(int firma) { ledger.openQfirmi(shell.session().cfirma(firma)); }

    qlonglong count(const QString& sql) { return db().scalar(sql).toLongLong(); }

    hr_assets::SafetyLists& rab() { return safety.rab; }
    hr_assets::SafetyLists& mas() { return safety.mas; }
    hr_assets::SafetyLists& mesto() { return safety.mesto; }

    // A plan row of the current partner, posted.
    void plan(hr_assets::SafetyLists& l, const QString& kod, int period1, int period2,
              const QString& opis = QStringLiteral("Активност"))
    {
        l.plan.append();
        data::F(l.plan, "kod")->setAsString(kod);
        data::F(l.plan, "opis")->setAsString(opis);
        data::F(l.plan, "period1")->setAsInteger(period1);
        data::F(l.plan, "period2")->setAsInteger(period2);
        l.plan.post();
    }
    // A subject of the current partner, posted; its code.
    int subject(hr_assets::SafetyLists& l, const QString& naziv, int zg_rizik = 0, int aktiven = 1)
    {
        l.subjects.append();
        data::F(l.subjects, "naziv")->setAsString(naziv);
        data::F(l.subjects, "zg_rizik")->setAsInteger(zg_rizik);
        data::F(l.subjects, "aktiven")->setAsInteger(aktiven);
        l.subjects.post();
        return data::F(l.subjects, "sifra")->asInteger();
    }
    // A record of the activity on `date`, posted and current.
    void record(hr_assets::SafetyLists& l, const QString& kod, const QDate& date)
    {
        l.records.append();
        data::F(l.records, "kod")->setAsString(kod);
        data::F(l.records, "data")->setAsDate(date);
        l.records.post();
    }
    // A line of the current record for the subject, posted.
    void line(hr_assets::SafetyLists& l, int sifra)
    {
        l.lines.append();
        if (l.lines.lastOperationAborted())
            return;   // refused (a locked record)
        data::F(l.lines, "sifra")->setAsInteger(sifra);
        l.lines.post();
    }

    data::Connection& conn = db();   // first: the main connection points at the test database
    shell::Dm1Shell shell;
    shell::Dm1Clients clients{shell};
    ledger::Dm1Ledger ledger{shell};
    hr_assets::Dm7Safety safety{conn, shell, ledger};
};

} // namespace kovra::test
