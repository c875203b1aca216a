#pragma once
// Listeners added for as long as their owner lives. Remove them only once
// nothing fires the events any more: a firing already under way may still
// call a listener just removed.

#include <functional>
#include <utility>
#include <vector>

class CSubscriptions {
public:
    CSubscriptions() = default;
    CSubscriptions(const CSubscriptions&) = delete;
    CSubscriptions& operator=(const CSubscriptions&) = delete;
    ~CSubscriptions() { Clear(); }

    template <class EventType, class Listener>
    void Add(EventType& event, Listener listener)
    {
        const int id = event.AddListener(std::move(listener));
        m_removers.push_back([&event, id] { event.DeleteListener(id); });
    }

    void Clear()
    {
        for (auto remove = m_removers.rbegin(); remove != m_removers.rend(); ++remove)
            (*remove)();
        m_removers.clear();
    }

private:
    std::vector<std::function<void()>> m_removers;
};
