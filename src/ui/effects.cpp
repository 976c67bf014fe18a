/*
 * Holds the current clipboard service in one function-local static, which starts as the desktop
 * one and can be swapped.
 */
#include "ui/effects.h"

#include <QClipboard>
#include <QGuiApplication>

namespace kovra::ui {

namespace {
std::unique_ptr<Effects>& slot()
{
    static std::unique_ptr<Effects> e = std::make_unique<DesktopEffects>();
    return e;
}
} // namespace

Effects& Effects::instance() { return *slot(); }

std::unique_ptr<Effects> Effects::install(std::unique_ptr<Effects> e)
{
    std::unique_ptr<Effects> previous = std::move(slot());
    // The move above left the slot empty, and instance() dereferences it, so null becomes a
    // desktop service.
    slot() = e ? std::move(e) : std::make_unique<DesktopEffects>();
    return previous;
}

void DesktopEffects::setClipboardText(const QString& text)
{
    QGuiApplication::clipboard()->setText(text);
}

} // namespace kovra::ui
