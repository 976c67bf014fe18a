// The ledger window's line extras without the window: the archive number by
// hand, the loan contract's fields, the check of every line and the
// corrections of many lines at once.

#include "core/text.h"
#include "data/memtable.h"
#include "ledger/journal/vouchercommands.h"
#include "ledger/ledger_journal_fixture.h"
#include "ledger/reports/loancontract.h"
#include "support/qt_print.h"

namespace kovra::test {
namespace {

using core::Currency;
using ledger::VoucherCommands;

// Each test starts with voucher 0001 open and empty. Changes made through dm are checked with SQL
// on the table, and kcgpn is the key that ties those statements to the open voucher.
class VoucherCommandsTest : public JournalTest {
protected:
    void SetUp() override
    {
        JournalTest::SetUp();
        // The header has to be opened before its key can be read from Qgkniga2 on the next line.
        newVoucher("0001");
        kcgpn = dm->Qgkniga2.fieldByName("kcgpn")->asString();
    }

    // Changing the users row alone is not enough: the journal's datasets write under the session
    // taken at activation, so activate() must follow for the right to count.
    void grant(const char* right)
    {
        setOne(users, right, 1);
        activate();
    }

    // The arguments go into the SQL text as they are, so a quote in opis would break the
    // statement. Only one value comes back, so opis must be unique within the voucher.
    QString column(const QString& col, const QString& opis)
    {
        return scalar(QStringLiteral("select %1 from gkniga where kcgpn='%2' and opis='%3'").arg(col, kcgpn, opis))
            .toString();
    }

