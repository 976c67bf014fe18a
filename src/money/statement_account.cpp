/*
 * Decides whether the statements read in belong to the client. The check compares the account
 * caption, then the headers' accounts, with the client's fields and leaves the result in an
 * AccountCheck, which the guard reads before a step goes on.
 */
#include "money/statement_account.h"

#include "ui/dialogs.h"

namespace kovra::money {

// ------------------------------------------------------------ the account check

const char* const kAccountMismatch =
    "Импортираните изводи не одговараат на сметката од фирмата, не може да продолжите понатаму !";

int matchingAccountField(const QString& account, const QStringList& clientFields)
{
    const QString a = account.trimmed();
    // Keeps an empty caption from matching a client field that is left empty.
    if (a.size() <= 12)
        return 0;
    for (int i = 0; i < clientFields.size(); ++i)
        if (clientFields.at(i).trimmed() == a)
            return i + 1;
    return 0;
}

AccountCheck dali_odgovara_smetka(const QString& accountCaption, const data::Dataset& headers,
                                  const QStringList& clientFields)
{
    AccountCheck check;
    check.smetka_no = matchingAccountField(accountCaption, clientFields);
    check.ok = check.smetka_no > 0;
    const int col = headers.fieldByName(QStringLiteral("smetka"))->index();
    // The first foreign account ends the loop; with no headers the caption alone decides.
    for (int r = 0; check.ok && r < headers.rowCount(); ++r)
        check.ok = matchingAccountField(headers.valueAt(r, col).toString(), clientFields) > 0;
    return check;
}

bool moze_ponatamu(const AccountCheck& check)
{
    if (check.ok)
        return true;
    ui::dialogs().message(QString::fromUtf8(kAccountMismatch));
    return false;
}

} // namespace kovra::money
