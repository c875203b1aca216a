#include <helper/ConfigBase.h>

#include <helper/Encoding.h>
#include <helper/OptionContainers.h>
#include <helper/StringHelper.h>

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <tinyxml2.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>
#include <string_view>
#include <type_traits>

#include <fcntl.h>
#include <locale.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

using option_containers::CPlainText;
using option_containers::CPlainTextOption;
using option_containers::IsBlank;
using tinyxml2::XMLDocument;
using tinyxml2::XMLElement;
using tinyxml2::XMLNode;
using tinyxml2::XMLText;

CPlainTextOption::~CPlainTextOption() = default;

namespace {

// ---------------------------------------------------------------------------
// Numbers. Settings files must read the same whatever locale the process
// runs under (Qt applications adopt the user's), so nothing here goes
// through the locale-aware C functions.

// What atoi reads: leading blanks, an optional sign, the digits up to the
// first other character, 0 without digits. Out-of-range values saturate
// instead of being undefined.
template <class Int>
Int ReadLeadingInteger(const char* text, const char* end)
{
    using Unsigned = std::make_unsigned_t<Int>;
    while (text != end && IsBlank(*text))
        ++text;
    const bool negative = text != end && *text == '-';
    if (text != end && (*text == '-' || *text == '+'))
        ++text;
    const Unsigned limit = Unsigned(std::numeric_limits<Int>::max()) + (negative ? 1u : 0u);
    Unsigned value = 0;
    for (; text != end && *text >= '0' && *text <= '9'; ++text) {
        const unsigned digit = unsigned(*text - '0');
        if (value > (limit - digit) / 10) {
            value = limit;
            break;
        }
        value = value * 10 + digit;
    }
    return negative ? Int(Unsigned(0) - value) : Int(value);
}

locale_t ClassicLocale()
{
    static const locale_t classic = newlocale(LC_ALL_MASK, "C", locale_t(nullptr));
    return classic;
}

// What atof reads in the C locale: "2,5" is 2, "abc" is 0.
double ReadLeadingDouble(const char* text, const char* end)
{
    const size_t length = size_t(end - text);
    char small[64];
    std::string large;
    const char* terminated = small;
    if (length < sizeof small) {
        std::memcpy(small, text, length);
        small[length] = '\0';
    } else {
        large.assign(text, length);
        terminated = large.c_str();
    }
    if (const locale_t classic = ClassicLocale())
        return strtod_l(terminated, nullptr, classic);
    double value = 0;
    while (IsBlank(*terminated))
        ++terminated;
    std::from_chars(terminated + (*terminated == '+' ? 1 : 0), terminated + std::strlen(terminated), value);
    return value;
}

// Room for any int64 and for "%f" of the largest double (309 digits + 7).
constexpr size_t kNumberRoom = 352;

template <class Number>
void PrintNumber(Number value, std::string& text)
{
    text.resize(kNumberRoom);
    std::to_chars_result result;
    if constexpr (std::is_floating_point_v<Number>)
        result = std::to_chars(text.data(), text.data() + text.size(), double(value), std::chars_format::fixed, 6);
    else
        result = std::to_chars(text.data(), text.data() + text.size(), value);
    text.resize(size_t(result.ptr - text.data()));
}

// ---------------------------------------------------------------------------
// Text. Older files were written in code page 936 and say so in their
// declaration; everything else is UTF-8.

bool DeclaresGBK(std::string_view declaration)
{
    const QString encoding = GetStringBetween(QString::fromUtf8(declaration.data(), qsizetype(declaration.size())),
                                              QStringLiteral("encoding=\""), QStringLiteral("\""))
                                 .toLower();
    return encoding == u"gbk" || encoding == u"gb2312";
}

bool DeclaresGBK(const XMLDocument& document)
{
    const XMLNode* first = document.FirstChild();
    const tinyxml2::XMLDeclaration* declaration = first ? first->ToDeclaration() : nullptr;
    return declaration && declaration->Value() && DeclaresGBK(std::string_view(declaration->Value()));
}

QString DecodeText(const char* text, size_t length, bool gbk)
{
    if (gbk)
        return ANSI2W(QByteArray::fromRawData(text, qsizetype(length)), CP_GBK);
    // Invalid sequences become U+FFFD; the rest of the text survives. The
    // decoder drops a byte-order mark at the start, which in an element is
    // part of the value (a keyword of one U+FEFF read back as empty would
    // match every post).
    static constexpr std::string_view MARK = "\xEF\xBB\xBF";
    std::string_view rest(text, length);
    qsizetype marks = 0;
    for (; rest.starts_with(MARK); ++marks)
        rest.remove_prefix(MARK.size());
    const QString decoded = QString::fromUtf8(rest.data(), qsizetype(rest.size()));
    return marks == 0 ? decoded : QString(marks, QChar(0xFEFF)) + decoded;
}

// What Load(document) is told about the document it loads from: a cache
// holds millions of strings, so their encoding is decided once per document,
// and the plain options may already have read their elements from the text.
struct DocumentContext {
    const XMLDocument* document = nullptr;
    const CConfigBase* config = nullptr;
    bool gbk = false;
    // Per option of the configuration, in list order; empty where the option
    // reads from the document.
    std::vector<std::function<void()>> plainReads;
};
thread_local const DocumentContext* t_document = nullptr;

class DocumentScope {
public:
    explicit DocumentScope(const DocumentContext& context) : m_outer(t_document) { t_document = &context; }
    ~DocumentScope() { t_document = m_outer; }
    DocumentScope(const DocumentScope&) = delete;
    DocumentScope& operator=(const DocumentScope&) = delete;

private:
    const DocumentContext* const m_outer;
};

bool ReadsAsGBK(const XMLElement& element)
{
    const XMLDocument* document = element.GetDocument();
    if (t_document && t_document->document == document)
        return t_document->gbk;
    return document && DeclaresGBK(*document);
}

// ---------------------------------------------------------------------------
// The common shape of every scalar Read: the first child element of the
// option's name; unless its first node is text it gives the default, and so
// does a value the validator rejects.

// Not XMLElement::GetText, which looks past leading comments.
const char* LeadingText(const XMLElement* element)
{
    const XMLNode* first = element ? element->FirstChild() : nullptr;
    const XMLText* text = first ? first->ToText() : nullptr;
    return text ? text->Value() : nullptr;
}

template <class T>
void ReadScalar(COptionTBase<T>& option, const XMLElement& parent)
{
    const XMLElement* element = parent.FirstChildElement(option.m_name.constData());
    const char* text = LeadingText(element);
    if (!text) {
        option.UseDefault();
        return;
    }
    const bool gbk = std::is_same_v<T, QString> && ReadsAsGBK(*element);
    // Judged before it is stored: the engines read numbers of a plan in use
    // while it loads, and must never see a value the validator refuses.
    T value = CPlainText<T>::Read(text, gbk);
    if (!option.m_isValid(value)) {
        option.UseDefault();
        return;
    }
    option.m_value = std::move(value);
}

template <class T>
void WriteScalar(const COptionTBase<T>& option, XMLElement& parent)
{
    std::string text;
    CPlainText<T>::Print(option.m_value, text);
    parent.InsertNewChildElement(option.m_name.constData())->SetText(text.c_str());
}

// ---------------------------------------------------------------------------
// Saving.

// Prints into the save file in slices, so that a cache of millions of
// entries is never held as one more complete copy of its text.
class FilePrinter final : public tinyxml2::XMLPrinter, public option_containers::CPlainTextSink {
public:
    explicit FilePrinter(QIODevice& device) : XMLPrinter(nullptr, false), m_device(device)
    {
        m_pending.reserve(kSlice + kSlice / 8);
    }

