#pragma once
// What every road starts from: a first start as a new bureau makes it (the
// installation's data, tenant 1 with its first client in the year, the
// administrator logged in), and documents typed into the material-records
// tabs as the operator types them.

#include "app/bootstrap.h"
#include "app/datamodules.h"
#include "app/installdata.h"
#include "data/editcontext.h"
#include "data/fields.h"
#include "data/sql.h"
#include "core/settings.h"
#include "devices/simulated_register.h"
#include "goods/dm1_goods.h"
#include "goods/f_vi.h"
#include "money/statement_import.h"
#include "money/statement_lines.h"
#include "money/statement_posting.h"
#include "money/statements.h"
#include "retail/dm1_retail.h"
#include "retail/f_vi_retail.h"
#include "sales/dm1_sales.h"
#include "support/program_run.h"
#include "support/scenario.h"
#include "support/statement_files.h"
#include "support/testdb.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QList>
#include <QVariantMap>

#include <gtest/gtest.h>

#include <functional>

namespace kovra::test::road {

class RoadStartTest : public test::ProgramTest {
protected:
    data::Connection& conn() { return test::db(); }

    // The first start in `year` on emptied tables: the installation's data,
    // tenant 1 with its first client, `beforeLogin` (the client's own
    // columns, say), the administrator logged in with the dialogs recorded;
    // `s` the session, `sub` the first voucher subgroup of group 1.
    void firstStart(int year, const std::function<void()>& beforeLogin = {})
    {
        test::wipeTables(conn());
        test::Scenario(conn()).goodsKinds();
        app::loadInstallData(conn());
        first = app::bootstrapInstallation(conn(), run().workDir(), year);
        if (beforeLogin)
            beforeLogin();
        run().createForms();
        ASSERT_TRUE(run().startAndLogIn(first.adminName, first.adminPassword.toLower()));
        dialogs().recordMessages();
        s = app::DM1->shell.session();
        ASSERT_EQ(s.godina, year);
        sub = conn().scalar(data::Sql("select min(podgrupa_kn) from gkniga3 where knig=? and grupa_kn=1", {s.knig})).toString();
        ASSERT_FALSE(sub.isEmpty());
    }

    // The operator's warehouse and kind of a tab, as its boxes write them
    // into the session record.
    static void sessionColumns(const QVariantMap& values)
    {
        data::Query& comp = app::DM1->shell.Qcomp;
        comp.edit();
        for (auto it = values.cbegin(); it != values.cend(); ++it)
            comp.fieldByName(it.key())->setAsString(it.value().toString());
        comp.post();
    }
    // A column typed into the lines grid of `ds`.
    static void type(data::Dataset& ds, const char* field, const QString& value)
    {
        data::FieldSelection typed(ds, QLatin1String(field));
        ds.fieldByName(QLatin1String(field))->setAsString(value);
    }

