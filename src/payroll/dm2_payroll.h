#pragma once
// Payroll's part of the second data module: the years and months that have
// parameters, the payroll months of the client and year (plata1), the pay
// rows of the current month (plata2) with their additional-calculation rows
// (plata5), the employees, the deductions the rows read and the client's
// business units. A payroll window never computes a row: it sets the row's
// inputs and posts it, and the before-post dispatcher recalculates it by the
// month's obligation and the mode flags.

#include "core/signal.h"
#include "data/datamodule.h"
#include "data/guard.h"
#include "data/query.h"
#include "data/memtable.h"
#include "payroll/grossnet.h"
#include "payroll/mpin_txt.h"
#include "payroll/plata5calc.h"

#include <QSet>

#include <functional>
#include <span>
#include <optional>

namespace kovra::office {
class SheetReader;
}
namespace kovra::shell {
class Dm1Shell;
class Dm1Clients;
} // namespace kovra::shell

namespace kovra::payroll {

// A post refused with the operator's message (a month without parameters).
class PayrollError : public core::KovraError {
public:
    using core::KovraError::KovraError;
};

// Every contribution is bounded by shares of the month's average pay (mpp):
// a month without it would give a row without contributions. A published
// figure the installation loads, so its absence refuses the calculation
// with the month named, and nothing is written.
void requireAveragePay(const MonthParams& m);

class Dm2Payroll {
public:
    Dm2Payroll(data::Connection& conn, shell::Dm1Shell& shell, shell::Dm1Clients& clients);
    Dm2Payroll(const Dm2Payroll&) = delete;
    Dm2Payroll& operator=(const Dm2Payroll&) = delete;

    data::Query Qpl_god;        // years that have parameters, newest first; calculated kcg
    data::DataSource DQpl_god{&Qpl_god};
    data::Query Qplata1;        // payroll months of the year (detail of Qpl_god by kcg)
    data::DataSource DQplata1{&Qplata1};
    data::Query Qpl_mpar;       // the current month's parameters (detail of Qplata1 by godmes)
    data::DataSource DQpl_mpar{&Qpl_mpar};
    data::Query Qplata2;        // pay rows of the current month, cached
    data::DataSource DQplata2{&Qplata2};
    data::Query Qplata5;        // additional-calculation rows of the current month, cached
    data::DataSource DQplata5{&Qplata5};
    data::Query Qpl_rab;        // the client's employees
    data::DataSource DQpl_rab{&Qpl_rab};
    data::Query Qpl_odbitok1;   // deduction kinds of the month, cached
    data::Query Qpl_odbitok2;   // deductions of the month's rows, cached
    data::Query Qpl_odb2;       // the current row's deduction sum
    data::Query Qpl_edin;       // the client's business units (edinici), read only
    data::Query Qpl_novrab;     // the client's highest employee code (nova)
    data::Query Qbaraj;         // the employee search list (barajime)
    data::DataSource DQbaraj{&Qbaraj};
    data::Query Qrab_kadro;     // HR documents of the current employee (detail of Qpl_rab)
    data::Query Qpl_vrabanex2;  // annexes of one employee in one year (openAnnexes)
    data::Query Qreminder2;     // open sick-leave notes of the current pay row's employee
    // The month's open sick-leave notes of every employee (detail of
    // Qplata1), one row per csifra: Qreminder3 those with the firm's sick-pay
    // percentage (bolfirproc), Qreminder4 those with a fund code
    // (fondsifra). A pay row's values are looked up by its csifra when the
    // grid draws it (sickLeaveOf), not as lookup fields of Qplata2, which
    // slowed the whole refresh more than tenfold.
    data::Query Qreminder3;
    data::Query Qreminder4;
    struct SickLeave {
        QString bolfirproc, fondsifra;
    };
    SickLeave sickLeaveOf(const QString& csifra) const;
    data::Query Qvid_doks;      // the tenant's HR document kinds
    data::Query Qvid_doks2;     // all the tenant's document kinds
    data::Query Qplata12;       // one row per paid employee of a payroll (param vrska): zaisplata, imeprez, the
                                // annual return's sums bruto, odbitoci, danos, persdan, neto and the employee's marks
    data::Query Qregres2;       // holiday allowances of the annual return (param kcg) with the employee, by edin, sifra

