// The main window's other controls: the log's text buttons, and the
// windows it opens, never twice and closed with it.

#include "MainWindowTestSupport.h"

#include <base/LogDocument.h>

#include <dialogkit/TextButton.h>

#include <dialogs/ExplorerDlg.h>

#include <settings/SettingDlg.h>

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

using namespace mainwin_test;

namespace {

using MainWindowButtonsTest = MainWindowTest;

int OpenExplorers()
{
    int open = 0;
    for (QWidget* window : QApplication::topLevelWidgets())
        open += qobject_cast<CExplorerDlg*>(window) && window->isVisible();
    return open;
}

TEST_F(MainWindowButtonsTest, ClearAndSaveTheLog)
{
    OpenWindow();
    SetForumAndWait();
    ASSERT_TRUE(WaitFor([this] { return LogHtml().contains(QStringLiteral("确认监控贴吧")); }));

    // Hovered, the text lightens; clicked, the log starts over.
    CTextButton* clear = m_dlg->m_clearLogStatic;
    const QColor normal = clear->TextColor();
    QEnterEvent enter(QPointF(2, 2), QPointF(2, 2), clear->mapToGlobal(QPointF(2, 2)));
    QApplication::sendEvent(clear, &enter);
    EXPECT_NE(clear->TextColor(), normal);
    QTest::mouseClick(clear, Qt::LeftButton);
    EXPECT_EQ(LogHtml(), CLogDocument::HEAD + QStringLiteral("</body></html>"));

    // Cancelled, the folder dialog saves nothing.
    QTemporaryDir target;
    ASSERT_TRUE(target.isValid());
    m_dlg->Log().Log(QStringLiteral("要保存的一行"));
    ASSERT_TRUE(WaitFor([this] { return LogHtml().contains(QStringLiteral("要保存的一行")); }));
    WhenModal([](QWidget* dialog) { qobject_cast<QDialog*>(dialog)->reject(); });
    QTest::mouseClick(m_dlg->m_saveLogStatic, Qt::LeftButton);
    EXPECT_TRUE(QDir(target.path()).isEmpty());
    EXPECT_TRUE(m_dlg->isEnabled());

    // A folder chosen receives the log under its start time.
    WhenModal([&target](QWidget* dialog) {
        auto* chooser = qobject_cast<QFileDialog*>(dialog);
        ASSERT_NE(chooser, nullptr);
        chooser->setDirectory(target.path());
        static_cast<QDialog*>(chooser)->accept();
    });
    QTest::mouseClick(m_dlg->m_saveLogStatic, Qt::LeftButton);
    const QString saved = m_dlg->Log().Document().SavePath(target.path());
    EXPECT_TRUE(QFile::exists(saved)) << saved;
}

TEST_F(MainWindowButtonsTest, TheExplorerOpensOnceAndClosesWithTheMainWindow)
{
    OpenWindow();
    SetForumAndWait();
    QTest::mouseClick(m_dlg->m_explorerButton, Qt::LeftButton);
    ASSERT_NE(m_dlg->m_explorerDlg, nullptr);
    CExplorerDlg* explorer = m_dlg->m_explorerDlg;
    QTest::mouseClick(m_dlg->m_explorerButton, Qt::LeftButton);
    EXPECT_EQ(m_dlg->m_explorerDlg, explorer);
    EXPECT_EQ(OpenExplorers(), 1);

    // The plug-in window is not built yet: it says so.
    m_messages.Clear();
    QTest::mouseClick(m_dlg->m_pluginButton, Qt::LeftButton);
    EXPECT_EQ(m_messages.Texts().size(), 1);
    QTest::mouseClick(m_dlg->m_settingButton, Qt::LeftButton);
    const QPointer<CSettingDlg> settings = m_dlg->m_settingDlg;
    ASSERT_TRUE(settings);
    EXPECT_TRUE(settings->isVisible());

    ASSERT_TRUE(CloseWindow());
    EXPECT_EQ(OpenExplorers(), 0);
    EXPECT_EQ(m_dlg->m_explorerDlg, nullptr);
    EXPECT_EQ(m_dlg->m_settingDlg, nullptr);
    EXPECT_TRUE(WaitFor([&settings] { return !settings; }));
}

} // namespace
