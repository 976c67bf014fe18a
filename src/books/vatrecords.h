#pragma once
// The VAT records workbook of the overviews window's page "ДДВ Евиденци":
// the issued, received and export invoices of a period written into the
// bookkeeper's template "ДДВ евиденции.xlsx". Invoice rows come from the
// goods documents that carry VAT and from the VAT postings made by hand in
// the ledger. Because the ledger part finds VAT by account, the period's VAT
// accounts are listed first with their totals ("Тест") and marked as holding
// VAT at 18 % and/or 5 %; after the fill each account shows the ledger total
// beside what went into the workbook. Nothing here writes to the database.

#include "books/statementworkbooks.h"
#include "data/memtable.h"
#include "data/query.h"
#include "data/session.h"

#include <QDate>
#include <QString>

#include <functional>

namespace kovra::books {

// The fill's source boxes.
struct VatSources {
    bool goodsIn = true;      // "Материјално прием од добавувачи"
    bool ledgerIn = true;     // "Од финансии 2200+1300+1301"
    bool goodsOut = true;     // "Материјално излез купувачи (без платено во готово)"
    bool ledgerOut = true;    // "Од финансии 1200+2300+2301"
    bool exports = false;     // "Извоз 121"
};

// The client's header of every filled sheet.
struct VatClient {
    QString edb;
    QString name;
    QString address;
    QString place;
};

class VatRecords {
public:
    explicit VatRecords(data::Connection& conn);
    VatRecords(const VatRecords&) = delete;
    VatRecords& operator=(const VatRecords&) = delete;

    // The VAT accounts of received invoices (130..), issued invoices
    // (230..) and exports (121..): konto, iznos (the ledger total, whole),
    // d1 (holds VAT at 18 %), d2 (at 5 %), iznos2 (VAT written into the
    // workbook); the export table also kurs, iznosdev, zemja, dev.
    data::MemTable M1300, M2300, M2310;
    data::DataSource DM1300{&M1300}, DM2300{&M2300}, DM2310{&M2310};
    // One account's lines with a debit (Qkn_vlf2) or a credit (Qkn_izf2).
    data::Query Qkn_vlf2, Qkn_izf2;
    data::DataSource DQkn_vlf2{&Qkn_vlf2}, DQkn_izf2{&Qkn_izf2};
    // The hand-posted invoice lines the last fill read, incoming and outgoing.
    data::Query Qkn_vlf, Qkn_izf;
    data::DataSource DQkn_vlf{&Qkn_vlf}, DQkn_izf{&Qkn_izf};

    // "Тест": the period's VAT accounts with their totals and the default
    // marks (1300 and 2300 at 18 %, 1301 and 2301 at 5 %); the export
    // accounts only when asked.
    void test(const data::Session& session, const QDate& d1, const QDate& d2, bool exports);
    // A click on a rate cell: 1 becomes 0, anything else 1.
    static void flipMark(data::MemTable& accounts, const char* field);
    // A double-click: the account's lines of the period (the debit lines of
    // a received-VAT or export account, the credit lines of an issued-VAT
    // one); returns the ledger's VAT not found in the workbook.
    qint64 openLines(data::MemTable& accounts, const data::Session& session, const QDate& d1, const QDate& d2);

    // "Пополни образец": the template `folder`/"ДДВ евиденции.xlsx" filled
    // and saved in the temp folder; M1300 and M2300 get their workbook totals.
    WorkbookRun fill(const data::Session& session, const QDate& d1, const QDate& d2, const VatSources& sources,
                     const VatClient& client, const QString& folder);

    std::function<void(const QString&)> progress;

private:
    // Opens a query on the session's client-year and the period.
    void openPeriod(data::Query& q, const data::Session& session, const QDate& d1, const QDate& d2);

    data::Connection& m_conn;
};

} // namespace kovra::books
