#pragma once
// The small goods registers as a module: their windows at their places, the
// main menu's "Деловни единици", "Царински тарифи" and "Предефинирани бои",
// and the client register's "Податоци за Извозна фактура".

#include "shell/subsystem.h"

#include <functional>

namespace kovra::shell { class Dm1Clients; }

namespace kovra::goods {

class Dm1GoodsRegisters;
class Dm3Tariffs;

class GoodsRegistersModule : public shell::Module {
public:
    // The tariffs live in DM3, made among the windows: reached when needed.
    GoodsRegistersModule(Dm1GoodsRegisters& registers, shell::Dm1Clients& clients, std::function<Dm3Tariffs&()> dm3);
    void declareForms(shell::FormList& forms) override;
    void install(shell::TGlaven0& main) override;

private:
    Dm1GoodsRegisters& m_registers;
    shell::Dm1Clients& m_clients;
    std::function<Dm3Tariffs&()> m_dm3;
};

} // namespace kovra::goods
