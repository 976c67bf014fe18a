#pragma once
// Posting schemes (tables ak0, ak2, ak3): the posting kinds of a tenant, the
// rows that say which accounts a document debits and credits with which
// formulas, and the parts of the line description. SchemeStore keeps the
// rules every writer of these tables follows.

#include "data/connection.h"
#include "data/session.h"

#include <QString>

#include <optional>
#include <vector>

namespace kovra::data {
class WriteRule;
}

namespace kovra::ledger {

struct SchemeRow {
    int idak2 = 0;
    int red = 0;
    QString konto;
    QString k14;
    QString dod1;
    QString dod2;
    QString firma;
    QString dolguva;
    QString pobaruva;
    QString id;
    QString mag2 = QStringLiteral("1");
    QString zadolz;
    QString grnal;
};

struct DescriptionRow {
    int idak3 = 0;
    int red = 0;
    QString opis;
    QString vidopis;
};

struct Scheme {
    int knig = 0;
    QString vidkn;
    QString opiskn;
    std::vector<SchemeRow> rows;                 // in `red` order
    std::vector<DescriptionRow> descriptions;    // in `red` order
};

// Reads and writes the scheme tables of one tenant with their rules:
// kind codes and warehouse tokens in key form, formulas and partner rules by
// keyboard position, accounts trimmed, new rows numbered 0, 5, 10, ...
class SchemeStore {
public:
    // Reads of tenant `knig`; a write through it is refused (data::Refused).
    SchemeStore(data::Connection& conn, int knig);
    // Reads and writes of the session's tenant: every write runs in the
    // transaction runner after the write guard with writeRule(session).
    SchemeStore(data::Connection& conn, const data::Session& session);
    // The schemes' rule: the schemes, administrator's or finance right
    // (f10, f00 or f01, as the menu opens them); the tenant's kinds outlive
    // the years.
    static data::WriteRule writeRule(const data::Session& session);

    // The kind with its rows, or nothing when the tenant has no such kind.
    std::optional<Scheme> load(const QString& vidkn);
    // Scheme rows of a kind whose code is not kept in ak0 (e-PDD subtypes).
    std::vector<SchemeRow> rows(const QString& vidkn);

    // Adds a kind; returns its code in key form. Throws KovraError when the
    // tenant already has it.
    QString addKind(const QString& vidkn, const QString& opiskn);
    // Deletes the kind with all its scheme and description rows.
    void deleteKind(const QString& vidkn);
    // Appends a row after the kind's existing rows; returns its id.
    int addRow(const QString& vidkn, SchemeRow row);
    int addDescription(const QString& vidkn, DescriptionRow row);

    // The "FAKTURA" template: three description parts, only for a kind
    // without any; false when the kind already has descriptions.
    bool addInvoiceTemplate(const QString& vidkn, const QString& warehouse, int direction);

    // Copies kind `templateVidkn` of `templateKnig` (read through `source`)
    // into this tenant as `targetVidkn`. False, and nothing written, when
    // this tenant already has the target code or the template is missing.
    bool copyFromTemplate(data::Connection& source, int templateKnig, const QString& templateVidkn,
                          const QString& targetVidkn);

    // Tenant that holds the predefined kinds (setting "ledger.template_tenant").
    static int templateTenant();

    static SchemeRow normalised(SchemeRow row);

    data::Connection& connection() { return m_conn; }
    int knig() const { return m_knig; }

private:
    template <class Unit>
    auto guarded(Unit&& unit);
    int nextRed(const char* table, const QString& vidkn);
    data::Connection& m_conn;
    int m_knig;
    data::Session m_session;   // no rights when made for reads
};

} // namespace kovra::ledger