    // ---- mode flags, false at start and cleared when a client is activated
    bool flagimport = false;    // rows written in bulk: regular rows stored as they stand
    bool samozadrski = false;   // a pass that only settles deductions
    bool plata5stop = false;    // output-based pay totals written into plata5: no sync
    bool mozebrisi = false;     // deleting a pay row deletes its linked plata5 row
    void clearModeFlags();
    data::Connection& connection() { return m_conn; }
    // The client datasets the rules read (the session's client).
    shell::Dm1Clients& clients() { return m_clients; }

    // Posts of pay rows since the last apply: the 26th applies (every post
    // for a client that applies after every post, clients.fl12).
    int postCounter() const { return m_posts; }

    // ---- hooks of the windows that show these rows (none until they exist)
    std::function<bool()> calendarVisible = [] { return false; };   // the payroll window's calendar
    std::function<void(const QString&)> materialStatus;             // the material-records window's status bar
    std::function<void(const QString&)> payrollStatus;              // the payroll window's status bar
    std::function<void()> payrollScrolled;                          // another payroll month became current

    // ---- the employee master (Qpl_rab)
    // "Може промени" of the employee window: employees may change.
    bool rabMozePromeni = false;
    // The HR form's "edit" box; employees may change while it is ticked.
    std::function<bool()> hrEdit = [] { return false; };
    // Counts the saves of employees; the later payroll window re-reads its
    // employees when it moved.
    int bodpromeni = 0;
    // Told the code of every new employee once it is stored (the code is
    // taken at the save, so it is final only then); the employee window keeps
    // the employees created while it is open.
    std::function<void(int sifra)> employeeAdded;
    // Announced after the employee master moved to another employee
    // (employeeShown) and when the current employee's photo name changed
    // (photoChanged): windows that follow the current employee listen, so
    // the payroll part calls none of them.
    core::Signal<> employeeShown;
    core::Signal<> photoChanged;
    // Saves the current employee. A new employee's post, wherever it comes
    // from, runs in the transaction runner and takes its code there: the
    // client's highest code + 1, read with a lock, so two workstations never
    // give the same code (the one that lost the race runs again).
    void saveEmployee();
    // "Копирај во нов вработен": a new employee with the current one's
    // names, numbers, unit, account, points, seniority, deduction kinds and
    // hours, saved. Only while rabMozePromeni. A client that keeps employees
    // as partners (rab_fir = 1) does not copy firma: the new employee gets a
    // partner of its own. False when nothing was saved.
    bool copyToNewEmployee();
    // The later payroll's point value (cenabod of its current month); 1
    // while that payroll does not exist.
    std::function<Currency()> laterPointValue = [] { return denars(1); };
    // "Бод бруто": every listed active employee with points and no gross
    // points gets bodb = the gross of the net round(point value x bod) (the
    // current month's hours as regular hours) / point value, to four
    // decimals, and is saved. A point value of 0 counts as 1. Stops at the
    // first refused row (false).
    bool bodBruto();
    // Commands over every listed employee, each saved; they stop at the
    // first refused row (false), the rows before it stay saved.
    // "Конто+Програма": the current employee's konto and programa, when
    // both are set.
    bool kontoPrograma();
    // "конвертирај во Мак": ime and prezime through core::en_mb.
    bool namesToCyrillic();
    // "Вработени во фирми": postavi_firma for each (clients.rab_fir = 1).
    bool linkPartners();
    // Fills Qbaraj with the client's employees (aktiven 1: the active only)
    // whose name, identity number and bank account hold every word of the
    // text, in either alphabet. A blank text leaves the list as it was.
    void barajime(const QString& text, int aktiven);
    // The code or search box of the employee windows, on leaving it.
    enum class CodeBox { Moved, Listed, NothingFound, Blank };
    CodeBox codeBox(const QString& text);
    // Links the current employee to its business partner (clients.rab_fir
    // = 1): finds it by rcsifra or creates it through the partner register,
    // then keeps its name, account, tax number and municipality in step.
    void postavi_firma();

