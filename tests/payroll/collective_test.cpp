// The collective payments of a group client: payment numbers and locks of
// the subsidiaries' payrolls, the totals per payment, the return text for
// the tax office's client program (its number formats and lines, the file
// of a filtered payment) and the window "Збирни исплати".

#include "core/codepage.h"
#include "core/formats.h"
#include "core/settings.h"
#include "payroll/f_pl_super.h"
#include "payroll/mpin_txt.h"
#include "payroll_fixture.h"
#include "support/ui_harness.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace kovra::payroll::testing {
namespace {

using data::Dataset;

// A line of the return: every field followed by ";".
QString line(const QStringList& fields)
{
    // The join puts separators only between fields, so the last one is added here: n fields give n
    // semicolons, and a line can be checked by counting them.
    return fields.join(u';') + u';';
}

// Fields of the return are known by their position alone, so a gap has to be filled with the exact
// number of empty ones.
QStringList blanks(int n)
{
    QStringList out;
    for (int i = 0; i < n; ++i)
        out << QString();
    return out;
}

// Trailing zeros are dropped, and zero or a negative value becomes an empty field. In spite of its
// name, whole() keeps decimals: 18.8 stays 18.8.
TEST(MpinText, NumbersRatesAndTheMonthLine)
{
    struct Case {
        const char* value;
        const char* whole;
        const char* rate;
    };
    for (const Case& c : {Case{"18.8", "18.8", "18.8"}, Case{"7.50", "7.5", "7.5"}, Case{"0", "", ""},
                          Case{"-5", "", ""}, Case{"27000", "27000", "27000"}}) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(MpinTextWriter::whole(C(c.value)), QLatin1String(c.whole));
        EXPECT_EQ(MpinTextWriter::rate(C(c.value)), QLatin1String(c.rate));
    }
    MonthParams m;
    m.mpp = C("27000");
    m.dosl = C("8789");
    m.pnz = C("18.8");
    m.zdrv = C("7.5");
    m.nevrb = C("1.2");
    m.zzdrv = C("0.5");
    m.casovi = C("176");
    m.pdan = C("10");
    m.granica1 = C("90000");
    MpinTextWriter w;
    w.monthLine(m);
    // The same month with pdd1 set. Only then does the ninth field hold the limit raised by dosl,
    // 90000 + 8789 = 98789, and the fourteenth the rate 18. In the first line both are empty
    // although granica1 was already given.
    m.pdd1 = C("18");
    w.monthLine(m);
    EXPECT_EQ(w.lines(), (QStringList{QStringLiteral("27000;8789;18.8;176;7.5;1.2;0.5;1;;;;;10;;;;;"),
                                      QStringLiteral("27000;8789;18.8;176;7.5;1.2;0.5;1;98789;;;;10;18;;;;")}));
}

TEST(MpinText, RowsWithoutAnEmployeeTakeNoNumberAndBadTextsAreRefused)
{
    MpinTextWriter w;
    MpinRow r;
    // A row with sifra 0 adds no line and uses up no number: the employee after it still gets 1.
    r.sifra = 0;
    w.employee(r);
    r.sifra = 4;
    r.ime = QStringLiteral("Ана");
    r.prezime = QStringLiteral("Ристова");
    r.benst = QStringLiteral("4");
    w.employee(r);
    ASSERT_EQ(w.lines().size(), 1);
    // Names go out in Latin capitals. The empty second field is the personal number, which this
    // row lacks.
    EXPECT_TRUE(w.lines()[0].startsWith(QStringLiteral("1;;RISTOVA;ANA;")));
    // 46 fields, the same as in the lines that employeeLine and the test of the return file build
    // below.
    EXPECT_EQ(w.lines()[0].count(u';'), 46);
    struct Case {
        const char* name;
        QString prezime;
        const char* inMessage;
    };
    // A semicolon would shift all later fields and a line break would split the record, while a
    // character outside CP1251 cannot be written at all. The message has to name the text or the
    // employee, so that the operator can find the row.
    for (const Case& c : {Case{"semicolon", QStringLiteral("Ристова;"), "Ристова"},
                          Case{"line break", QStringLiteral("Рис\nтова"), "4 Ана"},
                          Case{"outside CP1251", QStringLiteral("Ристова\u4e2d"), "4 Ана"}}) {
        SCOPED_TRACE(c.name);
        r.prezime = c.prezime;
        r.transakciona = c.prezime;   // the texts written as they are
        try {
            w.employee(r);
            ADD_FAILURE() << "not refused";
        } catch (const MpinError& e) {
            EXPECT_TRUE(QString::fromUtf8(e.what()).contains(QString::fromUtf8(c.inMessage))) << e.what();
        }
    }
    // A refused row leaves nothing behind: the only line is the one written before the loop.
    EXPECT_EQ(w.lines().size(), 1);
}

