#pragma once
// The RECO report of a processing firm's deliveries: per outgoing document
// the principal's invoice value against the materials the work orders
// behind its lines consumed and against the document's costs. The figures
// of a row are pure (recoRow); recoDocuments reads them from the database
// and fillReco writes them into the template's sheet.

#include "core/currency.h"
#include "data/session.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <map>
#include <optional>

namespace kovra::data { class Connection; }
namespace kovra::office { class WorkbookTemplate; }

namespace kovra::sales {

// A material of a work order: the item's `osnoven` ('1' main, '2' services,
// anything else other) and its value in denars.
struct RecoMaterial {
    QString osnoven;
    core::Currency value;
};

// A work-order number of the document's lines (`fa`) with the quantity the
// lines deliver of it, and the work order when it exists.
struct RecoOrder {
    QString fa;
    core::Currency quantity;
    bool exists = false;
    qint64 plankol = 0;     // whole pieces
    qint64 skroeno = 0;
    QList<RecoMaterial> materials;
};

struct RecoCost {
    int col = 0;            // the cost kind's column
    qint64 iznos = 0;       // denars
};

struct RecoDocument {
    int godina = 0;
    QDate data;
    QString datafak, faktura, fir_ime, svaluta;
    core::Currency iznosdev;
    core::Currency rate;    // of svaluta at the date, denars
    core::Currency eurRate; // of the euro at the date
    QList<RecoOrder> orders;
    QList<RecoCost> costs;
};

// The share of a work order a delivery takes: quantity over the cut
// quantity when one was cut, else over the planned one, at most 1; 1 for a
// work order that does not exist or has neither.
core::Currency orderShare(const RecoOrder& o);

struct RecoRow {
    qint64 pieces = 0;
    std::optional<core::Currency> eur;   // column 11; none without a euro rate
    core::Currency main, other, services; // columns 13..15, euro, two decimals
    std::map<int, core::Currency> costs;  // by column
};
// A document's figures; the denar amounts go to euro at `fixedEurRate`.
// The costs take the share of the document's last work-order number, 1 for
// a document whose lines name none.
RecoRow recoRow(const RecoDocument& d, core::Currency fixedEurRate);

// The documents of the session's client-year, warehouse `mag` and kind `dok`
// in the list's order, with their work orders (of the session's tenant and
// client), those orders' materials in the session year and the one before,
// and their costs of kinds with a column. `rate` gives a currency's rate to
// the denar at a date.
QList<RecoDocument> recoDocuments(data::Connection& c, const data::Session& s, const QString& mag, const QString& dok,
                                  const std::function<core::Currency(const QString&, const QDate&)>& rate);

// The work-order numbers of a document's lines that name no work order of
// the session's tenant and client, one per such line, in line order.
QStringList missingWorkOrders(data::Connection& c, const data::Session& s, const QString& dokbroj1);

// The sheet "Sheet1" of the template: the client's name into (1, 3), a row
// per document from row 4, the "W" formula per row and the total row in
// bold below them.
void fillReco(office::WorkbookTemplate& book, const QString& clientName, const QList<RecoDocument>& docs,
              core::Currency fixedEurRate);

} // namespace kovra::sales
