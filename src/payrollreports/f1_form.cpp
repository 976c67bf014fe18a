/*
 * Fills the F1 form, an Excel template kept per client, from the pay rows of the current payroll
 * and opens it. F1Form::run picks the template, sends pending pay rows to the server, gathers one
 * line per pay row with amounts keyed by sheet column, and hands them to fillF1. That function
 * clears the employees' amounts, finds each person's row by personal number, adds the amounts in
 * and saves the same file, so the sheet keeps its people from run to run. Variants A, B and C read
 * the first-generation tables, D the later ones; Layout holds what differs between their sheets.
 */
#include "payrollreports/f1_form.h"

#include "core/errors.h"
#include "core/text.h"
#include "data/fields.h"
#include "data/query.h"
#include "data/session.h"
#include "office/desktop.h"
#include "office/sheet_reader.h"
#include "office/workbook_template.h"
#include "payroll/dm2_later.h"
#include "payroll/dm2_payroll.h"
#include "payrollreports/dm2_payrollreports.h"
#include "payrollreports/templatefile.h"
#include "shell/clients.h"
#include "ui/dialogs.h"

#include <QHash>

#include <set>

namespace kovra::payrollreports {

using core::Currency;
using data::F;

namespace {

const QString Sheet = QStringLiteral("Sheet1");

// Where a variant's template keeps its lines.
struct Layout {
    int first = 0;         // first data row
    int last = 0;          // last data row scanned (C, D: before "VKUPNO")
    int amountFrom = 7, amountTo = 19;
    int years = 22, months = 23;
    bool budget = false;   // A, B: the budget block under the lines
    bool serials = false;  // B, C, D: serial numbers in column 1
    bool transliterate = true;
};

// The kindergarten form of A lacks column 9, so everything to its right stands one column further
// left: the amounts end at 18 instead of 19, years move from 22 to 21 and months from 23 to 22.
// The column numbers used when the lines are gathered must agree with these.
Layout layoutOf(F1Variant v, bool kindergarten)
{
    Layout l;
    switch (v) {
    case F1Variant::A: {
        const int g = kindergarten ? 1 : 0;
        l.first = 5;
        l.last = 300;
        l.amountTo = 19 - g;
        l.years = 22 - g;
        l.months = 23 - g;
        l.budget = true;
        break;
    }
    case F1Variant::B:
        l.first = 8;
        l.last = 500;
        l.budget = true;
        l.serials = true;
        break;
    case F1Variant::C:
    case F1Variant::D:
        l.first = 11;
        l.last = 500;
        l.amountTo = 18;
        l.years = 21;
        l.months = 22;
        l.serials = true;
        l.transliterate = v == F1Variant::C;
        break;
    }
    return l;
}

// A personal number as the sheet may hold it: a number cell loses its
// leading zeros.
QString numberKey(const QString& text)
{
    QString t = text.trimmed();
    bool digits = !t.isEmpty();
    for (QChar c : t)
        digits = digits && c.isDigit();
    // At least one digit is kept, so "0012" becomes "12" and "000" becomes "0". Text with any
    // other character is only trimmed.
    if (digits)
        while (t.size() > 1 && t.startsWith(u'0'))
            t.remove(0, 1);
    return t;
}

// The label marks the first row of the budget block and may be written in Cyrillic or in Latin
// letters.
bool isBudgetRow(const QString& text)
{
    const QString t = text.trimmed();
    return t == u"Обезбедено од буџет" || t == u"Obezbedeno od budzet";
}

// The sheet as it is being filled: the template's cells read whole, the
// rows inserted so far and the values written, in the rows of the sheet as
// it now stands.
class F1Sheet {
public:
    // The file is opened twice: the reader keeps the template as it was on disk, while changes go
    // to the workbook. The workbook is held by reference and must outlive this object.
    F1Sheet(const QString& path, office::WorkbookTemplate& book) : m_reader(office::SheetReader::open(path)), m_book(book)
    {
        m_reader.selectSheet(Sheet);
    }

