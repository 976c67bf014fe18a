#pragma once
// The work-order window's page "Мебел": the current order's head, its
// operations from the client's catalogue and the check-in sheet
// ("Операции"), the reading of the sheet's codes into time cards
// ("Чекирање", the scan log MRbar1 kept in memory until "ресет") and the
// state of each order's operations by their start and end ("Анализа 1").

#include "data/dataset.h"
#include "data/memtable.h"
#include "data/query.h"
#include "data/session.h"
#include "production/checkin.h"
#include "production/workorders.h"
#include "ui/dbgrid.h"

#include <QDateTime>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QWidget>

#include <functional>

namespace kovra::production {

class RnalFurniture : public QWidget {
    Q_OBJECT
public:
    struct Context {
        std::function<data::Session()> session;
        std::function<QString()> kind;
        std::function<QString()> currentOrder;
        std::function<ChangeSwitches()> switches;
        std::function<void(const QString&)> status;        // a refusal's text
        std::function<void(const QString&)> chooseOrder;   // makes an order current
    };
    explicit RnalFurniture(Context context, QWidget* parent = nullptr);

    // The current order changed: its head and operations are read again.
    void showOrder(const QString& corderno);

    // A code read at `when` (the scan box's Enter passes now).
    void scanCode(const QString& text, const QDateTime& when);
    // Splits the row's code into operation, order code and mark.
    void MRbar1BeforePost(data::Dataset& ds);

    void Button1Click();   // "Активирај ги сите операции"
    void Button2Click();   // "Печати листа за чекирање"
    void ButtonResetClick();
    void ButtonOdClick();
    void ButtonOsveziClick();
    // "Барај налог": the client's orders of every kind and year whose code,
    // customer's search text and object hold the text.
    void EditBarajExit();

    QTabWidget* PageControl;
    QWidget* TabNalog;
    QWidget* TabOperacii;
    QWidget* TabCekiranje;
    QWidget* TabAnaliza;
    QLabel* LabelNalog;          // order, customer, object, dates
    ui::DBGrid* DBGrid1;         // " Операциона листа"
    QPushButton* Button1;
    QPushButton* Button2;
    QLineEdit* EditBarkod;       // "Отчитај баркод"
    QPushButton* ButtonReset;
    ui::DBGrid* DBGrid2;         // scan log
    QRadioButton* RadioAktivni;
    QRadioButton* RadioZavrseni;
    QLineEdit* EditOd;
    QLineEdit* EditDo;
    QPushButton* ButtonOd;
    QPushButton* ButtonOsvezi;
    ui::DBGrid* DBGrid3;         // analysis
    ui::DBGrid* DBGrid4;         // the current order's time cards
    QLineEdit* EditBaraj;        // "Барај налог"
    ui::DBGrid* DBGrid5;         // its results

    data::Query Qrn_oper2;       // the current order's operations
    data::DataSource DQrn_oper2{&Qrn_oper2};
    data::MemTable MRbar1;
    data::DataSource DMRbar1{&MRbar1};
    data::MemTable MRNA1;
    data::DataSource DMRNA1{&MRNA1};
    data::Query QRNreal1;        // time cards of the current order
    data::DataSource DQRNreal1{&QRNreal1};
    data::Query Qnajrnal2;       // orders found by "Барај налог"
    data::DataSource DQnajrnal2{&Qnajrnal2};

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    Checkin checkin();
    Context m_ctx;
    data::Session m_writer;
    QString m_corderno;
};

} // namespace kovra::production
