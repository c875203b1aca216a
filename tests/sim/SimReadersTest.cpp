// Korvane's readers and forum context against forumsim: what they read from
// its pages is what it holds, and what they do to it shows in its state.
// The simulator shares no code with them, so agreement here means both
// follow the service's forms.

#include "SimTestSupport.h"

#include "../support/ScopedWorkingFolder.h"

#include <forumlink/ServiceSettings.h>
#include <forumlink/TiebaClawerClient.h>
#include <forumlink/TiebaClawerWeb.h>
#include <forumlink/TiebaOperate.h>

#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>

#include <cstdlib>
#include <ctime>

using namespace forumsim;
using namespace simtest;

namespace {

// The simulator's records hold std::string and the readers take and return QString. Both
// conversions go through UTF-8, so Chinese titles and names survive the trip either way.
QString Q(const std::string& s) { return QString::fromStdString(s); }
std::string S(const QString& s) { return s.toStdString(); }

// Gives each test its own seeded simulator and points the process-wide settings singleton at it.
// The readers are singletons too, so a test must not call them before SetUp has loaded the
// deployment.
class SimReadersTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The floor lines print the forum's time; the web reader reads them
        // in the machine's zone.
        setenv("TZ", "Asia/Shanghai", 1);
        // Changing the environment is not enough: tzset makes the C library take over the new
        // zone. Without it the times the web reader parses could be off by whole hours against the
        // simulator's records.
        tzset();
        // Kept as the last step, since a failed ASSERT inside Start returns from Start alone and
        // not from SetUp. The test framework then skips the test body because of the fatal
        // failure.
        Start(SmallForum());
    }
    // The simulator runs first, then its address is written to service.xml, then the settings are
    // loaded from that same folder. The closing check proves that the web host now in force is
    // this simulator, so a stale setting cannot send the readers elsewhere.
    void Start(SimulatorOptions options) {
        sim = std::make_unique<Simulator>(std::move(options));
        sim->Start();
        ASSERT_TRUE(folder.isValid());
        sim->WriteServiceXml(S(QDir(folder.path()).filePath("service.xml")));
        ASSERT_TRUE(CServiceSettings::GetInstance().LoadDeployment(folder.path()));
        ASSERT_EQ(S(Service().m_webHost), sim->BaseUrl());
    }
    // Picks the first thread with more than three pages, so that pages 1 and 2 are both followed
    // by others and hold a full 30 floors. If there is none, an empty record comes back; the web
    // test catches that by checking tid against 0.
    ThreadRecord TallThread() const {
        for (const ThreadRecord& t : sim->Threads())
            if (t.totalPages > 3)
                return t;
        return {};
    }
    QTemporaryDir folder;
    // The readers and the forum context leave their dumps in the working folder.
    ScopedWorkingFolder workingFolder;
    // Declared last and so destroyed first: the simulator goes away before the working folder
    // guard and the temporary folder do.
    std::unique_ptr<Simulator> sim;
};

// Reads the first two list pages and compares them entry by entry with the simulator's records,
// which are expected in page order, pinned threads included.
TEST_F(SimReadersTest, WebReaderReadsTheThreadListTheSimulatorHolds) {
    std::vector<ThreadRecord> expected = sim->Threads();
    for (int page = 0; page < 2; ++page) {
        std::vector<ThreadInfo> threads;
        // The second argument is a thread offset and not a page number: page 1 asks for "50" and
        // is compared with expected[50] to expected[99].
        ASSERT_TRUE(TiebaClawerWeb::GetInstance().GetThreads(Q(FORUM), QString::number(page * 50), threads));
        ASSERT_EQ(threads.size(), 50u);
        for (size_t i = 0; i < threads.size(); ++i) {
            const ThreadRecord& t = expected[page * 50 + i];
            const ThreadInfo& got = threads[i];
            EXPECT_EQ(S(got.tid), std::to_string(t.tid));
            EXPECT_EQ(S(got.title), t.title);
            EXPECT_EQ(S(got.authorName), t.author);
            EXPECT_EQ(S(got.authorNameShow), sim->FindUser(t.author)->nameShow);
            EXPECT_EQ(S(got.authorId), std::to_string(t.authorId));
            EXPECT_EQ(S(got.replyNum), std::to_string(t.replyNum));
            if (!t.top) {
                EXPECT_EQ(S(got.lastReplyer), t.lastReplyer);
            }
            // The list shows an extract of the opening post, so a picture in that post must leave
            // a bpic attribute in the summary. Only its presence is checked, not its address.
            std::vector<PostRecord> posts = sim->Posts(t.tid);
            for (const Piece& piece : posts.front().content)
                if (piece.type == PieceType::Picture) {
                    EXPECT_NE(got.summary.indexOf(QStringLiteral("bpic=\"")), -1) << t.tid;
                }
        }
    }
}

