/*
 * Turns the partner lines of a client-year into a quarterly return of claims and liabilities by
 * kind, currency and country. readKipoGroups sums the ledger, kipoRows merges the groups into rows
 * with opening, increase, decrease, balance and old amount, and these feed the overview and
 * workbook. kipoResult rounds them into two line lists, which KipoTab keeps in its two result
 * tables. The XML is made from those tables and not from the ledger, so compute has to run before
 * writeXml, with the same quarter.
 */
#include "statutory/kipo.h"

#include "data/connection.h"
#include "data/fields.h"
#include "data/readahead.h"
#include "data/sql.h"
#include "ledger/posting/formula.h"
#include "ledger/reports/reps.h"
#include "office/filenames.h"
#include "statutory/xmlreturns.h"

#include <QDataStream>
#include <QDir>

#include <algorithm>
#include <map>
#include <tuple>

namespace kovra::statutory {

using core::Currency;
using data::F;

namespace {

// The synthetic groups of the movements and of the old items when the group
// filter is on.
bool movementGroup(const QString& sint)
{
    static const QStringList groups{"121", "221", "111", "123", "223", "211"};
    return groups.contains(sint);
}

bool oldItemGroup(const QString& sint)
{
    // Unlike the movement list, this one lacks 111 and 211: with the filter on, those groups add
    // to the opening and the movements but bring no old amount.
    static const QStringList groups{"121", "221", "123", "223"};
    return groups.contains(sint);
}

bool hasAmount(Currency d, Currency p) { return d != Currency() || p != Currency(); }

using RowKey = std::tuple<QString, QString, QString, int, int>;   // konto, svaluta, drz_sif, firma, kipo

RowKey keyOf(const KipoGroup& g, const KipoOptions& o)
{
    // The key decides what is merged. Without byAccount its first part is the one-digit class, so
    // all accounts of class 1 can share a row; without byPartner the partner is 0. The kind is
    // normalised here, so stored kinds 0 and 7 fall together.
    return {o.byAccount ? g.konto : g.klasa, g.svaluta, g.drz_sif, o.byPartner ? g.firma : 0, kipoKind(g.kipo)};
}

// To be called after each change of the three amounts: opening 100, increase 50 and decrease 30
// give 120. The old amount is later capped by this balance.
void recompute(KipoRow& r) { r.sal3 = r.dol1 + r.dol2 - r.pob2; }

Currency positive(Currency v) { return std::max(v, Currency()); }

} // namespace

KipoQuarter kipoQuarter(const QString& text, int godina)
{
    bool ok = false;
    const int q = text.trimmed().toInt(&ok);
    if (!ok || q < 1 || q > 4)
        throw KipoError(QStringLiteral("Тромесечието е 1-4"));
    KipoQuarter k;
    k.q = q;
    k.open1 = QDate(godina, 1, 1);
    // In the first quarter 1 January alone is the opening, so the movements start on the 2nd. For
    // quarter 2 they start on 1 April and the opening ends on 31 March. Deriving open2 from move1
    // keeps the two periods without gap or overlap.
    k.move1 = q == 1 ? QDate(godina, 1, 2) : QDate(godina, 3 * (q - 1) + 1, 1);
    k.open2 = k.move1.addDays(-1);
    // Stepping to the next month and back one day finds the last day for any month length: quarter
    // 2 goes 1 June, 1 July, 30 June.
    k.move2 = QDate(godina, 3 * q, 1).addMonths(1).addDays(-1);
    return k;
}

// Kinds outside 1 to 7 are folded into 7, so 0 and 9 both become 7.
int kipoKind(int stored) { return stored >= 1 && stored <= 7 ? stored : 7; }

namespace {

// The grouped statement over the client-year's partner lines up to the
// quarter's end, narrowed by `accounts` (conditions on konto, or none),
// summed per account, partner and currency: gkniga_analytic holds every
// column read in that order, so the groups are summed as the index is read,
// with no temporary table and no sort, and a span of accounts is a range of
// it. The account's class and group, the partner, its country and the
// currency's code are read per group, after the grouping.
data::Sql groupsStatement(const data::Session& s, const KipoQuarter& q, const data::Sql* accounts)
{
    // The column order is a contract with groupOf, which reads by position. The md and mp sums
    // need no upper date, since the where clause already stops at m2. The inner valuta is a date
    // of the ledger line, compared with d3, while the outer v.valuta is the currency's code. The
    // outer joins keep a group whose partner or currency record is missing.
    data::Sql sql(
        "select x.konto, x.firma, x.svaluta,"
        " (select k.sintetika from konta k where (k.kn_kgr=:kn_kgr) and (k.konto=x.konto) limit 1) as sintetika,"
        " (select k.klasa from konta k where (k.kn_kgr=:kn_kgr) and (k.konto=x.konto) limit 1) as klasa,"
        " f.drz_sif, f.kipo, f.fir_ime, (select d.ime_mak from drzavi d where d.drz_sif=f.drz_sif limit 1) as ime_mak,"
        " v.valuta as oznaka, x.od, x.op, x.md, x.mp, x.sd, x.sp"
        " from (select konto, firma, svaluta,"
        " sum(case when (data>=:o1) and (data<=:o2) then doleur else 0 end) as od,"
        " sum(case when (data>=:o1) and (data<=:o2) then pobeur else 0 end) as op,"
        " sum(case when data>=:m1 then doleur else 0 end) as md,"
        " sum(case when data>=:m1 then pobeur else 0 end) as mp,"
        " sum(case when valuta<=:d3 then doleur else 0 end) as sd,"
        " sum(case when valuta<=:d3 then pobeur else 0 end) as sp"
        " from gkniga use index (gkniga_analytic)"
        " where (kcg=:kcg) and (firma>0) and (data<=:m2) and ((doleur<>0) or (pobeur<>0))");
    // The condition lands inside the inner where clause, ahead of the grouping, so it has to begin
    // with "and" and bring its own bound values.
    if (accounts)
        sql += *accounts;
    sql += data::Sql(" group by konto, firma, svaluta) x"
                     " left outer join firmi f on (f.kn_fgr=:kn_fgr) and (f.firma=x.firma)"
                     " left outer join knbm0 v on (v.oznaka=x.svaluta)"
                     " order by x.konto, x.svaluta, f.drz_sif, x.firma");
    sql.bind("kn_kgr", s.kn_kgr())
        .bind("kn_fgr", s.kn_fgr())
        .bind("kcg", s.kcg())
        .bind("o1", q.open1)
        .bind("o2", q.open2)
        .bind("m1", q.move1)
        .bind("m2", q.move2)
        .bind("d3", q.oldBefore());
    return sql;
}

KipoGroup groupOf(const data::ResultSet& rs)
{
    KipoGroup g;
    g.konto = rs.text(0);
    g.firma = rs.value(1).toInt();
    g.svaluta = rs.text(2);
    // An account missing from the chart keeps its own digits.
    g.sint = rs.isNull(3) || rs.text(3).isEmpty() ? g.konto.left(3) : rs.text(3).left(3);
    // With no chart entry, account 1210 gets sint 121 and class 1. The class later decides which
    // side of the ledger counts as an increase and which list the line goes to.
    g.klasa = (rs.isNull(4) || rs.text(4).isEmpty() ? g.konto : rs.text(4)).left(1);
    g.drz_sif = rs.text(5);
    // A missing kind becomes 7 here; a number out of range passes through and is folded by
    // kipoKind when the key is built.
    g.kipo = rs.isNull(6) ? 7 : rs.value(6).toInt();
    g.fir_ime = rs.text(7);
    g.drzava = rs.text(8);
    g.oznaka = rs.text(9);
    g.openD = rs.amount(10);
    g.openP = rs.amount(11);
    g.moveD = rs.amount(12);
    g.moveP = rs.amount(13);
    g.oldD = rs.amount(14);
    g.oldP = rs.amount(15);
    return g;
}

// A group as a record of bytes, from the reading thread to the caller.
void encodeGroup(const KipoGroup& g, data::RecordBlock& out)
{
    // The stream appends, so one block collects many records, and end() closes each. The records
    // carry no field names: any change of order or type here has to be made in decodeGroup as
    // well.
    QDataStream ds(&out.bytes(), QIODevice::WriteOnly | QIODevice::Append);
    ds << g.konto << g.sint << g.klasa << g.svaluta << g.oznaka << g.drz_sif << g.drzava << g.fir_ime << qint32(g.firma)
       << qint32(g.kipo);
    // Amounts travel as their raw integers, so nothing is rounded on the way.
    for (Currency c : {g.openD, g.openP, g.moveD, g.moveP, g.oldD, g.oldP})
        ds << c.raw();
    out.end();
}

KipoGroup decodeGroup(QByteArrayView record)
{
    const QByteArray bytes = record.toByteArray();
    QDataStream ds(bytes);
    KipoGroup g;
    qint32 firma = 0, kipo = 0;
    // Reads in the exact order of encodeGroup, with the same 32-bit partner and kind. A width that
    // differed would shift every field after it.
    ds >> g.konto >> g.sint >> g.klasa >> g.svaluta >> g.oznaka >> g.drz_sif >> g.drzava >> g.fir_ime >> firma >> kipo;
    g.firma = firma;
    g.kipo = kipo;
    for (Currency* c : {&g.openD, &g.openP, &g.moveD, &g.moveP, &g.oldD, &g.oldP}) {
        qint64 raw = 0;
        ds >> raw;
        *c = Currency::fromRaw(raw);
    }
    return g;
}

// Where the client-year's accounts are cut into spans of about
// `linesPerRead` lines each (at most KipoReads spans): the first account of
// every span after the first, from the line counts of the journal's
// balances. None when the year is one span.
std::vector<QString> accountCuts(data::Connection& c, const data::Session& s, qint64 linesPerRead)
{
    std::vector<std::pair<QString, qint64>> accounts;
    qint64 total = 0;
    // The cuts are taken in the database's own order of konto, the same order its comparisons use
    // when the spans are read.
    data::ResultSet rs = c.query(
        data::Sql("select konto, sum(stavki) from gkniga_saldo where kcg=? group by konto order by konto", {s.kcg()}));
    while (rs.next()) {
        accounts.emplace_back(rs.text(0), rs.value(1).toLongLong());
        total += accounts.back().second;
    }
    // Rounded up: 250 lines at 100 per read ask for 3 spans, unless KipoReads is lower. A year
    // without lines gives 0 spans and so no cuts.
    const qint64 spans = std::min<qint64>(KipoReads, (total + linesPerRead - 1) / std::max<qint64>(1, linesPerRead));
    std::vector<QString> cuts;
    qint64 seen = 0;
    for (const auto& [konto, lines] : accounts) {
        // An account opens the next span once the spans before it hold their share.
        if (seen > 0 && qint64(cuts.size()) + 1 < spans && seen * spans >= total * qint64(cuts.size() + 1))
            cuts.push_back(konto);
        seen += lines;
    }
    return cuts;
}

} // namespace

std::vector<KipoGroup> readKipoGroups(data::Connection& c, const data::Session& s, const KipoQuarter& q,
                                      qint64 linesPerRead)
{
    std::vector<KipoGroup> groups;
    const std::vector<QString> cuts = accountCuts(c, s, linesPerRead);
    // A year of one span is read on the caller's own connection, with no encoding and no further
    // connections.
    if (cuts.empty()) {
        data::ResultSet rs = c.query(groupsStatement(s, q, nullptr));
        while (rs.next())
            groups.push_back(groupOf(rs));
        return groups;
    }
    // The spans are read at once, each on a connection of its own (the
    // server runs one statement on one core), and taken in account order:
    // the groups come in the one statement's order.
    data::ReadAhead reads(c.params(), int(cuts.size()) + 1);
    // N cuts make N+1 spans, hence the <= in the loop. The lower bound is included and the upper
    // excluded, so an account falls into exactly one span and is not summed twice. The first span
    // has no lower bound and the last no upper one, so accounts absent from the balances are read
    // as well.
    for (size_t i = 0; i <= cuts.size(); ++i) {
        data::Sql span(i == 0             ? " and (konto<:hi)"
                       : i == cuts.size() ? " and (konto>=:lo)"
                                          : " and (konto>=:lo) and (konto<:hi)");
        if (i > 0)
            span.bind("lo", cuts[i - 1]);
        if (i < cuts.size())
            span.bind("hi", cuts[i]);
        // The lambda captures nothing, so the readers share no state through it; each group
        // crosses over only as encoded bytes.
        reads.add(groupsStatement(s, q, &span),
                  [](const data::ResultSet& rs, data::RecordBlock& out) { encodeGroup(groupOf(rs), out); });
    }
    data::RecordBlock block;
    int statement = 0;
    while (reads.next(block, statement))
        for (qsizetype i = 0; i < block.count(); ++i)
            groups.push_back(decodeGroup(block.record(i)));
    return groups;
}

std::vector<KipoRow> kipoRows(const std::vector<KipoGroup>& groups, const KipoOptions& o)
{
    // The map's key order becomes the order of the returned rows. The three passes below depend on
    // their order too: the first two create rows, the last only looks them up.
    std::map<RowKey, KipoRow> rows;
    // The first group that reaches a key supplies the descriptive fields. When accounts are
    // merged, sint is therefore that of the first group only, while the amounts cover all of them.
    const auto rowOf = [&](const KipoGroup& g) -> KipoRow& {
        const RowKey key = keyOf(g, o);
        auto it = rows.find(key);
        if (it == rows.end()) {
            KipoRow r;
            r.konto = std::get<0>(key);
            r.svaluta = g.svaluta;
            r.oznaka = g.oznaka;
            r.drz_sif = g.drz_sif;
            r.sint = g.sint;
            r.gr = g.klasa;
            r.drzava = g.drzava.left(20);
            r.firma = std::get<3>(key);
            r.fir_ime = o.byPartner ? g.fir_ime : QString();
            r.kipo = std::get<4>(key);
            it = rows.emplace(key, r).first;
        }
        return it->second;
    };
    const auto inMovements = [&](const KipoGroup& g) { return !o.groupFilter || movementGroup(g.sint); };
    // Whatever is not class 1 is computed as a liability here, with the credit side as the
    // increase. Without the group filter other classes can get rows too; kipoResult leaves them
    // out.
    const auto isClaim = [](const KipoGroup& g) { return g.klasa == u"1"; };

    // The opening: groups whose difference is not 0.
    for (const KipoGroup& g : groups) {
        // An opening of 100 on both sides is settled and creates no row by itself.
        if (!inMovements(g) || g.openD == g.openP)
            continue;
        KipoRow& r = rowOf(g);
        // The sign follows the class: debit 500 and credit 200 open a claim at 300, and the same
        // figures open a liability at -300. An overpaid claim thus starts below zero.
        r.dol1 += isClaim(g) ? g.openD - g.openP : g.openP - g.openD;
        recompute(r);
    }
    // The movements: every group with an amount.
    for (const KipoGroup& g : groups) {
        // The test is on the amounts and not on their difference: 80 debit and 80 credit leave the
        // balance alone but still show as increase and decrease.
        if (!inMovements(g) || !hasAmount(g.moveD, g.moveP))
            continue;
        KipoRow& r = rowOf(g);
        r.dol2 += isClaim(g) ? g.moveD : g.moveP;
        r.pob2 += isClaim(g) ? g.moveP : g.moveD;
        recompute(r);
    }
    // Older than one year: the old amount less what the year settled of the
    // same account, currency, country, partner and kind; only into rows that
    // exist.
    for (const KipoGroup& g : groups) {
        if ((o.groupFilter && !oldItemGroup(g.sint)) || !hasAmount(g.oldD, g.oldP))
            continue;
        // Opening plus movements covers 1 January to the end of the quarter, which is the period
        // whose settlements reduce the old items.
        const Currency yearD = g.openD + g.moveD;
        const Currency yearP = g.openP + g.moveP;
        const bool inYear = inMovements(g) && hasAmount(yearD, yearP);
        Currency amount;
        // For a claim the year's credits settle the old debits: 1000 old and 300 credited leave
        // 700, and 1200 credited leave 0, not -200. Liabilities mirror this. Other classes keep a
        // zero amount and are skipped below.
        if (g.klasa == u"1" && g.oldD > Currency())
            amount = inYear ? positive(g.oldD - yearP) : g.oldD;
        else if (g.klasa == u"2" && g.oldP > Currency())
            amount = inYear ? positive(g.oldP - yearD) : g.oldP;
        if (amount <= Currency())
            continue;
        auto it = rows.find(keyOf(g, o));
        if (it != rows.end())
            it->second.salg += amount;
    }
    std::vector<KipoRow> out;
    out.reserve(rows.size());
    for (auto& [key, r] : rows) {
        // Done last, because both figures are sums over several groups and are final only now. Old
        // 700 against a balance of 500 becomes 500; against a balance of -50 it becomes 0.
        r.salg = positive(std::min(r.salg, r.sal3));
        out.push_back(r);
    }
    return out;
}

void fillKipoOverview(const std::vector<KipoRow>& rows, data::MemTable& M)
{
    // The table is emptied first, so a repeated computation replaces the overview and does not add
    // to it.
    M.disableControls();
    M.emptyTable();
    for (const KipoRow& r : rows) {
        M.append();
        F(M, "konto")->setAsString(r.konto);
        F(M, "svaluta")->setAsString(r.svaluta);
        F(M, "oznaka")->setAsString(r.oznaka);
        F(M, "drz_sif")->setAsString(r.drz_sif);
        F(M, "sint")->setAsString(r.sint);
        F(M, "gr")->setAsString(r.gr);
        F(M, "drzava")->setAsString(r.drzava);
        F(M, "firma")->setAsInteger(r.firma);
        F(M, "fir_ime")->setAsString(r.fir_ime);
        F(M, "kipo")->setAsInteger(r.kipo);
        F(M, "dol1")->setAsCurrency(r.dol1);
        F(M, "dol2")->setAsCurrency(r.dol2);
        F(M, "pob2")->setAsCurrency(r.pob2);
        F(M, "sal3")->setAsCurrency(r.sal3);
        F(M, "salg")->setAsCurrency(r.salg);
        M.post();
    }
    M.enableControls();
}

// Expects rows merged over accounts and partners; split rows would give several lines of the same
// kind, currency and country.
KipoResult kipoResult(const std::vector<KipoRow>& groupedRows)
{
    KipoResult result;
    for (const KipoRow& r : groupedRows) {
        if (r.gr != u"1" && r.gr != u"2")
            continue;
        KipoLine l;
        l.kod1 = r.kipo;
        l.valuta = r.svaluta;
        l.kodvaluta = r.oznaka;
        l.zemja = r.drzava;
        l.kodzemja = r.drz_sif;
        l.pocetna = r.dol1.roundTo(0);
        l.zgolemuva = r.dol2.roundTo(0);
        l.namaluva = r.pob2.roundTo(0);
        // The balance is built from the rounded figures, so each line adds up as shown. Opening
        // 100.40 and increase 50.40 give 100 + 50 = 150, where rounding the exact 150.80 would
        // give 151.
        l.sostojba = l.pocetna + l.zgolemuva - l.namaluva;
        l.nadgodina = r.salg.roundTo(0);
        (r.gr == u"1" ? result.claims : result.liabilities).push_back(l);
    }
    // The same three keys as the index of the result tables. Being stable, the sort leaves lines
    // with equal keys in row order.
    const auto order = [](const KipoLine& a, const KipoLine& b) {
        return std::tie(a.kod1, a.kodvaluta, a.kodzemja) < std::tie(b.kod1, b.kodvaluta, b.kodzemja);
    };
    std::stable_sort(result.claims.begin(), result.claims.end(), order);
    std::stable_sort(result.liabilities.begin(), result.liabilities.end(), order);
    return result;
}

office::Workbook kipoWorkbook(data::Dataset& Q, const KipoOptions& o,
                              const std::function<QString(const QString&)>& translate)
{
    office::Workbook book;
    office::Sheet& sheet = book.sheet();
    // One width for each of the ten fixed columns. Account columns are fixed at 11 to 13 and
    // partner columns at 14 and 15, so a partner split without accounts leaves 11 to 13 blank.
    const double widths[] = {4, 8, 8, 20, 8, 12, 12, 12, 12, 12};
    for (int i = 0; i < 10; ++i)
        sheet.setColumnWidth(i + 1, widths[i]);
    QStringList headings{"Код", "Валута", "Код", "Држава", "Код", "Почетна", "Зголемување", "Намалување", "Салдо",
                         "Стари >1г."};
    if (o.byAccount) {
        sheet.setColumnWidth(11, 8);
        sheet.setColumnWidth(12, 8);
        sheet.setColumnWidth(13, 4);
    }
    if (o.byPartner) {
        sheet.setColumnWidth(14, 8);
        sheet.setColumnWidth(15, 20);
    }
    const auto heading = [&](int col, const QString& text) {
        sheet.setValue(2, col, translate(text));
        sheet.style(2, col).bold = true;
    };
    for (int i = 0; i < headings.size(); ++i)
        heading(i + 1, headings[i]);
    if (o.byAccount) {
        heading(11, QStringLiteral("Конто"));
        heading(12, QStringLiteral("Синт"));
        heading(13, QStringLiteral("Класа"));
    }
    if (o.byPartner) {
        heading(14, QStringLiteral("Фирма"));
        heading(15, QStringLiteral("Име на фирмата"));
    }
    int row = 2;
    QString klasa;
    for (Q.first(); !Q.eof(); Q.next()) {
        const QString gr = data::text(Q, "gr");
        // A change of class leaves an empty line: two claims on rows 3 and 4 put the first
        // liability on row 6. The test for row > 2 prevents such a gap under the headings. The
        // records have to come ordered by class for this to separate the two parts once.
        if (row > 2 && gr != klasa)
            ++row;
        klasa = gr;
        ++row;
        // Codes stay text: a string cell.
        sheet.setValue(row, 1, (gr == u"1" ? QStringLiteral("A") : QStringLiteral("B")) + QString::number(data::number(Q, "kipo")));
        sheet.setValue(row, 2, data::text(Q, "svaluta"));
        sheet.setValue(row, 3, data::text(Q, "oznaka"));
        sheet.setValue(row, 4, data::text(Q, "drzava"));
        sheet.setValue(row, 5, data::text(Q, "drz_sif"));
        int col = 6;
        // A spreadsheet cell holds a binary number: the amount goes there last.
        for (const char* f : {"dol1", "dol2", "pob2", "sal3", "salg"}) {
            sheet.setValue(row, col, F(Q, f)->asCurrency().toDouble());
            sheet.style(row, col++).numberFormat = QStringLiteral("#,##0.00");
        }
        if (o.byAccount) {
            sheet.setValue(row, 11, data::text(Q, "konto"));
            sheet.setValue(row, 12, data::text(Q, "sint"));
            sheet.setValue(row, 13, gr);
        }
        if (o.byPartner) {
            sheet.setValue(row, 14, data::number(Q, "firma"));
            sheet.setValue(row, 15, data::text(Q, "fir_ime"));
        }
    }
    return book;
}

QString kipoWorkbookName(const QString& quarterText) { return QStringLiteral("KIPO ") + quarterText + QStringLiteral(" kvartal.xlsx"); }

QString kipoDate(const KipoQuarter& q) { return q.end().toString(QStringLiteral("yyyy-MM-dd")); }

office::XmlDocument kipoDocument(const DdvXmlClient& client, const KipoQuarter& q, const KipoResult& result)
{
    office::XmlDocument doc = newReturn(office::XmlDeclaration::WithoutEncoding);
    QDomElement root = doc.createRoot(QStringLiteral("KIPOObrazec"));
    QDomElement master = office::appendElement(root, QStringLiteral("Master"));
    office::appendElement(master, QStringLiteral("MatBr"), client.cl_mb.trimmed());
    office::appendElement(master, QStringLiteral("Datum"), kipoDate(q));
    office::appendElement(master, QStringLiteral("Izvestuvac"), client.cl_ime);
    office::appendElement(master, QStringLiteral("Adresa"), client.cl_adresa);
    office::appendElement(master, QStringLiteral("Izgotvil"), client.signatories.kontakt);
    office::appendElement(master, QStringLiteral("TelBroj"), client.tel3);
    office::appendElement(master, QStringLiteral("EMail"), returnEmail(client.email));
    // Each line becomes a Details element beside Master, its position being the section letter and
    // the kind, such as A3 for a claim of kind 3. With no lines the document holds Master alone.
    const auto details = [&root](const std::vector<KipoLine>& lines, const QString& section) {
        for (const KipoLine& l : lines) {
            QDomElement d = office::appendElement(root, QStringLiteral("Details"));
            const auto add = [&d](const char* name, const QString& text) { office::appendElement(d, QLatin1String(name), text); };
            add("PO", section + QString::number(l.kod1));
            add("Valuta", l.kodvaluta);
            add("Zemja", l.kodzemja);
            add("IznosPocetna", ledger::amountText(l.pocetna));
            add("IznosZgolemuvanje", ledger::amountText(l.zgolemuva));
            add("IznosNamaluvanje", ledger::amountText(l.namaluva));
            add("IznosOstanato", QStringLiteral("0"));
            add("IznosKrajna", ledger::amountText(l.sostojba));
            add("IznosNad1Godina", ledger::amountText(l.nadgodina));
        }
    };
    details(result.claims, QStringLiteral("A"));
    details(result.liabilities, QStringLiteral("B"));
    return doc;
}

QString writeKipoXml(const office::XmlDocument& doc, const DdvXmlClient& client, int godina, const QString& quarterText)
{
    const QString folder =
        clientFolder(returnRoot(ReturnFolder::Kipo), godina, client.client, client.cl_ime, QStringLiteral("KIPO "));
    // The quarter is trimmed as in kipoQuarter, so " 2" and "2" lead to the same file name.
    const QString path = office::pathUnder(folder, QStringLiteral("KIPO Obrazec ") + quarterText.trimmed() + QStringLiteral(".xml"));
    doc.save(path);
    return path;
}

// ---------------------------------------------------------------- the tab

namespace {

void defineResultTable(data::MemTable& t, const char* name)
{
    t.setObjectName(QLatin1String(name));
    t.addFieldDef(QStringLiteral("kod1"), data::FieldType::Integer);
    t.addFieldDef(QStringLiteral("valuta"), data::FieldType::String, 5);
    t.addFieldDef(QStringLiteral("kodvaluta"), data::FieldType::String, 20);
    t.addFieldDef(QStringLiteral("zemja"), data::FieldType::String, 25);
    t.addFieldDef(QStringLiteral("kodzemja"), data::FieldType::String, 5);
    for (const char* f : {"pocetna", "zgolemuva", "namaluva", "ostanato", "sostojba", "nadgodina"})
        t.addFieldDef(QLatin1String(f), data::FieldType::Currency);
    t.addIndex(QStringLiteral("kod"), QStringLiteral("kod1;kodvaluta;kodzemja"));
    // The end balance is set before every post.
    t.beforePost = [](data::Dataset& ds) {
        // Since this runs on each post, a later edit of one of the three amounts also corrects the
        // balance, by the formula kipoResult uses.
        F(ds, "sostojba")->setAsCurrency(F(ds, "pocetna")->asCurrency() + F(ds, "zgolemuva")->asCurrency() -
                                         F(ds, "namaluva")->asCurrency());
    };
    t.createTable();
    t.setIndexName(QStringLiteral("kod"));
}

void fillResultTable(data::MemTable& t, const std::vector<KipoLine>& lines)
{
    // Appends without emptying the table; compute has emptied both beforehand. The end balance is
    // left out because the table's beforePost sets it.
    t.disableControls();
    for (const KipoLine& l : lines) {
        t.append();
        F(t, "kod1")->setAsInteger(l.kod1);
        F(t, "valuta")->setAsString(l.valuta);
        F(t, "kodvaluta")->setAsString(l.kodvaluta);
        F(t, "zemja")->setAsString(l.zemja);
        F(t, "kodzemja")->setAsString(l.kodzemja);
        F(t, "pocetna")->setAsCurrency(l.pocetna);
        F(t, "zgolemuva")->setAsCurrency(l.zgolemuva);
        F(t, "namaluva")->setAsCurrency(l.namaluva);
        F(t, "nadgodina")->setAsCurrency(l.nadgodina);
        t.post();
    }
    t.first();
    t.enableControls();
}

std::vector<KipoLine> readResultTable(data::MemTable& t)
{
    std::vector<KipoLine> lines;
    // The walk moves the table's own cursor, so the position is remembered and restored if there
    // was one. Records come in the order of the kod index, which is also the order of the XML
    // lines.
    const data::Dataset::Bookmark mark = t.bookmark();
    t.disableControls();
    for (t.first(); !t.eof(); t.next()) {
        KipoLine l;
        l.kod1 = data::number(t, "kod1");
        l.valuta = data::text(t, "valuta");
        l.kodvaluta = data::text(t, "kodvaluta");
        l.zemja = data::text(t, "zemja");
        l.kodzemja = data::text(t, "kodzemja");
        l.pocetna = F(t, "pocetna")->asCurrency();
        l.zgolemuva = F(t, "zgolemuva")->asCurrency();
        l.namaluva = F(t, "namaluva")->asCurrency();
        l.sostojba = F(t, "sostojba")->asCurrency();
        l.nadgodina = F(t, "nadgodina")->asCurrency();
        lines.push_back(l);
    }
    if (mark)
        t.gotoBookmark(mark);
    t.enableControls();
    return lines;
}

} // namespace

KipoTab::KipoTab(data::Connection& conn, std::function<data::Session()> session, std::function<ledger::Tf_reps&()> reps)
    : m_conn(conn), m_session(std::move(session)), m_reps(std::move(reps))
{
    // Both tables get their fields, index and post rule here, so they can be emptied, filled or
    // read as soon as the tab exists.
    defineResultTable(MkipoA, "MkipoA");
    defineResultTable(MKipoB, "MKipoB");
}

void KipoTab::say(const QString& text)
{
    if (progress)
        progress(text);
}

QString KipoTab::compute(const QString& quarterText, const KipoOptions& options, bool open)
{
    // Emptied before the quarter is checked: if its text is refused, no figures of an earlier
    // quarter remain for writeXml to pick up.
    MkipoA.emptyTable();
    MKipoB.emptyTable();
    const data::Session s = m_session();
    const KipoQuarter q = kipoQuarter(quarterText, s.godina);
    ledger::Tf_reps& reps = m_reps();
    say(QStringLiteral("КИПО: читање на книжењата ..."));
    const std::vector<KipoGroup> groups = readKipoGroups(m_conn, s, q);
    say(QStringLiteral("КИПО: пресметка ..."));
    const std::vector<KipoRow> rows = kipoRows(groups, options);
    fillKipoOverview(rows, reps.Mpregled2);

    say(QStringLiteral("Експорт во ексцел фајл"));
    // The workbook reads this dataset, so it is reopened after Mpregled2 has been refilled.
    reps.Qmpregled2.close();
    reps.Qmpregled2.open();
    const office::Workbook book = kipoWorkbook(reps.Qmpregled2, options, translate);

    // The tables always hold the figures per kind, currency and country.
    const bool grouped = !options.byAccount && !options.byPartner;
    // A split overview is merged again from the groups, with no second ledger read. Adding up the
    // split rows would differ, because the old amount is capped per row: partners with balances
    // 100 and -40 and old amounts 100 and 0 sum to 100, while the merged row is capped at 60.
    const KipoResult result =
        kipoResult(grouped ? rows : kipoRows(groups, KipoOptions{false, false, options.groupFilter}));
    fillResultTable(MkipoA, result.claims);
    fillResultTable(MKipoB, result.liabilities);

    // Saved after the result tables are filled, so they keep their figures even if saving throws.
    const QString path = book.saveToTemp(kipoWorkbookName(quarterText.trimmed()),
                                         open ? office::Workbook::Open::Yes : office::Workbook::Open::No);
    say(path);
    return path;
}

KipoResult KipoTab::tables() { return {readResultTable(MkipoA), readResultTable(MKipoB)}; }

KipoTab::XmlWritten KipoTab::writeXml(const QString& quarterText, const DdvXmlClient& client)
{
    const data::Session s = m_session();
    const KipoQuarter q = kipoQuarter(quarterText, s.godina);
    // The amounts come from the tables as they stand, edits included. The quarter text supplies
    // only the date and the file name, and a wrong one throws before anything is written.
    const office::XmlDocument doc = kipoDocument(client, q, tables());
    return {QString::fromUtf8(doc.toBytes()), writeKipoXml(doc, client, s.godina, quarterText)};
}

} // namespace kovra::statutory
