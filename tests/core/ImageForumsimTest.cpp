// The picture condition on a whole simulated forum: every item the web reader
// delivers is judged against the forum's spam picture, and exactly the items
// that show it (as it is, with faint noise, or pasted into a larger picture)
// are flagged, each picture downloaded once.

#include "CoreTestSupport.h"

#include <core/ImageCache.h>
#include <core/ImageCondition.h>
#include <core/ImageDownloadWatch.h>
#include <core/QRCodeCondition.h>

#include <forumlink/ServiceSettings.h>
#include <forumlink/TiebaClawerWeb.h>

#include <forumsim/PictureSpam.h>
#include <forumsim/Simulator.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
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

uint64_t Id(const QString& text)
{
    // Text that is not a number gives 0.
    return text.toULongLong();
}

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
        param.m_imagePath = ReferenceFile();
        param.m_algorithm = CImageParam::MATCH_TEMPLATE;
        param.m_threshold = 0.02;
        CImageCondition::UpdateImage(param);
        EXPECT_FALSE(param.m_image.empty());
        return param;
    }

    struct Judged {
        std::set<ItemKey> flagged;        // by the items of the post pages
        std::set<ItemKey> flaggedInList;  // threads by their entry in the thread list
        size_t items = 0;
        int pos = -1;
        int length = -1;
    };

    // Every item the web reader delivers, judged by one condition.
    Judged JudgeForum(const CConditionParam& condition)
    {
        Judged judged;
        const QString fid = QString::number(m_sim->Forum(FORUM).fid);
        std::vector<ThreadInfo> threads;
        EXPECT_TRUE(TiebaClawerWeb::GetInstance().GetThreads(QString::fromUtf8(FORUM), QStringLiteral("0"), threads));
        EXPECT_EQ(threads.size(), m_sim->Threads(FORUM).size()) << "the whole forum fits on the first list page";
        for (const ThreadInfo& thread : threads) {
            ++judged.items;
            if (condition.MatchThread(thread, judged.pos, judged.length))
                judged.flaggedInList.insert({forumsim::ItemKind::Thread, Id(thread.tid)});
            const std::optional<forumsim::ThreadRecord> record = m_sim->Thread(Id(thread.tid));
            EXPECT_TRUE(record.has_value());
            for (uint32_t page = 1; record && page <= record->totalPages; ++page) {
                std::vector<PostInfo> posts;
                std::vector<LzlInfo> lzls;
                EXPECT_EQ(TiebaClawerWeb::GetInstance().GetPosts(fid, thread.tid, QString::number(page), posts, lzls),
                          TiebaClawer::POSTS_OK);
                for (const PostInfo& post : posts) {
                    ++judged.items;
                    // The forum counts a thread's opening post as the thread.
                    if (condition.MatchPost(post, judged.pos, judged.length))
                        judged.flagged.insert(post.floor == QLatin1String("1")
                                                  ? ItemKey{forumsim::ItemKind::Thread, Id(post.tid)}
                                                  : ItemKey{forumsim::ItemKind::Post, Id(post.pid)});
                }
                for (const LzlInfo& lzl : lzls) {
                    ++judged.items;
                    if (condition.MatchLzl(lzl, judged.pos, judged.length))
                        judged.flagged.insert({forumsim::ItemKind::SubPost, Id(lzl.commentId)});
                }
            }
        }
        return judged;
    }

    // The items that show a picture of one of the kinds, by the forum's
    // records (sub-posts show no pictures); the threads among them.
    std::pair<std::set<ItemKey>, std::set<ItemKey>> Showing(const std::set<forumsim::PictureKind>& kinds) const
    {
        std::set<ItemKey> items;
        std::set<ItemKey> threads;
        for (const forumsim::ThreadRecord& thread : m_sim->Threads(FORUM)) {
            for (const forumsim::PostRecord& post : m_sim->Posts(thread.tid)) {
                const bool shows = std::any_of(post.content.begin(), post.content.end(), [&](const forumsim::Piece& piece) {
                    return piece.type == forumsim::PieceType::Picture && kinds.count(piece.picture) != 0;
                });
                if (!shows)
                    continue;
                if (post.floor == 1) {
                    items.insert({forumsim::ItemKind::Thread, thread.tid});
                    threads.insert({forumsim::ItemKind::Thread, thread.tid});
                } else {
                    items.insert({forumsim::ItemKind::Post, post.pid});
                }
            }
        }
        return {items, threads};
    }

    // The reference picture as a file of the test's folder.
    QString ReferenceFile()
    {
        const QString path = m_dir.filePath(QStringLiteral("reference.jpg"));
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QByteArray::fromStdString(m_sim->ReferencePicture()));
        return path;
    }

    QTemporaryDir m_dir;
    QString m_previous;
    std::unique_ptr<forumsim::Simulator> m_sim;
};

}  // namespace

