#pragma once
// Assigning goods documents to journal vouchers: the posting tab's
// "Спроведи налог во неконтирани документи" and "Ослободи налог", and the
// plan of the month run. A document is assigned by its header's `nalog`;
// none of this touches the journal. No widgets: the window passes its
// fields in a AssignmentRange.

#include "data/connection.h"
#include "data/guard.h"
#include "data/session.h"

#include <QDate>
#include <QString>
#include <QStringList>

#include <vector>

namespace kovra::ledger { class Dm1Journal; }

namespace kovra::goods {

// The tab's range: "Од дата" .. "До дата", "Од број" .. "До број" and
// "Не за док. без фактура".
struct AssignmentRange {
    QDate from;               // ME4
    QDate to;                 // ME3
    int fromNumber = 0;       // Edit7
    int toNumber = 10000;     // Edit8
    bool withInvoiceOnly = false;   // CheckBox40
};

// A document without an invoice: a purchase receipt ("prd") without the
// supplier's invoice number, an issue ("isk") without an invoice number.
bool withoutInvoice(const QString& dok, const QString& faktura, int nfakt);

// Whether a voucher number takes part in assigning and releasing: its first
// three characters sort at or above "00-".
bool voucherNumberUsable(const QString& nalog);

// The month run's voucher of a subgroup: "10" and March give "10-0003".
QString monthVoucher(const QString& grnal, int month);

// The month run's end date: `to` itself with "Фикс. дата", else the last
// day of its month.
QDate monthRunEnd(const QDate& to, bool fixedDate);

// "Ослободи !!!": the lines of document `dokbroj1` in the journal's current
// voucher lose their document key through the journal's lines dataset (its
// guards refuse a locked voucher or year); the lines stay, and a later
// posting of the document no longer replaces them. The changes are applied
// at once (ledger::JournalRefused when a lock was set meanwhile). How many
// lines were detached.
int detachDocumentLines(ledger::Dm1Journal& journal, const QString& dokbroj1);

class VoucherAssignment {
public:
    VoucherAssignment(data::Connection& conn, data::Session session);

    enum class Outcome {
        Done,
        NotUsable,      // the number sorts below "00-": nothing done
        NoUnposted,     // assign: the kind has no document without a voucher
        NoSuchVoucher,  // release: no document of the kind carries the number
    };
    struct Result {
        Outcome outcome = Outcome::Done;
        int documents = 0;   // documents assigned or released
    };

    // The keys of the kind's documents that `assign` would give `nalog`.
    QStringList assignable(const QString& mag, const QString& dok, const AssignmentRange& range);
    // Writes `nalog` into the kind's documents without a voucher whose number
    // and date lie in the range (without an invoice left out when asked), in
    // one transaction. Refused (data::Refused) as the write guard says:
    // the goods right, the year as the server holds it.
    Result assign(const QString& mag, const QString& dok, const QString& nalog, const AssignmentRange& range);
    // Clears `nalog` from the kind's documents carrying it whose number and
    // date lie in the range, in one transaction.
    Result release(const QString& mag, const QString& dok, const QString& nalog, const AssignmentRange& range);

    // One kind of one warehouse the month run posts.
    struct RunStep {
        int vid = 1;          // 1 incoming, 2 outgoing
        QString mag;
        QString dok;
        QString grnal;
        QString nalog;        // grnal + "-" + the month in four digits
    };
    // The month run's kinds in its order: incoming, then outgoing; per
    // warehouse in list order, per kind in kind order; only kinds with a
    // voucher subgroup and a posting kind that has a scheme, whose first
    // group of documents (the one without a voucher when there is one)
    // holds a document dated on or before `end`.
    std::vector<RunStep> monthRunPlan(const QDate& end);

private:
    data::WriteRule rule() const;

    data::Connection& m_conn;
    data::Session m_session;
};

} // namespace kovra::goods
