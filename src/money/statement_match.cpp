/*
 * Chooses the konto of a statement line from the line's values and the rule list alone, without
 * touching a table. kontoOnSave tries the scheme's account and code rules, then the keywords, then
 * the default accounts, and stops at the first step that yields an account. referenceRule serves a
 * reference being put on a line and returns what should change instead of changing it. The order
 * of the rule list matters to both, since an earlier matching rule wins over a later one.
 */
#include "money/statement_match.h"

#include <QStringList>

namespace kovra::money {

namespace {

// A negative amount counts as set here, while aboveZero leaves it out; rules use the first test
// and the default accounts the second.
bool nonZero(core::Currency v) { return v.roundToUnits() != 0; }
bool aboveZero(core::Currency v) { return v.roundToUnits() > 0; }

// The rule's account for the line's side; the receiving side wins when both
// amounts are set.
QString ruleAccount(const SchemeRule& rule, const LineToSave& line)
{
    QString account;
    if (nonZero(line.dolguva))
        account = rule.dolguva;
    if (nonZero(line.pobaruva))
        account = rule.pobaruva;
    return account;
}

QString upperLatin(QString text)
{
    // Only a to z are raised, so Cyrillic letters must match in their case.
    for (QChar& c : text)
        if (c >= u'a' && c <= u'z')
            c = QChar(c.unicode() - 32);
    return text;
}

// Every word of the rule, cut at single spaces, occurs in the purpose; an
// empty word never does.
bool keywordsMatch(const QString& keywords, const QString& purpose)
{
    // Words are found anywhere in the text, also inside longer words: "rent" matches "PARENT 05".
    // A rule with blank keywords splits into one empty word and so matches nothing.
    const QString text = upperLatin(purpose);
    const QStringList words = upperLatin(keywords).split(u' ');
    for (const QString& w : words)
        if (w.isEmpty() || !text.contains(w))
            return false;
    return true;
}

} // namespace

QString kontoOnSave(const LineToSave& line, const QList<SchemeRule>& rules, const DefaultAccounts& defaults,
                    const std::function<bool(int)>& isNaturalPerson)
{
    if (!line.konto.isEmpty())
        return line.konto;
    const QString sifra = line.sifra.trimmed();
    QString account;
    bool fromRule = false;
    if (sifra != QLatin1String("843") && sifra != QLatin1String("840")) {
        const SchemeRule* found = nullptr;
        const QString counter = line.smetka2.trimmed();
        if (!counter.isEmpty())
            for (const SchemeRule& r : rules)
                if (r.mag2.trimmed().isEmpty() && r.zadolz == counter) {
                    found = &r;
                    break;
                }
        // A rule found by counter account ends the search, even if it has no account for the
        // line's side; the payment code is then not tried.
        if (!found)
            for (const SchemeRule& r : rules)
                if (r.mag2.trimmed() == sifra) {
                    found = &r;
                    break;
                }
        if (found) {
            account = ruleAccount(*found, line);
            fromRule = true;
        }
    } else {
        const QString reference = line.zadolz.trimmed();
        for (const SchemeRule& r : rules)
            if (r.mag2.trimmed() == sifra && r.zadolz == reference) {
                account = ruleAccount(r, line);
                fromRule = true;
                break;
            }
    }
    // A natural person's receivable or payable account ends in 5.
    if (fromRule && line.firma > 0 && (account.startsWith(QLatin1String("12")) || account.startsWith(QLatin1String("22")))
        && isNaturalPerson(line.firma))
        account = account.left(account.size() - 1) + u'5';
    // A matched rule may still leave the account empty for this side, and the line then goes on to
    // the keywords.
    if (!account.isEmpty())
        return account;

    for (const SchemeRule& r : rules) {
        if (!r.mag2.trimmed().isEmpty() || !keywordsMatch(r.zadolz, line.cel_doznaka))
            continue;
        account = ruleAccount(r, line);
        if (!account.isEmpty())
            return account;
    }

    if (line.firma > 0) {
        const bool natural = isNaturalPerson(line.firma);
        if (aboveZero(line.dolguva))
            account = natural ? QStringLiteral("2205") : defaults.k220;
        if (aboveZero(line.pobaruva))
            account = natural ? QStringLiteral("1205") : defaults.k120;
    }
    return account;
}

ReferenceMatch referenceRule(Reference which, const QString& text, core::Currency dolguva, core::Currency pobaruva,
                             const QString& konto, const QList<SchemeRule>& rules)
{
    ReferenceMatch m;
    const core::Currency zero;
    if (which == Reference::Povikuvanje && (!(pobaruva > zero) || !konto.isEmpty()))
        return m;
    m.applies = true;
    m.text = text;
    // Each pass halves a run of blanks, rounding up: five become three, then two, then one. Twenty
    // passes are enough for runs of up to 2^20 blanks.
    for (int i = 0; i < 20; ++i)
        m.text.replace(QStringLiteral("  "), QStringLiteral(" "));
    const qsizetype blank = m.text.indexOf(u' ');
    const QString word = (blank < 0 ? m.text : m.text.left(blank)).trimmed();
    // The folded text is still returned for a short word; only the rule lookup is skipped. A text
    // that starts with a blank has an empty first word and ends here too.
    if (word.size() <= 6)
        return m;
    for (const SchemeRule& r : rules) {
        if (r.zadolz != word)
            continue;
        bool ok = false;
        const int firma = r.firma.trimmed().toInt(&ok);
        if (ok && firma > 0)
            m.firma = firma;
        if (which == Reference::Zadolz && !r.dolguva.isEmpty() && dolguva > zero)
            m.konto = r.dolguva;
        // Tested second, so the receiving account wins if both amounts are above zero.
        if (!r.pobaruva.isEmpty() && pobaruva > zero)
            m.konto = r.pobaruva;
        break;
    }
    return m;
}

} // namespace kovra::money