    struct TypedLine {
        const char* itemno;
        const char* kol0;
        const char* price = nullptr;   // a receipt's purchase price, an issue's selling price with VAT
        const char* cena3 = nullptr;   // a shop's retail price
        const char* rabatp = nullptr;  // an issue line's discount percent
    };
    struct Header {
        int firma = 0;
        QString faktura = {};
        QString orderno = {};
        QString mag2 = {};
        bool invoice = false;   // "Фактура" clicked: the kind's next invoice number
    };
    // A receipt of kind `dok` typed on the incoming tab: the number "Нов"
    // offers in warehouse `mag`, the header, each line's item, quantity,
    // purchase price and, in a shop, its retail price; the lines written
    // and the totals saved. Its key.
    static QString enterReceipt(const QString& mag, const QString& dok, QDate date, const Header& h,
                                const QList<TypedLine>& typed)
    {
        goods::Dm1Goods& goods = app::DM1->goods;
        sessionColumns({{"mag_vl", mag}, {"dok_vl", dok}});
        for (data::Query* q : {&goods.Qvlez2, &goods.Qvlez1, &goods.QList_vl, &goods.QMag_vl, &goods.Qdok_vl})
            q->close();
        for (data::Query* q : {&goods.QMag_vl, &goods.Qdok_vl})
            q->open();
        EXPECT_TRUE(goods.QMag_vl.locate(QStringLiteral("mag"), mag));
        EXPECT_TRUE(goods.Qdok_vl.locate(QStringLiteral("dok"), dok));
        goods.openIncoming(QString::number(goods.offerIncomingNumber().broj), true);
        EXPECT_TRUE(goods.Qvlez1.isActive());
        goods.Qvlez1.edit();
        if (h.firma)
            goods.Qvlez1.fieldByName(QStringLiteral("firma"))->setAsString(QString::number(h.firma));
        if (!h.faktura.isEmpty())
            goods.Qvlez1.fieldByName(QStringLiteral("faktura"))->setAsString(h.faktura);
        if (!h.orderno.isEmpty())
            goods.Qvlez1.fieldByName(QStringLiteral("orderno"))->setAsString(h.orderno);
        goods.Qvlez1.fieldByName(QStringLiteral("data"))->setAsDate(date);
        goods.Qvlapdate();
        const QString key = goods.Qvlez1.fieldByName(QStringLiteral("dokbroj1"))->asString();
        for (const TypedLine& l : typed) {
            goods.Qvlez2.append();
            type(goods.Qvlez2, "itemno", QLatin1String(l.itemno));
            type(goods.Qvlez2, "kol0", QLatin1String(l.kol0));
            if (l.price)
                type(goods.Qvlez2, "cena01", QLatin1String(l.price));
            if (l.cena3)
                type(goods.Qvlez2, "cena3", QLatin1String(l.cena3));
            goods.Qvlez2.post();
        }
        goods.applyIncomingLines();
        goods.QVlez2_total();
        goods.Qvlapdate();
        return key;
    }

    // An issue of kind `dok` typed on the outgoing tab the same way: each
    // line's item, quantity, selling price with VAT and discount; the
    // warehouse price is the line rules'. Its key.
    static QString enterIssue(const QString& mag, const QString& dok, QDate date, const Header& h,
                              const QList<TypedLine>& typed)
    {
        goods::Dm1Goods& goods = app::DM1->goods;
        sales::Dm1Sales& salesPart = app::DM1->sales;
        sessionColumns({{"mag_iz", mag}, {"dok_iz", dok}});
        for (data::Query* q : {&goods.Qizlez2, &goods.Qizlez1, &goods.QList_iz, &goods.Qmag_iz, &goods.Qdok_iz})
            q->close();
        for (data::Query* q : {&goods.Qmag_iz, &goods.Qdok_iz})
            q->open();
        EXPECT_TRUE(goods.Qmag_iz.locate(QStringLiteral("mag"), mag));
        EXPECT_TRUE(goods.Qdok_iz.locate(QStringLiteral("dok"), dok));
        EXPECT_TRUE(salesPart.openIssue(QString::number(salesPart.offerIssueNumber().broj), true));
        goods.Qizlez1.edit();
        if (h.firma)
            goods.Qizlez1.fieldByName(QStringLiteral("firma"))->setAsString(QString::number(h.firma));
        if (!h.mag2.isEmpty())
            goods.Qizlez1.fieldByName(QStringLiteral("mag2"))->setAsString(h.mag2);
        goods.Qizlez1.fieldByName(QStringLiteral("data"))->setAsDate(date);
        salesPart.Qizapdate();
        if (h.invoice) {
            EXPECT_GT(salesPart.nextInvoice(), 0);
        }
        const QString key = goods.Qizlez1.fieldByName(QStringLiteral("dokbroj1"))->asString();
        for (const TypedLine& l : typed) {
            goods.Qizlez2.append();
            type(goods.Qizlez2, "itemno", QLatin1String(l.itemno));
            type(goods.Qizlez2, "kol0", QLatin1String(l.kol0));
            if (l.price)
                type(goods.Qizlez2, "cena0", QLatin1String(l.price));
            if (l.rabatp)
                type(goods.Qizlez2, "rabatp", QLatin1String(l.rabatp));
            goods.Qizlez2.post();
        }
        salesPart.applyIssueLines();
        goods.QIzlez2_total();
        salesPart.Qizapdate();
        return key;
    }

