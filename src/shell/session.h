#pragma once
// How the shell talks to the operator and ends the program. Every message
// goes through one function (the form kit's Dialogs service translates and
// shows it); ending the program is a request the event loop acts on, so
// the steps of the current routine still finish and tests can observe it.

#include <QString>

#include <functional>

namespace kovra::shell {

void showMessage(const QString& text);

// "Terminate the program": marks the request and runs the handler (by
// default the application's quit, queued to the event loop).
void terminateProgram();
bool terminationRequested();
// A new run (tests) starts without a pending request.
void clearTermination();
void setTerminateHandler(std::function<void()> handler);

} // namespace kovra::shell
