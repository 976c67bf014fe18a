// The archive register: numbering with and without one sequence for all
// kinds, the client's root folder, moving a scan into the tree, the filter,
// the guard of register changes, the field rules, moving the root, the
// template kinds and the register book.

#include "archive_fixture.h"

#include "books/archive.h"
#include "books/archive_reports.h"
#include "core/settings.h"
#include "data/guard.h"
#include "ledger/journal/journallines.h"
#include "report/layout.h"
#include "report/report.h"

#include <QFileInfo>

namespace kovra::test {
namespace {

using books::RegisterFilter;

// Runs the archive register against the test database, both through the free functions of books
// and through the archive module's data sets Qarh_lista and Qarh_nov. Tests put rows into arhiva
// with entry() or next(), set rights and settings, then compare what the functions return with
// what the tables, the scratch folder or the list hold. For the list, openYear() comes before
// filtering or editing, and mozePromeni must be set before a change is let through. Settings are
// given as environment variables, which TearDown removes again.
class RegisterTest : public ArchiveTest {
protected:
    // The date stays 14 March 2025 even when `year` is 2024, so a number that starts again at 1
    // shows that the count follows the year argument and not the date.
    int next(int year, const QString& kind)
    {
        return books::addArchiveEntry(db(), shell->activation.current(), year, kind, QDate(Godina, 3, 14)).number;
    }
    // Walks the data set itself, so its cursor ends past the last row. A closed list and a list
    // without rows both give an empty result.
    QStringList listed()
    {
        QStringList out;
        data::Query& q = archive->Qarh_lista;
        if (!q.isActive())
            return out;
        for (q.first(); !q.eof(); q.next())
            out << q.fieldByName(QStringLiteral("sl_broj"))->asString();
        return out;
    }
    // The environment belongs to the whole process, so the key is remembered for TearDown;
    // otherwise the value would reach the tests that run after this one.
    void setSetting(const QString& key, const QString& value)
    {
        qputenv(core::Settings::environmentName(key).toLatin1(), value.toUtf8());
        m_env << key;
    }
    void TearDown() override
    {
        for (const QString& k : m_env)
            qunsetenv(core::Settings::environmentName(k).toLatin1());
        ArchiveTest::TearDown();
    }

private:
    QStringList m_env;
};

TEST_F(RegisterTest, NumberingPerKindOrOneSequenceAndAgainEachYear)
{
    struct Case {
        int farhmax;
        QList<int> expected;   // 0203, 0301, 0203, then 0301 in 2024
    };
    for (const Case& c : {Case{0, {1, 1, 2, 1}}, Case{1, {1, 2, 3, 1}}}) {
        // Entries left from the first case would raise the numbers of the second.
        db().exec(QStringLiteral("delete from arhiva"));
        db().exec(data::Sql("update clients set farhmax=? where knig=1 and client=1", {c.farhmax}));
        // A braced list is evaluated from left to right, so the numbers are taken in the order
        // written. With farhmax 0 the second 0203 gets 2, as 0301 counts apart; with farhmax 1 it
        // gets 3, as all kinds of the year share one count.
        const QList<int> got{next(Godina, "0203"), next(Godina, "0301"), next(Godina, "0203"), next(2024, "0301")};
        EXPECT_EQ(got, c.expected) << "farhmax " << c.farhmax;
    }
    // The journal's archive numbers come from the same numbering.
    EXPECT_EQ(ledger::nextArchiveNumber(db(), 1, 1, Godina, QStringLiteral("IF")), 4);
}

TEST_F(RegisterTest, TwoWorkstationsNeverShareANumber)
{
    auto other = newConnection();
    other->begin();
    EXPECT_EQ(ledger::nextArchiveNumber(*other, 1, 1, Godina, QStringLiteral("0203")), 1);
    // The test writes the entry for the number it has just got and leaves it uncommitted, so the
    // other workstation must count a row it cannot see yet.
    other->exec(QStringLiteral("insert into arhiva (knig, client, godina, kod_doks, arhivskibroj) values "
                               "(1, 1, 2025, '0203', 1)"));
    int mine = 0;
    commitOnceWaiting(*other, db(), [&] { mine = next(Godina, "0203"); });
    // A request that did not wait for the open transaction would find no entry and give 1 a second
    // time.
    EXPECT_EQ(mine, 2);
}

TEST_F(RegisterTest, NewDocumentRefusesAGroupHeadingAndNeedsTheArchiveRight)
{
    EXPECT_FALSE(archive->novDokument(QStringLiteral("02")));
    EXPECT_EQ(messages(), QStringList{QStringLiteral("Избери соодветна група")});
    EXPECT_TRUE(archive->novDokument(QStringLiteral("0203")));
    // The reference is made of the kind, the number and the last two digits of the year.
    EXPECT_EQ(archive->Qarh_nov.fieldByName(QStringLiteral("sl_broj"))->asString(), QStringLiteral("0203-1/25"));
    // The date is the day of the session's clock, which the fixture holds at 14 March.
    EXPECT_EQ(archive->Qarh_nov.fieldByName(QStringLiteral("data"))->asDate(), QDate(Godina, 3, 14));
    setRights({"f01"});
    EXPECT_FALSE(archive->novDokument(QStringLiteral("0203")));
    // The missing right is reported through the status callback, while the refused heading above
    // came as a message box.
    EXPECT_EQ(statusText, QStringLiteral("Немате овластвување за промени"));
    // The one row is the accepted 0203; neither refusal left an entry behind.
    EXPECT_EQ(scalar("select count(*) from arhiva").toInt(), 1);
}

TEST_F(RegisterTest, ReferenceAndFileNames)
{
    EXPECT_EQ(books::archiveReference(QStringLiteral("0203"), 17, 2024), QStringLiteral("0203-17/24"));
    bool incomplete = false;
    // The number is padded to four digits, 17 to 0017, and the ending brings its own dot.
    EXPECT_EQ(books::archiveFileName(QStringLiteral("0203"), 17, books::scanEnding(QStringLiteral("scan1.pdf"), &incomplete)),
              QStringLiteral("0203 0017.pdf"));
    EXPECT_FALSE(incomplete);
    // A name without a dot has no ending, so its first ten characters stand in for one and the
    // flag tells the caller.
    EXPECT_EQ(books::scanEnding(QStringLiteral("skeniranodokument"), &incomplete), QStringLiteral("skeniranod"));
    EXPECT_TRUE(incomplete);
    // Only the part from the last dot counts, cut to ten characters with the dot included.
    EXPECT_EQ(books::scanEnding(QStringLiteral("a.tar.verylongending"), &incomplete), QStringLiteral(".verylonge"));
}

TEST_F(RegisterTest, RootFolderIsMadeOnceAndASetOneIsKept)
{
    setSetting(QStringLiteral("folders.archive"), files.path() + QStringLiteral("/arh"));
    // An empty folderkadro is what makes the function build a root: the number padded to three
    // digits and the client's name in Latin capitals, under the configured folder.
    db().exec(QStringLiteral("update clients set folderkadro='' where knig=1 and client=1"));
    const QString made = books::ensureArchiveRoot(db(), shell->activation.current());
    EXPECT_EQ(QDir::fromNativeSeparators(made), files.path() + QStringLiteral("/arh/001 PRV KLIENT/"));
    EXPECT_EQ(books::ensureArchiveRoot(db(), shell->activation.current()), made);

    // A root already set is returned as it stands, even though it lies outside the configured
    // folder and has no closing slash.
    db().exec(QStringLiteral("update clients set folderkadro='/srv/arhiva/klient1' where knig=1 and client=1"));
    EXPECT_EQ(books::ensureArchiveRoot(db(), shell->activation.current()), QStringLiteral("/srv/arhiva/klient1"));
    EXPECT_EQ(scalar("select folderkadro from clients where client=1").toString(), QStringLiteral("/srv/arhiva/klient1"));
}

TEST_F(RegisterTest, ClientNamesAndKindsCannotLeaveTheRoot)
{
    setSetting(QStringLiteral("folders.archive"), files.path());
    // The slash after the folder is part of the check, so a neighbouring folder whose name merely
    // begins the same would not pass.
    EXPECT_TRUE(books::defaultArchiveRoot(7, QStringLiteral("../../etc")).startsWith(files.path() + u'/'));
    // A kind that is nothing but ".." is refused outright, while one with separators inside it
    // still gives a folder under the root.
    EXPECT_THROW(books::kindFolder(files.path(), 2025, QStringLiteral("..")), core::KovraError);
    EXPECT_TRUE(books::kindFolder(files.path(), 2025, QStringLiteral("02/../../x")).startsWith(files.path() + u'/'));
}

TEST_F(RegisterTest, MovingAScanIntoTheArchive)
{
    db().exec(data::Sql("update clients set folderkadro=? where knig=1 and client=1", {files.path() + "/root"}));
    const int id = entry(Godina, "0203", 17);
    const QString scan = file(QStringLiteral("scan/scan1.pdf"), 1234);

    const books::MoveResult r = books::moveScanIntoArchive(db(), shell->activation.current(), id, scan);
    // Fatal on purpose: the checks that follow read the target file and would only repeat the same
    // failure.
    ASSERT_EQ(r.status, books::MoveStatus::Moved);
    const QString target = files.path() + QStringLiteral("/root/2025/0203/0203 0017.pdf");
    EXPECT_EQ(QDir::fromNativeSeparators(r.target), target);
    EXPECT_EQ(QFileInfo(target).size(), 1234);
    // The archived file has no write permission left for owner, group or others.
    EXPECT_EQ(QFileInfo(target).permissions() & (QFile::WriteOwner | QFile::WriteGroup | QFile::WriteOther), 0);
    EXPECT_FALSE(QFileInfo::exists(scan));
    EXPECT_EQ(QDir::fromNativeSeparators(scalar(QStringLiteral("select folderdok from arhiva where idarhiva=%1").arg(id)).toString()),
              target);

    // The same number again: nothing changes and the scan stays.
    const int twin = entry(Godina, "0203", 17);
    const QString scan2 = file(QStringLiteral("scan/scan2.pdf"), 99);
    EXPECT_EQ(books::moveScanIntoArchive(db(), shell->activation.current(), twin, scan2).status,
              books::MoveStatus::Exists);
    EXPECT_TRUE(QFileInfo::exists(scan2));
    // Still 1234 bytes and not 99, so the second scan did not overwrite the first.
    EXPECT_EQ(QFileInfo(target).size(), 1234);
    EXPECT_EQ(scalar(QStringLiteral("select folderdok from arhiva where idarhiva=%1").arg(twin)).toString(), QString());

    // The year locked by another workstation after the session began: the
    // copy is taken back, the scan stays and nothing is recorded.
    const int later = entry(Godina, "0203", 18);
    // The lock is written over a separate connection, and the shell's activation is not reopened
    // afterwards.
    newConnection()->exec(QStringLiteral("update aktivni set zk=1 where knig=1 and client=1 and godina=2025"));
    EXPECT_THROW(books::moveScanIntoArchive(db(), shell->activation.current(), later, scan2), data::Refused);
    EXPECT_FALSE(QFileInfo::exists(files.path() + QStringLiteral("/root/2025/0203/0203 0018.pdf")));
    EXPECT_TRUE(QFileInfo::exists(scan2));
    EXPECT_EQ(scalar(QStringLiteral("select folderdok from arhiva where idarhiva=%1").arg(later)).toString(), QString());
    // Unlocked again, so that the next refusal can only come from the kind.
    db().exec(QStringLiteral("update aktivni set zk=0 where knig=1 and client=1 and godina=2025"));

    // A group heading is no kind to archive under.
    EXPECT_EQ(books::moveScanIntoArchive(db(), shell->activation.current(), entry(Godina, "02", 1), scan2).status,
              books::MoveStatus::BadKind);
}

TEST(RegisterFilterRule, NumberBoxAndTextBox)
{
    struct Case {
        const char* number;
        const char* text;
        RegisterFilter::Mode mode;
        int n;
    };
    // A number above zero wins over the text. Zero or a negative number gives way to a text, and
    // without one selects nothing, unlike two empty boxes, which select everything.
    const Case cases[] = {
        {"", "", RegisterFilter::Mode::All, 0},      {"17", "", RegisterFilter::Mode::Number, 17},
        {"17", "алфа", RegisterFilter::Mode::Number, 17}, {"0", "", RegisterFilter::Mode::None, 0},
        {"-3", "", RegisterFilter::Mode::None, 0},   {"0", "алфа", RegisterFilter::Mode::Text, 0},
        {"", "алфа", RegisterFilter::Mode::Text, 0}, {"-3", "alfa", RegisterFilter::Mode::Text, 0},
    };
    for (const Case& c : cases) {
        const RegisterFilter f = books::registerFilter(QString::fromUtf8(c.number), QString::fromUtf8(c.text));
        EXPECT_EQ(f.mode, c.mode) << c.number << "/" << c.text;
        EXPECT_EQ(f.number, c.n) << c.number << "/" << c.text;
    }
    // The text is turned into Latin capitals, the form in which the partners' and employees'
    // search keys are stored.
    EXPECT_EQ(books::registerFilter(QString(), QStringLiteral("алфа")).text, QStringLiteral("ALFA"));
}

TEST_F(RegisterTest, RegisterFilterOnTheServer)
{
    entry(Godina, "0203", 1, QStringLiteral("Договор за закуп"));
    entry(Godina, "0203", 2, QStringLiteral("Фактура"), {}, QDate(Godina, 9, 1));
    entry(Godina, "0203", 3, QStringLiteral("Понуда"));
    db().exec(QStringLiteral("update arhiva set firma=5, cfirma='1#1#5' where arhivskibroj=3"));
    // This update names no year, so it must run before the 2024 entry with the same number 1 is
    // added.
    db().exec(QStringLiteral("update arhiva set sifra=3, csifra='1#1#3' where arhivskibroj=1"));
    db().exec(QStringLiteral("update firmi set zbirno='ALFA DOO' where firma=5"));
    entry(2024, "0203", 1, QStringLiteral("Стара фактура"));
    archive->openYear(Godina);
    EXPECT_EQ(listed(), (QStringList{"0203-1/25", "0203-2/25", "0203-3/25"}));
    const QDate od(Godina, 1, 1), doDate(Godina, 12, 31);
    struct Case {
        const char* number;
        const char* text;
        QStringList expected;
    };
    const Case cases[] = {
        {"2", "", {"0203-2/25"}},
        {"0", "закуп", {"0203-1/25"}},          // description, typed in Cyrillic
        {"0", "alfa", {"0203-3/25"}},           // the partner's search key
        {"", "petrova", {"0203-1/25"}},         // the employee's search key
        {"0", "", {}},
        {"-1", "", {}},
    };
    // The cases share one open list, so each call to setFilter must replace the filter of the case
    // before.
    for (const Case& c : cases) {
        archive->setFilter(od, doDate, QString::fromUtf8(c.number), QString::fromUtf8(c.text));
        EXPECT_EQ(listed(), c.expected) << c.number << "/" << c.text;
    }
    // With both boxes empty only the dates filter: entry 2 is of 1 September, the other two have
    // the default 1 March.
    archive->setFilter(QDate(Godina, 8, 1), doDate, QString(), QString());
    EXPECT_EQ(listed(), QStringList{QStringLiteral("0203-2/25")});
}

TEST_F(RegisterTest, RegisterChangesPassTheGuard)
{
    entry(2024, "0203", 1, QStringLiteral("Стара"));
    entry(Godina, "0203", 1, QStringLiteral("Нова"));
    data::Query& q = archive->Qarh_lista;

    archive->openYear(2024);
    // Changes are switched on, so only the year of the list can stop the edit. A refused operation
    // throws nothing; it is seen in lastOperationAborted.
    archive->mozePromeni = true;
    q.edit();
    EXPECT_TRUE(q.lastOperationAborted());
    EXPECT_EQ(statusText, QStringLiteral("Корегирате од друга година"));

    archive->openYear(Godina);
    // Now the year is right and only the switch is off.
    archive->mozePromeni = false;
    q.edit();
    EXPECT_TRUE(q.lastOperationAborted());

    archive->mozePromeni = true;
    // Year and switch both allow the change here, which leaves the missing f08 as the only reason
    // to refuse the deletion.
    setRights({"f01"});
    q.remove();
    EXPECT_TRUE(q.lastOperationAborted());
    EXPECT_EQ(statusText, QStringLiteral("Немате овластвување за промени"));
    EXPECT_EQ(scalar("select count(*) from arhiva").toInt(), 2);

    // With the session's year, the switch and f08 together the edit goes through to the table; f01
    // is not needed for it.
    setRights({"f08"});
    q.edit();
    ASSERT_FALSE(q.lastOperationAborted());
    q.fieldByName(QStringLiteral("opis"))->setAsString(QStringLiteral("Сменета"));
    q.post();
    EXPECT_EQ(scalar("select opis from arhiva where godina=2025").toString(), QStringLiteral("Сменета"));
}

TEST_F(RegisterTest, FieldRulesOfAnEntry)
{
    entry(Godina, "0203", 4);
    archive->openYear(Godina);
    archive->mozePromeni = true;
    data::Query& q = archive->Qarh_lista;
    q.edit();
    q.fieldByName(QStringLiteral("firma"))->setAsInteger(5);
    q.fieldByName(QStringLiteral("sifra"))->setAsInteger(3);
    // A date of another year keeps its day and month and takes the entry's year: 28 February 2023
    // is stored as 2025-02-28.
    q.fieldByName(QStringLiteral("data"))->setAsDate(QDate(2023, 2, 28));
    // The names follow the typed codes at once, before the entry is posted.
    EXPECT_EQ(q.fieldByName(QStringLiteral("fir_ime"))->asString(), QStringLiteral("Алфа ДОО"));
    EXPECT_EQ(q.fieldByName(QStringLiteral("rab_ime_prezime"))->asString(), QStringLiteral("Ана Петрова"));
    q.post();
    EXPECT_EQ(scalar("select concat(cfirma,'|',csifra,'|',data) from arhiva").toString(),
              QStringLiteral("1#1#5|1#1#3|2025-02-28"));
    q.edit();
    q.fieldByName(QStringLiteral("sifra"))->setAsInteger(99);
    // An unknown employee code empties the name, so that of the employee chosen before does not
    // remain.
    EXPECT_EQ(q.fieldByName(QStringLiteral("ime"))->asString(), QString());

    // In the entry being added, the date of receipt is also the document's.
    ASSERT_TRUE(archive->novDokument(QStringLiteral("0301")));
    data::Query& n = archive->Qarh_nov;
    n.edit();
    n.fieldByName(QStringLiteral("datapriem"))->setAsDateTime(QDateTime(QDate(Godina, 5, 6), QTime(0, 0)));
    EXPECT_EQ(n.fieldByName(QStringLiteral("data"))->asDate(), QDate(Godina, 5, 6));
}

TEST_F(RegisterTest, GridInsertTakesTheNextNumberOfTheYearShown)
{
    entry(Godina, "0203", 6);
    archive->openYear(Godina);
    archive->mozePromeni = true;
    data::Query& q = archive->Qarh_lista;
    // The test gives neither kind nor number. The stored row has kind 0203, number 7 after the
    // existing 6, and 2050-12-31 in data2.
    q.append();
    ASSERT_FALSE(q.lastOperationAborted());
    q.fieldByName(QStringLiteral("opis"))->setAsString(QStringLiteral("Внесено во мрежата"));
    q.post();
    EXPECT_EQ(scalar("select concat(kod_doks,'|',arhivskibroj,'|',data2) from arhiva where opis like 'Внес%'").toString(),
              QStringLiteral("0203|7|2050-12-31"));
}

TEST_F(RegisterTest, MigrationRewritesOnlyTheYearAndTheOldRoot)
{
    // The old root has 10 characters and the new one 13, so the 238 characters after it make 248
    // before the move and 251 after.
    const QString longRest = QString(234, u'x') + QStringLiteral(".pdf");   // 248 now, 251 moved
    const int a = entry(Godina, "0203", 1, {}, QStringLiteral("C:\\Arhiva\\2025\\0203\\0203 0001.pdf"));
    const int b = entry(Godina, "0301", 1, {}, QStringLiteral("D:\\Drugo\\x.pdf"));
    // This path begins like the old root up to the closing backslash, so a comparison without that
    // backslash would wrongly move it.
    const int c = entry(Godina, "0301", 2, {}, QStringLiteral("C:\\ArhivaStara\\y.pdf"));
    const int d = entry(2024, "0203", 1, {}, QStringLiteral("C:\\Arhiva\\2024\\0203\\z.pdf"));
    const int e = entry(Godina, "0203", 2, {}, QStringLiteral("C:\\Arhiva\\") + longRest);
    const QString before = QStringLiteral("C:\\Arhiva\\");

    // The archive right alone is not enough; the administrator's f00 is needed as well.
    setRights({"f08"});
    EXPECT_THROW(books::migrateArchiveRoot(db(), shell->activation.current(), true, Godina, before,
                                           QStringLiteral("\\\\server\\arh\\")),
                 core::KovraError);
    // Both rights are present now, and the false third argument alone makes the call throw.
    setRights({"f08", "f00"});
    EXPECT_THROW(books::migrateArchiveRoot(db(), shell->activation.current(), false, Godina, before,
                                           QStringLiteral("\\\\server\\arh\\")),
                 core::KovraError);

    const books::MigrationResult r = books::migrateArchiveRoot(db(), shell->activation.current(), true, Godina,
                                                               before, QStringLiteral("\\\\server\\arh\\"));
    // Only entry a is rewritten. The path that would grow too long is reported in its old form and
    // stays unchanged in the table.
    EXPECT_EQ(r.rewritten, 1);
    EXPECT_EQ(r.tooLong, QStringList{QStringLiteral("C:\\Arhiva\\") + longRest});
    auto path = [&](int id) {
        return scalar(QStringLiteral("select folderdok from arhiva where idarhiva=%1").arg(id)).toString();
    };
    EXPECT_EQ(path(a), QStringLiteral("\\\\server\\arh\\2025\\0203\\0203 0001.pdf"));
    EXPECT_EQ(path(b), QStringLiteral("D:\\Drugo\\x.pdf"));
    EXPECT_EQ(path(c), QStringLiteral("C:\\ArhivaStara\\y.pdf"));
    EXPECT_EQ(path(d), QStringLiteral("C:\\Arhiva\\2024\\0203\\z.pdf"));
    EXPECT_EQ(path(e), QStringLiteral("C:\\Arhiva\\") + longRest);
}

TEST_F(RegisterTest, TemplateKindsCompleteTheTenantsKinds)
{
    setSetting(QStringLiteral("ledger.template_tenant"), QStringLiteral("1001"));
    // Tenant 1 has its own 0203 with some texts empty and lacks 0301, so one call has to both
    // complete a row and add one.
    db().exec(QStringLiteral("insert into vid_doks (knig, kod_doks, opis_doks, opis2, ime_doks, rok, rab) values "
                             "(1001, '0203', 'Договори', 'Сите договори', 'Договор', 10, 0),"
                             "(1001, '0301', 'Решенија', '', 'Решение', 5, 1),"
                             "(1, '0203', 'Наши договори', '', '', 2, 1)"));
    // The count covers the completed row and the added one.
    EXPECT_EQ(books::copyTemplateKinds(db(), shell->activation.current()), 2);
    // The tenant's own text "Наши договори" stays and its empty texts are filled from the
    // template, but rok and rab are taken over even where the tenant had values: 2 and 1 become 10
    // and 0.
    EXPECT_EQ(scalar("select group_concat(concat(kod_doks,'|',opis_doks,'|',opis2,'|',ime_doks,'|',rok,'|',rab) "
                     "order by kod_doks separator ';') from vid_doks where knig=1")
                  .toString(),
              QStringLiteral("0203|Наши договори|Сите договори|Договор|10|0;0301|Решенија||Решение|5|1"));
}

TEST_F(RegisterTest, RegisterBookRendersAKindsEntries)
{
    db().exec(QStringLiteral("insert into vid_doks (knig, kod_doks, opis_doks) values (1, '0203', 'Договори')"));
    entry(Godina, "0203", 17, QStringLiteral("Договор за закуп"), QStringLiteral("C:\\a.pdf"));
    entry(Godina, "0203", 18, QStringLiteral("Анекс"));
    // Only entry 18 gets a partner, so "Алфа ДОО Битола" in the book must come from its row, the
    // name joined with the town.
    db().exec(QStringLiteral("update arhiva set firma=5, cfirma='1#1#5' where arhivskibroj=18"));
    // The book is bound to the archive module, so the year has to be open before the report is
    // prepared.
    archive->openYear(Godina);
    report::Report rep(report::Layout::load(report::Layout::filePath(QStringLiteral("books/frxQarh_lista.xml"))));
    books::bindRegisterBook(rep, *archive, shell->scope());
    const report::PreparedReport pages = rep.prepare();
    // The page's texts are joined and searched, so the check does not depend on where the layout
    // places them.
    const QString text = pages.pageText(0).join(u'\n');
    for (const char* s : {"АРХИВСКИ ДЕЛОВОДНИК", "Прв клиент", "Година: 2025", "0203 Договори", "0203-17/25",
                          "Договор за закуп", "0203-18/25", "Алфа ДОО Битола", "Потпис на овластено лице", "М.П."})
        EXPECT_TRUE(text.contains(QString::fromUtf8(s))) << s;

    // The stamp is bound to the same module, still open on 2025 after the book was prepared from
    // it.
    report::Report stamp(report::Layout::load(report::Layout::filePath(QStringLiteral("books/frxRarhznak.xml"))));
    books::bindArchiveStamp(stamp, *archive, shell->scope());
    EXPECT_TRUE(stamp.prepare().pageText(0).join(u'\n').contains(QStringLiteral("0203-17/25")));
}

} // namespace
} // namespace kovra::test
