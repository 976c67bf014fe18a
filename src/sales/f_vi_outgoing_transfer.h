#pragma once
// The transfer-note readers on the outgoing tab's sub-tab "Превземи":
// "Импорт Прен ПП" (the summary workbooks of the import folder, a prePP
// document a row) and "Импорт EXPORT_P_" (an item list into the current
// document, then its receipt sheet). Each file's outcome goes into the
// memo. Built on the tab by the sales module; owned by the tab. The data
// side is Dm1Sales's (dm1_sales_transfer.cpp).

#include <QLabel>
#include <QObject>
#include <QPlainTextEdit>

namespace kovra::goods { class Tf_vi; }

namespace kovra::sales {

class Dm1Sales;
class OutgoingTab;

class OutgoingTransfer : public QObject {
    Q_OBJECT
public:
    OutgoingTransfer(goods::Tf_vi& vi, OutgoingTab& tab, Dm1Sales& sales);

    QLabel* Label452;             // "Импорт Прен ПП"
    QLabel* Label453;             // "Импорт EXPORT_P_"
    QPlainTextEdit* Memo_prenos;  // the messages of the readers
    void Label452Click();
    void Label453Click();

private:
    // The memo shown and emptied.
    void startMemo();
    void note(const QString& text);

    goods::Tf_vi& m_vi;
    OutgoingTab& m_tab;
    Dm1Sales& m_sales;
};

} // namespace kovra::sales
