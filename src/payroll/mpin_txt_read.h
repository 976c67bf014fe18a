#pragma once
// Reading back the monthly payroll return (MpinTextWriter's format): a
// client's earlier returns are taken in as its payrolls. The file is read
// whole and checked before anything is written: its encoding (CP1251), the
// return line, the payer line and every field that must read as a number;
// the first fault refuses the file naming the file, the line and the field.
// The employee lines end at the end of the file or at a line that begins
// with "*".

#include "core/currency.h"
#include "core/errors.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <vector>

namespace kovra::payroll {

// A file the import cannot take; the message names file, line and field.
class MpinReadError : public core::KovraError {
public:
    using core::KovraError::KovraError;
};

// Field n (counting from 1) of a ";"-separated line; an empty field, or one
// past the last ";", reads "0".
QString mpinField(const QString& line, int n);

// One employee line of the file.
struct MpinFileLine {
    int line = 0;                      // its line number in the file
    QString mbroj, prezime, ime;       // fields 2-4 (names in Latin letters)
    QString edin, pez, opstina, transakciona;
    QString degree;                    // field 29
    QString sif_oslpd;                 // field 28; "0" (empty) gives ""
    // A beneficial-seniority line (field 34 or 35 reads as a number other
    // than 0) gives no payroll row.
    bool seniority = false;
    // The pay line's values, as the file states them.
    core::Currency st_den, cas_r, cas_pr, cas_ne, nad_cas, nad_iznos, plata_vkup, plata_ef;
    core::Currency pio1, pio2, zdrav1, zdrav2, dzdrav1, dzdrav2, nevrab1, nevrab2, persdan;
    core::Currency cas_drug, osn_drug, plataef1, zaisplata;
    int nad_proc = 0;                  // from nad_vid; 0: the row's default
    QString nad_vid, sif_staz, sif_drug, pocet, prest, sif_prom;
    core::Currency vk_odbit() const { return pio1 + pio2 + zdrav1 + zdrav2 + dzdrav1 + dzdrav2 + nevrab1 + nevrab2; }
};

struct MpinFile {
    QString name;          // the file's name, for messages
    QString mes;           // line 2, characters 1-2
    int godina = 0;        // characters 4-7
    QString obligation;    // characters 9-11
    QStringList payer;     // line 3, fields 1 to 15 as they read
    std::vector<MpinFileLine> lines;
    // The payroll's mark: "A" under obligation 103, "B" under 123.
    QString kroz() const;
};

// Reads and checks a whole return file; MpinReadError.
MpinFile readMpinFile(const QByteArray& bytes, const QString& name);

// The return files of one taxpayer sorted by name, each later file of the
// same return (the same first 34 characters of the name: tax number, year,
// month, obligation and payer kind) replacing the earlier ones.
QStringList currentReturnFiles(QStringList names);

} // namespace kovra::payroll
