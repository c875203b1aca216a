#pragma once
// The question the operation engine asks before it acts on a flagged item:
// the item's text as the rules saw it with the matched words selected, the
// item as a reader sees it beside it, its pictures in a viewer, and "是" /
// "否". In a flood the moderator can answer every question waiting at once,
// or those of the rule that flagged this one.
//
// The engine asks on its confirmation thread and waits for the answer;
// widgets live on the GUI thread only, so Confirm() shows the dialog there
// and hands the answer back to whichever thread asked. Asked from another
// thread, the dialog is shown without a modal loop of its own: during a
// flood the moderator must still be able to stop the scan or close the
// program while the questions keep coming.

#include <dialogkit/NormalDlg.h>

#include <core/KVNOperate.h>

#include <QTimer>

#include <chrono>
#include <functional>
#include <mutex>
#include <optional>

class QLabel;
class QPlainTextEdit;
class QPushButton;
class CImageViewDlg;
class CItemPreview;
struct Operation;

// When the last confirm dialog was shown. The first confirmation after a
// pause of more than ten seconds keeps its buttons disabled for a second, so
// that a key pressed for another window cannot answer it by accident; the
// confirmations of a flood, which follow each other closely, can be answered
// at once.
class CConfirmPacing {
public:
    using Clock = std::function<std::chrono::milliseconds()>;

    static constexpr std::chrono::milliseconds QUIET_PERIOD{10000};
    static constexpr std::chrono::milliseconds BUTTON_DELAY{1000};

    // clock: a monotonic time (default: steady_clock).
    explicit CConfirmPacing(Clock clock = {}, std::chrono::milliseconds buttonDelay = BUTTON_DELAY);

    // The one time stamp of the program, used by every dialog that is not
    // given one of its own.
    static CConfirmPacing& Shared();

    // Records a dialog shown now; true when its buttons must wait
    // ButtonDelay() (never shown before, or shown more than QUIET_PERIOD ago).
    bool TakeShowing();
    std::chrono::milliseconds ButtonDelay() const { return m_buttonDelay; }

private:
    Clock m_clock;
    const std::chrono::milliseconds m_buttonDelay;
    std::mutex m_lock;
    std::optional<std::chrono::milliseconds> m_lastShown;  // guarded by m_lock
};

class CConfirmDlg : public CNormalDlg {
    Q_OBJECT

public:
    // How a dialog ends besides QDialog::Accepted ("是", "全部是",
    // "本规则全部是") and QDialog::Rejected ("否", "全部否", Escape, the
    // close box): the program closed it, and nobody answered.
    static constexpr int UNANSWERED = 2;
    // How often the count of the questions waiting is brought up to date.
    static constexpr std::chrono::milliseconds WAITING_REFRESH{400};

    // operation may be null: the dialog then shows nothing but still asks.
    // It must outlive the dialog. backlog: the engine whose questions wait
    // behind this one, for the answers given for many at once (none without
    // it). No owner window: the dialog stands alone.
    explicit CConfirmDlg(const Operation* operation, CConfirmPacing& pacing = CConfirmPacing::Shared(),
                         CKVNOperate* backlog = nullptr, QWidget* parent = nullptr);
    ~CConfirmDlg() override;

    // Runs the dialog modally on the calling (GUI) thread: QDialog::Accepted,
    // QDialog::Rejected or UNANSWERED.
    int DoModal();

    // The listener's call, from any thread: shows the dialog for operation
    // on the GUI thread and waits for the answer, a ConfirmResult. Without
    // an application (or when it goes away before answering), and after
    // EndConfirmations, the answer is CONFIRM_UNANSWERED at once: nothing is
    // done that the moderator did not confirm, and nothing is ignored that
    // he did not decline. On the GUI thread itself the dialog runs modally.
    static int Confirm(const Operation& operation, CConfirmPacing& pacing = CConfirmPacing::Shared(),
                       CKVNOperate* backlog = nullptr);

    // The main window's lifetime: once it is closing, every open dialog
    // closes unanswered and every later question is answered
    // CONFIRM_UNANSWERED unseen, so that no thread waits for a window that
    // nobody will answer. Begin opens the questions again (a new main
    // window); they are open at start. GUI thread only.
    static void BeginConfirmations();
    static void EndConfirmations();

    QPlainTextEdit* m_edit;         // 1000, the item as the rules saw it
    CItemPreview* m_preview;        // the item as a reader sees it
    QLabel* m_ruleStatic;           // what flagged it
    QLabel* m_waitingStatic;        // how many questions wait behind it
    QLabel* m_static;               // 1017, "是否处理？"
    QPushButton* m_explorerButton;  // 1001, "浏览器"
    QPushButton* m_okButton;        // 1, "是" (default)
    QPushButton* m_cancelButton;    // 2, "否"
    QPushButton* m_allYesButton;    // "全部是": this one and all waiting
    QPushButton* m_allNoButton;     // "全部否"
    QPushButton* m_ruleYesButton;   // "本规则全部是": this one and those of its rule

    // Open while the item has pictures (null once the user closed it);
    // closes when the dialog ends.
    CImageViewDlg* m_imageViewDlg = nullptr;

protected:
    void OnOK() override;
    void OnCancel() override;
    void OnClose() override;
    void showEvent(QShowEvent* event) override;

private:
    // The first show: pictures, button delay and the question sound.
    void OnInitDialog();
    void OnBnClickedButton1();  // "浏览器"
    void OnTimer();
    // The batch buttons: the waiting questions `which` picks get result,
    // this one ends the dialog with end.
    void AnswerWaiting(int result, const CKVNOperate::WaitingQuestions& waiting,
                       const CKVNOperate::OperationFilter& which, int end);
    void RefreshWaiting();
    bool ButtonsWaiting() const;
    CKVNOperate::OperationFilter SameRule() const;

    const Operation* const m_operation;
    CConfirmPacing& m_pacing;
    CKVNOperate* const m_backlog;
    QTimer m_buttonTimer;
    QTimer m_waitingTimer;
    // What the batch buttons show and answer for.
    CKVNOperate::WaitingQuestions m_waitingAll;
    CKVNOperate::WaitingQuestions m_waitingRule;
    bool m_initialised = false;
};
