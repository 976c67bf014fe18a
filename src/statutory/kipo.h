#pragma once
// The quarterly report of claims on and liabilities to partners abroad
// (KIPO): the ledger's currency amounts of the session's client and year per
// kind, currency and country, the balance at the start of the quarter, the
// increase and decrease within it, the balance at its end and the part of it
// older than one year; the overview rows in the shared report table, the
// workbook, the two result tables and the XML file.
//
// The journal is read once, grouped on the server per account, partner and
// currency, each group carrying its opening, movement and old sums (a large
// year in spans of accounts read at once); the rows are worked out in memory
// from those groups.

#include "core/currency.h"
#include "core/errors.h"
#include "data/memtable.h"
#include "data/session.h"
#include "office/workbook.h"
#include "office/xml.h"
#include "statutory/ddv04xml.h"

#include <QDate>
#include <QString>

#include <functional>
#include <vector>

namespace kovra::data {
class Connection;
}
namespace kovra::ledger {
class Tf_reps;
}

namespace kovra::statutory {

class KipoError : public core::KovraError {
public:
    using core::KovraError::KovraError;
};

// The dates of a quarter of the year: the opening lines (1 January to the
// day before the quarter; the first quarter's opening is the 1 January entry
// alone), the movement lines and the quarter's end.
struct KipoQuarter {
    int q = 0;
    QDate open1, open2, move1, move2;
    QDate end() const { return move2; }
    // The due date on or before which an item counts as older than one year.
    QDate oldBefore() const { return move1.addDays(-365); }
};
// The quarter typed in the box: a number 1..4, else "Тромесечието е 1-4".
KipoQuarter kipoQuarter(const QString& text, int godina);

struct KipoOptions {
    bool byAccount = false;     // "По конта": rows per account, else per class
    bool byPartner = false;     // "По фирми": rows per partner
    bool groupFilter = true;    // only the synthetic groups 121, 221, 111, 123, 223, 211
};

// The sums of one account, partner and currency in the quarter's year.
struct KipoGroup {
    QString konto, sint, klasa, svaluta, oznaka, drz_sif, drzava, fir_ime;
    int firma = 0;
    int kipo = 0;            // the partner's kind as stored
    core::Currency openD, openP;   // opening lines
    core::Currency moveD, moveP;   // movement lines
    core::Currency oldD, oldP;     // lines up to the quarter's end due on or before oldBefore()
    friend bool operator==(const KipoGroup&, const KipoGroup&) = default;
};
// The client-year's accounts are read in spans of about this many lines,
// at most KipoReads of them at once, each on a connection of its own.
constexpr qint64 KipoLinesPerRead = 200000;
constexpr int KipoReads = 4;
// The groups of the session's client-year that have a currency amount, in
// the order of account, currency, country and partner.
std::vector<KipoGroup> readKipoGroups(data::Connection& c, const data::Session& s, const KipoQuarter& q,
                                      qint64 linesPerRead = KipoLinesPerRead);

// A row of the overview: its key (account or class, currency, country,
// partner or 0, kind 1..7) and its amounts.
struct KipoRow {
    QString konto, svaluta, oznaka, drz_sif, sint, gr, drzava, fir_ime;
    int firma = 0;
    int kipo = 7;
    core::Currency dol1, dol2, pob2, sal3, salg;
};
// The kind as the report groups it: outside 1..7 it is 7.
int kipoKind(int stored);
std::vector<KipoRow> kipoRows(const std::vector<KipoGroup>& groups, const KipoOptions& options);
// The rows into the overview table (emptied first).
void fillKipoOverview(const std::vector<KipoRow>& rows, data::MemTable& Mpregled2);

// A row of the claims or liabilities table, in whole denars.
struct KipoLine {
    int kod1 = 0;
    QString valuta, kodvaluta, zemja, kodzemja;
    core::Currency pocetna, zgolemuva, namaluva, sostojba, nadgodina;
};
struct KipoResult {
    std::vector<KipoLine> claims;        // class 1
    std::vector<KipoLine> liabilities;   // class 2
};
// The rows per kind, currency and country (no account, no partner) as the
// two tables hold them: amounts rounded half to even, sorted by kind,
// currency code and country code.
KipoResult kipoResult(const std::vector<KipoRow>& groupedRows);

// The workbook of the overview rows in their sorted order (`Qmpregled2`):
// headings through `translate`, an empty row before each new class.
office::Workbook kipoWorkbook(data::Dataset& Qmpregled2, const KipoOptions& options,
                              const std::function<QString(const QString&)>& translate);
// "KIPO " + the quarter's text + " kvartal.xlsx".
QString kipoWorkbookName(const QString& quarterText);

// The quarter's end as "yyyy-MM-dd".
QString kipoDate(const KipoQuarter& q);
office::XmlDocument kipoDocument(const DdvXmlClient& client, const KipoQuarter& q, const KipoResult& result);
// "KIPO Obrazec " + the quarter's text + ".xml" in the client's folder of
// "KIPO " + year under the KIPO root; returns the path.
QString writeKipoXml(const office::XmlDocument& doc, const DdvXmlClient& client, int godina, const QString& quarterText);

// The tab's work without a window: the two result tables and the commands.
class KipoTab {
public:
    // `reps`: the report form whose Mpregled2 and Qmpregled2 hold the overview.
    KipoTab(data::Connection& conn, std::function<data::Session()> session, std::function<ledger::Tf_reps&()> reps);

    data::MemTable MkipoA;   // claims
    data::MemTable MKipoB;   // liabilities

    // "КИПО": the quarter computed, the overview and the tables filled, the
    // workbook saved in the temp folder (opened when `open`). Its path.
    QString compute(const QString& quarterText, const KipoOptions& options, bool open = true);
    // The XML file from the two tables as they stand: the document's text
    // and the file's path.
    struct XmlWritten {
        QString text;
        QString path;
    };
    XmlWritten writeXml(const QString& quarterText, const DdvXmlClient& client);
    // What the tables hold.
    KipoResult tables();

    std::function<void(const QString&)> progress;
    std::function<QString(const QString&)> translate = [](const QString& t) { return t; };

private:
    void say(const QString& text);

    data::Connection& m_conn;
    std::function<data::Session()> m_session;
    std::function<ledger::Tf_reps&()> m_reps;
};

} // namespace kovra::statutory
