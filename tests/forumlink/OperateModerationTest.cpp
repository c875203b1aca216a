// Moderation requests: their exact forms, the result code read from each
// answer and its words, the dump of failed answers, and the account cookie
// kept whole when requests run on several threads.

#include "ForumlinkTestSupport.h"
#include "OperateTestSupport.h"

#include <forumlink/TiebaOperate.h>

#include <gtest/gtest.h>

#include <functional>
#include <string_view>
#include <thread>

namespace {

using namespace OperateTest;
using ForumlinkTest::Sign;

// Drives CTiebaOperate against a local server that gives canned replies. The fixture sets a forum
// first, because the moderation forms carry the forum id and token read at that point, and notes
// how many requests this took, so that Moderation() returns just the test's own. A test registers
// a reply for a path, makes the call, and compares the recorded request, the returned code,
// operation.txt or the cookie text. Server, cookie and context are fixture members, so a cookie
// renewed in one test does not reach the next.
const char* const SUCCESS = R"({"no":0,"err_code":0,"error":"","data":{}})";

class OperateModeration : public ForumlinkTest::ServerTest {
protected:
    // The base SetUp has to run first: it enters the private folder and points the request hosts
    // at the server that SetTieba then asks. If the forum cannot be set, the fatal failure makes
    // GoogleTest skip the test body.
    void SetUp() override
    {
        ServerTest::SetUp();
        server.Reply("/f", ForumPage{}.Text().toStdString());
        server.Reply("/bawu2/platform/listBawuTeamInfo",
                     TeamPage({RoleBlock(QStringLiteral("吧主"), {USER})}).toStdString());
        ASSERT_EQ(forum.SetTieba(FORUM), CTiebaOperate::FORUM_SET);
        m_forumRequests = server.Requests().size();
    }
    // The requests made since the forum was set.
    std::vector<RecordedRequest> Moderation() const
    {
        auto requests = server.Requests();
        // The requests made in SetUp come first in the record, so cutting that many off the front
        // leaves those of the test.
        requests.erase(requests.begin(), requests.begin() + static_cast<std::ptrdiff_t>(m_forumRequests));
        return requests;
    }

