#pragma once
// Minimum stock and procurement: the items of the client's product group
// whose stock in a warehouse is missing or below their minimum (minkol), put
// into the current order or issue, and the purchases from a partner over
// the client-year's receipts, with the warehouse's stock, reservations and
// minimum, copied into the current order.

#include "data/connection.h"
#include "data/query.h"

#include <QList>
#include <QString>

#include <functional>

namespace kovra::shell { class Dm1Shell; }

namespace kovra::sales {

class MinimumStock {
public:
    MinimumStock(data::Connection& conn, shell::Dm1Shell& shell);

    // itemno, kolicina, opis_item, em, grp, zbirno, minkol; by grp, zbirno.
    data::Query Qminimalna;
    data::DataSource DQminimalna{&Qminimalna};
    // Per item of the partner's receipts: itemno, opis_item, em, kol0,
    // cena02, the latest data, zbirno, the warehouse's kolicina, rezerv and
    // the item's minkol; by grp, zbirno, itemno.
    data::Query Qnabaveno;
    data::DataSource DQnabaveno{&Qnabaveno};

    // The warehouse's options the list reads.
    struct Warehouse {
        QString mag;
        int f_imacena = 0;   // only items priced in the warehouse's price group
        int cgrupa = 0;      // the price group: cena1..cena5
    };
    // The list reopened for warehouse `w` ("postavi_minimalna"): with
    // f_imacena 1 and a price group 1 to 5, only items with a price above 0
    // in that group's column.
    void postavi_minimalna(const Warehouse& w);
    // The warehouse's options read from mag.
    Warehouse warehouse(const QString& mag);

    // "Сите" (every listed item) or the double click (the list's current
    // one): each item not among `lines` yet appended to them with its code
    // only and posted. How many were appended.
    int addListed(data::Dataset& lines, bool all);

    // "Освежи": the purchases of partner `firma` for warehouse `mag` from 1
    // January of the year before the session's to 31 December of the
    // session's; nothing without a partner (the list stays). Whether it was
    // reopened.
    bool refreshPurchases(int firma, const QString& mag);
    // "Пренеси селекција": the purchases' rows at `rows` whose item is not
    // among `lines` appended with their code and posted. How many.
    int addPurchases(data::Dataset& lines, const QList<int>& rows);

private:
    data::Connection& m_conn;
    shell::Dm1Shell& m_shell;
};

} // namespace kovra::sales
