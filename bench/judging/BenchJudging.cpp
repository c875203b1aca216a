// Figure 1, judging: items per second through the core rule listeners for
// plans of 10, 100 and 1000 illegal rules, against a direct port's judge
// (every keyword a std::wregex) measured in the same run; and, for 1000
// plain keywords, the cost of judging an item against one QString::indexOf
// pass of a single keyword over the same text.

#include "JudgingCorpus.h"
#include "NaiveJudge.h"

#include <BenchReport.h>

#include <core/CoreEvents.h>
#include <core/CoreGlobals.h>
#include <core/KVNCoreConfig.h>

#include <helper/Encoding.h>

#include <iostream>
#include <map>
#include <memory>

using namespace judging;

namespace {

// MakeCorpus deals kinds in fives, so 600 items are 240 posts, 240 sub-posts and 120 threads.
constexpr size_t ITEMS = 600;
// The naive judge of 1000 rules takes a second per item of the longest
// kind; it reads every tenth item.
constexpr size_t NAIVE_1000_STRIDE = 10;
// The counts are the keys of Plans::moderator and illegalCounts and the suffixes of the benchmark
// names. The branches for 100 and 1000 and the text of the closing note spell them out again, so a
// change here has to be carried there.
const int RULE_COUNTS[] = {10, 100, 1000};

// Passes an item to the event for its kind; objectType must agree with the real type, because the
// casts are unchecked. The verdict depends on the plan in g_pKvnCoreConfig, which the caller sets
// first.
IllegalVerdict ThroughListeners(const TBObject& item)
{
    switch (item.objectType) {
    case TBObject::THREAD_OBJECT:
        return CheckIllegal(g_checkThreadIllegalEvent, static_cast<const ThreadInfo&>(item));
    case TBObject::POST_OBJECT:
        return CheckIllegal(g_checkPostIllegalEvent, static_cast<const PostInfo&>(item));
    default:
        return CheckIllegal(g_checkLzlIllegalEvent, static_cast<const LzlInfo&>(item));
    }
}

// The listeners' algorithm with every rule tried: what judging cost
// before the prefilter.
template <class Item>
int RuleByRule(CKVNCoreConfig& plan, const Item& item, int& pos, int& length)
{
    // Trusted rules come first, and a match ends the judging with −1, the same answer as when no
    // illegal rule matches. pos and length keep what that Match call left in them, and main
    // compares them as well.
    for (const CRule& rule : *plan.m_trustedRules) {
        if (rule.Match(item, pos, length))
            return -1;
    }
    // The first matching rule decides, so the order of the plan's rules is part of the answer. If
    // rules 4 and 9 both match, the result is 4.
    const std::vector<CIllegalRule>& rules = *plan.m_illegalRules;
    for (size_t i = 0; i < rules.size(); ++i) {
        if (rules[i].Match(item, pos, length))
            return int(i);
    }
    return -1;
}

// Picks the concrete type and hands over to the template above. With a ThreadInfo the template is
// an exact match and beats this overload, which would need a conversion to the base; that is why
// the calls below do not come back here.
int RuleByRule(CKVNCoreConfig& plan, const TBObject& item, int& pos, int& length)
{
    switch (item.objectType) {
    case TBObject::THREAD_OBJECT:
        return RuleByRule(plan, static_cast<const ThreadInfo&>(item), pos, length);
    case TBObject::POST_OBJECT:
        return RuleByRule(plan, static_cast<const PostInfo&>(item), pos, length);
    default:
        return RuleByRule(plan, static_cast<const LzlInfo&>(item), pos, length);
    }
}

// Owns the plans for the whole of main. The benchmarks hold raw pointers to them, so no plan may
// be replaced or released before runner.Run() returns.
struct Plans {
    std::map<int, std::unique_ptr<CKVNCoreConfig>> moderator;
    std::unique_ptr<CKVNCoreConfig> plain;
};

// One benchmark iteration is a pass over a whole list, so items must be the length of the list
// that benchmark reads. 600 items in 0.03 s give 20000 items/s.
double ItemsPerSecond(const bench::Runner& runner, const std::string& name, size_t items)
{
    return double(items) / runner.Seconds(name);
}

std::string Rate(double itemsPerSecond)
{
    return itemsPerSecond >= 1e4 ? bench::Format("%.0f items/s", itemsPerSecond)
                                 : bench::Format("%.1f items/s", itemsPerSecond);
}

}  // namespace

