#include "core/net/http_request.h"

#include "core/net/net_test_helper.h"
#include "core/net/socket_connection.h"
#include "platform/net/tls_client.h"
#include "tests/lock_holder.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>

#include <string>

using namespace std::string_literals;

namespace {

using nettest::Long;
using nettest::Str;
using nettest::TempFolder;
using nettest::TestAuthority;
using nettest::TestPeer;
using nettest::TestRequest;
using nettest::TestServer;
using nettest::TestTaskContext;

TEST(HttpStatusLine, ParsesCodeAfterVersion)
{
    struct Case
    {
        const char* line;
        int code;
    };
    const Case cases[] = {
        {"HTTP/1.1 200 OK", 200}, {"HTTP/1.0 404 Not Found", 404}, {"HTTP/1.1 302", 302}, {"HTTP/2 200", 0},
        {"garbage", 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ParseHttpStatusCode(c.line), c.code) << c.line;
}

TEST(HttpContentLength, SixtyFourBitsAndRefusals)
{
    uint64_t length = 0;
    ASSERT_TRUE(ParseContentLength("3221225472", &length));
    EXPECT_EQ(length, 3221225472ull);
    ASSERT_TRUE(ParseContentLength(" 0 ", &length));
    EXPECT_EQ(length, 0u);
    for (const char* bad : {"-1", "", "12abc", "99999999999999999999999", "0x10"})
        EXPECT_FALSE(ParseContentLength(bad, &length)) << bad;
}

TEST(HttpHeaderLine, NamesInAnyCaseBlanksSkippedAndOneLength)
{
    struct Case
    {
        const char* line;
        bool ok;
        bool hasLength;
        uint64_t length;
        bool chunked;
        const char* location;
    };
    const Case cases[] = {
        {"Content-Length: 12", true, true, 12, false, ""},
        {"content-length:12", true, true, 12, false, ""},
        {"CONTENT-LENGTH: \t 7 ", true, true, 7, false, ""},
        {"Content-Lengthy: 5", true, false, 0, false, ""},
        {"X-Content-Length: 5", true, false, 0, false, ""},
        {"Content-Length: 1x", false, false, 0, false, ""},
        {"Content-Length:", false, false, 0, false, ""},
        {"transfer-encoding: CHUNKED", true, false, 0, true, ""},
        {"Transfer-Encoding: gzip", true, false, 0, false, ""},
        {"location:  /next \t", true, false, 0, false, "/next"},
        {"Server: Content-Length: 9", true, false, 0, false, ""},
    };
    for (const Case& c : cases) {
        LHttpHeaders headers;
        EXPECT_EQ(TakeHttpHeaderLine(c.line, &headers), c.ok) << c.line;
        if (!c.ok)
            continue;
        EXPECT_EQ(headers.hasLength, c.hasLength) << c.line;
        EXPECT_EQ(headers.contentLength, c.length) << c.line;
        EXPECT_EQ(headers.chunked, c.chunked) << c.line;
        EXPECT_EQ(headers.location, c.location) << c.line;
    }
    // The same length twice is one length; two different ones leave the body's end unknown.
    LHttpHeaders headers;
    EXPECT_TRUE(TakeHttpHeaderLine("Content-Length: 5", &headers));
    EXPECT_TRUE(TakeHttpHeaderLine("content-length: 5", &headers));
    EXPECT_FALSE(TakeHttpHeaderLine("Content-Length: 6", &headers));
}

TEST(HttpHeaderLine, CodingListsAndBlanksBeforeTheColon)
{
    struct Case
    {
        const char* line;
        bool ok;
        bool chunked;
        bool compressed;
    };
    const Case cases[] = {
        // Codings apply in order: only a last "chunked" frames the body.
        {"Transfer-Encoding: gzip, chunked", true, true, true},
        {"Transfer-Encoding: chunked, gzip", true, false, true},
        {"transfer-encoding:gzip ,\tCHUNKED ", true, true, true},
        {"Transfer-Encoding: chunkedx", true, false, false},
        {"Transfer-Encoding: ", true, false, false},
        {"Content-Encoding: deflate", true, false, true},
        {"content-encoding: X-GZIP", true, false, true},
        {"Content-Encoding: br", true, false, false},
        {"Content-Encoding: identity, gzip", true, false, true},
        // A blank before the colon is a name some readers would frame by and others not.
        {"Content-Length : 5", false, false, false},
        {"Transfer-Encoding\t: chunked", false, false, false},
        {"X Y: z", false, false, false},
        // Without a name and its colon a line is no header (a line cut short, most likely).
        {"no colon at all", false, false, false},
        {": no name", false, false, false},
    };
    for (const Case& c : cases) {
        LHttpHeaders headers;
        EXPECT_EQ(TakeHttpHeaderLine(c.line, &headers), c.ok) << c.line;
        if (!c.ok)
            continue;
        EXPECT_EQ(headers.chunked, c.chunked) << c.line;
        EXPECT_EQ(headers.compressed, c.compressed) << c.line;
        EXPECT_FALSE(headers.hasLength) << c.line;
    }
}

// Whole heads as a server sends them, over a socket pair whose far end then closes.
TEST(HttpHeaders, WholeHeadsReadUpToTheEmptyLine)
{
    struct Case
    {
        const char* name;
        std::string head;
        int result;
        bool hasLength = false;
        uint64_t length = 0;
        bool chunked = false;
        std::string location;
        std::string rest; // what the connection still holds after the head
    };
    const Case cases[] = {
        {"names in any case", "CONTENT-length: 12\r\nlocation: /a\r\n\r\nbody", kNetDone, true, 12, false,
         "/a", "body"},
        {"odd spacing", "Content-Length:\t 7 \t\r\nLocation:   http://h/x  \r\n\r\n", kNetDone, true, 7,
         false, "http://h/x"},
        {"bare line feeds", "Content-Length: 3\nTransfer-Encoding: chunked\n\nabc", kNetDone, true, 3, true,
         "", "abc"},
        {"folded value joined by one blank",
         "Location: /first\r\n \t/second\r\nContent-Length:\r\n 4\r\n\r\n", kNetDone, true, 4, false,
         "/first /second"},
        {"folded line first", " Content-Length: 4\r\n\r\n", kNetFailed},
        {"the same length twice", "Content-Length: 5\r\ncontent-length: 5\r\n\r\n", kNetDone, true, 5},
        {"two different lengths", "Content-Length: 5\r\nContent-Length: 6\r\n\r\n", kNetFailed},
        {"length of 2^64", "Content-Length: 18446744073709551616\r\n\r\n", kNetFailed},
        {"largest length", "Content-Length: 18446744073709551615\r\n\r\n", kNetDone, true, UINT64_MAX},
        {"length not a number", "Content-Length: 1e3\r\n\r\n", kNetFailed},
        {"negative length", "Content-Length: -1\r\n\r\n", kNetFailed},
        {"blank before the colon", "Content-Length : 5\r\n\r\n", kNetFailed},
        {"no empty line", "Content-Length: 5\r\nServer: x\r\n", kNetFailed},
        {"cut inside a line", "Content-Length: 5\r\nSer", kNetFailed},
        {"a line without a colon", "Content-Length: 1\r\n0\r\n\r\n", kNetFailed},
        {"nothing at all", "", kNetFailed},
        {"empty head", "\r\nrest", kNetDone, false, 0, false, "", "rest"},
    };
    for (const Case& c : cases) {
        int fds[2];
        ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds), 0);
        ASSERT_EQ(write(fds[1], c.head.data(), c.head.size()), ssize_t(c.head.size()));
        close(fds[1]);
        LSocketConnection connection;
        connection.fd = fds[0];
        TestTaskContext ctx;
        LHttpHeaders headers;
        headers.location = "stale";
        EXPECT_EQ(ReadHttpHeaders(&ctx, &connection, 2000, &headers), c.result) << c.name;
        if (c.result != kNetDone)
            continue;
        EXPECT_EQ(headers.hasLength, c.hasLength) << c.name;
        EXPECT_EQ(headers.contentLength, c.length) << c.name;
        EXPECT_EQ(headers.chunked, c.chunked) << c.name;
        EXPECT_EQ(headers.location, c.location) << c.name;
        char rest[64];
        ssize_t n = read(connection.fd, rest, sizeof rest);
        EXPECT_EQ(std::string(rest, size_t(std::max<ssize_t>(n, 0))), c.rest) << c.name;
    }
}