// Reads page 2 of a long thread, first its floors and then the sub-posts that come with them. The
// floors fill floorOf, which the sub-post checks need afterwards.
TEST_F(SimReadersTest, WebReaderReadsPostsAndSubPostsTheSimulatorHolds) {
    ThreadRecord thread = TallThread();
    ASSERT_NE(thread.tid, 0u);
    std::vector<PostRecord> expected = sim->Posts(thread.tid);
    std::vector<PostInfo> posts;
    std::vector<LzlInfo> lzls;
    AdditionalThreadInfo addition;
    ASSERT_EQ(TiebaClawerWeb::GetInstance().GetPosts(Q(std::to_string(thread.fid)), Q(std::to_string(thread.tid)),
                                                     QStringLiteral("2"), posts, lzls, &addition),
              TiebaClawer::POSTS_OK);
    EXPECT_EQ(S(addition.totalPage), std::to_string(thread.totalPages));
    ASSERT_EQ(posts.size(), 30u);
    std::map<std::string, std::string> floorOf;
    for (size_t i = 0; i < posts.size(); ++i) {
        // With 30 floors a page, page 2 starts at index 30 of the simulator's posts, so posts[0]
        // pairs with expected[30] and posts[29] with expected[59].
        const PostRecord& p = expected[30 + i];
        const PostInfo& got = posts[i];
        UserRecord author = *sim->FindUser(p.author);
        EXPECT_EQ(S(got.pid), std::to_string(p.pid));
        EXPECT_EQ(S(got.floor), std::to_string(p.floor));
        EXPECT_EQ(S(got.authorName), p.author);
        EXPECT_EQ(S(got.authorNameShow), p.authorNameShow);
        EXPECT_EQ(S(got.authorId), std::to_string(p.authorId));
        EXPECT_EQ(S(got.levelId), std::to_string(p.level));
        // The floor line prints the time to the minute, so the seconds are cut from the expected
        // value: a time of 125 is compared as 120.
        EXPECT_EQ(got.createTime, p.time - p.time % 60);
        // The reader's content is the floor's HTML, a line break and the signature image. For an
        // author without a signature picture the line break still stands at the end.
        std::string signature = author.signaturePicture.empty()
                                    ? std::string()
                                    : "<img class=\"j_user_sign\" src=\"" + author.signaturePicture + "\"/>";
        EXPECT_EQ(S(got.content), p.webHtml + "\r\n" + signature) << "floor " << p.floor;
        EXPECT_EQ(S(got.authorPortraitUrl), sim->BaseUrl() + "/sys/portrait/item/" + author.portrait);
        floorOf[std::to_string(p.pid)] = std::to_string(p.floor);
    }
    // The expected count allows at most ten sub-posts per floor: a floor with 12 adds 10, one with
    // 4 adds 4. The check that the total is above zero keeps the loop below from passing without
    // comparing anything.
    size_t expectedLzls = 0;
    for (size_t i = 30; i < 60; ++i)
        expectedLzls += std::min<size_t>(10, sim->SubPosts(thread.tid, expected[i].pid).size());
    ASSERT_EQ(lzls.size(), expectedLzls);
    ASSERT_GT(lzls.size(), 0u);
    std::vector<SubPostRecord> all = sim->SubPosts(thread.tid);
    for (const LzlInfo& got : lzls) {
        // Sub-posts are matched by comment id, so the test does not depend on the order in which
        // the reader returns them.
        auto it = std::find_if(all.begin(), all.end(), [&](const SubPostRecord& s) { return std::to_string(s.cid) == S(got.commentId); });
        ASSERT_NE(it, all.end());
        // The sub-post's parent pid leads to the floor number seen above. A pid that is not on
        // this page gives an empty string here and fails the comparison.
        EXPECT_EQ(S(got.floor), floorOf[std::to_string(it->pid)]);
        EXPECT_EQ(S(got.authorName), it->author);
        EXPECT_EQ(S(got.authorNameShow), it->authorNameShow);
        EXPECT_EQ(got.createTime, it->time);
        // A prefix check: the reader may put more after the sub-post's own HTML, as it does with
        // signatures on floors.
        EXPECT_TRUE(got.content.startsWith(Q(it->webHtml)));
    }
}

