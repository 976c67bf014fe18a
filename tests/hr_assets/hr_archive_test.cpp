// The personnel archive: linking scanned files to employees, the folder
// tree and file names, the right that guards the register, and the
// validity colouring rule.

#include "hr_assets/hrarchive.h"
#include "hr_fixture.h"

#include "data/guard.h"

#include <QFileInfo>

namespace kovra::test {
namespace {

using hr_assets::LinkStatus;

class HrArchiveTest : public HrTestBase {
protected:
    // A complete request that would succeed for employee 12, so a test changes only the part it is
    // about. The source is a file name within the scan folder; the folder run passes an empty name
    // and code 0, because it takes both from the files it finds.
    hr_assets::LinkRequest request(const QString& source, int sifra = 12) const
    {
        hr_assets::LinkRequest r;
        r.scanFolder = scanFolder();
        r.source = source;
        r.sifra = sifra;
        r.kind = QStringLiteral("0402-005");
        r.opis = QStringLiteral("Уверение за обука");
        r.data = QDate(2024, 3, 5);
        return r;
    }
    // The year comes from the document's date, and the employee's code is padded to five digits.
    QString folder12() const { return archiveRoot() + QStringLiteral("/2024/0402-005/00012"); }
};

TEST_F(HrArchiveTest, LinksFilesUnderCountedNamesAndRegistersThem)
{
    employee(12);
    scan(QStringLiteral("a.pdf"), "first");
    scan(QStringLiteral("b.pdf"), "second");
    scan(QStringLiteral("c.pdf"), "third");

    const auto first = hr_assets::linkFile(db(), session(), request(QStringLiteral("a.pdf")));
    ASSERT_EQ(first.status, LinkStatus::Linked) << first.message.toStdString();
    // The name is made of the kind's code, a Latin name and the date; the request's description,
    // "Уверение за обука", does not appear in it.
    EXPECT_EQ(QFileInfo(first.target).fileName(), QStringLiteral("0402-005 Uverenie 05-03-2024.pdf"));
    EXPECT_EQ(QDir::fromNativeSeparators(QFileInfo(first.target).path()), folder12());
    // The archived file is write-protected even for its owner.
    EXPECT_FALSE(QFileInfo(first.target).permissions() & QFile::WriteOwner);
    // Linking moves the file: once it is in the archive, it is gone from the scan folder.
    EXPECT_FALSE(QFileInfo::exists(QDir(scanFolder()).filePath(QStringLiteral("a.pdf"))));

    // The second gets " 002"; a file already there under " 003" moves the third on.
    const auto second = hr_assets::linkFile(db(), session(), request(QStringLiteral("b.pdf")));
    EXPECT_EQ(QFileInfo(second.target).fileName(), QStringLiteral("0402-005 Uverenie 05-03-2024 002.pdf"));
    {
        // This file is known to the disk but not to the register, so the free name has to be
        // looked for in the folder itself. The block closes it before the next link runs.
        QFile squatter(folder12() + QStringLiteral("/0402-005 Uverenie 05-03-2024 003.pdf"));
        ASSERT_TRUE(squatter.open(QIODevice::WriteOnly));
    }
    const auto third = hr_assets::linkFile(db(), session(), request(QStringLiteral("c.pdf")));
    EXPECT_EQ(QFileInfo(third.target).fileName(), QStringLiteral("0402-005 Uverenie 05-03-2024 004.pdf"));

    QFile copy(third.target);
    ASSERT_TRUE(copy.open(QIODevice::ReadOnly));
    // The content shows that the right scan landed under 004 and that nothing was mixed up on the
    // way.
    EXPECT_EQ(copy.readAll(), QByteArray("third"));

    // The register: one row a file, numbered in the kind and year, red by file.
    data::ResultSet rs = db().query("select red, arhivskibroj, csifra, izvornoime, godina from arhiva order by idarhiva", {});
    QStringList rows;
    while (rs.next())
        rows << QStringLiteral("%1/%2 %3 %4 %5").arg(rs.text(0), rs.text(1), rs.text(2), rs.text(3), rs.text(4));
    // The first number follows the file name and the second the register. The third file is
    // therefore 4/3: it carries 004 because 003 was taken on disk, but it is only the third row of
    // its kind and year. The code 1#1#12 joins the book, the client and the employee.
    EXPECT_EQ(rows, (QStringList{QStringLiteral("1/1 1#1#12 a.pdf 2024"), QStringLiteral("2/2 1#1#12 b.pdf 2024"),
                                 QStringLiteral("4/3 1#1#12 c.pdf 2024")}));
}

TEST_F(HrArchiveTest, FolderAndEndingRules)
{
    // A root with and without its trailing separator gives one folder.
    const QString plain = hr_assets::employeeFolder(QStringLiteral("/srv/arh"), 2024, QStringLiteral("0402-005"), 12);
    EXPECT_EQ(plain, QStringLiteral("/srv/arh/2024/0402-005/00012"));
    EXPECT_EQ(hr_assets::employeeFolder(QStringLiteral("/srv/arh/"), 2024, QStringLiteral("0402-005"), 12), plain);
    // For a network path the two results are compared with each other and not with a fixed text,
    // so the test says nothing about which separators come out.
    EXPECT_EQ(hr_assets::employeeFolder(QStringLiteral("\\\\srv\\arh\\"), 2024, QStringLiteral("0402-005"), 12),
              hr_assets::employeeFolder(QStringLiteral("\\\\srv\\arh"), 2024, QStringLiteral("0402-005"), 12));

    // An ending longer than ten characters is cut to ten, the dot counted.
    employee(12);
    scan(QStringLiteral("scan.abcdefghijkl"));
    const auto r = hr_assets::linkFile(db(), session(), request(QStringLiteral("scan.abcdefghijkl")));
    ASSERT_EQ(r.status, LinkStatus::Linked) << r.message.toStdString();
    // The dot and nine letters make ten characters, so the ending stops at i.
    EXPECT_TRUE(r.target.endsWith(QStringLiteral("05-03-2024.abcdefghi")));
}

TEST_F(HrArchiveTest, ScanCodes)
{
    struct Case {
        const char* name;
        int code;       // -1: none
        bool tooLong;
    };
    // The digits of the name are read as one number even across a dot, so 12.34 gives 1234.
    // Leading zeros do not count towards the length: thirteen digits that mean 12 are accepted,
    // while eleven nines are too long. 00000 gives the code 0, which is not the same as having no
    // code.
    const Case cases[] = {
        {"00012.pdf", 12, false},   {"scan 7 b.pdf", 7, false},  {"ugovor.pdf", -1, false},
        {"00000.pdf", 0, false},    {"12.34.pdf", 1234, false},  {"99999999999.pdf", -1, true},
        {"0000000000012.pdf", 12, false},
    };
    for (const Case& c : cases) {
        // Set anew for each name, so that a true left by one case cannot pass for the result of
        // the next.
        bool tooLong = false;
        const auto code = hr_assets::scanCode(QString::fromUtf8(c.name), &tooLong);
        EXPECT_EQ(code.value_or(-1), c.code) << c.name;
        EXPECT_EQ(tooLong, c.tooLong) << c.name;
    }
}

TEST_F(HrArchiveTest, LinkingTheScanFolderFollowsTheCodesInTheNames)
{
    employee(12);
    employee(7);
    scan(QStringLiteral("00012.pdf"));
    scan(QStringLiteral("7-svidetelstvo.pdf"));
    scan(QStringLiteral("dogovor.pdf"));
    // There is no employee 99, the next name has too many digits for a code, and dogovor.pdf above
    // has no digits at all: one file for each reason to skip.
    scan(QStringLiteral("00099.pdf"));
    scan(QStringLiteral("123456789012.pdf"));

    QStringList seen;
    // The code 0 in the request is only a placeholder here, as each file's employee comes from its
    // own name. The callback is told of each name as the run goes on.
    const auto run = hr_assets::linkScanFolder(db(), session(), request(QString(), 0),
                                               [&](int, int, const QString& name) { seen << name; });
    EXPECT_EQ(run.linked, (QStringList{QStringLiteral("00012.pdf"), QStringLiteral("7-svidetelstvo.pdf")}));
    QStringList skipped;
    // An entry is the file name, a colon and the reason. Only the name is compared, so the wording
    // of the reasons may change.
    for (const QString& why : run.skipped)
        skipped << why.section(u':', 0, 0);
    EXPECT_EQ(skipped, (QStringList{QStringLiteral("00099.pdf"), QStringLiteral("123456789012.pdf"),
                                    QStringLiteral("dogovor.pdf")}));
    // Skipping files is not a refusal: that flag is kept for a run stopped for want of the right,
    // as the next test shows.
    EXPECT_FALSE(run.refused);
    EXPECT_TRUE(QFileInfo::exists(folder12() + QStringLiteral("/0402-005 Uverenie 05-03-2024.pdf")));
    EXPECT_TRUE(QFileInfo::exists(archiveRoot() + QStringLiteral("/2024/0402-005/00007/0402-005 Uverenie 05-03-2024.pdf")));
    // The skipped files stay in the scan folder.
    EXPECT_EQ(hr_assets::scanFiles(scanFolder()),
              (QStringList{QStringLiteral("00099.pdf"), QStringLiteral("123456789012.pdf"), QStringLiteral("dogovor.pdf")}));
    // Progress is reported for skipped files too, so a progress display does not stand still over
    // them.
    EXPECT_TRUE(seen.contains(QStringLiteral("dogovor.pdf")));
}

TEST_F(HrArchiveTest, WithoutTheRightNothingIsCopiedOrWritten)
{
    employee(12);
    scan(QStringLiteral("00012.pdf"));
    // Two ways to be without the right: a session that holds f08 alone, and one with the usual
    // rights that is not on the live server.
    for (const data::Session& s : {session({"f08"}), [] {
                                       data::Session b = session();
                                       b.liveServer = false;
                                       return b;
                                   }()}) {
        const auto one = hr_assets::linkFile(db(), s, request(QStringLiteral("00012.pdf")));
        EXPECT_EQ(one.status, LinkStatus::NoRight);
        const auto run = hr_assets::linkScanFolder(db(), s, request(QString(), 0));
        EXPECT_TRUE(run.refused);
        EXPECT_TRUE(run.linked.isEmpty());
        // Linking reports the missing right in its result, but adding a row without a file throws,
        // so callers have to handle the two differently.
        EXPECT_THROW(hr_assets::addWithoutFile(db(), s, 12, QStringLiteral("0402-005"), QString(), QDate(2024, 1, 1)),
                     data::Refused);
    }
    // Not even the year's folder was made, so the right is checked before anything is touched on
    // disk.
    EXPECT_FALSE(QDir(archiveRoot() + QStringLiteral("/2024")).exists());
    EXPECT_TRUE(QFileInfo::exists(QDir(scanFolder()).filePath(QStringLiteral("00012.pdf"))));
    EXPECT_EQ(db().scalar("select count(*) from arhiva", {}).toInt(), 0);
}

TEST_F(HrArchiveTest, IncompleteLinksFailWithoutARow)
{
    employee(12);
    scan(QStringLiteral("a.pdf"));
    // No such file, no employee, no kind: nothing is copied or written.
    for (const auto& [source, sifra, kind] : {std::tuple{"nema.pdf", 12, "0402-005"}, {"a.pdf", 0, "0402-005"},
                                              {"a.pdf", 12, ""}}) {
        auto req = request(QLatin1String(source), sifra);
        req.kind = QLatin1String(kind);
        const auto r = hr_assets::linkFile(db(), session(), req);
        EXPECT_EQ(r.status, LinkStatus::CopyFailed) << source;
        EXPECT_TRUE(r.message.startsWith(QStringLiteral("Неуспешно доделување !"))) << source;
    }
    // A failed link must not cost the user the scan: the source is still where it was.
    EXPECT_TRUE(QFileInfo::exists(QDir(scanFolder()).filePath(QStringLiteral("a.pdf"))));
    EXPECT_EQ(db().scalar("select count(*) from arhiva", {}).toInt(), 0);
}

TEST_F(HrArchiveTest, RowWithoutFileAndRepointing)
{
    employee(12);
    // The returned value is the row's key in the register, which repointDocument needs later. It
    // is not the archive number, which is counted separately.
    const int id = hr_assets::addWithoutFile(db(), session(), 12, QStringLiteral("0402-005"), QStringLiteral("Договор"),
                                             QDate(2024, 2, 1));
    const int second = hr_assets::addWithoutFile(db(), session(), 12, QStringLiteral("0402-005"), QString(), QDate(2024, 2, 2));
    // Rows without a file take archive numbers like the others, so the second one gets 2.
    EXPECT_EQ(db().scalar("select arhivskibroj from arhiva where idarhiva=?", {second}).toInt(), 2);
    EXPECT_EQ(db().scalar("select folderdok from arhiva where idarhiva=?", {id}).toString(), QString());
    hr_assets::repointDocument(db(), session(), id, QStringLiteral("/srv/drugo/dogovor.pdf"));
    EXPECT_EQ(QDir::fromNativeSeparators(db().scalar("select folderdok from arhiva where idarhiva=?", {id}).toString()),
              QStringLiteral("/srv/drugo/dogovor.pdf"));
    // Changing where a row points needs the same right as creating one, and f08 alone does not
    // give it.
    EXPECT_THROW(hr_assets::repointDocument(db(), session({"f08"}), id, QStringLiteral("/x.pdf")), data::Refused);
}

TEST_F(HrArchiveTest, ClearingTheScanFolderLeavesItsFolders)
{
    scan(QStringLiteral("a.pdf"));
    scan(QStringLiteral("b.jpg"));
    QDir(scanFolder()).mkpath(QStringLiteral("podfolder"));
    EXPECT_TRUE(hr_assets::clearScanFolder(scanFolder()).isEmpty());
    // The subfolder still exists at this point, so the empty list also shows that scanFiles() does
    // not return folders.
    EXPECT_TRUE(hr_assets::scanFiles(scanFolder()).isEmpty());
    EXPECT_TRUE(QDir(scanFolder() + QStringLiteral("/podfolder")).exists());
}

TEST_F(HrArchiveTest, ValidityCountsYearsOf365Days)
{
    const QDate data(2020, 1, 1);
    // Two years are 730 days. As 2020 has 366 days, 730 days after 1 January 2020 is 31 December
    // 2021, one day short of the calendar date. The document counts as expired on that very day
    // and not on the day before.
    EXPECT_FALSE(hr_assets::validityExpired(data, 2, QDate(2021, 12, 30)));
    EXPECT_TRUE(hr_assets::validityExpired(data, 2, QDate(2021, 12, 31)));
    // Without a date there is nothing to count from, so the document is not shown as expired
    // however late the day.
    EXPECT_FALSE(hr_assets::validityExpired(QDate(), 2, QDate(2030, 1, 1)));
}

TEST_F(HrArchiveTest, TemplateHrKindsTwiceAddNothingTheSecondTime)
{
    // The template book 1001 offers three kinds: one whose code the book 1 already has, under
    // another name, one that is new to it, and an invoice kind with rab 0.
    db().exec("insert into vid_doks (knig,kod_doks,opis_doks,ime_doks,rok,rab) values"
              " (1001,'0402-005','Друго име','Drugo',5,1), (1001,'0402-001','Договор','Dogovor',10,1),"
              " (1001,'0101-01','Влезни фактури','',5,0)",
              {});
    // Only 0402-001 is added. The second run finds it already there and adds nothing, so the copy
    // can be repeated.
    EXPECT_EQ(hr_assets::copyHrKinds(db(), session({"f07", "f08"})), 1);
    EXPECT_EQ(hr_assets::copyHrKinds(db(), session({"f07", "f08"})), 0);
    data::ResultSet rs = db().query("select kod_doks, opis_doks from vid_doks where knig=1 order by kod_doks", {});
    QStringList kinds;
    while (rs.next())
        kinds << rs.text(0) + u' ' + rs.text(1);
    // 0402-005 keeps its own "Уверение" and is not overwritten with the template's "Друго име";
    // the invoice kind is not in the list.
    EXPECT_EQ(kinds, (QStringList{QStringLiteral("0402-001 Договор"), QStringLiteral("0402-005 Уверение"),
                                  QStringLiteral("0402-011 Решение за годишен одмор")}));
}

} // namespace
} // namespace kovra::test
