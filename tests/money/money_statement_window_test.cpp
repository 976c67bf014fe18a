// The statement window headless: an import of a folder, the account check
// with its markers, the lines of the current header, a file that cannot be
// read, the period of the year; posting and removal, the open items of a
// line.

#include "money_fixture.h"

#include "ledger/dm1_ledger.h"
#include "ledger/posting.h"
#include "money/f_izvodi.h"
#include "shell/dm1shell.h"
#include "support/ui_harness.h"

#include <QFile>
#include <QTemporaryDir>

using namespace kovra;
using data::Dataset;

namespace {

const QString kAccount = QStringLiteral("300000000012345");

class StatementWindow : public test::MoneyTestBase {
protected:
    void SetUp() override
    {
        MoneyTestBase::SetUp();
        test::Scenario(test::db(), session())
            .user(QStringLiteral("op1"), QStringLiteral("Книговодител"), {"f05", "f01"})
            .partner(5, QStringLiteral("Бор Трговија"), {{"fir_smetka1", "210000000099887"}})
            .accountPair(QStringLiteral("1201"), QStringLiteral("2201"), {{"den", 1}})
            .workstation(QStringLiteral("MONEYWS"), {{"knig", Knig}, {"client", Client}, {"godina", Godina},
                                                     {"grupaf", 1}, {"grupak", "1"}, {"user_id", "op1"}});
        test::db().exec("update clients set cl_tel2=? where knig=? and client=?", {kAccount, Knig, Client});
        shell.openQcomp(QStringLiteral("MONEYWS"), QString::number(Knig));
        ui = std::make_unique<test::UiScope>();
        ui->dialogs().recordMessages();
        form = std::make_unique<money::Tf_izvodi>(test::db(), shell, ledger);
        form->folder = dir.path();
        form->otvori();
        test::showActive(form.get());
    }
    void TearDown() override
    {
        form.reset();
        ui.reset();
    }
    void copyFixture(const QString& name)
    {
        ASSERT_TRUE(QFile::copy(qEnvironmentVariable("KOVRA_SOURCE_DIR") + QStringLiteral("/tests/money/fixtures/") + name,
                                dir.filePath(name)));
    }
    QStringList errors() const
    {
        QStringList out;
        for (const auto& s : ui->dialogs().shown())
            out << s.text;
        return out;
    }

    // Statement 11 of the client's account: 1000 received from partner 5 on
    // `konto`, dated 5 March.
    void statement(const QString& konto)
    {
        Dataset& h = form->tables.Mizvod1;
        h.append();
        h.fieldByName(QStringLiteral("smetka"))->setAsString(kAccount);
        h.fieldByName(QStringLiteral("data"))->setAsDate(QDate(2024, 3, 5));
        h.fieldByName(QStringLiteral("izvod"))->setAsInteger(11);
        h.fieldByName(QStringLiteral("dolguva"))->setAsCurrency(core::Currency::fromUnits(1000));
        h.post();
        Dataset& l = form->tables.Mizvod2;
        l.append();
        l.fieldByName(QStringLiteral("smetka"))->setAsString(kAccount);
        l.fieldByName(QStringLiteral("izvod"))->setAsInteger(11);
        l.fieldByName(QStringLiteral("red"))->setAsInteger(1);
        l.fieldByName(QStringLiteral("data"))->setAsDate(QDate(2024, 3, 5));
        l.fieldByName(QStringLiteral("pobaruva"))->setAsCurrency(core::Currency::fromUnits(1000));
        l.fieldByName(QStringLiteral("firma"))->setAsInteger(5);
        l.post();
        l.edit();
        l.fieldByName(QStringLiteral("konto"))->setAsString(konto);
        l.post();
        form->Label3->setText(kAccount);
        form->dali_odgovara_smetka();
        h.first();
    }
    static int journalLines() { return test::db().scalar(QStringLiteral("select count(*) from gkniga")).toInt(); }

