#pragma once
// "Автоматски обврски": the recurring obligations of the partner group, edited
// in a list, and their runs: invoices through the outgoing documents, cash
// entries on the partners' cash cards, undoing a run, the run's invoices
// printed, saved as PDF and e-mailed, and the list as a workbook. In service
// mode also the take-over of a new firm, the reminder e-mail and the yearly
// subscription contract.

#include "data/memtable.h"
#include "money/contractprint.h"
#include "money/obligationruns.h"
#include "ui/commandlabel.h"
#include "ui/dbgrid.h"
#include "ui/form.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStatusBar>

#include <functional>

namespace kovra::shell {
class Dm1Shell;
}
namespace kovra::sales {
class Dm1Sales;
class OutgoingTab;
}
namespace kovra::goods {
class Dm1Goods;
}
namespace kovra::ledger {
class Dm1Findok;
}

namespace kovra::money {

class Tf_obvrski : public ui::Form {
    Q_OBJECT
public:
    Tf_obvrski(shell::Dm1Shell& shell, sales::Dm1Sales& sales, goods::Dm1Goods& goods, ledger::Dm1Findok& findok,
               QWidget* parent = nullptr);
    ~Tf_obvrski() override;

    // The workstation's service mode (the main window's nolimit), asked at
    // each activation; the outgoing tab the run's invoices print through;
    // the take-over of a client ("Нова фирма").
    std::function<bool()> serviceMode;
    std::function<sales::OutgoingTab*()> outgoing;
    std::function<void()> newFirm;

    // The list (Qobvrski) and the totals per kind (Qzbir).
    data::MemTable Mobvrski;
    data::DataSource DMobvrski;
    ui::DBGrid* DBGrid1 = nullptr;
    data::MemTable Mzbir;
    data::DataSource DMzbir;
    ui::DBGrid* DBGrid2 = nullptr;

    QLineEdit* me1 = nullptr;          // "Дата на фактурирање" (dd/MM/yy)
    QLineEdit* Edit1 = nullptr;        // "До месец"
    QLineEdit* Edit2 = nullptr;        // "Година"
    QLineEdit* Edit12 = nullptr;       // "Гот": the kind filter
    QLineEdit* Edit11 = nullptr;       // the name filter
    QLineEdit* Edit3 = nullptr;        // "Потписник"
    QLineEdit* Edit4 = nullptr;        // number range from
    QLineEdit* Edit5 = nullptr;        // number range to
    QCheckBox* CheckBox1 = nullptr;    // "1 фирма"
    QCheckBox* CheckBox2 = nullptr;    // "Факсимил"
    QRadioButton* RadioButton3 = nullptr;   // "По име"
    QRadioButton* RadioButton4 = nullptr;   // "По шифра"
    QPushButton* Button1 = nullptr;    // "Спроведи фактури"
    QPushButton* Button2 = nullptr;    // "Готовински"
    QPushButton* Button9 = nullptr;    // "Врати ги обврските од М2Г2 во М Г !!!"
    QPushButton* Button10 = nullptr;   // "Избриши ги фактурите од дата !!!"
    QPushButton* Button3 = nullptr;    // "Печати ги фактурите од таа дата"
    ui::ClickLabel* Label11 = nullptr;    // "PDF"
    ui::ClickLabel* Label264 = nullptr;   // "Фактура@Мail"
    ui::ClickLabel* Label4 = nullptr;     // "Vo excel"
    QPushButton* Button8 = nullptr;    // "збир вид"
    QPushButton* Button6 = nullptr;    // "x2"
    // Service mode.
    QPushButton* Button5 = nullptr;    // "Нова фирма"
    QPushButton* Button7 = nullptr;    // "2 x"
    ui::ClickLabel* Label10 = nullptr;    // "poraka@Мail"
    QWidget* Panel1 = nullptr;         // the contract panel
    QLineEdit* Edit6 = nullptr;        // "За год"
    QLineEdit* Edit7 = nullptr;        // the contract date
    QLineEdit* Edit8 = nullptr;        // subscriptions
    QLineEdit* Edit9 = nullptr;        // the monthly price of one
    QLineEdit* Edit10 = nullptr;       // the archive number
    QCheckBox* CheckBox3 = nullptr;    // "Печат"
    QRadioButton* RadioButton1 = nullptr;   // "Preview"
    QRadioButton* RadioButton2 = nullptr;   // "PDF and Mail"
    QLineEdit* DBEdit1 = nullptr;      // licenca1
    QLineEdit* DBEdit2 = nullptr;      // licenca2
    QLineEdit* DBEdit3 = nullptr;      // licenca3
    ui::ClickLabel* Label6 = nullptr;     // "Licenca"
    ui::ClickLabel* Label7 = nullptr;     // "Arhivski"
    QPushButton* Button4 = nullptr;    // "Печати договор"
    QStatusBar* StatusBar1 = nullptr;

    // "Автоматски обврски" of the outgoing tab: the list on the name filter,
    // the billing date `today` split into month and year, the form shown.
    void otvori(const QDate& today);
    // The list read again, on the obligation `id` when it is still there.
    void reopenList(qint64 id = 0);
    // The current obligation as the list holds it (none on an empty list).
    const Obligation* current() const;
    const std::vector<Obligation>& obligations() const { return m_list; }

    void me1Exit();
    void Edit11Change();
    void RadioButton3Click();
    void RadioButton4Click();
    void Edit12Exit();
    void Button1Click();
    void Button2Click();
    void Button9Click();
    void Button10Click();
    void Button3Click();
    void Label11Click();
    void Label264Click();
    void Label10Click();
    void Label4Click();
    void Button8Click();
    void Button5Click();
    void Button6Click();
    void Button7Click();
    void DBGrid1CellClick();
    void DBGrid1Exit();
    void Label6Click();
    void Label7Click();
    void Button4Click();

    // Output of the run's invoices: the outgoing documents dated on the
    // billing date with an invoice number in the range, each made current
    // and handed to `each`; how many.
    int forEachRunInvoice(const std::function<void()>& each);
    // "Фактура@Мail" sends through office::Mailer; the messages sent.
    int mailInvoices();
    int remind();

    // The last run's result and the last contract filed.
    RunResult lastRun;
    ContractPrint::Filed lastContract;

    // Each activation: the service mode's controls shown or hidden.
    void FormActivate() override;

protected:
    QString helpLocation() const override { return QStringLiteral("Avtomatski obvrski:"); }
    void FormClose() override;

private:
    Obligations registry() const;
    ObligationFilter filter() const;
    std::optional<RunRequest> request();
    void showRun(const RunResult& r, const QString& what);
    void listPosted(data::Dataset& ds);
    void runButtons();
    void fillTotals();

    shell::Dm1Shell& m_shell;
    sales::Dm1Sales& m_sales;
    goods::Dm1Goods& m_goods;
    ledger::Dm1Findok& m_findok;
    std::vector<Obligation> m_list;
    ObligationOrder m_order = ObligationOrder::ByNumber;
    std::optional<int> m_kind;
    bool m_filling = false;
};

extern Tf_obvrski* f_obvrski;

} // namespace kovra::money
