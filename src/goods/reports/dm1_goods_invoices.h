#pragma once
// DM1's overviews of invoices made from goods documents: incoming invoices
// (Qvlezni_f) and outgoing ones (Qizlezni_f), one row per kind, partner and
// invoice of the client-year's document headers, with their companions that
// list the warehouses of each invoice (Qvlezni_fm, Qizlezni_fm). The
// analyses read them; the companion is opened first, then the overview,
// whose calculated `magacin` reads it. The VAT book's fill reads the groups
// of one document kind with their lines at once (readGroups).

#include "core/currency.h"
#include "data/query.h"
#include "goods/reports/detailruns.h"

#include <QDate>
#include <QStringList>

#include <vector>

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

// Reopens a list of document headers on a client-year and the whole range
// (parameters kcg, d1, d2, nalog1, nalog2, mag1, mag2, b1, b2).
void reopenOnRange(data::Query& q, const QString& kcg, const InvoiceRange& r);

// One group of an overview as a fill reads it: the sums and dates of its
// documents in the range, its warehouses (each followed by two blanks), and
// the lines of every document of the client-year with its kind, partner and
// invoice (the item's name trimmed, a blank, the line's text; lines of no
// item of the master left out), in document and line order.
struct InvoiceGroup {
    QString dok;
    int firma = 0;
    QString faktura;
    QDate data;
    QDate valuta2;
    int nfakt = 0;                 // outgoing invoices only
    core::Currency dolguva_f, pobaruva_f, ddv1, ddv2, iznosdev;
    QString svaluta;
    QString magacin;
    QStringList lines;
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
    // Opens the companion and then the overview on the session's client-year
    // and the range.
    void openIncoming(const InvoiceRange& r);
    // `fiscalOnly`: only the invoices marked fiscal (fisk = 1), the second
    // fixed text of Qizlezni_f.
    void openOutgoing(const InvoiceRange& r, bool fiscalOnly = false);
    // The groups of document kind `dok` of the outgoing or the incoming
    // overview on the session's client-year and the range, in the
    // overview's order, read in two statements: the groups, then the lines
    // of the kind. A group keeps its lines while their texts, each with a
    // line break, are shorter than `linesText` characters together.
    std::vector<InvoiceGroup> readGroups(bool outgoing, const InvoiceRange& r, const QString& dok,
                                         int linesText) const;

private:
    void bind(data::Query& q, const InvoiceRange& r) const;

    data::Connection& m_conn;
    shell::Dm1Shell& m_shell;
    QStringList m_izlezniAll, m_izlezniFiscal;
    DetailRuns m_vlezniMags{Qvlezni_fm, {QStringLiteral("dok"), QStringLiteral("firma"), QStringLiteral("faktura")},
                            QStringLiteral("mag")};
    DetailRuns m_izlezniMags{Qizlezni_fm, {QStringLiteral("dok"), QStringLiteral("firma"), QStringLiteral("faktura")},
                             QStringLiteral("mag")};
};

} // namespace kovra::goods
