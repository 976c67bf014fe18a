/*
 * Builds the invoice lists of a VAT return from journal lines and keeps them in obrtabeli. A fill
 * reads the period's lines with ledgerLines, groups them into invoices with ddvReceivedRows or
 * ddvMadeRows, and hands the rows to append, which skips known invoices and refreshes the totals
 * in the return. The grouping functions touch no database and rely on the lines of one invoice
 * being next to each other. Append and deleteReturn lock the return's row before they change its
 * lists, so the two cannot interleave on one return.
 */
#include "statutory/ddv04lists.h"

#include "books/kvif_data.h"
#include "core/errors.h"
#include "core/text.h"
#include "data/connection.h"
#include "data/sql.h"
#include "data/transaction.h"
#include "statutory/ddv04.h"

#include <QSet>

#include <cstdlib>

namespace kovra::statutory {

QString ddvInputVatAccount(const QString& konto1)
{
    // This compares text, not numbers: an empty text and "0" give the default, while "01" counts
    // as an account.
    return konto1 > QStringLiteral("0") ? konto1 : QStringLiteral("1306");
}

QString ddvSalesAccount(const QString& konto2)
{
    return konto2 > QStringLiteral("0") ? konto2 : QStringLiteral("7408");
}

QString ddvLedgerTaxNumber(const QString& fir_edb)
{
    // MK is removed before the transliteration; the other way round, a Cyrillic МК would turn
    // Latin first and be removed too.
    return core::mb_en2(QString(fir_edb).remove(QStringLiteral("MK")));
}

qint64 ddvReceivedNet(qint64 net, qint64 vat)
{
    // Both sides are scaled by 100 to stay in integers, so 2000 means 20 denars. Net 1000 with VAT
    // 199 gives 18000 - 19900, a distance of 1900, and the net is kept; VAT 200 gives 2000 and is
    // a mismatch.
    if (std::llabs(net * 18 - vat * 100) < 2000)
        return net;
    if (net != 0)
        return 0;
    const qint64 q = vat * 100;
    // Rounds |q| / 18 to the nearest whole by doubling both and adding half the divisor. VAT 100
    // gives (20000 + 18) / 36 = 556, for 555.56. The sign is put back afterwards, so negative VAT
    // rounds symmetrically.
    const qint64 whole = (2 * std::llabs(q) + 18) / 36;
    return q < 0 ? -whole : whole;
}

// Scaled by 100 like ddvReceivedNet: net 1000 with VAT 190 differs by exactly 1000 and stays
// unmarked, VAT 191 is marked.
bool ddvIpdopRowMarked(qint64 iznosfak, qint64 iznosddv) { return std::llabs(iznosfak * 18 - iznosddv * 100) > 1000; }

namespace {

struct Partner {
    QString edb, name, address;
    void take(const DdvLedgerLine& l)
    {
        edb = l.fir_edb;
        name = l.fir_ime;
        address = l.fir_adresa + u' ' + l.fir_mesto;
    }
};

// A list row of a ledger invoice, its amounts still 0.
DdvListRow ledgerRow(const Partner& p, const QString& faktura, const QDate& data)
{
    DdvListRow r;
    r.edb = ddvLedgerTaxNumber(p.edb);
    r.naziv = p.name + u' ' + p.address;
    r.faktura = faktura;
    r.datafakt = data;
    return r;
}

bool sameInvoice(const DdvLedgerLine& a, const DdvLedgerLine& b)
{
    return a.nalog == b.nalog && a.data == b.data && a.opis == b.opis;
}

} // namespace

std::vector<DdvListRow> ddvReceivedRows(const std::vector<DdvLedgerLine>& lines, const QString& vatAccount)
{
    std::vector<DdvListRow> rows;
    // The loop has no step of its own: the inner loop moves i on, and since the first line matches
    // itself, each round takes at least one line.
    for (size_t i = 0; i < lines.size();) {
        const DdvLedgerLine& first = lines[i];
        Partner p;
        p.take(first);
        QString faktura = first.opis;
        qint64 vat = 0;
        qint64 net = 0;
        for (; i < lines.size() && sameInvoice(lines[i], first); ++i) {
            const DdvLedgerLine& l = lines[i];
            if (l.konto == vatAccount) {
                vat += l.dolguva;
                // Each take replaces the partner whole, so the last line that calls it decides. A
                // VAT line without a partner must not wipe out one found earlier.
                if (l.firma >= 1)
                    p.take(l);
            }
            if (l.konto.startsWith(QStringLiteral("220"))) {
                net += l.pobaruva;
                p.take(l);
                faktura = l.vvrska;
            }
        }
        // The sum is tested, not the lines: debits of 180 and -180 cancel out and the group is
        // dropped.
        if (vat == 0)
            continue;
        DdvListRow r = ledgerRow(p, faktura, first.data);
        r.iznosddv = vat;
        r.iznosfak = ddvReceivedNet(net, vat);
        rows.push_back(r);
    }
    return rows;
}

std::vector<DdvListRow> ddvMadeRows(const std::vector<DdvLedgerLine>& lines, const QString& salesAccount)
{
    std::vector<DdvListRow> rows;
    for (size_t i = 0; i < lines.size();) {
        const DdvLedgerLine& first = lines[i];
        Partner p;
        QString faktura = first.opis;
        qint64 amount = 0;
        // Grouping is as in ddvReceivedRows, except that the inner loop may stop early. The
        // remaining lines then start a new group with an empty partner and amount 0.
        for (; i < lines.size() && sameInvoice(lines[i], first); ++i) {
            const DdvLedgerLine& l = lines[i];
            if (l.konto.startsWith(QStringLiteral("12")))
                p.take(l);
            if (l.konto == salesAccount && l.pobaruva != 0) {
                amount = l.pobaruva;
                // Without a partner on the sales line the group runs on, so a receivable line
                // further down can still supply it.
                if (l.firma > 0) {
                    p.take(l);
                    faktura = l.opis;
                    ++i;   // a sales line with its partner closes the invoice
                    break;
                }
            }
        }
        if (amount == 0)
            continue;
        DdvListRow r = ledgerRow(p, faktura, first.data);
        r.iznosfak = amount;
        rows.push_back(r);
    }
    return rows;
}

Ddv04Lists::Ddv04Lists(data::Connection& conn, std::function<data::WriteRule()> rule)
    : m_conn(conn), m_rule(std::move(rule))
{
}

namespace {

struct ReturnKey {
    int knig = 0, client = 0, godina = 0, no = 0;
    QDate data1, data2;
    QString kcg() const { return QStringLiteral("%1#%2#%3").arg(knig).arg(client).arg(godina); }
};

ReturnKey readKey(data::Connection& c, int id, bool forUpdate = false)
{
    data::ResultSet rs = c.query(data::Sql(
        QStringLiteral("select knig, client, godina, no, data1, data2 from obrazcik0 where idobrazcik0=?")
            + (forUpdate ? QStringLiteral(" for update") : QString()),
        {id}));
    if (!rs.next())
        throw DdvError(QStringLiteral("Пријавата не постои"));
    ReturnKey k{rs.value(0).toInt(), rs.value(1).toInt(), rs.value(2).toInt(), rs.value(3).toInt(), rs.date(4), rs.date(5)};
    // Reads the result to its end before the caller sends its next statement.
    while (rs.next()) {
    }
    return k;
}

QString invoiceKey(const QString& edb, const QString& faktura, const QDate& d)
{
    // The separator keeps the parts apart: without it, "12" with invoice "3" and "1" with invoice
    // "23" would give the same key.
    return edb + u'\x1f' + faktura + u'\x1f' + d.toString(Qt::ISODate);
}

} // namespace

std::vector<DdvLedgerLine> Ddv04Lists::ledgerLines(int id, bool incoming)
{
    const ReturnKey k = readKey(m_conn, id);
    std::vector<DdvLedgerLine> lines;
    data::ResultSet rs = m_conn.query(
        data::Sql(books::kvifLedgerSql(incoming)).bind("kcg", k.kcg()).bind("d1", k.data1).bind("d2", k.data2));
    // The column numbers follow the select list of books::kvifLedgerSql; a change of order there
    // must be repeated here.
    while (rs.next()) {
        DdvLedgerLine l;
        l.data = rs.date(0);
        l.konto = rs.text(1);
        l.firma = rs.value(2).toInt();
        l.vvrska = rs.text(3);
        l.nalog = rs.text(4);
        // Each line is rounded before the grouping adds it up: two debits of 10.40 count as 20,
        // not 21.
        l.dolguva = rs.amount(6).roundToUnits();
        l.pobaruva = rs.amount(7).roundToUnits();
        l.opis = rs.text(11);
        l.fir_edb = rs.text(12);
        l.fir_ime = rs.text(13);
        l.fir_adresa = rs.text(14);
        l.fir_mesto = rs.text(15);
        lines.push_back(std::move(l));
    }
    return lines;
}

int Ddv04Lists::append(int id, const QString& vid, const std::vector<DdvListRow>& rows)
{
    const data::WriteRule rule = m_rule();
    return data::runTransaction(m_conn, [&](data::Connection& c) {
        data::guardWrite(c, rule);
        // The return's row is the list's lock: two fills of one list run one
        // after the other.
        const ReturnKey k = readKey(c, id, true);
        // These six values open the parameters of the select, the insert and the totals update
        // alike, so their order must match the column order in all three.
        const QVariantList scope{k.knig, k.client, k.godina, QLatin1String(Ddv04Form), k.no, vid};
        QSet<QString> present;
        {
            // The keys are read after the lock is taken, so rows committed by a fill that held it
            // before are seen. The inner block ends the result set before the inserts begin.
            data::ResultSet rs = c.query(data::Sql("select edb, faktura, datafakt from obrtabeli where knig=? and client=?"
                                                   " and godina=? and obrazec=? and no=? and vid=?",
                                                   scope));
            while (rs.next())
                present.insert(invoiceKey(rs.text(0), rs.text(1), rs.date(2)));
        }
        int added = 0;
        for (const DdvListRow& r : rows) {
            if (present.contains(invoiceKey(r.edb, r.faktura, r.datafakt)))
                continue;
            QVariantList values = scope;
            // Texts are cut to 18, 80 and 30 characters for storage, and an invalid date is stored
            // as null.
            values << r.edb.left(18) << r.naziv.left(80) << r.faktura.left(30)
                   << (r.datafakt.isValid() ? QVariant(r.datafakt) : QVariant()) << r.iznosfak << r.iznosddv;
            c.exec(data::Sql("insert into obrtabeli (knig, client, godina, obrazec, no, vid, edb, naziv, faktura, datafakt,"
                             " iznosfak, iznosddv) values (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
                             values));
            ++added;
        }
        // Any vid other than PRED and IPDO falls through to the IPDOP columns. IPDO stores no VAT
        // total.
        const QString sums = vid == QLatin1String(ListPred)   ? QStringLiteral("pred_sostojba=s.fak, pred_ddv=s.ddv")
                             : vid == QLatin1String(ListIpdo) ? QStringLiteral("ipdo=s.fak")
                                                              : QStringLiteral("ipdop=s.fak, ipdopd=s.ddv");
        QVariantList args = scope;
        args << id;
        // The totals are summed again from the table, so rows that were there before count too,
        // and this runs even when nothing was added. A sum without grouping yields one row for an
        // empty list, and coalesce makes it 0.
        c.exec(data::Sql(QStringLiteral("update obrazcik0 o, (select coalesce(sum(iznosfak), 0) as fak,"
                                        " coalesce(sum(iznosddv), 0) as ddv from obrtabeli where knig=? and client=?"
                                        " and godina=? and obrazec=? and no=? and vid=?) s set ")
                             + sums + QStringLiteral(" where o.idobrazcik0=?"),
                         args));
        return added;
    });
}

int Ddv04Lists::fillReceivedFromLedger(int id, const QString& vatAccount)
{
    return append(id, QLatin1String(ListIpdop), ddvReceivedRows(ledgerLines(id, true), vatAccount));
}

int Ddv04Lists::fillMadeFromLedger(int id, const QString& salesAccount)
{
    return append(id, QLatin1String(ListIpdo), ddvMadeRows(ledgerLines(id, false), salesAccount));
}

bool Ddv04Lists::deleteReturn(int id)
{
    const data::WriteRule rule = m_rule();
    return data::runTransaction(m_conn, [&](data::Connection& c) {
        data::guardWrite(c, rule);
        const QVariant nalog = c.scalar(data::Sql("select nalog from obrazcik0 where idobrazcik0=? for update", {id}));
        // The for update above holds the row until the transaction ends, so no voucher number can
        // be written between this test and the delete.
        if (!nalog.isValid() || !nalog.toString().isEmpty())
            return false;
        const ReturnKey k = readKey(c, id);
        // The lists are tied to the return by client, year and number, not by its id, so the key
        // is read while the return still exists.
        c.exec(data::Sql("delete from obrtabeli where knig=? and client=? and godina=? and obrazec=? and no=?",
                         {k.knig, k.client, k.godina, QLatin1String(Ddv04Form), k.no}));
        c.exec(data::Sql("delete from obrazcik0 where idobrazcik0=?", {id}));
        return true;
    });
}

} // namespace kovra::statutory
