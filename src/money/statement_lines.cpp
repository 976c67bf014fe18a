/*
 * Fills in a statement line while its fields change and again just before it is stored. The
 * constructor hooks handlers onto four fields of the lines table and onto its save, and these can
 * set off one another: a counter account may set the partner, and a partner brings its name and
 * often its konto. StatementPartners answers the lookups from memory, so load() has to run before
 * lines are filled; until then no partner is found.
 */
#include "money/statement_lines.h"

#include "data/fields.h"
#include "data/sql.h"

namespace kovra::money {

using data::Dataset;
using data::Field;

namespace {

using data::F;

// Runs `rule` after the field's own change handler. Text too long for the
// field is first cut by that handler, which stores it again: the rule then
// runs once, on the stored text.
void chain(Field* field, std::function<void(Field&)> rule)
{
    // The handler already on the field is captured by value, so assigning the new one below does
    // not lose it.
    std::function<void(Field&)> own = field->onChange;
    field->onChange = [own, rule](Field& f) {
        if (own && f.dataType() == data::FieldType::String && f.asString().size() > f.size()) {
            own(f);
            return;
        }
        if (own)
            own(f);
        rule(f);
    };
}

void setText(const Dataset& ds, const char* name, const QString& value)
{
    // An equal value is not stored again, so the field's change handler is not set off for
    // nothing.
    Field* f = F(ds, name);
    if (f->asString() != value)
        f->setAsString(value);
}

} // namespace

// ------------------------------------------------------------ partners

StatementPartners::StatementPartners(data::Connection& conn, std::function<data::Session()> session)
    : m_conn(conn), m_session(std::move(session))
{
}

void StatementPartners::load()
{
    // Both maps are emptied first, so a repeated load does not keep partners that have since left
    // the group.
    m_partners.clear();
    m_byAccount.clear();
    auto rs = m_conn.query(data::Sql("select firma, fir_ime, plice, raskonto, fir_smetka1, fir_smetka2, fir_dep1, fir_dep2"
                                     " from firmi where kn_fgr=?",
                                     {m_session().kn_fgr()}));
    while (rs.next()) {
        StatementPartner p;
        p.firma = rs.value(0).toInt();
        p.fir_ime = rs.text(1);
        p.natural = rs.value(2).toInt() == 1;
        p.raskonto = rs.text(3).trimmed();
        for (int c = 4; c < 8; ++c) {
            const QString a = rs.text(c).trimmed();
            // Blank account fields stay in the list. A line without a counter account therefore
            // counts as held by a partner with a free account field, and onAccountToAssign is not
            // called for it.
            p.accounts << a;
            // An account that a partner has in two of its fields is indexed once. Otherwise
            // byAccount would return that partner twice and counterAccountChanged would take the
            // match for an ambiguous one.
            if (!a.isEmpty() && !m_byAccount.contains(a, p.firma))
                m_byAccount.insert(a, p.firma);
        }
        m_partners.insert(p.firma, p);
    }
}

QList<int> StatementPartners::byAccount(const QString& account) const { return m_byAccount.values(account.trimmed()); }

std::optional<StatementPartner> StatementPartners::partner(int firma) const
{
    const auto it = m_partners.constFind(firma);
    if (it == m_partners.constEnd())
        return std::nullopt;
    return *it;
}

// ------------------------------------------------------------ the rules of a line

StatementLineRules::StatementLineRules(StatementTables& tables, const StatementPartners& partners)
    : m_t(tables), m_partners(partners)
{
    // The handlers capture this object, so it must stay alive and in place for as long as the
    // lines table can change or save a row.
    Dataset& lines = m_t.Mizvod2;
    chain(F(lines, "smetka2"), [this](Field& f) { counterAccountChanged(*f.dataset()); });
    chain(F(lines, "firma"), [this](Field& f) { partnerChanged(*f.dataset()); });
    chain(F(lines, "zadolz"), [this](Field& f) { referenceChanged(f, Reference::Zadolz); });
    chain(F(lines, "povikuvanje"), [this](Field& f) { referenceChanged(f, Reference::Povikuvanje); });
    lines.beforePost = [this](Dataset& ds) { beforePost(ds); };
}

QList<SchemeRule> StatementLineRules::rulesOf(const Dataset& q)
{
    QList<SchemeRule> out;
    const int mag2 = F(q, "mag2")->index(), zadolz = F(q, "zadolz")->index(), dolguva = F(q, "dolguva")->index(),
              pobaruva = F(q, "pobaruva")->index(), firma = F(q, "firma")->index();
    for (int r = 0; r < q.rowCount(); ++r)
        out << SchemeRule{q.valueAt(r, mag2).toString(), q.valueAt(r, zadolz).toString(),
                          q.valueAt(r, dolguva).toString(), q.valueAt(r, pobaruva).toString(),
                          q.valueAt(r, firma).toString()};
    return out;
}

// A counter account that one partner of the group holds gives the line its
// partner; an official account never does.
void StatementLineRules::counterAccountChanged(Dataset& lines)
{
    const QString account = F(lines, "smetka2")->asString().trimmed();
    if (account.size() <= 12 || m_t.isOfficialAccount(account))
        return;
    // With no holder or several, the partner already on the line stays. Setting firma runs
    // partnerChanged, which fills in the name and the konto.
    const QList<int> found = m_partners.byAccount(account);
    if (found.size() == 1)
        F(lines, "firma")->setAsInteger(found.first());
}

void StatementLineRules::partnerChanged(Dataset& lines)
{
    const int firma = F(lines, "firma")->asInteger();
    if (firma == 0) {
        setText(lines, "fir_ime", QString());
        return;
    }
    if (onPartner)
        onPartner(firma);
    const std::optional<StatementPartner> p = m_partners.partner(firma);
    setText(lines, "fir_ime", p ? p->fir_ime : QString());
    if (!p)
        return;
    if (!p->accounts.contains(F(lines, "smetka2")->asString().trimmed()) && onAccountToAssign)
        onAccountToAssign();
    // The partner's raskonto replaces even a konto the line already has; the accounts further down
    // only fill an empty one.
    if (!p->raskonto.isEmpty()) {
        setText(lines, "konto", p->raskonto);
        return;
    }
    if (!F(lines, "konto")->asString().isEmpty())
        return;
    const bool out = F(lines, "dolguva")->asCurrency().roundToUnits() > 0;
    const bool in = F(lines, "pobaruva")->asCurrency().roundToUnits() > 0;
    // The side is read from the amounts, so they have to be on the line before the partner is.
    // With both at zero the konto stays empty here and is looked for again in beforePost.
    if (in)
        setText(lines, "konto", p->natural ? QStringLiteral("1205") : defaults.k120);
    else if (out)
        setText(lines, "konto", p->natural ? QStringLiteral("2205") : defaults.k220);
}

void StatementLineRules::referenceChanged(Field& field, Reference which)
{
    Dataset& lines = *field.dataset();
    const ReferenceMatch m = referenceRule(which, field.asString(), F(lines, "dolguva")->asCurrency(),
                                           F(lines, "pobaruva")->asCurrency(), F(lines, "konto")->asString(), rules);
    if (!m.applies)
        return;
    if (m.text != field.asString()) {
        field.setAsString(m.text);   // the rule runs again on the folded text
        return;
    }
    // The partner goes first because partnerChanged may write a konto of its own; the konto of the
    // matched rule is then stored last and stands.
    if (m.firma > 0)
        F(lines, "firma")->setAsInteger(m.firma);
    if (!m.konto.isEmpty())
        setText(lines, "konto", m.konto);
}

void StatementLineRules::beforePost(Dataset& lines)
{
    if (!F(lines, "konto")->asString().isEmpty())
        return;
    LineToSave l;
    l.sifra = F(lines, "sifra")->asString();
    l.smetka2 = F(lines, "smetka2")->asString();
    l.zadolz = F(lines, "zadolz")->asString();
    l.cel_doznaka = F(lines, "cel_doznaka")->asString();
    l.dolguva = F(lines, "dolguva")->asCurrency();
    l.pobaruva = F(lines, "pobaruva")->asCurrency();
    l.firma = F(lines, "firma")->asInteger();
    // A partner that is not among the loaded ones counts as not natural. Asking also makes the
    // partner the current one.
    const QString konto = kontoOnSave(l, rules, defaults, [this](int firma) {
        if (onPartner)
            onPartner(firma);
        const std::optional<StatementPartner> p = m_partners.partner(firma);
        return p && p->natural;
    });
    if (!konto.isEmpty())
        F(lines, "konto")->setAsString(konto);
}

} // namespace kovra::money
