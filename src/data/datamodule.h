#pragma once
// Data modules own datasets; the parts a subsystem declares are members of
// the program's data modules (docs/architecture.md).

#include "data/query.h"

#include <QObject>

namespace kovra::data {

class DataModule : public QObject {
    Q_OBJECT
public:
    explicit DataModule(QObject* parent = nullptr);
    ~DataModule() override;
};

} // namespace kovra::data
