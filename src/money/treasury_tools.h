#pragma once
// Tools of the treasury window that work on a whole payment list: the
// positive orders of another list copied in, and the amounts split between
// two sub-accounts (the part that does not stay goes to the second
// sub-account, in the same list or a new one).

#include "data/session.h"
#include "report/prepared.h"

#include <QString>

#include <functional>

namespace kovra::money {

class Dm2Money;

class ListTools {
public:
    ListTools(Dm2Money& dm, const data::Session& session);

    std::function<void(const QString&)> message;

    // "Дополни листа": every order above 0 of list `broj` of client `client`
    // (a client of the session's tenant, the session's year) appended to the
    // current list with its sub-account and amount, without its partner.
    // Boxes that are not whole numbers, or a list that does not exist, copy
    // nothing and say why. Returns the orders copied.
    int copyFrom(const QString& client, const QString& broj);

    // "Изврши поделба": every order keeps `percent` % of its amount (the
    // fraction cut off) and the rest of each positive order goes to a new
    // order paid from sub-account row `secondRow` (1 = the first), in a new
    // list made by `newList` when `newCycle`, else in the same list.
    // `percent` must read as a number from 0 to 100 and `secondRow` as a row
    // of the sub-accounts; otherwise nothing is split and a message says so.
    bool split(const QString& percent, const QString& secondRow, bool newCycle, const std::function<void()>& newList);

private:
    void say(const QString& text) const;

    Dm2Money& m_dm;
    data::Session m_session;
};

// "Спецификација скратена" (frxRTris_spec over the short order sheet) or
// "Спецификација  проширена" (frxRTris_spec2 over every order) of the
// current list, headed by the payer's treasury account and sub-account, the
// budget user, the client's tax number `edb` and, unless the list says
// "Без дата и валута", its date, value date and cycle; signed by the operator
// `izgotvil` and the list's signatory.
report::PreparedReport treasuryOrderSheet(Dm2Money& dm, bool extended, const QString& edb, const QString& izgotvil);

// The part of `iznos` that stays with `percent` (percent in ten-thousandths
// of a percent unit: 33.3333 % is 333333), the fraction cut toward zero.
qint64 keptPart(qint64 iznos, qint64 percentRaw);

} // namespace kovra::money
