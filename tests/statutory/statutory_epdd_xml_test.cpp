// The advance income-tax calculation's XML file: the golden document of a
// calculation with a zero line between two others, a line without its
// optional parts and a client without an e-mail address; the note taken from
// the only payee; the client folders, inside the root whatever the name.

#include "core/settings.h"
#include "data/sql.h"
#include "shell/dm1shell.h"
#include "statutory/dm6_statutory.h"
#include "statutory/epddtab.h"
#include "statutory/epddxml.h"
#include "support/scenario.h"
#include "support/testdb.h"
#include "support/ui_harness.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace kovra::test {
namespace {

using data::Sql;

// Fixture that gives every test a wiped database with one client, a temporary folder as the output
// root and an opened shell. The tests insert headers and lines straight into epdd1 and epdd2, then
// either read them back with readEpddXml and build the document, or let the tab do the whole run
// through writeXml.
class EpddXmlTest : public UiTest {
protected:
    void SetUp() override
    {
        UiTest::SetUp();
        wipeTables(db());
        // Book 1, client 1 and year 2025 are the keys that header() and line() hard-code, and the
        // workstation row carries the same values. Change them together, or the inserted rows fall
        // outside the selected client and year.
        Scenario(db())
            .tenant(1)
            .client(1, QStringLiteral("Бета"), {{"grupaf", 1}})
            .active(1, 2025)
            .user(QStringLiteral("op1"), QStringLiteral("Книговодител"), {"f01"})
            .workstation(QStringLiteral("EXMLWS"), {{"knig", 1}, {"client", 1}, {"godina", 2025}, {"grupaf", 1},
                                                    {"grupak", "1"}, {"user_id", "op1"}});
        shell.openQcomp(QStringLiteral("EXMLWS"), QStringLiteral("1"));
        (void)shell.activation.reopenDatasets(shell.session());
        // Files go below the temporary directory, so the expected paths can be built from
        // root.path().
        core::Settings::instance().setValue(QStringLiteral("folders.epdd"), root.path());
        core::Settings::instance().setValue(QStringLiteral("taxforms.placeholder_email"), QStringLiteral("test@primer.mk"));
    }
    // Settings is a single shared instance, so values left here would outlive the fixture and
    // point later tests at a temporary directory that is already deleted.
    void TearDown() override
    {
        core::Settings::instance().setValue(QStringLiteral("folders.epdd"), QString());
        core::Settings::instance().setValue(QStringLiteral("taxforms.placeholder_email"), QString());
        UiTest::TearDown();
    }

    // Inserts one calculation header. The account is stored with spaces around it on purpose,
    // since the document must show it trimmed; the date 2025-03-05 comes out as the payment date
    // 05.03.2025 of each line.
    static void header(int broj, const char* zabeleska = "")
    {
        db().exec(Sql("insert into epdd1 (knig, client, godina, broj, data, smetka, zabeleska, dataod, datado)"
                      " values (1, 1, 2025, ?, '2025-03-05', ' 300-0000000001-23 ', ?, '2025-03-01', '2025-03-31')",
                      {broj, QString::fromUtf8(zabeleska)}));
    }
    // One payee line, with amounts as text so that a test controls the exact digits stored. The
    // defaults describe a line with no optional parts: zero amounts and an empty description leave
    // their elements out of the XML.
    struct Line {
        const char* ime;
        const char* prezime;
        const char* bruto;
        const char* neto;
        const char* avans = "0";
        const char* ddv = "0";
        const char* bezdan = "0";
        const char* opis = "";
        int nacin = 1;
    };
    // The personal number and the payee's account are padded with spaces to exercise trimming. The
    // two subtype columns differ, 17 and S1.7., so the golden text shows that the code written is
    // 17.
    static void line(int broj, const Line& l)
    {
        db().exec(Sql("insert into epdd2 (knig, client, godina, broj, embg, ime, prezime, opstina, prihod_kodc, podprih_kod,"
                      " podprih_kodc, bruto, neto, avans, ddv, bezdan, opis, nacin, transakciona)"
                      " values (1, 1, 2025, ?, ' 0101990450001 ', ?, ?, 5, 'T1', 17, 'S1.7.', ?, ?, ?, ?, ?, ?, ?, ' 210-1 ')",
                      {broj, QString::fromUtf8(l.ime), QString::fromUtf8(l.prezime), QLatin1String(l.bruto),
                       QLatin1String(l.neto), QLatin1String(l.avans), QLatin1String(l.ddv), QLatin1String(l.bezdan),
                       QString::fromUtf8(l.opis), l.nacin}));
    }

