#pragma once
// Files published under /update/: the update information document, its
// detached signature and the files it lists, as a test sets them.

#include <map>
#include <mutex>
#include <optional>
#include <string>

namespace forumsim {

inline constexpr const char* UPDATE_INFO_PATH = "/update/UpdateInfo.xml";
inline constexpr const char* UPDATE_PACKAGE_PATH = "/update/Korvane.zip";
inline constexpr const char* UPDATE_FILES_PATH = "/update/files/";

class UpdateStore {
public:
    void Put(const std::string& path, std::string bytes) {
        std::lock_guard lock(m_mutex);
        m_files[path] = std::move(bytes);
    }
    void Remove(const std::string& path) {
        std::lock_guard lock(m_mutex);
        m_files.erase(path);
    }
    std::optional<std::string> Get(const std::string& path) const {
        std::lock_guard lock(m_mutex);
        auto it = m_files.find(path);
        if (it == m_files.end())
            return std::nullopt;
        return it->second;
    }
    void Clear() {
        std::lock_guard lock(m_mutex);
        m_files.clear();
    }

private:
    mutable std::mutex m_mutex;
    std::map<std::string, std::string> m_files;  // by decoded path
};

}  // namespace forumsim
