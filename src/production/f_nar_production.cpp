/*
 * Adds two pages to the offers tab, one that turns a plan document into supplier orders and one
 * that sets delivery quantities and dates. Most commands take the same path: planDocument applies
 * pending edits and gives the document number, a service or report then works on the database with
 * that number, and reopenDocument rereads the rows where the document itself was changed. The
 * header Qprof1 and the lines Qprof2 belong to Dm1Offers, and the kinds, plans and work orders to
 * Dm3Production, so moving a row in them here is seen by their other users too.
 */
#include "production/f_nar_production.h"

#include "core/formats.h"
#include "core/paths.h"
#include "data/fields.h"
#include "data/schema.h"
#include "goods/dm1_goods.h"
#include "goods/f_vi.h"
#include "office/desktop.h"
#include "production/dm3_production.h"
#include "production/orderprints.h"
#include "production/supplyorders.h"
#include "production/supplyprints.h"
#include "production/trimsworkbook.h"
#include "sales/dm1_offers.h"
#include "sales/f_vi_offers.h"
#include "ui/commandlabel.h"
#include "ui/dialogs.h"
#include "ui/form.h"
#include "ui/namedwidgets.h"

#include <QApplication>
#include <QDir>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QStyle>
#include <QTabWidget>
#include <QVBoxLayout>

