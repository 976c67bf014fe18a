#pragma once
// Every form and data module of the program is created here at start-up, in
// one fixed order, and lives until the program ends.

#include "ui/form.h"

namespace kovra::app {

// Creates the forms and data modules in the program's order; `owner` frees
// them in reverse order at exit.
void createForms(ui::FormOwner& owner);

} // namespace kovra::app
