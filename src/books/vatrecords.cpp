/*
 * Prepares the VAT records of a period and writes them into a workbook template. The path starts
 * with test, which lists the VAT accounts with their sums and default rate marks in M1300, M2300
 * and M2310; flipMark lets the marks be changed. Then fill reads the marks of M1300 and M2300 to
 * tell which rate a ledger line belongs to, writes the invoices, and stores the workbook's totals
 * back in iznos2. With those in place openLines gives the difference between ledger and workbook
 * for one account. Running test again resets marks and totals, so fill has to come after it.
 */
#include "books/vatrecords.h"

#include "books/partneroverviews.h"
#include "core/currency.h"
#include "core/paths.h"
#include "data/connection.h"
#include "data/fields.h"
#include "data/sql.h"
#include "office/filenames.h"
#include "office/workbook_template.h"

#include <QDir>
#include <QFileInfo>

namespace kovra::books {

using core::Currency;
using data::F;
using data::FieldType;

namespace {

// Names both the template in the given folder and the filled copy in the temp folder.
const QString TemplateName = QStringLiteral("ДДВ евиденции.xlsx");

// The hand-posted invoice lines (no goods document behind them) of a
// period, in the order they were posted, with the partner's particulars.
QStringList handLines(const QString& accounts)
{
    // The `accounts` condition is put in brackets because it holds several alternatives joined by
    // "or"; without them the client-year and date limits would bind to only one of these. The
    // ordering keeps the lines of a voucher together, which the grouping in ledgerRows depends on.
    return {QStringLiteral("select a.nalog, a.data, a.konto, a.firma, f.fir_ime, a.opis, a.dolguva, a.pobaruva,"
                           " f.fir_edb, f.fir_adresa, f.fir_mesto"),
            QStringLiteral("from gkniga a left outer join firmi f on (f.cfirma=a.cfirma)"),
            QStringLiteral("where (a.kcg=:kcg) and (a.data between :d1 and :d2) and (a.dokbroj1='') and (") + accounts +
                QStringLiteral(")"),
            QStringLiteral("order by a.nalog, a.data, a.red, a.idgkniga")};
}

// The invoices of the goods documents of some kinds with VAT, per partner
// and invoice.
QString goodsInvoices(const QString& kinds, const QString& extra)
{
    // goodsRows reads these columns by position, so their order must not change alone. The
    // partner's particulars go through max because they are not in the group by, and an invoice
    // spread over several documents gets its earliest date. `extra` is added to the where part and
    // must begin with " and".
    return QStringLiteral("select max(f.fir_edb), max(f.fir_ime), max(f.fir_adresa), max(f.fir_mesto), a.faktura,"
                          " min(a.data) as d, sum(a.osn1), sum(a.osn2), sum(a.ddv1), sum(a.ddv2)"
                          " from dok1 a left outer join firmi f on (f.cfirma=a.cfirma)"
                          " where (a.kcg=?) and (a.data between ? and ?) and (a.dok in (") + kinds +
           QStringLiteral(")) and (a.ddv1+a.ddv2<>0) and (a.firma>0) and (a.faktura<>'')") + extra +
           QStringLiteral(" group by a.firma, a.faktura order by d, a.firma, a.faktura");
}

// Gives the account tables a common shape: d1 and d2 are the rate marks, iznos the ledger sum and
// iznos2 the sum that reached the workbook.
void accountTable(data::MemTable& t, const char* name, bool exports)
{
    t.setObjectName(QLatin1String(name));
    t.addFieldDef(QStringLiteral("konto"), FieldType::String, 10);
    for (const char* f : {"iznos", "d1", "d2", "iznos2"})
        t.addFieldDef(QLatin1String(f), FieldType::Integer);
    if (exports) {
        t.addFieldDef(QStringLiteral("kurs"), FieldType::Currency);
        t.addFieldDef(QStringLiteral("iznosdev"), FieldType::Currency);
        t.addFieldDef(QStringLiteral("zemja"), FieldType::String, 25);
        t.addFieldDef(QStringLiteral("dev"), FieldType::String, 5);
    }
    t.createTable();
}

// One sheet of the workbook being written, from row 9 down.
class VatSheet {
public:
    VatSheet(office::WorkbookTemplate& wb, int index) : m_wb(wb)
    {
        const QStringList names = wb.sheetNames();
        // Sheet numbers start at one. The check runs when a sheet is first needed, so a template
        // without the third sheet fails only if exports are asked for.
        if (index > names.size())
            throw core::KovraError(QStringLiteral("Шаблонот %1 нема лист %2").arg(TemplateName).arg(index));
        m_name = names.at(index - 1);
    }
    void header(const VatClient& c, const QDate& d1, const QDate& d2)
    {
        // The leading apostrophe is the spreadsheet convention for a value meant as text, used
        // here for entries that may look like numbers.
        m_wb.setValue(m_name, 1, 3, QStringLiteral("'") + c.edb);
        m_wb.setValue(m_name, 2, 3, c.name);
        m_wb.setValue(m_name, 3, 3, c.address + QLatin1Char(' ') + c.place);
        m_wb.setValue(m_name, 5, 3, d1);
        m_wb.setValue(m_name, 5, 4, d2);
    }
    void set(int col, const QVariant& v) { m_wb.setValue(m_name, m_row, col, v); }
    // The row moves on only after a complete entry, so the ledger rows continue directly below the
    // goods rows of the same sheet.
    void next() { ++m_row; }
    int row() const { return m_row; }
    const QString& name() const { return m_name; }

private:
    office::WorkbookTemplate& m_wb;
    QString m_name;
    int m_row = 9;
};

QVariant whole(Currency c) { return double(c.roundToUnits()); }

// The base of a VAT amount at a rate: VAT / rate, whole.
QVariant base(Currency vat, const char* rate) { return whole(vat / Currency::fromString(QLatin1String(rate))); }

// One object is made per sheet and collects the VAT from goods documents and ledger lines
// together, until workbookTotals stores it.
struct Totals {
    Currency v18, v5;
};

// Goods-document rows of one query.
void goodsRows(data::Connection& conn, VatSheet& sheet, const QString& sql, const data::Session& s, const QDate& d1,
               const QDate& d2, Totals& totals)
{
    data::ResultSet rs = conn.query(data::Sql(sql, {s.kcg(), d1, d2}));
    while (rs.next()) {
        sheet.set(2, QStringLiteral("'") + rs.text(0));
        sheet.set(3, rs.text(1));
        sheet.set(4, rs.text(2) + QLatin1Char(' ') + rs.text(3));
        sheet.set(5, rs.text(4));
        sheet.set(6, rs.date(5));
        // Columns 7 and 8 take the second base and VAT of the query, 9 and 10 the first, so the 5
        // % pair stands before the 18 % pair as in ledgerRows.
        sheet.set(7, whole(rs.amount(7)));
        sheet.set(8, whole(rs.amount(9)));
        sheet.set(9, whole(rs.amount(6)));
        sheet.set(10, whole(rs.amount(8)));
        sheet.set(11, 1.0);
        // Each amount is rounded before it is added, so the total agrees with the whole numbers in
        // the cells: 10.40 and 10.40 count as 20.
        totals.v18 += Currency::fromUnits(rs.amount(8).roundToUnits());
        totals.v5 += Currency::fromUnits(rs.amount(9).roundToUnits());
        sheet.next();
    }
}

// The marks of the VAT accounts, read once.
struct Mark {
    bool r18 = false;
    bool r5 = false;
};
// Copies the marks into a hash so that each ledger line needs only a lookup. The walk leaves the
// table's cursor at the end; workbookTotals puts it back on the first row.
QHash<QString, Mark> marks(data::MemTable& accounts)
{
    QHash<QString, Mark> m;
    for (accounts.first(); !accounts.eof(); accounts.next())
        m.insert(F(accounts, "konto")->asString(),
                 {F(accounts, "d1")->asInteger() == 1, F(accounts, "d2")->asInteger() == 1});
    return m;
}

// Ledger rows: the hand lines in groups of consecutive lines of one voucher,
// date and description. `partnerPrefix` names the partner lines (220 or
// 120, credit or debit), the VAT lines are those of the marked accounts.
void ledgerRows(data::Query& q, VatSheet& sheet, data::MemTable& accounts, const QString& partnerPrefix,
                bool partnerOnCredit, Totals& totals)
{
    const QHash<QString, Mark> rates = marks(accounts);
    // The fields are looked up once by name, and each read then gives the value of the row the
    // query stands on.
    data::Field* const fNalog = F(q, "nalog");
    data::Field* const fData = F(q, "data");
    data::Field* const fOpis = F(q, "opis");
    data::Field* const fKonto = F(q, "konto");
    data::Field* const fDol = F(q, "dolguva");
    data::Field* const fPob = F(q, "pobaruva");
    q.first();
    // The inner loop always takes at least one line, since the first line matches the values just
    // read from it. That is why the `continue` further down can skip a group without moving the
    // query itself.
    while (!q.eof()) {
        const QString nalog = fNalog->asString();
        const QDate date = fData->asDate();
        const QString opis = fOpis->asString();
        // Only decides whether the group is an invoice at all; it is not written to the sheet.
        qint64 partnerSum = 0;
        Currency v18, v5;
        QString edb, name, address, place;
        // A change of voucher, date or description ends the group. The same description coming
        // back after another one therefore starts a new group.
        while (!q.eof() && fNalog->asString() == nalog && fData->asDate() == date && fOpis->asString() == opis) {
            const QString konto = fKonto->asString();
            const Currency dol = fDol->asCurrency();
            const Currency pob = fPob->asCurrency();
            if (konto.startsWith(partnerPrefix)) {
                partnerSum += (partnerOnCredit ? pob : dol).roundToUnits();
                // With several partner lines in a group, the particulars of the last one are
                // written.
                edb = F(q, "fir_edb")->asString();
                name = F(q, "fir_ime")->asString();
                address = F(q, "fir_adresa")->asString();
                place = F(q, "fir_mesto")->asString();
            }
            if (const auto it = rates.constFind(konto); it != rates.cend()) {
                // VAT stands on the side opposite to the partner: a received invoice credits 220
                // and debits the VAT account, an issued one the reverse.
                const Currency vat = partnerOnCredit ? dol : pob;
                // The marks are tested separately, so an account marked with both rates adds its
                // amount to both.
                if (it->r18)
                    v18 += vat;
                if (it->r5)
                    v5 += vat;
            }
            q.next();
        }
        // A group without a partner amount or without VAT is dropped, as is one whose amounts
        // cancel out. Lines that are neither partner nor marked VAT lines do not influence this.
        if (partnerSum == 0 || (v18 + v5).raw() == 0)
            continue;
        sheet.set(2, QStringLiteral("'") + edb);
        sheet.set(3, name);
        sheet.set(4, address + QLatin1Char(' ') + place);
        sheet.set(5, QStringLiteral("'") + Izdvoj_fra(opis));
        sheet.set(6, date);
        sheet.set(7, base(v5, "0.05"));
        sheet.set(8, v5.toDouble());
        // The base is worked back from the VAT: a voucher with 1180 on the partner and 180 on an
        // account marked 18 % gives 180 / 0.18 = 1000 here and 180 in the next column.
        sheet.set(9, base(v18, "0.18"));
        sheet.set(10, v18.toDouble());
        // The totals take the VAT unrounded, just as the cells above do; goodsRows rounds in both
        // places.
        totals.v18 += v18;
        totals.v5 += v5;
        sheet.next();
    }
}

// "Во образец": the first account marked 18 % gets the 18 % total, the
// first marked 5 % the 5 % total; every other account 0.
void workbookTotals(data::MemTable& accounts, const Totals& totals)
{
    // The accounts come in the order of the konto index, which decides the account that counts as
    // first. If no account carries a mark, the total of that rate is not stored anywhere.
    bool had18 = false, had5 = false;
    for (accounts.first(); !accounts.eof(); accounts.next()) {
        qint64 written = 0;
        if (!had18 && F(accounts, "d1")->asInteger() == 1) {
            had18 = true;
            written += totals.v18.roundToUnits();
        }
        if (!had5 && F(accounts, "d2")->asInteger() == 1) {
            had5 = true;
            // Added and not assigned, because one account can be the first for both rates: with
            // 180 and 50 it gets 230.
            written += totals.v5.roundToUnits();
        }
        // Every row is written, including those that get 0, so no figure of an earlier fill
        // remains.
        accounts.edit();
        F(accounts, "iznos2")->setAsInteger(int(written));
        accounts.post();
    }
    accounts.first();
}

} // namespace

VatRecords::VatRecords(data::Connection& conn) : m_conn(conn)
{
    accountTable(M1300, "M1300", false);
    accountTable(M2300, "M2300", false);
    accountTable(M2310, "M2310", true);
    // The index fixes the order in which workbookTotals walks these two tables.
    M1300.addIndex(QStringLiteral("konto"), QStringLiteral("konto"));
    M2300.addIndex(QStringLiteral("konto"), QStringLiteral("konto"));
    M1300.setIndexName(QStringLiteral("konto"));
    M2300.setIndexName(QStringLiteral("konto"));
    // Ties a query to its object name and SQL, so that the loop below can set up all four in the
    // same way. They are only prepared here and are opened later by openPeriod.
    struct Def {
        data::Query* q;
        const char* name;
        QStringList sql;
    };
    // arg replaces both places of %1, so the amount shown and the test for non-zero use the same
    // column: debit for received, credit for issued invoices.
    const QString oneAccount = QStringLiteral(
        "select a.data, a.nalog, a.opis, a.%1 as iznos, a.dokbroj1 from gkniga a"
        " where (a.kcg=:kcg) and (a.konto=:konto) and (a.data between :d1 and :d2) and (a.%1<>0)"
        " order by a.data, a.nalog, a.idgkniga");
    for (const Def& d :
         {Def{&Qkn_vlf2, "Qkn_vlf2", {oneAccount.arg(QStringLiteral("dolguva"))}},
          Def{&Qkn_izf2, "Qkn_izf2", {oneAccount.arg(QStringLiteral("pobaruva"))}},
          Def{&Qkn_vlf, "Qkn_vlf",
              handLines(QStringLiteral("((a.konto like '220%') and (a.pobaruva<>0)) or ((a.konto like '221%') and"
                                       " (a.pobeur<>0)) or ((a.konto like '130%') and (a.dolguva<>0))"))},
          Def{&Qkn_izf, "Qkn_izf",
              handLines(QStringLiteral("((a.konto like '120%') and (a.dolguva<>0)) or ((a.konto like '121%') and"
                                       " (a.doleur<>0)) or (((a.konto like '230%') or (a.konto like '74%')) and"
                                       " (a.pobaruva<>0))"))}}) {
        d.q->setObjectName(QLatin1String(d.name));
        d.q->setConnection(&conn);
        d.q->setReadOnly(true);
        d.q->setSql(d.sql);
    }
}

// Rebuilds the account tables from the ledger. Marks changed through flipMark and the stored
// workbook totals are lost, because the tables are emptied first.
void VatRecords::test(const data::Session& session, const QDate& d1, const QDate& d2, bool exports)
{
    // Qkon_ddv: the period's sums per account of a three-character group.
    auto fillFrom = [&](data::MemTable& t, const char* group, bool debit, const char* r18, const char* r5) {
        t.emptyTable();
        data::ResultSet rs = m_conn.query(data::Sql(
            "select konto, sum(dolguva), sum(pobaruva), sum(doleur), sum(pobeur) from gkniga"
            " where (kcg=?) and (substring(konto,1,3)=?) and (data between ? and ?) group by konto order by konto",
            {session.kcg(), QString::fromLatin1(group), d1, d2}));
        while (rs.next()) {
            // The zero test follows the rounding, so an account with a sum of 0.40 is not listed
            // either.
            const qint64 total = rs.amount(debit ? 1 : 2).roundToUnits();
            if (total == 0)
                continue;
            const QString konto = rs.text(0);
            t.append();
            F(t, "konto")->setAsString(konto);
            F(t, "iznos")->setAsInteger(int(total));
            F(t, "d1")->setAsInteger(konto == QLatin1String(r18) ? 1 : 0);
            // r5 may be null, meaning that no account of the group gets the second mark; the
            // pointer is tested before it is compared.
            F(t, "d2")->setAsInteger(r5 && konto == QLatin1String(r5) ? 1 : 0);
            F(t, "iznos2")->setAsInteger(0);
            t.post();
        }
        t.first();
    };
    fillFrom(M1300, "130", true, "1300", "1301");
    fillFrom(M2300, "230", false, "2300", "2301");
    // Emptied even without exports, so that rows of an earlier run do not stay in view.
    M2310.emptyTable();
    if (exports) {
        fillFrom(M2310, "121", true, "", nullptr);
        // For exports every account gets the first mark, whatever fillFrom has set.
        for (M2310.first(); !M2310.eof(); M2310.next()) {
            M2310.edit();
            F(M2310, "d1")->setAsInteger(1);
            M2310.post();
        }
        M2310.first();
    }
}

// Works on the row the table stands on; an empty table has none to edit. A value other than 1
// turns into 1, and the other mark is not affected, so a row can carry both or neither.
void VatRecords::flipMark(data::MemTable& accounts, const char* field)
{
    if (accounts.isEmpty())
        return;
    data::Field* f = F(accounts, field);
    accounts.edit();
    f->setAsInteger(f->asInteger() == 1 ? 0 : 1);
    accounts.post();
}

qint64 VatRecords::openLines(data::MemTable& accounts, const data::Session& session, const QDate& d1,
                             const QDate& d2)
{
    if (accounts.isEmpty())
        return 0;
    // The table is recognised by its address: M2300 uses the credit lines, and the other tables
    // use the debit lines.
    data::Query& q = &accounts == &M2300 ? Qkn_izf2 : Qkn_vlf2;
    // The account is set before openPeriod, because that call opens the query.
    q.setParam(QStringLiteral("konto"), F(accounts, "konto")->asString());
    openPeriod(q, session, d1, d2);
    // Until fill has run, iznos2 is 0 and the whole ledger sum is returned. With 1200 in the
    // ledger and 1000 in the workbook the result is 200.
    return F(accounts, "iznos")->asInteger() - F(accounts, "iznos2")->asInteger();
}

void VatRecords::openPeriod(data::Query& q, const data::Session& session, const QDate& d1, const QDate& d2)
{
    // Closed first so that the query runs again with the new parameters; fill and openLines leave
    // their queries open after use.
    q.close();
    q.setParam(QStringLiteral("kcg"), session.kcg());
    q.setParam(QStringLiteral("d1"), d1);
    q.setParam(QStringLiteral("d2"), d2);
    q.open();
}

WorkbookRun VatRecords::fill(const data::Session& session, const QDate& d1, const QDate& d2,
                             const VatSources& sources, const VatClient& client, const QString& folder)
{
    WorkbookRun run;
    const QString path = QDir(folder).filePath(TemplateName);
    // Without the template the run ends here, before any total in the account tables has been
    // changed.
    if (!QFileInfo::exists(path)) {
        const QString xls = QDir(folder).filePath(QStringLiteral("ДДВ евиденции.xls"));
        run.message = QFileInfo::exists(xls)
            ? QStringLiteral("Шаблонот %1 е во стариот формат: зачувајте го како %2").arg(xls, path)
            : QStringLiteral("Симнете го фајлот ДДВ евиденции.xlsx и сместете го во ") + path;
        return run;
    }
    office::WorkbookTemplate wb = office::WorkbookTemplate::open(path);
    auto report = [this](const VatSheet& s) {
        if (progress)
            progress(QStringLiteral("%1: ред %2").arg(s.name()).arg(s.row()));
    };

    // Received invoices.
    {
        // Received invoices go to the second sheet and issued ones to the first. The header is
        // written even when no source is chosen.
        VatSheet sheet(wb, 2);
        sheet.header(client, d1, d2);
        Totals totals;
        if (sources.goodsIn)
            goodsRows(m_conn, sheet, goodsInvoices(QStringLiteral("'prd','povd','Usl1'"), {}), session, d1, d2, totals);
        report(sheet);
        if (sources.ledgerIn) {
            openPeriod(Qkn_vlf, session, d1, d2);
            ledgerRows(Qkn_vlf, sheet, M1300, QStringLiteral("220"), true, totals);
        }
        report(sheet);
        // Runs whatever sources were chosen; with none of them, iznos2 becomes 0 in all rows.
        workbookTotals(M1300, totals);
    }
    // Issued invoices, those paid in cash left out.
    {
        VatSheet sheet(wb, 1);
        sheet.header(client, d1, d2);
        Totals totals;
        if (sources.goodsOut)
            goodsRows(m_conn, sheet, goodsInvoices(QStringLiteral("'isk'"), QStringLiteral(" and (a.vogotovo=0)")),
                      session, d1, d2, totals);
        report(sheet);
        if (sources.ledgerOut) {
            openPeriod(Qkn_izf, session, d1, d2);
            ledgerRows(Qkn_izf, sheet, M2300, QStringLiteral("120"), false, totals);
        }
        report(sheet);
        workbookTotals(M2300, totals);
    }
    // Export invoices: per date, partner and link of the 121 lines.
    if (sources.exports) {
        VatSheet sheet(wb, 3);
        sheet.header(client, d1, d2);
        // One row comes out for each date, partner and vvrska; the debit is summed, while kurs,
        // doleur and svaluta are the largest values in the group. Lines with an empty vvrska are
        // left out. These rows do not enter any totals, so iznos2 of M2310 keeps the value set by
        // test.
        data::ResultSet rs = m_conn.query(data::Sql(
            "select a.data, max(f.fir_edb), max(f.fir_ime), max(f.fir_adresa), max(f.fir_mesto), max(f.fir_zemja),"
            " a.vvrska, sum(a.dolguva), max(a.kurs), max(a.doleur), max(a.svaluta)"
            " from gkniga a left outer join firmi f on (f.cfirma=a.cfirma)"
            " where (a.kcg=?) and (a.data between ? and ?) and (a.konto like '121%') and (a.dolguva<>0)"
            " and (a.vvrska<>'') and (a.nalog<>'00-0001')"
            " group by a.data, a.firma, a.vvrska order by a.data, a.firma, a.vvrska",
            {session.kcg(), d1, d2}));
        while (rs.next()) {
            sheet.set(2, QStringLiteral("'") + rs.text(1));
            sheet.set(3, rs.text(2));
            sheet.set(4, rs.text(3) + QLatin1Char(' ') + rs.text(4));
            sheet.set(5, rs.text(5));
            sheet.set(6, QStringLiteral("'") + rs.text(6));
            sheet.set(7, rs.date(0));
            sheet.set(8, whole(rs.amount(7)));
            // The order of the query and of the sheet differ here: svaluta is column 10 of the
            // result but goes before kurs and doleur.
            sheet.set(9, rs.text(10));
            sheet.set(10, rs.amount(8).toDouble());
            sheet.set(11, rs.amount(9).toDouble());
            sheet.next();
        }
        report(sheet);
    }
    const QString target = office::pathUnder(core::paths::tempDir(), TemplateName);
    wb.saveAs(target);
    // Set only after saveAs has returned, so a path in `saved` means the copy was written.
    run.saved = target;
    return run;
}

} // namespace kovra::books
