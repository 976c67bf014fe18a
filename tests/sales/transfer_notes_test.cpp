// The transfer-note workbooks: the summary of another program's documents
// booked as prePP documents a row, the item list of one transfer booked into
// the current document, and what makes either skip or refuse a workbook.

#include "core/settings.h"
#include "office/workbook.h"
#include "outgoing_fixture.h"
#include "sales/f_vi_outgoing_transfer.h"
#include "sales/transfernotes.h"

#include <QTemporaryDir>

namespace kovra::sales::testing {
namespace {

using core::Currency;

// Amounts are written as decimal text, so an expected value is parsed exactly and does not pass
// through a double.
Currency cur(const char* v) { return Currency::fromString(QLatin1String(v)); }

// One data row for summary(). The two amounts are given in the opposite order to their columns:
// first goes to column 23 and second to column 22. An empty faktura stands for a row without a
// document number.
struct Row {
    QDate data;
    const char* faktura;
    const char* partner;
    double first;    // W
    double second;   // V
};

// Each test starts with one prePP document, number 5 and without lines, in warehouse M1. Document
// counts therefore start at 1, and the first imported document gets number 6.
class TransferNotesTest : public OutgoingTabTest {
protected:
    void SetUp() override
    {
        OutgoingTabTest::SetUp();
        ASSERT_TRUE(dir.isValid());
        db().exec(QStringLiteral("insert into dok (dok, dok_opis, vid, red, mat, dol, pob, dol2, pob2) values"
                                 " ('prePP', 'Пренос ПП', 2, 30, 1, 0, 1, 1, 0)"));
        kinds(M1, {"prePP"});
        warehouse(QStringLiteral("M2"));
        // Ties warehouse M2 to firm 57, so a transfer to that partner is booked with M2 as its
        // second warehouse, while firm 56 gets none.
        db().exec(QStringLiteral("update mag set firma=57 where mag='M2'"));
        db().exec(QStringLiteral("insert into ddvtarifi (ddvt, ddvp) values (0, 0), (1, 18)"));
        // Items 1 and 2 carry the two amounts of a summary row. OLD is there to be overwritten by
        // the item list, which is why it starts with another description and with group 010.
        for (const char* item : {"1", "2", "OLD"})
            db().exec(data::Sql("insert into parts (knig, grupap, kn_pgr, itemno, citemno, opis_item, em, ddvt, grp)"
                                " values (?,1,?,?,?,'Пренос','бр.',1,'010')",
                                {Knig, session().kn_pgr(), QLatin1String(item), session().citemno(QLatin1String(item))}));
        auto& settings = core::Settings::instance();
        // The import folder is the test's own directory, so a workbook saved by summary() or
        // items() lies where the import button looks for it.
        settings.setValue(QStringLiteral("folders.import"), dir.path());
        settings.setValue(QStringLiteral("sales.transfer_summary_client"), QString::number(Client));
        settings.setValue(QStringLiteral("sales.transfer_items_client"), QString::number(Client));
        // A document of the kind already listed: new ones are numbered on from it.
        document(M1, QStringLiteral("prePP"), 5, QDate(2025, 3, 1), {});
        openKind(QStringLiteral("prePP"));
        tab->CheckBox1->setChecked(true);
    }
    void TearDown() override
    {
        auto& settings = core::Settings::instance();
        // The settings object is shared by the whole process, so what SetUp stored would leak into
        // later tests. A key added there has to be added to this list too.
        for (const char* key : {"folders.import", "sales.transfer_summary_client", "sales.transfer_items_client"})
            settings.setValue(QLatin1String(key), QString());
        OutgoingTabTest::TearDown();
    }
    // Writes a workbook in the layout that the summary import accepts: DOKRE in A1, the marker in
    // W1 and data from row 2 on. A test passes another marker to get a workbook that is skipped.
    // Returns the full path of the saved file.
    QString summary(const QString& name, const QList<Row>& rows, const char* marker = "PRODAZNA18")
    {
        office::Workbook wb;
        office::Sheet& s = wb.sheet(1);
        s.cell(1, 1) = QStringLiteral("DOKRE");
        s.cell(1, 23) = QLatin1String(marker);
        int r = 2;
        for (const Row& row : rows) {
            s.cell(r, 2) = QStringLiteral("x");
            s.cell(r, 5) = row.data;
            // The cell is left unset for an empty number, not filled with empty text. The import
            // then makes the number from the date, so 11 March becomes 11-03.
            if (*row.faktura)
                s.cell(r, 7) = QLatin1String(row.faktura);
            s.cell(r, 8) = QString::fromUtf8(row.partner);
            s.cell(r, 22) = row.second;
            s.cell(r, 23) = row.first;
            ++r;
        }
        const QString path = dir.filePath(name);
        wb.saveAs(path);
        return path;
    }
    // Writes an item list with its headings in A1 and D1 and data from row 2 on: code in A, name
    // in B, the fixed text MK in C, quantity in D and price in I. Columns A, B and C together
    // become the item's description.
    QString items(const QString& name, const QList<std::tuple<const char*, const char*, double, double>>& rows)
    {
        office::Workbook wb;
        office::Sheet& s = wb.sheet(1);
        s.cell(1, 1) = QStringLiteral("Sifra robe");
        s.cell(1, 4) = QStringLiteral("ulaz");
        int r = 2;
        for (const auto& [code, name2, kol, price] : rows) {
            s.cell(r, 1) = QLatin1String(code);
            s.cell(r, 2) = QString::fromUtf8(name2);
            s.cell(r, 3) = QStringLiteral("MK");
            s.cell(r, 4) = kol;
            s.cell(r, 9) = price;
            ++r;
        }
        const QString path = dir.filePath(name);
        wb.saveAs(path);
        return path;
    }
    // Includes the document made in SetUp, so 1 means that the import booked nothing.
    int documents() { return db().scalar(QStringLiteral("select count(*) from dok1 where dok='prePP'")).toInt(); }