    // ---- HR rows and sick-leave notes
    // The contract annexes of an employee in a year (the HR form's
    // annual-leave row gives both).
    void openAnnexes(int sifra, int godina);
    // Saves the current annex; a new one, in the transaction runner, takes
    // its number there: the employee's highest annex number of the year + 1,
    // under the series lock row of those annexes.
    void saveAnnex();

    // ---- the rules, on the current rows
    void NormalnaPlata();
    void Dogovor_na_delo();
    void Praktikanska_rabota();
    void Nevraboteni_lica_javni_raboti();
    void postavi_pocet_prest();
    void soberi_bod_staz_plus();
    void postavi_nad_iznos();
    Currency Ecenabod2();
    // The row's employee's hourly rate H.
    Currency hourlyRate();
    // Gross and net of the current row's context (client, employee, header,
    // month).
    GrossNet grossNet();

    // Sends the cached pay rows (applyMonthDetails: and the
    // additional-calculation rows and deductions, each dataset in a
    // transaction of its own) to the database in a transaction that first
    // passes the payroll write rule (data::guardWrite: the right f03, the
    // year's lock) and reads the month's lock; a lock taken meanwhile refuses
    // them (data::Refused, PayrollError) and they are dropped from the cache.
    void applyPayRows();
    void applyMonthDetails();
    // The cached rows of several month datasets sent in one transaction
    // (the same check); a refusal drops what they all held.
    void applyTogether(std::initializer_list<data::Query*> queries);
    // One writing unit on the current month: the payroll write rule and the
    // month's lock read first, then `work`, in the transaction runner.
    void monthWrite(const std::function<void(data::Connection&)>& work);
    // Places employees in the current first-generation month, as closing the
    // employee window does for the employees created there: an employee
    // paid by points or a daily rate (in a client that pays so) gets an
    // additional-calculation row, any other a pay row, unless the month has
    // one already; codes no longer in Qpl_rab are skipped. A locked month
    // refuses the rows silently. The rows are then sent with
    // applyMonthDetails().
    void placeInMonth(const QList<int>& codes);

    // ---- reminders of the client's employees (dm2_reminders.cpp)
    // Qreminder: the client's reminders by deadline, with the employee's
    // names and the calculated days left (denovi); opened at every client
    // activation, written at once. Field rules for every writer: a new row
    // takes the session's client, today and today + 30 days; sifra sets
    // csifra, csifra the names, data_kraj godmes.
    data::Query Qreminder;
    data::DataSource DQreminder{&Qreminder};
    data::Query Qimareminder;   // codes of reminders due soon or in a payroll month
    // True when the client has a reminder due by now + 15 days or in the
    // payroll month `godmes` ("YYYY-MM"); done ones count until deleted.
    bool imareminder(const QString& godmes);
    // A new reminder for employee `sifra` with the defaults, posted. False
    // when the session may not write it.
    bool appendReminder(int sifra);
    // "Бриши искористени и стари потсетници": every reminder of the client
    // that is done or more than 35 days overdue is deleted.
    void cleanUpReminders();

