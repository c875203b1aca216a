#pragma once
// The fast path of loading: containers of plain scalars read their elements
// straight from the file's text. Not part of the library's interface.

#include "ConfigTextEncoding.h"

#include <helper/ConfigBase.h>
#include <helper/OptionContainers.h>

#include <QByteArray>

#include <string>
#include <string_view>
#include <vector>

namespace helper_detail {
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
               std::string& reduced);

private:
    bool Scan(const QByteArray& rootName, const std::vector<COptionBase*>& options, DocumentContext& context,
              std::string& reduced);

    static void Released(void* owner, const char* upTo);

    // A file cut short (the usual damage) has no end tag of its root near its
    // end: the XML library alone then rejects it, without a plain read first.
    bool EndsWithRoot(const QByteArray& rootName) const;

    bool Starts(std::string_view markup) const;
    bool Take(std::string_view markup);
    bool SkipPast(std::string_view marker);
    void SkipBlanks();
    std::string_view SkipName();
    // Attributes (quoted values may hold '>'), then ">" or "/>".
    bool SkipTagRest(bool& empty);

    // The XML library skips blanks, then a byte-order mark, then reads
    // declarations and comments up to the first element; its first node is
    // the declaration that names the encoding.
    bool SkipProlog(bool& gbk);

    // The root's start tag, attributes allowed; an empty root has nothing to read.
    bool TakeStartTag(std::string_view name);

    // At a start tag directly under the root: when it is the first element of
    // a plain option's name and the option reads it, remembers the read.
    // The text before the element goes to reduced first, so that the plain
    // read may give back all it has read; the element itself becomes an
    // empty element there.
    bool ReadPlainChild(const std::vector<COptionBase*>& options,
                        const std::vector<option_containers::CPlainTextOption*>& plain, std::vector<bool>& seen,
                        DocumentContext& context, std::string& reduced);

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

}   // namespace helper_detail
