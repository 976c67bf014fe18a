// The retail tab's bill: the entry grid on the current bill's lines, the
// bill's number, totals and payment, the shop's stock of the line's item,
// the pieces-out-of-a-box box, and the loyalty card's turnover.

#include "retail/f_vi_retail.h"

#include "data/editcontext.h"
#include "retail/dm1_retail.h"
#include "retail/dm6_retail.h"
#include "shell/clients.h"
#include "shell/dm1shell.h"
#include "ui/layout.h"

#include <QBoxLayout>

namespace kovra::retail {

namespace {

// DBGrid30's columns at their fixed indices 0..9.
const ui::ColumnSpec kEntryColumns[] = {
    {"baraj", "шифра, бар-код, име", 130},
    {"opis_item", "Артикал", 260, true},
    {"opis3", "Дополнителен опис", 150},
    {"em", "ед.м.", 45, true},
    {"icolor", "Боја", 45},
    {"isize", "Велич.", 50},
    {"kol0", "Количина", 70, false, "#,##0.000"},
    {"rabatp", "Попуст", 55, true, "#,##0.00"},
    {"cena3", "Цена", 75, true, "#,##0.00"},
    {"iznos3", "Износ", 85, true, "#,##0.00"},
};

} // namespace

// Fills the point-of-sale page from top to bottom: totals row, entry grid, stock row. The page
// must already have a box layout, because the result of the cast is used directly. The callbacks
// come last, once the widgets they touch exist.
void RetailTab::buildBill()
{
    Dm1Retail& r = m_retail;
    QWidget* page = subPages[kSubPos];
    auto* box = qobject_cast<QBoxLayout*>(page->layout());

    // The minimum width keeps a place for each figure, so an empty value does not collapse the
    // totals row.
    auto text = [this](const char* name, data::DataSource* src, const char* field) {
        ui::DBText* t = boundText(name, src, field);
        t->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        t->setMinimumWidth(70);
        return t;
    };
    DBText63 = text("DBText63", &r.DQdok3, "pblok");
    DBText66 = text("DBText66", &r.DQdok3, "vkupno1");
    DBText67 = text("DBText67", &r.DQdok3, "vkupno2");
    DBText68 = text("DBText68", &r.DQdok3, "ostatok");
    DBText107 = text("DBText107", &r.DQdok3, "platgot");
    // The enlarged font starts from the label's own, so it follows the application's font: 9
    // points become 15.
    QFont big = DBText67->font();
    big.setPointSize(big.pointSize() + 6);
    big.setBold(true);
    DBText67->setFont(big);
    DBEdit34 = create<ui::DBEdit>("DBEdit34");
    DBEdit34->setDataSource(&r.DQdok3);
    DBEdit34->setDataField(QStringLiteral("platil"));
    DBEdit34->setPostOnExit(true);
    DBEdit34->setMaximumWidth(110);

    auto* totals = new QWidget(page);
    totals->setObjectName(QStringLiteral("billTotals"));
    ui::Box::horizontal(totals)
        .labelled(QStringLiteral("Сметка број"), DBText63)
        .labelled(QStringLiteral("Вкупно"), DBText66)
        .add(DBText67)
        .spacing(20)
        .labelled(QStringLiteral("Платил F9"), DBEdit34)
        .labelled(QStringLiteral("За враќање"), DBText68)
        .labelled(QStringLiteral("Во готово"), DBText107)
        .stretch();
    box->addWidget(totals);

    DBGrid30 = create<ui::DBGrid>("DBGrid30");
    DBGrid30->setDataSource(&r.DQpblok);
    DBGrid30->addColumns(kEntryColumns);
    DBGrid30->columnsChanged();
    // The rules keyed to a column answer to the one the operator stands in.
    DBGrid30->onColEnter = [this] {
        // The column's position is turned into its field name here, so the data side need not know
        // the grid's order: position 6 gives kol0.
        data::setSelectedField(m_retail.Qpblok, DBGrid30->column(DBGrid30->selectedColumn()).field);
    };
    box->addWidget(DBGrid30, 1);

    DBEdit81 = create<ui::DBEdit>("DBEdit81");
    DBEdit81->setDataSource(&r.DQpblok);
    DBEdit81->setDataField(QStringLiteral("delkutija"));
    DBEdit81->setMaximumWidth(60);
    DBText172 = text("DBText172", &r.DQpblok, "vokutija");
    // Overrides the width of 70 set by the helper, so that the entry box and this number read as
    // one fraction.
    DBText172->setMinimumWidth(30);
    boxSale = new QWidget(page);
    boxSale->setObjectName(QStringLiteral("boxSale"));
    ui::Box::horizontal(boxSale).add(new QLabel(QStringLiteral("F2"), boxSale)).add(DBEdit81)
        .add(new QLabel(QStringLiteral("/"), boxSale)).add(DBText172);
    // Starts hidden until boxControlsShown turns it on. It is nested in the stock row, so hiding
    // it leaves the stock figure in place.
    boxSale->setVisible(false);
    auto* stock = new QWidget(page);
    stock->setObjectName(QStringLiteral("lineStock"));
    ui::Box::horizontal(stock).labelled(QStringLiteral("На залиха:"), m_vi.Label335).add(boxSale).stretch();
    box->addWidget(stock);

    // Through these callbacks m_retail acts on the widgets without holding them. They capture this
    // tab, so they must not be called after it is destroyed.
    r.stockShown = [this](const QString& t) { m_vi.Label335->setText(t); };
    r.boxControlsShown = [this](bool on) { boxSale->setVisible(on); };
    // The constant is a position in kEntryColumns, so the two must change together.
    r.quantityCut = [this] { DBGrid30->setSelectedColumn(kColQuantity); };
    r.descriptionShown = [this](bool on) {
        DBGrid30->column(kColDescription).setVisible(on);
        DBGrid30->columnsChanged();
    };
    r.posPageActive = [this] {
        // Both levels are tested because PageControl5 keeps its own index while PG1 shows another
        // page.
        return m_vi.PG1->currentIndex() == goods::Tf_vi::PageRetail && PageControl5->currentIndex() == kSubPos;
    };
    r.cardTurnover = [this](const QString& vid, int broj) { realizacija_karticka(vid, broj); };
    r.otherDateShown = [this](bool on) {
        // Tested at each call, so the callback may be installed before the image exists.
        if (Image16)
            Image16->setVisible(on);
    };
}

void RetailTab::realizacija_karticka(const QString& vid_kart, int broj_kart)
{
    // Without the client flag the turnover query is left as it is. The card itself is not checked
    // here, so callers may pass an empty kind and 0.
    if (m_clients.clientFlag(QStringLiteral("ima_kart")) == 1)
        m_dm6.openTurnover(vid_kart, broj_kart);
}

} // namespace kovra::retail
