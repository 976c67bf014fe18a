#pragma once
// The later payroll's part of the second data module: the tax office's code
// lists, the tenant's working-time types (kept in step with the template
// tenant's), the month headers of the client and year (platan1), their
// employee rows (platan2) and each employee's periods of the month (platan3:
// effective work, compensation of pay, pay by another payer, beneficial
// seniority), the month's parameters and the day, hour and gross rules of
// the periods. Like the first generation, a window never computes: it sets
// a row's inputs and posts it.

#include "data/datamodule.h"
#include "data/guard.h"
#include "data/query.h"
#include "payroll/dm2_payroll.h"
#include "payroll/periodgross.h"

#include <functional>
#include <optional>

namespace kovra::payroll {

class Dm2LaterPayroll {
public:
    Dm2LaterPayroll(data::Connection& conn, shell::Dm1Shell& shell, shell::Dm1Clients& clients, Dm2Payroll& payroll);
    Dm2LaterPayroll(const Dm2LaterPayroll&) = delete;
    Dm2LaterPayroll& operator=(const Dm2LaterPayroll&) = delete;

    // ---- the code lists, read only, each whole by its code; opis2 = code
    // + " | " + opis where the forms list them
    data::Query Qpln_obvrska;    // obligations of a payroll
    data::Query Qpln_obvrznik;   // kinds of payer
    data::Query Qpln_vidstaz;    // kinds of service
    data::Query Qpln_dvizenje;   // movement codes
    data::Query Qpln_oslob;      // exemption codes
    data::Query Qpln_szdrav;     // health-insurance codes
    data::Query Qpln_benstaz;    // beneficial-seniority codes
    // The session tenant's working-time types: effective work (a new row
    // only while the bulk-import flag is set), compensation and another
    // payer (also never on the backup server). Code and description are the
    // template's; the operator changes procent (and cf1).
    data::Query Qpln_rabcas;
    data::Query Qpln_nadom;
    data::Query Qpln_drug;
    data::Query Qpln_tiprabcas0;   // the template tenant's types, read only
    data::Query Qpln_tiprabcas1;   // the session tenant's types of every kind
    // Brings the tenant's types in step with the template tenant's (setting
    // ledger.template_tenant, 1001): a type the tenant lacks is added with the
    // template's values, a type the template no longer has is deleted, and
    // the types on both sides keep the tenant's values. Then the month's
    // parameters are read again, the bulk-import flag is cleared and the
    // three type lists are reopened. Run when the later payroll window opens;
    // a session that may not write (backup server, view-only, no payroll
    // right) only reopens the lists.
    void syncWorkingTimeTypes();

    // ---- the month headers of the payroll year (detail of Qpl_god by kcg)
    data::Query Qplatan1;
    data::DataSource DQplatan1{&Qplatan1};
    // The month's parameters (pl_mpar by the header's godmes), read only,
    // with the calculated fields of payroll::monthFigures.
    data::Query Qpln_mpar;
    data::DataSource DQpln_mpar{&Qpln_mpar};
    // The effective-work types with the header's key (vrska) and, looked up
    // from Qpln_rc3, how many effective-work periods of each the month has
    // (kolku): the allowances view's list.
    data::Query Qpln_rc2;
    data::DataSource DQpln_rc2{&Qpln_rc2};
    data::Query Qpln_rc3;
    // The employees of the month (detail of Qplatan1 by vrska).
    data::Query Qplatan2;
    data::DataSource DQplatan2{&Qplatan2};
    // The current employee's periods of the four kinds (details of Qplatan2
    // by vrska2), and the allowances view: the effective-work periods of one
    // type for every employee of the month (detail of Qpln_rc2).
    data::Query Qplatan3ef;
    data::Query Qplatan3nad;
    data::Query Qplatan3drorg;
    data::Query Qplatan3benst;
    data::Query Qplatan3ef2;
    data::DataSource DQplatan3ef{&Qplatan3ef};
    data::DataSource DQplatan3nad{&Qplatan3nad};
    data::DataSource DQplatan3drorg{&Qplatan3drorg};
    data::DataSource DQplatan3benst{&Qplatan3benst};
    data::DataSource DQplatan3ef2{&Qplatan3ef2};

