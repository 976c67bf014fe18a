// The year's end of a small firm's payroll, HR and fixed assets, on the
// installation a first start makes. Payroll: four months of three
// employees through the payroll's datasets (a pay rise in March, an
// employee who starts in the middle of March), a payslip of March as PDF,
// the annual income-tax return per employee gathered in its window with a
// holiday allowance, its three files and a certificate; one employee's
// annual leave and a part of it. Fixed assets, by days and by months: a
// machine and a forklift bought the year before, the forklift sold in June,
// and two assets bought in the year, one of them typed on its card; the
// year's depreciation at 31 December run and posted in the fixed-assets
// window. Every figure is checked against the calculation written beside
// it.

#include "app/bootstrap.h"
#include "app/datamodules.h"
#include "app/installdata.h"
#include "app/reference.h"
#include "core/settings.h"
#include "data/fields.h"
#include "hr_assets/annualleave.h"
#include "hr_assets/f_osnovni.h"
#include "hr_assets/fixedassets.h"
#include "office/sheet_reader.h"
#include "office/xml.h"
#include "payroll/dm2_payroll.h"
#include "payroll/f_plati.h"
#include "ledger/reports/reps.h"
#include "payrollreports/annualreturn.h"
#include "payrollreports/f_pddgi.h"
#include "payrollreports/payslips.h"
#include "shell/glaven0.h"
#include "support/print_text.h"
#include "support/program_run.h"
#include "support/scenario.h"
#include "support/testdb.h"
#include "support/ui_harness.h"
#include "road_start.h"
#include "road_support.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QTest>

#include <gtest/gtest.h>

using namespace kovra;
using core::Currency;

namespace {

using namespace test::road;

class RoadYearPayrollAssetsTest : public test::road::RoadStartTest {
protected:
    static constexpr int Year = 2026;   // the year the shipped payroll parameters cover

    void SetUp() override
    {
        RoadStartTest::SetUp();
        firstStart(Year);
    }

    // The months' published payroll amounts, loaded from a file as the
    // administrator's tool loads them: an average pay of 60,000 and a tax
    // exemption of 10,000 in each month. The rows loaded.
    int loadPayParameters(const QStringList& months)
    {
        const QString path = QDir(run().workDir()).filePath(QStringLiteral("pl_mpar_year.csv"));
        QFile published(path);
        if (!published.open(QIODevice::WriteOnly))
            return -1;
        published.write("godmes,mpp,dosl\n");
        for (const QString& m : months)
            published.write(QStringLiteral("%1,60000,10000\n").arg(m).toLatin1());
        published.close();
        return app::loadReferenceTable(conn(), QStringLiteral("pl_mpar"), path);
    }

    // An employee typed into the employee list; its code.
    int employee(const char* ime, const char* prezime, const char* mbroj)
    {
        payroll::Dm2Payroll& dm = app::DM2->payroll;
        dm.rabMozePromeni = true;
        dm.Qpl_rab.append();
        for (const auto& [name, value] : {std::pair{"ime", ime}, {"prezime", prezime}, {"mbroj", mbroj}})
            dm.Qpl_rab.fieldByName(QLatin1String(name))->setAsString(QString::fromUtf8(value));
        dm.saveEmployee();
        return dm.Qpl_rab.fieldByName(QStringLiteral("sifra"))->asInteger();
    }

    // A pay row as the payroll window takes it: the employee, the regular
    // hours worked and the gross.
    struct PayLine {
        int sifra;
        const char* cas_r;
        const char* gross;
    };
    // A new payroll month of the regular obligation "101" with its rows,
    // calculated as each row is posted and stored.
    void payMonth(const char* mes, std::initializer_list<PayLine> lines)
    {
        payroll::Dm2Payroll& dm = app::DM2->payroll;
        dm.Qplata1.append();
        dm.Qplata1.fieldByName(QStringLiteral("mes"))->setAsString(QLatin1String(mes));
        dm.Qplata1.fieldByName(QStringLiteral("kroz"))->setAsString(QString());
        dm.Qplata1.fieldByName(QStringLiteral("obvrska"))->setAsString(QStringLiteral("101"));
        dm.Qplata1.post();
        for (data::Query* q : {&dm.Qpl_mpar, &dm.Qplata2, &dm.Qplata5, &dm.Qpl_odbitok1, &dm.Qpl_odbitok2})
            if (!q->isActive())
                q->open();
        for (const PayLine& l : lines) {
            dm.Qplata2.append();
            dm.Qplata2.fieldByName(QStringLiteral("sifra"))->setAsInteger(l.sifra);
            dm.Qplata2.fieldByName(QStringLiteral("cas_r"))->setAsCurrency(cur(l.cas_r));
            dm.Qplata2.fieldByName(QStringLiteral("plata_vkup"))->setAsCurrency(cur(l.gross));
            dm.Qplata2.post();
        }
        dm.applyMonthDetails();
    }

    // The stored pay rows of a month as "code gross contributions exemption
    // tax net", by code.
    QStringList payRows(const char* mes)
    {
        QStringList rows;
        auto rs = conn().query(data::Sql("select a.sifra, a.plata_vkup, a.vk_odbit, a.dosl, a.persdan, a.plataef1"
                                         " from plata2 a join plata1 h on (h.vrska=a.vrska)"
                                         " where h.knig=? and h.client=? and h.godina=? and h.mes=? order by a.sifra",
                                         {s.knig, s.client, s.godina, QLatin1String(mes)}));
        while (rs.next()) {
            QStringList r{rs.text(0)};
            for (int i = 1; i < 6; ++i)
                r << rs.value(i).value<Currency>().toString(0);
            rows << r.join(u' ');
        }
        return rows;
    }

    // The return's stored rows of kind `vid` as "kind month code gross
    // deductions exemption tax net", by month and code.
    QStringList returnRows(const QString& vid)
    {
        QStringList rows;
        auto rs = conn().query(data::Sql("select vid, godmes, srab, bruto, odbitoci, danos, persdan, neto from pdd_gi"
                                         " where kcg=? and gioz=1 and vid=? order by godmes, srab",
                                         {s.kcg(), vid}));
        while (rs.next()) {
            QStringList r{rs.text(0), rs.text(1), rs.text(2)};
            for (int i = 3; i < 8; ++i)
                r << rs.value(i).value<Currency>().toString(0);
            rows << r.join(u' ');
        }
        return rows;
    }

