#pragma once
// "Годишен пренос": the year-end transfer form. Its five pages carry the
// previous year's ledger, stock, claims and cash into the session year; the
// two boxes above the pages hold for all of them. The page "Финансии"
// builds the opening voucher "00-0001" (books/yeartransfer.h).

#include "data/memtable.h"
#include "ui/form.h"

#include <QCheckBox>
#include <QLabel>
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
}
namespace kovra::goods {
class Dm1Goods;
}
namespace kovra::ui {
class DBCheckBox;
}

namespace kovra::books {

class Dm1Books;
class YearTransfer;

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

    // Warehouses of the stock page: mag, mag_opis, dali (marked).
    data::MemTable Mmag;

    // What the main menu's "Годишен пренос !!!" does before it shows the form.
    void prepare();

    void BitBtn3Click();
    void BitBtn2Click();
    void BitBtn1Click();
    void Button1Click();
    void Button2Click();

    // The session's voucher group 0 and subgroup "00".
    void selectOpeningSubgroup();

private:
    void add(const QString& line);
    YearTransfer transfer() const;

    shell::Dm1Shell& m_shell;
    shell::Dm1Clients& m_clients;
    ledger::Dm1Journal& m_journal;
    goods::Dm1Goods& m_goods;
    Dm1Books& m_books;
};

extern Tf_gpren* f_gpren;

} // namespace kovra::books
