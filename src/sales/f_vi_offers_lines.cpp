// The offers tab's lines grid with its delivery plan, its sub-tabs around the
// current document (currency, additional data and renumbering, previous
// prices, buyer's orders, the web page's place) and its two pop-up menus.

#include "sales/f_vi_offers.h"

#include "data/editcontext.h"
#include "data/fields.h"
#include "goods/dm1_goods.h"
#include "goods/items/dm1_items.h"
#include "goods/kindviews.h"
#include "ledger/dm1_ledger.h"
#include "ledger/masters/lookups.h"
#include "sales/dm1_offers.h"
#include "shell/dm1shell.h"
#include "ui/dialogs.h"
#include "ui/form.h"
#include "ui/layout.h"

#include <QBoxLayout>
#include <QLabel>
#include <QStyle>
#include <QStatusBar>

#include <iterator>

namespace kovra::sales {

using core::Currency;
using data::hasRows;
using data::text;

namespace {

// A column's place in this table is its column number in the grid, counted from 0. The constants
// below, isFlagColumn and the switch in DBGrid64CellClick rely on those numbers, so a column
// inserted in the middle means renumbering all of them.
const ui::ColumnSpec kLineColumns[] = {
    {"baraj", "Барај", 70},
    {"itemno", "Артикал", 80},
    {"opis_item", "Опис", 200, true},
    {"opis", "Опис на производ/услуга", 150},
    {"kol0", "Количина", 70, false, QStringLiteral("#,##0.###")},
    {"em", "ед.м.", 40, true},
    {"cena0", "Зашт.мп.цена", 80, false, QStringLiteral("#,##0.00")},
    {"rabatp", "Раб%", 45},
    {"cena01", "Цена без ддв", 85, false, QStringLiteral("#,##0.00")},
    {"iznos01", "Износ без ддв", 90, true, QStringLiteral("#,##0.00")},
    {"rabatp2", "Раб%", 45},
    {"ddvp", "ддв%", 45, true, QStringLiteral("#,##0")},
    {"cena02", "Цена со ддв", 85, false, QStringLiteral("#,##0.00")},
    {"iznos02", "Износ со ддв", 90, false, QStringLiteral("#,##0.00")},
    {"model1", "Оригинален код", 90},
    {"staracena", "Залиха", 65, true, QStringLiteral("#,##0.###")},
    {"kol_rez", "Резервирано", 70, true, QStringLiteral("#,##0.###")},
    {"cena3", "За резерв", 65, true, QStringLiteral("#,##0.###")},
    {"kol_por", "За порачка", 70, false, QStringLiteral("#,##0.###")},
    {"nb2", "Фирма", 50},
    {"opis3", "Добавувач", 120, true},
    {"kol_p1", "1 испорака", 70, false, QStringLiteral("#,##0.###")},
    {"data_p1", "1 дата", 82},
    {"conf_p1", "Ok", 30, true},
    {"rec_p1", "fin", 30, true},
    {"kol_p2", "2 испорака", 70, false, QStringLiteral("#,##0.###")},
    {"data_p2", "2 дата", 82},
    {"conf_p2", "Ok", 30, true},
    {"rec_p2", "fin", 30, true},
    {"kol_p3", "3 испорака", 70, false, QStringLiteral("#,##0.###")},
    {"data_p3", "3 дата", 82},
    {"conf_p3", "Ok", 30, true},
    {"rec_p3", "fin", 30, true},
};
// Catches a column added or removed without kColumns, but not two columns that swapped places.
static_assert(std::size(kLineColumns) == OffersTab::kColumns);

// Zero-based places in kLineColumns: 4 is kol0 and 12 is cena02. Of the delivery columns, 22 is
// data_p1, while 29 is the quantity kol_p3.
constexpr int kQuantityColumn = 4;
constexpr int kGrossPriceColumn = 12;
constexpr int kFirstDelivery = 22;
constexpr int kThirdDelivery = 29;
// The flag cells a click toggles, with their fields.
bool isFlagColumn(int col) { return col == 23 || col == 24 || col == 27 || col == 28 || col == 31 || col == 32; }

// The captions become tabs in this order, and the pages are then looked up through the kSub
// constants, so both must keep the same order.
const char* const kSubTabCaptions[] = {"Дополнителни", "Претходни", "Девизен дел", "Порачки купувач", "web"};

} // namespace

// ---------------------------------------------------------------- lines grid

void OffersTab::buildLines()
{
    DBGrid64 = create<ui::DBGrid>("DBGrid64");
    DBGrid64->setDataSource(&m_offers.DQprof2);
    DBGrid64->addColumns(std::span(std::begin(kLineColumns), std::end(kLineColumns)));
    DBGrid64->setCopyOnShiftClick(true);
    // Image 0 is an empty icon and image 1 the check mark; DBGrid64DrawCell picks between them by
    // the flag's value.
    DBGrid64->setImageList({QIcon(), m_vi.style()->standardIcon(QStyle::SP_DialogApplyButton)});
    DBGrid64->onColEnter = [this] {
        // Keeps the query's selected field in step with the cell the operator is in.
        data::setSelectedField(m_offers.Qprof2, DBGrid64->column(DBGrid64->selectedColumn()).field);
    };
    DBGrid64->onColExit = [this] {
        // These rules apply only while CheckBox20 is ticked and there is a line to look at.
        if (!CheckBox20->isChecked() || !hasRows(m_offers.Qprof2))
            return;
        const int col = DBGrid64->selectedColumn();
        const QString baraj = text(m_offers.Qprof2, "baraj").trimmed();
        // Leaving column 0 with a text searches for it. Leaving column 1 without an itemno gives
        // the message and keeps the text. Leaving another column, or column 1 with an itemno
        // filled, clears a leftover search text: "abc" still in baraj is emptied on leaving kol0.
        // A baraj of blanks in column 0 does nothing.
        if (col == 0 && !baraj.isEmpty())
            searchLine(baraj);
        else if (col == 1 && text(m_offers.Qprof2, "itemno").isEmpty())
            ui::dialogs().message(QStringLiteral("Нема шифра на артиклот "));
        else if (col != 0 && !text(m_offers.Qprof2, "baraj").isEmpty())
            data::putPosted(m_offers.Qprof2, "baraj", QString());
    };
    DBGrid64->onCellClick = [this](int col) { DBGrid64CellClick(col); };
    DBGrid64->onDrawCell = [this](int r, int c, ui::CellStyle& s) { DBGrid64DrawCell(r, c, s); };
    DBGrid64->onExit = [this] { DBGrid64Exit(); };
    // A header reopened by the moving list closes its lines; the lines
    // follow the new document.
    connect(&m_offers.DQprof1, &data::DataSource::opened, this, [this] {
        if (!m_offers.Qprof2.isActive())
            m_offers.Qprof2.open();
    });
}

void OffersTab::searchLine(const QString& typed)
{
    const int activ = ledger::yearListValue(&m_shell, QStringLiteral("activ")).toInt();
    // The search is narrowed to the header's cg2 when CheckBox105 is ticked; otherwise the group
    // is passed empty.
    const QString group = CheckBox105->isChecked() ? text(m_offers.Qprof1, "cg2") : QString();
    const int found = m_items.barajPart(text(m_offers.Qprof1, "mag"), typed, activ, group);
    switch (found) {
    case goods::NothingFound:
        ui::dialogs().message(QStringLiteral("Нема избор"));
        break;
    case goods::ExactCode:
    case goods::ItemBarcode:
    case goods::SerialNumber:
    case goods::OneItem:
    case goods::ColourSizeBarcodeWithSize:
        // These results name a single item, which the search leaves current in Qparts; its code is
        // posted into the line from there.
        data::putPosted(m_offers.Qprof2, "itemno", text(m_goods.Qparts, "itemno"));
        break;
    case goods::SeveralByOem:
        // Several items remain, so nothing is written to the line yet. kPickCode is set before the
        // alternatives are shown; the default case hands the same code to showWordHits.
        m_goods.kadebaraj = kPickCode;
        m_vi.showAlternatives(&m_items.DQoemdrugi);
        break;
    default:
        // With no word hits to show, the operator gets the same message as for NothingFound.
        if (!m_vi.showWordHits(kPickCode))
            ui::dialogs().message(QStringLiteral("Нема избор"));
        break;
    }
}

void OffersTab::DBGrid64CellClick(int col)
{
    data::Query& l = m_offers.Qprof2;
    if (!hasRows(l))
        return;
    const QString itemno = text(l, "itemno");
    // A line without an item code leaves the goods' current item as it was.
    if (!itemno.isEmpty())
        m_goods.postaviItemno(itemno, 1);
    // The previous prices are open only after a refresh; when they are, they follow the clicked
    // line's item.
    if (m_work->Qpon1.isActive())
        m_work->Qpon1.locate(QStringLiteral("itemno"), itemno);
    if (!isFlagColumn(col))
        return;
    const char* field = nullptr;
    // isFlagColumn has already let through just six columns, so default can only be 32, rec_p3.
    switch (col) {
    case 23: field = "conf_p1"; break;
    case 24: field = "rec_p1"; break;
    case 27: field = "conf_p2"; break;
    case 28: field = "rec_p2"; break;
    case 31: field = "conf_p3"; break;
    default: field = "rec_p3"; break;
    }
    const int now = data::number(l, field);
    // Anything other than 1 turns into 1: 0 gives 1, and 1 gives 0. The value is posted to the
    // line at once.
    data::putPosted(l, field, now == 1 ? 0 : 1);
    // Whichever flag was clicked, the selection moves to data_p1 and off the flag cell.
    DBGrid64->setSelectedColumn(kFirstDelivery);
}

void OffersTab::DBGrid64DrawCell(int row, int col, ui::CellStyle& style)
{
    const QString dok = text(m_offers.Qprof1, "dok");
    auto at = [&](const char* f) { return DBGrid64->valueAt(row, QLatin1String(f)); };
    // Applies to documents of every kind, since it stands before the kind test: a test_razlika of
    // 11 colours the cell, 10 does not.
    if (at("test_razlika").toInt() > 10)
        style.background = QColor(Qt::yellow);
    // The flag icons and the delivery check are drawn only for the order kinds in this list.
    if (!goods::occursWithin(dok, "poren#pord#plpor#rez#pormp"))
        return;
    if (isFlagColumn(col)) {
        // The flag as an icon (a check mark for 1), its digit not drawn.
        style.image = at(kLineColumns[col].field.toLatin1().constData()).toInt() == 1 ? 1 : 0;
        style.foreground = QColor(Qt::transparent);
    }
    if (col == kThirdDelivery) {
        auto c = [&](const char* f) { return Currency::fromString(at(f).toString()); };
        // The three deliveries must add up to kol_por. With 10 ordered and 4, 3 and 3 planned the
        // rest is 0 and the cell stays plain; with 4, 3 and 0 the rest is 3 and it turns pink.
        // Planning too much gives a negative rest and colours it too. This replaces a yellow set
        // above.
        if (c("kol_por") - c("kol_p1") - c("kol_p2") - c("kol_p3") != Currency())
            style.background = QColor(255, 200, 200);
    }
}

void OffersTab::DBGrid64Exit()
{
    // Nothing is written when changes are not allowed or no document is current.
    if (!m_goods.profSwitches.mozePromeni || !hasRows(m_offers.Qprof1))
        return;
    // The order matters: the lines are applied, then the totals are worked out from them, then the
    // header is written. The totals check comes last, so that it compares the results of these
    // steps.
    m_offers.applyOfferLines();
    m_offers.Qprof2_total();
    Qprofapdate();
    m_goods.sredi_nesred();
    const QString itemno = text(m_offers.Qprof2, "itemno");
    if (!itemno.isEmpty())
        m_goods.postaviItemno(itemno, 1);
    const QString msg = m_work->checkTotals();
    if (!msg.isEmpty())
        ui::dialogs().message(msg);
}

void OffersTab::vidlivost6()
{
    const QString dok = text(m_offers.Qdok_prof, "dok");
    // Which controls are visible follows from the current kind in Qdok_prof and the two check
    // boxes, so this has to run again when any of them changes.
    goods::applyKindView(m_vi.t_komercija, QStringLiteral("DBGrid64"), QStringLiteral("PageControl6"),
                         goods::ordersView(dok, CheckBox106->isChecked(), CheckBox107->isChecked(), kSubService));
    Button94->setVisible(dok == u"pork");
}

// Carries the source's current row into the outgoing lines. A line with the same itemno is filled
// up, otherwise a new one is appended. It takes two posts: the first stores the item, texts and
// amounts, the second sets the price with VAT by itself.
void OffersTab::pren_pon3(data::Dataset& source)
{
    if (!source.isActive())
        return;
    data::Query& out = m_goods.Qizlez2;
    const QString itemno = source.fieldByName(QStringLiteral("itemno"))->asString();
    if (!out.locate(QStringLiteral("itemno"), itemno)) {
        out.append();
        // A refused append leaves no new row to write into, so the transfer stops here.
        if (out.lastOperationAborted())
            return;
        out.fieldByName(QStringLiteral("itemno"))->setAsString(itemno);
    } else if (!data::startEdit(out)) {
        return;
    }
    auto src = [&](const char* f) { return source.fieldByName(QLatin1String(f)); };
    auto dst = [&](const char* f) { return out.fieldByName(QLatin1String(f)); };
    for (const char* f : {"opis", "model1"})
        if (dst(f)->asString().isEmpty())
            dst(f)->setAsString(src(f)->asString());
    // Only amounts that are still zero are taken over: a line with kol0 5 keeps it when the source
    // has 8, and a line with 0 gets 8. The texts above follow the same rule for empty ones.
    for (const char* f : {"kol0", "cena0", "rabatp", "cena01", "rabatp2"})
        if (dst(f)->asCurrency() == Currency())
            dst(f)->setAsCurrency(src(f)->asCurrency());
    // Unlike the fields above, cena02 is always replaced. It is zeroed for the first post and gets
    // the source's price in the second.
    dst("cena02")->setAsCurrency(Currency());
    out.post();
    // The outgoing price chain runs from the price with VAT.
    auto* grid = m_vi.findChild<ui::DBGrid*>(QStringLiteral("DBGrid10"));
    // The grid is found by name and may be missing; the price is written either way.
    if (grid)
        grid->setSelectedColumn(21);
    {
        // cena02 must be the selected field while it is written; the braces limit that selection
        // to this one write.
        data::FieldSelection price(out, QStringLiteral("cena02"));
        data::putPosted(out, "cena02", QVariant(src("cena02")->asCurrency().toString(4)));
    }
    if (grid)
        grid->setFocus();
}

// ---------------------------------------------------------------- sub-tabs

void OffersTab::buildSubTabs()
{
    PageControl6 = create<QTabWidget>("PageControl6");
    std::vector<QWidget*> pages;
    for (const char* caption : kSubTabCaptions) {
        // Pages are kept in the order they are made, so pages[kSubWeb] and the like find their
        // tab.
        pages.push_back(new QWidget(PageControl6));
        PageControl6->addTab(pages.back(), QString::fromUtf8(caption));
    }
    webPage = pages[kSubWeb];
    // Connected after the pages are added, because QTabWidget already reports a change when its
    // first tab goes in. Both hooks are optional and are tested before use.
    connect(PageControl6, &QTabWidget::currentChanged, this, [this](int index) {
        ui::guard([this, index] {
            if (m_offers.workOrdersRefresh)
                m_offers.workOrdersRefresh();
            if (index == kSubWeb && webPageShown)
                webPageShown();
        });
    });

    // "Дополнителни": the reference, the long text and the renumbering.
    {
        ui::Box b = ui::Box::vertical(pages[kSubExtra]);
        auto* mzr = create<ui::DBEdit>("DBEdit65");
        auto* memo = create<ui::DBEdit>("DBEdit77");
        for (auto [e, field, width] : {std::tuple{mzr, "mzr", 120}, std::tuple{memo, "opis5", 420}}) {
            e->setDataSource(&m_offers.DQprof1);
            e->setDataField(QLatin1String(field));
            e->setFixedWidth(width);
            // Both editors show the current header, and leaving either one writes it.
            e->onExit = [this] { Qprofapdate(); };
        }
        Edit93 = create<QLineEdit>("Edit93");
        Edit93->setFixedWidth(70);
        auto* transfer = create<QPushButton>("Label522", QStringLiteral("Трансфер во број"));
        transfer->setToolTip(QStringLiteral("ГО МЕНУВА БРОЈОТ НА ДОКУМЕНТОТ ВО ДРУГ, ОПАСНО !!!"));
        ui::onClick(transfer, [this] { Label522Click(); });
        b.flow()
            .labelled(new QLabel(QStringLiteral("M.Z.R."), pages[kSubExtra]), mzr)
            .labelled(new QLabel(QStringLiteral("Голем опис"), pages[kSubExtra]), memo);
        b.flow().add(transfer).add(Edit93);
        // CBpecat2 is only placed here, so it must have been created before this method runs.
        b.flow().add(CBpecat2);
    }
    // "Претходни".
    {
        ui::Box b = ui::Box::vertical(pages[kSubPrevious]);
        auto* refresh = create<QPushButton>("Button89", QStringLiteral("Рефреш"));
        ui::onClick(refresh, [this] { m_work->refreshPreviousPrices(); });
        DBGrid66 = create<ui::DBGrid>("DBGrid66");
        // m_work must exist by now, as the grid keeps the address of its data source.
        DBGrid66->setDataSource(&m_work->DQpon1);
        DBGrid66->setReadOnly(true);
        DBGrid66->addColumns({{"itemno", "Артикал", 90},
                              {"opis_item", "Име на артиклот", 260},
                              {"cena2", "Цена", 90, false, QStringLiteral("#,##0.00")}});
        DBGrid66->onCellClick = [this](int) { m_goods.postaviItemno(text(m_work->Qpon1, "itemno"), 1); };
        DBGrid66->onDblClick = [this] { DBGrid66DblClick(); };
        b.flow().add(refresh);
        b.add(DBGrid66, 1);
    }
    // "Девизен дел".
    {
        ui::Box b = ui::Box::vertical(pages[kSubCurrency]);
        auto flow = b.flow();
        const std::pair<const char*, const char*> currencies[] = {{"EUR", "€"}, {"USD", "$"}, {"GBP", "£"}};
        for (const auto& [code, sign] : currencies) {
            const QString c = QString::fromUtf8(code), s = QString::fromUtf8(sign);
            // Each currency gets two buttons, its code and its sign, and both set the same pair.
            // The strings are copied into the click because the loop's own are gone by then.
            for (const QString& caption : {c, s}) {
                auto* button = new QPushButton(caption, pages[kSubCurrency]);
                button->setFlat(true);
                ui::onClick(button, [this, c, s] { setCurrency(c, s); });
                flow.add(button);
            }
        }
    }
    // "Порачки купувач".
    {
        ui::Box b = ui::Box::vertical(pages[kSubBuyerOrders]);
        auto* refresh = create<QPushButton>("Button93", QStringLiteral("Рефреш"));
        // The firm is read at the click, not when the tab is built, so the list is for the firm
        // current at that moment.
        ui::onClick(refresh, [this] { m_work->refreshBuyerOrders(m_ledger.currentFirma()); });
        DBGrid70 = create<ui::DBGrid>("DBGrid70");
        DBGrid70->setDataSource(&m_work->DQporf);
        DBGrid70->setReadOnly(true);
        DBGrid70->addColumns({{"broj", "Наш број", 60},
                              {"porackakup", "Број од купувач", 110},
                              {"data", "Дата", 80},
                              {"datafak", "Забелешка", 250}});
        DBGrid70->onDblClick = [this] { DBGrid70DblClick(); };
        b.flow().add(new QLabel(QStringLiteral("Порачки од купувач за фирма"), pages[kSubBuyerOrders])).add(refresh);
        b.add(DBGrid70, 1);
    }
}

void OffersTab::setCurrency(const QString& code, const QString& symbol)
{
    data::Query& h = m_offers.Qprof1;
    // A successful put leaves the header in edit, so the code and its symbol go into the same
    // post. If it fails, neither is changed.
    if (!data::put(h, "svaluta", code))
        return;
    h.fieldByName(QStringLiteral("symbol"))->setAsString(symbol);
    h.post();
    Qprofapdate();
}

void OffersTab::Label522Click()
{
    const QString typed = Edit93->text();
    // The field is emptied before the move is tried, so a second click can't repeat the same
    // number, whatever the result was.
    Edit93->clear();
    // CheckBox21 decides the mozeNov argument.
    switch (m_work->renumber(typed, CheckBox21->isChecked())) {
    case OffersTabData::Renumber::BadParameters:
        ui::dialogs().message(QStringLiteral("Промената нема да се изврши, неправилни параметри"));
        break;
    case OffersTabData::Renumber::Exists:
        ui::dialogs().message(QStringLiteral("Документ со овој број веќе постои, преносот нема да се изврши"));
        break;
    case OffersTabData::Renumber::Done:
        m_vi.StatusBar1->showMessage(QStringLiteral("Завршен трансфер"));
        break;
    }
}

// Brings a previous price into the current document: the line with that item is edited, or a new
// one appended when there is none.
void OffersTab::DBGrid66DblClick()
{
    data::Query& l = m_offers.Qprof2;
    const QString itemno = text(m_work->Qpon1, "itemno");
    if (itemno.isEmpty() || !l.isActive())
        return;
    // Selects cena02 in the grid, the same field the price is written through below.
    DBGrid64->setSelectedColumn(kGrossPriceColumn);
    if (l.locate(QStringLiteral("itemno"), itemno)) {
        if (!data::startEdit(l))
            return;
    } else {
        l.append();
        if (l.lastOperationAborted())
            return;
        l.fieldByName(QStringLiteral("itemno"))->setAsString(itemno);
    }
    const Currency price = data::amount(m_work->Qpon1, "cena2");
    l.fieldByName(QStringLiteral("cena0"))->setAsCurrency(price);
    {
        // The price goes into both cena0 and cena02: a cena2 of 118 gives 118 in each. cena02 is
        // written while it is the selected field, and the selection ends before the post.
        data::FieldSelection gross(l, QStringLiteral("cena02"));
        l.fieldByName(QStringLiteral("cena02"))->setAsCurrency(price);
    }
    l.post();
    // A refused post would leave the line in edit with the new price; cancel drops it.
    if (l.lastOperationAborted())
        l.cancel();
}

void OffersTab::DBGrid70DblClick()
{
    if (!hasRows(m_work->Qporf))
        return;
    // The id is read before the kind changes, and the document is looked for only once the kind
    // pork has been found; otherwise the list stays where it is.
    const qint64 id = m_work->Qporf.fieldByName(QStringLiteral("iddok1"))->asLargeInt();
    if (m_offers.Qdok_prof.locate(QStringLiteral("dok"), QStringLiteral("pork")))
        m_offers.Qprof.locate(QStringLiteral("iddok1"), id);
}

// ---------------------------------------------------------------- menus

void OffersTab::buildMenus()
{
    Menu_p1 = new QMenu(m_vi.t_komercija);
    Menu_p1->setObjectName(QStringLiteral("Menu_p1"));
    auto item = [this](QMenu* m, const char* caption, std::function<void()> action) {
        QAction* a = m->addAction(QString::fromUtf8(caption));
        // The action is copied into the connection and run inside guard, so every menu item gets
        // the same handling as the buttons.
        connect(a, &QAction::triggered, this, [action] { ui::guard(action); });
        return a;
    };
    item(Menu_p1, "Нов документ", [this] { N28Click(); });
    item(Menu_p1, "Copy документ", [this] { m_work->copyDocument(); });
    item(Menu_p1, "Paste документ (во тековниот)", [this] { m_work->pasteDocument(); });
    item(Menu_p1, "Бриши го документот !!!", [this] { N30Click(); });
    item(Menu_p1, "Сите документи за фирмата", [this] { N31Click(); });
    item(Menu_p1, "HELP DESK", [this] { m_vi.m_helpdesk(); });
    // Both menus carry this switch, but its state lives in the shell; the item flips the shell's
    // value and does not keep its own.
    QAction* whole1 = item(Menu_p1, "Дозвола манипулација со цел документ",
                           [this] { m_shell.setWholeDocument(!m_shell.wholeDocument()); });
    m_vi.t_komercija->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(m_vi.t_komercija, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& p) { Menu_p1->popup(m_vi.t_komercija->mapToGlobal(p)); });

