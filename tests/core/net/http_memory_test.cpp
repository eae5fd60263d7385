// Servers that never end a header line or a body must cost a request its
// result, never the process: line and body sizes are capped, and growth the
// memory left cannot take fails the request instead of aborting.

#include "core/net/http_download.h"
#include "core/net/http_request.h"

#include "core/net/net_test_helper.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <string>

namespace {

using nettest::FolderEntries;
using nettest::Str;
using nettest::TempFolder;
using nettest::TestPeer;
using nettest::TestRequest;
using nettest::TestServer;
using nettest::TestTaskContext;

// Half of the 1 GiB that EndlessServer is ready to send, so a client that kept everything would
// run out of memory before the server stopped.
constexpr rlim_t kChildAddressSpace = rlim_t(512) << 20;

// One connection on 127.0.0.1: answers with `head`, then sends `filler` over
// and over until the client goes away, 1 GiB has gone out or 60 s have passed.
class EndlessServer
{
public:
    // Doubles the filler to at least 64 KiB so that each send moves a large block; the 26 letters
    // grow to 106496 bytes. An empty filler would keep this loop running forever, so at least one
    // character is required.
    EndlessServer(std::string head, std::string filler) : head_(std::move(head)), filler_(std::move(filler))
    {
        while (filler_.size() < 65536)
            filler_ += filler_;
        fd_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        // The port stays zero, which lets the system pick a free one; getsockname then reads back
        // which it was. Listening starts here already, so a client that connects before Serve runs
        // waits in the queue.
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof(address));
        listen(fd_, 1);
        socklen_t length = sizeof(address);
        getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length);
        port_ = ntohs(address.sin_port);
    }
    ~EndlessServer() { close(fd_); }

    std::string Url(const std::string& path) const
    {
        return "http://127.0.0.1:" + std::to_string(port_) + path;
    }

    // Serves the one connection; answers the bytes sent after the head.
    uint64_t Serve()
    {
        // Gives the client 10 s to connect, so a child that died early does not hang the test.
        pollfd p{fd_, POLLIN, 0};
        if (poll(&p, 1, 10000) != 1)
            return 0;
        int c = accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
        if (c < 0)
            return 0;
        std::string request;
        char buffer[4096];
        // Collects the request up to its blank line before answering. A client that stops sending
        // for 10 s or closes ends the loop, and the answer is tried all the same.
        while (request.find("\r\n\r\n") == std::string::npos) {
            p = {c, POLLIN, 0};
            ssize_t n = poll(&p, 1, 10000) == 1 ? recv(c, buffer, sizeof(buffer), 0) : -1;
            if (n <= 0)
                break;
            request.append(buffer, size_t(n));
        }
        uint64_t sent = 0;
        auto start = std::chrono::steady_clock::now();
        if (send(c, head_.data(), head_.size(), MSG_NOSIGNAL) == ssize_t(head_.size())) {
            while (sent < (uint64_t(1) << 30) &&
                   std::chrono::steady_clock::now() - start < std::chrono::seconds(60)) {
                // Waits at most a second at a time, so that the 60 s limit is looked at again even
                // when the client has stopped reading.
                p = {c, POLLOUT, 0};
                if (poll(&p, 1, 1000) != 1)
                    continue;
                // MSG_NOSIGNAL turns a client that has gone into an error result; otherwise
                // SIGPIPE would end the test process. MSG_DONTWAIT keeps a full send buffer from
                // blocking past the time limit.
                ssize_t n = send(c, filler_.data(), filler_.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
                if (n < 0 && (errno == EAGAIN || errno == EINTR))
                    continue;
                if (n <= 0)
                    break;
                sent += uint64_t(n);
            }
        }
        close(c);
        return sent;
    }

private:
    std::string head_;
    std::string filler_;
    int fd_ = -1;
    uint16_t port_ = 0;
};

