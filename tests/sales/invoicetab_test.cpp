// The outgoing tab's invoice sub-tab: the invoice mail's texts, the invoice
// search on "Документи", the mail window filled with the invoice's PDF, the
// drivers' pick list, the logo and the automatic obligations' hand-over,
// driven on the headless window.

#include "core/paths.h"
#include "core/text.h"
#include "data/fields.h"
#include "ledger/reports/reps.h"
#include "outgoing_fixture.h"
#include "sales/invoicemail.h"
#include "shell/f_mail.h"

#include <QFile>
#include <QFileInfo>

namespace kovra::sales::testing {
namespace {

// Exercises the invoice mail's text builder directly and the rest through the tab's own handlers.
// The fixture writes clients, kinds, headers and lines straight into the database, then puts the
// outgoing tab on one document, and the tests fire the click and exit handlers. Results are read
// back from three places: the tab's controls and datasets, the stored rows, and the recorded
// dialogs. Rows have to be seeded before the tab is opened on them, because opening locates the
// document in the loaded list.
TEST(InvoiceMailTest, BodyFollowsTheKindsLanguage)
{
    InvoiceMailFacts f;
    f.faktura = QStringLiteral("00007-25M");
    // The spaces around the address are deliberate: the expected recipient has none, so this shows
    // that the address is trimmed.
    f.email = QStringLiteral(" kupuvac@primer.mk ");
    f.contact = QStringLiteral("Марија");
    f.operatorName = QStringLiteral("Шишко");
    f.clientName = QStringLiteral("Трговија Пример");
    f.clientAddress = QStringLiteral("ул. Партизанска 12");
    f.clientPlace = QStringLiteral("Скопје");
    // Both the Cyrillic and the Latin names are filled, so a body that picked the wrong set would
    // show it instead of falling back unnoticed.
    f.name2 = QStringLiteral("Trgovija Primer");
    f.address2 = QStringLiteral("Partizanska 12");
    f.place2 = QStringLiteral("Skopje");
    f.country2 = QStringLiteral("Republic of North Macedonia");

    // `body` is compared as a prefix, so the three short rows check just the greeting and with it
    // the language. In the English letter the operator's name Шишко is expected as [i{ko, while
    // the contact Марија stays as it was given.
    struct Case {
        const char* dok;
        const char* body;
    } const cases[] = {
        {"isk", "Здраво Марија,\n\nВо прилог е фактурата 00007-25M\n\nПоздрав, Шишко\nТрговија Пример\n"
                "ул. Партизанска 12\nСкопје"},
        {"crdnt", "Dear Sir/Madam Марија,\n\nIn attachment You can find your Credit note or Invoice 00007-25M\n\n"
                  "Best regards, [i{ko\nTrgovija Primer\nPartizanska 12\nSkopje\nRepublic of North Macedonia"},
        {"izvoz", "Dear Sir/Madam Марија,"},
        {"dbtnt", "Dear Sir/Madam Марија,"},
        {"is2k", "Здраво Марија,"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.dok);
        f.dok = QLatin1String(c.dok);
        const InvoiceMail mail = invoiceMail(f);
        EXPECT_EQ(mail.to, QStringLiteral("kupuvac@primer.mk"));
        EXPECT_EQ(mail.subject, QStringLiteral("Faktura 00007-25M.pdf"));
        EXPECT_TRUE(mail.body.startsWith(QString::fromUtf8(c.body))) << qPrintable(mail.body);
    }
}

class InvoiceSubTabTest : public OutgoingTabTest {
protected:
    void SetUp() override
    {
        OutgoingTabTest::SetUp();
        // The invoice search ends in a report preview, which the tests read through this global,
        // so it has to exist before a search runs.
        ledger::f_reps = new ledger::Tf_reps;
        db().exec(QStringLiteral("insert into dok (dok, dok_opis, vid, red, mat, dol, pob) values"
                                 " ('crdnt', 'Кредитно одобрение', 2, 20, 0, 0, -1), ('OdKns', 'Одјава', 2, 33, 1, 0, 1)"));
        kinds(M1, {"crdnt", "OdKns"});
        // The update has no where clause, and the tests later read clients the same way with a
        // scalar query; both count on a single client row.
        db().exec(QStringLiteral("update clients set cl_ime='Трговија Пример', cl_edb='MK4030999123456',"
                                 " ime2='Trgovija Primer', adresa2='Partizanska 12', mesto2='Skopje'"));
        clientFlags(0, 0);
    }
    void TearDown() override
    {
        // A test that never opened the mail window leaves f_mail null, and deleting null does
        // nothing. Both globals go before the base fixture is torn down.
        delete shell::f_mail;
        delete ledger::f_reps;
        ledger::f_reps = nullptr;
        OutgoingTabTest::TearDown();
    }
    // Document `broj` of kind `dok` in warehouse `mag` for partner 56 with
    // invoice `nfakt`, one line, and the assignments `set`.
    void seed(const QString& mag, const QString& dok, int broj, int nfakt, const QString& set = {})
    {
        // The key is built by the same function as elsewhere in the tests, so the header, its line
        // and later lookups by dokbroj1 agree. A positive `nfakt` also gets a printed number: 7 in
        // warehouse M0 becomes 00007-250, that is five digits, the year 25 and the warehouse's
        // last character. With 0 the text stays a null string.
        const QString key = goods::dokbroj1(kcg(), mag, dok, broj);
        db().exec(data::Sql("insert into dok1 (knig, client, godina, kcg, mag, cmag, dok, broj, dokbroj1, data, dfak, valuta2,"
                            " firma, cfirma, nfakt, faktura, user_id) values (?,?,?,?,?,?,?,?,?,'2025-03-10','2025-03-10',"
                            "'2025-03-25',56,?,?,?,'u1')",
                            {Knig, Client, Godina, kcg(), mag, goods::cmag(Knig, Client, mag), dok, broj, key,
                             session().cfirma(56), nfakt,
                             nfakt > 0 ? QStringLiteral("%1-25%2").arg(nfakt, 5, 10, QLatin1Char('0')).arg(mag.right(1))
                                       : QString()}));
        db().exec(data::Sql("insert into dok2 (dokbroj1, knig, client, godina, mag, dok, itemno, citemno, kol0, cena01,"
                            " cena1, iznos2) values (?,?,?,?,?,?,'A1','1#1#A1',2,100,100,236)",
                            {key, Knig, Client, Godina, mag, dok}));
        // The assignments run after the insert and can therefore override what it wrote, such as
        // the invoice number or the year. They are SQL text, so string values bring their own
        // quotes, and dokbroj1 keeps the key computed above even when kcg is changed.
        if (!set.isEmpty())
            db().exec(data::Sql(QStringLiteral("update dok1 set %1 where dokbroj1=?").arg(set), {key}));
    }
    // Puts the tab on a document that has already been seeded. A failed ASSERT here leaves just
    // this helper, not the calling test, which would carry on with whatever row is current.
    void openDocument(const QString& dok, int broj)
    {
        goods.Qmag_iz.close();
        openKind(dok);
        ASSERT_TRUE(goods.QList_iz.locate(QStringLiteral("broj"), broj));
        if (!goods.Qizlez2.isActive())
            goods.Qizlez2.open();
    }
    // Calls the exit handler directly instead of moving the focus. The returned text tells the
    // outcome: a found invoice empties the field, while a miss or an ignored entry leaves what was
    // typed.
    QString search(const QString& typed)
    {
        tab->Edit29->setText(typed);
        tab->Edit29Exit();
        return tab->Edit29->text();
    }
};

TEST_F(InvoiceSubTabTest, InvoiceSearchTakesTheFirstWarehouseAndPreviews)
{
    warehouse(QStringLiteral("M0"));
    kinds(QStringLiteral("M0"), {"isk"});
    // Invoice 7 exists in both warehouses under different document numbers, 1 in M1 and 3 in M0,
    // so the document number found below tells which one was taken.
    seed(M1, QStringLiteral("isk"), 1, 7);
    seed(QStringLiteral("M0"), QStringLiteral("isk"), 3, 7);
    seed(M1, QStringLiteral("isk"), 2, 8);
    // The tab starts on another invoice in another warehouse, so the search has to move the
    // warehouse, the kind and the document before the checks can pass.
    openDocument(QStringLiteral("isk"), 2);

    EXPECT_EQ(search(QStringLiteral("7")), QString());
    EXPECT_EQ(data::text(goods.Qmag_iz, "mag"), QStringLiteral("M0"));
    EXPECT_EQ(data::text(goods.Qdok_iz, "dok"), QStringLiteral("isk"));
    EXPECT_EQ(goods.QList_iz.fieldByName(QStringLiteral("broj"))->asInteger(), 3);
    EXPECT_EQ(goods.Qizlez1.fieldByName(QStringLiteral("faktura"))->asString(), QStringLiteral("00007-250"));
    ASSERT_NE(ledger::f_reps->lastPreview(), nullptr);
    EXPECT_TRUE(dialogs().messages().isEmpty()) << qPrintable(dialogs().messages().join(u'|'));

    // An OdKns carries invoices too; another kind does not.
    seed(M1, QStringLiteral("OdKns"), 1, 9);
    // Number 10 is really stored, but on a credit note, so the miss below comes from the kind and
    // not from an absent row.
    seed(M1, QStringLiteral("crdnt"), 1, 10);
    EXPECT_EQ(search(QStringLiteral("9")), QString());
    EXPECT_EQ(data::text(goods.Qdok_iz, "dok"), QStringLiteral("OdKns"));

    EXPECT_EQ(search(QStringLiteral("10")), QStringLiteral("10"));
    EXPECT_EQ(search(QStringLiteral("99")), QStringLiteral("99"));
    // The messages add up over the test: one for 10 and one for 99. The successful search for 9 in
    // between added none.
    EXPECT_EQ(dialogs().messages(), (QStringList{QStringLiteral("Нема таква фактура"), QStringLiteral("Нема таква фактура")}));

    dialogs().clearShown();
    // Entries that are not a positive whole number are passed over silently. The text stays, no
    // dialog appears and the tab remains on the OdKns document found earlier.
    for (const char* typed : {"abc", "0", "-7", "1.5", ""})
        EXPECT_EQ(search(QLatin1String(typed)), QLatin1String(typed));
    EXPECT_TRUE(dialogs().shown().isEmpty());
    EXPECT_EQ(data::text(goods.Qdok_iz, "dok"), QStringLiteral("OdKns"));
}

TEST_F(InvoiceSubTabTest, CreditNoteMailIsEnglishWithItsPdfAndAnEmptyRecipient)
{
    db().exec(QStringLiteral("update firmi set email='', contact='Marija' where firma=56"));
    // Seeding with 0 and then setting both columns gives the number 00007-25M, which the seed's
    // own pattern would not produce; the PDF's name below is built on it.
    seed(M1, QStringLiteral("crdnt"), 1, 0, QStringLiteral("nfakt=7, faktura='00007-25M'"));
    openDocument(QStringLiteral("crdnt"), 1);
    const QString pdf = core::paths::tempDir() + QStringLiteral("/Faktura 00007-25M.pdf");
    // A file left by an earlier run would satisfy the size check below, so it is removed before
    // the click.
    QFile::remove(pdf);

    tab->Label264Click();
    ASSERT_NE(shell::f_mail, nullptr);
    const shell::Tf_mail& mail = *shell::f_mail;
    EXPECT_FALSE(mail.isHidden());
    // A partner without an address does not stop the mail: the window still opens, with the
    // recipient left blank.
    EXPECT_EQ(mail.Edit1->text(), QString());
    EXPECT_EQ(mail.Edit2->text(), QStringLiteral("Faktura 00007-25M.pdf"));
    // Canonical paths make different spellings of one location compare equal. For a file that
    // doesn't exist both sides would be empty and equal too, so the size check that follows is
    // what proves the PDF was written.
    EXPECT_EQ(QFileInfo(mail.Edit3->text()).canonicalFilePath(), QFileInfo(pdf).canonicalFilePath());
    EXPECT_TRUE(QFileInfo(pdf).size() > 0);
    const QString body = mail.Memo1->toPlainText();
    EXPECT_TRUE(body.startsWith(QStringLiteral("Dear Sir/Madam Marija,\n\nIn attachment You can find your Credit note or "
                                               "Invoice 00007-25M\n\nBest regards, ") +
                                core::mb_en(QStringLiteral("Оператор")) + QStringLiteral("\nTrgovija Primer\n")))
        << qPrintable(body);
    QFile::remove(pdf);
}

TEST_F(InvoiceSubTabTest, MailNeedsThePrintedInvoice)
{
    // The partner has an address, so the missing invoice number is the one thing left that can
    // hold the mail back.
    db().exec(QStringLiteral("update firmi set email='kupuvac@primer.mk' where firma=56"));
    seed(M1, QStringLiteral("isk"), 1, 0);
    openDocument(QStringLiteral("isk"), 1);
    tab->Label264Click();
    EXPECT_EQ(dialogs().messages(), QStringList{QStringLiteral("Внеси фактура")});
    EXPECT_EQ(shell::f_mail, nullptr);
}

TEST_F(InvoiceSubTabTest, DriversListTheKindsDistinctDriversAndAClickTakesOne)
{
    // Each row tests one rule of the list: Петре Петров appears twice but is listed once, document
    // 4 has no driver and adds no blank row, Зоран belongs to another kind and Борис to another
    // year.
    seed(M1, QStringLiteral("isk"), 1, 0, QStringLiteral("vozac='Петре Петров', vozilo='SK-1234-AB'"));
    seed(M1, QStringLiteral("isk"), 2, 0, QStringLiteral("vozac='Ана Анева'"));
    seed(M1, QStringLiteral("isk"), 3, 0, QStringLiteral("vozac='Петре Петров'"));
    seed(M1, QStringLiteral("isk"), 4, 0);
    seed(M1, QStringLiteral("crdnt"), 1, 0, QStringLiteral("vozac='Зоран'"));
    seed(M1, QStringLiteral("isk"), 5, 0, QStringLiteral("vozac='Борис', godina=2024, kcg='1#1#2024'"));
    openDocument(QStringLiteral("isk"), 4);
    tab->CheckBox1->setChecked(true);
    test::showActive(vi.get());
    tab->PageControl1->setCurrentIndex(OutgoingTab::kSubInvoice);

    tab->Button200Click();
    ASSERT_FALSE(tab->DBGrid120->isHidden());
    EXPECT_EQ(test::gridRows(tab->DBGrid120), (QStringList{QStringLiteral("Ана Анева"), QStringLiteral("Петре Петров")}));
    // Row 1 is Петре Петров because the list comes sorted by name, although he was seeded first.
    test::clickCell(tab->DBGrid120, 1, 0);
    EXPECT_TRUE(tab->DBGrid120->isHidden());
    EXPECT_EQ(db().scalar(QStringLiteral("select vozac from dok1 where dok='isk' and broj=4")).toString(),
              QStringLiteral("Петре Петров"));
    EXPECT_EQ(tab->DBEdit_vozac->text(), QStringLiteral("Петре Петров"));

    tab->Button201Click();
    EXPECT_EQ(test::gridRows(tab->DBGrid121), QStringList{QStringLiteral("SK-1234-AB")});
    // The same button closes the list it opened.
    tab->Button201Click();
    EXPECT_TRUE(tab->DBGrid121->isHidden());

    // Without "Може промени" the header's guard keeps the document as it is.
    tab->CheckBox1->setChecked(false);
    tab->Button200Click();
    // Row 0 is Ана Анева, a different driver from the stored one, so a write that slipped through
    // would be seen.
    test::clickCell(tab->DBGrid120, 0, 0);
    EXPECT_EQ(db().scalar(QStringLiteral("select vozac from dok1 where dok='isk' and broj=4")).toString(),
              QStringLiteral("Петре Петров"));

    // A kind without drivers shows no list.
    openKind(QStringLiteral("OdKns"));
    tab->Button200Click();
    EXPECT_TRUE(tab->DBGrid120->isHidden());
}

TEST_F(InvoiceSubTabTest, LogoIsChosenThroughTheClientRow)
{
    auto logo = [this] { return db().scalar(QStringLiteral("select logo from clients")).toString(); };
    const QString chosen = QStringLiteral("/slike/logo.png");
    // An empty file name stands for a cancelled dialog, which must leave the logo as it was.
    dialogs().expectOpenFile(QString());
    tab->Button12Click();
    EXPECT_EQ(logo(), QString());

    dialogs().expectOpenFile(chosen);
    tab->Button12Click();
    EXPECT_EQ(logo(), chosen);

    // The path is 75 characters long: the slash, 70 letters and the four of the extension. That is
    // over the 60 in the message, so the earlier logo has to stay.
    dialogs().expectOpenFile(QStringLiteral("/") + QString(70, u'a') + QStringLiteral(".png"));
    dialogs().expectMessage(QStringLiteral("подолга од 60 знаци"));
    tab->Button12Click();
    EXPECT_EQ(logo(), chosen);
}

TEST_F(InvoiceSubTabTest, ClientCheckBoxIsWrittenAsTheFocusMovesOn)
{
    auto stored = [this] { return db().scalar(QStringLiteral("select concat(fak_levo, fl7) from clients")).toString(); };
    ASSERT_EQ(stored(), QStringLiteral("10"));
    test::showActive(vi.get());
    tab->PageControl1->setCurrentIndex(OutgoingTab::kSubInvoice);
    // Nothing here moves the focus after the click. The box gives it up by itself, and the checks
    // expect both flags to be stored by then, turning 10 into 01. Events are processed first so
    // that a queued focus change is done.
    for (QCheckBox* box : {static_cast<QCheckBox*>(tab->DBCheckBox3), static_cast<QCheckBox*>(tab->DBCheckBox17)}) {
        test::focus(box);
        test::click(box);
        test::processEvents();
        EXPECT_FALSE(box->hasFocus()) << qPrintable(box->objectName());
    }
    EXPECT_EQ(stored(), QStringLiteral("01"));
}

TEST_F(InvoiceSubTabTest, NoteMemoTakesTheDriversPlaceAndWritesTheClientsNote)
{
    db().exec(QStringLiteral("update clients set faktura_tekst='Стара забелешка'"));
    // Called again because clients was changed by SQL after SetUp had already called it.
    clientFlags(0, 0);
    test::showActive(vi.get());
    tab->PageControl1->setCurrentIndex(OutgoingTab::kSubInvoice);
    EXPECT_TRUE(tab->DBMemo_tekst->isHidden());
    EXPECT_FALSE(tab->DBEdit_vozac->isHidden());

    tab->Label57Click();
    ASSERT_FALSE(tab->DBMemo_tekst->isHidden());
    EXPECT_EQ(tab->DBMemo_tekst->height(), 77);
    EXPECT_EQ(tab->DBMemo_tekst->toPlainText(), QStringLiteral("Стара забелешка"));
    for (QWidget* w : std::initializer_list<QWidget*>{tab->LabelVozac, tab->DBEdit_vozac, tab->Button200,
                                                      tab->LabelVozilo, tab->DBEdit_vozilo, tab->Button201})
        EXPECT_TRUE(w->isHidden()) << qPrintable(w->objectName());

    test::focus(tab->DBMemo_tekst);
    tab->DBMemo_tekst->setPlainText(QStringLiteral("Плаќање во рок од 15 дена"));
    // Setting the text alone is not what stores it; moving the focus to another field makes the
    // memo lose it, and the note is read from the database after that.
    test::focus(tab->DBEdit_logo);
    EXPECT_EQ(db().scalar(QStringLiteral("select faktura_tekst from clients")).toString(),
              QStringLiteral("Плаќање во рок од 15 дена"));

    tab->Label57Click();
    EXPECT_TRUE(tab->DBMemo_tekst->isHidden());
    EXPECT_FALSE(tab->DBEdit_vozac->isHidden());
    EXPECT_FALSE(tab->Button201->isHidden());
}

TEST_F(InvoiceSubTabTest, AutomaticObligationsHandOverTheDatesAndTheMeterBilling)
{
    seed(M1, QStringLiteral("isk"), 1, 0);
    openDocument(QStringLiteral("isk"), 1);
    // The two callbacks are replaced by recorders that copy their argument under a tag, r for
    // recurring and m for meter billing, so the order of calls and their contents can be checked
    // at the end.
    std::vector<std::pair<char, OutgoingTab::AutomaticObligations>> calls;
    tab->recurringObligations = [&](const OutgoingTab::AutomaticObligations& o) { calls.push_back({'r', o}); };
    tab->meterBilling = [&](const OutgoingTab::AutomaticObligations& o) { calls.push_back({'m', o}); };

    tab->Label231Click();
    db().exec(QStringLiteral("update clients set flbroila=1, br_godina=2024, br_mesec=11"));
    db().exec(data::Sql("update mag set faktura_vid2=8 where mag=?", {M1}));
    clientFlags(0, 0);
    // Opened again because the client and the warehouse were changed by SQL behind the datasets
    // that the first opening had loaded.
    openDocument(QStringLiteral("isk"), 1);
    tab->Label231Click();

    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].first, 'r');
    // The expected day differs from the document's date of 10 March, while the document year and
    // month agree with it. The billing period is 2024/11, as set on the client, so neither date
    // can have supplied it.
    EXPECT_EQ(calls[0].second.today, QDate(2025, 3, 15));
    EXPECT_EQ(calls[0].second.documentYear, 2025);
    EXPECT_EQ(calls[0].second.documentMonth, 3);
    EXPECT_EQ(calls[1].first, 'm');
    EXPECT_EQ(calls[1].second.billingYear, 2024);
    EXPECT_EQ(calls[1].second.billingMonth, 11);
    EXPECT_TRUE(calls[1].second.electricity);
}

} // namespace
} // namespace kovra::sales::testing
