#include "core/net/http_download.h"
#include "core/net/http_request.h"

#include "core/net/net_test_helper.h"

#include <gtest/gtest.h>

#include <chrono>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

// Every outside answer is bounded: a body without length that never ends
// stops at the download's cap, and a head trickled a byte a second fails at
// the documented wait from the send. The servers are real sockets.

namespace {

using nettest::FolderEntries;
using nettest::TempFolder;
using nettest::TestPeer;
using nettest::TestRequest;
using nettest::TestServer;
using nettest::TestTaskContext;
using Clock = std::chrono::steady_clock;

constexpr uint64_t kMiB = 1 << 20;

// 64 KiB blocks after a head without length, until the client goes.
void Flood(TestPeer& peer)
{
    if (!peer.Write("HTTP/1.0 200 OK\r\nContent-Type: application/octet-stream\r\n\r\n"))
        return;
    const std::string block(65536, 'x');
    while (!peer.Stopping() && peer.Write(block)) {
    }
}

// A status line and headers that never end, a byte a second.
void TrickleHead(TestPeer& peer)
{
    std::string head = "HTTP/1.1 200 OK\r\n";
    while (head.size() < 400)
        head += "X-Slow: " + std::to_string(head.size()) + "\r\n";
    peer.Trickle(head, 1000);
}

enum class Call
{
    kDownload, // HttpGetDownload
    kGetFile,  // HttpGet into a file
    kRequest,  // HttpRequest into memory
};

int RunCall(Call call, TestTaskContext* ctx, const std::string& url, const std::string& file, uint64_t cap)
{
    switch (call) {
    case Call::kDownload:
        return HttpGetDownload(ctx, url.c_str(), file.c_str(), false, cap);
    case Call::kGetFile:
        return HttpGet(ctx, url.c_str(), "", "", file.c_str(), nullptr, nullptr, false, cap);
    case Call::kRequest: {
        const LStringLongTemplate<char> body;
        LStringLongTemplate<char> response;
        return HttpRequest(ctx, "POST", url.c_str(), nullptr, nullptr, nullptr, &body, &response,
                           "text/plain", cap);
    }
    }
    return -1;
}

struct Outcome
{
    int result = -1;
    int64_t tookMs = 0;
    uint64_t largest = 0;
    bool fileLeft = true;
    std::vector<std::string> messages;
};

Outcome Against(TestServer::Handler handler, Call call, uint64_t cap)
{
    TestServer server(std::move(handler));
    TempFolder folder;
    TestTaskContext ctx;
    Outcome out;
    nettest::FolderSizeWatch watch(folder.path());
    const auto start = Clock::now();
    out.result = RunCall(call, &ctx, server.Url("/f"), folder.File("f.bin"), cap);
    out.tookMs = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
    out.largest = watch.Stop();
    out.fileLeft = !FolderEntries(folder.path()).empty();
    out.messages = ctx.messages;
    return out;
}

} // namespace

// A body that never ends is cut at the cap, with nothing on disk past it
// and nothing left afterwards.
TEST(HttpBounds, AFloodWithoutLengthEndsAtTheCap)
{
    const struct
    {
        const char* name;
        Call call;
        uint32_t headMs;
    } cases[] = {
        {"HttpGetDownload", Call::kDownload, kDownloadHeadMs},
        {"HttpGet into a file", Call::kGetFile, kHttpGetHeadMs},
        {"HttpRequest", Call::kRequest, kHttpAnswerHeadMs},
    };
    const uint64_t cap = 4 * kMiB;
    for (const auto& c : cases) {
        Outcome o = Against([](TestPeer& peer, const TestRequest&) { Flood(peer); }, c.call, cap);
        EXPECT_EQ(o.result, kNetFailed) << c.name;
        EXPECT_LE(o.largest, cap + kMiB) << c.name;
        EXPECT_FALSE(o.fileLeft) << c.name;
        EXPECT_LT(o.tookMs, int64_t(c.headMs) + 1000) << c.name;
        if (c.call != Call::kRequest) {
            ASSERT_EQ(o.messages.size(), 1u) << c.name;
            EXPECT_NE(o.messages[0].find("larger than 4194304 bytes"), std::string::npos) << o.messages[0];
        }
    }
}

// A declared length past the cap is refused before a byte is written.
TEST(HttpBounds, ADeclaredLengthPastTheCapIsRefusedAtOnce)
{
    for (Call call : {Call::kDownload, Call::kGetFile}) {
        Outcome o = Against(
            [](TestPeer& peer, const TestRequest&) {
                peer.Write("HTTP/1.0 200 OK\r\nContent-Length: 1000000\r\n\r\n" + std::string(1000, 'y'));
                peer.WaitForClientOrStop();
            },
            call, 999999);
        EXPECT_EQ(o.result, kNetFailed);
        EXPECT_EQ(o.largest, 0u);
        EXPECT_FALSE(o.fileLeft);
        EXPECT_LT(o.tookMs, 1000);
    }
}

// Status line and headers share one wait from the send: a head trickled a
// byte a second, or no answer at all, fails when that wait is over, not a
// fresh wait per line. The cases run side by side.
TEST(HttpBounds, AHeadTrickledOrNeverSentFailsAtItsDeadline)
{
    const struct
    {
        const char* name;
        Call call;
        bool silent;
        uint32_t headMs;
    } cases[] = {
        {"HttpGetDownload, trickled", Call::kDownload, false, kDownloadHeadMs},
        {"HttpGet into a file, trickled", Call::kGetFile, false, kHttpGetHeadMs},
        {"HttpRequest, trickled", Call::kRequest, false, kHttpAnswerHeadMs},
        {"HttpRequest, silent", Call::kRequest, true, kHttpAnswerHeadMs},
    };
    std::vector<Outcome> outcomes(std::size(cases));
    std::vector<std::thread> runs;
    for (size_t i = 0; i < std::size(cases); ++i) {
        runs.emplace_back([&, i] {
            const bool silent = cases[i].silent;
            outcomes[i] = Against(
                [silent](TestPeer& peer, const TestRequest&) {
                    if (silent)
                        peer.WaitForClientOrStop();
                    else
                        TrickleHead(peer);
                },
                cases[i].call, kMiB);
        });
    }
    for (std::thread& t : runs)
        t.join();
    for (size_t i = 0; i < std::size(cases); ++i) {
        const auto& c = cases[i];
        EXPECT_EQ(outcomes[i].result, kNetFailed) << c.name;
        EXPECT_GE(outcomes[i].tookMs, int64_t(c.headMs) - 1000) << c.name;
        EXPECT_LT(outcomes[i].tookMs, int64_t(c.headMs) + 1000) << c.name;
        EXPECT_FALSE(outcomes[i].fileLeft) << c.name;
    }
}

// A cancel still ends a wait for the head at once.
TEST(HttpBounds, ACancelEndsTheWaitForTheHead)
{
    for (Call call : {Call::kDownload, Call::kGetFile, Call::kRequest}) {
        TestServer server([](TestPeer& peer, const TestRequest&) { TrickleHead(peer); });
        TempFolder folder;
        TestTaskContext ctx;
        std::thread cancel([&] {
            std::this_thread::sleep_for(std::chrono::milliseconds(1500));
            ctx.cancel = true;
        });
        const auto start = Clock::now();
        int result = RunCall(call, &ctx, server.Url("/f"), folder.File("f.bin"), kMiB);
        const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
        cancel.join();
        EXPECT_EQ(result, kNetCancelled);
        EXPECT_LT(took, 1500 + 1000);
        EXPECT_TRUE(FolderEntries(folder.path()).empty());
    }
}
