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

} // namespace kovra::money
