/*
 * Checks the replaceable hooks through which library code shows messages, plays sounds, opens
 * addresses and pumps events. A test installs a lambda, calls the matching function and looks at
 * what the lambda recorded. Hooks stay installed until replaced, and these lambdas capture locals
 * by reference, so each test that sets one must remove it before it returns. Passing null or an
 * empty function brings the default back.
 */
#include <helper/PlatformHooks.h>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace {

TEST(PlatformHooks, DefaultsWithoutAProgram)
{
    MessageRequest request;
    request.text = QStringLiteral("确定删除？");
    request.buttons = MessageButtons::YesNo;
    request.defaultAnswer = MessageAnswer::No;
    // The default notifier prints the text to stderr and answers with the request's own default
    // answer, here No.
    testing::internal::CaptureStderr();
    EXPECT_EQ(ShowMessage(request), MessageAnswer::No);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("确定删除？"), std::string::npos);

    // Without a hook, opening an address reports failure. The two calls after it return nothing,
    // so the test only shows that they come back.
    EXPECT_FALSE(OpenURL(QStringLiteral("http://127.0.0.1/")));
    PlaySoundFile(QStringLiteral("删贴.wav"));
    PumpEvents();
}

TEST(PlatformHooks, InstalledHooksAreCalledAndEmptyOnesRestoreTheDefault)
{
    MessageRequest seen;
    SetNotifier([&](const MessageRequest& request) {
        seen = request;
        return MessageAnswer::Yes;
    });
    QString played;
    SetSoundPlayer([&](const QString& path) { played = path; });
    QString opened;
    SetUrlOpener([&](const QString& url) {
        opened = url;
        return true;
    });

    EXPECT_EQ(ShowMessage(QStringLiteral("文本"), QStringLiteral("标题"), MessageIcon::Warning), MessageAnswer::Yes);
    EXPECT_EQ(seen.text, QStringLiteral("文本"));
    EXPECT_EQ(seen.caption, QStringLiteral("标题"));
    EXPECT_EQ(seen.icon, MessageIcon::Warning);
    // This overload was given no buttons, so the request must arrive with a plain Ok.
    EXPECT_EQ(seen.buttons, MessageButtons::Ok);
    PlaySoundFile(QStringLiteral("封号.wav"));
    EXPECT_EQ(played, QStringLiteral("封号.wav"));
    EXPECT_TRUE(OpenURL(QStringLiteral("http://127.0.0.1/p/1")));
    EXPECT_EQ(opened, QStringLiteral("http://127.0.0.1/p/1"));

    SetNotifier(nullptr);
    SetSoundPlayer(nullptr);
    SetUrlOpener(nullptr);
    // Captured only to keep the default's printed text out of the test output.
    testing::internal::CaptureStderr();
    EXPECT_EQ(ShowMessage(QStringLiteral("again")), MessageAnswer::Ok);
    testing::internal::GetCapturedStderr();
    EXPECT_FALSE(OpenURL(QStringLiteral("http://127.0.0.1/")));
    // Cleared so that a player still installed would show itself by storing the new path.
    played.clear();
    PlaySoundFile(QStringLiteral("x.wav"));
    EXPECT_TRUE(played.isEmpty());
}

TEST(PlatformHooks, DeferredBoxesAreShownInOrderWhenTheOutermostDeferralEnds)
{
    std::vector<QString> shown;
    SetNotifier([&](const MessageRequest& request) {
        shown.push_back(request.text);
        return request.buttons == MessageButtons::Ok ? MessageAnswer::Ok : MessageAnswer::No;
    });
    {
        const DeferredMessages outer;
        // A held-back box answers Ok at once, before the notifier has seen it.
        EXPECT_EQ(ShowMessage(QStringLiteral("一")), MessageAnswer::Ok);
        {
            const DeferredMessages inner;
            ShowMessage(QStringLiteral("二"));
        }
        EXPECT_TRUE(shown.empty()) << "an inner deferral shows nothing of its own";

        // A question is asked at once; another thread is not held back.
        MessageRequest question;
        question.text = QStringLiteral("问");
        question.buttons = MessageButtons::YesNo;
        EXPECT_EQ(ShowMessage(question), MessageAnswer::No);
        // Deferral belongs to the thread that asked for it. Joining at once also keeps the two
        // threads from touching the list together.
        std::thread([] { ShowMessage(QStringLiteral("别的线程")); }).join();
        EXPECT_EQ(shown, (std::vector<QString>{QStringLiteral("问"), QStringLiteral("别的线程")}));
        ShowMessage(QStringLiteral("三"));
    }
    EXPECT_EQ(shown, (std::vector<QString>{QStringLiteral("问"), QStringLiteral("别的线程"), QStringLiteral("一"),
                                           QStringLiteral("二"), QStringLiteral("三")}));
    ShowMessage(QStringLiteral("之后"));
    EXPECT_EQ(shown.back(), QStringLiteral("之后"));
    SetNotifier(nullptr);
}

TEST(PlatformHooks, InstallingWhileOtherThreadsCallIsSafe)
{
    std::atomic<int> calls{0};
    std::atomic<bool> stop{false};
    std::vector<std::thread> callers;
    for (int t = 0; t < 4; ++t) {
        callers.emplace_back([&] {
            while (!stop.load()) {
                PumpEvents();
            }
        });
    }
    for (int i = 0; i < 2000; ++i) {
        // Even rounds install a pump and odd ones remove it, while four threads keep calling.
        // Several threads may run the pump at once, so the counter is atomic.
        SetEventPump(i % 2 == 0 ? EventPump([&] { ++calls; }) : EventPump());
    }
    stop = true;
    for (std::thread& caller : callers) {
        caller.join();
    }
    SetEventPump(nullptr);
    // All callers have been joined, so the count can change only through the call on the next
    // line.
    const int after = calls.load();
    PumpEvents();
    EXPECT_EQ(calls.load(), after) << "the removed pump is no longer called";
}

} // namespace
