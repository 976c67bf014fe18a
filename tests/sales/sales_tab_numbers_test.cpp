// The issue's numbers given on demand (invoice by series, joined invoice,
// advance invoice, receipt sheet), two workstations numbering at once, the
// voucher from the kind's subgroup, the check of a typed invoice number,
// the posting link and the document prints.

#include "goods/documents.h"
#include "goods/guards.h"
#include "ledger/journal/dm1_journal.h"
#include "outgoing_fixture.h"
#include "report/preview.h"
#include "sales/dm1_sales.h"
#include "sales/issuenumbers.h"
#include "sales/outgoing_print.h"
#include "support/scenario.h"
#include "support/testdb.h"

#include <QApplication>

namespace kovra::sales::testing {
namespace {

// Makes document headers by SQL, opens their kind on the outgoing tab and lets Dm1Sales number the
// current one. What the tests compare is mainly the stored header, read back from dok1, so a
// number that was merely shown would not pass.
class NumbersTest : public OutgoingTabTest {
protected:
    void SetUp() override
    {
        OutgoingTabTest::SetUp();
        db().exec(QStringLiteral(
            "insert into dok (dok, dok_opis, vid, red, mat, dol, pob, dol2, pob2) values"
            " ('trsp2', 'Транспорт', 2, 15, 0, 0, 0, 0, 0), ('OdKns', 'Одјава консигнација', 2, 16, 1, 0, 1, 0, 0),"
            " ('isMP', 'Испратница во продавница', 2, 17, 1, 0, 1, 1, 0),"
            " ('pprm2', 'Повратница во магацин', 2, 18, 1, 0, 1, 1, 0)"));
        kinds(M1, {"trsp2", "OdKns", "isMP", "pren"});
        for (const char* mag : {"M2", "P1", "P2"})
            warehouse(QLatin1String(mag));
        // The mark ends up in the invoice text when numbering goes by warehouse: M2 gives
        // 00001-25N, while M1 gives 00005-25M.
        db().exec(QStringLiteral("update mag set znak='N' where mag='M2'"));
        kinds(QStringLiteral("M2"), {"isk"});
        kinds(QStringLiteral("P1"), {"pprm2"});
        goods.izlezSwitches = {true, true};
        for (int firma : {12, 15})
            scenario.partner(firma, QStringLiteral("Фирма %1").arg(firma));
    }
    // `set` is pasted into an update as it stands, so text values need their own quotes.
    // `lastYear` puts the document under the key of the year before, for cases where old numbers
    // must not count.
    struct Doc {
        const char* mag;
        const char* dok;
        int broj;
        const char* set = "";   // columns written, as "nfakt=5, firma=12"
        bool lastYear = false;
    };
    QString issue(const Doc& d)
    {
        const QString key = d.lastYear ? session().kcgOf(Godina - 1) : kcg();
        // The date follows the number: document 1 is dated 1 March 2025 and document 3 is dated 3
        // March. The status texts checked further down depend on it.
        document(QLatin1String(d.mag), QLatin1String(d.dok), d.broj, QDate(2025, 3, 1).addDays(d.broj - 1), {}, {}, key);
        const QString dokbroj = goods::dokbroj1(key, QLatin1String(d.mag), QLatin1String(d.dok), d.broj);
        db().exec(data::Sql("update dok1 set cmag=?, cmag2=concat('1#1#', mag2) where dokbroj1=?",
                            {goods::cmag(Knig, Client, QLatin1String(d.mag)), dokbroj}));
        // Written last, so the columns a case names win over what the steps before have put there.
        // An empty text would make an invalid update and is skipped.
        if (*d.set)
            db().exec(data::Sql(QStringLiteral("update dok1 set %1 where dokbroj1=?").arg(QString::fromUtf8(d.set)),
                                {dokbroj}));
        return dokbroj;
    }
    // Document `d` made, and current on the outgoing tab.
    QString current(const Doc& d)
    {
        // The document has to exist before its kind is opened, because the list is read then. The
        // checks are EXPECT and not ASSERT, since ASSERT cannot be used in a function that returns
        // a value.
        const QString key = issue(d);
        openKind(QLatin1String(d.dok), QLatin1String(d.mag));
        EXPECT_TRUE(goods.QList_iz.locate(QStringLiteral("broj"), d.broj));
        EXPECT_EQ(text("dokbroj1"), key);
        return key;
    }
    // 0 numbers invoices in one series for the client, 1 in a series of each warehouse.
    void faktmag(int on) { db().exec(data::Sql("update clients set faktmag=?", {on})); }
    QString stored(const QString& key, const char* columns)
    {
        // concat_ws leaves out nulls but keeps empty strings, so nfakt 0 with an empty faktura
        // reads "0 " with the space at the end.
        return db().scalar(data::Sql(QStringLiteral("select concat_ws(' ', %1) from dok1 where dokbroj1=?")
                                         .arg(QLatin1String(columns)),
                                     {key}))
            .toString();
    }
    void wipeDocuments() { db().exec(QStringLiteral("delete from dok1")); }
};

TEST_F(NumbersTest, InvoiceNumberComesFromTheSeriesOfItsKind)
{
    // The earlier documents are numbered from 1 and the tested one is 50, so the invoice number
    // visibly comes from stored nfakt values and not from the document's own number.
    struct Case {
        const char* what;
        int faktmag;
        QList<Doc> before;
        Doc doc;
        const char* expected;   // nfakt, faktura and opis as stored
    };
    // Each case gives the highest number of the series plus one. A note after 5 gets 6 although an
    // export holds 9, and with numbering by warehouse M1 goes from 4 to 5 although M2 is at 6. In
    // the single series the kinds avf, povK and trsp2 count along with the dispatch notes: 7 and 8
    // lead to 9.
    const Case cases[] = {
        {"the first of the year", 0, {{"M1", "isk", 1, "nfakt=40", true}}, {"M1", "isk", 50},
         "1 00001-25 Фактура бр.00001-25"},
        {"an export in its own series", 0, {{"M1", "isk", 1, "nfakt=5"}, {"M1", "izvoz", 1, "nfakt=2"}},
         {"M1", "izvoz", 50}, "3 00003-25 Фактура бр.00003-25"},
        {"a dispatch note past the exports", 0, {{"M1", "isk", 1, "nfakt=5"}, {"M1", "izvoz", 1, "nfakt=9"}},
         {"M1", "isk", 50}, "6 00006-25 Фактура бр.00006-25"},
        {"advance invoices and returns of any warehouse count", 0,
         {{"M1", "avf", 1, "nfakt=7"}, {"M2", "povK", 1, "nfakt=8"}}, {"M1", "isk", 50},
         "9 00009-25 Фактура бр.00009-25"},
        {"a kind of no series counts in the one it draws from", 0,
         {{"M1", "isk", 1, "nfakt=5"}, {"M1", "trsp2", 1, "nfakt=6"}}, {"M1", "isk", 50},
         "7 00007-25 Фактура бр.00007-25"},
        {"per warehouse: another warehouse's numbers do not count", 1, {{"M1", "isk", 1, "nfakt=4"}},
         {"M2", "isk", 50}, "1 00001-25N Фактура бр.00001-25N"},
        {"per warehouse: its own do", 1, {{"M1", "isk", 1, "nfakt=4"}, {"M2", "isk", 1, "nfakt=6"}},
         {"M1", "isk", 50}, "5 00005-25M Фактура бр.00005-25M"},
    };
    for (const Case& c : cases) {
        // A number left by the previous case would push the series up, so each case starts without
        // documents.
        wipeDocuments();
        faktmag(c.faktmag);
        for (const Doc& d : c.before)
            issue(d);
        const QString key = current(c.doc);
        // The expected text is cut at spaces: the first part is the number returned, the second is
        // faktura, and opis takes the rest, spaces included.
        EXPECT_EQ(sales.nextInvoice(), QString::fromUtf8(c.expected).section(u' ', 0, 0).toLongLong()) << c.what;
        EXPECT_EQ(stored(key, "nfakt, faktura, opis"), QString::fromUtf8(c.expected)) << c.what;
        // The header was read again: it shows what is stored.
        EXPECT_EQ(text("faktura"), QString::fromUtf8(c.expected).section(u' ', 1, 1)) << c.what;
    }
}

TEST_F(NumbersTest, AKindOfNoSeriesAndTheNextDispatchNoteGetTwoNumbers)
{
    // One series serves both kinds: after 5 the transport document takes 6, so the dispatch note
    // numbered next must take 7 and not 6 again.
    issue({"M1", "isk", 1, "nfakt=5"});
    const QString transport = current({"M1", "trsp2", 1});
    EXPECT_EQ(sales.nextInvoice(), 6);
    const QString note = current({"M1", "isk", 2});
    EXPECT_EQ(sales.nextInvoice(), 7);
    EXPECT_EQ(stored(transport, "nfakt"), QStringLiteral("6"));
    EXPECT_EQ(stored(note, "nfakt"), QStringLiteral("7"));
    // Given once: a second click leaves the number.
    EXPECT_EQ(sales.nextInvoice(), 0);
    EXPECT_EQ(stored(note, "nfakt"), QStringLiteral("7"));
}

TEST_F(NumbersTest, JoinedAdvanceAndReceiptSheetNumbers)
{
    struct Case {
        const char* what;
        QList<Doc> before;
        Doc doc;
        // A pointer to the method under test lets one table cover three ways of numbering, each of
        // which returns the number given or 0.
        qint64 (Dm1Sales::*give)();
        qint64 given;
        const char* columns;
        const char* expected;
    };
    // Joining reuses the highest invoice, 5, without raising it, and an export's number does not
    // count. Advance invoices have their own column anfakt and go from 4 to 5. The receipt sheet
    // follows the shop: for P1 the receipt's 7 and the delivery's 9 lead to 10, while the 20 of
    // shop P2 and the 30 under last year's key are passed over. A return written in P1 belongs to
    // the same series through its own warehouse.
    const Case cases[] = {
        {"(Ф+) joins the client-year's last invoice", {{"M1", "isk", 1, "nfakt=5"}, {"M1", "avf", 1, "nfakt=3"}},
         {"M1", "isk", 50}, &Dm1Sales::joinLastInvoice, 5, "nfakt, faktura", "5 00005-25"},
        {"(Ф+) with no invoice writes nothing", {{"M1", "izvoz", 1, "nfakt=5"}}, {"M1", "isk", 50},
         &Dm1Sales::joinLastInvoice, 0, "nfakt, faktura", "0 "},
        {"(Ф+) on a numbered document does nothing", {{"M1", "isk", 1, "nfakt=5"}},
         {"M1", "isk", 50, "nfakt=2, faktura='00002-25'"}, &Dm1Sales::joinLastInvoice, 0, "nfakt, faktura",
         "2 00002-25"},
        {"the next advance invoice", {{"M1", "avf", 1, "anfakt=4"}, {"M1", "isk", 2, "anfakt=2"}}, {"M1", "avf", 50},
         &Dm1Sales::nextAdvanceInvoice, 5, "anfakt, afaktura, opis",
         "5 00005-25AF Авансна фактура бр.00005-25AF"},
        {"a receipt sheet after the shop's receipt and deliveries",
         {{"P1", "prd", 1, "nplt=7"}, {"M1", "isMP", 1, "mag2='P1', nplt=9"}, {"M1", "isMP", 2, "mag2='P2', nplt=20"},
          {"M1", "isk", 3, "mag2='P1', nplt=30", true}},
         {"M1", "isMP", 50, "mag2='P1'"}, &Dm1Sales::nextReceiptSheet, 10, "nplt", "10"},
        {"a shop's return counts in its own shop", {{"P1", "prd", 1, "nplt=7"}, {"M1", "isMP", 1, "mag2='P1', nplt=9"}},
         {"P1", "pprm2", 50, "mag2='M1'"}, &Dm1Sales::nextReceiptSheet, 10, "nplt", "10"},
    };
    for (const Case& c : cases) {
        wipeDocuments();
        for (const Doc& d : c.before)
            issue(d);
        const QString key = current(c.doc);
        // The returned number and the stored columns are checked separately, so a call that
        // returns 0 must also have left the header alone.
        EXPECT_EQ((sales.*c.give)(), c.given) << c.what;
        EXPECT_EQ(stored(key, c.columns), QString::fromUtf8(c.expected)) << c.what;
    }
}

TEST_F(NumbersTest, TwoWorkstationsTakingAnInvoiceNumberAtOnceGetTwo)
{
    // The other workstation has taken number 1 for its document and not
    // committed yet: this one waits for it and takes 2.
    const QString theirs = issue({"M1", "isk", 1});
    const QString mine = current({"M1", "isk", 2});
    auto other = test::newConnection();
    // The transaction is opened by hand and stays open past takeIssueNumber(), which keeps the
    // number taken but not yet visible as committed.
    other->begin();
    IssueRef ref{Knig, Client, kcg(), theirs, QStringLiteral("isk"), M1, {}, false};
    // The callback stores the number within the same open transaction. Had it been left out, the
    // series would show no trace of number 1 after the commit.
    takeIssueNumber(*other, sales.issueWriteRule(), ref, IssueNumber::Invoice, [&](data::Connection& c, qint64 n) {
        c.exec(data::Sql("update dok1 set nfakt=? where dokbroj1=?", {n, theirs}));
    });
    qint64 given = 0;
    // The other side commits while nextInvoice() is under way. A call that did not wait would
    // still see an empty series and give 1 a second time.
    test::commitOnceWaiting(*other, db(), [&] { given = sales.nextInvoice(); });
    EXPECT_EQ(given, 2);
    EXPECT_EQ(stored(theirs, "nfakt"), QStringLiteral("1"));
    EXPECT_EQ(stored(mine, "nfakt"), QStringLiteral("2"));
}

TEST_F(NumbersTest, AReceiptAndADeliveryIntoOneShopAtOnceGetTwoSheetNumbers)
{
    // The other workstation gives a receipt of the shop P1 its sheet number
    // and has not committed yet: this one's delivery into P1 waits for it
    // and takes the next number of the shop's one series.
    issue({"P1", "prd", 1, "nplt=7"});
    // Three documents, one series: the first receipt holds 7, the other workstation's receipt
    // takes 8, and the delivery waits for that and takes 9.
    const QString theirs = issue({"P1", "prd", 2});
    const QString mine = current({"M1", "isMP", 50, "mag2='P1'"});
    auto other = test::newConnection();
    other->begin();
    // The receipt is numbered through goods::Documents and the delivery through Dm1Sales. The two
    // paths must queue on the same lock, or both would give 8.
    goods::Documents(*other, goods::documentRule(shell.session(), goods::GuardedTab::Incoming, theirs, true))
        .claimReceiptSheet(theirs);
    qint64 given = 0;
    test::commitOnceWaiting(*other, db(), [&] { given = sales.nextReceiptSheet(); });
    EXPECT_EQ(given, 9);
    EXPECT_EQ(stored(theirs, "nplt"), QStringLiteral("8"));
    EXPECT_EQ(stored(mine, "nplt"), QStringLiteral("9"));
}

// A number changes the issue: it needs the issue desk's change right (the
// goods module's f02, or r02 with r10), and a year another workstation
// locked after this one read its lists gives none.
TEST_F(NumbersTest, ANumberNeedsTheChangeRightAndTheYearOpenOnTheServer)
{
    QString status;
    // Catches the text of the entry guard. A missing right is told here and the call returns 0,
    // while a year locked on the server comes as an exception, so the two refusals are kept in
    // separate columns of the table.
    goods.guardStatus = [&status](const QString& s) { status = s; };
    struct Case {
        const char* what;
        const char* rights;   // of u1, as "f02=1, r02=0, r10=0"
        bool lockedElsewhere;
        qint64 given;
        QString refusal;      // what the write throws
        QString status;       // what the entry guard tells
    };
    const Case cases[] = {
        {"the goods module's change right", "f02=1, r02=0, r10=0", false, 1, {}, {}},
        {"the issue desk's r02 with r10", "f02=0, r02=1, r10=1", false, 1, {}, {}},
        {"the view right alone", "f02=0, r02=1, r10=0", false, 0, {}, goods::kStatusNoRight},
        {"the year locked elsewhere after the lists were read", "f02=1, r02=0, r10=0", true, 0,
         data::Refused::messageFor(data::Refusal::YearLocked), {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        wipeDocuments();
        // Rows left by an earlier case would spoil the count at the end of this one, and zk has to
        // be 0 again before the lists are read.
        db().exec(QStringLiteral("delete from lock_rows"));
        db().exec(QStringLiteral("update aktivni set zk=0"));
        db().exec(QStringLiteral("update users set %1 where user_id='u1'").arg(QLatin1String(c.rights)));
        const QString key = current({"M1", "isk", 50});   // logs in again: the rights as read at login
        // Comes after current(), so this workstation has read the year as open; the lock is then
        // found at the time of writing, not of reading.
        if (c.lockedElsewhere)
            test::newConnection()->exec(QStringLiteral("update aktivni set zk=1"));
        status.clear();
        // -1 stands for a call that did not return, so it cannot be mistaken for 0, the value of a
        // refusal.
        qint64 given = -1;
        QString refusal;
        try {
            given = sales.nextInvoice();
        } catch (const data::Refused& e) {
            refusal = e.text();
            given = 0;
        }
        EXPECT_EQ(given, c.given);
        EXPECT_EQ(refusal, c.refusal);
        EXPECT_EQ(status, c.status);
        EXPECT_EQ(stored(key, "nfakt"), QString::number(c.given));
        // A number given leaves one row in lock_rows. A refusal leaves none, whether it came from
        // the entry guard or from the write.
        EXPECT_EQ(count(QStringLiteral("select count(*) from lock_rows")), c.given > 0 ? 1 : 0);
    }
}

TEST_F(NumbersTest, VoucherFromTheKindsSubgroup)
{
    using Outcome = goods::Dm1Goods::VoucherFromGroup;
    using Pick = goods::Dm1Goods::VoucherPick;
    scenario.voucherSubgroup(1, QStringLiteral("10"));
    // The gap at 0040 is deliberate: Next must give 10-0042, one past the highest, and not fill
    // the gap; Last gives the existing 10-0041.
    for (const char* nnalog : {"0039", "0041"})
        db().exec(data::Sql("insert into gkniga2 (knig, client, godina, kcgp, kcgpn, nalog, nnalog) values (?,?,?,?,?,?,?)",
                            {Knig, Client, Godina, kcg() + QStringLiteral("#10"),
                             kcg() + QStringLiteral("#10#") + QLatin1String(nnalog),
                             QStringLiteral("10-") + QLatin1String(nnalog), QLatin1String(nnalog)}));
    struct Case {
        const char* grnal;
        Pick pick;
        Outcome outcome;
        const char* nalog;   // the header's afterwards
    };
    const Case cases[] = {
        {"", Pick::Next, Outcome::NoGroup, "20-0001"},
        {"20", Pick::Next, Outcome::NotASubgroup, "20-0001"},
        {"10", Pick::Next, Outcome::Written, "10-0042"},
        {"10", Pick::Last, Outcome::Written, "10-0041"},
    };
    // Without a group, or with 20, which is not a subgroup here, the header keeps its 20-0001.
    // With 10 it is replaced, although the document already had a voucher.
    for (const Case& c : cases) {
        wipeDocuments();
        // Changed before current() opens the kind, so that the opened kind carries the new grnal.
        db().exec(data::Sql("update mag_dok set grnal=? where dok='isk'", {QLatin1String(c.grnal)}));
        // A posted document takes another voucher too.
        const QString key = current({"M1", "isk", 1, "nalog='20-0001'"});
        EXPECT_EQ(sales.voucherFromGroup(c.pick), c.outcome) << c.grnal;
        EXPECT_EQ(stored(key, "nalog"), QLatin1String(c.nalog)) << c.grnal;
        EXPECT_FALSE(sales.doz2);
    }
    EXPECT_EQ(shell.Qcomp.fieldByName(QStringLiteral("podgrupa_kn"))->asString(), QStringLiteral("10"));
}

TEST_F(NumbersTest, TypedInvoiceNumberOfAnotherPartnerIsTakenBack)
{
    struct Case {
        const char* what;
        int faktmag;
        Doc other;
        Doc doc;
        bool taken;
        const char* expected;   // nfakt and opis as stored
    };
    // A number counts as taken when another partner's document holds it: nfakt falls to 0 and opis
    // is rewritten for 00000-25. For the same partner the number stays, and so it does with
    // numbering by warehouse, where even a clash inside M1 is not reported. The check also
    // rewrites opis from the number, except on a posted document, which keeps its "x".
    const Case cases[] = {
        {"another partner's dispatch note", 0, {"M1", "isk", 1, "nfakt=5, firma=12, cfirma='1#1#12'"},
         {"M1", "isk", 2, "nfakt=5, faktura='00005-25', firma=15, opis='x'"}, true, "0 Фактура бр.00000-25"},
        {"another partner's consignment", 0, {"M1", "OdKns", 1, "nfakt=5, firma=12, cfirma='1#1#12'"},
         {"M1", "isk", 2, "nfakt=5, faktura='00005-25', firma=15, opis='x'"}, true, "0 Фактура бр.00000-25"},
        {"the same partner's: several notes, one invoice", 0, {"M1", "isk", 1, "nfakt=5, firma=15"},
         {"M1", "isk", 2, "nfakt=5, faktura='00005-25', firma=15, opis='x'"}, false, "5 Фактура бр.00005-25"},
        {"numbered per warehouse", 1, {"M1", "isk", 1, "nfakt=5, firma=12"},
         {"M1", "isk", 2, "nfakt=5, faktura='00005-25M', firma=15, opis='x'"}, false, "5 Фактура бр.00005-25M"},
        {"a posted document keeps its description", 0, {"M1", "isk", 1, "nfakt=4, firma=12"},
         {"M1", "isk", 2, "nfakt=5, faktura='00005-25', firma=15, opis='x', nalog='10-0001'"}, false, "5 x"},
    };
    for (const Case& c : cases) {
        wipeDocuments();
        faktmag(c.faktmag);
        issue(c.other);
        const QString key = current(c.doc);
        // Runs on the current header as stored, the way it stands after the user has typed a
        // number.
        const Dm1Sales::InvoiceCheck check = sales.checkInvoiceNumber();
        EXPECT_EQ(check.taken, c.taken) << c.what;
        EXPECT_EQ(stored(key, "nfakt, opis"), QString::fromUtf8(c.expected)) << c.what;
        if (!c.taken)
            continue;
        // The other document is number 1 in every case that gets this far, so its key can be
        // built. iddok1 is given by the server and has to be looked up.
        const QString dokbroj = goods::dokbroj1(kcg(), M1, QLatin1String(c.other.dok), 1);
        const QString iddok1 = db().scalar(data::Sql("select iddok1 from dok1 where dokbroj1=?", {dokbroj})).toString();
        EXPECT_EQ(check.message, QStringLiteral("Оваа фактура е веќе доделена на фирма Фирма 12")) << c.what;
        // The status names the document that holds the number: warehouse, kind, number and date,
        // then after two spaces its key and its id. The kind's text comes from the dok table.
        EXPECT_EQ(check.status, QStringLiteral("M1 %1 1 01-03-2025  %2 %3")
                                    .arg(c.other.dok == QLatin1String("isk") ? QStringLiteral("Испратница")
                                                                            : QStringLiteral("Одјава консигнација"),
                                         dokbroj, iddok1))
            << c.what;
    }
}

// ---------------------------------------------------------------- the tab

// The tab's posting link: the document posted into its voucher.
class PostingLinkTest : public NumbersTest {
protected:
    void SetUp() override
    {
        NumbersTest::SetUp();
        scenario.voucherSubgroup(1, QStringLiteral("10"));
        db().exec(QStringLiteral("update mag set konto='6600' where mag='M1'"));
        db().exec(QStringLiteral("update mag_dok set vidkn='IZLEZ' where dok in ('isk', 'pren')"));
        test::addReceiptScheme(db(), Knig, QStringLiteral("IZLEZ"));
        // goods gets a pointer to the fixture's own journal, which therefore has to exist as long
        // as goods may post through it.
        goods.journal = &journal;
        // Posting is the finance operator's, onto accounts of the chart.
        db().exec(QStringLiteral("update users set f01=1"));
        // Comes after the update of users, so that the new right is in force, and before the
        // chart, whose scope is read from the session.
        activate();
        scenario.chart(ledger::PostingScope::fromSession(shell.scope()).kn_kgr.section(u'#', 1), {{QStringLiteral("6600"), QStringLiteral("-")}, {QStringLiteral("2200"), QStringLiteral("-")}});
    }
    // Lines of a voucher as "konto firma dolguva pobaruva dokbroj1".
    QStringList voucherLines(const char* nalog)
    {
        // The lines are sorted by red, so the expected list also fixes their order. The key at the
        // end of each text ties the line to the document it was posted from.
        QStringList out;
        auto rs = db().query(data::Sql("select konto, firma, dolguva, pobaruva, dokbroj1 from gkniga where nalog=?"
                                       " order by red",
                                       {QLatin1String(nalog)}));
        while (rs.next())
            out << QStringLiteral("%1 %2 %3 %4 %5")
                       .arg(rs.text(0), rs.text(1), rs.value(2).toString(), rs.value(3).toString(), rs.text(4));
        return out;
    }
    // Members of the base fixtures are built before this one, so the references passed here are
    // valid, and this one is destroyed before them.
    ledger::Dm1Journal journal{test::db(), shell, clients, ledger};
};

TEST_F(PostingLinkTest, KnigNalogPostsTheDocumentIntoItsVoucherOnce)
{
    // vkup3=100 gives two lines of equal amount: 6600, the account of M1, on the dolguva side
    // without a partner, and 2200 on the pobaruva side with partner 12.
    const QString key = current({"M1", "isk", 1, "nalog='10-0005', vkup3=100, firma=12, cfirma='1#1#12', faktura='F-1'"});
    journal.openJournal();
    const QStringList posted{"6600 0 100 0 " + key, "2200 12 0 100 " + key};
    tab->Label45Click();
    EXPECT_EQ(voucherLines("10-0005"), posted);
    EXPECT_EQ(tab->PageControl1->currentIndex(), OutgoingTab::kSubBooking);
    EXPECT_EQ(tab->DBGrid17->dataSource(), &goods.DMknizi);
    EXPECT_EQ(goods.Mknizi.recordCount(), 2);
    EXPECT_EQ(tab->Label74->text(), QStringLiteral("0"));
    EXPECT_EQ(vi->ME3->text(), QStringLiteral("01-03-2025"));
    // Again: its lines replaced, not added.
    tab->Label45Click();
    EXPECT_EQ(voucherLines("10-0005"), posted);

    // A locked voucher refuses, and keeps what it holds.
    db().exec(QStringLiteral("update gkniga2 set zk=1"));
    // The amount is changed to 250 after the voucher is locked, so a posting that got through
    // would show as different lines and not pass as the same 100.
    db().exec(data::Sql("update dok1 set vkup3=250 where dokbroj1=?", {key}));
    dialogs().clearShown();
    tab->Label45Click();
    EXPECT_EQ(dialogs().messages(), QStringList{QStringLiteral("Налогот е заклучен !")});
    EXPECT_EQ(voucherLines("10-0005"), posted);
}

TEST_F(PostingLinkTest, TestPostingShowsThePreviewAndWritesNothing)
{
    // The kind pren shares the scheme IZLEZ with isk, so two lines are expected here as well. They
    // appear in Mknizi for viewing, while gkniga stays empty.
    current({"M1", "pren", 1, "nalog='10-0005', vkup3=40, firma=12, cfirma='1#1#12'"});
    journal.openJournal();
    tab->Label241Click();
    EXPECT_EQ(goods.Mknizi.recordCount(), 2);
    EXPECT_EQ(tab->Label74->text(), QStringLiteral("0"));
    EXPECT_EQ(count(QStringLiteral("select count(*) from gkniga")), 0);
}

TEST_F(NumbersTest, LabelsGiveTheirNumbersOnTheTab)
{
    scenario.voucherSubgroup(1, QStringLiteral("10"));
    issue({"M1", "isk", 1, "nfakt=5"});
    current({"M1", "isk", 2});
    // Document 2 follows the 5 of document 1, so the label's handler gives it 6.
    tab->Label41Click();
    EXPECT_EQ(text("faktura"), QStringLiteral("00006-25"));

    // A typed number of another partner's note is taken back with the message.
    issue({"M1", "isk", 3, "nfakt=9, firma=12, cfirma='1#1#12'"});
    // The number is put in through the dataset and posted, and the handler for leaving the box is
    // called by hand. Document 3 holds 9 for partner 12, so the 9 typed here is reset to 0 and the
    // status bar points to document 3 and its date.
    goods.Qizlez1.edit();
    header("nfakt")->setAsLargeInt(9);
    goods.Qizlez1.post();
    dialogs().clearShown();
    tab->invoiceNumberBoxLeft();
    EXPECT_EQ(dialogs().messages(), QStringList{QStringLiteral("Оваа фактура е веќе доделена на фирма Фирма 12")});
    EXPECT_TRUE(vi->StatusBar1->currentMessage().startsWith(QStringLiteral("M1 Испратница 3 03-03-2025  ")));
    EXPECT_EQ(header("nfakt")->asLargeInt(), 0);

    // Without a voucher subgroup the voucher labels say so.
    db().exec(QStringLiteral("update mag_dok set grnal='' where dok='isk'"));
    // The kind is opened again after its grnal was changed, and since that reads the list anew,
    // document 2 has to be found again too.
    openKind(QStringLiteral("isk"));
    ASSERT_TRUE(goods.QList_iz.locate(QStringLiteral("broj"), 2));
    dialogs().clearShown();
    tab->Label_sledenClick();
    EXPECT_EQ(dialogs().messages(), QStringList{QStringLiteral("Не постои дефинирана група на налози")});
    db().exec(QStringLiteral("update mag_dok set grnal='10' where dok='isk'"));
    openKind(QStringLiteral("isk"));
    ASSERT_TRUE(goods.QList_iz.locate(QStringLiteral("broj"), 2));
    tab->Label_sledenClick();
    // No voucher of subgroup 10 exists yet in this test, so the first one is 0001.
    EXPECT_EQ(text("nalog"), QStringLiteral("10-0001"));
}

TEST_F(NumbersTest, AssigningARetailDayReportTicksTheTabsMayChange)
{
    kinds(M1, {"DP"});
    db().exec(QStringLiteral("update mag_dok set grnal='10'"));
    scenario.voucherSubgroup(1, QStringLiteral("10"));
    issue({"M1", "DP", 1});
    activate();
    struct Case {
        const char* dok;
        bool ticked;
    };
    // The same steps run for both kinds and only the kind differs, so the tick has to come from DP
    // itself. The box is cleared before each case, or a tick could be left over from the one
    // before.
    for (const Case c : {Case{"isk", false}, Case{"DP", true}}) {
        tab->CheckBox1->setChecked(false);
        vi->PG1->setCurrentIndex(goods::Tf_vi::PagePosting);
        vi->RadioButton2->click();
        // The current row of Qmag_dok5 tells which kind is being assigned; the voucher number
        // itself is typed into Edit5.
        ASSERT_TRUE(goods.Qmag_dok5.locate(QStringLiteral("dok"), QLatin1String(c.dok))) << c.dok;
        vi->Edit5->setText(QStringLiteral("10-0003"));
        vi->Button17Click();
        EXPECT_EQ(tab->CheckBox1->isChecked(), c.ticked) << c.dok;
    }
}

// The preview window a print opened last.
QString shownPreview()
{
    // Every visible preview is closed while searching, so the next case cannot find an old one.
    // With none open the name stays empty, which fails the comparison in the caller.
    QString name;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* p = qobject_cast<report::PreviewWindow*>(w); p && p->isVisible()) {
            name = p->objectName();
            p->close();
        }
    return name;
}

QString allText(const report::PreparedReport& r)
{
    // Joins the text of all pages, so a check does not depend on which page a text falls on.
    QStringList all;
    for (int p = 0; p < r.pageCount(); ++p)
        all += r.pageText(p);
    return all.join(u'\n');
}

TEST_F(NumbersTest, EachPrintRendersItsLayout)
{
    db().exec(QStringLiteral("update mag set mag_opis='Продавница 1' where mag='P1'"));
    // Item A1 has the size set OB with 38 and 39, so the print by colours and sizes has columns to
    // show; A2 has no size set.
    db().exec(QStringLiteral("insert into sizes2 (vidsize, red, isize) values ('OB', 1, '38'), ('OB', 2, '39')"));
    db().exec(QStringLiteral("insert into parts (knig, grupap, itemno, citemno, opis_item, em, vidsize) values"
                             " (1, 1, 'A1', '1#1#A1', 'Чевли', 'пар', 'OB'), (1, 1, 'A2', '1#1#A2', 'Кошула', 'ком', '')"));
    struct Case {
        Doc doc;
        void (OutgoingTab::*print)();
        const char* layout;
        QStringList shown;
    };
    // Button8 prints the document itself, with a layout for each of the three kinds. Button5
    // prints the receipt sheet, whose number is nplt on a delivery and cbroj on a return. The
    // document numbers run from 1 to 6 because the headers are not wiped between the cases.
    const Case cases[] = {
        {{"M1", "isk", 1, "firma=12, cfirma='1#1#12', faktura='00001-25', opis='Фактура бр.00001-25', dolguva_f=590"},
         &OutgoingTab::Button8Click, "frxRQizlez2", {"Фирма 12", "Фактура бр.00001-25", "Чевли", "Вкупно за плаќање:", "590,00"}},
        {{"M1", "isMP", 2, "mag2='P1', opis='Во продавница'"}, &OutgoingTab::Button8Click, "frxRQizlez2a",
         {"Во магацин: P1 Продавница 1", "Чевли"}},
        {{"P1", "pprm2", 3, "mag2='M1'"}, &OutgoingTab::Button8Click, "frxRQizlez2b",
         {"Повратница Продавница во Магацин бр.", "Кошула"}},
        {{"M1", "isMP", 4, "mag2='P1', nplt=12"}, &OutgoingTab::Button5Click, "frxRQplt2",
         {"ПРИЕМЕН ЛИСТ ВО ТРГОВИЈА НА МАЛО", "Број: 12", "Продавница: P1 Продавница 1"}},
        {{"P1", "pprm2", 5, "mag2='M1', cbroj='00005-25'"}, &OutgoingTab::Button5Click, "frxRQplt3",
         {"Повратница Продавница во Магацин", "Број: 00005-25"}},
        {{"M1", "isk", 6}, &OutgoingTab::Button198Click, "frxRQIzlez2_cs", {"Чевли", "38", "39", "црна"}},
    };
    for (const Case& c : cases) {
        const QString key = issue(c.doc);
        // Three lines for each document: A1, A2 and one without an item or amounts. The last is
        // there to see whether printing removes it.
        db().exec(data::Sql("insert into dok2 (dokbroj1, mag, dok, itemno, citemno, kol0, iznos01, iznos02) values"
                            " (?, ?, ?, 'A1', '1#1#A1', 2, 500, 590), (?, ?, ?, 'A2', '1#1#A2', 1, 0, 0),"
                            " (?, ?, ?, '', '', 0, 0, 0)",
                            {key, QLatin1String(c.doc.mag), QLatin1String(c.doc.dok), key, QLatin1String(c.doc.mag),
                             QLatin1String(c.doc.dok), key, QLatin1String(c.doc.mag), QLatin1String(c.doc.dok)}));
        // The 3 and 4 are quantities of colour црна for the two sizes, attached to the line of A1
        // through its iddok2.
        db().exec(data::Sql("insert into sizeskol (dokbroj1, iddok2, vi, icolor, k1, k2)"
                            " select dokbroj1, iddok2, -1, 'црна', 3, 4 from dok2 where dokbroj1=? and itemno='A1'",
                            {key}));
        openKind(QLatin1String(c.doc.dok), QLatin1String(c.doc.mag));
        ASSERT_TRUE(goods.QList_iz.locate(QStringLiteral("broj"), c.doc.broj)) << c.layout;
        (tab->*c.print)();
        EXPECT_EQ(shownPreview(), QStringLiteral("Preview_") + QLatin1String(c.layout));
        // The window only proves which layout was opened. The texts are read from a report
        // prepared directly for the same current document, with the method chosen by the button of
        // the case.
        IssuePrints prints(goods, QStringLiteral("Клиент"));
        const QString all = allText(c.print == &OutgoingTab::Button5Click     ? prints.receiptSheet()
                                    : c.print == &OutgoingTab::Button198Click ? prints.colourSizes()
                                                                              : prints.document());
        for (const QString& part : c.shown)
            EXPECT_TRUE(all.contains(part)) << c.layout << " " << part.toStdString() << "\n" << all.toStdString();
        // The line without an item went before printing.
        if (c.print != &OutgoingTab::Button198Click) {
            EXPECT_EQ(count(QStringLiteral("select count(*) from dok2 where itemno='' and dokbroj1='%1'").arg(key)), 0)
                << c.layout;
        }
    }
}

// Needs neither fixture nor database: the record is worked out from the kind and the two numbers
// handed in.
TEST(IssuePrintRecords, ReceiptSheetTitleNumberAndLayoutByKind)
{
    struct Case {
        const char* dok;
        const char* layout;
        const char* opis4;
        const char* opis2;
    };
    // A delivery shows the sheet number 12, both returns show the text 00007-25P. Title and layout
    // vary independently: povPM has the title of a return on the layout used for deliveries.
    const Case cases[] = {
        {"isMP", "frxRQplt2", "ПРИЕМЕН ЛИСТ ВО ТРГОВИЈА НА МАЛО", "12"},
        {"povPM", "frxRQplt2", "Повратница Продавница во Магацин", "00007-25P"},
        {"pprm2", "frxRQplt3", "Повратница Продавница во Магацин", "00007-25P"},
    };
    for (const Case& c : cases) {
        const IssuePrints::ReceiptSheet r = IssuePrints::receiptSheetRecord(QLatin1String(c.dok), 12, QStringLiteral("00007-25P"));
        EXPECT_EQ(r.layout, QLatin1String(c.layout)) << c.dok;
        EXPECT_EQ(r.opis4, QString::fromUtf8(c.opis4)) << c.dok;
        EXPECT_EQ(r.opis2, QString::fromUtf8(c.opis2)) << c.dok;
    }
}

} // namespace
} // namespace kovra::sales::testing
