/*
 * Runs HttpGet and HttpGetDownload against real local servers whose handlers write raw answers,
 * and compares the result code, the bytes received and what is left in a temporary folder. A
 * download must either deliver the whole body under its final name or leave the folder as it was,
 * whether it fails, is cancelled or runs out of time. Two fixtures add a server with chains of
 * redirects and a test authority for TLS. The remaining tests build their own server, folder and
 * task context, so they share no state with each other.
 */
#include "core/net/http_download.h"

#include "core/net/net_test_helper.h"
#include "platform/net/tls_client.h"

#include <gtest/gtest.h>

#include <chrono>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

using namespace std::string_literals;

namespace {

using nettest::FileExists;
using nettest::FolderEntries;
using nettest::ReadWholeFile;
using nettest::Str;
using nettest::TempFolder;
using nettest::TestAuthority;
using nettest::TestPeer;
using nettest::TestRequest;
using nettest::TestServer;
using nettest::TestTaskContext;

// Builds a repeatable body: byte i is i * 31 + 3 cut to 8 bits, so it starts 3, 34, 65, 96. As 31
// is odd, all 256 values turn up before the pattern repeats, NUL, CR and LF among them, and a
// piece lost or moved shows in the comparison unless it is a multiple of 256 bytes, which a loss
// still shows in the size.
std::string Payload(size_t n)
{
    std::string data;
    for (size_t i = 0; i < n; ++i)
        data.push_back(char((i * 31 + 3) & 0xFF));
    return data;
}

// Without a length only the close of the connection marks the end of the body, so both ways of
// framing an answer can be tested with the same data.
std::string Ok(const std::string& body, bool withLength = true)
{
    return "HTTP/1.0 200 OK\r\n" +
           (withLength ? "Content-Length: " + std::to_string(body.size()) + "\r\n" : ""s) + "\r\n" + body;
}

TEST(HttpRedirectLocation, ResolvesAgainstRequestedAddress)
{
    struct Case
    {
        const char* requested;
        const char* location;
        const char* resolved;
    };
    // The last part of the requested path counts as a folder: "../x" takes away just "file" and
    // gives /dir/x, while "./y" goes below it and gives /dir/file/y. An empty location yields the
    // requested address with a slash added, and port 81 is carried over.
    const Case cases[] = {
        {"http://h:81/dir/file", "../x", "http://h:81/dir/x"},
        {"http://h/dir/file", "./y", "http://h/dir/file/y"},
        {"http://h/dir/file", "/root/z", "http://h/root/z"},
        {"http://h/dir", "https://other/q", "https://other/q"},
        {"http://h/dir", "", "http://h/dir/"},
    };
    for (const Case& c : cases) {
        char out[260];
        ASSERT_TRUE(ResolveRedirectLocation(c.requested, c.location, out)) << c.location;
        EXPECT_STREQ(out, c.resolved) << c.location;
    }
    char out[260];
    // The path "/a" has one part to take away, so three steps up would climb past the root. That
    // is refused instead of being stopped at the root.
    EXPECT_FALSE(ResolveRedirectLocation("http://h/a", "../../../x", out));

    // Signed addresses run longer than a fixed buffer: taken whole, or refused, never cut.
    for (const Case& c : cases) {
        std::string whole;
        ASSERT_TRUE(ResolveRedirectLocation(c.requested, c.location, &whole)) << c.location;
        EXPECT_EQ(whole, c.resolved) << c.location;
    }
    // This address is 626 characters long, well past the 260 of the buffer used above. An absolute
    // location needs no joining and comes back whole.
    std::string absolute = "https://cdn.example/d?sig=" + std::string(600, 's');
    std::string whole;
    ASSERT_TRUE(ResolveRedirectLocation("https://h/a", absolute.c_str(), &whole));
    EXPECT_EQ(whole, absolute);
    // Joining has a limit on both sides: 300 characters are refused as a relative location, and
    // also as the requested path even when the location is the single letter "x".
    std::string relative(300, 'r');
    EXPECT_FALSE(ResolveRedirectLocation("https://h/a", relative.c_str(), &whole));
    EXPECT_FALSE(ResolveRedirectLocation(("https://h/" + relative).c_str(), "x", &whole));
    EXPECT_FALSE(ResolveRedirectLocation("http://h/a", "../../../x", &whole));
}

TEST(HttpGetFile, LengthBodyWithProgress)
{
    const std::string data = Payload(100000);
    TestServer server([&](TestPeer& peer, const TestRequest&) { peer.Write(Ok(data)); });
    TempFolder folder;
    TestTaskContext ctx;
    int status = 0;
    // The query is passed without its question mark; the request target checked below shows that
    // the call adds it.
    EXPECT_EQ(HttpGet(&ctx, server.Url("/f").c_str(), "a=1&b=2", "X-Key: k", folder.File("out.bin").c_str(),
                      nullptr, &status, false),
              kNetDone);
    EXPECT_EQ(status, 200);
    EXPECT_EQ(ReadWholeFile(folder.File("out.bin")), data);
    // The list of names must match exactly, so a partial file left beside the finished one would
    // fail here too.
    EXPECT_EQ(FolderEntries(folder.path()), std::vector<std::string>{"out.bin"});
    // A copy, not a const reference, because looking up a header with [] needs a map that can be
    // changed.
    auto request = server.Requests().at(0);
    EXPECT_EQ(request.target, "/f?a=1&b=2");
    EXPECT_EQ(request.version, "HTTP/1.0");
    EXPECT_EQ(request.headers["x-key"], "k");
    // The progress list is read under the context's own mutex, which guards it against reports
    // from another thread.
    std::lock_guard<std::mutex> lock(ctx.mutex);
    ASSERT_GE(ctx.progress.size(), 5u);
    // The steps before the body are reported as 0, 0.05, 0.1 and 0.15. The body then moves the
    // value on from there, and its last report has to lie above 0.9 but not past 0.95.
    EXPECT_EQ(ctx.progress[0], 0.0);
    EXPECT_EQ(ctx.progress[1], 0.05);
    EXPECT_EQ(ctx.progress[2], 0.1);
    EXPECT_EQ(ctx.progress[3], 0.15);
    EXPECT_LE(ctx.progress.back(), 0.95);
    EXPECT_GT(ctx.progress.back(), 0.9);
}

TEST(HttpGetMemory, BinaryBodyKeepsNulsAndErrorBodyIsKept)
{
    // The s suffix makes a std::string of all six characters. A plain literal would end at its
    // first NUL and the test would no longer cover NULs inside a body.
    const std::string binary = "a\0b\0\0c"s + Payload(20000);
    TestServer server([&](TestPeer& peer, const TestRequest& request) {
        if (request.target == "/bin")
            peer.Write(Ok(binary, false));
        else
            peer.Write(
                "HTTP/1.0 500 Internal Server Error\r\nContent-Length: 16\r\n\r\n{\"error\":\"boom\"}");
    });
    TestTaskContext ctx;
    LStringLongTemplate<char> response;
    int status = 0;
    EXPECT_EQ(HttpGet(&ctx, server.Url("/bin").c_str(), "", "", nullptr, &response, &status, false),
              kNetDone);
    EXPECT_EQ(Str(response), binary);
    // The same response object is used again, so this also shows that the error body replaces the
    // 20006 bytes of the first call instead of being added to them.
    EXPECT_EQ(HttpGet(&ctx, server.Url("/err").c_str(), "", "", nullptr, &response, &status, false),
              kNetFailed);
    EXPECT_EQ(status, 500);
    EXPECT_EQ(Str(response), "{\"error\":\"boom\"}");
}

TEST(HttpGetFile, FailuresLeaveNoFileAndKeepAnOldOne)
{
    struct Case
    {
        const char* name;
        std::string answer;
        int result;
    };
    // The length 3221225472 is 3 * 2^30: it fits an unsigned 32-bit number but would turn negative
    // in a signed one. Together with -5 it checks that a length is not misread as a small or
    // absent one and the few bytes sent taken for a full body.
    const Case cases[] = {
        {"404", "HTTP/1.0 404 Not Found\r\nContent-Length: 3\r\n\r\nno!", kNetFailed},
        {"body cut short", "HTTP/1.0 200 OK\r\nContent-Length: 50000\r\n\r\n" + Payload(1000), kNetFailed},
        {"3 GB length, few bytes", "HTTP/1.0 200 OK\r\nContent-Length: 3221225472\r\n\r\nabc", kNetFailed},
        {"bad length", "HTTP/1.0 200 OK\r\nContent-Length: -5\r\n\r\nabc", kNetFailed},
    };
    for (const Case& c : cases) {
        TestServer server([&](TestPeer& peer, const TestRequest&) { peer.Write(c.answer); });
        TempFolder folder;
        TestTaskContext ctx;
        EXPECT_EQ(HttpGet(&ctx, server.Url("/f").c_str(), "", "", folder.File("new.bin").c_str(), nullptr,
                          nullptr, false),
                  c.result)
            << c.name;
        EXPECT_TRUE(FolderEntries(folder.path()).empty()) << c.name;
        // An existing file under the name survives a failed download unchanged.
        FILE* f = std::fopen(folder.File("old.bin").c_str(), "wb");
        std::fputs("previous", f);
        std::fclose(f);
        // The old file holds known text, so a download that emptied or replaced its target before
        // the whole body had arrived would be caught by the comparison below.
        EXPECT_EQ(HttpGetDownload(&ctx, server.Url("/f").c_str(), folder.File("old.bin").c_str(), false, kHttpMemoryBodyLimit),
                  c.result)
            << c.name;
        EXPECT_EQ(ReadWholeFile(folder.File("old.bin")), "previous") << c.name;
        EXPECT_EQ(FolderEntries(folder.path()), std::vector<std::string>{"old.bin"}) << c.name;
    }
}

TEST(HttpGetFile, BodyWithoutLengthEndsAtClose)
{
    const std::string data = Payload(50000);
    TestServer server([&](TestPeer& peer, const TestRequest&) { peer.Write(Ok(data, false)); });
    TempFolder folder;
    TestTaskContext ctx;
    // With no length announced, the close is the regular end and the result is kNetDone. The same
    // close before an announced length is reached is the "body cut short" failure above.
    EXPECT_EQ(HttpGetDownload(&ctx, server.Url("/f").c_str(), folder.File("a.bin").c_str(), false, kHttpMemoryBodyLimit), kNetDone);
    EXPECT_EQ(ReadWholeFile(folder.File("a.bin")), data);
    EXPECT_EQ(HttpGet(&ctx, server.Url("/f").c_str(), "", "", folder.File("b.bin").c_str(), nullptr, nullptr,
                      false),
              kNetDone);
    EXPECT_EQ(ReadWholeFile(folder.File("b.bin")), data);
}

TEST(HttpGetFile, HeaderNamesInAnyCaseFrameTheBody)
{
    // The length ends the body before what else the server sends.
    TestServer server([&](TestPeer& peer, const TestRequest&) {
        // If the upper-case name or the two spaces hid the length, the body would run to the close
        // and read "bodytrailing".
        peer.Write("HTTP/1.0 200 OK\r\nCONTENT-LENGTH:  4\r\n\r\nbodytrailing");
    });
    TempFolder folder;
    TestTaskContext ctx;
    EXPECT_EQ(HttpGetDownload(&ctx, server.Url("/f").c_str(), folder.File("a.bin").c_str(), false, kHttpMemoryBodyLimit), kNetDone);
    EXPECT_EQ(ReadWholeFile(folder.File("a.bin")), "body");
    LStringLongTemplate<char> response;
    EXPECT_EQ(HttpGet(&ctx, server.Url("/f").c_str(), "", "", nullptr, &response, nullptr, false), kNetDone);
    EXPECT_EQ(Str(response), "body");
}

TEST(HttpGetFile, CancelledDownloadLeavesNoFile)
{
    // Sends part of the body, then stalls until the client gives up.
    TestServer server([&](TestPeer& peer, const TestRequest&) {
        // 970000 of the announced bytes are never sent, so the call cannot finish by itself and
        // has to notice the cancel while it waits for data.
        peer.Write("HTTP/1.0 200 OK\r\nContent-Length: 1000000\r\n\r\n" + Payload(30000));
        peer.WaitForClientOrStop();
    });
    TempFolder folder;
    for (bool download : {false, true}) {
        // Made afresh in each round, so the second call does not start with a context that is
        // already cancelled.
        TestTaskContext ctx;
        ctx.cancelAfterTests = 12;
        int result =
            download ? HttpGetDownload(&ctx, server.Url("/f").c_str(), folder.File("c.bin").c_str(), false, kHttpMemoryBodyLimit)
                     : HttpGet(&ctx, server.Url("/f").c_str(), "", "", folder.File("c.bin").c_str(), nullptr,
                               nullptr, false);
        EXPECT_EQ(result, kNetCancelled) << download;
        EXPECT_TRUE(FolderEntries(folder.path()).empty()) << download;
    }
}

// A server that trickles the body a byte a second cannot hold a download:
// the body is due within the body wait (40 s for HttpGet, 60 s for
// HttpGetDownload) and what its length allows at 1 KiB/s, not within a
// wait that starts again with every piece. Each body here would take 100 s
// and still arrive whole if it could. The four run side by side.
TEST(HttpGetFile, ABodyTrickledPastItsDeadlineFailsAndLeavesNoFile)
{
    struct Case
    {
        const char* name;
        bool download;
        bool withLength;
        int waitMs;
    };
    // The length adds next to nothing to the deadline: 100 bytes at 1 KiB/s are about 0.1 s. That
    // is why the cases with and without a length share the same wait.
    const Case cases[] = {
        {"HttpGet, a length", false, true, 40000},
        {"HttpGet, to the close", false, false, 40000},
        {"HttpGetDownload, a length", true, true, 60000},
        {"HttpGetDownload, to the close", true, false, 60000},
    };
    const std::string body = Payload(100);
    struct Outcome
    {
        // The starting values fail the checks at the end: no time taken is below the lower bound,
        // and a file counts as left. A run that did not fill in its slot therefore cannot pass.
        int result = -1;
        std::chrono::milliseconds took{0};
        bool fileLeft = true;
    };
    // Sized before the threads start and not resized later. Each thread writes only its own
    // element, so no lock is needed.
    std::vector<Outcome> outcomes(std::size(cases));
    std::vector<std::thread> runs;
    for (size_t i = 0; i < std::size(cases); ++i) {
        // The index is captured by value because the loop goes on changing it. What is captured by
        // reference lives until after the joins below.
        runs.emplace_back([&, i] {
            const Case& c = cases[i];
            TestServer server([&](TestPeer& peer, const TestRequest&) {
                const std::string head = c.withLength ? "HTTP/1.0 200 OK\r\nContent-Length: 100\r\n\r\n"
                                                      : "HTTP/1.0 200 OK\r\n\r\n";
                if (peer.Write(head))
                    peer.Trickle(body, 1000);
            });
            TempFolder folder;
            TestTaskContext ctx;
            const std::string file = folder.File("t.bin");
            const auto start = std::chrono::steady_clock::now();
            outcomes[i].result = c.download ? HttpGetDownload(&ctx, server.Url("/f").c_str(), file.c_str(), false, kHttpMemoryBodyLimit)
                                            : HttpGet(&ctx, server.Url("/f").c_str(), "", "", file.c_str(),
                                                      nullptr, nullptr, false);
            outcomes[i].took = std::chrono::duration_cast<std::chrono::milliseconds>(
                std::chrono::steady_clock::now() - start);
            // Has to be read here, while the temporary folder of this run still exists.
            outcomes[i].fileLeft = !FolderEntries(folder.path()).empty();
        });
    }
    for (std::thread& t : runs)
        t.join();
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        EXPECT_EQ(outcomes[i].result, kNetFailed) << c.name;
        // The lower bound shows that the call did wait for its deadline and did not fail early for
        // another reason. The upper bound, 50 s or 70 s, stays well below the 100 s the whole body
        // would take.
        EXPECT_GE(outcomes[i].took.count(), c.waitMs - 1000) << c.name;
        EXPECT_LT(outcomes[i].took.count(), c.waitMs + 10000) << c.name;
        EXPECT_FALSE(outcomes[i].fileLeft) << c.name;
    }
}

