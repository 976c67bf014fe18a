// The VAT return's invoice lists, XML file and closing entry: the ledger
// groups of supplies received and made (the 18 % rule, grouping, partners,
// tax numbers), the fills over a small journal (only new invoices, rows
// typed by hand kept, the totals), deleting a return with its lists, the
// tenant's list accounts, the XML file of a quarterly return, and the
// closing entry built and posted into a voucher.

#include "statutory_fixture.h"

#include "core/settings.h"
#include "data/guard.h"
#include "goods/reports/dm1_goods_reports.h"
#include "ledger/journal/posting.h"
#include "ledger/openitems/dm1_openitems.h"
#include "shell/tenant.h"
#include "statutory/ddv04.h"
#include "statutory/ddv04book.h"
#include "statutory/ddv04goods.h"
#include "statutory/ddv04lists.h"
#include "statutory/ddv04post.h"
#include "statutory/ddv04xml.h"
#include "statutory/printouts.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QXmlStreamReader>

using namespace kovra;
using statutory::DdvLedgerLine;
using statutory::DdvListRow;
using test::db;

namespace {

// Builds one journal line for the grouping functions without touching the database. The street and
// town are filled even when firma is 0, so rows without a partner come out as "| Ул. 1
// Скопје|...". The voucher, account and vvrska go through QLatin1String and must stay plain ASCII;
// only opis, edb and ime may hold Cyrillic.
DdvLedgerLine ledgerLine(const char* nalog, QDate data, const char* opis, const char* konto, qint64 d, qint64 p,
                         int firma = 0, const char* edb = "", const char* ime = "", const char* vvrska = "")
{
    DdvLedgerLine l;
    l.nalog = QLatin1String(nalog);
    l.data = data;
    l.opis = QString::fromUtf8(opis);
    l.konto = QLatin1String(konto);
    l.dolguva = d;
    l.pobaruva = p;
    l.firma = firma;
    l.fir_edb = QString::fromUtf8(edb);
    l.fir_ime = QString::fromUtf8(ime);
    l.fir_adresa = QStringLiteral("Ул. 1");
    l.fir_mesto = QStringLiteral("Скопје");
    l.vvrska = QLatin1String(vvrska);
    return l;
}

// "edb|naziv|faktura|date|iznosfak|iznosddv" per row.
QStringList rowsText(const std::vector<DdvListRow>& rows)
{
    // Empty values keep their place between the bars, so a row without a tax number starts with a
    // bar and a shifted column shows up as a difference.
    QStringList out;
    for (const DdvListRow& r : rows)
        out << QStringList{r.edb, r.naziv, r.faktura, r.datafakt.toString(Qt::ISODate), QString::number(r.iznosfak),
                           QString::number(r.iznosddv)}
                   .join(u'|');
    return out;
}

// Elements, texts and attributes in document order, the attributes of an
// element sorted (their order carries no meaning and varies between runs).
QStringList canonicalXml(const QString& xml)
{
    QStringList out;
    // The reader hands over one token at a time. Comments, the XML declaration and the indentation
    // fall through the branches below, so two files that differ only in those compare equal.
    QXmlStreamReader r(xml);
    while (!r.atEnd()) {
        r.readNext();
        if (r.isStartElement()) {
            QStringList attributes;
            for (const QXmlStreamAttribute& a : r.attributes())
                attributes << a.name().toString() + u'=' + a.value().toString();
            // Without the sort, two equal documents could differ here merely by the order in which
            // an element's attributes were written.
            attributes.sort();
            // An element without attributes still gets the blank after its name; both sides of a
            // comparison pass through here, so it does no harm.
            out << u'<' + r.name().toString() + u' ' + attributes.join(u' ');
        } else if (r.isCharacters() && !r.isWhitespace()) {
            out << r.text().toString();
        } else if (r.isEndElement()) {
            out << QStringLiteral("</") + r.name().toString();
        }
    }
    // A parse error also ends the loop, leaving a shortened list. This check fails the test then,
    // so that two texts broken at the same place do not pass as equal.
    EXPECT_FALSE(r.hasError()) << r.errorString().toStdString();
    return out;
}

const QDate Jan10(2025, 1, 10);
const QDate Jan11(2025, 1, 11);

} // namespace

TEST(DdvLedgerGroups, SuppliesReceivedFollowTheEighteenPercentRule)
{
    // The net amount is kept only when 18 % of it lies within 20 of the VAT. For 100000 that is
    // 18000: a VAT of 18019 is 19 off and keeps 100000, one of 18020 is 20 off and gives 0. With
    // 90000 the expected VAT is 16200, so 18000 disagrees. The VAT itself is kept in each of these
    // cases.
    const struct {
        const char* what;
        // Where no 2200 line supplies a net, it is computed back from the VAT: 18000 / 0.18 =
        // 100000, 900 / 0.18 = 5000. A Latin MK in front of a tax number is dropped (MK4030 gives
        // 4030), while the one typed in Cyrillic stays in the row.
        std::vector<DdvLedgerLine> lines;
        QStringList rows;
    } cases[] = {
        {"net agrees",
         {ledgerLine("10-0001", Jan10, "Ф-1", "1306", 18000, 0), ledgerLine("10-0001", Jan10, "Ф-1", "2200", 0, 100000, 5, "MK4030", "Бор", "F1")},
         {"4030|Бор Ул. 1 Скопје|F1|2025-01-10|100000|18000"}},
        {"net disagrees",
         {ledgerLine("10-0001", Jan10, "Ф-1", "1306", 18000, 0), ledgerLine("10-0001", Jan10, "Ф-1", "2200", 0, 90000, 5, "4030", "Бор", "F1")},
         {"4030|Бор Ул. 1 Скопје|F1|2025-01-10|0|18000"}},
        {"no payable line: the VAT grossed back, the description the invoice",
         {ledgerLine("10-0001", Jan10, "Ф-1", "1306", 18000, 0, 6, "МК4031", "Даб")},
         {"MK4031|Даб Ул. 1 Скопје|Ф-1|2025-01-10|100000|18000"}},
        {"a difference of exactly 20 is a mismatch",
         {ledgerLine("10-0001", Jan10, "Ф-1", "1306", 18020, 0), ledgerLine("10-0001", Jan10, "Ф-1", "2200", 0, 100000, 5, "4030", "Бор", "F1")},
         {"4030|Бор Ул. 1 Скопје|F1|2025-01-10|0|18020"}},
        {"a difference of 19 agrees",
         {ledgerLine("10-0001", Jan10, "Ф-1", "1306", 18019, 0), ledgerLine("10-0001", Jan10, "Ф-1", "2200", 0, 100000, 5, "4030", "Бор", "F1")},
         {"4030|Бор Ул. 1 Скопје|F1|2025-01-10|100000|18019"}},
        {"two descriptions, two invoices",
         {ledgerLine("10-0001", Jan10, "Ф-1", "1306", 1800, 0), ledgerLine("10-0001", Jan10, "Ф-2", "1306", 900, 0)},
         {"| Ул. 1 Скопје|Ф-1|2025-01-10|10000|1800", "| Ул. 1 Скопје|Ф-2|2025-01-10|5000|900"}},
        {"two dates, two invoices",
         {ledgerLine("10-0001", Jan10, "Ф-1", "1306", 1800, 0), ledgerLine("10-0001", Jan11, "Ф-1", "1306", 900, 0)},
         {"| Ул. 1 Скопје|Ф-1|2025-01-10|10000|1800", "| Ул. 1 Скопје|Ф-1|2025-01-11|5000|900"}},
        {"no input VAT, no row; another 130 account only groups",
         {ledgerLine("10-0001", Jan10, "Ф-1", "1300", 1800, 0), ledgerLine("10-0001", Jan10, "Ф-1", "2200", 0, 10000, 5, "4030", "Бор")},
         {}},
    };
    // The input VAT account is passed in, so the same lines give other rows for another account.
    // In the last case the only 130 line is on 1300, not 1306, and the result is empty.
    for (const auto& c : cases)
        EXPECT_EQ(rowsText(statutory::ddvReceivedRows(c.lines, QStringLiteral("1306"))), c.rows) << c.what;
}

