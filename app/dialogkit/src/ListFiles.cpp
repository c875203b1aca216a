/*
 * Holds the two forms in which the list pages store their rows: configurations with a single list
 * option, and plain text with one entry per line. The pages ask IsXmlListPath() which form a path
 * calls for.
 */
#include <dialogkit/ListFiles.h>

#include <helper/Encoding.h>
#include <helper/FileHelper.h>

#include <QFile>
#include <QStringList>

#include <utility>

CNormalListFile::CNormalListFile() : CConfigBase("NormalList"), m_list("NormalList", {})
{
    // m_options points at this object's own m_list, so it has to be filled before the loop below
    // can reach the option.
    m_options = {&m_list};
    for (COptionBase* option : m_options)
        option->UseDefault();
}

CRegListFile::CRegListFile() : CConfigBase("RegList"), m_list("RegList", {})
{
    m_options = {&m_list};
    for (COptionBase* option : m_options)
        option->UseDefault();
}

bool IsXmlListPath(const QString& path)
{
    return path.right(4).compare(QLatin1String(".xml"), Qt::CaseInsensitive) == 0;
}

bool WriteListText(const std::vector<QString>& lines, const QString& path)
{
    QString text;
    for (const QString& line : lines) {
        text += line;
        text += QLatin1Char('\n');
    }
    // WriteString ends every line in CR LF and writes code page 936.
    return WriteString(text, path);
}

std::optional<std::vector<QString>> ReadListText(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QString text = ANSI2W(file.readAll(), CP_GBK);
    std::vector<QString> lines;
    // An empty file is an empty list; split() would make one empty entry of it. Only a file that
    // cannot be opened gives nullopt.
    if (text.isEmpty())
        return lines;
    // "a\r\n\r\nb\r\n" splits into "a\r", "\r", "b\r" and ""; the steps below leave "a", "" and
    // "b", so blank lines inside the file survive.
    QStringList pieces = text.split(QLatin1Char('\n'));
    // The last line's end starts no further line.
    if (text.endsWith(QLatin1Char('\n')))
        pieces.removeLast();
    lines.reserve(size_t(pieces.size()));
    for (QString& piece : pieces) {
        // Text mode reads CR LF as a line feed.
        if (piece.endsWith(QLatin1Char('\r')))
            piece.chop(1);
        lines.push_back(std::move(piece));
    }
    return lines;
}
