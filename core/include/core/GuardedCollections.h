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

// What both views do alike; Items is the owner's std::set or std::map.
template <class Items, class Key>
class GuardedCollection {
public:
    GuardedCollection(std::mutex& lock, Items& items) : m_lock(lock), m_items(items) {}
    GuardedCollection(const GuardedCollection&) = delete;
    GuardedCollection& operator=(const GuardedCollection&) = delete;

    bool Contains(const Key& key) const
    {
        std::lock_guard<std::mutex> lock(m_lock);
        return m_items.count(key) != 0;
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

protected:
    std::mutex& m_lock;
    Items& m_items;
};

template <class Key>
class GuardedSet : public GuardedCollection<std::set<Key>, Key> {
public:
    using Items = std::set<Key>;
    using GuardedCollection<Items, Key>::GuardedCollection;

    // True when the key was not there before: testing and inserting in one
    // step lets exactly one of several threads act on a new id.
    bool Insert(const Key& key)
    {
        std::lock_guard<std::mutex> lock(this->m_lock);
        return this->m_items.insert(key).second;
    }
};

template <class Key, class Value>
class GuardedMap : public GuardedCollection<std::map<Key, Value>, Key> {
public:
    using Items = std::map<Key, Value>;
    using GuardedCollection<Items, Key>::GuardedCollection;

    std::optional<Value> Find(const Key& key) const
    {
        std::lock_guard<std::mutex> lock(this->m_lock);
        const auto found = this->m_items.find(key);
        return found == this->m_items.end() ? std::nullopt : std::optional<Value>(found->second);
    }
    void Set(const Key& key, Value value)
    {
        std::lock_guard<std::mutex> lock(this->m_lock);
        this->m_items.insert_or_assign(key, std::move(value));
    }
    // Sets the value of a key already there; false (and nothing set) when
    // the key is missing.
    bool Replace(const Key& key, Value value)
    {
        std::lock_guard<std::mutex> lock(this->m_lock);
        const auto found = this->m_items.find(key);
        if (found == this->m_items.end())
            return false;
        found->second = std::move(value);
        return true;
    }
    // Runs change(Value&) on the entry of key, created as Value() when
    // missing, and returns what change returns, all under the lock: a
    // read-modify-write no other thread can split. change must be short and
    // must not touch this object's owner.
    template <class Change>
    auto Update(const Key& key, Change change)
    {
        std::lock_guard<std::mutex> lock(this->m_lock);
        return change(this->m_items[key]);
    }
};
