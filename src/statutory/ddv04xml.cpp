/*
 * Turns one stored DDV-04 return into the XML document for electronic filing. The caller runs
 * three steps in order: the return's row and its three invoice lists are read into a DdvXmlReturn,
 * the document is built from that and the client's data, and the result is saved under a name made
 * from the return's number and period. Only the reading step uses the database. Totals come from
 * the return's stored fields and are not summed from the lists, so leaving out a list row never
 * changes a total.
 */
#include "statutory/ddv04xml.h"

#include "core/text.h"
#include "data/connection.h"
#include "data/sql.h"
#include "statutory/ddv04.h"

#include <QDir>

namespace kovra::statutory {

namespace {

// An invalid date gives an empty text, so the element that holds it is still written, but empty.
QString slashDate(const QDate& d) { return d.isValid() ? d.toString(QStringLiteral("dd/MM/yyyy")) : QString(); }

// The lists are found by the return's own key and not by its id, so r.godina and r.no must be
// filled before this is called. `vid` picks which of the three lists is read.
std::vector<DdvListRow> readList(data::Connection& c, const DdvXmlReturn& r, int knig, int client, const char* vid)
{
    std::vector<DdvListRow> rows;
    // The order by idobrtabeli fixes the row order, and with it the numbers appendList gives out.
    data::ResultSet rs = c.query(data::Sql(
        "select edb, naziv, faktura, datafakt, iznosfak, iznosddv from obrtabeli where knig=? and client=? and godina=?"
        " and obrazec=? and no=? and vid=? order by idobrtabeli",
        {knig, client, r.godina, QLatin1String(Ddv04Form), r.no, QLatin1String(vid)}));
    while (rs.next())
        rows.push_back({rs.text(0), rs.text(1), rs.text(2), rs.date(3), rs.value(4).toLongLong(), rs.value(5).toLongLong()});
    return rows;
}

// One list's elements: only rows with an amount above 0, numbered from 1.
void appendList(QDomElement root, const char* element, const std::vector<DdvListRow>& rows, int kind)
{
    // Counts written rows only, so a skipped row leaves no gap: amounts 500, 0 and 300 give the
    // IDs 1 and 2.
    int n = 0;
    for (const DdvListRow& row : rows) {
        if (row.iznosfak <= 0)
            continue;
        ++n;
        QDomElement e = office::appendElement(root, QLatin1String(element));
        e.setAttribute(QStringLiteral("ID"), n);
        int col = 0;
        // Each call adds one cell and moves the column counter on, so the order of the calls below
        // decides the colname values. The rowname counts from 0 while the ID counts from 1: the
        // first row has ID 1 and rowname 0.
        const auto cell = [&](const char* name, const QString& text) {
            QDomElement c = office::appendElement(e, QLatin1String(name), text);
            c.setAttribute(QStringLiteral("rowname"), n - 1);
            c.setAttribute(QStringLiteral("colname"), QStringLiteral("L%1").arg(++col));
        };
        cell("red_broj", QString::number(n));
        cell("edb_isporacatel", row.edb);
        cell("naziv_isporacatel", row.naziv);
        // Kind 0 is the list of `pred`, 1 that of `ipdo`, 2 that of `ipdop`. After the three
        // common cells, kind 0 runs to L6 with the date last, kind 1 also ends at L6 with the
        // amount, and kind 2 adds the tax as L7.
        if (kind == 0) {
            cell("iznos_faktura", QString::number(row.iznosfak));
            cell("iznos_ddv", QString::number(row.iznosddv));
            cell("datum_faktura", slashDate(row.datafakt));
        } else {
            cell("broj_faktura", row.faktura);
            cell("datum_faktura", slashDate(row.datafakt));
            cell("iznos_faktura", QString::number(row.iznosfak));
            if (kind == 2)
                cell("presmetan_ddv", QString::number(row.iznosddv));
        }
    }
}

} // namespace

DdvXmlReturn readDdvXmlReturn(data::Connection& c, int id)
{
    DdvXmlReturn r;
    int knig = 0;
    int client = 0;
    {
        // The result set lives in its own block, so it is gone before readList queries the same
        // connection.
        data::ResultSet rs = c.query(data::Sql("select * from obrazcik0 where idobrazcik0=?", {id}));
        if (!rs.next())
            throw DdvError(QStringLiteral("Пријавата не постои"));
        const auto col = [&rs](const QString& name) { return rs.columnIndex(name); };
        knig = rs.value(col(QStringLiteral("knig"))).toInt();
        client = rs.value(col(QStringLiteral("client"))).toInt();
        r.godina = rs.value(col(QStringLiteral("godina"))).toInt();
        r.no = rs.value(col(QStringLiteral("no"))).toInt();
        r.data1 = rs.date(col(QStringLiteral("data1")));
        r.data2 = rs.date(col(QStringLiteral("data2")));
        r.pred_sostojba2 = rs.date(col(QStringLiteral("pred_sostojba2")));
        r.zapovrat = rs.value(col(QStringLiteral("zapovrat"))).toInt() == 1;
        r.otstapuvanje = rs.value(col(QStringLiteral("otstapuvanje"))).toInt() == 1;
        r.drugo = rs.text(col(QStringLiteral("drugo")));
        // These columns lie outside the coded positions. Each value is stored under its column
        // name, which is the name ddvDocument later asks for.
        QStringList fields{"pred_sostojba", "pred_ddv", "ipdo", "ipdop", "ipdopd"};
        for (const QString& kod : ddvCodes())
            fields << ddvField(kod);
        for (const QString& f : fields)
            r.fields.insert(f, rs.value(col(f)).toLongLong());
        // Reads the result to its end; the values were all taken from the first row.
        while (rs.next()) {
        }
    }
    r.pred = readList(c, r, knig, client, ListPred);
    r.ipdo = readList(c, r, knig, client, ListIpdo);
    r.ipdop = readList(c, r, knig, client, ListIpdop);
    return r;
}

// Only the month and year come from the computed date; the day is the fixed text 25. A period
// ending 31.03.2025 gives 25.04.2025 and so "25/04/2025", one ending 31.12.2025 gives
// "25/01/2026", and one ending 10.03.2025 reaches 04.04.2025 and still gives "25/04/2025".
QString ddvDeadline(const QDate& data2)
{
    const QDate d = data2.addDays(25);
    return QStringLiteral("25/") + d.toString(QStringLiteral("MM/yyyy"));
}

QString ddvFileName(int no, const QDate& data1, const QDate& data2)
{
    // Dashes rather than the slashes used inside the XML, since a slash in a file name would split
    // the path. Return 3 for March 2025 becomes "DDV-04 3 01-03-2025 31-03-2025.xml".
    const QString f = QStringLiteral("dd-MM-yyyy");
    return QStringLiteral("DDV-04 %1 %2 %3.xml").arg(no).arg(data1.toString(f), data2.toString(f));
}

office::XmlDocument ddvDocument(const DdvXmlClient& client, const DdvXmlReturn& r)
{
    office::XmlDocument doc = newReturn();
    QDomElement root = doc.createRoot(QStringLiteral("ddv_04_2021"));
    const auto add = [&root](const QString& name, const QString& text) { office::appendElement(root, name, text); };
    const auto number = [](qint64 v) { return QString::number(v); };

    // The element is written in either case, and stays empty when the converted tax number does
    // not begin with MK.
    add(QStringLiteral("danocen_mk"), core::mb_en2(client.cl_edb).left(2) == u"MK" ? QStringLiteral("MK") : QString());
    add(QStringLiteral("edb"), taxNumber(client.cl_edb));
    add(QStringLiteral("datumpriem"), {});
    add(QStringLiteral("ujp_prijava_broj"), {});
    add(QStringLiteral("naziv"), core::mb_en2(client.cl_ime + u' ' + client.cl_adresa + u' ' + client.cl_mesto));
    add(QStringLiteral("telefon"), client.cl_tel1);
    add(QStringLiteral("email"), client.email);
    add(QStringLiteral("datumod"), slashDate(r.data1));
    add(QStringLiteral("datumdo"), slashDate(r.data2));
    add(QStringLiteral("rok_podnesuvanje"), ddvDeadline(r.data2));
    add(QStringLiteral("ispravka"), QStringLiteral("false"));
    add(QStringLiteral("broj_ispravka"), {});
    for (int i = 1; i <= 32; ++i) {
        // Pads to two digits, so i = 7 gives "07" and input07 takes pole07. A position absent from
        // the hash is written as 0.
        const QString nn = QStringLiteral("%1").arg(i, 2, 10, QLatin1Char('0'));
        add(QStringLiteral("input") + nn, number(r.fields.value(QStringLiteral("pole") + nn)));
    }
    add(QStringLiteral("vrakanje"), r.zapovrat ? QStringLiteral("true") : QStringLiteral("false"));
    add(QStringLiteral("otstapuvanje"), r.otstapuvanje ? QStringLiteral("true") : QStringLiteral("false"));
    // These names are not padded, which keeps input1 (from polep1) apart from input01 (from
    // pole01). The seventh amount is left out of the loop because it goes out as drugo_iznos, next
    // to its description.
    for (int i = 1; i <= 6; ++i)
        add(QStringLiteral("input%1").arg(i), number(r.fields.value(QStringLiteral("polep%1").arg(i))));
    add(QStringLiteral("drugo_opis"), r.drugo);
    add(QStringLiteral("drugo_iznos"), number(r.value("polep7")));
    add(QStringLiteral("vkupno_tabela"), number(r.value("pole30")));
    add(QStringLiteral("sostojba_na"), r.value("pred_sostojba") > 0 ? slashDate(r.pred_sostojba2) : QString());
    add(QStringLiteral("vkupno_dinamicka"), number(r.value("pred_ddv")));
    // A list is written only when its stored total is above 0, while the total itself is written
    // either way. Rows read for a list whose total is 0 therefore do not reach the file.
    if (r.value("pred_sostojba") > 0)
        appendList(root, "ddv_04_fakturi_2021", r.pred, 0);
    add(QStringLiteral("vkupno_neto"), number(r.value("ipdo")));
    if (r.value("ipdo") > 0)
        appendList(root, "ddv_04_ipdo_2021", r.ipdo, 1);
    add(QStringLiteral("netoipdop"), number(r.value("ipdop")));
    add(QStringLiteral("ddvipdop"), number(r.value("ipdopd")));
    if (r.value("ipdop") > 0)
        appendList(root, "ddv_04_ipdo_p_2021", r.ipdop, 2);
    appendSignatories(root, client.signatories, QDateTime(), SignatoryBlock{false, QString()});
    return doc;
}

QString writeDdvXml(const office::XmlDocument& doc, const DdvXmlClient& client, const DdvXmlReturn& r)
{
    // Both dates are part of the file name, so they are checked before the folder is worked out or
    // anything is saved.
    if (!r.data1.isValid() || !r.data2.isValid())
        throw DdvError(QStringLiteral("Пријавата нема период: датотеката не е запишана"));
    const QString folder = clientFolder(returnRoot(ReturnFolder::VatReturns), r.godina, client.client, client.cl_ime);
    const QString path = QDir(folder).filePath(ddvFileName(r.no, r.data1, r.data2));
    doc.save(path);
    return path;
}

} // namespace kovra::statutory
