// The print of offers and orders: the layout each kind and partner gets, the
// approval of orders, the print record, the letterhead client, the PDF and
// the e-mail that attaches it.

#include "core/paths.h"
#include "ledger/reports/reps.h"
#include "report/layout.h"
#include "sales/dm1_offers.h"
#include "sales/offerprint.h"
#include "sales_fixture.h"
#include "shell/f_mail.h"
#include "support/ui_harness.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace kovra::sales::testing {
namespace {

TEST(OfferLayout, ByKindPartnerAndClientSetting)
{
    // proforma has three states: an empty value means that the layout makes no such distinction,
    // while false means an offer on a layout shared with pro-forma invoices.
    struct Case {
        const char* dok;
        const char* vidfakt;
        int fakturaVid;
        const char* layout;
        bool translate;
        std::optional<bool> proforma;
    };
    const Case cases[] = {
        {"pord", "D", 1, "frxRprof3", true, {}},
        {"pork", "D", 1, "frxRprof3", true, {}},
        {"pork", "I", 1, "frxRprof3i", true, {}},
        {"poren", "D", 1, "frxRprof3i", true, {}},
        {"poen", "I", 4, "frxRQprof2", true, false},
        {"prinv", "D", 1, "frxRQprof2", true, true},
        {"pormp", "D", 4, "frxRQpormp", true, {}},
        {"srvs", "D", 1, "frxRQprofservis", false, {}},
        {"pon", "D", 1, "frxRQprof", true, {}},
        {"pon", "I", 4, "frxRQprof4", true, {}},
        // A kind whose code is only part of a listed one is no order.
        {"por", "I", 1, "frxRQprof", true, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.dok) + " " + c.vidfakt);
        const OfferLayoutChoice choice = chooseOfferLayout(QLatin1String(c.dok), QLatin1String(c.vidfakt), c.fakturaVid);
        EXPECT_EQ(choice.layout, QLatin1String(c.layout));
        EXPECT_EQ(choice.translate, c.translate);
        EXPECT_EQ(choice.proforma, c.proforma);
        // Loading the file by the chosen name catches a layout that is misspelt, absent or
        // unreadable, which comparing names would not.
        EXPECT_NO_THROW(report::Layout::load(report::Layout::filePath(QStringLiteral("sales/") + choice.layout + ".xml")));
    }
}

TEST(OfferLayout, PdfNameAndLetterheadNumber)
{
    // The title is turned into lower-case Latin letters, and the number follows after a space with
    // its leading zeros kept.
    EXPECT_EQ(offerPdfName(QStringLiteral("Понуда"), QStringLiteral("00012011")), QStringLiteral("ponuda 00012011.pdf"));
    // A number with a folder separator stays one file name.
    EXPECT_FALSE(offerPdfName(QStringLiteral("Понуда"), QStringLiteral("../12/x")).contains(u'/'));

    struct Case {
        bool linked;
        int client2;
        const char* typed;
        int client;
    };
    // A typed text comes first, even when it is useless: "x1" gives the own client 1 and not the
    // linked 5. With nothing typed, the linked client counts if it is ticked and not 0.
    const Case cases[] = {
        {false, 5, "", 1},   {true, 5, "", 5},     {true, 0, "", 1},    {false, 0, "7", 7},
        {true, 5, "7", 7},   {false, 0, "0", 1},   {false, 0, "abc", 1}, {true, 5, "x1", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.linked) + " " + std::to_string(c.client2) + " " + c.typed);
        EXPECT_EQ(letterheadClientNumber(1, c.linked, c.client2, QLatin1String(c.typed)), c.client);
    }
}

