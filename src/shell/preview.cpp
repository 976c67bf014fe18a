/*
 * Creates the preview window for prepared pages and connects its file choice, error messages and
 * export progress to the form kit.
 */
#include "shell/preview.h"

#include "report/preview.h"
#include "ui/dialogs.h"
#include "ui/form.h"
#include "ui/progress.h"

namespace kovra::shell {

report::PreviewWindow* openPreview(report::PreparedReport pages, const QString& name)
{
    // Titled with the report's own heading; a layout without one keeps the
    // name it was opened by.
    const bool titled = !pages.title.isEmpty();
    // The pages are moved away here, so whether they have a title had to be read before this line.
    auto* preview = new report::PreviewWindow(std::move(pages));
    if (!name.isEmpty()) {
        preview->setObjectName(QStringLiteral("Preview_") + name);
        if (!titled)
            preview->setWindowTitle(name);
    }
    // The window deletes itself on closing, so the returned pointer is valid only until then.
    preview->setAttribute(Qt::WA_DeleteOnClose);
    preview->setFileChooser([](const QString& title, const QString& suggested, const QString& filter) {
        return ui::dialogs().saveFile(title, suggested, filter);
    });
    preview->setErrorSink([](const QString& message) { ui::dialogs().error(message); });
    // Each call makes a new progress box. The returned function shares ownership of it, so the box
    // lives as long as that function or a copy of it.
    preview->setProgress([preview]() -> report::ExportProgress {
        auto box = std::make_shared<ui::Progress>(preview, QStringLiteral("PDF"), QStringLiteral("Страна %1 од %2"));
        return [box](int done, int total) { return box->step(done, total); };
    });
    ui::holdToScreen(preview);
    preview->show();
    return preview;
}

} // namespace kovra::shell
