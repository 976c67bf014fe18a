/*
 * Weighs a partner's open receivables against its limit and words the result for the status bar.
 * creditPosition reads the limit first and runs the open items of the ledger only when there is
 * one, then sums the rows it finds in MFtemp. creditWarning only formats such a position and
 * compares nothing.
 */
#include "sales/creditlimit.h"

#include "core/formats.h"
#include "data/connection.h"
#include "data/fields.h"
#include "data/memtable.h"
#include "data/session.h"
#include "data/sql.h"
#include "ledger/openitems/dm1_openitems.h"
#include "ledger/openitems/openitems.h"

namespace kovra::sales {

using core::Currency;

bool creditChecked(const QString& dok) { return dok == u"isk" || dok == u"is2k"; }

std::optional<CreditPosition> creditPosition(data::Connection& conn, const data::Session& s, int firma,
                                             const QDate& today)
{
    if (firma <= 0)
        return std::nullopt;
    int limit = 0;
    {
        auto rs = conn.query(data::Sql("select finlimit from firmi where cfirma=?", {s.cfirma(firma)}));
        if (rs.next())
            limit = rs.value(0).toInt();
    }
    if (limit <= 0)
        return std::nullopt;
    CreditPosition p;
    p.limit = Currency::fromUnits(limit);

    ledger::Dm1OpenItems dm(conn);
    // The module's clock and stateDate both get the caller's day, so the position does not depend
    // on the machine's date.
    dm.today = [today] { return today; };
    ledger::OpenItemsSettings settings;
    settings.partner = firma;
    settings.currencyPart = false;
    settings.customers = true;
    settings.suppliers = false;
    settings.stateDate = today;
    settings.partnerAccounts = ledger::OpenItemsSettings::PartnerAccounts::Only12;
    ledger::OpenItems(dm, s).kup120220a(settings);

    data::MemTable& t = dm.MFtemp;
    for (t.first(); !t.eof(); t.next()) {
        // Each item is rounded before it is added, so two items of 0,60 make 2, not 1.
        const Currency open = Currency::fromUnits(data::F(t, "saldo120")->asCurrency().roundToUnits());
        const QDate dated = data::F(t, "dt1")->asDate();
        const QDate due = data::F(t, "data1")->asDate();
        // The two tests are independent: on 15 March an item dated 1 March and due 31 March counts
        // in the total only. A missing date keeps the item out of that sum.
        if (dated.isValid() && dated <= today)
            p.total += open;
        if (due.isValid() && due <= today)
            p.overdue += open;
    }
    return p;
}

QString creditWarning(const CreditPosition& p)
{
    auto n = [](const Currency& v) { return core::formatFloat(QStringLiteral("#,##0"), v); };
    return QStringLiteral("Доспеана обврска:  ") + n(p.overdue) + QStringLiteral("    Лимит:  ") + n(p.limit)
        + QStringLiteral("    Вкупната обврска:  ") + n(p.total);
}

} // namespace kovra::sales
