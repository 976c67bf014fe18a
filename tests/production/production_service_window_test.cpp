// The page "Сервис" driven as a service desk would: a new job, its card and
// lines, the vehicle's history by registration, the search in this and last
// year's jobs (the text a bound value; last year's job brings its vehicle
// into a new one), billing into an invoice once and the message after it.

#include "goods/goods_fixture.h"
#include "goods/items/dm1_items.h"
#include "production/dm3_production.h"
#include "production/f_rnal.h"
#include "production/f_rnal_service.h"
#include "production/orderdesk.h"
#include "sales/dm1_sales.h"
#include "data/fields.h"
#include "support/ui_harness.h"

namespace kovra::production {
namespace {

// Drives the service page through its real controls and checks the result in the database after
// each step. One long test carries a job from creation to billing and closing, so each step builds
// on the rows and the current order left by the one before. SetUp prepares the items, the partner,
// the warehouse and a fixed clock, while the test adds last year's job itself. The form works on
// the queries of the fixture's data modules, so TearDown closes those before the modules go.
class ServiceWindowTest : public goods::testing::GoodsTest {
protected:
    void SetUp() override
    {
        GoodsTest::SetUp();
        ui = std::make_unique<test::UiScope>();
        // Messages are recorded, so the test can compare their texts later.
        ui->dialogs().recordMessages();
        // The operator gets the right f06; the page's edits and state boxes are tried with it.
        goodsOperator(QStringLiteral("op"), {QStringLiteral("f06")});
        db().exec("update clients set f_proiz=1, rnal=1", {});
        db().exec("insert into rn_vidovi (knig, client, rn_vid, opis_vid) values (1,1,'SV','Сервис возила')", {});
        db().exec("insert into ddvtarifi (ddvt, ddvp) values (0, 0), (1, 18)", {});
        // MS is a service with cena0 0 and cena1 1500; FV is goods with 800 and 900. The different
        // prices show which one a new line takes.
        db().exec("insert into parts (knig, grupap, kn_pgr, itemno, citemno, opis_item, em, ddvt, cena0, cena1, activ, usluga)"
                  " values (1,1,'1#1','MS','1#1#MS','Мал сервис','бр.',1,0,1500,1,1),"
                  " (1,1,'1#1','FV','1#1#FV','Филтер за воздух','бр.',1,800,900,1,0)",
                  {});
        scenario.partner(56, QStringLiteral("Петре Петровски"), {{"fir_tel1", QStringLiteral("070 123 456")}});
        warehouse(QStringLiteral("M1"));
        db().exec(QStringLiteral("update mag set znak='M' where mag='M1'"));
        kinds(QStringLiteral("M1"), {"isk"});
        // Closed so that the lists are read again with the warehouse and kind just added.
        for (data::Query* q : {&goods.Qdok_iz, &goods.Qmag_iz})
            q->close();
        // A fixed day in 2025 keeps the test independent of the date it runs on; last year is then
        // 2024.
        shell.clock = [] { return QDateTime(QDate(2025, 5, 20), QTime(9, 30)); };
    }
    void TearDown() override
    {
        // All queries the form has opened are closed while the interface and the database set-up
        // still exist.
        for (data::Query* q : std::initializer_list<data::Query*>{
                 &dm3.Qrn_vid, &dm3.Qrn_lista, &dm3.Qrn_nalog, &dm3.Qrn_sostav, &dm3.Qrn_raka, &dm3.Qrn_kodraka,
                 &items.Qnajpart, &goods.Qizlez2, &goods.Qizlez1, &goods.QList_iz, &goods.Qdok_iz, &goods.Qmag_iz})
            q->close();
        ui.reset();
        GoodsTest::TearDown();
    }
    QString stored(const char* sql) { return db().scalar(sql, {}).toString(); }

