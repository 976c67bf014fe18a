/*
 * Checks the ledger's summaries: a voucher's short print, cards by synthetic account, expenses by
 * level and goods documents by voucher. The tests insert rows straight into the tables, then open
 * a report through Dm1Reports or press a control of the Tf_finansii window, and compare the
 * resulting dataset with literal rows. The window works on the same Dm1Reports and Tf_reps objects
 * that the tests hold, so the effect of a press can be read from the report datasets and from the
 * last preview.
 */
#include "core/currency.h"
#include "ledger/window/finansii.h"
#include "ledger/reports/reps.h"
#include "ledger/reports/trialbalance.h"
#include "ledger/ledger_fixture.h"
#include "ledger/ledger_journal_fixture.h"
#include "report/preview.h"

namespace kovra::test {
namespace {

using ledger::Tf_finansii;

class CumulativeTest : public JournalTest {
protected:
    void SetUp() override
    {
        JournalTest::SetUp();
        reports = std::make_unique<ledger::Dm1Reports>(db());
        reps = std::make_unique<ledger::Tf_reps>();
        win = std::make_unique<Tf_finansii>(*dm);
        // The window must be given the report objects before a control that runs a report is
        // pressed.
        win->attachReports(*reports, *reps);
        win->Label5Click();
    }
    void TearDown() override
    {
        // The window was handed both report objects, so it goes first; the reports, opened on the
        // fixture's database, go before the base class tears that down.
        win.reset();
        reps.reset();
        reports.reset();
        JournalTest::TearDown();
    }

    // A line of voucher 10-<nalog> dated `data`, its header dated 1 March.
    void put(const char* nalog, const char* konto, const char* dolguva, const char* pobaruva, int firma = 0,
             QDate data = QDate(2025, 3, 14))
    {
        // For nalog "0001" this gives 10-0001 and the key 1#1#2025#10#10-0001, the same key the
        // tests pass to openVoucherSums.
        const QString n = QStringLiteral("10-") + QLatin1String(nalog);
        // The subgroup is fixed at 10 here and in both inserts; changing it in one place would
        // separate the lines from their header.
        const QString kcgpn = QStringLiteral("1#1#2025#10#") + n;
        // Called once per line, so a voucher with several lines comes here repeatedly; insert
        // ignore lets the later calls pass over a header that is already there.
        db().exec(data::Sql("insert ignore into gkniga2 (knig, client, godina, podgrupa_kn, nnalog, nalog, data_kn,"
                            " kcg, kcgp, kcgpn) values (1, 1, 2025, '10', ?, ?, '2025-03-01', '1#1#2025',"
                            " '1#1#2025#10', ?)",
                            {QLatin1String(nalog), n, kcgpn}));
        // A firma of 0 means a line without a partner: its cfirma is a null string, while 5
        // becomes 1#1#5. The month is taken from the line's own date.
        db().exec(data::Sql("insert into gkniga (knig, client, godina, kcg, kcgpn, nalog, konto, ckonto, firma, cfirma,"
                            " data, mes, dolguva, pobaruva) values (1, 1, 2025, '1#1#2025', ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
                            {kcgpn, n, QLatin1String(konto), QStringLiteral("1#000#") + QLatin1String(konto), firma,
                             firma ? QStringLiteral("1#1#%1").arg(firma) : QString(), data, data.month(),
                             QString::fromLatin1(dolguva), QString::fromLatin1(pobaruva)}));
    }
    // Rows of a dataset as "f1|f2|..." with amounts to two decimals.
    static QStringList rows(data::Dataset& ds, std::initializer_list<const char*> fields)
    {
        QStringList out;
        // The loop leaves the dataset past its last row, so a caller that goes on to use the
        // current row, or a detail that follows it, has to move the cursor first.
        for (ds.first(); !ds.eof(); ds.next()) {
            QStringList r;
            for (const char* f : fields) {
                const data::Field* field = ds.fieldByName(QLatin1String(f));
                r << (field->dataType() == data::FieldType::Currency ? field->asCurrency().toString(2)
                      : field->dataType() == data::FieldType::Date  ? field->asDate().toString(QStringLiteral("dd.MM"))
                                                                : field->asString());
            }
            out << r.join(u'|');
        }
        return out;
    }
    // Needs a report that has already been previewed: lastPreview is used without a null check.
    // Pages are joined in order, so a text may be looked for without knowing its page.
    QString previewText()
    {
        const report::PreparedReport& p = reps->lastPreview()->report();
        QString all;
        for (int i = 0; i < p.pageCount(); ++i)
            all += p.pageText(i).join(u'\n') + u'\n';
        return all;
    }

