#pragma once
// The later payroll's monthly return as the tax office's XML calculation:
// the payer and the month with the payroll's totals, one block per employee
// with the employee's totals and in it one block per period of effective
// work, compensation of pay and pay by another payer. UTF-8, indented, one
// element per line (the office's error report names lines of it). Built
// whole in memory and saved through a temporary file, so a failure leaves
// the earlier file as it was.

#include "core/currency.h"
#include "payroll/mpin_txt.h"

#include <QList>
#include <QString>

namespace kovra::payroll {

// One period row (platan3) with its type's working-time mark.
struct MpinXmlPeriod {
    QString stip;   // "1" effective work, "2" compensation, "3" another payer
    QString vidstaz, brojdogovor, sifdviz, tiprcas, sif_osl, edborgan;
    int den1 = 0, den2 = 0, denovi = 0;
    bool vocas = false;
    core::Currency casovi, bruto;
};

// One employee row (platan2) with the master's numbers and its periods in
// the order they were made.
struct MpinXmlEmployee {
    QString who;   // code and name, for messages
    QString mbroj, opstina, transakciona, pez;
    int st_den = 0;
    core::Currency bruto, pio, dpio, fzo, dfzo, pvrd, dpovrd, vrab, dvrab, bens, dbens, pdn, neto, netoefekt, oslob;
    core::Currency casovi, casbol, casdrug;
    QList<MpinXmlPeriod> periods;
};

struct MpinXmlHeader {
    QString cl_edb;    // the client's tax number as stored
    QString vid;       // the client's kind of payer
    QString obvrska;   // the payroll's obligation
    QString mes;       // two digits
    int godina = 0;    // the chosen payroll year
};

class MpinXml {
public:
    // The whole document. A text XML cannot carry (a control character)
    // refuses it (MpinError naming the employee and the element).
    static QByteArray bytes(const MpinXmlHeader& h, const QList<MpinXmlEmployee>& employees);
    // The client's name in Latin capitals, its first 20 characters, trimmed.
    static QString shortName(const QString& cl_ime);
    // The folder: the setting folders.mpin_xml (default "MPIN_XML" in the
    // working folder) / session year / client code + " - " + short name.
    static QString folder(int sessionYear, int client, const QString& cl_ime);
    // short name + "_" + year + "_" + month + "_" + obligation + ".xml".
    static QString fileName(const QString& cl_ime, int godina, const QString& mes, const QString& obvrska);
};

} // namespace kovra::payroll
