// The one-partner open-items walk as the year-end transfer runs it: the
// previous year's lines of one partner up to 31 December, overpayments
// spread when the client asks, the payable side's currency rest, and only
// the items of the balance row's currency.

#include "books_fixture.h"
#include "ledger/openitems/openitems.h"

#include <functional>

namespace kovra::test {
namespace {

// Runs the walk by itself, without the transfer, so a wrong item can be told from a wrong opening
// line. The journal helpers are public in BooksBase, which lets the functions of the cases call
// them on the fixture.
class YearEndWalkTest : public ::testing::Test, public BooksBase {
protected:
    void SetUp() override
    {
        wipeTables();
        setUpBooks();
    }

    // MFtemp after the walk, "konto|text|saldo120|saldo220|marker|due|doc".
    QStringList walk(int firma, bool spread, const QString& svaluta = QStringLiteral("EUR"))
    {
        // The walk reads the year of the session it is given. A copy is set to 2024 so that the
        // fixture's own session stays in 2025.
        data::Session source = session;
        source.godina = 2024;
        ledger::OpenItems engine(*openitems, source);
        ledger::OpenItemsSettings s;
        s.partner = firma;
        s.stateDate = D24(12, 31);
        ledger::PartnerWalkOptions w;
        w.spread = spread;
        // Lets a payable item that is settled in denars stay in the list while part of its
        // currency is still open; the last case of the table rests on this.
        w.payableCurrencyRest = true;
        w.linksOfBlockOnly = true;
        w.onlyCurrency = svaluta;
        // The walk returns nothing here: its items are left in MFtemp of the open-items module,
        // and the loop below reads them from there.
        engine.kup120220a(s, w);
        QStringList rows;
        data::MemTable& t = openitems->MFtemp;
        // Reads a field of the current row, so the values change as the loop moves the cursor;
        // nothing is held over from one row to the next.
        auto f = [&t](const char* n) { return t.fieldByName(QLatin1String(n)); };
        for (t.first(); !t.eof(); t.next())
            rows << QStringList{f("konto120")->asString(), f("faktura120")->asString(),
                                f("saldo120")->asCurrency().toString(2), f("saldo220")->asCurrency().toString(2),
                                f("del1")->asString(), f("data1")->asDate().toString("dd-MM-yyyy"),
                                f("dt1")->asDate().toString("dd-MM-yyyy")}
                        .join(u'|');
        return rows;
    }
};

// firma stands last with a default, so the cases of partner 5 leave it out and the payable ones
// end with 7.
struct WalkCase {
    const char* name;
    int f_otvoreni;
    bool spread;
    std::function<void(YearEndWalkTest&)> given;
    QStringList expected;
    int firma = 5;
};

TEST_F(YearEndWalkTest, CasesOfTheWalk)
{
    const QString c1200 = QStringLiteral("1200");
    const std::vector<WalkCase> cases = {
        {"three invoices and a payment of 250",
         0,
         false,
         [&](YearEndWalkTest& t) {
             // The payment goes to the oldest invoices first: 250 - 100 closes Ф-1 and the
             // remaining 150 is taken from Ф-2, leaving 50 with the marker "ост". Ф-3 is untouched
             // and has no marker.
             t.line({5, c1200, D24(1, 10), 100, 0, QStringLiteral("Ф-1")});
             t.line({5, c1200, D24(2, 10), 200, 0, QStringLiteral("Ф-2")});
             t.line({5, c1200, D24(3, 10), 300, 0, QStringLiteral("Ф-3")});
             t.line({5, c1200, D24(4, 1), 0, 250, QStringLiteral("Уплата")});
         },
         {"1200|Ф-2|50.00|0.00|ост|10-02-2024|10-02-2024", "1200|Ф-3|300.00|0.00||10-03-2024|10-03-2024"}},
        {"paid up to 0.40: settled",
         0,
         false,
         [&](YearEndWalkTest& t) {
             // 100 - 99.60 leaves 0.40, which counts as settled and gives no row. The next case
             // leaves 0.60 and keeps its row, so the two hold the limit from both sides.
             t.line({5, c1200, D24(1, 10), 100, 0, QStringLiteral("Ф-1")});
             t.line({5, c1200, D24(2, 1), 0, 99.60, QStringLiteral("Уплата")});
         },
         {}},
        {"paid up to 0.60: the rest stays",
         0,
         false,
         [&](YearEndWalkTest& t) {
             t.line({5, c1200, D24(1, 10), 100, 0, QStringLiteral("Ф-1")});
             t.line({5, c1200, D24(2, 1), 0, 99.40, QStringLiteral("Уплата")});
         },
         {"1200|Ф-1|0.60|0.00|ост|10-01-2024|10-01-2024"}},
        {"an overpayment of 80 is dated at the run",
         0,
         false,
         [&](YearEndWalkTest& t) {
             // 100 - 180 = -80. The surplus belongs to no invoice, so it has no due or document
             // date of its own and takes the fixed day of the fixture for both.
             t.line({5, c1200, D24(1, 10), 100, 0, QStringLiteral("Ф-1")});
             t.line({5, c1200, D24(2, 1), 0, 180, QStringLiteral("Уплата")});
         },
         {"1200|Преплата|-80.00|0.00||10-01-2025|10-01-2025"}},
        {"link mode with spreading: the link item keeps 20",
         1,
         true,
         [&](YearEndWalkTest& t) {
             // In link mode the item is named by its link, F-1, and not by the text of the line.
             // The payment has no link, and it is the spreading that sets it against the item: 100
             // - 80 = 20.
             t.line({5, c1200, D24(1, 10), 100, 0, QStringLiteral("Фактура F-1"), {}, QStringLiteral("F-1")});
             t.line({5, c1200, D24(2, 1), 0, 80, QStringLiteral("Уплата")});
         },
         {"1200|F-1|20.00|0.00|ост|10-01-2024|10-01-2024"}},
        {"link mode without spreading: both stay",
         1,
         false,
         [&](YearEndWalkTest& t) {
             // The same two lines as before, without spreading. The rows still add up to 20, but
             // the payment without a link stays as an overpayment of its own.
             t.line({5, c1200, D24(1, 10), 100, 0, QStringLiteral("Фактура F-1"), {}, QStringLiteral("F-1")});
             t.line({5, c1200, D24(2, 1), 0, 80, QStringLiteral("Уплата")});
         },
         {"1200|F-1|100.00|0.00||10-01-2024|10-01-2024", "1200|Преплата|-80.00|0.00||10-01-2025|10-01-2025"}},
        {"link F-12 paid in full",
         1,
         false,
         [&](YearEndWalkTest& t) {
             // Both lines carry the link F-12, so they cancel within the item and no spreading is
             // needed to close it.
             t.line({5, c1200, D24(5, 5), 100, 0, QStringLiteral("Ф F-12"), D24(6, 4), QStringLiteral("F-12")});
             t.line({5, c1200, D24(6, 1), 0, 100, QStringLiteral("Уплата"), {}, QStringLiteral("F-12")});
         },
         {}},
        {"link F-12 with 30 open takes the invoice line's dates",
         1,
         false,
         [&](YearEndWalkTest& t) {
             // 100 - 70 = 30. The item is due on 4 June and dated 5 May like the invoice line; the
             // date of the payment, 1 June, must not get in.
             t.line({5, c1200, D24(5, 5), 100, 0, QStringLiteral("Ф F-12"), D24(6, 4), QStringLiteral("F-12")});
             t.line({5, c1200, D24(6, 1), 0, 70, QStringLiteral("Уплата"), {}, QStringLiteral("F-12")});
         },
         {"1200|F-12|30.00|0.00||04-06-2024|05-05-2024"}},
        {"items of another currency are left out",
         0,
         false,
         [&](YearEndWalkTest& t) {
             // The dollar invoice is open too, but the walk was asked for EUR. The transfer
             // handles balances by currency, so its items have to be separated in the same way.
             t.line({5, c1200, D24(1, 10), 100, 0, QStringLiteral("Ф-1")});
             t.line({5, c1200, D24(1, 11), 615, 0, QStringLiteral("Ф-USD"), {}, {}, QStringLiteral("USD"), 10});
         },
         {"1200|Ф-1|100.00|0.00||10-01-2024|10-01-2024"}},
        {"a payable account gives positive amounts in saldo220",
         0,
         false,
         [&](YearEndWalkTest& t) {
             // A payable is credited first, so the signs turn round: 400 - 100 = 300 is a positive
             // rest, and saldo120 stays 0.
             t.line({7, QStringLiteral("2200"), D24(3, 1), 0, 400, QStringLiteral("Ф-9")});
             t.line({7, QStringLiteral("2200"), D24(3, 20), 100, 0, QStringLiteral("Плаќање")});
         },
         {"2200|Ф-9|0.00|300.00|ост|01-03-2024|01-03-2024"},
         7},
        {"a payable invoice paid in denars with a currency rest stays open",
         0,
         false,
         [&](YearEndWalkTest& t) {
             // In denars 615 - 615 = 0, while in currency 10 - 5 = 5 is still owed. The row
             // therefore stays with both denar balances at 0.00.
             t.line({7, QStringLiteral("2200"), D24(3, 1), 0, 615, QStringLiteral("Ф-10"), {}, {}, QStringLiteral("EUR"), 0, 10});
             t.line({7, QStringLiteral("2200"), D24(3, 20), 615, 0, QStringLiteral("Плаќање"), {}, {}, QStringLiteral("EUR"), 5});
         },
         {"2200|Ф-10|0.00|0.00|ост|01-03-2024|01-03-2024"},
         7},
    };
    for (const WalkCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Just the journal is emptied between cases; the accounts and partners stay. Lines left
        // from an earlier case would be walked again and change the rows.
        db().exec(QStringLiteral("delete from gkniga"));
        clientOptions(c.f_otvoreni);
        c.given(*this);
        EXPECT_EQ(walk(c.firma, c.spread), c.expected);
    }
}

} // namespace
} // namespace kovra::test
