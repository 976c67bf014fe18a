// DM3's datasets of the profit-tax balance DB and their rules.

#include "statutory/aop.h"
#include "statutory/dm3_statutory.h"
#include "statutory/profittax.h"

#include "data/fields.h"
#include "shell/dm1shell.h"

namespace kovra::statutory {

using data::Dataset;
using data::F;
using data::FieldType;

// Wires the datasets of the DB balance. QDB0 lists the line definitions, Qdb1 holds the tenant's
// formula for a line, and Qdb2 the amounts of one client and year. A changed formula in Qdb1
// recomputes the amount in Qdb2, and a changed amount in Qdb2 goes on to the window through
// dbAmountChanged, so an edit travels in that one direction.
void Dm3Statutory::setupProfitTax()
{
    QDB0.setObjectName(QStringLiteral("QDB0"));
    QDB0.setSql(QStringLiteral("select * from obrazci1 where obrazec='DB' and kod<>'' order by kod"));
    QDB0.setReadOnly(true);

    Qdb1.setObjectName(QStringLiteral("Qdb1"));
    // The recalculations walk this order. It sorts as text, which matches the line numbers while
    // codes have two digits: "09" comes before "10".
    Qdb1.setSql(QStringList{QStringLiteral("select a.*, b.formula3, b.opis, b.vid, b.xclr, b.preopis from obrazcik1 a"),
                            QStringLiteral("inner join obrazci1 b on (b.obrazec=a.obrazec) and (b.kod=a.kod)"),
                            QStringLiteral("where (a.knig=:knig) and (a.obrazec='DB')"), QStringLiteral("order by a.kod")});
    Qdb1.setUpdatingTable(QStringLiteral("obrazcik1"));
    Qdb1.setKeyFields(QStringLiteral("idobrazcik1"));
    Qdb1.setWriteRule([this] { return tenantWriteRule(); });
    // The amount is fetched from the Qdb2 row with the same kod, so Qdb2 has to be open and
    // current first.
    Qdb1.addLookupField(QStringLiteral("iznos1"), FieldType::Currency, 0, QStringLiteral("kod"), &Qdb2,
                        QStringLiteral("kod"), QStringLiteral("iznos1"));
    // The query filters by these two fields; a row without them would be gone at the next read.
    Qdb1.onNewRecord = [this](Dataset& ds) {
        F(ds, "knig")->setAsInteger(session().knig);
        F(ds, "obrazec")->setAsString(QLatin1String(DbForm));
    };
    // A "V" line's amount follows its formula.
    Qdb1.addDataField(QStringLiteral("formula"), FieldType::String, 80)->onChange = [this](data::Field& f) {
        Dataset& ds = *f.dataset();
        const QString kod = F(ds, "kod")->asString();
        if (kod.isEmpty() || F(ds, "vid")->asString() != u"V" || !Qdb2.isActive())
            return;
        if (!Qdb2.locate(QStringLiteral("kod"), kod))
            return;
        const qint64 value = engine().parsiraj3(f.asString());
        // Setting iznos1 triggers the rule on Qdb2 below, so the window's table gets the new
        // amount as well.
        if (data::put(Qdb2, "iznos1", core::Currency::fromUnits(value)))
            Qdb2.post();
    };

    Qdb2.setObjectName(QStringLiteral("Qdb2"));
    Qdb2.setSql(QStringList{QStringLiteral("select a.*, b.opis, b.vid, b.xclr, b.preopis from obrazcik2 a"),
                            QStringLiteral("inner join obrazci1 b on (b.obrazec=a.obrazec) and (b.kod=a.kod)"),
                            QStringLiteral("where (a.knig=:knig) and (a.client=:client) and (a.godina=:godina) and (a.obrazec='DB')"),
                            QStringLiteral("order by a.kod")});
    Qdb2.setUpdatingTable(QStringLiteral("obrazcik2"));
    Qdb2.setKeyFields(QStringLiteral("idobrazcik2"));
    Qdb2.setWriteRule([this] { return writeRule(); });
    Qdb2.onNewRecord = [this](Dataset& ds) {
        const data::Session s = session();
        F(ds, "knig")->setAsInteger(s.knig);
        F(ds, "client")->setAsInteger(s.client);
        F(ds, "godina")->setAsInteger(s.godina);
        F(ds, "obrazec")->setAsString(QLatin1String(DbForm));
    };
    // A switch of client or year reads the new one's rows.
    m_shell.activation.followDataset(&Qdb1, [](data::Query& q, const data::Session& s) { q.setParam(QStringLiteral("knig"), s.knig); });
    // Amounts depend on three keys, while the formulas above follow the tenant alone and are
    // shared by its clients and years.
    m_shell.activation.followDataset(&Qdb2, [](data::Query& q, const data::Session& s) {
        q.setParam(QStringLiteral("knig"), s.knig);
        q.setParam(QStringLiteral("client"), s.client);
        q.setParam(QStringLiteral("godina"), s.godina);
    });
    // The window's value table follows every amount.
    Qdb2.addDataField(QStringLiteral("iznos1"), FieldType::Currency)->onChange = [this](data::Field& f) {
        // The hook is empty while no balance is attached. Fractions are rounded half to even, so
        // 12.50 arrives as 12.
        if (dbAmountChanged)
            dbAmountChanged(F(*f.dataset(), "kod")->asString(), wholeDenars(f.asCurrency()));
    };
}

data::WriteRule Dm3Statutory::tenantWriteRule() const
{
    // Formula rows carry no client or year; they take this rule, the amounts take writeRule().
    return data::WriteRule(m_shell.activation.current(), data::Right("f01"), data::WriteScope::Any);
}

void Dm3Statutory::openDb()
{
    const data::Session s = session();
    // Qdb2 opens before Qdb1, which looks its amounts up there.
    data::reopen(Qdb2, {{"knig", s.knig}, {"client", s.client}, {"godina", s.godina}});
    data::reopen(Qdb1, {{"knig", s.knig}});
    QDB0.close();
    QDB0.open();
}

} // namespace kovra::statutory
