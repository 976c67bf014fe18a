/*
 * Collects the functions that create the windows and runs them once, sorted by place.
 */
#include "shell/subsystem.h"

#include <algorithm>

namespace kovra::shell {

void FormList::add(int place, Create create) { m_items.push_back({place, std::move(create)}); }

void FormList::createAll(ui::FormOwner& owner)
{
    std::stable_sort(m_items.begin(), m_items.end(), [](const Item& a, const Item& b) { return a.place < b.place; });
    // A creator must not call add on this list: growing the vector would invalidate the running
    // loop.
    for (const Item& item : m_items)
        item.create(owner);
    // Emptied so that a second call does not create the same windows again.
    m_items.clear();
}

} // namespace kovra::shell
