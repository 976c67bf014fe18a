#pragma once
// The vendor's overview of its customers (the vendor's own tenant only):
// per customer what the vendor's books say it owes, what the customer's own
// books on its channel's server say it owes the vendor, and the second
// books' balance; the three cards of a customer; the customers without a
// partner in the second books added there.

#include "data/memtable.h"
#include "money/vendor.h"
#include "ui/dbgrid.h"
#include "ui/form.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStatusBar>

#include <functional>
#include <memory>
#include <tuple>

namespace kovra::shell {
class Dm1Shell;
}

namespace kovra::money {

class Tf_info2 : public ui::Form {
    Q_OBJECT
public:
    explicit Tf_info2(shell::Dm1Shell& shell, QWidget* parent = nullptr);
    ~Tf_info2() override;

    VendorSettings settings = VendorSettings::fromSettings();
    // The channel list (DM1.Mserveri) and the account on the channels' servers.
    std::function<QList<shell::ChannelRow>()> channels;
    std::function<data::ConnectionParams()> account = [] { return channelAccount(); };

    void open();

    data::MemTable Mgod;
    data::DataSource DMgod;
    ui::DBGrid* DBGrid2 = nullptr;           // years
    data::MemTable Minfofirmi;
    data::DataSource DMinfofirmi;
    ui::DBGrid* DBGrid1 = nullptr;           // the customers
    data::MemTable Mkart1, Mkart2, Mkart3;   // the three cards
    data::DataSource DMkart1, DMkart2, DMkart3;
    ui::DBGrid* DBGrid3 = nullptr;
    ui::DBGrid* DBGrid4 = nullptr;
    ui::DBGrid* DBGrid5 = nullptr;
    QLabel* LabelKart1 = nullptr;
    QLabel* LabelKart2 = nullptr;
    QLabel* LabelKart3 = nullptr;
    QPushButton* Button1 = nullptr;          // "refresh"
    QPushButton* Button2 = nullptr;          // "0"
    QPushButton* Button3 = nullptr;          // "Фирма"
    QPushButton* Button4 = nullptr;          // "Име"
    QPushButton* Button5 = nullptr;          // "Книг"
    QPushButton* Button6 = nullptr;          // add to the second books
    QCheckBox* CheckBox9 = nullptr;          // "9": also the customers marked 9
    QLineEdit* Edit1 = nullptr;              // search
    QStatusBar* StatusBar1 = nullptr;
    // "Колони 5": the mapping columns of the list, the mapping boxes (each
    // saves the partner when left), "Knig 5" and the second books' name
    // search with its hits (a click sets maticna).
    QPushButton* Button7 = nullptr;          // "Колони 5"
    QWidget* Panel5 = nullptr;
    QLineEdit* EditKn = nullptr;             // kn_i5
    QLineEdit* EditCl = nullptr;             // cl_i5
    QLineEdit* EditFir = nullptr;            // fir_i5
    QLineEdit* EditKo = nullptr;             // ko_i5
    QLineEdit* EditMat = nullptr;            // maticna
    QPushButton* Button8 = nullptr;          // "Knig 5"
    QLineEdit* EditIme = nullptr;            // name for the second books
    data::MemTable Mhits;
    data::DataSource DMhits;
    ui::DBGrid* DBGrid6 = nullptr;

    // The customer's lists on its channel: "Client 5" (a click sets cl_i5),
    // "Firma 5" (the customer's partners named like the vendor; one hit sets
    // fir_i5 at once), "Konto 5" (a click sets ko_i5); "search all" fills the
    // second books' hits for every row without maticna.
    QPushButton* Button9 = nullptr;          // "Client 5"
    QPushButton* Button10 = nullptr;         // "Firma 5"
    QPushButton* Button11 = nullptr;         // "Konto 5"
    QPushButton* Button12 = nullptr;         // "search all"
    data::MemTable Mpick;
    data::DataSource DMpick;
    ui::DBGrid* DBGrid7 = nullptr;
    void Button9Click();
    void Button10Click();
    void Button11Click();
    void Button12Click();
    void DBGrid7Click();

    void Button7Click();
    void Button8Click();
    void mappingLeft(QLineEdit* box, const QString& column);
    void EditImeDblClick();
    void EditImeExit();
    void DBGrid6Click();

    void Button1Click();
    void Button2Click();
    void orderBy(const QString& index);
    void Edit1Change();
    void Button6Click();
    void showDetail();

    const std::vector<OverviewRow>& rows() const { return m_rows; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void fillList();
    void showMapping();
    const OverviewRow* current() const;
    std::unique_ptr<data::Connection> connectChannel(int channel);
    // The current row's customer channel for a mapping list, or null after
    // telling why (mapping missing, no address, connection error).
    std::unique_ptr<data::Connection> customerChannel(VendorOverview::MappingList list);
    void fillPick(const QString& column, const std::vector<std::tuple<QString, QString, core::Currency, core::Currency>>& rows);
    QString m_pickColumn;   // the mapping column a click on the pick list sets
    int selectedYear() const;

    shell::Dm1Shell& m_shell;
    std::vector<OverviewRow> m_rows;
};

extern Tf_info2* f_info2;

} // namespace kovra::money
