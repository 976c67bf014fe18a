#pragma once
// Labels that act. ClickLabel reports a press; asCommand makes a label read
// as a command (the link colour, underlined, a hand cursor) and run its
// handler through ui::guard, so an error shows as a message.

#include <QLabel>
#include <QString>

#include <functional>

namespace kovra::ui {

class ClickLabel : public QLabel {
    Q_OBJECT
public:
    using QLabel::QLabel;
signals:
    void clicked();

protected:
    void mousePressEvent(QMouseEvent* e) override;
};

// `label` styled as a command with `hint` as its tip (none when empty);
// `click` runs when it is pressed (an empty one only styles it).
ClickLabel* asCommand(ClickLabel* label, const QString& hint = {}, std::function<void()> click = {});

// A new command label in `parent` named `name` (its control name), styled
// and wired as asCommand does.
ClickLabel* commandLabel(QWidget* parent, const char* name, const QString& caption, const QString& hint = {},
                         std::function<void()> click = {});

} // namespace kovra::ui
