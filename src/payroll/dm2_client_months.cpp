// The tenant's clients by payroll month: which clients have a first-generation
// payroll in which month of the session year and the year before, and how
// far each month got (released to the tax office, returned, payslips
// printed, handed over to the client).

#include "data/fields.h"
#include "payroll/dm2_payroll.h"
#include "payroll/siderules.h"
#include "shell/dm1shell.h"

#include <QScopeGuard>

namespace kovra::payroll {

using data::F;
using data::FieldType;
using data::hasRows;

// Prepares a read-only query with one row per client and month, and the in-memory table into which
// fillClientMonths() turns it: one row per client, with the months of both years as columns.
void Dm2Payroll::setUpClientMonths()
{
    Qpl_climes.setConnection(&m_conn);
    Qpl_climes.setObjectName(QStringLiteral("Qpl_climes"));
    // Several payrolls of one client in one month collapse into one row, and max() lets a flag of
    // 1 on one of them count for the month. The order by client matters: fillClientMonths() starts
    // a new row whenever the client changes.
    Qpl_climes.setSql(QStringList{
        QStringLiteral("select a.client, a.godina, a.mes, max(c.cl_ime) as cl_ime, max(a.z1) as z1, max(a.z2) as z2,"),
        QStringLiteral("max(a.z3) as z3, max(a.z4) as z4 from plata1 a"),
        QStringLiteral("join clients c on (c.knig=a.knig) and (c.client=a.client)"),
        QStringLiteral("where (a.knig=:knig) and (a.godina between :god1 and :god2) and (c.activ=1)"),
        QStringLiteral("group by a.client, a.godina, a.mes"), QStringLiteral("order by a.client, a.godina, a.mes")});
    Qpl_climes.setReadOnly(true);

    Mcli_mes.setObjectName(QStringLiteral("Mcli_mes"));
    Mcli_mes.addFieldDef(QStringLiteral("client"), FieldType::Integer);
    Mcli_mes.addFieldDef(QStringLiteral("ime_cli"), FieldType::String, 30);
    // The "l" columns take the year before, the "t" columns the session year: t3 holds "3" if
    // there is a payroll for March of the session year.
    for (const char* prefix : {"l", "t"})
        for (int m = 1; m <= 12; ++m)
            Mcli_mes.addFieldDef(QLatin1String(prefix) + QString::number(m), FieldType::String, 2);
    for (const char* prefix : {"lz", "tz"})
        for (int m = 1; m <= 12; ++m)
            Mcli_mes.addFieldDef(QLatin1String(prefix) + QString::number(m), FieldType::Integer);
    Mcli_mes.createTable();
    Mcli_mes.onNewRecord = [](data::Dataset& ds) { newClientMonthRow(ds); };
}

void Dm2Payroll::fillClientMonths(MonthStatus status)
{
    // Read before emptyTable() discards the rows; 0 means there is no client to return to.
    const int remembered = hasRows(Mcli_mes) ? F(Mcli_mes, "client")->asInteger() : 0;
    const data::Session s = m_shell.scope();
    // Null for any other status, and then a month counts as soon as it has a payroll.
    const char* flag = status == MonthStatus::Released     ? "z1"
                       : status == MonthStatus::Returned   ? "z2"
                       : status == MonthStatus::Payslips   ? "z3"
                       : status == MonthStatus::HandedOver ? "z4"
                                                           : nullptr;
    Qpl_climes.close();
    Qpl_climes.setParam(QStringLiteral("knig"), s.knig);
    Qpl_climes.setParam(QStringLiteral("god1"), s.godina - 1);
    Qpl_climes.setParam(QStringLiteral("god2"), s.godina);
    Qpl_climes.open();

    Mcli_mes.disableControls();
    const auto resume = qScopeGuard([this] { Mcli_mes.enableControls(); });
    Mcli_mes.emptyTable();
    int client = 0;
    const auto finishRow = [&] {
        if (client != 0)
            Mcli_mes.post();
    };
    data::eachRow(Qpl_climes, [&](data::Dataset& r) {
        if (F(r, "client")->asInteger() != client) {
            finishRow();
            client = F(r, "client")->asInteger();
            Mcli_mes.append();
            F(Mcli_mes, "client")->setAsInteger(client);
            F(Mcli_mes, "ime_cli")->setAsString(F(r, "cl_ime")->asString().left(30));
        }
        // "03" gives 3, while "3" or "13" skips only that month: the client's row is already
        // appended and stays.
        const QString mes = F(r, "mes")->asString();
        bool ok = false;
        const int m = mes.toInt(&ok);
        if (mes.size() != 2 || !ok || m < 1 || m > 12)
            return;
        // The query spans just two years, so a year other than the session's is the one before.
        const bool previous = F(r, "godina")->asInteger() != s.godina;
        const QString n = QString::number(m);
        F(Mcli_mes, (QLatin1String(previous ? "l" : "t") + n).toLatin1().constData())->setAsString(n);
        const bool meets = !flag || F(r, flag)->asInteger() == 1;
        F(Mcli_mes, (QLatin1String(previous ? "lz" : "tz") + n).toLatin1().constData())->setAsInteger(meets ? 1 : 0);
    });
    // A row is posted when the next client begins, so the last one needs this call. With an empty
    // result client is still 0 and nothing is posted.
    finishRow();
    Qpl_climes.close();
    Mcli_mes.first();
    if (remembered > 0)
        Mcli_mes.locate(QStringLiteral("client"), remembered);
}

} // namespace kovra::payroll
