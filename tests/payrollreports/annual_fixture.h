/*
 * Builds a small, complete company in the test database and opens the program's data modules on
 * it, so that a test can gather, edit and export the annual return as the program does. SetUp
 * wipes the tables, writes the scenario, opens the session and the client, loads the reference
 * rows and last starts the kinds. Tests then add payrolls with the insert helpers, choose a kind
 * and read the stored result as joined text. A second fixture builds on the first and adds what
 * printing needs: a temporary folder and the global report form, both undone in TearDown before
 * the base closes.
 */
#pragma once
// The annual return per employee on the test database: tenant 1, client 1
// (kind "112", the return's submitter and manager filled) in 2024, an
// operator with the payroll right f03, the shipped income codes and the
// template tenant's kinds, and helpers for payroll months and pay rows.

#include "data/fields.h"
#include "ledger/reports/reps.h"
#include "data/sql.h"
#include "payroll/dm2_payroll.h"
#include "payrollreports/annualreturn.h"
#include "payrollreports/dm2_payrollreports.h"
#include "shell/clients.h"
#include "shell/dm1shell.h"
#include "support/scenario.h"
#include "support/testdb.h"
#include "support/ui_harness.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTextStream>

#include <gtest/gtest.h>

namespace kovra::test {

// The rows of a shipped installation file (schema/reference/<name>.csv).
inline void loadReference(const QString& name, const QString& table)
{
    QFile f(qEnvironmentVariable("KOVRA_SOURCE_DIR") + QStringLiteral("/schema/reference/") + name);
    // A failed ASSERT leaves this helper only; the SetUp that called it goes on, with the table
    // still empty.
    ASSERT_TRUE(f.open(QIODevice::ReadOnly | QIODevice::Text)) << name.toStdString();
    QTextStream in(&f);
    QStringList columns;
    while (!in.atEnd()) {
        const QString line = in.readLine();
        // Notes and blank lines are skipped before the header is looked for, so they may stand
        // above it.
        if (line.startsWith(u'#') || line.trimmed().isEmpty())
            continue;
        // A plain split that knows no quotes: a cell with a comma in it would give more values
        // than columns. Empty cells are kept, so the places stay aligned.
        QStringList cells = line.split(u',');
        // The first line that is neither note nor blank names the columns. Any * in a name is a
        // mark of the file and not part of the column, so it is removed before the name goes into
        // the SQL.
        if (columns.isEmpty()) {
            for (QString& c : cells)
                c.remove(u'*');
            columns = cells;
            continue;
        }
        QStringList marks;
        QVariantList values;
        for (const QString& c : cells) {
            marks << QStringLiteral("?");
            values << c;
        }
        // Table and column names go into the text and the cells are bound as values, so quotes
        // inside a cell do no harm.
        db().exec(data::Sql(QStringLiteral("insert into %1 (%2) values (%3)").arg(table, columns.join(u','), marks.join(u',')),
                            values));
    }
}

// Base of the tests that need the return's modules. The keys below are fixed, and the inserts
// repeat them as text, such as "1#1" and "1#1#2024"; changing a constant alone would break that
// match.
class AnnualReturnTest : public UiTest {
protected:
    static constexpr int Knig = 1;
    static constexpr int Client = 1;
    static constexpr int Godina = 2024;

    void SetUp() override
    {
        UiTest::SetUp();
        // Messages are recorded instead of shown, so a test can compare them and no dialog waits
        // for an answer.
        dialogs().recordMessages();
        // Wiping comes before the scenario, which writes the same fixed keys for each test.
        wipeTables(db());
        Scenario(db())
            .tenant(Knig)
            .client(Client, QStringLiteral("Прва Фирма"),
                    {{"vid", "112"},
                     {"cl_edb", "МК4030999123456"},
                     {"cl_adresa", "Партизанска 12"},
                     {"cl_mesto", "Битола"},
                     {"kontakt", "Ана Петрова"},
                     {"embg1", "0101990450001"},
                     {"upravitel", "Марко Марковски"},
                     {"embg2", "0202980450002"},
                     {"tel3", "047111222"},
                     {"cl_tel1", "047111222"},
                     {"cl_tel2", "047111223"},
                     {"email", "firma@primer.mk"}})
            .year(Godina)
            .active(Client, Godina)
            .user(QStringLiteral("op1"), QStringLiteral("Платар"), {"f03"})
            .workstation(QStringLiteral("ws1"), {{"user_id", "op1"}, {"kcg", "1#1#2024"}});
        shell.openQcomp(QStringLiteral("ws1"), QString::number(Knig));
        (void)shell.activation.reopenDatasets(shell.session());
        // The result is dropped on purpose; what counts here is that the datasets are open for the
        // session just set.
        clients.Qclients.open();
        clients.Qclients.locate(QStringLiteral("client"), Client);
        loadReference(QStringLiteral("pddgikod.csv"), QStringLiteral("pddgikod"));
        loadReference(QStringLiteral("pdd_givid.1001.csv"), QStringLiteral("pdd_givid"));
        // The lambda reads the member at each call, so a test can switch the permission in the
        // middle by setting mayChange.
        dm.mayChange = [this] { return mayChange; };
        mayChange = true;
        // Runs last, once the codes and the template tenant's kinds are in their tables.
        ret.initKinds();
    }

    void TearDown() override
    {
        // The rows' query is closed before the base takes down what it stands on.
        dm.Qpdd_gi1.close();
        UiTest::TearDown();
    }

