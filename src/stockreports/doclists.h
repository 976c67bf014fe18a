#pragma once
// DM1's document lists of the analysis tab that no earlier area owns: the
// farm buy-off lists (Qotkup2, Qotkup3, Qotkup_pari), every document with its
// VAT breakdown (Qvi_test), the import costs (Quvoz_antros), the receipts of
// a warehouse by payment-order number (Qplt_list) and the audit walk over the
// incoming or outgoing warehouses, kinds, documents and lines (Qaudit).

#include "data/query.h"

namespace kovra::goods { struct InvoiceRange; }
namespace kovra::data { struct Session; }

namespace kovra::stockreports {

// Which of the warehouse lists an audit walk follows: the incoming tab's
// (no retail shops, kinds of class 1) or the outgoing tab's (kinds of
// class 2).
enum class AuditSide { Incoming, Outgoing };

// What decides the tabs' warehouse lists besides the client: every
// warehouse (ifmag 1) or the operator's group grm2, and whether inactive
// ones count (tekgod 0 in another year than the current one).
struct WarehouseScope {
    int ifmag = 1;
    QString grm2;
    int tekgod = 1;
};

class DocumentLists {
public:
    explicit DocumentLists(data::Connection& conn);
    DocumentLists(const DocumentLists&) = delete;
    DocumentLists& operator=(const DocumentLists&) = delete;

    // Per farmer and farm item the quantity bought on receipts and buy-off
    // notes of the period (kcg, kn_pgr, d1, d2, plice), by farmer and item name.
    data::Query Qotkup2;
    // Every buy-off note line of a farm item in the period (kcg, d1, d2,
    // kn_pgr) with the farmer, his municipality and the item, by number.
    data::Query Qotkup3;
    // Per farmer the buy-off notes not paid in cash (kcg, d1, d2), by
    // summary name.
    data::Query Qotkup_pari;
    // Every header in the range with its kind, warehouse, partner and the
    // sums over the VAT rates, by kind class, warehouse, kind and number.
    data::Query Qvi_test;
    // Per import document with a foreign amount its import-cost rows (vid 2)
    // whose amount is positive, by warehouse and number.
    data::Query Quvoz_antros;
    // The receipts ("prd", "povd") of one warehouse in the period (kcg, mag,
    // d1, d2) with partner and kind names, by kind, payment order, number.
    data::Query Qplt_list;
    // The audit walk of one side (setAuditSide): a row per line with an item
    // of every document of every allowed kind of every listed warehouse, in
    // the tabs' order (knig, client, kcg, kn_pgr, ifmag, grm2, tekgod).
    data::Query Qaudit;

    void openBuyOffPerFarmer(const data::Session& s, const goods::InvoiceRange& r, int plice);
    void openBuyOffLines(const data::Session& s, const goods::InvoiceRange& r);
    void openBuyOffOwed(const QString& kcg, const goods::InvoiceRange& r);
    void openAllDocuments(const QString& kcg, const goods::InvoiceRange& r);
    void openImportCosts(const QString& kcg, const goods::InvoiceRange& r);
    void openReceiptSheets(const QString& kcg, const QString& mag, const goods::InvoiceRange& r);
    void openAudit(const data::Session& s, AuditSide side, const WarehouseScope& scope);
};

} // namespace kovra::stockreports
