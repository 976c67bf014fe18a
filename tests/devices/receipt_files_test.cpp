/*
 * Checks the bytes that the receipt-file writers make from a FiskStavki and a ReceiptContext. Two
 * tables pair the writers with a name, and that name selects the golden file as well as the sample
 * and the context the writer accepts. The golden test compares whole files; the other tests each
 * pin one aspect, such as payment lines, amount texts, cleaned names, sequence characters and
 * missing settings. KOVRA_SOURCE_DIR must point to the source tree, because the golden files are
 * read from there.
 */
#include "core/codepage.h"
#include "devices/receipt_files.h"

#include <QFile>

#include <gtest/gtest.h>

using namespace kovra::devices;
using kovra::core::Codepage;
using kovra::core::Currency;

namespace {

// The text uses a full stop as decimal sign, also in cases that expect a comma in the output.
Currency c(const char* text)
{
    return Currency::fromString(QString::fromLatin1(text));
}

// The receipt of every golden file: Leb 2 x 35 and Sok 1 x 60.5 less 10 %.
FiskStavki sample(qint32 tax1 = 192, qint32 tax2 = 194)
{
    FiskStavki a;
    a.append(QStringLiteral("Leb"), QStringLiteral("0"), tax1, c("2"), c("35"), c("0"));
    a.append(QStringLiteral("Sok"), QStringLiteral("1"), tax2, c("1"), c("60.5"), c("10"));
    return a;
}

// Fills every setting used here, so a test for a missing one starts from this context and clears
// or replaces just that.
ReceiptContext context(const QString& password = QStringLiteral("4321"))
{
    ReceiptContext ctx;
    ctx.operatorPassword = password;
    ctx.voidPasswordPrefix = QStringLiteral("765");
    ctx.shift = QStringLiteral("2");
    // Equals the 81 in cash and 50 by card of the golden test. It is not the sum of the sample
    // after discount, which is 70 + 54.45 = 124.45.
    ctx.billTotal = 131;
    return ctx;
}

QByteArray golden(const QString& name)
{
    // Opened without text mode, so the CRLF line ends are compared as they are. If the file cannot
    // be opened, the check fails and empty bytes are returned; an ASSERT could not be used in a
    // function that returns a value.
    QFile f(qEnvironmentVariable("KOVRA_SOURCE_DIR") + QStringLiteral("/tests/devices/golden/") + name + QStringLiteral(".txt"));
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << qPrintable(f.fileName());
    return f.readAll();
}

using RegularWriter = QByteArray (*)(Currency, Currency, const FiskStavki&, const ReceiptContext&);
using VoidWriter = QByteArray (*)(const FiskStavki&, const ReceiptContext&);

// The name has several uses: golden file name, search key in ItemNamesNeverAddLines, and prefix
// for sampleFor and contextFor. A new writer therefore needs a golden file of exactly this name.
struct RegularCase {
    const char* name;
    RegularWriter write;
};
// Void writers take no cash or card amount, so they need a function type and a table of their own.
struct VoidCase {
    const char* name;
    VoidWriter write;
};

const RegularCase kRegular[] = {
    {"Redovna_sm_text", Redovna_sm_text}, {"David_redovna", David_redovna},       {"DavidS_redovna", DavidS_redovna},
    {"SY55_redovna", SY55_redovna},       {"Vardarec_redovna", Vardarec_redovna}, {"Severec_redovna", Severec_redovna},
    {"Viking_redovna", Viking_redovna},
};
const VoidCase kVoid[] = {
    {"Storno_sm_text", Storno_sm_text}, {"David_Storno", David_Storno},       {"DavidS_Storno", DavidS_Storno},
    {"SY55_Storno", SY55_Storno},       {"Vardarec_Storno", Vardarec_Storno}, {"Severec_Storno", Severec_Storno},
    {"Viking_Storno", Viking_Storno},
};

bool isSY55(const char* name)
{
    return QByteArray(name).startsWith("SY55");
}
// The capital S matters: David_redovna and David_Storno have an underscore in that place and do
// not match.
bool isDavidS(const char* name)
{
    return QByteArray(name).startsWith("DavidS");
}

// The SY55 writers get the tax numbers 1 and 3 where the others get 192 and 194.
FiskStavki sampleFor(const char* name)
{
    return isSY55(name) ? sample(1, 3) : sample();
}
// The DavidS writers get the operator password 1. With the usual 4321 DavidS_Storno stops with an
// error, as MissingSettingsStopTheWriterNamingThem shows.
ReceiptContext contextFor(const char* name)
{
    return isDavidS(name) ? context(QStringLiteral("1")) : context();
}

// What follows the last item line (the one of "Sok").
QString afterItems(const QByteArray& bytes)
{
    const QString text = kovra::core::fromCodepage(bytes, Codepage::Cp1251);
    // The name may stand in the file as given or in Cyrillic capitals, so both are tried.
    // Searching from the end finds the item line itself, and the first CRLF after it is where the
    // tail begins.
    qsizetype at = text.lastIndexOf(QStringLiteral("Sok"));
    if (at < 0)
        at = text.lastIndexOf(QStringLiteral("СОК"));
    return text.mid(text.indexOf(QStringLiteral("\r\n"), at) + 2);
}

} // namespace

