// The later payroll window's reviews and table commands: the month's
// cumulative review (totals, hours and gross per working-time type,
// deductions per creditor), the list of employee rows by business unit, the
// flags of the working-time types, the deletion of chosen employee rows and
// the client's option of one net line per employee.

#include "data/fields.h"
#include "data/transaction.h"
#include "payroll/dm2_later.h"
#include "shell/clients.h"
#include "shell/dm1shell.h"

#include <algorithm>

namespace kovra::payroll {

using data::Dataset;
using data::F;
using data::FieldType;
using data::hasRows;
using data::Query;

// Runs before any review is opened: openCumulative and openList only bind parameters, so the SQL
// text, the lookups and the calculated field must already be in place.
void Dm2LaterPayroll::setUpViews()
{
    for (Query* q : {&Qkumulativn1, &Qkumulativn2, &Qkumulativn3, &Qlistan1}) {
        q->setConnection(&m_conn);
        q->setReadOnly(true);
    }
    // The allowances view names each period's employee.
    for (const char* name : {"ime", "prezime"})
        Qplatan3ef2.addLookupField(QLatin1String(name), FieldType::String, 40, QStringLiteral("sifra"), &m_payroll.Qpl_rab,
                                   QStringLiteral("sifra"), QLatin1String(name));

    Qkumulativn1.setObjectName(QStringLiteral("Qkumulativn1"));
    // With no group by, this returns one row even for a month without employees: kolku is then 0
    // and the sums are null.
    Qkumulativn1.setSql(QStringList{
        QStringLiteral("select count(1) as kolku, sum(st_den) as st_den, sum(casovi) as casovi, sum(casbol) as casbol,"
                       " sum(casdrug) as casdrug, sum(bruto) as bruto, sum(brutopres) as brutopres,"
                       " sum(pio+dpio) as pio12, sum(fzo+dfzo) as fzo12, sum(pvrd+dpovrd) as pvrd12,"
                       " sum(vrab+dvrab) as vrab12, sum(oslob) as oslob, sum(pdn) as pdn, sum(neto) as neto,"
                       " sum(odbitok) as odbitok, sum(netoefekt) as netoefekt from platan2"),
        QStringLiteral("where vrska=:vrska")});

    Qkumulativn2.setObjectName(QStringLiteral("Qkumulativn2"));
    // The type list is joined on knig inside the left join, so a working-time type missing from it
    // keeps its hours and gross, just with no opis. The max() picks one opis per group, since the
    // grouping is by stip and tiprcas alone.
    Qkumulativn2.setSql(QStringList{
        QStringLiteral("select a.stip, a.tiprcas, max(b.opis) as opis, count(1) as kolku, sum(a.denovi) as denovi,"
                       " sum(a.casovi) as casovi, sum(a.brutopres) as brutopres, sum(a.bruto) as bruto from platan3 a"),
        QStringLiteral("left outer join pln_tiprabcas b on (b.knig=:knig) and (b.stip=a.stip) and (b.tiprcas=a.tiprcas)"),
        QStringLiteral("where (a.vrska=:vrska) and (a.stip in ('1','2','3'))"), QStringLiteral("group by a.stip, a.tiprcas"),
        QStringLiteral("order by a.stip, a.tiprcas")});
    Qkumulativn2.addCalculatedField(QStringLiteral("vid"), FieldType::String, 40);
    Qkumulativn2.onCalcFields = [](Dataset& ds) {
        const QString stip = F(ds, "stip")->asString();
        // The last label is the fallback, yet it can only mean stip 3, because the where clause
        // lets in 1, 2 and 3.
        F(ds, "vid")->setAsString(stip == u"1"   ? QStringLiteral("Ефективна работа")
                                  : stip == u"2" ? QStringLiteral("Надоместок на плата")
                                                 : QStringLiteral("Плаќање од друг орган"));
    };

    Qkumulativn3.setObjectName(QStringLiteral("Qkumulativn3"));
    // The deduction's head must exist for its lines to be summed, while a creditor missing from
    // firmi still gets a row with an empty name.
    Qkumulativn3.setSql(QStringList{
        QStringLiteral("select k.firma, max(f.fir_ime) as fir_ime, count(1) as kolku, sum(d.iznos) as iznos"
                       " from pl_odbitok2 d"),
        QStringLiteral("join pl_odbitok1 k on (k.vrska2=d.vrska2)"),
        QStringLiteral("left outer join firmi f on (f.cfirma=k.cfirma)"), QStringLiteral("where d.vrska=:vrska"),
        QStringLiteral("group by k.firma"), QStringLiteral("order by k.firma")});

    Qlistan1.setObjectName(QStringLiteral("Qlistan1"));
    // The unit comes from the employee's own record in pl_rab, as edin2, and the sorting follows
    // it. The kn_cli test sits in the join, so a row whose unit is not listed stays in the review.
    Qlistan1.setSql(QStringList{
        QStringLiteral("select a.*, b.ime, b.prezime, b.mbroj, b.edin as edin2, e.opis_edin from platan2 a"),
        QStringLiteral("left outer join pl_rab b on (b.csifra=a.csifra)"),
        QStringLiteral("left outer join edinici e on (e.kn_cli=:kn_cli) and (e.edin=b.edin)"),
        QStringLiteral("where a.vrska=:vrska"), QStringLiteral("order by b.edin, a.sifra")});
}

void Dm2LaterPayroll::openCumulative()
{
    // With no month selected the key is an empty string rather than the key of the month viewed
    // before.
    const QString vrska = hasRows(Qplatan1) ? F(Qplatan1, "vrska")->asString() : QString();
    data::reopen(Qkumulativn1, {{"vrska", vrska}});
    data::reopen(Qkumulativn2, {{"vrska", vrska}, {"knig", m_shell.scope().knig}});
    data::reopen(Qkumulativn3, {{"vrska", vrska}});
}

void Dm2LaterPayroll::openList()
{
    const QString vrska = hasRows(Qplatan1) ? F(Qplatan1, "vrska")->asString() : QString();
    data::reopen(Qlistan1, {{"vrska", vrska}, {"kn_cli", m_shell.scope().kn_cli()}});
}

void Dm2LaterPayroll::pickAllowance(int sifra)
{
    // Needs an open allowances query and at least one row in Qpln_rc2. An employee who already has
    // a period is only made current; otherwise a period is appended for him.
    if (!Qplatan3ef2.isActive() || !hasRows(Qpln_rc2))
        return;
    if (hasRows(Qplatan3ef2) && Qplatan3ef2.locate(QStringLiteral("sifra"), sifra))
        return;
    Qplatan3ef2.append();
    if (Qplatan3ef2.lastOperationAborted())
        return;
    F(Qplatan3ef2, "sifra")->setAsInteger(sifra);
    Qplatan3ef2.post();
    // A refused post would leave the half-filled new row in the dataset, so it is dropped.
    if (Qplatan3ef2.lastOperationAborted())
        Qplatan3ef2.cancel();
}

void Dm2LaterPayroll::flipTypeFlag(PeriodKind kind, const QString& flag)
{
    // The flag is used below as a field name, so just these two pass, and vostaz is refused for
    // other payers' periods.
    if (flag != u"vocas" && (flag != u"vostaz" || kind == PeriodKind::OtherPayer))
        return;
    Query& types = typesOf(kind);
    if (!hasRows(types))
        return;
    const QByteArray name = flag.toLatin1();
    // A value of 1 becomes 0, and whatever else the field holds becomes 1.
    data::putPosted(types, name.constData(), F(types, name.constData())->asInteger() == 1 ? 0 : 1);
}

int Dm2LaterPayroll::deleteEmployees(QList<int> sifras)
{
    if (!hasRows(Qplatan2) || (hasRows(Qplatan1) && F(Qplatan1, "zakl")->asInteger() != 0))
        return 0;
    // Without the right to the whole document the chosen list is ignored and replaced by the
    // current employee.
    if (!m_shell.wholeDocument() || sifras.isEmpty())
        sifras = {F(Qplatan2, "sifra")->asInteger()};
    std::sort(sifras.begin(), sifras.end());
    // Removing duplicates needs the sorted order: 7, 3, 7 becomes 3, 7, so no employee is tried
    // twice.
    sifras.erase(std::unique(sifras.begin(), sifras.end()), sifras.end());
    int deleted = 0;
    for (int sifra : sifras) {
        if (!Qplatan2.locate(QStringLiteral("sifra"), sifra))
            continue;
        locateEmployee(sifra);
        // A number with no row in the month is passed over, but the first deletion that fails ends
        // the run; the result counts those done before it.
        if (!deleteEmployee())
            break;
        ++deleted;
    }
    return deleted;
}

void Dm2LaterPayroll::setNetPerEmployee(bool on)
{
    Dataset& c = m_clients.Qclients;
    const int client = m_shell.scope().client;
    // Nothing is written when the client cannot be found or rab_fir already holds the wanted
    // value. The locate runs only if another client is current.
    if (!hasRows(c) || (F(c, "client")->asInteger() != client && !c.locate(QStringLiteral("client"), client))
        || F(c, "rab_fir")->asInteger() == (on ? 1 : 0))
        return;
    try {
        data::runTransaction(m_conn, [&](data::Connection& tx) {
            data::guardWrite(tx, laterRule(data::WriteScope::Any));
            if (data::put(c, "rab_fir", on ? 1 : 0))
                c.post();
        });
    } catch (...) {
        // The dataset must not stay in edit with a value the failed transaction did not keep; the
        // caller still gets the exception.
        if (data::editing(c))
            c.cancel();
        throw;
    }
    // Closes an edit that the transaction left open without throwing.
    if (data::editing(c))
        c.cancel();
}

} // namespace kovra::payroll
