// The personnel documents of tab "Образци": leave decisions and contract
// annexes with their archive numbers in list order, the printed texts read
// back from the PDF, the filing of the PDF with its register row (which
// land together or not at all), the contract and the other forms.

#include "hr_assets/hrdecisions.h"
#include "hr_assets/hrforms.h"
#include "hr_fixture.h"

#include "ledger/reports/reps.h"
#include "report/exports.h"

#include <QFileInfo>
#include <QProcess>

namespace kovra::test {
namespace {

using hr_assets::HrDocument;
using hr_assets::Selection;

// The common start of the leave parts under test. note() looks leave rows up by this date, so a
// leave starting on another day is not found by it.
const QDate July(2024, 7, 1);

// Runs the pdftotext tool and takes the text from its standard output, which the final "-" asks
// for. Runs of blanks and line breaks become single blanks, so a phrase is found even where the
// layout wrapped it. If the tool cannot be started the text is empty, and the checks for expected
// phrases fail.
QString pdfText(const QString& path)
{
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), path, QStringLiteral("-")});
    p.waitForFinished(30000);
    return QString::fromUtf8(p.readAllStandardOutput()).simplified();
}

// Three employees on the annual list of 2024, and helpers that write the rows behind a document,
// run it and read the result back. The tests insert decisions directly with row(), so numbering,
// printing and filing can each be tested without the steps before them.
class HrDocumentsTest : public HrTestBase {
protected:
    std::unique_ptr<ledger::Tf_reps> reps;

    void SetUp() override
    {
        HrTestBase::SetUp();
        // The trigger lives in the database and outlasts the process. One left by a run that ended
        // before TearDown would make each new register row fail.
        db().exec("DROP TRIGGER IF EXISTS arhiva_fails", {});
        reps = std::make_unique<ledger::Tf_reps>();
        // The manager's name is printed on the decisions, where DecisionTextsInThePdf looks for
        // it.
        db().exec("update clients set cl_mesto='Битола', upravitel='Управител Прв' where (knig=1) and (client=1)", {});
        // Listed in unit and code order: 1, 2 (unit 001), then 3 (002).
        employee(3, {{"edin", "002"}, {"mbroj", "0303990450003"}});
        employee(1, {{"edin", "001"}, {"mbroj", "0101985450001"}, {"podogovor", "12/2020"},
                     {"datumvofirma", QDate(2020, 2, 3)}, {"broj_lk", "A123456"}, {"izdadena_lk", "МВР Битола"}});
        employee(2, {{"edin", "001"}, {"mbroj", "0202980450002"}});
        // Being an employee is not enough for these documents: the annual list must have a row as
        // well. Employee 4 is later created without one for that reason.
        for (int sifra : {1, 2, 3})
            listRow(sifra, 20, 2, 1);
    }

    void TearDown() override
    {
        db().exec("DROP TRIGGER IF EXISTS arhiva_fails", {});
        reps.reset();
    }

    // The total is stored with its parts, so it is added up here to keep the row consistent: 20 +
    // 2 + 1 gives 23 days.
    static void listRow(int sifra, int den0, int den1, int slozenost)
    {
        db().exec(data::Sql("insert into pl_obrazec1 (knig,client,godina,sifra,edin,den0,den1,slozenost,vkup_odmor)"
                            " values (1,1,2024,?,'',?,?,?,?)",
                            {sifra, den0, den1, slozenost, den0 + den1 + slozenost}));
    }

    // One decision or annex. The column denovi holds working days for a leave but months for an
    // annex, and nobr says which part or annex it is. The two later dates are only spaced out from
    // the first: a start on 1 July with 10 gives 12 and 13 July.
    static void row(int sifra, const QString& kind, int nobr, const QDate& data1, int denovi,
                    const QString& zabeleska = {}, int netoplata = 0)
    {
        db().exec(data::Sql("insert into pl_obrazec2 (knig,client,godina,sifra,kod_doks,nobr,data1,data2,data3,denovi,"
                            "zabeleska,netoplata) values (1,1,2024,?,?,?,?,?,?,?,?,?)",
                            {sifra, kind, nobr, data1, data1.addDays(denovi + 1), data1.addDays(denovi + 2), denovi,
                             zabeleska, netoplata}));
    }

