/*
 * Turns a calculated payroll, or an E-PDD tax return, into payment orders appended to the open
 * treasury list. For a payroll, payroll() finds the key, folio and class range of the list's pay
 * month, askAgain() guards against adding the same payroll twice, and the chosen steps then run
 * one after another. Every transfer works inside an OrderBatch: a Stop thrown on the way leaves
 * the batch uncommitted, so a list never keeps half a step. Amounts are rounded to whole units as
 * they are read, and shares are worked out on those integers. Two further methods write a new
 * folio into the existing orders and create the payee rows and partners that the transfers look up
 * by code.
 */
#include "money/treasury_payroll.h"

#include "core/text.h"
#include "data/fields.h"
#include "data/sql.h"
#include "ledger/masters/firmi.h"
#include "money/dm2_money.h"
#include "shell/clients.h"

#include <QHash>
#include <QScopeGuard>

#include <array>
#include <optional>
#include <tuple>

namespace kovra::money {

using core::Currency;
using data::Dataset;
using data::F;
using data::hasRows;

namespace {

QString str(const Dataset& ds, const char* field)
{
    return F(ds, field)->asString();
}

void set(Dataset& ds, const char* field, const QString& value)
{
    F(ds, field)->setAsString(value);
}

// The amount comes in whole units, so an order written here has no decimals.
void setAmount(Dataset& ds, qint64 iznos)
{
    F(ds, "iznos")->setAsCurrency(Currency::fromUnits(iznos));
}

// num / den to the nearest whole number, halves to the even neighbour.
qint64 roundDiv(qint64 num, qint64 den)
{
    // The sign moves to the numerator, because the remainder tests below need a positive divisor.
    // The divisor must not be 0.
    if (den < 0) {
        num = -num;
        den = -den;
    }
    // C++ division cuts toward zero, so a negative remainder is moved up to make the quotient a
    // floor: -7 / 2 gives q -3 and r -1, corrected to -4 and 1.
    qint64 q = num / den;
    qint64 r = num % den;
    if (r < 0) {
        --q;
        r += den;
    }
    // Above half goes up; an exact half goes up only from an odd quotient. 5 / 2 stays 2, 7 / 2
    // becomes 4, and -7 / 2 stays at the even -4.
    if (2 * r > den || (2 * r == den && q % 2 != 0))
        ++q;
    return q;
}

// Reads an amount column as whole units. Where the column is a sum, the rounding falls on the
// total and not on each employee's part.
qint64 units(const data::ResultSet& rs, int col)
{
    return rs.amount(col).roundToUnits();
}

// The expense accounts of the allowances 1..6 of the additional calculation.
const std::array<const char*, 6> AllowanceAccounts{"401210", "######", "401220", "401230", "401240", "401230"};

} // namespace

// The name given to a payee row or union partner that ensurePayees() creates. A code without a
// case of its own is taken as a municipality's tax, so 105 gives "Перс. данок 105". ensurePayees()
// tests for the start of that default text, so the two must change together.
QString payeeText(int code, const QString& cl_mesto)
{
    switch (code) {
    case 1: return QStringLiteral("Пензиско и инвалидско");
    case 2: return QStringLiteral("Здравствено осигурув.");
    case 3: return QStringLiteral("Дополнително здравство");
    case 4: return QStringLiteral("Вработување");
    case 5: return QStringLiteral("ПИО бенефициран стаж");
    case 11: return QStringLiteral("Сидикален фонд на СОНК");
    case 12: return QStringLiteral("Регионален одбор на СОНК");
    case 13: return QStringLiteral("Совет на СОНК Скопје");
    case 14: return QStringLiteral("Синдикална организација");
    case 15: return QStringLiteral("Синдикат на НСПМ ") + cl_mesto;
    case 16: return QStringLiteral("Синдикат на НСПМ Скопје");
    case 21: return QStringLiteral("Камата Пензиско и инвалидско");
    case 22: return QStringLiteral("Камата Здравствено осигурув.");
    case 23: return QStringLiteral("Камата Дополнително здравство");
    case 24: return QStringLiteral("Камата Вработување");
    default: return QStringLiteral("Перс. данок ") + QString::number(code);
    }
}

// The payroll of the list's pay month and what every transfer reads with it.
struct PayrollTransfers::Payroll {
    QString godmes;        // the list's pay month with the payroll's sequence
    QString vrska;         // the payroll's key
    // Four parts joined by "#": book, client, the year and the rest of godmes.
    QString folio;
    QString benstaz;       // the sub-account's class of employees
    bool together = false; // the client pays every class from one sub-account
    QString ben1, ben2;    // the class range of the employees read
    QDate valuta2;         // value date of the new orders
    // The list's own value date, which the interest orders take; the other payroll steps use
    // valuta2.
    QDate listValuta;
};

// The money module, the clients and the session are kept as references, so they must outlive this
// object.
PayrollTransfers::PayrollTransfers(Dm2Money& dm, shell::Dm1Clients& clients, const data::Session& session)
    : m_dm(dm), m_clients(clients), m_session(session)
{
}

// Without a message handler the text is dropped and the caller goes on as usual.
void PayrollTransfers::say(const QString& text) const
{
    if (message)
        message(text);
}

// Fills `p` for the current list and returns false when there is nothing to work on: silently
// without a list, with a message when a needed month is blank or plata1 has no row for the key. A
// blank folio is not a failure here; the callers test for it themselves.
bool PayrollTransfers::payroll(Payroll& p, bool needMonth)
{
    const Dataset& list = m_dm.Qtris_trans1;
    if (!hasRows(list))
        return false;
    p.godmes = str(list, "godmes").trimmed();
    if (needMonth && p.godmes.isEmpty()) {
        say(QStringLiteral("Избери месец"));
        return false;
    }
    // The character at index 4 of godmes is a separator and is dropped: book 3, client 12 and
    // "2024/03" give "3#12#2024#03". ensurePayees() builds the same key on its own, so a change of
    // format has to be made in both places.
    p.vrska = QString::number(m_session.knig) + u'#' + QString::number(m_session.client) + u'#' + p.godmes.left(4)
              + u'#' + p.godmes.mid(5);
    {
        data::ResultSet rs = m_dm.connection().query(data::Sql("select folio1 from plata1 where vrska=?", {p.vrska}));
        if (!rs.next()) {
            say(QStringLiteral("Не постои плата од тој месец !"));
            return false;
        }
        p.folio = rs.text(0).trimmed();
    }
    // Without a current sub-account the class is "0".
    p.benstaz = hasRows(m_dm.Qtris_podsm) ? str(m_dm.Qtris_podsm, "benstaz").trimmed() : QStringLiteral("0");
    p.together = m_clients.clientFlag(QStringLiteral("benzaedno")) == 1;
    // The queries compare the class with "between ben1 and ben2". Equal bounds pick one class,
    // while "0" to "9" takes in all the numbered classes when the client pays them together.
    p.ben1 = p.together ? QStringLiteral("0") : p.benstaz;
    p.ben2 = p.together ? QStringLiteral("9") : p.benstaz;
    const QDate now = today();
    // The 15th of the month in which the transfer is run, whatever the pay month and even when
    // that day has passed.
    p.valuta2 = QDate(now.year(), now.month(), 15);
    p.listValuta = F(list, "valuta")->asDate();
    return true;
}

// Orders of this payroll already in the list: a purpose that starts with
// its folio number, or that ends with its pay month.
bool PayrollTransfers::askAgain(const Payroll& p)
{
    // The flag is overwritten for each row, so the walk has to stop at the first match; otherwise
    // a later order would clear it.
    bool found = false;
    const QString month = QStringLiteral(" za ") + p.godmes;
    data::eachRow(m_dm.Qtris_trans2, [&](Dataset& ds) {
        const QString cel = str(ds, "cel");
        // Both tests are needed: tax and contribution orders have the bare folio as purpose, while
        // deduction orders do not start with it but end in " za " and the month. An empty folio
        // would match any purpose, which is why fromPayroll() turns it away before asking.
        found = cel.startsWith(p.folio) || cel.endsWith(month);
        return !found;
    });
    if (!found)
        return true;
    // Without a confirm handler the answer counts as no, and nothing is added.
    return confirm && confirm(QStringLiteral("Листата веќе има налози од платата %1 (фолио %2). Да се додадат повторно?")
                                  .arg(p.godmes, p.folio));
}

namespace {

// The client's payees of payroll obligations, looked up once per transfer.
class Payees {
public:
    // One object serves one transfer, so a payee changed between two transfers is read afresh.
    Payees(data::Connection& conn, const data::Session& s) : m_conn(conn), m_register(conn, s), m_kn_cli(s.kn_cli()) {}

