// The previous-year values from the registry's file: the field reader, the
// reading of the whole file before anything changes, and the import into
// the values from the starting position on, with the totals recomputed.

#include "core/codepage.h"
#include "statutory/crmimport.h"
#include "statutory_fixture.h"

#include <QFile>
#include <QTemporaryDir>

using namespace kovra;
using test::db;

namespace {

// The title line that has to precede the values; a file without it is rejected. Its columns are
// separated by TABs, like those of the value lines.
const char* const Header = "АОП \tПретходна година систем\tПретходна година";

class CrmTest : public test::StatutoryTestBase {
protected:
    void SetUp() override
    {
        StatutoryTestBase::SetUp();
        set450();
        // 899 lies just below the starting position 900 used by import(), the others at or above
        // it.
        for (int aop : {899, 900, 901, 905})
            definition(450, aop, QString::number(aop), 1, "");
        // A total over two imported positions, which shows whether the import recomputes.
        definition(450, 950, "950", 2, "900+901");
        accounts.prvRefresh(450);
        // Two old values with opposite fates: 44 is below the starting position and must survive,
        // while 33 at 905 must be cleared to 0.
        db().exec(QStringLiteral("update xml02 set minata3=44 where aop=899"));
        db().exec(QStringLiteral("update xml02 set minata3=33 where aop=905"));
        data::reopen(dm.Qxml02, {{"kcg", QStringLiteral("1#1#2025")}});
        path = dir.filePath(QStringLiteral("crm.txt"));
    }

    // Overwrites the previous case's file. Lines are joined with CR LF in binary mode, with none
    // after the last. QFile closes on return, so the content is on disk before import() reads it.
    void file(const QStringList& lines)
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(lines.join(QStringLiteral("\r\n")).toUtf8());
    }
    // Reads the table directly, limited to rows with an empty isp, so two snapshots can be
    // compared as whole maps.
    static std::map<int, qint64> previous()
    {
        std::map<int, qint64> v;
        data::ResultSet rs = db().query(QStringLiteral("select aop, minata3 from xml02 where kcg='1#1#2025' and isp=''"));
        while (rs.next())
            v[rs.value(0).toInt()] = rs.value(1).toLongLong();
        return v;
    }
    int import() { return statutory::importPreviousYear(dm, accounts, path, 900); }

    QTemporaryDir dir;
    QString path;
};

TEST(CrmFile, FieldsAndLinesAsRead)
{
    struct Case {
        const char* line;
        int n;
        // Tells an empty or missing field, which is 0, from one that cannot be read, which has no
        // value. Fields count from 1, so n = 2 is the one after the position.
        std::optional<qint64> value;
    } cases[] = {
        {"900\t1.234.567\t5", 2, 1234567},
        {"900\t-12,5\t5", 2, -125},       // separators removed, not read as decimals
        {"900\t77", 2, 77},               // the last field without a TAB after it
        {"900", 2, 0},                    // a missing field
        {"900\t\t5", 2, 0},
        {"900\t12a\t5", 2, std::nullopt},
        {"900\t99999999999\t5", 2, std::nullopt},    // beyond a value column
    };
    for (const Case& c : cases)
        EXPECT_EQ(statutory::crmField(QString::fromUtf8(c.line), c.n), c.value) << c.line;

    // The same lines in UTF-8 and in the Cyrillic ANSI code page.
    const QString text = QStringLiteral("Наслов\r\n%1\r\n900\t12\t3\r\n").arg(QString::fromUtf8(Header));
    // No encoding is passed in, so the reader has to recognise the header in either one. The title
    // line before it is skipped, and the value is 12 from the second field, not 3 from the third.
    for (const QByteArray& bytes : {text.toUtf8(), core::toCodepage(text, core::Codepage::Cp1251)}) {
        const auto values = statutory::readCrm(bytes, QStringLiteral("crm.txt"));
        ASSERT_EQ(values.size(), 1u);
        EXPECT_EQ(values[0].aop, 900);
        EXPECT_EQ(values[0].value, 12);
    }
}

// The cases run on the same rows, so each import must also clear what the one before it stored.
TEST_F(CrmTest, TheImportAsOneTable)
{
    struct Case {
        const char* what;
        QStringList lines;
        std::map<int, qint64> expected;   // positions 899, 900, 901, 905, 950
        // Counts only the positions written: 900 and 901 in the first case, not 899 below the
        // start nor the recomputed total, 1234567 - 125 = 1234442. The empty line ends the
        // reading, so the 9 for 905 is not used. Position 999 is not defined and is passed over.
        int stored;
    } cases[] = {
        {"values", {"Извештај", Header, "899\t5\t5", "900\t1.234.567\t1", "901\t-12,5", "", "905\t9\t9"},
         {{899, 44}, {900, 1234567}, {901, -125}, {905, 0}, {950, 1234442}}, 2},
        {"the same file again", {"Извештај", Header, "899\t5\t5", "900\t1.234.567\t1", "901\t-12,5", "", "905\t9\t9"},
         {{899, 44}, {900, 1234567}, {901, -125}, {905, 0}, {950, 1234442}}, 2},
        {"an empty line after the header", {Header, "", "900\t7\t7"}, {{899, 44}, {900, 0}, {901, 0}, {905, 0}, {950, 0}}, 0},
        {"an unlisted position", {Header, "901\t3\t3", "999\t8\t8"}, {{899, 44}, {900, 0}, {901, 3}, {905, 0}, {950, 3}}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        file(c.lines);
        EXPECT_EQ(import(), c.stored);
        const auto v = previous();
        for (const auto& [aop, value] : c.expected)
            EXPECT_EQ(v.at(aop), value) << aop;
    }
}

TEST_F(CrmTest, AFileThatDoesNotReadChangesNothing)
{
    // A good import first, so the table holds a value from a file, 900 = 1, that a failed import
    // could damage.
    file({Header, "900\t1\t1"});
    import();
    const auto before = previous();
    // Line numbers count from the top of the file, header included. In "a bad line" the valid 900
    // comes before the error, so its 5 would show up if values were stored while reading.
    struct Case {
        const char* what;
        QStringList lines;
        const char* message;
    } cases[] = {
        {"no header", {"900\t5\t5", "901\t6\t6"}, "crm.txt: нема ред со заглавие"},
        {"a bad line", {Header, "900\t5\t5", "901\tпет\t5"}, "crm.txt, ред 3:"},
        {"a bad position", {Header, "9x0\t5\t5"}, "crm.txt, ред 2:"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        file(c.lines);
        try {
            import();
            // Reached only when no exception came, which would mean the bad file was accepted.
            ADD_FAILURE() << "imported";
        } catch (const statutory::CrmFileError& e) {
            // Only the beginning is compared, leaving the wording after the line number free.
            EXPECT_TRUE(e.text().startsWith(QString::fromUtf8(c.message))) << e.text().toStdString();
        }
        EXPECT_EQ(previous(), before);
    }
    // A file that is not there must raise the same error type, not count as an empty one, which
    // would clear the values.
    QFile::remove(path);
    EXPECT_THROW(import(), statutory::CrmFileError);
    EXPECT_EQ(previous(), before);
}

} // namespace
