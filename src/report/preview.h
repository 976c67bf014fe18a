#pragma once
#include "report/exports.h"
#include "report/prepared.h"

#include <QWidget>
#include <functional>

class QComboBox;
class QLabel;
class QScrollArea;
class QToolButton;

namespace kovra::report {

// Asks the operator for a file to write: title, suggested file name and
// filter ("PDF (*.pdf)"); an empty result means cancelled. The form kit's
// dialogs service is plugged in here.
using FileChooser = std::function<QString(const QString& title, const QString& suggestedName, const QString& filter)>;
// Reports a failed export or print to the operator.
using ErrorSink = std::function<void(const QString& message)>;
// Gives the progress of one export, shown to the operator for as long as
// the returned function lives; the form kit's progress box is plugged in here.
using ProgressSource = std::function<ExportProgress()>;

// The on-screen preview: pages, zoom, page navigation, print and exports.
class PreviewWindow : public QWidget {
    Q_OBJECT
public:
    explicit PreviewWindow(PreparedReport report, QWidget* parent = nullptr);

    void setFileChooser(FileChooser chooser) { chooser_ = std::move(chooser); }
    void setErrorSink(ErrorSink sink) { errors_ = std::move(sink); }
    void setProgress(ProgressSource progress) { progress_ = std::move(progress); }
    // Mail button: the PDF is written to pdfPath, then handed to the hook.
    void setMail(MailHook hook, QString pdfPath);

    int currentPage() const { return page_; }
    void showPage(int page);
    double zoom() const { return zoom_; }
    void setZoom(double zoom);
    const PreparedReport& report() const { return report_; }

    // Toolbar actions, public so that menus and tests can run them.
    void exportTo(const QString& kind);
    void print();

private:
    void render();
    void run(const std::function<void()>& action);

    PreparedReport report_;
    FileChooser chooser_;
    ErrorSink errors_;
    ProgressSource progress_;
    MailHook mail_;
    QString mailPath_;
    int page_ = 0;
    double zoom_ = 1.0;
    QLabel* pageLabel_ = nullptr;
    QLabel* canvas_ = nullptr;
    QScrollArea* scroll_ = nullptr;
    QComboBox* zoomBox_ = nullptr;
    QToolButton* mailButton_ = nullptr;
};

} // namespace kovra::report
