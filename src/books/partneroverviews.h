#pragma once
// The receivables and payables overviews of the overviews window's page
// "120-220", without the window: the page's choices turned into the
// open-items engine's settings, the partner balances folded for the
// cumulative review and the reconciliation letters, the open items, the
// workbooks of these overviews (and the arrears workbook filled from its
// template), and two helpers the window's other pages use: the invoice
// number inside a ledger description and the credit turnover of a month on
// a set of account patterns.

#include "core/currency.h"
#include "core/errors.h"
#include "data/session.h"
#include "ledger/openitems/balancefold.h"
#include "ledger/openitems/openitems.h"
#include "report/prepared.h"

#include <QColor>
#include <QDate>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace kovra::data {
class Connection;
class Dataset;
}
namespace kovra::ledger {
class Dm1OpenItems;
class Tf_reps;
struct ReportTitle;
}

namespace kovra::books {

// A box of the page that does not hold what it must (a date, a whole
// number); nothing has been computed or shown.
class OverviewInputError : public core::KovraError {
public:
    using core::KovraError::KovraError;
};

// A date box's text ("31-12-25", "31/12/25", "31.12.2025"); an empty box
// (only its mask) gives nothing. Anything else that is not a date is an
// OverviewInputError naming the box's caption.
std::optional<QDate> readDateBox(const QString& text, const QString& caption);
// The same for a box that must hold a date.
QDate requireDateBox(const QString& text, const QString& caption);
// A whole number box; an OverviewInputError naming the caption otherwise.
int readWholeNumber(const QString& text, const QString& caption);

// What the page's controls say, as typed.
struct PageChoices {
    bool currencyPart = false;     // "Девизен дел"
    bool onePartner = true;        // "Една фирма"
    int currentPartner = 0;        // the partner current in the ledger window
    bool customers = true;         // "Купувачи"
    bool suppliers = true;         // "Добавувачи"
    bool naturalPersons = false;   // "Физички лица"
    QString stateDate;             // "Состојба до"
    QString invoicesUpTo;          // "Фактури  до"
    bool only12And22 = true;       // "12#,22#"
    QString unit;                  // the ledger window's business unit
};

// The engine's settings of a run (the dates read; an OverviewInputError
// when a box holds no date). `komp`, `pofirmi` and `poDospevanje` are the
// window's public switches as the overview sets them.
ledger::OpenItemsSettings engineSettings(const PageChoices& c, bool komp, bool pofirmi, bool poDospevanje);

// "Кумулативен преглед": the balances per partner and currency folded
// (ledger::foldBalances), partners with both totals 0 left out; QMQftsum1
// reopened over them.
int cumulativeReview(ledger::Dm1OpenItems& dm, const data::Session& session, const PageChoices& c,
                     const std::function<void(const QString&)>& status = {});
// "Усогласување на салда": one row per partner and currency for the letters
// ("ден" in the denar part, Latin names in the currency part), partners
// with both totals 0 only without `onlyWithBalance`; QMFtemp1 reopened.
int reconciliationRows(ledger::Dm1OpenItems& dm, const data::Session& session, const PageChoices& c,
                       bool onlyWithBalance, const std::function<void(const QString&)>& status = {});
// One run of the engine (kup120220) with its progress; QMFtemp1 closed.
void runEngine(ledger::Dm1OpenItems& dm, const data::Session& session, const ledger::OpenItemsSettings& s,
               const std::function<void(const QString&)>& status);

// "Отворени ставки": the engine's open items of the page's choices;
// QMFtemp1 reopened over them.
void openItems(ledger::Dm1OpenItems& dm, const data::Session& session, const PageChoices& c,
               const std::function<void(const QString&)>& status = {});

// The colour of a maturity date on the open-items list by its day count:
// above 1 and below 30 green, 30 to 59 blue, 60 to 89 fuchsia, 90 and more
// red, black otherwise.
QColor maturityColour(int days);

// ---- reports

// What a letter or list prints beside its rows.
struct OverviewPrint {
    QString opis1;
    QString opis2;
    bool translate = true; // the layout's texts in the session language
    bool logo = false;     // ima: the client's logo picture is printed
    bool stamp = false;    // ima2: the stamp-and-signature picture is printed
    bool notice = false;   // rabat3: the dunning letter printed as a notice
    QStringList columnTitles;   // titles made as the report runs (opis11..opis15)
};

// The layout reports/books/<layout>.xml filled from `rows` (bound under
// its dataset name), the header row of f_reps (Mtemp) and the client's row
// ("clients"), titled with `title`.
report::PreparedReport overviewReport(const QString& layout, data::Dataset& rows, ledger::Tf_reps& reps,
                                      const ledger::ReportTitle& title, const OverviewPrint& print,
                                      data::Connection& conn, const data::Session& session);

// The client's picture file of `field` (logo, logo3) when it is set and
// the file exists; empty otherwise.
QString clientPicture(data::Connection& conn, const data::Session& session, const char* field);

// ---- workbooks (saved in the temp folder and opened; the paths)

QString cumulativeWorkbook(data::Dataset& sums);
QString openItemsWorkbook(data::Dataset& items);

// One partner's open receivables of QMFtemp1 (rows with an amount): their
// documents, maturity dates and amounts as texts, their sum in whole units
// and the largest day count since maturity (den1, to today).
struct PartnerArrears {
    int firma = 0;
    QString name;
    QString town;
    QStringList documents, dues, amounts;
    qint64 sum = 0;
    int oldest = 0;
};
// Each partner of `items` (consecutive rows of one partner) in turn.
void forEachPartnerArrears(data::Dataset& items, const std::function<void(const PartnerArrears&)>& each);

// One arrears line's contact details (contact, telephone, e-mail).
using ContactLines = std::function<QStringList(int firma)>;
// The arrears workbook from the template `templatePath`: per partner of
// `items` (QMFtemp1) its open receivables, listed when it has more than 2,
// or when the oldest is more than months x 30 days past due and their sum
// more than `threshold`. Nothing when the template is missing.
std::optional<QString> arrearsWorkbook(data::Dataset& items, const QString& templatePath, int months,
                                       qint64 threshold, const ContactLines& contact);

// ---- helpers of the window's other pages

// The invoice number inside a ledger description: Latin capitals, the words
// of an invoice ("AVANSNA F-RA", "FAKTURA", "BROJ", "BR.", "F-RA", "F.RA",
// "FRA", "FAKT.") removed in this order, trimmed.
QString Izdvoj_fra(const QString& text);

// The credit side of the client's journal lines of year (session year −
// yearsBack) in `month`, summed over the account patterns (a pattern of up
// to 3 characters is a prefix, a longer one a whole account; empty ones
// skipped), each pattern's sum taken in whole units.
qint64 pobaruva_za_del_od_konto(data::Connection& conn, const data::Session& session, const QStringList& kon,
                                int yearsBack, int month);

} // namespace kovra::books