    // True when everything printed reached the device.
    bool Finish()
    {
        Flush();
        return m_ok;
    }

    using XMLPrinter::Visit;
    bool Visit(const XMLText& text) override
    {
        if (text.CData())
            return XMLPrinter::Visit(text);
        Text(text.Value());
        return true;
    }

    void StartElement(const char* name) override { OpenElement(name, false); }
    void EndElement() override { CloseElement(false); }

    // A parser drops text made of blanks only and turns CR into LF. Written
    // as character references, such text (a keyword of one space, a reply
    // with CR LF line ends) reads back as it was.
    void Text(const char* utf8) override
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
            const int length = std::snprintf(reference, sizeof reference, "&#%d;", int(*p));
            Write(reference, size_t(length));
        }
        if (!run.empty())
            PushText(run.c_str());
    }

protected:
    using XMLPrinter::Write;
    void Write(const char* data, size_t size) override
    {
        m_pending.append(data, size);
        if (m_pending.size() >= kSlice)
            Flush();
    }
    void Putc(char ch) override
    {
        m_pending += ch;
        if (m_pending.size() >= kSlice)
            Flush();
    }

private:
    static constexpr size_t kSlice = size_t(1) << 20;

    void Flush()
    {
        if (m_ok && !m_pending.empty())
            m_ok = m_device.write(m_pending.data(), qint64(m_pending.size())) == qint64(m_pending.size());
        m_pending.clear();
    }

    QIODevice& m_device;
    std::string m_pending;
    bool m_ok = true;
};

