// The material-finance comparison of a warehouse: goods values against the
// ledger lines on its accounts, per voucher, date and document.

#include "goods/finance/dm1_matfin.h"
#include "goods/f_vi.h"
#include "goods/goods_fixture.h"
#include "ledger/openitems/dm1_openitems.h"
#include "support/ui_harness.h"

namespace kovra::goods::testing {
namespace {

using core::Currency;

// Sets up a warehouse M1 with ledger account 6600, where one voucher agrees and one does not, and
// a warehouse M9 without any account. Extra ledger lines that belong to neither warehouse check
// that the comparison leaves them out. The tests call the data module directly first, then go the
// same way through the window's grids.
class MatFinTest : public GoodsTest {
protected:
    void SetUp() override
    {
        GoodsTest::SetUp();
        goodsOperator();
        warehouse(QStringLiteral("M1"));
        db().exec(data::Sql("update mag set fkonto1='6600' where mag='M1'"));
        warehouse(QStringLiteral("M9"));   // no accounts
        for (const char* dok : {"prd", "isk"})
            db().exec(data::Sql("insert into mag_dok (knig, client, mag, dok, magdok) values (?,?,?,?,?)",
                                {Knig, Client, QStringLiteral("M1"), QLatin1String(dok),
                                 magdok(QStringLiteral("M1"), QLatin1String(dok))}));
        // Voucher 1 agrees; voucher 2 books 40 of an issue worth 50.
        document(QStringLiteral("M1"), QStringLiteral("prd"), 1, QDate(2025, 3, 1), {{QStringLiteral("A1"), "10", "10"}});
        // 5 pieces at 10 give an issue of 50, while the ledger line below books 40, so a credit
        // difference of 10 must appear.
        document(QStringLiteral("M1"), QStringLiteral("isk"), 1, QDate(2025, 3, 5), {{QStringLiteral("A1"), "5", "10"}});
        document(QStringLiteral("M9"), QStringLiteral("prd"), 1, QDate(2025, 3, 1), {{QStringLiteral("A1"), "1", "3"}});
        // document() leaves the voucher number unset, so it is added afterwards. The warehouse
        // condition keeps the M9 receipt, also a prd, unposted; isk needs no such condition
        // because only M1 has one.
        db().exec(data::Sql("update dok1 set nalog='10-0001' where (dok='prd') and (mag='M1')"));
        db().exec(data::Sql("update dok1 set nalog='10-0002' where dok='isk'"));
        ledgerLine("10-0001", QDate(2025, 3, 1), "6600", "100", "0", "Прием");
        ledgerLine("10-0002", QDate(2025, 3, 5), "6600", "0", "40", "Излез");
        // Same voucher and date as the 6600 line: if accounts were not told apart, 10-0002 would
        // show a ledger debit of 40.
        ledgerLine("10-0002", QDate(2025, 3, 5), "1200", "40", "0", "Купувач");   // another account
        // Must not be matched to M9 by way of its missing accounts, which would bring 7 into a
        // comparison that expects 0.
        ledgerLine("10-0003", QDate(2025, 3, 6), "", "7", "0", "Без конто");      // an empty account
        activate();
        // Opened after the inserts so that both warehouses are in the result for the tests to
        // locate.
        goods.Qmag6.open();
    }
    void TearDown() override
    {
        goods.Qmag6.close();
        GoodsTest::TearDown();
    }
    void ledgerLine(const char* nalog, QDate data, const char* konto, const char* dolguva, const char* pobaruva,
                    const char* opis)
    {
        db().exec(data::Sql("insert into gkniga (knig, client, godina, kcg, nalog, konto, data, dolguva, pobaruva, opis)"
                            " values (?,?,?,?,?,?,?,?,?,?)",
                            {Knig, Client, Godina, kcg(), QLatin1String(nalog), QLatin1String(konto), data,
                             QLatin1String(dolguva), QLatin1String(pobaruva), QString::fromUtf8(opis)}));
    }
    // "voucher|mat in|mat out|fin debit|fin credit|diff debit|diff credit" per row.
    static QStringList rows(data::Dataset& ds, std::initializer_list<const char*> fields)
    {
        // Reads the whole dataset and leaves the cursor past the last row, so a test that needs a
        // current row afterwards must position it again. Text is taken as it stands and everything
        // else goes through Currency, so amounts compare as plain figures.
        QStringList out;
        for (ds.first(); !ds.eof(); ds.next()) {
            QStringList cells;
            for (const char* f : fields) {
                const data::Field* field = ds.fieldByName(QLatin1String(f));
                cells << (field->dataType() == data::FieldType::String ? field->asString()
                                                                        : field->asCurrency().toString(0));
            }
            out << cells.join(u'|');
        }
        return out;
    }
    ledger::Dm1OpenItems openitems{test::db()};
    Dm1MatFin matfin{test::db(), shell, openitems};
};

TEST_F(MatFinTest, PerVoucherTotalsAndDrillDown)
{
    // The comparison is for the warehouse on the current row, hence the locate before it.
    ASSERT_TRUE(goods.Qmag6.locate(QStringLiteral("mag"), QStringLiteral("M1")));
    matfin.compareWarehouse(goods.Qmag6);
    EXPECT_EQ(rows(matfin.QMftemp2, {"faktura120", "dolzi120", "poba120", "dolzi220", "poba220", "d_razlika", "p_razlika"}),
              (QStringList{"10-0001|100|0|100|0|0|0", "10-0002|0|50|0|40|0|10"}));
    // The balances follow from the totals: goods 100 - 50 = 50, ledger 100 - 40 = 60. Their gap of
    // 10 is the difference on voucher 10-0002.
    EXPECT_EQ(rows(matfin.QMftemp3, {"dolzi120", "poba120", "dolzi220", "poba220", "s_mat", "s_fin"}),
              QStringList{"100|50|100|40|50|60"});

    matfin.voucherDates(QStringLiteral("10-0002"));
    ASSERT_EQ(matfin.QMftemp4.recordCount(), 1);
    EXPECT_EQ(matfin.QMftemp4.fieldByName(QStringLiteral("data1"))->asDate(), QDate(2025, 3, 5));
    // Narrowed to one voucher and date, the two sides show where the 10 comes from: an issue of 50
    // beside a booking of 40.
    matfin.voucherDetail(QStringLiteral("10-0002"), QDate(2025, 3, 5));
    EXPECT_EQ(rows(matfin.Qmagpoed, {"dok", "vlez", "izlez"}), QStringList{"isk|0|50"});
    EXPECT_EQ(rows(matfin.Qfinpoed, {"opis", "dolguva", "pobaruva"}), QStringList{"Излез|0|40"});

    matfin.openVoucherLines(QStringLiteral("10-0001"));
    EXPECT_EQ(rows(matfin.Qpartsodnal, {"dok", "itemno", "dolguva_m1"}), QStringList{"prd|A1|100"});
}

TEST_F(MatFinTest, WarehouseWithoutAccountsShowsOnlyTheGoodsSide)
{
    ASSERT_TRUE(goods.Qmag6.locate(QStringLiteral("mag"), QStringLiteral("M9")));
    matfin.compareWarehouse(goods.Qmag6);
    // The voucher cell is empty because the receipt was never given a number; its 1 piece at 3
    // stands as a debit difference of 3 against a ledger side of 0.
    EXPECT_EQ(rows(matfin.QMftemp2, {"faktura120", "dolzi120", "dolzi220", "d_razlika"}), QStringList{"|3|0|3"}) << "its receipt is not posted";
}

TEST_F(MatFinTest, TheTabComparesAndOpensTheDocument)
{
    // Declared before the window so that it outlives it.
    test::UiScope ui;
    Tf_vi w(shell, clients, ledger, goods, matfin);
    w.PG1->setCurrentIndex(Tf_vi::PageMatFin);
    ASSERT_TRUE(goods.Qmag6.locate(QStringLiteral("mag"), QStringLiteral("M1")));
    w.DBGrid33CellClick();
    EXPECT_EQ(w.DBGrid34->model()->rowCount(), 2);
    // Moves to 10-0002, the voucher of the issue; each click below works from the row chosen in
    // the grid before it. On 10-0001 the path would end at a receipt and not on the outgoing page.
    matfin.QMftemp2.last();
    w.DBGrid34CellClick();
    w.DBGrid35CellClick();
    EXPECT_EQ(w.DBGrid36->model()->rowCount(), 1);
    w.DBGrid36DblClick();
    EXPECT_EQ(w.PG1->currentIndex(), Tf_vi::PageOutgoing);
    EXPECT_EQ(goods.QList_iz.fieldByName(QStringLiteral("dokbroj1"))->asString(),
              dokbroj1(kcg(), QStringLiteral("M1"), QStringLiteral("isk"), 1));
    // Opening the document left these queries open, and the base TearDown does not close them.
    for (data::Query* q : {&goods.Qizlez2, &goods.Qizlez1, &goods.QList_iz, &goods.Qdok_iz})
        q->close();
}

} // namespace
} // namespace kovra::goods::testing