// A test stores a document with offer, puts the workstation on its kind with openOffers and lets a
// printer prepare it. The result can be checked in two places: the print record in reps->Mtemp,
// read by record, and the text of the finished pages, read by allText. The record holds the last
// print, so it has to be read before the next one.
class OfferPrintTest : public SalesTest {
protected:
    void SetUp() override
    {
        SalesTest::SetUp();
        ui = std::make_unique<test::UiScope>();
        // Messages are recorded instead of shown, so no dialog holds up the run.
        ui->dialogs().recordMessages();
        reps = std::make_unique<ledger::Tf_reps>();
        db().exec(QStringLiteral(
            "insert into dok (dok, dok_opis, vid, red) values ('pon', 'Понуда', 6, 4), ('prinv', 'Профактура', 6, 5),"
            " ('poen', 'Понуда странство', 6, 6), ('pord', 'Порачка', 5, 7), ('pork', 'Порачка кон добавувач', 5, 8),"
            " ('pormp', 'Порачка до магацин', 5, 9), ('srvs', 'Сервисен налог', 6, 10)"));
        warehouse(QStringLiteral("P1"));
        db().exec(QStringLiteral("update mag set mag_opis='Продавница Центар' where mag='P1'"));
        db().exec(QStringLiteral("insert into parts (knig, grupap, itemno, citemno, opis_item, em, ddvt) values"
                                 " (1, 1, 'A1', '1#1#A1', 'Монитор 24 инчи', 'пар', 1)"));
        // Both operators have f02, and adm also has f00, which lets an unapproved order through to
        // print.
        scenario.user(QStringLiteral("op"), QStringLiteral("Ана Оператор"), {QStringLiteral("f02")});
        scenario.user(QStringLiteral("adm"), QStringLiteral("Админ"), {QStringLiteral("f02"), QStringLiteral("f00")});
        // upravitel and upravitel2 hold the signer in Cyrillic and in Latin, so the printed name
        // shows which of them a layout took. faktura_vid starts at 1, and the budget layout is
        // reached by changing it to 4.
        db().exec(data::Sql("update clients set cl_ime='Трговија Пример ДООЕЛ', cl_adresa='ул. Партизанска 12',"
                            " cl_mesto='Скопје', cl_post='1000', cl_edb='MK4030999123456', cl_smetka1='300000000012345',"
                            " cl_dep1='Комерцијална банка', upravitel='Петар Петровски', upravitel2='Petar Petrovski',"
                            " iban='MK07300000000012345', swift='KOBSMK2X', faktura_vid=1 where client=1"));
        db().exec(QStringLiteral("insert into clients (knig, client, cl_ime, cl_mesto) values (1, 2, 'Поврзан Клиент ДОО', 'Битола')"));
        // Number 2 is what a document's ovl field refers to when an authorised person signs in
        // place of the manager.
        db().exec(QStringLiteral("insert into ovlasteni (knig, client, ovl, imeiprezime) values (1, 1, 2, 'Марија Ковачевска')"));
        // Partner 12 is invoiced as D and partner 13 as I, so the same kind of order can be
        // printed on both of its layouts.
        db().exec(data::Sql(
            "insert into firmi (kn_fgr, firma, cfirma, fir_ime, email, contact, fir_adresa, fir_mesto, vidfakt) values"
            " ('1#1', 12, '1#1#12', 'Фирма 12 ДОО', 'f12@example.mk', 'Јована', 'Илинденска 5', 'Битола', 'D'),"
            " ('1#1', 13, '1#1#13', 'Vendor GmbH', 'sales@vendor.example', 'Hans', 'Hauptstrasse 1', 'Wien', 'I')"));
    }
    void TearDown() override
    {
        // The lines are closed before their headers and the list of kinds last, the reverse of the
        // order in which openOffers opens them. The report and dialog objects then go before the
        // base fixture on which the rest stands.
        for (data::Query* q : {&offers.Qprof2, &offers.Qprof1, &offers.Qprof, &offers.Qdok_prof})
            q->close();
        reps.reset();
        ui.reset();
        SalesTest::TearDown();
    }
    // An offer of kind `dok` to partner `firma` with one line (2 × 100 at
    // 18 %), then the header assignments `set`.
    void offer(const QString& dok, int broj, int firma, const QString& set = {})
    {
        // The fixture's document brings the basic rows, and the updates below fill in the amounts
        // that a print needs but that no rule calculates here. They must agree with each other: 2
        // × 100 = 200, 18 % of it is 36, together 236.
        document(M1, dok, broj, QDate(2025, 3, 1), {{"A1", "2", "100"}});
        const QString key = goods::dokbroj1(kcg(), M1, dok, broj);
        // cbroj is the number padded with zeros to eight places, so 12011 becomes 00012011. That
        // is the form found in titles and file names.
        db().exec(data::Sql("update dok1 set firma=?, cfirma=?, cbroj=?, user_id='op', dval=10, vkup3=236, osn1=200,"
                            " ddv1=36, vkup1=236 where dokbroj1=?",
                            {firma, session().cfirma(firma), QStringLiteral("%1").arg(broj, 8, 10, QLatin1Char('0')), key}));
        db().exec(data::Sql("update dok2 set citemno='1#1#A1', cena0=100, cena01=100, cena1=100, ddvp=18, cena02=118,"
                            " cena2=118, iznos01=200, iznos1=200, izn_ddv=36, iznos02=236, iznos2=236 where dokbroj1=?",
                            {key}));
        if (!set.isEmpty())
            db().exec(data::Sql(QStringLiteral("update dok1 set %1 where dokbroj1=?").arg(set), {key}));
    }
    // The tab on kind `dok` with operator `user`, on its first document.
    void openOffers(const QString& dok, const QString& user = QStringLiteral("op"))
    {
        // Closing everything first lets a test call this repeatedly: a changed kind, operator or
        // approval is then read from the tables again.
        for (data::Query* q : {&offers.Qprof2, &offers.Qprof1, &offers.Qprof, &offers.Qdok_prof})
            q->close();
        // The tab takes its kind, operator, warehouse and shop from the workstation's row, so the
        // row is written before openQcomp reads it.
        db().exec(data::Sql("update comp set user_id=?, mag_iz=?, dok_prof=?, prod_mp='P1' where comp_id='ws1'",
                            {user, M1, dok}));
        shell.openQcomp(QStringLiteral("ws1"), QStringLiteral("1"));
        activate();
        // The operators' names, as the login leaves them open.
        shell.reopenOperators(true, {});
        goods.Qmag_iz.open();
        ASSERT_TRUE(goods.Qmag_iz.locate(QStringLiteral("mag"), M1));
        // From here the queries open from the outside in: the kind, the documents of that kind,
        // the header and then its lines. Each one needs the row chosen in the one before.
        offers.Qdok_prof.open();
        ASSERT_TRUE(offers.Qdok_prof.locate(QStringLiteral("dok"), dok));
        offers.Qprof.open();
        offers.Qprof1.open();
        offers.Qprof2.open();
    }
    OfferPrinter printer()
    {
        // Every call gives a new printer, so settings such as a typed client or an overwrite
        // answer do not carry over. All of them share one print record.
        OfferPrinter p(offers, goods, shell.activation.current(), reps->Mtemp);
        p.shop = QStringLiteral("P1");
        return p;
    }
    QString record(const char* name) { return reps->Mtemp.fieldByName(QLatin1String(name))->asString(); }
    // Puts each text of a page on its own line. A caption is found if it was printed as one text;
    // words from neighbouring texts are divided by a line break.
    static QString allText(const report::PreparedReport& pages)
    {
        QString t;
        for (int p = 0; p < pages.pageCount(); ++p)
            t += pages.pageText(p).join(u'\n') + u'\n';
        return t;
    }

