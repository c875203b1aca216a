#pragma once
// What the settings-window tests share: the main window of MainWindowTest
// with its settings window opened by "设置", and ways to use its pages as a
// moderator does (typing into a box and leaving it, answering questions).

#include "MainWindowTestSupport.h"

#include <settings/SettingDlg.h>

#include <base/Plan.h>

#include <helper/PlatformHooks.h>

#include <QPointer>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <mutex>

class QLineEdit;
class QWidget;

namespace settings_test {

// Answers every message box with answer(request) while it lives, and keeps
// the texts asked.
class MessageAnswerer {
public:
    explicit MessageAnswerer(std::function<MessageAnswer(const MessageRequest&)> answer);
    ~MessageAnswerer();
    MessageAnswerer(const MessageAnswerer&) = delete;
    MessageAnswerer& operator=(const MessageAnswerer&) = delete;

    QStringList Texts() const;

private:
    mutable std::mutex m_lock;
    QStringList m_texts;
};

class SettingsTest : public mainwin_test::MainWindowTest {
protected:
    // Each test starts as a run does: no forum set yet.
    void SetUp() override;
    void TearDown() override;

    // The main window, then its settings window through "设置".
    CSettingDlg* OpenSettings();
    // Selects the tree item of page.
    void ShowPage(CSettingDlg::Page page);
    // Replaces what box holds with text, as typed, and moves the focus on.
    void TypeAndLeave(QLineEdit* box, const QString& text);
    void ClickOk();
    void ClickCancel();
    // The window is gone (closed and deleted).
    bool SettingsClosed() const;

    // The plan file of name as it is on disk.
    static std::unique_ptr<CPlan> ReadPlan(const QString& name);

    QPointer<CSettingDlg> m_settings;
};

}  // namespace settings_test
