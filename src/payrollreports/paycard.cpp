/*
 * Builds the three prints from one employee's pay rows over a span of months. prepare() turns the
 * month count into a start month, reopens one of two queries with the keys of the pay header,
 * fills the report form's Mtemp row and loads the layout. Card and Hours bind the query itself,
 * while Certificate prints figures worked out from it. Header, pay row and queries belong to the
 * data modules, so a print follows whatever row is current when prepare() runs.
 */
#include "payrollreports/paycard.h"

#include "core/formats.h"
#include "data/fields.h"
#include "ledger/reports/reps.h"
#include "payroll/dm2_payroll.h"
#include "payrollreports/dm2_payslips.h"
#include "payrollreports/payslips.h"
#include "report/dataset_source.h"
#include "shell/clients.h"
#include "shell/dm1shell.h"

namespace kovra::payrollreports {

using core::Currency;
using data::F;

std::pair<QString, QString> monthsBack(int year, int month, int n)
{
    // Months are counted as year * 12 + month, so going back over a year end needs no loop. For
    // 2024, month 2 and n = 3 this gives 24288, which divides into year 2024, month 0; month 0
    // stands for December of the year before, so the span is "2023-12" to "2024-02".
    const int t = year * 12 + month - n + 1;
    int startMonth = t % 12;
    int startYear = t / 12;
    if (startMonth == 0) {
        startMonth = 12;
        --startYear;
    }
    // The month is padded to two digits so that these texts sort in calendar order; "2024-9" would
    // come after "2024-10".
    auto text = [](int y, int m) { return QStringLiteral("%1-%2").arg(y).arg(m, 2, 10, QLatin1Char('0')); };
    return {text(startYear, startMonth), text(year, month)};
}

std::optional<qint64> averageNet(const QList<Currency>& nets)
{
    qint64 sum = 0;
    qint64 count = 0;
    for (const Currency& net : nets)
        if (net > Currency()) {
            // Raw integers are added, so nothing is rounded before the single division below.
            sum += net.raw();
            ++count;
        }
    if (count == 0)
        return std::nullopt;
    // sum / count in whole denars, exactly, halves to even.
    const qint64 divisor = count * Currency::Scale;
    // Only amounts above 0 were added, so the remainder is never negative and the quotient is the
    // average rounded down. Nets of 100 and 101 denars average 100.5 and stay at the even 100; 101
    // and 102 average 101.5 and go up to 102.
    qint64 q = sum / divisor;
    const qint64 r = sum % divisor;
    if (2 * r > divisor || (2 * r == divisor && q % 2 != 0))
        ++q;
    return q;
}

PayCard::PayCard(Dm2Payslips& dm, payroll::Dm2Payroll& payroll) : m_dm(dm), m_payroll(payroll) {}

report::PreparedReport PayCard::prepare(PayCardPrint print, const QString& months)
{
    // Comes first, so a box without a whole number raises its error before a query is opened or a
    // header row is started.
    const int n = wholeNumberOf(months, QStringLiteral("месеци наназад"));
    const data::Session s = m_dm.shell().activation.current();
    const data::Query& header = m_payroll.Qplata1;
    const data::Query& row = m_payroll.Qplata2;
    const QString csifra = data::text(row, "csifra");
    const auto [from, to] = monthsBack(data::number(header, "godina"), data::text(header, "mes").toInt(), n);
    data::Query& q = print == PayCardPrint::Hours ? m_dm.Qprosek2 : m_dm.Qprosek;
    // The upper end of the span is the header's own godmes; only the start month computed above is
    // used.
    data::reopen(q, {{"knig", s.knig},
                     {"client", s.client},
                     {"godmes", from},
                     {"godmes2", data::text(header, "godmes")},
                     {"csifra", csifra},
                     {"vid_pl", data::text(header, "vid_pl")}});
    (void)to;

    // ime, prezime, mbroj, pola, casned, adresa, mesto, rabotno_mesto
    QStringList e(8);
    Currency casned;
    bool found = false;
    {
        data::ResultSet rs = m_dm.connection().query(data::Sql(
            "select ime, prezime, mbroj, pola, casned, adresa, mesto, rabotno_mesto from pl_rab where csifra=?", {csifra}));
        found = rs.next();
        // The order of the select decides the indexes used below. When the employee is not found,
        // the eight texts stay empty and the print goes on with blanks.
        for (int i = 0; found && i < 8; ++i)
            e[i] = rs.text(i);
        // Read again as an amount, because the certificate rounds it to a whole number.
        if (found)
            casned = rs.amount(4);
    }
    shell::Dm1Clients& clients = m_payroll.clients();
    ledger::Tf_reps& reps = *ledger::f_reps;
    // Starts the Mtemp row that the assignments below fill, so it has to precede them.
    reps.newHeaderRow();
    F(reps.Mtemp, "opis1")->setAsString(data::text(row, "sifra"));
    F(reps.Mtemp, "opis2")->setAsString(found ? (e[0] + u' ' + e[1]).left(30) : QString());
    F(reps.Mtemp, "opis3")->setAsString(e[2]);

    QString name;
    report::Report rep = [&] {
        switch (print) {
        case PayCardPrint::Card:
            name = QStringLiteral("frxRQprosek");
            break;
        case PayCardPrint::Hours:
            name = QStringLiteral("frxRQprosek2");
            break;
        case PayCardPrint::Certificate:
            name = QStringLiteral("frxRrpotvrda");
            break;
        }
        return report::Report(report::Layout::load(
            report::Layout::filePath(QStringLiteral("payrollreports/") + name + QStringLiteral(".xml"))));
    }();
    if (print == PayCardPrint::Certificate) {
        QList<Currency> nets;
        // The certificate walks the rows of Qprosek, the same query that the card binds.
        data::eachRow(q, [&](data::Dataset&) { nets << data::amount(q, "plataef1"); });
        F(reps.Mtemp, "opis4")->setAsString(months.trimmed() == u"1" ? QStringLiteral("со исплатена последна нето плата")
                                                                   : QStringLiteral("со просечна месечна нето плата"));
        // Without a net above 0 there is no average, and both the number and its formatted text
        // are left unset.
        if (const std::optional<qint64> avg = averageNet(nets)) {
            F(reps.Mtemp, "izn1")->setAsLargeInt(*avg);
            F(reps.Mtemp, "opis7")->setAsString(core::formatFloat(QStringLiteral("#,##0"), double(*avg)));
        }
        const bool partTime = e[3].toInt() != 0;
        // A non-zero pola prints the employee's own casned, rounded; otherwise the figure is the
        // fixed 40.
        F(reps.Mtemp, "izn2")->setAsLargeInt(partTime ? casned.roundToUnits() : 40);
        F(reps.Mtemp, "opis5")->setAsString((e[5] + u' ' + e[6]).trimmed());
        F(reps.Mtemp, "opis6")->setAsString(e[7].left(30));
        for (const char* f : {"cl_ime", "cl_adresa", "cl_edb", "cl_mb", "cl_tel1", "cl_mesto", "cl_post", "upravitel"})
            rep.setVariable(QLatin1String(f), clients.clientText(QLatin1String(f)));
    } else {
        report::bindDataset(rep, q.objectName(), q);
        if (print == PayCardPrint::Hours) {
            data::ResultSet k = m_dm.connection().query(data::Sql("select * from plata4 where knig=?", {s.knig}));
            const bool kinds = k.next();
            for (int i = 0; i < 12; ++i) {
                // A column that plata4 does not have gives a negative index and a blank text. All
                // twelve pairs of variables are set even when the table has no row for this knig.
                const int oc = k.columnIndex(QStringLiteral("opis%1").arg(i));
                const int pc = k.columnIndex(QStringLiteral("proc%1").arg(i));
                rep.setVariable(QStringLiteral("opis%1").arg(i), kinds && oc >= 0 ? k.text(oc) : QString());
                rep.setVariable(QStringLiteral("proc%1").arg(i), kinds && pc >= 0 ? k.text(pc) : QString());
            }
        }
    }
    ledger::ReportTitle title;
    title.klient = clients.clientText(QStringLiteral("cl_ime"));
    title.godina = s.godina;
    title.dataprint = clients.clientFlag(QStringLiteral("dataprint")) == 1;
    reps.prepare(rep, name, title);
    return rep.prepare();
}

void PayCard::show(PayCardPrint print, const QString& months)
{
    // Indexed by the enum's value, so the order must follow PayCardPrint and the names must match
    // those chosen in prepare().
    const QString names[] = {QStringLiteral("frxRQprosek"), QStringLiteral("frxRQprosek2"), QStringLiteral("frxRrpotvrda")};
    report::PreparedReport pages = prepare(print, months);
    ledger::f_reps->showPreview(std::move(pages), names[int(print)]);
}

} // namespace kovra::payrollreports
