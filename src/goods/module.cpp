#include "goods/module.h"

#include "goods/dm1_goods.h"
#include "goods/f_mag.h"
#include "ledger/dm1_schemes.h"
#include "shell/glaven0.h"

namespace kovra::goods {

GoodsModule::GoodsModule(shell::Dm1Clients& clients, Dm1Goods& goods, ledger::Dm1Schemes& schemes)
    : m_clients(clients), m_goods(goods), m_schemes(schemes)
{
}

void GoodsModule::declareForms(shell::FormList& forms)
{
    forms.add(31, f_mag, "f_mag", m_goods, m_clients);
}

void GoodsModule::install(shell::TGlaven0& main)
{
    main.addMenuItem(main.Tabeli1, "Magacini1", QStringLiteral("Магацини"), [] { showF_mag(); });
    // The scheme editor's posting kinds follow the allowed kind in view.
    m_goods.postingKindShown.subscribe([this](const QString& vidkn) {
        if (m_schemes.Qak0.isActive() && !vidkn.isEmpty())
            m_schemes.Qak0.locate(QStringLiteral("vidkn"), vidkn);
    });
}

} // namespace kovra::goods
