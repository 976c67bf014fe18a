#pragma once
// The work-order desk's own writes: orders made from a number box, plans
// and their orders, the plan grid's state toggles, product and customer of
// a plan row, the currency mark, a sub-order of a main order and the files
// linked to an order (dok_link rows keyed by the order's corderno). Each is
// one unit of the transaction runner after the write guard and the
// work-order change guard (a new order: "Може нов" and the right).

#include "core/currency.h"
#include "data/connection.h"
#include "data/session.h"
#include "production/workorders.h"

#include <QString>
#include <QStringList>
#include <QVariantMap>

namespace kovra::production {

// What a number box did with its text.
struct NumberBoxResult {
    enum Outcome { Nothing, Found, Created } outcome = Nothing;
    QString corderno;
};

class OrderDesk {
public:
    OrderDesk(data::Connection& conn, const data::Session& session, const ChangeSwitches& switches);

    // The number "Нов" proposes: the kind's highest number + 1, 1 when
    // there is none (nothing reserves it: creating takes it under lock).
    int proposedNumber(const QString& rn_vid);

    // A number box left with `text`: a text that is not a positive whole
    // number does nothing; an existing number of the kind is found; another
    // one, with "Може нов" and unless it is the current order's, is made
    // (in the session's current plan `plan_broj`).
    NumberBoxResult numberBox(const QString& rn_vid, const QString& text, int currentNorderno, int plan_broj);

    // "Нов налог": an order with the next number in plan `plan_broj`.
    QString newOrderInPlan(const QString& rn_vid, int plan_broj);
    // "Нов план": the kind's highest plan + 1 (claimed under the plans'
    // turn), with its first order. The plan number; the order in `corderno`.
    int newPlan(const QString& rn_vid, QString* corderno = nullptr);

    // The plan grid's "Спр", "ВоП" and "Акт": spremen, pusten or aktiven
    // 1 → 0, anything else → 1. The new value.
    int toggle(const QString& corderno, const QString& flag);
    // A product chosen for a plan row: refused (false) when another order
    // of the plan has it.
    bool setPlanProduct(const QString& corderno, const QString& itemno);
    // Customer of an order (the partner search's choice).
    void setPartner(const QString& corderno, int firma);
    // Product of an order from the order page (no plan test).
    void setProduct(const QString& corderno, const QString& itemno);

    // "ден/eur": the next currency mark; the new one.
    QString cycleCurrency(const QString& corderno);

    // The order page's general data: the columns named (objekt, notes,
    // dates, version, planned quantity, main order, sub-order, code in the
    // material records, state flags) as typed. Unknown columns are refused.
    void saveGeneral(const QString& corderno, const QVariantMap& values);

    // A state box of the service page ("Активен", "Завршен сервис",
    // "Предаден на клиент", "Интер/Гаран": aktiven, spremen, pusten, fp1)
    // saved past the window's "Може промени" and the closed order's refusal
    // for this one field; the right and the author rule still hold. Other
    // columns are refused.
    void setStateBox(const QString& corderno, const QString& flag, bool on);
    // A vehicle taken into an order (a last year's job, "Копирај во нов
    // налог"): customer, vehicle, registration and chassis in one write.
    struct Vehicle {
        int firma = 0;
        QString objekt;
        QString porackakup;
        QString opismodel;
    };
    void takeVehicle(const QString& corderno, const Vehicle& v);

    // "+1": a sub-order of the current order's main order with the next
    // sub-order number, its code in the material records and customer.
    // Nothing (empty) without a main order, without a numbered sub-order
    // or without "Може нов".
    QString addSubOrder(const QString& corderno);

    // "Поврзи фајлови": a link row for every path the order does not link
    // yet (each path once); how many were added.
    int linkFiles(const QString& corderno, const QStringList& paths);

private:
    data::Connection& m_conn;
    const data::Session& m_session;
    const ChangeSwitches& m_switches;
};

} // namespace kovra::production
