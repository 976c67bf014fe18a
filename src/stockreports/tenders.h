#pragma once
// The tender overview: a public tender won by the client is a goods
// document of kind "tend" whose order number orderno is the tender's
// number; receipts, supplier returns, dispatch notes and customer returns
// delivered against it carry the same orderno. The list shows per tender
// its contracted value and what has been delivered; the deliveries of one
// tender are listed beside it.

#include "core/currency.h"
#include "data/memtable.h"
#include "data/query.h"
#include "data/session.h"

#include <QDate>
#include <QString>

#include <vector>

namespace kovra::stockreports {

// One header of Qdok_tender1 as the list reads it.
struct TenderHeader {
    QString orderno, dok, mag, fir_ime, datafak;
    int firma = 0;
    QDate data;
    core::Currency vkup3, pobaruva_f, dolguva_f;
};

// One tender of the list.
struct TenderRow {
    QString orderno;
    QDate data;            // of the tender document; none without one
    QString fir_ime;
    int firma = 0;
    QString zabeleska;     // the tender document's datafak
    core::Currency dolguva_m1;   // contracted
    int nd = 0;            // tender documents
    QString mag1;          // their warehouses
    core::Currency pobaruva_m1;  // delivered
    int np = 0;            // delivering documents
    QString mag2;          // their warehouses
    // Delivered within 10 of the contracted value.
    bool settled() const;
};

// The headers, ordered by orderno, dok, mag, broj, walked tender by tender
// and group by group (dok and mag): "tend" groups add the contracted value,
// "prd"/"povd" their pobaruva_f and "isk"/"povK" their dolguva_f to the
// delivered value. With `activeOnly` settled tenders are left out.
std::vector<TenderRow> tenderRows(const std::vector<TenderHeader>& headers, bool activeOnly);

class TenderOverview {
public:
    explicit TenderOverview(data::Connection& conn);
    TenderOverview(const TenderOverview&) = delete;
    TenderOverview& operator=(const TenderOverview&) = delete;

    // Headers of tenders and deliveries in either of two client-years
    // (kcg, kcg2) whose orderno is not empty and matches :pattern.
    data::Query Qdok_tender1;
    // The deliveries of one tender (kcg, kcg2, orderno).
    data::Query Qpriisp_tender;
    data::DataSource DQpri_tender{&Qpriisp_tender};
    // One row per tender, in data order.
    data::MemTable Mpro2;
    data::DataSource DMpro2{&Mpro2};

    // The second client-year of both queries: the previous year's with
    // `previousYear`, else the session's own again.
    static QString secondKey(const data::Session& s, bool previousYear);
    // "Освежи": Mpro2 rebuilt from the headers whose tender number holds
    // `filter` (made a search key); how many tenders.
    int refresh(const data::Session& s, const QString& filter, bool previousYear, bool activeOnly);
    // The deliveries of tender `orderno`.
    void openDeliveries(const data::Session& s, bool previousYear, const QString& orderno);
};

} // namespace kovra::stockreports
