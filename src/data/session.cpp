#include "data/session.h"

#include "data/query.h"

namespace kovra::data {

void SessionHub::followDataset(Query* query, Binder bind) { m_datasets.push_back({query, std::move(bind)}); }

void SessionHub::onActivation(const QObject* context, Step step)
{
    m_steps.push_back({context, context != nullptr, std::move(step)});
}

void SessionHub::reopenDatasets(const Session& session)
{
    m_current = session;
    std::erase_if(m_datasets, [](const Follower& f) { return !f.query; });
    // Close everything first so that no dataset reopens against a master
    // that still shows the old session.
    std::vector<Follower*> reopen;
    for (Follower& f : m_datasets) {
        if (f.query->isActive()) {
            f.query->close();
            reopen.push_back(&f);
        } else if (f.bind) {
            f.bind(*f.query, session);
        }
    }
    for (Follower* f : reopen) {
        if (f->bind)
            f->bind(*f->query, session);
        f->query->open();
    }
}

void SessionHub::runActivationSteps(bool reload)
{
    std::erase_if(m_steps, [](const Subscriber& s) { return s.hasContext && !s.context; });
    // A step may subscribe more; those run from the next activation on.
    const std::vector<Subscriber> steps = m_steps;
    for (const Subscriber& s : steps)
        if (!s.hasContext || s.context)
            s.step(m_current, reload);
}

} // namespace kovra::data
