#pragma once
// Safety at work (DM7's part): for every partner firm of the client and each
// kind of subject (1 employees, 2 work equipment, 3 measuring places) the
// subjects, the plan of periodic activities, the records of activities
// carried out and their lines, one per subject, each with the date the
// activity falls due again. The lists follow the current partner
// (DM1->ledger.Qfirmi); every rule of the register is a handler of these
// datasets, so the window only moves, appends and posts. The due list and a
// subject's history are read from the lines each time; nothing about what
// is due is stored.

#include "data/dataset.h"
#include "data/guard.h"
#include "data/memtable.h"
#include "data/query.h"

#include <QDate>
#include <QDateTime>
#include <QStringList>

#include <functional>

namespace kovra::shell {
class Dm1Shell;
}
namespace kovra::ledger {
class Dm1Ledger;
}

namespace kovra::hr_assets {

enum class SafetyKind { Employees = 1, Equipment = 2, Locations = 3 };

// ---- the register's plain rules

// A record's mark: the number, "/", the third and fourth digits of the year
// (7 of 2024 is "7/24"); " друг" when another performer carried it out.
QString recordMark(int broj, int godina, bool ownPerformance);
// The date an activity done on `done` falls due again after `years`: the
// year moved on, day and month kept; 29 February on a common year falls on
// 28 February. None for no date or a period of 0.
QDate nextDueDate(const QDate& done, int years);
// Whether a line's next date counts for planning: a date after 1 January
// 1950 (that day itself and no date do not).
bool countsForPlanning(const QDate& sledno);
// The due lists' horizon in days from the box's text; 1 when it is not a
// whole number.
int horizonDays(const QString& text);

// A preset periodic activity of a kind's plan.
struct PresetActivity {
    const char* kod;
    const char* opis;
    int period1;
    int period2;
};
// The presets of a kind ("Листа на периодични активности").
std::vector<PresetActivity> presetActivities(SafetyKind kind);

// The record's delete takes its lines with it, in the delete's transaction.
class SafetyRecordQuery : public data::Query {
public:
    using data::Query::Query;

protected:
    void writeDelete(int storeIndex) override;
};

// One kind's four lists.
struct SafetyLists {
    data::Query subjects;            // bezb_vm of the partner and kind, by sifra
    data::DataSource Dsubjects{&subjects};
    data::Query plan;                // bezb_plan of the partner and kind, by kod
    data::DataSource Dplan{&plan};
    SafetyRecordQuery records;       // bezb_akt1 with the plan's opis, period1, period2, by data
    data::DataSource Drecords{&records};
    data::Query lines;               // bezb_akt2 of the current record with the subject's naziv, zg_rizik
    data::DataSource Dlines{&lines};
    // The page's "нов" switch: new records only while it is on.
    bool nov = false;
};

// A payroll employee the import left without a date of birth.
struct ImportNote {
    int sifra = 0;
    QString naziv;
    QString mbroj;
};

class Dm7Safety {
public:
    Dm7Safety(data::Connection& conn, shell::Dm1Shell& shell, ledger::Dm1Ledger& ledger);
    Dm7Safety(const Dm7Safety&) = delete;
    Dm7Safety& operator=(const Dm7Safety&) = delete;

    SafetyLists rab;     // employees: Qbezb_rab, Qbezb_planrab, Qbezb_rabakt1, Qbezb_rabakt2
    SafetyLists mas;     // equipment: Qbezb_mas, Qbezb_planmas, Qbezb_masakt1, Qbezb_masakt2
    SafetyLists mesto;   // locations: Qbezb_mesto, Qbezb_planmesto, Qbezb_mestoakt1, Qbezb_mestoakt2
    SafetyLists& lists(SafetyKind kind);

    data::Query Qbaraj_bezbnaziv;   // subject search hits
    data::DataSource DQbaraj_bezbnaziv{&Qbaraj_bezbnaziv};
    data::Query Qbezb_idni;         // the due list (dueList)
    data::DataSource DQbezb_idni{&Qbezb_idni};
    data::Query Qbezb_istorija;     // one subject's history (history)
    data::DataSource DQbezb_istorija{&Qbezb_istorija};
    data::MemTable Mbezb_fir;       // firms with due activities: firma, fir_ime
    data::DataSource DMbezb_fir{&Mbezb_fir};

