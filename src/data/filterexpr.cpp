/*
 * Turns a filter text into a tree once, then evaluates that tree against whatever record the
 * dataset's fields show at the moment of the call. The parser descends through one method per
 * grammar level, so precedence lies in which method calls which. Evaluation walks the tree,
 * passing small typed values upwards, and the final value is reduced to true or false. Field names
 * are resolved during evaluation, not while parsing, so parsing needs no dataset and checks no
 * names. Numbers travel as a double with an exact amount beside it where one exists; comparison
 * and addition prefer the exact one.
 */
#include "data/dataset_p.h"

#include "core/formats.h"

#include <limits>
#include <optional>

namespace kovra::data {

// Grammar:
//   or     := and { "or" and }
//   and    := not { "and" not }
//   not    := "not" not | cmp
//   cmp    := sum [ ("="|"<>"|"<"|">"|"<="|">=") sum | "is" ["not"] "null" ]
//   sum    := term { ("+"|"-") term }
//   term   := unary { ("*"|"/") unary }
//   unary  := "-" unary | primary
//   primary:= number | 'string' | name | [name] | "(" or ")"
struct FilterExpr::Node {
    // The kind decides which members count: op for Cmp; num, exact and text for Num; text alone
    // for Str and Name. Not, Neg, IsNull and IsNotNull use only a; the other operators use both a
    // and b.
    enum Kind { Or, And, Not, Cmp, IsNull, IsNotNull, Add, Sub, Mul, Div, Neg, Num, Str, Name } kind;
    QString op;
    double num = 0;
    std::optional<core::Currency> exact;   // a literal of up to four decimals
    QString text;
    std::shared_ptr<Node> a, b;
    int depth = 1;   // levels of the tree below and including this node
};

namespace {

using Node = FilterExpr::Node;
using NodeP = std::shared_ptr<Node>;

// The result of one node. Only the member that matches kind is meaningful. When exact is set, num
// holds the same amount as a double, so code that changes one must change or reset the other.
struct Value {
    enum { Null, Number, Text, Bool } kind = Null;
    double num = 0;
    // Set for amounts, integers and literals of up to four decimals: such
    // numbers compare, add and subtract exactly (0.1 + 0.2 = 0.3).
    std::optional<core::Currency> exact;
    QString text;
    bool b = false;
};

// An exact number, when the text has at most four decimals.
std::optional<core::Currency> exactLiteral(const QString& text)
{
    // "1.25" has two digits after the point and is tried as an amount; "0.12345" has five and
    // stays a plain double, because an amount would have to round it.
    const qsizetype point = text.indexOf(u'.');
    if (point >= 0 && text.size() - point - 1 > 4)
        return std::nullopt;
    bool ok = false;
    const core::Currency c = core::Currency::fromString(text, &ok);
    return ok ? std::optional(c) : std::nullopt;
}

// Parsing, evaluating and freeing recurse once per level of nesting, so an
// expression nested deeper than this (parentheses, "not", a long chain of
// operators) is refused rather than allowed to run out of stack.
constexpr int kMaxNesting = 200;

// Reads the text directly, without a separate token list. m_i is the next unread character; word
// and sym move past a token only when it matches, so alternatives can be tried one after another
// without backtracking.
class Parser {
public:
    explicit Parser(const QString& s) : m_s(s) {}

