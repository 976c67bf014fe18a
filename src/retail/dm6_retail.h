#pragma once
// DM6's retail part: the turnover of a loyalty card over the bills of the
// session's tenant and client, in any year (Qkart_real, one row,
// `realizacija`).

#include "data/query.h"

namespace kovra::shell { class Dm1Shell; }

namespace kovra::retail {

class Dm6Retail {
public:
    Dm6Retail(data::Connection& conn, shell::Dm1Shell& shell);
    Dm6Retail(const Dm6Retail&) = delete;
    Dm6Retail& operator=(const Dm6Retail&) = delete;

    data::Query Qkart_real;
    data::DataSource DQkart_real{&Qkart_real};

    shell::Dm1Shell& shell() const { return m_shell; }

private:
    shell::Dm1Shell& m_shell;
};

} // namespace kovra::retail