TEST(DdvLedgerGroups, SuppliesMadeTakeTheReceivablesPartner)
{
    // Line order matters: each 1200 line stands before its sales line, and its partner is carried
    // to the row. The net is the credit on the sales account, and the VAT of these rows is 0.
    const std::vector<DdvLedgerLine> lines{
        // The receivable's partner names the invoice of a sales line without one.
        ledgerLine("20-0001", Jan10, "И-1", "1200", 50000, 0, 7, "MK4032", "Јасен"),
        ledgerLine("20-0001", Jan10, "И-1", "7408", 0, 50000),
        // Another sales account is not read.
        ledgerLine("20-0001", Jan10, "И-2", "1200", 8000, 0, 7, "4032", "Јасен"),
        ledgerLine("20-0001", Jan10, "И-2", "7400", 0, 8000),
        // A sales line with its own partner closes its invoice: the next line
        // of the same voucher, date and description is another one.
        ledgerLine("20-0002", Jan11, "И-3", "7408", 0, 3000, 8, "4033", "Бреза"),
        ledgerLine("20-0002", Jan11, "И-3", "7408", 0, 4000, 9, "4034", "Врба"),
    };
    // The two И-3 lines share voucher, date and description, yet stay two rows of 3000 and 4000
    // because each brings its own partner. Merged, they would be one invoice of 7000 under one
    // buyer.
    EXPECT_EQ(rowsText(statutory::ddvMadeRows(lines, QStringLiteral("7408"))),
              (QStringList{"4032|Јасен Ул. 1 Скопје|И-1|2025-01-10|50000|0", "4033|Бреза Ул. 1 Скопје|И-3|2025-01-11|3000|0",
                           "4034|Врба Ул. 1 Скопје|И-3|2025-01-11|4000|0"}));
    // The same lines read for account 7400 turn the choice round: only И-2 is left, and the 7408
    // invoices disappear.
    EXPECT_EQ(rowsText(statutory::ddvMadeRows(lines, QStringLiteral("7400"))),
              QStringList{"4032|Јасен Ул. 1 Скопје|И-2|2025-01-10|8000|0"});

    // Both an empty account and "0" count as not set and give 7408; any other value is used as it
    // stands. Only the first pair is spelled out, because the list takes its element type from it.
    for (const auto& [konto2, used] : {std::pair{"", "7408"}, {"0", "7408"}, {"7409", "7409"}})
        EXPECT_EQ(statutory::ddvSalesAccount(QLatin1String(konto2)), QLatin1String(used)) << konto2;
    // The input VAT account follows the same rule with 1306 as its default.
    for (const auto& [konto1, used] : {std::pair{"", "1306"}, {"0", "1306"}, {"1307", "1307"}})
        EXPECT_EQ(statutory::ddvInputVatAccount(QLatin1String(konto1)), QLatin1String(used)) << konto1;
}

namespace {

// Shared ground for the list tests: two partners, writers for journal lines and return rows, and
// readers that turn a list or a total into something easy to compare. DdvPostingTest builds on it,
// so a change to the partners or to jline reaches the posting tests too.
class DdvListsTest : public test::StatutoryTestBase {
protected:
    void SetUp() override
    {
        StatutoryTestBase::SetUp();
        // One tax number has the MK prefix and one has not. The expected lists show 4030123456789
        // and 4030999, so the fills must strip the prefix when they read the partner from the
        // table.
        partner(5, "P5", "MK4030123456789", "Бор");
        partner(6, "P6", "4030999", "Даб");
    }

    // The code must be "P" followed by the partner's number: jline derives it that way from firma,
    // and the goods documents name their partner by this code alone.
    static void partner(int firma, const char* cfirma, const char* edb, const char* ime)
    {
        db().exec(data::Sql("insert into firmi (knig, grupaf, kn_fgr, firma, cfirma, fir_ime, fir_edb, fir_adresa, fir_mesto)"
                            " values (?, 1, '1#1', ?, ?, ?, ?, 'Ул. 1', 'Скопје')",
                            {Knig, firma, QLatin1String(cfirma), QString::fromUtf8(ime), QLatin1String(edb)}));
    }

