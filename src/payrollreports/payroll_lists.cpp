/*
 * Produces the payroll lists as printed reports through prepare() and, for the signature and
 * contributions lists, as workbooks through workbook(). Both call snimi_plata() first and then
 * reopen the queries they need for the current header's vrska. The queries live in shared data
 * modules, so they are reopened before being bound or walked. For the summary, fillSummary()
 * gathers totals and rows, summaryStatement() does the arithmetic without touching the database,
 * and the results go to the layout through the Mtemp row.
 */
#include "payrollreports/payroll_lists.h"

#include "data/fields.h"
#include "ledger/reports/reps.h"
#include "office/workbook.h"
#include "payroll/dm2_payroll.h"
#include "payroll/exact.h"
#include "payrollreports/dm2_payrolllists.h"
#include "payrollreports/dm2_payslips.h"
#include "report/dataset_source.h"
#include "report/layout.h"
#include "report/report.h"
#include "shell/clients.h"
#include "shell/dm1shell.h"

namespace kovra::payrollreports {

using core::Currency;
using data::F;
using payroll::Exact;

namespace {

// The client's fields the layouts print.
const char* const ClientFields[] = {"cl_ime", "cl_mesto", "cl_edb", "cl_adresa", "vid", "upravitel"};

// Each cell is rounded on its own, so adding up a column can differ from a total rounded once:
// 10.4 twice gives 20 in the cells, while 20.8 gives 21.
qint64 units(const data::Dataset& ds, const char* field) { return data::amount(ds, field).roundToUnits(); }

} // namespace

// The name serves as the layout's file name under payrollreports/, as the name given to the report
// form and as the preview's name, so a change here must be matched by the XML file.
QString layoutName(PayrollList list)
{
    switch (list) {
    case PayrollList::Signature:
        return QStringLiteral("frxRpl_lista1");
    case PayrollList::Contributions:
        return QStringLiteral("frxRpl_prid");
    case PayrollList::Summary:
        return QStringLiteral("frxRQzbirnaplata1");
    case PayrollList::Cumulative:
        return QStringLiteral("frxRQkumulativ1");
    case PayrollList::PerUnit:
        return QStringLiteral("frxRQkumulativ3");
    case PayrollList::Declaration:
        return QStringLiteral("frxRQkumulativ1a");
    }
    return {};
}

// Fills izn 1 to 6 with the net split by kind, 9 to 16 with counts and exemptions per employee,
// and 17 to 19 with closing figures; 0, 7 and 8 stay 0. Rows of one employee code must be
// adjacent, because a code that returns after another one is counted again.
std::array<qint64, 20> summaryStatement(const SummaryTotals& totals, const QList<SummaryRow>& rowsByCode)
{
    std::array<qint64, 20> izn{};
    const bool grossAbove0 = totals.gross > Currency();
    // net / gross x amount, kept as one fraction and rounded once.
    auto share = [&](Currency amount) {
        // With net 600, gross 1000 and an amount of 250 the share is 150. A gross of 0 or less
        // gives 0, which also avoids the division by zero.
        return grossAbove0 ? (Exact(totals.net) * Exact(amount) / Exact(totals.gross)).round() : 0;
    };
    // izn 2 takes its share from kind 1, while 3 to 6 take the kind of their own number. Kinds 0,
    // 2 and 7 to 9 get no line of their own and remain in izn 1.
    for (int kind = 2; kind <= 6; ++kind)
        izn[size_t(kind)] = share(totals.kinds[size_t(kind == 2 ? 1 : kind)]);
    const qint64 net = totals.net.roundToUnits();
    izn[1] = net - izn[2] - izn[3] - izn[4] - izn[5] - izn[6];

    Currency officials;
    // The index moves only in the inner loop, which takes at least the row it starts on, so the
    // outer loop always ends. An employee with several rows is thus judged by the sum of them.
    for (qsizetype i = 0; i < rowsByCode.size();) {
        const int sifra = rowsByCode[i].sifra;
        Currency exemption, gross;
        for (; i < rowsByCode.size() && rowsByCode[i].sifra == sifra; ++i) {
            const SummaryRow& r = rowsByCode[i];
            exemption += r.dosl;
            gross += r.plata_vkup;
            // Kept unrounded across all employees and rounded once after the loop.
            if (r.edin == u"001")
                officials += r.plataef1;
        }
        ++izn[9];
        if (gross > Currency())
            ++izn[10];
        const qint64 amount = exemption.roundToUnits();
        // The exact sum is compared, not the rounded one, and equality counts as the full
        // exemption. With a monthly exemption of 8000, rows of 5000 and 3000 go to 13 and 14,
        // while 7999.60 goes to 15 although it adds 8000 to 16.
        if (exemption < totals.monthlyExemption) {
            ++izn[15];
            izn[16] += amount;
        } else {
            ++izn[13];
            izn[14] += amount;
        }
        if (exemption > Currency())
            ++izn[11];
        // The same rounded amount went to 14 or 16, so 12 equals the sum of those two.
        izn[12] += amount;
    }
    izn[18] = officials.roundToUnits();
    izn[17] = izn[1] - izn[18];
    izn[19] = net + totals.tax.roundToUnits();
    return izn;
}

PayrollLists::PayrollLists(Dm2PayrollLists& dm, Dm2Payslips& slips, payroll::Dm2Payroll& payroll)
    : m_dm(dm), m_slips(slips), m_payroll(payroll)
{
}

QString PayrollLists::operatorName()
{
    const data::Session s = m_slips.shell().activation.current();
    return m_dm.connection()
        .scalar("select user_ime from users where (knig=?) and (user_id=?)", {s.knig, s.userId})
        .toString()
        .trimmed();
}

// Qisp_list2 with codes 1 to 99999 and the unit of "За деловна единица".
void PayrollLists::openRows()
{
    // A chosen unit is both ends of the range and selects itself alone; no unit opens the range
    // from the empty text up to "zzzz".
    const QString unit = unitFilter();
    data::reopen(m_slips.Qisp_list2, {{"vrska", data::text(m_payroll.Qplata1, "vrska")},
                                     {"s1", 1},
                                     {"s2", 99999},
                                     {"e1", unit},
                                     {"e2", unit.isEmpty() ? QStringLiteral("zzzz") : unit}});
}

void PayrollLists::fillSummary()
{
    ledger::Tf_reps& reps = *ledger::f_reps;
    SummaryTotals totals;
    // Reads the queries as they stand: prepare() must have reopened Qkumulativ1, Qkumulativ5 and
    // Qplata2c and started the Mtemp row.
    totals.net = data::amount(m_dm.Qkumulativ1, "plataef1");
    totals.gross = data::amount(m_dm.Qkumulativ1, "plata_vkup");
    totals.tax = data::amount(m_dm.Qkumulativ1, "persdan");
    for (int k = 0; k < 10; ++k)
        totals.kinds[size_t(k)] = data::amount(m_dm.Qkumulativ5, QStringLiteral("izn%1").arg(k).toLatin1().constData());
    // Without a parameter row the monthly exemption is 0, and every employee whose exemption is
    // not negative then counts as having it in full.
    totals.monthlyExemption = data::hasRows(m_payroll.Qpl_mpar) ? data::amount(m_payroll.Qpl_mpar, "dosl") : Currency();
    QList<SummaryRow> rows;
    // The rows are passed on in the query's order, which has to keep each sifra together for
    // summaryStatement().
    data::eachRow(m_dm.Qplata2c, [&](data::Dataset& ds) {
        rows << SummaryRow{data::number(ds, "sifra"), data::text(ds, "edin"), data::amount(ds, "dosl"),
                           data::amount(ds, "plata_vkup"), data::amount(ds, "plataef1")};
    });
    const std::array<qint64, 20> izn = summaryStatement(totals, rows);
    for (int i = 1; i <= 19; ++i)
        F(reps.Mtemp, QStringLiteral("izn%1").arg(i).toLatin1().constData())->setAsLargeInt(izn[size_t(i)]);
    F(reps.Mtemp, "opis1")->setAsString(QString::number(totals.monthlyExemption.roundToUnits()));
}

report::PreparedReport PayrollLists::prepare(PayrollList list)
{
    // Comes before any query is opened, so that the lists read the payroll as this call leaves it.
    m_payroll.snimi_plata();
    const data::Query& header = m_payroll.Qplata1;
    const QString vrska = data::text(header, "vrska");
    const QString name = layoutName(list);
    report::Report rep(report::Layout::load(report::Layout::filePath(QStringLiteral("payrollreports/") + name + QStringLiteral(".xml"))));
    ledger::Tf_reps& reps = *ledger::f_reps;
    // Started before the switch because fillSummary() writes its lines into this row.
    reps.newHeaderRow();

    switch (list) {
    case PayrollList::Signature:
        openRows();
        report::bindDataset(rep, QStringLiteral("Qisp_list2"), m_slips.Qisp_list2);
        break;
    case PayrollList::Contributions:
        // This layout needs two sources: the employees' rows and the sums that the workbook also
        // prints below them.
        data::reopen(m_dm.Qpl_kumsif, {{"vrska", vrska}});
        openRows();
        report::bindDataset(rep, QStringLiteral("Qisp_list2"), m_slips.Qisp_list2);
        report::bindDataset(rep, QStringLiteral("Qpl_kumsif"), m_dm.Qpl_kumsif);
        break;
    case PayrollList::Summary:
        // Only Qkumulativ1 is bound to the layout; the other two are opened for fillSummary(), so
        // this loop must stay ahead of it.
        for (data::Query* q : {&m_dm.Qkumulativ1, &m_dm.Qkumulativ5, &m_dm.Qplata2c})
            data::reopen(*q, {{"vrska", vrska}});
        fillSummary();
        report::bindDataset(rep, QStringLiteral("Qkumulativ1"), m_dm.Qkumulativ1);
        break;
    // Both lists use the same four queries and differ only in the layout loaded above.
    case PayrollList::Cumulative:
    case PayrollList::Declaration:
        for (data::Query* q : {&m_dm.Qkumulativ1, &m_dm.Qnadomest1, &m_dm.Qnadomest2, &m_dm.Qpl_odbitok3})
            data::reopen(*q, {{"vrska", vrska}});
        // Each query is bound under its object name, so renaming the object breaks the link with
        // the layout.
        for (data::Query* q : {&m_dm.Qkumulativ1, &m_dm.Qnadomest1, &m_dm.Qnadomest2, &m_dm.Qpl_odbitok3})
            report::bindDataset(rep, q->objectName(), *q);
        break;
    case PayrollList::PerUnit: {
        const QString unit = unitFilter();
        data::reopen(m_dm.Qkumulativ3,
                     {{"vrska", vrska}, {"e1", unit}, {"e2", unit.isEmpty() ? QStringLiteral("zzzz") : unit}});
        report::bindDataset(rep, QStringLiteral("Qkumulativ3"), m_dm.Qkumulativ3);
        break;
    }
    }

    shell::Dm1Clients& clients = m_payroll.clients();
    for (const char* f : ClientFields)
        rep.setVariable(QLatin1String(f), clients.clientText(QLatin1String(f)));
    for (const char* f : {"godmes", "kroz", "obvrska"})
        rep.setVariable(QLatin1String(f), data::text(header, f));
    // Passed as a date, unlike the header texts above, so the value reaches the layout
    // unformatted.
    rep.setVariable(QStringLiteral("datapresm"), F(header, "datapresm")->asDate());
    rep.setVariable(QStringLiteral("denovi"),
                    data::hasRows(m_payroll.Qpl_mpar) ? data::number(m_payroll.Qpl_mpar, "denovi") : 0);
    rep.setVariable(QStringLiteral("operator"), operatorName());
    ledger::ReportTitle title;
    title.klient = clients.clientText(QStringLiteral("cl_ime"));
    title.godina = data::number(header, "godina");
    title.dataprint = clients.clientFlag(QStringLiteral("dataprint")) == 1;
    // The summary's empty translator is set after this call and before the pages are made, so it
    // is the one in force when they are.
    reps.prepare(rep, name, title);
    // The summary statement prints as the payroll office drew it.
    if (list == PayrollList::Summary)
        rep.setTranslator({});
    return rep.prepare();
}

QString PayrollLists::workbook(PayrollList list)
{
    m_payroll.snimi_plata();
    const QString vrska = data::text(m_payroll.Qplata1, "vrska");
    const QString godmes = data::text(m_payroll.Qplata1, "godmes");
    office::Workbook book;
    office::Sheet& sheet = book.sheet(1);
    data::Query& rows = m_slips.Qisp_list2;
    // The same rows and unit filter as the printed list, so workbook and print cover the same
    // employees.
    openRows();
    if (list == PayrollList::Signature) {
        const char* const captions[] = {"Kod",        "Ime",        "Prezime",      "Po bodovi", "Minat trud",
                                        "Dodatok",    "Bruto plata", "Pridonesi",   "Personalen", "Efektivna plata",
                                        "Boleduvanje", "Zadrski",   "Za isplata",   "Edin",       "Delovna edinica"};
        // Captions stand in row 2 and the employees start in row 3; row 1 stays empty.
        for (int c = 0; c < 15; ++c)
            sheet.setValue(2, c + 1, QString::fromUtf8(captions[c]));
        // The order must follow captions 4 to 13, since the field's position alone decides its
        // column.
        const char* const amounts[] = {"plata_bod", "plata_staz", "plata_plus", "plata_vkup", "vk_odbit", "persdan",
                                       "plata_ef",  "nad_iznos",  "zadrski",    "zaisplata"};
        int r = 3;
        data::eachRow(rows, [&](data::Dataset& ds) {
            sheet.setValue(r, 1, data::number(ds, "sifra"));
            sheet.setValue(r, 2, data::text(ds, "ime"));
            sheet.setValue(r, 3, data::text(ds, "prezime"));
            for (int c = 0; c < 10; ++c)
                sheet.setValue(r, 4 + c, units(ds, amounts[c]));
            // The apostrophe is the spreadsheet mark for text, put before codes such as 001 whose
            // leading zeros matter.
            sheet.setValue(r, 14, u'\'' + data::text(ds, "redin"));
            sheet.setValue(r, 15, data::text(ds, "opis_edin"));
            ++r;
        });
        return book.saveToTemp(QStringLiteral("Lista za potpis ") + godmes + QStringLiteral(".xlsx"));
    }

    data::reopen(m_dm.Qpl_kumsif, {{"vrska", vrska}});
    const char* const captions[] = {"Р.б.",          "Код",          "Име",        "Презиме",         "Бруто плата",
                                    "ПИО",           "Здравство",    "Вработување", "Доп. здравство", "Вкупно придонеси",
                                    "Дан.осл.",      "Перс.данок",   "Ефективна плата", "Задршки",    "За исплата",
                                    "Код",           "Статус"};
    // Writes the captions from a given column to the last. It is called once for the whole table
    // and once from column 5 for the sums, which share the amount columns.
    auto headerRow = [&](int r, int from) {
        for (int c = from; c <= 17; ++c)
            sheet.setValue(r, c, QString::fromUtf8(captions[c - 1]));
    };
    headerRow(2, 1);
    for (const int c : {1, 2, 16})
        sheet.setColumnWidth(c, 4);
    sheet.setColumnWidth(3, 10);
    sheet.setColumnWidth(4, 15);
    for (int c = 5; c <= 15; ++c)
        sheet.setColumnWidth(c, 10);
    // Eleven fields for columns 5 to 15, in the order of the captions. Both Qisp_list2 and
    // Qpl_kumsif must supply all of them, as well as sif_drug.
    const char* const sums[] = {"plata_vkup", "pio12",   "zdrav12", "nevrab12", "dzdrav12", "vk_odbit",
                                "dosl",       "persdan", "plataef1", "zadrski", "zaisplata"};
    // The amounts and the other-payer code; a disabled employee's code marked.
    auto amounts = [&](int r, data::Dataset& ds) {
        for (int c = 0; c < 11; ++c)
            sheet.setValue(r, 5 + c, units(ds, sums[c]));
        const QString code = data::text(ds, "sif_drug");
        sheet.setValue(r, 16, code);
        if (code == u"247")
            sheet.setValue(r, 17, QStringLiteral("инвалид"));
    };
    int r = 3;
    data::eachRow(rows, [&](data::Dataset& ds) {
        // The running number comes from the row: the first employee, in row 3, gets 1.
        sheet.setValue(r, 1, r - 2);
        sheet.setValue(r, 2, data::number(ds, "sifra"));
        sheet.setValue(r, 3, data::text(ds, "ime"));
        sheet.setValue(r, 4, data::text(ds, "prezime"));
        // The lambda gets the current row and r moves on afterwards, so this has to be the last
        // write for the employee.
        amounts(r++, ds);
    });
    // Leaves one empty row between the tables. With two employees in rows 3 and 4, the second
    // header goes to row 6 and the sums start in row 7.
    ++r;
    sheet.setValue(r, 4, QStringLiteral("Број раб."));
    headerRow(r++, 5);
    data::eachRow(m_dm.Qpl_kumsif, [&](data::Dataset& ds) {
        // The number of employees stands in column 4, under the caption written just above,
        // because the sums have no name to show there.
        sheet.setValue(r, 4, data::number(ds, "kolku"));
        amounts(r++, ds);
    });
    return book.saveToTemp(QStringLiteral("Pridonesi ") + godmes + QStringLiteral(".xlsx"));
}

void PayrollLists::show(PayrollList list, bool excel)
{
    // Only these two lists have a workbook; for the others the excel flag changes nothing and the
    // preview opens.
    if (excel && (list == PayrollList::Signature || list == PayrollList::Contributions)) {
        workbook(list);
        return;
    }
    ledger::f_reps->showPreview(prepare(list), layoutName(list));
}

} // namespace kovra::payrollreports
