/*
 * Keeps a running log as one growing HTML string, together with the time it began. Lines go on at
 * the end, and the closing tags are joined on only when the page is read out, so the stored text
 * stays open for more. After construction, one mutex guards both the text and the start time.
 */
#include <base/LogDocument.h>

#include <helper/FileHelper.h>

const QString CLogDocument::HEAD = QStringLiteral(
    "<html><head><meta http-equiv=\"Content-Type\" content=\"text/html; charset=gbk\" /><title>日志</title>"
    "<style type=\"text/css\">body {border:1px solid black; overflow:auto; margin:0px; padding:3px; "
    "font-family:\"宋体\",Verdana; font-size:9pt; line-height:9pt} a:link {text-decoration:none} "
    "a:hover {text-decoration:underline} a:visited {text-decoration:none}</style></head><body>");

CLogDocument::CLogDocument() : m_html(HEAD), m_startTime(QDateTime::currentDateTime()) {}

QString CLogDocument::FormatLine(const QString& html, const QTime& time)
{
    // At 9:05:07 the text "x" becomes "09:05:07 x<br />". html goes in as markup, unescaped, and
    // as the last argument, so a "%1" inside it is not taken for a place marker.
    return QStringLiteral("%1:%2:%3 %4<br />")
        .arg(time.hour(), 2, 10, QLatin1Char('0'))
        .arg(time.minute(), 2, 10, QLatin1Char('0'))
        .arg(time.second(), 2, 10, QLatin1Char('0'))
        .arg(html);
}

QString CLogDocument::Append(const QString& html, const QTime& time)
{
    // The line is built before the lock is taken, which keeps the locked part down to the append.
    const QString line = FormatLine(html, time);
    std::lock_guard<std::mutex> lock(m_lock);
    m_html += line;
    return line;
}

void CLogDocument::Clear()
{
    std::lock_guard<std::mutex> lock(m_lock);
    m_html = HEAD;
    m_startTime = QDateTime::currentDateTime();
}

QString CLogDocument::Html() const
{
    std::lock_guard<std::mutex> lock(m_lock);
    return m_html + QStringLiteral("</body></html>");
}

QDateTime CLogDocument::StartTime() const
{
    std::lock_guard<std::mutex> lock(m_lock);
    return m_startTime;
}

QString CLogDocument::SavePath(const QString& folder) const
{
    // Date and time come from one copy of the start time, so a Clear in between cannot mix two
    // moments. The colons in the name are full-width because Windows forbids the plain one in file
    // names.
    const QDateTime start = StartTime();
    const QDate date = start.date();
    const QTime time = start.time();
    const QString name = QStringLiteral("%1-%2-%3 %4：%5：%6.html")
                             .arg(date.year())
                             .arg(date.month(), 2, 10, QLatin1Char('0'))
                             .arg(date.day(), 2, 10, QLatin1Char('0'))
                             .arg(time.hour(), 2, 10, QLatin1Char('0'))
                             .arg(time.minute(), 2, 10, QLatin1Char('0'))
                             .arg(time.second(), 2, 10, QLatin1Char('0'));
    return folder + QLatin1Char('/') + name;
}

bool CLogDocument::Save(const QString& folder) const
{
    // A folder that cannot be made ends the save before anything is written.
    return CreateDir(folder) && WriteString(Html(), SavePath(folder));
}
