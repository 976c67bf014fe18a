// Header totals of the current incoming and outgoing documents, an import
// receipt's customs and cost totals, the per-line serial and colour/size
// counts, and the price passes after the header's VAT switch or discount.

#include "data/fields.h"
#include "goods/dm1_goods.h"
#include "goods/items/pricelines_p.h"
#include "goods/receipt/bulklines_p.h"

#include "data/editcontext.h"
#include "data/sql.h"
#include "goods/receipt/totals.h"
#include "ledger/dm1_ledger.h"
#include "shell/dm1shell.h"

#include <QScopeGuard>

#include <map>
#include <utility>

namespace kovra::goods {

using core::Currency;
using data::Dataset;
using data::Query;
using data::Sql;
using detail::BulkLines;
using data::F;
using data::hasRows;
using data::putChanged;
using detail::readPriceLine;
using detail::writePriceLine;
using data::startEdit;

namespace {

// Opens a detail dataset that is closed; whether it has rows.
bool openRows(Query& q)
{
    if (!q.isActive())
        q.open();
    return !q.isEmpty();
}

// Reads a column of every visible row without moving the cursor.
class Column {
public:
    Column(const Dataset& ds, const char* name) : m_ds(ds), m_index(F(ds, name)->index()) {}
    Currency amount(int row) const { return m_ds.currencyAt(row, m_index); }
    int integer(int row) const { return m_ds.valueAt(row, m_index).toInt(); }
    QString text(int row) const { return m_ds.valueAt(row, m_index).toString(); }

private:
    const Dataset& m_ds;
    int m_index;
};

// What the totals read of a visible row of a document's lines.
class LineReader {
public:
    explicit LineReader(const Dataset& lines) : m_lines(lines) {}
    TotalsLine at(int r) const
    {
        // The values fill TotalsLine by position. The first 13 are amounts of one type, so two of
        // them swapped would still compile and go into the wrong total.
        return {m1d.amount(r), m1p.amount(r), m2d.amount(r), m2p.amount(r), i1.amount(r), i2.amount(r),
                iddv.amount(r), i3.amount(r), iddv3.amount(r), i01.amount(r), i02.amount(r), pddv.amount(r),
                ddvp.amount(r), ddvt.integer(r), usluga.integer(r) == 1, ctarifa.text(r)};
    }

private:
    // Has to stay ahead of the columns: members are initialised in declaration order, and the
    // columns below read m_lines.
    const Dataset& m_lines;
    const Column m1d{m_lines, "dolguva_m1"}, m1p{m_lines, "pobaruva_m1"}, m2d{m_lines, "dolguva_m2"},
        m2p{m_lines, "pobaruva_m2"}, i1{m_lines, "iznos1"}, i2{m_lines, "iznos2"}, iddv{m_lines, "izn_ddv"},
        i3{m_lines, "iznos3"}, iddv3{m_lines, "izn_ddv3"}, i01{m_lines, "iznos01"}, i02{m_lines, "iznos02"},
        pddv{m_lines, "prenddv"}, ddvp{m_lines, "ddvp"}, ddvt{m_lines, "ddvt"}, usluga{m_lines, "usluga"},
        ctarifa{m_lines, "ctarifa"};
};

// The sums of every visible line.
TotalsSums sumsOf(const Query& lines, TotalsSums::Direction direction, const QString& dok)
{
    TotalsSums sums(direction, dok);
    if (!hasRows(lines))
        return sums;
    const LineReader line(lines);
    for (int r = 0; r < lines.rowCount(); ++r)
        sums.add(line.at(r));
    return sums;
}

// Edits the header, writes, posts; `doz1` lets the program's own write past
// the incoming edit guard. A refused edit writes nothing.
void writeHeader(Query& header, bool* doz1, const std::function<void(Dataset&)>& write)
{
    if (!hasRows(header))
        return;
    if (doz1)
        *doz1 = true;
    // Lowers the flag on a refused edit or an exception too; left up, it would let later edits
    // past the guard.
    const auto lower = qScopeGuard([doz1] {
        if (doz1)
            *doz1 = false;
    });
    if (!startEdit(header))
        return;
    write(header);
    header.post();
}

// The totals' columns, each written only when it differs.
void writeTotals(Dataset& h, const DocumentTotals& t, TotalsSums::Direction direction)
{
    for (const auto& [name, v] : totalsColumns(t, direction)) {
        if (v.metaType() == QMetaType::fromType<Currency>())
            putChanged(h, name, v.value<Currency>());
        else if (F(h, name)->asLargeInt() != v.toLongLong())
            F(h, name)->setAsLargeInt(v.toLongLong());
    }
}

} // namespace

void Dm1Goods::setUpIncomingPage()
{
    // The incoming list with the columns its grid shows: the invoice and
    // the partner's name cut to 15 characters.
    QList_vl.setSql(QStringList{
        "select a.iddok1, a.dokbroj1, a.broj, a.cbroj, a.data, a.nalog, a.firma, left(a.faktura,15) as faktura,"
        " left(b.fir_ime,15) as fir_ime, a.dolguva_m1, a.pobaruva_f, a.orderno, a.arhivskibroj, a.NPLT, a.datafak,"
        " a.user_id, a.mag2, a.vogotovo",
        "from dok1 a left outer join firmi b on (b.cfirma=a.cfirma)",
        "where (a.kcg=:kcg) and (a.mag=:mag_vl) and (a.dok=:dok_vl) and (a.dokbroj1>'')", "order by a.broj"});

    struct Detail {
        Query* q;
        const char* name;
        QStringList sql;
        data::DataSource* master;
        const char* key;
        const char* table;
    };
    for (const Detail& d :
         {Detail{&QvlezSB, "QvlezSB", {"select * from sbroevi", "where iddok2=:iddok2", "order by idsbroevi"}, &DQvlez2,
                 "idsbroevi", "sbroevi"},
          Detail{&Qvlez_cs, "Qvlez_cs", {"select * from sizeskol", "where iddok2=:iddok2", "order by idsizeskol"},
                 &DQvlez2, "idsizeskol", "sizeskol"}}) {
        d.q->setObjectName(QLatin1String(d.name));
        d.q->setConnection(&m_conn);
        d.q->setSql(d.sql);
        d.q->setUpdatingTable(QLatin1String(d.table));
        d.q->setKeyFields(QLatin1String(d.key));
        d.q->setCachedUpdates(true);
        d.q->setMasterSource(d.master);
        // Rows of the receipt they name: its rule.
        d.q->setWriteRule([this, q = d.q] { return documentWriteRule(GuardedTab::Incoming, detailDocument(*q)); });
    }

    Qmat_vi.setObjectName(QStringLiteral("Qmat_vi"));
    Qmat_vi.setConnection(&m_conn);
    Qmat_vi.setSql(QStringList{
        "select c.vid, a.iddok1, b.iddok2, a.broj, a.data, a.faktura, a.pobaruva_f, a.dolguva_f, c.dok_opis, b.itemno,"
        " p.opis_item, b.opis, b.opis as opis2, a.opis as opis_dok, a.dokbroj1,"
        " p.em, b.kol0, b.cena01, b.iznos01, b.cena02, b.iznos02, a.mag, a.dok",
        "from dok1 a join dok2 b on (b.dokbroj1=a.dokbroj1) join dok c on (c.dok=a.dok)"
        " left outer join parts p on (p.citemno=b.citemno)",
        "where (a.kcg=:kcg) and (a.cfirma=:cfirma) and (c.vid=:vid) and (a.data between :od and :do)"
        " and ((a.firdel=:fir_del) or (a.firdel=''))",
        "order by a.data, a.mag, a.dok, a.broj, b.iddok2"});
    Qmat_vi.setReadOnly(true);
    Qmat_vi.addCalculatedField(QStringLiteral("opis3"), data::FieldType::String, 380);
    Qmat_vi.onCalcFields = [](Dataset& ds) {
        ds.fieldByName(QStringLiteral("opis3"))
            ->setAsString(ds.fieldByName(QStringLiteral("opis_item"))->asString() + u' '
                          + ds.fieldByName(QStringLiteral("opis2"))->asString());
    };

    Qnajdok.setObjectName(QStringLiteral("Qnajdok"));
    Qnajdok.setConnection(&m_conn);
    // One pattern is tried against the invoice, order number, mzr and the partner's zbirno joined
    // by '#'. A document without a partner row has a null zbirno; without coalesce the whole
    // concat would be null and the document not found.
    Qnajdok.setSql(QStringList{
        "select a.iddok1, a.broj, a.data, a.nalog, b.fir_ime, a.faktura, a.orderno, a.pobaruva_f",
        "from dok1 a left outer join firmi b on (b.cfirma=a.cfirma)",
        "where (a.kcg=:kcg) and (a.mag=:mag) and (a.dok=:dok)"
        " and (concat(a.faktura,'#',a.orderno,'#',a.mzr,'#',coalesce(b.zbirno,'')) like :pattern)",
        "order by a.broj"});
    Qnajdok.setReadOnly(true);
}

void Dm1Goods::incomingLineSaved()
{
    // During a bulk pass the totals wait; vatSwitchPrices and documentDiscountPrices call
    // QVlez2_total once after their lines.
    if (!(flagprengg && *flagprengg) && !m_bulkLines)
        QVlez2_total();
}

// Brings the header in line with its lines: the sums from incomingRunning are turned into totals
// at the document's rate and written where they differ, and the customs rows per tariff follow in
// Quvoz1_total. Needs a current header; the lines are opened if closed.
void Dm1Goods::QVlez2_total()
{
    if (!hasRows(Qvlez1))
        return;
    bez_refresh = 1;
    // bez_refresh stays 1 through the header's post and Quvoz1_total, and drops to 0 also when one
    // of them throws.
    const auto reset = qScopeGuard([this] { bez_refresh = 0; });
    if (!Qvlez2.isActive())
        Qvlez2.open();
    const DocumentTotals t = incomingRunning.sums().totals(F(Qvlez1, "kurs")->asCurrency());
    writeHeader(Qvlez1, &doz1, [&](Dataset& h) { writeTotals(h, t, TotalsSums::Direction::Incoming); });
    Quvoz1_total();
}

void Dm1Goods::QIzlez2_total()
{
    if (!hasRows(Qizlez1))
        return;
    if (!Qizlez2.isActive())
        Qizlez2.open();
    const DocumentTotals t = outgoingRunning.sums().totals(F(Qizlez1, "kurs")->asCurrency());
    writeHeader(Qizlez1, nullptr, [&](Dataset& h) { writeTotals(h, t, TotalsSums::Direction::Outgoing); });
}

// Keeps the customs rows of an import receipt matched to the tariff codes of its lines, with the
// sum per code in iznoseur: codes gone from the lines are removed, changed sums updated, new codes
// appended. Other document kinds and those DaliMatVlez bars are left alone.
void Dm1Goods::Quvoz1_total()
{
    if (uvz || !hasRows(Qvlez1) || F(Qvlez1, "dok")->asString() != u"uvoz" || DaliMatVlez())
        return;
    applyPending({&Qvlez2});
    const std::map<QString, Currency> byTariff =
        Qvlez2.isActive() ? incomingRunning.sums().byTariff() : std::map<QString, Currency>{};
    openRows(Quvoz2);
    const Column tariff(Quvoz2, "ctarifa");
    // Goes backwards because a removal shifts the rows after it. With rows A, B, C and lines under
    // B alone, C goes at index 2, B stays at 1 and A goes at 0; counting up, removing A would move
    // B to the index just passed.
    for (int r = Quvoz2.rowCount() - 1; r >= 0; --r) {
        if (byTariff.count(tariff.text(r)))
            continue;
        Quvoz2.setCurrentRow(r);
        Quvoz2.remove();
    }
    for (const auto& [code, sum] : byTariff) {
        if (Quvoz2.locate(QStringLiteral("ctarifa"), code)) {
            if (F(Quvoz2, "iznoseur")->asCurrency() == sum)
                continue;
            if (!startEdit(Quvoz2))
                return;
        } else {
            Quvoz2.append();
            F(Quvoz2, "knig")->setAsInteger(F(Qvlez1, "knig")->asInteger());
            F(Quvoz2, "client")->setAsInteger(F(Qvlez1, "client")->asInteger());
            F(Quvoz2, "godina")->setAsInteger(F(Qvlez1, "godina")->asInteger());
            F(Quvoz2, "dokbroj1")->setAsString(F(Qvlez1, "dokbroj1")->asString());
            F(Quvoz2, "vid")->setAsInteger(1);
            F(Quvoz2, "ctarifa")->setAsString(code);
        }
        F(Quvoz2, "iznoseur")->setAsCurrency(sum);
        Quvoz2.post();
    }
    applyPending({&Quvoz2, &Qvlez1});
}

void Dm1Goods::QUvoz2_total()
{
    // Goes on when one of the two has rows: a receipt whose customs rows have been removed gets
    // zeros in its header instead of keeping the old costs.
    if (!openRows(Quvoz2) && !hasRows(Qvlez1))
        return;
    Currency carina, ddv, ddv5, ddvt3;
    if (hasRows(Quvoz2)) {
        const Column c(Quvoz2, "carina"), d(Quvoz2, "ddv"), d5(Quvoz2, "ddv5"), d3(Quvoz2, "ddvt3");
        for (int r = 0; r < Quvoz2.rowCount(); ++r) {
            carina += c.amount(r);
            ddv += d.amount(r);
            ddv5 += d5.amount(r);
            ddvt3 += d3.amount(r);
        }
    }
    writeHeader(Qvlez1, &doz1, [&](Dataset& h) {
        // Rounding comes after the adding, so that the fractions of the rows add up first: 10.40
        // and 10.40 make 20.80 and then 21, where rounding them one by one would make 20.
        putChanged(h, "tros3", Currency::fromUnits(carina.roundToUnits()));
        putChanged(h, "tros4", Currency::fromUnits(ddv.roundToUnits()));
        F(h, "tros7")->setAsLargeInt(ddv5.roundToUnits());
        putChanged(h, "prenddv", Currency::fromUnits(ddvt3.roundToUnits()));
    });
}

void Dm1Goods::QUvoz3_total()
{
    if (!openRows(Quvoz3) && !hasRows(Qvlez1))
        return;
    // The slots follow the order of cols below, but the header columns do not run in step: slots 0
    // to 4 go to tros1, tros2, tros5, tros6 and tros8, slot 5 to sm12.
    Currency s[6];
    if (hasRows(Quvoz3)) {
        const Column cols[6] = {{Quvoz3, "iznos1"}, {Quvoz3, "iznos2"}, {Quvoz3, "ddv"},
                                {Quvoz3, "ddv2"},   {Quvoz3, "ddv5"},   {Quvoz3, "ddvt3"}};
        for (int r = 0; r < Quvoz3.rowCount(); ++r)
            for (int i = 0; i < 6; ++i)
                s[i] += cols[i].amount(r);
    }
    writeHeader(Qvlez1, &doz1, [&](Dataset& h) {
        putChanged(h, "tros1", Currency::fromUnits(s[0].roundToUnits()));
        putChanged(h, "tros2", Currency::fromUnits(s[1].roundToUnits()));
        putChanged(h, "tros5", Currency::fromUnits(s[2].roundToUnits()));
        F(h, "tros6")->setAsLargeInt(s[3].roundToUnits());
        F(h, "tros8")->setAsLargeInt(s[4].roundToUnits());
        putChanged(h, "sm12", Currency::fromUnits(s[5].roundToUnits()));
    });
}

namespace {

// A line's serial count: its serial rows as they stand (pending ones
// too), each its quantity `column` when the item is counted by quantity.
qint64 serialCount(const Dataset& rows, const char* column, bool byQuantity)
{
    if (!rows.isActive() || rows.isEmpty())
        return 0;
    if (!byQuantity)
        return rows.rowCount();
    // Rows with quantities 3 and 2 count as 5 here, but as 2 when the item is counted by rows.
    const Column quantity(rows, column);
    qint64 count = 0;
    for (int r = 0; r < rows.rowCount(); ++r)
        count += quantity.integer(r);
    return count;
}

} // namespace

// Stores the number of serials on the line, where beforeInsert of QvlezSB reads it to refuse a
// number too many. Rows not yet written count too, so this can run between two batches.
void Dm1Goods::Qvlezsb_total()
{
    if (!hasRows(Qvlez2))
        return;
    openRows(QvlezSB);
    const qint64 count = serialCount(QvlezSB, "kolvl", sbkol(F(Qvlez2, "citemno")->asString()) == 1);
    if (!startEdit(Qvlez2))
        return;
    F(Qvlez2, "kol_sb")->setAsLargeInt(count);
    Qvlez2.post();
}

// The caller hands over the serial rows, and they are not opened here: a closed set stores 0.
// kol_sb follows the counting mode while nsb is the plain number of rows, so quantities 3 and 2
// give 5 and 2.
void Dm1Goods::QizlezSB_total(const Dataset& rows)
{
    if (!hasRows(Qizlez2))
        return;
    const qint64 count = serialCount(rows, "koliz", sbkol(F(Qizlez2, "citemno")->asString()) == 1);
    if (!startEdit(Qizlez2))
        return;
    F(Qizlez2, "kol_sb")->setAsLargeInt(count);
    F(Qizlez2, "nsb")->setAsLargeInt(rows.isActive() ? rows.rowCount() : 0);
    Qizlez2.post();
}

void Dm1Goods::QvlezCS_total()
{
    if (!hasRows(Qvlez2))
        return;
    qint64 total = 0;
    if (openRows(Qvlez_cs)) {
        std::vector<Column> sizes;
        for (int k = 1; k <= 16; ++k)
            sizes.emplace_back(Qvlez_cs, QStringLiteral("k%1").arg(k).toLatin1().constData());
        for (int r = 0; r < Qvlez_cs.rowCount(); ++r)
            for (const Column& c : sizes)
                total += c.integer(r);
    }
    // This save leaves the header totals to the next ordinary one.
    const BulkLines bulk(m_bulkLines, Qvlez2);
    if (!startEdit(Qvlez2))
        return;
    F(Qvlez2, "fa")->setAsString(QString::number(total));
    Qvlez2.post();
}

// Unlike QvlezCS_total this adds up in the database, so rows still pending are not in the sum and
// have to be written beforehand. coalesce turns a line without rows into 0.
void Dm1Goods::QizlezCS_total()
{
    if (!hasRows(Qizlez2))
        return;
    const qint64 total =
        m_conn.scalar(Sql("select coalesce(sum(k1+k2+k3+k4+k5+k6+k7+k8+k9+k10+k11+k12+k13+k14+k15+k16),0)"
                          " from sizeskol where iddok2=?",
                          {F(Qizlez2, "iddok2")->asLargeInt()}))
            .toLongLong();
    if (!startEdit(Qizlez2))
        return;
    F(Qizlez2, "fa")->setAsString(QString::number(total));
    Qizlez2.post();
}

namespace {

// Every line of the incoming document through `rule`, posted when changed;
// the current line made current again.
template <typename Rule>
void everyLine(Query& lines, Rule rule)
{
    // A rule returning false leaves the line alone and moves on, while a refused edit ends the
    // pass with the lines before it already posted.
    data::eachRow(lines, [&](data::Dataset&) {
        PriceLine p = readPriceLine(lines);
        if (!rule(p))
            return true;
        if (!startEdit(lines))
            return false;
        writePriceLine(lines, p);
        lines.post();
        return true;
    });
}

} // namespace

// Reprices the lines after the VAT switch. The price context is read once so that the lines share
// it, and a line is posted whether or not its prices moved, because the callback returns true
// regardless.
void Dm1Goods::vatSwitchPrices()
{
    if (DaliMatVlez() || !hasRows(Qvlez1) || !openRows(Qvlez2))
        return;
    const PriceContext c = priceContext();
    {
        // The inner scope ends the bulk pass before QVlez2_total. While it lasts,
        // incomingLineSaved skips the header totals, which would otherwise be rewritten line after
        // line.
        const BulkLines bulk(m_bulkLines, Qvlez2);
        everyLine(Qvlez2, [&](PriceLine& p) {
            vatSwitchRule(p, c);
            return true;
        });
    }
    QVlez2_total();
}

void Dm1Goods::documentDiscountPrices()
{
    if (DaliMatVlez() || !hasRows(Qvlez1) || !openRows(Qvlez2))
        return;
    const PriceContext c = priceContext();
    {
        const BulkLines bulk(m_bulkLines, Qvlez2);
        // Lines for which documentDiscountRule reports no change are not posted.
        everyLine(Qvlez2, [&](PriceLine& p) { return documentDiscountRule(p, c); });
    }
    QVlez2_total();
}

// Keeps a document's sums and adjusts them by the line that changed instead of adding up again.
// The calls belong in order: leaving before a line is saved or deleted, saved after it, and sums
// when the totals are needed. When the steps do not match, the kept sums are dropped and sums
// counts anew.
Dm1Goods::RunningTotals::RunningTotals(Query& header, Query& lines, TotalsSums::Direction direction)
    : m_header(header), m_lines(lines), m_direction(direction)
{
}

// The kept sums stand while nothing has changed behind them: same document, kind and rate, same
// data version. A filter hides rows, so sums kept for the full set are not used while one is on.
bool Dm1Goods::RunningTotals::holds() const
{
    return m_kept && hasRows(m_header) && m_lines.isActive() && !m_lines.filtered()
           && m_kept->version == m_lines.dataVersion() && m_kept->dokbroj1 == F(m_header, "dokbroj1")->asString()
           && m_kept->sums.dok() == F(m_header, "dok")->asString() && m_kept->kurs == F(m_header, "kurs")->asCurrency();
}

const TotalsSums& Dm1Goods::RunningTotals::sums()
{
    if (!holds())
        m_kept = Kept{sumsOf(m_lines, m_direction, F(m_header, "dok")->asString()), m_lines.dataVersion(),
                      F(m_header, "dokbroj1")->asString(), F(m_header, "kurs")->asCurrency()};
    return m_kept->sums;
}

// Called before a line changes, while its old amounts can still be read. stored says the row is
// already part of the sums; for a new row nothing is remembered to take off. recount forces a
// fresh count.
void Dm1Goods::RunningTotals::leaving(bool stored, bool recount)
{
    m_armed = false;
    m_before.reset();
    if (!holds() || recount) {
        m_kept.reset();
        return;
    }
    if (stored)
        m_before = LineReader(m_lines).at(m_lines.currentRow());
    m_armed = true;
}

// With a kept sum of 1000, a line going from 100 to 150 gives 1000 - 100 + 150 = 1050. A new line
// has no old amounts and is just added; a deleted one is just taken off.
void Dm1Goods::RunningTotals::saved(bool deleted)
{
    // Taken and cleared in one step, so one leaving covers one saved; a second saved without it
    // drops the sums.
    const bool armed = std::exchange(m_armed, false);
    const std::optional<TotalsLine> before = std::exchange(m_before, std::nullopt);
    if (!armed || !m_kept) {
        m_kept.reset();
        return;
    }
    if (before)
        m_kept->sums.remove(*before);
    if (!deleted)
        m_kept->sums.add(LineReader(m_lines).at(m_lines.currentRow()));
    // The save moved the data version on; without this, holds would fail and the next call of sums
    // would count anew.
    m_kept->version = m_lines.dataVersion();
}

// For a write that moves the version but leaves the sums as they are: held is the caller's word
// that they were valid before it.
void Dm1Goods::RunningTotals::written(bool held)
{
    if (held && m_kept)
        m_kept->version = m_lines.dataVersion();
}

bool Dm1Goods::supplierPurchases(bool lastYear)
{
    const data::Session s = m_shell.session();
    const int year = lastYear ? s.godina - 1 : s.godina;
    const QString cfirma =
        hasRows(m_ledger.Qfirmi) ? m_ledger.Qfirmi.fieldByName(QStringLiteral("cfirma"))->asString() : QString();
    // Closed before the test, so that a missing partner does not leave the previous supplier's
    // lines showing.
    Qmat_vi.close();
    if (cfirma.isEmpty())
        return false;
    // The session's kcg stands for its own year, so last year's key is put together here: with
    // godina 2024 it ends in #2023.
    Qmat_vi.setParam(QStringLiteral("kcg"), lastYear ? s.kn_cli() + u'#' + QString::number(year) : s.kcg());
    Qmat_vi.setParam(QStringLiteral("cfirma"), cfirma);
    Qmat_vi.setParam(QStringLiteral("vid"), 1);
    Qmat_vi.setParam(QStringLiteral("fir_del"), QString());
    Qmat_vi.setParam(QStringLiteral("od"), QDate(year, 1, 1));
    Qmat_vi.setParam(QStringLiteral("do"), QDate(year, 12, 31));
    Qmat_vi.open();
    return !Qmat_vi.isEmpty();
}

} // namespace kovra::goods
