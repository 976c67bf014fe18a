#pragma once
// The buy-off's printouts (layouts in reports/goods/): the statement, the
// buy-off note and the apple buy-off contract of the open note, and the
// period's notes, goods bought and buy-off register. Each fills its layout
// and gives the prepared pages; the window previews them.

#include "data/dataset.h"
#include "report/prepared.h"
#include "report/report.h"

namespace kovra::goods {

// The print record (f_reps.Mtemp) and the client's name.
struct BuyOffPrint {
    QString klient;
    QString opis1;                  // the note's goods, or the period
    QString opis2;                  // the register's kind
    int color1 = 0;                 // the apple contract's years
    int color2 = 0;
    report::Translator translator;  // the session language's texts
};

// The note's goods as the statement and the note print them: every line's
// opis2 followed by ", ", in line order.
QString buyOffGoodsText(data::Dataset& lines);

// "frxRotk_izj", "frxRotk_bel", "frxRotk_jab": the note (vlez1, vlez2) and
// its partner (firmi).
report::PreparedReport printBuyOffNote(const QString& layout, const data::Dataset& header, const data::Dataset& lines,
                                       const data::Dataset& partner, const BuyOffPrint& p);
// "frxRQotkup1", "frxRQotkup5", "frxRQotkup4" over their overview (otkup).
report::PreparedReport printBuyOffPeriod(const QString& layout, const data::Dataset& rows, const BuyOffPrint& p);

} // namespace kovra::goods