TEST(ReceiptFiles, EveryWriterMatchesItsGoldenFile)
{
    for (const RegularCase& w : kRegular) {
        // The pf500.in example names no payment; the others pay by card and in cash.
        const bool example = QByteArray(w.name) == "Redovna_sm_text";
        // Cash comes first and card second. Both have the same type, so the compiler would not
        // notice a swap.
        const QByteArray out = w.write(example ? Currency() : c("81"), example ? Currency() : c("50"), sampleFor(w.name),
                                       contextFor(w.name));
        EXPECT_EQ(out, golden(QString::fromLatin1(w.name))) << w.name;
    }
    for (const VoidCase& w : kVoid)
        EXPECT_EQ(w.write(sampleFor(w.name), contextFor(w.name)), golden(QString::fromLatin1(w.name))) << w.name;
}

// The whole tail after the last item is compared, so a closing line too many or too few fails as
// well as a wrong payment.
TEST(ReceiptFiles, PaymentLinesByCardCashOrNeither)
{
    struct Case {
        RegularWriter write;
        const char* name;
        const char* cash;
        const char* card;
        QString tail;
    };
    // With both amounts the card line precedes the cash line. With neither, David, DavidS and SY55
    // still write one payment line, without an amount. Vardarec ends in the same #G line for 81 in
    // cash as for nothing, and Viking writes a line for cash but none for card.
    const Case cases[] = {
        {Redovna_sm_text, "Redovna_sm_text", "0", "50", QStringLiteral("&5\tD50\r\n%8\r\n\r\n")},
        {Redovna_sm_text, "Redovna_sm_text", "81", "0", QStringLiteral("$5\tP81\r\n%8\r\n\r\n")},
        {Redovna_sm_text, "Redovna_sm_text", "81", "50", QStringLiteral("&5\tD50\r\n$5\tP81\r\n%8\r\n\r\n")},
        {David_redovna, "David_redovna", "0", "0", QStringLiteral("&5\t\r\n%8\r\n\r\n")},
        {David_redovna, "David_redovna", "0", "50", QStringLiteral("&5Платил \tC50\r\n%8\r\n\r\n")},
        {DavidS_redovna, "DavidS_redovna", "81", "0", QStringLiteral("$5Платил \tP81\r\n%8\r\n\r\n")},
        {DavidS_redovna, "DavidS_redovna", "0", "0", QStringLiteral("&5\t\r\n%8\r\n\r\n")},
        {SY55_redovna, "SY55_redovna", "0", "0", QStringLiteral("^50\t\t\r\n%8\r\n")},
        {SY55_redovna, "SY55_redovna", "81", "0", QStringLiteral("$50\t81\t\r\n%8\r\n")},
        {Vardarec_redovna, "Vardarec_redovna", "81", "0", QStringLiteral("#G\r\n")},
        {Vardarec_redovna, "Vardarec_redovna", "0", "0", QStringLiteral("#G\r\n")},
        {Viking_redovna, "Viking_redovna", "0", "50", QString()},
        {Viking_redovna, "Viking_redovna", "12.5", "0", QStringLiteral("$$$$$12.5\r\n")},
    };
    for (const Case& k : cases)
        EXPECT_EQ(afterItems(k.write(c(k.cash), c(k.card), sampleFor(k.name), contextFor(k.name))), k.tail)
            << k.name << " cash " << k.cash << " card " << k.card;
}

