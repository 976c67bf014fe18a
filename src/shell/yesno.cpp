/*
 * Has the style of `w` paint its own check box indicator on transparent 14 by 14 pixmaps, so flag
 * cells match that widget's look; `w` must not be null.
 */
#include "shell/yesno.h"

#include <QPainter>
#include <QPixmap>
#include <QStyleOption>
#include <QWidget>

namespace kovra::shell {

QList<QIcon> yesNoIcons(QWidget* w)
{
    QList<QIcon> icons;
    for (bool on : {false, true}) {
        QPixmap pm(14, 14);
        pm.fill(Qt::transparent);
        QPainter p(&pm);
        QStyleOptionButton opt;
        opt.rect = pm.rect();
        opt.state = QStyle::State_Enabled | (on ? QStyle::State_On : QStyle::State_Off);
        w->style()->drawPrimitive(QStyle::PE_IndicatorCheckBox, &opt, &p, w);
        icons << QIcon(pm);
    }
    return icons;
}

} // namespace kovra::shell