    // Deletes the current employee row with its periods in one transaction
    // that passes the payroll write rule and reads the header's zakl2 with a
    // lock first. False when it was refused (the backup server, a locked
    // header: silently; a view-only session or a locked year: data::Refused).
    bool deleteEmployee();

    // ---- whole months (dm2_later_months.cpp), the window "Манипулации со
    // плата". A month is named by year, month and sequence (the sequence in
    // Latin capitals, core::mb_en2).
    // Deletes the month: NotFound without the year's parameters or the
    // month; NoPermission without the whole-document permission; Locked for
    // a locked month (zakl2, read again with a lock as it is deleted) or on
    // the backup server. Otherwise the activity log's "Brisenje na plata"
    // and every row of the month's key in platan1, platan2, platan3,
    // pl_odbitok1, pl_odbitok2, pl_dodatok1 and pl_dodatok2, in one
    // transaction under the payroll rule; the headers are read again and the
    // year's last month is current.
    Dm2Payroll::DeleteResult deleteMonth(int godina, const QString& mes, const QString& kroz);
    // Whether the year has monthly parameters (is a payroll year).
    bool payrollYear(int godina) const;
    struct NewMonth {
        int sourceYear = 0;
        QString sourceMes, sourceKroz;
        int year = 0;
        QString mes, kroz, obvrska;
        bool calculation = true;      // "Пресметка": a new header
        bool empty = false;           // "Празна": the header only
        bool firstGeneration = false; // "стар мпин"
    };
    // Forms a month. Refused before anything is written: NoYear when the new
    // year has no parameters, Exists when the month is there and a header is
    // to be made. Then, in one transaction under the payroll rule: the
    // source month (when it exists) locked (zakl2 1); with "Пресметка" the
    // header (point value and coefficient of the source); unless "Празна",
    // the employees: from the source those still employed (stillEmployed),
    // each with a fresh effective-work period when he had one, and his
    // other payers' periods that ended on the source month's last calendar
    // day carried with their type and contract; or, with "стар мпин", the
    // employees of the first generation's payroll of the new month in the
    // source year, once each, with their net as the agreed net and a
    // period. Progress through laterProgress. The new month is current and,
    // with employees to have, calculated (NormalnaPlata2) afterwards.
    Dm2Payroll::NewMonthResult formMonth(const NewMonth& m);

    // ---- hours and days of a span of the month
    // Working hours (8 per Monday to Friday) from day d1 through d2 of the
    // later payroll's month (Qpln_mpar); a part-time employee of the current
    // employee row (pola, casned > 0) gets round(hours x casned / 40) when
    // the kind of service occurs within "0047#0057".
    Currency casovi_d12(int d1, int d2, const QString& vidstaz);
    // The same for the first generation's month (Qpl_mpar) and pay row
    // (Qplata2), scaled unless the seniority code is "0050".
    Currency casovi_d012(int d1, int d2, const QString& code);
    // Days by the change code, on the first generation's month.
    int denovi_d012(int d1, int d2, const QString& code);

    // ---- the gross of the current period of each grid from the points
    // (the grid's dataset in edit or insert). A month without hours leaves
    // the gross as it is and names the month in laterStatus.
    void Qplatan3ef_vobruto();
    void Qplatan3ef2_vobruto();
    void Qplatan3nad_vobruto();
    void Qplatan3drorg_vobruto();
    // The four contributions of an amount at the month's rates.
    PeriodContributions presmetpridonesi(Currency amount);

    // The month's parameters (Qpln_mpar), none without a row.
    std::optional<MonthParams> month() const;

    // ---- hooks of the later payroll window (none until it exists)
    std::function<void()> gantogram;                            // redraws the employee's time chart
    std::function<void(int year, int month)> postavi_mesec;    // sets the window's month calendar
    std::function<void(const QString&)> laterStatus;            // the window's status bar
    // Differences between the exemption written into a row and the one read
    // back, collected over a calculation pass and told once after it.
    std::function<void(const QString&)> laterMessage;
    // Progress of a calculation over the whole month.
    std::function<void(int done, int of)> laterProgress;