// Client 7 becomes a group with three subsidiaries: 8 and 9 are on payment 1 and locked, 10 has no
// payment and is open. Their gross pay is 100,000, 30,000 + 20,000 and 30,000, and the totals in
// the tests come from these figures. The rows are written by plain SQL, so they are in the
// database before dm opens its collective queries.
class Collective : public PayrollTest {
protected:
    QVariantMap clientColumns() const override
    {
        // The group's own data fill the payer's line of the return. The tax number is stored with
        // its MK prefix, which the file and its name leave out, and vid ends the file name.
        return {{"superclient", 1},       {"cl_edb", "MK4030999100011"}, {"cl_mb", "7654321"},
                {"cl_ime", "Група ДОО"},  {"cl_tel1", "02/3111222"},      {"cl_adresa", "Илинденска 1"},
                {"cl_mesto", "Скопје"},   {"opst", "001"},                {"cl_post", "1000"},
                {"kontakt", "Ана"},       {"email", "plati@grupa.mk"},    {"vid", "110"}};
    }
    void SetUp() override
    {
        PayrollTest::SetUp();
        folder = std::make_unique<QTemporaryDir>();
        // Settings are shared by the whole process. TearDown clears the folder again, or later
        // tests would point to a temporary directory that is gone.
        core::Settings::instance().setValue(QStringLiteral("folders.mpin_returns"), folder->path());
        subsidiary(8, "Подружница Север", 1);
        subsidiary(9, "Подружница Југ", 1);
        subsidiary(10, "Подружница Исток", 0);
        worker(8, 1, "Петар", "Петров", "2");
        worker(9, 1, "Ана", "Ристова", "4");
        worker(10, 3, "Марко", "Марков", "0");
        payRow(8, 1, "1", "100000", "600");
        payRow(9, 1, "1", "30000", "0");
        // The second row of the same employee, told apart by brpri 2. It adds to the gross and
        // gets its own line and number in the return.
        payRow(9, 1, "2", "20000", "0");
        payRow(10, 3, "1", "30000", "0");
        dm.Qpls_mes.open();
    }
    void TearDown() override
    {
        core::Settings::instance().setValue(QStringLiteral("folders.mpin_returns"), QString());
        for (data::Query* q : {&dm.Qzbirna1, &dm.Qzbirna2, &dm.Qzbirna3, &dm.Qpls_mes})
            q->close();
        PayrollTest::TearDown();
    }
    // The key of a payroll is tenant#client#year#month, the same form dm uses for the months it
    // opens.
    static QString vrskaOf(int client) { return QStringLiteral("1#%1#2012#05").arg(client); }
    void subsidiary(int client, const char* name, int isplata)
    {
        db().exec(data::Sql("insert into clients (knig, client, cl_ime, superclient) values (1,?,?,0)",
                            {client, QString::fromUtf8(name)}));
        // A payroll with a payment number is stored as locked, one without as open, which is the
        // state that assigning a number leads to. The ready mark spremna is set for client 10
        // alone.
        db().exec(data::Sql("insert into plata1 (knig, client, godina, mes, godmes, kcg, vrska, aktiven, isplata, zakl, "
                            "spremna) values (1,?,2012,'05','2012-05',?,?,1,?,?,?)",
                            {client, QStringLiteral("1#%1#2012").arg(client), vrskaOf(client), isplata,
                             isplata > 0 ? 1 : 0, client == 10 ? 1 : 0}));
    }
    void worker(int client, int sifra, const char* ime, const char* prezime, const char* benstaz)
    {
        // The client number ends both the personal number and the account, so every worker can be
        // recognised in the file by the subsidiary.
        db().exec(data::Sql("insert into pl_rab (knig, client, kn_cli, sifra, csifra, ime, prezime, mbroj, edin, pez, "
                            "opstina, benstaz, transakciona) values (1,?,?,?,?,?,?,?,'E9','0000','001',?,?)",
                            {client, QStringLiteral("1#%1").arg(client), sifra,
                             QStringLiteral("1#%1#%2").arg(client).arg(sifra), QString::fromUtf8(ime),
                             QString::fromUtf8(prezime), QStringLiteral("01019904500%1").arg(client),
                             QString::fromLatin1(benstaz), QStringLiteral("3000000001234%1").arg(client)}));
    }
    // The five contributions and the tax are shares of the gross that add up to 30 % (18 + 7.3 +
    // 0.5 + 1.2 + 3), and the net is the other 70 %: 100,000 gross gives 70,000. employeeLine
    // repeats the shares, so a change here has to be made there too.
    void payRow(int client, int sifra, const char* brpri, const char* gross, const char* benstaz)
    {
        const Currency g = C(gross);
        db().exec(data::Sql(
            "insert into plata2 (knig, client, godina, godmes, vrska, sifra, csifra, brpri, vrska2, edin, st_den, cas_r, "
            "plata_ef, plata_vkup, pio1, zdrav1, dzdrav1, nevrab1, persdan, sif_staz, zaisplata, benstaz) values "
            "(1,?,2012,'2012-05',?,?,?,?,?,'01',31,176,?,?,?,?,?,?,?,'0000',?,?)",
            {client, vrskaOf(client), sifra, QStringLiteral("1#%1#%2").arg(client).arg(sifra), QString::fromLatin1(brpri),
             vrskaOf(client) + QStringLiteral("#%1#%2").arg(sifra).arg(QString::fromLatin1(brpri)),
             QVariant::fromValue(g * C("0.7")), QVariant::fromValue(g), QVariant::fromValue(g * C("0.18")),
             QVariant::fromValue(g * C("0.073")), QVariant::fromValue(g * C("0.005")), QVariant::fromValue(g * C("0.012")),
             QVariant::fromValue(g * C("0.03")), QVariant::fromValue(g * C("0.7")), QVariant::fromValue(C(benstaz))}));
    }
    Dataset& subsidiaries() { return dm.Qzbirna1; }
    // Reads the stored header, not the dataset, so a check passes only if the change has reached
    // the database.
    QVariant header(int client, const char* column)
    {
        return db().scalar(data::Sql(QStringLiteral("select %1 from plata1 where client=?").arg(QLatin1String(column)),
                                     {client}));
    }
    // The employee line of the collective return for a row of the fixture.
    static QStringList person(int number, int client, const char* prezime, const char* ime)
    {
        // The seven opening fields, the same in the normal line and in the additional benst line
        // of an employee.
        return {QString::number(number), QStringLiteral("01019904500%1").arg(client), QString::fromLatin1(prezime),
                QString::fromLatin1(ime), QStringLiteral("01"), QStringLiteral("0000"), QStringLiteral("001")};
    }
    static QString employeeLine(int number, int client, const char* prezime, const char* ime, int gross,
                                const char* brpri)
    {
        // The shares are multiplied as doubles, which may fall just beside a whole number, so the
        // product is rounded and not cut off.
        const auto n = [](double v) { return QString::number(qRound64(v)); };
        QStringList f = person(number, client, prezime, ime);
        f << QStringLiteral("31") << QStringLiteral("176") << QString() << QString() << n(gross * 0.7) << blanks(4)
          << n(gross) << n(gross * 0.18) << QString() << n(gross * 0.073) << QString() << n(gross * 0.005) << QString()
          << n(gross * 0.012) << QString() << n(gross * 0.03) << QStringLiteral("0000") << blanks(5)
          << QStringLiteral("0.00") << QStringLiteral("0.00") << QStringLiteral("0.00") << QString()
          << QStringLiteral("0") << blanks(5) << QString::fromLatin1(brpri) << n(gross * 0.7) << n(gross * 0.7)
          << QStringLiteral("3000000001234%1").arg(client);
        return line(f);
    }
    QString fileText(const QString& path)
    {
        QFile f(path);
        // An EXPECT, because the fatal ASSERT cannot be used in a function that returns a value.
        // If the file does not open, the text is empty and the caller's checks fail as well.
        EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << path.toStdString();
        return core::fromCodepage(f.readAll(), core::Codepage::Cp1251);
    }