// Runs the client reader over the second list page and the first page of a long thread. Unlike the
// web reader's floors, its times are compared to the second.
TEST_F(SimReadersTest, ClientReaderReadsTheSameThreadsPostsAndEmbeddedSubPosts) {
    std::vector<ThreadRecord> expected = sim->Threads();
    std::vector<ThreadInfo> threads;
    ASSERT_TRUE(TiebaClawerClient::GetInstance().GetThreads(Q(FORUM), QStringLiteral("50"), threads));
    ASSERT_EQ(threads.size(), 50u);
    for (size_t i = 0; i < threads.size(); ++i) {
        EXPECT_EQ(S(threads[i].tid), std::to_string(expected[50 + i].tid));
        EXPECT_EQ(S(threads[i].title), expected[50 + i].title);
        EXPECT_EQ(S(threads[i].authorName), expected[50 + i].author);
        EXPECT_EQ(S(threads[i].replyNum), std::to_string(expected[50 + i].replyNum));
        EXPECT_EQ(threads[i].createTime, expected[50 + i].createTime);
    }

    ThreadRecord thread = TallThread();
    std::vector<PostRecord> posts = sim->Posts(thread.tid);
    std::vector<PostInfo> got;
    std::vector<LzlInfo> lzls;
    // The forum id is left empty, so the thread id alone must be enough for the client reader.
    // Page 1 starts at index 0 of the simulator's posts.
    ASSERT_EQ(TiebaClawerClient::GetInstance().GetPosts({}, Q(std::to_string(thread.tid)), QStringLiteral("1"), got, lzls),
              TiebaClawer::POSTS_OK);
    ASSERT_EQ(got.size(), 30u);
    size_t embedded = 0;
    for (size_t i = 0; i < got.size(); ++i) {
        EXPECT_EQ(S(got[i].pid), std::to_string(posts[i].pid));
        EXPECT_EQ(S(got[i].floor), std::to_string(posts[i].floor));
        EXPECT_EQ(S(got[i].authorName), posts[i].author);
        EXPECT_EQ(S(got[i].levelId), std::to_string(posts[i].level));
        EXPECT_EQ(got[i].createTime, posts[i].time);
        // The content is not compared as a whole, as the web test does; each text piece of the
        // post only has to occur somewhere in it.
        for (const Piece& piece : posts[i].content)
            if (piece.type == PieceType::Text) {
                EXPECT_NE(got[i].content.indexOf(Q(piece.text)), -1) << posts[i].pid;
            }
        // Page replies embed no more than three sub-posts per floor, so a floor with 5 adds 3 to
        // the expected total and a floor with 1 adds 1.
        embedded += std::min<size_t>(3, sim->SubPosts(thread.tid, posts[i].pid).size());
    }
    EXPECT_EQ(lzls.size(), embedded);
}