    // The template's text at the current row (empty for an inserted row).
    QString text(int row, int col) const { return cell(row, col, &Written::text, &office::SheetReader::text); }
    // Reads back what this run wrote, which is what lets several lines of one employee add up in a
    // cell.
    Currency amount(int row, int col) const { return cell(row, col, &Written::amount, &office::SheetReader::amount); }
    // The text is kept beside the amount so that text() sees a filled cell as well.
    void setAmount(int row, int col, Currency v)
    {
        m_written[{row, col}] = {v.toString(4), v};
        m_book.setValue(Sheet, row, col, v.toDouble());
    }
    void setText(int row, int col, const QString& t)
    {
        m_written[{row, col}] = {t, Currency()};
        m_book.setValue(Sheet, row, col, t);
    }
    // Nothing is calculated here: amount() on such a cell gives zero, and text() gives the
    // formula.
    void setFormula(int row, int col, const QString& f)
    {
        m_written[{row, col}] = {f, Currency()};
        m_book.setFormula(Sheet, row, col, f);
    }
    // Written cells are keyed by the current row, so those at or below the new row move down with
    // it. The insertion is remembered because the reader still counts in the template's rows.
    void insertRow(int before)
    {
        m_book.insertRows(Sheet, before, 1);
        std::map<std::pair<int, int>, Written> moved;
        for (auto& [key, value] : m_written)
            moved[{key.first >= before ? key.first + 1 : key.first, key.second}] = value;
        m_written = std::move(moved);
        m_inserted.push_back(before);
    }

private:
    struct Written {
        QString text;
        Currency amount;
    };

    // What was written at the cell, else the template's value there.
    template <typename T>
    T cell(int row, int col, T Written::*written, T (office::SheetReader::*read)(int, int) const) const
    {
        const auto w = m_written.find({row, col});
        if (w != m_written.end())
            return w->second.*written;
        const int orig = original(row);
        return orig > 0 ? (m_reader.*read)(orig, col) : T();
    }

    // The template's row of a current row; 0 for a row inserted here.
    int original(int row) const
    {
        // Insertions are undone from the newest to the oldest, since each was given in the rows of
        // its own moment. With rows inserted before 10 and then before 12, current row 13 goes
        // back to 12 and then to 11, while row 12 is a new one and gives 0.
        for (auto it = m_inserted.rbegin(); it != m_inserted.rend(); ++it) {
            if (row == *it)
                return 0;
            if (row > *it)
                --row;
        }
        return row;
    }

