// The outgoing tab's price repairs: the header's price group (from the
// receiving warehouse, into the lines' selling prices), the lines posted
// again into the receiving warehouse ("Во магацин"), and on "Документи" the
// documents without a warehouse price, the bulk recalculations of the
// warehouse prices with the stock card's fallback, the shop incoming prices
// of every line and the levelling receipt of a transfer into a shop.

#include "sales/f_vi_outgoing.h"

#include "data/editcontext.h"
#include "data/fields.h"
#include "goods/dm1_goods.h"
#include "goods/f_vi.h"
#include "goods/prices/pricecorrection.h"
#include "goods/reports/dm1_goods_reports.h"
#include "sales/dm1_sales.h"
#include "sales/outgoing_price.h"
#include "sales/price_repair.h"
#include "sales/receiving_price.h"
#include "shell/dm1shell.h"
#include "ui/dialogs.h"
#include "ui/doubleclick.h"
#include "ui/layout.h"
#include "ui/progress.h"

#include <QBoxLayout>
#include <QCoreApplication>
#include <QStatusBar>

namespace kovra::sales {

using core::Currency;
using data::F;
using data::hasRows;
using data::text;

namespace {

// Accepts exactly one character from 0 to 5, matching the six entries of kGroupColumns, so that
// toInt() can serve as the index. "3" passes; "", "6" and "12" do not.
bool digitGroup(const QString& g) { return g.size() == 1 && g[0] >= u'0' && g[0] <= u'5'; }

// The item price columns a price group names.
const char* const kGroupColumns[] = {"cena0", "cena1", "cena2", "cena3", "cena4", "cena5"};

} // namespace

void OutgoingTab::buildRepair()
{
    Qizl_cen0.setObjectName(QStringLiteral("Qizl_cen0"));
    // The columns of the table are defined before the data source is attached, so the grid's
    // columns find their fields.
    goods::defineUnpricedTable(Qizl_cen0);
    DQizl_cen0.setDataset(&Qizl_cen0);

    QWidget* page = subTabs[kSubDocuments];
    Button99 = commandButton("Button99", "Документи без магацинска цена", "Листа на испратници без магацинска цена",
                             &OutgoingTab::Button99Click);
    Button40 = commandButton("Button40",
                             "!!! Среди непостоечки магацински излезни цени за цела група на некнижени документи",
                             nullptr, &OutgoingTab::Button40Click);
    Button148 = commandButton("Button148", "Стави последна валидна цена !",
                              "Ја поставува последната валидна магацинска цена  таму каде што не може да се постави цена",
                              &OutgoingTab::Button148Click);
    Button175 = commandButton("Button175", "Рекалку- лирај ги излезните цени", nullptr, &OutgoingTab::Button175Click);
    Label308 = commandLabel("Label308", "*", nullptr, &OutgoingTab::Label308Click);
    Label481 = commandLabel("Label481", "**", "Ја исвежува ценовната група за Влезни цени во Продавница", nullptr);
    ui::onDoubleClick(Label481, [this] { ui::guard([this] { Label481DblClick(); }); });
    Button143 = commandButton("Button143", "Формирај Нивелација",
                              "Ако задолжувањето на продавница е по друга цена, се формира нов документ Нивелација на цена",
                              &OutgoingTab::Button143Click);

    DBGrid72 = create<ui::DBGrid>("DBGrid72");
    DBGrid72->setReadOnly(true);
    DBGrid72->setDataSource(&DQizl_cen0);
    DBGrid72->addColumns({{"broj", "Број", 60},
                          {"data", "Дата", 75},
                          {"nalog", "Налог", 70},
                          {"faktura", "Фактура", 90},
                          {"fir_ime", "Фирма", 110},
                          {"mag2", "Маг2", 45},
                          {"mag_opis", "Во магацин", 130}});
    DBGrid72->setFixedHeight(161);
    // A click on a row opens that document in the list; a click on a title closes the grid. It
    // starts hidden and Button99Click shows it.
    DBGrid72->onCellClick = [this](int) { DBGrid72CellClick(); };
    DBGrid72->onTitleClick = [this](int) { DBGrid72->hide(); };
    DBGrid72->hide();

    for (QWidget* w : std::initializer_list<QWidget*>{Button99, Button40, Button148, Button175, Label308, Label481,
                                                       Button143, DBGrid72})
        w->setParent(page);
    auto* box = new QVBoxLayout;
    ui::Box(box).row().add(Button99).add(Button40).add(Button148).stretch();
    ui::Box(box).row().add(Button175).add(Label308).add(Label481).add(Button143).stretch();
    box->addWidget(DBGrid72);
    // The block goes in just before the layout's last item: with 3 items the index is 2. max()
    // keeps the index at 0 for an empty layout.
    if (auto* documents = qobject_cast<QBoxLayout*>(page->layout()))
        documents->insertLayout(std::max(0, documents->count() - 1), box);
}

// ---------------------------------------------------------------- price group and re-posting

void OutgoingTab::DBText157Click()
{
    data::Query& h = m_goods.Qizlez1;
    const QString mag2 = text(h, "mag2").trimmed();
    if (!hasRows(h) || mag2.isEmpty())
        return;
    const goods::WarehouseInfo w = goods::warehouseInfo(m_goods.connection(), m_goods.writer(), mag2);
    // An unknown warehouse, or one whose group the header already has, ends here, so the document
    // is not written without a change.
    if (!w.found || w.cgrupa == text(h, "cg2").trimmed())
        return;
    if (!data::startEdit(h))
        return;
    F(h, "cg2")->setAsString(w.cgrupa);
    // The header row is posted first and Qizapdate then writes the document. The lines keep their
    // prices until priceGroupIntoLines is run.
    h.post();
    Qizapdate();
}

// Walks all lines and sets each selling price from the item's column for the header's group. A
// group outside 0 to 5 changes no price, but the lines are still posted and the totals renewed.
void OutgoingTab::priceGroupIntoLines()
{
    data::Query& lines = m_goods.Qizlez2;
    const QString group = text(m_goods.Qizlez1, "cg2").trimmed();
    if (!hasRows(lines))
        return;
    const int at = lines.currentRow();
    for (lines.first(); !lines.eof(); lines.next()) {
        // Moves Qparts to the line's item, as the price is read from there.
        m_goods.postaviPart(text(lines, "itemno"));
        if (!data::startEdit(lines))
            break;
        // The item numbers are compared in case postaviPart did not find the item; otherwise the
        // price of another item could end up in this line.
        if (digitGroup(group) && text(m_goods.Qparts, "itemno") == text(lines, "itemno")) {
            // Naming cena02 makes the new price count as typed, so the line's own rules follow it.
            // The selection ends with this block, before the line is posted.
            data::FieldSelection typed(lines, QStringLiteral("cena02"));
            // The group is the index into the columns: group "3" takes cena3 of the item.
            F(lines, "cena02")->setAsCurrency(data::amount(m_goods.Qparts, kGroupColumns[group.toInt()]));
        }
        lines.post();
        // A line still being edited was refused. It is cancelled and the walk ends, with the
        // earlier lines kept.
        if (data::editing(lines)) {
            lines.cancel();
            break;
        }
    }
    // Runs after a full walk and after a broken one: the lines are applied, the totals computed,
    // and only then is the document written.
    m_sales.applyIssueLines();
    izlez_total();
    m_sales.Qizapdate();
    if (hasRows(lines))
        lines.setCurrentRow(std::min(at, lines.rowCount() - 1));
}

void OutgoingTab::DBText158DblClick() { priceGroupIntoLines(); }

void OutgoingTab::Label47Click()
{
    if (!hasRows(m_goods.Qizlez1))
        return;
    // The current document is done first, through its open lines. The rest of the list follows by
    // statement, and only when wholeDocument() is on.
    m_sales.repostIssueLines();
    m_sales.Qizapdate();
    if (!m_shell.wholeDocument())
        return;
    // The list from this document to its end.
    QStringList keys;
    data::Query& list = m_goods.QList_iz;
    // The keys are gathered before the walk, so it does not depend on the list's cursor. With no
    // current row the start is 0; from row 3 of 10 the rows 3 to 9 give 7 keys.
    for (int r = std::max(0, list.currentRow()); r < list.rowCount(); ++r)
        keys << list.valueAt(r, F(list, "dokbroj1")->index()).toString();
    ui::Progress progress(&m_vi, Label47->text(), QStringLiteral("Документ %1 од %2"));
    int done = 0;
    const RepairOutcome out = repostReceivingMovement(m_goods.connection(), m_goods.writer(), keys, [&](qint64 broj) {
        progress.step(done++, int(keys.size()));
        m_vi.StatusBar1->showMessage(QString::number(broj));
    });
    afterWalk(QStringLiteral("Пренесени ставки: %1").arg(out.lines), out.skipped);
}

// ---------------------------------------------------------------- documents without a warehouse price

void OutgoingTab::Button99Click()
{
    // Edits are written first, so the list of unpriced documents takes the current one into
    // account as it now stands.
    Qizapdate();
    goods::fillUnpricedTable(Qizl_cen0, goods::unpricedDocuments(m_goods.connection(), m_goods.writer(),
                                                                 text(m_goods.Qmag_iz, "mag"),
                                                                 text(m_goods.Qdok_iz, "dok")));
    DBGrid72->show();
    DBGrid72->raise();
}

void OutgoingTab::DBGrid72CellClick()
{
    if (Qizl_cen0.isEmpty())
        return;
    // The current document is written before the cursor of the list moves away from it.
    Qizapdate();
    // The list may have been read before the document was written.
    const qint64 broj = F(Qizl_cen0, "broj")->asLargeInt();
    bool found = m_goods.QList_iz.locate(QStringLiteral("broj"), broj);
    if (!found && m_goods.QList_iz.isActive()) {
        m_goods.QList_iz.refresh();
        found = m_goods.QList_iz.locate(QStringLiteral("broj"), broj);
    }
    // If the document is missing even after the refresh, the firm stays as it was.
    if (found)
        m_vi.postavi_firma(F(Qizl_cen0, "firma")->asInteger());
}

// Serves Button40Click and Button148Click. Both reprice the unpriced lines of the listed
// documents; with lastValid a card reader is passed along as well, as the source for prices that
// cannot be set otherwise.
void OutgoingTab::repairListed(bool lastValid)
{
    Qizapdate();
    const data::Session s = m_goods.writer();
    const QString mag = text(m_goods.Qmag_iz, "mag");
    const QString dok = text(m_goods.Qdok_iz, "dok");
    // The list is built afresh and not taken from an earlier Button99Click, so documents priced
    // meanwhile are not in it.
    goods::fillUnpricedTable(Qizl_cen0, goods::unpricedDocuments(m_goods.connection(), s, mag, dok));
    QStringList keys;
    // The key joins four parts with #: kcg 1, mag 10, dok DP and broj 25 give 1#10#DP#25.
    for (int r = 0; r < Qizl_cen0.rowCount(); ++r)
        keys << s.kcg() + u'#' + mag + u'#' + dok + u'#' + Qizl_cen0.valueAt(r, F(Qizl_cen0, "broj")->index()).toString();
    // Stays empty without lastValid or when goodsReports does not exist; the repricing then runs
    // without the card.
    CardReader card;
    data::Query* mkart = goodsReports ? &goodsReports->Qmkart : nullptr;
    if (lastValid && mkart) {
        // The stock card's grid does not follow the walk.
        mkart->disableControls();
        // The session is captured by value and the card's query by pointer. Each call reopens that
        // query for one item in one warehouse, over the whole session year from 1 January to 31
        // December.
        card = [mkart, s](const QString& inMag, const QString& itemno) {
            data::reopen(*mkart, {{"kcg", s.kcg()},
                                  {"mag", inMag},
                                  {"itemno", itemno},
                                  {"d1", QDate(s.godina, 1, 1)},
                                  {"d2", QDate(s.godina, 12, 31)}});
            std::vector<CardMovement> rows;
            // The column indexes are looked up once per call, and the rows are then read by index
            // without moving the query's cursor.
            const int cId = F(*mkart, "iddok2")->index(), cCena = F(*mkart, "cena")->index(),
                      cVlez = F(*mkart, "vlez")->index();
            for (int r = 0; r < mkart->rowCount(); ++r)
                rows.push_back({mkart->valueAt(r, cId).toLongLong(), mkart->currencyAt(r, cCena),
                                mkart->currencyAt(r, cVlez)});
            return rows;
        };
    }
    ui::Progress progress(&m_vi, (lastValid ? Button148 : Button40)->text(), QStringLiteral("Документ %1 од %2"));
    int done = 0;
    const RepairOutcome out =
        repriceDocuments(m_goods.connection(), s, keys, RepairScope::UnpricedLines, card, [&](qint64 broj) {
            progress.step(done++, int(keys.size()));
            m_vi.StatusBar1->showMessage(QString::number(broj));
        });
    // The same condition as above, so each disableControls has its enableControls. The query is
    // closed first, and the grid does not show the last item the walk happened to read.
    if (lastValid && mkart) {
        mkart->close();
        mkart->enableControls();
    }
    afterWalk(QStringLiteral("Поставени цени: %1").arg(out.lines), out.skipped);
}

void OutgoingTab::Button40Click() { repairListed(false); }

void OutgoingTab::Button148Click() { repairListed(true); }

void OutgoingTab::Button175Click()
{
    Qizapdate();
    QStringList keys;
    data::Query& list = m_goods.QList_iz;
    // Past this test the list has a current row, so the loop can start from it directly; documents
    // above it are not touched.
    if (!hasRows(list))
        return;
    for (int r = list.currentRow(); r < list.rowCount(); ++r)
        keys << list.valueAt(r, F(list, "dokbroj1")->index()).toString();
    ui::Progress progress(&m_vi, Button175->text(), QStringLiteral("Документ %1 од %2"));
    RepairOutcome out;
    int done = 0;
    for (const QString& key : keys) {
        // A document of a price group takes the group's selling prices into
        // its lines first, which runs the lines' own rules: it is opened and
        // repriced as "*" does. The others are repriced by statement.
        const QString group =
            m_goods.connection().scalar(data::Sql("select coalesce(cg2,'') from dok1 where dokbroj1=?", {key}))
                .toString()
                .trimmed();
        // locate makes the document current, which Label308Click needs because it works on the
        // open header and lines. A key not found in the list goes to the repricing by statement
        // below.
        if (digitGroup(group) && list.locate(QStringLiteral("dokbroj1"), key)) {
            progress.step(done++, int(keys.size()));
            m_vi.StatusBar1->showMessage(text(m_goods.Qizlez1, "broj"));
            // A document that already has a voucher is counted as skipped. The test is made here
            // because Label308Click returns silently for such a document and would give nothing to
            // count.
            if (!text(m_goods.Qizlez1, "nalog").trimmed().isEmpty()) {
                ++out.skipped;
                continue;
            }
            Label308Click();
            ++out.documents;
            continue;
        }
        // Called with one key at a time, so both kinds of document keep the list's order. The
        // empty reader means no stock card fallback, and AllLines reprices lines that already have
        // a price too.
        const RepairOutcome one = repriceDocuments(m_goods.connection(), m_goods.writer(), {key},
                                                   RepairScope::AllLines, {}, [&](qint64 broj) {
                                                       progress.step(done++, int(keys.size()));
                                                       m_vi.StatusBar1->showMessage(QString::number(broj));
                                                   });
        out.documents += one.documents;
        out.lines += one.lines;
        out.skipped += one.skipped;
    }
    // The message counts documents and not lines, since the way through Label308Click adds only to
    // the documents.
    afterWalk(QStringLiteral("Пресметани документи: %1").arg(out.documents), out.skipped);
}

// Common end of the bulk commands, which wrote past the open sets. The key of the current document
// is remembered before the refresh, so that the user returns to it afterwards.
void OutgoingTab::afterWalk(const QString& done, int skipped)
{
    const QString key = text(m_goods.Qizlez1, "dokbroj1");
    if (m_goods.QList_iz.isActive())
        m_goods.QList_iz.refresh();
    if (!key.isEmpty())
        m_goods.QList_iz.locate(QStringLiteral("dokbroj1"), key);
    if (m_goods.Qizlez1.isActive())
        m_goods.Qizlez1.refresh();
    if (m_goods.Qizlez2.isActive())
        m_goods.Qizlez2.refresh();
    // The skipped count is added only when it is above zero, so a run without skips shows just the
    // first part.
    m_vi.StatusBar1->showMessage(skipped > 0 ? done + QStringLiteral(", прескокнати документи: %1").arg(skipped)
                                             : done);
}

// Reprices the open document: group selling prices first, then the warehouse price of each line,
// then saving. A document with a voucher is left alone.
void OutgoingTab::Label308Click()
{
    data::Query& h = m_goods.Qizlez1;
    data::Query& lines = m_goods.Qizlez2;
    if (!hasRows(h) || !text(h, "nalog").trimmed().isEmpty())
        return;
    // isHidden() tells whether the widget itself was hidden. isVisible() would also be false when
    // a parent page is not shown, and this command is started from another sub-tab.
    if (!DBText158->isHidden())
        priceGroupIntoLines();
    if (hasRows(lines)) {
        const int at = lines.currentRow();
        for (lines.first(); !lines.eof(); lines.next()) {
            // Only a refused line ends the walk; a line for which no price was set does not stop
            // the ones after it.
            if (setWarehousePrice(m_sales, m_goods) == LinePriced::Refused)
                break;
            // Each item is noted for the issuing warehouse and, for a transfer, for the receiving
            // one too. sredi_nesred handles them together at the end.
            m_goods.dodaj_nesred(text(h, "mag"), text(lines, "itemno"), 1);
            if (!text(h, "mag2").trimmed().isEmpty())
                m_goods.dodaj_nesred(text(h, "mag2"), text(lines, "itemno"), 1);
        }
        if (hasRows(lines))
            lines.setCurrentRow(std::min(at, lines.rowCount() - 1));
    }
    m_sales.applyIssueLines();
    m_sales.Qizapdate();
    // Comes last, once the lines have been applied and the document written, so it works on the
    // new prices.
    m_goods.sredi_nesred();
}

// ---------------------------------------------------------------- shop prices and levelling

bool OutgoingTab::receivingPricesOfAllLines()
{
    // Returns true when no line was refused, which includes a document without lines, and false
    // when the walk stopped at a refused one.
    data::Query& lines = m_goods.Qizlez2;
    if (!hasRows(lines))
        return true;
    bool all = true;
    const int at = lines.currentRow();
    // setReceivingPrice takes no line: it works on the current row of the lines, so the walk
    // itself chooses what gets priced.
    for (lines.first(); !lines.eof(); lines.next())
        if (setReceivingPrice(m_goods) == ReceivingPrice::Refused) {
            all = false;
            break;
        }
    // Also done after a refusal, since the lines before it already have their new prices.
    m_sales.applyIssueLines();
    m_sales.Qizapdate();
    if (hasRows(lines))
        lines.setCurrentRow(std::min(at, lines.rowCount() - 1));
    return all;
}

void OutgoingTab::Label481DblClick() { receivingPricesOfAllLines(); }

void OutgoingTab::Button143Click()
{
    // The levelling is given only the document's key and the connection, so the document has to be
    // written before it is compared.
    Qizapdate();
    if (!hasRows(m_goods.Qizlez1))
        return;
    const LevellingOutcome out = levelShopPrices(m_goods.connection(), m_goods.writer(), m_shell.clock(),
                                                 text(m_goods.Qizlez1, "dokbroj1"));
    // A message means the levelling has something to tell the user, and the tab stays where it is.
    if (!out.message.isEmpty()) {
        ui::dialogs().message(out.message);
        return;
    }
    // No message and no key means that no receipt came out of it, so there is nothing to open.
    if (out.doc.dokbroj1.isEmpty())
        return;
    // The incoming page is opened first and the new receipt is then located on it by its key.
    m_vi.PG1->setCurrentIndex(goods::Tf_vi::PageIncoming);
    m_goods.lociraj_dokument(out.doc.dokbroj1);
}

} // namespace kovra::sales
