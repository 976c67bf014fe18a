// The safety-at-work register on the test database: numbering of subjects
// and records, marks and performers, typed codes, the next-date rule, the
// record lock, the due list, and the bulk rows run twice.

#include "payroll/personalnumber.h"
#include "safety_fixture.h"

namespace kovra::hr_assets {
namespace {

using data::F;
using test::db;

// Adds nothing to the fixture and only gives the suite its name. Each test gets a fresh object, so
// it starts from wiped tables with partner 1 current, the three lists open and `nov` on in all of
// them.
class SafetyRegisterTest : public test::SafetyTestBase {};

// The steps build on one another: the row counts further down include the records made by the
// earlier steps, so a new step in between shifts them.
TEST_F(SafetyRegisterTest, NumbersMarksAndKeys)
{
    EXPECT_EQ(subject(rab(), QStringLiteral("Ана Петрова")), 1);
    EXPECT_EQ(subject(rab(), QStringLiteral("Марко Шишков")), 2);
    // The four leading parts are all 1 in this fixture, so only the last part, the code 2, tells
    // this subject from the first one.
    EXPECT_EQ(F(rab().subjects, "kcvs")->asString(), QStringLiteral("1#1#1#1#2"));
    // The list still stands on the subject posted last. Its name is folded to upper-case Latin
    // without diacritics, so Ш becomes a plain S.
    EXPECT_EQ(F(rab().subjects, "zbirno")->asString(), QStringLiteral("MARKO SISKOV"));
    EXPECT_EQ(subject(mas(), QStringLiteral("Дигалка")), 1);   // each kind counts on its own
    // The helper sets only the name and the two marks, so the energy source here and the year 2000
    // below are defaults filled in for equipment.
    EXPECT_EQ(F(mas().subjects, "energija")->asString(), QStringLiteral("Ел. енергија"));
    EXPECT_EQ(F(mas().subjects, "gproizv")->asInteger(), 2000);

    // Typed in small letters on purpose: the code must be stored in capitals, and the key must be
    // built from the capitals too.
    plan(rab(), QStringLiteral("pzp"), 2, 1);
    EXPECT_EQ(F(rab().plan, "kod")->asString(), QStringLiteral("PZP"));
    EXPECT_EQ(F(rab().plan, "kcvk")->asString(), QStringLiteral("1#1#1#1#PZP"));

    // Records are numbered over all partners of the client, year and kind.
    ASSERT_TRUE(safety.newRecord(SafetyKind::Employees));
    // The label is the number, a slash and the last two digits of the year. The activity and its
    // period come from the plan row, and the performer is the client's name followed by its place.
    EXPECT_EQ(F(rab().records, "oznaka")->asString(), QStringLiteral("1/24"));
    EXPECT_EQ(F(rab().records, "kod")->asString(), QStringLiteral("PZP"));
    EXPECT_EQ(F(rab().records, "period1")->asInteger(), 2);
    EXPECT_EQ(F(rab().records, "izveduvac")->asString(), QStringLiteral("Биро Сигурност Битола"));
    EXPECT_EQ(F(rab().records, "kcfvb")->asString(), QStringLiteral("1#1#1#1#2024#1"));
    // B has no record and was given no plan row, yet a new record must succeed there and go on
    // from A's 1 to 2.
    partner(2);
    ASSERT_TRUE(safety.newRecord(SafetyKind::Employees));
    EXPECT_EQ(F(rab().records, "oznaka")->asString(), QStringLiteral("2/24"));
    EXPECT_EQ(F(rab().records, "cfirma")->asString(), shell.session().cfirma(2));
    // Number 1 typed on B: B gets its own 1/24 beside A's.
    ASSERT_TRUE(safety.openRecordNumber(SafetyKind::Employees, 1));
    EXPECT_EQ(F(rab().records, "oznaka")->asString(), QStringLiteral("1/24"));
    // The number alone therefore doesn't identify a record; a query by `broj` has to name the
    // partner as well.
    EXPECT_EQ(count("select count(*) from bezb_akt1 where broj=1"), 2);
    // Typed again, the existing record is opened, nothing is added.
    ASSERT_TRUE(safety.openRecordNumber(SafetyKind::Employees, 2));
    // The three rows are A's 1, B's 2 and B's 1.
    EXPECT_EQ(count("select count(*) from bezb_akt1"), 3);

    // Without "нов" nothing is created, silently.
    rab().nov = false;
    EXPECT_FALSE(safety.newRecord(SafetyKind::Employees));
    // Number 9 doesn't exist, so opening it would mean creating it, which `nov` forbids just as it
    // does for a new record.
    EXPECT_FALSE(safety.openRecordNumber(SafetyKind::Employees, 9));
    EXPECT_EQ(count("select count(*) from bezb_akt1"), 3);
    rab().nov = true;

    // Own performance off and on again.
    ASSERT_TRUE(safety.openRecordNumber(SafetyKind::Employees, 5));
    // A typed number needn't be the next free one, so 5 leaves a gap. The performer is written
    // before the mark is cleared: clearing it must keep the typed name, while setting it again
    // must overwrite that name with the client's own.
    data::putPosted(rab().records, "izveduvac", QStringLiteral("Друг изведувач"));
    data::putPosted(rab().records, "izved0", 0);
    EXPECT_EQ(F(rab().records, "oznaka")->asString(), QStringLiteral("5/24 друг"));
    EXPECT_EQ(F(rab().records, "izveduvac")->asString(), QStringLiteral("Друг изведувач"));
    data::putPosted(rab().records, "izved0", 1);
    EXPECT_EQ(F(rab().records, "oznaka")->asString(), QStringLiteral("5/24"));
    EXPECT_EQ(F(rab().records, "izveduvac")->asString(), QStringLiteral("Биро Сигурност Битола"));
    // Read from the table, because the field alone would not prove that the recomputed label was
    // posted with the mark.
    EXPECT_EQ(db().scalar("select oznaka from bezb_akt1 where broj=5", {}).toString(), QStringLiteral("5/24"));
}

// The rule under test: the next date is the record's date plus a number of years from the plan,
// `period2` for an employee marked as a risk and `period1` otherwise.
TEST_F(SafetyRegisterTest, NextDates)
{
    plan(rab(), QStringLiteral("PZP"), 2, 1);
    plan(rab(), QStringLiteral("OBB"), 0, 0);
    plan(mas(), QStringLiteral("IR"), 2, 1);
    const int risky = subject(rab(), QStringLiteral("Ризичен"), 1);
    const int normal = subject(rab(), QStringLiteral("Обичен"), 0);
    // Marked as a risk as well, so a wrong use of `period2` for equipment would show as 2025
    // instead of 2026.
    const int machine = subject(mas(), QStringLiteral("Преса"), 1);
    struct Case {
        const char* what;
        SafetyKind kind;
        QString kod;
        QDate done;
        int sifra;
        QDate expected;
    };
    // For PZP the periods are 2 and 1. Done on 10 June 2024, the risky employee is due on 10 June
    // 2025 and the other on 10 June 2026. An empty `expected` means that no next date may be
    // stored.
    const Case cases[] = {
        {"risk takes period2", SafetyKind::Employees, "PZP", QDate(2024, 6, 10), risky, QDate(2025, 6, 10)},
        {"no risk takes period1", SafetyKind::Employees, "PZP", QDate(2024, 6, 10), normal, QDate(2026, 6, 10)},
        {"equipment ignores the risk flag", SafetyKind::Equipment, "IR", QDate(2024, 6, 10), machine,
         QDate(2026, 6, 10)},
        {"29 February onto a common year", SafetyKind::Employees, "PZP", QDate(2024, 2, 29), risky,
         QDate(2025, 2, 28)},
        {"period 0: never due", SafetyKind::Employees, "OBB", QDate(2024, 6, 10), risky, QDate()},
        {"a code outside the plan", SafetyKind::Employees, "XYZ", QDate(2024, 6, 10), normal, QDate()},
        {"a record without a date", SafetyKind::Employees, "PZP", QDate(), normal, QDate()},
    };
    // Each case posts its own record first, since the line takes its date and activity from the
    // current record when it works out the next date.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SafetyLists& l = safety.lists(c.kind);
        record(l, c.kod, c.done);
        line(l, c.sifra);
        // A code missing from the plan is still accepted in the record; it just brings no
        // description.
        if (c.kod == u"XYZ")
            EXPECT_TRUE(F(l.records, "opis")->asString().isEmpty());
        EXPECT_EQ(F(l.lines, "sledno")->asDate(), c.expected);
        EXPECT_EQ(F(l.lines, "zasledno")->asInteger(), c.expected.isValid() ? 1 : 0);
        // A null in the table turns into an invalid QDate, so the same comparison covers the cases
        // without a due date.
        EXPECT_EQ(db().scalar("select sledno from bezb_akt2 where idbezb_akt2=?",
                              {F(l.lines, "idbezb_akt2")->asInteger()})
                      .toDate(),
                  c.expected);
    }

