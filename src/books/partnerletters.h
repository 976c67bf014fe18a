#pragma once
// The letters to partners of the overviews window's page "120-220", without
// the window: the statement of open items of one partner (its items per
// account, and a heading for each account of the partner without one), the
// dunning letter's items (customers' receivables overdue by at least the
// months and at least the amount), the partners a bulk dunning run mails
// (judged by today's day count), the texts of both e-mails, and the
// time-barred review: items carried in from earlier years dated by their
// first booking, banded by years.

#include "books/partneroverviews.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

namespace kovra::data {
class Connection;
class Dataset;
}
namespace kovra::ledger {
class Dm1OpenItems;
}

namespace kovra::books {

class Dm1Books;

// ---- statement of open items

// An account of the partner's journal lines (its sums per account).
struct PartnerAccount {
    QString konto;
    QString name;
};

// The partner a letter is addressed to.
struct PartnerAddress {
    int firma = 0;
    QString name;
    QString town;
    QString address;
};

// The partner's open items per account into MFtemp (the one-partner walk;
// "12#,22#" keeps accounts 12.. and 22.. only), then one heading row (account
// and name, no amounts) for each of `accounts` that has no item; with
// "12#,22#" only accounts 12.. and 22.. get one. Every row carries the
// partner's number, name, town and address. False when the partner has no journal line on accounts
// of classes 1 and 2 up to the state date: MFtemp is then empty.
bool statementRows(ledger::Dm1OpenItems& dm, const data::Session& session, const PageChoices& c,
                   const std::vector<PartnerAccount>& accounts, const PartnerAddress& partner);

// ---- dunning letter

// The customers' open receivables of the page's partner choice up to the
// state date, kept when the amount in whole units is at least `threshold`
// and the days since maturity to the state date at least months x 30; the
// rest deleted. QMFtemp1 reopened; the rows left.
int dunningRows(ledger::Dm1OpenItems& dm, const data::Session& session, const PageChoices& c, int months,
                qint64 threshold, const std::function<void(const QString&)>& status = {});

// The partners of `items` (QMFtemp1 over every customer, in its order)
// between `from` and `to` whose open receivables summed in whole units
// exceed `threshold` and whose oldest is more than `days` past due today.
QList<int> bulkDunningPartners(data::Dataset& items, int from, int to, int days, qint64 threshold);

// ---- e-mails

// Who writes and for whom: the partner's contact, the operator's name and
// the client's name, address and town (in the letter's language).
struct MailSigner {
    QString contact;
    QString operatorName;
    QString clientName;
    QString clientAddress;
    QString clientTown;
};

struct LetterMail {
    QString subject;
    QStringList lines;
};

// The statement's e-mail; in English for the currency part.
LetterMail statementMail(const QString& stateDate, bool currencyPart, const MailSigner& who);
// The dunning letter's e-mail.
LetterMail dunningMail(const QString& stateDate, const MailSigner& who);

// ---- time-barred items

// Misp4 filled from the engine's two-sided list (the page's choices, the
// switches cleared): only items carried in from earlier years (a receivable
// dated after 1 January of the business year or negative is dropped, the
// payables likewise), each item's date replaced by its first booking where
// one is found (on the receivable accounts of the part's pairs with
// "Купувачи", the payable ones with "Добавувачи"), amounts in whole units.
// The rows of Misp4.
int timeBarredRows(ledger::Dm1OpenItems& dm, Dm1Books& books, const data::Session& session, const PageChoices& c,
                   const std::function<void(const QString&)>& status = {});

// The date of the first booking of document `text` of `firma` on one of
// `accounts` in the ten years before the session's, newest first: the first
// line the search returns must carry exactly that link and be dated after 1
// January of its year (an opening entry is passed over and the search goes
// on). A text longer than 10 characters is then sought by its first 10.
// Invalid when none is found.
QDate firstBookingDate(Dm1Books& books, const data::Session& session, const QStringList& accounts, int firma,
                       const QString& text);

// The age columns' titles of the time-barred list for today's year y.
QStringList timeBarredTitles(int y);

} // namespace kovra::books
