// Leaving the outgoing lines grid: the lines and the header written, the
// header's totals recomputed from the lines, the queued stock rebuilt, and
// the check that the header's amount agrees with its lines as stored.

#include "sales/dm1_sales.h"

#include "core/formats.h"
#include "data/fields.h"
#include "data/transaction.h"
#include "goods/dm1_goods.h"

namespace kovra::sales {

using core::Currency;
using data::Query;
using data::F;
using data::hasRows;
using data::reopen;
using data::startEdit;
using data::text;

namespace {

// The repairs tried before the operator is warned.
constexpr int kTotalRetries = 4;

Currency apart(Currency a, Currency b)
{
    return a > b ? a - b : b - a;
}

} // namespace

void Dm1Sales::setUpGrid()
{
    Qtestiz2a.setObjectName(QStringLiteral("Qtestiz2a"));
    Qtestiz2a.setConnection(&m_conn);
    Qtestiz2a.setSql(QStringList{"select a.dolguva_f,",
                                 " (select coalesce(sum(b.iznos2),0) from dok2 b where b.dokbroj1=a.dokbroj1) as iznos2",
                                 "from dok1 a where a.dokbroj1=:dokbroj1"});
    Qtestiz2a.setReadOnly(true);

    Qtestiz2.setObjectName(QStringLiteral("Qtestiz2"));
    Qtestiz2.setConnection(&m_conn);
    Qtestiz2.setSql(QStringList{
        "select a.broj, a.dokbroj1, a.data, a.faktura, a.dolguva_f as iznos1, sum(b.iznos2) as iznos2, c.fir_ime",
        "from dok1 a join dok2 b on (b.dokbroj1=a.dokbroj1) left outer join firmi c on (c.cfirma=a.cfirma)",
        "where (a.kcg=:kcg) and (a.mag=:mag_iz) and (a.dok=:dok_iz) and (a.dokbroj1>'')",
        "group by a.broj, a.dokbroj1, a.data, a.faktura, a.dolguva_f, c.fir_ime",
        "having abs(a.dolguva_f-sum(b.iznos2))>100", "order by a.broj"});
    Qtestiz2.setReadOnly(true);
    Qtestiz2.addCalculatedField(QStringLiteral("razlika"), data::FieldType::Integer);
    Qtestiz2.onCalcFields = [](data::Dataset& ds) {
        F(ds, "razlika")->setAsLargeInt(F(ds, "iznos1")->asCurrency().roundToUnits()
                                        - F(ds, "iznos2")->asCurrency().roundToUnits());
    };
}

void Dm1Sales::izlez_total()
{
    if (!hasRows(m_goods.Qizlez1) || m_goods.DaliMatIzlez())
        return;
    Query& lines = m_goods.Qizlez2;
    // A new line nothing was typed into is no line of the document.
    if (lines.isActive() && lines.state() == data::DatasetState::Insert && !lines.modified())
        lines.cancel();
    if (hasRows(lines)) {
        // The line's save recomputes the header's totals from every line.
        if (startEdit(lines))
            lines.post();
        if (lines.lastOperationAborted())
            lines.cancel();
    }
    applyIssueLines();
    applyHeader();
}

QString Dm1Sales::leaveIssueLines()
{
    // The lines, the header's totals and the stock they move are stored
    // together, the guard's reads taken by the first write: refused or
    // failed, none of them is, and the lines stay pending.
    try {
        data::runTransaction(
            m_conn,
            [&](data::Connection&) {
                applyIssueLines();
                izlez_total();
                applyHeader();
                m_goods.sredi_nesred();
            },
            {.raceKeys = {QStringLiteral("zaliha_key"), QStringLiteral("zaliha_cs_key")}});
    } catch (...) {
        m_goods.forgetGuardReads();
        throw;
    }
    if (hasRows(m_goods.Qizlez2))
        m_goods.postaviPart(text(m_goods.Qizlez2, "itemno"));
    return totalsCheck();
}

QString Dm1Sales::totalsCheck()
{
    const Query& header = m_goods.Qizlez1;
    if (!hasRows(header) || text(m_goods.Qdok_iz, "dok") == u"islon")
        return {};
    const QString key = text(header, "dokbroj1");
    const Currency one = Currency::fromUnits(1);
    auto read = [this, &key](Currency& amount, Currency& lines) {
        reopen(Qtestiz2a, {{"dokbroj1", key}});
        amount = hasRows(Qtestiz2a) ? F(Qtestiz2a, "dolguva_f")->asCurrency() : Currency();
        lines = hasRows(Qtestiz2a) ? F(Qtestiz2a, "iznos2")->asCurrency() : Currency();
        Qtestiz2a.close();
    };
    Currency amount, lines;
    read(amount, lines);
    for (int retry = 0; retry < kTotalRetries && apart(amount, lines) > one; ++retry) {
        applyIssueLines();
        izlez_total();
        applyHeader();
        read(amount, lines);
    }
    if (apart(amount, lines) <= one)
        return {};
    return QStringLiteral("Внимание!!! Вкупниот збир не е точен.") + core::formatFloat(QString(), amount) + u' '
        + core::formatFloat(QString(), lines);
}

} // namespace kovra::sales
