/*
 * Checks the overviews of incoming and outgoing invoices, which group document headers by kind,
 * partner and invoice number. Each test writes headers to dok1, opens an overview for a range and
 * compares its rows as text. Each overview has a main query and a companion; the incoming tests
 * show that the companion supplies the list of warehouses, so the two have to be opened together
 * through openIncoming().
 */
#include "goods/reports/dm1_goods_invoices.h"
#include "goods/document.h"
#include "goods/goods_fixture.h"

using namespace kovra;
using namespace kovra::goods;
using namespace kovra::goods::testing;

namespace {

class InvoicesTest : public GoodsTest {
protected:
    void SetUp() override
    {
        GoodsTest::SetUp();
        goodsOperator();
        // vid decides the overview in which a kind appears: Usl1 gets 1 and is incoming, is2k and
        // crdnt get 2 and are outgoing.
        for (const char* k : {"Usl1", "is2k", "crdnt"})
            db().exec(data::Sql("insert into dok (dok, dok_opis, vid, red) values (?,?,?,?)",
                                {QLatin1String(k), QLatin1String(k), QString::fromLatin1(k) == u"Usl1" ? 1 : 2, 20}));
        scenario.partner(5, QStringLiteral("Добавувач")).partner(6, QStringLiteral("Купувач"));
    }
    void TearDown() override
    {
        for (data::Query* q : {&inv.Qvlezni_f, &inv.Qvlezni_fm, &inv.Qizlezni_f, &inv.Qizlezni_fm})
            q->close();
        GoodsTest::TearDown();
    }
    // A document header with its invoice data and amounts (column, text).
    void header(const QString& mag, const QString& dok, int broj, QDate data, int firma, const QString& faktura,
                const QList<std::pair<const char*, const char*>>& amounts = {}, const QString& nalog = {},
                const QString& key = {})
    {
        // Without a key the header belongs to the session's own client and year; a test passes
        // another key to plant a row that must not show.
        const QString k = key.isEmpty() ? kcg() : key;
        QString cols = QStringLiteral("knig, client, godina, kcg, mag, dok, broj, dokbroj1, data, dfak, firma, cfirma, faktura, nalog");
        QString marks = QStringLiteral("?,?,?,?,?,?,?,?,?,?,?,?,?,?");
        // The order follows the fourteen columns above. The date is given twice, as document date
        // and as invoice date.
        QVariantList values{Knig, Client, Godina, k, mag, dok, broj, dokbroj1(k, mag, dok, broj), data, data,
                            firma, session().cfirma(firma), faktura, nalog};
        // Column, mark and value are added together, so the three lists stay equally long. Column
        // names are pasted into the SQL text and must therefore be literals of the test; the
        // amounts are bound.
        for (const auto& [col, value] : amounts) {
            cols += QStringLiteral(", ") + QLatin1String(col);
            marks += QStringLiteral(",?");
            values << QString::fromLatin1(value);
        }
        db().exec(data::Sql(QStringLiteral("insert into dok1 (%1) values (%2)").arg(cols, marks), values));
    }
    // Both ends count: a document of 31 March is inside this range.
    InvoiceRange march() { return {QDate(2025, 3, 1), QDate(2025, 3, 31)}; }
    // The overview's rows as "dok/firma/faktura:column=value" for the columns asked.
    QStringList rows(data::Query& q, const QStringList& columns)
    {
        QStringList out;
        for (q.first(); !q.eof(); q.next()) {
            QString row = q.fieldByName("dok")->asString() + u'/' + q.fieldByName("firma")->asString() + u'/'
                + q.fieldByName("faktura")->asString() + u':';
            QStringList parts;
            for (const QString& c : columns)
                parts << c + u'=' + q.fieldByName(c)->displayText();
            out << row + parts.join(u' ');
        }
        return out;
    }

