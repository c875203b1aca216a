/*
 * Keeps the lists and counters the program remembers about threads, posts and users, all behind
 * one lock. Eight of them are options of the configuration base; the handled and deleted sets live
 * in memory only. OnChange takes the lock and PostChange releases it, so the two must be called as
 * a pair. Save writes from a copy, so the lock is held only while copying.
 */
#include <core/UserCache.h>

CUserCache::CUserCache()
    : CConfigBase("Cache"),
      m_ignoredTIDOption("IgnoredTID", {}),
      m_ignoredPIDOption("IgnoredPID", {}),
      m_ignoredLZLIDOption("IgnoredLZLID", {}),
      m_replyOption("Reply", {}),
      m_lastAuthorOption("LastAuthor", {}),
      m_trigCountOption("TrigCount", {}),
      m_bannedUserOption("BannedUser", {}),
      m_defriendedUserOption("DefriendedUser", {}),
      m_ignoredTID(m_lock, m_ignoredTIDOption.m_value),
      m_ignoredPID(m_lock, m_ignoredPIDOption.m_value),
      m_ignoredLZLID(m_lock, m_ignoredLZLIDOption.m_value),
      m_reply(m_lock, m_replyOption.m_value),
      m_lastAuthor(m_lock, m_lastAuthorOption.m_value),
      m_trigCount(m_lock, m_trigCountOption.m_value),
      m_bannedUser(m_lock, m_bannedUserOption.m_value),
      m_defriendedUser(m_lock, m_defriendedUserOption.m_value),
      m_handledTID(m_lock, m_handledTIDItems),
      m_handledPID(m_lock, m_handledPIDItems),
      m_handledLZLID(m_lock, m_handledLZLIDItems),
      m_deletedTID(m_lock, m_deletedTIDItems)
{
    m_options = {
        &m_ignoredTIDOption,
        &m_ignoredPIDOption,
        &m_ignoredLZLIDOption,
        &m_replyOption,
        &m_lastAuthorOption,
        &m_trigCountOption,
        &m_bannedUserOption,
        &m_defriendedUserOption,
    };
    // A forum watched for years leaves a cache of hundreds of megabytes.
    m_maxFileBytes = size_t(2) << 30;
}

// Starts from the default constructor so that the members built on m_lock get this object's own
// lock and data, not those of other. Only other is locked, as nobody else can reach the new object
// yet.
CUserCache::CUserCache(const CUserCache& other) : CUserCache()
{
    std::lock_guard<std::mutex> lock(other.m_lock);
    CopyPersistent(other);
    m_handledTIDItems = other.m_handledTIDItems;
    m_handledPIDItems = other.m_handledPIDItems;
    m_handledLZLIDItems = other.m_handledLZLIDItems;
    m_deletedTIDItems = other.m_deletedTIDItems;
}

// The tag selects a copy without the handled and deleted sets, which a saved file has no option
// for.
CUserCache::CUserCache(const CUserCache& other, PersistentOnly) : CUserCache()
{
    std::lock_guard<std::mutex> lock(other.m_lock);
    CopyPersistent(other);
}

CUserCache::~CUserCache() = default;

// The caller must already hold other.m_lock; a std::mutex cannot be taken twice by one thread, so
// it is not locked here.
void CUserCache::CopyPersistent(const CUserCache& other)
{
    m_ignoredTIDOption = other.m_ignoredTIDOption;
    m_ignoredPIDOption = other.m_ignoredPIDOption;
    m_ignoredLZLIDOption = other.m_ignoredLZLIDOption;
    m_replyOption = other.m_replyOption;
    m_lastAuthorOption = other.m_lastAuthorOption;
    m_trigCountOption = other.m_trigCountOption;
    m_bannedUserOption = other.m_bannedUserOption;
    m_defriendedUserOption = other.m_defriendedUserOption;
}

bool CUserCache::Save(const QString& path) const
{
    // The snapshot has not loaded anything: a cache file this object could
    // not read is kept aside here, or the snapshot would overwrite it.
    if (!KeepUnreadFile(path))
        return false;
    // Writing a large cache takes a while; the engines go on meanwhile.
    const CUserCache snapshot(*this, PersistentOnly{});
    // The base class is named on purpose: a plain Save would come back to this method and take
    // snapshots without end.
    return snapshot.CConfigBase::Save(path);
}

void CUserCache::OnChange()
{
    // Stays locked after returning, until PostChange; the same thread must not take m_lock in
    // between.
    m_lock.lock();
}

void CUserCache::PostChange()
{
    // What is ignored counts as handled from the start. Ids handled earlier but not on the ignored
    // lists are dropped by these assignments.
    m_handledTIDItems = *m_ignoredTIDOption;
    m_handledPIDItems = *m_ignoredPIDOption;
    m_handledLZLIDItems = *m_ignoredLZLIDOption;
    m_deletedTIDItems.clear();
    // Comes last, so no other thread sees new options beside old handled sets.
    m_lock.unlock();
}
