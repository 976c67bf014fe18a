// The installation data: read whole and checked before a row is written,
// added once, never over what a tenant changed, the predefined chart and the
// template schemes holding together, and a new installation's first client
// ready to post: a voucher, a receipt, an invoice and a shop's day through
// their schemes, the VAT book filled from them, a balanced ledger.

#include "app/bootstrap.h"
#include "app/datamodules.h"
#include "app/installdata.h"
#include "books/kvif_data.h"
#include "core/errors.h"
#include "data/sql.h"
#include "goods/posting/posting.h"
#include "ledger/journal/posting.h"
#include "support/program_run.h"
#include "support/scenario.h"
#include "support/testdb.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace kovra;

namespace {

// The tables the installation fills.
const QStringList kTables{"ak0", "ak2", "ak3", "ddvtarifi", "konta", "konta_eng", "kvif_vid",
                          "lang", "pl_mpar", "sema0", "vid_doks",
                          // the later payroll's code lists and template types
                          "pln_obvrska", "pln_obvrznik", "pln_vidstaz", "pln_dvizenje", "pln_oslob", "pln_szdrav",
                          "pln_benstaz", "pln_tiprabcas", "praznici",
                          // the fee calculator's kinds and template prices
                          "knig_calc0", "knig_calc1",
                          // the fixed-asset movement kinds and the template tenant's asset groups
                          "osn_dok", "osn_grupi",
                          // the treasury's payees of payroll obligations
                          "tris_pridonesi"};

QString text(data::Connection& c, const char* sql, const QVariantList& values = {})
{
    return c.scalar(data::Sql(sql, values)).toString();
}

int number(data::Connection& c, const char* sql, const QVariantList& values = {})
{
    return c.scalar(data::Sql(sql, values)).toInt();
}

QMap<QString, QString> checksums(data::Connection& c)
{
    QMap<QString, QString> out;
    for (const QString& t : kTables) {
        auto rs = c.query(QStringLiteral("checksum table ") + t);
        if (rs.next())
            out.insert(t, rs.text(1));
        while (rs.next()) {
        }
    }
    return out;
}

void write(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

class InstallDataTest : public ::testing::Test {
protected:
    void SetUp() override { test::wipeTables(); }
    void TearDown() override { test::wipeTables(); }
    data::Connection& conn() { return test::db(); }
    QTemporaryDir workDir;
};

TEST_F(InstallDataTest, LoadsOnceAndNeverOverWhatATenantChanged)
{
    const QList<app::InstallDataLoad> first = app::loadInstallData(conn());
    QStringList loaded;
    for (const auto& l : first) {
        EXPECT_GT(l.rows, 0) << l.file.toStdString();
        loaded << l.table;
    }
    for (const QString& t : kTables)
        EXPECT_TRUE(loaded.contains(t)) << t.toStdString();
    // The six movement kinds the fixed-asset runs compute with, those that
    // move quantities marked; the template tenant's groups with their rates.
    EXPECT_EQ(text(conn(), "select group_concat(dok order by red) from osn_dok"), QStringLiteral("NAB,AMO,REV,OTP,OTT,ABT"));
    EXPECT_EQ(text(conn(), "select group_concat(dok order by red) from osn_dok where mat=1"), QStringLiteral("NAB,OTP,OTT"));
    EXPECT_EQ(number(conn(), "select count(*) from osn_grupi where knig=1001 and (stapka<=0 or grupa_opis='')"), 0);
    // Letters that differ by case alone are two rows.
    EXPECT_EQ(text(conn(), "select group_concat(znak order by binary znak) from sema0 where vid=5 and upper(znak)='D'"),
              QStringLiteral("D,d"));

    const app::BootstrapResult r = app::bootstrapInstallation(conn(), workDir.path(), 2026);
    EXPECT_EQ(r.chartKey, QStringLiteral("1#000"));
    EXPECT_EQ(r.accountsCopied, number(conn(), "select count(*) from konta where kn_kgr='999#000'"));
    EXPECT_EQ(r.postingKindsCopied, number(conn(), "select count(*) from ak0 where knig=1001"));
    EXPECT_EQ(r.archiveKindsCopied, number(conn(), "select count(*) from vid_doks where knig=1001"));
    EXPECT_EQ(number(conn(), "select count(*) from ak2 where knig=1"), number(conn(), "select count(*) from ak2 where knig=1001"));
    EXPECT_EQ(text(conn(), "select konto_ime from konta where ckonto='1#000#2200'"),
              text(conn(), "select konto_ime from konta where ckonto='999#000#2200'"));

    // A second load and a second bootstrap change no row.
    const auto before = checksums(conn());
    EXPECT_TRUE(app::loadInstallData(conn()).isEmpty());
    const app::BootstrapResult again = app::bootstrapInstallation(conn(), workDir.path(), 2026);
    EXPECT_EQ(again.accountsCopied + again.postingKindsCopied + again.archiveKindsCopied, 0);
    EXPECT_EQ(checksums(conn()), before);

    // The tenant renames an account, edits a posting kind and deletes one;
    // the installation's own copy of an account is edited too. A later
    // release ships a changed name and a new account.
    conn().exec(QStringLiteral("update konta set konto_ime='Купувачи - наш назив' where ckonto='1#000#1200'"));
    conn().exec(QStringLiteral("update ak2 set konto='6610' where knig=1 and vidkn='PRD' and red=0"));
    conn().exec(QStringLiteral("delete from ak2 where knig=1 and vidkn='DP'"));
    conn().exec(QStringLiteral("delete from ak0 where knig=1 and vidkn='DP'"));
    conn().exec(QStringLiteral("update konta set konto_ime='Купувачи - изменето' where ckonto='999#000#1200'"));
    QTemporaryDir release;
    QFile::copy(QDir(app::installDataDir()).filePath("konta.999-000.csv"), release.filePath("konta.999-000.csv"));
    QFile::copy(QDir(app::installDataDir()).filePath("ak2.1001.csv"), release.filePath("ak2.1001.csv"));
    {
        QFile f(release.filePath("konta.999-000.csv"));
        ASSERT_TRUE(f.open(QIODevice::Append));
        f.write("999#000,1201,Купувачи - нова сметка,0,0\n");
    }
    const QList<app::InstallDataLoad> upgrade = app::loadInstallData(conn(), release.path());
    ASSERT_EQ(upgrade.size(), 1);
    EXPECT_EQ(upgrade.first().rows, 1);
    app::bootstrapInstallation(conn(), workDir.path(), 2026);

    EXPECT_EQ(text(conn(), "select konto_ime from konta where ckonto='1#000#1200'"), QStringLiteral("Купувачи - наш назив"));
    EXPECT_EQ(text(conn(), "select konto_ime from konta where ckonto='999#000#1200'"), QStringLiteral("Купувачи - изменето"));
    EXPECT_EQ(text(conn(), "select konto_vid from konta where ckonto='999#000#1201'"), QStringLiteral("A"));
    EXPECT_EQ(number(conn(), "select count(*) from konta where ckonto='1#000#1201'"), 0);
    EXPECT_EQ(text(conn(), "select konto from ak2 where knig=1 and vidkn='PRD' and red=0"), QStringLiteral("6610"));
    EXPECT_EQ(number(conn(), "select count(*) from ak0 where knig=1 and vidkn='DP'"), 0);
}

TEST_F(InstallDataTest, ABadFileStopsTheWholeLoad)
{
    struct Case {
        const char* name;
        QByteArray content;
        const char* says;
    };
    const QList<Case> cases{
        {"sema0.csv", "*vid,*znak,opis,pole\n1,A,\xC3\x28,osn1\n", "line 2"},
        {"sema0.csv", "*vid,*znak,opis,polje\n1,A,основица,osn1\n", "no column polje"},
        {"sema0.csv", "# comment\n*vid,*znak,opis,pole\n\n1,,основица,osn1\n", "line 4: the key column znak is empty"},
        {"sema0.csv", "*vid,*znak,opis,pole\n1,A,основица\n", "line 2: 3 values, 4 columns"},
        {"sema0.csv", "vid,znak,opis,pole\n1,A,основица,osn1\n", "no key column"},
        {"nosuch.csv", "*a\n1\n", "there is no table nosuch"},
    };
    for (const Case& c : cases) {
        QTemporaryDir dir;
        write(dir.filePath("ddvtarifi.csv"), "*ddvt,ddvp\n1,18\n");
        write(dir.filePath(QLatin1String(c.name)), c.content);
        try {
            app::loadInstallData(conn(), dir.path());
            ADD_FAILURE() << c.says << ": loaded";
        } catch (const core::KovraError& e) {
            EXPECT_TRUE(e.text().contains(QLatin1String(c.says))) << e.text().toStdString();
        }
        EXPECT_EQ(number(conn(), "select count(*) from ddvtarifi"), 0) << c.says;
        EXPECT_EQ(number(conn(), "select count(*) from sema0"), 0) << c.says;
    }
}

TEST_F(InstallDataTest, ThePredefinedChartAndTheTemplateSchemesHoldTogether)
{
    app::loadInstallData(conn());
    const char* chart = "999#000";
    EXPECT_EQ(number(conn(), "select count(*) from (select konto from konta where kn_kgr=? group by konto having count(*)>1) d",
                     {chart}),
              0);
    // Every account has its parent one level up.
    EXPECT_EQ(text(conn(),
                   "select group_concat(a.konto) from konta a where a.kn_kgr=? and a.konto_vid<>'K' and not exists"
                   " (select 1 from konta p where p.kn_kgr=a.kn_kgr and p.konto=left(a.konto, least(char_length(a.konto)-1, 3)))",
                   {chart}),
              QString());
    for (const char* k : {"0", "1", "2", "3", "4", "5", "6", "7", "8", "9"})
        EXPECT_EQ(text(conn(), "select konto_vid from konta where kn_kgr=? and konto=?", {chart, k}), QStringLiteral("K")) << k;
    // Every account a template scheme names is an analytic account of the chart.
    EXPECT_EQ(text(conn(),
                   "select group_concat(distinct s.konto) from ak2 s where s.knig=1001 and s.konto>'' and not exists"
                   " (select 1 from konta k where k.kn_kgr=? and k.konto=s.konto and k.konto_vid='A')",
                   {chart}),
              QString());
    // Every account has its English name, and every letter of a formula its row.
    EXPECT_EQ(number(conn(), "select count(*) from konta k where k.kn_kgr=? and not exists (select 1 from konta_eng e"
                             " where e.kn_kgr=k.kn_kgr and e.lng=2 and e.konto=k.konto and e.konto_descr>'')",
                     {chart}),
              0);
    auto rs = conn().query(QStringLiteral("select concat(dolguva, pobaruva) from ak2 where knig=1001"));
    QString letters;
    while (rs.next())
        letters += rs.text(0);
    for (const QChar ch : letters) {
        if (!ch.isLetter())
            continue;
        EXPECT_EQ(number(conn(), "select count(*) from sema0 where binary znak=? and vid in (1,2) and pole>''", {QString(ch)}), 1)
            << QString(ch).toStdString();
    }
    EXPECT_EQ(text(conn(), "select group_concat(vid_knig order by vid_knig) from kvif_vid"), QStringLiteral("ifd,iiii,vfd,viu"));
    EXPECT_EQ(text(conn(), "select group_concat(concat(ddvt,':',round(ddvp)) order by ddvt) from ddvtarifi"),
              QStringLiteral("0:0,1:18,2:5,3:10"));
}

// The road of a new installation, through the services the windows call.
class FirstClientRoadTest : public test::ProgramTest {
protected:
    QStringList lines(const QString& nalog)
    {
        QStringList out;
        auto rs = test::db().query(data::Sql("select konto, firma, dolguva, pobaruva from gkniga where nalog=? order by red",
                                             {nalog}));
        while (rs.next())
            out << QStringLiteral("%1 %2 %3 %4")
                       .arg(rs.text(0))
                       .arg(rs.value(1).toInt())
                       .arg(rs.value(2).toLongLong())
                       .arg(rs.value(3).toLongLong());
        return out;
    }
    QString document(const QString& mag, const QString& dok, int broj, const QVariantMap& columns)
    {
        const data::Session s = app::DM1->shell.session();
        const QString key = QStringLiteral("%1#%2#%3#%4").arg(s.kcg(), mag, dok).arg(broj);
        QVariantMap row{{"knig", s.knig},       {"client", s.client},    {"godina", s.godina},
                        {"kcg", s.kcg()},       {"mag", mag},            {"dok", dok},
                        {"broj", broj},         {"dokbroj1", key},       {"data", QDate(s.godina, 3, 10)},
                        {"dfak", QDate(s.godina, 3, 10)}, {"valuta2", QDate(s.godina, 4, 10)},
                        {"cmag", QStringLiteral("%1#%2#%3").arg(s.knig).arg(s.client).arg(mag)},
                        {"magdok", mag + u'#' + dok}};
        for (auto it = columns.cbegin(); it != columns.cend(); ++it)
            row.insert(it.key(), it.value());
        QStringList marks(row.size(), QStringLiteral("?"));
        test::db().exec(data::Sql(QStringLiteral("insert into dok1 (%1) values (%2)").arg(row.keys().join(u','), marks.join(u',')),
                                  row.values()));
        return key;
    }
    void setBookKind(const char* kind)
    {
        data::Query& comp = app::DM1->shell.Qcomp;
        comp.edit();
        comp.fieldByName(QStringLiteral("vid_knig"))->setAsString(QLatin1String(kind));
        comp.post();
    }
};

TEST_F(FirstClientRoadTest, AVoucherAReceiptAnInvoiceAndTheVatBook)
{
    data::Connection& conn = test::db();
    test::wipeTables(conn);
    test::Scenario(conn).goodsKinds();
    app::loadInstallData(conn);
    const int year = QDate::currentDate().year();
    const app::BootstrapResult first = app::bootstrapInstallation(conn, run().workDir(), year);
    run().createForms();
    run().startAndLogIn(first.adminName, first.adminPassword.toLower());
    ASSERT_EQ(run().terminations(), 0);
    const data::Session s = app::DM1->shell.session();
    const QString sub = text(conn, "select min(podgrupa_kn) from gkniga3 where knig=? and grupa_kn=1", {s.knig});
    ASSERT_FALSE(sub.isEmpty());

    ledger::PostingService service(conn, ledger::PostingScope::fromSession(s));
    ledger::PostingService::Options at;
    at.voucherDate = QDate(year, 3, 10);

    // A voucher of two lines on the client's new chart.
    ledger::Preview opening;
    for (auto [konto, d, p] : {std::tuple{"1000", 1500, 0}, std::tuple{"9000", 0, 1500}}) {
        ledger::PreviewLine l;
        l.konto = QLatin1String(konto);
        l.data = *at.voucherDate;
        l.opis = QStringLiteral("Основачки влог");
        l.dolguva = core::Currency::fromUnits(d);
        l.pobaruva = core::Currency::fromUnits(p);
        l.dokbroj1 = QStringLiteral("osnovacki");
        opening.push_back(l);
    }
    service.postIntoVoucher(sub + QStringLiteral("-0001"), opening, at);
    EXPECT_EQ(lines(sub + QStringLiteral("-0001")), (QStringList{"1000 0 1500 0", "9000 0 0 1500"}));

    // A warehouse whose receipts and dispatch notes post by the installed kinds.
    test::Scenario scenario(conn, s);
    scenario.warehouse(QStringLiteral("M1"), {QStringLiteral("prd"), QStringLiteral("isk")})
        .warehouse(QStringLiteral("P1"), {QStringLiteral("DP")})
        .partner(55, QStringLiteral("Добавувач"))
        .partner(56, QStringLiteral("Купувач"));
    conn.exec(QStringLiteral("update mag_dok set vidkn=upper(dok)"));

    // A receipt with goods at 18 % and at 5 %.
    const QString receipt = document(QStringLiteral("M1"), QStringLiteral("prd"), 1,
                                     {{"firma", 55}, {"cfirma", s.cfirma(55)}, {"faktura", "ВФ-1"},
                                      {"osn1", 1000}, {"ddv1", 180}, {"vkup1", 1180}, {"osn2", 200}, {"ddv2", 10},
                                      {"vkup2", 210}, {"vkup3", 1390}, {"dolguva_m1", 1200}, {"pobaruva_f", 1390}});
    goods::postDocument(service, receipt, sub + QStringLiteral("-0002"), {});
    EXPECT_EQ(lines(sub + QStringLiteral("-0002")),
              (QStringList{"6600 0 1200 0", "1300 0 180 0", "1301 0 10 0", "2200 55 0 1390"}));

    // An invoice of goods at 18 %.
    const QString invoice = document(QStringLiteral("M1"), QStringLiteral("isk"), 1,
                                     {{"firma", 56}, {"cfirma", s.cfirma(56)}, {"faktura", "ИФ-1"}, {"nfakt", 1},
                                      {"osn1", 2000}, {"ddv1", 360}, {"vkup1", 2360}, {"vkup3", 2360},
                                      {"dolguva_f", 2360}, {"pobaruva_m1", 1500}});
    goods::postDocument(service, invoice, sub + QStringLiteral("-0003"), {});
    EXPECT_EQ(lines(sub + QStringLiteral("-0003")),
              (QStringList{"1200 56 2360 0", "7420 0 0 2000", "2300 0 0 360", "7010 0 1500 0", "6600 0 0 1500"}));

    // A shop's sales day as its bills' totals write it: no bases (the bills'
    // lines carry none), the VAT in what they took, the lines at their
    // prices before a discount of 20 (1200), the stock leaving at what they
    // took (1180). The cash, revenue and VAT, and the stock leaving at its
    // selling value.
    const QString day = document(QStringLiteral("P1"), QStringLiteral("DP"), 1,
                                 {{"ddv1", 180}, {"ddv01", 180}, {"vkup01", 1180}, {"dolguva_f", 1200},
                                  {"pobaruva_m1", 1180}});
    goods::postDocument(service, day, sub + QStringLiteral("-0004"), {});
    EXPECT_EQ(lines(sub + QStringLiteral("-0004")),
              (QStringList{"1020 0 1180 0", "7425 0 0 1000", "2300 0 0 180", "6691 0 180 0", "7010 0 1000 0",
                           "6610 0 0 1180"}));

    // Every voucher and the ledger as a whole balance.
    EXPECT_EQ(number(conn, "select count(*) from gkniga2 where kcg=? and dolguva<>pobaruva", {s.kcg()}), 0);
    EXPECT_EQ(number(conn, "select sum(dolguva)-sum(pobaruva) from gkniga where kcg=?", {s.kcg()}), 0);
    EXPECT_EQ(number(conn, "select count(*) from gkniga where kcg=?", {s.kcg()}), 17);

    // The VAT book's kinds are there, and its fill from the goods documents
    // lists the receipt and the invoice.
    books::Dm6Kvif& kvif = app::DM6->books.kvif;
    kvif.boxes = {true, true, true};
    app::DM1->shell.setWholeDocument(true);   // the operator's "whole document" tick
    for (auto [kind, faktura, amount] : {std::tuple{"vfd", "ВФ-1", 1390}, std::tuple{"ifd", "ИФ-1", 2360}}) {
        setBookKind(kind);
        kvif.openBook();
        const books::KvifRun filled =
            kvif.fillFromGoods(books::kvifGoodsSource(app::DM1->goodsinvoices), QDate(year, 1, 1), QDate(year, 12, 31));
        EXPECT_EQ(filled.rows, 1) << kind;
        EXPECT_EQ(text(conn, "select concat(faktura, ' ', round(iznos), ' ', round(ddv1)) from kvif_dok where vid_knig=?",
                       {QLatin1String(kind)}),
                  QStringLiteral("%1 %2 %3").arg(QString::fromUtf8(faktura)).arg(amount).arg(kind == QLatin1String("vfd") ? 180 : 360));
    }
    EXPECT_EQ(run().terminations(), 0);
}

} // namespace
