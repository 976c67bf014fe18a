/*
 * Shows the long text of the dataset's current line in an editable box and posts it back when
 * focus leaves the box. Dataset signals refresh the box, while leaving it triggers the write and
 * then the owner's callback. The box's focus decides which direction applies: while it has focus,
 * refreshes are ignored.
 */
#include "sales/linetextpanel.h"

#include "data/fields.h"
#include "ui/commandlabel.h"
#include "ui/dbcontrols.h"
#include "ui/form.h"
#include "ui/layout.h"

#include <QLabel>
#include <QPlainTextEdit>

namespace kovra::sales {

LineTextPanel::LineTextPanel(data::DataSource& lines, QWidget* parent) : QFrame(parent), m_lines(lines)
{
    setFrameShape(QFrame::Panel);
    setAutoFillBackground(true);
    auto* caption = new QLabel(QStringLiteral("Дополнителен текст кон артиклот"), this);
    auto* itemno = new ui::DBText(this);
    itemno->setDataSource(&lines);
    itemno->setDataField(QStringLiteral("itemno"));
    auto* name = new ui::DBText(this);
    name->setDataSource(&lines);
    name->setDataField(QStringLiteral("opis_item"));
    closer = new ui::ClickLabel(QStringLiteral("X"), this);
    closer->setCursor(Qt::PointingHandCursor);
    memo = new QPlainTextEdit(this);
    memo->setObjectName(QStringLiteral("DBMemo"));
    ui::Box box = ui::Box::vertical(this);
    box.row().add(caption, 1).add(closer);
    box.row().add(itemno).add(name, 1);
    box.add(memo, 1);

    // The text is posted before the callback runs, so an owner that saves its document there
    // includes it.
    ui::onExit(memo, [this] {
        writeBack();
        if (onTextLeft)
            onTextLeft();
    });
    connect(closer, &ui::ClickLabel::clicked, this, [this] {
        ui::guard([this] {
            hide();
            if (onClosed)
                onClosed();
        });
    });
    for (auto signal : {&data::DataSource::currentChanged, &data::DataSource::rowChanged})
        connect(&lines, signal, this, [this] { showLineText(); });
    for (auto signal : {&data::DataSource::opened, &data::DataSource::closed, &data::DataSource::rowsReset})
        connect(&lines, signal, this, [this] { showLineText(); });
    // The panel starts hidden and nothing in this class shows it; the owner does.
    hide();
}

void LineTextPanel::writeBack()
{
    data::Dataset* ds = m_lines.dataset();
    // Comparing first keeps merely entering and leaving the box from posting the line.
    if (ds && data::hasRows(*ds) && data::text(*ds, "descrplus") != memo->toPlainText())
        data::putPosted(*ds, "descrplus", memo->toPlainText());
}

void LineTextPanel::showLineText()
{
    // A refresh now would replace text still being typed with the stored value.
    if (memo->hasFocus())
        return;
    data::Dataset* ds = m_lines.dataset();
    // Without a dataset or row the box is emptied, so no earlier line's text lingers.
    memo->setPlainText(ds && data::hasRows(*ds) ? data::text(*ds, "descrplus") : QString());
}

} // namespace kovra::sales
