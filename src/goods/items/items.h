#pragma once
// The item register (table parts with its OEM numbers and colour/size
// barcodes): the code rules, the keys and search column every item row
// carries, the guards of the item form's switches and the f02 right, and
// the writes that take a code or remove an item. The item datasets of DM1
// and every other writer of items go through it.

#include "core/currency.h"
#include "core/errors.h"
#include "data/connection.h"
#include "data/guard.h"
#include "data/session.h"
#include "data/sql.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace kovra::goods {

// The item form's edit switches, which the item rules read.
struct ItemSwitches {
    bool mozeKorekcija = false;   // "Може корекција"
    bool mozeNov = false;         // "Може нов"
};

// Why an item change was refused; the data stay as they were.
struct ItemRefusal {
    enum class Shown { Silent, Status, Message };
    Shown shown = Shown::Silent;
    QString text;
};

// The texts of the item rules.
inline const QString kNoRightText = QStringLiteral("Немате овластување за промена");
inline const QString kNoGroupText = QStringLiteral("Прво означи група на производи !");
inline const QString kHasMovementText = QStringLiteral("Недозволено бришење, артиклот има промет");

// The stored form of a typed code: search key, trimmed, at most 20
// characters.
QString itemCodeKey(const QString& typed);
// The number of the code's leading digits (at most the first 8 examined):
// "00127A" 127, "A12" 0.
int numitemOf(const QString& code);
// A scale's weight barcode: "22", the item code in characters 3..7 (a
// number, so leading zeros go; "0" when not one), the weight in grams in
// characters 8..12 as a quantity in kilograms (0 when not a number). None
// for a text not starting with "22" or of at most 10 characters.
struct ScaleBarcode {
    QString itemno;
    core::Currency kol;
};
std::optional<ScaleBarcode> scaleBarcode(const QString& typed);
// The search column: name and code, description, what the item fits.
QString zbirnoOf(const QString& opis_item, const QString& itemno, const QString& descr_item, const QString& vozilo);

// The rule of every write of items and their details (OEM numbers,
// barcodes, suppliers, product groups): the goods right; items outlive
// years.
data::WriteRule itemRule(const data::Session& s);

// A refusal raised by a register write; nothing was written.
class ItemRefused : public core::KovraError {
public:
    explicit ItemRefused(ItemRefusal r) : core::KovraError(r.text), m_refusal(std::move(r)) {}
    const ItemRefusal& refusal() const { return m_refusal; }

private:
    ItemRefusal m_refusal;
};

class ItemRegister {
public:
    ItemRegister(data::Connection& conn, const data::Session& session);

    // Guards. Every one needs the live server and a session that may write;
    // a missing f02 right is the status text when the switch was ticked.
    std::optional<ItemRefusal> editRefusal(const ItemSwitches& sw) const;
    // Also a code in the code box and a chosen product group.
    std::optional<ItemRefusal> insertRefusal(const ItemSwitches& sw, const QString& codeBox, const QString& grp) const;
    // OEM numbers, colour/size barcodes, suppliers and product groups.
    std::optional<ItemRefusal> detailRefusal(const ItemSwitches& sw) const { return editRefusal(sw); }

    struct NewItem {
        QString itemno;   // already in stored form
        QString grp;
        QString em;       // kept when not empty
        QString unt;
        bool neddv = false;   // the client pays no VAT: tariff 0
    };
    // Inserts the item with its keys and defaults; false when the code is
    // taken (the unique key on citemno), nothing written. Guards first.
    bool create(const ItemSwitches& sw, const QString& codeBox, const NewItem& item);
    // The highest numitem of the item group.
    int highestNumitem() const;
    bool exists(const QString& itemno) const;
    // "+1": the first free code after the group's highest number (up to 101
    // tries), created when "Може нов" is ticked. A code another workstation
    // takes meanwhile moves on to the next. Empty when none was free.
    QString nextFreeCode(const ItemSwitches& sw, NewItem item);

    // Removes the item with its OEM numbers and colour/size barcodes in one
    // transaction; refused (ItemRefused) without the switch and right, or
    // while any document line of the tenant has the item.
    void remove(const ItemSwitches& sw, const QString& citemno);
    bool hasMovement(const QString& citemno) const;

    // Puts the items `itemnos` (codes as stored) into the product group
    // `grp`, first adding the group named `name` when the tenant's product
    // groups lack it (an existing group keeps its name); one transaction.
    // Refused (ItemRefused) without the switch and right.
    void assignGroup(const ItemSwitches& sw, const QString& grp, const QString& name, const QStringList& itemnos);

    // An item another program's list brings, inside the caller's
    // transaction: created when the code is new (with the keys and defaults
    // of `create`), and either way given the name, price cena1, product
    // group and VAT tariff 1. Passes the item rule first.
    struct TakenOverItem {
        QString itemno;   // already in stored form
        QString opis_item;
        core::Currency cena1;
        QString grp;
    };
    void takeOver(data::Connection& c, const TakenOverItem& item) const;

    // A picked item counts one more pick: bookkeeping of the register's
    // use, which needs no right.
    void raiseSearchRate(const QString& citemno);

    QString citemno(const QString& itemno) const { return m_session.citemno(itemno); }
    const data::Session& session() const { return m_session; }
    QString cgrp(const QString& grp) const { return m_session.kn_pgr() + u'#' + grp; }

private:
    // The insert of a new item (its code in stored form) with its keys and
    // defaults, its name and price cena1.
    data::Sql newItemInsert(const NewItem& item, const QString& opis_item, core::Currency cena1) const;

    data::Connection& m_conn;
    data::Session m_session;
};

} // namespace kovra::goods
