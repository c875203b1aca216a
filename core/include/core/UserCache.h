#pragma once
// Per-account memory of what the engine has seen and done, saved as the
// account's "cache.xml".
//
// The scan workers, the operation and confirmation threads, the window
// thread and plug-ins use the cache at once, so every collection is reached
// through a guarded view that takes the cache's one lock for each access.
// A load holds that lock from OnChange to PostChange (the framework parses
// the file before OnChange); a save copies the collections under the lock
// and writes the copy without it, so the engines never wait for the disk.

#include <core/GuardedCollections.h>

#include <helper/ConfigBase.h>
#include <helper/OptionContainers.h>

#include <QString>

#include <cstdint>
#include <map>
#include <mutex>
#include <set>

class CUserCache : public CConfigBase {
private:
    // Declared first: the views below refer to them.
    mutable std::mutex m_lock;
    COption<std::set<int64_t>> m_ignoredTIDOption;
    COption<std::set<int64_t>> m_ignoredPIDOption;
    COption<std::set<int64_t>> m_ignoredLZLIDOption;
    COption<std::map<int64_t, int>> m_replyOption;
    COption<std::map<int64_t, QString>> m_lastAuthorOption;
    COption<std::map<QString, int>> m_trigCountOption;
    COption<std::set<QString>> m_bannedUserOption;
    COption<std::set<QString>> m_defriendedUserOption;
    COption<std::map<int64_t, int>> m_lzlCountOption;
    std::set<int64_t> m_handledTIDItems;
    std::set<int64_t> m_handledPIDItems;
    std::set<int64_t> m_handledLZLIDItems;
    std::set<int64_t> m_deletedTIDItems;

public:
    CUserCache();
    CUserCache(const CUserCache& other);
    CUserCache& operator=(const CUserCache&) = delete;
    ~CUserCache() override;

    bool Save(const QString& path) const override;
    void OnChange() override;
    // Seeds the m_handled* sets from the ignore sets and empties
    // m_deletedTID, so that after every load the engine skips exactly what
    // the user chose to ignore.
    void PostChange() override;

    // Saved. Ids are the decimal ids of the forum objects as 64-bit numbers,
    // author names their authorName.
    // Items the user declined in the confirmation.
    GuardedSet<int64_t> m_ignoredTID;
    GuardedSet<int64_t> m_ignoredPID;
    GuardedSet<int64_t> m_ignoredLZLID;
    // Thread id → reply count / last replier when its posts were last scanned.
    GuardedMap<int64_t, int> m_reply;
    GuardedMap<int64_t, QString> m_lastAuthor;
    // Author → operations the author has triggered.
    GuardedMap<QString, int> m_trigCount;
    GuardedSet<QString> m_bannedUser;
    GuardedSet<QString> m_defriendedUser;
    // Post id → how many of its sub-posts were judged, for floors with more
    // than the post page's sub-post answer lists: their later pages are
    // read only as far as they are new. Files written before it lack the
    // element and read as empty.
    GuardedMap<int64_t, int> m_lzlCount;

    // Not saved. Items the scan must not judge again: the ignored ones as of
    // the last load plus every item queued for an operation since.
    GuardedSet<int64_t> m_handledTID;
    GuardedSet<int64_t> m_handledPID;
    GuardedSet<int64_t> m_handledLZLID;
    // Threads deleted since the last load; the scan workers skip them.
    GuardedSet<int64_t> m_deletedTID;

private:
    struct PersistentOnly {};
    // A copy of the saved collections alone, taken under other's lock.
    CUserCache(const CUserCache& other, PersistentOnly);
    void CopyPersistent(const CUserCache& other);
};
