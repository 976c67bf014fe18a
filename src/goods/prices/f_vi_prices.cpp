// The sub-tab "Корекција на цени" and the margin tools of the incoming tab:
// the current documents handed to the operations, the results brought back
// onto the tab and the stock cache rebuilt.

#include "goods/prices/f_vi_prices.h"

#include "core/formats.h"
#include "data/fields.h"
#include "goods/dm1_goods.h"
#include "goods/f_vi.h"
#include "goods/inventory/count.h"
#include "shell/dm1shell.h"
#include "ui/commandlabel.h"
#include "ui/dialogs.h"
#include "ui/layout.h"
#include "ui/progress.h"

namespace kovra::goods {

using data::F;
using data::hasRows;
using data::text;

namespace {

// Zero-based index of the page in PageControl2 that the panel fills; adding or moving pages before
// it means changing this number too.
constexpr int kPriceCorrectionTab = 2;

// Used both when Button111 is created and when Edit30Change restores the caption, so the two texts
// cannot drift apart.
const QString kCopyCaption = QStringLiteral("Спроведи ја истата корекција и за друга продавница");

// Tail for the status line: 3 gives ", прескокнати: 3", while 0 gives an empty string so the
// status reads just "Gotovo".
QString skippedText(int skipped)
{
    return skipped > 0 ? QStringLiteral(", прескокнати: %1").arg(skipped) : QString();
}

} // namespace

// Saves pending edits before reading the key, because the price operations work on the stored
// documents through the connection and not on what is still being typed. An empty result means no
// incoming document is open, and most handlers stop on it.
QString currentIncoming(Dm1Goods& goods)
{
    goods.saveOpenDocuments();
    return hasRows(goods.Qvlez1) ? text(goods.Qvlez1, "dokbroj1") : QString();
}

// Works in two stages: every warehouse and item pair is added first, then sredi_nesred runs once
// for the whole batch. Calling it inside the loop would repeat that work for each pair.
void rebuildStock(Dm1Goods& goods, const std::vector<std::pair<QString, QString>>& pairs)
{
    for (const auto& [mag, itemno] : pairs)
        goods.dodaj_nesred(mag, itemno, 1);
    goods.sredi_nesred();
}

// Finds the panel by type among the window's children, which works because the constructor hands
// the window to QObject as parent. The result is null while the window has no panel.
PriceCorrectionPanel* PriceCorrectionPanel::of(Tf_vi& w) { return w.findChild<PriceCorrectionPanel*>(); }

// Builds the controls, wires them to the handlers below and then lays them out row by row. The
// page in PageControl2 must exist beforehand. The window owns the panel as its QObject parent, so
// the lambdas capturing `this` rely on the panel living as long as the controls they are attached
// to.
PriceCorrectionPanel::PriceCorrectionPanel(Tf_vi& window, shell::Dm1Shell& shell, Dm1Goods& goods)
    : QObject(&window), m_w(window), m_shell(shell), m_goods(goods)
{
    QWidget* page = m_w.PageControl2->widget(kPriceCorrectionTab);
    // The member pointer is taken by reference so that one call creates the button, stores it and
    // connects its click.
    auto button = [this](QPushButton*& b, const char* name, const QString& caption, std::function<void()> click) {
        b = m_w.create<QPushButton>(name, caption);
        ui::onClick(b, std::move(click));
    };
    button(Button80, "Button80", QStringLiteral("!!! Проследи ги влезните цени на излезните документи "),
           [this] { Button80Click(); });
    button(BitBtn7, "BitBtn7", QStringLiteral("Рекалкулирај за цела група  документи и спроведи  во излезните"),
           [this] { BitBtn7Click(); });
    button(Button115, "Button115",
           QStringLiteral("Спроведи Корекција на цени по основ на прием по различни цени од постоечките"),
           [this] { Button115Click(); });
    button(Button118, "Button118",
           QStringLiteral("Спроведи Корекција на цени по основ на тековната Преносница од магацин во Пр."),
           [this] { Button118Click(); });
    button(Button111, "Button111", kCopyCaption, [this] { Button111Click(); });
    button(Button121, "Button121", QStringLiteral("Смени плански цени во сите влезни и излезни документи од овој магацин"),
           [this] { Button121Click(); });
    button(Button193, "Button193", QStringLiteral("Постави цени од ценовна група"), [this] { Button193Click(); });
    Button193->setToolTip(
        QStringLiteral("Во малопродажни цени ги става цените од зададената ценовна група во следното поле"));
    button(Button36, "Button36", QStringLiteral("Смени цени во материјали"), [this] { Button36Click(); });
    // Edit30 starts empty and textChanged does not fire for that initial state, so the button has
    // to be disabled by hand here. From then on Edit30Change keeps it in step with the text.
    Button111->setEnabled(false);
    Edit30 = m_w.create<QLineEdit>("Edit30");
    Edit30->setMaximumWidth(60);
    connect(Edit30, &QLineEdit::textChanged, this, [this] { Edit30Change(); });
    Edit70 = m_w.create<QLineEdit>("Edit70");
    // The margin percent that Label421Click passes on as text.
    Edit70->setText(QStringLiteral("0"));
    Edit70->setMaximumWidth(50);
    Label415 = ui::commandLabel(page, "Label415", QStringLiteral("Документи без цена"), {}, [this] { Label415Click(); });
    Label484 = ui::commandLabel(page, "Label484", QStringLiteral("Последна цена во мат. ако е 0"), {}, [this] { Label484Click(); });
    Label421 = ui::commandLabel(page, "Label421", QStringLiteral("Фиксна маржа %"),
                                QStringLiteral("Малопродажната цена ја формира од влезната зголемена за маржата, негативна маржа "
                                "за предефинираната цена"),
                                [this] { Label421Click(); });
    Label444 = ui::commandLabel(page, "Label444", QStringLiteral("*"), QStringLiteral("recalc"), [this] { Label444Click(); });
    Label316 = ui::commandLabel(page, "Label316", QStringLiteral("Поништи набавни цени во Попис П1"), {}, [this] { Label316Click(); });
    Label317 = ui::commandLabel(page, "Label317", QStringLiteral("Набавни цени за попис П1 од  лани"), {}, [this] { Label317Click(); });
    // The callback is tested at the moment of the click, not now, so it may be assigned after the
    // panel is built and may also stay unset.
    Label318 = ui::commandLabel(page, "Label318", QStringLiteral("Рекалкулирај ги работните налози"), {}, [this] {
                                if (Label318Click)
                                Label318Click();
    });
    // Hidden until queueOrders has put at least one work order into Morder_nesred.
    Label318->setVisible(false);

    Mizl_cen0.setObjectName(QStringLiteral("Mizl_cen0"));
    defineUnpricedTable(Mizl_cen0);
    DBGrid131 = m_w.create<ui::DBGrid>("DBGrid131");
    DBGrid131->setDataSource(&m_source);
    DBGrid131->setReadOnly(true);
    DBGrid131->addColumns({{"broj", "Број", 60},
                           {"data", "Дата", 80},
                           {"nalog", "Налог", 70},
                           {"faktura", "Фактура", 100},
                           {"fir_ime", "Фирма", 120},
                           {"mag2", "Маг2", 50},
                           {"mag_opis", "Во магацин", 140}});
    DBGrid131->setFixedHeight(161);
    DBGrid131->setVisible(false);
    // A click on a row leads to that document, while a click on a column title closes the list.
    DBGrid131->onCellClick = [this](int) { DBGrid131CellClick(); };
    DBGrid131->onTitleClick = [this](int) { DBGrid131->setVisible(false); };

    Label363 = ui::commandLabel(page, "Label363", QStringLiteral("Брза промена на цени"), {}, [this] { Label363Click(); });
    Label364 = ui::commandLabel(page, "Label364", QStringLiteral("Спроведи"), {}, [this] { Label364Click(); });
    // The grid shows the shared table in m_goods, not a copy, so whatever else fills or empties
    // Mvlezizlez changes what is seen here.
    m_quickSource.setDataset(&m_goods.Mvlezizlez);
    DBGrid124 = m_w.create<ui::DBGrid>("DBGrid124");
    DBGrid124->setDataSource(&m_quickSource);
    DBGrid124->addColumns({{"grupa_opis", "Група", 110, true},
                           {"itemno", "Артикал", 80, true},
                           {"opis_item", "Име на артиклот", 220, true},
                           {"kvlez", "Залиха", 70, true},
                           {"cena0", "Набавна", 80, true},
                           {"cena", "Цена", 80, true},
                           {"cena2", "Нова цена", 80}});
    DBGrid124->setVisible(false);
    DBGrid124->onDblClick = [this] { DBGrid124DblClick(); };
    DBGrid124->onTitleClick = [this](int) { DBGrid124TitleClick(); };
    // Marks rows whose new price differs from the current one. With cena 100 and cena2 120, the
    // 100 is drawn red and the 120 blue; with both at 100 neither is coloured. Other columns leave
    // early, before any value is read.
    DBGrid124->onDrawCell = [this](int row, int col, ui::CellStyle& style) {
        const data::MemTable& list = m_goods.Mvlezizlez;
        const QString field = DBGrid124->column(col).field;
        if (field != u"cena" && field != u"cena2")
            return;
        if (list.currencyAt(row, F(list, "cena2")->index()) != list.currencyAt(row, F(list, "cena")->index()))
            style.foreground = field == u"cena" ? QColor(Qt::red) : QColor(Qt::blue);
    };

    // A QWidget holds only one layout, so a box layout already on the page is extended instead of
    // being replaced; a vertical one is made otherwise.
    ui::Box tab = [&] {
        if (auto* existing = qobject_cast<QBoxLayout*>(page->layout()))
            return ui::Box(existing);
        return ui::Box::vertical(page);
    }();
    tab.row().add(Button80).add(BitBtn7).add(Label318).stretch();
    tab.row().add(Button115).add(Button118).stretch();
    tab.row().add(Button111).labelled(QStringLiteral("Продавница"), Edit30).stretch();
    tab.row().add(Button121).add(Button193).add(Label415).stretch();
    tab.row().add(Button36).add(Label484).stretch();
    tab.row().add(Label421).add(Edit70).add(Label444).spacing(20).add(Label316).add(Label317).stretch();
    tab.row().add(Label363).add(Label364).stretch();
    // Both grids go below the command rows and start hidden, and a hidden widget takes no room in
    // a Qt layout.
    tab.add(DBGrid131);
    tab.add(DBGrid124);
}

// Reopens a document so the tab shows what an operation stored. An empty key is ignored, which
// lets callers pass a key without testing it first.
void PriceCorrectionPanel::reload(const QString& dokbroj1)
{
    if (!dokbroj1.isEmpty())
        m_goods.lociraj_dokument(dokbroj1);
}

void PriceCorrectionPanel::status(const QString& text)
{
    // The status bar is optional; without one the text is dropped.
    if (m_w.StatusBar1)
        m_w.StatusBar1->showMessage(text);
}

// Adds orders to the queue without duplicates: with A queued, a call with A and B leaves A, B.
// BitBtn7Click calls this once per document, so the same order may arrive many times. The label is
// shown exactly while the queue holds something.
void PriceCorrectionPanel::queueOrders(const QStringList& orders)
{
    for (const QString& order : orders)
        if (!Morder_nesred.contains(order))
            Morder_nesred << order;
    Label318->setVisible(!Morder_nesred.isEmpty());
}

void PriceCorrectionPanel::Button80Click()
{
    const QString key = currentIncoming(m_goods);
    if (key.isEmpty())
        return;
    // An unset callback counts as no production, and testing it first avoids calling an empty
    // std::function.
    const bool production = productionVisible && productionVisible();
    const FollowOutcome out = followIncomingPrices(m_goods.connection(), m_goods.writer(), key,
                                                   repriceIssueLine, production, productionMaterialPrice);
    status(QStringLiteral("Gotovo") + skippedText(out.skipped));
    m_w.PG1->setCurrentIndex(Tf_vi::PageIncoming);
    // The stock is rebuilt before the work orders are offered or run, so that step comes after the
    // new issue prices have reached the stock cache.
    rebuildStock(m_goods, out.touched);
    queueOrders(out.Morder_nesred);
    // Must follow queueOrders, which decides the label's visibility. Qt's isVisible also requires
    // the parents to be shown, so the orders run at once only when the label is really on screen;
    // otherwise they stay in Morder_nesred for a later click.
    if (Label318->isVisible() && Label318Click)
        Label318Click();
}

// Does for each document of the current list what Label444Click and Button80Click do for one:
// recalculates its lines, then carries the prices into the issues.
void PriceCorrectionPanel::BitBtn7Click()
{
    m_goods.saveOpenDocuments();
    const data::Query& list = m_goods.QList_vl;
    if (!hasRows(list))
        return;
    struct Doc {
        QString key, nalog;
        qint64 broj;
    };
    // Keys, orders and numbers are copied out before the first write, so the loop does not depend
    // on the query keeping its rows or position while documents are saved and the stock is
    // rebuilt.
    std::vector<Doc> docs;
    const int key = F(list, "dokbroj1")->index(), nalog = F(list, "nalog")->index(), broj = F(list, "broj")->index();
    for (int r = 0; r < list.rowCount(); ++r)
        docs.push_back({list.valueAt(r, key).toString(), list.valueAt(r, nalog).toString().trimmed(),
                        list.valueAt(r, broj).toLongLong()});
    int skipped = 0;
    ui::Progress progress(&m_w, BitBtn7->text(), QStringLiteral("Документ %1 од %2"));
    int done = 0;
    for (const Doc& d : docs) {
        // A false result ends the run between two documents, and those already handled keep their
        // new prices.
        if (!progress.step(done++, int(docs.size())))
            break;
        status(QString::number(d.broj));
        // Documents tied to a work order are passed over on purpose and are not added to the
        // skipped count.
        if (!d.nalog.isEmpty())
            continue;
        try {
            recalculateLines(m_goods.connection(), m_goods.writer(), d.key);
        } catch (const data::Refused&) {
            // A refused document counts as one skipped and its prices are not followed into the
            // issues; the run goes on with the next. Skips reported by followIncomingPrices are
            // added to the same number, so the total mixes both sorts.
            ++skipped;
            continue;
        }
        const FollowOutcome out =
            followIncomingPrices(m_goods.connection(), m_goods.writer(), d.key, repriceIssueLine,
                                 productionVisible && productionVisible(), productionMaterialPrice);
        skipped += out.skipped;
        queueOrders(out.Morder_nesred);
        // Done per document rather than once at the end, so stopping the run early still leaves
        // the stock rebuilt for every document finished so far.
        rebuildStock(m_goods, out.touched);
    }
    status(QStringLiteral("Gotovo") + skippedText(skipped));
}

void PriceCorrectionPanel::Button115Click()
{
    const QString key = currentIncoming(m_goods);
    if (key.isEmpty())
        return;
    const QString mag = text(m_goods.Qvlez1, "mag");
    // The levelling rows are worked out from the open receipt first and then written as a new
    // document in the same warehouse.
    const CreatedDocument doc = writeLevelling(m_goods.connection(), m_goods.writer(), m_shell.clock(), mag,
                                               levellingFromReceipt(m_goods.connection(), m_goods.writer(), key));
    // An empty key means no document was created, in which case the receipt itself is opened
    // again.
    reload(doc.dokbroj1.isEmpty() ? key : doc.dokbroj1);
    // Clearing the text fires Edit30Change, which disables Button111 and restores its caption, so
    // a shop entered earlier is not carried over to the newly opened document.
    Edit30->clear();
}

// Starts from the open outgoing document (Qizlez1), unlike its neighbours, which start from the
// incoming one.
void PriceCorrectionPanel::Button118Click()
{
    m_goods.saveOpenDocuments();
    if (!hasRows(m_goods.Qizlez1))
        return;
    QString shop;
    // Kept as a statement of its own: the call fills `shop`, which writeLevelling needs as an
    // argument. Nested into that call, the order of evaluating the arguments would be unspecified
    // and `shop` could still be empty.
    const auto rows =
        levellingFromTransfer(m_goods.connection(), m_goods.writer(), text(m_goods.Qizlez1, "dokbroj1"), shop);
    const CreatedDocument doc = writeLevelling(m_goods.connection(), m_goods.writer(), m_shell.clock(), shop, rows);
    // The view moves to the incoming page only when a document was really created; otherwise the
    // user stays on the transfer.
    if (!doc.dokbroj1.isEmpty()) {
        m_w.PG1->setCurrentIndex(Tf_vi::PageIncoming);
        reload(doc.dokbroj1);
    }
    Edit30->clear();
}

void PriceCorrectionPanel::Button111Click()
{
    const QString key = currentIncoming(m_goods);
    if (key.isEmpty())
        return;
    // The shop number is read from Edit30 here, so the field may be cleared only after this call.
    const CreatedDocument doc =
        copyLevelling(m_goods.connection(), m_goods.writer(), m_shell.clock(), key, Edit30->text());
    reload(doc.dokbroj1.isEmpty() ? key : doc.dokbroj1);
    Edit30->clear();
}

// Keeps Button111 in step with the shop number: "5" enables it and puts 5 at the end of the
// caption, while blanks alone count as empty and disable it.
void PriceCorrectionPanel::Edit30Change()
{
    const QString shop = Edit30->text().trimmed();
    Button111->setEnabled(!shop.isEmpty());
    Button111->setText(shop.isEmpty() ? kCopyCaption
                                      : QStringLiteral("Спроведи ја истата корекција и за продавница ") + shop);
}

void PriceCorrectionPanel::Button121Click()
{
    m_goods.saveOpenDocuments();
    const QString mag = text(m_goods.QMag_vl, "mag");
    ui::Progress progress(&m_w, Button121->text(), QStringLiteral("Документ %1"));
    int done = 0;
    // The number of documents is not known in advance, so the progress text carries only a running
    // number and 0 is passed as the total. Each callback also puts its text on the status bar.
    const PassOutcome out = plannedPrices(m_goods.connection(), m_goods.writer(), mag, repriceIssueLine,
                                          [&](const QString& s) {
                                              progress.step(done++, 0);
                                              status(s);
                                          });
    // On an error the message is shown and the open document is not reloaded.
    if (!out.error.isEmpty()) {
        ui::dialogs().message(out.error);
        return;
    }
    status(QStringLiteral("Gotovo") + skippedText(out.skipped));
    reload(text(m_goods.Qvlez1, "dokbroj1"));
}

void PriceCorrectionPanel::Button193Click()
{
    const QString key = currentIncoming(m_goods);
    if (key.isEmpty())
        return;
    groupPricesIntoLines(m_goods.connection(), m_goods.writer(), key);
    reload(key);
}

void PriceCorrectionPanel::Label415Click()
{
    // The label works as a toggle: a second click hides the list, and the next one fetches it
    // afresh for the current warehouse and kind.
    if (DBGrid131->isVisible()) {
        DBGrid131->setVisible(false);
        return;
    }
    fillUnpricedTable(Mizl_cen0, unpricedDocuments(m_goods.connection(), m_goods.writer(), text(m_goods.QMag_vl, "mag"),
                                                   text(m_goods.Qdok_vl, "dok")));
    DBGrid131->setVisible(true);
    DBGrid131->raise();
}

void PriceCorrectionPanel::DBGrid131CellClick()
{
    if (Mizl_cen0.isEmpty())
        return;
    m_goods.saveOpenDocuments();
    // The company is set only when the list now open contains the clicked number; otherwise the
    // click merely saves open edits.
    if (m_goods.QList_vl.locate(QStringLiteral("broj"), F(Mizl_cen0, "broj")->asLargeInt()))
        m_w.postavi_firma(F(Mizl_cen0, "firma")->asInteger());
}

void PriceCorrectionPanel::Button36Click()
{
    const QString key = currentIncoming(m_goods);
    if (key.isEmpty())
        return;
    // The item form's "Може корекција" is ticked for the run; the item
    // right still decides.
    const ItemPriceOutcome out =
        linePricesIntoItems(m_goods.connection(), m_goods.writer(), ItemSwitches{true, false}, key,
                            m_w.DBGrid6->column(20).visible);
    if (out.refused)
        status(out.refused->text);
}

void PriceCorrectionPanel::Label484Click()
{
    m_goods.saveOpenDocuments();
    const QString mag = text(m_goods.QMag_vl, "mag");
    if (mag.isEmpty())
        return;
    ui::Progress progress(&m_w, Label484->text(), QStringLiteral("Артикал %1"));
    int done = 0;
    // The two mask fields give the date arguments, parsed at the moment of the click.
    const ItemPriceOutcome out = lastPriceIntoZeroItems(
        m_goods.connection(), m_goods.writer(), ItemSwitches{true, false}, mag, core::parseDate(m_w.MaskEdit5->text()),
        core::parseDate(m_w.MaskEdit6->text()), [&](const QString& line) {
            progress.step(done++, 0);
            status(line);
        });
    if (out.refused)
        status(out.refused->text);
}

void PriceCorrectionPanel::Label421Click()
{
    const QString key = currentIncoming(m_goods);
    if (key.isEmpty())
        return;
    // The margin goes over as raw text; when the operation reports an error, that text is shown
    // and the document is not reloaded.
    const MarginOutcome out = fixedMargin(m_goods.connection(), m_goods.writer(), key, Edit70->text());
    if (!out.error.isEmpty()) {
        ui::dialogs().message(out.error);
        return;
    }
    reload(key);
}

void PriceCorrectionPanel::Label444Click()
{
    const QString key = currentIncoming(m_goods);
    if (key.isEmpty())
        return;
    recalculateLines(m_goods.connection(), m_goods.writer(), key);
    reload(key);
}

void PriceCorrectionPanel::Label316Click()
{
    const QString key = currentIncoming(m_goods);
    if (key.isEmpty())
        return;
    clearCountPrices(m_goods.connection(), m_goods.writer(), key);
    reload(key);
}

void PriceCorrectionPanel::Label317Click()
{
    const QString key = currentIncoming(m_goods);
    if (key.isEmpty())
        return;
    countPricesFromLastYear(m_goods.connection(), m_goods.writer(), key);
    reload(key);
}

} // namespace kovra::goods