TEST(ReceiptFiles, AmountTexts)
{
    struct Case {
        const char* amount;
        QChar point;
        QString plain, sr, srv;
    };
    // Only the plain text follows the given decimal sign. The last column fills up whole numbers
    // alone: 4 becomes 4.00, but 4.5 stays 4.5 and 0.0001 keeps its four decimals.
    const Case cases[] = {
        {"1000", u'.', QStringLiteral("1000"), QStringLiteral("1000"), QStringLiteral("1000.00")},
        {"12.25", u'.', QStringLiteral("12.25"), QStringLiteral("12.25"), QStringLiteral("12.25")},
        {"4.5", u',', QStringLiteral("4,5"), QStringLiteral("4.5"), QStringLiteral("4.5")},
        {"4", u',', QStringLiteral("4"), QStringLiteral("4"), QStringLiteral("4.00")},
        {"-12.5", u',', QStringLiteral("-12,5"), QStringLiteral("-12.5"), QStringLiteral("-12.5")},
        {"0.0001", u'.', QStringLiteral("0.0001"), QStringLiteral("0.0001"), QStringLiteral("0.0001")},
        {"0", u'.', QStringLiteral("0"), QStringLiteral("0"), QStringLiteral("0.00")},
    };
    for (const Case& k : cases) {
        EXPECT_EQ(amountText(c(k.amount), k.point), k.plain) << k.amount;
        EXPECT_EQ(sr(c(k.amount), k.point), k.sr) << k.amount;
        EXPECT_EQ(srv(c(k.amount), k.point), k.srv) << k.amount;
    }
}

TEST(ReceiptFiles, CommaWorkstationKeepsItsSeparatorInTheDiscountOnly)
{
    FiskStavki a;
    a.append(QStringLiteral("Sok"), {}, 194, c("1.5"), c("60.5"), c("12.5"));
    ReceiptContext ctx = context();
    ctx.decimalPoint = u',';
    const QString out = kovra::core::fromCodepage(Redovna_sm_text({}, {}, a, ctx), Codepage::Cp1251);
    // The full stop stays in 60.5 and 1.5, while the discount of 12.5 becomes -12,5. The first
    // comma therefore separates the discount and the second is its decimal sign. Tax number 194
    // appears as В, its character in CP1251.
    EXPECT_TRUE(out.contains(QStringLiteral("\r\n11Sok\tВ60.5*1.5,-12,5\r\n"))) << qPrintable(out);
    // Severec writes the same discount part.
    const QString vs = kovra::core::fromCodepage(Severec_redovna({}, {}, a, ctx), Codepage::Cp1251);
    EXPECT_TRUE(vs.contains(QStringLiteral("#1Sok\tВ60.5*1.5,-12,5\r\n"))) << qPrintable(vs);
}

TEST(ReceiptFiles, ItemNamesNeverAddLines)
{
    const QString dirty = QStringLiteral("A\tB\r\nC;D#E\x01Ω");
    struct Case {
        const char* name;
        QString clean;   // what the file must hold instead
    };
    // Tab, line ends and the control character vanish, and Ω, which CP1251 lacks, becomes a
    // question mark. SY55 and Viking also turn # into a space, and Vardarec does so with the
    // semicolon.
    const Case cases[] = {
        {"Redovna_sm_text", QStringLiteral("ABC;D#E?")}, {"David_redovna", QStringLiteral("ABC;D#E?")},
        {"DavidS_redovna", QStringLiteral("ABC;D#E?")},  {"SY55_redovna", QStringLiteral("ABC;D E?")},
        {"Vardarec_redovna", QStringLiteral("ABC D#E?")}, {"Severec_redovna", QStringLiteral("ABC;D#E?")},
        {"Viking_redovna", QStringLiteral("ABC;D E?")},
    };
    for (const Case& k : cases) {
        // Each name in the cases must also be in kRegular, because the result is used without a
        // check for the end.
        const RegularCase* w = std::find_if(std::begin(kRegular), std::end(kRegular),
                                            [&](const RegularCase& r) { return QByteArray(r.name) == k.name; });
        FiskStavki bad, good;
        bad.append(dirty, QStringLiteral("1"), isSY55(k.name) ? 1 : 192, c("1"), c("10"), {});
        good.append(k.clean, QStringLiteral("1"), isSY55(k.name) ? 1 : 192, c("1"), c("10"), {});
        // Comparing two written files, one from the dirty and one from the clean name, tests the
        // cleaning without spelling out the format of each kind.
        EXPECT_EQ(w->write(c("10"), {}, bad, contextFor(k.name)), w->write(c("10"), {}, good, contextFor(k.name)))
            << k.name;
    }
    // The second text of a VD line cannot split its fields either.
    FiskStavki bad, good;
    // The semicolon becomes a space and the line end goes, so #G stays inside the field and cannot
    // start a line of its own.
    bad.append(QStringLiteral("X"), QStringLiteral("1;\r\n#G"), 65, c("1"), c("10"), {});
    good.append(QStringLiteral("X"), QStringLiteral("1 #G"), 65, c("1"), c("10"), {});
    EXPECT_EQ(Vardarec_Storno(bad, context()), Vardarec_Storno(good, context()));
}

