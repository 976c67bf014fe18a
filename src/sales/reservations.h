#pragma once
// Reservations while an issue is written (the outgoing sub-tabs "Резерв."
// and "Порачки"): the reserving lines that belong to the issue (its buyer,
// work order or shop) and the item's other reservations, the release of
// reservations by the issued quantities, the take-over of reserved lines
// into the issue, and the warehouse's undelivered reservations with their
// lines and their cancelling.
//
// A reservation line is a line of an offer or order (kol0 > 0) of the
// session's client-year and the warehouse whose header has rezerv 1
// or whose kind reserves (dok.rez 1), valid (valuta2) today or later.

#include "core/currency.h"
#include "data/connection.h"
#include "data/query.h"

#include <QList>
#include <QString>

#include <functional>

namespace kovra::shell { class Dm1Shell; }
namespace kovra::goods { class Dm1Goods; }

namespace kovra::sales {

class Dm1Offers;
class Dm1Sales;

class Reservations {
public:
    Reservations(data::Connection& conn, shell::Dm1Shell& shell, goods::Dm1Goods& goods, Dm1Sales& sales,
                 Dm1Offers& offers);

    // The own list is Dm1Sales's Qrez_list (the quantity rule reads it too).
    data::DataSource DQrez_list;
    data::Query Qrez_drugi;   // the current line's item: reservations not belonging to the issue
    data::DataSource DQrez_drugi{&Qrez_drugi};
    data::Query Qpon2;        // the warehouse's reserving offers and orders (rezerv 1)
    data::DataSource DQpon2{&Qpon2};
    data::Query Qpon3;        // the lines of Qpon2's document
    data::DataSource DQpon3{&Qpon3};

    // Whether the sub-tab "Резерв." is the active one: the lists are read
    // only then.
    std::function<bool()> shown;

    // The own list reopened from the current issue (buyer, or -1 when it
    // has none; work order and shop, or "-1-"), then the other list.
    void refresh();
    // The other list for the current issue line's item (the buyer counts
    // as -1 also when the issue has a work order).
    void refreshOthers();

    // "Ослободи од Резервација !!!": each issue line's quantity released
    // from the own reservations of its item (or from its other ones), in
    // date order, a reservation line never below 0, all in one transaction
    // through the offer lines' rules; lines whose reservation is gone are
    // skipped. `progress` gets each item. The quantity released.
    core::Currency releaseOwn(const std::function<void(const QString&)>& progress = {});
    core::Currency releaseOthers(const std::function<void(const QString&)>& progress = {});

    // "Превземи селекција" / "Превз. сите": the own list's rows at `rows`
    // (all rows when empty) as new issue lines of their item and quantity,
    // as typed into the quantity column. How many lines.
    int takeRows(QList<int> rows);

    // The offers tab on the reservation of the list's current row: its
    // kind, its document, its line; whether all three were found.
    bool showReservation(const data::Dataset& list);

    // "Рефреш" of "Порачки": Qpon2 and Qpon3 reopened on the issue's
    // client-year and the outgoing warehouse, Qpon3 on its last line.
    void refreshOrders();
    // "Пренеси артикли": after `take` took each line of Qpon3 into the
    // issue, the dok_por and broj_por name the reservation; the
    // header written. Whether there was a reservation.
    bool markTaken();
    // "Поништи резервација": the selected reservation's rezerv 0, written
    // through the offers' header; the list read again. Whether it was.
    bool cancelReservation();

private:
    struct Belonging {
        int firma = -1;
        QString orderno, datafak;
    };
    Belonging belonging(bool partnerOnlyWithoutWorkOrder) const;
    bool ready() const;
    core::Currency release(bool own, const std::function<void(const QString&)>& progress);
    // The offers tab's chain on (dok, dokbroj1, broj) and its line iddok2.
    bool locateReservation(const QString& dok, const QString& dokbroj1, qint64 broj, qint64 iddok2);

    data::Connection& m_conn;
    shell::Dm1Shell& m_shell;
    goods::Dm1Goods& m_goods;
    Dm1Sales& m_sales;
    Dm1Offers& m_offers;
};

} // namespace kovra::sales
