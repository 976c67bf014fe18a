// The whole-warehouse rebuild of the stock cache, the warehouses that hold
// an item, and the group stock of every warehouse.

#include "data/fields.h"
#include "data/writestamps.h"
#include "goods/stock.h"
#include "office/sheet_reader.h"
#include "stockreports_fixture.h"
#include "support/recording_desktop.h"

namespace kovra::stockreports::testing {
namespace {

using core::Currency;

// Fills the cache table zaliha through rebuild() and checks it against sums taken straight from
// the document lines in dok2. The tests change documents or tables by SQL, rebuild, then read back
// through cached(), a query or the group workbook. A rebuild has to come before those reads,
// because they see what zaliha holds and not the documents. The last test makes a rebuild fail and
// checks that the earlier row survives.
class StockCacheRebuildTest : public StockReportsTest {
protected:
    struct Row {
        bool found = false;
        Currency kolicina, iznos, rezerv;
        QDate data;
    };
    // The full key picks the row, such as 1#1#2025#A#X1. Without a match the Row keeps its
    // defaults: found false, amounts 0 and a null date, so zeros alone do not prove that a row
    // exists.
    Row cached(const char* mag, const char* itemno)
    {
        Row r;
        auto rs = db().query(data::Sql("select kolicina, iznos, rezerv, data from zaliha where kcgmi=?",
                                       {kcg() + u'#' + QLatin1String(mag) + u'#' + QLatin1String(itemno)}));
        if (rs.next())
            r = {true, rs.amount(0), rs.amount(1), rs.amount(2), rs.value(3).toDate()};
        return r;
    }
    void rebuildAll()
    {
        for (const char* mag : {"A", "B", "P1"})
            rebuild(QLatin1String(mag));
    }
};

TEST_F(StockCacheRebuildTest, CacheEqualsTheDocumentSums)
{
    // An item received in two lots: the later lot's date is the row's.
    document(QStringLiteral("A"), QStringLiteral("prd"), 2, QDate(2025, 3, 2), {{"L9", "4", "1"}});
    document(QStringLiteral("A"), QStringLiteral("prd"), 3, QDate(2025, 5, 10), {{"L9", "1", "1"}});
    // The lot names run against the dates: the receipt of 4 in March becomes L2 and the one of 1
    // in May L1. A date taken from the last lot by name would be 2 March instead of 10 May.
    db().exec(QStringLiteral("update dok2 set lot=if(kol_vl=4,'L2','L1') where itemno='L9'"));
    // A row of Z1 from earlier stock, and a reservation of it.
    db().exec(data::Sql("insert into zaliha (knig, client, godina, mag, itemno, kolicina, iznos, rezerv, data, kcg, kcgm,"
                        " kcgi, kcgmi) values (1, 1, 2025, 'A', 'Z1', 7, 9, 0, '2025-01-05', ?, ?, ?, ?)",
                        {kcg(), kcg() + QStringLiteral("#A"), kcg() + QStringLiteral("#Z1"),
                         kcg() + QStringLiteral("#A#Z1")}));
    db().exec(QStringLiteral("update clients set rezerv=1"));
    // This document adds 2 to rezerv and nothing to kolicina, so the rebuild must turn Z1's 7, 9,
    // 0 into 0, 0, 2.
    document(QStringLiteral("A"), QStringLiteral("porac"), 1, QDate(2025, 3, 1), {{"Z1", "2"}});
    db().exec(QStringLiteral("update dok1 set valuta2='2025-04-01' where dok='porac'"));

    rebuildAll();

    // X1 in A is 10 received, 3 issued and 2 transferred: 10 - 3 - 2 = 5, at 12.3456 each 61.728.
    // The 2 reappear in B as 24.6912. N1 shows that a negative sum is stored as it is, not cut to
    // 0.
    struct Case {
        const char* mag;
        const char* itemno;
        bool found;
        const char *kolicina, *iznos, *rezerv;
        QDate data;
    } cases[] = {
        {"A", "X1", true, "5", "61.728", "0", QDate(2025, 2, 20)},
        {"B", "X1", true, "2", "24.6912", "0", QDate(2025, 2, 20)},
        {"A", "T4", true, "1", "5", "0", QDate(2025, 2, 1)},
        {"A", "N1", true, "-1", "-6", "0", QDate(2025, 2, 10)},
        {"A", "L9", true, "5", "5", "0", QDate(2025, 5, 10)},
        {"A", "S1", false, "0", "0", "0", QDate()},                  // a service
        {"A", "Z1", true, "0", "0", "2", QDate(2025, 1, 5)},         // sums 0: keeps its date and the reservation
        {"B", "Z1", false, "0", "0", "0", QDate()},
    };
    for (const Case& k : cases) {
        const Row r = cached(k.mag, k.itemno);
        const std::string name = std::string(k.mag) + " " + k.itemno;
        ASSERT_EQ(r.found, k.found) << name;
        if (!k.found)
            continue;
        EXPECT_EQ(r.kolicina, c(k.kolicina)) << name;
        EXPECT_EQ(r.iznos, c(k.iznos)) << name;
        EXPECT_EQ(r.rezerv, c(k.rezerv)) << name;
        EXPECT_EQ(r.data, k.data) << name;
    }
    EXPECT_EQ(db().scalar(QStringLiteral("select concat(kcgm,'|',kcgi,'|',citemno,'|',cmag,'|',porac) from zaliha"
                                         " where kcgmi='1#1#2025#B#X1'"))
                  .toString(),
              QStringLiteral("1#1#2025#B|1#1#2025#X1|1#1#X1|1#1#B|0.0000"));

    // Per warehouse: rows, quantities and values as the documents sum them
    // (items with a non-zero sum, services left out).
    for (const char* mag : {"A", "B", "P1"}) {
        // A transfer line has to count twice: the first half takes it from h.mag, the second adds
        // its kol_vl2 side to h.mag2. X1's transfer of 2 gives -2 in A and +2 in B. A line without
        // a parts row still counts, because coalesce reads its missing usluga as 0.
        const QString docs = QStringLiteral(
            "select count(*), coalesce(sum(q),0), coalesce(sum(v),0) from (select x.itemno, sum(x.q) q, sum(x.v) v from ("
            "select l.itemno, l.kol_vl-l.kol_iz q, l.dolguva_m1-l.pobaruva_m1 v from dok2 l join dok1 h on h.dokbroj1=l.dokbroj1"
            " join dok k on k.dok=h.dok where h.mag=:mag and k.vid in (1,2)"
            " union all select l.itemno, l.kol_vl2-l.kol_iz2, l.dolguva_m2-l.pobaruva_m2 from dok2 l join dok1 h"
            " on h.dokbroj1=l.dokbroj1 join dok k on k.dok=h.dok where h.mag2=:mag and k.vid=2) x"
            " left join parts p on p.citemno=concat('1#1#',x.itemno) where coalesce(p.usluga,0)=0"
            " group by x.itemno having sum(x.q)<>0 or sum(x.v)<>0) y");
        // Amounts become text with four decimals, so both sides compare as plain lists. EXPECT is
        // used because an ASSERT cannot stand in a lambda that returns a value.
        auto sums = [this](const data::Sql& sql) {
            auto rs = db().query(sql);
            EXPECT_TRUE(rs.next());
            return QStringList{rs.text(0), rs.amount(1).toString(4), rs.amount(2).toString(4)};
        };
        const QStringList fromDocuments = sums(data::Sql(docs).bind("mag", QLatin1String(mag)));
        // Rows with only a reservation, such as Z1's 0, 0, 2, are filtered out to match the having
        // clause above. coalesce turns the null sum of a warehouse without rows into 0.
        const QStringList cached = sums(data::Sql("select count(*), coalesce(sum(kolicina),0), coalesce(sum(iznos),0)"
                                                  " from zaliha where kcgm=? and (kolicina<>0 or iznos<>0)",
                                                  {kcg() + u'#' + QLatin1String(mag)}));
        EXPECT_EQ(cached, fromDocuments) << mag;
    }

    // Nothing changed: the second rebuild writes no row.
    const quint64 stamp = data::writes::current();
    rebuildAll();
    EXPECT_TRUE(data::writes::unchangedSince(stamp, {QStringLiteral("zaliha")}));

    // A row whose item stopped moving reads 0, 0 and keeps its date.
    db().exec(QStringLiteral("delete l from dok2 l where l.itemno='T4'"));
    rebuild(QStringLiteral("A"));
    const Row t4 = cached("A", "T4");
    EXPECT_EQ(t4.kolicina, Currency());
    EXPECT_EQ(t4.iznos, Currency());
    // A deleted row would also read 0, 0 through cached(), but with a null date, so this check
    // proves the row is still there.
    EXPECT_EQ(t4.data, QDate(2025, 2, 1));
}

TEST_F(StockCacheRebuildTest, WarehousesThatHoldTheItemAndTheGroupWorkbook)
{
    rebuildAll();
    // Only a reservation in P1: not a warehouse that holds it.
    db().exec(data::Sql("insert into zaliha (knig, client, godina, mag, itemno, kolicina, rezerv, kcg, kcgm, kcgi, kcgmi, cmag)"
                        " values (1, 1, 2025, 'P1', 'X1', 0, 3, ?, ?, ?, ?, '1#1#P1')",
                        {kcg(), kcg() + QStringLiteral("#P1"), kcg() + QStringLiteral("#X1"), kcg() + QStringLiteral("#P1#X1")}));
    // B gets the lower red, which puts it ahead of A in the list below, against the alphabet.
    db().exec(QStringLiteral("update mag set mag_opis=concat('Магацин ', mag), red=if(mag='B',1,2)"));
    data::reopen(goods.Qkajgoima, {{"kcgi", kcg() + QStringLiteral("#X1")}});
    QStringList holds;
    for (goods.Qkajgoima.first(); !goods.Qkajgoima.eof(); goods.Qkajgoima.next())
        holds << data::F(goods.Qkajgoima, "mag")->asString() + u' ' + data::F(goods.Qkajgoima, "kolicina")->asCurrency().toString(0);
    EXPECT_EQ(holds, (QStringList{"B 2", "A 5"}));

    test::RecordingDesktop desktop;
    office::ScopedDesktop scoped(desktop);
    const QString path = dm.groupStockWorkbook(QStringLiteral("G1"), false);
    EXPECT_TRUE(path.endsWith(QStringLiteral("Kovra_ZalihaPoMagacini.xlsx")));
    office::SheetReader sheet = office::SheetReader::fromXlsx(path);
    auto row = [&sheet](int r) {
        QStringList cells;
        for (int col = 1; col <= 6; ++col)
            cells << sheet.text(r, col);
        return cells;
    };
    // The warehouses in the order first met: T4's A, then X1's B (by the
    // warehouses' order) and P1 with its 0.
    EXPECT_EQ(row(2), (QStringList{"", "", "", "Магацин A", "Магацин B", "Магацин P1"}));
    EXPECT_EQ(row(3), (QStringList{"Артикал", "Име на артиклот", "Вкупно", "A", "B", "P1"}));
    EXPECT_EQ(row(4), (QStringList{"T4", "Артикал T4", "1", "1", "", ""}));
    // An empty cell means no row in the cache, 0 a row without quantity: T4 has no row in P1, X1
    // has the reservation's. The total is 5 + 2 + 0 = 7.
    EXPECT_EQ(row(5), (QStringList{"X1", "Артикал X1", "7", "5", "2", "0"}));
}

TEST_F(StockCacheRebuildTest, FailureNamesTheWarehouseAndLeavesItAsItWas)
{
    rebuild(QStringLiteral("A"));
    // A rebuild that got through would raise X1 in A from 5 to 6, so the 5 read at the end shows
    // that nothing of it was kept.
    document(QStringLiteral("A"), QStringLiteral("prd"), 2, QDate(2025, 3, 1), {{"X1", "1", "1"}, {"Q7", "1", "1"}});
    // A column of the cache too short for the new item's key.
    db().exec(QStringLiteral("update dok2 set itemno=repeat('Q',20) where itemno='Q7'"));
    // The prefix 1#1#2025#A# takes 11 characters and the item 20, together 31, one more than the
    // 30 allowed here. X1's key has 13 and still fits, so the new item is the one that fails.
    db().exec(QStringLiteral("alter table zaliha modify kcgmi varchar(30) not null default ''"));
    try {
        rebuild(QStringLiteral("A"));
        // Not fatal, so the column below is widened again even when nothing was thrown.
        ADD_FAILURE() << "rebuilt";
    } catch (const goods::WarehouseRebuildError& e) {
        EXPECT_EQ(e.mag(), QStringLiteral("A"));
        EXPECT_TRUE(e.text().contains(QStringLiteral("магацин A"))) << e.text().toStdString();
    }
    db().exec(QStringLiteral("alter table zaliha modify kcgmi varchar(70) not null default ''"));
    EXPECT_EQ(cached("A", "X1").kolicina, c("5"));
}

} // namespace
} // namespace kovra::stockreports::testing
