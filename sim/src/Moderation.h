#pragma once
// Moderation as the service judges it: who may delete, ban and blacklist
// what, and the result code of each refusal. Runs under the exclusive state
// lock; the endpoints (ModerationRoutes.cpp) turn the results into answers.

#include "State.h"

#include <forumsim/Settings.h>

#include <cstdint>
#include <string>

namespace forumsim {

// Result codes of the service.
namespace codes {
inline constexpr const char* OK = "0";
inline constexpr const char* NO_RIGHT = "-1";        // not logged in, not a moderator, or a role too low
inline constexpr const char* BAD_TOKEN = "4";        // tbs does not belong to the login; bad client signature
inline constexpr const char* USER_UNKNOWN = "74";
inline constexpr const char* BAD_PARAMETER = "78";   // unknown forum or item, forum and item do not match
inline constexpr const char* TALL_THREAD = "871";
inline constexpr const char* GOOD_THREAD = "872";
inline constexpr const char* DELETED = "890";
inline constexpr const char* TOO_FAST = "4011";
}  // namespace codes

// The message the service gives with a code.
const char* CodeMessage(const std::string& code);

struct ModerationResult {
    std::string code;
    std::string detail;  // journaled
};

struct Moderator {
    State& st;
    AccountData* actor;  // the login of the request, or null
    int64_t now;         // seconds
    int64_t nowMs;
    const FaultSettings& limits;  // the deletion limits in force
    uint32_t tallThreadLimit;

    ModerationResult DeleteThread(uint64_t fid, const std::string& forumName, uint64_t tid, const std::string& tbs);
    // isSubPost: the request names a sub-post ("is_finf=1").
    ModerationResult DeletePost(uint64_t fid, const std::string& forumName, uint64_t tid, uint64_t pid, bool isSubPost,
                                const std::string& tbs);
    // pid 0: ban by name alone. forumName checked when not empty.
    ModerationResult Ban(uint64_t fid, const std::string& forumName, const std::string& tbs, const std::string& userName,
                         uint64_t pid, int days, const std::string& reason, bool client);
    ModerationResult Blacklist(const std::string& forumName, const std::string& tbs, uint64_t userId);

private:
    // Login, token and forum checks shared by every request; sets forum.
    bool Admit(uint64_t fid, const std::string& forumName, const std::string& tbs, int& forum, ModerationResult& result);
    ModerationResult DeleteWholeThread(uint32_t thread);
    // Whether the limits refuse a deletion now; TookDeletion then counts one
    // made.
    bool TooFast() const;
    void TookDeletion();
};

}  // namespace forumsim
