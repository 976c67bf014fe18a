// Serial numbers of incoming lines: the rules of QvlezSB, its write
// cadence under the header's lock, the duplicate count and the repairs.

#include "goods/dm1_goods.h"

#include "core/errors.h"
#include "data/fields.h"
#include "data/guard.h"
#include "data/sql.h"
#include "data/transaction.h"
#include "shell/clients.h"
#include "shell/dm1shell.h"
#include "ui/dialogs.h"

namespace kovra::goods {

using data::Dataset;
using data::Field;
using data::FieldType;
using data::Query;
using data::Sql;
using data::editing;
using data::F;
using data::hasRows;
using data::normalised;
using data::startEdit;

namespace {

// Tells the user that the serial numbers exceed the incoming quantity; beforeInsert shows it when
// serialAccepted refuses another row.
const QString kTooManySerials = QStringLiteral("Бројот на сериски броеви ја надминува влезната количина");

} // namespace

// Has to run after setUpIncomingPage, which assigns QvlezSB its SQL: the order by replaced here
// would be lost to a later setSql. It should run once, as the beforeScroll handler wraps the one
// already there.
void Dm1Goods::setUpSerials()
{
    QvlezSB.replaceOrderBy(QStringLiteral("order by sbroj"));
    // A new number sets csbroj through serialNumberKey, and the change of csbroj opens the
    // duplicate count. The 45 characters of csbroj hold a 35 character number and '#', which
    // leaves 9 for kn_cli.
    QvlezSB.addDataField(QStringLiteral("sbroj"), FieldType::String, 35)->onChange = [this](Field& f) {
        serialNumberKey(f, m_shell.scope().kn_cli());
    };
    QvlezSB.addDataField(QStringLiteral("csbroj"), FieldType::String, 45)->onChange = [this](Field&) {
        openSerialDuplicates();
    };
    QvlezSB.onNewRecord = [this](Dataset& ds) {
        serialRowOfLine(ds, Qvlez2);
        for (const char* name : {"sbroj", "csbroj", "note"})
            F(ds, name)->setAsString(QString());
        for (auto [name, value] : {std::pair{"garancija", 0}, {"sbv", 0}, {"sbi", 0}, {"klasa", 1}, {"kolvl", 1},
                                   {"koliz", 0}})
            F(ds, name)->setAsInteger(value);
    };
    QvlezSB.beforeInsert = [this](Dataset& ds) {
        if (flagimport)
            return;
        if (DaliMatVlez() || !hasRows(Qvlez2))
            ds.abortSilently();
        const QString citemno = F(Qvlez2, "citemno")->asString();
        // kol_sb is the count Qvlezsb_total last stored on the line, so the limit works on that
        // figure and not on the rows themselves.
        if (!serialAccepted(sbkol(citemno), F(Qvlez2, "kol0")->asCurrency(), F(Qvlez2, "kol_sb")->asLargeInt())) {
            ui::dialogs().message(kTooManySerials);
            ds.abortSilently();
        }
        // Serial rows hang on the line by iddok2, so a line that has no key yet cannot take them;
        // lineReadyForDetails has the line written to get one.
        if (F(Qvlez2, "iddok2")->isNull() || citemno.isEmpty())
            ds.abortSilently();
    };
    for (Dataset::Event* e : {&QvlezSB.beforeEdit, &QvlezSB.beforeDelete})
        *e = [this](Dataset& ds) {
            if (DaliMatVlez())
                ds.abortSilently();
        };
    QvlezSB.beforePost = [this](Dataset& ds) { serialDirections(ds, Qvlez2); };
    QvlezSB.afterPost = [this](Dataset&) {
        // Posts are collected and written in batches: the counter passes 25 at the 26th post,
        // which writes and resets it. With the client flag fl12 at 1, a post is written at once.
        if (++mpoSB > 25 || m_clients.clientFlag(QStringLiteral("fl12")) == 1) {
            mpoSB = 0;
            applyIncomingSerials();
        }
        if (!(flagprengg && *flagprengg))
            Qvlezsb_total();
    };
    QvlezSB.afterDelete = [this](Dataset&) {
        applyIncomingSerials();
        Qvlezsb_total();
    };
    QvlezSB.beforeClose = [this](Dataset&) { applyIncomingSerials(); };
    QvlezSB.applyBeforeMasterMove = [this](Query&) { applyIncomingSerials(); };
    // Leaving a line writes its serial rows (the detail would write them
    // on its own, outside the header's lock).
    auto earlier = Qvlez2.beforeScroll;
    Qvlez2.beforeScroll = [this, earlier](Dataset& ds) {
        if (earlier)
            earlier(ds);
        if (!QvlezSB.isActive())
            return;
        QvlezSB.checkBrowseMode();
        applyIncomingSerials();
    };

    Qsb_test1.setObjectName(QStringLiteral("Qsb_test1"));
    Qsb_test1.setConnection(&m_conn);
    // Looks for the number on received rows of other lines; a repeat within the same line is not
    // counted. kolku1 is the number of rows, kolku2 their quantity.
    Qsb_test1.setSql(QStringList{"select csbroj,count(csbroj) as kolku1,sum(kolvl) as kolku2 from sbroevi",
                                 "where (csbroj=:csbroj) and (sbv=1) and (iddok2<>:iddok2) and (csbroj>'')",
                                 "group by csbroj"});
    Qsb_test1.setReadOnly(true);
    Qsb_test1.setMasterSource(&DQvlezSB);
}

void serialRowOfLine(Dataset& row, const Dataset& line)
{
    F(row, "iddok2")->setValue(F(line, "iddok2")->value());
    F(row, "dokbroj1")->setAsString(F(line, "dokbroj1")->asString());
    F(row, "citemno")->setAsString(F(line, "citemno")->asString());
}

bool serialNumberKey(Field& sbroj, const QString& kn_cli)
{
    // True means the key was not written on this pass because normalised reported true; false
    // means csbroj now holds kn_cli, '#' and the number.
    if (normalised(sbroj))
        return true;
    F(*sbroj.dataset(), "csbroj")->setAsString(kn_cli + u'#' + sbroj.asString());
    return false;
}

void serialDirections(Dataset& row, const Dataset& line)
{
    F(row, "sbv")->setAsInteger(movementSign(F(line, "kol_vl")->asCurrency()));
    F(row, "sbi")->setAsInteger(movementSign(F(line, "kol_iz")->asCurrency()));
}

int Dm1Goods::sbkol(const QString& citemno)
{
    // max over no rows is null, so coalesce gives 0 for an unknown item as well as for a null
    // sbkol.
    return m_conn.scalar(Sql("select coalesce(max(sbkol),0) from parts where citemno=?", {citemno})).toInt();
}

void Dm1Goods::writeLineDetails(Query& rows)
{
    // Incoming rows go by doz1 and outgoing ones by doz2, a pointer that may be null. Either that
    // flag or flagprengg is passed on as pastPosted.
    const bool own = incomingDetail(rows) ? doz1 : (doz2 && *doz2);
    writeDetailRows(rows, detailDocument(rows), (flagprengg && *flagprengg) || own);
}

QString Dm1Goods::detailDocument(const Query& rows)
{
    // A line's rows are written as its lines move on: the lines may stand
    // on the next document already.
    if (hasRows(rows))
        return F(rows, "dokbroj1")->asString();
    // With the last row deleted there is no row to ask, but the deletion still has to be written;
    // the lines' query parameter names the document then.
    Query& lines = incomingDetail(rows) ? Qvlez2 : Qizlez2;
    return lines.paramByName(QStringLiteral("dokbroj1")).value().toString();
}

void Dm1Goods::writeDetailRows(Query& rows, const QString& dokbroj1, bool pastPosted)
{
    if (!rows.isActive() || !rows.updatesPending())
        return;
    const GuardedTab tab = incomingDetail(rows) ? GuardedTab::Incoming : GuardedTab::Outgoing;
    data::runTransaction(m_conn, [&](data::Connection& c) {
        // As the lines: a posting of the document waits, and one posted
        // meanwhile refuses the rows.
        guardDocumentWrite(c, documentRule(writer(), tab, dokbroj1, pastPosted), dokbroj1);
        rows.applyUpdates();
    });
}

void Dm1Goods::applyIncomingSerials()
{
    // The lines' parameter: the rows also close with their lines.
    if (QvlezSB.isActive())
        writeLineDetails(QvlezSB);
}

// Posts the line, writes it if it has no key yet, and points both detail queries at that key. The
// details can be filled once it returns true.
bool Dm1Goods::lineReadyForDetails()
{
    if (!hasRows(Qvlez2))
        return false;
    if (editing(Qvlez2))
        Qvlez2.post();
    if (F(Qvlez2, "iddok2")->isNull())
        applyIncomingLines();
    const QVariant iddok2 = F(Qvlez2, "iddok2")->value();
    // The details follow the key the line took (a closed one opens on it
    // later); else the next move of the line would write them itself.
    for (Query* rows : {&QvlezSB, &Qvlez_cs}) {
        if (rows->paramByName(QStringLiteral("iddok2")).value() == iddok2)
            continue;
        const bool reopen = rows->isActive();
        // Closing QvlezSB runs its beforeClose, which writes its pending rows while the old
        // parameter still stands.
        rows->close();
        rows->setParam(QStringLiteral("iddok2"), iddok2);
        if (reopen)
            rows->open();
    }
    return !F(Qvlez2, "iddok2")->isNull();
}

void Dm1Goods::openSerialDuplicates()
{
    // Closed first, so that an early return leaves no count of the previous number.
    Qsb_test1.close();
    if (!QvlezSB.isActive() || (QvlezSB.isEmpty() && !editing(QvlezSB)))
        return;
    Qsb_test1.setParam(QStringLiteral("csbroj"), F(QvlezSB, "csbroj")->asString());
    Qsb_test1.setParam(QStringLiteral("iddok2"), F(QvlezSB, "iddok2")->value());
    Qsb_test1.open();
}

void Dm1Goods::transferGuarantee()
{
    if (!QvlezSB.isActive())
        QvlezSB.open();
    if (QvlezSB.isEmpty())
        return;
    QvlezSB.checkBrowseMode();
    QvlezSB.first();
    // The rows are sorted by sbroj, so the value handed to the others comes from the first serial
    // number in that order.
    const int garancija = F(QvlezSB, "garancija")->asInteger();
    for (; !QvlezSB.eof(); QvlezSB.next()) {
        if (!startEdit(QvlezSB))
            return;
        F(QvlezSB, "garancija")->setAsInteger(garancija);
        QvlezSB.post();
    }
}

void Dm1Goods::resaveSerials(const std::function<void(const QString&)>& progress)
{
    if (QvlezSB.isActive()) {
        // The update below works in the database, so rows still cached have to be written there
        // first.
        QvlezSB.checkBrowseMode();
        applyIncomingSerials();
    }
    resaveSerialSigns(QList_vl, false, progress);
    if (QvlezSB.isActive())
        QvlezSB.refresh();
}

void Dm1Goods::resaveSerialSigns(const Query& list, bool withoutOut, const std::function<void(const QString&)>& progress)
{
    if (!hasRows(list))
        return;
    // Decided by address: a copy of QList_vl would be taken for the outgoing list.
    const GuardedTab tab = &list == &QList_vl ? GuardedTab::Incoming : GuardedTab::Outgoing;
    const int key = F(list, "dokbroj1")->index();
    const int number = F(list, "broj")->index();
    // A line with kol_vl 5 and kol_iz 0 gives sbv 1 and sbi 0, and a kol_vl of -2 gives sbv -1.
    // withoutOut leaves out the rows whose sbi is already set.
    const QString update = QStringLiteral("update sbroevi s join dok2 l on (l.iddok2=s.iddok2)"
                                          " set s.sbv=sign(l.kol_vl), s.sbi=sign(l.kol_iz) where (s.dokbroj1=?)")
                           + (withoutOut ? QStringLiteral(" and (s.sbi=0)") : QString());
    // One transaction per document, so a failure leaves the documents before it updated. Rows are
    // read by index, and the list's cursor stays put.
    for (int r = 0; r < list.rowCount(); ++r) {
        if (progress)
            progress(list.valueAt(r, number).toString());
        const QString dokbroj1 = list.valueAt(r, key).toString();
        // The signs repair what the lines say, whoever made the document and
        // whether it is posted or not.
        data::runTransaction(m_conn, [&](data::Connection& c) {
            data::guardWrite(c, documentRule(writer(), tab, QString(), true));
            c.exec(Sql(update, {dokbroj1}));
        });
    }
}

} // namespace kovra::goods