    std::unique_ptr<ledger::Dm1Reports> reports;
    std::unique_ptr<ledger::Tf_reps> reps;
    std::unique_ptr<Tf_finansii> win;
};

// Lines with a partner stay single, with red 0 and their own date of 14 March. Lines without one
// are summed per account, with red 1 and the header's date of 1 March, so 30 and 20 on account
// 1000 become one row of 50.
TEST_F(CumulativeTest, ShortVoucherListsPartnerLinesAndSumsTheOthersPerAccount)
{
    put("0001", "1200", "100", "0", 5);
    put("0001", "1200", "0", "0", 7);         // zero lines appear nowhere
    put("0001", "7400", "0", "60", 7);
    put("0001", "2200", "0", "40", 5);
    put("0002", "1000", "30", "0");
    put("0002", "1000", "20", "0");
    put("0002", "7400", "0", "50");
    put("0002", "4000", "0", "0");
    // Reopens the same dataset for another voucher, so a row left from the earlier one would show
    // up in the second comparison.
    const auto shortPrint = [&](const char* nalog) {
        reports->openVoucherSums(reports->Qnalogk, QStringLiteral("1#1#2025#10#10-") + QLatin1String(nalog));
        return rows(reports->Qnalogk, {"red", "firma", "data", "konto", "dolguva", "pobaruva"});
    };
    EXPECT_EQ(shortPrint("0001"), (QStringList{"0|5|14.03|1200|100.00|0.00", "0|5|14.03|2200|0.00|40.00",
                                               "0|7|14.03|7400|0.00|60.00"}));
    EXPECT_EQ(shortPrint("0002"), (QStringList{"1|0|01.03|1000|50.00|0.00", "1|0|01.03|7400|0.00|50.00"}));

    // The same call serves a second dataset, this time for descriptions. The lines were inserted
    // without one, so the three non-zero lines of 10-0002 fall together into a single row.
    reports->openVoucherSums(reports->Qpoopisi, QStringLiteral("1#1#2025#10#10-0002"));
    EXPECT_EQ(reports->Qpoopisi.recordCount(), 1);   // one description, the zero line left out
}

// The range 1200 to 1399 lets in synthetic accounts 120 and 130 and leaves out 150. Accounts 1200
// and 1201 share the card of 120.
TEST_F(CumulativeTest, SyntheticCardsRestartTheirBalanceAndTakeTheRangeByItsFirstThreeCharacters)
{
    put("0001", "1200", "100", "0");
    put("0002", "1201", "0", "30");
    put("0001", "1300", "5", "0");
    put("0003", "1500", "7", "0");
    win->CheckBox5->setChecked(true);
    win->odkonto->setText(QStringLiteral("1200"));
    win->dokonto->setText(QStringLiteral("1399"));
    // The check box and both range boxes are filled before the press, since the handler builds the
    // report from what they hold at that moment.
    win->Label24Click();
    // In the dataset saldo is the amount of one row, 100 and then -30; the balance carried from
    // row to row is looked for in the printed text instead.
    EXPECT_EQ(rows(reports->Qknkartsin, {"sint", "nalog", "data", "saldo"}),
              (QStringList{"120|10-0001|01.03|100.00", "120|10-0002|01.03|-30.00", "130|10-0001|01.03|5.00"}));
    const QString text = previewText();
    // The running balance: 100, then 70; the next synthetic account starts again at 5.
    for (const char* expected : {"Синтетичка картица за конто", "100,00", "70,00", "5,00"})
        EXPECT_TRUE(text.contains(QString::fromUtf8(expected))) << expected << "\n" << qPrintable(text);
    EXPECT_FALSE(text.contains(QStringLiteral("75.00"))) << qPrintable(text);
}

// A row at level n sums the accounts that share its first n characters. Level 1 holds 10 + 5 + 2 =
// 17, and 400 holds 10 + 5 = 15. The income account 7400 stays out.
TEST_F(CumulativeTest, ExpensesListEveryLevelAndAShortAccountOnce)
{
    scenario.chart("000", {{"4", QStringLiteral("Расходи")}, {"40", QStringLiteral("Материјали")},
                           {"400", QStringLiteral("Потрошени")}, {"401", QStringLiteral("Кратко конто")}});
    put("0001", "4000", "10", "0");
    put("0001", "40001", "5", "0");
    put("0001", "401", "2", "0");
    put("0001", "7400", "0", "17");
    win->Button23Click();
    // The code stands in the column of its level, the other level columns being empty. Account 401
    // ends at level 3 and so has one row, not repeated at levels 4 and 5; 4000 takes in 40001 and
    // shows 15.
    EXPECT_EQ(rows(reports->Qprihtros, {"skonto", "leng", "grupa", "podgr", "sint", "suban", "konto", "dolguva"}),
              (QStringList{"4|1|4|||||17.00", "40|2||40||||17.00", "400|3|||400|||15.00",
                           "4000|4||||4000||15.00", "40001|5|||||40001|5.00", "401|3|||401|||2.00"}));
    EXPECT_EQ(reps->lastPreview()->objectName(), QStringLiteral("Preview_frxRQprihtros"));
    EXPECT_TRUE(previewText().contains(QStringLiteral("РАСХОДИ")));
}

TEST_F(CumulativeTest, GoodsDocumentsByVoucherAndTheVouchersDocuments)
{
    // The rows differ in one respect at a time: no voucher, no partner, number 0, another voucher,
    // another document type and another year. The type isk and the year 2024 must not be counted.
    struct Doc { int broj; const char* nalog; int firma; const char* kcg; const char* dok; };
    const Doc docs[] = {{1, "", 0, "1#1#2025", "prd"},         {2, "10-0007", 5, "1#1#2025", "prd"},
                        {3, "10-0007", 0, "1#1#2025", "prd"},  {0, "10-0007", 0, "1#1#2025", "prd"},
                        {4, "10-0008", 0, "1#1#2025", "prd"},  {5, "10-0007", 0, "1#1#2025", "isk"},
                        {6, "10-0007", 0, "1#1#2024", "prd"}};
    // Both this name and the invoice number below are longer than 15 characters, which makes the
    // cut in the detail list visible.
    db().exec(data::Sql("update firmi set fir_ime='Добавувач со многу долго име АД' where cfirma='1#1#5'"));
    for (const Doc& d : docs)
        db().exec(data::Sql("insert into dok1 (knig, client, godina, kcg, mag, dok, broj, dokbroj1, data, nalog, cfirma,"
                            " faktura, pobaruva_f) values (1, 1, 2025, ?, '01', ?, ?, ?, '2025-03-02', ?, ?,"
                            " 'Ф-2025-000123456789', 12.5)",
                            {QLatin1String(d.kcg), QLatin1String(d.dok), d.broj,
                             QStringLiteral("%1#01#%2#%3").arg(QLatin1String(d.kcg), QLatin1String(d.dok)).arg(d.broj),
                             QLatin1String(d.nalog), d.firma ? QStringLiteral("1#1#%1").arg(d.firma) : QString()}));
    reports->openDocumentVouchers(ledger::testing::adminSession(), QStringLiteral("01"), QStringLiteral("prd"));
    // The count for 10-0007 takes in the document numbered 0, which the detail list leaves out: 3
    // here against 2 rows there.
    EXPECT_EQ(rows(reports->Qknizdok1, {"nalog", "kolku"}), (QStringList{"|1", "10-0007|3", "10-0008|1"}));
    // The first group has no voucher yet; its documents follow the master.
    reports->Qknizdok1.first();
    EXPECT_EQ(rows(reports->Qknizdok2, {"broj"}), QStringList{"1"});
    // Moving the master is enough to change the detail rows; nothing is reopened. Document 3 has
    // no partner and still appears, with an empty name.
    reports->Qknizdok1.locate(QStringLiteral("nalog"), QStringLiteral("10-0007"));
    EXPECT_EQ(rows(reports->Qknizdok2, {"broj", "faktura", "fir_ime", "pobaruva_f"}),
              (QStringList{"2|Ф-2025-00012345|Добавувач со мн|12.50", "3|Ф-2025-00012345||12.50"}));

    // A delete is refused without a word and removes nothing.
    reports->Qknizdok2.first();
    EXPECT_NO_THROW(reports->Qknizdok2.remove());
    EXPECT_EQ(reports->Qknizdok2.recordCount(), 2);
    // Counted in the table itself, because an unchanged dataset alone would not prove that the row
    // was kept. All seven inserted documents must remain.
    auto rs = db().query(data::Sql("select count(*) from dok1"));
    ASSERT_TRUE(rs.next());
    EXPECT_EQ(rs.value(0).toInt(), 7);
}

} // namespace
} // namespace kovra::test
