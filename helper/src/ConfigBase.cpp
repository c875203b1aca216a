#include <helper/ConfigBase.h>

#include "ConfigFilePrinter.h"
#include "ConfigFileText.h"
#include "ConfigTextEncoding.h"
#include "PlainTextScan.h"

#include <helper/AtomicFile.h>
#include <helper/OptionContainers.h>

#include <QFile>
#include <QFileInfo>

#include <tinyxml2.h>

#include <cstring>
#include <string>

using helper_detail::DeclaresGBK;
using helper_detail::DocumentContext;
using helper_detail::DocumentScope;
using helper_detail::FilePrinter;
using helper_detail::FileText;
using helper_detail::PlainTextScan;
using helper_detail::ReadRegularFile;
using option_containers::CPlainTextOption;
using tinyxml2::XMLDocument;
using tinyxml2::XMLElement;
using tinyxml2::XMLNode;

CPlainTextOption::~CPlainTextOption() = default;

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

bool SameContent(const QString& first, const QString& second)
{
    QFile a(first);
    QFile b(second);
    if (a.size() != b.size() || !a.open(QIODevice::ReadOnly) || !b.open(QIODevice::ReadOnly))
        return false;
    while (!a.atEnd()) {
        const QByteArray slice = a.read(1 << 20);
        if (slice.isEmpty() || b.read(slice.size()) != slice)
            return false;
    }
    return true;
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
    m_unreadFileCopy.clear();
    bool hadText = false;
    const bool loaded = [&] {
        ParseResult result = ParseResult::FAILED;
        XMLDocument document(true, tinyxml2::PRESERVE_WHITESPACE);
        DocumentContext context;
        try {
            FileText file;
            const bool read = file.Read(path, m_maxFileBytes);
            // Too large to read is not empty: the save keeps it aside.
            hadText = file.Size() > 0 || file.TooLarge();
            if (read)
                result = ParseText(m_name, m_options, file.Data(), file.Size(), &file, document, context);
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
        read = ReadRegularFile(path, bytes, m_maxFileBytes);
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
        const DocumentContext* const current = helper_detail::CurrentDocument();
        const bool prepared = current && current->document == &document && current->config == this;
        DocumentContext own;
        if (!prepared) {
            own.document = &document;
            own.config = this;
            own.gbk = DeclaresGBK(document);
        }
        const DocumentContext& context = prepared ? *current : own;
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
    // A program that only reads (a listing, a check) keeps the copy at each
    // start without ever saving over the file: one copy of it is enough.
    QString kept = path + QStringLiteral(".damaged");
    for (int n = 2; QFileInfo::exists(kept) && !SameContent(path, kept); ++n)
        kept = path + QStringLiteral(".damaged.") + QString::number(n);
    if (!QFileInfo::exists(kept) && !QFile::copy(path, kept))
        return false;
    m_unreadFile.clear();
    m_unreadFileCopy = kept;
    return true;
}

bool CConfigBase::Save(const QString& path) const
{
    try {
        if (!KeepUnreadFile(path))
            return false;
        CAtomicFile file(path);
        if (!file.Open())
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
        // Without the commit the old file stays as it was.
        return printer.Finish() && file.Commit();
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
