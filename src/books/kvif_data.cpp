/*
 * Keeps the invoice book as an editable dataset and adds, imports, filters, searches and deletes
 * its rows. Single rows go through Qkvif_dok, whose handlers derive dependent columns and take the
 * final number at the save. Bulk rows are first gathered in memory, then queued in m_fillRows and
 * written in batches inside one transaction, which passes the write rule, takes the lock rows and
 * claims the numbers in that order. m_shownYear, m_d1 and m_d2 hold the shown range; bindBook only
 * hands them to the query, so a reopening must follow.
 */
#include "books/kvif_data.h"

#include "core/errors.h"
#include "core/text.h"
#include "data/fields.h"
#include "data/guard.h"
#include "data/numbers.h"
#include "data/sql.h"
#include "data/transaction.h"
#include "goods/reports/dm1_goods_invoices.h"
#include "office/sheet_reader.h"
#include "shell/dm1shell.h"

#include <QHash>
#include <QScopeGuard>
#include <QSet>

#include <limits>

namespace kovra::books {

using core::Currency;
using data::Dataset;
using data::DatasetState;
using data::Field;
using data::FieldType;
using data::Query;
using data::Session;

namespace {

using data::F;

const char* const NoPermission = "Потребна е дозвола за корекција на цел документ";
const char* const NoNewRows = "За нови редови во книгата вклучете „Може нов“";

// The book's rows of a kind and year, each with the partner's name and place
// and the cost kind's description.
const QStringList BookSelect{
    QStringLiteral("select a.*, f.fir_ime, f.fir_mesto,"
                   " (select t.opis_tros from es_trosvid t where t.knig=a.knig and t.vid_tros=a.vid_tros"
                   " order by t.red, t.ides_trosvid limit 1) as opis_tros"),
    QStringLiteral("from kvif_dok a left outer join firmi f on (f.cfirma=a.cfirma)"),
    QStringLiteral("where (a.knig=:knig) and (a.client=:client) and (a.godina=:godina) and (a.vid_knig=:vid_knig)"
                   " and (a.data between :d1 and :d2)"),
    QStringLiteral("order by a.no")};

// Ledger lines posted by hand (no goods document behind them) of a client-year,
// with the partner's columns where `partners`.
QString ledgerSelect(bool partners, const QString& accounts, const QString& extra, const QString& order)
{
    // fillFromLedger reads these columns by position, 0 to 10, so their order is fixed and partner
    // columns may only come after them. The accounts text is put in brackets because its "or"
    // parts would otherwise escape the client, date and document conditions.
    return QStringLiteral("select a.data, a.konto, a.firma, a.vvrska, a.nalog, a.zabeleska,"
                          " a.dolguva, a.pobaruva, a.doleur, a.pobeur, a.svaluta, a.opis")
           + (partners ? QStringLiteral(", f.fir_edb, f.fir_ime, f.fir_adresa, f.fir_mesto"
                                        " from gkniga a left outer join firmi f on (f.cfirma=a.cfirma)")
                       : QStringLiteral(" from gkniga a"))
           + QStringLiteral(" where (a.kcg=:kcg) and (a.data between :d1 and :d2)"
                            " and ((a.dokbroj1 is null) or (a.dokbroj1=''))")
           + extra + QStringLiteral(" and (") + accounts + QStringLiteral(") ") + order;
}

// The hand-posted incoming and outgoing invoice lines.
QString incomingLedger(bool partners)
{
    // Each account group is tested on its own amount column. The 130 lines come back from the
    // server too, but kvifFromLedger makes no book row of them: it knows just 220 and 221 for the
    // incoming kinds.
    return ledgerSelect(partners,
                        QStringLiteral("((a.konto like '220%') and (a.pobaruva<>0))"
                                       " or ((a.konto like '221%') and (a.pobeur<>0))"
                                       " or ((a.konto like '130%') and (a.dolguva<>0))"),
                        QStringLiteral(" and (a.opis<>'')"), QStringLiteral("order by a.nalog, a.red, a.opis"));
}
QString outgoingLedger(bool partners)
{
    // As with the incoming lines, this reads more than the fill uses: lines on 230 and 74 are
    // dropped by kvifFromLedger, which takes 120 for ifd and 121 for iiii.
    return ledgerSelect(partners,
                        QStringLiteral("((a.konto like '120%') and (a.dolguva<>0))"
                                       " or ((a.konto like '121%') and (a.doleur<>0))"
                                       " or (((a.konto like '230%') or (a.konto like '74%')) and (a.pobaruva<>0))"),
                        QString(), QStringLiteral("order by a.nalog, a.opis, a.konto"));
}
const QString IncomingLedger = incomingLedger(true);
const QString OutgoingLedger = outgoingLedger(true);
// The ledger fill's lines: the partner's columns are no part of a book's
// row (the book reads its partners' names itself), and joining them made
// the server's read of the lines half as long again or more. (Without the
// join a partner held twice in `firmi` no longer doubles a line, which the
// fill's duplicate test dropped anyway.)
const QString IncomingLedgerLines = incomingLedger(false);
const QString OutgoingLedgerLines = outgoingLedger(false);

} // namespace

const QString& kvifLedgerSql(bool incoming) { return incoming ? IncomingLedger : OutgoingLedger; }

namespace {

// Text of a cell as written, whole numbers without decimals.
QString cellText(const office::SheetReader& r, int row, int col) { return r.text(row, col).trimmed(); }

// "dd.mm.yyyy" read by position (characters 1-2 day, 4-5 month, 7-10 year).
QDate textDate(const QString& t)
{
    // The separators are not looked at, and text after the tenth character is ignored.
    // "05.03.2024" gives 5, 3 and 2024. A day that does not exist, such as 31.02., makes an
    // invalid QDate, so callers have one test for unreadable and impossible dates.
    if (t.size() < 10)
        return {};
    bool okD = false, okM = false, okY = false;
    const int d = t.mid(0, 2).toInt(&okD);
    const int m = t.mid(3, 2).toInt(&okM);
    const int y = t.mid(6, 4).toInt(&okY);
    return okD && okM && okY ? QDate(y, m, d) : QDate();
}

} // namespace

Dm6Kvif::Dm6Kvif(data::Connection& conn, shell::Dm1Shell& shell, Query& Qes_trosvid)
    : m_conn(conn), m_shell(shell), m_trosvid(Qes_trosvid)
{
    // The connection is set before setUpBook and setUpQueries describe the queries. A query added
    // to this class has to join the list.
    for (Query* q : {&Qkvif_dok, &Qkvif_nov, &Qnajkvif, &Qkvif_f2, &m_fillRows})
        q->setConnection(&conn);
    setUpBook();
    setUpQueries();
}

// Built from the current session at each call. The datasets therefore get a lambda that calls
// this, not a finished rule, and a change of session counts from the next write on.
data::WriteRule Dm6Kvif::writeRule() const { return kvifWriteRule(m_shell.activation.current()); }

QString Dm6Kvif::kind() const
{
    // With no row in Qcomp the kind is an empty text. The fills then find neither a direction nor
    // a goods kind for it and return without rows.
    const Query& c = m_shell.Qcomp;
    return c.isActive() && !c.isEmpty() ? F(c, "vid_knig")->asString() : QString();
}

bool Dm6Kvif::requireWholeDocument()
{
    if (m_shell.wholeDocument())
        return true;
    // The callback may be unset, so it is tested before the call; the result is returned either
    // way.
    if (status)
        status(QString::fromUtf8(NoPermission));
    return false;
}

bool Dm6Kvif::requireNewRows()
{
    if (kvifMayInsert(m_shell.session(), boxes))
        return true;
    // The book refuses a new row without a word; a fill names what it needs.
    if (status) {
        const data::WriteRule rule = writeRule();
        // kvifMayInsert fails for the write rule or for the box. The rule is asked first and gives
        // its own message; when it has no objection, the missing box must be the reason.
        const auto refusal = data::writeRefusal(m_shell.session(), rule.right(), rule.scope());
        status(refusal ? data::Refused::messageFor(*refusal) : QString::fromUtf8(NoNewRows));
    }
    return false;
}

QString Dm6Kvif::partnerField(const QString& cfirma, const char* column) const
{
    // A column name cannot be a bound value, so it is put into the SQL text and must be a fixed
    // name from the code. The partner's code is bound.
    return m_conn
        .scalar(data::Sql(QStringLiteral("select %1 from firmi where cfirma=?").arg(QLatin1String(column)), {cfirma}))
        .toString();
}

// ------------------------------------------------------------------ book

void Dm6Kvif::setUpBook()
{
    Query& q = Qkvif_dok;
    q.setObjectName(QStringLiteral("Qkvif_dok"));
    q.setSql(BookSelect);
    q.setUpdatingTable(QStringLiteral("kvif_dok"));
    q.setKeyFields(QStringLiteral("idkvif_dok"));
    for (const char* f : {"ostatok", "bezddv", "ddv12"})
        q.addCalculatedField(QLatin1String(f), FieldType::Currency);
    q.addCalculatedField(QStringLiteral("denval"), FieldType::Integer);
    q.addCalculatedField(QStringLiteral("fir_ime2"), FieldType::String, 40);
    // These columns are worked out here and are not stored in the table. With iznos 1180, ddv1
    // 180, ddv2 0 and plateno 500 the row shows ostatok 680, ddv12 180 and bezddv 1000. The filter
    // reads ostatok and denval from here, so a change in their meaning also changes which rows it
    // keeps.
    q.onCalcFields = [this](Dataset& ds) {
        const Currency iznos = F(ds, "iznos")->asCurrency();
        const Currency ddv1 = F(ds, "ddv1")->asCurrency();
        const Currency ddv2 = F(ds, "ddv2")->asCurrency();
        F(ds, "ostatok")->setAsCurrency(iznos - F(ds, "plateno")->asCurrency());
        F(ds, "ddv12")->setAsCurrency(ddv1 + ddv2);
        F(ds, "bezddv")->setAsCurrency(iznos - ddv1 - ddv2);
        F(ds, "denval")->setAsInteger(kvifDenval(F(ds, "valuta")->asDate(), m_shell.clock()));
        // The cut at 40 matches the length the field was declared with above.
        F(ds, "fir_ime2")->setAsString((F(ds, "fir_ime")->asString() + u' ' + F(ds, "fir_mesto")->asString()).left(40));
    };
    q.addDataField(QStringLiteral("valuta"), FieldType::Date)->setDisplayFormat(QStringLiteral("dd-MM-yy"));
    for (const char* f : {"iznos", "plateno", "ddv1", "ddv2", "neto"})
        q.addDataField(QLatin1String(f), FieldType::Currency)->setDisplayFormat(QStringLiteral("#,##0.00"));

    q.beforeInsert = [this](Dataset& ds) {
        if (!kvifMayInsert(m_shell.session(), boxes))
            ds.abortSilently();
    };
    // The guard looks at the date of the row as it stands before the edit, so giving an old row a
    // new date needs the permission for older rows.
    q.beforeEdit = [this](Dataset& ds) {
        if (!KVIF_edit())
            ds.abortSilently();
    };
    // Deletion goes through the same guard as a change. deleteAll depends on this: it stops at the
    // first row the handler refuses.
    q.beforeDelete = q.beforeEdit;
    q.onNewRecord = [this](Dataset& ds) {
        // The key columns come from the session, not from the shown year, so a row added while
        // another year is shown belongs to the session's year.
        const Session s = m_shell.scope();
        F(ds, "knig")->setAsInteger(s.knig);
        F(ds, "godina")->setAsInteger(s.godina);
        F(ds, "client")->setAsInteger(s.client);
        F(ds, "vid_knig")->setAsString(kind());
        F(ds, "user_id")->setAsString(s.userId);
        Qkvif_nov.close();
        Qkvif_nov.setParam(QStringLiteral("knig"), s.knig);
        Qkvif_nov.setParam(QStringLiteral("client"), s.client);
        Qkvif_nov.setParam(QStringLiteral("godina"), s.godina);
        Qkvif_nov.setParam(QStringLiteral("vid_knig"), kind());
        Qkvif_nov.open();
        // This number is a preview read without a lock: 1 in an empty book, 42 after 41. Two
        // workstations may see the same one until beforePost claims the real number.
        F(ds, "no")->setAsInteger(F(Qkvif_nov, "najno")->asInteger() + 1);
        Qkvif_nov.close();
        // Setting the date runs its change handler, which also fills valuta and mes.
        F(ds, "data")->setAsDate(m_shell.clock().date());
        F(ds, "svaluta")->setAsString(m_currency);
    };
    // The number shown on a new row is taken again at the save, under the
    // numbering's lock, in the transaction that writes the row.
    q.beforePost = [this](Dataset& ds) {
        F(ds, "baraj")->setAsString(QString());
        // An edited row keeps its number; only an inserted one claims a number. The claim uses the
        // row's own key columns, so they must be filled by now.
        if (ds.state() == DatasetState::Insert)
            F(ds, "no")->setAsInteger(kvifNextNumber(m_conn, F(ds, "knig")->asInteger(), F(ds, "client")->asInteger(),
                                                     F(ds, "godina")->asInteger(), F(ds, "vid_knig")->asString()));
    };
    // Every write of a row passes the book's rule (the session the row was
    // entered in: the hub's). A new row's own transaction passes it first,
    // before the number's lock row (the documented lock order); a fill's
    // transaction has passed it already.
    q.setWriteRule([this] { return writeRule(); });
    q.postUnit = [this](const std::function<void()>& post) {
        // A new row posted on its own gets a transaction, so that the number's claim and the
        // insert succeed or fail together. Inside a caller's transaction the post joins that one,
        // and an edit of an existing row claims no number and is posted directly.
        if (Qkvif_dok.state() == DatasetState::Insert && !m_conn.inTransaction())
            data::runTransaction(
                m_conn,
                [&](data::Connection& c) {
                    data::guardWrite(c, writeRule());
                    post();
                },
                {.raceKeys = {QStringLiteral("kvif_dok_no")}});
        else
            post();
    };
    q.afterPost = [this](Dataset& ds) {
        // The currency of the last row saved with an invoice number is offered on the next new
        // row. A row without an invoice leaves the remembered one alone.
        if (!F(ds, "faktura")->asString().isEmpty())
            m_currency = F(ds, "svaluta")->asString();
    };

    Field* data = q.addDataField(QStringLiteral("data"), FieldType::Date);
    data->setDisplayFormat(QStringLiteral("dd-MM-yy"));
    // A new date overwrites the due date, so code that sets both must set valuta after data. A
    // cleared date gives month 0, which the filter's usual range of 1 to 12 leaves out.
    data->onChange = [](Field& f) {
        Dataset& ds = *f.dataset();
        F(ds, "valuta")->setValue(f.value());
        F(ds, "mes")->setAsInteger(f.asDate().isValid() ? f.asDate().month() : 0);
    };
    // Starts a chain: the partner's number gives cfirma, whose handler below reads the name and
    // place. Code that sets firma need not set the other three.
    q.addDataField(QStringLiteral("firma"), FieldType::Integer)->onChange = [this](Field& f) {
        F(*f.dataset(), "cfirma")->setAsString(m_shell.scope().cfirma(f.asInteger()));
    };
    q.addDataField(QStringLiteral("cfirma"), FieldType::String, 22)->onChange = [this](Field& f) {
        Dataset& ds = *f.dataset();
        QString name, place;
        auto rs = m_conn.query(data::Sql("select fir_ime, fir_mesto from firmi where cfirma=?", {f.asString()}));
        // When no partner has this code, both texts stay empty and are still written, so the
        // previous partner's name does not remain on the row.
        if (rs.next()) {
            name = rs.text(0);
            place = rs.text(1);
        }
        F(ds, "fir_ime")->setAsString(name);
        F(ds, "fir_mesto")->setAsString(place);
    };
    q.addDataField(QStringLiteral("faktura"), FieldType::String, 45)->onChange = [this](Field& f) {
        Dataset& ds = *f.dataset();
        const int firma = F(ds, "firma")->asInteger();
        // Without a partner or an invoice number there is nothing to compare.
        if (firma <= 0 || f.asString().isEmpty())
            return;
        Qkvif_f2.close();
        Qkvif_f2.setParam(QStringLiteral("knig"), F(ds, "knig")->asInteger());
        Qkvif_f2.setParam(QStringLiteral("client"), F(ds, "client")->asInteger());
        Qkvif_f2.setParam(QStringLiteral("godina"), F(ds, "godina")->asInteger());
        Qkvif_f2.setParam(QStringLiteral("vid_knig"), F(ds, "vid_knig")->asString());
        Qkvif_f2.setParam(QStringLiteral("firma"), firma);
        Qkvif_f2.setParam(QStringLiteral("faktura"), f.asString());
        // The row's own key is left out of the search, or an edited row would be reported as a
        // duplicate of itself.
        Qkvif_f2.setParam(QStringLiteral("id"), F(ds, "idkvif_dok")->asInteger());
        Qkvif_f2.open();
        // A duplicate is announced but not refused: the new value stays and the row can still be
        // saved. The found rows remain open in Qkvif_f2 for whoever handles the call.
        if (!Qkvif_f2.isEmpty() && onDuplicateInvoice)
            onDuplicateInvoice();
    };
    q.addDataField(QStringLiteral("vid_tros"), FieldType::String, 5)->onChange = [this](Field& f) {
        // With the cost kinds closed, or for an unknown code, the description becomes empty and
        // does not keep the text of the previous code.
        const QVariant opis = m_trosvid.isActive()
                                  ? m_trosvid.lookup(QStringLiteral("vid_tros"), f.asString(), QStringLiteral("opis_tros"))
                                  : QVariant();
        F(*f.dataset(), "opis_tros")->setAsString(opis.toString());
    };
    // Choosing a cost kind by its description gives the row its code.
    q.addDataField(QStringLiteral("opis_tros"), FieldType::String, 45)->onChange = [this](Field& f) {
        // Stops the two handlers from answering each other. A description picked by the user sets
        // vid_tros, whose handler writes opis_tros again; that second change comes from code, not
        // from a control, and ends here.
        if (!f.changedByControl() || !m_trosvid.isActive())
            return;
        const QVariant code = m_trosvid.lookup(QStringLiteral("opis_tros"), f.asString(), QStringLiteral("vid_tros"));
        if (!code.isNull() && code.toString() != F(*f.dataset(), "vid_tros")->asString())
            F(*f.dataset(), "vid_tros")->setAsString(code.toString());
    };

    // On a change of session the book goes back to the session's year and a date range of five
    // years either side: 2024 gives 1 January 2019 to 31 December 2029. The select tests the year
    // and the dates together, so the wide range keeps rows of the year that are dated outside it.
    m_shell.activation.followDataset(&Qkvif_dok, [this](Query&, const Session& s) {
        m_shownYear = s.godina;
        m_d1 = QDate(s.godina - 5, 1, 1);
        m_d2 = QDate(s.godina + 5, 12, 31);
        bindBook();
    });
}

void Dm6Kvif::setUpQueries()
{
    Qkvif_nov.setObjectName(QStringLiteral("Qkvif_nov"));
    // max() over no rows is null; coalesce turns it into 0, so the first row of a kind is offered
    // number 1.
    Qkvif_nov.setSql(QStringList{QStringLiteral("select coalesce(max(no),0) as najno from kvif_dok"),
                                 QStringLiteral("where (knig=:knig) and (client=:client) and (godina=:godina)"
                                                " and (vid_knig=:vid_knig)")});
    Qkvif_nov.setReadOnly(true);

    Qnajkvif.setObjectName(QStringLiteral("Qnajkvif"));
    // The texts are joined with '#' between them, which keeps a match from running from the end of
    // one into the start of the next unless the key has a '#' itself. A row without a partner has
    // a null zbirno, and coalesce keeps that null from emptying the whole joined text.
    Qnajkvif.setSql(QStringList{
        QStringLiteral("select a.idkvif_dok, a.no, a.mes, a.data, a.firma, a.faktura, b.fir_ime,"
                       " (select t.opis_tros from es_trosvid t where t.knig=a.knig and t.vid_tros=a.vid_tros"
                       " order by t.red, t.ides_trosvid limit 1) as opis_tros,"
                       " a.iznos, a.plateno, a.opis_fakt, a.opis_plat, a.svaluta"),
        QStringLiteral("from kvif_dok a left outer join firmi b on (b.cfirma=a.cfirma)"),
        QStringLiteral("where (a.knig=:knig) and (a.client=:client) and (a.godina=:godina) and (a.vid_knig=:vid_knig)"),
        QStringLiteral("and (upper(concat(a.faktura,'#',a.opis_fakt,'#',a.opis_plat,'#',coalesce(b.zbirno,'')))"
                       " like :baraj)"),
        QStringLiteral("order by a.no")});
    Qnajkvif.setReadOnly(true);
    Qnajkvif.addDataField(QStringLiteral("data"), FieldType::Date)->setDisplayFormat(QStringLiteral("dd-MM-yy"));

    Qkvif_f2.setObjectName(QStringLiteral("Qkvif_f2"));
    Qkvif_f2.setSql(QStringList{QStringLiteral("select idkvif_dok, faktura, data, iznos from kvif_dok"),
                                QStringLiteral("where (knig=:knig) and (client=:client) and (godina=:godina)"
                                               " and (vid_knig=:vid_knig) and (firma=:firma) and (faktura=:faktura)"
                                               " and (idkvif_dok<>:id)"),
                                QStringLiteral("order by data, idkvif_dok")});
    Qkvif_f2.setReadOnly(true);
    Qkvif_f2.addDataField(QStringLiteral("data"), FieldType::Date)->setDisplayFormat(QStringLiteral("dd-MM-yy"));

    // The columns a fill writes; the others take their defaults, as a row
    // added through the book does.
    m_fillRows.setObjectName(QStringLiteral("Qkvif_fill"));
    // The condition is false for any row, so opening this query brings the columns and no data,
    // however large the book is. A column that a fill or the import starts to set must be added to
    // this list.
    m_fillRows.setSql(QStringList{
        QStringLiteral("select idkvif_dok, knig, client, godina, vid_knig, no, mes, data, valuta, firma, cfirma,"
                       " faktura, vid_tros, iznos, ddv1, ddv2, plateno, svaluta, opis_fakt, opis_plat, user_id, baraj"),
        QStringLiteral("from kvif_dok where (1=0)")});
    m_fillRows.setUpdatingTable(QStringLiteral("kvif_dok"));
    m_fillRows.setKeyFields(QStringLiteral("idkvif_dok"));
    // With cached updates, post only queues a row; applyUpdates sends the queue. A row not applied
    // before the transaction ends is not part of it.
    m_fillRows.setCachedUpdates(true);
    m_fillRows.setWriteRule([this] { return writeRule(); });
}

void Dm6Kvif::bindBook()
{
    // The company and client come from the session, but the year from m_shownYear, so setShownYear
    // can show another year. This sets parameters only; an open book shows the change after it is
    // reopened.
    const Session s = m_shell.scope();
    Qkvif_dok.setParam(QStringLiteral("knig"), s.knig);
    Qkvif_dok.setParam(QStringLiteral("client"), s.client);
    Qkvif_dok.setParam(QStringLiteral("godina"), m_shownYear);
    Qkvif_dok.setParam(QStringLiteral("vid_knig"), kind());
    Qkvif_dok.setParam(QStringLiteral("d1"), m_d1);
    Qkvif_dok.setParam(QStringLiteral("d2"), m_d2);
}

void Dm6Kvif::openBook()
{
    const int godina = m_shell.scope().godina;
    m_trosvid.close();
    m_trosvid.setParam(QStringLiteral("knig"), m_shell.scope().knig);
    // The cost kinds are opened before the book, because the handlers of vid_tros and opis_tros
    // look values up in them and treat a closed list as having none.
    m_trosvid.open();
    Qkvif_dok.close();
    // A filter set earlier is switched off, so the book opens with the whole range set below.
    Qkvif_dok.setFiltered(false);
    m_shownYear = godina;
    m_d1 = QDate(godina - 5, 1, 1);
    m_d2 = QDate(godina + 5, 12, 31);
    bindBook();
    Qkvif_dok.open();
}

void Dm6Kvif::closeBook()
{
    Qkvif_dok.close();
    m_trosvid.close();
}

void Dm6Kvif::reread()
{
    // An edit in progress has to be settled before the dataset is closed under it. The steps after
    // it are in this order because parameters take effect at the opening.
    Qkvif_dok.checkBrowseMode();
    Qkvif_dok.close();
    bindBook();
    Qkvif_dok.open();
}

void Dm6Kvif::setShownYear(int year)
{
    // The date range stays as it was, so a row must be of this year and also lie between m_d1 and
    // m_d2 to be shown.
    m_shownYear = year;
    reread();
}

bool Dm6Kvif::KVIF_edit() const
{
    const Dataset& q = Qkvif_dok;
    // Without a current row the date is empty, and kvifMayChange then counts the age from the zero
    // date.
    const QDate data = q.isActive() && !q.isEmpty() ? F(q, "data")->asDate() : QDate();
    return kvifMayChange(m_shell.session(), boxes, data, m_shell.clock());
}

// ---------------------------------------------------------------- filter

KvifTotals Dm6Kvif::applyFilter(const KvifFilter& f, const QDate& d1, const QDate& d2)
{
    // The dates narrow the rows on the server; months, partner, payment state and bands are tested
    // here on the rows read. The reread must come before the totals, which are taken from the rows
    // in the dataset.
    m_d1 = d1;
    m_d2 = d2;
    reread();
    // The filter is captured by copy because the dataset goes on calling this function after
    // applyFilter has returned and the caller's object may be gone.
    Qkvif_dok.setFilter([f](const Dataset& ds) {
        return f.keeps(F(ds, "mes")->asInteger(), F(ds, "firma")->asInteger(), F(ds, "ostatok")->asCurrency(),
                       F(ds, "denval")->asInteger());
    });
    Qkvif_dok.setFiltered(true);
    KvifTotals t;
    const Dataset& q = Qkvif_dok;
    // The field positions are looked up once, and the loop then reads by row and position, so the
    // current row does not move while the totals are added.
    const int iznos = F(q, "iznos")->index(), ddv1 = F(q, "ddv1")->index(), ddv2 = F(q, "ddv2")->index(),
              plateno = F(q, "plateno")->index();
    for (int row = 0; row < q.rowCount(); ++row)
        t.add(q.currencyAt(row, iznos), q.currencyAt(row, ddv1), q.currencyAt(row, ddv2), q.currencyAt(row, plateno));
    return t;
}

void Dm6Kvif::clearFilter()
{
    const int godina = m_shell.scope().godina;
    // Switching the filter off comes first, so the reread does not run the old conditions. The
    // shown year is not reset; the date range goes back to five years around the session's year.
    Qkvif_dok.setFiltered(false);
    m_d1 = QDate(godina - 5, 1, 1);
    m_d2 = QDate(godina + 5, 12, 31);
    reread();
}

// ---------------------------------------------------------------- search

int Dm6Kvif::search(const QString& key)
{
    const Session s = m_shell.scope();
    Qnajkvif.close();
    Qnajkvif.setParam(QStringLiteral("knig"), s.knig);
    Qnajkvif.setParam(QStringLiteral("client"), s.client);
    Qnajkvif.setParam(QStringLiteral("godina"), s.godina);
    Qnajkvif.setParam(QStringLiteral("vid_knig"), kind());
    // The key matches anywhere in the joined text. An empty key becomes "%%", which matches each
    // row whose joined text is not null.
    Qnajkvif.setParam(QStringLiteral("baraj"), u'%' + key + u'%');
    Qnajkvif.open();
    return Qnajkvif.recordCount();
}

bool Dm6Kvif::setPartner(int firma)
{
    Dataset& q = Qkvif_dok;
    if (!q.isActive() || q.isEmpty())
        return false;
    // startEdit fails when the row may not be changed, and the partner is then left untouched.
    if (!data::startEdit(q))
        return false;
    // The change handlers fill in cfirma, name and place, so the row is complete when it is
    // posted.
    F(q, "firma")->setAsInteger(firma);
    q.post();
    return true;
}

// ----------------------------------------------------------------- fills

namespace {

// The keys the duplicate tests compare: every row of the kind in the year,
// read under a lock in the fill's transaction.
struct InvoiceKey {
    qint64 day;                    // the date's day number; 0 where only the invoice counts
    int firma;
    QString faktura;
    bool operator==(const InvoiceKey&) const = default;
};
// Must hash the same three fields that operator== compares; a field added to one belongs in the
// other, or equal keys could be missed in the sets.
size_t qHash(const InvoiceKey& k, size_t seed = 0) { return qHashMulti(seed, k.day, k.firma, k.faktura); }

struct YearKeys {
    QSet<InvoiceKey> invoices;        // partner and invoice
    QSet<InvoiceKey> datedInvoices;   // date, partner and invoice
    static InvoiceKey invoice(int firma, const QString& faktura) { return {0, firma, faktura}; }
    static InvoiceKey dated(const QDate& d, int firma, const QString& faktura)
    {
        // An empty date has a day number of its own, apart from every date's.
        return {d.isValid() ? d.toJulianDay() : std::numeric_limits<qint64>::min(), firma, faktura};
    }
    void add(const KvifNewRow& r)
    {
        // Also called for each row a fill accepts, so a second copy inside the same source is
        // recognised as well as one already in the book.
        invoices.insert(invoice(r.firma, r.faktura));
        datedInvoices.insert(dated(r.data, r.firma, r.faktura));
    }
};

// The kind's invoices of the year, read under the kind's lock row (the one
// its numbers are claimed on), so a fill elsewhere adds its rows before or
// after these are read, never while.
YearKeys readYearKeys(data::Connection& c, const Session& s, const QString& kind)
{
    YearKeys k;
    data::lockRow(c, kvifSeries(s.knig, s.client, s.godina, kind));
    auto rs = c.query(data::Sql("select data, firma, faktura from kvif_dok where (knig=?) and (client=?) and (godina=?)"
                                " and (vid_knig=?)",
                                {s.knig, s.client, s.godina, kind}));
    while (rs.next()) {
        const QDate d = rs.value(0).toDate();
        const int firma = rs.value(1).toInt();
        const QString faktura = rs.text(2);
        k.invoices.insert(YearKeys::invoice(firma, faktura));
        k.datedInvoices.insert(YearKeys::dated(d, firma, faktura));
    }
    return k;
}

} // namespace

KvifRun Dm6Kvif::fillFromLedger(const QDate& d1, const QDate& d2)
{
    KvifRun run;
    if (!requireWholeDocument() || !requireNewRows()) {
        run.refused = true;
        return run;
    }
    const QString vid = kind();
    // A kind that is neither incoming nor outgoing has no ledger accounts; the run ends with no
    // rows and is not marked as refused.
    if (!kvifIncoming(vid) && !kvifOutgoing(vid))
        return run;
    // A row still being edited is settled before the fill, and the filter is lifted so that new
    // rows it would hide can be seen afterwards.
    Qkvif_dok.checkBrowseMode();
    Qkvif_dok.setFiltered(false);
    std::vector<KvifNewRow> rows;
    {
        // The inner block ends the result set's life before appendFilled starts its transaction on
        // the same connection.
        auto rs = m_conn.query(data::Sql(kvifIncoming(vid) ? IncomingLedgerLines : OutgoingLedgerLines)
                                   .bind("kcg", m_shell.scope().kcg())
                                   .bind("d1", d1)
                                   .bind("d2", d2));
        while (rs.next()) {
            KvifLedgerLine l;
            l.data = rs.date(0);
            l.konto = rs.text(1);
            l.firma = rs.value(2).toInt();
            l.vvrska = rs.text(3);
            l.nalog = rs.text(4);
            l.zabeleska = rs.text(5);
            l.dolguva = rs.amount(6);
            l.pobaruva = rs.amount(7);
            l.doleur = rs.amount(8);
            l.pobeur = rs.amount(9);
            l.svaluta = rs.text(10);
            // A refused line is skipped without a message. For vfd, a line on 2200 with pobaruva
            // 1180.40 becomes a row of 1180, while one on 1300 gives none.
            if (auto r = kvifFromLedger(vid, l))
                rows.push_back(*r);
        }
    }
    return appendFilled(rows, vid, true);
}

// Appends the filled rows the book's year does not hold yet, in one
// transaction: a ledger row is a duplicate by date, partner and invoice, a
// goods row by partner and invoice. The rule passes and the year's invoices
// are read once, the numbers are claimed at once under the kind's lock, and
// the rows go to the server in batches of multi-row inserts, each numbered
// and filled as a row saved through the book would be.
KvifRun Dm6Kvif::appendFilled(const std::vector<KvifNewRow>& rows, const QString& vid, bool byDate)
{
    constexpr int Batch = 500;
    const Session s = m_shell.scope();
    Query& out = m_fillRows;
    KvifRun run;
    std::vector<const KvifNewRow*> fresh;
    try {
        data::runTransaction(m_conn, [&](data::Connection& c) {
            // The body can run again after a conflict, so whatever an earlier attempt left in run,
            // fresh and the queued rows is cleared first. Without this, rows would be queued
            // twice.
            run = {};
            fresh.clear();
            out.cancelUpdates();
            out.close();
            data::guardWrite(c, writeRule());
            YearKeys keys = readYearKeys(c, s, vid);
            for (const KvifNewRow& r : rows) {
                // Partner 7 with invoice 15 on 1 March and again on 2 April: by date both are
                // added, by invoice alone only the first. The lock taken in readYearKeys lasts
                // through the transaction, so the answer still holds when the rows are written.
                if (byDate ? keys.datedInvoices.contains(YearKeys::dated(r.data, r.firma, r.faktura))
                           : keys.invoices.contains(YearKeys::invoice(r.firma, r.faktura)))
                    continue;
                keys.add(r);
                // The pointers lead into the caller's vector, which is not changed here, so they
                // stay valid for the inserts and after the transaction.
                fresh.push_back(&r);
            }
            if (fresh.empty())
                return;
            // One claim covers the whole fill: with 40 as the highest number and three new rows it
            // returns 41, and the loop gives 41, 42 and 43.
            const int first = kvifNextNumber(c, s.knig, s.client, s.godina, vid, int(fresh.size()));
            out.open();
            // The fields are looked up by name once, not for each row. They outlive the close and
            // reopen between batches.
            Field* const knig = F(out, "knig");
            Field* const client = F(out, "client");
            Field* const godina = F(out, "godina");
            Field* const vidKnig = F(out, "vid_knig");
            Field* const no = F(out, "no");
            Field* const mes = F(out, "mes");
            Field* const date = F(out, "data");
            Field* const valuta = F(out, "valuta");
            Field* const firma = F(out, "firma");
            Field* const cfirma = F(out, "cfirma");
            Field* const faktura = F(out, "faktura");
            Field* const iznos = F(out, "iznos");
            Field* const ddv1 = F(out, "ddv1");
            Field* const ddv2 = F(out, "ddv2");
            Field* const svaluta = F(out, "svaluta");
            Field* const opis = F(out, "opis_fakt");
            Field* const userId = F(out, "user_id");
            Field* const baraj = F(out, "baraj");
            for (size_t i = 0; i < fresh.size(); ++i) {
                const KvifNewRow& r = *fresh[i];
                out.append();
                knig->setAsInteger(s.knig);
                client->setAsInteger(s.client);
                godina->setAsInteger(s.godina);
                vidKnig->setAsString(vid);
                no->setAsInteger(first + int(i));
                // This dataset has no change handlers, so the month, the due date and the
                // partner's code, which the book derives by itself, are written out here.
                mes->setAsInteger(r.data.isValid() ? r.data.month() : 0);
                date->setAsDate(r.data);
                valuta->setAsDate(r.valuta);
                firma->setAsInteger(r.firma);
                cfirma->setAsString(s.cfirma(r.firma));
                faktura->setAsString(r.faktura);
                iznos->setAsCurrency(r.iznos);
                ddv1->setAsCurrency(r.ddv1);
                ddv2->setAsCurrency(r.ddv2);
                svaluta->setAsString(r.svaluta);
                opis->setAsString(r.opis_fakt);
                userId->setAsString(s.userId);
                baraj->setAsString(QString());
                out.post();
                // 1200 rows are applied after 500, 1000 and 1200. The second test sends the last,
                // shorter batch. Progress is reported as the running count, before the transaction
                // is finished.
                if ((i + 1) % Batch == 0 || i + 1 == fresh.size()) {
                    out.applyUpdates();
                    run.rows = int(i + 1);
                    if (status)
                        status(QString::number(run.rows));
                    // A written batch leaves the dataset (its fields stay):
                    // each apply goes over its own batch, not over every row
                    // written before it.
                    out.close();
                    if (i + 1 < fresh.size())
                        out.open();
                }
            }
        }, {.raceKeys = {QStringLiteral("kvif_dok_no")}});
    } catch (...) {
        // No row of a failed fill stays, not even from batches already applied, since they share
        // the transaction. The queued rows are dropped, the book is read again, and the error goes
        // on to the caller.
        out.cancelUpdates();
        out.close();
        Qkvif_dok.refresh();
        throw;
    }
    out.close();
    if (!fresh.empty()) {
        // As after the last row saved through the book: its currency is
        // remembered and the book shows it.
        if (!fresh.back()->faktura.isEmpty())
            m_currency = fresh.back()->svaluta;
        Qkvif_dok.refresh();
        Qkvif_dok.last();
    }
    return run;
}

KvifRun Dm6Kvif::fillFromGoods(const KvifGoodsSource& source, const QDate& d1, const QDate& d2)
{
    KvifRun run;
    if (!requireWholeDocument() || !requireNewRows()) {
        run.refused = true;
        return run;
    }
    const QString vid = kind();
    const QString dok = kvifGoodsKind(vid);
    // Both are needed: a goods kind that belongs to the book's kind, and a reader, which may be
    // unset. Otherwise the run ends with no rows and is not marked as refused.
    if (dok.isEmpty() || !source.read)
        return run;
    Qkvif_dok.checkBrowseMode();
    Qkvif_dok.setFiltered(false);
    std::vector<KvifNewRow> rows;
    // For ifd this asks for outgoing groups of kind "isk". kvifFromGoods tests each group again
    // and drops those without a partner, an invoice or an amount.
    for (const KvifGoodsGroup& g : source.read(kvifOutgoing(vid), dok, d1, d2))
        if (auto r = kvifFromGoods(vid, g))
            rows.push_back(*r);
    return appendFilled(rows, vid, false);
}

// The shown rows deleted from the first on, each through the book's age
// guard, until it refuses one; in one transaction, the deletions kept as
// cached updates and written 500 a statement.
KvifRun Dm6Kvif::deleteAll()
{
    constexpr int Batch = 500;
    KvifRun run;
    // The new-row box is not asked here, since nothing is added; the age boxes are tested row by
    // row in beforeDelete.
    if (!requireWholeDocument()) {
        run.refused = true;
        return run;
    }
    Query& q = Qkvif_dok;
    q.checkBrowseMode();
    q.setCachedUpdates(true);
    // Puts the book back to direct writes on every way out, an error included. If it stayed on
    // cached updates, a later edit of a single row would be queued and not written.
    const auto direct = qScopeGuard([&] {
        q.cancelUpdates();
        q.setCachedUpdates(false);
    });
    try {
        data::runTransaction(m_conn, [&](data::Connection& c) {
            run = {};
            // Again after a conflict: the rows as the server holds them.
            q.cancelUpdates();
            q.refresh();
            data::guardWrite(c, writeRule());
            // A removed row leaves the dataset and the next one becomes the first, so the loop
            // goes back to the first row until none is left. A filter in force stays on, which
            // limits the deletion to the rows shown.
            for (q.first(); !q.isEmpty(); q.first()) {
                q.remove();
                // The guard refuses without an exception, so the flag has to be asked. Stopping is
                // needed too: the refused row stays first, and the loop would come back to it
                // without end.
                if (q.lastOperationAborted()) {
                    run.stopped = true;
                    break;
                }
                if (++run.rows % Batch == 0)
                    q.applyUpdates();
            }
            // Sends what the last full batch left over: of 1203 deletions, 203. After a refusal
            // this still writes the rows removed before it, so a stopped run keeps its part.
            q.applyUpdates();
        });
    } catch (...) {
        q.cancelUpdates();
        q.refresh();
        throw;
    }
    return run;
}

KvifGoodsSource kvifGoodsSource(goods::Dm1GoodsInvoices& inv)
{
    KvifGoodsSource s;
    // The reader holds a reference to inv, so inv must live as long as the returned source is
    // used.
    s.read = [&inv](bool outgoing, const QString& dok, const QDate& d1, const QDate& d2) {
        goods::InvoiceRange r;
        r.d1 = d1;
        r.d2 = d2;
        std::vector<KvifGoodsGroup> out;
        // The description limit is passed along to the reader; kvifFromGoods still makes the final
        // cut after adding the magacin line.
        for (goods::InvoiceGroup& g : inv.readGroups(outgoing, r, dok, KvifOpisMax)) {
            KvifGoodsGroup k;
            k.dok = std::move(g.dok);
            k.firma = g.firma;
            k.faktura = std::move(g.faktura);
            k.data = g.data;
            k.valuta2 = g.valuta2;
            k.nfakt = g.nfakt;
            k.dolguva_f = g.dolguva_f;
            k.pobaruva_f = g.pobaruva_f;
            k.ddv1 = g.ddv1;
            k.ddv2 = g.ddv2;
            k.iznosdev = g.iznosdev;
            k.svaluta = std::move(g.svaluta);
            k.magacin = std::move(g.magacin);
            k.lines = std::move(g.lines);
            out.push_back(std::move(k));
        }
        return out;
    };
    return s;
}

// ---------------------------------------------------------------- import

KvifRun Dm6Kvif::importIncoming(const QString& path, QString* error)
{
    KvifRun run;
    // A sheet row carries what a fill has no source for: the cost kind's name, the paid amount and
    // its description.
    struct Incoming {
        KvifNewRow row;
        QString kindName;
        Currency plateno;
        QString opis_plat;
    };
    std::vector<Incoming> rows;
    const int godina = m_shell.scope().godina;
    // The whole sheet is read and checked before the database is touched, so a bad cell in row 40
    // means that rows 2 to 39 are not imported either.
    try {
        const office::SheetReader sheet = office::SheetReader::open(path);
        for (int r = 2; r <= sheet.rowCount(); ++r) {
            bool ok = false;
            const int year = cellText(sheet, r, 3).toInt(&ok);
            // The first row whose column C is not the session's year ends the reading, an empty
            // row included. Rows below it are not looked at, even if their year fits.
            if (!ok || year != godina)
                break;
            // Builds the error and leaves the throwing to the caller. The letter passed in must
            // match the column number read: 5 is E, 13 is M.
            auto bad = [&](const char* column) {
                return core::KovraError(QStringLiteral("Ред %1, колона %2: вредноста не е исправна")
                                            .arg(r)
                                            .arg(QLatin1String(column)));
            };
            Incoming in;
            in.row.data = textDate(cellText(sheet, r, 5));
            if (!in.row.data.isValid())
                throw bad("E");
            in.row.valuta = in.row.data;
            const QString due = cellText(sheet, r, 13);
            // An empty due date means the invoice date, but a filled one that cannot be read is an
            // error and is not replaced.
            if (!due.isEmpty()) {
                in.row.valuta = textDate(due);
                if (!in.row.valuta.isValid())
                    throw bad("M");
            }
            // Cut to the 45 characters the book's faktura field is declared with.
            in.row.faktura = cellText(sheet, r, 6).left(45);
            const QString firma = cellText(sheet, r, 8);
            in.row.firma = firma.toInt(&ok);
            // An empty partner cell fails here too, since toInt accepts no empty text.
            if (!ok)
                throw bad("H");
            auto amount = [&](int col, const char* name) {
                bool okA = false;
                // An empty amount cell counts as 0; text that is not a number stops the import and
                // names the column.
                const Currency c = Currency::fromString(cellText(sheet, r, col).isEmpty() ? QStringLiteral("0")
                                                                                           : cellText(sheet, r, col),
                                                        &okA);
                if (!okA)
                    throw bad(name);
                return c;
            };
            in.row.iznos = amount(10, "J");
            in.row.ddv1 = amount(12, "L");
            in.plateno = amount(14, "N");
            in.kindName = cellText(sheet, r, 9);
            // Trimming after the join removes the blank that is left over when one of the two
            // cells is empty.
            in.opis_plat = (sheet.text(r, 16) + u' ' + sheet.text(r, 17)).trimmed().left(KvifOpisMax);
            in.row.opis_fakt = cellText(sheet, r, 18).left(KvifOpisMax);
            rows.push_back(in);
        }
    } catch (const core::KovraError& e) {
        if (error)
            *error = e.text();
        // The run returned here is still empty, so the message in error is what tells a bad sheet
        // from one without rows.
        return run;
    }

    Qkvif_dok.checkBrowseMode();
    constexpr int Batch = 500;
    const Session s = m_shell.scope();
    const QString vid = kind();
    Query& out = m_fillRows;
    try {
        data::runTransaction(m_conn, [&](data::Connection& c) {
            // A repeated attempt starts from nothing, as in appendFilled; the parsed rows are kept
            // and need no second reading.
            run = {};
            out.cancelUpdates();
            out.close();
            data::guardWrite(c, writeRule());
            // The new-row box is tested here because the write rule knows nothing of it. The run
            // is marked as stopped, and no row has been written.
            if (!kvifMayInsert(m_shell.session(), boxes)) {
                run.stopped = true;
                return;
            }
            // A new cost kind's code counts the tenant's kinds: one
            // workstation at a time adds them (lock rows in name order: the
            // kinds', then the book's numbers).
            data::lockRow(c, QStringLiteral("es_trosvid:") + QString::number(s.knig));
            // Read again once the lock is held, so that kinds added by another workstation are
            // found by the lookup and counted.
            m_trosvid.refresh();
            // The rows' cost kinds, a missing one added; a refused kind
            // ends the import before its row.
            QStringList codes;
            for (const Incoming& in : rows) {
                QVariant code = m_trosvid.lookup(QStringLiteral("opis_tros"), in.kindName, QStringLiteral("vid_tros"));
                // A row without a kind name gets no new kind; its code stays null and is stored as
                // an empty text.
                if (code.isNull() && !in.kindName.isEmpty()) {
                    const QString fresh = u'T' + QString::number(m_trosvid.recordCount());
                    m_trosvid.append();
                    if (m_trosvid.lastOperationAborted()) {
                        run.stopped = true;
                        break;
                    }
                    F(m_trosvid, "vid_tros")->setAsString(fresh);
                    F(m_trosvid, "opis_tros")->setAsString(in.kindName);
                    m_trosvid.post();
                    code = fresh;
                }
                // codes runs parallel to rows and may be shorter. If the kind of the third row is
                // refused, it holds two codes, and just the first two rows are numbered and
                // written below.
                codes << code.toString();
            }
            if (codes.isEmpty())
                return;
            const int first = kvifNextNumber(c, s.knig, s.client, s.godina, vid, int(codes.size()));
            out.open();
            for (qsizetype i = 0; i < codes.size(); ++i) {
                const Incoming& in = rows[size_t(i)];
                out.append();
                F(out, "knig")->setAsInteger(s.knig);
                F(out, "client")->setAsInteger(s.client);
                F(out, "godina")->setAsInteger(s.godina);
                F(out, "vid_knig")->setAsString(vid);
                F(out, "no")->setAsInteger(first + int(i));
                // The date needs no test here, because a row with an invalid date has already
                // ended the import.
                F(out, "mes")->setAsInteger(in.row.data.month());
                F(out, "data")->setAsDate(in.row.data);
                F(out, "valuta")->setAsDate(in.row.valuta);
                F(out, "firma")->setAsInteger(in.row.firma);
                F(out, "cfirma")->setAsString(s.cfirma(in.row.firma));
                F(out, "faktura")->setAsString(in.row.faktura);
                F(out, "vid_tros")->setAsString(codes[i]);
                F(out, "iznos")->setAsCurrency(in.row.iznos);
                // The sheet gives one VAT amount; ddv2 is not set and takes its default.
                F(out, "ddv1")->setAsCurrency(in.row.ddv1);
                F(out, "plateno")->setAsCurrency(in.plateno);
                // The sheet's currency is not read: the rows take the one remembered from the last
                // saved row.
                F(out, "svaluta")->setAsString(m_currency);
                F(out, "opis_plat")->setAsString(in.opis_plat);
                F(out, "opis_fakt")->setAsString(in.row.opis_fakt);
                F(out, "user_id")->setAsString(s.userId);
                F(out, "baraj")->setAsString(QString());
                out.post();
                // 750 rows are applied after 500 and after 750, and the status shows these two
                // counts.
                if ((i + 1) % Batch == 0 || i + 1 == codes.size()) {
                    out.applyUpdates();
                    run.rows = int(i + 1);
                    if (status)
                        status(QString::number(run.rows));
                }
            }
        }, {.raceKeys = {QStringLiteral("kvif_dok_no")}});
    } catch (...) {
        out.cancelUpdates();
        out.close();
        Qkvif_dok.refresh();
        // Cost kinds added in the failed transaction are gone from the server, so the list is read
        // again, or later lookups would find codes that do not exist.
        m_trosvid.refresh();
        throw;
    }
    out.close();
    // The book is read again only when rows were written; a run stopped before its first row
    // leaves the book and its current row alone.
    if (run.rows > 0) {
        Qkvif_dok.refresh();
        Qkvif_dok.last();
    }
    return run;
}

} // namespace kovra::books
