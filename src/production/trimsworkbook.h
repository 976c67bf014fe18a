#pragma once
// "Master for Fabric Trims": the customer's workbook of a production plan,
// one row per design of every work order of the plan (from row 3): the
// order, its basic and contrast material with their quantities and the
// basic material's picture, the ordered deliveries from the plan document
// and the dates the materials (and those of classes "S", "B", "F") came
// into the materials warehouse "MAI". The template "Master for Fabric
// Trims.xlsx" lives in the templates folder; the filled workbook goes to
// the temp folder as "Master for Fabric Trims " + plan number + ".xlsx",
// over the plan's earlier one.

#include "core/currency.h"
#include "data/connection.h"
#include "data/session.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

namespace kovra::production {

using core::Currency;

// The pieces of one design that use a material: with an empty mask the
// design's pieces; otherwise the pieces of the sizes 1..nsize with pieces
// whose character at (design − 1) × 36 + size is "1" (a position past the
// mask is not used).
int piecesInDesign(const QString& vodezeni, int ndez, int nsize, int kol0, const QList<int>& sizes);

// The last receipt of an item into warehouse `mag` of the client-year later
// than `after` and at most 365 days after it (receipts and transfers in, a
// quantity received above 0); none when there is no such receipt.
std::optional<QDate> lastReceipt(data::Connection& c, const QString& kcg, const QString& mag, const QString& itemno,
                                 const QDate& after);

class TrimsWorkbook {
public:
    TrimsWorkbook(data::Connection& conn, const data::Session& session);

    static QString templateName() { return QStringLiteral("Master for Fabric Trims.xlsx"); }
    static QString outputName(int plan_broj);

    struct Result {
        QString refusal;           // "Не постои модел " + the template's path: nothing written
        QString path;              // the filled workbook
        int rows = 0;              // design rows
        int pictures = 0;          // pictures placed
        QStringList noPicture;     // item codes whose picture address gave no image
    };
    // Fills the template `templatePath` for the plan document `dokbroj1`
    // and saves it as `outputPath`. `progress` gets each order's code as
    // it is reached.
    Result fill(const QString& dokbroj1, const QString& templatePath, const QString& outputPath,
                const std::function<void(const QString&)>& progress = {});

private:
    data::Connection& m_conn;
    const data::Session& m_session;
};

} // namespace kovra::production
