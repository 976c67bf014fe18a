// The rules of a statement line while a reader fills it and when it is
// saved: partner from the counter account, what the partner brings, the
// references, the account on save; partners read from the server.

#include "money/statement_lines.h"
#include "money_fixture.h"

using namespace kovra;
using data::Dataset;

namespace {

// Fills statement lines field by field through a dataset and checks the partner and account they
// end up with. The fixture stores partners on the test server, loads them into the partner list,
// and sets official accounts, defaults and scheme rules. A line then goes through append(), where
// setting a field can already bring a partner, a name or an account, and post() chooses an account
// if none is there yet. Reading the account on both sides of post() tells the two stages apart.
// The tables are shared within a test, so the case loop empties them each time.
QString S(const Dataset& ds, const char* name) { return ds.fieldByName(QLatin1String(name))->asString(); }

class StatementLines : public test::MoneyTestBase {
protected:
    void SetUp() override
    {
        MoneyTestBase::SetUp();
        // Partners 8 and 9 hold the same account in different fields, which makes a look-up by it
        // ambiguous. Partner 6 has plice 1 and is the natural person of the cases; partner 7
        // brings its own account through raskonto.
        test::Scenario(test::db(), session())
            .partner(5, QStringLiteral("Бор Трговија"), {{"fir_smetka1", "210000000099887"}})
            .partner(6, QStringLiteral("Марко Марков"), {{"fir_dep2", "210000000055555"}, {"plice", 1}})
            .partner(7, QStringLiteral("Јасика"), {{"fir_smetka2", "210000000077777"}, {"raskonto", "2209"}})
            .partner(8, QStringLiteral("Липа"), {{"fir_smetka1", "210000000088888"}})
            .partner(9, QStringLiteral("Даб"), {{"fir_dep1", "210000000088888"}})
            .partner(10, QStringLiteral("Буџет"), {{"fir_smetka1", "100000000063095"}});
        // Must follow the scenario: the list is read from the server, so partners stored later
        // would not be in it.
        partners.load();
        // Partner 10 holds this very account, so a match exists and the official list has to win
        // over it.
        tables.setOfficialAccounts({QStringLiteral("100000000063095")});
        // The first default serves receiving lines and the second paying ones: partner 5 gets 1201
        // for 1000 received and 2201 for 300 paid out.
        rules.defaults = {QStringLiteral("1201"), QStringLiteral("2201")};
        // By position: payment code, reference, account when paying out, account when receiving,
        // partner number as text. The last rule has code 999 but is found by its reference on
        // lines with code 101.
        rules.rules = {
            {QStringLiteral("843"), QStringLiteral("KP-77"), QStringLiteral("4500"), QString(), QString()},
            {QStringLiteral("930"), QString(), QStringLiteral("2200"), QStringLiteral("1200"), QString()},
            {QStringLiteral("999"), QStringLiteral("PLAN2026"), QString(), QStringLiteral("1209"), QStringLiteral("5")},
        };
        rules.onPartner = [this](int firma) { current = firma; };
    }

    struct Line {
        QString smetka2;
        qint64 dolguva = 0;
        qint64 pobaruva = 0;
        QString sifra;
        QString povikuvanje;
        QString zadolz;
    };
    // Fills a line in the readers' order; the account as it was before the
    // line was saved goes to `unsaved`.
    void append(const Line& l, QString* unsaved = nullptr)
    {
        Dataset& t = tables.Mizvod2;
        t.append();
        // Goes before the counter account, which may bring a partner; a 0 set afterwards would
        // clear that partner's name again.
        t.fieldByName(QStringLiteral("firma"))->setAsInteger(0);
        t.fieldByName(QStringLiteral("smetka"))->setAsString(QStringLiteral("300000000012345"));
        t.fieldByName(QStringLiteral("opis1"))->setAsString(QStringLiteral("налогодавач"));
        t.fieldByName(QStringLiteral("smetka2"))->setAsString(l.smetka2);
        // Both amounts are set before the references, because the side decides what a reference
        // does: "PLAN2026 x" in povikuvanje gives 1209 with 500 received and nothing with 500 paid
        // out.
        t.fieldByName(QStringLiteral("dolguva"))->setAsCurrency(core::Currency::fromUnits(l.dolguva));
        t.fieldByName(QStringLiteral("pobaruva"))->setAsCurrency(core::Currency::fromUnits(l.pobaruva));
        t.fieldByName(QStringLiteral("data"))->setAsDate(QDate(2024, 3, 1));
        t.fieldByName(QStringLiteral("cel_doznaka"))->setAsString(QStringLiteral("уплата"));
        t.fieldByName(QStringLiteral("sifra"))->setAsString(l.sifra);
        t.fieldByName(QStringLiteral("povikuvanje"))->setAsString(l.povikuvanje);
        t.fieldByName(QStringLiteral("zadolz"))->setAsString(l.zadolz);
        t.fieldByName(QStringLiteral("red"))->setAsInteger(t.recordCount() + 1);
        // Must be read before post(), which may fill an empty account; afterwards the two stages
        // could not be told apart.
        if (unsaved)
            *unsaved = S(t, "konto");
        t.post();
    }

