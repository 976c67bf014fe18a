// The XML calculation of a later payroll month for the tax office, read from
// the stored rows of the current header.

#include "data/connection.h"
#include "data/fields.h"
#include "data/sql.h"
#include "office/desktop.h"
#include "office/filenames.h"
#include "payroll/dm2_later.h"
#include "payroll/mpin_xml.h"
#include "shell/clients.h"
#include "shell/dm1shell.h"
#include "ui/effects.h"

#include <QHash>

namespace kovra::payroll {

using data::F;
using data::hasRows;

// Builds the document in two reads: the pay rows give the employees in order of sifra, then the
// periods are hung on them through vrska2. Nothing is written to the database.
QByteArray Dm2LaterPayroll::mpinXml()
{
    if (!hasRows(Qplatan1))
        throw PayrollError(QStringLiteral("Нема избрана плата"));
    const QString vrska = F(Qplatan1, "vrska")->asString();
    MpinXmlHeader h;
    h.cl_edb = m_clients.clientText(QStringLiteral("cl_edb"));
    h.vid = m_clients.clientText(QStringLiteral("vid"));
    h.obvrska = F(Qplatan1, "obvrska")->asString();
    h.mes = F(Qplatan1, "mes")->asString();
    // The year selected in Qpl_god comes first; the header's own year serves when that list has no
    // rows.
    h.godina = hasRows(m_payroll.Qpl_god) ? F(m_payroll.Qpl_god, "godina")->asInteger() : F(Qplatan1, "godina")->asInteger();

    QList<MpinXmlEmployee> employees;
    // Maps vrska2 to a position in the list, not to a pointer, because appending may move the
    // elements.
    QHash<QString, qsizetype> rowOf;
    data::ResultSet rs = m_conn.query(data::Sql(
        "select a.vrska2, a.sifra, coalesce(r.ime,''), coalesce(r.prezime,''), coalesce(r.mbroj,''),"
        " coalesce(r.opstina,''), coalesce(r.transakciona,''), coalesce(r.pez,''), a.st_den, a.bruto, a.pio, a.dpio,"
        " a.fzo, a.dfzo, a.pvrd, a.dpovrd, a.vrab, a.dvrab, a.bens, a.dbens, a.pdn, a.neto, a.netoefekt, a.oslob,"
        " a.casovi, a.casbol, a.casdrug from platan2 a left outer join pl_rab r on (r.csifra=a.csifra)"
        " where a.vrska=? order by a.sifra, a.idplatan2",
        {vrska}));
    while (rs.next()) {
        MpinXmlEmployee e;
        // The three values are put in by one arg call, so a percent sign inside a name is not
        // taken for a placeholder. Trimming removes the blanks left by missing names: employee 12
        // without a record gives "вработен 12".
        e.who = QStringLiteral("вработен %1 %2 %3").arg(rs.text(1), rs.text(2), rs.text(3)).trimmed();
        e.mbroj = rs.text(4);
        e.opstina = rs.text(5);
        e.transakciona = rs.text(6);
        e.pez = rs.text(7);
        e.st_den = rs.value(8).toInt();
        // The order here must match the select list from column 9 on: 18 amounts fill columns 9 to
        // 26, bruto first and casdrug last. A column added to the query in between shifts the ones
        // after it.
        Currency* amounts[] = {&e.bruto, &e.pio,  &e.dpio, &e.fzo,       &e.dfzo,  &e.pvrd,   &e.dpovrd,
                               &e.vrab,  &e.dvrab, &e.bens, &e.dbens,    &e.pdn,   &e.neto,   &e.netoefekt,
                               &e.oslob, &e.casovi, &e.casbol, &e.casdrug};
        int col = 9;
        for (Currency* a : amounts)
            *a = rs.amount(col++);
        rowOf.insert(rs.text(0), employees.size());
        employees.append(e);
    }
    // The order by idplatan3 fixes the sequence of periods within each employee. A type missing
    // from the list for this knig reads as vocas 0.
    data::ResultSet ps = m_conn.query(data::Sql(
        "select p.vrska2, p.stip, p.vidstaz, p.brojdogovor, p.sifdviz, p.tiprcas, p.sif_osl, p.edborgan, p.den1, p.den2,"
        " p.denovi, coalesce(t.vocas,0), p.casovi, p.bruto from platan3 p"
        " left outer join pln_tiprabcas t on (t.knig=?) and (t.stip=p.stip) and (t.tiprcas=p.tiprcas)"
        " where (p.vrska=?) and (p.stip in ('1','2','3')) order by p.idplatan3",
        {m_shell.scope().knig, vrska}));
    while (ps.next()) {
        const auto at = rowOf.constFind(ps.text(0));
        // A period whose vrska2 matches no pay row has no employee to belong to and is left out.
        if (at == rowOf.cend())
            continue;
        MpinXmlPeriod p;
        p.stip = ps.text(1);
        p.vidstaz = ps.text(2);
        p.brojdogovor = ps.text(3);
        p.sifdviz = ps.text(4);
        p.tiprcas = ps.text(5);
        p.sif_osl = ps.text(6);
        p.edborgan = ps.text(7);
        p.den1 = ps.value(8).toInt();
        p.den2 = ps.value(9).toInt();
        p.denovi = ps.value(10).toInt();
        p.vocas = ps.value(11).toInt() == 1;
        p.casovi = ps.amount(12);
        p.bruto = ps.amount(13);
        employees[*at].periods.append(p);
    }
    return MpinXml::bytes(h, employees);
}

QString Dm2LaterPayroll::Kreiraj_XML()
{
    // The bytes are built before any path or file is touched, so a month that cannot be exported
    // throws here and leaves no file behind.
    const QByteArray bytes = mpinXml();
    const QString cl_ime = m_clients.clientText(QStringLiteral("cl_ime"));
    const data::Session s = m_shell.scope();
    const int godina = hasRows(m_payroll.Qpl_god) ? F(m_payroll.Qpl_god, "godina")->asInteger() : s.godina;
    // The folder is chosen by the session's year, while the file name carries the year selected in
    // Qpl_god.
    const QString path = office::pathUnder(MpinXml::folder(s.godina, s.client, cl_ime), MpinXml::fileName(cl_ime, godina, F(Qplatan1, "mes")->asString(), F(Qplatan1, "obvrska")->asString()));
    saveReturnFile(path, bytes);
    ui::effects().setClipboardText(path);
    if (laterStatus)
        laterStatus(path + QStringLiteral(" може да го ископирате во МПИН-от во File Name."));
    office::Desktop::instance().showInFolder(path);
    return path;
}

} // namespace kovra::payroll
