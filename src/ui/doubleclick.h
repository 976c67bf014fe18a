#pragma once
// A double click or a press on any widget (a label, a box) running an
// action, as onHover (ui/layout.h) runs one when the pointer enters it.

#include <QWidget>

#include <functional>

namespace kovra::ui {

void onDoubleClick(QWidget* widget, std::function<void()> action);
void onPress(QWidget* widget, std::function<void()> action);

} // namespace kovra::ui
