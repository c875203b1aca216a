#pragma once
// The per-account cache of a forum watched for months, and the way a direct
// port would read and write its file: the whole document as a tinyxml2 tree.

#include <QString>

#include <cstddef>
#include <cstdint>
#include <map>

class CUserCache;

namespace cache_bench {

struct CacheSize {
    size_t replies = 1000000;      // Reply and LastAuthor entries
    size_t triggers = 100000;      // TrigCount entries
    size_t ignored = 10000;        // each of IgnoredTID, IgnoredPID, IgnoredLZLID
    size_t banned = 5000;          // BannedUser and DefriendedUser
};

// Fills cache with entries like the program's: thread ids as the service
// numbers them, Chinese and Latin user names.
void FillCache(CUserCache& cache, const CacheSize& size);

// The direct port's collections and file reading and writing.
struct TreeCache {
    std::map<int64_t, int> reply;
    std::map<int64_t, QString> lastAuthor;
    std::map<QString, int> trigCount;
    size_t otherEntries = 0;
};
bool LoadTree(const QString& path, TreeCache& cache);
bool SaveTree(const QString& path, const TreeCache& cache);

}  // namespace cache_bench
