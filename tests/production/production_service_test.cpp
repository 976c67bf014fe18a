// Service jobs: billing a job once into an invoice, a cash invoice or the
// retail bill (one unit with the job's link), the second attempt refused
// with nothing formed, the reprint finding the document formed, the state
// boxes' override, and the job search with its values bound.

#include "retail/retail_bill_fixture.h"

#include "data/fields.h"
#include "goods/dm1_goods.h"
#include "production/orderdesk.h"
#include "production/orderprints.h"
#include "production/servicebilling.h"
#include "production/workorders.h"
#include "report/prepared.h"

#include <QScopeGuard>

namespace kovra::production {
namespace {

using core::Currency;

// Bills one service job through ServiceBilling and checks what lands in the document tables and in
// the job's own row. The fixture stores job 7 with two lines; a test bills it and then reads back
// the formed document and the link, the pair sezona and porackabroj on rn_nalog. That link is what
// the tests look at to tell a billed job from an unbilled one, so clearing it lets the job be
// billed again. Two further tests use the same job for the state boxes and for the printed job
// card.
const QString Job = QStringLiteral("1#1#2025#SV#7");

// The helpers read the database directly and not through the objects under test, so a wrong value
// kept in memory cannot hide a wrong row.
class ServiceBillingTest : public retail::testing::BillTest {
protected:
    static inline const QDate D = QDate(2025, 3, 15);