    // A journal line with a description, a partner and a source document.
    static void jline(const char* nalog, QDate data, const char* opis, const char* konto, qint64 d, qint64 p,
                      int firma = 0, const char* vvrska = "", const char* dokbroj1 = "")
    {
        // The keys are joined with "#": tenant 1, client 1 and year 2025 give 1#1#2025, and
        // voucher 30-0001 adds its number to make 1#1#2025#30-0001. The header and the lines must
        // carry the same kcgpn to belong together.
        const QString kcg = QStringLiteral("%1#%2#%3").arg(Knig).arg(Client).arg(Godina);
        const QString n = QLatin1String(nalog);
        // Each call offers the voucher header again; "insert ignore" lets the second and later
        // lines of a voucher reuse the one already there.
        db().exec(data::Sql("insert ignore into gkniga2 (knig, client, godina, kcg, kcgpn, nalog) values (?, ?, ?, ?, ?, ?)",
                            {Knig, Client, Godina, kcg, kcg + u'#' + n, n}));
        // A firma of 0 writes an empty partner code. The amounts are whole units turned into
        // Currency, which needs QVariant::fromValue because it is not one of Qt's built-in variant
        // types.
        db().exec(data::Sql("insert into gkniga (knig, client, godina, kcg, kcgpn, nalog, konto, data, opis, firma, cfirma,"
                            " vvrska, dokbroj1, dolguva, pobaruva) values (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
                            {Knig, Client, Godina, kcg, kcg + u'#' + n, n, QLatin1String(konto), data,
                             QString::fromUtf8(opis), firma, firma ? QStringLiteral("P%1").arg(firma) : QString(),
                             QLatin1String(vvrska), QLatin1String(dokbroj1),
                             QVariant::fromValue(core::Currency::fromUnits(d)),
                             QVariant::fromValue(core::Currency::fromUnits(p))}));
    }

    // Writes a return directly, without going through Ddv04Returns, so a test can choose its
    // number, period and voucher. A voucher number marks the return as posted for deleteReturn.
    static int returnRow(int no, QDate d1, QDate d2, const QString& nalog = {})
    {
        db().exec(data::Sql("insert into obrazcik0 (knig, client, godina, obrazec, no, data1, data2, nalog)"
                            " values (?, ?, ?, 'DDV-04', ?, ?, ?, ?)",
                            {Knig, Client, Godina, no, d1, d2, nalog}));
        // The id belongs to the last insert on this connection, so no other insert may come
        // between the two statements.
        return int(db().lastInsertId());
    }

    // Rows come in the order they were added. They are found by list kind and return number, not
    // by the return's id, so rows left behind by a deleted return 1 would show up under the next
    // return 1.
    static QString listText(const char* vid, int no = 1)
    {
        QStringList out;
        auto rs = db().query(data::Sql("select edb, faktura, datafakt, iznosfak, iznosddv from obrtabeli where vid=? and no=?"
                                       " order by idobrtabeli",
                                       {QLatin1String(vid), no}));
        while (rs.next())
            out << QStringList{rs.text(0), rs.text(1), rs.date(2).toString(Qt::ISODate), rs.text(3), rs.text(4)}.join(u'|');
        // A list without rows gives an empty string, which Qt treats as equal to the null
        // QString() the delete test compares with.
        return out.join(u';');
    }

    // A column name cannot be a bound parameter, so it is placed into the statement text; the id
    // is still bound.
    static qint64 field(int id, const char* name)
    {
        return db().scalar(data::Sql(QStringLiteral("select %1 from obrazcik0 where idobrazcik0=?").arg(QLatin1String(name)), {id}))
            .toLongLong();
    }

    // Built anew on each call from the current activation, so a rule asked for later follows the
    // session as it is then.
    data::WriteRule rule() const
    {
        return data::WriteRule(shell.activation.current(), data::Right("f01"), data::WriteScope::Year);
    }
    // This member is constructed with the fixture, before SetUp runs. Passing a function instead
    // of a finished rule leaves the session to be read when the function is called.
    statutory::Ddv04Lists lists{db(), [this] { return rule(); }};
};

} // namespace

TEST_F(DdvListsTest, LedgerFillsAddOnlyNewInvoicesAndKeepRowsTypedByHand)
{
    // The return covers the first quarter, which is what keeps Ф-5 of 2 April out of the list.
    const int id = returnRow(1, QDate(2025, 1, 1), QDate(2025, 3, 31));
    // Three invoices received, by hand; one with a goods document behind it,
    // one outside the period.
    jline("30-0001", QDate(2025, 1, 5), "Ф-1", "1306", 18000, 0);
    // The payable line supplies partner 5, the net of 100000 and, through vvrska, the invoice
    // number F1, which replaces the description Ф-1 in the list.
    jline("30-0001", QDate(2025, 1, 5), "Ф-1", "2200", 0, 100000, 5, "F1");
    jline("30-0001", QDate(2025, 2, 5), "Ф-2", "1306", 9000, 0);
    jline("30-0001", QDate(2025, 2, 5), "Ф-2", "2200", 0, 50000, 6, "F2");
    // Without a payable line the partner comes from the VAT line itself, the description Ф-3
    // serves as the invoice number, and the net is 900 / 0.18 = 5000.
    jline("30-0002", QDate(2025, 3, 5), "Ф-3", "1306", 900, 0, 6);
    // The document key in dokbroj1 is what sets this line apart: a purchase that came from goods
    // is left to the goods fill, or it would be listed twice.
    jline("30-0003", QDate(2025, 3, 6), "Ф-4", "1306", 1800, 0, 0, "", "1#1#2025#prd 4");
    jline("30-0004", QDate(2025, 4, 2), "Ф-5", "1306", 1800, 0);
    // Two invoices made; the sales account 7409 of the tenant.
    jline("40-0001", QDate(2025, 1, 20), "И-1", "1200", 70000, 0, 5);
    jline("40-0001", QDate(2025, 1, 20), "И-1", "7409", 0, 70000);
    jline("40-0001", QDate(2025, 2, 20), "И-2", "1200", 30000, 0, 6);
    jline("40-0001", QDate(2025, 2, 20), "И-2", "7409", 0, 30000);

    // Of the five invoices Ф-1, Ф-2 and Ф-3 remain; Ф-4 has a goods document and Ф-5 is dated in
    // April.
    EXPECT_EQ(lists.fillReceivedFromLedger(id, QStringLiteral("1306")), 3);
    EXPECT_EQ(listText("IPDOP"), QStringLiteral("4030123456789|F1|2025-01-05|100000|18000;"
                                                 "4030999|F2|2025-02-05|50000|9000;"
                                                 "4030999|Ф-3|2025-03-05|5000|900"));
    // The fill also stores the list's totals on the return: 100000 + 50000 + 5000 = 155000 net,
    // and 18000 + 9000 + 900 = 27900 VAT.
    EXPECT_EQ(field(id, "ipdop"), 155000);
    EXPECT_EQ(field(id, "ipdopd"), 27900);
    EXPECT_EQ(lists.fillMadeFromLedger(id, QStringLiteral("7409")), 2);
    EXPECT_EQ(listText("IPDO"), QStringLiteral("4030123456789|И-1|2025-01-20|70000|0;4030999|И-2|2025-02-20|30000|0"));
    EXPECT_EQ(field(id, "ipdo"), 100000);

    // A row corrected by hand and one typed by hand survive a second run,
    // which adds nothing.
    db().exec(QStringLiteral("update obrtabeli set iznosfak=49000, naziv='рачно' where faktura='F2'"));
    // This row has no date and no matching journal line, so a fill that rebuilt the list from the
    // journal would lose it.
    db().exec(QStringLiteral("insert into obrtabeli (knig, client, godina, obrazec, vid, no, edb, faktura, iznosfak, iznosddv)"
                             " values (1, 1, 2025, 'DDV-04', 'IPDOP', 1, '111', 'Р-1', 1000, 180)"));
    // F2 is still recognised although its name and net were changed by hand, so neither can be
    // part of what identifies an invoice.
    EXPECT_EQ(lists.fillReceivedFromLedger(id, QStringLiteral("1306")), 0);
    EXPECT_EQ(lists.fillMadeFromLedger(id, QStringLiteral("7409")), 0);
    EXPECT_EQ(listText("IPDOP"), QStringLiteral("4030123456789|F1|2025-01-05|100000|18000;"
                                                 "4030999|F2|2025-02-05|49000|9000;"
                                                 "4030999|Ф-3|2025-03-05|5000|900;111|Р-1||1000|180"));
    EXPECT_EQ(db().scalar(QStringLiteral("select naziv from obrtabeli where faktura='F2'")).toString(), QStringLiteral("рачно"));
    // The net total happens to be unchanged: 49000 replaces 50000 and the typed row adds 1000.
    EXPECT_EQ(field(id, "ipdop"), 155000);
    // The VAT total shows that the sums are taken again even when nothing is added: 27900 + 180 =
    // 28080.
    EXPECT_EQ(field(id, "ipdopd"), 28080);
}