    // Built together with the fixture object, before SetUp has filled any table, which is why its
    // queries are opened later, in openOffers.
    sales::Dm1Offers offers{test::db(), shell, goods};
    std::unique_ptr<test::UiScope> ui;
    std::unique_ptr<ledger::Tf_reps> reps;
};

TEST_F(OfferPrintTest, ProformaAndOfferOnTheEnglishLayout)
{
    offer(QStringLiteral("prinv"), 1, 12);
    offer(QStringLiteral("poen"), 1, 12, QStringLiteral("ovl='2'"));
    struct Case {
        const char* dok;
        const char* title;
        bool proforma;
    };
    // poen comes second on purpose: the check after the loop reads the record that this last print
    // has left.
    for (const Case c : {Case{"prinv", "Proforma Invoice", true}, Case{"poen", "Offer", false}}) {
        SCOPED_TRACE(c.dok);
        openOffers(QLatin1String(c.dok));
        const OfferPrinter::Outcome out = printer().prepare(int(OfferPrintMode::Preview));
        ASSERT_TRUE(out.laidOut);
        EXPECT_EQ(out.choice.layout, QStringLiteral("frxRQprof2"));
        EXPECT_EQ(out.choice.proforma, std::optional<bool>(c.proforma));
        EXPECT_EQ(record("opis3"), QLatin1String(c.title));
        const QString text = allText(out.pages);
        EXPECT_TRUE(text.contains(QLatin1String(c.title) + QStringLiteral(" No. 00000001"))) << text.toStdString();
        for (const char* caption : {"Customer", "Unit price", "Sub total", "TOTAL", "Expires:", "IBAN:", "SWIFT:"})
            EXPECT_TRUE(text.contains(QLatin1String(caption))) << caption;
        // Amounts are printed with a decimal comma, whatever the language of the layout.
        EXPECT_TRUE(text.contains(QStringLiteral("236,00")));
    }
    // The English kinds sign with upravitel2, an authorised person of the
    // document replaces it.
    EXPECT_EQ(record("ovlastenolice"), QStringLiteral("Марија Ковачевска"));
    openOffers(QStringLiteral("prinv"));
    // prepare fills the print record in this mode too, so a test that checks just the record does
    // not ask for a preview.
    printer().prepare(0);
    EXPECT_EQ(record("ovlastenolice"), QStringLiteral("Petar Petrovski"));
}

