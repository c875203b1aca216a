/*
 * Gives the update tests a local HTTP server, signing keys, update documents, a temporary program
 * folder and a recorder for messages. TestRelease ties the first parts together: adding a file
 * publishes its bytes on the server and stores an entry with the URL and MD5, from which the
 * document is built. ProgramFolder turns the disk state into maps that can be compared before and
 * after an update. Setup that fails throws instead of letting a test go on. Server content,
 * request counts and recorded messages are guarded by mutexes.
 */
#include "UpdateTestSupport.h"

#include <httplib.h>
#include <sodium.h>

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

#include <chrono>
#include <stdexcept>

TestServer::TestServer() : m_server(std::make_unique<httplib::Server>())
{
    // One handler takes all GET paths. It runs on the server's threads while the test publishes
    // and counts, hence the lock.
    m_server->Get(".*", [this](const httplib::Request& request, httplib::Response& response) {
        std::lock_guard lock(m_mutex);
        // Counted before the lookup, so a request answered with 404 counts as well.
        ++m_requests[request.path];
        const auto found = m_content.find(request.path);
        if (found == m_content.end()) {
            response.status = 404;
            response.set_content("not found", "text/plain");
            return;
        }
        response.set_content(found->second, "application/octet-stream");
    });
    // Lets the system pick a free port, so test programs running side by side do not collide.
    m_port = m_server->bind_to_any_port("127.0.0.1");
    if (m_port <= 0)
        throw std::runtime_error("test server: no port on 127.0.0.1");
    m_thread = std::thread([this] { m_server->listen_after_bind(); });
    // stop() only reaches a server that is already listening.
    for (int waited = 0; !m_server->is_running(); ++waited) {
        // 10000 waits of one millisecond give the server at least ten seconds to start.
        if (waited == 10000) {
            m_server->stop();
            // No destructor runs for an object whose constructor throws, and destroying a thread
            // that is still joinable would terminate the process.
            m_thread.join();
            throw std::runtime_error("test server: does not listen");
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

// The order matters: the thread's listening call returns only after stop, and the thread uses
// m_server, so it must have ended before the members are destroyed.
TestServer::~TestServer()
{
    m_server->stop();
    m_thread.join();
}

// Publishing a path again replaces its bytes; entries made earlier keep the MD5 of the old ones.
void TestServer::Publish(const QString& path, const QByteArray& bytes)
{
    std::lock_guard lock(m_mutex);
    m_content[path.toStdString()] = bytes.toStdString();
}

// Later requests get a 404. The request count of the path is kept.
void TestServer::Withdraw(const QString& path)
{
    std::lock_guard lock(m_mutex);
    m_content.erase(path.toStdString());
}

// The path follows the port directly, so it must start with a slash.
QString TestServer::Url(const QString& path) const
{
    return QStringLiteral("http://127.0.0.1:%1%2").arg(m_port).arg(path);
}

// A path that was never requested gives 0 and is not added to the map.
int TestServer::Requests(const QString& path) const
{
    std::lock_guard lock(m_mutex);
    const auto found = m_requests.find(path.toStdString());
    return found == m_requests.end() ? 0 : found->second;
}

int TestServer::TotalRequests() const
{
    std::lock_guard lock(m_mutex);
    int total = 0;
    for (const auto& [path, count] : m_requests)
        total += count;
    return total;
}

TestKey::TestKey()
{
    // sodium_init returns 1 when it has already run, so only a negative value is a failure.
    if (sodium_init() < 0)
        throw std::runtime_error("libsodium cannot start");
    // The arrays need their full size first, because libsodium writes through plain pointers.
    m_public.resize(crypto_sign_PUBLICKEYBYTES);
    m_secret.resize(crypto_sign_SECRETKEYBYTES);
    crypto_sign_keypair(reinterpret_cast<unsigned char*>(m_public.data()),
                        reinterpret_cast<unsigned char*>(m_secret.data()));
}

// The signature has a fixed length, so the length output is passed as null. 64 bytes become 88
// base64 characters plus the newline.
QByteArray TestKey::Sign(const QByteArray& document) const
{
    QByteArray signature(crypto_sign_BYTES, '\0');
    crypto_sign_detached(reinterpret_cast<unsigned char*>(signature.data()), nullptr,
                         reinterpret_cast<const unsigned char*>(document.constData()),
                         static_cast<unsigned long long>(document.size()),
                         reinterpret_cast<const unsigned char*>(m_secret.constData()));
    return signature.toBase64() + '\n';
}

// Upper case is required: the update compares MD5 text exactly, and a lower-case one never
// matches.
QString Md5Of(const QByteArray& bytes)
{
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Md5).toHex().toUpper());
}

namespace {

// The ampersand must be replaced first; otherwise "<" would become "&lt;" and then "&amp;lt;".
// Quotes stay, since the results are used only as element text.
QString XmlText(QString text)
{
    return text.replace(QLatin1Char('&'), QStringLiteral("&amp;"))
        .replace(QLatin1Char('<'), QStringLiteral("&lt;"))
        .replace(QLatin1Char('>'), QStringLiteral("&gt;"));
}

}  // namespace

// Each value is filled into its own template with a single arg call, so a "%1" inside a value is
// never replaced by a later one. Without entries the Files element is written empty.
QByteArray UpdateDocument(const QString& version, const QString& updateLog,
                          const std::vector<DocumentEntry>& entries)
{
    QString xml = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<UpdateInfo>\n")
                  + QStringLiteral("    <Version>%1</Version>\n").arg(XmlText(version))
                  + QStringLiteral("    <UpdateLog>%1</UpdateLog>\n").arg(XmlText(updateLog))
                  + QStringLiteral("    <Files>\n");
    for (const DocumentEntry& entry : entries) {
        xml += QStringLiteral("        <item>\n            <value>\n");
        xml += QStringLiteral("                <Dir>%1</Dir>\n").arg(XmlText(entry.dir));
        xml += QStringLiteral("                <Name>%1</Name>\n").arg(XmlText(entry.name));
        xml += QStringLiteral("                <URL>%1</URL>\n").arg(XmlText(entry.url));
        xml += QStringLiteral("                <MD5>%1</MD5>\n").arg(XmlText(entry.md5));
        xml += QStringLiteral("            </value>\n        </item>\n");
    }
    xml += QStringLiteral("    </Files>\n</UpdateInfo>\n");
    return xml.toUtf8();
}

CUpdateInfo LoadInfo(const QByteArray& document)
{
    CUpdateInfo info;
    if (!info.LoadFromString(document.constData(), static_cast<size_t>(document.size())))
        throw std::runtime_error("test document does not load");
    return info;
}

// The server path comes from the entry's index, not its name, so the third file is "/files/2" and
// the same name can be added twice. The returned reference is valid only until the next Add, which
// may move the vector's elements.
DocumentEntry& TestRelease::Add(const QString& dir, const QString& name, const QByteArray& bytes)
{
    const QString path = QStringLiteral("/files/%1").arg(m_entries.size());
    m_server.Publish(path, bytes);
    m_entries.push_back({dir, name, m_server.Url(path), Md5Of(bytes)});
    return m_entries.back();
}

QByteArray TestRelease::Document(const QString& version) const
{
    return UpdateDocument(version, QStringLiteral("release notes"), m_entries);
}

// Must build the same path as Add; it does not check that entry i exists.
QString TestRelease::FilePath(size_t i) const
{
    return QStringLiteral("/files/%1").arg(i);
}

ProgramFolder::ProgramFolder()
{
    if (!m_dir.isValid())
        throw std::runtime_error("no temporary folder");
}

// Ends in a slash, so relative names can be appended directly.
QString ProgramFolder::Path() const
{
    return m_dir.path() + QLatin1Char('/');
}

QString ProgramFolder::Abs(const QString& relative) const
{
    return Path() + relative;
}

// Creates missing parent folders and replaces existing content. A parent that could not be made
// shows up as a failed open.
void ProgramFolder::Write(const QString& relative, const QByteArray& bytes)
{
    const QString path = Abs(relative);
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        throw std::runtime_error("cannot write " + path.toStdString());
}

// A file that cannot be opened gives a marker text, so it differs from an empty file and a
// comparison reports it plainly.
QByteArray ProgramFolder::Read(const QString& relative) const
{
    QFile file(Abs(relative));
    if (!file.open(QIODevice::ReadOnly))
        return QByteArrayLiteral("<missing>");
    return file.readAll();
}

// exists() follows links and is false for one whose target is gone; the second test still finds
// such a link.
bool ProgramFolder::Exists(const QString& relative) const
{
    const QFileInfo info(Abs(relative));
    return info.exists() || info.isSymLink();
}

// Maps each path below the folder to its kind or content. Permissions are part of a file's value,
// so a changed mode counts as a difference too.
std::map<QString, QByteArray> ProgramFolder::Snapshot() const
{
    std::map<QString, QByteArray> entries;
    // Without the flag for following links the walk does not enter linked folders. Hidden and
    // System make it list dot files and broken links as well.
    QDirIterator it(m_dir.path(), QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QFileInfo info = it.fileInfo();
        // The extra 1 skips the slash: with a folder path of 6 characters, the relative name
        // starts at index 7.
        const QString relative = path.mid(m_dir.path().size() + 1);
        // Links are tested first, because isDir follows them and would report a link to a folder
        // as a folder.
        if (info.isSymLink())
            entries[relative] = "link to " + info.symLinkTarget().toUtf8();
        else if (info.isDir())
            entries[relative] = "folder";
        else
            entries[relative] = Read(relative) + " mode " + QByteArray::number(int(info.permissions()), 16);
    }
    return entries;
}

std::map<QString, QByteArray> ProgramFolder::ProgramFiles() const
{
    auto files = Snapshot();
    std::erase_if(files, [](const auto& entry) {
        const QString& path = entry.first;
        for (const QString& folder : {QStringLiteral("Update"), QStringLiteral("Backup")}) {
            // Comparing with the slash added keeps names that merely begin alike, such as
            // "Updates", in the result.
            if (path == folder || path.startsWith(folder + QLatin1Char('/')))
                return true;
        }
        return false;
    });
    return files;
}

// Installs itself as the notifier and answers at once, so no update waits for a user. The chosen
// answer goes only to Yes/No questions; all others get Ok.
RecordingNotifier::RecordingNotifier(MessageAnswer answer) : m_answer(answer)
{
    SetNotifier([this](const MessageRequest& request) {
        std::lock_guard lock(m_mutex);
        m_messages.push_back(request);
        return request.buttons == MessageButtons::YesNo ? m_answer : MessageAnswer::Ok;
    });
}

RecordingNotifier::~RecordingNotifier()
{
    // The installed callback holds this object's address, so it must be taken out before the
    // object is gone.
    SetNotifier({});
}

std::vector<MessageRequest> RecordingNotifier::Messages() const
{
    std::lock_guard lock(m_mutex);
    return m_messages;
}

std::vector<QString> RecordingNotifier::Texts() const
{
    std::vector<QString> texts;
    // Messages takes the lock itself and returns a copy, so this function must not hold the lock
    // while calling it.
    for (const MessageRequest& message : Messages())
        texts.push_back(message.text);
    return texts;
}