    // ---- allowances and deductions of the month (dm2_allowances.cpp)
    // Allowance kinds of the month (detail of Qplata1, by broj), written at
    // once; the amounts of the current kind (detail by vrska2), cached and
    // sent after every post and delete, since the pay row's sums read the
    // server. Deduction kinds and deductions are Qpl_odbitok1/Qpl_odbitok2.
    data::Query Qpl_dodatok1;
    data::DataSource DQpl_dodatok1{&Qpl_dodatok1};
    data::Query Qpl_dodatok2;
    data::DataSource DQpl_dodatok2{&Qpl_dodatok2};
    data::DataSource DQpl_odbitok1{&Qpl_odbitok1};
    data::DataSource DQpl_odbitok2{&Qpl_odbitok2};
    // Read-only sums and lists of one pay row (csifra, brpri, vrska):
    // Qpl_dod2 all its allowances (vkiznos), Qpl_dodstaz those of kinds
    // counted in seniority, Qpl_dod1 and Qpl_odb1 the lists of its
    // allowances and deductions; openRowSums() opens them.
    data::Query Qpl_dod1;
    data::Query Qpl_dod2;
    data::Query Qpl_dodstaz;
    data::Query Qpl_odb1;
    void openRowSums(const QString& csifra, const QString& brpri, const QString& vrska);
    // An employee's open loans with a creditor (kcbf, sifra; kinds paid in
    // instalments, accounts not closed): Qpl_odb3 per partija with the
    // remainder ostatok > 0, Qpl_odb4 the agreed instalments.
    data::Query Qpl_odb3;
    data::Query Qpl_odb4;
    void openLoans(const QString& kcbf, int sifra);
    // The payroll window's deduction views across payrolls (credits.h):
    // Qpl_odbitslob an employee's deduction rows in the active payrolls of
    // the year list's year and the year before, Qpl_odbit_rati his loans not
    // finished, Qpl_ost the unpaid loans of the client's active employees.
    data::Query Qpl_odbitslob;
    data::Query Qpl_odbit_rati;
    data::Query Qpl_ost;
    // Opens one of them on employee csifra (Qpl_ost ignores it).
    void openDeductionView(data::Query& view, const QString& csifra);
    // The hooks of the allowance and deduction windows: the "Разлика"
    // button (enabled for a kind named "Разлика" or with "*" in its name)
    // and the deduction window's number box (the current kind's broj).
    std::function<void(bool enabled)> razlikaEnabled;
    std::function<void(int broj)> deductionNumber;
    // The kinds' totals: the sum of the current kind's amounts into its
    // vkupno (allowances) or vkiznos (deductions), posted.
    void Qpl_dodatok2_total();
    void Qpl_odbitok2_total();
    // Deletes the current kind with every amount under it, in one
    // transaction (the rows through their own delete rules). Needs the
    // whole-document permission (else the message, and nothing goes), the
    // live server and an unlocked month. False when nothing was deleted.
    bool deleteAllowanceKind();
    bool deleteDeductionKind();
    // The automatic instalments of the current pay row's employee (kr1..kr6)
    // from the row's new net plataef1, less the deductions the row has
    // already; run whenever plataef1 changes. A locked month or a session
    // that may not write takes none.
    void auto_kredit();

    // ---- collective payments of a group client (dm2_collective.cpp)
    // The payroll months of the tenant and year (detail of Qpl_god).
    data::Query Qpls_mes;
    data::DataSource DQpls_mes{&Qpls_mes};
    // The month's active payroll headers of every other client of the tenant
    // (not cached): a payment number above 0 locks the payroll; keys never
    // change and no row is deleted here; writes pass the headers' check.
    // Calculated plata_vkup from Qzbirna2.
    data::Query Qzbirna1;
    data::DataSource DQzbirna1{&Qzbirna1};
    data::Query Qzbirna2;       // per payroll: kolku and the sums of its pay rows
    data::Query Qzbirna3;       // the payment numbers of those headers
    data::MemTable Mzbirna3;    // isplata, bruto: the gross per payment number
    data::DataSource DMzbirna3{&Mzbirna3};
    data::Query Qkumulativ2;    // the sums per subsidiary, payments is1..is2
    data::Query Qplata2_mpin;   // the rows of one payroll with the employee's data
    // Reopens the month's lists for the tenant and `godmes` ("Рефреш").
    void openCollective(const QString& godmes);
    // The gross of the listed subsidiaries (as filtered); Mzbirna3 rebuilt
    // with the gross of every payment number.
    Currency collectiveTotals();
    // A click in the payment column `number` (1..8) of the current
    // subsidiary: its own number clears it, a payroll without one takes it,
    // another number stays. Posted at once; false when nothing changed.
    bool assignPayment(int number);
    // The payment filter: the subsidiaries of one payment (nullopt: all).
    void filterPayment(std::optional<int> number);
    std::optional<int> paymentFilter() const { return m_paymentFilter; }
    // The summary of the subsidiaries (of the filtered payment, else of
    // every payment): Qkumulativ2 reopened, its title.
    QString openSummary(const QString& godmes);
    // The collective return of the group client for the selected month:
    // its own payroll header of the month (appended when missing), the
    // month's parameters, the group as payer and the rows of every listed
    // subsidiary. Refused (MpinError) with an obligation that is not three
    // digits. `progress` is told each subsidiary done.
    MpinTextWriter collectiveReturn(const QString& godmes, const QString& obligation,
                                    const std::function<void(int done, int of)>& progress = {});
    // Its file, under MpinTextWriter::folder.
    QString collectiveReturnPath(const QString& godmes, const QString& obligation);