TEST(HttpHeaders, FoldingPastOneLinesLimitFails)
{
    std::string head = "X-Long: a\r\n";
    for (uint64_t n = 0; n <= kMaxLineLength / 1000; ++n)
        head += " " + std::string(999, 'b') + "\r\n";
    head += "\r\n";
    int fds[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds), 0);
    int buffer = 1 << 20;
    setsockopt(fds[1], SOL_SOCKET, SO_SNDBUF, &buffer, sizeof buffer);
    ASSERT_EQ(write(fds[1], head.data(), head.size()), ssize_t(head.size()));
    close(fds[1]);
    LSocketConnection connection;
    connection.fd = fds[0];
    TestTaskContext ctx;
    LHttpHeaders headers;
    EXPECT_EQ(ReadHttpHeaders(&ctx, &connection, 2000, &headers), kNetFailed);
}

TEST(HttpHeaders, AHeadPastItsBoundFails)
{
    auto lines = [](size_t n, size_t width) {
        std::string head;
        for (size_t i = 0; i < n; ++i)
            head += "X-" + std::to_string(i) + ": " + std::string(width, 'v') + "\r\n";
        return head + "\r\n";
    };
    const struct
    {
        const char* name;
        std::string head;
        int result;
    } cases[] = {
        {"as many lines as allowed", lines(kMaxHttpHeadLines, 8), kNetDone},
        {"one line more", lines(kMaxHttpHeadLines + 1, 8), kNetFailed},
        {"bytes within the bound", lines(60, 4000), kNetDone},
        {"bytes past the bound", lines(100, 3000), kNetFailed},
    };
    for (const auto& c : cases) {
        int fds[2];
        ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds), 0);
        int buffer = 1 << 20;
        setsockopt(fds[1], SOL_SOCKET, SO_SNDBUF, &buffer, sizeof buffer);
        ASSERT_EQ(write(fds[1], c.head.data(), c.head.size()), ssize_t(c.head.size()));
        close(fds[1]);
        LSocketConnection connection;
        connection.fd = fds[0];
        TestTaskContext ctx;
        LHttpHeaders headers;
        EXPECT_EQ(ReadHttpHeaders(&ctx, &connection, 2000, &headers), c.result) << c.name;
    }
}

