#pragma once
// Reading the banks' statement files into the statement tables: one reader
// per layout, and the import run that picks the readers by file name.
//
// Every header keeps its own account; a line carries the number of the
// header it was read under (Mizvod2.izvod). A number or date that cannot be
// read stops the import: the tables are emptied and StatementFileError
// names the file, the line and the field.

#include "core/errors.h"
#include "money/statements.h"

#include <QDate>
#include <QSet>

#include <functional>

namespace kovra::money {

class StatementFileError : public core::KovraError {
public:
    StatementFileError(const QString& file, int line, const QString& field, const QString& text);
    QString file;
    int line;
    QString field;
};

// One statement line as a reader hands it over.
struct StatementLine {
    QString opis1;
    QString smetka2;
    qint64 dolguva = 0;    // paid out
    qint64 pobaruva = 0;   // received
    QDate data;
    QString cel_doznaka;
    QString sifra;
    QString povikuvanje;
    QString zadolz;
    int red = 0;
    int firma = 0;         // the readers that find the partner themselves
    QString konto;         // the readers that know the ledger account
};

class StatementImport {
public:
    explicit StatementImport(StatementTables& tables);

    // The window's state the readers read and set.
    bool ansi = true;                               // lines are UTF-8 (else CP1251)
    QString bank;                                   // "ONS" or "HALK" for the shared line layout
    QString bankCaption = QStringLiteral("Банка");
    QString accountCaption = QStringLiteral("000");
    bool moze_izvod = true;                         // no reader has appended a line yet
    // The partner search of the treasury's counter party names: the one
    // partner found, or 0 for none or several. Unset: no partner is looked for.
    std::function<int(const QString& name)> partnerSearch;
    // Told the path of every file before it is read.
    std::function<void(const QString& path)> onFile;

    // The statement folder: "izvodi" under the setting folders.import
    // (default "import" in the working folder).
    static QString defaultFolder();

    // The import run over a folder: empties the tables, tries the file
    // patterns in their order while no line has been read, links the lines
    // of a "*.300" lines file to their headers. Returns the lines that
    // belong to no header. On a StatementFileError the tables are emptied,
    // the captions are as they were before the run, and the error is
    // passed on.
    int run(const QString& folder);

    // The readers; each takes the path of one file.
    void polni_komercijalna(const QString& path);
    void polni_stopanska(const QString& path);
    void polni_ohridska_nlb(const QString& path);
    void polni_Silk(const QString& path);
    void polni_StBt(const QString& path);
    void polni_ttk(const QString& path);
    void polni_eurostandard(const QString& path);
    // Workbooks (.xls or .xlsx).
    void polni_kapital(const QString& path);
    void polni_prokredit(const QString& path);
    void polni_prokredit_x(const QString& path);
    void polni_uni25(const QString& path);
    void polni_tris(const QString& path);

    // "Карго": every courier list ("*.xlsx") of the folder into the tables
    // as they are, as receipts of its day's statement (a header of number
    // 1000 on the account caption when the day has none). `lastRed` is the
    // red of the current line; the new lines follow it. A list whose
    // content was read into the tables already is not read again. Returns
    // the lines added.
    int importKargo(const QString& folder, int lastRed);
    // One courier list; returns the lines appended.
    int polni_kargo(const QString& path, int& red);

private:
    struct Header {
        QString smetka;
        QDate data;
        int izvod = 0;
        qint64 prethodna = 0, dolguva = 0, pobaruva = 0, sostojba = 0;
        bool totals = false;   // the layout gives the totals
    };
    // The file's lines without their line ends; empty lines are dropped.
    struct FileLines {
        QString path;
        QList<QByteArray> raw;
        QList<int> numbers;    // line numbers in the file, from 1
    };
    FileLines readLines(const QString& path) const;
    // A line in the layout's encoding; a byte that is not valid in it is a
    // StatementFileError. peek reads it anyway (replacement characters), to
    // tell whether a file is of a layout at all.
    QString decode(const FileLines& file, qsizetype n, bool utf8) const;
    QString peek(const FileLines& file, qsizetype n, bool utf8) const;

    // Refuses a header of an account, number and date already read.
    void appendHeader(const QString& file, int line, const Header& h);
    void appendLine(const QString& smetka, int izvod, const StatementLine& line);
    // One header with the lines read under it; without totals in the file
    // the header's received and paid-out totals are the lines' sums.
    void appendStatement(const QString& file, Header h, const QList<StatementLine>& lines);
    int linkDatedLines();
    // The first header of this date, as a row of Mizvod1; -1 for none.
    int headerRowOf(const QDate& data) const;

    QSet<QByteArray> m_kargoRead;   // content hashes of the courier lists in the tables

    StatementTables& m_t;
};

// A file name against a pattern of the import run, without regard to case;
// a workbook pattern "*.xls" takes ".xlsx" files as well.
bool matchesPattern(const QString& fileName, const QString& wildcard);

// Positions within a line, counted from 1, both ends included; shorter when
// the line ends earlier.
QString textAt(const QString& line, int from, int to);

} // namespace kovra::money
