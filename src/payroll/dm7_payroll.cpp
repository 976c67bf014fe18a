/*
 * Prepares two read-only queries, one for payroll rows and one for employees, and opens them on
 * request. The constructor sets the SQL, the calculated fields and their handlers once; the open
 * methods only supply parameters and reopen. Both queries share one condition on which payrolls
 * count, so the employee list and the payroll rows rest on the same choice.
 */
#include "payroll/dm7_payroll.h"

#include "data/fields.h"
#include "payroll/personalnumber.h"
#include "shell/dm1shell.h"

namespace kovra::payroll {

using data::F;
using data::FieldType;

Dm7Payroll::Dm7Payroll(data::Connection& conn, shell::Dm1Shell& shell, std::function<QStringList()> monthNames)
    : m_shell(shell), m_monthNames(std::move(monthNames))
{
    // The payrolls that count: active, not a correction.
    const QString counted = QStringLiteral("a.aktiven=1 and a.obvrska not in ('103','223')");

    Qplata_vkup2.setObjectName(QStringLiteral("Qplata_vkup2"));
    Qplata_vkup2.setConnection(&conn);
    // The hours row is joined by vrska2, the key of the employee's row, while the row itself hangs
    // on its payroll by vrska. The outer join keeps employees without an hours row; their cas and
    // izn columns are null.
    Qplata_vkup2.setSql(QStringList{
        QStringLiteral("select a.godina, a.godmes, a.mes, b.sifra, b.cas_r, b.cas_pr, b.cas_ne, b.nad_cas, b.nad_proc,"
                       " b.plata_ef, b.nad_iznos, b.plata_vkup, b.sif_drug, b.cas_drug, b.osn_drug, b.pocet, b.prest,"
                       " c.cas0, c.cas1, c.cas2, c.cas3, c.cas4, c.cas5, c.cas6, c.cas7, c.cas8,"
                       " c.cas10 + c.cas11 as cas10,"
                       " c.izn0, c.izn1, c.izn2, c.izn3, c.izn4, c.izn5, c.izn6, c.izn7, c.izn8,"
                       " c.izn10 + c.izn11 as izn10"),
        QStringLiteral("from plata1 a join plata2 b on b.vrska=a.vrska"),
        QStringLiteral("left outer join plata5 c on c.vrska2=b.vrska2"),
        QStringLiteral("where a.kcg=:kcg and b.sifra>0 and ") + counted,
        QStringLiteral("order by a.mes, b.sifra")});
    Qplata_vkup2.setReadOnly(true);
    Qplata_vkup2.addCalculatedField(QStringLiteral("rb"), FieldType::Integer);
    Qplata_vkup2.addCalculatedField(QStringLiteral("data"), FieldType::Date);
    Qplata_vkup2.addCalculatedField(QStringLiteral("cmesec"), FieldType::String, 15);
    Qplata_vkup2.onCalcFields = [this](data::Dataset& ds) {
        // With godina 2024, a mes of "03" gives 2024-03-01 and "03" followed by the third name. A
        // text such as "13" falls back to month 1 for the date and the name, while cmesec still
        // begins with the "13" as stored.
        const QString mes = F(ds, "mes")->asString();
        bool number = false;
        int month = mes.toInt(&number);
        if (!number || month < 1 || month > 12)
            month = 1;
        F(ds, "data")->setAsDate(QDate(F(ds, "godina")->asInteger(), month, 1));
        // The names are asked for at each calculation. With no function set, or a list that is too
        // short, value() yields an empty text and cmesec holds just the month and a space.
        const QStringList names = m_monthNames ? m_monthNames() : QStringList();
        F(ds, "cmesec")->setAsString(mes + u' ' + names.value(month - 1));
    };

    Qpl_rab.setObjectName(QStringLiteral("Qpl_rab"));
    Qpl_rab.setConnection(&conn);
    // Choosing by a subselect instead of a join lists an employee once, however many payrolls hold
    // him. The coalesce calls keep a missing first name or surname from turning the whole of
    // imeprez into null.
    Qpl_rab.setSql(QStringList{
        QStringLiteral("select r.sifra, r.edin, r.opstina, r.invalid, r.pola, r.aktiven, r.pol, r.nacionalnost, r.mesto,"
                       " r.stepensp, r.zanimanje, r.nasoka, r.bracna_sos, r.krvna_grupa, r.mbroj, r.datarg,"
                       " concat(coalesce(r.ime,''), ' ', coalesce(r.prezime,'')) as imeprez"),
        QStringLiteral("from pl_rab r"),
        QStringLiteral("where r.csifra in (select b.csifra from plata1 a join plata2 b on b.vrska=a.vrska"),
        QStringLiteral(" where a.kcg in (:kcg1, :kcg2) and ") + counted + u')',
        QStringLiteral("order by r.sifra")});
    Qpl_rab.setReadOnly(true);
    Qpl_rab.addCalculatedField(QStringLiteral("starost"), FieldType::Integer);
    Qpl_rab.onCalcFields = [this](data::Dataset& ds) {
        // Only the year of the clock goes in, so the age does not depend on the day of the export.
        F(ds, "starost")->setAsInteger(
            starost(F(ds, "datarg")->asDate(), F(ds, "mbroj")->asString(), m_shell.clock().date().year()));
    };
}

void Dm7Payroll::openPayrollRows(const QString& kcg)
{
    data::reopen(Qplata_vkup2, {{"kcg", kcg}});
}

// The two values feed one "in" list, so passing the same client year twice simply limits the list
// to that year.
void Dm7Payroll::openEmployees(const QString& kcg1, const QString& kcg2)
{
    data::reopen(Qpl_rab, {{"kcg1", kcg1}, {"kcg2", kcg2}});
}

} // namespace kovra::payroll
