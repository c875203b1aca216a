// The picture condition on a whole simulated forum: every item the web reader
// delivers is judged against the forum's spam picture, and exactly the items
// that show it (as it is, with faint noise, or pasted into a larger picture)
// are flagged, each picture downloaded once.

#include "CoreTestSupport.h"

#include <core/ImageCache.h>
#include <core/ImageCondition.h>

#include <forumlink/ServiceSettings.h>
#include <forumlink/TiebaClawerWeb.h>

#include <forumsim/Simulator.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

using namespace core_test;

namespace {

using ItemKey = std::pair<forumsim::ItemKind, uint64_t>;

// These are UTF-8 bytes. The simulator takes them as they are, while the reader needs them
// converted with fromUtf8.
const char* FORUM = "图片吧";

class ImageForumsimTest : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        m_previous = QDir::currentPath();
        // The picture cache lives under the working directory, so a fresh folder makes it start
        // empty. Pictures left from another run would hide downloads from the count at the end.
        ASSERT_TRUE(QDir::setCurrent(m_dir.path()));

        forumsim::SimulatorOptions options;
        options.forums = {{FORUM, 30}};
        m_sim = std::make_unique<forumsim::Simulator>(options);
        m_sim->Start();
        m_sim->WriteServiceXml(m_dir.filePath(QStringLiteral("service.xml")).toStdString());
        // This reads the service.xml just written to the same folder, which directs the reader's
        // requests to the simulator. It has to come before the first request.
        ASSERT_TRUE(CServiceSettings::GetInstance().LoadDeployment(m_dir.path()));
    }

    void TearDown() override
    {
        m_sim.reset();
        // The settings are a singleton that outlives this fixture, so without the reset later
        // tests would still address the stopped simulator.
        CServiceSettings::GetInstance().UseDefault();
        QDir::setCurrent(m_previous);
    }

    // Every kind of spam picture at least once, beside ordinary pictures.
    void AddPictureItems()
    {
        using forumsim::Piece;
        using forumsim::PictureKind;
        using forumsim::SpamKind;
        // Two threads with three posts each make eight items. Five of them are labelled as picture
        // spam: this opening post and, in either thread, the exact and the near copy.
        const uint64_t spamThread = m_sim->AddThread(
            {FORUM, {}, "看图", {Piece::MakeText("好东西"), Piece::MakePicture(PictureKind::SpamEmbedded)},
             SpamKind::Picture, 0});
        const uint64_t plainThread =
            m_sim->AddThread({FORUM, {}, "风景", {Piece::MakeText("随手拍"), Piece::MakePicture()}, SpamKind::None, 0});
        // The ordinary thread gets spam replies too, so a spam picture in a reply must not cause
        // the thread itself to be flagged.
        for (uint64_t tid : {spamThread, plainThread}) {
            m_sim->AddPost({tid, {}, {Piece::MakeText("原图"), Piece::MakePicture(PictureKind::SpamExact)},
                            SpamKind::Picture, 0});
            m_sim->AddPost({tid, {}, {Piece::MakePicture(PictureKind::SpamNear)}, SpamKind::Picture, 0});
            m_sim->AddPost({tid, {}, {Piece::MakePicture(), Piece::MakePicture()}, SpamKind::None, 0});
        }
    }

    CImageParam SpamPicture()
    {
        CImageParam param;
        param.m_imagePath = m_dir.filePath(QStringLiteral("reference.jpg"));
        QFile file(param.m_imagePath);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QByteArray::fromStdString(m_sim->ReferencePicture()));
        // Closing writes out the buffered bytes; UpdateImage opens the file by its path and would
        // otherwise find it incomplete.
        file.close();
        // Of the four measures, template matching is the one that finds the reference inside a
        // larger picture, which the embedded kind needs.
        param.m_algorithm = CImageParam::MATCH_TEMPLATE;
        param.m_threshold = 0.02;
        CImageCondition::UpdateImage(param);
        EXPECT_FALSE(param.m_image.empty());
        return param;
    }

    QTemporaryDir m_dir;
    QString m_previous;
    std::unique_ptr<forumsim::Simulator> m_sim;
};

