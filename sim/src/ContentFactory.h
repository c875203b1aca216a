#pragma once
// Bodies of generated threads, posts and sub-posts, shared by the seeding
// and the traffic generator.

#include "Random.h"
#include "State.h"

#include <forumsim/Records.h>

#include <string>
#include <vector>

namespace forumsim {

// The spam kinds in the mix the forum is flooded with. Sub-posts show no
// pictures, so picture spam is only made for threads and posts.
SpamKind PickSpamKind(Random& rng, bool allowPicture);

std::string MakeThreadTitle(Random& rng, SpamKind label);
// label None gives ordinary chatter; a spam label gives spam of that kind.
// allowLink: ordinary text may carry an outside link (never for level-1
// authors, whose links are the LowLevel spam). users: who a reply may mention.
std::vector<Piece> MakePostBody(Random& rng, SpamKind label, bool opening, bool allowLink,
                                const std::vector<UserData>& users);
// Picture spam is not made here (see PickSpamKind); it reads as LowLevel.
std::vector<Piece> MakeSubPostBody(Random& rng, SpamKind label, const std::vector<UserData>& users);

// The text pieces joined: what a keyword rule reads of an item, markup aside.
std::string PlainText(const std::vector<Piece>& content);

}  // namespace forumsim
