#pragma once
// The edit context of a dataset: the field the operator is editing (a
// grid's selected column). Column-keyed rules run only for a change of the
// selected field, so what rules or code write into other fields starts none
// of them. The grid selects the field as the operator moves; code that
// writes a value as if typed into a column (and a test without a window)
// selects it for a scope with FieldSelection. Empty: no field selected.
// Kept on the dataset across close and reopen (docs/datasets.md).

#include "data/dataset.h"

#include <QVariant>

namespace kovra::data {

namespace detail {
inline constexpr char kSelectedField[] = "kovraSelectedField";
}

inline QString selectedField(const Dataset& ds)
{
    return ds.property(detail::kSelectedField).toString();
}

inline void setSelectedField(Dataset& ds, const QString& name)
{
    ds.setProperty(detail::kSelectedField, name);
}

// True while `f` is its dataset's selected field.
inline bool isSelected(const Field& f)
{
    const QString name = selectedField(*f.dataset());
    return !name.isEmpty() && f.name().compare(name, Qt::CaseInsensitive) == 0;
}

// Selects a field for a scope and restores the selection before, also when
// the scope ends by an exception.
class FieldSelection {
public:
    FieldSelection(Dataset& ds, const QString& name) : m_ds(ds), m_before(selectedField(ds))
    {
        setSelectedField(ds, name);
    }
    ~FieldSelection() { setSelectedField(m_ds, m_before); }
    FieldSelection(const FieldSelection&) = delete;
    FieldSelection& operator=(const FieldSelection&) = delete;

private:
    Dataset& m_ds;
    QString m_before;
};

} // namespace kovra::data
