#pragma once
// Compact row storage shared by every dataset: each row is one block of
// bytes in an arena (null bits, column offsets, the values as text), decoded
// on access. A million fetched rows cost a few allocations, not millions of
// QVariants.

#include "data/dataset.h"

#include <string>
#include <string_view>
#include <unordered_map>

namespace kovra::data {

enum RowStatus : quint8 {
    RowUnchanged,
    RowModified,    // cached: edited since the last apply
    RowInserted,    // cached: appended since the last apply
    RowDeleted,     // cached: removed since the last apply (hidden)
    RowDiscarded,   // cached: appended and removed again before an apply (hidden)
    RowPending      // the row being inserted, not yet posted
};

struct RowEntry {
    const char* data = nullptr;   // nullptr: every column null
    quint32 id = 0;               // bookmark
    quint8 status = RowUnchanged;
};

class RowStore {
public:
    struct Cell {
        const char* p = nullptr;
        quint32 len = 0;
        bool null = true;
    };

    explicit RowStore(int columns = 0) : m_columns(columns) {}
    ~RowStore();
    RowStore(const RowStore&) = delete;
    RowStore& operator=(const RowStore&) = delete;

    int columns() const { return m_columns; }
    void reset(int columns);   // drops every row

    const char* encode(const Cell* cells);
    bool isNull(const char* row, int col) const;
    std::string_view bytes(const char* row, int col) const;

    std::vector<RowEntry> rows;
    // Rows as last applied, for rows edited since (cached updates).
    std::unordered_map<quint32, const char*> originals;

    quint32 newId() { return m_nextId++; }
    size_t arenaBytes() const { return m_arenaBytes; }   // of the chunks in use

    struct Chunk {
        char* p = nullptr;
        size_t size = 0;
        bool mapped = false;   // its own mapping, advised for huge pages
    };

private:
    char* alloc(size_t n);
    int m_columns = 0;
    quint32 m_nextId = 1;
    // Chunks [0, m_next) hold rows; the rest were kept by reset() for the
    // next rows.
    std::vector<Chunk> m_chunks;
    size_t m_next = 0;
    char* m_cur = nullptr;
    size_t m_left = 0;
    size_t m_arenaBytes = 0;
};

// Text form of a typed value as stored in rows and sent to servers.
// Returns false for a null value.
bool encodeValue(FieldType type, const QVariant& v, std::string& out);
// Currency cells decode to a core::Currency variant, exactly.
QVariant decodeValue(FieldType type, std::string_view bytes);
// Converts a value to the field type's QVariant; throws DatasetError text
// via *error when it cannot.
QVariant convertValue(FieldType type, const QVariant& v, bool* ok);
// A stored cell of that type decoded straight into its value, as
// decodeValue would give it, without a QVariant on the way.
core::Currency decodeCurrency(std::string_view bytes);
int decodeInt(std::string_view bytes);
qint64 decodeLargeInt(std::string_view bytes);
double decodeDouble(std::string_view bytes);
QDate decodeDate(std::string_view bytes);
QDateTime decodeDateTime(std::string_view bytes);
// Shortest exact text of an amount: "12.5", "3".
QString currencyToText(core::Currency c);
bool isNumericType(FieldType t);
bool isTextType(FieldType t);

} // namespace kovra::data
