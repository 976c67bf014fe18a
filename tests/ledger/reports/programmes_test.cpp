// Analytic programmes: the registers' rules (right, backup server, codes in
// their search-key form) and the programme reports.

#include "ledger/dm1_ledger.h"
#include "ledger/ledger_journal_fixture.h"
#include "ledger/reports/reps.h"
#include "ledger/reports/trialbalance.h"
#include "ledger/window/finansii.h"
#include "report/preview.h"

namespace kovra::test {
namespace {

using ledger::ProgrammeReportKind;

// Programmes and subprogrammes are entered through the dm1ledger registers, so their write rules
// apply, while journal lines go in by plain SQL. A test calls openProgrammes before it uses either
// register helper.
class ProgrammesTest : public JournalTest {
protected:
    void SetUp() override
    {
        JournalTest::SetUp();
        session = dm->ledgerSession();
        // The registers ask for the session through this callback, which reads the member at call
        // time. A test can therefore replace session and have the next write judged by the new
        // one.
        dm1ledger->writeSession = [this] { return session; };
        reports = std::make_unique<ledger::Dm1Reports>(db());
    }

    // Leaves the register on the programme just posted, and that is the row a following
    // subprogramme call belongs to.
    void programme(const QString& jgr, const QString& name)
    {
        auto& q = dm1ledger->Qjavprog;
        q.append();
        q.fieldByName(QStringLiteral("jgr"))->setAsString(jgr);
        q.fieldByName(QStringLiteral("opisprog"))->setAsString(name);
        q.post();
    }

    // Takes no programme code: the new row goes under the current row of Qjavprog. Calls must
    // therefore follow their own programme, as S1 after P2 does in the report test.
    void subprogramme(const QString& jpgr, const QString& name)
    {
        auto& q = dm1ledger->Qjavpprog;
        q.append();
        q.fieldByName(QStringLiteral("jpgr"))->setAsString(jpgr);
        q.fieldByName(QStringLiteral("opispodprog"))->setAsString(name);
        q.post();
    }

    // Every line lands in voucher 10-0001 on 14 March 2025, inside the period that report asks
    // for. The codes are stored as given, without the registers' conversion, so they have to be
    // written in the stored form, such as P1.
    void put(const char* konto, const char* jgr, const char* jpgr, const char* dolguva, const char* pobaruva)
    {
        db().exec(data::Sql("insert into gkniga (knig, client, godina, kcg, kcgpn, nalog, konto, ckonto, data, mes,"
                            " jgr, jpgr, opis, dolguva, pobaruva) values (1, 1, 2025, '1#1#2025', '1#1#2025#10#10-0001',"
                            " '10-0001', ?, ?, '2025-03-14', 3, ?, ?, 'ред', ?, ?)",
                            {QLatin1String(konto), QStringLiteral("1#000#") + QLatin1String(konto), QLatin1String(jgr),
                             QLatin1String(jpgr), QLatin1String(dolguva), QLatin1String(pobaruva)}));
    }

    // Opens one kind of report for the whole of 2025 and returns its rows as text, with amounts to
    // no decimals. Kinds that cover all programmes are called with both codes empty.
    QStringList report(ProgrammeReportKind kind, const QString& jgr, const QString& jpgr,
                       std::initializer_list<const char*> fields)
    {
        const ledger::ProgrammeReport r = reports->openProgrammeReport(
            kind, session, {2025, QDate(2025, 1, 1), QDate(2025, 12, 31), QStringLiteral("1#1#2025")}, jgr, jpgr);
        QStringList out;
        data::Query& q = *r.dataset;
        for (q.first(); !q.eof(); q.next()) {
            QStringList row;
            for (const char* f : fields) {
                const data::Field* field = q.fieldByName(QLatin1String(f));
                row << (field->dataType() == data::FieldType::Currency ? field->asCurrency().toString(0)
                                                                        : field->asString());
            }
            out << row.join(u'|');
        }
        return out;
    }

