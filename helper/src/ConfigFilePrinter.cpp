/*
 * Gathers the XML printer's output in m_pending and passes it to the save file in slices. Write
 * and Putc append, and Flush runs once a slice is full. The first failed write clears m_ok for
 * good, so later output is dropped and Finish, called after the last element, reports the failure.
 */
#include "ConfigFilePrinter.h"

#include <helper/AtomicFile.h>

#include <cstdio>
#include <cstring>

using helper_detail::FilePrinter;
using option_containers::IsBlank;

FilePrinter::FilePrinter(CAtomicFile& file) : XMLPrinter(nullptr, false), m_file(file)
{
    m_pending.reserve(kSlice + kSlice / 8);
}

bool FilePrinter::Finish()
{
    Flush();
    return m_ok;
}

bool FilePrinter::Visit(const tinyxml2::XMLText& text)
{
    if (text.CData())
        return XMLPrinter::Visit(text);
    Text(text.Value());
    return true;
}

void FilePrinter::Text(const char* utf8)
{
    bool blankOnly = *utf8 != '\0';
    for (const char* p = utf8; *p && blankOnly; ++p)
        blankOnly = IsBlank(*p);
    if (!blankOnly && !std::strchr(utf8, '\r')) {
        PushText(utf8);
        return;
    }
    PushText("");   // closes the opening tag the way text does
    std::string run;
    for (const char* p = utf8; *p; ++p) {
        if (!blankOnly && *p != '\r') {
            run += *p;
            continue;
        }
        if (!run.empty()) {
            PushText(run.c_str());
            run.clear();
        }
        char reference[8];
        // PushText would escape the ampersand, so the reference goes through Write: "a\r\nb"
        // leaves as a, &#13;, then the line feed and b.
        const int length = std::snprintf(reference, sizeof reference, "&#%d;", int(*p));
        Write(reference, size_t(length));
    }
    if (!run.empty())
        PushText(run.c_str());
}

void FilePrinter::Write(const char* data, size_t size)
{
    m_pending.append(data, size);
    if (m_pending.size() >= kSlice)
        Flush();
}

void FilePrinter::Putc(char ch)
{
    m_pending += ch;
    if (m_pending.size() >= kSlice)
        Flush();
}

void FilePrinter::Flush()
{
    if (m_ok && !m_pending.empty())
        m_ok = m_file.Write(m_pending.data(), m_pending.size());
    // Cleared after a failure too, or a failed save would pile up its text in memory.
    m_pending.clear();
}