    // A bill of `kol0` × `itemno` at `price` in shop `shop` on day `day`
    // ("dd-MM-yy", till 1), sent to a simulated register over its line:
    // the day opened, the bill's total before it went, and what the register
    // printed.
    struct ShopBill {
        retail::Dm1Retail::DayOpening day;
        core::Currency total;
        std::vector<devices::protocol::Request> receipts;
    };
    ShopBill sellOnRegister(const QString& shop, const QString& day, const char* itemno, const char* price,
                            const char* kol0)
    {
        ShopBill out;
        devices::SimulatedRegister reg;
        devices::SimulatedRegisterServer registerLine(reg);
        core::Settings::instance().setValue(QStringLiteral("fiscal.port.2"), registerLine.address());
        sessionColumns({{"prod_mp", shop}, {"kasa2", "1"}, {"vidfisk", "S"}, {"port", "2"}});
        retail::Dm1Retail& retail = app::DM1->retail;
        out.day = retail.activateDay({day, QStringLiteral("1")});
        EXPECT_EQ(out.day.outcome, retail::Dm1Retail::DayOutcome::Opened) << qPrintable(out.day.message);
        EXPECT_GT(retail.nextBill(), 0);
        if (retail.Qpblok.isEmpty())
            retail.Qpblok.append();
        else
            retail.Qpblok.edit();
        type(retail.Qpblok, "itemno", QLatin1String(itemno));
        type(retail.Qpblok, "staracena", QLatin1String(price));
        type(retail.Qpblok, "kol0", QLatin1String(kol0));
        retail.Qpblok.post();
        out.total = retail.Qdok3.fieldByName(QStringLiteral("vkupno2"))->asCurrency();
        retail::RetailTab* till = goods::f_vi->findChild<retail::RetailTab*>();
        EXPECT_NE(till, nullptr);
        if (till) {
            EXPECT_TRUE(till->smetka_na_fisk()) << qPrintable(dialogs().messages().join(u'\n'));
        }
        out.receipts = reg.receipts();
        core::Settings::instance().setValue(QStringLiteral("fiscal.port.2"), QString());
        return out;
    }

    // A line of a bank statement: the partner's name as the bank writes it,
    // paid out, received, the partner's bank account and the purpose.
    struct Payment {
        QString name;
        qint64 out = 0;
        qint64 in = 0;
        QString account;
        QString purpose;
    };
    // The client's bank account `own`; the bank's statement files of day
    // `ymd` ("yyyy-MM-dd") with `payments` imported as the "Изводи" window
    // imports them, the lines finding their partners by the counter
    // accounts, and posted into voucher `nalog` with `choices`.
    void postStatement(const QString& own, const QString& ymd, const QList<Payment>& payments, const QString& nalog,
                       const money::PostingChoices& choices)
    {
        conn().exec(data::Sql("update clients set cl_smetka1=? where knig=? and client=?", {own, s.knig, s.client}));
        QTemporaryDir folder;
        qint64 out = 0, in = 0;
        QString lines;
        for (const Payment& p : payments) {
            out += p.out;
            in += p.in;
            lines += test::komercijalnaLine(own, p.name, p.out, test::zeros(p.in, 16), ymd, QStringLiteral("930"),
                                            p.account, p.purpose) +
                QStringLiteral("\r\n");
        }
        QFile headers(QDir(folder.path()).filePath(QStringLiteral("0001.300")));
        ASSERT_TRUE(headers.open(QIODevice::WriteOnly));
        headers.write(test::komercijalnaHeader(own, 1, ymd, out, in).toUtf8() + "\r\n");
        headers.close();
        QFile entries(QDir(folder.path()).filePath(QStringLiteral("0002.300")));
        ASSERT_TRUE(entries.open(QIODevice::WriteOnly));
        entries.write(lines.toUtf8());
        entries.close();
        money::StatementTables tables;
        money::StatementPartners partners(conn(), [] { return app::DM1->shell.session(); });
        partners.load();
        money::StatementLineRules lineRules(tables, partners);
        money::StatementImport import(tables);
        EXPECT_EQ(import.run(folder.path()), 0);
        ASSERT_EQ(tables.Mizvod2.recordCount(), payments.size());
        money::StatementPosting(conn(), s).post(nalog, money::StatementSet::of(tables), choices);
    }

    app::BootstrapResult first;
    data::Session s;
    QString sub;   // the client's first voucher subgroup
};

} // namespace kovra::test::road
