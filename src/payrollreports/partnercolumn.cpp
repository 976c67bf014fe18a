/*
 * Turns a text typed in the rows grid into a partner written to the current row. A direct hit in
 * columnExit() and a click in the hit list both end in give(), the one place that edits the row
 * with the partner and posts it. The rows come from the grid passed to setRows(), the hits from
 * the ledger's own query.
 */
#include "payrollreports/partnercolumn.h"

#include "core/text.h"
#include "data/fields.h"
#include "ledger/dm1_ledger.h"
#include "ledger/masters/lookups.h"
#include "shell/dm1shell.h"

namespace kovra::payrollreports {

PartnerColumn::PartnerColumn(ui::Form& form, const shell::Dm1Shell& shell, ledger::Dm1Ledger& ledger, int height, Take take)
    : m_shell(shell), m_ledger(ledger), m_list(form.create<ui::DBGrid>("DBGrid7")), m_height(height), m_take(std::move(take))
{
    m_list->setDataSource(&m_ledger.DQnajfir);
    m_list->setReadOnly(true);
    m_list->addColumns({{"firma", "Шифра", 55}, {"fir_ime", "Назив", 240}, {"fir_edb", "ЕДБ", 110}});
    m_list->hide();
    m_list->onCellClick = [this](int) { ui::guard([this] { listClick(); }); };
    m_list->onTitleClick = [this](int) { m_list->hide(); };
}

void PartnerColumn::columnExit()
{
    data::Dataset* row = m_rows->dataset();
    if (!row || m_rows->column(m_rows->selectedColumn()).field != QLatin1String("baraj") || !data::hasRows(*row))
        return;
    const QString typed = data::text(*row, "baraj");
    // The text is read before the field is emptied; a text that normalises to nothing, or a write
    // that fails, ends without a search.
    if (core::mb_en2(typed).isEmpty() || !data::put(*row, "baraj", QString()))
        return;
    // Posted before the search, so the row is not left in edit while the hit list waits for a
    // click; give() opens its own edit.
    row->post();
    const ledger::SearchOutcome out = ledger::searchPartner(m_shell, m_ledger, typed);
    ledger::pickPartnerHit(out, m_ledger, [this](int firma) { give(firma); },
                           [this] {
                               m_list->setFixedHeight(m_height);
                               m_list->show();
                               m_list->raise();
                           });
}

void PartnerColumn::listClick()
{
    const data::Dataset& hits = m_ledger.Qnajfir;
    if (!data::hasRows(hits))
        return;
    const int firma = data::number(hits, "firma");
    // Must come before give(): the callback expects the partner in Qfirmi, and an empty Qfirmi
    // leaves the row as it was.
    ledger::Lookups(m_ledger.Qfirmi.connection(), m_shell.scope(), m_ledger).postavi_firma(firma);
    m_list->hide();
    if (!m_ledger.Qfirmi.isEmpty())
        give(firma);
    m_rows->setFocus();
}

void PartnerColumn::give(int firma)
{
    data::Dataset* row = m_rows->dataset();
    if (!row || !data::hasRows(*row) || !data::startEdit(*row))
        return;
    m_take(*row, firma);
    row->post();
    // An aborted post is cancelled, so the row does not stay in edit with a partner that was not
    // stored.
    if (row->lastOperationAborted())
        row->cancel();
}

} // namespace kovra::payrollreports