    // The tax number carries an MK prefix that the document drops, leaving 4030990123456. The
    // number given here ends up in the folder name and need not match the client key of the rows.
    static statutory::DdvXmlClient client(int number, const QString& name, const QString& email)
    {
        statutory::DdvXmlClient c;
        c.client = number;
        c.cl_edb = QStringLiteral("MK4030990123456");
        c.cl_ime = name;
        c.email = email;
        c.signatories.kontakt = QStringLiteral("Ана Ристова");
        return c;
    }

    // Members are built in this order and destroyed in reverse: dm takes the shell, and tab takes
    // both, so they must stay below what they refer to.
    QTemporaryDir root;
    shell::Dm1Shell shell;
    statutory::Dm6Statutory dm{db(), shell};
    statutory::EpddTab tab{db(), dm, shell};
};

TEST_F(EpddXmlTest, GoldenDocument)
{
    header(1);
    line(1, {"Ана", "Петрова", "5556", "4000", "1000", "1000", "0", "Хонорар", 2});
    // All amounts are zero, so this line is skipped and leaves no gap in the numbering: the next
    // payee gets row_id 2, not 3.
    line(1, {"Нула", "Нулева", "0", "0"});
    // Payment kind 0 is written as 00001, the same as kind 1 on the following line.
    line(1, {"Бојан", "Бојановски", "1000", "900", "0", "0", "0", "", 0});
    line(1, {"Вера", "Верова", "1300.50", "1200", "0", "0", "300", "", 1});
    const statutory::EpddXmlCalculation calc = statutory::readEpddXml(db(), 1, 1, 2025, 1);
    const QString text = QString::fromUtf8(statutory::epddDocument(client(1, QStringLiteral("Бета"), QStringLiteral("beta")), calc).toBytes());
    // The row is filled in first; the two-argument arg() then replaces %2 and %3 in one pass, so a
    // percent sign inside the inserted text is not taken for a placeholder.
    const auto detail = [](int row, const QString& name, const QString& middle) {
        return QStringLiteral("  <calculation_detail>\n    <row_id>%1</row_id>\n    <embg>0101990450001</embg>\n%2"
                              "    <parMunicipality>\n      <municipality_code>5</municipality_code>\n    </parMunicipality>\n"
                              "    <type_income>\n      <code>T1</code>\n    </type_income>\n"
                              "    <subtype_income>\n      <code>17</code>\n    </subtype_income>\n%3"
                              "  </calculation_detail>\n")
            .arg(row)
            .arg(name, middle);
    };
    // The comparison is exact, covering element order, indentation and number format: 1300.50
    // becomes 1300.5, and the net amounts appear nowhere.
    const QString expected =
        QStringLiteral("<?xml version=\"1.0\" encoding=\"utf-8\" standalone=\"yes\"?>\n<ujp_ppf_acc_calc>\n"
                       "  <ppfTaxpayer>\n    <edb>4030990123456</edb>\n  </ppfTaxpayer>\n  <name>Бета</name>\n"
                       "  <pca_bank_account>300-0000000001-23</pca_bank_account>\n  <periodfrom>01.03.2025</periodfrom>\n"
                       "  <periodto>31.03.2025</periodto>\n  <contact>Ана Ристова</contact>\n  <mail>test@primer.mk</mail>\n") +
        detail(1, QStringLiteral("    <name>Ана</name>\n    <surname>Петрова</surname>\n"),
               QStringLiteral("    <grossIncome>5556</grossIncome>\n    <avans>1000</avans>\n"
                              "    <type_payment>\n      <ptpCode>00002</ptpCode>\n    </type_payment>\n"
                              "    <ddv_iznos>1000</ddv_iznos>\n    <bankAccount>210-1</bankAccount>\n"
                              "    <paymentdate>05.03.2025</paymentdate>\n    <commentDoc>Хонорар</commentDoc>\n")) +
        detail(2, QStringLiteral("    <name>Бојан</name>\n    <surname>Бојановски</surname>\n"),
               QStringLiteral("    <grossIncome>1000</grossIncome>\n"
                              "    <type_payment>\n      <ptpCode>00001</ptpCode>\n    </type_payment>\n"
                              "    <bankAccount>210-1</bankAccount>\n    <paymentdate>05.03.2025</paymentdate>\n")) +
        detail(3, QStringLiteral("    <name>Вера</name>\n    <surname>Верова</surname>\n"),
               QStringLiteral("    <grossIncome>1300.5</grossIncome>\n"
                              "    <type_payment>\n      <ptpCode>00001</ptpCode>\n    </type_payment>\n"
                              "    <bankAccount>210-1</bankAccount>\n    <paymentdate>05.03.2025</paymentdate>\n"
                              "    <grossFree>300</grossFree>\n")) +
        QStringLiteral("</ujp_ppf_acc_calc>\n");
    EXPECT_EQ(text, expected);
    // A client's own address is written as it stands, trimmed.
    EXPECT_TRUE(QString::fromUtf8(statutory::epddDocument(client(1, QStringLiteral("Бета"), QStringLiteral(" a@b.mk ")), calc).toBytes())
                    .contains(QStringLiteral("<mail>a@b.mk</mail>")));
}

TEST_F(EpddXmlTest, TheTabFillsTheNoteAndWritesTheFileInTheClientsFolder)
{
    header(7);
    line(7, {"Ана", "Петрова", "5556", "4000"});
    dm.Qepdd1.open();
    const statutory::EpddTab::XmlWritten written = tab.writeXml(client(12, QStringLiteral("Бета"), QString()));
    // The folder is year, then client number and name, with Бета turned into Latin capitals as
    // BETA.
    EXPECT_EQ(written.path, root.path() + QStringLiteral("/2025/12 - BETA/Akontativna presmetka br.7.xml"));
    QFile file(written.path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(QString::fromUtf8(file.readAll()), written.text);
    // The header was stored with an empty note, and writing the file filled it with the only
    // payee's name.
    EXPECT_EQ(db().scalar("select zabeleska from epdd1 where broj=?", {7}).toString(), QStringLiteral("Ана Петрова"));

    // A calculation without lines writes nothing.
    header(8, "Празна");
    // Header 8 was inserted by SQL behind the open dataset, so it must be reloaded before moving
    // to the last record.
    dm.Qepdd1.refresh();
    dm.Qepdd1.last();
    // Stops here if the cursor is still on 7, which has a line and would make the next check fail
    // for the wrong reason.
    ASSERT_EQ(dm.currentNumber(), 8);
    EXPECT_THROW(tab.writeXml(client(12, QStringLiteral("Бета"), QString())), statutory::EpddXmlError);
    EXPECT_FALSE(QFile::exists(root.path() + QStringLiteral("/2025/12 - BETA/Akontativna presmetka br.8.xml")));
}

TEST_F(EpddXmlTest, ClientNamesStayInsideTheRoot)
{
    header(3);
    line(3, {"Ана", "Петрова", "100", "90"});
    const statutory::EpddXmlCalculation calc = statutory::readEpddXml(db(), 1, 1, 2025, 3);
    const office::XmlDocument doc = statutory::epddDocument(client(4, QString(), QString()), calc);
    for (const QString& name : {QStringLiteral("../../x/y"), QStringLiteral(".."), QStringLiteral("Бета/..\\Алфа")}) {
        SCOPED_TRACE(name.toStdString());
        const QString path = statutory::writeEpddXml(doc, client(4, name, QString()), calc);
        // cleanPath resolves any ".." first, so a plain prefix match cannot be fooled: an
        // unchanged "../../x/y" would give 2025/x/y and fail. The prefix ends at the hyphen
        // because little may remain of a name such as "..".
        EXPECT_TRUE(QDir::cleanPath(path).startsWith(root.path() + QStringLiteral("/2025/4 -"))) << path.toStdString();
        EXPECT_TRUE(QFile::exists(path));
    }
}

} // namespace
} // namespace kovra::test
