// The payroll window's monthly return for the tax office and its import:
// the file of a small payroll against the reviewed golden file, the payer
// kinds and the enforcement agent's return, texts the format cannot carry,
// the file read back (checked whole, seniority lines, the exemption from the
// hours) and a written return imported into an empty client.

#include "core/codepage.h"
#include "core/settings.h"
#include "core/text.h"
#include "payroll/mpin_txt_read.h"
#include "payroll_fixture.h"

#include <QDir>
#include <QFile>
#include <QScopeGuard>
#include <QTemporaryDir>

namespace kovra::payroll::testing {
namespace {

// Joins knig 1, client 7, godina 2012 and mes 06 with #. The insert in SetUp repeats the parts as
// literals, and the first test repeats the whole key in its SQL, so a change here has to reach
// those as well.
constexpr const char* Vrska = "1#7#2012#06";

// Needs KOVRA_SOURCE_DIR in the environment. Without it the path starts at /tests and the open in
// readAll() fails the test.
QString goldenPath()
{
    return qEnvironmentVariable("KOVRA_SOURCE_DIR") + QStringLiteral("/tests/payroll/golden/mpin_return.txt");
}

// Opens without text mode, so line ends and code page bytes reach the comparison unchanged. A file
// that does not open is recorded as a failure and the test goes on with empty bytes.
QByteArray readAll(const QString& path)
{
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << path.toStdString();
    return f.readAll();
}

// A database with one payroll header, employees 1, 2 and 4 and five pay rows, plus a temporary
// folder for the written returns. Tests change single columns through header() and setClient() and
// then call payrollReturn(), which works on the header that Qplata1 stands on.
class MpinReturn : public PayrollTest {
protected:
    // The tax number is stored with a prefix and a blank on purpose: returnPath() expects the bare
    // 4030999100011. The kind 110 in vid is the last part of the expected file name.
    QVariantMap clientColumns() const override
    {
        return {{"cl_edb", "MK 4030999 100011"}, {"cl_mb", "7654321"},   {"cl_ime", "Firma DOO"},
                {"cl_tel1", "02/3111222"},       {"cl_adresa", "Ilindenska 1"}, {"cl_mesto", "Skopje"},
                {"opst", "001"},                 {"cl_post", "1000"},    {"kontakt", "Ana"},
                {"email", "plati@firma.mk"},     {"vid", "110"}};
    }
    void SetUp() override
    {
        PayrollTest::SetUp();
        folder = std::make_unique<QTemporaryDir>();
        // The settings object is shared by the whole process, so this value outlives the fixture
        // unless TearDown clears it. The folder has to exist first because its path is stored
        // here.
        core::Settings::instance().setValue(QStringLiteral("folders.mpin_returns"), folder->path());
        MonthParams m;
        m.godina = 2012;
        m.mes = QStringLiteral("06");
        m.denovi = 30;
        m.casovi = C("176");
        m.mpp = C("60000");
        m.dosl = C("8788");
        m.pnz = C("18.8");
        m.zdrv = C("7.5");
        m.nevrb = C("1.2");
        m.zzdrv = C("0.5");
        m.pdan = C("10");
        params(m);
        employee(1, {{"ime", "Петар"}, {"prezime", "Петров"}, {"mbroj", "0101990450001"}, {"edin", "01"},
                     {"pez", "0000"}, {"opstina", "001"}, {"benstaz", "3"}, {"sopstvenik", 1},
                     {"transakciona", "300000000012341"}});
        // No employee 3 follows: the plata2 row for sifra 3 is meant to find nobody in pl_rab. The
        // empty edin differs from employees 1 and 4 as well.
        employee(2, {{"ime", "Ана"}, {"prezime", "Ристова"}, {"mbroj", "0101990455002"}, {"edin", ""},
                     {"pez", "0000"}, {"opstina", "002"}, {"transakciona", "300000000012342"}});
        employee(4, {{"ime", "Марко"}, {"prezime", "Марков"}, {"mbroj", "0101990450004"}, {"edin", "02"},
                     {"pez", "0000"}, {"opstina", "001"}, {"benstaz", "7"}, {"transakciona", "300000000012344"}});
        // The header is inserted directly in SQL. Its obvrska 101 goes into the file name and the
        // period line, and the address in folio1 is what the enforcement agent's test looks for.
        db().exec(data::Sql("insert into plata1 (knig, client, godina, kcg, kn_cli, mes, godmes, vrska, obvrska, folio1)"
                            " values (1,7,2012,'1#7#2012','1#7','06','2012-06',?,'101','izvrsitel@sud.mk')",
                            {QLatin1String(Vrska)}));
        // The owner at fp 1 with beneficial seniority; a row whose employee
        // is gone; sick leave at 75 %; an all-zero row; a row without code.
        payRow(1, {{"fp", 1}, {"edin", "01"}, {"st_den", 30}, {"cas_r", 176}, {"plata_ef", 42000}, {"plata_vkup", 60000},
                   {"pio1", 11280}, {"zdrav1", 4500}, {"dzdrav1", 300}, {"nevrab1", 720}, {"persdan", 3412},
                   {"sif_staz", "0000"}, {"sif_oslpd", "001"}, {"benstaz", 600}, {"plataef1", 42000},
                   {"zaisplata", 42000}});
        // Stands between two rows that have employees, so a number used up by the missing one
        // would show in the line that follows.
        payRow(3, {{"plata_vkup", 10000}});
        // The amounts hang together: 28000 for the work and 1500 for the 16 sick hours make
        // plataef1 29500, and less the 500 in zadrski this leaves 29000 in zaisplata. The import
        // test looks for the 16, 1500 and 500 again.
        payRow(2, {{"st_den", 30}, {"cas_r", 160}, {"nad_cas", 16}, {"nad_proc", 75}, {"nad_iznos", 1500},
                   {"plata_ef", 28000}, {"plata_vkup", 42000}, {"pio1", 7896}, {"zdrav1", 3150}, {"dzdrav1", 210},
                   {"nevrab1", 504}, {"persdan", 2000}, {"sif_staz", "0000"}, {"plataef1", 29500},
                   {"zaisplata", 29000}, {"zadrski", 500}});
        payRow(4, {{"edin", "02"}});
        payRow(0, {{"plata_vkup", 5000}});
        // The rows were written past the dataset, so it is read again before the search.
        // payrollReturn() takes no key, which is why Qplata1 must stand on this header. If the
        // search fails, the assertion leaves SetUp and the test body does not run.
        dm.Qplata1.refresh();
        ASSERT_TRUE(dm.Qplata1.locate(QStringLiteral("vrska"), QLatin1String(Vrska)));
        dm.Qpl_mpar.open();
    }
    void TearDown() override
    {
        // Put back to empty before the base class cleans up, so that a later test in the same
        // process does not write into a folder that is gone. The folder itself is deleted when the
        // fixture's QTemporaryDir is destroyed.
        core::Settings::instance().setValue(QStringLiteral("folders.mpin_returns"), QString());
        PayrollTest::TearDown();
    }
    // Adds the key columns to the given ones and inserts the row. The key columns replace equal
    // names from the caller, so a test cannot move a row to another payroll this way. The vrska2
    // of sifra 2 becomes 1#7#2012#06#2#1; the last part is fixed, so a second row for the same
    // employee would get the same value.
    void payRow(int sifra, QVariantMap columns)
    {
        columns.insert(QVariantMap{{"knig", Knig}, {"client", Client}, {"godina", Godina}, {"vrska", QLatin1String(Vrska)},
                        {"godmes", "2012-06"}, {"sifra", sifra}, {"csifra", QStringLiteral("1#7#%1").arg(sifra)},
                        {"vrska2", QStringLiteral("%1#%2#1").arg(QLatin1String(Vrska)).arg(sifra)}});
        QStringList cols;
        QVariantList values;
        // One pass fills both lists, which keeps each value at the position of its column.
        for (auto it = columns.cbegin(); it != columns.cend(); ++it) {
            cols << it.key();
            values << it.value();
        }
        db().exec(data::insertRow(QStringLiteral("plata2"), cols, values));
    }
    // Changes one column of the payroll header. A column name cannot be a bound parameter, so it
    // is put into the SQL text, while the value is bound. The dataset is then read again and
    // placed back on the header, or the next payrollReturn() could work from the old values.
    void header(const char* column, const QVariant& value)
    {
        db().exec(data::Sql(QStringLiteral("update plata1 set %1=? where vrska=?").arg(QLatin1String(column)),
                            {value, QLatin1String(Vrska)}));
        dm.Qplata1.refresh();
        dm.Qplata1.locate(QStringLiteral("vrska"), QLatin1String(Vrska));
    }
    // The same for the client's row: update past the dataset, read again, and return to the
    // client.
    void setClient(const char* column, const QVariant& value)
    {
        db().exec(data::Sql(QStringLiteral("update clients set %1=? where client=?").arg(QLatin1String(column)),
                            {value, Client}));
        clients.Qclients.refresh();
        clients.Qclients.locate(QStringLiteral("client"), Client);
    }
    // Folder by tax number and year, then a name of tax number, year, month, obligation and kind.
    // The 101 and 110 are those of SetUp, so this no longer fits after a test changes obvrska or
    // vid.
    QString returnPath() const
    {
        return folder->path() + QStringLiteral("/4030999100011/2012/MPI3_4030999100011_2012_06_101_110.txt");
    }
    QStringList lines(const Dm2Payroll::PayrollReturn& r) { return r.text.lines(); }

