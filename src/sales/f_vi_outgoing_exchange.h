#pragma once
// The outgoing tab's sub-tabs "Превземи" (documents built from a marked
// source, the linked client's document, the shops' orders, the warehouse's
// stock, the shrinkage allowance, and the number transfer) and "Збирни
// вред." (the document's totals per tariff, the buyer's sales history and
// financial card, and the imports of outside point-of-sale programs with
// their timer). Built on the tab by the sales module; owned by the tab.

#include "data/memtable.h"
#include "sales/outsidesales.h"
#include "ui/dbcontrols.h"
#include "ui/dbgrid.h"

#include <QBoxLayout>
#include <QCheckBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QObject>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <QToolButton>

#include <functional>

namespace kovra::shell {
class Dm1Clients;
class Dm1Shell;
} // namespace kovra::shell
namespace kovra::goods {
class Dm1Goods;
class Dm1GoodsReports;
class Tf_vi;
} // namespace kovra::goods

namespace kovra::sales {

class Dm1Sales;
class OutgoingTab;

class OutgoingExchange : public QObject {
    Q_OBJECT
public:
    OutgoingExchange(goods::Tf_vi& vi, OutgoingTab& tab, Dm1Sales& sales, goods::Dm1Goods& goods,
                     shell::Dm1Shell& shell, shell::Dm1Clients& clients, goods::Dm1GoodsReports* reports);

    // ---- "Превземи"
    QLabel* Label405;         // "Појдовен документ": marks the current document as the source
    QLabel* Label406;         // the source's kind description
    QLabel* Label407;         // its number
    QLabel* Label408;         // its kind
    QLabel* Label409;         // its warehouse
    QLabel* Label411;         // its key, "-" when none is marked
    QCheckBox* CheckBox_nov;  // "во нов"
    QPushButton* Button244;   // "Превземи податоци од појдовниот"
    QLabel* Label410;         // "Период"
    QLineEdit* Edit_od;       // the period's start
    QLineEdit* Edit_do;       // its end
    QPushButton* Button164;   // the transfer of all items of the warehouse
    QCheckBox* CheckBox_poramni;   // "Порамни за продавница"
    QPushButton* Button284;   // "Кало за период"
    QLabel* Label515;         // "Трансфер во број"
    QLineEdit* Edit_transfer; // its target number
    QLabel* Label518;         // "Поврзан клиент": the panel shown or hidden
    QFrame* Panel_povrzan;    // "Од документ број"
    QLineEdit* Edit_povrzan1; // the number for "Прев.од поврз.клиент"
    QLineEdit* Edit_povrzanMag;   // the warehouse for "Превземи од поврзан клиент"
    QLineEdit* Edit_povrzan2; // its number
    QPushButton* Button124;   // "Прев.од поврз.клиент"
    QPushButton* Button237;   // "Превземи од поврзан клиент"
    QLabel* Label517;         // "X"
    QPushButton* Button280;   // "Порачки од Продавници"
    ui::DBGrid* DBGrid151;    // the open orders (Qprofnar2)
    void Label405Click();
    void Label410Click();
    void Button244Click();
    void Label518Click();
    void Label517Click();
    void Button124Click();
    void Button237Click();
    void Button280Click();
    void DBGrid151CellClick();
    void Button164Click();
    void Button284Click();
    void Label515Click();

    // ---- "Збирни вред."
    QToolButton* Image14;     // the buyer's sales of the year
    QToolButton* Image18;     // of the previous year
    QLabel* Label442;         // "ФИН": the partner's financial card
    ui::DBGrid* DBGrid73;     // the sales (the goods part's Qmat_vi)
    // The buyer's outgoing lines of the session year (or the previous one)
    // without a delivery point; whether any ("Нема ништо !" otherwise).
    bool showBuyerSales(bool lastYear);
    void Label442Click();
    // The partner card opener (the ledger window's card of a partner for a
    // period); empty, "ФИН" does nothing.
    std::function<void(int firma)> partnerCard;

    // Outside point-of-sale programs.
    QPushButton* Button263;   // "Импорт фактура од Sardo"
    QPushButton* Button268;   // "Импорт ИВРО"
    QRadioButton* RadioButton39;  // "Смет.": a row as a receipt line
    QRadioButton* RadioButton40;  // "Факт.": a row as an invoice
    QCheckBox* CheckBox103;   // "SARDO: Импорт за дата од документ"
    QLabel* Label478;         // "очисти сметки"
    QLabel* Label482;         // "врати сметка"
    ui::DBGrid* DBGrid147;    // the imported sales (Mimport_sardo)
    QTimer* Timer13;          // 90 s: the imports repeated
    data::MemTable Mimport_sardo;
    data::DataSource DMimport_sardo{&Mimport_sardo};
    // The fuel-station export of the import date: its cash sales booked per
    // shift, its partner sales not yet invoiced listed (and one left booked
    // and printed at once); a file problem shown and nothing booked.
    void Prevzemi_od_sardo();
    // The cash register's receipts of the local folder listed.
    void Prevzemi_od_IVRO();
    // One receipt file of the local folder into the list.
    void Prevzemi_ivro_smetki(const QString& fileName);
    // One invoice file of the register's invoice folder booked as an
    // invoice and moved to its "back" folder.
    void Prevzemi_ivro_fakt(const QString& fileName);
    void nova_faktura1();
    void nova_faktura2();
    void nova_gotovinska_ispratnica2();
    void Label478Click();
    void Label482Click();
    void DBGrid147CellClick();
    void Timer13Timer();
    // Each time the outgoing tab is shown: the import buttons offered when
    // their file or folder exists.
    void offerImports();
    // The invoice printer of a booked partner sale (mode 3, straight to the
    // printer); by default the tab's invoice print.
    std::function<void()> printInvoice;

private:
    void buildTakeOver();
    void buildSummary();
    void buildImports();
    void clearSales();
    void addSale(const OutsideSale& s);
    OutsideSale saleAt(int row) const;
    QDate importDate() const;
    bool m_ivroMode = false;
    bool m_fuelOffered = false, m_receiptsOffered = false;

    QVBoxLayout* m_summary = nullptr;   // the summary sub-tab's rows

    goods::Tf_vi& m_vi;
    OutgoingTab& m_tab;
    Dm1Sales& m_sales;
    goods::Dm1Goods& m_goods;
    shell::Dm1Shell& m_shell;
    shell::Dm1Clients& m_clients;
    goods::Dm1GoodsReports* m_reports;
};

} // namespace kovra::sales