// A short text by GET: framed as its head says, a length in any case, and a
// head without end fails at its bound while the server goes on sending.
TEST(HttpGetText, FramingsAndAnEndlessHead)
{
    const struct
    {
        const char* name;
        std::string answer;
        int result;
        std::string body;
    } cases[] = {
        {"chunked", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n4\r\nvers\r\n6\r\nion=24\r\n0\r\n\r\n", 0,
         "version=24"},
        {"lower-case length, connection held", "HTTP/1.1 200 OK\r\ncontent-length: 5\r\n\r\nhello and more", 0,
         "hello"},
        {"to the close", "HTTP/1.0 200 OK\r\n\r\nall of it", 0, "all of it"},
        {"an error page", "HTTP/1.1 404 Not Found\r\nContent-Length: 4\r\n\r\nnone", 2, ""},
        {"past the cap", "HTTP/1.1 200 OK\r\nContent-Length: 40\r\n\r\n" + std::string(40, 'x'), 2, ""},
    };
    for (const auto& c : cases) {
        const std::string answer = c.answer;
        const bool hold = std::string(c.name).find("held") != std::string::npos;
        TestServer server([answer, hold](TestPeer& peer, const TestRequest&) {
            peer.Write(answer);
            if (hold)
                peer.WaitForClientOrStop();
        });
        TestTaskContext ctx;
        LStringLongTemplate<char> body;
        const auto start = std::chrono::steady_clock::now();
        EXPECT_EQ(HttpGet(&ctx, server.Url("/v.txt").c_str(), &body, 32, 3000), c.result) << c.name;
        EXPECT_EQ(Str(body), c.body) << c.name;
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(2500)) << c.name;
        ASSERT_EQ(server.Requests().size(), 1u);
        EXPECT_EQ(server.Requests()[0].method + " " + server.Requests()[0].target, "GET /v.txt") << c.name;
    }
    TestServer endless([](TestPeer& peer, const TestRequest&) {
        if (!peer.Write("HTTP/1.1 200 OK\r\n"))
            return;
        while (!peer.Stopping() && peer.Write("X-Pad: 0123456789\r\n")) {
        }
    });
    TestTaskContext ctx;
    LStringLongTemplate<char> body;
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(HttpGet(&ctx, endless.Url("/v.txt").c_str(), &body, 32, 3000), 2);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(2500));
}