    // The fixed assets' year by one method: the machine "Машина" (group
    // 02, plant and equipment, 10 %) bought on 10 June of the year before
    // for 120,000 and depreciated that year by 6,707 (12,000 × 204 / 365,
    // taken over with it); the forklift "Виљушкар" (group 02) bought on 1
    // July of the year before for 36,500, depreciated by 1,830 (3,650 × 183
    // / 365) and sold on 30 June; the compressor "Компресор" (group 02)
    // bought on 1 April for 73,000; the delivery van "Доставно возило"
    // (group 04, vehicles, 20 %) bought on 16 September for 438,000, typed
    // on its card. The depreciation at 31 December run, posted and
    // transferred in the fixed-assets window.
    struct AssetCharge {
        const char* kod;
        const char* row;     // "depreciation/base period" of the row of 31 December
        qint64 ispravka;     // all depreciation to date
    };
    struct AssetYear {
        bool monthly;                                  // the client's "Месечна амортизација"
        QPushButton* hr_assets::Tf_osnovni::*sale;     // the method's write-off button
        QStringList sold;    // the forklift's movements of the year: "date kind cost/depreciation/base voucher"
        qint64 forkliftNabavna, forkliftIspravka;      // its totals after the sale
        QList<AssetCharge> charges;
        QStringList lines;                             // the voucher's lines posted
        const char* total;                             // the voucher's debit and credit
        QList<AssetCharge> nextQuarter;                // the next year's run to 31 March
    };
    void assetYear(const AssetYear& y)
    {
        // The client's method, "Месечна амортизација" of its settings.
        {
            shell::Dm1Clients& clients = app::DM1->clients;
            clients.Qclients.edit();
            clients.Qclients.fieldByName(QStringLiteral("ammd"))->setAsInteger(y.monthly ? 1 : 0);
            clients.Qclients.post();
        }
        // "Основни средства": a tenant without groups gets the predefined ones.
        shell::Glaven0->moduleButtonClick(QStringLiteral("B_osnovni"));
        hr_assets::Tf_osnovni* w = hr_assets::f_osnovni;
        ASSERT_NE(w, nullptr);
        ASSERT_TRUE(w->isVisible());
        test::showActive(w);
        // On "Табели" the two groups' accounts: the accumulated depreciation
        // credited, the depreciation expense debited.
        w->PageControl1->setCurrentWidget(w->TabTabeli);
        for (const auto& [grupa, opis, stapka, konto, konto_d] :
             {std::tuple{"02", "Постројки и опрема", "10", "0192", "4311"},
              {"04", "Транспортни средства", "20", "0193", "4312"}}) {
            for (const auto& [box, text] : {std::pair{w->TGrupa, grupa}, {w->TGrupaOpis, opis}, {w->TGrupaStapka, stapka},
                                            {w->TGrupaKonto, konto}, {w->TGrupaKontoD, konto_d}})
                box->setText(QString::fromUtf8(text));
            test::click(w->ButtonGrupaSave);
        }
        EXPECT_EQ(conn()
                      .scalar(data::Sql("select group_concat(concat_ws(' ', grupa, round(stapka), konto, konto_d)"
                                        " order by grupa separator ', ') from osn_grupi where knig=? and konto<>''",
                                        {s.knig}))
                      .toString(),
                  QStringLiteral("02 10 0192 4311, 04 20 0193 4312"));

        // The cards and their movements.
        hr_assets::FixedAssets register_(conn(), app::DM1->shell.session());
        struct Move {
            QDate data;
            const char* dok;
            qint64 nabavna, ispravka;
        };
        struct Card {
            const char *kod, *opis, *grupa, *stapka;
            QList<Move> moves;
        };
        for (const Card& c : {Card{"1", "Машина", "02", "10",
                                   {{QDate(Year - 1, 6, 10), "NAB", 120000, 0}, {QDate(Year - 1, 12, 31), "AMO", 0, 6707}}},
                              Card{"3", "Компресор", "02", "10", {{QDate(Year, 4, 1), "NAB", 73000, 0}}},
                              Card{"2", "Виљушкар", "02", "10",
                                   {{QDate(Year - 1, 7, 1), "NAB", 36500, 0}, {QDate(Year - 1, 12, 31), "AMO", 0, 1830}}}}) {
            hr_assets::Asset a;
            a.kod = QLatin1String(c.kod);
            a.os_opis = QString::fromUtf8(c.opis);
            a.grupa = QLatin1String(c.grupa);
            a.stapka = cur(c.stapka);
            register_.saveAsset(a);
            for (const Move& move : c.moves) {
                hr_assets::Movement m = register_.newMovement(a.kod);
                m.data = move.data;
                m.dok = QLatin1String(move.dok);
                m.nabavna = Currency::fromUnits(move.nabavna);
                m.ispravka = Currency::fromUnits(move.ispravka);
                m.kol1 = m.dok == QLatin1String("NAB") ? 1 : 0;
                register_.saveMovement(m);
            }
        }

        // The van typed on its card in "Промет": the group 04 picked, "Може
        // нов", "Нов" numbers it after the others and gives it the group's
        // rate; the name; its acquisition typed below the movements.
        w->PageControl1->setCurrentWidget(w->TabPromet);
        const QStringList groups = test::gridRows(w->DBGrid1);
        int vehicles = -1;
        for (int r = 0; r < groups.size(); ++r)
            if (groups[r].section(u'|', 0, 0).trimmed() == QLatin1String("04"))
                vehicles = r;
        ASSERT_GE(vehicles, 0) << qPrintable(groups.join(u'\n'));
        test::clickCell(w->DBGrid1, vehicles, 0);
        test::click(w->CheckMozeNov);
        w->Timer1Timer();
        test::click(w->ButtonNov);
        ASSERT_EQ(w->currentCode(), QStringLiteral("4"));
        w->EdName->setText(QStringLiteral("Доставно возило"));
        w->OsnUpdate();
        test::click(w->ButtonMvNov);
        w->MvData->setText(QStringLiteral("16-09-2026"));
        w->MvDok->setCurrentIndex(w->MvDok->findData(QStringLiteral("NAB")));
        w->MvNabavna->setText(QStringLiteral("438000"));
        w->MvKol1->setText(QStringLiteral("1"));
        test::click(w->ButtonMvSave);
        {
            const hr_assets::Asset van = *register_.asset(QStringLiteral("4"));
            EXPECT_EQ(van.os_opis, QStringLiteral("Доставно возило"));
            EXPECT_EQ(van.grupa, QStringLiteral("04"));
            EXPECT_EQ(van.stapka, cur("20"));
            EXPECT_EQ(van.nabavna, cur("438000"));
            EXPECT_EQ(van.nazaliha, 1);
        }

        // The forklift sold on 30 June: its card opened by its code, the
        // disposal typed below the movements, the method's write-off button
        // with the year's voucher in the depreciation tab's box.
        const QString voucher = sub + QStringLiteral("-0001");
        w->EditNalog->setText(voucher);
        w->Edit1->setText(QStringLiteral("2"));
        w->Edit1Exit();
        ASSERT_EQ(w->currentCode(), QStringLiteral("2"));
        test::click(w->ButtonMvNov);
        w->MvData->setText(QStringLiteral("30-06-2026"));
        w->MvDok->setCurrentIndex(w->MvDok->findData(QStringLiteral("OTT")));
        w->MvKol2->setText(QStringLiteral("1"));
        test::click(w->ButtonMvSave);
        test::click(w->*y.sale);
        QStringList sold;
        for (const hr_assets::Movement& m : register_.movements(QStringLiteral("2")))
            if (m.data.year() == Year)
                sold << QStringLiteral("%1 %2 %3/%4/%5 %6")
                            .arg(m.data.toString(QStringLiteral("dd-MM")), m.dok)
                            .arg(m.nabavna.roundToUnits())
                            .arg(m.ispravka.roundToUnits())
                            .arg(m.osnovica.roundToUnits())
                            .arg(m.nalog);
        EXPECT_EQ(sold, y.sold) << qPrintable(sold.join(u'\n'));
        {
            const hr_assets::Asset forklift = *register_.asset(QStringLiteral("2"));
            EXPECT_EQ(forklift.nabavna, Currency::fromUnits(y.forkliftNabavna));
            EXPECT_EQ(forklift.ispravka, Currency::fromUnits(y.forkliftIspravka));
            EXPECT_EQ(forklift.knvrednost, Currency());
            EXPECT_EQ(forklift.kol_ott, 1);
            EXPECT_EQ(forklift.nazaliha, 0);
        }

        // "Амортизација": "Пресметка на амортизација" shows the tab, with the
        // client's method ticked or not; the date box holds 31 December; the
        // voucher typed; "Спроведи амортизација".
        test::click(w->CheckAmort);
        w->Timer1Timer();
        ASSERT_TRUE(w->PageControl1->isTabVisible(w->PageControl1->indexOf(w->TabAmort)));
        w->PageControl1->setCurrentWidget(w->TabAmort);
        EXPECT_EQ(w->EditZaData->text(), QStringLiteral("31-12-2026"));
        EXPECT_EQ(w->EditNalog->text(), voucher);
        EXPECT_EQ(w->CheckMesecna->isChecked(), y.monthly);
        // The sold forklift is left out.
        test::click(w->ButtonAmoSite);
        EXPECT_EQ(w->StatusBar1->currentMessage(), QStringLiteral("Амортизација: 3 средства, 3 ставки"));

        // Each asset's charge of the year.
        for (const AssetCharge& c : y.charges) {
            QStringList rows;
            for (const hr_assets::Movement& m : register_.movements(QLatin1String(c.kod)))
                if (m.dok == QLatin1String("AMO") && m.data == QDate(Year, 12, 31))
                    rows << QStringLiteral("%1/%2 %3")
                                .arg(m.ispravka.roundToUnits())
                                .arg(m.osnovica.roundToUnits())
                                .arg(m.broj);
            EXPECT_EQ(rows, QStringList{QString::fromUtf8(c.row)}) << c.kod;
            const hr_assets::Asset card = *register_.asset(QLatin1String(c.kod));
            EXPECT_EQ(card.ispravka, Currency::fromUnits(c.ispravka)) << c.kod;
            EXPECT_EQ(card.knvrednost, card.nabavna - card.ispravka) << c.kod;
        }

        // "Контирај" and "Спроведи": per group the accumulated depreciation
        // credited and the expense debited.
        test::click(w->ButtonKontiraj);
        EXPECT_EQ(w->EditNalogPreview->text(), voucher);
        test::click(w->ButtonSprovedi);
        EXPECT_EQ(voucherLines(conn(), voucher), y.lines)
            << qPrintable(voucherLines(conn(), voucher).join(u'\n')) << qPrintable(dialogs().messages().join(u'\n'));
        EXPECT_EQ(w->StatusBar1->currentMessage(), QStringLiteral("Пренесено во налог ") + voucher);
        // The run and the transfer again, as an operator repeats them: the
        // rows of the date and the voucher's lines are replaced, not doubled.
        test::click(w->ButtonAmoSite);
        EXPECT_EQ(w->StatusBar1->currentMessage(), QStringLiteral("Амортизација: 3 средства, 3 ставки"));
        test::click(w->ButtonKontiraj);
        test::click(w->ButtonSprovedi);
        EXPECT_EQ(voucherLines(conn(), voucher), y.lines) << qPrintable(voucherLines(conn(), voucher).join(u'\n'));
        EXPECT_EQ(conn().scalar(data::Sql("select count(*) from osn_promet where dok='AMO' and data=?", {QDate(Year, 12, 31)}))
                      .toInt(),
                  3);

        // The voucher made by the transfer: dated 31 December, balanced.
        {
            auto header = conn().query(
                data::Sql("select data_kn, dolguva, pobaruva from gkniga2 where kcg=? and nalog=?", {s.kcg(), voucher}));
            ASSERT_TRUE(header.next());
            EXPECT_EQ(header.value(0).toDate(), QDate(Year, 12, 31));
            EXPECT_EQ(header.value(1).value<Currency>(), cur(y.total));
            EXPECT_EQ(header.value(2).value<Currency>(), cur(y.total));
            EXPECT_FALSE(header.next());
        }

        // Each line dated 31 December, described by the description box and
        // the group's name.
        QStringList described;
        auto rs = conn().query(data::Sql("select data, opis, zabeleska from gkniga where nalog=? order by red", {voucher}));
        while (rs.next())
            described << QStringLiteral("%1|%2|%3").arg(rs.value(0).toDate().toString(Qt::ISODate), rs.text(1), rs.text(2));
        EXPECT_EQ(described, (QStringList{"2026-12-31|Амортизација-Постројки и опрема|амортизација",
                                          "2026-12-31|Амортизација-Транспортни средства|амортизација",
                                          "2026-12-31|Амортизација -Постројки и опрема|амортизација",
                                          "2026-12-31|Амортизација -Транспортни средства|амортизација"}))
            << qPrintable(described.join(u'\n'));

        // The next year: its first quarter charged from this year's last
        // depreciation, 31 December, the sold forklift left out.
        test::Scenario(conn(), s).year(Year + 1).active(s.client, Year + 1);
        data::Session next = app::DM1->shell.session();
        next.godina = Year + 1;
        hr_assets::FixedAssets nextYear(conn(), next);
        const hr_assets::BulkResult quarter = nextYear.depreciateAll(QDate(Year + 1, 3, 31), QString::number(Year + 1));
        EXPECT_EQ(quarter.rows, int(y.nextQuarter.size()));
        for (const AssetCharge& c : y.nextQuarter) {
            QStringList rows;
            for (const hr_assets::Movement& m : nextYear.movements(QLatin1String(c.kod)))
                if (m.data.year() == Year + 1)
                    rows << QStringLiteral("%1/%2 %3")
                                .arg(m.ispravka.roundToUnits())
                                .arg(m.osnovica.roundToUnits())
                                .arg(m.broj);
            EXPECT_EQ(rows, QStringList{QString::fromUtf8(c.row)}) << c.kod << ' ' << qPrintable(rows.join(u'\n'));
            EXPECT_EQ(nextYear.asset(QLatin1String(c.kod))->ispravka, Currency::fromUnits(c.ispravka)) << c.kod;
        }
    }

