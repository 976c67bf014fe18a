/*
 * Keeps the register of recurring obligations and bills them up to a chosen month. Obligations
 * reads the rows and writes them behind a list of permitted columns and a write guard;
 * ObligationRuns takes a list already read, groups it by partner and writes either one invoice per
 * partner or one cash entry per month. Both runs check under row locks that mesec and godina are
 * still as listed, then move them to the run's month, so the next run counts from there. To take
 * back an invoice run, undoMonths has to come before deleteInvoices, which clears the date
 * undoMonths looks for.
 */
#include "money/obligationruns.h"

#include "core/errors.h"
#include "core/text.h"
#include "data/fields.h"
#include "data/sql.h"
#include "data/transaction.h"
#include "goods/dm1_goods.h"
#include "goods/finance/dm1_goods_finance.h"
#include "ledger/journal/findok.h"
#include "money/takeover.h"
#include "sales/dm1_sales.h"
#include "shell/dm1shell.h"

#include <QHash>

#include <set>

namespace kovra::money {

using core::Currency;
using data::F;
using data::Sql;

// ---------------------------------------------------------------- months due

int monthsDue(int godina, int mesec, int year, int month) { return (year - godina) * 12 + month - mesec; }

namespace {

// The n-th month after mesec/godina as (month, year).
std::pair<int, int> monthAfter(int godina, int mesec, int i)
{
    // Months are counted on one line so that years roll over by division. December leaves
    // remainder 0 and a quotient one year too high, hence the correction: from 11/2023, i = 1
    // gives 24288, remainder 0, so 12/2023; i = 2 gives 24289, remainder 1, so 1/2024.
    const int n = godina * 12 + mesec + i;
    const int m = n % 12;
    return m == 0 ? std::pair{12, n / 12 - 1} : std::pair{m, n / 12};
}

QString twoDigits(int year) { return QStringLiteral("%1").arg(year % 100, 2, 10, QLatin1Char('0')); }

} // namespace

// The month named by mesec and godina is already billed, so the text starts with the one after it.
// From 11/2023 with 3 months and an empty opis2 it reads "за 3 месеци 12-23, 1-24, 2-24". A blank
// opis2 is dropped whole, so no stray space leads the text.
QString dueLineText(const QString& opis2, int godina, int mesec, int months)
{
    QString t = months == 1 ? QStringLiteral("за месец") : QStringLiteral("за %1 месеци").arg(months);
    if (!opis2.trimmed().isEmpty())
        t = opis2 + u' ' + t;
    for (int i = 1; i <= months; ++i) {
        const auto [m, y] = monthAfter(godina, mesec, i);
        t += u' ' + QString::number(m) + u'-' + twoDigits(y);
        if (i < months)
            t += u',';
    }
    return t;
}

// Counts the same months as dueLineText, as first days: 11/2023 with 3 months gives 1.12.2023,
// 1.1.2024 and 1.2.2024. Zero or fewer months give an empty vector.
std::vector<QDate> dueMonthStarts(int godina, int mesec, int months)
{
    std::vector<QDate> out;
    for (int i = 1; i <= months; ++i) {
        const auto [m, y] = monthAfter(godina, mesec, i);
        out.emplace_back(y, m, 1);
    }
    return out;
}

// ---------------------------------------------------------------- the register

namespace {

// list() reads these columns by position, so a column added or moved here has to be added or moved
// there too. The inner join leaves out an obligation whose cfirma has no row in firmi. The kind is
// bound twice, and a null turns that condition off.
const char* const kListColumns =
    "select o.idobvrski, o.firma, o.cfirma, f.fir_ime, f.zbirno, f.email, f.contact, o.opis, o.itemno, o.opis2, "
    "o.iznos1, o.iznos2, o.gotovinski, o.period, o.mesec, o.godina, o.mesec2, o.godina2, o.posl_data, o.faktura, "
    "o.c32, o.knig2, o.licenca1, o.licenca2, o.licenca3 "
    "from obvrski o join firmi f on (f.cfirma=o.cfirma) "
    "where (o.knig=?) and (o.client=?) and (f.zbirno like ?) and ((? is null) or (o.gotovinski=?)) ";

// The columns the window and the runs may set, as the table names them.
const QStringList kWritable = {"firma",    "cfirma",   "opis",     "itemno", "iznos1", "iznos2", "gotovinski",
                               "period",   "mesec",    "godina",   "mesec2", "godina2", "posl_data", "faktura",
                               "opis2",    "c32",      "kol",      "licenca1", "licenca2", "licenca3", "knig2"};

// Column names become part of the statement's text and cannot be bound like values, so a key
// outside kWritable stops the write. knig and client are not in it: a caller cannot move a row to
// another book or client.
void checkColumns(const QVariantMap& values)
{
    for (auto it = values.cbegin(); it != values.cend(); ++it)
        if (!kWritable.contains(it.key()))
            throw core::KovraError(QStringLiteral("obvrski: ") + it.key());
}

} // namespace

Obligations::Obligations(data::Connection& conn, data::Session session) : m_conn(conn), m_session(std::move(session))
{
}

// Both orders keep a partner's rows of one kind next to each other, which partnersOf relies on,
// since it groups only neighbouring rows.
std::vector<Obligation> Obligations::list(const ObligationFilter& f) const
{
    const QByteArray order = f.order == ObligationOrder::ByName
                                 ? QByteArrayLiteral("order by o.gotovinski, f.zbirno, o.firma, o.itemno, o.idobvrski")
                                 : QByteArrayLiteral("order by o.gotovinski, o.firma, o.itemno, o.idobvrski");
    const QVariant kind = f.kind ? QVariant(*f.kind) : QVariant();
    data::ResultSet rs = m_conn.query(Sql(QByteArray(kListColumns) + order,
                                          {m_session.knig, m_session.grupaf,
                                           data::containsPattern(core::mb_en2(f.name).trimmed()), kind, kind}));
    std::vector<Obligation> out;
    while (rs.next()) {
        Obligation o;
        int i = 0;
        o.id = rs.value(i++).toLongLong();
        o.firma = rs.value(i++).toInt();
        for (QString* s : {&o.cfirma, &o.fir_ime, &o.zbirno, &o.email, &o.contact, &o.opis, &o.itemno, &o.opis2})
            *s = rs.value(i++).toString();
        o.iznos1 = rs.amount(i++);
        o.iznos2 = rs.amount(i++);
        for (int* n : {&o.gotovinski, &o.period, &o.mesec, &o.godina, &o.mesec2, &o.godina2})
            *n = rs.value(i++).toInt();
        // A null date becomes an invalid QDate, which equals no valid run date. The index moves on
        // separately because it is used twice here.
        o.posl_data = rs.isNull(i) ? QDate() : rs.date(i);
        ++i;
        o.faktura = rs.value(i++).toInt();
        o.c32 = rs.value(i++).toInt();
        o.knig2 = rs.value(i++).toInt();
        for (QString* s : {&o.licenca1, &o.licenca2, &o.licenca3})
            *s = rs.value(i++).toString();
        out.push_back(std::move(o));
    }
    return out;
}

// Covers all obligations of the session's book and group; the name and kind filters of list() do
// not apply to these sums.
std::vector<KindTotals> Obligations::totals() const
{
    data::ResultSet rs = m_conn.query(Sql("select gotovinski, sum(iznos1), sum(iznos2) from obvrski "
                                          "where (knig=?) and (client=?) group by gotovinski order by gotovinski",
                                          {m_session.knig, m_session.grupaf}));
    std::vector<KindTotals> out;
    while (rs.next())
        out.push_back({rs.value(0).toInt(), rs.amount(1), rs.amount(2)});
    return out;
}

// A partner, operator or client that is not found leaves its fields empty instead of failing. The
// client's own data is looked up by the session's client, whereas the obligations are stored under
// grupaf.
ObligationMailFacts Obligations::mailFacts(int firma) const
{
    ObligationMailFacts f;
    {
        data::ResultSet p = m_conn.query(Sql("select email, contact from firmi where cfirma=?", {m_session.cfirma(firma)}));
        while (p.next()) {
            f.email = p.value(0).toString().trimmed();
            f.contact = p.value(1).toString();
        }
    }
    f.operatorName = m_conn.scalar(Sql("select user_ime from users where (knig=?) and (user_id=?)",
                                       {m_session.knig, m_session.userId}))
                         .toString();
    data::ResultSet c = m_conn.query(
        Sql("select cl_ime, cl_adresa, cl_mesto from clients where (knig=?) and (client=?)", {m_session.knig, m_session.client}));
    while (c.next()) {
        f.clientName = c.value(0).toString();
        f.clientAddress = c.value(1).toString();
        f.clientPlace = c.value(2).toString();
    }
    return f;
}

// Works on the caller's connection and opens no transaction, so it can be one step of a larger
// write; the overload below wraps it in a transaction of its own.
qint64 Obligations::add(data::Connection& c, int firma, const QVariantMap& values)
{
    checkColumns(values);
    data::guardWrite(c, obligationWriteRule(m_session));
    QStringList columns{"knig", "client", "firma", "cfirma"};
    QVariantList row{m_session.knig, m_session.grupaf, firma, m_session.cfirma(firma)};
    for (auto it = values.cbegin(); it != values.cend(); ++it) {
        // firma and cfirma may also come in values, but the argument wins: with firma 5 and a
        // values entry of 7, the row is stored for 5. Without the skip the column would be named
        // twice in the insert.
        if (columns.contains(it.key()))
            continue;
        columns << it.key();
        row << it.value();
    }
    c.exec(data::insertRow(QStringLiteral("obvrski"), columns, row));
    return qint64(c.lastInsertId());
}

qint64 Obligations::add(int firma, const QVariantMap& values)
{
    return data::runTransaction(m_conn, [&](data::Connection& c) { return add(c, firma, values); });
}

// Writes only the columns given. An empty map returns before the write guard is asked, while an
// unknown column is refused before anything else happens.
void Obligations::save(data::Connection& c, qint64 id, const QVariantMap& values)
{
    checkColumns(values);
    if (values.isEmpty())
        return;
    data::guardWrite(c, obligationWriteRule(m_session));
    QVariantMap v = values;
    // A partner changed: its key follows.
    if (v.contains(QStringLiteral("firma")))
        v.insert(QStringLiteral("cfirma"), m_session.cfirma(v.value(QStringLiteral("firma")).toInt()));
    // keys() and values() of a QMap come in the same key order, so each value meets its column,
    // including the cfirma put in just above, which replaces one the caller passed.
    c.exec(data::updateRows(QStringLiteral("obvrski"), v.keys(), v.values(), QStringLiteral("idobvrski"), id));
}

void Obligations::save(qint64 id, const QVariantMap& values)
{
    data::runTransaction(m_conn, [&](data::Connection& c) { save(c, id, values); });
}

// ---------------------------------------------------------------- the runs

namespace {

// A partner's obligations as the run read them are still what is stored
// (another workstation may have billed one meanwhile): read in one
// statement under their row locks.
template <typename Obligations, typename Of>
void checkUnchanged(data::Connection& c, const Obligations& list, Of of)
{
    // of() turns an entry into its obligation, because the invoice run passes plain pointers and
    // the cash run passes pairs with the month count.
    QVariantList ids;
    for (const auto& entry : list)
        ids << of(entry)->id;
    QHash<qint64, std::pair<int, int>> stored;
    // The locks last until the transaction ends, so this has to run in the same transaction as the
    // update that follows; otherwise the month could change between check and write.
    data::ResultSet rs =
        c.query(Sql("select idobvrski, mesec, godina from obvrski where idobvrski in (:ids) for update").bindList("ids", ids));
    while (rs.next())
        stored.insert(rs.value(0).toLongLong(), {rs.value(1).toInt(), rs.value(2).toInt()});
    for (const auto& entry : list) {
        const Obligation& o = *of(entry);
        const auto it = stored.constFind(o.id);
        // A deleted row counts as changed. Only mesec and godina are compared, as they decide
        // which months are billed.
        if (it == stored.constEnd() || it->first != o.mesec || it->second != o.godina)
            throw core::KovraError(QStringLiteral("Обврската на фирма %1 е променета од друг корисник.").arg(o.firma));
    }
}

QString partnerText(const Obligation& o) { return QString::number(o.firma) + u' ' + o.fir_ime; }

} // namespace

ObligationRuns::ObligationRuns(data::Connection& conn, shell::Dm1Shell& shell, sales::Dm1Sales& sales,
                               goods::Dm1Goods& goods, ledger::Dm1Findok& findok)
    : m_conn(conn), m_shell(shell), m_sales(sales), m_goods(goods), m_findok(findok)
{
}

void ObligationRuns::tell(const QString& text) const
{
    if (progress)
        progress(text);
}

// The result points into list, which has to stay alive and unchanged while it is used. With
// onePartnerFrom, the group starts at that obligation and not at the partner's first row: for
// firms 3, 3, 5, 5, 8 and the id of the fourth row, only that row is returned.
std::vector<std::vector<const Obligation*>> ObligationRuns::partnersOf(const std::vector<Obligation>& list,
                                                                      const RunRequest& r) const
{
    std::vector<std::vector<const Obligation*>> out;
    size_t from = 0;
    if (r.onePartnerFrom) {
        // Starting at the end means an id that is not in the list gives no partners, rather than
        // all of them.
        from = list.size();
        for (size_t i = 0; i < list.size(); ++i)
            if (list[i].id == *r.onePartnerFrom) {
                from = i;
                break;
            }
    }
    for (size_t i = from; i < list.size(); ++i) {
        if (r.onePartnerFrom && list[i].firma != list[from].firma)
            break;
        if (out.empty() || out.back().front()->firma != list[i].firma)
            out.emplace_back();
        out.back().push_back(&list[i]);
    }
    return out;
}

// Partners are billed one after another, and the first failure ends the run. Invoices made before
// it stay and remain counted in the result, so a stopped run can still have documents.
RunResult ObligationRuns::invoiceRun(const std::vector<Obligation>& list, const RunRequest& r)
{
    RunResult res;
    // "Може нов" ticked (and so "Може промени"), the list read again.
    m_goods.izlezSwitches.mozeNov = true;
    m_goods.izlezSwitches.mozePromeni = true;
    data::Query& docs = m_goods.QList_iz;
    if (docs.isActive())
        docs.refresh();
    else
        docs.open();
    // The first number is one above the highest broj in the list, whatever its order: 4, 9, 7
    // gives 10. An empty list starts at 1.
    qint64 next = 1;
    if (docs.rowCount() > 0) {
        const int b = F(docs, "broj")->index();
        for (int row = 0; row < docs.rowCount(); ++row)
            next = std::max(next, docs.valueAt(row, b).toLongLong() + 1);
    }
    const data::Session session = m_shell.activation.current();
    // The client's options, the partners' rows and the kinds the issue rules
    // read are read once for the whole run.
    sales::Dm1Sales::BillingRun billing(m_sales);
    const std::vector<std::vector<const Obligation*>> partners = partnersOf(list, r);
    {
        // The partners and items the run bills: their last selling prices
        // are read once for the run.
        QVariantList firmi;
        // The test below has to match the one in the billing loop, or prices would be read for
        // rows that are not billed or missed for rows that are. Comparing with the last firm is
        // enough within a group; items can repeat across partners and need the full search.
        QVariantList items;
        for (const auto& partner : partners)
            for (const Obligation* o : partner)
                if (o->hasBilledMonth() && monthsDue(o->godina, o->mesec, r.year, r.month) >= std::max(o->period, 1)) {
                    if (firmi.isEmpty() || firmi.back().toInt() != o->firma)
                        firmi << o->firma;
                    if (!items.contains(o->itemno))
                        items << o->itemno;
                }
        billing.readLastSales(firmi, items);
    }
    for (const auto& partner : partners) {
        std::vector<const Obligation*> due;
        std::vector<int> months;
        for (const Obligation* o : partner) {
            if (!o->hasBilledMonth()) {
                res.skipped << partnerText(*o) + QStringLiteral(", ") + o->itemno;
                continue;
            }
            const int l = monthsDue(o->godina, o->mesec, r.year, r.month);
            // A period of 0 or less counts as one month. With period 3, two months passed are not
            // yet due, but five are, and then all five are billed. A row billed ahead gives a
            // negative count and is passed over.
            if (l < std::max(o->period, 1))
                continue;
            due.push_back(o);
            months.push_back(l);
        }
        if (due.empty())
            continue;
        tell(partnerText(*due.front()));
        sales::Dm1Sales::BilledInvoice inv;
        inv.broj = next;
        inv.data = r.date;
        inv.firma = due.front()->firma;
        inv.ovl = r.ovl;
        // Taken from the first due row and applied to the whole invoice.
        inv.reverseCharge = due.front()->c32 == 1;
        for (size_t i = 0; i < due.size(); ++i) {
            const Obligation& o = *due[i];
            // A nonzero iznos2 is the price and marks the line as having VAT; otherwise iznos1 is
            // used without it. The quantity is the number of months, so three months at an iznos1
            // of 500 give 3 x 500.
            const bool withVat = o.iznos2 != Currency();
            inv.lines.push_back({o.itemno, dueLineText(o.opis2, o.godina, o.mesec, months[i]),
                                 Currency::fromUnits(months[i]), withVat ? o.iznos2 : o.iznos1,
                                 withVat});
        }
        sales::Dm1Sales::Billed billed;
        try {
            billed = m_sales.billInvoice(inv, [&](data::Connection& c, const sales::Dm1Sales::Billed& b) {
                data::guardWrite(c, obligationWriteRule(session));
                // Has to come before the update: if a row has moved on since the list was read,
                // the throw keeps its month from being overwritten.
                checkUnchanged(c, due, [](const Obligation* o) { return o; });
                // The month billed to moves on: each row's own month and
                // year (as just read under lock) go to mesec2/godina2 first.
                QVariantList ids;
                for (const Obligation* o : due)
                    ids << o->id;
                // The old month is copied before it is replaced, because a database that applies
                // SET from left to right, as MySQL does, would otherwise copy the new one. A row
                // at 11/2023 billed to 2/2024 keeps 11/2023 in mesec2/godina2 for undoMonths.
                // faktura takes nfakt, not broj, and deleteInvoices searches by it.
                c.exec(Sql("update obvrski set mesec2=mesec, godina2=godina, mesec=:mesec, godina=:godina, "
                           "posl_data=:data, faktura=:faktura where idobvrski in (:ids)")
                           .bind("mesec", r.month)
                           .bind("godina", r.year)
                           .bind("data", r.date)
                           .bind("faktura", b.nfakt)
                           .bindList("ids", ids));
            });
        } catch (const std::exception& e) {
            res.stopped = true;
            res.error = QString::fromStdString(e.what());
            break;
        }
        // A number of 0 means no invoice was made although nothing was thrown; the run stops with
        // an empty error text.
        if (billed.broj == 0) {
            res.stopped = true;
            break;
        }
        ++res.partners;
        ++res.documents;
        res.lines += int(due.size());
        // Continues from the number actually given, which may differ from the one proposed.
        next = billed.broj + 1;
    }
    // The last invoice made current, the list, the kinds and their document
    // counts read again once, as making a new issue by hand reads them after
    // each.
    billing.showLast();
    if (res.documents > 0)
        for (data::Query* q : {&m_goods.QNdok, &m_goods.Qdok_iz})
            if (q->isActive())
                q->refresh();
    tell(QString());
    return res;
}

// Each partner is one transaction: its entries and its moved months are stored together or not at
// all. An obligation three months behind gives three entries of iznos1 each; iznos2 plays no part.
// Here documents counts entries, while partners counts the firms.
RunResult ObligationRuns::cashRun(const std::vector<Obligation>& list, const RunRequest& r)
{
    RunResult res;
    const data::Session session = m_shell.activation.current();
    data::Query& entries = m_findok.Qfindir;
    const QString kind = goods::directKind(goods::FinanceClass::Cash);
    // Thrown when the entries table silently refuses an append or a post. It leaves the
    // transaction by exception, so the partner's work is not committed, and it is no
    // std::exception, so it gets its own handler and the result carries no error text.
    struct Refused {};
    for (const auto& partner : partnersOf(list, r)) {
        std::vector<std::pair<const Obligation*, int>> due;
        for (const Obligation* o : partner) {
            if (!o->hasBilledMonth()) {
                res.skipped << partnerText(*o) + QStringLiteral(", ") + o->itemno;
                continue;
            }
            const int l = monthsDue(o->godina, o->mesec, r.year, r.month);
            if (l >= std::max(o->period, 1))
                due.emplace_back(o, l);
        }
        if (due.empty())
            continue;
        const int firma = due.front().first->firma;
        tell(partnerText(*due.front().first));
        int written = 0;
        try {
            data::runTransaction(m_conn, [&](data::Connection& c) {
                // Set back inside the body, so the count always belongs to the run of the body
                // that succeeded.
                written = 0;
                data::guardWrite(c, obligationWriteRule(session));
                m_findok.openFindir(firma, kind);
                checkUnchanged(c, due, [](const std::pair<const Obligation*, int>& d) { return d.first; });
                for (const auto& [o, l] : due) {
                    for (const QDate& d : dueMonthStarts(o->godina, o->mesec, l)) {
                        entries.append();
                        if (entries.lastOperationAborted())
                            throw Refused();
                        F(entries, "data")->setAsDate(d);
                        F(entries, "opis")->setAsString(QStringLiteral("Обврска за %1-%2")
                                                            .arg(d.month())
                                                            .arg(twoDigits(d.year())));
                        F(entries, "dolguva_f")->setAsCurrency(o->iznos1);
                        entries.post();
                        if (entries.lastOperationAborted())
                            throw Refused();
                        ++written;
                    }
                    // The month moves only after all entries of this obligation are posted.
                    // mesec2, godina2 and faktura are left as they were.
                    c.exec("update obvrski set mesec=?, godina=?, posl_data=? where idobvrski=?",
                           {r.month, r.year, r.date, o->id});
                }
            });
        } catch (const Refused&) {
            // A refused post can leave the row in edit state; it is dropped before the table is
            // opened again.
            if (data::editing(entries))
                entries.cancel();
            // Opened again so that the table shows what is stored and not the entries of the
            // abandoned transaction.
            m_findok.openFindir(firma, kind);
            res.stopped = true;
            break;
        } catch (const std::exception& e) {
            if (data::editing(entries))
                entries.cancel();
            m_findok.openFindir(firma, kind);
            res.stopped = true;
            res.error = QString::fromStdString(e.what());
            break;
        }
        // Reached only when the transaction has returned normally, so a failed partner adds
        // nothing to the counts.
        ++res.partners;
        res.documents += written;
    }
    tell(QString());
    return res;
}

// Goes back one run only, since mesec2 and godina2 are emptied on the way: 2/2024 with 11/2023
// kept becomes 11/2023, and a second call finds nothing. posl_data and faktura stay, so
// deleteInvoices can still find the invoice.
int ObligationRuns::undoMonths(const std::vector<Obligation>& list, const QDate& date, int month, int year)
{
    if (!m_shell.wholeDocument())
        return 0;
    const data::Session session = m_shell.activation.current();
    return data::runTransaction(m_conn, [&](data::Connection& c) {
        data::guardWrite(c, obligationWriteRule(session));
        int changed = 0;
        for (const Obligation& o : list) {
            // Sorts out rows by the list as it was read; the update repeats the conditions on the
            // stored row, so one changed meanwhile is left alone and not counted.
            if (o.mesec2 <= 0 || o.godina2 <= 0 || o.posl_data != date || o.mesec != month || o.godina != year)
                continue;
            // As stored: the row still holds the run's months.
            changed += int(c.exec("update obvrski set mesec=mesec2, godina=godina2, mesec2=0, godina2=0 "
                                  "where (idobvrski=?) and (mesec=?) and (godina=?) and (posl_data=?) "
                                  "and (mesec2>0) and (godina2>0)",
                                  {o.id, month, year, date}));
        }
        return changed;
    });
}

// Handles at most one invoice per partner in a call, the one named by the partner's first
// obligation with this date and an invoice number. The months billed are not touched here.
int ObligationRuns::deleteInvoices(const std::vector<Obligation>& list, const QDate& date)
{
    if (!m_shell.wholeDocument())
        return 0;
    data::Query& docs = m_goods.QList_iz;
    if (docs.isActive())
        docs.refresh();
    else
        docs.open();
    std::set<int> seen;
    int deleted = 0;
    for (const Obligation& o : list) {
        if (seen.count(o.firma) || o.posl_data != date || o.faktura <= 0)
            continue;
        // Marked before the search, so a partner whose invoice is not found or not deleted is not
        // tried again through its other obligations.
        seen.insert(o.firma);
        const int cFirma = F(docs, "firma")->index(), cNfakt = F(docs, "nfakt")->index(),
                  cData = F(docs, "data")->index();
        for (int row = 0; row < docs.rowCount(); ++row) {
            if (docs.valueAt(row, cFirma).toInt() != o.firma || docs.valueAt(row, cNfakt).toLongLong() != o.faktura)
                continue;
            // Firm and number pick the document, and the first match settles it: if its date
            // differs, nothing is deleted for this partner.
            if (docs.valueAt(row, cData).toDate() == date) {
                // deleteIssue() takes no argument, so the document to delete has to be the current
                // row first.
                docs.setCurrentRow(row);
                if (m_sales.deleteIssue()) {
                    ++deleted;
                    forgetInvoice(o.firma, o.faktura, date);
                }
            }
            break;
        }
    }
    return deleted;
}

// Clears every obligation billed on that invoice, not just the one that led to it, which is why
// one call per partner is enough. The date goes too, so undoMonths no longer matches these rows.
void ObligationRuns::forgetInvoice(int firma, int faktura, const QDate& date)
{
    const data::Session session = m_shell.activation.current();
    data::runTransaction(m_conn, [&](data::Connection& c) {
        data::guardWrite(c, obligationWriteRule(session));
        c.exec("update obvrski set faktura=0, posl_data=null "
               "where (knig=?) and (client=?) and (firma=?) and (faktura=?) and (posl_data=?)",
               {session.knig, session.grupaf, firma, faktura, date});
    });
}

// Gives one obligation per partner, the first that has an e-mail address. Both ends of the range
// belong to it, and from above to gives none. The pointers lead into list, which has to outlive
// them.
std::vector<const Obligation*> reminderTargets(const std::vector<Obligation>& list, int kind, int from, int to)
{
    std::vector<const Obligation*> out;
    std::set<int> seen;
    for (const Obligation& o : list) {
        if (o.gotovinski != kind || o.firma < from || o.firma > to || o.email.trimmed().isEmpty() || seen.count(o.firma))
            continue;
        seen.insert(o.firma);
        out.push_back(&o);
    }
    return out;
}

// ---------------------------------------------------------------- the contract

LicenceTexts licenceTexts(const QString& count, qint64 price)
{
    // Text that is not a whole number becomes 0, and the amounts with it.
    const qint64 n = count.trimmed().toLongLong();
    LicenceTexts t;
    // The singular wording needs no separate total, as price x 1 is the price. Otherwise 3
    // licences at 500 read "500 x 3 = 1500".
    if (count == u"1")
        t.licenca1 = QStringLiteral("%1 (една) лиценца за активен Kovra со месечна обврска %2 x %1 = %2 денари")
                         .arg(n)
                         .arg(price);
    else
        t.licenca1 = QStringLiteral("%1  лиценци за активен Kovra со месечна обврска %2 x %1 = %3 денари")
                         .arg(n)
                         .arg(price)
                         .arg(n * price);
    // Twelve times the monthly amount: 3 licences at 500 give 18000. The text says VAT is included
    // but none is added here, so price has to contain it already.
    t.licenca2 = QStringLiteral("или  вкупна годишна обврска од %1 денари со вклучен ддв 18%.").arg(n * price * 12);
    return t;
}

} // namespace kovra::money
