// Layout expressions and text templates: any text is either prepared and
// evaluates to a value, or is refused with a ReportError; a number mask the
// formatter does not support (the display format, FormatFloat's) is refused
// with a KovraError when the value is shown. The input's first line is a
// display format, the rest the template (also read as one expression).

#include "fuzz.h"

#include "core/errors.h"

#include "report/expression.h"
#include "report/layout.h"

#include <QDateTime>

using namespace kovra::report;

namespace {

// Dataset "r" has the fields name, amount, date and empty; any other name
// is unknown, as a layout's resolver says.
class Names : public Resolver {
public:
    FieldRef field(const QString& dataset, const QString& field) override
    {
        static const QStringList fields{"name", "amount", "date", "when", "empty"};
        const int f = int(fields.indexOf(field.toLower()));
        if (dataset.compare(QLatin1String("r"), Qt::CaseInsensitive) != 0 || f < 0)
            throw ReportError(QStringLiteral("unknown field %1.%2").arg(dataset, field));
        return {0, f};
    }
    int variable(const QString& name) override
    {
        static const QStringList variables{"page", "title", "today"};
        const int v = int(variables.indexOf(name.toLower()));
        if (v < 0)
            throw ReportError(QStringLiteral("unknown variable %1").arg(name));
        return v;
    }
    int aggregate(AggregateKind, const Node*, int, const QString&, const QString&) override { return ++aggregates; }
    int aggregates = 0;
};

class Values : public Evaluator {
public:
    QVariant fieldValue(int source, int field) override
    {
        FUZZ_CHECK(source == 0);
        switch (field) {
        case 0: return QStringLiteral("  Скопје  ");
        case 1: return 1234.5;
        case 2: return QDate(2024, 3, 15);
        case 3: return QDateTime(QDate(2024, 12, 31), QTime(23, 59, 58));
        case 4: return QVariant();
        }
        kovra::fuzz::broken("a field the resolver never gave", __FILE__, __LINE__);
    }
    QVariant variable(int slot) override
    {
        FUZZ_CHECK(slot >= 0 && slot < 3);
        return slot == 0 ? QVariant(3) : slot == 1 ? QVariant(QStringLiteral("Наслов")) : QVariant(QDate(2025, 1, 1));
    }
    QVariant aggregate(int id) override { return double(id) * 1e6; }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString input = kovra::fuzz::text(data, size);
    const qsizetype line = input.indexOf(u'\n');
    const QString format = line < 0 ? QString() : input.left(line);
    const QString source = line < 0 ? input : input.mid(line + 1);
    Names names;
    Values values;
    try {
        const TextTemplate t = TextTemplate::parse(source, names);
        t.evaluate(values, format, true);
    } catch (const ReportError&) {
    } catch (const kovra::core::KovraError&) {
    }
    try {
        const Expression e = Expression::parse(source, names);
        displayText(e.evaluate(values), format);
    } catch (const ReportError&) {
    } catch (const kovra::core::KovraError&) {
    }
    return 0;
}
