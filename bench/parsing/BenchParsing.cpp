// Figure 2, parsing: processor time per answer of the readers, for the
// answers the live service really sent (web thread list, 30-floor post
// page, sub-post answer) and for forumsim's (a 30-floor web post page, the
// client API's thread list and post page). Each is compared with decoding
// the answer's bytes into text (the least any reader does), measured in the
// same run; and the real post page with ten times its floors shows how the
// cost grows with the page.

#include <BenchReport.h>

#include <forumlink/TiebaClawerClient.h>
#include <forumlink/TiebaClawerWeb.h>
#include <helper/HTTPHelper.h>
#include <helper/MD5.h>

#include <forumsim/Simulator.h>

#include <QFile>

#include <algorithm>
#include <functional>
#include <iostream>
#include <stdexcept>
#include <vector>

namespace {

// Throws when the file can't be opened, so a missing fixture ends the run instead of being timed
// as an empty answer. The folder is fixed at compile time.
QByteArray RealAnswer(const char* name)
{
    QFile file(QStringLiteral(KORVANE_SHARED_FIXTURES "/real/") + QLatin1String(name));
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error(std::string("missing shared fixture ") + name);
    return file.readAll();
}

// The real post page with its floors ten times over: every floor but the
// last is repeated nine more times in front of the last.
QByteArray TenfoldPostPage(const QByteArray& page)
{
    // The closing quote is left out so that floors whose class attribute goes on with further
    // names are found too.
    const QByteArray marker = "<div class=\"l_post";
    const qsizetype first = page.indexOf(marker);
    const qsizetype last = page.lastIndexOf(marker);
    // Equal positions mean a single floor, which leaves nothing in front of the last one to
    // repeat.
    if (first < 0 || last <= first)
        throw std::runtime_error("the real post page has no floors");
    // Runs from the first floor up to the start of the last. The last is left out because no
    // marker tells where it ends and the rest of the page begins.
    const QByteArray floors = page.mid(first, last - first);
    QByteArray tenfold = page.left(last);
    // page.left(last) already holds these floors once, so nine more copies make ten: for 30
    // floors, 29 × 10 + 1 = 291.
    for (int i = 0; i < 9; ++i)
        tenfold += floors;
    tenfold += page.mid(last);
    return tenfold;
}

// A client API form as the client reader signs it.
QString Signed(const QString& form)
{
    // The signature covers the fields run together without separators: "a=1&b=2" is hashed as
    // "a=1b=2" plus the fixed suffix. Fields are taken in the order given and not sorted here, so
    // callers write them in the order to be signed. The form itself is sent with its separators.
    QString signing = form;
    signing.remove(QLatin1Char('&'));
    return form + QStringLiteral("&sign=") + GetMD5_UTF8(signing + QStringLiteral("tiebaclient!!!"));
}

struct ForumsimAnswers {
    QByteArray webPostPage;
    QByteArray clientThreadList;
    QByteArray clientPostPage;
    QString tid;
};

// Runs the simulator inside this process just long enough to copy three answers out of it. It is
// stopped before returning, and so before any benchmark starts.
ForumsimAnswers FetchForumsimAnswers()
{
    forumsim::SimulatorOptions options;
    options.forums = {{"基准吧", 300}};
    forumsim::Simulator sim(options);
    sim.Start();
    // The thread of a thousand replies has full pages of 30 floors.
    std::vector<forumsim::ThreadRecord> threads = sim.Threads();
    // The iterator points into threads, which is why the list is held in a local vector. It is
    // dereferenced without a check, so the forum must have at least one thread; on a tie the first
    // one wins.
    const auto longest = std::max_element(threads.begin(), threads.end(),
                                          [](const auto& a, const auto& b) { return a.replyNum < b.replyNum; });
    ForumsimAnswers answers;
    answers.tid = QString::number(longest->tid);
    const QString base = QString::fromStdString(sim.BaseUrl());
    // The helper returns text, which is turned back into UTF-8 so that the decoding baseline has
    // bytes to work on, as with the fixtures.
    answers.webPostPage = HTTPGet(base + QStringLiteral("/p/") + answers.tid).toUtf8();
    answers.clientThreadList = HTTPPost(base + QStringLiteral("/c/f/frs/page"),
                                        Signed(QStringLiteral("_client_type=2&_client_version=5.7.0&from=tieba&kw=基准吧"
                                                              "&net_type=1&pn=1&q_type=2&rn=50&st_type=tb_forumlist"
                                                              "&with_group=0")))
                                   .toUtf8();
    // Asks for the same thread as the web post page, so both readers are measured on one thread's
    // first page.
    answers.clientPostPage = HTTPPost(base + QStringLiteral("/c/f/pb/page"),
                                      Signed(QStringLiteral("_client_type=2&_client_version=7.0.0&back=0&floor_rn=3"
                                                            "&from=tieba&kz=") +
                                             answers.tid +
                                             QStringLiteral("&mark=0&net_type=1&pn=1&rn=30&st_type=tb_bookmarklist"
                                                            "&with_floor=1")))
                                 .toUtf8();
    sim.Stop();
    return answers;
}

struct Answer {
    std::string name;       // benchmark name
    std::string title;      // in the report
    QByteArray bytes;
    // Left empty when the list is built and filled from bytes before the first parse, which keeps
    // decoding out of the parsing time.
    QString text;
    // Parses text and returns how many items it read.
    std::function<size_t(const QString&)> parse;
};

// The vector is new on every call, so the count covers this page alone, and the time measured
// includes building and freeing the posts.
size_t WebPosts(const QString& tid, const QString& page)
{
    std::vector<PostInfo> posts;
    AdditionalThreadInfo addition;
    TiebaClawerWeb::GetInstance().GetPosts(tid, QStringLiteral("1"), page, posts, &addition);
    return posts.size();
}

}  // namespace

