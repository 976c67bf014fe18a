// Leaving the incoming lines (write, rebuild, total check) and the passes
// that set every line of the current receipt at once.

#include "data/fields.h"
#include "goods/dm1_goods.h"
#include "goods/receipt/bulklines_p.h"

#include "core/formats.h"
#include "data/editcontext.h"
#include "data/sql.h"
#include "shell/dm1shell.h"

#include <QScopedValueRollback>

namespace kovra::goods {

using core::Currency;
using data::Dataset;
using data::Query;
using data::Sql;
using detail::BulkLines;
using data::F;
using data::hasRows;
using data::putChanged;
using data::startEdit;
using data::text;

namespace {

// The figures of the total check, read afresh from the server.
struct TotalRow {
    Currency pobaruva_f, iznos2, dolguva_m1, linesDolguva_m1;
};

TotalRow readTotals(data::Connection& conn, const QString& dokbroj1)
{
    TotalRow t;
    auto rs = conn.query(Sql("select a.pobaruva_f, a.dolguva_m1,"
                             " (select coalesce(sum(b.iznos2),0) from dok2 b where b.dokbroj1=a.dokbroj1),"
                             " (select coalesce(sum(b.dolguva_m1),0) from dok2 b where b.dokbroj1=a.dokbroj1)"
                             " from dok1 a where a.dokbroj1=?",
                             {dokbroj1}));
    if (rs.next())
        t = {rs.amount(0), rs.amount(2), rs.amount(1), rs.amount(3)};
    return t;
}

Currency apart(Currency a, Currency b)
{
    return a > b ? a - b : b - a;
}

} // namespace

QString Dm1Goods::leaveIncomingLines()
{
    applyPending({&QvlezSB, &Qvlez2, &Quvoz2, &Quvoz3});
    sredi_nesred();
    if (hasRows(Qvlez2))
        postaviPart(text(Qvlez2, "itemno"));
    Quvoz1_total();
    Qvlapdate();
    if (!hasRows(Qvlez1))
        return {};
    const QString dok = text(Qvlez1, "dok");
    if (dok == u"uvoz" || dok == u"otkb")
        return {};
    const QString key = text(Qvlez1, "dokbroj1");
    const Currency one = Currency::fromUnits(1);
    TotalRow t = readTotals(m_conn, key);
    if (apart(t.pobaruva_f, t.iznos2) <= one)
        return {};
    // The repair: the lines written, the current line saved once more
    // (its save recomputes the header), the header written.
    applyPending({&Qvlez2});
    if (hasRows(Qvlez2) && !DaliMatVlez()) {
        if (startEdit(Qvlez2))
            Qvlez2.post();
        applyPending({&Qvlez2});
    }
    Qvlapdate();
    t = readTotals(m_conn, key);
    if (apart(t.pobaruva_f, t.iznos2) + apart(t.dolguva_m1, t.linesDolguva_m1) <= Currency::fromUnits(5))
        return {};
    return QStringLiteral("Внимание!!! Вкупниот збир не е точен.") + core::formatFloat(QString(), t.pobaruva_f)
        + u' ' + core::formatFloat(QString(), t.iznos2);
}

namespace {

// Edits, changes and posts every line; the current line made current
// again; progress after each.
template <typename Change>
void everyLine(Query& lines, const std::function<void(int, int)>& progress, Change change)
{
    const int total = lines.rowCount();
    int done = 0;
    data::eachRow(lines, [&](data::Dataset&) {
        if (!startEdit(lines))
            return false;
        change(lines);
        lines.post();
        if (progress)
            progress(++done, total);
        return true;
    });
}

// A pass needs a receipt with lines that is not posted and may change.
bool bulkAllowed(Dm1Goods& g)
{
    if (!hasRows(g.Qvlez1) || !text(g.Qvlez1, "nalog").isEmpty() || g.DaliMatVlez())
        return false;
    if (!g.Qvlez2.isActive())
        g.Qvlez2.open();
    return !g.Qvlez2.isEmpty();
}

// Every line changed and saved again under flagimport (an importer's save:
// its warehouse prices stay); then the first line saved once more as the
// operator would, so the totals follow.
template <typename Change>
void resaveAsImport(Dm1Goods& g, Change change)
{
    {
        const BulkLines bulk(g.m_bulkLines, g.Qvlez2);
        const QScopedValueRollback<bool> importing(g.flagimport, true);
        everyLine(g.Qvlez2, g.bulkProgress, change);
    }
    g.Qvlez2.first();
    if (startEdit(g.Qvlez2))
        g.Qvlez2.post();
}

} // namespace

void Dm1Goods::retailValuePass()
{
    if (!bulkAllowed(*this))
        return;
    const bool shop = text(QMag_vl, "vid") == u"P";
    resaveAsImport(*this, [&](Dataset& l) {
        if (shop)
            putChanged(l, "iznos3",
                Currency::fromUnits((F(l, "kol0")->asCurrency() * F(l, "cena3")->asCurrency()).roundToUnits()));
    });
}

void Dm1Goods::vatResetPass()
{
    if (!bulkAllowed(*this))
        return;
    const bool shop = text(QMag_vl, "vid") == u"P";
    resaveAsImport(*this, [&](Dataset& l) {
        if (!shop)
            return;
        postaviPart(F(l, "itemno")->asString());
        const Currency gross = F(l, "iznos02")->asCurrency();
        putChanged(l, "ddvp", Currency::fromUnits(F(Qparts, "ddvp")->asCurrency().roundToUnits()));
        // The amount with VAT stays; its rule derives the net values.
        putChanged(l, "iznos02", gross);
        runPriceRule(ColIznos02);
    });
}

void Dm1Goods::documentDiscountPass()
{
    if (!bulkAllowed(*this))
        return;
    const Currency hundred = Currency::fromUnits(100);
    const Currency grabat = F(Qvlez1, "grabat")->asCurrency();
    {
        const BulkLines bulk(m_bulkLines, Qvlez2);
        everyLine(Qvlez2, bulkProgress, [&](Dataset& l) {
            // The factor over the prices without VAT, as an exact ratio.
            Currency num = hundred, den = hundred;
            if (F(l, "cena0")->asCurrency() <= Currency()) {
                const Currency f = (hundred - F(l, "rabatp2")->asCurrency()) * (hundred - grabat);
                if (f != Currency()) {
                    num = f;
                    den = hundred * hundred;
                }
            }
            const Currency v = hundred + F(l, "ddvp")->asCurrency();
            putChanged(l, "cena02", scaled(F(l, "cena01")->asCurrency(), num * v, den * hundred));
            putChanged(l, "iznos02", scaled(F(l, "iznos01")->asCurrency(), num * v, den * hundred));
        });
    }
    QVlez2_total();
    Qvlapdate();
}

void Dm1Goods::ecdToLot()
{
    if (!bulkAllowed(*this))
        return;
    const QString ecd = text(Qvlez1, "ECD");
    {
        const BulkLines bulk(m_bulkLines, Qvlez2);
        everyLine(Qvlez2, bulkProgress, [&](Dataset& l) { F(l, "lot")->setAsString(ecd); });
    }
    applyIncomingLines();
}

} // namespace kovra::goods