    // ---- the calculation of the month (dm2_later_calc.cpp)
    // sr = 0: every employee row of the current header, from the first; any
    // other value: the current employee row only. Three passes: seniority,
    // the seniority allowance period "037", the employee totals with the
    // gross-to-net rule and the points used. A month without working hours
    // is refused (PayrollError naming the month) before anything changes.
    void NormalnaPlata2(int sr);
    // Gross to net of the current employee row, which is in edit.
    void Bruto_do_Neto();
    // The points and point value of the employee Qpl_rab stands on.
    void kojbodicena();
    double kojbod = 0, kojacena = 0;
    // The hourly gross from points of the employee Qpl_rab stands on.
    int Bruto_Presmetano();

    // ---- the tax office's XML calculation of the current header
    // (dm2_later_xml.cpp): the payer, the month and the payroll's totals,
    // every employee row with its qualifying periods (MpinXml), saved under
    // MpinXml::folder; the path goes to the clipboard and the status bar and
    // the file is shown in its folder. Changes no table. The path; MpinError
    // for a text the file cannot carry, core::FileError when it cannot be
    // saved (the earlier file stays).
    QString Kreiraj_XML();
    // The document of the current header, as Kreiraj_XML writes it.
    QByteArray mpinXml();

    // ---- deductions and credits of the month (dm2_later_deductions.cpp)
    // The month's deduction kinds (detail of Qplatan1 by vrska, by broj)
    // with the creditor's name and accounts read with the row, and the
    // rows of the current kind (detail by vrska2) with the employee's
    // names; both written at once. Refused silently on the backup server
    // and once the header's zakl is 1; a view-only session or a locked year
    // is refused by the write rule.
    data::Query Qpl_odbitokn1;
    data::DataSource DQpl_odbitokn1{&Qpl_odbitokn1};
    data::Query Qpl_odbitokn2;
    data::DataSource DQpl_odbitokn2{&Qpl_odbitokn2};
    // The current employee row's deductions of the month (list and sum).
    data::Query Qpl_odbn1;
    data::Query Qpl_odbn2;
    // The unpaid credit series of the current deduction row's employee at
    // its creditor, over every month (rata looked up from Qpl_odbn4).
    data::Query Qpl_odbn3;
    data::DataSource DQpl_odbn3{&Qpl_odbn3};
    data::Query Qpl_odbn4;
    data::DataSource DQpl_odbn1{&Qpl_odbn1};
    data::DataSource DQpl_odbn2{&Qpl_odbn2};
    // The page "Одбитоци" of the payroll window: every deduction row of the
    // current employee row's employee in the active payrolls of its year and
    // the year before; the employee's unfinished loans by creditor and loan
    // (obligation, withheld, instalment, remainder); and the client's loans
    // of active employees in active payrolls that are not paid off.
    data::Query Qpl_odbitslob;
    data::DataSource DQpl_odbitslob{&Qpl_odbitslob};
    data::Query Qpl_odbit_rati;
    data::DataSource DQpl_odbit_rati{&Qpl_odbit_rati};
    data::Query Qpl_ost;
    data::DataSource DQpl_ost{&Qpl_ost};
    // Opens the three on the session's client (the first two follow the
    // employee row).
    void openDeductionViews();
    // The number box of the deductions window follows the current kind.
    std::function<void(int broj)> deductionNumber;
    // The kind's total vkiznos = the sum of its rows, posted.
    void Qpl_odbitokn2_total();
    // "+1": a new kind numbered after the last (1 for the first), posted;
    // its number, or 0 when it was refused.
    int appendKind();
    // "?": the sum of the month's kinds' totals; the current kind stays.
    Currency kindsTotal();
    // Deletes the current kind with its rows in one transaction. Needs the
    // whole-document permission (else the message, nothing goes).
    bool deleteKind();
    // The current kind's creditor: partner `firma`, posted.
    void setCreditor(int firma);
    // The current kind's row of employee `sifra`, located or appended and
    // posted. False when it was refused.
    bool employeeDeduction(int sifra);
    // Reopens the unpaid series of the current deduction row (a credit kind
    // only; otherwise they are emptied).
    void openSeries();
    // "Стопирај кредит на рати" (finished true) and "Реактивирај кредит на
    // рати": every row of the current row's series at its creditor, in
    // every month, marked finished or open. The rows and the series are
    // read again in every case; false when nothing was marked.
    bool finishSeries(bool finished);
    // The automatic instalments of the current employee row from its neto.
    void auto_kreditn();