    // The date follows from the kind, July for a leave and 1 August for anything else, so the rows
    // read here must have been inserted on those days.
    static QString note(int sifra, const QString& kind = hr_assets::kLeaveKind)
    {
        return db().scalar(data::Sql("select zabeleska from pl_obrazec2 where (sifra=?) and (kod_doks=?) and (data1=?)",
                                     {sifra, kind, kind == hr_assets::kLeaveKind ? July : QDate(2024, 8, 1)}))
            .toString();
    }

    static int count(const char* sql) { return db().scalar(data::Sql(sql, {})).toInt(); }

    // Selects the whole list instead of single employees, so the order in which documents are
    // handled is that of the list.
    static Selection all()
    {
        Selection s;
        s.mode = Selection::Mode::All;
        return s;
    }

    // By default everything needed for filing is given: the archive right in the session and the
    // permission to handle the whole document. A test takes one of them away to see the refusal.
    hr_assets::FilingResult file(HrDocument doc, const QDate& date, const data::Session& s = session({"f07", "f08"}),
                                 bool wholeDocument = true)
    {
        return hr_assets::fileDocuments(db(), *reps, s, doc, all(), date, false, QStringLiteral("28.06.2024"),
                                        wholeDocument);
    }

    // The PDF of the documents starting on `date`, as text.
    QString printed(HrDocument doc, const QDate& date, bool remainder = false)
    {
        // Asks for all three employees; one with no row on the date simply has no page. The file
        // name is the same at each call, so the text is read before the next print replaces it.
        const auto rows = hr_assets::decisionRows(db(), session(), doc, {1, 2, 3}, date, remainder, false);
        const QString path = files.path() + QStringLiteral("/print.pdf");
        EXPECT_TRUE(report::exportPdf(
            hr_assets::prepareDocuments(db(), *reps, session(), doc, rows, QStringLiteral("28.06.2024")), path));
        return pdfText(path);
    }
};

TEST_F(HrDocumentsTest, NumbersInListOrderFromTheTypedStart)
{
    for (int sifra : {1, 2, 3})
        row(sifra, hr_assets::kLeaveKind, 1, July, 10);
    const auto s = session();
    // Without the permission for the whole document the run only returns its message, and the note
    // checked next is still empty.
    EXPECT_EQ(hr_assets::numberDocuments(db(), s, HrDocument::Leave, all(), July, "15", false).message,
              hr_assets::kNoWholeDocument);
    EXPECT_EQ(note(1), "");

    // Blanks around the typed number are ignored.
    EXPECT_EQ(hr_assets::numberDocuments(db(), s, HrDocument::Leave, all(), July, " 15 ", true).changed, 3);
    EXPECT_EQ(note(1), "0402-011/15");
    EXPECT_EQ(note(2), "0402-011/16");
    // Employee 3 was inserted first in SetUp but is numbered last, because the order is by unit
    // and then by code.
    EXPECT_EQ(note(3), "0402-011/17");
    const auto rows = hr_assets::decisionRows(db(), s, HrDocument::Leave, {1}, July, false, false);
    ASSERT_EQ(rows.size(), 1);
    // The year is added when the rows are read for printing; the stored note stays 0402-011/15, as
    // the checks above show.
    EXPECT_EQ(rows[0].zabeleska, "0402-011/15-24");

    // Not a whole number: nothing numbered, the notes stay.
    for (const char* bad : {"1x", "2.5", "-3"}) {
        const auto r = hr_assets::numberDocuments(db(), s, HrDocument::Leave, all(), July, bad, true);
        EXPECT_EQ(r.changed, 0) << bad;
        EXPECT_FALSE(r.message.isEmpty()) << bad;
    }
    // Still the number from the good run: a refused number leaves the earlier ones alone and does
    // not clear them, unlike the empty box below.
    EXPECT_EQ(note(2), "0402-011/16");

    // An empty box clears the notes.
    EXPECT_EQ(hr_assets::numberDocuments(db(), s, HrDocument::Leave, all(), July, "", true).changed, 3);
    EXPECT_EQ(note(3), "");

    // "?": the register's next number of the kind.
    db().exec("insert into arhiva (knig,client,godina,kod_doks,arhivskibroj) values (1,1,2024,'0402-011',41),"
              " (1,1,2024,'0402-017',7)",
              {});
    // One more than the highest number of the same kind: 41 gives 42 for leaves and 7 gives 8 for
    // annexes, each counted apart from the other.
    EXPECT_EQ(hr_assets::proposeArchiveNumber(db(), s, HrDocument::Leave), 42);
    EXPECT_EQ(hr_assets::proposeArchiveNumber(db(), s, HrDocument::Annex), 8);
}

