#pragma once
// The question the operation engine asks before it acts on a flagged item:
// the item's text with the matched words selected, its pictures beside it,
// and "是" / "否".
//
// The engine asks on its confirmation thread and waits for the answer;
// widgets live on the GUI thread only, so Confirm() shows the dialog there
// and hands the answer back to whichever thread asked. Asked from another
// thread, the dialog is shown without a modal loop of its own: during a
// flood the moderator must still be able to stop the scan or close the
// program while the questions keep coming.

#include <dialogkit/NormalDlg.h>

#include <QTimer>

#include <chrono>
#include <functional>
#include <mutex>
#include <optional>

class QLabel;
class QPlainTextEdit;
class QPushButton;
class CImageViewDlg;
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
    // operation may be null: the dialog then shows nothing but still asks.
    // It must outlive the dialog. No owner window: the dialog stands alone.
    explicit CConfirmDlg(const Operation* operation, CConfirmPacing& pacing = CConfirmPacing::Shared(),
                         QWidget* parent = nullptr);
    ~CConfirmDlg() override;

    // Runs the dialog modally on the calling (GUI) thread: QDialog::Accepted
    // for "是", QDialog::Rejected for "否" or the close box.
    int DoModal();

    // The listener's call, from any thread: shows the dialog for operation
    // on the GUI thread and waits for the answer; true for "是". Without an
    // application (or when it goes away before answering), and after
    // EndConfirmations, the answer is false: nothing is ever done that the
    // user did not confirm. On the GUI thread itself the dialog runs modally.
    static bool Confirm(const Operation& operation, CConfirmPacing& pacing = CConfirmPacing::Shared());

    // The main window's lifetime: once it is closing, every open dialog
    // answers "否" and every later question is answered "否" unseen, so that
    // no thread waits for a window that nobody will answer. Begin opens the
    // questions again (a new main window); they are open at start. GUI
    // thread only.
    static void BeginConfirmations();
    static void EndConfirmations();

    QPlainTextEdit* m_edit;         // 1000, the item
    QLabel* m_static;               // 1017, "是否处理？"
    QPushButton* m_explorerButton;  // 1001, "浏览器"
    QPushButton* m_okButton;        // 1, "是" (default)
    QPushButton* m_cancelButton;    // 2, "否"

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

    const Operation* const m_operation;
    CConfirmPacing& m_pacing;
    QTimer m_buttonTimer;
    bool m_initialised = false;
};
