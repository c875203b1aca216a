/*
 * Maps an update document between XML and memory: a version, a log text and a list of file
 * entries. CUpdateInfo holds these as three options and registers them in m_options, while
 * COption<UpdateFileInfo> converts a single entry, field by field.
 */
#include <update/UpdateInfo.h>

#include <tinyxml2.h>

namespace {

// Pairs a child element's name with the member holding its text. Read and Write walk the same
// table, so a new row serves both.
struct FileInfoField {
    const char* element;
    QString UpdateFileInfo::*member;
};

// Element order inside an entry, as documents list them.
constexpr FileInfoField FILE_INFO_FIELDS[] = {
    {"Dir", &UpdateFileInfo::dir},
    {"Name", &UpdateFileInfo::name},
    {"URL", &UpdateFileInfo::url},
    {"MD5", &UpdateFileInfo::md5},
};

}  // namespace

QString UpdateFileInfo::RelativePath() const
{
    // Documents written for the Windows program separate folders with "\".
    QString path = dir + name;
    // Dir must bring its own separator, since none is added: "plugin\" and "a.so" give
    // "plugin/a.so".
    path.replace(QLatin1Char('\\'), QLatin1Char('/'));
    return path;
}

void COption<UpdateFileInfo>::Read(const tinyxml2::XMLElement& parent)
{
    const tinyxml2::XMLElement* element = parent.FirstChildElement(m_name.constData());
    if (element == nullptr) {
        UseDefault();
        return;
    }
    UpdateFileInfo value;
    for (const FileInfoField& field : FILE_INFO_FIELDS) {
        COption<QString> part(field.element, QString());
        part.Read(*element);
        value.*field.member = *part;
    }
    m_value = std::move(value);
    // Checked once all fields are in, so an entry is kept or replaced by the default as a whole.
    if (!m_isValid(m_value))
        UseDefault();
}

void COption<UpdateFileInfo>::Write(tinyxml2::XMLElement& parent) const
{
    // A tinyxml2 node can only be inserted into the document that created it, hence the parent's
    // document.
    tinyxml2::XMLElement* element = parent.GetDocument()->NewElement(m_name.constData());
    parent.InsertEndChild(element);
    for (const FileInfoField& field : FILE_INFO_FIELDS) {
        COption<QString> part(field.element, QString());
        part = m_value.*field.member;
        part.Write(*element);
    }
}

CUpdateInfo::CUpdateInfo()
    : CConfigBase("UpdateInfo"),
      m_version("Version", QString()),
      m_updateLog("UpdateLog", QString()),
      m_files("Files", {})
{
    // These pointers lead into this very object, so a memberwise copy would leave the new list
    // pointing at the old object's options.
    m_options = {&m_version, &m_updateLog, &m_files};
}

// Delegating first builds a list of the new object's own members; the assignment then brings in
// the values.
CUpdateInfo::CUpdateInfo(const CUpdateInfo& other) : CUpdateInfo()
{
    *this = other;
}

// The values only: each object's option list names its own members.
CUpdateInfo& CUpdateInfo::operator=(const CUpdateInfo& other)
{
    m_version = other.m_version;
    m_updateLog = other.m_updateLog;
    m_files = other.m_files;
    return *this;
}

CUpdateInfo::~CUpdateInfo() = default;
