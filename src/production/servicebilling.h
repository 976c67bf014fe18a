#pragma once
// Billing a finished service job: its service lines (the order's material
// lines) turned into an outgoing invoice or cash invoice of warehouse "M1"
// through the outgoing tab's writer (sales::Dm1Sales::billInvoice), or into
// the current retail bill of the open sales day through the bill's own line
// rules (retail::linesIntoBill). The order then points at the document:
// `sezona` its warehouse ("DP" for a retail bill), `porackabroj` its number.
// The document, its lines and that link are one unit of the transaction
// runner; the link passes the write guard with the materials right and reads
// the order with a locking read, so a job is billed once even when two
// workstations bill it at the same moment. A job billed already forms
// nothing.

#include "core/currency.h"
#include "data/connection.h"
#include "data/session.h"

#include <QDate>
#include <QString>

#include <vector>

namespace kovra::goods { class Dm1Goods; }
namespace kovra::retail { class Dm1Retail; }
namespace kovra::sales { class Dm1Sales; }

namespace kovra::production {

inline const QString kServiceBilled = QStringLiteral("Веке има формиран документ од сервисот");
inline const QString kServiceWithoutLines = QStringLiteral("Сервисниот налог нема ставки со артикал.");
inline const QString kServiceWarehouse = QStringLiteral("M1");
inline const QString kServiceRetail = QStringLiteral("DP");

// How a job is billed.
enum class ServiceBill {
    Invoice,       // "Во фактура": kind isk
    CashInvoice,   // "Во готовинска ф.": kind is2k
    RetailBill,    // "Во малопродажба": the current bill of the open day
};

// The document a job points at.
struct ServiceDocument {
    QString sezona;        // warehouse code, "DP" for a retail bill
    qint64 porackabroj = 0;
    bool formed() const { return !sezona.isEmpty() && porackabroj > 0; }
};

// What a billing did: the document's number, or nothing with the reason
// (empty where the refusal went to the status bar of the writer's window).
struct ServiceBilled {
    qint64 broj = 0;
    QString refusal;
    bool done() const { return broj > 0; }
};

// A service line as it is billed.
struct ServiceLine {
    QString itemno;
    QString opis;
    core::Currency kol;
    core::Currency cena;
};

// The header note of a document formed from order `orderno`.
QString serviceNote(const QString& orderno);

class ServiceBilling {
public:
    ServiceBilling(data::Connection& conn, const data::Session& session);

    // The document the order points at (as stored).
    ServiceDocument formed(const QString& corderno);
    // The order's service lines with an item, in their order.
    std::vector<ServiceLine> lines(const QString& corderno);

    // "Во фактура" and "Во готовинска ф.": a new issue of warehouse "M1"
    // and kind isk or is2k on the outgoing lists (selected here, with "Може
    // нов"), to partner 1 at each line's warehouse price for an invoice of an
    // internal or warranty job (fp1 = 1), else to the order's customer at
    // the service prices (with VAT); the header's note "По сервисен налог " +
    // the order; dated `day`. The new issue stays current on the lists.
    ServiceBilled invoice(const QString& corderno, ServiceBill kind, const QDate& day, sales::Dm1Sales& sales,
                          goods::Dm1Goods& goods);
    // "Во малопродажба": the lines into the current bill of the open day
    // (the retail tab opens it), each at its service price; the order points
    // at the day's document.
    ServiceBilled retailBill(const QString& corderno, retail::Dm1Retail& retail, goods::Dm1Goods& goods);

    // The reprint: the outgoing lists on the invoice or cash invoice the
    // order was billed into (found by warehouse, number, the two kinds and
    // the header's note, so another document with that number is never
    // taken); false when there is none (a retail bill has no reprint here).
    bool showFormed(const QString& corderno, sales::Dm1Sales& sales, goods::Dm1Goods& goods);

private:
    struct Job {
        QString orderno;
        int firma = 0;
        bool fp1 = false;
        ServiceDocument document;
    };
    Job job(data::Connection& c, const QString& corderno, bool locked);
    // Inside the billing unit: the write guard, the order read again under
    // lock (refused when billed meanwhile) and the link written.
    void link(data::Connection& c, const QString& corderno, const QString& sezona, qint64 broj);

    data::Connection& m_conn;
    const data::Session& m_session;
};

} // namespace kovra::production