    static QByteArray fileBytes(const QString& path)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

};

// Four months' pay of three employees: Ана paid 40,000 gross in January
// and February and 44,000 from March, Марко 35,000 every month, Елена from
// the middle of March, 88 of the month's 176 hours, at 24,000, and gone by
// December. The payroll
// of each month: contributions 28 % of gross (pension 18.8, health 7.5,
// unemployment 1.2, additional health 0.5; every gross lies above the
// minimum base, half the average pay on the share of hours worked), the
// exemption 10,000 on the share of hours worked, income tax 10 % of gross
// less contributions less the exemption, net the rest.
TEST_F(RoadYearPayrollAssetsTest, TheYearsPayToTheAnnualReturnItsFilesAPayslipAndTheLeave)
{
    EXPECT_EQ(loadPayParameters({QStringLiteral("2026-01"), QStringLiteral("2026-02"), QStringLiteral("2026-03"),
                                 QStringLiteral("2026-12")}),
              4);
    // The client's card as the return's files name it.
    {
        shell::Dm1Clients& clients = app::DM1->clients;
        clients.Qclients.edit();
        for (const auto& [name, value] :
             {std::pair{"cl_ime", "Пекара Крал"}, {"cl_edb", "МК4030999123456"}, {"cl_adresa", "Партизанска 12"},
              {"cl_mesto", "Битола"}, {"kontakt", "Ивана Петрова"}, {"embg1", "0303988455007"},
              {"upravitel", "Никола Крстев"}, {"embg2", "0404975450008"}, {"tel3", "047111222"},
              {"cl_tel1", "047111222"}, {"cl_tel2", "047111223"}, {"email", "pekara@primer.mk"}})
            clients.Qclients.fieldByName(QLatin1String(name))->setAsString(QString::fromUtf8(value));
        clients.Qclients.post();
    }

    // "Плати МПИН" opens the payroll window on the client's payroll.
    shell::Glaven0->moduleButtonClick(QStringLiteral("B_plati"));
    ASSERT_NE(payroll::f_plati, nullptr);
    ASSERT_TRUE(payroll::f_plati->isVisible());
    const int ana = employee("Ана", "Петровска", "0101990455001");
    const int marko = employee("Марко", "Илиевски", "0202985450002");
    const int elena = employee("Елена", "Ристовска", "1503995455003");
    ASSERT_EQ((QList<int>{ana, marko, elena}), (QList<int>{1, 2, 3}));

    payMonth("01", {{ana, "176", "40000"}, {marko, "176", "35000"}});
    payMonth("02", {{ana, "160", "40000"}, {marko, "160", "35000"}});
    payMonth("03", {{ana, "176", "44000"}, {marko, "176", "35000"}, {elena, "88", "24000"}});
    // "code gross contributions exemption tax net"
    // Ана at 40,000: 7520 + 3000 + 480 + 200 = 11200; (40000 − 11200 − 10000) × 10 % = 1880; 40000 − 11200 − 1880.
    // Марко at 35,000: 6580 + 2625 + 420 + 175 = 9800; (35000 − 9800 − 10000) × 10 % = 1520; 35000 − 9800 − 1520.
    for (const char* mes : {"01", "02"})
        EXPECT_EQ(payRows(mes), (QStringList{"1 40000 11200 10000 1880 26920", "2 35000 9800 10000 1520 23680"}))
            << mes << qPrintable(dialogs().messages().join(u'\n'));
    EXPECT_EQ(payRows("03"),
              (QStringList{// 8272 + 3300 + 528 + 220 = 12320; (44000 − 12320 − 10000) × 10 % = 2168; 44000 − 12320 − 2168
                           "1 44000 12320 10000 2168 29512",
                           "2 35000 9800 10000 1520 23680",
                           // 88 of 176 hours: the exemption 10000 × 88 / 176 = 5000; 4512 + 1800 + 288 + 120 = 6720;
                           // (24000 − 6720 − 5000) × 10 % = 1228; 24000 − 6720 − 1228
                           "3 24000 6720 5000 1228 16052"}))
        << qPrintable(dialogs().messages().join(u'\n'));

    // ---- March's payslip of Елена as a PDF: her gross, each contribution
    // at its rate, the tax and the net.
    payrollreports::Payslips slips(app::DM2->reports.payslips, app::DM2->payroll);
    const payrollreports::Payslips::Result slip = slips.Isp_Listi(elena, payrollreports::PayslipMode::PdfOnly);
    ASSERT_EQ(slip.outcome, payrollreports::Payslips::Outcome::Written) << qPrintable(slip.error);
    EXPECT_EQ(QFileInfo(slip.file).fileName(), QStringLiteral("Isplatno liste 2026-03 3  RISTOVSKA ELENA.pdf"));
    const QString slipText = test::pdfText(slip.file);
    for (const char* figure : {"Исплатно ливче број 3 Елена Ристовска Месец 2026-03",
                               "Бруто плата",
                               "24.000",                         // gross
                               "Пензиско и инв. 18,8% 4.512",    // 18.8 % of 24000
                               "Здравство 7,5% 1.800",           // 7.5 %
                               "Вработување 1,2%",
                               "288",                            // 1.2 %
                               "Доп. здравство 0,5% 120",        // 0.5 %
                               "Персонален д. 10% 1.228",        // (24000 − 6720 − 5000) × 10 %
                               "Ефективна плата 16.052"})        // 24000 − 6720 − 1228
        EXPECT_TRUE(slipText.contains(QString::fromUtf8(figure))) << figure << '\n' << qPrintable(slipText);

    // ---- December's pay, paid in January: Ана and Марко as in March.
    payMonth("12", {{ana, "184", "44000"}, {marko, "184", "35000"}});
    EXPECT_EQ(payRows("12"), (QStringList{"1 44000 12320 10000 2168 29512", "2 35000 9800 10000 1520 23680"}));

    // ---- The annual return per employee in "ПДД-ГИ" (the payroll window's
    // menu): "Може промени", "Иницирај почетни видови", the kind "Редовна
    // плата" current, "Рефреш" lists the year's four months, December
    // unticked (it goes into next year's return with the pay of the
    // December before), "Превземи од плата" takes the ticked ones.
    core::Settings::instance().setValue(QStringLiteral("folders.pdd_gi"),
                                        QDir(run().workDir()).filePath(QStringLiteral("pdd-gi")));
    const auto folderBack =
        qScopeGuard([] { core::Settings::instance().setValue(QStringLiteral("folders.pdd_gi"), QString()); });
    payroll::f_plati->N_pddgi->trigger();
    payrollreports::Tf_pddgi* pddgi = payrollreports::f_pddgi;
    ASSERT_NE(pddgi, nullptr);
    ASSERT_TRUE(pddgi->isVisible());
    pddgi->today = [] { return QDate(Year + 1, 1, 20); };
    test::showActive(pddgi);
    test::click(pddgi->CheckBox2);
    QTest::mouseClick(pddgi->Image1, Qt::LeftButton);
    test::processEvents();
    ASSERT_EQ(app::DM2->reports.currentKod(), QStringLiteral("01"));
    test::click(pddgi->Button1);
    QStringList months;
    data::eachRow(app::DM2->reports.Mmeseci, [&months](data::Dataset& m) {
        months << data::text(m, "godmes") + u' ' + data::text(m, "obvrska") + u' ' + QString::number(data::number(m, "dane"));
    });
    EXPECT_EQ(months, (QStringList{"2026-01 101 1", "2026-02 101 1", "2026-03 101 1", "2026-12 101 0"}));
    EXPECT_EQ(test::gridRows(pddgi->DBGrid3).size(), 4);
    test::click(pddgi->Button4);
    EXPECT_EQ(returnRows(QStringLiteral("01")), (QStringList{"01 2026-01 1 40000 11200 10000 1880 26920",
                                         "01 2026-01 2 35000 9800 10000 1520 23680",
                                         "01 2026-02 1 40000 11200 10000 1880 26920",
                                         "01 2026-02 2 35000 9800 10000 1520 23680",
                                         "01 2026-03 1 44000 12320 10000 2168 29512",
                                         "01 2026-03 2 35000 9800 10000 1520 23680",
                                         "01 2026-03 3 24000 6720 5000 1228 16052"}))
        << qPrintable(pddgi->StatusBar1->text()) << qPrintable(dialogs().messages().join(u'\n'));

    // The next year's return takes this December and none of this year's
    // other months.
    {
        data::Session next = s;
        next.godina = Year + 1;
        QStringList taken;
        for (const payrollreports::PayrollMonth& m : payrollreports::payrollMonths(conn(), next, QStringLiteral("01")))
            taken << m.godmes + u' ' + QString::number(m.dane);
        EXPECT_EQ(taken, (QStringList{"2026-01 0", "2026-02 0", "2026-03 0", "2026-12 1"}));
    }

    // A second "Рефреш" and "Превземи од плата" replaces the months' rows:
    // the return stays as it is.
    const QStringList gathered = returnRows(QStringLiteral("01"));
    test::click(pddgi->Button1);
    test::click(pddgi->Button4);
    EXPECT_EQ(returnRows(QStringLiteral("01")), gathered);

    // ---- The holiday allowance, 3,000 net to each employee of the payroll
    // open (December's): the kind "Регрес" picked in the kinds, the amount,
    // "Превземи од плата" beside it.
    // A click on the kind `vid` in the kinds grid.
    const auto pickKind = [pddgi](const char* vid) {
        const QStringList kinds = test::gridRows(pddgi->DBGrid1);
        for (int r = 0; r < kinds.size(); ++r)
            if (kinds[r].section(u'|', 0, 0).trimmed() == QLatin1String(vid)) {
                test::clickCell(pddgi->DBGrid1, r, 0);
                return;
            }
        ADD_FAILURE() << "no kind " << vid << " in " << qPrintable(kinds.join(u'\n'));
    };
    pickKind("02");
    ASSERT_TRUE(pddgi->Button7->isVisible());
    pddgi->Edit1->setText(QStringLiteral("3000"));
    test::click(pddgi->Button7);
    // gross 3000 / 0.9 = 3333.33 → 3333, tax 3333 − 3000 = 333; no contributions, no exemption
    EXPECT_EQ(returnRows(QStringLiteral("02")),
              (QStringList{"02  1 3333 0 0 333 3000", "02  2 3333 0 0 333 3000"}))
        << qPrintable(pddgi->StatusBar1->text());
    EXPECT_EQ(returnRows(QStringLiteral("01")), gathered);

    // ---- "Креирање на XML фајл": the three files of the year.
    QTest::mouseClick(pddgi->Image2, Qt::LeftButton);
    test::processEvents();
    const QString xmlPath = QDir::fromNativeSeparators(pddgi->StatusBar1->text());
    ASSERT_TRUE(QFileInfo(xmlPath).isFile()) << qPrintable(xmlPath) << qPrintable(dialogs().messages().join(u'\n'));
    const QDir folder = QFileInfo(xmlPath).dir();
    EXPECT_EQ(folder.absolutePath(),
              QDir(run().workDir()).filePath(QStringLiteral("pdd-gi/2026/%1 - PEKARA KRAL").arg(s.client)));

    // The year's sums of each employee, Σ of the months:
    //   Ана   gross 40000 + 40000 + 44000 = 124000; contributions 11200 + 11200 + 12320 = 34720;
    //         exemption 3 × 10000 = 30000; tax 1880 + 1880 + 2168 = 5928; net 26920 + 26920 + 29512 = 83352
    //   Марко gross 3 × 35000 = 105000; contributions 3 × 9800 = 29400; exemption 30000;
    //         tax 3 × 1520 = 4560; net 3 × 23680 = 71040
    //   Елена March alone: 24000, 6720, 5000, 1228, 16052
    // The code's totals: 3 persons; gross 124000 + 105000 + 24000 = 253000; contributions 34720 + 29400
    // + 6720 = 70840; exemption 30000 + 30000 + 5000 = 65000; tax 5928 + 4560 + 1228 = 11716;
    // net 83352 + 71040 + 16052 = 170444.
    // The holiday allowance's: 2 persons; gross 2 × 3333 = 6666; tax 2 × 333 = 666; net 2 × 3000 = 6000.

    // "gi_sumar.txt": ten header lines, texts padded to their widths, then
    // a line per code: code, persons (5), gross (12), deductions (12),
    // exemption (10), tax (12), net (12), zero-padded; CR LF.
    EXPECT_EQ(fileBytes(folder.filePath(QStringLiteral("gi_sumar.txt"))),
              QByteArray("4030999123456\r\n"                                                   // tax number, 13
                         "Pekara Kral                                                 \r\n"  // name, 60
                         "2026\r\n"
                         "Partizanska              \r\n"                                       // street, 25
                         " 12       \r\n"                                                      // number, 10
                         "Bitola                        \r\n"                                  // place, 30
                         "Bitola                        \r\n"
                         "Ivana Petrova  \r\n"                                                 // contact, 15
                         "047111222      \r\n"                                                 // phone, 15
                         "pekara@primer.mk                                            \r\n"    // e-mail, 60
                         "01" "00003" "000000253000" "000000070840" "0000065000" "000000011716" "000000170444\r\n"
                         "02" "00002" "000000006666" "000000000000" "0000000000" "000000000666" "000000006000\r\n"));

    // "gi_poed.txt": a line of 102 characters per person of each code by
    // personal number: code, number (13), name (40), gross (10),
    // deductions (10), exemption (7), tax (10), net (10).
    const QByteArray poed = fileBytes(folder.filePath(QStringLiteral("gi_poed.txt")));
    EXPECT_EQ(poed, QByteArray("01" "0101990455001" "Ana Petrovska                           "
                               "0000124000" "0000034720" "0030000" "0000005928" "0000083352\r\n"
                               "01" "0202985450002" "Marko Ilievski                          "
                               "0000105000" "0000029400" "0030000" "0000004560" "0000071040\r\n"
                               "01" "1503995455003" "Elena Ristovska                         "
                               "0000024000" "0000006720" "0005000" "0000001228" "0000016052\r\n"
                               "02" "0101990455001" "Ana Petrovska                           "
                               "0000003333" "0000000000" "0000000" "0000000333" "0000003000\r\n"
                               "02" "0202985450002" "Marko Ilievski                          "
                               "0000003333" "0000000000" "0000000" "0000000333" "0000003000\r\n"));
    for (const QByteArray& line : poed.split('\n')) {
        if (!line.isEmpty()) {
            EXPECT_EQ(line.size(), 103) << line.constData();   // 102 and the CR
        }
    }

    // "pddgi.xml": the header; each code's totals in the list's order, 0
    // without persons; a person element each with the year's sums; the
    // submitter and the manager split at the last blank.
    QString expected = QStringLiteral(
        "<pdd_gi_2012><datumpriem>20/01/2027</datumpriem><ujp_prijava_broj/><edb>4030999123456</edb>"
        "<naziv>Пекара Крал</naziv><broj_ulica> 12</broj_ulica><ulica_broj>Партизанска</ulica_broj>"
        "<opstina>Битола</opstina><naseleno_mesto>Битола</naseleno_mesto><telefon>047111222</telefon>"
        "<telefaks>047111223</telefaks><eposta>pekara@primer.mk</eposta><godina>2026</godina>"
        "<input0101>3</input0101><input0102>253000</input0102><input0103>70840</input0103>"
        "<input0104>65000</input0104><input0105>11716</input0105><input0106>170444</input0106>"
        "<input0201>2</input0201><input0202>6666</input0202><input0203>0</input0203>"
        "<input0204>0</input0204><input0205>666</input0205><input0206>6000</input0206>");
    for (const char* kod : {"08", "09", "14", "1a", "1b", "1g"})
        for (int i = 1; i <= 6; ++i)
            expected += QStringLiteral("<input%1%2>0</input%1%2>").arg(QLatin1String(kod)).arg(i, 2, 10, QLatin1Char('0'));
    struct Person {
        const char *embg, *ime, *bruto, *odbitoci, *danos, *persdan, *neto;
    };
    const struct {
        const char* element;
        QList<Person> persons;
    } codes[] = {{"tabela01",
                  {{"0101990455001", "Ана Петровска", "124000", "34720", "30000", "5928", "83352"},
                   {"0202985450002", "Марко Илиевски", "105000", "29400", "30000", "4560", "71040"},
                   {"1503995455003", "Елена Ристовска", "24000", "6720", "5000", "1228", "16052"}}},
                 {"tabela02",
                  {{"0101990455001", "Ана Петровска", "3333", "0", "0", "333", "3000"},
                   {"0202985450002", "Марко Илиевски", "3333", "0", "0", "333", "3000"}}}};
    for (const auto& code : codes)
        for (int n = 0; n < code.persons.size(); ++n) {
            const Person& p = code.persons[n];
            expected += QStringLiteral("<%1 id=\"%2\">").arg(QLatin1String(code.element)).arg(n + 1);
            int column = 0;
            for (const char* value : {p.embg, p.ime, p.bruto, p.odbitoci, p.danos, p.persdan, p.neto}) {
                ++column;
                expected += QStringLiteral("<input%1 rowname=\"%2\" colname=\"I%1\">%3</input%1>")
                                .arg(column)
                                .arg(n)
                                .arg(QString::fromUtf8(value));
            }
            expected += QStringLiteral("</%1>").arg(QLatin1String(code.element));
        }
    expected += QStringLiteral(
        "<sostavuvac_ime>Ивана</sostavuvac_ime><sostavuvac_prezime> Петрова</sostavuvac_prezime>"
        "<sostavuvac_datum>20/01/2027</sostavuvac_datum><sostavuvac_edb>0303988455007</sostavuvac_edb>"
        "<sostavuvac_svojstvo>сметководител</sostavuvac_svojstvo><odgovoren_ime>Никола</odgovoren_ime>"
        "<odgovoren_prezime> Крстев</odgovoren_prezime><datumpriem>20/01/2027</datumpriem>"
        "<odgovoren_edb>0404975450008</odgovoren_edb><pecat>!--elektronski potpisana--</pecat>"
        "<odgovoren_svojstvo>управител</odgovoren_svojstvo><zabeleska>!--nema--</zabeleska></pdd_gi_2012>");
    const QByteArray xml = fileBytes(xmlPath);
    EXPECT_FALSE(xml.startsWith("<?xml"));
    EXPECT_FALSE(xml.contains("xmlns"));
    // Read back, both written alike: the order of an element's attributes
    // carries no meaning.
    const auto canonical = [](const QByteArray& text) {
        return office::readXml(text, QStringLiteral("pddgi.xml")).toString(1);
    };
    EXPECT_EQ(canonical(xml), canonical(expected.toUtf8())) << qPrintable(canonical(xml));

    // "Уверенија" with "1 лице" on Елена's row of "Редовна плата": her
    // certificate of the year, her one code with its sums.
    pickKind("01");
    EXPECT_FALSE(pddgi->Button7->isVisible());
    int elenaRow = -1;
    for (int r = 0; r < app::DM2->reports.Qpdd_gi1.rowCount(); ++r)
        if (pddgi->DBGrid2->valueAt(r, QStringLiteral("srab")).toInt() == elena)
            elenaRow = r;
    ASSERT_GE(elenaRow, 0);
    test::clickCell(pddgi->DBGrid2, elenaRow, pddgi->DBGrid2->columnOf(QStringLiteral("imeprez")));
    test::click(pddgi->CheckBox1);
    test::click(pddgi->Button3);
    ASSERT_NE(ledger::f_reps->lastPreview(), nullptr);
    const report::PreparedReport& certificate = ledger::f_reps->lastPreview()->report();
    ASSERT_EQ(certificate.pageCount(), 1);
    const QString certificateText = certificate.pageText(0).join(u' ');
    for (const char* part : {"01-01-2026 до 31-12-2026", "1503995455003", "Елена Ристовска",
                             "01 Приходи од плата 24.000 6.720 5.000 1.228 16.052"})
        EXPECT_TRUE(certificateText.contains(QString::fromUtf8(part))) << part << '\n' << qPrintable(certificateText);
    EXPECT_FALSE(certificateText.contains(QStringLiteral("Петровска")));

    // "Прегледи": each code's persons and its totals, as in the files.
    test::click(pddgi->Button2);
    ASSERT_NE(ledger::f_reps->lastPreview(), nullptr);
    const report::PreparedReport& overview = ledger::f_reps->lastPreview()->report();
    QStringList overviewPages;
    for (int p = 0; p < overview.pageCount(); ++p)
        overviewPages << overview.pageText(p).join(u' ');
    const QString overviewText = overviewPages.join(u'\n');
    for (const char* part : {"Вкупно код 01: 253.000 70.840 65.000 11.716 170.444",
                             "Вкупно код 02: 6.666 0 0 666 6.000"})
        EXPECT_TRUE(overviewText.contains(QString::fromUtf8(part))) << part << '\n' << qPrintable(overviewText);

    // "Test": the return by month and code in a workbook, opened: the
    // allowance (no month) first, then each month's pay as the payroll
    // holds it.
    const qsizetype openedBefore = desktop().opened.size();
    test::click(pddgi->Button8);
    ASSERT_EQ(desktop().opened.size(), openedBefore + 1);
    const office::SheetReader byMonth = office::SheetReader::open(desktop().opened.last().toLocalFile());
    QStringList monthRows;
    for (int row = 2; row <= byMonth.rowCount(); ++row) {
        QStringList cells;
        for (int col = 1; col <= 8; ++col)
            cells << byMonth.text(row, col);
        monthRows << cells.join(u'|');
    }
    EXPECT_EQ(monthRows,
              (QStringList{"Mesec|Kod|Vraboteni|Bruto|Odbitoci|Osloboduvanje|Personalen|Neto",
                           "|02|2|6666|0|0|666|6000",
                           // 40000 + 35000; 11200 + 9800; 2 × 10000; 1880 + 1520; 26920 + 23680
                           "2026-01|01|2|75000|21000|20000|3400|50600",
                           "2026-02|01|2|75000|21000|20000|3400|50600",
                           // 44000 + 35000 + 24000; 12320 + 9800 + 6720; 10000 + 10000 + 5000;
                           // 2168 + 1520 + 1228; 29512 + 23680 + 16052
                           "2026-03|01|3|103000|28840|25000|4916|69244"}));

    // ---- Ана's annual leave of the year: her service counts from 1
    // September 2016 with 3 years before it, typed into her record; on 31
    // December 2026 that is 10 years (and 3 months) + 3 = 13 years, which
    // reaches the criterion of 10 years (3 extra days): 20 + 3 = 23 days.
    {
        payroll::Dm2Payroll& dm = app::DM2->payroll;
        ASSERT_TRUE(dm.Qpl_rab.locate(QStringLiteral("sifra"), ana));
        dm.Qpl_rab.edit();
        dm.Qpl_rab.fieldByName(QStringLiteral("datapoc"))->setAsDate(QDate(2016, 9, 1));
        dm.Qpl_rab.fieldByName(QStringLiteral("godini"))->setAsInteger(3);
        dm.saveEmployee();
    }
    hr_assets::AnnualLeave leave(conn(), app::DM1->shell.session());
    EXPECT_TRUE(leave.addToList(ana, QDate(Year, 12, 31)));
    const std::optional<hr_assets::AnnualLeave::ListRow> entitled = leave.listRow(ana);
    ASSERT_TRUE(entitled.has_value());
    EXPECT_EQ(entitled->vkup, 23);
    EXPECT_EQ(entitled->ost(), 23);
    // A part of 10 working days from Monday 31 August: 31 August to 4
    // September (5), 7 September (6), the holiday of 8 September passed
    // over, 9 to 11 September (9), 14 September (10); back on the 15th.
    // 23 − 10 = 13 days left.
    hr_assets::Selection her;
    her.current = ana;
    EXPECT_EQ(leave.carryOut(her, QDate(Year, 8, 31), 10, false), 1);
    QStringList parts;
    auto rs = conn().query(data::Sql("select data1, denovi, data2, data3 from pl_obrazec2"
                                     " where knig=? and client=? and sifra=? and kod_doks=? order by data1",
                                     {s.knig, s.client, ana, hr_assets::kLeaveKind}));
    while (rs.next())
        parts << QStringLiteral("%1 %2 %3 %4")
                     .arg(rs.value(0).toDate().toString(Qt::ISODate), rs.text(1),
                          rs.value(2).toDate().toString(Qt::ISODate), rs.value(3).toDate().toString(Qt::ISODate));
    EXPECT_EQ(parts, QStringList{"2026-08-31 10 2026-09-14 2026-09-15"});
    EXPECT_EQ(leave.listRow(ana)->isk, 10);
    EXPECT_EQ(leave.listRow(ana)->ost(), 13);
}


// By days (the default): each charge for the days since the last
// depreciation or the acquisition, at the yearly rate over 365 days.
TEST_F(RoadYearPayrollAssetsTest, TheYearsDepreciationByDaysRunAndPostedInTheFixedAssetsWindow)
{
    assetYear({false, &hr_assets::Tf_osnovni::ButtonOtpDnevno,
               // "Амортизација+Отпис/Оттуѓување": from 1 January to 30 June, 181 days: 36500 × 10 % × 181 / 365
               // = 1810 on the cost that leaves (a balance brought in, so no voucher); the disposal, with the
               // voucher box of its movement (the year), takes the cost out and the depreciation with it:
               // 1830 before the year + 1810.
               {"30-06 ABT 0/1810/36500 ", "30-06 OTT -36500/-3640/36500 2026"},
               0, 0,
               {// the balance brought in, the whole year: 120000 × 10 % × 365 / 365 = 12000
                {"1", "12000/120000 365 Денови", 6707 + 12000},
                // from 2 April: 29 + 31 + 30 + 31 + 31 + 30 + 31 + 30 + 31 = 274 days; 73000 × 10 % × 274 / 365
                // = 5480, on the share of the cost of those days: 73000 × 274 / 365 = 54800
                {"3", "5480/54800 274 денови", 5480},
                // from 17 September: 14 + 31 + 30 + 31 = 106 days; 438000 × 20 % × 106 / 365 = 25440 on
                // 438000 × 106 / 365 = 127200
                {"4", "25440/127200 106 денови", 25440}},
               {"0192 0 0.00 17480.00",     // plant and equipment: 12000 + 5480
                "0193 0 0.00 25440.00",     // vehicles: the van
                "4311 0 17480.00 0.00",     // their expense, after the credits
                "4312 0 25440.00 0.00"},
               "42920",                     // 17480 + 25440
               {// 1 January to 31 March, 90 days: 120000 × 10 % × 90 / 365 = 2958.9 → 2959 on
                // 120000 × 90 / 365 = 29589
                {"1", "2959/29589 90 Денови", 6707 + 12000 + 2959},
                // 73000 × 10 % × 90 / 365 = 1800 on 73000 × 90 / 365 = 18000
                {"3", "1800/18000 90 Денови", 5480 + 1800},
                // 438000 × 20 % × 90 / 365 = 21600 on 438000 × 90 / 365 = 108000
                {"4", "21600/108000 90 Денови", 25440 + 21600}}});
}

// By whole months (the client's "Месечна амортизација"): a month of
// acquisition does not count.
TEST_F(RoadYearPayrollAssetsTest, TheYearsDepreciationByMonthsRunAndPostedInTheFixedAssetsWindow)
{
    assetYear({true, &hr_assets::Tf_osnovni::ButtonOtpMesecno,
               // "Рекалкулирај Амортизација+Отпис/Оттуѓување": 30 June counts June, 6 months: 36500 × 10 % / 12
               // × 6 = 1825 on the disposal itself; its cost leaves less what the book value keeps: −(36500 −
               // 1830 − 1825) = −32845; base the whole cost 36500.
               {"30-06 OTT -32845/1825/36500 2026"},
               // cost 36500 − 32845 = 3655, depreciation 1830 + 1825 = 3655: nothing left on the books
               3655, 3655,
               {// the balance brought in, 12 months: 120000 × 10 % / 12 × 12 = 12000
                {"1", "12000/120000 12 мес.", 6707 + 12000},
                // May to December, 8 months: 73000 × 10 % / 12 × 8 = 4866.67 → 4867, on 73000 / 12 × 8 = 48667
                {"3", "4867/48667 8 мес.", 4867},
                // October to December, 3 months: 438000 × 20 % / 12 × 3 = 21900, on 438000 / 12 × 3 = 109500
                {"4", "21900/109500 3 мес.", 21900}},
               {"0192 0 0.00 16867.00",     // plant and equipment: 12000 + 4867
                "0193 0 0.00 21900.00",     // vehicles: the van
                "4311 0 16867.00 0.00",
                "4312 0 21900.00 0.00"},
               "38767",                     // 16867 + 21900
               {// January to March, 3 months, each on the whole balance brought in (by months a balance's
                // row names its base, not the months' share): 120000 × 10 % / 12 × 3 = 3000
                {"1", "3000/120000 3 мес.", 6707 + 12000 + 3000},
                // 73000 × 10 % / 12 × 3 = 1825
                {"3", "1825/73000 3 мес.", 4867 + 1825},
                // 438000 × 20 % / 12 × 3 = 21900
                {"4", "21900/438000 3 мес.", 21900 + 21900}}});
}

} // namespace
