#pragma once
// The page "关于&更新" of the settings window: what the tool is, the update
// check on demand and at start-up, and a way to its maker.
//
// The update check runs on a thread of its own, as the one at start-up
// does: downloading and verifying the update information takes a while,
// and CheckUpdate asks its question from whatever thread it runs on.

#include <dialogkit/NormalDlg.h>

#include <helper/ThreadHelper.h>

#include <update/Update.h>

#include <functional>
#include <memory>

class QCheckBox;
class QPlainTextEdit;
class CTextButton;

class CAboutPage : public CNormalDlg {
    Q_OBJECT

public:
    explicit CAboutPage(QWidget* parent = nullptr);
    ~CAboutPage() override;

    // The about text, in the order the page gives it.
    static QString AboutText();

    // "检查更新": starts the check; nothing while one runs.
    void OnCheckUpdate();
    bool IsCheckingUpdate() const;
    // Waits for a running check, keeping the window's events flowing (its
    // question may be on screen).
    void WaitForUpdateCheck();

    QPlainTextEdit* m_edit;           // 1000, read-only
    CTextButton* m_checkUpdateStatic; // 1017 "检查更新"
    QCheckBox* m_autoCheckUpdate;     // 1013 "启动时检查更新", AutoUpdate
    CTextButton* m_makerStatic;       // 1018, opens the maker's profile page

    // The check itself; tests replace it.
    std::function<CheckUpdateResult()> m_checkUpdate = [] { return CheckUpdate(); };
    std::function<void()> m_manuallyUpdate = [] { ManuallyUpdate(); };

private:
    // On the window's thread, with the check's result.
    void OnUpdateChecked(CheckUpdateResult result);

    std::unique_ptr<TrackedThread> m_updateThread;
};
