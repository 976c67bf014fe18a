// The incoming tab's sub-tab "Тендер": the balance of the receipt's tender
// (what is contracted, delivered and still to deliver per item), its
// undelivered rest taken into the receipt and the tender prices taken into
// its lines. The rules are the goods part's (dm1_goods_tender.cpp).

#include "goods/f_vi.h"

#include "data/fields.h"
#include "goods/dm1_goods.h"
#include "goods/items/pricechain.h"
#include "ui/commandlabel.h"
#include "ui/dialogs.h"
#include "ui/layout.h"

namespace kovra::goods {

using data::text;

namespace {

constexpr int kTenderPage = 12;

} // namespace

void Tf_vi::buildTender()
{
    QWidget* page = PageControl2->widget(kTenderPage);
    Label430 = ui::asCommand(create<ui::ClickLabel>("Label430", QStringLiteral("Превземи цени")), {},
                             [this] { Label430Click(); });
    Button249 = create<QPushButton>("Button249", QStringLiteral("Рефреш"));
    ui::onClick(Button249, [this] { Button249Click(); });
    DBGrid132 = create<ui::DBGrid>("DBGrid132");
    DBGrid132->setDataSource(&m_goods.DMvlezizlez);
    DBGrid132->setReadOnly(true);
    DBGrid132->addColumns({{"itemno", "Артикал", 90},
                           {"opis_item", "Име на артиклот", 260},
                           {"cena", "Цена", 95},
                           {"ksaldo", "Неиспорачано", 95}});
    DBGrid132->onDblClick = [this] { DBGrid132DblClick(); };
    DBGrid132->onDrawCell = [this](int row, int col, ui::CellStyle& style) { DBGrid132DrawCell(row, col, style); };

    ui::Box box = ui::Box::vertical(page);
    box.row().add(new QLabel(QStringLiteral("Тендер"), page)).add(Label430).add(Button249).stretch();
    box.add(DBGrid132, 1);
}

void Tf_vi::Sredi_tender(const QString& orderno)
{
    m_goods.Sredi_tender(orderno);
}

void Tf_vi::Button249Click()
{
    // The tender prices are the receipt's partner's.
    postavi_firma(data::number(m_goods.Qvlez1, "firma"));
    Sredi_tender(text(m_goods.Qvlez1, "orderno"));
}

void Tf_vi::Label430Click()
{
    DBGrid6->setSelectedColumn(ColCena02);
    postavi_firma(data::number(m_goods.Qvlez1, "firma"));
    m_goods.takeTenderPrices();
}

void Tf_vi::DBGrid132DblClick()
{
    DBGrid6->setSelectedColumn(ColCena02);
    m_goods.takeTenderRest();
}

void Tf_vi::DBGrid132DrawCell(int row, int col, ui::CellStyle& style)
{
    const data::MemTable& balance = m_goods.Mvlezizlez;
    if (DBGrid132->column(col).field != u"ksaldo")
        return;
    // Nothing left to deliver.
    if (balance.currencyAt(row, data::F(balance, "ksaldo")->index()).roundToUnits() == 0)
        style.background = QColor(Qt::green);
}

} // namespace kovra::goods