    // These three stand before forum because its constructor takes them and members are
    // initialised in declaration order. The context keeps using them afterwards: bans pick up
    // later changes of the options, and answers rewrite the cookie.
    QString cookie = COOKIE;
    int banDuration = 3;
    QString banReason = QStringLiteral("广告");
    CTiebaOperate forum{cookie, banDuration, banReason};

private:
    size_t m_forumRequests = 0;
};

TEST_F(OperateModeration, EachRequestSendsItsFormWithTheCookie)
{
    using Call = std::function<QString(CTiebaOperate&)>;
    const std::string reason = "%E5%B9%BF%E5%91%8A";   // 广告
    const std::string user = "%E5%9D%8F%E4%BA%BA";     // 坏人
    // The signature is worked out on this readable form, before percent-encoding. The fields stand
    // in byte order of their names, so BDUSS, in capitals, comes before day.
    const QString clientForm = QStringLiteral("BDUSS=") + BDUSS
                               + QStringLiteral("&day=3&fid=52&ntn=banid&tbs=") + TBS
                               + QStringLiteral("&un=坏人&word=测试&z=1111111111");
    // replace edits in place, so it works on a copy; clientForm is still needed unencoded for Sign
    // below.
    const std::string clientWire = QString(clientForm)
                                       .replace(QStringLiteral("坏人"), QString::fromStdString(user))
                                       .replace(QStringLiteral("测试"), QLatin1String(ENCODED_FORUM))
                                       .toStdString();
    const std::string tbs = TBS.toStdString();
    // Rows that share a path differ in their forms. A web ban without a post id drops the
    // pid%5B%5D field (an encoded "pid[]") altogether instead of sending it empty. Posts and
    // sub-posts go to the same address, and a sub-post is sent with is_finf=1 and without
    // commit_fr and is_vipdel.
    const struct {
        const char* what;
        Call call;
        const char* path;
        std::string body;
    } cases[] = {
        {"web ban with post id", [](CTiebaOperate& f) { return f.BanID(QStringLiteral("坏人"), QStringLiteral("9001")); },
         "/pmc/blockid",
         "day=3&fid=52&tbs=" + tbs + "&ie=gbk&user_name%5B%5D=" + user + "&pid%5B%5D=9001&reason=" + reason},
        {"web ban", [](CTiebaOperate& f) { return f.BanID(QStringLiteral("坏人")); }, "/pmc/blockid",
         "day=3&fid=52&tbs=" + tbs + "&ie=gbk&user_name%5B%5D=" + user + "&reason=" + reason},
        {"client ban", [](CTiebaOperate& f) { return f.BanIDClient(QStringLiteral("坏人")); },
         "/c/c/bawu/commitprison", clientWire + "&sign=" + Sign(clientForm).toStdString()},
        {"blacklist", [](CTiebaOperate& f) { return f.Defriend(QStringLiteral("1001")); },
         "/bawu2/platform/addBlack",
         "ie=utf-8&tbs=" + tbs + "&user_id=1001&word=" + ENCODED_FORUM},
        {"thread", [](CTiebaOperate& f) { return f.DeleteThread(QStringLiteral("3922635509")); },
         "/f/commit/thread/delete",
         std::string("kw=") + ENCODED_FORUM + "&fid=52&tid=3922635509&ie=utf-8&tbs=" + tbs},
        {"post", [](CTiebaOperate& f) { return f.DeletePost(QStringLiteral("3922635509"), QStringLiteral("9001")); },
         "/f/commit/post/delete",
         "commit_fr=pb&ie=utf-8&tbs=" + tbs + "&kw=" + ENCODED_FORUM
             + "&fid=52&tid=3922635509&is_vipdel=0&pid=9001&is_finf=false"},
        {"sub-post", [](CTiebaOperate& f) { return f.DeleteLZL(QStringLiteral("3922635509"), QStringLiteral("7001")); },
         "/f/commit/post/delete",
         "ie=utf-8&tbs=" + tbs + "&kw=" + ENCODED_FORUM + "&fid=52&tid=3922635509&pid=7001&is_finf=1"},
    };

    for (const auto& row : cases) {
        server.Reply(row.path, SUCCESS);
        // Counted anew for each row, as the rows share one server. Exactly one more request means
        // the call was neither repeated nor split, and that back() belongs to this row.
        const size_t before = Moderation().size();
        EXPECT_EQ(row.call(forum), QLatin1String("0")) << row.what;
        const auto requests = Moderation();
        ASSERT_EQ(requests.size(), before + 1) << row.what;
        const RecordedRequest& request = requests.back();
        EXPECT_EQ(request.method, "POST") << row.what;
        EXPECT_EQ(request.target, row.path) << row.what;
        EXPECT_EQ(request.body, row.body) << row.what;
        EXPECT_EQ(request.cookie, COOKIE.toStdString()) << row.what;
    }
    EXPECT_FALSE(DumpExists("operation.txt"));
}

TEST_F(OperateModeration, WebBansReadTheCurrentOptions)
{
    server.Reply("/pmc/blockid", SUCCESS);
    // The context was built with 3 days and a reason, so day=10 in the body shows that the options
    // are read when the ban is sent.
    banDuration = 10;
    banReason.clear();
    forum.BanID(QStringLiteral("bob"));
    ASSERT_EQ(Moderation().size(), 1u);
    // An empty reason goes out as one encoded space, not as an empty field.
    EXPECT_EQ(Moderation()[0].body,
              "day=10&fid=52&tbs=" + TBS.toStdString() + "&ie=gbk&user_name%5B%5D=bob&reason=%20");
}

TEST_F(OperateModeration, TheAnswerGivesTheResultCodeAndItsWords)
{
    // The code stays text. An answer without a readable code gives an empty string and a timeout
    // gives "-65536"; neither equals "0", so both count as failures. The words are left empty in
    // the successful rows because they are not compared there.
    const struct {
        CannedReply reply;
        const char* code;
        QString text;
    } cases[] = {
        {{SUCCESS, {}, false, {}}, "0", QString()},
        {{R"({"error_code":"0","error_msg":"","time":1600000000})", {}, false, {}}, "0", QString()},
        {{R"({"no":890,"err_code":890,"error":"\u8d34\u5b50\u5df2\u5220"})", {}, false, {}}, "890",
         QStringLiteral("贴子已删")},
        {{R"({"no":4011,"err_code":4011,"error":"need vcode"})", {}, false, {}}, "4011",
         QStringLiteral("需要验证码(操作太快？)")},
        {{R"({"error_code":"12","error_msg":"forbidden"})", {}, false, {}}, "12", QStringLiteral("已被系统封禁")},
        {{"<html>502 Bad Gateway</html>", {}, false, {}}, "", QStringLiteral("未知错误")},
        {{{}, {}, true, {}}, "-65536", QStringLiteral("超时")},
    };
    for (const auto& row : cases) {
        // A dump left by the row before would make a later success look like a failure.
        QFile::remove(QStringLiteral("operation.txt"));
        server.Reply("/f/commit/post/delete", row.reply);

        const QString code = forum.DeletePost(QStringLiteral("1"), QStringLiteral("2"));
        EXPECT_EQ(code, QLatin1String(row.code)) << row.reply.body;
        const bool success = code == QLatin1String("0");
        EXPECT_EQ(DumpExists("operation.txt"), !success) << row.reply.body;
        if (!success) {
            EXPECT_EQ(GetTiebaErrorText(code), row.text) << row.reply.body;
        }
        // A request that timed out has no body to compare, so for it only the existence of the
        // dump is checked.
        if (!success && !row.reply.hang) {
            EXPECT_EQ(ReadDump("operation.txt"), QString::fromStdString(row.reply.body));
        }
    }
}

// A JSON answer's code is its own top-level member, wherever that stands;
// members whose names merely end the same way do not count.
TEST_F(OperateModeration, TheCodeIsTheAnswersOwnMemberWhereverItStands)
{
    // Two rows show why the whole name and the level both count: with "error_no":4 beside "no":0
    // the code is 0, and with a "no":0 nested in data the code is the outer 12. A JSON object that
    // has no code member gives an empty code, which is dumped like any other failure.
    const struct {
        const char* answer;
        const char* code;
    } cases[] = {
        {R"({"no":0})", "0"},
        {R"({"err_code":0,"error":"","no":0})", "0"},
        {R"({"errmsg":"成功","errno":0})", "0"},  // bans and blacklisting answer "errno"
        {R"({"errno":308,"errmsg":"no rights"})", "308"},
        {R"({"error_no":4,"no":0,"error":""})", "0"},
        {R"({"data":{"no":0,"mute_flag":0},"error_code":"12"})", "12"},
        {R"({"data":{"vcode":"abc"},"error_code":"4011"})", "4011"},
        {R"({"error_msg":"","error_code":"0"})", "0"},
        {R"({"error":"no code at all"})", ""},
        // Not JSON: the code is cut out of the text.
        {R"(callback({"no":0,"error":""}))", "0"},
        {R"(callback({"error_code":"12"}))", "12"},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.answer);
        QFile::remove(QStringLiteral("operation.txt"));
        server.Reply("/f/commit/thread/delete", row.answer);

        EXPECT_EQ(forum.DeleteThread(QStringLiteral("1")), QString::fromUtf8(row.code));
        // The string_view compares characters; comparing the plain pointer with a literal would
        // compare addresses.
        EXPECT_EQ(DumpExists("operation.txt"), std::string_view(row.code) != "0");
    }
}