TEST_F(OfferPrintTest, AnUnapprovedOrderIsPrintedOnlyForAnAdministrator)
{
    offer(QStringLiteral("pord"), 1, 12);
    openOffers(QStringLiteral("pord"));
    // offer leaves fl5 unset, so the order is not approved. A refused print returns a message with
    // laidOut false, and the caller has to look at these before using the pages.
    OfferPrinter::Outcome out = printer().prepare(int(OfferPrintMode::Preview));
    EXPECT_EQ(out.message, QStringLiteral("Порачката треба да се одобри !"));
    EXPECT_FALSE(out.laidOut);

    openOffers(QStringLiteral("pord"), QStringLiteral("adm"));
    out = printer().prepare(int(OfferPrintMode::Preview));
    EXPECT_TRUE(out.message.isEmpty());
    ASSERT_TRUE(out.laidOut);
    EXPECT_EQ(out.choice.layout, QStringLiteral("frxRprof3"));

    // Approved, the operator prints it.
    db().exec(QStringLiteral("update dok1 set fl5=1"));
    // Opened again for the default operator op, who was refused above; the approval alone makes
    // the difference.
    openOffers(QStringLiteral("pord"));
    EXPECT_TRUE(printer().prepare(int(OfferPrintMode::Preview)).laidOut);
}

