/*
 * Builds the reminder window and ties together three queries of the shared data module: the
 * reminders (Qreminder), the pay rows (Qplata2) and the search hits (Qbaraj). The window keeps no
 * rows of its own, so its handlers act on whichever row is current in those queries. The memo is
 * filled by hand: row signals run showMemo, and Memo1Exit writes the text back when the field is
 * left and when the window closes. A search either goes to a code or lists matching names, and
 * clicking a hit finds or adds that employee's reminder.
 */
#include "payroll/f_reminder.h"

#include "data/fields.h"
#include "payroll/dm2_payroll.h"
#include "shell/dm1shell.h"
#include "shell/yesno.h"
#include "ui/dialogs.h"
#include "ui/layout.h"

#include <QMouseEvent>

#include <algorithm>

namespace kovra::payroll {

Tf_reminder* f_reminder = nullptr;

using data::F;
using data::hasRows;
using data::startEdit;

namespace {

// The order must match the Column enum in the header, because drawing and clicks compare a column
// index with ColDataKraj, ColDenovi and ColZavrsen. A column inserted here alone would move the
// red text and the toggle to the wrong cells.
const ui::ColumnSpec ReminderColumns[] = {
    {"sifra", "Код", 45},
    {"ime", "Име", 100, true},
    {"prezime", "Презиме", 120, true},
    {"data_poc", "Активирно", 80, false, "dd.MM.yyyy"},
    {"data_kraj", "Крајна дата", 86, false, "dd.MM.yyyy"},
    {"denovi", "денови", 50, true},
    {"opis", "Опис", 300},
    {"bolfirproc", "бол.%", 50},
    {"fondsifra", "код фонд", 68},
    {"zavrsen", "Зав", 45, true},
};

} // namespace

int Tf_reminder::hitGridHeight(int hits)
{
    // 18 for a hit plus 23, capped at 533: 3 hits give 77, 28 give 527, and from 29 hits on the
    // height stays 533.
    return std::min(hits * 18 + 23, 533);
}

Tf_reminder::Tf_reminder(shell::Dm1Shell& shell, Dm2Payroll& dm2, QWidget* parent)
    : ui::Form(parent), m_shell(shell), m_dm2(dm2)
{
    setObjectName(QStringLiteral("f_reminder"));
    setCaption(QStringLiteral("Потсетник"));

    Label1 = create<QLabel>("Label1", QStringLiteral("Потсетник за активности во иднина"));
    QFont heading = Label1->font();
    heading.setPointSizeF(heading.pointSizeF() * 1.4);
    heading.setBold(true);
    Label1->setFont(heading);

    DBGrid1 = create<ui::DBGrid>("DBGrid1");
    DBGrid1->setDataSource(&m_dm2.DQreminder);
    DBGrid1->addColumns(ReminderColumns);
    DBGrid1->setImageList(shell::yesNoIcons(this));
    DBGrid1->onDrawCell = [this](int row, int col, ui::CellStyle& s) {
        // A row whose godmes equals that of the current payroll month gets a yellow background.
        // The value is read by field name, as godmes is not one of the grid's columns.
        const data::Dataset& month = m_dm2.Qplata1;
        if (hasRows(month) && DBGrid1->valueAt(row, QStringLiteral("godmes")).toString() == F(month, "godmes")->asString())
            s.background = QColor(255, 255, 160);
        const QVariant days = DBGrid1->valueAt(row, QStringLiteral("denovi"));
        // The null test matters because toInt would read a missing day count as 0 and colour it
        // red. 14 is red, 15 is not, and negative counts are red as well.
        if ((col == ColDataKraj || col == ColDenovi) && !days.isNull() && days.toInt() < 15)
            s.foreground = Qt::red;
        if (col == ColZavrsen)
            s.image = DBGrid1->valueAt(row, QStringLiteral("zavrsen")).toInt() == 1 ? 1 : 0;
    };
    // A plain click follows the row; Shift with a button copies the grid
    // (the grid itself does that).
    DBGrid1->onMouseUp = [this](QMouseEvent* e) {
        const QModelIndex idx = DBGrid1->indexAt(e->position().toPoint());
        if (idx.isValid() && e->button() == Qt::LeftButton && !(e->modifiers() & Qt::ShiftModifier))
            DBGrid1CellClick(idx.column());
    };

    Memo1 = create<QPlainTextEdit>("Memo1");
    Memo1->setMaximumHeight(70);
    Memo1->setTabChangesFocus(true);
    Button1 = create<QPushButton>("Button1", QStringLiteral("+1"));
    Button1->setToolTip(QStringLiteral("Нов потсетник за вработениот од тековната плата"));
    Button2 = create<QPushButton>("Button2", QStringLiteral("Бриши искористени и стари потсетници"));
    Edit1 = create<QLineEdit>("Edit1");
    Edit1->setPlaceholderText(QStringLiteral("Барај"));
    Edit1->setMaximumWidth(220);

    DBGrid2 = create<ui::DBGrid>("DBGrid2");
    DBGrid2->setDataSource(&m_dm2.DQbaraj);
    DBGrid2->setReadOnly(true);
    DBGrid2->addColumns({{"sifra", "Шифра", 50}, {"ime", "Име", 120}, {"prezime", "Презиме", 140},
                         {"mbroj", "Матичен број", 110}});
    DBGrid2->hide();
    DBGrid2->onTitleClick = [this](int) { DBGrid2->hide(); };
    DBGrid2->onMouseUp = [this](QMouseEvent* e) {
        if (DBGrid2->indexAt(e->position().toPoint()).isValid() && !(e->modifiers() & Qt::ShiftModifier))
            DBGrid2CellClick();
    };

    ui::onClick(Button1, [this] { Button1Click(); });
    ui::onClick(Button2, [this] { Button2Click(); });
    ui::onExit(Edit1, [this] { Edit1Exit(); });
    ui::onExit(Memo1, [this] { Memo1Exit(); });
    // Without these refreshes the memo would keep the previous row's text, and Memo1Exit would
    // then write it to the row that is current now.
    for (auto signal : {&data::DataSource::currentChanged, &data::DataSource::rowChanged})
        connect(&m_dm2.DQreminder, signal, this, [this] { showMemo(); });
    connect(&m_dm2.DQreminder, &data::DataSource::rowsReset, this, [this] { showMemo(); });

    ui::Box form = ui::Box::vertical(this);
    form.row().add(Label1).stretch();
    form.row().add(Edit1).add(Button1).stretch().add(Button2);
    form.add(DBGrid1, 1);
    form.add(Memo1);
    resize(1000, 560);
}

void Tf_reminder::FormShow()
{
    if (!m_dm2.Qreminder.isActive())
        m_dm2.Qreminder.open();
    showMemo();
    translate();
}

// The memo text is stored first, while its reminder is still current. The second post is for a
// grid edit that is still open; it runs whenever startEdit succeeds, even if the memo was
// unchanged.
void Tf_reminder::FormClose()
{
    DBGrid2->hide();
    Memo1Exit();
    data::Query& q = m_dm2.Qreminder;
    if (hasRows(q) && startEdit(q))
        q.post();
}

void Tf_reminder::openForPayRow()
{
    const data::Dataset& rows = m_dm2.Qplata2;
    if (!m_dm2.Qreminder.isActive())
        m_dm2.Qreminder.open();
    // The result of locate is ignored, so the window also opens for an employee without a
    // reminder, and without any pay row.
    if (hasRows(rows))
        m_dm2.Qreminder.locate(QStringLiteral("sifra"), F(rows, "sifra")->asInteger());
    showNormal();
    raise();
}

void Tf_reminder::showMemo()
{
    // Row signals can arrive while the user is typing; refilling the memo then would wipe the
    // unsaved text.
    if (Memo1->hasFocus())
        return;
    const data::Dataset& q = m_dm2.Qreminder;
    Memo1->setPlainText(hasRows(q) ? F(q, "opis")->asString() : QString());
}

// Writes to the reminder that is current at the time of the call, so it has to run before the
// query moves to another row. The text is cut to 500 characters before the comparison, so a longer
// text whose first 500 characters equal the stored ones causes no write.
void Tf_reminder::Memo1Exit()
{
    // Taken first: the edit that starts shows the row's text again.
    const QString text = Memo1->toPlainText().left(500);
    data::Query& q = m_dm2.Qreminder;
    if (!hasRows(q) || F(q, "opis")->asString() == text)
        return;
    if (!startEdit(q))
        return;
    F(q, "opis")->setAsString(text);
    q.post();
}

void Tf_reminder::Button1Click()
{
    const data::Dataset& rows = m_dm2.Qplata2;
    if (!hasRows(rows))
        return;
    m_dm2.appendReminder(F(rows, "sifra")->asInteger());
}

void Tf_reminder::Button2Click()
{
    m_dm2.cleanUpReminders();
}

// A digit among the first 8 characters makes the text a code search: "ab12" looks for 12. Eight
// digits at most keep the number within an int. Otherwise the text is a name search, and blank
// text does nothing.
void Tf_reminder::Edit1Exit()
{
    const QString text = Edit1->text();
    QString digits;
    for (QChar c : text.left(8))
        if (c.isDigit())
            digits += c;
    if (!digits.isEmpty()) {
        m_dm2.Qreminder.locate(QStringLiteral("sifra"), digits.toInt());
        return;
    }
    if (text.trimmed().isEmpty())
        return;
    m_dm2.barajime(text, 1);
    if (m_dm2.Qbaraj.isEmpty()) {
        DBGrid2->hide();
        ui::dialogs().message(QStringLiteral("Нема избор ! "));
        return;
    }
    // The hit list is not part of the layout, so it is placed by hand over the reminder grid, 20
    // pixels in from its corner, and raised above it.
    DBGrid2->setGeometry(DBGrid1->x() + 20, DBGrid1->y() + 20, 460, hitGridHeight(m_dm2.Qbaraj.recordCount()));
    DBGrid2->show();
    DBGrid2->raise();
}

void Tf_reminder::DBGrid1CellClick(int col)
{
    data::Query& q = m_dm2.Qreminder;
    if (!hasRows(q))
        return;
    if (m_dm2.Qplata2.isActive())
        m_dm2.Qplata2.locate(QStringLiteral("sifra"), F(q, "sifra")->asInteger());
    if (col != ColZavrsen || !startEdit(q))
        return;
    data::Field* f = F(q, "zavrsen");
    // 1 becomes 0 and any other value becomes 1, in line with the drawing, which shows the second
    // picture only for exactly 1.
    f->setAsInteger(f->asInteger() == 1 ? 0 : 1);
    q.post();
    DBGrid1->setSelectedColumn(ColFondsifra);
}

// The list is hidden first, so it also closes when there is no hit to take. The code is copied out
// before the reminder query is searched, and a reminder is appended only when locate finds none,
// which avoids a second one for the same employee.
void Tf_reminder::DBGrid2CellClick()
{
    DBGrid2->hide();
    const data::Dataset& hits = m_dm2.Qbaraj;
    if (!hasRows(hits))
        return;
    const int sifra = F(hits, "sifra")->asInteger();
    if (!m_dm2.Qreminder.locate(QStringLiteral("sifra"), sifra))
        m_dm2.appendReminder(sifra);
    DBGrid1->setFocus();
}

} // namespace kovra::payroll
