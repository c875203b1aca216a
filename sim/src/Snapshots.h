/*
 * Declares the builders that copy parts of State into public records. Users, forums, threads and
 * posts are named by their positions in the state's vectors, not by public ids, so an id is first
 * resolved through State's lookups.
 */
#pragma once
// Copies of the state as public records (taken under the state lock).

#include "State.h"

#include <forumsim/Records.h>

#include <string>
#include <vector>

namespace forumsim {

UserRecord MakeUserRecord(const State& st, const std::string& base, UserIndex user, int forum);
AccountRecord MakeAccountRecord(const State& st, const AccountData& account);
ForumRecord MakeForumRecord(const State& st, int forum);
ThreadRecord MakeThreadRecord(const State& st, uint32_t thread);
PostRecord MakePostRecord(const State& st, const std::string& base, uint32_t thread, uint32_t post);
SubPostRecord MakeSubPostRecord(const State& st, const std::string& base, uint32_t thread, uint32_t post, uint32_t sub);
std::vector<LabeledItem> MakeLabels(const State& st, bool spamOnly);
std::vector<SpamLifetime> MakeLifetimes(const State& st);

}  // namespace forumsim
