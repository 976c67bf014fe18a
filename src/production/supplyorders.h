#pragma once
// Purchasing a production plan's materials from the offers and orders tab.
// A plan document is an order-kind document (dok1/dok2) whose header names
// a work-order kind (rn_vid) and a plan number (plan_broj). From it:
//
// - the plan's material needs come into its lines (a material already
//   there is left as it stands, even when the need changed);
// - one supplier order per supplier of its lines (nb2): "pord" for a
//   supplier of the home country ("807") or without a country, "poren"
//   otherwise, found again by supplier and orderno "SUPPLYING " + the plan
//   document's number, so a second run updates the same orders (lines
//   matched by item and description take the new figures, new items are
//   appended, the others stay); lines without a supplier go into one order
//   of partner 0;
// - the plan's reservation ("rez", orderno "Plan " + plan number): one line
//   per item with the summed quantity to reserve (cena3);
// - up to three scheduled deliveries per line (kol_p1..3, data_p1..3).
//
// Every operation is one unit of the transaction runner: the plan
// document's header is read with a locking read, and every row is written
// through goods::Documents under the offers' write rule (the materials
// right, the business year, posted documents refused).

#include "core/currency.h"
#include "data/connection.h"
#include "data/session.h"

#include <QDate>
#include <QString>

namespace kovra::production {

using core::Currency;

class SupplyOrders {
public:
    SupplyOrders(data::Connection& conn, const data::Session& session);

    // The order key of a plan document and the reservation key of a plan.
    static QString orderKey(qint64 planBroj) { return QStringLiteral("SUPPLYING ") + QString::number(planBroj); }
    static QString reservationKey(int plan_broj) { return QStringLiteral("Plan ") + QString::number(plan_broj); }
    // The order kind of a supplier's country code, and the text the order
    // asks the supplier with.
    static QString orderKind(const QString& drz_sif);
    static QString confirmationText(const QString& dok);
    // What "Количина" proposes for the third delivery: the quantity to order
    // less the first two deliveries (negative when they exceed it).
    static Currency remainingQuantity(Currency kol_por, Currency kol_p1, Currency kol_p2);

    // "Превземи сировини": nothing for a plan document without a plan
    // number; a header without a kind takes `kind` first. Every material
    // of the plan's orders (lines with a quantity, not marked bm) that has
    // no line yet gets one with its note and summed quantity. How many
    // lines were added.
    int takeMaterials(const QString& planDokbroj1, const QString& kind);

    // "Генерирај нарачки": the supplier orders of the plan document's lines
    // with a quantity to order. How many orders were made or updated.
    struct Generated {
        int orders = 0;
        int created = 0;
        int lines = 0;   // lines written (updated or appended)
    };
    Generated generateOrders(const QString& planDokbroj1);

    // "За резерв.": the plan's reservation; false (nothing written) when no
    // line has a quantity to reserve.
    bool reserve(const QString& planDokbroj1);

    // Delivery `which` (1..3) of line `iddok2`: its quantity and date.
    // Nothing for a quantity of 0 or less; an invalid date is refused
    // (core::KovraError "Невалиден датум !") before anything is written.
    bool recordDelivery(qint64 iddok2, int which, Currency kol, const QDate& date);
    // "Спроведи Дата во сите редови": every line's quantity to order as its
    // first delivery on `date`; nothing for a quantity of 0 or less. How
    // many lines.
    int scheduleAll(const QString& dokbroj1, Currency kol, const QDate& date);

private:
    data::Connection& m_conn;
    const data::Session& m_session;
};

} // namespace kovra::production
