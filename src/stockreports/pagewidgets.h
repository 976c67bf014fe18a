#pragma once
// What the stock reviews' pages on the material-records window share:
// named child widgets, the status bar shown at once during long work, and
// texts in the operator's language.

#include "shell/glaven0.h"
#include "shell/translation.h"

#include <QApplication>
#include <QStatusBar>
#include <QString>
#include <QWidget>

#include <utility>

namespace kovra::stockreports {

template <class W, class... Args>
W* make(QWidget* parent, const char* name, Args&&... args)
{
    W* w = new W(std::forward<Args>(args)..., parent);
    w->setObjectName(QString::fromLatin1(name));
    return w;
}

// The message shown before the work goes on.
inline void showStatusNow(QStatusBar* bar, const QString& text)
{
    bar->showMessage(text);
    QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

// A heading or message in the operator's language (itself without a
// translation).
inline QString translated(const QString& text)
{
    shell::Translation* tr = shell::Glaven0 ? shell::Glaven0->translation : nullptr;
    return tr ? tr->Prevedi(text) : text;
}

} // namespace kovra::stockreports