namespace kovra::production {

using core::Currency;
using data::F;
using data::hasRows;
using data::text;

namespace {

// The constructor gives the object this name and of() searches by it, so both have to use the same
// constant.
const char kPagesName[] = "SupplyOrderPages";

using ui::namedButton;

} // namespace

// The tab becomes the QObject parent and so deletes this object with itself. The other modules are
// held as references and must outlive it.
SupplyOrderPages::SupplyOrderPages(goods::Tf_vi& vi, sales::OffersTab& tab, sales::Dm1Offers& offers,
                                   goods::Dm1Goods& goods, Dm3Production& dm3)
    : QObject(&tab), m_vi(vi), m_tab(tab), m_offers(offers), m_goods(goods), m_dm3(dm3)
{
    setObjectName(QString::fromLatin1(kPagesName));
    Qpor_lista.setObjectName(QStringLiteral("Qpor_lista"));
    Qpor_lista.setConnection(&m_goods.connection());
    Qpor_lista.setReadOnly(true);
    // The left join keeps an order in the list even when its cfirma has no row in firmi; the
    // supplier name is then null.
    Qpor_lista.setSql(QStringList{
        "select a.iddok1, a.dok, a.broj, b.fir_ime, a.vkup3, a.fl4, a.fl5 from dok1 a",
        "left outer join firmi b on (b.cfirma=a.cfirma)",
        "where (a.kcg=:kcg) and (a.dok in ('pord','poren')) and (a.rn_vid=:rn_vid) and (a.plan_broj=:plan_broj)",
        "order by a.dok, a.broj"});
    pageNarachki = new QWidget(m_tab.PageControl6);
    pageNarachki->setObjectName(QStringLiteral("TabNarachki"));
    pageNarachki2 = new QWidget(m_tab.PageControl6);
    pageNarachki2->setObjectName(QStringLiteral("TabNarachki2"));
    m_tab.PageControl6->addTab(pageNarachki, QStringLiteral("Нарачки"));
    m_tab.PageControl6->addTab(pageNarachki2, QStringLiteral("Нарачки 2"));
    buildOrders(pageNarachki);
    buildDeliveries(pageNarachki2);
}

// Works because the constructor makes the object a direct child of the tab. Gives null for a tab
// on which no pages were built, so the caller has to test the result.
SupplyOrderPages* SupplyOrderPages::of(sales::OffersTab& tab)
{
    return tab.findChild<SupplyOrderPages*>(QString::fromLatin1(kPagesName), Qt::FindDirectChildrenOnly);
}

// ---------------------------------------------------------------- building

void SupplyOrderPages::buildOrders(QWidget* page)
{
    auto* title = ui::namedTitle(page, "Label309", QStringLiteral("Нарачки на сировини"));
    Label311 = ui::commandLabel(page, "Label311", QStringLiteral("Клиент:"), {}, [this] { Label311Click(); });
    Label310 = ui::commandLabel(page, "Label310", QStringLiteral("План за производство"), {}, [this] { Label310Click(); });
    // Both boxes edit the document header in place, and leaving a box applies the header through
    // Qprofapdate, so a typed kind or plan is handed on without a separate save command.
    auto box = [&](ui::DBEdit*& e, const char* name, const char* field, int width) {
        e = ui::named<ui::DBEdit>(page, name);
        e->setDataSource(&m_offers.DQprof1);
        e->setDataField(QLatin1String(field));
        e->setFixedWidth(width);
        e->onExit = [this] { m_offers.Qprofapdate(); };
    };
    box(DBEdit70, "DBEdit70", "rn_vid", 60);
    box(DBEdit69, "DBEdit69", "plan_broj", 60);

    DBGrid117 = ui::named<ui::DBGrid>(page, "DBGrid117");
    DBGrid117->setDataSource(&m_dm3.DQrn_vid);
    DBGrid117->addColumns({{QStringLiteral("rn_vid"), QStringLiteral("Вид"), 45},
                           {QStringLiteral("opis_vid"), QStringLiteral("Група на работни налози"), 200}});
    DBGrid117->onCellClick = [this](int) { DBGrid117CellClick(); };
    // A click on the title closes the list without choosing; the header keeps its kind.
    DBGrid117->onTitleClick = [this](int) {
        DBGrid117->hide();
        DBEdit70->setFocus();
    };
    DBGrid117->hide();
    DBGrid118 = ui::named<ui::DBGrid>(page, "DBGrid118");
    DBGrid118->setDataSource(&m_dm3.DQrn_planovi);
    DBGrid118->addColumns({{QStringLiteral("plan_broj"), QStringLiteral("План"), 80}});
    DBGrid118->onCellClick = [this](int) { DBGrid118CellClick(); };
    DBGrid118->onTitleClick = [this](int) {
        DBGrid118->hide();
        DBEdit69->setFocus();
    };
    DBGrid118->hide();

    Button180 = namedButton(page, "Button180", "Превземи сировини", [this] { Button180Click(); });
    Button181 = namedButton(page, "Button181", "Генерирај нарачки", [this] { Button181Click(); });
    Button186 = namedButton(page, "Button186", "За резерв.", [this] { Button186Click(); });
    Button185 = namedButton(page, "Button185", "?", [this] { Button185Click(); });
    Button185->setMaximumWidth(30);
    Button185->setToolTip(QStringLiteral("Листа на генерирани нарачки"));
    Button202 = namedButton(page, "Button202", "Брз преглед", [this] { Button202Click(); });
    CheckBox58 = ui::named<QCheckBox>(page, "CheckBox58", QStringLiteral("нарачка>0"));
    CheckBox58->setChecked(true);
    CheckBox59 = ui::named<QCheckBox>(page, "CheckBox59", QStringLiteral("има добавувач"));
    CheckBox59->setChecked(true);
    Label454 = ui::commandLabel(page, "Label454", QStringLiteral("Master for Fabric Trims"), {}, [this] { Label454Click(); });
    Image29 = ui::named<QToolButton>(page, "Image29");
    Image29->setIcon(QApplication::style()->standardIcon(QStyle::SP_BrowserReload));
    Image29->setToolTip(QStringLiteral("Освежи еден ред"));
    ui::onClick(Image29, [this] { Image29Click(); });
    CheckBox50 = ui::named<QCheckBox>(page, "CheckBox50", QStringLiteral("Сокри кол1"));
    CheckBox55 = ui::named<QCheckBox>(page, "CheckBox55", QStringLiteral("Сокри кол2"));
    // One handler serves both boxes and reads the state of the two together, so it does not need
    // to know which was clicked.
    for (QCheckBox* b : {CheckBox50, CheckBox55})
        ui::onClick(b, [this] { hideColumnsClick(); });
    DBCheckBox30 = ui::named<ui::DBCheckBox>(page, "DBCheckBox30", QStringLiteral("По член"));
    DBCheckBox30->setDataSource(&m_offers.DQprof1);
    DBCheckBox30->setDataField(QStringLiteral("fl6"));
    DBCheckBox30->setValues(QStringLiteral("1"), QStringLiteral("0"));
    DBCheckBox30->onClick = [this] { DBCheckBox30Click(); };

    DBGrid111 = ui::named<ui::DBGrid>(page, "DBGrid111");
    DBGrid111->setDataSource(&m_porLista);
    DBGrid111->addColumns({{QStringLiteral("broj"), QStringLiteral("Порачка бр."), 75},
                           {QStringLiteral("fir_ime"), QStringLiteral("Добавувач"), 200},
                           {QStringLiteral("vkup3"), QStringLiteral("Износ"), 90, true, QStringLiteral("#,##0.00")},
                           {QStringLiteral("fl4"), QStringLiteral("Ok"), 30},
                           {QStringLiteral("fl5"), QStringLiteral("fin"), 30}});
    DBGrid111->onDblClick = [this] { DBGrid111DblClick(); };
    DBGrid111->onTitleClick = [this](int) { DBGrid111->hide(); };
    // The order of the icons matters: the draw handler below uses 0 for the cross and 1 for the
    // tick.
    DBGrid111->setImageList({QApplication::style()->standardIcon(QStyle::SP_DialogCancelButton),
                             QApplication::style()->standardIcon(QStyle::SP_DialogApplyButton)});
    DBGrid111->onDrawCell = [this](int row, int col, ui::CellStyle& style) {
        // Foreign orders stand out; the marks show as ticked or not.
        if (col < 3 && DBGrid111->valueAt(row, QStringLiteral("dok")).toString() == u"poren")
            style.background = QApplication::palette().highlight().color();
        // Columns 3 and 4 are fl4 and fl5 by their place in addColumns, so inserting a column
        // before them means changing these numbers. The comparison itself is the icon index: fl4 =
        // 1 gives 1, the tick, and another value gives 0, the cross.
        if (col >= 3)
            style.image = DBGrid111->valueAt(row, col == 3 ? QStringLiteral("fl4") : QStringLiteral("fl5")).toInt() == 1;
    };
    DBGrid111->hide();

    // The tab is low: the commands stand in columns, and the lists open
    // beside them, at the page's full height.
    auto* grid = new QGridLayout(page);
    grid->setContentsMargins(6, 4, 6, 4);
    grid->addWidget(title, 0, 0, 1, 2);
    grid->addWidget(Label311, 1, 0);
    grid->addWidget(DBEdit70, 1, 1);
    grid->addWidget(Label310, 2, 0);
    grid->addWidget(DBEdit69, 2, 1);
    auto* actions = new QVBoxLayout;
    for (QWidget* w : std::initializer_list<QWidget*>{Button180, Button181, Button186})
        actions->addWidget(w);
    auto* list = new QHBoxLayout;
    list->addWidget(Button185);
    list->addWidget(Image29);
    list->addStretch(1);
    actions->addLayout(list);
    actions->addStretch(1);
    grid->addLayout(actions, 0, 2, 4, 1);
    auto* prints = new QVBoxLayout;
    for (QWidget* w : std::initializer_list<QWidget*>{Button202, CheckBox58, CheckBox59, Label454})
        prints->addWidget(w);
    prints->addStretch(1);
    grid->addLayout(prints, 0, 3, 4, 1);
    auto* view = new QVBoxLayout;
    for (QWidget* w : std::initializer_list<QWidget*>{CheckBox50, CheckBox55, DBCheckBox30})
        view->addWidget(w);
    view->addStretch(1);
    grid->addLayout(view, 0, 4, 4, 1);
    for (ui::DBGrid* g : {DBGrid117, DBGrid118, DBGrid111})
        g->setMinimumHeight(0);
    DBGrid117->setFixedWidth(280);
    DBGrid118->setFixedWidth(110);
    DBGrid111->setFixedWidth(460);
    grid->addWidget(DBGrid117, 0, 5, 4, 1);
    grid->addWidget(DBGrid118, 0, 6, 4, 1);
    grid->addWidget(DBGrid111, 0, 7, 4, 1);
    // Row 3 and the empty column 8 take up the spare room, which keeps the fields and buttons
    // together at the top left.
    grid->setRowStretch(3, 1);
    grid->setColumnStretch(8, 1);
}

void SupplyOrderPages::buildDeliveries(QWidget* page)
{
    auto* title = ui::namedTitle(page, "Label313", QStringLiteral("Селектирај повеќе налози и спроведи за дата на испорака"));
    MaskEdit3 = ui::named<QLineEdit>(page, "MaskEdit3");
    // With a mask, an untouched box reads as "--" and not as an empty string, so the handlers test
    // the parsed date for validity instead of testing the text.
    MaskEdit3->setInputMask(QStringLiteral("99-99-9999;_"));
    MaskEdit3->setFixedWidth(90);
    Edit46 = ui::named<QLineEdit>(page, "Edit46", QStringLiteral("0"));
    Edit46->setFixedWidth(90);
    Label314 = ui::commandLabel(page, "Label314", QStringLiteral("Количина"), {}, [this] { Label314Click(); });
    // The number given to deliveryClick is passed on to recordDelivery and says which of the three
    // deliveries of the line is written.
    Button182 = namedButton(page, "Button182", "1", [this] { deliveryClick(1); });
    Button183 = namedButton(page, "Button183", "2", [this] { deliveryClick(2); });
    Button184 = namedButton(page, "Button184", "3", [this] { deliveryClick(3); });
    for (QPushButton* b : {Button182, Button183, Button184})
        b->setMaximumWidth(34);
    Label331 = ui::commandLabel(page, "Label331", QStringLiteral("Спроведи Дата во сите редови"), {}, [this] { Label331Click(); });
    Button203 = namedButton(page, "Button203", "Распоред на испораки", [this] { Button203Click(); });
    DBGrid110 = ui::named<ui::DBGrid>(page, "DBGrid110");
    DBGrid110->setDataSource(&m_dm3.DQrn_nalit);
    DBGrid110->addColumns({{QStringLiteral("orderno"), QStringLiteral("Налог"), 80},
                           {QStringLiteral("data_start"), QStringLiteral("Почеток"), 80},
                           {QStringLiteral("gotovi"), QStringLiteral("Готови"), 60},
                           {QStringLiteral("kol1"), QStringLiteral("Утрошок"), 70, true, QStringLiteral("#,##0.0000")},
                           {QStringLiteral("kol2"), QStringLiteral("Количина"), 80, true, QStringLiteral("#,##0.00")},
                           {QStringLiteral("opis1"), QStringLiteral("Опис"), 220}});
    // Several orders can be marked together, since DBGrid110CellClick adds up the quantities of
    // the marked rows for one delivery.
    DBGrid110->setMultiSelect(true);
    DBGrid110->onCellClick = [this](int) { DBGrid110CellClick(); };
    DBGrid110->onDblClick = [this] { DBGrid110DblClick(); };

    auto* grid = new QGridLayout(page);
    grid->setContentsMargins(6, 4, 6, 4);
    grid->addWidget(title, 0, 0, 1, 6);
    grid->addWidget(new QLabel(QStringLiteral("Дата испорака"), page), 1, 0);
    grid->addWidget(MaskEdit3, 1, 1);
    grid->addWidget(Label314, 2, 0);
    grid->addWidget(Edit46, 2, 1);
    auto* numbers = new QHBoxLayout;
    numbers->addWidget(new QLabel(QStringLiteral("Испорака #"), page));
    for (QPushButton* b : {Button182, Button183, Button184})
        numbers->addWidget(b);
    numbers->addStretch(1);
    grid->addLayout(numbers, 1, 2, 1, 3);
    grid->addWidget(Label331, 2, 2, 1, 2);
    grid->addWidget(Button203, 2, 4);
    // The orders stand beside the commands: the tab is low.
    DBGrid110->setMinimumHeight(0);
    DBGrid110->setFixedWidth(620);
    grid->addWidget(DBGrid110, 0, 6, 4, 1);
    grid->setRowStretch(3, 1);
    grid->setColumnStretch(7, 1);
}

// ------------------------------------------------------------------ helpers

void SupplyOrderPages::status(const QString& text)
{
    m_vi.StatusBar1->showMessage(text);
    // The commands run on the interface thread, so the message would otherwise not be painted
    // until they end. User input is held back meanwhile, so that a click cannot start a second
    // command in the middle of the first.
    QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

QString SupplyOrderPages::planDocument()
{
    // The services read the database and not the edit buffers, so the header and then the lines
    // are applied before the number is handed out. An empty result means there is no document, and
    // callers that need the number stop there.
    m_offers.Qprofapdate();
    m_offers.applyOfferLines();
    return hasRows(m_offers.Qprof1) ? text(m_offers.Qprof1, "dokbroj1") : QString();
}

void SupplyOrderPages::reopenDocument()
{
    // The services write through the connection, past the open queries, so the document is
    // reopened by its number to show the new values. This can move the current line; a caller that
    // needs the same line has to locate it again.
    if (hasRows(m_offers.Qprof1))
        m_offers.reopenOffer(F(m_offers.Qprof1, "broj")->asLargeInt());
}

QString SupplyOrderPages::chosenKind() const
{
    // This is the current row of the kinds list, not the rn_vid of the document header. The two
    // agree once a kind was picked in the list or the list was opened and found the header's kind.
    return hasRows(m_dm3.Qrn_vid) ? text(m_dm3.Qrn_vid, "rn_vid") : QString();
}

std::optional<Currency> SupplyOrderPages::deliveryQuantity()
{
    bool ok = false;
    // A decimal comma is accepted: "12,5" is read as 12.5. Text that is not a number is reported
    // here, so callers just return on nullopt. Zero and negative amounts pass, and callers must
    // test for them.
    const Currency q = Currency::fromString(Edit46->text().trimmed().replace(u',', u'.'), &ok);
    if (!ok) {
        ui::dialogs().message(QStringLiteral("Количината не е број: ") + Edit46->text());
        return std::nullopt;
    }
    return q;
}

// ------------------------------------------------------------ "Нарачки"

void SupplyOrderPages::Label311Click()
{
    // The label works as a switch: a second click closes the list without a choice.
    if (DBGrid117->isVisible()) {
        DBGrid117->hide();
        DBEdit70->setFocus();
        return;
    }
    if (!m_dm3.Qrn_vid.isActive())
        m_dm3.Qrn_vid.open();
    // Puts the list on the kind of the document, so that it opens on the present choice and
    // chosenKind agrees with the header.
    if (hasRows(m_offers.Qprof1))
        m_dm3.Qrn_vid.locate(QStringLiteral("rn_vid"), text(m_offers.Qprof1, "rn_vid"));
    DBGrid117->show();
    DBGrid117->raise();
}

void SupplyOrderPages::DBGrid117CellClick()
{
    // The value goes into the header first and is applied right after, before the focus returns to
    // the box.
    data::putPosted(m_offers.Qprof1, "rn_vid", chosenKind());
    m_offers.Qprofapdate();
    DBGrid117->hide();
    DBEdit70->setFocus();
}

void SupplyOrderPages::Label310Click()
{
    if (DBGrid118->isVisible()) {
        DBGrid118->hide();
        DBEdit69->setFocus();
        return;
    }
    // The plans offered are those of the kind on which the kinds list stands, so that row decides
    // what can be chosen here.
    m_dm3.openPlans(chosenKind());
    const int plan = hasRows(m_offers.Qprof1) ? F(m_offers.Qprof1, "plan_broj")->asInteger() : 0;
    // A document without a header row looks for plan 0. When the plan is not in the list, the last
    // one is offered as the starting point.
    if (!m_dm3.Qrn_planovi.locate(QStringLiteral("plan_broj"), plan))
        m_dm3.Qrn_planovi.last();
    DBGrid118->show();
    DBGrid118->raise();
}

void SupplyOrderPages::DBGrid118CellClick()
{
    // With no plans to choose from, the click leaves plan_broj as it is and just closes the list.
    if (hasRows(m_dm3.Qrn_planovi))
        data::putPosted(m_offers.Qprof1, "plan_broj", F(m_dm3.Qrn_planovi, "plan_broj")->asInteger());
    m_offers.Qprofapdate();
    DBGrid118->hide();
    DBEdit69->setFocus();
}

void SupplyOrderPages::Button180Click()
{
    const QString plan = planDocument();
    if (plan.isEmpty())
        return;
    // The materials are added to the document in the database, with the kind taken from the kinds
    // list. The lines on screen are therefore stale until reopenDocument has run, and the count is
    // what the status bar reports at the end.
    const int added = SupplyOrders(m_goods.connection(), m_goods.writer()).takeMaterials(plan, chosenKind());
    reopenDocument();
    m_goods.sredi_nesred();
    status(QStringLiteral("Превземени сировини: ") + QString::number(added));
}

void SupplyOrderPages::Button181Click()
{
    const QString plan = planDocument();
    if (plan.isEmpty())
        return;
    m_tab.CheckBox21->setChecked(true);
    status(QStringLiteral("Генерирање на нарачки"));
    const SupplyOrders::Generated g = SupplyOrders(m_goods.connection(), m_goods.writer()).generateOrders(plan);
    m_goods.sredi_nesred();
    // A visible list is refreshed to show the orders just made. A hidden one needs nothing,
    // because Button185Click queries again when it opens it.
    if (DBGrid111->isVisible())
        Qpor_lista.refresh();
    // With 5 orders, 2 of them created now, and 14 lines, the text reads "Нарачки: 5 (нови 2),
    // редови: 14".
    status(QStringLiteral("Нарачки: ") + QString::number(g.orders) + QStringLiteral(" (нови ")
           + QString::number(g.created) + QStringLiteral("), редови: ") + QString::number(g.lines));
}

void SupplyOrderPages::Button186Click()
{
    const QString plan = planDocument();
    if (plan.isEmpty())
        return;
    m_tab.CheckBox21->setChecked(true);
    // False means that there was nothing to reserve, which is reported in the status bar as an
    // ordinary outcome and not as an error.
    const bool made = SupplyOrders(m_goods.connection(), m_goods.writer()).reserve(plan);
    m_goods.sredi_nesred();
    status(made ? QStringLiteral("Резервацијата е направена") : QStringLiteral("Нема количини за резервација"));
}

void SupplyOrderPages::Button185Click()
{
    // The list is bound to a plan number, so without a header row or with a plan of zero or less
    // the click does nothing.
    if (!hasRows(m_offers.Qprof1) || F(m_offers.Qprof1, "plan_broj")->asInteger() <= 0)
        return;
    if (DBGrid111->isVisible()) {
        DBGrid111->hide();
        return;
    }
    // Queried anew at each opening, so the list follows the kind and plan that the header has now.
    // It shows the header's own rn_vid, not the row of the kinds list.
    data::reopen(Qpor_lista, {{"kcg", m_goods.writer().kcg()},
                              {"rn_vid", text(m_offers.Qprof1, "rn_vid")},
                              {"plan_broj", F(m_offers.Qprof1, "plan_broj")->asInteger()}});
    DBGrid111->show();
    DBGrid111->raise();
}

void SupplyOrderPages::DBGrid111DblClick()
{
    if (!hasRows(Qpor_lista))
        return;
    const qint64 broj = F(Qpor_lista, "broj")->asLargeInt();
    if (!m_offers.Qdok_prof.isActive())
        m_offers.Qdok_prof.open();
    // The list mixes two document kinds, and reopenOffer gets just a number. Qdok_prof therefore
    // has to stand on the kind of the order first; if that kind is not found, nothing is opened.
    if (m_offers.Qdok_prof.locate(QStringLiteral("dok"), text(Qpor_lista, "dok")))
        m_offers.reopenOffer(broj);
}

void SupplyOrderPages::Button202Click()
{
    const QString plan = planDocument();
    if (plan.isEmpty())
        return;
    // The two boxes are read at the moment of printing and passed to the report as its limits;
    // both start ticked.
    report::Report rep = quickOverviewReport(m_goods.connection(), m_goods.writer(), plan, CheckBox58->isChecked(),
                                             CheckBox59->isChecked());
    showReport(m_goods.writer(), rep, QStringLiteral("frxRQgen_por2"));
}

void SupplyOrderPages::Label454Click()
{
    const QString plan = planDocument();
    if (plan.isEmpty())
        return;
    const int plan_broj = F(m_offers.Qprof1, "plan_broj")->asInteger();
    const QString templatePath = QDir(data::templatesDir()).filePath(TrimsWorkbook::templateName());
    // The plan number goes into the name of the temporary file, and the callback shows the order
    // being worked on, since filling can take a while.
    const TrimsWorkbook::Result r = TrimsWorkbook(m_goods.connection(), m_goods.writer())
                                        .fill(plan, templatePath, core::paths::tempFile(TrimsWorkbook::outputName(plan_broj)),
                                              [this](const QString& orderno) { status(orderno); });
    // A refusal ends the command with its reason, and no file is opened.
    if (!r.refusal.isEmpty()) {
        ui::dialogs().message(r.refusal);
        return;
    }
    status(r.path);
    // Missing pictures do not stop the work: they are listed for the user and the workbook is
    // opened all the same.
    if (!r.noPicture.isEmpty())
        ui::dialogs().message(QStringLiteral("Сликите не се пронајдени:\n") + r.noPicture.join(u'\n'));
    office::Desktop::instance().openFile(r.path);
}

void SupplyOrderPages::Image29Click()
{
    data::Query& line = m_offers.Qprof2;
    if (!hasRows(line))
        return;
    // Prof2_kolpor runs between edit and post, so what it changes in the current line is stored
    // with that line. If the edit is aborted, the row is not in edit state and neither step may
    // follow.
    line.edit();
    if (line.lastOperationAborted())
        return;
    m_offers.Prof2_kolpor();
    line.post();
}

void SupplyOrderPages::hideColumnsClick()
{
    // These boxes drive the tab's own pair. Both are set before vidlivost6 is called, so that it
    // runs once with the final state.
    m_tab.CheckBox106->setChecked(CheckBox50->isChecked());
    m_tab.CheckBox107->setChecked(CheckBox55->isChecked());
    m_tab.vidlivost6();
}

void SupplyOrderPages::DBCheckBox30Click()
{
    // The change is applied as the focus moves on.
    if (data::editing(m_offers.Qprof1))
        m_offers.Qprofapdate();
}

// ---------------------------------------------------------- "Нарачки 2"

void SupplyOrderPages::Label314Click()
{
    if (!hasRows(m_offers.Qprof2))
        return;
    // The remainder is worked out from kol_por, kol_p1 and kol_p2 of the current line and put in
    // the box as a proposal, with two decimals; the user can still change it before pressing a
    // delivery button.
    const Currency left = SupplyOrders::remainingQuantity(F(m_offers.Qprof2, "kol_por")->asCurrency(),
                                                          F(m_offers.Qprof2, "kol_p1")->asCurrency(),
                                                          F(m_offers.Qprof2, "kol_p2")->asCurrency());
    Edit46->setText(left.toString(2));
}

void SupplyOrderPages::deliveryClick(int which)
{
    const std::optional<Currency> kol = deliveryQuantity();
    if (!kol)
        return;
    const QDate date = core::parseDate(MaskEdit3->text());
    // A quantity of zero or less records nothing and just moves the focus to the lines. The date
    // is checked inside this branch, so it matters only when there is something to record.
    if (*kol > Currency() && hasRows(m_offers.Qprof2)) {
        if (!date.isValid()) {
            ui::dialogs().message(QStringLiteral("Невалиден датум !"));
            return;
        }
        // The line's key is kept before anything is applied or reopened, because the current row
        // may change on the way. It names the line to recordDelivery and brings the cursor back to
        // it afterwards.
        const qint64 line = F(m_offers.Qprof2, "iddok2")->asLargeInt();
        // Called for its effect of applying pending edits; the document number is not needed, as
        // the line is addressed by its key.
        planDocument();
        SupplyOrders(m_goods.connection(), m_goods.writer()).recordDelivery(line, which, *kol, date);
        reopenDocument();
        m_offers.Qprof2.locate(QStringLiteral("iddok2"), line);
        osvezi_Qrn_nalit();   // the line's orders stay listed for its next delivery
    }
    m_tab.DBGrid64->setFocus();
}

void SupplyOrderPages::Label331Click()
{
    // Quantity and date are checked before planDocument, so wrong input applies nothing. Unlike
    // the delivery buttons, this command passes the document number and not the key of one line,
    // and a quantity of zero or less ends it without a message.
    const std::optional<Currency> kol = deliveryQuantity();
    if (!kol || *kol <= Currency())
        return;
    const QDate date = core::parseDate(MaskEdit3->text());
    if (!date.isValid()) {
        ui::dialogs().message(QStringLiteral("Невалиден датум !"));
        return;
    }
    const QString doc = planDocument();
    if (doc.isEmpty())
        return;
    SupplyOrders(m_goods.connection(), m_goods.writer()).scheduleAll(doc, *kol, date);
    reopenDocument();
    m_tab.DBGrid64->setFocus();
}

void SupplyOrderPages::DBGrid110CellClick()
{
    // Added up from zero at each click, so a row that is no longer marked drops out of the total.
    // Marked rows of 100.50 and 49.50 put 150.00 in the quantity box, replacing what was typed
    // there.
    Currency sum;
    for (int row : DBGrid110->selectedRows())
        sum += Currency::fromString(DBGrid110->valueAt(row, QStringLiteral("kol2")).toString());
    Edit46->setText(sum.toString(2));
}

void SupplyOrderPages::DBGrid110DblClick()
{
    if (!hasRows(m_dm3.Qrn_nalit))
        return;
    // Proposes a delivery three days before the order starts: a start on 10 March gives 7 March.
    // These are calendar days, so weekends are not skipped. An order without a valid start leaves
    // the date box unchanged.
    const QDate start = F(m_dm3.Qrn_nalit, "data_start")->asDateTime().date();
    if (start.isValid())
        MaskEdit3->setText(core::dateText(start.addDays(-3)));
}

void SupplyOrderPages::Button203Click()
{
    // The schedule is read from the database, so the edits are applied first in order to appear in
    // print.
    const QString doc = planDocument();
    if (doc.isEmpty())
        return;
    report::Report rep = deliveryScheduleReport(m_goods.connection(), m_goods.writer(), doc);
    showReport(m_goods.writer(), rep, QStringLiteral("frxRisporaki"));
}

void SupplyOrderPages::osvezi_Qrn_nalit()
{
    // Without a document the list is asked for with empty values, so that it does not keep the
    // orders of the previous one. With a document but no line, the kind and plan are passed with
    // an empty itemno.
    if (!hasRows(m_offers.Qprof1)) {
        m_dm3.osvezi_Qrn_nalit({}, 0, {});
        return;
    }
    m_dm3.osvezi_Qrn_nalit(text(m_offers.Qprof1, "rn_vid"), F(m_offers.Qprof1, "plan_broj")->asInteger(),
                           hasRows(m_offers.Qprof2) ? text(m_offers.Qprof2, "itemno") : QString());
}

} // namespace kovra::production