    std::unique_ptr<QTemporaryDir> folder;
};

TEST_F(Collective, PaymentNumbersLockThePayrollAndStay)
{
    dm.openCollective(QStringLiteral("2012-05"));
    // assignPayment works on the current subsidiary, so the move to client 10 comes first. Its
    // payroll starts with no number and no lock.
    ASSERT_TRUE(subsidiaries().locate(QStringLiteral("client"), 10));
    struct Step {
        int click;
        bool changes;
        int isplata;
    };
    // 3 on a payroll without a number, 3 again clears it (the lock stays),
    // 3 again, then 5 on a payroll that has 3 changes nothing.
    for (const Step& s : {Step{3, true, 3}, Step{3, true, 0}, Step{3, true, 3}, Step{5, false, 3}}) {
        SCOPED_TRACE(s.click);
        // The return value says whether the click changed anything. To get from 3 to 5 the number
        // has to be cleared first by a second click on 3.
        EXPECT_EQ(dm.assignPayment(s.click), s.changes);
        EXPECT_EQ(header(10, "isplata").toInt(), s.isplata);
        // The first click sets the lock, and it holds through the clearing: taking the number away
        // does not open the payroll again.
        EXPECT_EQ(header(10, "zakl").toInt(), 1);
    }
    // Keys do not change and no payroll goes from here.
    subsidiaries().edit();
    subsidiaries().fieldByName(QStringLiteral("vrska"))->setAsString(QStringLiteral("x"));
    subsidiaries().post();
    EXPECT_TRUE(subsidiaries().lastOperationAborted());
    // The refused post leaves the record in edit, so it is cancelled before the deletion is tried.
    subsidiaries().cancel();
    subsidiaries().remove();
    EXPECT_TRUE(subsidiaries().lastOperationAborted());
    EXPECT_EQ(count(QStringLiteral("select count(*) from plata1 where vrska='1#10#2012#05'")), 1);
}

