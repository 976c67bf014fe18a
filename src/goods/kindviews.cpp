/*
 * Works out which grid columns, controls and tabs a window shows for a document kind, and applies
 * the result. The view functions touch no widget: they fill a KindView from the kind code and the
 * flags, and applyKindView then looks the widgets up by name and sets them. What a view doesn't
 * mention keeps its present state on the window. A later assignment to the same column or page
 * replaces an earlier one, so the order of statements in a view function is part of its rules.
 */
#include "goods/kindviews.h"

#include "ui/dbgrid.h"

#include <QTabWidget>

#include <initializer_list>

namespace kovra::goods {

namespace {

void columns(KindView& v, std::initializer_list<int> list, bool on)
{
    for (int c : list)
        v.columns[c] = on;
}

void columnRange(KindView& v, int from, int to, bool on)
{
    for (int c = from; c <= to; ++c)
        v.columns[c] = on;
}

void controls(KindView& v, std::initializer_list<const char*> names, bool on)
{
    for (const char* n : names)
        v.visible[QLatin1String(n)] = on;
}

// A hidden page never becomes current. If several shown pages ask for it, the last call wins.
void page(KindView& v, int index, bool on, bool makeCurrent = false)
{
    v.pages[index] = on;
    if (on && makeCurrent)
        v.currentPage = index;
}

} // namespace

bool occursWithin(const QString& kind, const char* list)
{
    // A plain, case-sensitive substring test on the whole list, so "isk" is found in "isk#povK".
    // The empty kind is excluded first because every string contains the empty one.
    return !kind.isEmpty() && QString::fromLatin1(list).contains(kind);
}

int KindViewInputs::flag(const char* name) const
{
    const auto it = flags.find(QLatin1String(name));
    // A flag that was not supplied counts as 0, which the views read as off.
    return it == flags.end() ? 0 : it->second;
}

KindView incomingView(const KindViewInputs& in)
{
    KindView v;
    const QString& k = in.dok;
    const bool invoice = occursWithin(k, "prd#povd#uvoz#fnzd");
    const bool second = occursWithin(k, "pr2d");
    const bool buyOff = occursWithin(k, "otkb");
    const bool production = occursWithin(k, "prp#pri");
    const bool shop = in.warehouseVid == QLatin1String("P");
    const bool discounts = in.imarabat == 1 && in.flag("f2") == 1;
    const bool lohn = k == QLatin1String("prlon") || in.flag("f_lon") == 1;
    const bool workOrder = production || (lohn && occursWithin(k, "fink#prd#povd"));

    v.columns[3] = in.imaopis == 1;
    // Column 3 takes over the width of column 2 when the view is applied.
    v.widthFrom[3] = 2;
    columns(v, {5, 28, 29}, in.f_lot == 1);
    columns(v, {6, 7, 8, 23}, false);
    columns(v, {9, 10}, true);
    columns(v, {11, 12}, discounts);
    // krcen needs this column even without discounts, because its price levelling reads rabatp2
    // from column 15.
    v.columns[15] = discounts || k == QLatin1String("krcen");
    columns(v, {13, 14}, in.flag("f1") == 1);
    v.columns[16] = in.flag("f3") == 1;
    columns(v, {17, 18}, in.flag("f4") == 1);
    v.columns[19] = in.flag("f6") == 1;
    v.columns[20] = in.flag("f5") == 1;
    columns(v, {21, 22}, in.poz == 1);
    columns(v, {26, 27}, lohn);
    columns(v, {24, 25}, k == QLatin1String("prp"));
    columns(v, {30, 31}, in.flag("f10") == 1);
    // Must follow the general rules, since it overrides them: quantity columns 9 and 10 go off,
    // and exactly one of 23 (shop) and 14 (any other warehouse) is shown.
    if (occursWithin(k, "fink")) {
        columns(v, {9, 10}, false);
        v.columns[23] = shop;
        v.columns[14] = !shop;
    }
    // Hides the whole price block whatever the flags above decided. The f10 test comes after it so
    // that column 20 can still be shown.
    if (in.f_mag1)
        columnRange(v, 11, 20, false);
    if (in.flag("f10") == 1)
        v.columns[20] = true;
    const bool foreign = k == QLatin1String("uvoz");
    // Titles are set for both cases, so a window that showed uvoz before gets the ordinary titles
    // back.
    v.titles[13] = foreign ? QStringLiteral("Цена дев.") : QStringLiteral("Цена без ддв");
    v.titles[14] = foreign ? QStringLiteral("Износ дев.") : QStringLiteral("Изн.без ддв");

    controls(v, {"Label8", "DBEdit4", "DBCheckBox1", "DBCheckBox28", "DBCheckBox24"}, invoice || second || buyOff);
    v.captions[QStringLiteral("Label8")] = buyOff ? QStringLiteral("Изјава") : QStringLiteral("Фактура");
    controls(v, {"Label9", "DBEdit5", "Label7", "DBEdit3"}, invoice);
    controls(v, {"Label282", "DBEdit67"}, invoice || second);
    controls(v, {"Label13", "DBEdit8"}, workOrder);
    page(v, 12, workOrder);
    controls(v, {"Label11", "Button2", "DBEdit7", "Edit70", "Label421", "Label461"}, shop);
    controls(v, {"Label55", "DBEdit20"}, discounts);
    page(v, 1, k == QLatin1String("prp"), true);
    page(v, 3, k == QLatin1String("uvoz"), true);
    page(v, 13, k == QLatin1String("otkb"));
    controls(v, {"Label420"}, in.f_lot == 1 && k == QLatin1String("popis"));
    v.enabled[QStringLiteral("Label213")] = in.f_lot == 1;
    controls(v, {"Label250"}, k == QLatin1String("popis"));
    // Tests the header's kind, not the `dok` that the other rules use.
    controls(v, {"Label317", "Label316"}, in.headerDok == QLatin1String("popis") && !shop);
    controls(v, {"CheckBox98"}, k == QLatin1String("prd"));
    controls(v, {"Panel13"}, k == QLatin1String("tpop"));
    return v;
}

KindView outgoingView(const KindViewInputs& in)
{
    KindView v;
    const QString& k = in.dok;
    namespace pg = outgoingpage;
    page(v, pg::Links, false);
    page(v, pg::Orders, false);
    page(v, pg::Reservations, in.rezerv == 1);
    const bool invoice = occursWithin(k, "isk#povK#OdKns#izvoz#fnod#avf#islon#rshd#knod#fnzdi#is2k#crdnt#dbtnt#islon#");
    const bool second = occursWithin(k, "is2k");
    const bool advance = occursWithin(k, "avf");
    const bool transport = occursWithin(k, "trsp1#trsp2");
    const bool consignment = occursWithin(k, "isKns#OdKns");
    // Defined by exclusion, so a kind in none of the lists, the empty one included, counts as
    // domestic.
    const bool domestic = !occursWithin(k, "izvoz#trsp2#crdnt#dbtnt#");
    const bool discounts = in.flag("f2") == 1 && in.imarabat == 1;
    // The kind alone is not enough: the fiscal controls also need a non-empty vidfisk.
    const bool fiscal = occursWithin(k, "isk#povK#DP#is2k#fnod#avf") && !in.vidfisk.isEmpty();
    const bool lohn = k == QLatin1String("islon") || in.flag("f_lon") == 1;
    const bool partnerKind = in.flag("f_firma") == 1;
    const bool workOrder = occursWithin(k, "trbp#ii#pvpro") || (lohn && occursWithin(k, "isk#povK"));
    const bool finalInvoice = occursWithin(k, "fini");

    v.columns[3] = in.imaopis == 1 || transport;
    v.widthFrom[3] = 2;
    // Set only for transport kinds; for the others column 4 is left as the window has it.
    if (transport)
        v.columns[4] = true;
    columns(v, {5, 29}, in.f_lot == 1);
    columns(v, {6, 7, 8}, false);
    // Column 30 stands in for 9 and 10 on a fini document, so the two groups never show together.
    columns(v, {9, 10}, !finalInvoice);
    v.columns[30] = finalInvoice;
    columns(v, {11, 12}, in.f10);
    // Columns 13 and 14 need a domestic kind as well as discounts, while column 17 follows
    // discounts alone.
    columns(v, {13, 14}, discounts && domestic);
    v.columns[17] = discounts;
    columns(v, {15, 16}, in.flag("f1") == 1);
    columns(v, {19, 20}, in.flag("f7") == 1);
    v.columns[18] = in.flag("f3") == 1;
    columns(v, {21, 22}, in.flag("f4") == 1);
    columns(v, {23, 24}, in.poz == 1);
    columns(v, {25, 26}, occursWithin(k, "trbp#pvpro"));
    columns(v, {27, 28}, lohn || transport);
    if (transport) {
        v.titles[27] = QStringLiteral("Налог");
        v.titles[28] = QStringLiteral("Налог");
    }
    v.titles[15] = domestic ? QStringLiteral("Цена без ддв") : QStringLiteral("Цена девизи");
    v.titles[16] = domestic ? QStringLiteral("Износ без ддв") : QStringLiteral("Износ девизи");

    controls(v, {"Label39", "Label40", "DBEdit10", "Edit6"}, invoice || consignment || second || partnerKind);
    controls(v,
             {"Label41", "Label42", "DBEdit11", "DBEdit48", "DBEdit12", "Label86", "DBCheckBox4", "DBCheckBox6",
              "DBCheckBox7", "DBCheckBox8", "DBCheckBox22", "DBEdit62", "Button7"},
             invoice);
    controls(v, {"Label43", "DBEdit13"}, invoice || consignment || second);
    controls(v, {"Button47", "DBCheckBox16"}, fiscal);
    controls(v, {"Label44", "DBEdit14", "Label199", "DBEdit51", "DBLookupComboBox2"}, workOrder);
    controls(v, {"Label47", "DBEdit17", "DBLookupComboBox1", "DBText157", "Label46", "DBEdit16", "Button5"},
             in.flag("f7") == 1);
    controls(v, {"Label56", "DBEdit21"}, discounts);
    controls(v, {"Label184", "DBEdit46"}, advance);
    controls(v, {"Label375"}, lohn || transport);
    controls(v, {"Label345", "DBEdit75"}, in.partnerHasUnits);
    controls(v, {"Label433", "DBEdit79"}, k == QLatin1String("DP"));
    controls(v, {"Label497", "Edit85"}, k == QLatin1String("pprm2"));
    controls(v, {"CheckBox99"}, k == QLatin1String("isk") || k == QLatin1String("is2k"));
    controls(v, {"Button281"}, in.imaopis == 1);
    v.enabled[QStringLiteral("Button143")] = k != QLatin1String("isMP");
    // The order of these calls settles which tab is in front. An isk with f_lon = 1 and
    // faktura_vid = 7 shows Export without selecting it, then shows and selects Forwarding.
    page(v, pg::Production, occursWithin(k, "trbp#pvpro"), true);
    page(v, pg::Export, !domestic || lohn, k != QLatin1String("isk"));
    page(v, pg::Lot, in.f_lot == 1);
    page(v, pg::Forwarding, k == QLatin1String("isk") && (in.faktura_vid == 7 || in.faktura_vid2 == 7), true);
    return v;
}

KindView retailBillView(int imaopis)
{
    KindView v;
    v.columns[2] = imaopis == 1;
    v.widthFrom[2] = 1;
    return v;
}

KindView ordersView(const QString& k, bool hideKol1, bool hideKol2, int servicePage)
{
    KindView v;
    // A negative servicePage leaves the tabs alone; otherwise the page is shown for srvs only and
    // brought to the front.
    if (servicePage >= 0)
        page(v, servicePage, k == QLatin1String("srvs"), true);
    const bool priced = occursWithin(k, "prof#pon#rez#pork#poen#prinv#poren#pord#tend#srvs");
    const bool workOrderKind = occursWithin(k, "poren#pord#plpor");
    const bool plan = k == QLatin1String("plpor");
    v.titles[8] = QStringLiteral("Цена без ддв");
    v.titles[9] = QStringLiteral("Износ без ддв");
    controls(v, {"Label177", "DBEdit43"}, priced);
    v.columns[14] = !k.isEmpty() && QStringLiteral("pord").startsWith(k);
    columnRange(v, 5, 13, priced);
    // srvs is one of the priced kinds, so this has to come after the range above to take 6 to 11
    // out again.
    if (k == QLatin1String("srvs"))
        columnRange(v, 6, 11, false);
    columnRange(v, 21, 32, workOrderKind);
    columnRange(v, 15, 20, plan);
    if (plan) {
        columns(v, {6, 7, 10, 11, 12, 13}, false);
        columns(v, {8, 9}, true);
    }
    controls(v, {"DBLookupComboBox4"}, plan);
    v.enabled[QStringLiteral("Button181")] = plan;
    // Turns 23 and 24 back on after the 21 to 32 range was switched off for kinds that are not
    // work orders.
    if (occursWithin(k, "pormp#rez"))
        columns(v, {23, 24}, true);
    if (occursWithin(k, "poen#poren#prinv")) {
        columns(v, {6, 7, 11, 12, 13}, false);
        if (k == QLatin1String("poren"))
            v.columns[10] = false;
        // Replaces the default titles set above, as these kinds are priced in foreign currency.
        v.titles[8] = QStringLiteral("Цена девизи");
        v.titles[9] = QStringLiteral("Износ девизи");
        v.pages[2] = true;
        v.currentPage = 2;
    }
    if (workOrderKind) {
        // The ranges overlap at 14 to 17, and there hideKol2 decides because it is written second.
        // With hideKol1 false and hideKol2 true, columns 3 to 13 show, except 6 and 7, and 14 to
        // 32 are hidden.
        columnRange(v, 3, 17, !hideKol1);
        columnRange(v, 14, 32, !hideKol2);
        v.columns[18] = !hideKol2;
        columns(v, {6, 7}, false);
    }
    // Written last so that column 4 stays visible even when hideKol1 hides its range.
    v.columns[4] = true;
    v.captions[QStringLiteral("Label237")] = k == QLatin1String("tend") ? QStringLiteral("Тендер бр.")
                                                                        : QStringLiteral("Раб.налог");
    return v;
}

KindView financialEntryView(int vid)
{
    KindView v;
    // Entry kind 9 hides these columns; any other value shows them again.
    columns(v, {1, 6, 7, 8, 9}, vid != 9);
    return v;
}

void applyKindView(QWidget* window, const QString& grid, const QString& pages, const KindView& view)
{
    if (!window)
        return;
    if (auto* g = window->findChild<ui::DBGrid*>(grid)) {
        const int defined = g->columnCountDefined();
        // Indexes beyond the grid's defined columns are skipped, so a view may name more columns
        // than a grid has.
        for (const auto& [col, on] : view.columns)
            if (col < defined)
                g->column(col).setVisible(on);
        for (const auto& [col, title] : view.titles)
            if (col < defined)
                g->column(col).setTitle(title);
        // The source width is read from the grid at this moment, so the copy follows a width
        // changed earlier.
        for (const auto& [col, from] : view.widthFrom)
            if (col < defined && from < defined)
                g->column(col).setWidth(g->column(from).width);
        // Called once, after visibility, titles and widths are all in place.
        g->columnsChanged();
    }
    // A name the window doesn't have is skipped, here and in the next two loops, so one view can
    // serve windows with different controls.
    for (const auto& [name, on] : view.visible)
        if (auto* w = window->findChild<QWidget*>(name))
            w->setVisible(on);
    for (const auto& [name, on] : view.enabled)
        if (auto* w = window->findChild<QWidget*>(name))
            w->setEnabled(on);
    // Set through the "text" property, which works for labels, edits and buttons alike without
    // knowing the class.
    for (const auto& [name, text] : view.captions)
        if (auto* w = window->findChild<QWidget*>(name))
            w->setProperty("text", text);
    if (auto* t = window->findChild<QTabWidget*>(pages)) {
        for (const auto& [index, on] : view.pages)
            if (index < t->count())
                t->setTabVisible(index, on);
        // Selected after the tabs' visibility is set, because hiding the current tab makes Qt move
        // to another one. A negative currentPage keeps the user's tab.
        if (view.currentPage >= 0 && view.currentPage < t->count())
            t->setCurrentIndex(view.currentPage);
    }
}

} // namespace kovra::goods
