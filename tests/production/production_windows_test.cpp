// The production windows driven as an operator would: the bill-of-materials
// window's pick, where-used, copy and flatten, and the code-table windows'
// codes, overhead mark and kinds.

#include "core/text.h"
#include "goods/goods_fixture.h"
#include "goods/items/dm1_items.h"
#include "production/dm1_production.h"
#include "production/dm3_production.h"
#include "production/f_codetables.h"
#include "production/f_sostav.h"
#include "support/ui_harness.h"

#include <QDir>

namespace kovra::production {
namespace {

class ProductionWindowsTest : public goods::testing::GoodsTest {
protected:
    void SetUp() override
    {
        GoodsTest::SetUp();
        ui = std::make_unique<test::UiScope>();
        goodsOperator(QStringLiteral("op"), {QStringLiteral("f06")});
        db().exec("update clients set f_proiz=1", {});
        int n = 0;
        for (const char* name : {"Орман", "Страница", "Полица", "Врата", "Шарка", "Рачка", "Шраф 4x30", "Шраф 4x50",
                                 "Типла", "Лепак", "Лајсна", "Ноги", "Стакло", "Фолија"}) {
            const QString code = n < 2 ? QStringList{"GP", "P"}[n] : QStringLiteral("S%1").arg(n, 2, 10, QChar(u'0'));
            db().exec(data::Sql("insert into parts (knig, grupap, kn_pgr, itemno, citemno, opis_item, em, cena0, zbirno,"
                                " activ) values (1,1,'1#1',?,?,?,?,?,?,1)",
                                {code, QStringLiteral("1#1#") + code, QString::fromUtf8(name),
                                 n < 3 ? QStringLiteral("ком") : QStringLiteral("кг"), 10 * n,
                                 core::mb_en2(code + u' ' + QString::fromUtf8(name))}));
            ++n;
        }
    }
    void TearDown() override
    {
        dm1.closeBills();
        for (data::Query* q : {&dm1.Qrn_vidovi, &dm1.Qrn_edinici, &dm1.Qsostav21, &dm3.Qrn_operacii, &dm3.Qrn_vid,
                               &dm3.Qrn_kodraka, &dm3.Qrn_modeltip, &dm3.Qsezoni, &dm3.Qtr_vidprev, &items.Qnajpart})
            q->close();
        ui.reset();
        GoodsTest::TearDown();
    }

    QString stored(const char* sql) { return db().scalar(sql, {}).toString(); }