TEST_F(HrDocumentsTest, DecisionTextsInThePdf)
{
    // The earlier part of the same leave. It is not printed as a decision of its own in the July
    // run, but it has to appear in the record of days already used.
    row(1, hr_assets::kLeaveKind, 1, QDate(2024, 3, 1), 5);
    row(1, hr_assets::kLeaveKind, 2, July, 10, "0402-011/15");
    row(2, hr_assets::kLeaveKind, 1, July, 14);

    const QString text = printed(HrDocument::Leave, July);
    EXPECT_TRUE(text.contains("ЗА КОРИСТЕЊЕ НА ПРАВО НА ГОДИШЕН ОДМОР")) << qPrintable(text);
    EXPECT_FALSE(text.contains("ОСТАТОК"));
    // The ordinal in the sentence comes from nobr: 2 for employee 1 and 1 for employee 2.
    EXPECT_TRUE(text.contains("Вториот дел од одморот во траење од 10 работни денови"));
    EXPECT_TRUE(text.contains("Првиот дел од одморот во траење од 14 работни денови"));
    // odm0 20 + odm1 2 + slozenost 1.
    EXPECT_TRUE(text.contains("Вкупно работни дена 23"));
    // The first part in the record of used days, and the archive box.
    EXPECT_TRUE(text.contains("1. 01.03.2024 5 дена"));
    EXPECT_TRUE(text.contains("Арх. број 0402-011/15-24"));
    EXPECT_EQ(text.count("Арх. број"), 1);   // the unnumbered decision has no box
    EXPECT_TRUE(text.contains("Управител Прв"));

    // The same rows printed as a remainder: the heading changes and the numbered part gives way to
    // "Остатокот".
    const QString rest = printed(HrDocument::Leave, July, true);
    EXPECT_TRUE(rest.contains("ЗА КОРИСТЕЊЕ НА ОСТАТОК НА ГОДИШЕН ОДМОР"));
    EXPECT_TRUE(rest.contains("Остатокот од одморот"));
    EXPECT_FALSE(rest.contains("ПРАВО"));
}

TEST_F(HrDocumentsTest, AnnexLayoutsByMonths)
{
    const QDate august(2024, 8, 1);
    // Three months make this annex an extension of the contract; the same row is turned into a pay
    // annex further down.
    row(1, hr_assets::kAnnexKind, 1, august, 3, "0402-017/5");
    const QString extension = printed(HrDocument::Annex, august);
    EXPECT_TRUE(extension.contains("бр. 1 на Договорот за вработување")) << qPrintable(extension);
    // The contract's number and date come from the employee's record, podogovor and datumvofirma,
    // and the 3 months from the annex row.
    EXPECT_TRUE(extension.contains("број 12/2020 од 03.02.2020 за 3 месеци"));
    EXPECT_TRUE(extension.contains("со лична карта број A123456 издадена од МВР Битола"));
    EXPECT_TRUE(extension.contains("Арх. број 0402-017/5-24"));

    // With no months and a net pay the annex changes to the pay layout. The note is emptied too,
    // so the archive box has to disappear, which the last check looks for.
    db().exec("update pl_obrazec2 set denovi=0, netoplata=32500, zabeleska='' where kod_doks='0402-017'", {});
    const auto rows = hr_assets::decisionRows(db(), session(), HrDocument::Annex, {1}, august, false, false);
    EXPECT_EQ(hr_assets::layoutName(HrDocument::Annex, rows), "frxANEX3");
    const QString pay = printed(HrDocument::Annex, august);
    EXPECT_TRUE(pay.contains("се зголемува основната месечна нето плата во износ од 32.500 денари")) << qPrintable(pay);
    EXPECT_FALSE(pay.contains("Арх. број"));
}

