// Output-based pay: the kinds of work of the payroll group (pl_mat3) and an
// employee's entries of the month (pl_mat1) under the employee's plata5 row,
// whose totals go into that row.

#include "payroll/dm2_payroll.h"

#include "data/fields.h"
#include "payroll/fields_p.h"
#include "shell/dm1shell.h"

#include <QScopeGuard>

namespace kovra::payroll {

using data::Dataset;
using data::Field;
using data::FieldType;
using data::Query;
using data::amount;
using data::editing;
using data::F;
using data::hasRows;
using data::putChanged;
using data::startEdit;
using detail::setInt;
using detail::setText;

namespace {
const data::Right PayrollRight("f03");
}

// Sets up the two datasets and the chain from an entry to its totals: choosing a kind fills in the
// price, days give hours, hours or quantity give the amount, and a save or delete recomputes the
// totals in the plata5 row.
void Dm2Payroll::setUpPieceRate()
{
    Qpl_mat3.setConnection(&m_conn);
    Qpl_mat3.setObjectName(QStringLiteral("Qpl_mat3"));
    Qpl_mat3.setSql(QStringList{QStringLiteral("select * from pl_mat3"), QStringLiteral("where kn_cli_pl=:kn_cli_pl"),
                                QStringLiteral("order by vid")});
    Qpl_mat3.setUpdatingTable(QStringLiteral("pl_mat3"));
    Qpl_mat3.setKeyFields(QStringLiteral("idpl_mat3"));
    Qpl_mat3.setWriteRule([this] {
        return data::WriteRule(m_shell.activation.current(), PayrollRight, data::WriteScope::Any);
    });
    Qpl_mat3.onNewRecord = [this](Dataset& ds) {
        const data::Session s = m_shell.scope();
        F(ds, "knig")->setAsInteger(s.knig);
        F(ds, "client")->setAsInteger(s.client);
        F(ds, "kn_cli_pl")->setAsString(s.kn_cli_pl());
        F(ds, "pobod")->setAsInteger(0);
        F(ds, "cena")->setAsCurrency(Currency());
    };
    // Keeps the joined key in step with the number: group key "A" and kind 7 give "A#7". Entries
    // build the same key in their own vid handler, and the query of Qpl_mat1 joins on it, so both
    // must be formed alike.
    Qpl_mat3.addDataField(QStringLiteral("vid"), FieldType::Integer)->onChange = [this](Field& f) {
        setText(*f.dataset(), "kn_cli_vid", m_shell.scope().kn_cli_pl() + u'#' + f.asString());
    };
    auto kindGuard = [this](Dataset& ds) {
        if (!data::mayWrite(m_shell.scope(), data::Right::none(), data::WriteScope::Any))
            ds.abortSilently();
    };
    Qpl_mat3.beforeInsert = kindGuard;
    Qpl_mat3.beforeEdit = kindGuard;
    Qpl_mat3.beforeDelete = kindGuard;
    m_shell.activation.followDataset(&Qpl_mat3, [](Query& q, const data::Session& s) {
        q.setParam(QStringLiteral("kn_cli_pl"), s.kn_cli_pl());
    });

    Qpl_mat1.setConnection(&m_conn);
    Qpl_mat1.setObjectName(QStringLiteral("Qpl_mat1"));
    // The outer join keeps an entry in the list even when its kind no longer exists; ime_vid is
    // then null. That name belongs to pl_mat3, while updates go to pl_mat1.
    Qpl_mat1.setSql(QStringList{QStringLiteral("select a.*, b.ime_vid from pl_mat1 a"),
                                QStringLiteral("left outer join pl_mat3 b on (b.kn_cli_vid=a.kn_cli_vid)"),
                                QStringLiteral("where a.vrska2=:vrska2"), QStringLiteral("order by a.vid")});
    Qpl_mat1.setUpdatingTable(QStringLiteral("pl_mat1"));
    Qpl_mat1.setKeyFields(QStringLiteral("idpl_mat1"));
    // The plata5 row is the master, so the list follows its vrska2 and holds the entries of that
    // one row.
    Qpl_mat1.setMasterSource(&DQplata5);
    Qpl_mat1.setWriteRule([this] { return payrollRule(); });
    // An entry takes its identity from the plata5 row it hangs on, including vrska2, by which the
    // query finds it again. Quantities, price and amounts start at 0 and not at null.
    Qpl_mat1.onNewRecord = [this](Dataset& ds) {
        if (!hasRows(Qplata5))
            return;
        const Dataset& p5 = Qplata5;
        for (const char* name : {"knig", "godina", "client", "sifra"})
            F(ds, name)->setAsInteger(F(p5, name)->asInteger());
        for (const char* name : {"vrska", "csifra", "vrska2", "mes", "kroz"})
            F(ds, name)->setAsString(F(p5, name)->asString());
        for (const char* name : {"den", "cas", "pobod"})
            F(ds, name)->setAsInteger(0);
        for (const char* name : {"kol", "cena", "iznos", "efikasnost", "dnev_norma"})
            F(ds, name)->setAsCurrency(Currency());
    };
    Qpl_mat1.addDataField(QStringLiteral("vid"), FieldType::Integer)->onChange = [this](Field& f) {
        Dataset& ds = *f.dataset();
        // Several fields come back as one list in the order they are named, so the indexes 0 to 4
        // below have to follow any change to that string.
        const QVariant kind = Qpl_mat3.isActive() ? Qpl_mat3.lookup(QStringLiteral("vid"), f.asInteger(),
                                                                    QStringLiteral("cena;em;ime_vid;pobod;dnev_norma"))
                                                  : QVariant();
        if (kind.isValid()) {
            const QVariantList v = kind.toList();
            // The price, unit, name and norm are copied into the entry, so a later price change in
            // the kind does not by itself alter it. Setting cena may already work out an amount
            // under the previous pobod; beforePost does it again with the right one.
            F(ds, "cena")->setAsCurrency(Currency::fromString(v.at(0).toString()));
            setText(ds, "em", v.at(1).toString());
            setText(ds, "ime_vid", v.at(2).toString());
            setInt(ds, "pobod", v.at(3).toInt());
            F(ds, "dnev_norma")->setAsCurrency(Currency::fromString(v.at(4).toString()));
            setText(ds, "kn_cli_vid", m_shell.scope().kn_cli_pl() + u'#' + f.asString());
        } else {
            // An unknown kind clears the price and the norm, so the entry does not go on with
            // those of the kind chosen before.
            F(ds, "cena")->setAsCurrency(Currency());
            setText(ds, "em", QString());
            setText(ds, "ime_vid", QString());
            F(ds, "dnev_norma")->setAsCurrency(Currency());
            setInt(ds, "pobod", 0);
        }
    };
    // A day is taken as 8 hours, so 5 days give 40. Setting cas runs its own handler, which prices
    // entries with pobod 1. The hours can still be changed by hand afterwards, until den changes
    // again.
    Qpl_mat1.addDataField(QStringLiteral("den"), FieldType::Integer)->onChange = [](Field& f) {
        setInt(*f.dataset(), "cas", f.asInteger() * 8);
    };
    Qpl_mat1.addDataField(QStringLiteral("cas"), FieldType::Integer)->onChange = [this](Field& f) {
        if (F(*f.dataset(), "pobod")->asInteger() == 1)
            pointEntryAmount();
    };
    Qpl_mat1.addDataField(QStringLiteral("kol"), FieldType::Currency)->onChange = [this](Field& f) {
        Dataset& ds = *f.dataset();
        // Entries with a pobod other than 0 are not priced by quantity, so kol leaves their amount
        // alone.
        if (F(ds, "pobod")->asInteger() != 0)
            return;
        putChanged(ds, "iznos", unitAmount(amount(ds, "cena"), amount(ds, "kol")));
        entryEfficiency(ds);
    };
    Qpl_mat1.addDataField(QStringLiteral("cena"), FieldType::Currency)->onChange = [](Field& f) {
        Dataset& ds = *f.dataset();
        if (F(ds, "pobod")->asInteger() == 0)
            putChanged(ds, "iznos", unitAmount(amount(ds, "cena"), amount(ds, "kol")));
    };
    Qpl_mat1.beforeInsert = [this](Dataset& ds) { pieceRateGuard(ds); };
    Qpl_mat1.beforeEdit = [this](Dataset& ds) { pieceRateGuard(ds); };
    Qpl_mat1.beforeDelete = [this](Dataset& ds) {
        // The month is checked before the delete as well: if it were missing only in
        // pieceRateTotals, the entry would already be gone and the totals would still include it.
        pieceRateGuard(ds);
        (void)requireMonth();   // the totals that follow need the month's hours
    };
    Qpl_mat1.beforePost = [this](Dataset& ds) {
        (void)requireMonth();
        if (F(ds, "pobod")->asInteger() != 0)
            return;
        // Worked out once more at the save because the handlers leave gaps: choosing a kind sets
        // cena before pobod, and a change of den alone does not renew the efficiency.
        putChanged(ds, "iznos", unitAmount(amount(ds, "cena"), amount(ds, "kol")));
        entryEfficiency(ds);
    };
    Qpl_mat1.afterPost = [this](Dataset&) { pieceRateTotals(); };
    Qpl_mat1.afterDelete = [this](Dataset&) { pieceRateTotals(); };
}

// Entries of a locked month or year are refused like the month's rows.
void Dm2Payroll::pieceRateGuard(Dataset& ds)
{
    if (yearGuard(ds))
        payrollGuard(ds);
}

void Dm2Payroll::entryEfficiency(Dataset& ds)
{
    putChanged(ds, "efikasnost", efficiency(amount(ds, "kol"), amount(ds, "dnev_norma"), F(ds, "den")->asInteger()));
}

// Prices an entry by its hours, from the employee's points, the point value and the month's hours.
// It works on the current entry and only while that is in edit.
void Dm2Payroll::pointEntryAmount()
{
    Dataset& ds = Qpl_mat1;
    if (!editing(ds))
        return;
    const MonthParams m = requireMonth();
    const Employee e = employee(F(ds, "csifra")->asString());
    // The namespace is needed in the call: this method has the same name as the free function and
    // would hide it.
    putChanged(ds, "iznos",
               payroll::pointEntryAmount(F(ds, "cas")->asInteger(), pointValue(e, header()), e.bod, m.casovi));
}

// Adds up the entries of the current plata5 row and saves the totals into it. After the last entry
// is deleted the list is empty and the row is still written, so old totals do not stay behind.
void Dm2Payroll::pieceRateTotals()
{
    if (!hasRows(Qplata5) || !Qpl_mat1.isActive())
        return;
    const MonthParams m = requireMonth();
    const Dataset& q = Qpl_mat1;
    // Field positions are looked up once, and the rows are read by index below. The cursor of
    // Qpl_mat1 stays on the operator's entry.
    const int den = F(q, "den")->index(), cas = F(q, "cas")->index(), kol = F(q, "kol")->index(),
              iznos = F(q, "iznos")->index(), ef = F(q, "efikasnost")->index(), em = F(q, "em")->index(),
              pobod = F(q, "pobod")->index();
    std::vector<PieceEntry> entries;
    for (int r = 0; r < q.rowCount(); ++r) {
        PieceEntry x;
        x.den = q.valueAt(r, den).toInt();
        x.cas = q.valueAt(r, cas).toInt();
        x.kol = q.currencyAt(r, kol);
        x.iznos = q.currencyAt(r, iznos);
        x.efikasnost = q.currencyAt(r, ef);
        x.em = q.valueAt(r, em).toString();
        x.pobod = q.valueAt(r, pobod).toInt() == 1;
        entries.push_back(x);
    }
    const PieceTotals t = pieceTotals(entries, m.casovi);
    // The totals are saved past plata5BeforePost and past the push into the pay row. The previous
    // value is put back, not plain false, so a caller that had already set the flag keeps it.
    const bool was = plata5stop;
    plata5stop = true;
    const auto restore = qScopeGuard([this, was] { plata5stop = was; });
    Dataset& p5 = Qplata5;
    if (!startEdit(p5))
        return;
    putChanged(p5, "mcas", t.mcas);
    putChanged(p5, "miznos", t.miznos);
    putChanged(p5, "mefikasnost", t.mefikasnost);
    putChanged(p5, "m3", t.m3);
    p5.post();
}

// Adds an entry for a kind of work. It returns false when there is no plata5 row, when the list
// already has that kind, or when the insert is refused, so through here a kind appears once per
// row.
bool Dm2Payroll::addEntry(int vid)
{
    Dataset& q = Qpl_mat1;
    if (!hasRows(Qplata5) || !q.isActive() || q.lookup(QStringLiteral("vid"), vid, QStringLiteral("vid")).isValid())
        return false;
    q.append();
    if (q.lastOperationAborted())
        return false;
    // Setting vid fills in the price, and the save needs the month's parameters, so either can
    // throw. The half-filled entry is cancelled first, so the dataset is not left in insert, and
    // the error goes on to the caller.
    try {
        F(q, "vid")->setAsInteger(vid);
        q.post();
    } catch (...) {
        q.cancel();
        throw;
    }
    return true;
}

// Finishes work on the entries: the current one is saved and, for an employee with ucinok 1, the
// totals become the regular hours and amount of the plata5 row. A closed month is left alone.
void Dm2Payroll::closeEntries()
{
    if (!hasRows(Qplata5) || (hasRows(Qplata1) && F(Qplata1, "zakl")->asInteger() == 1))
        return;
    // Saving the entry even when it was not in edit reruns its rules and, through afterPost,
    // pieceRateTotals, so mcas and miznos are fresh when they are read below.
    Dataset& q = Qpl_mat1;
    if (hasRows(q) && startEdit(q))
        q.post();
    Dataset& p5 = Qplata5;
    if (F(p5, "ucinok")->asInteger() != 1)
        return;
    const Currency mcas = amount(p5, "mcas"), miznos = amount(p5, "miznos");
    // When the row already holds these figures there is nothing to save, and closing twice costs
    // no second write.
    if (amount(p5, "cas0") == mcas && amount(p5, "izn0") == miznos)
        return;
    // Saved as the totals are: the row's spreading would put its pay row's
    // net back into izn0.
    const bool was = plata5stop;
    plata5stop = true;
    const auto restore = qScopeGuard([this, was] { plata5stop = was; });
    if (!startEdit(p5))
        return;
    // mcas of 168 and miznos of 21000 become cas0 168 and izn0 21000. The change handler of cas0
    // does not touch izn0 here, because Qplata5iznosodcas returns for a ucinok other than 0.
    putChanged(p5, "cas0", mcas);
    putChanged(p5, "izn0", miznos);
    p5.post();
}

} // namespace kovra::payroll
