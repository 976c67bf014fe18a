#pragma once
// Partner and account lookups used all over the program: the ledger window
// delegates its public methods barajFirma, barajkonto, postavi_firma,
// postavi_konto and vodeckinuli here. They work on the current partner and
// account of the main data module's ledger part.

#include "data/connection.h"
#include "ledger/dm1_ledger.h"
#include "ledger/session.h"

#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <initializer_list>

namespace kovra::shell {
class Dm1Shell;
}

namespace kovra::ledger {

// The partner search key split into its text part (words) and number part.
struct PartnerKeyParts {
    QString text;
    QString number;
};
// Steps 2 to 4 of the partner search over a key already in search-key form.
PartnerKeyParts splitPartnerKey(const QString& key);

struct AccountKeyParts {
    QString text;
    QString number;
};
AccountKeyParts splitAccountKey(const QString& key);

// Words of a text part, split at single blanks (two blanks give an empty
// word, which matches any search text).
QStringList searchWords(const QString& text);

// Left-pads with zeros to 4 characters; longer text is unchanged.
QString vodeckinuli(const QString& text);

// What a partner search did.
enum class SearchKind {
    Nothing,    // blank text
    Number,     // direct lookup of a partner number or account code
    List,       // text search: the hit list was filled
};

struct SearchOutcome {
    SearchKind kind = SearchKind::Nothing;
    QString message;   // "Ne postoi takva firma !" / "Ne postoi takvo konto !"
};

class Lookups {
public:
    Lookups(data::Connection& conn, const data::Session& session, Dm1Ledger& dm1);

    // Partner search; `activ` is the lowest activity level listed.
    SearchOutcome barajFirma(const QString& text, int activ, int rab = 0);
    // Account search.
    SearchOutcome barajkonto(const QString& text);
    // Makes a partner (account) current; returns what the box shows: its
    // number (code), empty when there is none.
    QString postavi_firma(int firma);
    QString postavi_konto(const QString& konto);

    // A partner picked from the hit list: current, and its pick counter up.
    void pickPartner(int firma);

private:
    data::Connection& m_conn;
    data::Session m_session;
    Dm1Ledger& m_dm1;
};

// ---- what the masters' windows share

// Inserts, edits and deletes of `ds` are refused silently unless `allowed`.
void guardChanges(data::Dataset& ds, const std::function<bool()>& allowed);
// "En>Mak": the current row's `columns` from Latin keyboard letters to
// Cyrillic, posted. False when the row is missing or the edit was refused.
bool convertToCyrillic(data::Dataset& ds, std::initializer_list<const char*> columns);
// A column of the business-year list's current row (DM1.Qgod); invalid when
// there is no shell part or its list is not open.
QVariant yearListValue(const shell::Dm1Shell* shell, const QString& column);
// The partner search of a window's search box: the session's scope, the
// lowest activity of the business year's list, no partner groups by rebate.
SearchOutcome searchPartner(const shell::Dm1Shell& shell, Dm1Ledger& ledger, const QString& typed);

// ---- the hit a window takes after a partner search

// What the window does with one hit of a text search: take it, or show it
// in the choice list like several (the windows whose pick does more than
// taking the partner).
enum class OneHit { Taken, Listed };
// What the window tells of a number of no partner: "Не постои избор" as of
// any search that found nothing, or the search's own message.
enum class NumberMiss { NoChoice, SearchMessage };

struct PartnerHit {
    enum Kind {
        Blank,    // nothing searched
        Taken,    // the partner number typed, or one hit: `firma`
        Choice,   // the hit list `Qnajfir` to choose from
        None,     // nothing found: `message` for the operator
    };
    Kind kind = Blank;
    bool byNumber = false;   // the text was a partner number
    int firma = -1;
    QString message;         // the search's own for a number of no partner, else "Не постои избор"
};

// What a search (barajFirma, searchPartner) left in `ledger`: the current
// partner of a number search, the hit list of a text search.
PartnerHit partnerHit(const SearchOutcome& out, const Dm1Ledger& ledger, OneHit oneHit = OneHit::Taken);

// The same, carried out: a partner taken goes to `take`, a choice opens the
// window's list through `choose`, nothing found tells the operator
// (ui::dialogs()). Returns the hit.
PartnerHit pickPartnerHit(const SearchOutcome& out, const Dm1Ledger& ledger, const std::function<void(int)>& take,
                          const std::function<void()>& choose, OneHit oneHit = OneHit::Taken,
                          NumberMiss numberMiss = NumberMiss::NoChoice);

} // namespace kovra::ledger
