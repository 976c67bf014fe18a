#pragma once
// "Работен налог": the production desk of a client and business year. The
// kinds list on top chooses the kind every list follows; "Може промени" and
// "Може нов" gate changes and new orders. The page "План" groups orders
// into numbered plans; "Работни налози" keeps the current order's general
// data, links and sub-orders ("Работен налог"), its material and labour
// lines with their coverage, reservations and purchase orders ("Материјали
// и работна рака") and the period list ("Прегледи"). Every change goes
// through the work-order services; the lists are read again after it.

#include "data/query.h"
#include "production/orderdesk.h"
#include "production/ordermaterials.h"
#include "ui/commandlabel.h"
#include "ui/dbcontrols.h"
#include "ui/dbgrid.h"
#include "ui/form.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStatusBar>
#include <QTabWidget>

#include <functional>

namespace kovra::goods {
class Dm1Items;
}
namespace kovra::ledger {
class Dm1Ledger;
}

namespace kovra::production {

class Dm3Production;
class RnalFurniture;
class RnalGantt;
class RnalService;

class Tf_rnal : public ui::Form {
    Q_OBJECT
public:
    Tf_rnal(Dm3Production& dm3, goods::Dm1Items& items, ledger::Dm1Ledger& ledger, QWidget* parent = nullptr);

    // The pages an operator sees: only "Сервис" for one with r06 and
    // without f06, all six for everyone else; then the window opens on
    // the session's client and year.
    void otvori();

    ui::DBGrid* DBGrid56;       // kinds
    QCheckBox* CheckBox2;       // "Може промени"
    QCheckBox* CheckBox4;       // "Може нов"
    QStatusBar* StatusBar1;
    QTabWidget* PageControl1;
    QWidget* TabPlan;
    QWidget* TabNalozi;
    QWidget* TabGrafika;
    QWidget* TabPresmetka;
    QWidget* TabServis;
    QWidget* TabMebel;
    RnalGantt* Grafika;         // "Графика"
    RnalFurniture* Mebel;       // "Мебел"
    RnalService* Servis;        // "Сервис"
    QTabWidget* PageControl2;
    QWidget* TabNalog;
    QWidget* TabMaterijali;
    QWidget* TabPregledi;

    // "План"
    ui::DBGrid* DBGrid6;        // plans
    QPushButton* ButtonPlans;   // "Листа на сите документи"
    QLineEdit* EditPlan;        // "План број"
    QPushButton* ButtonNovPlan;
    QPushButton* ButtonNovNalogPlan;
    QPushButton* ButtonPovleci; // "Повлечи составници"
    QPushButton* ButtonOsveziPlan;
    QPushButton* ButtonPecatiPlan1;   // "Обезбеденост 1 Налог"
    QPushButton* ButtonPecatiPlanN;   // "Обезбеденост N налози"
    QCheckBox* CheckPlanRefresh;      // "рефреш"
    QCheckBox* CheckPlanNedostatoci;  // "Недостатоци"
    QLineEdit* Edit1;           // product of the plan row
    QLineEdit* Edit2;           // customer of the plan row
    ui::DBGrid* DBGrid5;        // orders of the plan

    // "Работен налог"
    QLineEdit* Edit17;          // order number
    QPushButton* ButtonNov;
    QPushButton* ButtonLista;   // shows the order list
    ui::DBGrid* DBGrid1;        // order list
    QComboBox* ComboProduct;    // the order's product among the kind's products
    ui::ClickLabel* LabelProduct;   // "За производство на": the product in the items window
    ui::ClickLabel* LabelPartner;   // "Купувач": the partner in the partner register
    QLineEdit* Edit18;          // product search
    QLineEdit* Edit19;          // customer search
    ui::DBText* TextOrderno;
    ui::DBText* TextProduct;
    ui::DBText* TextPartner;
    QLineEdit* EditVerz;
    QLineEdit* EditPlankol;
    QLineEdit* EditObjekt;
    QLineEdit* EditStart;
    QLineEdit* EditKraj;
    QLineEdit* EditIsp;
    QLineEdit* EditOpis1;
    QLineEdit* EditOpis2;
    QLineEdit* EditGlavni;
    QLineEdit* EditPodnalog;
    QLineEdit* EditOrderno2;
    QCheckBox* CheckAktiven;
    QCheckBox* CheckSpremen;
    QCheckBox* CheckPusten;
    ui::DBText* TextValues;
    QPushButton* ButtonValuta;  // "ден/eur"
    ui::DBGrid* DBGrid12;       // file links
    QPushButton* ButtonLink;    // "Поврзи фајлови"
    QPushButton* ButtonFolder;  // "Фолдер"
    QPushButton* ButtonOpen;    // "Отвори фајл "
    ui::DBGrid* DBGrid10;       // sub-orders
    QPushButton* ButtonPlus1;   // "+1"
    QPushButton* ButtonPecatiNalog;   // "Печати налог"
    QPushButton* ButtonZbiren;  // "Збирен налог"
    QPushButton* ButtonRecalc;  // "recalc"
    QLineEdit* Edit7;           // "Барај налог"
    ui::DBGrid* DBGrid9;        // orders found

    // "Прегледи"
    QLineEdit* ME1;
    QLineEdit* ME2;
    QPushButton* ButtonOd;      // "Од"
    QPushButton* ButtonPregled; // "Преглед на сите налози"