// A server that holds the answer back, sending just often enough to keep a
// wait that starts afresh for every piece alive: the head is due within the
// one wait from the request's send, status line included, and a body within
// the wait and the time its length allows. Each case would hold the call for
// many seconds (a whole head of lines, ten bytes a second apart) if the wait
// started again per line or piece.
TEST(HttpGetText, SlowServersFailAtTheirDeadline)
{
    constexpr uint32_t kWaitMs = 2000;
    const int lineEveryMs = int(kWaitMs) * 9 / 10;
    const struct
    {
        const char* name;
        std::function<void(TestPeer&)> send;
    } cases[] = {
        {"a header line every 0.9 of the wait",
         [&](TestPeer& peer) {
             if (!peer.Write("HTTP/1.1 200 OK\r\n"))
                 return;
             for (int i = 0; i < 100 && peer.Pause(lineEveryMs); ++i) {
                 if (!peer.Write("X-Slow-" + std::to_string(i) + ": x\r\n"))
                     return;
             }
         }},
        {"the status line a byte a second",
         [](TestPeer& peer) { peer.Trickle("HTTP/1.1 200 OK\r\nContent-Length: 0\r\n\r\n", 1000); }},
        {"a length body a byte a second",
         [](TestPeer& peer) {
             if (peer.Write("HTTP/1.1 200 OK\r\nContent-Length: 10\r\n\r\n"))
                 peer.Trickle("0123456789", 1000);
         }},
        {"a chunked body a byte a second",
         [](TestPeer& peer) {
             if (peer.Write("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n"))
                 peer.Trickle("a\r\n0123456789\r\n0\r\n\r\n", 1000);
         }},
        {"a body to the close a byte a second",
         [](TestPeer& peer) {
             if (peer.Write("HTTP/1.0 200 OK\r\n\r\n"))
                 peer.Trickle("0123456789", 1000);
         }},
    };
    for (const auto& c : cases) {
        TestServer server([&](TestPeer& peer, const TestRequest&) { c.send(peer); });
        TestTaskContext ctx;
        LStringLongTemplate<char> body;
        const auto start = std::chrono::steady_clock::now();
        EXPECT_EQ(HttpGet(&ctx, server.Url("/v.txt").c_str(), &body, 4096, kWaitMs), kNetFailed) << c.name;
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(2 * kWaitMs)) << c.name;
        EXPECT_EQ(Str(body), "") << c.name;
    }
}

// A header line cut by a pause is not a whole line: "Content-Length: 1",
// then, past the wait, the rest of it and a ten-byte body. Sent at once the
// same bytes frame ten bytes.
TEST(HttpGetText, AHeaderLineCutByAPauseFails)
{
    const std::string first = "HTTP/1.1 200 OK\r\nContent-Length: 1";
    const std::string rest = "0\r\nX-After: 1\r\n\r\n0123456789";
    const struct
    {
        const char* name;
        int pauseMs;
        int result;
        const char* body;
    } cases[] = {
        {"cut by a pause past the wait", 3000, kNetFailed, ""},
        {"sent at once", 0, kNetDone, "0123456789"},
    };
    for (const auto& c : cases) {
        TestServer server([&](TestPeer& peer, const TestRequest&) {
            if (peer.Write(first) && peer.Pause(c.pauseMs))
                peer.Write(rest);
            peer.WaitForClientOrStop();
        });
        TestTaskContext ctx;
        LStringLongTemplate<char> body;
        EXPECT_EQ(HttpGet(&ctx, server.Url("/v.txt").c_str(), &body, 4096, 2000), c.result) << c.name;
        EXPECT_EQ(Str(body), c.body) << c.name;
    }
}

TEST(HttpRequestSafety, TokensAndHeaderTexts)
{
    EXPECT_TRUE(IsSafeRequestToken("/path?q=1"));
    for (const char* bad : {"/a b", "/a\r\nX: y", "/a\n", "", "GET\t"})
        EXPECT_FALSE(IsSafeRequestToken(bad)) << bad;
    EXPECT_TRUE(IsSafeHeaderText(""));
    EXPECT_TRUE(IsSafeHeaderText("Authorization: Bearer x\r\nX-Y: z"));
    for (const char* bad :
         {"X: a\r\n", "X: a\nY: b", "X: a\r\n\r\nGET / HTTP/1.1", "no colon", "X: a\rb", ": v"})
        EXPECT_FALSE(IsSafeHeaderText(bad)) << bad;
}

