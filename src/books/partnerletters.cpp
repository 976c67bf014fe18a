/*
 * Prepares the rows and mail texts for letters to partners: statements of open items, dunning
 * letters and lists of old, possibly time-barred items. The open-items engine fills the shared
 * table MFtemp, which the functions here then trim or extend in place; time-barred items are also
 * copied to Misp4. Because MFtemp is shared, each run replaces the rows of the one before, so a
 * result must be used before the next call. QMFtemp1 is closed before MFtemp is changed.
 */
#include "books/partnerletters.h"

#include "books/dm1_books.h"
#include "data/fields.h"
#include "ledger/masters/konta120220.h"
#include "ledger/openitems/dm1_openitems.h"
#include "ledger/openitems/openitems.h"

#include <QSet>

#include <algorithm>

namespace kovra::books {

using core::Currency;
using data::F;

namespace {

bool isOfGroups12And22(const QString& konto)
{
    return konto.startsWith(QLatin1String("12")) || konto.startsWith(QLatin1String("22"));
}

// MFtemp's rows that `keep` refuses are deleted.
void keepRows(data::MemTable& t, const std::function<bool(data::Dataset&)>& keep)
{
    // The cursor advances only past a kept row: after a removal the following row is already the
    // current one, and a further step would skip it untested.
    t.disableControls();
    t.first();
    while (!t.eof()) {
        if (keep(t))
            t.next();
        else
            t.remove();
    }
    t.first();
    t.enableControls();
}

} // namespace

// ---- statement of open items

bool statementRows(ledger::Dm1OpenItems& dm, const data::Session& session, const PageChoices& c,
                   const std::vector<PartnerAccount>& accounts, const PartnerAddress& partner)
{
    // The old rows are cleared before the partner is checked, so a partner number of 0 or less
    // leaves an empty table and not the previous partner's statement.
    dm.QMFtemp1.close();
    dm.MFtemp.emptyTable();
    if (partner.firma <= 0)
        return false;
    ledger::OpenItemsSettings s = engineSettings(c, false, false, false);
    s.partner = partner.firma;
    s.partnerAccounts = c.only12And22 ? ledger::OpenItemsSettings::PartnerAccounts::Only12And22
                                      : ledger::OpenItemsSettings::PartnerAccounts::All;
    ledger::OpenItems(dm, session).kup120220a(s);
    // A partner without open items gets no statement at all, even when accounts were passed in;
    // the account rows below only complete a statement that has items.
    if (!dm.Qkum14.isActive() || dm.Qkum14.isEmpty()) {
        dm.MFtemp.emptyTable();
        return false;
    }

    data::MemTable& t = dm.MFtemp;
    QSet<QString> withItems;
    for (t.first(); !t.eof(); t.next())
        withItems.insert(F(t, "konto120")->asString());
    // Accounts without an open item get a row of their own with name and state date. With items on
    // 1200 and accounts 1200 and 1202, one row is added, for 1202. Adding the account to the set
    // keeps a repeated entry from giving a second row.
    for (const PartnerAccount& a : accounts) {
        if (withItems.contains(a.konto) || (c.only12And22 && !isOfGroups12And22(a.konto)))
            continue;
        withItems.insert(a.konto);
        t.append();
        F(t, "konto120")->setAsString(a.konto);
        F(t, "zbirno")->setAsString(a.name);
        F(t, "data2")->setAsDate(s.stateDate);
        t.post();
    }
    // The letter's address block reads the partner from its rows.
    for (t.first(); !t.eof(); t.next()) {
        // Runs after the accounts were appended, so their rows carry the partner's address too.
        t.edit();
        F(t, "firma")->setAsInteger(partner.firma);
        F(t, "fir_ime")->setAsString(partner.name);
        F(t, "fir_mesto")->setAsString(partner.town);
        F(t, "fir_adresa")->setAsString(partner.address);
        t.post();
    }
    t.first();
    return true;
}

// ---- dunning letter

int dunningRows(ledger::Dm1OpenItems& dm, const data::Session& session, const PageChoices& c, int months,
                qint64 threshold, const std::function<void(const QString&)>& status)
{
    // The page's choices are narrowed on a copy: a dunning letter concerns customers' debts in
    // denars, whatever is ticked on the page.
    PageChoices customers = c;
    customers.customers = true;
    customers.suppliers = false;
    customers.currencyPart = false;
    openItems(dm, session, customers, status);
    dm.QMFtemp1.close();
    // Both limits are inclusive and a month counts as 30 days. With 2 months and a threshold of
    // 1000, a balance of 1000 that is 60 days old stays, while one of 59 days goes. The balance is
    // rounded to whole units before the comparison.
    keepRows(dm.MFtemp, [&](data::Dataset& r) {
        return F(r, "saldo120")->asCurrency().roundToUnits() >= threshold && F(r, "denv1")->asInteger() >= months * 30;
    });
    // Opened only after the filtering, so that the count returned is that of the kept rows.
    dm.QMFtemp1.open();
    return dm.QMFtemp1.recordCount();
}

QList<int> bulkDunningPartners(data::Dataset& items, int from, int to, int days, qint64 threshold)
{
    QList<int> partners;
    forEachPartnerArrears(items, [&](const PartnerArrears& p) {
        // Unlike in dunningRows, days and threshold are exclusive here: with days 60, an oldest
        // debt of exactly 60 days does not count. The partner range includes both ends, and a
        // partner reported more than once is listed once.
        if (p.firma >= from && p.firma <= to && p.oldest > days && p.sum > threshold && !partners.contains(p.firma))
            partners << p.firma;
    });
    return partners;
}

// ---- e-mails

LetterMail statementMail(const QString& stateDate, bool currencyPart, const MailSigner& who)
{
    // The currency part selects the English letter, otherwise the Macedonian one is used; both
    // take the same signer's data in the same order.
    if (currencyPart)
        return {QStringLiteral("Balance confirmation to ") + stateDate,
                {QStringLiteral("Dear ") + who.contact + u',', QString(),
                 QStringLiteral("Attached is a statement of open items that we have with your company up to ") + stateDate,
                 QStringLiteral("Please return our consent if you accept our records or return your records to us for "
                                "open comparison items."),
                 QStringLiteral("Thank you,"), QStringLiteral("All best, ") + who.operatorName, who.clientName,
                 who.clientAddress, who.clientTown}};
    return {QStringLiteral("IOS do ") + stateDate,
            {QStringLiteral("Здраво ") + who.contact + u',', QString(),
             QStringLiteral("Во прилог е извод на отворени ставки што ги имаме со вашата фирма до ") + stateDate,
             QStringLiteral("Ве молиме вратете ни согласност дали ја прифаќате нашата евиденција или вратете ни ја "
                            "вашата евиденција на отворени ставки за споредба."),
             QStringLiteral("Благодариме,"), QStringLiteral("Поздрав, ") + who.operatorName, who.clientName,
             who.clientAddress, who.clientTown}};
}

LetterMail dunningMail(const QString& stateDate, const MailSigner& who)
{
    return {QStringLiteral("Opomena do ") + stateDate,
            {QStringLiteral("Здраво ") + who.contact + u',', QString(),
             QStringLiteral("Во прилог е Опомена за заостанат долг до ") + stateDate, QStringLiteral("Благодариме,"),
             QStringLiteral("Поздрав, ") + who.operatorName, who.clientName, who.clientAddress, who.clientTown}};
}

// ---- time-barred items

QDate firstBookingDate(Dm1Books& books, const data::Session& session, const QStringList& accounts, int firma,
                       const QString& text)
{
    // Goes back year by year, nearest first, trying the accounts in turn within a year, and stops
    // at the first acceptable date. For session year 2024 it covers 2023 down to 2014; an invalid
    // date means that nothing was found.
    auto search = [&](data::Query& q, const QString& param, const QString& value,
                      const std::function<bool(const QString&)>& sameLink) -> QDate {
        for (int back = 1; back <= 10; ++back) {
            const int year = session.godina - back;
            const QDate opening(year, 1, 1);
            for (const QString& konto : accounts) {
                q.close();
                q.setParam(QStringLiteral("kcg"), session.kcgOf(year));
                q.setParam(QStringLiteral("konto"), konto);
                q.setParam(QStringLiteral("firma"), firma);
                q.setParam(param, value);
                q.open();
                if (q.isEmpty())
                    continue;
                // Only the first row of the result is looked at. The link text is compared again
                // here, exactly and with case, so a looser match in the database does not count.
                const QDate d = F(q, "data")->asDate();
                const bool same = sameLink(F(q, "vvrska")->asString());
                q.close();
                // The first line on 1 January is that year's opening entry:
                // the item is older still.
                if (same && d > opening)
                    return d;
            }
        }
        return {};
    };
    QDate found = search(books.Qgk_firstara, QStringLiteral("vvrska"), text,
                         [&](const QString& link) { return link == text; });
    // The second search goes by the first ten characters and runs only for longer texts, as a
    // shorter one would repeat the first search. FA-2021-000123, for example, is then looked for
    // as FA-2021-00.
    if (!found.isValid() && text.size() > 10) {
        const QString head = text.left(10);
        found = search(books.Qfir_stkor, QStringLiteral("vvrska10"), head,
                       [&](const QString& link) { return link.left(10) == head; });
    }
    return found;
}

int timeBarredRows(ledger::Dm1OpenItems& dm, Dm1Books& books, const data::Session& session, const PageChoices& c,
                   const std::function<void(const QString&)>& status)
{
    const QDate yearStart(session.godina, 1, 1);
    openItems(dm, session, c, status);
    dm.QMFtemp1.close();
    dm.Misp4.emptyTable();

    data::MemTable& t = dm.MFtemp;
    // Only the items carried in from earlier years stay.
    auto clearSide = [&](const char* saldo, const char* faktura, const char* dt, const char* data) {
        const qint64 whole = F(t, saldo)->asCurrency().roundToUnits();
        // The comparison is strict because 1 January holds the opening entries. In 2024 an item
        // dated 1 January 2024 stays and one of 5 March 2024 is cleared; negative balances are
        // cleared whatever their date. The two sides of a row are judged separately, so one can
        // stay while the other is emptied.
        if ((whole > 0 && F(t, dt)->asDate() > yearStart) || whole < 0) {
            F(t, saldo)->setAsCurrency({});
            F(t, faktura)->setAsString(QString());
            F(t, dt)->clear();
            F(t, data)->clear();
        }
    };
    t.disableControls();
    for (t.first(); !t.eof(); t.next()) {
        t.edit();
        clearSide("saldo120", "faktura120", "dt1", "data1");
        clearSide("saldo220", "faktura220", "dt2", "data2");
        t.post();
    }
    t.enableControls();
    // A row goes only when both sides come to 0 in whole units.
    keepRows(t, [](data::Dataset& r) {
        return F(r, "saldo120")->asCurrency().roundToUnits() != 0 || F(r, "saldo220")->asCurrency().roundToUnits() != 0;
    });

    QStringList receivable, payable;
    for (const ledger::AccountPair& p : ledger::AccountPairs(dm.connection(), session).pairs()) {
        // The currency part uses the pairs flagged dev, the denar part those flagged den.
        if ((c.currencyPart ? p.dev : p.den) != 1)
            continue;
        if (c.customers && !p.k120.isEmpty())
            receivable << p.k120;
        if (c.suppliers && !p.k220.isEmpty())
            payable << p.k220;
    }
    t.disableControls();
    for (t.first(); !t.eof(); t.next()) {
        const int firma = F(t, "firma")->asInteger();
        if (status)
            status(F(t, "fir_ime")->asString());
        for (auto [accounts, saldo, faktura, dt] : {std::tuple{&receivable, "saldo120", "faktura120", "dt1"},
                                                   std::tuple{&payable, "saldo220", "faktura220", "dt2"}}) {
            const QString text = F(t, faktura)->asString();
            // Sides without accounts, a positive balance or an invoice text cannot be searched.
            // They keep the date they have, as does an item for which no earlier booking is found.
            if (accounts->isEmpty() || !(F(t, saldo)->asCurrency() > Currency()) || text.isEmpty())
                continue;
            const QDate first = firstBookingDate(books, session, *accounts, firma, text);
            if (first.isValid()) {
                t.edit();
                F(t, dt)->setAsDate(first);
                t.post();
            }
        }
    }

    data::MemTable& m = dm.Misp4;
    for (t.first(); !t.eof(); t.next()) {
        // A row with an invoice on both sides gives two rows in Misp4. The side is told by koef, 1
        // for claims and -1 for obligations, while the amount itself is written without a change
        // of sign.
        for (auto [faktura, saldo, dt, opis, kupdob, koef] :
             {std::tuple{"faktura120", "saldo120", "dt1", "120-побарувања", "1200", 1},
              std::tuple{"faktura220", "saldo220", "dt2", "2200-обврски", "2200", -1}}) {
            // This also leaves out the sides that clearSide emptied.
            if (F(t, faktura)->asString().isEmpty())
                continue;
            m.append();
            F(m, "opis")->setAsString(QString::fromUtf8(opis));
            F(m, "kupdob")->setAsString(QLatin1String(kupdob));
            F(m, "koef")->setAsInteger(koef);
            F(m, "firma")->setAsInteger(F(t, "firma")->asInteger());
            F(m, "imefirma")->setAsString(F(t, "fir_ime")->asString());
            F(m, "mestofirma")->setAsString(F(t, "fir_mesto")->asString());
            F(m, "faktura")->setAsString(F(t, faktura)->asString());
            F(m, "datafak")->setAsDate(F(t, dt)->asDate());
            F(m, "iznosfak")->setAsCurrency(Currency::fromUnits(F(t, saldo)->asCurrency().roundToUnits()));
            F(m, "svaluta")->setAsString(c.currencyPart ? F(t, "svaluta")->asString() : QStringLiteral("ден"));
            m.post();
        }
    }
    t.first();
    t.enableControls();
    if (status)
        status(QString());
    return m.recordCount();
}

QStringList timeBarredTitles(int y)
{
    // Columns run from oldest to newest, with undated items last. For y = 2024 the years shown are
    // 2021, 2022 and 2023.
    return {QStringLiteral("-4 години и постари"), QStringLiteral("-3 години (%1)").arg(y - 3),
            QStringLiteral("-2 години (%1)").arg(y - 2), QStringLiteral("Лани (%1)").arg(y - 1),
            QStringLiteral("Неодредена дата")};
}

} // namespace kovra::books
