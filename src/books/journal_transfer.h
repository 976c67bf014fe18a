#pragma once
// The journal transfer file "Nalozi.txt" another installation's export
// writes: typed-field text in ANSI (CP1251), one field a line as
// name ":" type letter ":" value. "nalog" starts or selects a voucher
// (group digit, subgroup, "-", number), "data_kn" and "f_devizi" set its
// date and currency flag, "konto" starts a line, and every other field is a
// column of the current line. The type letter says how the value reads:
// "s" text, "d" date in the workstation's short date form, "i" integer (0
// when not a number), "f" decimal with "," or "." as the decimal mark; any
// other letter sets nothing.
//
// The file is read and checked whole before anything is written: a field
// that is not a line column, a date or decimal that does not convert, or a
// voucher number without a group refuses the whole file, naming its line.

#include "ledger/journal/posting.h"

#include <QByteArray>
#include <QDate>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace kovra::books {

// A voucher of the file with the lines the file gives it. A number the file
// names twice is one voucher: its later lines are added after the earlier.
struct TransferVoucher {
    int fileLine = 0;         // the line that first named it
    int grupa = 0;            // voucher group, the subgroup's first digit
    QString podgrupa;         // subgroup, e.g. "10"
    QString nnalog;           // number within the subgroup, e.g. "0005"
    QString nalog() const { return podgrupa + u'-' + nnalog; }
    std::optional<QDate> dataKn;        // "data_kn"
    std::optional<int> fDevizi;         // "f_devizi"
    std::vector<ledger::PreviewLine> lines;
    std::vector<int> lineStarts;        // the file line of each line's "konto"
    int lastFileLine = 0;               // the file's last line that set something of it
};

struct TransferFile {
    std::vector<TransferVoucher> vouchers;   // in the order the file first names them
    int lines = 0;                           // journal lines in all vouchers
};

// The columns of a journal line the file may set, besides the special names.
const QStringList& transferColumns();

// The file's bytes as text: CP1251, refusing bytes that are not valid in it
// and text that is valid UTF-8 with Cyrillic letters in it (a file saved in
// the wrong encoding would read as other letters). FileError naming `source`.
QString transferText(const QByteArray& bytes, const QString& source);

// The whole file read and checked (FileError naming `source` and the line).
TransferFile readTransfer(const QString& text, const QString& source);
TransferFile readTransfer(const QByteArray& bytes, const QString& source);

} // namespace kovra::books
