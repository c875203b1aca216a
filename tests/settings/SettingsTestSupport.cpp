#include "SettingsTestSupport.h"

#include <base/AppObjects.h>
#include <base/PlanFiles.h>

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

namespace settings_test {

MessageAnswerer::MessageAnswerer(std::function<MessageAnswer(const MessageRequest&)> answer)
{
    SetNotifier([this, answer = std::move(answer)](const MessageRequest& request) {
        {
            std::lock_guard<std::mutex> lock(m_lock);
            m_texts << request.text;
        }
        return answer(request);
    });
}

MessageAnswerer::~MessageAnswerer()
{
    SetNotifier({});
}

QStringList MessageAnswerer::Texts() const
{
    std::lock_guard<std::mutex> lock(m_lock);
    return m_texts;
}

void SettingsTest::SetUp()
{
    MainWindowTest::SetUp();
    // The forum context lives for the process; an empty name unsets its forum.
    g_tiebaOperate.SetTieba(QString());
}

void SettingsTest::TearDown()
{
    if (m_settings)
        m_settings->DestroyWindow();
    mainwin_test::WaitFor([this] { return !m_settings; });
    MainWindowTest::TearDown();
}

CSettingDlg* SettingsTest::OpenSettings()
{
    if (!m_dlg)
        OpenWindow();
    QTest::mouseClick(m_dlg->m_settingButton, Qt::LeftButton);
    m_settings = m_dlg->m_settingDlg;
    if (m_settings) {
        // Focus moves only inside the active window.
        m_settings->activateWindow();
        EXPECT_TRUE(mainwin_test::WaitFor([this] { return QApplication::activeWindow() == m_settings; }));
    }
    return m_settings.data();
}

void SettingsTest::ShowPage(CSettingDlg::Page page)
{
    m_settings->ShowPage(page);
    ASSERT_EQ(m_settings->CurrentPage(), page);
}

void SettingsTest::TypeAndLeave(QLineEdit* box, const QString& text)
{
    box->setFocus();
    box->selectAll();
    QTest::keyClick(box, Qt::Key_Delete);
    mainwin_test::TypeText(box, text);
    // Anywhere else: the tree takes the focus.
    m_settings->m_tree->setFocus();
    QCoreApplication::processEvents();
}

void SettingsTest::ClickOk()
{
    QTest::mouseClick(m_settings->m_okButton, Qt::LeftButton);
}

void SettingsTest::ClickCancel()
{
    QTest::mouseClick(m_settings->m_cancelButton, Qt::LeftButton);
}

bool SettingsTest::SettingsClosed() const
{
    return mainwin_test::WaitFor([this] { return !m_settings && !m_dlg->m_settingDlg; });
}

std::unique_ptr<CPlan> SettingsTest::ReadPlan(const QString& name)
{
    auto plan = std::make_unique<CPlan>();
    EXPECT_TRUE(plan->Load(PlanPath(name))) << name;
    return plan;
}

}  // namespace settings_test
