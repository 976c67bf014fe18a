// The payroll window's commands over a first-generation month: a new month
// made from May (rows, gross from the net, allowances, deductions and
// instalments, the source's lock, a failure half-way), a month deleted, the
// refreshes and the employee search of the month.

#include "payroll_fixture.h"

#include "data/fields.h"
#include "office/sheet_reader.h"
#include "office/workbook.h"

#include <QScopeGuard>
#include <QTemporaryDir>

namespace kovra::payroll::testing {
namespace {

// June 2012 with the current rates: 176 hours, average pay 60,000, rates
// 18.8 / 7.5 / 1.2 / 0.5, minimum bases 50 %, exemption 8,788, tax 10 %.
MonthParams june()
{
    // The expected amounts below are worked out from these rates. 18.8 + 7.5 + 1.2 + 0.5 makes 28
    // % of contributions, and a minimum base of 50 % of 60,000 means a full month pays them on at
    // least 30,000, that is 8,400. Changing a rate moves the expected grosses with it.
    MonthParams m;
    m.godina = 2012;
    m.mes = QStringLiteral("06");
    m.denovi = 30;
    m.casovi = C("176");
    m.mpp = C("60000");
    m.pnz = C("18.8");
    m.zdrv = C("7.5");
    m.nevrb = C("1.2");
    m.zzdrv = C("0.5");
    m.o_pnz = m.o_zdrv = m.o_nevrb = m.o_zzdrv = C("50");
    m.dosl = C("8788");
    m.pdan = m.pdd1 = C("10");
    return m;
}

// A month's key is knig, client, godina and mes joined by #. A payroll with a mark has it appended
// without a separator, as in 1#7#2012#06A. Kinds of allowance and deduction add #broj, rows of
// plata2 and plata5 add #sifra#brpri, so May#1 names a kind and May#1#1 a pay line.
const QString May = QStringLiteral("1#7#2012#05");
const QString June = QStringLiteral("1#7#2012#06");

// Every test starts from a May payroll with one example of each choice a new month has to make: a
// leaver, a sif_staz that is not carried over, a zero allowance, a plain deduction and one by
// instalments. Changing a row here shifts the expected strings of several tests at once.
class MonthCommandsTest : public PayrollTest {
protected:
    void SetUp() override
    {
        PayrollTest::SetUp();
        // Only June is given parameters here. NewMonthRefusals relies on July having none.
        params(june());
        // arg fills both markers of zbirno, so employee 1 gets IME1#PREZIME#010199045501. The
        // numbers differ in their last digit alone, which lets the search test pick out one
        // employee by the tail of the number.
        for (int sifra : {1, 2, 3})
            employee(sifra, {{"zbirno", QStringLiteral("IME%1#PREZIME#01019904550%1").arg(sifra)},
                             {"mbroj", QStringLiteral("01019904550%1").arg(sifra)}});
        // May: three rows; 2 left on the 15th.
        db().exec(data::Sql("insert into plata1 (knig, client, godina, kcg, kn_cli, mes, godmes, kroz, vrska, obvrska,"
                            " cenabod, koeficient) values (1, 7, 2012, '1#7#2012', '1#7', '05', '2012-05', '', ?, '101',"
                            " 12, 1.5)",
                            {May}));
        // prest decides who counts as having left: "15" does, while "00" and the empty text both
        // stay. The nets of 1 and 3 are chosen so that June's rates lead back to a known gross;
        // the net of 2 is not checked.
        const struct {
            int sifra;
            const char* prest;
            const char* sif_staz;
            const char* plataef1;
        } rows[] = {{1, "00", "3333", "33279"}, {2, "15", "0001", "20000"}, {3, "", "0001", "5659"}};
        for (const auto& r : rows)
            db().exec(data::Sql("insert into plata2 (knig, client, godina, vrska, godmes, sifra, csifra, brpri, vrska2,"
                                " prest, sif_staz, plataef1, plata_ef, sif_oslpd, fp) values"
                                " (1, 7, 2012, ?, '2012-05', ?, ?, '1', ?, ?, ?, ?, ?, '', 1)",
                                {May, r.sifra, QStringLiteral("1#7#%1").arg(r.sifra),
                                 May + QStringLiteral("#%1#1").arg(r.sifra), QLatin1String(r.prest),
                                 QLatin1String(r.sif_staz), QLatin1String(r.plataef1), QLatin1String(r.plataef1)}));
        // Only employee 1 has hours in plata5. The 160 + 16 split differs from June's 176, so a
        // new month that copied the hours would show, and the absent rows of 2 and 3 give
        // SrediPlata25 something to add.
        db().exec(data::Sql("insert into plata5 (knig, client, godina, mes, vrska, sifra, csifra, brpri, vrska2, cas0,"
                            " cas3) values (1, 7, 2012, '05', ?, 1, '1#7#1', '1', ?, 160, 16)",
                            {May, May + QStringLiteral("#1#1")}));
        // An allowance of 1,000 for 1 (and a zero one for 3, not carried).
        db().exec(data::Sql("insert into pl_dodatok1 (knig, client, godina, mes, vrska, broj, vrska2, opis, vkupno)"
                            " values (1, 7, 2012, '05', ?, 1, ?, 'Топол оброк', 1000)",
                            {May, May + QStringLiteral("#1")}));
        // In pl_dodatok2 vrska2 holds the key of the kind in pl_dodatok1 and not that of the pay
        // line, so both employees share May#1. The checks join the two tables on it.
        for (const auto& [sifra, iznos] : {std::pair{1, "1000"}, std::pair{3, "0"}})
            db().exec(data::Sql("insert into pl_dodatok2 (knig, client, godina, mes, vrska, vrska2, sifra, csifra, brpri,"
                                " cena, cas, iznos) values (1, 7, 2012, '05', ?, ?, ?, ?, '1', 0, 0, ?)",
                                {May, May + QStringLiteral("#1"), sifra, QStringLiteral("1#7#%1").arg(sifra),
                                 QLatin1String(iznos)}));
        // A union fee of 500 for 1; a loan paid by instalments for 3: 1,600
        // owed, 1,000 paid in May, instalment 1,000.
        const struct {
            int broj;
            int narati;
            int sifra;
            const char* iznos;
            const char* obvrska;
            const char* rata;
        } deductions[] = {{1, 0, 1, "500", "0", "0"}, {2, 1, 3, "1000", "1600", "1000"}};
        // narati separates the two ways a deduction is carried: with 0 the amount is repeated,
        // with 1 the next instalment is worked out from obvrska, rata and what was already paid.
        // The same kcbf goes on the kind and on its row.
        for (const auto& d : deductions) {
            const QString kind = May + QStringLiteral("#%1").arg(d.broj);
            const QString kcbf = QStringLiteral("1#7#%1#0").arg(d.broj);
            db().exec(data::Sql("insert into pl_odbitok1 (knig, client, godina, mes, vrska, broj, vrska2, opis, kcbf,"
                                " narati) values (1, 7, 2012, '05', ?, ?, ?, 'Одбиток', ?, ?)",
                                {May, d.broj, kind, kcbf, d.narati}));
            db().exec(data::Sql("insert into pl_odbitok2 (knig, client, godina, mes, vrska, vrska2, sifra, csifra, brpri,"
                                " kcbf, partija, obvrska, rata, iznos) values (1, 7, 2012, '05', ?, ?, ?, ?, '1', ?, 'P1',"
                                " ?, ?, ?)",
                                {May, kind, d.sifra, QStringLiteral("1#7#%1").arg(d.sifra), kcbf,
                                 QLatin1String(d.obvrska), QLatin1String(d.rata), QLatin1String(d.iznos)}));
        }
        // The rows went in by SQL, past the datasets. Qplata1 has to read them before locate can
        // find May, and the other queries are opened after that, while it stands on May.
        dm.Qplata1.refresh();
        dm.Qplata1.locate(QStringLiteral("vrska"), May);
        for (data::Query* q : {&dm.Qpl_mpar, &dm.Qplata2, &dm.Qplata5, &dm.Qpl_odbitok1, &dm.Qpl_odbitok2})
            q->open();
    }

