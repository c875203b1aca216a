#include <core/ImageCache.h>

#include <QRegularExpression>

namespace {

// Compiled (and JIT-compiled) before the first match, so that the scan
// workers that share an expression only ever read it.
QRegularExpression Compiled(const QString& pattern)
{
    QRegularExpression regex(pattern);
    regex.optimize();
    return regex;
}

// The thread list shows a picture's full-size address in "bpic"; its "src"
// and "data-original" hold thumbnails.
const QRegularExpression& ThreadPictureTag()
{
    static const QRegularExpression regex = Compiled(QStringLiteral("<img .*?bpic=\"(.*?)\".*?/>"));
    return regex;
}

// Smileys and the page's own images have other classes and are no pictures
// of the item.
const QRegularExpression& PostPictureTag()
{
    static const QRegularExpression regex =
        Compiled(QStringLiteral("<img .*?class=\"(BDE_Image|j_user_sign)\".*?src=\"(.*?)\".*?>"));
    return regex;
}

void AppendCaptures(const QRegularExpression& regex, const QString& html, int group, std::vector<QString>& urls)
{
    QRegularExpressionMatchIterator it = regex.globalMatch(html);
    while (it.hasNext())
        urls.push_back(it.next().captured(group));
}

}  // namespace

void GetImageUrls(const TBObject& object, std::vector<QString>& urls)
{
    if (object.objectType != TBObject::THREAD_OBJECT)
        AppendCaptures(PostPictureTag(), object.GetContent(), 2, urls);
    else if (const auto* thread = dynamic_cast<const ThreadInfo*>(&object))
        AppendCaptures(ThreadPictureTag(), thread->summary, 1, urls);
    if (!object.authorPortraitUrl.isEmpty())
        urls.push_back(object.authorPortraitUrl);
}
