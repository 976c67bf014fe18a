#pragma once
#include <QString>
#include <QVariant>
#include <memory>
#include <vector>

namespace kovra::report {

// Expressions of layouts: numbers, 'text', dataset."field", variables,
// + - * / div mod, = <> < > <= >=, and or not, functions (IIF, FormatFloat,
// FormatDateTime, Copy, Trim, ...) and aggregates SUM, COUNT, MIN, MAX, AVG.

enum class AggregateKind { Sum, Count, Min, Max, Avg };

struct Node;

// Names are resolved once, when a report is prepared, so evaluation does no lookups.
class Resolver {
public:
    virtual ~Resolver() = default;
    struct FieldRef { int source = -1; int field = -1; };
    virtual FieldRef field(const QString& dataset, const QString& field) = 0;
    virtual int variable(const QString& name) = 0;
    // Called for each aggregate with the dataset its argument reads (empty for
    // COUNT without argument), the band name given, and the optional scope word.
    virtual int aggregate(AggregateKind kind, const Node* argument, int argumentSource,
                          const QString& bandName, const QString& scope) = 0;
};

class Evaluator {
public:
    virtual ~Evaluator() = default;
    virtual QVariant fieldValue(int source, int field) = 0;
    virtual QVariant variable(int slot) = 0;
    virtual QVariant aggregate(int id) = 0;
};

class Expression {
public:
    Expression();
    ~Expression();
    Expression(Expression&&) noexcept;
    Expression& operator=(Expression&&) noexcept;

    // Throws ReportError with the text and position on a syntax or name error,
    // and on an expression nested more than 200 levels deep.
    static Expression parse(const QString& text, Resolver& resolver);
    QVariant evaluate(Evaluator& evaluator) const;
    bool isNull() const { return !root_; }

    static QVariant evaluateNode(const Node* node, Evaluator& evaluator);

private:
    std::unique_ptr<Node> root_;
};

// Text with [expression] placeholders; "[[" stands for a literal "[".
class TextTemplate {
public:
    static TextTemplate parse(const QString& text, Resolver& resolver);
    bool isConstant() const { return parts_.size() <= 1 && (parts_.empty() || parts_[0].expression.isNull()); }
    // A template that is exactly one placeholder: its raw value can be kept
    // (numbers go to spreadsheets as numbers).
    bool isSingleExpression() const { return parts_.size() == 1 && !parts_[0].expression.isNull(); }
    const Expression* singleExpression() const { return isSingleExpression() ? &parts_[0].expression : nullptr; }
    bool uses(const QString& word) const { return source_.contains(word, Qt::CaseInsensitive); }
    // escapeValues: values go into markup (rich text), so they are escaped.
    QString evaluate(Evaluator& evaluator, const QString& format, bool escapeValues = false) const;

private:
    struct Part {
        QString literal;
        Expression expression;
    };
    std::vector<Part> parts_;
    QString source_;
};

// Value to text: numbers through a FormatFloat mask or a "%w.dn"-style
// format, dates through a date format ("dd.mm.yy"); without a format numbers
// print in general form and dates in the short date form, both with the
// workstation's separators (core::formatSettings()).
QString displayText(const QVariant& value, const QString& format);
// Date and time formats in the program's notation: d dd ddd dddd m mm mmm mmmm
// yy yyyy h hh n nn s ss, with "m"/"mm" right after an hour meaning minutes;
// quoted text is copied.
QString formatDateTime(const QString& format, const QDateTime& value);
bool truthy(const QVariant& value);

} // namespace kovra::report
