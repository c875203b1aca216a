// The main window's other controls: the log's text buttons, and the
// windows it opens (explorer, plug-ins, settings), never twice and closed with it.

#include "MainWindowTestSupport.h"

#include <main/AppIcon.h>
#include <main/KorvaneApp.h>

#include <base/LogDocument.h>

#include <dialogkit/TextButton.h>

#include <dialogs/ExplorerDlg.h>
#include <dialogs/ExplorerPages.h>
#include <dialogs/ImageViewDlg.h>

#include <plugin/PluginDlg.h>

#include <settings/SettingDlg.h>

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>

using namespace mainwin_test;

namespace {

using MainWindowButtonsTest = MainWindowTest;

int OpenExplorers()
{
    int open = 0;
    // The cast gives null for other kinds of window, so each one adds 0 or 1. An explorer that is
    // hidden but still alive is not counted.
    for (QWidget* window : QApplication::topLevelWidgets())
        open += qobject_cast<CExplorerDlg*>(window) && window->isVisible();
    return open;
}

TEST_F(MainWindowButtonsTest, ClearAndSaveTheLog)
{
    OpenWindow();
    SetForumAndWait();
    // The log must hold a line before the click, or the empty log expected below would prove
    // nothing.
    ASSERT_TRUE(WaitFor([this] { return LogHtml().contains(QStringLiteral("确认监控贴吧")); }));

    // Hovered, the text lightens; clicked, the log starts over.
    CTextButton* clear = m_dlg->m_clearLogStatic;
    const QColor normal = clear->TextColor();
    // The enter event is sent by hand, so the hover does not depend on where the real pointer is.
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
    // Armed before the click, because the click returns only after the folder dialog has closed.
    WhenModal([](QWidget* dialog) { qobject_cast<QDialog*>(dialog)->reject(); });
    QTest::mouseClick(m_dlg->m_saveLogStatic, Qt::LeftButton);
    EXPECT_TRUE(QDir(target.path()).isEmpty());
    EXPECT_TRUE(m_dlg->isEnabled());

    // A folder chosen receives the log under its start time.
    WhenModal([&target](QWidget* dialog) {
        auto* chooser = qobject_cast<QFileDialog*>(dialog);
        ASSERT_NE(chooser, nullptr);
        chooser->setDirectory(target.path());
        // QFileDialog declares accept() protected while QDialog has it public. The call is
        // virtual, so the file dialog's own version still runs.
        static_cast<QDialog*>(chooser)->accept();
    });
    QTest::mouseClick(m_dlg->m_saveLogStatic, Qt::LeftButton);
    // The document works out the path itself, so the test does not repeat the naming rule.
    const QString saved = m_dlg->Log().Document().SavePath(target.path());
    EXPECT_TRUE(QFile::exists(saved)) << saved;
}

TEST_F(MainWindowButtonsTest, TheExplorerAndThePluginWindowOpenOnceAndCloseWithTheMainWindow)
{
    OpenWindow();
    SetForumAndWait();
    QTest::mouseClick(m_dlg->m_explorerButton, Qt::LeftButton);
    ASSERT_NE(m_dlg->m_explorerDlg, nullptr);
    CExplorerDlg* explorer = m_dlg->m_explorerDlg;
    QTest::mouseClick(m_dlg->m_explorerButton, Qt::LeftButton);
    // The same pointer shows that the window was not replaced, and the count shows that no second
    // one stands beside it.
    EXPECT_EQ(m_dlg->m_explorerDlg, explorer);
    EXPECT_EQ(OpenExplorers(), 1);

    // The plug-in window likewise: once, and without a word.
    m_messages.Clear();
    QTest::mouseClick(m_dlg->m_pluginButton, Qt::LeftButton);
    // A QPointer turns null when its window is destroyed, which is how the end of the test can
    // tell deletion from mere hiding.
    const QPointer<CPluginDlg> plugins = m_dlg->m_pluginDlg;
    ASSERT_TRUE(plugins);
    EXPECT_TRUE(plugins->isVisible());
    EXPECT_EQ(plugins->windowTitle(), QStringLiteral("插件"));
    QTest::mouseClick(m_dlg->m_pluginButton, Qt::LeftButton);
    EXPECT_EQ(m_dlg->m_pluginDlg, plugins.data());
    EXPECT_TRUE(m_messages.Texts().isEmpty());
    QTest::mouseClick(m_dlg->m_settingButton, Qt::LeftButton);
    const QPointer<CSettingDlg> settings = m_dlg->m_settingDlg;
    ASSERT_TRUE(settings);
    EXPECT_TRUE(settings->isVisible());

    ASSERT_TRUE(CloseWindow());
    // The main window's own pointers must be null as soon as it has closed. The settings and
    // plug-in objects may be deleted a little later by the event loop, so their end is waited for.
    EXPECT_EQ(OpenExplorers(), 0);
    EXPECT_EQ(m_dlg->m_explorerDlg, nullptr);
    EXPECT_EQ(m_dlg->m_settingDlg, nullptr);
    EXPECT_EQ(m_dlg->m_pluginDlg, nullptr);
    EXPECT_TRUE(WaitFor([&settings] { return !settings; }));
    EXPECT_TRUE(WaitFor([&plugins] { return !plugins; }));
}

// The picture of an icon as a window shows it.
QImage Picture(const QIcon& icon)
{
    // QIcon has no equality operator. Rendered at one fixed size, two icons can be compared pixel
    // by pixel.
    return icon.pixmap(32, 32).toImage();
}

TEST_F(MainWindowButtonsTest, QtsOwnTextsAreChineseAndEveryWindowBearsTheProgramsIcon)
{
    // Comes before the box and the chooser are built, so that they pick up their button texts with
    // the translation already installed.
    InstallLookAndLanguage();
    QMessageBox box(QMessageBox::Warning, QString(), QStringLiteral("文本"), QMessageBox::Ok | QMessageBox::Cancel);
    EXPECT_EQ(box.button(QMessageBox::Ok)->text(), QStringLiteral("确定"));
    EXPECT_EQ(box.button(QMessageBox::Cancel)->text(), QStringLiteral("取消"));
    // The folder chooser of "保存日志", as Qt draws it.
    QFileDialog chooser(nullptr, QStringLiteral("要保存的目录："));
    // A native chooser would have no Qt buttons to find among its children.
    chooser.setOption(QFileDialog::DontUseNativeDialog);
    chooser.setFileMode(QFileDialog::Directory);
    QStringList labels;
    for (const QAbstractButton* button : chooser.findChildren<QAbstractButton*>())
        labels << button->text();
    EXPECT_TRUE(labels.contains(QStringLiteral("取消"))) << labels.join(QLatin1Char('|')).toStdString();

    OpenWindow();
    SetForumAndWait();
    const QImage icon = Picture(AppIcon());
    EXPECT_EQ(Picture(m_dlg->windowIcon()), icon);
    QTest::mouseClick(m_dlg->m_explorerButton, Qt::LeftButton);
    ASSERT_NE(m_dlg->m_explorerDlg, nullptr);
    CExplorerDlg& explorer = *m_dlg->m_explorerDlg;
    EXPECT_EQ(Picture(explorer.windowIcon()), icon);
    // Both conditions are needed: an explorer that is not busy may still have an empty list, and
    // then there would be no row 0 to select.
    ASSERT_TRUE(WaitFor([&] { return !explorer.IsBusy() && explorer.m_exploreThreadPage->m_list->rowCount() > 0; }));
    explorer.m_exploreThreadPage->m_list->selectRow(0);
    ASSERT_NE(explorer.m_imageViewDlg, nullptr);
    EXPECT_EQ(Picture(explorer.m_imageViewDlg->windowIcon()), icon);
    // The box was given no icon, and a widget without one reports the application's, so this
    // checks the application-wide icon.
    EXPECT_EQ(Picture(box.windowIcon()), icon);
    ASSERT_TRUE(CloseWindow());
}

TEST_F(MainWindowButtonsTest, OnceTheForumIsSetTheKeyboardIsOnStart)
{
    OpenWindow();
    SetForumAndWait();
    // focusWidget() names the child that holds the focus within this window even when the window
    // is not the active one, so the check does not depend on the platform's activation.
    EXPECT_EQ(m_dlg->focusWidget(), m_dlg->m_startButton);
}

} // namespace
