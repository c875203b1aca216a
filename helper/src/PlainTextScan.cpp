#include "PlainTextScan.h"

#include <algorithm>
#include <cstring>

using helper_detail::DeclaresGBK;
using helper_detail::DocumentContext;
using helper_detail::PlainTextScan;
using option_containers::CPlainTextOption;
using option_containers::IsBlank;

PlainTextScan::Result PlainTextScan::Run(const QByteArray& rootName, const std::vector<COptionBase*>& options,
                                         DocumentContext& context, std::string& reduced)
{
    reduced.clear();
    const bool read = Scan(rootName, options, context, reduced);
    if (!read)
        return m_released ? READ_AGAIN : NOT_PLAIN;
    reduced.append(m_copied, size_t(m_end - m_copied));
    return PLAIN;
}

bool PlainTextScan::Scan(const QByteArray& rootName, const std::vector<COptionBase*>& options,
                         DocumentContext& context, std::string& reduced)
{
    std::vector<CPlainTextOption*> plain(options.size(), nullptr);
    bool anyPlain = false;
    for (size_t i = 0; i < options.size(); ++i) {
        plain[i] = dynamic_cast<CPlainTextOption*>(options[i]);
        anyPlain = anyPlain || plain[i];
    }
    if (!anyPlain || !EndsWithRoot(rootName) || !SkipProlog(context.gbk) ||
        !TakeStartTag(option_containers::NameOf(rootName)))
        return false;

    context.plainReads.assign(options.size(), {});
    std::vector<bool> seen(options.size(), false);
    bool anyRead = false;
    int depth = 1;
    while (depth > 0) {
        const void* next = std::memchr(m_position, '<', size_t(m_end - m_position));
        if (!next)
            return false;
        m_position = static_cast<const char*>(next);
        if (Take("<!--")) {
            if (!SkipPast("-->"))
                return false;
        } else if (Take("<![CDATA[")) {
            if (!SkipPast("]]>"))
                return false;
        } else if (Take("<?")) {
            if (!SkipPast("?>"))
                return false;
        } else if (Starts("<!")) {
            return false;
        } else if (Take("</")) {
            if (!SkipPast(">"))
                return false;
            --depth;
        } else if (depth == 1 && ReadPlainChild(options, plain, seen, context, reduced)) {
            // the child was read whole; the scan goes on behind it
            anyRead = true;
        } else {
            ++m_position;
            // The XML library lets blanks follow "<", which makes "< /a>"
            // an end tag there; such text is left to the library.
            if (SkipName().empty())
                return false;
            bool empty = false;
            if (!SkipTagRest(empty))
                return false;
            if (!empty)
                ++depth;
        }
        if (m_released && m_failed)
            return false;   // a part given back is needed after all
    }
    return anyRead;
}

void PlainTextScan::Released(void* owner, const char* upTo)
{
    PlainTextScan& scan = *static_cast<PlainTextScan*>(owner);
    scan.m_released = true;
    scan.m_release(scan.m_owner, upTo);
}

bool PlainTextScan::EndsWithRoot(const QByteArray& rootName) const
{
    const size_t tail = std::min<size_t>(size_t(m_end - m_begin), 64 * 1024);
    const std::string_view end(m_end - tail, tail);
    return end.find("</" + rootName.toStdString()) != std::string_view::npos;
}

bool PlainTextScan::Starts(std::string_view markup) const
{
    return size_t(m_end - m_position) >= markup.size() &&
           std::memcmp(m_position, markup.data(), markup.size()) == 0;
}

bool PlainTextScan::Take(std::string_view markup)
{
    if (!Starts(markup))
        return false;
    m_position += markup.size();
    return true;
}

bool PlainTextScan::SkipPast(std::string_view marker)
{
    const std::string_view rest(m_position, size_t(m_end - m_position));
    const size_t found = rest.find(marker);
    if (found == std::string_view::npos)
        return false;
    m_position += found + marker.size();
    return true;
}

void PlainTextScan::SkipBlanks()
{
    while (m_position != m_end && IsBlank(*m_position))
        ++m_position;
}

std::string_view PlainTextScan::SkipName()
{
    const char* start = m_position;
    while (m_position != m_end && !IsBlank(*m_position) && *m_position != '/' && *m_position != '>')
        ++m_position;
    return {start, size_t(m_position - start)};
}

bool PlainTextScan::SkipTagRest(bool& empty)
{
    while (m_position != m_end) {
        const char c = *m_position;
        if (c == '"' || c == '\'') {
            const void* close = std::memchr(m_position + 1, c, size_t(m_end - m_position - 1));
            if (!close)
                return false;
            m_position = static_cast<const char*>(close) + 1;
        } else if (c == '>') {
            ++m_position;
            empty = false;
            return true;
        } else if (c == '/' && m_position + 1 != m_end && m_position[1] == '>') {
            m_position += 2;
            empty = true;
            return true;
        } else {
            ++m_position;
        }
    }
    return false;
}

bool PlainTextScan::SkipProlog(bool& gbk)
{
    SkipBlanks();
    Take("\xEF\xBB\xBF");
    gbk = false;
    for (bool first = true;; first = false) {
        SkipBlanks();
        if (Take("<?")) {
            const char* value = m_position;
            if (!SkipPast("?>"))
                return false;
            if (first)
                gbk = DeclaresGBK(std::string_view(value, size_t(m_position - 2 - value)));
        } else if (Take("<!--")) {
            if (!SkipPast("-->"))
                return false;
        } else {
            return Starts("<");
        }
    }
}

bool PlainTextScan::TakeStartTag(std::string_view name)
{
    if (!Take("<") || SkipName() != name)
        return false;
    bool empty = false;
    return SkipTagRest(empty) && !empty;
}

bool PlainTextScan::ReadPlainChild(const std::vector<COptionBase*>& options,
                                   const std::vector<CPlainTextOption*>& plain, std::vector<bool>& seen,
                                   DocumentContext& context, std::string& reduced)
{
    const char* start = m_position + 1;
    const char* stop = start;
    while (stop != m_end && !IsBlank(*stop) && *stop != '/' && *stop != '>')
        ++stop;
    const std::string_view name(start, size_t(stop - start));
    for (size_t i = 0; i < options.size(); ++i) {
        if (!plain[i] || option_containers::NameOf(options[i]->m_name) != name)
            continue;
        if (seen[i])
            return false;   // only the first element of a name counts
        seen[i] = true;
        reduced.append(m_copied, size_t(m_position - m_copied));
        m_copied = m_position;
        option_containers::CPlainTextCursor cursor(m_position, m_end, context.gbk,
                                                   m_release ? Released : nullptr, this);
        std::function<void()> read = plain[i]->ReadPlainText(cursor);
        if (!read) {
            m_failed = true;
            return false;
        }
        context.plainReads[i] = std::move(read);
        // Not name: the text it points into may have been given back.
        reduced.append("<").append(options[i]->m_name.constData()).append("/>");
        m_position = cursor.Position();
        m_copied = m_position;
        return true;
    }
    return false;
}
