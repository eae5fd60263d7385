#pragma once

// A Dropbox stand-in on 127.0.0.1 over TLS, with an authority made at test
// time: the authorization page (answering with a redirect to
// "orvo.klangor:dropboxauth#..."), the interface endpoint and the content
// endpoint on one port. Every request head is recorded; bodies are counted
// and kept only when small, so sparse files of hundreds of megabytes pass
// without being held. Answers are scripted per path, with defaults for the
// account check, uploads, upload sessions and downloads. The program's
// Dropbox hosts point at it for the life of the fixture.

#include "core/net/net_test_helper.h"
#include "core/settings/settings_fixture_helper.h"
#include "tests/net/cloud/drive_server_helper.h"

#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace dropboxtest {

struct Seen
{
    std::string method, path, query;
    std::string authorization, arg, contentType;
    std::string head;
    uint64_t length = 0;   // Content-Length
    uint64_t received = 0; // body bytes that arrived
    std::string body;      // kept up to 1 MiB
};

struct Answer
{
    Answer() = default;
    Answer(int status, std::string body, std::string extra = "")
        : status(status), body(std::move(body)), extraHeaders(std::move(extra))
    {
    }
    int status = 200;
    std::string body;
    std::string extraHeaders; // lines with their CR LF
};

class FakeDropbox
{
public:
    FakeDropbox();
    ~FakeDropbox();

    std::string hostPort() const { return server_->HostPort(); }
    int connections() const { return server_->connections(); }
    std::vector<Seen> Requests();
    std::vector<Seen> RequestsTo(const std::string& path);
    // For a request the client gave up on: waits (up to 10 s) until count are recorded.
    std::vector<Seen> WaitForRequests(size_t count);
    // Answers for a path, used in order before the defaults.
    void Script(const std::string& path, int status, const std::string& body, const std::string& extra = "");

    std::mutex mutex;
    std::string validToken = "token-1"; // taken by every endpoint
    std::string grantedToken = "token-2";
    std::string sessionId = "session-7";
    std::map<std::string, std::string> files; // download contents by path
    bool floodDownload = false;               // downloads: a head without length, then bytes without end
    // Authorization page: what the fragment of its redirect carries.
    bool deny = false;            // "error=access_denied"
    bool omitState = false;       // no "state"
    bool slashBeforeHash = false; // "orvo.klangor:dropboxauth/#..."
    std::string lastAuthorizeQuery;

private:
    void Handle(nettest::TestPeer& peer, const nettest::TestRequest& request);

    std::vector<Seen> seen_;
    std::map<std::string, std::deque<Answer>> scripts_;
    nettest::TempFolder folder_;
    std::unique_ptr<nettest::TestServer> server_;
};

// The settings sandbox and the service on the Dropbox hosts.
class DropboxFixture : public SettingsSandbox
{
protected:
    void SetUp() override;
    void TearDown() override;
    // The stored token as the program reads it, and the plain value (never written).
    std::string StoredToken();
    std::string PlainToken();
    // True when a settings file holds text as it is.
    bool SettingsFilesHold(const std::string& text);

    std::unique_ptr<FakeDropbox> service;
};

// The browser: fetches the authorization page on a thread of its own and
// hands the redirect it answers with to the URL handler, as the desktop does
// with our scheme. Join() waits for the last one.
class TestBrowser
{
public:
    static void Install();
    static void Uninstall();
    static void Join();
    // Instead of fetching the page, hands over this text.
    static void AnswerWith(const std::string& redirect);
    static std::string lastOpened;
};

// A file of that size made with "truncate -s" (sparse); its path.
std::string MakeSparseFile(const nettest::TempFolder& folder, const std::string& name, uint64_t size);

} // namespace dropboxtest