    // The base set-up comes first because the rows below are added to the tables and partners it
    // prepares.
    void SetUp() override
    {
        BillTest::SetUp();
        db().exec(QStringLiteral("insert ignore into dok (dok, dok_opis, vid, red, mat, dol, pob) values"
                                 " ('is2k', 'Готовинска фактура', 2, 11, 1, 0, 1)"));
        warehouse(QStringLiteral("M1"));
        db().exec(QStringLiteral("update mag set znak='M' where mag='M1'"));
        // The warehouse has to offer both document kinds, since the tests form an invoice (isk)
        // and a cash invoice (is2k) from it.
        kinds(QStringLiteral("M1"), {"isk", "is2k"});
        // The outgoing lists read the warehouses again.
        for (data::Query* q : {&goods.Qdok_iz, &goods.Qmag_iz})
            q->close();
        scenario.partner(1, QStringLiteral("Сервис ДООЕЛ"));
        // Partner 56 is the customer on the job; partner 1 is the one a warranty job is invoiced
        // to.
        scenario.partner(56, QStringLiteral("Петре Петровски"));
        // Job 7: two services of D0 at 1,500.00 and one S1 at 800.00.
        db().exec(data::Sql("insert into rn_nalog (knig, client, godina, rn_vid, norderno, orderno, corderno, firma,"
                            " cfirma, user_id, objekt, porackakup) values (?,?,?,'SV',7,'7',?,56,?,'u1','Голф 1.6','SK-1234-AB')",
                            {Knig, Client, Godina, Job, session().cfirma(56)}));
        // The line values are stored ready made: 2 × 1500 = 3000 and 1 × 800 = 800, together the
        // 3800 that the invoice has to reach.
        db().exec(data::Sql("insert into rn_sostav (knig, client, godina, orderno, corderno, red, itemno2, citemno2,"
                            " opis_item, kol, cena, iznos) values"
                            " (?,?,?,'7',?,10,'D0','1#1#D0','Чоколадо',2,1500,3000),"
                            " (?,?,?,'7',?,20,'S1','1#1#S1','Достава',1,800,800)",
                            {Knig, Client, Godina, Job, Knig, Client, Godina, Job}));
    }
    void TearDown() override
    {
        // The queries belong to the shared goods module, so they are closed before the base class
        // takes its part down.
        for (data::Query* q : {&goods.Qizlez2, &goods.Qizlez1, &goods.QList_iz, &goods.Qdok_iz, &goods.Qmag_iz})
            q->close();
        BillTest::TearDown();
    }
    qint64 documents() { return db().scalar(QStringLiteral("select count(*) from dok1")).toLongLong(); }
    // Only lines with a dokbroj2 belong to a retail bill; invoice lines are found by dokbroj1 and
    // are not counted here.
    qint64 billLines() { return db().scalar(QStringLiteral("select count(*) from dok2 where dokbroj2<>''")).toLongLong(); }
    // An unbilled job reads "/0": an empty sezona and the number 0. A billed one reads like
    // "M1/1".
    QString link() { return text("select concat(sezona, '/', porackabroj) from rn_nalog where corderno=?", Job); }
    QString text(const char* sql, const QVariant& v) { return db().scalar(data::Sql(sql, {v})).toString(); }
    // The formed document's header and its lines' item, quantity and price
    // (without VAT, or with it).
    QStringList formed(const QString& dok, bool withVat)
    {
        // Comes back empty when no document of the kind exists, so a comparison then fails on the
        // missing header and not on a crash.
        QStringList out;
        QString key;
        {
            // The inner block ends the header's result before the lines are queried; only the key
            // is carried out of it.
            auto h = db().query(data::Sql("select mag, firma, datafak, dokbroj1 from dok1 where dok=?", {dok}));
            if (!h.next())
                return out;
            out << QStringLiteral("%1 %2 %3").arg(h.text(0), h.text(1), h.text(2));
            key = h.text(3);
        }
        // The order of iddok2 is the order in which the lines were written, so the comparison also
        // checks that they follow the job's lines.
        auto l = db().query(data::Sql("select itemno, kol0, cena01, cena02 from dok2 where dokbroj1=? order by iddok2",
                                      {key}));
        while (l.next())
            out << QStringLiteral("%1 %2 %3").arg(l.text(0), plain(l.amount(1)), plain(l.amount(withVat ? 3 : 2)));
        return out;
    }
    Currency total(const QString& dok)
    {
        // Sums over all documents of the kind, so a second invoice formed by mistake would double
        // the figure.
        return db().scalar(data::Sql("select sum(a.iznos02) from dok2 a join dok1 b on (b.dokbroj1=a.dokbroj1)"
                                     " where b.dok=?",
                                     {dok}))
            .value<Currency>();
    }
};

TEST_F(ServiceBillingTest, AnInvoiceOnceThenTheMessageAndTheReprint)
{
    data::Session s = shell.activation.current();
    ServiceBilling b(db(), s);
    const ServiceBilled r = b.invoice(Job, ServiceBill::Invoice, D, sales, goods);
    // Stops the test on a refusal, because the checks below need the document and its number.
    ASSERT_TRUE(r.done()) << r.refusal.toStdString();
    EXPECT_EQ(formed(QStringLiteral("isk"), true),
              (QStringList{QStringLiteral("M1 56 По сервисен налог 7"), QStringLiteral("D0 2 1500"),
                           QStringLiteral("S1 1 800")}));
    // 2 × 1500 + 1 × 800 = 3800, VAT included.
    EXPECT_EQ(total(QStringLiteral("isk")), Currency::fromUnits(3800));
    EXPECT_EQ(link(), QStringLiteral("M1/%1").arg(r.broj));
    EXPECT_EQ(b.formed(Job).porackabroj, r.broj);

    // Every way of billing it again forms nothing.
    openDay();
    // Counted after the day is opened, so that a document written by the opening is not taken for
    // a second billing.
    const qint64 before = documents();
    // The job was billed as an invoice, yet the cash invoice is refused as well: the rule is one
    // document for a job, not one for each kind.
    for (ServiceBill again : {ServiceBill::Invoice, ServiceBill::CashInvoice}) {
        const ServiceBilled second = b.invoice(Job, again, D, sales, goods);
        EXPECT_FALSE(second.done());
        EXPECT_EQ(second.refusal, kServiceBilled);
    }
    const ServiceBilled till = b.retailBill(Job, retail, goods);
    EXPECT_EQ(till.refusal, kServiceBilled);
    EXPECT_EQ(documents(), before);
    // A refused retail bill must not leave lines behind either.
    EXPECT_EQ(billLines(), 0);

    // The reprint makes the formed invoice current on the outgoing lists.
    goods.Qizlez1.close();
    // The list was closed just before, so the row found now was brought there by showFormed and is
    // not left over from the billing.
    ASSERT_TRUE(b.showFormed(Job, sales, goods));
    EXPECT_EQ(data::text(goods.Qizlez1, "datafak"), serviceNote(QStringLiteral("7")));
    EXPECT_EQ(data::text(goods.Qizlez1, "dok"), u"isk");
}

TEST_F(ServiceBillingTest, WarrantyJobsAndCashInvoicesTakeTheirPartnerAndPrices)
{
    // fp1 marks the job as internal or warranty work; the customer on it stays partner 56.
    db().exec(data::Sql("update rn_nalog set fp1=1 where corderno=?", {Job}));
    data::Session s = shell.activation.current();
    {
        // An internal or warranty job invoiced: partner 1 at the warehouse
        // prices (the service item has none).
        ServiceBilling b(db(), s);
        // The job's own prices, 1500 and 800, are set aside here: D0 goes at 99.99 and S1 at 0.
        ASSERT_TRUE(b.invoice(Job, ServiceBill::Invoice, D, sales, goods).done());
        EXPECT_EQ(formed(QStringLiteral("isk"), false),
                  (QStringList{QStringLiteral("M1 1 По сервисен налог 7"), QStringLiteral("D0 2 99.99"),
                               QStringLiteral("S1 1 0")}));
    }
    // The same job as a cash invoice: the customer at the service prices.
    db().exec(QStringLiteral("delete from dok2"));
    db().exec(QStringLiteral("delete from dok1"));
    // Emptying the link makes the job unbilled again; without this the next call would be refused.
    db().exec(data::Sql("update rn_nalog set sezona='', porackabroj=0 where corderno=?", {Job}));
    ServiceBilling b(db(), s);
    const ServiceBilled cash = b.invoice(Job, ServiceBill::CashInvoice, D, sales, goods);
    ASSERT_TRUE(cash.done()) << cash.refusal.toStdString();
    // fp1 is still set, so this shows that the warranty rule applies to the invoice and not to the
    // cash invoice.
    EXPECT_EQ(formed(QStringLiteral("is2k"), true),
              (QStringList{QStringLiteral("M1 56 По сервисен налог 7"), QStringLiteral("D0 2 1500"),
                           QStringLiteral("S1 1 800")}));
    // An invoice of M1 with the same number is another document: the
    // reprint takes the cash invoice the job was billed into.
    db().exec(data::Sql("insert into dok1 (knig, client, godina, kcg, mag, cmag, dok, broj, dokbroj1, data, datafak)"
                        " values (?,?,?,?,'M1',?,'isk',?,?,?,'')",
                        {Knig, Client, Godina, kcg(), goods::cmag(Knig, Client, QStringLiteral("M1")), cash.broj,
                         goods::dokbroj1(kcg(), QStringLiteral("M1"), QStringLiteral("isk"), cash.broj), D}));
    // The link holds a warehouse and a number, which now fit both documents, so the kind has to be
    // told apart in another way.
    ASSERT_TRUE(b.showFormed(Job, sales, goods));
    EXPECT_EQ(data::text(goods.Qizlez1, "dok"), u"is2k");
}

TEST_F(ServiceBillingTest, AFailedLinkLeavesNoInvoice)
{
    // The trigger refuses each update of rn_nalog, which is where the link is written. The job's
    // insert in SetUp is not affected, being done earlier and not an update.
    db().exec(QStringLiteral("create trigger rn_nalog_fail before update on rn_nalog for each row "
                             "begin signal sqlstate '45000' set message_text = 'stop'; end"));
    // Drops the trigger however the test ends; left in place it would make later updates of the
    // table fail.
    const auto drop = qScopeGuard([&] { db().exec(QStringLiteral("drop trigger rn_nalog_fail")); });
    data::Session s = shell.activation.current();
    ServiceBilling b(db(), s);
    // The error must reach the caller and not come back as a refusal, and the document must be
    // gone with it.
    EXPECT_ANY_THROW(b.invoice(Job, ServiceBill::Invoice, D, sales, goods));
    EXPECT_EQ(db().scalar(QStringLiteral("select count(*) from dok1 where dok='isk'")).toLongLong(), 0);
    EXPECT_EQ(db().scalar(QStringLiteral("select count(*) from dok2")).toLongLong(), 0);
    // The job still counts as unbilled, so it can be billed once the cause is removed.
    EXPECT_EQ(link(), QStringLiteral("/0"));
}

TEST_F(ServiceBillingTest, ARetailBillFillsTheEmptyLineFirstAndPointsAtTheDay)
{
    openDay();
    // The new bill already has one blank line. The job has two lines, so reusing the blank one
    // gives two rows and adding to it would give three.
    ASSERT_EQ(retail.nextBill(), 1);   // the bill with its blank line
    data::Session s = shell.activation.current();
    ServiceBilling b(db(), s);
    const ServiceBilled r = b.retailBill(Job, retail, goods);
    ASSERT_TRUE(r.done()) << r.refusal.toStdString();
    // The number given back is that of the day's document, not the bill's number within the day.
    EXPECT_EQ(r.broj, Broj);
    QStringList lines;
    auto q = db().query(data::Sql("select itemno, kol0, cena3 from dok2 where dokbroj2=? order by iddok2", {bill(1)}));
    while (q.next())
        lines << QStringLiteral("%1 %2 %3").arg(q.text(0), plain(q.amount(1)), plain(q.amount(2)));
    EXPECT_EQ(lines, (QStringList{QStringLiteral("D0 2 1500"), QStringLiteral("S1 1 800")}));
    EXPECT_EQ(link(), QStringLiteral("DP/%1").arg(Broj));
    // Billed once: a second bill forms nothing, and there is no reprint.
    EXPECT_EQ(b.retailBill(Job, retail, goods).refusal, kServiceBilled);
    // Still two lines: the refused second call added nothing to the bill that is open.
    EXPECT_EQ(db().scalar(data::Sql("select count(*) from dok2 where dokbroj2=?", {bill(1)})).toInt(), 2);
    // Only the day is linked, and it is no invoice that the outgoing lists could show, so the
    // answer is false.
    EXPECT_FALSE(b.showFormed(Job, sales, goods));
}

TEST_F(ServiceBillingTest, AStateBoxIsSavedOnAClosedJobAndNothingElse)
{
    // With both marks set the job counts as closed, which is the state in which ordinary fields
    // are refused.
    db().exec(data::Sql("update rn_nalog set spremen=1, pusten=1 where corderno=?", {Job}));
    data::Session s = shell.activation.current();
    s.rights.set(QStringLiteral("f06"), true);
    ChangeSwitches sw;   // "Може промени" not ticked
    OrderDesk desk(db(), s, sw);
    desk.setStateBox(Job, QStringLiteral("fp1"), true);
    EXPECT_EQ(text("select fp1 from rn_nalog where corderno=?", Job), u"1");
    // Other fields of the closed job stay refused.
    sw.mozePromeni = true;
    // Ticking the switch does not help: opis1 of this closed job is refused all the same.
    EXPECT_THROW(desk.saveGeneral(Job, {{"opis1", QStringLiteral("x")}}), OrderRefused);
    // setStateBox writes past the closed state, so it must accept state boxes only; otherwise it
    // would be a way to change ordinary fields.
    EXPECT_THROW(desk.setStateBox(Job, QStringLiteral("opis1"), true), core::KovraError);
    // The right still holds.
    data::Session none = s;
    // The rights are emptied on a copy, leaving the first session as it was.
    none.rights = {};
    OrderDesk without(db(), none, sw);
    EXPECT_THROW(without.setStateBox(Job, QStringLiteral("aktiven"), false), core::KovraError);
    // The refused call would have stored 0, so the 1 shows that nothing was written.
    EXPECT_EQ(text("select aktiven from rn_nalog where corderno=?", Job), u"1");
}

TEST_F(ServiceBillingTest, TheJobCardPrintsTheVehicleLinesAndTotal)
{
    // The total is stored by hand because SetUp writes the lines directly into the table, so
    // nothing has summed them.
    db().exec(data::Sql("update rn_nalog set opismodel='WVWZZZ1KZ8W000001', plan_broj=184500, vr_materijal=3800,"
                        " opis1='Мал сервис' where corderno=?",
                        {Job}));
    db().exec(QStringLiteral("insert into rn_vidovi (knig, client, rn_vid, opis_vid) values (1,1,'SV','Сервис возила')"));
    const report::PreparedReport pages = serviceReport(db(), shell.activation.current(), Job).prepare();
    ASSERT_GE(pages.pageCount(), 1);
    const QString text = pages.pageText(0).join(u'\n');
    // The texts come from different places: the kind's name, the partner, the job's fields, its
    // lines and the fixed captions. Amounts are expected with a point for thousands and a comma
    // for decimals.
    for (const char* part : {"Работен налог за сервис бр. 7", "Сервис возила", "Петре Петровски", "Голф 1.6",
                             "SK-1234-AB", "WVWZZZ1KZ8W000001", "184500", "Мал сервис", "D0", "1.500,00", "800,00",
                             "3.800,00", "Сервисер", "Примил сервисер"})
        EXPECT_TRUE(text.contains(QString::fromUtf8(part))) << part << "\n" << text.toStdString();
    // No logo file: the picture is hidden.
    EXPECT_TRUE(pages.images.empty());
}

} // namespace
} // namespace kovra::production
