#pragma once
// Hand-made forum pages and moderator lists for the forum context's tests,
// and the account whose cookie the requests carry.

#include <QString>
#include <QStringList>

namespace OperateTest {

inline const QString BDUSS = QStringLiteral("bduss-Zm9yLXRlc3RzLW9ubHk");
inline const QString STOKEN = QStringLiteral("stoken-c2VjcmV0LXRva2Vu");
inline const QString COOKIE = QStringLiteral("BDUSS=") + BDUSS + QStringLiteral(";STOKEN=") + STOKEN + QLatin1Char(';');
inline const QString USER = QStringLiteral("alice猫");
inline const QString TBS = QStringLiteral("tbs5f1e0c");
// The forum as typed and as percent-encoded UTF-8.
inline const QString FORUM = QStringLiteral("测试");
inline const char* const ENCODED_FORUM = "%E6%B5%8B%E8%AF%95";

// The script records of a forum page, each one optional. The records span
// several CR LF lines, as the service writes them.
struct ForumPage {
    QString head;   // goes before the records: a PageData object of its own, say
    bool tbsLine = true;
    bool forumRecord = true;
    bool userRecord = true;
    QString tail;

    QString Text() const
    {
        QString page = QStringLiteral("<!DOCTYPE html><html><head><script>\r\n") + head;
        if (tbsLine)
            page += QStringLiteral("PageData.tbs = \"") + TBS + QStringLiteral("\";\r\n");
        if (forumRecord)
            page += QStringLiteral("PageData.forum = {\r\n    'id': 52,\r\n    'name': \"\\u6d4b\\u8bd5\",\r\n"
                                   "    'first_class': \"\\u6e38\\u620f\"\r\n};\r\n");
        if (userRecord)
            page += QStringLiteral("PageData.user = {\"id\": 1001, \"name\": \"alice\\u732b\", \"is_login\": 1};\r\n");
        return page + QStringLiteral("</script></head><body>") + tail + QStringLiteral("</body></html>");
    }
};

// One role block of the moderator list page.
inline QString RoleBlock(const QString& role, const QStringList& names)
{
    QString block = QStringLiteral("<div class=\"bawu_single_type\"><div class=\"title\">") + role
                    + QStringLiteral("<span class=\"title_num\">(%1)</span></div><div class=\"member_wrap\">")
                          .arg(names.size());
    for (const QString& name : names)
        block += QStringLiteral("<span class=\"member\"><a class=\"user_name\" href=\"#\">") + name
                 + QStringLiteral("</a></span>");
    return block + QStringLiteral("</div></div>");
}

inline QString TeamPage(const QStringList& blocks, const QString& tail = QString())
{
    return QStringLiteral("<html><body><div class=\"bawu_team\">") + blocks.join(QString())
           + QStringLiteral("</div><div class=\"footer\">") + tail + QStringLiteral("</div></body></html>");
}

} // namespace OperateTest
