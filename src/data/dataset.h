#pragma once
// Datasets: a cursor over rows held in memory, fields with typed access,
// editing with the Delphi-style state machine and its events. Rules are
// written as handlers of these events, so the order in which they fire is
// part of the contract (see docs/datasets.md).

#include "core/currency.h"
#include "core/errors.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QDate>
#include <QDateTime>
#include <QTime>

#include <exception>
#include <functional>
#include <memory>
#include <string_view>
#include <vector>

namespace kovra::data {

class Dataset;
class RowStore;
struct RowEntry;

enum class FieldType { String, Integer, LargeInt, Float, Currency, Boolean, Date, DateTime, Time, Memo, Blob };
enum class FieldKind { Data, Calculated, Lookup };
enum class DatasetState { Inactive, Browse, Edit, Insert };

enum class LocateOption { None = 0, CaseInsensitive = 1, PartialKey = 2 };
Q_DECLARE_FLAGS(LocateOptions, LocateOption)

// Raised for misuse of a dataset (unknown field, wrong state, bad filter
// text, a row changed by someone else...). Names the dataset.
class DatasetError : public core::KovraError {
public:
    using core::KovraError::KovraError;
};

class Field {
public:
    Field(const Field&) = delete;
    Field& operator=(const Field&) = delete;

    QString name() const { return m_name; }
    QString displayLabel() const { return m_label.isEmpty() ? m_name : m_label; }
    void setDisplayLabel(const QString& label) { m_label = label; }
    FieldType dataType() const { return m_type; }
    FieldKind kind() const { return m_kind; }
    int size() const { return m_size; }            // characters for strings, 0 otherwise
    int index() const { return m_index; }          // position in the dataset's field list
    Dataset* dataset() const { return m_dataset; }

    bool isNull() const;
    // Typed: QString, int, qlonglong, double, bool, QDate... A Currency
    // field gives double here, for the readers that take any number
    // (reports, spreadsheets, controls); amounts are read with asCurrency().
    QVariant value() const;
    // The value before the current edit began (the stored row's value);
    // null while inserting; the value itself in browse state.
    QVariant oldValue() const;

    QString asString() const;
    int asInteger() const;
    qint64 asLargeInt() const;
    double asFloat() const;
    core::Currency asCurrency() const;
    bool asBoolean() const;
    QDate asDate() const;
    QDateTime asDateTime() const;
    QTime asTime() const;
    QByteArray asBytes() const;

    // Text for controls and reports: the display format (a number mask for
    // numbers, a date mask for dates) or the program's default formats.
    QString displayText() const;
    QString displayFormat() const { return m_displayFormat; }
    void setDisplayFormat(const QString& mask) { m_displayFormat = mask; }

    // Setters need the dataset in Edit or Insert state (calculated fields:
    // inside onCalcFields). Each runs onValidate, stores, then onChange.
    void setValue(const QVariant& v);
    void setAsString(const QString& v);
    void setAsInteger(int v);
    void setAsLargeInt(qint64 v);
    void setAsFloat(double v);
    void setAsCurrency(core::Currency v);
    void setAsBoolean(bool v);
    void setAsDate(const QDate& v);
    void setAsDateTime(const QDateTime& v);
    void clear();

    // Data-aware controls write through here: puts the dataset into Edit
    // when it is browsing, and marks the change as the operator's.
    void setValueFromControl(const QVariant& v);
    // True while the change being handled came from the operator editing
    // this column through a control.
    bool changedByControl() const { return m_byControl; }

    bool readOnly() const { return m_readOnly; }
    void setReadOnly(bool on) { m_readOnly = on; }
    bool required() const { return m_required; }
    void setRequired(bool on) { m_required = on; }
    bool visible() const { return m_visible; }
    void setVisible(bool on) { m_visible = on; }
    int displayWidth() const;
    void setDisplayWidth(int chars) { m_displayWidth = chars; }
    Qt::Alignment alignment() const;
    void setAlignment(Qt::Alignment a) { m_alignment = a; }

    // Lookup definition (kind() == Lookup): the value is lookupResultField of
    // the lookupDataset row whose lookupKeyFields equal this record's keyFields.
    QString keyFields() const { return m_keyFields; }
    Dataset* lookupDataset() const { return m_lookupDataset; }
    QString lookupKeyFields() const { return m_lookupKeyFields; }
    QString lookupResultField() const { return m_lookupResultField; }

    std::function<void(Field&)> onChange;
    std::function<void(Field&)> onValidate;

private:
    friend class Dataset;
    Field(Dataset* ds, QString name, FieldType type, FieldKind kind, int size);
    void assign(const QVariant& v, bool fromControl);
    QString formatText(const QVariant& v) const;

    Dataset* m_dataset;
    QString m_name;
    QString m_label;
    FieldType m_type;
    FieldKind m_kind;
    int m_size;
    int m_index = -1;
    int m_column = -1;       // slot in the stored row (data fields) or the calc buffer
    QString m_displayFormat;
    bool m_readOnly = false;
    bool m_required = false;
    bool m_visible = true;
    bool m_byControl = false;
    bool m_declared = false; // declared in code, kept across reopen
    int m_displayWidth = 0;
    Qt::Alignment m_alignment = {};
    QString m_keyFields;
    Dataset* m_lookupDataset = nullptr;
    QString m_lookupKeyFields;
    QString m_lookupResultField;
};

class Dataset : public QObject {
    Q_OBJECT
public:
    using Bookmark = quint64;   // 0 is never a valid bookmark
    using Event = std::function<void(Dataset&)>;

