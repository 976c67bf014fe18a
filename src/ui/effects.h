#pragma once
// Effects outside the program that windows cause: the desktop opens a file,
// folder or address; a program starts with an argument list (never a shell
// string); text goes to the clipboard. Tests install a recording service.

#include <QString>
#include <QStringList>
#include <QUrl>

#include <memory>

namespace kovra::ui {

class Effects {
public:
    virtual ~Effects() = default;

    static Effects& instance();
    // Installs `e` (null: the real one) and returns the previous service.
    static std::unique_ptr<Effects> install(std::unique_ptr<Effects> e);

    // A local file or folder, or a web address, opened by the desktop.
    virtual bool openUrl(const QUrl& url) = 0;
    bool openPath(const QString& path) { return openUrl(QUrl::fromLocalFile(path)); }
    // Starts `program` (an absolute path from local configuration) detached.
    virtual bool startProgram(const QString& program, const QStringList& arguments) = 0;
    virtual void setClipboardText(const QString& text) = 0;
};

class DesktopEffects : public Effects {
public:
    bool openUrl(const QUrl& url) override;
    bool startProgram(const QString& program, const QStringList& arguments) override;
    void setClipboardText(const QString& text) override;
};

inline Effects& effects() { return Effects::instance(); }

} // namespace kovra::ui
