#pragma once
// forumsim: a stand-in for the forum service that Korvane reads and
// moderates. One in-process server answers every host role (web pages,
// client API, passport, pictures, update files) on one port of 127.0.0.1;
// paths tell the roles apart. The same operations are offered over HTTP
// under /__sim/ (see ControlApi.cpp) for programs that run it as a process.

#include <forumsim/Records.h>
#include <forumsim/Settings.h>

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace forumsim {

class Simulator {
public:
    // Seeds the state at once (deterministic for a given seed); serves
    // nothing until Start.
    explicit Simulator(SimulatorOptions options = {});
    ~Simulator();  // stops
    Simulator(const Simulator&) = delete;
    Simulator& operator=(const Simulator&) = delete;

    // Binds 127.0.0.1 and serves on background threads; returns the port.
    // Throws std::runtime_error when the port cannot be bound.
    int Start();
    // Stops serving and the traffic generator and joins every thread; held
    // and delayed answers are cut short. Safe to call twice.
    void Stop();
    bool Running() const;
    int Port() const;
    std::string BaseUrl() const;  // http://127.0.0.1:PORT

    // The service settings document that points every host role here.
    std::string ServiceXml() const;
    void WriteServiceXml(const std::string& path) const;  // throws on failure

    // State.
    std::vector<AccountRecord> Accounts() const;
    AccountRecord Account(Role role) const;  // the seeded account of that role; None: an ordinary user
    std::vector<UserRecord> Users(const std::string& forum = {}) const;
    std::optional<UserRecord> FindUser(const std::string& name, const std::string& forum = {}) const;
    ForumRecord Forum(const std::string& name = {}) const;
    // In thread-list order (top threads first, then newest reply first).
    std::vector<ThreadRecord> Threads(const std::string& forum = {}, bool includeDeleted = false) const;
    std::optional<ThreadRecord> Thread(uint64_t tid) const;
    std::vector<PostRecord> Posts(uint64_t tid, bool includeDeleted = false) const;
    std::vector<SubPostRecord> SubPosts(uint64_t tid, uint64_t pid = 0, bool includeDeleted = false) const;
    std::vector<LabeledItem> Labels(bool spamOnly = true) const;
    // The spam added since the seeding (by AddThread and the like, or by the
    // traffic), with when it appeared and when it went.
    std::vector<SpamLifetime> Lifetimes() const;
    SpamProfile Spam() const;

    // Adding items; each returns the new id. Throws std::invalid_argument for
    // an unknown forum, thread, post or author.
    uint64_t AddUser(const NewUser& user);
    uint64_t AddThread(const NewThread& thread);
    uint64_t AddPost(const NewPost& post);
    uint64_t AddSubPost(const NewSubPost& subPost);
    // Gives a user a role in a forum (Role::None removes it).
    void SetRole(const std::string& userName, Role role, const std::string& forum = {});

    // Journal of every request except the control API's.
    std::vector<JournalEntry> Journal(uint64_t sinceSeq = 0) const;
    void ResetJournal();
    std::map<std::string, uint64_t> EndpointCounts() const;

    // Faults and traffic take effect with the next request.
    FaultSettings Faults() const;
    void SetFaults(const FaultSettings& faults);
    double TrafficPerMinute() const;
    void SetTraffic(double postsPerMinute);

    // Update information and files, served under /update/. The information
    // document lives at UpdateInfoUrl() and its detached signature at the
    // same URL + ".sig"; a file published as "dir/name" at UpdateFileUrl.
    void PublishUpdateInfo(const std::string& document, std::optional<std::string> signature = std::nullopt);
    void PublishUpdateFile(const std::string& relativePath, const std::string& bytes);
    void ClearUpdates();
    std::string UpdateInfoUrl() const;
    std::string UpdatePackageUrl() const;
    std::string UpdateFileUrl(const std::string& relativePath) const;

    // The picture the picture spam shows (JPEG), as served at
    // Spam().referencePictureUrl.
    std::string ReferencePicture() const;
    // A picture of the given kind as the service would serve it for
    // picture id (ids pick crops, watermarks, photos and QR codes); the
    // chat-group address that a SpamQRCode picture's code holds.
    std::string Picture(PictureKind kind, uint64_t id) const;
    std::string ChatGroupUrl(uint64_t id) const;

    class Impl;

private:
    std::unique_ptr<Impl> m_impl;
};

}  // namespace forumsim
