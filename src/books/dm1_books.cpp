#include "books/dm1_books.h"

#include "shell/dm1shell.h"

namespace kovra::books {

Dm1Books::Dm1Books(data::Connection& conn, ledger::Dm1OpenItems& openitems) : m_conn(conn), m_openitems(openitems)
{
    Qknanfir.setObjectName(QStringLiteral("Qknanfir"));
    Qknanfir.setConnection(&conn);
    Qknanfir.setReadOnly(true);
    groupByUnits(false);
}

Dm1Books::Dm1Books(data::Connection& conn, ledger::Dm1OpenItems& openitems, shell::Dm1Shell& shell)
    : Dm1Books(conn, openitems)
{
    m_shell = &shell;
    data::Field* kind = shell.Qcomp.findField(QStringLiteral("vid_knig"));
    if (!kind)
        kind = shell.Qcomp.addDataField(QStringLiteral("vid_knig"), data::FieldType::String, 5);
    kind->onChange = [this](data::Field&) { Qcompvid_knigChange(); };
}

QString Dm1Books::kvifFlags() const
{
    if (!m_shell || !m_shell->Qcomp.isActive() || m_shell->Qcomp.isEmpty())
        return {};
    data::Query& kinds = m_shell->Qkvif_vid;
    if (!kinds.isActive())
        kinds.open();
    const QString code = m_shell->Qcomp.fieldByName(QStringLiteral("vid_knig"))->asString();
    if (!kinds.locate(QStringLiteral("vid_knig"), code))
        return {};
    return kinds.fieldByName(kvifClassic ? QStringLiteral("cols") : QStringLiteral("cols2"))->asString();
}

void Dm1Books::kvif_setcol()
{
    const QString flags = kvifFlags();
    if (kvifLayout)
        kvifLayout(flags);
}

void Dm1Books::Qcompvid_knigChange()
{
    kvif_setcol();
    if (kvifKindChanged)
        kvifKindChanged();
}

void Dm1Books::groupByUnits(bool on)
{
    m_byUnits = on;
    Qknanfir.close();
    // The unit is read through an aggregate where it is not grouped, so the
    // row does not depend on which line the server happens to take.
    Qknanfir.setSql(QStringList{
        on ? QStringLiteral("select konto,firma,svaluta,sum(dolguva) as dolguva,sum(pobaruva) as pobaruva,"
                            "sum(dolguva-pobaruva) as saldo,sum(doleur-pobeur) as devsaldo,edin from gkniga")
           : QStringLiteral("select konto,firma,svaluta,sum(dolguva) as dolguva,sum(pobaruva) as pobaruva,"
                            "sum(dolguva-pobaruva) as saldo,sum(doleur-pobeur) as devsaldo,max(edin) as edin from gkniga"),
        QStringLiteral("where (kcg=:kcg) and (data<=:d2)"),
        on ? QStringLiteral("group by konto,firma,svaluta,edin") : QStringLiteral("group by konto,firma,svaluta"),
        QStringLiteral("having (sum(dolguva-pobaruva)<>0) or (sum(doleur-pobeur)<>0)"),
        on ? QStringLiteral("order by konto,firma,svaluta,edin") : QStringLiteral("order by konto,firma,svaluta")});
}

} // namespace kovra::books