    QTemporaryDir dir;
    shell::Dm1Shell shell;
    ledger::Dm1Ledger ledger{shell};
    std::unique_ptr<test::UiScope> ui;
    std::unique_ptr<money::Tf_izvodi> form;
};

TEST_F(StatementWindow, AnImportOfTheClientsAccountMatchesAndShowsTheFirstStatementsLines)
{
    copyFixture(QStringLiteral("kartica za period od 01.03.2026.xls"));
    EXPECT_EQ(form->k120, QStringLiteral("1201"));
    test::click(form->Button1);

    EXPECT_EQ(form->Label2->text(), QStringLiteral("КАПИТАЛ БАНКА"));
    EXPECT_EQ(form->Label3->text(), kAccount);
    EXPECT_EQ(form->smetka_no, 8);
    EXPECT_TRUE(form->accountMarkers.at(7)->isVisible());
    EXPECT_TRUE(form->Image1->isVisible());
    EXPECT_FALSE(form->Image2->isVisible());
    EXPECT_EQ(form->StatusBar1->currentMessage(), QStringLiteral("Се е во ред, може да продолжете со преносот."));
    EXPECT_TRUE(form->moze_ponatamu());
    EXPECT_FALSE(form->CheckBox4->isChecked());
    EXPECT_FALSE(form->Button1->isEnabled());
    form->CheckBox4->click();
    EXPECT_TRUE(form->Button1->isEnabled());

    EXPECT_EQ(form->tables.Mizvod1.recordCount(), 3);
    EXPECT_EQ(test::gridRows(form->DBGrid2).size(), 2);   // statement 11 only
    Dataset& lines = form->tables.Mizvod2;
    lines.first();
    EXPECT_EQ(lines.fieldByName(QStringLiteral("firma"))->asInteger(), 5);
    EXPECT_EQ(lines.fieldByName(QStringLiteral("fir_ime"))->asString(), QStringLiteral("Бор Трговија"));
    EXPECT_EQ(lines.fieldByName(QStringLiteral("konto"))->asString(), QStringLiteral("1201"));
    EXPECT_EQ(form->Label4->text(), QStringLiteral("Бор Трговија"));
    form->tables.Mizvod1.last();
    EXPECT_EQ(test::gridRows(form->DBGrid2).size(), 2);   // statement 13
    EXPECT_TRUE(errors().isEmpty()) << errors().join(u'\n').toStdString();
}

TEST_F(StatementWindow, AFileThatCannotBeReadIsNamedAndNothingGoesOn)
{
    QFile f(dir.filePath(QStringLiteral("TTK_1.txt")));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    const QByteArray head = QByteArray("1") + "20260305" + kAccount.toLatin1();
    f.write(head + QByteArray(107 - head.size(), '0') + "001\r\n");
    // The paid-out amount (positions 77-90) of line 2 is no number.
    f.write(QByteArray("2") + "210000000099887" + QByteArray(60, 'X') + "0000000000ABCD" + QByteArray(14, '0') + "\r\n");
    f.close();
    test::click(form->Button1);
    ASSERT_EQ(errors().size(), 1);
    EXPECT_TRUE(errors().first().contains(QStringLiteral("TTK_1.txt"))) << errors().first().toStdString();
    EXPECT_TRUE(errors().first().contains(QStringLiteral("ред 2"))) << errors().first().toStdString();
    EXPECT_TRUE(form->tables.Mizvod1.isEmpty());
    EXPECT_TRUE(form->tables.Mizvod2.isEmpty());
    EXPECT_TRUE(form->Image2->isVisible());
    EXPECT_EQ(form->smetka_no, 0);
    ui->dialogs().clearShown();
    EXPECT_FALSE(form->moze_ponatamu());
    EXPECT_EQ(errors(), QStringList{QString::fromUtf8(money::kAccountMismatch)});
}

TEST_F(StatementWindow, ThePeriodIsTheSessionYear)
{
    form->ME1->clear();
    test::click(form->Label8);
    EXPECT_EQ(form->ME1->text(), QStringLiteral("01.01.24"));
    EXPECT_EQ(form->ME2->text(), QStringLiteral("31.12.24"));
}

TEST_F(StatementWindow, PostingShowsTheVoucherOnTheHeaderAndRemovalTakesItOut)
{
    statement(QStringLiteral("1201"));
    test::clickCell(form->DBGrid1, 0, 1);
    EXPECT_EQ(form->ME1->text(), QStringLiteral("05.03.24"));
    EXPECT_EQ(form->ME2->text(), QStringLiteral("05.03.24"));
    test::click(form->Label70);
    EXPECT_EQ(form->Edit1->text(), QStringLiteral("10-0001"));

    Dataset& h = form->tables.Mizvod1;
    test::click(form->Button6);
    EXPECT_TRUE(errors().isEmpty()) << errors().join(u'\n').toStdString();
    EXPECT_EQ(h.fieldByName(QStringLiteral("nalog"))->asString(), QStringLiteral("10-0001"));
    EXPECT_EQ(form->StatusBar1->currentMessage(), QStringLiteral("Пренесени се 2 ставки"));
    test::click(form->Button6);   // posted already: nothing more
    EXPECT_EQ(errors(), QStringList{QStringLiteral("Нема ништо за книжење !")});
    EXPECT_EQ(journalLines(), 2);

    ui->dialogs().clearShown();
    test::db().exec(QStringLiteral("update gkniga2 set zk=1"));
    test::click(form->Label17);
    EXPECT_EQ(errors(), QStringList{QStringLiteral("Налогот е заклучен !")});
    EXPECT_EQ(h.fieldByName(QStringLiteral("nalog"))->asString(), QStringLiteral("10-0001"));
    test::db().exec(QStringLiteral("update gkniga2 set zk=0"));
    test::click(form->Label17);
    EXPECT_EQ(form->StatusBar1->currentMessage(), QStringLiteral("Ok"));
    EXPECT_EQ(h.fieldByName(QStringLiteral("nalog"))->asString(), QString());
    EXPECT_EQ(journalLines(), 0);

    // Statements of another account go nowhere.
    ui->dialogs().clearShown();
    form->Label3->setText(QStringLiteral("300000000099999"));
    form->dali_odgovara_smetka();
    test::click(form->Button6);
    EXPECT_EQ(errors(), QStringList{QString::fromUtf8(money::kAccountMismatch)});
    EXPECT_EQ(journalLines(), 0);
}

TEST_F(StatementWindow, TheOpenItemsOfTheCurrentLineShowWhileTheBoxIsTicked)
{
    // Partner 5 on 1201: F1 600 due in February, F3 open in euros only.
    ledger::Preview p;
    for (const auto& [link, denars, euros] : {std::tuple{"F1", 600, 0}, std::tuple{"F3", 0, 50}}) {
        ledger::PreviewLine l;
        l.konto = QStringLiteral("1201");
        l.firma = 5;
        l.data = QDate(2024, 2, 1);
        l.opis = QStringLiteral("Фактура");
        l.vvrska = QString::fromLatin1(link);
        l.dolguva = core::Currency::fromUnits(denars);
        if (euros) {
            l.svaluta = QStringLiteral("EUR");
            l.kurs = core::Currency::fromUnits(62);
            l.doleur = core::Currency::fromUnits(euros);
        }
        l.dokbroj1 = QStringLiteral("inv#") + l.vvrska;
        ledger::PreviewLine c = l;
        c.konto = QStringLiteral("7600");
        c.firma = 0;
        c.vvrska.clear();
        c.svaluta.clear();
        c.doleur = {};
        c.dolguva = {};
        c.pobaruva = core::Currency::fromUnits(denars);
        p.push_back(l);
        p.push_back(c);
    }
    ledger::PostingService(test::db(), ledger::PostingScope::fromSession(session())).postIntoVoucher(QStringLiteral("10-0099"), p);

    statement(QStringLiteral("1201"));
    EXPECT_TRUE(form->tables.Mraspored.isEmpty());   // not ticked
    form->CheckBox1->click();
    EXPECT_EQ(test::gridRows(form->DBGrid3), (QStringList{"F1|600", "F3|0"}));
    Dataset& l = form->tables.Mizvod2;
    l.edit();
    l.fieldByName(QStringLiteral("konto"))->setAsString(QStringLiteral("4400"));
    l.post();
    EXPECT_TRUE(form->tables.Mraspored.isEmpty());
}

} // namespace
