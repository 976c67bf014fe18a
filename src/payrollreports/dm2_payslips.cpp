/*
 * Sets up every query behind the payslips, the pay card and the salary certificate in one
 * constructor; none is opened here, so a caller supplies the named parameters and opens what it
 * needs. Qisp_list2 gives the pay rows of a payroll, and the detail queries are then opened with
 * the keys of one such row. The queries over months share one filter and one order, and those over
 * platan3 hang on a single vrska2. Sums of paired contributions are calculated on the client side,
 * while the other totals come from the SQL itself.
 */
#include "payrollreports/dm2_payslips.h"

#include "data/fields.h"

#include <vector>

namespace kovra::payrollreports {

using data::Dataset;
using data::F;
using data::FieldType;
using data::Query;

namespace {

// Joins a payroll's allowance or deduction headings (a) to one pay row's amounts (b). Every query
// that uses it must name its tables a and b and be given csifra and brpri besides vrska.
const QString PayRowDetail = QStringLiteral("(b.vrska2=a.vrska2) and (b.csifra=:csifra) and (b.brpri=:brpri)");

// One calculated currency field and the two fields of the same row that it adds up.
struct Sum {
    const char* sum;
    const char* first;
    const char* second;
};

// Gives the query its calculated sums. It assigns the onCalcFields handler outright, so a second
// call on the same query would replace the first handler; pass all the sums in one call.
void addSums(Query& q, const std::vector<Sum>& sums)
{
    // The list is captured by value because the handler runs long after the caller's temporary is
    // gone. The names inside are bare pointers, so they must stay string literals.
    q.onCalcFields = [sums](Dataset& ds) {
        for (const Sum& s : sums)
            F(ds, s.sum)->setAsCurrency(data::amount(ds, s.first) + data::amount(ds, s.second));
    };
    for (const Sum& s : sums)
        q.addCalculatedField(QLatin1String(s.sum), FieldType::Currency);
}

} // namespace

Dm2Payslips::Dm2Payslips(data::Connection& conn, shell::Dm1Shell& shell) : m_conn(conn), m_shell(shell)
{
    for (Query* q : {&Qisp_list2, &Qisp_list5, &Qisp_listdo1, &Qisp_do2, &Qisp_listod1, &Qisp_od2, &Qpl_odb8,
                     &Qsuperclient, &Qprosek, &Qprosek2, &Qpln_graf, &Qisplist_per}) {
        q->setConnection(&conn);
        q->setReadOnly(true);
    }
    Qisp_list2.setObjectName(QStringLiteral("Qisp_list2"));
    // The employee's own benstaz is renamed benst because the pay row has a benstaz too, which the
    // benstaz12 sum needs. Both ranges include their ends. An employee whose unit is not in
    // edinici still appears, with empty texts and a zero ecenabod.
    Qisp_list2.setSql(QStringList{
        QStringLiteral("select a.*, b.ime, b.prezime, b.mbroj, b.pez, b.opstina, b.edin as redin, b.benstaz as benst,"
                       " b.transakciona, b.bod, b.firma, b.email, b.opisb1, b.opisb2, b.opisb3, b.bod1, b.bod2, b.bod3,"
                       " coalesce(e.opis_edin,'') as opis_edin, coalesce(e.znak,'') as znak,"
                       " coalesce(e.ecenabod,0) as ecenabod from plata2 a"),
        QStringLiteral("join pl_rab b on (b.csifra=a.csifra)"),
        QStringLiteral("left outer join edinici e on (e.knig=b.knig) and (e.client=b.client) and (e.edin=b.edin)"),
        QStringLiteral("where (a.vrska=:vrska) and (a.sifra between :s1 and :s2) and (b.edin between :e1 and :e2)"),
        QStringLiteral("order by b.edin, a.sifra, a.brpri")});
    addSums(Qisp_list2, {{"pio12", "pio1", "pio2"},
                         {"zdrav12", "zdrav1", "zdrav2"},
                         {"dzdrav12", "dzdrav1", "dzdrav2"},
                         {"nevrab12", "nevrab1", "nevrab2"},
                         {"benstaz12", "benstaz", "benstaz2"}});

    Qisp_list5.setObjectName(QStringLiteral("Qisp_list5"));
    Qisp_list5.setSql(QStringList{QStringLiteral("select * from plata5"), QStringLiteral("where vrska2=:vrska2")});

    Qisp_listdo1.setObjectName(QStringLiteral("Qisp_listdo1"));
    // Only zero amounts are left out; a negative correction stays on the list. Qisp_do2 repeats
    // the same conditions so that its sum agrees with these lines.
    Qisp_listdo1.setSql(QStringList{QStringLiteral("select a.broj, a.opis, b.cas, b.cena, b.iznos from pl_dodatok1 a"),
                                    QStringLiteral("join pl_dodatok2 b on ") + PayRowDetail,
                                    QStringLiteral("where (a.vrska=:vrska) and (b.iznos<>0)"),
                                    QStringLiteral("order by a.broj")});
    Qisp_do2.setObjectName(QStringLiteral("Qisp_do2"));
    Qisp_do2.setSql(QStringList{QStringLiteral("select coalesce(sum(b.iznos),0) as vkiznos from pl_dodatok1 a"),
                                QStringLiteral("join pl_dodatok2 b on ") + PayRowDetail,
                                QStringLiteral("where (a.vrska=:vrska) and (b.iznos<>0)")});
    Qisp_listod1.setObjectName(QStringLiteral("Qisp_listod1"));
    // The name comes from firmi when it is filled in there, otherwise from the deduction heading
    // itself.
    Qisp_listod1.setSql(QStringList{
        QStringLiteral("select a.broj, a.opis, b.partija, b.iznos, coalesce(nullif(c.fir_ime,''), a.fir_ime) as fir_ime"
                       " from pl_odbitok1 a"),
        QStringLiteral("join pl_odbitok2 b on ") + PayRowDetail,
        QStringLiteral("left outer join firmi c on (c.cfirma=a.cfirma)"),
        QStringLiteral("where (a.vrska=:vrska) and (b.iznos<>0)"), QStringLiteral("order by a.broj")});
    Qisp_od2.setObjectName(QStringLiteral("Qisp_od2"));
    // An aggregate without grouping gives one row even when there are no deductions, with vkiznos
    // and kolku both 0.
    Qisp_od2.setSql(QStringList{
        QStringLiteral("select coalesce(sum(b.iznos),0) as vkiznos, count(*) as kolku from pl_odbitok1 a"),
        QStringLiteral("join pl_odbitok2 b on ") + PayRowDetail, QStringLiteral("where (a.vrska=:vrska) and (b.iznos<>0)")});

    // Instalments still open: this payroll's and every earlier one's rows of
    // the employee (payroll keys sort by month).
    Qpl_odb8.setObjectName(QStringLiteral("Qpl_odb8"));
    // Rows are gathered per kcbf and partija, and only those under headings with narati=1 count.
    // For example, obvrska 5000 and 0 against iznos 2000 and 1000 gives ostatok 2000; once the
    // difference reaches zero, the having clause drops the instalment.
    Qpl_odb8.setSql(QStringList{
        QStringLiteral("select b.kcbf, b.partija, max(a.broj) as broj, max(a.opis) as opis,"
                       " max(coalesce(nullif(c.fir_ime,''), a.fir_ime)) as fir_ime, sum(b.obvrska) as obvrska,"
                       " sum(b.iznos) as iznos, sum(b.obvrska-b.iznos) as ostatok, max(b.rata) as rata"
                       " from pl_odbitok2 b"),
        QStringLiteral("join pl_odbitok1 a on (a.vrska2=b.vrska2) and (a.narati=1)"),
        QStringLiteral("left outer join firmi c on (c.cfirma=a.cfirma)"),
        QStringLiteral("where (b.csifra=:csifra) and (b.vrska<=:vrska) and ((b.zav is null) or (b.zav=0))"),
        QStringLiteral("group by b.kcbf, b.partija"), QStringLiteral("having sum(b.obvrska-b.iznos)>0"),
        QStringLiteral("order by b.kcbf, b.partija")});

    Qsuperclient.setObjectName(QStringLiteral("Qsuperclient"));
    Qsuperclient.setSql(QStringList{QStringLiteral("select cl_ime from clients"),
                                    QStringLiteral("where (knig=:knig) and (superclient=1)"),
                                    QStringLiteral("order by client")});

    // Shared by Qprosek and Qprosek2, so both must call plata1 h and the employee's table a.
    // Inactive payrolls and other kinds of payroll stay out, and both end months are included.
    const QString months = QStringLiteral(
        "where (h.knig=:knig) and (h.client=:client) and (h.aktiven=1) and (h.godmes between :godmes and :godmes2)"
        " and (a.csifra=:csifra) and (h.vid_pl=:vid_pl)");
    Qprosek.setObjectName(QStringLiteral("Qprosek"));
    Qprosek.setSql(QStringList{QStringLiteral("select a.*, h.godmes as hgodmes, h.godina as hgodina, h.obvrska, h.kroz from plata2 a"),
                               QStringLiteral("join plata1 h on (h.vrska=a.vrska)"), months,
                               QStringLiteral("order by h.godmes, h.obvrska, h.kroz")});
    addSums(Qprosek, {{"pio12", "pio1", "pio2"},
                      {"zdrav12", "zdrav1", "zdrav2"},
                      {"dzdrav12", "dzdrav1", "dzdrav2"},
                      {"nevrab12", "nevrab1", "nevrab2"}});
    Qprosek2.setObjectName(QStringLiteral("Qprosek2"));
    // The hours of a kind count as far as the tenant weights the kind (plata4.casN).
    QStringList hours, amounts;
    // Builds the two sums over kinds 0 to 11. With cas0=160 weighted 1 and cas1=10 weighted 0,
    // vkupcas is 160, yet vkupiznos takes both izn0 and izn1 in full. A tenant without a plata4
    // row gets zero hours but whole amounts.
    for (int k = 0; k < 12; ++k) {
        const QString n = QString::number(k);
        hours << QStringLiteral("a.cas") + n + QStringLiteral("*coalesce(w.cas") + n + QStringLiteral(",0)");
        amounts << QStringLiteral("a.izn") + n;
    }
    Qprosek2.setSql(QStringList{QStringLiteral("select a.*, h.godmes, h.godina as hgodina, h.obvrska, ") + hours.join(u'+')
                                    + QStringLiteral(" as vkupcas, ") + amounts.join(u'+')
                                    + QStringLiteral(" as vkupiznos from plata5 a"),
                                QStringLiteral("join plata1 h on (h.vrska=a.vrska)"),
                                QStringLiteral("left outer join plata4 w on (w.knig=h.knig)"), months,
                                QStringLiteral("order by h.godmes, h.obvrska, h.kroz")});

    Qpln_graf.setObjectName(QStringLiteral("Qpln_graf"));
    // The inner join keeps only periods whose type has vocas=1 for this tenant and section; the
    // others never reach the chart.
    Qpln_graf.setSql(QStringList{
        QStringLiteral("select a.den1, a.den2, a.vidstaz, a.tiprcas, a.sifdviz, a.casovi, t.vocas, a.stip, t.opis,"
                       " a.denovi, coalesce(d.opis,'') as opisdviz from platan3 a"),
        QStringLiteral("join pln_tiprabcas t on (t.knig=:knig) and (t.stip=a.stip) and (t.tiprcas=a.tiprcas)"
                       " and (t.vocas=1)"),
        QStringLiteral("left outer join pln_dvizenje d on (d.sifdviz=a.sifdviz)"),
        QStringLiteral("where a.vrska2=:vrska2"), QStringLiteral("order by a.den1, a.den2")});

    Qisplist_per.setObjectName(QStringLiteral("Qisplist_per"));
    // Unlike Qpln_graf, the outer joins keep periods whose type, movement or seniority kind is not
    // found, with empty descriptions and zeros. Within a section the order is that of idplatan3.
    Qisplist_per.setSql(QStringList{
        QStringLiteral("select a.stip, a.tiprcas, a.den1, a.den2, a.denovi, a.casovi, a.bruto, a.brutopres,"
                       " coalesce(t.opis,'') as opis_rcas, coalesce(t.vocas,0) as vocas, coalesce(t.procent,0) as prcpobod,"
                       " coalesce(d.opis,'') as opis_dviz, coalesce(v.opis,'') as opis_vidstaz from platan3 a"),
        QStringLiteral("left outer join pln_tiprabcas t on (t.knig=:knig) and (t.stip=a.stip) and (t.tiprcas=a.tiprcas)"),
        QStringLiteral("left outer join pln_dvizenje d on (d.sifdviz=a.sifdviz)"),
        QStringLiteral("left outer join pln_vidstaz v on (v.vidstaz=a.vidstaz)"),
        QStringLiteral("where (a.vrska2=:vrska2) and (a.stip in ('1','2','3'))"),
        QStringLiteral("order by a.stip, a.idplatan3")});

    Mplgraf.setObjectName(QStringLiteral("Mplgraf"));
    Mplgraf.addFieldDef(QStringLiteral("sifra"), FieldType::Integer);
    Mplgraf.addFieldDef(QStringLiteral("nn"), FieldType::Integer);
    // Makes 24 integer fields, p1 to p8, d1 to d8 and v1 to v8; the texts t1 to t8 follow below.
    // One row therefore has room for eight of each.
    for (const char* prefix : {"p", "d", "v"})
        for (int i = 1; i <= 8; ++i)
            Mplgraf.addFieldDef(QLatin1String(prefix) + QString::number(i), FieldType::Integer);
    for (int i = 1; i <= 8; ++i)
        Mplgraf.addFieldDef(QStringLiteral("t%1").arg(i), FieldType::String, 40);
}

} // namespace kovra::payrollreports