uint64_t Id(const QString& text)
{
    // Text that is not a number gives 0.
    return text.toULongLong();
}

}  // namespace

TEST_F(ImageForumsimTest, AFullScanFlagsTheSpamPicturesAndNothingElse)
{
    // The items must be in place before the list is fetched and the labels are read, so that both
    // describe the same forum.
    AddPictureItems();
    const CImageParam spam = SpamPicture();
    const QString fid = QString::number(m_sim->Forum(FORUM).fid);

    std::vector<ThreadInfo> threads;
    ASSERT_TRUE(TiebaClawerWeb::GetInstance().GetThreads(QString::fromUtf8(FORUM), QStringLiteral("0"), threads));
    ASSERT_EQ(threads.size(), m_sim->Threads(FORUM).size()) << "the whole forum fits on the first list page";

    // Results from the thread list and from the thread pages are kept apart, because each is
    // compared with its own expected set.
    std::set<ItemKey> flaggedInList;
    std::set<ItemKey> flagged;
    size_t judged = 0;
    int pos = -1;
    int length = -1;
    for (const ThreadInfo& thread : threads) {
        ++judged;
        if (spam.MatchThread(thread, pos, length))
            flaggedInList.insert({forumsim::ItemKind::Thread, Id(thread.tid)});
        const std::optional<forumsim::ThreadRecord> record = m_sim->Thread(Id(thread.tid));
        ASSERT_TRUE(record.has_value());
        // Pages are counted from 1 and the last one is included.
        for (uint32_t page = 1; page <= record->totalPages; ++page) {
            std::vector<PostInfo> posts;
            std::vector<LzlInfo> lzls;
            ASSERT_EQ(TiebaClawerWeb::GetInstance().GetPosts(fid, thread.tid, QString::number(page), posts, lzls),
                      TiebaClawer::POSTS_OK);
            for (const PostInfo& post : posts) {
                ++judged;
                // The forum counts a thread's opening post as the thread.
                if (spam.MatchPost(post, pos, length))
                    flagged.insert(post.floor == QLatin1String("1") ? ItemKey{forumsim::ItemKind::Thread, Id(post.tid)}
                                                                    : ItemKey{forumsim::ItemKind::Post, Id(post.pid)});
            }
            for (const LzlInfo& lzl : lzls) {
                ++judged;
                if (spam.MatchLzl(lzl, pos, length))
                    flagged.insert({forumsim::ItemKind::SubPost, Id(lzl.commentId)});
            }
        }
    }

    std::set<ItemKey> pictureSpam;
    std::set<ItemKey> pictureSpamThreads;
    for (const forumsim::LabeledItem& item : m_sim->Labels()) {
        // Items with another label, ordinary ones and other kinds of spam alike, are not expected
        // to be flagged by a picture condition.
        if (item.label != forumsim::SpamKind::Picture)
            continue;
        pictureSpam.insert({item.kind, item.id});
        if (item.kind == forumsim::ItemKind::Thread)
            pictureSpamThreads.insert({item.kind, item.id});
    }
    EXPECT_GE(pictureSpam.size(), 5u);
    // Comparing whole sets catches both a missed spam picture and an ordinary item flagged by
    // mistake.
    EXPECT_EQ(flagged, pictureSpam);
    EXPECT_FALSE(pictureSpamThreads.empty());
    EXPECT_EQ(flaggedInList, pictureSpamThreads) << "the thread list shows the opening post's pictures";
    // A thread is counted once from the list and again as its opening post. With five spam items,
    // at least 51 judgements are needed.
    EXPECT_GT(judged, pictureSpam.size() * 10) << "a forum of mostly ordinary items";
    EXPECT_EQ(pos, -1);
    EXPECT_EQ(length, -1);

    // A thread's picture is the same address as its opening post's, and
    // every author's portrait is asked for by all of the author's items.
    std::map<std::string, int> downloads;
    for (const forumsim::JournalEntry& entry : m_sim->Journal())
        if (entry.role == "picture" || entry.role == "portrait")
            ++downloads[entry.path];
    // Without this check an empty journal would let the loop below pass without testing anything.
    EXPECT_FALSE(downloads.empty());
    for (const auto& [path, count] : downloads)
        EXPECT_EQ(count, 1) << path;
}
