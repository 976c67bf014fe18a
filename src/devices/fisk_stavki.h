#pragma once
// One fiscal receipt as every receiver takes it: six parallel arrays of 201
// slots (item texts, second texts, tax codes, quantities, prices, discounts)
// and the index of the last filled slot, -1 for none. A regular receipt
// also carries the cash and card amounts, which travel beside the arrays.

#include "core/currency.h"

#include <QString>

#include <array>

namespace kovra::devices {

struct FiskStavki {
    static constexpr int kSlots = 201;

    std::array<QString, kSlots> texts;      // item texts, as the workstation's code page carries them
    std::array<QString, kSlots> second;     // a per-line mark whose meaning depends on the kind
    std::array<qint32, kSlots> tax{};       // tax group: a character code or a number
    std::array<core::Currency, kSlots> qty;
    std::array<core::Currency, kSlots> price;
    std::array<core::Currency, kSlots> discount;
    int last = -1;

    bool empty() const { return last < 0; }
    int count() const { return last + 1; }
    // Fills the next slot; false, with nothing changed, when all are taken.
    bool append(const QString& text, const QString& secondText, qint32 taxCode, core::Currency quantity,
                core::Currency unitPrice, core::Currency discountPercent);
};

// The shortest decimal text of an amount (at most four decimals, no
// grouping) with `decimalPoint` as the separator: 4.5 -> "4,5" for ','.
QString amountText(core::Currency amount, QChar decimalPoint);
// amountText with every ',' made '.'.
QString sr(core::Currency amount, QChar decimalPoint);
// sr, with ".00" appended when it holds no '.': 4 -> "4.00", 4.5 -> "4.5".
QString srv(core::Currency amount, QChar decimalPoint);

// What the workstation's code page (Windows-1251) can carry of `text`:
// every other character becomes '?'.
QString ansi(const QString& text);

} // namespace kovra::devices
