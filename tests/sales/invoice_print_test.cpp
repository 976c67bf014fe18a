// The invoice print: the layout each document gets, the print record the
// layouts read, what the main layouts print (read back from their PDFs and
// pages) and the four outputs.

#include "invoice_fixture.h"

#include "core/paths.h"
#include "report/dataset_source.h"
#include "report/datasource.h"
#include "report/layout.h"
#include "report/report.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cmath>

namespace kovra::sales::testing {
namespace {

// ---------------------------------------------------------------- choice

struct ChoiceCase {
    // Goes to SCOPED_TRACE, so a failing check names its row in the table.
    const char* what;
    InvoiceFacts facts;
    const char* layout;   // "" with kind NoInvoice or Advance
    // The default lets a row that expects a layout leave the kind out; the "avf" row and the "isk"
    // row without a number set it themselves.
    InvoiceChoice::Kind kind = InvoiceChoice::Kind::Layout;
};

// Facts of a domestic sale; the defaults give one document, no discount and a buyer who is not a
// natural person. The trailing numbers are plain ints in the order plice, fisk, fl8, so a swapped
// pair still compiles: domestic(7, 1, false, 1, 1) is kind 7 with plice 1 and fisk 1.
InvoiceFacts domestic(int kind, int documents = 1, bool discount = false, int plice = 0, int fisk = 0, int fl8 = 0,
                      const char* speccode = "")
{
    InvoiceFacts f;
    f.dok = QStringLiteral("isk");
    f.layoutKind = kind;
    f.documents = documents;
    f.discount = discount;
    f.plice = plice;
    f.fisk = fisk;
    f.fl8 = fl8;
    f.speccode = QString::fromLatin1(speccode);
    // A domestic document needs an invoice number to get a layout. With 0 the choice is NoInvoice,
    // which is why the rows built here carry a number.
    f.nfakt = 7;
    return f;
}

// Facts of another document kind, built on the domestic ones of kind 1 with the invoice number
// cleared. Export, notes, processing and financial documents still get their layout with number 0;
// "isk" passed through here ends as NoInvoice.
InvoiceFacts ofKind(const char* dok, int documents = 1)
{
    InvoiceFacts f = domestic(1, documents);
    f.dok = QLatin1String(dok);
    f.nfakt = 0;
    return f;
}

TEST(InvoiceChoice, LayoutByKindBuyerAndDocuments)
{
    // Neighbouring rows differ in one fact to pin which fact wins. Kind 5 with a discount falls
    // back to frxRFaktura1, but with two documents it becomes frxRFaktura2. Kind 7 with plice 1
    // turns into frxRFakturaFL, and fisk 1 takes it back to frxRFaktura7.
    const ChoiceCase cases[] = {
        {"kind 0", domestic(0), "frxRFaktura0"},
        {"kind 1", domestic(1), "frxRFaktura1"},
        {"kind 1 with a discount", domestic(1, 1, true), "frxRFaktura1"},
        {"kind 4", domestic(4), "frxRFaktura4"},
        {"kind 5", domestic(5), "frxRFaktura5"},
        {"kind 5 with a discount prints the normal invoice", domestic(5, 1, true), "frxRFaktura1"},
        {"kind 5 with a discount, two documents", domestic(5, 2, true), "frxRFaktura2"},
        {"kind 5, two documents", domestic(5, 2), "frxRFaktura2"},
        {"kind 6", domestic(6), "frxRFaktura6"},
        {"kind 7", domestic(7), "frxRFaktura7"},
        {"kind 7 to a natural person", domestic(7, 1, false, 1), "frxRFakturaFL"},
        {"kind 7 to a natural person, fiscalised", domestic(7, 1, false, 1, 1), "frxRFaktura7"},
        {"kind 8", domestic(8), "frxRFaktura8"},
        {"kind 8, two documents", domestic(8, 2), "frxRFaktura2"},
        {"natural person", domestic(1, 1, false, 1), "frxRFakturaFL"},
        {"natural person, fiscalised", domestic(1, 1, false, 1, 1), "frxRFaktura1"},
        {"natural person, client prints normal invoices (fl8)", domestic(1, 1, false, 1, 0, 1), "frxRFaktura1"},
        {"meter invoice BR1", domestic(1, 1, false, 1, 0, 0, "BR1"), "frxRfaktura_BR"},
        {"another special code", domestic(1, 1, false, 1, 0, 0, "X7"), "frxRFaktura1"},
        {"two documents", domestic(1, 2), "frxRFaktura2"},
        {"a kind the setting does not name", domestic(3), "frxRFaktura1"},
        {"export", ofKind("izvoz"), "frxRinvoice"},
        {"credit note, two documents", ofKind("crdnt", 2), "frxRinvoice2"},
        {"debit note", ofKind("dbtnt"), "frxRinvoice"},
        {"processing", ofKind("islon"), "frxRFlon"},
        {"financial approval", ofKind("fnod"), "frxRFnOd"},
        {"financial charge", ofKind("fnzdi"), "frxRFnOd"},
        {"advance invoice", ofKind("avf"), "", InvoiceChoice::Kind::Advance},
        {"domestic without invoice number", ofKind("isk"), "", InvoiceChoice::Kind::NoInvoice},
    };
    for (const ChoiceCase& c : cases) {
        SCOPED_TRACE(c.what);
        const InvoiceChoice choice = chooseInvoiceLayout(c.facts);
        EXPECT_EQ(choice.kind, c.kind);
        // Checked for the kinds without a layout too: their expected name is empty, so a name left
        // over from an earlier decision fails here.
        EXPECT_EQ(choice.layout, QLatin1String(c.layout));
        // Every chosen layout exists and loads.
        if (choice.kind == InvoiceChoice::Kind::Layout) {
            // The file name is the layout name unchanged, so renaming a layout file breaks this
            // line. The guard above keeps the empty name of the other kinds from being looked up
            // as a file.
            EXPECT_NO_THROW(report::Layout::load(report::Layout::filePath(QStringLiteral("sales/") + choice.layout + ".xml")));
        }
    }
    // The table compares kind and layout alone, so the remaining fields of the choice are sampled
    // here. firstLineField names the print record field that takes the first line's text: opis15
    // for the natural person, opis1 for BR1.
    EXPECT_EQ(chooseInvoiceLayout(domestic(7, 1, false, 1)).firstLineField, QStringLiteral("opis15"));
    EXPECT_EQ(chooseInvoiceLayout(domestic(1, 1, false, 0, 0, 0, "BR1")).firstLineField, QStringLiteral("opis1"));
    EXPECT_FALSE(chooseInvoiceLayout(domestic(1, 1, false, 0, 0, 0, "BR1")).translate);
    // Kind 6 asks for the payment sub-account, which PaymentSubAccountOnTheKindergartenInvoice
    // follows into opis5 to opis7.
    EXPECT_TRUE(chooseInvoiceLayout(domestic(6)).subAccount);
}

TEST(InvoiceChoice, LayoutKindOfWarehouseWinsWhenSet)
{
    // The first argument is the client's kind, the second the warehouse's. A warehouse value of 0
    // means not set, so the client's 1 stays; it follows that a warehouse cannot ask for kind 0
    // itself.
    EXPECT_EQ(invoiceLayoutKind(1, 0), 1);
    EXPECT_EQ(invoiceLayoutKind(0, 0), 0);
    EXPECT_EQ(invoiceLayoutKind(1, 5), 5);
    EXPECT_EQ(invoiceLayoutKind(4, 8), 8);
}

TEST(InvoiceTexts, VatLawBalanceAndStamp)
{
    // Chosen to show the amount format inside the sentence: two decimals, a comma before them and
    // a dot between thousands, so 1234.5 reads 1.234,50.
    const core::Currency amount = core::Currency::fromString(QStringLiteral("1234.5"));
    EXPECT_EQ(vatLawText(1, 0, 0, {}, amount),
              QStringLiteral("Пренесување на даночна обврска согласно член 32а, став 1, точка 1 и член 53 став 6 од Законот "
                             "за ДДВ, во износ од 1.234,50 денари."));
    // fl3 writes the Latin "a"; fl6 wins over both.
    EXPECT_TRUE(vatLawText(1, 1, 0, {}, amount).contains(QStringLiteral("член 32a, став 1, точка 2")));
    EXPECT_EQ(vatLawText(1, 1, 1, QStringLiteral("24"), amount), QStringLiteral("Ослободено од ДДВ по член 24 од Законот за ДДВ."));
    // The article number alone gives no text; one of the flags has to be set.
    EXPECT_EQ(vatLawText(0, 0, 0, QStringLiteral("24"), amount), QString());

    // The stamp is prefix, number and two-digit year. The number is not padded but the year is:
    // 2005 must give 05, not 5.
    EXPECT_EQ(archiveStamp(QStringLiteral("IF"), 12, 2014), QStringLiteral("IF-12/14"));
    EXPECT_EQ(archiveStamp(QStringLiteral("IF"), 3, 2005), QStringLiteral("IF-3/05"));

    // Without a special code the text needs both the option and a debt above zero. BR1 prints
    // without the option and for a negative balance as well, but a balance of 0 stays silent in
    // both cases.
    struct {
        bool option;
        const char* speccode;
        // Whole denars, the unit unpaidBalance returns.
        qint64 balance;
        const char* text;
    } const balances[] = {
        {true, "", 0, ""},
        {true, "", -300, ""},
        {false, "", 500, ""},
        {true, "", 1234567, "Имате претходна неплатена обврска 1.234.567,00"},
        {false, "BR1", -500, "Вашата претходна финансиска состојба изнесува -500 денари."},
        {true, "BR1", 0, ""},
    };
    for (const auto& b : balances)
        EXPECT_EQ(balanceText(b.option, QLatin1String(b.speccode), b.balance), QString::fromUtf8(b.text)) << b.balance;
}

// ---------------------------------------------------------------- printing

TEST_F(InvoiceTest, DomesticIssueWithoutInvoiceNumberPrintsNothing)
{
    seedIssue(QStringLiteral("isk"), 1, 0, {{"A1", "1", "100"}});
    openSeeded(QStringLiteral("isk"), 1);
    // Both modes must stop at the same message. The empty pdf path matters in Pdf mode, where a
    // path would point to an invoice that was never laid out.
    for (InvoiceMode mode : {InvoiceMode::Preview, InvoiceMode::Pdf}) {
        const InvoicePrinter::Outcome out = printer().prepare(mode);
        EXPECT_EQ(out.message, QStringLiteral("Внеси фактура"));
        EXPECT_FALSE(out.laidOut);
        EXPECT_TRUE(out.pdf.isEmpty());
    }
}

TEST_F(InvoiceTest, FactsReadTheWarehouseKindDiscountsAndDocuments)
{
    // Sets the warehouse's kind and leaves the client's alone, so the 5 read below can come only
    // from the warehouse.
    db().exec(QStringLiteral("update mag set faktura_vid2=5"));
    usualInvoice();
    InvoiceFacts f = printer().facts();
    EXPECT_EQ(f.layoutKind, 5);
    EXPECT_FALSE(f.discount);
    EXPECT_EQ(f.documents, 1);
    EXPECT_EQ(chooseInvoiceLayout(f).layout, QStringLiteral("frxRFaktura5"));

    // A line discount on a list price turns the excise invoice into the
    // normal one; a second note of the invoice makes it the invoice of
    // several documents.
    db().exec(QStringLiteral("update dok2 set rabatp=10, cena0=1100 where itemno='A1'"));
    // Nothing is reopened or refreshed after the update, so the facts have to pick up the changed
    // line without help from the caller.
    f = printer().facts();
    EXPECT_TRUE(f.discount);
    EXPECT_EQ(chooseInvoiceLayout(f).layout, QStringLiteral("frxRFaktura1"));
    // The second issue has its own number 2 but shares invoice number 7, and that shared number
    // makes it count. Two documents then win over both kind 5 and the discount.
    seedIssue(QStringLiteral("isk"), 2, 7, {{"A1", "1", "1000"}});
    EXPECT_EQ(printer().facts().documents, 2);
    EXPECT_EQ(chooseInvoiceLayout(printer().facts()).layout, QStringLiteral("frxRFaktura2"));
}

TEST_F(InvoiceTest, NormalInvoiceReadBackFromItsPdf)
{
    // fl2 asks for the reverse-charge sentence and prenddv is the amount it states, checked below
    // as 1.234,50.
    usualInvoice(QStringLiteral("fl2=1, prenddv=1234.5"));
    const InvoicePrinter::Outcome out = printer().prepare(InvoiceMode::Pdf);
    ASSERT_TRUE(out.laidOut);
    EXPECT_EQ(out.choice.layout, QStringLiteral("frxRFaktura1"));
    EXPECT_EQ(QFileInfo(out.pdf).fileName(), QStringLiteral("Faktura 00007-25M.pdf"));
    // Both sides go through absolutePath, so the comparison does not depend on how the temporary
    // folder's path is spelled, such as a trailing slash.
    EXPECT_EQ(QFileInfo(out.pdf).absolutePath(), QDir(core::paths::tempDir()).absolutePath());
    // Making the PDF must not register the document.
    EXPECT_FALSE(out.registered);
    const QString pdf = pdfText(out.pdf);
    EXPECT_TRUE(pdf.contains(QStringLiteral("Фактура бр. 00007-25M"))) << qPrintable(pdf);
    EXPECT_TRUE(pdf.contains(QStringLiteral("Трговија Пример ДООЕЛ")));
    EXPECT_TRUE(pdf.contains(QStringLiteral("Купувач")));
    EXPECT_TRUE(pdf.contains(QStringLiteral("во износ од 1.234,50 денари.")));
    EXPECT_TRUE(pdf.contains(QStringLiteral("18%")));
    EXPECT_TRUE(pdf.contains(QStringLiteral("Вкупно за плаќање:")));
    // 2 × 1000 + 3 × 250.5 at 18%: 2751.50 + 495.27.
    EXPECT_TRUE(pdf.contains(QStringLiteral("3.246,77")));
    EXPECT_TRUE(pdf.contains(QStringLiteral("1 од 1")));
    // No archive stamp outside the archive copy, no marker on a plain note.
    EXPECT_FALSE(pdf.contains(QStringLiteral("Арх. број")));
    EXPECT_FALSE(pdf.contains(QStringLiteral("Сторно")));
    EXPECT_FALSE(pdf.contains(QStringLiteral("Готовинска")));
    // Without discounts no price and discount columns.
    EXPECT_FALSE(pdf.contains(QStringLiteral("Рабат %")));
    // The print record as the layouts read it.
    EXPECT_EQ(record("arh"), QStringLiteral("4"));
    EXPECT_EQ(record("ovlastenolice"), QStringLiteral("Петар Петровски"));
    // No archive number has been given, so the stamp carries 0. The record is filled with it all
    // the same, while the page checked above leaves the stamp out.
    EXPECT_EQ(record("celarhivski"), QStringLiteral("IF-0/25"));
}

TEST_F(InvoiceTest, NormalInvoiceRules)
{
    struct Case {
        const char* what;
        const char* dok;
        // The clients row is shared and not reset between cases, so an option stays until a later
        // row changes it. That is why the row after fl7=1 sets fl7=0 and the row after fl16=1 sets
        // fl16=0. A row inserted between them has to keep this chain.
        const char* client;   // client options
        const char* set;
        // Each row needs a text that appears and one that does not. Where the two are rivals, as
        // with the two account numbers or the two total captions, the pair proves that one
        // replaced the other.
        const char* shows;
        const char* hides;
    } const cases[] = {
        {"return to supplier", "povK", "fl7=0", "", "Сторно", "Готовинска"},
        {"return to supplier, total caption", "povK", "fl7=0", "", "Вкупно за поврат:", "Вкупно за плаќање:"},
        {"financial approval's total caption", "fnod", "fl7=0", "", "Вкупно одобрување:", "Вкупно за плаќање:"},
        {"paid in cash", "isk", "fl7=0", "vogotovo=1", "Готовинска", "Сторно"},
        {"second account only", "isk", "fl7=0", "sm12=2", "210000000067890", "300000000012345"},
        {"all accounts", "isk", "fl7=0", "sm12=0", "300000000012345", "Сторно"},
        {"due date shown", "isk", "fl7=0", "", "Валута: 25.03.2025", "Сторно"},
        {"due date hidden by fl7", "isk", "fl7=1", "", "Дата: 10.03.2025", "Валута:"},
        {"tender", "isk", "fl7=0", "orderno='T-5'", "По дог.тендер: T-5", "Сторно"},
        {"letterhead hidden by fl16", "isk", "fl16=1", "", "Купувач", "ул. Партизанска 12"},
        {"operator hidden by nooper", "isk", "fl16=0, nooper=1", "", "Купувач", "Фактурирал"},
        {"operator shown", "isk", "nooper=0", "", "Фактурирал", "Сторно"},
        {"no kind line under nodoc", "isk", "nodoc=1", "", "Купувач", "Испратница 00"},
        {"kind line", "isk", "nodoc=0", "", "Испратница 00", "Сторно"},
    };
    int broj = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        db().exec(QStringLiteral("update clients set %1").arg(QLatin1String(c.client)));
        // The counter serves as both issue number and invoice number. If two rows shared an
        // invoice number, the invoice would have two documents and switch to frxRFaktura2.
        broj += 1;
        seedIssue(QLatin1String(c.dok), broj, broj, {{"A1", "2", "1000"}, {"B2", "3", "250.5"}}, QLatin1String(c.set));
        openSeeded(QLatin1String(c.dok), broj);
        const InvoicePrinter::Outcome out = printer().prepare(InvoiceMode::Preview);
        ASSERT_TRUE(out.laidOut);
        const QString t = text(out.pages);
        EXPECT_TRUE(t.contains(QString::fromUtf8(c.shows))) << qPrintable(t);
        EXPECT_FALSE(t.contains(QString::fromUtf8(c.hides))) << qPrintable(t);
    }
}

TEST_F(InvoiceTest, LongBuyerNamePrintsSmaller)
{
    // One character above sixty, in Cyrillic, so that length counted in characters and length
    // counted in UTF-8 bytes (122) differ.
    const QString name = QString(61, u'Б');
    // Changed before the invoice is seeded and opened, so the buyer's data is read with the long
    // name. Firm 15 is the buyer these tests use.
    db().exec(data::Sql("update firmi set fir_ime=? where firma=15", {name}));
    usualInvoice();
    const InvoicePrinter::Outcome out = printer().prepare(InvoiceMode::Preview);
    ASSERT_TRUE(out.laidOut);
    const auto hits = out.pages.find(0, name);
    // Exactly one hit shows that the name was neither cut nor split, and makes front() below
    // valid.
    ASSERT_EQ(hits.size(), 1u);
    // A page item holds no font size itself: its style gives an index into the report's font
    // table, and the size is read there.
    EXPECT_EQ(out.pages.fonts[size_t(out.pages.styleOf(*hits.front()).font)].size, 8.0);
}

TEST_F(InvoiceTest, DiscountColumnsAndQuantityDecimals)
{
    db().exec(QStringLiteral("update clients set koldecim=3"));
    // The line's values are item, quantity, price, VAT rate, discount percent and list price. They
    // agree with each other: 1000 less 10 percent is 900.
    seedIssue(QStringLiteral("isk"), 1, 7, {{"A1", "2", "900", "18", "10", "1000"}});
    openSeeded(QStringLiteral("isk"), 1);
    const InvoicePrinter::Outcome out = printer().prepare(InvoiceMode::Preview);
    const QString t = text(out.pages);
    EXPECT_EQ(record("rabat1"), QStringLiteral("1"));
    EXPECT_TRUE(t.contains(QStringLiteral("Продажна цена"))) << qPrintable(t);
    EXPECT_TRUE(t.contains(QStringLiteral("1.000,00")));   // the list price
    EXPECT_TRUE(t.contains(QStringLiteral("2,000")));      // three decimals of quantity
}

TEST_F(InvoiceTest, PricesHiddenOnTheNoteWithoutPrices)
{
    // The dispatch note printed on this layout without prices (izn20).
    usualInvoice();
    InvoicePrinter p = printer();
    // Has to run first: it fills the print record that the second half of the test edits and
    // binds. It also proves that the texts expected to vanish are there with prices, 2.360,00
    // being 2 × 1000 plus 18%.
    InvoicePrinter::Outcome withPrices = p.prepare(InvoiceMode::Preview);
    EXPECT_TRUE(text(withPrices.pages).contains(QStringLiteral("Вредност со ДДВ")));
    EXPECT_TRUE(text(withPrices.pages).contains(QStringLiteral("2.360,00")));

    report::Report rep = report::Report::fromFile(report::Layout::filePath(QStringLiteral("sales/frxRFaktura1.xml")));
    // The record is changed in place between edit and post, so the layout reads the same values as
    // before except izn20. The post has to come before the layout is prepared.
    reps->Mtemp.edit();
    reps->Mtemp.fieldByName(QStringLiteral("izn20"))->setAsInteger(1);
    reps->Mtemp.post();
    report::bindDataset(rep, QStringLiteral("Mtemp"), reps->Mtemp);
    report::bindDataset(rep, QStringLiteral("izlez1"), goods.Qizlez1);
    // Copies a query's result into a memory source, column names first and then row by row. The
    // layout can then read it after the result set is gone, which happens when this function
    // returns.
    auto one = [&](const QString& sql) {
        auto rs = db().query(data::Sql(sql, {}));
        QStringList names;
        for (const auto& c : rs.columns())
            names << c.name;
        auto src = std::make_shared<report::MemorySource>(names);
        while (rs.next()) {
            QVariantList v;
            for (int i = 0; i < rs.columnCount(); ++i)
                v << rs.value(i);
            src->appendRow(v);
        }
        return src;
    };
    // The names given to bind are the ones the layout uses for its datasets, so they have to match
    // it exactly.
    rep.bind(QStringLiteral("clients"), one(QStringLiteral("select * from clients")));
    rep.bind(QStringLiteral("firmi"), one(QStringLiteral("select * from firmi where firma=15")));
    rep.bind(QStringLiteral("dok"), one(QStringLiteral("select * from dok where dok='isk'")));
    // opis2, em and cel_opis are added as constants, so these fields exist for the layout without
    // joins to other tables.
    rep.bind(QStringLiteral("izlez2"), one(QStringLiteral("select a.*, 'x' as opis2, '' as em, '' as cel_opis from dok2 a")));
    rep.bind(QStringLiteral("serials"), one(QStringLiteral("select iddok2, sbroj, garancija, koliz, note from sbroevi")));
    for (const char* picture : {"logo", "logo2", "logo3"})
        rep.setVariable(QLatin1String(picture), QString());
    const QString t = text(rep.prepare());
    EXPECT_FALSE(t.contains(QStringLiteral("Вредност со ДДВ"))) << qPrintable(t);
    EXPECT_FALSE(t.contains(QStringLiteral("2.360,00")));
    // The price heading without VAT stays, which shows that the page was really laid out and that
    // the two absent texts are not the result of an empty print.
    EXPECT_TRUE(t.contains(QStringLiteral("Цена без ДДВ")));
}

TEST_F(InvoiceTest, SeveralDocumentsSumTheirReverseCharge)
{
    // Two issues with different lines under one invoice number. Their amounts, 100 and 250.25,
    // have to meet in one sentence as 350,25.
    seedIssue(QStringLiteral("isk"), 1, 7, {{"A1", "2", "1000"}}, QStringLiteral("fl2=1, prenddv=100"));
    seedIssue(QStringLiteral("isk"), 2, 7, {{"B2", "1", "500"}}, QStringLiteral("fl2=1, prenddv=250.25"));
    // Only the first issue is opened; the printer has to find the second through invoice number 7.
    openSeeded(QStringLiteral("isk"), 1);
    const InvoicePrinter::Outcome out = printer().prepare(InvoiceMode::Pdf);
    ASSERT_TRUE(out.laidOut);
    EXPECT_EQ(out.choice.layout, QStringLiteral("frxRFaktura2"));
    const QString pdf = pdfText(out.pdf);
    EXPECT_TRUE(pdf.contains(QStringLiteral("во износ од 350,25 денари."))) << qPrintable(pdf);
    EXPECT_TRUE(pdf.contains(QStringLiteral("Испратница: 00001-25M")));
    EXPECT_TRUE(pdf.contains(QStringLiteral("Испратница: 00002-25M")));
    // Both documents' lines: 2360 + 590, the amounts in the layout's format.
    EXPECT_TRUE(pdf.contains(QStringLiteral("= 2.950,00")));
    EXPECT_TRUE(pdf.contains(QStringLiteral("2.360,00")));
}

TEST_F(InvoiceTest, EnglishInvoice)
{
    usualInvoice({}, QStringLiteral("izvoz"));
    InvoicePrinter p = printer();
    const InvoicePrinter::Outcome out = p.prepare(InvoiceMode::Pdf);
    ASSERT_TRUE(out.laidOut);
    EXPECT_EQ(out.choice.layout, QStringLiteral("frxRinvoice"));
    const QString pdf = pdfText(out.pdf);
    // The signatory's name is expected in Latin letters here, although the domestic print record
    // holds it in Cyrillic.
    for (const char* s : {"Invoice 00007-25M", "Customer", "Description", "Unit price", "Sub total", "TOTAL",
                          "Declaration of origin:", "Petar Petrovski", "authorized person for signing invoices"})
        EXPECT_TRUE(pdf.contains(QString::fromUtf8(s))) << s << "\n" << qPrintable(pdf);
    // The bare sum of the lines, 2 × 1000 + 3 × 250.5. The English invoice adds no VAT to it,
    // unlike the domestic 3.246,77.
    EXPECT_TRUE(pdf.contains(QStringLiteral("2.751,50")));

    // The flag belongs to this printer object, so the same p has to be used for the second print;
    // another call of printer() could not be relied on to carry it.
    p.advancePayment = true;
    EXPECT_TRUE(text(p.prepare(InvoiceMode::Preview).pages).contains(QStringLiteral("Advance Payment Invoice")));
}

TEST_F(InvoiceTest, EveryOtherLayoutPrintsItsTotal)
{
    struct Case {
        const char* layout;
        const char* dok;
        const char* client;   // client and warehouse options
        const char* set;
        // The lines are the same in each row, so the total tells how a layout sums them: 3.246,77
        // with VAT, 2.751,50 without. The processing row supplies its total itself through
        // iznosdev.
        const char* total;
    } const cases[] = {
        {"frxRFaktura0", "isk", "faktura_vid=0", "", "3.246,77"},
        {"frxRFaktura4", "isk", "faktura_vid=4", "", "3.246,77"},
        {"frxRFaktura5", "isk", "faktura_vid=5", "", "2.751,50"},
        {"frxRFaktura6", "isk", "faktura_vid=6", "", "3.246,77"},
        {"frxRFaktura7", "isk", "faktura_vid=7", "", "3.246,77"},
        {"frxRFaktura8", "isk", "faktura_vid=8", "", "3.246,77"},
        {"frxRFakturaFL", "isk", "faktura_vid=1", "", "3.246,77"},
        {"frxRfaktura_BR", "isk", "faktura_vid=1", "speccode='BR1'", "3.246,77"},
        {"frxRinvoice2", "crdnt", "faktura_vid=1", "", "2.751,50"},
        {"frxRFlon", "islon", "faktura_vid=1", "iznosdev=2751.5", "2.751,50"},
        {"frxRFnOd", "fnod", "faktura_vid=1", "", "3.246,77"},
    };
    int broj = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.layout);
        db().exec(QStringLiteral("update clients set %1").arg(QLatin1String(c.client)));
        // Written for each row, because a 1 left from the natural-person row would stay in the
        // buyer's record for the rows after it.
        db().exec(QStringLiteral("update firmi set plice=%1 where firma=15").arg(QLatin1String(c.layout) == u"frxRFakturaFL" ? 1 : 0));
        const QString dok = QLatin1String(c.dok);
        broj += 1;
        seedIssue(dok, broj, broj, {{"A1", "2", "1000"}, {"B2", "3", "250.5"}}, QLatin1String(c.set));
        // frxRinvoice2 needs a second document of the same invoice. It has no lines, so the total
        // does not move, and the offset of 100 keeps its number clear of those the later rows use.
        if (QLatin1String(c.layout) == u"frxRinvoice2")
            seedIssue(dok, broj + 100, broj, {}, {});
        openSeeded(dok, broj);
        const InvoicePrinter::Outcome out = printer().prepare(InvoiceMode::Preview);
        ASSERT_TRUE(out.laidOut);
        EXPECT_EQ(out.choice.layout, QLatin1String(c.layout));
        const QString t = text(out.pages);
        EXPECT_TRUE(t.contains(QLatin1String(c.total))) << qPrintable(t);
        EXPECT_TRUE(t.contains(QStringLiteral("Трговија Пример ДООЕЛ")));
    }
}