// Checks first which roles SetTieba accepts, then uses a chief's account for deletions and bans,
// reading the simulator's state after them.
TEST_F(SimReadersTest, ForumContextSetsTheForumAndModeratesIt) {
    int days = 1;
    QString reason = QStringLiteral("广告");
    struct Case {
        Role role;
        CTiebaOperate::SetTiebaResult result;
    } cases[] = {{Role::Chief, CTiebaOperate::FORUM_SET},
                 {Role::Junior, CTiebaOperate::FORUM_SET},
                 {Role::VoiceEditor, CTiebaOperate::FORUM_SET},
                 {Role::PictureEditor, CTiebaOperate::FORUM_NOT_MODERATOR},
                 {Role::None, CTiebaOperate::FORUM_NOT_MODERATOR}};
    // The name and forum id must be filled in for the refused roles too: FORUM_NOT_MODERATOR tells
    // about rights and does not leave the context empty.
    for (const Case& c : cases) {
        QString cookie = Q(sim->Account(c.role).Cookie());
        CTiebaOperate op(cookie, days, reason);
        EXPECT_EQ(op.SetTieba(Q(FORUM)), c.result) << RoleName(c.role);
        EXPECT_EQ(S(op.GetUserName_()), sim->Account(c.role).userName);
        EXPECT_EQ(S(op.GetForumID()), std::to_string(sim->Forum().fid));
    }
    QString nobody;
    CTiebaOperate anonymous(nobody, days, reason);
    EXPECT_EQ(anonymous.SetTieba(Q(FORUM)), CTiebaOperate::FORUM_NOT_LOGGED_IN);

    QString cookie = Q(sim->Account(Role::Chief).Cookie());
    CTiebaOperate chief(cookie, days, reason);
    ASSERT_EQ(chief.SetTieba(Q(FORUM)), CTiebaOperate::FORUM_SET);
    // thread and last are copies taken before the deletions. The ids and names in them stay
    // usable, but the deleted flags have to be fetched from the simulator again.
    ThreadRecord thread = sim->Threads()[6];
    PostRecord last = sim->Posts(thread.tid).back();
    EXPECT_EQ(S(chief.DeletePost(Q(std::to_string(thread.tid)), Q(std::to_string(last.pid)))), "0");
    // The second argument asks for deleted posts as well; without it the post just removed could
    // not be looked at here.
    EXPECT_TRUE(sim->Posts(thread.tid, true).back().deleted);
    // Deleting the same post twice is answered with 890 and not with "0", so a caller can tell the
    // repeat from a success.
    EXPECT_EQ(S(chief.DeletePost(Q(std::to_string(thread.tid)), Q(std::to_string(last.pid)))), "890");
    // The ban names a post that is already deleted and is still expected to succeed.
    EXPECT_EQ(S(chief.BanID(Q(last.author), Q(std::to_string(last.pid)))), "0");
    // Looks for a second author in the thread, so that the client ban hits somebody the web ban
    // has not. The last match wins; other would stay empty if one author had written all remaining
    // posts.
    std::string other;
    for (const PostRecord& p : sim->Posts(thread.tid))
        if (p.author != last.author)
            other = p.author;
    EXPECT_EQ(S(chief.BanIDClient(Q(other))), "0");
    EXPECT_EQ(S(chief.Defriend(Q(std::to_string(last.authorId)))), "0");
    EXPECT_EQ(S(chief.DeleteThread(Q(std::to_string(thread.tid)))), "0");
    EXPECT_TRUE(sim->Thread(thread.tid)->deleted);
    // Fetched after the calls, so it holds their outcome. The bans stand in call order: the web
    // one first, with the reason given to the constructor, then the client one.
    ForumRecord forum = sim->Forum();
    ASSERT_EQ(forum.bans.size(), 2u);
    EXPECT_EQ(forum.bans[0].through, "web");
    EXPECT_EQ(forum.bans[0].reason, "广告");
    EXPECT_EQ(forum.bans[1].through, "client");
    EXPECT_EQ(forum.blacklist, std::vector<uint64_t>{last.authorId});
}

TEST_F(SimReadersTest, ForumContextReadsPagesWrittenWithBareLineFeeds) {
    // The captured live pages end their lines with LF alone.
    FaultSettings faults;
    faults.lineBreak = "\n";
    // Has to come before SetTieba and GetThreads, so that the pages both of them parse have the
    // bare line feeds. Parsing that relied on a carriage return would fail here or find fewer than
    // 50 threads.
    sim->SetFaults(faults);
    QString cookie = Q(sim->Account(Role::Chief).Cookie());
    int days = 1;
    QString reason;
    CTiebaOperate chief(cookie, days, reason);
    EXPECT_EQ(chief.SetTieba(Q(FORUM)), CTiebaOperate::FORUM_SET);
    std::vector<ThreadInfo> threads;
    EXPECT_TRUE(TiebaClawerWeb::GetInstance().GetThreads(Q(FORUM), QStringLiteral("0"), threads));
    EXPECT_EQ(threads.size(), 50u);
}

}  // namespace