    // The whole text must be used up: parseOr stops at the first thing it can't continue with, and
    // without this check "a = 1 b" would pass as "a = 1". Blank text is refused too, as
    // parsePrimary finds nothing to read.
    NodeP parseAll()
    {
        NodeP n = parseOr();
        skip();
        if (m_i < m_s.size())
            fail(QStringLiteral("unexpected '%1'").arg(m_s.mid(m_i, 10)));
        return n;
    }

private:
    [[noreturn]] void fail(const QString& why) const
    {
        // The two-argument arg replaces both places in one pass, so a "%2" inside the filter text
        // itself is left alone.
        throw DatasetError(QStringLiteral("filter \"%1\": %2").arg(m_s, why));
    }
    void skip()
    {
        while (m_i < m_s.size() && m_s[m_i].isSpace())
            ++m_i;
    }
    bool word(const char* w)
    {
        skip();
        const QLatin1StringView lw(w);
        if (m_s.mid(m_i, lw.size()).compare(lw, Qt::CaseInsensitive) != 0)
            return false;
        // The keyword must end here: in "order" the "or" is followed by a letter, so it isn't
        // taken as the operator, while "or(" is accepted.
        const int end = m_i + int(lw.size());
        if (end < m_s.size() && (m_s[end].isLetterOrNumber() || m_s[end] == u'_'))
            return false;
        m_i = end;
        return true;
    }
    bool sym(const char* t)
    {
        skip();
        const QLatin1StringView lt(t);
        if (m_s.mid(m_i, lt.size()) != lt)
            return false;
        m_i += int(lt.size());
        return true;
    }
    // Every node is created here, children first, so the depth check sees each tree as it grows. A
    // chain deepens by one per operator even though it is parsed in a loop: 200 plain names joined
    // by "+" reach depth 200, and one more is refused.
    NodeP make(Node::Kind k, NodeP a = {}, NodeP b = {}) const
    {
        auto n = std::make_shared<Node>();
        n->kind = k;
        n->depth = 1 + std::max(a ? a->depth : 0, b ? b->depth : 0);
        if (n->depth > kMaxNesting)
            fail(QStringLiteral("nested deeper than %1 levels").arg(kMaxNesting));
        n->a = std::move(a);
        n->b = std::move(b);
        return n;
    }

    // Counts the parser's own recursion (before any node exists).
    class Nesting {
    public:
        // Parentheses leave no node behind, so make can't limit them; this counter does. If the
        // constructor throws, the destructor doesn't run and the count stays raised, which doesn't
        // matter because the exception ends the parse.
        explicit Nesting(Parser& p) : m_p(p)
        {
            if (++m_p.m_nesting > kMaxNesting)
                m_p.fail(QStringLiteral("nested deeper than %1 levels").arg(kMaxNesting));
        }
        ~Nesting() { --m_p.m_nesting; }
        Nesting(const Nesting&) = delete;
        Nesting& operator=(const Nesting&) = delete;

    private:
        Parser& m_p;
    };