TEST_F(OperateModeration, ErrorTextsNameEachKnownCode)
{
    // Codes are matched as text, not as numbers: "890" has its own words, while "0890" falls
    // through to the unknown error, as the empty code does.
    const struct {
        const char* code;
        QString text;
    } cases[] = {
        {"-65536", QStringLiteral("超时")},
        {"-1", QStringLiteral("权限不足")},
        {"4", QStringLiteral("参数校验失败")},
        {"11", QStringLiteral("度娘抽了")},
        {"12", QStringLiteral("已被系统封禁")},
        {"14", QStringLiteral("已被系统封禁")},
        {"74", QStringLiteral("用户不存在(可能帖子已被删且用户已退出本吧会员且用户已隐藏动态)")},
        {"77", QStringLiteral("操作失败")},
        {"78", QStringLiteral("参数错误")},
        {"308", QStringLiteral("你被封禁或失去权限")},
        {"871", QStringLiteral("高楼不能删")},
        {"872", QStringLiteral("精品贴不能删")},
        {"890", QStringLiteral("贴子已删")},
        {"4011", QStringLiteral("需要验证码(操作太快？)")},
        {"", QStringLiteral("未知错误")},
        {"0890", QStringLiteral("未知错误")},
        {"1", QStringLiteral("未知错误")},
    };
    for (const auto& row : cases)
        EXPECT_EQ(GetTiebaErrorText(QLatin1String(row.code)), row.text) << row.code;
}

