#pragma once
// The encoding of the text in settings files. Older files were written in
// code page 936 and say so in their declaration; everything else is UTF-8.
// Not part of the library's interface.

#include <QString>

#include <cstddef>
#include <functional>
#include <string_view>
#include <vector>

class CConfigBase;

namespace tinyxml2 {
class XMLDocument;
class XMLElement;
}

namespace helper_detail {

bool DeclaresGBK(std::string_view declaration);
bool DeclaresGBK(const tinyxml2::XMLDocument& document);

QString DecodeText(const char* text, size_t length, bool gbk);

// What Load(document) is told about the document it loads from: a cache
// holds millions of strings, so their encoding is decided once per document,
// and the plain options may already have read their elements from the text.
struct DocumentContext {
    const tinyxml2::XMLDocument* document = nullptr;
    const CConfigBase* config = nullptr;
    bool gbk = false;
    // Per option of the configuration, in list order; empty where the option
    // reads from the document.
    std::vector<std::function<void()>> plainReads;
};

// The context of the document this thread is loading, if any.
const DocumentContext* CurrentDocument();

class DocumentScope {
public:
    explicit DocumentScope(const DocumentContext& context);
    ~DocumentScope();
    DocumentScope(const DocumentScope&) = delete;
    DocumentScope& operator=(const DocumentScope&) = delete;

private:
    const DocumentContext* const m_outer;
};

bool ReadsAsGBK(const tinyxml2::XMLElement& element);

}   // namespace helper_detail
