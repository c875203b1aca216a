#pragma once
// What the updater's tests share: a small HTTP server on 127.0.0.1 that
// publishes update documents, signatures and files; a signing key; a
// program folder in a temporary directory; and a notifier that records
// every message box and answers the question.

#include "../support/QtPrinters.h"

#include <update/UpdateInfo.h>

#include <helper/PlatformHooks.h>

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

#include <map>
#include <ostream>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

// Readable failure messages for Qt's strings.
inline void PrintTo(const QByteArray& bytes, std::ostream* out)
{
    *out << '"' << bytes.toStdString() << '"';
}

namespace httplib {
class Server;
}

class TestServer {
public:
    TestServer();
    ~TestServer();

    // Serves bytes at path (a 404 for every path never published).
    void Publish(const QString& path, const QByteArray& bytes);
    void Withdraw(const QString& path);
    QString Url(const QString& path) const;
    int Requests(const QString& path) const;
    int TotalRequests() const;

private:
    std::unique_ptr<httplib::Server> m_server;
    std::thread m_thread;
    int m_port = 0;
    mutable std::mutex m_mutex;
    std::map<std::string, std::string> m_content;
    std::map<std::string, int> m_requests;
};

class TestKey {
public:
    TestKey();
    QByteArray PublicKey() const { return m_public; }
    // The signature file's content: base64 text and a line feed.
    QByteArray Sign(const QByteArray& document) const;

private:
    QByteArray m_public;
    QByteArray m_secret;
};

// The upper-case hex MD5 the update information lists for bytes.
QString Md5Of(const QByteArray& bytes);

struct DocumentEntry {
    QString dir;
    QString name;
    QString url;
    QString md5;
};

// An update information document as the publisher writes it.
QByteArray UpdateDocument(const QString& version, const QString& updateLog,
                          const std::vector<DocumentEntry>& entries);
CUpdateInfo LoadInfo(const QByteArray& document);

// A release being put together on the test server: each file is published
// at its own address and listed with its MD5.
class TestRelease {
public:
    explicit TestRelease(TestServer& server) : m_server(server) {}
    // dir as written in the document (may use "\").
    DocumentEntry& Add(const QString& dir, const QString& name, const QByteArray& bytes);
    std::vector<DocumentEntry>& Entries() { return m_entries; }
    QByteArray Document(const QString& version = QStringLiteral("B")) const;
    // The URL the file of entry i is published at, relative to the server.
    QString FilePath(size_t i) const;

private:
    TestServer& m_server;
    std::vector<DocumentEntry> m_entries;
};

class ProgramFolder {
public:
    ProgramFolder();
    QString Path() const;   // with a final "/"
    QString Abs(const QString& relative) const;
    void Write(const QString& relative, const QByteArray& bytes);
    QByteArray Read(const QString& relative) const;
    bool Exists(const QString& relative) const;
    // Every file, folder and link below the folder with what it holds, for
    // telling whether anything was touched.
    std::map<QString, QByteArray> Snapshot() const;
    // The same without the updater's own "Update" and "Backup" folders: what
    // the program runs from.
    std::map<QString, QByteArray> ProgramFiles() const;

private:
    QTemporaryDir m_dir;
};

class RecordingNotifier {
public:
    // Installs itself; questions get answer.
    explicit RecordingNotifier(MessageAnswer answer = MessageAnswer::Yes);
    ~RecordingNotifier();
    std::vector<MessageRequest> Messages() const;
    std::vector<QString> Texts() const;

private:
    mutable std::mutex m_mutex;
    std::vector<MessageRequest> m_messages;
    MessageAnswer m_answer;
};