TEST_F(OperateModeration, CookiesSetByOneAnswerTravelWithTheNextRequest)
{
    // Only the name and value may end up in the cookie text; path and domain are attributes of the
    // answer's cookie and must not be sent back.
    server.Reply("/f/commit/thread/delete", CannedReply{SUCCESS, "STOKEN=renewed; path=/; domain=.test", false, {}});
    server.Reply("/f/commit/post/delete", CannedReply{SUCCESS, "BAIDUID=B1D; path=/", false, {}});

    forum.DeleteThread(QStringLiteral("1"));
    forum.DeletePost(QStringLiteral("1"), QStringLiteral("2"));
    forum.DeleteLZL(QStringLiteral("1"), QStringLiteral("3"));

    // STOKEN appears once, with its new value, and BAIDUID is added behind it with a closing
    // semicolon.
    const QString renewed = QStringLiteral("BDUSS=") + BDUSS + QStringLiteral(";STOKEN=renewed;");
    const auto requests = Moderation();
    ASSERT_EQ(requests.size(), 3u);
    // The first request still carries the initial cookie, since the renewal arrives only with its
    // answer.
    EXPECT_EQ(requests[0].cookie, COOKIE.toStdString());
    EXPECT_EQ(requests[1].cookie, renewed.toStdString());
    EXPECT_EQ(requests[2].cookie, (renewed + QStringLiteral("BAIDUID=B1D;")).toStdString());
    EXPECT_EQ(cookie, renewed + QStringLiteral("BAIDUID=B1D;")) << "the caller's cookie text is kept up to date";
}

// The HTTP client rewrites the shared cookie text in place, so requests that
// carry it must not overlap, whichever copy of the context sends them.
TEST_F(OperateModeration, RequestsCarryingTheCookieNeverOverlap)
{
    // The 15 ms delay keeps each request open for a while, so requests that were not serialised
    // would meet at the server and push the maximum above 1.
    server.Reply("/f/commit/post/delete",
                 CannedReply{SUCCESS, "STOKEN=renewed; path=/", false, std::chrono::milliseconds(15)});
    const CTiebaOperate copy(forum);
    // These four are separate copies that work on the fixture's one cookie text, so the exclusion
    // has to hold across copies and not just within one object.
    std::vector<CTiebaOperate> contexts{forum, copy, forum, copy};

    // Sized in advance so that the threads never resize it. Thread t writes only slots t * 3 to t
    // * 3 + 2 (thread 2 fills 6 to 8), so the results need no lock.
    std::vector<QString> results(contexts.size() * 3);
    std::vector<std::thread> threads;
    for (size_t t = 0; t < contexts.size(); ++t) {
        // t is captured by value because the loop goes on changing it; what is captured by
        // reference outlives the threads, which are joined below.
        threads.emplace_back([&, t] {
            for (size_t i = 0; i < 3; ++i)
                results[t * 3 + i] = contexts[t].DeletePost(QStringLiteral("1"), QString::number(t * 3 + i));
        });
    }
    for (std::thread& thread : threads)
        thread.join();

    EXPECT_EQ(server.MaxConcurrentCookieRequests(), 1);
    for (const QString& result : results)
        EXPECT_EQ(result, QLatin1String("0"));
    // All twelve answers set the same STOKEN, and it must still stand in the text only once.
    EXPECT_EQ(cookie, QStringLiteral("BDUSS=") + BDUSS + QStringLiteral(";STOKEN=renewed;"));
}

TEST_F(OperateModeration, FailedAnswersAreDumpedWithoutTheLoginSecrets)
{
    // The secrets are echoed both within the whole cookie text and as single values, so blanking
    // out the cookie as one string would not be enough. The code 77 makes this a failure, which is
    // what causes the dump.
    const std::string echo = R"({"no":77,"error":"bad request","echo":{"cookie":")" + COOKIE.toStdString()
                             + R"(","BDUSS":")" + BDUSS.toStdString() + R"(","STOKEN":")" + STOKEN.toStdString()
                             + R"("}})";
    server.Reply("/c/c/bawu/commitprison", echo);

    EXPECT_EQ(forum.BanIDClient(QStringLiteral("bob")), QLatin1String("77"));
    const QString dumped = ReadDump("operation.txt");
    // ReadDump returns an empty string for a missing file, and the two checks below would pass on
    // that; this one proves there is a dump to search.
    EXPECT_TRUE(dumped.contains(QStringLiteral("bad request")));
    EXPECT_FALSE(dumped.contains(BDUSS));
    EXPECT_FALSE(dumped.contains(STOKEN));
}

} // namespace
