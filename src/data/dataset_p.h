#pragma once
// Internals shared by the dataset classes of this folder.

#include "data/dataset.h"
#include "data/rowstore.h"

#include <QHash>

namespace kovra::data {

class FilterExpr;

// Thrown by abortSilently(); the outermost dataset operation swallows it.
struct AbortSilently {};

namespace detail {
extern thread_local int operationDepth;
}

struct Dataset::Private {
    std::vector<ColumnDef> columns;
    std::vector<int> visible;        // store indexes of the visible rows (when not identity)
    bool identity = true;            // every stored row visible, in order

    std::vector<QVariant> buf;       // edit buffer: one value per stored column
    std::vector<QVariant> bufCalc;   // calculated fields of the edit buffer
    std::vector<QVariant> curCalc;   // calculated fields of the current row
    int calcCount = 0;
    // The edit buffer's calculated fields wait for the outermost field
    // change (or onNewRecord) to finish, so a change that sets further
    // fields in its handlers calculates once; a read in between calculates
    // on demand.
    bool calcStale = false;
    int calcHold = 0;
    struct CalcHold {
        explicit CalcHold(Private& p) : d(p) { ++d.calcHold; }
        ~CalcHold() { --d.calcHold; }
        Private& d;
    };

    // Record whose fields are read while calculating or filtering.
    struct Ctx {
        int store = -1;              // a stored row, or -1 for the edit buffer
        std::vector<QVariant>* calc = nullptr;
        bool calcWrite = false;
    };
    Ctx* ctx = nullptr;

    std::function<bool(const Dataset&)> predicate;
    std::shared_ptr<FilterExpr> expr;

    // Fields by name: an open-addressed table of indexes into the field
    // list, hashed on the ASCII letters folded to lower case; a hit is
    // confirmed with a case-insensitive compare. Rebuilt when fields change.
    mutable std::vector<int> nameSlots;   // -1 empty
    mutable std::vector<quint32> nameHashes;
    mutable bool namesDirty = true;
    // Bumped whenever the field list changes; fieldsAt is its value when
    // setColumns last built the fields from the columns. A reopen whose
    // columns are the same as before while these agree keeps the fields
    // and their name index as they are.
    quint64 fieldsVersion = 0;
    quint64 fieldsAt = ~quint64(0);

    int savedCur = -1;               // cursor before an insert began
    QHash<quint32, std::vector<QVariant>> calcCache;
    mutable std::unordered_map<quint32, int> bookmarkIndex;
    mutable bool bookmarkDirty = true;
    bool pendingRefresh = false;
    quint64 dataVersion = 1;         // bumped by every change of rows (lookup caches)
    // dataVersion at the last change other than a row appended at the end
    // and posted: a lookup cache built since then only needs the new rows.
    quint64 reshapedAt = 1;
    void rowsReshaped() { reshapedAt = ++dataVersion; }
    struct LookupCache {
        quint64 version = 0;
        quint64 reshapedAt = 0;
        int indexed = 0;             // the rows hashed, from the first
        QHash<QString, int> rows;
    };
    mutable QHash<QString, LookupCache> lookupCaches;
};

template <class F> void Dataset::guarded(F&& f)
{
    const bool outer = detail::operationDepth == 0;
    ++detail::operationDepth;
    if (outer)
        m_lastAborted = false;
    try {
        f();
    } catch (const AbortSilently&) {
        --detail::operationDepth;
        if (!outer)
            throw;
        m_lastAborted = true;
        return;
    } catch (...) {
        --detail::operationDepth;
        throw;
    }
    --detail::operationDepth;
}

// Splits "a;b" field lists.
QStringList splitNames(const QString& list);

// The filter expression language: comparisons, and/or/not, parentheses,
// + - * /, quoted strings, numbers, field names, "is [not] null".
class FilterExpr {
public:
    static std::shared_ptr<FilterExpr> parse(const QString& text);   // throws DatasetError
    bool evaluate(const Dataset& ds) const;
    struct Node;
private:
    std::shared_ptr<Node> m_root;
};

} // namespace kovra::data
