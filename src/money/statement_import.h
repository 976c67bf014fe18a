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

    // The statement folder: "izvodi" under the setting folders.import
    // (default "import" in the working folder).
    static QString defaultFolder();

    // The import run over a folder: empties the tables, tries the file
    // patterns in their order while no line has been read, links the lines
    // of a "*.300" lines file to their headers. Returns the lines that
    // belong to no header. On a StatementFileError the tables are emptied
    // and the error is passed on.
    int run(const QString& folder);

    // The readers; each takes the path of one file.
    void polni_komercijalna(const QString& path);
    void polni_stopanska(const QString& path);
    void polni_ohridska_nlb(const QString& path);
    void polni_Silk(const QString& path);
    void polni_StBt(const QString& path);
    void polni_ttk(const QString& path);
    void polni_eurostandard(const QString& path);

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
    QString decode(const QByteArray& raw, bool utf8) const;

    void appendHeader(const Header& h);
    void appendLine(const QString& smetka, int izvod, const StatementLine& line);
    // One header with the lines read under it; without totals in the file
    // the header's received and paid-out totals are the lines' sums.
    void appendStatement(const QString& file, Header h, const QList<StatementLine>& lines);
    int linkDatedLines();

    StatementTables& m_t;
};

// Positions within a line, counted from 1, both ends included; shorter when
// the line ends earlier.
QString textAt(const QString& line, int from, int to);

} // namespace kovra::money
