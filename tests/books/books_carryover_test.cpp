// Claims, obligations and cash carried into the new year, and the
// bankruptcy transfer of another client's ledger and stock, through the
// pages of the year-end transfer form.

#include "books/carryover.h"
#include "books/yeartransfer.h"
#include "books_yearend_fixture.h"

namespace kovra::test {
namespace {

// The helpers write source rows for client 1 in 2024, and carried() reads back what a transfer
// wrote into 2025. Most checks go through the form's buttons, where a test button enables the
// matching transfer button; others call CarryOver directly to show that its own checks hold
// without the form.
class CarryOverTest : public YearEndTest {
protected:
    // Amounts are passed as text, so the decimals reach the database without a detour through
    // floating point.
    void finDocument(const char* dok, int firma, const char* dolguva, const char* pobaruva)
    {
        db().exec(data::Sql("insert into dok1 (knig,client,godina,kcg,mag,dok,broj,dokbroj1,data,firma,cfirma,dolguva_f,"
                            "pobaruva_f) values (1,1,2024,'1#1#2024','FF',?,0,'',?,?,?,?,?)",
                            {QLatin1String(dok), QDate(2024, 5, 5), firma, QStringLiteral("1#1#%1").arg(firma),
                             QLatin1String(dolguva), QLatin1String(pobaruva)}));
    }
    // The open amount is vkupno2 less platil, but it counts as a claim only when odlozeno is set.
    void bill(int firma, const char* vkupno2, const char* platil, int odlozeno)
    {
        db().exec(data::Sql("insert into dok3 (knig,client,godina,kcg,data,firma,cfirma,vkupno2,platil,odlozeno) "
                            "values (1,1,2024,'1#1#2024',?,?,?,?,?,?)",
                            {QDate(2024, 7, 1), firma, QStringLiteral("1#1#%1").arg(firma), QLatin1String(vkupno2),
                             QLatin1String(platil), odlozeno}));
    }
    // A firma of 0 stands for a line without a partner, and cfirma is then "##" instead of a
    // partner key.
    void cashLine(const char* dev, int firma, const char* vlez, const char* izlez, const char* vid_tros = "")
    {
        db().exec(data::Sql("insert into bl_dnevnik (knig,client,godina,dev,mes,den,data,opis,vlez,izlez,firma,cfirma,"
                            "vid_tros) values (1,1,2024,?,3,0,?,'x',?,?,?,?,?)",
                            {QLatin1String(dev), QDate(2024, 3, 3), QLatin1String(vlez), QLatin1String(izlez), firma,
                             firma ? QStringLiteral("1#1#%1").arg(firma) : QStringLiteral("##"),
                             QLatin1String(vid_tros)}));
    }
    // Carried documents are recognised by the year key and the date of 1 January, not by their
    // text. In the result "fi2n" sorts before "fin", because '2' comes before 'n'.
    QStringList carried()
    {
        QStringList rows;
        auto r = db().query(QStringLiteral(
            "select dok, firma, opis, dolguva_f, pobaruva_f, cfirma from dok1 where kcg='1#1#2025' and data='2025-01-01'"
            " order by dok, firma"));
        while (r.next())
            rows << QStringList{r.text(0), r.text(1), r.text(2), r.amount(3).toString(2), r.amount(4).toString(2),
                                r.text(5)}
                        .join(u'|');
        return rows;
    }
};

TEST_F(CarryOverTest, ClaimsAndObligationsPerPartner)
{
    for (int f : {9, 11, 12})
        scenario.partner(f, QStringLiteral("Партнер %1").arg(f));
    finDocument("fin", 5, "150", "100");      // 50 over: stays
    finDocument("fin", 7, "151", "100");      // 51 over: carried
    bill(9, "1000", "400", 1);                // deferred: 600 claimed
    // If this bill were counted, the overpayment of 500 would appear as an obligation to partner
    // 11.
    bill(11, "500", "1000", 0);               // cash bill: nothing
    finDocument("fi2n", 12, "0", "300");      // obligation of the other family
    form->CheckBox1->setChecked(true);
    // Button3 only tests whether the transfer may run and enables Button4 if so; Button4 does the
    // writing.
    form->Button3->click();
    EXPECT_EQ(memo(form->Memo3), QStringList{"Преносот може да се изврши"});
    form->Button4->click();
    // The sign of the balance picks the column. A claim goes to dolguva_f (151 - 100 = 51, 1000 -
    // 400 = 600) and an obligation to pobaruva_f, each under the document kind of its own family.
    EXPECT_EQ(carried(), (QStringList{"fi2n|12|Пренос обврски|0.00|300.00|1#1#12",
                                      "fin|7|Пренос побарувања|51.00|0.00|1#1#7",
                                      "fin|9|Пренос побарувања|600.00|0.00|1#1#9"}));
    EXPECT_EQ(memo(form->Memo3).last(), QStringLiteral("Преносот е извршен"));
    EXPECT_FALSE(form->Button4->isEnabled());

    // A second transfer: the test refuses, and so does the transfer.
    form->Button3->click();
    EXPECT_EQ(memo(form->Memo3), QStringList{"Постои налог пренос на финансии, треба да се избришат"});
    EXPECT_FALSE(form->Button4->isEnabled());
    // The button is enabled by force to show that the transfer repeats the check itself and does
    // not rely on the form's state.
    form->Button4->setEnabled(true);
    form->Button4->click();
    EXPECT_EQ(carried().size(), 3);

    form->Button5->click();
    EXPECT_TRUE(carried().isEmpty());
    EXPECT_EQ(memo(form->Memo3).last(), QStringLiteral("Преносот е избришан"));
    // Deleting the transfer must leave the source year alone. The three documents are those of
    // partners 5, 7 and 12; the bills live in dok3 and are not counted here.
    EXPECT_EQ(scalar("select count(*) from dok1 where kcg='1#1#2024'").toInt(), 3);
}

TEST_F(CarryOverTest, OnlyTheFamilyOfFinCountsForTheTestBeforeAnything)
{
    // A document of the old year must not be taken for a finished transfer, so claimsCarried() is
    // still false.
    finDocument("fi2n", 7, "0", "300");
    books::CarryOver co(*books, session());
    EXPECT_FALSE(co.claimsCarried());
    // A failure half way leaves no document of either kind.
    finDocument("fin", 5, "500", "0");
    // The hook is called with a running number as documents are written. The data gives two, one
    // of each kind, so throwing at 2 fails when both are already in place and the whole transfer
    // has to be rolled back.
    co.documentWritten = [](int n) {
        if (n == 2)
            throw core::KovraError(QStringLiteral("injected"));
    };
    EXPECT_THROW(co.carryClaims(*findok), core::KovraError);
    EXPECT_TRUE(carried().isEmpty());
}

TEST_F(CarryOverTest, CashBalancesPerCurrencyAndPartner)
{
    // Balances are grouped by currency, partner and vid_tros. Each becomes one line with the net
    // amount in vlez, even when negative: 0 - 7250.50 gives -7250.50 and izlez stays 0.
    cashLine("DEN", 0, "10000.00", "0");
    cashLine("DEN", 5, "0", "7250.50", "TR1");
    cashLine("EUR", 7, "0", "20");
    cashLine("EUR", 7, "5", "5");   // nets to nothing more
    form->CheckBox1->setChecked(true);
    form->BitBtn8->click();
    ASSERT_TRUE(form->BitBtn9->isEnabled());
    form->BitBtn9->click();
    EXPECT_FALSE(form->BitBtn9->isEnabled());
    QStringList lines;
    auto r = db().query(QStringLiteral("select dev, firma, vid_tros, vlez, izlez, opis, date_format(data,'%d-%m-%Y'), mes"
                                       " from bl_dnevnik where godina=2025 order by dev, firma"));
    while (r.next())
        lines << QStringList{r.text(0), r.text(1), r.text(2), r.amount(3).toString(2), r.amount(4).toString(2),
                             r.text(5), r.text(6), r.text(7)}
                     .join(u'|');
    EXPECT_EQ(lines, (QStringList{"DEN|0||10000.00|0.00|Пренесено салдо|01-01-2025|1",
                                  "DEN|5|TR1|-7250.50|0.00|Пренесено салдо|01-01-2025|1",
                                  "EUR|7||-20.00|0.00|Пренесено салдо|01-01-2025|1"}));
    // 10000.00 - 7250.50 = 2749.50; multiplying by 100 lets the total be compared as an integer.
    EXPECT_EQ(scalar("select round(sum(vlez-izlez)*100) from bl_dnevnik where godina=2025 and dev='DEN'").toLongLong(),
              274950);
    // Each currency carried also needs its month rows in the new year, twelve for EUR, although
    // the opening line uses only month 1.
    EXPECT_EQ(scalar("select count(*) from bl_mesec where godina=2025 and dev='EUR'").toInt(), 12);
    // EUR was carried as well, but the workstation's currency must read DEN afterwards.
    EXPECT_EQ(dm1shell->Qcomp.fieldByName(QStringLiteral("dev"))->asString(), QStringLiteral("DEN"));

    // Twice: the test refuses with a message, and so would the run.
    form->BitBtn8->click();
    EXPECT_FALSE(form->BitBtn9->isEnabled());
    EXPECT_EQ(messages().last(), QStringLiteral("Салдото на благајната е веќе пренесено"));
    // Called without the form, the run refuses by throwing, and the count below shows that it
    // added nothing.
    EXPECT_THROW(books::CarryOver(*books, session()).carryCash(), books::TransferError);
    EXPECT_EQ(scalar("select count(*) from bl_dnevnik where godina=2025").toInt(), 3);
}

// Client 7 is the source, active in the session year, and client 1 the target. Client 8 exists but
// is not made active, which one of the refusal cases needs. The form is prepared with valid input,
// so a test changes only what it is about.
class BankruptcyTest : public YearEndTest {
protected:
    void SetUp() override
    {
        YearEndTest::SetUp();
        db().exec(QStringLiteral("insert into clients (knig,client,cl_ime,grupaf,grupap) values (1,7,'Стечаен ДОО',1,1)"));
        scenario.active(7, Godina);
        db().exec(QStringLiteral("insert into clients (knig,client,cl_ime,grupaf,grupap) values (1,8,'Неактивен',1,1)"));
        // The rows surround the transition date of 30 June, which is itself included. Account 1200
        // with partner 5 gives 500 - 120 = 380, while the 999 of 1 July is left out, so account
        // 1000 keeps its 500 on the credit side.
        for (const QVariantList& l : {QVariantList{"1200", 5, QDate(2025, 3, 1), 500, 0, "DEN"},
                                      QVariantList{"1200", 5, QDate(2025, 6, 30), 0, 120, "DEN"},
                                      QVariantList{"1200", 7, QDate(2025, 4, 1), 80, 0, "EUR"},
                                      QVariantList{"4000", 0, QDate(2025, 4, 1), 40, 0, "DEN"},
                                      QVariantList{"1000", 0, QDate(2025, 4, 1), 0, 500, "DEN"},
                                      QVariantList{"1000", 0, QDate(2025, 7, 1), 999, 0, "DEN"}})
            db().exec(data::Sql("insert into gkniga (knig,client,godina,kcg,podgrupa_kn,nalog,kcgpn,konto,ckonto,firma,"
                                "cfirma,data,valuta,opis,dolguva,pobaruva,svaluta) values "
                                "(1,7,2025,'1#7#2025','10','10-0001','1#7#2025#10#10-0001',?,concat('1#000#',?),?,"
                                "concat('1#1#',?),?,?,'x',?,?,?)",
                                {l[0], l[0], l[1], l[1], l[2], l[2], l[3], l[4], l[5]}));
        form->CheckBox1->setChecked(true);
        form->Edit1->setText(QStringLiteral("7"));
        form->ME1->setText(QStringLiteral("30-06-2025"));
    }
    // Reads the opening document 00-0001 of the target client, not the source's rows.
    QStringList opening()
    {
        QStringList rows;
        auto r = db().query(QStringLiteral(
            "select konto, firma, svaluta, dolguva, pobaruva, opis, date_format(data,'%d-%m-%Y') from gkniga"
            " where kcgpn='1#1#2025#00#00-0001' order by konto, firma, svaluta"));
        while (r.next())
            rows << QStringList{r.text(0), r.text(1), r.text(2), r.amount(3).toString(2), r.amount(4).toString(2),
                                r.text(5), r.text(6)}
                        .join(u'|');
        return rows;
    }
    // Headers are counted apart from the lines, so a refused transfer that left an empty document
    // behind would show.
    int headers() { return scalar("select count(*) from gkniga2 where kcgpn='1#1#2025#00#00-0001'").toInt(); }
};

TEST_F(BankruptcyTest, LedgerBalancesUpToTheTransitionDate)
{
    form->Button6->click();
    // The stored currency follows the journal's rule (EUR on accounts kept
    // without currency); the rows are the source's per currency.
    EXPECT_EQ(opening(), (QStringList{"1000|0|EUR|0.00|500.00|Прен. салдо 2024|30-06-2025",
                                      "1200|5|EUR|380.00|0.00|Прен. салдо 2024|30-06-2025",
                                      "1200|7|EUR|80.00|0.00|Прен. салдо 2024|30-06-2025"}));
    // The header carries the transition date too, not the first day of the year.
    EXPECT_EQ(scalar("select date_format(data_kn,'%d-%m-%Y') from gkniga2 where kcgpn='1#1#2025#00#00-0001'").toString(),
              QStringLiteral("30-06-2025"));
    EXPECT_EQ(memo(form->Memo1).last(), QStringLiteral("Преносот е успешен !!!"));

    // An existing "00-0001" is refused.
    form->Button6->click();
    EXPECT_EQ(memo(form->Memo1), QStringList{"Постои налог 00-0001, потребно е да се избрише "});
    EXPECT_EQ(opening().size(), 3);

    // Without "Без 4 и 7" class 4 comes along.
    db().exec(QStringLiteral("delete from gkniga where kcgpn='1#1#2025#00#00-0001'"));
    db().exec(QStringLiteral("delete from gkniga2 where kcgpn='1#1#2025#00#00-0001'"));
    form->CheckBox7->setChecked(false);
    form->Button6->click();
    EXPECT_EQ(opening().size(), 4);
    EXPECT_TRUE(opening().contains(QStringLiteral("4000|0|EUR|40.00|0.00|Прен. салдо 2024|30-06-2025")));
}

TEST_F(BankruptcyTest, RefusedSources)
{
    // Both transfers must refuse each source with the same message. Text that is no number is
    // reported like a missing client, and 31 February fails as a date although its format is
    // right.
    const struct {
        const char* client;
        const char* date;
        const char* message;
    } cases[] = {
        {"1", "30-06-2025", "Изворниот клиент е тековниот клиент"},
        {"99", "30-06-2025", "Не постои клиент 99"},
        {"abc", "30-06-2025", "Не постои клиент abc"},
        {"8", "30-06-2025", "Клиентот 8 не е активен во 2025"},
        {"7", "31-02-2025", "Погрешна преодна дата"},
    };
    for (const auto& c : cases) {
        form->Edit1->setText(QLatin1String(c.client));
        form->ME1->setText(QLatin1String(c.date));
        form->Button6->click();
        EXPECT_EQ(memo(form->Memo1), QStringList{QString::fromUtf8(c.message)}) << c.client;
        // Memo2 is emptied so that a message from the case before cannot satisfy the check. Memo1
        // is not, so Button6 has to start it afresh to end with a single line.
        form->Memo2->clear();
        form->Button7->click();
        EXPECT_EQ(memo(form->Memo2), QStringList{QString::fromUtf8(c.message)}) << c.client;
    }
    EXPECT_EQ(headers(), 0);
    EXPECT_EQ(scalar("select count(*) from dok1 where kcg='1#1#2025'").toInt(), 0);
    // Client and date are valid again, which leaves the missing approval as the one reason to
    // refuse.
    form->CheckBox1->setChecked(false);
    form->Edit1->setText(QStringLiteral("7"));
    form->ME1->setText(QStringLiteral("30-06-2025"));
    form->Button6->click();
    EXPECT_EQ(memo(form->Memo1).last(), QStringLiteral("Треба да се одобрат промени"));
    EXPECT_EQ(headers(), 0);
}

TEST_F(BankruptcyTest, StockOfTheMarkedWarehousesUpToTheTransitionDate)
{
    // Serial numbers need the client's ima_sb and the item's imasb together; the test sets both so
    // that X1 can be followed into the stocktake.
    setOne(clients, "ima_sb", 1);
    warehouse(QStringLiteral("M1"), QStringLiteral("M"));
    warehouse(QStringLiteral("M2"), QStringLiteral("M"));
    item(QStringLiteral("A"));
    item(QStringLiteral("S"), "0", 1);
    db().exec(QStringLiteral("update parts set imasb=1 where itemno='A'"));
    // The key of client 7 is passed to each movement, which puts the stock under the source
    // instead of the current client.
    const QString src = QStringLiteral("1#7#2025");
    // Item A ends at 4 - 1 = 3 pieces worth 400 - 100 = 300, so the stocktake price is 100. The
    // movement on 30 June counts; the one on 1 July does not.
    const qint64 in = move(QStringLiteral("M1"), QStringLiteral("A"), "4", "400", {}, src, QDate(2025, 2, 1));
    serial(in, QStringLiteral("X1"), true);
    move(QStringLiteral("M1"), QStringLiteral("A"), "-1", "-100", {}, src, QDate(2025, 6, 30));
    move(QStringLiteral("M1"), QStringLiteral("A"), "10", "1000", {}, src, QDate(2025, 7, 1));
    // S has a quantity in M1, yet the expected stocktake lists A alone: an item created this way
    // is not carried.
    move(QStringLiteral("M1"), QStringLiteral("S"), "1", "50", {}, src, QDate(2025, 2, 1));
    move(QStringLiteral("M2"), QStringLiteral("A"), "2", "200", {}, src, QDate(2025, 2, 1));
    // M2 has its stocktake already.
    db().exec(QStringLiteral("insert into dok1 (knig,client,godina,kcg,mag,dok,broj,dokbroj1,data) values "
                             "(1,1,2025,'1#1#2025','M2','popis',1,'1#1#2025#M2#popis#1','2025-01-01')"));
    mark(QStringLiteral("M1"));
    mark(QStringLiteral("M2"));
    form->Button7->click();
    EXPECT_EQ(stocktake(QStringLiteral("M1")), QStringList{"A||3.0000|100.0000|300.0000|0.0000|0.0000|0.0000|0.0000"});
    EXPECT_EQ(scalar("select date_format(data,'%d-%m-%Y') from dok1 where dokbroj1='1#1#2025#M1#popis#1'").toString(),
              QStringLiteral("30-06-2025"));
    EXPECT_EQ(scalar("select group_concat(sbroj) from sbroevi where dokbroj1='1#1#2025#M1#popis#1'").toString(),
              QStringLiteral("X1"));
    // A warehouse that already has a stocktake is reported and skipped without stopping the
    // others. M1 is written, and the existing document of M2 gains no lines.
    EXPECT_EQ(memo(form->Memo2), QStringList{"Постои попис за M2"});
    EXPECT_EQ(scalar("select count(*) from dok2 where dokbroj1='1#1#2025#M2#popis#1'").toInt(), 0);
    // Writing the stocktake does not by itself raise the current stock: tekoven for M1 is still
    // zero.
    EXPECT_EQ(cell(QStringLiteral("M1"), "tekoven"), core::Currency());
}

} // namespace
} // namespace kovra::test
