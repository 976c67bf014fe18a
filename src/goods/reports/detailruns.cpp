#include "goods/reports/detailruns.h"

namespace kovra::goods {

namespace {

// The key's values as texts, each ended by a unit separator, into `k`.
template <class Value> void joinKey(QString& k, qsizetype count, Value value)
{
    k.clear();
    for (qsizetype i = 0; i < count; ++i) {
        k += value(i).toString();
        k += QChar(0x1f);
    }
}

} // namespace

DetailRuns::DetailRuns(const data::Dataset& detail, QStringList keyFields, QString valueField)
    : m_detail(detail), m_keyFields(std::move(keyFields)), m_valueField(std::move(valueField))
{
}

void DetailRuns::rebuild() const
{
    m_runs.clear();
    m_built = true;
    m_version = m_detail.dataVersion();
    if (!m_detail.isActive())
        return;
    QList<int> keyIdx;
    for (const QString& f : m_keyFields)
        keyIdx << m_detail.fieldByName(f)->index();
    const int valueIdx = m_detail.fieldByName(m_valueField)->index();
    const int n = m_detail.rowCount();
    m_runs.reserve(n);
    for (int row = 0; row < n; ++row) {
        // A key of its own for each row: the hash keeps the ones it inserts.
        QString key;
        joinKey(key, keyIdx.size(), [&](qsizetype i) { return m_detail.valueAt(row, keyIdx[i]); });
        QString& run = m_runs[key];
        run += m_detail.valueAt(row, valueIdx).toString();
        run += QStringLiteral("  ");
    }
}

QString DetailRuns::text(const QVariantList& keys) const
{
    if (!m_detail.isActive())
        return {};
    if (!m_built || m_version != m_detail.dataVersion())
        rebuild();
    // One key buffer for every lookup: a master row asks once per row.
    joinKey(m_key, keys.size(), [&](qsizetype i) -> const QVariant& { return keys[i]; });
    return m_runs.value(m_key);
}

} // namespace kovra::goods
