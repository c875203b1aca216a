// The window whose work runs off the window thread: "停止" and closing ask
// the work to end, the window closes only once the work has ended, and the
// window's own content comes before the buttons for the keyboard.

#include "GuiTestSupport.h"

#include <dialogkit/BackgroundWorkDlg.h>

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include <chrono>
#include <thread>

namespace {

// Work that goes on until it is asked to end, as a long run would.
class UntilStopped : public CBackgroundWorkDlg {
public:
    UntilStopped() : CBackgroundWorkDlg(QStringLiteral("正在开始…"), nullptr), m_body(new QLineEdit(this))
    {
        SetBody(m_body);
        Start([this] {
            Post([this] { ShowProgress(1, 4, QStringLiteral("正在做 1/4")); });
            while (!Cancel())
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            Post([this] { ShowDone(QStringLiteral("做完了（已停止）")); });
        });
    }

    QLineEdit* const m_body;
};

TEST(BackgroundWorkDlg, ClosingDuringTheWorkStopsItAndClosesOnceItHasEnded)
{
    // "关闭" and the window's close box alike.
    for (const bool closeBox : {false, true}) {
        SCOPED_TRACE(closeBox ? "close box" : "关闭");
        UntilStopped dialog;
        QSignalSpy finished(&dialog, &CBackgroundWorkDlg::finished);
        dialog.show();
        ASSERT_TRUE(QTest::qWaitFor([&] { return dialog.m_status->text() == QStringLiteral("正在做 1/4"); }, 30000));
        EXPECT_TRUE(dialog.Running());

        if (closeBox)
            dialog.close();
        else
            dialog.m_close->click();
        // Still open until the work notices, telling the user why.
        EXPECT_TRUE(dialog.isVisible());
        EXPECT_FALSE(dialog.m_stop->isEnabled());
        EXPECT_EQ(dialog.m_status->text(), QStringLiteral("正在停止…"));

        ASSERT_TRUE(QTest::qWaitFor([&] { return !dialog.isVisible(); }, 30000));
        EXPECT_FALSE(dialog.Running());
        EXPECT_EQ(finished.count(), 1);
        EXPECT_EQ(dialog.result(), QDialog::Rejected);
    }
}

TEST(BackgroundWorkDlg, StopEndsTheWorkAndLeavesItsResultOnShow)
{
    UntilStopped dialog;
    dialog.show();
    // The content comes before "停止" and "关闭" for the keyboard.
    EXPECT_EQ(dialog.m_body->nextInFocusChain(), dialog.m_stop);
    EXPECT_EQ(dialog.m_stop->nextInFocusChain(), dialog.m_close);

    dialog.m_stop->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !dialog.Running(); }, 30000));
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_EQ(dialog.m_status->text(), QStringLiteral("做完了（已停止）"));

    dialog.m_close->click();
    EXPECT_FALSE(dialog.isVisible());
}

TEST(BackgroundWorkDlg, AWindowDestroyedDuringTheWorkStopsAndJoinsIt)
{
    auto* dialog = new UntilStopped;
    dialog->show();
    ASSERT_TRUE(dialog->Running());
    delete dialog;  // returns only once the work has seen the request to end
}

}  // namespace
