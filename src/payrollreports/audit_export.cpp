/*
 * Both exports follow the same path: find a template workbook, run read-only queries on the
 * session's connection, write values at fixed row and column numbers, save, and hand the file to
 * the desktop to open. The yearly export first gathers the fee sums in a hash and then walks the
 * pay rows once, looking each row's fees up by key. The annex runs one query of sums for a single
 * payroll and puts them in six cells. The session and connection are taken from the report module
 * at each call, so the object itself holds just a reference to that module and the optional
 * progress callback.
 */
#include "payrollreports/audit_export.h"

#include "core/paths.h"
#include "data/fields.h"
#include "data/query.h"
#include "data/schema.h"
#include "data/session.h"
#include "office/desktop.h"
#include "office/filenames.h"
#include "office/workbook_template.h"
#include "payroll/dm2_later.h"
#include "payroll/dm2_payroll.h"
#include "payrollreports/dm2_payrollreports.h"
#include "payrollreports/templatefile.h"
#include "shell/clients.h"

#include <QDir>
#include <QHash>

namespace kovra::payrollreports {

using core::Currency;
using data::amount;
using data::number;
using data::text;

AuditExport::AuditExport(Dm2PayrollReports& dm) : m_dm(dm) {}

// The callback may be left unset, in which case progress texts are dropped.
void AuditExport::say(const QString& t)
{
    if (status)
        status(t);
}

// The client name is cut to its first 15 characters. Year 2023, client 12 and the name
// "Abcdefghijklmnopqrs" give "2023 12 Abcdefghijklmno Dulm -bazi - plati.xlsx".
QString AuditExport::exportName(int godina, int client, const QString& clientName)
{
    return QString::number(godina) + u' ' + QString::number(client) + u' ' + clientName.left(15) + u' '
           + QStringLiteral("Dulm -bazi - plati.xlsx");
}

// Returns an empty string before anything is saved or queried when the template isn't found.
// Otherwise it fills the template's first sheet, one line per pay row, and returns the path of the
// new file, leaving the template as it was.
QString AuditExport::Label81Click()
{
    const QString path = templateFile(data::templatesDir(), QStringLiteral("Dulm -bazi - plati"));
    if (path.isEmpty())
        return {};
    say(QStringLiteral("Експорт во ексцел фајл"));
    // Called ahead of the queries because they read the tables, not the open datasets: whatever
    // this call writes must be there before they run.
    m_dm.payroll().snimi_plata();
    const data::Session s = m_dm.session();
    data::Connection& conn = m_dm.connection();
    const QString kcg = s.kcg();
    office::WorkbookTemplate book = office::WorkbookTemplate::open(path);
    const QString sheet = book.sheetNames().value(0);

    // The trade-union fees of each pay row.
    QHash<QString, Currency> union_;
    {
        data::Query q;
        q.setConnection(&conn);
        q.setReadOnly(true);
        // One sum per vrska, csifra and brpri, taken from the positive amounts whose pl_odbitok1
        // row has sind=1. The filter on h matches that of the main query below, so both cover the
        // same active payrolls.
        q.setSql(QStringList{QStringLiteral("select b.vrska, b.csifra, b.brpri, sum(b.iznos) as sind from pl_odbitok2 b"),
                             QStringLiteral("join pl_odbitok1 a on (a.vrska2=b.vrska2)"),
                             QStringLiteral("join plata1 h on (h.vrska=b.vrska)"),
                             QStringLiteral("where (h.kcg=:kcg) and (h.aktiven=1) and (a.sind=1) and (b.iznos>0)"),
                             QStringLiteral("group by b.vrska, b.csifra, b.brpri")});
        data::reopen(q, {{"kcg", kcg}});
        data::eachRow(q, [&](data::Dataset& d) {
            // The key is the three grouping values joined with a bar. The lookup in the row loop
            // builds it the same way, and the two must stay identical or the fees silently come
            // out as zero.
            union_.insert(text(d, "vrska") + u'|' + text(d, "csifra") + u'|' + text(d, "brpri"), amount(d, "sind"));
        });
    }
    data::Query rows;
    rows.setConnection(&conn);
    rows.setReadOnly(true);
    // The left joins keep a pay row that has no employee or no plata5 row. Of several plata5 rows
    // with the same vrska2 the one with the lowest idplata5 is joined, so a pay row is not
    // repeated, and coalesce turns the missing hours and amounts into 0.
    rows.setSql(QStringList{
        QStringLiteral("select h.mes, h.godmes as hgodmes, h.kroz, h.obvrska, a.*, r.mbroj, r.ime, r.prezime,"
                       " r.rabotno_mesto, r.stepensp, r.bod, coalesce(p.cas0,0) as p_cas0, coalesce(p.izn0,0) as p_izn0,"
                       " coalesce(p.cas1,0) as p_cas1, coalesce(p.izn1,0) as p_izn1, coalesce(p.cas3,0) as p_cas3,"
                       " coalesce(p.izn3,0) as p_izn3, coalesce(p.cas4,0) as p_cas4, coalesce(p.izn4,0) as p_izn4,"
                       " coalesce(p.cas5,0) as p_cas5, coalesce(p.izn5,0) as p_izn5"
                       " from plata1 h join plata2 a on (a.vrska=h.vrska)"),
        QStringLiteral("left outer join pl_rab r on (r.csifra=a.csifra)"),
        QStringLiteral("left outer join plata5 p on (p.idplata5=(select min(q.idplata5) from plata5 q where q.vrska2=a.vrska2))"),
        QStringLiteral("where (h.kcg=:kcg) and (h.aktiven=1)"),
        QStringLiteral("order by h.vrska, a.sifra, a.brpri, a.idplata2")});
    data::reopen(rows, {{"kcg", kcg}});
    // Data starts in sheet row 3; rows 1 and 2 keep what the template has in them.
    int r = 3;
    const int count = rows.recordCount();
    // Captures r by reference, so it writes to the row the loop has reached.
    auto put = [&](int col, const QVariant& v) { book.setValue(sheet, r, col, v); };
    auto money = [&](const data::Dataset& d, const char* f) { return amount(d, f).toDouble(); };
    data::eachRow(rows, [&](data::Dataset& d) {
        put(1, text(d, "mes"));
        put(2, number(d, "sifra"));
        // The apostrophe in front keeps the value from being taken for a number, which would lose
        // leading zeros.
        put(3, u'\'' + text(d, "mbroj"));
        put(4, text(d, "ime") + u' ' + text(d, "prezime"));
        put(5, text(d, "rabotno_mesto"));
        put(6, text(d, "stepensp"));
        put(7, money(d, "bod"));
        // Pairs of target column and source field, hours and amounts mixed. The columns are the
        // template's, so a change there has to be followed here.
        const std::pair<int, const char*> hours[] = {{8, "p_cas0"},  {9, "p_izn0"},  {10, "p_cas4"}, {11, "p_izn4"},
                                                     {12, "p_cas3"}, {13, "p_izn3"}, {27, "plata_staz"},
                                                     {28, "p_cas5"}, {29, "p_izn5"}, {31, "plata_plus"},
                                                     {33, "p_cas1"}, {34, "p_izn1"}};
        for (const auto& [c, f] : hours)
            put(c, money(d, f));
        const Currency proc = amount(d, "nad_proc");
        // The overtime hours and amount go to a pair of columns picked by the rate: 70 to columns
        // 16 and 17, 80 to 18 and 19, 90 to 20 and 21. With another rate none of the six is
        // written.
        for (const auto& [p, c] : {std::pair{70, 16}, {80, 18}, {90, 20}})
            if (proc == Currency::fromUnits(p)) {
                put(c, money(d, "nad_cas"));
                put(c + 1, money(d, "nad_iznos"));
            }
        const QString drug = text(d, "sif_drug").trimmed();
        // Code 128 goes to columns 22 and 23, other codes that begin with 1 to 24 and 25. As 128
        // begins with 1 too, it has to be told apart first. Any other code, or none, writes
        // nothing.
        if (drug == u"128" || drug.startsWith(u'1')) {
            const int c = drug == u"128" ? 22 : 24;
            put(c, money(d, "cas_drug"));
            put(c + 1, money(d, "osn_drug"));
        }
        const std::pair<int, const char*> amounts[] = {
            {37, "plata_vkup"}, {38, "dosl"},    {40, "persdan"}, {41, "pio1"},    {42, "pio2"},
            {43, "zdrav1"},     {44, "zdrav2"},  {45, "nevrab1"}, {46, "nevrab2"}, {47, "dzdrav1"},
            {48, "dzdrav2"},    {49, "plataef1"}, {54, "zaisplata"}};
        for (const auto& [c, f] : amounts)
            put(c, money(d, f));
        // A row without fees gets the hash's default, a zero amount.
        const Currency fees =
            union_.value(text(d, "vrska") + u'|' + text(d, "csifra") + u'|' + text(d, "brpri"));
        put(51, fees.toDouble());
        // The deductions without the fees already shown in column 51: with zadrski 500 and fees
        // 120, column 51 gets 120 and this one 380.
        put(53, (amount(d, "zadrski") - fees).toDouble());
        put(55, text(d, "hgodmes") + u' ' + text(d, "kroz"));
        if (text(d, "obvrska") != u"101")
            put(56, text(d, "obvrska"));
        ++r;
        // r has already moved on, so r - 3 is the number of rows written. The text first appears
        // after row 500 and then after each further 500.
        if ((r - 3) % 500 == 0)
            say(QStringLiteral("Експорт во ексцел фајл: %1 од %2").arg(r - 3).arg(count));
    });
    // The folder may not exist yet, and saving needs it.
    QDir().mkpath(core::paths::tempDir());
    const QString target = office::pathUnder(
        core::paths::tempDir(), exportName(s.godina, s.client, m_dm.payroll().clients().clientText(QStringLiteral("cl_ime"))));
    book.saveAs(target);
    office::Desktop::instance().openFile(target);
    say(target);
    return target;
}

// Fills the client's workbook from one payroll. With `later` set, the month, the key and the sums
// come from its datasets and platan2, otherwise from the payroll module and plata2. Returns an
// empty string, with nothing saved, when the workbook isn't found.
QString AuditExport::Button28Click(const QString& box, payroll::Dm2LaterPayroll* later)
{
    const data::Session s = m_dm.session();
    const QString path = templateFile(clientTemplateFolder(s.client, box), QStringLiteral("Prilog6"));
    if (path.isEmpty())
        return {};
    // Needed just for the first kind of payroll, whose sums are read from plata2 further down;
    // with `later` given it is skipped.
    if (!later)
        m_dm.payroll().snimi_plata();
    const QString sheet = QStringLiteral("Sheet1");
    shell::Dm1Clients& clients = m_dm.payroll().clients();
    office::WorkbookTemplate book = office::WorkbookTemplate::open(path);
    const QString godmes = later ? text(later->Qplatan1, "godmes") : text(m_dm.payroll().Qplata1, "godmes");
    book.setValue(sheet, 5, 3, godmes);
    book.setValue(sheet, 7, 3, clients.clientText(QStringLiteral("prg_tris")));
    book.setValue(sheet, 9, 3, clients.clientText(QStringLiteral("cl_ime")));
    book.setValue(sheet, 26, 6, clients.clientText(QStringLiteral("upravitel")));
    // These sheet rows double as the column names of the sums: row 15 takes c15, row 18 takes c18.
    // Row 17 is not among them and keeps its content. A new row needs an alias of the same number
    // in both queries.
    const int amountRows[] = {15, 16, 18, 19, 20, 21};
    for (int row : amountRows)
        book.setValue(sheet, row, 7, 0);
    data::Query sums;
    sums.setConnection(&m_dm.connection());
    sums.setReadOnly(true);
    // The payroll's sums; the XML era names them its own way.
    if (later)
        sums.setSql(QStringList{QStringLiteral("select sum(neto) as c15, sum(pdn) as c16, sum(pio+dpio) as c18,"
                                               " sum(fzo+dfzo) as c19, sum(pvrd+dpovrd) as c20, sum(vrab+dvrab) as c21"
                                               " from platan2"),
                                QStringLiteral("where vrska=:vrska")});
    else
        sums.setSql(QStringList{QStringLiteral("select sum(plataef1) as c15, sum(persdan) as c16, sum(pio1+pio2) as c18,"
                                               " sum(zdrav1+zdrav2) as c19, sum(dzdrav1+dzdrav2) as c20,"
                                               " sum(nevrab1+nevrab2) as c21 from plata2"),
                                QStringLiteral("where vrska=:vrska")});
    // The key has to come from the same payroll that chose the query, since the two tables are
    // keyed by different documents.
    data::reopen(sums, {{"vrska", later ? text(later->Qplatan1, "vrska") : text(m_dm.payroll().Qplata1, "vrska")}});
    for (int row : amountRows)
        book.setValue(sheet, row, 7, amount(sums, (QByteArray("c") + QByteArray::number(row)).constData()).toDouble());
    // Written back over the workbook it was read from, so the next run starts from this run's
    // values.
    saveInPlace(book, path);
    office::Desktop::instance().openFile(path);
    return path;
}

} // namespace kovra::payrollreports
