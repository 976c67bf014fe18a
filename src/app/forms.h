#pragma once
// Every form and data module of the program is created here at start-up, in
// one fixed order, and lives until the program ends.

#include "app/modules.h"
#include "ui/form.h"

#include <functional>

namespace kovra::app {

// The modules that join the program, made once DM1 exists.
using ModuleList = std::function<std::vector<std::shared_ptr<shell::Module>>(TDM1&)>;

// Creates the forms and data modules in the program's order, with the
// modules of `modules`; `owner` frees them in reverse order at exit, the
// modules last.
void createForms(ui::FormOwner& owner, const ModuleList& modules = programModules);

} // namespace kovra::app