TEST_F(HrDocumentsTest, FilesThePdfWithItsRegisterRow)
{
    row(1, hr_assets::kLeaveKind, 1, QDate(2024, 3, 1), 5);
    row(1, hr_assets::kLeaveKind, 2, QDate(2024, 5, 1), 3);
    row(1, hr_assets::kLeaveKind, 3, July, 14, "0402-011/7");
    row(3, hr_assets::kLeaveKind, 1, July, 10);   // not numbered: not filed

    const auto first = file(HrDocument::Leave, July);
    EXPECT_EQ(first.filed, 1);
    EXPECT_EQ(first.message, "Uspesno arhiviranje");
    // The name holds the part, 3, and the archive number padded to four digits, 0007. The folder
    // follows the year, the kind and the employee's code.
    const QString pdf = archiveRoot() + "/2024/0402-011/00001/Godisen odmor 3 0007.pdf";
    ASSERT_EQ(first.files.size(), 1);
    // Both sides are resolved to their real path first, so differing separators or links do not
    // matter. The text read from the file in the next check shows that it is there.
    EXPECT_EQ(QFileInfo(first.files[0]).canonicalFilePath(), QFileInfo(pdf).canonicalFilePath());
    EXPECT_TRUE(pdfText(pdf).contains("Третиот од одморот во траење од 14"));
    {
        data::ResultSet rs = db().query("select opis, data, sifra, csifra, folderdok, arhivskibroj from arhiva", {});
        ASSERT_TRUE(rs.next());
        // The description is built from the ordinal of the part and its days, and is not typed by
        // anyone.
        EXPECT_EQ(rs.value(0).toString(), "Третиот годишен одмор 14 дена");
        EXPECT_EQ(rs.value(1).toDate(), July);
        EXPECT_EQ(rs.value(2).toInt(), 1);
        EXPECT_EQ(rs.value(3).toString(), session().kn_cli() + "#1");
        EXPECT_EQ(QFileInfo(rs.value(4).toString()).canonicalFilePath(), QFileInfo(pdf).canonicalFilePath());
        EXPECT_EQ(rs.value(5).toInt(), 7);
        // Exactly one row: the decision of employee 3 has no archive number and was passed over
        // without being counted as refused.
        EXPECT_FALSE(rs.next());
    }

    // Filed again: its own row edited. Number 7 for another employee:
    // refused, the first employee's row and file stay as they were.
    row(2, hr_assets::kLeaveKind, 1, July, 4, "0402-011/7");
    const auto again = file(HrDocument::Leave, July);
    // This one is employee 1 again, whose existing row was edited; the refused one is employee 2,
    // who came with a number already in use.
    EXPECT_EQ(again.filed, 1);
    ASSERT_EQ(again.refused.size(), 1);
    EXPECT_TRUE(again.refused[0].contains("0402-011/7")) << qPrintable(again.refused[0]);
    EXPECT_EQ(count("select count(*) from arhiva"), 1);
    // Reading a single value is enough here, because the line before shows that there is only one
    // row.
    EXPECT_EQ(count("select sifra from arhiva"), 1);
    // The refusal leaves no PDF behind for employee 2.
    EXPECT_FALSE(QFileInfo::exists(archiveRoot() + "/2024/0402-011/00002/Godisen odmor 1 0007.pdf"));
    EXPECT_TRUE(QFileInfo::exists(pdf));

    // A register that fails after the PDF is in place: neither stays, and
    // a file it replaced comes back.
    db().exec("update pl_obrazec2 set zabeleska='0402-011/9' where sifra=2", {});
    // The trigger fires on inserts only. Refiling employee 1 edits an existing row and is not
    // affected, so just one document fails.
    db().exec("CREATE TRIGGER arhiva_fails BEFORE INSERT ON arhiva FOR EACH ROW SIGNAL SQLSTATE '45000'"
              " SET MESSAGE_TEXT='register down'",
              {});
    const auto failed = file(HrDocument::Leave, July);
    EXPECT_EQ(failed.refused.size(), 1);
    EXPECT_EQ(count("select count(*) from arhiva where arhivskibroj=9"), 0);
    // Only files are looked for: the employee's folder itself may remain after the PDF is taken
    // back.
    EXPECT_TRUE(QDir(archiveRoot() + "/2024/0402-011/00002").entryList(QDir::Files).isEmpty());
    EXPECT_TRUE(QFileInfo::exists(pdf));
}