// Serves /dir/file -> ../x (relative), /a -> /b -> /c (two hops), /c the data.
class HttpRedirectTest : public ::testing::Test
{
protected:
    // The handler uses server_ while that member is still being built. This works because the
    // handler runs only for a request, and by then the constructor has finished and the port
    // behind Url is known.
    HttpRedirectTest()
        : server_([this](TestPeer& peer, const TestRequest& request) {
              if (request.target == "/dir/file")
                  peer.Write("HTTP/1.0 302 Found\r\nServer: t\r\nLocation: ../x\r\n\r\n");
              else if (request.target == "/a")
                  peer.Write("HTTP/1.0 301 Moved\r\nlocation:   /b\r\n\r\n");
              else if (request.target == "/b")
                  peer.Write("HTTP/1.0 302 Found\r\nLocation: " + server_.Url("/c") + "\r\n\r\n");
              else if (request.target == "/dir/x" || request.target == "/c")
                  peer.Write(Ok("content of " + request.target));
              else
                  peer.Write("HTTP/1.0 404 Not Found\r\n\r\n");
          })
    {
    }
    TempFolder folder_;
    TestServer server_;
};

TEST_F(HttpRedirectTest, RelativeLocationIsResolved)
{
    TestTaskContext ctx;
    EXPECT_EQ(HttpGetDownload(&ctx, server_.Url("/dir/file").c_str(), folder_.File("r").c_str(), true, kHttpMemoryBodyLimit),
              kNetDone);
    EXPECT_EQ(ReadWholeFile(folder_.File("r")), "content of /dir/x");
    EXPECT_EQ(HttpGet(&ctx, server_.Url("/dir/file").c_str(), "", "", folder_.File("s").c_str(), nullptr,
                      nullptr, true),
              kNetDone);
    EXPECT_EQ(ReadWholeFile(folder_.File("s")), "content of /dir/x");
}