// Runs work in a child process whose address space is limited to 512 MiB
// while this process serves; answers the child's exit status, or 128 plus
// the signal that ended it.
int RunInLimitedChild(EndlessServer* server, const std::function<int()>& work)
{
    pid_t child = fork();
    if (child == 0) {
        // Set in the child alone, after the fork, so neither the serving process nor later tests
        // run under the limit.
        rlimit limit{kChildAddressSpace, kChildAddressSpace};
        if (setrlimit(RLIMIT_AS, &limit) != 0)
            _exit(100);
        // _exit leaves out the exit handlers and the flushing of output buffers copied from the
        // parent, which would otherwise print the parent's pending test output twice. Only the low
        // 8 bits of the value reach the parent.
        _exit(work());
    }
    if (child < 0)
        return -1;
    // Serving comes before waiting: the child is blocked on its request until this side answers.
    // Serve returns once the child has closed the connection or a limit is reached.
    server->Serve();
    int status = 0;
    if (waitpid(child, &status, 0) != child)
        return -1;
    // An abort gives 128 + 6 = 134, which cannot be mistaken for the small codes that the work
    // functions return.
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// The result, or 3 when a failed request left a response behind.
int ExitCode(int result, const LStringLongTemplate<char>& response)
{
    return result != kNetDone && !response.IsEmpty() ? 3 : result;
}

// One compiler family defines a macro and the other answers through __has_feature. The inner test
// has its own #if because a preprocessor without __has_feature could not parse the call, even next
// to a defined check.
bool Sanitized()
{
#if defined(__SANITIZE_ADDRESS__)
    return true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
    return true;
#else
    return false;
#endif
#else
    return false;
#endif
}

using Request = std::function<int(const std::string& url)>;

// Runs in the child, where a failed EXPECT would not reach the parent's test. What goes wrong is
// therefore told through the returned code.
int GetIntoMemory(const std::string& url)
{
    LNullTaskContext ctx;
    LStringLongTemplate<char> response;
    int status = 0;
    return ExitCode(HttpGet(&ctx, url.c_str(), "", "", nullptr, &response, &status, false), response);
}

// Returns 4 when the folder is not empty afterwards, whatever the call itself reported, so a
// leftover partial file fails the comparison with kNetFailed.
int GetIntoFile(const std::string& url)
{
    TempFolder folder;
    LNullTaskContext ctx;
    int result = HttpGet(&ctx, url.c_str(), "", "", folder.File("f").c_str(), nullptr, nullptr, false);
    return FolderEntries(folder.path()).empty() ? result : 4;
}

int Download(const std::string& url)
{
    TempFolder folder;
    LNullTaskContext ctx;
    int result = HttpGetDownload(&ctx, url.c_str(), folder.File("f").c_str(), false, kHttpMemoryBodyLimit);
    return FolderEntries(folder.path()).empty() ? result : 4;
}

int Request11(const std::string& url)
{
    LNullTaskContext ctx;
    LStringLongTemplate<char> response;
    return ExitCode(HttpRequest(&ctx, "GET", url.c_str(), "", "", nullptr, nullptr, &response, ""), response);
}

} // namespace

TEST(HttpHostileServer, EndlessHeaderLineFailsTheRequestInAChildUnderAMemoryLimit)
{
    if (Sanitized())
        GTEST_SKIP() << "the sanitizer's shadow memory does not fit an address-space limit";
    struct Case
    {
        const char* name;
        std::string head;
        Request request;
    };
    // Each head stops in the middle of a line, with no line end after it. The letters sent next
    // contain none either, so the same status or header line goes on growing.
    const Case cases[] = {
        {"HttpGet, header line", "HTTP/1.0 200 OK\r\nX-Long: ", GetIntoMemory},
        {"HttpGet, status line", "HTTP/1.0 200 ", GetIntoMemory},
        {"HttpGet into a file, header line", "HTTP/1.0 200 OK\r\nX-Long: ", GetIntoFile},
        {"HttpGetDownload, header line", "HTTP/1.0 200 OK\r\nX-Long: ", Download},
        {"HttpGetDownload, status line", "HTTP/1.0 200 ", Download},
        {"HttpRequest, header line", "HTTP/1.1 200 OK\r\nX-Long: ", Request11},
    };
    for (const Case& c : cases) {
        EndlessServer server(c.head, "abcdefghijklmnopqrstuvwxyz");
        std::string url = server.Url("/x");
        // The server is already listening and its address is known before the fork, so the child
        // can use both. Only an orderly failure gives kNetFailed; a crash, a kept response or a
        // file left behind each give another number.
        EXPECT_EQ(RunInLimitedChild(&server, [&] { return c.request(url); }), kNetFailed) << c.name;
    }
}

TEST(HttpHostileServer, EndlessBodyFailsTheRequestInAChildUnderAMemoryLimit)
{
    if (Sanitized())
        GTEST_SKIP() << "the sanitizer's shadow memory does not fit an address-space limit";
    // 10000 is hexadecimal for 65536, the number of data bytes that follow. The zero-sized chunk
    // that would end such a body is left out.
    const std::string chunk = "10000\r\n" + std::string(65536, 'c') + "\r\n";
    struct Case
    {
        const char* name;
        std::string head;
        std::string filler;
        Request request;
    };
    // A length of 3221225472 is six times the child's address space, so memory set aside for it in
    // advance could not be had. The request has to fail by itself, without an abort.
    const Case cases[] = {
        {"HttpGet, no length", "HTTP/1.0 200 OK\r\n\r\n", "body", GetIntoMemory},
        {"HttpGet, 3 GB length", "HTTP/1.0 200 OK\r\nContent-Length: 3221225472\r\n\r\n", "body",
         GetIntoMemory},
        {"HttpRequest, 3 GB length", "HTTP/1.1 200 OK\r\nContent-Length: 3221225472\r\n\r\n", "body",
         Request11},
        {"HttpRequest, endless chunks", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n", chunk,
         Request11},
    };
    for (const Case& c : cases) {
        EndlessServer server(c.head, c.filler);
        std::string url = server.Url("/x");
        EXPECT_EQ(RunInLimitedChild(&server, [&] { return c.request(url); }), kNetFailed) << c.name;
    }
}

