#include "data/session.h"

#include "data/guard.h"
#include "data/query.h"

#include <algorithm>

namespace kovra::data {

void SessionHub::followDataset(Query* query, Binder bind) { m_datasets.push_back({query, std::move(bind)}); }

void SessionHub::onActivation(const QObject* context, Step step)
{
    m_steps.push_back({context, context != nullptr, std::move(step)});
}

QStringList SessionHub::reopenDatasets(const Session& session)
{
    std::erase_if(m_datasets, [](const Follower& f) { return !f.query; });
    // Close everything first so that no dataset reopens against a master
    // that still shows the old session. Pending rows are written as they
    // close, through their write rule, under the session they were entered
    // in (still current here); rows the rules refuse now (the year or the
    // voucher locked meanwhile, a right taken away, an area's own lock such
    // as a closed payroll month) cannot be stored and are dropped, and the
    // operator is told why. A database failure is not a refusal: it goes to
    // the caller with the rows still pending.
    QStringList dropped;
    std::vector<Follower*> reopen;
    for (Follower& f : m_datasets) {
        if (!f.query->isActive())
            continue;
        try {
            f.query->close();
        } catch (const core::KovraError& e) {
            f.query->cancelUpdates();
            f.query->close();
            if (!e.text().isEmpty() && !dropped.contains(e.text()))
                dropped << e.text();
        }
        reopen.push_back(&f);
    }
    m_current = session;
    for (Follower& f : m_datasets)
        if (!f.query->isActive() && f.bind && std::find(reopen.begin(), reopen.end(), &f) == reopen.end())
            f.bind(*f.query, session);
    for (Follower* f : reopen) {
        if (f->bind)
            f->bind(*f->query, session);
        f->query->open();
    }
    return dropped;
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
