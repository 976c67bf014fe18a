// Goods documents into vouchers: the preview of a voucher's documents by
// their schemes, the merge tools, the check before writing and the write.

#include "goods/goods_fixture.h"

#include "goods/finance/dm1_matfin.h"
#include "goods/f_vi.h"
#include "goods/posting/posting.h"
#include "ledger/openitems/dm1_openitems.h"
#include "support/ui_harness.h"
#include "ledger/journal/dm1_journal.h"
#include "ledger/posting/scheme.h"
#include "ledger/journal/voucherlookup.h"
#include "support/scenario.h"

#include <QLabel>
#include <QMouseEvent>

using namespace kovra;
using namespace kovra::goods;
using namespace kovra::goods::testing;
using core::Currency;
using ledger::PostingError;
using ledger::Preview;
using ledger::PreviewLine;

namespace {

// Follows goods documents from the voucher number they carry to the lines in the journal.
// buildVoucherPreview turns the documents into lines by the scheme of their kind, the merge and
// check functions work on those lines in memory, and writePreview stores them in gkniga with the
// totals in gkniga2. The fixture supplies what this path needs first: a partner, subgroups, a
// warehouse, accounts and a scheme for one of two kinds. Later fixtures add the journal module and
// then the posting page, which runs the same steps from its buttons. Refusals are checked by their
// message and by the journal staying unchanged.
class PostingFixture : public GoodsTest {
protected:
    void SetUp() override
    {
        GoodsTest::SetUp();
        goodsOperator(QStringLiteral("op"), {QStringLiteral("f01")});   // the posting page is the finance operator's
        scenario.partner(55, QStringLiteral("Добавувач"));
        scenario.voucherSubgroup(1, QStringLiteral("10")).voucherSubgroup(1, QStringLiteral("101"));
        warehouse(QStringLiteral("M1"));
        // The account the tests expect on the debit line of each receipt.
        db().exec(data::Sql("update mag set konto='6600'"));
        // The accounts the receipts post to: a posting checks each in the chart.
        scenario.chart(goods.postingScope().kn_kgr.section(u'#', 1), {{QStringLiteral("6600"), QStringLiteral("-")}, {QStringLiteral("2200"), QStringLiteral("-")}});
        // Only PRIEM gets a scheme below. NEMA has none, so an isk document is the way to reach
        // the missing scheme case.
        for (auto [dok, vidkn] : {std::pair{"prd", "PRIEM"}, std::pair{"isk", "NEMA"}})
            db().exec(data::Sql("insert into mag_dok (knig, client, mag, dok, magdok, vidkn) values (?,?,?,?,?,?)",
                                {Knig, Client, QStringLiteral("M1"), QLatin1String(dok),
                                 magdok(QStringLiteral("M1"), QLatin1String(dok)), QLatin1String(vidkn)}));
        test::addReceiptScheme(db(), Knig, QStringLiteral("PRIEM"), QStringLiteral("M1"));
    }
    // A receipt of M1 carrying voucher `nalog`, for `amount`.
    QString receipt(int broj, const char* nalog, int amount, const char* dok = "prd")
    {
        document(QStringLiteral("M1"), QLatin1String(dok), broj, QDate(2025, 3, broj), {});
        const QString key = dokbroj1(kcg(), QStringLiteral("M1"), QLatin1String(dok), broj);
        db().exec(data::Sql("update dok1 set nalog=?, vkup3=?, firma=55, cfirma=?, faktura=?, cmag=? where dokbroj1=?",
                            {QLatin1String(nalog), amount, session().cfirma(55), QStringLiteral("F-%1").arg(broj),
                             cmag(Knig, Client, QStringLiteral("M1")), key}));
        return key;
    }
    VoucherPreview preview(const QString& nalog, PostingRange range = {})
    {
        return buildVoucherPreview(db(), goods.postingScope(), nalog, range, {});
    }
    // Lists each document once, in the order its first line appears, so one comparison covers both
    // the choice and the order of documents.
    static QStringList keys(const Preview& p)
    {
        QStringList out;
        for (const auto& l : p)
            if (!out.contains(l.dokbroj1))
                out << l.dokbroj1;
        return out;
    }
    // Lines of a voucher as "konto firma dolguva pobaruva dokbroj1".
    QStringList voucherLines(const char* nalog)
    {
        QStringList out;
        auto rs = db().query(data::Sql("select konto, firma, dolguva, pobaruva, dokbroj1 from gkniga where nalog=?"
                                       " order by red",
                                       {QLatin1String(nalog)}));
        while (rs.next())
            out << QStringLiteral("%1 %2 %3 %4 %5")
                       .arg(rs.text(0), rs.text(1), rs.value(2).toString(), rs.value(3).toString(), rs.text(4));
        return out;
    }
    // A new service is built for each write, so a repeated write can only know of the earlier one
    // through the database.
    ledger::PostingResult write(const char* nalog, const Preview& p, WriteOptions o = {})
    {
        ledger::PostingService service(db(), goods.postingScope());
        return writePreview(service, QLatin1String(nalog), p, o);
    }
    // The refusal's message; empty when the write went through.
    QString refusal(const char* nalog, const Preview& p, WriteOptions o = {})
    {
        // Only a PostingError counts as a refusal; any other exception gets out and fails the
        // test.
        try {
            write(nalog, p, o);
        } catch (const PostingError& e) {
            return e.text();
        }
        return {};
    }
};

// Builds a line by hand for the merge tests, which need no database rows. The texts are UTF-8
// because they hold Cyrillic, and fields not named here, such as dokbroj1, keep their defaults.
PreviewLine line(const char* konto, int firma, int d, int p, const char* opis, const char* note = "")
{
    PreviewLine l;
    l.konto = QLatin1String(konto);
    l.firma = firma;
    l.dolguva = Currency::fromUnits(d);
    l.pobaruva = Currency::fromUnits(p);
    l.opis = QString::fromUtf8(opis);
    l.zabeleska = QString::fromUtf8(note);
    return l;
}

TEST_F(PostingFixture, PreviewTakesTheVouchersDocumentsInNumberOrderWithinTheRange)
{
    // Created out of order, and with a 10 among single digits, because sorting the numbers as text
    // would put 10 before 4.
    const QString d10 = receipt(10, "10-0005", 300);
    const QString d4 = receipt(4, "10-0005", 100);
    const QString d9 = receipt(9, "10-0005", 200);
    const QString d5 = receipt(5, "10-0005", 150);
    // A receipt of another voucher, which must not appear in any of the cases.
    receipt(6, "10-0006", 999);
    // Without the flag the range 5 to 9 is ignored and all four receipts come. With it both ends
    // are included, giving 5 and 9. A lower bound that is not a number does not limit anything, so
    // "x" to "4" gives receipt 4 alone.
    struct Case {
        PostingRange range;
        QStringList documents;
    } cases[] = {
        {{false, 5, 9}, {d4, d5, d9, d10}},   // range only with "Дополни во налог"
        {{true, 5, 9}, {d5, d9}},
        {PostingRange::fromTexts(true, QStringLiteral("x"), QStringLiteral("4")), {d4}},
    };
    for (const Case& c : cases) {
        const VoucherPreview p = preview(QStringLiteral("10-0005"), c.range);
        EXPECT_EQ(keys(p.lines), c.documents);
        EXPECT_EQ(p.difference, 0);
        EXPECT_TRUE(p.missingSchemes.isEmpty());
    }
    // Two lines per document, the colour alternating per document, the
    // lines numbered from 1.
    const VoucherPreview all = preview(QStringLiteral("10-0005"));
    // Four receipts with a debit and a credit line each give 8 lines, the first two from receipt 4
    // with its amount of 100.
    ASSERT_EQ(all.lines.size(), 8u);
    EXPECT_EQ(all.lines[0].konto, QStringLiteral("6600"));
    EXPECT_EQ(all.lines[1].konto, QStringLiteral("2200"));
    EXPECT_EQ(all.lines[1].firma, 55);
    EXPECT_EQ(all.lines[1].pobaruva, Currency::fromUnits(100));
    std::vector<int> colours;
    for (const auto& l : all.lines)
        colours.push_back(l.cl);
    EXPECT_EQ(colours, (std::vector<int>{1, 1, 2, 2, 1, 1, 2, 2}));
    // Numbering runs on across documents, so the last of the 8 lines has number 8.
    EXPECT_EQ(all.lines.back().mknizi_id, 8);

    // Numbers like these stand for no voucher, so documents carrying them must not be gathered as
    // if they shared one.
    for (const char* none : {"", "00-", "00-0000"})
        EXPECT_TRUE(preview(QLatin1String(none)).lines.empty()) << none;
}

TEST_F(PostingFixture, KindWithoutSchemeIsReportedOnceAndItsFollowingDocumentsGiveNoLines)
{
    const QString first = receipt(1, "10-0005", 100);
    // Two documents of the kind without a scheme must give one message between them, and the
    // receipt after them must still get its lines.
    receipt(2, "10-0005", 100, "isk");
    receipt(3, "10-0005", 100, "isk");
    const QString last = receipt(4, "10-0005", 50);
    const VoucherPreview p = preview(QStringLiteral("10-0005"));
    EXPECT_EQ(p.missingSchemes, QStringList{QStringLiteral("Нема дефинирано шема за книжење ! M1 : NEMA")});
    EXPECT_EQ(keys(p.lines), (QStringList{first, last}));
}

TEST_F(PostingFixture, InvoiceLinesOfOnePartnerMergeIntoOneLineWithBothNotes)
{
    // The lines of partner 55 on 1200 become 100 + 250 = 350 and those on 2200 become 30 + 20 =
    // 50, each in the place of its first line with the notes joined by a space. The two 7600 lines
    // have no partner and stay apart, although their account and text are the same.
    Preview p = {
        line("1200", 55, 100, 0, "Фактура 77", "M1 1"), line("7600", 0, 0, 100, "Фактура 77"),
        line("1200", 55, 250, 0, "Фактура 77", "M1 2"), line("7600", 0, 0, 250, "Фактура 77"),
        line("1200", 56, 40, 0, "Фактура 77"),   // another partner keeps its line
        line("2200", 55, 0, 30, "Фактура 9", "a"), line("2200", 55, 0, 20, "Фактура 9", "b"),
        line("1000", 0, 50, 0, "Фактура 9"),
    };
    mergeInvoiceLines(p);
    QStringList got;
    // Amounts are compared in whole units, which is enough here because all of the inputs are
    // whole.
    for (const auto& l : p)
        got << QStringLiteral("%1 %2 %3 %4 %5").arg(l.konto).arg(l.firma).arg(l.dolguva.roundToUnits())
                   .arg(l.pobaruva.roundToUnits()).arg(l.zabeleska);
    EXPECT_EQ(got, (QStringList{"1200 55 350 0 M1 1 M1 2", "7600 0 0 100 ", "7600 0 0 250 ", "1200 56 40 0 ",
                                "2200 55 0 50 a b", "1000 0 50 0 "}));
}

TEST_F(PostingFixture, LinesOfOneInvoiceAndAccountMergeUnderTheirFirstLine)
{
    Preview p;
    // The amounts 10, 11 and 12 add up to 33. The numbers run backwards, 3, 2, 1, so the line that
    // is first by number is last in the list, and the merged line must take number 1 from it.
    for (int i = 0; i < 3; ++i) {
        PreviewLine vat = line("1300", 0, 10 + i, 0, "ДДВ");
        vat.dok = QStringLiteral("prd");
        vat.firma2 = 55;
        vat.faktura = QStringLiteral("F-1");
        vat.mknizi_id = 3 - i;
        p.push_back(vat);
    }
    // Has another account and no invoice field, so it stays on its own and two lines remain.
    p.push_back(line("2200", 55, 0, 33, "Фактура F-1"));
    EXPECT_TRUE(mergeDocumentLines(p));
    ASSERT_EQ(p.size(), 2u);
    EXPECT_EQ(p[0].opis, QStringLiteral("Збирно за ф-ра F-1"));
    EXPECT_EQ(p[0].dolguva, Currency::fromUnits(33));
    EXPECT_EQ(p[0].mknizi_id, 1);   // the first line by its number
}

TEST_F(PostingFixture, PostingTwiceGivesOneSetOfLinesAndTheVoucherTotals)
{
    const QString d1 = receipt(1, "10-0005", 100);
    const QString d2 = receipt(2, "10-0005", 40);
    const Preview p = preview(QStringLiteral("10-0005")).lines;
    WriteOptions o;
    o.voucherDate = QDate(2025, 3, 31);
    EXPECT_EQ(write("10-0005", p, o).lines, 4);
    // The second write reports 4 lines again, but replaces those of the first instead of adding to
    // them; the list below would otherwise have 8.
    EXPECT_EQ(write("10-0005", p, o).lines, 4);
    EXPECT_EQ(voucherLines("10-0005"),
              (QStringList{"6600 0 100 0 " + d1, "2200 55 0 100 " + d1, "6600 0 40 0 " + d2, "2200 55 0 40 " + d2}));
    // The header holds the sums of the lines, 100 + 40 = 140 on both sides, the date from the
    // options and the serial part of the number.
    EXPECT_EQ(db().scalar(QStringLiteral("select concat_ws(' ', dolguva, pobaruva, data_kn, nnalog) from gkniga2"
                                         " where nalog='10-0005'")).toString(),
              QStringLiteral("140.0000 140.0000 2025-03-31 0005"));

    // A three-character subgroup: its serial is the four digits after the dash.
    const QString d3 = receipt(3, "101-0007", 70);
    write("101-0007", preview(QStringLiteral("101-0007")).lines);
    EXPECT_EQ(db().scalar(QStringLiteral("select nnalog from gkniga2 where nalog='101-0007'")).toString(),
              QStringLiteral("0007"));
    EXPECT_EQ(voucherLines("101-0007").size(), 2);
}

TEST_F(PostingFixture, RefusalsLeaveTheJournalAsItWas)
{
    receipt(1, "10-0005", 100);
    const Preview p = preview(QStringLiteral("10-0005")).lines;
    // A good write comes first, so that the refusals have stored lines which they could damage.
    write("10-0005", p);
    const QStringList before = voucherLines("10-0005");

    Preview unbalanced = p;
    // Raises only the debit side, 101 against 100, so the message must name a difference of 1.
    unbalanced[0].dolguva = Currency::fromUnits(101);
    EXPECT_EQ(refusal("10-0005", unbalanced), QStringLiteral("Има разлика должи - побарува 1"));

    db().exec(QStringLiteral("update gkniga2 set zk=1"));
    Preview changed = p;
    // Both sides get 500, so the preview balances and the lock is what refuses it. The changed
    // amount would also show in the journal if a refused write got through.
    changed[0].dolguva = changed[1].pobaruva = Currency::fromUnits(500);
    EXPECT_EQ(refusal("10-0005", changed), QStringLiteral("Налогот е заклучен !"));
    // The voucher is unlocked before the year is locked, so that the next refusal can only come
    // from the year.
    db().exec(QStringLiteral("update gkniga2 set zk=0"));
    db().exec(QStringLiteral("update aktivni set zk=1"));
    EXPECT_EQ(refusal("10-0005", changed), QStringLiteral("Годината е заклучена !"));
    db().exec(QStringLiteral("update aktivni set zk=0"));

    // The same document into another voucher names the one that holds it.
    EXPECT_EQ(refusal("10-0004", changed), QStringLiteral("Документот е веќе раскнижен во налог 10-0005"));
    // The document is still held by 10-0005, yet the message is about the format, so the number's
    // form is checked before the search for the document.
    EXPECT_EQ(refusal("1-0004", changed), QStringLiteral("Невалиден формат на налог, пример: 10-0005"));
    EXPECT_EQ(voucherLines("10-0005"), before);
    // One header means that the refused 10-0004 left no empty voucher behind.
    EXPECT_EQ(count(QStringLiteral("select count(*) from gkniga2")), 1);
}

TEST_F(PostingFixture, CompletingAVoucherAddsOnlyTheUnpostedDocuments)
{
    const QString d1 = receipt(1, "10-0005", 100);
    write("10-0005", preview(QStringLiteral("10-0005")).lines);
    // Adds 1 to both sides of each line, so 6600 goes from 100 and 0 to 101 and 1. The voucher
    // stays balanced, but a rewrite of the first document would now be visible.
    db().exec(QStringLiteral("update gkniga set dolguva=dolguva+1, pobaruva=pobaruva+1 where firma=0 or firma=55"));
    const QString d2 = receipt(2, "10-0005", 40);
    WriteOptions complete;
    complete.complete = true;
    // The preview still holds both receipts with four lines; the write itself leaves out the
    // posted one and reports the 2 lines of the new one.
    EXPECT_EQ(write("10-0005", preview(QStringLiteral("10-0005")).lines, complete).lines, 2);
    // The first document's lines are untouched (the amounts changed by hand stay).
    EXPECT_EQ(voucherLines("10-0005"),
              (QStringList{"6600 0 101 1 " + d1, "2200 55 1 101 " + d1, "6600 0 40 0 " + d2, "2200 55 0 40 " + d2}));
    // With both receipts posted nothing is left to add, which is refused instead of passing as a
    // write of 0 lines.
    EXPECT_EQ(refusal("10-0005", preview(QStringLiteral("10-0005")).lines, complete),
              QStringLiteral("Нема ништо за книжење !"));
}

TEST_F(PostingFixture, CheckFillsPartnersAndRefusesPostedElsewhereOrAMissingAccount)
{
    // Marks 6600 as an account that needs a partner, so the check has something to fill in.
    db().exec(QStringLiteral("update konta set gk_kf=1 where konto='6600'"));
    const QString d1 = receipt(1, "10-0005", 100);
    Preview p = preview(QStringLiteral("10-0005")).lines;
    ASSERT_EQ(p[0].firma, 0);
    PreviewCheck c = checkPreview(db(), goods.postingScope(), QStringLiteral("10-0005"), p);
    EXPECT_TRUE(c.passed);
    EXPECT_EQ(c.partnersFilled, 1);
    // The check changes the preview it is given: the partner 55 comes from the document, and the
    // later write uses the completed lines.
    EXPECT_EQ(p[0].firma, 55);
    EXPECT_TRUE(c.differences.empty());

    Preview off = p;
    // Two faults at once: 103 against 100 and a line without an account. The message names the
    // missing account, while the difference of 3 is still listed for its document.
    off[0].dolguva = Currency::fromUnits(103);
    off[0].konto.clear();
    c = checkPreview(db(), goods.postingScope(), QStringLiteral("10-0005"), off);
    EXPECT_FALSE(c.passed);
    EXPECT_EQ(c.message, QStringLiteral("Ставка без конто: документ ") + d1 + QStringLiteral(", ред од шемата 0"));
    ASSERT_EQ(c.differences.size(), 1u);
    EXPECT_EQ(c.differences[0].second, 3);

    write("10-0005", p);
    // The same lines pass for 10-0005 but not for 10-0004, since the journal now holds the
    // document in the first voucher. The result gives its key along with the message.
    c = checkPreview(db(), goods.postingScope(), QStringLiteral("10-0004"), p);
    EXPECT_FALSE(c.passed);
    EXPECT_EQ(c.dokbroj1, d1);
    EXPECT_TRUE(c.postedElsewhere);
    EXPECT_EQ(c.message, QStringLiteral("Документот е веќе раскнижен во налог 10-0005"));
}

TEST_F(PostingFixture, SuperclientWritesPartnersByRegistryNumber)
{
    receipt(1, "10-0005", 100);
    Preview p = preview(QStringLiteral("10-0005")).lines;
    // For a superclient this number is stored in place of partner 55 and also added to the end of
    // the note.
    p[1].maticna = 4711;
    p[1].zabeleska = QStringLiteral("бел.");
    WriteOptions o;
    o.superclient = true;
    write("10-0005", p, o);
    EXPECT_EQ(db().scalar(QStringLiteral("select concat(firma, '|', zabeleska) from gkniga where konto='2200'")).toString(),
              QStringLiteral("4711|бел. 4711"));
}

class VoucherLookupTest : public PostingFixture {
protected:
    // Made from modules of the base fixtures, which exist by the time this member is built and
    // outlive it.
    ledger::Dm1Journal journal{test::db(), shell, clients, ledger};
};

TEST_F(VoucherLookupTest, ResultsAndTheSessionRecordTheyLeave)
{
    scenario.voucherSubgroup(2, QStringLiteral("20"));
    receipt(1, "10-0005", 100);
    write("10-0005", preview(QStringLiteral("10-0005")).lines);
    // Written twice so that the check of maxred below also covers a voucher whose lines were
    // replaced.
    write("10-0005", preview(QStringLiteral("10-0005")).lines);
    activate();
    journal.openJournal();
    // The result tells how far the number was recognised: 3 when the voucher exists, 2 when only
    // its subgroup does, 1 when just the group is known and 0 when the form is wrong. With 19-0005
    // group 1 is set, but the subgroup stays as it was because 19 is not defined.
    struct Case {
        const char* nalog;
        int result;
        int grupa;            // the session's group after it (-1: unchanged)
        const char* podgrupa; // and subgroup (nullptr: unchanged)
    } cases[] = {
        {"10-0005", 3, 1, "10"}, {"20-0001", 2, 2, "20"},  {"101-0005", 2, 1, "101"},
        {"1-005", 0, -1, nullptr}, {"X0-0005", 0, -1, nullptr}, {"19-0005", 1, 1, nullptr},
    };
    for (const Case& c : cases) {
        // The session record carries over from one case to the next, so "unchanged" means the
        // value just before this call, such as 101 when 1-005 is tried.
        const QString before = shell.Qcomp.fieldByName(QStringLiteral("podgrupa_kn"))->asString();
        const int grupaBefore = shell.Qcomp.fieldByName(QStringLiteral("grupa_kn"))->asInteger();
        EXPECT_EQ(ledger::postavi_nalog(journal, QLatin1String(c.nalog)), c.result) << c.nalog;
        EXPECT_EQ(shell.Qcomp.fieldByName(QStringLiteral("grupa_kn"))->asInteger(), c.grupa < 0 ? grupaBefore : c.grupa)
            << c.nalog;
        EXPECT_EQ(shell.Qcomp.fieldByName(QStringLiteral("podgrupa_kn"))->asString(),
                  c.podgrupa ? QLatin1String(c.podgrupa) : before)
            << c.nalog;
        if (c.result == 3) {
            EXPECT_EQ(journal.Qgkniga2.fieldByName(QStringLiteral("nalog"))->asString(), QLatin1String(c.nalog));
            // Two lines end at 20, and the second write has not pushed the numbering further.
            EXPECT_EQ(journal.maxred, 20);
        }
    }
}

// The posting page, headless: preview, check and write of one voucher.
class PostingPageTest : public VoucherLookupTest {
protected:
    void SetUp() override
    {
        VoucherLookupTest::SetUp();
        // The recording dialogs must be in place before the window exists, and the journal must be
        // set in the goods module before the window is built on it.
        uiScope = std::make_unique<test::UiScope>();
        uiScope->dialogs().recordMessages();
        goods.journal = &journal;
        w = std::make_unique<Tf_vi>(shell, clients, ledger, goods, matfin);
    }
    void TearDown() override
    {
        // The window goes first, while the dialogs and the modules it refers to are still there.
        w.reset();
        uiScope.reset();
        VoucherLookupTest::TearDown();
    }
    // Members are built in the order they are declared, so this must stand above matfin, which is
    // constructed with it.
    ledger::Dm1OpenItems openitems{test::db()};
    Dm1MatFin matfin{test::db(), shell, openitems};
    std::unique_ptr<test::UiScope> uiScope;
    std::unique_ptr<Tf_vi> w;
};

TEST_F(PostingPageTest, PreviewCheckAndWriteOfOneVoucher)
{
    receipt(1, "10-0005", 100);
    receipt(2, "10-0005", 100, "isk");
    receipt(3, "10-0005", 40);
    activate();
    journal.openJournal();
    w->Edit5->setText(QStringLiteral("10-0005"));
    w->BitBtn3Click();
    EXPECT_EQ(uiScope->dialogs().messages(), QStringList{QStringLiteral("Нема дефинирано шема за книжење ! M1 : NEMA")});
    // Two receipts give two lines each; the isk document between them gives only the message.
    EXPECT_EQ(goods.Mknizi.recordCount(), 4);
    EXPECT_EQ(w->Label87->text(), QStringLiteral("0"));
    EXPECT_TRUE(w->Button19->isEnabled());
    EXPECT_FALSE(w->Button165->isEnabled());
    // Writing stays disabled until the check has passed on these very lines.
    EXPECT_FALSE(w->BitBtn4->isEnabled());
    EXPECT_TRUE(w->DBGrid22->isReadOnly());

    // By hand: a changed amount shows the difference and its document.
    w->Label80Click();
    EXPECT_FALSE(w->DBGrid22->isReadOnly());
    goods.Mknizi.first();
    goods.Mknizi.edit();
    // 103 against 100 makes the difference label show 3 as soon as the row is posted.
    goods.Mknizi.fieldByName(QStringLiteral("dolguva"))->setAsCurrency(Currency::fromUnits(103));
    goods.Mknizi.post();
    EXPECT_EQ(w->Label87->text(), QStringLiteral("3"));
    w->Label87Click();
    EXPECT_FALSE(w->DBGrid79->isHidden());
    EXPECT_EQ(goods.QMknizi.recordCount(), 1);
    // Calls the handler directly, past the disabled button, to show that the write refuses the
    // difference by itself.
    w->BitBtn4Click();
    EXPECT_EQ(uiScope->dialogs().messages().last(), QStringLiteral("Има разлика должи - побарува 3"));
    EXPECT_EQ(count(QStringLiteral("select count(*) from gkniga")), 0);

    // A new preview throws away the amount typed by hand; after it the check passes and enables
    // the write.
    w->BitBtn3Click();
    w->Button20Click();
    EXPECT_EQ(w->StatusBar1->currentMessage(), QStringLiteral("Ok"));
    ASSERT_TRUE(w->BitBtn4->isEnabled());
    w->ME3->setText(QStringLiteral("31-03-2025"));
    w->BitBtn4Click();
    EXPECT_EQ(w->StatusBar1->currentMessage(), QStringLiteral("Пренесени се 4 ставки"));
    // The button is disabled again after the write, so the same preview is not sent twice by a
    // second click.
    EXPECT_FALSE(w->BitBtn4->isEnabled());
    EXPECT_EQ(voucherLines("10-0005").size(), 4);
    EXPECT_EQ(db().scalar(QStringLiteral("select data_kn from gkniga2")).toDate(), QDate(2025, 3, 31));
    // The journal has moved to the voucher just written.
    EXPECT_EQ(journal.Qgkniga2.fieldByName(QStringLiteral("nalog"))->asString(), QStringLiteral("10-0005"));
}

TEST_F(PostingPageTest, OneDocumentAndOnePartnerInvoiceFromTheIncomingTab)
{
    const QString d1 = receipt(1, "10-0005", 100);
    const QString d2 = receipt(2, "10-0005", 40);
    // The same number on both receipts of partner 55 makes them one partner invoice.
    db().exec(data::Sql("update dok1 set faktura='F-7'"));
    activate();
    journal.openJournal();
    goods.lociraj_dokument(d1);
    ASSERT_EQ(goods.Qvlez1.fieldByName(QStringLiteral("dokbroj1"))->asString(), d1);

    // "Тест книж": the preview on the sub-tab, nothing written.
    w->Label240Click();
    // Only the first receipt was located, but the preview has the lines of both.
    EXPECT_EQ(goods.Mknizi.recordCount(), 4);
    EXPECT_EQ(w->Label73->text(), QStringLiteral("0"));
    EXPECT_EQ(count(QStringLiteral("select count(*) from gkniga")), 0);

    // "Книг. налог" of the header posts the partner invoice: both receipts,
    // the supplier lines merged.
    auto* post = w->findChild<QLabel*>(QStringLiteral("Label_knignalog"));
    ASSERT_NE(post, nullptr);
    // A QLabel has no clicked signal, so the test sends it the mouse press itself.
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(1, 1), post->mapToGlobal(QPointF(1, 1)), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(post, &press);
    // The two supplier lines become one of 100 + 40 = 140 under the first receipt, while the two
    // debit lines stay separate.
    EXPECT_EQ(voucherLines("10-0005"),
              (QStringList{"6600 0 100 0 " + d1, "2200 55 0 140 " + d1, "6600 0 40 0 " + d2}));
    // One document again: its lines replaced, the other's kept.
    w->rasknizi_nalog(d2, QStringLiteral("10-0005"), QStringLiteral("PRIEM"));
    EXPECT_EQ(voucherLines("10-0005"), (QStringList{"6600 0 100 0 " + d1, "2200 55 0 140 " + d1,
                                                    "6600 0 40 0 " + d2, "2200 55 0 40 " + d2}));
    // Into another voucher it is refused, naming the one that holds it.
    uiScope->dialogs().clearShown();
    w->rasknizi_nalog(d2, QStringLiteral("10-0004"), QStringLiteral("PRIEM"));
    EXPECT_EQ(uiScope->dialogs().messages(),
              QStringList{QStringLiteral("Документот е веќе раскнижен во налог 10-0005")});
    w->rasknizi_nalog(d2, QStringLiteral("10-0004"), QStringLiteral("NEMA"));
    EXPECT_EQ(uiScope->dialogs().messages().last(), QStringLiteral("Нема дефинирано шема за книжење !"));
    // Neither refused attempt created a header for 10-0004.
    EXPECT_EQ(count(QStringLiteral("select count(*) from gkniga2")), 1);
}

} // namespace
