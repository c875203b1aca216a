#pragma once
// What the judging benchmark judges: forum items written by forumsim's text
// generator, and plans of illegal rules shaped like a moderator's.
//
// Items are posts, sub-posts and threads of 50 to 5000 characters (spread
// evenly on a log scale), made of the seeded forum's ordinary HTML; about
// one in sixteen carries one of its spam posts. Synthesized keywords and
// patterns never occur in the ordinary text, so a clean item is judged
// against every rule, the case that costs most.

#include <forumlink/TBObject.h>

#include <QString>

#include <cstdint>
#include <string>
#include <vector>

class CKVNCoreConfig;

namespace judging {

struct Corpus {
    std::vector<ThreadInfo> threads;
    std::vector<PostInfo> posts;
    std::vector<LzlInfo> lzls;
    // Every item once, in the order they are judged.
    std::vector<const TBObject*> items;
    // The text of each item a single keyword search reads (GetContent()).
    std::vector<QString> contents;
    size_t characters = 0;

    // What the forum's spam is made of.
    std::vector<QString> spamKeywords;
    std::vector<QString> spamPatterns;
    // All ordinary text, to keep synthesized keywords out of it.
    QString ordinaryText;
    // Characters of the ordinary text with their weights, to write keywords with.
    std::vector<QChar> characterPool;
};

Corpus MakeCorpus(uint64_t seed, size_t itemCount);

enum class PlanMix {
    // 70 % plain keywords over every text range, 20 % regular expressions,
    // 10 % level, floor and time conditions.
    MODERATOR,
    // Plain keywords only.
    PLAIN_KEYWORDS,
};

// Replaces plan's rule lists: illegalRules illegal rules and two trusted ones.
void FillPlan(CKVNCoreConfig& plan, const Corpus& corpus, int illegalRules, PlanMix mix, uint64_t seed);

// A CJK keyword found in no item, for the single-keyword search.
QString AbsentKeyword(const Corpus& corpus);

}  // namespace judging
