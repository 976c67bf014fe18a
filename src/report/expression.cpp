/*
 * Turns report expressions and texts with bracketed expressions into trees once, then evaluates
 * them as often as needed. Parser descends from "or" down to single values and binds names through
 * the Resolver while parsing, so a tree holds indexes, not names, for fields, variables and
 * aggregates. Evaluation walks that tree and asks an Evaluator for the current values; parsing
 * must therefore come first, with a Resolver whose indexes the Evaluator understands. displayText
 * and formatDateTime turn results into text and also serve concatenation and comparison inside
 * expressions. Syntax errors are thrown as ReportError during parsing, while evaluation mostly
 * falls back to 0 or empty values.
 */
#include "report/expression.h"

#include "core/formats.h"
#include "report/layout.h"

#include <QLocale>
#include <cmath>

namespace kovra::report {

// One tree element; type decides which members count. A Field uses a and b, a Variable or
// Aggregate uses a alone, and the operators and calls are told apart by name. Parents own their
// arguments, so freeing the root frees the tree.
struct Node {
    enum class Type { Constant, Field, Variable, Unary, Binary, Call, Aggregate };
    Type type = Type::Constant;
    QVariant constant;
    int a = -1;    // source, variable slot, aggregate id
    int b = -1;    // field
    QString name;  // operator or function name, lower case
    std::vector<std::unique_ptr<Node>> args;
    int depth = 1; // levels of the tree below and including this node
};

namespace {

// Bool counts as a number, so a flag can be summed or compared with 1. Code that must treat Bool
// differently has to test for it before calling this.
bool isNumeric(const QVariant& v)
{
    switch (v.typeId()) {
    case QMetaType::Int: case QMetaType::UInt: case QMetaType::LongLong: case QMetaType::ULongLong:
    case QMetaType::Double: case QMetaType::Float: case QMetaType::Bool: case QMetaType::Short:
    case QMetaType::UShort: case QMetaType::Long: case QMetaType::ULong:
        return true;
    default:
        return false;
    }
}

bool isDate(const QVariant& v)
{
    return v.typeId() == QMetaType::QDate || v.typeId() == QMetaType::QDateTime;
}

double toNumber(const QVariant& v)
{
    if (!v.isValid() || v.isNull())
        return 0;
    if (isNumeric(v))
        return v.toDouble();
    bool ok = false;
    const double d = v.toString().trimmed().toDouble(&ok);
    return ok ? d : 0;
}

// Uses the same text a report prints without a format, so joining and comparing work on what the
// reader would see.
QString toText(const QVariant& v) { return displayText(v, {}); }

// A number as a whole number toward zero, held within +-2^53 (where a double
// still has every whole number), so integer arithmetic on it cannot
// overflow; NaN is 0.
qint64 wholeNumber(double d)
{
    constexpr double kLimit = 9007199254740992.0;
    return std::isnan(d) ? 0 : qint64(std::clamp(d, -kLimit, kLimit));
}

// The date and time a value names, as its fields say (a date is its
// midnight), built without a time zone: a date turned into local time asks
// the system for the zone on every call, once for every date a report
// prints or compares.
QDateTime wallClock(const QVariant& v)
{
    if (v.typeId() == QMetaType::QDate)
        return QDateTime(v.toDate(), QTime(0, 0), Qt::UTC);
    if (v.typeId() == QMetaType::QDateTime) {
        const QDateTime d = v.toDateTime();
        return QDateTime(d.date(), d.time(), Qt::UTC);
    }
    return v.toDateTime();
}

// Three-way result: negative, 0 or positive. The tests go from the narrowest kind to the widest:
// numbers, then dates, then text for every remaining mix.
int compare(const QVariant& l, const QVariant& r)
{
    // A null beside a number counts as 0, so an empty amount equals 0. Two nulls are kept out of
    // this branch and reach a later one.
    if ((isNumeric(l) || l.isNull()) && (isNumeric(r) || r.isNull()) && !(l.isNull() && r.isNull())) {
        const double x = toNumber(l), y = toNumber(r);
        return x < y ? -1 : (x > y ? 1 : 0);
    }
    // Both sides become UTC values with their own fields, so a plain date equals the same date at
    // 00:00 and is less than that date at 00:01.
    if (isDate(l) && isDate(r)) {
        const QDateTime x = wallClock(l), y = wallClock(r);
        return x < y ? -1 : (x > y ? 1 : 0);
    }
    // A number against text is compared as text: an integer field holding 5 sorts after '10',
    // because "5" comes after "1".
    return QString::compare(toText(l), toText(r));
}

// Parsing, evaluating and freeing recurse once per level of nesting, so an
// expression nested deeper than this (parentheses, calls, "not", a long
// chain of operators) is refused rather than allowed to run out of stack.
constexpr int kMaxNesting = 200;

// Recursive descent with one method per precedence level, loosest first: or, and, not, comparison,
// + and -, then * / div mod, unary minus and single values. Each method leaves pos_ behind what it
// consumed. The text is held by reference and must outlive the parser.
class Parser {
public:
    Parser(const QString& text, Resolver& resolver) : s_(text), resolver_(resolver) {}

