/*
 * Shows a prepared report one page at a time in a scrollable widget, with a tool bar for paging,
 * zoom, printing, export and mail. Paging and zoom update page_ or zoom_ and then call render(),
 * which draws the current page afresh from the report the window holds. Printing, export and mail
 * go through run(), which passes a ReportError's message to errors_ if that is set. Export also
 * needs chooser_ for the path, and the mail button stays hidden until setMail() supplies a hook.
 */
#include "report/preview.h"

#include "report/layout.h"
#include "report/render.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPixmap>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

namespace kovra::report {

PreviewWindow::PreviewWindow(PreparedReport report, QWidget* parent) : QWidget(parent), report_(std::move(report))
{
    setObjectName(QStringLiteral("ReportPreview"));
    setWindowTitle(report_.caption());
    auto* bar = new QHBoxLayout;
    auto button = [&](const QString& name, const QString& text, const std::function<void()>& action) {
        auto* b = new QToolButton(this);
        b->setObjectName(name);
        b->setText(text);
        connect(b, &QToolButton::clicked, this, action);
        bar->addWidget(b);
        return b;
    };
    // The paging buttons pass unchecked page numbers, since showPage() clamps them: "<" on the
    // first page asks for -1 and stays at 0.
    button(QStringLiteral("FirstPage"), QStringLiteral("|<"), [this] { showPage(0); });
    button(QStringLiteral("PriorPage"), QStringLiteral("<"), [this] { showPage(page_ - 1); });
    pageLabel_ = new QLabel(this);
    bar->addWidget(pageLabel_);
    button(QStringLiteral("NextPage"), QStringLiteral(">"), [this] { showPage(page_ + 1); });
    button(QStringLiteral("LastPage"), QStringLiteral(">|"), [this] { showPage(report_.pageCount() - 1); });
    zoomBox_ = new QComboBox(this);
    zoomBox_->setObjectName(QStringLiteral("Zoom"));
    for (int percent : {50, 75, 100, 125, 150, 200})
        zoomBox_->addItem(QStringLiteral("%1%").arg(percent), percent / 100.0);
    // Index 2 is 100%. It is set before the connect because the signal would run setZoom() and so
    // render() before canvas_ is created.
    zoomBox_->setCurrentIndex(2);
    connect(zoomBox_, &QComboBox::currentIndexChanged, this, [this](int i) { setZoom(zoomBox_->itemData(i).toDouble()); });
    bar->addWidget(zoomBox_);
    bar->addStretch();
    button(QStringLiteral("Print"), QStringLiteral("Печати"), [this] { print(); });
    for (const char* kind : {"PDF", "XLSX", "HTML", "PNG", "JPEG"})
        button(QStringLiteral("Export") + QLatin1String(kind), QLatin1String(kind), [this, kind] { exportTo(QLatin1String(kind)); });
    // The path and hook are read at the click, so setMail() may come after construction.
    mailButton_ = button(QStringLiteral("Mail"), QStringLiteral("E-mail"), [this] {
        run([this] { mailPdf(report_, mailPath_, mail_); });
    });
    mailButton_->setVisible(false);

    canvas_ = new QLabel(this);
    canvas_->setAlignment(Qt::AlignCenter);
    scroll_ = new QScrollArea(this);
    scroll_->setWidget(canvas_);
    scroll_->setWidgetResizable(true);
    scroll_->setBackgroundRole(QPalette::Dark);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(bar);
    layout->addWidget(scroll_, 1);
    resize(900, 1000);
    render();
}

void PreviewWindow::setMail(MailHook hook, QString pdfPath)
{
    mail_ = std::move(hook);
    mailPath_ = std::move(pdfPath);
    mailButton_->setVisible(bool(mail_));
}

void PreviewWindow::showPage(int page)
{
    // The inner max keeps the upper bound at 0 for an empty report, as std::clamp needs low <=
    // high. With 12 pages, a request for 12 gives 11.
    page_ = std::clamp(page, 0, std::max(0, report_.pageCount() - 1));
    render();
}

void PreviewWindow::setZoom(double zoom)
{
    zoom_ = std::clamp(zoom, 0.25, 4.0);
    render();
}

void PreviewWindow::render()
{
    pageLabel_->setText(QStringLiteral("%1 / %2").arg(report_.pageCount() ? page_ + 1 : 0).arg(report_.pageCount()));
    if (report_.pages.empty()) {
        canvas_->clear();
        return;
    }
    // At 96 logical dpi and 150% zoom the page is drawn at 144 dpi, not stretched from a smaller
    // picture.
    const double dpi = logicalDpiX() * zoom_;
    canvas_->setPixmap(QPixmap::fromImage(pageImage(report_, page_, dpi)));
}

void PreviewWindow::run(const std::function<void()>& action)
{
    try {
        action();
    } catch (const ReportError& e) {
        if (errors_)
            errors_(e.message());
    }
}

void PreviewWindow::exportTo(const QString& kind)
{
    if (!chooser_)
        return;
    const QString upper = kind.toUpper();
    // "JPEG" gives the suffix "jpg" and the filter "JPEG (*.jpg)"; the suffix also goes to
    // exportImages().
    const QString suffix = upper == u"JPEG" ? QStringLiteral("jpg") : kind.toLower();
    const QString path = chooser_(QStringLiteral("Export"), report_.name + u'.' + suffix,
                                  QStringLiteral("%1 (*.%2)").arg(upper, suffix));
    if (path.isEmpty())
        return;
    run([&] {
        // progress_ is called for each PDF export; without it an empty ExportProgress is passed.
        if (upper == u"PDF") exportPdf(report_, path, progress_ ? progress_() : ExportProgress());
        else if (upper == u"XLSX") exportXlsx(report_, path);
        else if (upper == u"HTML") exportHtml(report_, path);
        else exportImages(report_, path, suffix);
    });
}

void PreviewWindow::print()
{
    run([this] { printReport(report_, true, this); });
}

} // namespace kovra::report