// The texts printed to the right of the caption's last appearance (the
// summary comes after the lines, which may show the rate too), left to right:
// in the VAT summary a rate's base, VAT and total.
QStringList rowAfter(const report::PreparedReport& pages, const QString& caption)
{
    // Overwritten at each match, so the last caption wins. It stays empty when the caption is not
    // printed, and the comparison in the test then fails.
    QStringList texts;
    for (const report::PreparedPage& page : pages.pages)
        for (const report::PreparedItem& item : page.items) {
            // The whole text has to be equal: a search for "0%" must not stop at "10%".
            if (!item.isText() || page.plainText(item) != caption)
                continue;
            // Pointers into the page's items, valid because the pages are const and outlive the
            // loop.
            std::vector<const report::PreparedItem*> row;
            for (const report::PreparedItem& other : page.items)
                if (other.isText() && std::fabs(other.y - item.y) < 0.01f && other.x > item.x)
                    row.push_back(&other);
            // Items need not be stored in reading order, so the columns are put in order by
            // position before their texts are taken.
            std::sort(row.begin(), row.end(), [](auto* a, auto* b) { return a->x < b->x; });
            texts.clear();
            for (const report::PreparedItem* o : row)
                texts << page.plainText(*o);
        }
    return texts;
}

TEST_F(InvoiceTest, EachRatePrintsOnItsOwnRow)
{
    struct Case {
        const char* layout;
        const char* dok;
        const char* client;   // client options
        const char* set;
        // Set in the frxRFaktura2 row alone, which is otherwise the same as the frxRFaktura1 row.
        bool twoDocuments = false;
    } const cases[] = {
        {"frxRFaktura0", "isk", "faktura_vid=0", ""},
        {"frxRFaktura1", "isk", "faktura_vid=1", ""},
        {"frxRFaktura2", "isk", "faktura_vid=1", "", true},
        {"frxRFaktura4", "isk", "faktura_vid=4", ""},
        {"frxRFaktura5", "isk", "faktura_vid=5", ""},
        {"frxRFaktura6", "isk", "faktura_vid=6", ""},
        {"frxRFaktura7", "isk", "faktura_vid=7", ""},
        {"frxRFaktura8", "isk", "faktura_vid=8", ""},
        {"frxRFakturaFL", "isk", "faktura_vid=1", ""},
        {"frxRfaktura_BR", "isk", "faktura_vid=1", "speccode='BR1'"},
        {"frxRFnOd", "fnod", "faktura_vid=1", ""},
    };
    int broj = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.layout);
        db().exec(QStringLiteral("update clients set %1").arg(QLatin1String(c.client)));
        db().exec(QStringLiteral("update firmi set plice=%1 where firma=15").arg(QLatin1String(c.layout) == u"frxRFakturaFL" ? 1 : 0));
        const QString dok = QLatin1String(c.dok);
        broj += 1;
        // 2 × 1000 at 18 % and 3 × 250 at 5 %.
        seedIssue(dok, broj, broj, {{"A1", "2", "1000", "18"}, {"B2", "3", "250", "5"}}, QLatin1String(c.set));
        // The empty second document changes the layout but adds nothing to the sums, so the
        // amounts expected below hold for this row too.
        if (c.twoDocuments)
            seedIssue(dok, broj + 100, broj, {}, {});
        openSeeded(dok, broj);
        const InvoicePrinter::Outcome out = printer().prepare(InvoiceMode::Preview);
        ASSERT_TRUE(out.laidOut);
        // Stops the test at a wrong layout, since the row checks below would then describe some
        // other print.
        ASSERT_EQ(out.choice.layout, QLatin1String(c.layout));
        // 2 × 1000 is the base, 18% of it is 360, together 2360. The 5% row works the same way:
        // 750, 37.50 and 787.50.
        EXPECT_EQ(rowAfter(out.pages, QStringLiteral("18%")),
                  (QStringList{QStringLiteral("2.000,00"), QStringLiteral("360,00"), QStringLiteral("2.360,00")}));
        EXPECT_EQ(rowAfter(out.pages, QStringLiteral("5%")),
                  (QStringList{QStringLiteral("750,00"), QStringLiteral("37,50"), QStringLiteral("787,50")}));
        // A rate without lines still prints its row with zeros. The 0% row below has a single
        // amount.
        EXPECT_EQ(rowAfter(out.pages, QStringLiteral("10%")),
                  (QStringList{QStringLiteral("0,00"), QStringLiteral("0,00"), QStringLiteral("0,00")}));
        EXPECT_EQ(rowAfter(out.pages, QStringLiteral("0%")), QStringList{QStringLiteral("0,00")});
        // The summary's totals are the document's: bases, VAT, base and VAT.
        const QString t = text(out.pages);
        // Sums over both rates: 2000 + 750, 360 + 37.50 and 2360 + 787.50.
        for (const char* total : {"2.750,00", "397,50", "3.147,50"})
            EXPECT_TRUE(t.contains(QLatin1String(total))) << total << "\n" << qPrintable(t);
    }
}

