#include "stockreports/engine.h"

#include "data/fields.h"
#include "data/connection.h"
#include "data/memtable.h"
#include "data/sql.h"
#include "goods/reports/dm1_goods_reports.h"

#include <QHash>

namespace kovra::stockreports {

using core::Currency;
using data::F;

StockListFilter everyItemFilter(const QString& mag, const QDate& d1, const QDate& d2, bool bySummaryName)
{
    StockListFilter f;
    f.mag = mag;
    f.d1 = d1;
    f.d2 = d2;
    f.allGroups = true;
    f.applyServices = false;
    f.applySign = false;
    f.applyVat = false;
    f.bySummaryName = bySummaryName;
    return f;
}

bool groupPasses(const StockListFilter& f, const QString& grp)
{
    return f.allGroups || f.groups.isEmpty() || f.groups.contains(grp);
}

bool vatClassPasses(const StockListFilter& f, int ddvt)
{
    switch (ddvt) {
    case 0:
        return f.vat0;
    case 1:
        return f.vat18;
    case 2:
        return f.vat5;
    case 3:
        return f.vat10;
    default:
        return false;
    }
}

bool signPasses(const StockListFilter& f, Currency quantity)
{
    if (quantity > Currency())
        return f.plus;
    if (quantity < Currency())
        return f.minus;
    return f.zero;
}

QString priceColumn(const QString& group)
{
    const QString g = group.trimmed();
    if (g.size() == 1 && g[0] >= u'1' && g[0] <= u'5')
        return QStringLiteral("cena") + g;
    return QStringLiteral("cena1");
}

bool sellingPriceWarehouse(const QString& mag)
{
    return mag.startsWith(u'P');
}

Currency averageCost(Currency saldo, Currency ksaldo)
{
    return ksaldo == Currency() ? Currency() : saldo / ksaldo;
}

StockListHeader stockListHeader(const StockListFilter& f, bool full)
{
    StockListHeader h;
    h.opis1 = f.me1 + QStringLiteral("  ") + f.me2;
    if (!full)
        return h;
    h.ima = f.withQuantities ? 1 : 0;
    if (f.inventory)
        h.opis1 = QStringLiteral("на дата ") + f.me2;
    if (!(f.vat0 && f.vat5 && f.vat18 && f.vat10)) {
        const std::pair<bool, const char*> boxes[] = {{f.vat0, "0%"}, {f.vat5, "5%"}, {f.vat18, "18%"}, {f.vat10, "10%"}};
        for (const auto& [ticked, caption] : boxes)
            if (ticked)
                h.opis1 += QStringLiteral("  ") + QLatin1String(caption);
    }
    return h;
}

int fillStockList(goods::Dm1GoodsReports& reports, data::MemTable& Mvlezizlez, const data::Session& session,
                  const StockListFilter& f, const std::function<bool(const StockListItem&, data::MemTable&)>& accept)
{
    // The group names, read once: a list walks many items of few groups.
    QHash<QString, QString> groupNames;
    {
        auto rs = reports.Qvlezizlez.connection().query(
            data::Sql("select grp, grupa_opis from grupaproizv where (knig=?) and (grupap=?)", {session.knig, session.grupap}));
        while (rs.next())
            groupNames.insert(rs.text(0), rs.text(1));
    }

    Mvlezizlez.emptyTable();
    data::Query& q = reports.Qvlezizlez;
    reports.setVlezizlezOrder(f.bySummaryName);
    q.close();
    q.setParam(QStringLiteral("kcg"), session.kcg());
    q.setParam(QStringLiteral("mag"), f.mag);
    q.setParam(QStringLiteral("d1"), f.d1);
    q.setParam(QStringLiteral("d2"), f.d2);
    q.setParam(QStringLiteral("kn_pgr"), session.kn_pgr());
    q.open();

    const bool selling = sellingPriceWarehouse(f.mag);
    const QString sellingColumn = priceColumn(f.cgrupa);
    int rows = 0;
    q.first();
    while (!q.eof()) {
        StockListItem it;
        it.itemno = F(q, "itemno")->asString();
        it.grp = F(q, "grp")->asString();
        it.grupa_opis = groupNames.value(it.grp);
        it.opis_item = F(q, "opis_item")->asString();
        it.em = F(q, "em")->asString();
        it.brend = F(q, "brend")->asString();
        it.vidsize = F(q, "vidsize")->asString();
        it.ddvt = F(q, "ddvt")->asInteger();
        it.usluga = F(q, "usluga")->asInteger() == 1;
        it.tezina = F(q, "tezina")->asCurrency();
        if (selling)
            it.cena = F(q, sellingColumn.toLatin1().constData())->asCurrency();
        // The item's own movements and its transfers in come as adjacent rows.
        while (!q.eof() && F(q, "itemno")->asString() == it.itemno) {
            it.kvlez += F(q, "kol_vl")->asCurrency();
            it.kizlez += F(q, "kol_iz")->asCurrency();
            it.dolguva += F(q, "dolguva")->asCurrency();
            it.pobaruva += F(q, "pobaruva")->asCurrency();
            q.next();
        }
        if (!selling)
            it.cena = averageCost(it.saldo(), it.ksaldo());

        if (!groupPasses(f, it.grp))
            continue;
        if (f.applyServices && it.usluga && !f.services)
            continue;
        if (f.applySign && !signPasses(f, it.ksaldo()))
            continue;
        if (f.applyVat && !vatClassPasses(f, it.ddvt))
            continue;

        Mvlezizlez.append();
        auto str = [&Mvlezizlez](const char* name, const QString& v) { F(Mvlezizlez, name)->setAsString(v); };
        auto cur = [&Mvlezizlez](const char* name, Currency v) { F(Mvlezizlez, name)->setAsCurrency(v); };
        str("grp", it.grp);
        str("grupa_opis", it.grupa_opis);
        str("itemno", it.itemno);
        str("opis_item", it.opis_item);
        str("em", it.em);
        str("brend", it.brend);
        F(Mvlezizlez, "ddvt")->setAsInteger(it.ddvt);
        cur("tezina", it.tezina);
        cur("kvlez", it.kvlez);
        cur("kizlez", it.kizlez);
        cur("ksaldo", it.ksaldo());
        cur("dolguva", it.dolguva);
        cur("pobaruva", it.pobaruva);
        cur("saldo", it.saldo());
        cur("cena", it.cena);
        if (accept && !accept(it, Mvlezizlez)) {
            Mvlezizlez.cancel();
            continue;
        }
        Mvlezizlez.post();
        ++rows;
    }
    Mvlezizlez.first();
    return rows;
}

} // namespace kovra::stockreports
