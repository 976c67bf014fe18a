#include "app/forms.h"

#include "app/datamodules.h"
#include "app/modules.h"
#include "shell/glaven0.h"

namespace kovra::app {

// The order is part of the program's behaviour: the main form first, the main
// data module second, then every module's windows and the other data modules
// at their places. Once all exist, each module installs what joins it to the
// main window.
void createForms(ui::FormOwner& owner, const ModuleList& modules)
{
    owner.create(shell::Glaven0, "Glaven0");
    owner.create(DM1, "DM1");
    const std::vector<std::shared_ptr<shell::Module>> joined = modules(*DM1);
    shell::FormList forms;
    for (const auto& m : joined) {
        owner.keep(m);
        m->declareForms(forms);
    }
    forms.add(40, DM2, "DM2", DM1->shell, DM1->clients);
    forms.add(60, DM3, "DM3", DM1->shell);
    // DM6's textile part follows DM3's work order: made once DM3 is.
    forms.add(62, [](ui::FormOwner& owner) { owner.create(DM6, "DM6", DM1->shell, DM3->production); });
    forms.add(66, DM5, "DM5", DM1->shell, DM1->goods.Qparts);
    forms.add(85, DM7, "DM7", DM1->shell);
    forms.add(88, DM4, "DM4");
    forms.createAll(owner);
    for (const auto& m : joined)
        m->install(*shell::Glaven0);
}

} // namespace kovra::app
