/*
 * Passes messages to the form kit's dialogs and keeps the request to end the program.
 * terminateProgram sets the flag before it calls the handler, so the handler already sees
 * terminationRequested() as true; the flag stays set until clearTermination.
 */
#include "shell/session.h"

#include "ui/dialogs.h"

#include <QCoreApplication>
#include <QMetaObject>

namespace kovra::shell {

namespace {

bool g_terminated = false;
std::function<void()> g_terminateHandler;

} // namespace

void showMessage(const QString& text) { ui::dialogs().message(text); }

void terminateProgram()
{
    g_terminated = true;
    // A handler replaces the quit entirely; setting an empty one brings the default back. Without
    // an application object only the flag is set.
    if (g_terminateHandler) {
        g_terminateHandler();
        return;
    }
    if (auto* app = QCoreApplication::instance())
        QMetaObject::invokeMethod(app, &QCoreApplication::quit, Qt::QueuedConnection);
}

bool terminationRequested() { return g_terminated; }

void clearTermination() { g_terminated = false; }

void setTerminateHandler(std::function<void()> handler) { g_terminateHandler = std::move(handler); }

} // namespace kovra::shell