    goods::Dm1Items items{test::db(), shell, clients, ledger, goods};
    Dm3Production dm3{test::db(), shell};
    sales::Dm1Sales sales{test::db(), shell, clients, ledger, goods};
    // A pointer, so that it can be created after the base set-up and dropped before the base
    // tear-down.
    std::unique_ptr<test::UiScope> ui;
    data::Session m_writer;
};

TEST_F(ServiceWindowTest, AJobCardItsHistorySearchAndBillingOnce)
{
    // Last year's visit of the same car.
    db().exec(data::Sql("insert into rn_nalog (knig, client, godina, rn_vid, norderno, orderno, corderno, firma, cfirma,"
                        " objekt, porackakup, opismodel, opis1, data_start, vr_materijal) values"
                        " (1,1,2024,'SV',9,'9-24SV','1#1#2024#9-24SV',56,?,'Шкода Октавија 1.9','SK-1234-AB',"
                        " 'TMBZZZ1Z9X1234567','Замена на ремени','2024-10-02',4200)",
                        {session().cfirma(56)}));
    Tf_rnal form(dm3, items, ledger);
    RnalService& page = *form.Servis;
    // The form does not bring these two modules along; billing needs them to form the invoice and
    // to show it in the goods lists.
    page.billing.sales = &sales;
    page.billing.goods = &goods;
    form.otvori();
    form.resize(1280, 720);
    test::showActive(&form);
    form.chooseKind(QStringLiteral("SV"));
    form.PageControl1->setCurrentWidget(form.TabServis);
    form.CheckBox4->setChecked(true);

    // "Нов" makes job 1, active.
    test::click(page.ButtonNov);
    // The key ends in the order code made of number, two-digit year and kind: 1-25SV.
    ASSERT_EQ(form.currentOrder(), QStringLiteral("1#1#2025#1-25SV"));
    EXPECT_EQ(stored("select aktiven from rn_nalog where norderno=1 and godina=2025"), u"1");

    // The card: vehicle, registration (its search form), chassis, odometer, job.
    for (auto [box, text] : {std::pair{page.EditObjekt, "Шкода Октавија 1.9"}, {page.EditRegistracija, "sk-1234-ab"},
                             {page.EditSasija, "TMBZZZ1Z9X1234567"}, {page.EditKm, "184500"},
                             {page.EditOpis1, "Мал сервис и филтер"}}) {
        // Leaving the box is what saves the text, so each value is typed and then left.
        test::typeInto(box, QString::fromUtf8(text));
        test::leave(box);
    }
    // The registration was typed in small letters and is stored in capitals, the form in which
    // last year's job has it.
    EXPECT_EQ(stored("select concat_ws('|', objekt, porackakup, opismodel, plan_broj, opis1) from rn_nalog"
                     " where godina=2025"),
              QStringLiteral("Шкода Октавија 1.9|SK-1234-AB|TMBZZZ1Z9X1234567|184500|Мал сервис и филтер"));
    m_writer = shell.activation.current();
    // The partner is written past the page, so the order has to be shown again before its name can
    // appear.
    OrderDesk(db(), m_writer, dm3.switches).setPartner(form.currentOrder(), 56);
    form.showOrder(form.currentOrder());
    EXPECT_EQ(page.TextKlient->text(), QStringLiteral("Петре Петровски"));

    // The service lines: items by code, quantity and price typed.
    test::typeInto(page.EditBaraj, QStringLiteral("MS"));
    test::leave(page.EditBaraj);
    test::typeInto(page.EditBaraj, QStringLiteral("FV"));
    test::leave(page.EditBaraj);
    // Each code left in the box adds one line and the box is then ready for the next.
    ASSERT_EQ(dm3.Qrn_sostav.rowCount(), 2);
    dm3.Qrn_sostav.first();
    // Brings the current line into the boxes; the first line has to be current so that the typed
    // values go to MS and not to FV.
    page.lineToBoxes();
    test::typeInto(page.EditKol, QStringLiteral("2"));
    test::typeInto(page.EditCena, QStringLiteral("1500"));
    test::leave(page.EditCena);
    // FV was not edited and stands at 800, its cena0, not at the 900 of cena1.
    EXPECT_EQ(stored("select group_concat(concat(itemno2, ' ', kol + 0, ' ', cena + 0) order by red) from rn_sostav"),
              QStringLiteral("MS 2.0000 1500.0000,FV 1.0000 800.0000"));
    // The header's value follows the lines: 2 × 1500 + 1 × 800 = 3800.
    EXPECT_EQ(stored("select vr_materijal from rn_nalog where norderno=1 and godina=2025"), u"3800");
    EXPECT_FALSE(page.TextVkupno->text().isEmpty());

    // The car's history: last year's visit and this one.
    test::click(page.ButtonIstorija);
    EXPECT_TRUE(page.DBGridIstorija->isVisible());
    // Both jobs carry SK-1234-AB, so the history spans the years.
    EXPECT_EQ(page.Qporegist.rowCount(), 2);
    // The same button closes the history again.
    test::click(page.ButtonIstorija);
    EXPECT_FALSE(page.DBGridIstorija->isVisible());

    // The search text is a value: a wildcard finds nothing.
    test::typeInto(page.EditNalozi, QStringLiteral("%"));
    test::leave(page.EditNalozi);
    EXPECT_EQ(ui->dialogs().messages(), QStringList{QStringLiteral("Не постои избор")});
    // Cleared so that the later check for no messages sees only what billing says.
    ui->dialogs().clearShown();
    // By registration: both years; last year's visit starts this year's job 2 with its car.
    test::typeInto(page.EditNalozi, QStringLiteral("1234-ab"));
    test::leave(page.EditNalozi);
    ASSERT_TRUE(page.DBGridNajdeni->isVisible());
    ASSERT_EQ(page.Qnajservis.rowCount(), 2);
    page.Qnajservis.first();
    // The older job must be in the first row, because the click below takes row 0 to start a new
    // job from it.
    ASSERT_EQ(data::number(page.Qnajservis, "godina"), 2024);
    test::clickCell(page.DBGridNajdeni, 0, 0);
    EXPECT_EQ(form.currentOrder(), QStringLiteral("1#1#2025#2-25SV"));
    // Number 2 exists only once here, since last year's job has number 9. Partner and vehicle are
    // taken over from it.
    EXPECT_EQ(stored("select concat_ws('|', firma, objekt, porackakup, opismodel) from rn_nalog where norderno=2"),
              QStringLiteral("56|Шкода Октавија 1.9|SK-1234-AB|TMBZZZ1Z9X1234567"));

    // Job 1 billed into an invoice once.
    form.showOrder(QStringLiteral("1#1#2025#1-25SV"));
    test::click(page.ButtonFaktura);
    EXPECT_EQ(stored("select concat(sezona, '/', porackabroj) from rn_nalog where norderno=1 and godina=2025"),
              QStringLiteral("M1/1"));
    EXPECT_EQ(stored("select datafak from dok1 where dok='isk'"), QStringLiteral("По сервисен налог 1-25SV"));
    // The first billing goes through without a word; each of the two clicks below then brings one
    // message.
    EXPECT_TRUE(ui->dialogs().messages().isEmpty());
    test::click(page.ButtonFaktura);
    test::click(page.ButtonGotovinska);
    EXPECT_EQ(ui->dialogs().messages(), (QStringList{kServiceBilled, kServiceBilled}));
    // Neither second attempt left a document behind.
    EXPECT_EQ(stored("select count(*) from dok1"), u"1");

    // "Завршен сервис" and "Предаден на клиент": closed, yet "Интер/Гаран" is still saved.
    test::click(page.CheckZavrsen);
    test::click(page.CheckPredaden);
    form.CheckBox2->setChecked(false);
    test::click(page.CheckInter);
    // The three digits are spremen, pusten and fp1, so the last one was saved after the first two
    // had closed the job.
    EXPECT_EQ(stored("select concat(spremen, pusten, fp1) from rn_nalog where norderno=1 and godina=2025"), u"111");
    EXPECT_TRUE(page.CheckInter->isChecked());

    // A picture of the page is saved only when the variable names a folder; the history is opened
    // first so that it is on it.
    if (const QByteArray shot = qgetenv("KOVRA_SHOT_DIR"); !shot.isEmpty()) {
        test::click(page.ButtonIstorija);
        test::processEvents();
        EXPECT_TRUE(form.grab().save(QString::fromLocal8Bit(shot) + QStringLiteral("/f_rnal_servis.png")));
    }
    // Closed here, while the modules whose queries the form uses still exist.
    form.close();
}

} // namespace
} // namespace kovra::production
