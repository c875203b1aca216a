#pragma once
// The program's working state with one forum for one account, and every
// moderation request made on the account's behalf.
//
// Moderation results are the service's error code as text: "0" is success,
// "-65536" a request that timed out, anything else the code the service
// answered (empty when its answer held none). GetTiebaErrorText words them.

#include <QString>

#include <memory>
#include <mutex>

class CTiebaOperate {
public:
    enum SetTiebaResult {
        FORUM_SET = 0,            // forum read, account is a moderator, token read
        FORUM_TIMEOUT = 1,        // forum page or moderator list timed out
        FORUM_NOT_FOUND = 2,      // empty name, or the page holds no forum record
        FORUM_NOT_LOGGED_IN = 3,  // the page names no user: the cookie carries no login
        FORUM_NOT_MODERATOR = 4,  // forum and token read, but no accepted role
        FORUM_NO_TBS = 5,         // the anti-forgery token was not found
    };

    // The three references stay bound to the caller's values, which must
    // outlive this object; each request reads their current values.
    CTiebaOperate(QString& cookie, const int& banDuration, const QString& banReason);
    // A copy refers to the same cookie text and therefore shares its lock.
    CTiebaOperate(const CTiebaOperate& other) = default;
    CTiebaOperate& operator=(const CTiebaOperate&) = delete;
    ~CTiebaOperate() = default;

    SetTiebaResult SetTieba(const QString& forumName);

    QString GetForumID() const { return forumID; }
    QString GetForumName() const { return forumName; }
    QString GetEncodedForumName() const { return encodedForumName; }
    QString GetUserName_() const { return userName; }
    QString GetTBS() const { return tbs; }
    // True once SetTieba got as far as the token (FORUM_SET or FORUM_NOT_MODERATOR).
    bool HasSetTieba() const { return !bduss.isEmpty(); }

    // The HTTP client's functions with the account cookie.
    QString HTTPGet(const QString& url);
    QString HTTPPost(const QString& url, const QString& data);

    // The ban length and reason the object was made with, read on the
    // calling thread: for callers on the thread that changes them.
    QString BanID(const QString& userName, const QString& pid);
    QString BanID(const QString& userName);
    QString BanIDClient(const QString& userName);
    // The same with the terms given, for threads that work from their own
    // copy of the options (the operation engine).
    QString BanID(const QString& userName, const QString& pid, int days, const QString& reason);
    QString BanIDClient(const QString& userName, int days);
    QString Defriend(const QString& userID);
    QString DeleteThread(const QString& tid);
    QString DeletePost(const QString& tid, const QString& pid);
    QString DeleteLZL(const QString& tid, const QString& lzlid);

private:
    // The web ban form; pidField is empty or the post-id field with its "&".
    QString WebBan(const QString& user, const QString& pidField, int days, const QString& reason);
    // POST to the client host, signed, with the account cookie.
    QString ClientHTTPPost(const QString& url, const QString& data);
    // The result code of a moderation answer; dumps answers that are not "0".
    QString OperationResult(const QString& answer) const;
    // Writes a service answer for diagnosis with the account's secrets cut out.
    void Dump(const QString& answer, const QString& fileName) const;

    QString forumID;
    QString forumName;
    QString encodedForumName;
    QString userName;
    QString& cookie;
    QString bduss;
    QString tbs;
    const int& banDuration;
    const QString& banReason;

    // The HTTP client rewrites the cookie text in place from every answer, so
    // requests that carry it must not overlap. Recursive because a request
    // made on the window thread pumps its events while it waits, and a
    // handler run from there (a retry link in the log) may make another one;
    // both then run on one thread, one inside the other, never at once.
    std::shared_ptr<std::recursive_mutex> m_cookieLock;
};

// Words for a moderation result code ("未知错误" for any code it does not know).
QString GetTiebaErrorText(const QString& errorCode);

// POSTs a mobile-client API form with its signature appended. The fields
// must stand in ascending order of their names with unencoded values; the
// signature is the MD5 of the form without its "&" separators followed by
// the deployment's client signing key. cookie may be null.
QString TiebaClientHTTPPost(const QString& url, const QString& data, QString* cookie = nullptr);
