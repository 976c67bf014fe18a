#pragma once
// The clipboard, as windows use it (the grid copy). Tests install a
// recording service. Opening files and addresses and starting programs is
// the office layer's Desktop.

#include <QString>

#include <memory>

namespace kovra::ui {

class Effects {
public:
    virtual ~Effects() = default;

    static Effects& instance();
    // Installs `e` (null: the real one) and returns the previous service.
    static std::unique_ptr<Effects> install(std::unique_ptr<Effects> e);

    virtual void setClipboardText(const QString& text) = 0;
};

class DesktopEffects : public Effects {
public:
    void setClipboardText(const QString& text) override;
};

inline Effects& effects() { return Effects::instance(); }

} // namespace kovra::ui