    std::unique_ptr<Node> parseAll()
    {
        auto node = orExpr();
        skipSpace();
        // Leftover input is an error, not ignored: "a b" or "a = b = c" stops here because no
        // operator rule takes the rest.
        if (pos_ < s_.size())
            fail(QStringLiteral("unexpected \"%1\"").arg(s_.mid(pos_, 10)));
        return node;
    }

private:
    const QString& s_;
    Resolver& resolver_;
    int pos_ = 0;
    int nesting_ = 0;

    // Counts the parser's own recursion (before any node exists).
    class Nesting {
    public:
        // A throw from here skips the destructor, so nesting_ stays raised. That does no harm,
        // since the error ends the whole parse. The outermost orExpr takes one level, leaving 199
        // for nested parentheses.
        explicit Nesting(Parser& p) : p_(p)
        {
            if (++p_.nesting_ > kMaxNesting)
                p_.tooDeep();
        }
        ~Nesting() { --p_.nesting_; }
        Nesting(const Nesting&) = delete;
        Nesting& operator=(const Nesting&) = delete;

    private:
        Parser& p_;
    };

    [[noreturn]] void tooDeep() const { fail(QStringLiteral("nested deeper than %1 levels").arg(kMaxNesting)); }

    // A node whose arguments are in place: its depth, refused past the limit.
    std::unique_ptr<Node> withArgs(std::unique_ptr<Node> n) const
    {
        for (const auto& a : n->args)
            n->depth = std::max(n->depth, a->depth + 1);
        if (n->depth > kMaxNesting)
            tooDeep();
        return n;
    }

    // Positions in messages are counted from 1, while pos_ counts from 0.
    [[noreturn]] void fail(const QString& what) const
    {
        throw ReportError(QStringLiteral("expression \"%1\", position %2: %3").arg(s_).arg(pos_ + 1).arg(what));
    }

    void skipSpace()
    {
        while (pos_ < s_.size() && s_[pos_].isSpace())
            ++pos_;
    }

    static bool identStart(QChar c) { return c.isLetter() || c == u'_'; }
    static bool identPart(QChar c) { return c.isLetterOrNumber() || c == u'_' || c == u'#'; }

    // Peeks a keyword operator (and, or, not, div, mod) without consuming it.
    bool keyword(const char* word)
    {
        skipSpace();
        const QLatin1String w(word);
        if (s_.mid(pos_, w.size()).compare(w, Qt::CaseInsensitive) != 0)
            return false;
        const int end = pos_ + int(w.size());
        // The word must end here, so a name such as "order" is not read as "or" followed by "der".
        if (end < s_.size() && identPart(s_[end]))
            return false;
        pos_ = end;
        return true;
    }

    // Takes any text that starts with the symbol, with no check of what follows. Callers must
    // therefore try longer symbols before their prefixes.
    bool symbol(const char* sym)
    {
        skipSpace();
        const QLatin1String w(sym);
        if (!s_.mid(pos_).startsWith(w))
            return false;
        pos_ += int(w.size());
        return true;
    }

    std::unique_ptr<Node> binary(const QString& op, std::unique_ptr<Node> l, std::unique_ptr<Node> r) const
    {
        auto n = std::make_unique<Node>();
        n->type = Node::Type::Binary;
        n->name = op;
        n->args.push_back(std::move(l));
        n->args.push_back(std::move(r));
        return withArgs(std::move(n));
    }

