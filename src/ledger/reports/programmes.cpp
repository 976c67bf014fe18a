// The programme reports of the ledger window: the lines of one programme or
// subprogramme, their sums per account and per synthetic account, and the
// sums of every programme and subprogramme of the period. Names are read per
// summed row; lines without a programme are in no "all programmes" row.

#include "ledger/reports/trialbalance.h"

namespace kovra::ledger {

using data::Query;

namespace {

// Subquery for an account's name in the chart :kn_kgr; %1 takes the column that holds the account.
// A statement that includes it must have kn_kgr bound before it is opened.
const QString AccountName =
    QStringLiteral("(select b.konto_ime from konta b where (b.kn_kgr=:kn_kgr) and (b.konto=%1) limit 1) as konto_ime");

// Filter shared by the line listing and the sums, so both cover the same lines for the same
// parameters. With `sub` it also names :jpgr, and that is how openProgrammeReport finds out that a
// subprogramme must be bound.
QString linesOf(bool sub)
{
    return sub ? QStringLiteral("where (a.kcg=:kcg) and (a.jgr=:jgr) and (a.jpgr=:jpgr) and (a.data>=:d1) and (a.data<=:d2)")
               : QStringLiteral("where (a.kcg=:kcg) and (a.jgr=:jgr) and (a.data>=:d1) and (a.data<=:d2)");
}

// Lists single lines. Without `sub` the lines of several subprogrammes can be mixed, so jpgr is
// selected too. idgkniga ends the order so that lines of one account and date keep a fixed
// sequence.
QStringList analyticSql(bool sub)
{
    return {QStringLiteral("select a.konto, %1, a.firma,").arg(AccountName.arg(QStringLiteral("a.konto"))),
            QStringLiteral(" (select c.fir_ime from firmi c where (c.cfirma=a.cfirma) limit 1) as fir_ime,"),
            sub ? QStringLiteral(" a.nalog, a.data, a.opis, a.dolguva, a.pobaruva from gkniga a")
                : QStringLiteral(" a.nalog, a.data, a.opis, a.dolguva, a.pobaruva, a.jpgr from gkniga a"),
            linesOf(sub), QStringLiteral("order by a.konto, a.data, a.idgkniga")};
}

// Sums per `key` (an expression of the line, named `as`).
QStringList sumsSql(bool sub, const QString& key, const QString& as)
{
    // The inner select groups the lines and the outer one adds the name and balance. With key
    // left(a.konto,3) named sint, lines on 1200 and 1201 add up to one row 120.
    return {QStringLiteral("select x.%1, %2, x.dolguva, x.pobaruva, x.dolguva-x.pobaruva as saldo from (")
                .arg(as, AccountName.arg(QStringLiteral("x.") + as)),
            QStringLiteral("select %1 as %2, sum(a.dolguva) as dolguva, sum(a.pobaruva) as pobaruva from gkniga a")
                .arg(key, as),
            linesOf(sub), QStringLiteral("group by %1) x").arg(key), QStringLiteral("order by x.%1").arg(as)};
}

// The test jgr>'' drops empty and null programme codes alike, because a comparison with null is
// not true.
const QString PeriodWithProgramme =
    QStringLiteral("where (a.kcg=:kcg) and (a.jgr>'') and (a.data>=:d1) and (a.data<=:d2)");

QStringList allProgrammesSql()
{
    return {QStringLiteral("select x.jgr, (select p.opisprog from javprog p where (p.knig=:knig) and (p.jgr=x.jgr) limit 1)"
                           " as opisprog, x.dolguva, x.pobaruva, x.dolguva-x.pobaruva as saldo from ("),
            QStringLiteral("select a.jgr, sum(a.dolguva) as dolguva, sum(a.pobaruva) as pobaruva from gkniga a"),
            PeriodWithProgramme, QStringLiteral("group by a.jgr) x"), QStringLiteral("order by x.jgr")};
}

QStringList allSubprogrammesSql()
{
    // Grouping and name lookup both use programme and subprogramme together, so a subprogramme
    // code 01 under two programmes gives two rows, each with its own name.
    return {QStringLiteral("select x.jgr, x.jpgr,"
                           " (select p.opisprog from javprog p where (p.knig=:knig) and (p.jgr=x.jgr) limit 1) as opisprog,"),
            QStringLiteral(" (select s.opispodprog from javpprog s where (s.knig=:knig) and (s.jgr=x.jgr)"
                           " and (s.jpgr=x.jpgr) limit 1) as opispodprg,"),
            QStringLiteral(" x.dolguva, x.pobaruva, x.dolguva-x.pobaruva as saldo from ("),
            QStringLiteral("select a.jgr, a.jpgr, sum(a.dolguva) as dolguva, sum(a.pobaruva) as pobaruva from gkniga a"),
            PeriodWithProgramme, QStringLiteral("group by a.jgr, a.jpgr) x"), QStringLiteral("order by x.jgr, x.jpgr")};
}

// kluc is the key by which locateStandard finds the report's standards row; it is also handed back
// to the caller with the layout and title.
struct Def {
    int kluc;
    const char* layout;
    const char* title;
};

// Per kind, in the enum's order.
const Def kDefs[] = {
    {51, "frxRQjpan", "Аналитички преглед за програма"},
    {52, "frxRQjpkon", "Кумулатив по конта за програма"},
    {53, "frxRQjpsin", "Кумулатив по синтетики за програма"},
    {54, "frxRQJPprog", "Кумулатив по програми"},
    {57, "frxQjppan", "Аналитички преглед за подпрограма"},
    {58, "frxRQjppkon", "Кумулатив по конта за подпрограма"},
    {59, "frxRQjppsin", "Кумулатив по синтетики за подпрограма"},
    {60, "frxRQJPpprog", "Кумулатив по програми и подпрограми"},
};

} // namespace

void Dm1Reports::setUpProgrammeReports(data::Connection& conn)
{
    // The statements are fixed here once; openProgrammeReport later changes only their parameters.
    struct Setup {
        Query* q;
        const char* name;
        QStringList sql;
    };
    const QString sint = QStringLiteral("left(a.konto,3)");
    for (const Setup& s : {Setup{&Qjpan, "Qjpan", analyticSql(false)},
                           Setup{&Qjpkon, "Qjpkon", sumsSql(false, QStringLiteral("a.konto"), QStringLiteral("konto"))},
                           Setup{&Qjpsin, "Qjpsin", sumsSql(false, sint, QStringLiteral("sint"))},
                           Setup{&QJPprog, "QJPprog", allProgrammesSql()},
                           Setup{&Qjppan, "Qjppan", analyticSql(true)},
                           Setup{&Qjppkon, "Qjppkon", sumsSql(true, QStringLiteral("a.konto"), QStringLiteral("konto"))},
                           Setup{&Qjppsin, "Qjppsin", sumsSql(true, sint, QStringLiteral("sint"))},
                           Setup{&Qprpod, "Qprpod", allSubprogrammesSql()}}) {
        s.q->setObjectName(QLatin1String(s.name));
        s.q->setConnection(&conn);
        s.q->setReadOnly(true);
        s.q->setSql(s.sql);
    }
}

ProgrammeReport Dm1Reports::openProgrammeReport(ProgrammeReportKind kind, const data::Session& session,
                                                const ReportContext& ctx, const QString& jgr, const QString& jpgr)
{
    // The kind's number indexes this array and kDefs alike, so a new kind must take the same
    // position in both and in the enum.
    Query* const sets[] = {&Qjpan, &Qjpkon, &Qjpsin, &QJPprog, &Qjppan, &Qjppkon, &Qjppsin, &Qprpod};
    const int k = int(kind);
    Query& q = *sets[k];
    q.close();
    q.setParam(QStringLiteral("kcg"), ctx.i_kcg);
    q.setParam(QStringLiteral("d1"), ctx.i_oddata);
    q.setParam(QStringLiteral("d2"), ctx.i_dodata);
    // The statements differ in their parameters, so the optional ones are bound only where found:
    // Qjpan has no knig, and QJPprog has neither jgr nor kn_kgr.
    if (q.findParam(QStringLiteral("jgr")))
        q.setParam(QStringLiteral("jgr"), jgr);
    if (q.findParam(QStringLiteral("jpgr")))
        q.setParam(QStringLiteral("jpgr"), jpgr);
    if (q.findParam(QStringLiteral("kn_kgr")))
        q.setParam(QStringLiteral("kn_kgr"), session.kn_kgr());
    if (q.findParam(QStringLiteral("knig")))
        q.setParam(QStringLiteral("knig"), session.knig);
    q.open();
    // Moves the standards cursor to this report's row, so that standardText afterwards reads the
    // marks meant for it.
    locateStandard(session, kDefs[k].kluc);
    // The result points at a member query, so opening the same kind again replaces the rows seen
    // through an earlier result.
    return {&q, kDefs[k].kluc, QLatin1String(kDefs[k].layout), QString::fromUtf8(kDefs[k].title)};
}

} // namespace kovra::ledger
