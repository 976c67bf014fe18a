/*
 * Runs the shop's review queries for a chosen shop and period and turns them into prepared reports
 * or workbooks. A review method opens its queries, mostly through open, and fills the shared Mtemp
 * header row; the matching print method later binds those same datasets through prepare. The
 * review must therefore run before its print, with no other review in between that reopens the
 * same query or rewrites Mtemp. The workbook methods open their query themselves and leave Mtemp
 * alone. ledger::f_reps must exist before a review or a print is called, as it is used unchecked.
 */
#include "retail/reviews.h"

#include "core/formats.h"
#include "data/fields.h"
#include "goods/dm1_goods.h"
#include "goods/reports/dm1_goods_reports.h"
#include "ledger/reports/reps.h"
#include "report/dataset_source.h"
#include "report/report.h"
#include "retail/dm1_retail.h"
#include "shell/clients.h"
#include "shell/dm1shell.h"
#include "shell/glaven0.h"
#include "shell/translation.h"

#include <QHash>

namespace kovra::retail {

using core::Currency;
using data::F;
using data::Query;

namespace {

// Without a loaded translation the text comes back unchanged.
QString translated(const QString& text)
{
    return shell::Glaven0 && shell::Glaven0->translation ? shell::Glaven0->translation->Prevedi(text) : text;
}

// Whole units, halves to the even neighbour.
qint64 whole(const Currency& c)
{
    return c.roundToUnits();
}

// The first rows of a review's workbook: the title with the shop, the
// period, the translated column headings in row 4.
void workbookHeading(office::Sheet& sheet, const QString& title, const ReviewChoice& c, const QList<double>& widths,
                     const QStringList& headings)
{
    // Sheet columns count from 1 and the lists from 0. There may be fewer widths than headings;
    // the remaining columns are then left as they are.
    for (int i = 0; i < widths.size(); ++i)
        sheet.setColumnWidth(i + 1, widths.at(i));
    sheet.setValue(1, 2, title + c.shop + u' ' + c.shopName);
    sheet.setValue(1, 3, c.shop);
    sheet.setValue(1, 4, c.shopName);
    sheet.setValue(2, 2, QStringLiteral("'") + c.d1Text + QStringLiteral("  ") + c.d2Text);
    for (int i = 0; i < headings.size(); ++i)
        sheet.setValue(4, i + 1, translated(headings.at(i)));
    sheet.rowStyle(4).bold = true;
    sheet.style(1, 1).bold = true;
}

} // namespace

RetailReviews::RetailReviews(data::Connection& conn, shell::Dm1Shell& shell, Dm1Retail& retail, goods::Dm1Goods& goods,
                             goods::Dm1GoodsReports& reports)
    : m_conn(conn), m_shell(shell), m_retail(retail), m_goods(goods), m_reports(reports)
{
}

// Text that is not a whole number reads as 0, the same as a typed "0": " 2 " gives 2, "Каса 2"
// gives 0.
int RetailReviews::tillOf(const QString& text)
{
    bool ok = false;
    const int till = text.trimmed().toInt(&ok);
    return ok ? till : 0;
}

// The row is left unposted so that the caller can add its own fields; the caller then posts it.
void RetailReviews::header(const QString& opis2)
{
    ledger::Tf_reps& reps = *ledger::f_reps;
    reps.newHeaderRow();
    F(reps.Mtemp, "opis2")->setAsString(opis2);
}

// Closes the query, sets the parameters and opens it again, so repeated calls read fresh rows. The
// dataset must really be a Query, since the cast is not checked. With oneDay the day goes into the
// single parameter "data" and d1 is ignored; otherwise d1 and d2 form the period. The two flags
// have to match the parameters the query declares.
void RetailReviews::open(data::Dataset& ds, const ReviewChoice& c, const QDate& d1, const QDate& d2, bool withBills,
                         bool oneDay)
{
    auto& q = static_cast<Query&>(ds);
    q.close();
    q.setParam(QStringLiteral("kcg"), m_shell.scope().kcg());
    q.setParam(QStringLiteral("mag"), c.shop);
    if (oneDay)
        q.setParam(QStringLiteral("data"), d2);
    else {
        q.setParam(QStringLiteral("d1"), d1);
        q.setParam(QStringLiteral("d2"), d2);
    }
    if (withBills)
        q.setParam(QStringLiteral("dalifisk"), c.dalifisk());
    q.open();
}

// A review of one day: the end date d2 counts and d1 is not used.
void RetailReviews::dayLines(const ReviewChoice& c)
{
    open(m_retail.Qprdata2, c, c.d2, c.d2, true, true);
    header(c.d2Text);
    ledger::f_reps->Mtemp.post();
}

office::Workbook RetailReviews::dayLinesWorkbook(const ReviewChoice& c)
{
    if (progress)
        progress(QStringLiteral("Експорт во ексцел фајл"));
    // Opened here again, so the export does not depend on dayLines having run.
    open(m_retail.Qprdata2, c, c.d2, c.d2, true, true);
    office::Workbook wb;
    office::Sheet& sheet = wb.sheet();
    workbookHeading(sheet, QStringLiteral("Дневна продажба за продавница "), c, {5, 15, 15, 10, 10, 10, 20},
                    {QStringLiteral("Блок"), QStringLiteral("Време"), QStringLiteral("Продавач"), QStringLiteral("Каса"),
                     QStringLiteral("Смена"), QStringLiteral("Код"), QStringLiteral("Опис на артиклот"),
                     QStringLiteral("ем"), QStringLiteral("Кол.излез"), QStringLiteral("Цена"),
                     QStringLiteral("рабат"), QStringLiteral("Цена2"), QStringLiteral("Износ")});
    Query& q = m_retail.Qprdata2;
    // Rows 1 to 4 hold the heading, so data starts in row 5.
    int row = 5;
    for (q.first(); !q.eof(); q.next()) {
        // Lines without an item code are left out; row moves on after a written line, so no blank
        // rows appear.
        if (F(q, "itemno")->asString().trimmed().isEmpty())
            continue;
        // The thirteen cells follow the order of the headings above, so a column added or moved in
        // one list must change in the other. The leading apostrophe is the usual spreadsheet mark
        // for text, as codes may look like numbers.
        const QVariantList cells{F(q, "pblok")->asInteger(),
                                 F(q, "vreme1")->asDateTime().time().toString(QStringLiteral("HH:mm:ss")),
                                 F(q, "user_ime")->asString(),
                                 F(q, "kasa2")->asInteger(),
                                 F(q, "smena")->asInteger(),
                                 QStringLiteral("'") + F(q, "itemno")->asString(),
                                 QStringLiteral("'") + F(q, "opis_item")->asString(),
                                 F(q, "em")->asString(),
                                 F(q, "kol0")->asCurrency().toDouble(),
                                 F(q, "staracena")->asCurrency().toDouble(),
                                 F(q, "rabatp")->asCurrency().toDouble(),
                                 F(q, "cena3")->asCurrency().toDouble(),
                                 F(q, "iznos3")->asCurrency().toDouble()};
        for (int i = 0; i < cells.size(); ++i)
            sheet.setValue(row, i + 1, cells.at(i));
        ++row;
    }
    return wb;
}

void RetailReviews::dayBills(const ReviewChoice& c)
{
    open(m_retail.Qprdata3, c, c.d2, c.d2, true, true);
    // This query takes a period, so the single day is passed as both its ends, unlike the two
    // opened with oneDay.
    open(m_retail.Qprdata4, c, c.d2, c.d2, true);
    open(m_retail.Qprdata2, c, c.d2, c.d2, true, true);
    qint64 goodsTotal = 0, services = 0;
    Query& q = m_retail.Qprdata2;
    // A line with usluga = 1 adds to the services, the rest to the goods. Rounding comes before
    // adding: two lines of 10.40 make 20, while rounding their sum would make 21.
    for (q.first(); !q.eof(); q.next())
        (F(q, "usluga")->asInteger() == 1 ? services : goodsTotal) += whole(F(q, "iznos3")->asCurrency());
    header(c.d2Text);
    F(ledger::f_reps->Mtemp, "izn1")->setAsLargeInt(goodsTotal);
    F(ledger::f_reps->Mtemp, "izn2")->setAsLargeInt(services);
    ledger::f_reps->Mtemp.post();
}

// Condenses the rows of Qprdata into one row a day in Mvlezizlez. That table belongs to the goods
// module and is emptied first, so its previous content is lost.
void RetailReviews::movements(const ReviewChoice& c)
{
    data::MemTable& m = m_goods.Mvlezizlez;
    m.emptyTable();
    open(m_retail.Qprdata4, c, c.d1, c.d2, true);
    Query& q = m_retail.Qprdata;
    open(q, c, c.d1, c.d2, true);
    q.first();
    // Rows of one day must follow each other, because a change of date closes the group; a day met
    // again later would get a second row. The inner loop advances the cursor, so the outer one has
    // no next of its own. It takes at least the row that gave the date, so the outer loop cannot
    // stall.
    while (!q.eof()) {
        const QDate day = F(q, "data")->asDate();
        Currency s[6];
        for (; !q.eof() && F(q, "data")->asDate() == day; q.next()) {
            int i = 0;
            // The sums are kept by position, and the field list below must stay in the same order:
            // vlez1 goes to kvlez, vlez2 to kizlez, vlez3 to ksaldo, izlez1 to dolguva, izlez2 to
            // pobaruva. Two rows of a day with vlez1 100 and 250 give kvlez 350.
            for (const char* f : {"vlez1", "vlez2", "vlez3", "izlez1", "izlez2", "saldo"})
                s[i++] += F(q, f)->asCurrency();
        }
        m.append();
        // The table is laid out for items, so the day's text takes the place of the item code.
        F(m, "itemno")->setAsString(core::shortDateText(day));
        int i = 0;
        for (const char* f : {"kvlez", "kizlez", "ksaldo", "dolguva", "pobaruva", "saldo"})
            F(m, f)->setAsCurrency(s[i++]);
        // weekNumber counts ISO weeks, so early January can belong to the old year: 1 January 2021
        // gives 53.
        F(m, "em")->setAsString(QString::number(day.weekNumber()));
        F(m, "data")->setAsDate(day);
        m.post();
    }
    m.first();
    header(c.d1Text + QStringLiteral("  ") + c.d2Text);
    ledger::f_reps->Mtemp.post();
}

void RetailReviews::turnover(const ReviewChoice& c)
{
    open(m_retail.Qprprom, c, c.d1, c.d2, false);
    header(c.d1Text + QStringLiteral("  ") + c.d2Text);
    ledger::f_reps->Mtemp.post();
}

office::Workbook RetailReviews::turnoverWorkbook(const ReviewChoice& c)
{
    if (progress)
        progress(QStringLiteral("Експорт во ексцел фајл"));
    open(m_retail.Qprprom, c, c.d1, c.d2, false);
    office::Workbook wb;
    office::Sheet& sheet = wb.sheet();
    workbookHeading(sheet, QStringLiteral("Дневна реализација за продавница "), c, {12, 50, 5, 10, 10, 10},
                    {QStringLiteral("Код"), QStringLiteral("Опис на артиклот"), QStringLiteral("ем"),
                     QStringLiteral("Кол.излез"), QStringLiteral("Цена"), QStringLiteral("Побарува")});
    Query& q = m_retail.Qprprom;
    int row = 5;
    for (q.first(); !q.eof(); q.next()) {
        const Currency out = F(q, "kizlez")->asCurrency();
        // Skipping items with no quantity also keeps the division for the price from dividing by
        // zero.
        if (out == Currency())
            continue;
        const Currency value = F(q, "pobaruva")->asCurrency();
        sheet.setValue(row, 1, QStringLiteral("'") + F(q, "itemno")->asString());
        sheet.setValue(row, 2, QStringLiteral("'") + F(q, "opis_item")->asString());
        sheet.setValue(row, 3, F(q, "em")->asString());
        sheet.setValue(row, 4, out.toDouble());
        // The price is the average over the period: a value of 300 for 4 pieces gives 75.
        sheet.setValue(row, 5, (value / out).toDouble());
        sheet.setValue(row, 6, value.toDouble());
        sheet.setValue(row, 7, QStringLiteral("'") + F(q, "descr_item")->asString());
        ++row;
    }
    return wb;
}

void RetailReviews::salesByVat(const ReviewChoice& c)
{
    open(m_reports.Qdp_test, c, c.d1, c.d2, false);
    if (progress)
        progress(QString::number(m_reports.Qdp_test.recordCount()));
    header(c.d1Text + QStringLiteral(" - ") + c.d2Text);
    ledger::f_reps->Mtemp.post();
}

// Unlike the reviews that print a period, the header carries the shop: its name in opis2 and its
// code in opis1.
void RetailReviews::priceCorrections(const ReviewChoice& c)
{
    open(m_retail.Qkrcena2, c, c.d1, c.d2, false);
    open(m_retail.Qkrcena3, c, c.d1, c.d2, false);
    header(c.shopName);
    F(ledger::f_reps->Mtemp, "opis1")->setAsString(c.shop);
    ledger::f_reps->Mtemp.post();
}

// Builds a table with one row an item and three numbered fields a shop: nX in, kX out, sX the
// difference. Returns an empty text when the table was built, otherwise the reason for refusing; a
// refusal comes before the tables are emptied, so an earlier analysis stays as it was.
QString RetailReviews::analysis(const ReviewChoice& c, bool allGroups)
{
    if (!m_shell.activation.current().rights.isAdministrator())
        return QStringLiteral("Nemate administratorski prava");
    Query& shops = m_retail.Qprodav;
    if (!shops.isActive())
        m_retail.openShops();
    // The shop's number becomes part of the field names, so the count is checked before a field is
    // looked up.
    if (shops.recordCount() > Dm1Retail::kAnalysisShops)
        return kTooManyShops.arg(shops.recordCount());

    data::MemTable& rows = m_goods.Mcs2;
    data::MemTable& codes = m_retail.Mcs3;
    rows.emptyTable();
    codes.emptyTable();
    // One row collects the codes of all shops: it stays open through the shop loop and is posted
    // after it.
    codes.append();
    header(c.d1Text + QStringLiteral("  ") + c.d2Text);
    F(ledger::f_reps->Mtemp, "opis1")->setAsString(c.d1Text + QStringLiteral("  ") + c.d2Text);
    ledger::f_reps->Mtemp.post();

    const data::Session s = m_shell.scope();
    // Movements are read from 1 January of the year in scope to d2, so the quantities cover the
    // year to date and do not start at d1.
    const QDate yearStart(s.godina, 1, 1);
    // An empty list means no filter, so having no group marked has the same effect as allGroups.
    const QStringList marked = allGroups ? QStringList() : m_reports.markedGroups();
    // Names are read once into a hash to spare a query for each item; a group not found there gets
    // an empty name.
    QHash<QString, QString> groupNames;
    auto rs = m_conn.query(data::Sql("select grp, grupa_opis from grupaproizv where (knig=?) and (grupap=?)",
                                     {s.knig, s.grupap}));
    while (rs.next())
        groupNames.insert(rs.text(0), rs.text(1));

    Query& moves = m_reports.Qvlezizlez;
    int column = 0;
    for (shops.first(); !shops.eof(); shops.next()) {
        // Counts from 1, and the same number links isizeX in codes with nX, kX and sX in rows.
        ++column;
        const QString shop = F(shops, "mag")->asString().trimmed();
        codes.fieldByName(QStringLiteral("isize%1").arg(column))->setAsString(shop);
        if (progress)
            progress(shop);
        moves.close();
        moves.setParam(QStringLiteral("kcg"), s.kcg());
        moves.setParam(QStringLiteral("mag"), shop);
        moves.setParam(QStringLiteral("kn_pgr"), s.kn_pgr());
        moves.setParam(QStringLiteral("d1"), yearStart);
        moves.setParam(QStringLiteral("d2"), c.d2);
        moves.open();
        const QString n = QString::number(column);
        for (moves.first(); !moves.eof(); moves.next()) {
            const QString grp = F(moves, "grp")->asString();
            if (!marked.isEmpty() && !marked.contains(grp))
                continue;
            const QString itemno = F(moves, "itemno")->asString();
            const Currency in = F(moves, "kol_vl")->asCurrency();
            const Currency out = F(moves, "kol_iz")->asCurrency();
            // The first shop that has the item creates its row, and later shops edit that row and
            // fill their own three fields. Values are set, not added, so the query has to give one
            // row an item for a shop; a second one would replace the first.
            if (rows.locate(QStringLiteral("itemno"), itemno))
                rows.edit();
            else {
                rows.append();
                F(rows, "itemno")->setAsString(itemno);
                F(rows, "opis_item")->setAsString(F(moves, "opis_item")->asString());
                F(rows, "grp")->setAsString(grp);
                F(rows, "grupa_opis")->setAsString(groupNames.value(grp));
            }
            rows.fieldByName("n" + n)->setAsInteger(whole(in));
            rows.fieldByName("k" + n)->setAsInteger(whole(out));
            // The difference is rounded itself, not taken from the rounded figures: 10.6 in and
            // 3.4 out give 11, 3 and 7.
            rows.fieldByName("s" + n)->setAsInteger(whole(in - out));
            rows.post();
        }
        moves.close();
    }
    codes.post();
    rows.first();
    return {};
}

// Reads Qetm twice: first for the sums carried forward from before the period, then for the period
// itself, which stays open for printTradeBook. The carried sums are returned unrounded, while the
// header gets them in whole units.
CarriedForward RetailReviews::tradeBook(const ReviewChoice& c)
{
    Query& q = m_reports.Qetm;
    const QDate yearStart(m_shell.scope().godina, 1, 1);
    CarriedForward before;
    if (progress)
        progress(QStringLiteral("Евиденција во трговија ЕТ: пренос"));
    // The carried part ends the day before d1: for a period from 15 March it runs from 1 January
    // to 14 March. When d1 is 1 January the end lies before the start.
    open(q, c, yearStart, c.d1.addDays(-1), true);
    for (q.first(); !q.eof(); q.next()) {
        before.nab += F(q, "nab2")->asCurrency();
        before.prod += F(q, "prod")->asCurrency();
        before.promet += F(q, "promet")->asCurrency();
        ++before.rows;
    }
    if (progress)
        progress(QStringLiteral("Евиденција во трговија ЕТ"));
    open(q, c, c.d1, c.d2, true);
    header(c.d1Text + QStringLiteral("  ") + c.d2Text);
    data::MemTable& t = ledger::f_reps->Mtemp;
    F(t, "izn1")->setAsLargeInt(whole(before.nab));
    F(t, "izn2")->setAsLargeInt(whole(before.prod));
    F(t, "izn3")->setAsLargeInt(whole(before.promet));
    F(t, "izn4")->setAsLargeInt(before.rows);
    // The subtotal label appears when the period starts after 1 January, even if the sums are
    // zero; for a period from 1 January it takes a sum other than zero.
    const bool carried = c.d1 > yearStart || before.nab != Currency() || before.prod != Currency()
                         || before.promet != Currency();
    F(t, "opis4")->setAsString(carried ? QStringLiteral("Меѓузбир до ") + core::shortDateText(c.d1.addDays(-1))
                                       : QString());
    t.post();
    return before;
}

void RetailReviews::documentsCard(const ReviewChoice& c)
{
    // This is the query tradeBook uses too, so the later of the two reviews decides what both
    // prints would show.
    open(m_reports.Qetm, c, c.d1, c.d2, true);
    header(c.d1Text + QStringLiteral("  ") + c.d2Text);
    ledger::f_reps->Mtemp.post();
}

void RetailReviews::servicesBook(const ReviewChoice& c)
{
    open(m_reports.Qetu, c, c.d1, c.d2, true);
    header(c.d1Text + QStringLiteral("  ") + c.d2Text);
    ledger::f_reps->Mtemp.post();
}

void RetailReviews::dailyReportsBook(const ReviewChoice& c, int till)
{
    Query& q = m_retail.Qdfi;
    if (progress)
        progress(QStringLiteral("Книга на дневен финансиски извештај КДФИ-01"));
    // The parameters are set here because the query also takes the till, which open does not set.
    q.close();
    q.setParam(QStringLiteral("kcg"), m_shell.scope().kcg());
    q.setParam(QStringLiteral("mag"), c.shop);
    q.setParam(QStringLiteral("d1"), c.d1);
    q.setParam(QStringLiteral("d2"), c.d2);
    q.setParam(QStringLiteral("kasa"), till);
    q.open();
    header(c.d1Text + QStringLiteral("  ") + c.d2Text);
    // Till 0 goes to the query as 0 but is printed as "Каса 1".
    F(ledger::f_reps->Mtemp, "opis3")->setAsString(QStringLiteral("Каса ") + QString::number(till == 0 ? 1 : till));
    ledger::f_reps->Mtemp.post();
}

// Binds Mtemp, the shop list when it is open, and the datasets given, then prepares the layout of
// that name. Dataset names must be those the layout uses, and the pointers must not be null. A
// ReportError is not caught here and reaches the caller.
report::PreparedReport RetailReviews::prepare(const QString& name,
                                              const std::vector<std::pair<QString, data::Dataset*>>& datasets,
                                              bool translate)
{
    report::Report rep(report::Layout::load(report::Layout::filePath(QStringLiteral("retail/") + name
                                                                     + QStringLiteral(".xml"))));
    ledger::Tf_reps& reps = *ledger::f_reps;
    // A header row still being edited is posted first, so that the report reads it as a finished
    // row.
    if (reps.Mtemp.state() == data::DatasetState::Insert || reps.Mtemp.state() == data::DatasetState::Edit)
        reps.Mtemp.post();
    report::bindDataset(rep, QStringLiteral("Mtemp"), reps.Mtemp);
    if (m_retail.Qprodav.isActive())
        report::bindDataset(rep, QStringLiteral("Qprodav"), m_retail.Qprodav);
    for (const auto& [dsName, ds] : datasets)
        report::bindDataset(rep, dsName, *ds);
    const data::Session s = m_shell.scope();
    rep.setVariable(QStringLiteral("klient"),
                    m_conn.scalar(data::Sql("select cl_ime from clients where (knig=?) and (client=?)", {s.knig, s.client}))
                        .toString());
    rep.setVariable(QStringLiteral("godina"), s.godina);
    // Translation needs both the caller's consent and a loaded translation; the day lines, sales
    // by VAT, trade book and services book pass false and print as laid out.
    if (translate && shell::Glaven0 && shell::Glaven0->translation)
        rep.setTranslator(shell::Glaven0->translation->izberi_jazik3(name));
    return rep.prepare();
}

report::PreparedReport RetailReviews::printDayLines()
{
    return prepare(QStringLiteral("frxRQprdata2"), {{QStringLiteral("Qprdata2"), &m_retail.Qprdata2}}, false);
}

// Qprdata4 is also opened by movements, there for a whole period, so dayBills must be the later of
// the two before this print.
report::PreparedReport RetailReviews::printDayBills()
{
    return prepare(QStringLiteral("frxRQprdata3"),
                   {{QStringLiteral("Qprdata3"), &m_retail.Qprdata3}, {QStringLiteral("Qprdata4"), &m_retail.Qprdata4}},
                   true);
}

report::PreparedReport RetailReviews::printMovements()
{
    return prepare(QStringLiteral("frxRQprdata"),
                   {{QStringLiteral("Mvlezizlez"), &m_goods.Mvlezizlez}, {QStringLiteral("Qprdata4"), &m_retail.Qprdata4}},
                   true);
}

report::PreparedReport RetailReviews::printTurnover()
{
    return prepare(QStringLiteral("frxRQprprom"), {{QStringLiteral("Qprprom"), &m_retail.Qprprom}}, true);
}

report::PreparedReport RetailReviews::printSalesByVat()
{
    return prepare(QStringLiteral("frxQdp_test"), {{QStringLiteral("Qdp_test"), &m_reports.Qdp_test}}, false);
}

report::PreparedReport RetailReviews::printPriceCorrections()
{
    return prepare(QStringLiteral("frxRkcena2"),
                   {{QStringLiteral("Qkrcena2"), &m_retail.Qkrcena2}, {QStringLiteral("Qkrcena3"), &m_retail.Qkrcena3}},
                   true);
}

// Mcs3 supplies the shop codes that belong to the numbered columns of Mcs2, so both tables must
// come from the same analysis run.
report::PreparedReport RetailReviews::printAnalysis()
{
    return prepare(QStringLiteral("frxpr_analiza"),
                   {{QStringLiteral("Mcs2"), &m_goods.Mcs2}, {QStringLiteral("Mcs3"), &m_retail.Mcs3}}, true);
}

report::PreparedReport RetailReviews::printTradeBook()
{
    return prepare(QStringLiteral("frxQetm"), {{QStringLiteral("Qetm"), &m_reports.Qetm}}, false);
}

// Prints Qetm as it was last opened, so documentsCard has to run after a trade book.
report::PreparedReport RetailReviews::printDocumentsCard()
{
    return prepare(QStringLiteral("frxRprod"), {{QStringLiteral("Qetm"), &m_reports.Qetm}}, true);
}

report::PreparedReport RetailReviews::printServicesBook()
{
    return prepare(QStringLiteral("frxRQetu"), {{QStringLiteral("Qetu"), &m_reports.Qetu}}, false);
}

report::PreparedReport RetailReviews::printDailyReportsBook()
{
    return prepare(QStringLiteral("frxRQdfi"), {{QStringLiteral("Qdfi"), &m_retail.Qdfi}}, true);
}

} // namespace kovra::retail