    // ---- the payroll window's return and its import (dm2_mpin.cpp)
    // The return of the current payroll (Qplata1, its stored rows) and its
    // file: folders.mpin_returns / tax number / year / "MPI3_" ... ".txt".
    // MpinError for a text the format cannot carry.
    struct PayrollReturn {
        MpinTextWriter text;
        QString path;
    };
    PayrollReturn payrollReturn();
    // The current payroll released to the tax office (z1 = 1).
    void markReleased();
    // One return file imported into the session's client as its payroll of
    // the file's month; the month's existing payroll keeps it (Exists). The
    // file is read and checked whole first (MpinReadError), its tax number
    // must be the client's (MpinError "Razlicni danocni broevi ..."), then
    // header, the client's empty fields, the missing employees (through
    // saveEmployee, with flagimport raised by the caller) and the rows go in
    // one transaction. Rows are stored as the file states them, with their
    // exemption and tax base from the month's parameters.
    enum class ImportResult { Imported, Exists };
    ImportResult Importiraj_plata(const QString& path);
    // The taxpayers with returns of the session's year or the year before
    // under folders.mpin_returns whose tax number and name hold the search
    // text (mb_en2, "MK" and blanks removed); Mkli refilled, Mmpinfiles
    // emptied. An empty search text lists none.
    void findTaxpayers(const QString& search);
    // Mmpinfiles refilled with the current return files of a taxpayer.
    void listReturnFiles(const QString& edb);
    data::MemTable Mkli;         // edb, imeklient
    data::DataSource DMkli{&Mkli};
    data::MemTable Mmpinfiles;   // imefajl, x, celoime, godina, mesec, vid
    data::DataSource DMmpinfiles{&Mmpinfiles};

    // ---- the tenant's clients by payroll month (dm2_client_months.cpp)
    // The payroll months of the tenant's active clients in the session year
    // and the year before: one row per client, year and month with the
    // name and the status marks z1..z4 (1 when any payroll of the month has
    // it).
    data::Query Qpl_climes;
    // One row per client: l1..l12 (previous year) and t1..t12 (session
    // year) hold the month number where the client has a payroll, lz/tz 1
    // where that month meets the chosen status.
    data::MemTable Mcli_mes;
    data::DataSource DMcli_mes{&Mcli_mes};
    enum class MonthStatus { Calculated, Released, Returned, Payslips, HandedOver };
    // Mcli_mes rebuilt for `status` ("освежи"); months other than "01" to
    // "12" are left out; the grid's current client stays current.
    void fillClientMonths(MonthStatus status);

