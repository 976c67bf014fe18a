// Shop-floor check-in of furniture orders: the split of a read code, the
// readings into time cards (start, end, repeat, bad codes), the operations
// of an order from the catalogue, the check-in sheet with its codes and the
// analysis of starts and ends by tens of operations.

#include "production_fixture.h"

#include "production/checkin.h"
#include "report/exports.h"
#include "report/prepared.h"

#include <QFile>
#include <QTemporaryDir>

namespace kovra::test {
namespace {

using production::Checkin;
using production::CheckinCode;
using production::splitCheckinCode;

// The order code is taken from between the two slashes, and without it the mark is not read
// either. A first part that is no number gives operation 0 but the rest is still filled.
TEST(CheckinCodeSplit, PartsOfTheCode)
{
    struct Case {
        const char* code;
        int operacija;
        const char* orderno;
        int bala;
        const char* pocetok;
        const char* kraj;
    };
    // Mark 1 means a start; the other marks tried here, 2 and the unreadable "a", count as an end,
    // the latter with bala 0.
    const Case cases[] = {
        {"12/15926-16CS/1", 12, "15926-16CS", 1, "POC", ""},
        {"12/15926-16CS/2", 12, "15926-16CS", 2, "", "KRAJ"},
        {"12/15926-16CS/ 1 ", 12, "15926-16CS", 1, "POC", ""},   // blanks around the mark
        {"12/15926-16CS", 12, "", 0, "", ""},                    // no second "/": only the operation
        {"/15926-16CS/1", 0, "", 0, "", ""},                     // a leading "/" fills nothing
        {"12//1", 12, "", 0, "", ""},                            // empty order code
        {"x/7-24P/1", 0, "7-24P", 1, "POC", ""},                 // not a number: operation 0
        {"20/7-24P/a", 20, "7-24P", 0, "", "KRAJ"},
        {"", 0, "", 0, "", ""},
    };
    for (const Case& c : cases) {
        const CheckinCode got = splitCheckinCode(QString::fromLatin1(c.code));
        EXPECT_EQ(got.operacija, c.operacija) << c.code;
        EXPECT_EQ(got.orderno, QLatin1String(c.orderno)) << c.code;
        EXPECT_EQ(got.bala, c.bala) << c.code;
        EXPECT_EQ(got.pocetok, QLatin1String(c.pocetok)) << c.code;
        EXPECT_EQ(got.kraj, QLatin1String(c.kraj)) << c.code;
    }
}

class CheckinTest : public ProductionTestBase {
protected:
    void SetUp() override
    {
        ProductionTestBase::SetUp();
        // The partner has to exist before the orders, because order() takes cfirma from this row.
        Scenario(db()).partner(5, QStringLiteral("Дом ДООЕЛ"), {{"fir_mesto", QStringLiteral("Битола")}});
        db().exec(data::Sql("insert into rn_operacii (knig, client, operacija, opis) values (1,1,10,'Сечење'),"
                            " (1,1,20,'Кантирање'), (1,1,30,'Монтажа')"));
        // One active and one finished order, so that both settings of the analysis have something
        // to find.
        order("7-24P", "2025-03-01", 1);
        order("8-24P", "2025-03-10", 0);
    }

    static void order(const char* orderno, const char* start, int aktiven)
    {
        // An insert from a select on firmi: if partner 5 were missing, it would add no row and
        // raise no error. The number norderno is the part before the dash, 7 for "7-24P", and
        // corderno is the key "1#1#2025#7-24P".
        db().exec(data::Sql("insert into rn_nalog (knig, client, godina, rn_vid, norderno, orderno, corderno, firma, cfirma,"
                            " objekt, data_start, aktiven) select 1,1,2025,'P',?,?,?,5,cfirma,'Кујна',?,? from firmi where firma=5",
                            {QString::fromLatin1(orderno).section(u'-', 0, 0).toInt(), QString::fromLatin1(orderno),
                             QStringLiteral("1#1#2025#") + QLatin1String(orderno), QString::fromLatin1(start), aktiven}));
    }

    // Sends one reading through a fresh Checkin and returns its answer: "Ok" for a new card, "ima"
    // for a repeated one, "No" for a code that cannot be used.
    QString scan(const char* code, const char* when)
    {
        return Checkin(db(), m_session)
            .scan(QString::fromLatin1(code), QDateTime::fromString(QString::fromLatin1(when), Qt::ISODate))
            .dobar;
    }

