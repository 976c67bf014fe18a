/*
 * Implements a record set with a cursor, an edit buffer, filters, bookmarks and lookups, the
 * fields that read and write it, and a DataSource that forwards its signals. Stored cells hold
 * encoded text, decoded on read; edits go to a separate buffer that post() encodes into the store
 * before the write hook runs. Rows have two numberings, store index and visible row, which differ
 * once a filter or deletion hides rows. Calculations and filters run under a temporary context
 * that points field reads at another row without moving the cursor. Row changes must mark the
 * caches built over them.
 */
#include "data/dataset_p.h"

#include "core/formats.h"

#include <QScopeGuard>

#include <algorithm>

namespace kovra::data {

namespace detail {
// Counted per thread, so an operation running on one thread does not make abortSilently() legal on
// another.
thread_local int operationDepth = 0;
}

// Splits a field list such as "Id; Name;" into Id and Name: empty parts and surrounding blanks are
// dropped, so a stray semicolon adds no field.
QStringList splitNames(const QString& list)
{
    QStringList out;
    for (const QString& part : list.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        const QString t = part.trimmed();
        if (!t.isEmpty())
            out << t;
    }
    return out;
}

namespace {

// Delphi date masks use "mm" for months and "nn" for minutes.
QString qtDateMask(const QString& mask)
{
    QString out;
    // An m after an hour part means minutes. The flag survives colons and blanks and falls at
    // characters such as / or s, so "dd/mm/yyyy hh:mm" becomes "dd/MM/yyyy HH:mm".
    bool inHour = false;
    for (int i = 0; i < mask.size(); ++i) {
        const QChar c = mask[i];
        if (c == u'm' || c == u'M') {
            out += inHour ? u'm' : u'M';
        } else if (c == u'n' || c == u'N') {
            out += u'm';
        } else {
            if (c == u'h' || c == u'H')
                inHour = true;
            else if (c != u':' && c != u'h')
                inHour = inHour && (c == u' ');
            out += c == u'Y' ? u'y' : c == u'D' ? u'd' : c == u'h' ? u'H' : c;
        }
    }
    return out;
}

// Compares a cell with one key value for findRow(). Null matches only null. Text honours the
// options, so with PartialKey "Sm" finds "Smith"; other types ignore them and need equality once
// the key is converted to the field's type.
bool valuesMatch(FieldType type, const QVariant& have, const QVariant& want, LocateOptions opts)
{
    const bool haveNull = !have.isValid() || have.isNull();
    const bool wantNull = !want.isValid() || want.isNull();
    if (haveNull || wantNull)
        return haveNull && wantNull;
    if (isTextType(type)) {
        const QString h = have.toString();
        const QString w = want.toString();
        const Qt::CaseSensitivity cs = opts.testFlag(LocateOption::CaseInsensitive) ? Qt::CaseInsensitive : Qt::CaseSensitive;
        if (opts.testFlag(LocateOption::PartialKey))
            return h.startsWith(w, cs);
        return h.compare(w, cs) == 0;
    }
    bool ok = true;
    const QVariant w = convertValue(type, want, &ok);
    // A key that cannot be converted matches no row; it is not treated as an error.
    if (!ok)
        return false;
    switch (type) {
    case FieldType::Currency:
        // Both sides are brought to Currency because findRow() may pass the current row's amount
        // as a double and those of other rows exact.
        return convertValue(type, have, &ok).value<core::Currency>() == w.value<core::Currency>();
    case FieldType::Float:
        return have.toDouble() == w.toDouble();
    case FieldType::Integer: case FieldType::LargeInt:
        return have.toLongLong() == w.toLongLong();
    default:
        return have == w;
    }
}

} // namespace

// ===================================================================== Field

Field::Field(Dataset* ds, QString name, FieldType type, FieldKind kind, int size)
    : m_dataset(ds), m_name(std::move(name)), m_type(type), m_kind(kind), m_size(size)
{
}

// Hands Currency out as a double for callers that work with plain numbers; asCurrency() is the
// exact way to read an amount.
QVariant Field::value() const
{
    QVariant v = m_dataset->fieldValue(*this);
    if (m_type == FieldType::Currency && v.metaType() == QMetaType::fromType<core::Currency>())
        return v.value<core::Currency>().toDouble();
    return v;
}

bool Field::isNull() const
{
    // Answers from the null flag without decoding the cell. Elsewhere means that the value is in
    // the edit buffer, is computed, or has no row behind it, and only then is the value itself
    // fetched.
    if (const auto cell = m_dataset->storedCell(*this); cell.what != Dataset::StoredCell::Elsewhere)
        return cell.what == Dataset::StoredCell::Null;
    const QVariant v = m_dataset->fieldValue(*this);
    return !v.isValid() || v.isNull();
}

QVariant Field::oldValue() const
{
    // A row being inserted has no former values. Under a calculation or filter context the
    // question is about the context's row, so the store is asked instead.
    if (m_dataset->m_state == DatasetState::Insert && !m_dataset->d->ctx)
        return QVariant();
    // While a row is edited the store still has the posted cell, since assign() writes only to the
    // buffer; that keeps the old value available until post().
    QVariant v = m_dataset->storedValue(*this);
    if (m_type == FieldType::Currency && v.metaType() == QMetaType::fromType<core::Currency>())
        return v.value<core::Currency>().toDouble();
    return v;
}

// The typed reads below decode a stored cell of the matching column type
// straight from its bytes, as the QVariant path would give it: a loop over
// rows reads its fields without boxing every value.

QString Field::asString() const
{
    // The column's stored type decides here, not m_type: only a text column's bytes can be taken
    // as UTF-8 just as they are.
    if (const auto cell = m_dataset->storedCell(*this);
        cell.what != Dataset::StoredCell::Elsewhere && isTextType(cell.type)) {
        if (cell.what == Dataset::StoredCell::Null)
            return QString();
        return QString::fromUtf8(cell.bytes.data(), qsizetype(cell.bytes.size()));
    }
    const QVariant v = m_dataset->fieldValue(*this);
    if (!v.isValid() || v.isNull())
        return QString();
    bool ok;
    return convertValue(FieldType::String, v, &ok).toString();
}

// Narrows the 64-bit value without a range check, so values that may exceed an int are read with
// asLargeInt().
int Field::asInteger() const { return int(asLargeInt()); }

qint64 Field::asLargeInt() const
{
    if (const auto cell = m_dataset->storedCell(*this); cell.what != Dataset::StoredCell::Elsewhere
        && (cell.type == FieldType::Integer || cell.type == FieldType::LargeInt)) {
        // A stored null reads as 0, so a caller that must tell null from zero asks isNull() first.
        if (cell.what == Dataset::StoredCell::Null)
            return 0;
        return cell.type == FieldType::Integer ? decodeInt(cell.bytes) : decodeLargeInt(cell.bytes);
    }
    bool ok;
    const QVariant v = convertValue(FieldType::LargeInt, m_dataset->fieldValue(*this), &ok);
    if (!ok)
        throw m_dataset->error(QStringLiteral("'%1' is not a valid integer value for field '%2'").arg(m_dataset->fieldValue(*this).toString(), m_name));
    return v.toLongLong();
}

double Field::asFloat() const
{
    if (const auto cell = m_dataset->storedCell(*this); cell.what != Dataset::StoredCell::Elsewhere
        && (cell.type == FieldType::Float || cell.type == FieldType::Currency)) {
        if (cell.what == Dataset::StoredCell::Null)
            return 0;
        return cell.type == FieldType::Float ? decodeDouble(cell.bytes) : decodeCurrency(cell.bytes).toDouble();
    }
    bool ok;
    const QVariant v = convertValue(FieldType::Float, m_dataset->fieldValue(*this), &ok);
    if (!ok)
        throw m_dataset->error(QStringLiteral("'%1' is not a valid number for field '%2'").arg(m_dataset->fieldValue(*this).toString(), m_name));
    return v.toDouble();
}

core::Currency Field::asCurrency() const
{
    if (const auto cell = m_dataset->storedCell(*this); cell.what != Dataset::StoredCell::Elsewhere) {
        // Null is settled before the column type is looked at, so a null cell gives a zero amount
        // whatever the column holds.
        if (cell.what == Dataset::StoredCell::Null)
            return {};
        // Exact from the stored text rather than through double, whatever
        // the column was read as (a declared Currency field over a column
        // the server sent as a float).
        if (cell.type == FieldType::Currency || m_type == FieldType::Currency)
            return decodeCurrency(cell.bytes);
    }
    const QVariant v = m_dataset->fieldValue(*this);
    if (!v.isValid() || v.isNull())
        return {};
    if (v.metaType() == QMetaType::fromType<core::Currency>())
        return v.value<core::Currency>();
    bool ok;
    const QVariant c = convertValue(FieldType::Currency, v, &ok);
    // Text that is no amount gives zero here, where asFloat() and asLargeInt() throw.
    return ok ? c.value<core::Currency>() : core::Currency();
}

bool Field::asBoolean() const
{
    bool ok;
    return convertValue(FieldType::Boolean, m_dataset->fieldValue(*this), &ok).toBool();
}

QDate Field::asDate() const
{
    if (const auto cell = m_dataset->storedCell(*this);
        cell.what != Dataset::StoredCell::Elsewhere && cell.type == FieldType::Date)
        return cell.what == Dataset::StoredCell::Null ? QDate() : decodeDate(cell.bytes);
    bool ok;
    return convertValue(FieldType::Date, m_dataset->fieldValue(*this), &ok).toDate();
}

QDateTime Field::asDateTime() const
{
    if (const auto cell = m_dataset->storedCell(*this);
        cell.what != Dataset::StoredCell::Elsewhere && cell.type == FieldType::DateTime)
        return cell.what == Dataset::StoredCell::Null ? QDateTime() : decodeDateTime(cell.bytes);
    bool ok;
    return convertValue(FieldType::DateTime, m_dataset->fieldValue(*this), &ok).toDateTime();
}

QTime Field::asTime() const
{
    bool ok;
    return convertValue(FieldType::Time, m_dataset->fieldValue(*this), &ok).toTime();
}

QByteArray Field::asBytes() const
{
    // A value held as a QByteArray comes back unchanged; anything else gives its asString() text
    // in UTF-8.
    const QVariant v = m_dataset->fieldValue(*this);
    if (v.typeId() == QMetaType::QByteArray)
        return v.toByteArray();
    return asString().toUtf8();
}

QString Field::displayText() const
{
    // Formats the raw value rather than value(), which would push an amount through double before
    // the mask is applied.
    return formatText(m_dataset->fieldValue(*this));
}

QString Field::formatText(const QVariant& v) const
{
    if (!v.isValid() || v.isNull())
        return QString();
    switch (m_type) {
    case FieldType::Float: case FieldType::Currency: case FieldType::Integer: case FieldType::LargeInt: {
        // Only amounts have a default mask; other numbers without a display format show their
        // plain converted text.
        if (m_displayFormat.isEmpty() && m_type != FieldType::Currency) {
            bool ok;
            return convertValue(FieldType::String, v, &ok).toString();
        }
        const QString mask = m_displayFormat.isEmpty() ? QStringLiteral("#,##0.00") : m_displayFormat;
        if (v.metaType() == QMetaType::fromType<core::Currency>())
            return core::formatFloat(mask, v.value<core::Currency>());
        return core::formatFloat(mask, v.toDouble());
    }
    case FieldType::Date:
        return m_displayFormat.isEmpty() ? core::dateText(v.toDate()) : v.toDate().toString(qtDateMask(m_displayFormat));
    case FieldType::DateTime:
        return m_displayFormat.isEmpty() ? core::dateTimeText(v.toDateTime()) : v.toDateTime().toString(qtDateMask(m_displayFormat));
    case FieldType::Time:
        return m_displayFormat.isEmpty() ? core::timeText(v.toTime()) : v.toTime().toString(qtDateMask(m_displayFormat));
    default: {
        bool ok;
        return convertValue(FieldType::String, v, &ok).toString();
    }
    }
}

// The setters from here to clear() end in assign() with fromControl false. None of them starts an
// edit: outside Edit and Insert a data field refuses the value.
void Field::setValue(const QVariant& v) { assign(v, false); }
void Field::setAsString(const QString& v) { assign(v, false); }
void Field::setAsInteger(int v) { assign(v, false); }
void Field::setAsLargeInt(qint64 v) { assign(qlonglong(v), false); }
void Field::setAsFloat(double v) { assign(v, false); }
void Field::setAsCurrency(core::Currency v) { assign(QVariant::fromValue(v), false); }
void Field::setAsBoolean(bool v) { assign(v, false); }
void Field::setAsDate(const QDate& v) { assign(v, false); }
void Field::setAsDateTime(const QDateTime& v) { assign(v, false); }
void Field::clear() { assign(QVariant(), false); }

// Entry for values typed in a control. In contrast to the program setters it respects m_readOnly
// and puts a browsing dataset into edit mode by itself.
void Field::setValueFromControl(const QVariant& v)
{
    Dataset* ds = m_dataset;
    ds->guarded([&] {
        if (m_readOnly || m_kind != FieldKind::Data)
            throw ds->error(QStringLiteral("field '%1' cannot be modified").arg(m_name));
        if (ds->m_state == DatasetState::Browse)
            ds->edit();
        // edit() on an empty dataset starts an insert, hence both states are accepted. A closed
        // dataset is in neither, and the value is dropped without an error.
        if (ds->m_state != DatasetState::Edit && ds->m_state != DatasetState::Insert)
            return;
        assign(v, true);
    });
}

int Field::displayWidth() const
{
    if (m_displayWidth > 0)
        return m_displayWidth;
    switch (m_type) {
    case FieldType::String: return m_size > 0 ? m_size : 20;
    case FieldType::Date: return 10;
    case FieldType::DateTime: return 19;
    case FieldType::Time: return 8;
    case FieldType::Boolean: return 5;
    default: return 10;
    }
}

Qt::Alignment Field::alignment() const
{
    if (m_alignment)
        return m_alignment;
    return (isNumericType(m_type) ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter;
}

// The one way a field value gets in: convert it, check that field and state allow it, put it in
// the edit buffer, run onValidate, then announce the change and run onChange. The store is not
// touched before post().
void Field::assign(const QVariant& v, bool fromControl)
{
    Dataset* ds = m_dataset;
    ds->guarded([&] {
        Dataset::Private& d = *ds->d;
        bool ok = true;
        // Converting first means that an unusable value throws before the buffer, the modified
        // flag or a handler is involved.
        const QVariant typed = convertValue(m_type, v, &ok);
        if (!ok)
            throw ds->error(QStringLiteral("'%1' is not a valid value for field '%2'").arg(v.toString(), m_name));
        if (m_kind == FieldKind::Calculated) {
            // Calculated values go to the vector of the running computeCalc(), not to the edit
            // buffer. They bypass onValidate, onChange and m_modified, so a calculation does not
            // mark the row as changed.
            if (!d.ctx || !d.ctx->calcWrite)
                throw ds->error(QStringLiteral("calculated field '%1' can only be set while calculating").arg(m_name));
            (*d.ctx->calc)[size_t(m_column)] = typed;
            return;
        }
        if (m_kind == FieldKind::Lookup)
            throw ds->error(QStringLiteral("lookup field '%1' cannot be modified").arg(m_name));
        if (ds->m_state != DatasetState::Edit && ds->m_state != DatasetState::Insert)
            throw ds->error(QStringLiteral("not in edit or insert mode (field '%1')").arg(m_name));
        QVariant& slot = d.buf[size_t(m_column)];
        // onValidate runs with the new value already in the buffer, so that it can read the field
        // as usual; the old value is kept to put back when the handler throws.
        const QVariant before = slot;
        // Handlers may set this field again, so the flag is saved and restored on each way out
        // instead of being cleared.
        const bool prevControl = m_byControl;
        m_byControl = fromControl;
        slot = typed;
        try {
            if (onValidate)
                onValidate(*this);
        } catch (...) {
            d.buf[size_t(m_column)] = before;
            m_byControl = prevControl;
            throw;
        }
        // From here on checkBrowseMode() posts the row instead of cancelling it, even if the new
        // value equals the old one.
        ds->m_modified = true;
        {
            // Holds back recalculation while listeners and onChange run. If onChange sets two more
            // fields, those nested calls only mark the calculated fields stale, and onCalcFields
            // runs once at the end instead of three times, unless a calculated field is read in
            // between.
            Dataset::Private::CalcHold hold(d);
            d.calcStale = d.calcCount > 0;
            ds->emitRowChanged(ds->m_cur);
            try {
                if (onChange)
                    onChange(*this);
            } catch (...) {
                // A throwing onChange does not undo the value: it has passed validation and stays
                // in the buffer.
                m_byControl = prevControl;
                throw;
            }
        }
        m_byControl = prevControl;
        // Only the outermost assignment finds no hold left. During onNewRecord beginInsert() holds
        // as well and recalculates by itself afterwards.
        if (d.calcHold == 0 && d.calcStale)
            ds->recalcCurrent();
    });
}

// =================================================================== Dataset

Dataset::Dataset(QObject* parent) : QObject(parent), m_store(std::make_unique<RowStore>()), d(std::make_unique<Private>()) {}

Dataset::~Dataset() = default;

DatasetError Dataset::error(const QString& what) const
{
    const QString n = objectName().isEmpty() ? QString::fromLatin1(metaObject()->className()) : objectName();
    return DatasetError(QStringLiteral("%1: %2").arg(n, what));
}

Field* Dataset::field(int i) const
{
    if (i < 0 || i >= int(m_fields.size()))
        throw error(QStringLiteral("field index %1 out of range").arg(i));
    return m_fields[size_t(i)].get();
}

namespace {

// Hashes what a case-insensitive compare keeps: each character folded, and
// only the folds that are ASCII (names are ASCII in practice; any other
// character is left to the compare that confirms a hit).
template <class Char> quint32 foldedNameHash(const Char* p, qsizetype n)
{
    quint32 h = 2166136261u;
    for (qsizetype i = 0; i < n; ++i) {
        // Goes through the unsigned type because a plain char may be signed: Latin-1 0xE9 would
        // otherwise widen to 0xFFE9 and be folded as a different character.
        char16_t c = char16_t(std::make_unsigned_t<Char>(p[i]));
        if (c >= 0x80)
            c = QChar(c).toCaseFolded().unicode();
        else if (c >= u'A' && c <= u'Z')
            c += 32;
        if (c < 0x80)
            h = (h ^ c) * 16777619u;
    }
    return h;
}

quint32 nameHash(const QString& s) { return foldedNameHash(s.utf16(), s.size()); }
quint32 nameHash(QLatin1StringView s) { return foldedNameHash(s.data(), s.size()); }

// Names are nearly always written as declared: the exact compare is the cheap way in.
template <class Name> bool sameName(const QString& a, Name b)
{
    return a == b || a.compare(b, Qt::CaseInsensitive) == 0;
}

} // namespace

void Dataset::fieldsChanged()
{
    // Call this after a change to m_fields: the next lookup rebuilds the name index, and the new
    // version keeps setColumns() from taking its short cut with an outdated field list.
    d->namesDirty = true;
    ++d->fieldsVersion;
}

template <class Name> Field* Dataset::lookupName(Name name) const
{
    // Open addressing with linear probing over field positions, rebuilt on the first lookup after
    // a change. The method is const but writes to the index, so two threads must not look up names
    // in one dataset at once.
    Private& p = *d;
    if (p.namesDirty) {
        size_t size = 8;
        // A power of two lets a mask wrap the probe, and at least twice the field count leaves
        // free slots, without which the search for an unknown name would not end. Five fields need
        // 10, so the table gets 16 slots.
        while (size < 2 * m_fields.size())
            size *= 2;
        p.nameSlots.assign(size, -1);
        p.nameHashes.assign(size, 0);
        // In field order, so that probing meets an earlier field first.
        for (size_t f = 0; f < m_fields.size(); ++f) {
            const quint32 h = nameHash(m_fields[f]->m_name);
            size_t i = h & (size - 1);
            while (p.nameSlots[i] >= 0)
                i = (i + 1) & (size - 1);
            p.nameSlots[i] = int(f);
            p.nameHashes[i] = h;
        }
        p.namesDirty = false;
    }
    const size_t mask = p.nameSlots.size() - 1;
    const quint32 h = nameHash(name);
    for (size_t i = h & mask;; i = (i + 1) & mask) {
        const int f = p.nameSlots[i];
        if (f < 0)
            return nullptr;
        if (p.nameHashes[i] == h && sameName(m_fields[size_t(f)]->m_name, name))
            return m_fields[size_t(f)].get();
    }
}

// findField() returns null for an unknown name where fieldByName() throws. The Latin-1 overloads
// look a literal up without building a QString.
Field* Dataset::findField(const QString& name) const { return lookupName(name); }
Field* Dataset::findField(QLatin1StringView name) const { return lookupName(name); }

Field* Dataset::fieldByName(const QString& name) const
{
    if (Field* f = lookupName(name))
        return f;
    throw error(QStringLiteral("field '%1' not found").arg(name));
}

Field* Dataset::fieldByName(QLatin1StringView name) const
{
    if (Field* f = lookupName(name))
        return f;
    throw error(QStringLiteral("field '%1' not found").arg(name));
}

QStringList Dataset::fieldNames() const
{
    QStringList out;
    for (const auto& f : m_fields)
        out << f->m_name;
    return out;
}

Field* Dataset::addCalculatedField(const QString& name, FieldType type, int size)
{
    // Calculated fields must be known before open because resetRows() sizes the calc vectors from
    // calcCount.
    if (isActive())
        throw error(QStringLiteral("calculated field '%1' must be declared before open").arg(name));
    if (findField(name))
        throw error(QStringLiteral("duplicate field '%1'").arg(name));
    auto f = std::unique_ptr<Field>(new Field(this, name, type, FieldKind::Calculated, size));
    f->m_declared = true;
    // For a calculated field m_column is its position in the calc vectors, not a stored column. It
    // is fixed here, and setColumns() leaves it alone.
    f->m_column = d->calcCount++;
    f->m_index = int(m_fields.size());
    m_fields.push_back(std::move(f));
    fieldsChanged();
    return m_fields.back().get();
}

Field* Dataset::addLookupField(const QString& name, FieldType type, int size, const QString& keyFields,
                               Dataset* lookupDataset, const QString& lookupKeyFields, const QString& lookupResultField)
{
    if (isActive())
        throw error(QStringLiteral("lookup field '%1' must be declared before open").arg(name));
    if (findField(name))
        throw error(QStringLiteral("duplicate field '%1'").arg(name));
    // Key lists pair up by position, so "A;B" needs two lookup key fields. Only the counts are
    // compared here; an unknown name surfaces when the field is read, through fieldByName().
    if (!lookupDataset || splitNames(keyFields).size() != splitNames(lookupKeyFields).size())
        throw error(QStringLiteral("lookup field '%1': key fields do not match").arg(name));
    auto f = std::unique_ptr<Field>(new Field(this, name, type, FieldKind::Lookup, size));
    f->m_declared = true;
    f->m_keyFields = keyFields;
    f->m_lookupDataset = lookupDataset;
    f->m_lookupKeyFields = lookupKeyFields;
    f->m_lookupResultField = lookupResultField;
    f->m_index = int(m_fields.size());
    m_fields.push_back(std::move(f));
    fieldsChanged();
    return m_fields.back().get();
}

Field* Dataset::addDataField(const QString& name, FieldType type, int size)
{
    if (isActive())
        throw error(QStringLiteral("field '%1' must be declared before open").arg(name));
    if (findField(name))
        throw error(QStringLiteral("duplicate field '%1'").arg(name));
    auto f = std::unique_ptr<Field>(new Field(this, name, type, FieldKind::Data, size));
    // A declared data field keeps its own type and size on open. Its column is found by name in
    // setColumns(), which fails when the data lacks it.
    f->m_declared = true;
    f->m_index = int(m_fields.size());
    m_fields.push_back(std::move(f));
    fieldsChanged();
    return m_fields.back().get();
}

// Fits the field list to the columns of a statement. Field objects are reused by name, so pointers
// to them stay valid while their column remains; an undeclared data field whose column is gone is
// destroyed. Columns come first, then calculated and lookup fields in their former order. Rows and
// buffers are emptied.
void Dataset::setColumns(std::vector<ColumnDef> columns)
{
    // The statement opened again with the columns it had: the fields, their
    // order and the name index stay as they are.
    const auto same = [](const ColumnDef& x, const ColumnDef& y) {
        return x.type == y.type && x.size == y.size && x.required == y.required && x.name == y.name;
    };
    // Equal columns are not enough: a field declared since the last full pass still has to be
    // matched. The kept columns carry their unique names, so a list with duplicate names takes the
    // full pass each time.
    if (d->fieldsAt == d->fieldsVersion
        && std::equal(columns.begin(), columns.end(), d->columns.begin(), d->columns.end(), same)) {
        resetRows();
        return;
    }
    // Unique names: a second "id" of a join becomes "id_1".
    // Names are compared through their hashes first: a reopen matches every
    // column against the fields it had, and that must not cost n² compares.
    std::vector<quint32> hashes(columns.size());
    for (size_t i = 0; i < columns.size(); ++i) {
        // The suffix goes on the original name, so three columns "id" become id, id_1 and id_2. A
        // renamed column is tested again against the earlier ones: id, id, id_1 gives id, id_1,
        // id_1_1.
        QString base = columns[i].name;
        hashes[i] = nameHash(columns[i].name);
        int n = 0;
        auto taken = [&] {
            for (size_t j = 0; j < i; ++j)
                if (hashes[j] == hashes[i] && sameName(columns[j].name, columns[i].name))
                    return true;
            return false;
        };
        while (taken()) {
            columns[i].name = base + QLatin1Char('_') + QString::number(++n);
            hashes[i] = nameHash(columns[i].name);
        }
    }
    std::vector<std::unique_ptr<Field>> old;
    old.swap(m_fields);
    fieldsChanged();
    std::vector<quint32> oldHashes(old.size());
    for (size_t i = 0; i < old.size(); ++i)
        oldHashes[i] = nameHash(old[i]->m_name);
    auto takeOld = [&](size_t col) -> std::unique_ptr<Field> {
        auto match = [&](size_t k) {
            // A field already taken leaves a null behind, so it cannot be handed out for a second
            // column.
            return old[k] && oldHashes[k] == hashes[col] && sameName(old[k]->m_name, columns[col].name);
        };
        // A reopen of the same statement finds each field where it was.
        if (col < old.size() && match(col))
            return std::move(old[col]);
        for (size_t k = 0; k < old.size(); ++k)
            if (match(k))
                return std::move(old[k]);
        return nullptr;
    };
    for (size_t i = 0; i < columns.size(); ++i) {
        const ColumnDef& c = columns[i];
        std::unique_ptr<Field> f = takeOld(i);
        if (f && f->m_kind != FieldKind::Data)
            throw error(QStringLiteral("field '%1' is declared as calculated or lookup but the data has a column of that name").arg(c.name));
        if (!f) {
            f.reset(new Field(this, c.name, c.type, FieldKind::Data, c.size));
            // Only a new field takes the required flag from the column; a reused one keeps the
            // flag it has.
            f->m_required = c.required;
        } else if (!f->m_declared) {
            // Without a declaration the field follows the column, whose type may differ between
            // two opens.
            f->m_type = c.type;
            f->m_size = c.size;
        }
        f->m_column = int(i);
        m_fields.push_back(std::move(f));
    }
    for (auto& f : old) {
        if (!f)
            continue;
        if (f->m_kind != FieldKind::Data) {
            m_fields.push_back(std::move(f));
        } else if (f->m_declared) {
            // The name is copied first because moving old back into m_fields empties f. The
            // remaining fields go back before the throw, so a failed open does not destroy fields
            // the program has pointers to.
            const QString n = f->m_name;
            m_fields.insert(m_fields.end(), std::make_move_iterator(old.begin()), std::make_move_iterator(old.end()));
            m_fields.erase(std::remove(m_fields.begin(), m_fields.end(), nullptr), m_fields.end());
            throw error(QStringLiteral("field '%1' not found in the data").arg(n));
        }
    }
    for (size_t i = 0; i < m_fields.size(); ++i)
        m_fields[i]->m_index = int(i);
    d->columns = std::move(columns);
    // Set only at the end: fieldsChanged() above raised the version, so a pass that threw leaves
    // the two unequal and the next open matches in full again.
    d->fieldsAt = d->fieldsVersion;
    resetRows();
}

void Dataset::resetRows()
{
    // Empties rows and buffers for the present columns. The cursor and the visible list are not
    // touched, so the caller must follow with rebuildVisible() and place the cursor, as open()
    // does.
    m_store->reset(int(d->columns.size()));
    d->buf.assign(d->columns.size(), QVariant());
    d->bufCalc.assign(size_t(d->calcCount), QVariant());
    d->curCalc.assign(size_t(d->calcCount), QVariant());
    d->calcCache.clear();
    d->bookmarkDirty = true;
    d->rowsReshaped();
}

const std::vector<Dataset::ColumnDef>& Dataset::columns() const { return d->columns; }

void Dataset::retypeColumn(int column, FieldType type)
{
    // Changes how the column's stored bytes are decoded, not the bytes themselves. column must be
    // a valid index. Because the kept type now differs, a reopen with the original type takes the
    // full pass of setColumns() and sets undeclared fields back.
    d->columns[size_t(column)].type = type;
    for (auto& f : m_fields)
        if (f->m_kind == FieldKind::Data && f->m_column == column && !f->m_declared)
            f->m_type = type;
}

// ------------------------------------------------------------ value access

Dataset::StoredCell Dataset::storedCell(const Field& f) const
{
    // Finds a data field's cell in the store for isNull() and the typed reads. The bytes point
    // into the row's data, so they must be used before the store changes.
    StoredCell cell;
    if (f.m_kind != FieldKind::Data || m_state == DatasetState::Inactive)
        return cell;
    int s;
    // A context names its own row, or -1 for the edit buffer. Without one, a row being edited
    // lives in the buffer, whose values are not encoded, and the plain return sends the caller to
    // fieldValue().
    if (d->ctx)
        s = d->ctx->store;
    else if (m_state == DatasetState::Edit || m_state == DatasetState::Insert)
        return cell;
    else
        s = m_cur >= 0 ? visibleToStore(m_cur) : -1;
    if (s < 0)
        return cell;
    const char* row = m_store->rows[size_t(s)].data;
    cell.type = d->columns[size_t(f.m_column)].type;
    if (m_store->isNull(row, f.m_column)) {
        cell.what = StoredCell::Null;
        return cell;
    }
    cell.what = StoredCell::Value;
    cell.bytes = m_store->bytes(row, f.m_column);
    return cell;
}

QVariant Dataset::cellValue(int storeIndex, int column) const
{
    // The store index must be valid. Null comes back as an invalid QVariant; other cells are
    // decoded by the column's type, not the field's.
    const char* row = m_store->rows[size_t(storeIndex)].data;
    if (m_store->isNull(row, column))
        return QVariant();
    return decodeValue(d->columns[size_t(column)].type, m_store->bytes(row, column));
}

// Picks the source of a value: the context if one is set, else the edit buffer while editing, else
// the stored current row. Amounts come back exact here; value() and valueAt() turn them into
// doubles.
QVariant Dataset::fieldValue(const Field& f) const
{
    if (!isActive())
        return QVariant();
    const Private::Ctx* c = d->ctx;
    const bool editing = m_state == DatasetState::Edit || m_state == DatasetState::Insert;
    switch (f.m_kind) {
    case FieldKind::Data:
        if (c) {
            // A negative store index stands for the row in the edit buffer, as recalcCurrent()
            // passes it while editing.
            if (c->store < 0)
                return d->buf[size_t(f.m_column)];
            return cellValue(c->store, f.m_column);
        }
        if (editing)
            return d->buf[size_t(f.m_column)];
        if (m_cur < 0)
            return QVariant();
        return cellValue(visibleToStore(m_cur), f.m_column);
    case FieldKind::Calculated:
        if (c)
            return (*c->calc)[size_t(f.m_column)];
        if (m_cur < 0 && !editing)
            return QVariant();
        // A handler or control may read a calculated field while assign() still holds back the
        // recalculation; doing it here gives a value that fits the buffer. No loop arises, since
        // onCalcFields runs under a context and takes the branch above.
        if (editing && d->calcStale)
            const_cast<Dataset*>(this)->recalcCurrent();
        return editing ? d->bufCalc[size_t(f.m_column)] : d->curCalc[size_t(f.m_column)];
    case FieldKind::Lookup: {
        // Lookups are resolved on each read, with key values from the same row or context. One key
        // is passed plain and several as a list, the form lookup() expects.
        QVariantList keys;
        for (const QString& k : splitNames(f.m_keyFields))
            keys << fieldByName(k)->value();
        if (!f.m_lookupDataset)
            return QVariant();
        return f.m_lookupDataset->lookup(f.m_lookupKeyFields, keys.size() == 1 ? keys.first() : QVariant(keys),
                                         f.m_lookupResultField);
    }
    }
    return QVariant();
}

QVariant Dataset::storedValue(const Field& f) const
{
    // Only stored columns have a value apart from the one being edited. The edit state is not
    // looked at below, which is what lets oldValue() see past the buffer.
    if (f.m_kind != FieldKind::Data || !isActive())
        return fieldValue(f);
    int s = d->ctx ? d->ctx->store : (m_cur >= 0 ? visibleToStore(m_cur) : -1);
    if (s < 0)
        return QVariant();
    return cellValue(s, f.m_column);
}

QVariant Dataset::valueAt(int row, int fieldIndex) const
{
    const QVariant v = exactValueAt(row, fieldIndex);
    if (v.metaType() == QMetaType::fromType<core::Currency>())
        return v.value<core::Currency>().toDouble();
    return v;
}

core::Currency Dataset::currencyAt(int row, int fieldIndex) const
{
    // A stored amount of a row other than the current one straight from its
    // text, without a QVariant on the way (a whole column is read this way).
    if (isActive() && row != m_cur && row >= 0 && row < recordCount()) {
        // The current row is left to the general path because it may be under edit, with its
        // amount in the buffer and not in the store.
        const Field& f = *field(fieldIndex);
        if (f.m_kind == FieldKind::Data && d->columns[size_t(f.m_column)].type == FieldType::Currency) {
            const char* stored = m_store->rows[size_t(visibleToStore(row))].data;
            return m_store->isNull(stored, f.m_column) ? core::Currency()
                                                       : decodeCurrency(m_store->bytes(stored, f.m_column));
        }
    }
    bool ok = true;
    const QVariant v = convertValue(FieldType::Currency, exactValueAt(row, fieldIndex), &ok);
    if (!ok)
        throw error(QStringLiteral("'%1' is not a valid amount for field '%2'").arg(valueAt(row, fieldIndex).toString(), field(fieldIndex)->name()));
    // A null counts as zero, so adding up a column needs no null test; only a value that will not
    // convert throws.
    return v.isNull() ? core::Currency() : v.value<core::Currency>();
}

QVariant Dataset::exactValueAt(int row, int fieldIndex) const
{
    if (!isActive() || row < 0 || row >= recordCount())
        return QVariant();
    const Field& f = *field(fieldIndex);
    if (row == m_cur)
        return fieldValue(f);
    const int s = visibleToStore(row);
    if (f.m_kind == FieldKind::Data)
        return cellValue(s, f.m_column);
    auto* self = const_cast<Dataset*>(this);
    // Lookup fields need the calculated values too, since a lookup key can itself be a calculated
    // field. The local copy keeps the context's values in place even if nested reads clear or grow
    // the cache, which goes by row id.
    std::vector<QVariant> calc;
    const quint32 id = m_store->rows[size_t(s)].id;
    auto it = d->calcCache.constFind(id);
    if (it != d->calcCache.constEnd()) {
        calc = *it;
    } else {
        self->computeCalc(s, calc);
        // Bounds the cache's memory: past 20000 rows it starts over empty.
        if (d->calcCache.size() > 20000)
            self->d->calcCache.clear();
        self->d->calcCache.insert(id, calc);
    }
    Private::Ctx ctx{s, &calc, false};
    // The outer context is put back on both ways out, because this read may itself run inside a
    // calculation or filter on another row.
    Private::Ctx* prev = d->ctx;
    self->d->ctx = &ctx;
    QVariant v;
    try {
        v = fieldValue(f);
    } catch (...) {
        self->d->ctx = prev;
        throw;
    }
    self->d->ctx = prev;
    return v;
}

QString Dataset::displayTextAt(int row, int fieldIndex) const
{
    return field(fieldIndex)->formatText(exactValueAt(row, fieldIndex));
}

// Runs onCalcFields with reads directed at storeIndex, or at the edit buffer for -1, and writes
// going to out. This is where calcWrite is set, which assign() demands for calculated fields.
// Fields the handler does not set stay empty, as out is cleared first.
void Dataset::computeCalc(int storeIndex, std::vector<QVariant>& out)
{
    out.assign(size_t(d->calcCount), QVariant());
    if (d->calcCount == 0 || !onCalcFields)
        return;
    Private::Ctx ctx{storeIndex, &out, true};
    Private::Ctx* prev = d->ctx;
    d->ctx = &ctx;
    try {
        onCalcFields(*this);
    } catch (const AbortSilently&) {
        // A calculation that gives up leaves its fields empty.
    } catch (...) {
        d->ctx = prev;
        throw;
    }
    d->ctx = prev;
}

void Dataset::recalcCurrent()
{
    d->calcStale = false;
    if (d->calcCount == 0 || !isActive())
        return;
    // The edited row has its own calc vector, so curCalc keeps the values of the posted row until
    // the edit ends.
    if (m_state == DatasetState::Edit || m_state == DatasetState::Insert)
        computeCalc(-1, d->bufCalc);
    else if (m_cur >= 0)
        computeCalc(visibleToStore(m_cur), d->curCalc);
    else
        d->curCalc.assign(size_t(d->calcCount), QVariant());
}

// ---------------------------------------------------------- visible rows

int Dataset::visibleToStore(int row) const
{
    // With identity set the visible list is unused and both numberings agree. Otherwise visible
    // holds store indexes in ascending order. row must be in range in both cases.
    return d->identity ? row : d->visible[size_t(row)];
}

int Dataset::storeToVisible(int storeIndex) const
{
    if (d->identity)
        return storeIndex;
    // Relies on the ascending order. With visible {0, 2, 5}, store index 2 is row 1, while 3 is
    // hidden and gives -1.
    auto it = std::lower_bound(d->visible.begin(), d->visible.end(), storeIndex);
    if (it == d->visible.end() || *it != storeIndex)
        return -1;
    return int(it - d->visible.begin());
}

int Dataset::recordCount() const
{
    if (!isActive())
        return 0;
    return d->identity ? int(m_store->rows.size()) : int(d->visible.size());
}

bool Dataset::rowPasses(int storeIndex) const
{
    const RowEntry& e = m_store->rows[size_t(storeIndex)];
    if (e.status == RowDeleted || e.status == RowDiscarded)
        return false;
    // A row being inserted is shown whatever the filter says, as its fields are not filled in yet
    // and the cursor has to stand on it.
    if (e.status == RowPending || !m_filtered || (!d->predicate && !d->expr))
        return true;
    auto* self = const_cast<Dataset*>(this);
    std::vector<QVariant> calc;
    // Calculated fields are worked out first so that the filter can test them. The context then
    // makes field reads go to the tested row while the cursor stays put.
    self->computeCalc(storeIndex, calc);
    Private::Ctx ctx{storeIndex, &calc, false};
    Private::Ctx* prev = d->ctx;
    self->d->ctx = &ctx;
    bool ok;
    try {
        ok = d->predicate ? d->predicate(*this) : d->expr->evaluate(*this);
    } catch (...) {
        self->d->ctx = prev;
        throw;
    }
    self->d->ctx = prev;
    return ok;
}

void Dataset::rebuildVisible()
{
    // Built aside: a filter that throws half-way leaves the rows as they were
    // shown, not a list the cursor points past.
    std::vector<int> visible;
    const size_t n = m_store->rows.size();
    // Without a filter and with no deleted or discarded row the list is not needed at all; the
    // scan stops at the first row that has to be hidden.
    bool all = true;
    const bool filtering = m_filtered && (d->predicate || d->expr);
    if (!filtering) {
        for (size_t i = 0; i < n && all; ++i) {
            const quint8 s = m_store->rows[i].status;
            all = s != RowDeleted && s != RowDiscarded;
        }
    } else {
        all = false;
    }
    if (!all) {
        for (size_t i = 0; i < n; ++i)
            if (rowPasses(int(i)))
                visible.push_back(int(i));
    }
    // The cursor is not adjusted here. The caller must place m_cur afterwards, since the same row
    // number may now mean another record.
    d->visible = std::move(visible);
    d->identity = all;
    d->calcCache.clear();
    d->bookmarkDirty = true;
    d->rowsReshaped();
}

void Dataset::insertStoreRow(int storeIndex, const RowEntry& e, bool visible)
{
    m_store->rows.insert(m_store->rows.begin() + storeIndex, e);
    if (!d->identity || !visible) {
        if (d->identity) {
            // First hidden row: the implied list has to be written out, without the new row. With
            // five rows after an insert at 2 it becomes {0, 1, 3, 4}.
            d->visible.resize(m_store->rows.size() - 1);
            for (size_t i = 0; i < d->visible.size(); ++i)
                d->visible[i] = int(i < size_t(storeIndex) ? i : i + 1);
            d->identity = false;
        } else {
            // Store indexes from the insert position on have moved up by one. This must happen
            // before the new index goes in, or the new row would be shifted too.
            for (int& v : d->visible)
                if (v >= storeIndex)
                    ++v;
        }
        if (visible)
            d->visible.insert(std::lower_bound(d->visible.begin(), d->visible.end(), storeIndex), storeIndex);
    }
    d->bookmarkDirty = true;
    if (visible && storeIndex == int(m_store->rows.size()) - 1)
        ++d->dataVersion;   // a row at the end: the rows before it stay as they were
    else
        d->rowsReshaped();
}

void Dataset::eraseStoreRow(int storeIndex)
{
    m_store->rows.erase(m_store->rows.begin() + storeIndex);
    // Rows behind the erased one move down in the store, so their entries drop by one: erasing
    // store row 2 from {0, 2, 5} leaves {0, 4}. With identity set there is nothing to correct.
    if (!d->identity) {
        auto it = std::lower_bound(d->visible.begin(), d->visible.end(), storeIndex);
        if (it != d->visible.end() && *it == storeIndex)
            it = d->visible.erase(it);
        for (; it != d->visible.end(); ++it)
            --*it;
    }
    d->bookmarkDirty = true;
    d->rowsReshaped();
}

// Takes a row out of view but leaves it in the store, as remove() needs for rows marked deleted or
// discarded. Store indexes do not move, so the bookmark index stays good.
void Dataset::hideStoreRow(int storeIndex)
{
    if (d->identity) {
        d->visible.resize(m_store->rows.size());
        for (size_t i = 0; i < d->visible.size(); ++i)
            d->visible[i] = int(i);
        d->identity = false;
    }
    auto it = std::lower_bound(d->visible.begin(), d->visible.end(), storeIndex);
    if (it != d->visible.end() && *it == storeIndex)
        d->visible.erase(it);
    d->rowsReshaped();
}

void Dataset::rowsChangedInStore()
{
    d->calcCache.clear();
    d->bookmarkDirty = true;
    d->rowsReshaped();
}

// --------------------------------------------------------------- signals

void Dataset::emitRowChanged(int row)
{
    // While controls are disabled a signal is only noted. enableControls() then sends one refresh
    // in place of however many signals were held back.
    if (m_disableCount > 0) { d->pendingRefresh = true; return; }
    emit rowChanged(row);
}

void Dataset::emitCurrent()
{
    if (m_disableCount > 0) { d->pendingRefresh = true; return; }
    emit currentChanged(m_cur);
}

void Dataset::notifyReset()
{
    if (m_disableCount > 0) { d->pendingRefresh = true; return; }
    emit rowsReset();
}

void Dataset::setState(DatasetState s)
{
    if (m_state == s)
        return;
    // The state itself changes even while controls are disabled; only the signal waits.
    m_state = s;
    if (m_disableCount > 0) { d->pendingRefresh = true; return; }
    emit stateChanged(s);
}

// Calls nest: each disableControls() needs its own enableControls(), and the last one refreshes. A
// surplus enableControls() is ignored.
void Dataset::disableControls() { ++m_disableCount; }

void Dataset::enableControls()
{
    if (m_disableCount == 0)
        return;
    if (--m_disableCount == 0 && d->pendingRefresh) {
        d->pendingRefresh = false;
        // The dataset may have been closed meanwhile, and listeners must then drop their rows
        // instead of reading them again.
        if (isActive())
            emit rowsReset();
        else
            emit closed();
    }
}

void Dataset::fire(const Event& e)
{
    if (e)
        e(*this);
}

void Dataset::abortSilently() const
{
    if (detail::operationDepth == 0)
        throw error(QStringLiteral("abortSilently() outside a dataset operation"));
    throw AbortSilently{};
}

// ------------------------------------------------------------ life cycle

void Dataset::open()
{
    guarded([&] {
        if (isActive())
            return;
        fire(beforeOpen);
        doOpen();
        // Must precede rebuildVisible() and recordCount(): a filter reads fields, and both field
        // reads and the count give nothing on an inactive dataset.
        m_state = DatasetState::Browse;
        m_modified = false;
        rebuildVisible();
        m_cur = recordCount() > 0 ? 0 : -1;
        m_bof = true;
        // An empty dataset is at both ends at once, so a loop that runs until eof does not start.
        m_eof = m_cur < 0;
        recalcCurrent();
        if (m_disableCount > 0) {
            d->pendingRefresh = true;
        } else {
            emit stateChanged(m_state);
            emit opened();
        }
        fire(afterOpen);
        if (m_cur >= 0)
            fire(afterScroll);
    });
}

namespace {
// The first refusal of a detail closing with its master, thrown by the
// master's close once all its details have closed.
thread_local std::exception_ptr t_detailRefusal;
} // namespace

void Dataset::noteDetailRefusal(std::exception_ptr refusal)
{
    if (!t_detailRefusal)
        t_detailRefusal = std::move(refusal);
}

void Dataset::close()
{
    guarded([&] {
        if (!isActive())
            return;
        // Settles a pending edit before anything is torn down: a post that throws leaves the
        // dataset open.
        checkBrowseMode();
        fire(beforeClose);
        beforeCloseHook();
        doClose();
        // Rows go but the column count and the field objects stay, so the fields can be matched
        // again on the next open.
        m_store->reset(m_store->columns());
        d->visible.clear();
        d->identity = true;
        d->calcCache.clear();
        d->bookmarkDirty = true;
        d->rowsReshaped();
        m_cur = -1;
        m_bof = m_eof = true;
        m_modified = false;
        m_state = DatasetState::Inactive;
        if (m_disableCount > 0) {
            d->pendingRefresh = true;
        } else {
            emit stateChanged(m_state);
            emit closed();
        }
        fire(afterClose);
        // Taken out and cleared before the throw, so that a later close on this thread does not
        // report it again. The dataset itself is fully closed by now.
        if (std::exception_ptr refusal = std::exchange(t_detailRefusal, nullptr))
            std::rethrow_exception(refusal);
    });
}

void Dataset::checkActive() const
{
    if (!isActive())
        throw error(QStringLiteral("cannot perform this operation on a closed dataset"));
}

// ------------------------------------------------------------ navigation

void Dataset::checkBrowseMode()
{
    guarded([&] {
        if (m_state == DatasetState::Edit || m_state == DatasetState::Insert) {
            // An untouched row is cancelled, so a new record that nobody filled in vanishes on the
            // next move rather than being saved.
            if (m_modified)
                post();
            else
                cancel();
        }
    });
}

void Dataset::scrollTo(int row, bool setBof, bool setEof)
{
    m_cur = row;
    m_bof = setBof;
    m_eof = setEof;
    // Calculated values are refreshed before the signal, so listeners read those of the new row.
    recalcCurrent();
    emitCurrent();
}

void Dataset::first()
{
    guarded([&] {
        checkActive();
        checkBrowseMode();
        fire(beforeScroll);
        const bool empty = recordCount() == 0;
        scrollTo(empty ? -1 : 0, true, empty);
        fire(afterScroll);
    });
}

void Dataset::last()
{
    guarded([&] {
        checkActive();
        checkBrowseMode();
        fire(beforeScroll);
        const int n = recordCount();
        scrollTo(n - 1, n == 0, true);
        fire(afterScroll);
    });
}

void Dataset::next() { moveBy(1); }
void Dataset::prior() { moveBy(-1); }

// Moves by up to distance rows and returns how many were really moved, with sign. bof and eof
// report an attempt to go past the end, not standing on the end row: next() onto the last row
// leaves eof false and the following next() sets it, so a loop that runs until eof sees the last
// row too.
int Dataset::moveBy(int distance)
{
    int moved = 0;
    guarded([&] {
        checkActive();
        checkBrowseMode();
        const int n = recordCount();
        if (distance == 0 || n == 0) {
            if (n == 0)
                m_bof = m_eof = true;
            return;
        }
        if ((distance > 0 && m_eof) || (distance < 0 && m_bof))
            return;
        fire(beforeScroll);
        // With 10 rows and m_cur 7, moveBy(5) stops at row 9 and moves 2; 2 is less than 5, so eof
        // is set.
        const int target = std::clamp(m_cur + distance, 0, n - 1);
        moved = target - m_cur;
        bool bof = false, eof = false;
        if (distance > 0)
            eof = moved < distance;
        else
            bof = -moved < -distance;
        // The cursor was already on the end row: only the flags change, and neither currentChanged
        // nor afterScroll follows.
        if (moved == 0) {
            m_bof = bof;
            m_eof = eof;
            return;
        }
        scrollTo(target, bof, eof);
        fire(afterScroll);
    });
    return moved;
}

int Dataset::recNo() const
{
    if (!isActive() || m_cur < 0)
        return 0;
    return m_cur + 1;
}

void Dataset::setRecNo(int recNo) { setCurrentRow(recNo - 1); }

void Dataset::setCurrentRow(int row)
{
    guarded([&] {
        checkActive();
        // Selecting the current row again is ignored while browsing, but during an edit it still
        // settles the row, as another move would.
        if (row == m_cur && m_state == DatasetState::Browse)
            return;
        checkBrowseMode();
        const int n = recordCount();
        if (n == 0)
            return;
        row = std::clamp(row, 0, n - 1);
        fire(beforeScroll);
        scrollTo(row, false, false);
        fire(afterScroll);
    });
}

Dataset::Bookmark Dataset::bookmark() const
{
    if (!isActive() || m_cur < 0)
        return 0;
    // The row's id serves as the bookmark, so it still finds the record after inserts, deletions
    // or a new filter have moved it. 0 stands for no row.
    return m_store->rows[size_t(visibleToStore(m_cur))].id;
}

int Dataset::storeIndexOfBookmark(Bookmark b) const
{
    if (b == 0 || !isActive())
        return -1;
    // The id index is rebuilt on the first search after rows moved, so a series of inserts pays
    // nothing until a bookmark is used.
    if (d->bookmarkDirty) {
        d->bookmarkIndex.clear();
        d->bookmarkIndex.reserve(m_store->rows.size());
        for (size_t i = 0; i < m_store->rows.size(); ++i)
            d->bookmarkIndex.emplace(m_store->rows[i].id, int(i));
        d->bookmarkDirty = false;
    }
    auto it = d->bookmarkIndex.find(quint32(b));
    return it == d->bookmarkIndex.end() ? -1 : it->second;
}

bool Dataset::bookmarkValid(Bookmark b) const
{
    const int s = storeIndexOfBookmark(b);
    return s >= 0 && storeToVisible(s) >= 0;
}

void Dataset::gotoBookmark(Bookmark b)
{
    guarded([&] {
        checkActive();
        checkBrowseMode();
        // Resolved only after checkBrowseMode(), because posting or cancelling can shift rows. A
        // record hidden by the filter counts as not found.
        const int s = storeIndexOfBookmark(b);
        const int row = s < 0 ? -1 : storeToVisible(s);
        if (row < 0)
            throw error(QStringLiteral("record not found"));
        fire(beforeScroll);
        scrollTo(row, false, false);
        fire(afterScroll);
    });
}

int Dataset::findRow(const QString& keyFields, const QVariant& values, LocateOptions opts) const
{
    const QStringList names = splitNames(keyFields);
    std::vector<const Field*> fields;
    for (const QString& n : names)
        fields.push_back(fieldByName(n));
    QVariantList keys;
    // One key field takes its value plain or as a list of one; several fields need a list in the
    // same order.
    if (fields.size() == 1)
        keys << (values.typeId() == QMetaType::QVariantList && values.toList().size() == 1 ? values.toList().first() : values);
    else
        keys = values.toList();
    if (keys.size() != int(fields.size()))
        throw error(QStringLiteral("locate on '%1': %2 values for %3 fields").arg(keyFields).arg(keys.size()).arg(fields.size()));
    const int n = recordCount();
    const bool allData = std::all_of(fields.begin(), fields.end(), [](const Field* f) { return f->m_kind == FieldKind::Data; });
    for (int r = 0; r < n; ++r) {
        bool match = true;
        for (size_t k = 0; k < fields.size() && match; ++k) {
            // Stored cells are read directly where possible. The current row goes through
            // valueAt() because its values may be in the edit buffer, and calculated or lookup
            // keys need the context set up on that way.
            const QVariant v = (allData && r != m_cur) ? cellValue(visibleToStore(r), fields[k]->m_column)
                                                       : valueAt(r, fields[k]->m_index);
            match = valuesMatch(fields[k]->m_type, v, keys[int(k)], opts);
        }
        if (match)
            return r;
    }
    return -1;
}

bool Dataset::locate(const QString& keyFields, const QVariant& values, LocateOptions opts)
{
    bool found = false;
    guarded([&] {
        checkActive();
        checkBrowseMode();
        const int row = findRow(keyFields, values, opts);
        // A failed search leaves the cursor where it is and fires no scroll events, though a
        // pending edit has been settled by then.
        if (row < 0)
            return;
        found = true;
        fire(beforeScroll);
        scrollTo(row, false, false);
        fire(afterScroll);
    });
    return found;
}

// Reads fields of the first matching row without moving the cursor or settling an edit. One result
// field gives a plain value and several give a list; no match or a closed dataset gives an invalid
// QVariant.
QVariant Dataset::lookup(const QString& keyFields, const QVariant& values, const QString& resultFields) const
{
    if (!isActive())
        return QVariant();
    const QStringList names = splitNames(keyFields);
    int row = -1;
    // The hash is built from the store, so it is used only while no row is in the edit buffer: a
    // pending insert has no stored data to hash yet. Float keys take the scan, which compares them
    // as doubles rather than as text.
    bool simple = m_state == DatasetState::Browse;
    std::vector<const Field*> keys;
    for (const QString& n : names) {
        keys.push_back(fieldByName(n));
        simple = simple && keys.back()->m_kind == FieldKind::Data && keys.back()->m_type != FieldType::Float;
    }
    if (simple) {
        // Exact matches through a hash of the key columns, rebuilt when rows change.
        QVariantList want = keys.size() == 1 ? QVariantList{values} : values.toList();
        if (want.size() != int(keys.size()))
            return QVariant();
        QString probe;
        for (size_t k = 0; k < keys.size(); ++k) {
            bool ok = true;
            const QVariant w = convertValue(keys[k]->m_type, want[int(k)], &ok);
            if (!ok)
                return QVariant();
            std::string s;
            probe += encodeValue(keys[k]->m_type, w, s) ? QString::fromUtf8(s.data(), qsizetype(s.size())) : QStringLiteral("\x01null");
            // Closes each key part, so that "ab" with "c" and "a" with "bc" give different probes.
            // Nulls get a marker of their own and match each other, as in valuesMatch().
            probe += QChar(0);
        }
        // One cache per key list; lower case lets "CustId" and "CUSTID" share it.
        auto& cache = d->lookupCaches[keyFields.toLower()];
        if (cache.version != d->dataVersion) {
            // Only rows appended since it was built: those are hashed on.
            const int n = recordCount();
            // If nothing but appended rows came in since the build, the old entries still hold.
            // With 1000 rows indexed and 1001 present, only row 1000 is hashed; a reshaping starts
            // from empty.
            const bool grown = cache.reshapedAt == d->reshapedAt && cache.indexed <= n;
            if (!grown)
                cache.rows.clear();
            const int from = grown ? cache.indexed : 0;
            for (int r = from; r < n; ++r) {
                const char* data = m_store->rows[size_t(visibleToStore(r))].data;
                // Has to be built just as the probe above: a difference in marker, separator or
                // encoding would keep matching rows from being found.
                QString key;
                for (const Field* f : keys) {
                    if (m_store->isNull(data, f->m_column)) {
                        key += QStringLiteral("\x01null");
                    } else {
                        const std::string_view b = m_store->bytes(data, f->m_column);
                        // Stored numbers may carry other spellings ("007"); normalise.
                        if (isNumericType(f->m_type) || f->m_type == FieldType::Boolean) {
                            std::string s;
                            encodeValue(f->m_type, decodeValue(f->m_type, b), s);
                            key += QString::fromUtf8(s.data(), qsizetype(s.size()));
                        } else {
                            key += QString::fromUtf8(b.data(), qsizetype(b.size()));
                        }
                    }
                    key += QChar(0);
                }
                if (!cache.rows.contains(key))   // first match wins
                    cache.rows.insert(key, r);
            }
            cache.version = d->dataVersion;
            cache.reshapedAt = d->reshapedAt;
            cache.indexed = n;
        }
        row = cache.rows.value(probe, -1);
    } else {
        row = findRow(keyFields, values, {});
    }
    if (row < 0)
        return QVariant();
    const QStringList results = splitNames(resultFields);
    if (results.size() == 1)
        return valueAt(row, fieldByName(results.first())->m_index);
    QVariantList out;
    for (const QString& r : results)
        out << valueAt(row, fieldByName(r)->m_index);
    return out;
}

// --------------------------------------------------------------- editing

void Dataset::edit()
{
    guarded([&] {
        checkActive();
        if (m_state == DatasetState::Edit || m_state == DatasetState::Insert)
            return;
        // There is no row to edit, so typing into an empty dataset starts a new record.
        if (recordCount() == 0) {
            insert();
            return;
        }
        checkCanModify();
        fire(beforeEdit);
        // The whole row is copied to the buffer, and assign() then changes only that copy, which
        // is why cancel() has nothing to restore in the store.
        const int s = visibleToStore(m_cur);
        for (size_t c = 0; c < d->columns.size(); ++c) {
            d->buf[c] = cellValue(s, int(c));
        }
        // Nothing differs from the stored row yet, so the calculated values are carried over
        // instead of being computed again.
        d->bufCalc = d->curCalc;
        d->calcStale = false;
        m_modified = false;
        setState(DatasetState::Edit);
        emitRowChanged(m_cur);
        fire(afterEdit);
    });
}

void Dataset::append() { beginInsert(true); }
void Dataset::insert() { beginInsert(false); }

// Starts a record before the current row, or at the end for append() and for an empty dataset. It
// takes a real place in the store at once, marked RowPending, so that row counts and controls
// include it before it is posted.
void Dataset::beginInsert(bool atEnd)
{
    guarded([&] {
        checkActive();
        checkBrowseMode();
        checkCanModify();
        fire(beforeInsert);
        fire(beforeScroll);
        int storeIndex;
        if (atEnd || m_cur < 0)
            storeIndex = int(m_store->rows.size());
        else
            storeIndex = visibleToStore(m_cur);
        RowEntry e;
        e.id = m_store->newId();
        e.status = RowPending;
        // Remembered for dropPendingRow(), which returns the cursor here if the record is given
        // up.
        d->savedCur = m_cur;
        insertStoreRow(storeIndex, e, true);
        const int row = storeToVisible(storeIndex);
        std::fill(d->buf.begin(), d->buf.end(), QVariant());
        std::fill(d->bufCalc.begin(), d->bufCalc.end(), QVariant());
        m_cur = row;
        m_bof = m_eof = false;
        m_state = DatasetState::Insert;
        if (m_disableCount > 0) {
            d->pendingRefresh = true;
        } else {
            // Sent before onNewRecord, so that controls already know the row when setting defaults
            // raises rowChanged for it.
            emit rowInserted(row);
            emit stateChanged(m_state);
            emit currentChanged(row);
        }
        try {
            {
                // Defaults set in onNewRecord do not each trigger a calculation; recalcCurrent()
                // below does it once for the lot.
                Private::CalcHold hold(*d);
                fire(onNewRecord);
            }
            recalcCurrent();
        } catch (...) {
            dropPendingRow();
            throw;
        }
        // Defaults do not count as input: unless something else is set, leaving the record cancels
        // it instead of posting it.
        m_modified = false;
        fire(afterInsert);
        fire(afterScroll);
    });
}

void Dataset::dropPendingRow()
{
    // Relies on m_cur still being the pending row. The state then returns to Browse before
    // recalcCurrent(), which would otherwise compute for the edit buffer.
    const int s = visibleToStore(m_cur);
    const int row = m_cur;
    eraseStoreRow(s);
    m_state = DatasetState::Browse;
    const int n = recordCount();
    // With the pending row gone, savedCur means the same row as before the insert; the clamp keeps
    // it in range.
    m_cur = n == 0 ? -1 : std::clamp(d->savedCur, 0, n - 1);
    m_bof = m_eof = n == 0;
    m_modified = false;
    recalcCurrent();
    if (m_disableCount > 0) {
        d->pendingRefresh = true;
    } else {
        emit rowRemoved(row);
        emit stateChanged(m_state);
        emit currentChanged(m_cur);
    }
}

const char* Dataset::encodeBuffer()
{
    const size_t n = d->columns.size();
    // Cells only point at the text, so texts is sized up front and must live until encode()
    // returns. A column for which encodeValue() returns false keeps its cell null.
    std::vector<std::string> texts(n);
    std::vector<RowStore::Cell> cells(n);
    for (size_t c = 0; c < n; ++c) {
        if (encodeValue(d->columns[c].type, d->buf[c], texts[c])) {
            cells[c].p = texts[c].data();
            cells[c].len = quint32(texts[c].size());
            cells[c].null = false;
        }
    }
    return m_store->encode(cells.data());
}

const char* Dataset::encodeValues(const std::vector<QVariant>& values)
{
    const size_t n = d->columns.size();
    std::vector<std::string> texts(n);
    std::vector<RowStore::Cell> cells(n);
    // Columns beyond the end of values stay null, and surplus values are ignored.
    for (size_t c = 0; c < n && c < values.size(); ++c) {
        if (encodeValue(d->columns[c].type, values[c], texts[c])) {
            cells[c].p = texts[c].data();
            cells[c].len = quint32(texts[c].size());
            cells[c].null = false;
        }
    }
    return m_store->encode(cells.data());
}

void Dataset::post()
{
    // postUnit runs around the whole post, handlers included. The lambda calls post() again, and
    // m_inPostUnit makes that inner call go on to the real work below instead of wrapping itself
    // once more.
    if (postUnit && !m_inPostUnit && (m_state == DatasetState::Edit || m_state == DatasetState::Insert)) {
        m_inPostUnit = true;
        // Also resets when the unit throws, or later posts would skip the wrapper.
        const auto reset = qScopeGuard([this] { m_inPostUnit = false; });
        postUnit([this] { post(); });
        return;
    }
    guarded([&] {
        checkActive();
        if (m_state != DatasetState::Edit && m_state != DatasetState::Insert)
            return;
        fire(beforePost);
        // Checked after beforePost, which gives that handler a chance to fill in required fields.
        for (const auto& f : m_fields)
            if (f->m_kind == FieldKind::Data && f->m_required && d->buf[size_t(f->m_column)].isNull())
                throw error(QStringLiteral("field '%1' must have a value").arg(f->displayLabel()));
        const int s = visibleToStore(m_cur);
        RowEntry& e = m_store->rows[size_t(s)];
        const char* data = encodeBuffer();
        if (m_state == DatasetState::Insert) {
            const RowEntry before = e;
            // The store takes the new data first, so the row is complete when the write runs. If
            // the write throws, the entry is put back and the dataset stays in its edit state with
            // the buffer as typed, ready for a correction and another post.
            e.data = data;
            e.status = RowUnchanged;
            try {
                writeInsert(s);
            } catch (...) {
                // Goes through the index, which stays right even if the row vector was reallocated
                // during the write, as the reference e would not.
                m_store->rows[size_t(s)] = before;
                throw;
            }
        } else {
            const RowEntry old = e;
            e.data = data;
            try {
                writeUpdate(s, old);
            } catch (...) {
                m_store->rows[size_t(s)] = old;
                throw;
            }
        }
        // Tested while m_state still says Insert. The row must be last both in the store and in
        // view, so that the lookup caches can keep their entries and only add this one.
        if (m_state == DatasetState::Insert && s == int(m_store->rows.size()) - 1 && m_cur == recordCount() - 1) {
            // A new last row: the rows before it are as they were.
            d->calcCache.clear();
            d->bookmarkDirty = true;
            ++d->dataVersion;
        } else {
            rowsChangedInStore();
        }
        m_state = DatasetState::Browse;
        m_modified = false;
        recalcCurrent();
        if (m_disableCount > 0) {
            d->pendingRefresh = true;
        } else {
            emit stateChanged(m_state);
            emit rowChanged(m_cur);
        }
        fire(afterPost);
        afterWrite();
    });
}

void Dataset::cancel()
{
    guarded([&] {
        if (m_state != DatasetState::Edit && m_state != DatasetState::Insert)
            return;
        fire(beforeCancel);
        // A cancelled insert takes its row with it; a cancelled edit needs little more than the
        // state change, as reads then go to the untouched store again.
        if (m_state == DatasetState::Insert) {
            dropPendingRow();
        } else {
            setState(DatasetState::Browse);
            m_modified = false;
            recalcCurrent();
            emitRowChanged(m_cur);
        }
        fire(afterCancel);
    });
}

void Dataset::remove()
{
    guarded([&] {
        checkActive();
        // A record that was never posted is given up through cancel(), without the delete events
        // or writeDelete().
        if (m_state == DatasetState::Insert) {
            cancel();
            return;
        }
        if (recordCount() == 0)
            throw error(QStringLiteral("cannot delete: the dataset is empty"));
        checkBrowseMode();
        checkCanModify();
        fire(beforeDelete);
        fire(beforeScroll);
        const int row = m_cur;
        const int s = visibleToStore(row);
        writeDelete(s);
        // writeDelete() tells through the status whether the row must be kept: a marked row stays
        // hidden in the store, an unmarked one is erased.
        const quint8 st = m_store->rows[size_t(s)].status;
        if (st == RowDeleted || st == RowDiscarded)
            hideStoreRow(s);
        else
            eraseStoreRow(s);
        d->calcCache.clear();
        const int n = recordCount();
        // The row after the deleted one moves into its place and becomes current. Deleting row 4
        // of 5 rows leaves n at 4: the cursor steps back to 3 and eof is set.
        m_cur = n == 0 ? -1 : std::min(row, n - 1);
        m_bof = n == 0;
        m_eof = n == 0 || row >= n;
        recalcCurrent();
        if (m_disableCount > 0) {
            d->pendingRefresh = true;
        } else {
            emit rowRemoved(row);
            emit currentChanged(m_cur);
        }
        fire(afterDelete);
        fire(afterScroll);
    });
}

quint64 Dataset::dataVersion() const { return d->dataVersion; }

void Dataset::checkCanModify() const
{
    if (!canModify())
        throw error(QStringLiteral("cannot modify a read-only dataset"));
}

// ---------------------------------------------------------------- filter

void Dataset::setFilter(std::function<bool(const Dataset&)> predicate)
{
    d->predicate = std::move(predicate);
    // A dataset has one filter at a time: a predicate replaces the filter text and the other way
    // round. It takes effect only while m_filtered is set.
    d->expr.reset();
    m_filterText.clear();
    if (m_filtered)
        refilter();
}

void Dataset::setFilterText(const QString& text)
{
    std::shared_ptr<FilterExpr> e;
    if (!text.trimmed().isEmpty()) {
        try {
            // Parsed before a member changes, so a syntax error leaves the former filter in force.
            // The error is raised anew to carry the dataset's name.
            e = FilterExpr::parse(text);
        } catch (const DatasetError& err) {
            throw error(err.text());
        }
    }
    d->expr = std::move(e);
    d->predicate = nullptr;
    m_filterText = text;
    if (m_filtered)
        refilter();
}

void Dataset::setFiltered(bool on)
{
    if (m_filtered == on)
        return;
    m_filtered = on;
    refilter();
}

void Dataset::refilter()
{
    if (!isActive())
        return;
    guarded([&] {
        checkBrowseMode();
        // The bookmark follows the record into the new list. If the filter hides it, the cursor
        // goes to the first row left, or to -1 if there is none.
        const Bookmark b = bookmark();
        rebuildVisible();
        const int s = storeIndexOfBookmark(b);
        const int row = s >= 0 ? storeToVisible(s) : -1;
        const int n = recordCount();
        m_cur = row >= 0 ? row : (n ? 0 : -1);
        m_bof = row < 0;
        m_eof = n == 0;
        recalcCurrent();
        notifyReset();
    });
}

void Dataset::resetCursorAfterLoad()
{
    // Sends no signals, so whoever reloaded the rows has to announce the reset.
    rebuildVisible();
    const int n = recordCount();
    m_cur = n ? 0 : -1;
    m_bof = true;
    m_eof = n == 0;
    recalcCurrent();
}

void Dataset::restoreCursor(int storeIndex)
{
    const int n = recordCount();
    // Expects an up-to-date visible list. A negative or hidden store index falls back to the old
    // row number, limited to the rows there are: number 7 with 5 rows left gives 4.
    const int row = storeIndex >= 0 ? storeToVisible(storeIndex) : -1;
    m_cur = row >= 0 ? row : (n ? std::clamp(m_cur, 0, n - 1) : -1);
    m_bof = n == 0;
    m_eof = n == 0;
    recalcCurrent();
}

// ============================================================ DataSource

DataSource::DataSource(QObject* parent) : QObject(parent) {}

DataSource::DataSource(Dataset* ds, QObject* parent) : QObject(parent) { setDataset(ds); }

void DataSource::setDataset(Dataset* ds)
{
    if (m_dataset == ds)
        return;
    // Without this the former dataset's signals would still be passed on as if they came from the
    // new one.
    for (const auto& c : m_links)
        disconnect(c);
    m_links.clear();
    m_dataset = ds;
    if (ds) {
        auto fwd = [this](auto signal, auto mine) {
            // m_enabled is tested when a signal arrives, so switching it needs no reconnecting.
            // Passing this as context ends the connection with the DataSource.
            m_links << connect(m_dataset.data(), signal, this, [this, mine](auto... args) {
                if (m_enabled)
                    (this->*mine)(args...);
            });
        };
        fwd(&Dataset::opened, &DataSource::opened);
        fwd(&Dataset::closed, &DataSource::closed);
        fwd(&Dataset::rowsReset, &DataSource::rowsReset);
        fwd(&Dataset::currentChanged, &DataSource::currentChanged);
        fwd(&Dataset::rowChanged, &DataSource::rowChanged);
        fwd(&Dataset::rowInserted, &DataSource::rowInserted);
        fwd(&Dataset::rowRemoved, &DataSource::rowRemoved);
        fwd(&Dataset::stateChanged, &DataSource::stateChanged);
    }
    // Sent for a null dataset too, and regardless of m_enabled, so that controls can let go of the
    // former one.
    emit datasetChanged();
}

void DataSource::setEnabled(bool on)
{
    if (m_enabled == on)
        return;
    m_enabled = on;
    // Signals that came while disabled were dropped, not stored, so one reset brings the controls
    // up to date.
    if (on && m_dataset)
        emit rowsReset();
}

} // namespace kovra::data
