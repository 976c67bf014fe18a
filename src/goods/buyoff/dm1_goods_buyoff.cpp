// The farm buy-off on DM1's incoming chain: the amounts of the open note,
// its tax in the header, scaling its lines between net and gross, the
// client's kind of buy-off, the notes into e-PDD returns and the period
// overviews.

#include "goods/dm1_goods.h"

#include "data/editcontext.h"
#include "data/fields.h"
#include "data/sql.h"
#include "goods/items/pricechain.h"
#include "shell/clients.h"
#include "shell/dm1shell.h"

#include <QScopeGuard>

namespace kovra::goods {

using core::Currency;
using data::amount;
using data::F;
using data::hasRows;
using data::number;
using data::startEdit;
using data::text;

namespace {

// The notes' partner columns of the overviews.
const char* const kPartner = "f.fir_ime, f.fir_mesto, f.fir_adresa, f.fir_smetka1, f.fir_edb";
// The three overviews put this condition into their statements, so each must call dok1 by the
// alias a. Its five parameter names are those openBuyOffOverview binds; between takes in both end
// days.
const char* const kPeriod = "(a.kcg=:kcg) and (a.mag=:mag_vl) and (a.dok=:dok_vl) and (a.data between :d1 and :d2)";

} // namespace

// Prepares the three overviews without opening them; openBuyOffOverview gives the parameters
// later. Left outer joins keep a note whose partner, or a line whose item, is not in its register.
void Dm1Goods::setUpBuyOff()
{
    auto overview = [this](data::Query& q, const char* name, QStringList sql) {
        q.setConnection(&m_conn);
        q.setObjectName(QLatin1String(name));
        q.setSql(sql);
        q.setReadOnly(true);
    };
    overview(Qotkup1, "Qotkup1",
             {QStringLiteral("select a.broj, a.data, a.firma, a.faktura, %1, a.dolguva_m1, a.pobaruva_f, a.tros7")
                  .arg(QLatin1String(kPartner)),
              QStringLiteral("from dok1 a left outer join firmi f on (f.cfirma=a.cfirma)"),
              QStringLiteral("where %1 and (a.pobaruva_f>0)").arg(QLatin1String(kPeriod)),
              QStringLiteral("order by a.broj")});
    // One row for each itemno over the whole period. The name and unit stand outside the grouping,
    // so max picks one value for each group.
    overview(Qotkup5, "Qotkup5",
             {QStringLiteral("select b.itemno, max(p.opis_item) as opis_item, max(p.em) as em, sum(b.kol0) as kol,"
                             " sum(b.iznos02) as iznos"),
              QStringLiteral("from dok2 b join dok1 a on (a.dokbroj1=b.dokbroj1)"
                             " left outer join parts p on (p.citemno=b.citemno)"),
              QStringLiteral("where %1 and (b.kol0<>0)").arg(QLatin1String(kPeriod)),
              QStringLiteral("group by b.itemno order by b.itemno")});
    // One row for each line, so a note of three lines shows its header amounts three times; adding
    // up dolguva_m1 or tros7 over these rows would count them repeatedly.
    overview(Qotkup4, "Qotkup4",
             {QStringLiteral("select a.broj, a.data, a.firma, a.faktura, %1, a.dolguva_m1, a.pobaruva_f, a.tros7,"
                             " b.kol0, p.opis_item, p.em")
                  .arg(QLatin1String(kPartner)),
              QStringLiteral("from dok2 b join dok1 a on (a.dokbroj1=b.dokbroj1)"
                             " left outer join firmi f on (f.cfirma=a.cfirma)"
                             " left outer join parts p on (p.citemno=b.citemno)"),
              QStringLiteral("where %1 and (b.kol0<>0)").arg(QLatin1String(kPeriod)),
              QStringLiteral("order by a.broj, b.iddok2")});
}

bool Dm1Goods::buyOffOpen() const
{
    return hasRows(Qvlez1) && text(Qvlez1, "dok") == QLatin1String(kBuyOffKind);
}

// Works out the amounts from the header's vkup3 in whole units and the current otkupKod. For an
// open buy-off note it also writes the gross reading's tax into the header, so a refresh can
// change data. The reference given back is to the member otkup, which the next call overwrites.
const BuyOffAmounts& Dm1Goods::osvezi_otkup()
{
    otkup = buyOffAmounts(ledger::incomeKind(m_conn, otkupKod), amount(Qvlez1, "vkup3").roundToUnits());
    if (buyOffOpen())
        storeBuyOffTax(otkup.grossTax);
    return otkup;
}

bool Dm1Goods::storeBuyOffTax(qint64 tax)
{
    // A note with nalog filled in is left alone. An equal tax ends here too, so repeated refreshes
    // do not post the header again.
    if (!hasRows(Qvlez1) || !text(Qvlez1, "nalog").isEmpty() || F(Qvlez1, "tros7")->asLargeInt() == tax)
        return false;
    if (!startEdit(Qvlez1))
        return false;
    F(Qvlez1, "tros7")->setAsLargeInt(tax);
    Qvlez1.post();
    if (Qvlez1.lastOperationAborted()) {
        Qvlez1.cancel();
        return false;
    }
    Qvlapdate();
    return true;
}

void Dm1Goods::scaleBuyOff(bool toNet)
{
    if (!hasRows(Qvlez1) || !text(Qvlez1, "nalog").isEmpty() || DaliMatVlez())
        return;
    const BuyOffAmounts a = buyOffAmounts(ledger::incomeKind(m_conn, otkupKod), amount(Qvlez1, "vkup3").roundToUnits());
    // The factor for the lines: with grossGross 1000 and grossNet 900, going to net turns a line
    // of 200 into 200 * 900 / 1000 = 180. Going to gross uses netGross over netNet.
    const qint64 num = toNet ? a.grossNet : a.netGross;
    const qint64 den = toNet ? a.grossGross : a.netNet;
    // Without a denominator there is no ratio, so the lines keep their amounts.
    if (den == 0)
        return;
    applyPending({&Qvlez2});
    Qvlapdate();
    if (!Qvlez2.isActive())
        Qvlez2.open();
    {
        // Each amount as if typed into its column: the line's rules derive
        // its prices from it.
        const data::FieldSelection typed(Qvlez2, QStringLiteral("iznos02"));
        const int current = Qvlez2.currentRow();
        Qvlez2.disableControls();
        // The guard also runs on the early return inside the loop, so the row and the controls
        // come back either way.
        const auto restore = qScopeGuard([&] {
            if (current >= 0 && current < Qvlez2.rowCount())
                Qvlez2.setCurrentRow(current);
            Qvlez2.enableControls();
        });
        for (Qvlez2.first(); !Qvlez2.eof(); Qvlez2.next()) {
            if (!startEdit(Qvlez2))
                return;
            F(Qvlez2, "iznos02")->setAsCurrency(
                scaled(F(Qvlez2, "iznos02")->asCurrency(), Currency::fromUnits(num), Currency::fromUnits(den)));
            Qvlez2.post();
        }
    }
    // The lines are stored before the header is brought up to date, and the amounts are worked out
    // last.
    applyIncomingLines();
    Qvlapdate();
    osvezi_otkup();
}

void Dm1Goods::chooseBuyOffKind(int vidotkup)
{
    // Set before the checks, so the chosen kind counts at once even when there is no client row to
    // keep it in.
    otkupKod = buyOffCode(vidotkup);
    data::Query& client = m_clients.Qclients;
    if (!hasRows(client) || number(client, "vidotkup") == vidotkup || !startEdit(client))
        return;
    F(client, "vidotkup")->setAsInteger(vidotkup);
    client.post();
    if (client.lastOperationAborted())
        client.cancel();
}

bool Dm1Goods::buyOffToEpdd(ledger::EpddLineInput::Given given)
{
    if (!hasRows(Qvlez1))
        return false;
    Qvlapdate();
    const BuyOffNote note{F(Qvlez1, "broj")->asLargeInt(), F(Qvlez1, "firma")->asInteger(),
                          amount(Qvlez1, "vkup3").roundToUnits()};
    EpddTransfer transfer(m_conn, writer(), otkupKod, m_shell.clock().date());
    epddCurrent = transfer.note(note, given, epddTarget, epddCurrent);
    return true;
}

EpddTransfer::PeriodResult Dm1Goods::buyOffPeriodToEpdd(const QDate& d1, const QDate& d2)
{
    applyPending({&Qvlez2});
    Qvlapdate();
    // The notes are read into memory first and the result set ends with its block, before the
    // transfer starts working over the same connection.
    std::vector<BuyOffNote> notes;
    {
        auto rs = m_conn.query(data::Sql("select broj, firma, vkup3 from dok1 where kcg=? and mag=? and dok=?"
                                         " and data between ? and ? order by broj",
                                         {m_shell.scope().kcg(), text(QMag_vl, "mag"), text(Qdok_vl, "dok"), d1, d2}));
        while (rs.next())
            notes.push_back({rs.value(0).toLongLong(), rs.value(1).toInt(), rs.amount(2).roundToUnits()});
    }
    EpddTransfer transfer(m_conn, writer(), otkupKod, m_shell.clock().date());
    const EpddTransfer::PeriodResult r = transfer.period(notes, epddTarget, epddCurrent);
    epddCurrent = r.current;
    // Once lines were added the target becomes Current, so a following transfer goes on with the
    // return kept in epddCurrent.
    if (r.lines > 0)
        epddTarget = EpddTarget::Current;
    return r;
}

void Dm1Goods::openBuyOffOverview(data::Query& q, const QDate& d1, const QDate& d2)
{
    data::reopen(q, {{"kcg", m_shell.scope().kcg()},
                     {"mag_vl", text(QMag_vl, "mag")},
                     {"dok_vl", text(Qdok_vl, "dok")},
                     {"d1", d1},
                     {"d2", d2}});
}

} // namespace kovra::goods
