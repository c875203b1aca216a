/*
 * Fills the browser's three lists: threads, the posts of one thread and their sub-posts. The base
 * page owns the page box, the button and the table, and each derived page keeps a vector whose
 * index must equal the table row, since selecting, copying and marking all work by row number. A
 * load runs through CExplorerDlg::Request: the work part fills a shared result, and the second
 * part replaces the vector and the rows together. Double-clicking a thread loads it into the posts
 * page, and that one read also supplies the sub-post page.
 */
#include <dialogs/ExplorerPages.h>

#include <dialogs/ExplorerDlg.h>

#include <core/ImageCache.h>

#include <dialogkit/ListPage.h>

#include <forumlink/TiebaClawerProxy.h>

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>

#include <memory>

namespace {

// The thread list shows 50 threads a page; its offset counts threads.
constexpr int64_t THREADS_PER_PAGE = 50;

const QString DELETED_MARK = QStringLiteral("[已删除] ");

// Copies the item as its full type behind a base pointer, so later casts by objectType stay valid
// and a reload of the list cannot change the copy. The -1 of SelectedRow gives null; it is tested
// before the cast, which would turn it into a huge number.
template <class Object>
std::unique_ptr<TBObject> CopyOf(const std::vector<Object>& objects, int row)
{
    if (row < 0 || static_cast<size_t>(row) >= objects.size())
        return nullptr;
    return std::make_unique<Object>(objects[static_cast<size_t>(row)]);
}

// The row of the first object of the page's type whose key equals object's.
template <class Object, class Key>
int FindRow(const std::vector<Object>& objects, const TBObject& object, Key key)
{
    // A default-made Object tells which type this page holds. The test must come before the cast
    // below, which would otherwise read a thread as a post, for example.
    if (object.objectType != Object().objectType)
        return -1;
    const QString& wanted = key(static_cast<const Object&>(object));
    for (size_t row = 0; row < objects.size(); ++row) {
        if (key(objects[row]) == wanted)
            return static_cast<int>(row);
    }
    return -1;
}

std::vector<QString> ImageUrlsOf(const TBObject& object)
{
    std::vector<QString> urls;
    GetImageUrls(object, urls);
    return urls;
}

// What the text box shows of a post or a sub-post.
QString PostText(const QString& content, const QString& author)
{
    return content + QStringLiteral("\r\n\r\n") + author;
}

} // namespace

// ---------------------------------------------------------------- CExplorerPage

CExplorerPage::CExplorerPage(CExplorerDlg& explorer, QWidget* parent)
    : CNormalDlg(nullptr), m_static(new QLabel(QStringLiteral("页数："), this)), m_edit(new QLineEdit(this)),
      m_gotoButton(new QPushButton(QStringLiteral("转到"), this)), m_list(new QTableWidget(this)),
      m_explorer(explorer)
{
    // The base is built without an owner and made a child here. Qt::Widget clears the dialog's
    // window flag, so the page is embedded in the tab instead of opening as a window.
    setParent(parent, Qt::Widget);
    m_edit->setObjectName(QStringLiteral("page"));
    // Digits only, but an empty box, 0 and numbers too large for an int still pass; NormalisedPage
    // deals with those.
    m_edit->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), m_edit));
    m_edit->setMaximumWidth(80);
    m_gotoButton->setObjectName(QStringLiteral("goto"));
    // Makes Enter in the page box press this button.
    m_gotoButton->setDefault(true);
    SetUpRowList(m_list);
    // Rows are 6 pixels higher than the font: a height of 16 gives rows of 22.
    m_list->verticalHeader()->setDefaultSectionSize(m_list->fontMetrics().height() + 6);
    m_list->horizontalHeader()->setStretchLastSection(false);

    auto* pageRow = new QHBoxLayout;
    pageRow->addWidget(m_static);
    pageRow->addWidget(m_edit);
    pageRow->addWidget(m_gotoButton);
    pageRow->addStretch(1);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(2, 2, 2, 2);
    layout->addLayout(pageRow);
    layout->addWidget(m_list, 1);

    connect(m_gotoButton, &QPushButton::clicked, this, [this] { OnBnClickedButton1(); });
    // The signal also comes when the selection is cleared. SelectedRow is then -1 and the call is
    // skipped, so OnItemSelected gets only real rows.
    connect(m_list, &QTableWidget::itemSelectionChanged, this, [this] {
        const int row = SelectedRow();
        if (row >= 0)
            OnItemSelected(row);
    });
    connect(m_list, &QTableWidget::cellDoubleClicked, this, [this](int row, int) { OnItemDoubleClicked(row); });
}

int CExplorerPage::SelectedRow() const
{
    const QList<QTableWidgetSelectionRange> ranges = m_list->selectedRanges();
    // Gives the top row of the first selected range, or -1 with nothing selected.
    return ranges.isEmpty() ? -1 : ranges.constFirst().topRow();
}