    // ---- the payroll window's commands over the month (dm2_month.cpp)
    // "snimi": the month's cached pay rows, additional-calculation rows and
    // deductions sent to the server (every report and export first).
    void snimi_plata();
    // Keeps the additional-calculation rows in step with the pay rows: each
    // stored pay row gets its plata5 row (the one linked by idplata2, else
    // the one of the same vrska2, else a new one) with the same sifra, brpri
    // and vrska2 and, when empty, its unit. Nothing for a locked month, a
    // client paying by points or daily rate, or filtered rows.
    void SrediPlata25();
    // Undoes the automatic instalments: every deduction row of the month's
    // automatic kinds (fiks + proc_neto > 0) deleted, in one transaction.
    void ponisti_krediti();
    // "Освежи еден ред": the current pay row and its plata5 row posted again
    // (a point employee of a client paying by points: the point entries'
    // amounts, the plata5 amounts, the allowances and the gross first),
    // then its deductions settled.
    void refreshRow();
    // "Освежи ја целата пресметка": the instalments undone, every row posted
    // in two passes (points mode, decided on the current employee: plata5
    // first, then each pay row with its allowance total on its first line
    // and its gross from plata5), then the deductions-only pass. A locked
    // month only sends its pay rows. `status` is told "pass code" per row.
    void refreshPayroll(const std::function<void(const QString&)>& status = {});
    // The employees of the current month whose name, identity number and
    // bank account hold every word of the text (bound, matched as typed);
    // an employee with two rows is listed twice.
    void barajime2(const QString& text);
    // The search box of the payroll window: 1 to 8 digits of a code in the
    // month move the rows; else the month's (thisMonth) or all active
    // employees are listed.
    CodeBox payrollSearch(const QString& text, bool thisMonth);
    // A hit of the search picked: an empty row (code 0) takes the code,
    // else the employee's row is made current or appended, posted.
    void pickEmployee(int sifra);
    // The same on the rows of any month (the later payroll's too).
    static void pickRow(data::Query& rows, int sifra);
    // Qbaraj rebuilt as the employees with a row in `rowsTable` under the
    // month `vrska` whose text holds every word (each bound as a like
    // parameter), ordered by zbirno.
    void searchMonthRows(const QString& rowsTable, const QString& vrska, const QString& text);

    // A new month from an earlier one ("Манипулации").
    struct NewMonth {
        int sourceYear = 0;
        QString sourceMes, sourceKroz;
        int year = 0;
        QString mes, kroz, obvrska;
        bool empty = false;         // "Празна": the header only
        bool calculation = true;    // "Пресметка": header and rows
        bool deductions = true;     // "Задршки"
        bool allowances = true;     // "Додаток"
        bool netAsDeduction = false;// "103: Нето во одбиток"
        bool extraHours = false;    // "Дополнителни часови"
        bool chosenOnly = false;    // "1 враб.103" with an obligation ending in "3"
        QList<int> chosen;          // the employees of chosenOnly
    };
    enum class NewMonthResult { Created, NoYear, Exists };
    // Checks first (the target year has parameters, the month is not there),
    // then in one transaction locks the source, writes the header, the rows
    // (gross from the source's net), their plata5 rows, the allowances and
    // deductions; then the month becomes current, plata5 is put in step and
    // the whole payroll refreshed. A month without parameters is refused
    // (PayrollError) before anything is written.
    NewMonthResult createMonth(const NewMonth& m, const std::function<void(const QString&)>& status = {});
    enum class DeleteResult { NotFound, NoPermission, Locked, Deleted };
    // Deletes a month with every row of its eight tables in one transaction
    // (the whole-document permission needed), then logs it and makes the
    // last month current.
    DeleteResult deleteMonth(int godina, const QString& mes, const QString& kroz);

    // "prenos.xls": an empty month filled from the transfer workbook
    // (Plata/prenos.xlsx, else Plata/prenos.xls, under folders.import),
    // sheet "Sheet1", rows 3 to 300: column 3 the identity number (rows with
    // none or an unknown one are skipped), 4 the net (turned into the
    // gross), 5 and 6 the hours, 7 to 9 the other income. Read whole and
    // checked first: a cell that is not a number refuses the file naming
    // its row and column (PayrollError) and nothing is written; a month
    // with rows is refused ("Потребна е празна пресметка"). Column 12 of
    // every row taken gets 1, written back for an .xlsx only.
    struct Transfer {
        int rows = 0;
        bool marksWritten = false;
    };
    static QString transferWorkbook();
    Transfer importTransfer(const QString& path);

