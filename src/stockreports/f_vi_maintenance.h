#pragma once
// The stock reviews' maintenance commands on the material-records window:
// on "Admin" the group "Манипулација со магацини" (the warehouse
// equalisations), the card exports of the group "Залиха во магацини" and
// the detailed card; on "Анализа" the pages "Тендери", "Сериски броеви"
// and "Непостоечки ".

#include "ui/dbgrid.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QObject>
#include <QPushButton>

#include <QDate>

#include <memory>
#include <optional>
#include <utility>

namespace kovra::shell {
class Dm1Clients;
class Dm1Shell;
} // namespace kovra::shell
namespace kovra::goods {
class Dm1Goods;
class Dm1GoodsReports;
class Tf_vi;
} // namespace kovra::goods
namespace kovra::sales { class Dm1Sales; }

namespace kovra::stockreports {

class Dm1StockReports;
class Equalisations;
class StockCardPage;

// What the page reads besides the window and the stock reviews' parts.
struct MaintenanceParts {
    sales::Dm1Sales* sales = nullptr;
    shell::Dm1Clients* clients = nullptr;
};

class MaintenancePage : public QObject {
    Q_OBJECT
public:
    MaintenancePage(goods::Tf_vi& vi, StockCardPage& card, Dm1StockReports& dm, goods::Dm1Goods& goods,
                    goods::Dm1GoodsReports& reports, shell::Dm1Shell& shell, const MaintenanceParts& parts);
    ~MaintenancePage() override;

    static MaintenancePage* of(goods::Tf_vi& vi);

    // ---- "Манипулација со магацини"
    QLineEdit* odmag5;         // "Со преносница ММ од магацин"
    QLineEdit* vomag5;         // "Дополни минусни во магацин"
    QLineEdit* MaskEdit9;      // "До"
    QCheckBox* CheckBox65;     // "Не мора да има на залиха во излезниот магацин"
    QPushButton* Button152;    // the transfer filling negative quantities
    QPushButton* Button246;    // incoming financial correction
    QPushButton* Button253;    // outgoing financial correction
    QPushButton* Button45;     // values without quantity cleared
    void Button152Click();
    void Button246Click();
    void Button253Click();
    void Button45Click();

    // ---- card exports ("Залиха во магацини") and the detailed card
    QPushButton* Button274;    // all cards to one workbook
    QPushButton* Button228;    // one PDF per card
    QPushButton* Button166;    // "Освежи"
    ui::DBGrid* DBGrid76;
    void Button274Click();
    void Button228Click();
    void Button166Click();

    // ---- "Тендери"
    QLineEdit* Edit49;
    QCheckBox* CheckBox78;     // "+ мината год."
    QCheckBox* CheckBox77;     // "Само активни"
    QPushButton* Button248;    // "Освежи"
    QPushButton* Button251;    // "Печати"
    ui::DBGrid* DBGrid133;     // the tenders
    ui::DBGrid* DBGrid134;     // their deliveries
    ui::DBGrid* DBGrid135;     // the balance per item
    void Button248Click();
    void DBGrid133CellClick();
    void DBGrid133TitleClick();
    void DBGrid134DblClick();
    void Button251Click();

    // ---- "Сериски броеви" and "Непостоечки "
    QPushButton* Button222;    // "Освежи"
    ui::DBGrid* DBGrid127;
    QPushButton* Button154;    // "Тест за непостоечки артикли"
    QPushButton* Button191;    // "Nepostoecki firmi vo finansii"
    ui::DBGrid* DBGrid87;
    ui::DBGrid* DBGrid116;
    void Button222Click();
    void DBGrid127DblClick();
    void Button154Click();
    void Button191Click();
    void DBGrid87DblClick();

private:
    void buildEqualisations(QWidget* page);
    void buildCards(QWidget* page);
    void buildTenders(QWidget* page);
    void buildChecks(QWidget* serials, QWidget* missing);
    bool mayRun();
    // The corrections' warehouse and date, after the permission and the
    // boxes were checked (the refusal shown); none when refused.
    std::optional<std::pair<QString, QDate>> correctionTarget();
    QString warehouseBox(QLineEdit* box);
    bool knownWarehouse(const QString& mag);
    void shown(const QString& message);
    void status(const QString& text);

    goods::Tf_vi& m_vi;
    StockCardPage& m_card;
    Dm1StockReports& m_dm;
    goods::Dm1Goods& m_goods;
    goods::Dm1GoodsReports& m_reports;
    shell::Dm1Shell& m_shell;
    MaintenanceParts m_parts;
    std::unique_ptr<Equalisations> m_equalisations;
};

} // namespace kovra::stockreports
