#pragma once
// A double click on any widget (a label, a box) running an action: the
// widget gets an event filter owned by it.

#include <QWidget>

#include <functional>

namespace kovra::ui {

void onDoubleClick(QWidget* widget, std::function<void()> action);

} // namespace kovra::ui