// ---------------------------------------------------------------------------
// Loading.

// Reads a whole regular file. A folder or a pipe given as a settings path
// gives the defaults, not an error deep in a parser or a hang.
bool ReadRegularFile(const QString& path, std::string& bytes)
{
    const QByteArray name = QFile::encodeName(path);
    const int descriptor = ::open(name.constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (descriptor < 0)
        return false;
    struct stat info {};
    bool ok = ::fstat(descriptor, &info) == 0 && S_ISREG(info.st_mode);
    if (ok) {
        bytes.resize(size_t(info.st_size));
        size_t done = 0;
        while (ok) {
            if (done == bytes.size())
                bytes.resize(done + 65536);   // the file grew while being read
            const ssize_t count = ::read(descriptor, bytes.data() + done, bytes.size() - done);
            if (count > 0)
                done += size_t(count);
            else if (count == 0)
                break;
            else
                ok = errno == EINTR;
        }
        bytes.resize(done);
    }
    ::close(descriptor);
    return ok;
}

// A regular file's bytes in memory mapped for them alone, so that what the
// plain options have read for good can be given back to the system while
// the rest is still being read: the cache's file runs to hundreds of
// megabytes, and its entries take as much again once read.
class FileText {
public:
    FileText() = default;
    FileText(const FileText&) = delete;
    FileText& operator=(const FileText&) = delete;
    ~FileText() { Unmap(); }

    // A folder or a pipe given as a settings path gives the defaults, not
    // an error deep in a parser or a hang.
    bool Read(const QString& path)
    {
        const QByteArray name = QFile::encodeName(path);
        const int descriptor = ::open(name.constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
        if (descriptor < 0)
            return false;
        struct stat info {};
        bool ok = ::fstat(descriptor, &info) == 0 && S_ISREG(info.st_mode) && Map(size_t(info.st_size) + 1);
        while (ok) {
            if (m_size == m_mapped && !Grow())   // the file grew while being read
                ok = false;
            const ssize_t count = ok ? ::read(descriptor, m_data + m_size, m_mapped - m_size) : 0;
            if (count > 0)
                m_size += size_t(count);
            else if (count == 0)
                break;
            else
                ok = errno == EINTR;
        }
        ::close(descriptor);
        return ok;
    }

    const char* Data() const { return m_data; }
    size_t Size() const { return m_size; }
    bool Released() const { return m_released != 0; }

    // Gives back the whole pages before upTo (they read as zeros afterwards).
    static void Release(void* owner, const char* upTo)
    {
        FileText& text = *static_cast<FileText*>(owner);
        const size_t end = size_t(upTo - text.m_data) / PageSize() * PageSize();
        if (end > text.m_released && ::madvise(text.m_data + text.m_released, end - text.m_released, MADV_DONTNEED) == 0)
            text.m_released = end;
    }

    void ReleaseAll()
    {
        Unmap();
        m_released = 1;
    }

private:
    static size_t PageSize() { return size_t(::sysconf(_SC_PAGESIZE)); }

    bool Map(size_t size)
    {
        m_mapped = (size + PageSize() - 1) / PageSize() * PageSize();
        void* data = ::mmap(nullptr, m_mapped, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        m_data = data == MAP_FAILED ? nullptr : static_cast<char*>(data);
        return m_data != nullptr;
    }

    bool Grow()
    {
        const size_t bigger = m_mapped + std::max<size_t>(m_mapped / 2, 65536) / PageSize() * PageSize();
        void* data = ::mremap(m_data, m_mapped, bigger, MREMAP_MAYMOVE);
        if (data == MAP_FAILED)
            return false;
        m_data = static_cast<char*>(data);
        m_mapped = bigger;
        return true;
    }

    void Unmap()
    {
        if (m_data != nullptr)
            ::munmap(m_data, m_mapped);
        m_data = nullptr;
        m_mapped = 0;
    }

    char* m_data = nullptr;
    size_t m_size = 0;
    size_t m_mapped = 0;
    size_t m_released = 0;
};

// Walks the text up to the end of the root, hands each direct child of the
// root that a plain option reads to that option, and produces the text with
// those elements emptied for the XML library. It follows only the shapes of
// settings files (a prolog of declarations and comments, then the root); on
// anything else it gives up and the whole text goes to the XML library,
// which in every case has the last word on whether the file is well-formed:
// what a plain option accepts is a well-formed element, and the rest of the
// text is parsed unchanged.
class PlainTextScan {
public:
    enum Result {
        // The plain options read their elements; reduced holds the rest.
        PLAIN,
        // No option read anything; context and reduced are unusable.
        NOT_PLAIN,
        // As NOT_PLAIN, but text was given back on the way: the whole text
        // is needed once more.
        READ_AGAIN,
    };

    // release, when given, is told up to where the plain options have read
    // the text for good.
    PlainTextScan(const char* begin, const char* end, option_containers::CPlainTextCursor::Release release = nullptr,
                  void* owner = nullptr)
        : m_begin(begin), m_position(begin), m_end(end), m_copied(begin), m_release(release), m_owner(owner)
    {
    }

    Result Run(const QByteArray& rootName, const std::vector<COptionBase*>& options, DocumentContext& context,
               std::string& reduced)
    {
        reduced.clear();
        const bool read = Scan(rootName, options, context, reduced);
        if (!read)
            return m_released ? READ_AGAIN : NOT_PLAIN;
        reduced.append(m_copied, size_t(m_end - m_copied));
        return PLAIN;
    }

private:
    bool Scan(const QByteArray& rootName, const std::vector<COptionBase*>& options, DocumentContext& context,
              std::string& reduced)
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

    static void Released(void* owner, const char* upTo)
    {
        PlainTextScan& scan = *static_cast<PlainTextScan*>(owner);
        scan.m_released = true;
        scan.m_release(scan.m_owner, upTo);
    }

    // A file cut short (the usual damage) has no end tag of its root near its
    // end: the XML library alone then rejects it, without a plain read first.
    bool EndsWithRoot(const QByteArray& rootName) const
    {
        const size_t tail = std::min<size_t>(size_t(m_end - m_begin), 64 * 1024);
        const std::string_view end(m_end - tail, tail);
        return end.find("</" + rootName.toStdString()) != std::string_view::npos;
    }

    bool Starts(std::string_view markup) const
    {
        return size_t(m_end - m_position) >= markup.size() &&
               std::memcmp(m_position, markup.data(), markup.size()) == 0;
    }
    bool Take(std::string_view markup)
    {
        if (!Starts(markup))
            return false;
        m_position += markup.size();
        return true;
    }
    bool SkipPast(std::string_view marker)
    {
        const std::string_view rest(m_position, size_t(m_end - m_position));
        const size_t found = rest.find(marker);
        if (found == std::string_view::npos)
            return false;
        m_position += found + marker.size();
        return true;
    }
    void SkipBlanks()
    {
        while (m_position != m_end && IsBlank(*m_position))
            ++m_position;
    }
    std::string_view SkipName()
    {
        const char* start = m_position;
        while (m_position != m_end && !IsBlank(*m_position) && *m_position != '/' && *m_position != '>')
            ++m_position;
        return {start, size_t(m_position - start)};
    }
    // Attributes (quoted values may hold '>'), then ">" or "/>".
    bool SkipTagRest(bool& empty)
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

    // The XML library skips blanks, then a byte-order mark, then reads
    // declarations and comments up to the first element; its first node is
    // the declaration that names the encoding.
    bool SkipProlog(bool& gbk)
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

    // The root's start tag, attributes allowed; an empty root has nothing to read.
    bool TakeStartTag(std::string_view name)
    {
        if (!Take("<") || SkipName() != name)
            return false;
        bool empty = false;
        return SkipTagRest(empty) && !empty;
    }

    // At a start tag directly under the root: when it is the first element of
    // a plain option's name and the option reads it, remembers the read.
    // The text before the element goes to reduced first, so that the plain
    // read may give back all it has read; the element itself becomes an
    // empty element there.
    bool ReadPlainChild(const std::vector<COptionBase*>& options, const std::vector<CPlainTextOption*>& plain,
                        std::vector<bool>& seen, DocumentContext& context, std::string& reduced)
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

    const char* const m_begin;
    const char* m_position;
    const char* const m_end;
    // reduced holds the text up to here.
    const char* m_copied;
    const option_containers::CPlainTextCursor::Release m_release;
    void* const m_owner;
    bool m_released = false;
    bool m_failed = false;
};

}   // namespace

// ---------------------------------------------------------------------------
// The text forms of the scalars.

namespace option_containers {

int CPlainText<int>::Read(std::string_view text, bool)
{
    return ReadLeadingInteger<int>(text.data(), text.data() + text.size());
}

void CPlainText<int>::Print(const int& value, std::string& text)
{
    PrintNumber(value, text);
}

int64_t CPlainText<int64_t>::Read(std::string_view text, bool)
{
    return ReadLeadingInteger<int64_t>(text.data(), text.data() + text.size());
}

void CPlainText<int64_t>::Print(const int64_t& value, std::string& text)
{
    PrintNumber(value, text);
}

float CPlainText<float>::Read(std::string_view text, bool)
{
    return float(ReadLeadingDouble(text.data(), text.data() + text.size()));
}

void CPlainText<float>::Print(const float& value, std::string& text)
{
    PrintNumber(value, text);
}

double CPlainText<double>::Read(std::string_view text, bool)
{
    return ReadLeadingDouble(text.data(), text.data() + text.size());
}

void CPlainText<double>::Print(const double& value, std::string& text)
{
    PrintNumber(value, text);
}

QString CPlainText<QString>::Read(std::string_view text, bool gbk)
{
    return DecodeText(text.data(), text.size(), gbk);
}

void CPlainText<QString>::Print(const QString& value, std::string& text)
{
    // XML cannot hold U+0000, and the printers stop at it: leaving it out
    // keeps the rest of the text.
    text = value.contains(QChar(0)) ? QString(value).remove(QChar(0)).toStdString() : value.toStdString();
}

}   // namespace option_containers

// ---------------------------------------------------------------------------
// Scalar options.

void COption<int>::Read(const XMLElement& parent)
{
    ReadScalar(*this, parent);
}

void COption<int>::Write(XMLElement& parent) const
{
    WriteScalar(*this, parent);
}

void COption<int64_t>::Read(const XMLElement& parent)
{
    ReadScalar(*this, parent);
}

void COption<int64_t>::Write(XMLElement& parent) const
{
    WriteScalar(*this, parent);
}

void COption<float>::Read(const XMLElement& parent)
{
    ReadScalar(*this, parent);
}

void COption<float>::Write(XMLElement& parent) const
{
    WriteScalar(*this, parent);
}

void COption<double>::Read(const XMLElement& parent)
{
    ReadScalar(*this, parent);
}

void COption<double>::Write(XMLElement& parent) const
{
    WriteScalar(*this, parent);
}

void COption<QString>::Read(const XMLElement& parent)
{
    ReadScalar(*this, parent);
}

void COption<QString>::Write(XMLElement& parent) const
{
    WriteScalar(*this, parent);
}

void COption<RegexText>::Read(const XMLElement& parent)
{
    const XMLElement* element = parent.FirstChildElement(m_name.constData());
    if (!element) {
        UseDefault();
        return;
    }
    const int isRegex = ReadChildOption<int>(*element, QByteArrayLiteral("IsRegex"));
    const int ignoreCase = ReadChildOption<int>(*element, QByteArrayLiteral("IgnoreCase"));
    const QString text = ReadChildOption<QString>(*element, QByteArrayLiteral("Text"));
    m_value.Set(text, isRegex != 0, ignoreCase != 0);
    if (!m_isValid(m_value))
        UseDefault();
}

void COption<RegexText>::Write(XMLElement& parent) const
{
    XMLElement& element = *parent.InsertNewChildElement(m_name.constData());
    WriteChildOption<int>(element, QByteArrayLiteral("IsRegex"), m_value.isRegex ? 1 : 0);
    WriteChildOption<int>(element, QByteArrayLiteral("IgnoreCase"), m_value.ignoreCase ? 1 : 0);
    WriteChildOption<QString>(element, QByteArrayLiteral("Text"), m_value.text);
}

// ---------------------------------------------------------------------------
// Configurations. Nothing below lets an exception out: a settings file is
// never worth a crash, so an unexpected failure (memory, a composite option
// that throws) ends as the defaults or a failed save.

namespace {

enum class ParseResult { PARSED, FAILED, READ_AGAIN };

// Parses a settings file's text into document, the plain options reading
// their elements from the text on the way. Given the file, the scan hands
// back the text behind it as the plain options read it, and READ_AGAIN
// tells when what was handed back is needed after all.
ParseResult ParseText(const QByteArray& rootName, const std::vector<COptionBase*>& options, const char* data,
                      size_t length, FileText* file, XMLDocument& document, DocumentContext& context)
{
    try {
        // The XML library reads up to the first NUL; so does the scan.
        if (const void* nul = std::memchr(data, '\0', length))
            length = size_t(static_cast<const char*>(nul) - data);
        std::string reduced;
        PlainTextScan scan(data, data + length, file ? FileText::Release : nullptr, file);
        switch (scan.Run(rootName, options, context, reduced)) {
        case PlainTextScan::PLAIN:
            // Everything else is in reduced now.
            if (file)
                file->ReleaseAll();
            return document.Parse(reduced.data(), reduced.size()) == tinyxml2::XML_SUCCESS ? ParseResult::PARSED
                                                                                             : ParseResult::FAILED;
        case PlainTextScan::READ_AGAIN:
            return ParseResult::READ_AGAIN;
        case PlainTextScan::NOT_PLAIN:
            break;
        }
        context.plainReads.clear();
        if (document.Parse(data, length) != tinyxml2::XML_SUCCESS)
            return ParseResult::FAILED;
        context.gbk = DeclaresGBK(document);
        return ParseResult::PARSED;
    } catch (...) {
        return ParseResult::FAILED;
    }
}

bool LoadParsed(CConfigBase& config, bool parsed, const XMLDocument& document, DocumentContext& context)
{
    if (!parsed) {
        config.UseDefault();
        return false;
    }
    context.document = &document;
    context.config = &config;
    const DocumentScope scope(context);
    return config.Load(document);
}

}  // namespace

bool CConfigBase::Load(const QString& path)
{
    m_unreadFile.clear();
    bool hadText = false;
    const bool loaded = [&] {
        ParseResult result = ParseResult::FAILED;
        XMLDocument document(true, tinyxml2::PRESERVE_WHITESPACE);
        DocumentContext context;
        try {
            FileText file;
            if (file.Read(path)) {
                hadText = file.Size() > 0;
                result = ParseText(m_name, m_options, file.Data(), file.Size(), &file, document, context);
            }
        } catch (...) {
            result = ParseResult::FAILED;
        }
        if (result != ParseResult::READ_AGAIN)
            return LoadParsed(*this, result == ParseResult::PARSED, document, context);
        return LoadAgain(path);
    }();
    if (hadText && !loaded)
        m_unreadFile = path;
    return loaded;
}

// A plain read gave up after text behind it had been given back (a file that
// is not in plain form half way through): read it again and keep all of it
// this time.
bool CConfigBase::LoadAgain(const QString& path)
{
    std::string bytes;
    bool read = false;
    try {
        read = ReadRegularFile(path, bytes);
    } catch (...) {
        read = false;
    }
    if (!read) {
        UseDefault();
        return false;
    }
    return LoadText(bytes.data(), bytes.size());
}

bool CConfigBase::LoadFromString(const char* data, size_t length)
{
    if (!data) {
        UseDefault();
        return false;
    }
    return LoadText(data, length == size_t(-1) ? std::strlen(data) : length);
}

bool CConfigBase::LoadText(const char* data, size_t length)
{
    XMLDocument document(true, tinyxml2::PRESERVE_WHITESPACE);
    DocumentContext context;
    const ParseResult result = ParseText(m_name, m_options, data, length, nullptr, document, context);
    return LoadParsed(*this, result == ParseResult::PARSED, document, context);
}

bool CConfigBase::Load(const XMLDocument& document)
{
    const XMLElement* root = document.FirstChildElement(m_name.constData());
    if (!root) {
        UseDefault();
        return false;
    }
    OnChange();
    bool complete = true;
    try {
        const bool prepared = t_document && t_document->document == &document && t_document->config == this;
        DocumentContext own;
        if (!prepared) {
            own.document = &document;
            own.config = this;
            own.gbk = DeclaresGBK(document);
        }
        const DocumentContext& context = prepared ? *t_document : own;
        const DocumentScope scope(context);
        for (size_t i = 0; i < m_options.size(); ++i) {
            if (i < context.plainReads.size() && context.plainReads[i])
                context.plainReads[i]();
            else
                m_options[i]->Read(*root);
        }
    } catch (...) {
        // Half a configuration is worse than its defaults.
        complete = false;
        ResetOptions();
    }
    PostChange();
    return complete;
}

bool CConfigBase::KeepUnreadFile(const QString& path) const
{
    if (m_unreadFile.isEmpty() || QFileInfo(path) != QFileInfo(m_unreadFile) || !QFileInfo(path).isFile())
        return true;
    QString kept = path + QStringLiteral(".damaged");
    for (int n = 2; QFileInfo::exists(kept); ++n)
        kept = path + QStringLiteral(".damaged.") + QString::number(n);
    if (!QFile::copy(path, kept))
        return false;
    m_unreadFile.clear();
    return true;
}

bool CConfigBase::Save(const QString& path) const
{
    try {
        if (!KeepUnreadFile(path))
            return false;
        QSaveFile file(path);
        if (!file.open(QIODevice::WriteOnly))
            return false;
        FilePrinter printer(file);
        printer.PushDeclaration("xml version=\"1.0\" encoding=\"UTF-8\"");
        printer.OpenElement(m_name.constData());
        // Options are built and printed one at a time, so the document in
        // memory never holds more than one option.
        XMLDocument document;
        XMLElement* root = document.NewElement(m_name.constData());
        document.InsertEndChild(root);
        for (const COptionBase* option : m_options) {
            if (const auto* plain = dynamic_cast<const CPlainTextOption*>(option)) {
                plain->PrintPlainText(printer);
                continue;
            }
            option->Write(*root);
            for (const XMLNode* node = root->FirstChild(); node; node = node->NextSibling())
                node->Accept(&printer);
            root->DeleteChildren();
        }
        printer.CloseElement();
        // QSaveFile flushes the temporary file to disk before renaming it
        // over the old one; without commit the old file stays as it was.
        return printer.Finish() && file.commit();
    } catch (...) {
        return false;
    }
}

void CConfigBase::UseDefault()
{
    OnChange();
    ResetOptions();
    PostChange();
}

void CConfigBase::ResetOptions() noexcept
{
    try {
        for (COptionBase* option : m_options)
            option->UseDefault();
    } catch (...) {
        // Copying a default ran out of memory; nothing sensible remains to do.
    }
}
