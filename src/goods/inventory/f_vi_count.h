#pragma once
// The panel "Периодичен попис" of the incoming tab's sub-tab "Документи":
// its controls and handlers, on the window (a child object of Tf_vi, built
// with it). The rules are goods/inventory/count.h.

#include "goods/inventory/count.h"

#include <QCheckBox>
#include <QLabel>
#include <QObject>
#include <QPushButton>

namespace kovra::shell {
class Dm1Shell;
class Dm1Clients;
} // namespace kovra::shell

namespace kovra::goods {

class Dm1Goods;
class Tf_vi;

class CountPanel : public QObject {
    Q_OBJECT
public:
    CountPanel(Tf_vi& window, shell::Dm1Shell& shell, shell::Dm1Clients& clients, Dm1Goods& goods);

    QPushButton* Button232;   // "Кусок Вишок"
    QPushButton* Button233;   // "Генерирај Кусок"
    QPushButton* Button234;   // "Генерирај Вишок"
    QCheckBox* CheckBox68;    // "Кусок"
    QCheckBox* CheckBox69;    // "Вишок"
    QCheckBox* CheckBox89;    // "СБ"
    QCheckBox* CheckBox90;    // "Парцијален/целосен"
    QCheckBox* CheckBox102;   // "<>0"
    QLabel* Label419;         // "Пополни период.  со залиха"
    QLabel* Label435;         // "Пополни документ со залиха": the same
    QLabel* Label420;         // "Среди пописи по ЛОТ"
    QLabel* Label250;         // count prices from last year's stock
    QLabel* Label443;         // "Пополни цени за попис П1"
    // The comparison as kusok_visok built it last (the print shows it).
    CountComparison m_count;

    void kusok_visok();
    void Button232Click();
    void Button233Click();
    void Button234Click();
    void Label419Click();
    void Label420Click();
    void Label250Click();
    void Label443Click();

private:
    void generate(Difference which);
    CountOptions countOptions();
    void status(const QString& text);

    Tf_vi& m_w;
    shell::Dm1Shell& m_shell;
    shell::Dm1Clients& m_clients;
    Dm1Goods& m_goods;
};

} // namespace kovra::goods
