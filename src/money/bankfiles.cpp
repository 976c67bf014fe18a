/*
 * Turns a payment run into the text files or workbooks a bank takes its orders from.
 * buildBankFiles reads the first three characters of the payer account, adjusts the way of payment
 * on a copy of the run, and sends that copy through fixedFile or separatedFile together with a
 * layout function that maps a single line to a record. Lines with an amount of 0 or below are
 * skipped on every path, so the layouts see positive amounts. For prefix 240 it returns just a
 * flag, and fillUniWorkbook does the writing. neutralWorkbook is independent of the bank layouts
 * and can be called on its own.
 */
#include "money/bankfiles.h"

#include "core/text.h"
#include "office/textfiles.h"
#include "office/workbook.h"
#include "office/workbook_template.h"

#include <QFileInfo>

#include <functional>

namespace kovra::money {

namespace {

const QString Yyyymmdd = QStringLiteral("yyyyMMdd");

// The amount's digits: whole denars, no separator, no sign.
QString digits(const BankLine& l)
{
    // The layouts add decimals as text, so no floating-point value is involved: 1250 gives "1250",
    // which then becomes "1250.00", "1250,00" or "125000" depending on the bank.
    return QString::number(l.iznos < 0 ? -l.iznos : l.iznos);
}

// Purpose and the payee's reference, as the banks read the purpose.
QString purpose(const BankLine& l)
{
    // The blank is there even when cel2 is empty, so callers trim the result or fit it to a width.
    return l.cel + u' ' + l.cel2;
}

QString cut(const QString& text, int width)
{
    // The last argument makes leftJustified truncate as well as pad: with width 5, "abc" gets two
    // blanks on the right and "abcdefg" becomes "abcde".
    return text.leftJustified(width, u' ', true);
}

QString first70(const QString& text)
{
    // Trimming comes first so that leading blanks do not use up the 70 characters.
    return text.trimmed().left(70);
}

QString latin(const QString& text)
{
    // Callers apply this before fitting a name to its width, because the width has to count the
    // converted text.
    return core::mb_en(text);
}

QString spaces(int n)
{
    return QString(n, u' ');
}

// Layout A: 303 characters, the payer's and payee's accounts and the amount
// in zeros, the tax number last.
QByteArray layoutA(const BankRun& run, const BankLine& l, int line)
{
    // An entry is a field name, its width and its text, and the order here is the order in the
    // record. The widths add up to 303, so changing one shifts everything after it. An amount of
    // 1250 goes into num_m as "1250.00", seven characters for a field of 17.
    return fixedRecord(line, {
                                 {"smetka", 18, num_m(run.payer, 18)},
                                 {"pr_naziv", 70, alfanum(latin(l.pr_naziv), 70)},
                                 {"pr_smet", 18, num_m(l.pr_smet, 18)},
                                 {"znak", 1, QStringLiteral("+")},
                                 {"iznos", 17, num_m(digits(l) + QStringLiteral(".00"), 17)},
                                 {"data", 8, run.data.toString(Yyyymmdd)},
                                 {"cel", 70, cut(l.cel, 70)},
                                 {"obrazec", 2, alfanum(l.obrazec, 2)},
                                 {"konto", 3, alfanum(l.konto, 3)},
                                 {"cel2", 48, alfanum(l.cel2, 48)},
                                 {"nacin", 1, alfanum(l.nacin, 1)},
                                 {"prazno", 34, spaces(34)},
                                 {"edb", 13, alfanum(run.edb, 13)},
                             });
}

// Layout B: 277 characters; with `right` every variable field is
// right-aligned and cut to its width, and the reference is "0".
QByteArray layoutB(const BankRun& run, const BankLine& l, int line, bool right)
{
    // With `right` a value that is too long loses its first characters and is not refused, because
    // alfanum2 returns exactly the width.
    const auto field = [right](const QString& text, int width) {
        return right ? alfanum2(text, width) : alfanum(text, width);
    };
    // The reference is part of the purpose field in both variants, through purpose(l). Without
    // `right` its first 24 characters are repeated in the cel2 field. The amount carries two
    // decimals without a separator, so 1250 goes in as "125000".
    return fixedRecord(line, {
                                 {"vid", 2, QStringLiteral("50")},
                                 {"smetka", 18, field(run.payer, 18)},
                                 {"prazno", 24, spaces(24)},
                                 {"cel", 70, right ? alfanum2(purpose(l), 70) : cut(purpose(l), 70)},
                                 {"konto", 6, field(l.konto, 6)},
                                 {"iznos", 19, field(digits(l) + QStringLiteral("00"), 19)},
                                 {"pr_smet", 18, field(l.pr_smet, 18)},
                                 {"pr_naziv", 70, field(latin(l.pr_naziv), 70)},
                                 {"cel2", 24, right ? alfanum2(QStringLiteral("0"), 24) : alfanum(l.cel2.left(24), 24)},
                                 {"obrazec", 2, QStringLiteral("30")},
                                 {"prazno2", 13, spaces(13)},
                                 {"data", 10, run.data.toString(QStringLiteral("yyyy.MM.dd"))},
                                 {"nacin", 1, field(l.nacin, 1)},
                             });
}

// The fields of one line in the bank's separated layout.
using Fields = QStringList;

Fields stopanska(const BankRun& run, const BankLine& l, int seq)
{
    // Fields are told apart by position alone. The reference goes out twice, once behind a blank
    // and once trimmed, so the purpose field holds cel without it. This is the one separated
    // layout that writes the running number.
    const QString date = run.data.toString(QStringLiteral("ddMMyyyy"));
    return {QString::number(seq), run.payer,       digits(l) + QStringLiteral("00"), l.pr_smet,
            latin(l.pr_naziv),    alfanum(l.konto, 3), first70(l.cel),               u' ' + l.cel2,
            l.cel2.trimmed(),     date,            date,                             alfanum(l.nacin, 1),
            QStringLiteral("50"), QStringLiteral("0")};
}

Fields stopanskaBitola(const BankRun& run, const BankLine& l, int)
{
    // The three empty fields hold their places so that konto and what follows stay in position.
    // buildBankFiles sends this same list out in two encodings, so the Cyrillic constant at the
    // end must exist in CP1251 too.
    return {digits(l) + QStringLiteral(",00"),
            alfanum(latin(l.pr_smet), 15),
            latin(l.pr_naziv),
            l.cel2.trimmed(),
            l.cel2.trimmed(),
            {},
            {},
            {},
            alfanum(l.konto, 3),
            run.data.toString(QStringLiteral("dd.MM.yyyy")),
            first70(purpose(l)),
            alfanum(l.nacin, 1),
            run.payer,
            QStringLiteral("ПП30")};
}

Fields capital(const BankRun& run, const BankLine& l, int)
{
    // The amount has no decimals here: 1250 stays "1250". A long cel can push the reference out of
    // the 70 characters of the purpose, but it still stands whole in its own field.
    return {run.payer,          digits(l),          l.pr_smet,
            latin(l.pr_naziv),  alfanum(l.konto, 3), first70(purpose(l)),
            QStringLiteral("0"), l.cel2.trimmed(),  run.data.toString(QStringLiteral("dd.MM.yyyy")),
            alfanum(l.nacin, 1), QStringLiteral("0")};
}

Fields halk(const BankRun& run, const BankLine& l, int)
{
    // The purpose is trimmed but not cut to 70 characters as it is in capital.
    return {digits(l),
            l.pr_smet,
            latin(l.pr_naziv),
            alfanum(l.konto, 3),
            purpose(l).trimmed(),
            QStringLiteral(" "),
            l.cel2.trimmed(),
            run.data.toString(QStringLiteral("dd.MM.yyyy")),
            alfanum(l.nacin, 1),
            QStringLiteral("0")};
}

// Prokredit's own way of payment: "1" stays, anything else is "0".
QString prokreditNacin(const QString& nacin)
{
    // So "2", "3" and an empty value all give "0". neutralWorkbook applies the same rule for
    // payers under 380, which keeps both outputs alike.
    return nacin == QLatin1String("1") ? QStringLiteral("1") : QStringLiteral("0");
}

Fields prokredit(const BankRun&, const BankLine& l, int)
{
    // Neither the payer account nor the date is part of this record, which is why the run
    // parameter has no name.
    return {l.pr_smet,
            latin(l.pr_naziv),
            digits(l) + QStringLiteral(".00"),
            alfanum(l.konto, 3),
            first70(purpose(l)),
            QStringLiteral("0"),
            l.cel2.trimmed(),
            {},
            QStringLiteral("000000"),
            QStringLiteral("00"),
            prokreditNacin(l.nacin),
            QStringLiteral("0")};
}

// The bank wants a transfer between two of its own accounts ("200...") as
// way of payment "3", not "2".
bool toThree(const BankLine& l)
{
    // This looks at the payee and the line's own value; the payer's prefix is tested by
    // buildBankFiles. The match is exact, so a line with "1" or "3" is left alone.
    return l.pr_smet.startsWith(QLatin1String("200")) && l.nacin == QLatin1String("2");
}

using FixedLayout = std::function<QByteArray(const BankRun&, const BankLine&, int)>;
using FieldsLayout = std::function<Fields(const BankRun&, const BankLine&, int)>;

// Every line above 0 through a fixed-width layout, in the list's order.
QByteArray fixedFile(const BankRun& run, const FixedLayout& layout)
{
    QByteArray out;
    for (int i = 0; i < run.lines.size(); ++i)
        if (run.lines.at(i).iznos > 0)
            out += layout(run, run.lines.at(i), i + 1);
    return out;
}

// Every line above 0 in a separated layout; `seq` counts the written lines.
QByteArray separatedFile(const BankRun& run, const FieldsLayout& layout, QChar delimiter, core::Codepage codepage)
{
    office::DelimitedFormat format;
    format.delimiter = delimiter;
    format.codepage = codepage;
    office::DelimitedWriter writer(format);
    int seq = 0;
    for (int i = 0; i < run.lines.size(); ++i) {
        const BankLine& l = run.lines.at(i);
        if (l.iznos <= 0)
            continue;
        // A refusal by the layout or the writer gets the line number added and ends the run. The
        // records gathered so far go with the writer, so no partial file comes back.
        try {
            writer.writeRecord(layout(run, l, ++seq));
        } catch (const core::KovraError& e) {
            throw BankFileError(QStringLiteral("Налог %1: %2. Фајлот не е креиран.").arg(i + 1).arg(e.text()));
        }
    }
    return writer.bytes();
}

QString fileName(const QString& bank)
{
    return QStringLiteral("nalog_") + bank + QStringLiteral(".txt");
}

} // namespace

QString bankTaxNumber(const QString& cl_edb)
{
    // Conversion has to come before the removal, which is case-sensitive: "mk123" first becomes
    // "MK123" and then "123".
    return core::mb_en2(cl_edb).remove(QStringLiteral("MK"));
}

QString alfanum2(const QString& text, int width)
{
    // The blanks in front guarantee enough characters for right() to return exactly the width.
    // With width 5, "123" comes back behind two blanks and "1234567" becomes "34567".
    return (spaces(width) + text).right(width);
}

QStringList bankPrefixes()
{
    // The list is separate from the branches in buildBankFiles, so a new bank needs an entry in
    // both. There it feeds the text of the refusal.
    return {QStringLiteral("300"), QStringLiteral("210"), QStringLiteral("250"), QStringLiteral("240"),
            QStringLiteral("200"), QStringLiteral("500"), QStringLiteral("380"), QStringLiteral("270"),
            QStringLiteral("530"), QStringLiteral("330")};
}

BankFiles buildBankFiles(const BankRun& run)
{
    // Trimming affects the choice of bank alone; the layouts receive the payer account as it was
    // given.
    const QString prefix = run.payer.trimmed().left(3);
    if (prefix.isEmpty())
        throw BankFileError(QStringLiteral("Подсметката нема сметка на налогодавачот: налог за банка не е креиран."));
    BankFiles out;
    // The caller's run stays as it is. The files are built from this copy, and nacinToThree tells
    // the caller which lines differ.
    BankRun written = run;
    // Payers under 200 and under 330 are covered, while the payee has to start with 200 in either
    // case. Lines that will not be written stay out of the list, and the indexes fit the caller's
    // run because the copy keeps its order.
    if (prefix == QLatin1String("200") || prefix == QLatin1String("330"))
        for (int i = 0; i < written.lines.size(); ++i)
            if (written.lines.at(i).iznos > 0 && toThree(written.lines.at(i))) {
                written.lines[i].nacin = QStringLiteral("3");
                out.nacinToThree.append(i);
            }
    const auto separated = [&](const QString& bank, const FieldsLayout& layout, QChar delimiter) {
        out.files.append({fileName(bank), separatedFile(written, layout, delimiter, core::Codepage::Cp1251)});
    };
    // layoutB takes one argument more than FixedLayout allows, so the inner lambda binds `right`.
    const auto fixedB = [&](const QString& bank, bool right) {
        out.files.append({fileName(bank), fixedFile(written, [right](const BankRun& r, const BankLine& l, int n) {
                              return layoutB(r, l, n, right);
                          })});
    };
    // A run with no amount above 0 still gets its file entry, with no records in it. An unknown
    // prefix ends in the throw, so the caller receives no result at all.
    if (prefix == QLatin1String("300"))
        out.files.append({fileName(QStringLiteral("komercijalna")), fixedFile(written, layoutA)});
    else if (prefix == QLatin1String("210"))
        fixedB(QStringLiteral("NLB"), false);
    else if (prefix == QLatin1String("250"))
        fixedB(QStringLiteral("SPARKASSE"), false);
    else if (prefix == QLatin1String("530"))
        fixedB(QStringLiteral("Ohridska"), true);
    else if (prefix == QLatin1String("240"))
        out.uniWorkbook = true;
    else if (prefix == QLatin1String("200"))
        separated(QStringLiteral("Stopanska"), stopanska, u'!');
    else if (prefix == QLatin1String("500")) {
        // Both calls must keep the same layout and delimiter for the second file to remain a copy
        // of the first. The byte-order mark is put in front of the writer's bytes here.
        separated(QStringLiteral("StopanskaBitola"), stopanskaBitola, u'!');
        const QByteArray bom("\xEF\xBB\xBF", 3);
        out.files.append({fileName(QStringLiteral("StopanskaBitola_unicode")),
                          bom + separatedFile(written, stopanskaBitola, u'!', core::Codepage::Utf8)});
    } else if (prefix == QLatin1String("380"))
        separated(QStringLiteral("Prokredit"), prokredit, u'\t');
    else if (prefix == QLatin1String("270"))
        separated(QStringLiteral("Halk"), halk, u'!');
    else if (prefix == QLatin1String("330"))
        separated(QStringLiteral("Capital"), capital, u'!');
    else
        throw BankFileError(
            QStringLiteral("За сметка што почнува со \"%1\" нема налог за банка (се пишуваат за %2).")
                .arg(prefix, bankPrefixes().join(QStringLiteral(", "))));
    return out;
}

void fillUniWorkbook(const BankRun& run, const QString& templatePath, const QString& target)
{
    // Tested before opening, so that a missing path and a path to a folder both end in this error.
    if (!QFileInfo(templatePath).isFile())
        throw BankFileError(QStringLiteral("Pobarajte objasnuvanje"));
    office::WorkbookTemplate book = office::WorkbookTemplate::open(templatePath);
    const QString sheet = book.sheetNames().value(0);
    int row = 3;
    for (const BankLine& l : run.lines) {
        if (l.iznos <= 0)
            continue;
        // The 13 cells go to columns 1 to 13 in this order, with cel2 in columns 3 and 9. The
        // amount and the date are passed as typed values, not as text, and the payee's name goes
        // in without the conversion the text layouts apply.
        const QList<QVariant> cells{80,      run.payer, l.cel2,   l.cel,      l.konto,  qlonglong(l.iznos), l.pr_smet,
                                    l.pr_naziv, l.cel2, 30,       run.edb,    run.data, l.nacin};
        for (int c = 0; c < cells.size(); ++c)
            book.setValue(sheet, row, c + 1, cells.at(c));
        ++row;
    }
    // Saving comes after the last row, so an exception while filling leaves the target unwritten.
    book.saveAs(target);
}

office::Workbook neutralWorkbook(const BankRun& run)
{
    office::Workbook book;
    office::Sheet& s = book.sheet(1);
    const QStringList titles{QStringLiteral("Smetka na nalogodavac"), QStringLiteral("Smetka primac"),
                             QStringLiteral("Ime na primac"),         QStringLiteral("Iznos"),
                             QStringLiteral("Sifra na plakjanje"),    QStringLiteral("Cel na doznakata"),
                             QStringLiteral("Povikuvanje Nalogodavac"), QStringLiteral("Povikuvanje Nalogoprimac"),
                             QStringLiteral("Nacin")};
    // One width per title: the loop below is bounded by the titles, so a tenth title without a
    // tenth width would read past the array.
    const double widths[] = {15, 15, 30, 12, 4, 35, 4, 20, 4};
    for (int c = 0; c < titles.size(); ++c) {
        s.setValue(2, c + 1, titles.at(c));
        s.setColumnWidth(c + 1, widths[c]);
    }
    const bool prokreditPayer = run.payer.startsWith(QLatin1String("380"));
    int row = 3;
    for (const BankLine& l : run.lines) {
        if (l.iznos <= 0)
            continue;
        // Values come from the run as given, so the change from "2" to "3" made in buildBankFiles
        // shows here only if the caller has put it into the run. For a payer under 380 a "2" is
        // written as "0".
        const QList<QVariant> cells{run.payer,
                                    l.pr_smet,
                                    latin(l.pr_naziv),
                                    qlonglong(l.iznos),
                                    alfanum(l.konto, 3),
                                    purpose(l).trimmed(),
                                    QStringLiteral("0"),
                                    l.cel2.trimmed(),
                                    prokreditPayer ? prokreditNacin(l.nacin) : l.nacin};
        for (int c = 0; c < cells.size(); ++c)
            s.setValue(row, c + 1, cells.at(c));
        // The row advances for written lines alone, so skipped lines leave no gaps in the sheet.
        ++row;
    }
    return book;
}

} // namespace kovra::money
