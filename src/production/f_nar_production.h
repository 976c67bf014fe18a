#pragma once
// Production's pages on the offers and orders tab "Порачки-понуди " of the
// material-records window, for purchasing a production plan's materials
// from its plan document (an order whose header names a work-order kind
// and a plan number):
//
// - "Нарачки" ("Нарачки на сировини"): the kind and the plan chosen from
//   their lists, "Превземи сировини", "Генерирај нарачки", "За резерв.",
//   the list of generated orders ("?"), "Брз преглед" and "Master for
//   Fabric Trims";
// - "Нарачки 2" ("Селектирај повеќе налози и спроведи за дата на
//   испорака"): up to three scheduled deliveries of the current line, the
//   plan's orders that use its item (DM3.Qrn_nalit) and the delivery
//   schedule print.
//
// Built by the production module on the offers tab's sub-tabs, as a child
// of the tab; the work is the UI-free services (production/supplyorders.h,
// trimsworkbook.h, supplyprints.h).

#include "core/currency.h"
#include "data/query.h"
#include "ui/commandlabel.h"
#include "ui/dbgrid.h"
#include "ui/dbcontrols.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QObject>
#include <QPushButton>
#include <QToolButton>
#include <optional>

namespace kovra::goods {
class Dm1Goods;
class Tf_vi;
} // namespace kovra::goods
namespace kovra::sales {
class Dm1Offers;
class OffersTab;
} // namespace kovra::sales

namespace kovra::production {

class Dm3Production;

class SupplyOrderPages : public QObject {
    Q_OBJECT
public:
    SupplyOrderPages(goods::Tf_vi& vi, sales::OffersTab& tab, sales::Dm1Offers& offers, goods::Dm1Goods& goods,
                     Dm3Production& dm3);

    static SupplyOrderPages* of(sales::OffersTab& tab);

    QWidget* pageNarachki = nullptr;    // "Нарачки"
    QWidget* pageNarachki2 = nullptr;   // "Нарачки 2"

    // ---- "Нарачки"
    ui::ClickLabel* Label311;      // "Клиент:": the kinds list
    ui::DBGrid* DBGrid117;      // kinds (DM3.Qrn_vid)
    ui::ClickLabel* Label310;      // "План за производство": the plans list
    ui::DBGrid* DBGrid118;      // plans of the kind (DM3.Qrn_planovi)
    ui::DBEdit* DBEdit69;       // the header's plan number
    ui::DBEdit* DBEdit70;       // the header's kind
    QPushButton* Button180;     // "Превземи сировини"
    QPushButton* Button181;     // "Генерирај нарачки"
    QPushButton* Button186;     // "За резерв."
    QPushButton* Button185;     // "?"
    ui::DBGrid* DBGrid111;      // the plan's generated orders (Qpor_lista)
    QPushButton* Button202;     // "Брз преглед"
    QCheckBox* CheckBox58;      // "нарачка>0"
    QCheckBox* CheckBox59;      // "има добавувач"
    ui::ClickLabel* Label454;      // "Master for Fabric Trims"
    QToolButton* Image29;       // "Освежи еден ред"
    QCheckBox* CheckBox50;      // "Сокри кол1": the tab's "Сокри кол 1"
    QCheckBox* CheckBox55;      // "Сокри кол2": the tab's "Сокри кол 2"
    ui::DBCheckBox* DBCheckBox30;   // "По член" (fl6)
    data::Query Qpor_lista;     // pord and poren of the plan, by kind and number

    void Label311Click();
    void DBGrid117CellClick();
    void Label310Click();
    void DBGrid118CellClick();
    void Button180Click();
    void Button181Click();
    void Button186Click();
    void Button185Click();
    void DBGrid111DblClick();
    void Button202Click();
    void Label454Click();
    // The current line's quantity to order and supplier worked out again
    // (Dm1Offers::Prof2_kolpor) and posted.
    void Image29Click();
    // The tab's column view with the two boxes.
    void hideColumnsClick();
    void DBCheckBox30Click();

    // ---- "Нарачки 2"
    QLineEdit* MaskEdit3;       // "Дата испорака"
    QLineEdit* Edit46;          // "Количина"
    ui::ClickLabel* Label314;      // "Количина": what is left for the third delivery
    QPushButton* Button182;     // "1"
    QPushButton* Button183;     // "2"
    QPushButton* Button184;     // "3"
    ui::ClickLabel* Label331;      // "Спроведи Дата во сите редови"
    QPushButton* Button203;     // "Распоред на испораки"
    ui::DBGrid* DBGrid110;      // the plan's orders using the line's item (DM3.Qrn_nalit)

    void Label314Click();
    void deliveryClick(int which);   // Button182 .. Button184
    void Label331Click();
    void DBGrid110CellClick();
    void DBGrid110DblClick();
    void Button203Click();

    // osvezi_Qrn_nalit: DBGrid110 read again for the current plan document
    // and line (the offers' workOrdersRefresh hook).
    void osvezi_Qrn_nalit();

private:
    void buildOrders(QWidget* page);
    void buildDeliveries(QWidget* page);
    void status(const QString& text);
    // The open plan document with its pending header and lines written;
    // empty without one.
    QString planDocument();
    void reopenDocument();
    // The kind chosen in the kinds list, or none.
    QString chosenKind() const;
    // "Количина" as a number; none (and the operator told) when it is not one.
    std::optional<core::Currency> deliveryQuantity();

    goods::Tf_vi& m_vi;
    sales::OffersTab& m_tab;
    sales::Dm1Offers& m_offers;
    goods::Dm1Goods& m_goods;
    Dm3Production& m_dm3;
    data::DataSource m_porLista{&Qpor_lista};
};

} // namespace kovra::production
