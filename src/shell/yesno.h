#pragma once
// The yes/no pictures of the grids' flag cells (the main window's image
// list): a check box drawn by the style, unticked (0) and ticked (1).

#include <QIcon>
#include <QList>

class QWidget;

namespace kovra::shell {

QList<QIcon> yesNoIcons(QWidget* w);

} // namespace kovra::shell
