#pragma once
// What every renderer needs besides the request: the state (read under the
// shared lock), where the service lives, and the faults in force.

#include "Random.h"
#include "State.h"

#include <cstdint>
#include <string>

namespace forumsim {

struct PageContext {
    const State& st;
    const std::string& base;  // http://127.0.0.1:PORT, every host role
    const std::string& nl;    // line break of the page templates
    const char* charset = "UTF-8";  // what the page says it is written in
    const AccountData* viewer = nullptr;
    uint64_t requestSeq = 0;
    int64_t now = 0;  // the service's clock, seconds since 1970
    double malformedShare = 0.0;
    int malformed = 0;  // records cut in this answer

    // Whether this entry's record is cut in this answer; counts the cuts.
    bool CutRecord(uint64_t itemId) {
        if (malformedShare <= 0.0)
            return false;
        bool cut = UnitFromHash(Hash64(st.seed ^ 0xBAD, requestSeq, itemId)) < malformedShare;
        malformed += cut ? 1 : 0;
        return cut;
    }
    const UserData* Viewer() const { return viewer ? &st.users[viewer->user] : nullptr; }
};

// A JSON text cut in the middle, so that it no longer parses.
inline std::string CutJson(const std::string& json) { return json.substr(0, json.size() / 2); }

}  // namespace forumsim
