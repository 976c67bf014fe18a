#pragma once
// Payment-order files for the client's bank: one order per line of a
// payment list with an amount above 0, in the layout of the bank that keeps
// the payer account (its first three digits): fixed width, fields between
// "!" or TAB, or a workbook filled into the bank's template. Every file is
// built whole in memory first; nothing is written while one line is wrong.
// Text files are CP1251 with CR LF; the one UTF-8 copy starts with the
// byte-order mark.

#include "money/treasury_format.h"

#include <QByteArray>
#include <QDate>
#include <QList>
#include <QString>

namespace kovra::office {
class Workbook;
}

namespace kovra::money {

// A file the bank layouts refused: the prefix, or the line and its field.
using BankFileError = PaymentFileError;

// One line of the list as the bank files read it.
struct BankLine {
    QString pr_naziv, pr_smet, cel, cel2, konto, obrazec, nacin;
    qint64 iznos = 0;   // whole denars
};

// What one run writes from.
struct BankRun {
    QString payer;   // the payer account (the sub-account row's podsmetka)
    QDate data;      // the list's date, one for all lines
    QString edb;     // the client's tax number, see bankTaxNumber
    QList<BankLine> lines;
};

struct BankTextFile {
    QString name;      // file name in the temp folder
    QByteArray bytes;
};

struct BankFiles {
    QList<BankTextFile> files;
    bool uniWorkbook = false;   // the bank fills its own template (prefix "240")
    // Lines (indexes into the run) whose way of payment the bank wants as
    // "3": the payee keeps its account at the same bank ("200...") and the
    // line said "2". The files carry "3"; the caller stores it.
    QList<int> nacinToThree;
};

// The tax number as the banks want it: Latin capitals, trimmed, every "MK"
// taken out.
QString bankTaxNumber(const QString& cl_edb);

// Right-aligned in the width: blanks on the left, cut from the left when
// longer.
QString alfanum2(const QString& text, int width);

// The prefixes whose files are written, in the order of the hint.
QStringList bankPrefixes();

// Builds the files of `run` for its payer's bank. An empty payer account, a
// prefix no bank layout serves, or a value wider than its fixed field refuse
// the run (BankFileError); then nothing is to be written.
BankFiles buildBankFiles(const BankRun& run);

// The bank's template filled from row 3 with one row per line above 0 and
// saved whole under `target`. A missing template is BankFileError with
// "Pobarajte objasnuvanje".
void fillUniWorkbook(const BankRun& run, const QString& templatePath, const QString& target);

// The bank-neutral workbook of the run: titles on row 2, a row per line
// above 0 from row 3.
office::Workbook neutralWorkbook(const BankRun& run);

} // namespace kovra::money
