/*
 * Shows a month's payrolls of a group client's subsidiaries and lets the operator give them
 * payment numbers, filter by payment, and produce a summary report or a return text file. The
 * constructor binds four grids to data sources owned by Dm2Payroll, so the window keeps little
 * state of its own beyond two folded flags. The month selected in the second grid, read through
 * godmes(), drives the rest: BitBtn1Click loads that month and Osvezi_zb3 then recomputes the
 * gross label. Clicks on payment numbers go to the data module first and the label is recomputed
 * afterwards. FormShow must open the month query before it sizes the grids and refreshes.
 */
#include "payroll/f_pl_super.h"

#include "core/formats.h"
#include "data/fields.h"
#include "payroll/dm2_payroll.h"
#include "payroll/mpin_client.h"
#include "report/dataset_source.h"
#include "report/datasource.h"
#include "report/layout.h"
#include "report/report.h"
#include "shell/dm1shell.h"
#include "shell/preview.h"
#include "shell/yesno.h"
#include "ui/dialogs.h"
#include "ui/effects.h"
#include "ui/layout.h"

#include <QApplication>
#include <QMouseEvent>
#include <QStyle>

#include <algorithm>

namespace kovra::payroll {

Tf_pl_super* f_pl_super = nullptr;

using data::F;
using data::hasRows;

// With 3 rows the sum is 77 and the minimum lifts it to 93; with 10 rows it is 203. There is no
// upper limit here, so a long list makes a tall grid.
int Tf_pl_super::gridHeight(bool collapsed, int rows)
{
    return collapsed ? 41 : std::max(rows * 18 + 23, 93);
}

Tf_pl_super::Tf_pl_super(shell::Dm1Shell& shell, Dm2Payroll& dm2, QWidget* parent)
    : ui::Form(parent), m_shell(shell), m_dm2(dm2)
{
    setObjectName(QStringLiteral("f_pl_super"));
    setCaption(QStringLiteral("Збирни исплати"));

    DBGrid1 = create<ui::DBGrid>("DBGrid1");
    DBGrid1->setDataSource(&m_dm2.DQpl_god);
    DBGrid1->setReadOnly(true);
    DBGrid1->addColumns({{"godina", "Година", 70}});
    DBGrid1->onTitleClick = [this](int) { toggleYears(); };

    DBGrid2 = create<ui::DBGrid>("DBGrid2");
    DBGrid2->setDataSource(&m_dm2.DQpls_mes);
    DBGrid2->setReadOnly(true);
    DBGrid2->addColumns({{"godmes", "Месец", 70}});
    // The title flips the folded state, while a click on a month always folds the list, because a
    // choice has been made by then.
    DBGrid2->onTitleClick = [this](int) { toggleMonths(!m_monthsCollapsed); };
    DBGrid2->onCellClick = [this](int) { toggleMonths(true); };

    // The draw handler uses the values of the Image enum as positions in this list. ImgReady is 2,
    // so the icon appended here is the right one as long as yesNoIcons supplies exactly two before
    // it.
    QList<QIcon> images = shell::yesNoIcons(this);
    images << style()->standardIcon(QStyle::SP_DialogApplyButton);
    DBGrid3 = create<ui::DBGrid>("DBGrid3");
    DBGrid3->setDataSource(&m_dm2.DQzbirna1);
    DBGrid3->setReadOnly(true);
    DBGrid3->setImageList(images);
    // The order of these columns must follow the Column enum: four here (0 to 3), then p1..p8 (4
    // to 11), then cenabod and koeficient. Click and draw handlers compare column positions, not
    // field names.
    DBGrid3->addColumns({{"client", "Ознака", 50}, {"cl_ime", "Подружница", 260}, {"plata_vkup", "Бруто плата", 100, true, "#,##0"},
                         {"mark", "Ok", 30, true}});
    for (int n = 1; n <= 8; ++n)
        DBGrid3->addColumn(QStringLiteral("p%1").arg(n), QString::number(n), 26).readOnly = true;
    DBGrid3->addColumn(QStringLiteral("cenabod"), QStringLiteral("Цена бод"), 70).visible = false;
    DBGrid3->addColumn(QStringLiteral("koeficient"), QStringLiteral("Коефициент"), 70).visible = false;
    // The two columns above were hidden by setting their flag directly, so the grid is told about
    // it once they are all in place.
    DBGrid3->columnsChanged();
    // The ticks are worked out from isplata when a cell is drawn. A payroll with isplata 3 gets
    // its tick in column 6, since 6 - 4 + 1 = 3, and the Ok column is ticked too. The ready image
    // appears only when no payment number is set and spremna is 1.
    DBGrid3->onDrawCell = [this](int row, int col, ui::CellStyle& s) {
        const int payment = DBGrid3->valueAt(row, QStringLiteral("isplata")).toInt();
        if (col == ColOk)
            s.image = payment > 0 ? ImgTicked
                      : DBGrid3->valueAt(row, QStringLiteral("spremna")).toInt() == 1 ? ImgReady
                                                                                        : ImgEmpty;
        else if (col >= ColPayment1 && col < ColPayment1 + 8)
            s.image = payment == col - ColPayment1 + 1 ? ImgTicked : ImgEmpty;
    };
    DBGrid3->onCellClick = [this](int col) { DBGrid3CellClick(col); };

    DBGrid4 = create<ui::DBGrid>("DBGrid4");
    DBGrid4->setDataSource(&m_dm2.DMzbirna3);
    DBGrid4->setReadOnly(true);
    DBGrid4->addColumns({{"isplata", "МПИН", 40}, {"bruto", "Бруто", 100, true, "#,##0"}});
    // No value means the title was clicked, which lifts the payment filter; a click on a row
    // filters by that row's isplata.
    DBGrid4->onTitleClick = [this](int) { DBGrid4Click(std::nullopt); };
    DBGrid4->onCellClick = [this](int) {
        if (hasRows(m_dm2.Mzbirna3))
            DBGrid4Click(F(m_dm2.Mzbirna3, "isplata")->asInteger());
    };

    Edit1 = create<QLineEdit>("Edit1", QStringLiteral("101"));
    Edit1->setMaximumWidth(60);
    Edit1->setToolTip(QStringLiteral("Обврска"));
    Label1 = create<QLabel>("Label1");
    QFont big = Label1->font();
    big.setBold(true);
    big.setPointSizeF(big.pointSizeF() * 1.3);
    Label1->setFont(big);
    BitBtn1 = create<QPushButton>("BitBtn1", QStringLiteral("Рефреш"));
    BitBtn2 = create<QPushButton>("BitBtn2", QStringLiteral("Преглед"));
    Image3 = create<QPushButton>("Image3", QStringLiteral("Креирај МПИН ТХТ фајл"));
    Image3->setIcon(style()->standardIcon(QStyle::SP_FileIcon));
    Image4 = create<QPushButton>("Image4", QStringLiteral("Отвори МПИН клиентски софтвер"));
    Image4->setIcon(style()->standardIcon(QStyle::SP_ComputerIcon));
    StatusBar1 = create<QStatusBar>("StatusBar1");
    StatusBar1->setSizeGripEnabled(false);

    ui::onClick(BitBtn1, [this] { BitBtn1Click(); });
    ui::onClick(BitBtn2, [this] { BitBtn2Click(); });
    ui::onClick(Image3, [this] { Image3Click(); });
    ui::onClick(Image4, [this] { Image4Click(); });
    // Another month refreshes the lists.
    connect(&m_dm2.DQpls_mes, &data::DataSource::currentChanged, this, [this] {
        // A month change while the window is hidden loads nothing; FormShow does the refresh when
        // the window opens.
        if (isVisible())
            BitBtn1Click();
    });

    ui::Box form = ui::Box::vertical(this);
    ui::Box top = form.row();
    ui::Box left = top.column();
    left.add(DBGrid1);
    left.add(DBGrid2);
    left.add(DBGrid4, 1);
    ui::Box right = top.column(1);
    right.row().add(BitBtn1).add(BitBtn2).add(new QLabel(QStringLiteral("Обврска"), this)).add(Edit1).stretch().add(Label1);
    right.add(DBGrid3, 1);
    right.row().add(Image3).add(Image4).stretch();
    form.add(StatusBar1);
    for (ui::DBGrid* g : {DBGrid1, DBGrid2, DBGrid4})
        g->setFixedWidth(185);
    resize(900, 560);
}

// With no month the empty text still goes to openCollective and openSummary, whereas Image3Click
// stops on it.
QString Tf_pl_super::godmes() const
{
    return hasRows(m_dm2.Qpls_mes) ? F(m_dm2.Qpls_mes, "godmes")->asString() : QString();
}

// FormClose closes the month query, so it is reopened here, before the heights are set from its
// record count. The refresh comes after that because it needs the selected month.
void Tf_pl_super::FormShow()
{
    if (!m_dm2.Qpls_mes.isActive())
        m_dm2.Qpls_mes.open();
    DBGrid1->setFixedHeight(gridHeight(m_yearsCollapsed, m_dm2.Qpl_god.recordCount()));
    DBGrid2->setFixedHeight(gridHeight(m_monthsCollapsed, m_dm2.Qpls_mes.recordCount()));
    BitBtn1Click();
    translate();
}

void Tf_pl_super::FormClose()
{
    for (data::Query* q : {&m_dm2.Qpls_mes, &m_dm2.Qzbirna1, &m_dm2.Qzbirna2, &m_dm2.Qzbirna3})
        q->close();
}

void Tf_pl_super::BitBtn1Click()
{
    StatusBar1->showMessage(QStringLiteral("Освежување на %1 ...").arg(godmes()));
    // Lets the status text appear before the loading blocks the window. User input is held back,
    // so a second click cannot start another refresh inside this one.
    QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    m_dm2.openCollective(godmes());
    Osvezi_zb3();
    StatusBar1->showMessage(QStringLiteral("Подружници: %1").arg(m_dm2.Qzbirna1.recordCount()), 5000);
}

// The selected subsidiary is remembered around the totalling and restored afterwards, unless its
// bookmark is no longer valid, for example when the row has gone.
void Tf_pl_super::Osvezi_zb3()
{
    const data::Dataset::Bookmark b = m_dm2.Qzbirna1.bookmark();
    Label1->setText(core::formatFloat(QStringLiteral("#,##0"), m_dm2.collectiveTotals()));
    if (m_dm2.Qzbirna1.bookmarkValid(b))
        m_dm2.Qzbirna1.gotoBookmark(b);
}

void Tf_pl_super::DBGrid3CellClick(int col)
{
    // Only positions 4 to 11 stand for payments; position 6 is passed on as payment 3. The totals
    // are recomputed only when assignPayment reports success, but the selection goes to the Ok
    // column either way.
    if (col < ColPayment1 || col >= ColPayment1 + 8)
        return;
    if (m_dm2.assignPayment(col - ColPayment1 + 1))
        Osvezi_zb3();
    DBGrid3->setSelectedColumn(ColOk);
}

// Choosing a payment overwrites whatever was typed in the obligation box: 103 for a chosen
// payment, 101 when the filter is lifted. The totals follow because the listed rows have changed.
void Tf_pl_super::DBGrid4Click(std::optional<int> payment)
{
    m_dm2.filterPayment(payment);
    Edit1->setText(payment ? QStringLiteral("103") : QStringLiteral("101"));
    Osvezi_zb3();
}

void Tf_pl_super::BitBtn2Click()
{
    shell::openPreview(summary(), QStringLiteral("frxRQplkum2"));
}

// openSummary runs first, as it supplies the title placed in the one-row Mtemp source that the
// layout reads as naslov.
report::PreparedReport Tf_pl_super::summary()
{
    const QString title = m_dm2.openSummary(godmes());
    report::Report rep = report::Report::fromFile(report::Layout::filePath(QStringLiteral("payroll/frxRQplkum2.xml")));
    auto mtemp = std::make_shared<report::ScratchRow>();
    mtemp->set(QStringLiteral("naslov"), title);
    rep.bind(QStringLiteral("Mtemp"), mtemp);
    report::bindDataset(rep, QStringLiteral("Qkumulativ2"), m_dm2.Qkumulativ2);
    rep.setVariable(QStringLiteral("godmes"), godmes());
    rep.setVariable(QStringLiteral("klient"), m_shell.scope().clientName);
    return rep.prepare();
}

// The text is built first, the file name is shown, and then the file is saved. A KovraError at any
// of these steps shows its message and returns an empty path, so the clipboard and the status line
// receive a path only after a successful save.
QString Tf_pl_super::Image3Click()
{
    const QString month = godmes();
    if (month.isEmpty())
        return {};
    const QString obligation = Edit1->text().trimmed();
    QString path;
    try {
        const QString file = m_dm2.collectiveReturnPath(month, obligation);
        MpinTextWriter w = m_dm2.collectiveReturn(month, obligation, [this](int done, int of) {
            StatusBar1->showMessage(QStringLiteral("МПИН: подружница %1 од %2").arg(done).arg(of));
            QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        });
        ui::dialogs().message(file);
        w.save(file);
        path = file;
    } catch (const core::KovraError& e) {
        StatusBar1->clearMessage();
        ui::dialogs().error(QString::fromUtf8(e.what()));
        return {};
    }
    StatusBar1->showMessage(path, 10000);
    ui::effects().setClipboardText(path);
    return path;
}

void Tf_pl_super::Image4Click()
{
    startMpinClient();
}

void Tf_pl_super::toggleYears()
{
    m_yearsCollapsed = !m_yearsCollapsed;
    DBGrid1->setFixedHeight(gridHeight(m_yearsCollapsed, m_dm2.Qpl_god.recordCount()));
}

// Takes the wanted state instead of flipping it, because a click on a month must leave an already
// folded list folded.
void Tf_pl_super::toggleMonths(bool collapse)
{
    m_monthsCollapsed = collapse;
    DBGrid2->setFixedHeight(gridHeight(m_monthsCollapsed, m_dm2.Qpls_mes.recordCount()));
}

} // namespace kovra::payroll
