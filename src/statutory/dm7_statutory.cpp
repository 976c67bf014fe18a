#include "statutory/dm7_statutory.h"

#include "data/fields.h"

namespace kovra::statutory {

Dm7Statutory::Dm7Statutory(data::Connection& conn, shell::Dm1Shell& shell) : m_conn(conn), m_shell(shell)
{
    Mkam_vid.setObjectName(QStringLiteral("Mkam_vid"));
    Mkam_vid.addFieldDef(QStringLiteral("vid"), data::FieldType::Integer);
    Mkam_vid.addFieldDef(QStringLiteral("vid_opis"), data::FieldType::String, 40);
    Mkam_vid.createTable();
    setupAdvances();
    setupInterest();
}

void Dm7Statutory::fillInterestKinds()
{
    if (!Mkam_vid.isActive())
        Mkam_vid.open();
    Mkam_vid.emptyTable();
    for (int vid = 1; vid <= 6; ++vid) {
        Mkam_vid.append();
        data::F(Mkam_vid, "vid")->setAsInteger(vid);
        data::F(Mkam_vid, "vid_opis")->setAsString(vid == 1   ? QStringLiteral("Казнена Правни +10%")
                                                   : vid == 2 ? QStringLiteral("Казнена Физички +8%")
                                                              : QStringLiteral("Вид - %1").arg(vid));
        Mkam_vid.post();
    }
}

} // namespace kovra::statutory
