/*
 * Wires up the datasets of the offers as a chain: the kind in Qdok_prof goes into the session's
 * selection, the list Qprof follows that, the header Qprof1 follows the list, and the link rows
 * follow the header. The header's edits are cached, so Qprofapdate has to write them before a step
 * that moves the chain or closes the header. The goods part holds pointers to the list and the
 * header for as long as this object lives.
 */
#include "sales/dm1_offers.h"

#include "data/fields.h"
#include "goods/dm1_goods.h"
#include "goods/guards.h"
#include "goods/links/links.h"
#include "shell/dm1shell.h"

#include <QEventLoop>
#include <QTimer>

namespace kovra::sales {

using data::Dataset;
using data::FieldType;
using data::Query;
using data::editing;
using data::text;

namespace {
const QString kServiceJob = QStringLiteral("srvs");
// The list's fourth line: a service job's list keeps to the workstation's shop.
const QString kShopLine = QStringLiteral("and (a.mag=:prod_mp)");
} // namespace

Dm1Offers::Dm1Offers(data::Connection& conn, shell::Dm1Shell& shell, goods::Dm1Goods& goods)
    : m_conn(conn), m_shell(shell), m_goods(goods)
{
    // The wait keeps the window alive: events go on being handled.
    pause = [](int ms) {
        // Since events are handled inside this loop, the datasets may have changed by the time the
        // pause returns.
        QEventLoop loop;
        QTimer::singleShot(ms, &loop, &QEventLoop::quit);
        loop.exec();
    };
    setUpDatasets();
    setUpHeader();
    setUpLines();
    setUpLinks();
    m_goods.profList = &Qprof;
    m_goods.profHeader = &Qprof1;
}

// The goods part must still exist here. Its pointers are cleared because the two datasets are
// members and go away with this object.
Dm1Offers::~Dm1Offers()
{
    m_goods.profList = nullptr;
    m_goods.profHeader = nullptr;
}

// The callbacks read the header at the moment they are called, so they follow the current document
// without being set again when the list moves.
void Dm1Offers::setUpLinks()
{
    Qprof_link.setObjectName(QStringLiteral("Qprof_link"));
    goods::DocumentRows owner;
    owner.conn = &m_conn;
    owner.document = [this] { return data::text(Qprof1, "dokbroj1"); };
    owner.mayNotChange = [this] { return m_goods.DaliMatProf(); };
    owner.rule = [this](const QString& dokbroj1) {
        return m_goods.documentWriteRule(goods::GuardedTab::Offers, dokbroj1);
    };
    owner.refused = [this](const QString& reason) {
        // The remembered guard reads are dropped before the reason is shown, so a later check does
        // not rest on what was read before the refusal.
        m_goods.forgetGuardReads();
        if (m_goods.guardStatus)
            m_goods.guardStatus(reason);
    };
    goods::setUpDocumentRows(Qprof_link, "dok_link", DQprof1, std::move(owner));
}

void Dm1Offers::setUpDatasets()
{
    for (Query* q : {&Qdok_prof, &Qprof, &Qprof1, &Qprof_nov})
        q->setConnection(&m_conn);
    Qdok_prof.setObjectName(QStringLiteral("Qdok_prof"));
    Qdok_prof.setSql(QStringList{"select a.dok, a.dok_opis, a.red, a.vid, a.mat, a.rez from dok a",
                                 "where (a.vid=5) or (a.vid=6)", "order by a.red"});
    Qdok_prof.setReadOnly(true);
    // The current kind goes into the session record, as the outgoing kinds
    // do; the list follows it. The open header is written first.
    Qdok_prof.beforeScroll = [this](Dataset&) { Qprofapdate(); };
    Qdok_prof.afterScroll = [this](Dataset& ds) {
        // The list reads the new kind as the session record changes; the
        // header closes with it and opens again on the list's document.
        const bool headerOpen = Qprof1.isActive();
        // The shop condition is settled before the new kind reaches the session record; the other
        // way round, the list would be read for the new kind under the old kind's condition.
        followKind();
        m_goods.writeSelection("dok_prof", ds, "dok");
        if (headerOpen && !Qprof1.isActive())
            Qprof1.open();
    };
    Qdok_prof.afterOpen = [this](Dataset& ds) {
        followKind();
        if (ds.isEmpty())
            m_goods.writeSelection("dok_prof", ds, "dok");
    };

    Qprof.setObjectName(QStringLiteral("Qprof"));
    // The empty fourth element is a place kept for the shop condition. followKind addresses it by
    // index 3, so a line added above it would make followKind overwrite the wrong one.
    Qprof.setSql(QStringList{
        "select a.iddok1, a.dokbroj1, a.broj, a.data, a.firma, left(b.fir_ime,15) as fir_ime, a.rezerv, a.vkup3,"
        " a.valuta2, a.porackakup, a.nfakt, a.orderno, a.mag, a.mag2, a.mzr, a.fl4, a.fl5, a.rn_vid, a.user_id, a.dval",
        "from dok1 a left outer join firmi b on (b.cfirma=a.cfirma)",
        "where (a.kcg=:kcg) and (a.dok=:dok_prof) and (a.dokbroj1>'')", "", "order by a.broj"});
    Qprof.setReadOnly(true);
    Qprof.setMasterSource(&m_shell.DQcomp);

    Qprof1.setObjectName(QStringLiteral("Qprof1"));
    Qprof1.setSql(QStringList{"select a.*, b.fir_ime from dok1 a", "left outer join firmi b on (b.cfirma=a.cfirma)",
                              "where (a.dokbroj1=:dokbroj1)"});
    Qprof1.setUpdatingTable(QStringLiteral("dok1"));
    Qprof1.setKeyFields(QStringLiteral("iddok1"));
    Qprof1.setCachedUpdates(true);
    Qprof1.setMasterSource(&DQprof);
    // Offers carry no voucher: the rule asks the right and the year.
    Qprof1.setWriteRule([this] {
        // The document is taken from the query's parameter, which names the row the header was
        // opened on.
        return goods::documentRule(m_goods.writer(), goods::GuardedTab::Offers,
                                   Qprof1.paramByName(QStringLiteral("dokbroj1")).value().toString(), true);
    });
    Qprof1.addLookupField(QStringLiteral("user_ime"), FieldType::String, 45, QStringLiteral("user_id"),
                          &m_shell.Qusers, QStringLiteral("user_id"), QStringLiteral("user_ime"));
    Qprof1.addLookupField(QStringLiteral("kmc_ime"), FieldType::String, 45, QStringLiteral("kmc_id"), &m_shell.Qusers,
                          QStringLiteral("user_id"), QStringLiteral("user_ime"));
    Qprof1.addLookupField(QStringLiteral("kontrola1"), FieldType::Integer, 0, QStringLiteral("mag"), &m_goods.Qmag,
                          QStringLiteral("mag"), QStringLiteral("kontrola1"));
    Qprof1.addLookupField(QStringLiteral("kontrola2"), FieldType::Integer, 0, QStringLiteral("mag"), &m_goods.Qmag,
                          QStringLiteral("mag"), QStringLiteral("kontrola2"));

    Qprof_nov.setObjectName(QStringLiteral("Qprof_nov"));
    // For a kind without documents max still returns one row, with broj null.
    Qprof_nov.setSql(QStringList{"select max(a.broj) as broj from dok1 a",
                                 "where (a.kcg=:kcg) and (a.dok=:dok_prof) and (a.dokbroj1>'')"});
    Qprof_nov.setReadOnly(true);
}

void Dm1Offers::followKind()
{
    const QString line = kind() == kServiceJob ? kShopLine : QString();
    if (Qprof.sqlLine(3) == line)
        return;
    // Both states are noted before anything closes, and the header is written while it is still
    // open.
    const bool listOpen = Qprof.isActive();
    const bool headerOpen = Qprof1.isActive();
    Qprofapdate();
    Qprof1.close();
    Qprof.close();
    Qprof.setSqlLine(3, line);
    // The list opens before the header, because the header takes its document from the list's
    // current row.
    if (listOpen)
        Qprof.open();
    if (headerOpen)
        Qprof1.open();
}

QString Dm1Offers::kind() const
{
    return text(Qdok_prof, "dok");
}

// Covers offers in general under the year scope and names no document, unlike the rule set on
// Qprof1.
data::WriteRule Dm1Offers::offersWriteRule() const
{
    return data::WriteRule(m_goods.writer(), goods::documentRight(goods::GuardedTab::Offers), data::WriteScope::Year);
}

void Dm1Offers::Qprofapdate()
{
    if (!Qprof1.isActive())
        return;
    // Posting only moves the edit into the cache; applyHeader then sends the cache to dok1. An
    // edit still open has to be posted first to be part of that write.
    if (editing(Qprof1))
        Qprof1.post();
    applyHeader();
}

// Does not post, so a caller with an edit in progress goes through Qprofapdate. With the header
// closed or nothing pending it does nothing.
void Dm1Offers::applyHeader()
{
    if (Qprof1.isActive() && Qprof1.updatesPending())
        Qprof1.applyUpdates();
}

} // namespace kovra::sales
