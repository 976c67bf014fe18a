/*
 * Turns one stored calculation into the portal's XML file in three separate steps. readEpddXml()
 * loads the header and lines into plain structs, epddDocument() builds the tree from them and the
 * client's data, and writeEpddXml() saves it. Only the first step uses the database and only the
 * last one the disk, so a document can be built and shown without being saved.
 */
#include "statutory/epddxml.h"

#include "data/connection.h"
#include "data/sql.h"
#include "ledger/posting/formula.h"

#include <QDir>

namespace kovra::statutory {

namespace {

// Uses the ledger's text form, so every amount in the file is written the same way.
QString amount(core::Currency v) { return ledger::amountText(v); }

} // namespace

EpddXmlCalculation readEpddXml(data::Connection& c, int knig, int client, int godina, int broj)
{
    EpddXmlCalculation calc;
    {
        // The header is read first, so an unknown number throws before any line is asked for. The
        // inner block ends this result set before the second query runs on the same connection.
        data::ResultSet rs = c.query(data::Sql("select smetka, data, dataod, datado from epdd1 where knig=? and client=?"
                                               " and godina=? and broj=?",
                                               {knig, client, godina, broj}));
        if (!rs.next())
            throw EpddXmlError(QStringLiteral("Пресметката %1 не постои").arg(broj));
        calc.godina = godina;
        calc.broj = broj;
        calc.smetka = rs.text(0);
        calc.data = rs.date(1);
        calc.dataod = rs.date(2);
        calc.datado = rs.date(3);
    }
    // The reads below go by position: a column added or moved here shifts the indexes in the loop.
    // The order by idepdd2 also fixes the order of the details in the file.
    data::ResultSet rs = c.query(data::Sql(
        "select embg, ime, prezime, opstina, prihod_kodc, podprih_kod, bruto, neto, avans, nacin, ddv, transakciona, opis,"
        " bezdan from epdd2 where knig=? and client=? and godina=? and broj=? order by idepdd2",
        {knig, client, godina, broj}));
    while (rs.next()) {
        EpddXmlLine l;
        l.embg = rs.text(0);
        l.ime = rs.text(1);
        l.prezime = rs.text(2);
        l.opstina = rs.value(3).toInt();
        l.prihod_kodc = rs.text(4);
        l.podprih_kod = rs.value(5).toInt();
        l.bruto = rs.amount(6);
        l.neto = rs.amount(7);
        l.avans = rs.amount(8);
        l.nacin = rs.value(9).toInt();
        l.ddv = rs.amount(10);
        l.transakciona = rs.text(11);
        l.opis = rs.text(12);
        l.bezdan = rs.amount(13);
        calc.lines.push_back(l);
    }
    return calc;
}

QString epddDate(const QDate& d) { return d.isValid() ? d.toString(QStringLiteral("dd.MM.yyyy")) : QString(); }

// The name depends on the number alone, so writing the same calculation again goes to the same
// file name.
QString epddFileName(int broj) { return QStringLiteral("Akontativna presmetka br.%1.xml").arg(broj); }

office::XmlDocument epddDocument(const DdvXmlClient& client, const EpddXmlCalculation& calc)
{
    // The portal reads the declaration as written here: lower-case encoding, standalone.
    office::XmlDocument doc(office::XmlEncoding::Utf8, false, office::XmlDeclaration::None);
    doc.dom().appendChild(doc.dom().createProcessingInstruction(
        QStringLiteral("xml"), QStringLiteral("version=\"1.0\" encoding=\"utf-8\" standalone=\"yes\"")));
    QDomElement root = doc.createRoot(QStringLiteral("ujp_ppf_acc_calc"));
    // The tax number sits one level down, inside ppfTaxpayer; the other client data are direct
    // children of the root.
    office::appendElement(office::appendElement(root, QStringLiteral("ppfTaxpayer")), QStringLiteral("edb"),
                          taxNumber(client.cl_edb).trimmed());
    office::appendElement(root, QStringLiteral("name"), client.cl_ime);
    office::appendElement(root, QStringLiteral("pca_bank_account"), calc.smetka.trimmed());
    office::appendElement(root, QStringLiteral("periodfrom"), epddDate(calc.dataod));
    office::appendElement(root, QStringLiteral("periodto"), epddDate(calc.datado));
    office::appendElement(root, QStringLiteral("contact"), client.signatories.kontakt);
    office::appendElement(root, QStringLiteral("mail"), returnEmail(client.email));
    int row = 0;
    for (const EpddXmlLine& l : calc.lines) {
        // A line with gross 0 and net 0 is skipped. Since row_id is raised only after this test,
        // the numbers have no gaps: if the second of three lines is skipped, the others get 1 and
        // 2.
        if (l.bruto + l.neto <= core::Currency())
            continue;
        QDomElement d = office::appendElement(root, QStringLiteral("calculation_detail"));
        // Returns the new element, so that a code can be nested in it, as for the municipality and
        // the income types below. Elements appear in the file in the order of these calls.
        const auto add = [&d](const char* name, const QString& text) { return office::appendElement(d, QLatin1String(name), text); };
        add("row_id", QString::number(++row));
        add("embg", l.embg.trimmed());
        add("name", l.ime);
        add("surname", l.prezime);
        office::appendElement(add("parMunicipality", {}), QStringLiteral("municipality_code"), QString::number(l.opstina));
        office::appendElement(add("type_income", {}), QStringLiteral("code"), l.prihod_kodc);
        office::appendElement(add("subtype_income", {}), QStringLiteral("code"), QString::number(l.podprih_kod));
        add("grossIncome", amount(l.bruto));
        // The advance, the ddv amount and the exempt part are left out altogether when they are
        // not above zero, rather than written as 0; an empty description is left out too.
        if (l.avans > core::Currency())
            add("avans", amount(l.avans));
        // Only 2 gives "00002"; any other value, including the default 0, gives "00001".
        office::appendElement(add("type_payment", {}), QStringLiteral("ptpCode"),
                              l.nacin == 2 ? QStringLiteral("00002") : QStringLiteral("00001"));
        if (l.ddv > core::Currency())
            add("ddv_iznos", amount(l.ddv));
        add("bankAccount", l.transakciona.trimmed());
        // Each detail carries the calculation's own date, since the lines read here have none.
        add("paymentdate", epddDate(calc.data));
        if (!l.opis.isEmpty())
            add("commentDoc", l.opis);
        if (l.bezdan > core::Currency())
            add("grossFree", amount(l.bezdan));
    }
    return doc;
}

QString writeEpddXml(const office::XmlDocument& doc, const DdvXmlClient& client, const EpddXmlCalculation& calc)
{
    // Tested before the folder is worked out, so a refused calculation never gets as far as the
    // disk.
    if (calc.lines.empty())
        throw EpddXmlError(QStringLiteral("Пресметката нема ставки: XML фајлот не е запишан"));
    // The folder is chosen by year and client, which keeps equal calculation numbers of different
    // clients or years apart.
    const QString folder = clientFolder(returnRoot(ReturnFolder::Epdd), calc.godina, client.client, client.cl_ime);
    const QString path = QDir(folder).filePath(epddFileName(calc.broj));
    doc.save(path);
    return path;
}

} // namespace kovra::statutory