    goods::Dm1Items items{test::db(), shell, clients, ledger, goods};
    Dm1Production dm1{test::db(), shell};
    Dm3Production dm3{test::db(), shell};
    std::unique_ptr<test::UiScope> ui;
};

TEST_F(ProductionWindowsTest, BillWindowPicksSearchesCopiesAndFlattens)
{
    Tf_sostav form(dm1, items);
    test::showActive(&form);
    form.CheckBox1->setChecked(true);

    // A product found by words and picked: it has no bill yet, so its head is made.
    test::typeInto(form.Edit1, QStringLiteral("орман"));
    test::leave(form.Edit1);
    ASSERT_TRUE(form.DBGrid3->isVisible());
    test::clickCell(form.DBGrid3, 0, 0);
    EXPECT_FALSE(form.DBGrid3->isVisible());
    EXPECT_EQ(test::gridRows(form.DBGrid1), QStringList{QStringLiteral("GP|Орман|1|ком||0,00")});

    // Components picked by words go onto the current bill.
    for (const char* word : {"страница", "полица"}) {
        test::typeInto(form.Edit2, QString::fromUtf8(word));
        test::leave(form.Edit2);
        test::clickCell(form.DBGrid3, 0, 0);
    }
    EXPECT_EQ(dm1.Qsostav2.recordCount(), 2);

    // The where-used list of a component in no bill, then of one in a bill.
    ui->dialogs().expectMessage(QStringLiteral("Не учествува во ниеден готов производ."));
    form.showWhereUsed(QStringLiteral("S05"));
    form.showWhereUsed(QStringLiteral("P"));
    EXPECT_TRUE(form.DBGrid4->isVisible());
    EXPECT_EQ(test::gridRows(form.DBGrid4), QStringList{QStringLiteral("GP||Орман|1,00|ком|M1")});

    // A typed component that names no item is refused and not written.
    ui->dialogs().expectMessage(QStringLiteral("Таков артикал не постои NEMA"));
    dm1.Qsostav2.append();
    dm1.Qsostav2.fieldByName(QStringLiteral("itemno2"))->setAsString(QStringLiteral("nema"));
    dm1.Qsostav2.post();
    dm1.Qsostav2.cancel();
    EXPECT_EQ(stored("select count(*) from sostav2"), QStringLiteral("2"));

    // Copy refused into the bill that has lines.
    form.Edit3->setText(QStringLiteral("GP"));
    ui->dialogs().expectMessage(QStringLiteral("Составницата не е празна !"));
    form.Button1Click();
    EXPECT_EQ(dm1.Qsostav2.recordCount(), 2);

    // A dozen lines on the bill of P, then flattened into GP.
    const qint64 p = dm1.boms().addHead(QStringLiteral("P"), {}, core::Currency::fromUnits(2));
    for (int i = 3; i <= 13; ++i) {
        BomLine l;
        l.itemno2 = QStringLiteral("S%1").arg(i, 2, 10, QChar(u'0'));
        l.kol2 = core::Currency::fromUnits(i);
        l.cel = i % 3 == 0;
        dm1.boms().saveLine(p, l);
    }
    BomLine twelfth;
    twelfth.itemno2 = QStringLiteral("S02");
    twelfth.kol2 = core::Currency::fromString(QStringLiteral("0.25"));
    dm1.boms().saveLine(p, twelfth);
    dm1.Qsostav1.refresh();
    shell.setWholeDocument(true);
    form.Button2Click();
    ASSERT_TRUE(dm1.Qsostav1.locate(QStringLiteral("itemno1"), QStringLiteral("GP")));
    // P's dozen lines at half (a batch of 2) beside GP's own S02: that
    // one's two lines are summed by the next run, which has nothing left to
    // expand.
    EXPECT_EQ(dm1.Qsostav2.recordCount(), 13);
    form.Button2Click();
    ASSERT_TRUE(dm1.Qsostav1.locate(QStringLiteral("itemno1"), QStringLiteral("GP")));
    EXPECT_EQ(dm1.Qsostav2.recordCount(), 12);
    EXPECT_EQ(stored("select kol2 from sostav2 where citemno1='1#1#GP' and itemno2='S02'"), QStringLiteral("1.125"));
    EXPECT_EQ(stored("select kol2 from sostav2 where citemno1='1#1#GP' and itemno2='S13'"), QStringLiteral("6.5"));

    ASSERT_TRUE(dm1.Qsostav1.locate(QStringLiteral("itemno1"), QStringLiteral("P")));
    if (const QByteArray shot = qgetenv("KOVRA_SHOT_DIR"); !shot.isEmpty()) {
        form.DBGrid4->hide();
        test::processEvents();
        EXPECT_TRUE(form.grab().save(QString::fromLocal8Bit(shot) + QStringLiteral("/f_sostav.png")));
    }

    // The grid's delete of a head takes its lines with it.
    dm1.Qsostav1.remove();
    test::processEvents();
    EXPECT_EQ(test::gridRows(form.DBGrid1), QStringList{QStringLiteral("GP|Орман|1|ком||0,00")});
    EXPECT_EQ(stored("select count(*) from sostav2 where citemno1='1#1#P'"), QStringLiteral("0"));
    form.close();
}


TEST_F(ProductionWindowsTest, CodeTablesKeepCodesAndKinds)
{
    Tf_rnvidovi kinds(dm1, dm3);
    test::showActive(&kinds);
    dm1.Qrn_vidovi.append();
    dm1.Qrn_vidovi.fieldByName(QStringLiteral("rn_vid"))->setAsString(QStringLiteral(" рн "));
    dm1.Qrn_vidovi.fieldByName(QStringLiteral("opis_vid"))->setAsString(QStringLiteral("Работен налог"));
    dm1.Qrn_vidovi.post();
    dm3.Qsezoni.append();
    dm3.Qsezoni.fieldByName(QStringLiteral("sezona"))->setAsString(QStringLiteral("лето "));
    dm3.Qsezoni.post();
    dm3.Qrn_kodraka.append();
    dm3.Qrn_kodraka.fieldByName(QStringLiteral("kod"))->setAsString(QStringLiteral("шв"));
    dm3.Qrn_kodraka.post();
    kinds.close();
    EXPECT_TRUE(dm3.Qrn_vid.locate(QStringLiteral("rn_vid"), QStringLiteral("RN")));
    EXPECT_EQ(stored("select concat_ws('|', sezona, knig, client) from sezoni"), QStringLiteral("LETO|1|1"));
    EXPECT_EQ(stored("select concat_ws('|', kod, kck) from rn_kodraka"), QStringLiteral("SV|1#1#SV"));

    db().exec("insert into rn_operacii (knig, client, operacija, opis, rezija) values (1,1,10,'Кроење',0)", {});
    Tf_oper oper(dm3);
    test::showActive(&oper);
    const int rez = oper.DBGrid1->columnOf(QStringLiteral("rezija"));
    test::clickCell(oper.DBGrid1, 0, rez);
    EXPECT_EQ(stored("select rezija from rn_operacii"), QStringLiteral("1"));
    EXPECT_EQ(oper.DBGrid1->selectedColumn(), oper.DBGrid1->columnOf(QStringLiteral("cena")));
    test::clickCell(oper.DBGrid1, 0, rez);
    EXPECT_EQ(stored("select rezija from rn_operacii"), QStringLiteral("0"));
    oper.close();
}

} // namespace
} // namespace kovra::production
