/*
 * Decides whether a journal line books a loan and fills the contract's one-row table from it, both
 * reading the direction from the start of the account, so fillLoanContract needs a line that
 * isLoanLine accepts: an account not on 2620 is taken as lent by the client.
 */
#include "ledger/reports/loancontract.h"

#include "core/formats.h"

namespace kovra::ledger {

namespace {

bool received(const LoanLine& l) { return l.konto.startsWith(QLatin1String("2620")); }
bool given(const LoanLine& l) { return l.konto.startsWith(QLatin1String("1620")); }

} // namespace

bool isLoanLine(const LoanLine& l)
{
    // An amount that rounds to 0 units is no loan, since the contract prints whole units.
    return l.firma >= 1
        && ((received(l) && l.pobaruva.roundToUnits() > 0) || (given(l) && l.dolguva.roundToUnits() > 0));
}

void fillLoanContract(data::MemTable& t, const LoanLine& line, const LoanParty& client, const LoanParty& partner,
                      int godina, bool stamp)
{
    t.emptyTable();
    t.append();
    auto set = [&t](const char* field, const QString& value) { t.fieldByName(QLatin1String(field))->setAsString(value); };
    set("color5", QString::number(godina));
    set("color6", core::shortDateText(line.data));
    const bool lent = received(line);   // the partner lends to the client
    const LoanParty& lender = lent ? partner : client;
    const LoanParty& borrower = lent ? client : partner;
    set("opis1", lender.name);
    set("color1", lender.edb);
    set("opis2", lender.person);
    set("color2", lender.personId);
    set("color8", lender.place);
    set("opis11", borrower.name);
    set("color3", borrower.edb);
    set("opis3", borrower.person);
    set("color4", borrower.personId);
    set("opis7", core::formatFloat(QStringLiteral("#,##0"), lent ? line.pobaruva : line.dolguva));
    // The client is the borrower when lent is true, hence 2; without a stamp the value is 0.
    t.fieldByName(QStringLiteral("ima2"))->setAsInteger(stamp ? (lent ? 2 : 1) : 0);
    // Blank fields become 20 underscores here and 25 in the loop below, while the row can still be
    // edited.
    for (const char* f : {"color1", "color2", "color3", "color4", "color8"})
        if (t.fieldByName(QLatin1String(f))->asString().isEmpty())
            set(f, QString(20, u'_'));
    for (const char* f : {"opis2", "opis3"})
        if (t.fieldByName(QLatin1String(f))->asString().isEmpty())
            set(f, QString(25, u'_'));
    t.post();
}

} // namespace kovra::ledger
