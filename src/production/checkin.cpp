/*
 * Turns printed operation codes into time cards and reads those cards back as a table of start and
 * end dates per order. A sheet row's code joins operation, order code and mark with slashes, and a
 * reading splits the same shape apart before a card is stored under those three values. The
 * analysis later finds cards by order code and files them by operation and mark. The two writers
 * each run in one transaction and pass a guard before touching a table, while the readers query
 * the connection directly. An order has rows on the sheet only once operations stand in rn_oper2.
 */
#include "production/checkin.h"

#include "data/guard.h"
#include "data/sql.h"
#include "data/transaction.h"
#include "production/orderwrites.h"
#include "report/datasource.h"
#include "report/layout.h"

#include <QHash>

namespace kovra::production {

using data::Connection;
using data::Sql;

namespace {

// Text that is no number, or one too large for int, becomes 0. Negative numbers pass through, so
// scan tests for values above 0.
int wholeNumber(const QString& text)
{
    bool ok = false;
    const int n = text.toInt(&ok);
    return ok ? n : 0;
}

} // namespace

// "20/1234/1" gives operation 20, order "1234", mark 1 and "POC". An early return leaves the later
// fields at their defaults, which scan recognises by the empty order code.
CheckinCode splitCheckinCode(const QString& code)
{
    CheckinCode c;
    const qsizetype p = code.indexOf(u'/');
    if (p < 1)
        return c;
    c.operacija = wholeNumber(code.left(p));
    // The order code, the second slash and the mark must fit in these 20 characters together. An
    // order code of 18 characters leaves room for a one-digit mark; with 19 the mark comes out
    // empty and reads as 0.
    const QString rest = code.mid(p + 1, 20);
    const qsizetype q = rest.indexOf(u'/');
    if (q < 1)
        return c;
    c.orderno = rest.left(q);
    const QString x = rest.mid(q + 1, 10).trimmed();
    c.bala = wholeNumber(x);
    if (x == u"1")
        c.pocetok = QStringLiteral("POC");
    else
        c.kraj = QStringLiteral("KRAJ");
    return c;
}

// The inverse of splitCheckinCode; the part order and the slashes must stay the same in both, or
// printed sheets stop being readable.
QString checkinBarcode(int operacija, const QString& orderno, int mark)
{
    return QString::number(operacija) + u'/' + orderno + u'/' + QString::number(mark);
}

// Both references are kept, so the connection and the session must outlive this object.
Checkin::Checkin(Connection& conn, const data::Session& session) : m_conn(conn), m_session(session) {}

CheckinScan Checkin::scan(const QString& text, const QDateTime& when)
{
    CheckinScan s;
    // The cut text is both split and stored, so the card's fields always derive from the barkod
    // saved beside them.
    s.barkod = text.left(25);
    s.vreme = when;
    s.code = splitCheckinCode(s.barkod);
    const bool ok = !s.code.orderno.isEmpty() && s.code.operacija > 0 && s.code.bala > 0;
    s.dobar = ok ? QStringLiteral("Ok") : QStringLiteral("No");
    if (!ok)
        return s;
    // The lambda returns false when a card exists already, which turns the "Ok" set above into
    // "ima" after the transaction.
    const bool made = data::runTransaction(m_conn, [&](Connection& c) {
        data::guardWrite(c, detail::productionRule(m_session));
        // The mark's lock row keeps two stations reading one code from both
        // finding no card.
        if (c.scalar(Sql("select count(*) from tex_kartoni where (knig=?) and (client=?) and (orderno=?) and (bala=?)"
                         " and (operacija=?) for update",
                         {m_session.knig, m_session.client, s.code.orderno, s.code.bala, s.code.operacija}))
                .toInt() > 0)
            return false;
        // Mark 1 fills pocetok and leaves kraj null; every other positive mark does the reverse.
        // The reading time also goes into tvreme, the column analysis uses.
        const bool start = s.code.bala == 1;
        c.exec(Sql("insert into tex_kartoni (knig, client, godina, orderno, corderno, bala, operacija, barkod, tvreme,"
                   " pocetok, kraj) values (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
                   {m_session.knig, m_session.client, m_session.godina, s.code.orderno,
                    m_session.kcg() + u'#' + s.code.orderno, s.code.bala, s.code.operacija, s.barkod, when,
                    start ? QVariant(when) : QVariant(), start ? QVariant() : QVariant(when)}));
        return true;
    });
    if (!made)
        s.dobar = QStringLiteral("ima");
    return s;
}

int Checkin::addAllOperations(const QString& corderno, const ChangeSwitches& switches)
{
    return data::runTransaction(m_conn, [&](Connection& c) {
        detail::guardOrder(c, m_session, switches, corderno);
        const QString orderno = c.scalar(Sql("select orderno from rn_nalog where corderno=?", {corderno})).toString();
        int red = c.scalar(Sql("select coalesce(max(red), 0) from rn_oper2 where corderno=?", {corderno})).toInt();
        // The numbers are collected first, so the result set is closed before the inserts use the
        // same connection. Grouping gives an operation listed twice in the catalogue only one row.
        QList<int> missing;
        {
            auto rs = c.query(Sql("select o.operacija from rn_operacii o where (o.knig=?) and (o.client=?) and not exists"
                                  " (select 1 from rn_oper2 r where (r.corderno=?) and (r.operacija=o.operacija))"
                                  " group by o.operacija order by o.operacija",
                                  {m_session.knig, m_session.client, corderno}));
            while (rs.next())
                missing << rs.value(0).toInt();
        }
        for (int operacija : missing) {
            // Moves to a multiple of ten above the last red: 0 gives 10, 10 gives 20, 15 gives 20,
            // and 19 gives 30. Integer division does the rounding, so the new rows sort after the
            // existing ones.
            red = 10 * ((red + 11) / 10);
            c.exec(Sql("insert into rn_oper2 (knig, client, orderno, corderno, operacija, coper, red, cnoper)"
                       " values (?, ?, ?, ?, ?, ?, ?, ?)",
                       {m_session.knig, m_session.client, orderno, corderno, operacija,
                        m_session.kn_cli() + u'#' + QString::number(operacija), red,
                        corderno + u'#' + QString::number(operacija)}));
        }
        return int(missing.size());
    });
}

QList<CheckinSheetRow> Checkin::sheet(const QString& corderno)
{
    QList<CheckinSheetRow> rows;
    // Joining the catalogue on its lowest id keeps duplicate entries from doubling a sheet row,
    // and the left join keeps an operation the catalogue lacks, with an empty name. An unknown
    // order yields no rows.
    auto rs = m_conn.query(Sql("select r.operacija, coalesce(o.opis, ''), n.orderno from rn_oper2 r"
                               " join rn_nalog n on (n.corderno=r.corderno)"
                               " left join rn_operacii o on (o.idrn_operacii=(select min(idrn_operacii) from rn_operacii"
                               " x where (x.knig=r.knig) and (x.client=r.client) and (x.operacija=r.operacija)))"
                               " where r.corderno=? order by r.red, r.idrn_oper2",
                               {corderno}));
    while (rs.next()) {
        CheckinSheetRow row;
        row.operacija = rs.value(0).toInt();
        row.imeoperacija = rs.value(1).toString().left(40);
        const QString orderno = rs.value(2).toString();
        row.barkod1 = checkinBarcode(row.operacija, orderno, 1);
        row.barkod2 = checkinBarcode(row.operacija, orderno, 2);
        rows << row;
    }
    return rows;
}

report::Report Checkin::sheetReport(const QString& corderno)
{
    report::Report rep = report::Report::fromFile(report::Layout::filePath(QStringLiteral("production/frxRMoper2.xml")));
    {
        auto rs = m_conn.query(Sql("select n.orderno, coalesce(f.fir_ime, ''), n.objekt from rn_nalog n"
                                   " left join firmi f on (f.cfirma=n.cfirma) where n.corderno=?",
                                   {corderno}));
        // An order that is not found still gives a report, with these three variables empty.
        const bool found = rs.next();
        rep.setVariable(QStringLiteral("nalog"), found ? rs.value(0).toString() : QString());
        rep.setVariable(QStringLiteral("kupuvac"), found ? rs.value(1).toString() : QString());
        rep.setVariable(QStringLiteral("objekt"), found ? rs.value(2).toString() : QString());
    }
    auto rows = std::make_shared<report::MemorySource>(QStringList{"operacija", "imeoperacija", "barkod1", "barkod2"});
    for (const CheckinSheetRow& r : sheet(corderno))
        rows->appendRow({r.operacija, r.imeoperacija, r.barkod1, r.barkod2});
    rep.bind(QStringLiteral("Moper2"), rows);
    rep.setVariable(QStringLiteral("klient"), m_session.clientName);
    rep.setVariable(QStringLiteral("godina"), m_session.godina);
    return rep;
}

QStringList Checkin::analysisTitles()
{
    QStringList titles(8);
    // Rows of one operation arrive with the highest id first and overwrite each other, so the
    // lowest id supplies the title, the same choice sheet makes. Operation 10 lands at index 0 and
    // 80 at index 7.
    auto rs = m_conn.query(Sql("select operacija, opis from rn_operacii where (knig=?) and (client=?)"
                               " and operacija in (10, 20, 30, 40, 50, 60, 70, 80) order by operacija, idrn_operacii desc",
                               {m_session.knig, m_session.client}));
    while (rs.next())
        titles[rs.value(0).toInt() / 10 - 1] = rs.value(1).toString();
    return titles;
}

QList<CheckinAnalysisRow> Checkin::analysis(const QString& rn_vid, bool active, const QDate& from, const QDate& to)
{
    // The orders of the analysis, for both statements.
    const QByteArray orders = " where (n.knig=?) and (n.client=?) and (n.godina=?) and (n.rn_vid=?) and (n.aktiven=?)"
                              " and (n.data_start>=?) and (n.data_start<?)";
    // The values follow the question marks in orders, so the two must change together. The end is
    // midnight after `to`, exclusive: a period ending 31 March takes in every time of that day.
    const QVariantList scope{m_session.knig, m_session.client, m_session.godina, rn_vid, active ? 1 : 0,
                             QDateTime(from, QTime(0, 0)), QDateTime(to.addDays(1), QTime(0, 0))};
    QList<CheckinAnalysisRow> rows;
    // Maps an order code to its index in rows; an index stays valid while the list grows.
    QHash<QString, qsizetype> byOrder;
    {
        auto rs = m_conn.query(Sql("select n.corderno, n.orderno, n.data_start, coalesce(f.fir_ime, ''),"
                                   " coalesce(f.fir_mesto, '') from rn_nalog n left join firmi f on (f.cfirma=n.cfirma)" +
                                       orders + " order by n.data_start, n.orderno",
                                   scope));
        while (rs.next()) {
            CheckinAnalysisRow row;
            row.corderno = rs.value(0).toString();
            row.orderno = rs.value(1).toString();
            row.data = rs.value(2).toDate();
            row.opis = (rs.value(3).toString() + u' ' + rs.value(4).toString()).left(35);
            byOrder.insert(row.orderno, rows.size());
            rows << row;
        }
    }
    if (rows.isEmpty())
        return rows;
    // Ordering by card id is what lets a later card overwrite an earlier one in the same cell. The
    // limits on operation and mark keep the cell index below within 0 to 15, and std::array does
    // not check it.
    auto rs = m_conn.query(Sql("select k.orderno, k.operacija, k.bala, k.tvreme from tex_kartoni k"
                               " join rn_nalog n on (n.knig=k.knig) and (n.client=k.client) and (n.orderno=k.orderno)" +
                                   orders + " and (k.operacija between 10 and 89) and (k.bala in (1, 2))"
                                            " order by k.idtex_kartoni",
                               scope));
    while (rs.next()) {
        const auto it = byOrder.constFind(rs.value(0).toString());
        // The two queries run separately, so a card may belong to an order that was not in the
        // first result.
        if (it == byOrder.constEnd())
            continue;
        const int k = rs.value(1).toInt() / 10;
        const int mark = rs.value(2).toInt();
        // Operation 37 with mark 2 has k = 3 and goes to cell 2 × 2 + 1 = 5, shared with the end
        // of operations 30 to 39.
        rows[*it].cells[std::size_t(2 * (k - 1) + (mark - 1))] = rs.value(3).toDateTime().toString(QStringLiteral("dd-MM"));
    }
    return rows;
}

} // namespace kovra::production
