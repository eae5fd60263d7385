#pragma once

// Real peers for the network tests: a loopback server on 127.0.0.1 (plain or
// TLS) that runs a scripted handler per connection, certificates made at test
// time, and a task context the tests can cancel.

#include "core/text/string_long.h"
#include "core/threads/task_context.h"

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

typedef struct ssl_ctx_st SSL_CTX;
typedef struct ssl_st SSL;
typedef struct evp_pkey_st EVP_PKEY;
typedef struct x509_st X509;

namespace nettest {

// A task context that counts its cancellation tests and can be told to stop,
// at once or after a number of tests.
class TestTaskContext : public LTaskContext
{
public:
    bool IsCancelled() override;
    int Sleep(uint32_t ms) override;
    int Wait(const LSignalObject&, uint32_t ms) override { return Sleep(ms); }
    int WaitAny(LPollSet*, uint32_t ms) override { return Sleep(ms); }
    void ShowMessage(const char* text) override;
    void SetProgress(double fraction) override;

    std::atomic<bool> cancel{false};
    std::atomic<int> cancelAfterTests{-1}; // stop once this many tests have been asked
    std::atomic<int> tests{0};
    std::mutex mutex;
    std::vector<std::string> messages;
    std::vector<double> progress;
};

// A certificate authority made at test time; issues server identities.
class TestAuthority
{
public:
    explicit TestAuthority(const std::string& commonName);
    ~TestAuthority();
    // Writes the authority's certificate as PEM; answers the path.
    std::string WritePem(const std::string& folder, const std::string& name) const;
    // A server context whose certificate carries these subject-alternative names
    // ("DNS:localhost,IP:127.0.0.1").
    SSL_CTX* MakeServerContext(const std::string& altNames) const;

private:
    EVP_PKEY* key_ = nullptr;
    X509* cert_ = nullptr;
};

struct TestRequest
{
    std::string method, target, version;
    std::map<std::string, std::string> headers; // names lower-case
    std::string head;                           // the raw head, up to and with the empty line
    std::string body;                           // Content-Length bytes
};

// One accepted connection, seen by the handler.
class TestPeer
{
public:
    bool Write(const std::string& bytes);
    // Blocks until the client closes or the server stops.
    void WaitForClientOrStop();
    bool Stopping() const;
    // Waits ms by the clock; false when the server stops meanwhile.
    bool Pause(int ms);
    // Writes the bytes one at a time, everyMs apart (a slow or hostile peer);
    // false when the client is gone or the server stops.
    bool Trickle(const std::string& bytes, int everyMs);

    int fd = -1;
    SSL* ssl = nullptr;
    const std::atomic<bool>* stopping = nullptr;
    // readBody false: the head only (bytes past it that came along stay in body).
    bool ReadRequest(TestRequest* request, bool readBody = true);
    int Read(char* buffer, int n);
};

class TestServer
{
public:
    using Handler = std::function<void(TestPeer& peer, const TestRequest& request)>;
    enum Mode
    {
        kNormal,
        kStallBeforeHandshake, // accepts and never answers
        kHeadOnly,             // the handler reads the body itself ("Expect: 100-continue")
        kHandshakeAfterASecond, // accepts, and answers the TLS handshake only a second later
    };

    // tls null: plain HTTP. The server owns the context.
    TestServer(Handler handler, SSL_CTX* tls = nullptr, Mode mode = kNormal);
    ~TestServer();

    uint16_t port() const { return port_; }
    std::string HostPort() const; // "127.0.0.1:port"
    std::string Url(const std::string& path, bool https = false) const;
    int connections() const { return connections_.load(); }
    std::vector<TestRequest> Requests();

private:
    void AcceptLoop();
    void Serve(int fd);

    Handler handler_;
    SSL_CTX* tls_;
    Mode mode_;
    int listenFd_ = -1;
    int wakePipe_[2] = {-1, -1};
    uint16_t port_ = 0;
    std::atomic<bool> stopping_{false};
    std::atomic<int> connections_{0};
    std::thread acceptThread_;
    std::mutex mutex_;
    std::vector<std::thread> workers_;
    std::vector<int> openFds_;
    std::vector<TestRequest> requests_;
};

// A fresh temporary folder, removed with everything in it.
class TempFolder
{
public:
    TempFolder();
    ~TempFolder();
    const std::string& path() const { return path_; }
    std::string File(const std::string& name) const { return path_ + "/" + name; }

private:
    std::string path_;
};

// Growable strings to and from std::string, bytes exactly (NULs included).
std::string Str(const LStringLongTemplate<char>& text);
LStringLongTemplate<char> Long(const std::string& bytes);

// Watches a folder from its own thread: the most its files (hidden ones too)
// held at once, seen every few milliseconds until Stop.
class FolderSizeWatch
{
public:
    explicit FolderSizeWatch(std::string folder);
    ~FolderSizeWatch();
    uint64_t Stop();

private:
    std::string folder_;
    std::atomic<bool> done_{false};
    std::atomic<uint64_t> largest_{0};
    std::thread thread_;
};

bool FileExists(const std::string& path);
std::string ReadWholeFile(const std::string& path);
std::vector<std::string> FolderEntries(const std::string& folder);

} // namespace nettest
