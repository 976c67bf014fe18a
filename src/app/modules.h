#pragma once
// What joins the modules to the main window once every form exists: the
// module buttons, the main menu's items and the activation steps.

namespace kovra::app {

void installModules();

} // namespace kovra::app
