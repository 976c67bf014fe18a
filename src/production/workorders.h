#pragma once
// The work-order service: every write of work orders, their material and
// labour lines (rn_nalog, rn_sostav, rn_raka) goes through it, in one
// transaction of the runner that first passes the write guard with the
// production right (f06, or r06) in the business year, then reads the order
// with a locking read and asks the change guard (DaliNal) on that row, never
// on a list loaded earlier. Lines keep the order's derived figures (the
// quantity rule, values, stock coverage, totals and markup) as they are
// written.

#include "core/currency.h"
#include "core/errors.h"
#include "data/connection.h"
#include "data/session.h"

#include <QString>
#include <optional>

namespace kovra::production {

using core::Currency;

// The change switches the guard reads: the work-order window's and the
// textile window's "Може промени" and "Може нов", the main form's
// whole-document permission, and the override of the service page's state
// boxes (rn_otkluceno), which ends with the operation that raised it.
struct ChangeSwitches {
    bool mozePromeni = false;          // work-order window
    bool mozeNov = false;
    bool textileMozePromeni = false;   // textile window
    bool textileMozeNov = false;
    bool wholeDocument = false;        // TGlaven0.N18
    bool otkluceno = false;            // rn_otkluceno
};

// Operations that change orders themselves (reservations, purchase orders,
// prices that follow the material records): the work-order window's "Може
// промени" is lifted for the operation alone (the rights are still the
// guard's) and put back as it was when it ends, however it ends.
class MayChange {
public:
    explicit MayChange(ChangeSwitches& switches) : m_switches(switches), m_was(switches.mozePromeni)
    {
        switches.mozePromeni = true;
    }
    ~MayChange() { m_switches.mozePromeni = m_was; }
    MayChange(const MayChange&) = delete;
    MayChange& operator=(const MayChange&) = delete;

private:
    ChangeSwitches& m_switches;
    bool m_was;
};

// The order row as the guard reads it.
struct OrderState {
    QString userId;
    bool spremen = false;
    bool pusten = false;
};

// The answer of the change guard: refuse or not, and the status-bar text
// (empty where the refusal is silent).
struct GuardAnswer {
    bool refuse = false;
    QString message;
};

// The work-order change guard on a session, the switches, the client's
// option "only the author or an administrator" (fl5) and the order row: the
// backup server refuses silently; without either window's "Може промени"
// (unless the state-box override is on) silently; without f06 or r06
// "Немате овластвување за промени"; another operator's order under fl5, for
// anyone but an administrator, "Документот е од друг оператор"; an order
// ready and released "Nalogot e spremen i isporacan".
GuardAnswer daliNal(const data::Session& s, const ChangeSwitches& sw, bool fl5, const OrderState& order);

// A refused change of a work order or of one of its lines; nothing was
// written. The text is the guard's status-bar message (empty: silent).
class OrderRefused : public core::KovraError {
public:
    explicit OrderRefused(const QString& message);
};

struct NewOrder {
    QString rn_vid;
    QString itemno;
    QString verz;
    Currency plankol;
    int firma = 0;
    int plan_broj = 0;
};

struct MaterialLine {
    qint64 id = 0;          // 0: a new line of the order
    QString itemno2;
    QString mag;
    Currency kol1 = Currency::fromUnits(1);
    Currency rezerva;
    std::optional<bool> cel;   // unset: from the item's unit
    bool fiks = false;
    int vleguva = 0;
    QString vodezeni;       // design mask: when not empty, vleguva follows it
    Currency kol = Currency::fromUnits(1);
    Currency kol2;
    std::optional<Currency> cena;   // unset: the item's plan price, else its selling price
    Currency trebuvano;
};

struct LabourLine {
    qint64 id = 0;
    QString kod;
    Currency casvkup;
};

class WorkOrders {
public:
    // `switches` is read as each write runs (the window's boxes as they stand).
    WorkOrders(data::Connection& conn, const data::Session& session, const ChangeSwitches& switches);

    // A new order of the session's client and year: the next number of its
    // kind (a unique key on tenant, client, year, kind and number; the
    // number is claimed and written in one unit), its code, key and goods
    // reference, today's start, active, the session's operator. Needs "Може
    // нов" on the work-order or textile window. A product that names no
    // item, or a version without a bill of that product, is refused.
    // Returns the order's key.
    QString create(const NewOrder& order);

    // The change guard on the order as it now stands (no lock; for windows).
    GuardAnswer mayChange(const QString& corderno);

    // Agreed unit price and planned quantity: the agreed value follows; the
    // labour lines' values and the totals follow the planned quantity.
    void setPriceAndQuantity(const QString& corderno, Currency cena, Currency plankol);
    // Other costs and markup percent: with a positive percent the markup
    // follows; 0 keeps a markup typed by hand.
    void setCostsAndMarkup(const QString& corderno, qint64 vr_trosok, int proc_plus);
    void setMarkup(const QString& corderno, qint64 vr_plus);

    // Writes a material line (new ones get the order's highest red + 10) and
    // the order's material total, markup and products covered. An item code
    // that names no item is refused ("Таков артикал не постои " + code).
    qint64 saveMaterial(const QString& corderno, const MaterialLine& line);
    void removeMaterial(const QString& corderno, qint64 id);
    // Writes a labour line at its code's price per hour; an unknown code is
    // refused ("Непостоечка шифра на работна рака: " + code).
    qint64 saveLabour(const QString& corderno, const LabourLine& line);
    void removeLabour(const QString& corderno, qint64 id);

    // Deletes an order with its material and labour lines and its textile
    // rows; needs the whole-document permission ("Потребна е дозвола за
    // бришење на цел документ").
    void remove(const QString& corderno);

private:
    OrderState lockOrder(data::Connection& c, const QString& corderno);
    void guard(data::Connection& c, const QString& corderno);
    void materialTotals(data::Connection& c, const QString& corderno);
    void labourTotals(data::Connection& c, const QString& corderno);
    void markupFollows(data::Connection& c, const QString& corderno);
    bool clientFl5(data::Connection& c);

    data::Connection& m_conn;
    const data::Session& m_session;
    const ChangeSwitches& m_switches;
};

} // namespace kovra::production