TEST_F(DdvListsTest, DeletedReturnTakesItsListsAndAPostedOneStays)
{
    // This return has no voucher number, so it may be deleted.
    const int first = returnRow(1, QDate(2025, 1, 1), QDate(2025, 3, 31));
    jline("30-0001", QDate(2025, 1, 5), "Ф-1", "1306", 18000, 0);
    ASSERT_EQ(lists.fillReceivedFromLedger(first, QStringLiteral("1306")), 1);
    EXPECT_TRUE(lists.deleteReturn(first));
    EXPECT_EQ(count("select count(*) from obrazcik0"), 0);
    // The next return takes the number again and starts with empty lists.
    statutory::Ddv04Returns returns(db(), [this] { return rule(); });
    // newReturn gives back the return's number, 1 again. The empty list checked next therefore
    // proves that the old rows went with their return.
    EXPECT_EQ(returns.newReturn(shell.activation.current(), QDate(2025, 4, 2)), 1);
    EXPECT_EQ(listText("IPDOP"), QString());

    const int posted = returnRow(2, QDate(2025, 4, 1), QDate(2025, 6, 30), QStringLiteral("10-0005"));
    db().exec(QStringLiteral("insert into obrtabeli (knig, client, godina, obrazec, vid, no, iznosfak) values (1, 1, 2025, 'DDV-04', 'PRED', 2, 500)"));
    // The refusal is reported by the return value, not by an exception, so a caller has to look at
    // it. Both the return and its PRED row must still be there afterwards.
    EXPECT_FALSE(lists.deleteReturn(posted));
    EXPECT_EQ(listText("PRED", 2), QStringLiteral("|||500|0"));
    EXPECT_EQ(field(posted, "no"), 2);
}

TEST_F(DdvListsTest, TenantAccountsAreDigitsAndNeedTheFinanceRight)
{
    const data::WriteRule f01 = rule();
    shell::setTenantAccounts(db(), f01, Knig, QStringLiteral("1307"), QStringLiteral("7409"));
    const auto accounts = [] {
        return db().scalar(QStringLiteral("select concat(konto1, '/', konto2) from knig where knig=1")).toString();
    };
    EXPECT_EQ(accounts(), QStringLiteral("1307/7409"));
    // Each pair has one bad account: a letter, a blank or a minus sign. The other one is valid,
    // and the unchanged 1307/7409 shows that it is not stored on its own.
    for (const auto& [konto1, konto2] : {std::pair{"12a", "7409"}, {"1307", "74 08"}, {"-1", "7408"}}) {
        EXPECT_THROW(shell::setTenantAccounts(db(), f01, Knig, QLatin1String(konto1), QLatin1String(konto2)), core::KovraError)
            << konto1 << " " << konto2;
        EXPECT_EQ(accounts(), QStringLiteral("1307/7409"));
    }
    data::Session noRight = shell.activation.current();
    noRight.rights = data::Rights();
    // Both accounts are valid here, so the refusal can only come from the missing f01 right. It
    // has its own type, data::Refused, apart from the KovraError expected for malformed accounts.
    EXPECT_THROW(shell::setTenantAccounts(db(), data::WriteRule(noRight, data::Right("f01"), data::WriteScope::Any), Knig,
                                          QStringLiteral("1300"), QStringLiteral("7400")),
                 data::Refused);
    EXPECT_EQ(accounts(), QStringLiteral("1307/7409"));
}

