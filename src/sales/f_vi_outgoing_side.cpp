// The outgoing tab's side lists: the sub-tab arrows, the other documents of
// the warehouse and kind with the current document's note ("Забел/рег"),
// and the documents whose header amount is off its lines (Qtestiz2), each a
// list that makes a clicked document current and hides.

#include "sales/f_vi_outgoing.h"

#include "data/fields.h"
#include "goods/dm1_goods.h"
#include "sales/dm1_sales.h"
#include "shell/dm1shell.h"
#include "ui/layout.h"

#include <QBoxLayout>
#include <QStatusBar>

namespace kovra::sales {

using data::F;
using data::hasRows;
using data::text;

void OutgoingTab::buildSideLists()
{
    Button225 = commandButton("Button225", ">", nullptr, &OutgoingTab::Button225Click);
    Button226 = commandButton("Button226", "<", nullptr, &OutgoingTab::Button226Click);
    for (QPushButton* b : {Button225, Button226})
        b->setMaximumWidth(24);
    PageControl1->setCornerWidget(new QWidget(PageControl1), Qt::TopRightCorner);
    ui::Box(new QHBoxLayout(PageControl1->cornerWidget(Qt::TopRightCorner))).add(Button226).add(Button225);

    Label48 = commandLabel("Label48", "Забел/рег", "Провери други документи со истата забелешка",
                           &OutgoingTab::Label48Click);
    Qzabel2.setObjectName(QStringLiteral("Qzabel2"));
    Qzabel2.setConnection(&m_goods.connection());
    Qzabel2.setSql(QStringList{
        "select a.iddok1, a.dokbroj1, a.broj, a.data, c.fir_ime, a.dolguva_f from dok1 a",
        "left outer join firmi c on (c.cfirma=a.cfirma)",
        "where (a.kcg=:kcg) and (a.mag=:mag) and (a.dok=:dok) and (a.datafak=:datafak) and (a.iddok1<>:iddok1)",
        "order by a.data, a.broj"});
    Qzabel2.setReadOnly(true);
    DQzabel2.setDataset(&Qzabel2);
    DBGrid142 = create<ui::DBGrid>("DBGrid142");
    DBGrid142->setReadOnly(true);
    DBGrid142->setDataSource(&DQzabel2);
    DBGrid142->addColumns({{"broj", "Број", 55},
                           {"data", "Дата", 75},
                           {"fir_ime", "Фирма", 200},
                           {"dolguva_f", "Износ", 100, false, QStringLiteral("#,##0.00")}});
    DBGrid142->onCellClick = [this](int) { DBGrid142CellClick(); };
    DBGrid142->onTitleClick = [this](int) { DBGrid142->hide(); };
    DBGrid142->setFixedHeight(101);
    DBGrid142->hide();

    DQtestiz2.setDataset(&m_sales.Qtestiz2);
    DBGrid144 = create<ui::DBGrid>("DBGrid144");
    DBGrid144->setReadOnly(true);
    DBGrid144->setDataSource(&DQtestiz2);
    DBGrid144->addColumns({{"broj", "Број", 55},
                           {"data", "Дата", 75},
                           {"faktura", "Фактура", 80},
                           {"fir_ime", "Фирма", 200},
                           {"iznos1", "Износ", 100, false, QStringLiteral("#,##0.00")},
                           {"iznos2", "Ставки", 100, false, QStringLiteral("#,##0.00")},
                           {"razlika", "Разлика", 80}});
    DBGrid144->onCellClick = [this](int) { DBGrid144CellClick(); };
    DBGrid144->onTitleClick = [this](int) { DBGrid144->hide(); };
    DBGrid144->hide();

    if (auto* area = qobject_cast<QBoxLayout*>(linesArea->layout())) {
        auto* row = new QHBoxLayout;
        ui::Box(row).add(Label48).stretch();
        area->insertLayout(0, row);
        area->insertWidget(1, DBGrid142);
        area->insertWidget(2, DBGrid144);
    }
}

void OutgoingTab::Button225Click()
{
    for (int i = PageControl1->count() - 1; i >= 0; --i)
        if (PageControl1->isTabVisible(i)) {
            PageControl1->setCurrentIndex(i);
            return;
        }
}

void OutgoingTab::Button226Click() { PageControl1->setCurrentIndex(0); }

void OutgoingTab::Label48Click()
{
    if (!DBGrid142->isHidden()) {
        DBGrid142->hide();
        return;
    }
    const data::Query& h = m_goods.Qizlez1;
    if (!hasRows(h) || text(h, "datafak").trimmed().isEmpty())
        return;
    data::reopen(Qzabel2, {{"kcg", m_shell.scope().kcg()},
                           {"mag", text(m_goods.Qmag_iz, "mag")},
                           {"dok", text(m_goods.Qdok_iz, "dok")},
                           {"datafak", text(h, "datafak")},
                           {"iddok1", F(h, "iddok1")->asLargeInt()}});
    if (!hasRows(Qzabel2))
        return;
    DBGrid142->show();
    DBGrid142->raise();
    m_vi.StatusBar1->showMessage(QStringLiteral("Оваа забелешка ја има претходно во овој магацин/продавница"));
}

void OutgoingTab::DBGrid142CellClick()
{
    if (hasRows(Qzabel2))
        m_goods.QList_iz.locate(QStringLiteral("dokbroj1"), text(Qzabel2, "dokbroj1"));
    DBGrid142->hide();
}

void OutgoingTab::DBGrid144CellClick()
{
    const data::Query& q = m_sales.Qtestiz2;
    if (hasRows(q))
        m_goods.QList_iz.locate(QStringLiteral("dokbroj1"), text(q, "dokbroj1"));
    DBGrid144->hide();
}

} // namespace kovra::sales
