/*
 * Keeps the loyalty card kinds and cards of the session's knig and client, finds a card from a
 * typed barcode or the holder's words, exchanges cards with sheets and adds up sales per card.
 * Qkart_vida0 joins the parts: its current row is the master of Qkart_broja1 and gives the kind
 * for new cards, the validity update and the analysis. openKinds therefore comes first. Edits
 * through the datasets pass their hooks, which check the right to write, number new cards and keep
 * zbirno, the text the holder search runs on.
 */
#include "goods/cards/dm6_cards.h"

#include "core/paths.h"
#include "core/text.h"
#include "data/fields.h"
#include "data/guard.h"
#include "data/numbers.h"
#include "data/sql.h"
#include "data/transaction.h"
#include "goods/registers/dm1_registers.h"
#include "office/sheet_reader.h"
#include "office/workbook.h"
#include "shell/dm1shell.h"

#include <QDir>

namespace kovra::goods {

using data::Dataset;
using data::DatasetState;
using data::Field;
using data::Query;
using data::Sql;
using data::F;
using data::hasRows;
using data::startEdit;
using data::text;

namespace {

// The unique key that gives each card number once per kind.
const QString kNumberKey = QStringLiteral("karticka_broj_number");

} // namespace

// The five parts joined by single blanks, passed through mb_en2 and cut to 150 characters.
// baraj_kupuvac passes the typed words through the same function, and that is what lets them
// match; a change to one side needs the other changed and the stored keys redone.
QString cardHolderKey(const QString& kupuvac, const QString& adresa, const QString& mesto, const QString& tel,
                      const QString& mail)
{
    const QChar b = u' ';
    return core::mb_en2(kupuvac + b + adresa + b + mesto + b + tel + b + mail).left(150);
}

Dm6Cards::Dm6Cards(data::Connection& conn, shell::Dm1Shell& shell) : m_conn(conn), m_shell(shell)
{
    for (Query* q : {&Qkarticka_vid, &Qkart_vida0, &Qkart_broja1, &Qkart_bar, &Qkart_poime, &Qlc_an1, &Qlc_an2})
        q->setConnection(&conn);
    setUpKinds();
    setUpCards();
    setUpLookups();
    setUpAnalysis();
}

bool Dm6Cards::mayWrite() const
{
    return data::mayWrite(m_shell.activation.current(), data::Right("f02"), data::WriteScope::Any);
}

// ---------------------------------------------------------------- kinds

void Dm6Cards::setUpKinds()
{
    Qkarticka_vid.setObjectName(QStringLiteral("Qkarticka_vid"));
    Qkarticka_vid.setSql(QStringList{"select * from karticka_vid", "where (knig=:knig) and (client=:client)", "order by red"});
    Qkarticka_vid.setUpdatingTable(QStringLiteral("karticka_vid"));
    Qkarticka_vid.setKeyFields(QStringLiteral("idkarticka_vid"));
    Qkarticka_vid.setWriteRule([this] { return registerRule(m_shell.activation.current()); });
    auto guard = [this](Dataset& ds) {
        if (!mayWrite())
            ds.abortSilently();
    };
    Qkarticka_vid.beforeInsert = guard;
    Qkarticka_vid.beforeEdit = guard;
    Qkarticka_vid.beforeDelete = guard;
    Qkarticka_vid.beforePost = guard;
    Qkarticka_vid.onNewRecord = [this](Dataset& ds) {
        const data::Session s = m_shell.scope();
        F(ds, "knig")->setAsInteger(s.knig);
        F(ds, "client")->setAsInteger(s.client);
    };
    // The other tabs' kinds follow what was saved here.
    Qkarticka_vid.afterPost = [this](Dataset&) {
        if (Qkart_vida0.isActive())
            Qkart_vida0.refresh();
    };
    Qkarticka_vid.afterDelete = Qkarticka_vid.afterPost;

    Qkart_vida0.setObjectName(QStringLiteral("Qkart_vida0"));
    // knig, client and vid_kart have to stay in this list: Qkart_broja1 has this query as its
    // master and takes its parameters of the same names from it.
    Qkart_vida0.setSql(QStringList{"select knig, client, vid_kart, opis_kart, vaznost, popust from karticka_vid",
                                   "where (knig=:knig) and (client=:client)", "order by red"});
    Qkart_vida0.setReadOnly(true);
}

// Closes and reopens both kind queries for the session's knig and client. The cards are opened
// last, since their parameters come from the row Qkart_vida0 stands on.
void Dm6Cards::openKinds()
{
    const data::Session s = m_shell.scope();
    for (Query* q : {&Qkarticka_vid, &Qkart_vida0}) {
        q->close();
        q->setParam(QStringLiteral("knig"), s.knig);
        q->setParam(QStringLiteral("client"), s.client);
        q->open();
    }
    if (!Qkart_broja1.isActive())
        Qkart_broja1.open();
}

// ---------------------------------------------------------------- cards

int Dm6Cards::nextNumber(data::Connection& c, const QString& vid_kart) const
{
    const data::Session s = m_shell.scope();
    // One above the highest number of the kind: 41 gives 42, and a kind without cards gives 0 + 1
    // = 1. Gaps below the highest number are not filled.
    return c.scalar(Sql("select coalesce(max(broj_kart),0) from karticka_broj a"
                        " where (a.knig=?) and (a.client=?) and (a.vid_kart=?)",
                        {s.knig, s.client, vid_kart}))
               .toInt()
           + 1;
}

// Name of the lock row, one for each knig, client and kind: knig 3, client 7 and kind A give
// karticka_broj:3#7:A. Numbering in other kinds therefore does not wait.
QString Dm6Cards::numberSeries(const QString& vid_kart) const
{
    const data::Session s = m_shell.scope();
    return QStringLiteral("karticka_broj:%1#%2:").arg(s.knig).arg(s.client) + vid_kart;
}

void Dm6Cards::setUpCards()
{
    Qkart_broja1.setObjectName(QStringLiteral("Qkart_broja1"));
    Qkart_broja1.setSql(QStringList{"select *  from karticka_broj a",
                                    "where (a.knig=:knig) and (a.client=:client) and (a.vid_kart=:vid_kart) ",
                                    "order by a.broj_kart"});
    Qkart_broja1.setUpdatingTable(QStringLiteral("karticka_broj"));
    Qkart_broja1.setKeyFields(QStringLiteral("idkarticka_broj"));
    Qkart_broja1.setWriteRule([this] { return registerRule(m_shell.activation.current()); });
    Qkart_broja1.setMasterSource(&DQkart_vida0);
    auto guard = [this](Dataset& ds) {
        if (!mayWrite())
            ds.abortSilently();
    };
    Qkart_broja1.beforeEdit = guard;
    Qkart_broja1.beforeDelete = guard;
    Qkart_broja1.beforeInsert = [this](Dataset& ds) {
        if (!mayWrite() || !hasRows(Qkart_vida0))
            ds.abortSilently();
    };
    Qkart_broja1.onNewRecord = [this](Dataset& ds) {
        const data::Session s = m_shell.scope();
        const QString vid = text(Qkart_vida0, "vid_kart");
        F(ds, "knig")->setAsInteger(s.knig);
        F(ds, "client")->setAsInteger(s.client);
        F(ds, "vid_kart")->setAsString(vid);
        F(ds, "broj_kart")->setAsInteger(nextNumber(m_conn, vid));
        F(ds, "izdadena")->setAsDate(m_shell.clock().date());
        F(ds, "vaznost")->setValue(F(Qkart_vida0, "vaznost")->value());
        F(ds, "vazecka")->setAsInteger(1);
        for (const char* name : {"kupuvac", "adresa", "mesto", "tel", "mail", "zbirno", "barkod"})
            F(ds, name)->setAsString(QString());
        F(ds, "promet")->setAsInteger(0);
    };
    // A new card's number is checked where it is written, on the kind's
    // lock row (held until the card is stored): taken meanwhile by another
    // workstation, the card takes the next free one.
    Qkart_broja1.beforePost = [this](Dataset& ds) {
        if (!mayWrite()) {
            ds.abortSilently();
            return;
        }
        // An edit of a stored card skips the number check; its own row would count as taken.
        if (ds.state() != DatasetState::Insert)
            return;
        const data::Session s = m_shell.scope();
        const QString vid = F(ds, "vid_kart")->asString();
        data::lockRow(m_conn, numberSeries(vid));
        // Two stations may both propose 42. The one that gets the lock second finds 42 stored and
        // takes 43; a number still free is kept as it is.
        const bool taken = m_conn
                               .scalar(Sql("select count(*) from karticka_broj where (knig=?) and (client=?)"
                                           " and (vid_kart=?) and (broj_kart=?)",
                                           {s.knig, s.client, vid, F(ds, "broj_kart")->asInteger()}))
                               .toInt()
                           > 0;
        if (taken)
            F(ds, "broj_kart")->setAsInteger(nextNumber(m_conn, vid));
    };
    Qkart_broja1.postUnit = [this](const std::function<void()>& post) {
        // A new card is posted inside a transaction, which the lock needs to last until the insert
        // is through. The unique key's name goes along as a race key for the case that two inserts
        // still collide. Edits take no number and are posted directly.
        if (Qkart_broja1.state() == DatasetState::Insert)
            data::runTransaction(m_conn, [&](data::Connection&) { post(); }, {.raceKeys = {kNumberKey}});
        else
            post();
    };
    Qkart_broja1.afterOpen = [this](Dataset& ds) {
        for (const char* name : {"kupuvac", "adresa", "mesto", "tel", "mail"})
            F(ds, name)->onChange = [this](Field&) { zbirno_kupuvac(); };
        F(ds, "promet")->setDisplayFormat(QStringLiteral("#,##0"));
    };
}

void Dm6Cards::zbirno_kupuvac()
{
    Dataset& ds = Qkart_broja1;
    if (!hasRows(ds) && ds.state() != DatasetState::Insert)
        return;
    const QString key = cardHolderKey(F(ds, "kupuvac")->asString(), F(ds, "adresa")->asString(),
                                      F(ds, "mesto")->asString(), F(ds, "tel")->asString(), F(ds, "mail")->asString());
    if (F(ds, "zbirno")->asString() == key)
        return;
    if (!startEdit(ds))
        return;
    F(ds, "zbirno")->setAsString(key);
}

// The choice is also kept in m_filter, because transferValidity has to repeat it in SQL, where the
// dataset's filter text has no effect.
void Dm6Cards::setCardFilter(CardFilter filter)
{
    m_filter = filter;
    switch (filter) {
    case CardFilter::All:
        Qkart_broja1.setFiltered(false);
        Qkart_broja1.setFilterText(QString());
        return;
    case CardFilter::Active:
        Qkart_broja1.setFilterText(QStringLiteral("vazecka=1"));
        break;
    case CardFilter::Free:
        Qkart_broja1.setFilterText(QStringLiteral("vazecka=0"));
        break;
    }
    Qkart_broja1.setFiltered(true);
}

bool Dm6Cards::addCard()
{
    if (!Qkart_broja1.isActive())
        Qkart_broja1.open();
    Qkart_broja1.append();
    if (Qkart_broja1.lastOperationAborted())
        return false;
    Qkart_broja1.post();
    return !Qkart_broja1.lastOperationAborted();
}

// The kind is located first: the cards loaded are those of the kind's row, so the number is only
// looked for among them. The kind stays moved even when the number is not found.
bool Dm6Cards::locateCard(const QString& vid, int broj)
{
    if (!Qkart_vida0.isActive() || !Qkart_vida0.locate(QStringLiteral("vid_kart"), vid))
        return false;
    return Qkart_broja1.isActive() && Qkart_broja1.locate(QStringLiteral("broj_kart"), broj);
}

// Gives one date to the current kind's cards in a single statement. It goes past the dataset and
// its hooks, so the right is tested here and the write rule is applied inside the transaction; the
// refresh then brings the new dates into the list.
bool Dm6Cards::transferValidity(const QDate& date)
{
    if (!date.isValid() || !mayWrite() || !hasRows(Qkart_vida0))
        return false;
    const data::Session s = m_shell.scope();
    Sql update("update karticka_broj set vaznost=? where (knig=?) and (client=?) and (vid_kart=?)",
               {date, s.knig, s.client, text(Qkart_vida0, "vid_kart")});
    // The update follows the card filter: Active adds vazecka=1, Free adds vazecka=0, All adds
    // nothing.
    if (m_filter != CardFilter::All)
        update = update + Sql(" and (vazecka=?)", {m_filter == CardFilter::Active ? 1 : 0});
    data::runTransaction(m_conn, [&](data::Connection& c) {
        data::guardWrite(c, registerRule(m_shell.activation.current()));
        c.exec(update);
    });
    Qkart_broja1.refresh();
    return true;
}

// ---------------------------------------------------------------- lookup

void Dm6Cards::setUpLookups()
{
    Qkart_bar.setObjectName(QStringLiteral("Qkart_bar"));
    // The test barkod>'' keeps cards without a barcode out. The limit of 10 is enough, as the
    // search only asks whether there is exactly one.
    Qkart_bar.setSql(QStringList{"select *  from karticka_broj a",
                                 "where (a.knig=:knig) and (a.client=:client) and (a.barkod=:barkod) and (a.barkod>'')",
                                 "order by vid_kart,a.broj_kart", "limit 10"});
    Qkart_bar.setReadOnly(true);
    Qkart_poime.setObjectName(QStringLiteral("Qkart_poime"));
    Qkart_poime.setReadOnly(true);
}

// Leaves the card found in vid_kart and broj_kart, where 0 means none. The result tells something
// else: true when the holder search was run, whatever it found, and false for blank input or a
// barcode hit. After true with broj_kart 0, Qkart_poime holds the rows to choose from, if there
// are any.
bool Dm6Cards::baraj_kupuvac(const QString& typed)
{
    vid_kart.clear();
    broj_kart = 0;
    const QString key = core::mb_en2(typed);
    if (key.trimmed().isEmpty() || key <= QStringLiteral(" "))
        return false;
    const data::Session s = m_shell.scope();
    auto take = [this](const Query& q) {
        vid_kart = F(q, "vid_kart")->asString();
        broj_kart = F(q, "broj_kart")->asInteger();
    };

    Qkart_bar.close();
    Qkart_bar.setParam(QStringLiteral("knig"), s.knig);
    Qkart_bar.setParam(QStringLiteral("client"), s.client);
    Qkart_bar.setParam(QStringLiteral("barkod"), key);
    Qkart_bar.open();
    if (Qkart_bar.recordCount() == 1) {
        take(Qkart_bar);
        return false;
    }

    // The holder's words; the statement's lines are fixed texts, the words
    // parameters.
    const QStringList words = key.trimmed().split(u' ', Qt::SkipEmptyParts);
    QStringList lines{QStringLiteral("select * from karticka_broj"),
                      QStringLiteral("where (knig=:knig) and (client=:client) and (vazecka=1)")};
    // One condition for each word, all of which must hold, in any order: "ana bitola" gives w0 and
    // w1, and finds a key with bitola before ana too.
    for (int i = 0; i < words.size(); ++i)
        lines << QStringLiteral(" and (zbirno like :w%1)").arg(i);
    lines << QStringLiteral("order BY vid_kart,zbirno") << QStringLiteral("limit 200");
    Qkart_poime.close();
    Qkart_poime.setSql(lines);
    Qkart_poime.setParam(QStringLiteral("knig"), s.knig);
    Qkart_poime.setParam(QStringLiteral("client"), s.client);
    for (int i = 0; i < words.size(); ++i)
        Qkart_poime.setParam(QStringLiteral("w%1").arg(i), data::containsPattern(words.at(i)));
    Qkart_poime.open();
    if (Qkart_poime.recordCount() == 1)
        take(Qkart_poime);
    return true;
}

// ---------------------------------------------------------------- import and export

QString Dm6Cards::importFile()
{
    return QDir(core::paths::importDir()).filePath(QStringLiteral("Loyalti Card List.xlsx"));
}

CardImport Dm6Cards::importCards(const QString& path)
{
    CardImport result;
    // A card hidden by the filter would not be located below and would be appended as a new one,
    // so the filter goes first.
    setCardFilter(CardFilter::All);
    const office::SheetReader r = office::SheetReader::open(path);
    // Row 1 is passed over, and the first row with an empty column 8, the barcode, ends the list.
    for (int row = 2; !r.text(row, 8).trimmed().isEmpty(); ++row) {
        const QString kind = r.text(row, 7).trimmed();
        // Standing on the right kind already saves the locate; moving to another also changes
        // which cards Qkart_broja1 holds. An unknown kind ends the import, and the rows posted
        // before it stay.
        if (text(Qkart_vida0, "vid_kart") != kind && !Qkart_vida0.locate(QStringLiteral("vid_kart"), kind)) {
            result.missingKind = kind;
            return result;
        }
        const int number = int(r.number(row, 1));
        const QDate data_r = r.date(row, 6);
        // A number already in the kind is updated, another is appended. No address is read from
        // the sheet, so an updated card keeps its own.
        if (Qkart_broja1.locate(QStringLiteral("broj_kart"), number)) {
            if (!startEdit(Qkart_broja1))
                return result;
        } else {
            Qkart_broja1.append();
            if (Qkart_broja1.lastOperationAborted())
                return result;
            F(Qkart_broja1, "broj_kart")->setAsInteger(number);
        }
        F(Qkart_broja1, "kupuvac")->setAsString(r.text(row, 2).left(30));
        F(Qkart_broja1, "tel")->setAsString(r.text(row, 3).left(25));
        F(Qkart_broja1, "mail")->setAsString(r.text(row, 4).left(60));
        F(Qkart_broja1, "mesto")->setAsString(r.text(row, 5).left(25));
        if (data_r.isValid())
            F(Qkart_broja1, "data_r")->setAsDate(data_r);
        else
            F(Qkart_broja1, "data_r")->clear();
        F(Qkart_broja1, "barkod")->setAsString(r.text(row, 8).trimmed().left(20));
        Qkart_broja1.post();
        if (Qkart_broja1.lastOperationAborted())
            return result;
        ++result.rows;
    }
    return result;
}

// Writes the cards Qkart_broja1 holds into a new workbook, headings in row 4 and cards from row 5.
// The title and headings go through translate when one is given; the kind's name is written as
// stored.
QString Dm6Cards::exportCards(const std::function<QString(const QString&)>& translate)
{
    auto tr = [&translate](const QString& t) { return translate ? translate(t) : t; };
    office::Workbook wb;
    office::Sheet& s = wb.sheet(1);
    const double widths[] = {6, 13, 10, 10, 10, 25, 25, 15, 15, 20};
    for (int i = 0; i < 10; ++i)
        s.setColumnWidth(i + 1, widths[i]);
    s.setValue(1, 1, tr(QStringLiteral("Листа на картички за лојалност")));
    s.style(1, 1).bold = true;
    s.setValue(2, 1, text(Qkart_vida0, "opis_kart"));
    s.style(2, 1).bold = true;
    const char* const headings[] = {"Број",   "Баркод", "Издадена", "Важност", "Промет",
                                    "Клиент", "Адреса", "Место",    "Телефон", "е-маил"};
    for (int i = 0; i < 10; ++i)
        s.setValue(4, i + 1, tr(QString::fromUtf8(headings[i])));
    s.rowStyle(4).bold = true;
    Query& q = Qkart_broja1;
    if (q.isActive())
        q.refresh();
    int row = 5;
    if (hasRows(q)) {
        const Dataset::Bookmark at = q.bookmark();
        q.disableControls();
        for (q.first(); !q.eof(); q.next(), ++row) {
            s.setValue(row, 1, F(q, "broj_kart")->asInteger());
            s.setValue(row, 2, F(q, "barkod")->asString());
            s.setValue(row, 3, F(q, "izdadena")->isNull() ? QVariant() : QVariant(F(q, "izdadena")->asDate()));
            s.setValue(row, 4, F(q, "vaznost")->isNull() ? QVariant() : QVariant(F(q, "vaznost")->asDate()));
            s.setValue(row, 5, F(q, "promet")->asString());
            const char* const texts[] = {"kupuvac", "adresa", "mesto", "tel", "mail"};
            for (int i = 0; i < 5; ++i)
                s.setValue(row, 6 + i, F(q, texts[i])->asString());
        }
        q.gotoBookmark(at);
        q.enableControls();
    }
    return wb.saveToTemp(QStringLiteral("Loyality cartd list 2.xls"));
}

// ---------------------------------------------------------------- analysis

void Dm6Cards::setUpAnalysis()
{
    Qlc_an1.setObjectName(QStringLiteral("Qlc_an1"));
    // One row for each card with sales in the period. popust is staracena less cena3, times kol0:
    // 120 and 100 with 3 pieces give 60. The inner join leaves out sales whose card is not in
    // karticka_broj.
    Qlc_an1.setSql(QStringList{
        "select c.*,sum(b.iznos3) as realizacija,"
        " cast(sum((b.staracena-b.cena3)*b.kol0) as decimal(18,4)) as popust from dok3 a",
        "join dok2 b on (b.dokbroj2=a.dokbroj2)",
        "join karticka_broj c on (c.knig=:knig) and (c.client=:client) and (c.vid_kart=a.vid_kart)"
        " and (c.broj_kart=a.broj_kart)",
        "where (a.knig=:knig) and (a.client=:client) and (a.vid_kart=:vid_kart) and (a.data>=:d1) and (a.data<=:d2)"
        " and (a.broj_kart>0) and (a.vid_kart>'') and (b.iznos3<>0)",
        "group by a.broj_kart", "order by a.broj_kart"});
    Qlc_an1.setReadOnly(true);

    Qlc_an2.setObjectName(QStringLiteral("Qlc_an2"));
    // The single lines behind one card's row, with the same period, popust formula and iznos3<>0
    // test, so that they explain its sums. The left join keeps lines whose item is not in parts.
    Qlc_an2.setSql(QStringList{
        "select b.itemno,b.icolor,b.isize,b.kol0,b.cena3,b.iznos3,"
        "cast((b.staracena-b.cena3)*b.kol0 as decimal(18,4)) as popust,a.data,a.mag,a.smena,a.pblok,a.tmst,"
        "a.user_id,c.opis_item from dok3 a",
        "join dok2 b on (b.dokbroj2=a.dokbroj2)", "left outer join parts c on (c.citemno=b.citemno)",
        "where (a.knig=:knig) and (a.client=:client) and (a.vid_kart=:vid_kart) and (a.broj_kart=:broj_kart)"
        " and (b.iznos3<>0) and (a.data>=:d1) and (a.data<=:d2)",
        "order by a.data"});
    Qlc_an2.setReadOnly(true);
    // The lines follow the card the per-card list stands on.
    Qlc_an1.afterScroll = [this](Dataset&) { analysisLines(); };
}

// The given year with the whole year before it: 2024 gives 1 January 2023 to 31 December 2024.
std::pair<QDate, QDate> Dm6Cards::analysisPeriod(int godina)
{
    return {QDate(godina - 1, 1, 1), QDate(godina, 12, 31)};
}

void Dm6Cards::analysis(const QDate& d1, const QDate& d2)
{
    const data::Session s = m_shell.scope();
    // Kept before the open, because opening can scroll Qlc_an1 and its hook reads m_d1 and m_d2
    // for the lines.
    m_d1 = d1;
    m_d2 = d2;
    realizacija = core::Currency();
    popust = core::Currency();
    Qlc_an1.close();
    Qlc_an1.setParam(QStringLiteral("knig"), s.knig);
    Qlc_an1.setParam(QStringLiteral("client"), s.client);
    Qlc_an1.setParam(QStringLiteral("vid_kart"), text(Qkart_vida0, "vid_kart"));
    Qlc_an1.setParam(QStringLiteral("d1"), d1);
    Qlc_an1.setParam(QStringLiteral("d2"), d2);
    Qlc_an1.open();
    const int r = F(Qlc_an1, "realizacija")->index();
    const int p = F(Qlc_an1, "popust")->index();
    // Adds up by row index without moving the current row, which would reopen the lines query for
    // each card.
    for (int row = 0; row < Qlc_an1.rowCount(); ++row) {
        realizacija += Qlc_an1.currencyAt(row, r);
        popust += Qlc_an1.currencyAt(row, p);
    }
    // With no cards there may be no scroll to clear the lines, so an earlier card's lines are
    // closed here.
    if (Qlc_an1.isEmpty())
        Qlc_an2.close();
}

void Dm6Cards::analysisLines()
{
    if (!hasRows(Qlc_an1)) {
        Qlc_an2.close();
        return;
    }
    const data::Session s = m_shell.scope();
    Qlc_an2.close();
    Qlc_an2.setParam(QStringLiteral("knig"), s.knig);
    Qlc_an2.setParam(QStringLiteral("client"), s.client);
    Qlc_an2.setParam(QStringLiteral("vid_kart"), text(Qlc_an1, "vid_kart"));
    Qlc_an2.setParam(QStringLiteral("broj_kart"), F(Qlc_an1, "broj_kart")->asInteger());
    Qlc_an2.setParam(QStringLiteral("d1"), m_d1);
    Qlc_an2.setParam(QStringLiteral("d2"), m_d2);
    Qlc_an2.open();
}

} // namespace kovra::goods
