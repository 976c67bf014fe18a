/*
 * Prepares read-only queries over one payroll's rows and three in-memory tables for the labour
 * statistics. The constructor does all the wiring: it gives the queries their connection and SQL
 * and leaves them closed, while the tables are created at once, without rows. Parameters must be
 * set before a query is opened: vrska for the payroll queries, e1 and e2 for the unit range, od
 * and do for the holidays. The tables' counter names come from numbered() and stat3Fields(), both
 * for the field definitions and for the handlers that zero a new row, so the two uses must agree.
 */
#include "payrollreports/dm2_payrolllists.h"

#include "data/fields.h"

namespace kovra::payrollreports {

using data::F;
using data::FieldType;
using data::Query;

namespace {

// The sums of the cumulative overviews over plata2 a.
const QString PayrollSums = QStringLiteral(
    "count(*) as kolku, sum(a.cas_r) as cas_r, sum(a.cas_pr) as cas_pr, sum(a.cas_ne) as cas_ne,"
    " sum(a.plata_bod) as plata_bod, sum(a.plata_staz) as plata_staz, sum(a.plata_plus) as plata_plus,"
    " sum(a.plata_ef) as plata_ef, sum(a.nad_cas) as nad_cas, sum(a.nad_iznos) as nad_iznos,"
    " sum(a.plata_vkup) as plata_vkup, sum(a.pio1) as pio1, sum(a.pio2) as pio2, sum(a.pio1+a.pio2) as pio12,"
    " sum(a.zdrav1) as zdrav1, sum(a.zdrav2) as zdrav2, sum(a.zdrav1+a.zdrav2) as zdrav12,"
    " sum(a.dzdrav1) as dzdrav1, sum(a.dzdrav2) as dzdrav2, sum(a.dzdrav1+a.dzdrav2) as dzdrav12,"
    " sum(a.nevrab1) as nevrab1, sum(a.nevrab2) as nevrab2, sum(a.nevrab1+a.nevrab2) as nevrab12,"
    " sum(a.vk_odbit) as vk_odbit, sum(a.plataef1) as plataef1, sum(a.benstaz+a.benstaz2) as benstaz,"
    " sum(a.dosl) as dosl, sum(a.persdan) as persdan, sum(a.zadrski) as zadrski, sum(a.zaisplata) as zaisplata,"
    " sum(a.cas_drug) as cas_drug");

// The position is the key: stat1Text reads entry red - 1, so red 1 is the youngest group, 12 the
// total and 13 the women. A text inserted in the middle shifts the meaning of the numbers after
// it.
const char* const Stat1Rows[] = {"До 19 години", "20-24", "25-29", "30-34", "35-39", "40-44", "45-49",
                                 "50-54",        "55-59", "60-64", "65 и повеќе", "Вкупно", "Жени"};
// Read by stat2Text in the same way, with red 10 for the total and 11 for the women. The texts
// must fit the 40 characters of Mstat2's opis.
const char* const Stat2Rows[] = {"Без образование",
                                 "Незавршено основно образование",
                                 "Основно образование",
                                 "5 години средно образование",
                                 "4 години средно образование",
                                 "Више образование",
                                 "Високо образование",
                                 "Магистратура",
                                 "Докторат",
                                 "Вкупно",
                                 "Жени"};

// Serves the Integer counters of Mstat1 and Mstat2. The names must be fields of ds; Mstat3 has
// LargeInt counters and its own loop.
void zero(data::Dataset& ds, const QStringList& fields)
{
    for (const QString& f : fields)
        ds.fieldByName(f)->setAsInteger(0);
}

// Builds names counted from 1: "pole" with 4 gives pole1, pole2, pole3, pole4. A last below 1
// gives an empty list.
QStringList numbered(const char* prefix, int last)
{
    QStringList out;
    for (int i = 1; i <= last; ++i)
        out << QLatin1String(prefix) + QString::number(i);
    return out;
}

} // namespace

const QStringList& Dm2PayrollLists::stat3Fields()
{
    // Built on the first call and shared afterwards, so callers hold a reference that stays valid
    // to the end of the program. It has 45 names: 22 written out, t91 to t921 from the loop, then
    // t101 and t102.
    static const QStringList fields = [] {
        QStringList f{"t511", "t512", "t513", "t521", "t522", "t523", "t711", "t712", "t713", "t714",
                      "t721", "t722", "t723", "t724", "t811", "t812", "t821", "t822", "t831", "t832",
                      "t841", "t842"};
        for (int i = 1; i <= 21; ++i)
            f << QStringLiteral("t9") + QString::number(i);
        f << QStringLiteral("t101") << QStringLiteral("t102");
        return f;
    }();
    return fields;
}

// The caller must pass 1 to 13, as red - 1 goes straight into the array.
QString Dm2PayrollLists::stat1Text(int red) { return QString::fromUtf8(Stat1Rows[red - 1]); }

// The caller must pass 1 to 11, for the same reason.
QString Dm2PayrollLists::stat2Text(int red) { return QString::fromUtf8(Stat2Rows[red - 1]); }

Dm2PayrollLists::Dm2PayrollLists(data::Connection& conn) : m_conn(conn)
{
    for (Query* q : {&Qpl_kumsif, &Qkumulativ1, &Qkumulativ3, &Qkumulativ5, &Qnadomest1, &Qnadomest2, &Qpl_odbitok3,
                     &Qplata2c, &Qpl_stat1, &Qpl_stat1a, &Qpl_stat2, &Qpraznici2}) {
        q->setConnection(&conn);
        q->setReadOnly(true);
    }
    Qpl_kumsif.setObjectName(QStringLiteral("Qpl_kumsif"));
    // Rows with an empty sif_drug form a group of their own here, while Qnadomest2 leaves them
    // out.
    Qpl_kumsif.setSql(QStringList{
        QStringLiteral("select a.sif_drug, count(*) as kolku, sum(a.plata_vkup) as plata_vkup, sum(a.pio1+a.pio2) as pio12,"
                       " sum(a.zdrav1+a.zdrav2) as zdrav12, sum(a.nevrab1+a.nevrab2) as nevrab12,"
                       " sum(a.dzdrav1+a.dzdrav2) as dzdrav12, sum(a.dosl) as dosl, sum(a.vk_odbit) as vk_odbit,"
                       " sum(a.persdan) as persdan, sum(a.plataef1) as plataef1, sum(a.zadrski) as zadrski,"
                       " sum(a.zaisplata) as zaisplata from plata2 a"),
        QStringLiteral("where a.vrska=:vrska"), QStringLiteral("group by a.sif_drug"), QStringLiteral("order by a.sif_drug")});

    Qkumulativ1.setObjectName(QStringLiteral("Qkumulativ1"));
    // Sums without a group by return one row even for a payroll with no rows; kolku is then 0 and
    // the sums are null.
    Qkumulativ1.setSql(QStringList{QStringLiteral("select ") + PayrollSums + QStringLiteral(" from plata2 a"),
                                   QStringLiteral("where a.vrska=:vrska")});

    Qkumulativ3.setObjectName(QStringLiteral("Qkumulativ3"));
    // The unit is taken from the employee (pl_rab), not from the payroll row. A unit missing from
    // edinici still appears, with an empty opis_edin, thanks to the left join and coalesce; max
    // lets the name stand beside a grouping by edin alone. Both e1 and e2 belong to the range.
    Qkumulativ3.setSql(QStringList{
        QStringLiteral("select b.edin, max(coalesce(e.opis_edin,'')) as opis_edin, ") + PayrollSums
            + QStringLiteral(" from plata2 a"),
        QStringLiteral("join pl_rab b on (b.csifra=a.csifra)"),
        QStringLiteral("left outer join edinici e on (e.knig=b.knig) and (e.client=b.client) and (e.edin=b.edin)"),
        QStringLiteral("where (a.vrska=:vrska) and (b.edin between :e1 and :e2)"), QStringLiteral("group by b.edin"),
        QStringLiteral("order by b.edin")});

    QStringList kinds;
    // Each pass adds one pair of columns, as arg puts k in every %1: k = 3 gives the sum of cas3
    // as cas3 and of izn3 as izn3. The coalesce turns the null of an empty payroll into 0.
    for (int k = 0; k <= 9; ++k)
        kinds << QStringLiteral("coalesce(sum(a.cas%1),0) as cas%1, coalesce(sum(a.izn%1),0) as izn%1").arg(k);
    Qkumulativ5.setObjectName(QStringLiteral("Qkumulativ5"));
    Qkumulativ5.setSql(QStringList{QStringLiteral("select ") + kinds.join(QStringLiteral(", "))
                                       + QStringLiteral(" from plata5 a"),
                                   QStringLiteral("where a.vrska=:vrska")});

    Qnadomest1.setObjectName(QStringLiteral("Qnadomest1"));
    Qnadomest1.setSql(QStringList{
        QStringLiteral("select a.nad_proc, sum(a.nad_cas) as nad_cas, sum(a.nad_iznos) as nad_iznos from plata2 a"),
        QStringLiteral("where (a.vrska=:vrska) and (a.nad_cas>0)"), QStringLiteral("group by a.nad_proc"),
        QStringLiteral("order by a.nad_proc")});

    Qnadomest2.setObjectName(QStringLiteral("Qnadomest2"));
    // The tax is summed per code before pd is calculated, so rounding to units happens once per
    // code and not once per payment.
    Qnadomest2.setSql(QStringList{
        QStringLiteral("select a.sif_drug, count(*) as kolku, sum(a.cas_drug) as cas_drug, sum(a.osn_drug) as osn_drug,"
                       " sum(a.persdan) as persdan from plata2 a"),
        QStringLiteral("where (a.vrska=:vrska) and (a.sif_drug<>'')"), QStringLiteral("group by a.sif_drug"),
        QStringLiteral("order by a.sif_drug")});
    Qnadomest2.addCalculatedField(QStringLiteral("pd"), FieldType::LargeInt);
    // Only a code beginning with 2 to 9 refers the tax to the other payer:
    // the first character decides, so 199 gives 0 and 2 the tax.
    Qnadomest2.onCalcFields = [](data::Dataset& ds) {
        const QString code = data::text(ds, "sif_drug");
        // The test for an empty code must stand first, because at(0) needs at least one character.
        const bool refers = !code.isEmpty() && code.at(0) > u'1';
        F(ds, "pd")->setAsLargeInt(refers ? data::amount(ds, "persdan").roundToUnits() : 0);
    };

    Qpl_odbitok3.setObjectName(QStringLiteral("Qpl_odbitok3"));
    // The creditor's name comes from firmi; when the firm is missing there or its name is empty,
    // the name kept on the deduction is used. The inner join on iznos>0 drops a deduction from
    // which nothing was withheld in this payroll.
    Qpl_odbitok3.setSql(QStringList{
        QStringLiteral("select a.broj, a.opis, a.cfirma, max(coalesce(nullif(c.fir_ime,''), a.fir_ime)) as fir_ime,"
                       " sum(b.iznos) as iznos from pl_odbitok1 a"),
        QStringLiteral("join pl_odbitok2 b on (b.vrska2=a.vrska2) and (b.iznos>0)"),
        QStringLiteral("left outer join firmi c on (c.cfirma=a.cfirma)"), QStringLiteral("where a.vrska=:vrska"),
        QStringLiteral("group by a.broj, a.opis, a.cfirma"), QStringLiteral("order by a.broj")});

    Qplata2c.setObjectName(QStringLiteral("Qplata2c"));
    Qplata2c.setSql(QStringList{
        QStringLiteral("select a.sifra, a.brpri, a.edin, a.dosl, a.plata_vkup, a.plataef1, b.ime, b.prezime from plata2 a"),
        QStringLiteral("join pl_rab b on (b.csifra=a.csifra)"), QStringLiteral("where (a.vrska=:vrska) and (a.sifra>0)"),
        QStringLiteral("order by a.sifra, a.brpri")});

    Qpl_stat1.setObjectName(QStringLiteral("Qpl_stat1"));
    // The hours in plata5 are summed per vrska2 before the join. Joined directly, a payment with
    // two plata5 rows would come back twice and its pay would count double. A payment without such
    // rows gets 0 in cas_dp and cas_odmor.
    Qpl_stat1.setSql(QStringList{
        QStringLiteral("select a.sifra, a.brpri, a.cas_r, a.cas_pr, a.cas_ne, a.nad_cas, a.nad_proc, a.nad_iznos,"
                       " a.cas_drug, a.osn_drug, a.pocet, a.prest, a.sif_prom, a.plata_vkup, a.plataef1, b.pol,"
                       " b.st_rabisk, b.st_otkaz, b.st_obraz, b.st_drzaven, b.st_agencija, b.st_sezonski,"
                       " b.st_opredeleno, b.datapoc, b.godini, b.meseci, b.pola, b.casned, b.mbroj,"
                       " coalesce(c.cas_dp,0) as cas_dp, coalesce(c.cas_odmor,0) as cas_odmor from plata2 a"),
        QStringLiteral("join pl_rab b on (b.csifra=a.csifra)"),
        QStringLiteral("left outer join (select vrska2, sum(cas3) as cas_dp, sum(cas7) as cas_odmor from plata5"
                       " where vrska=:vrska group by vrska2) c on (c.vrska2=a.vrska2)"),
        QStringLiteral("where a.vrska=:vrska"), QStringLiteral("order by a.sifra, a.brpri")});

    Qpl_stat1a.setObjectName(QStringLiteral("Qpl_stat1a"));
    // brpri is compared as text with '1'; a row with a null brpri does not come back, as a
    // comparison with null is not true.
    Qpl_stat1a.setSql(QStringList{QStringLiteral("select a.sifra, a.brpri from plata2 a"),
                                  QStringLiteral("where (a.vrska=:vrska) and (a.brpri<>'1')")});

    Qpl_stat2.setObjectName(QStringLiteral("Qpl_stat2"));
    // Someone with several payments becomes one row: 160 hours in one and 10 in another give
    // casovi 170. max(b.pol) carries the sex through the grouping by sifra.
    Qpl_stat2.setSql(QStringList{
        QStringLiteral("select a.sifra, sum(a.plataef1) as plataef1, max(b.pol) as pol,"
                       " sum(a.cas_r+a.cas_pr+a.nad_cas) as casovi from plata2 a"),
        QStringLiteral("join pl_rab b on (b.csifra=a.csifra)"), QStringLiteral("where a.vrska=:vrska"),
        QStringLiteral("group by a.sifra"), QStringLiteral("order by a.sifra")});

    Qpraznici2.setObjectName(QStringLiteral("Qpraznici2"));
    // Both end dates are included.
    Qpraznici2.setSql(QStringList{QStringLiteral("select data, opis from praznici"),
                                  QStringLiteral("where data between :od and :do"), QStringLiteral("order by data")});

    Mstat1.setObjectName(QStringLiteral("Mstat1"));
    Mstat1.addFieldDef(QStringLiteral("red"), FieldType::Integer);
    Mstat1.addFieldDef(QStringLiteral("opis"), FieldType::String, 20);
    // Mstat1NewRecord zeroes this same list; change the two together, or a new counter starts as
    // null.
    for (const QString& f : numbered("pole", 4) + numbered("prest", 4))
        Mstat1.addFieldDef(f, FieldType::Integer);
    Mstat1.onNewRecord = [this](data::Dataset& ds) { Mstat1NewRecord(ds); };
    Mstat1.createTable();

    Mstat2.setObjectName(QStringLiteral("Mstat2"));
    Mstat2.addFieldDef(QStringLiteral("red"), FieldType::Integer);
    Mstat2.addFieldDef(QStringLiteral("opis"), FieldType::String, 40);
    // The 7 is repeated in Mstat2NewRecord and must stay equal to it.
    for (const QString& f : numbered("pole", 7))
        Mstat2.addFieldDef(f, FieldType::Integer);
    Mstat2.onNewRecord = [this](data::Dataset& ds) { Mstat2NewRecord(ds); };
    Mstat2.createTable();

    Mstat3.setObjectName(QStringLiteral("Mstat3"));
    // Gross and net of a large firm pass 2^31 denars.
    for (const QString& f : stat3Fields())
        Mstat3.addFieldDef(f, FieldType::LargeInt);
    Mstat3.onNewRecord = [this](data::Dataset& ds) { Mstat3NewRecord(ds); };
    Mstat3.createTable();
}

// Leaves red and opis alone, so the code that appends the row has to fill them.
void Dm2PayrollLists::Mstat1NewRecord(data::Dataset& ds) { zero(ds, numbered("pole", 4) + numbered("prest", 4)); }

void Dm2PayrollLists::Mstat2NewRecord(data::Dataset& ds) { zero(ds, numbered("pole", 7)); }

// Uses the LargeInt setter to match the field type given to these counters in the constructor.
void Dm2PayrollLists::Mstat3NewRecord(data::Dataset& ds)
{
    for (const QString& f : stat3Fields())
        ds.fieldByName(f)->setAsLargeInt(0);
}

} // namespace kovra::payrollreports