    std::unique_ptr<QTemporaryDir> folder;
};

TEST_F(MpinReturn, TheGoldenFileOfASmallPayroll)
{
    Dm2Payroll::PayrollReturn r = dm.payrollReturn();
    // "MK" and the blanks are gone from folder and name; the missing
    // employee takes no number.
    EXPECT_EQ(r.path, returnPath());
    // The comparison goes through a saved file so that it covers the encoding and the line ends,
    // which the text object alone would not show.
    r.text.save(r.path);
    EXPECT_EQ(readAll(r.path), readAll(goldenPath()));
    dm.markReleased();
    // The query returns z1 itself, not a number of rows: markReleased() has to leave 1 in the
    // header's row in the database.
    EXPECT_EQ(count(QStringLiteral("select z1 from plata1 where vrska='1#7#2012#06'")), 1);
}

TEST_F(MpinReturn, TwoTaxBracketsContractsAndPayerKinds)
{
    // Gives the month a second bracket, so that the first line of the return carries the limit and
    // the 18 % rate. The limit is written with the exemption added: 90000 + 8788 = 98788.
    db().exec("update pl_mpar set pdd1=18, granica1=90000 where godmes='2012-06'", {});
    dm.Qpl_mpar.refresh();
    EXPECT_EQ(lines(dm.payrollReturn())[0], QStringLiteral("60000;8788;18.8;176;7.5;1.2;0.5;1;98788;;;;10;18;;;;"));

    struct Case {
        const char* obligation;
        const char* kind;
        int lines;   // 3 + pay lines + seniority lines
    };
    // The client's vid stays 110 throughout, yet 201 is reported with kind 210 and 242 with 150,
    // so the kind in the return depends on the obligation too. The same pay rows give one line
    // fewer under 201 than under the other two.
    for (const Case& c : {Case{"201", "210", 6}, Case{"242", "150", 7}, Case{"103", "110", 7}}) {
        SCOPED_TRACE(c.obligation);
        header("obvrska", QLatin1String(c.obligation));
        const Dm2Payroll::PayrollReturn r = dm.payrollReturn();
        EXPECT_TRUE(r.path.endsWith(QStringLiteral("_2012_06_%1_%2.txt").arg(QLatin1String(c.obligation),
                                                                            QLatin1String(c.kind))));
        // The period line must carry the same obligation and kind as the file name checked above.
        EXPECT_EQ(r.text.lines()[1], QStringLiteral("06;2012;%1;%2;1;").arg(QLatin1String(c.obligation),
                                                                           QLatin1String(c.kind)));
        EXPECT_EQ(r.text.lines().size(), c.lines);
    }
}

TEST_F(MpinReturn, TheEnforcementAgentsReturn)
{
    // Both changes are needed: kind 310 on the client and obligation 505 on the header together
    // make the agent's return.
    setClient("vid", "310");
    header("obvrska", "505");
    const QStringList l = lines(dm.payrollReturn());
    EXPECT_TRUE(l[2].endsWith(QStringLiteral(";izvrsitel@sud.mk;")));
    // Three head lines come first, so index 3 is the first pay line. The split counts from 0 and
    // the format from 1, hence index 38 for field 39.
    const QStringList pay = l[3].split(u';');
    EXPECT_EQ(pay[38], QStringLiteral("izvrsitel@sud.mk"));   // field 39
    EXPECT_EQ(pay[44], QString());                           // field 45: no pay-out
    EXPECT_EQ(pay[43], QStringLiteral("42000"));
    // Without folio1 the client's own e-mail.
    header("folio1", "");
    EXPECT_TRUE(lines(dm.payrollReturn())[3].contains(QStringLiteral(";plati@firma.mk;")));
}

TEST_F(MpinReturn, ATextTheFormatCannotCarryWritesNoFile)
{
    // The semicolon separates the fields of the return, so a surname containing one would push
    // every later field of the line one place on.
    db().exec("update pl_rab set prezime='Ристова; Ана' where sifra=2", {});
    // Caught by hand and not with EXPECT_THROW because the message matters: it has to quote the
    // text and give the employee's number, so that the user can find the record.
    try {
        dm.payrollReturn();
        ADD_FAILURE() << "not refused";
    } catch (const MpinError& e) {
        EXPECT_TRUE(e.text().contains(QStringLiteral("Ристова; Ана"))) << e.what();
        EXPECT_TRUE(e.text().contains(QStringLiteral("вработен 2"))) << e.what();
    }
    // Not even the taxpayer's subfolder may be left behind by the refused return.
    EXPECT_TRUE(QDir(folder->path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries).isEmpty());
}

// ---------------------------------------------------------------- reading back

// A pay line of 46 fields, the given ones set.
QString payLine(std::initializer_list<std::pair<int, const char*>> fields)
{
    QStringList f;
    for (int i = 0; i < 46; ++i)
        f << QString();
    // A default number in field 2, which a caller can replace by giving field 2 itself, as the
    // exemption test does to have two different employees.
    f[1] = QStringLiteral("0101990450009");
    // Callers use the format's own numbering from 1, so field 17 goes to index 16. A number
    // outside 1 to 46 would reach past the list.
    for (const auto& [n, v] : fields)
        f[n - 1] = QString::fromUtf8(v);
    // The closing semicolon is needed: the reader takes a last field without one as 0, so field 46
    // would be lost.
    return f.join(u';') + u';';
}

QByteArray file(const QString& period, const QStringList& employees, const char* edb = "4030999100011")
{
    QStringList l{QStringLiteral("1;"), period, QString::fromLatin1(edb) + QStringLiteral(";1;FIRMA;")};
    l << employees;
    return core::toCodepage(l.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n"), core::Codepage::Cp1251);
}

TEST(MpinRead, FieldsMarksSeniorityLinesAndTheEnd)
{
    EXPECT_EQ(mpinField(QStringLiteral("a;;c;d"), 1), QStringLiteral("a"));
    // An empty field, a last one without its semicolon and one past the end all read as 0, so a
    // caller gets a number in each of these cases.
    EXPECT_EQ(mpinField(QStringLiteral("a;;c;d"), 2), QStringLiteral("0"));
    EXPECT_EQ(mpinField(QStringLiteral("a;;c;d"), 4), QStringLiteral("0"));   // no ";" after it
    EXPECT_EQ(mpinField(QStringLiteral("a;;c;d"), 9), QStringLiteral("0"));

    for (const auto& [obligation, kroz] : {std::pair{"101", ""}, {"103", "A"}, {"123", "B"}}) {
        // No employee lines are given: a return with nothing but its head is still read.
        const MpinFile f = readMpinFile(file(QStringLiteral("03;2012;%1;110;1;").arg(QLatin1String(obligation)), {}),
                                        QStringLiteral("f.txt"));
        EXPECT_EQ(f.kroz(), QLatin1String(kroz)) << obligation;
        EXPECT_EQ(f.mes, QStringLiteral("03"));
        EXPECT_EQ(f.godina, 2012);
    }
    // Fields 34 and 35 hold the seniority amounts. The first line has 0.00 in both and must stay
    // an ordinary pay line, so the value decides and not whether the field is filled. The text
    // after the asterisk would not pass as a pay line, which shows that reading stops there.
    const MpinFile f = readMpinFile(
        file(QStringLiteral("07;2012;101;110;1;"),
             {payLine({{17, "30000"}, {34, "0.00"}, {35, "0.00"}, {13, "16"}, {14, "127"}, {15, "900"}}),
              payLine({{34, "0.00"}, {35, "250"}, {29, "3"}}), payLine({{34, "600"}}),
              QStringLiteral("*"), QStringLiteral("not;a;line")}),
        QStringLiteral("f.txt"));
    ASSERT_EQ(f.lines.size(), 3u);
    EXPECT_FALSE(f.lines[0].seniority);
    EXPECT_EQ(f.lines[0].plata_vkup, C("30000"));
    // Code 127 in field 14 becomes 90 %, with the hours taken from field 13 and the amount from
    // field 15.
    EXPECT_EQ(f.lines[0].nad_proc, 90);
    EXPECT_EQ(f.lines[0].nad_iznos, C("900"));
    // A line with only the second seniority amount is a seniority line too.
    EXPECT_TRUE(f.lines[1].seniority);
    EXPECT_EQ(f.lines[1].degree, QStringLiteral("3"));
    EXPECT_TRUE(f.lines[2].seniority);
}

TEST(MpinRead, AFaultyFileIsNamedAndRefusedWhole)
{
    struct Case {
        const char* name;
        QByteArray bytes;
        const char* inMessage;
    };
    const Case cases[] = {
        {"a letter in an amount", file(QStringLiteral("07;2012;101;110;1;"), {payLine({}), payLine({{17, "12a00"}})}),
         "ред 5, поле 17"},
        {"no period", file(QStringLiteral("x"), {}), "ред 2"},
        {"a surname too long", file(QStringLiteral("07;2012;101;110;1;"), {payLine({{3, "AAAAAAAAAAAAAAAAAAAAAAAAA"}})}),
         "поле 3"},
        {"not CP1251", QByteArray("1;\r\n07;2012;101;110;1;\r\n4030;\x98;\r\n"), "CP1251"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            readMpinFile(c.bytes, QStringLiteral("MPI3_x.txt"));
            ADD_FAILURE() << "not refused";
        } catch (const MpinReadError& e) {
            EXPECT_TRUE(e.text().contains(QStringLiteral("MPI3_x.txt"))) << e.what();
            EXPECT_TRUE(e.text().contains(QString::fromUtf8(c.inMessage))) << e.what();
        }
    }
}

TEST(MpinRead, OnlyTheLastFileOfAReturnStays)
{
    const QString a = QStringLiteral("MPI3_4030999100011_2012_06_101_110.txt");
    const QString b = QStringLiteral("MPI3_4030999100011_2012_06_101_110_2.txt");
    const QString c = QStringLiteral("MPI3_4030999100011_2012_05_101_110.txt");
    // The copy ending in _2 replaces the plain file of the same month, and May has just one file.
    // The input order is mixed, so the result also shows the sorting, with May before June.
    EXPECT_EQ(currentReturnFiles({b, a, c}), (QStringList{c, b}));
}

// ---------------------------------------------------------------- the import

class MpinImport : public MpinReturn {
protected:
    // The client emptied of payrolls, employees and the fields a return fills.
    void emptyClient()
    {
        // Clears just the data a return can bring back. The month's parameters stay, as does the
        // client's cl_ime, which the import test expects to find unchanged. The datasets are read
        // again because the SQL goes past them.
        db().exec("delete from plata2", {});
        db().exec("delete from plata1", {});
        db().exec("delete from pl_rab", {});
        db().exec("update clients set cl_edb='', cl_mb='', cl_tel1='', cl_adresa='', email='' where client=7", {});
        clients.Qclients.refresh();
        clients.Qclients.locate(QStringLiteral("client"), Client);
        dm.Qpl_rab.refresh();
        dm.Qplata1.refresh();
    }
    Dm2Payroll::ImportResult import(const QString& path)
    {
        dm.flagimport = true;
        // Lowers the flag on each way out. Some tests expect the import to throw, and a plain
        // assignment after the call would then be skipped.
        const auto lower = qScopeGuard([this] { dm.flagimport = false; });
        return dm.Importiraj_plata(path);
    }
    // Writes the bytes as they are. The file is closed when f goes out of scope, so the content is
    // on disk before the caller uses the path.
    QString write(const QString& name, const QByteArray& bytes)
    {
        const QString path = folder->filePath(name);
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return path;
    }
    QString totals()
    {
        // The join drops sifra 3, which has no employee, and the condition drops sifra 0, so the
        // figures before and after the import cover the same rows. For SetUp's data that is 3
        // rows, 102000 gross, 5412 tax, 71500 net and 71000 paid out.
        auto rs = db().query(data::Sql("select count(*), sum(plata_vkup), sum(persdan), sum(plataef1), sum(zaisplata)"
                                       " from plata2 a join pl_rab r on r.csifra=a.csifra where a.sifra>0",
                                       {}));
        QStringList out;
        while (rs.next())
            for (int i = 0; i < 5; ++i)
                out << rs.amount(i).toString(0);
        return out.join(u' ');
    }
};

TEST_F(MpinImport, AWrittenReturnComesBackIntoAnEmptyClient)
{
    Dm2Payroll::PayrollReturn r = dm.payrollReturn();
    r.text.save(r.path);
    // Has to be taken before the client is emptied, since it is read from the very rows that are
    // then deleted.
    const QString before = totals();
    emptyClient();

    EXPECT_EQ(import(r.path), Dm2Payroll::ImportResult::Imported);
    EXPECT_EQ(totals(), before);
    EXPECT_EQ(count(QStringLiteral("select count(*) from pl_rab where client=7")), 3);
    // The return carries names in capitals, so the surname stored as Ристова comes back as
    // РИСТОВА.
    EXPECT_EQ(db().scalar("select prezime from pl_rab where mbroj='0101990455002'", {}).toString(),
              QStringLiteral("РИСТОВА"));
    EXPECT_EQ(db().scalar("select benstaz from pl_rab where mbroj='0101990450001'", {}).toString(), QStringLiteral("3"));
    EXPECT_EQ(db().scalar("select concat(cl_edb,'|',cl_mb,'|',cl_adresa,'|',cl_ime) from clients where client=7", {})
                  .toString(),
              QStringLiteral("4030999100011|7654321|Ilindenska 1|Firma DOO"));
    EXPECT_EQ(db().scalar("select concat(obvrska,'|',kroz,'|',mes) from plata1", {}).toString(), QStringLiteral("101||06"));
    // The sick-leave line keeps its hours and amount.
    EXPECT_EQ(db().scalar("select concat(cast(nad_cas as signed),'|',cast(nad_iznos as signed),'|',"
                          "cast(zadrski as signed)) from plata2 where sifra=2",
                          {})
                  .toString(),
              QStringLiteral("16|1500|500"));

    // Once more: the month is there, nothing changes.
    EXPECT_EQ(import(r.path), Dm2Payroll::ImportResult::Exists);
    EXPECT_EQ(totals(), before);
    EXPECT_EQ(count(QStringLiteral("select count(*) from pl_rab")), 3);
    EXPECT_EQ(count(QStringLiteral("select count(*) from plata1")), 1);
}

TEST_F(MpinImport, AFileOfAnotherTaxpayerOrWithABadFieldCreatesNothing)
{
    emptyClient();
    // The number has to be set again after emptyClient(): the import above shows that a client
    // with an empty one accepts a return and takes its number over. The expected message shows the
    // number without the MK.
    setClient("cl_edb", "MK4030999100011");
    const QString other = write(QStringLiteral("other.txt"),
                                file(QStringLiteral("07;2012;101;110;1;"), {payLine({{17, "1000"}})}, "4030999999999"));
    try {
        import(other);
        ADD_FAILURE() << "not refused";
    } catch (const MpinError& e) {
        EXPECT_EQ(e.text(), QStringLiteral("Razlicni danocni broevi 4030999999999  4030999100011"));
    }
    // The second line has a letter O in field 26. The first line is good, so the zero counts below
    // show that it was not imported ahead of the error.
    const QString bad = write(QStringLiteral("bad.txt"), file(QStringLiteral("06;2012;101;110;1;"),
                                                              {payLine({{17, "1000"}}), payLine({{26, "1O0"}})}));
    EXPECT_THROW(import(bad), MpinReadError);
    EXPECT_EQ(count(QStringLiteral("select count(*) from plata1")), 0);
    EXPECT_EQ(count(QStringLiteral("select count(*) from pl_rab")), 0);
}

TEST_F(MpinImport, TheExemptionFollowsTheHours)
{
    MonthParams m;
    m.godina = 2012;
    m.mes = QStringLiteral("07");
    m.casovi = C("176");
    // An odd exemption is chosen so that half the hours give exactly one half denar, where the
    // rounding rule shows.
    m.dosl = C("8789");
    params(m);
    emptyClient();
    const QString path = write(
        QStringLiteral("MPI3_4030999100011_2012_07_101_110.txt"),
        file(QStringLiteral("07;2012;101;110;1;"),
             {payLine({{2, "0101990450011"}, {9, "88"}, {17, "30000"}, {18, "8400"}, {44, "21600"}}),
              payLine({{2, "0101990450012"}, {9, "176"}, {17, "3000"}, {18, "840"}})}));
    EXPECT_EQ(import(path), Dm2Payroll::ImportResult::Imported);
    // Ordered by idplata2 so that the rows come in the order they were inserted. The tax base is
    // gross less contributions and exemption: 30000 - 8400 - 4394 = 17206. The second has 3000 -
    // 840 = 2160 left, which the exemption takes whole, so the base is 0.
    auto rs = db().query(data::Sql("select dosl, osnpd from plata2 order by idplata2", {}));
    QStringList got;
    while (rs.next())
        got << rs.amount(0).toString(0) + u'/' + rs.amount(1).toString(0);
    // 8,789 x 88 / 176 = 4,394.5, to the even 4,394; the second has less net.
    EXPECT_EQ(got, (QStringList{QStringLiteral("4394/17206"), QStringLiteral("2160/0")}));
}

TEST_F(MpinImport, TheTaxpayersAndTheirCurrentFiles)
{
    Dm2Payroll::PayrollReturn r = dm.payrollReturn();
    r.text.save(r.path);
    // Stands for a second file of the same month, which must hide the first in the list.
    QFile::copy(r.path, QString(r.path).replace(QStringLiteral(".txt"), QStringLiteral("_2.txt")));
    // A second taxpayer's folder that the search for 4030 must not return.
    QDir().mkpath(folder->path() + QStringLiteral("/5080000000001/2011"));
    // Lower case, the prefix and a blank are accepted, and the start of the number is enough.
    dm.findTaxpayers(QStringLiteral("mk 4030"));
    ASSERT_EQ(dm.Mkli.recordCount(), 1);
    EXPECT_EQ(dm.Mkli.fieldByName(QStringLiteral("edb"))->asString(), QStringLiteral("4030999100011"));
    EXPECT_EQ(dm.Mkli.fieldByName(QStringLiteral("imeklient"))->asString(), core::en_mb(QStringLiteral("Firma DOO")));
    // An empty search text empties the list; it does not mean all taxpayers.
    dm.findTaxpayers(QString());
    EXPECT_EQ(dm.Mkli.recordCount(), 0);
    dm.listReturnFiles(QStringLiteral("4030999100011"));
    ASSERT_EQ(dm.Mmpinfiles.recordCount(), 1);
    EXPECT_TRUE(dm.Mmpinfiles.fieldByName(QStringLiteral("imefajl"))->asString().endsWith(QStringLiteral("_2.txt")));
    EXPECT_EQ(dm.Mmpinfiles.fieldByName(QStringLiteral("x"))->asString(), QStringLiteral("*"));
    EXPECT_EQ(dm.Mmpinfiles.fieldByName(QStringLiteral("mesec"))->asString(), QStringLiteral("06"));
    // In this list vid holds the obligation from the file name, 101, unlike the client's column
    // vid, which holds the kind 110.
    EXPECT_EQ(dm.Mmpinfiles.fieldByName(QStringLiteral("vid"))->asString(), QStringLiteral("101"));
}

} // namespace
} // namespace kovra::payroll::testing