TEST_F(ImageForumsimTest, AFullScanFlagsTheSpamPicturesAndNothingElse)
{
    AddPictureItems();
    const CImageParam spam = SpamPicture();
    const Judged judged = JudgeForum(spam);
    const std::set<ItemKey>& flagged = judged.flagged;
    const std::set<ItemKey>& flaggedInList = judged.flaggedInList;
    int pos = judged.pos;
    int length = judged.length;

    std::set<ItemKey> pictureSpam;
    std::set<ItemKey> pictureSpamThreads;
    for (const forumsim::LabeledItem& item : m_sim->Labels()) {
        if (item.label != forumsim::SpamKind::Picture)
            continue;
        pictureSpam.insert({item.kind, item.id});
        if (item.kind == forumsim::ItemKind::Thread)
            pictureSpamThreads.insert({item.kind, item.id});
    }
    EXPECT_GE(pictureSpam.size(), 5u);
    EXPECT_EQ(flagged, pictureSpam);
    EXPECT_FALSE(pictureSpamThreads.empty());
    EXPECT_EQ(flaggedInList, pictureSpamThreads) << "the thread list shows the opening post's pictures";
    EXPECT_GT(judged.items, pictureSpam.size() * 10) << "a forum of mostly ordinary items";
    EXPECT_EQ(pos, -1);
    EXPECT_EQ(length, -1);

    // A thread's picture is the same address as its opening post's, and
    // every author's portrait is asked for by all of the author's items.
    std::map<std::string, int> downloads;
    for (const forumsim::JournalEntry& entry : m_sim->Journal())
        if (entry.role == "picture" || entry.role == "portrait")
            ++downloads[entry.path];
    EXPECT_FALSE(downloads.empty());
    for (const auto& [path, count] : downloads)
        EXPECT_EQ(count, 1) << path;
}

// Picture spam as it is re-posted: the hash rule flags exactly the items
// that show a copy of the reference (the exact and faintly noisy ones of the
// seeding included, not the one pasted into a larger photo), the QR rule
// exactly those that show a code to a chat group; near-duplicate photos of
// one another are no copies of the reference.
TEST_F(ImageForumsimTest, TheHashAndQRCodeRulesFlagExactlyTheVariantsTheyTarget)
{
    AddPictureItems();
    forumsim::PostPictureSpam(*m_sim, FORUM);

    CImageParam hash;
    hash.m_imagePath = ReferenceFile();
    hash.m_algorithm = CImageParam::PERCEPTUAL_HASH;
    hash.m_threshold = CImageParam::DEFAULT_HASH_DISTANCE;
    CImageCondition::UpdateImage(hash);
    ASSERT_FALSE(hash.m_image.empty());
    std::set<forumsim::PictureKind> copies{std::begin(forumsim::REPOSTED_REFERENCE_KINDS),
                                           std::end(forumsim::REPOSTED_REFERENCE_KINDS)};
    copies.insert({forumsim::PictureKind::SpamExact, forumsim::PictureKind::SpamNear});
    const auto [copyItems, copyThreads] = Showing(copies);
    ASSERT_GE(copyItems.size(), 10u);
    const Judged byHash = JudgeForum(hash);
    EXPECT_EQ(byHash.flagged, copyItems);
    EXPECT_EQ(byHash.flaggedInList, copyThreads);

    CQRCodeParam code;
    code.m_keyword.Set(QString::fromStdString(m_sim->Spam().chatGroupUrl), false, false);
    const auto [codeItems, codeThreads] = Showing({forumsim::PictureKind::SpamQRCode});
    ASSERT_EQ(codeItems.size(), 2u);
    const Judged byCode = JudgeForum(code);
    EXPECT_EQ(byCode.flagged, codeItems);
    EXPECT_EQ(byCode.flaggedInList, codeThreads);

    // The ground truth says the same.
    std::set<ItemKey> labelledCodes;
    for (const forumsim::LabeledItem& item : m_sim->Labels())
        if (item.label == forumsim::SpamKind::QRCode)
            labelledCodes.insert({item.kind, item.id});
    EXPECT_EQ(labelledCodes, codeItems);
    EXPECT_EQ(byHash.pos, -1);
    EXPECT_EQ(byCode.length, -1);
}

// A picture the service says is not there, and one whose bytes are no
// picture, are asked for once however many picture rules judge the item and
// however often: the host has answered, so nothing is reported missed either
// (the item's thread would be read again every pass).
TEST_F(ImageForumsimTest, APictureThatCannotBeHadIsAskedForOnceByEveryPictureRule)
{
    const QString base = QString::fromStdString(m_sim->BaseUrl());
    const std::string gone = "/forum/pic/item/gone.jpg";
    // The service answers a Flash clip there.
    const std::string clip = "/video/clip.jpg";
    const std::string portrait = "/sys/portrait/item/fe0123";
    const auto tag = [&](const std::string& path) {
        return QStringLiteral("<img class=\"BDE_Image\" src=\"") + base + QString::fromStdString(path)
               + QStringLiteral("\" >");
    };
    PostInfo post = Post(QStringLiteral("2"), tag(gone) + tag(clip));
    post.authorPortraitUrl = base + QString::fromStdString(portrait);

    const CImageParam pixels = SpamPicture();
    CImageParam hash;
    hash.m_imagePath = ReferenceFile();
    hash.m_algorithm = CImageParam::PERCEPTUAL_HASH;
    hash.m_threshold = CImageParam::DEFAULT_HASH_DISTANCE;
    CImageCondition::UpdateImage(hash);
    ASSERT_FALSE(hash.m_image.empty());
    CQRCodeParam code;
    const CConditionParam* rules[] = {&pixels, &hash, &code};

    m_sim->ResetJournal();
    for (int pass = 1; pass <= 3; ++pass) {
        for (const CConditionParam* rule : rules) {
            const CImageDownloadWatch watch;
            int pos = -1;
            int length = -1;
            EXPECT_FALSE(rule->MatchPost(post, pos, length)) << "pass " << pass;
            EXPECT_EQ(watch.Worst(), CImageDownloadWatch::NOTHING_MISSED) << "pass " << pass;
        }
    }

    std::map<std::string, std::vector<int>> answers;
    for (const forumsim::JournalEntry& entry : m_sim->Journal())
        answers[entry.path].push_back(entry.status);
    EXPECT_EQ(answers[gone], std::vector<int>{404});
    EXPECT_EQ(answers[clip], std::vector<int>{200});
    EXPECT_EQ(answers[portrait], std::vector<int>{200});
    EXPECT_EQ(answers.size(), 3u);
}
