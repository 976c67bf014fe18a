#pragma once
// The archive number of an outgoing invoice ("Архивски број"): the next
// free number of the archive book given to the issue and to the
// partner's other documents of the same invoice, and the archive folder of
// a numbered issue ("отвори"). The PDF and its register entry are the
// invoice print's archive mode (sales/invoiceprint.h).

#include "data/session.h"

#include <QString>

namespace kovra::data { class Connection; }

namespace kovra::sales {

struct ArchiveNumbering {
    QString message;       // why nothing (more) was done; empty when all went
    int number = 0;        // the archive number afterwards
    int spread = 0;        // other documents of the invoice that took it
    bool print = false;    // go on with the archive print
};

// `mayChange`: "Може промени" ticked. The issue is read and written by its
// key; a number once given is never changed. The number is the highest of
// the register and of the book's documents + 1, read on the client-year's
// archive lock row (archiveSeries), so two workstations never give one
// number twice and a number whose register entry is missing is not given
// again. The unit passes the write rule first (the archive's right f08,
// work of the year: data::Refused when the year was locked meanwhile) and
// refuses a document posted meanwhile.
ArchiveNumbering giveArchiveNumber(data::Connection& conn, const data::Session& session, const QString& dokbroj1,
                                   bool mayChange);

// The lock row of the client-year's archive numbers (ledger::archiveSeries
// without a kind), one for every book, since a client may number its
// register in one sequence (clients.farhmax); a kind's own row follows it.
QString archiveSeries(data::Connection& conn, const data::Session& session);

// The register entry of the number in the kind's own book (without
// the account-pair rule): its file, or empty with "Ne e pronajden".
struct ArchiveLocation {
    QString file;
    QString message;
};
ArchiveLocation archivedFile(data::Connection& conn, const data::Session& session, const QString& dokbroj1);

} // namespace kovra::sales
