#pragma once
// What the road tests share: the partners' and the client's bank accounts,
// amounts written as text, a voucher's lines and a document header's
// figures as the database holds them.

#include "core/currency.h"
#include "data/connection.h"
#include "data/sql.h"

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

} // namespace kovra::test::road
