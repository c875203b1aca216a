#include "FloorPages.h"

namespace forumsim {

FloorPage ReadFloorPage(const State& st, uint64_t tid, uint64_t pid, int64_t pn) {
    FloorPage page;
    ItemRef ref;
    if (!st.FindPost(pid, ref) || ref.sub >= 0)
        return page;
    const ThreadData& thread = st.threads[ref.thread];
    const PostData& post = thread.posts[ref.post];
    if (thread.id != tid || thread.deleted || post.deleted)
        return page;
    page.thread = &thread;
    page.post = &post;
    page.total = post.liveSubPosts;
    page.pages = static_cast<uint32_t>((page.total + SUBPOSTS_PER_PAGE - 1) / SUBPOSTS_PER_PAGE);
    const uint64_t first = static_cast<uint64_t>(pn < 1 ? 0 : pn - 1) * SUBPOSTS_PER_PAGE;
    uint64_t live = 0;
    for (const SubPostData& sub : post.subPosts) {
        if (sub.deleted)
            continue;
        if (live >= first && page.subPosts.size() < SUBPOSTS_PER_PAGE)
            page.subPosts.push_back(&sub);
        ++live;
    }
    return page;
}

}  // namespace forumsim
