// The incoming header: its defaults, field rules and guards on DM1's
// Qvlez1, the numbering of "Нов" and the number box, writing the pending
// header, and deleting a document or its empty lines.

#include "goods/dm1_goods.h"

#include "core/text.h"
#include "data/fields.h"
#include "data/sql.h"
#include "goods/document.h"
#include "goods/documents.h"
#include "shell/clients.h"
#include "shell/dm1shell.h"
#include "ui/dialogs.h"

namespace kovra::goods {

using core::Currency;
using data::Dataset;
using data::F;
using data::normalised;
using data::text;
using data::Field;
using data::FieldType;
using data::Query;
using data::Sql;

namespace {

// Raises a flag for a scope and lowers it at the end; an exception never
// leaves it raised.
class Raised {
public:
    explicit Raised(bool& flag) : m_flag(flag) { m_flag = true; }
    // Lowers the flag to false rather than to its earlier value, so an outer holder of the same
    // flag finds it down once an inner scope has ended.
    ~Raised() { m_flag = false; }
    // A copy would lower the flag at its own end, while the first holder still counts on it.
    Raised(const Raised&) = delete;
    Raised& operator=(const Raised&) = delete;

private:
    // A reference, so the flag has to outlive the object.
    bool& m_flag;
};

} // namespace

// Hangs the date and rate rules on the given header. The handlers keep a reference to the shell,
// which therefore has to outlive the query. They form a chain: data sets kurs and dfak, and dfak
// in turn sets valuta2.
void addDateRules(Query& header, shell::Dm1Shell& shell)
{
    auto rule = [&header](const char* name, FieldType type, int size, std::function<void(Field&)> fn) {
        header.addDataField(QLatin1String(name), type, size)->onChange = std::move(fn);
    };
    rule("data", FieldType::Date, 0, [&shell](Field& f) {
        const QDate d = f.asDate();
        // A date that intoYear moves is written back, which starts this handler again. The rate
        // and dfak are left to that second pass, so they are worked out from the corrected date.
        const QDate inYear = intoYear(d, shell.scope().godina);
        if (inYear != d) {
            f.setAsDate(inYear);
            return;
        }
        Dataset& ds = *f.dataset();
        F(ds, "kurs")->setAsCurrency(shell.vratikurs(F(ds, "svaluta")->asString(), d));
        F(ds, "dfak")->setAsDate(d);
    });
    // Shared by dfak and dval, since a change of either moves the due date. A dfak of 10 March
    // with a dval of 30 gives a valuta2 of 9 April; without a valid dfak the old valuta2 stays.
    auto dueDate = [](Field& f) {
        Dataset& ds = *f.dataset();
        const QDate dfak = F(ds, "dfak")->asDate();
        if (dfak.isValid())
            F(ds, "valuta2")->setAsDate(dfak.addDays(F(ds, "dval")->asInteger()));
    };
    rule("dfak", FieldType::Date, 0, dueDate);
    rule("dval", FieldType::Integer, 0, dueDate);
    // A new currency takes its rate on the document's date, not on today's.
    rule("svaluta", FieldType::String, 5, [&shell](Field& f) {
        Dataset& ds = *f.dataset();
        F(ds, "kurs")->setAsCurrency(shell.vratikurs(f.asString(), F(ds, "data")->asDate()));
    });
}

// Binds the header's handlers and prepares its two helper queries. Handlers set other fields whose
// own handlers then run, so the order of assignments inside them matters.
void Dm1Goods::setUpIncoming()
{
    Qvlez1.onNewRecord = [this](Dataset& ds) { QvlezNewRecord(ds); };
    Qvlez1.beforeInsert = [this](Dataset& ds) { incomingRefused(headerInsertGuard(incomingGuardState()), ds); };
    Qvlez1.beforeEdit = [this](Dataset& ds) {
        // The module's own header writes (totals after every line) pass on
        // the live server whatever else the guard would read.
        if (doz1 && m_shell.scope().liveServer)
            return;
        incomingRefused(headerEditGuard(incomingGuardState()), ds);
    };
    // A partner or payment term left empty is stored as 0 rather than null.
    Qvlez1.beforePost = [](Dataset& ds) {
        for (const char* name : {"firma", "dval"})
            if (F(ds, name)->isNull())
                F(ds, name)->setAsInteger(0);
    };
    auto rule = [this](const char* name, FieldType type, int size, std::function<void(Field&)> fn) {
        Qvlez1.addDataField(QLatin1String(name), type, size)->onChange = std::move(fn);
    };
    // cmag is built from knig, client and mag, but only a change of mag starts it. Code that fills
    // a header therefore sets knig and client first.
    rule("mag", FieldType::String, 8, [](Field& f) {
        Dataset& ds = *f.dataset();
        F(ds, "cmag")->setAsString(cmag(F(ds, "knig")->asInteger(), F(ds, "client")->asInteger(), f.asString()));
    });
    addDateRules(Qvlez1, m_shell);
    rule("firma", FieldType::Integer, 0, [this](Field& f) { QvlezFirmaChange(f); });
    // An unknown cfirma clears the name and zeroes both flags, so nothing of the previous partner
    // stays on the header.
    rule("cfirma", FieldType::String, 24, [this](Field& f) {
        Dataset& ds = *f.dataset();
        auto rs = m_conn.query(Sql("select fir_ime, plice, neddv from firmi where cfirma=?", {f.asString()}));
        const bool found = rs.next();
        F(ds, "fir_ime")->setAsString(found ? rs.value(0).toString() : QString());
        F(ds, "plice")->setAsInteger(found ? rs.value(1).toInt() : 0);
        F(ds, "neddv")->setAsInteger(found ? rs.value(2).toInt() : 0);
    });
    rule("faktura", FieldType::String, 25, [this](Field& f) { QvlezFakturaChange(f); });
    rule("nalog", FieldType::String, 12, [this](Field& f) { QvlezNalogChange(f); });
    rule("orderno", FieldType::String, 20, [this](Field& f) {
        // When normalised has rewritten the value, the handler has already run for the new form;
        // prenlot is then left as that run set it.
        if (!normalised(f))
            prenlot = f.asString();
    });
    rule("user_id", FieldType::String, 5, [](Field& f) { F(*f.dataset(), "kmc_id")->setAsString(f.asString()); });
    // With vogotovo at 1, dolguva_f takes pobaruva_f rounded to whole units; with another value it
    // becomes 0. A pobaruva_f of 1250 thus gives 1250 or 0.
    auto cash = [](Field& f) {
        Dataset& ds = *f.dataset();
        const qint64 paid = F(ds, "vogotovo")->asInteger() == 1 ? F(ds, "pobaruva_f")->asCurrency().roundToUnits() : 0;
        F(ds, "dolguva_f")->setAsCurrency(Currency::fromUnits(paid));
    };
    rule("vogotovo", FieldType::Integer, 0, cash);
    rule("pobaruva_f", FieldType::Currency, 0, cash);
    // For otkb documents pobaruva_f is vkup3 in whole units less tros7, so 5000 and 200 give 4800.
    // Setting it starts the cash rule above, which brings dolguva_f along.
    auto buyOff = [](Field& f) {
        Dataset& ds = *f.dataset();
        if (F(ds, "dok")->asString() != u"otkb")
            return;
        F(ds, "pobaruva_f")->setAsCurrency(
            Currency::fromUnits(F(ds, "vkup3")->asCurrency().roundToUnits() - F(ds, "tros7")->asInteger()));
    };
    rule("vkup3", FieldType::Currency, 0, buyOff);
    rule("tros7", FieldType::Integer, 0, buyOff);
    // The two handlers below rewrite no field here; they hand the change of fl2 or grabat on for
    // the prices to be recalculated.
    rule("fl2", FieldType::Integer, 0, [this](Field&) { pricesToRecalc(); });
    rule("grabat", FieldType::Currency, 0, [this](Field&) { discountToRecalc(); });
    rule("imaopis", FieldType::Integer, 0, [this](Field& f) { descriptionShown(f.asInteger() == 1); });

    Qdupfak.setConnection(&m_conn);
    Qdupfak.setObjectName(QStringLiteral("Qdupfak"));
    // Leaves out the header's own iddok1, without which a saved receipt would report itself as its
    // duplicate.
    Qdupfak.setSql(QStringList{"select iddok1, broj, data, pobaruva_f from dok1",
                               "where (kcg=:kcg) and (mag=:mag) and (dok='prd') and (firma=:firma) and (faktura=:faktura)"
                               " and (iddok1<>:iddok1)",
                               "order by broj"});
    Qdupfak.setReadOnly(true);

    Qdok_t2.setConnection(&m_conn);
    Qdok_t2.setObjectName(QStringLiteral("Qdok_t2"));
    // Takes two year keys so that last year's tenders can be offered. The tests on orderno and
    // firma drop tenders without a number and headers without a partner.
    Qdok_t2.setSql(QStringList{"select orderno, data from dok1",
                               "where ((kcg=:kcg) or (kcg=:kcg2)) and (firma=:firma) and (dok='tend')"
                               " and (orderno>'') and (firma>0) and (fl6=0)",
                               "order by data, orderno"});
    Qdok_t2.setReadOnly(true);
}

// Gathers in one place what the insert, edit and delete guards judge by, so they decide from the
// same facts. The document's own lock is not filled in here; deleteIncoming adds it.
HeaderGuardState Dm1Goods::incomingGuardState()
{
    const data::Session s = m_shell.session();
    // The client-year's lock and fl5 as the server holds them now.
    const GuardReads r = readGuard(m_conn, s, GuardRead::Plain);
    HeaderGuardState g;
    g.liveServer = s.liveServer;
    // A lock known to the session, a lock just read from the server and a view-only session count
    // alike.
    g.yearLockedOrViewOnly = s.yearLocked || r.yearLocked || s.viewOnly;
    g.mozeNov = vlezSwitches.mozeNov;
    g.mozePromeni = mayChange(vlezSwitches);
    g.doz1 = doz1;
    g.ownDocumentsOnly = r.ownDocumentsOnly;
    // Administrators and holders of the right f10 may edit documents entered by others.
    g.mayEditOthers = s.rights.isAdministrator() || s.rights.has(QStringLiteral("f10"));
    g.wholeDocument = m_shell.wholeDocument();
    g.nalog = text(Qvlez1, "nalog");
    g.headerUser = text(Qvlez1, "user_id");
    g.sessionUser = s.userId;
    return g;
}

// The status text is reported whether or not the verdict refuses, and before the abort that stops
// the insert or edit.
void Dm1Goods::incomingRefused(const GuardVerdict& v, Dataset& ds)
{
    if (!v.status.isEmpty() && guardStatus)
        guardStatus(v.status);
    if (v.refused)
        ds.abortSilently();
}

// Fills a header inserted through Qvlez1. openIncoming creates headers another way, with the
// values from incomingHeader, so a new default usually belongs in both places.
void Dm1Goods::QvlezNewRecord(Dataset& ds)
{
    const data::Session s = m_shell.scope();
    const QDateTime now = m_shell.clock();
    F(ds, "knig")->setAsInteger(s.knig);
    F(ds, "client")->setAsInteger(s.client);
    F(ds, "godina")->setAsInteger(s.godina);
    F(ds, "kcg")->setAsString(s.kcg());
    // Comes after knig and client because its change rule builds cmag from them.
    F(ds, "mag")->setAsString(text(QMag_vl, "mag"));
    F(ds, "dok")->setAsString(text(Qdok_vl, "dok"));
    F(ds, "magdok")->setAsString(text(Qdok_vl, "magdok"));
    F(ds, "vreme")->setAsDateTime(now);
    // Starts the date rule: a date that intoYear moves is corrected, and the rate and dfak follow.
    // vreme above keeps the real moment.
    F(ds, "data")->setAsDate(now.date());
    // Its change rule copies the user into kmc_id too.
    F(ds, "user_id")->setAsString(s.userId);
    // Without a document kind row the switch starts at 0.
    F(ds, "imarabat")->setAsInteger(Qdok_vl.isActive() && !Qdok_vl.isEmpty() ? F(Qdok_vl, "f2")->asInteger() : 0);
    F(ds, "avansna")->setAsInteger(0);
}

// Replacing a partner that was already on the document needs the user's consent; a first entry,
// where the old number is 0, does not.
void Dm1Goods::QvlezFirmaChange(Field& f)
{
    const int old = f.oldValue().toInt();
    const int now = f.asInteger();
    if (old > 0 && old != now &&
        ui::dialogs().question(QStringLiteral("Изменувате постоечка фирма %1 во %2, во ред е?").arg(old).arg(now),
                               ui::Answers(ui::Answer::Ok) | ui::Answer::No) != ui::Answer::Ok) {
        // The old number goes back through the field, so this handler runs again for it, and the
        // refused number fills nothing.
        f.setAsInteger(old);
        return;
    }
    Dataset& ds = *f.dataset();
    // The partner key joins kn_fgr and the number with "#": "A" and 15 give "A#15". Setting cfirma
    // starts its own rule, which reads the name and the flags.
    const QString cfirma = m_shell.scope().kn_fgr() + u'#' + QString::number(f.asInteger());
    F(ds, "cfirma")->setAsString(cfirma);
    postavi_firma(f.asInteger());
    const QString konto5 = m_conn.scalar(Sql("select konto5 from firmi where cfirma=?", {cfirma})).toString();
    // A partner without an account of its own leaves the header's konto5 as it was.
    if (!konto5.isEmpty())
        F(ds, "konto5")->setAsString(konto5);
}

// Sets the description for every kind of document, then looks for the same invoice among the
// partner's other receipts in this store.
void Dm1Goods::QvlezFakturaChange(Field& f)
{
    if (normalised(f))
        return;
    Dataset& ds = *f.dataset();
    F(ds, "opis")->setAsString(QStringLiteral("Влезна ф-ра бр.") + f.asString());
    // The check needs a prd document with both an invoice number and a partner, and netestiraj
    // switches it off.
    if (netestiraj || F(ds, "dok")->asString() != u"prd" || f.asString().isEmpty() || F(ds, "firma")->asInteger() <= 0)
        return;
    Qdupfak.close();
    Qdupfak.setParam(QStringLiteral("kcg"), F(ds, "kcg")->asString());
    Qdupfak.setParam(QStringLiteral("mag"), F(ds, "mag")->asString());
    Qdupfak.setParam(QStringLiteral("firma"), F(ds, "firma")->asInteger());
    Qdupfak.setParam(QStringLiteral("faktura"), f.asString());
    Qdupfak.setParam(QStringLiteral("iddok1"), F(ds, "iddok1")->asLargeInt());
    Qdupfak.open();
    if (Qdupfak.isEmpty())
        return;
    // A duplicate is a warning: the number stays in the field and the user may go on.
    duplicateInvoice();
    ui::dialogs().message(QStringLiteral("Оваа фактура претходно е веќе книжена во овој магацин/продавница"));
}

// Runs when the field changes, not when the header is posted. The voucher spreads only for prd and
// uvoz, and only with a partner and an invoice number, since those two tie the receipts together.
void Dm1Goods::QvlezNalogChange(Field& f)
{
    if (normalised(f))
        return;
    Dataset& ds = *f.dataset();
    const QString dok = F(ds, "dok")->asString();
    const int firma = F(ds, "firma")->asInteger();
    const QString faktura = F(ds, "faktura")->asString();
    if ((dok != u"prd" && dok != u"uvoz") || firma <= 0 || faktura.isEmpty())
        return;
    // The supplier's other receipts of the invoice take the voucher too.
    Documents(m_conn, documentWriteRule(GuardedTab::Incoming, QString()))
        .spreadVoucher({f.asString(), F(ds, "kcg")->asString(), dok, firma, faktura, F(ds, "iddok1")->asLargeInt()});
    if (guardStatus)
        guardStatus(QStringLiteral("Налог"));
}

// ---------------------------------------------------------------- numbering

NumberOffer Dm1Goods::offerIncomingNumber()
{
    const data::Session s = m_shell.session();
    const NumberOffer offer = offerNumber(m_conn, s.kcg(), text(QMag_vl, "mag"), text(Qdok_vl, "dok"), s.userId);
    // If the user's last document is still empty, it is reopened instead of taking a new number.
    // The offer is returned all the same, so the caller can see ownEmpty.
    if (offer.ownEmpty) {
        reopenIncoming(offer.broj);
        ui::dialogs().message(QStringLiteral("Внимавајте, последниот документ е празен и не се зафаќа нов !"));
    }
    return offer;
}

// Shows the document of the given number, or creates it where that is allowed. proposed tells a
// number offered by the program from one typed by the user.
void Dm1Goods::openIncoming(const QString& number, bool proposed)
{
    // Compared as text: an empty box, "0" and "-5" sort at or below "0" and end quietly, while
    // "abc" passes and gets the message below.
    if (number.trimmed() <= QStringLiteral("0"))
        return;
    bool ok = false;
    const qint64 wanted = number.trimmed().toLongLong(&ok);
    if (!ok || wanted <= 0) {
        // Text names no document: nothing is opened or created.
        ui::dialogs().message(QStringLiteral("Бројот на документот мора да биде цел број поголем од 0 !"));
        return;
    }
    const bool found = reopenIncoming(wanted);
    // A typed number that exists is just shown. An offered number that exists by now was taken
    // meanwhile, so creation goes on and the document opened is the one createHeader reports.
    if (!vlezSwitches.mozeNov || (found && !proposed))
        return;
    // createHeader writes over the connection, not through Qvlez1, so beforeInsert does not run
    // and the same guard is asked here.
    const GuardVerdict v = headerInsertGuard(incomingGuardState());
    if (v.refused) {
        if (!v.status.isEmpty() && guardStatus)
            guardStatus(v.status);
        return;
    }
    const CreatedHeader c = createHeader(m_conn, writer(), GuardedTab::Incoming, incomingHeader(), wanted, proposed);
    // Opens c.broj rather than wanted, as the two may differ for an offered number.
    reopenIncoming(c.broj);
    QNdok.close();
    QNdok.open();
}

// Collects the values for a header created by createHeader, matching the defaults of
// QvlezNewRecord.
NewHeader Dm1Goods::incomingHeader()
{
    const data::Session s = m_shell.session();
    NewHeader h;
    h.knig = s.knig;
    h.client = s.client;
    h.godina = s.godina;
    h.kcg = s.kcg();
    h.mag = text(QMag_vl, "mag");
    h.magVid = text(QMag_vl, "vid");
    h.znak = text(QMag_vl, "znak");
    h.dok = text(Qdok_vl, "dok");
    h.dokOpis = text(Qdok_vl, "dok_opis");
    h.magdok = text(Qdok_vl, "magdok");
    h.userId = s.userId;
    h.imarabat = Qdok_vl.isActive() && !Qdok_vl.isEmpty() ? F(Qdok_vl, "f2")->asInteger() : 0;
    h.now = m_shell.clock();
    // The rate is that of the date after intoYear, not of today's date when the two differ.
    h.kurs = m_shell.vratikurs(QStringLiteral("EUR"), intoYear(h.now.date(), s.godina));
    return h;
}

// Reads the list again and stands it on the given number, then opens the header and lines for that
// row. Returns whether the number exists; if not, the list goes back to the document shown before.
bool Dm1Goods::reopenIncoming(qint64 broj)
{
    // Remembered before the list closes; -1 means there was no document to return to.
    const qint64 was = QList_vl.isActive() && !QList_vl.isEmpty() ? F(QList_vl, "broj")->asLargeInt() : -1;
    for (Query* q : {&QMag_vl, &Qdok_vl})
        if (!q->isActive())
            q->open();
    writeSelection("mag_vl", QMag_vl, "mag");
    writeSelection("dok_vl", Qdok_vl, "dok");
    // Lines are written before the header, because saving lines changes the header's totals.
    applyPending({&Qvlez2});
    Qvlapdate();
    // Closed from the lines up to the list and opened below in the opposite order, since the
    // header follows the list's row and the lines follow the header.
    for (Query* q : {&Qvlez2, &Qvlez1, &QList_vl})
        q->close();
    QList_vl.open();
    const bool found = QList_vl.locate(QStringLiteral("broj"), broj);
    if (!found && was >= 0)
        QList_vl.locate(QStringLiteral("broj"), was);
    Qvlez1.open();
    Qvlez2.open();
    // The list moved while its header was closed: the view again, on the
    // header now shown (its discount and text flags).
    vidlivost3();
    return found;
}

// Writes the pending header with doz1 raised, so that the edit guard takes it for the program's
// own write. doz1 is down afterwards, even if the caller had raised it.
void Dm1Goods::Qvlapdate()
{
    Raised raised(doz1);
    applyPending({&Qvlez1});
}

// ---------------------------------------------------------------- deleting

bool Dm1Goods::deleteIncoming()
{
    if (!QList_vl.isActive() || QList_vl.isEmpty())
        return false;
    HeaderGuardState g = incomingGuardState();
    // The document's lock is looked up only when the server, the year and the view do not already
    // stand in the way.
    if (g.liveServer && !g.yearLockedOrViewOnly && g.wholeDocument)
        g.documentLocked = DaliMatVlez();
    const GuardVerdict v = headerDeleteGuard(g);
    if (!v.status.isEmpty() && guardStatus)
        guardStatus(v.status);
    if (v.refused)
        return false;
    // What is needed after the deletion is read now, while the list still stands on the document.
    const QString key = text(QList_vl, "dokbroj1");
    const qint64 iddok1 = F(QList_vl, "iddok1")->asLargeInt();
    const QString mag = text(QMag_vl, "mag");
    const int quick = QMag_vl.isActive() && !QMag_vl.isEmpty() ? F(QMag_vl, "f_brzo")->asInteger() : 0;
    QStringList items;
    {
        // Collected before the deletion, since the lines that name these items are gone afterwards
        // and their stock still has to be queued.
        auto rs = m_conn.query(Sql("select distinct itemno from dok2 where dokbroj1=?", {key}));
        while (rs.next())
            items << rs.value(0).toString();
    }
    QString log;
    {
        auto head = m_conn.query(Sql("select broj, faktura, pobaruva_f from dok1 where iddok1=?", {iddok1}));
        // The header no longer exists on the server: nothing has been closed yet, so the call can
        // simply end.
        if (!head.next())
            return false;
        log = deletedReceiptText(mag, text(Qdok_vl, "dok_opis"), head.value(0).toLongLong(), head.value(1).toString(),
                                 head.amount(2));
    }
    // Closing Qvlez2 writes its pending lines, so this happens before the document is deleted.
    for (Query* q : {&Qvlez2, &Qvlez1, &QList_vl})
        q->close();
    try {
        deleteReceipt(m_conn, writer(), iddok1, key, log);
    } catch (...) {
        // After a failure the list is opened on the same document before the error goes on to the
        // caller.
        QList_vl.open();
        QList_vl.locate(QStringLiteral("iddok1"), iddok1);
        throw;
    }
    // Queued after the deletion has succeeded, so a failed one leaves no entries from here.
    for (const QString& itemno : items)
        dodaj_nesred(mag, itemno, quick);
    QList_vl.open();
    QList_vl.last();
    QNdok.close();
    QNdok.open();
    return true;
}

// Removes the lines that have no item. It does nothing when the lines are closed or DaliMatVlez
// reports the document as locked.
void Dm1Goods::brisi_prazen_vlez()
{
    if (!Qvlez2.isActive() || DaliMatVlez())
        return;
    while (Qvlez2.locate(QStringLiteral("itemno"), QString())) {
        Qvlez2.remove();
        // A refused delete leaves the row in place, and locate would find it again without end.
        if (Qvlez2.lastOperationAborted())
            break;
    }
    applyIncomingLines();
}

} // namespace kovra::goods