    Dm1GoodsInvoices inv{test::db(), shell};
};

TEST_F(InvoicesTest, IncomingInvoicesAreGroupedPerKindPartnerAndInvoiceWithTheirWarehouses)
{
    // The three prd headers form one row: 100.50 + 20 + 1 = 121.50, and the tax is 18 + 3.6 =
    // 21.60. M2 has two of these documents but is listed once. The povd header has the same
    // partner and invoice number, yet its kind gives it a row of its own.
    header("M1", "prd", 1, QDate(2025, 3, 2), 5, "F-1", {{"pobaruva_f", "100.50"}, {"ddv1", "18"}});
    header("M2", "prd", 1, QDate(2025, 3, 3), 5, "F-1", {{"pobaruva_f", "20"}, {"ddv1", "3.6"}});
    header("M2", "prd", 2, QDate(2025, 3, 4), 5, "F-1", {{"pobaruva_f", "1"}});
    header("M1", "povd", 3, QDate(2025, 3, 1), 5, "F-1", {{"pobaruva_f", "-7"}});
    header("M1", "Usl1", 4, QDate(2025, 3, 5), 5, "U-9", {{"pobaruva_f", "12"}});
    header("M1", "isk", 5, QDate(2025, 3, 5), 6, "F-1", {{"dolguva_f", "50"}});   // an issue
    header("M1", "prd", 6, QDate(2025, 4, 1), 5, "F-2", {{"pobaruva_f", "9"}});   // after the period
    // Date, kind and partner would fit; only the key keeps this header out.
    header("M1", "prd", 7, QDate(2025, 3, 9), 5, "F-3", {{"pobaruva_f", "9"}}, {}, QStringLiteral("1#2#2025"));

    inv.openIncoming(march());
    EXPECT_EQ(rows(inv.Qvlezni_f, {"pobaruva_f", "ddv1", "magacin", "fir_ime"}),
              (QStringList{"prd/5/F-1:pobaruva_f=121,50 ddv1=21,60 magacin=M1  M2   fir_ime=Добавувач",
                           "povd/5/F-1:pobaruva_f=-7,00 ddv1=0,00 magacin=M1   fir_ime=Добавувач",
                           "Usl1/5/U-9:pobaruva_f=12,00 ddv1=0,00 magacin=M1   fir_ime=Добавувач"}));
}

TEST_F(InvoicesTest, TheRangesNarrowTheSelection)
{
    header("M1", "prd", 10, QDate(2025, 3, 2), 5, "A", {{"pobaruva_f", "1"}}, QStringLiteral("10-0001"));
    header("M2", "prd", 20, QDate(2025, 3, 2), 5, "B", {{"pobaruva_f", "2"}}, QStringLiteral("10-0002"));
    header("M3", "prd", 30, QDate(2025, 3, 31), 5, "C", {{"pobaruva_f", "3"}}, QStringLiteral("10-0003"));

    // The range fields go in pairs: dates, vouchers, warehouses, numbers. A text pair left open
    // runs from empty to "zzz", which sorts after the codes used here. Limits are inclusive:
    // numbers 15 to 30 take 20 and 30, and ending on 30 March drops only C.
    const struct {
        const char* what;
        InvoiceRange range;
        QString faktury;
    } cases[] = {
        {"everything", march(), "A B C"},
        {"one warehouse", {QDate(2025, 3, 1), QDate(2025, 3, 31), {}, "zzz", "M2", "M2"}, "B"},
        {"numbers", {QDate(2025, 3, 1), QDate(2025, 3, 31), {}, "zzz", {}, "zzz", 15, 30}, "B C"},
        {"vouchers", {QDate(2025, 3, 1), QDate(2025, 3, 31), "10-0001", "10-0002"}, "A B"},
        {"dates", {QDate(2025, 3, 1), QDate(2025, 3, 30)}, "A B"},
    };
    for (const auto& c : cases) {
        inv.openIncoming(c.range);
        QStringList f;
        for (inv.Qvlezni_f.first(); !inv.Qvlezni_f.eof(); inv.Qvlezni_f.next())
            f << inv.Qvlezni_f.fieldByName("faktura")->asString();
        // Sorted because the test is about which invoices are selected, not about their order.
        f.sort();
        EXPECT_EQ(f.join(u' '), c.faktury) << c.what;
    }
}

TEST_F(InvoicesTest, OutgoingInvoicesShowTheWholeDifferenceTheFiscalMarkAndTheBusinessUnit)
{
    // The unit is stored under the same cfirma that header() writes, so that the D1 of the credit
    // note can be matched to its description.
    db().exec(data::Sql("insert into fir_del (knig, grupaf, firma, cfirma, firdel, firdel_opis) values (1,1,6,?,'D1','Продавница Центар')",
                        {session().cfirma(6)}));
    // Whole numbers round half to even: 10.5 -> 10, 11.5 -> 12, 0.4 -> 0, 2.5 -> 2.
    header("M1", "isk", 1, QDate(2025, 3, 2), 6, "00001-25",
           {{"osn0", "10.5"}, {"osn1", "11.5"}, {"osn2", "0.4"}, {"pobaruva_m1", "2.5"}, {"fisk", "1"},
            {"dolguva_f", "30"}, {"nfakt", "1"}, {"fl2", "1"}, {"fl6", "1"}});
    header("M1", "is2k", 2, QDate(2025, 3, 3), 6, "00002-25", {{"osn1", "100"}, {"pobaruva_m1", "60.6"}});
    header("M2", "crdnt", 3, QDate(2025, 3, 4), 6, "00003-25", {{"osn1", "-10"}, {"firdel", "D1"}});
    header("M2", "prd", 4, QDate(2025, 3, 4), 5, "00004-25", {{"osn1", "5"}});   // incoming

    inv.openOutgoing(march());
    // With the rounding above, the first invoice gives 10 + 12 + 0 - 2 = 20. For the second, 60.6
    // becomes 61 and 100 - 61 leaves 39. The credit note stays negative. Only the first header
    // sets fisk, nfakt, fl2 and fl6, so the others show an empty mark and zeros.
    EXPECT_EQ(rows(inv.Qizlezni_f, {"razlika", "ff", "magacin", "firdel_opis", "prend", "nfakt"}),
              (QStringList{"isk/6/00001-25:razlika=20,00 ff=fisk magacin=M1   firdel_opis= prend=2 nfakt=1",
                           "crdnt/6/00003-25:razlika=-10,00 ff= magacin=M2   firdel_opis=Продавница Центар prend=0 nfakt=0",
                           "is2k/6/00002-25:razlika=39,00 ff= magacin=M1   firdel_opis= prend=0 nfakt=0"}));
}

TEST_F(InvoicesTest, WithoutItsCompanionTheWarehouseListIsEmpty)
{
    header("M1", "prd", 1, QDate(2025, 3, 2), 5, "F-1", {{"pobaruva_f", "1"}});
    inv.openIncoming(march());
    // Both queries are closed but only the main one is opened again. The invoice row is still
    // there, but its warehouse text has no source and must come out empty instead of failing.
    inv.Qvlezni_fm.close();
    inv.Qvlezni_f.close();
    inv.Qvlezni_f.open();
    EXPECT_EQ(inv.Qvlezni_f.fieldByName("magacin")->asString(), QString());
    // Reopened, the companion is read again: a new warehouse of the invoice shows.
    header("M3", "prd", 2, QDate(2025, 3, 2), 5, "F-1", {{"pobaruva_f", "1"}});
    inv.openIncoming(march());
    // Each warehouse is followed by two blanks, the last one included, so the text ends in blanks.
    EXPECT_EQ(inv.Qvlezni_f.fieldByName("magacin")->asString(), QStringLiteral("M1  M3  "));
}

} // namespace