TEST(HttpHostileServer, HeaderLinesUpToTheCapAreRead)
{
    struct Case
    {
        size_t valueLength;
        int result;
    };
    // The line end does not count towards the cap. With a value of kMaxLineLength - 7 the line is
    // a single character too long, so the pair pins the limit exactly.
    const Case cases[] = {
        {kMaxLineLength - 8, kNetDone}, // "X-Long: " and the value make the whole cap
        {kMaxLineLength - 7, kNetFailed},
    };
    for (const Case& c : cases) {
        std::string answer = "HTTP/1.0 200 OK\r\nX-Long: " + std::string(c.valueLength, 'v') +
                             "\r\nContent-Length: 2\r\n\r\nok";
        TestServer server([&](TestPeer& peer, const TestRequest&) { peer.Write(answer); });
        TestTaskContext ctx;
        LStringLongTemplate<char> response;
        EXPECT_EQ(HttpGet(&ctx, server.Url("/x").c_str(), "", "", nullptr, &response, nullptr, false),
                  c.result)
            << c.valueLength;
        // On failure the response must be empty, even though a complete body of two bytes followed
        // the long header.
        EXPECT_EQ(Str(response), c.result == kNetDone ? "ok" : "") << c.valueLength;
        EXPECT_EQ(HttpRequest(&ctx, "GET", server.Url("/x").c_str(), "", "", nullptr, nullptr, &response, ""),
                  c.result)
            << c.valueLength;
        TempFolder folder;
        EXPECT_EQ(HttpGetDownload(&ctx, server.Url("/x").c_str(), folder.File("f").c_str(), false, kHttpMemoryBodyLimit), c.result)
            << c.valueLength;
    }
}

TEST(HttpHostileServer, BodyPastTheCallersCapFailsWithAnEmptyResponse)
{
    // The Content-Length values in the cases below are written out as 100000 and 100001 and have
    // to be changed along with this number.
    constexpr uint64_t kCap = 100000;
    const std::string exact(kCap, 'b');
    const std::string over(kCap + 1, 'b');
    std::string lines;
    // Each line is 1000 bytes, so the loop stops after 101 lines with 101000 bytes. Every line is
    // far below the cap, and only their sum goes past it.
    while (lines.size() <= kCap)
        lines += std::string(999, 'l') + "\n";
    auto chunked = [](const std::string& body) {
        char size[32];
        // Chunk sizes are hexadecimal: 100000 is written as 186a0 and 100001 as 186a1. The cap is
        // compared with the data alone, because the size lines and the closing chunk come on top
        // of a body that is exactly at the cap and still passes.
        std::snprintf(size, sizeof(size), "%zx\r\n", body.size());
        return std::string(size) + body + "\r\n0\r\n\r\n";
    };
    struct Case
    {
        const char* name;
        bool get; // HttpGet, else HttpRequest
        std::string answer;
        int result;
        size_t bodyLength;
    };
    const Case cases[] = {
        {"get, length at the cap", true, "HTTP/1.0 200 OK\r\nContent-Length: 100000\r\n\r\n" + exact,
         kNetDone, kCap},
        {"get, length past the cap", true, "HTTP/1.0 200 OK\r\nContent-Length: 100001\r\n\r\n" + over,
         kNetFailed, 0},
        {"get, no length, at the cap", true, "HTTP/1.0 200 OK\r\n\r\n" + exact, kNetDone, kCap},
        {"get, no length, past the cap", true, "HTTP/1.0 200 OK\r\n\r\n" + over, kNetFailed, 0},
        {"request, length at the cap", false, "HTTP/1.1 200 OK\r\nContent-Length: 100000\r\n\r\n" + exact,
         kNetDone, kCap},
        {"request, length past the cap", false, "HTTP/1.1 200 OK\r\nContent-Length: 100001\r\n\r\n" + over,
         kNetFailed, 0},
        {"request, chunked at the cap", false,
         "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n" + chunked(exact), kNetDone, kCap},
        {"request, chunked past the cap", false,
         "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n" + chunked(over), kNetFailed, 0},
        {"request, lines past the cap", false, "HTTP/1.1 200 OK\r\n\r\n" + lines, kNetFailed, 0},
        {"request, one line past the cap", false, "HTTP/1.1 200 OK\r\n\r\n" + over, kNetFailed, 0},
    };
    for (const Case& c : cases) {
        TestServer server([&](TestPeer& peer, const TestRequest&) { peer.Write(c.answer); });
        TestTaskContext ctx;
        // Starts with text in it, so a failing call has to clear the response. If it left it
        // alone, the length would be 5 where 0 is expected.
        LStringLongTemplate<char> response("stale");
        int result =
            c.get ? HttpGet(&ctx, server.Url("/x").c_str(), "", "", nullptr, &response, nullptr, false, kCap)
                  : HttpRequest(&ctx, "GET", server.Url("/x").c_str(), "", "", nullptr, nullptr, &response,
                                "", kCap);
        EXPECT_EQ(result, c.result) << c.name;
        EXPECT_EQ(response.Length(), c.bodyLength) << c.name;
    }
}
