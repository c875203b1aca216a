#pragma once
// Which pages of the back office's member list the simulator was asked for.

#include <forumsim/Simulator.h>

#include <string>
#include <vector>

// In order since seq: the page numbers, "total" for a look at the page
// count (a request without a page number).
inline std::vector<std::string> MemberPagesRead(const forumsim::Simulator& sim, uint64_t seq)
{
    std::vector<std::string> pages;
    for (const forumsim::JournalEntry& entry : sim.Journal(seq)) {
        if (entry.endpoint != "web.members")
            continue;
        const size_t pn = entry.query.find("pn=");
        pages.push_back(pn == std::string::npos ? "total" : entry.query.substr(pn + 3));
    }
    return pages;
}
