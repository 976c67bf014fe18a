#pragma once
// The printed periodic count (frxRkusvis, reports/goods/): the comparison
// per item group with group totals, each item's serial numbers under it,
// the totals and the counting committee.

#include "goods/inventory/count.h"
#include "report/prepared.h"

#include <QDate>
#include <QString>

namespace kovra::goods {

// What the report's title shows beside the comparison.
struct CountTitle {
    QString mag;
    QString mag_opis;
    QDate data;
    QString klient;     // the client's name
    int godina = 0;
    QString mesto;      // the client's place
    QString oznaka1;    // the client's document marks
    QString oznaka2;
};

report::PreparedReport countReport(const CountComparison& c, const CountTitle& t);

} // namespace kovra::goods