TEST_F(HttpRedirectTest, DownloadFollowsOneHopGetFollowsTwo)
{
    TestTaskContext ctx;
    // The one hop leads from /a to /b, which answers with another redirect. That second 302 is not
    // followed and makes the download fail without a file.
    EXPECT_EQ(HttpGetDownload(&ctx, server_.Url("/a").c_str(), folder_.File("one").c_str(), true, kHttpMemoryBodyLimit),
              kNetFailed);
    EXPECT_FALSE(FileExists(folder_.File("one")));
    // From /b the data is one hop away, but with following switched off even that hop is not
    // taken.
    EXPECT_EQ(HttpGetDownload(&ctx, server_.Url("/b").c_str(), folder_.File("one").c_str(), false, kHttpMemoryBodyLimit),
              kNetFailed);
    int status = 0;
    EXPECT_EQ(
        HttpGet(&ctx, server_.Url("/a").c_str(), "", "", folder_.File("two").c_str(), nullptr, &status, true),
        kNetDone);
    // The status is that of the first answer, 301 from /a, and not the 200 that finally delivered
    // the file.
    EXPECT_EQ(status, 301);
    EXPECT_EQ(ReadWholeFile(folder_.File("two")), "content of /c");
    EXPECT_EQ(HttpGet(&ctx, server_.Url("/a").c_str(), "", "", folder_.File("three").c_str(), nullptr,
                      nullptr, false),
              kNetFailed);
    EXPECT_FALSE(FileExists(folder_.File("three")));
}

