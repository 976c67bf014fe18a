#pragma once
// A list of subscribers that a lower part announces to without knowing who
// listens: higher subsystems subscribe when their parts are built.

#include <functional>
#include <vector>

namespace kovra::core {

template <class... Args>
class Signal {
public:
    using Slot = std::function<void(Args...)>;
    void subscribe(Slot slot) { m_slots.push_back(std::move(slot)); }
    void operator()(Args... args) const
    {
        for (const Slot& slot : m_slots)
            slot(args...);
    }
    bool empty() const { return m_slots.empty(); }

private:
    std::vector<Slot> m_slots;
};

} // namespace kovra::core