    data::Connection& connection() { return m_conn; }

    // ---- the window's commands over the month (dm2_later_commands.cpp)
    // "Освежи еден ред": the current row's deductions settled again; after
    // changes of the employee master its periods' gross from the points;
    // then the row calculated. The master's change count goes back to 0.
    void refreshRow();
    // "Освежи ја целата пресметка": after master changes the periods'
    // gross of every employee from the points; every row calculated; unless
    // the deductions are locked (zakl), the automatic instalments taken
    // afresh from the nets and every row's deductions settled again.
    void refreshMonth();
    // A click on "Цена на бод": every employee's effective-work and
    // compensation periods from the points at the header's value, then
    // every row calculated.
    void pointValueRefresh();
    // Removes the month's automatic instalments: the rows of every kind
    // with a fixed part or a percentage of the net (imaautok 1 when there
    // were such kinds). Nothing while the deductions are locked.
    void ponisti_kreditin();
    int imaautok = 0;

    // Agreed pay. "превземи": every row takes dog_neto and dog_bruto from
    // the employee master. "калкулирај": every row whose agreed net (or
    // gross, which wins) is at least 1 and differs from its own gets the
    // gross of its "099" effective-work period searched (laterrules.h
    // agreedGross) until the row reaches it. "поништи": the "099" periods
    // removed and the agreed amounts 0. Progress through laterProgress.
    void takeAgreed();
    void calculateAgreed();
    void cancelAgreed();

    // The employee search of the month: the employees of the session's
    // client that have a row in this month and whose combined text
    // (zbirno#mbroj#transakciona) holds every word of `text` in Latin
    // capitals, into payroll.Qbaraj. Nothing for an empty text or a blank.
    void barajime2(const QString& text);
    // The box "Барај": 1 to 5 digits in the text go to that employee's row
    // of the month when it has one; otherwise the search (of the month's
    // employees, or of the client's active ones).
    enum class SearchResult { Moved, Listed, NothingFound, Blank };
    SearchResult searchBox(const QString& text, bool thisMonthOnly);
    // A picked employee into the employee rows: the row of that code, or a
    // new row (the current row takes the code when it has none yet).
    void pickEmployee(int sifra);

    // "+1": a new period of the current employee, posted: effective work
    // starts the day after the last period made when that one has an end;
    // another payer starts on the 1st; a part-time employee's kind of
    // service is "0047" ("0057" under obligation 123 or 223); effective
    // work and compensation of a client of kind 111 or 112 take exemption
    // "001" for an owner and "050" for anyone else. False when refused.
    bool appendPeriod(PeriodKind kind);

    // The time chart of the current employee: the periods whose type counts
    // as working time, by first and last day, with their bar labels.
    struct ChartPeriod {
        int den1 = 0, den2 = 0, denovi = 0;
        QString label;
    };
    std::vector<ChartPeriod> chartPeriods();
    // The chart's lines of those periods; unless the month is locked (zakl2)
    // the row's ok2 becomes 1 when they take more than one line, else 0,
    // posted only when it changes.
    std::vector<int> chartOverlap(const std::vector<ChartPeriod>& periods);

    // ---- reviews, type tables, row deletes and the client's net option
    // (dm2_later_views.cpp)
    // "Кумулативен преглед" of the current header: the totals of every
    // employee row (Qkumulativn1), the days, hours and gross per kind and
    // type of working time with the tenant's descriptions (Qkumulativn2,
    // vid names the kind) and the deductions per creditor (Qkumulativn3).
    data::Query Qkumulativn1;
    data::Query Qkumulativn2;
    data::Query Qkumulativn3;
    void openCumulative();
    // "Список": the employee rows of the header by business unit and code,
    // with the unit's name.
    data::Query Qlistan1;
    void openList();
    // A picked employee into the allowances view (Qplatan3ef2): that
    // employee's period of the chosen type, or a new one, posted.
    void pickAllowance(int sifra);
    // A click in the type tables: the flag "vocas" or "vostaz" of the
    // current type of that kind flipped (1 becomes 0, anything else 1) and
    // posted under the payroll right; another payer has no "vostaz".
    void flipTypeFlag(PeriodKind kind, const QString& flag);
    // "Бриши селектирани редови !!!": the employee rows of these codes
    // (the current row alone without the whole-document permission), each
    // removed by deleteEmployee with the employee master on its employee.
    // Nothing while the deductions are locked (zakl). The number deleted.
    int deleteEmployees(QList<int> sifras);
    // "Нето по вработен": the client's option rab_fir written into the
    // client register's row under the payroll right.
    void setNetPerEmployee(bool on);