TEST_F(InvoiceTest, PaymentSubAccountOnTheKindergartenInvoice)
{
    db().exec(QStringLiteral("update clients set faktura_vid=6"));
    // The 15 digits are split 10, 3 and 2 over opis5, opis6 and opis7, and the layout joins them
    // again with spaces. The row has to be there before the invoice is prepared.
    db().exec(data::Sql("insert into tris_podsm (knig, client, kn_cli, podsmetka) values (?,?,?,'123456789012345')",
                        {Knig, Client, session().kn_cli()}));
    usualInvoice();
    const InvoicePrinter::Outcome out = printer().prepare(InvoiceMode::Preview);
    EXPECT_EQ(record("opis5"), QStringLiteral("1234567890"));
    EXPECT_EQ(record("opis6"), QStringLiteral("123"));
    EXPECT_EQ(record("opis7"), QStringLiteral("45"));
    EXPECT_TRUE(text(out.pages).contains(QStringLiteral("ТРАНСАКЦИСКА СМЕТКА НА НАЛОГОДАВАЧОТ  1234567890 123 45")));
}

TEST_F(InvoiceTest, SignatoriesAndNaturalPersonPurpose)
{
    db().exec(data::Sql("insert into ovlasteni (knig, client, ovl, imeiprezime) values (?,?,1,'Ана Анева'),"
                        " (?,?,2,'Борис Борисов'), (?,?,3,'Вера Верева')",
                        {Knig, Client, Knig, Client, Knig, Client}));
    db().exec(QStringLiteral("update firmi set plice=1 where firma=15"));
    // Picks signatory 1 as the authorised person in ovlastenolice, while signatory 2 goes to
    // opis13. With three rows stored, taking the wrong one would show.
    usualInvoice(QStringLiteral("ovl='1'"));
    const InvoicePrinter::Outcome out = printer().prepare(InvoiceMode::Preview);
    EXPECT_EQ(out.choice.layout, QStringLiteral("frxRFakturaFL"));
    EXPECT_EQ(record("ovlastenolice"), QStringLiteral("Ана Анева"));
    EXPECT_EQ(record("opis13"), QStringLiteral("Борис Борисов"));
    // The natural-person layout's purpose is the first line's text.
    EXPECT_EQ(record("opis15"), goods.Qizlez2.fieldByName(QStringLiteral("opis2"))->asString());
    const QString t = text(out.pages);
    EXPECT_TRUE(t.contains(QStringLiteral("УПЛАТНИЦА")));
    // Not the manager: no "законски застапник,".
    EXPECT_FALSE(t.contains(QStringLiteral("законски застапник,")));
}

