#pragma once
// Data modules own datasets. Session datasets are re-parameterised and
// reopened in one call whenever the session scope changes.

#include "data/query.h"

#include <QObject>
#include <QVariantMap>

namespace kovra::data {

struct SessionScope {
    int knig = 0;
    int client = 0;
    int godina = 0;
    QString lng;
    QVariantMap extra;
};

class DataModule : public QObject {
    Q_OBJECT
public:
    explicit DataModule(QObject* parent = nullptr);
    ~DataModule() override;

    using Binder = std::function<void(Query&, const SessionScope&)>;
    // `bind` sets the query's parameters from a scope; the query is then
    // reopened by reopenSessionDatasets when it was open.
    void registerSessionDataset(Query* q, Binder bind);

    // Every registered dataset of every data module: close (pending changes
    // applied), bind, reopen those that were open. Closed ones stay closed
    // but get their parameters.
    static void reopenSessionDatasets(const SessionScope& scope);
    static const SessionScope& sessionScope();
    static const QList<DataModule*>& modules();

private:
    struct Entry { QPointer<Query> query; Binder bind; };
    std::vector<Entry> m_session;
};

} // namespace kovra::data
