#pragma once
// Recurring obligations: the register of what partners owe every month or
// every few months (obvrski), and its runs. An invoice run bills every
// obligation due up to a month as one outgoing invoice per partner with one
// line per obligation (through the sales rules of the outgoing chain); a
// cash run writes one direct financial entry per month due on the partner's
// cash card. Both move the obligations' billed month; the invoice run keeps
// the month before it, its date and invoice for undoing it.

#include "core/currency.h"
#include "money/obligationmail.h"
#include "data/connection.h"
#include "data/guard.h"
#include "data/session.h"

#include <QDate>
#include <QStringList>

#include <functional>
#include <optional>
#include <vector>

namespace kovra::shell {
class Dm1Shell;
}
namespace kovra::sales {
class Dm1Sales;
}
namespace kovra::goods {
class Dm1Goods;
}
namespace kovra::ledger {
class Dm1Findok;
}

namespace kovra::money {

// ---- months due
// The months an obligation billed up to `mesec`/`godina` owes up to
// `month`/`year`: (year − godina) × 12 + month − mesec.
int monthsDue(int godina, int mesec, int year, int month);
// The invoice line's text: "за месец" for one month, else "за " + L +
// " месеци", after `opis2` and a blank when it is set, then the months
// after the billed one as " m-yy" separated by ",".
QString dueLineText(const QString& opis2, int godina, int mesec, int months);
// The first day of each of the `months` months after mesec/godina.
std::vector<QDate> dueMonthStarts(int godina, int mesec, int months);

// ---- the register
struct Obligation {
    qint64 id = 0;
    int firma = 0;
    QString cfirma;
    QString fir_ime, zbirno, email, contact;
    QString opis, itemno, opis2;
    core::Currency iznos1, iznos2;
    int gotovinski = 0;
    int period = 1;
    int mesec = 0, godina = 0, mesec2 = 0, godina2 = 0;
    QDate posl_data;
    int faktura = 0;
    int c32 = 0;
    int knig2 = 0;
    QString licenca1, licenca2, licenca3;
    // Billed up to a stored month and year: the runs skip one without.
    bool hasBilledMonth() const { return mesec > 0 && godina > 0; }
};

enum class ObligationOrder { ByNumber, ByName };

struct ObligationFilter {
    QString name;                 // the name filter (search text, transliterated)
    ObligationOrder order = ObligationOrder::ByNumber;
    std::optional<int> kind;      // gotovinski; none: every kind
};

// Per kind the sums of the prices without and with VAT ("збир вид").
struct KindTotals {
    int gotovinski = 0;
    core::Currency iznos1, iznos2;
};

// The rule of every write of an obligation: the outgoing documents' right
// f02, under the session (obligationWriteRule, money/takeover.h).
class Obligations {
public:
    Obligations(data::Connection& conn, data::Session session);

    // The tenant's and partner group's obligations with their partner's
    // name, search text, e-mail and contact, kept when the search text
    // matches the filter, in the list's order.
    std::vector<Obligation> list(const ObligationFilter& f) const;
    std::vector<KindTotals> totals() const;
    // Partner `firma`'s e-mail and contact, the operator's name and the
    // client's name, address and place: what the e-mails are made of.
    ObligationMailFacts mailFacts(int firma) const;

    // A new obligation of the tenant and partner group for `firma`; its id.
    qint64 add(data::Connection& c, int firma, const QVariantMap& values);
    qint64 add(int firma, const QVariantMap& values);
    // Columns of one obligation set (the window's edits, one transaction).
    void save(qint64 id, const QVariantMap& values);
    void save(data::Connection& c, qint64 id, const QVariantMap& values);

    const data::Session& session() const { return m_session; }

private:
    data::Connection& m_conn;
    data::Session m_session;
};

// ---- the runs
struct RunRequest {
    QDate date;            // the billing date ("Дата на фактурирање")
    int month = 0;         // "До месец"
    int year = 0;          // "Година"
    QString ovl;           // the signatory ("Потписник")
    // "1 фирма": from this obligation to the last one of its partner.
    std::optional<qint64> onePartnerFrom;
};

struct RunResult {
    int partners = 0;      // partners billed (an invoice, or a cash card)
    int documents = 0;     // invoices, or direct entries
    int lines = 0;         // invoice lines
    QStringList skipped;   // obligations without a billed month: partner and item
    bool stopped = false;  // a refusal or an error ended the run
    QString error;
};

class ObligationRuns {
public:
    ObligationRuns(data::Connection& conn, shell::Dm1Shell& shell, sales::Dm1Sales& sales, goods::Dm1Goods& goods,
                   ledger::Dm1Findok& findok);

    // The status bar's progress (partner number and name), empty at the end.
    std::function<void(const QString&)> progress;

    // "Спроведи фактури": over `list` (the window's list, filtered to one
    // kind), partner by partner, every obligation with at least `period`
    // months due up to the request's month gets a line of its partner's
    // invoice; the invoice, its lines and the obligations' new months are
    // one transaction per partner.
    RunResult invoiceRun(const std::vector<Obligation>& list, const RunRequest& r);
    // "Готовински": one direct entry of the cash kind per month due, dated
    // the month's first day, of iznos1; the entries and the obligations'
    // new months one transaction per partner.
    RunResult cashRun(const std::vector<Obligation>& list, const RunRequest& r);

    // "Врати ги обврските од М2Г2 во М Г !!!": obligations of `list` last
    // invoiced on `date` to month/year get their earlier month back. Needs
    // the whole-document permission; how many changed.
    int undoMonths(const std::vector<Obligation>& list, const QDate& date, int month, int year);
    // "Избриши ги фактурите од дата !!!": for the first obligation of each
    // partner invoiced on `date`, its invoice of that date deleted through
    // the outgoing documents' delete and its guards; the obligations that
    // named it then name no invoice. Needs the whole-document permission;
    // how many were deleted.
    int deleteInvoices(const std::vector<Obligation>& list, const QDate& date);

private:
    std::vector<std::vector<const Obligation*>> partnersOf(const std::vector<Obligation>& list,
                                                          const RunRequest& r) const;
    void tell(const QString& text) const;
    // The partner's obligations that named a deleted invoice of `date` no
    // longer name it.
    void forgetInvoice(int firma, int faktura, const QDate& date);

    data::Connection& m_conn;
    shell::Dm1Shell& m_shell;
    sales::Dm1Sales& m_sales;
    goods::Dm1Goods& m_goods;
    ledger::Dm1Findok& m_findok;
};

// "poraka@Мail": the first obligation of each partner of kind `kind` whose
// partner number lies in [from, to] and who has an e-mail.
std::vector<const Obligation*> reminderTargets(const std::vector<Obligation>& list, int kind, int from, int to);

// ---- the yearly contract
struct LicenceTexts {
    QString licenca1, licenca2;
};
// "Licenca": `count` subscriptions at `price` a month (`count` as typed:
// exactly "1" gives the singular text).
LicenceTexts licenceTexts(const QString& count, qint64 price);

} // namespace kovra::money