TEST_F(Collective, TotalsPerPaymentAndTheSummary)
{
    dm.openCollective(QStringLiteral("2012-05"));
    // Gross 100,000 and 50,000 on payment 1, 30,000 on none.
    EXPECT_EQ(dm.collectiveTotals(), C("180000"));
    QStringList payments;
    // One record per payment in rising order, with the payrolls that have no number gathered under
    // 0.
    for (dm.Mzbirna3.first(); !dm.Mzbirna3.eof(); dm.Mzbirna3.next())
        payments << dm.Mzbirna3.fieldByName(QStringLiteral("isplata"))->asString() + u':'
                        + dm.Mzbirna3.fieldByName(QStringLiteral("bruto"))->asCurrency().toString(0);
    EXPECT_EQ(payments, (QStringList{QStringLiteral("0:30000"), QStringLiteral("1:150000")}));
    // Filtered, the label counts the listed ones; the payments stay whole.
    dm.filterPayment(1);
    EXPECT_EQ(dm.collectiveTotals(), C("150000"));
    EXPECT_EQ(dm.Mzbirna3.recordCount(), 2);
    // The summary follows the filter in force: its title names the payment and it has one record
    // per listed subsidiary, two here and three once the filter is lifted.
    EXPECT_EQ(dm.openSummary(QStringLiteral("2012-05")), QStringLiteral("Подружници со исплата бр. 1"));
    EXPECT_EQ(dm.Qkumulativ2.recordCount(), 2);
    dm.filterPayment(std::nullopt);
    EXPECT_EQ(dm.openSummary(QStringLiteral("2012-05")), QStringLiteral("Сите подружници"));
    EXPECT_EQ(dm.Qkumulativ2.recordCount(), 3);
    EXPECT_EQ(dm.Qkumulativ2.fieldByName(QStringLiteral("kolku"))->asInteger(), 1);
}

