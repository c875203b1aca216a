#include "ConfigTextEncoding.h"

#include <helper/ConfigBase.h>
#include <helper/OptionContainers.h>

#include <tinyxml2.h>

#include <string>
#include <type_traits>
#include <utility>

using helper_detail::ReadsAsGBK;
using option_containers::CPlainText;
using tinyxml2::XMLElement;
using tinyxml2::XMLNode;
using tinyxml2::XMLText;

namespace {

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

}   // namespace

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
