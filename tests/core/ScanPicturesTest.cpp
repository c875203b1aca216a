// The scan and the picture host: a picture that does not come is reported
// with its item and the thread read again, and a stop ends a download that
// hangs. Apart from the other engine tests: decoding and drawing pictures
// goes through libraries that ThreadSanitizer cannot follow.

#include "EngineTestSupport.h"

#include <core/ImageCondition.h>
#include <core/Rule.h>

#include <gmock/gmock.h>

#include <QFile>

#include <set>
#include <string>

using namespace engine_test;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

namespace {

class ScanPicturesTest : public ::testing::Test {
protected:
    ScanPicturesTest()
    {
        FlagSpamPicture(QStringLiteral("广告图"));
        tid = world.Thread("有图", "一楼");
        PostWithPictures();
    }
    ~ScanPicturesTest() override
    {
        scan.reset();
        EXPECT_TRUE(CKVNOperate::GetInstance().WaitUntilIdle(PATIENCE));
    }

    // A post of two pictures, the spam picture first.
    void PostWithPictures()
    {
        using forumsim::Piece;
        world.sim.AddPost({tid, world.User("路人乙"),
                           {Piece::MakePicture(forumsim::PictureKind::SpamExact), Piece::MakePicture()},
                           forumsim::SpamKind::Picture, 0});
    }
    // The plan flags every item that shows the simulator's spam picture.
    void FlagSpamPicture(const QString& name)
    {
        const QString path = QStringLiteral("reference.jpg");
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QByteArray::fromStdString(world.sim.ReferencePicture()));
        file.close();
        auto picture = std::make_shared<CImageParam>();
        picture->m_imagePath = path;
        picture->m_algorithm = CImageParam::MATCH_TEMPLATE;
        picture->m_threshold = 0.02;
        CImageCondition::UpdateImage(*picture);
        ASSERT_FALSE(picture->m_image.empty());
        CIllegalRule rule;
        rule.m_name = name;
        rule.m_conditions = {picture};
        std::lock_guard<std::mutex> lock(world.config.m_optionsLock);
        world.config.m_illegalRules->push_back(rule);
    }
    QString Link() const
    {
        return QStringLiteral("<a href=\"") + Q(world.sim.BaseUrl()) + QStringLiteral("/p/") + QString::number(tid)
               + QStringLiteral("\">有图");
    }
    bool Remembered() const { return world.cache.m_reply.Contains(static_cast<int64_t>(tid)); }

    EngineWorld world;
    uint64_t tid = 0;
    // The forum stays as it is.
    Listening veto{g_preOperateEvent, [](const Operation&, int& result) { result = 0; }};
    std::unique_ptr<TestScan> scan = std::make_unique<TestScan>();
};

}  // namespace

TEST_F(ScanPicturesTest, AHangingPictureHostIsReportedOncePerItemAndTheThreadReadAgain)
{
    HoldAnswers(world, {"picture"});
    RunPasses(*scan, 1);
    // Two pictures that did not come, one line for their post.
    EXPECT_THAT(world.log.LinesWith(QStringLiteral("获取")),
                ElementsAre(Link() + QStringLiteral("</a> 2楼 <font color=red>获取图片失败(超时)，暂时跳过</font>")));
    EXPECT_FALSE(Remembered());

    // Once the pictures come, the post is judged by them.
    world.sim.SetFaults({});
    world.log.Clear();
    RunPasses(*scan, 1);
    EXPECT_THAT(world.log.LinesWith(QStringLiteral("获取")), IsEmpty());
    EXPECT_EQ(world.log.LinesWith(QStringLiteral("</a> 2楼")).size(), 1);
    EXPECT_TRUE(Remembered());
}

TEST_F(ScanPicturesTest, APictureThatDidNotComeIsNotWaitedForAgainInTheSamePass)
{
    // Two rules that look at every picture, and a second post: four
    // pictures, each waited for once, and one line per post.
    FlagSpamPicture(QStringLiteral("广告图二"));
    PostWithPictures();
    HoldAnswers(world, {"picture"});
    RunPasses(*scan, 1);
    std::set<std::string> asked;
    for (const forumsim::JournalEntry& entry : world.Requests("picture"))
        EXPECT_TRUE(asked.insert(entry.path).second) << entry.path << " asked for again";
    EXPECT_EQ(asked.size(), 4u);
    EXPECT_THAT(world.log.LinesWith(QStringLiteral("获取")),
                ElementsAre(Link() + QStringLiteral("</a> 2楼 <font color=red>获取图片失败(超时)，暂时跳过</font>"),
                            Link() + QStringLiteral("</a> 3楼 <font color=red>获取图片失败(超时)，暂时跳过</font>")));

    // The next pass asks again, and judges by what comes.
    world.sim.SetFaults({});
    world.log.Clear();
    RunPasses(*scan, 1);
    EXPECT_EQ(world.log.LinesWith(QStringLiteral("广告图")).size(), 2);
    EXPECT_TRUE(Remembered());
}

TEST_F(ScanPicturesTest, AStopEndsADownloadThatHangs)
{
    HoldAnswersUntilStopped(world, {"picture"});
    scan->StartScan(QStringLiteral("1"));
    ASSERT_TRUE(WaitUntil([&] { return Held(world, "picture"); }));
    scan->StopScan();
    // Without the stop reaching the download, this waits for its hour.
    ASSERT_TRUE(WaitUntil([&] { return !scan->IsScanning(); }));

    ExpectNoRequestAfterNow(world, "");
    EXPECT_THAT(world.log.LinesWith(QStringLiteral("获取")), IsEmpty());
    EXPECT_EQ(world.log.Lines().last(), QStringLiteral("<font color=green>扫描结束</font>"));
    EXPECT_FALSE(Remembered());
}