TEST(HttpEmailAddress, AcceptsAndRefuses)
{
    struct Case
    {
        const char* address;
        bool valid;
    };
    const Case cases[] = {
        {"user@example.org", true},    {"a.b+tag@mail.example.co", true}, {"user@localhost", false},
        {".user@example.org", false},  {"user.@example.org", false},      {"us..er@example.org", false},
        {"user@exa..mple.org", false}, {"user@-example.org", false},      {"userexample.org", false},
        {"@example.org", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(IsValidEmailAddress(c.address), c.valid) << c.address;
    EXPECT_FALSE(IsValidEmailAddress((std::string(65, 'a') + "@example.org").c_str()));
}

TEST(HttpRequestPlain, GetSendsZeroLengthAndReadsLengthBody)
{
    TestServer server([](TestPeer& peer, const TestRequest&) {
        peer.Write("HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\nhello trailing bytes ignored");
    });
    TestTaskContext ctx;
    LStringLongTemplate<char> response;
    EXPECT_EQ(HttpRequest(&ctx, "GET", server.Url("/items?id=7").c_str(), "", "Authorization: Bearer t",
                          nullptr, nullptr, &response, "application/json"),
              kNetDone);
    EXPECT_EQ(Str(response), "hello");
    auto requests = server.Requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].method, "GET");
    EXPECT_EQ(requests[0].target, "/items?id=7");
    EXPECT_EQ(requests[0].version, "HTTP/1.1");
    EXPECT_EQ(requests[0].headers["content-length"], "0");
    EXPECT_EQ(requests[0].headers["host"], "127.0.0.1");
    EXPECT_EQ(requests[0].headers["authorization"], "Bearer t");
    // GET sends no content type.
    EXPECT_EQ(requests[0].headers.count("content-type"), 0u);
}

TEST(HttpRequestPlain, PostBodyAndContentType)
{
    TestServer server([](TestPeer& peer, const TestRequest& request) {
        peer.Write("HTTP/1.1 201 Created\r\nContent-Length: " + std::to_string(request.body.size()) +
                   "\r\n\r\n" + request.body);
    });
    TestTaskContext ctx;
    std::string body(100000, 'b');
    body[5] = '\0';
    LStringLongTemplate<char> bodyText = Long(body);
    LStringLongTemplate<char> response;
    EXPECT_EQ(HttpRequest(&ctx, "POST", server.Url("/up").c_str(), "", "", nullptr, &bodyText, &response,
                          "application/octet-stream"),
              kNetDone);
    EXPECT_EQ(Str(response), body);
    EXPECT_EQ(server.Requests()[0].headers["content-type"], "application/octet-stream");
    // Progress climbs from 0 through the fixed steps and never falls back.
    std::lock_guard<std::mutex> lock(ctx.mutex);
    ASSERT_GE(ctx.progress.size(), 3u);
    EXPECT_EQ(ctx.progress[0], 0.0);
    EXPECT_EQ(ctx.progress[1], 0.05);
    EXPECT_EQ(ctx.progress[2], 0.1);
    for (size_t i = 1; i < ctx.progress.size(); ++i)
        EXPECT_GE(ctx.progress[i], ctx.progress[i - 1]);
}

