/*
 * Shows one forum item as rich text and fills in its pictures as they arrive. SetItem turns the
 * item into HTML and Render lays it out; the document then asks loadResource for its pictures,
 * which answers from m_pictures or queues a download. The result comes back through OnPicture on
 * the GUI thread, which stores it and renders the same HTML again, now finding the picture.
 * FitPictures narrows what is wider than the view, so a resize renders again too.
 */
#include <dialogs/ItemPreview.h>

#include "PictureThread.h"

#include <core/ImageCache.h>

#include <forumlink/TBObject.h>

#include <helper/PlatformHooks.h>

#include <QRegularExpression>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFragment>
#include <QTextImageFormat>

#include <utility>
#include <vector>

namespace {

bool IsWebUrl(const QUrl& url)
{
    return url.isValid() && (url.scheme() == QLatin1String("http") || url.scheme() == QLatin1String("https"));
}

// What the forum's page shows of the item.
QString ItemHtml(const TBObject& object)
{
    switch (object.objectType) {
    case TBObject::THREAD_OBJECT: {
        // The list's thumbnails load lazily from attributes of their own and
        // stand in a list of their own: the reader sees the pictures.
        const auto& thread = static_cast<const ThreadInfo&>(object);
        // The \b keeps longer tag names: "<li class=x>" goes, "<link>" stays. Only the tags are
        // removed, so text inside a list item survives.
        static const QRegularExpression listMarkup(QStringLiteral("<(img|/?ul|/?li)\\b[^>]*>"));
        QString html = QStringLiteral("<p><b>") + thread.title.toHtmlEscaped() + QStringLiteral("</b></p>")
                       + QString(thread.summary).remove(listMarkup);
        std::vector<QString> urls;
        GetImageUrls(thread, urls);
        for (const QString& url : urls) {
            if (url != thread.authorPortraitUrl)
                html += QStringLiteral("<br><img src=\"") + url.toHtmlEscaped() + QStringLiteral("\">");
        }
        return html;
    }
    case TBObject::POST_OBJECT:
        return static_cast<const PostInfo&>(object).content;
    case TBObject::LZL_OBJECT:
        return static_cast<const LzlInfo&>(object).content;
    }
    return QString();
}

}  // namespace

CItemPreview::CItemPreview(QWidget* parent) : QTextBrowser(parent)
{
    setObjectName(QStringLiteral("preview"));
    setOpenLinks(false);
    setOpenExternalLinks(false);
    connect(this, &QTextBrowser::anchorClicked, this, &CItemPreview::OnLinkClicked);
    // Where a link leads matters more to a moderator than what it says.
    connect(this, qOverload<const QUrl&>(&QTextBrowser::highlighted), this,
            [this](const QUrl& url) { viewport()->setToolTip(url.toString()); });
}

CItemPreview::~CItemPreview()
{
    // Without a request there is nothing to drop, and calling PictureThread() could start the
    // thread for nothing. A download already running finishes, but LoadPicture's QPointer keeps it
    // from calling back into this object.
    if (!m_requested.empty())
        PictureThread().DropQueued(this);
}

void CItemPreview::SetItem(const TBObject& object)
{
    m_html = ItemHtml(object);
    Render();
}

std::vector<QString> CItemPreview::PictureUrls() const
{
    return m_order;
}

QVariant CItemPreview::loadResource(int type, const QUrl& name)
{
    // An empty answer rather than none: the document would read a local
    // file itself for a resource nobody loaded.
    if (type == QTextDocument::StyleSheetResource)
        return QString();
    if (type != QTextDocument::ImageResource)
        return QByteArray();
    if (!IsWebUrl(name))
        return QImage();
    const QString url = name.toString();
    if (const auto found = m_pictures.find(url); found != m_pictures.end())
        return found->second;
    // Every render asks again, but only the first insert succeeds, so a picture is downloaded once
    // and a failed one is not retried.
    if (m_requested.insert(url).second) {
        m_order.push_back(url);
        LoadPicture(url, this, [this, url](QImage image) { OnPicture(url, image); });
    }
    // Still under way: the render in OnPicture asks again once the picture is there.
    return QVariant();
}

void CItemPreview::OnPicture(const QString& url, const QImage& image)
{
    // Failures count as tried too, otherwise one dead link would hold back picturesLoaded.
    m_tried.insert(url);
    if (!image.isNull()) {
        m_pictures[url] = image;
        Render();
    }
    if (AllPicturesTried())
        emit picturesLoaded();
}

void CItemPreview::resizeEvent(QResizeEvent* event)
{
    QTextBrowser::resizeEvent(event);
    if (!m_html.isEmpty())
        Render();
}

void CItemPreview::Render()
{
    // Laying the text out again may resize the view (a scroll bar comes or
    // goes), which must not start another round.
    if (m_rendering)
        return;
    m_rendering = true;
    // setHtml loses the reading position. It is restored only after FitPictures, whose new sizes
    // change the scroll range.
    const int scrolled = verticalScrollBar()->value();
    setHtml(m_html);
    FitPictures();
    verticalScrollBar()->setValue(scrolled);
    m_rendering = false;
}

void CItemPreview::FitPictures()
{
    const qreal room = viewport()->width() - 2 * document()->documentMargin();
    if (room <= 0)
        return;
    // Collected first, because setting a format can split or merge the fragments being walked.
    std::vector<std::pair<QTextFragment, QTextImageFormat>> fitted;
    for (QTextBlock block = document()->begin(); block.isValid(); block = block.next()) {
        for (QTextBlock::iterator it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            if (!fragment.charFormat().isImageFormat())
                continue;
            QTextImageFormat format = fragment.charFormat().toImageFormat();
            const auto picture = m_pictures.find(format.name());
            // The HTML's own width wins over the picture's; one that has not arrived counts as 0
            // and is left alone.
            const qreal width = format.width() > 0   ? format.width()
                                : picture != m_pictures.end() ? picture->second.width()
                                                              : 0;
            if (width <= room)
                continue;
            // With room 592, a 1184x800 size from the HTML becomes 592x400. Without a height,
            // setting the width alone keeps the proportions.
            if (format.height() > 0)
                format.setHeight(format.height() * room / width);
            format.setWidth(room);
            fitted.emplace_back(fragment, format);
        }
    }
    QTextCursor cursor(document());
    for (const auto& [fragment, format] : fitted) {
        cursor.setPosition(fragment.position());
        cursor.setPosition(fragment.position() + fragment.length(), QTextCursor::KeepAnchor);
        cursor.setCharFormat(format);
    }
}

void CItemPreview::OnLinkClicked(const QUrl& url)
{
    if (IsWebUrl(url))
        OpenURL(url.toString());
}