TEST_F(OfferPrintTest, AnOrderToAForeignPartnerIsInEnglish)
{
    // Both orders are of the same kind and differ in the partner, so the change of layout comes
    // from the partner's vidfakt.
    offer(QStringLiteral("pork"), 1, 13, QStringLiteral("plan_broj=77"));
    offer(QStringLiteral("pork"), 2, 12, QStringLiteral("plan_broj=77"));
    // The delivery plan and the supplier's code are written to the lines of both orders. The
    // schedule prints a delivery as quantity and date, so 1 on 2 April becomes "1 - 02.04.2025".
    db().exec(QStringLiteral("update dok2 set kol_p1=1, data_p1='2025-04-02', model1='X-55'"));
    openOffers(QStringLiteral("pork"));
    OfferPrinter::Outcome out = printer().prepare(int(OfferPrintMode::Preview));
    EXPECT_EQ(out.choice.layout, QStringLiteral("frxRprof3i"));
    QString text = allText(out.pages);
    for (const char* caption : {"PURCHASE ORDER", "Vendor", "Our code", "Your code", "X-55", "For working order: 77",
                                "Delivery schedule: 1 - 02.04.2025"})
        EXPECT_TRUE(text.contains(QLatin1String(caption))) << caption << "\n" << text.toStdString();
    EXPECT_TRUE(out.status.isEmpty());

    // Moving the list to document 2 is enough: the next print takes its header and lines without
    // the queries being opened again.
    ASSERT_TRUE(offers.Qprof.locate(QStringLiteral("broj"), 2));
    out = printer().prepare(int(OfferPrintMode::Preview));
    EXPECT_EQ(out.choice.layout, QStringLiteral("frxRprof3"));
    text = allText(out.pages);
    for (const char* caption : {"Оригинален код", "Цена со ддв", "Износ со ддв", "(распоред на испорака)",
                                "За работен налог: 77", "управител", "Петар Петровски"})
        EXPECT_TRUE(text.contains(QString::fromUtf8(caption))) << caption << "\n" << text.toStdString();
    // On screen the status bar names the letterhead client.
    EXPECT_EQ(out.status, QStringLiteral("Трговија Пример ДООЕЛ"));
}

TEST_F(OfferPrintTest, PrintRecordOfTheGeneralOffer)
{
    offer(QStringLiteral("pon"), 1, 12,
          QStringLiteral("fl6=1, poclen='23', fl1=1, datafak='10 дена', opis='вирман 30 дена', porackakup='PO-9'"));
    openOffers(QStringLiteral("pon"));
    const OfferPrinter::Outcome out = printer().prepare(int(OfferPrintMode::Preview));
    EXPECT_EQ(out.choice.layout, QStringLiteral("frxRQprof"));
    // The sentence is put together from fl6=1 and the article number in poclen, and it takes the
    // place of the header's own note.
    EXPECT_EQ(record("opis5"), QStringLiteral("Ослободено од ДДВ по член 23 од Законот за ДДВ."));
    EXPECT_EQ(record("opis11"), QStringLiteral("Уредот е сервисиран во ГАРАНТЕН ПЕРИОД"));
    EXPECT_EQ(record("opis12"), QStringLiteral("P1 - Продавница Центар"));
    EXPECT_EQ(record("opis3"), QStringLiteral("Offer"));
    EXPECT_EQ(record("ovlastenolice"), QStringLiteral("Петар Петровски"));
    EXPECT_EQ(record("ima"), QStringLiteral("0"));
    EXPECT_EQ(record("rabat1"), QStringLiteral("0"));
    const QString text = allText(out.pages);
    // The validity is the document's date plus the dval days: 1 March and 10 days give 11.03.2025.
    for (const char* caption : {"Понуда бр. 00000001", "Важност: 11.03.2025", "По порачка: PO-9", "Испорака: 10 дена",
                                "Начин и рок на плаќање: вирман 30 дена",
                                "Напомена: Ослободено од ДДВ по член 23 од Законот за ДДВ.", "Монитор 24 инчи", "18%",
                                "236,00", "Изработил: Ана Оператор", "овластено лице за потпишување"})
        EXPECT_TRUE(text.contains(QString::fromUtf8(caption))) << caption << "\n" << text.toStdString();

    // Without the exemption the header's own note is printed; a discount
    // raises its flag.
    db().exec(QStringLiteral("update dok1 set fl6=0, opis5='Цените важат до крајот на месецот'"));
    db().exec(QStringLiteral("update dok2 set rabatp=10"));
    // The tables were changed without opening the queries again, so the print has to read the
    // header and lines anew to show the note and the discount.
    printer().prepare(0);
    EXPECT_EQ(record("opis5"), QStringLiteral("Цените важат до крајот на месецот"));
    EXPECT_EQ(record("rabat1"), QStringLiteral("1"));
}

