#pragma once
// The posting preview (DM1.Mknizi) and the one way a preview becomes journal
// lines: every area that produces ledger lines builds a preview and hands it
// to PostingService::postIntoVoucher.

#include "core/currency.h"
#include "core/errors.h"
#include "data/connection.h"
#include "ledger/session.h"

#include <QDate>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <vector>

namespace kovra::ledger {

// One row of the posting preview.
struct PreviewLine {
    QString nalog;
    QString konto;
    int firma = 0;
    QString konto_ime;
    QString firma_ime;
    QDate data;
    int dval = 0;
    QString opis;
    core::Currency dolguva;
    core::Currency pobaruva;
    core::Currency kurs;
    QString svaluta;
    core::Currency doleur;
    core::Currency pobeur;
    QString dokbroj1;
    int red = 0;
    int cl = 0;
    QString zabeleska;
    QString vvrska;
    int arhivskibroj = 0;
    QString kod_doks;
    QString dok;
    QString faktura;
    int mknizi_id = 0;
    QString mag;
    int firma2 = 0;
    int maticna = 0;
    QString edin;
    int firma3 = 0;
    int firma4 = 0;
    QString faktura3;
    QString cozp;
    // Amounts kept to the cent as they stand (lines brought whole from
    // another installation), instead of whole denars.
    bool exactAmounts = false;

    bool hasCurrency() const { return doleur != core::Currency() || pobeur != core::Currency(); }
};

using Preview = std::vector<PreviewLine>;

struct PreviewTotals {
    core::Currency dolguva;
    core::Currency pobaruva;
    core::Currency razlika() const { return dolguva - pobaruva; }
};

PreviewTotals previewTotals(const Preview& preview);
// Totals of the amounts taken as whole units (halves to even), as the
// balance check and the journal read them.
qint64 wholeDifference(const Preview& preview);

// Voucher number "SS-NNNN" or "SSS-NNNN": subgroup, dash, four digits.
struct VoucherNumber {
    QString podgrupa_kn;
    QString nnalog;
    QString nalog;
    int grupa() const { return podgrupa_kn.left(1).toInt(); }
    static std::optional<VoucherNumber> parse(const QString& text);
};

// The session scope a posting writes under.
struct PostingScope {
    int knig = 0;
    int client = 0;
    int godina = 0;
    QString kn_kgr;      // account group key of the session
    QString kn_fgr;      // partner group key of the session
    QString userId;
    bool viewOnly = false;
    bool liveServer = true;
    data::Rights rights;  // the operator's, for the writes that name a right
    QString kcg() const;
    QString kcgp(const QString& podgrupa) const;

    static PostingScope fromSession(const data::Session& s, bool viewOnly = false);
    // The session the scope was built from, on voucher subgroup `podgrupa`.
    data::Session session(const QString& podgrupa) const;
};

// A posting refused by a rule; text() is the message shown to the operator.
class PostingError : public core::KovraError {
public:
    enum class Reason {
        BadVoucherNumber,
        NothingToPost,
        NotBalanced,
        PostedElsewhere,
        VoucherLocked,
        YearLocked,
        NoScheme,
        NoAccount,
        NotAllowed,
    };
    PostingError(Reason reason, const QString& message) : core::KovraError(message), m_reason(reason) {}
    Reason reason() const { return m_reason; }

private:
    Reason m_reason;
};

struct PostingResult {
    QString nalog;
    QString kcgpn;
    int lines = 0;
    bool created = false;      // the voucher header was made by this posting
    QString message() const;   // "Пренесени се N ставки"
};

class PostingService {
public:
    // Points of a posting at which a test may inject a failure.
    enum class Stage { EarlierLinesDeleted, LinesWritten };

    struct Options {
        // Refuse when a document of the preview has lines in another voucher.
        bool refusePostedElsewhere = true;
        // Complete the voucher: the documents of the preview that have lines
        // in any voucher (this one too) are left out and nothing is replaced;
        // read under the documents' lock rows in the posting's transaction.
        // NothingToPost when no document is left.
        bool leavePostedOut = false;
        // Date of a voucher header created by the posting; today when unset.
        std::optional<QDate> voucherDate;
        // Further writes of the caller that belong to the same transaction
        // (marking the source documents as posted).
        std::function<void()> beforeCommit;
        // Further document keys whose earlier lines in the voucher are
        // replaced, for a source that now gives no line of its own.
        QStringList sourceKeys;
        // A difference of debit less credit (whole units) the operator has
        // seen and confirmed: a preview off by exactly that much is written
        // as it stands; any other difference is still refused.
        std::optional<qint64> acceptedDifference;
    };

    PostingService(data::Connection& conn, PostingScope scope);

    // Writes the preview into voucher `nalog`, in one transaction (run again
    // when it lost a race): refuses a bad number or missing subgroup, an
    // empty or unbalanced preview (the balance is checked here, on the lines
    // actually written), a locked year, a document already posted
    // into another voucher, a locked voucher and an amount without an
    // account; creates a missing header; deletes the earlier lines of every
    // document key of the preview in that voucher; appends the lines through
    // the journal's line rules (ledger/journal/journallines.h) with their source keys;
    // moves the header totals by the lines removed and written. Locks, in
    // this order: the year row (shared), the documents' lock rows (when
    // refusing documents posted elsewhere, which is read under them) and the
    // subgroup's series row (when the header is to be made), the header row.
    // Postings into different vouchers run side by side. On any failure the
    // journal stays as it was. Throws PostingError or data::DbError.
    PostingResult postIntoVoucher(const QString& nalog, const Preview& lines, const Options& options);
    PostingResult postIntoVoucher(const QString& nalog, const Preview& lines) { return postIntoVoucher(nalog, lines, Options{}); }

    // Takes document `dokbroj1` out of the journal: every line of it in the
    // voucher that holds its first line (of the client-year), in one
    // transaction under the posting's locks, and that voucher's totals moved
    // by the lines removed. Refused
    // (PostingError, nothing removed) for a session that may not write the
    // year or lacks the finance right (f01), and for a locked year or
    // voucher ("Налогот е заклучен !"), both read under a lock. Returns the
    // voucher's number; empty when no line carries the key.
    QString removeDocument(const QString& dokbroj1);

    // The voucher (other than `nalog`) that holds lines of the document, or
    // an empty text.
    QString postedElsewhere(const QString& dokbroj1, const QString& nalog);

    void setStageHook(std::function<void(Stage)> hook) { m_hook = std::move(hook); }

    const PostingScope& scope() const { return m_scope; }
    data::Connection& connection() { return m_conn; }

private:
    void stage(Stage s) { if (m_hook) m_hook(s); }

    data::Connection& m_conn;
    PostingScope m_scope;
    std::function<void(Stage)> m_hook;
};

} // namespace kovra::ledger
