/*
 * Fills spreadsheet templates with figures and texts gathered beforehand, and reads the texts of a
 * filled notes workbook back. Each writer opens the template through Fill, sets cells by sheet
 * number and address, and saves to the target as its last step, so an error on the way ends the
 * work before anything is saved. Rows are found in three ways: by scanning marker cells of the
 * template, by a fixed table, or by a row number that comes with the value. The notes cells are
 * listed both in the writer and in the reader, and the two lists must agree.
 */
#include "statutory/annualworkbooks.h"

#include "office/sheet_reader.h"
#include "office/workbook_template.h"

#include <QDir>
#include <QFileInfo>
#include <QMap>

namespace kovra::statutory {

namespace {

// "C11" as row 11, column 3.
std::pair<int, int> cellAt(const char* a1)
{
    // Letters count in base 26 with A as 1, so AA5 gives column 27. Only capitals are read as
    // column letters, and the result has the row first.
    int col = 0;
    const char* p = a1;
    for (; *p >= 'A' && *p <= 'Z'; ++p)
        col = col * 26 + (*p - 'A' + 1);
    return {QByteArray(p).toInt(), col};
}

constexpr int ColB = 2, ColC = 3, ColD = 4, ColE = 5, ColF = 6, ColG = 7, ColH = 8;

// Progress is optional, and calling an empty std::function would throw, hence the test.
void say(const std::function<void(const QString&)>& status, const QString& text)
{
    if (status)
        status(text);
}

// A template being filled, its sheets by number (from 1).
class Fill {
public:
    // The template is opened twice: set() changes m_book, while read() serves cells from m_reader.
    Fill(const QString& file) : m_book(office::WorkbookTemplate::open(file)), m_reader(office::SheetReader::open(file)),
                                m_names(m_book.sheetNames())
    {
    }
    void set(int sheet, const char* a1, const QVariant& v)
    {
        const auto [row, col] = cellAt(a1);
        set(sheet, row, col, v);
    }
    void set(int sheet, int row, int col, const QVariant& v) { m_book.setValue(name(sheet), row, col, v); }
    office::SheetReader& read(int sheet)
    {
        m_reader.selectSheet(sheet);
        return m_reader;
    }
    void save(const QString& target) { m_book.saveAs(target); }

private:
    QString name(int sheet) const
    {
        // Sheet numbers start at 1 and the name list at 0. A template with too few sheets stops
        // with a message instead of an index out of range.
        if (sheet < 1 || sheet > m_names.size())
            throw WorkbookError(QStringLiteral("Шаблонот нема лист %1").arg(sheet));
        return m_names[sheet - 1];
    }
    // m_book must stay declared before m_names: members are initialised in declaration order, and
    // the names are taken from the open book.
    office::WorkbookTemplate m_book;
    office::SheetReader m_reader;
    QStringList m_names;
};

// A marker or number cell as a whole number; 0 when empty.
int cellNumber(office::SheetReader& r, int row, int col)
{
    if (r.isEmpty(row, col))
        return 0;
    // Fractions are cut off, so 1.9 reads as 1. A reading error is rethrown as WorkbookError with
    // its text kept, so it carries this module's error type.
    try {
        return int(r.number(row, col));
    } catch (const core::KovraError& e) {
        throw WorkbookError(e.text());
    }
}

// Where one form sits on its sheet: rows from to to, both included, are searched; a 1 in column
// marker makes a row fillable and column number holds its position. With adjustments at 0 every
// amount goes to column E.
struct Scan {
    int sheet;
    const char* form;
    bool currentOrPrevious;
    int from, to;
    int marker, number;
    int adjustments = 0;   // value adjustments up to this position go to F
};

void positions(Fill& f, const Scan& s, const std::vector<WorkbookValue>& values,
               const std::function<void(const QString&)>& status)
{
    office::SheetReader& r = f.read(s.sheet);
    // The template decides the rows, so it can be rearranged without a change here as long as its
    // markers move along. One position may stand on several rows, and each of them receives the
    // amount. Values whose position has no marked row are dropped without an error.
    QMultiMap<int, int> rows;   // position -> template rows
    for (int row = s.from; row <= s.to; ++row) {
        if (cellNumber(r, row, s.marker) != 1)
            continue;
        const int aop = cellNumber(r, row, s.number);
        say(status, QString::number(aop));
        rows.insert(aop, row);
    }
    for (const WorkbookValue& v : values) {
        if (v.vid != QLatin1String(s.form))
            continue;
        if (!(v.tekovna3 != 0 || (s.currentOrPrevious && v.minata3 != 0)) || v.tekovna3 == 0)
            continue;
        // With a limit of 43, an "isp" row of position 43 goes to column F and one of position 44
        // to column E. Rows of the same position without "isp" go to E, so the two do not
        // overwrite each other.
        const bool adjustment = s.adjustments > 0 && v.isp == u"isp" && v.aop <= s.adjustments;
        for (auto it = rows.constFind(v.aop); it != rows.cend() && it.key() == v.aop; ++it)
            f.set(s.sheet, *it, adjustment ? ColF : ColE, qlonglong(v.tekovna3));
    }
}

void activities(Fill& f, int sheet, int firstRow, const WorkbookActivity (&a)[4])
{
    // Each activity keeps its own row even when an earlier one is skipped: with firstRow 23 the
    // third lands on row 25. The description is split at its first dash, so "62.010-Software" puts
    // the code in B and the name, at most 200 characters, in C.
    for (int i = 0; i < 4; ++i) {
        const qsizetype dash = a[i].opis.indexOf(u'-');
        if (a[i].prihod <= 0 || dash < 0)
            continue;
        f.set(sheet, firstRow + i, ColB, a[i].opis.left(dash));
        f.set(sheet, firstRow + i, ColC, a[i].opis.mid(dash + 1, 200));
        f.set(sheet, firstRow + i, ColD, qlonglong(a[i].prihod));
    }
}

// The 550 set's fixed rows of form 16.
int row550(int aop)
{
    // The offset grows wherever the sheet has rows between blocks: position 22 is on row 38, but
    // 23 is on row 41. 0 means the position has no row, and the caller must test for it.
    if (aop >= 1 && aop <= 22)
        return aop + 16;
    if (aop >= 23 && aop <= 24)
        return aop + 18;
    if (aop >= 25 && aop <= 30)
        return aop + 19;
    if (aop >= 31 && aop <= 34)
        return aop + 24;
    if (aop >= 35 && aop <= 36)
        return aop + 25;
    return 0;
}

} // namespace

QString templatePath(const QString& dir, const QString& name)
{
    const QString path = QDir(dir).filePath(name);
    if (QFileInfo::exists(path))
        return path;
    // An .xls with the same base name means the file is there in the older format, so the message
    // asks to save it under the new name. Otherwise the operator is told to download it.
    const QString old = QDir(dir).filePath(QFileInfo(name).completeBaseName() + QStringLiteral(".xls"));
    if (QFileInfo::exists(old))
        throw WorkbookError(QStringLiteral("Зачувајте го фајлот %1 како %2 во %3")
                                .arg(QFileInfo(old).fileName(), name, QDir::toNativeSeparators(dir)));
    throw WorkbookError(QStringLiteral("Симнете го фајлот ") + name + QStringLiteral(" од страната на kovra и сместете го во ")
                        + QDir::toNativeSeparators(path));
}

bool annualAccountsWorkbook(int obrazec, const AnnualWorkbookInput& in, const QString& templateFile, const QString& target,
                            const std::function<void(const QString&)>& status)
{
    // Other form sets leave before the template is opened, so no file is needed or written for
    // them.
    if (obrazec != 450 && obrazec != 550 && obrazec != 540 && obrazec != 510)
        return false;
    const bool marks = obrazec != 550;
    if (marks)
        say(status, QStringLiteral("-5"));
    Fill f(templateFile);
    if (marks)
        say(status, QStringLiteral("-4"));
    const WorkbookClient& c = in.client;
    const QString period = QStringLiteral("за периодот од ") + in.periodFrom + QStringLiteral(" до ") + in.periodTo;
    const QString mestoAdresa = c.mesto + QStringLiteral(", ") + c.adresa;
    if (marks)
        say(status, QStringLiteral("-3"));
    switch (obrazec) {
    case 450:
        for (const auto& [cell, v] : {std::pair{"C11", c.ime}, {"C12", c.adresa}, {"C13", c.mesto}, {"C14", c.tel1},
                                      {"C15", c.edb}, {"B20", period}, {"B151", in.activities[0].opis}})
            f.set(1, cell, v);
        positions(f, {1, "36", true, 26, 149, ColG, ColC}, in.values, status);
        positions(f, {2, "37", true, 26, 135, ColG, ColC}, in.values, status);
        positions(f, {3, "38", true, 26, 169, ColG, ColD}, in.values, status);
        activities(f, 4, 23, in.activities);
        say(status, QStringLiteral("Naslov "));
        f.set(1, "B154", qlonglong(in.activities[0].prihod));
        f.set(1, "B157", c.knigovoditel);
        break;
    case 550:
        // Sheets 1 and 3 carry the same heading cells, so both are filled in one loop. An invalid
        // date leaves E11 as the template has it.
        for (int sheet : {1, 3}) {
            for (const auto& [cell, v] : {std::pair{"B9", c.edb}, {"B11", c.ime}, {"B12", c.adresa}, {"B13", c.mesto},
                                          {"E9", in.periodFrom + QStringLiteral(" до ") + in.periodTo}, {"E12", c.knigovoditel},
                                          {"B65", c.knigovoditel}, {"E65", QStringLiteral("Сметководител")}})
                f.set(sheet, cell, v);
            if (in.data.isValid())
                f.set(sheet, "E11", in.data);
        }
        // Form 16 is placed by row550 and not by markers, unlike form 17 on sheet 3 below.
        for (const WorkbookValue& v : in.values)
            if (v.vid == u"16" && v.tekovna3 != 0 && row550(v.aop) > 0)
                f.set(1, row550(v.aop), ColE, qlonglong(v.tekovna3));
        f.set(2, "C12", c.tel1);
        activities(f, 2, 23, in.activities);
        positions(f, {3, "17", false, 17, 57, ColG, ColD}, in.values, {});
        break;
    case 540:
    case 510: {
        // Both sets share the heading cells and the activities sheet; they differ in forms, row
        // ranges, adjustment limit and the cell of the bookkeeper's name.
        const bool s540 = obrazec == 540;
        f.set(1, "D11", c.ime);
        f.set(1, "D12", mestoAdresa);
        f.set(1, "C16", period);
        if (s540) {
            positions(f, {1, "13", false, 22, 102, ColH, ColC, 43}, in.values, status);
            positions(f, {2, "14", false, 21, 77, ColF, ColC}, in.values, status);
            positions(f, {3, "12", false, 21, 124, ColH, ColD}, in.values, status);
            positions(f, {4, "15", false, 21, 36, ColF, ColC}, in.values, status);
        } else {
            positions(f, {1, "7", false, 22, 127, ColH, ColC, 160}, in.values, status);
            positions(f, {2, "8", false, 21, 126, ColF, ColC}, in.values, status);
            positions(f, {3, "9", false, 21, 84, ColH, ColD}, in.values, status);
        }
        activities(f, 5, 20, in.activities);
        say(status, QStringLiteral("Naslov "));
        f.set(1, s540 ? "C106" : "C131", c.knigovoditel);
        break;
    }
    default:
        break;
    }
    f.save(target);
    say(status, QDir::toNativeSeparators(target));
    return true;
}

void notesWorkbook(const NotesWorkbookInput& in, const QString& templateFile, const QString& target)
{
    Fill f(templateFile);
    const WorkbookClient& c = in.client;
    // A field absent from texts gives an empty string, which is still written to its cell; the
    // three staff numbers below become 0 in that case.
    const auto text = [&](const char* field) { return in.texts.value(QLatin1String(field)).toString(); };
    for (const auto& [cell, v] :
         {std::pair{"E2", c.ime}, {"E3", c.adresa}, {"E4", c.mesto}, {"E5", c.tel1}, {"E6", c.edb}, {"E11", c.ime},
          {"E12", text("forma")}, {"E13", c.mb}, {"E14", c.adresa}, {"I14", c.mesto}, {"E15", text("promeni")},
          {"E16", in.activity}, {"E17", text("povrzani")}, {"E20", text("struktura")}, {"E21", text("drugipodatoci")},
          {"E24", text("izjava2")}, {"E25", text("info2")}, {"E26", text("valuta")}, {"B30", text("opis3")},
          {"B46", text("procenki4")}, {"B60", text("promena5")}, {"B74", text("rizik6")}, {"C435", c.mesto},
          {"B440", c.kontakt}, {"F441", c.upravitel}})
        f.set(1, cell, v);
    f.set(1, "E9", QString::number(in.godina));
    for (const auto& [cell, field] : {std::pair{"E19", "osnovno"}, {"G19", "sredno"}, {"I19", "visoko"}})
        f.set(1, cell, qlonglong(in.texts.value(QLatin1String(field)).toLongLong()));
    f.set(1, "D437", in.today);

    for (const NoteAmounts& n : in.rows) {
        if (n.xclr <= 0 || n.vid != u"V")
            continue;
        // Groups up to 9 spread five amounts over columns E to I, with the fifth left out for
        // group 8. Higher groups have two amounts, two columns apart: 10 to 13 use E and G, 14
        // uses G and I, 15 and above use F and H. Zeros are not written, so the template's cell
        // content remains.
        if (n.grp <= 9) {
            for (int k = 0; k < 5; ++k)
                if (n.iznos[k] != 0 && !(k == 4 && n.grp == 8))
                    f.set(1, n.xclr, ColE + k, qlonglong(n.iznos[k]));
        } else {
            const int col = n.grp == 14 ? ColG : (n.grp >= 15 ? ColF : ColE);
            if (n.iznos[0] != 0)
                f.set(1, n.xclr, col, qlonglong(n.iznos[0]));
            if (n.iznos[1] != 0)
                f.set(1, n.xclr, col + 2, qlonglong(n.iznos[1]));
        }
    }

    // The year marks of the template's texts.
    office::SheetReader& r = f.read(1);
    const QString year = QString::number(in.godina);
    const QString lani = QString::number(in.godina - 1);
    // For 2023, "[T] / [P]" becomes "2023 / 2022". Only a text that changed is written back, so
    // cells without a mark are not turned into text. Each flag limits which mark is replaced, and
    // the other stays in the cell.
    const auto mark = [&](int row, int col, bool current, bool previous) {
        QString t = r.text(row, col);
        const QString was = t;
        if (current)
            t.replace(QLatin1String("[T]"), year);
        if (previous)
            t.replace(QLatin1String("[P]"), lani);
        if (t != was)
            f.set(1, row, col, t);
    };
    for (int row = 100; row <= 214; ++row)
        mark(row, ColB, true, true);
    for (const char* cell : {"B299", "E298", "I298"}) {
        const auto [row, col] = cellAt(cell);
        mark(row, col, true, false);
    }
    for (const char* cell : {"B306", "E306", "I306"}) {
        const auto [row, col] = cellAt(cell);
        mark(row, col, false, true);
    }
    f.save(target);
}

void dbWorkbook(const WorkbookClient& client, int godina, const QDate& data, const std::vector<DbWorkbookRow>& rows,
                const QString& templateFile, const QString& target)
{
    Fill f(templateFile);
    f.set(1, "B2", client.ime);
    f.set(1, "G4", godina);
    f.set(1, "D79", client.mesto);
    if (data.isValid())
        f.set(1, "D80", data);
    f.set(1, "B83", client.kontakt);
    f.set(1, "G83", client.upravitel);
    // xclr is the sheet row itself, so a value without a positive row has no place to go. Skipped
    // zeros leave the template's cell alone.
    for (const DbWorkbookRow& r : rows)
        if (!r.kod.isEmpty() && r.xclr > 0 && r.iznos != 0)
            f.set(1, r.xclr, ColG, qlonglong(r.iznos));
    f.save(target);
}

QHash<QString, QString> notesFromWorkbook(const QString& file)
{
    office::SheetReader r = office::SheetReader::open(file);
    struct Field {
        const char* cell;
        const char* name;
        int size;   // 0: a memo
    } fields[] = {{"E20", "struktura", 0}, {"E21", "drugipodatoci", 0}, {"E24", "izjava2", 0},
                  {"E25", "info2", 0},     {"E26", "valuta", 45},       {"B30", "opis3", 0},
                  {"B46", "procenki4", 0}, {"B60", "promena5", 0},      {"B74", "rizik6", 0}};
    QHash<QString, QString> out;
    for (const Field& f : fields) {
        // Empty cells are left out of the result, so a caller can tell a missing text from one
        // that was read.
        const auto [row, col] = cellAt(f.cell);
        const QVariant v = r.value(row, col);
        if (!v.isValid() || r.text(row, col).isEmpty())
            continue;
        const int type = v.typeId();
        // Plain numbers are accepted because a typed text may consist of digits only; other types,
        // such as a date or a boolean, stop the import.
        if (type != QMetaType::QString && type != QMetaType::Double)
            throw WorkbookError(QStringLiteral("Ќелијата %1 на %2 не е текст").arg(QLatin1String(f.cell), QFileInfo(file).fileName()));
        const QString text = r.text(row, col);
        // A text of exactly 45 characters passes for valuta and 46 stops the import. The throw
        // discards the fields already read, so the caller gets all of them or none.
        if (f.size > 0 && text.size() > f.size)
            throw WorkbookError(QStringLiteral("Ќелијата %1 на %2 има повеќе од %3 знаци")
                                    .arg(QLatin1String(f.cell), QFileInfo(file).fileName())
                                    .arg(f.size));
        out.insert(QLatin1String(f.name), text);
    }
    return out;
}

} // namespace kovra::statutory
