#pragma once
// The farm buy-off ("Откуп"): a receipt of kind otkb by which the client
// buys from private persons and withholds their personal income tax. Its
// total vkup3 is shown as a net and as a gross with the tax between them
// (the e-PDD income sub-kind's rates, ledger/posting/epddreturns.h), the
// tax is kept in the header's tros7, and the notes go into e-PDD return
// lines. These are the rules without datasets; Dm1Goods applies them to the
// open note (goods/buyoff/dm1_goods_buyoff.cpp).

#include "ledger/posting/epddreturns.h"

#include <QDate>
#include <QString>

#include <optional>
#include <utility>
#include <vector>

namespace kovra::goods {

// The receipt kind of a buy-off note.
inline constexpr char kBuyOffKind[] = "otkb";

// A kind of buy-off: the client's choice (clients.vidotkup) and the e-PDD
// income sub-code its notes are declared under.
struct BuyOffKind {
    int vidotkup;
    const char* code;
    const char* caption;
};
// The four kinds in the order of their buttons.
const std::vector<BuyOffKind>& buyOffKinds();
// The sub-code of choice `vidotkup`; the farm products' ("S4.2.") for
// none or an unknown one.
QString buyOffCode(int vidotkup);
// The register's caption of the first three kinds; empty for the author's
// fees and an unknown code.
QString buyOffRegisterCaption(const QString& code);

// The amounts of the sub-tab, whole denars. The net view takes the total as
// the net paid, the gross view as the gross; a negative total (a return) is
// converted by its absolute value and takes its sign back.
struct BuyOffAmounts {
    qint64 total = 0;       // Label397
    qint64 netNet = 0;      // Label396
    qint64 netTax = 0;      // Label394
    qint64 netGross = 0;    // Label393
    qint64 grossGross = 0;  // Label392
    qint64 grossNet = 0;    // Label395
    qint64 grossTax = 0;    // Label391
};
BuyOffAmounts buyOffAmounts(const std::optional<ledger::IncomeKind>& kind, qint64 total);

// The years of the apple contract printed on `today` in session year
// `godina`: the year before and this one up to June, else this one and the
// next.
std::pair<int, int> appleYears(int godina, const QDate& today);

// The description of a note's e-PDD line: "Откуп " + its number.
QString buyOffLineText(qint64 broj);

// Which return the notes go into.
enum class EpddTarget {
    New,        // "Во нов Е-ПДД"
    Last,       // "Во последен Е-ПДД"
    Current,    // "Во тековен Е-ПДД"
};

// One note as the e-PDD transfer reads it.
struct BuyOffNote {
    qint64 broj = 0;
    int firma = 0;
    qint64 vkup3 = 0;
};

// Writes buy-off notes into e-PDD returns. The current return is the one
// the last line went into (the caller keeps it between runs).
class EpddTransfer {
public:
    EpddTransfer(data::Connection& conn, const data::Session& session, QString code, const QDate& today);

    // One note with its amount as net or gross; the return it went into.
    // A new return is remarked "Откуп " + the note's number.
    int note(const BuyOffNote& n, ledger::EpddLineInput::Given given, EpddTarget target, int current);

    struct PeriodResult {
        int lines = 0;                  // lines added
        int current = 0;                // the return they went into (the current one when none)
        std::vector<qint64> skipped;    // notes already carried into a return of the year
    };
    // Every note of `notes` with a total above 0 as a gross, in one
    // transaction: the first line into the target, the following ones into
    // the same return, whose period becomes today; a note that a return of
    // the year already holds for its partner is skipped.
    PeriodResult period(const std::vector<BuyOffNote>& notes, EpddTarget target, int current);

private:
    int returnFor(const BuyOffNote& n, EpddTarget target, int current);

    data::Connection& m_conn;
    ledger::EpddReturns m_returns;
    QString m_code;
    QDate m_today;
};

} // namespace kovra::goods
