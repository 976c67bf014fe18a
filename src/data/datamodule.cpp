#include "data/datamodule.h"

namespace kovra::data {

namespace {
QList<DataModule*>& registry()
{
    static QList<DataModule*> modules;
    return modules;
}
SessionScope& currentScope()
{
    static SessionScope scope;
    return scope;
}
} // namespace

DataModule::DataModule(QObject* parent) : QObject(parent) { registry().append(this); }

DataModule::~DataModule() { registry().removeAll(this); }

void DataModule::registerSessionDataset(Query* q, Binder bind)
{
    m_session.push_back(Entry{q, std::move(bind)});
}

void DataModule::reopenSessionDatasets(const SessionScope& scope)
{
    currentScope() = scope;
    // Close everything first so that no dataset reopens against a master
    // that still shows the old scope.
    std::vector<std::pair<Query*, const Binder*>> reopen, bindOnly;
    for (DataModule* m : registry()) {
        for (Entry& e : m->m_session) {
            if (!e.query)
                continue;
            if (e.query->isActive()) {
                e.query->close();
                reopen.emplace_back(e.query.data(), &e.bind);
            } else {
                bindOnly.emplace_back(e.query.data(), &e.bind);
            }
        }
    }
    for (auto& [q, bind] : bindOnly)
        if (*bind)
            (*bind)(*q, scope);
    for (auto& [q, bind] : reopen) {
        if (*bind)
            (*bind)(*q, scope);
        q->open();
    }
}

const SessionScope& DataModule::sessionScope() { return currentScope(); }

const QList<DataModule*>& DataModule::modules() { return registry(); }

} // namespace kovra::data