    // While true the record lock is not applied, so that the lock box itself
    // can be switched off (true only while that box has the focus).
    bool doz1 = false;

    // Opens the twelve lists for the session's client on the current
    // partner, each record list on its last record; closes them.
    void openLists();
    void closeLists();
    bool listsOpen() const { return m_listsOpen; }
    // The record lists of all kinds on their last record.
    void lastRecords();

    // The next-date rule for the current line of the kind.
    void sledna_aktivnost(SafetyKind kind);
    // "Дата": the next-date rule on every line of the current record.
    void applyNextDates(SafetyKind kind);
    // The next record number of the session's year and the kind, over all
    // partners.
    int nextRecordNumber(SafetyKind kind);
    // A typed record number: the partner's record of that number in the
    // session year becomes current, or one is created with it (while "нов"
    // is on). False when nothing was found or made.
    bool openRecordNumber(SafetyKind kind, int broj);
    // "Нова": a new record, posted. False when refused.
    bool newRecord(SafetyKind kind);
    // "+1": a new subject, posted.
    bool newSubject(SafetyKind kind);

    // The presets the plan lacks, appended; rows added.
    int addPresets(SafetyKind kind);
    // A line in the current record for each active subject without one;
    // lines added.
    int takeOverActive(SafetyKind kind);
    // The client's active payroll employees whose code is not yet a subject
    // of the partner's employees become subjects with that code; those whose
    // personal number gives no date of birth are listed. Subjects added.
    int importEmployees(std::vector<ImportNote>* noDate = nullptr);

    // The subject search of a kind: subjects of the partner whose search key
    // holds every word of the text (each one bound value), by search key.
    // Opens Qbaraj_bezbnaziv; its row count.
    int searchSubjects(const QString& text, SafetyKind kind);
    // The line's search cell: the code found (or chosen later), 0 for none.
    // A number that is a subject's code is found at once; one hit by name is
    // taken; with several the hit list stays open for the choice.
    struct SearchResult {
        int sifra = 0;
        int hits = 0;   // rows of Qbaraj_bezbnaziv, -1 when the code was found directly
    };
    SearchResult findSubject(const QString& text, SafetyKind kind);
    // Gives the current line the subject's code (the subject and next-date
    // rules follow), posted.
    bool setLineSubject(SafetyKind kind, int sifra);
    // "Ok": the current line's assessment switched, posted.
    void toggleAssessment(SafetyKind kind);

    // The due list: lines of the client's partners f1..f2 counting for
    // planning, of active subjects, one row per partner, kind, activity and
    // subject whose latest next date is not after `krajna`.
    void dueList(int f1, int f2, const QDateTime& krajna);
    // The firm list: the due list of every partner up to today + `days`,
    // one row per partner in the list's order.
    void firmList(int days);
    // The history of one subject of the current partner.
    void history(SafetyKind kind, int sifra);

    data::WriteRule writeRule() const;
    bool mayChange() const;

private:
    void setUpOwnerTable(data::Query& q, const QString& table, SafetyKind kind, const QString& order);
    void setUpSubjects(SafetyLists& l, SafetyKind kind);
    void setUpPlan(SafetyLists& l, SafetyKind kind);
    void setUpRecords(SafetyLists& l, SafetyKind kind);
    void setUpLines(SafetyLists& l, SafetyKind kind);
    void guardChange(data::Dataset& ds);
    // The record lock of a kind, for the record and its lines.
    void lockCheck(SafetyLists& l, data::Dataset& ds);
    void takePlanRow(SafetyLists& l, SafetyKind kind);
    int currentFirma() const;
    QString currentCfirma() const;
    int maxNumber(const char* sql, const QVariantList& values);
    // The client's name and place: the performer of the client's own records.
    QString ownPerformer();

    data::Connection& m_conn;
    shell::Dm1Shell& m_shell;
    ledger::Dm1Ledger& m_ledger;
    bool m_listsOpen = false;
    bool m_keepSubjectCode = false;   // an imported subject keeps its payroll code
    bool m_keepRecordNumber = false;  // a typed record number is kept
};

} // namespace kovra::hr_assets