    // Reads the tables by SQL, past the registers, so a refused change cannot hide behind a
    // dataset that was not refreshed. Programmes come first, then subprogrammes, each ordered by
    // code.
    QStringList stored()
    {
        QStringList out;
        for (const char* sql : {"select concat(knig,':',jgr,':',opisprog) from javprog order by jgr",
                                "select concat(knig,':',jgr,'/',jpgr,':',opispodprog) from javpprog order by jgr, jpgr"}) {
            auto rs = db().query(QString::fromUtf8(sql));
            while (rs.next())
                out << rs.text(0);
        }
        return out;
    }

    // Shared by the registers, through the callback, and by the reports, as an argument.
    data::Session session;
    std::unique_ptr<ledger::Dm1Reports> reports;
};

// The codes are typed in Cyrillic and stored in Latin capitals: аб1 becomes AB1 and с1 becomes S1,
// while the names stay as typed. The leading 1 is knig, which the test does not enter itself.
TEST_F(ProgrammesTest, CodesAreStoredInTheirSearchKeyFormUnderTheTenant)
{
    dm1ledger->openProgrammes();
    programme(QStringLiteral("аб1"), QStringLiteral("Образование"));
    subprogramme(QStringLiteral("с1"), QStringLiteral("Основно"));
    EXPECT_EQ(stored(), (QStringList{QStringLiteral("1:AB1:Образование"), QStringLiteral("1:AB1/S1:Основно")}));
}

// One programme is entered with full rights first, so that edit and remove have a real row to be
// refused on.
TEST_F(ProgrammesTest, WithoutTheFinanceRightOrOnTheBackupServerNothingChanges)
{
    dm1ledger->openProgrammes();
    programme(QStringLiteral("P1"), QStringLiteral("Прва"));
    const QStringList before = stored();
    struct Case {
        const char* name;
        std::function<void(data::Session&)> change;
    };
    const Case cases[] = {
        {"no f01", [](data::Session& s) { s.rights = data::Rights{}; }},
        {"backup server", [](data::Session& s) { s.liveServer = false; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Starts again from the full session for each case; otherwise the second case would still
        // lack the rights removed by the first and would not test the server flag alone.
        session = dm->ledgerSession();
        c.change(session);
        auto& q = dm1ledger->Qjavprog;
        q.append();
        // The refusal shows as a state that does not change, with no exception expected, so the
        // test must look at the state after each call.
        EXPECT_NE(q.state(), data::DatasetState::Insert);
        // Puts the cursor on the programme entered above before edit and remove are tried.
        q.first();
        q.edit();
        EXPECT_NE(q.state(), data::DatasetState::Edit);
        q.remove();
        EXPECT_EQ(stored(), before);
    }
}

// S1 exists under both programmes with different names and amounts, so a report that matched on
// the subprogramme code alone would mix 1000 with 70.
TEST_F(ProgrammesTest, ReportsSumTheLinesOfTheirProgrammeAndSubprogramme)
{
    dm1ledger->openProgrammes();
    programme(QStringLiteral("P1"), QStringLiteral("Прва"));
    subprogramme(QStringLiteral("S1"), QStringLiteral("Еден"));
    subprogramme(QStringLiteral("S2"), QStringLiteral("Два"));
    programme(QStringLiteral("P2"), QStringLiteral("Втора"));
    subprogramme(QStringLiteral("S1"), QStringLiteral("Друг еден"));
    put("4000", "P1", "S1", "1000", "0");
    put("1200", "P1", "S2", "0", "400");
    put("4010", "P2", "S1", "70", "0");
    put("4000", "", "", "5000", "0");   // no programme: in no row

    // The balance is debit less credit over the programme's lines: 1000 - 400 = 600 for P1. The
    // 5000 without a programme would be easy to see in either row.
    EXPECT_EQ(report(ProgrammeReportKind::AllProgrammes, {}, {}, {"jgr", "opisprog", "dolguva", "pobaruva", "saldo"}),
              (QStringList{QStringLiteral("P1|Прва|1000|400|600"), QStringLiteral("P2|Втора|70|0|70")}));
    // The report's column is called opispodprg, while the register's field is opispodprog; the
    // lookups must keep the two spellings apart.
    EXPECT_EQ(report(ProgrammeReportKind::AllSubprogrammes, {}, {},
                     {"jgr", "jpgr", "opispodprg", "dolguva", "pobaruva", "saldo"}),
              (QStringList{QStringLiteral("P1|S1|Еден|1000|0|1000"), QStringLiteral("P1|S2|Два|0|400|-400"),
                           QStringLiteral("P2|S1|Друг еден|70|0|70")}));
    // One subprogramme code under two programmes: two separate reports.
    EXPECT_EQ(report(ProgrammeReportKind::SubprogrammeAccounts, "P1", "S1", {"konto", "dolguva", "saldo"}),
              QStringList{"4000|1000|1000"});
    EXPECT_EQ(report(ProgrammeReportKind::SubprogrammeAccounts, "P2", "S1", {"konto", "dolguva", "saldo"}),
              QStringList{"4010|70|70"});
    // Rows come by account and not in the order of entry: 1200 was inserted second and stands
    // first. Its debit is 0 because the line is a credit of 400.
    EXPECT_EQ(report(ProgrammeReportKind::ProgrammeLines, "P1", {}, {"konto", "konto_ime", "jpgr", "dolguva"}),
              (QStringList{QStringLiteral("1200|Купувачи во земјата|S2|0"),
                           QStringLiteral("4000|Потрошени материјали|S1|1000")}));
    // Accounts are cut to three characters, so 1200 gives 120 and 4000 gives 400.
    EXPECT_EQ(report(ProgrammeReportKind::ProgrammeSynthetic, "P1", {}, {"sint", "dolguva", "pobaruva"}),
              (QStringList{"120|0|400", "400|1000|0"}));
}

// The window's method is given a kind and no codes, so the test keeps one programme and one
// subprogramme on file. Both lines belong to them, which puts the 1000 debit in all eight reports.
TEST_F(ProgrammesTest, ThePanelsReportsPrintTheirProgrammeAndSums)
{
    dm1ledger->openProgrammes();
    programme(QStringLiteral("P1"), QStringLiteral("Прва"));
    subprogramme(QStringLiteral("S1"), QStringLiteral("Еден"));
    put("4000", "P1", "S1", "1000", "0");
    put("1200", "P1", "S1", "0", "400");
    // Declared before the window, so it is destroyed after the window that was handed a reference
    // to it.
    ledger::Tf_reps reps;
    ledger::Tf_finansii win(*dm);
    win.attachReports(*reports, reps);
    win.Label5Click();
    struct Case {
        ProgrammeReportKind kind;
        const char* name;
        const char* text;
    };
    // The name is the layout's, matched exactly through the preview's object name. Note frxQjppan,
    // which has no R, unlike the other seven.
    const Case cases[] = {
        {ProgrammeReportKind::ProgrammeLines, "frxRQjpan", "Програма P1 Прва"},
        {ProgrammeReportKind::ProgrammeAccounts, "frxRQjpkon", "Кумулатив по конта за програма"},
        {ProgrammeReportKind::ProgrammeSynthetic, "frxRQjpsin", "Кумулатив по синтетики за програма"},
        {ProgrammeReportKind::AllProgrammes, "frxRQJPprog", "Прва"},
        {ProgrammeReportKind::SubprogrammeLines, "frxQjppan", "Подпрограма S1 Еден"},
        {ProgrammeReportKind::SubprogrammeAccounts, "frxRQjppkon", "Кумулатив по конта за подпрограма"},
        {ProgrammeReportKind::SubprogrammeSynthetic, "frxRQjppsin", "Кумулатив по синтетики за подпрограма"},
        {ProgrammeReportKind::AllSubprogrammes, "frxRQJPpprog", "Еден"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        win.programmeReport(c.kind);
        // An assertion rather than an expectation: it leaves the test at once, before the lines
        // below use the pointer.
        ASSERT_NE(reps.lastPreview(), nullptr);
        EXPECT_EQ(reps.lastPreview()->objectName(), QStringLiteral("Preview_") + QLatin1String(c.name));
        const report::PreparedReport& p = reps.lastPreview()->report();
        QString all;
        for (int i = 0; i < p.pageCount(); ++i)
            all += p.pageText(i).join(u'\n') + u'\n';
        EXPECT_TRUE(all.contains(QString::fromUtf8(c.text))) << all.toStdString();
        EXPECT_TRUE(all.contains(QStringLiteral("1.000,00"))) << all.toStdString();
    }
}

} // namespace
} // namespace kovra::test