    // The partner paid under `code`; none when the code has no row or the
    // row no partner.
    std::optional<ledger::Partner> payee(int code)
    {
        // A missing payee is cached as well, so a code is looked up once however many programmes
        // ask for it.
        if (!m_cache.contains(code)) {
            // Should a code have several rows, the one with the lowest idtris_prid counts. A
            // missing row becomes 0 and so yields no partner.
            const int firma =
                m_conn.scalar(data::Sql("select firma from tris_prid where kn_cli=? and broj=? order by idtris_prid limit 1",
                                        {m_kn_cli, code}))
                    .toInt();
            m_cache.insert(code, firma > 0 ? m_register.partner(firma) : std::nullopt);
        }
        return m_cache.value(code);
    }
    // Looks up by the partner's own number instead of a payee code, and is not cached.
    std::optional<ledger::Partner> partner(int firma) { return firma > 0 ? m_register.partner(firma) : std::nullopt; }

private:
    data::Connection& m_conn;
    ledger::PartnerRegister m_register;
    QString m_kn_cli;
    QHash<int, std::optional<ledger::Partner>> m_cache;
};

// Callers test the result for being empty, so trimming makes a column of blanks count as not
// filled in.
QString pv(const ledger::Partner& p, const char* column)
{
    return p.value(QLatin1String(column)).toString().trimmed();
}

// A transfer that cannot go on: its message; the batch takes its orders out.
struct Stop {
    QString text;
};

Stop missingPayee(int code)
{
    return {QStringLiteral("Шифрата %1 нема фирма во \"одб.->фирми\". Преносот не е направен, ниеден налог не е додаден.")
                .arg(code)};
}

Stop refusedOrder()
{
    return {QStringLiteral("Листата не прима нови налози. Преносот не е направен, ниеден налог не е додаден.")};
}

// An order to the budget (button "70") for the payee of `code`: the
// payee's expense account, name, revenue sub-account and account, the
// folio as purpose.
void budgetOrder(Dm2Money& dm, Payees& payees, int code, const QString& programa, const QString& folio, qint64 iznos,
                 const QDate& valuta2)
{
    // The payee is looked up before an order is opened, so a code without a partner stops the
    // transfer with no half-filled row.
    const std::optional<ledger::Partner> f = payees.payee(code);
    if (!f)
        throw missingPayee(code);
    if (!dm.addFormOrder(Dm2Money::OrderForm::F70))
        throw refusedOrder();
    // addFormOrder() leaves the new order as the current row of this dataset; the fields below go
    // into it until post().
    Dataset& o = dm.Qtris_trans2;
    set(o, "konto", pv(*f, "raskonto"));
    set(o, "programa", programa);
    set(o, "pr_naziv", core::en_mb(pv(*f, "fir_ime")));
    set(o, "cel", folio);
    setAmount(o, iznos);
    set(o, "pr_podsm", pv(*f, "fir_smetka1"));
    set(o, "pr_konto", pv(*f, "prkonto"));
    set(o, "pr_prog", QStringLiteral("00"));
    F(o, "valuta2")->setAsDate(valuta2);
    o.post();
}

} // namespace

// Runs the ticked transfers for the list's payroll. A list without a pay month is refused at once
// only for net pay, contributions or interest; for deductions alone the key lookup decides.
void PayrollTransfers::fromPayroll(const PayrollTransferBoxes& boxes)
{
    m_dm.vidismetka();
    Payroll p;
    if (!payroll(p, boxes.netAndContributions || boxes.interest))
        return;
    if (p.folio.isEmpty()) {
        // Counts the steps that would have run, net and contributions being two. With all three
        // boxes ticked the message and the payroll window come four times.
        const int transfers = (boxes.netAndContributions ? 2 : 0) + (boxes.interest ? 1 : 0) + (boxes.deductions ? 1 : 0);
        for (int i = 0; i < transfers; ++i) {
            say(QStringLiteral("Нема фолио број"));
            if (showPayroll)
                showPayroll();
        }
        return;
    }
    if (!askAgain(p))
        return;
    using Step = void (PayrollTransfers::*)(const Payroll&);
    // The order of the steps is the order in which their orders enter the list: contributions and
    // taxes, net pay, interest, deductions.
    QList<Step> steps;
    if (boxes.netAndContributions)
        steps << &PayrollTransfers::contributions << &PayrollTransfers::netPay;
    if (boxes.interest)
        steps << &PayrollTransfers::interest;
    if (boxes.deductions)
        steps << &PayrollTransfers::deductions;
    for (Step step : steps) {
        // Each step has its own batch, so a Stop undoes that step alone: if a union has no
        // partner, the deductions are left out while the net pay committed before them stays.
        Dm2Money::OrderBatch batch(m_dm);
        try {
            (this->*step)(p);
        } catch (const Stop& stop) {
            say(stop.text);
            // Leaves the pass before commit(), and the batch ends uncommitted.
            continue;
        }
        batch.commit();
    }
}

// Adds one budget order for each programme and kind of contribution, then one for each programme
// and municipality for the personal tax.
void PayrollTransfers::contributions(const Payroll& p)
{
    data::Connection& c = m_dm.connection();
    Payees payees(c, m_session);
    const auto order = [&](int code, const QString& programa, qint64 iznos) {
        budgetOrder(m_dm, payees, code, programa, p.folio, iznos, p.valuta2);
    };
    const QString employees = QStringLiteral(
        " from plata2 a join pl_rab b on (b.kn_cli=?) and (b.sifra=a.sifra)"
        " where (a.vrska=?) and (a.plata_vkup>0) and (b.benstaz between ? and ?)");
    // These match the four placeholders of the shared clause, in order. The select lists put in
    // front of it must not have placeholders of their own, or the values would shift.
    const QVariantList keys{m_session.kn_cli(), p.vrska, p.ben1, p.ben2};
    data::ResultSet prid = c.query(data::Sql(
        QStringLiteral("select b.programa, sum(a.pio1+a.pio2), sum(a.zdrav1+a.zdrav2), sum(a.dzdrav1+a.dzdrav2),"
                       " sum(a.nevrab1+a.nevrab2), sum(a.benstaz+a.benstaz2)")
            + employees + QStringLiteral(" group by b.programa order by b.programa"),
        keys));
    struct Row {
        QString programa;
        // The position decides the payee: amounts[i] is column i + 1 of the query and goes to
        // payee code i + 1, so the columns must keep their order.
        qint64 amounts[5];
    };
    QList<Row> rows;
    // The result is read to its end before the first order is added, because adding an order looks
    // up payees over the same connection.
    while (prid.next()) {
        Row r{prid.text(0), {}};
        for (int i = 0; i < 5; ++i)
            r.amounts[i] = units(prid, i + 1);
        rows << r;
    }
    for (const Row& r : rows)
        for (int i = 0; i < 5; ++i)
            if (r.amounts[i] > 0)
                order(i + 1, r.programa, r.amounts[i]);
    data::ResultSet pd = c.query(data::Sql(
        QStringLiteral("select b.programa, b.opstina, sum(a.persdan)") + employees
            + QStringLiteral(" group by b.programa, b.opstina order by b.programa, b.opstina"),
        keys));
    QList<std::tuple<QString, int, qint64>> taxes;
    while (pd.next())
        taxes.append({pd.text(0), pd.text(1).trimmed().toInt(), units(pd, 2)});
    // The municipality's number serves directly as the payee code. Text that is not a number
    // becomes 0 and is looked up as code 0.
    for (const auto& [programa, opstina, tax] : taxes)
        if (tax > 0)
            order(opstina, programa, tax);
}

// Adds one salary order per paid employee or, for classes with allowances, one order for each
// allowance and one for what is left.
void PayrollTransfers::netPay(const Payroll& p)
{
    data::Connection& c = m_dm.connection();
    Dataset& o = m_dm.Qtris_trans2;
    const bool fzm = m_dm.fzm();
    // Classes 1 to 5 pay the allowances of the additional calculation on
    // orders of their own, each from its share of the net.
    const bool allowances = p.benstaz != QLatin1String("0") && !p.together && p.benstaz < QLatin1String("6");
    // An employee's additional calculation: vkneto is the base, and izn[i] / vkneto is the part of
    // the payout that belongs to allowance i + 1.
    struct Extra {
        qint64 vkneto = 0;
        qint64 izn[6] = {};
    };
    QHash<QString, Extra> extras;
    // Starts as six empty texts, so the labels can be indexed even when plata4 has no row for the
    // book.
    QStringList labels(6);
    if (allowances) {
        data::ResultSet rs = c.query(data::Sql(
            "select vrska2, vkneto, izn1, izn2, izn3, izn4, izn5, izn6 from plata5 where vrska=? order by vrska2",
            {p.vrska}));
        while (rs.next()) {
            Extra e;
            e.vkneto = units(rs, 1);
            for (int i = 0; i < 6; ++i)
                e.izn[i] = units(rs, i + 2);
            extras.insert(rs.text(0), e);
        }
        data::ResultSet l = c.query(data::Sql(
            "select opis1, opis2, opis3, opis4, opis5, opis6 from plata4 where knig=? order by idplata4",
            {m_session.knig}));
        // The labels come from the first row; later rows are read but not used.
        for (bool first = true; l.next(); first = false)
            if (first)
                for (int i = 0; i < 6; ++i)
                    labels[i] = l.text(i);
    }
    data::ResultSet rs = c.query(data::Sql(
        "select a.vrska2, a.zaisplata, b.ime, b.prezime, b.mbroj, b.transakciona, b.konto, b.programa"
        " from plata2 a join pl_rab b on (b.kn_cli=?) and (b.sifra=a.sifra)"
        " where (a.vrska=?) and (a.zaisplata>0) and (b.benstaz between ? and ?) order by a.sifra, a.brpri",
        {m_session.kn_cli(), p.vrska, p.ben1, p.ben2}));
    struct Pay {
        QString vrska2;
        qint64 zaisplata;
        QString ime, prezime, mbroj, transakciona, konto, programa;
    };
    QList<Pay> pays;
    while (rs.next())
        pays.append({rs.text(0), units(rs, 1), rs.text(2), rs.text(3), rs.text(4), rs.text(5), rs.text(6), rs.text(7)});
    // Clears the progress text on every way out, also when a Stop is thrown in the middle of the
    // loop.
    const auto done = qScopeGuard([this] {
        if (status)
            status(QString());
    });
    for (qsizetype n = 0; n < pays.size(); ++n) {
        const Pay& e = pays[n];
        if (status && n % 100 == 0)
            status(QStringLiteral("Нето плата: %1 од %2").arg(n).arg(pays.size()));
        const QString name = e.ime + u' ' + e.prezime;
        // Writes one order for the current employee. Account, purpose, amount and the second
        // purpose vary; the payee fields come from `e`.
        const auto order = [&](const QString& konto, const QString& cel, qint64 iznos, const QString& cel2) {
            if (!m_dm.addFormOrder(Dm2Money::OrderForm::F62))
                throw refusedOrder();
            set(o, "nacin", QStringLiteral("2"));
            set(o, "konto", konto);
            set(o, "programa", e.programa);
            set(o, "cel", cel);
            setAmount(o, iznos);
            set(o, "povbroj", QStringLiteral("101"));
            set(o, "pr_naziv", core::en_mb(name));
            set(o, "pr_smet", e.transakciona);
            set(o, "edb", e.mbroj);
            set(o, "cel2", cel2);
            F(o, "valuta2")->setAsDate(p.valuta2);
            o.post();
        };
        // Both forms of the salary purpose end in " za " and the month, which askAgain() searches
        // for.
        const QString salary = p.folio + u' ' + core::en_mb(name) + QStringLiteral(" Plata za ") + p.godmes;
        if (!allowances) {
            // With fzm the employee's name is left out of the purpose, though the recipient field
            // still has it.
            order(e.konto, fzm ? p.folio + QStringLiteral(" Plata za ") + p.godmes : salary, e.zaisplata,
                  QStringLiteral("Zbiren nalog za plata"));
            continue;
        }
        qint64 rest = e.zaisplata;
        // An employee without a plata5 row gets a zero base, so the allowances are skipped and the
        // whole payout goes on the salary order.
        const Extra x = extras.value(e.vrska2);
        if (x.vkneto > 0)
            for (int i = 0; i < 6; ++i) {
                if (x.izn[i] <= 0)
                    continue;
                // The allowance's part of what is actually paid out: a payout of 10000 with izn
                // 3000 on a base of 12000 gives 2500 and leaves 7500. The limit keeps shares that
                // were rounded up from adding up to more than the payout.
                const qint64 share = std::min(rest, roundDiv(e.zaisplata * x.izn[i], x.vkneto));
                order(QLatin1String(AllowanceAccounts[size_t(i)]),
                      p.folio + u' ' + core::en_mb(name + QStringLiteral(" Nadomest za ") + labels[i]) + u' ' + p.godmes,
                      share, QStringLiteral("Zbiren nalog za nadomest za ") + core::en_mb(labels[i]));
                rest -= share;
            }
        // The salary takes the remainder, rounding differences included, so an employee's orders
        // add up exactly to the payout.
        if (rest > 0)
            order(e.konto, salary, rest, QStringLiteral("Zbiren nalog za plata"));
    }
}

// Adds four interest orders with amount 0, to be filled in by hand. buildTreasuryFile() leaves
// orders under 1 out of the file.
void PayrollTransfers::interest(const Payroll& p)
{
    data::Connection& c = m_dm.connection();
    Payees payees(c, m_session);
    // The first programme in sort order stands for the whole payroll, since interest is not split
    // by programme.
    const QString programa =
        c.scalar(data::Sql("select b.programa from plata2 a join pl_rab b on (b.kn_cli=?) and (b.sifra=a.sifra)"
                           " where (a.vrska=?) and (a.plata_vkup>0) and (b.benstaz between ? and ?)"
                           " group by b.programa order by b.programa limit 1",
                           {m_session.kn_cli(), p.vrska, p.ben1, p.ben2}))
            .toString();
    for (int code = 21; code <= 24; ++code)
        budgetOrder(m_dm, payees, code, programa, p.folio, 0, p.listValuta);
}

// Adds the orders for employees' deductions, grouped by deduction, and then the union dues, which
// are split among several payees.
void PayrollTransfers::deductions(const Payroll& p)
{
    data::Connection& c = m_dm.connection();
    Payees payees(c, m_session);
    Dataset& o = m_dm.Qtris_trans2;
    const QString za = QStringLiteral("  za ") + p.godmes;   // opis + " " + " za " + godmes
    struct Row {
        int firma, zbiren, broj;
        QString opis, partija, opis_1;
        qint64 iznos;
        QString konto, programa, ime, prezime;
    };
    QList<Row> rows;
    // Sorting by broj first is required: the loop below takes neighbouring rows with the same broj
    // as one deduction. Rows with sind = 1 are left to the dues query.
    data::ResultSet rs = c.query(data::Sql(
        "select a.firma, a.zbiren, a.broj, a.opis, b.partija, b.opis, b.iznos, c.konto, c.programa, c.ime, c.prezime"
        " from pl_odbitok1 a join pl_odbitok2 b on (b.vrska2=a.vrska2)"
        " join pl_rab c on (c.kn_cli=?) and (c.sifra=b.sifra)"
        " where (a.vrska=?) and (b.iznos>0) and (a.sind<>1) and (c.benstaz between ? and ?)"
        " order by a.broj, a.firma, b.sifra",
        {m_session.kn_cli(), p.vrska, p.ben1, p.ben2}));
    while (rs.next())
        rows.append({rs.value(0).toInt(), rs.value(1).toInt(), rs.value(2).toInt(), rs.text(3), rs.text(4), rs.text(5),
                     units(rs, 6), rs.text(7), rs.text(8), rs.text(9), rs.text(10)});
    // The fields every deduction order takes from its creditor.
    const auto creditor = [&](const ledger::Partner& f, const QString& konto, const QString& programa) {
        // The creditor's expense account, when filled in, takes the place of the employee's
        // account passed in.
        const int firma = f.value(QStringLiteral("firma")).toInt();
        if (firma > 0)
            F(o, "firma")->setAsInteger(firma);
        set(o, "nacin", QStringLiteral("2"));
        set(o, "konto", pv(f, "raskonto").isEmpty() ? konto : pv(f, "raskonto"));
        set(o, "programa", programa);
        set(o, "pr_naziv", core::en_mb(pv(f, "fir_ime")));
        set(o, "pr_smet", pv(f, "fir_smetka1"));
        F(o, "valuta2")->setAsDate(p.valuta2);
    };
    // Each pass handles the rows i to end - 1, at least one, and then jumps to `end`.
    for (qsizetype i = 0; i < rows.size();) {
        qsizetype end = i;
        while (end < rows.size() && rows[end].broj == rows[i].broj)
            ++end;
        // The creditor, the description and the choice between one order and many come from the
        // group's first row.
        const Row& first = rows[i];
        const std::optional<ledger::Partner> f = payees.partner(first.firma);
        if (!f)
            throw Stop{QStringLiteral("Одбитокот %1 \"%2\" нема фирма. Преносот не е направен, ниеден налог не е додаден.")
                           .arg(first.broj)
                           .arg(first.opis)};
        // A collective deduction becomes one order with the group's sum, using the account and
        // programme of the first employee; otherwise each employee gets an order.
        if (first.zbiren == 1) {
            const QString obrazec = pv(*f, "obrazec");
            // The creditor may name a form of its own; without one the order is made on form 60.
            if (!(obrazec.isEmpty() ? m_dm.addFormOrder(Dm2Money::OrderForm::F60) : m_dm.addOrder(obrazec, true)))
                throw refusedOrder();
            creditor(*f, first.konto, first.programa);
            set(o, "cel", first.opis + za);
            set(o, "povbroj", first.opis.isEmpty() ? p.godmes : first.partija);
            set(o, "cel2", QStringLiteral("Zbiren nalog za kredit"));
            // Form 70 also needs the creditor's second account, revenue account and tax number.
            if (obrazec == QLatin1String("70")) {
                set(o, "pr_podsm", pv(*f, "fir_smetka2"));
                set(o, "pr_konto", pv(*f, "prkonto"));
                set(o, "edb", bankTaxNumber(pv(*f, "fir_edb")));
            }
            qint64 sum = 0;
            for (qsizetype k = i; k < end; ++k)
                sum += rows[k].iznos;
            setAmount(o, sum);
            o.post();
        } else {
            for (qsizetype k = i; k < end; ++k) {
                const Row& r = rows[k];
                if (!m_dm.addOrder(QStringLiteral("60"), false))
                    throw refusedOrder();
                creditor(*f, r.konto, r.programa);
                set(o, "obrazec", QStringLiteral("60"));
                set(o, "cel", core::en_mb(r.ime + u' ' + r.prezime) + QStringLiteral("  ") + r.opis + za);
                setAmount(o, r.iznos);
                set(o, "povbroj", (r.partija + u' ' + r.opis_1).trimmed());
                set(o, "cel2", r.opis);
                o.post();
            }
        }
        i = end;
    }

    // Union dues: shared out among the unions by the sub-account's class.
    data::ResultSet sind = c.query(data::Sql(
        "select a.broj, min(a.opis), sum(b.iznos), min(c.konto), min(c.programa), min(a.proc_neto)"
        " from pl_odbitok1 a join pl_odbitok2 b on (b.vrska2=a.vrska2)"
        " join pl_rab c on (c.kn_cli=?) and (c.sifra=b.sifra)"
        " where (a.vrska=?) and (b.iznos>0) and (a.sind=1) and (c.benstaz between ? and ?)"
        " group by a.broj order by a.broj",
        {m_session.kn_cli(), p.vrska, p.ben1, p.ben2}));
    struct Dues {
        QString opis;
        qint64 iznos;
        QString konto, programa;
        // True when the smallest proc_neto of the group is exactly 1; it decides whether the first
        // payee gets a share.
        bool ofNet;
    };
    QList<Dues> dues;
    while (sind.next())
        dues.append({sind.text(1), units(sind, 2), sind.text(3), sind.text(4), sind.amount(5) == Currency::fromUnits(1)});
    // These classes split the dues among codes 11 to 14 and class 3 between 15 and 16. For any
    // other class the shares stay 0 and no order is added.
    const bool general = p.benstaz == QLatin1String("0") || p.benstaz == QLatin1String("A")
                         || p.benstaz == QLatin1String("0A") || p.together;
    const bool third = p.benstaz == QLatin1String("3") && !p.together;
    for (const Dues& d : dues) {
        qint64 x = d.iznos;
        qint64 s[6] = {};
        if (general) {
            // For dues of 1000 with ofNet the shares are 400, then 180, 180 and 240 of the
            // remaining 600; without it they are 0, 300, 300 and 400. The last share is a
            // remainder, so the parts add up to the whole.
            s[0] = d.ofNet ? roundDiv(4 * x, 10) : 0;
            x -= s[0];
            s[1] = s[2] = roundDiv(3 * x, 10);
            s[3] = x - s[1] - s[2];
        } else if (third) {
            // 1000 gives 700 and 300, again with the remainder last.
            s[4] = roundDiv(7 * x, 10);
            s[5] = x - s[4];
        }
        for (int k = 0; k < 6; ++k) {
            if (s[k] <= 0)
                continue;
            // The index fixes the payee: s[0] goes to code 11 and s[5] to code 16.
            const std::optional<ledger::Partner> f = payees.payee(11 + k);
            if (!f)
                throw missingPayee(11 + k);
            if (!m_dm.addOrder(QStringLiteral("60"), false))
                throw refusedOrder();
            creditor(*f, d.konto, d.programa);
            set(o, "obrazec", QStringLiteral("60"));
            set(o, "cel", d.opis + za);
            set(o, "povbroj", p.godmes);
            set(o, "cel2", QStringLiteral("Sindikalna clanarina"));
            setAmount(o, s[k]);
            o.post();
        }
    }
}

// Writes the payroll's folio over the start of the purpose in the list's orders.
void PayrollTransfers::folio()
{
    Payroll p;
    if (!payroll(p, true))
        return;
    if (p.folio.isEmpty()) {
        say(QStringLiteral("Нема фолио број"));
        if (showPayroll)
            showPayroll();
        return;
    }
    // The old folio is taken to be as long as the new one: "12345" over "11111 Ana" gives "12345
    // Ana". The text after it is cut to 200 characters.
    const int n = int(p.folio.size());
    Dm2Money::OrderBatch batch(m_dm);
    bool refused = false;
    data::eachRow(m_dm.Qtris_trans2, [&](Dataset& ds) {
        if (!data::startEdit(ds)) {
            // An order that cannot be edited ends the walk, and the batch then stays uncommitted,
            // so the purposes are changed together or not at all.
            refused = true;
            return false;
        }
        set(ds, "cel", p.folio + str(ds, "cel").mid(n).left(200));
        ds.post();
        return true;
    });
    if (!refused)
        batch.commit();
}

// Makes sure that the payee codes a payroll can use have a row and a partner. Codes that already
// have a partner are left alone, so it can be run again.
bool PayrollTransfers::ensurePayees()
{
    const Dataset& list = m_dm.Qtris_trans1;
    const QString godmes = hasRows(list) ? str(list, "godmes").trimmed() : QString();
    if (godmes.isEmpty()) {
        say(QStringLiteral("Избери месец за плата "));
        return false;
    }
    data::Connection& c = m_dm.connection();
    QList<int> codes{1, 2, 3, 4, 5};
    const QString vrska = QString::number(m_session.knig) + u'#' + QString::number(m_session.client) + u'#'
                          + godmes.left(4) + u'#' + godmes.mid(5);
    // Unlike the transfers, this reads all classes of employees, so the payees suit any
    // sub-account of the client.
    data::ResultSet rs = c.query(data::Sql(
        "select distinct b.opstina from plata2 a join pl_rab b on (b.kn_cli=?) and (b.sifra=a.sifra)"
        " where (a.vrska=?) and (a.plata_vkup>0) order by b.opstina",
        {m_session.kn_cli(), vrska}));
    while (rs.next())
        if (const int opstina = rs.text(0).trimmed().toInt(); opstina > 0)
            codes << opstina;
    codes << 11 << 12 << 13 << 14 << 15 << 16 << 21 << 22 << 23 << 24;

    QHash<int, QStringList> reference;   // broj -> opis, smet1, smet2, rashodno, prihodno
    data::ResultSet ref = c.query(
        data::Sql("select broj, opis, smet1, smet2, rashodno, prihodno from tris_pridonesi order by broj"));
    while (ref.next())
        reference.insert(ref.value(0).toInt(), {ref.text(1), ref.text(2), ref.text(3), ref.text(4), ref.text(5)});

    ledger::PartnerRegister reg(c, m_session);
    reg.setEditGate(true);
    Dataset& rows = m_dm.Qtris_prd;
    if (!rows.isActive())
        rows.open();
    const QString mesto = m_clients.clientText(QStringLiteral("cl_mesto"));
    const QString opst = m_clients.clientText(QStringLiteral("opst")).trimmed();
    for (int code : codes) {
        const QString text = payeeText(code, mesto);
        if (!rows.locate(QStringLiteral("broj"), code)) {
            rows.append();
            if (rows.lastOperationAborted())
                return false;
            F(rows, "broj")->setAsInteger(code);
            set(rows, "opis", text.left(25));
            rows.post();
        }
        // An existing partner is kept as it is, with whatever was entered for it by hand.
        if (F(rows, "firma")->asInteger() != 0)
            continue;
        ledger::Partner values;
        // Union payees have no reference row; the account gets a text asking for it to be entered.
        if (code >= 11 && code <= 19) {
            values.insert(QStringLiteral("fir_ime"), text);
            values.insert(QStringLiteral("fir_smetka1"), QStringLiteral("Vnesi smetka"));
        } else {
            // Contributions and their interest use the reference row of their own code, and
            // municipalities above 100 share row 100: 3 stays 3, 22 stays 22, 105 becomes 100.
            // Anything else looks for row 0.
            const int refCode = code < 6 || (code >= 21 && code <= 24) ? code
                                : code > 100 && text.startsWith(QStringLiteral("Перс.")) ? 100
                                                                                        : 0;
            // The default of five empty texts keeps r[0] to r[4] valid when there is no reference
            // row.
            const QStringList r = reference.value(refCode, QStringList(5));
            values.insert(QStringLiteral("fir_ime"), r[0] + u' ' + QString::number(code));
            // The client's municipality text goes between the two halves of the account: "12",
            // "034" and "56" give "1203456".
            values.insert(QStringLiteral("fir_smetka1"), r[1] + opst + r[2]);
            values.insert(QStringLiteral("raskonto"), r[3]);
            values.insert(QStringLiteral("prkonto"), r[4]);
        }
        // The partner has to exist first, since the payee row stores its number. No batch is used
        // here: after a failure the rows already posted stay, and the next run goes on from them.
        const ledger::PartnerResult made = reg.novaFirma(values);
        if (!made.ok || made.firma <= 0) {
            say(made.message.isEmpty()
                    ? QStringLiteral("Фирма за шифрата %1 не е внесена: потребна е дозвола за промена на фирми.").arg(code)
                    : made.message);
            return false;
        }
        if (!data::startEdit(rows))
            return false;
        F(rows, "firma")->setAsInteger(made.firma);
        rows.post();
    }
    return true;
}

// Adds the orders of an E-PDD return: first one per payee line, then the tax per municipality.
// Both parts share one batch, so a refusal in the second also drops the first.
void PayrollTransfers::fromEpdd()
{
    const EpddReturnView r = epddReturn ? epddReturn() : EpddReturnView{};
    if (!r.header || !r.header->isActive() || !r.lines || !r.taxByMunicipality) {
        say(QStringLiteral("Не постои активиран Е-ПДД !"));
        return;
    }
    const Dataset& h = *r.header;
    const QString folio = hasRows(h) ? str(h, "folio").trimmed() : QString();
    if (folio.isEmpty()) {
        say(QStringLiteral("Нема фолио број"));
        if (showTaxForms)
            showTaxForms();
        return;
    }
    const QDate now = today();
    const QDate valuta2(now.year(), now.month(), 15);
    const QString povbroj = core::en_mb(str(h, "povikuva"));
    const QString cel2 = QStringLiteral("Zbiren nalog za ") + core::en_mb(str(h, "zabeleska"));
    const QString programa = m_clients.clientText(QStringLiteral("prg_tris"));
    data::Connection& c = m_dm.connection();
    Payees payees(c, m_session);
    Dataset& o = m_dm.Qtris_trans2;
    Dm2Money::OrderBatch batch(m_dm);
    try {
        // The payees: net and VAT to each one's account, booked on the
        // partner's expense account when the line names a partner.
        QString konto;
        const Dataset& l = *r.lines;
        // The lines are read by row number, without moving the return's current row.
        for (int row = 0; row < l.rowCount(); ++row) {
            const auto value = [&](const char* field) { return l.valueAt(row, F(l, field)->index()); };
            const qint64 neto = l.currencyAt(row, F(l, "neto")->index()).roundToUnits();
            // A line without a positive net is skipped together with its VAT.
            if (neto <= 0)
                continue;
            if (!m_dm.addFormOrder(Dm2Money::OrderForm::F60))
                throw refusedOrder();
            set(o, "nacin", QStringLiteral("2"));
            set(o, "konto", QString());
            set(o, "programa", programa);
            // The partner is optional here. Its filled-in fields replace the client's programme
            // and the blank account; without one those defaults stay.
            if (const std::optional<ledger::Partner> f = payees.partner(value("firma").toInt())) {
                if (!pv(*f, "raskonto").isEmpty())
                    set(o, "konto", pv(*f, "raskonto"));
                if (!pv(*f, "programa").isEmpty())
                    set(o, "programa", pv(*f, "programa"));
                if (!pv(*f, "prkonto").isEmpty())
                    set(o, "pr_konto", pv(*f, "prkonto"));
            }
            const QString name = value("ime").toString() + u' ' + value("prezime").toString();
            set(o, "cel", folio + u' ' + core::en_mb(name));
            // Net and VAT are rounded separately and then added: 1000 and 180 make one order of
            // 1180.
            setAmount(o, neto + l.currencyAt(row, F(l, "ddv")->index()).roundToUnits());
            set(o, "povbroj", povbroj);
            set(o, "pr_naziv", name);
            set(o, "pr_smet", value("transakciona").toString());
            set(o, "edb", value("embg").toString());
            set(o, "cel2", cel2);
            F(o, "valuta2")->setAsDate(valuta2);
            // Read before post(), while the order is being filled in. After the loop it holds the
            // account of the last payee order, which the tax orders below use; without any payee
            // order it is empty.
            konto = str(o, "konto");
            o.post();
        }
        // The tax to each municipality's budget account.
        const Dataset& t = *r.taxByMunicipality;
        for (int row = 0; row < t.rowCount(); ++row) {
            const qint64 pdd = t.currencyAt(row, F(t, "pdd")->index()).roundToUnits();
            if (pdd <= 0)
                continue;
            // Kept as text because its digits become part of the sub-account: "101" gives
            // "84010101403". The name lookup uses it as a number.
            const QString code = t.valueAt(row, F(t, "opstina")->index()).toString();
            const QString ime =
                c.scalar(data::Sql("select ime_opstina from opstini where opstina_kod=?", {code.toInt()})).toString();
            if (!m_dm.addFormOrder(Dm2Money::OrderForm::F70))
                throw refusedOrder();
            set(o, "konto", konto);
            set(o, "programa", programa);
            set(o, "pr_naziv", QStringLiteral("Opstina ") + code + u' ' + ime);
            set(o, "cel", folio);
            setAmount(o, pdd);
            set(o, "povbroj", povbroj);
            set(o, "pr_podsm", QStringLiteral("840") + code + QStringLiteral("01403"));
            set(o, "pr_konto", QStringLiteral("711115"));
            set(o, "pr_prog", QStringLiteral("00"));
            F(o, "valuta2")->setAsDate(valuta2);
            o.post();
        }
    } catch (const Stop& stop) {
        say(stop.text);
        // Returns before commit(), so none of the return's orders stay in the list.
        return;
    }
    batch.commit();
}

} // namespace kovra::money
