#pragma once
// Reading settings files whole. Not part of the library's interface.

#include <QString>

#include <cstddef>
#include <string>

namespace helper_detail {

// Reads a whole regular file of at most limit bytes. A folder or a pipe
// given as a settings path gives the defaults, not an error deep in a parser
// or a hang; so does a file larger than the limit, or one that grows past it.
bool ReadRegularFile(const QString& path, std::string& bytes, size_t limit);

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

    // As ReadRegularFile.
    bool Read(const QString& path, size_t limit);

    const char* Data() const { return m_data; }
    size_t Size() const { return m_size; }
    bool Released() const { return m_released != 0; }
    // Read failed because the file holds more than the limit.
    bool TooLarge() const { return m_tooLarge; }

    // Gives back the whole pages before upTo (they read as zeros afterwards).
    static void Release(void* owner, const char* upTo);

    void ReleaseAll()
    {
        Unmap();
        m_released = 1;
    }

private:
    static size_t PageSize();
    bool Map(size_t size);
    bool Grow();
    void Unmap();

    char* m_data = nullptr;
    size_t m_size = 0;
    size_t m_mapped = 0;
    size_t m_released = 0;
    bool m_tooLarge = false;
};

}   // namespace helper_detail
