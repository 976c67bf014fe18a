#include "shell/session.h"

#include <QCoreApplication>
#include <QMetaObject>

namespace kovra::shell {

namespace {

bool g_terminated = false;
std::function<void()> g_terminateHandler;
std::function<void(const QString&)> g_messageSink;

} // namespace

void setMessageSink(std::function<void(const QString&)> sink) { g_messageSink = std::move(sink); }

void showMessage(const QString& text)
{
    if (g_messageSink)
        g_messageSink(text);
}

void terminateProgram()
{
    g_terminated = true;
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