    // Entered again for each parenthesis and each function argument, which is why the nesting
    // guard sits at this level.
    std::unique_ptr<Node> orExpr()
    {
        const Nesting nesting(*this);
        auto l = andExpr();
        while (keyword("or"))
            l = binary("or", std::move(l), andExpr());
        return l;
    }

    std::unique_ptr<Node> andExpr()
    {
        auto l = notExpr();
        while (keyword("and"))
            l = binary("and", std::move(l), notExpr());
        return l;
    }

    // Binds looser than comparison: "not a = b" means not (a = b). It recurses for repeated "not",
    // so it needs its own nesting guard.
    std::unique_ptr<Node> notExpr()
    {
        if (keyword("not")) {
            const Nesting nesting(*this);
            auto n = std::make_unique<Node>();
            n->type = Node::Type::Unary;
            n->name = "not";
            n->args.push_back(notExpr());
            return withArgs(std::move(n));
        }
        return comparison();
    }

    std::unique_ptr<Node> comparison()
    {
        auto l = additive();
        // Two-character operators come first; with "<" ahead of "<=", the "=" would be left over
        // and fail as a value. At most one comparison is taken, so a chain needs parentheses.
        for (const char* op : {"<>", "<=", ">=", "=", "<", ">"})
            if (symbol(op))
                return binary(QLatin1String(op), std::move(l), additive());
        return l;
    }

    // The loop makes the operators group to the left: 10 - 3 - 2 becomes (10 - 3) - 2, which is 5.
    // Recursing on the right side would give 9.
    std::unique_ptr<Node> additive()
    {
        auto l = multiplicative();
        for (;;) {
            if (symbol("+")) l = binary("+", std::move(l), multiplicative());
            else if (symbol("-")) l = binary("-", std::move(l), multiplicative());
            else return l;
        }
    }

    std::unique_ptr<Node> multiplicative()
    {
        auto l = unary();
        for (;;) {
            if (symbol("*")) l = binary("*", std::move(l), unary());
            else if (symbol("/")) l = binary("/", std::move(l), unary());
            else if (keyword("div")) l = binary("div", std::move(l), unary());
            else if (keyword("mod")) l = binary("mod", std::move(l), unary());
            else return l;
        }
    }

    // Binds tighter than multiplication, so -a * b is (-a) * b. As the right operand is also read
    // through here, 2 * -3 needs no parentheses.
    std::unique_ptr<Node> unary()
    {
        if (symbol("-")) {
            const Nesting nesting(*this);
            auto n = std::make_unique<Node>();
            n->type = Node::Type::Unary;
            n->name = "-";
            n->args.push_back(unary());
            return withArgs(std::move(n));
        }
        return primary();
    }

    // Expects pos_ on the opening quote and leaves it after the closing one. A doubled quote
    // stands for one: 'it''s' yields it's.
    QString quoted(QChar quote)
    {
        QString out;
        ++pos_;
        for (;;) {
            if (pos_ >= s_.size())
                fail(QStringLiteral("unterminated text"));
            const QChar c = s_[pos_++];
            if (c == quote) {
                if (pos_ < s_.size() && s_[pos_] == quote) {
                    out += quote;
                    ++pos_;
                    continue;
                }
                return out;
            }
            out += c;
        }
    }

    // Depth-first search for the leftmost field; its source is the one an aggregate runs over.
    // Once source is set, the rest of the tree is skipped, and it stays -1 when there is no field.
    static void collectSource(const Node* n, int& source)
    {
        if (source >= 0 || !n)
            return;
        if (n->type == Node::Type::Field) {
            source = n->a;
            return;
        }
        for (const auto& a : n->args)
            collectSource(a.get(), source);
    }

