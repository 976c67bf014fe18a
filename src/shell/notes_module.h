#pragma once
// The client activity notes as a module: the window, made after DM7 whose
// part it shows, and the main window's "Notes" label that opens it.

#include "shell/subsystem.h"

#include <functional>

namespace kovra::shell {

class Dm1Shell;
class Dm7Notes;

class NotesModule : public Module {
public:
    // DM7 is made at its place in the creation order: `notes` reaches its
    // part once it exists.
    NotesModule(Dm1Shell& shell, std::function<Dm7Notes&()> notes) : m_shell(shell), m_notes(std::move(notes)) {}
    void declareForms(FormList& forms) override;
    void install(TGlaven0& main) override;

private:
    Dm1Shell& m_shell;
    std::function<Dm7Notes&()> m_notes;
};

} // namespace kovra::shell