    // A regular payroll when kroz is empty, otherwise one with that mark. Source and target share
    // the year, and empty, chosenOnly and chosen keep their defaults until a test sets them.
    Dm2Payroll::NewMonth fromMay(const QString& kroz = {}) const
    {
        Dm2Payroll::NewMonth m;
        m.sourceYear = m.year = Godina;
        m.sourceMes = QStringLiteral("05");
        m.mes = QStringLiteral("06");
        m.kroz = kroz;
        m.obvrska = QStringLiteral("101");
        return m;
    }
    // The queries multiply amounts by 1e0 to turn decimals into floating point, so that 12 prints
    // as "12" without trailing zeros whatever the scale of the column.
    QString value(const QString& sql) { return db().scalar(sql).toString(); }
    // 1 once May has served as the source of a new month, 0 while it is still open.
    int mayLock() { return int(count(QStringLiteral("select zakl from plata1 where vrska='1#7#2012#05'"))); }
};

// The gross is found back from May's net. For 50,000: 28 % is 14,000, leaving 36,000; tax is 10 %
// of 36,000 - 8,788, about 2,721, so the net is 33,279. For 14,059 the minimum base applies: less
// 8,400 leaves 5,659, which is below the exemption, so there is no tax.
TEST_F(MonthCommandsTest, NewMonthCarriesRowsAllowancesAndDeductions)
{
    ASSERT_EQ(dm.createMonth(fromMay()), Dm2Payroll::NewMonthResult::Created);
    EXPECT_EQ(mayLock(), 1);
    // concat gives NULL as soon as one part is NULL, so this also shows that bezodbit holds a real
    // 0, although May's insert does not set it.
    EXPECT_EQ(value(QStringLiteral("select concat(cenabod*1e0,'/',koeficient*1e0,'/',bezodbit) from plata1 where vrska='%1'")
                        .arg(June)),
              QStringLiteral("12/1.5/0"));
    // 2 left on the 15th: not in a regular payroll. "3333" is not carried.
    EXPECT_EQ(value(QStringLiteral("select group_concat(concat(sifra,':',sif_staz,':',plata_vkup*1e0,':',fp) order by sifra)"
                                   " from plata2 where vrska='%1'")
                        .arg(June)),
              QStringLiteral("1:0050:50000:1,3:0001:14059:1"));
    // The row's results come from the refresh that follows.
    EXPECT_EQ(value(QStringLiteral("select plataef1*1e0 from plata2 where vrska='%1' and sifra=1").arg(June)),
              QStringLiteral("33279"));
    // Both carried employees get an hours row, 3 as well, who had none in May. The hours are
    // June's 176 and not May's 160, and idplata2 ties each row to its pay line.
    EXPECT_EQ(count(QStringLiteral("select count(*) from plata5 where vrska='%1' and cas0=176 and idplata2>0").arg(June)), 2);
    // The allowance of 1 only; the union fee and the instalment, which takes
    // the smaller of the 600 still owed and the rate of 1,000.
    EXPECT_EQ(value(QStringLiteral("select group_concat(concat(a.broj,':',a.vkupno*1e0,':',b.sifra,':',b.iznos*1e0))"
                                   " from pl_dodatok1 a join pl_dodatok2 b on b.vrska2=a.vrska2 where a.vrska='%1'")
                        .arg(June)),
              QStringLiteral("1:1000:1:1000"));
    // vkiznos is the total of the kind and must agree with its rows: 500 for the fee repeated as
    // it was, 600 for the last instalment. The partija comes along with the row.
    EXPECT_EQ(value(QStringLiteral("select group_concat(concat(a.broj,':',a.vkiznos*1e0,':',b.sifra,':',b.partija,':',"
                                   "b.iznos*1e0) order by a.broj) from pl_odbitok1 a join pl_odbitok2 b on"
                                   " b.vrska2=a.vrska2 where a.vrska='%1'")
                        .arg(June)),
              QStringLiteral("1:500:1:P1:500,2:600:3:P1:600"));
    // The new month is the open one, its withholdings settled.
    EXPECT_EQ(data::text(dm.Qplata1, "vrska"), June);
    // The 500 stands in zadrski beside the net; plataef1, checked above, is still the full 33,279.
    EXPECT_EQ(value(QStringLiteral("select zadrski*1e0 from plata2 where vrska='%1' and sifra=1").arg(June)),
              QStringLiteral("500"));
}

// All cases run against the same database, so each round has to leave May unlocked and June gone
// before the next one begins.
TEST_F(MonthCommandsTest, NewMonthChoices)
{
    struct Case {
        const char* name;
        QString kroz;
        bool empty;
        bool calculation;
        QString sourceMes;
        const char* rows;   // codes of the new month's rows
    };
    // Employee 2, who left on the 15th, is expected under mark A and left out under mark B. The
    // last two cases both use the empty mark and differ in whether May is touched at all.
    const Case cases[] = {
        // Leavers come along into a payroll with another mark.
        {"mark A", QStringLiteral("A"), false, true, QStringLiteral("05"), "1,2,3"},
        {"mark B", QStringLiteral("B"), false, true, QStringLiteral("05"), "1,3"},
        {"header only", {}, true, true, QStringLiteral("05"), ""},
        // No such source: the header, no rows, nothing locked.
        {"missing source", {}, false, true, QStringLiteral("11"), ""},
    };
    // deleteMonth at the end of each round refuses without this permission.
    shell.setWholeDocument(true);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Dm2Payroll::NewMonth m = fromMay(c.kroz);
        m.empty = c.empty;
        m.sourceMes = c.sourceMes;
        ASSERT_EQ(dm.createMonth(m), Dm2Payroll::NewMonthResult::Created);
        const QString vrska = June + c.kroz;
        EXPECT_EQ(count(QStringLiteral("select count(*) from plata1 where vrska='%1'").arg(vrska)), 1);
        EXPECT_EQ(value(QStringLiteral("select coalesce(group_concat(sifra order by sifra),'') from plata2 where vrska='%1'")
                            .arg(vrska)),
                  QLatin1String(c.rows));
        // Even a header without rows locks the month it was made from. When the source does not
        // exist, May must stay open.
        EXPECT_EQ(mayLock(), c.sourceMes == u"05" ? 1 : 0);
        // Both steps are needed for the next round. A lock left on May would spoil the check of
        // the missing source, and without the delete that case would meet the June of the case
        // before it and get Exists.
        db().exec(QStringLiteral("update plata1 set zakl=0"));
        ASSERT_EQ(dm.deleteMonth(Godina, QStringLiteral("06"), c.kroz), Dm2Payroll::DeleteResult::Deleted);
    }
    // The correction of chosen employees: their rows and their net paid as a deduction.
    Dm2Payroll::NewMonth m = fromMay(QStringLiteral("1"));
    // chosen is read together with chosenOnly; of May's three employees, 3 alone is asked for.
    m.obvrska = QStringLiteral("103");
    m.chosenOnly = true;
    m.chosen = {3};
    ASSERT_EQ(dm.createMonth(m), Dm2Payroll::NewMonthResult::Created);
    // The 5,659 is the net employee 3 already received in May, withheld here so that the
    // correction pays the difference. The join lists kinds that have rows, so the single entry
    // also shows that no row of the May loan came along.
    EXPECT_EQ(value(QStringLiteral("select group_concat(concat(a.broj,':',a.opis,':',b.sifra,':',b.iznos*1e0)) from"
                                   " pl_odbitok1 a join pl_odbitok2 b on b.vrska2=a.vrska2 where a.vrska='%1'")
                        .arg(June + u'1')),
              QStringLiteral("3:Исплатено нето:3:5659"));
    EXPECT_EQ(value(QStringLiteral("select group_concat(sifra) from plata2 where vrska='%1'").arg(June + u'1')),
              QStringLiteral("3"));
}

// Refusals come in two forms: a missing year or an existing month is a result the caller can test,
// while missing parameters and failed writes are exceptions. In each case May's lock is checked
// too, because a lock left behind would close May for no new month.
TEST_F(MonthCommandsTest, NewMonthRefusals)
{
    Dm2Payroll::NewMonth noYear = fromMay();
    noYear.year = 2013;
    EXPECT_EQ(dm.createMonth(noYear), Dm2Payroll::NewMonthResult::NoYear);
    EXPECT_EQ(mayLock(), 0);
    Dm2Payroll::NewMonth noParams = fromMay();
    noParams.mes = QStringLiteral("07");
    EXPECT_THROW(dm.createMonth(noParams), PayrollError);
    EXPECT_EQ(mayLock(), 0);

    // A failure while the rows are written leaves neither the month nor the lock.
    db().exec(QStringLiteral("create trigger plata2_refuse before insert on plata2 for each row"
                             " begin if new.sifra=3 then signal sqlstate '45000' set message_text='refused'; end if; end"));
    {
        // The guard drops the trigger at the end of this block, also when a check leaves it early.
        // If it stayed, the createMonth further down would fail on employee 3 as well.
        const auto drop = qScopeGuard([this] { db().exec(QStringLiteral("drop trigger if exists plata2_refuse")); });
        EXPECT_ANY_THROW(dm.createMonth(fromMay()));
    }
    // The trigger refuses employee 3 alone, so the header and the row of 1 may already have been
    // written when it strikes. Header, rows and lock have to be undone together.
    EXPECT_EQ(count(QStringLiteral("select count(*) from plata1 where vrska='%1'").arg(June)), 0);
    EXPECT_EQ(count(QStringLiteral("select count(*) from plata2 where vrska='%1'").arg(June)), 0);
    EXPECT_EQ(mayLock(), 0);

    // An existing month is refused before its source is locked.
    ASSERT_EQ(dm.createMonth(fromMay()), Dm2Payroll::NewMonthResult::Created);
    // The successful call locked May. Opening it again makes the 0 below prove that the refused
    // call did not lock it.
    db().exec(QStringLiteral("update plata1 set zakl=0"));
    EXPECT_EQ(dm.createMonth(fromMay()), Dm2Payroll::NewMonthResult::Exists);
    EXPECT_EQ(mayLock(), 0);
}

// The refusals are tried before the real delete, each against the same row count, so a partial
// delete would show. Creating June also locks May, which supplies the locked month.
TEST_F(MonthCommandsTest, DeleteNeedsThePermission)
{
    ASSERT_EQ(dm.createMonth(fromMay()), Dm2Payroll::NewMonthResult::Created);
    // pl_mat1 gets its row by hand so that the delete has something to remove in that table too.
    db().exec(data::Sql("insert into pl_mat1 (knig, client, vrska, vrska2) values (1, 7, ?, ?)", {June, June + QStringLiteral("#1#1")}));
    // Compares the whole key, so payrolls of June with a mark would not be counted.
    const auto rowsOfJune = [&] {
        qint64 n = 0;
        for (const char* t : {"pl_mat1", "pl_odbitok2", "pl_odbitok1", "pl_dodatok2", "pl_dodatok1", "plata1", "plata2",
                              "plata5"})
            n += count(QStringLiteral("select count(*) from %1 where vrska='%2'").arg(QLatin1String(t), June));
        return n;
    };
    const qint64 before = rowsOfJune();
    // At least 12 rows are there: 1 in pl_mat1, 2 kinds and 2 rows of deductions, 1 and 1 of
    // allowances, the header, 2 pay lines and 2 rows of hours. Without this check an empty month
    // would pass the comparison with 0.
    ASSERT_GT(before, 10);
    shell.setWholeDocument(false);
    EXPECT_EQ(dm.deleteMonth(Godina, QStringLiteral("06"), {}), Dm2Payroll::DeleteResult::NoPermission);
    EXPECT_EQ(rowsOfJune(), before);
    shell.setWholeDocument(true);
    // The permission does not override a lock: May was closed when June was made from it.
    EXPECT_EQ(dm.deleteMonth(Godina, QStringLiteral("05"), {}), Dm2Payroll::DeleteResult::Locked);
    EXPECT_EQ(dm.deleteMonth(Godina, QStringLiteral("06"), {}), Dm2Payroll::DeleteResult::Deleted);
    EXPECT_EQ(rowsOfJune(), 0);
    EXPECT_EQ(count(QStringLiteral("select count(*) from plata2 where vrska='%1'").arg(May)), 3);
    // Three calls have been made so far and one of them deleted something; refused calls leave no
    // entry in the log.
    EXPECT_EQ(count(QStringLiteral("select count(*) from log_file where aktivnost='Brisenje na plata'")), 1);
    EXPECT_EQ(dm.deleteMonth(Godina, QStringLiteral("06"), {}), Dm2Payroll::DeleteResult::NotFound);
}

TEST_F(MonthCommandsTest, SearchOfTheMonth)
{
    // Gives employee 2 a percent sign and an underscore, which SQL's LIKE takes as wildcards. The
    // searches for them must find 2 alone; read as wildcards they would list all three.
    db().exec(QStringLiteral("update pl_rab set zbirno='PROCENT 50%_X#X#1' where sifra=2"));
    struct Case {
        const char* text;
        Dm2Payroll::CodeBox result;
        const char* found;   // the hits, or the current row's code when moved
    };
    // In "procent x" the two words are not next to each other in zbirno, so they are matched
    // separately and without regard to case. "0%_" contains a digit, yet no employee has the code
    // 0, and it is looked up as text. The quote in "x'y" must reach the query as a plain
    // character.
    const Case cases[] = {
        {"3abc", Dm2Payroll::CodeBox::Moved, "3"},
        {"199045501", Dm2Payroll::CodeBox::Listed, "1"},
        // Digits anywhere make a code: "ime3" is employee 3.
        {"prezime ime3", Dm2Payroll::CodeBox::Moved, "3"},
        {"procent x", Dm2Payroll::CodeBox::Listed, "2"},
        {"%", Dm2Payroll::CodeBox::Listed, "2"},
        {"0%_", Dm2Payroll::CodeBox::Listed, "2"},
        {"_", Dm2Payroll::CodeBox::Listed, "2"},
        {"x'y", Dm2Payroll::CodeBox::NothingFound, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        ASSERT_EQ(dm.payrollSearch(QString::fromUtf8(c.text), true), c.result);
        // A move shows in the current row of Qplata2, a list in Qbaraj. For NothingFound Qbaraj is
        // read as well and must be empty, so hits of the previous search may not linger there.
        QStringList found;
        if (c.result == Dm2Payroll::CodeBox::Moved)
            found << data::text(dm.Qplata2, "sifra");
        else
            data::eachRow(dm.Qbaraj, [&](data::Dataset& ds) { found << data::F(ds, "sifra")->asString(); });
        EXPECT_EQ(found.join(u','), QLatin1String(c.found));
    }
    // A hit that is not in the month gets a row.
    employee(4);
    // Employee 4 was added after May was filled, so there is no row to move to: one is appended to
    // the three and becomes the current one.
    dm.pickEmployee(4);
    EXPECT_EQ(data::text(dm.Qplata2, "sifra"), QStringLiteral("4"));
    EXPECT_EQ(dm.Qplata2.rowCount(), 4);
}

TEST_F(MonthCommandsTest, RefreshOfTheWholeMonth)
{
    // Rows as another program left them: a gross and no results.
    db().exec(QStringLiteral("update plata2 set plata_vkup=50000, cas_r=176, plata_ef=0, plataef1=0, zadrski=0"));
    // The locked round has to come first. It must leave the zeros as they are, and the open round
    // then starts from them; the other way round its results would already be there.
    for (const bool locked : {true, false}) {
        SCOPED_TRACE(locked);
        // The lock is changed by SQL, so Qplata1 has to be read again and put back on May before
        // the refresh, or it would still hold the old value of zakl.
        db().exec(QStringLiteral("update plata1 set zakl=%1 where vrska='%2'").arg(int(locked)).arg(May));
        dm.Qplata1.refresh();
        dm.Qplata1.locate(QStringLiteral("vrska"), May);
        dm.Qplata2.refresh();
        dm.Qplata5.refresh();
        QStringList passes;
        // The first character of each progress text is the number of the pass. A pass may report
        // many times; removeDuplicates keeps the first report of each, so the joined list also
        // shows the order in which the passes began.
        dm.refreshPayroll([&](const QString& t) { passes << t.left(1); });
        passes.removeDuplicates();
        EXPECT_EQ(passes.join(u','), locked ? QString() : QStringLiteral("1,2,3"));
        EXPECT_EQ(count(QStringLiteral("select count(*) from plata2 where vrska='%1' and plata_ef>0").arg(May)),
                  locked ? 0 : 3);
    }
    // The deductions-only pass settled the union fee.
    EXPECT_EQ(value(QStringLiteral("select zadrski*1e0 from plata2 where vrska='%1' and sifra=1").arg(May)),
              QStringLiteral("500"));
    // The flag for the deductions-only pass must be down again afterwards, or it would still be
    // set for whatever is calculated next.
    EXPECT_FALSE(dm.samozadrski);
}

TEST_F(MonthCommandsTest, PointsModePutsAllowancesOnTheFirstLine)
{
    // The mode is a setting of the client and bod one of the employee. Both are written by SQL, so
    // each dataset is refreshed and then put back on its record before the calculation.
    db().exec(QStringLiteral("update clients set pl_voneto=1 where client=7"));
    clients.Qclients.refresh();
    clients.Qclients.locate(QStringLiteral("client"), Client);
    db().exec(QStringLiteral("update pl_rab set bod=100"));
    dm.Qpl_rab.refresh();
    dm.Qpl_rab.locate(QStringLiteral("sifra"), 1);
    // A second pay line of 1, which the allowance does not reach.
    db().exec(data::Sql("insert into plata2 (knig, client, godina, vrska, godmes, sifra, csifra, brpri, vrska2,"
                        " plata_plus) values (1, 7, 2012, ?, '2012-05', 1, '1#7#1', '2', ?, 700)",
                        {May, May + QStringLiteral("#1#2")}));
    dm.Qplata2.refresh();
    dm.refreshPayroll();
    EXPECT_EQ(value(QStringLiteral("select group_concat(concat(brpri,':',plata_plus*1e0) order by brpri) from plata2"
                                   " where vrska='%1' and sifra=1")
                        .arg(May)),
              QStringLiteral("1:1000,2:0"));
}

TEST_F(MonthCommandsTest, PlataFiveInStepAndCreditsUndone)
{
    // Starts with one hours row for three pay lines and no idplata2 on it. Afterwards each pay
    // line has exactly one, found through idplata2 and carrying the same vrska2; the comparison
    // prints 1 when the keys agree.
    dm.SrediPlata25();
    EXPECT_EQ(value(QStringLiteral("select group_concat(concat(p.sifra,':',p.vrska2=b.vrska2) order by p.sifra) from"
                                   " plata5 p join plata2 b on b.idplata2=p.idplata2 where p.vrska='%1'")
                        .arg(May)),
              QStringLiteral("1:1,2:1,3:1"));
    // An automatic credit kind loses its rows; the others keep theirs.
    db().exec(QStringLiteral("update pl_odbitok1 set fiks=100 where broj=1"));
    // A fiks above zero is what marks kind 1 as automatic here. Kind 2 keeps fiks as it was
    // inserted, and its row has to survive.
    dm.ponisti_krediti();
    EXPECT_EQ(value(QStringLiteral("select group_concat(a.broj) from pl_odbitok2 b join pl_odbitok1 a on"
                                   " a.vrska2=b.vrska2 where a.vrska='%1'")
                        .arg(May)),
              QStringLiteral("2"));
}

TEST_F(MonthCommandsTest, TransferWorkbookFillsAnEmptyMonth)
{
    QTemporaryDir dir;
    // Writes the same file name on each call, so the second workbook replaces the refused one. The
    // amount is stored as text, unlike the other numbers, which lets one call carry a misspelt
    // value and the other a readable one.
    const auto workbook = [&](const QString& amount) {
        office::Workbook wb;
        office::Sheet& sheet = wb.sheet();
        sheet.setValue(1, 1, QStringLiteral("Пренос"));
        // Identity number, net, hours, paid leave; an empty number and an
        // unknown employee are passed over.
        const QVariantList rows[] = {
            {QStringLiteral("010199045501"), 33279, 176, 0},
            {QString(), 1000, 176, 0},
            {QStringLiteral("999"), 1000, 176, 0},
            {QStringLiteral("010199045503"), amount, 88, 0},
        };
        // Data starts in row 3, below the title, and in column 3. The variable amount therefore
        // sits in row 6, column 4, the place the error message has to name.
        int r = 3;
        for (const QVariantList& row : rows) {
            for (int c = 0; c < row.size(); ++c)
                sheet.setValue(r, c + 3, row.at(c));
            ++r;
        }
        const QString path = dir.filePath(QStringLiteral("prenos.xlsx"));
        wb.saveAs(path);
        return path;
    };
    // The import fills an existing month, so June gets its header here and no rows.
    month(QStringLiteral("06"), QStringLiteral("101"));
    // A cell that does not read refuses the file: nothing is created.
    try {
        // The amount has a letter O in place of a zero. Row 3 before it is valid, yet it may not
        // be written either: the file is taken whole or not at all.
        dm.importTransfer(workbook(QStringLiteral("1O00")));
        ADD_FAILURE() << "a bad amount was taken";
    } catch (const PayrollError& e) {
        EXPECT_TRUE(e.text().contains(QStringLiteral("Ред 6, колона 4"))) << e.text().toStdString();
    }
    EXPECT_EQ(count(QStringLiteral("select count(*) from plata2 where vrska='%1'").arg(June)), 0);

    const QString path = workbook(QStringLiteral("5659"));
    const Dm2Payroll::Transfer done = dm.importTransfer(path);
    EXPECT_EQ(done.rows, 2);
    EXPECT_TRUE(done.marksWritten);
    // Half the hours halve the minimum base and the exemption. For 10,000: 28 % of 15,000 is
    // 4,200, leaving 5,800; tax is 10 % of 5,800 - 4,394, about 141, which gives the net of 5,659.
    // The same net for a full month needs 14,059.
    EXPECT_EQ(value(QStringLiteral("select group_concat(concat(sifra,':',cas_r*1e0,':',plata_vkup*1e0) order by sifra)"
                                   " from plata2 where vrska='%1'")
                        .arg(June)),
              QStringLiteral("1:176:50000,3:88:10000"));
    // The marks are written back into the workbook itself, so it is opened again from disk. Column
    // 12 has 1 beside each row taken and stays empty beside the two passed over.
    office::SheetReader marks = office::SheetReader::open(path);
    QStringList marked;
    for (int row = 3; row <= 6; ++row)
        marked << marks.text(row, 12);
    EXPECT_EQ(marked.join(u','), QStringLiteral("1,,,1"));
    // Only into an empty month.
    EXPECT_THROW(dm.importTransfer(path), PayrollError);
}

} // namespace
} // namespace kovra::payroll::testing
