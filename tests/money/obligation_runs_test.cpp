// Recurring obligations: the months due and the line text, the invoice run
// through the outgoing documents (one invoice per partner, one transaction
// each), the cash run's direct entries, undoing a run, and the contract's
// subscription texts.

#include "ledger/journal/findok.h"
#include "money/obligationruns.h"
#include "sales/sales_fixture.h"

#include <QDate>
#include <QScopeGuard>

namespace kovra::money {
namespace {

using core::Currency;

// ------------------------------------------------------------ months due

TEST(ObligationMonths, DueMonthsAndTheLineText)
{
    // godina and mesec are the last month already billed, year and month the month to bill up to.
    // The last billed month itself does not count: from 1-2023 to 3-2023 gives 2, February and
    // March.
    struct Case {
        const char* opis2;
        int godina, mesec, year, month;
        int months;
        const char* text;
    };
    // One month due reads "за месец", several read "за N месеци" followed by each month without a
    // leading zero. A text in opis2 goes in front, separated by one space. The third row crosses a
    // year: (2023 - 2022) * 12 + 2 - 11 = 3.
    const Case cases[] = {
        {"", 2023, 1, 2023, 3, 2, "за 2 месеци 2-23, 3-23"},
        {"", 2023, 1, 2023, 4, 3, "за 3 месеци 2-23, 3-23, 4-23"},
        {"", 2022, 11, 2023, 2, 3, "за 3 месеци 12-22, 1-23, 2-23"},
        {"", 2022, 12, 2023, 1, 1, "за месец 1-23"},
        {"Одржување", 2022, 3, 2022, 6, 3, "Одржување за 3 месеци 4-22, 5-22, 6-22"},
        {"", 2019, 12, 2020, 12, 12,
         "за 12 месеци 1-20, 2-20, 3-20, 4-20, 5-20, 6-20, 7-20, 8-20, 9-20, 10-20, 11-20, 12-20"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // The computed count, not the expected one, goes on into the line text, so a wrong count
        // shows up in both checks.
        const int l = monthsDue(c.godina, c.mesec, c.year, c.month);
        EXPECT_EQ(l, c.months);
        EXPECT_EQ(dueLineText(QString::fromUtf8(c.opis2), c.godina, c.mesec, l), QString::fromUtf8(c.text));
    }
    // The first start is the month after the last billed one: from 11-2022 with 3 months come 1
    // December, 1 January and 1 February, with the year turning over inside the list.
    const std::vector<QDate> starts = dueMonthStarts(2022, 11, 3);
    EXPECT_EQ(starts, (std::vector<QDate>{QDate(2022, 12, 1), QDate(2023, 1, 1), QDate(2023, 2, 1)}));
}

TEST(ObligationContract, SubscriptionTexts)
{
    // The licence count comes in as text and the price as a monthly amount per licence. The yearly
    // sum is 850 x 1 x 12 = 10200.
    const LicenceTexts one = licenceTexts(QStringLiteral("1"), 850);
    EXPECT_EQ(one.licenca1, QStringLiteral("1 (една) лиценца за активен Kovra со месечна обврска 850 x 1 = 850 денари"));
    EXPECT_EQ(one.licenca2, QStringLiteral("или  вкупна годишна обврска од 10200 денари со вклучен ддв 18%."));
    const LicenceTexts three = licenceTexts(QStringLiteral("3"), 850);
    // The plural has two spaces after the number and no number word in brackets, unlike the text
    // for one licence. The yearly sum below is 2550 x 12 = 30600.
    EXPECT_TRUE(three.licenca1.startsWith(QStringLiteral("3  лиценци за активен Kovra")));
    EXPECT_TRUE(three.licenca1.endsWith(QStringLiteral("850 x 3 = 2550 денари")));
    EXPECT_EQ(three.licenca2, QStringLiteral("или  вкупна годишна обврска од 30600 денари со вклучен ддв 18%."));
}

// ------------------------------------------------------------ runs

class ObligationRunTest : public sales::testing::SalesTest {
protected:
    // The billing date of the runs and the date the undo commands look for. The month to bill up
    // to is passed separately, so the two have to agree by hand: here both mean April 2025.
    static inline const QDate D = QDate(2025, 4, 30);

    // The base class goes first, since the database and the session used below come from it.
    void SetUp() override
    {
        SalesTest::SetUp();
        db().exec(QStringLiteral("insert into ddvtarifi (ddvt, ddvp) values (0, 0), (1, 18), (5, 5)"));
        // Two services, items 1 and 2, which add() refers to by itemno. Both carry tariff 1, which
        // is 18%, so a net 1000 must become 1180 in the invoice lines.
        db().exec(data::Sql("insert into parts (knig, grupap, itemno, citemno, opis_item, em, ddvt, usluga)"
                            " values (?,1,'1',?,'Одржување','мес',1,1), (?,1,'2',?,'Хостинг','мес',1,1)",
                            {Knig, QStringLiteral("1#1#1"), Knig, QStringLiteral("1#1#2")}));
        for (int firma = 56; firma <= 60; ++firma)
            scenario.partner(firma, QStringLiteral("Партнер %1").arg(firma));
        openKind(QStringLiteral("isk"));
        // The runs member is built together with the fixture, before SetUp, so findok gets its
        // database and posting scope here, before a test starts a run.
        findok.setUpFindok(db());
        findok.scope = ledger::PostingScope::fromSession(shell.activation.current());
    }
    void TearDown() override
    {
        // The query is closed while the base class still has its database up.
        findok.Qfindir.close();
        SalesTest::TearDown();
    }

    // Built anew for each call, so it works with the activation that is current at that moment.
    Obligations reg() { return Obligations(db(), shell.activation.current()); }
    // godina and mesec are the last billed month, 0 and 0 if there is none. iznos1 is the monthly
    // amount without VAT and iznos2 the one with VAT; a test fills one of them. period is how many
    // months must be due before the obligation is billed. The amounts are passed as text, so no
    // binary fraction gets in. The result is the new obligation's id.
    qint64 add(int firma, int godina, int mesec, const char* iznos1, const char* iznos2 = "0", int period = 1,
               const QString& itemno = QStringLiteral("1"), const QString& opis2 = {}, int kind = 0)
    {
        return reg().add(firma, {{"godina", godina},
                                 {"mesec", mesec},
                                 {"iznos1", QString::fromLatin1(iznos1)},
                                 {"iznos2", QString::fromLatin1(iznos2)},
                                 {"period", period},
                                 {"itemno", itemno},
                                 {"opis2", opis2},
                                 {"gotovinski", kind}});
    }
    // Read from the database at each call. A run works on the list it is handed, so a second run
    // must get a new one to see the months that the first moved on.
    std::vector<Obligation> list(int kind = 0)
    {
        ObligationFilter f;
        f.kind = kind;
        return reg().list(f);
    }
    // onePartner is the id of an obligation, not a partner number: the run is then limited to the
    // partner that obligation belongs to.
    RunResult invoiceRun(int month, int year, std::optional<qint64> onePartner = {})
    {
        RunRequest r;
        r.date = D;
        r.month = month;
        r.year = year;
        r.ovl = QStringLiteral("0");
        r.onePartnerFrom = onePartner;
        return runs.invoiceRun(list(), r);
    }
    // A null result becomes 0 here, so a sum over no rows cannot be told from a real zero.
    qint64 count(const QString& sql) { return db().scalar(sql).toLongLong(); }
    qint64 documents() { return count(QStringLiteral("select count(*) from dok1 where dok='isk'")); }
    qint64 lines() { return count(QStringLiteral("select count(*) from dok2 where dok='isk'")); }
    // The table's rows as text, in key order.
    QStringList rows(const QString& sql)
    {
        // Null is written out as a word, so a column that went from null to empty text still
        // counts as a change when two snapshots are compared.
        QStringList out;
        data::ResultSet rs = db().query(sql);
        while (rs.next()) {
            QStringList cols;
            for (int i = 0; i < rs.columnCount(); ++i)
                cols << (rs.isNull(i) ? QStringLiteral("null") : rs.value(i).toString());
            out << cols.join(u'|');
        }
        return out;
    }
    // Takes every column, so a comparison also notices changes in fields that no test names.
    QStringList obligationRows() { return rows(QStringLiteral("select * from obvrski order by idobvrski")); }
    // Headers come first, then the lines in the order they were inserted. Entries with mag 'mf',
    // the ones the cash run writes, stay out of this snapshot.
    QStringList documentRows()
    {
        return rows(QStringLiteral("select dokbroj1, firma, nfakt, dolguva_f from dok1 where mag<>'mf' order by dokbroj1"))
               + rows(QStringLiteral("select dokbroj1, itemno, kol0 from dok2 order by iddok2"));
    }

    // findok must stay declared above runs: members are initialized in order of declaration, and
    // runs takes findok in its initializer.
    ledger::Dm1Findok findok;
    ObligationRuns runs{db(), shell, sales, goods, findok};
};

TEST_F(ObligationRunTest, OneInvoicePerPartnerWithALinePerObligationDue)
{
    add(56, 2025, 1, "0", "1180", 1, QStringLiteral("1"));             // 3 months at 1,180 with VAT
    add(56, 2025, 3, "500", "0", 3, QStringLiteral("2"));              // 1 month due, period 3: not yet
    add(57, 2025, 1, "1000", "0", 1, QStringLiteral("1"), QStringLiteral("Одржување"));   // without VAT
    add(57, 2025, 2, "200", "0", 1, QStringLiteral("2"));
    const RunResult r = invoiceRun(4, 2025);
    EXPECT_FALSE(r.stopped) << r.error.toStdString();
    EXPECT_EQ(r.partners, 2);
    // One line for 56 and two for 57. The second obligation of 56 has one month due out of a
    // period of 3 and adds no line.
    EXPECT_EQ(r.lines, 3);

    data::ResultSet h = db().query(QStringLiteral("select firma, data, imaopis, nfakt, dolguva_f, dokbroj1 from dok1 where dok='isk' order by broj"));
    ASSERT_TRUE(h.next());
    EXPECT_EQ(h.value(0).toInt(), 56);
    EXPECT_EQ(h.date(1), D);
    EXPECT_EQ(h.value(2).toInt(), 1);
    const qint64 nfakt56 = h.value(3).toLongLong();
    EXPECT_GT(nfakt56, 0);
    // Three months at 1180 with VAT. Had the obligation that is not yet due been billed too, the
    // total would be higher.
    EXPECT_EQ(h.amount(4), Currency::fromUnits(3540));
    const QString key56 = h.value(5).toString();
    ASSERT_TRUE(h.next());
    EXPECT_EQ(h.value(0).toInt(), 57);
    // Invoice numbers follow each other without a gap inside a run, in partner order here.
    EXPECT_EQ(h.value(3).toLongLong(), nfakt56 + 1);
    const QString key57 = h.value(5).toString();
    EXPECT_FALSE(h.next());
    // The run's last invoice is the outgoing tab's current document, and the
    // kind's list shows both.
    EXPECT_EQ(header("dokbroj1")->asString(), key57);
    EXPECT_TRUE(goods.QList_iz.locate(QStringLiteral("dokbroj1"), key56));

    data::ResultSet l56 = db().query(data::Sql("select opis, kol0, cena02, iznos01, iznos02 from dok2 where dokbroj1=?", {key56}));
    ASSERT_TRUE(l56.next());
    EXPECT_EQ(l56.value(0).toString(), QStringLiteral("за 3 месеци 2-25, 3-25, 4-25"));
    // The quantity is the number of months. The price was entered with VAT, so the net amount is
    // worked back: 3540 / 1.18 = 3000.
    EXPECT_EQ(l56.amount(1), Currency::fromUnits(3));
    EXPECT_EQ(l56.amount(2), Currency::fromUnits(1180));
    EXPECT_EQ(l56.amount(3), Currency::fromUnits(3000));
    EXPECT_EQ(l56.amount(4), Currency::fromUnits(3540));
    EXPECT_FALSE(l56.next());

    data::ResultSet l57 =
        db().query(data::Sql("select opis, kol0, cena01, iznos01, iznos02 from dok2 where dokbroj1=? order by iddok2", {key57}));
    ASSERT_TRUE(l57.next());
    EXPECT_EQ(l57.value(0).toString(), QStringLiteral("Одржување за 3 месеци 2-25, 3-25, 4-25"));
    // Here the price was entered without VAT, so the calculation goes the other way: 3 x 1000 =
    // 3000, and 3000 x 1.18 = 3540.
    EXPECT_EQ(l57.amount(2), Currency::fromUnits(1000));
    EXPECT_EQ(l57.amount(3), Currency::fromUnits(3000));
    EXPECT_EQ(l57.amount(4), Currency::fromUnits(3540));
    ASSERT_TRUE(l57.next());
    EXPECT_EQ(l57.value(0).toString(), QStringLiteral("за 2 месеци 3-25, 4-25"));
    EXPECT_EQ(l57.amount(1), Currency::fromUnits(2));
    EXPECT_FALSE(l57.next());

    // The billed obligations keep the month before, the date and the invoice.
    data::ResultSet o = db().query(QStringLiteral(
        "select firma, itemno, mesec, godina, mesec2, godina2, posl_data, faktura from obvrski order by idobvrski"));
    ASSERT_TRUE(o.next());
    // The last billed month moved from 1 to 4, and the old value 1-2025 went to mesec2 and
    // godina2, which is what an undo needs to go back.
    EXPECT_EQ(o.value(2).toInt(), 4);
    EXPECT_EQ(o.value(4).toInt(), 1);
    EXPECT_EQ(o.value(5).toInt(), 2025);
    EXPECT_EQ(o.date(6), D);
    EXPECT_EQ(o.value(7).toLongLong(), nfakt56);
    ASSERT_TRUE(o.next());   // not due: as it was
    EXPECT_EQ(o.value(2).toInt(), 3);
    EXPECT_EQ(o.value(4).toInt(), 0);
    EXPECT_TRUE(o.isNull(6));
    EXPECT_EQ(o.value(7).toInt(), 0);
}

TEST_F(ObligationRunTest, OnePartnerAndObligationsWithoutAMonth)
{
    const qint64 first = add(56, 2025, 2, "100");
    add(57, 2025, 2, "100");
    add(58, 0, 0, "100");   // never billed: no month to count from
    const std::vector<Obligation> all = list();
    // The second obligation belongs to 57, so only that partner is billed although 56 is due as
    // well.
    RunResult r = invoiceRun(4, 2025, all[1].id);
    EXPECT_EQ(r.partners, 1);
    EXPECT_EQ(count("select count(*) from dok1 where dok='isk' and firma=57"), 1);
    EXPECT_EQ(documents(), 1);
    // Partner 58 has no billed month, but it is outside this limited run and so is not reported as
    // skipped.
    EXPECT_TRUE(r.skipped.isEmpty());

    r = invoiceRun(4, 2025);
    EXPECT_EQ(r.partners, 1);   // 56; 57 is billed, 58 skipped
    EXPECT_EQ(documents(), 2);
    ASSERT_EQ(r.skipped.size(), 1);
    EXPECT_TRUE(r.skipped.front().startsWith(QStringLiteral("58 Партнер 58")));
    EXPECT_EQ(count(QStringLiteral("select mesec from obvrski where idobvrski=%1").arg(first)), 4);
    // Month and year both stay 0: being skipped does not give the obligation a starting month.
    EXPECT_EQ(count("select mesec + godina from obvrski where firma=58"), 0);
}

TEST_F(ObligationRunTest, ManyPartnersOnceEachAndARepeatAddsNothing)
{
    // 25 partners, 15 of them with two obligations: 40 obligations due.
    Currency expected;
    for (int i = 0; i < 25; ++i) {
        const int firma = 100 + i;
        scenario.partner(firma, QStringLiteral("Фирма %1").arg(firma));
        // Cycles through 1, 2 and 3 months due, so the last billed month is 3, 2 or 1 and stays
        // within 2025.
        const int months = 1 + i % 3;
        add(firma, 2025, 4 - months, QByteArray::number(100 + i).constData());
        // For i = 1 this is 101 x 2 x 1.18 = 238.36. A whole number times 1.18 has at most two
        // decimals, so the expected sum needs no rounding.
        expected += Currency::fromUnits(100 + i) * Currency::fromUnits(months) * Currency::fromString("1.18");
        // The first 15 partners get a second obligation, one month at 59 with VAT. It must become
        // a second line on the same invoice: 25 + 15 = 40 lines, but still 25 documents.
        if (i < 15) {
            add(firma, 2025, 3, "0", "59", 1, QStringLiteral("2"));
            expected += Currency::fromUnits(59);
        }
    }
    const RunResult r = invoiceRun(4, 2025);
    EXPECT_FALSE(r.stopped) << r.error.toStdString();
    EXPECT_EQ(r.partners, 25);
    EXPECT_EQ(documents(), 25);
    EXPECT_EQ(lines(), 40);
    const Currency sum = Currency::fromString(db().scalar("select sum(iznos02) from dok2 where dok='isk'").toString());
    EXPECT_EQ(sum, expected);
    EXPECT_EQ(count("select count(distinct nfakt) from dok1 where dok='isk'"), 25);

    const QStringList before = documentRows();
    // The first run moved each obligation to April, so no month is due any more and the documents
    // must be unchanged down to the row.
    const RunResult again = invoiceRun(4, 2025);
    EXPECT_EQ(again.partners, 0);
    EXPECT_EQ(documentRows(), before);
}

TEST_F(ObligationRunTest, UndoingARunLeavesObligationsAndDocumentsAsBefore)
{
    add(56, 2025, 1, "1000");
    add(56, 2025, 2, "300", "0", 1, QStringLiteral("2"));
    add(57, 2025, 3, "0", "590");
    const QStringList obligations = obligationRows();
    const QStringList docsBefore = documentRows();
    ASSERT_EQ(invoiceRun(4, 2025).partners, 2);
    // Without this check the comparison at the end would also pass if the run had written nothing.
    ASSERT_NE(documentRows(), docsBefore);

    // Without the whole-document permission neither command does anything.
    shell.setWholeDocument(false);
    EXPECT_EQ(runs.undoMonths(list(), D, 4, 2025), 0);
    EXPECT_EQ(runs.deleteInvoices(list(), D), 0);
    EXPECT_EQ(documents(), 2);

    shell.setWholeDocument(true);
    // The two commands count different things: three obligations set back, two invoices deleted.
    // The months go first, and the list is read again before the invoices are deleted.
    EXPECT_EQ(runs.undoMonths(list(), D, 4, 2025), 3);
    EXPECT_EQ(runs.deleteInvoices(list(), D), 2);
    EXPECT_EQ(obligationRows(), obligations);
    EXPECT_EQ(documentRows(), docsBefore);
}

TEST_F(ObligationRunTest, AFailureAtTheSecondPartnerKeepsTheFirstAndNothingOfIt)
{
    add(56, 2025, 2, "100");
    add(57, 2025, 2, "100");
    add(57, 2025, 2, "50", "0", 1, QStringLiteral("2"));
    const QStringList before = rows(QStringLiteral("select * from obvrski where firma=57"));
    // Refuses every update of an obligation of 57, so the run fails when it tries to record that
    // partner's billing, while 56 goes through.
    db().exec(QStringLiteral("create trigger obvrski_fail before update on obvrski for each row "
                             "begin if new.firma = 57 then signal sqlstate '45000' set message_text = 'stop'; end if; end"));
    const RunResult r = [&] {
        // The guard drops the trigger when the lambda is left, even by an exception, so it cannot
        // stay behind and disturb later tests. The run has finished by then.
        const auto drop = qScopeGuard([&] { db().exec(QStringLiteral("drop trigger obvrski_fail")); });
        return invoiceRun(4, 2025);
    }();
    EXPECT_TRUE(r.stopped);
    EXPECT_EQ(r.partners, 1);
    EXPECT_EQ(count("select count(*) from dok1 where dok='isk' and firma=56"), 1);
    // Asks for anything other than 56 rather than for 57, so a header left behind with partner 0
    // would be found too.
    EXPECT_EQ(count("select count(*) from dok1 where dok='isk' and firma<>56"), 0);
    EXPECT_EQ(lines(), 1);
    // Both obligations of 57 must be untouched, since the partner is billed as a whole or not at
    // all.
    EXPECT_EQ(rows(QStringLiteral("select * from obvrski where firma=57")), before);
    EXPECT_EQ(count("select mesec from obvrski where firma=56"), 4);
}

// The header's one write (partner, number and totals) and the lines' write
// fail for the second partner: its invoice goes as a whole, the first stays.
TEST_F(ObligationRunTest, AFailedHeaderOrLineWriteLeavesNothingOfThatPartner)
{
    // Each trigger is paired with the statement that drops it, as the names differ.
    struct Case {
        const char* trigger;
        const char* drop;
    };
    // The first trigger hits the header when the partner is written into it. A line has no partner
    // of its own, so the second looks it up through dokbroj1; it fires only if the header already
    // carries 57 when its lines are inserted.
    const Case cases[] = {
        {"create trigger dok1_fail before update on dok1 for each row "
         "begin if new.firma = 57 then signal sqlstate '45000' set message_text = 'stop'; end if; end",
         "drop trigger dok1_fail"},
        {"create trigger dok2_fail before insert on dok2 for each row "
         "begin if (select firma from dok1 where dokbroj1 = new.dokbroj1) = 57 then "
         "signal sqlstate '45000' set message_text = 'stop'; end if; end",
         "drop trigger dok2_fail"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.trigger);
        // Both cases share one database, so the invoice of 56 left by the first case would spoil
        // the counts of the second.
        db().exec(QStringLiteral("delete from dok2"));
        db().exec(QStringLiteral("delete from dok1 where dok='isk'"));
        db().exec(QStringLiteral("delete from obvrski"));
        add(56, 2025, 2, "100");
        add(57, 2025, 2, "100");
        add(57, 2025, 2, "50", "0", 1, QStringLiteral("2"));
        const QStringList before = rows(QStringLiteral("select * from obvrski where firma=57"));
        db().exec(QString::fromLatin1(c.trigger));
        const RunResult r = [&] {
            const auto drop = qScopeGuard([&] { db().exec(QString::fromLatin1(c.drop)); });
            return invoiceRun(4, 2025);
        }();
        EXPECT_TRUE(r.stopped);
        EXPECT_EQ(r.partners, 1);
        // February was the last billed month, so two months are due: 2 x 100 x 1.18 = 236. The
        // kept invoice must have its number and total, not just a header row.
        EXPECT_EQ(count("select count(*) from dok1 where dok='isk' and firma=56 and nfakt>0 and dolguva_f=236"), 1);
        EXPECT_EQ(documents(), 1);
        EXPECT_EQ(lines(), 1);
        EXPECT_EQ(rows(QStringLiteral("select * from obvrski where firma=57")), before);
    }
}

TEST_F(ObligationRunTest, CashRunWritesAnEntryPerMonthAndUndoChangesNothing)
{
    add(56, 2025, 1, "700", "0", 1, QStringLiteral("1"), {}, 1);
    RunRequest req;
    req.date = D;
    req.month = 4;
    req.year = 2025;
    const RunResult r = runs.cashRun(list(1), req);
    EXPECT_FALSE(r.stopped) << r.error.toStdString();
    // One entry for each month due, where the invoice run would make one document with a quantity
    // of 3.
    EXPECT_EQ(r.documents, 3);
    data::ResultSet e = db().query(QStringLiteral("select data, opis, dolguva_f, firma, dok from dok1 where mag='mf' order by data"));
    // Each entry is dated the first of the month it stands for, not the run's date, and carries
    // the plain 700 without VAT added.
    for (int m : {2, 3, 4}) {
        ASSERT_TRUE(e.next());
        EXPECT_EQ(e.date(0), QDate(2025, m, 1));
        EXPECT_EQ(e.value(1).toString(), QStringLiteral("Обврска за %1-25").arg(m));
        EXPECT_EQ(e.amount(2), Currency::fromUnits(700));
        EXPECT_EQ(e.value(3).toInt(), 56);
        EXPECT_EQ(e.value(4).toString(), QStringLiteral("fi2n"));
    }
    EXPECT_FALSE(e.next());
    const QStringList after = obligationRows();
    // Month and year checked in one number: 4 x 10000 + 2025 = 42025.
    EXPECT_EQ(count("select mesec*10000 + godina from obvrski"), 42025);
    // Unlike the invoice run, the cash run keeps neither the month before nor an invoice number.
    EXPECT_EQ(count("select mesec2 + godina2 + faktura from obvrski"), 0);
    // The permission is given first, so the 0 below cannot come from the permission check.
    shell.setWholeDocument(true);
    EXPECT_EQ(runs.undoMonths(list(1), D, 4, 2025), 0);
    EXPECT_EQ(obligationRows(), after);
    // Billed up to the month: nothing more.
    EXPECT_EQ(runs.cashRun(list(1), req).documents, 0);
}

} // namespace
} // namespace kovra::money
