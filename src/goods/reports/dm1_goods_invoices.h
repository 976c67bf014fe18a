#pragma once
// DM1's overviews of invoices made from goods documents: incoming invoices
// (Qvlezni_f) and outgoing ones (Qizlezni_f), one row per kind, partner and
// invoice of the client-year's document headers, with their companions that
// list the warehouses of each invoice (Qvlezni_fm, Qizlezni_fm). The
// analyses and the VAT book read them; the companion is opened first, then
// the overview, whose calculated `magacin` reads it.

#include "data/query.h"
#include "goods/reports/detailruns.h"

#include <QDate>

namespace kovra::shell { class Dm1Shell; }

namespace kovra::goods {

// The selection of both overviews: documents dated d1..d2 in the voucher,
// warehouse and number ranges. The defaults take every document.
struct InvoiceRange {
    QDate d1;
    QDate d2;
    QString nalog1 = {};
    QString nalog2 = QStringLiteral("zzz");
    QString mag1 = {};
    QString mag2 = QStringLiteral("zzz");
    int b1 = 0;
    int b2 = 99999999;
};

class Dm1GoodsInvoices {
public:
    Dm1GoodsInvoices(data::Connection& conn, shell::Dm1Shell& shell);
    Dm1GoodsInvoices(const Dm1GoodsInvoices&) = delete;
    Dm1GoodsInvoices& operator=(const Dm1GoodsInvoices&) = delete;

    data::Query Qvlezni_f;    // incoming invoices per kind, partner and invoice
    data::DataSource DQvlezni_f{&Qvlezni_f};
    data::Query Qvlezni_fm;   // the warehouses of each incoming invoice
    data::Query Qizlezni_f;   // outgoing invoices per kind, partner and invoice
    data::DataSource DQizlezni_f{&Qizlezni_f};
    data::Query Qizlezni_fm;  // the warehouses of each outgoing invoice
    // The lines of every document of the client-year with the tied
    // overview's current kind, partner and invoice, with the item's name
    // (lines of no item of the master are left out).
    data::Query Qart_vodok;
    data::DataSource DQartvodok{&Qart_vodok};

    // Opens the companion and then the overview on the session's client-year
    // and the range.
    void openIncoming(const InvoiceRange& r);
    void openOutgoing(const InvoiceRange& r);
    // Ties the lines to an overview (DQvlezni_f or DQizlezni_f) on the
    // session's client-year and opens them; null closes and unties them.
    void tieLines(data::DataSource* overview);

private:
    void setUpLines();
    void bind(data::Query& q, const InvoiceRange& r) const;

    shell::Dm1Shell& m_shell;
    DetailRuns m_vlezniMags{Qvlezni_fm, {QStringLiteral("dok"), QStringLiteral("firma"), QStringLiteral("faktura")},
                            QStringLiteral("mag")};
    DetailRuns m_izlezniMags{Qizlezni_fm, {QStringLiteral("dok"), QStringLiteral("firma"), QStringLiteral("faktura")},
                             QStringLiteral("mag")};
};

} // namespace kovra::goods
