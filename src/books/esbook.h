#pragma once
// The income and expense book's rules on its tables, without windows: the
// month rows of a client-year, the VAT of an expense line, the save and the
// delete of a line with the unit-month totals rewritten in the same
// transaction, the unit's VAT recomputed, and the pieces the carry-overs are
// made of. Every write passes the write guard (data/guard.h) in its own
// transaction: the administrator's right f00, in a year that may be written.

#include "core/currency.h"
#include "data/connection.h"
#include "data/session.h"

#include <QString>

#include <optional>
#include <utility>

namespace kovra::data {
class WriteRule;
}

namespace kovra::books {

// The VAT a white expense contains: rashod1 ÷ 118 × 18 in whole denars,
// halves to the even neighbour, when the kind carries VAT; else 0.
core::Currency expenseVat(core::Currency rashod1, bool vatKind);

// The month before (mesec, godina): December of the year before for January.
struct BookMonth {
    int godina = 0;
    int mesec = 0;
    BookMonth previous() const { return mesec <= 1 ? BookMonth{godina - 1, 12} : BookMonth{godina, mesec - 1}; }
    friend bool operator==(const BookMonth&, const BookMonth&) = default;
};

// A line of the book as it is saved.
struct BookLine {
    int id = 0;          // 0: a new line
    int mesec = 0;
    QString edin;
    QString vid_tros;
    core::Currency promet1, promet2, prihod1, prihod2, rashod1, rashod2, ddv;
    int firma = 0;
    QString opis;
};

// The expense totals of one unit and month, as the unit-month row keeps them.
struct UnitTotals {
    core::Currency rashod1, rashod2, ddv, rashod;
    friend bool operator==(const UnitTotals&, const UnitTotals&) = default;
};

// A unit, kind and partner of the month before, in the order it is carried.
struct CarryLine {
    QString edin;
    QString vid_tros;
    int firma = 0;
};

// Lines and unit rows a carry-over appended.
struct CarryResult {
    int lines = 0;
    int units = 0;
};

class IncomeBook {
public:
    // `session`: the client-year the book works in, with the operator's rights.
    IncomeBook(data::Connection& conn, data::Session session);

    // The twelve month rows of the client-year, each made when missing.
    void ensureMonths();

    // A kind's flags (tenant's list); all 0 for an unknown code.
    struct KindFlags {
        int tros = 0, prih = 0, ddv1 = 0;
    };
    KindFlags kind(const QString& vid_tros) const;

    // Saves a line (insert or update); its partner key follows `firma`.
    // When the line is an expense line, or was one before, the unit-month
    // totals of its unit are rewritten in the same transaction. Sets the
    // new line's id. Returns the totals of the line's unit and month.
    UnitTotals saveLine(BookLine& line);
    // Deletes a line and rewrites its unit's totals in the same transaction.
    UnitTotals deleteLine(int id);
    // Recomputes the VAT of every expense line of a unit and month from its
    // white amount and its kind's flag, then the totals; one transaction.
    UnitTotals recomputeVat(int mesec, const QString& edin);
    // The unit-month totals as the lines give them (no write).
    UnitTotals sums(int mesec, const QString& edin) const;

    // A unit-month row: insert (id 0, returns the new id) or change its unit.
    int saveUnitMonth(int id, int mesec, const QString& edin);

    // Carry-overs of the month before's lines (`previous`, read from it)
    // into `mesec`, each in one transaction under the month row's lock: a
    // line with zero amounts for each unit and kind (income) or unit, kind
    // and partner (expenses) the month has not got yet; expenses also make
    // the unit-month rows they need. A failure appends nothing.
    CarryResult carryIncome(int mesec, const QList<CarryLine>& previous);
    CarryResult carryExpenses(int mesec, const QList<CarryLine>& previous);

    const data::Session& session() const { return m_session; }

private:
    data::WriteRule writeRule() const;
    void lockMonth(data::Connection& c, int mesec) const;
    std::optional<std::pair<QString, int>> placeOf(data::Connection& c, int id, bool locked) const;
    UnitTotals writeTotals(data::Connection& c, int mesec, const QString& edin) const;
    int insertLine(data::Connection& c, const BookLine& l) const;

    data::Connection& m_conn;
    data::Session m_session;
};

} // namespace kovra::books
