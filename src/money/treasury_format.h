#pragma once
// Fixed-width field formats of the treasury transfer file, which the banks'
// payment-order files use as well, and the treasury file itself: its name,
// its header and order records, built whole in memory (CP1251, CR LF).

#include "core/currency.h"
#include "core/errors.h"

#include <QByteArray>
#include <QDate>
#include <QList>
#include <QString>

namespace kovra::money {

// Text format: the text followed by blanks up to the width; a longer text is
// not cut.
QString alfanum(const QString& text, int width);
// Digits format: the text trimmed, with zeros in front up to the width (at
// most 16 zeros added).
QString num_m(const QString& text, int width);
// Integer format: the number's digits with zeros in front up to the width (at
// most 16 zeros).
QString num_c(int width, qint64 number);
// Amount format: a sign ("+" for 0 and more), the absolute amount to the
// nearest half denar (a quarter goes up to the half), its whole part, a comma
// and "50" or "00", with zeros between the sign and the digits up to the
// width (at most 16 zeros): 1500 in width 19 is "+00000000000" "1500,00".
QString num_n(int width, core::Currency amount);
// Date format: empty before 2014 (or without a date), else yyyyMMdd.
QString cdata(const QDate& date);

// The cycle's character: 1..9, then A..T, Y, V, W, X, Y, Z; a cycle of 0 or
// less gives "1", one above 35 nothing.
QString cycleChar(int cikl);

// The file's system code: "TRZ", or the client's own code when it has one.
QString treasurySystem(const QString& cl_tristrz);

// "N" ddMMyy + cycle + "." + sign, or with `txt` "N" ddMMyy + cycle + "_" +
// sign + ".TXT".
QString treasuryFileName(const QDate& data, int cikl, const QString& sign, bool txt);

// The folder of the treasury files: the setting folders.treasury, else
// "tris_txt" in the working folder.
QString defaultTreasuryFolder();

// A payment file the writer refused: the order (0: the header) and the
// field, or what else kept the file from being written.
class PaymentFileError : public core::KovraError {
public:
    using core::KovraError::KovraError;
};
using TreasuryFileError = PaymentFileError;

// One value of a fixed-width record with the name and width of its field.
struct FixedValue {
    const char* field;
    int width;
    QString text;
};
// The record in CP1251 with CR LF. A value wider than its field refuses it
// (PaymentFileError naming the order, 0 the header, and the field).
QByteArray fixedRecord(int order, const QList<FixedValue>& values);

// What the file is made of.
struct TreasuryList {
    QDate valuta;
    int cikl = 0;
};

struct TreasuryOrder {
    QString podsmetka, konto, programa, cel, sifra, pr_smet, pr_naziv, pr_podsm, pr_konto, pr_prog, povbroj,
        obrazec, nacin, edb;
    core::Currency iznos;
    QDate valuta2;
};

struct TreasuryFile {
    QByteArray bytes;          // header and order records, CR LF, CP1251
    int count = 0;             // orders written
    core::Currency total;      // their amounts
    QList<int> skipped;        // indexes of the orders under 1, not written
    QList<int> recordLengths;  // characters of each record, header first
};

// Builds the file of a list: the orders of amount 1 and more in their order,
// numbered from 1, the header counting and summing them. The payer account
// `smetka`, the sign and the system come from the sub-account and the
// client. The purpose, the recipient's name and the reference pass through
// core::mb_en. A value wider than its field refuses the whole file
// (TreasuryFileError naming the order and the field).
TreasuryFile buildTreasuryFile(const TreasuryList& list, const QList<TreasuryOrder>& orders, const QString& smetka,
                               const QString& sign, const QString& system);

} // namespace kovra::money