    static int cards() { return db().scalar(data::Sql("select count(*) from tex_kartoni")).toInt(); }
};

TEST_F(CheckinTest, ReadingsMakeOneCardPerMark)
{
    struct Step {
        const char* code;
        const char* dobar;
        int cards;
    };
    // The steps build on one another: the last number is the count of all cards so far, so a
    // refused or repeated reading has to leave it as it was. An operation and a mark other than 0
    // are required, as is an order code.
    const Step steps[] = {
        {"20/7-24P/1", "Ok", 1},
        {"20/7-24P/1", "ima", 1},     // the same mark again
        {"20/7-24P/2", "Ok", 2},
        {"/7-24P/1", "No", 2},
        {"20//1", "No", 2},
        {"0/7-24P/1", "No", 2},
        {"20/7-24P/0", "No", 2},
        {"20/7-24P/3", "Ok", 3},
        {"95/7-24P/1", "Ok", 4},
        {"20/99-30X/1", "Ok", 5},     // the order code is not looked up
    };
    for (const Step& s : steps) {
        EXPECT_EQ(scan(s.code, "2025-03-02T08:15:00"), QLatin1String(s.dobar)) << s.code;
        EXPECT_EQ(cards(), s.cards) << s.code;
    }
    // Sorted by mark, the start card comes first and the end card second. The two "is null"
    // columns give 0 where a time was stored.
    auto rs = db().query(data::Sql("select corderno, godina, pocetok is null, kraj is null, tvreme, barkod from tex_kartoni"
                                   " where (orderno='7-24P') and (operacija=20) order by bala"));
    ASSERT_TRUE(rs.next());
    EXPECT_EQ(rs.value(0).toString(), QStringLiteral("1#1#2025#7-24P"));
    EXPECT_EQ(rs.value(1).toInt(), 2025);
    EXPECT_EQ(rs.value(2).toInt(), 0);   // start card: pocetok set
    EXPECT_EQ(rs.value(3).toInt(), 1);
    EXPECT_EQ(rs.value(4).toDateTime(), QDateTime(QDate(2025, 3, 2), QTime(8, 15)));
    EXPECT_EQ(rs.value(5).toString(), QStringLiteral("20/7-24P/1"));
    ASSERT_TRUE(rs.next());
    EXPECT_EQ(rs.value(2).toInt(), 1);   // end card: kraj set, pocetok empty
    EXPECT_EQ(rs.value(3).toInt(), 0);
}

TEST_F(CheckinTest, ReadingNeedsTheProductionRight)
{
    // This session has the right "f02" alone, which is not enough for a reading; the exception has
    // to come before a card is written.
    const data::Session viewer = session({"f02"});
    EXPECT_THROW(Checkin(db(), viewer).scan(QStringLiteral("20/7-24P/1"), QDateTime::currentDateTime()),
                 core::KovraError);
    EXPECT_EQ(cards(), 0);
}

TEST_F(CheckinTest, OperationsFromTheCatalogueOnceEach)
{
    production::ChangeSwitches sw;
    sw.mozePromeni = true;
    const QString order = QStringLiteral("1#1#2025#7-24P");
    // Operation 20 is put on the order beforehand with its own position, to show that existing
    // rows are neither doubled nor renumbered.
    db().exec(data::Sql("insert into rn_oper2 (knig, client, orderno, corderno, operacija, red) values (1,1,'7-24P',?,20,5)",
                        {order}));
    EXPECT_EQ(Checkin(db(), m_session).addAllOperations(order, sw), 2);
    // Calling it again adds nothing, since all three operations are there by now.
    EXPECT_EQ(Checkin(db(), m_session).addAllOperations(order, sw), 0);
    // The row inserted by hand keeps position 5 and its empty keys. The added ones get positions
    // 10 and 20 and keys made of the order key or "1#1" followed by the operation.
    EXPECT_EQ(text("select group_concat(concat(operacija, ':', red, ':', cnoper, ':', coper) order by red separator ' ')"
                   " from rn_oper2"),
              QStringLiteral("20:5:: 10:10:1#1#2025#7-24P#10:1#1#10 30:20:1#1#2025#7-24P#30:1#1#30"));
    // Without "Може промени" the order is not changed.
    db().exec(data::Sql("delete from rn_oper2"));
    EXPECT_THROW(Checkin(db(), m_session).addAllOperations(order, production::ChangeSwitches{}), core::KovraError);
    EXPECT_EQ(db().scalar(data::Sql("select count(*) from rn_oper2")).toInt(), 0);
}

TEST_F(CheckinTest, SheetPrintsAStartAndAnEndCodePerOperation)
{
    production::ChangeSwitches sw;
    sw.mozePromeni = true;
    const QString order = QStringLiteral("1#1#2025#7-24P");
    Checkin checkin(db(), m_session);
    checkin.addAllOperations(order, sw);
    const auto rows = checkin.sheet(order);
    // One row for each operation of the catalogue, in the order 10, 20, 30, so rows[1] is
    // operation 20.
    ASSERT_EQ(rows.size(), 3);
    EXPECT_EQ(rows[1].operacija, 20);
    EXPECT_EQ(rows[1].imeoperacija, QStringLiteral("Кантирање"));
    // The codes have the form that scan() reads: operation, order and mark, with 1 for the start
    // and 2 for the end.
    EXPECT_EQ(rows[1].barkod1, QStringLiteral("20/7-24P/1"));
    EXPECT_EQ(rows[1].barkod2, QStringLiteral("20/7-24P/2"));

    report::Report rep = checkin.sheetReport(order);
    const report::PreparedReport prepared = rep.prepare();
    ASSERT_EQ(prepared.pageCount(), 1);
    const QString page = prepared.pageText(0).join(u'\n');
    for (const char* t : {"Евиденција на извршени операции", "7-24P", "Дом ДООЕЛ", "Кујна", "Почеток на операцијата",
                          "Крај на операцијата", "Кантирање", "Оператор:"})
        EXPECT_TRUE(page.contains(QString::fromUtf8(t))) << t;
    // Each of the three operations prints two codes as pictures, hence six.
    int codes = 0;
    for (const auto& item : prepared.pages[0].items)
        codes += item.kind == report::PreparedItem::Kind::Image ? 1 : 0;
    EXPECT_EQ(codes, 6);
    EXPECT_EQ(prepared.images.size(), 6u);   // every code differs

    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("cekiranje.pdf"));
    ASSERT_TRUE(report::exportPdf(rep, pdf));
    QFile f(pdf);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_TRUE(f.read(5).startsWith("%PDF"));
    if (const QByteArray shot = qgetenv("KOVRA_SHOT_DIR"); !shot.isEmpty()) {
        // QFile::copy does not overwrite an existing file, so the picture of an earlier run is
        // removed first.
        QFile::remove(QString::fromLocal8Bit(shot) + QStringLiteral("/frxRMoper2.pdf"));
        QFile::copy(pdf, QString::fromLocal8Bit(shot) + QStringLiteral("/frxRMoper2.pdf"));
    }
}

TEST_F(CheckinTest, AnalysisByTensOfOperations)
{
    // The readings are entered out of operation order, so the cells have to follow from the
    // operation and the mark and not from the sequence of reading.
    scan("20/7-24P/1", "2025-03-01T08:00:00");
    scan("20/7-24P/2", "2025-03-02T16:00:00");
    scan("25/7-24P/1", "2025-03-04T09:00:00");   // shares op21 with 20 and is later
    scan("20/7-24P/3", "2025-03-05T10:00:00");   // mark 3: not shown
    scan("95/7-24P/1", "2025-03-06T10:00:00");   // past 89: not shown
    scan("10/7-24P/1", "2025-03-01T07:00:00");
    scan("80/8-24P/2", "2025-03-11T07:00:00");

    Checkin checkin(db(), m_session);
    // Eight titles for the tens 10 to 80. The catalogue has three operations, so the other five
    // stay empty.
    const QStringList titles = checkin.analysisTitles();
    EXPECT_EQ(titles, (QStringList{QStringLiteral("Сечење"), QStringLiteral("Кантирање"), QStringLiteral("Монтажа"), {},
                                   {}, {}, {}, {}}));
    // The dates limit the start of the order and not the time of the readings; the flag picks
    // active orders or finished ones.
    const auto active = checkin.analysis(QStringLiteral("P"), true, QDate(2025, 1, 1), QDate(2025, 12, 31));
    ASSERT_EQ(active.size(), 1);
    EXPECT_EQ(active[0].orderno, QStringLiteral("7-24P"));
    EXPECT_EQ(active[0].data, QDate(2025, 3, 1));
    EXPECT_EQ(active[0].opis, QStringLiteral("Дом ДООЕЛ Битола"));
    // Each ten has two cells, start then end, so operation 20 fills cells 2 and 3. Operation 25
    // falls into the same ten, and its later start of 4 March replaces that of 1 March; the end of
    // 2 March stays. Cells not listed are empty strings.
    const std::array<QString, 16> expected{QStringLiteral("01-03"), {}, QStringLiteral("04-03"), QStringLiteral("02-03")};
    EXPECT_EQ(active[0].cells, expected);

    const auto finished = checkin.analysis(QStringLiteral("P"), false, QDate(2025, 1, 1), QDate(2025, 12, 31));
    ASSERT_EQ(finished.size(), 1);
    // An end for operation 80 lands in the last cell: (8 - 1) * 2 + 1 = 15.
    EXPECT_EQ(finished[0].cells[15], QStringLiteral("11-03"));
    // Another kind or a period without starts lists nothing.
    EXPECT_TRUE(checkin.analysis(QStringLiteral("S"), true, QDate(2025, 1, 1), QDate(2025, 12, 31)).isEmpty());
    // The order starts on 1 March, so a period from 2 March leaves it out although it has readings
    // on later days.
    EXPECT_TRUE(checkin.analysis(QStringLiteral("P"), true, QDate(2025, 3, 2), QDate(2025, 12, 31)).isEmpty());
}

} // namespace
} // namespace kovra::test
