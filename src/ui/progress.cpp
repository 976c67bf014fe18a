/*
 * Drives a QProgressDialog for a long loop: the work calls step() after each piece, which updates
 * the box, lets pending events run and reports whether to go on.
 */
#include "ui/progress.h"

#include "ui/dialogs.h"

#include <QCoreApplication>

namespace kovra::ui {

Progress::Progress(QWidget* parent, const QString& caption, const QString& text, Qt::WindowModality modality)
    : box_(new QProgressDialog(parent)), text_(Dialogs::tr(text))
{
    box_->setObjectName(QStringLiteral("Progress"));
    box_->setWindowTitle(Dialogs::tr(caption));
    box_->setWindowModality(modality);
    // With both off, reaching the maximum neither hides nor resets the box; it stays until the
    // destructor.
    box_->setAutoClose(false);
    box_->setAutoReset(false);
    box_->setMinimumDuration(500);
    box_->setRange(0, 0);
    box_->setValue(0);
}

Progress::~Progress()
{
    delete box_.data();
}

bool Progress::step(int done, int total)
{
    if (!box_)
        return false;
    if (total > 0) {
        box_->setMaximum(total);
        box_->setLabelText(text_.arg(done).arg(total));
        box_->setValue(std::min(done, total));
    } else {
        // Total unknown: "Страна %1 од %2" at step 7 reads "Страна 7 од ?".
        box_->setLabelText(QString(text_).replace(QStringLiteral("%2"), QStringLiteral("?")).arg(done));
        box_->setValue(0);
    }
    // Until the box shows, the operator's clicks wait: the window that
    // started the work must not start it again.
    QCoreApplication::processEvents(box_->isVisible() ? QEventLoop::AllEvents : QEventLoop::ExcludeUserInputEvents);
    // The events just handled may have cancelled or destroyed the box, so both are checked afresh.
    return !cancelled();
}

bool Progress::cancelled() const
{
    return !box_ || box_->wasCanceled();
}

} // namespace kovra::ui
