#pragma once
// The sub-posts of one floor, ten a page, oldest first: what the web
// host's sub-post page and the client's floor request both serve.

#include "State.h"

#include <cstdint>
#include <vector>

namespace forumsim {

// The sub-post answer of a post page and each floor page list this many.
inline constexpr size_t SUBPOSTS_PER_PAGE = 10;

struct FloorPage {
    const ThreadData* thread = nullptr;  // null: no such live floor
    const PostData* post = nullptr;
    std::vector<const SubPostData*> subPosts;  // this page's, oldest first
    uint32_t total = 0;                        // live sub-posts of the floor
    uint32_t pages = 0;
};

// Page pn (1: the oldest ten) of floor pid of thread tid.
FloorPage ReadFloorPage(const State& st, uint64_t tid, uint64_t pid, int64_t pn);

}  // namespace forumsim