    QTemporaryDir dir;
};

// A zero amount gives no line: 1234 and 0 make one line under item 1, and setting the second
// amount to 7 adds another.
TEST(TransferNoteLines, WholeDenarsUnderItemsOneAndTwo)
{
    TransferRow r;
    r.first = Currency::fromUnits(1234);
    r.second = Currency();
    const QList<TransferLine> lines = transferLines(r);
    ASSERT_EQ(lines.size(), 1);
    EXPECT_EQ(lines[0].itemno, QStringLiteral("1"));
    EXPECT_EQ(lines[0].amount, cur("1234"));
    r.second = cur("7");
    EXPECT_EQ(transferLines(r).size(), 2);
}

// The three rows cover a fraction that is dropped, a missing document number with a partner that
// has a warehouse, and an amount below one whole denar.
TEST_F(TransferNotesTest, SummaryRowsBecomeDocumentsOnce)
{
    const QString path = summary(QStringLiteral("prenos.xlsx"),
                                 {{QDate(2025, 3, 10), "F-1", "Купувач", 1234.99, 0.50},
                                  {QDate(2025, 3, 11), "", "Друг купувач", 100, 20.7},
                                  {QDate(2025, 3, 12), "F-3", "Купувач", 0.4, 0}});
    const Dm1Sales::TransferResult r = sales.importTransferSummary(path);
    EXPECT_TRUE(r.problem.isEmpty()) << qPrintable(r.problem);
    // The third row still counts as a document although 0.4 is cut to 0 and gives no line. The
    // lines add up as 1 + 2 + 0 = 3.
    EXPECT_EQ(r.documents, 3);
    EXPECT_EQ(r.lines, 3);
    // The condition broj>5 leaves out the document from SetUp.
    auto rs = db().query(QStringLiteral("select broj, firma, data, faktura, datafak, mag2 from dok1 where dok='prePP' and broj>5 order by broj"));
    QStringList got;
    while (rs.next())
        got << QStringLiteral("%1 %2 %3 %4 %5 %6").arg(rs.text(0), rs.text(1), rs.value(2).toDate().toString(Qt::ISODate),
                                                     rs.text(3), rs.text(4), rs.text(5));
    // Numbering goes on from 5 in the order of the rows. The number from the workbook lands in
    // both faktura and datafak.
    EXPECT_EQ(got, (QStringList{QStringLiteral("6 56 2025-03-10 F-1 F-1 "), QStringLiteral("7 57 2025-03-11 11-03 11-03 M2"),
                                QStringLiteral("8 56 2025-03-12 F-3 F-3 ")}));
    // 1234.99 and 0.50: one line of 1234 under item "1"; 100 and 20.7:
    // 100 and 20; 0.4: no line. The line rules give the second warehouse's
    // side a value only where the partner has a warehouse (M2).
    auto lines = db().query(QStringLiteral("select a.broj, b.itemno, b.kol0, b.cena02, b.iznos02, b.pobaruva_m1, b.dolguva_m2"
                                           " from dok2 b join dok1 a on (a.dokbroj1=b.dokbroj1) where a.dok='prePP'"
                                           " order by a.broj, b.itemno"));
    QStringList l;
    while (lines.next())
        l << QStringLiteral("%1 %2 %3 %4 %5 %6 %7").arg(lines.text(0), lines.text(1), lines.amount(2).toString(0),
                                                       lines.amount(3).toString(2), lines.amount(4).toString(2),
                                                       lines.amount(5).toString(2), lines.amount(6).toString(2));
    // Each line has quantity 1, so price and value are the same whole amount. Document 8 is
    // missing here because it has no lines.
    EXPECT_EQ(l, (QStringList{QStringLiteral("6 1 1 1234.00 1234.00 1234.00 0.00"),
                              QStringLiteral("7 1 1 100.00 100.00 100.00 100.00"),
                              QStringLiteral("7 2 1 20.00 20.00 20.00 20.00")}));

    // The same workbook again adds nothing.
    const Dm1Sales::TransferResult again = sales.importTransferSummary(path);
    // A workbook without any new row comes back with a problem text, not as a success with zero
    // documents. The count stays at 1 + 3 = 4.
    EXPECT_FALSE(again.problem.isEmpty());
    EXPECT_EQ(documents(), 4);
    // Another workbook naming a document that exists: only its new row.
    const Dm1Sales::TransferResult more = sales.importTransferSummary(
        summary(QStringLiteral("prenos2.xlsx"), {{QDate(2025, 3, 10), "F-1", "Купувач", 5, 0},
                                                 {QDate(2025, 3, 13), "F-4", "Купувач", 5, 0}}));
    EXPECT_TRUE(more.problem.isEmpty()) << qPrintable(more.problem);
    // F-1 is recognised as booked although its amount is now 5 and not 1234.99, so a changed
    // amount does not make a row new.
    EXPECT_EQ(more.documents, 1);
    // The skipped row uses up no number: F-4 gets 9, right after 8.
    EXPECT_EQ(db().scalar(QStringLiteral("select max(broj) from dok1 where dok='prePP' and faktura='F-4'")).toInt(), 9);
    EXPECT_EQ(documents(), 5);
}

TEST_F(TransferNotesTest, ABookingRefusedAtItsFirstDocumentIsSaidAndMarksNothing)
{
    const QString path = summary(QStringLiteral("prenos.xlsx"), {{QDate(2025, 3, 10), "F-1", "Купувач", 1234, 0}});
    // A view-only workstation: the first header is refused without a word
    // from the rules.
    shell.samodagleda = true;
    const Dm1Sales::TransferResult refused = sales.importTransferSummary(path);
    // The caller learns of the refusal from the result, so the problem text has to be filled even
    // though the rules gave no message.
    EXPECT_FALSE(refused.problem.isEmpty());
    EXPECT_EQ(documents(), 1);
    // Allowed again, the same workbook is still new.
    shell.samodagleda = false;
    // This would fail if the refused run had left the workbook noted as handled.
    const Dm1Sales::TransferResult r = sales.importTransferSummary(path);
    EXPECT_TRUE(r.problem.isEmpty()) << qPrintable(r.problem);
    EXPECT_EQ(r.documents, 1);
}

// The good row stands before the bad one on purpose. Booking row by row would leave F-1 behind, so
// the unchanged count shows that the partners are checked before the first write.
TEST_F(TransferNotesTest, UnknownPartnerStopsTheWorkbookBeforeAnyWrite)
{
    summary(QStringLiteral("prenos.xlsx"), {{QDate(2025, 3, 10), "F-1", "Купувач", 10, 0},
                                            {QDate(2025, 3, 11), "F-2", "Непознат", 10, 0}});
    auto* transfer = new OutgoingTransfer(*vi, *tab, sales);
    // No path is passed: the click handler finds the workbook in the import folder set by SetUp.
    transfer->Label452Click();
    ASSERT_EQ(dialogs().messages().size(), 1);
    // The message gives the row of the sheet. The headings take row 1, so the second data row is
    // row 3.
    EXPECT_TRUE(dialogs().messages().first().contains(QStringLiteral("prenos.xlsx, ред 3")));
    EXPECT_TRUE(dialogs().messages().first().contains(QStringLiteral("Непознат")));
    // isVisible() also needs the parent widgets to be on screen, so it can be false in a test.
    // isHidden() tells whether the memo itself is still hidden.
    EXPECT_TRUE(transfer->Memo_prenos->isVisible() || !transfer->Memo_prenos->isHidden());
    EXPECT_TRUE(transfer->Memo_prenos->toPlainText().contains(QStringLiteral("Непознат")));
    EXPECT_EQ(documents(), 1);
}

// One condition is broken at a time: first the marker, then the client, then the document kind.
// Each workbook has its own name, so none can be taken for a repeat of another.
TEST_F(TransferNotesTest, OtherClientKindOrLayoutIsSkippedSilently)
{
    const QList<Row> rows{{QDate(2025, 3, 10), "F-1", "Купувач", 10, 0}};
    EXPECT_TRUE(sales.importTransferSummary(summary(QStringLiteral("a.xlsx"), rows, "PRODAZNA")).skipped);
    core::Settings::instance().setValue(QStringLiteral("sales.transfer_summary_client"), QStringLiteral("2"));
    EXPECT_TRUE(sales.importTransferSummary(summary(QStringLiteral("b.xlsx"), rows)).skipped);
    // The right client is put back so that the document kind alone causes the next skip.
    core::Settings::instance().setValue(QStringLiteral("sales.transfer_summary_client"), QString::number(Client));
    openKind(QStringLiteral("isk"));
    EXPECT_TRUE(sales.importTransferSummary(summary(QStringLiteral("c.xlsx"), rows)).skipped);
    EXPECT_EQ(documents(), 1);
    EXPECT_TRUE(dialogs().messages().isEmpty());
}

TEST_F(TransferNotesTest, ItemListIntoTheEmptyDocument)
{
    // The import books into the current row of this list, so the cursor has to stand on the empty
    // document 5 first.
    ASSERT_TRUE(goods.QList_iz.locate(QStringLiteral("broj"), 5));
    // The blanks around NEW-1 are there to be trimmed: the item is booked and stored without them.
    const QString path = items(QStringLiteral("EXPORT_P_1.xlsx"), {{" NEW-1 ", "Кошула", 5, 450.5}, {"OLD", "Панталони", 2, 900}});
    const Dm1Sales::TransferResult r = sales.importTransferItems(path);
    ASSERT_TRUE(r.problem.isEmpty()) << qPrintable(r.problem);
    EXPECT_EQ(r.lines, 2);
    auto rs = db().query(QStringLiteral("select b.itemno, b.kol0 from dok2 b join dok1 a on (a.dokbroj1=b.dokbroj1)"
                                        " where a.dok='prePP' order by b.iddok2"));
    QStringList got;
    while (rs.next())
        got << rs.text(0) + u' ' + rs.amount(1).toString(0);
    // The quantities are booked with their sign turned, 5 in the workbook becoming -5 on the line.
    // Sorting by iddok2 shows the lines in the order they were added.
    EXPECT_EQ(got, (QStringList{QStringLiteral("NEW-1 -5"), QStringLiteral("OLD -2")}));
    // The new item made, the old one overwritten the same way.
    for (auto [code, opis, cena] : std::initializer_list<std::tuple<const char*, const char*, const char*>>{
             {"NEW-1", "NEW-1 Кошула MK", "450.5"}, {"OLD", "OLD Панталони MK", "900"}}) {
        auto item = db().query(data::Sql("select opis_item, cena1, grp, ddvt from parts where citemno=?",
                                         {session().citemno(QLatin1String(code))}));
        ASSERT_TRUE(item.next()) << code;
        EXPECT_EQ(item.text(0), QString::fromUtf8(opis));
        EXPECT_EQ(item.amount(1), cur(cena));
        // For OLD this proves the overwrite, since SetUp gave it group 010.
        EXPECT_EQ(item.text(2), QStringLiteral("000"));
        EXPECT_EQ(item.value(3).toInt(), 1);
    }
    // The document has lines now: the next list is refused.
    const Dm1Sales::TransferResult full =
        sales.importTransferItems(items(QStringLiteral("EXPORT_P_2.xlsx"), {{"X", "Капа", 1, 10}}));
    EXPECT_EQ(full.problem, Dm1Sales::kTransferNotEmpty);
    EXPECT_EQ(db().scalar(QStringLiteral("select count(*) from dok2 b join dok1 a on (a.dokbroj1=b.dokbroj1)"
                                         " where a.dok='prePP'")).toInt(), 2);
    // The check for an empty document comes before items are created, so a refused list leaves no
    // new item behind.
    EXPECT_EQ(db().scalar(data::Sql("select count(*) from parts where citemno=?", {session().citemno(QStringLiteral("X"))})).toInt(), 0);
}

} // namespace
} // namespace kovra::sales::testing
