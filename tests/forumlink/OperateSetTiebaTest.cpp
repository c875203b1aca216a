// Setting a forum: each result, the requests it makes, and the dumps it leaves.

#include "ForumlinkTestSupport.h"
#include "OperateTestSupport.h"

#include <forumlink/TiebaOperate.h>

#include <gtest/gtest.h>

namespace {

using namespace OperateTest;

// Runs CTiebaOperate::SetTieba against a local server that supplies the forum page and the
// moderator list. The first page yields the forum's id and name, the user and the token; the
// second decides whether that user is a moderator. Serve replaces both pages, so a test can call
// it again to change what the same context meets on its next set. Outcomes are told apart by the
// result, by HasSetTieba and by which of forum.txt and admin.txt is left behind. The cookie and
// options are declared before the context because its constructor takes them.
class OperateSetTieba : public ForumlinkTest::ServerTest {
protected:
    void Serve(const QString& forumPage, const QString& teamPage)
    {
        server.Reply("/f", forumPage.toStdString());
        server.Reply("/bawu2/platform/listBawuTeamInfo", teamPage.toStdString());
    }

    QString cookie = COOKIE;
    int banDuration = 1;
    QString banReason;
    CTiebaOperate forum{cookie, banDuration, banReason};
};

TEST_F(OperateSetTieba, ReadsTheForumWithTheCookieAndTheModeratorListWithout)
{
    // USER is second in the block, so the search must go on past the first name.
    Serve(ForumPage{}.Text(), TeamPage({RoleBlock(QStringLiteral("吧主"), {QStringLiteral("bob"), USER})}));

    ASSERT_EQ(forum.SetTieba(FORUM), CTiebaOperate::FORUM_SET);
    EXPECT_EQ(forum.GetForumID(), QLatin1String("52"));
    EXPECT_EQ(forum.GetForumName(), FORUM);
    EXPECT_EQ(forum.GetEncodedForumName(), QLatin1String(ENCODED_FORUM));
    EXPECT_EQ(forum.GetUserName_(), USER);
    EXPECT_EQ(forum.GetTBS(), TBS);
    EXPECT_TRUE(forum.HasSetTieba());

    const auto requests = server.Requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].method, "GET");
    EXPECT_EQ(requests[0].target, std::string("/f?ie=utf-8&kw=") + ENCODED_FORUM);
    EXPECT_EQ(requests[0].cookie, COOKIE.toStdString());
    EXPECT_EQ(requests[1].method, "GET");
    EXPECT_EQ(requests[1].target, std::string("/bawu2/platform/listBawuTeamInfo?word=") + ENCODED_FORUM + "&ie=utf-8");
    EXPECT_FALSE(requests[1].hasCookie);
    EXPECT_FALSE(DumpExists("forum.txt"));
    EXPECT_FALSE(DumpExists("admin.txt"));
}