    explicit Dataset(QObject* parent = nullptr);
    ~Dataset() override;

    QString name() const { return objectName(); }

    // ---- life cycle
    void open();
    // Closes the dataset and, through its data source, its details. A detail
    // whose pending rows the rules refuse as it closes (a core::KovraError)
    // drops them and closes all the same; the first such refusal is thrown
    // here once every detail has closed.
    void close();
    bool isActive() const { return m_state != DatasetState::Inactive; }
    void setActive(bool on) { on ? open() : close(); }
    DatasetState state() const { return m_state; }

    // ---- fields
    int fieldCount() const { return int(m_fields.size()); }
    Field* field(int i) const;
    Field* fieldByName(const QString& name) const;    // case-insensitive; throws DatasetError
    Field* fieldByName(QLatin1StringView name) const;
    Field* findField(const QString& name) const;      // nullptr when missing
    Field* findField(QLatin1StringView name) const;
    QStringList fieldNames() const;
    // Declared before open; kept across close and reopen.
    Field* addCalculatedField(const QString& name, FieldType type, int size = 0);
    Field* addLookupField(const QString& name, FieldType type, int size, const QString& keyFields,
                          Dataset* lookupDataset, const QString& lookupKeyFields, const QString& lookupResultField);
    // A data field declared before open, so that its handlers, label and
    // format can be set up front; open fails when the data lacks it.
    Field* addDataField(const QString& name, FieldType type, int size = 0);

    // ---- navigation (over the visible rows: after filter and deleted rows)
    void first();
    void last();
    void next();
    void prior();
    int moveBy(int distance);          // rows actually moved
    bool eof() const { return m_eof; }
    bool bof() const { return m_bof; }
    int recNo() const;                  // 1-based; 0 when empty or inactive
    void setRecNo(int recNo);
    int recordCount() const;
    bool isEmpty() const { return recordCount() == 0; }

    Bookmark bookmark() const;
    void gotoBookmark(Bookmark b);
    bool bookmarkValid(Bookmark b) const;

    // keyFields "a;b"; value for one key, QVariantList for several.
    bool locate(const QString& keyFields, const QVariant& values, LocateOptions opts = {});
    // Without moving the cursor; resultFields "x" gives the value, "x;y" a QVariantList.
    QVariant lookup(const QString& keyFields, const QVariant& values, const QString& resultFields) const;

    // ---- editing
    void edit();
    void append();
    void insert();
    void post();
    void cancel();
    void remove();
    void checkBrowseMode();   // posts a modified record, cancels an untouched one
    bool modified() const { return m_modified; }
    // True when the last outermost operation on this dataset was cancelled
    // by abortSilently().
    bool lastOperationAborted() const { return m_lastAborted; }

    // Inside an event handler: give up the operation in progress without a
    // message; the outermost dataset call returns normally.
    [[noreturn]] void abortSilently() const;

    void disableControls();
    void enableControls();
    bool controlsDisabled() const { return m_disableCount > 0; }

    // ---- client-side filter
    void setFilter(std::function<bool(const Dataset&)> predicate);
    // Expression over field values, e.g. "(lot<>'') and (kol>0)"; parsed, not SQL.
    void setFilterText(const QString& text);
    QString filterText() const { return m_filterText; }
    void setFiltered(bool on);
    bool filtered() const { return m_filtered; }

    // ---- events, in the order Delphi fires them
    Event beforeOpen, afterOpen, beforeClose, afterClose;
    Event beforeInsert, afterInsert, beforeEdit, afterEdit;
    Event beforePost, afterPost, beforeCancel, afterCancel;
    Event beforeDelete, afterDelete, beforeScroll, afterScroll;
    Event onNewRecord, onCalcFields;
    // When set, a post runs whole (beforePost, the write, afterPost) inside
    // it, whoever posts (code, a grid leaving the row, a control): a data
    // module whose rows take a number at the save runs it as a unit of the
    // transaction runner, which runs the post again after a lost race.
    std::function<void(const std::function<void()>& post)> postUnit;