TEST(Ddv04Xml, DeadlineAndFileName)
{
    // The day is the 25th in all cases, and after a month's end it falls in the next month, with
    // the year rolling over after December. The last case keeps the rule from being simplified to
    // "next month": a period ending on 6 March is still due on 25 March.
    const struct {
        QDate data2;
        const char* deadline;
    } cases[] = {
        {QDate(2024, 6, 30), "25/07/2024"},
        {QDate(2024, 12, 31), "25/01/2025"},
        {QDate(2025, 2, 28), "25/03/2025"},
        {QDate(2024, 3, 6), "25/03/2024"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(statutory::ddvDeadline(c.data2), QLatin1String(c.deadline)) << c.deadline;
    // The number is not padded and the dates are written day first with dashes, which keeps
    // slashes out of the file name.
    EXPECT_EQ(statutory::ddvFileName(3, QDate(2024, 7, 1), QDate(2024, 9, 30)), QStringLiteral("DDV-04 3 01-07-2024 30-09-2024.xml"));
}

TEST(Ddv04Xml, QuarterlyReturnWithItsLists)
{
    statutory::DdvXmlClient client;
    client.client = 4;
    client.cl_edb = QStringLiteral("4030005556667");
    client.cl_ime = QStringLiteral("Бор");
    client.cl_adresa = QStringLiteral("Ул. 2");
    client.cl_mesto = QStringLiteral("Битола");
    client.cl_tel1 = QStringLiteral("047111222");
    client.email = QStringLiteral("bor@example.mk");
    client.signatories = {QStringLiteral("Ана Петрова"), QStringLiteral("111"), QStringLiteral("Иван Марков"), QStringLiteral("222")};

    statutory::DdvXmlReturn r;
    r.godina = 2024;
    r.no = 3;
    r.data1 = QDate(2024, 7, 1);
    r.data2 = QDate(2024, 9, 30);
    r.pred_sostojba2 = QDate(2024, 7, 1);
    // All positions start at 0 so that the return is complete, as one read from the database would
    // be; the lines below then overwrite those the test is about.
    for (const QString& kod : statutory::ddvCodes())
        r.fields.insert(statutory::ddvField(kod), 0);
    r.fields[QStringLiteral("pole01")] = 100000;
    r.fields[QStringLiteral("pole02")] = 18000;
    r.fields[QStringLiteral("pole31")] = -2500;
    // Must equal the sum of the ipdo rows below: 1000 + 0 + 2000 = 3000.
    r.fields[QStringLiteral("ipdo")] = 3000;
    r.fields[QStringLiteral("pred_sostojba")] = 0;
    r.zapovrat = true;
    // PRED totals 0: neither its date nor its rows are written.
    r.pred = {{QStringLiteral("1"), QStringLiteral("П"), {}, QDate(2024, 7, 1), 500, 90}};
    r.ipdo = {{QStringLiteral("11"), QStringLiteral("А"), QStringLiteral("И-1"), QDate(2024, 7, 2), 1000, 0},
              {QStringLiteral("12"), QStringLiteral("Б"), QStringLiteral("И-2"), QDate(2024, 7, 3), 0, 0},
              {QStringLiteral("13"), QStringLiteral("В"), QStringLiteral("И-3"), QDate(2024, 7, 4), 2000, 0}};

    const QString xml = QString::fromUtf8(statutory::ddvDocument(client, r).toBytes());
    // KOVRA_SOURCE_DIR has to point at the source tree. If it is not set the path starts at
    // /tests, the file does not open and the test stops at the next line.
    QFile golden(qEnvironmentVariable("KOVRA_SOURCE_DIR") + QStringLiteral("/tests/statutory/fixtures/ddv04_quarter.xml"));
    ASSERT_TRUE(golden.open(QIODevice::ReadOnly));
    EXPECT_EQ(canonicalXml(xml), canonicalXml(QString::fromUtf8(golden.readAll())));
    // canonicalXml skips the declaration, so its exact text is checked here on its own.
    EXPECT_TRUE(xml.startsWith(QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>"))) << xml.left(60).toStdString();
}

TEST_F(DdvListsTest, XmlFileLandsInTheClientFolderOnlyWithAPeriod)
{
    QTemporaryDir root;
    // The settings object is shared by the whole test program, and the folder disappears with root
    // when the test ends. The last line of the test therefore clears the setting.
    core::Settings::instance().setValue(QStringLiteral("folders.vat_returns"), root.path());
    const int id = returnRow(1, QDate(2025, 1, 1), QDate(2025, 3, 31));
    jline("30-0001", QDate(2025, 1, 5), "Ф-1", "1306", 18000, 0, 5);
    ASSERT_EQ(lists.fillReceivedFromLedger(id, QStringLiteral("1306")), 1);
    statutory::DdvXmlReturn r = statutory::readDdvXmlReturn(db(), id);
    ASSERT_EQ(r.ipdop.size(), 1u);
    // The journal line has only VAT, so the net read back is the computed one: 18000 / 0.18 =
    // 100000.
    EXPECT_EQ(r.value("ipdop"), 100000);
    statutory::DdvXmlClient client;
    client.client = Client;
    client.cl_ime = QStringLiteral("Прв клиент");
    const QString path = statutory::writeDdvXml(statutory::ddvDocument(client, r), client, r);
    // The path is built as year, then client number with the name in Latin capitals, then the file
    // name; "Прв клиент" becomes PRV KLIENT.
    EXPECT_TRUE(path.endsWith(QStringLiteral("/2025/1 - PRV KLIENT/DDV-04 1 01-01-2025 31-03-2025.xml"))) << path.toStdString();
    EXPECT_TRUE(QFile::exists(path));

    // A null date stands for a return without a period. The document is built inside the same
    // check, so the error may come from either call.
    r.data1 = QDate();
    EXPECT_THROW(statutory::writeDdvXml(statutory::ddvDocument(client, r), client, r), statutory::DdvError);
    core::Settings::instance().setValue(QStringLiteral("folders.vat_returns"), QString());
}

namespace {

// Adds what a closing entry needs: a chart of accounts, journal lines on the VAT accounts,
// formulas per position and one return whose balance fits them.
class DdvPostingTest : public DdvListsTest {
protected:
    void SetUp() override
    {
        DdvListsTest::SetUp();
        QList<test::ChartAccount> accounts;
        // Besides the accounts with turnover, the chart holds 1309 and 2309, which take the
        // balance, and 7700, which the tests use as a counter account.
        for (const char* konto : {"1300", "1301", "1309", "1600", "2300", "23001", "2309", "7700"})
            accounts.append({QString::fromLatin1(konto), QStringLiteral("-")});
        test::Scenario(db(), shell.activation.current()).voucherSubgroup(1, "10", "Налози").chart(QStringLiteral("1"), accounts);
        // January to March: output VAT credited on 2300 and 23001, input VAT
        // debited on 1300 and 1301, a 1600 debit; April is another period.
        jline("20-0001", QDate(2025, 2, 10), "", "2300", 0, 54000);
        jline("20-0001", QDate(2025, 2, 10), "", "23001", 0, 9000);
        jline("20-0002", QDate(2025, 3, 12), "", "1300", 20000, 0);
        jline("20-0002", QDate(2025, 3, 12), "", "1301", 1500, 0);
        jline("20-0003", QDate(2025, 3, 20), "", "1600", 4000, 0);
        jline("20-0004", QDate(2025, 4, 2), "", "2300", 0, 7000);
        // The account is a prefix and "p" takes the credit side, so 2300p also covers 23001: 54000
        // + 9000 = 63000.
        formula("02", "2300p");
        formula("22", "1300D+1301D");
        // The balance position has no formula; its amount is taken from pole31 of the return.
        formula("31", "");
        id = returnRow(1, QDate(2025, 1, 1), QDate(2025, 3, 31), QStringLiteral("10-0005"));
        // Output VAT of 63000 less input VAT of 20000 + 1500 leaves 41500. With any other value
        // the entry would not balance.
        setPole31(41500);
    }

    // "replace" swaps the row of the same code for a new one, so a test can break a formula and
    // put it back by calling this twice. Accounts left out are written as empty.
    static void formula(const char* kod, const char* f, const char* kd = "", const char* kp = "")
    {
        db().exec(data::Sql("replace into obrazcik1 (knig, obrazec, kod, formula, konto_dolguva, konto_pobaruva)"
                            " values (?, 'DDV-04', ?, ?, ?, ?)",
                            {Knig, QLatin1String(kod), QLatin1String(f), QLatin1String(kd), QLatin1String(kp)}));
    }
    void setPole31(qint64 v) const { db().exec(data::Sql("update obrazcik0 set pole31=? where idobrazcik0=?", {v, id})); }

    // "konto dolguva pobaruva" per line.
    static QStringList lines(const ledger::Preview& p)
    {
        QStringList out;
        for (const auto& l : p)
            out << QStringList{l.konto, l.dolguva.toString(0), l.pobaruva.toString(0)}.join(u' ');
        return out;
    }
    static QStringList voucher(const char* nalog)
    {
        QStringList out;
        // Sorting by account and then by line makes the voucher comparable before and after a
        // repeated posting.
        auto rs = db().query(data::Sql("select konto, dolguva, pobaruva, dokbroj1 from gkniga where nalog=? order by konto, red",
                                       {QLatin1String(nalog)}));
        while (rs.next())
            out << QStringList{rs.text(0), rs.amount(1).toString(0), rs.amount(2).toString(0), rs.text(3)}.join(u' ');
        return out;
    }

    // Formula rows are stored per tenant and form, with no year in them, so this rule uses the Any
    // scope where the lists use Year.
    data::WriteRule formulaRule() const
    {
        return data::WriteRule(shell.activation.current(), data::Right("f01"), data::WriteScope::Any);
    }
    // Two rules are needed because building an entry also writes: it stores the balance accounts
    // on the row of position 31.
    statutory::Ddv04Posting posting{db(), [this] { return rule(); }, [this] { return formulaRule(); }};
    int id = 0;
};

} // namespace

TEST_F(DdvPostingTest, ClosingEntryReversesTheVatAccountsAndPostsTheBalance)
{
    const statutory::DdvEntry entry = posting.build(id);
    // Each account is closed by posting its balance on the other side. The debits 54000 + 9000
    // equal the credits 20000 + 1500 + 41500, both 63000. Account 1600 is in no formula yet, and
    // the 7000 of April lies outside the period.
    EXPECT_EQ(lines(entry.preview), (QStringList{"2300 54000 0", "23001 9000 0", "1300 0 20000", "1301 0 1500", "2309 0 41500"}));
    EXPECT_EQ(entry.difference, 0);
    EXPECT_TRUE(entry.mayPost);
    const ledger::PreviewLine& first = entry.preview.front();
    EXPECT_EQ(first.opis, QStringLiteral("ДДВ 01-03м/2025"));
    // The tenant, client and year key with the form and the return's number marks the lines as
    // belonging to this return, which lets a later posting find and replace them.
    EXPECT_EQ(first.dokbroj1, QStringLiteral("1#1#2025#DDV-04 1"));
    EXPECT_EQ(first.data, QDate(2025, 3, 31));
    EXPECT_EQ(first.zabeleska, QStringLiteral("02"));
    EXPECT_EQ(entry.preview.back().zabeleska, QStringLiteral("31"));
    // The balance's accounts are stored on its row.
    EXPECT_EQ(db().scalar(QStringLiteral("select concat(konto_dolguva, '/', konto_pobaruva) from obrazcik1 where kod='31'")).toString(),
              QStringLiteral("1309/2309"));
    // A period within one month names that month once instead of a range.
    EXPECT_EQ(statutory::ddvPostingText(QDate(2025, 3, 1), QDate(2025, 3, 31)), QStringLiteral("ДДВ 03м/2025"));

    // A claim goes to the debit account; a formula without a letter posts
    // nothing, so the entry no longer balances.
    setPole31(-7000);
    // The sign of pole31 chooses the account: a positive balance is credited on 2309, a negative
    // one is debited on 1309 with its absolute amount.
    EXPECT_EQ(lines(posting.build(id).preview).last(), QStringLiteral("1309 7000 0"));
    setPole31(41500);
    formula("02", "2300");
    const statutory::DdvEntry unbalanced = posting.build(id);
    // The difference is debits less credits. With the 63000 of position 02 gone, only the credits
    // 21500 + 41500 are left, hence -63000.
    EXPECT_EQ(unbalanced.difference, -63000);
    EXPECT_FALSE(unbalanced.mayPost);
    formula("02", "2300p");

    // An extra line and a typed position with its accounts.
    formula("x1", "1600d", "7700", "1600");
    // The first five lines are skipped, since only the appended pair is of interest: 1600d gives
    // 4000, debited on 7700 and credited on 1600. The pair balances in itself.
    EXPECT_EQ(lines(posting.build(id).preview).mid(5), (QStringList{"7700 4000 0", "1600 0 4000"}));

    // A voucher number without a dash keeps the entry from posting.
    db().exec(data::Sql("update obrazcik0 set nalog='100005' where idobrazcik0=?", {id}));
    // The entry still balances at this point, so only the voucher number can be what forbids
    // posting.
    EXPECT_FALSE(posting.build(id).mayPost);

    // A code that names no position stops the entry.
    formula("99", "2300p", "2300", "2309");
    // Written out with try because the message is checked as well: it has to name the code, so
    // that the user can find the faulty row.
    try {
        posting.build(id);
        ADD_FAILURE() << "code 99 accepted";
    } catch (const statutory::DdvError& e) {
        EXPECT_TRUE(e.text().contains(QStringLiteral("99"))) << e.text().toStdString();
    }
}

TEST_F(DdvPostingTest, PostingReplacesTheReturnsLinesOnlyAndALockedVoucherIsRefused)
{
    ledger::PostingService service(db(), ledger::PostingScope::fromSession(shell.activation.current()));
    // The return starts without a voucher here, so the number is set on the lines by hand; post
    // then writes it back to the return, as the check after it shows.
    db().exec(data::Sql("update obrazcik0 set nalog='' where idobrazcik0=?", {id}));
    statutory::DdvEntry entry = posting.build(id);
    for (auto& l : entry.preview)
        l.nalog = QStringLiteral("10-0005");
    posting.post(id, entry, service);
    EXPECT_EQ(db().scalar(data::Sql("select nalog from obrazcik0 where idobrazcik0=?", {id})).toString(), QStringLiteral("10-0005"));
    // Another line of the voucher, not the return's.
    ledger::Preview other(1);
    other[0].konto = QStringLiteral("1600");
    other[0].dolguva = core::Currency::fromUnits(10);
    other[0].dokbroj1 = QStringLiteral("other");
    // Copied from the debit line so that it keeps the "other" mark; swapping the side and the
    // account then gives a balanced pair of 10.
    ledger::PreviewLine credit = other[0];
    credit.dolguva = core::Currency();
    credit.pobaruva = core::Currency::fromUnits(10);
    credit.konto = QStringLiteral("7700");
    other.push_back(credit);
    service.postIntoVoucher(QStringLiteral("10-0005"), other);
    const QStringList before = voucher("10-0005");
    // Five lines belong to the return; the two marked "other" must survive the next posting.
    EXPECT_EQ(before.filter(QStringLiteral("DDV-04 1")).size(), 5);

    // The whole voucher is compared: if the old lines were not removed there would be ten of the
    // return's, and if the voucher were emptied first the "other" pair would be missing.
    posting.post(id, posting.build(id), service);
    EXPECT_EQ(voucher("10-0005"), before);

    // The lock is the zk flag on the voucher header, not on its lines.
    db().exec(QStringLiteral("update gkniga2 set zk=1 where nalog='10-0005'"));
    try {
        posting.post(id, posting.build(id), service);
        ADD_FAILURE() << "a locked voucher took the entry";
    } catch (const ledger::PostingError& e) {
        EXPECT_EQ(e.reason(), ledger::PostingError::Reason::VoucherLocked) << e.text().toStdString();
    }
    // A refused posting must leave the old lines in place, so they may not be removed before the
    // lock is noticed.
    EXPECT_EQ(voucher("10-0005"), before);
}

TEST_F(DdvListsTest, GoodsFillsTakeTheFlaggedDocumentsOnce)
{
    const int id = returnRow(1, QDate(2025, 1, 1), QDate(2025, 3, 31));
    // Amounts are passed as text so that 40000.40 reaches the column as written, without a detour
    // through a floating-point number. One date fills both data and dfak, so these cases cannot
    // show which of the two bounds the period.
    const auto doc = [](const char* dok, int broj, const char* cfirma, const char* faktura, QDate data, const char* d,
                        const char* p, const char* prenddv, int fl2, int fl3) {
        db().exec(data::Sql("insert into dok1 (knig, client, godina, kcg, mag, dok, broj, data, dfak, cfirma, faktura,"
                            " dolguva_f, pobaruva_f, prenddv, fl2, fl3) values (1, 1, 2025, '1#1#2025', '01', ?, ?, ?, ?, ?, ?,"
                            " ?, ?, ?, ?, ?)",
                            {QLatin1String(dok), broj, data, data, QLatin1String(cfirma), QString::fromUtf8(faktura),
                             QLatin1String(d), QLatin1String(p), QLatin1String(prenddv), fl2, fl3}));
    };
    // Receipts: two flagged, one not, one outside the period.
    doc("prd", 1, "P5", "В-1", QDate(2025, 1, 8), "0", "100000", "18000", 1, 0);
    doc("uvoz", 2, "P6", "В-2", QDate(2025, 2, 8), "0", "40000.40", "7200", 1, 0);
    doc("prd", 3, "P6", "В-3", QDate(2025, 2, 9), "0", "9000", "0", 0, 0);
    doc("prd", 4, "P6", "В-4", QDate(2025, 4, 9), "0", "9000", "0", 1, 0);
    // Issue invoices: one flagged by fl3, one without an amount, one not flagged.
    doc("isk", 5, "P5", "И-1", QDate(2025, 3, 1), "70000", "0", "0", 0, 1);
    // The flag alone is not enough: with an amount of 0 the document gives no row.
    doc("isk", 6, "P5", "И-2", QDate(2025, 3, 2), "0", "0", "0", 1, 0);
    doc("isk", 7, "P6", "И-3", QDate(2025, 3, 3), "5000", "0", "0", 0, 0);

    // reports is constructed from the two objects declared before it, so the three must stay in
    // this order.
    shell::Dm1Shell goodsShell;
    ledger::Dm1OpenItems openitems(db());
    goods::Dm1GoodsReports reports(db(), goodsShell, openitems);
    const QString kcg = QStringLiteral("1#1#2025");
    const QDate d1(2025, 1, 1), d2(2025, 3, 31);
    const auto received = statutory::ddvReceivedGoodsRows(reports, kcg, d1, d2);
    // Unlike in the ledger lists, the town comes before the street here. The 40000.40 is brought
    // to whole units, 40000.
    EXPECT_EQ(rowsText(received), (QStringList{"4030123456789|Бор Скопје Ул. 1|В-1|2025-01-08|100000|18000",
                                               "4030999|Даб Скопје Ул. 1|В-2|2025-02-08|40000|7200"}));
    EXPECT_EQ(rowsText(statutory::ddvIssuedGoodsRows(reports, kcg, d1, d2)),
              QStringList{"4030123456789|Бор Скопје Ул. 1|И-1|2025-03-01|70000|0"});

    EXPECT_EQ(lists.append(id, QStringLiteral("IPDOP"), received), 2);
    // The second call passes the very same rows and adds none, so a goods fill can be repeated
    // like a ledger fill.
    EXPECT_EQ(lists.append(id, QStringLiteral("IPDOP"), received), 0);
    EXPECT_EQ(field(id, "ipdop"), 140000);
    EXPECT_EQ(field(id, "ipdopd"), 25200);
}

TEST(Ddv04Book, PeriodsAndTheTotalsRow)
{
    const QStringList months{"Јануари", "Февруари", "Март", "Април", "Мај", "Јуни",
                             "Јули", "Август", "Септември", "Октомври", "Ноември", "Декември"};
    const struct {
        QDate d1, d2;
        const char* name;
    } periods[] = {
        {QDate(2025, 3, 1), QDate(2025, 3, 31), "Март"},
        {QDate(2025, 1, 1), QDate(2025, 3, 31), "I - квартал"},
        {QDate(2025, 4, 1), QDate(2025, 6, 30), "II - квартал"},
        {QDate(2025, 10, 1), QDate(2025, 12, 31), "IV - квартал"},
    };
    // A single month takes its name from the list passed in; three months of a quarter give its
    // Roman number.
    for (const auto& p : periods)
        EXPECT_EQ(statutory::ddvPeriodName(p.d1, p.d2, months), QString::fromUtf8(p.name)) << p.name;

    // Without returns the totals row is row 4 and sums the empty range 4..3.
    office::Workbook empty = statutory::ddvWorkbook(QStringLiteral("Бор"), 2025, {}, months);
    EXPECT_EQ(empty.sheet().value(4, 1).toString(), QStringLiteral("Вкупно:"));
    EXPECT_EQ(empty.sheet().value(4, 2).toString(), QStringLiteral("=sum(B4:B3)"));
    // Column 33 is AG. Position N stands in column N + 1, because column 1 holds the period names.
    EXPECT_EQ(empty.sheet().value(4, 33).toString(), QStringLiteral("=sum(AG4:AG3)"));
    EXPECT_EQ(empty.sheet().value(3, 33).toString(), QStringLiteral("Поле (32)"));

    statutory::DdvXmlReturn q1, q2;
    q1.no = 1;
    q1.data1 = QDate(2025, 1, 1);
    q1.data2 = QDate(2025, 3, 31);
    q1.fields[QStringLiteral("pole01")] = 1000;
    // The copy keeps pole01 at 1000, so both returns contribute to that column.
    q2 = q1;
    q2.no = 2;
    q2.data1 = QDate(2025, 4, 1);
    q2.data2 = QDate(2025, 6, 30);
    q2.fields[QStringLiteral("pole31")] = -250;
    office::Workbook book = statutory::ddvWorkbook(QStringLiteral("Бор"), 2025, {q1, q2}, months);
    office::Sheet& sheet = book.sheet();
    EXPECT_EQ(sheet.value(1, 1).toString(), QStringLiteral("Бор"));
    EXPECT_EQ(sheet.value(3, 1).toInt(), 2025);
    EXPECT_EQ(sheet.value(5, 1).toString(), QStringLiteral("II - квартал"));
    EXPECT_EQ(sheet.value(4, 2).toLongLong(), 1000);
    // Column 32 is position 31 by the same shift, and row 5 is the second return.
    EXPECT_EQ(sheet.value(5, 32).toLongLong(), -250);
    // The totals row moves down with the returns: two of them fill rows 4 and 5, so the sum stands
    // in row 6.
    EXPECT_EQ(sheet.value(6, 2).toString(), QStringLiteral("=sum(B4:B5)"));
    // The client's name is put into Latin capitals and shortened; here its last word is dropped.
    EXPECT_EQ(statutory::ddvWorkbookName(2025, 4, QStringLiteral("Трговско друштво Бор Битола")),
              QStringLiteral("DDV-04 2025 4 - TRGOVSKO DRUSTVO BOR.xlsx"));
}

namespace {

// A one-row table with the given fields, as the window's datasets hold them.
void oneRow(data::MemTable& t, const QList<std::pair<QString, QVariant>>& values)
{
    // The field type follows the type of the value: text and dates get their own, and everything
    // else becomes a whole number, so a fraction should not be passed here.
    for (const auto& [name, v] : values)
        t.addFieldDef(name, v.typeId() == QMetaType::QString ? data::FieldType::String
                          : v.typeId() == QMetaType::QDate  ? data::FieldType::Date
                                                            : data::FieldType::LargeInt,
                      v.typeId() == QMetaType::QString ? 80 : 0);
    // The fields have to be defined before the table is created, and the table created before a
    // row can be appended.
    t.createTable();
    t.append();
    for (const auto& [name, v] : values)
        t.fieldByName(name)->setValue(v);
    t.post();
}

} // namespace

TEST(Ddv04Print, PositionsWithSeparatorsZerosBlankAndTheTwoMarks)
{
    // These five entries take indexes 0 to 4, so position N lands at index N + 4; the assignments
    // below depend on that. Adding an entry here shifts them all.
    QList<std::pair<QString, QVariant>> ret{{"no", 3}, {"data1", QDate(2025, 7, 1)}, {"data2", QDate(2025, 9, 30)},
                                            {"zapovrat", 1}, {"otstapuvanje", 0}};
    // The number is padded to two digits to match the field names, pole01 to pole32.
    for (int i = 1; i <= 32; ++i)
        ret.append({QStringLiteral("pole%1").arg(i, 2, 10, QLatin1Char('0')), 0});
    ret[5].second = 1250000;   // pole01
    ret[6].second = 225000;    // pole02
    ret[24].second = -4321;    // pole20
    data::MemTable returns;
    oneRow(returns, ret);
    data::MemTable client;
    oneRow(client, {{"cl_ime", QStringLiteral("Бор ДООЕЛ")}, {"cl_edb", QStringLiteral("4030999123456")},
                    {"email", QStringLiteral("bor@example.mk")}, {"cl_tel1", QStringLiteral("02 3111 222")},
                    {"cl_adresa", QStringLiteral("Партизанска 1")}, {"cl_mesto", QStringLiteral("Скопје")}});

    const report::PreparedReport pages = statutory::prepareDdv04(returns, client);
    // Stops the test if there is no page, since the text of page 0 is read next.
    ASSERT_EQ(pages.pageCount(), 1);
    const QStringList texts = pages.pageText(0);
    const QString all = texts.join(u'\n');
    for (const char* expected : {"Назив: Бор ДООЕЛ", "ЕДБ: 4030999123456", "Партизанска 1, Скопје",
                                 "Пријава бр. 3 за даночниот период од 01.07.2025 до 30.09.2025", "1.250.000",
                                 "225.000", "-4.321", "Барам поврат на данокот"})
        EXPECT_TRUE(all.contains(QString::fromUtf8(expected))) << expected << "\n" << qPrintable(all);
    // Zeros are left blank: no amount box prints "0".
    EXPECT_FALSE(texts.contains(QStringLiteral("0")));
    // The refund is marked, the assignment is not.
    EXPECT_EQ(texts.count(QStringLiteral("X")), 1);
}
