#pragma once
// The outgoing tab's sub-tabs "Тендер" (the balance of the tender,
// its undelivered rest taken into the issue) and "Минимална" (the receiving
// warehouse's items below their minimum, put into the issue). Built on the
// tab by the sales module; owned by the tab.

#include "sales/minimum.h"
#include "ui/dbgrid.h"

#include <QObject>
#include <QPushButton>

#include <memory>

namespace kovra::shell { class Dm1Shell; }
namespace kovra::goods { class Dm1Goods; }

namespace kovra::sales {

class Dm1Sales;
class OutgoingTab;

class OutgoingStockPages : public QObject {
    Q_OBJECT
public:
    OutgoingStockPages(OutgoingTab& tab, Dm1Sales& sales, goods::Dm1Goods& goods, shell::Dm1Shell& shell);

    // "Тендер" (the goods part's Mvlezizlez).
    QPushButton* Button252;   // "Рефреш": the balance of the tender number
    ui::DBGrid* DBGrid136;    // "Артикал", "Име на артиклот", "Цена", "Неиспорачано"
    void Button252Click();
    // The row's undelivered rest into the issue at the tender price.
    void DBGrid136DblClick();
    // Nothing left to deliver: the "Неиспорачано" cell green.
    void DBGrid136DrawCell(int row, int col, ui::CellStyle& style);

    // "Минимална".
    MinimumStock minimum;
    QPushButton* Button138;   // "Рефреш": the receiving warehouse
    QPushButton* Button139;   // "Печати"
    QPushButton* Button141;   // "Сите"
    ui::DBGrid* DBGrid78;
    void Button138Click();
    void Button139Click();
    void Button141Click();
    void DBGrid78CellClick();
    void DBGrid78DblClick();

private:
    void buildTender();
    void buildMinimum();

    OutgoingTab& m_tab;
    Dm1Sales& m_sales;
    goods::Dm1Goods& m_goods;
    shell::Dm1Shell& m_shell;
};

} // namespace kovra::sales
