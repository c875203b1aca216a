/*
 * Checks how CUpdateInfo reads, writes and copies the update document. A literal document covers
 * reading, a save and reload covers writing, and a list of broken inputs covers refusal. Text is
 * compared after XML decoding, so escapes such as &amp; must come back as plain characters.
 */
#include "UpdateTestSupport.h"

#include <update/UpdateInfo.h>

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

namespace {

// The document as the Windows program's publisher writes it.
const char PUBLISHED[] =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<UpdateInfo>\n"
    "    <Version>17-11-13</Version>\n"
    "    <UpdateLog>修复若干问题 &amp; 提速</UpdateLog>\n"
    "    <Files>\n"
    "        <item>\n"
    "            <value>\n"
    "                <Dir>plugin\\</Dir>\n"
    "                <Name>Defriend.dll</Name>\n"
    "                <URL>https://example.invalid/Defriend.dll</URL>\n"
    "                <MD5>0123456789ABCDEF0123456789ABCDEF</MD5>\n"
    "            </value>\n"
    "        </item>\n"
    "        <item>\n"
    "            <value>\n"
    "                <Name>Korvane.exe</Name>\n"
    "            </value>\n"
    "        </item>\n"
    "    </Files>\n"
    "</UpdateInfo>\n";

TEST(UpdateInfoTest, ReadsThePublishedDocument)
{
    const CUpdateInfo info = LoadInfo(QByteArray(PUBLISHED));
    EXPECT_EQ(*info.m_version, QStringLiteral("17-11-13"));
    EXPECT_EQ(*info.m_updateLog, QStringLiteral("修复若干问题 & 提速"));
    // The options are reached through a dereference, and this reference stays tied to info, which
    // outlives it.
    const std::vector<CUpdateInfo::FileInfo>& files = *info.m_files;
    // Fatal, because the lines below index both entries.
    ASSERT_EQ(files.size(), 2u);
    EXPECT_EQ(files[0], (CUpdateInfo::FileInfo{QStringLiteral("plugin\\"), QStringLiteral("Defriend.dll"),
                                              QStringLiteral("https://example.invalid/Defriend.dll"),
                                              QStringLiteral("0123456789ABCDEF0123456789ABCDEF")}));
    // The stored Dir keeps its backslash, as compared above; RelativePath turns it into a slash
    // when joining: "plugin\" and "Defriend.dll" give "plugin/Defriend.dll".
    EXPECT_EQ(files[0].RelativePath(), QStringLiteral("plugin/Defriend.dll"));
    // Parts left out of an entry are empty, not taken from its neighbour.
    EXPECT_EQ(files[1], (CUpdateInfo::FileInfo{QString(), QStringLiteral("Korvane.exe"), QString(), QString()}));
}

TEST(UpdateInfoTest, SavedInformationReadsBackAndCopiesStandAlone)
{
    CUpdateInfo info;
    info.UseDefault();
    *info.m_version = QStringLiteral("1.2.3");
    *info.m_updateLog = QStringLiteral("line one\nline <two>");
    // The ampersands in name and URL would break the XML if Save wrote them unescaped.
    info.m_files->push_back({QStringLiteral("Plugin/"), QStringLiteral("a & \"b\".so"), QStringLiteral("http://h/x?a=1&b=2"),
                             QStringLiteral("00112233445566778899AABBCCDDEEFF")});
    // Only the name is set, so the empty parts must survive saving and loading as empty strings.
    info.m_files->push_back({QString(), QStringLiteral("korvane"), QString(), QString()});

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("UpdateInfo.xml"));
    ASSERT_TRUE(info.Save(path));
    // A fresh object, so that whatever it holds afterwards came from the file.
    CUpdateInfo loaded;
    ASSERT_TRUE(loaded.Load(path));
    EXPECT_EQ(*loaded.m_version, *info.m_version);
    EXPECT_EQ(*loaded.m_updateLog, *info.m_updateLog);
    EXPECT_EQ(*loaded.m_files, *info.m_files);

    // Entries are written in the document's own form.
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray text = file.readAll();
    // Checks indentation and escaping together: the ampersand is escaped while the double quotes
    // stay plain, which XML allows in element text. indexOf gives -1 when the text is not found.
    EXPECT_NE(text.indexOf("<item>\n            <value>\n                <Dir>Plugin/</Dir>\n"
                           "                <Name>a &amp; \"b\".so</Name>"), -1) << text.toStdString();

    // A copy resets through its own option list, never through the original's.
    CUpdateInfo copy(loaded);
    EXPECT_EQ(*copy.m_files, *info.m_files);
    // If the copied option list still pointed at the members of loaded, this call would empty
    // loaded.m_files and leave the copy full. The two checks below cover both sides.
    copy.UseDefault();
    EXPECT_TRUE(copy.m_files->empty());
    EXPECT_EQ(*loaded.m_files, *info.m_files);
}

TEST(UpdateInfoTest, UnreadableDocumentsFailToLoad)
{
    // In order: no input, no markup, well-formed XML with another root element, and the right root
    // element left unclosed.
    const char* documents[] = {
        "",
        "not xml at all",
        "<?xml version=\"1.0\"?><Service><Version>B</Version></Service>",
        "<UpdateInfo><Version>B</Version>",
    };
    for (const char* document : documents) {
        CUpdateInfo info;
        EXPECT_FALSE(info.LoadFromString(document, strlen(document))) << document;
        // After a failed load m_files must still be there to dereference, and hold no entries.
        EXPECT_TRUE(info.m_files->empty());
    }
}

}  // namespace
