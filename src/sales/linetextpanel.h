#pragma once
// A document line's long text (descrplus) in a framed panel over a tab: the
// line's item code and name, the text and an "X" that closes the panel. The
// text follows the current line and is written back when the box is left.

#include "data/dataset.h"

#include <QFrame>

#include <functional>

class QPlainTextEdit;

namespace kovra::ui { class ClickLabel; }

namespace kovra::sales {

class LineTextPanel : public QFrame {
public:
    LineTextPanel(data::DataSource& lines, QWidget* parent);

    QPlainTextEdit* memo = nullptr;
    ui::ClickLabel* closer = nullptr;   // "X"
    // After the text was written back (the owner saves its document).
    std::function<void()> onTextLeft;
    // "X": after the panel hid.
    std::function<void()> onClosed;

    // Writes the box into the current line's descrplus when it differs.
    void writeBack();
    // The current line's text into the box (not while it is being typed).
    void showLineText();

private:
    data::DataSource& m_lines;
};

} // namespace kovra::sales