    // The current rows as the calculation reads them.
    PayContext context();
    std::optional<MonthParams> month() const;
    ClientOptions clientOptions();
    Employee employee(const QString& csifra);
    Header header() const;
    // The current row of a pl_mpar dataset (this one's or the later
    // payroll's), none without a row.
    static std::optional<MonthParams> monthParamsOf(const data::Dataset& mpar);

    // ---- additional calculation (dm2_payroll_plata5.cpp)
    // The tenant's column definitions (plata4, one row, written at once);
    // calculated proc30 = proc0, proc310 = proc40, proc311 = proc41.
    data::Query Qplata4;
    data::DataSource DQplata4{&Qplata4};
    // The definitions the rules read: the tenant's row, else the defaults
    // of a new row.
    ColumnDefs columnDefs() const;
    // The additional-calculation window's status bar.
    std::function<void(const QString&)> plata5Status;
    // The amount of one column ("0".."11") of the current plata5 row, which
    // is being edited: for a point or daily-rate employee not paid by output.
    void Qplata5iznosodcas(const QString& column);
    // Refreshes the hourly rate iznos1 of the current plata5 row.
    void Qplata5PremIznos1();
    // The unrounded hourly value of the current column for employee csifra.
    Exact piznos1(const QString& csifra);
    // Creates and links the pay row of every plata5 row of a client paying
    // by points or daily rate, and keeps sifra, brpri and vrska2 alike.
    // progress is told each row done.
    void SrediPlata52(const std::function<void(int done, int of)>& progress = {});
    // Sends the month's cached plata5 rows (as every 26th post does).
    void applyPlata5();
    // Refused (PayrollError naming the month) when the month has no
    // parameter row or no working hours.
    MonthParams requireMonth() const;

    // Commands of the additional-calculation window (dm2_payroll_additional.cpp).
    // "ост.": cas0 of the current row = the month's hours less the hours of
    // every column 2..11 that counts; saved.
    void regularFromRest();
    // "Освежи ја целата пресметка": every row's hourly rate, and the amounts
    // of columns 0..9 of those not paid by output, saved row by row.
    void refreshAll(const std::function<void(int done, int of)>& progress = {});
    // The search for the gross that gives the current row's employee the
    // minimum regular amount T = round(cas0 x mincas): bisection of the pay
    // row's plata_vkup between T and mpp, stopping at the last probe.
    enum class MinimumSearch { NotRun, Reached, NotReached };
    MinimumSearch minimumSearch();
    // "Plata casovi.xlsx" under the setting folders.import (default
    // "import" in the working folder).
    static QString hoursWorkbook();
    // Imports the hours workbook: read whole and checked first (an unknown
    // code, a code that is not a whole number or an hours cell that is not a
    // number is refused naming its row and column, PayrollError; an
    // unreadable file core::FileError), then every row is written and sent
    // with the month's rows, and SrediPlata52 runs. The rows imported.
    int importHours(const QString& path, const std::function<void(int done, int of)>& progress = {});
    // A number cell of a workbook (empty: 0; a text with a decimal comma
    // reads too); anything else is refused naming its row and column.
    static Currency sheetNumber(const office::SheetReader& r, int row, int column);
    static PayrollError sheetError(int row, int column, const QString& why);

