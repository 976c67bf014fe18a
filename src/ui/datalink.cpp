/*
 * Keeps a control in step with one field and translates between field values and typed text.
 * FieldLink listens to its DataSource and calls the control's refresh callback, which can ask
 * field() for what to show; the field is looked up anew on each call, so no pointer to it outlives
 * a reopened dataset. editText and valueFromText are the two directions of the conversion, and
 * controlCaption can supply the name used in the latter's error message.
 */
#include "ui/datalink.h"

#include "core/errors.h"
#include "core/formats.h"
#include "data/query.h"

#include <QApplication>
#include <QLabel>
#include <QRegularExpression>

namespace kovra::ui {

using data::FieldType;

FieldLink::FieldLink(QObject* owner, std::function<void()> refresh)
    : QObject(owner), m_refresh(std::move(refresh))
{
}

void FieldLink::setDataSource(data::DataSource* source)
{
    if (m_source == source)
        return;
    // Without this the previous source would go on refreshing the control after the switch.
    for (const auto& c : m_links)
        disconnect(c);
    m_links.clear();
    m_source = source;
    if (source) {
        auto r = [this] { m_refresh(); };
        m_links << connect(source, &data::DataSource::datasetChanged, this, r)
                << connect(source, &data::DataSource::opened, this, r)
                << connect(source, &data::DataSource::closed, this, r)
                << connect(source, &data::DataSource::rowsReset, this, r)
                << connect(source, &data::DataSource::currentChanged, this, r)
                << connect(source, &data::DataSource::stateChanged, this, r)
                << connect(source, &data::DataSource::rowChanged, this, [this](int row) {
                       // Changes to other rows are skipped, since the link follows the current
                       // row.
                       if (data::Dataset* ds = dataset(); ds && row == ds->currentRow())
                           m_refresh();
                   });
        // The QPointer is already null when destroyed is emitted, so this refresh finds no dataset
        // or field.
        connect(source, &QObject::destroyed, this, [this] { m_refresh(); });
    }
    m_refresh();
}

void FieldLink::setFieldName(const QString& name)
{
    m_fieldName = name;
    m_refresh();
}

data::Dataset* FieldLink::dataset() const
{
    if (!m_source || !m_source->dataset() || !m_source->dataset()->isActive())
        return nullptr;
    return m_source->dataset();
}

data::Field* FieldLink::field() const
{
    data::Dataset* ds = dataset();
    return ds && !m_fieldName.isEmpty() ? ds->findField(m_fieldName) : nullptr;
}

bool FieldLink::canModify() const
{
    // A calculated field is refused even if it is not marked read-only. A closed dataset or an
    // unknown field name gives a null field and so false.
    data::Field* f = field();
    return f && !f->readOnly() && f->kind() != data::FieldKind::Calculated && !datasetReadOnly(f->dataset());
}

bool datasetReadOnly(const data::Dataset* ds)
{
    // Only a Query can report read-only here; a null or a dataset of another class gives false.
    auto* q = qobject_cast<const data::Query*>(ds);
    return q && q->readOnly();
}

void commitFocusedControl()
{
    // Focus may sit in an inner editor of a compound control, so the search climbs the parents and
    // commits the nearest DataControl only. With no focused widget nothing happens.
    for (QWidget* w = QApplication::focusWidget(); w; w = w->parentWidget()) {
        if (auto* c = dynamic_cast<DataControl*>(w)) {
            c->commit();
            return;
        }
    }
}

QString editText(const data::Field& field, const QVariant& value)
{
    if (value.isNull())
        return {};
    switch (field.dataType()) {
    case FieldType::Date:
        return core::dateText(value.toDate());
    case FieldType::DateTime:
        return core::dateTimeText(value.toDateTime());
    case FieldType::Time:
        return core::timeText(value.toTime());
    case FieldType::Float:
    case FieldType::Currency:
        // Fifteen significant digits hide binary noise: 0.1 + 0.2 is edited as 0.3, without
        // trailing zeros.
        return QString::number(value.toDouble(), 'g', 15);
    default:
        return value.toString();
    }
}

QString editText(const data::Field& field) { return editText(field, field.value()); }

QString controlCaption(const QWidget* control)
{
    if (!control)
        return {};
    const QList<QLabel*> labels = control->window()->findChildren<QLabel*>();
    for (const QLabel* l : labels)
        if (l->buddy() == control) {
            QString text = l->text();
            // Removes each ampersand not followed by another, so "&Name:" becomes "Name:" and "A
            // && B" becomes "A & B".
            text.remove(QRegularExpression(QStringLiteral("&(?!&)")));
            text = text.trimmed();
            if (text.endsWith(u':'))
                text.chop(1);
            // Trimmed again because a space may have stood before the colon, as in "Name :".
            return text.trimmed();
        }
    return {};
}

QVariant valueFromText(const data::Field& field, const QString& typed, const QString& caption)
{
    const QString text = field.dataType() == FieldType::String || field.dataType() == FieldType::Memo
                             ? typed
                             : typed.trimmed();
    auto bad = [&] {
        return core::KovraError(QStringLiteral("'%1' не е важечка вредност за %2")
                                    .arg(text, caption.isEmpty() ? field.displayLabel() : caption));
    };
    // Text fields leave before the blank test below: there a lone "-" is real content and an empty
    // string stays a string, not null.
    switch (field.dataType()) {
    case FieldType::String:
    case FieldType::Memo:
        return text;
    default:
        break;
    }
    // A date mask leaves its separators in an empty box.
    QString bare = text;
    // The stripped copy serves only to detect an empty box: "  -  -    " becomes blanks and gives
    // null, while "12-03-2024" goes on to be parsed from the untouched text.
    bare.remove(QLatin1Char('-')).remove(QLatin1Char(':')).remove(QLatin1Char('_'));
    if (bare.trimmed().isEmpty())
        return QVariant();
    bool ok = false;
    switch (field.dataType()) {
    case FieldType::Integer: {
        // A number too large for the type also clears ok, so 3000000000 is rejected here and not
        // wrapped.
        int v = text.toInt(&ok);
        if (!ok)
            throw bad();
        return v;
    }
    case FieldType::LargeInt: {
        qlonglong v = text.toLongLong(&ok);
        if (!ok)
            throw bad();
        return v;
    }
    case FieldType::Float: {
        double v = core::parseNumber(text, &ok);
        if (!ok)
            throw bad();
        return v;
    }
    case FieldType::Currency: {
        const core::Currency c = core::parseAmount(text, &ok);
        if (!ok)
            throw bad();
        return QVariant::fromValue(c);
    }
    case FieldType::Boolean:
        // Never throws: text other than "1" or "true" in any letter case is false.
        return text == QLatin1String("1") || text.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0;
    case FieldType::Date: {
        QDate d = core::parseDate(text);
        if (!d.isValid())
            throw bad();
        return d;
    }
    case FieldType::DateTime: {
        // Split at the first space: "05-03-2024 9:05" gives the date and "9:05". A date alone
        // means midnight.
        const QString datePart = text.section(QLatin1Char(' '), 0, 0);
        const QString timePart = text.section(QLatin1Char(' '), 1);
        QDate d = core::parseDate(datePart);
        QTime t = timePart.isEmpty() ? QTime(0, 0) : QTime::fromString(timePart, QStringLiteral("H:mm:ss"));
        // Seconds are optional: "9:05" fails the first format and is read by this one.
        if (!t.isValid())
            t = QTime::fromString(timePart, QStringLiteral("H:mm"));
        if (!d.isValid() || !t.isValid())
            throw bad();
        return QDateTime(d, t);
    }
    case FieldType::Time: {
        QTime t = QTime::fromString(text, QStringLiteral("H:mm:ss"));
        if (!t.isValid())
            t = QTime::fromString(text, QStringLiteral("H:mm"));
        if (!t.isValid())
            throw bad();
        return t;
    }
    default:
        return text;
    }
}

} // namespace kovra::ui