TEST_F(Collective, TheReturnFileOfTwoSubsidiaries)
{
    dm.openCollective(QStringLiteral("2012-05"));
    dm.filterPayment(1);
    const QString path = dm.collectiveReturnPath(QStringLiteral("2012-05"), QStringLiteral("103"));
    // The path is the set folder, the tax number without MK, the year, then a name made of tax
    // number, year, month, obligation and vid. The test creates none of the subfolders itself.
    EXPECT_EQ(path, folder->path() + QStringLiteral("/4030999100011/2012/MPI3_4030999100011_2012_05_103_110.txt"));
    dm.collectiveReturn(QStringLiteral("2012-05"), QStringLiteral("103")).save(path);
    // The group's own payroll of the month was added for its parameters.
    EXPECT_EQ(count(QStringLiteral("select count(*) from plata1 where client=7 and godmes='2012-05'")), 1);

    // The additional line of the employee whose pay row has a benstaz amount, here 600. It repeats
    // the number 1 of the line above it and has the same 46 fields, most of them empty. Ana's rows
    // have 0 there and get no such line.
    QStringList benst = person(1, 8, "PETROV", "PETAR");
    benst << blanks(19) << QStringLiteral("2911") << QString() << QStringLiteral("2") << QStringLiteral("1")
          << QStringLiteral("31") << QStringLiteral("31") << QStringLiteral("100000") << QStringLiteral("600")
          << QStringLiteral("0.00") << blanks(7) << QStringLiteral("1") << QString() << QString()
          << QStringLiteral("30000000012348");
    // First the month's parameters, then the period with obligation and vid, then the payer, then
    // the employees. The payer's texts stay in Cyrillic while the employees' names are in Latin
    // letters. Ana's two pay rows take numbers 2 and 3, and client 10 is left out by the filter.
    const QStringList expected{
        QStringLiteral("30000;7000;18;176;7.3;1.2;0.5;1;107000;;;;10;10;;;;"),
        QStringLiteral("05;2012;103;110;1;"),
        QStringLiteral("4030999100011;7654321;Група ДОО;;02/3111222;;Илинденска 1;;Скопје;Скопје;001;1000;Ана;;plati@grupa.mk;"),
        employeeLine(1, 8, "PETROV", "PETAR", 100000, "1"),
        line(benst),
        employeeLine(2, 9, "RISTOVA", "ANA", 30000, "1"),
        employeeLine(3, 9, "RISTOVA", "ANA", 20000, "2"),
    };
    const QStringList got = fileText(path).split(QStringLiteral("\r\n"));
    // Every line ends with CRLF, the last one too, so the split gives one more, empty, part. The
    // size is asserted first because the loop indexes got by the expected lines.
    ASSERT_EQ(got.size(), expected.size() + 1);
    for (int i = 0; i < expected.size(); ++i)
        EXPECT_EQ(got[i], expected[i]) << "line " << i + 1;
    EXPECT_EQ(got.last(), QString());
}

TEST_F(Collective, ARefusedReturnWritesNoFile)
{
    dm.openCollective(QStringLiteral("2012-05"));
    // The obligation must have three digits; "10" is refused before any employee's data matter.
    EXPECT_THROW(dm.collectiveReturn(QStringLiteral("2012-05"), QStringLiteral("10")), MpinError);
    db().exec(QStringLiteral("update pl_rab set prezime='Ристова; Ана' where client=9"));
    EXPECT_THROW(dm.collectiveReturn(QStringLiteral("2012-05"), QStringLiteral("101")), MpinError);
    // Not even a subfolder may be left behind, so the whole return has to be built and checked
    // before anything is created on disk.
    EXPECT_TRUE(QDir(folder->path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries).isEmpty());
}

// The same group seen through the window, whose handlers are called directly in place of mouse
// clicks. The data have to be there before the window is made, and the window has to go before the
// datasets it shows are closed.
class CollectiveWindow : public Collective {
protected:
    void SetUp() override
    {
        Collective::SetUp();
        window = std::make_unique<Tf_pl_super>(shell, dm);
        // The window works on the month that is current in Qpls_mes, so the month is chosen before
        // the window is shown.
        dm.Qpls_mes.locate(QStringLiteral("godmes"), QStringLiteral("2012-05"));
        test::showActive(window.get());
    }
    void TearDown() override
    {
        window.reset();
        Collective::TearDown();
    }
    // A member, so it is in place before SetUp creates the window and still there when TearDown
    // destroys it.
    test::UiScope ui;
    std::unique_ptr<Tf_pl_super> window;
};

