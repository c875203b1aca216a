#include "ConfigTextEncoding.h"

#include <helper/Encoding.h>
#include <helper/OptionContainers.h>
#include <helper/StringHelper.h>

#include <tinyxml2.h>

#include <string>

using helper_detail::DocumentContext;
using tinyxml2::XMLDocument;
using tinyxml2::XMLElement;
using tinyxml2::XMLNode;

namespace {

thread_local const DocumentContext* t_document = nullptr;

}   // namespace

bool helper_detail::DeclaresGBK(std::string_view declaration)
{
    const QString encoding = GetStringBetween(QString::fromUtf8(declaration.data(), qsizetype(declaration.size())),
                                              QStringLiteral("encoding=\""), QStringLiteral("\""))
                                 .toLower();
    return encoding == u"gbk" || encoding == u"gb2312";
}

bool helper_detail::DeclaresGBK(const XMLDocument& document)
{
    const XMLNode* first = document.FirstChild();
    const tinyxml2::XMLDeclaration* declaration = first ? first->ToDeclaration() : nullptr;
    return declaration && declaration->Value() && DeclaresGBK(std::string_view(declaration->Value()));
}

QString helper_detail::DecodeText(const char* text, size_t length, bool gbk)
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

const DocumentContext* helper_detail::CurrentDocument()
{
    return t_document;
}

helper_detail::DocumentScope::DocumentScope(const DocumentContext& context) : m_outer(t_document)
{
    t_document = &context;
}

helper_detail::DocumentScope::~DocumentScope()
{
    t_document = m_outer;
}

bool helper_detail::ReadsAsGBK(const XMLElement& element)
{
    const XMLDocument* document = element.GetDocument();
    if (t_document && t_document->document == document)
        return t_document->gbk;
    return document && DeclaresGBK(*document);
}

namespace option_containers {

QString CPlainText<QString>::Read(std::string_view text, bool gbk)
{
    return helper_detail::DecodeText(text.data(), text.size(), gbk);
}

void CPlainText<QString>::Print(const QString& value, std::string& text)
{
    // XML cannot hold U+0000, and the printers stop at it: leaving it out
    // keeps the rest of the text.
    text = value.contains(QChar(0)) ? QString(value).remove(QChar(0)).toStdString() : value.toStdString();
}

}   // namespace option_containers
