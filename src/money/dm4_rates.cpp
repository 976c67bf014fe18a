/*
 * Reads the bank's rates for two uses: a list of one currency's rates around a day, and a
 * day-by-day table of three currencies for a chart. The constructor prepares the queries and the
 * in-memory table; osvezi_kl opens the list, and fill rebuilds the table by running Qknbm3 once
 * per currency. The euro pass has to come first, because it creates the rows that the other two
 * passes look up by date.
 */
#include "money/dm4_rates.h"

#include "data/fields.h"

namespace kovra::money {

using core::Currency;
using data::F;
using data::FieldType;

Dm4Rates::Dm4Rates(data::Connection& conn) : m_conn(conn)
{
    Qknbm0.setObjectName(QStringLiteral("Qknbm0"));
    Qknbm0.setConnection(&conn);
    Qknbm0.setReadOnly(true);
    Qknbm0.setSql(QStringLiteral("select oznaka, valuta, drzava, nazivmak from knbm0 order by oznaka"));
    Qknbm1.setObjectName(QStringLiteral("Qknbm1"));
    Qknbm1.setConnection(&conn);
    Qknbm1.setReadOnly(true);
    Qknbm1.setSql(QStringList{QStringLiteral("select oznaka, datum, sreden from knbm1"),
                              QStringLiteral("where (oznaka=:oznaka) and (datum>=:d1)"),
                              QStringLiteral("order by datum limit 30")});
    // A start value that osvezi_kl replaces before it opens the list; :oznaka is not set because
    // the master source supplies it from the current row of Qknbm0.
    Qknbm1.setParam(QStringLiteral("d1"), QDate(2000, 1, 1));
    Qknbm1.setMasterSource(&DQknbm0);

    Qknbm3.setObjectName(QStringLiteral("Qknbm3"));
    Qknbm3.setConnection(&conn);
    Qknbm3.setReadOnly(true);
    Qknbm3.setSql(QStringList{QStringLiteral("select datum, sreden from knbm1"),
                              QStringLiteral("where (oznaka=:oznaka) and (datum>=:d1) and (datum<=:d2)"),
                              QStringLiteral("order by datum limit 365")});

    Mknbm.setObjectName(QStringLiteral("Mknbm"));
    Mknbm.addFieldDef(QStringLiteral("datum"), FieldType::Date);
    for (const char* f : {"v1", "v2", "v3"})
        Mknbm.addFieldDef(QLatin1String(f), FieldType::Currency);
    Mknbm.createTable();
    Mknbm.addIndex(QStringLiteral("datum"), QStringLiteral("datum"));
    Mknbm.setIndexName(QStringLiteral("datum"));
}

void Dm4Rates::osvezi_kl(const QDate& day)
{
    if (!Qknbm0.isActive())
        Qknbm0.open();
    Qknbm1.close();
    // The limit of 30 rows counts from d1, so d1 has to lie shortly before the day: with one rate
    // a day, the day itself is row 16.
    Qknbm1.setParam(QStringLiteral("d1"), day.addDays(-15));
    Qknbm1.open();
    Qknbm1.locate(QStringLiteral("datum"), day);
}

const QStringList& Dm4Rates::currencies()
{
    static const QStringList codes{QStringLiteral("EUR"), QStringLiteral("USD"), QStringLiteral("GBP")};
    return codes;
}

std::optional<Dm4Rates::Extremes> Dm4Rates::fill(const QDate& today)
{
    Mknbm.emptyTable();
    std::optional<Extremes> range;
    Mknbm.disableControls();
    struct Enable {
        data::MemTable& t;
        // Done in a destructor so that the controls come back on even when a query or a post
        // throws.
        ~Enable() { t.enableControls(); }
    } enable{Mknbm};
    for (int index = 1; index <= 3; ++index) {
        Qknbm3.close();
        Qknbm3.setParam(QStringLiteral("oznaka"), currencies().at(index - 1));
        Qknbm3.setParam(QStringLiteral("d1"), today.addDays(-200));
        Qknbm3.setParam(QStringLiteral("d2"), today);
        Qknbm3.open();
        const QString field = QStringLiteral("v%1").arg(index);
        for (Qknbm3.first(); !Qknbm3.eof(); Qknbm3.next()) {
            const QDate datum = F(Qknbm3, "datum")->asDate();
            const Currency sreden = F(Qknbm3, "sreden")->asCurrency();
            if (index == 1) {
                // The euro's row starts with all three rates at zero, so a day without a dollar or
                // pound rate keeps 0 there.
                Mknbm.append();
                F(Mknbm, "datum")->setAsDate(datum);
                for (const char* f : {"v1", "v2", "v3"})
                    F(Mknbm, f)->setAsCurrency({});
            } else if (Mknbm.locate(QStringLiteral("datum"), datum)) {
                Mknbm.edit();
            } else {
                continue;
            }
            Mknbm.fieldByName(field)->setAsCurrency(sreden);
            Mknbm.post();
            // The first stored rate seeds both ends, since a start at zero would hold the minimum
            // at 0: 61.5, 56.2 and 72.1 give 56.2 and 72.1. Rates skipped above do not count.
            if (!range)
                range = Extremes{sreden, sreden};
            range->min = std::min(range->min, sreden);
            range->max = std::max(range->max, sreden);
        }
        Qknbm3.close();
    }
    Mknbm.first();
    return range;
}

} // namespace kovra::money
