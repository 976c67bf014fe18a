#pragma once
// What the road tests share: the partners' and the client's bank accounts,
// amounts written as text, a voucher's lines and a document header's
// figures as the database holds them.

#include "app/reference.h"
#include "core/currency.h"
#include "data/connection.h"
#include "data/session.h"
#include "data/sql.h"

#include <QDir>
#include <QFile>
#include <QStringList>

#include <gtest/gtest.h>

#include <initializer_list>

namespace kovra::test::road {

// The partners' bank accounts, as their payments name them, and the client's own.
inline const QString SupplierAccount = QStringLiteral("210000000055555");
inline const QString BuyerAccount = QStringLiteral("250000000056565");
inline const QString OwnAccount = QStringLiteral("300000000012345");

inline core::Currency cur(const char* v)
{
    return core::Currency::fromString(QString::fromLatin1(v));
}

// A voucher's lines as "account partner debit credit", in line order.
inline QStringList voucherLines(data::Connection& c, const QString& nalog)
{
    QStringList out;
    auto rs = c.query(data::Sql("select konto, firma, dolguva, pobaruva from gkniga where nalog=? order by red", {nalog}));
    while (rs.next())
        out << QStringLiteral("%1 %2 %3 %4")
                   .arg(rs.text(0))
                   .arg(rs.value(1).toInt())
                   .arg(rs.value(2).value<core::Currency>().toString(2), rs.value(3).value<core::Currency>().toString(2));
    return out;
}

// The VAT book's rows of kind `vid_knig` as "invoice amount VAT18 VAT5", by invoice.
inline QStringList vatBookRows(data::Connection& c, const QString& vid_knig)
{
    QStringList rows;
    auto rs = c.query(data::Sql("select faktura, iznos, ddv1, ddv2 from kvif_dok where vid_knig=? order by faktura",
                                {vid_knig}));
    while (rs.next()) {
        QStringList r{rs.text(0)};
        for (int i = 1; i < 4; ++i)
            r << rs.value(i).value<core::Currency>().toString(2);
        rows << r.join(u' ');
    }
    return rows;
}

// A column of a goods document's header.
inline core::Currency headerColumn(data::Connection& c, const char* name, const QString& dokbroj1)
{
    return c.scalar(data::Sql(QStringLiteral("select %1 from dok1 where dokbroj1=?").arg(QLatin1String(name)), {dokbroj1}))
        .value<core::Currency>();
}

// A header's columns against their figures.
struct Figure {
    const char* column;
    const char* value;
};
inline void expectFigures(data::Connection& c, const QString& dokbroj1, std::initializer_list<Figure> figures)
{
    ASSERT_FALSE(dokbroj1.isEmpty());
    for (const Figure& f : figures)
        EXPECT_EQ(headerColumn(c, f.column, dokbroj1), cur(f.value)) << f.column << ' ' << qPrintable(dokbroj1);
}

// The shop's receipt of both roads: 5 × A1 at 80.00 from the supplier's
// invoice ВФ-2, to be sold at 118.00 with 18 % VAT.
inline void expectShopReceiptFigures(data::Connection& c, const QString& dokbroj1)
{
    expectFigures(c, dokbroj1, {{"osn1", "400"},          // 5 × 80.00
                                {"ddv1", "72"},           // 18 % of 400
                                {"pobaruva_f", "472"},    // owed to the supplier: 400 + 72
                                {"dolguva_m1", "590"},    // into the shop at selling price: 5 × 118.00
                                {"ddv01", "90"},          // the VAT in the selling value: 590 × 18 / 118
                                {"v6690", "100"}});       // the margin: 590 − 400 − 90
}

// The month's pay rows as "gross pension health unemployment additional
// exemption tax net", by employee code.
inline QStringList payRows(data::Connection& c, const data::Session& s)
{
    QStringList rows;
    auto rs = c.query(data::Sql("select bruto, pio, fzo, vrab, pvrd, oslob, pdn, neto from platan2"
                                " where knig=? and client=? and godina=? order by sifra",
                                {s.knig, s.client, s.godina}));
    while (rs.next()) {
        QStringList r;
        for (int i = 0; i < 8; ++i)
            r << rs.value(i).value<core::Currency>().toString(2);
        rows << r.join(u' ');
    }
    return rows;
}

// The road's payroll month of two employees, 400 and 350 points: a whole
// month's work (176 hours, the month's hours) at points × 100;
// contributions 28 % of gross (pension 18.8, health 7.5, unemployment 1.2,
// additional 0.5: the gross is above the minimum base of half the average
// pay, 30,000); income tax 10 % of gross less contributions less the
// exemption; net the rest.
inline const QStringList RoadPayRows{
    // 400 × 100; 7520 + 3000 + 480 + 200 = 11200; (40000 − 11200 − 10000) × 10 % = 1880;
    // 40000 − 11200 − 1880
    QStringLiteral("40000.00 7520.00 3000.00 480.00 200.00 10000.00 1880.00 26920.00"),
    // 350 × 100; 6580 + 2625 + 420 + 175 = 9800; (35000 − 9800 − 10000) × 10 % = 1520;
    // 35000 − 9800 − 1520
    QStringLiteral("35000.00 6580.00 2625.00 420.00 175.00 10000.00 1520.00 23680.00")};

// January's published payroll amounts, loaded from a file as the
// administrator's tool loads them (the program ships none): an average pay
// of 60,000 and a tax exemption of 10,000. The rows loaded.
inline int loadRoadPayParameters(data::Connection& c, const QString& workDir)
{
    const QString path = QDir(workDir).filePath(QStringLiteral("pl_mpar.csv"));
    QFile published(path);
    if (!published.open(QIODevice::WriteOnly))
        return -1;
    published.write("godmes,mpp,dosl\n2026-01,60000,10000\n");
    published.close();
    return app::loadReferenceTable(c, QStringLiteral("pl_mpar"), path);
}

} // namespace kovra::test::road
