/*
 * Turns payroll tables into spreadsheets, one private method per workbook, chosen by write() after
 * pending pay rows are saved. The methods share a shape: a Rows query is opened for the open
 * payroll, its year or the current employee, and a lambda walks the records while a row counter
 * advances. Sheets with one line per employee and a column per month depend on the query's order
 * by employee code, since a changed code starts the next line. Where a finished employee or
 * deduction needs closing figures, a second lambda writes them at the change and after the last
 * record.
 */
#include "payrollreports/payroll_workbooks.h"

#include "core/text.h"
#include "data/fields.h"
#include "data/query.h"
#include "data/session.h"
#include "office/workbook.h"
#include "office/xlsx_parts.h"
#include "payroll/dm2_payroll.h"
#include "payrollreports/dm2_payrollreports.h"
#include "shell/clients.h"

#include <QHash>

#include <map>

namespace kovra::payrollreports {

using core::Currency;
using data::amount;
using data::number;
using data::text;

namespace {

const char* const Months[] = {"Jan", "Feb", "Mar", "Apr", "Maj", "Jun", "Jul", "Avg", "Sep", "Okt", "Noe", "Dek"};

// A read-only statement of the workbooks, opened with its values.
struct Rows {
    // The query is opened right in the constructor. additional() reads labels.q without walking it
    // and so relies on the cursor standing on the first record after opening.
    Rows(data::Connection& c, const QStringList& sql, std::initializer_list<std::pair<const char*, QVariant>> params)
    {
        q.setConnection(&c);
        q.setReadOnly(true);
        q.setSql(sql);
        data::reopen(q, params);
    }
    template <class Visit>
    void each(Visit visit)
    {
        data::eachRow(q, visit);
    }
    data::Query q;
};

// Kept as text by the spreadsheet (a leading zero stays).
QString asText(const QString& t)
{
    return u'\'' + t;
}

qint64 whole(const data::Dataset& d, const char* field)
{
    return amount(d, field).roundToUnits();
}

void captions(office::Sheet& s, int row, int firstCol, std::initializer_list<const char*> texts)
{
    int c = firstCol;
    for (const char* t : texts)
        s.setValue(row, c++, QString::fromUtf8(t));
}

// January lands in firstCol, so month m belongs in column firstCol + m - 1. The methods spell that
// offset out: captions from column 7 go with m + 6, from 6 with m + 5, from 5 with m + 4. Changing
// one means changing the other.
void monthCaptions(office::Sheet& s, int row, int firstCol)
{
    for (int m = 0; m < 12; ++m)
        s.setValue(row, firstCol + m, QString::fromLatin1(Months[m]));
}

void widths(office::Sheet& s, std::initializer_list<double> w, int firstCol = 1)
{
    int c = firstCol;
    for (double v : w)
        s.setColumnWidth(c++, v);
}

// The employee's code, name, surname and personal number from column 1.
void person(office::Sheet& s, int row, const data::Dataset& d)
{
    // Expects sifra, ime, prezime and mbroj in the record, so a query used with this helper has to
    // select them.
    s.setValue(row, 1, number(d, "sifra"));
    s.setValue(row, 2, text(d, "ime"));
    s.setValue(row, 3, text(d, "prezime"));
    s.setValue(row, 4, asText(text(d, "mbroj")));
}

// The pay rows of the year's active payrolls: plata2 a, header h, employee r.
const QString YearRows = QStringLiteral(
    "from plata2 a join plata1 h on (h.vrska=a.vrska) left outer join pl_rab r on (r.csifra=a.csifra)");

} // namespace

PayrollWorkbooks::PayrollWorkbooks(Dm2PayrollReports& dm) : m_dm(dm) {}

QString PayrollWorkbooks::vrska() const { return text(m_dm.payroll().Qplata1, "vrska"); }
QString PayrollWorkbooks::godmes() const { return text(m_dm.payroll().Qplata1, "godmes"); }

// The key comes from the payroll year's record; when that gives no text, the open payroll's own
// kcg stands in, so the yearly queries still have a year to filter by.
QString PayrollWorkbooks::kcg() const
{
    const QString year = text(m_dm.payroll().Qpl_god, "kcg");
    return year.isEmpty() ? text(m_dm.payroll().Qplata1, "kcg") : year;
}

// Takes the third part of the key: "7#1#2024" gives "2024". A key with fewer parts gives an empty
// string, and the file name then has nothing after its space.
QString PayrollWorkbooks::year() const { return kcg().section(u'#', 2, 2); }

QString PayrollWorkbooks::write(PayrollWorkbook which)
{
    // The rows are read from the server: pending ones are sent first.
    m_dm.payroll().snimi_plata();
    switch (which) {
    case PayrollWorkbook::Payroll: return payroll();
    case PayrollWorkbook::Additional: return additional();
    case PayrollWorkbook::SickMonth: return sickMonth();
    case PayrollWorkbook::SickYear: return sickYear();
    case PayrollWorkbook::Presence: return presence();
    case PayrollWorkbook::NetSickOvertime: return netSickOvertime();
    case PayrollWorkbook::Cumulative: return cumulative();
    case PayrollWorkbook::Leave: return leave();
    case PayrollWorkbook::Overtime: return overtime();
    case PayrollWorkbook::DeductionsCard: return deductionsCard();
    }
    return {};
}

// One line per pay row, so an employee with two pay rows gets two lines, ordered by brpri and then
// idplata2. The left join keeps a pay row whose csifra has no match in pl_rab.
QString PayrollWorkbooks::payroll()
{
    office::Workbook book;
    office::Sheet& s = book.sheet(1);
    captions(s, 2, 1, {"Kod", "Ime", "Prezime", "Maticen broj", "Ime", "Prezime", "Transakciona smetka", "Vkupna plata",
                       "Personalen", "Za isplata", "Rab.edin", "god.staz", "mes.staz"});
    Rows rows(m_dm.connection(),
              {QStringLiteral("select a.*, r.ime, r.prezime, r.mbroj, r.transakciona from plata2 a"),
               QStringLiteral("left outer join pl_rab r on (r.csifra=a.csifra)"), QStringLiteral("where a.vrska=:vrska"),
               QStringLiteral("order by a.sifra, a.brpri, a.idplata2")},
              {{"vrska", vrska()}});
    int r = 3;
    rows.each([&](data::Dataset& d) {
        person(s, r, d);
        s.setValue(r, 5, core::mb_en(text(d, "ime")));
        s.setValue(r, 6, core::mb_en(text(d, "prezime")));
        s.setValue(r, 7, asText(text(d, "transakciona")));
        s.setValue(r, 8, whole(d, "plata_vkup"));
        s.setValue(r, 9, whole(d, "persdan"));
        s.setValue(r, 10, whole(d, "zaisplata"));
        s.setValue(r, 11, asText(text(d, "edin")));
        s.setValue(r, 12, number(d, "godstaz"));
        s.setValue(r, 13, number(d, "messtaz"));
        ++r;
    });
    return book.saveToTemp(QStringLiteral("Plata ") + godmes() + QStringLiteral(".xlsx"));
}

// Kind k has its hours in column 2k + 4 and its amount in 2k + 5: kind 1 takes columns 6 and 7,
// kind 8 takes 20 and 21. Kinds 10 and 11 are added together in columns 22 and 23. Data starts in
// row 5, which the totals' formulas also assume.
QString PayrollWorkbooks::additional()
{
    office::Workbook book;
    office::Sheet& s = book.sheet(1);
    shell::Dm1Clients& clients = m_dm.payroll().clients();
    s.setValue(1, 1, clients.clientText(QStringLiteral("cl_ime")));
    s.setValue(2, 1, godmes());
    s.setValue(2, 5, QStringLiteral("Список на вработени со прекувремена работа"));
    captions(s, 4, 1, {"Код", "Име", "Презиме", "Бруто плата", "Основна плата"});
    // The kind names come from the first plata4 record of this knig by idplata4. A name stands
    // over the hours column of its pair; the amount column beside it has no caption.
    Rows labels(m_dm.connection(), {QStringLiteral("select * from plata4 where knig=:knig order by idplata4")},
                {{"knig", m_dm.session().knig}});
    for (int k = 1; k <= 8; ++k)
        s.setValue(4, 2 * k + 4, text(labels.q, QByteArray("opis" + QByteArray::number(k)).constData()));
    s.setValue(4, 22, text(labels.q, "opis11"));
    s.rowStyle(4).bold = true;
    widths(s, {6, 12, 15, 10, 10});
    for (int c = 6; c <= 22; c += 2) {
        s.setColumnWidth(c, 6);
        s.setColumnWidth(c + 1, 9);
    }
    QStringList amounts;
    for (int k = 0; k <= 11; ++k)
        amounts << QStringLiteral("p.cas") + QString::number(k) << QStringLiteral("p.izn") + QString::number(k);
    // The subquery picks one pay row per calculation, the lowest idplata2 with the same vrska2.
    // Joining on vrska2 itself would repeat a plata5 record for each matching pay row and inflate
    // the totals. Without a match the gross counts as 0.
    Rows rows(m_dm.connection(),
              {QStringLiteral("select p.sifra, ") + amounts.join(u',')
                   + QStringLiteral(", r.ime, r.prezime, coalesce(a.plata_vkup,0) as plata_vkup from plata5 p"),
               QStringLiteral("left outer join plata2 a on (a.idplata2=(select min(b.idplata2) from plata2 b where b.vrska2=p.vrska2))"),
               QStringLiteral("left outer join pl_rab r on (r.csifra=p.csifra)"), QStringLiteral("where p.vrska=:vrska"),
               QStringLiteral("order by p.sifra, p.brpri, p.idplata5")},
              {{"vrska", vrska()}});
    int r = 5;
    rows.each([&](data::Dataset& d) {
        auto field = [&](const char* prefix, int k) {
            return amount(d, (QByteArray(prefix) + QByteArray::number(k)).constData());
        };
        // Column 5 is the gross less kinds 1 to 8, 10 and 11; kinds 0 and 9 are not subtracted. A
        // gross of 40000 with izn1 of 3000 and izn10 of 1000 gives 36000. The difference is
        // rounded once at the end, so it may not match the rounded cells exactly.
        Currency extra;
        for (int k = 1; k <= 11; ++k)
            if (k != 9)
                extra += field("izn", k);
        s.setValue(r, 1, number(d, "sifra"));
        s.setValue(r, 2, text(d, "ime"));
        s.setValue(r, 3, text(d, "prezime"));
        s.setValue(r, 4, whole(d, "plata_vkup"));
        s.setValue(r, 5, (amount(d, "plata_vkup") - extra).roundToUnits());
        for (int k = 1; k <= 8; ++k) {
            s.setValue(r, 2 * k + 4, field("cas", k).roundToUnits());
            s.setValue(r, 2 * k + 5, field("izn", k).roundToUnits());
        }
        s.setValue(r, 22, (field("cas", 10) + field("cas", 11)).roundToUnits());
        s.setValue(r, 23, (field("izn", 10) + field("izn", 11)).roundToUnits());
        ++r;
    });
    // One row left empty, then the totals.
    const int n = r + 1;
    // Three employees fill rows 5 to 7, r ends at 8 and n is 9, so column D gets =sum(D5:D8), the
    // blank row included. With no employees n is 6 and the range is D5:D5, so the formula still
    // doesn't refer to its own cell.
    s.setValue(n, 3, QStringLiteral("Вкупно:"));
    for (int c = 4; c <= 23; ++c) {
        const QString col = office::xlsx::columnName(c);
        s.setFormula(n, c, QStringLiteral("=sum(") + col + QStringLiteral("5:") + col + QString::number(n - 1) + u')');
    }
    s.rowStyle(n).bold = true;
    return book.saveToTemp(QStringLiteral("Spisok na dopolnitelna presmetka.xlsx"));
}

// Two independent halves: columns 5 to 7 for sick leave the firm pays, 8 to 10 for what the fund
// pays. A pay row may fill one or both, and a half that doesn't apply stays blank instead of
// showing zeros.
QString PayrollWorkbooks::sickMonth()
{
    office::Workbook book;
    office::Sheet& s = book.sheet(1);
    s.setValue(1, 1, m_dm.payroll().clients().clientText(QStringLiteral("cl_ime")));
    s.setValue(2, 1, godmes());
    s.setValue(3, 3, QStringLiteral("Список на вработени со боледувања"));
    s.cell(3, 3).setBold();
    s.setValue(4, 5, QStringLiteral("Боледување плаќа фирма"));
    s.setValue(4, 8, QStringLiteral("Боледување плаќа Фонд"));
    captions(s, 5, 1, {"Код", "Име", "Презиме", "Матичен број", "часови", "процент", "износ", "шифра", "часови", "основица"});
    s.rowStyle(5).bold = true;
    widths(s, {6, 15, 18, 15});
    Rows rows(m_dm.connection(),
              {QStringLiteral("select a.*, r.ime, r.prezime, r.mbroj from plata2 a"),
               QStringLiteral("left outer join pl_rab r on (r.csifra=a.csifra)"),
               QStringLiteral("where (a.vrska=:vrska) and ((a.nad_cas>=1) or (a.sif_drug like '1%'))"),
               QStringLiteral("order by a.sifra, a.brpri, a.idplata2")},
              {{"vrska", vrska()}});
    int r = 6;
    rows.each([&](data::Dataset& d) {
        person(s, r, d);
        // The query asks for at least 1 hour but this test for more than 0: a row selected by its
        // sif_drug code still shows a smaller figure, such as 0.8 written as 1.
        if (amount(d, "nad_cas") > Currency()) {
            s.setValue(r, 5, whole(d, "nad_cas"));
            s.setValue(r, 6, whole(d, "nad_proc"));
            s.setValue(r, 7, whole(d, "nad_iznos"));
        }
        if (text(d, "sif_drug").startsWith(u'1')) {
            s.setValue(r, 8, asText(text(d, "sif_drug")));
            s.setValue(r, 9, whole(d, "cas_drug"));
            s.setValue(r, 10, whole(d, "osn_drug"));
        }
        ++r;
    });
    return book.saveToTemp(QStringLiteral("Boleduvanja ") + godmes() + QStringLiteral(".xlsx"));
}

// One line per pay row, not per employee, so someone sick in three months has three lines or more.
// There is no code column, hence no person(): the name starts in column 1. Unlike in sickMonth(),
// the fund columns are written without testing the code.
QString PayrollWorkbooks::sickYear()
{
    office::Workbook book;
    office::Sheet& s = book.sheet(1);
    s.setValue(1, 6, QStringLiteral("Boleduvanje plakja firma"));
    s.setValue(1, 9, QStringLiteral("Boleduvanje plakja fond"));
    captions(s, 2, 1, {"Ime", "Prezime", "Maticen broj", "Mesec", "Neplateno", "Casovi", "Procent", "Iznos", "Sifra",
                       "Casovi", "Osnovica"});
    Rows rows(m_dm.connection(),
              {QStringLiteral("select a.godmes, a.sifra, r.ime, r.prezime, r.mbroj, a.cas_ne, a.nad_cas, a.nad_proc,"
                              " a.nad_iznos, a.sif_drug, a.cas_drug, a.osn_drug ") + YearRows,
               QStringLiteral("where (h.kcg=:kcg) and (h.aktiven=1)"
                              " and ((a.nad_cas>0) or (a.sif_drug like '1%') or (a.cas_ne>0))"),
               QStringLiteral("order by a.sifra, a.godmes, a.idplata2")},
              {{"kcg", kcg()}});
    int r = 3;
    rows.each([&](data::Dataset& d) {
        s.setValue(r, 1, text(d, "ime"));
        s.setValue(r, 2, text(d, "prezime"));
        s.setValue(r, 3, asText(text(d, "mbroj")));
        s.setValue(r, 4, asText(text(d, "godmes")));
        int c = 5;
        for (const char* f : {"cas_ne", "nad_cas", "nad_proc", "nad_iznos"})
            s.setValue(r, c++, whole(d, f));
        s.setValue(r, 9, asText(text(d, "sif_drug")));
        s.setValue(r, 10, whole(d, "cas_drug"));
        s.setValue(r, 11, whole(d, "osn_drug"));
        ++r;
    });
    return book.saveToTemp(QStringLiteral("Boleduvanja ") + year() + QStringLiteral(".xlsx"));
}

// Marks the months in which an employee appears in a payroll with obvrska 101; aktiven is not
// tested here. Grouping by employee and month gives one record per mark however many payrolls the
// month had, and max() picks one value for the columns outside the grouping.
QString PayrollWorkbooks::presence()
{
    office::Workbook book;
    office::Sheet& s = book.sheet(1);
    captions(s, 2, 1, {"Kod", "Ime", "Prezime", "Maticen broj", "Transakciona smetka", "Del.edin"});
    monthCaptions(s, 2, 7);
    widths(s, {8, 12, 15, 13, 18});
    for (int c = 7; c <= 18; ++c)
        s.setColumnWidth(c, 4);
    Rows rows(m_dm.connection(),
              {QStringLiteral("select h.mes, a.sifra, max(r.ime) as ime, max(r.prezime) as prezime, max(r.mbroj) as mbroj,"
                              " max(r.transakciona) as transakciona, max(r.edin) as edin ") + YearRows,
               QStringLiteral("where (h.kcg=:kcg) and (h.obvrska='101')"), QStringLiteral("group by a.sifra, h.mes"),
               QStringLiteral("order by a.sifra, h.mes")},
              {{"kcg", kcg()}});
    // r starts on the caption row and is advanced before an employee is written, so the first one
    // lands in row 3. The comparison with last needs the records ordered by sifra; otherwise one
    // employee would get several lines.
    int r = 2, last = -1;
    rows.each([&](data::Dataset& d) {
        if (number(d, "sifra") != last) {
            last = number(d, "sifra");
            ++r;
            person(s, r, d);
            s.setValue(r, 5, asText(text(d, "transakciona")));
            s.setValue(r, 6, asText(text(d, "edin")));
        }
        // mes is text: "03" becomes 3 and is marked in column 9. Text that isn't a number converts
        // to 0 and is skipped by the range test, which keeps the write inside the month columns.
        const int m = text(d, "mes").toInt();
        if (m >= 1 && m <= 12)
            s.setValue(r, m + 6, asText(QString::number(m)));
    });
    return book.saveToTemp(QStringLiteral("Prisutnost ") + year() + QStringLiteral(".xlsx"));
}

// The monthly figure is plata_ef plus nad_iznos, less the overtime amount izn1. Pay rows and
// plata5 are summed in separate queries, since joining them before summing could count a pay row
// once per matching plata5 record and overstate the result.
QString PayrollWorkbooks::netSickOvertime()
{
    office::Workbook book;
    office::Sheet& s = book.sheet(1);
    captions(s, 2, 1, {"Kod", "Ime", "Prezime", "Maticen broj"});
    monthCaptions(s, 2, 5);
    widths(s, {8, 12, 15, 13});
    for (int c = 5; c <= 16; ++c)
        s.setColumnWidth(c, 8);
    // Overtime per employee, month and run.
    QHash<QString, Currency> preku;
    Rows over(m_dm.connection(),
              {QStringLiteral("select p.sifra, h.mes, h.kroz, sum(p.izn1) as preku from plata5 p"),
               QStringLiteral("join plata1 h on (h.vrska=p.vrska)"), QStringLiteral("where (h.kcg=:kcg) and (h.aktiven=1)"),
               QStringLiteral("group by p.sifra, h.mes, h.kroz")},
              {{"kcg", kcg()}});
    over.each([&](data::Dataset& d) {
        // The key of employee, month and run has to be built exactly as in the lookup below;
        // otherwise value() finds nothing, returns zero and the overtime stays in the net.
        preku[text(d, "sifra") + u'#' + text(d, "mes") + u'#' + text(d, "kroz")] = amount(d, "preku");
    });
    Rows rows(m_dm.connection(),
              {QStringLiteral("select a.sifra, h.mes, h.kroz, max(r.ime) as ime, max(r.prezime) as prezime,"
                              " max(r.mbroj) as mbroj, sum(a.plata_ef+a.nad_iznos) as efektivna ") + YearRows,
               QStringLiteral("where (h.kcg=:kcg) and (h.aktiven=1)"), QStringLiteral("group by a.sifra, h.mes, h.kroz"),
               QStringLiteral("order by a.sifra, h.mes, h.kroz")},
              {{"kcg", kcg()}});
    // Collects one employee's months, because several runs of a month share a cell: run 1 with
    // 30000 less 2000 overtime and run 2 with 5000 and none give 33000.
    std::map<int, Currency> months;
    int r = 2, last = -1;
    // Writes to row r, so it has to run before r moves to the next employee. At the first record
    // the map is empty and the caption row stays untouched.
    auto flush = [&] {
        for (const auto& [m, v] : months)
            s.setValue(r, m + 4, v.roundToUnits());
        months.clear();
    };
    rows.each([&](data::Dataset& d) {
        if (number(d, "sifra") != last) {
            flush();
            last = number(d, "sifra");
            ++r;
            person(s, r, d);
        }
        const int m = text(d, "mes").toInt();
        if (m >= 1 && m <= 12)
            months[m] += amount(d, "efektivna")
                         - preku.value(text(d, "sifra") + u'#' + text(d, "mes") + u'#' + text(d, "kroz"));
    });
    flush();
    return book.saveToTemp(QStringLiteral("Neto Boled Preku ") + year() + QStringLiteral(".xlsx"));
}

// One line per active payroll; two runs of a month stay on separate lines, told apart by kroz in
// column 2. That column has no caption, so the captions carry explicit column numbers.
QString PayrollWorkbooks::cumulative()
{
    office::Workbook book;
    office::Sheet& s = book.sheet(1);
    const std::pair<int, const char*> heads[] = {{1, "Mesec"},       {3, "Kod"},        {4, "Vraboteni"},
                                                 {5, "Bruto"},       {6, "Пензиско"},   {7, "Здравство"},
                                                 {8, "Доп.здр."},    {9, "Вработување"}, {10, "Персонален"},
                                                 {11, "Ослободување"}, {12, "Ефективна"}};
    for (const auto& [c, t] : heads)
        s.setValue(2, c, QString::fromUtf8(t));
    // count(*) counts pay rows, so an employee with two rows in a payroll counts twice. The
    // contribution sums add both stored parts, such as pio1 and pio2. A payroll without pay rows
    // drops out through the inner join.
    Rows rows(m_dm.connection(),
              {QStringLiteral("select h.vrska, h.godmes, h.kroz, h.vid_pl, count(*) as kolku, sum(a.plata_vkup) as plata_vkup,"
                              " sum(a.pio1+a.pio2) as pio12, sum(a.zdrav1+a.zdrav2) as zdrav12,"
                              " sum(a.dzdrav1+a.dzdrav2) as dzdrav12, sum(a.nevrab1+a.nevrab2) as nevrab12,"
                              " sum(a.persdan) as persdan, sum(a.dosl) as dosl, sum(a.plataef1) as plataef1"
                              " from plata2 a join plata1 h on (h.vrska=a.vrska)"),
               QStringLiteral("where (h.kcg=:kcg) and (h.aktiven=1)"),
               QStringLiteral("group by h.vrska, h.godmes, h.kroz, h.vid_pl"), QStringLiteral("order by h.vrska")},
              {{"kcg", kcg()}});
    int r = 3;
    rows.each([&](data::Dataset& d) {
        s.setValue(r, 1, asText(text(d, "godmes")));
        s.setValue(r, 2, asText(text(d, "kroz")));
        s.setValue(r, 3, asText(text(d, "vid_pl")));
        s.setValue(r, 4, number(d, "kolku"));
        int c = 5;
        for (const char* f : {"plata_vkup", "pio12", "zdrav12", "dzdrav12", "nevrab12", "persdan", "dosl", "plataef1"})
            s.setValue(r, c++, whole(d, f));
        ++r;
    });
    return book.saveToTemp(QStringLiteral("Kumulativ po meseci ") + year() + QStringLiteral(".xlsx"));
}

// Hours of kind 7, months in columns 6 to 17, with column 5 left empty. cas7 isn't filtered, so an
// employee with plata5 records but no leave is listed too, with zeros.
QString PayrollWorkbooks::leave()
{
    office::Workbook book;
    office::Sheet& s = book.sheet(1);
    captions(s, 2, 1, {"Kod", "Ime", "Prezime", "Maticen broj"});
    monthCaptions(s, 2, 6);
    s.setValue(2, 18, QStringLiteral("Vkup"));
    s.setValue(2, 19, QStringLiteral("Dena"));
    widths(s, {8, 12, 15, 13, 18});
    for (int c = 6; c <= 19; ++c)
        s.setColumnWidth(c, 5);
    Rows rows(m_dm.connection(),
              {QStringLiteral("select p.sifra, h.mes, max(r.ime) as ime, max(r.prezime) as prezime, max(r.mbroj) as mbroj,"
                              " sum(p.cas7) as cas7 from plata5 p join plata1 h on (h.vrska=p.vrska)"
                              " left outer join pl_rab r on (r.csifra=p.csifra)"),
               QStringLiteral("where (h.kcg=:kcg) and (h.aktiven=1)"), QStringLiteral("group by p.sifra, h.mes"),
               QStringLiteral("order by p.sifra, h.mes")},
              {{"kcg", kcg()}});
    int r = 2, last = -1;
    // Row 3 gets =sum(F3:Q3) in column R and =R3/8 in S, so 40 hours show as 5 days. The first
    // record calls this while r is still 2, and the guard keeps the formulas out of the caption
    // row.
    auto close = [&] {
        if (r < 3)
            return;
        const QString n = QString::number(r);
        s.setFormula(r, 18, QStringLiteral("=sum(F") + n + QStringLiteral(":Q") + n + u')');
        s.setFormula(r, 19, QStringLiteral("=R") + n + QStringLiteral("/8"));
    };
    rows.each([&](data::Dataset& d) {
        if (number(d, "sifra") != last) {
            close();
            last = number(d, "sifra");
            ++r;
            person(s, r, d);
        }
        const int m = text(d, "mes").toInt();
        if (m >= 1 && m <= 12)
            s.setValue(r, m + 5, whole(d, "cas7"));
    });
    close();
    return book.saveToTemp(QStringLiteral("Odmori ") + year() + QStringLiteral(".xlsx"));
}

// People are collected in memory first, because the year's total decides whether someone is listed
// at all. Payrolls are picked by obvrska 101, as in presence().
QString PayrollWorkbooks::overtime()
{
    office::Workbook book;
    office::Sheet& s = book.sheet(1);
    captions(s, 2, 1, {"Kod", "Ime", "Prezime", "Maticen broj", "Vkupno"});
    monthCaptions(s, 2, 6);
    widths(s, {8, 12, 15, 13, 10});
    for (int c = 6; c <= 17; ++c)
        s.setColumnWidth(c, 4);
    Rows rows(m_dm.connection(),
              {QStringLiteral("select h.mes, a.sifra, max(r.ime) as ime, max(r.prezime) as prezime, max(r.mbroj) as mbroj,"
                              " sum(a.cas_pr) as cas_pr ") + YearRows,
               QStringLiteral("where (h.kcg=:kcg) and (h.obvrska='101')"), QStringLiteral("group by a.sifra, h.mes"),
               QStringLiteral("order by a.sifra, h.mes")},
              {{"kcg", kcg()}});
    struct Person {
        int sifra;
        QString ime, prezime, mbroj;
        Currency total;
        std::map<int, Currency> months;
    };
    QList<Person> people;
    rows.each([&](data::Dataset& d) {
        // Looking at the last person added is enough while the query is ordered by sifra. The
        // braces fill Person by position, so the order of its members matters.
        if (people.isEmpty() || people.last().sifra != number(d, "sifra"))
            people.append({number(d, "sifra"), text(d, "ime"), text(d, "prezime"), text(d, "mbroj"), {}, {}});
        const Currency h = amount(d, "cas_pr");
        people.last().total += h;
        const int m = text(d, "mes").toInt();
        if (m >= 1 && m <= 12)
            people.last().months[m] += h;
    });
    int r = 3;
    for (const Person& p : people) {
        // Below one hour for the year the employee is left out and r isn't advanced, so no gap
        // appears. The test uses unrounded hours: 0.4 and 0.5 in two months make 0.9 and are
        // dropped.
        if (p.total < Currency::fromUnits(1))
            continue;
        s.setValue(r, 1, p.sifra);
        s.setValue(r, 2, p.ime);
        s.setValue(r, 3, p.prezime);
        s.setValue(r, 4, asText(p.mbroj));
        s.setValue(r, 5, p.total.roundToUnits());
        for (const auto& [m, h] : p.months)
            if (h > Currency())
                s.setValue(r, m + 5, h.roundToUnits());
        ++r;
    }
    return book.saveToTemp(QStringLiteral("Prekuvremeni casovi ") + year() + QStringLiteral(".xlsx"));
}

// Covers the payrolls of this knig for the employee on the current Qplata2 row, not limited to the
// open payroll's year. Months run down from row 7, newest first. A deduction's column, from 2 on,
// has its description, firm and batch in rows 3 to 5 and its total in row 6, above the months.
QString PayrollWorkbooks::deductionsCard()
{
    const data::Dataset& row = m_dm.payroll().Qplata2;
    const QString csifra = text(row, "csifra");
    office::Workbook book;
    office::Sheet& s = book.sheet(1);
    s.setValue(1, 2, text(row, "ime") + u' ' + text(row, "prezime"));
    s.setValue(1, 7, m_dm.payroll().clients().clientText(QStringLiteral("cl_ime")));
    for (int r : {1, 3, 6})
        s.rowStyle(r).bold = true;
    for (int c = 2; c <= 10; ++c)
        s.setColumnWidth(c, 12);
    s.setValue(6, 1, QStringLiteral("God-Mes"));
    // Both queries use this same condition, so a month met by the second one already has its row
    // in monthRow. If they differed, a missing month would make value() return 0, which is not a
    // data row.
    const QString from = QStringLiteral(
        " from pl_odbitok2 b join pl_odbitok1 a on (a.vrska2=b.vrska2) join plata1 h on (h.vrska=b.vrska)"
        " where (b.csifra=:csifra) and (h.knig=:knig) and (h.aktiven=1) and (h.obvrska<>'103') and (b.iznos>0)");
    Rows months(m_dm.connection(),
                {QStringLiteral("select distinct h.godina, h.mes, h.godmes") + from, QStringLiteral("order by h.godmes desc")},
                {{"csifra", csifra}, {"knig", m_dm.session().knig}});
    QHash<QString, int> monthRow;
    int r = 7;
    months.each([&](data::Dataset& d) {
        monthRow.insert(text(d, "godmes"), r);
        s.setValue(r++, 1, asText(text(d, "godmes")));
    });
    Rows rows(m_dm.connection(),
              {QStringLiteral("select a.broj, a.opis, a.fir_ime, b.partija, h.godmes, b.iznos") + from,
               QStringLiteral("order by a.broj, b.partija, h.godmes desc")},
              {{"csifra", csifra}, {"knig", m_dm.session().knig}});
    // One column per deduction and batch; two amounts of one month (two
    // payrolls) are added in its cell, as the column's total counts both.
    int col = 1;
    // Starts empty, while a built key contains at least '#', so the first record counts as a
    // change and opens column 2.
    QString key;
    std::map<int, Currency> cells;
    Currency total;
    // Writes to the column still current, so it runs before col moves on. At the first change col
    // is 1, the month labels' column, and the guard keeps a zero total out of row 6. Amounts keep
    // their fractions here instead of being rounded to units.
    auto flush = [&] {
        for (const auto& [row, v] : cells)
            s.setValue(row, col, v.toDouble());
        if (col > 1)
            s.setValue(6, col, total.toDouble());
        cells.clear();
        total = {};
    };
    rows.each([&](data::Dataset& d) {
        const QString k = text(d, "broj") + u'#' + text(d, "partija");
        if (k != key) {
            flush();
            key = k;
            ++col;
            s.setValue(3, col, text(d, "opis"));
            s.setValue(4, col, text(d, "fir_ime"));
            s.setValue(5, col, asText(text(d, "partija")));
        }
        cells[monthRow.value(text(d, "godmes"))] += amount(d, "iznos");
        total += amount(d, "iznos");
    });
    flush();
    return book.saveToTemp(QStringLiteral("Kartica na odbitoci ") + text(row, "sifra") + QStringLiteral(".xlsx"));
}

} // namespace kovra::payrollreports
