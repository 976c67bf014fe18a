#include "app/forms.h"

namespace kovra::app {

// The order is part of the program's behaviour: the main form first, the main
// data module second, then the windows and the other data modules at their
// places. Each subsystem adds its line, at its place, as its windows arrive:
//     owner.create(Glaven0, "Glaven0");
//     owner.create(DM1, "DM1");
void createForms(ui::FormOwner& owner)
{
    Q_UNUSED(owner);
}

} // namespace kovra::app
