/*
 * Shows and edits the output-based pay entries of the employee on the current Qplata5 row. The
 * four totals are bound to DQplata5, and the header is rewritten whenever that source changes row
 * or is reset, so choosing an employee comes down to moving the shared Qplata5 row. Text typed in
 * Edit1 leads to checkEmployee, directly for a code and by way of the Qbaraj hit list for a name.
 * On close, closeEntries runs before Qpl_mat1 is closed.
 */
#include "payroll/f_plmat1.h"

#include "data/fields.h"
#include "payroll/dm2_payroll.h"
#include "shell/dm1shell.h"
#include "ui/dialogs.h"
#include "ui/layout.h"

#include <QMouseEvent>

#include <algorithm>

namespace kovra::payroll {

Tf_plmat1* f_plmat1 = nullptr;

using data::F;
using data::hasRows;
using data::startEdit;

// Each hit adds 18 to a base of 23, up to a cap of 445: 5 hits give 113, 23 give 437, and from 24
// hits on (455 uncapped) the height stays at 445.
int Tf_plmat1::hitGridHeight(int hits)
{
    return std::min(hits * 18 + 23, 445);
}

Tf_plmat1::Tf_plmat1(shell::Dm1Shell& shell, Dm2Payroll& dm2, QWidget* parent)
    : ui::Form(parent), m_shell(shell), m_dm2(dm2)
{
    setObjectName(QStringLiteral("f_plmat1"));
    setCaption(QStringLiteral("Пресметка по реализација"));
    LabelClient = create<QLabel>("LabelClient");
    QFont heading = LabelClient->font();
    heading.setPointSizeF(heading.pointSizeF() * 1.3);
    heading.setBold(true);
    LabelClient->setFont(heading);
    LabelMonth = create<QLabel>("LabelMonth");
    LabelEmployee = create<QLabel>("LabelEmployee");
    LabelEmployee->setFont(heading);
    auto total = [this](const char* id, const char* field) {
        ui::DBText* t = create<ui::DBText>(id);
        t->setDataSource(&m_dm2.DQplata5);
        t->setDataField(QLatin1String(field));
        t->setMinimumWidth(70);
        return t;
    };
    DBTextMcas = total("DBTextMcas", "mcas");
    DBTextMiznos = total("DBTextMiznos", "miznos");
    DBTextMefikasnost = total("DBTextMefikasnost", "mefikasnost");
    DBTextM3 = total("DBTextM3", "m3");
    Edit1 = create<QLineEdit>("Edit1");
    Edit1->setPlaceholderText(QStringLiteral("Код или име"));
    Edit1->setMaximumWidth(200);
    Button1 = create<QPushButton>("Button1", QStringLiteral("!"));
    Button1->setToolTip(QStringLiteral("Видови на учинок"));
    Button1->setMaximumWidth(30);

    DBGrid1 = create<ui::DBGrid>("DBGrid1");
    DBGrid1->setDataSource(&m_dm2.DQpl_mat1);
    DBGrid1->addColumns({{"vid", "Вид", 40},
                         {"ime_vid", "Опис", 160, true},
                         {"em", "ем", 40, true},
                         {"den", "дена", 45, false, "0"},
                         {"cas", "часа", 45, false, "0"},
                         {"kol", "количина", 75, false, "#,##0.00"},
                         {"cena", "Цена", 65, false, "#,##0"},
                         {"iznos", "Износ", 75, false, "#,##0"},
                         {"efikasnost", "ефикасност", 80, true, "#,##0.00%"}});
    DBGrid1->onExit = [this] { DBGrid1Exit(); };

    DBGrid2 = create<ui::DBGrid>("DBGrid2");
    DBGrid2->setDataSource(&m_dm2.DQpl_mat3);
    DBGrid2->setReadOnly(true);
    DBGrid2->addColumns({{"vid", "Вид", 36}, {"ime_vid", "Опис", 160}, {"em", "ем", 40}});
    DBGrid2->setFixedWidth(290);
    DBGrid2->onDblClick = [this] { DBGrid2DblClick(); };

    // The hit list is left out of the layout built below, because Edit1Exit places it by
    // coordinates on top of DBGrid1. A click on a column title dismisses it without choosing.
    DBGrid3 = create<ui::DBGrid>("DBGrid3");
    DBGrid3->setDataSource(&m_dm2.DQbaraj);
    DBGrid3->setReadOnly(true);
    DBGrid3->addColumns({{"sifra", "Шифра", 50}, {"ime", "Име", 120}, {"prezime", "Презиме", 140}});
    DBGrid3->hide();
    DBGrid3->onTitleClick = [this](int) { DBGrid3->hide(); };
    // A click beside the rows has no valid index and chooses nothing, and neither does a click
    // with Shift held.
    DBGrid3->onMouseUp = [this](QMouseEvent* e) {
        if (DBGrid3->indexAt(e->position().toPoint()).isValid() && !(e->modifiers() & Qt::ShiftModifier))
            DBGrid3CellClick();
    };

    ui::onClick(Button1, [this] {
        if (showKinds)
            showKinds();
    });
    ui::onExit(Edit1, [this] { Edit1Exit(); });
    // Both signals are needed: a reload can leave another employee current, or none, without the
    // user moving to another row.
    connect(&m_dm2.DQplata5, &data::DataSource::currentChanged, this, [this] { showHeader(); });
    connect(&m_dm2.DQplata5, &data::DataSource::rowsReset, this, [this] { showHeader(); });

    ui::Box form = ui::Box::vertical(this);
    form.row().add(LabelClient).spacing(16).add(LabelMonth).stretch();
    form.row().add(Edit1).add(LabelEmployee).stretch().add(Button1);
    form.row()
        .labelled(QStringLiteral("Часови"), DBTextMcas)
        .labelled(QStringLiteral("Износ"), DBTextMiznos)
        .labelled(QStringLiteral("Ефикасност %"), DBTextMefikasnost)
        .labelled(QStringLiteral("м3"), DBTextM3)
        .stretch();
    ui::Box body = form.row(1);
    body.add(DBGrid1, 1);
    body.add(DBGrid2);
    resize(1000, 520);
}

// A label is emptied when its query has no rows, so the name of an earlier employee or month does
// not linger.
void Tf_plmat1::showHeader()
{
    LabelClient->setText(m_shell.scope().clientName);
    const data::Dataset& m = m_dm2.Qplata1;
    LabelMonth->setText(hasRows(m) ? F(m, "godmes")->asString() + QStringLiteral("  ") + F(m, "kroz")->asString()
                                   : QString());
    const data::Dataset& r = m_dm2.Qplata5;
    LabelEmployee->setText(hasRows(r) ? F(r, "sifra")->asString() + u' ' + F(r, "ime")->asString() + u' '
                                            + F(r, "prezime")->asString()
                                      : QString());
}

void Tf_plmat1::FormShow()
{
    // Qpl_mat1 was closed by FormClose, so it is opened anew on the next show, while Qpl_mat3 is
    // not closed here and usually needs no opening.
    for (data::Query* q : {&m_dm2.Qpl_mat3, &m_dm2.Qpl_mat1})
        if (!q->isActive())
            q->open();
    showHeader();
    translate();
}

void Tf_plmat1::FormClose()
{
    DBGrid3->hide();
    m_dm2.closeEntries();
    m_dm2.Qpl_mat1.close();
}

// An empty list or a locked month (zakl = 1) leaves the row untouched. Without a month row the
// lock test is skipped. The post depends on startEdit succeeding.
void Tf_plmat1::DBGrid1Exit()
{
    const data::Dataset& month = m_dm2.Qplata1;
    data::Query& q = m_dm2.Qpl_mat1;
    if (!hasRows(q) || (hasRows(month) && F(month, "zakl")->asInteger() == 1))
        return;
    if (startEdit(q))
        q.post();
}

void Tf_plmat1::DBGrid2DblClick()
{
    const data::Dataset& kinds = m_dm2.Qpl_mat3;
    if (hasRows(kinds))
        m_dm2.addEntry(F(kinds, "vid")->asInteger());
}

// locate moves Qplata5 to the employee before ucinok is tested. After the second message the
// refused employee is therefore the current row, and only an employee not found gives false
// without a match.
bool Tf_plmat1::checkEmployee(int sifra)
{
    data::Query& rows = m_dm2.Qplata5;
    if (!rows.isActive() || !rows.locate(QStringLiteral("sifra"), sifra)) {
        ui::dialogs().message(QStringLiteral("Вработениот не е во платниот список"));
        return false;
    }
    if (F(rows, "ucinok")->asInteger() != 1) {
        ui::dialogs().message(QStringLiteral("Овој вработен не зема плата по учинок"));
        return false;
    }
    return true;
}

// Any digit among the first 8 characters makes the text a code: "12a34" is looked up as 1234, and
// nothing is searched by name. The limit of 8 also keeps the number within an int. Blank text does
// nothing.
void Tf_plmat1::Edit1Exit()
{
    const QString text = Edit1->text();
    QString digits;
    for (QChar c : text.left(8))
        if (c.isDigit())
            digits += c;
    if (!digits.isEmpty()) {
        checkEmployee(digits.toInt());
        return;
    }
    if (text.trimmed().isEmpty())
        return;
    m_dm2.barajime(text, 1);
    if (m_dm2.Qbaraj.isEmpty()) {
        DBGrid3->hide();
        ui::dialogs().message(QStringLiteral("Нема избор ! "));
        return;
    }
    DBGrid3->setGeometry(DBGrid1->x() + 20, DBGrid1->y() + 20, 330, hitGridHeight(m_dm2.Qbaraj.recordCount()));
    DBGrid3->show();
    DBGrid3->raise();
}

// The focus goes to the kinds list whatever checkEmployee answers, ready for a double click that
// adds an entry.
void Tf_plmat1::DBGrid3CellClick()
{
    DBGrid3->hide();
    const data::Dataset& hits = m_dm2.Qbaraj;
    if (!hasRows(hits))
        return;
    checkEmployee(F(hits, "sifra")->asInteger());
    DBGrid2->setFocus();
}

} // namespace kovra::payroll
