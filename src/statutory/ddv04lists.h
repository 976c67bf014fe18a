#pragma once
// The invoice lists of a VAT return DDV-04 (table obrtabeli): PRED, the VAT
// in stock held for resale at registration; IPDO, supplies made with the
// tax moved to the recipient; IPDOP, such supplies received. Filled from the
// journal lines posted by hand (no goods document behind them): a run of
// consecutive lines with the same voucher, date and description is one
// invoice.

#include "data/guard.h"

#include <QDate>
#include <QString>

#include <functional>
#include <vector>

namespace kovra::data {
class Connection;
}

namespace kovra::statutory {

inline constexpr char ListPred[] = "PRED";
inline constexpr char ListIpdo[] = "IPDO";
inline constexpr char ListIpdop[] = "IPDOP";

// The tenant's accounts of the ledger fills: `knig.konto1` (input VAT) and
// `knig.konto2` (sales) when the text is greater than "0", else 1306 and
// 7408.
QString ddvInputVatAccount(const QString& konto1);
QString ddvSalesAccount(const QString& konto2);

// One journal line as the ledger fills read it, amounts in whole denars.
struct DdvLedgerLine {
    QString nalog;
    QDate data;
    QString opis;
    QString konto;
    int firma = 0;
    QString vvrska;
    qint64 dolguva = 0;
    qint64 pobaruva = 0;
    QString fir_edb, fir_ime, fir_adresa, fir_mesto;
};

// One row of a list.
struct DdvListRow {
    QString edb;
    QString naziv;
    QString faktura;
    QDate datafakt;
    qint64 iznosfak = 0;
    qint64 iznosddv = 0;
};

// A partner's tax number from the ledger: the Latin letters MK removed,
// then the rest in Latin letters (a Cyrillic МК stays, as MK).
QString ddvLedgerTaxNumber(const QString& fir_edb);

// The net amount of an invoice received: `net` when 18 % of it lies within
// 20 denars of the VAT (a difference of exactly 20 is a mismatch), the VAT
// grossed back (VAT / 0.18, halves away from zero) when there is no net,
// else 0.
qint64 ddvReceivedNet(qint64 net, qint64 vat);

// A row of IPDOP drawn light red: |net x 0.18 - VAT| above 10 denars.
bool ddvIpdopRowMarked(qint64 iznosfak, qint64 iznosddv);

// Supplies received (IPDOP): per group the debits on the input-VAT account
// are the VAT and the credits on 220... the net; the partner is the 220
// line's (or the VAT line's with a partner), the invoice number the 220
// line's link, else the description. Groups without VAT give no row.
std::vector<DdvListRow> ddvReceivedRows(const std::vector<DdvLedgerLine>& lines, const QString& vatAccount);

// Supplies made (IPDO): per group the credit on the sales account is the
// amount; the partner comes from the receivable line (12...) unless the
// sales line names one, which also closes the group (the next lines of the
// same voucher, date and description begin another invoice).
std::vector<DdvListRow> ddvMadeRows(const std::vector<DdvLedgerLine>& lines, const QString& salesAccount);

// The lists' writes, each one transaction under the write guard (finance
// right f01, year scope).
class Ddv04Lists {
public:
    Ddv04Lists(data::Connection& conn, std::function<data::WriteRule()> rule);

    // The journal lines of return `id`'s period, read for a fill.
    std::vector<DdvLedgerLine> ledgerLines(int id, bool incoming);

    // Adds to list `vid` of return `id` the rows not yet in it (same tax
    // number, invoice and date) and stores the list's totals in the return;
    // rows already there are left as they are. Returns the rows added.
    int append(int id, const QString& vid, const std::vector<DdvListRow>& rows);

    // "Од финансии 2200+" and "Од финансии 1200+": the ledger fills of
    // IPDOP and IPDO. Returns the rows added.
    int fillReceivedFromLedger(int id, const QString& vatAccount);
    int fillMadeFromLedger(int id, const QString& salesAccount);

    // Deletes return `id` with its lists. Refused (false, nothing deleted)
    // when the return has a voucher number, read with a locking read.
    bool deleteReturn(int id);

private:
    data::Connection& m_conn;
    std::function<data::WriteRule()> m_rule;
};

} // namespace kovra::statutory
