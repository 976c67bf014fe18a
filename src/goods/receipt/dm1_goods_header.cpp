// The incoming header's searches (documents by their texts, the partner
// entered by a search text, the partner account), its voucher from the
// kind's voucher subgroup, and deleting several lines at once.

#include "goods/dm1_goods.h"

#include "core/text.h"
#include "data/fields.h"
#include "data/sql.h"
#include "ledger/dm1_ledger.h"
#include "ledger/masters/lookups.h"
#include "shell/dm1shell.h"

#include <QScopeGuard>

#include <algorithm>

namespace kovra::goods {

using data::F;
using data::Sql;
using data::startEdit;
using data::text;

// Turns typed text or a picked row into a change of the open incoming header. The paths that write
// first make sure Qvlez1 is open and holds a row, enter edit with startEdit, set the field so that
// its change handler runs, and write it with Qvlapdate. The searches leave their candidates in
// shared result sets, Qnajdok here and Qnajfir and Qnajkon in the ledger module, and report only
// whether or how much was found. Callers read those lists before the next search replaces them.
bool Dm1Goods::searchIncoming(const QString& typed)
{
    const QString key = core::mb_en2(typed).trimmed();
    Qnajdok.close();
    Qnajdok.setParam(QStringLiteral("kcg"), m_shell.session().kcg());
    Qnajdok.setParam(QStringLiteral("mag"), text(QMag_vl, "mag"));
    Qnajdok.setParam(QStringLiteral("dok"), text(Qdok_vl, "dok"));
    Qnajdok.setParam(QStringLiteral("pattern"), data::containsPattern(key));
    Qnajdok.open();
    return !Qnajdok.isEmpty();
}

// Pending lines and then the header are written before the list moves, because a move to another
// document closes the header and its lines with it.
void Dm1Goods::showIncoming(qint64 iddok1)
{
    applyPending({&Qvlez2, &Qvlez1});
    // A list that is already open is not read again; the locate works on the rows it holds.
    if (!QList_vl.isActive())
        QList_vl.open();
    QList_vl.locate(QStringLiteral("iddok1"), iddok1);
}

// Blank text returns an empty hit and leaves out untouched. Otherwise out.hits is the size of the
// list for a choice, 1 for a partner taken outright and 0 for the rest, so three candidates give
// 3.
ledger::PartnerHit Dm1Goods::searchPartner(const QString& typed, PartnerSearch& out)
{
    const QString t = typed.trimmed();
    if (t.isEmpty())
        return {};
    const int activ = ledger::yearListValue(&m_shell, QStringLiteral("activ")).toInt();
    const ledger::PartnerHit hit =
        ledger::partnerHit(ledger::Lookups(m_conn, m_shell.scope(), m_ledger).barajFirma(t, activ, 0), m_ledger);
    out.hits = hit.kind == ledger::PartnerHit::Choice ? m_ledger.Qnajfir.recordCount()
                                                      : hit.kind == ledger::PartnerHit::Taken ? 1 : 0;
    return hit;
}

// Writes the header only when the search settled on one partner with a positive number. In the
// other cases the caller reads hits to decide whether to show a list.
Dm1Goods::PartnerSearch Dm1Goods::partnerFromText(const QString& typed)
{
    PartnerSearch out;
    const ledger::PartnerHit hit = searchPartner(typed, out);
    const int firma = hit.kind == ledger::PartnerHit::Taken ? hit.firma : 0;
    if (firma <= 0 || !Qvlez1.isActive() || Qvlez1.isEmpty())
        return out;
    if (!startEdit(Qvlez1))
        return out;
    // Goes through the field so that QvlezFirmaChange fills cfirma, the partner's details and the
    // account as well.
    F(Qvlez1, "firma")->setAsInteger(firma);
    Qvlapdate();
    out.written = true;
    return out;
}

// A key of four or more characters that matches exactly one account is written at once. Otherwise
// the search decides: no hit gives None, a single hit is written if the key has at least four
// characters, and the rest is Listed. So "12" with one hit is still listed.
Dm1Goods::AccountEntry Dm1Goods::accountK5(const QString& typed)
{
    const QString key = core::mb_en2(typed).trimmed();
    if (!Qvlez1.isActive() || Qvlez1.isEmpty() || key.isEmpty())
        return AccountEntry::None;
    const data::Session s = m_shell.scope();
    auto write = [this](const QString& konto) {
        if (!startEdit(Qvlez1))
            return AccountEntry::None;
        F(Qvlez1, "konto5")->setAsString(konto);
        Qvlapdate();
        return AccountEntry::Written;
    };
    if (key.size() >= 4 && m_conn.scalar(Sql("select count(*) from konta where ckonto=?", {s.ckonto(key)})).toInt() == 1)
        return write(key);
    const ledger::SearchOutcome found = ledger::Lookups(m_conn, s, m_ledger).barajkonto(key);
    const int hits = found.kind == ledger::SearchKind::List && m_ledger.Qnajkon.isActive()
                         ? m_ledger.Qnajkon.recordCount() : 0;
    // The header's pending changes are written even when the search found nothing.
    Qvlapdate();
    if (hits == 0)
        return AccountEntry::None;
    if (hits == 1 && key.size() >= 4)
        return write(F(m_ledger.Qnajkon, "konto")->asString());
    return AccountEntry::Listed;
}

// A subgroup result other than Written is handed back unchanged; Refused also covers a missing
// header row and an edit that could not start.
Dm1Goods::VoucherFromGroup Dm1Goods::voucherFromGroup(VoucherPick pick)
{
    QString nalog;
    const VoucherFromGroup found = subgroupVoucher(text(Qdok_vl, "grnal"), pick, &nalog);
    if (found != VoucherFromGroup::Written)
        return found;
    if (!Qvlez1.isActive() || Qvlez1.isEmpty())
        return VoucherFromGroup::Refused;
    // The program writes the voucher: the edit guard lets it through.
    doz1 = true;
    // Qvlapdate lowers doz1 itself when it ends; this covers the exits before it, when startEdit
    // refuses or something throws.
    const auto lower = qScopeGuard([this] { doz1 = false; });
    if (!startEdit(Qvlez1))
        return VoucherFromGroup::Refused;
    // Starts QvlezNalogChange, which may pass the voucher on to the supplier's other receipts of
    // the same invoice.
    F(Qvlez1, "nalog")->setAsString(nalog);
    Qvlapdate();
    return VoucherFromGroup::Written;
}

int Dm1Goods::deleteIncomingLines(QList<int> rows)
{
    data::Dataset& ds = Qvlez2;
    if (!ds.isActive() || ds.isEmpty())
        return 0;
    // Without the whole document in view the given rows are ignored and the current line alone is
    // deleted.
    if (!m_shell.wholeDocument())
        rows = {ds.currentRow()};
    // From the last row up: the rows above keep their positions.
    std::sort(rows.begin(), rows.end(), std::greater<>());
    int deleted = 0;
    for (int row : rows) {
        // Positions outside the current row count are skipped and not counted.
        if (row < 0 || row >= ds.rowCount())
            continue;
        ds.setCurrentRow(row);
        ds.remove();
        // The first refused delete ends the run. Lines removed before it stay removed and are in
        // the returned count.
        if (ds.lastOperationAborted())
            break;
        ++deleted;
    }
    return deleted;
}

// Lists the partner's tenders of this year and the one before: with godina 2024 the two keys are
// those of 2024 and 2023. The query asks for firma above 0, so a header without a partner gets an
// empty list.
void Dm1Goods::openTenders()
{
    const data::Session s = m_shell.scope();
    Qdok_t2.close();
    Qdok_t2.setParam(QStringLiteral("kcg"), s.kcg());
    Qdok_t2.setParam(QStringLiteral("kcg2"), s.kcgOf(s.godina - 1));
    Qdok_t2.setParam(QStringLiteral("firma"), text(Qvlez1, "firma").toInt());
    Qdok_t2.open();
}

void Dm1Goods::tenderPicked()
{
    const QString orderno = text(Qdok_t2, "orderno");
    if (orderno.isEmpty() || !Qvlez1.isActive() || Qvlez1.isEmpty())
        return;
    if (!startEdit(Qvlez1))
        return;
    // The change rule of orderno also stores the number in prenlot, from where new lines take it
    // as their lot.
    F(Qvlez1, "orderno")->setAsString(orderno);
    Qvlapdate();
}

} // namespace kovra::goods