TEST_F(HrDocumentsTest, AnnexFiledUnderItsKind)
{
    const QDate august(2024, 8, 1);
    row(1, hr_assets::kAnnexKind, 2, august, 3, "0402-017/15");
    const auto r = file(HrDocument::Annex, august);
    EXPECT_EQ(r.filed, 1);
    // The same pattern as for a leave, with the annex's own name and kind: annex 2 under number
    // 15.
    EXPECT_TRUE(QFileInfo::exists(archiveRoot() + "/2024/0402-017/00001/Aneks dogovor 2 0015.pdf"));
    data::ResultSet rs = db().query("select opis, kod_doks, data from arhiva", {});
    ASSERT_TRUE(rs.next());
    // For an annex the description counts months, from the same column that holds days for a
    // leave.
    EXPECT_EQ(rs.value(0).toString(), "Анекс договор 2 3 месеци");
    EXPECT_EQ(rs.value(1).toString(), "0402-017");
    EXPECT_EQ(rs.value(2).toDate(), august);
}

TEST_F(HrDocumentsTest, FilingNeedsThePermissionAndTheArchiveRight)
{
    row(1, hr_assets::kLeaveKind, 1, July, 14, "0402-011/7");
    EXPECT_EQ(file(HrDocument::Leave, July, session({"f07", "f08"}), false).message, hr_assets::kNoWholeDocument);
    // This session has f07 but lacks f08, and filing needs both; the permission for the whole
    // document alone is not enough.
    EXPECT_EQ(file(HrDocument::Leave, July, session({"f07"})).message, hr_assets::kNoArchiveRight);
    EXPECT_EQ(count("select count(*) from arhiva"), 0);
    // Both refusals come before any folder is made.
    EXPECT_FALSE(QFileInfo::exists(archiveRoot() + "/2024"));
}

// Writes to the same form.pdf at each call and returns the text, so each form is read before the
// next one replaces it.
QString formPdf(const report::PreparedReport& pages, const QString& folder)
{
    const QString path = folder + QStringLiteral("/form.pdf");
    EXPECT_TRUE(report::exportPdf(pages, path));
    return pdfText(path);
}