int main(int argc, char** argv)
{
    const bench::Options options = bench::Initialize(argc, argv);

    std::cerr << "building the corpus and the plans…\n";
    const Corpus corpus = MakeCorpus(42, ITEMS);
    // The conversion is done once, ahead of the timing, so the naive judge is charged for matching
    // alone. wide[i] stays the counterpart of corpus.items[i], which the check below relies on.
    std::vector<WideItem> wide;
    for (const TBObject* item : corpus.items)
        wide.push_back(Widen(*item));
    // Items 0, 10, 20 and so on: 60 of the 600.
    std::vector<WideItem> wideSubset;
    for (size_t i = 0; i < wide.size(); i += NAIVE_1000_STRIDE)
        wideSubset.push_back(wide[i]);
    size_t subsetCharacters = 0;
    for (size_t i = 0; i < corpus.items.size(); i += NAIVE_1000_STRIDE)
        subsetCharacters += size_t(corpus.contents[i].size());
    // A keyword that occurs in no text makes indexOf scan each one to its end; one that was found
    // would stop the scan early and make the yardstick look cheaper.
    const QString absent = AbsentKeyword(corpus);

    Plans plans;
    for (const int rules : RULE_COUNTS) {
        auto plan = std::make_unique<CKVNCoreConfig>("Plan");
        // The rule count doubles as the seed, so the three plans draw different words, yet each is
        // the same on the next run.
        FillPlan(*plan, corpus, rules, PlanMix::MODERATOR, uint64_t(rules));
        plans.moderator[rules] = std::move(plan);
    }
    plans.plain = std::make_unique<CKVNCoreConfig>("Plan");
    FillPlan(*plans.plain, corpus, 1000, PlanMix::PLAIN_KEYWORDS, 7);

    // Every judge must find the same items illegal; the listeners must
    // answer exactly as trying every rule does.
    std::map<int, std::unique_ptr<CNaiveJudge>> naive;
    std::map<int, size_t> illegalCounts;
    for (const auto& [rules, plan] : plans.moderator) {
        naive[rules] = std::make_unique<CNaiveJudge>(*plan);
        // The listeners judge by this global, so it must point at the plan whose rules RuleByRule
        // tries below.
        g_pKvnCoreConfig = plan.get();
        size_t illegal = 0;
        for (size_t i = 0; i < corpus.items.size(); ++i) {
            int pos = 0;
            int length = 0;
            const int expected = RuleByRule(*plan, *corpus.items[i], pos, length);
            const IllegalVerdict got = ThroughListeners(*corpus.items[i]);
            // Agreement covers the verdict, the place of the match and the rule. The rule is known
            // by its name at the end of the message; names are numbered without repeats, and a
            // message ending in 规则13 does not end in 规则3. Testing expected < 0 first keeps −1 from
            // being used as an index.
            const bool same = (expected >= 0) == (got.result == 1) && got.pos == pos && got.length == length &&
                              (expected < 0 || got.message.endsWith(HTMLEscape((*plan->m_illegalRules)[size_t(expected)].m_name)));
            if (!same) {
                std::cerr << "the listeners judged item " << i << " unlike every rule tried in order (R = " << rules
                          << ")\n";
                return 1;
            }
            illegal += expected >= 0 ? 1 : 0;
            // For 1000 rules this checks the same items that wideSubset holds. The naive judge has
            // to agree on legal or illegal; its rule index and position are not compared.
            if (rules < 1000 || i % NAIVE_1000_STRIDE == 0) {
                int naivePos = 0;
                int naiveLength = 0;
                if ((naive[rules]->Judge(wide[i], naivePos, naiveLength) >= 0) != (expected >= 0)) {
                    std::cerr << "the naive judge disagrees on item " << i << " (R = " << rules << ")\n";
                    return 1;
                }
            }
        }
        illegalCounts[rules] = illegal;
    }
    // The plan used for checking is taken out again; each listeners benchmark puts in its own plan
    // before its loop.
    g_pKvnCoreConfig = nullptr;

    for (const auto& [rules, plan] : plans.moderator) {
        // Plain pointers are taken because a lambda cannot portably capture the names of a
        // structured binding in C++17.
        CKVNCoreConfig* current = plan.get();
        const CNaiveJudge* judge = naive[rules].get();
        const std::vector<WideItem>* naiveItems = rules == 1000 ? &wideSubset : &wide;
        // An iteration judges the whole list, so its time has to be divided by that list's length.
        // The repetitions are capped at three, even if the options ask for more.
        bench::Configure(benchmark::RegisterBenchmark(("naive/" + std::to_string(rules)).c_str(),
                                                      [judge, naiveItems](benchmark::State& state) {
                                                          for (auto _ : state) {
                                                              for (const WideItem& item : *naiveItems) {
                                                                  int pos = 0;
                                                                  int length = 0;
                                                                  benchmark::DoNotOptimize(judge->Judge(item, pos, length));
                                                              }
                                                          }
                                                      }),
                         options, 0.5)
            ->Repetitions(std::min(options.repetitions, 3));
        // Same items and plan as the listeners benchmark, without the events and the prefilter, so
        // the two rates can be set side by side in the report.
        bench::Configure(benchmark::RegisterBenchmark(("rule_by_rule/" + std::to_string(rules)).c_str(),
                                                      [current, &corpus](benchmark::State& state) {
                                                          for (auto _ : state) {
                                                              for (const TBObject* item : corpus.items) {
                                                                  int pos = 0;
                                                                  int length = 0;
                                                                  benchmark::DoNotOptimize(
                                                                      RuleByRule(*current, *item, pos, length));
                                                              }
                                                          }
                                                      }),
                         options);
        bench::Configure(benchmark::RegisterBenchmark(("listeners/" + std::to_string(rules)).c_str(),
                                                      [current, &corpus](benchmark::State& state) {
                                                          // Setting the plan outside the loop keeps it out of
                                                          // the measured time.
                                                          g_pKvnCoreConfig = current;
                                                          for (auto _ : state) {
                                                              for (const TBObject* item : corpus.items)
                                                                  benchmark::DoNotOptimize(ThroughListeners(*item));
                                                          }
                                                          g_pKvnCoreConfig = nullptr;
                                                      }),
                         options);
    }
    CKVNCoreConfig* plain = plans.plain.get();
    bench::Configure(benchmark::RegisterBenchmark("listeners_plain/1000",
                                                  [plain, &corpus](benchmark::State& state) {
                                                      g_pKvnCoreConfig = plain;
                                                      for (auto _ : state) {
                                                          for (const TBObject* item : corpus.items)
                                                              benchmark::DoNotOptimize(ThroughListeners(*item));
                                                      }
                                                      g_pKvnCoreConfig = nullptr;
                                                  }),
                     options);
    // Reads the same contents, in the same number, as listeners_plain/1000 judges, so both times
    // can be divided by the same item count.
    bench::Configure(benchmark::RegisterBenchmark("indexof",
                                                  [&corpus, &absent](benchmark::State& state) {
                                                      for (auto _ : state) {
                                                          for (const QString& text : corpus.contents)
                                                              benchmark::DoNotOptimize(text.indexOf(absent));
                                                      }
                                                  }),
                     options);

    bench::Runner runner;
    runner.Run();

    bench::Report report("1. Judging");
    const size_t items = corpus.items.size();
    for (const int rules : RULE_COUNTS) {
        const std::string r = std::to_string(rules);
        // The naive pass for 1000 rules covers 60 items. Dividing 600 by its time would show a
        // rate ten times too high.
        const double base = ItemsPerSecond(runner, "naive/" + r, rules == 1000 ? wideSubset.size() : items);
        const double byRule = ItemsPerSecond(runner, "rule_by_rule/" + r, items);
        const double ours = ItemsPerSecond(runner, "listeners/" + r, items);
        bench::Figure figure;
        figure.name = "Judging, R = " + r + " (70 % plain, 20 % regex, 10 % level/floor/time)";
        figure.baseline = "naive `std::wregex` judge: " + Rate(base);
        figure.measured = Rate(ours) + " (rule by rule without prefilter: " + Rate(byRule) + ")";
        // A ratio of rates, so more is better: 20000 against 200 items/s gives 100.0×. The ratio
        // of the last figure divides times, and there less is better.
        figure.ratio = bench::Format("%.1f×", ours / base);
        if (rules == 100) {
            figure.target = "≥ 50×";
            figure.state = bench::Meets(ours / base >= 50.0);
        } else {
            figure.target = "—";
        }
        report.Add(figure);
    }
    {
        // Both passes go over the whole corpus, so dividing by its size gives the cost per item.
        // With 0.3 µs for indexOf and 1.2 µs for judging, the ratio is 4.0× and within the target.
        const double indexOf = runner.Seconds("indexof") / double(items);
        const double judged = runner.Seconds("listeners_plain/1000") / double(items);
        bench::Figure figure;
        figure.name = "Judging, R = 1000 plain keywords: cost per item";
        figure.baseline = "one `QString::indexOf` of a keyword: " + bench::Duration(indexOf);
        figure.measured = bench::Duration(judged);
        figure.ratio = bench::Format("%.1f×", judged / indexOf);
        figure.target = "≤ 10×";
        figure.state = bench::Meets(judged / indexOf <= 10.0);
        report.Add(figure);
    }
    report.Note(bench::Format(
        "Corpus: %zu items from forumsim's generator (seed 42): %zu posts, %zu sub-posts, %zu threads, %zu characters "
        "(50 to 5000 each, log-uniform); illegal items: %zu / %zu / %zu for R = 10 / 100 / 1000. The naive judge of "
        "R = 1000 reads every %zuth item (%zu characters). Each plan also holds two trusted rules. Before timing, the "
        "listeners' answers (result, rule, pos, length) were checked against every rule tried in order.",
        items, corpus.posts.size(), corpus.lzls.size(), corpus.threads.size(), corpus.characters, illegalCounts[10],
        illegalCounts[100], illegalCounts[1000], NAIVE_1000_STRIDE, subsetCharacters));
    return report.Finish(options);
}
