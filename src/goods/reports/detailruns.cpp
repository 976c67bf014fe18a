#include "goods/reports/detailruns.h"

namespace kovra::goods {

namespace {

QString joinKey(const QVariantList& keys)
{
    QString k;
    for (const QVariant& v : keys) {
        k += v.toString();
        k += QChar(0x1f);
    }
    return k;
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
    QVariantList keys;
    for (int row = 0; row < n; ++row) {
        keys.clear();
        for (int i : keyIdx)
            keys << m_detail.valueAt(row, i);
        QString& run = m_runs[joinKey(keys)];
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
    return m_runs.value(joinKey(keys));
}

} // namespace kovra::goods