    // The public holidays between two dates (day, description), shared by
    // every tenant.
    data::Query Qpraznici;
    void openHolidays(const QDate& from, const QDate& to);

private:
    void setUpCodeLists();
    void setUpTypes();
    void setUpHeaders();
    void setUpParams();
    void setUpRows();
    void setUpPeriods(data::Query& q, PeriodKind kind);
    void codeList(data::Query& q, const char* name, const char* table, const char* code, int opis2);
    void typeList(data::Query& q, const char* name, const char* stip);
    void followTemplate(int knig);
    data::WriteRule laterRule(data::WriteScope scope) const;
    bool mayChange() const;
    bool rowsGuard(data::Dataset& ds, const char* lock = "zakl2");
    bool headerLocked(data::Connection& c, const QString& vrska, const char* lock = "zakl2");
    void lockedPost(data::Query& q, const char* lock = "zakl2", std::function<void(data::Connection&)> after = {});
    void rememberMonth(const QString& vrska);
    QString monthKey(int godina, const QString& mes, const QString& kroz) const;
    // The employees formMonth brings into a new month.
    struct OtherPayerPeriod {
        QString tiprcas, brojdogovor;
    };
    struct IncomingEmployee {
        int sifra = 0;
        Currency dogNeto;
        bool netGiven = false;                      // "стар мпин": the agreed net
        bool effective = false;                     // a fresh effective-work period
        std::vector<OtherPayerPeriod> otherPayers;  // carried with their type and contract
    };
    std::vector<IncomingEmployee> incomingOf(data::Connection& c, const NewMonth& m, const QString& source, const QString& firstGeneration);
    void locateEmployee(int sifra);
    Employee employeeOf(const QString& csifra);
    Currency spanHours(int d1, int d2, const QString& vidstaz, const QString& csifra);
    int monthDays() const;
    data::Query& typesOf(PeriodKind kind);
    Currency procentOf(PeriodKind kind, const QString& tiprcas);
    void periodGrossRule(data::Dataset& ds, PeriodKind kind);
    void grossTaken(data::Dataset& ds, PeriodKind kind);
    void dayRule(data::Dataset& ds, PeriodKind kind, bool firstDay);
    void periodSpan(data::Dataset& ds);
    QString periodEmployee(const data::Dataset& ds) const;
    void periodBeforePost(data::Dataset& ds, PeriodKind kind);
    void rowBeforePost(data::Dataset& ds);
    void deletePeriodsOf(data::Connection& c, const char* key, const QString& value);
    // Deductions.
    void setUpDeductions();
    void setUpCommands();
    void setUpViews();
    void periodsFromPoints();
    void rewriteKindRows(data::Connection& c);
    // Calculation.
    struct Totals;
    Totals readTotals(const QString& vrska);
    void seniority();
    void allowancePeriod(const Totals& t);
    void employeeRow(const Totals& t);
    QStringList m_differences;
    bool m_rewriteKcbf = false;   // the kind's creditor key changed: its rows follow in the post
    QString m_kindWas;            // the key of the kind being edited, as stored

    data::Connection& m_conn;
    shell::Dm1Shell& m_shell;
    shell::Dm1Clients& m_clients;
    Dm2Payroll& m_payroll;
    bool m_dayRule = false;   // a day rule is setting den1/den2 itself
    bool m_deleting = false;  // deleteEmployee or deleteKind runs the removal
    // The lists under the employee row that were open when another month
    // reopened the rows: opened again with them.
    QList<data::Query*> m_openWithRows;
};

} // namespace kovra::payroll