    NodeP parseOr()
    {
        const Nesting nesting(*this);
        NodeP n = parseAnd();
        while (word("or"))
            n = make(Node::Or, n, parseAnd());
        return n;
    }
    // Called for each operand of "or", so "and" binds tighter: "a or b and c" becomes a or (b and
    // c).
    NodeP parseAnd()
    {
        NodeP n = parseNot();
        while (word("and"))
            n = make(Node::And, n, parseNot());
        return n;
    }
    // Sits above the comparison, so "not a = 1" negates the whole comparison rather than a.
    NodeP parseNot()
    {
        if (word("not")) {
            const Nesting nesting(*this);
            return make(Node::Not, parseNot());
        }
        return parseCmp();
    }
    // Takes at most one comparison. In "1 < 2 < 3" the second "<" is left unread, and parseAll
    // refuses it.
    NodeP parseCmp()
    {
        NodeP left = parseSum();
        if (word("is")) {
            const bool negate = word("not");
            if (!word("null"))
                fail(QStringLiteral("'null' expected after 'is'"));
            return make(negate ? Node::IsNotNull : Node::IsNull, left);
        }
        // Two-character operators come first; otherwise "<" would match the start of "<=" and the
        // "=" left over would fail as an operand.
        static const char* ops[] = {"<>", "<=", ">=", "=", "<", ">"};
        for (const char* op : ops) {
            if (sym(op)) {
                NodeP n = make(Node::Cmp, left, parseSum());
                n->op = QLatin1String(op);
                return n;
            }
        }
        return left;
    }
    NodeP parseSum()
    {
        // Looping with the tree so far as the left operand groups from the left: "10 - 3 - 2" is
        // (10 - 3) - 2 = 5, where recursion on the right would give 9.
        NodeP n = parseTerm();
        for (;;) {
            if (sym("+"))
                n = make(Node::Add, n, parseTerm());
            else if (sym("-"))
                n = make(Node::Sub, n, parseTerm());
            else
                return n;
        }
    }
    NodeP parseTerm()
    {
        NodeP n = parseUnary();
        for (;;) {
            if (sym("*"))
                n = make(Node::Mul, n, parseUnary());
            else if (sym("/"))
                n = make(Node::Div, n, parseUnary());
            else
                return n;
        }
    }
    // The sign belongs to the operand, not to the number literal, so "2 * -3" and "--2" parse.
    NodeP parseUnary()
    {
        if (sym("-")) {
            const Nesting nesting(*this);
            return make(Node::Neg, parseUnary());
        }
        return parsePrimary();
    }
    NodeP parsePrimary()
    {
        skip();
        if (m_i >= m_s.size())
            fail(QStringLiteral("unexpected end"));
        const QChar c = m_s[m_i];
        if (c == u'(') {
            ++m_i;
            NodeP n = parseOr();
            if (!sym(")"))
                fail(QStringLiteral("')' expected"));
            return n;
        }
        if (c == u'\'' || c == u'"') {
            const QChar q = c;
            QString text;
            ++m_i;
            for (;;) {
                if (m_i >= m_s.size())
                    fail(QStringLiteral("unterminated string"));
                if (m_s[m_i] == q) {
                    // A doubled quote stands for one quote character, so 'it''s' reads as it's.
                    // The other kind of quote needs no doubling.
                    if (m_i + 1 < m_s.size() && m_s[m_i + 1] == q) {
                        text += q;
                        m_i += 2;
                        continue;
                    }
                    ++m_i;
                    break;
                }
                text += m_s[m_i++];
            }
            NodeP n = make(Node::Str);
            n->text = text;
            return n;
        }
        if (c.isDigit() || c == u'.') {
            const int start = m_i;
            while (m_i < m_s.size() && (m_s[m_i].isDigit() || m_s[m_i] == u'.'))
                ++m_i;
            bool ok;
            NodeP n = make(Node::Num);
            n->text = m_s.mid(start, m_i - start);
            n->num = n->text.toDouble(&ok);
            n->exact = exactLiteral(n->text);
            if (!ok)
                fail(QStringLiteral("bad number"));
            return n;
        }
        if (c == u'[') {
            // Brackets allow names with spaces or other characters the bare form stops at; the
            // first "]" ends the name.
            const int end = m_s.indexOf(u']', m_i);
            if (end < 0)
                fail(QStringLiteral("']' expected"));
            NodeP n = make(Node::Name);
            n->text = m_s.mid(m_i + 1, end - m_i - 1).trimmed();
            m_i = end + 1;
            return n;
        }
        if (c.isLetter() || c == u'_') {
            const int start = m_i;
            while (m_i < m_s.size() && (m_s[m_i].isLetterOrNumber() || m_s[m_i] == u'_'))
                ++m_i;
            NodeP n = make(Node::Name);
            n->text = m_s.mid(start, m_i - start);
            return n;
        }
        fail(QStringLiteral("unexpected '%1'").arg(c));
    }

