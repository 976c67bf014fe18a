// The incoming tab's sub-tab "Збирна фактура" (the receipts of one supplier
// invoice, and its number carried into earlier receipts) and the dependent
// costs of the invoice on "Превземи". The rules are the goods part's
// (dm1_goods_invoicing.cpp).

#include "goods/f_vi.h"

#include "core/formats.h"
#include "goods/dm1_goods.h"
#include "goods/items/pricechain.h"
#include "ui/dialogs.h"
#include "ui/layout.h"

namespace kovra::goods {

namespace {

constexpr int kInvoicePage = 11;

} // namespace

void Tf_vi::buildInvoicing()
{
    QWidget* page = PageControl2->widget(kInvoicePage);
    Label383 = create<QLabel>("Label383", QStringLiteral("0,00"));
    Label383->setMinimumWidth(100);
    Label383->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    Button236 = create<QPushButton>("Button236", QStringLiteral("Пренеси фактура во претходни приеми"));
    ui::onClick(Button236, [this] { Button236Click(); });
    Button203 = create<QPushButton>("Button203", QStringLiteral("Освежи листа"));
    ui::onClick(Button203, [this] { Button203Click(); });
    DBGrid130 = create<ui::DBGrid>("DBGrid130");
    DBGrid130->setDataSource(&m_goods.DQnvlfak);
    DBGrid130->setReadOnly(true);
    DBGrid130->addColumns({{"mag", "Маг.", 45},
                           {"data", "Дата", 75},
                           {"broj", "Број", 55},
                           {"datafak", "Испратница", 110},
                           {"nalog", "Кн. налог", 75},
                           {"faktura", "Фактура", 110},
                           {"pobaruva_f", "Износ", 95}});
    DBGrid130->onDblClick = [this] { DBGrid130DblClick(); };

    ui::Box box = ui::Box::vertical(page);
    box.row().labelled(QStringLiteral("Збирна вл. фактура"), Label383).add(Button236).add(Button203).stretch();
    box.add(DBGrid130, 1);
}

void Tf_vi::Button203Click()
{
    if (const std::optional<core::Currency> total = m_goods.refreshInvoiceReceipts())
        Label383->setText(core::formatFloat(QStringLiteral("#,##0.00"), *total));
}

void Tf_vi::Button236Click()
{
    const Dm1Goods::InvoiceCarry carry = m_goods.carryInvoice();
    if (carry.ran)
        StatusBar1->showMessage(carry.refusal.isEmpty() ? QStringLiteral("Ok") : carry.refusal);
}

void Tf_vi::DBGrid130DblClick()
{
    m_goods.showInvoiceReceipt();
}

void Tf_vi::Button204Click()
{
    DBGrid6->setSelectedColumn(ColIznos02);
    const QString typed = Edit50->text().trimmed();
    bool ok = false;
    const core::Currency costs = core::parseAmount(typed, &ok);
    if (!ok) {
        // Nothing is spread; the amount stays for the operator to correct.
        ui::dialogs().message(QStringLiteral("Зависните трошоци мора да бидат износ: ") + typed);
        return;
    }
    if (costs != core::Currency()) {
        // A refusal leaves every receipt and the amount as they were.
        if (const std::optional<CostSpread> spread = m_goods.spreadCosts(costs))
            StatusBar1->showMessage(QStringLiteral("Вкупната вредност на фактурата изнесува ")
                                    + core::formatFloat(QStringLiteral("#,##0.00"), spread->total));
    }
    // Back to nothing, so the same costs are not spread twice.
    Edit50->setText(QStringLiteral("0"));
}

} // namespace kovra::goods
