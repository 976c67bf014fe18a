#pragma once
// "Состојба со ЛОРВЕН": a customer tenant's account with the vendor. The
// firms of the tenant the vendor bills, the vendor's card of the chosen
// firm with its invoices, and beside it the customer's own card of the
// vendor from its own books (the main connection).

#include "data/memtable.h"
#include "money/vendor.h"
#include "ui/dbgrid.h"
#include "ui/form.h"

#include <QLabel>
#include <QPushButton>

#include <functional>
#include <memory>

namespace kovra::shell {
class Dm1Shell;
}

namespace kovra::money {

class Tf_info : public ui::Form {
    Q_OBJECT
public:
    explicit Tf_info(shell::Dm1Shell& shell, QWidget* parent = nullptr);
    ~Tf_info() override;

    static QString notSetUpText() { return QStringLiteral("Серверот на добавувачот не е поставен."); }

    // Where the vendor's books are (the module sets it from the channel).
    std::function<data::ConnectionParams()> connectionParams;
    VendorSettings settings = VendorSettings::fromSettings();

    // Shows the account of the logged-in tenant.
    void open();

    data::MemTable Mgod;          // years
    data::DataSource DMgod;
    ui::DBGrid* DBGrid1 = nullptr;
    data::MemTable Mfirmi;        // "Наши фирми"
    data::DataSource DMfirmi;
    ui::DBGrid* DBGrid2 = nullptr;
    data::MemTable Mkart;         // the vendor's card
    data::DataSource DMkart;
    ui::DBGrid* DBGrid3 = nullptr;
    data::MemTable Mkart2;        // the customer's own card
    data::DataSource DMkart2;
    ui::DBGrid* DBGrid4 = nullptr;
    data::MemTable Mfakt;         // the vendor's invoices
    data::DataSource DMfakt;
    ui::DBGrid* DBGrid5 = nullptr;
    QLabel* LabelTotals1 = nullptr;
    QLabel* LabelTotals2 = nullptr;
    QPushButton* Button1 = nullptr;   // "Картица"
    QPushButton* Button2 = nullptr;   // "Излезна фактура од ЛОРВЕН"

    // Another year: the billed firms again; another firm: its cards and invoices.
    void yearChanged();
    void firmChanged();
    void Button1Click();
    void Button2Click();

    int selectedYear() const;
    std::optional<BilledFirm> selectedFirm() const;

protected:
    void FormClose() override;

private:
    void buildControls();
    void fillCard(data::MemTable& t, const std::vector<CardLine>& lines, QLabel* totals);

    shell::Dm1Shell& m_shell;
    std::unique_ptr<data::Connection> m_vendor;
    std::unique_ptr<VendorAccount> m_account;
    std::vector<BilledFirm> m_firms;
    std::vector<CardLine> m_card;
    std::vector<VendorInvoice> m_invoices;
};

extern Tf_info* f_info;

} // namespace kovra::money