TEST_F(OfferPrintTest, TheLetterheadClient)
{
    offer(QStringLiteral("pon"), 1, 12);
    openOffers(QStringLiteral("pon"));
    struct Case {
        const char* what;
        int client2;
        bool linked;
        const char* typed;
        const char* name;
    };
    // The two fallbacks differ. A text that is no number gives the own client even though a linked
    // one is ticked, and 9 is a valid number without a client row, which also ends at the own
    // letterhead.
    const Case cases[] = {
        {"linked ticked without a linked client", 0, true, "", "Трговија Пример ДООЕЛ"},
        {"linked client", 2, true, "", "Поврзан Клиент ДОО"},
        {"linked client not ticked", 2, false, "", "Трговија Пример ДООЕЛ"},
        {"typed client number", 0, false, "2", "Поврзан Клиент ДОО"},
        {"typed text that is no number", 2, true, "x", "Трговија Пример ДООЕЛ"},
        {"typed number of no client", 0, false, "9", "Трговија Пример ДООЕЛ"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The linked client is changed in the table between prints with the tab left open, so each
        // print has to read it again.
        db().exec(data::Sql("update clients set client2=? where client=1", {c.client2}));
        OfferPrinter p = printer();
        p.linkedClient = c.linked;
        p.typedClient = QLatin1String(c.typed);
        const QString text = allText(p.prepare(int(OfferPrintMode::Preview)).pages);
        EXPECT_TRUE(text.contains(QString::fromUtf8(c.name))) << text.toStdString();
    }
}

TEST_F(OfferPrintTest, PdfAndMail)
{
    offer(QStringLiteral("pon"), 12011, 12);
    openOffers(QStringLiteral("pon"));
    const QString pdf = QDir(core::paths::tempDir()).filePath(QStringLiteral("ponuda 00012011.pdf"));
    // A file left from an earlier run would raise the question about replacing it, and this first
    // printer has no answer set.
    QFile::remove(pdf);

    // The budget users' layout writes its PDF like the others.
    db().exec(QStringLiteral("update clients set faktura_vid=4 where client=1"));
    OfferPrinter::Outcome out = printer().prepare(int(OfferPrintMode::Pdf));
    EXPECT_EQ(out.choice.layout, QStringLiteral("frxRQprof4"));
    // Paths are compared in absolute form, so a different way of writing the same place does not
    // fail the test.
    EXPECT_EQ(QFileInfo(out.pdf).absoluteFilePath(), QFileInfo(pdf).absoluteFilePath());
    ASSERT_TRUE(QFileInfo::exists(pdf));
    EXPECT_TRUE(allText(out.pages).contains(QStringLiteral("Сметка на буџетски корисник:")));
    EXPECT_GT(QFileInfo(pdf).size(), 1000);

    // An existing file is replaced only when the operator agrees.
    QStringList asked;
    {
        // The block closes the file before the printer touches it, which also writes the three
        // bytes out. They mark the old content: size 3 means kept, and over 1000 means a new PDF.
        QFile f(pdf);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("old");
    }
    OfferPrinter keep = printer();
    keep.overwrite = [&](const QString& path) {
        asked << path;
        return false;
    };
    // A refusal gives no mail at all, instead of one that attaches the old file. The operator is
    // asked once.
    EXPECT_FALSE(keep.mail().has_value());
    EXPECT_EQ(asked.size(), 1);
    EXPECT_EQ(QFileInfo(pdf).size(), 3);

    OfferPrinter replace = printer();
    replace.overwrite = [](const QString&) { return true; };
    const std::optional<OfferMail> mail = replace.mail();
    ASSERT_TRUE(mail.has_value());
    EXPECT_GT(QFileInfo(pdf).size(), 1000);
    EXPECT_EQ(mail->to, QStringLiteral("f12@example.mk"));
    EXPECT_EQ(mail->subject, QStringLiteral("ponuda 00012011.pdf"));
    EXPECT_EQ(mail->attachment, QDir::toNativeSeparators(pdf));
    // The greeting uses the partner's contact, the signature the operator's name, and the lines
    // below it the client's name, address and town.
    EXPECT_EQ(mail->body, QStringLiteral("Здраво Јована,\n\nВо прилог е Понуда\n\nПоздрав, Ана Оператор\n"
                                         "Трговија Пример ДООЕЛ\nул. Партизанска 12\nСкопје"));

    // The form is filled but nothing is sent: the operator can still change each field. Edit4 has
    // no counterpart in the mail and stays empty.
    showOfferMail(*mail);
    ASSERT_NE(shell::f_mail, nullptr);
    EXPECT_EQ(shell::f_mail->Edit1->text(), mail->to);
    EXPECT_EQ(shell::f_mail->Edit2->text(), mail->subject);
    EXPECT_EQ(shell::f_mail->Edit3->text(), mail->attachment);
    EXPECT_TRUE(shell::f_mail->Edit4->text().isEmpty());
    EXPECT_EQ(shell::f_mail->Memo1->toPlainText(), mail->body);
    // The form outlives the call that showed it, so the test deletes it here, after its last
    // check.
    delete shell::f_mail;
    QFile::remove(pdf);
}

TEST_F(OfferPrintTest, WarehouseOrderAndServiceJob)
{
    warehouse(QStringLiteral("M2"));
    db().exec(QStringLiteral("update mag set mag_opis='Магацин Југ' where mag='M2'"));
    // mag2 names the receiving warehouse, and its name on the page is looked up in mag, which is
    // why M2 gets one above.
    offer(QStringLiteral("pormp"), 1, 12, QStringLiteral("mag2='M2'"));
    openOffers(QStringLiteral("pormp"));
    OfferPrinter::Outcome out = printer().prepare(int(OfferPrintMode::Preview));
    EXPECT_EQ(out.choice.layout, QStringLiteral("frxRQpormp"));
    QString text = allText(out.pages);
    for (const char* caption : {"Да се испорача во:", "До магацин: M2 Магацин Југ", "Издал", "Изработил"})
        EXPECT_TRUE(text.contains(QString::fromUtf8(caption))) << caption << "\n" << text.toStdString();

    // The service job is laid out as drawn, whatever the translators say.
    document(QStringLiteral("P1"), QStringLiteral("srvs"), 1, QDate(2025, 3, 1), {{"A1", "1", "50"}});
    db().exec(QStringLiteral("update dok1 set firma=12, cfirma='1#1#12', cbroj='1', vozac='Иван Иванов',"
                             " datafak='Лаптоп X1', opis6='Заменет вентилатор', fl1=1 where dok='srvs'"));
    openOffers(QStringLiteral("srvs"));
    // This translator adds # to whatever it is given, so a single translated text would show up on
    // the page. The absence of # at the end proves that this layout was not translated.
    OfferPrinter p(offers, goods, shell.activation.current(), reps->Mtemp,
                   [](const QString&) -> OfferPrinter::Translator {
                       return [](const QString&, const QString& t) { return t + QStringLiteral("#"); };
                   });
    out = p.prepare(int(OfferPrintMode::Preview));
    EXPECT_EQ(out.choice.layout, QStringLiteral("frxRQprofservis"));
    text = allText(out.pages);
    for (const char* caption : {"Дата на прием", "Дата на предавање", "Возило, уред, предмети за сервис",
                                "Забелешка на сервисерот", "Извршена услуга и вградени делови", "Лаптоп X1",
                                "Заменет вентилатор", "Иван Иванов", "Уредот е сервисиран во ГАРАНТЕН ПЕРИОД"})
        EXPECT_TRUE(text.contains(QString::fromUtf8(caption))) << caption << "\n" << text.toStdString();
    EXPECT_FALSE(text.contains(u'#'));
}

} // namespace
} // namespace kovra::sales::testing