    office::SheetReader m_reader;
    office::WorkbookTemplate& m_book;
    std::map<std::pair<int, int>, Written> m_written;
    std::vector<int> m_inserted;
};

// An employee's line as the pay rows name them: the person and seniority.
F1Line employeeLine(data::Dataset& d)
{
    F1Line line;
    line.mbroj = data::text(d, "mbroj").trimmed();
    line.ime = data::text(d, "ime");
    line.prezime = data::text(d, "prezime");
    line.godstaz = data::number(d, "godstaz");
    line.messtaz = data::number(d, "messtaz");
    return line;
}

} // namespace

// Works on the file at path and saves over it. People who could not be placed, and sheet rows
// nobody claimed, are returned in the outcome instead of stopping the run.
F1Outcome fillF1(F1Variant v, bool kindergarten, const QString& path, const QList<F1Cell>& heading, const F1Data& data)
{
    const Layout l = layoutOf(v, kindergarten);
    office::WorkbookTemplate book = office::WorkbookTemplate::open(path);
    F1Sheet sheet(path, book);
    F1Outcome out;

    int last = l.last;
    // The scan must stop above the total line, or a filled column 2 there or below would be taken
    // for a person and cleared. Without such a line the layout's last row stands.
    if (v == F1Variant::C || v == F1Variant::D) {
        for (int r = l.first; r <= l.last; ++r)
            if (core::mb_en2(sheet.text(r, 1)).trimmed() == u"VKUPNO") {
                last = r - 1;
                break;
            }
    }
    auto clear = [&](int r) {
        for (int c = l.amountFrom; c <= l.amountTo; ++c)
            sheet.setAmount(r, c, Currency());
        sheet.setAmount(r, l.years, Currency());
        sheet.setAmount(r, l.months, Currency());
    };
    // Every line cleared: a second run gives the same sheet.
    int lastPerson = l.first - 1;
    int budget = 0;
    std::map<int, QString> persons;   // row -> personal number
    // A row counts as a person when column 2 holds anything. Only the first budget label is
    // remembered.
    for (int r = l.first; r <= last; ++r) {
        if (l.budget && !budget && isBudgetRow(sheet.text(r, 6)))
            budget = r;
        if (sheet.text(r, 2).trimmed().isEmpty())
            continue;
        persons[r] = numberKey(sheet.text(r, 2));
        lastPerson = r;
        clear(r);
    }
    // The heading cells lie above the first data row, so rows inserted later never move them.
    for (const F1Cell& cell : heading)
        sheet.setText(cell.row, cell.col, cell.text);

    std::set<QString> placed;
    for (const F1Line& line : data.lines) {
        const QString name = line.ime + u' ' + line.prezime;
        if (line.mbroj.trimmed().isEmpty()) {
            out.withoutNumber << name;
            continue;
        }
        const QString key = numberKey(line.mbroj);
        int row = 0;
        // When a number stands in the sheet twice, the lowest of its rows takes the amounts.
        for (const auto& [r, number] : persons)
            if (number == key)
                row = r;
        if (!row) {
            // Variant A never inserts rows. The person is reported in any case, and gets the row
            // right after the last one only if the budget block was found.
            if (v == F1Variant::A) {
                out.missing << QStringLiteral("Нема податоци во Ф1 за ") + name;
                if (budget <= 3)
                    continue;
                row = ++lastPerson;
            } else {
                row = lastPerson + 1;
                // In a sheet without people the first data row is used as it stands. Otherwise a
                // row is inserted: with the last person in row 14 and the budget block at 20, the
                // newcomer gets row 15 and the block moves to 21.
                if (row > l.first) {
                    sheet.insertRow(row);
                    std::map<int, QString> moved;
                    for (const auto& [r, number] : persons)
                        moved[r >= row ? r + 1 : r] = number;
                    persons = std::move(moved);
                    if (budget >= row)
                        ++budget;
                }
                lastPerson = row;
            }
            persons[row] = key;
            // A new line takes the shape of the others, so the next run finds it as it left it.
            clear(row);
        }
        placed.insert(key);
        const QString shown[] = {line.mbroj, l.transliterate ? core::mb_en(line.ime) : line.ime,
                                 l.transliterate ? core::mb_en(line.prezime) : line.prezime};
        // Only empty cells are filled, so a number or name already in the sheet keeps its
        // spelling.
        for (int i = 0; i < 3; ++i)
            if (sheet.text(row, 2 + i).trimmed().isEmpty())
                sheet.setText(row, 2 + i, shown[i]);
        // Amounts are added because an employee may have several pay rows: 20000 and 5000 in
        // column 7 end as 25000. This relies on the row having been cleared first. Columns outside
        // the layout's range and values that are zero or negative are passed over.
        for (const auto& [col, value] : line.amounts)
            if (col >= l.amountFrom && col <= l.amountTo && value > Currency())
                sheet.setAmount(row, col, sheet.amount(row, col) + value);
        // Seniority is set, not added, so the last line with a positive value decides.
        if (line.godstaz > 0)
            sheet.setAmount(row, l.years, Currency::fromUnits(line.godstaz));
        if (line.messtaz > 0)
            sheet.setAmount(row, l.months, Currency::fromUnits(line.messtaz));
        // Column 10 is worked out by the sheet from the row's other columns.
        if (v == F1Variant::A && !kindergarten)
            sheet.setFormula(row, 10, QStringLiteral("=G%1-K%1-M%1-O%1-P%1-Q%1").arg(row));
        else if (v == F1Variant::B)
            sheet.setFormula(row, 10, QStringLiteral("=G%1-K%1-M%1-O%1-P%1-Q%1-R%1-S%1").arg(row));
    }
    // These rows keep the zeros from the clearing and are only reported; nobody is deleted from
    // the sheet.
    for (const auto& [r, number] : persons)
        if (!placed.count(number))
            out.unmatched << sheet.text(r, 2).trimmed() + u' ' + sheet.text(r, 3).trimmed() + u' '
                                 + sheet.text(r, 4).trimmed();
    // Numbering runs over every row from the first to the last person, so inserted people get
    // their place: rows 8 to 12 are numbered 1 to 5.
    if (l.serials)
        for (int r = l.first, n = 1; r <= lastPerson; ++r, ++n)
            sheet.setAmount(r, 1, Currency::fromUnits(n));
    // The seven totals go below one another in column 7, in the order in which firstGeneration
    // adds them up. They overwrite the cells, so a second run does not double them.
    if (budget)
        for (int i = 0; i < 7; ++i)
            sheet.setAmount(budget + i, 7, data.totals[size_t(i)]);
    saveInPlace(book, path);
    return out;
}

// The later payroll may be left out only while variant D is not run, since D reads its current
// payroll through this pointer.
F1Form::F1Form(Dm2PayrollReports& dm, payroll::Dm2LaterPayroll* later) : m_dm(dm), m_later(later) {}

// Returns the path of the filled file, or an empty string when no template was found; in that case
// nothing is sent, read or written. The box matters only for C and D.
QString F1Form::run(F1Variant v, const QString& box)
{
    const data::Session s = m_dm.session();
    shell::Dm1Clients& clients = m_dm.payroll().clients();
    const bool kindergarten = v == F1Variant::A && clients.clientFlag(QStringLiteral("gradinka")) == 1;
    QString folder, name;
    switch (v) {
    case F1Variant::A:
        folder = clientTemplateFolder(s.client);
        name = kindergarten ? QStringLiteral("F1 obrazec_gr") : QStringLiteral("F1 obrazec");
        break;
    case F1Variant::B:
        folder = clientTemplateFolder(s.client);
        name = QStringLiteral("Obrazec F1");
        break;
    case F1Variant::C:
    case F1Variant::D:
        folder = clientTemplateFolder(s.client, box);
        name = QStringLiteral("Obrazec F-1");
        break;
    }
    const QString path = templateFile(folder, name);
    if (path.isEmpty())
        return {};
    // The rows are read from the server: pending ones are sent first.
    if (v != F1Variant::D)
        m_dm.payroll().snimi_plata();
    const QString godmes = v == F1Variant::D ? data::text(m_later->Qplatan1, "godmes")
                                             : data::text(m_dm.payroll().Qplata1, "godmes");
    auto client = [&](const char* column) { return clients.clientText(QLatin1String(column)); };
    QList<F1Cell> heading;
    // Each entry is row, column and text in the variant's own template.
    switch (v) {
    case F1Variant::A:
        heading = {{1, 8, client("cl_ime")}, {2, 5, godmes}};
        break;
    case F1Variant::B:
        heading = {{1, 1, client("cl_ime")}, {2, 1, client("cl_adresa")}, {4, 3, client("cl_smetka1")},
                   {4, 6, client("cl_edb")}, {5, 4, godmes}};
        break;
    default:
        heading = {{3, 3, client("cl_ime")}, {4, 3, client("cl_adresa")}, {5, 3, client("cl_mesto")}, {7, 4, godmes}};
        break;
    }
    // The lines are read here, after the pending rows have been sent above, so they include the
    // latest edits.
    const F1Outcome out = fillF1(v, kindergarten, path, heading, linesOf(v, kindergarten));
    for (const QString& m : out.missing)
        ui::dialogs().message(m);
    QStringList notes;
    if (!out.unmatched.isEmpty())
        notes << QStringLiteral("Редови во образецот без вработен во платата (износите се исчистени):") << out.unmatched;
    if (!out.withoutNumber.isEmpty())
        notes << QStringLiteral("Вработени без матичен број (не се внесени):") << out.withoutNumber;
    if (!notes.isEmpty())
        ui::dialogs().message(notes.join(u'\n'));
    // Opened last, once the file is saved and the messages have been shown.
    office::Desktop::instance().openFile(path);
    return path;
}

F1Data F1Form::linesOf(F1Variant v, bool kindergarten)
{
    return v == F1Variant::D ? xmlEra() : firstGeneration(v, kindergarten);
}

// Reads the current payroll of Qplata1 from the server and gives one line per pay row, so an
// employee with two pay rows has two lines; fillF1 brings them together. The budget totals are
// gathered in the same pass.
F1Data F1Form::firstGeneration(F1Variant v, bool kindergarten)
{
    data::Connection& conn = m_dm.connection();
    const data::Session s = m_dm.session();
    const QString vrska = data::text(m_dm.payroll().Qplata1, "vrska");
    F1Data out;

    data::Query labels;
    labels.setConnection(&conn);
    labels.setReadOnly(true);
    labels.setSql(QStringList{QStringLiteral("select cas8 from plata4 where knig=:knig order by idplata4")});
    data::reopen(labels, {{"knig", s.knig}});
    // Decides where hour kind 8 goes: with cas8 equal to 1 in the tenant's first plata4 row, or
    // with no such row, its hours and amount join those of kind 1.
    const bool cas8Label = !data::hasRows(labels) || data::number(labels, "cas8") == 1;

    // Allowances by pay row (csifra, brpri): amount and form column.
    QHash<QString, QList<std::pair<Currency, int>>> allowances;
    data::Query dod;
    dod.setConnection(&conn);
    dod.setReadOnly(true);
    dod.setSql(QStringList{QStringLiteral("select b.csifra, b.brpri, b.iznos, a.f1 from pl_dodatok1 a"),
                           QStringLiteral("join pl_dodatok2 b on (b.vrska2=a.vrska2)"),
                           QStringLiteral("where (a.vrska=:vrska) and (b.iznos>0)"), QStringLiteral("order by a.broj")});
    data::reopen(dod, {{"vrska", vrska}});
    // The separator keeps the keys apart: csifra 1 with brpri 23 differs from csifra 12 with brpri
    // 3.
    data::eachRow(dod, [&](data::Dataset& d) {
        allowances[data::text(d, "csifra") + u'#' + data::text(d, "brpri")].append(
            {data::amount(d, "iznos"), data::number(d, "f1")});
    });

    data::Query rows;
    rows.setConnection(&conn);
    rows.setReadOnly(true);
    QStringList hours;
    for (int k = 0; k <= 11; ++k) {
        const QString n = QString::number(k);
        hours << QStringLiteral("coalesce(p.cas") + n + QStringLiteral(",0) as cas") + n + QStringLiteral(", coalesce(p.izn") + n + QStringLiteral(",0) as izn") + n;
    }
    // Only the plata5 row with the lowest idplata5 is joined, so several additional calculations
    // cannot repeat a pay row and count its gross twice. A pay row without any gets zeros for its
    // hours and amounts.
    rows.setSql(QStringList{
        QStringLiteral("select a.*, r.mbroj, r.ime, r.prezime, r.benstaz as kind, ") + hours.join(u',')
            + QStringLiteral(" from plata2 a"),
        QStringLiteral("join pl_rab r on (r.csifra=a.csifra)"),
        QStringLiteral("left outer join plata5 p on (p.idplata5=(select min(q.idplata5) from plata5 q where q.vrska2=a.vrska2))"),
        QStringLiteral("where a.vrska=:vrska"), QStringLiteral("order by a.sifra, a.brpri, a.idplata2")});
    data::reopen(rows, {{"vrska", vrska}});
    const QString kinds = QStringLiteral("0123456");
    data::eachRow(rows, [&](data::Dataset& d) {
        const QString kind = data::text(d, "kind").trimmed();
        // A pay row whose kind is empty or not found in the list gives no line and adds nothing to
        // the totals.
        if (kind.isEmpty() || !kinds.contains(kind))
            return;
        auto a = [&](const char* f) { return data::amount(d, f); };
        F1Line line = employeeLine(d);
        auto& m = line.amounts;
        const int g = kindergarten ? 1 : 0;
        // The hour kinds of B (one column to the right of C's); kind 8 that
        // is not overtime goes to its own column.
        auto hourKinds = [&](std::map<int, Currency>& into, int shift, int kind8) {
            // The numbers are C's columns and the shift moves them for B. With cas4=24 and
            // izn4=3000, C gets 24 in column 11 and 3000 in column 12, while B gets them in 12 and
            // 13.
            if (a("izn4") > Currency()) {
                into[11 + shift] += a("cas4");
                into[12 + shift] += a("izn4");
            }
            if (a("cas1") > Currency()) {
                into[13 + shift] += a("cas1");
                into[14 + shift] += a("izn1");
            }
            if (a("cas8") > Currency() && cas8Label) {
                into[13 + shift] += a("cas8");
                into[14 + shift] += a("izn8");
            }
            if (a("izn8") > Currency() && !cas8Label)
                into[kind8] += a("izn8");
            if (a("izn6") > Currency())
                into[16 + shift] += a("izn6");
            for (const char* f : {"izn3", "izn5"})
                if (a(f) > Currency())
                    into[17 + shift] += a(f);
            if (a("izn10") + a("izn11") > Currency())
                into[18 + shift] += a("izn10") + a("izn11");
        };
        // An allowance goes to the column named by its f1. Without one, A leaves it out, while B
        // and C put it in column 18.
        for (const auto& [iznos, f1] : allowances.value(data::text(d, "csifra") + u'#' + data::text(d, "brpri"))) {
            if (v == F1Variant::A && f1 > 0)
                m[f1] += iznos;
            else if (v != F1Variant::A)
                m[f1 < 1 ? 18 : f1] += iznos;
        }
        m[7] += a("plata_vkup");
        if (v == F1Variant::A || v == F1Variant::B) {
            Currency withheld;
            for (const char* f : {"pio1", "zdrav1", "nevrab1", "dzdrav1", "persdan", "pio2", "zdrav2", "nevrab2", "dzdrav2"})
                withheld += a(f);
            m[8] += withheld;
        }
        // Column 10 of the ordinary A is overwritten by the formula in fillF1. The kindergarten
        // form has no such formula, so the gross less seniority, put in column 9 there, is what
        // the sheet shows.
        if (v == F1Variant::A) {
            if (!g)
                m[9] += a("plataef1");
            m[10 - g] += a("plata_vkup") - a("plata_staz");
            m[11 - g] += a("plata_staz");
        } else if (v == F1Variant::B) {
            m[9] += a("plataef1");
            m[11] += a("plata_staz");
            hourKinds(m, 1, 18);
        } else {
            m[8] += a("vk_odbit") + a("persdan");
            m[10] += a("plata_staz");
            hourKinds(m, 0, 15);
            // Must come after the allowances and hour kinds, as it is what they leave of the
            // gross. A gross of 30000 with 1500 for seniority and 2000 for kind 4 leaves 26500 in
            // column 9. Columns 11 and 13 hold hours and are not subtracted.
            Currency rest = a("plata_vkup") - m[10];
            for (int c : {12, 14, 15, 16, 17, 18})
                rest -= m[c];
            m[9] = rest;
        }
        // The order here is the order of the rows in the budget block; changing one means changing
        // the template.
        const Currency totals[] = {a("plata_vkup"), a("plataef1"), a("pio1") + a("pio2"), a("zdrav1") + a("zdrav2"),
                                   a("nevrab1") + a("nevrab2"), a("dzdrav1") + a("dzdrav2"), a("persdan")};
        for (size_t i = 0; i < 7; ++i)
            out.totals[i] += totals[i];
        out.lines << line;
    });
    return out;
}

// The same lines from the later tables, for the payroll current in Qplatan1. The totals stay zero,
// which is harmless because D's layout has no budget block.
F1Data F1Form::xmlEra()
{
    data::Connection& conn = m_dm.connection();
    const data::Session s = m_dm.session();
    const QString vrska = data::text(m_later->Qplatan1, "vrska");
    F1Data out;

    // Effective-work periods by row with their form column.
    QHash<QString, QList<std::tuple<int, Currency, Currency>>> work;
    data::Query periods;
    periods.setConnection(&conn);
    periods.setReadOnly(true);
    // A period whose type is not found gets cf1 0, which no column accepts, so its pay stays in
    // the remainder of column 9.
    periods.setSql(QStringList{QStringLiteral("select p.vrska2, p.casovi, p.bruto, coalesce(t.cf1,0) as cf1 from platan3 p"),
                               QStringLiteral("left outer join pln_tiprabcas t on (t.knig=:knig) and (t.stip='1') and (t.tiprcas=p.tiprcas)"),
                               QStringLiteral("where (p.vrska=:vrska) and (p.stip='1')"), QStringLiteral("order by p.idplatan3")});
    data::reopen(periods, {{"knig", s.knig}, {"vrska", vrska}});
    data::eachRow(periods, [&](data::Dataset& d) {
        work[data::text(d, "vrska2")].append({data::number(d, "cf1"), data::amount(d, "casovi"), data::amount(d, "bruto")});
    });

    data::Query rows;
    rows.setConnection(&conn);
    rows.setReadOnly(true);
    rows.setSql(QStringList{QStringLiteral("select a.*, r.mbroj, r.ime, r.prezime, r.benstaz as kind from platan2 a"),
                            QStringLiteral("join pl_rab r on (r.csifra=a.csifra)"), QStringLiteral("where a.vrska=:vrska"),
                            QStringLiteral("order by a.sifra, a.idplatan2")});
    data::reopen(rows, {{"vrska", vrska}});
    const QString kinds = QStringLiteral("0123456");
    data::eachRow(rows, [&](data::Dataset& d) {
        const QString kind = data::text(d, "kind").trimmed();
        if (kind.isEmpty() || !kinds.contains(kind))
            return;
        F1Line line = employeeLine(d);
        auto& m = line.amounts;
        // Columns 12 and 14 carry their hours one column to the left: a period with cf1 12, 8
        // hours and 2000 gross gives 8 in column 11 and 2000 in column 12.
        for (const auto& [cf1, casovi, bruto] : work.value(data::text(d, "vrska2"))) {
            if (cf1 < 10 || cf1 > 18)
                continue;
            m[cf1] += bruto;
            if (cf1 == 12 || cf1 == 14)
                m[cf1 - 1] += casovi;
        }
        const Currency gross = data::amount(d, "brutopres");
        m[7] += gross;
        Currency withheld;
        for (const char* f : {"pio", "fzo", "pvrd", "vrab", "dpio", "dfzo", "dpovrd", "dvrab", "pdn"})
            withheld += data::amount(d, f);
        m[8] += withheld;
        // What no period claimed: a gross of 40000 with 2000 in column 12 and 3000 in column 16
        // leaves 35000. The hour columns 11 and 13 are again left out.
        Currency rest = gross;
        for (int c : {10, 12, 14, 15, 16, 17, 18})
            rest -= m[c];
        m[9] = rest;
        out.lines << line;
    });
    return out;
}

} // namespace kovra::payrollreports
