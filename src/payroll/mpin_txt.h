#pragma once
// The monthly payroll return for the tax office's client program: a text
// file of fields each ended by ";", one line of the month's parameters, one
// of the return, one of the payer, then one line per pay row (with a second
// line for beneficial seniority), in CP1251 with CR LF line ends. The text is
// built whole in memory and saved through a temporary file, so a failed
// save leaves no partial file.
//
//     MpinTextWriter w;
//     w.monthLine(month);
//     w.returnLine("05", 2026, "101", "110");
//     w.payerLine(payer);
//     for (const MpinRow& r : rows)
//         w.employee(r);          // numbered on through the whole file
//     w.save(path);               // MpinError, core::FileError

#include "core/currency.h"
#include "core/errors.h"
#include "payroll/paycalc.h"

#include <QStringList>

#include <optional>

namespace kovra::payroll {

// A text the return cannot hold (a ";" or a line break, a character CP1251
// cannot carry): the message names the employee or the payer.
class MpinError : public core::KovraError {
public:
    using core::KovraError::KovraError;
};

// The payer: the client that files the return.
struct MpinPayer {
    QString edb;   // the tax number as written (taxNumber())
    QString mb, ime, tel1, tel2, adresa, mesto, opst, post, kontakt, tel3, email;
};

// One pay row with its employee's data.
struct MpinRow {
    int sifra = 0;
    QString mbroj, ime, prezime, edin, pez, opstina, benst, transakciona;
    int st_den = 0;
    core::Currency cas_r, cas_pr, cas_ne, plata_ef, nad_cas, nad_proc, nad_iznos, plata_vkup;
    core::Currency pio1, pio2, zdrav1, zdrav2, dzdrav1, dzdrav2, nevrab1, nevrab2, persdan;
    core::Currency cas_drug, osn_drug, zaisplata, benstaz, benstaz2;
    QString sif_staz, sif_oslpd, sif_drug, pocet, prest, sif_prom, brpri;
    bool fp = false;   // the row's fp: "5002" in place of the tax office's unit
};

// The payroll window's return of one payroll: its obligation and month
// decide the beneficial-seniority lines, and an enforcement agent's return
// carries the payer's e-mail on every pay line in place of the pay-out.
struct MpinReturnRules {
    QString obligation;
    int denovi = 0;      // the month's days: the last day of a seniority line
    bool agent = false;  // agentCase()
    QString email;       // the payer's e-mail written in the agent case
};

// Saves a return file whole through a temporary file (folders made as
// needed), so a failure leaves the earlier file; core::FileError.
void saveReturnFile(const QString& path, const QByteArray& data);

class MpinTextWriter {
public:
    // Amounts and hours: decimal digits, empty when not above 0.
    static QString whole(core::Currency v);
    // Rates: a decimal number with a point and no trailing zeros, empty when
    // not above 0.
    static QString rate(core::Currency v);
    // A number as it stands: a point, no trailing zeros ("0" for zero).
    static QString plain(core::Currency v);
    // The client's tax number in Latin letters (core::mb_en2) without "MK".
    static QString taxNumber(const QString& cl_edb);
    // "MPI3_" + tax number + "_" + year + "_" + month + "_" + obligation +
    // "_" + client kind + ".txt".
    static QString collectiveFileName(const QString& taxNumber, int godina, const QString& mes,
                                      const QString& obligation, const QString& vid);
    // The payer kind of the file name and line 2: "210" under obligation
    // 201, "150" under 242, else the client's kind.
    static QString payerKind(const QString& vid, const QString& obligation);
    // An enforcement agent's return: obligation 505 or 509 at client kind 310.
    static bool agentCase(const QString& obligation, const QString& vid);
    // The beneficial-seniority code of an employee's degree, empty for none.
    static QString seniorityCode(const QString& degree);
    // The setting folders.mpin_returns (default "MPPP-prijavi" in the
    // working folder): a folder per tax number, in it one per year.
    static QString returnsFolder();
    // The returns' folder of a tax number and year.
    static QString folder(const QString& taxNumber, int godina);

    // Line 1, the month's parameters.
    void monthLine(const MonthParams& m);
    // Line 2: month, year, obligation, client kind.
    void returnLine(const QString& mes, int godina, const QString& obligation, const QString& vid);
    // Line 3, the payer.
    void payerLine(const MpinPayer& p);
    // The pay row's line, numbered on from the last one, and the
    // beneficial-seniority line after it. Rows without an employee (sifra 0)
    // are skipped and take no number. The collective return writes its
    // seniority line when the employee's degree occurs within "123"; with
    // the payroll window's rules (setRules) the line follows the degrees
    // 1 to 6 with their codes, never under obligation 201, and only for a
    // row with seniority amounts.
    void employee(const MpinRow& r);
    void setRules(const MpinReturnRules& rules) { m_rules = rules; }

    int employeeLines() const { return m_number; }
    const QStringList& lines() const { return m_lines; }
    // The file's bytes; the texts were checked as the lines were added.
    QByteArray bytes() const;
    // Saves the whole file (folders made as needed); core::FileError.
    void save(const QString& path) const;

private:
    void add(const QStringList& fields, const QString& who);

    void seniorityLine(const MpinRow& r, const QStringList& person);

    QStringList m_lines;
    int m_number = 0;
    std::optional<MpinReturnRules> m_rules;
};

} // namespace kovra::payroll
