/*
 * Shows currencies, cash expense kinds and the exchange rate list side by side in three grids. The
 * grids are bound to data sources in the money data module, so the form holds no rows itself.
 * Showing it opens the registers there, and closing it deals with unfinished edits without closing
 * the queries.
 */
#include "money/f_devizi.h"

#include "money/dm3_money.h"
#include "ui/layout.h"

namespace kovra::money {

// The constructor doesn't set this pointer, so it stays null until something assigns it.
Tf_devizi* f_devizi = nullptr;

// The module is kept by reference and the grids take addresses of its sources, so it must outlive
// the form.
Tf_devizi::Tf_devizi(Dm3Money& dm, QWidget* parent) : ui::Form(parent), m_dm(dm)
{
    setObjectName(QStringLiteral("f_devizi"));
    setCaption(QStringLiteral("Парични единици и трошоци за благајна"));

    Label1 = create<QLabel>("Label1", QStringLiteral("Листа на парични единици"));
    Label2 = create<QLabel>("Label2", QStringLiteral("Видови на трошоци за евиденција за благајна"));
    Label3 = create<QLabel>("Label3", QStringLiteral("Сопствена курсна листа"));
    DBGrid1 = create<ui::DBGrid>("DBGrid1");
    DBGrid1->setDataSource(&dm.DQdevizi);
    DBGrid1->addColumn(QStringLiteral("dev"), QStringLiteral("Девизи"), 80);
    DBGrid2 = create<ui::DBGrid>("DBGrid2");
    DBGrid2->setDataSource(&dm.DQbl_vidtros);
    DBGrid2->addColumn(QStringLiteral("vid_tros"), QStringLiteral("Код"), 70);
    DBGrid2->addColumn(QStringLiteral("opis_tros"), QStringLiteral("Опис"), 220);
    DBGrid2->addColumn(QStringLiteral("konto1"), QStringLiteral("Конто Д"), 70);
    DBGrid2->addColumn(QStringLiteral("konto2"), QStringLiteral("Конто П"), 70);
    DBGrid2->addColumn(QStringLiteral("vi"), QStringLiteral("1/2"), 40).setAlignment(Qt::AlignCenter);
    DBGrid3 = create<ui::DBGrid>("DBGrid3");
    DBGrid3->setDataSource(&dm.DQkursnalista);
    DBGrid3->addColumn(QStringLiteral("data"), QStringLiteral("Дата"), 90);
    // Four decimals are always shown: 61.5 appears as 61.5000.
    DBGrid3->addColumn(QStringLiteral("kurs"), QStringLiteral("Курс"), 90).setFormat(QStringLiteral("#,##0.0000"));

    ui::Box form = ui::Box::horizontal(this);
    ui::Box left = form.column();
    left.add(Label1);
    left.add(DBGrid1, 1);
    ui::Box middle = form.column(3);
    middle.add(Label2);
    middle.add(DBGrid2, 1);
    ui::Box right = form.column(1);
    right.add(Label3);
    right.add(DBGrid3, 1);
    resize(900, 420);
}

void Tf_devizi::FormShow()
{
    m_dm.openRegisters();
}

void Tf_devizi::FormClose()
{
    // A query that isn't open has no edit to finish and is skipped.
    for (data::Query* q : {&m_dm.Qdevizi, &m_dm.Qbl_vidtros, &m_dm.Qkursnalista})
        if (q->isActive())
            q->checkBrowseMode();
}

} // namespace kovra::money
