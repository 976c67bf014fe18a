#pragma once
// Warehouse kinds and what the warehouse form recommends for them: the kind
// letter of a warehouse code, its price basis, the display flags of a kind
// in a warehouse, and the kinds a new warehouse of each letter starts with.

#include <QString>
#include <QStringList>

namespace kovra::goods {

// The editing owner the warehouse rules require (the warehouse form).
constexpr int WarehouseFormOwner = 8;

// The first letter of a warehouse code: M warehouse, K consignment, P shop,
// U services, S service.
QString warehouseKind(const QString& mag);

struct PriceBasis {
    int soddv = 0;
    int cgrupa = 0;
};
// A wholesale warehouse keeps purchase prices without VAT; every other kind
// the first item price with VAT.
PriceBasis priceBasisFor(const QString& kindLetter);

// The recommended display flags f1..f9 of kind `dok` in warehouse `mag`, as
// nine digits.
QString vratipravilo(const QString& mag, const QString& dok);

// The kinds "Активирај препорачани" gives a warehouse, by its code.
QStringList recommendedKinds(const QString& mag);

} // namespace kovra::goods
