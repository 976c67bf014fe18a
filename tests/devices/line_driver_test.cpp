/*
 * Sends receipts, voids, report commands and status queries through LineDriver to a simulated
 * register, and checks the request and reply text of the protocol as well as the parsing of
 * addresses. Most driver tests set the register's mode, call the driver over TCP, and then compare
 * the Answer with what the register recorded, so both ends of the line are checked. One test swaps
 * TCP for an in-process link. The protocol tests leave the driver out and work on the bytes alone.
 * The settings are shared by the whole process, so the test that maps a port there empties the key
 * again.
 */
#include "core/settings.h"
#include "devices/line_driver.h"
#include "devices/protocol.h"
#include "devices/simulated_register.h"

#include <gtest/gtest.h>

using namespace kovra::devices;
using kovra::core::Currency;

namespace {

// Amounts are given as decimal text, so 60.5 or 14.5 is never first rounded as a double on its way
// to Currency.
Currency c(const char* text)
{
    return Currency::fromString(QString::fromLatin1(text));
}

// The first name holds a tab and a backslash, which the protocol uses as separator and escape,
// next to Cyrillic letters. The second line has fractions and an empty second text.
// MalformedRequestsAreRejected also replaces parts of these encoded lines, so a change of the
// price 35 or of the backslash has to be carried over there.
FiskStavki receipt()
{
    FiskStavki a;
    a.append(QStringLiteral("Леб\tбел \\ 1"), QStringLiteral("@"), 192, c("2"), c("35"), c("0"));
    a.append(QStringLiteral("Sok"), {}, 194, c("1.5"), c("60.5"), c("14.5"));
    return a;
}

void expectSame(const FiskStavki& got, const FiskStavki& sent)
{
    // The index last is inclusive, hence the <= below. A failed ASSERT leaves only this helper,
    // before unequal receipts are compared line by line; the calling test goes on.
    ASSERT_EQ(got.last, sent.last);
    for (int i = 0; i <= sent.last; ++i) {
        EXPECT_EQ(got.texts[i], sent.texts[i]) << i;
        EXPECT_EQ(got.second[i], sent.second[i]) << i;
        EXPECT_EQ(got.tax[i], sent.tax[i]) << i;
        EXPECT_EQ(got.qty[i], sent.qty[i]) << i;
        EXPECT_EQ(got.price[i], sent.price[i]) << i;
        EXPECT_EQ(got.discount[i], sent.discount[i]) << i;
    }
}

// The driver on the simulated register's TCP port.
struct OverTcp {
    SimulatedRegister reg;
    // The server is bound to reg, so reg has to be declared first: it is then built before the
    // server and destroyed after it.
    SimulatedRegisterServer server{reg};
    // The returned driver keeps a lambda that captures this, so the OverTcp object must outlive it
    // and stay where it is. The lambda ignores the port number, so port 1 in the tests simply
    // means this server.
    LineDriver driver(int timeoutMs)
    {
        return LineDriver([this](int, QString*) { return transportFor(server.address()); }, timeoutMs);
    }
};

} // namespace

TEST(LineDriver, RegularThenVoidReachTheRegisterOverTcp)
{
    SimulatedRegister reg;
    SimulatedRegisterServer server(reg);
    ASSERT_NE(server.port(), 0);
    auto& settings = kovra::core::Settings::instance();
    // A driver built without a link function looks up the address under the port number it is
    // called with, here 3.
    settings.setValue(QStringLiteral("fiscal.port.3"), server.address());
    LineDriver driver;

    // Cash and card differ, so swapping the two on the way would show in the checks below.
    EXPECT_TRUE(driver.Redovna_smetka(3, c("700"), c("300"), receipt(), {}).accepted());
    FiskStavki back;
    back.append(QStringLiteral("Вратено"), QStringLiteral("1"), 65, c("1"), c("40"), {});
    EXPECT_TRUE(driver.Storno_smetka(3, back, {}).accepted());

    const auto got = reg.receipts();
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0].kind, protocol::Request::Kind::Regular);
    EXPECT_EQ(got[0].cash, c("700"));
    EXPECT_EQ(got[0].card, c("300"));
    expectSame(got[0].lines, receipt());
    EXPECT_EQ(got[1].kind, protocol::Request::Kind::Void);
    expectSame(got[1].lines, back);
    // Leaves port 3 without an address for tests that run later in the same process.
    settings.setValue(QStringLiteral("fiscal.port.3"), QString());
}