// The character that starts a line counts up with the items and may not pass ~, code 126. In
// Redovna_sm_text the first item has the character 1, code 49, so item 78 gets 49 + 77 = 126.
// Storno_sm_text has room for one item less.
TEST(ReceiptFiles, SequenceCharactersStayPrintable)
{
    auto lines = [](int n) {
        FiskStavki a;
        for (int i = 0; i < n; ++i)
            a.append(QStringLiteral("X"), {}, 192, c("1"), c("1"), {});
        return a;
    };
    struct Case {
        const char* name;
        std::function<QByteArray(const FiskStavki&)> write;
        int most;
    };
    const Case cases[] = {
        {"Redovna_sm_text", [](const FiskStavki& a) { return Redovna_sm_text({}, {}, a, context()); }, 78},
        {"Storno_sm_text", [](const FiskStavki& a) { return Storno_sm_text(a, context()); }, 77},
        {"David_Storno", [](const FiskStavki& a) { return David_Storno(a, context()); }, 78},
        {"DavidS_redovna", [](const FiskStavki& a) { return DavidS_redovna({}, {}, a, context(QStringLiteral("1"))); }, 78},
        {"SY55_Storno", [](const FiskStavki& a) { return SY55_Storno(a, context()); }, 78},
    };
    for (const Case& k : cases) {
        const QByteArray out = k.write(lines(k.most));
        EXPECT_TRUE(out.contains("\r\n~")) << k.name;   // the last sequence character used
        // The cast to uchar is needed where char is signed: Cyrillic CP1251 bytes would be
        // negative there and count as below 32.
        const auto unprintable = std::count_if(out.begin(), out.end(), [](char ch) {
            return ch != '\r' && ch != '\n' && ch != '\t' && (uchar(ch) < 32 || uchar(ch) == 127);
        });
        EXPECT_EQ(unprintable, 0) << k.name;
        // One item more must stop the writer with an error instead of giving a file with an
        // unprintable character or a missing item.
        EXPECT_THROW(k.write(lines(k.most + 1)), FiscalError) << k.name;
    }
    // Without sequence characters all 201 slots go.
    EXPECT_EQ(Vardarec_Storno(lines(201), context()).count("\r\n@X;"), 201);
}

TEST(ReceiptFiles, MissingSettingsStopTheWriterNamingThem)
{
    struct Case {
        std::function<QByteArray()> write;
        const char* setting;
    };
    ReceiptContext noPassword = context(QString());
    ReceiptContext badPassword = context(QStringLiteral("12a4"));
    ReceiptContext noPrefix = context();
    noPrefix.voidPasswordPrefix.clear();
    // The lambdas hold the contexts by reference, so those must live until the loop below is done.
    // A password with a letter in it is refused like an empty one, and 4321 is refused for DavidS.
    const Case cases[] = {
        {[&] { return Redovna_sm_text({}, {}, sample(), noPassword); }, "fiscal.operator_password"},
        {[&] { return Severec_Storno(sample(), badPassword); }, "fiscal.operator_password"},
        {[&] { return David_redovna({}, {}, sample(), noPassword); }, "fiscal.operator_password"},
        {[&] { return DavidS_Storno(sample(), context()); }, "fiscal.operator_password"},
        {[&] { return David_Storno(sample(), noPrefix); }, "fiscal.void_password_prefix"},
    };
    for (const Case& k : cases) {
        try {
            k.write();
            // Reached only if the writer did not throw.
            ADD_FAILURE() << k.setting;
        } catch (const FiscalError& e) {
            // The message must hold the settings key itself, so that the user can find what to
            // fill in.
            EXPECT_TRUE(e.text().contains(QLatin1String(k.setting))) << qPrintable(e.text());
        }
    }
    // The kinds without a password need none.
    EXPECT_FALSE(Vardarec_redovna({}, {}, sample(), noPassword).isEmpty());
}
