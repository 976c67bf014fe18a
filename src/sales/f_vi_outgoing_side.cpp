// The outgoing tab's side lists: the sub-tab arrows, the other documents of
// the warehouse and kind with the current document's note ("Забел/рег"),
// and the documents whose header amount is off its lines (Qtestiz2), each a
// list that makes a clicked document current and hides; the header's
// lookups: the partner and item forms, the partner's tenders, the delivery
// points, the item's sales, colour/size stock and OEM alternatives.

#include "sales/f_vi_outgoing.h"

#include "data/editcontext.h"
#include "data/fields.h"
#include "goods/dm1_goods.h"
#include "ledger/dm1_ledger.h"
#include "ledger/masters/f_firmi.h"
#include "ledger/window/finansii.h"
#include "sales/dm1_sales.h"
#include "shell/dm1shell.h"
#include "shell/glaven0.h"
#include "ui/doubleclick.h"
#include "ui/layout.h"

#include <QBoxLayout>
#include <QStatusBar>

namespace kovra::sales {

using data::F;
using data::hasRows;
using data::text;

void OutgoingTab::buildSideLists()
{
    Button225 = commandButton("Button225", ">", nullptr, &OutgoingTab::Button225Click);
    Button226 = commandButton("Button226", "<", nullptr, &OutgoingTab::Button226Click);
    for (QPushButton* b : {Button225, Button226})
        b->setMaximumWidth(24);
    // A tab widget takes one widget per corner, so both arrows sit in a plain container with its
    // own layout.
    PageControl1->setCornerWidget(new QWidget(PageControl1), Qt::TopRightCorner);
    ui::Box(new QHBoxLayout(PageControl1->cornerWidget(Qt::TopRightCorner))).add(Button226).add(Button225);

    Label48 = commandLabel("Label48", "Забел/рег", "Провери други документи со истата забелешка",
                           &OutgoingTab::Label48Click);
    Qzabel2.setObjectName(QStringLiteral("Qzabel2"));
    Qzabel2.setConnection(&m_goods.connection());
    // Finds documents of the same kcg, warehouse and kind whose datafak equals the header's
    // exactly. The condition on iddok1 leaves out the current document, which would otherwise
    // always match itself. The outer join keeps documents whose partner is not in firmi.
    Qzabel2.setSql(QStringList{
        "select a.iddok1, a.dokbroj1, a.broj, a.data, c.fir_ime, a.dolguva_f from dok1 a",
        "left outer join firmi c on (c.cfirma=a.cfirma)",
        "where (a.kcg=:kcg) and (a.mag=:mag) and (a.dok=:dok) and (a.datafak=:datafak) and (a.iddok1<>:iddok1)",
        "order by a.data, a.broj"});
    Qzabel2.setReadOnly(true);
    DQzabel2.setDataset(&Qzabel2);
    DBGrid142 = create<ui::DBGrid>("DBGrid142");
    DBGrid142->setReadOnly(true);
    DBGrid142->setDataSource(&DQzabel2);
    DBGrid142->addColumns({{"broj", "Број", 55},
                           {"data", "Дата", 75},
                           {"fir_ime", "Фирма", 200},
                           {"dolguva_f", "Износ", 100, false, QStringLiteral("#,##0.00")}});
    DBGrid142->onCellClick = [this](int) { DBGrid142CellClick(); };
    DBGrid142->onTitleClick = [this](int) { DBGrid142->hide(); };
    DBGrid142->setFixedHeight(101);
    DBGrid142->hide();

    // Qtestiz2 belongs to Dm1Sales; the tab adds only a data source and a grid on it, so the rows
    // shown are whatever that query holds at the time.
    DQtestiz2.setDataset(&m_sales.Qtestiz2);
    DBGrid144 = create<ui::DBGrid>("DBGrid144");
    DBGrid144->setReadOnly(true);
    DBGrid144->setDataSource(&DQtestiz2);
    DBGrid144->addColumns({{"broj", "Број", 55},
                           {"data", "Дата", 75},
                           {"faktura", "Фактура", 80},
                           {"fir_ime", "Фирма", 200},
                           {"iznos1", "Износ", 100, false, QStringLiteral("#,##0.00")},
                           {"iznos2", "Ставки", 100, false, QStringLiteral("#,##0.00")},
                           {"razlika", "Разлика", 80}});
    DBGrid144->onCellClick = [this](int) { DBGrid144CellClick(); };
    DBGrid144->onTitleClick = [this](int) { DBGrid144->hide(); };
    DBGrid144->hide();

    // The label row goes in at 0 and the lists at 1 and 2, which puts them above whatever the area
    // already holds. A hidden widget takes no room in a layout, so the lines move down only while
    // a list is open.
    if (auto* area = qobject_cast<QBoxLayout*>(linesArea->layout())) {
        auto* row = new QHBoxLayout;
        ui::Box(row).add(Label48).stretch();
        area->insertLayout(0, row);
        area->insertWidget(1, DBGrid142);
        area->insertWidget(2, DBGrid144);
    }
}

// Jumps to the last tab the user can see. Hidden tabs still count in count(), so the search walks
// back from the end: with five tabs and index 4 hidden, it stops at 3.
void OutgoingTab::Button225Click()
{
    for (int i = PageControl1->count() - 1; i >= 0; --i)
        if (PageControl1->isTabVisible(i)) {
            PageControl1->setCurrentIndex(i);
            return;
        }
}

void OutgoingTab::Button226Click() { PageControl1->setCurrentIndex(0); }

// The label works as a toggle: a press while the list is open only closes it and runs no query.
// isHidden is asked rather than isVisible, because isVisible is also false when a parent is not on
// screen.
void OutgoingTab::Label48Click()
{
    if (!DBGrid142->isHidden()) {
        DBGrid142->hide();
        return;
    }
    const data::Query& h = m_goods.Qizlez1;
    // A blank note is no search key: it would list documents that share nothing but the lack of a
    // note.
    if (!hasRows(h) || text(h, "datafak").trimmed().isEmpty())
        return;
    // The warehouse and kind come from the tab's selection lists, the note and the id from the
    // header. The query is reopened on each showing, so the list reflects the note as it stands
    // now.
    data::reopen(Qzabel2, {{"kcg", m_shell.scope().kcg()},
                           {"mag", text(m_goods.Qmag_iz, "mag")},
                           {"dok", text(m_goods.Qdok_iz, "dok")},
                           {"datafak", text(h, "datafak")},
                           {"iddok1", F(h, "iddok1")->asLargeInt()}});
    // With no other document the list stays closed and the status bar is left alone.
    if (!hasRows(Qzabel2))
        return;
    DBGrid142->show();
    DBGrid142->raise();
    m_vi.StatusBar1->showMessage(QStringLiteral("Оваа забелешка ја има претходно во овој магацин/продавница"));
}

// The row is only a pointer: its dokbroj1 is looked up in QList_iz, the main list, and moving that
// list is what changes the current document. A click on an empty grid just closes it.
void OutgoingTab::DBGrid142CellClick()
{
    if (hasRows(Qzabel2))
        m_goods.QList_iz.locate(QStringLiteral("dokbroj1"), text(Qzabel2, "dokbroj1"));
    DBGrid142->hide();
}

void OutgoingTab::DBGrid144CellClick()
{
    const data::Query& q = m_sales.Qtestiz2;
    if (hasRows(q))
        m_goods.QList_iz.locate(QStringLiteral("dokbroj1"), text(q, "dokbroj1"));
    DBGrid144->hide();
}

// ---------------------------------------------------------------- header lookups

void OutgoingTab::buildHeaderLookups()
{
    Label39 = commandLabel("Label39", "Купувач", nullptr, &OutgoingTab::Label39Click);
    Label44 = commandLabel("Label44", "Р.нал/Тенд.", "Листа на налози-тендери за фирма", &OutgoingTab::Label44Click);
    Label345 = commandLabel("Label345", "д.е.", "Деловни единици на фирма", &OutgoingTab::Label345Click);
    Label54 = commandLabel("Label54", "Артикли", nullptr, &OutgoingTab::Label54Click);
    Image8 = commandLabel("Image8", "ℹ", "Продажни информации за артикал", &OutgoingTab::Image8Click);
    Image25 = commandLabel("Image25", "▦", "Бои и величини на залиха", &OutgoingTab::Image25Click);
    Button260 = commandButton("Button260", "OEM други", "Прикажи други акртикли со исти ОЕМ броеви",
                              &OutgoingTab::Button260Click);
    // DBText10 answers two gestures: a press shows the header's cg2 in the status bar, a double
    // click copies the partner's data into the header anew.
    ui::onPress(DBText10, [this] { ui::guard([this] { DBText10Click(); }); });
    ui::onDoubleClick(DBText10, [this] { ui::guard([this] { DBText10DblClick(); }); });
    ui::onPress(DBText51, [this] { DBText51Click(); });

    DBGrid137 = create<ui::DBGrid>("DBGrid137");
    // The grid is moved from the tab to TabSheet3 so that it can float over the other controls.
    // Label44Click places it in that sheet's coordinates, so the parent and the mapping there must
    // change together.
    DBGrid137->setParent(m_vi.TabSheet3);
    DBGrid137->setDataSource(&m_goods.DQdok_t2);
    DBGrid137->setReadOnly(true);
    DBGrid137->addColumn(QStringLiteral("orderno"), QStringLiteral("Тендер"), 110);
    DBGrid137->addColumn(QStringLiteral("data"), QStringLiteral("Дата"), 75);
    DBGrid137->onCellClick = [this](int) { DBGrid137CellClick(); };
    // Closing by the title returns the focus to DBEdit14, the same place where picking a tender
    // ends.
    DBGrid137->onTitleClick = [this](int) {
        DBGrid137->hide();
        DBEdit14->setFocus();
    };
    DBGrid137->hide();
}

// The partner is set before the form comes to the front, so the form appears already positioned.
// With no current document the number passed is 0. Both forms are reached through global pointers
// that may be null, and each is checked on its own.
void OutgoingTab::Label39Click()
{
    const int firma = hasRows(m_goods.Qizlez1) ? data::number(m_goods.Qizlez1, "firma") : 0;
    if (ledger::f_finansii)
        ledger::f_finansii->postavi_firma(firma);
    if (ledger::f_firmi) {
        ledger::f_firmi->showNormal();
        ledger::f_firmi->raise();
    }
}

void OutgoingTab::DBText10Click()
{
    if (hasRows(m_goods.Qizlez1))
        m_vi.StatusBar1->showMessage(text(m_goods.Qizlez1, "cg2"));
}

void OutgoingTab::Label90Click()
{
    if (hasRows(m_goods.Qizlez1))
        m_vi.StatusBar1->showMessage(text(m_goods.Qizlez1, "iddok1"));
}

void OutgoingTab::DBText51Click()
{
    if (hasRows(m_goods.Qizlez1))
        m_vi.StatusBar1->showMessage(text(m_goods.Qizlez1, "vreme"));
}

// Takes the partner's name and cgrupa again from the partner table into the current header, looked
// up by cfirma. When the partner is not found both fields keep their values, but the header is
// still posted and Qizapdate still runs.
void OutgoingTab::DBText10DblClick()
{
    data::Query& h = m_goods.Qizlez1;
    // startEdit can refuse the header, and in that case nothing is read or changed.
    if (!hasRows(h) || !data::startEdit(h))
        return;
    data::reopen(m_ledger.Qfirmi, {{"cfirma", text(h, "cfirma")}});
    if (hasRows(m_ledger.Qfirmi)) {
        F(h, "fir_ime")->setAsString(text(m_ledger.Qfirmi, "fir_ime"));
        F(h, "cg2")->setAsString(text(m_ledger.Qfirmi, "cgrupa"));
    }
    h.post();
    Qizapdate();
}

void OutgoingTab::Label44Click()
{
    if (!DBGrid137->isHidden()) {
        DBGrid137->hide();
        return;
    }
    // The goods part's tender list (Qdok_t2) for this header's partner.
    const data::Session s = m_shell.scope();
    // The list spans two years: kcg is the key of the current scope and kcg2 the key of the year
    // before, so with godina 2024 the second one belongs to 2023. Without a document the partner
    // is 0.
    data::reopen(m_goods.Qdok_t2, {{"kcg", s.kcg()},
                                   {"kcg2", s.kcgOf(s.godina - 1)},
                                   {"firma", hasRows(m_goods.Qizlez1) ? data::number(m_goods.Qizlez1, "firma") : 0}});
    // The point just under the label's lower left corner, converted to the coordinates of
    // TabSheet3, the grid's parent. It is worked out on each opening, so the list follows the
    // label when the layout moves.
    const QPoint at = Label44->mapTo(m_vi.TabSheet3, QPoint(0, Label44->height()));
    DBGrid137->setGeometry(at.x(), at.y(), 200, 143);
    DBGrid137->show();
    DBGrid137->raise();
}

// Writes the chosen tender number into the header and goes to the tender sub-tab. The list is
// hidden first, so it closes even when the row has no number or the header refuses the edit.
void OutgoingTab::DBGrid137CellClick()
{
    DBGrid137->hide();
    data::Query& h = m_goods.Qizlez1;
    const QString orderno = text(m_goods.Qdok_t2, "orderno");
    if (orderno.isEmpty() || !hasRows(h) || !data::startEdit(h))
        return;
    F(h, "orderno")->setAsString(orderno);
    h.post();
    Qizapdate();
    // By now the number is posted and Qizapdate has run, so the balance is refreshed for the new
    // tender and not the former one. tenderShown is a hook that OutgoingStockPages fills; it is
    // tested because the tab can exist without it.
    PageControl1->setTabVisible(kSubTender, true);
    PageControl1->setCurrentIndex(kSubTender);
    if (tenderShown)
        tenderShown();
    DBEdit14->setFocus();
}

// The combo box has to be on screen before its popup opens, because the popup is placed at the
// box.
void OutgoingTab::Label345Click()
{
    DBLookupComboBox5->show();
    DBLookupComboBox5->raise();
    DBLookupComboBox5->showPopup();
}

// The current line's item is passed to the goods module before the form opens. When the document
// has no lines the form opens all the same, without a new item being set.
void OutgoingTab::Label54Click()
{
    if (hasRows(m_goods.Qizlez2))
        m_goods.postaviPart(text(m_goods.Qizlez2, "itemno"));
    if (shell::Glaven0)
        shell::Glaven0->Otvori_Fparts();
}

void OutgoingTab::Image8Click()
{
    m_goods.postavi_firma(hasRows(m_goods.Qizlez1) ? data::number(m_goods.Qizlez1, "firma") : 0);
    m_vi.panel3_podesi();
}

void OutgoingTab::Image25Click() { m_vi.panel9_podesi(text(m_goods.Qizlez1, "mag")); }

void OutgoingTab::Button260Click()
{
    m_goods.kadebaraj = 2;
    m_vi.prikazi_oemdrugi(text(m_goods.Qmag_iz, "mag"));
}

} // namespace kovra::sales