// Refused means the register replied and gave a reason. NoAnswer covers a reply after the wait, no
// reply, a port without an address and a connection that fails.
TEST(LineDriver, RefusedLateSilentAndUnmappedAreNotAccepted)
{
    OverTcp tcp;
    LineDriver driver = tcp.driver(300);

    tcp.reg.setMode(SimulatedRegister::Mode::Refuse, QStringLiteral("Нема хартија"));
    Answer a = driver.Redovna_smetka(1, {}, {}, receipt(), {});
    EXPECT_EQ(a.kind, Answer::Kind::Refused);
    EXPECT_EQ(a.reason, QStringLiteral("Нема хартија"));

    // The register replies after 1500 ms, but this driver waits only 300 ms, so the call has to
    // end without the answer.
    tcp.reg.setMode(SimulatedRegister::Mode::Late, {}, 1500);
    EXPECT_EQ(driver.Storno_smetka(1, receipt(), {}).kind, Answer::Kind::NoAnswer);

    tcp.reg.setMode(SimulatedRegister::Mode::Silent);
    EXPECT_EQ(driver.Redovna_smetka(1, {}, {}, receipt(), {}).kind, Answer::Kind::NoAnswer);

    // A register that answers again is heard again.
    tcp.reg.setMode(SimulatedRegister::Mode::Accept);
    EXPECT_TRUE(driver.Redovna_smetka(1, {}, {}, receipt(), {}).accepted());

    // This driver takes its address from the settings, where port 7 has none. The reason must name
    // the missing key, so that a user knows what to set.
    LineDriver unmapped;
    a = unmapped.Redovna_smetka(7, {}, {}, receipt(), {});
    EXPECT_EQ(a.kind, Answer::Kind::NoAnswer);
    EXPECT_TRUE(a.reason.contains(QStringLiteral("fiscal.port.7"))) << qPrintable(a.reason);

    // Nobody listening on the port.
    LineDriver closed([](int, QString*) { return transportFor(QStringLiteral("127.0.0.1:1")); }, 300);
    EXPECT_EQ(closed.Redovna_smetka(1, {}, {}, receipt(), {}).kind, Answer::Kind::NoAnswer);
}

TEST(LineDriver, ReportCommands)
{
    OverTcp tcp;
    LineDriver driver = tcp.driver(2000);
    const QStringList commands = {QStringLiteral("E"), QStringLiteral("E2"), QStringLiteral("F1500"),
                                  QStringLiteral("=14-12-26 10:15")};
    for (const QString& cmd : commands)
        EXPECT_TRUE(driver.command(1, cmd).accepted()) << qPrintable(cmd);
    // The register must have received the commands unchanged and in the order they were sent.
    EXPECT_EQ(tcp.reg.commands(), commands);

    // The count is taken before the bad commands and must not move: the driver itself refuses an
    // unknown letter, an F without a number and an = without a time, and sends nothing.
    const int seen = tcp.reg.requestsSeen();
    for (const QString& bad : {QStringLiteral("X"), QStringLiteral("F"), QStringLiteral("Fabc"), QStringLiteral("=")})
        EXPECT_EQ(driver.command(1, bad).kind, Answer::Kind::Refused) << qPrintable(bad);
    EXPECT_EQ(tcp.reg.requestsSeen(), seen);
}

TEST(LineDriver, InProcessRegisterAnswersLateWithinTheWait)
{
    SimulatedRegister reg;
    LineDriver driver([&reg](int, QString*) { return simulatedLink(reg); }, 1000);
    // The wait is 1000 ms: a delay of 500 ms still fits, the 5000 ms below do not.
    reg.setMode(SimulatedRegister::Mode::Late, {}, 500);
    EXPECT_TRUE(driver.Redovna_smetka(1, {}, {}, receipt(), {}).accepted());
    reg.setMode(SimulatedRegister::Mode::Late, {}, 5000);
    EXPECT_EQ(driver.Redovna_smetka(1, {}, {}, receipt(), {}).kind, Answer::Kind::NoAnswer);
    // Both receipts are recorded, although the second call ended in NoAnswer. A missing answer
    // therefore does not prove that the receipt was not printed.
    EXPECT_EQ(reg.receipts().size(), 2u);
}

