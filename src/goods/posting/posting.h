#pragma once
// Goods documents into the ledger: the preview of every document carrying
// one voucher number, built by each document's posting scheme (the ledger's
// run, ledger/posting/schemerun.h); the two merge tools; the check before writing;
// and the writing through ledger::PostingService. No window here: the
// material-records window and the month run call these.

#include "data/connection.h"
#include "ledger/journal/posting.h"
#include "ledger/posting/schemerun.h"

#include <QString>
#include <QStringList>

#include <vector>

namespace kovra::goods {

// The number range of "Дополни во налог": when `limited`, only documents
// numbered from..to (both included) are taken. Text that is no whole
// number counts as 0.
struct PostingRange {
    bool limited = false;
    int from = 0;
    int to = 10000;
    static PostingRange fromTexts(bool limited, const QString& from, const QString& to);
    bool takes(int broj) const { return !limited || (broj >= from && broj <= to); }
};

struct VoucherPreview {
    ledger::Preview lines;
    // "Нема дефинирано шема за книжење ! " + warehouse + " : " + kind, once
    // per run of documents of a kind without scheme.
    QStringList missingSchemes;
    // Debit minus credit, each line in whole units.
    qint64 difference = 0;
};

// The preview of every document of the client-year whose voucher is `nalog`,
// in warehouse and number order. A number at or below "00-" gives an empty
// preview. Each document is run through its kind's scheme with the colour
// counter alternating 1, 2; lines without amounts are left out. `base`
// carries the client's options (customs partner, units).
VoucherPreview buildVoucherPreview(data::Connection& conn, const ledger::PostingScope& scope, const QString& nalog,
                                   const PostingRange& range, const ledger::RunOptions& base);

// The preview of the given documents, appended in this order (one
// document, or every document of one partner invoice). Throws
// ledger::PostingError (NoScheme) when a document's kind has no scheme.
ledger::Preview documentsPreview(data::Connection& conn, const ledger::PostingScope& scope,
                                 const QStringList& dokbroj1, const ledger::RunOptions& base);

// The documents of the client-year of kind `dok`, partner `firma` and
// invoice `faktura` (DM1.Qnfakt6), in key order.
QStringList invoiceDocuments(data::Connection& conn, const QString& kcg, const QString& dok, int firma,
                             const QString& faktura);

// "+12-22": the invoice lines of one partner and description ("Фактура...")
// on a receivable account (12..., debit side) or a payable account (22...,
// credit side) become one line holding their sum and their notes; lines
// left with no amount are removed.
void mergeInvoiceLines(ledger::Preview& preview);

// "++347": the lines of one document kind, partner, invoice and account
// (with a partner) become their first line, described "Збирно за ф-ра " +
// invoice. True when the preview's difference is unchanged.
bool mergeDocumentLines(ledger::Preview& preview);

// The unbalanced groups of the preview: per date and document (QMknizi),
// or per partner and invoice (QMknizi33); the columns not grouped on are
// those of the group's last line.
struct Unbalanced {
    QDate data;
    QString dokbroj1;
    int firma4 = 0;
    QString faktura3;
    core::Currency dolguva;
    core::Currency pobaruva;
    core::Currency razlika() const { return dolguva - pobaruva; }
};
std::vector<Unbalanced> unbalancedDocuments(const ledger::Preview& preview);
std::vector<Unbalanced> unbalancedInvoices(const ledger::Preview& preview);

// The check before writing ("Тест"). Lines without a partner on an account
// kept by partners get their document's partner (in `preview`).
struct PreviewCheck {
    bool passed = true;
    // The first refusal: a document with lines in another voucher, or a line
    // with an amount and no account.
    QString message;
    QString dokbroj1;          // the document it names
    bool postedElsewhere = false;
    // Documents whose lines do not balance, with the difference in whole
    // units (shown, not refused).
    std::vector<std::pair<QString, qint64>> differences;
    int partnersFilled = 0;
};
PreviewCheck checkPreview(data::Connection& conn, const ledger::PostingScope& scope, const QString& nalog,
                          ledger::Preview& preview);

struct WriteOptions {
    // "Дополни во налог": documents with lines in any voucher are left out,
    // nothing is replaced.
    bool complete = false;
    // clients.superclient: partners written by their registry number.
    bool superclient = false;
    // Date of a voucher the write creates.
    std::optional<QDate> voucherDate;
};

// Writes the preview into voucher `nalog` through the posting service (one
// transaction). Refuses an unbalanced preview with the difference in the
// message; with `complete`, a preview left empty gives NothingToPost.
ledger::PostingResult writePreview(ledger::PostingService& service, const QString& nalog, ledger::Preview preview,
                                   const WriteOptions& options);

// Posts one goods document by its kind's scheme into voucher `nalog`: the
// run, then PostingService::postIntoVoucher; the document takes the voucher
// in the same transaction. Throws PostingError ("Нема дефинирано шема за
// книжење !" without a scheme, NothingToPost for a document of another
// client or year) or FormulaError.
ledger::PostingResult postDocument(ledger::PostingService& service, const QString& dokbroj1, const QString& nalog,
                                   const ledger::RunOptions& options);

} // namespace kovra::goods