    QString m_s;
    int m_i = 0;
    int m_nesting = 0;
};

// Reduces the field types to the few kinds that comparison and arithmetic know. Float gets no
// exact amount, so whatever it meets is compared in binary.
Value fieldToValue(const Field& f)
{
    Value v;
    if (f.isNull()) {
        v.kind = Value::Null;
        return v;
    }
    switch (f.dataType()) {
    case FieldType::Currency:
        v.kind = Value::Number;
        v.exact = f.asCurrency();
        v.num = v.exact->toDouble();
        break;
    case FieldType::Integer: case FieldType::LargeInt: {
        v.kind = Value::Number;
        const qint64 n = f.asLargeInt();
        v.num = double(n);
        // With four decimals, 10^14 becomes 10^18, still inside a qint64. Larger integers keep
        // only the double.
        if (std::abs(n) < 100'000'000'000'000)
            v.exact = core::Currency::fromUnits(n);
        break;
    }
    case FieldType::Float:
        v.kind = Value::Number;
        v.num = f.asFloat();
        break;
    case FieldType::Boolean:
        v.kind = Value::Bool;
        v.b = f.asBoolean();
        break;
    case FieldType::Date:
        // Compared as "yyyy-MM-dd" text so that order follows the calendar.
        v.kind = Value::Text;
        v.text = f.asDate().toString(Qt::ISODate);
        break;
    case FieldType::DateTime:
        v.kind = Value::Text;
        // Day-only text sorts before any time of that day, so a ">=" against a date literal
        // includes that day's midnight.
        v.text = f.asDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
        break;
    default:
        v.kind = Value::Text;
        v.text = f.asString();
    }
    return v;
}

Value eval(const Node& n, const Dataset& ds);

// Null counts as false, so "not" applied to an empty field gives true. Text is true when it isn't
// empty, whatever it says: '0' is true.
bool truth(const Value& v)
{
    switch (v.kind) {
    case Value::Bool: return v.b;
    case Value::Number: return v.num != 0;
    case Value::Text: return !v.text.isEmpty();
    default: return false;
    }
}

// A date literal typed as "dd-MM-yyyy" compares with a date field.
QString normaliseDateText(const QString& s)
{
    const QDate d = core::parseDate(s);
    return d.isValid() ? d.toString(Qt::ISODate) : s;
}

// Takes the operands by value because it fills in nulls and rewrites date texts. The nodes are
// passed along because a Value no longer tells whether it came from a date field or a literal.
Value compare(const QString& op, Value a, Value b, const Node& na, const Node& nb, const Dataset& ds)
{
    // An empty field reads as '' or 0 so that "(lot<>'')" means "lot is filled".
    auto fill = [](Value& v, const Value& other) {
        if (v.kind != Value::Null)
            return;
        if (other.kind == Value::Number) { v.kind = Value::Number; v.num = 0; v.exact = core::Currency(); }
        else if (other.kind == Value::Bool) { v.kind = Value::Bool; v.b = false; }
        else { v.kind = Value::Text; v.text.clear(); }
    };
    // If both sides are null, the first call turns a into empty text and the second does the same
    // for b, so two empty fields compare as equal whatever their type.
    fill(a, b);
    fill(b, a);
    int c = 0;
    if (a.kind == Value::Bool || b.kind == Value::Bool) {
        // One boolean side makes both count by truth, so a true field equals 1 and also 2.
        c = int(truth(a)) - int(truth(b));
    } else if (a.exact && b.exact) {
        c = *a.exact < *b.exact ? -1 : *a.exact > *b.exact ? 1 : 0;
    } else if (a.kind == Value::Number || b.kind == Value::Number) {
        auto num = [](const Value& v) {
            if (v.kind == Value::Number) return v.num;
            return core::parseNumber(v.text);
        };
        const double x = num(a), y = num(b);
        c = x < y ? -1 : x > y ? 1 : 0;
    } else {
        auto isDateField = [&](const Node& n) {
            if (n.kind != Node::Name) return false;
            const FieldType t = ds.fieldByName(n.text)->dataType();
            return t == FieldType::Date || t == FieldType::DateTime;
        };
        if (isDateField(na) && nb.kind == Node::Str)
            b.text = normaliseDateText(b.text);
        if (isDateField(nb) && na.kind == Node::Str)
            a.text = normaliseDateText(a.text);
        // Plain code-unit order, case-sensitive: 'Ab' and 'ab' differ.
        c = a.text.compare(b.text);
    }
    Value r;
    r.kind = Value::Bool;
    if (op == u"=") r.b = c == 0;
    else if (op == u"<>") r.b = c != 0;
    else if (op == u"<") r.b = c < 0;
    else if (op == u">") r.b = c > 0;
    else if (op == u"<=") r.b = c <= 0;
    else r.b = c >= 0;
    return r;
}

// Null on either side gives null, unlike in compare, which fills it afterwards: with an empty
// price, "price + 5 > 3" becomes 0 > 3, which is false. Only "+" between two texts joins them;
// other mixes are calculated as numbers.
Value arith(Node::Kind k, const Value& a, const Value& b)
{
    Value r;
    if (a.kind == Value::Null || b.kind == Value::Null)
        return r;
    if (k == Node::Add && a.kind == Value::Text && b.kind == Value::Text) {
        r.kind = Value::Text;
        r.text = a.text + b.text;
        return r;
    }
    r.kind = Value::Number;
    if (a.exact && b.exact && (k == Node::Add || k == Node::Sub)) {
        try {
            r.exact = k == Node::Add ? *a.exact + *b.exact : *a.exact - *b.exact;
            r.num = r.exact->toDouble();
            return r;
        } catch (const core::KovraError&) {
            // Beyond the amounts' range: worked out in binary, as any number.
        }
    }
    // Products and quotients carry no exact amount: 0.1 * 3 gives 0.30000000000000004 in binary
    // and so doesn't equal 0.3.
    auto num = [](const Value& v) { return v.kind == Value::Number ? v.num : v.kind == Value::Bool ? double(v.b) : core::parseNumber(v.text); };
    const double x = num(a), y = num(b);
    switch (k) {
    case Node::Add: r.num = x + y; break;
    case Node::Sub: r.num = x - y; break;
    case Node::Mul: r.num = x * y; break;
    default:
        if (y == 0)
            return Value{};
        r.num = x / y;
    }
    return r;
}

Value eval(const Node& n, const Dataset& ds)
{
    Value r;
    switch (n.kind) {
    case Node::Or:
        r.kind = Value::Bool;
        // The right side is evaluated only when the left is false, so its fields may go unread for
        // a record.
        r.b = truth(eval(*n.a, ds)) || truth(eval(*n.b, ds));
        return r;
    case Node::And:
        r.kind = Value::Bool;
        r.b = truth(eval(*n.a, ds)) && truth(eval(*n.b, ds));
        return r;
    case Node::Not:
        r.kind = Value::Bool;
        r.b = !truth(eval(*n.a, ds));
        return r;
    case Node::IsNull: case Node::IsNotNull: {
        // Tests the value before any filling, so an amount of 0 isn't null here even though an
        // empty amount equals 0 in a comparison.
        const Value v = eval(*n.a, ds);
        r.kind = Value::Bool;
        r.b = (v.kind == Value::Null) == (n.kind == Node::IsNull);
        return r;
    }
    case Node::Cmp:
        return compare(n.op, eval(*n.a, ds), eval(*n.b, ds), *n.a, *n.b, ds);
    case Node::Add: case Node::Sub: case Node::Mul: case Node::Div:
        return arith(n.kind, eval(*n.a, ds), eval(*n.b, ds));
    case Node::Neg: {
        // Only numbers change sign; other kinds pass through unchanged, and null stays null.
        Value v = eval(*n.a, ds);
        if (v.kind == Value::Number) {
            v.num = -v.num;
            if (v.exact && v.exact->raw() == std::numeric_limits<qint64>::min())
                v.exact.reset();   // its negation is beyond the range
            else if (v.exact)
                v.exact = -*v.exact;
        }
        return v;
    }
    case Node::Num:
        r.kind = Value::Number;
        r.num = n.num;
        r.exact = n.exact;
        return r;
    case Node::Str:
        r.kind = Value::Text;
        r.text = n.text;
        return r;
    case Node::Name:
        // The parser delivers null, true and false as ordinary names, also from brackets. They are
        // tested before the lookup, so they win over a field of the same name.
        if (n.text.compare(QLatin1String("null"), Qt::CaseInsensitive) == 0)
            return r;
        if (n.text.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0 || n.text.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0) {
            r.kind = Value::Bool;
            r.b = n.text.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0;
            return r;
        }
        return fieldToValue(*ds.fieldByName(n.text));
    }
    return r;
}

} // namespace

// The only place that sets the root, which evaluate needs. A syntax error throws before anything
// is returned, so the caller never holds half an expression.
std::shared_ptr<FilterExpr> FilterExpr::parse(const QString& text)
{
    auto e = std::make_shared<FilterExpr>();
    e->m_root = Parser(text).parseAll();
    return e;
}

bool FilterExpr::evaluate(const Dataset& ds) const
{
    return truth(eval(*m_root, ds));
}

} // namespace kovra::data