TEST(Protocol, MalformedRequestsAreRejected)
{
    protocol::Request r;
    r.id = 5;
    r.lines = receipt();
    const QByteArray good = protocol::encode(r);
    QString error;
    // The untouched bytes must decode first; otherwise the rejections below would prove nothing
    // about the single change made in each.
    ASSERT_TRUE(protocol::decode(good, &error).has_value()) << qPrintable(error);

    // In turn: no END, another leading tag, a regular receipt without its PAY line, a comma in the
    // price, an unknown escape, and a receipt without items. Each replace has to find its text,
    // because a miss would leave valid bytes that decode.
    const QByteArray bad[] = {
        QByteArray(good).replace("END\n", ""),
        QByteArray(good).replace("KOVRA1", "KOVRA9"),
        QByteArray(good).replace("PAY\t0\t0\n", ""),
        QByteArray(good).replace("\t35\t", "\t3,5\t"),
        QByteArray(good).replace("\\\\", "\\q"),
        QByteArray("KOVRA1\t5\tR\nPAY\t0\t0\nEND\n"),
    };
    for (const QByteArray& b : bad)
        EXPECT_FALSE(protocol::decode(b, &error).has_value()) << b.constData();
}

TEST(Protocol, BillLineAndStatusRequest)
{
    FiskStavki one;
    one.append(QStringLiteral("Leb"), {}, 192, c("1"), c("10"), {});
    protocol::Request r;
    r.id = 5;
    r.kind = protocol::Request::Kind::Void;
    r.lines = one;
    // Without a bill a receipt goes out as it always did.
    EXPECT_EQ(protocol::encode(r), QByteArray("KOVRA1\t5\tV\nITEM\t192\t1\t10\t0\tLeb\t\nEND\n"));
    // The tab inside the bill must travel as a backslash and a t, or it would split the BILL line
    // into one field too many.
    r.bill = QStringLiteral("7#P1\t1");
    const QByteArray withBill = protocol::encode(r);
    EXPECT_EQ(withBill, QByteArray("KOVRA1\t5\tV\nBILL\t7#P1\\t1\nITEM\t192\t1\t10\t0\tLeb\t\nEND\n"));
    QString error;
    const auto back = protocol::decode(withBill, &error);
    ASSERT_TRUE(back.has_value()) << qPrintable(error);
    EXPECT_EQ(back->bill, r.bill);

    protocol::Request status;
    status.id = 6;
    status.kind = protocol::Request::Kind::Status;
    EXPECT_EQ(protocol::encode(status), QByteArray("KOVRA1\t6\tS\nEND\n"));
    EXPECT_EQ(protocol::decode("KOVRA1\t6\tS\nEND\n", &error)->kind, protocol::Request::Kind::Status);
    // A status request and a command may not carry a bill, and a BILL line may not be empty. A
    // receipt without a bill leaves the line out, as in the first check above.
    for (const QByteArray& bad : {QByteArray("KOVRA1\t6\tS\nBILL\tx\nEND\n"),
                                  QByteArray("KOVRA1\t5\tC\nBILL\tx\nCMD\tE\nEND\n"),
                                  QByteArray("KOVRA1\t5\tV\nBILL\t\nITEM\t192\t1\t10\t0\tLeb\t\nEND\n")})
        EXPECT_FALSE(protocol::decode(bad, &error).has_value()) << bad.constData();

    using Reply = protocol::Reply;
    auto reply = [](Reply::Kind kind, const QString& reason, std::optional<protocol::Printed> last) {
        Reply r;
        r.id = 6;
        r.kind = kind;
        r.reason = reason;
        r.last = last;
        return r;
    };
    // Covers both values of the flag in Printed, a register that has printed nothing, an error
    // with a Cyrillic reason, and a plain Ok.
    const Reply replies[] = {
        reply(Reply::Kind::Last, {}, protocol::Printed{false, QStringLiteral("7#P1\t1")}),
        reply(Reply::Kind::Last, {}, protocol::Printed{true, QStringLiteral("8")}),
        reply(Reply::Kind::Last, {}, std::nullopt),
        reply(Reply::Kind::Err, QStringLiteral("Нема хартија"), std::nullopt),
        reply(Reply::Kind::Ok, {}, std::nullopt),
    };
    for (const Reply& sent : replies) {
        const QByteArray line = protocol::encode(sent);
        const auto got = protocol::decodeReply(line);
        ASSERT_TRUE(got.has_value()) << line.constData();
        EXPECT_EQ(got->id, 6u);
        EXPECT_EQ(got->kind, sent.kind) << line.constData();
        EXPECT_TRUE(got->last == sent.last) << line.constData();
        EXPECT_EQ(got->reason, sent.reason) << line.constData();
    }
    EXPECT_EQ(protocol::encode(replies[2]), QByteArray("LAST\t6\t-\t\n"));
    // A dash says there is no last receipt, so a bill after it is a contradiction. Q is no known
    // letter, and R lacks its bill field.
    for (const char* bad : {"LAST\t6\t-\tx", "LAST\t6\tQ\tx", "LAST\t6\tR"})
        EXPECT_FALSE(protocol::decodeReply(bad).has_value()) << bad;
}

