// The incoming lines on DM1's Qvlez2: item entry, the defaults and carried
// values of a new line, normalised codes, the price chain bound to the
// selected field, the calculated fields, saving with the stock queue, the
// line guards, and writing the pending lines under the header's lock.

#include "data/fields.h"
#include "goods/dm1_goods.h"
#include "goods/items/pricelines_p.h"

#include "data/editcontext.h"
#include "data/sql.h"
#include "data/transaction.h"
#include "data/transactionend.h"
#include "goods/receipt/incoming_lines.h"
#include "shell/clients.h"
#include "shell/dm1shell.h"

#include <QScopedValueRollback>

#include <algorithm>

namespace kovra::goods {

using core::Currency;
using data::Dataset;
using data::Field;
using data::FieldSelection;
using data::FieldType;
using data::Sql;
using data::F;
using data::normalised;
using data::putChanged;
using detail::readPriceLine;
using data::text;
using detail::writePriceLine;

namespace {

// Carries an incoming line from the first typed value to the database. A value set in the selected
// field runs one price rule, which rewrites the rest of the line with no field selected, so that
// rules do not set each other off. Posting works out the stored amounts and queues the item for
// stock, and applyIncomingLines later writes the pending lines in one transaction behind the
// document guard. A posted line leaves its discounts and lot in prenrabat, prenrabat2, prenlot and
// prenec for the next new one, and incomingRunning is told of edits, posts and writes to keep its
// totals.
struct PriceField {
    const char* name;
    int column;
};

// Pairs a field with the column number that applyPriceRule works by. A field added here gets its
// change handler in setUpIncomingLines without further code.
const PriceField kPriceFields[] = {
    {"kol0", ColKol0},       {"cena0", ColCena0},     {"rabatp", ColRabatp}, {"cena01", ColCena01},
    {"iznos01", ColIznos01}, {"rabatp2", ColRabatp2}, {"ddvp", ColDdvp},     {"cena02", ColCena02},
    {"iznos02", ColIznos02}, {"staracena", ColStaracena},
};

using data::amount;

// A closed or empty dataset reads as 0, so callers can ask for a switch without testing the
// dataset first.
int flag(const Dataset& ds, const char* name)
{
    return ds.isActive() && !ds.isEmpty() ? F(ds, name)->asInteger() : 0;
}

// The item's price of group `group` ("0" to "5"); 0 for any other group.
Currency itemPrice(const Dataset& item, const QString& group)
{
    if (group.size() != 1 || group[0] < u'0' || group[0] > u'5')
        return {};
    // Group "3" reads the field cena3. The temporary text lives until the call ends, which is long
    // enough for the lookup by name.
    return amount(item, QStringLiteral("cena%1").arg(group).toLatin1().constData());
}

const QString kVatRefused = QStringLiteral("Процентот на ДДВ мора да биде поголем од -100");

} // namespace

// Binds the line's handlers. The ones that run before a change ask DaliMatVlez first, so a locked
// document refuses the change before an item is queued or a deletion noted.
void Dm1Goods::setUpIncomingLines()
{
    Qvlez2.setApplyEvery(0);   // the post counter below writes, under the header's lock
    for (const PriceField& p : kPriceFields) {
        Field* field = Qvlez2.addDataField(QLatin1String(p.name), FieldType::Currency);
        field->onChange = [this, column = p.column](Field& f) {
            // A value set by code in a field that is not selected runs no rule. Without this test
            // the values a rule writes would start further rules and overwrite what the user
            // typed.
            if (data::isSelected(f))
                runPriceRule(column);
        };
        // A VAT factor of 0 or below divides by nothing: refused, the line keeps its values.
        if (p.column == ColDdvp)
            field->onValidate = [](Field& f) {
                // At -99 the factor is 0.01 and still divides; at -100 it would be 0. An empty
                // percentage passes.
                if (!f.isNull() && f.asCurrency() <= Currency::fromUnits(-100))
                    throw core::KovraError(kVatRefused);
            };
    }
    // Unlike the price fields above, this runs whether or not cena3 is selected, and it writes
    // back iznos3 alone.
    Qvlez2.addDataField(QStringLiteral("cena3"), FieldType::Currency)->onChange = [this](Field& f) {
        Dataset& ds = *f.dataset();
        PriceLine l = readPriceLine(ds);
        retailPriceRule(l, priceContext());
        putChanged(ds, "iznos3", l.iznos3);
    };
    Qvlez2.addDataField(QStringLiteral("itemno"), FieldType::String, 20)->onChange = [this](Field& f) {
        Qvlez2itemnoChange(f);
    };
    // Items with sbkol at 1 take their quantity from the count: 7 in kol_sb sets kol0 to 7.
    Qvlez2.addDataField(QStringLiteral("kol_sb"), FieldType::Integer)->onChange = [this](Field& f) {
        if (flag(Qparts, "sbkol") == 1)
            F(*f.dataset(), "kol0")->setAsCurrency(Currency::fromUnits(f.asInteger()));
    };
    const std::pair<const char*, int> codes[] = {{"lot", 20}, {"ec", 12},     {"fa", 20},   {"icolor", 4},
                                                 {"isize", 10}, {"model2", 15}, {"poz1", 15}, {"poz2", 15}};
    for (const auto& [name, size] : codes)
        Qvlez2.addDataField(QLatin1String(name), FieldType::String, size)->onChange = [](Field& f) { normalised(f); };

    Qvlez2.addCalculatedField(QStringLiteral("opis2"), FieldType::String, 500);
    for (const char* name : {"razcena", "raziznos", "razproc", "tez", "m3"})
        Qvlez2.addCalculatedField(QLatin1String(name), FieldType::Currency);
    Qvlez2.addCalculatedField(QStringLiteral("test_razlika"), FieldType::Integer);
    Qvlez2.addCalculatedField(QStringLiteral("nabcena"), FieldType::LargeInt);
    Qvlez2.addCalculatedField(QStringLiteral("prazlika"), FieldType::LargeInt);
    Qvlez2.onCalcFields = [this](Dataset& ds) { Qvlez2CalcFields(ds); };

    Qvlez2.onNewRecord = [this](Dataset& ds) { Qvlez2NewRecord(ds); };
    Qvlez2.beforeInsert = [this](Dataset& ds) {
        if (DaliMatVlez())
            ds.abortSilently();
        incomingRunning.leaving(false, incomingBulk());
    };
    Qvlez2.beforeEdit = [this](Dataset& ds) {
        if (DaliMatVlez())
            ds.abortSilently();
        // the item before the edit: a changed item rebuilds the old one's stock too
        queueLineItem(F(ds, "itemno")->asString());
        incomingRunning.leaving(true, incomingBulk());
    };
    Qvlez2.beforeDelete = [this](Dataset& ds) {
        if (DaliMatVlez())
            ds.abortSilently();
        queueLineItem(F(ds, "itemno")->asString());
        // A line that was not saved yet has no iddok2 and so no serial or colour rows. The ids
        // kept here tell applyIncomingLines whose rows to delete.
        if (!F(ds, "iddok2")->isNull())
            m_deletedLines.push_back(F(ds, "iddok2")->asLargeInt());
        incomingRunning.leaving(true, incomingBulk());
    };
    // A deletion is written at once instead of waiting for the post counter, and incomingLineSaved
    // follows when it is in the database.
    Qvlez2.afterDelete = [this](Dataset&) {
        incomingRunning.saved(true);
        applyIncomingLines();
        incomingLineSaved();
    };
    Qvlez2.beforePost = [this](Dataset& ds) { Qvlez2BeforePost(ds); };
    Qvlez2.afterPost = [this](Dataset& ds) { Qvlez2AfterPost(ds); };
    Qvlez2.afterScroll = [this](Dataset&) {
        // Skipped while bez_refresh is set, so moving through many lines does not redraw the
        // colour and size view for each.
        if (bez_refresh == 0 && colorSizeShown)
            colorSizeShown();
    };
    // Also when the list moves to another document: the header closes and
    // its lines close with it.
    Qvlez2.beforeClose = [this](Dataset&) { applyIncomingLines(); };
    // And when the header is read again without closing (its refresh).
    Qvlez2.applyBeforeMasterMove = [this](data::Query&) { applyIncomingLines(); };

    Qnabprod.setConnection(&m_conn);
    Qnabprod.setObjectName(QStringLiteral("Qnabprod"));
    // Newest purchases first, leaving out lines without quantity or price; the item handler reads
    // the first row.
    Qnabprod.setSql(QStringList{"select b.data, a.cena2 from dok2 a", "join dok1 b on (b.dokbroj1=a.dokbroj1)",
                                "where (b.kcg=:kcg) and (b.firma=:firma) and ((b.dok=:dok1) or (b.dok=:dok2))"
                                " and (a.itemno=:itemno) and (a.kol_iz+a.kol_vl<>0) and (a.cena2>0)",
                                "order by b.data desc", "limit 2"});
    Qnabprod.setReadOnly(true);
    Qimazaliha1.setConnection(&m_conn);
    Qimazaliha1.setObjectName(QStringLiteral("Qimazaliha1"));
    Qimazaliha1.setSql(QStringList{"select * from zaliha", "where (kcgmi=:kcgmi)"});
    Qimazaliha1.setReadOnly(true);
}

// Read afresh for each rule, so a changed discount or fl2 on the header counts from the next value
// typed. Closed datasets give empty texts and zeros.
PriceContext Dm1Goods::priceContext()
{
    PriceContext c;
    c.dok = text(Qdok_vl, "dok");
    c.mag = text(Qvlez1, "mag");
    c.magVid = text(QMag_vl, "vid");
    c.fl2 = flag(Qvlez1, "fl2");
    c.grabat = amount(Qvlez1, "grabat");
    c.dol = flag(Qdok_vl, "dol");
    return c;
}

void Dm1Goods::runPriceRule(int column)
{
    Dataset& ds = Qvlez2;
    // The rule works on a copy of the whole line, and the result goes back in one step, so it does
    // not see a half-changed line.
    PriceLine l = readPriceLine(ds);
    applyPriceRule(column, l, priceContext());
    // The rule's writes start no rule: no field is selected while they go in.
    FieldSelection none(ds, {});
    writePriceLine(ds, l);
}

// Queues the item under the header's store, where its stock has to be worked out again.
void Dm1Goods::queueLineItem(const QString& itemno)
{
    dodaj_nesred(text(Qvlez1, "mag"), itemno, flag(QMag_vl, "f_brzo"));
}

// Fills a line from its item: description, VAT, then prices. The last purchase price comes first,
// the list price of group cgv2 is the fallback, and the retail or f10 branch at the end has the
// last word on cena3. No field is selected meanwhile, so the price rules stay quiet.
void Dm1Goods::Qvlez2itemnoChange(Field& f)
{
    if (normalised(f))
        return;   // the handler ran again on the search form
    Dataset& ds = *f.dataset();
    FieldSelection none(ds, {});
    const data::Session s = m_shell.scope();
    const QString itemno = f.asString();
    F(ds, "citemno")->setAsString(s.citemno(itemno));
    const QString cgrupa = text(QMag_vl, "cgrupa");
    const QString cgv2 = text(QMag_vl, "cgv2");
    const QString vid = text(QMag_vl, "vid");
    const QString dok = text(Qdok_vl, "dok");
    const int f10 = flag(Qdok_vl, "f10");
    const QString mag = text(Qvlez1, "mag");
    // The item as read for this document (kept until another document or
    // a write of items), then checked with the not-found message.
    if (!itemno.isEmpty())
        openParts(itemno);
    // An item not found clears the description and stops; the other fields of the line keep their
    // values.
    if (postaviItemno(itemno, 1) != 1) {
        F(ds, "opis_item")->setAsString(QString());
        if (colorSizeShown)
            colorSizeShown();
        return;
    }
    F(ds, "opis_item")->setAsString(text(Qparts, "opis_item"));
    F(ds, "em")->setAsString(text(Qparts, "em"));
    // The kind otkb, the partner on the header or the client itself can each make the line free of
    // VAT.
    const bool vatFree = dok == u"otkb" || flag(Qvlez1, "neddv") == 1 || m_clients.clientFlag(QStringLiteral("neddv")) == 1;
    F(ds, "ddvt")->setValue(vatFree ? QVariant(0) : F(Qparts, "ddvt")->value());
    F(ds, "ddvp")->setAsCurrency(vatFree ? Currency() : amount(Qparts, "ddvp"));
    F(ds, "ctarifa")->setAsString(text(Qparts, "ctarifa"));

    const Currency zero;
    Currency base = itemPrice(Qparts, cgrupa);
    // With f10 set, an empty group price falls back to cena1, except for group "0", where zero is
    // kept.
    if (base == zero && f10 == 1 && cgrupa != u"0")
        base = amount(Qparts, "cena1");
    const Currency hundred = Currency::fromUnits(100);
    // The price without VAT of a price with VAT, V forced to 1 when asked.
    auto fromGross = [&](Currency gross, bool noVat) {
        const Currency vat = flag(Qvlez1, "fl2") == 1 || noVat ? zero : F(ds, "ddvp")->asCurrency();
        F(ds, "cena02")->setAsCurrency(gross);
        F(ds, "iznos02")->setAsCurrency(gross * F(ds, "kol0")->asCurrency());
        // A price of 118 with 18 percent VAT gives 118 * 100 / 118 = 100 in cena01. With fl2 at 1
        // or noVat set the VAT counts as 0, and cena01 equals the gross price.
        F(ds, "cena01")->setAsCurrency(scaled(gross, hundred, hundred + vat));
    };
    Currency last;
    const int firma = flag(Qvlez1, "firma");
    // Needs both the poslednaCena switch and a partner on the header, as the last price is looked
    // up per partner.
    if (poslednaCena && firma > 0) {
        Qnabprod.close();
        Qnabprod.setParam(QStringLiteral("kcg"), s.kcg());
        Qnabprod.setParam(QStringLiteral("firma"), firma);
        Qnabprod.setParam(QStringLiteral("dok1"), QStringLiteral("prd"));
        Qnabprod.setParam(QStringLiteral("dok2"), QStringLiteral("prd"));
        Qnabprod.setParam(QStringLiteral("itemno"), itemno);
        Qnabprod.open();
        if (amount(Qnabprod, "cena2") > zero)
            last = amount(Qnabprod, "cena2");
        if (last > zero)
            fromGross(last, false);
    }
    if (last == zero && cgv2.size() == 1 && cgv2[0] >= u'1' && cgv2[0] <= u'5') {
        const Currency list = itemPrice(Qparts, cgv2);
        // The list price goes into cena0 even when it is zero; the gross and net prices are
        // touched only for a positive one.
        F(ds, "cena0")->setAsCurrency(list);
        if (list > zero) {
            fromGross(list, dok == u"prp");
            if (mag.startsWith(u'P'))
                F(ds, "cena3")->setAsCurrency(list);
        }
    }
    if (vid == u"M" && cgrupa == u"0")
        F(ds, "cena01")->setAsCurrency(base);
    if (vid == u"P" || f10 == 1) {
        if (dok == u"krcen") {
            Qimazaliha1.close();
            Qimazaliha1.setParam(QStringLiteral("kcgmi"), s.kcgmi(mag, itemno));
            Qimazaliha1.open();
            // For krcen the line covers the stock on hand, and a negative stock such as -3 counts
            // as 0.
            F(ds, "kol0")->setAsCurrency(std::max(amount(Qimazaliha1, "kolicina"), zero));
        }
        F(ds, "staracena")->setAsCurrency(base);
        // Set after kol0 because its handler works out iznos3 from the line as it then stands. It
        // replaces a cena3 taken from the list price above.
        F(ds, "cena3")->setAsCurrency(base);
    }
    if (colorSizeShown)
        colorSizeShown();
}

// The discounts carried from the last posted line go in without a selected field, so no price rule
// runs on the still empty line.
void Dm1Goods::Qvlez2NewRecord(Dataset& ds)
{
    FieldSelection none(ds, {});
    const data::Session s = m_shell.scope();
    F(ds, "knig")->setAsInteger(s.knig);
    F(ds, "client")->setAsInteger(s.client);
    F(ds, "godina")->setAsInteger(s.godina);
    F(ds, "mag")->setAsString(text(QMag_vl, "mag"));
    F(ds, "dok")->setAsString(text(Qdok_vl, "dok"));
    F(ds, "dokbroj1")->setAsString(text(Qvlez1, "dokbroj1"));
    F(ds, "rabatp")->setAsCurrency(prenrabat);
    F(ds, "rabatp2")->setAsCurrency(prenrabat2);
    if (flag(QMag_vl, "f_lot") != 1)
        return;
    // The lot is taken from the previous line if there is one, then from the header's orderno,
    // then from its ecd. The choice stays in prenlot for the following lines.
    if (prenlot.isEmpty())
        prenlot = text(Qvlez1, "orderno");
    // The header's query may lack ecd, so the field is looked for before it is read.
    if (prenlot.isEmpty() && Qvlez1.findField(QStringLiteral("ecd")))
        prenlot = text(Qvlez1, "ecd");
    if (!prenlot.isEmpty()) {
        F(ds, "lot")->setAsString(prenlot);
        F(ds, "ec")->setAsString(prenec);
    }
}

void Dm1Goods::Qvlez2CalcFields(Dataset& ds)
{
    // Worked out once after the post rather than after every value the save writes.
    if (m_savingIncomingLine)
        return;
    const QString opis = (F(ds, "opis_item")->asString() + u' ' + F(ds, "opis")->asString()).trimmed();
    const QString lot = F(ds, "lot")->asString();
    // A description "Cement" with lot "L7" shows as "Cement [L7]"; without a lot the brackets are
    // left out.
    F(ds, "opis2")->setAsString(lot.isEmpty() ? opis : (opis + QStringLiteral(" [") + lot + u']').trimmed());

    const Currency zero;
    const Currency kol0 = F(ds, "kol0")->asCurrency();
    Currency raziznos, razcena, razproc;
    // The margin is worked out for stores whose code starts with P; elsewhere the three values are
    // zero. With iznos3 1180, izn_ddv3 180 and iznos1 800 raziznos is 200; at kol_vl 10 razcena is
    // 20, and razproc is 25. A zero quantity or cost skips its division.
    if (text(Qvlez1, "mag").startsWith(u'P')) {
        const Currency iznos1 = F(ds, "iznos1")->asCurrency();
        const Currency kolVl = F(ds, "kol_vl")->asCurrency();
        raziznos = F(ds, "iznos3")->asCurrency() - F(ds, "izn_ddv3")->asCurrency() - iznos1;
        if (kolVl != zero)
            razcena = raziznos / kolVl;
        if (iznos1 != zero)
            razproc = scaled(raziznos, Currency::fromUnits(100), iznos1);
    }
    F(ds, "raziznos")->setAsCurrency(raziznos);
    F(ds, "razcena")->setAsCurrency(razcena);
    F(ds, "razproc")->setAsCurrency(razproc);
    const Currency tezina = F(ds, "tezina")->asCurrency();
    // Without a unit weight the quantity itself stands as the weight.
    F(ds, "tez")->setAsCurrency(tezina > zero ? kol0 * tezina : kol0);
    // Divided by 1000 to go from dm3 to m3: 50 pieces of 20 give 1.
    F(ds, "m3")->setAsCurrency(scaled(kol0, F(ds, "dm3")->asCurrency(), Currency::fromUnits(1000)));
    F(ds, "test_razlika")->setAsInteger(mismatchCount(readPriceLine(ds), priceContext()));
    if (flag(Qdok_vl, "f10") == 1) {
        const qint64 nabcena = F(ds, "cena2")->asCurrency().roundToUnits();
        F(ds, "nabcena")->setAsLargeInt(nabcena);
        // A cost of 120 and a cena3 of 150 give 30 * 100 / 120 = 25. A cost that is not positive
        // sets no percentage, as it cannot be divided by.
        if (nabcena > 0)
            F(ds, "prazlika")->setAsLargeInt(
                scaled(F(ds, "cena3")->asCurrency() - Currency::fromUnits(nabcena), Currency::fromUnits(100),
                       Currency::fromUnits(nabcena))
                    .roundToUnits());
    }
}

// Gathers the entered and stored values, lets saveLine work out the amounts, and writes back those
// that changed. The item is queued at the end; beforeEdit has already queued the one the line held
// before.
void Dm1Goods::Qvlez2BeforePost(Dataset& ds)
{
    SavedLine l;
    const PriceLine p = readPriceLine(ds);
    takeEntered(l, p);
    // The row's present amounts are loaded first, so one that saveLine leaves alone is written
    // back as it was. This list and keptNames are matched by position and have to keep the same
    // order.
    Currency SavedLine::*const kept[] = {&SavedLine::cena1, &SavedLine::cena2, &SavedLine::iznos1, &SavedLine::iznos2,
                                         &SavedLine::izn_ddv3, &SavedLine::cena_m1, &SavedLine::dolguva_m1,
                                         &SavedLine::pobaruva_m1, &SavedLine::prenddv, &SavedLine::izn_ddv};
    const char* keptNames[] = {"cena1", "cena2", "iznos1", "iznos2", "izn_ddv3", "cena_m1",
                               "dolguva_m1", "pobaruva_m1", "prenddv", "izn_ddv"};
    for (size_t i = 0; i < std::size(kept); ++i)
        l.*kept[i] = F(ds, keptNames[i])->asCurrency();
    Dataset& tariffs = m_shell.Qddvt;
    if (!tariffs.isActive())
        tariffs.open();
    // The percentage comes from the tariff table by the line's ddvt and is kept apart from the
    // ddvp entered on the line.
    const QVariant percent = tariffs.lookup(QStringLiteral("ddvt"), F(ds, "ddvt")->value(), QStringLiteral("ddvp"));
    l.ddvpp = Currency::fromString(percent.toString());

    const PriceContext pc = priceContext();
    SaveContext c;
    c.dok = pc.dok;
    c.magVid = pc.magVid;
    c.fl2 = pc.fl2;
    c.grabat = pc.grabat;
    c.mat = flag(Qdok_vl, "mat");
    c.dol = pc.dol;
    c.pob = flag(Qdok_vl, "pob");
    c.flagimport = flagimport;
    saveLine(l, c);

    FieldSelection none(ds, {});
    // Holds Qvlez2CalcFields back during the writes, and is restored when the method ends, also by
    // an exception.
    const QScopedValueRollback saving(m_savingIncomingLine, true);
    const std::pair<const char*, Currency> written[] = {
        {"kol_vl", l.kol_vl},   {"kol_iz", l.kol_iz},     {"cena1", l.cena1},           {"cena2", l.cena2},
        {"iznos1", l.iznos1},   {"iznos2", l.iznos2},     {"izn_ddv", l.izn_ddv},       {"iznos3", l.iznos3},
        {"izn_ddv3", l.izn_ddv3}, {"prenddv", l.prenddv}, {"cena_m1", l.cena_m1},       {"dolguva_m1", l.dolguva_m1},
        {"pobaruva_m1", l.pobaruva_m1},
    };
    for (const auto& [name, value] : written)
        putChanged(ds, name, value);
    queueLineItem(F(ds, "itemno")->asString());
}

void Dm1Goods::Qvlez2AfterPost(Dataset& ds)
{
    incomingRunning.saved(false);
    // Counting from 0, the 26th post writes the pending lines and starts the count again. With the
    // client flag fl12 at 1 each post is written at once.
    if (++mpoVlez > 25 || m_clients.clientFlag(QStringLiteral("fl12")) == 1) {
        mpoVlez = 0;
        applyIncomingLines();
    }
    incomingLineSaved();
    // Kept for the next new line, which Qvlez2NewRecord fills from these values.
    prenrabat = F(ds, "rabatp")->asCurrency();
    prenrabat2 = F(ds, "rabatp2")->asCurrency();
    if (flag(QMag_vl, "f_lot") == 1) {
        prenlot = F(ds, "lot")->asString();
        prenec = F(ds, "ec")->asString();
    }
}

void Dm1Goods::applyIncomingLines()
{
    // Deleted lines not pending any more (their delete cancelled) keep
    // their serial and colour rows.
    if (!Qvlez2.isActive() || !Qvlez2.updatesPending()) {
        m_deletedLines.clear();
        return;
    }
    // Taken from the lines' own query, which still names the document they were read for when the
    // header is about to move.
    const QString dokbroj1 = Qvlez2.paramByName(QStringLiteral("dokbroj1")).value().toString();
    // Writing changes no value the running totals read.
    const bool runningHeld = incomingRunning.holds();
    try {
        // The guard, the deletion of dependent rows and the line updates share one transaction, so
        // a refusal or failure in one undoes the others.
        data::runTransaction(m_conn, [&](data::Connection& c) {
            // The year, the right and the header's posted mark read locked (a
            // posting of this document waits, and one posted meanwhile refuses
            // the lines), and another operator's document.
            guardDocumentWrite(c, documentWriteRule(GuardedTab::Incoming, dokbroj1), dokbroj1);
            for (qint64 id : m_deletedLines) {
                c.exec(Sql("delete from sbroevi where iddok2=?", {id}));
                c.exec(Sql("delete from sizeskol where iddok2=?", {id}));
            }
            Qvlez2.applyUpdates();
        });
    } catch (const core::KovraError&) {
        // The answers read earlier may be the reason for the failure, so the next check asks the
        // server again.
        forgetGuardReads();
        throw;
    }
    // Inside a larger unit, kept until it commits: run again, it deletes
    // their rows again.
    data::whenTransactionEnds(m_conn, [this](bool committed) {
        if (committed)
            m_deletedLines.clear();
    });
    incomingRunning.written(runningHeld);
}

// Appends the lines of another document one by one through the normal handlers, so items, stock
// queue and stored amounts are treated as for typed lines.
void Dm1Goods::pasteIncoming(const QString& source, bool fromOutgoing)
{
    if (source.isEmpty() || !Qvlez2.isActive())
        return;
    struct Copied {
        qint64 iddok2;
        QString itemno, opis;
        Currency cena0, kol0, cena01, iznos01, cena02, iznos02, cena3;
    };
    // The source is read to the end before the first append, so pasting a document into itself
    // copies its original lines and stops.
    std::vector<Copied> rows;
    {
        auto rs = m_conn.query(Sql("select iddok2, itemno, opis, cena0, kol0, cena01, iznos01, cena02, iznos02, cena3"
                                   " from dok2 where dokbroj1=? order by iddok2",
                                   {source}));
        while (rs.next())
            rows.push_back({rs.value(0).toLongLong(), rs.text(1), rs.text(2), rs.amount(3), rs.amount(4), rs.amount(5),
                            rs.amount(6), rs.amount(7), rs.amount(8), rs.amount(9)});
    }
    const bool serials = m_clients.clientFlag(QStringLiteral("ima_sb")) == 1;
    Dataset& ds = Qvlez2;
    for (const Copied& r : rows) {
        ds.append();
        // A refused insert ends the paste; lines posted before it stay.
        if (ds.lastOperationAborted())
            return;
        {
            FieldSelection none(ds, {});
            // The item comes first because its handler fills prices and description; the copied
            // cena0 and opis then replace what it set.
            F(ds, "itemno")->setAsString(r.itemno);
            F(ds, "cena0")->setAsCurrency(r.cena0);
            F(ds, "opis")->setAsString(r.opis);
        }
        {
            // as typed into the quantity column: only the quantity's rule runs
            FieldSelection typed(ds, QStringLiteral("kol0"));
            // Its rule works out the dependent prices, and the assignments below then put the
            // source's own figures over them.
            F(ds, "kol0")->setAsCurrency(r.kol0);
            F(ds, "cena01")->setAsCurrency(r.cena01);
            F(ds, "iznos01")->setAsCurrency(r.iznos01);
            F(ds, "cena02")->setAsCurrency(r.cena02);
            if (fromOutgoing)
                data::setSelectedField(ds, QStringLiteral("iznos02"));
            F(ds, "iznos02")->setAsCurrency(r.iznos02);
            F(ds, "cena3")->setAsCurrency(r.cena3);
        }
        ds.post();
        if (!serials)
            continue;
        // The new line has to be in the database before serial numbers can refer to its iddok2.
        applyIncomingLines();
        const QString dokbroj1 = F(ds, "dokbroj1")->asString();
        data::runTransaction(m_conn, [&](data::Connection& c) {
            // Serial rows are written directly and not as pending lines, so the document is
            // guarded again inside this transaction.
            guardDocumentWrite(c, documentWriteRule(GuardedTab::Incoming, dokbroj1), dokbroj1);
            // Copies the serials in their original order under the new document and line, leaving
            // out empty ones.
            c.exec(Sql("insert into sbroevi (dokbroj1, iddok2, sbroj, klasa, kolvl)"
                       " select ?, ?, sbroj, klasa, kolvl from sbroevi where (iddok2=?) and (sbroj<>'') order by idsbroevi",
                       {dokbroj1, F(ds, "iddok2")->asLargeInt(), r.iddok2}));
        });
    }
    // Writes what the post counter has not yet written, lines before header.
    applyPending({&Qvlez2, &Qvlez1});
}

} // namespace kovra::goods
