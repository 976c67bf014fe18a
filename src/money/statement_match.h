#pragma once
// The account a statement line is saved with: the statement scheme's rules
// (account rules, payment codes, 843/840 with their reference, keywords of
// the purpose), then the default receivable and payable accounts.

#include "core/currency.h"

#include <QList>
#include <QString>

#include <functional>

namespace kovra::money {

// A rule of the statement scheme (ak2 IZV "*").
struct SchemeRule {
    QString mag2;       // payment code; empty for an account or keyword rule
    QString zadolz;     // counter account, keywords or debit reference
    QString dolguva;    // account of a line that pays out
    QString pobaruva;   // account of a line that receives
    QString firma;      // partner put on a line found by reference
};

struct LineToSave {
    QString konto;
    QString sifra;
    QString smetka2;
    QString zadolz;
    QString cel_doznaka;
    core::Currency dolguva;   // paid out
    core::Currency pobaruva;  // received
    int firma = 0;
};

struct DefaultAccounts {
    QString k120 = QStringLiteral("1200");
    QString k220 = QStringLiteral("2200");
};

// The konto a line is stored with. A line that has one keeps it. The
// partner test is asked only for a line with a partner.
QString kontoOnSave(const LineToSave& line, const QList<SchemeRule>& rules, const DefaultAccounts& defaults,
                    const std::function<bool(int firma)>& isNaturalPerson);

// A reference typed or read into a line: zadolz (the payer's) or
// povikuvanje (the payee's). Double blanks are folded; a first word longer
// than 6 characters that is a rule's zadolz gives the rule's partner and the
// account of the line's side (povikuvanje: the receiving side only, and only
// on a receiving line without an account).
struct ReferenceMatch {
    bool applies = false;   // false: the line stays as it is
    QString text;           // the reference as it is stored
    int firma = 0;          // 0: the partner stays
    QString konto;          // empty: the account stays
};
enum class Reference { Zadolz, Povikuvanje };
ReferenceMatch referenceRule(Reference which, const QString& text, core::Currency dolguva, core::Currency pobaruva,
                             const QString& konto, const QList<SchemeRule>& rules);

} // namespace kovra::money
