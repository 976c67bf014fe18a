/*
 * Turns the paid contracts of the current kind into payment orders in the open treasury list. The
 * payments are first copied out of their dataset while the tax is summed, then the municipality's
 * account is looked up, and only after these checks does a batch begin to change the list. Inside
 * the batch the orders of an earlier run are removed, one order per payment is written, and a
 * single tax order follows if there is tax. An exception before the commit leaves the list without
 * the new orders.
 */
#include "payrollreports/contract_orders.h"

#include "core/errors.h"
#include "core/settings.h"
#include "data/connection.h"
#include "data/fields.h"
#include "data/sql.h"
#include "money/dm2_money.h"
#include "payrollreports/dm2_contracts.h"
#include "shell/clients.h"

#include <QDate>
#include <QHash>

namespace kovra::payrollreports {

using core::Currency;
using data::Dataset;
using data::F;

namespace {

// A copy of the fields an order needs, so that writing orders doesn't depend on where the payments
// dataset stands.
struct Payment {
    QString opis, imeprez, smetka, embg;
    Currency isplateno;
    QDate data;
};

// The widths of tris_trans2's columns the transfer fills.
const QHash<QString, int> Widths{{"konto", 8},     {"programa", 4}, {"cel", 70},      {"pr_naziv", 70},
                                 {"pr_smet", 20},  {"povbroj", 24}, {"edb", 15},      {"izvor", 24},
                                 {"pr_podsm", 20}, {"pr_konto", 8}, {"pr_prog", 4}};

// Cuts the text to the column's width. A field missing from Widths has width 0 there and would be
// written empty, so a new field must be added to the table first.
void put(Dataset& ds, const char* field, const QString& text)
{
    F(ds, field)->setAsString(text.left(Widths.value(QLatin1String(field))));
}

// An order the list's rules refused stops the transfer; the batch takes
// back what it wrote.
void appendOrder(money::Dm2Money& money, const QString& obrazec)
{
    if (!money.addOrder(obrazec, false))
        throw core::KovraError(QStringLiteral("Налогот не може да се додаде во листата на Трезор"));
}

} // namespace

// The same text marks new orders and finds old ones, so kind 3 is "dogdelo:3" in both uses.
// Changing its form would leave orders written earlier in place as duplicates.
QString contractOrderSource(const QString& vid) { return QStringLiteral("dogdelo:") + vid; }

ContractOrdersResult transferContractOrders(Dm2Contracts& contracts, shell::Dm1Clients& clients, money::Dm2Money& money)
{
    data::Query& kinds = contracts.Qdog_delo1;
    // Without a current kind there is nothing to transfer: the result says 0 orders and no tax
    // order.
    if (!data::hasRows(kinds))
        return {};
    // A payment still being edited is posted first, so that its totals are worked out and its
    // final values are the ones transferred.
    if (data::editing(contracts.Qdog_delo2))
        contracts.Qdog_delo2.post();
    const QString vid = data::text(kinds, "vid");
    const QString opis = data::text(kinds, "opis");
    const QString konto = data::text(kinds, "konto");
    const QString programa = data::text(kinds, "programa");

    QList<Payment> payments;
    Currency tax;
    QDate last;
    data::eachRow(contracts.Qdog_delo2, [&](Dataset& ds) {
        // Taken before the check on the amount, so an unpaid row counts too. The payments are
        // sorted by date, which makes this the latest date of the kind.
        last = F(ds, "data")->asDate();
        // A payment of zero or less gets no order, and its tax is left out of the sum as well.
        if (F(ds, "isplateno")->asCurrency() <= Currency())
            return;
        tax += F(ds, "persdan")->asCurrency();
        payments << Payment{F(ds, "opis")->asString(), F(ds, "imeprez")->asString(), F(ds, "smetka")->asString(),
                            F(ds, "embg")->asString(), F(ds, "isplateno")->asCurrency(), F(ds, "data")->asDate()};
    });

    const QString opst = clients.clientText(QStringLiteral("opst")).trimmed();
    QString prKonto;
    // Looked up before the batch starts, and just when a tax order will be written; without tax
    // the municipality isn't needed.
    if (tax > Currency()) {
        data::ResultSet rs = contracts.connection().query(data::Sql(
            "select b.prkonto from tris_prid a left outer join firmi b on (b.kn_fgr=?) and (b.firma=a.firma)"
            " where (a.kn_cli=?) and (a.broj=?) order by a.idtris_prid limit 1",
            {contracts.session().kn_fgr(), contracts.session().kn_cli(), opst.toInt()}));
        // No row means the municipality isn't among the client's payees. A payee without a
        // matching firm still gives a row, because of the left join, and passes this check.
        if (!rs.next())
            throw core::KovraError(
                QStringLiteral("Општината %1 на клиентот ја нема меѓу примателите во Трезор (одб.->фирми): налозите не се пренесени")
                    .arg(opst));
        prKonto = rs.text(0);
    }

    if (!money.Qtris_trans1.isActive())
        money.openLists();
    if (!data::hasRows(money.Qtris_trans1) || !money.Qtris_trans2.isActive())
        throw core::KovraError(QStringLiteral("Во Трезор нема отворена листа за налозите"));

    const QString source = contractOrderSource(vid);
    money::Dm2Money::OrderBatch batch(money);
    Dataset& o = money.Qtris_trans2;
    // The orders an earlier run for this kind wrote into the list.
    while (o.locate(QStringLiteral("izvor"), source))
        o.remove();
    ContractOrdersResult result;
    for (const Payment& p : payments) {
        // The order is added first; the lines after it fill the row this leaves current in o.
        appendOrder(money, QStringLiteral("60"));
        put(o, "konto", konto);
        put(o, "programa", programa);
        put(o, "cel", p.opis);
        put(o, "pr_naziv", p.imeprez);
        put(o, "pr_smet", p.smetka);
        F(o, "iznos")->setAsCurrency(p.isplateno);
        // The reference is the kind's description, cut to 24 characters, while the purpose above
        // is the payment's own.
        put(o, "povbroj", opis);
        put(o, "edb", p.embg);
        F(o, "valuta2")->setAsDate(p.data);
        put(o, "izvor", source);
        o.post();
        ++result.orders;
    }
    // One order carries the tax of all the payments together: taxes of 1000 and 500 give one order
    // of 1500.
    if (tax > Currency()) {
        const core::Settings& settings = core::Settings::instance();
        money.vidismetka();
        appendOrder(money, QStringLiteral("70"));
        put(o, "pr_naziv", money::TreasuryBudgetName);
        put(o, "pr_smet", settings.value(QStringLiteral("payrollreports.contract_tax_account"), money::TreasuryBudgetAccount));
        put(o, "edb", clients.clientText(QStringLiteral("cl_edb")));
        put(o, "konto", konto);
        put(o, "programa", programa);
        put(o, "povbroj", opis);
        put(o, "cel", QStringLiteral("personalen danok po dogovor na delo"));
        F(o, "iznos")->setAsCurrency(tax);
        // The municipality replaces the placeholder in the setting: with opst "25" the default
        // pattern gives "8402501403".
        QString podsm = settings.value(QStringLiteral("payrollreports.contract_tax_subaccount"), QStringLiteral("840{opst}01403"));
        put(o, "pr_podsm", podsm.replace(QStringLiteral("{opst}"), opst));
        put(o, "pr_konto", prKonto);
        put(o, "pr_prog", QStringLiteral("00"));
        F(o, "valuta2")->setAsDate(last);
        put(o, "izvor", source);
        o.post();
        result.taxOrder = true;
    }
    batch.commit();
    return result;
}

} // namespace kovra::payrollreports
