#pragma once
// The shared report form (Tf_reps, f_reps): the print scratch rows every
// ledger report fills before it shows a layout, and the one way a layout
// is loaded, titled, translated and previewed.
//
// Mtemp is the header row (one row, emptied and refilled by each report);
// an area that needs more header columns adds them to its definitions here,
// there is no second header form. Mpregled2 holds the rows of the trial
// balances.

#include "data/memtable.h"
#include "report/preview.h"
#include "report/report.h"
#include "ui/form.h"

#include <QPointer>

#include <functional>

namespace kovra::ledger {

// What every ledger layout prints in its title and footer.
struct ReportTitle {
    QString klient;          // the client's name
    int godina = 0;          // the session year
    QString oznaka1;         // marks of the located standards row
    QString oznaka2;
    QString knigovoditel;    // the client-year's bookkeeper
    bool dataprint = false;  // print date and time in the page footer
};

class Tf_reps : public ui::Form {
    Q_OBJECT
public:
    explicit Tf_reps(QWidget* parent = nullptr);
    ~Tf_reps() override;

    data::MemTable Mtemp;        // opis1.., izn1..izn8, bigopis1..4, color1..8, the invoice layouts' texts and flags
    data::MemTable Mpregled2;    // one row per account (and partner); currency, country and kind for the
                                 // claims and liabilities abroad
    data::DataSource DMpregled2{&Mpregled2};
    data::MemDatabase memory;    // the tables the MemQuery below reads
    // Mpregled2 read only, ordered by gr, kipo, oznaka, drz_sif, konto, firma.
    data::MemQuery Qmpregled2;

    // A new row starts with every amount at 0.
    void Mpregled2NewRecord(data::Dataset& ds);

    // Empties the header row and appends its one row, left in insert.
    void newHeaderRow();

    // The layout reports/ledger/<name>.xml with the title values, the header
    // row bound as "Mtemp" and the translation of the session language.
    static report::Layout loadLayout(const QString& name);
    void prepare(report::Report& report, const QString& name, const ReportTitle& title);

    // The preview of a prepared report, named "Preview_<name>"; `closed`
    // runs once the preview window has been closed, while `context` lives.
    report::PreviewWindow* showPreview(report::PreparedReport pages, const QString& name,
                                       std::function<void()> closed = {}, QObject* context = nullptr);
    report::PreviewWindow* lastPreview() const { return m_preview; }

private:
    QPointer<report::PreviewWindow> m_preview;
};

extern Tf_reps* f_reps;

// The currency sums of a layout over rows of several currencies (`rows`,
// bound as `dataset`): one line per currency under each group footer and
// the summary instead of one sum that adds euros to dollars. The objects
// named "Dev..." carry them ("...Code" ones print the code); a footer
// leaves out the currencies its rows do not hold. With one currency the
// layout stays as drawn.
void addCurrencySums(report::Report& rep, data::Dataset& rows, const QString& dataset);

} // namespace kovra::ledger
