#pragma once
// Not part of the library's interface.

#include <helper/OptionContainers.h>

#include <tinyxml2.h>

#include <cstddef>
#include <string>

class CAtomicFile;

namespace helper_detail {

// Prints into the save file in slices, so that a cache of millions of
// entries is never held as one more complete copy of its text.
class FilePrinter final : public tinyxml2::XMLPrinter, public option_containers::CPlainTextSink {
public:
    explicit FilePrinter(CAtomicFile& file);

    // True when everything printed reached the file.
    bool Finish();

    using XMLPrinter::Visit;
    bool Visit(const tinyxml2::XMLText& text) override;

    void StartElement(const char* name) override { OpenElement(name, false); }
    void EndElement() override { CloseElement(false); }

    // A parser drops text made of blanks only and turns CR into LF. Written
    // as character references, such text (a keyword of one space, a reply
    // with CR LF line ends) reads back as it was.
    void Text(const char* utf8) override;

protected:
    using XMLPrinter::Write;
    void Write(const char* data, size_t size) override;
    void Putc(char ch) override;

private:
    static constexpr size_t kSlice = size_t(1) << 20;

    void Flush();

    CAtomicFile& m_file;
    std::string m_pending;
    bool m_ok = true;
};

}   // namespace helper_detail
