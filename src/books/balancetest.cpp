/*
 * Traces an imbalance in one ledger group from months to days, to vouchers, to single lines. Four
 * queries form a chain in which each level is reread on the current row of the level above.
 * Opening the first starts the rest through the data sources' signals, and m_open keeps the chain
 * still while it is closed.
 */
#include "books/balancetest.h"

namespace kovra::books {

namespace {
void setUp(data::Query& q, const char* name, data::Connection& conn, const QStringList& sql)
{
    q.setObjectName(QLatin1String(name));
    q.setConnection(&conn);
    q.setReadOnly(true);
    q.setSql(sql);
}
} // namespace

BalanceTest::BalanceTest(data::Connection& conn)
{
    setUp(Qknslag_mes, "Qknslag_mes", conn,
          {QStringLiteral("select kcg, month(data) as mesec, sum(dolguva-pobaruva) as saldo from gkniga"),
           QStringLiteral("where (kcg=:kcg) group by kcg, month(data) having sum(dolguva-pobaruva)<>0"),
           QStringLiteral("order by mesec")});
    setUp(Qknslag_data, "Qknslag_data", conn,
          {QStringLiteral("select kcg, data, sum(dolguva-pobaruva) as saldo from gkniga"),
           QStringLiteral("where (kcg=:kcg) and (month(data)=:mesec) group by kcg, data"
                          " having sum(dolguva-pobaruva)<>0"),
           QStringLiteral("order by data")});
    // The three upper levels list only groups whose debit and credit differ. The last one shows
    // all lines of the voucher on that date, so the user can look for the wrong one.
    setUp(Qknslag_nalog, "Qknslag_nalog", conn,
          {QStringLiteral("select kcgpn, nalog, podgrupa_kn, data, sum(dolguva-pobaruva) as saldo from gkniga"),
           QStringLiteral("where (kcg=:kcg) and (data=:data) group by kcgpn, nalog, podgrupa_kn, data"
                          " having sum(dolguva-pobaruva)<>0"),
           QStringLiteral("order by nalog")});
    setUp(Qknslag_kniz, "Qknslag_kniz", conn,
          {QStringLiteral("select g.idgkniga, g.red, g.konto, g.firma, g.opis, g.dolguva, g.pobaruva,"
                          " coalesce(k.konto_ime,'') as konto_ime, coalesce(f.fir_ime,'') as fir_ime"
                          " from gkniga g left join konta k on (k.ckonto=g.ckonto)"
                          " left join firmi f on (f.cfirma=g.cfirma)"),
           QStringLiteral("where (g.kcgpn=:kcgpn) and (g.data=:data)"), QStringLiteral("order by g.red, g.idgkniga")});
    follow(DQknslag_mes, Qknslag_data, {QStringLiteral("kcg"), QStringLiteral("mesec")});
    follow(DQknslag_data, Qknslag_nalog, {QStringLiteral("kcg"), QStringLiteral("data")});
    follow(DQknslag_nalog, Qknslag_kniz, {QStringLiteral("kcgpn"), QStringLiteral("data")});
}

// Opening a detail fires its own source's signal, which rereads the next level down.
void BalanceTest::follow(data::DataSource& master, data::Query& detail, const QStringList& keys)
{
    auto reread = [this, &master, &detail, keys] {
        if (!m_open)
            return;
        const data::Dataset* m = master.dataset();
        const bool row = m && m->isActive() && !m->isEmpty();
        detail.close();
        // Without a master row the keys become NULL; an SQL comparison with NULL matches nothing,
        // so the detail opens empty instead of keeping old rows.
        for (const QString& key : keys)
            detail.setParam(key, row ? m->fieldByName(key)->value() : QVariant());
        detail.open();
    };
    QObject::connect(&master, &data::DataSource::opened, &master, reread);
    QObject::connect(&master, &data::DataSource::currentChanged, &master, [reread](int) { reread(); });
}

// True means no month is out of balance. January +100 and February -100 gives false, although the
// sum is zero.
bool BalanceTest::open(const QString& kcg)
{
    close();
    m_open = true;
    Qknslag_mes.setParam(QStringLiteral("kcg"), kcg);
    // The details follow: each is read on the current row of the one before
    // it (without a row, empty).
    Qknslag_mes.open();
    return Qknslag_mes.isEmpty();
}

void BalanceTest::close()
{
    // Cleared first so that signals raised by the closing queries cannot reopen a detail.
    m_open = false;
    Qknslag_kniz.close();
    Qknslag_nalog.close();
    Qknslag_data.close();
    Qknslag_mes.close();
}

} // namespace kovra::books
