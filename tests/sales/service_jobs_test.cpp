// Service jobs: the reception prints with the guarantee and the storage-fee
// notice, closing a job as finished, and the search of the shop's jobs.

#include "data/fields.h"
#include "forming_fixture.h"
#include "ledger/reports/reps.h"
#include "report/exports.h"
#include "sales/f_vi_offers_data.h"
#include "sales/offerprint.h"

namespace kovra::sales::testing {
namespace {

class ServiceJobsTest : public FormingTest {
protected:
    void SetUp() override
    {
        // The base set-up comes first, as the statements below use its database and shell.
        FormingTest::SetUp();
        reps = std::make_unique<ledger::Tf_reps>();
        db().exec(QStringLiteral("insert into dok (dok, dok_opis, vid, red) values ('srvs', 'Сервисен налог', 6, 20)"));
        db().exec(QStringLiteral("update mag set mag_opis='Сервис Центар' where mag='P1'"));
        db().exec(QStringLiteral("update comp set prod_mp='P1' where comp_id='ws1'"));
        // A fixed clock: finishing a job is expected to write this day, 2025-03-15, into dfak.
        shell.clock = [] { return QDateTime(QDate(2025, 3, 15), QTime(10, 0)); };
    }
    void TearDown() override
    {
        // work is a member and outlives TearDown(), so its query is closed by hand before the base
        // takes down what it was opened on.
        work.Qnajservis.close();
        reps.reset();
        FormingTest::TearDown();
    }
    static QString allText(const report::PreparedReport& pages)
    {
        // Pages and their text pieces are joined with line breaks, so a phrase is found on any
        // page, but only if it is printed as one piece.
        QString t;
        for (int p = 0; p < pages.pageCount(); ++p)
            t += pages.pageText(p).join(u'\n') + u'\n';
        return t;
    }
    report::PreparedReport reception(OfferPrinter::Reception kind, bool notice)
    {
        // The printer takes the offers' current data and the Mtemp of reps, so an order must be
        // open before this is called.
        OfferPrinter printer(offers, goods, shell.activation.current(), reps->Mtemp);
        printer.shop = P1;
        return printer.reception(kind, notice);
    }

    // Made anew in SetUp() and released in TearDown() before the base's own, so it never outlives
    // the base set-up.
    std::unique_ptr<ledger::Tf_reps> reps;
    OffersTabData work{test::db(), shell, goods, offers, sales};
};

TEST_F(ServiceJobsTest, ReceptionPrintsCarryTheGuaranteeAndTheStorageNotice)
{
    // fl1=1 is what brings the guarantee text; the end of the test sets it to 0 and expects the
    // text gone.
    order(QStringLiteral("srvs"), 1, {}, QStringLiteral("fl1=1, vozac='Петко Петков', datafak='ЛАПТОП'"), P1);
    openOrder(QStringLiteral("srvs"), 1);
    const QString confirmation = allText(reception(OfferPrinter::Reception::Confirmation, true));
    const QString itemised = allText(reception(OfferPrinter::Reception::WithItemList, true));
    for (const QString& t : {confirmation, itemised}) {
        EXPECT_TRUE(t.contains(u"Уредот е во ГАРАНТЕН ПЕРИОД")) << t.toStdString();
        EXPECT_TRUE(t.contains(u"Петко Петков"));
        EXPECT_TRUE(t.contains(u"P1 - Сервис Центар"));
    }
    // Both prints were asked for the notice, yet just the one with the item list shows the fee.
    // The same print with notice false must leave it out.
    EXPECT_FALSE(confirmation.contains(u"150 ден."));
    EXPECT_TRUE(itemised.contains(u"150 ден. од ден!"));
    EXPECT_FALSE(allText(reception(OfferPrinter::Reception::WithItemList, false)).contains(u"150 ден."));
    // The print as a PDF (KOVRA_SHOT_DIR keeps it for a look).
    if (qEnvironmentVariableIsSet("KOVRA_SHOT_DIR"))
        EXPECT_TRUE(report::exportPdf(reception(OfferPrinter::Reception::WithItemList, true),
                                      qEnvironmentVariable("KOVRA_SHOT_DIR") + QStringLiteral("/frxRrn_servis2.pdf")));

    db().exec(data::Sql("update dok1 set fl1=0 where dokbroj1=?", {orderKey(QStringLiteral("srvs"), 1, P1)}));
    // The update went straight to the table, so the open query still holds fl1=1 until it is read
    // again.
    offers.Qprof1.refresh();
    EXPECT_FALSE(allText(reception(OfferPrinter::Reception::Confirmation, true)).contains(u"ГАРАНТЕН"));
}

// Job 2 is finished already, with a date of its own: finishing must return false and leave
// 2025-01-02. Job 1 is open: it gets the clock's date and both flags, and clearing empties the
// date again.
TEST_F(ServiceJobsTest, FinishingKeepsTheDateOfAFinishedJob)
{
    order(QStringLiteral("srvs"), 1, {}, {}, P1);
    order(QStringLiteral("srvs"), 2, {}, QStringLiteral("fl4=1, fl5=1, dfak='2025-01-02'"), P1);
    openOrder(QStringLiteral("srvs"), 2);
    EXPECT_FALSE(work.finishServiceJob());
    EXPECT_EQ(orderField(QStringLiteral("srvs"), 2, "dfak", P1), u"2025-01-02");

    openOrder(QStringLiteral("srvs"), 1);
    EXPECT_TRUE(work.finishServiceJob());
    EXPECT_EQ(orderField(QStringLiteral("srvs"), 1, "dfak", P1), u"2025-03-15");
    EXPECT_EQ(orderField(QStringLiteral("srvs"), 1, "fl4", P1), u"1");
    EXPECT_EQ(orderField(QStringLiteral("srvs"), 1, "fl5", P1), u"1");
    EXPECT_TRUE(work.clearServiceFinished());
    EXPECT_EQ(orderField(QStringLiteral("srvs"), 1, "dfak", P1), u"");
}

// The result is the number of jobs found. "laptop" matches datafak of job 1, and "ab1" matches the
// start of its mzr, AB12, so part of a value is enough. Job 2 must stay out of both.
TEST_F(ServiceJobsTest, LowerCaseSearchFindsCapitals)
{
    order(QStringLiteral("srvs"), 1, {}, QStringLiteral("mzr='AB12', datafak='LAPTOP'"), P1);
    order(QStringLiteral("srvs"), 2, {}, QStringLiteral("mzr='ZX9', datafak='PRINTER'"), P1);
    openOrder(QStringLiteral("srvs"), 1);
    EXPECT_EQ(work.searchServices(QStringLiteral("laptop")), 1);
    EXPECT_EQ(work.searchServices(QStringLiteral("ab1")), 1);
    EXPECT_EQ(work.searchServices(QStringLiteral("nothing")), 0);
}

} // namespace
} // namespace kovra::sales::testing