    // ---- row access for controls, without moving the cursor (0-based
    // visible rows; the row being edited shows its edit buffer)
    int rowCount() const { return recordCount(); }
    // As Field::value(): amounts come as double for generic readers.
    QVariant valueAt(int row, int fieldIndex) const;
    // An amount of any row exactly (zero for null).
    core::Currency currencyAt(int row, int fieldIndex) const;
    QString displayTextAt(int row, int fieldIndex) const;
    int currentRow() const { return m_cur; }   // -1 when empty
    void setCurrentRow(int row);
    // Changes with every change of the stored or visible rows (not with edits
    // of the buffer): a figure worked out from the rows is still good while
    // this is the same.
    quint64 dataVersion() const;

signals:
    void opened();
    void closed();
    void rowsReset();
    void currentChanged(int row);
    void rowChanged(int row);
    void rowInserted(int row);
    void rowRemoved(int row);
    void stateChanged(kovra::data::DatasetState state);

protected:
    // A detail's refusal as it closed with this master (see close()).
    static void noteDetailRefusal(std::exception_ptr refusal);
    // A stored column. Subclasses describe their columns on open
    // (setColumns), then add rows to store().
    struct ColumnDef {
        QString name;
        FieldType type = FieldType::String;
        int size = 0;
        bool required = false;
    };
    virtual void doOpen() = 0;
    virtual void doClose() {}
    // Writes of a posted or removed row (store index); the default keeps
    // them in memory only. A write that throws leaves the row as it was.
    virtual void writeInsert(int storeIndex) {}
    virtual void writeUpdate(int storeIndex, const RowEntry& oldRow) {}
    virtual void writeDelete(int storeIndex) {}
    virtual void afterWrite() {}          // after a post and its afterPost event
    virtual void beforeCloseHook() {}     // after beforeClose, before the rows go
    virtual bool canModify() const { return true; }

    // Sets the columns and drops every row; a dataset opened again on the
    // columns it had keeps its fields as they were.
    void setColumns(std::vector<ColumnDef> columns);
    const std::vector<ColumnDef>& columns() const;
    void retypeColumn(int column, FieldType type);   // after rows were read
    RowStore& store() { return *m_store; }
    const RowStore& store() const { return *m_store; }
    const char* encodeValues(const std::vector<QVariant>& values);
    QVariant cellValue(int storeIndex, int column) const;
    void rebuildVisible();                // after rows changed wholesale
    void resetCursorAfterLoad();          // first row, bof
    void restoreCursor(int storeIndex);   // that row if visible, else nearby
    void rowsChangedInStore();
    void notifyReset();
    void checkActive() const;
    DatasetError error(const QString& what) const;
    template <class F> void guarded(F&& f);
    int storeIndexOfBookmark(Bookmark b) const;
    int visibleToStore(int row) const;
    int storeToVisible(int storeIndex) const;

private:
    friend class Field;
    struct Private;

    template <class Name> Field* lookupName(Name name) const;
    void fieldsChanged();
    void resetRows();
    QVariant fieldValue(const Field& f) const;
    QVariant storedValue(const Field& f) const;
    QVariant exactValueAt(int row, int fieldIndex) const;
    // The stored cell a data field's current value is read from, for typed
    // reads that decode it straight from its bytes. `type` is the stored
    // column's type; Elsewhere when the value is not a stored cell (the
    // edit buffer, a calculated or lookup field, no current row).
    struct StoredCell {
        enum { Elsewhere, Null, Value } what = Elsewhere;
        FieldType type = FieldType::String;
        std::string_view bytes;
    };
    StoredCell storedCell(const Field& f) const;
    void recalcCurrent();
    void computeCalc(int storeIndex, std::vector<QVariant>& out);
    bool rowPasses(int storeIndex) const;
    int findRow(const QString& keyFields, const QVariant& values, LocateOptions opts) const;
    void insertStoreRow(int storeIndex, const RowEntry& e, bool visible);
    void eraseStoreRow(int storeIndex);
    void hideStoreRow(int storeIndex);
    void scrollTo(int row, bool bof, bool eof);
    void setState(DatasetState s);
    void beginInsert(bool atEnd);
    void dropPendingRow();
    const char* encodeBuffer();
    void checkCanModify() const;
    void refilter();
    void fire(const Event& e);
    void emitCurrent();
    void emitRowChanged(int row);

    std::vector<std::unique_ptr<Field>> m_fields;
    std::unique_ptr<RowStore> m_store;
    std::unique_ptr<Private> d;
    DatasetState m_state = DatasetState::Inactive;
    int m_cur = -1;
    bool m_eof = true;
    bool m_bof = true;
    bool m_modified = false;
    bool m_inPostUnit = false;
    bool m_lastAborted = false;
    bool m_filtered = false;
    int m_disableCount = 0;
    QString m_filterText;
};

// Links a dataset to controls and to detail datasets; forwards the
// dataset's notifications while enabled.
class DataSource : public QObject {
    Q_OBJECT
public:
    explicit DataSource(QObject* parent = nullptr);
    explicit DataSource(Dataset* ds, QObject* parent = nullptr);

    Dataset* dataset() const { return m_dataset; }
    void setDataset(Dataset* ds);
    bool enabled() const { return m_enabled; }
    void setEnabled(bool on);

signals:
    void datasetChanged();
    void opened();
    void closed();
    void rowsReset();
    void currentChanged(int row);
    void rowChanged(int row);
    void rowInserted(int row);
    void rowRemoved(int row);
    void stateChanged(kovra::data::DatasetState state);

private:
    QPointer<Dataset> m_dataset;
    bool m_enabled = true;
    QList<QMetaObject::Connection> m_links;
};

} // namespace kovra::data

Q_DECLARE_OPERATORS_FOR_FLAGS(kovra::data::LocateOptions)