// ---------------------------------------------------------------- unpaid balance

TEST_F(InvoiceTest, UnpaidBalanceOnTheReceivableAccountsBeforeTheDocument)
{
    scenario.accountPair(QStringLiteral("1200"), QStringLiteral("2200"), {{QStringLiteral("den"), 1}});
    // This pair lacks the denar mark of the first, so the posting on 1210 below has to be left
    // out.
    scenario.accountPair(QStringLiteral("1210"), QStringLiteral("2210"), {});
    // Writes one ledger posting, debit before credit, for partner 15 unless another is given.
    // Amounts are passed as text, so they do not go through a binary fraction on the way to the
    // database.
    auto posting = [&](const char* konto, const char* date, const char* dolguva, const char* pobaruva, int firma = 15) {
        db().exec(data::Sql("insert into gkniga (knig, client, godina, kcg, konto, firma, data, dolguva, pobaruva)"
                            " values (?,?,?,?,?,?,?,?,?)",
                            {Knig, Client, Godina, kcg(), QLatin1String(konto), firma, QLatin1String(date),
                             QLatin1String(dolguva), QLatin1String(pobaruva)}));
    };
    posting("1200", "2025-02-01", "1000.50", "0");
    posting("1200", "2025-03-01", "0", "400");
    posting("1200", "2025-03-10", "999", "0");   // the document's own day: not before it
    posting("1210", "2025-02-01", "777", "0");   // not a receivable account of the denar pairs
    posting("1200", "2025-02-01", "555", "0", 16);
    // Two postings count: 1000.50 − 400 = 600.50, and rounding half to even gives 600 where
    // rounding half up would give 601. Each excluded posting differs in one respect: date, account
    // or partner.
    EXPECT_EQ(unpaidBalance(db(), session(), 15, QDate(2025, 3, 10)), 600);   // 600.50 to the even neighbour

    // The client option that asks for the balance line; without it an ordinary invoice leaves
    // opis11 empty.
    db().exec(QStringLiteral("update clients set dolgvofakt=1"));
    usualInvoice();
    printer().prepare(InvoiceMode::Preview);
    EXPECT_EQ(record("opis11"), QStringLiteral("Имате претходна неплатена обврска 600,00"));

    // Paid up: no line. The meter invoice prints a credit balance too.
    posting("1200", "2025-03-02", "0", "800");
    printer().prepare(InvoiceMode::Preview);
    EXPECT_EQ(record("opis11"), QString());
    db().exec(QStringLiteral("update dok1 set speccode='BR1'"));
    // The special code was changed by SQL behind the open dataset, which keeps its old value until
    // it is refreshed.
    goods.Qizlez1.refresh();
    printer().prepare(InvoiceMode::Preview);
    EXPECT_EQ(record("opis11"), QStringLiteral("Вашата претходна финансиска состојба изнесува -200 денари."));
}

} // namespace
} // namespace kovra::sales::testing
