#pragma once
// The forum explorer ("贴吧浏览器"): the set forum's thread list, the posts
// and sub-posts of one thread, and deleting and banning by hand.
//
// There is one explorer at a time, a window of the desktop of its own. The
// main window opens it with
//
//     CExplorerDlg::Open(m_explorerDlg);   // CExplorerDlg* m_explorerDlg = nullptr;
//
// which raises the open one or creates one that sets m_explorerDlg back to
// null when the user closes it. Before the main window goes it closes an
// open explorer (m_explorerDlg->DestroyWindow()), so that the pointer the
// explorer clears still exists.
//
// The explorer works on the objects the core reaches too: the forum context
// g_pTiebaOperate, the cache g_pUserCache and the plan g_pKvnCoreConfig
// (core/CoreGlobals.h), which must be set before it opens. Its reads and moderation requests run on
// a thread of its own, one after another in the order they were asked for,
// so the window never waits for the network; closing the explorer waits for
// a request under way and drops those not yet started.

#include <dialogkit/ModelessDlg.h>

#include <QString>

#include <functional>
#include <memory>
#include <vector>

class QLabel;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;
class CExploreThreadPage;
class CExplorePostPage;
class CExploreLzlPage;
class CExplorerPage;
class CImageViewDlg;
class CRequestThread;
class TBObject;

class CExplorerDlg : public CModelessDlg {
    Q_OBJECT

public:
    enum Tab { THREADS_TAB = 0, POSTS_TAB = 1, LZLS_TAB = 2 };

    // ownerPointer: the owner's pointer to the one explorer, cleared when it
    // closes. No parent: the explorer belongs to the desktop. Loads page 1
    // of the thread list at once.
    explicit CExplorerDlg(CExplorerDlg** ownerPointer);
    ~CExplorerDlg() override;

    // Raises explorer when it is open, else creates and shows one that
    // clears explorer when it closes. Returns the explorer shown.
    static CExplorerDlg* Open(CExplorerDlg*& explorer);

    // The pages' work for the request thread, in order. The continuation
    // runs on the GUI thread afterwards, unless the explorer was closed
    // meanwhile.
    void Request(std::function<void()> work, std::function<void()> then);
    // True while requests are queued or running.
    bool IsBusy() const { return m_pendingRequests > 0; }

    // Shows text in the text box and the pictures of an item in the
    // explorer's picture viewer (opened when it is not open).
    void ShowItem(const QString& text, std::vector<QString> imageUrls);
    void ClearItem();

    QTabWidget* m_tab;              // 1012: "主题", "帖子", "楼中楼"
    QPlainTextEdit* m_edit;         // 1000, text of the selected item
    QPushButton* m_deleteButton;    // 1001, "删除"
    QPushButton* m_banButton;       // 1002, "封禁"
    QPushButton* m_explorerButton;  // 1003, "浏览器"
    // What the last deletion or ban by hand came to.
    QLabel* m_statusStatic;

    CExploreThreadPage* m_exploreThreadPage;
    CExplorePostPage* m_explorePostPage;
    CExploreLzlPage* m_exploreLzlPage;
    // Open while it shows the pictures of a selection; reused by the next.
    CImageViewDlg* m_imageViewDlg = nullptr;

protected:
    // Closing drops the requests not yet started and waits for the one
    // under way.
    void PostNcDestroy() override;

private:
    void OnBnClickedButton1();  // "删除"
    void OnBnClickedButton2();  // "封禁"
    void OnBnClickedButton3();  // "浏览器"
    // The page of the selected tab.
    CExplorerPage* CurrentPage() const;
    // The ends of the moderation requests by hand, reported as the scan
    // reports its own: the sound, the status line and the log on success, the
    // error box, the status line and a log line with a retry link otherwise.
    void DeleteFinished(const TBObject& object, const QString& title, const QString& code);
    void BanFinished(const TBObject& object, const QString& postId, const QString& code);
    // The title of the thread an item stands in, as the log names it.
    QString TitleOf(const TBObject& object) const;

    int m_pendingRequests = 0;
    bool m_closed = false;
    // Declared last, so that it is joined before anything its work reports to goes.
    std::unique_ptr<CRequestThread> m_requests;
};
