#pragma once
// The words the seeded forum is written in: ordinary chatter, user names and
// the spam the moderators fight. Ordinary text never holds a spam keyword
// nor matches a spam pattern, so the ground-truth labels stay exact.

#include "Random.h"

#include <forumsim/Records.h>

#include <string>
#include <vector>

namespace forumsim {

std::string MakeTitle(Random& rng);
std::string MakeSentence(Random& rng);
// A user name unique for the index, and a nickname (sometimes with emoji).
std::string MakeUserName(Random& rng, size_t index);
std::string MakeNickname(Random& rng, const std::string& name);
std::string MakeSignature(Random& rng);

const std::vector<std::string>& SpamKeywords();
const std::vector<std::string>& SpamPatterns();
// Spam text of one kind (Keyword, Regex or LowLevel); LowLevel text is
// harmless words, the outside link is added by the caller.
std::string MakeSpamText(Random& rng, SpamKind kind);
std::string MakeSpamLink(Random& rng);

}  // namespace forumsim