// Collects all answers, tries each reader once, registers two benchmarks per answer, runs them
// together and then builds the report from their times. Times are looked up by benchmark name, so
// the names used for registering and reporting must stay the same.
int main(int argc, char** argv)
{
    const bench::Options options = bench::Initialize(argc, argv);

    const QByteArray realPostPage = RealAnswer("postpage-1.html");
    const QString realPostPageText = QString::fromUtf8(realPostPage);
    // The sub-post reader needs the posts of the page its answer belongs to. Its lambda holds this
    // vector by reference, so it must stay alive and unchanged until the benchmarks have run.
    std::vector<PostInfo> realPosts;
    TiebaClawerWeb::GetInstance().GetPosts(QStringLiteral("3922635509"), QStringLiteral("1"), realPostPageText,
                                           realPosts);
    std::cerr << "reading forumsim's answers…\n";
    const ForumsimAnswers forumsim = FetchForumsimAnswers();

    // The order matters for the first entries: the growth figure at the end takes the real post
    // page from index 1 and its tenfold copy from index 2.
    std::vector<Answer> answers;
    answers.push_back({"real_thread_list", "Web thread list (real, 50 threads)", RealAnswer("threadlist-1.html"), {},
                       [](const QString& page) {
                           std::vector<ThreadInfo> threads;
                           TiebaClawerWeb::ParseThreadList(page, threads);
                           return threads.size();
                       }});
    answers.push_back({"real_post_page", "Web post page (real, 30 floors)", realPostPage, {},
                       [](const QString& page) { return WebPosts(QStringLiteral("3922635509"), page); }});
    answers.push_back({"real_post_page_x10", "Web post page (real, its floors ten times over: 291)",
                       TenfoldPostPage(realPostPage), {},
                       [](const QString& page) { return WebPosts(QStringLiteral("3922635509"), page); }});
    answers.push_back({"real_total_comment", "Sub-post answer, totalComment (real)", RealAnswer("totalcomment-1.json"),
                       {}, [&realPosts](const QString& answer) {
                           std::vector<LzlInfo> lzls;
                           TiebaClawerWeb::ParseLzls(answer, QStringLiteral("3922635509"), realPosts, lzls);
                           return lzls.size();
                       }});
    // The thread id is copied into the lambda, so this entry doesn't depend on the forumsim
    // struct.
    answers.push_back({"forumsim_post_page", "Web post page (forumsim, 30 floors)", forumsim.webPostPage, {},
                       [tid = forumsim.tid](const QString& page) { return WebPosts(tid, page); }});
    answers.push_back({"forumsim_client_thread_list", "Client thread list (forumsim, 50 threads)",
                       forumsim.clientThreadList, {}, [](const QString& answer) {
                           std::vector<ThreadInfo> threads;
                           TiebaClawerClient::ParseThreadList(answer, threads);
                           return threads.size();
                       }});
    answers.push_back({"forumsim_client_post_page", "Client post page (forumsim, 30 floors)", forumsim.clientPostPage,
                       {}, [tid = forumsim.tid](const QString& answer) {
                           std::vector<PostInfo> posts;
                           std::vector<LzlInfo> lzls;
                           TiebaClawerClient::GetInstance().GetPosts(QString(), tid, QStringLiteral("1"), answer, posts,
                                                                     lzls);
                           // One client answer yields posts and sub-posts together, so both count
                           // as items read.
                           return posts.size() + lzls.size();
                       }});

    // Runs parallel to answers: items[i] is the count read from answers[i].
    std::vector<size_t> items;
    for (Answer& answer : answers) {
        answer.text = QString::fromUtf8(answer.bytes);
        items.push_back(answer.parse(answer.text));
        // A reader that finds nothing would finish quickly and look like a good result, so the run
        // stops before anything is timed.
        if (items.back() == 0) {
            std::cerr << answer.name << ": the reader read nothing\n";
            return 1;
        }
        // The benchmarks run after this loop and keep this pointer, so answers must not grow or be
        // moved from here on; a reallocation would leave it dangling.
        const Answer* a = &answer;
        bench::Configure(benchmark::RegisterBenchmark(("parse/" + answer.name).c_str(),
                                                      [a](benchmark::State& state) {
                                                          // DoNotOptimize keeps the compiler from dropping a
                                                          // call whose result is otherwise unused.
                                                          for (auto _ : state)
                                                              benchmark::DoNotOptimize(a->parse(a->text));
                                                      }),
                         options);
        bench::Configure(benchmark::RegisterBenchmark(("decode/" + answer.name).c_str(),
                                                      [a](benchmark::State& state) {
                                                          for (auto _ : state)
                                                              benchmark::DoNotOptimize(QString::fromUtf8(a->bytes));
                                                      }),
                         options);
    }
    // One core: the readers run on the scan's workers, one answer each.
    bench::Runner runner;
    // Everything registered above is timed here; the Seconds calls below depend on it having
    // finished.
    runner.Run();

    bench::Report report("2. Parsing");
    for (size_t i = 0; i < answers.size(); ++i) {
        const Answer& answer = answers[i];
        const double parse = runner.Seconds("parse/" + answer.name);
        const double decode = runner.Seconds("decode/" + answer.name);
        bench::Figure figure;
        figure.name = bench::Format("%s, %.0f KB, %zu items read", answer.title.c_str(), double(answer.bytes.size()) / 1e3,
                                    items[i]);
        figure.baseline = "decoding its bytes: " + bench::Duration(decode);
        figure.measured = bench::Duration(parse);
        // Parsing in 2 ms what decodes in 0.1 ms would show as 20.0×.
        figure.ratio = bench::Format("%.1f×", parse / decode);
        // Only the real post page has a target to meet; the other answers are reported without a
        // verdict.
        if (answer.name == "real_post_page") {
            figure.target = "< 2 ms";
            figure.state = bench::Meets(parse < 2e-3);
        } else {
            figure.target = "—";
        }
        report.Add(figure);
    }
    {
        const double one = runner.Seconds("parse/real_post_page");
        const double ten = runner.Seconds("parse/real_post_page_x10");
        // Uses the counts the reader returned, not the markers in the page: 291 posts against 30
        // give 9.7.
        const double floors = double(items[2]) / double(items[1]);
        const double bytes = double(answers[2].bytes.size()) / double(answers[1].bytes.size());
        bench::Figure figure;
        figure.name = bench::Format("Post page with %.1f× the floors (%zu instead of %zu; %.1f× the bytes)", floors,
                                    items[2], items[1], bytes);
        figure.baseline = "the real page: " + bench::Duration(one);
        figure.measured = bench::Duration(ten);
        figure.ratio = bench::Format("%.1f× the time (%.2f× the time per floor)", ten / one, ten / one / floors);
        figure.target = "≈ 10× the page costs ≤ ≈ 10× the time (per floor ≤ 1.1×)";
        // Dividing by the floor ratio leaves the growth in cost per floor. At 9.7 times the
        // floors, 10 times the time is about 1.03 and meets the limit, while 11 times is about
        // 1.13 and does not.
        figure.state = bench::Meets(ten / one / floors <= 1.1);
        report.Add(figure);
    }
    report.Note("Processor time of one thread; every answer is parsed from text already in memory (the web post "
                "page without fetching its sub-posts). Decoding is `QString::fromUtf8` of the answer's bytes. The "
                "larger post page repeats the real page's floors; its head and scripts stay as they were, so its "
                "bytes grow less than its floors, and its cost is compared per floor.");
    return report.Finish(options);
}
