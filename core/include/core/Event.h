#pragma once
// Typed multicast events: every hook of the program is one of these.
//
// Header-only on purpose: the application and every plug-in compile
// AddListener themselves, so all of them must agree on one layout.

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <utility>

class EventBase {
public:
    EventBase() = default;
    EventBase(const EventBase&) = delete;
    EventBase& operator=(const EventBase&) = delete;
    virtual ~EventBase() = default;

    // Removing an id that is not present changes nothing.
    virtual void DeleteListener(int id) = 0;
    // Removes every listener added with this module handle (the plug-in's
    // dlopen handle; null stands for the core's and the application's own).
    virtual void DeleteListenersOf(void* module) = 0;
};

// Compare is std::less<int> (listeners run in the order they were added) or
// std::greater<int> (the last added runs first).
template <class Compare, class... Args>
class Event : public EventBase {
public:
    using Listener = std::function<void(Args...)>;

    struct ListenerEntry {
        Listener listener;
        void* module = nullptr;
    };
    using ListenerMap = std::map<int, ListenerEntry, Compare>;

    Event() : m_listeners(std::make_shared<const ListenerMap>()) {}

    // Ids only grow, so an id never names a later listener by mistake.
    int AddListener(Listener listener, void* module = nullptr)
    {
        std::shared_ptr<const ListenerMap> old;
        std::lock_guard<std::mutex> lock(m_lock);
        auto listeners = std::make_shared<ListenerMap>(*m_listeners);
        const int id = m_nextId++;
        listeners->emplace(id, ListenerEntry{std::move(listener), module});
        old = std::exchange(m_listeners, std::move(listeners));
        return id;
    }

    void DeleteListener(int id) override
    {
        Remove([id](const auto& item) { return item.first == id; });
    }

    void DeleteListenersOf(void* module) override
    {
        Remove([module](const auto& item) { return item.second.module == module; });
    }

    // Calls every listener in map order; references pass through, so each
    // listener sees what the earlier ones wrote. Listeners may be added or
    // removed meanwhile on other threads: a call works on the listener map
    // as it stood when the call began, and never holds the lock while a
    // listener runs (a listener may add or remove listeners itself).
    void operator()(Args... args) const
    {
        std::shared_ptr<const ListenerMap> listeners;
        {
            std::lock_guard<std::mutex> lock(m_lock);
            listeners = m_listeners;
        }
        for (const auto& item : *listeners) {
            try {
                item.second.listener(args...);
            } catch (const std::bad_function_call&) {
                // That listener is skipped; any other error is the firing code's.
            }
        }
    }

private:
    template <class Predicate>
    void Remove(Predicate matches)
    {
        // Both maps die after the lock is released: destroying a listener runs
        // code of the module that made it, which might fire or change events.
        std::shared_ptr<ListenerMap> listeners;
        std::shared_ptr<const ListenerMap> old;
        std::lock_guard<std::mutex> lock(m_lock);
        listeners = std::make_shared<ListenerMap>(*m_listeners);
        if (std::erase_if(*listeners, matches) != 0)
            old = std::exchange(m_listeners, std::move(listeners));
    }

    mutable std::mutex m_lock;
    // Copied on every change and never changed in place, so a call can go
    // on reading the map it took while the event changes.
    std::shared_ptr<const ListenerMap> m_listeners;
    int m_nextId = 0;
};