    // Reads one value. After an identifier the next character decides: a dot makes it a field, an
    // opening parenthesis a call, and anything else a variable.
    std::unique_ptr<Node> primary()
    {
        skipSpace();
        if (pos_ >= s_.size())
            fail(QStringLiteral("value expected"));
        const QChar c = s_[pos_];
        auto n = std::make_unique<Node>();
        if (c == u'(') {
            ++pos_;
            auto inner = orExpr();
            if (!symbol(")"))
                fail(QStringLiteral("\")\" expected"));
            // No node is made for parentheses; the grouping already lies in the shape of the tree.
            // The empty node made above is dropped.
            return inner;
        }
        if (c == u'\'') {
            n->constant = quoted(u'\'');
            return n;
        }
        if (c.isDigit()) {
            const int start = pos_;
            // All digits and dots are gathered first and checked together, so 1.2.3 is reported as
            // one bad number. A sign is not part of the number; unary handles it.
            while (pos_ < s_.size() && (s_[pos_].isDigit() || s_[pos_] == u'.'))
                ++pos_;
            bool ok = false;
            const double v = s_.mid(start, pos_ - start).toDouble(&ok);
            if (!ok)
                fail(QStringLiteral("bad number"));
            n->constant = v;
            return n;
        }
        if (!identStart(c))
            fail(QStringLiteral("unexpected \"%1\"").arg(c));
        const int start = pos_;
        while (pos_ < s_.size() && identPart(s_[pos_]))
            ++pos_;
        const QString ident = s_.mid(start, pos_ - start);

        // The dot must follow the name directly, as blanks are not skipped here. The field may be
        // quoted, which allows blanks and other characters an identifier cannot have.
        if (pos_ < s_.size() && s_[pos_] == u'.') {
            ++pos_;
            QString field;
            if (pos_ < s_.size() && s_[pos_] == u'"') {
                field = quoted(u'"');
            } else {
                const int fs = pos_;
                while (pos_ < s_.size() && identPart(s_[pos_]))
                    ++pos_;
                field = s_.mid(fs, pos_ - fs);
            }
            if (field.isEmpty())
                fail(QStringLiteral("field name expected after \"%1.\"").arg(ident));
            // Names are resolved once, here, so evaluation needs no lookup by name.
            const auto ref = resolver_.field(ident, field);
            n->type = Node::Type::Field;
            n->a = ref.source;
            n->b = ref.field;
            return n;
        }

        // symbol skips blanks, so a space between the function name and its parenthesis is
        // accepted.
        if (symbol("(")) {
            const QString fn = ident.toLower();
            std::vector<std::unique_ptr<Node>> args;
            if (!symbol(")")) {
                do
                    args.push_back(orExpr());
                while (symbol(","));
                if (!symbol(")"))
                    fail(QStringLiteral("\")\" expected after the arguments of %1").arg(ident));
            }
            static const QHash<QString, AggregateKind> aggregates {
                {"sum", AggregateKind::Sum}, {"count", AggregateKind::Count}, {"min", AggregateKind::Min},
                {"max", AggregateKind::Max}, {"avg", AggregateKind::Avg}};
            if (aggregates.contains(fn))
                return aggregate(aggregates.value(fn), ident, std::move(args));
            // Least and greatest number of arguments per function. call() indexes its arguments
            // without checking, so this table is what keeps it in range; a new function needs an
            // entry here and a branch there, under the same lower-case name.
            static const QHash<QString, std::pair<int, int>> arity {
                {"iif", {3, 3}}, {"formatfloat", {2, 2}}, {"formatdatetime", {2, 2}}, {"copy", {3, 3}},
                {"trim", {1, 1}}, {"uppercase", {1, 1}}, {"lowercase", {1, 1}}, {"length", {1, 1}},
                {"pos", {2, 2}}, {"abs", {1, 1}}, {"round", {1, 1}}, {"inttostr", {1, 1}},
                {"datetostr", {1, 1}}};
            const auto it = arity.find(fn);
            if (it == arity.end())
                fail(QStringLiteral("unknown function %1").arg(ident));
            if (int(args.size()) < it->first || int(args.size()) > it->second)
                fail(QStringLiteral("%1 takes %2 arguments").arg(ident).arg(it->first));
            n->type = Node::Type::Call;
            n->name = fn;
            n->args = std::move(args);
            return withArgs(std::move(n));
        }

        n->type = Node::Type::Variable;
        n->a = resolver_.variable(ident);
        return n;
    }