    Menu_p2 = new QMenu(DBGrid64);
    Menu_p2->setObjectName(QStringLiteral("Menu_p2"));
    item(Menu_p2, "Селектирај ги сите редови", [this] { N23Click(); });
    item(Menu_p2, "Бриши ги селектираните редови !!!", [this] { N25Click(); });
    item(Menu_p2, "HELP DESK", [this] { m_vi.m_helpdesk(); });
    QAction* whole2 = item(Menu_p2, "Дозвола за манипулација со цел документ",
                           [this] { m_shell.setWholeDocument(!m_shell.wholeDocument()); });
    for (QAction* a : {whole1, whole2}) {
        a->setCheckable(true);
        a->setChecked(m_shell.wholeDocument());
    }
    // The shell may outlive the two actions, so they are held through QPointer, which turns null
    // when an action is deleted. setChecked does not emit triggered, so updating the marks can't
    // flip the switch again.
    m_shell.wholeDocumentChanged.subscribe([a1 = QPointer<QAction>(whole1), a2 = QPointer<QAction>(whole2)](bool on) {
        for (QAction* a : {a1.data(), a2.data()})
            if (a)
                a->setChecked(on);
    });
    DBGrid64->setContextMenuPolicy(Qt::CustomContextMenu);
    // For a scroll area the position comes in the viewport's coordinates, hence the mapping
    // through viewport() and not through the grid itself.
    connect(DBGrid64, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& p) { Menu_p2->popup(DBGrid64->viewport()->mapToGlobal(p)); });
}

