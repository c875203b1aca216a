// The confirm dialog in the flow of the operation engine, against the forum
// simulator: closing at any moment of a question, the answers for many
// questions at once, where the dialogs open, and the reader's view of the
// item.

#include "DialogsTestSupport.h"

#include <dialogs/ConfirmDlg.h>
#include <dialogs/ItemPreview.h>

#include <core/CoreEvents.h>
#include <core/KVNCoreConfig.h>
#include <core/KVNOperate.h>
#include <core/Operation.h>

#include <QDir>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextImageFormat>

#include <algorithm>
#include <memory>
#include <set>
#include <string>
#include <thread>

using namespace dialogs_test;
using namespace std::chrono_literals;

namespace {

// Both messages begin alike and differ in their last word, so the rule button has to go by the
// whole message.
const QString RULE_A = QStringLiteral("<font color=red> 触发违规规则 </font>广告");
const QString RULE_B = QStringLiteral("<font color=red> 触发违规规则 </font>引流");

// An engine of the test's own, asking through the confirm dialog.
class Engine : public CKVNOperate {
public:
    Engine() = default;
    ~Engine() override = default;
};

class ConfirmFlowTest : public SimulatedForum {
protected:
    void SetUp() override
    {
        SimulatedForum::SetUp();
        // A fatal failure in the base SetUp returns from that function alone, so it is checked
        // here before the plan and the simulator are used.
        if (HasFatalFailure())
            return;
        *plan.m_confirm = 1;
        *plan.m_delete = 1;
        *plan.m_deleteInterval = 0;
        // The engine raises this event on a thread of its own, which then blocks in Confirm until
        // the verdict is in result. engine is read at the time of the question, because tests
        // replace it between rounds.
        m_listener = g_comfirmEvent.AddListener([this](const Operation& op, int& result) {
            result = CConfirmDlg::Confirm(op, pacing, engine.get());
        });
        m_tid = sim->AddThread({{}, Author(), "求助帖", {forumsim::Piece::MakeText("正文")}});
    }
    void TearDown() override
    {
        // The order matters: ending the confirmations frees an engine thread still waiting in
        // Confirm, destroying the engine ends its threads, and only then can the listener go,
        // which they may call until then. The switch is shared by the process, so it is turned
        // back on for the next test.
        CConfirmDlg::EndConfirmations();
        engine.reset();
        g_comfirmEvent.DeleteListener(m_listener);
        CConfirmDlg::BeginConfirmations();
        SimulatedForum::TearDown();
    }

    std::string Author() const { return sim->Users().back().name; }
    uint64_t NewPost(const std::string& text = "加微信")
    {
        return sim->AddPost({m_tid, Author(), {forumsim::Piece::MakeText(text)}});
    }
    // Builds the operation from the simulator's record of the post, so that ids, floor and markup
    // match what a deletion will hit. message carries the rule's text, by which the dialog groups
    // questions. An unknown pid is a test failure and gives an empty operation.
    Operation PostOp(uint64_t pid, const QString& message = RULE_A) const
    {
        for (const forumsim::PostRecord& record : sim->Posts(m_tid, true)) {
            if (record.pid != pid)
                continue;
            auto post = std::make_unique<PostInfo>();
            post->tid = QString::number(record.tid);
            post->pid = QString::number(record.pid);
            post->floor = QString::number(record.floor);
            post->content = QString::fromStdString(record.webHtml);
            post->authorName = QString::fromStdString(record.author);
            post->authorNameShow = QString::fromStdString(record.authorNameShow);
            Operation op(0, 0, 0, QStringLiteral("求助帖"), std::move(post));
            op.message = message;
            return op;
        }
        ADD_FAILURE() << "no post " << pid;
        return Operation();
    }
    bool Deleted(uint64_t pid) const
    {
        for (const forumsim::PostRecord& record : sim->Posts(m_tid, true)) {
            if (record.pid == pid)
                return record.deleted;
        }
        return false;
    }
    std::set<int64_t> Ignored() const
    {
        // Posts and threads go into one set, so a thread ignored by mistake would spoil the
        // comparison as well.
        std::set<int64_t> ignored = cache.m_ignoredPID.Snapshot();
        for (int64_t id : cache.m_ignoredTID.Snapshot())
            ignored.insert(id);
        return ignored;
    }
    bool WaitUntilEngineIdle()
    {
        // Asks with a zero timeout and lets WaitUntil process events in between; a long wait
        // inside the engine would block the thread its dialogs need.
        return WaitUntil([this] { return engine->WaitUntilIdle(0ms); });
    }

