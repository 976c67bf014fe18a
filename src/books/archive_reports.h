#pragma once
// The archive register's two layouts: the register book of a kind
// (frxQarh_lista: the entries of the current kind as filtered, with the
// client's letterhead) and the archive stamp of one entry (frxRarhznak).

#include "report/report.h"

namespace kovra::data {
struct Session;
}

namespace kovra::books {

class Dm2Archive;

// Binds the current kind of QNarh (Mtemp: opis1 description, opis2 code),
// its entries (Qarh_lista) and the client (Mklient: cl_ime, cl_mesto, cl_edb,
// cl_mb) and the year.
void bindRegisterBook(report::Report& rep, Dm2Archive& dm, const data::Session& session);
// Binds the current register entry (Mznak: sl_broj, data) and the client.
void bindArchiveStamp(report::Report& rep, Dm2Archive& dm, const data::Session& session);

} // namespace kovra::books
