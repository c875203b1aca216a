/*
 * Keeps a session's log as formatted HTML lines, with the newest in memory and, when a spill
 * folder is set, the older ones in a part file on disk. Append adds a line and Trim moves or drops
 * the oldest once enough have gathered; Save joins the part file, the lines in memory and the
 * closing tags into one page. m_lock guards the lines, the start time and the spill state. Trim,
 * Spill and RemoveSpill take no lock themselves and expect the caller to hold it.
 */
#include <base/LogDocument.h>

#include <helper/AtomicFile.h>
#include <helper/Encoding.h>
#include <helper/FileHelper.h>

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <atomic>

namespace {

const QString CLOSING = QStringLiteral("</body></html>");

// Numbers the documents of this process. With the process id in the name, two logs begun in the
// same second still get different spill files.
uint64_t NextSerial()
{
    static std::atomic<uint64_t> serial{0};
    return ++serial;
}

// The sizes are added up first so that the text is allocated once. count must not exceed the
// number of lines.
QString Joined(const std::deque<QString>& lines, size_t count)
{
    QString text;
    qsizetype size = 0;
    for (size_t i = 0; i < count; ++i)
        size += lines[i].size();
    text.reserve(size);
    for (size_t i = 0; i < count; ++i)
        text += lines[i];
    return text;
}

bool SameFolder(const QString& one, const QString& other)
{
    return !other.isEmpty() && QFileInfo(one).absoluteFilePath() == QFileInfo(other).absoluteFilePath();
}

// Copies the spilled part and then tail into path, whole or not at all.
bool WriteSpilledLog(const QString& spillPath, const QByteArray& tail, const QString& path)
{
    QFile spilled(spillPath);
    if (!spilled.open(QIODevice::ReadOnly))
        return false;
    CAtomicFile file(path);
    if (!file.Open())
        return false;
    // In pieces: the spilled part of a long session is far larger than the
    // lines in memory.
    constexpr qint64 PIECE = 1 << 20;
    // An empty piece before the end means that reading failed; giving up here skips Commit, so a
    // log with a hole in it never takes the place of path.
    while (!spilled.atEnd()) {
        const QByteArray piece = spilled.read(PIECE);
        if (piece.isEmpty() || !file.Write(piece))
            return false;
    }
    // The tail carries the closing tags, so it has to come after all of the spilled part.
    return file.Write(tail) && file.Commit();
}

} // namespace

const QString CLogDocument::HEAD = QStringLiteral(
    "<html><head><meta http-equiv=\"Content-Type\" content=\"text/html; charset=gbk\" /><title>日志</title>"
    "<style type=\"text/css\">body {border:1px solid black; overflow:auto; margin:0px; padding:3px; "
    "font-family:\"宋体\",Verdana; font-size:9pt; line-height:9pt} a:link {text-decoration:none} "
    "a:hover {text-decoration:underline} a:visited {text-decoration:none}</style></head><body>");

CLogDocument::CLogDocument() : m_startTime(QDateTime::currentDateTime()), m_serial(NextSerial()) {}

CLogDocument::~CLogDocument()
{
    std::lock_guard<std::mutex> lock(m_lock);
    // Kept only when the log was to be saved where it spilled and that save
    // did not happen or failed: then it is all that is left of the session.
    if (m_spillFolder.isEmpty() || m_spillSaved)
        RemoveSpill();
}

QString CLogDocument::FormatLine(const QString& html, const QTime& time)
{
    return QStringLiteral("%1:%2:%3 %4<br />")
        .arg(time.hour(), 2, 10, QLatin1Char('0'))
        .arg(time.minute(), 2, 10, QLatin1Char('0'))
        .arg(time.second(), 2, 10, QLatin1Char('0'))
        .arg(html);
}

void CLogDocument::SetRetention(int tailLines)
{
    std::lock_guard<std::mutex> lock(m_lock);
    m_tailLines = tailLines;
    Trim();
}

// Takes effect when the next spill file is made; one already begun stays at its path and goes on
// growing there.
void CLogDocument::SetSpillFolder(const QString& folder)
{
    std::lock_guard<std::mutex> lock(m_lock);
    m_spillFolder = folder;
}

QString CLogDocument::Append(const QString& html, const QTime& time)
{
    QString line = FormatLine(html, time);
    std::lock_guard<std::mutex> lock(m_lock);
    // With no lines to keep and nowhere to spill, the line is only formatted for the caller. With
    // a spill folder it must still be stored, so that Trim can write it out.
    if (m_tailLines == 0 && m_spillFolder.isEmpty())
        return line;
    m_lines.push_back(line);
    Trim();
    return line;
}