TEST_F(OperateSetTieba, EachPageGivesItsResult)
{
    const QString owners = RoleBlock(QStringLiteral("吧主"), {QStringLiteral("bob")});
    ForumPage noTbsLine;
    noTbsLine.tbsLine = false;
    // Starts from the page without the token line, so the PageData record is the only source the
    // token can come from.
    ForumPage tbsInRecord = noTbsLine;
    tbsInRecord.head = QStringLiteral("var PageData = {'tbs': \"tbs\\u0031x\", 'charset': \"utf-8\"};\r\n");
    ForumPage noForum;
    noForum.forumRecord = false;
    ForumPage noUser;
    noUser.userRecord = false;

    // The roles 吧主, 小吧主 and 语音小编 make the user a moderator here, while 图片小编 does not. The name
    // must match as a whole, so USER followed by "2" fails, and it must stand inside a role block,
    // so a mention after the last block fails too.
    const struct {
        const char* what;
        QString forumPage;
        QString teamPage;
        CTiebaOperate::SetTiebaResult result;
        const char* dump;   // the file the failure leaves, or null
        QString tbs;
    } cases[] = {
        {"owner", ForumPage{}.Text(), TeamPage({RoleBlock(QStringLiteral("吧主"), {USER})}), CTiebaOperate::FORUM_SET,
         nullptr, TBS},
        {"junior owner", ForumPage{}.Text(), TeamPage({owners, RoleBlock(QStringLiteral("小吧主"), {USER})}),
         CTiebaOperate::FORUM_SET, nullptr, TBS},
        {"voice editor", ForumPage{}.Text(), TeamPage({owners, RoleBlock(QStringLiteral("语音小编"), {USER})}),
         CTiebaOperate::FORUM_SET, nullptr, TBS},
        {"another role", ForumPage{}.Text(), TeamPage({owners, RoleBlock(QStringLiteral("图片小编"), {USER})}),
         CTiebaOperate::FORUM_NOT_MODERATOR, "admin.txt", TBS},
        {"only a longer name", ForumPage{}.Text(), TeamPage({RoleBlock(QStringLiteral("吧主"), {USER + QStringLiteral("2")})}),
         CTiebaOperate::FORUM_NOT_MODERATOR, "admin.txt", TBS},
        {"named after the last block", ForumPage{}.Text(),
         TeamPage({owners}, QStringLiteral("<a>吧主<span></span></a><a>") + USER + QStringLiteral("</a>")),
         CTiebaOperate::FORUM_NOT_MODERATOR, "admin.txt", TBS},
        {"token in the PageData record", tbsInRecord.Text(), TeamPage({RoleBlock(QStringLiteral("吧主"), {USER})}),
         CTiebaOperate::FORUM_SET, nullptr, QStringLiteral("tbs1x")},
        {"no token", noTbsLine.Text(), TeamPage({RoleBlock(QStringLiteral("吧主"), {USER})}),
         CTiebaOperate::FORUM_NO_TBS, "forum.txt", QString()},
        {"no forum record", noForum.Text(), TeamPage({owners}), CTiebaOperate::FORUM_NOT_FOUND, "forum.txt",
         QString()},
        {"not logged in", noUser.Text(), TeamPage({owners}), CTiebaOperate::FORUM_NOT_LOGGED_IN, "forum.txt",
         QString()},
    };

    for (const auto& row : cases) {
        // The rows share one working folder, so dumps of the row before have to go first.
        QFile::remove(QStringLiteral("forum.txt"));
        QFile::remove(QStringLiteral("admin.txt"));
        Serve(row.forumPage, row.teamPage);
        // Each row gets its own context and cookie, so nothing read for an earlier row can pass
        // for this one's. The cookie is declared first so that it outlives the context using it.
        QString caseCookie = COOKIE;
        CTiebaOperate fresh(caseCookie, banDuration, banReason);

        EXPECT_EQ(fresh.SetTieba(FORUM), row.result) << row.what;
        EXPECT_EQ(fresh.GetTBS(), row.tbs) << row.what;
        // HasSetTieba follows the token, not the user's rights: it is true for a non-moderator as
        // well, so only the result of SetTieba tells the two apart.
        const bool tokenRead = row.result == CTiebaOperate::FORUM_SET || row.result == CTiebaOperate::FORUM_NOT_MODERATOR;
        EXPECT_EQ(fresh.HasSetTieba(), tokenRead) << row.what;
        for (const char* file : {"forum.txt", "admin.txt"}) {
            // For a null dump the && stops before the name is read, and both files must be absent.
            // Otherwise just the named one may exist.
            const bool expected = row.dump && QLatin1String(row.dump) == QLatin1String(file);
            EXPECT_EQ(DumpExists(file), expected) << row.what << ": " << file;
        }
        if (row.dump) {
            // The page that failed, for diagnosis.
            const bool isTeamPage = QLatin1String(row.dump) == QLatin1String("admin.txt");
            EXPECT_TRUE(ReadDump(row.dump).contains(isTeamPage ? QStringLiteral("bawu_team") : QStringLiteral("<body>")))
                << row.what;
        }
    }
}

// A forum page the live service sent to a logged-out visitor: its lines end
// in LF alone, and its forum record spans several of them.
TEST_F(OperateSetTieba, TheLivePageNamesItsForumButNoUser)
{
    server.Reply("/f", ForumlinkTest::RealPage("threadlist-1.html").toStdString());

    EXPECT_EQ(forum.SetTieba(QStringLiteral("美食")), CTiebaOperate::FORUM_NOT_LOGGED_IN);
    // Id and name are filled in although the set fails, so their presence does not mean that a
    // forum is set; HasSetTieba below is false.
    EXPECT_EQ(forum.GetForumID(), QLatin1String("40"));
    EXPECT_EQ(forum.GetForumName(), QStringLiteral("美食"));
    // The two characters take three UTF-8 bytes each, hence six escapes.
    EXPECT_EQ(forum.GetEncodedForumName(), QLatin1String("%E7%BE%8E%E9%A3%9F"));
    EXPECT_TRUE(forum.GetUserName_().isEmpty());
    EXPECT_FALSE(forum.HasSetTieba());
}

TEST_F(OperateSetTieba, AnEmptyNameIsNotFoundWithoutAnyRequest)
{
    EXPECT_EQ(forum.SetTieba(QString()), CTiebaOperate::FORUM_NOT_FOUND);
    EXPECT_TRUE(server.Requests().empty());
    EXPECT_FALSE(forum.HasSetTieba());
}

