/*
 * Turns a CodeTable description into a live query and opens it on the session. The rules hang on
 * the query as callbacks that keep the shell by reference and ask it for the session when they
 * run, so the shell has to outlive the query. Set the query up with codeTable before openCodeTable
 * opens it.
 */
#include "production/codetables.h"

#include "data/fields.h"
#include "data/guard.h"
#include "goods/registers/dm1_registers.h"
#include "shell/dm1shell.h"

namespace kovra::production {

using data::Dataset;

void codeTable(data::Query& q, data::Connection& conn, shell::Dm1Shell& shell, const CodeTable& t,
               std::function<void(Dataset&)> newRow)
{
    q.setConnection(&conn);
    q.setObjectName(QStringLiteral("Q") + QLatin1String(t.table));
    q.setSql(QString::fromLatin1(t.select));
    q.setUpdatingTable(QLatin1String(t.table));
    q.setKeyFields(QLatin1String(t.key));
    q.onNewRecord = [&shell, newRow = std::move(newRow)](Dataset& ds) {
        const data::Session s = shell.scope();
        // The scope fields are looked up rather than required, so a table lacking one of them goes
        // through the same handler.
        if (data::Field* f = ds.findField(QStringLiteral("knig")))
            f->setAsInteger(s.knig);
        if (data::Field* f = ds.findField(QStringLiteral("client")))
            f->setAsInteger(s.client);
        if (data::Field* f = ds.findField(QStringLiteral("kn_cli")))
            f->setAsString(s.kn_cli());
        // Runs last, so the caller's defaults can overwrite the scope values set above.
        if (newRow)
            newRow(ds);
    };
    if (*t.code)
        q.addDataField(QLatin1String(t.code), data::FieldType::String, t.codeSize)->onChange = data::toSearchKey;
    goods::guardRegister(q, [&shell] {
        return data::mayWrite(shell.activation.current(), data::Right("f02"), data::WriteScope::Any);
    });
    q.setWriteRule([&shell] { return goods::registerRule(shell.activation.current()); });
    shell.activation.followDataset(&q, goods::bindRegister);
}

void openCodeTable(data::Query& q, shell::Dm1Shell& shell) { goods::openRegister(q, shell.scope()); }

} // namespace kovra::production