    // ---- output-based pay (dm2_piecerate.cpp)
    // Kinds of work of the session's payroll group (kn_cli_pl), written at
    // once; the entries of the current plata5 row (detail by vrska2),
    // written at once.
    data::Query Qpl_mat3;
    data::DataSource DQpl_mat3{&Qpl_mat3};
    data::Query Qpl_mat1;
    data::DataSource DQpl_mat1{&Qpl_mat1};
    // The four totals of the current plata5 row's entries written into it
    // (under plata5stop).
    void pieceRateTotals();
    // The amount of the current point-paid entry from its hours.
    void pointEntryAmount();
    // A new entry of kind vid for the current plata5 row, saved at once,
    // unless the row has an entry of that kind. False when none was added.
    bool addEntry(int vid);
    // Closing the entries: the current entry saved, and for an employee paid
    // by output the row's regular hours and amount become the entries'
    // totals (cas0 = mcas, izn0 = miznos). Nothing in a locked month.
    void closeEntries();

private:
    void setUpYears();
    void setUpHeaders();
    void setUpRows();
    void setUpOthers();
    void setUpEmployees();
    void setUpHrRows();
    void setUpPaidEmployees();
    void setUpReminders();
    void setUpClientMonths();
    data::WriteRule reminderRule() const;
    void employeeGuard(data::Dataset& ds, bool deleting);
    void dispatch(data::Dataset& ds);
    void rowAfterPost(data::Dataset& ds);
    void mirrorPlata5(data::Dataset& row);
    void rowDelete(data::Dataset& ds);
    bool plata5Has(const QString& vrska2);
    void notePlata5Key(const QString& vrska2);
    void predlogChange(data::Field& f);
    void csifraChange(data::Field& f);
    void daysChange(bool pocetChanged);
    void osnDrug();
    void remember(const char* column, const QVariant& value);
    // The one rights check of the payroll rules, with the month's lock.
    std::optional<data::Refusal> refusal();
    bool yearGuard(data::Dataset& ds);
    bool payrollGuard(data::Dataset& ds);
    data::WriteRule payrollRule() const;
    void lockForWrite(data::Connection& c, const QString& vrska);
    void applyMonth(data::Query& q);
    // `send` in one unit of the runner; refused (or a payroll error), the
    // changes cached in `datasets` are dropped whole.
    void sendTogether(std::span<data::Query* const> datasets, const std::function<void()>& send);
    void monthRows(data::Query& q);
    // The employee master's and the HR tables' rules.
    data::WriteRule employeeRule() const;
    data::WriteRule hrRule() const;
    void locateClient();
    bool ap1();
    Currency rowDeductions();
    void runVariant(const QString& obvrska);
    // Allowances and deductions (dm2_allowances.cpp).
    void setUpAllowances();
    void setUpDeductions();
    void setUpCollective();
    void setUpMpinImport();
    // A row of Qplata2_mpin as the return writes it.
    static MpinRow mpinRowOf(const data::Dataset& r);
    void monthKeys(data::Dataset& ds);
    bool kindGuard(data::Dataset& ds);
    void allowanceAmount(data::Dataset& ds);
    void allowancePercent(data::Dataset& ds);
    void refreshPayRow(int sifra, const QString& csifra, const QString& brpri);
    void deductionTotal(const QString& vrska2);
    void rewriteCreditorKey(data::Dataset& kind);
    void moveDeductions(const QString& from, const QString& to);

    data::Connection& m_conn;
    shell::Dm1Shell& m_shell;
    shell::Dm1Clients& m_clients;
    int m_posts = 0;
    int m_plata5Posts = 0;
    bool m_partnerDue = false;   // csifra, ime or prezime changed: postavi_firma after the save
    bool m_employeeInserted = false;   // the post in progress stores a new employee
    bool m_kindDelete = false;          // a kind's rows go with it: no totals in between
    struct Gone { int sifra = 0; QString csifra, brpri; };
    std::optional<Gone> m_goneAllowance; // the allowance being deleted, for its pay row
    QString m_goneKind;                  // the kind of the deduction being deleted
    std::optional<int> m_paymentFilter;
    std::optional<QSet<QString>> m_plata5Keys;
    quint64 m_plata5Version = 0;
    // Additional calculation and output-based pay.
    void setUpPlata5Rules();
    void setUpPieceRate();
    void plata5BeforePost(data::Dataset& ds);
    void plata5AfterPost(data::Dataset& ds);
    void plata5Delete(data::Dataset& ds);
    void plata5Csifra(data::Field& f);
    void spreadPayRow(data::Dataset& ds, const Employee& e);
    bool plata5PaidByPoints(const Employee& e);
    void pieceRateGuard(data::Dataset& ds);
    void entryEfficiency(data::Dataset& ds);
    QString m_column;   // the column whose amount is being worked out
    bool m_holdPlata5 = false;   // an import in progress: no apply every 26th post
};

} // namespace kovra::payroll
