/*
 * Feeds the archive register's two report layouts from the register's datasets. Each function
 * copies the few header values into a one-row scratch source, binds it under the name the layout
 * expects, and adds the client's row. The names bound here must match those in the layouts.
 */
#include "books/archive_reports.h"

#include "books/clientrow.h"
#include "books/dm2_archive.h"
#include "report/dataset_source.h"
#include "report/datasource.h"

namespace kovra::books {

void bindRegisterBook(report::Report& rep, Dm2Archive& dm, const data::Session& session)
{
    // Both fields are declared up front, so the layout finds them even when there is no current
    // kind and nothing is set.
    auto head = std::make_shared<report::ScratchRow>(QStringList{QStringLiteral("opis1"), QStringLiteral("opis2")});
    if (dm.QNarh.isActive() && !dm.QNarh.isEmpty()) {
        head->set(QStringLiteral("opis1"), dm.QNarh.fieldByName(QStringLiteral("opis_doks"))->asString());
        head->set(QStringLiteral("opis2"), dm.QNarh.fieldByName(QStringLiteral("kod_doks"))->asString());
    }
    rep.bind(QStringLiteral("Mtemp"), head);
    rep.bind(QStringLiteral("Mklient"), clientRow(dm.connection(), session, {QStringLiteral("cl_ime"), QStringLiteral("cl_mesto"), QStringLiteral("cl_edb"), QStringLiteral("cl_mb")}));
    // The entries are bound as the dataset itself, so the book follows its present filter.
    report::bindDataset(rep, QStringLiteral("Qarh_lista"), dm.Qarh_lista);
    rep.setVariable(QStringLiteral("godina"), dm.god5);
}

void bindArchiveStamp(report::Report& rep, Dm2Archive& dm, const data::Session& session)
{
    auto entry = std::make_shared<report::ScratchRow>(QStringList{QStringLiteral("sl_broj"), QStringLiteral("data")});
    // Without a current entry the stamp is still bound, with its fields left unset.
    if (dm.Qarh_lista.isActive() && !dm.Qarh_lista.isEmpty()) {
        entry->set(QStringLiteral("sl_broj"), dm.Qarh_lista.fieldByName(QStringLiteral("sl_broj"))->asString());
        entry->set(QStringLiteral("data"), dm.Qarh_lista.fieldByName(QStringLiteral("data"))->asDate());
    }
    rep.bind(QStringLiteral("Mznak"), entry);
    rep.bind(QStringLiteral("Mklient"), clientRow(dm.connection(), session, {QStringLiteral("cl_ime"), QStringLiteral("cl_mesto"), QStringLiteral("cl_edb"), QStringLiteral("cl_mb")}));
}

} // namespace kovra::books
