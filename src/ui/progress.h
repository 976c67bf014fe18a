#pragma once
// A long operation run from a window (a PDF of thousands of pages): a
// window-modal (or application-modal) progress box with a cancel button. It appears only when the
// work takes more than a moment, and every step lets the program's windows
// repaint, so they stay alive while the work goes on.

#include <QPointer>
#include <QProgressDialog>
#include <QString>

namespace kovra::ui {

class Progress {
public:
    // `text` is what the box says, with %1 for the steps done and, once the
    // number of steps is known, %2 for all of them ("Страна %1 од %2"); it
    // and the caption are translated (Dialogs::tr). A run that holds a
    // transaction open on the program's connection between its steps makes
    // the box application-modal: no other window may write meanwhile.
    Progress(QWidget* parent, const QString& caption, const QString& text,
             Qt::WindowModality modality = Qt::WindowModal);
    ~Progress();
    Progress(const Progress&) = delete;
    Progress& operator=(const Progress&) = delete;

    // Steps done of `total` (0 while not known); false once the operator
    // cancelled, or the window is gone. Fits report::ExportProgress.
    bool step(int done, int total);
    bool cancelled() const;

private:
    QPointer<QProgressDialog> box_; // the window owns it too, and may go first
    QString text_;
};

} // namespace kovra::ui
