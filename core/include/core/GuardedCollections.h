#pragma once
// Views of a set or a map that another object owns, every access made under
// that owner's one lock. They hand out copies, never references, so no
// caller can hold on to an element while another thread changes the
// collection.

#include <cstddef>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <utility>

template <class Key>
class GuardedSet {
public:
    using Items = std::set<Key>;

    GuardedSet(std::mutex& lock, Items& items) : m_lock(lock), m_items(items) {}
    GuardedSet(const GuardedSet&) = delete;
    GuardedSet& operator=(const GuardedSet&) = delete;

    bool Contains(const Key& key) const
    {
        std::lock_guard<std::mutex> lock(m_lock);
        return m_items.count(key) != 0;
    }
    // True when the key was not there before: testing and inserting in one
    // step lets exactly one of several threads act on a new id.
    bool Insert(const Key& key)
    {
        std::lock_guard<std::mutex> lock(m_lock);
        return m_items.insert(key).second;
    }
    bool Erase(const Key& key)
    {
        std::lock_guard<std::mutex> lock(m_lock);
        return m_items.erase(key) != 0;
    }
    void Clear()
    {
        Items old;
        std::lock_guard<std::mutex> lock(m_lock);
        old.swap(m_items);
    }
    std::size_t Size() const
    {
        std::lock_guard<std::mutex> lock(m_lock);
        return m_items.size();
    }
    Items Snapshot() const
    {
        std::lock_guard<std::mutex> lock(m_lock);
        return m_items;
    }
    void Assign(Items items)
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_items.swap(items);
    }

private:
    std::mutex& m_lock;
    Items& m_items;
};

template <class Key, class Value>
class GuardedMap {
public:
    using Items = std::map<Key, Value>;

    GuardedMap(std::mutex& lock, Items& items) : m_lock(lock), m_items(items) {}
    GuardedMap(const GuardedMap&) = delete;
    GuardedMap& operator=(const GuardedMap&) = delete;

    bool Contains(const Key& key) const
    {
        std::lock_guard<std::mutex> lock(m_lock);
        return m_items.count(key) != 0;
    }
    std::optional<Value> Find(const Key& key) const
    {
        std::lock_guard<std::mutex> lock(m_lock);
        const auto found = m_items.find(key);
        return found == m_items.end() ? std::nullopt : std::optional<Value>(found->second);
    }
    void Set(const Key& key, Value value)
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_items.insert_or_assign(key, std::move(value));
    }
    // Runs change(Value&) on the entry of key, created as Value() when
    // missing, and returns what change returns, all under the lock: a
    // read-modify-write no other thread can split. change must be short and
    // must not touch this object's owner.
    template <class Change>
    auto Update(const Key& key, Change change)
    {
        std::lock_guard<std::mutex> lock(m_lock);
        return change(m_items[key]);
    }
    bool Erase(const Key& key)
    {
        std::lock_guard<std::mutex> lock(m_lock);
        return m_items.erase(key) != 0;
    }
    void Clear()
    {
        Items old;
        std::lock_guard<std::mutex> lock(m_lock);
        old.swap(m_items);
    }
    std::size_t Size() const
    {
        std::lock_guard<std::mutex> lock(m_lock);
        return m_items.size();
    }
    Items Snapshot() const
    {
        std::lock_guard<std::mutex> lock(m_lock);
        return m_items;
    }
    void Assign(Items items)
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_items.swap(items);
    }

private:
    std::mutex& m_lock;
    Items& m_items;
};
