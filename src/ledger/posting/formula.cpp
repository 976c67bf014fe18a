/*
 * Turns a posting formula into an amount in three steps: letters are replaced by amounts as text,
 * a recursive-descent evaluator computes that text, and the result is rounded by writing it out
 * and reading it back. Because the replacement works on text, a letter without a value leaves a
 * gap that the evaluator's tolerant reading has to cope with. Evaluator holds one text and its
 * read position, so evaluate() makes a new one for a single run.
 */
#include "ledger/posting/formula.h"

#include "core/formats.h"

#include <algorithm>

namespace kovra::ledger {

const FormulaVariable* VariableTable::find(QChar c) const
{
    for (const auto& v : m_rows)
        if (v.znak.size() == 1 && v.znak.at(0) == c)
            return &v;
    return nullptr;
}

// The formula is read back with '.' as its decimal point, whatever the
// workstation shows.
QString amountText(core::Currency value)
{
    return core::formatFloat(QString(), value, u',', u'.');
}

QString konvertirajf2(const QString& formula, const VariableTable& vars)
{
    QString out;
    out.reserve(formula.size() + 16);
    for (QChar c : formula) {
        // The range also takes in the six signs between 'Z' and 'a', such as '[' and '_', so they
        // are replaced or dropped like letters. A letter with no value adds nothing: "A+B" with
        // A=10 becomes "10+", which the evaluator reads as 10.
        if (c.unicode() >= u'A' && c.unicode() <= u'z') {
            if (const FormulaVariable* v = vars.find(c)) {
                if (v->iznos)
                    out += amountText(*v->iznos);
            }
        } else {
            out += c;
        }
    }
    return out;
}

namespace {

// Parentheses and signs nested deeper than this are refused: each level is
// a level of recursion.
constexpr int kMaxNesting = 200;

// Recursive descent over a text that shrinks while it is read: every read
// first drops one trailing '+', '-' or '*', so "100*+" reads as "100".
class Evaluator {
public:
    Evaluator(QString text, bool decimalComma) : m_text(std::move(text)), m_comma(decimalComma) {}

    core::Currency run() { return expression(); }

private:
    static constexpr QChar End = u'\t';

    // m_pos counts from 1, and m_ch is one character of look-ahead: the parsing methods return
    // with it on the first character they did not use. A trailing '/' is kept, so "5/" divides by
    // an absent operand read as 0 and throws.
    void read()
    {
        for (;;) {
            if (!m_text.isEmpty()) {
                const QChar last = m_text.back();
                if (last == u'+' || last == u'-' || last == u'*')
                    m_text.chop(1);
            }
            if (m_pos > m_text.size()) {
                m_ch = End;
            } else {
                m_ch = m_text.at(m_pos - 1);
                ++m_pos;
            }
            if (m_ch != u' ')
                return;
        }
    }

    core::Currency expression()
    {
        core::Currency v = term();
        while (m_ch == u'+' || m_ch == u'-') {
            const QChar op = m_ch;
            const core::Currency t = term();
            v = op == u'+' ? v + t : v - t;
        }
        return v;
    }

    core::Currency term()
    {
        core::Currency v = factor();
        while (m_ch == u'*' || m_ch == u'/') {
            const QChar op = m_ch;
            const core::Currency f = factor();
            if (op == u'*') {
                v *= f;
            } else {
                if (f == core::Currency())
                    throw FormulaError(QStringLiteral("Делење со нула во формулата: %1").arg(m_original));
                v /= f;
            }
        }
        return v;
    }

    core::Currency factor()
    {
        // Parentheses and signs both come back through here, so counting the entries bounds the
        // recursion.
        if (++m_nesting > kMaxNesting)
            throw FormulaError(QStringLiteral("Формулата е вгнездена подлабоко од %1 нивоа: %2").arg(kMaxNesting).arg(m_original));
        const core::Currency v = signedFactor();
        --m_nesting;
        return v;
    }

    core::Currency signedFactor()
    {
        read();
        // The ASCII limit matches the loop below, so numberValue() gets at least one digit. Blanks
        // are skipped inside a number too, so "1 0" is 10.
        if (m_ch.isDigit() && m_ch.unicode() < 128) {
            QString number;
            while ((m_ch.unicode() >= u'0' && m_ch.unicode() <= u'9') || m_ch == u',' || m_ch == u'.') {
                number += m_ch;
                read();
            }
            return numberValue(number);
        }
        if (m_ch == u'(') {
            const core::Currency v = expression();
            read();
            return v;
        }
        if (m_ch == u'+')
            return factor();
        // The sign applies to one factor, so "10--5" gives 15 and a negative amount put in for a
        // letter needs no parentheses.
        if (m_ch == u'-')
            return -factor();
        return {};
    }

    // The value of the longest leading part that is a decimal number.
    core::Currency numberValue(QString text) const
    {
        // With the comma setting "1.234,50" becomes "1.234.50" and reads as 1.234; without it
        // "1,234.50" stops at the comma and reads as 1.
        if (m_comma)
            text.replace(u',', u'.');
        int i = 0;
        while (i < text.size() && text.at(i).isDigit())
            ++i;
        if (i < text.size() && text.at(i) == u'.') {
            ++i;
            while (i < text.size() && text.at(i).isDigit())
                ++i;
        }
        bool ok = false;
        const core::Currency c = core::Currency::fromString(text.left(i), &ok);
        if (!ok)
            throw FormulaError(QStringLiteral("Бројот %1 во формулата е преголем: %2").arg(text.left(i), m_original));
        return c;
    }

public:
    QString m_original;

private:
    QString m_text;
    bool m_comma;
    qsizetype m_pos = 1;
    QChar m_ch = End;
    int m_nesting = 0;
};

} // namespace

core::Currency evaluate(const QString& expression, bool decimalComma)
{
    Evaluator e(expression, decimalComma);
    // Kept whole for the error texts, as m_text loses trailing signs while it is read.
    e.m_original = expression;
    return e.run();
}

QString Calculate(const QString& expression, int decimals, bool decimalComma)
{
    const core::Currency v = evaluate(expression, decimalComma);
    const int d = std::clamp(decimals, 0, 18);
    QString mask = QStringLiteral("0");
    if (d > 0)
        mask += u'.' + QString(d, u'0');
    return core::formatFloat(mask, v, u',', u'.');
}

core::Currency formulaAmount(const QString& formula, const VariableTable& vars)
{
    if (formula.isEmpty())
        return {};
    // The rounding happens in the text: "125*0.18" is 22.5 and is written "23". No comma setting
    // is passed, so "0,18" in a formula reads as 0.
    return core::Currency::fromString(Calculate(konvertirajf2(formula, vars), 0));
}

} // namespace kovra::ledger
