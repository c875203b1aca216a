// Questions asked from any thread: each is shown on the GUI thread, and its
// asker waits for the answer, which the dialog, the end of the questions or
// the end of the application gives.

#include <dialogs/ConfirmDlg.h>

#include <QCoreApplication>
#include <QDialog>
#include <QPointer>
#include <QThread>

#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <vector>

namespace {

int ResultOf(int dialogResult)
{
    switch (dialogResult) {
    case QDialog::Accepted:
        return CONFIRM_ACCEPTED;
    case QDialog::Rejected:
        return CONFIRM_DECLINED;
    default:
        return CONFIRM_UNANSWERED;
    }
}

// One question until its answer is in.
struct Question {
    bool onGuiThread = false;      // asked there: the dialog runs modally
    std::optional<int> answer;     // a ConfirmResult; guarded by the board's lock
    QPointer<CConfirmDlg> dialog;  // GUI thread only
};

// The questions being asked, from any thread. Ending them answers every one
// at once, whether its dialog has been shown, is still to be shown, or will
// never be: the asking threads never depend on a window to wake them.
class QuestionBoard {
public:
    static QuestionBoard& Get()
    {
        // Never destroyed: the engine's confirmation thread may still ask
        // while the process's statics go.
        static QuestionBoard* const board = new QuestionBoard;
        return *board;
    }

    // Registers a question, or nothing when no more may be asked.
    std::shared_ptr<Question> Open()
    {
        std::lock_guard<std::mutex> lock(m_lock);
        QCoreApplication* app = QCoreApplication::instance();
        if (m_ended || !app)
            return nullptr;
        if (!m_watchingApp) {
            // Runs as the application goes, before its windows do: nobody
            // can answer after that.
            qAddPostRoutine(&QuestionBoard::OnApplicationGone);
            m_watchingApp = true;
        }
        auto question = std::make_shared<Question>();
        question->onGuiThread = QThread::currentThread() == app->thread();
        m_open.insert(question);
        return question;
    }
    // The first answer counts.
    void Answer(Question& question, int result)
    {
        std::lock_guard<std::mutex> lock(m_lock);
        if (!question.answer)
            question.answer = result;
        m_answered.notify_all();
    }
    bool Answered(Question& question)
    {
        std::lock_guard<std::mutex> lock(m_lock);
        return question.answer.has_value();
    }
    int Wait(const std::shared_ptr<Question>& question)
    {
        std::unique_lock<std::mutex> lock(m_lock);
        m_answered.wait(lock, [&] { return question->answer.has_value(); });
        m_open.erase(question);
        return *question->answer;
    }
    // Posts on the GUI thread while the board may still take questions, so
    // that the application cannot go in between.
    template <class Show>
    bool Post(Show show)
    {
        std::lock_guard<std::mutex> lock(m_lock);
        QCoreApplication* app = QCoreApplication::instance();
        if (m_ended || !app)
            return false;
        QMetaObject::invokeMethod(app, std::move(show), Qt::QueuedConnection);
        return true;
    }
    void Begin()
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_ended = false;
    }
    // Answers every open question unanswered; returns their dialogs.
    std::vector<QPointer<CConfirmDlg>> End()
    {
        std::vector<QPointer<CConfirmDlg>> dialogs;
        std::lock_guard<std::mutex> lock(m_lock);
        m_ended = true;
        for (const std::shared_ptr<Question>& question : m_open) {
            if (!question->answer)
                question->answer = CONFIRM_UNANSWERED;
            dialogs.push_back(question->dialog);
        }
        m_answered.notify_all();
        return dialogs;
    }

private:
    static void OnApplicationGone()
    {
        {
            std::lock_guard<std::mutex> lock(Get().m_lock);
            Get().m_watchingApp = false;
        }
        CConfirmDlg::EndConfirmations();
    }

    std::mutex m_lock;
    std::condition_variable m_answered;
    bool m_ended = false;
    bool m_watchingApp = false;
    std::set<std::shared_ptr<Question>> m_open;
};

// Makes the question's dialog and ties its end to the answer. GUI thread.
CConfirmDlg* MakeDialog(const std::shared_ptr<Question>& question, const Operation& operation,
                        CConfirmPacing& pacing, CKVNOperate* backlog)
{
    auto* dialog = new CConfirmDlg(&operation, pacing, backlog);
    question->dialog = dialog;
    QObject::connect(dialog, &QDialog::finished, dialog,
                     [question](int result) { QuestionBoard::Get().Answer(*question, ResultOf(result)); });
    // Gone without an end (the application took it): nobody answered.
    QObject::connect(dialog, &QObject::destroyed, [question] {
        QuestionBoard::Get().Answer(*question, CONFIRM_UNANSWERED);
    });
    return dialog;
}

}  // namespace

void CConfirmDlg::BeginConfirmations()
{
    QuestionBoard::Get().Begin();
}

void CConfirmDlg::EndConfirmations()
{
    for (const QPointer<CConfirmDlg>& dialog : QuestionBoard::Get().End()) {
        if (dialog && dialog->isVisible())
            dialog->EndDialog(UNANSWERED);
    }
}

int CConfirmDlg::Confirm(const Operation& operation, CConfirmPacing& pacing, CKVNOperate* backlog)
{
    QuestionBoard& board = QuestionBoard::Get();
    const std::shared_ptr<Question> question = board.Open();
    if (!question)
        return CONFIRM_UNANSWERED;
    if (question->onGuiThread) {
        std::unique_ptr<CConfirmDlg> dialog(MakeDialog(question, operation, pacing, backlog));
        dialog->DoModal();
        return board.Wait(question);
    }
    // The asking thread waits below, so operation outlives the dialog's
    // answer (a dialog still open when the answer came from elsewhere is
    // closed at once by whoever gave it).
    const bool posted = board.Post([question, &operation, &pacing, backlog] {
        if (QuestionBoard::Get().Answered(*question))
            return;
        CConfirmDlg* dialog = MakeDialog(question, operation, pacing, backlog);
        QObject::connect(dialog, &QDialog::finished, dialog, &QObject::deleteLater);
        dialog->show();
        dialog->raise();
        dialog->activateWindow();
    });
    if (!posted)
        board.Answer(*question, CONFIRM_UNANSWERED);
    return board.Wait(question);
}