// Works in chunks so that not every new line costs a file write and a shift of the queue. With a
// tail of 100 the chunk is 25: nothing happens up to 124 lines, and at 125 the oldest 25 go. With
// a tail of 0 the chunk is 1 and each line goes at once.
void CLogDocument::Trim()
{
    if (m_tailLines == KEEP_ALL)
        return;
    const size_t tail = static_cast<size_t>(m_tailLines);
    const size_t chunk = std::max<size_t>(1, tail / 4);
    if (m_lines.size() < tail + chunk)
        return;
    const size_t count = m_lines.size() - tail;
    // A spill file that cannot be written keeps the lines here until it can.
    if (!m_spillFolder.isEmpty() && !Spill(count))
        return;
    m_lines.erase(m_lines.begin(), m_lines.begin() + static_cast<std::ptrdiff_t>(count));
}

// Appends the oldest count lines to the part file, which is made on first use. The lines stay in
// m_lines; Trim erases them only after this returns true, so a failed write loses nothing.
bool CLogDocument::Spill(size_t count)
{
    if (m_spillPath.isEmpty()) {
        if (!CreateDir(m_spillFolder))
            return false;
        const QString path = PathOf(m_spillFolder, m_startTime) +
                             QStringLiteral(".%1-%2.part").arg(QCoreApplication::applicationPid()).arg(m_serial);
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return false;
        const QByteArray head = W2ANSI(HEAD, CP_GBK);
        if (file.write(head) != head.size()) {
            file.close();
            file.remove();
            return false;
        }
        // Set only once the whole head is written. After a failure before this point the next
        // attempt starts again with a new file.
        m_spillPath = path;
    }
    QFile file(m_spillPath);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append))
        return false;
    // The length before this chunk, to cut the file back to if the write fails halfway.
    const qint64 size = file.size();
    const QByteArray bytes = W2ANSI(Joined(m_lines, count), CP_GBK);
    // An earlier save does not hold the lines about to be added, so the destructor must not take
    // the part file for saved any more.
    m_spillSaved = false;
    if (file.write(bytes) == bytes.size() && file.flush())
        return true;
    // Half a chunk would be written twice by the next attempt.
    file.resize(size);
    return false;
}

void CLogDocument::RemoveSpill()
{
    if (!m_spillPath.isEmpty())
        QFile::remove(m_spillPath);
    m_spillPath.clear();
}

// Begins a new log. The new start time gives it its own file name, and with the path cleared the
// next spill writes a fresh head.
void CLogDocument::Clear()
{
    std::lock_guard<std::mutex> lock(m_lock);
    RemoveSpill();
    m_lines.clear();
    m_startTime = QDateTime::currentDateTime();
}

// Shows only the lines still in memory; spilled ones are found in the file that Save writes.
QString CLogDocument::Html() const
{
    std::lock_guard<std::mutex> lock(m_lock);
    return HEAD + Joined(m_lines, m_lines.size()) + CLOSING;
}

// Searches from the newest line back. The address is escaped first because it stands escaped in
// the markup: a=1&b=2 is looked for as a=1&amp;b=2. Lines already trimmed are not found.
QString CLogDocument::LineWithLink(const QString& url) const
{
    const QString href = QStringLiteral("href=\"") + url.toHtmlEscaped() + QLatin1Char('"');
    std::lock_guard<std::mutex> lock(m_lock);
    for (auto line = m_lines.rbegin(); line != m_lines.rend(); ++line) {
        if (line->contains(href))
            return *line;
    }
    return QString();
}

QDateTime CLogDocument::StartTime() const
{
    std::lock_guard<std::mutex> lock(m_lock);
    return m_startTime;
}

QString CLogDocument::SavePath(const QString& folder) const
{
    std::lock_guard<std::mutex> lock(m_lock);
    return PathOf(folder, m_startTime);
}

// The time is parted by full-width colons, since Windows allows no ordinary colon in a file name:
// a start at 7:08:09 ends in 07：08：09.html. Spill adds its suffix to the same name, so both files
// sort together.
QString CLogDocument::PathOf(const QString& folder, const QDateTime& start)
{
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

QString CLogDocument::SpillPath() const
{
    std::lock_guard<std::mutex> lock(m_lock);
    return m_spillPath;
}

bool CLogDocument::Save(const QString& folder) const
{
    if (!CreateDir(folder))
        return false;
    // Held throughout, so that no line moves between the spill file and
    // memory while the two are put together.
    std::lock_guard<std::mutex> lock(m_lock);
    const QString path = PathOf(folder, m_startTime);
    const QString kept = Joined(m_lines, m_lines.size()) + CLOSING;
    if (m_spillPath.isEmpty())
        return WriteString(HEAD + kept, path);
    const bool saved = WriteSpilledLog(m_spillPath, W2ANSI(kept, CP_GBK), path);
    // Only a save into the spill folder itself lets the destructor remove the part file; a copy
    // saved elsewhere does not count.
    if (saved && SameFolder(folder, m_spillFolder))
        m_spillSaved = true;
    return saved;
}