namespace kovra::goods {

// Opens the quick price list. Unlike the other handlers it does not need an open document: the
// warehouse is taken from the open document if there is one, otherwise from the warehouse
// selection, and only a missing warehouse stops it.
void PriceCorrectionPanel::Label363Click()
{
    const QString key = currentIncoming(m_goods);
    const QString mag = hasRows(m_goods.Qvlez1) ? text(m_goods.Qvlez1, "mag") : text(m_goods.QMag_vl, "mag");
    if (mag.isEmpty())
        return;
    // The list is shared with the stock reviews, which fill it after
    // emptying it: an empty list is built again, a filled one shown as it is.
    data::MemTable& list = m_goods.Mvlezizlez;
    if (!list.isActive() || list.isEmpty()) {
        list.createTable();
        // Keeps the grid from following every appended row while the list is filled;
        // enableControls below ends this and must stay paired with it.
        list.disableControls();
        for (const QuickPriceRow& r : quickPriceList(m_goods.connection(), m_goods.writer(), mag, key)) {
            list.append();
            F(list, "grp")->setAsString(r.grp);
            F(list, "grupa_opis")->setAsString(r.grupa_opis);
            F(list, "itemno")->setAsString(r.itemno);
            F(list, "opis_item")->setAsString(r.opis_item);
            F(list, "em")->setAsString(r.em);
            F(list, "kvlez")->setAsCurrency(r.kvlez);
            F(list, "cena0")->setAsCurrency(r.cena0);
            F(list, "cena")->setAsCurrency(r.cena);
            F(list, "cena2")->setAsCurrency(r.cena2);
            list.post();
        }
        // Moves back to the top before the controls are switched on, so the grid does not open at
        // the last appended row.
        list.first();
        list.enableControls();
    }
    DBGrid124->setFixedHeight(585);
    DBGrid124->setVisible(true);
    DBGrid124->raise();
}

void PriceCorrectionPanel::Label364Click()
{
    // Switched off before anything else so that one list is not applied twice by a second click;
    // the title click of DBGrid124 switches it on again.
    Label364->setEnabled(false);
    const QString key = currentIncoming(m_goods);
    data::MemTable& list = m_goods.Mvlezizlez;
    if (key.isEmpty() || !hasRows(list))
        return;
    // A price still being typed is only in the edit buffer. Posting it puts it among the rows read
    // below; otherwise the last entry would be missing.
    if (list.state() != data::DatasetState::Browse)
        list.post();
    std::vector<QuickPriceRow> rows;
    const int itemno = F(list, "itemno")->index(), kvlez = F(list, "kvlez")->index(), cena = F(list, "cena")->index(),
              cena2 = F(list, "cena2")->index();
    for (int r = 0; r < list.rowCount(); ++r) {
        // Only the four fields set here are carried over, and the rest keep their defaults. Every
        // row is passed on, changed or not, so telling cena from cena2 is left to
        // applyQuickPrices.
        QuickPriceRow row;
        row.itemno = list.valueAt(r, itemno).toString();
        row.kvlez = list.currencyAt(r, kvlez);
        row.cena = list.currencyAt(r, cena);
        row.cena2 = list.currencyAt(r, cena2);
        rows.push_back(row);
    }
    try {
        applyQuickPrices(m_goods.connection(), m_goods.writer(), key, rows);
    } catch (const data::Refused& e) {
        // The reason goes to the status bar and the list keeps its entered prices, since nothing
        // here empties it.
        status(e.text());
        return;
    }
    reload(key);
}

// Closes the list and throws away its rows, entered prices included, so the next Label363Click
// builds it again from the stored data.
void PriceCorrectionPanel::DBGrid124DblClick()
{
    DBGrid124->setVisible(false);
    m_goods.Mvlezizlez.emptyTable();
}

// Closes the list but keeps its rows: Label363Click finds the table filled and shows the same
// entries again.
void PriceCorrectionPanel::DBGrid124TitleClick()
{
    DBGrid124->setVisible(false);
    Label364->setEnabled(true);
}

} // namespace kovra::goods
