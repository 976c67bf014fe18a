#pragma once
// The numbered HR documents of a group of employees: the annual-leave
// decisions (the leave parts, kind "0402-011") and the annexes of the
// employment contract (kind "0402-017"). They are printed one page an
// employee, given archive numbers from a typed start in list order (unit,
// then code), and each numbered document is filed as a PDF into the
// employee's folder of the archive tree with its register row (arhiva).
//
// Filing writes the PDF and the register row together: the file is written
// aside first, the register row and the file land in one unit, and a
// failure of either leaves neither (a file it replaced comes back). A
// number whose register row belongs to another employee or document is
// refused, so no other entry is overwritten.

#include "data/connection.h"
#include "data/session.h"
#include "hr_assets/annualleave.h"
#include "report/datasource.h"
#include "report/prepared.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>

#include <array>
#include <functional>
#include <memory>

namespace kovra::ledger {
class Tf_reps;
}

namespace kovra::hr_assets {

// The annex of the employment contract.
inline const QString kAnnexKind = QStringLiteral("0402-017");

enum class HrDocument { Leave, Annex };
QString documentKind(HrDocument doc);

// The operator messages of the numbering and filing.
inline const QString kNoWholeDocument = QStringLiteral("Потребна е дозвола за манипулација на цел документ");
inline const QString kNoArchiveRight = QStringLiteral("nemate ovlastuvanje za Arhiva");

// One printed document (one row of MGO).
struct DecisionRow {
    int rowId = 0;               // the part or annex row
    int sifra = 0;
    QString imeprez, mb, edin;
    QDate pocetok1, kraj1, javuva1;
    int denovi1 = 0;             // days of the part, months of an annex
    std::array<int, 7> odm{};    // den0..den6 of the list row
    int slozenost = 0, uslovi = 0, zdrav = 0;
    QString delGo;               // "Вториот дел", "Остатокот", "Третиот" (filing)
    QString opis2;               // "ПРАВО" or "ОСТАТОК"
    std::array<int, 10> den{};   // the earlier parts' days
    std::array<QString, 10> dat; // and start dates (dd.MM.yyyy)
    QString note;                // the row's own archive note ("0402-011/15")
    QString zabeleska;           // the note as printed ("0402-011/15-24"), empty without a number
    int nobr = 0;
    QString podogovor;
    QDate datadog;
    QString pole1, pole2;        // identity card number and issuer
    int netoplata = 0;
    QString golemopis;           // the annex's working hours
    int vkup() const;
};

// "0402-011/15" and a first day in 2024 give "0402-011/15-24"; an empty
// note gives "".
QString printedNote(const QString& note, const QDate& start);
// The part phrase of a printed decision: "Првиот дел" .. "Десеттиот дел",
// "Повеќекористениот" from the eleventh on.
QString partPhrase(int nobr);
// The bare ordinal a filed decision names: "Првиот" .. "Шестиот",
// "Повеќекористениот" from the seventh on.
QString partOrdinal(int nobr);

// The documents of the employees (in the order given) that are on the
// year's list and have a part starting on `date` (an annex from `date`).
// `remainder`: "Спроведи остаток" (decisions only). `filing` uses the
// ordinals and at most six earlier parts.
QList<DecisionRow> decisionRows(data::Connection& conn, const data::Session& session, HrDocument doc,
                                const QList<int>& codes, const QDate& date, bool remainder, bool filing);

// The rows as the layouts read them (dataset "MGO").
std::shared_ptr<report::MemorySource> mgoSource(const QList<DecisionRow>& rows);

// The layout of the rows: frxRMGO for decisions; for annexes frxANEX3 (pay)
// when the last row's months are below 1, else frxANEX2 (extension).
QString layoutName(HrDocument doc, const QList<DecisionRow>& rows);

// The rows filled into their layout with the client's fields and the
// header row (Mtemp.opis2 the calculation date as typed).
report::PreparedReport prepareDocuments(data::Connection& conn, ledger::Tf_reps& reps, const data::Session& session,
                                        HrDocument doc, const QList<DecisionRow>& rows, const QString& calculation);

// "?": the next free archive number of the document's kind.
int proposeArchiveNumber(data::Connection& conn, const data::Session& session, HrDocument doc);

struct NumberingResult {
    int changed = 0;
    QString message;   // why nothing was numbered
};
// "Спроведи архивски број почнувајки од": the documents of the selected
// employees starting on `date` get kind + "/" + n, n from `startText` and
// growing by one in list order; an empty `startText` clears their notes. A
// start that is not a whole number numbers nothing. One transaction.
NumberingResult numberDocuments(data::Connection& conn, const data::Session& session, HrDocument doc,
                                const Selection& selection, const QDate& date, const QString& startText,
                                bool wholeDocument);

struct FilingResult {
    int filed = 0;
    QStringList files;     // the PDFs written
    QStringList refused;   // "name: why" of documents not filed
    QString message;       // why nothing was filed
};
// "Спроведи во архива": each numbered document of the selected employees
// starting on `date`, as a PDF in the employee's folder of the kind and the
// session year ("Godisen odmor 3 0007.pdf", "Aneks dogovor 2 0015.pdf"),
// registered under its number (refiling edits its own row). `progress`
// gets each employee in turn.
FilingResult fileDocuments(data::Connection& conn, ledger::Tf_reps& reps, const data::Session& session, HrDocument doc,
                           const Selection& selection, const QDate& date, bool remainder,
                           const QString& calculation, bool wholeDocument, const std::function<void(int done, int total)>& progress = {});

} // namespace kovra::hr_assets
