// The bills of a sales day and their lines: the bill's defaults, key and
// partner; the line rules as the operator types (item with the shop's price
// group and discount, quantity, pieces out of a box, codes), the stock check
// and valuation before a line is saved, its colour and size row and the
// bill's totals after; the guards, and deleting a bill with its lines.

#include "retail/dm1_retail.h"

#include "core/formats.h"
#include "core/text.h"
#include "data/editcontext.h"
#include "data/fields.h"
#include "data/guard.h"
#include "data/sql.h"
#include "data/transaction.h"
#include "goods/dm1_goods.h"
#include "goods/document.h"
#include "goods/documents.h"
#include "ledger/dm1_ledger.h"
#include "shell/clients.h"
#include "shell/dm1shell.h"
#include "ui/dialogs.h"

#include <QScopeGuard>

#include <algorithm>
#include <array>
#include <cstdlib>

namespace kovra::retail {

using core::Currency;
using data::Dataset;
using data::Field;
using data::FieldType;
using data::Query;
using data::Sql;
using data::editing;
using data::amount;
using data::F;
using data::hasRows;
using data::normalised;
using data::number;
using data::reopen;
using data::startEdit;
using data::text;

namespace {

const QString kNotActive = QStringLiteral("Продажбата не е активирана");
// Shown by writeColourRow as a status text when the item has no size system with rows in sizes1.
// It informs the operator and does not stop the save: the size is then looked up across the other
// systems.
const QString kNoSizeSystem = QStringLiteral("Нема доделено видови на величини во артикли");

// The size columns k1..k16 of a colour row.
constexpr int kSizeColumns = 16;


// The line's price after its discount, in four decimals: the line discount
// when there is one, else the bill's, else none (they never add up).
Currency discounted(Currency staracena, Currency rabatp, Currency grabat)
{
    const Currency hundred = Currency::fromUnits(100);
    // A line discount wins outright. With staracena 200, rabatp 10 and grabat 5 the result is 200
    // * 90 / 100 = 180, and the 5 is not used. Zero or negative values count as no discount.
    const Currency p = rabatp > Currency() ? rabatp : grabat > Currency() ? grabat : Currency();
    if (p == Currency())
        return staracena;
    return staracena * (hundred - p) / hundred;
}

// Tells the staracena rule whether the price has to be worked out and rounded, or copied over with
// its decimals untouched. It tests the same two percentages, by the same "above zero" rule, as
// discounted does.
bool hasDiscount(const Dataset& line, const Dataset& bill)
{
    return F(line, "rabatp")->asCurrency() > Currency() || amount(bill, "grabat") > Currency();
}

} // namespace

// ------------------------------------------------------------------ bills

QString& Dm1Retail::novitemnoOf(goods::Dm1Goods& goods)
{
    return goods.novitemno;
}

void Dm1Retail::initBill()
{
    for (Query* q : {&Qdok3, &Qpblok, &Qpblok_cs, &Qpbsmet2, &Qonwait, &Qdok3fin1, &Qdok3fin2})
        q->setConnection(&m_conn);

    Qdok3.setObjectName(QStringLiteral("Qdok3"));
    Qdok3.setSql(QStringList{"select a.*, b.fir_ime from dok3 a", "left outer join firmi b on (b.cfirma=a.cfirma)",
                             "where (a.dokbroj1=:dokbroj1) and (a.vid='1')", "order by a.pblok"});
    Qdok3.setUpdatingTable(QStringLiteral("dok3"));
    Qdok3.setKeyFields(QStringLiteral("iddok3"));
    // A deleted bill's rows go in beforeDelete's transaction: the dataset's
    // own delete then finds nothing left to do.
    Qdok3.setStrictUpdate(false);
    // The bills follow the current day, the lines follow the current bill and the colour rows the
    // current line, so moving in one dataset changes what the ones below it show.
    Qdok3.setMasterSource(&DQPdata);
    // The two datasets written to get the write rule; the others set up here are read-only. The
    // rule is passed as a function, so it can be asked for when needed instead of being fixed at
    // set-up.
    for (Query* q : {&Qdok3, &Qpblok})
        q->setWriteRule([this] { return writeRule(); });
    bindBillHeader(Qdok3, QPdata);
    Qdok3.addDataField(QStringLiteral("cfirma"), FieldType::String, 22)->onChange = [this](Field& f) {
        partnerNameRule(f);
    };
    Qdok3.beforeInsert = [this](Dataset& ds) {
        if (!mayWrite())
            ds.abortSilently();
    };
    // Editing gets a copy of the insert handler assigned just above, so this has to stay after
    // that assignment.
    Qdok3.beforeEdit = Qdok3.beforeInsert;
    Qdok3.beforeDelete = [this](Dataset& ds) { billBeforeDelete(ds); };
    Qdok3.afterScroll = [this](Dataset& ds) {
        if (descriptionShown)
            descriptionShown(number(ds, "imaopis") == 1);
    };

    Qpblok.setObjectName(QStringLiteral("Qpblok"));
    // The columns from parts are joined in for display and for the rules; writes go to dok2 alone.
    // For a line being typed, lineItemChanged fills these columns itself, as the join has not been
    // read for it yet.
    Qpblok.setSql(QStringList{"select a.*, b.opis_item, b.em, b.ddvt, b.usluga, b.vokutija from dok2 a",
                              "left outer join parts b on (b.citemno=a.citemno)", "where (a.dokbroj2=:dokbroj2)",
                              "order by a.iddok2"});
    Qpblok.setUpdatingTable(QStringLiteral("dok2"));
    Qpblok.setKeyFields(QStringLiteral("iddok2"));
    Qpblok.setStrictUpdate(false);   // a deleted line's row goes in beforeDelete's transaction
    Qpblok.setMasterSource(&DQdok3);
    setUpLines();

    Qpblok_cs.setObjectName(QStringLiteral("Qpblok_cs"));
    Qpblok_cs.setSql(QStringList{"select * from sizeskol", "where (iddok2=:iddok2)", "order by icolor"});
    Qpblok_cs.setReadOnly(true);
    Qpblok_cs.setMasterSource(&DQpblok);

    Qpbsmet2.setObjectName(QStringLiteral("Qpbsmet2"));
    // Lines that agree in item, opis3 and price merge into one row: 2 and 3 pieces at 50 give
    // quantity 5 and amount 250. The smallest iddok2 of each group sets the order, so rows come in
    // the order the items were first entered. No master is set here, so dokbroj2 has to be
    // supplied when the query is opened.
    Qpbsmet2.setSql(QStringList{"select a.itemno, a.opis3, a.cena3, sum(a.kol0) as kol0, sum(a.iznos3) as iznos3,"
                                " max(b.opis_item) as opis_item, max(b.em) as em from dok2 a",
                                "left outer join parts b on (b.citemno=a.citemno)",
                                "where (a.dokbroj2=:dokbroj2) and (a.kol0<>0)", "group by a.itemno, a.opis3, a.cena3",
                                "order by min(a.iddok2)"});
    Qpbsmet2.setReadOnly(true);
    Qpbsmet2.addCalculatedField(QStringLiteral("opis2"), FieldType::String, 320);
    Qpbsmet2.onCalcFields = [](Dataset& ds) {
        F(ds, "opis2")->setAsString((F(ds, "opis_item")->asString() + u' ' + F(ds, "opis3")->asString()).trimmed());
    };

    Qonwait.setObjectName(QStringLiteral("Qonwait"));
    Qonwait.setSql(QStringList{"select pblok, masa, vkupno2 from dok3",
                               "where (dokbroj1=:dokbroj1) and (vid='1') and (onwait=1) and (vkupno2<>0)",
                               "order by pblok"});
    Qonwait.setReadOnly(true);
    Qonwait.setMasterSource(&DQPdata);

    // A partner's deferred bills and direct charges at the shop, and the
    // balance of every partner in a range: a charge adds to the debt, what
    // was paid on it takes off.
    Qdok3fin1.setObjectName(QStringLiteral("Qdok3fin1"));
    // Both amounts are multiplied by odlozeno, so a bill where it is 0 yields zeros and is dropped
    // by the where clause.
    Qdok3fin1.setSql(QStringList{"select data, mag, kasa2, smena, pblok, opis, vkupno2*odlozeno as vkupno2,"
                                 " platil*odlozeno as platil from dok3",
                                 "where (knig=:knig) and (client=:client) and (mag=:mag) and (firma=:firma)"
                                 " and ((vkupno2*odlozeno<>0) or (platil*odlozeno<>0))",
                                 "order by data, pblok"});
    Qdok3fin1.setReadOnly(true);
    Qdok3fin2.setObjectName(QStringLiteral("Qdok3fin2"));
    // A bill of 1000 with 300 paid and odlozeno 1 adds 700 to its partner's balance. Partners who
    // come out at zero are left out by the having clause, and bills without a partner by firma>0.
    Qdok3fin2.setSql(QStringList{"select a.firma, sum(a.vkupno2*a.odlozeno-a.platil*a.odlozeno) as saldo,"
                                 " max(b.fir_ime) as fir_ime, max(b.fir_mesto) as fir_mesto,"
                                 " max(b.fir_tel1) as fir_tel1 from dok3 a",
                                 "left outer join firmi b on (b.cfirma=a.cfirma)",
                                 "where (a.knig=:knig) and (a.client=:client) and (a.mag=:mag)"
                                 " and (a.firma between :f1 and :f2) and (a.firma>0)",
                                 "group by a.firma", "having sum(a.vkupno2*a.odlozeno-a.platil*a.odlozeno)<>0",
                                 "order by a.firma"});
    Qdok3fin2.setReadOnly(true);
}

// Gives a bill header its defaults, its key and partner rules and its calculated payment fields.
// The new-record handler keeps a reference to the day, so that dataset must live at least as long
// as the header.
void Dm1Retail::bindBillHeader(Query& header, const Dataset& day)
{
    header.onNewRecord = [this, &day](Dataset& ds) {
        const data::Session s = m_shell.scope();
        const QDateTime now = m_shell.clock();
        F(ds, "knig")->setAsInteger(s.knig);
        F(ds, "client")->setAsInteger(s.client);
        F(ds, "godina")->setAsInteger(s.godina);
        F(ds, "kcg")->setAsString(s.kcg());
        F(ds, "user_id")->setAsString(s.userId);
        F(ds, "mag")->setAsString(text(m_shell.Qcomp, "prod_mp"));
        F(ds, "kasa2")->setAsInteger(number(m_shell.Qcomp, "kasa2"));
        F(ds, "vreme1")->setValue(now.time());
        F(ds, "vid")->setAsString(QStringLiteral("1"));
        // The bill takes the day's date, not the clock's. Without a day row the date stays null,
        // and the check at the end then reports no difference.
        const QDate data = hasRows(day) ? F(day, "data")->asDate() : QDate();
        F(ds, "data")->setAsDate(data);
        F(ds, "smena")->setAsInteger(number(day, "smena"));
        F(ds, "dokbroj1")->setAsString(text(day, "dokbroj1"));
        F(ds, "broj")->setAsInteger(number(day, "broj"));
        // A gap of one day is accepted quietly, so a sales day still in use after midnight raises
        // no notice; two days or more in either direction does.
        if (otherDateShown)
            otherDateShown(data.isValid() && std::abs(data.daysTo(now.date())) > 1);
    };
    header.addDataField(QStringLiteral("pblok"), FieldType::Integer)->onChange = [](Field& f) {
        Dataset& ds = *f.dataset();
        // With dokbroj1 "A" and pblok 12 the key becomes "A#12". The dokbroj1 of the bill must
        // therefore be set before its pblok, and the lines, which are found by dokbroj2, hang on
        // the result.
        F(ds, "dokbroj2")->setAsString(F(ds, "dokbroj1")->asString() + u'#' + QString::number(f.asInteger()));
    };
    header.addDataField(QStringLiteral("firma"), FieldType::Integer)->onChange = [this](Field& f) {
        Dataset& ds = *f.dataset();
        partnerKeyRule(f);
        m_goods.postavi_firma(f.asInteger());
        // The description is rebuilt from the bill number each time the partner changes, replacing
        // what stood there: bill 7 gives "7 с-ка 7".
        const QString pblok = QString::number(F(ds, "pblok")->asInteger());
        F(ds, "opis")->setAsString(pblok + QStringLiteral(" с-ка ") + pblok);
    };
    header.addCalculatedField(QStringLiteral("platgot"), FieldType::Currency);
    header.addCalculatedField(QStringLiteral("ostatok"), FieldType::Currency);
    header.onCalcFields = [](Dataset& ds) {
        // With vkupno2 850 and platviza 500, platgot is 350; platil 400 then leaves ostatok 50.
        // The floor at zero keeps a platviza above the total from giving a negative platgot, while
        // ostatok does go negative when platil falls short.
        const Currency platgot = std::max(F(ds, "vkupno2")->asCurrency() - F(ds, "platviza")->asCurrency(), Currency());
        F(ds, "platgot")->setAsCurrency(platgot);
        F(ds, "ostatok")->setAsCurrency(F(ds, "platil")->asCurrency() - platgot);
    };
}

// Deletes the bill's lines and header in one transaction, before the dataset performs its own
// delete. The guard is read inside that transaction, so it is checked together with the rows it
// protects.
void Dm1Retail::billBeforeDelete(Dataset& ds)
{
    if (!mayWrite()) {
        ds.abortSilently();
        return;
    }
    // The bill goes whole: a line being typed goes with it.
    if (editing(Qpblok))
        Qpblok.cancel();
    const QString key = F(ds, "dokbroj2")->asString();
    const auto pairs = data::runTransaction(m_conn, [&](data::Connection& c) {
        goods::Documents docs(c, writeRule());
        data::guardWrite(c, docs.rule());
        return deleteBillRows(c, docs, {key});
    });
    // The shop and item pairs are handed on after the transaction has returned; if it throws, this
    // loop is not reached and no pair is passed on for a deletion that did not happen.
    for (const auto& [mag, itemno] : pairs)
        m_goods.dodaj_nesred(mag, itemno, 1);
}

// Works on the caller's connection and opens no transaction itself, so the caller decides what is
// stored together and must have read the guard. Several bills can go in one call; the pairs
// returned may hold the same item more than once.
std::vector<std::pair<QString, QString>> Dm1Retail::deleteBillRows(data::Connection& c, goods::Documents& docs,
                                                                    const QStringList& dokbroj2)
{
    std::vector<std::pair<QString, QString>> pairs;
    for (const QString& key : dokbroj2) {
        // An empty key names no bill, and using it below would match every row of that kind whose
        // dokbroj2 is empty.
        if (key.isEmpty())
            continue;
        for (const goods::StockPlace& p : docs.removeBillLines(key))
            pairs.emplace_back(p.mag, p.itemno);
        c.exec(Sql("delete from dok3 where vid='1' and dokbroj2=?", {key}));
    }
    return pairs;
}

// Goes through the dataset's delete, so that the beforeDelete handler, billBeforeDelete, does the
// real work.
void Dm1Retail::deleteBill()
{
    if (hasRows(Qdok3))
        Qdok3.remove();
}

// ------------------------------------------------------------------ lines

void Dm1Retail::setUpLines()
{
    Query& q = Qpblok;
    // The rules chain: the item sets staracena and rabatp, staracena sets cena3, and cena3 sets
    // iznos3. The quantity sets iznos3 as well. Code that changes a price or quantity therefore
    // relies on these handlers to keep the amount right.
    q.addDataField(QStringLiteral("itemno"), FieldType::String, 20)->onChange = [this](Field& f) { lineItemChanged(f); };
    q.addDataField(QStringLiteral("kol0"), FieldType::Currency)->onChange = [this](Field& f) { lineQuantityChanged(f); };
    // A price of 12.50 with quantity 3 gives 37.50. Every rule that works out a new price ends
    // here, so none of them has to compute the amount.
    q.addDataField(QStringLiteral("cena3"), FieldType::Currency)->onChange = [](Field& f) {
        Dataset& ds = *f.dataset();
        F(ds, "iznos3")->setAsCurrency(f.asCurrency() * F(ds, "kol0")->asCurrency());
    };
    q.addDataField(QStringLiteral("rabatp"), FieldType::Currency)->onChange = [this](Field& f) {
        Dataset& ds = *f.dataset();
        // The discount reprices the line here when the operator stands in the amount column or the
        // POS page is active. Otherwise nothing happens, which lets lineItemChanged set rabatp and
        // then compute the price with its own rounding.
        const bool amountColumn = data::selectedField(ds).compare(u"iznos3", Qt::CaseInsensitive) == 0;
        if (!amountColumn && !(posPageActive && posPageActive()))
            return;
        const Currency p = discounted(F(ds, "staracena")->asCurrency(), f.asCurrency(), amount(Qdok3, "grabat"));
        // Rounded to one decimal: 99.99 less 15 percent is 84.9915, stored as 85.0. The staracena
        // rule and the choice of an item round the same figure to two decimals, 84.99.
        F(ds, "cena3")->setAsCurrency(p.roundTo(1));
    };
    // Uses the discount the line holds at this moment. When an item is chosen that is still the
    // previous rabatp, which is why lineItemChanged works out cena3 once more after setting the
    // new one.
    q.addDataField(QStringLiteral("staracena"), FieldType::Currency)->onChange = [this](Field& f) {
        Dataset& ds = *f.dataset();
        const Currency staracena = f.asCurrency();
        if (hasDiscount(ds, Qdok3))
            F(ds, "cena3")->setAsCurrency(
                discounted(staracena, F(ds, "rabatp")->asCurrency(), amount(Qdok3, "grabat")).roundTo(2));
        else
            F(ds, "cena3")->setAsCurrency(staracena);
    };
    q.addDataField(QStringLiteral("delkutija"), FieldType::Integer)->onChange = [](Field& f) {
        Dataset& ds = *f.dataset();
        const int vokutija = F(ds, "vokutija")->asInteger();
        const int pieces = f.asInteger();
        // Pieces make sense when the box holds more than one, and this test also keeps the
        // division below from meeting a zero. Setting the field to 0 leaves the quantity as it is.
        if (vokutija <= 1 || pieces <= 0)
            return;
        // 3 pieces from a box of 12 become quantity 0.25 and text "3/12"; 1 of 3 becomes 0.333.
        // Setting kol0 runs the quantity rule, which recomputes the amount.
        F(ds, "kol0")->setAsCurrency((Currency::fromUnits(pieces) / Currency::fromUnits(vokutija)).roundTo(3));
        F(ds, "opis3")->setAsString(QString::number(pieces) + u'/' + QString::number(vokutija));
    };
    for (const auto& [name, size] : {std::pair{"icolor", 4}, {"isize", 10}})
        q.addDataField(QLatin1String(name), FieldType::String, size)->onChange = [](Field& f) { normalised(f); };

    q.addCalculatedField(QStringLiteral("prc"), FieldType::String, 1);
    q.addCalculatedField(QStringLiteral("opis2"), FieldType::String, 320);
    q.addCalculatedField(QStringLiteral("opis_en"), FieldType::String, 320);
    q.addCalculatedField(QStringLiteral("opis18"), FieldType::String, 18);
    q.onCalcFields = [](Dataset& ds) {
        const QString opis2 = (F(ds, "opis_item")->asString() + u' ' + F(ds, "opis3")->asString()).trimmed();
        F(ds, "prc")->setAsString(QStringLiteral("%"));
        F(ds, "opis2")->setAsString(opis2);
        F(ds, "opis_en")->setAsString(core::mb_en(opis2));
        // Cut to the 18 characters the calculated field is declared with, and made from the item's
        // description alone, without opis3.
        F(ds, "opis18")->setAsString(F(ds, "opis_item")->asString().trimmed().left(18));
    };

    q.onNewRecord = [this](Dataset& ds) { lineNewRecord(ds); };
    q.beforeInsert = [this](Dataset& ds) {
        if (!mayWrite()) {
            ds.abortSilently();
            return;
        }
        // A new line has no earlier amounts inside the bill's sums, so there is nothing to take
        // off when it is saved.
        lineLeaving(false);
    };
    q.beforeEdit = [this](Dataset& ds) {
        if (!mayWrite()) {
            ds.abortSilently();
            return;
        }
        // A bill without a number has no usable key to tie lines to, so editing a line is refused
        // with a status text.
        if (!hasRows(Qdok3) || F(Qdok3, "pblok")->asInteger() == 0) {
            if (status)
                status(kNotActive);
            ds.abortSilently();
            return;
        }
        // Must run before the operator changes a value: it reads the line's present amounts, which
        // lineSaved later subtracts from the sums.
        lineLeaving(true);
    };
    // The row is still in the dataset at this point, so its amounts can be noted for afterDelete,
    // when it can no longer be read.
    q.beforeDelete = [this](Dataset& ds) {
        lineBeforeDelete(ds);
        lineLeaving(true);
    };
    q.afterDelete = [this](Dataset&) {
        lineSaved(true);
        Qpblok_total();
    };
    q.beforePost = [this](Dataset& ds) { lineBeforePost(ds); };
    // What follows a saved line runs once its write is committed (postUnit).
    q.afterPost = [this](Dataset&) { m_linePosted = true; };
    q.postUnit = [this](const std::function<void()>& post) { postLine(post); };
    q.afterScroll = [this](Dataset&) { vidlivost_pb_delkutija(); };
}

void Dm1Retail::lineNewRecord(Dataset& ds)
{
    const data::Session s = m_shell.scope();
    F(ds, "knig")->setAsInteger(s.knig);
    F(ds, "godina")->setAsInteger(s.godina);
    F(ds, "client")->setAsInteger(s.client);
    F(ds, "mag")->setAsString(billShop());
    const QString dok = text(QPdata, "dok");
    // The line takes the document type of the day, or "DP" when the day gives none.
    F(ds, "dok")->setAsString(dok.isEmpty() ? QStringLiteral("DP") : dok);
    F(ds, "dokbroj1")->setAsString(text(Qdok3, "dokbroj1"));
    F(ds, "dokbroj2")->setAsString(text(Qdok3, "dokbroj2"));
    for (const char* name : {"opis3", "icolor", "isize", "baraj", "opis"})
        F(ds, name)->setAsString(QString());
    for (const char* name : {"rabatp", "staracena", "cena0", "cena3"})
        F(ds, name)->setAsCurrency(Currency());
    F(ds, "delkutija")->setAsInteger(0);
    // One piece is the default, so choosing an item is enough to give the line an amount.
    F(ds, "kol0")->setAsCurrency(Currency::fromUnits(1));
}

// The bill's own shop comes first, so a line follows its bill even if the company's setting has
// since become another shop.
QString Dm1Retail::billShop() const
{
    const QString mag = text(Qdok3, "mag");
    return mag.isEmpty() ? text(m_shell.Qcomp, "prod_mp") : mag;
}

// Read from the database at each call, so a changed price group or stock control applies from the
// next use. A shop without a row leaves the defaults of the structure in place.
Dm1Retail::ShopRules Dm1Retail::shopRules(const QString& mag) const
{
    const data::Session s = m_shell.scope();
    ShopRules r;
    data::ResultSet rs =
        m_conn.query(Sql("select vid, cgrupa, kontrola1, kontrola2 from mag where cmag=?", {goods::cmag(s.knig, s.client, mag)}));
    if (rs.next()) {
        r.vid = rs.text(0);
        r.cgrupa = rs.value(1).toInt();
        r.kontrola1 = rs.value(2).toInt();
        r.kontrola2 = rs.value(3).toInt();
    }
    return r;
}

void Dm1Retail::lineItemChanged(Field& f)
{
    if (normalised(f))
        return;   // the rule ran again on the search form
    Dataset& ds = *f.dataset();
    const QString itemno = f.asString();
    // Set before the empty test, so that clearing the item number also updates the key used to
    // join parts and to write colour rows.
    F(ds, "citemno")->setAsString(m_shell.scope().citemno(itemno));
    if (itemno.isEmpty()) {
        for (const char* name : {"staracena", "cena0", "cena3"})
            F(ds, name)->setAsCurrency(Currency());
        return;
    }
    // The item read afresh: its prices may have changed since it was current.
    Query& item = m_goods.Qparts;
    // Being already positioned on the same number would otherwise leave the earlier prices in use.
    if (text(item, "itemno") == itemno)
        item.refresh();
    // Both tests are needed: the lookup must report a hit, and the item it made current must be
    // the one typed, since the fields copied next come from that current row.
    if (m_goods.postaviItemno(itemno, 1) == 1 && text(item, "itemno") == itemno) {
        // ddvp is needed by lineBeforePost for the tax in the amount, usluga by stockCheck, and
        // vokutija by the pieces rule and the box controls.
        for (const char* name : {"opis_item", "em", "ddvt", "ddvp", "mk", "usluga", "vokutija"})
            F(ds, name)->setValue(F(item, name)->value());
        vidlivost_pb_delkutija();
        const ShopRules shop = shopRules(F(ds, "mag")->asString());
        const char* priceColumn[] = {"cena0", "cena1", "cena2", "cena3", "cena4", "cena5"};
        // Price group 2 takes cena2; a group outside 0 to 5 falls back on cena1, which also keeps
        // the array index within bounds.
        const Currency list =
            F(item, shop.cgrupa >= 0 && shop.cgrupa <= 5 ? priceColumn[shop.cgrupa] : "cena1")->asCurrency();
        // The list price is taken in shops whose vid is "P", and when it differs from the one in
        // the line. In other shops staracena stays as it was.
        if (shop.vid == u"P" && list != F(ds, "staracena")->asCurrency()) {
            F(ds, "staracena")->setAsCurrency(list);
            F(ds, "cena0")->setAsCurrency(list);
        }
        F(ds, "rabatp")->setAsCurrency(Currency::fromUnits(F(item, "popust")->asInteger()));
        // Computed again because the staracena rule above ran with the old discount and the rabatp
        // rule may have returned early or rounded to one decimal. A price of 200 with popust 10
        // ends at 180.
        const Currency p =
            discounted(F(ds, "staracena")->asCurrency(), F(ds, "rabatp")->asCurrency(), amount(Qdok3, "grabat"));
        F(ds, "cena3")->setAsCurrency(p.roundTo(2));
    } else {
        F(ds, "opis_item")->setAsString(QString());
    }
    if (stockShown) {
        const data::Session s = m_shell.scope();
        reopen(m_goods.Qimazaliha1, {{"kcgmi", s.kcgmi(F(ds, "mag")->asString(), itemno)}});
        // Negative or absent stock is shown as 0, the same floor stockCheck applies.
        const Currency stock = std::max(amount(m_goods.Qimazaliha1, "kolicina"), Currency());
        stockShown(core::formatFloat(QStringLiteral("#,##0"), stock));
    }
}

void Dm1Retail::lineQuantityChanged(Field& f)
{
    Dataset& ds = *f.dataset();
    const Currency kol0 = f.asCurrency();
    // A quantity above a million is taken as a scanned code; exactly 1000000 is still a quantity.
    if (kol0 > Currency::fromUnits(1000000)) {
        // A barcode scanned into the quantity column: one piece here, the
        // scanned item on a new line once this one is saved.
        const QString typed = QString::number(kol0.roundToUnits());
        f.setAsCurrency(Currency::fromUnits(1));
        F(ds, "iznos3")->setAsCurrency(F(ds, "cena3")->asCurrency());
        // The barcode is tried first and the item number after it. If several items carry the same
        // barcode, the one with the lowest idparts is taken. The result waits in novitemno until
        // lineAfterPost asks for the new line.
        const QString hit = m_conn
                                .scalar(Sql("select itemno from parts where kn_pgr=? and barkod=? and itemno<>''"
                                            " order by idparts limit 1",
                                            {m_shell.scope().kn_pgr(), typed}))
                                .toString();
        if (!hit.isEmpty())
            novitemno = hit;
        else if (m_goods.postaviItemno(typed, 1) == 1)
            novitemno = typed;
        return;
    }
    const Currency rounded = kol0.roundTo(3);
    if (rounded != kol0) {
        // 0.3334 becomes 0.333 and this assignment calls the rule again; the second pass finds the
        // value already rounded, so it ends there and sets the amount.
        f.setAsCurrency(rounded);
        return;   // the rule ran again on the rounded quantity
    }
    F(ds, "iznos3")->setAsCurrency(F(ds, "cena3")->asCurrency() * kol0);
}

// Called after scrolling and also after an item is chosen, because the choice changes vokutija
// without moving to another row.
void Dm1Retail::vidlivost_pb_delkutija()
{
    if (boxControlsShown)
        boxControlsShown(hasRows(Qpblok) && F(Qpblok, "vokutija")->asInteger() > 0);
}

// Applies the bill's discount to the lines already entered. Lines with a discount of their own
// keep that one, as discounted prefers it. Each post goes through postLine, so the stock check and
// the totals run for the line as well.
void Dm1Retail::repriceBillDiscount()
{
    if (!hasRows(Qdok3) || !hasRows(Qpblok))
        return;
    // A header still being edited is stored first: saving a line updates the totals in that same
    // header row.
    if (editing(Qdok3))
        Qdok3.post();
    const Currency grabat = amount(Qdok3, "grabat");
    forEachLine([&](Query& q) {
        if (!startEdit(q))
            return false;
        const Currency p = discounted(F(q, "staracena")->asCurrency(), F(q, "rabatp")->asCurrency(), grabat);
        // Rounded to whole units here, unlike while typing: 99.99 with a bill discount of 5
        // percent is 94.9905 and becomes 95. Without a discount the price is staracena rounded the
        // same way.
        F(q, "cena3")->setAsCurrency(Currency::fromUnits(p.roundToUnits()));
        q.post();
        return true;
    });
}

// The stock check reads the shop's cached stock inside the transaction that
// writes the line; what it found is told once the write is done.
void Dm1Retail::postLine(const std::function<void()>& post)
{
    // The line and what its save writes after it (its colour row, the
    // bill's totals) are stored together, the guard read first (the
    // client-year rows before the stock row the check reads): a lock set
    // meanwhile refuses all of them. Run once: a line already marked saved
    // cannot be sent again, so a conflict leaves nothing stored and the
    // bill is read again as it stands.
    bool written = false;
    try {
        data::runTransaction(
            m_conn,
            [&](data::Connection& c) {
                // Both flags are cleared before the post because the handlers it triggers set them
                // again: stockCheck sets the shortage and afterPost the saved mark.
                m_shortage.reset();
                m_linePosted = false;
                data::guardWrite(c, writeRule());
                post();
                // Kept apart from m_linePosted, which the error path clears, so that path can
                // still tell a failed post from a failure after the line had been saved in the
                // dataset.
                written = m_linePosted;
                if (!written)
                    return;
                // The order matters: the kept sums must take in the saved line before Qpblok_total
                // writes them to the header, and all three steps need the row that post has just
                // written.
                lineSaved(false);
                writeColourRow();
                Qpblok_total();
            },
            {.attempts = 1, .raceKeys = {}});
    } catch (...) {
        m_linePosted = false;
        // After a rollback the dataset holds a line the database does not, and the kept sums may
        // include it, so both are discarded and read again. If the post itself failed, the line is
        // left as the operator typed it.
        if (written) {
            m_bill.reset();
            for (Query* q : {&Qdok3, &Qpblok})
                if (q->isActive()) {
                    // The failure may have come while the totals were being written, with the
                    // header still in edit; that edit is dropped before the refresh.
                    if (editing(*q))
                        q->cancel();
                    q->refresh();
                }
        }
        throw;
    }
    // The message waits for the operator, so it is shown after the transaction, when the stock
    // row's lock is no longer held.
    if (m_shortage) {
        const QString s = core::formatFloat(QString(), m_shortage->stock);
        if (status)
            status(QStringLiteral("На залиха ") + s);
        ui::dialogs().message(QStringLiteral("На залиха има само ") + s);
        if (m_shortage->cut && quantityCut)
            quantityCut();
    }
    if (m_linePosted) {
        m_linePosted = false;
        lineAfterPost();
    }
}

// Compares the quantity with the cached stock. With 5 typed and 3 in stock, kontrola2 saves the
// line with 3, while kontrola1 alone leaves 5; in both cases the operator is told that 3 are
// there.
void Dm1Retail::stockCheck(Dataset& ds)
{
    const Currency kol0 = F(ds, "kol0")->asCurrency();
    const QString itemno = F(ds, "itemno")->asString();
    // Returns and zero lines, with a quantity not above zero, take nothing from stock, and
    // services have none, so they pass unchecked.
    if (bez_kontrola || kol0 <= Currency() || itemno.isEmpty() || F(ds, "usluga")->asInteger() != 0)
        return;
    const QString mag = F(ds, "mag")->asString();
    const ShopRules shop = shopRules(mag);
    if (shop.kontrola1 + shop.kontrola2 <= 0)
        return;
    const data::Session s = m_shell.scope();
    // Stock is read here, before the line is written, because its figure
    // decides the line: the share lock waits only for a rebuild of the cache,
    // which locks cache rows and never a line, so no order of locks closes.
    const QVariant cached = m_conn.scalar(
        Sql("select kolicina from zaliha where kcgmi=? lock in share mode", {s.kcgmi(mag, itemno)}));
    // No cached row and a negative figure both count as 0, so a cut cannot turn the line into a
    // return.
    const Currency stock = std::max(cached.isNull() ? Currency() : cached.value<Currency>(), Currency());
    if (kol0 <= stock)
        return;
    const bool cut = shop.kontrola2 > 0;
    if (!m_shortage)
        m_shortage = Shortage{stock, cut};
    // Runs the quantity rule, which brings iznos3 in line with the reduced quantity.
    if (cut)
        F(ds, "kol0")->setAsCurrency(stock);
}

void Dm1Retail::lineBeforePost(Dataset& ds)
{
    // Must come first: it may cut the quantity, and the values read below are copied into the
    // stock and ledger columns.
    stockCheck(ds);
    const Currency kol0 = F(ds, "kol0")->asCurrency();
    const Currency cena3 = F(ds, "cena3")->asCurrency();
    const Currency iznos3 = F(ds, "iznos3")->asCurrency();
    F(ds, "kol_vl")->setAsCurrency(Currency());
    F(ds, "kol_iz")->setAsCurrency(kol0);
    F(ds, "kol_vl2")->setAsCurrency(Currency());
    F(ds, "cena_m1")->setAsCurrency(cena3);
    F(ds, "dolguva_m1")->setAsCurrency(Currency());
    F(ds, "pobaruva_m1")->setAsCurrency(iznos3);
    F(ds, "iznos2")->setAsCurrency(kol0 * F(ds, "staracena")->asCurrency());
    // The amount includes the tax. For iznos3 118 and ddvp 18, e is 1.18 and the tax is 118 / 1.18
    // * 0.18 = 18. With ddvp 0, e is 1 and the tax comes out as 0.
    const Currency e = Currency::fromUnits(1) + F(ds, "ddvp")->asCurrency() / Currency::fromUnits(100);
    F(ds, "izn_ddv3")->setAsCurrency(iznos3 / e * (e - Currency::fromUnits(1)));
    const QString itemno = F(ds, "itemno")->asString();
    F(ds, "baraj")->setAsString(itemno);
    F(ds, "iznos02")->setAsCurrency(iznos3);
    F(ds, "cena02")->setAsCurrency(cena3);
    // Builds, for example, "Смена 2  Сметка 15  14:05:09". The time is taken anew at each save, so
    // an edited line carries the time of its last save.
    F(ds, "opis")->setAsString(QStringLiteral("Смена ") + QString::number(number(Qdok3, "smena"))
                               + QStringLiteral("  Сметка ") + QString::number(number(Qdok3, "pblok"))
                               + QStringLiteral("  ") + m_shell.clock().time().toString(QStringLiteral("HH:mm:ss")));
    m_goods.dodaj_nesred(F(ds, "mag")->asString(), itemno, 1);
}

void Dm1Retail::lineAfterPost()
{
    const QString itemno = text(Qpblok, "itemno");
    // Looking up a code scanned into the quantity column can move the goods module to another
    // item; this brings it back to the item of the saved line.
    if (!itemno.isEmpty() && text(m_goods.Qparts, "itemno") != itemno)
        m_goods.postaviPart(itemno);
    if (!novitemno.isEmpty() && newLineWanted)
        newLineWanted();
}

// Stores the line's pieces in the one size column that matches its size. It runs after the line
// has been written, because the row is tied to iddok2, and leaves quietly when the client flag,
// the colour, the size or that key is missing.
void Dm1Retail::writeColourRow()
{
    const Dataset& ds = Qpblok;
    if (m_clients.clientFlag(QStringLiteral("colorsize")) != 1 || !hasRows(ds))
        return;
    const QString icolor = F(ds, "icolor")->asString();
    const QString isize = F(ds, "isize")->asString();
    if (icolor.isEmpty() || isize.isEmpty() || F(ds, "iddok2")->isNull())
        return;
    const QString citemno = F(ds, "citemno")->asString();
    const QString vidsize = m_conn.scalar(Sql("select vidsize from parts where citemno=?", {citemno})).toString();
    const bool system = !vidsize.isEmpty()
                        && m_conn.scalar(Sql("select count(*) from sizes1 where vidsize=?", {vidsize})).toInt() > 0;
    QVariant red;
    if (system) {
        // An item with its own size system is looked up in that system alone; a size it lacks
        // gives no column, even if another system has it.
        red = m_conn.scalar(Sql("select red from sizes2 where vidsize=? and isize=? order by red limit 1", {vidsize, isize}));
    } else {
        if (status)
            status(kNoSizeSystem);
        // Without a size system of its own the size is taken from any that has it.
        red = m_conn.scalar(Sql("select red from sizes2 where isize=? order by vidsize, red limit 1", {isize}));
    }
    const int c = red.toInt();
    // red is the number of the size column, so 5 means k5. A size that was not found reads as 0
    // and ends here, as does a position beyond the last column.
    if (c < 1 || c > kSizeColumns)
        return;
    const qint64 iddok2 = F(ds, "iddok2")->asLargeInt();
    const qint64 pieces = F(ds, "kol0")->asCurrency().roundToUnits();
    const QString dokbroj1 = F(ds, "dokbroj1")->asString();
    data::runTransaction(m_conn, [&](data::Connection& t) {
        data::guardWrite(t, writeRule());
        // The line first (the colour rows' parent): a second write of the
        // same line's colour row waits here and then finds the row.
        t.query(Sql("select iddok2 from dok2 where iddok2=? for update", {iddok2}));
        // A line has one colour, so rows left from a colour chosen earlier are removed before the
        // present one is written.
        t.exec(Sql("delete from sizeskol where iddok2=? and icolor<>?", {iddok2, icolor}));
        const QVariant id =
            t.scalar(Sql("select idsizeskol from sizeskol where iddok2=? and icolor=? order by idsizeskol limit 1 for update",
                         {iddok2, icolor}));
        if (id.isNull())
            t.exec(Sql("insert into sizeskol (iddok2, dokbroj1, citemno, icolor, vi) values (?,?,?,?,-1)",
                       {iddok2, dokbroj1, citemno, icolor}));
        // last_insert_id belongs to the connection, so it is read through the same one, directly
        // after the insert.
        const qint64 row = id.isNull() ? t.scalar(QStringLiteral("select last_insert_id()")).toLongLong() : id.toLongLong();
        // Every size column is written: the line's size gets the pieces, the others 0.
        QVariantList values;
        // For column 5 and 2 pieces this gives 0, 0, 0, 0, 2 and then zeros. Writing the zeros
        // clears the former column when the size of a saved line is changed. The row id comes
        // last, to match the final placeholder.
        for (int k = 1; k <= kSizeColumns; ++k)
            values << (k == c ? pieces : 0);
        values << row;
        t.exec(Sql("update sizeskol set k1=?, k2=?, k3=?, k4=?, k5=?, k6=?, k7=?, k8=?, k9=?, k10=?, k11=?, k12=?,"
                   " k13=?, k14=?, k15=?, k16=? where idsizeskol=?",
                   values));
    });
    if (Qpblok_cs.isActive())
        Qpblok_cs.refresh();
}

void Dm1Retail::lineBeforeDelete(Dataset& ds)
{
    if (!mayWrite()) {
        ds.abortSilently();
        return;
    }
    if (F(ds, "iddok2")->isNull())
        return;   // never written: nothing to delete but the row
    goods::Documents(m_conn, writeRule()).removeLine(F(ds, "iddok2")->asLargeInt());
    m_goods.dodaj_nesred(F(ds, "mag")->asString(), F(ds, "itemno")->asString(), 1);
}

// ------------------------------------------------------------------ totals

void Dm1Retail::BillSums::add(const BillSums& line, int sign)
{
    // The sign has to be 1 or -1: the amounts look at its direction alone, while the groups are
    // multiplied by it.
    iznos2 += sign > 0 ? line.iznos2 : -line.iznos2;
    iznos3 += sign > 0 ? line.iznos3 : -line.iznos3;
    popust += sign > 0 ? line.popust : -line.popust;
    for (size_t i = 0; i < groups.size(); ++i)
        groups[i] += line.groups[i] * sign;
}

Dm1Retail::BillSums Dm1Retail::lineSums(int row) const
{
    const Query& q = Qpblok;
    auto at = [&q, row](const char* name) { return q.currencyAt(row, q.fieldByName(QLatin1String(name))->index()); };
    BillSums l;
    l.iznos2 = at("iznos2");
    l.iznos3 = at("iznos3");
    // The discount given on the line: (200 - 180) * 3 pieces = 60. It is taken from the prices, so
    // it also covers a price typed lower by hand.
    l.popust = (at("staracena") - at("cena3")) * at("kol0");
    const QVariant ddvt = q.valueAt(row, q.fieldByName(QStringLiteral("ddvt"))->index());
    // A missing code becomes -1 so that it does not land in group 0; such a line counts in the
    // totals but in no tax group.
    const int code = ddvt.isNull() ? -1 : ddvt.toInt();
    if (code >= 0 && code <= 3)
        l.groups[size_t(code)] = l.iznos3.roundToUnits();
    return l;
}

// The kept sums count as current when they belong to this bill and to the present version of the
// line data. A filtered dataset is refused, since its visible rows need not be the whole bill.
bool Dm1Retail::billSumsHold() const
{
    return m_bill && hasRows(Qdok3) && Qpblok.isActive() && !Qpblok.filtered()
           && m_bill->version == Qpblok.dataVersion() && m_bill->dokbroj2 == text(Qdok3, "dokbroj2");
}

// Returns the kept sums, or counts all rows and keeps the result. The reference points into
// m_bill, so it must not be used after something resets or replaces that.
const Dm1Retail::BillSums& Dm1Retail::billSums()
{
    if (!billSumsHold()) {
        BillSums sums;
        if (Qpblok.isActive())
            for (int r = 0; r < Qpblok.rowCount(); ++r)
                sums.add(lineSums(r), 1);
        m_bill = KeptBill{sums, Qpblok.dataVersion(), text(Qdok3, "dokbroj2")};
    }
    return m_bill->sums;
}

// First half of a change to one line: notes its old amounts and the version of the sums they
// belong to. lineSaved does the second half, which avoids counting the whole bill for each saved
// line.
void Dm1Retail::lineLeaving(bool stored)
{
    m_lineArmed = false;
    m_lineBefore.reset();
    // Stale sums cannot be adjusted; dropping them makes the next billSums count from the rows.
    if (!billSumsHold()) {
        m_bill.reset();
        return;
    }
    if (stored && hasRows(Qpblok))
        m_lineBefore = lineSums(Qpblok.currentRow());
    m_lineArmed = true;
    m_lineArmedAt = m_bill->version;
}

void Dm1Retail::lineSaved(bool deleted)
{
    // Taken and cleared together, so one noted change cannot be applied twice.
    const bool armed = std::exchange(m_lineArmed, false);
    const std::optional<BillSums> before = std::exchange(m_lineBefore, std::nullopt);
    // Counted again meanwhile (the row being saved among them): counted
    // again now.
    if (!armed || !m_bill || m_bill->version != m_lineArmedAt) {
        m_bill.reset();
        return;
    }
    // If the bill stands at 300 and a line goes from 60 to 80, 60 is taken off and 80 added,
    // giving 320. A new line has nothing to take off, and a deleted one nothing to add.
    if (before)
        m_bill->sums.add(*before, -1);
    if (!deleted && hasRows(Qpblok))
        m_bill->sums.add(lineSums(Qpblok.currentRow()), 1);
    // The save changed the data version; taking over the new one marks the adjusted sums as
    // current, so that billSums does not count again.
    m_bill->version = Qpblok.dataVersion();
}

// Writes the sums of the lines into the bill's header and posts it. In postLine this happens
// inside the line's transaction; after a deletion it is called from afterDelete, once lineSaved
// has adjusted the sums.
void Dm1Retail::Qpblok_total()
{
    if (!hasRows(Qdok3))
        return;
    const BillSums& sums = billSums();
    // Copied out of the reference first, because editing and posting the header runs handlers that
    // could replace the kept sums.
    const Currency iznos2 = sums.iznos2, iznos3 = sums.iznos3, popust = sums.popust;
    const std::array<qint64, 4> groups = sums.groups;
    auto units = [](qint64 v) { return Currency::fromUnits(v); };
    // The base of a whole-denar turnover at a rate, in whole denars.
    auto base = [](qint64 vk, qint64 rate) { return (Currency::fromUnits(vk * 100) / Currency::fromUnits(100 + rate)).roundToUnits(); };
    // The group number is the ddvt code of the lines: 1 is taxed at 18 percent, 2 at 5 and 3 at
    // 10. A turnover of 1180 in group 1 gives a base of 1000. Group 0 goes to osn0 whole, with no
    // tax.
    const qint64 osn1 = base(groups[1], 18);
    const qint64 osn2 = base(groups[2], 5);
    const qint64 osn5 = base(groups[3], 10);
    Query& h = Qdok3;
    if (!startEdit(h))
        return;
    F(h, "vkupno1")->setAsCurrency(units(iznos2.roundToUnits()));
    F(h, "vkupno2")->setAsCurrency(units(iznos3.roundToUnits()));
    F(h, "popust")->setAsCurrency(units(popust.roundToUnits()));
    F(h, "osn0")->setAsCurrency(units(groups[0]));
    F(h, "vk1")->setAsCurrency(units(groups[1]));
    F(h, "vk2")->setAsCurrency(units(groups[2]));
    F(h, "vk5")->setAsCurrency(units(groups[3]));
    F(h, "osn1")->setAsCurrency(units(osn1));
    F(h, "osn2")->setAsCurrency(units(osn2));
    F(h, "osn5")->setAsCurrency(units(osn5));
    // The tax is what remains after the rounded base, so base and tax add up to the turnover
    // exactly: 100 at 5 percent splits into 95 and 5.
    F(h, "ddv1")->setAsCurrency(units(groups[1] - osn1));
    F(h, "ddv2")->setAsCurrency(units(groups[2] - osn2));
    F(h, "ddv5")->setAsCurrency(units(groups[3] - osn5));
    h.post();
    const QString vidKart = F(h, "vid_kart")->asString();
    const int brojKart = F(h, "broj_kart")->asInteger();
    // Called after the header is posted, so the new totals are already written when the card's
    // turnover is dealt with.
    if (m_clients.clientFlag(QStringLiteral("ima_kart")) == 1 && !vidKart.isEmpty() && brojKart > 0 && cardTurnover)
        cardTurnover(vidKart, brojKart);
}

} // namespace kovra::retail
