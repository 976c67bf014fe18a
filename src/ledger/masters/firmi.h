#pragma once
// Business-partner register of a partner group (`firmi`, `fir_del`): new
// rows and numbering, the save rule and derived columns, duplicate tax and
// registration numbers, the edit gate ("Може промени") and delete guard,
// initial partners 0 and 1, merge, and the tax office's page of a partner.
// It is the one write path of `firmi`: the windows' datasets store their
// edits through its rules (bindPartnerRules), and every other writer calls it.

#include "data/connection.h"
#include "ledger/session.h"

#include <QList>
#include <QString>
#include <QUrl>
#include <QVariantMap>
#include <functional>
#include <optional>

namespace kovra::data {
class Dataset;
}

namespace kovra::data {
class Query;
class WriteRule;
}

namespace kovra::ledger {

// A partner row by column name; columns not set keep the table's defaults.
using Partner = QVariantMap;

// Every stored column of `firmi` but the row id: the only names a partner
// row may carry into a statement.
const QStringList& partnerColumns();

// Numbers up to this one are ordinary partners; employee partners that
// payroll links take the numbers above it.
constexpr int kLastOrdinaryNumber = 50000;

// The maxima the numbering reads (max(firma) of the group, of the ordinary
// rows, of the employee rows); null when there is none.
struct NumberMaxima {
    std::optional<int> all;
    std::optional<int> ordinary;
    std::optional<int> employee;
};
// The number "Нова фирма" gives; 0 or less means nothing is appended.
int nextPartnerNumber(const NumberMaxima& m, bool employee);

// The save rule: the search text from name, place, address, tax number,
// bank accounts and contact; partner 0 keeps no name.
void partnerBeforePost(Partner& p);

struct DuplicateHit {
    int firma = 0;
    QString fir_ime;
};

struct PartnerResult {
    bool ok = false;
    QString message;    // empty for a silent refusal or for success
    int firma = 0;      // the partner now current (new number, merge target)
    qint64 count = 0;   // rows moved by a merge
};

// A table column that names a partner by its key.
struct PartnerReference {
    QString table;
    qint64 rows = 0;
};

class PartnerRegister {
public:
    PartnerRegister(data::Connection& conn, const data::Session& session);

    // "Може промени" and "Вработени".
    bool editGate() const { return m_gate; }
    void setEditGate(bool on) { m_gate = on; }
    bool employeeView() const { return m_employees; }
    void setEmployeeView(bool on) { m_employees = on; }

    // Any write of partner rows: the session may write (live server, not
    // view-only; data/guard.h) and the operator holds a right that may change
    // data (administrator, finance, materials, payroll, HR); a view-only
    // right alone never writes.
    bool mayChange() const;
    // Inserting or editing partners: the gate and mayChange.
    bool mayEdit() const;
    // Deleting partners, and any change of business units: the gate, a
    // session that may write, and the finance or materials right.
    bool mayDelete() const;
    // The write guard's rules (data/guard.h) of those writes: partners
    // outlive the years. Every write below runs in a transaction that
    // passes its rule first.
    data::WriteRule changeRule() const;
    data::WriteRule deleteRule() const;

    QString groupKey() const { return m_session.kn_fgr(); }
    QString partnerKey(int firma) const { return groupKey() + u'#' + QString::number(firma); }

    // The register's list: ordinary or employee partners, by number.
    QList<Partner> partners(bool activeOnly = false) const;
    std::optional<Partner> partner(int firma) const;

    // The lock row (data/numbers.h) of the group's partner numbers: every
    // numbering of the group takes it, this register's and payroll's
    // employee partners alike, so they share one series.
    QString numberSeries() const { return QStringLiteral("firmi:") + groupKey(); }
    // Plain reads of the group's numbers: under numberSeries' lock row they
    // hold until the caller's commit.
    NumberMaxima maxima() const;
    // "Нова фирма": numbers and stores a new partner of the current view in
    // the transaction runner, under the group's series lock row, so two
    // workstations never share a number and a deleted last number is given
    // again. Gives up with data::ConflictError.
    PartnerResult novaFirma(const Partner& values = {});
    // "Активирај иницијални фирми": partners 0 and 1 of the group when missing.
    PartnerResult initialPartners();
    // Stores a changed partner (the row carries idfirmi) or a new one with
    // its number already set. Refused silently outside the edit gate.
    bool save(Partner& p);

    // Another partner of the group (active or not, number above 0) with the
    // same tax number; none for an empty one.
    std::optional<DuplicateHit> duplicateTaxNumber(int firma, const QString& fir_edb) const;
    // The same for registration numbers longer than 5 characters.
    std::optional<DuplicateHit> duplicateRegistrationNumber(int firma, const QString& fir_mb) const;
    // Checks after the field is left: the message to show (empty when none);
    // with the gate ticked the partner's number is cleared and saved.
    QString checkTaxNumber(int firma);
    QString checkRegistrationNumber(int firma);

    // Tables other than the register that name the partner, with row counts.
    QList<PartnerReference> references(int firma) const;
    // The delete guard, then the partner and its business units in one
    // transaction.
    PartnerResult remove(int firma);
    // "Спојување на фирми": every reference to `source` moves to the typed
    // target, which must be another existing partner of the group; then the
    // source is deleted. One transaction, with its log row.
    PartnerResult merge(int source, const QString& targetText);

    // Partner 1 stands for the client firm: while its name is empty it takes
    // the client's name (cut to the column). False when nothing may be written.
    bool nameClientPartner(const QString& cl_ime);
    // A partner picked from a hit list ranks higher in the next searches.
    void raiseSearchRate(int firma);

    // "*": rebuilds the search text of every partner of the group.
    int rebuildSearchTexts();

    // The tax office's public legal-entity search for the partner's tax
    // number (its search-key form, URL-encoded), and opening it.
    static QUrl taxOfficeUrl(const QString& fir_edb);
    bool openTaxOfficePage(int firma) const;

    // Business units of a partner, by their code.
    QList<QVariantMap> units(int firma) const;
    bool saveUnit(int firma, QVariantMap& unit);
    bool removeUnit(int idfir_del);

    // The field-change and save rules for a row about to be stored: `p`
    // holds the columns being written, `stored` the row as stored (null for a
    // new row). Sets cfirma, ckod, rcsifra, fir_zemja and vidfakt after their
    // sources changed, and the search text; partner 0 loses its name.
    void deriveColumns(Partner& p, const Partner* stored) const;

private:
    void insertRow(Partner& p);
    void update(Partner& p, const Partner& stored, int id);
    std::optional<DuplicateHit> duplicate(const char* column, int firma, const QString& value) const;
    QString checkDuplicate(int firma, const char* column, const QString& text);
    QList<PartnerReference> referencesOf(const QString& cfirma, int firma) const;
    data::Connection& m_conn;
    data::Session m_session;
    bool m_gate = false;
    bool m_employees = false;
};

// A dataset over `firmi` stores partners only through the register's rules:
// new rows come from novaFirma and deletes go through remove (both refused
// silently here), an edit starts only while the register allows it (mayEdit),
// and a post is refused silently unless mayChange, else runs the save rule
// (deriveColumns) over the row; its writes pass the register's change rule.
// `reg` gives the register as it now stands.
void bindPartnerRules(data::Query& ds, std::function<PartnerRegister&()> reg);

} // namespace kovra::ledger
