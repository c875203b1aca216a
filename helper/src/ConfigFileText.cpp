/*
 * Reads a regular file whole, into a string or into an anonymous mapping whose pages can be given
 * back early. Both readers take the first size from fstat, then read until the end, so a growing
 * file is followed up to the limit. In FileText, Release moves m_released forward behind the
 * parser, and the mapping goes with ReleaseAll or the destructor.
 */
#include "ConfigFileText.h"

#include <QFile>

#include <algorithm>
#include <cerrno>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

using helper_detail::FileText;

bool helper_detail::ReadRegularFile(const QString& path, std::string& bytes, size_t limit)
{
    const QByteArray name = QFile::encodeName(path);
    // Without O_NONBLOCK, opening a pipe that has no writer would hang before S_ISREG can refuse
    // it.
    const int descriptor = ::open(name.constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (descriptor < 0)
        return false;
    struct stat info {};
    bool ok = ::fstat(descriptor, &info) == 0 && S_ISREG(info.st_mode) && size_t(info.st_size) <= limit;
    if (ok) {
        bytes.resize(size_t(info.st_size));
        size_t done = 0;
        while (ok) {
            if (done == bytes.size()) {   // the file grew while being read
                if (done > limit) {
                    ok = false;
                    break;
                }
                // Also reached at the end of an unchanged file, as the read that returns 0 needs
                // room. The one byte past limit shows an excess: with limit 100, a count of 101
                // fails.
                bytes.resize(std::min(done + 65536, limit + 1));
            }
            const ssize_t count = ::read(descriptor, bytes.data() + done, bytes.size() - done);
            if (count > 0)
                done += size_t(count);
            else if (count == 0)
                break;
            else
                ok = errno == EINTR;
        }
        bytes.resize(done);
        ok = ok && done <= limit;
    }
    ::close(descriptor);
    return ok;
}

bool FileText::Read(const QString& path, size_t limit)
{
    const QByteArray name = QFile::encodeName(path);
    const int descriptor = ::open(name.constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (descriptor < 0)
        return false;
    struct stat info {};
    bool ok = ::fstat(descriptor, &info) == 0 && S_ISREG(info.st_mode);
    m_tooLarge = ok && size_t(info.st_size) > limit;
    // The extra byte leaves room for the read that finds the end, and gives an empty file a
    // mapping, since mmap refuses length 0.
    ok = ok && !m_tooLarge && Map(size_t(info.st_size) + 1);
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
        if (ok && m_size > limit) {
            ok = false;
            m_tooLarge = true;
        }
    }
    ::close(descriptor);
    return ok;
}

void FileText::Release(void* owner, const char* upTo)
{
    FileText& text = *static_cast<FileText*>(owner);
    // Rounds down to keep the page still being read: with 4096-byte pages, an upTo 10000 bytes in
    // releases 8192.
    const size_t end = size_t(upTo - text.m_data) / PageSize() * PageSize();
    if (end > text.m_released && ::madvise(text.m_data + text.m_released, end - text.m_released, MADV_DONTNEED) == 0)
        text.m_released = end;
}

size_t FileText::PageSize()
{
    return size_t(::sysconf(_SC_PAGESIZE));
}

bool FileText::Map(size_t size)
{
    m_mapped = (size + PageSize() - 1) / PageSize() * PageSize();
    void* data = ::mmap(nullptr, m_mapped, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    m_data = data == MAP_FAILED ? nullptr : static_cast<char*>(data);
    return m_data != nullptr;
}

bool FileText::Grow()
{
    const size_t bigger = m_mapped + std::max<size_t>(m_mapped / 2, 65536) / PageSize() * PageSize();
    void* data = ::mremap(m_data, m_mapped, bigger, MREMAP_MAYMOVE);
    if (data == MAP_FAILED)
        return false;
    // The mapping may have moved, so pointers taken from Data() before are void.
    m_data = static_cast<char*>(data);
    m_mapped = bigger;
    return true;
}

void FileText::Unmap()
{
    if (m_data != nullptr)
        ::munmap(m_data, m_mapped);
    // m_size stays, so Size() still gives the length after ReleaseAll.
    m_data = nullptr;
    m_mapped = 0;
}