    // Members are initialised in the order of declaration, so the tables and partners have to
    // stand before the rules that are built from them.
    money::StatementTables tables;
    money::StatementPartners partners{test::db(), [] { return session(); }};
    money::StatementLineRules rules{tables, partners};
    int current = 0;
};

TEST_F(StatementLines, PartnersAndAccountsFollowTheLineAsItIsFilledAndSaved)
{
    struct Case {
        const char* name;
        Line line;
        int firma;
        QString fir_ime;
        QString unsaved;   // konto before the line is saved
        QString konto;     // and after
    };
    // For partner 6, code 930 first finds 1200 and the line is saved with 1205; partner 5 keeps
    // 1200. Partner 7 already has 2209 when the line is saved, so the same code changes nothing. A
    // line left without a partner gets no default, hence the empty accounts.
    const Case cases[] = {
        {"one partner holds the counter account: its default on save", {"210000000099887", 0, 1000, "101", "", ""}, 5,
         QStringLiteral("Бор Трговија"), QString(), QStringLiteral("1201")},
        {"paid out to it", {"210000000099887", 300, 0, "101", "", ""}, 5, QStringLiteral("Бор Трговија"), QString(),
         QStringLiteral("2201")},
        {"two partners hold it: none taken", {"210000000088888", 0, 1000, "101", "", ""}, 0, QString(), QString(), QString()},
        {"an official account gives no partner", {"100000000063095", 0, 1000, "101", "", ""}, 0, QString(), QString(), QString()},
        {"12 characters give no partner", {"210000000099", 0, 1000, "101", "", ""}, 0, QString(), QString(), QString()},
        {"the partner's own account at once", {"210000000077777", 0, 1000, "930", "", ""}, 7, QStringLiteral("Јасика"),
         QStringLiteral("2209"), QStringLiteral("2209")},
        {"a natural person's default", {"210000000055555", 0, 1000, "101", "", ""}, 6, QStringLiteral("Марко Марков"), QString(),
         QStringLiteral("1205")},
        {"a natural person's rule account ends in 5", {"210000000055555", 0, 1000, "930", "", ""}, 6,
         QStringLiteral("Марко Марков"), QString(), QStringLiteral("1205")},
        {"a company keeps the rule account", {"210000000099887", 0, 1000, "930", "", ""}, 5, QStringLiteral("Бор Трговија"),
         QString(), QStringLiteral("1200")},
        {"the payer's reference gives partner and account", {"", 0, 500, "101", "", "PLAN2026  za  mart"}, 5,
         QStringLiteral("Бор Трговија"), QStringLiteral("1209"), QStringLiteral("1209")},
        {"the payee's reference on a receiving line", {"", 0, 500, "101", "PLAN2026 x", ""}, 5,
         QStringLiteral("Бор Трговија"), QStringLiteral("1209"), QStringLiteral("1209")},
        {"the payee's reference on a paying line does nothing", {"", 500, 0, "101", "PLAN2026 x", ""}, 0, QString(),
         QString(), QString()},
        {"843 with its reference", {"", 800, 0, "843", "", " KP-77 "}, 0, QString(), QString(), QStringLiteral("4500")},
        {"843 with another reference", {"", 800, 0, "843", "", "KP-78"}, 0, QString(), QString(), QString()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        tables.emptyAll();
        QString unsaved;
        append(c.line, &unsaved);
        EXPECT_EQ(tables.Mizvod2.fieldByName(QStringLiteral("firma"))->asInteger(), c.firma);
        EXPECT_EQ(S(tables.Mizvod2, "fir_ime"), c.fir_ime);
        EXPECT_EQ(unsaved, c.unsaved);
        EXPECT_EQ(S(tables.Mizvod2, "konto"), c.konto);
    }
}

TEST_F(StatementLines, ReferencesAreStoredWithSingleBlanksAndAPartnerOfNoneClearsTheName)
{
    // The line receives money and has no account yet when povikuvanje is set, the state in which
    // money::referenceRule applies a payee's reference.
    append({QStringLiteral("210000000099887"), 0, 1000, QStringLiteral("101"), QStringLiteral("a  b    c"),
            QStringLiteral("x  y")});
    EXPECT_EQ(S(tables.Mizvod2, "zadolz"), QStringLiteral("x y"));
    EXPECT_EQ(S(tables.Mizvod2, "povikuvanje"), QStringLiteral("a b c"));
    // The callback reported the partner found by the counter account; neither reference names a
    // rule that would replace it.
    EXPECT_EQ(current, 5);
    tables.Mizvod2.edit();
    tables.Mizvod2.fieldByName(QStringLiteral("firma"))->setAsInteger(0);
    EXPECT_EQ(S(tables.Mizvod2, "fir_ime"), QString());
    tables.Mizvod2.post();
}

} // namespace