    // Dates typed by hand.
    record(rab(), QStringLiteral("PZP"), QDate(2024, 6, 10));
    line(rab(), normal);
    // The limit is exclusive: 1 January 1950 counts as no date and leaves `zasledno` at 0, while
    // the day after sets it to 1.
    for (const auto& [typed, counts] : {std::pair{QDate(1950, 1, 1), 0}, {QDate(1950, 1, 2), 1}}) {
        data::putPosted(rab().lines, "sledno", typed);
        EXPECT_EQ(db().scalar("select zasledno from bezb_akt2 where idbezb_akt2=?",
                              {F(rab().lines, "idbezb_akt2")->asInteger()})
                      .toInt(),
                  counts)
            << qPrintable(typed.toString());
    }

    // "Дата" after the activity changed to one of period 0 clears every line.
    line(rab(), risky);
    data::putPosted(rab().records, "kod", QStringLiteral("obb"));
    EXPECT_EQ(F(rab().records, "kod")->asString(), QStringLiteral("OBB"));
    // Changing the code alone isn't relied on to touch the lines; this call recomputes them. One
    // line still holds the hand-typed 2 January 1950, so typed dates are overwritten too.
    safety.applyNextDates(SafetyKind::Employees);
    EXPECT_EQ(count(QStringLiteral("select count(*) from bezb_akt2 where kcfvb='%1' and (sledno is not null or zasledno<>0)")
                        .arg(F(rab().records, "kcfvb")->asString())),
              0);
    // Shows that the lines were cleared and not deleted, as the zero above would also hold for a
    // record without lines.
    EXPECT_EQ(count(QStringLiteral("select count(*) from bezb_akt2 where kcfvb='%1'")
                        .arg(F(rab().records, "kcfvb")->asString())),
              2);
}

TEST_F(SafetyRegisterTest, TheLockFreezesRecordAndLines)
{
    plan(rab(), QStringLiteral("PZP"), 2, 1);
    const int s1 = subject(rab(), QStringLiteral("Прв"));
    const int s2 = subject(rab(), QStringLiteral("Втор"));
    record(rab(), QStringLiteral("PZP"), QDate(2024, 6, 10));
    line(rab(), s1);
    data::putPosted(rab().records, "zakl", 1);
    // Kept in a variable because the lines are still counted by this key after the record itself
    // has been deleted.
    const QString kcfvb = F(rab().records, "kcfvb")->asString();
    // Packs three facts into one number: lines by the thousand, the sum of assessments by the
    // hundred, and records with an empty `faktura` as units. One line assessed 1 gives 1100, plus
    // 1 if the record's `faktura` is empty.
    auto snapshot = [&] {
        return count(QStringLiteral("select count(*) from bezb_akt2 where kcfvb='%1'").arg(kcfvb)) * 1000
               + count(QStringLiteral("select sum(otcena) from bezb_akt2 where kcfvb='%1'").arg(kcfvb)) * 100
               + count("select count(*) from bezb_akt1 where faktura=''");
    };
    const qlonglong before = snapshot();

    // From here each kind of change is tried on the locked record: a header field, the assessment,
    // a new line, the take-over, and deleting a line and then the record.
    data::putPosted(rab().records, "faktura", QStringLiteral("F-1"));
    safety.toggleAssessment(SafetyKind::Employees);
    line(rab(), s2);
    // The second subject is active and not yet in the record, so a take-over would add it if the
    // lock didn't stop it.
    EXPECT_EQ(safety.takeOverActive(SafetyKind::Employees), 0);
    rab().lines.remove();
    rab().records.remove();
    EXPECT_EQ(snapshot(), before);
    // The snapshot counts only records with an empty `faktura`, so the total is checked
    // separately.
    EXPECT_EQ(count("select count(*) from bezb_akt1"), 1);

    // The lock box itself may be switched off while it has the focus.
    safety.doz1 = true;
    // With `doz1` set, a write to `zakl` gets through although the record is locked. The flag is
    // dropped right afterwards so that it covers this one write.
    data::putPosted(rab().records, "zakl", 0);
    safety.doz1 = false;
    EXPECT_EQ(count("select zakl from bezb_akt1"), 0);
    // The same call that did nothing under the lock now works, and in both directions: the sum
    // goes to 0 and then back to 1.
    safety.toggleAssessment(SafetyKind::Employees);
    EXPECT_EQ(count(QStringLiteral("select sum(otcena) from bezb_akt2 where kcfvb='%1'").arg(kcfvb)), 0);
    safety.toggleAssessment(SafetyKind::Employees);
    EXPECT_EQ(count(QStringLiteral("select sum(otcena) from bezb_akt2 where kcfvb='%1'").arg(kcfvb)), 1);

    // Deleting the record takes its lines along.
    line(rab(), s2);
    rab().records.remove();
    EXPECT_EQ(count("select count(*) from bezb_akt1"), 0);
    EXPECT_EQ(count(QStringLiteral("select count(*) from bezb_akt2 where kcfvb='%1'").arg(kcfvb)), 0);
}

TEST_F(SafetyRegisterTest, DueList)
{
    // Both periods are one year, so the risk mark plays no part and each due date is the record's
    // date plus a year.
    plan(rab(), QStringLiteral("PZP"), 1, 1);
    const int s30 = subject(rab(), QStringLiteral("Триесет"));
    const int s31 = subject(rab(), QStringLiteral("Триесет и еден"));
    const int late = subject(rab(), QStringLiteral("Задоцнет"));
    const int renewed = subject(rab(), QStringLiteral("Обновен"));
    const int inactive = subject(rab(), QStringLiteral("Неактивен"), 0, 0);
    // Done a year less 30 and 31 days ago: due in 30 and 31 days.
    record(rab(), QStringLiteral("PZP"), Today.addDays(30).addYears(-1));
    line(rab(), s30);
    record(rab(), QStringLiteral("PZP"), Today.addDays(31).addYears(-1));
    line(rab(), s31);
    // Done two years ago: a year overdue.
    record(rab(), QStringLiteral("PZP"), Today.addYears(-2));
    line(rab(), late);
    // This employee gets two lines, one due on 10 June 2023 and a later one due on 10 May 2025.
    // Only the later may count, or the person would show as overdue.
    line(rab(), renewed);
    line(rab(), inactive);
    // Done again last month: due only next year.
    record(rab(), QStringLiteral("PZP"), Today.addMonths(-1));
    line(rab(), renewed);

    // Partner 2 has a line in 31 days only.
    partner(2);
    // Plans belong to a partner, so partner 2 needs its own PZP row; without it the line would get
    // no next date.
    plan(rab(), QStringLiteral("PZP"), 1, 1);
    const int other = subject(rab(), QStringLiteral("Друг"));
    record(rab(), QStringLiteral("PZP"), Today.addDays(31).addYears(-1));
    line(rab(), other);

    // The horizon is inclusive: 10 July 2024 is exactly 30 days ahead and is listed, 11 July is
    // not. Partner 2 has nothing earlier, so it drops out of the firm list altogether.
    safety.firmList(horizonDays(QStringLiteral("30")));
    ASSERT_EQ(safety.Mbezb_fir.recordCount(), 1);
    EXPECT_EQ(F(safety.Mbezb_fir, "firma")->asInteger(), 1);
    QMap<QString, int> days;
    data::eachRow(safety.Qbezb_idni, [&](data::Dataset& d) { days[F(d, "naziv")->asString()] = F(d, "denovi")->asInteger(); });
    // Overdue days are negative: from 10 June 2024 back to 10 June 2023 is -366, as 29 February
    // 2024 lies between. The renewed and the inactive employee must both be missing.
    EXPECT_EQ(days, (QMap<QString, int>{{QStringLiteral("Триесет"), 30}, {QStringLiteral("Задоцнет"), int(Today.daysTo(Today.addYears(-1)))}}));

    safety.firmList(horizonDays(QStringLiteral("31")));
    EXPECT_EQ(safety.Mbezb_fir.recordCount(), 2);
    // Three rows come from partner 1 (30 days, 31 days and overdue) and one from partner 2, so the
    // due rows span the listed firms.
    EXPECT_EQ(safety.Qbezb_idni.recordCount(), 4);
    // A horizon that is not a number is one day.
    EXPECT_EQ(horizonDays(QStringLiteral("abc")), 1);
    safety.firmList(horizonDays(QStringLiteral("abc")));
    // With a horizon of one day only the overdue employee is left.
    EXPECT_EQ(safety.Qbezb_idni.recordCount(), 1);

    // The jump ids are the line that carries the latest date.
    safety.dueList(1, 1, QDateTime(Today.addYears(2), QTime(0, 0)));
    ASSERT_TRUE(safety.Qbezb_idni.locate(QStringLiteral("sifra"), renewed));
    EXPECT_EQ(F(safety.Qbezb_idni, "sledno")->asDate(), Today.addMonths(-1).addYears(1));
    // Looks the line up by the returned id, because a query that groups by subject could pair the
    // latest date with the id of the older line.
    EXPECT_EQ(db().scalar("select sledno from bezb_akt2 where idbezb_akt2=?",
                          {F(safety.Qbezb_idni, "idbezb_akt2")->asInteger()})
                  .toDate(),
              Today.addMonths(-1).addYears(1));
}

TEST_F(SafetyRegisterTest, PresetsTakeOverAndImportTwice)
{
    // A hand-entered OBB keeps its text and periods.
    plan(rab(), QStringLiteral("OBB"), 5, 4, QStringLiteral("Своја обука"));
    // This is 1, the hand-entered OBB. The three kinds hold eight presets together, and the code
    // already in the plan is skipped, hence 7 added.
    const int before = count("select count(*) from bezb_plan");
    int added = 0;
    for (SafetyKind k : {SafetyKind::Employees, SafetyKind::Equipment, SafetyKind::Locations})
        added += safety.addPresets(k);
    EXPECT_EQ(added, 7);
    EXPECT_EQ(count("select count(*) from bezb_plan"), before + 7);
    for (SafetyKind k : {SafetyKind::Employees, SafetyKind::Equipment, SafetyKind::Locations})
        EXPECT_EQ(safety.addPresets(k), 0);
    EXPECT_EQ(count("select count(*) from bezb_plan"), 8);
    EXPECT_EQ(db().scalar("select concat(opis,'/',period1,'/',period2) from bezb_plan where kod='OBB'", {}).toString(),
              QStringLiteral("Своја обука/5/4"));
    EXPECT_EQ(db().scalar("select concat(period1,'/',period2) from bezb_plan where kod='PZP'", {}).toString(),
              QStringLiteral("2/1"));

    // Payroll import: hand-made subject 2 keeps its place.
    EXPECT_EQ(subject(rab(), QStringLiteral("Рачно")), 1);
    EXPECT_EQ(subject(rab(), QStringLiteral("Рачно два")), 2);
    // Code 2 is already taken by hand, 7 and 8 are plain cases, 9 has 31 February as its birth
    // date, and 10 is inactive.
    const struct {
        int sifra;
        const char* mbroj;
        int aktiven;
    } employees[] = {{2, "0202990450001", 1},
                     {7, "0101985450001", 1},
                     {8, "1503003450002", 1},
                     {9, "3102985450003", 1},
                     {10, "0505980450004", 0}};
    for (const auto& e : employees)
        db().exec("insert into pl_rab (knig, client, kn_cli, sifra, csifra, ime, prezime, mbroj, rabotno_mesto, aktiven)"
                  " values (1, 1, '1#1', ?, ?, 'Име', ?, ?, 'Магацин', ?)",
                  {e.sifra, QStringLiteral("1#1#%1").arg(e.sifra), QStringLiteral("П%1").arg(e.sifra),
                   QString::fromLatin1(e.mbroj), e.aktiven});
    std::vector<ImportNote> noDate;
    // Employees 7, 8 and 9 come in. An impossible birth date doesn't keep 9 out: the subject is
    // added with an empty date and reported in the notes.
    EXPECT_EQ(safety.importEmployees(&noDate), 3);
    ASSERT_EQ(noDate.size(), 1u);
    EXPECT_EQ(noDate.front().sifra, 9);
    EXPECT_EQ(safety.importEmployees(), 0);
    QMap<int, QDate> born;
    // Ordered by code, as the names are checked by position below: index 1 is code 2 and index 2
    // is code 7.
    auto rs = db().query("select sifra, data, naziv from bezb_vm where vid=1 order by sifra", {});
    QStringList names;
    while (rs.next()) {
        born[rs.value(0).toInt()] = rs.date(1);
        names << rs.text(2);
    }
    EXPECT_EQ(born, (QMap<int, QDate>{{1, {}}, {2, {}}, {7, QDate(1985, 1, 1)}, {8, QDate(2003, 3, 15)}, {9, {}}}));
    EXPECT_EQ(names.at(1), QStringLiteral("Рачно два"));
    EXPECT_EQ(names.at(2), QStringLiteral("Име П7"));

    // Take-over of the active subjects, twice.
    db().exec("update bezb_vm set aktiven=0 where sifra=9", {});
    // The last update went straight to the table, past the open lists, so they are opened again
    // before the take-over.
    safety.openLists();
    // A new record takes its activity from the current plan row, so PZP has to be selected first.
    ASSERT_TRUE(rab().plan.locate(QStringLiteral("kod"), QStringLiteral("PZP")));
    ASSERT_TRUE(safety.newRecord(SafetyKind::Employees));
    // Codes 1, 2, 7 and 8 are taken over and the deactivated 9 is left out. The second run finds
    // them already in the record and adds none.
    EXPECT_EQ(safety.takeOverActive(SafetyKind::Employees), 4);
    EXPECT_EQ(safety.takeOverActive(SafetyKind::Employees), 0);
    EXPECT_EQ(count("select count(*) from bezb_akt2 where sifra=9"), 0);
    // The record carries the fixture's day, 10 June 2024, and `period1` of the PZP preset is 2,
    // which gives 10 June 2026.
    EXPECT_EQ(count("select count(*) from bezb_akt2 where zasledno=1 and sledno='2026-06-10'"), 4);
}

TEST_F(SafetyRegisterTest, SubjectSearchByCodeAndWords)
{
    subject(rab(), QStringLiteral("Ана Петрова"));
    subject(rab(), QStringLiteral("Ана Стојанова"));
    subject(rab(), QStringLiteral("Петар 100%"));
    subject(mas(), QStringLiteral("Виљушкар"));
    subject(mas(), QStringLiteral("Компресор"));
    // `hits` tells how the result came about: -1 for a code taken directly, otherwise the number
    // of names found. With several hits `sifra` stays 0 and the caller has to let the user choose.
    struct Case {
        const char* what;
        SafetyKind kind;
        QString text;
        int sifra, hits;
    };
    // Words match in either script and in any case, and all of them must occur in the name. "0%"
    // starts with a digit but is still searched as text, not taken as a code.
    const Case cases[] = {
        {"a code", SafetyKind::Employees, "2", 2, -1},
        {"one name", SafetyKind::Employees, "petrova", 1, 1},
        {"two words", SafetyKind::Employees, "ана стој", 2, 1},
        {"several wait for the choice", SafetyKind::Employees, "ана", 0, 2},
        {"a percent sign is a character", SafetyKind::Employees, "0%", 3, 1},
        {"no employee: the line stays", SafetyKind::Employees, "Зоран", 0, 0},
        {"no equipment: the selected one", SafetyKind::Equipment, "багер", 2, 0},
    };
    // Selects the second machine, which is what a failed equipment search falls back to: code 2
    // with 0 hits. Employees have no such fallback.
    mas().subjects.last();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Dm7Safety::SearchResult r = safety.findSubject(c.text, c.kind);
        EXPECT_EQ(r.sifra, c.sifra);
        EXPECT_EQ(r.hits, c.hits);
    }
}

// Needs no fixture, since the function works on the text alone.
TEST(PersonalNumber, BirthDate)
{
    // The first seven digits are day, month and the last three digits of the year, so 985 gives
    // 1985 and 003 gives 2003. Those seven are enough, as the 29 February 2000 case shows. A date
    // that doesn't exist, a letter among the digits or a shorter text gives an invalid date.
    const std::pair<const char*, QDate> cases[] = {
        {"0101985450001", QDate(1985, 1, 1)}, {"1503003450002", QDate(2003, 3, 15)},
        {"2902000", QDate(2000, 2, 29)},      {"2902001450001", QDate()},
        {"3113985450001", QDate()},           {"01A1985450001", QDate()},
        {"010198", QDate()},                  {"", QDate()},
    };
    for (const auto& [mbroj, expected] : cases)
        EXPECT_EQ(payroll::birthDate(QString::fromLatin1(mbroj)), expected) << mbroj;
}

} // namespace
} // namespace kovra::hr_assets
