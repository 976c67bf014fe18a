/*
 * Computes the amounts of the profit-tax balance and keeps them in step with the database. Free
 * functions work out a single sum line or the tax on revenue; ProfitTaxBalance walks the formula
 * rows of Qdb1 and writes the results into the amount rows of Qdb2. Writing an amount fires the
 * data module's change rule, which calls back into m_values, so the next sum line already reads
 * the new number. refresh() comes before the recalculations, since it opens the datasets and
 * creates missing rows.
 */
#include "statutory/profittax.h"

#include "data/connection.h"
#include "data/fields.h"
#include "data/sql.h"
#include "statutory/dm3_statutory.h"

namespace kovra::statutory {

using data::F;

qint64 wholeDenars(core::Currency amount) { return amount.roundToUnits(); }

int dbLineNumber(const QString& kod)
{
    bool ok = false;
    const int n = kod.toInt(&ok);
    return ok && n >= 1 && n <= 70 ? n : 0;
}

void DbValues::set(const QString& kod, qint64 amount)
{
    if (const int n = dbLineNumber(kod))
        m_v[size_t(n)] = amount;
}

qint64 DbValues::sum(int from, int to) const
{
    qint64 s = 0;
    for (int n = from; n <= to; ++n)
        s += (*this)[n];
    return s;
}

qint64 dbSumLine(const QString& vid, const QString& kod, const DbValues& v, const FinalByCode& final)
{
    if (vid == u"A") {
        if (kod == u"01") {
            // A positive final 250 wins; failing that, a positive 251 is taken with its sign
            // turned, so 4000 there gives -4000.
            if (const qint64 profit = final(QStringLiteral("250")); profit > 0)
                return profit;
            if (const qint64 loss = final(QStringLiteral("251")); loss > 0)
                return -loss;
            return 0;
        }
        if (kod == u"65")
            return final(QStringLiteral("201")) + final(QStringLiteral("223"));
        return 0;
    }
    if (vid != u"S")
        return 0;
    switch (dbLineNumber(kod)) {
    case 2: return v.sum(3, 39);
    case 40: return v[1] + v[2];
    case 41: return v.sum(42, 48);
    case 49: return std::max<qint64>(v[40] - v[41], 0);
    case 50:
        // A tenth of the base, a hundredth added, to whole denars half to even.
        return v[49] < 0 ? 0 : wholeDenars(core::Currency::fromRaw(v[49] * 1000 + 100));
    case 51: return v.sum(52, 55);
    case 56: return v[50] - v[51];
    case 59: return v[56] - v[57] - v[58];
    case 62: return v[40] < 0 ? -v[40] : 0;
    default: return 0;
    }
}

DbVpTotals dbVpTotals(const QString& operating, const QString& financial, const QString& associates)
{
    const auto whole = [](const QString& t) {
        bool ok = false;
        const qint64 n = t.trimmed().toLongLong(&ok);
        return ok ? n : 0;
    };
    DbVpTotals t;
    t.total = whole(operating) + whole(financial) + whole(associates);
    t.tax = wholeDenars(core::Currency::fromRaw(t.total * 100));
    return t;
}

ProfitTaxBalance::ProfitTaxBalance(Dm3Statutory& dm) : m_dm(dm)
{
    // The module has a single slot for this hook and the lambda holds this object's address, so
    // one balance at a time can listen and the destructor has to clear it.
    m_dm.dbAmountChanged = [this](const QString& kod, qint64 amount) { amountChanged(kod, amount); };
}

ProfitTaxBalance::~ProfitTaxBalance() { m_dm.dbAmountChanged = nullptr; }

void ProfitTaxBalance::refresh()
{
    m_values.clear();
    m_dm.openDb();
    data::Query& defs = m_dm.QDB0;
    for (defs.first(); !defs.eof(); defs.next()) {
        const QString kod = F(defs, "kod")->asString();
        for (data::Query* q : {&m_dm.Qdb1, &m_dm.Qdb2}) {
            if (q->locate(QStringLiteral("kod"), kod))
                continue;
            q->append();
            // Only the code is set here; the datasets' onNewRecord rules fill in tenant, form,
            // client and year.
            F(*q, "kod")->setAsString(kod);
            try {
                q->post();
            } catch (const data::DbError& e) {
                // Another workstation made the row meanwhile: it is read below.
                if (!e.isDuplicateKey())
                    throw;
                q->cancel();
            }
        }
    }
    // Qdb2 goes first because the iznos1 column of Qdb1 is looked up in it.
    m_dm.Qdb2.refresh();
    m_dm.Qdb1.refresh();
    reloadValues();
    m_dm.Qdb2.first();
    m_dm.Qdb1.first();
}

void ProfitTaxBalance::reloadValues()
{
    m_values.clear();
    data::eachRow(m_dm.Qdb2, [this](data::Dataset& ds) {
        m_values.set(F(ds, "kod")->asString(), wholeDenars(F(ds, "iznos1")->asCurrency()));
    });
}

QString ProfitTaxBalance::currentKod() const { return data::text(m_dm.Qdb1, "kod"); }

void ProfitTaxBalance::returnTo(const QString& kod)
{
    for (data::Query* q : {&m_dm.Qdb1, &m_dm.Qdb2}) {
        q->refresh();
        if (!kod.isEmpty())
            q->locate(QStringLiteral("kod"), kod);
    }
}

bool ProfitTaxBalance::setAmount(const QString& kod, qint64 amount)
{
    data::Query& q = m_dm.Qdb2;
    if (!q.locate(QStringLiteral("kod"), kod))
        return false;
    if (!data::startEdit(q))
        return false;
    F(q, "iznos1")->setAsCurrency(core::Currency::fromUnits(amount));
    q.post();
    return true;
}

void ProfitTaxBalance::recalculateFormulas(const std::function<void(const QString&)>& status)
{
    const QString kod = currentKod();
    const AopEngine engine = m_dm.engine();
    data::Query& f = m_dm.Qdb1;
    // The guards run in reverse order, also when a formula throws: controls are enabled first,
    // then both datasets are re-read and put back on the starting line.
    const auto back = qScopeGuard([&] { returnTo(kod); });
    f.disableControls();
    const auto enable = qScopeGuard([&] { f.enableControls(); });
    for (f.first(); !f.eof(); f.next()) {
        const QString line = F(f, "kod")->asString();
        if (line.isEmpty() || F(f, "vid")->asString() != u"V")
            continue;
        if (status)
            status(QStringLiteral("ДБ %1").arg(line));
        // The loop moves Qdb1 while setAmount() moves Qdb2, so the walk is not disturbed. Lines
        // posted before a failing formula keep their new amounts.
        setAmount(line, engine.parsiraj3(F(f, "formula")->asString()));
    }
    recalculateSums();
}

void ProfitTaxBalance::recalculateSums()
{
    const QString kod = currentKod();
    data::Query& f = m_dm.Qdb1;
    const auto back = qScopeGuard([&] { returnTo(kod); });
    f.disableControls();
    const auto enable = qScopeGuard([&] { f.enableControls(); });
    const FinalByCode final = [this](const QString& caop) { return finalOf(caop); };
    for (f.first(); !f.eof(); f.next()) {
        const QString line = F(f, "kod")->asString();
        const QString vid = F(f, "vid")->asString();
        if (line.isEmpty() || !(vid.contains(u'A') || vid.contains(u'S')))
            continue;
        setAmount(line, dbSumLine(vid, line, m_values, final));
    }
}

qint64 ProfitTaxBalance::finalOf(const QString& caop) const
{
    const data::Session s = m_dm.session();
    // The code is matched through the client's form set and the year. Rows with isp filled are
    // left out, and of several matches the lowest idxml02 counts.
    const QVariant v = data::Connection::main().scalar(data::Sql(
        "select x.tekovna3 from xml02 x"
        " inner join clients c on c.knig=x.knig and c.client=x.client"
        " inner join xml00 d on d.obrazec=c.obrazec and d.godina=x.godina and d.aop=x.aop and d.isp=x.isp"
        " where x.kcg=? and d.caop=? and x.isp='' order by x.idxml02 limit 1",
        {s.kcg(), caop}));
    return v.isNull() ? 0 : v.toLongLong();
}

} // namespace kovra::statutory