    void employee(int sifra, const QString& mbroj, const QString& ime, const QVariantMap& more = {})
    {
        QVariantMap row{{"knig", Knig},     {"client", Client}, {"kn_cli", "1#1"}, {"sifra", sifra},
                        {"csifra", QStringLiteral("1#1#%1").arg(sifra)}, {"mbroj", mbroj}, {"ime", ime},
                        {"prezime", QStringLiteral("Презиме")}, {"aktiven", 1}};
        // A key in `more` replaces the default of the same name, so a test can add sopstvenik or
        // change any column set above.
        row.insert(more);
        insert(QStringLiteral("pl_rab"), row);
    }

    // A payroll header of `godina`, month `mes`.
    void header(const QString& vrska, int godina, const QString& mes, const QString& obvrska = QStringLiteral("101"),
                 const QString& kroz = QStringLiteral("1"), const QString& vid_pl = QStringLiteral("01"))
    {
        // `vrska` ties the pay rows to this header. The month is passed as two digits, since
        // godmes is joined as text: 2024 and "03" give "2024-03".
        insert(QStringLiteral("plata1"),
               {{"knig", Knig}, {"client", Client}, {"godina", godina}, {"kcg", QStringLiteral("1#1#%1").arg(godina)},
                {"kn_cli", "1#1"}, {"mes", mes}, {"godmes", QStringLiteral("%1-%2").arg(godina).arg(mes)}, {"kroz", kroz},
                {"vrska", vrska}, {"obvrska", obvrska}, {"vid_pl", vid_pl}, {"aktiven", 1}});
    }

    // A pay row: gross, contributions, exemption, tax, net.
    void pay(const QString& vrska, int sifra, qint64 bruto, qint64 odbitoci, qint64 dosl, qint64 persdan, qint64 neto,
             const QString& sif_drug = {})
    {
        // The exemption goes into column dosl and comes out of the gathering as danos. brpri stays
        // "1" even when an employee gets two rows in one payroll.
        insert(QStringLiteral("plata2"),
               {{"vrska", vrska}, {"sifra", sifra}, {"csifra", QStringLiteral("1#1#%1").arg(sifra)}, {"brpri", "1"},
                {"plata_vkup", bruto}, {"vk_odbit", odbitoci}, {"dosl", dosl}, {"persdan", persdan}, {"plata_ef", neto},
                {"nad_iznos", 0}, {"sif_drug", sif_drug}});
    }

    static void insert(const QString& table, const QVariantMap& row)
    {
        QStringList cols, marks;
        QVariantList values;
        // Column, mark and value are added in the same step, so the three lists stay in line
        // whatever order the map's keys have.
        for (auto it = row.cbegin(); it != row.cend(); ++it) {
            cols << it.key();
            marks << QStringLiteral("?");
            values << it.value();
        }
        db().exec(data::Sql(QStringLiteral("insert into %1 (%2) values (%3)").arg(table, cols.join(u','), marks.join(u',')),
                            values));
    }

    // Makes the kind of code `kod` current.
    void kind(const QString& kod) { ASSERT_TRUE(dm.locateKod(kod)) << kod.toStdString(); }

    // The stored rows of the return: "vid|godmes|srab|bruto|odbitoci|danos|persdan|neto", in that order.
    static QStringList rows()
    {
        QStringList out;
        // Read from the table and not from the open dataset, so changes still pending there do not
        // show. gioz=1 leaves out the contract rows, which the tests store with gioz 3; the row's
        // id at the end of the order settles ties.
        data::ResultSet rs = db().query(data::Sql(
            "select vid, godmes, coalesce(srab,0), bruto, odbitoci, danos, persdan, neto from pdd_gi"
            " where gioz=1 order by vid, godmes, srab, embg, idpdd_gi"));
        while (rs.next()) {
            QStringList cells{rs.text(0), rs.text(1), rs.text(2)};
            // Columns 3 to 7 are the five amounts, written in whole units.
            for (int i = 3; i < 8; ++i)
                cells << QString::number(rs.amount(i).roundToUnits());
            out << cells.join(u'|');
        }
        return out;
    }

    bool mayChange = false;
    // The order of these members matters: each module takes references to those above it, so they
    // are built from top to bottom and destroyed in reverse.
    shell::Dm1Shell shell;
    shell::Dm1Clients clients{shell};
    payroll::Dm2Payroll payroll{db(), shell, clients};
    payrollreports::Dm2PayrollReports dm{db(), shell, payroll};
    payrollreports::AnnualReturn ret{dm};
};

// Prints of the payroll open in the payroll window: a temp folder and the
// report form of the test; the payroll's queries closed afterwards.
class PayrollPrintTest : public AnnualReturnTest {
protected:
    void SetUp() override
    {
        AnnualReturnTest::SetUp();
        ASSERT_TRUE(temp.isValid());
        qputenv("KOVRA_TEMPDIR", temp.path().toUtf8());
        reps = std::make_unique<ledger::Tf_reps>();
        // The global pointer does not own the form; `reps` does.
        ledger::f_reps = reps.get();
    }
    void TearDown() override
    {
        // The global pointer is cleared before the form is destroyed, so that it never points at a
        // dead object.
        ledger::f_reps = nullptr;
        reps.reset();
        // The payroll's queries are closed here because the base's TearDown closes the return's
        // query but not these.
        for (data::Query* q : {&payroll.Qplata2, &payroll.Qplata5, &payroll.Qpl_mpar, &payroll.Qpl_odbitok1,
                               &payroll.Qpl_odbitok2})
            q->close();
        qunsetenv("KOVRA_TEMPDIR");
        AnnualReturnTest::TearDown();
    }

    QTemporaryDir temp;
    std::unique_ptr<ledger::Tf_reps> reps;
};

} // namespace kovra::test