TEST(HttpRequestPlain, BodyFramings)
{
    struct Case
    {
        const char* name;
        std::string answer;
        int result;
        std::string body;
    };
    const Case cases[] = {
        {"chunked, mixed-case sizes",
         "HTTP/1.1 200 OK\r\nTransfer-Encoding: Chunked\r\n\r\n"
         "a\r\n0123456789\r\nB\r\nabcdefghijk\r\n0\r\nX-Trailer: 1\r\n\r\n",
         kNetDone, "0123456789abcdefghijk"},
        {"no framing: lines joined up to the empty line",
         "HTTP/1.0 200 OK\r\nServer: t\r\n\r\nline one\r\nline two\nline three\r\n\r\nafter", kNetDone,
         "line oneline twoline three"},
        {"no framing: connection end", "HTTP/1.0 200 OK\r\n\r\nonly line", kNetDone, "only line"},
        {"404 with a JSON error body",
         "HTTP/1.1 404 Not Found\r\nContent-Length: 21\r\n\r\n{\"error\":\"not found\"}", kNetFailed,
         "{\"error\":\"not found\"}"},
        {"length body cut short", "HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\nshort", kNetFailed, ""},
        {"chunk cut short", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n10\r\nabc", kNetFailed, ""},
        {"chunk size missing", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\nzz\r\n", kNetFailed, ""},
        // A hostile length is not reserved up front: the request fails cleanly.
        {"3 GB length, few bytes", "HTTP/1.1 200 OK\r\nContent-Length: 3221225472\r\n\r\nabc", kNetFailed,
         ""},
        {"length beyond 64 bits", "HTTP/1.1 200 OK\r\nContent-Length: 99999999999999999999999\r\n\r\nabc",
         kNetFailed, ""},
        {"lower-case length ends the body", "HTTP/1.1 200 OK\r\ncontent-length: 3\r\n\r\nabcdef", kNetDone,
         "abc"},
        {"two different lengths", "HTTP/1.1 200 OK\r\nContent-Length: 3\r\nContent-Length: 6\r\n\r\nabcdef",
         kNetFailed, ""},
    };
    for (const Case& c : cases) {
        TestServer server([&](TestPeer& peer, const TestRequest&) { peer.Write(c.answer); });
        TestTaskContext ctx;
        LStringLongTemplate<char> response("stale");
        EXPECT_EQ(HttpRequest(&ctx, "GET", server.Url("/x").c_str(), "", "", nullptr, nullptr, &response, ""),
                  c.result)
            << c.name;
        EXPECT_EQ(Str(response), c.body) << c.name;
    }
}

TEST(HttpRequestPlain, InjectionIsRefusedBeforeConnecting)
{
    TestServer server([](TestPeer& peer, const TestRequest&) { peer.Write("HTTP/1.1 200 OK\r\n\r\n"); });
    TestTaskContext ctx;
    LStringLongTemplate<char> response;
    struct Case
    {
        std::string method, url, headers, trailer;
    };
    const Case cases[] = {
        {"GET", server.Url("/a b"), "", ""},
        {"GET", server.Url("/a\r\nX-Evil: 1"), "", ""},
        {"GET /x HTTP/1.1\r\nX:", server.Url("/a"), "", ""},
        {"GET", server.Url("/a"), "X-Ok: 1\r\n\r\nGET /smuggled HTTP/1.1", ""},
        {"GET", server.Url("/a"), "X-Bad: 1\nX-Evil: 2", ""},
        {"GET", server.Url("/a"), "", "Bad\r\nline"},
        {"GET", "http://127.0.0.1\r\nX: y/a", "", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(HttpRequest(&ctx, c.method.c_str(), c.url.c_str(), c.trailer.c_str(), c.headers.c_str(),
                              nullptr, nullptr, &response, ""),
                  kNetFailed)
            << c.url << " / " << c.headers;
    }
    EXPECT_EQ(server.connections(), 0);
}

TEST(HttpRequestUpload, FileBodyArrivesWhole)
{
    TempFolder folder;
    std::string data;
    for (int i = 0; i < 100000; ++i)
        data.push_back(char(i * 7));
    {
        FILE* f = std::fopen(folder.File("up.bin").c_str(), "wb");
        std::fwrite(data.data(), 1, data.size(), f);
        std::fclose(f);
    }
    TestServer server([](TestPeer& peer, const TestRequest& request) {
        peer.Write("HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(request.body.size()) + "\r\n\r\n" +
                   request.body);
    });
    TestTaskContext ctx;
    LStringLongTemplate<char> response;
    EXPECT_EQ(HttpRequest(&ctx, "PUT", server.Url("/file").c_str(), "", "", folder.File("up.bin").c_str(),
                          nullptr, &response, "application/octet-stream"),
              kNetDone);
    EXPECT_EQ(Str(response), data);
    // A missing file fails before anything is sent.
    EXPECT_EQ(HttpRequest(&ctx, "PUT", server.Url("/file").c_str(), "", "", folder.File("missing").c_str(),
                          nullptr, &response, ""),
              kNetFailed);
    EXPECT_EQ(server.connections(), 1);
}

TEST(HttpRequestUpload, FileLockedElsewhereFailsOrCancelsWithoutHanging)
{
    TempFolder folder;
    std::string path = folder.File("held.bin");
    {
        FILE* f = std::fopen(path.c_str(), "wb");
        std::fputs("locked body", f);
        std::fclose(f);
    }
    ForeignLockHolder lock(path, LOCK_EX, 6000);
    ASSERT_TRUE(lock.held());
    TestServer server([](TestPeer& peer, const TestRequest&) {
        peer.Write("HTTP/1.1 200 OK\r\nContent-Length: 0\r\n\r\n");
    });
    // The second context asks to stop as soon as anything sleeps.
    struct StopOnSleep : TestTaskContext
    {
        int Sleep(uint32_t) override { return 1; }
        int Wait(const LSignalObject&, uint32_t ms) override { return TestTaskContext::Sleep(ms); }
        int WaitAny(LPollSet*, uint32_t ms) override { return TestTaskContext::Sleep(ms); }
    };
    TestTaskContext plain;
    StopOnSleep stopping;
    struct Case
    {
        TestTaskContext* ctx;
        int result;
    } cases[] = {{&plain, kNetFailed}, {&stopping, kNetCancelled}};
    for (const Case& c : cases) {
        LStringLongTemplate<char> response;
        auto start = std::chrono::steady_clock::now();
        int result = HttpRequest(c.ctx, "PUT", server.Url("/file").c_str(), "", "", path.c_str(), nullptr,
                                 &response, "application/octet-stream");
        auto seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        EXPECT_EQ(result, c.result);
        EXPECT_LT(seconds, 3.0) << "the upload waited for the other holder";
    }
    ASSERT_EQ(plain.messages.size(), 1u);
    EXPECT_NE(plain.messages[0].find("held.bin"), std::string::npos) << plain.messages[0];
}

TEST(HttpRequestUpload, LengthBeyondFourGigabytesGoesInTheHead)
{
    TempFolder folder;
    const uint64_t size = 5ull << 30; // sparse: takes no disk space
    int fd = open(folder.File("big.bin").c_str(), O_CREAT | O_WRONLY | O_CLOEXEC, 0600);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(ftruncate(fd, off_t(size)), 0);
    close(fd);
    // The server reads the head only and answers; the upload then cannot finish.
    TestServer server([](TestPeer&, const TestRequest&) {}, nullptr);
    TestTaskContext ctx;
    ctx.cancelAfterTests = 40;
    LStringLongTemplate<char> response;
    int result = HttpRequest(&ctx, "PUT", server.Url("/big").c_str(), "", "", folder.File("big.bin").c_str(),
                             nullptr, &response, "");
    EXPECT_NE(result, kNetDone);
    auto requests = server.Requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].headers["content-length"], "5368709120");
}

class HttpsRequestTest : public ::testing::Test
{
protected:
    HttpsRequestTest() : authority_("Klangor Test Authority")
    {
        platform::SetTlsExtraTrustFile(authority_.WritePem(folder_.path(), "ca.pem").c_str());
    }
    ~HttpsRequestTest() override { platform::SetTlsExtraTrustFile(nullptr); }
    TempFolder folder_;
    TestAuthority authority_;
};

TEST_F(HttpsRequestTest, RequestOverTls)
{
    TestServer server(
        [](TestPeer& peer, const TestRequest& request) {
            peer.Write("HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(request.target.size()) +
                       "\r\n\r\n" + request.target);
        },
        authority_.MakeServerContext("IP:127.0.0.1"));
    TestTaskContext ctx;
    LStringLongTemplate<char> response;
    EXPECT_EQ(HttpRequest(&ctx, "GET", server.Url("/secure", true).c_str(), "", "", nullptr, nullptr,
                          &response, ""),
              kNetDone);
    EXPECT_EQ(Str(response), "/secure");
}

TEST_F(HttpsRequestTest, UntrustedServerGetsNoRequest)
{
    TestAuthority stranger("Stranger");
    TestServer server([](TestPeer& peer, const TestRequest&) { peer.Write("HTTP/1.1 200 OK\r\n\r\n"); },
                      stranger.MakeServerContext("IP:127.0.0.1"));
    TestTaskContext ctx;
    LStringLongTemplate<char> response;
    EXPECT_EQ(
        HttpRequest(&ctx, "GET", server.Url("/", true).c_str(), "", "", nullptr, nullptr, &response, ""),
        kNetFailed);
    EXPECT_TRUE(server.Requests().empty());
}

TEST_F(HttpsRequestTest, SimpleRequestKeepsBodyIntactAndReadsToClose)
{
    TestServer server(
        [](TestPeer& peer, const TestRequest& request) {
            // Echo the body without a length: the end of the connection ends it.
            peer.Write("HTTP/1.0 202 Accepted\r\nX: y\r\n\r\n" + request.body);
        },
        authority_.MakeServerContext("IP:127.0.0.1"));
    TestTaskContext ctx;
    const std::string body = "payload\0with nul"s;
    int status = 0;
    LVector<uint8_t> response;
    // An empty extra header text must not push a stray line into the body.
    EXPECT_EQ(HttpRequestSimple(&ctx, "POST", server.Url("/s", true).c_str(), "", body.data(), body.size(),
                                &status, &response, 5000, 5000),
              kNetDone);
    EXPECT_EQ(status, 202);
    EXPECT_EQ(std::string(response.begin(), response.end()), body);
    EXPECT_EQ(server.Requests()[0].body, body);
}

TEST_F(HttpsRequestTest, SimpleRequestEndsTheBodyAtALowerCaseLength)
{
    TestServer server(
        [](TestPeer& peer, const TestRequest&) {
            peer.Write("HTTP/1.0 200 OK\r\ncontent-length:3\r\n\r\nabcdef");
        },
        authority_.MakeServerContext("IP:127.0.0.1"));
    TestTaskContext ctx;
    int status = 0;
    LVector<uint8_t> response;
    EXPECT_EQ(HttpRequestSimple(&ctx, "GET", server.Url("/s", true).c_str(), "", nullptr, 0, &status,
                                &response, 5000, 5000),
              kNetDone);
    EXPECT_EQ(std::string(response.begin(), response.end()), "abc");
}

TEST_F(HttpsRequestTest, PostSkipsHeadersAndReadsBody)
{
    TestServer server(
        [](TestPeer& peer, const TestRequest& request) {
            peer.Write("HTTP/1.0 200 OK\r\nContent-Type: text/plain\r\n\r\n" + std::string(10000, 'r') +
                       request.headers.at("content-type"));
        },
        authority_.MakeServerContext("IP:127.0.0.1"));
    TestTaskContext ctx;
    LStringLongTemplate<char> response;
    EXPECT_EQ(HttpPost(&ctx, server.Url("/p", true).c_str(), "a=1", &response, 5000,
                       "application/x-www-form-urlencoded", ""),
              kNetDone);
    EXPECT_EQ(Str(response), std::string(10000, 'r') + "application/x-www-form-urlencoded");
    EXPECT_EQ(server.Requests()[0].body, "a=1");
}

TEST_F(HttpsRequestTest, PostBodyIsFramedAsItsHeadersSay)
{
    const struct
    {
        const char* name;
        std::string answer;
        int result;
        std::string body;
    } cases[] = {
        {"length ends the body", "HTTP/1.0 200 OK\r\ncontent-length: 4\r\n\r\nbodyEXTRA", kNetDone, "body"},
        {"chunks are joined",
         "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n3\r\nabc\r\n2\r\nde\r\n0\r\n\r\n", kNetDone,
         "abcde"},
        {"status not examined", "HTTP/1.0 400 Bad\r\nContent-Length: 2\r\n\r\n{}", kNetDone, "{}"},
        {"length cut short", "HTTP/1.0 200 OK\r\nContent-Length: 10\r\n\r\nabc", kNetFailed, ""},
        {"two lengths", "HTTP/1.0 200 OK\r\nContent-Length: 1\r\nContent-Length: 2\r\n\r\nab", kNetFailed,
         ""},
        {"head cut short", "HTTP/1.0 200 OK\r\nContent-Type: text/plain\r\n", kNetFailed, ""},
    };
    for (const auto& c : cases) {
        TestServer server([&](TestPeer& peer, const TestRequest&) { peer.Write(c.answer); },
                          authority_.MakeServerContext("IP:127.0.0.1"));
        TestTaskContext ctx;
        LStringLongTemplate<char> response;
        EXPECT_EQ(HttpPost(&ctx, server.Url("/p", true).c_str(), "a=1", &response, 5000, "text/plain", ""),
                  c.result)
            << c.name;
        EXPECT_EQ(Str(response), c.body) << c.name;
    }
}

TEST(HttpGetToBufferPlain, StoresRawResponseCutToBuffer)
{
    TestServer server(
        [](TestPeer& peer, const TestRequest&) { peer.Write("HTTP/1.0 200 OK\r\n\r\n0123456789"); });
    TestTaskContext ctx;
    char buffer[64];
    EXPECT_EQ(HttpGetToBuffer(&ctx, server.Url("/raw").c_str(), buffer, sizeof(buffer), 5000), kNetDone);
    EXPECT_STREQ(buffer, "HTTP/1.0 200 OK\r\n\r\n0123456789");
    char small[8];
    EXPECT_EQ(HttpGetToBuffer(&ctx, server.Url("/raw").c_str(), small, sizeof(small), 5000), kNetDone);
    EXPECT_STREQ(small, "HTTP/1.");
    EXPECT_EQ(server.Requests()[0].target, "/raw");
}

} // namespace