TEST_F(HrDocumentsTest, ContractTermsAndForms)
{
    // Employee 2 gets part-time hours and a fixed term, while employee 1 keeps what the fixture
    // gave, so the two sets of terms differ in each field compared below.
    db().exec("update pl_rab set pola=1, casned=30, rabotno_mesto='Книговодител', st_opredeleno=1,"
              " opdata2='2025-01-31' where sifra=2",
              {});
    const auto part = hr_assets::contractTerms(db(), session(), 2);
    EXPECT_EQ(part.workTime, "скратено");
    EXPECT_EQ(part.hours, 30);
    EXPECT_EQ(part.term, "определено");
    // The text starts with a blank because it is joined to the end of a sentence; for an
    // open-ended contract it is empty and the sentence simply ends.
    EXPECT_EQ(part.termEnd, " кое завршува на 31.01.2025");
    const auto full = hr_assets::contractTerms(db(), session(), 1);
    EXPECT_EQ(full.workTime, "полно");
    EXPECT_EQ(full.hours, 40);
    EXPECT_EQ(full.term, "неопределено");
    EXPECT_EQ(full.termEnd, "");

    hr_assets::FormInput in;
    in.calculation = QStringLiteral("28.06.2024");
    in.workingHours = hr_assets::kWorkingHours;
    in.covidFrom = QDate(2020, 3, 16);
    in.covidTo = QDate(2020, 3, 31);
    in.percent = QStringLiteral("70");
    // The first employee's terms go on every contract of the run.
    const QString contract = formPdf(
        hr_assets::prepareForm(db(), *reps, session(), hr_assets::HrForm::Contract, {2, 1}, in), files.path());
    // Employee 2 is first in the list {2, 1}, so the 30 hours and the fixed term are the ones used
    // for both contracts.
    EXPECT_TRUE(contract.contains("со скратено работно време 30 часа неделно, на работно место Книговодител"))
        << qPrintable(contract);
    EXPECT_EQ(contract.count("ДОГОВОР ЗА ВРАБОТУВАЊЕ"), 2);
    EXPECT_TRUE(contract.contains("определено време"));

    // Both end days count: 31 - 16 + 1 = 16. A single day gives 1, and an end one day before the
    // start gives 0.
    EXPECT_EQ(hr_assets::inclusiveDays(QDate(2020, 3, 16), QDate(2020, 3, 31)), 16);
    EXPECT_EQ(hr_assets::inclusiveDays(QDate(2020, 3, 16), QDate(2020, 3, 16)), 1);
    EXPECT_EQ(hr_assets::inclusiveDays(QDate(2020, 3, 16), QDate(2020, 3, 15)), 0);
    employee(4, {{"edin", "001"}});   // not on the annual list: no Covid decision
    const QString covid = formPdf(
        hr_assets::prepareForm(db(), *reps, session(), hr_assets::HrForm::Covid, {1, 4}, in), files.path());
    EXPECT_TRUE(covid.contains("во траење од 16 календарски дена, од 16.03.2020 до 31.03.2020")) << qPrintable(covid);
    EXPECT_TRUE(covid.contains("во висина од 70% од платата"));
    // Two employees were asked for but only one decision is printed, since employee 4 has no row
    // on the annual list.
    EXPECT_EQ(covid.count("за отсуство од работа поради прекин"), 1);

    const QString consent = formPdf(
        hr_assets::prepareForm(db(), *reps, session(), hr_assets::HrForm::Consent, {1}, in), files.path());
    EXPECT_TRUE(consent.contains("Јас долупотпишаниот/та Име1 Презиме1"));
    // The print date appears only when the client's dataprint is set. It is off for this form and
    // switched on before the next one.
    EXPECT_FALSE(consent.contains("Печатено:"));
    db().exec("update clients set dataprint=1 where client=1", {});
    const QString mobbing = formPdf(
        hr_assets::prepareForm(db(), *reps, session(), hr_assets::HrForm::Mobbing, {1}, in), files.path());
    EXPECT_TRUE(mobbing.contains("со ЕМБГ 0101985450001"));
    EXPECT_TRUE(mobbing.contains("Печатено:"));
}

TEST_F(HrDocumentsTest, NoTwoAnnexesOnOneDate)
{
    hr_assets::AnnexInput a;
    a.sifra = 1;
    a.months = 3;
    a.from = QDate(2024, 8, 1);
    a.to = QDate(2024, 10, 31);
    a.rabvreme = hr_assets::kWorkingHours;
    EXPECT_EQ(hr_assets::addAnnex(db(), session(), a), hr_assets::AnnexAdded::Added);
    a.months = 0;
    // The second annex is of another sort, pay instead of months, yet it is refused: the date
    // alone decides.
    a.netoplata = 30000;
    EXPECT_EQ(hr_assets::addAnnex(db(), session(), a), hr_assets::AnnexAdded::SameDate);
    a.from = QDate(2024, 11, 1);
    EXPECT_EQ(hr_assets::addAnnex(db(), session(), a), hr_assets::AnnexAdded::Added);
    a.sifra = 4;
    employee(4);
    // Employee 4 exists but has no row on the annual list, which gives an answer of its own,
    // different from a clash of dates.
    EXPECT_EQ(hr_assets::addAnnex(db(), session(), a), hr_assets::AnnexAdded::NotListed);
    data::ResultSet rs = db().query("select nobr, data1, denovi, netoplata, rabvreme from pl_obrazec2"
                                    " where kod_doks='0402-017' order by nobr",
                                    {});
    ASSERT_TRUE(rs.next());
    EXPECT_EQ(rs.value(0).toInt(), 1);
    EXPECT_EQ(rs.value(2).toInt(), 3);
    EXPECT_EQ(rs.value(4).toString(), hr_assets::kWorkingHours);
    ASSERT_TRUE(rs.next());
    // The refused attempt used up no number, so the annex of November follows directly as the
    // second.
    EXPECT_EQ(rs.value(0).toInt(), 2);
    EXPECT_EQ(rs.value(1).toDate(), QDate(2024, 11, 1));
    EXPECT_EQ(rs.value(3).toInt(), 30000);
    EXPECT_FALSE(rs.next());
}

} // namespace
} // namespace kovra::test