// Changes only the table cells. The row and the stored item stay, so the row numbers still match
// the vector and a copy of the item keeps its original text. Reloading the list removes the mark
// along with the rows.
void CExplorerPage::MarkDeleted(const TBObject& object)
{
    const int row = RowOf(object);
    if (row < 0 || row >= m_list->rowCount())
        return;
    for (int column = 0; column < m_list->columnCount(); ++column) {
        QTableWidgetItem* item = m_list->item(row, column);
        if (!item)
            continue;
        QFont font = item->font();
        font.setStrikeOut(true);
        item->setFont(font);
        item->setForeground(m_list->palette().brush(QPalette::Disabled, QPalette::Text));
        // Column 1 holds the title or content on all three pages; there "abc" becomes "[已删除] abc".
        if (column == 1)
            item->setText(DELETED_MARK + item->text());
    }
}

// Returns the page in the box, at least 1. "7" gives 7; an empty box, "0" or "99999999999", which
// does not fit an int, gives 1, and the box is rewritten so that it shows the page really loaded.
int CExplorerPage::NormalisedPage()
{
    bool isNumber = false;
    const int page = m_edit->text().toInt(&isNumber);
    if (isNumber && page > 0)
        return page;
    m_edit->setText(QStringLiteral("1"));
    return 1;
}

// Must run before the first AddRow, which takes each cell's alignment from the header items made
// here. The derived constructors see to that.
void CExplorerPage::SetColumns(const QString& first, const QString& second, const QString& third)
{
    m_list->setColumnCount(3);
    const QString titles[] = {first, second, third};
    const Qt::Alignment alignments[] = {Qt::AlignRight, Qt::AlignLeft, Qt::AlignHCenter};
    const int widths[] = {50, 540, 130};
    for (int column = 0; column < 3; ++column) {
        auto* header = new QTableWidgetItem(titles[column]);
        header->setTextAlignment(alignments[column] | Qt::AlignVCenter);
        m_list->setHorizontalHeaderItem(column, header);
        m_list->setColumnWidth(column, widths[column]);
    }
}

// Appends at the end, so adding the items in vector order gives each one the row equal to its
// index.
void CExplorerPage::AddRow(const QString& first, const QString& second, const QString& third)
{
    const int row = m_list->rowCount();
    m_list->insertRow(row);
    const QString texts[] = {first, second, third};
    for (int column = 0; column < 3; ++column) {
        auto* item = new QTableWidgetItem(texts[column]);
        item->setTextAlignment(Qt::Alignment(m_list->horizontalHeaderItem(column)->textAlignment()));
        m_list->setItem(row, column, item);
    }
}

void CExplorerPage::ClearRows()
{
    // The selection goes before the rows. The callers have already replaced their vector, so a
    // selection moving between vanishing rows could otherwise show an item of the new list.
    m_list->clearSelection();
    m_list->setRowCount(0);
}

// ---------------------------------------------------------------- threads

CExploreThreadPage::CExploreThreadPage(CExplorerDlg& explorer, QWidget* parent) : CExplorerPage(explorer, parent)
{
    setObjectName(QStringLiteral("threadPage"));
    SetColumns(QStringLiteral("回复"), QStringLiteral("标题"), QStringLiteral("作者"));
}

std::unique_ptr<TBObject> CExploreThreadPage::SelectedObject() const
{
    return CopyOf(m_threads, SelectedRow());
}

int CExploreThreadPage::RowOf(const TBObject& object) const
{
    return FindRow(m_threads, object, [](const ThreadInfo& thread) -> const QString& { return thread.tid; });
}

void CExploreThreadPage::OnBnClickedButton1()
{
    // Stays disabled until the answer is shown, so the button cannot start a second load
    // meanwhile.
    m_gotoButton->setEnabled(false);
    // Page 1 gives offset 0 and page 3 gives 3 * 50 - 50 = 100. The 64-bit constant widens the
    // product, which for very large page numbers would overflow an int.
    const QString offset = QString::number(NormalisedPage() * THREADS_PER_PAGE - THREADS_PER_PAGE);
    auto threads = std::make_shared<std::vector<ThreadInfo>>();
    m_explorer.Request(
        [forumName = m_forumName, offset, threads] {
            // A failed read shows an empty list instead of whatever part had arrived.
            if (!TiebaClawerProxy::GetInstance().GetThreads(forumName, offset, *threads))
                threads->clear();
        },
        [this, threads] {
            m_threads = std::move(*threads);
            ClearRows();
            m_explorer.ClearItem();
            for (const ThreadInfo& thread : m_threads)
                AddRow(thread.replyNum, thread.title, thread.authorNameShow);
            m_gotoButton->setEnabled(true);
        });
}

void CExploreThreadPage::OnItemSelected(int row)
{
    // A negative row would become a huge number in the cast and be turned away here as well.
    if (static_cast<size_t>(row) >= m_threads.size())
        return;
    const ThreadInfo& thread = m_threads[static_cast<size_t>(row)];
    m_explorer.ShowItem(thread.title + QStringLiteral("\r\n") + thread.summary + QStringLiteral("\r\n\r\n") +
                            thread.authorNameShow,
                        ImageUrlsOf(thread));
}