    // SUM(expr [, 'band' [, 'scope']]); COUNT([band-or-expr]) counts rows.
    std::unique_ptr<Node> aggregate(AggregateKind kind, const QString& ident, std::vector<std::unique_ptr<Node>> args)
    {
        auto n = std::make_unique<Node>();
        n->type = Node::Type::Aggregate;
        n->name = ident.toLower();
        if (kind != AggregateKind::Count && args.empty())
            fail(QStringLiteral("%1 needs an argument").arg(ident));
        if (args.size() > 3)
            fail(QStringLiteral("%1 takes at most three arguments").arg(ident));
        // Band and scope go to the resolver during parsing, before any value exists, so they must
        // be constants. An argument that was not given yields an empty string.
        auto constantText = [&](size_t i) {
            if (args.size() <= i)
                return QString();
            if (args[i]->type != Node::Type::Constant)
                fail(QStringLiteral("%1: band name and scope must be quoted text").arg(ident));
            return args[i]->constant.toString();
        };
        QString band, scope;
        // COUNT with a constant first argument, as in COUNT('Lines'), names a band and has no
        // expression to count. Clearing the arguments afterwards makes the resolver get a null
        // expression below.
        if (kind == AggregateKind::Count && !args.empty() && args[0]->type == Node::Type::Constant) {
            band = constantText(0);
            scope = constantText(1);
            args.clear();
        } else {
            band = constantText(1);
            scope = constantText(2).toLower();
            if (args.size() > 1)
                args.resize(1);
        }
        int source = -1;
        if (!args.empty())
            collectSource(args[0].get(), source);
        n->args = std::move(args);
        n = withArgs(std::move(n));
        // The expression pointer belongs to this node. It keeps its address when the tree is moved
        // and becomes invalid when the tree is freed.
        n->a = resolver_.aggregate(kind, n->args.empty() ? nullptr : n->args[0].get(), source, band, scope);
        return n;
    }
};

// Arguments are evaluated on demand through arg, each time it is called. Names and argument counts
// were already checked by the parser.
QVariant call(const Node* n, Evaluator& ev)
{
    auto arg = [&](int i) { return Expression::evaluateNode(n->args[size_t(i)].get(), ev); };
    const QString& fn = n->name;
    // Only the chosen branch is evaluated; the other one never reaches the Evaluator.
    if (fn == u"iif")
        return truthy(arg(0)) ? arg(1) : arg(2);
    if (fn == u"formatfloat")
        return core::formatFloat(toText(arg(0)), toNumber(arg(1)));
    if (fn == u"formatdatetime") {
        // A time of day (a TIME column, or the TIME variable's "H:mm:ss")
        // is today's; QVariant turns neither into a date and time.
        const QVariant v = arg(1);
        QDateTime when = wallClock(v);
        if (v.typeId() == QMetaType::QTime)
            when = QDateTime(QDate::currentDate(), v.toTime());
        else if (v.typeId() == QMetaType::QString)
            if (const QTime t = QTime::fromString(v.toString(), QStringLiteral("H:mm:ss")); t.isValid())
                when = QDateTime(QDate::currentDate(), t);
        return formatDateTime(toText(arg(0)), when);
    }
    if (fn == u"copy") {
        const QString s = toText(arg(0));
        // Positions start at 1: Copy('Report', 3, 2) gives "po". A start below 1 is raised to 1
        // without shortening the count. A negative count must become 0, because mid() takes -1 as
        // "up to the end".
        const qint64 from = std::max<qint64>(1, wholeNumber(toNumber(arg(1))));
        const qint64 count = std::max<qint64>(0, wholeNumber(toNumber(arg(2))));
        return s.mid(from - 1, count);
    }
    if (fn == u"trim") return toText(arg(0)).trimmed();
    if (fn == u"uppercase") return toText(arg(0)).toUpper();
    if (fn == u"lowercase") return toText(arg(0)).toLower();
    if (fn == u"length") return double(toText(arg(0)).size());
    // The text sought comes first: Pos('b', 'abc') is 2. The + 1 also turns the -1 of a failed
    // search into 0.
    if (fn == u"pos") return double(toText(arg(1)).indexOf(toText(arg(0))) + 1);
    if (fn == u"abs") return std::fabs(toNumber(arg(0)));
    if (fn == u"round") return std::nearbyint(toNumber(arg(0))); // half to even, as the program rounds
    if (fn == u"inttostr") return QString::number(wholeNumber(toNumber(arg(0))));
    if (fn == u"datetostr") return core::shortDateText(arg(0).toDate());
    // Reached only by a name that passed the parser's table but has no branch above.
    return {};
}

QVariant binaryOp(const Node* n, Evaluator& ev)
{
    const QString& op = n->name;
    // "and" and "or" return before both sides are evaluated below, so the right side is skipped
    // when the left one settles the result. The result is a Bool, not one of the operands.
    if (op == u"and")
        return truthy(Expression::evaluateNode(n->args[0].get(), ev)) && truthy(Expression::evaluateNode(n->args[1].get(), ev));
    if (op == u"or")
        return truthy(Expression::evaluateNode(n->args[0].get(), ev)) || truthy(Expression::evaluateNode(n->args[1].get(), ev));
    const QVariant l = Expression::evaluateNode(n->args[0].get(), ev);
    const QVariant r = Expression::evaluateNode(n->args[1].get(), ev);
    if (op == u"+") {
        // One text operand is enough to make + join: 'No ' + a null gives "No ". Otherwise both
        // sides are added as numbers.
        if (l.typeId() == QMetaType::QString || r.typeId() == QMetaType::QString)
            return toText(l) + toText(r);
        return toNumber(l) + toNumber(r);
    }
    if (op == u"-") return toNumber(l) - toNumber(r);
    if (op == u"*") return toNumber(l) * toNumber(r);
    if (op == u"/") {
        const double d = toNumber(r);
        // Dividing by zero gives 0, so a ratio over an empty total prints as a number instead of
        // infinity.
        return d == 0 ? QVariant(0.0) : QVariant(toNumber(l) / d);
    }
    if (op == u"div" || op == u"mod") {
        // The divisor is cut to a whole number before the zero test, so dividing by 0.5 also gives
        // 0 instead of an integer division by zero. Both operators cut toward zero: -7 div 2 is -3
        // and -7 mod 2 is -1.
        const qint64 d = wholeNumber(toNumber(r));
        if (d == 0)
            return 0.0;
        const qint64 x = wholeNumber(toNumber(l));
        return double(op == u"div" ? x / d : x % d);
    }
    const int c = compare(l, r);
    if (op == u"=") return c == 0;
    if (op == u"<>") return c != 0;
    if (op == u"<") return c < 0;
    if (op == u">") return c > 0;
    if (op == u"<=") return c <= 0;
    // Only ">=" is left here; the parser makes no other operator.
    return c >= 0;
}

} // namespace

// Defaulted here rather than inline because destroying or moving the owned tree needs the full
// Node type, which is defined above.
Expression::Expression() = default;
Expression::~Expression() = default;
Expression::Expression(Expression&&) noexcept = default;
Expression& Expression::operator=(Expression&&) noexcept = default;

Expression Expression::parse(const QString& text, Resolver& resolver)
{
    Expression e;
    // Blank text is no error: the result has no tree and evaluates to an invalid value, which
    // prints as nothing.
    if (text.trimmed().isEmpty())
        return e;
    e.root_ = Parser(text, resolver).parseAll();
    return e;
}

QVariant Expression::evaluate(Evaluator& evaluator) const
{
    return root_ ? evaluateNode(root_.get(), evaluator) : QVariant();
}

QVariant Expression::evaluateNode(const Node* n, Evaluator& ev)
{
    switch (n->type) {
    case Node::Type::Constant: return n->constant;
    case Node::Type::Field: return ev.fieldValue(n->a, n->b);
    case Node::Type::Variable: return ev.variable(n->a);
    // The argument below an aggregate is not walked here; the Evaluator supplies the result for
    // the id given out while parsing.
    case Node::Type::Aggregate: return ev.aggregate(n->a);
    case Node::Type::Unary: {
        const QVariant v = evaluateNode(n->args[0].get(), ev);
        return n->name == u"not" ? QVariant(!truthy(v)) : QVariant(-toNumber(v));
    }
    case Node::Type::Binary: return binaryOp(n, ev);
    case Node::Type::Call: return call(n, ev);
    }
    return {};
}

// Splits the text into literal and expression parts in order: "No [x]!" becomes "No ", the
// expression x, and "!". A "]" outside brackets is ordinary text.
TextTemplate TextTemplate::parse(const QString& text, Resolver& resolver)
{
    TextTemplate t;
    t.source_ = text;
    QString literal;
    int i = 0;
    while (i < text.size()) {
        const QChar c = text[i];
        if (c != u'[') {
            literal += c;
            ++i;
            continue;
        }
        // "[[" stands for one literal bracket, so it must be tested before a bracket is taken as
        // the start of an expression.
        if (i + 1 < text.size() && text[i + 1] == u'[') {
            literal += u'[';
            i += 2;
            continue;
        }
        // Find the closing bracket outside quotes.
        int j = i + 1;
        QChar quote;
        for (; j < text.size(); ++j) {
            const QChar d = text[j];
            // A bracket inside quotes does not end the expression. Doubled quotes need no special
            // case: the first closes and the second reopens at once.
            if (!quote.isNull()) {
                if (d == quote)
                    quote = QChar();
            } else if (d == u'\'' || d == u'"') {
                quote = d;
            } else if (d == u']') {
                break;
            }
        }
        if (j >= text.size())
            throw ReportError(QStringLiteral("text \"%1\": \"[\" without \"]\"").arg(text));
        if (!literal.isEmpty()) {
            t.parts_.push_back({literal, Expression()});
            literal.clear();
        }
        t.parts_.push_back({QString(), Expression::parse(text.mid(i + 1, j - i - 1), resolver)});
        i = j + 1;
    }
    if (!literal.isEmpty())
        t.parts_.push_back({literal, Expression()});
    return t;
}

QString TextTemplate::evaluate(Evaluator& evaluator, const QString& format, bool escapeValues) const
{
    // Plain text without expressions is returned as it is, without building a new string.
    if (parts_.size() == 1 && parts_[0].expression.isNull())
        return parts_[0].literal;
    QString out;
    for (const Part& p : parts_) {
        if (p.expression.isNull()) {
            out += p.literal;
            continue;
        }
        const QString value = displayText(p.expression.evaluate(evaluator), format);
        // Only values are escaped. Literal parts go out unchanged, so markup written in the
        // template keeps working while a value such as "a < b" shows as text.
        out += escapeValues ? value.toHtmlEscaped() : value;
    }
    return out;
}

// Null, zero, blank text, "0" and "false" in any case are false; other text and dates are true.
// Text is not read as a number, so "0.0" is true.
bool truthy(const QVariant& v)
{
    if (!v.isValid() || v.isNull())
        return false;
    if (v.typeId() == QMetaType::Bool)
        return v.toBool();
    if (isNumeric(v))
        return v.toDouble() != 0;
    if (v.typeId() == QMetaType::QString) {
        const QString s = v.toString().trimmed().toLower();
        return !s.isEmpty() && s != u"0" && s != u"false";
    }
    return true;
}

namespace {

// "%2.2n" and friends: width is ignored, precision counts decimals.
QString delphiFormat(const QString& mask, double value)
{
    int i = 1;
    while (i < mask.size() && mask[i].isDigit())
        ++i;
    int decimals = 2;
    if (i < mask.size() && mask[i] == u'.') {
        const int start = ++i;
        while (i < mask.size() && mask[i].isDigit())
            ++i;
        // A double has no more decimals to show than this.
        decimals = std::min(mask.mid(start, i - start).toInt(), 18);
    }
    const QChar type = i < mask.size() ? mask[i].toLower() : QChar(u'g');
    const QString fraction = decimals > 0 ? u'.' + QString(decimals, u'0') : QString();
    if (type == u'n' || type == u'm')
        return core::formatFloat(QStringLiteral("#,##0") + fraction, value);
    if (type == u'f')
        return core::formatFloat(QStringLiteral("0") + fraction, value);
    if (type == u'd')
        return QString::number(wholeNumber(value));
    return core::formatFloat(QString(), value);
}

} // namespace

QString displayText(const QVariant& value, const QString& format)
{
    if (!value.isValid() || value.isNull())
        return {};
    if (isDate(value)) {
        // One format is applied to every value of a text, so a date may meet a number mask such as
        // "#,##0.00". Anything with "%", "0" or "#" is taken as such a mask, and the date prints
        // in its default form.
        if (!format.isEmpty() && !format.startsWith(u'%') && !format.contains(u'0') && !format.contains(u'#'))
            return formatDateTime(format, wallClock(value));
        if (value.typeId() == QMetaType::QDate)
            return core::shortDateText(value.toDate());
        const QDateTime when = wallClock(value);
        return core::shortDateText(when.date()) + u' ' + core::timeText(when.time());
    }
    // Must come before the numeric branch, since isNumeric accepts Bool and would print a
    // formatted number.
    if (value.typeId() == QMetaType::Bool)
        return value.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    if (isNumeric(value)) {
        const double d = value.toDouble();
        if (format.startsWith(u'%'))
            return delphiFormat(format, d);
        if (!format.isEmpty())
            return core::formatFloat(format, d);
        // Floating values go through formatFloat even without a format; integers keep QVariant's
        // plain digits.
        if (value.typeId() == QMetaType::Double || value.typeId() == QMetaType::Float)
            return core::formatFloat(QString(), d);
        return value.toString();
    }
    return value.toString();
}

// Walks the mask in runs of one repeated letter, ignoring case; the run's length picks the form.
// For 5 March, "d" gives 5, "dd" gives 05, and three or more letters give names.
QString formatDateTime(const QString& format, const QDateTime& value)
{
    // Day and month names are Macedonian whatever language the system uses.
    static const QLocale locale(QLocale::Macedonian);
    const QDate date = value.date();
    const QTime time = value.time();
    QString out;
    bool afterHour = false;
    int i = 0;
    while (i < format.size()) {
        const QChar c = format[i];
        if (c == u'\'' || c == u'"') {
            const int end = format.indexOf(c, i + 1);
            // Quoted text is copied without being read as mask letters; a quote that is never
            // closed takes the rest of the mask.
            out += format.mid(i + 1, (end < 0 ? format.size() : end) - i - 1);
            i = end < 0 ? format.size() : end + 1;
            continue;
        }
        const QChar lc = c.toLower();
        int run = 1;
        while (i + run < format.size() && format[i + run].toLower() == lc)
            ++run;
        auto two = [](int v) { return QStringLiteral("%1").arg(v, 2, 10, QLatin1Char('0')); };
        // Tells months from minutes. In "dd/mm/yyyy hh:mm" the first "mm" is the month; the second
        // follows an hour and means minutes. A day, a year or the "m" run itself ends that state,
        // while separators leave it alone.
        if (lc == u'd' || lc == u'y')
            afterHour = false;
        if (lc == u'd') {
            if (run == 1) out += QString::number(date.day());
            else if (run == 2) out += two(date.day());
            else if (run == 3) out += locale.dayName(date.dayOfWeek(), QLocale::ShortFormat);
            else out += locale.dayName(date.dayOfWeek(), QLocale::LongFormat);
        } else if (lc == u'm') {
            if (afterHour) out += run == 1 ? QString::number(time.minute()) : two(time.minute());
            else if (run == 1) out += QString::number(date.month());
            else if (run == 2) out += two(date.month());
            else if (run == 3) out += locale.monthName(date.month(), QLocale::ShortFormat);
            else out += locale.monthName(date.month(), QLocale::LongFormat);
            afterHour = false;
        } else if (lc == u'y') {
            // One or two letters give the last two digits, so 2005 prints as 05; longer runs give
            // the full year.
            out += run <= 2 ? two(date.year() % 100) : QString::number(date.year());
        } else if (lc == u'h') {
            out += run == 1 ? QString::number(time.hour()) : two(time.hour());
            afterHour = true;
        } else if (lc == u'n') {
            out += run == 1 ? QString::number(time.minute()) : two(time.minute());
        } else if (lc == u's') {
            out += run == 1 ? QString::number(time.second()) : two(time.second());
        } else if (lc == u'z') {
            out += QStringLiteral("%1").arg(time.msec(), 3, 10, QLatin1Char('0'));
        } else if (c == u'/') {
            // The workstation's date separator.
            out += QString(run, core::formatSettings().dateSeparator());
        } else {
            out += QString(run, c);
        }
        i += run;
    }
    return out;
}

} // namespace kovra::report
