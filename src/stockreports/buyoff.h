#pragma once
// The farm buy-off reports of "Анализа 1": the withheld personal income tax
// of a buy-off line, the analytic buy-off workbook, and the confirmation of
// purchases for processing with its one entry per farmer and year in the
// archive register (book "0302").

#include "core/currency.h"
#include "stockreports/analysis.h"

#include <QDate>
#include <QString>

#include <optional>

namespace kovra::data {
class Connection;
class Dataset;
struct Session;
} // namespace kovra::data

namespace kovra::stockreports {

// The tax of one buy-off line, each step to whole units half to even:
// gross G = [iznos02], base = G - [G x p / 100], tax = [base x 0.1], paid
// G - tax to a natural person and G to anyone else.
struct BuyOffAmounts {
    qint64 gross = 0;
    qint64 base = 0;
    qint64 tax = 0;
    qint64 paid = 0;
};
BuyOffAmounts buyOffAmounts(core::Currency iznos02, int procent, bool naturalPerson);

// The standard deduction (procent) of the income sub-kind `code`
// (podprihodi.podprih_kod); none when no sub-kind has that code.
std::optional<int> deductionPercent(data::Connection& conn, int code);

// "Kovra_Otkup 3.xlsx" in the temp folder from the buy-off lines (Qotkup3):
// A1 the title, A2 the period, the captions in row 4, a line a row from row
// 5. Returns the path.
QString buyOffWorkbook(data::Dataset& Qotkup3, int procent, const AnalysisBoxes& boxes, const Translate& tr,
                       bool open = true);

// The archive book of the confirmations and the text of their entries.
inline const QString kProcessingBook = QStringLiteral("0302");
inline const QString kProcessingEntryText = QStringLiteral("Потврда за откупено овошје за преработка");

// Σ kol of the processing list (Qzaobrabotka), exact to four decimals.
core::Currency processingTotal(data::Dataset& Qzaobrabotka);

// The farmer's entry of book "0302" in `year`: the one he has, else a new
// one numbered by the register (books::addArchiveEntry) and described as a
// confirmation, found and added in one transaction under the book's lock
// row, so two workstations give one farmer one entry. Needs the archive
// right f08 for that year (data::Refused otherwise).
struct ProcessingEntry {
    int id = 0;
    int number = 0;
    QDate data;
    bool added = false;
};
ProcessingEntry processingEntry(data::Connection& conn, const data::Session& session, int year, int firma,
                                const QDate& today);

// The header texts of the confirmation's print.
struct ConfirmationTexts {
    QString celarhivski;   // "0302-<n>/<yy>"
    QString opis1;         // the total quantity, "#,##0.00"
    QString opis2;         // the entry's date
    QString opis11;        // "<from> до <to>"
};
ConfirmationTexts confirmationTexts(const ProcessingEntry& entry, int year, core::Currency total,
                                    const AnalysisBoxes& boxes);

} // namespace kovra::stockreports
