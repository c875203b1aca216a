// The seeded state: the same for the same seed, its spam labels true to
// the published spam profile, its pictures real images, and items added on
// demand or by the traffic generator showing up in the pages.

#include "SimTestSupport.h"

#include <gtest/gtest.h>

#include <QRegularExpression>
#include <QString>

#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include <chrono>
#include <set>
#include <thread>

using namespace forumsim;
using namespace simtest;

namespace {

// Wraps the bytes as a one-row matrix without copying them; the const_cast is there because the
// constructor takes a non-const pointer. The bytes must outlive the call, not the result. Data
// that is no image gives an empty matrix, which callers test for. IMREAD_COLOR gives three
// channels throughout, so any two results can be compared.
cv::Mat Decode(const std::string& bytes) {
    return cv::imdecode(cv::Mat(1, static_cast<int>(bytes.size()), CV_8UC1, const_cast<char*>(bytes.data())),
                        cv::IMREAD_COLOR);
}

std::vector<std::string> PictureUrls(const std::string& html) {
    std::vector<std::string> pieces = Split(html, "<img class=\"BDE_Image\" src=\"");
    std::vector<std::string> urls;
    // Starts at 1 because the piece before the first marker holds no address. The later ones begin
    // with the address, which runs to the next quote.
    for (size_t i = 1; i < pieces.size(); ++i)
        urls.push_back(pieces[i].substr(0, pieces[i].find('"')));
    return urls;
}

// Turns an absolute address into the path that Client::Get takes; the URL has to begin with the
// simulator's base address.
std::string Path(const Simulator& sim, const std::string& url) { return url.substr(sim.BaseUrl().size()); }

TEST(SimStateTest, TheSameSeedGivesTheSameForum) {
    Simulator a(SmallForum(11)), b(SmallForum(11)), c(SmallForum(12));
    Client ca(a.Start()), cb(b.Start()), cc(c.Start());
    uint64_t tid = a.Threads()[7].tid;
    // Pages differ only in the address they name (the port alone could
    // also stand inside an id).
    auto same = [&](const std::string& target) {
        std::string x = ca.Get(target).body, y = cb.Get(target).body;
        std::string portA = "127.0.0.1:" + std::to_string(a.Port()), portB = "127.0.0.1:" + std::to_string(b.Port());
        // Rewrites b's address to a's until none is left. The loop ends because both servers run
        // at once and so have different ports; with equal addresses it would find its own
        // replacement for ever.
        for (size_t at; (at = y.find(portB)) != std::string::npos;)
            y.replace(at, portB.size(), portA);
        return x == y;
    };
    EXPECT_TRUE(same(ForumPath(FORUM, 50)));
    EXPECT_TRUE(same("/p/" + std::to_string(tid) + "?pn=1"));
    EXPECT_EQ(a.Account(Role::Chief).Cookie(), b.Account(Role::Chief).Cookie());
    EXPECT_NE(a.Account(Role::Chief).Cookie(), c.Account(Role::Chief).Cookie());
    // Two titles are joined so that a single title that happens to be alike under both seeds does
    // not fail the test.
    EXPECT_NE(a.Threads()[7].title + a.Threads()[8].title, c.Threads()[7].title + c.Threads()[8].title);
}

// Works the label of every seeded item out again from its text, pictures and links, using the
// published keywords and patterns, and compares it with the label stored. The check runs both
// ways: unlabelled spam fails just as a wrong label does.
TEST(SimStateTest, SpamLabelsAreTrueToTheSpamProfile) {
    Simulator sim(SmallForum(5, 400));
    SpamProfile spam = sim.Spam();
    std::vector<QRegularExpression> patterns;
    for (const std::string& p : spam.patterns)
        patterns.emplace_back(QString::fromStdString(p));
    auto keyword = [&](const std::string& text) {
        for (const std::string& k : spam.keywords)
            if (text.find(k) != std::string::npos)
                return true;
        return false;
    };
    auto pattern = [&](const std::string& text) {
        for (const QRegularExpression& re : patterns)
            if (re.match(QString::fromStdString(text)).hasMatch())
                return true;
        return false;
    };
    // Any picture that is not an ordinary one counts as spam, whichever variant it is.
    auto spamPicture = [](const std::vector<Piece>& content) {
        for (const Piece& p : content)
            if (p.type == PieceType::Picture && p.picture != PictureKind::Ordinary)
                return true;
        return false;
    };
    auto link = [](const std::vector<Piece>& content) {
        for (const Piece& p : content)
            if (p.type == PieceType::Link)
                return true;
        return false;
    };
    std::map<SpamKind, size_t> seen;
    // Comparing each finding with label == kind also rules out mixtures: a keyword inside an item
    // labelled Regex fails the first check.
    auto check = [&](SpamKind label, const std::string& text, const std::vector<Piece>& content, int level,
                     const std::string& what) {
        ++seen[label];
        EXPECT_EQ(keyword(text), label == SpamKind::Keyword) << what << ": " << text;
        EXPECT_EQ(pattern(text), label == SpamKind::Regex) << what << ": " << text;
        EXPECT_EQ(spamPicture(content), label == SpamKind::Picture) << what;
        // A link is spam only from a level 1 author. At higher levels it may stand unlabelled, so
        // it is not judged there.
        if (level == 1) {
            EXPECT_EQ(link(content), label == SpamKind::LowLevel) << what;
        }
        if (label == SpamKind::LowLevel) {
            EXPECT_EQ(level, 1) << what;
        }
    };
    for (const ThreadRecord& t : sim.Threads()) {
        std::vector<PostRecord> posts = sim.Posts(t.tid);
        // The title belongs to the opening floor's text, so a keyword in the title makes floor 1
        // the labelled item and not the replies.
        for (const PostRecord& p : posts)
            check(p.label, (p.floor == 1 ? t.title : "") + p.plainText, p.content, p.level, "post " + std::to_string(p.pid));
        // The level for a sub-post is looked up through its author's name, where a post has it in
        // its own record.
        for (const SubPostRecord& s : sim.SubPosts(t.tid))
            check(s.label, s.plainText, s.content, sim.FindUser(s.author)->level, "sub-post " + std::to_string(s.cid));
    }
    // Without enough items of each kind the checks above could pass without having tested
    // anything.
    for (SpamKind kind : {SpamKind::Keyword, SpamKind::Regex, SpamKind::Picture, SpamKind::LowLevel})
        EXPECT_GT(seen[kind], 5u) << SpamKindName(kind);
    // Ordinary items must far outnumber text spam: 20 keyword and 15 regex items would call for
    // more than 350 unlabelled ones.
    EXPECT_GT(seen[SpamKind::None], 10 * (seen[SpamKind::Keyword] + seen[SpamKind::Regex]));
    // Labels() must list as many items as were counted here with a spam label, with none left out
    // and no ordinary ones added.
    EXPECT_EQ(sim.Labels().size(), seen[SpamKind::Keyword] + seen[SpamKind::Regex] + seen[SpamKind::Picture] +
                                       seen[SpamKind::LowLevel]);
}

TEST(SimStateTest, PicturesAreRealImagesAndTheSpamOnesResembleTheReference) {
    Simulator sim(SmallForum(5, 400));
    Client client(sim.Start());
    Reply referenceReply = client.Get(Path(sim, sim.Spam().referencePictureUrl));
    ASSERT_EQ(referenceReply.status, 200);
    EXPECT_EQ(referenceReply.body, sim.ReferencePicture());
    cv::Mat reference = Decode(referenceReply.body);
    ASSERT_FALSE(reference.empty());

    std::map<PictureKind, size_t> checked;
    for (const ThreadRecord& t : sim.Threads()) {
        for (const PostRecord& p : sim.Posts(t.tid)) {
            std::vector<std::string> urls = PictureUrls(p.webHtml);
            // Counts the pictures within one post, to pair the addresses in its HTML with the
            // picture pieces of its content, in order.
            size_t k = 0;
            for (const Piece& piece : p.content) {
                if (piece.type != PieceType::Picture)
                    continue;
                // The index moves on before the limit below can skip a picture, or the next piece
                // would get the wrong address. at() throws if the HTML shows fewer pictures than
                // the content has.
                const std::string url = urls.at(k++);
                // Three of each kind are fetched and the rest skipped, which keeps the number of
                // downloads small.
                if (checked[piece.picture] >= 3)
                    continue;
                ++checked[piece.picture];
                Reply reply = client.Get(Path(sim, url));
                ASSERT_EQ(reply.status, 200) << url;
                EXPECT_EQ(reply.Header("content-type"), "image/jpeg");
                cv::Mat picture = Decode(reply.body);
                ASSERT_FALSE(picture.empty()) << url;
                switch (piece.picture) {
                case PictureKind::SpamExact:
                    EXPECT_EQ(reply.body, referenceReply.body);
                    break;
                case PictureKind::SpamNear:
                    // PSNR needs two images of the same size, so this has to stop the test before
                    // the next line.
                    ASSERT_EQ(picture.size(), reference.size());
                    EXPECT_GT(cv::PSNR(picture, reference), 35.0);
                    // Above 35 dB the two look nearly alike, but at least one value has to differ,
                    // or this would be the exact copy over again.
                    EXPECT_GT(cv::norm(picture, reference, cv::NORM_INF), 0.0);
                    break;
                case PictureKind::SpamEmbedded: {
                    cv::Mat scores;
                    // Slides the reference over the picture. With TM_SQDIFF_NORMED 0 is a perfect
                    // match, so the minimum is the best place, and below 0.02 the reference is
                    // taken as found. matchTemplate needs a picture at least as large as the
                    // reference.
                    cv::matchTemplate(picture, reference, scores, cv::TM_SQDIFF_NORMED);
                    double best = 1;
                    cv::minMaxLoc(scores, &best);
                    EXPECT_LT(best, 0.02);
                    EXPECT_GT(picture.cols, reference.cols);
                    break;
                }
                case PictureKind::Ordinary: {
                    cv::Mat scaled;
                    // The reference is scaled to the picture's size because PSNR cannot compare
                    // different ones. A value under 20 dB shows that the ordinary picture does not
                    // resemble it.
                    cv::resize(reference, scaled, picture.size());
                    EXPECT_LT(cv::PSNR(picture, scaled), 20.0);
                    break;
                }
                default:
                    // The re-posted variants are posted on demand
                    // (PictureSpam.h), never seeded.
                    ADD_FAILURE() << "seeded " << PictureKindName(piece.picture);
                    break;
                }
            }
        }
    }
    // The loop stops at three of a kind, so exactly 3 shows that the seeded forum holds enough of
    // each.
    for (PictureKind kind : {PictureKind::Ordinary, PictureKind::SpamExact, PictureKind::SpamNear, PictureKind::SpamEmbedded})
        EXPECT_EQ(checked[kind], 3u) << static_cast<int>(kind);

    UserRecord user = sim.Users()[10];
    cv::Mat portrait = Decode(client.Get("/sys/portrait/item/" + user.portrait).body);
    EXPECT_EQ(portrait.cols, 110);
    Reply smiley = client.Get("/tb/editor/images/client/image_emoticon3.png");
    EXPECT_EQ(smiley.Header("content-type"), "image/png");
    EXPECT_FALSE(Decode(smiley.body).empty());
    // A well-formed picture address that belongs to no picture must answer 404, not some default
    // image.
    EXPECT_EQ(client.Get("/forum/w%3D580/sign=00/0123456789abcdef0123456789abcdef01234567.jpg").status, 404);
}

TEST(SimStateTest, ItemsAddedOnDemandShowOnThePages) {
    Simulator sim(SmallForum());
    Client client(sim.Start());
    std::string author = sim.Users()[20].name;
    uint64_t tid = sim.AddThread({"", author, "新来的帖子", {Piece::MakeText("大家好"), Piece::MakePicture()}, SpamKind::None, 0});
    uint64_t pid = sim.AddPost({tid, "", {Piece::MakeText("加微信领红包")}, SpamKind::Keyword, 0});
    uint64_t cid = sim.AddSubPost({tid, pid, author, {Piece::MakeMention(author), Piece::MakeText(" 别理他")}, SpamKind::None, 0});

    std::vector<std::string> list = ThreadListPieces(client.Get(ForumPath(FORUM)).body);
    rapidjson::Document record;
    // Only the top threads stand before the new one, which therefore comes first among the others.
    ASSERT_TRUE(Record(list.at(2), record));  // after the two top threads
    EXPECT_EQ(record["id"].GetUint64(), tid);
    // The added post and its sub-post both count as replies and the opening floor does not, hence
    // 2. The page below also has two floors, but those are the opening one and the post.
    EXPECT_EQ(record["reply_num"].GetUint(), 2u);
    std::string page = client.Get("/p/" + std::to_string(tid) + "?pn=1").body;
    std::vector<std::string> floors = PostPieces(page);
    ASSERT_EQ(floors.size(), 2u);
    EXPECT_NE(floors[0].find("大家好<img class=\"BDE_Image\""), std::string::npos);
    EXPECT_NE(floors[1].find("加微信领红包"), std::string::npos);
    std::string comments = client.Get("/p/totalComment?t=1&tid=" + std::to_string(tid) + "&pn=1").body;
    EXPECT_NE(comments.find("\"comment_id\":\"" + std::to_string(cid) + "\""), std::string::npos);

    bool labelled = false;
    // Looks for the added post by id and label together, so a label of another kind on the same
    // post would not do.
    for (const LabeledItem& item : sim.Labels())
        labelled |= item.id == pid && item.label == SpamKind::Keyword;
    EXPECT_TRUE(labelled);
    // The three refusals are an unknown author, an unknown thread id and an unknown forum. Each
    // must throw and not create what is missing.
    EXPECT_THROW(sim.AddPost({tid, "nobody at all", {Piece::MakeText("x")}, SpamKind::None, 0}), std::invalid_argument);
    EXPECT_THROW(sim.AddPost({42, "", {Piece::MakeText("x")}, SpamKind::None, 0}), std::invalid_argument);
    EXPECT_THROW(sim.AddThread({"没有的吧", "", "t", {}, SpamKind::None, 0}), std::invalid_argument);
}

TEST(SimStateTest, TrafficGeneratorWritesLabelledItemsAtTheRateAsked) {
    SimulatorOptions options = SmallForum();
    // 6000 a minute is 100 a second, so the 30 items awaited below should take about a third of a
    // second.
    options.trafficPerMinute = 6000;
    options.trafficSpamShare = 0.5;
    Simulator sim(options);
    sim.Start();
    // Reads the journal again on each call and keeps the generator's entries, leaving out those
    // made under another role.
    auto traffic = [&] {
        std::vector<JournalEntry> items;
        for (const JournalEntry& e : sim.Journal())
            if (e.role == "traffic")
                items.push_back(e);
        return items;
    };
    // The wait ends as soon as 30 items are there; the ten seconds only bound it when the
    // generator is slow or writes nothing.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (traffic().size() < 30 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    std::vector<JournalEntry> items = traffic();
    ASSERT_GE(items.size(), 30u);
    std::set<std::string> endpoints;
    size_t spam = 0;
    for (const JournalEntry& e : items) {
        endpoints.insert(e.endpoint);
        // An entry counts as spam when its detail lacks label=none. With half the traffic asked to
        // be spam, both sorts must turn up among the items.
        spam += e.detail.find("label=none") == std::string::npos ? 1 : 0;
    }
    EXPECT_TRUE(endpoints.count("traffic.post"));
    EXPECT_GT(spam, 0u);
    EXPECT_LT(spam, items.size());
    // The labels of the state know the spam the journal announced.
    std::set<std::string> labelled;
    for (const LabeledItem& item : sim.Labels())
        labelled.insert(std::to_string(item.id));
    for (const JournalEntry& e : items) {
        // Ordinary items have no label to look up, and entries from other endpoints are passed
        // over because the lookup goes by the pid of a post.
        if (e.detail.find("label=none") != std::string::npos || e.endpoint != "traffic.post")
            continue;
        EXPECT_TRUE(labelled.count(Between(e.detail, "pid=", " "))) << e.detail;
    }
    sim.SetTraffic(0);
    // Gives an item already being written time to land before the count is taken. The second pause
    // of 200 ms would bring about 20 more at the old rate, so an unchanged count shows that the
    // generator has stopped.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    size_t settled = traffic().size();
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_EQ(traffic().size(), settled);
}

}  // namespace
