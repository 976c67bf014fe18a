#pragma once
// The shop-floor check-in of furniture orders: the sheet of an order's
// operations with a start and an end code each (operation "/" order code
// "/" mark), the reading of those codes into time cards (tex_kartoni) and
// the analysis of when each operation of an order started and ended. The
// operations of an order (rn_oper2) come from the client's catalogue.

#include "data/connection.h"
#include "data/session.h"
#include "production/workorders.h"
#include "report/report.h"

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <array>

namespace kovra::production {

// A read code split into its parts: operation before the first "/", order
// code up to the second, mark after it. Nothing is filled when the code
// begins with "/" (or has none); only the operation without a second "/".
struct CheckinCode {
    int operacija = 0;
    QString orderno;
    int bala = 0;
    QString pocetok;   // "POC" for mark "1"
    QString kraj;      // "KRAJ" for any other mark
};
CheckinCode splitCheckinCode(const QString& code);

// The code printed for mark 1 (start) or 2 (end) of an operation.
QString checkinBarcode(int operacija, const QString& orderno, int mark);

// What a reading did: "Ok" a new card, "ima" a mark recorded before, "No" a
// code that names no positive operation, order code and mark.
struct CheckinScan {
    QString barkod;
    QDateTime vreme;
    QString dobar;
    CheckinCode code;
};

struct CheckinSheetRow {
    int operacija = 0;
    QString imeoperacija;
    QString barkod1;
    QString barkod2;
};

// One order of the analysis: start and end ("dd-MM") of the operations 10..89
// by tens, cells[2 × (k − 1)] the start and cells[2 × (k − 1) + 1] the end of
// the operations k × 10 .. k × 10 + 9 (op11, op12 .. op81, op82).
struct CheckinAnalysisRow {
    QString corderno;
    QString orderno;
    QDate data;
    QString opis;
    std::array<QString, 16> cells;
};

class Checkin {
public:
    Checkin(data::Connection& conn, const data::Session& session);

    // A reading of `text` at `when`: a time card of the order code, mark and
    // operation unless the tenant and client have one already. The card is
    // looked up and written in one unit, under the production write rule.
    CheckinScan scan(const QString& text, const QDateTime& when);

    // "Активирај ги сите операции": every catalogue operation the order lacks
    // is added after its last one (red in tens). How many were added.
    int addAllOperations(const QString& corderno, const ChangeSwitches& switches);

    // The sheet rows of the order's operations in their order.
    QList<CheckinSheetRow> sheet(const QString& corderno);

    // The titles of the start columns: the catalogue's description of the
    // operations 10, 20 .. 80 (empty where there is none).
    QStringList analysisTitles();

    // The active (or finished) orders of kind `rn_vid` in the session's year
    // started in the period, by start and code, with their cards' cells; a
    // later card of the same cell wins.
    QList<CheckinAnalysisRow> analysis(const QString& rn_vid, bool active, const QDate& from, const QDate& to);

    // "Печати листа за чекирање" (frxRMoper2): the order's code, customer
    // and object, and per operation the start and the end code.
    report::Report sheetReport(const QString& corderno);

private:
    data::Connection& m_conn;
    const data::Session& m_session;
};

} // namespace kovra::production