    CConfirmPacing pacing{{}, 0ms};
    std::unique_ptr<Engine> engine = std::make_unique<Engine>();
    uint64_t m_tid = 0;

private:
    int m_listener = -1;
};

TEST_F(ConfirmFlowTest, ClosingAtAnyMomentOfAQuestionRecordsNoVerdictAndLetsTheEngineEnd)
{
    // The order counts: c.stage >= SHOWN below covers SHOWN, ANSWERED and AFTER.
    enum Stage { BEFORE_ASKED, BEING_SHOWN, SHOWN, ANSWERED, AFTER };
    const struct {
        const char* what;
        Stage stage;
        QPushButton* CConfirmDlg::*answer;  // the moderator's, when he gave one
        bool deleted;
        bool ignored;
    } cases[] = {
        {"before it is asked", BEFORE_ASKED, nullptr, false, false},
        {"while it is being shown", BEING_SHOWN, nullptr, false, false},
        {"while it is shown", SHOWN, nullptr, false, false},
        {"just after 是", ANSWERED, &CConfirmDlg::m_okButton, true, false},
        {"after 否", AFTER, &CConfirmDlg::m_cancelButton, false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        engine = std::make_unique<Engine>();
        // Ignored() is compared whole, so what an earlier round ignored has to go first.
        cache.m_ignoredPID.Clear();
        const uint64_t pid = NewPost();
        const uint64_t later = NewPost();

        if (c.stage == BEFORE_ASKED)
            CConfirmDlg::EndConfirmations();
        engine->AddConfirm(PostOp(pid));
        if (c.stage == BEING_SHOWN) {
            // Taken by the confirmation thread, its dialog not made yet: the
            // window thread has not run since.
            const auto taken = [this] { return engine->Waiting().count == 0; };
            // A plain sleep instead of WaitUntil, which would process events and let the dialog be
            // made. The further 20 ms give the thread time to get from the queue to its wait for
            // the window.
            while (!taken())
                std::this_thread::sleep_for(1ms);
            std::this_thread::sleep_for(20ms);
        }
        if (c.stage >= SHOWN) {
            ASSERT_TRUE(WaitUntil([] { return ShownConfirmDlg() != nullptr; }));
            if (c.answer) {
                ASSERT_TRUE(WaitUntil([&] { return (ShownConfirmDlg()->*c.answer)->isEnabled(); }));
                (ShownConfirmDlg()->*c.answer)->click();
            }
        }
        if (c.stage == AFTER) {
            ASSERT_TRUE(WaitUntilEngineIdle());
        }
        // In the ANSWERED case this comes straight after the click: the engine may not have acted
        // on the 是 yet, and the deletion still has to happen.
        CConfirmDlg::EndConfirmations();
        // Asked once the questions have ended: answered at once, unseen.
        engine->AddConfirm(PostOp(later));
        ASSERT_TRUE(WaitUntilEngineIdle());
        EXPECT_EQ(ShownConfirmDlg(), nullptr);

        EXPECT_EQ(Deleted(pid), c.deleted);
        EXPECT_FALSE(Deleted(later));
        // An unanswered question leaves its item alone, neither deleted nor ignored, while 否 puts
        // the pid among the ignored.
        EXPECT_EQ(Ignored(), c.ignored ? std::set<int64_t>{static_cast<int64_t>(pid)} : std::set<int64_t>{});
        // The engine's threads end; a hang here is the fault.
        engine.reset();
        // Turned on again after the engine has gone, so no thread of the old round can put up a
        // dialog in the next.
        CConfirmDlg::BeginConfirmations();
    }
}

TEST_F(ConfirmFlowTest, BatchButtonsAnswerExactlyTheQuestionsTheyCount)
{
    // Numbers in the lists are posts 0 to 4. 全部是 counts the shown question and the three waiting,
    // 4 in all, and post 4 is asked by itself. 本规则全部是 takes posts 0, 1 and 3, which share rule A;
    // post 2 and then post 4 are still asked. 全部否 ignores 0 to 3, and post 4 is deleted by the 是
    // that follows.
    const struct {
        const char* what;
        QPushButton* CConfirmDlg::*button;
        QString text;  // the count takes the question on screen in
        // Posts 1..3 (rules A, B, A) wait behind post 0 (rule A). Post 4
        // arrives just before the click and is not counted. Those still
        // asked afterwards are answered "是".
        std::vector<int> asked;
        std::vector<int> deleted;
        std::vector<int> ignored;
    } cases[] = {
        {"全部是", &CConfirmDlg::m_allYesButton, QStringLiteral("全部是（4）"), {4}, {0, 1, 2, 3, 4}, {}},
        {"全部否", &CConfirmDlg::m_allNoButton, QStringLiteral("全部否（4）"), {4}, {4}, {0, 1, 2, 3}},
        {"本规则全部是", &CConfirmDlg::m_ruleYesButton, QStringLiteral("本规则全部是（3）"), {2, 4}, {0, 1, 2, 3, 4},
         {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        engine = std::make_unique<Engine>();
        cache.m_ignoredPID.Clear();
        const uint64_t since = LastSeq();
        std::vector<uint64_t> pids;
        // The number at the end of each text tells the loop below which post a dialog is showing.
        for (int i = 0; i < 5; ++i)
            pids.push_back(NewPost("加微信" + std::to_string(i)));
        const QString rules[] = {RULE_A, RULE_A, RULE_B, RULE_A, RULE_A};

        engine->AddConfirm(PostOp(pids[0], rules[0]));
        ASSERT_TRUE(WaitUntil([] { return ShownConfirmDlg() != nullptr; }));
        for (int i = 1; i <= 3; ++i)
            engine->AddConfirm(PostOp(pids[i], rules[i]));
        CConfirmDlg* dialog = ShownConfirmDlg();
        // The count follows the queue, so it is polled until all three have been taken in. click()
        // on a disabled button does nothing, hence the second condition.
        ASSERT_TRUE(WaitUntil([&] { return (dialog->*c.button)->text() == c.text && (dialog->*c.button)->isEnabled(); }))
            << (dialog->*c.button)->text().toStdString();
        EXPECT_EQ(dialog->m_waitingStatic->text(), QStringLiteral("还有 3 个问题等待处理"));
        EXPECT_EQ(dialog->m_ruleStatic->text(), RULE_A);
        // No events run between this and the click, so the dialog cannot refresh its count: the
        // button still says 4 or 3, and the batch has to keep to that number.
        engine->AddConfirm(PostOp(pids[4], rules[4]));
        (dialog->*c.button)->click();

        // The answered dialog is hidden at once: whatever shows is a new one.
        std::vector<int> asked;
        const QDeadlineTimer deadline(20000);
        // Runs until the engine has nothing left, answering 是 to what is still asked. The engine
        // is queried without waiting, as the next dialog can only appear while this thread
        // processes events.
        while (!engine->WaitUntilIdle(0ms)) {
            ASSERT_FALSE(deadline.hasExpired()) << "questions left unanswered";
            if (CConfirmDlg* next = ShownConfirmDlg(); next && next->m_okButton->isEnabled()) {
                for (int i = 0; i < 5; ++i) {
                    if (next->m_edit->toPlainText().contains(QStringLiteral("加微信%1").arg(i)))
                        asked.push_back(i);
                }
                next->m_okButton->click();
            }
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        }
        EXPECT_EQ(asked, c.asked);

        std::set<std::string> deletions;
        for (const forumsim::JournalEntry& entry : Requests(since, "mod.deletePost")) {
            for (uint64_t pid : pids) {
                // The & ends the number, so pid=12 does not match inside pid=123.
                if (entry.body.find("pid=" + std::to_string(pid) + "&") != std::string::npos)
                    deletions.insert(std::to_string(pid));
            }
        }
        std::set<std::string> expected;
        for (int i : c.deleted)
            expected.insert(std::to_string(pids[i]));
        EXPECT_EQ(deletions, expected);
        std::set<int64_t> ignored;
        for (int i : c.ignored)
            ignored.insert(static_cast<int64_t>(pids[i]));
        EXPECT_EQ(Ignored(), ignored);
    }
}

TEST_F(ConfirmFlowTest, ADialogOpensWhereTheModeratorLeftTheLastOne)
{
    const uint64_t first = NewPost();
    const uint64_t second = NewPost();
    engine->AddConfirm(PostOp(first));
    // Shown, and its buttons no longer waiting.
    const auto answerable = [] { return ShownConfirmDlg() != nullptr && ShownConfirmDlg()->m_okButton->isEnabled(); };
    ASSERT_TRUE(WaitUntil(answerable));
    CConfirmDlg* dialog = ShownConfirmDlg();
    // The size is 120 by 80 larger than the dialog's own, so one opened at the default size could
    // not match.
    const QRect place(QPoint(37, 41), dialog->size() + QSize(120, 80));
    dialog->setGeometry(place);
    dialog->m_okButton->click();

    engine->AddConfirm(PostOp(second));
    // The answered one is hidden at once.
    ASSERT_TRUE(WaitUntil(answerable));
    EXPECT_EQ(ShownConfirmDlg()->geometry(), place);
    ShownConfirmDlg()->m_okButton->click();
    ASSERT_TRUE(WaitUntilEngineIdle());
}

// The text position of the first occurrence of text in the preview.
QRect TextRect(CItemPreview& preview, const QString& text)
{
    // Takes the middle of the match, 12 for one from 10 to 14, so that a click lands inside the
    // link and not on its edge. The rectangle is in viewport coordinates, hence the clicks go to
    // viewport().
    QTextCursor cursor = preview.document()->find(text);
    QTextCursor middle(preview.document());
    middle.setPosition((cursor.selectionStart() + cursor.selectionEnd()) / 2);
    return preview.cursorRect(middle);
}

TEST_F(ConfirmFlowTest, ThePreviewShowsTheItemAsAReaderSeesItAndReachesOutOnlyThroughTheProgram)
{
    const QString picture = QString::fromStdString(sim->Spam().referencePictureUrl);
    // A picture of the machine the markup names: never the preview's to read.
    QImage local(8, 8, QImage::Format_RGB32);
    local.fill(Qt::red);
    // The file really exists and can be read, so an empty resource further down means the preview
    // refused it, not that it was missing.
    ASSERT_TRUE(local.save(QStringLiteral("local.png")));
    const QUrl localPicture = QUrl::fromLocalFile(QDir::current().absoluteFilePath(QStringLiteral("local.png")));
    auto post = std::make_unique<PostInfo>();
    post->tid = QString::number(m_tid);
    post->pid = QStringLiteral("1");
    post->floor = QStringLiteral("2");
    post->authorNameShow = QStringLiteral("发帖人");
    post->content = QStringLiteral("便宜出售<br><img class=\"BDE_Image\" src=\"%1\" width=\"1560\" height=\"1170\">"
                                   "<a href=\"http://example.invalid/shop\">点我领取</a> "
                                   "<a href=\"javascript:alert(1)\">脚本链接</a>"
                                   "<script>document.write('脚本内容')</script>"
                                   "<img src=\"%2\">")
                        .arg(picture, localPicture.toString());
    const QString raw = post->content;
    Operation operation(0, 0, 4, QStringLiteral("求助帖"), std::move(post));
    UrlRecorder opened;
    CConfirmDlg dialog(&operation, pacing);
    dialog.show();
    CItemPreview& preview = *dialog.m_preview;

    // The rules' text stays raw markup beside it, with the match selected.
    EXPECT_TRUE(dialog.m_edit->toPlainText().startsWith(raw));
    EXPECT_EQ(dialog.m_edit->textCursor().selectedText(), QStringLiteral("便宜出售"));
    const QString shown = preview.toPlainText();
    EXPECT_TRUE(shown.contains(QStringLiteral("便宜出售")));
    EXPECT_TRUE(shown.contains(QStringLiteral("点我领取")));
    EXPECT_FALSE(shown.contains(QStringLiteral("<a")));
    EXPECT_FALSE(shown.contains(QStringLiteral("脚本内容")));

    // Only the web picture is fetched, through the picture cache.
    ASSERT_TRUE(WaitUntil([&] { return preview.AllPicturesTried() && !preview.PictureUrls().empty(); }));
    EXPECT_EQ(preview.PictureUrls(), std::vector<QString>{picture});
    EXPECT_FALSE(preview.document()->resource(QTextDocument::ImageResource, QUrl(picture)).value<QImage>().isNull());
    // A resource may come back as an image or as raw bytes, so both forms have to be empty.
    const QVariant localShown = preview.document()->resource(QTextDocument::ImageResource, localPicture);
    EXPECT_TRUE(localShown.value<QImage>().isNull());
    EXPECT_TRUE(localShown.toByteArray().isEmpty());
    // Shrunk to the view, never wider.
    bool fitted = false;
    // An image is a fragment of a block with an image format, found here by its address. fitted
    // starts false, so a picture missing from the document fails too.
    for (QTextBlock block = preview.document()->begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextCharFormat format = it.fragment().charFormat();
            if (format.isImageFormat() && format.toImageFormat().name() == picture)
                fitted = format.toImageFormat().width() <= preview.viewport()->width();
        }
    }
    EXPECT_TRUE(fitted);

    // A click on a web link goes out through the program's hook; the
    // preview itself stays on the item, and other links lead nowhere.
    QTest::mouseClick(preview.viewport(), Qt::LeftButton, {}, TextRect(preview, QStringLiteral("点我领取")).center());
    QTest::mouseClick(preview.viewport(), Qt::LeftButton, {}, TextRect(preview, QStringLiteral("脚本链接")).center());
    // One recorded address after two clicks: the javascript link must add none.
    EXPECT_EQ(opened.urls, std::vector<QString>{QStringLiteral("http://example.invalid/shop")});
    EXPECT_TRUE(preview.toPlainText().contains(QStringLiteral("便宜出售")));
}

} // namespace
