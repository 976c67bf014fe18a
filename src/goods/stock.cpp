#include "goods/stock.h"

#include "core/text.h"
#include "data/sql.h"
#include "data/transaction.h"

#include <QHash>
#include <QSet>

#include <algorithm>
#include <array>
#include <vector>

namespace kovra::goods {

using core::Currency;
using data::Connection;
using data::FieldType;
using data::Sql;

namespace {

constexpr int Sizes = 16;

Currency amountAt(const data::ResultSet& rs, int col)
{
    const QVariant v = rs.value(col);
    if (v.metaType() == QMetaType::fromType<Currency>())
        return v.value<Currency>();
    return v.isNull() ? Currency() : Currency::fromString(v.toString());
}

// Both halves of the stock rule for one item: lines of the warehouse's own
// receipts and issues, and issues that carry goods into it as their second
// warehouse. `first` and `second` are what each half sums.
QString stockUnion(const QString& first, const QString& second, const QString& from, const QString& also = {})
{
    return QStringLiteral("select %1 from %3 where (l.itemno=:itemno) and (h.kcg=:kcg) and (h.mag=:mag) and (k.vid in (1,2))%4"
                          " union all "
                          "select %2 from %3 where (l.itemno=:itemno) and (h.kcg=:kcg) and (h.mag2=:mag) and (k.vid=2)%4")
        .arg(first, second, from, also);
}

const QString kLinesOfDocuments =
    QStringLiteral("dok2 l join dok1 h on (h.dokbroj1=l.dokbroj1) join dok k on (k.dok=h.dok)");

QString sizeColumns(const QString& pattern)
{
    QStringList cols;
    for (int i = 1; i <= Sizes; ++i)
        cols << pattern.arg(i);
    return cols.join(u',');
}

} // namespace

QDate zeroDate()
{
    return QDate(1899, 12, 30);
}

StockFigure stockOf(Connection& conn, const QString& kcg, const QString& mag, const QString& itemno)
{
    const QString parts = stockUnion(QStringLiteral("l.kol_vl-l.kol_iz as q, l.dolguva_m1-l.pobaruva_m1 as v, h.data as d"),
                                     QStringLiteral("l.kol_vl2-l.kol_iz2, l.dolguva_m2-l.pobaruva_m2, h.data"),
                                     kLinesOfDocuments);
    auto rs = conn.query(Sql(QStringLiteral("select cast(coalesce(sum(x.q),0) as decimal(18,4)),"
                                            " cast(coalesce(sum(x.v),0) as decimal(18,4)), max(x.d) from (")
                             + parts + QStringLiteral(") x"))
                             .bind("itemno", itemno)
                             .bind("kcg", kcg)
                             .bind("mag", mag));
    StockFigure f;
    f.data = zeroDate();
    if (rs.next()) {
        f.kolicina = amountAt(rs, 0);
        f.iznos = amountAt(rs, 1);
        if (!rs.isNull(2))
            f.data = rs.value(2).toDate();
    }
    return f;
}

Currency reservedOf(Connection& conn, const QString& kcg, const QString& mag, const QString& itemno, const QDate& today)
{
    auto rs = conn.query(Sql(QStringLiteral("select cast(coalesce(sum(l.kol0),0) as decimal(18,4)) from ") + kLinesOfDocuments
                             + QStringLiteral(" where (l.itemno=:itemno) and (h.kcg=:kcg) and (h.mag=:mag)"
                                              " and ((h.rezerv=1) or (k.rez=1)) and (h.valuta2>=:today)"))
                             .bind("itemno", itemno)
                             .bind("kcg", kcg)
                             .bind("mag", mag)
                             .bind("today", today));
    return rs.next() ? amountAt(rs, 0) : Currency();
}

// ---------------------------------------------------------------- the cache

struct StockCache::Pair {
    QString kcg;
    int knig = 0;
    int client = 0;
    int godina = 0;
    int grupap = 0;
    QString mag;
    QString itemno;
    QString vidsize;
    bool reservations = false;
};

StockCache::StockCache(Connection& conn) : m_conn(conn)
{
    Mnesred.setObjectName(QStringLiteral("Mnesred"));
    Mnesred.addFieldDef(QStringLiteral("itemno"), FieldType::String, 20);
    Mnesred.addFieldDef(QStringLiteral("mag"), FieldType::String, 8);
    Mnesred.addFieldDef(QStringLiteral("magitemno"), FieldType::String, 30);
    Mnesred.addFieldDef(QStringLiteral("vidsize"), FieldType::String, 5);
    Mnesred.addFieldDef(QStringLiteral("kcg"), FieldType::String, 45);
    Mnesred.addFieldDef(QStringLiteral("knig"), FieldType::Integer);
    Mnesred.addFieldDef(QStringLiteral("client"), FieldType::Integer);
    Mnesred.addFieldDef(QStringLiteral("godina"), FieldType::Integer);
    Mnesred.addFieldDef(QStringLiteral("grupap"), FieldType::Integer);
    Mnesred.createTable();
}

void StockCache::dodaj_nesred(const data::Session& s, const QString& mag, const QString& itemno, int dali)
{
    const QString item = core::mb_en2(itemno);
    if (mag.isEmpty() || item.isEmpty() || dali != 1)
        return;
    const QString key = mag + u'#' + item;
    const QString kcg = s.kcg();
    if (Mnesred.locate(QStringLiteral("kcg;magitemno"), QVariantList{kcg, key}))
        return;
    QString vidsize;
    if (m_conn.scalar(Sql("select colorsize from clients where (knig=?) and (client=?)", {s.knig, s.client})).toInt() == 1)
        vidsize = m_conn
                      .scalar(Sql("select vidsize from parts where citemno=?",
                                  {QString::number(s.knig) + u'#' + QString::number(s.grupap) + u'#' + item}))
                      .toString();
    Mnesred.append();
    auto set = [this](const char* name, const QVariant& v) { Mnesred.fieldByName(QLatin1String(name))->setValue(v); };
    set("itemno", item);
    set("mag", mag);
    set("magitemno", key);
    set("vidsize", vidsize);
    set("kcg", kcg);
    set("knig", s.knig);
    set("client", s.client);
    set("godina", s.godina);
    set("grupap", s.grupap);
    Mnesred.post();
}

void StockCache::sredi_nesred(const QDate& today, const std::function<void(const QString&)>& status)
{
    struct ClearStatus {
        const std::function<void(const QString&)>& status;
        ~ClearStatus()
        {
            if (status)
                status(QString());
        }
    } clearStatus{status};
    const int rows = Mnesred.recordCount();
    if (rows == 0)
        return;

    std::vector<Pair> pairs;
    pairs.reserve(size_t(rows));
    const auto col = [this](const char* name) { return Mnesred.fieldByName(QLatin1String(name))->index(); };
    const int cKcg = col("kcg"), cKnig = col("knig"), cClient = col("client"), cGodina = col("godina"),
              cGrupap = col("grupap"), cMag = col("mag"), cItem = col("itemno"), cVidsize = col("vidsize");
    QHash<QString, bool> reservations;   // per tenant#client: clients.rezerv
    for (int r = 0; r < rows; ++r) {
        Pair p;
        p.kcg = Mnesred.valueAt(r, cKcg).toString();
        p.knig = Mnesred.valueAt(r, cKnig).toInt();
        p.client = Mnesred.valueAt(r, cClient).toInt();
        p.godina = Mnesred.valueAt(r, cGodina).toInt();
        p.grupap = Mnesred.valueAt(r, cGrupap).toInt();
        p.mag = Mnesred.valueAt(r, cMag).toString();
        p.itemno = Mnesred.valueAt(r, cItem).toString();
        p.vidsize = Mnesred.valueAt(r, cVidsize).toString();
        const QString cli = QString::number(p.knig) + u'#' + QString::number(p.client);
        auto it = reservations.find(cli);
        if (it == reservations.end())
            it = reservations.insert(
                cli, m_conn.scalar(Sql("select rezerv from clients where (knig=?) and (client=?)", {p.knig, p.client}))
                             .toInt()
                         == 1);
        p.reservations = *it;
        pairs.push_back(std::move(p));
    }

    for (int i = 0; i < rows; ++i) {
        if (status)
            status(QStringLiteral("Почекајте за момент, средување на залиха %1%").arg((i + 1) * 100 / rows));
        const Pair& p = pairs[size_t(i)];
        data::runTransaction(
            m_conn, [&](Connection& c) { rebuildPair(c, p, today); },
            {.raceKeys = {QStringLiteral("zaliha_key"), QStringLiteral("zaliha_cs_key")}});
    }
    queueRebuilt(Mnesred);
    Mnesred.close();
    Mnesred.emptyTable();
    Mnesred.open();
}

void StockCache::rebuildPair(Connection& c, const Pair& p, const QDate& today)
{
    const QString kcgm = p.kcg + u'#' + p.mag;
    const QString kcgmi = kcgm + u'#' + p.itemno;
    // The row first, locked: a rebuild of the same pair elsewhere waits.
    QVariant id;
    Currency kolicina, iznos, rezervBefore;
    QDate dataBefore;
    {
        auto row = c.query(Sql("select idzaliha, kolicina, iznos, rezerv, data from zaliha where kcgmi=? for update", {kcgmi}));
        if (row.next()) {
            id = row.value(0);
            kolicina = amountAt(row, 1);
            iznos = amountAt(row, 2);
            rezervBefore = amountAt(row, 3);
            dataBefore = row.isNull(4) ? QDate() : row.value(4).toDate();
        }
    }
    const StockFigure f = stockOf(c, p.kcg, p.mag, p.itemno);
    const Currency rezerv = p.reservations ? reservedOf(c, p.kcg, p.mag, p.itemno, today) : Currency();
    if (!id.isValid()) {
        c.exec(Sql("insert into zaliha (knig, client, godina, mag, itemno, kolicina, iznos, rezerv, porac, data, kcg, kcgm,"
                   " kcgi, kcgmi, citemno, cmag) values (?,?,?,?,?,?,?,?,0,?,?,?,?,?,?,?)",
                   {p.knig, p.client, p.godina, p.mag, p.itemno, QVariant::fromValue(f.kolicina),
                    QVariant::fromValue(f.iznos), QVariant::fromValue(rezerv), f.data, p.kcg, kcgm,
                    p.kcg + u'#' + p.itemno, kcgmi,
                    QString::number(p.knig) + u'#' + QString::number(p.grupap) + u'#' + p.itemno,
                    QString::number(p.knig) + u'#' + QString::number(p.client) + u'#' + p.mag}));
    } else if (kolicina != f.kolicina || iznos != f.iznos || rezervBefore != rezerv || dataBefore != f.data) {
        c.exec(Sql("update zaliha set kolicina=?, iznos=?, rezerv=?, data=? where idzaliha=?",
                   {QVariant::fromValue(f.kolicina), QVariant::fromValue(f.iznos), QVariant::fromValue(rezerv), f.data,
                    id}));
    }
    if (!p.vidsize.isEmpty())
        rebuildColourSizes(c, p);
}

void StockCache::rebuildColourSizes(Connection& c, const Pair& p)
{
    const int n = std::min(Sizes, c.scalar(Sql("select count(*) from sizes2 where vidsize=?", {p.vidsize})).toInt());
    using Sums = std::array<qint64, Sizes>;
    const QVariantList scope{p.knig, p.client, p.godina, p.mag, p.itemno};
    QHash<QString, std::pair<int, Sums>> kept;   // colour -> row id and sizes
    {
        auto rs = c.query(Sql(QStringLiteral("select idzaliha_cs, icolor, ") + sizeColumns(QStringLiteral("k%1"))
                                  + QStringLiteral(" from zaliha_cs where (knig=?) and (client=?) and (godina=?) and (mag=?)"
                                                   " and (itemno=?) for update"),
                              scope));
        while (rs.next()) {
            Sums k{};
            for (int i = 0; i < Sizes; ++i)
                k[size_t(i)] = rs.value(2 + i).toLongLong();
            kept.insert(rs.text(1), {rs.value(0).toInt(), k});
        }
    }
    const QString from = QStringLiteral("sizeskol s join ") + kLinesOfDocuments + QStringLiteral(" on (l.iddok2=s.iddok2)");
    const QString parts = stockUnion(QStringLiteral("s.icolor, ") + sizeColumns(QStringLiteral("s.k%1*s.vi as k%1")),
                                     QStringLiteral("s.icolor, ") + sizeColumns(QStringLiteral("s.k%1")), from,
                                     QStringLiteral(" and (s.icolor<>'')"));
    auto sums = c.query(Sql(QStringLiteral("select x.icolor, ") + sizeColumns(QStringLiteral("sum(x.k%1)"))
                            + QStringLiteral(" from (") + parts + QStringLiteral(") x group by x.icolor order by x.icolor"))
                            .bind("itemno", p.itemno)
                            .bind("kcg", p.kcg)
                            .bind("mag", p.mag));
    QSet<QString> colours;
    std::vector<std::pair<QString, Sums>> rows;
    while (sums.next()) {
        Sums k{};
        for (int i = 0; i < Sizes; ++i)
            k[size_t(i)] = sums.value(1 + i).toLongLong();
        rows.emplace_back(sums.text(0), k);
    }
    for (const auto& [icolor, k] : rows) {
        colours.insert(icolor);
        QStringList sets;
        QVariantList values;
        const auto found = kept.constFind(icolor);
        for (int i = 0; i < n; ++i) {
            if (found != kept.constEnd() && found->second[size_t(i)] == k[size_t(i)])
                continue;
            sets << QStringLiteral("k%1=?").arg(i + 1);
            values << k[size_t(i)];
        }
        if (found == kept.constEnd()) {
            QString cols = QStringLiteral("knig, client, godina, mag, itemno, icolor");
            QString marks = QStringLiteral("?,?,?,?,?,?");
            for (int i = 0; i < n; ++i) {
                cols += QStringLiteral(", k%1").arg(i + 1);
                marks += QStringLiteral(",?");
            }
            c.exec(Sql(QStringLiteral("insert into zaliha_cs (%1) values (%2)").arg(cols, marks),
                       scope + QVariantList{icolor} + values));
        } else if (!sets.isEmpty()) {
            c.exec(Sql(QStringLiteral("update zaliha_cs set ") + sets.join(u',') + QStringLiteral(" where idzaliha_cs=?"),
                       values + QVariantList{found->first}));
        }
    }
    for (auto it = kept.constBegin(); it != kept.constEnd(); ++it)
        if (!colours.contains(it.key()))
            c.exec(Sql("delete from zaliha_cs where idzaliha_cs=?", {it->first}));
}

} // namespace kovra::goods
