#pragma once

// A Google Drive (REST version 2) and OAuth stand-in on 127.0.0.1 over TLS,
// with an authority made at test time: the token endpoint, the authorization
// page (answering with a redirect to "orvo.klangor:googleauth"), the files
// interface with paging, permissions, properties, shortcuts and multipart
// uploads. Every request is recorded; the drive's items live in memory.
// The program's hosts ("Servers"/"GoogleApi" and the others) point at it for
// the life of the fixture.

#include "core/net/net_test_helper.h"
#include "core/settings/settings_fixture_helper.h"

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace drivetest {

struct Item
{
    std::string id, title, parent = "root", mimeType;
    std::string targetId, targetMime; // shortcuts
    std::string content, headRevision;
    bool trashed = false;
    bool sharedWithMe = false;
    std::vector<std::pair<std::string, std::string>> properties;
    std::vector<std::pair<std::string, std::string>> permissions; // email, role
};

class FakeDrive
{
public:
    FakeDrive();
    ~FakeDrive();

    std::string AddFolder(const std::string& title, const std::string& parent = "root");
    std::string AddFile(const std::string& title, const std::string& parent = "root",
                        const std::string& content = "");
    std::string AddShortcut(const std::string& title, const std::string& parent, const std::string& targetId,
                            const std::string& targetMime);
    void AddPermission(const std::string& id, const std::string& email, const std::string& role);
    Item Get(const std::string& id);
    std::vector<Item> Items();

    // Requests as the server saw them (method, target, head, body).
    std::vector<nettest::TestRequest> Requests() { return server_->Requests(); }
    std::vector<nettest::TestRequest> RequestsTo(const std::string& method, const std::string& prefix);

    std::mutex mutex;
    size_t pageSize = 100;
    // Token endpoint behaviour.
    std::string refreshToken = "refresh-1";
    std::string code = "auth-code-7"; // the code the token endpoint takes
    std::string redirectCode;         // the code the page hands out; empty: code
    std::string tokenAnswer =
        R"({"access_token":"access-2","expires_in":3599,"scope":"https://www.googleapis.com/auth/drive.file"})";
    std::string codeAnswer = R"({"access_token":"access-1","expires_in":3599,"refresh_token":"refresh-1"})";
    std::string uploadAnswerOverride;  // non-empty: answered to an upload as is (with status 200)
    bool uploadAnswerUnframed = false; // the answer's body ends with the connection
    std::string redirectMediaTo;       // non-empty: file contents are answered with a redirect here
    size_t uploadBodyBytes = 0;        // bytes of the last upload body received
    std::string lastChallenge;         // code_challenge of the last authorization page

    nettest::TestServer& server() { return *server_; }
    std::string hostPort() const { return server_->HostPort(); }
    const std::string& authorityPem() const { return pem_; }
    // A server context of the same authority, for a second server.
    static SSL_CTX* MakeServerContext();

private:
    void Handle(nettest::TestPeer& peer, const nettest::TestRequest& request);
    std::string NewId();
    std::string Insert(Item item); // under a new id, last in the server's order

    std::map<std::string, Item> items_;
    std::vector<std::string> order_;
    int nextId_ = 1;
    nettest::TempFolder folder_;
    std::string pem_;
    std::unique_ptr<nettest::TestServer> server_;
};

// The settings sandbox, the drive on its hosts and a stored, authorized token
// cache (refresh token, scopes and an access token valid for an hour).
class DriveFixture : public SettingsSandbox
{
protected:
    void SetUp() override;
    void TearDown() override;
    void StoreTokens(const std::string& scopes, int64_t expiresIn);

    std::unique_ptr<FakeDrive> drive;
};

// A task context that records status lines (with their line number in
// front), messages and progress, and can be cancelled after a number of
// cancellation tests. Its waits are real (poll), running pump between slices
// when one is given (the run loop, for hand-overs that arrive through it).
class RecordingContext : public LNullTaskContext
{
public:
    bool IsCancelled() override;
    int Wait(const LSignalObject& signal, uint32_t ms) override;
    void SetStatusText(const char* text, int line) override;
    void ShowMessage(const char* text) override;
    void SetProgress(double fraction) override;

    std::mutex mutex;
    std::vector<std::string> lines, messages;
    std::vector<double> progress;
    int cancelAfterTests = -1;
    double cancelAtProgress = 2; // cancelled once a progress this high was reported
    bool cancelled = false;
    int tests = 0;
    void (*pump)() = nullptr;
};

// The browser's first step: GET of the authorization page; its "Location".
std::string FetchRedirect(const std::string& pageUrl);
// The test browser's work on a thread of its own; JoinBrowsers waits for
// every one started, so none outlives the test and its servers.
void StartBrowser(std::function<void()> work);
void JoinBrowsers();
std::string UrlDecode(const std::string& text);
// The decoded value of name in the query of a target ("/path?a=1&b=2").
std::string QueryValue(const std::string& target, const std::string& name);

} // namespace drivetest
