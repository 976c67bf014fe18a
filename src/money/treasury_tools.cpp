/*
 * Fills the current payment list from another one, splits a list's amounts between two
 * sub-accounts, and prepares the printed order sheet. Both list tools first gather their source
 * orders as detached value maps and only then append, through one shared helper. The appends run
 * inside an order batch whose commit is the last step, so a refused order ends the work before the
 * commit. Which list and which sub-account the orders go to is decided by the current rows of the
 * shared data module, so the order of row changes and appends matters.
 */
#include "money/treasury_tools.h"

#include "core/currency.h"
#include "core/text.h"
#include "data/connection.h"
#include "data/fields.h"
#include "data/sql.h"
#include "money/dm2_money.h"
#include "report/dataset_source.h"
#include "report/datasource.h"
#include "report/layout.h"
#include "report/report.h"

#include <QVariantMap>

namespace kovra::money {

using core::Currency;
using data::Dataset;
using data::F;
using data::hasRows;

namespace {

// What a copied or moved order takes from its source.
const char* const MovedColumns[] = {"obrazec", "konto",  "programa", "cel",   "pr_smet", "pr_naziv", "pr_podsm",
                                    "pr_konto", "pr_prog", "povbroj", "cel2", "banka",   "edb",      "valuta2"};

// A detached copy of the current row, which stays usable while the dataset is edited, appended to
// or moved to another list. The amount is stored in whole units, and appendFrom does not read it
// from the map: the caller passes the amount separately, since a split appends only a part of it.
QVariantMap orderValues(const Dataset& ds)
{
    QVariantMap v;
    for (const char* c : MovedColumns)
        v.insert(QLatin1String(c), F(ds, c)->value());
    // Kept out of MovedColumns because only copyFrom writes it to the new order; a split must
    // leave the new order on the other sub-account.
    v.insert(QStringLiteral("podsmetka"), F(ds, "podsmetka")->value());
    v.insert(QStringLiteral("iznos"), F(ds, "iznos")->asCurrency().roundToUnits());
    return v;
}

// Appends an order with the list's defaults and the source's columns;
// false when the rules refused it.
bool appendFrom(Dataset& o, const QVariantMap& v, bool ownSubAccount, qint64 iznos)
{
    o.append();
    if (o.lastOperationAborted())
        return false;
    for (const char* c : MovedColumns)
        F(o, c)->setValue(v.value(QLatin1String(c)));
    // When false, the order keeps the sub-account it got on append, which split relies on after
    // selecting the second sub-account's row.
    if (ownSubAccount)
        F(o, "podsmetka")->setValue(v.value(QStringLiteral("podsmetka")));
    F(o, "iznos")->setAsCurrency(Currency::fromUnits(iznos));
    o.post();
    return true;
}

} // namespace

qint64 keptPart(qint64 iznos, qint64 percentRaw)
{
    // Multiplies before dividing so that the fraction is lost only once, at the end: 1000 units at
    // 33.3333 % give 1000 * 333333 / 1000000 = 333. The product must fit 64 bits, which at 100 %
    // allows amounts up to about 9.2 billion thousands of units.
    return iznos * percentRaw / (100 * Currency::Scale);
}

ListTools::ListTools(Dm2Money& dm, const data::Session& session) : m_dm(dm), m_session(session) {}

void ListTools::say(const QString& text) const
{
    if (message)
        message(text);
}

int ListTools::copyFrom(const QString& clientText, const QString& brojText)
{
    bool clientOk = false, brojOk = false;
    const int client = clientText.trimmed().toInt(&clientOk);
    const int broj = brojText.trimmed().toInt(&brojOk);
    if (!clientOk || !brojOk) {
        say(QStringLiteral("Клиент и Плаќање # мора да бидат цели броеви. Ништо не е дополнето."));
        return 0;
    }
    if (!hasRows(m_dm.Qtris_trans1))
        return 0;
    data::Connection& c = m_dm.connection();
    // Should several lists carry the same number, the one with the lowest id is taken.
    const QString vrska = c.scalar(data::Sql("select vrska from tris_trans1 where knig=? and client=? and godina=?"
                                             " and broj=? order by idtris_trans1 limit 1",
                                             {m_session.knig, client, m_session.godina, broj}))
                              .toString();
    if (vrska.isEmpty()) {
        say(QStringLiteral("Плаќање %1 на клиентот %2 не постои. Ништо не е дополнето.").arg(broj).arg(client));
        return 0;
    }
    data::ResultSet rs = c.query(data::Sql(
        "select * from tris_trans2 where vrska=? and knig=? and iznos>0 order by idtris_trans2", {vrska, m_session.knig}));
    // The whole result is gathered before the first append, so the copy works from a fixed set
    // even when the typed list is the current one.
    QList<QVariantMap> orders;
    while (rs.next()) {
        QVariantMap v;
        for (const char* col : MovedColumns)
            v.insert(QLatin1String(col), rs.value(rs.columnIndex(QLatin1String(col))));
        v.insert(QStringLiteral("podsmetka"), rs.value(rs.columnIndex(QStringLiteral("podsmetka"))));
        v.insert(QStringLiteral("iznos"), rs.amount(rs.columnIndex(QStringLiteral("iznos"))).roundToUnits());
        orders << v;
    }
    Dm2Money::OrderBatch batch(m_dm);
    for (const QVariantMap& v : orders)
        if (!appendFrom(m_dm.Qtris_trans2, v, true, v.value(QStringLiteral("iznos")).toLongLong()))
            return 0;
    batch.commit();
    return int(orders.size());
}

// Both texts are checked before anything changes. The positive orders are then remembered, and two
// steps do the work: cut lowers the amounts of the list in place, move appends the remainders.
// Which step goes first depends on the target list.
bool ListTools::split(const QString& percentText, const QString& secondRowText, bool newCycle,
                      const std::function<void()>& newList)
{
    bool ok = false;
    const Currency percent = Currency::fromString(core::decimal_formula(percentText.trimmed()), &ok);
    // Both ends are allowed: 0 moves every positive amount whole, 100 leaves the amounts and
    // appends nothing.
    if (!ok || percent < Currency() || percent > Currency::fromUnits(100)) {
        say(QStringLiteral("Остануват %: \"%1\" не е број од 0 до 100. Ништо не е поделено.").arg(percentText));
        return false;
    }
    const int row = secondRowText.trimmed().toInt(&ok);
    Dataset& subs = m_dm.Qtris_podsm;
    if (!ok || row < 1 || !subs.isActive() || row > subs.rowCount()) {
        say(QStringLiteral("Втора подсметка: \"%1\" не е ред од подсметките. Ништо не е поделено.").arg(secondRowText));
        return false;
    }
    Dataset& lists = m_dm.Qtris_trans1;
    Dataset& o = m_dm.Qtris_trans2;
    if (!hasRows(lists))
        return false;
    m_dm.Tris_snimi();
    // Remembered because newList changes the current list, and the source must be found again to
    // be cut.
    const QString source = F(lists, "vrska")->asString();
    // Taken before cut runs, since cut overwrites the amounts from which move works out the
    // remainders.
    QList<QVariantMap> copy;
    data::eachRow(o, [&](Dataset& ds) {
        if (F(ds, "iznos")->asCurrency() > Currency())
            copy << orderValues(ds);
    });
    const qint64 raw = percent.raw();
    const auto cut = [&] {
        // Carries a refused edit out of the row walk, so the caller can stop before the commit.
        bool refused = false;
        data::eachRow(o, [&](Dataset& ds) {
            if (!data::startEdit(ds)) {
                refused = true;
                return false;
            }
            F(ds, "iznos")->setAsCurrency(Currency::fromUnits(keptPart(F(ds, "iznos")->asCurrency().roundToUnits(), raw)));
            ds.post();
            return true;
        });
        return !refused;
    };
    const auto move = [&] {
        for (const QVariantMap& v : copy) {
            const qint64 iznos = v.value(QStringLiteral("iznos")).toLongLong();
            // Subtracted rather than computed from the opposite percentage, so both parts always
            // add up to the old amount: 1001 at 50 % keeps 500 and moves 501.
            const qint64 rest = iznos - keptPart(iznos, raw);
            if (rest > 0 && !appendFrom(o, v, false, rest))
                return false;
        }
        return true;
    };
    // Must come before any append, because the moved orders are paid from the sub-account that is
    // current at that moment.
    subs.setRecNo(row);
    if (!newCycle) {
        Dm2Money::OrderBatch batch(m_dm);
        // Within one list cut has to run first. In the other order it would also walk the appended
        // remainders and reduce them: 1000 at 50 % would end as 500 and 250.
        if (!cut() || !move())
            return false;
        batch.commit();
        return true;
    }
    // Into a new list: the moved parts are stored first, so that a refusal
    // on the way never leaves an amount cut without its rest elsewhere.
    newList();
    const QString target = F(lists, "vrska")->asString();
    // An unchanged key means that no new list became current; nothing has been moved or cut yet,
    // so the split can simply end here.
    if (target == source)
        return false;
    {
        Dm2Money::OrderBatch batch(m_dm);
        if (!move())
            return false;
        batch.commit();
    }
    // Makes the source list current again, because cut works on the orders of the current list.
    lists.locate(QStringLiteral("vrska"), source);
    {
        Dm2Money::OrderBatch batch(m_dm);
        // By now the moved parts are already committed in the new list, so the operator is told
        // that the source amounts were not reduced.
        if (!cut()) {
            say(QStringLiteral("Износите на листата не се намалени: листата не може да се менува."));
            lists.locate(QStringLiteral("vrska"), target);
            return false;
        }
        batch.commit();
    }
    lists.locate(QStringLiteral("vrska"), target);
    return true;
}

report::PreparedReport treasuryOrderSheet(Dm2Money& dm, bool extended, const QString& edb, const QString& izgotvil)
{
    // A row still being edited is posted first, so that its values reach the sheet.
    if (data::editing(dm.Qtris_trans2))
        dm.Qtris_trans2.post();
    dm.Tris_snimi();
    if (!extended) {
        dm.vidismetka();
        dm.openOrderSheet();
    }
    const QString name = extended ? QStringLiteral("frxRTris_spec2") : QStringLiteral("frxRTris_spec");
    report::Report rep =
        report::Report::fromFile(report::Layout::filePath(QStringLiteral("money/") + name + QStringLiteral(".xml")));
    auto heading = std::make_shared<report::ScratchRow>();
    const Dataset& payer = dm.Qtris_podsm;
    // The heading is gathered into one scratch row, so the layout reads payer, list and signatures
    // from a single source. Without a payer row these fields are empty texts.
    for (const char* f : {"smetka", "podsmetka", "podsm_ime2"})
        heading->set(QLatin1String(f), hasRows(payer) ? F(payer, f)->value() : QVariant(QString()));
    const Dataset& list = dm.Qtris_trans1;
    for (const char* f : {"data", "valuta", "cikl", "bezdata", "potpisnik"})
        heading->set(QLatin1String(f), hasRows(list) ? F(list, f)->value() : QVariant());
    heading->set(QStringLiteral("edb"), edb);
    heading->set(QStringLiteral("izgotvil"), izgotvil);
    rep.bind(QStringLiteral("glava"), heading);
    if (extended)
        report::bindDataset(rep, QStringLiteral("Qtris_trans2"), dm.Qtris_trans2);
    else
        report::bindDataset(rep, QStringLiteral("Qtris_spec"), dm.Qtris_spec);
    return rep.prepare();
}

} // namespace kovra::money
