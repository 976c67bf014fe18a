/*
 * Sets up an in-memory list of interest kinds and a read-only query on retail bills. The
 * constructor prepares both without opening the query; filling the list is a separate call that
 * can be repeated.
 */
#include "statutory/dm7_statutory.h"

#include "data/fields.h"

namespace kovra::statutory {

Dm7Statutory::Dm7Statutory(data::Connection& conn, shell::Dm1Shell& shell) : m_conn(conn), m_shell(shell)
{
    Mkam_vid.setObjectName(QStringLiteral("Mkam_vid"));
    Mkam_vid.addFieldDef(QStringLiteral("vid"), data::FieldType::Integer);
    Mkam_vid.addFieldDef(QStringLiteral("vid_opis"), data::FieldType::String, 40);
    // The field definitions have to be in place before the table is created from them.
    Mkam_vid.createTable();
    setupAdvances();
    setupInterest();

    Qpromprod.setObjectName(QStringLiteral("Qpromprod"));
    Qpromprod.setConnection(&conn);
    Qpromprod.setSql(QStringList{QString::fromLatin1(PromprodSql)});
    Qpromprod.setReadOnly(true);
    Qpromprod.addCalculatedField(QStringLiteral("platgot"), data::FieldType::Currency);
    Qpromprod.onCalcFields = [](data::Dataset& ds) {
        // A bill with vkupno2 1000 and platviza 300 gives platgot 700.
        data::F(ds, "platgot")->setAsCurrency(data::F(ds, "vkupno2")->asCurrency() - data::F(ds, "platviza")->asCurrency());
    };
}

const char* const Dm7Statutory::PromprodSql =
    "select * from dok3 where kcg=:kcg and vkupno2<>0 order by mag, data, broj";

data::Sql Dm7Statutory::promprodSql(const QString& kcg)
{
    return std::move(data::Sql(PromprodSql).bind("kcg", kcg));
}

void Dm7Statutory::fillInterestKinds()
{
    if (!Mkam_vid.isActive())
        Mkam_vid.open();
    // Emptying first keeps a second call from doubling the rows.
    Mkam_vid.emptyTable();
    for (int vid = 1; vid <= 6; ++vid) {
        Mkam_vid.append();
        data::F(Mkam_vid, "vid")->setAsInteger(vid);
        // Kinds 1 and 2 have fixed names; the rest are numbered, so 3 becomes "Вид - 3".
        data::F(Mkam_vid, "vid_opis")->setAsString(vid == 1   ? QStringLiteral("Казнена Правни +10%")
                                                   : vid == 2 ? QStringLiteral("Казнена Физички +8%")
                                                              : QStringLiteral("Вид - %1").arg(vid));
        Mkam_vid.post();
    }
}

} // namespace kovra::statutory
