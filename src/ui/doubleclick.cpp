/*
 * Runs an action on a widget's double click through an event filter that is a child of the widget
 * and goes with it; the event still reaches the widget.
 */
#include "ui/doubleclick.h"

#include <QEvent>

namespace kovra::ui {

namespace {

class DoubleClicked : public QObject {
public:
    DoubleClicked(QWidget* w, std::function<void()> action) : QObject(w), m_action(std::move(action))
    {
        w->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::MouseButtonDblClick)
            m_action();
        return false;
    }

private:
    std::function<void()> m_action;
};

} // namespace

void onDoubleClick(QWidget* widget, std::function<void()> action)
{
    new DoubleClicked(widget, std::move(action));
}

} // namespace kovra::ui
