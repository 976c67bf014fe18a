/*
 * Works out the accounting fee of the current client from two linked grids, the price list
 * (Qknig_calc1) and the client's fee rows (Qknig_calc2). N31Click opens the queries, has the fee
 * rows completed, sets the period and asks for the total before it shows the window. The
 * calculating is left to a FeeCalculator made anew for each command from the data module and the
 * current session, so a change of client or year is picked up. Edits still open in a grid are
 * posted before the steps that depend on them.
 */
#include "money/f_knig_calc.h"

#include "core/formats.h"
#include "data/fields.h"
#include "money/dm6_money.h"
#include "money/feecalc.h"
#include "shell/dm1shell.h"
#include "ui/dialogs.h"
#include "ui/layout.h"

#include <QCoreApplication>
#include <QStyle>

namespace kovra::money {

Tf_knig_calc* f_knig_calc = nullptr;

using data::Dataset;
using data::F;
using data::hasRows;

namespace {

const QString kDateFormat = QStringLiteral("dd.MM.yyyy");

// Reads the given row by number and not the current one, so painting does not move the dataset's
// cursor. A null or blank text counts as no description.
bool withoutDescription(const Dataset& q, int row)
{
    return q.valueAt(row, F(q, "opis")->index()).toString().trimmed().isEmpty();
}

} // namespace

Tf_knig_calc::Tf_knig_calc(shell::Dm1Shell& shell, Dm6Money& dm, QWidget* parent)
    : ui::Form(parent), m_shell(shell), m_dm(dm)
{
    setObjectName(QStringLiteral("f_knig_calc"));
    setCaption(QStringLiteral("Калкулатор"));
    Label1 = create<QLabel>("Label1", QStringLiteral("Пресметка на сметководствените услуги"));
    QFont big = Label1->font();
    big.setBold(true);
    big.setPointSize(big.pointSize() + 3);
    Label1->setFont(big);
    Label2 = create<QLabel>("Label2", QStringLiteral("Пресметка за клиент"));

    DBGrid1 = create<ui::DBGrid>("DBGrid1");
    DBGrid1->setDataSource(&dm.DQknig_calc1);
    DBGrid1->addColumn(QStringLiteral("opis"), QStringLiteral("Опис на услугата"), 230).setReadOnly(true);
    DBGrid1->addColumn(QStringLiteral("cena"), QStringLiteral("Цена"), 80).setFormat(QStringLiteral("#,###.####"));
    DBGrid1->addColumn(QStringLiteral("vogodina"), QStringLiteral("N / god"), 55);
    DBGrid1->onDrawCell = [this](int row, int, ui::CellStyle& s) {
        if (withoutDescription(m_dm.Qknig_calc1, row))
            s.foreground = Qt::gray;
    };
    // Leaving the price list posts an open edit and runs ensureRows, so the fee rows follow what
    // was just typed without a separate button.
    DBGrid1->onExit = [this] { ui::guard([this] { Button2Click(); }); };
    // A click in either grid moves the other one to the row with the same vid. The isActive test
    // is needed because FormClose closes both queries while the form object lives on.
    DBGrid1->onCellClick = [this](int) {
        if (hasRows(m_dm.Qknig_calc1) && m_dm.Qknig_calc2.isActive())
            m_dm.Qknig_calc2.locate(QStringLiteral("vid"), F(m_dm.Qknig_calc1, "vid")->asString());
    };

    DBGrid2 = create<ui::DBGrid>("DBGrid2");
    DBGrid2->setDataSource(&dm.DQknig_calc2);
    DBGrid2->setImageList({style()->standardIcon(QStyle::SP_DialogCancelButton),
                           style()->standardIcon(QStyle::SP_DialogApplyButton)});
    DBGrid2->addColumn(QStringLiteral("opis"), QStringLiteral("Опис на услугата"), 230).setReadOnly(true);
    DBGrid2->addColumn(QStringLiteral("dali"), QString(), 22).setReadOnly(true);
    DBGrid2->addColumn(QStringLiteral("kol"), QStringLiteral("Количина"), 75).setFormat(QStringLiteral("#,##0.####"));
    DBGrid2->addColumn(QStringLiteral("cena"), QStringLiteral("Цена"), 75).setFormat(QStringLiteral("#,###.####")).setReadOnly(true);
    DBGrid2->addColumn(QStringLiteral("koef"), QStringLiteral("Коеф."), 55).setFormat(QStringLiteral("#,##0.####"));
    DBGrid2->addColumn(QStringLiteral("iznos"), QStringLiteral("Износ"), 90).setFormat(QStringLiteral("#,##0.00")).setReadOnly(true);
    // Column 1 is dali. A value of 1 takes image 1, the apply icon; 0, null or another number
    // takes image 0, the cancel icon.
    DBGrid2->onDrawCell = [this](int row, int col, ui::CellStyle& s) {
        const Dataset& q = m_dm.Qknig_calc2;
        if (withoutDescription(q, row))
            s.foreground = Qt::gray;
        if (col == 1)
            s.image = q.valueAt(row, F(q, "dali")->index()).toInt() == 1 ? 1 : 0;
    };
    // The flag is switched first, then the price list is moved to the vid of the clicked row.
    DBGrid2->onCellClick = [this](int col) {
        ui::guard([this, col] {
            if (col == 1)
                toggleCharged();
            if (hasRows(m_dm.Qknig_calc2) && m_dm.Qknig_calc1.isActive())
                m_dm.Qknig_calc1.locate(QStringLiteral("vid"), F(m_dm.Qknig_calc2, "vid")->asString());
        });
    };
    DBGrid2->onExit = [this] { m_dm.Qknig_calc2Total(); };

    Label3 = ui::asCommand(create<ui::ClickLabel>("Label3", QStringLiteral("-")), {}, [this] { m_dm.Qknig_calc2Total(); });
    QFont totalFont = Label3->font();
    totalFont.setBold(true);
    totalFont.setPointSize(totalFont.pointSize() + 4);
    Label3->setFont(totalFont);
    // The data module delivers the total as finished text through this hook. The lambda holds the
    // form, so it may be called only while the form exists.
    dm.total = [this](const QString& t) { Label3->setText(t); };

    ME1 = create<QLineEdit>("ME1");
    ME2 = create<QLineEdit>("ME2");
    Button1 = create<QPushButton>("Button1", QStringLiteral("Рекалк"));
    Button3 = create<QPushButton>("Button3", QStringLiteral("0"));
    Button4 = create<QPushButton>("Button4", QStringLiteral("1"));
    Button5 = create<QPushButton>("Button5", QStringLiteral("Период"));
    Button6 = create<QPushButton>("Button6", QStringLiteral("Преглед по оператори и клиенти и документи"));
    StatusBar1 = create<QLabel>("StatusBar1");
    connect(Button1, &QPushButton::clicked, this, [this] { ui::guard([this] { Button1Click(); }); });
    connect(Button3, &QPushButton::clicked, this, [this] { ui::guard([this] { Button3Click(); }); });
    connect(Button4, &QPushButton::clicked, this, [this] { ui::guard([this] { Button4Click(); }); });
    connect(Button5, &QPushButton::clicked, this, [this] { ui::guard([this] { Button5Click(); }); });
    connect(Button6, &QPushButton::clicked, this, [this] { ui::guard([this] { Button6Click(); }); });

    ui::Box form = ui::Box::vertical(this);
    form.add(Label1);
    form.add(Label2);
    ui::Box grids = form.row(1);
    grids.add(DBGrid1, 2);
    ui::Box fees = grids.column(3);
    fees.add(new QLabel(QStringLiteral("Предвидени услуги"), this));
    fees.add(DBGrid2, 1);
    ui::Box commands = form.row();
    commands.labelled(QStringLiteral("Период"), ME1).add(ME2).add(Button5).add(Button1).add(Button3).add(Button4).stretch();
    commands.add(new QLabel(QStringLiteral("Вкупно"), this)).add(Label3);
    ui::Box bottom = form.row();
    bottom.add(Button6).stretch();
    form.add(StatusBar1);
    resize(980, 620);
}

void Tf_knig_calc::say(const QString& text)
{
    StatusBar1->setText(text);
    // Lets the status text be painted during a long calculation. User input is held back, so a
    // click cannot start a second command inside the running one.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

void Tf_knig_calc::N31Click()
{
    // Without the f00 right the call returns silently, before a query is opened.
    const data::Session s = m_shell.activation.current();
    if (!s.rights.has(QStringLiteral("f00")))
        return;
    Label2->setText(QStringLiteral("Пресметка за клиент  ") + s.clientName);
    // The queries must be open before Button2Click completes their rows, and the total comes after
    // both so that it covers the added rows.
    m_dm.openCalculator();
    Button2Click();
    Button5Click();
    m_dm.Qknig_calc2Total();
    showNormal();
    raise();
}

void Tf_knig_calc::Button2Click()
{
    // A price still being edited is posted first, so that ensureRows does not run beside an open
    // edit.
    if (data::editing(m_dm.Qknig_calc1))
        m_dm.Qknig_calc1.post();
    FeeCalculator(m_dm, m_shell.activation.current()).ensureRows();
}

void Tf_knig_calc::Button5Click()
{
    // The period is the whole year of the session: godina 2024 gives 01.01.2024 and 31.12.2024.
    // Dates typed before are overwritten.
    const int godina = m_shell.activation.current().godina;
    ME1->setText(QDate(godina, 1, 1).toString(kDateFormat));
    ME2->setText(QDate(godina, 12, 31).toString(kDateFormat));
}

// Both dates are written even when the result is false, so callers use them only after true. Equal
// dates pass as a period of one day; 31.02.2024 is no date and fails, as does a start after the
// end.
bool Tf_knig_calc::period(QDate& d1, QDate& d2)
{
    d1 = QDate::fromString(ME1->text(), kDateFormat);
    d2 = QDate::fromString(ME2->text(), kDateFormat);
    if (d1.isValid() && d2.isValid() && d1 <= d2)
        return true;
    ui::dialogs().message(QStringLiteral("Периодот не е исправен: ") + ME1->text() + QStringLiteral(" - ") + ME2->text());
    return false;
}

void Tf_knig_calc::Button1Click()
{
    QDate d1, d2;
    if (!period(d1, d2))
        return;
    // A quantity or coefficient still being typed is posted before the recalculation works on the
    // same rows.
    if (data::editing(m_dm.Qknig_calc2))
        m_dm.Qknig_calc2.post();
    FeeCalculator calc(m_dm, m_shell.activation.current());
    // Progress goes to the status line, which is emptied again once recalculate returns.
    calc.status = [this](const QString& t) { say(t); };
    calc.recalculate(d1, d2);
    say(QString());
}

void Tf_knig_calc::Button3Click()
{
    FeeCalculator(m_dm, m_shell.activation.current()).zeroQuantities();
}

void Tf_knig_calc::Button4Click()
{
    FeeCalculator(m_dm, m_shell.activation.current()).resetCoefficients();
}

void Tf_knig_calc::toggleCharged()
{
    data::Query& q = m_dm.Qknig_calc2;
    // Rows shown in grey, those without a description, cannot be switched.
    if (!hasRows(q) || F(q, "opis")->asString().trimmed().isEmpty())
        return;
    q.edit();
    // The dataset can refuse the edit; the field is then left alone and nothing is posted.
    if (q.lastOperationAborted())
        return;
    // Only 1 turns into 0. Any other value becomes 1, so the flag is 0 or 1 after the first
    // switch.
    F(q, "dali")->setAsInteger(F(q, "dali")->asInteger() == 1 ? 0 : 1);
    q.post();
    // Columns count from 0, so the selection moves on from the flag to kol, the quantity, ready
    // for typing.
    DBGrid2->setSelectedColumn(2);
}

// Returns the name of the exported file, which also stays in the status line. An invalid period
// gives an empty string and starts no export.
QString Tf_knig_calc::Button6Click()
{
    QDate d1, d2;
    if (!period(d1, d2))
        return {};
    say(QStringLiteral("Експорт во ексцел фајл"));
    FeeCalculator calc(m_dm, m_shell.activation.current());
    calc.status = [this](const QString& t) { say(t); };
    const WorkOverview w = calc.workOverview(d1, d2);
    const QString file = calc.exportWorkOverview(w, d1, d2, prevedi, openWorkbook);
    say(file);
    return file;
}

void Tf_knig_calc::FormClose()
{
    // Open edits in both grids are posted before the first query is closed, so nothing typed is
    // left pending when the data goes away. The second loop closes the two further queries of the
    // calculator as well.
    for (data::Query* q : {&m_dm.Qknig_calc2, &m_dm.Qknig_calc1}) {
        if (data::editing(*q))
            q->post();
    }
    for (data::Query* q : {&m_dm.Qknig_calc0, &m_dm.Qknig_calc10, &m_dm.Qknig_calc1, &m_dm.Qknig_calc2})
        q->close();
}

} // namespace kovra::money
