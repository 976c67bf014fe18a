/*
 * Turns a stored payroll into previewed ledger lines and hands finished lines to the posting
 * service. Sums are read per owner flag, and per business unit where that is chosen; each amount
 * then goes with a code such as BT, NT or PD to knizipl, which finds the account in the scheme and
 * appends a line or skips it. The preview carries state between these calls: the owners flag,
 * scheme, suffix and voucher apply to lines added after they are set. A declaration debits gross
 * against net, tax and contributions, while a statement debits pay-out, tax and contributions
 * against account 1000.
 */
#include "payroll/payroll_posting.h"

#include "ledger/posting/scheme.h"

#include <QHash>

#include <algorithm>
#include <array>

namespace kovra::payroll {

using core::Currency;

namespace {

// These two codes are account numbers themselves, so they bypass the scheme, the suffix and the
// owners' lower case. They are also exempt from the zero-amount check in knizipl, which
// statement() relies on for its bank line.
bool literalAccount(const QString& code)
{
    return code == QLatin1String("1000") || code == QLatin1String("2200");
}

// The obligation is compared as trimmed text, so " 123 " matches "123" but "0123" does not. An
// empty obligation matches none of the codes used here.
bool isObligation(const QString& obvrska, std::initializer_list<const char*> codes)
{
    for (const char* c : codes)
        if (obvrska.trimmed() == QLatin1String(c))
            return true;
    return false;
}

// One employee row's net and pay-out with the employee's partner.
struct EmployeeNet {
    QString edin;
    bool owners = false;
    int firma = 0;
    // The declaration credits one of the two, depending on whether deductions are posted with it;
    // the statement debits payOut.
    Currency net, payOut;   // before and after deductions
};

// The sums of a group of employee rows (a business unit, the owners or the
// others): gross, net before and after deductions, tax, the contributions.
struct Sums {
    QString edin;
    bool owners = false;
    Currency gross, net, payOut, tax, pio12, zd12, dz12, vr12;
};

// The rows of a query selecting unit, owner flag and the eight sums.
std::vector<Sums> sumsOf(data::Connection& conn, const data::Sql& sql)
{
    // Columns are read by position: 0 is the unit, 1 the owner flag and 2 to 9 the amounts. A
    // query passed in must select them in exactly the order of the pointer array below, or amounts
    // land under the wrong code without any error.
    auto rs = conn.query(sql);
    std::vector<Sums> out;
    while (rs.next()) {
        Sums s;
        s.edin = rs.text(0);
        s.owners = rs.value(1).toInt() == 1;
        Currency* f[] = {&s.gross, &s.net, &s.payOut, &s.tax, &s.pio12, &s.zd12, &s.dz12, &s.vr12};
        for (int i = 0; i < 8; ++i)
            *f[i] = rs.amount(2 + i);
        out.push_back(s);
    }
    return out;
}

// The rows of a query selecting unit, owner flag, partner, net and pay-out.
std::vector<EmployeeNet> employeesOf(data::Connection& conn, const data::Sql& sql)
{
    // Also positional: unit, owner flag, partner, net before deductions, net after them.
    auto rs = conn.query(sql);
    std::vector<EmployeeNet> out;
    while (rs.next())
        out.push_back({rs.text(0), rs.value(1).toInt() == 1, rs.value(2).toInt(), rs.amount(3), rs.amount(4)});
    return out;
}

QString kindsList()
{
    // The result is pasted into SQL text as a quoted list, 'DOOEL','TP' and so on, so a kind
    // containing a quote would break the statement.
    return QStringLiteral("'") + payrollSchemeKinds().join(QStringLiteral("','")) + QStringLiteral("'");
}

} // namespace

// The order matters as well as the content: load() sorts the scheme rows by it, and find() takes
// the first match. A code present under both DOOEL and NP therefore resolves to the DOOEL row.
QStringList payrollSchemeKinds()
{
    return {QStringLiteral("DOOEL"), QStringLiteral("TP"), QStringLiteral("DOOEL123"), QStringLiteral("NP"),
            QStringLiteral("NP123")};
}

// The comparison is case-sensitive, which keeps the owners' "nt" apart from "NT". The pointer
// refers into rows, so it must not be kept across a change or replacement of the scheme.
const PayrollScheme::Row* PayrollScheme::find(const QString& code) const
{
    for (const Row& r : rows)
        if (r.mag2 == code)
            return &r;
    return nullptr;
}

PayrollScheme PayrollScheme::load(data::Connection& conn, int knig)
{
    PayrollScheme s;
    // The single arg() call fills both %1 places, the filter and the field() sort. Within a kind,
    // red and then idak2 decide which duplicate comes first and so wins in find().
    auto rs = conn.query(data::Sql(QStringLiteral("select vidkn, mag2, konto from ak2 where knig=? and vidkn in (%1)"
                                                  " order by field(vidkn, %1), red, idak2")
                                       .arg(kindsList()),
                                   {knig}));
    // Trimming makes an account of blanks count as empty, which emptyAccount() and account() both
    // treat as "do not post".
    while (rs.next())
        s.rows.push_back({rs.text(0), rs.text(1), rs.text(2).trimmed()});
    return s;
}

// Chooses which variant of the scheme codes applies. A client marked NP gets "4" for obligation
// 123 or 223 and "3" for others; a client not so marked gets "4" for 223, "2" for 123 and no
// suffix otherwise. The combined test has to come first, since an NP client with 123 would
// otherwise stop at "3".
QString schemeSuffix(const QString& grkplus, const QString& obvrska)
{
    const bool np = grkplus.trimmed().toUpper() == QLatin1String("NP");
    if ((np && isObligation(obvrska, {"123", "223"})) || isObligation(obvrska, {"223"}))
        return QStringLiteral("4");
    if (np)
        return QStringLiteral("3");
    if (isObligation(obvrska, {"123"}))
        return QStringLiteral("2");
    return {};
}

PayrollPreview::PayrollPreview(PayrollScheme scheme, QString suffix, QString nalog, QDate data)
    : m_scheme(std::move(scheme)), m_suffix(std::move(suffix)), m_nalog(std::move(nalog)), m_data(data)
{
}

// Lines copy the number and date when they are added, so those already in the preview keep the
// voucher they were made with.
void PayrollPreview::setVoucher(const QString& nalog, QDate data)
{
    m_nalog = nalog;
    m_data = data;
}

// Accounts are resolved as each line is added, so a new scheme or suffix leaves existing lines
// unchanged.
void PayrollPreview::setScheme(PayrollScheme scheme, QString suffix)
{
    m_scheme = std::move(scheme);
    m_suffix = std::move(suffix);
}

// Moves the last line to the given index and shifts the lines between one place down, keeping
// their order: with A, B, C, D and index 1 the result is A, D, B, C. An empty preview or an index
// past the end changes nothing.
void PayrollPreview::moveLastTo(size_t index)
{
    if (m_lines.empty() || index >= m_lines.size())
        return;
    std::rotate(m_lines.begin() + qsizetype(index), m_lines.end() - 1, m_lines.end());
}

// Owners' rows are stored in the same scheme under lower-case codes, so the flag must be set to
// the group being posted before a code is looked up.
QString PayrollPreview::cased(const QString& code) const
{
    return owners ? code.toLower() : code.toUpper();
}

// True when the row exists with a blank account; a missing row gives false. It looks at the code
// without suffix, and account() also gives up on a blank unsuffixed row, so a true result here
// means that knizipl adds no line for that code.
bool PayrollPreview::emptyAccount(const QString& code) const
{
    const PayrollScheme::Row* row = m_scheme.find(cased(code));
    return row && row->konto.isEmpty();
}

// Resolves a code to an account, or to an empty string when nothing should be posted. The
// unsuffixed row must exist and have an account even when a suffix is in force.
QString PayrollPreview::account(const QString& code) const
{
    if (literalAccount(code))
        return code;
    const QString c = cased(code);
    const PayrollScheme::Row* row = m_scheme.find(c);
    if (!row || row->konto.isEmpty())
        return {};
    if (m_suffix.isEmpty())
        return row->konto;
    // A row for the suffixed code wins, even with a blank account, which then suppresses the line.
    // Without such a row the plain account gets a "1" appended whatever the suffix is: with suffix
    // "2" and NT on 2400, an NT2 row on 2450 gives 2450, and no NT2 row gives 24001.
    if (const PayrollScheme::Row* own = m_scheme.find(c + m_suffix))
        return own->konto;
    return row->konto + QLatin1Char('1');
}

// Appends one line and returns true, or returns false and leaves the preview as it was. Callers
// here pass a debit or a credit and leave the other at zero, so the sum tests the amount in use; a
// zero or negative amount is skipped unless the account is literal.
bool PayrollPreview::knizipl(const QString& code, int firma, const QString& opis, Currency debit, Currency credit,
                             const QString& key, const QString& note, const QString& edin, const QString& keySuffix)
{
    if (!literalAccount(code) && debit + credit <= Currency())
        return false;
    const QString konto = account(code);
    if (konto.isEmpty())
        return false;
    ledger::PreviewLine l;
    l.nalog = m_nalog;
    l.konto = konto;
    l.firma = firma;
    l.data = m_data;
    l.opis = opis;
    l.dolguva = debit;
    l.pobaruva = credit;
    // The suffix tells the two postings of one payroll apart: payroll 57 gives "57#P" on
    // declaration lines and "57#I" on statement lines.
    l.dokbroj1 = key + QLatin1Char('#') + keySuffix;
    l.zabeleska = note;
    l.edin = edin;
    l.cl = 1;
    m_lines.push_back(std::move(l));
    return true;
}

// ---------------------------------------------------------------- the payroll window's payroll

struct PayrollPosting::Header {
    QString nalog, nalogizvod, izvod, mes, kroz, obvrska;
    int godina = 0;
    QDate dataispl, dataizvod;
    QString grkplus, vid;
    bool poEdinici = false, rabFir = false, fl15 = false;
};

namespace {

// A group's sums: by owner flag its gross and pension include the
// beneficial-seniority amounts; by business unit they do not.
std::vector<Sums> payrollGroups(data::Connection& conn, const QString& vrska, bool perUnit)
{
    // Both variants must keep the column order of sumsOf(). The left join keeps pay rows whose
    // employee has no pl_rab row; coalesce counts those as non-owners with an empty unit. Without
    // units the constant '' leaves at most two groups, the others first and then the owners.
    const char* sql = perUnit
                          ? "select coalesce(r.edin,''), coalesce(r.sopstvenik,0)=1, sum(a.plata_vkup), sum(a.plataef1),"
                            " sum(a.zaisplata), sum(a.persdan), sum(a.pio1+a.pio2), sum(a.zdrav1+a.zdrav2),"
                            " sum(a.dzdrav1+a.dzdrav2), sum(a.nevrab1+a.nevrab2) from plata2 a"
                            " left join pl_rab r on r.csifra=a.csifra where a.vrska=? and a.sifra>0"
                            " group by 1, 2 order by 1, 2"
                          : "select '', coalesce(r.sopstvenik,0)=1, sum(a.plata_vkup+a.benstaz+a.benstaz2),"
                            " sum(a.plataef1), sum(a.zaisplata), sum(a.persdan), sum(a.pio1+a.pio2+a.benstaz+a.benstaz2),"
                            " sum(a.zdrav1+a.zdrav2), sum(a.dzdrav1+a.dzdrav2), sum(a.nevrab1+a.nevrab2) from plata2 a"
                            " left join pl_rab r on r.csifra=a.csifra where a.vrska=? and a.sifra>0"
                            " group by 1, 2 order by 1, 2";
    return sumsOf(conn, data::Sql(sql, {vrska}));
}

std::vector<EmployeeNet> payrollEmployees(data::Connection& conn, const QString& vrska)
{
    // Uses the same a.sifra>0 filter and the same coalesced unit and owner flag as the group
    // query, so that these rows can be matched to their group. An employee with several pay rows
    // gives one entry for each.
    return employeesOf(conn, data::Sql("select coalesce(r.edin,''), coalesce(r.sopstvenik,0)=1, coalesce(r.firma,0),"
                                       " a.plataef1, a.zaisplata from plata2 a left join pl_rab r on r.csifra=a.csifra"
                                       " where a.vrska=? and a.sifra>0 order by r.edin, a.sifra, a.brpri",
                                       {vrska}));
}

// Runs parallel to contributions(): the same index must mean the same amount in both, and the two
// must stay equally long because the loops run to the size of this list.
const QStringList kCredits{QStringLiteral("PD"), QStringLiteral("PI"), QStringLiteral("ZD"), QStringLiteral("DZ"),
                           QStringLiteral("VR")};

std::array<Currency, 5> contributions(const Sums& g)
{
    return {g.tax, g.pio12, g.zd12, g.dz12, g.vr12};
}

} // namespace

PayrollPosting::PayrollPosting(data::Connection& conn, data::Session session) : m_conn(conn), m_session(std::move(session))
{
}

// Returns nothing when this client has no such payroll. If the client's own row is not found, the
// payroll is still returned with the option flags false and grkplus and vid empty.
std::optional<PayrollPosting::Header> PayrollPosting::header(const QString& vrska)
{
    std::optional<Header> h;
    auto rs = m_conn.query(data::Sql("select nalog, nalogizvod, izvod, mes, kroz, obvrska, godina, dataispl, dataizvod"
                                     " from plata1 where vrska=? and knig=? and client=?",
                                     {vrska, m_session.knig, m_session.client}));
    while (rs.next()) {
        h.emplace();
        h->nalog = rs.text(0).trimmed();
        h->nalogizvod = rs.text(1).trimmed();
        h->izvod = rs.text(2);
        h->mes = rs.text(3);
        h->kroz = rs.text(4);
        h->obvrska = rs.text(5).trimmed();
        h->godina = rs.value(6).toInt();
        h->dataispl = rs.date(7);
        h->dataizvod = rs.date(8);
    }
    if (!h)
        return h;
    auto c = m_conn.query(data::Sql("select grkplus, vid, po_edinici, rab_fir, fl15 from clients where knig=? and client=?",
                                    {m_session.knig, m_session.client}));
    while (c.next()) {
        h->grkplus = c.text(0);
        h->vid = c.text(1).trimmed();
        h->poEdinici = c.value(2).toInt() == 1;
        h->rabFir = c.value(3).toInt() == 1;
        h->fl15 = c.value(4).toInt() == 1;
    }
    return h;
}

// Gives a preview with no lines and no voucher yet; declaration() and statement() set the voucher
// themselves. An unknown payroll gives an empty suffix.
PayrollPreview PayrollPosting::preview(const QString& vrska)
{
    const std::optional<Header> h = header(vrska);
    return PayrollPreview(PayrollScheme::load(m_conn, m_session.knig),
                          h ? schemeSuffix(h->grkplus, h->obvrska) : QString(), {}, {});
}

// Rebuilds the preview from nothing, so any statement lines have to be added after it. It returns
// false for an unknown payroll, with the preview already cleared.
bool PayrollPosting::declaration(PayrollPreview& p, const QString& vrska, const PayrollPostingChoices& choices)
{
    p.clear();
    const std::optional<Header> h = header(vrska);
    if (!h)
        return false;
    // The scheme is read again on each call, so accounts changed since preview() take effect.
    p.setScheme(PayrollScheme::load(m_conn, m_session.knig), schemeSuffix(h->grkplus, h->obvrska));
    p.setVoucher(h->nalog, h->dataispl);
    const QString opis = QStringLiteral("Декларација ") + h->mes + u'-' + QString::number(h->godina) + h->kroz + u' '
                         + h->obvrska + u' ' + h->vid;
    const QString mark = QStringLiteral("P");
    const bool perUnit = h->poEdinici && choices.perUnit;
    // With deductions posted here, NT is credited with the reduced pay-out and the 2200 lines
    // below carry the rest: a net of 30000 with 3000 withheld gives 27000 on NT and 3000 on 2200.
    const auto net = [&](Currency before, Currency after) { return choices.deductionsInDeclaration ? after : before; };
    const std::vector<EmployeeNet> employees = h->rabFir ? payrollEmployees(m_conn, vrska) : std::vector<EmployeeNet>{};
    for (const Sums& g : payrollGroups(m_conn, vrska, perUnit)) {
        p.owners = g.owners;
        const QString edin = perUnit ? g.edin : QString();
        // An owners' "nt" row without an account: their net stays out, and
        // the gross is taken less it.
        Currency gross = g.gross;
        // With gross 50000 and net 33000, BT is debited with 17000, the part left for tax and
        // contributions. The NT call further on then adds nothing, because its account is blank.
        if (g.owners && p.emptyAccount(QStringLiteral("NT")) && gross > Currency())
            gross -= g.net;
        p.knizipl(QStringLiteral("BT"), 0, opis, gross, {}, vrska, {}, edin, mark);
        if (h->rabFir) {
            // The list holds the employees of all groups, so each pass picks out its own by owner
            // flag and, when split, by unit. Without the owner test an employee would be posted
            // under both groups.
            for (const EmployeeNet& e : employees)
                if (e.owners == g.owners && (!perUnit || e.edin == g.edin))
                    p.knizipl(QStringLiteral("NT"), e.firma, opis, {}, net(e.net, e.payOut), vrska, {}, edin, mark);
        } else {
            p.knizipl(QStringLiteral("NT"), 0, opis, {}, net(g.net, g.payOut), vrska, {}, edin, mark);
        }
        const auto amounts = contributions(g);
        for (int i = 0; i < kCredits.size(); ++i)
            p.knizipl(kCredits[i], 0, opis, {}, amounts[size_t(i)], vrska, {}, edin, mark);
    }
    p.owners = false;
    if (choices.deductionsInDeclaration) {
        // One credit per partner, summed over the whole payroll. These lines carry no business
        // unit, even when the rest is split by unit.
        auto rs = m_conn.query(data::Sql("select k.firma, sum(d.iznos) from pl_odbitok2 d"
                                         " join pl_odbitok1 k on k.vrska2=d.vrska2"
                                         " where d.vrska=? and d.iznos>0 group by k.firma order by k.firma",
                                         {vrska}));
        while (rs.next())
            p.knizipl(QStringLiteral("2200"), rs.value(0).toInt(), opis, {}, rs.amount(1), vrska,
                      QStringLiteral("задршка"), {}, mark);
    }
    return true;
}

// Appends to what the preview already holds, unlike declaration(), so both can stand in one
// preview. Calling it twice adds the statement lines twice.
bool PayrollPosting::statement(PayrollPreview& p, const QString& vrska, const PayrollPostingChoices& choices)
{
    const std::optional<Header> h = header(vrska);
    if (!h)
        return false;
    p.setScheme(PayrollScheme::load(m_conn, m_session.knig), schemeSuffix(h->grkplus, h->obvrska));
    p.setVoucher(h->nalogizvod, h->dataizvod);
    const QString opis = h->izvod;
    const QString mark = QStringLiteral("I");
    // Marks where this statement's lines begin; both the bank total and the final position of the
    // bank line depend on it.
    const size_t first = p.lines().size();
    const bool perUnit = h->poEdinici && choices.perUnit;
    const std::vector<EmployeeNet> employees = h->rabFir ? payrollEmployees(m_conn, vrska) : std::vector<EmployeeNet>{};
    const QString payOut = QStringLiteral("за исплата");
    for (const Sums& g : payrollGroups(m_conn, vrska, perUnit)) {
        p.owners = g.owners;
        const QString edin = perUnit ? g.edin : QString();
        if (h->rabFir) {
            for (const EmployeeNet& e : employees)
                if (e.owners == g.owners && (!perUnit || e.edin == g.edin))
                    p.knizipl(QStringLiteral("NT"), e.firma, opis, e.payOut, {}, vrska, payOut, edin, mark);
        } else {
            p.knizipl(QStringLiteral("NT"), 0, opis, g.payOut, {}, vrska, payOut, edin, mark);
        }
        const auto amounts = contributions(g);
        for (int i = 0; i < kCredits.size(); ++i)
            p.knizipl(kCredits[i], 0, opis, amounts[size_t(i)], {}, vrska, {}, edin, mark);
    }
    // Deductions are not split by owner. Without this reset, a payroll whose last group was the
    // owners' would look up "nt" instead of "NT" for the lines below.
    p.owners = false;
    if (choices.deductionsInStatement) {
        // Two levels of detail: here one line per deduction, under the employee's partner and with
        // the deduction's description in the note; otherwise one sum per deduction number and
        // partner, under the deduction's own partner.
        if (h->rabFir && h->fl15) {
            auto rs = m_conn.query(data::Sql("select coalesce(r.firma,0), k.opis, k.fir_ime, d.iznos from pl_odbitok2 d"
                                             " join pl_odbitok1 k on k.vrska2=d.vrska2"
                                             " left join pl_rab r on r.csifra=d.csifra"
                                             " where d.vrska=? and d.iznos>0 order by d.sifra, k.broj",
                                             {vrska}));
            while (rs.next())
                p.knizipl(QStringLiteral("NT"), rs.value(0).toInt(), opis, rs.amount(3), {}, vrska,
                          rs.text(1) + u' ' + rs.text(2), {}, mark);
        } else {
            auto rs = m_conn.query(data::Sql("select k.firma, sum(d.iznos) from pl_odbitok2 d"
                                             " join pl_odbitok1 k on k.vrska2=d.vrska2"
                                             " where d.vrska=? and d.iznos>0 group by k.broj, k.firma order by k.broj",
                                             {vrska}));
            while (rs.next())
                p.knizipl(QStringLiteral("NT"), rs.value(0).toInt(), opis, rs.amount(1), {}, vrska,
                          QStringLiteral("задршка"), {}, mark);
        }
    }
    // The bank pays what the statement's lines owe.
    Currency paid;
    // Adding up the lines instead of the group sums leaves out whatever knizipl skipped, such as
    // an owners' net without an account. A pay-out of 27000 plus 3000 of deductions makes a bank
    // credit of 30000, before tax and contributions.
    for (size_t i = first; i < p.lines().size(); ++i)
        paid += p.lines()[i].dolguva;
    p.knizipl(QStringLiteral("1000"), 0, opis, {}, paid, vrska, {}, {}, mark);
    // Puts the bank line ahead of this statement's other lines. It counts on the bank line being
    // the last one, which holds even for a zero total because literal accounts are not skipped.
    p.moveLastTo(first);
    return true;
}

ledger::PostingResult PayrollPosting::transfer(const ledger::Preview& lines)
{
    return LaterPayrollPosting(m_conn, m_session).transfer(lines);
}

// ---------------------------------------------------------------- the later payroll's month

namespace {

// The order follows the fields filled by sumsOf(): gross, net, pay-out, tax, then four pairs of
// contributions.
constexpr const char* kSums =
    "sum(a.brutopres), sum(a.neto), sum(a.netoefekt), sum(a.pdn), sum(a.pio+a.dpio), sum(a.fzo+a.dfzo),"
    " sum(a.pvrd+a.dpovrd), sum(a.vrab+a.dvrab)";

std::vector<Sums> groupSums(data::Connection& conn, const QString& vrska, bool perUnit)
{
    const QString unit = perUnit ? QStringLiteral("a.edin") : QStringLiteral("''");
    return sumsOf(conn, data::Sql(QStringLiteral("select %1, coalesce(r.sopstvenik,0)=1 own, %2 from platan2 a"
                                                 " left join pl_rab r on r.csifra=a.csifra where a.vrska=?"
                                                 " group by 1, 2 order by 1, 2")
                                      .arg(unit, QLatin1String(kSums)),
                                  {vrska}));
}

std::vector<EmployeeNet> employeeNets(data::Connection& conn, const QString& vrska)
{
    return employeesOf(conn, data::Sql("select a.edin, coalesce(r.sopstvenik,0)=1, coalesce(r.firma,0), a.neto,"
                                       " a.netoefekt from platan2 a left join pl_rab r on r.csifra=a.csifra"
                                       " where a.vrska=? order by a.edin, a.sifra",
                                       {vrska}));
}

} // namespace

LaterPayrollPosting::LaterPayrollPosting(data::Connection& conn, data::Session session)
    : m_conn(conn), m_session(std::move(session))
{
}

// Builds the declaration lines in one call, with voucher and scheme given to the constructor. An
// unknown payroll yields a preview without lines, which transfer() refuses.
PayrollPreview LaterPayrollPosting::preview(const QString& vrska, const MonthPostingChoices& choices)
{
    QString nalog, mes, godina, kroz, obvrska;
    QDate data;
    bool found = false;
    {
        auto h = m_conn.query(data::Sql("select nalog, dataispl, mes, godina, kroz, obvrska from platan1 where vrska=?",
                                        {vrska}));
        while (h.next()) {
            found = true;
            nalog = h.text(0).trimmed();
            data = h.date(1);
            mes = h.text(2), godina = h.text(3), kroz = h.text(4), obvrska = h.text(5);
        }
    }
    if (!found)
        return PayrollPreview({}, {}, {}, {});
    QString grkplus, vid;
    bool poEdinici = false, perEmployee = false;
    {
        auto c = m_conn.query(data::Sql("select grkplus, vid, po_edinici, rab_fir from clients where knig=? and client=?",
                                        {m_session.knig, m_session.client}));
        while (c.next()) {
            grkplus = c.text(0);
            vid = c.text(1);
            poEdinici = c.value(2).toInt() == 1;
            perEmployee = c.value(3).toInt() == 1;
        }
    }
    PayrollPreview p(PayrollScheme::load(m_conn, m_session.knig), schemeSuffix(grkplus, obvrska), nalog, data);
    const QString opis = QStringLiteral("Декларација ") + mes + u'-' + godina + kroz + u' ' + obvrska + u' ' + vid;
    const QString key = vrska;
    const QString sfx = QStringLiteral("P");
    const bool perUnit = poEdinici && choices.perUnit;

    const std::vector<EmployeeNet> employees = perEmployee ? employeeNets(m_conn, vrska) : std::vector<EmployeeNet>{};
    for (const Sums& s : groupSums(m_conn, vrska, perUnit)) {
        p.owners = s.owners;
        const QString edin = perUnit ? s.edin : QString();
        // The same choice serves the group, the single employee and the owners' gross below, so
        // the amount taken off the gross is the one that NT would have been credited with.
        const auto net = [&](Currency before, Currency after) { return choices.deductions ? after : before; };
        // An owners' net row without an account: the owners' net is not
        // posted, and their gross is taken less it so the voucher balances.
        Currency gross = s.gross;
        if (s.owners && p.emptyAccount(QStringLiteral("NT")))
            gross -= net(s.net, s.payOut);
        p.knizipl(QStringLiteral("BT"), 0, opis, gross, {}, key, {}, edin, sfx);
        if (perEmployee) {
            for (const EmployeeNet& e : employees)
                if (e.owners == s.owners && (!perUnit || e.edin == s.edin))
                    p.knizipl(QStringLiteral("NT"), e.firma, opis, {}, net(e.net, e.payOut), key, {},
                              perUnit ? e.edin : QString(), sfx);
        } else {
            p.knizipl(QStringLiteral("NT"), 0, opis, {}, net(s.net, s.payOut), key, {}, edin, sfx);
        }
        const std::pair<const char*, Currency> credits[] = {
            {"PD", s.tax}, {"PI", s.pio12}, {"ZD", s.zd12}, {"DZ", s.dz12}, {"VR", s.vr12}};
        for (const auto& [code, amount] : credits)
            p.knizipl(QLatin1String(code), 0, opis, {}, amount, key, {}, edin, sfx);
    }
    // Returns the preview to upper-case codes, so lines a caller adds later do not resolve to the
    // owners' rows.
    p.owners = false;
    if (choices.deductions) {
        // The join to platan2 limits the sums to deductions whose employee has a row in this
        // payroll.
        auto rs = m_conn.query(data::Sql("select k.firma, sum(d.iznos) from pl_odbitok2 d"
                                         " join pl_odbitok1 k on k.vrska2=d.vrska2"
                                         " join platan2 a on a.vrska=d.vrska and a.csifra=d.csifra"
                                         " where d.vrska=? and d.iznos>0 group by k.firma order by k.firma",
                                         {vrska}));
        while (rs.next())
            p.knizipl(QStringLiteral("2200"), rs.value(0).toInt(), opis, {}, rs.amount(1), key,
                      QStringLiteral("задршка"), {}, sfx);
    }
    return p;
}

// The first line decides the voucher number and date for the whole set, so the lines passed should
// belong to one voucher. confirmedDifference goes to the posting service unchanged as the accepted
// difference.
ledger::PostingResult LaterPayrollPosting::transfer(const ledger::Preview& lines, std::optional<qint64> confirmedDifference)
{
    // The size test must stay first, since front() on an empty list is undefined. One line alone
    // is refused as well, as is a blank voucher number.
    if (lines.size() < 2 || lines.front().nalog.trimmed().isEmpty())
        throw ledger::PostingError(ledger::PostingError::Reason::NothingToPost, QStringLiteral("Nemas kontiranje"));
    ledger::PostingService service(m_conn, ledger::PostingScope::fromSession(m_session));
    ledger::PostingService::Options options;
    options.voucherDate = lines.front().data;
    options.acceptedDifference = confirmedDifference;
    return service.postIntoVoucher(lines.front().nalog.trimmed(), lines, options);
}

// Copies scheme rows from the template tenant for codes the tenant lacks and returns how many were
// added.
int LaterPayrollPosting::addDefaultSchemes()
{
    const PayrollScheme template_ = PayrollScheme::load(m_conn, ledger::SchemeStore::templateTenant());
    const PayrollScheme own = PayrollScheme::load(m_conn, m_session.knig);
    ledger::SchemeStore store(m_conn, m_session);
    // The defaults go in kind by kind: the plain kinds, then those of
    // obligation 123, then the owners' and the non-profit ones.
    const QStringList order{QStringLiteral("DOOEL"), QStringLiteral("DOOEL123"), QStringLiteral("TP"),
                            QStringLiteral("NP"), QStringLiteral("NP123")};
    int added = 0;
    // A code counts as present under whichever kind the tenant has it, so an NT under TP blocks
    // the template's NT of all kinds. The tenant's scheme was read before the loop, so a missing
    // code that the template has under two kinds is added for both. Lower-case owners' codes are
    // checked separately from the upper-case ones.
    for (const QString& kind : order)
        for (const PayrollScheme::Row& r : template_.rows)
            if (r.vidkn == kind && !own.find(r.mag2)) {
                ledger::SchemeRow row;
                row.konto = r.konto;
                row.mag2 = r.mag2;
                store.addRow(kind, row);
                ++added;
            }
    return added;
}

} // namespace kovra::payroll
