/*
 * Turns labels into clickable commands: a mouse press on the label emits clicked, which asCommand
 * connects to the handler, and commandLabel builds a new label and passes it through asCommand.
 */
#include "ui/commandlabel.h"

#include "ui/form.h"

namespace kovra::ui {

// Reacts to the press of any mouse button, without waiting for the release.
void ClickLabel::mousePressEvent(QMouseEvent* e)
{
    QLabel::mousePressEvent(e);
    emit clicked();
}

ClickLabel* asCommand(ClickLabel* label, const QString& hint, std::function<void()> click)
{
    if (!hint.isEmpty())
        label->setToolTip(hint);
    label->setCursor(Qt::PointingHandCursor);
    label->setStyleSheet(QStringLiteral("QLabel { color: #1a4f8b; text-decoration: underline; }"));
    // Each call adds a connection, so wiring one label twice runs both handlers.
    if (click)
        QObject::connect(label, &ClickLabel::clicked, label, [click = std::move(click)] { guard(click); });
    return label;
}

ClickLabel* commandLabel(QWidget* parent, const char* name, const QString& caption, const QString& hint,
                         std::function<void()> click)
{
    auto* label = new ClickLabel(caption, parent);
    label->setObjectName(QLatin1String(name));
    return asCommand(label, hint, std::move(click));
}

} // namespace kovra::ui