    QString kcgpn;
};

TEST_F(VoucherCommandsTest, ArchiveNumberByHandTakesTheFirstNumberOfTheKindOnlyWithTheRight)
{
    // Account 1200 is the first account of the fixture's pair 1200/2200, whose kod_doks1 is IF.
    // That is where the kind in the expected number comes from.
    line("1200", 1000, 0, QStringLiteral("Фактура 1"), 5);
    // The checks below read gkniga itself, so the line has to be applied before them.
    dm->applyLines();

    // Without the archive right nothing happens.
    EXPECT_EQ(VoucherCommands(*dm).archiveNumber(), QString());
    EXPECT_EQ(column("kod_doks", QStringLiteral("Фактура 1")), QString());
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from arhiva")).toInt(), 0);

    grant("f08");
    // The text joins kind, number and the last two digits of the year: IF, 1 and 2025 give
    // IF-1/25. An operator without the right gets an empty string instead.
    EXPECT_EQ(VoucherCommands(*dm).archiveNumber(), QStringLiteral("Архивски број IF-1/25"));
    // The line keeps kind and number in two columns, IF in kod_doks and 1 in arhivskibroj; the
    // year is not part of either.
    EXPECT_EQ(column("concat(kod_doks,'-',arhivskibroj)", QStringLiteral("Фактура 1")), "IF-1");
    EXPECT_EQ(scalar(QStringLiteral("select concat(count(*),':',max(kod_doks),'-',max(arhivskibroj)) from arhiva"))
                  .toString(),
              "1:IF-1");

    // Pressed again with the register row gone: the row comes back, the number stays.
    db().exec(QStringLiteral("delete from arhiva"));
    EXPECT_EQ(VoucherCommands(*dm).archiveNumber(), QStringLiteral("Архивски број IF-1/25"));
    EXPECT_EQ(scalar(QStringLiteral("select concat(count(*),':',max(arhivskibroj)) from arhiva")).toString(), "1:1");
    // With the register row in place a further call returns the same number and adds no second
    // row.
    EXPECT_EQ(VoucherCommands(*dm).archiveNumber(), QStringLiteral("Архивски број IF-1/25"));
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from arhiva")).toInt(), 1);
}

// First the test that decides whether a line is a loan, then the one-row table that
// fillLoanContract() fills from such a line.
TEST_F(VoucherCommandsTest, LoanLinesAndTheContractsFields)
{
    struct Case {
        const char* konto;
        int firma;
        const char* dolguva;
        const char* pobaruva;
        bool loan;
    };
    // A loan needs a partner and an amount on the right side: credit on 2620, debit on 1620. The
    // same accounts with the opposite side, with partner 0 or with an amount of only 0.4 are
    // refused.
    const Case cases[] = {
        {"2620", 5, "0", "100000", true},  {"1620", 5, "100000", "0", true},  {"1620", 5, "0", "100000", false},
        {"2620", 5, "100000", "0", false}, {"2620", 0, "0", "100000", false}, {"2620", 5, "0", "0.4", false},
    };
    for (const Case& c : cases) {
        const ledger::LoanLine l{QString::fromLatin1(c.konto), c.firma, Currency::fromString(QLatin1String(c.dolguva)),
                                 Currency::fromString(QLatin1String(c.pobaruva)), QDate(2025, 3, 14)};
        EXPECT_EQ(ledger::isLoanLine(l), c.loan) << c.konto << " " << c.dolguva << "/" << c.pobaruva;
    }

    data::MemTable t;
    for (const char* f : {"opis1", "opis2", "opis3", "opis7", "opis11", "color1", "color2", "color3", "color4",
                          "color5", "color6", "color8"})
        t.addFieldDef(QLatin1String(f), data::FieldType::String, 80);
    t.addFieldDef(QStringLiteral("ima2"), data::FieldType::Integer);
    t.createTable();
    const ledger::LoanParty client{QStringLiteral("Клиент ДООЕЛ"), "4030000000001", QStringLiteral("Управител"),
                                   "0101970450001", QStringLiteral("Скопје")};
    const ledger::LoanParty partner{QStringLiteral("Алфа ДОО"), "4030000000002", {}, {}, QStringLiteral("Битола")};
    // The table is captured by reference, so each call reads the row as the latest
    // fillLoanContract() left it.
    auto field = [&t](const char* f) { return t.fieldByName(QLatin1String(f))->asString(); };

    // The partner lends to the client: the partner is the lender.
    ledger::fillLoanContract(t, {"2620", 5, {}, Currency::fromUnits(100000), QDate(2025, 3, 14)}, client, partner, 2025,
                             true);
    EXPECT_EQ(t.recordCount(), 1);
    // The amount is written in whole units with a dot between thousands, so 100000 becomes
    // 100.000.
    EXPECT_EQ(field("opis7"), "100.000");
    EXPECT_EQ(field("opis1"), QStringLiteral("Алфа ДОО"));
    // The partner was given without its third and fourth values, so the contract gets blanks to
    // write on: 25 underscores in opis2 and 20 in color2.
    EXPECT_EQ(field("opis2"), QString(25, u'_'));
    EXPECT_EQ(field("color2"), QString(20, u'_'));
    EXPECT_EQ(field("color8"), QStringLiteral("Битола"));
    EXPECT_EQ(field("opis11"), QStringLiteral("Клиент ДООЕЛ"));
    EXPECT_EQ(field("opis3"), QStringLiteral("Управител"));
    EXPECT_EQ(field("color5"), "2025");
    // ima2 tells whose side the client's stamp goes on: 2 when the client borrows, 1 when it
    // lends, and 0 when the last argument is false.
    EXPECT_EQ(t.fieldByName(QStringLiteral("ima2"))->asInteger(), 2);

    // The client lends: the client is the lender, its stamp on the lender's side.
    ledger::fillLoanContract(t, {"1620", 5, Currency::fromString("1234567.6"), {}, QDate(2025, 3, 14)}, client, partner,
                             2025, true);
    // Filling the table again replaces the row; a second contract is not appended to the first.
    EXPECT_EQ(t.recordCount(), 1);
    // The amount is rounded, not cut: 1234567.6 becomes 1.234.568.
    EXPECT_EQ(field("opis7"), "1.234.568");
    EXPECT_EQ(field("opis1"), QStringLiteral("Клиент ДООЕЛ"));
    // The partner is now the borrower, so its missing third value leaves the blank in opis3
    // instead of opis2.
    EXPECT_EQ(field("opis3"), QString(25, u'_'));
    EXPECT_EQ(t.fieldByName(QStringLiteral("ima2"))->asInteger(), 1);
    ledger::fillLoanContract(t, {"1620", 5, Currency::fromUnits(5), {}, QDate(2025, 3, 14)}, client, partner, 2025,
                             false);
    EXPECT_EQ(t.fieldByName(QStringLiteral("ima2"))->asInteger(), 0);
}

TEST_F(VoucherCommandsTest, EveryFaultyLineOfTheYearIsReportedOnce)
{
    // The rows are inserted with SQL, past the journal's datasets, so that faulty values reach the
    // table unchanged. The voucher key is built from nalog: 10-0001 gives 1#1#2025#10#10-0001,
    // which is the open voucher.
    auto put = [this](const char* nalog, const char* konto, const char* dolguva, int mes, const char* data) {
        db().exec(data::Sql("insert into gkniga (knig,client,godina,kcg,kcgpn,nalog,podgrupa_kn,konto,ckonto,data,mes,"
                            "dolguva) values (1,1,2025,'1#1#2025',?,?,'10',?,?,?,?,?)",
                            {QStringLiteral("1#1#2025#10#") + QLatin1String(nalog), QLatin1String(nalog),
                             QLatin1String(konto), QStringLiteral("1#000#") + QLatin1String(konto),
                             QLatin1String(data), mes, QLatin1String(dolguva)}));
    };
    EXPECT_EQ(VoucherCommands(*dm).faultyLines(), QStringList());   // a voucher of no lines
    put("10-0001", "1000", "100", 3, "2025-03-01");   // good
    put("10-0001", "100", "100", 3, "2025-03-01");    // short account
    put("10-0001", "9999", "100", 3, "2025-03-01");   // not in the chart
    put("10-0002", "1000", "100", 0, "2025-03-01");   // no VAT month
    put("10-0002", "1000", "100", 3, "2024-12-31");   // outside the year
    put("10-0002", "100", "0.2", 3, "2025-03-01");    // no amount: not examined
    const QString p = QStringLiteral("Problem so ovoj red ! ");
    // There is one entry for each faulty line, not for each voucher, so both numbers appear twice.
    // Voucher 10-0002 is not the open one, which shows that the check runs over the whole year.
    EXPECT_EQ(VoucherCommands(*dm).faultyLines(),
              (QStringList{p + "10-0001", p + "10-0001", p + "10-0002", p + "10-0002"}));
}

TEST_F(VoucherCommandsTest, CorrectionsOfTheOpenVoucher)
{
    line("1000", 100, 0, QStringLiteral("Faktura"));
    line("4000", 0, 100, QStringLiteral("Фактура"));
    dm->applyLines();
    // Both lines get USD, then only the line on 4000 gets a currency amount. These updates go past
    // the dataset, so Qgkniga must be refreshed before the commands run.
    db().exec(data::Sql("update gkniga set svaluta='USD' where kcgpn=?", {kcgpn}));
    db().exec(data::Sql("update gkniga set doleur=1 where kcgpn=? and konto='4000'", {kcgpn}));
    dm->Qgkniga.refresh();

    // Only the line without currency amounts gets EUR.
    EXPECT_EQ(VoucherCommands(*dm).currencyCodeEur(), 1);
    EXPECT_EQ(db().scalar(data::Sql("select group_concat(svaluta order by red) from gkniga where kcgpn=?", {kcgpn})).toString(),
              "EUR,USD");
    // Only the Latin description changes; the Cyrillic one is not written.
    EXPECT_EQ(VoucherCommands(*dm).descriptionsToCyrillic(), 1);
    EXPECT_EQ(db().scalar(data::Sql("select group_concat(opis order by red) from gkniga where kcgpn=?", {kcgpn})).toString(),
              core::en_mb(QStringLiteral("Faktura")) + QStringLiteral(",Фактура"));

    // The voucher is locked over a second connection, as another workstation would do it, and the
    // header is read again. Both commands then return -1, which cannot be mistaken for a number of
    // changed lines.
    other(QStringLiteral("update gkniga2 set zk=1"));
    dm->Qgkniga2.refresh();
    EXPECT_EQ(VoucherCommands(*dm).currencyCodeEur(), -1);
    EXPECT_EQ(VoucherCommands(*dm).descriptionsToCyrillic(), -1);
}

TEST_F(VoucherCommandsTest, IncomeTypeCodeOnlyForTheNamedTenant)
{
    // The rows belong to the open voucher. Only opis holds Cyrillic text and is decoded as UTF-8;
    // the other values are plain ASCII.
    auto put = [this](const char* konto, const char* opis, const char* dolguva, const char* cozp) {
        db().exec(data::Sql("insert into gkniga (knig,client,godina,kcg,kcgpn,nalog,podgrupa_kn,konto,ckonto,data,"
                            "mes,opis,dolguva,cozp) values (1,1,2025,'1#1#2025',?,'0001','10',?,?,"
                            "'2025-03-01',3,?,?,?)",
                            {kcgpn, QLatin1String(konto), QStringLiteral("1#000#") + QLatin1String(konto),
                             QString::fromUtf8(opis), QLatin1String(dolguva), QLatin1String(cozp)}));
    };
    put("2205", "ИЗВОД БР 12", "500", "");     // takes the code
    put("2205", "ИЗВОД БР 12", "500", "111");  // has one
    put("2205", "Уплата", "500", "");          // other description
    put("2200", "ИЗВОД БР 12", "500", "");     // other account
    put("2205", "ИЗВОД БР 12", "0.3", "");     // no debit
    // The second argument names the tenant the command is meant for. The session is tenant 1, so
    // 1035 gives 0 and leaves the lines alone, while 1 lets the command run.
    EXPECT_EQ(VoucherCommands(*dm).incomeTypeCodes(QStringLiteral("999"), 1035), 0);
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from gkniga where cozp='999'")).toInt(), 0);
    // Of the five lines only the first meets every condition: account 2205, a description like
    // ИЗВОД БР 12, no code yet and a debit that is more than a fraction.
    EXPECT_EQ(VoucherCommands(*dm).incomeTypeCodes(QStringLiteral("999"), 1), 1);
    EXPECT_EQ(scalar(QStringLiteral("select concat(konto,' ',opis,' ',round(dolguva)) from gkniga where cozp='999'"))
                  .toString(),
              QStringLiteral("2205 ИЗВОД БР 12 500"));
}

} // namespace
} // namespace kovra::test
