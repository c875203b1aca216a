#pragma once
// Builds the forums, users, accounts, threads, posts and sub-posts of a
// simulator from its seed.

#include "State.h"

#include <forumsim/Settings.h>

#include <vector>

namespace forumsim {

// Who writes what: the traffic generator draws its authors from here.
struct Population {
    std::vector<UserIndex> ordinary;
    std::vector<UserIndex> spammers;     // levels 1 to 3
    std::vector<UserIndex> lowSpammers;  // level 1, post outside links
};

// The seeded accounts, one per role, with fixed user names so that tests and
// the demo can name them.
inline constexpr const char* CHIEF_ACCOUNT = "森林守望者";
inline constexpr const char* JUNIOR_ACCOUNT = "小吧主阿青";
inline constexpr const char* VOICE_ACCOUNT = "语音小编丁丁";
inline constexpr const char* PICTURE_ACCOUNT = "图片小编可乐";
inline constexpr const char* ORDINARY_ACCOUNT = "路过的网友";

Population Seed(State& state, const SimulatorOptions& options);

}  // namespace forumsim
