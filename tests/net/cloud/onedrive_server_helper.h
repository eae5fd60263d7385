#pragma once

// A Microsoft identity platform and OneDrive (Graph version 1.0) stand-in on
// 127.0.0.1 over TLS, with an authority made at test time: the sign-in page
// (answering with a redirect to "orvo.klangor://msauth"), the token endpoint
// with PKCE, "/v1.0/me", items by path, paged listings, upload sessions with
// scripted answers per chunk, and content that can be moved to a second host
// on its own port. Every request is recorded. The program's hosts point at
// it for the life of the fixture.

#include "core/net/net_test_helper.h"
#include "core/settings/settings_fixture_helper.h"
#include "tests/net/cloud/drive_server_helper.h"

#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace onedrivetest {

struct Item
{
    bool folder = false;
    std::string content;
};

struct ChunkSeen
{
    std::string range;       // the Content-Range value
    size_t bytes = 0;        // body length
    bool authorized = false; // an Authorization line came with it
    int answered = 0;        // the status sent back
};

class FakeOneDrive
{
public:
    FakeOneDrive();
    ~FakeOneDrive();

    void AddFolder(const std::string& path) { Put(path, Item{true, ""}); }
    void AddFile(const std::string& path, const std::string& content) { Put(path, Item{false, content}); }
    void Put(const std::string& path, const Item& item);
    bool Has(const std::string& path);
    Item Get(const std::string& path);

    std::vector<nettest::TestRequest> Requests() { return server_->Requests(); }
    std::vector<nettest::TestRequest> RequestsTo(const std::string& method, const std::string& prefix);
    std::vector<nettest::TestRequest> ContentHostRequests() { return contentHost_->Requests(); }
    std::string hostPort() const { return server_->HostPort(); }
    std::string contentHostPort() const { return contentHost_->HostPort(); }

    std::mutex mutex;
    // Identity platform.
    std::string code = "ms-code-5";
    std::string refreshToken = "refresh-1";
    bool slashBeforeQuery = false; // redirect as "msauth/?..."
    std::string codeAnswer = R"({"access_token":"access-1","expires_in":3599,"refresh_token":"refresh-1"})";
    std::string refreshAnswer = R"({"access_token":"access-2","expires_in":3599.0})";
    std::string lastChallenge;
    // Graph: the access tokens it takes.
    std::vector<std::string> validTokens = {"access-0", "access-1", "access-2"};
    bool rootMissing = false; // the root answers itemNotFound
    size_t pageSize = 100;
    bool lowerCaseSkipToken = false;  // next links carry "$skiptoken=..&$top=.."
    bool contentOnSecondHost = false; // "/content" answers with a redirect there
    // Upload sessions: statuses to answer before accepting, in order (a
    // queue shared by all chunks), and what every chunk looked like.
    std::deque<int> chunkStatuses;
    std::vector<ChunkSeen> chunks;
    std::string lastSessionBody;
    std::string sessionAnswer; // non-empty: answered to a session request as is

private:
    void Handle(nettest::TestPeer& peer, const nettest::TestRequest& request);
    void HandleContentHost(nettest::TestPeer& peer, const nettest::TestRequest& request);
    std::string ItemJson(const std::string& path, const Item& item);

    std::map<std::string, Item> items_;           // by path; "/" is the root
    std::vector<std::string> order_;              // paths in the order of creation
    std::map<std::string, std::string> sessions_; // upload id -> path
    std::map<std::string, std::string> received_; // upload id -> bytes so far
    int nextSession_ = 1;
    nettest::TempFolder folder_;
    std::unique_ptr<nettest::TestServer> server_;
    std::unique_ptr<nettest::TestServer> contentHost_;
};

// The settings sandbox, the service on the Microsoft hosts, a fixed clock
// and a stored authorization (an access token valid for an hour and a
// refresh token).
class OneDriveFixture : public SettingsSandbox
{
protected:
    void SetUp() override;
    void TearDown() override;
    void StoreTokens(const std::string& access, int64_t expiresIn, const std::string& refresh);

    std::unique_ptr<FakeOneDrive> service;
};

// The fixture's clock (seconds since 1970).
constexpr int64_t kNow = 1800000000;

// Records its sleeps and returns from them at once, so retries cost no time.
class SleeplessContext : public drivetest::RecordingContext
{
public:
    int Sleep(uint32_t ms) override;
    void BeginIndeterminateProgress() override;
    void EndIndeterminateProgress() override;
    std::vector<uint32_t> sleeps;
    int indeterminate = 0; // on minus off
};

// Graph's item address of a path as a server sees it ("/v1.0/me/drive/root:%2Fa%2Fb.wav:").
std::string EncodedPath(const std::string& path);

} // namespace onedrivetest
