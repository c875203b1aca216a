#pragma once
// An item as a reader of the forum sees it: its markup rendered, pictures
// in place and links as links, so that the moderator judges the post and not
// its HTML.
//
// Nothing in it reaches out by itself. Pictures come through the program's
// picture cache on the shared picture thread and appear as they arrive; no
// other resource (style sheets, local files) is loaded. A click on a link
// never navigates the preview: web links go to the open-URL hook, others
// are ignored. Markup runs no scripts.

#include <QImage>
#include <QString>
#include <QTextBrowser>

#include <map>
#include <set>

class TBObject;

class CItemPreview : public QTextBrowser {
    Q_OBJECT

public:
    explicit CItemPreview(QWidget* parent = nullptr);
    ~CItemPreview() override;

    // Shows the item: a thread's title and summary, a post's or sub-post's
    // content.
    void SetItem(const TBObject& object);

    // The addresses of the pictures the item shows, in the order asked for,
    // and whether each of them has been tried (loaded or not).
    std::vector<QString> PictureUrls() const;
    bool AllPicturesTried() const { return m_tried.size() == m_requested.size(); }

signals:
    // Once the last picture asked for has been tried.
    void picturesLoaded();

protected:
    QVariant loadResource(int type, const QUrl& name) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void Render();
    // Pictures wider than the view are shrunk to its width, height in
    // proportion; the markup's sizes stay as they are otherwise.
    void FitPictures();
    void OnPicture(const QString& url, const QImage& image);
    void OnLinkClicked(const QUrl& url);

    QString m_html;
    std::vector<QString> m_order;
    std::set<QString> m_requested;
    std::set<QString> m_tried;
    std::map<QString, QImage> m_pictures;
    bool m_rendering = false;
};