void OffersTab::N28Click()
{
    // Ticked first so that Button88Click already finds it set.
    CheckBox21->setChecked(true);
    Button88Click();
}

void OffersTab::N30Click()
{
    // The list and the opened header must be on the same document, or the delete could hit one the
    // operator does not see selected.
    if (text(m_offers.Qprof, "dokbroj1") != text(m_offers.Qprof1, "dokbroj1"))
        return;
    m_offers.deleteOffer();
}

void OffersTab::N31Click()
{
    Edit20->setText(text(m_offers.Qprof1, "fir_ime"));
    // Setting the text does not move the focus, so the exit handler is called directly to run the
    // search.
    Edit20Exit();
}

void OffersTab::N23Click()
{
    // Without this switch N25Click would remove just the current line, however many rows are
    // selected.
    m_shell.setWholeDocument(true);
    DBGrid64->setMultiSelect(true);
    DBGrid64->selectAllRows();
}

void OffersTab::N25Click()
{
    data::Query& l = m_offers.Qprof2;
    if (!hasRows(l))
        return;
    if (!m_shell.wholeDocument()) {
        l.remove();
    } else {
        // Rows are removed from the last selected to the first, so that a removal doesn't shift
        // those still waiting. Grid rows count from 0 and record numbers from 1: rows 1, 2 and 4
        // are removed as records 5, 3 and 2.
        const auto rows = DBGrid64->selectedRows();
        for (auto it = rows.rbegin(); it != rows.rend(); ++it) {
            l.setRecNo(*it + 1);
            l.remove();
        }
    }
    // Applied once, after all removals, in both branches.
    m_offers.applyOfferLines();
}

} // namespace kovra::sales