TEST_F(CollectiveWindow, PaymentsFilterAndTheReturnFile)
{
    EXPECT_EQ(window->Label1->text(), core::formatFloat(QStringLiteral("#,##0"), C("180000")));
    // The first check ties the label to the program's own number format, this one to the exact
    // text, with a point between the thousands.
    EXPECT_EQ(window->Label1->text(), QStringLiteral("180.000"));
    // "2" on the third subsidiary (no number yet): payment 2.
    subsidiaries().locate(QStringLiteral("client"), 10);
    // The payment columns stand side by side, so one past ColPayment1 is payment 2. The click goes
    // to the current row, hence the locate before it.
    window->DBGrid3CellClick(Tf_pl_super::ColPayment1 + 1);
    EXPECT_EQ(header(10, "isplata").toInt(), 2);
    // The selection leaves the payment column after a click, so it does not rest on a cell where
    // another click would clear the number.
    EXPECT_EQ(window->DBGrid3->selectedColumn(), int(Tf_pl_super::ColOk));
    EXPECT_EQ(dm.Mzbirna3.recordCount(), 2);   // payments 1 and 2

    window->DBGrid4Click(2);
    // Choosing a payment also proposes the obligation: 103 for payment 2 here, and 101 again when
    // the filter is lifted below.
    EXPECT_EQ(window->Edit1->text(), QStringLiteral("103"));
    EXPECT_EQ(subsidiaries().recordCount(), 1);
    ui.dialogs().expectMessage(QStringLiteral("MPI3_4030999100011_2012_05_103_110.txt"));
    const QString path = window->Image3Click();
    ASSERT_FALSE(path.isEmpty());
    // The path of the written file is put on the clipboard, ready to be pasted into the client
    // program.
    EXPECT_EQ(ui.effects().clipboard, path);
    // Only payment 2's subsidiary, numbered from 1.
    const QStringList lines = fileText(path).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    // Three opening lines and one employee. The blank end of the file is skipped by the split,
    // unlike in the test of the whole file.
    ASSERT_EQ(lines.size(), 4);
    EXPECT_TRUE(lines[3].startsWith(QStringLiteral("1;0101990450010;MARKOV;MARKO;"))) << lines[3].toStdString();

    window->DBGrid4Click(std::nullopt);
    EXPECT_EQ(window->Edit1->text(), QStringLiteral("101"));
    EXPECT_EQ(subsidiaries().recordCount(), 3);
    // An obligation that is not three digits: a message and no file.
    window->Edit1->setText(QStringLiteral("1O1"));
    ui.dialogs().expectMessage(QStringLiteral("трицифрен"));
    EXPECT_TRUE(window->Image3Click().isEmpty());
}

TEST_F(CollectiveWindow, TheSummaryReportListsTheSubsidiariesOfThePayment)
{
    // The report takes its rows from the filter set by this click, so payment 1 lists two
    // subsidiaries: 100.000 is the first one's gross and 150.000 the sum of both.
    window->DBGrid4Click(1);
    const report::PreparedReport pages = window->summary();
    ASSERT_EQ(pages.pages.size(), 1u);
    const QString text = pages.pageText(0).join(u'\n');
    for (const char* part : {"Подружници со исплата бр. 1", "Подружница Север", "Подружница Југ", "100.000", "150.000"})
        EXPECT_TRUE(text.contains(QString::fromUtf8(part))) << part;
    EXPECT_FALSE(text.contains(QStringLiteral("Подружница Исток")));
}

TEST_F(CollectiveWindow, TheClientProgramStartsOnlyWhenItIsThere)
{
    // Unset or not there: said, nothing started.
    core::Settings::instance().setValue(QStringLiteral("programs.mpin_client"), QString());
    ui.dialogs().expectMessage(QStringLiteral("Не е поставен МПИН клиентскиот софтвер (поставка programs.mpin_client)."));
    // An empty setting and a path that does not exist have different messages, and the second one
    // names the path.
    window->Image4Click();
    const QString missing = folder->path() + QStringLiteral("/nema");
    core::Settings::instance().setValue(QStringLiteral("programs.mpin_client"), missing);
    ui.dialogs().expectMessage(QStringLiteral("Не постои МПИН клиентскиот софтвер ") + missing);
    window->Image4Click();
    EXPECT_TRUE(ui.desktop().started.isEmpty());
    // A program that exists on the test machine. The start shows up in the harness's list, where
    // the two refused tries left nothing.
    core::Settings::instance().setValue(QStringLiteral("programs.mpin_client"), QStringLiteral("/bin/true"));
    window->Image4Click();
    ASSERT_EQ(ui.desktop().started.size(), 1);
    // Cleared for the same reason as the folder: the setting outlives this test.
    core::Settings::instance().setValue(QStringLiteral("programs.mpin_client"), QString());
}

} // namespace
} // namespace kovra::payroll::testing
