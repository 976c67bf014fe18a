#pragma once
// The run of a detail dataset that matches a master row, as one text: a
// master's calculated field lists the values of its detail rows (the
// warehouses of an invoice, the numbers of a farmer's documents), each
// followed by two blanks. The detail is read once per change of its rows,
// not once per master row.

#include "data/dataset.h"

#include <QHash>
#include <QStringList>

namespace kovra::goods {

class DetailRuns {
public:
    // `keyFields` of the detail, matched in order against the master's
    // values; `valueField` is the field whose texts the run joins.
    DetailRuns(const data::Dataset& detail, QStringList keyFields, QString valueField);

    // The joined run for the keys; empty when the detail is closed or has
    // no such rows.
    QString text(const QVariantList& keys) const;

private:
    void rebuild() const;

    const data::Dataset& m_detail;
    QStringList m_keyFields;
    QString m_valueField;
    mutable quint64 m_version = 0;
    mutable bool m_built = false;
    mutable QHash<QString, QString> m_runs;
    mutable QString m_key;
};

} // namespace kovra::goods
