// The dataset filter language (Dataset::setFilterText): any text either
// filters or is refused with a DatasetError, and "not (X)" shows exactly the
// rows X hides.

#include "fuzz.h"

#include "data/memtable.h"

using namespace kovra::data;

namespace {

// Two rows over every kind of field the filter compares: one filled, one empty.
std::unique_ptr<MemTable> table()
{
    auto t = std::make_unique<MemTable>();
    t->addFieldDef(QStringLiteral("naziv"), FieldType::String, 40);
    t->addFieldDef(QStringLiteral("iznos"), FieldType::Float);
    t->addFieldDef(QStringLiteral("broj"), FieldType::Integer);
    t->addFieldDef(QStringLiteral("datum"), FieldType::Date);
    t->addFieldDef(QStringLiteral("vreme"), FieldType::DateTime);
    t->addFieldDef(QStringLiteral("zk"), FieldType::Boolean);
    t->createTable();
    t->append();
    t->fieldByName(QStringLiteral("naziv"))->setAsString(QStringLiteral("Скопје"));
    t->fieldByName(QStringLiteral("iznos"))->setAsFloat(1234.5);
    t->fieldByName(QStringLiteral("broj"))->setAsInteger(-7);
    t->fieldByName(QStringLiteral("datum"))->setAsDate(QDate(2024, 3, 15));
    t->fieldByName(QStringLiteral("vreme"))->setAsDateTime(QDateTime(QDate(2024, 3, 15), QTime(10, 30)));
    t->fieldByName(QStringLiteral("zk"))->setAsBoolean(true);
    t->post();
    t->append();
    t->post();
    return t;
}

// Rows shown with the filter, or -1 when the filter is refused. The table
// is shared by every input (made once: its row store is large) and is left
// unfiltered again, whatever the filter did.
int shown(MemTable& t, const QString& filter)
{
    int rows = -1;
    try {
        t.setFilterText(filter);
        t.setFiltered(true);
        rows = 0;
        for (t.first(); !t.eof(); t.next())
            ++rows;
        FUZZ_CHECK(rows == t.recordCount());
    } catch (const DatasetError&) {
    }
    t.setFiltered(false);
    t.setFilterText(QString());
    FUZZ_CHECK(t.recordCount() == 2);
    return rows;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const std::unique_ptr<MemTable> t = table();
    const QString filter = kovra::fuzz::text(data, size);
    const int rows = shown(*t, filter);
    FUZZ_CHECK(rows <= 2);
    if (rows < 0 || filter.trimmed().isEmpty())
        return 0;
    const int others = shown(*t, QStringLiteral("not (") + filter + u')');
    // Refused only when the extra nesting went past the limit.
    if (others >= 0)
        FUZZ_CHECK(rows + others == 2);
    return 0;
}
