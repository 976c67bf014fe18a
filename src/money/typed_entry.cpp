/*
 * Turns text typed into a grid cell into one of the Typed results, for partners and for accounts.
 * Both functions normalise the text, treat blank as nothing typed, and let the ledger lookups
 * search; these leave their hits in the shared queries, from which the pick list is then shown.
 */
#include "money/typed_entry.h"

#include "core/text.h"

namespace kovra::money {

namespace {

// A query that was not opened counts as no hits.
int hitCount(const data::Query& hits) { return hits.isActive() ? hits.recordCount() : 0; }

} // namespace

TypedPartner typedPartner(ledger::Lookups& look, const ledger::Dm1Ledger& dm1, const QString& text, int activ)
{
    TypedPartner out;
    const QString key = core::mb_en2(text).trimmed();
    if (key.isEmpty())
        return out;
    const ledger::PartnerHit hit = ledger::partnerHit(look.barajFirma(key, activ), dm1);
    switch (hit.kind) {
    case ledger::PartnerHit::Blank:
        break;
    case ledger::PartnerHit::Taken:
        out.result = Typed::Set;
        out.firma = hit.firma;
        break;
    case ledger::PartnerHit::Choice:
        out.result = Typed::Choose;
        break;
    case ledger::PartnerHit::None:
        out.result = Typed::NoChoice;
        // The lookup's message is passed on only for a typed number; a text without hits stays
        // silent.
        if (hit.byNumber)
            out.message = hit.message;
        break;
    }
    return out;
}

TypedAccount typedAccount(ledger::Lookups& look, ledger::Dm1Ledger& dm1, const data::Session& session,
                          const QString& text)
{
    TypedAccount out;
    const QString key = core::mb_en2(text).trimmed();
    if (key.isEmpty())
        return out;
    // A short text never sets an account, even with a single hit; it only offers the list.
    if (key.size() < 4) {
        look.barajkonto(key);
        out.result = hitCount(dm1.Qnajkon) > 0 ? Typed::Choose : Typed::NoChoice;
        return out;
    }
    // Opened first, so that currentKonto below tells whether exactly this account exists.
    dm1.openQkonta(session.ckonto(key));
    if (dm1.currentKonto() == key) {
        out.result = Typed::Stands;
        out.konto = key;
        return out;
    }
    const ledger::SearchOutcome found = look.barajkonto(key);
    // Only a list outcome makes the hits count; any other kind is taken as none.
    const int hits = found.kind == ledger::SearchKind::List ? hitCount(dm1.Qnajkon) : 0;
    if (hits == 1) {
        out.result = Typed::Set;
        out.konto = dm1.Qnajkon.fieldByName(QStringLiteral("konto"))->asString();
    } else {
        out.result = hits > 1 ? Typed::Choose : Typed::NoChoice;
    }
    return out;
}

} // namespace kovra::money