// Makes certificates issued by authority_ acceptable for the length of one test, by writing its
// certificate to a file and naming that file as extra trust.
class HttpsDownloadTest : public ::testing::Test
{
protected:
    HttpsDownloadTest() : authority_("Klangor Test Authority")
    {
        platform::SetTlsExtraTrustFile(authority_.WritePem(folder_.path(), "ca.pem").c_str());
    }
    // The setting belongs to no object and would otherwise carry over into later tests. The
    // destructor body runs before the members go, so the file is given up before folder_ is
    // destroyed.
    ~HttpsDownloadTest() override { platform::SetTlsExtraTrustFile(nullptr); }
    TempFolder folder_;
    TestAuthority authority_;
};

TEST_F(HttpsDownloadTest, SecureGetAndNoStepDownToPlain)
{
    TestServer plain([&](TestPeer& peer, const TestRequest&) { peer.Write(Ok("plain secret")); });
    const std::string data = Payload(40000);
    TestServer secure(
        [&](TestPeer& peer, const TestRequest& request) {
            if (request.target == "/down")
                peer.Write("HTTP/1.0 302 Found\r\nLocation: " + plain.Url("/x") + "\r\n\r\n");
            else if (request.target == "/up")
                peer.Write("HTTP/1.0 302 Found\r\nLocation: /data\r\n\r\n");
            else
                peer.Write(Ok(data));
        },
        authority_.MakeServerContext("DNS:localhost,IP:127.0.0.1"));
    TestTaskContext ctx;
    EXPECT_EQ(HttpGet(&ctx, secure.Url("/data", true).c_str(), "", "", folder_.File("d").c_str(), nullptr,
                      nullptr, false),
              kNetDone);
    EXPECT_EQ(ReadWholeFile(folder_.File("d")), data);
    // A redirect within the secure server is followed over TLS.
    EXPECT_EQ(HttpGet(&ctx, secure.Url("/up", true).c_str(), "", "", folder_.File("u").c_str(), nullptr,
                      nullptr, true),
              kNetDone);
    EXPECT_EQ(ReadWholeFile(folder_.File("u")), data);
    // From HTTPS to plain HTTP is refused before connecting.
    EXPECT_EQ(HttpGet(&ctx, secure.Url("/down", true).c_str(), "", "", folder_.File("p").c_str(), nullptr,
                      nullptr, true),
              kNetFailed);
    EXPECT_FALSE(FileExists(folder_.File("p")));
    // Zero connections shows that the step down was refused from the address alone, before any
    // byte went out unencrypted.
    EXPECT_EQ(plain.connections(), 0);
    // A plain download may move up to HTTPS.
    TestServer upgrade([&](TestPeer& peer, const TestRequest&) {
        peer.Write("HTTP/1.0 302 Found\r\nLocation: " + secure.Url("/data", true) + "\r\n\r\n");
    });
    EXPECT_EQ(HttpGetDownload(&ctx, upgrade.Url("/").c_str(), folder_.File("g").c_str(), true, kHttpMemoryBodyLimit), kNetDone);
    EXPECT_EQ(ReadWholeFile(folder_.File("g")), data);
}

TEST_F(HttpsDownloadTest, UntrustedServerDownloadsNothing)
{
    // The certificate carries the right address but comes from an authority that is not in the
    // trust file, so the issuer is the one thing wrong with it.
    TestAuthority stranger("Stranger");
    TestServer server([&](TestPeer& peer, const TestRequest&) { peer.Write(Ok("x")); },
                      stranger.MakeServerContext("IP:127.0.0.1"));
    TestTaskContext ctx;
    LStringLongTemplate<char> response;
    EXPECT_EQ(HttpGet(&ctx, server.Url("/", true).c_str(), "", "", nullptr, &response, nullptr, false),
              kNetFailed);
    EXPECT_EQ(HttpGet(&ctx, server.Url("/", true).c_str(), "", "", folder_.File("n").c_str(), nullptr,
                      nullptr, false),
              kNetFailed);
    // The handshake fails before the request is sent, so the server does not even learn which path
    // was wanted.
    EXPECT_TRUE(server.Requests().empty());
    EXPECT_FALSE(FileExists(folder_.File("n")));
}

} // namespace
