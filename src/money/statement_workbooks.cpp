// The statement readers of the banks' workbooks and the courier's list.
// A workbook is read whole before anything of it is appended, so a cell
// that cannot be read leaves nothing of its file in the tables.

#include "core/errors.h"
#include "core/text.h"
#include "money/statement_fields_p.h"
#include "money/statement_import.h"
#include "office/sheet_reader.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cmath>

namespace kovra::money {

using detail::Fields;
using detail::kLargest;

namespace {

// Cells of the first sheet; a cell that must be a number or a date and is
// not names the file, the row and the field.
struct Cells {
    office::SheetReader sheet;
    QString file;

    explicit Cells(const QString& path) : sheet(office::SheetReader::open(path)), file(QFileInfo(path).fileName())
    {
        sheet.selectSheet(1);
    }

    QString text(int row, int col) const { return sheet.text(row, col); }
    Fields at(int row) const { return Fields{file, row}; }

    // The value as a whole number: rounded to the nearest, a half to the
    // even neighbour; an empty cell is 0.
    qint64 whole(int row, int col, const char* field) const
    {
        // An empty cell has to be caught before the number is read, so that a blank amount counts
        // as 0 and is not reported as unreadable.
        if (sheet.isEmpty(row, col))
            return 0;
        double v = 0;
        try {
            v = sheet.number(row, col);
        } catch (const core::FileError&) {
            at(row).fail(field, QStringLiteral("\"%1\" не е број").arg(text(row, col)));
        }
        // The range is checked before the conversion, because turning a double that is not finite
        // or does not fit into a qint64 is undefined in C++.
        if (!std::isfinite(v) || std::fabs(v) > double(kLargest))
            at(row).fail(field, QStringLiteral("бројот \"%1\" е преголем").arg(text(row, col)));
        // nearbyint follows the current rounding mode, by default to nearest with halves to even:
        // 2.5 gives 2 and 3.5 gives 4.
        return qint64(std::nearbyint(v));
    }
    QDate date(int row, int col, const char* field) const
    {
        QDate d;
        try {
            d = sheet.date(row, col);
        } catch (const core::FileError&) {
            at(row).fail(field, QStringLiteral("\"%1\" не е датум").arg(text(row, col)));
        }
        if (!d.isValid() || d.year() < 1 || d.year() > 9999)
            at(row).fail(field, QStringLiteral("\"%1\" не е датум").arg(text(row, col)));
        return d;
    }
    // "dd?MM?yyyy" at the start of a text.
    QDate dateText(int row, const char* field, const QString& t) const
    {
        // Positions count from 1 and include both ends. In "05.03.2024" they pick "05", "03" and
        // "2024"; the characters at 3 and 6 are not looked at, so any separator will do.
        return at(row).date(field, textAt(t, 1, 2), textAt(t, 4, 5), textAt(t, 7, 10));
    }
    // A number written in a part of a cell's text.
    int integer(int row, const char* field, const QString& t) const { return at(row).integer(field, t.trimmed()); }
};

// The bank fee of a Прокредит statement: one more paid-out line when the
// total row's fee is above 0.
void addFee(const Cells& c, int row, int feeColumn, const QDate& date, QList<StatementLine>& lines)
{
    // The row passed in is the one where the caller's line loop stopped, so a total row is
    // recognised only directly below the last line.
    if (!c.text(row, 1).isEmpty() || c.text(row, 2) != QStringLiteral("Вкупно:"))
        return;
    const qint64 fee = c.whole(row, feeColumn, "provizija");
    if (fee <= 0)
        return;
    StatementLine l;
    l.smetka2 = QStringLiteral("Провизија");
    l.dolguva = fee;
    l.sifra = QStringLiteral("666");
    l.data = date;
    l.red = int(lines.size()) + 1;
    lines << l;
}

} // namespace

// ------------------------------------------------------------ КАПИТАЛ БАНКА

void StatementImport::polni_kapital(const QString& path)
{
    const Cells c(path);
    // A workbook without the expected mark is left alone: the reader returns before it touches the
    // captions or the tables. The other readers here begin with the same kind of test.
    const QString mark = c.text(1, 1).left(13);
    if (mark != QStringLiteral("КАПИТАЛ БАНКА"))
        return;
    bankCaption = mark;
    const QString account = textAt(c.text(4, 1), 23, 37).trimmed();
    accountCaption = account;
    // Rows in a run of one statement number make one statement.
    QList<std::pair<Header, QList<StatementLine>>> statements;
    // Numbering runs through the whole file and does not restart with a new statement: if the
    // first statement has three lines, the next one begins at 4.
    int red = 1;
    for (int row = 8; !c.text(row, 1).isEmpty(); ++row) {
        // The cell is read as a number and written back as plain digits, so that it passes through
        // the same integer check as numbers cut from text and arrives as an int.
        const int izvod = c.at(row).integer("izvod", QString::number(c.whole(row, 15, "izvod")));
        StatementLine l;
        l.smetka2 = c.text(row, 2);
        l.opis1 = c.text(row, 3);
        l.dolguva = c.whole(row, 7, "dolguva");
        l.pobaruva = c.whole(row, 8, "pobaruva");
        l.data = c.date(row, 5, "data");
        l.cel_doznaka = c.text(row, 6);
        l.povikuvanje = c.text(row, 12);
        l.zadolz = c.text(row, 13);
        l.red = red++;
        // Only the last statement is compared, so a number that comes back after a different one
        // opens another entry. The header takes its date from the first row of its run.
        if (statements.isEmpty() || statements.last().first.izvod != izvod) {
            Header h;
            h.smetka = account;
            h.data = l.data;
            h.izvod = izvod;
            statements.append({h, {}});
        }
        statements.last().second << l;
    }
    // Appending waits until every row has been read, so an unreadable cell in the last row leaves
    // the earlier statements out as well.
    for (const auto& [h, lines] : statements)
        appendStatement(c.file, h, lines);
}

// ------------------------------------------------------------ Прокредит Банка

void StatementImport::polni_prokredit(const QString& path)
{
    const Cells c(path);
    const QString top = c.text(4, 1);
    if (top.left(20) != QStringLiteral("Трансакциска сметка:"))
        return;
    bankCaption = QStringLiteral("Прокредит Банка");
    Header h;
    // The label checked above takes 20 characters and the account stands in the 15 from position
    // 22. The number and the date below are cut from their label cells by position in the same
    // way.
    h.smetka = textAt(top, 22, 36).trimmed();
    h.izvod = c.integer(6, "izvod", textAt(c.text(6, 1), 13, 17));
    h.data = c.dateText(7, "data", textAt(c.text(7, 1), 17, 26));
    accountCaption = h.smetka;
    QList<StatementLine> lines;
    // The row is declared outside the loop because addFee needs the row where the lines ended.
    int row = 12;
    for (; !c.text(row, 1).isEmpty(); ++row) {
        StatementLine l;
        l.smetka2 = c.text(row, 2);
        l.opis1 = c.text(row, 3);
        l.dolguva = c.whole(row, 5, "dolguva");
        l.pobaruva = c.whole(row, 6, "pobaruva");
        l.data = h.data;
        l.cel_doznaka = c.text(row, 9);
        l.sifra = c.text(row, 8);
        // This layout has one reference column, which fills both reference fields.
        l.povikuvanje = l.zadolz = c.text(row, 11);
        l.red = int(lines.size()) + 1;
        lines << l;
    }
    addFee(c, row, 7, h.data, lines);
    appendStatement(c.file, h, lines);
}

void StatementImport::polni_prokredit_x(const QString& path)
{
    const Cells c(path);
    if (c.text(4, 1) != QStringLiteral("Банка:         Прокредит Банка А.Д."))
        return;
    bankCaption = QStringLiteral("Прокредит Банка");
    Header h;
    // Here the headings stand in column 9, and the lines begin at row 11 instead of 12.
    h.smetka = textAt(c.text(4, 9), 22, 36).trimmed();
    h.izvod = c.integer(6, "izvod", textAt(c.text(6, 9), 13, 17));
    h.data = c.dateText(7, "data", textAt(c.text(7, 9), 17, 26));
    accountCaption = h.smetka;
    QList<StatementLine> lines;
    int row = 11;
    for (; !c.text(row, 1).isEmpty(); ++row) {
        // Account and name share one cell: the first 15 characters are the account, positions 20
        // to 89 the name. With one column fewer, the amounts, the code, the reference and the fee
        // all sit one column further left than in polni_prokredit.
        const QString party = c.text(row, 2);
        StatementLine l;
        l.smetka2 = party.left(15);
        l.opis1 = textAt(party, 20, 89).trimmed();
        l.dolguva = c.whole(row, 4, "dolguva");
        l.pobaruva = c.whole(row, 5, "pobaruva");
        l.data = h.data;
        l.cel_doznaka = c.text(row, 8);
        l.sifra = c.text(row, 7);
        l.povikuvanje = l.zadolz = c.text(row, 10);
        l.red = int(lines.size()) + 1;
        lines << l;
    }
    addFee(c, row, 6, h.data, lines);
    appendStatement(c.file, h, lines);
}

// ------------------------------------------------------------ УНИ Банка

void StatementImport::polni_uni25(const QString& path)
{
    const Cells c(path);
    if (c.text(1, 1).left(8) != QStringLiteral("Печатено"))
        return;
    bankCaption = QStringLiteral("УНИ Банка");
    const QString heading = c.text(5, 3).trimmed();
    const Fields at = c.at(5);
    // The text that follows a word of the heading; a missing word is a
    // heading that cannot be read.
    auto after = [&](const char* field, const QString& word) {
        const qsizetype i = heading.indexOf(word);
        if (i < 0)
            at.fail(field, QStringLiteral("во насловот нема \"%1\"").arg(word));
        return i;
    };
    Header h;
    // The numbers added skip the word found: "СМЕТКАТА" is 8 characters and a blank, so 9, and "НА
    // ДЕН" is 6 and a blank, so 7.
    h.smetka = heading.mid(after("smetka", QStringLiteral("СМЕТКАТА")) + 9, 15);
    h.data = c.dateText(5, "data", heading.mid(after("data", QStringLiteral("НА ДЕН")) + 7, 10));
    const qsizetype from = after("izvod", QStringLiteral("ИЗВОД БР.")) + 9;
    // The statement number has no fixed width, so it is taken as everything between the two
    // phrases; blanks around it are trimmed in Cells::integer.
    const qsizetype to = after("izvod", QStringLiteral("ЗА ПРОМЕНИТЕ"));
    h.izvod = c.integer(5, "izvod", heading.mid(from, to - from));
    accountCaption = h.smetka;
    QList<StatementLine> lines;
    for (int row = 15; !c.text(row, 2).isEmpty(); ++row) {
        StatementLine l;
        l.smetka2 = c.text(row, 5).trimmed();
        l.opis1 = c.text(row, 30);
        l.dolguva = c.whole(row, 14, "dolguva");
        l.pobaruva = c.whole(row, 17, "pobaruva");
        l.data = h.data;
        l.cel_doznaka = c.text(row, 31);
        l.sifra = c.text(row, 10);
        l.povikuvanje = l.zadolz = c.text(row, 24);
        l.red = int(lines.size()) + 1;
        lines << l;
    }
    appendStatement(c.file, h, lines);
}

// ------------------------------------------------------------ Трезор

void StatementImport::polni_tris(const QString& path)
{
    const Cells c(path);
    if (c.text(1, 1) != QStringLiteral("Извод на промет и состојба на сметка"))
        return;
    bankCaption = QStringLiteral("Трезор");
    Header h;
    h.smetka = c.text(4, 2);
    h.data = c.date(4, 6, "data");
    h.izvod = c.integer(2, "izvod", textAt(c.text(2, 1), 6, 15));
    h.prethodna = c.whole(4, 7, "prethodna");
    h.sostojba = c.whole(4, 10, "sostojba");
    accountCaption = h.smetka;
    QList<StatementLine> lines;
    // Gaps of one or two rows inside the list are stepped over; three empty rows together end it.
    // With lines in rows 6, 7 and 9, row 8 is skipped and reading stops after row 12. Line numbers
    // come from the list, so gaps do not show in them.
    int empty = 0;
    for (int row = 6; empty < 3; ++row) {
        const QString counter = c.text(row, 1);
        if (counter == QStringLiteral("Преглед на план до:"))
            break;
        if (counter.isEmpty()) {
            ++empty;
            continue;
        }
        empty = 0;
        StatementLine l;
        l.smetka2 = counter.trimmed();
        l.opis1 = c.text(row, 4);
        // Received comes before paid out in this layout, the reverse of the other bank workbooks
        // read here.
        l.pobaruva = c.whole(row, 6, "pobaruva");
        l.dolguva = c.whole(row, 7, "dolguva");
        l.data = h.data;
        l.cel_doznaka = c.text(row, 12);
        l.sifra = c.text(row, 5);
        l.povikuvanje = c.text(row, 9);
        l.zadolz = c.text(row, 11);
        // The budget item of the line, from a reference on the statement's
        // own account.
        if (l.povikuvanje.left(15) == h.smetka)
            l.konto = textAt(l.povikuvanje, 18, 23);
        const QString party = c.text(row, 8);
        // This check runs second, so its account wins when both references match. It also replaces
        // `povikuvanje` with the party's text, which is why the test on the original reference
        // must come first. Without a partnerSearch callback the partner is left unset and the rest
        // still applies.
        if (l.zadolz.left(15) == h.smetka && !party.isEmpty()) {
            if (partnerSearch)
                l.firma = partnerSearch(party);
            l.konto = textAt(l.zadolz, 18, 23);
            l.povikuvanje = party;
        }
        l.red = int(lines.size()) + 1;
        lines << l;
    }
    appendStatement(c.file, h, lines);
}

// ------------------------------------------------------------ Карго

int StatementImport::headerRowOf(const QDate& data) const
{
    const data::Dataset& t = m_t.Mizvod1;
    const int cd = t.fieldByName(QStringLiteral("data"))->index();
    // The date alone decides, whatever the account; with several statements on one day the first
    // in table order is taken.
    for (int r = 0; r < t.rowCount(); ++r)
        if (t.valueAt(r, cd).toDate() == data)
            return r;
    return -1;
}

int StatementImport::polni_kargo(const QString& path, int& red)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        throw core::FileError(QStringLiteral("Фајлот не може да се отвори"), path);
    // The hash is of the content, so a copy of a list under another name is recognised and adds
    // nothing.
    const QByteArray hash = QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256);
    f.close();
    if (m_kargoRead.contains(hash))
        return 0;
    const Cells c(path);
    if (c.text(2, 3).trimmed() != QStringLiteral("IZVE[TAJ"))
        return 0;
    const QString day = c.text(6, 3);
    const QDate date = c.at(6).date("data", textAt(day, 8, 9), textAt(day, 11, 12), textAt(day, 14, 17));
    QList<StatementLine> lines;
    for (int row = 22; !c.text(row, 3).isEmpty(); ++row) {
        QString name = c.text(row, 5);
        // Cuts the name at the first hyphen and then at the first blank: "ALFA BETA-12" becomes
        // "ALFA". Where the character is missing, indexOf gives -1 and left(-1) returns the whole
        // text, so a name without a hyphen or blank stays as it is.
        name = name.left(name.indexOf(u'-')).trimmed();
        name = name.left(name.indexOf(u' '));
        StatementLine l;
        l.opis1 = core::en_mb(name + u' ' + c.text(row, 6).trimmed() + u' ' + c.text(row, 8).trimmed());
        l.pobaruva = c.whole(row, 13, "pobaruva");
        l.konto = QStringLiteral("1205");
        l.data = date;
        // `red` holds the last number used and belongs to the caller, so it is raised before use
        // and the next file goes on from there.
        l.red = ++red;
        lines << l;
    }
    // The statement of the day; else a new one on the account caption.
    const data::Dataset& t = m_t.Mizvod1;
    // Looked up after all rows are read, so a bad cell cannot leave a new header without its
    // lines. Existing statements lend the lines their own number and account; a new one gets
    // number 1000.
    const int at = headerRowOf(date);
    int izvod = 1000;
    QString smetka = accountCaption;
    if (at >= 0) {
        izvod = t.valueAt(at, t.fieldByName(QStringLiteral("izvod"))->index()).toInt();
        smetka = t.valueAt(at, t.fieldByName(QStringLiteral("smetka"))->index()).toString();
    } else {
        Header h;
        h.smetka = smetka;
        h.data = date;
        h.izvod = izvod;
        appendHeader(path, 1, h);
    }
    for (const StatementLine& l : lines)
        appendLine(smetka, izvod, l);
    // Remembered only once the lines are in, so a file that failed or was not recognised can be
    // read again later.
    m_kargoRead.insert(hash);
    return int(lines.size());
}

int StatementImport::importKargo(const QString& folder, int lastRed)
{
    const QDir dir(folder);
    int added = 0;
    int red = lastRed;
    // Sorting by name makes the numbering repeatable. With lastRed 20 and two files of 3 and 2
    // lines, they get 21 to 23 and 24 to 25, and the result is 5. Subfolders are not entered. An
    // error in one file ends the loop, while lines of the files before it stay in the tables.
    for (const QString& f : dir.entryList(QDir::Files, QDir::Name))
        if (matchesPattern(f, QStringLiteral("*.xlsx")))
            added += polni_kargo(dir.filePath(f), red);
    return added;
}

} // namespace kovra::money
