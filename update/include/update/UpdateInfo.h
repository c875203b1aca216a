#pragma once
// The published update information: the release's version, its notes and
// every file of the release, as the document "UpdateInfo" lists them.

#include <helper/ConfigBase.h>
#include <helper/OptionContainers.h>

#include <QString>

#include <vector>

// One file of the release (CUpdateInfo::FileInfo). It is defined outside the
// class so that its option form exists before CUpdateInfo declares a vector
// of it.
struct UpdateFileInfo {
    // Relative to the program folder; empty or ending with a separator
    // ("plugin\" in documents written for Windows, "plugin/" here: both name
    // the same folder).
    QString dir;
    QString name;
    QString url;
    // 32 upper-case hex digits, as GetMD5_File writes them.
    QString md5;

    // dir + name below the program folder, with "/" separators.
    QString RelativePath() const;
    bool operator==(const UpdateFileInfo&) const = default;
};

// An entry is an element holding Dir, Name, URL and MD5, each read and
// written as a string option with an empty default.
template <>
class COption<UpdateFileInfo> : public COptionTBase<UpdateFileInfo> {
public:
    using COptionTBase<UpdateFileInfo>::COptionTBase;
    using COptionTBase<UpdateFileInfo>::operator=;
    void Read(const tinyxml2::XMLElement& parent) override;
    void Write(tinyxml2::XMLElement& parent) const override;
};

class CUpdateInfo : public CConfigBase {
public:
    using FileInfo = UpdateFileInfo;

    CUpdateInfo();
    CUpdateInfo(const CUpdateInfo& other);
    CUpdateInfo& operator=(const CUpdateInfo& other);
    ~CUpdateInfo() override;

    COption<QString> m_version;
    COption<QString> m_updateLog;
    COption<std::vector<FileInfo>> m_files;
};
