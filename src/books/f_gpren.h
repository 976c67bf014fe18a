#pragma once
// "Годишен пренос": the year-end transfer form. Its five pages carry the
// previous year's ledger, stock, claims and cash into the session year; the
// two boxes above the pages hold for all of them. The page "Финансии"
// builds the opening voucher "00-0001" (books/yeartransfer.h).

#include "core/currency.h"
#include "data/datamodule.h"
#include "data/memtable.h"
#include "ui/form.h"

#include <QCheckBox>
#include <QLabel>
#include <QRadioButton>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>

namespace kovra::shell {
class Dm1Shell;
class Dm1Clients;
}
namespace kovra::ledger {
class Dm1Journal;
class Dm1Findok;
}
namespace kovra::goods {
class Dm1Goods;
}
namespace kovra::ui {
class DBCheckBox;
class DBGrid;
class ClickLabel;
class Progress;
}

namespace kovra::books {

class Dm1Books;
class YearTransfer;
class OpeningStock;
class CarryOver;
struct StockOptions;
struct WarehouseResult;

class Tf_gpren : public ui::Form {
    Q_OBJECT
public:
    Tf_gpren(shell::Dm1Shell& shell, shell::Dm1Clients& clients, ledger::Dm1Journal& journal, goods::Dm1Goods& goods,
             Dm1Books& books, QWidget* parent = nullptr);
    ~Tf_gpren() override;

    QLabel* Label1;                // heading
    QLabel* Label2;                // client and year
    QCheckBox* CheckBox1;          // "Може промени"
    QCheckBox* CheckBox5;          // "Дозволи пренос за МИНАТА година (Opasno !!!)"
    QTabWidget* PageControl1;
    QWidget* TabSheet1;            // "Финансии"
    QWidget* TabSheet2;            // "Материјално"
    QWidget* TabSheet3;            // "Останати финансии"
    QWidget* TabSheet4;            // "Благајна"
    QWidget* TabSheet5;            // "Стечаен пренос"
    QPushButton* BitBtn3;          // "Тест"
    QPushButton* BitBtn2;          // "Изврши го преносот"
    QPushButton* BitBtn1;          // "Избриши го првиот налог"
    QPushButton* Button1;          // "Отклучи го налогот"
    QPushButton* Button2;          // "Отвори финансии"
    QCheckBox* CheckBox2;          // "Само салда, без отворени ставки"
    QCheckBox* CheckBox6;          // "Дополни го незавршениот пренос"
    QCheckBox* CheckBox7;          // "Без 4 и 7"
    QCheckBox* CheckBox8;          // "По деловни единици"
    QLabel* Label3;                // "Начин на затворање на 120-220"
    ui::DBCheckBox* DBCheckBox5;   // "Хронолошки" (clients.hrono)
    ui::DBCheckBox* DBCheckBox1;   // "Распредели Преплата (-)" (clients.fl19)
    QPlainTextEdit* Memo1;         // messages of the finance page
    QLabel* StatusBar1;
    QLineEdit* ME1;                // transition date of the bankruptcy transfer

    // ---- "Материјално"
    QPushButton* BitBtn4;          // "Тест"
    QPushButton* BitBtn6;          // "Изврши го преносот"
    QPushButton* BitBtn5;          // "Избриши ги пописите"
    QPushButton* BitBtn7;          // "Освежи"
    QRadioButton* RadioButton1;    // "кол>0"
    QRadioButton* RadioButton2;    // "кол<>0"
    QCheckBox* CheckBox4;          // "Малопрод. цени"
    QCheckBox* CheckBox3;          // marks all warehouses
    ui::ClickLabel* Label7;        // "Тест": the dry run
    ui::ClickLabel* Label8;              // "?": last year's stock of the warehouse
    ui::DBGrid* DBGrid1;           // the warehouses (Mmag)
    ui::DBGrid* DBGrid2;           // last year's stock per item (Qzaliha2), hidden at start
    QPlainTextEdit* Memo2;         // messages of the stock page

    // ---- "Останати финансии"
    QPushButton* Button3;          // "Тест"
    QPushButton* Button4;          // "Изврши пренос"
    QPushButton* Button5;          // "Избриши"
    QPlainTextEdit* Memo3;

    // ---- "Благајна"
    QPushButton* BitBtn8;          // "Тест"
    QPushButton* BitBtn9;          // "Изврши го преносот"

    // ---- "Стечаен пренос"
    QLabel* Label9;                // heading of the page
    QLineEdit* Edit1;              // "Од клиент број"
    QPushButton* Button6;          // "Пренеси финансии во налог 00-0001"
    QPushButton* Button7;          // "Пренеси ги означените магацини"

    // Warehouses of the stock page: mag, mag_opis, lanski ("Ланска
    // состојба"), tekoven ("Пренесена"), test ("Тест износ"), dali (marked).
    data::MemTable Mmag;
    data::DataSource DMmag{&Mmag};

    // The financial documents the claims are written through (the
    // program's DM1 part; the module sets it).
    ledger::Dm1Findok* findok = nullptr;

    // What the main menu's "Годишен пренос !!!" does before it shows the form.
    void prepare();

    void BitBtn3Click();
    void BitBtn2Click();
    void BitBtn1Click();
    void Button1Click();
    void Button2Click();

    // The session's voucher group 0 and subgroup "00".
    void selectOpeningSubgroup();

    // ---- stock page
    void BitBtn4Click();
    void BitBtn6Click();
    void BitBtn5Click();
    void BitBtn7Click();
    void Label7Click();
    void Label8Click();
    void CheckBox3Click();
    // A click in the grid: the mark column toggles the warehouse.
    void DBGrid1CellClick(int col);

    // ---- claims and cash
    void Button3Click();
    void Button4Click();
    void Button5Click();
    void BitBtn8Click();
    void BitBtn9Click();

    // ---- bankruptcy transfer
    void Button6Click();
    void Button7Click();

private:
    void add(const QString& line);
    // With `progress`, the run tells its reading, planning and writing in
    // the status line and the box, and the box's cancel stops it.
    YearTransfer transfer(ui::Progress* progress = nullptr) const;
    OpeningStock openingStock() const;
    CarryOver carryOver() const;
    StockOptions stockOptions() const;
    void buildStockPage();
    void buildOtherPages();
    // The past-year guard: true (after the message) when refused.
    bool pastYearRefused();
    void showStatus(const QString& text);
    // The marked warehouses in list order.
    QStringList markedWarehouses();
    // Each marked warehouse's result to Memo2; the written places queued.
    void report(const WarehouseResult& r);
    // The stock cache rebuilt for what was queued, then the list refreshed.
    void finishStock();

    shell::Dm1Shell& m_shell;
    shell::Dm1Clients& m_clients;
    ledger::Dm1Journal& m_journal;
    goods::Dm1Goods& m_goods;
    Dm1Books& m_books;
};

extern Tf_gpren* f_gpren;

} // namespace kovra::books