// The register tells its last receipt: none at first, then the bill of the
// last one it printed, also one whose answer came too late; a register that
// refuses or keeps silent tells nothing.
TEST(LineDriver, StatusQueryNamesTheLastReceipt)
{
    OverTcp tcp;
    LineDriver driver = tcp.driver(300);
    LastReceipt last = driver.lastReceipt(1);
    EXPECT_TRUE(last.answer.accepted());
    EXPECT_TRUE(last.bill.isEmpty());

    ASSERT_TRUE(driver.Redovna_smetka(1, {}, {}, receipt(), QStringLiteral("B1")).accepted());
    last = driver.lastReceipt(1);
    EXPECT_EQ(last.bill, QStringLiteral("B1"));
    EXPECT_FALSE(last.isVoid);
    // The void carries the same bill B1, so only isVoid tells it from the receipt before it.
    ASSERT_TRUE(driver.Storno_smetka(1, receipt(), QStringLiteral("B1")).accepted());
    EXPECT_TRUE(driver.lastReceipt(1).isVoid);

    // The register prints at once but replies after 1500 ms, well past the 300 ms wait. The status
    // query that follows still gets its answer in time and names B2, which is how a caller can
    // learn that a receipt without an answer was printed after all.
    tcp.reg.setMode(SimulatedRegister::Mode::PrintsAnswersLate, {}, 1500);
    EXPECT_EQ(driver.Redovna_smetka(1, {}, {}, receipt(), QStringLiteral("B2")).kind, Answer::Kind::NoAnswer);
    last = driver.lastReceipt(1);
    EXPECT_TRUE(last.answer.accepted()) << qPrintable(last.answer.text());
    EXPECT_EQ(last.bill, QStringLiteral("B2"));
    EXPECT_FALSE(last.isVoid);
    const auto got = tcp.reg.receipts();
    // B1, its void and B2: the status queries in between are not recorded as receipts.
    ASSERT_EQ(got.size(), 3u);
    EXPECT_EQ(got[2].bill, QStringLiteral("B2"));

    tcp.reg.setMode(SimulatedRegister::Mode::Refuse, QStringLiteral("Зафатена"));
    EXPECT_EQ(driver.lastReceipt(1).answer.kind, Answer::Kind::Refused);
    tcp.reg.setMode(SimulatedRegister::Mode::Silent);
    last = driver.lastReceipt(1);
    EXPECT_EQ(last.answer.kind, Answer::Kind::NoAnswer);
    // The register's last receipt is still B2, but without an answer no bill is reported. Check
    // the answer before reading the bill.
    EXPECT_TRUE(last.bill.isEmpty());
}

TEST(Transport, AddressesChooseTcpOrSerial)
{
    struct Case {
        QString address;
        QString host;
        quint16 port;
    };
    // A port of 0 marks the rows that must not be taken as TCP. The brackets of an IPv6 host and
    // outer spaces are dropped; 99999 is over the 65535 limit, and the last row has no host.
    const Case cases[] = {
        {QStringLiteral("10.0.0.7:9100"), QStringLiteral("10.0.0.7"), 9100},
        {QStringLiteral("[::1]:9100"), QStringLiteral("::1"), 9100},
        {QStringLiteral(" kasa1:4000 "), QStringLiteral("kasa1"), 4000},
        {QStringLiteral("/dev/ttyUSB0"), {}, 0},
        {QStringLiteral("COM3"), {}, 0},
        {QStringLiteral("kasa1:99999"), {}, 0},
        {QStringLiteral(":9100"), {}, 0},
    };
    for (const Case& k : cases) {
        const auto tcp = tcpAddress(k.address);
        EXPECT_EQ(tcp.has_value(), k.port != 0) << qPrintable(k.address);
        if (tcp) {
            EXPECT_EQ(tcp->first, k.host);
            EXPECT_EQ(tcp->second, k.port);
        }
    }
}