TEST_F(OperateSetTieba, AFailedSetAfterASuccessfulOneLeavesNoForumSet)
{
    Serve(ForumPage{}.Text(), TeamPage({RoleBlock(QStringLiteral("吧主"), {USER})}));
    ASSERT_EQ(forum.SetTieba(FORUM), CTiebaOperate::FORUM_SET);
    ASSERT_TRUE(forum.HasSetTieba());

    ForumPage noUser;
    noUser.userRecord = false;
    Serve(noUser.Text(), TeamPage({RoleBlock(QStringLiteral("吧主"), {USER})}));
    EXPECT_EQ(forum.SetTieba(FORUM), CTiebaOperate::FORUM_NOT_LOGGED_IN);
    EXPECT_FALSE(forum.HasSetTieba());

    // Setting the forum successfully again gives the timeout below a state to clear; straight
    // after the failure above, HasSetTieba would be false anyway.
    Serve(ForumPage{}.Text(), TeamPage({RoleBlock(QStringLiteral("吧主"), {USER})}));
    ASSERT_EQ(forum.SetTieba(FORUM), CTiebaOperate::FORUM_SET);
    // Only the moderator list hangs. The forum page still delivers a token, which must not leave
    // the forum set once the second request has failed.
    server.Reply("/bawu2/platform/listBawuTeamInfo", CannedReply::Hanging());
    EXPECT_EQ(forum.SetTieba(FORUM), CTiebaOperate::FORUM_TIMEOUT);
    EXPECT_FALSE(forum.HasSetTieba());
    EXPECT_EQ(forum.SetTieba(QString()), CTiebaOperate::FORUM_NOT_FOUND);
    EXPECT_FALSE(forum.HasSetTieba());
}

TEST_F(OperateSetTieba, EitherPageTimingOutIsATimeout)
{
    // Each hanging reply costs the fixture's time limit, 300 ms by default.
    server.Reply("/f", CannedReply::Hanging());
    EXPECT_EQ(forum.SetTieba(FORUM), CTiebaOperate::FORUM_TIMEOUT);
    EXPECT_FALSE(forum.HasSetTieba());

    server.Reply("/f", ForumPage{}.Text().toStdString());
    server.Reply("/bawu2/platform/listBawuTeamInfo", CannedReply::Hanging());
    EXPECT_EQ(forum.SetTieba(FORUM), CTiebaOperate::FORUM_TIMEOUT);
    EXPECT_FALSE(forum.HasSetTieba());
    // A timeout leaves no dump here, unlike a moderation request that times out, which does write
    // operation.txt.
    EXPECT_FALSE(DumpExists("forum.txt"));
    EXPECT_FALSE(DumpExists("admin.txt"));
}

// After switching to an account whose cookie carries no login, the name of
// the account set before must not make the forum look logged in.
TEST_F(OperateSetTieba, ALoggedOutPageAfterALoggedInOneIsNotLoggedIn)
{
    Serve(ForumPage{}.Text(), TeamPage({RoleBlock(QStringLiteral("吧主"), {USER})}));
    ASSERT_EQ(forum.SetTieba(FORUM), CTiebaOperate::FORUM_SET);

    ForumPage loggedOut;
    loggedOut.userRecord = false;
    // The list still names USER as owner, so a user name kept from the first set would pass the
    // moderator check and give FORUM_SET.
    Serve(loggedOut.Text(), TeamPage({RoleBlock(QStringLiteral("吧主"), {USER})}));
    EXPECT_EQ(forum.SetTieba(FORUM), CTiebaOperate::FORUM_NOT_LOGGED_IN);
    EXPECT_TRUE(forum.GetUserName_().isEmpty());
}

TEST_F(OperateSetTieba, DumpsNeverHoldTheLoginSecrets)
{
    ForumPage echoing;
    // Without the user record the set fails, and only a failure has the page dumped.
    echoing.userRecord = false;
    echoing.tail = QStringLiteral("<!-- cookie: ") + COOKIE + QStringLiteral(" bduss=") + BDUSS
                   + QStringLiteral(" stoken=") + STOKEN + QStringLiteral(" -->");
    Serve(echoing.Text(), TeamPage({}));

    ASSERT_EQ(forum.SetTieba(FORUM), CTiebaOperate::FORUM_NOT_LOGGED_IN);
    const QString dumped = ReadDump("forum.txt");
    // A missing dump reads as an empty string, on which the two checks below would pass, so the
    // page's own text is looked for first.
    EXPECT_TRUE(dumped.contains(QStringLiteral("PageData.forum"))) << "the page itself is kept for diagnosis";
    EXPECT_FALSE(dumped.contains(BDUSS));
    EXPECT_FALSE(dumped.contains(STOKEN));
}

} // namespace