// Opens the thread in the posts page. The id and page number must be set before the load starts,
// since it reads both; the title is kept for later delete reports. The tab changes at once, while
// the rows follow when the answer comes.
void CExploreThreadPage::OnItemDoubleClicked(int row)
{
    if (row < 0 || static_cast<size_t>(row) >= m_threads.size())
        return;
    CExplorePostPage& posts = *m_explorer.m_explorePostPage;
    posts.m_tid = m_threads[static_cast<size_t>(row)].tid;
    posts.m_title = m_threads[static_cast<size_t>(row)].title;
    posts.m_edit->setText(QStringLiteral("1"));
    posts.OnBnClickedButton1();
    m_explorer.m_tab->setCurrentWidget(&posts);
}

// ---------------------------------------------------------------- posts

CExplorePostPage::CExplorePostPage(CExplorerDlg& explorer, QWidget* parent) : CExplorerPage(explorer, parent)
{
    setObjectName(QStringLiteral("postPage"));
    SetColumns(QStringLiteral("楼层"), QStringLiteral("内容"), QStringLiteral("作者"));
}

std::unique_ptr<TBObject> CExplorePostPage::SelectedObject() const
{
    return CopyOf(m_posts, SelectedRow());
}

int CExplorePostPage::RowOf(const TBObject& object) const
{
    return FindRow(m_posts, object, [](const PostInfo& post) -> const QString& { return post.pid; });
}

void CExplorePostPage::OnBnClickedButton1()
{
    // No thread has been opened yet, so there is nothing to load.
    if (m_tid.isEmpty())
        return;
    m_gotoButton->setEnabled(false);
    const QString page = QString::number(NormalisedPage());
    struct Result {
        std::vector<PostInfo> posts;
        std::vector<LzlInfo> lzls;
    };
    auto result = std::make_shared<Result>();
    // The ids and the page are copied into the work part, so opening another thread does not alter
    // a request already posted.
    m_explorer.Request(
        [forumID = m_forumID, tid = m_tid, page, result] {
            // Posts whose sub-posts did not come are shown without them.
            if (!TiebaClawer::PostsRead(
                    TiebaClawerProxy::GetInstance().GetPosts(forumID, tid, page, result->posts, result->lzls))) {
                // After a failed read both vectors are emptied, so neither page shows half a
                // result.
                result->posts.clear();
                result->lzls.clear();
            }
        },
        [this, result] {
            // The vector is replaced before the rows are rebuilt; both happen in this one call, so
            // no click can find them out of step.
            m_posts = std::move(result->posts);
            ClearRows();
            m_explorer.ClearItem();
            for (const PostInfo& post : m_posts)
                AddRow(post.floor, post.content, post.authorNameShow);
            // The sub-posts came with the same read, so the two pages always change together and
            // belong to the same page of the thread.
            m_explorer.m_exploreLzlPage->ShowLzls(std::move(result->lzls));
            m_gotoButton->setEnabled(true);
        });
}

void CExplorePostPage::OnItemSelected(int row)
{
    if (static_cast<size_t>(row) >= m_posts.size())
        return;
    const PostInfo& post = m_posts[static_cast<size_t>(row)];
    m_explorer.ShowItem(PostText(post.content, post.authorNameShow), ImageUrlsOf(post));
}

// ---------------------------------------------------------------- sub-posts

CExploreLzlPage::CExploreLzlPage(CExplorerDlg& explorer, QWidget* parent) : CExplorerPage(explorer, parent)
{
    setObjectName(QStringLiteral("lzlPage"));
    SetColumns(QStringLiteral("楼层"), QStringLiteral("内容"), QStringLiteral("作者"));
    // This list has no paging of its own: ShowLzls fills it whenever the posts page loads.
    m_static->hide();
    m_edit->hide();
    m_gotoButton->hide();
}

std::unique_ptr<TBObject> CExploreLzlPage::SelectedObject() const
{
    return CopyOf(m_lzls, SelectedRow());
}

int CExploreLzlPage::RowOf(const TBObject& object) const
{
    return FindRow(m_lzls, object, [](const LzlInfo& lzl) -> const QString& { return lzl.commentId; });
}

// Takes over the vector and rebuilds the rows from it. An empty one leaves the list blank, as
// after a failed read.
void CExploreLzlPage::ShowLzls(std::vector<LzlInfo> lzls)
{
    m_lzls = std::move(lzls);
    ClearRows();
    for (const LzlInfo& lzl : m_lzls)
        AddRow(lzl.floor, lzl.content, lzl.authorNameShow);
}

void CExploreLzlPage::OnItemSelected(int row)
{
    if (static_cast<size_t>(row) >= m_lzls.size())
        return;
    const LzlInfo& lzl = m_lzls[static_cast<size_t>(row)];
    m_explorer.ShowItem(PostText(lzl.content, lzl.authorNameShow), ImageUrlsOf(lzl));
}
