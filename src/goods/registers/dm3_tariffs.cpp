/*
 * Holds one dataset of tariff codes for the tenant and fills it from the codes on items. Opening,
 * rights and the write rule come from the register functions that units and colours use as well.
 * The fill writes by SQL, past the dataset, so fillFromItems posts the open row before it and
 * reads the register again after.
 */
#include "goods/registers/dm3_tariffs.h"

#include "data/guard.h"
#include "data/numbers.h"
#include "goods/registers/dm1_registers.h"
#include "data/sql.h"
#include "data/transaction.h"
#include "shell/dm1shell.h"

namespace kovra::goods {

using data::Dataset;
using data::Query;
using data::Session;
using data::Sql;

int fillTariffsFromItems(data::Connection& conn, const Session& s)
{
    return data::runTransaction(conn, [&](data::Connection& c) {
        data::guardWrite(c, registerRule(s));
        // The tenant's lock row keeps a second fill waiting until this
        // one's codes are there to be seen (also when there are none yet).
        data::lockRow(c, QStringLiteral("cartarifi:%1").arg(s.knig));
        // The item group chooses the parts and knig the register, hence knig twice among the
        // values. Grouping leaves one row per code: parts with 10, 10 and 20 against a register
        // holding 20 add one row, 10, and return 1.
        return int(c.exec(Sql("insert into cartarifi (knig, ctarifa)"
                              " select ?, p.ctarifa from parts p where (p.kn_pgr=?)"
                              " and not exists (select 1 from cartarifi t where (t.knig=?) and (t.ctarifa=p.ctarifa))"
                              " group by p.ctarifa order by p.ctarifa",
                              {s.knig, s.kn_pgr(), s.knig})));
    });
}

Dm3Tariffs::Dm3Tariffs(data::Connection& conn, shell::Dm1Shell& shell) : m_conn(conn), m_shell(shell)
{
    Qcartarifi.setConnection(&conn);
    Qcartarifi.setObjectName(QStringLiteral("Qcartarifi"));
    Qcartarifi.setSql(QStringList{"select * from cartarifi", "where knig=:knig", "order by ctarifa"});
    Qcartarifi.setUpdatingTable(QStringLiteral("cartarifi"));
    Qcartarifi.setKeyFields(QStringLiteral("idcartarifi"));
    Qcartarifi.onNewRecord = [this](Dataset& ds) {
        ds.fieldByName(QStringLiteral("knig"))->setAsInteger(m_shell.scope().knig);
    };
    guardRegister(Qcartarifi, [this] { return mayWrite(); });
    Qcartarifi.setWriteRule([this] { return registerRule(m_shell.activation.current()); });
    m_shell.activation.followDataset(&Qcartarifi, bindRegister);
}

bool Dm3Tariffs::mayWrite() const
{
    return data::mayWrite(m_shell.activation.current(), data::Right("f02"), data::WriteScope::Any);
}

void Dm3Tariffs::openRegister()
{
    goods::openRegister(Qcartarifi, m_shell.scope());
}

int Dm3Tariffs::fillFromItems()
{
    // A code typed but not yet posted would not be found by the fill's not exists test.
    if (Qcartarifi.isActive())
        Qcartarifi.checkBrowseMode();
    const int n = fillTariffsFromItems(m_conn, m_shell.activation.current());
    openRegister();
    return n;
}

} // namespace kovra::goods