    // "Материјали и работна рака"
    QPushButton* ButtonBom;     // "Земи од составници"
    QPushButton* ButtonTreb;    // "Повлечи од требовници"
    QLineEdit* EditBaraj;       // item search into a new line
    QRadioButton* RadioVrednost;
    QRadioButton* RadioObezbedenost;
    QPushButton* ButtonOsvezi;  // "Освежи состојба за обезбеденост"
    QPushButton* ButtonRez;     // "Направи резервација"
    QPushButton* ButtonPor;     // "Направи порачки"
    QPushButton* ButtonPecati;  // "Обезбеденост 1"
    QPushButton* ButtonGrupa;   // "Обезбеденост група"
    QCheckBox* CheckNedostatoci;
    QCheckBox* CheckRefresh;    // "рефреш": refresh before printing
    ui::DBGrid* DBGrid2;        // material lines
    QLineEdit* EditNorma;       // the current line's "Норматив/1"
    QLineEdit* EditRezerva;     // its "+%"
    QLineEdit* EditMag;         // its "маг."
    ui::DBGrid* DBGrid3;        // labour lines
    ui::DBGrid* DBGrid4;        // labour codes
    QPushButton* ButtonSite;    // "Активирај ги сите"

    // Pick lists
    ui::DBGrid* DBGrid8;        // items
    ui::DBGrid* DBGrid7;        // partners

    data::Query Qrn_plan0;      // plans of the kind with their orders' count
    data::DataSource DQrn_plan0{&Qrn_plan0};
    data::Query Qrn_plan;       // orders of the current plan
    data::DataSource DQrn_plan{&Qrn_plan};
    data::Query Qrn_link;       // files linked to the current order
    data::DataSource DQrn_link{&Qrn_link};
    data::Query Qpodnalozi;     // sub-orders of the current main order
    data::DataSource DQpodnalozi{&Qpodnalozi};
    data::Query Qnajrnal2;      // orders found by "Барај налог"
    data::DataSource DQnajrnal2{&Qnajrnal2};

    // The current order (its corderno; empty without one).
    QString currentOrder() const { return m_corderno; }
    // Makes an order current: its page, lines, links and sub-orders.
    void showOrder(const QString& corderno);
    // The current kind.
    QString kind() const { return m_kind; }
    void chooseKind(const QString& rn_vid);

    void kindsTitleClick();
    void novClick();            // "Нов" of the order page
    void edit17Exit();
    void novPlanClick();
    void novNalogPlanClick();
    void planGridClick(int col);
    void edit1Exit();
    void edit2Exit();
    void edit18Exit();
    void edit19Exit();
    void productLabelClick();
    void partnerLabelClick();
    // Opens the items window on the current item (the main window's).
    std::function<void()> openItemsWindow;
    void generalExit(const char* column, QLineEdit* edit);
    void valutaClick();
    void linkFiles(const QStringList& paths);
    void linkClick();
    void folderClick();
    void openClick();
    void plus1Click();
    void bomClick();
    void trebClick();
    void barajExit();
    // Leaving a column of the materials grid: text typed into "Барај"
    // searches the item for that line.
    void materialColExit();
    void osveziClick();
    void rezClick();
    void porClick();
    void pecatiClick();
    void siteClick();
    void itemPicked();
    void partnerPicked();
    void columnSets();
    void edit7Exit();
    void recalcClick();
    void celClick();
    // The current material line into the line boxes, and a box left with
    // a changed value saved into the line.
    void lineToBoxes();
    void lineExit();
    void grupaClick();
    // The product combo box: refilled with the kind's products on entering,
    // the chosen one saved on leaving.
    void productsEnter();
    void productsExit();
    void planPrint1Click();
    void planPrintNClick();
    void odClick();
    void pregledClick();

protected:
    void FormShow() override;
    void FormActivate() override;
    void FormClose() override;

private:
    data::Session session() const;
    OrderDesk desk();
    OrderMaterials materials();
    // Runs a change: a refusal's text in the status bar; then the lists
    // are read again with `corderno` (the current order when empty) current.
    void run(const std::function<void()>& work, const QString& then = {});
    void reload();
    void reloadPlans();
    // A number box (the order page's or the service page's) left with `typed`.
    void numberBoxLeft(const QString& typed);
    int sessionPlan() const;
    void setSessionPlan(int plan);
    QString orderValue(const char* field) const;
    void openItemPick(int target);
    void openPartnerPick(int target);
    void searchItem(const QString& text, int target, const std::function<void(const QString&)>& exact);
    void searchPartner(const QString& text, int target);
    void takePartner(int firma, int target);
    void takeItem(const QString& itemno, int target);
    // The current material line as the service writes it.
    MaterialLine currentLine() const;
    // Runs `work` with the window's "Може промени" lifted for it alone.
    void mayChange(const std::function<void()>& work);
    // The orders of the current plan, in the grid's order.
    QStringList planOrders();
    // The linked file that is current in the grid, when it exists.
    QString currentLink() const;

    Dm3Production& m_dm3;
    goods::Dm1Items& m_items;
    ledger::Dm1Ledger& m_ledger;
    data::Session m_writer;   // the session the services write in
    QString m_kind;
    QString m_corderno;
    int m_itemTarget = 0;
    qint64 m_lineTarget = 0;   // the material line a grid search fills (0: a new line)
    int m_partnerTarget = 0;
};

extern Tf_rnal* f_rnal;

} // namespace kovra::production
