#include "hr_assets/module.h"

#include "hr_assets/dm3_assets.h"
#include "shell/dm1shell.h"

namespace kovra::hr_assets {

HrAssetsModule::HrAssetsModule(shell::Dm1Shell& shell, std::function<Dm3Assets&()> dm3)
    : m_shell(shell), m_dm3(std::move(dm3))
{
}

void HrAssetsModule::declareForms(shell::FormList&) {}

// The groups, places, kinds and coefficients stay open for the whole
// session: opened at the first activation, reopened by the session hub at
// every change of client or year.
void HrAssetsModule::install(shell::TGlaven0&)
{
    m_shell.activation.onActivation([this](const data::Session&, bool) {
        Dm3Assets& dm = m_dm3();
        for (data::Query* q : {&dm.Qosn_dok, &dm.Qkolkuosn, &dm.Qosn_grupi, &dm.Qosn_mesto, &dm.Qosn_reval})
            if (!q->isActive())
                q->open();
    });
}

} // namespace kovra::hr_assets
