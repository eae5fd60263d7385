/*
 * Checks the client calls that post a body to the AI service, pick the address to connect to,
 * probe reachability and send a file for stem separation, against servers that run inside the
 * test. The fixture replaces name resolution, so the host ai.test leads to loopback ports held in
 * ports_, and makes its own authority trusted, so certificates are verified as usual. A test
 * starts a TestServer with a handler that plays the answer, points ports_ at it, makes the call
 * and then looks at the result, the requests the server saw and the settings left behind. State
 * passes between calls through the user's settings: race records under TCPConnection, failure
 * records under RDF and host names under Servers.
 */
#include "neural/service/ai_service.h"

#include "core/net/net_test_helper.h"
#include "core/settings/settings_sections.h"
#include "core/settings/settings_store.h"
#include "platform/net/tls_client.h"

#include <gtest/gtest.h>

#include <chrono>

#include <arpa/inet.h>
#include <fcntl.h>
#include <openssl/ssl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <ctime>
#include <string>
#include <vector>

namespace {

using nettest::TempFolder;
using nettest::TestAuthority;
using nettest::TestPeer;
using nettest::TestRequest;
using nettest::TestServer;
using nettest::TestTaskContext;

constexpr const char* kHost = "ai.test";

std::string Body(const LVector<uint8_t>& v)
{
    // The count goes in explicitly because bodies here may hold zero bytes, as in "ab\0d", which a
    // plain C string would cut after two characters.
    return std::string(reinterpret_cast<const char*>(v.Data()), v.Count());
}

std::string Setting(const std::string& name)
{
    // A missing entry reads as the empty default, so comparing with "" tests that nothing is
    // recorded.
    char out[kSettingTextSize];
    ReadSettingString(kSettingsCurrentUser, "TCPConnection", name.c_str(), "", out);
    return out;
}

// The service's host resolves to documentation addresses 192.0.2.1, .2, ...;
// each is connected on 127.0.0.1 at a port of the test's choosing (0: a port
// nobody listens on).
class AiServiceTest : public ::testing::Test
{
protected:
    // The order matters in one place only: the authority must exist before its certificate is
    // written out and named as extra trust. The resolver is set before closedPort_ is known, which
    // works because the lambda reads the member when a call resolves, not when it is installed.
    AiServiceTest() : authority_("Klangor Test Authority")
    {
        platform::SetTlsExtraTrustFile(authority_.WritePem(folder_.path(), "ca.pem").c_str());
        // Settings outlast a single test. A race winner or host name left by an earlier one would
        // change which address is tried or whether a race runs at all.
        for (const char* section : {"TCPConnection", "RDF", "Servers"})
            DeleteSettingsSection(kSettingsCurrentUser, section);
        // Reads ports_ anew on each lookup, so a test can change the reachable addresses between
        // two posts. The output array has six places, so ports_ must not hold more than six
        // entries.
        SetAiServiceResolver([this](const char* host, uint16_t, LAiServiceAddress out[6]) -> uint64_t {
            resolved_.push_back(host);
            uint64_t n = 0;
            for (uint16_t port : ports_) {
                out[n].address = htonl(0xC0000201u + uint32_t(n)); // 192.0.2.(n + 1)
                out[n].connectTo.sin_family = AF_INET;
                out[n].connectTo.sin_port = htons(port ? port : closedPort_);
                out[n].connectTo.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
                ++n;
            }
            return n;
        });
        // A port that refuses: bound, never listened on.
        closedFd_ = socket(AF_INET, SOCK_STREAM, 0);
        // The port stays 0 in the zeroed structure, so bind lets the kernel choose a free one and
        // getsockname reads it back. Keeping the socket open until the destructor holds the port,
        // so no other program can start listening there during the test.
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        bind(closedFd_, reinterpret_cast<sockaddr*>(&a), sizeof a);
        socklen_t len = sizeof a;
        getsockname(closedFd_, reinterpret_cast<sockaddr*>(&a), &len);
        closedPort_ = ntohs(a.sin_port);
    }
    ~AiServiceTest() override
    {
        // The resolver captured this object, so it has to be removed before the members it reads
        // are gone.
        SetAiServiceResolver(nullptr);
        platform::SetTlsExtraTrustFile(nullptr);
        close(closedFd_);
    }

    // A certificate for the host name in the URLs, signed by the authority the constructor made
    // trusted. Changing either the signer or the name makes the client turn the server down, as
    // the impostor cases show.
    SSL_CTX* Identity() { return authority_.MakeServerContext("DNS:ai.test"); }
    // Also resets ports_ to this server alone. A test that wants several addresses, or a refusing
    // one, must assign ports_ after calling this.
    std::string Url(const TestServer& server, const std::string& path = "/process")
    {
        ports_ = {server.port()};
        return "https://" + std::string(kHost) + ":" + std::to_string(server.port()) + path;
    }
    // Host and port together, as they appear in the Host header. The race records use the same
    // text as their key, so two servers on different ports have separate records.
    std::string HostPart(const TestServer& server) { return std::string(kHost) + ":" + std::to_string(server.port()); }

    // Returns what the client returns: 0 when an answer was read whole, whatever its status (a 503
    // also gives 0), and 2 when connecting, verifying or reading failed. A cancelled call gives 1,
    // but this helper uses a fresh context of its own, so tests of cancelling call PostToAiService
    // directly.
    int Post(const std::string& url, const std::string& body, uint32_t* status, LVector<uint8_t>* response)
    {
        TestTaskContext ctx;
        return PostToAiService(&ctx, url.c_str(), body.data(), body.size(), status, response, 5000, 5000);
    }

    TempFolder folder_;
    TestAuthority authority_;
    std::vector<uint16_t> ports_;
    // The names the resolver was asked for, in order and without a port.
    std::vector<std::string> resolved_;
    int closedFd_ = -1;
    uint16_t closedPort_ = 0;
};

TEST_F(AiServiceTest, SendsOneHttp10PostOverVerifiedTls)
{
    TestServer server([](TestPeer& peer, const TestRequest&) { peer.Write("HTTP/1.0 200 OK\r\n\r\ndone"); },
                      Identity());
    // Five bytes with a zero in the middle and a line end at the close: the explicit length keeps
    // them all, and the request must carry Content-Length: 5 and the same bytes.
    const std::string body("a\0b\r\n", 5);
    uint32_t status = 0;
    LVector<uint8_t> response;
    ASSERT_EQ(Post(Url(server, "/stemseparator?stemop=3"), body, &status, &response), 0);
    EXPECT_EQ(status, 200u);
    EXPECT_EQ(Body(response), "done");
    ASSERT_EQ(server.Requests().size(), 1u);
    const TestRequest request = server.Requests()[0];
    EXPECT_EQ(request.head, "POST /stemseparator?stemop=3 HTTP/1.0\r\nHost: " + HostPart(server) +
                                "\r\nContent-Length: 5\r\n\r\n");
    EXPECT_EQ(request.body, body);
    // One entry means one lookup for the post, made with the bare name although the URL carries a
    // port.
    EXPECT_EQ(resolved_, std::vector<std::string>{kHost});

    // An empty body sends the head alone.
    ASSERT_EQ(Post(Url(server), "", &status, &response), 0);
    EXPECT_EQ(server.Requests().back().head,
              "POST /process HTTP/1.0\r\nHost: " + HostPart(server) + "\r\nContent-Length: 0\r\n\r\n");
}

// The head goes through the one reader: a chunked body is unframed, a length
// named in lower case ends the body without waiting for a close, and a head
// without end fails at its bound instead of holding the call.
TEST_F(AiServiceTest, TheAnswersHeadIsReadAsHttpHasIt)
{
    struct Case
    {
        const char* what;
        std::string answer;
        int result;
        std::string body;
    } cases[] = {
        {"chunked", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n3\r\nste\r\n2\r\nms\r\n0\r\n\r\n", 0, "stems"},
        {"lower-case length, connection held", "HTTP/1.1 200 OK\r\ncontent-length: 4\r\n\r\ndone", 0, "done"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string answer = c.answer;
        TestServer server(
            [answer](TestPeer& peer, const TestRequest&) {
                peer.Write(answer);
                peer.WaitForClientOrStop(); // no close marks the end
            },
            Identity());
        uint32_t status = 0;
        LVector<uint8_t> response;
        const auto start = std::chrono::steady_clock::now();
        EXPECT_EQ(Post(Url(server), "audio", &status, &response), c.result);
        EXPECT_EQ(Body(response), c.body);
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(4)) << "waited for a close";
    }
    // Header lines as fast as the client reads them, without end.
    TestServer endless(
        [](TestPeer& peer, const TestRequest&) {
            if (!peer.Write("HTTP/1.1 200 OK\r\n"))
                return;
            // Runs until the client hangs up and Write fails, or the server is being stopped.
            // Without the second condition the handler could outlive the test's wish to end.
            while (!peer.Stopping() && peer.Write("X-Pad: 0123456789\r\n")) {
            }
        },
        Identity());
    uint32_t status = 0;
    LVector<uint8_t> response;
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(Post(Url(endless), "audio", &status, &response), 2);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(4));
    EXPECT_EQ(response.Count(), 0u);
}

TEST_F(AiServiceTest, RefusesPlainHttpAndUnverifiedPeers)
{
    // No TLS context is given, so this server speaks plain TCP. The port is put into ports_ by
    // hand because Url would build an https address.
    TestServer plain([](TestPeer& peer, const TestRequest&) { peer.Write("HTTP/1.0 200 OK\r\n\r\n"); });
    uint32_t status = 0;
    LVector<uint8_t> response;
    ports_ = {plain.port()};
    EXPECT_EQ(Post("http://ai.test:" + std::to_string(plain.port()) + "/x", "audio", &status, &response), 2);
    // Zero connections, not merely zero requests: the scheme is refused before anything is
    // dialled. The two TLS cases below can only check for requests, since a certificate is seen
    // after connecting.
    EXPECT_EQ(plain.connections(), 0);

    // Has the right host name but a signer nobody trusts; wrongName further down is the reverse, a
    // trusted signer with another name. Both halves of the verification are needed to refuse the
    // two.
    TestAuthority stranger("Someone Else");
    TestServer impostor([](TestPeer& peer, const TestRequest&) { peer.Write("HTTP/1.0 200 OK\r\n\r\n"); },
                        stranger.MakeServerContext("DNS:ai.test"));
    EXPECT_EQ(Post(Url(impostor), "audio", &status, &response), 2);
    EXPECT_TRUE(impostor.Requests().empty());

    TestServer wrongName([](TestPeer& peer, const TestRequest&) { peer.Write("HTTP/1.0 200 OK\r\n\r\n"); },
                         authority_.MakeServerContext("DNS:other.test"));
    EXPECT_EQ(Post(Url(wrongName), "audio", &status, &response), 2);
    EXPECT_TRUE(wrongName.Requests().empty());
}

TEST_F(AiServiceTest, AnswersAreReadByTheirFraming)
{
    const std::string longLine(70000, 'x');
    struct Case
    {
        const char* name;
        std::string answer;
        bool reset; // the connection is cut with a reset instead of closed
        int result;
        uint32_t status;
        std::string body;
    };
    // The first answer has its length spelled out because of the zero byte: 38 bytes of head and 4
    // of body make 42. Cases with status 200 and result 2 have a readable status line and fail
    // later, so the status is reported even though the call fails.
    const std::vector<Case> cases = {
        {"length", std::string("HTTP/1.1 200 OK\r\nContent-Length: 4\r\n\r\nab\0d", 42), false, 0, 200, std::string("ab\0d", 4)},
        {"503", "HTTP/1.1 503 Service Unavailable\r\nContent-Length: 4\r\n\r\nbusy", false, 0, 503, "busy"},
        {"500 body", "HTTP/1.0 500 Internal Error\r\n\r\nstack trace", false, 0, 500, "stack trace"},
        {"no length, closed", "HTTP/1.0 200 OK\r\nX: y\r\n\r\nall of it", false, 0, 200, "all of it"},
        {"no length, reset", "HTTP/1.0 200 OK\r\n\r\nhalf of it", true, 2, 200, ""},
        // Header names match in any case, as HTTP has it: the length frames the body.
        {"lower-case length", "HTTP/1.0 200 OK\r\ncontent-length: 2\r\n\r\nabcdef", false, 0, 200, "ab"},
        {"short body", "HTTP/1.0 200 OK\r\nContent-Length: 10\r\n\r\nabc", false, 2, 200, ""},
        {"negative length", "HTTP/1.0 200 OK\r\nContent-Length: -5\r\n\r\nabc", false, 2, 200, ""},
        {"overflowing length", "HTTP/1.0 200 OK\r\nContent-Length: 99999999999999999999\r\n\r\n", false, 2, 200, ""},
        {"length past the limit", "HTTP/1.0 200 OK\r\nContent-Length: 268435457\r\n\r\n", false, 2, 200, ""},
        {"over-long header line", "HTTP/1.0 200 OK\r\nX: " + longLine + "\r\n\r\n", false, 2, 200, ""},
        {"no status line", "hello\r\n\r\n", false, 2, 0, ""},
    };
    for (const Case& c : cases) {
        TestServer server(
            [&c](TestPeer& peer, const TestRequest&) {
                peer.Write(c.answer);
                if (c.reset) {
                    // Quiet shutdown keeps OpenSSL from sending its closing alert, and a linger
                    // time of zero makes close send a reset. Without a length only an orderly end
                    // can show that the body is whole, so "half of it" must fail.
                    SSL_set_quiet_shutdown(peer.ssl, 1);
                    linger l{1, 0};
                    setsockopt(peer.fd, SOL_SOCKET, SO_LINGER, &l, sizeof l);
                }
            },
            Identity());
        // Starts at a value no case expects, so the last case, which expects 0, proves that the
        // call clears the status when no status line is found.
        uint32_t status = 7;
        LVector<uint8_t> response;
        EXPECT_EQ(Post(Url(server), "x", &status, &response), c.result) << c.name;
        if (!c.reset) // the reset may overtake the status line
            EXPECT_EQ(status, c.status) << c.name;
        if (c.result == 0)
            EXPECT_EQ(Body(response), c.body) << c.name;
    }
}

TEST_F(AiServiceTest, RaceWinnerIsRememberedPerHost)
{
    TestServer server([](TestPeer& peer, const TestRequest&) { peer.Write("HTTP/1.0 200 OK\r\n\r\n"); },
                      Identity());
    const std::string url = Url(server);
    const std::string host = HostPart(server);
    // The first address refuses, the second answers.
    ports_ = {0, server.port()};
    uint32_t status = 0;
    LVector<uint8_t> response;
    // Moves only the time of the last check into the past; the recorded address and count stay as
    // they are.
    auto age = [&](int64_t seconds) {
        WriteSettingString(kSettingsCurrentUser, "TCPConnection", (host + "_lastcheck").c_str(),
                           std::to_string(int64_t(time(nullptr)) - seconds).c_str());
    };

    // A record of another address: the first race resets the count.
    WriteSettingString(kSettingsCurrentUser, "TCPConnection", host.c_str(), "192.0.2.9");
    WriteSettingInt("TCPConnection", (host + "_checkcount").c_str(), 2);
    age(30 * 86400);
    ASSERT_EQ(Post(url, "", &status, &response), 0);
    EXPECT_EQ(Setting(host), "192.0.2.2");
    EXPECT_EQ(Setting(host + "_checkcount"), "0");
    const int64_t now = int64_t(time(nullptr));
    EXPECT_NEAR(double(std::stoll(Setting(host + "_lastcheck"))), double(now), 5.0);

    // Three more races won by the same address: 1, 2, 3, and 3 it stays.
    for (const char* expected : {"1", "2", "3", "3"}) {
        // Needed on every turn, because a race sets the last check to the present and the next
        // call would find a fresh record.
        age(29 * 86400); // stale even for a count of 3
        ASSERT_EQ(Post(url, "", &status, &response), 0);
        EXPECT_EQ(Setting(host + "_checkcount"), expected);
    }

    // Count 2 is good for 14 days: at 13 days the call connects without a
    // race and leaves the record alone; at 15 days it races again.
    WriteSettingInt("TCPConnection", (host + "_checkcount").c_str(), 2);
    age(13 * 86400);
    const std::string before = Setting(host + "_lastcheck");
    ports_ = {server.port()}; // a direct connect takes the first address
    ASSERT_EQ(Post(url, "", &status, &response), 0);
    EXPECT_EQ(Setting(host + "_lastcheck"), before);
    EXPECT_EQ(Setting(host + "_checkcount"), "2");
    age(15 * 86400);
    ASSERT_EQ(Post(url, "", &status, &response), 0);
    EXPECT_NE(Setting(host + "_lastcheck"), before);
    EXPECT_EQ(Setting(host), "192.0.2.1");
    EXPECT_EQ(Setting(host + "_checkcount"), "0");

    // Nobody answers: the race fails.
    ports_ = {0, 0, 0};
    age(30 * 86400);
    EXPECT_EQ(Post(url, "", &status, &response), 2);
    // The resolver now returns no addresses at all, which fails like addresses that all refuse.
    ports_ = {};
    EXPECT_EQ(Post(url, "", &status, &response), 2);
}

TEST_F(AiServiceTest, CancelledBeforeTheRace)
{
    TestServer server([](TestPeer& peer, const TestRequest&) { peer.Write("HTTP/1.0 200 OK\r\n\r\n"); },
                      Identity());
    TestTaskContext ctx;
    ctx.cancel = true;
    uint32_t status = 0;
    LVector<uint8_t> response;
    const std::string url = Url(server);
    // The server is reachable, so only the cancel flag can stop the call. The result is 1,
    // distinct from the 2 of a failure.
    EXPECT_EQ(PostToAiService(&ctx, url.c_str(), "x", 1, &status, &response, 5000, 5000), 1);
    EXPECT_TRUE(server.Requests().empty());
}

TEST_F(AiServiceTest, ReachabilityProbesTheTwoHostsInTurn)
{
    TestServer listening([](TestPeer&, const TestRequest&) {});
    const std::string closed = "127.0.0.1:" + std::to_string(closedPort_);
    // A single answering host is enough, in either place; the second row passes only if a refusal
    // by the first leads on to the second.
    const struct
    {
        std::string first, second;
        bool reachable;
    } cases[] = {
        {listening.HostPort(), closed, true},
        {closed, listening.HostPort(), true},
        {closed, closed, false},
    };
    for (const auto& c : cases) {
        WriteSettingString(kSettingsCurrentUser, "Servers", "ProbeHost1", c.first.c_str());
        WriteSettingString(kSettingsCurrentUser, "Servers", "ProbeHost2", c.second.c_str());
        EXPECT_EQ(IsInternetReachable(), c.reachable) << c.first << " then " << c.second;
    }
}

// Adds what the file-sending calls need: files of a chosen size, the setting that names the
// service, and access to the record a failure leaves.
class StemSeparationTest : public AiServiceTest
{
protected:
    // Setting the length with ftruncate makes a file of any size without writing its contents, so
    // even one at the size limit is quick to make. It reads as 'W' followed by zeros; size 0
    // leaves it empty.
    std::string MakeFile(const std::string& name, uint64_t size)
    {
        const std::string path = folder_.File(name);
        const int fd = open(path.c_str(), O_CREAT | O_WRONLY | O_TRUNC, 0644);
        EXPECT_EQ(ftruncate(fd, off_t(size)), 0);
        if (size)
            EXPECT_EQ(pwrite(fd, "W", 1, 0), 1);
        close(fd);
        return path;
    }
    // RequestStemSeparation takes no URL, so the server is named through the settings, and ports_
    // makes that name lead to it.
    void UseService(const TestServer& server)
    {
        ports_ = {server.port()};
        WriteSettingString(kSettingsCurrentUser, "Servers", "AiService", HostPart(server).c_str());
    }
    std::string Record(const char* name)
    {
        char out[kSettingTextSize];
        ReadSettingString(kSettingsCurrentUser, "RDF", name, "", out);
        return out;
    }
};

TEST_F(StemSeparationTest, FilesOutsideTheLimitAreNeverSent)
{
    TestServer server([](TestPeer& peer, const TestRequest&) { peer.Write("HTTP/1.0 200 OK\r\n\r\nstems"); },
                      Identity());
    UseService(server);
    const std::string atLimit = MakeFile("limit.wav", kStemSeparationLimit);
    const std::string over = MakeFile("over.wav", kStemSeparationLimit + 1);
    const std::string empty = MakeFile("empty.wav", 0);
    // The limit itself is still allowed; one byte more is not.
    EXPECT_TRUE(CanSendForStemSeparation(atLimit.c_str()));
    EXPECT_FALSE(CanSendForStemSeparation(over.c_str()));
    EXPECT_FALSE(CanSendForStemSeparation(empty.c_str()));
    EXPECT_FALSE(CanSendForStemSeparation(folder_.File("missing.wav").c_str()));

    const struct
    {
        std::string path;
        uint32_t detail;
    } cases[] = {{over, kStemDetailTooLarge}, {empty, kStemDetailNoData}, {folder_.File("missing.wav"), kStemDetailNoData}};
    for (const auto& c : cases) {
        TestTaskContext ctx;
        LVector<uint8_t> response;
        uint32_t detail = 99;
        EXPECT_EQ(RequestStemSeparation(&ctx, c.path.c_str(), 1, &response, &detail), 2) << c.path;
        EXPECT_EQ(detail, c.detail) << c.path;
    }
    // Files that are too large, empty or missing are turned down before any connection is opened.
    EXPECT_EQ(server.connections(), 0);

    TestTaskContext cancelled;
    cancelled.cancel = true;
    LVector<uint8_t> response;
    uint32_t detail = 99;
    // A file well within the limit, so the cancel flag alone accounts for the result.
    const std::string small = MakeFile("small.wav", 10000);
    EXPECT_EQ(RequestStemSeparation(&cancelled, small.c_str(), 1, &response, &detail), 1);
    EXPECT_EQ(detail, kStemDetailCancelled);
    EXPECT_EQ(server.connections(), 0);
}

TEST_F(StemSeparationTest, AnswersAndTheirRecords)
{
    struct Case
    {
        const char* answer;
        int result;
        uint32_t detail;
        const char* record; // "" when none is left
        const char* body;
    };
    // A status of 500 or an empty 200 is a complete exchange for PostToAiService but a failure
    // here, and the two leave different records. Only an answer with a body counts as success.
    const Case cases[] = {
        {"HTTP/1.0 200 OK\r\nContent-Length: 5\r\n\r\nstems", 0, kStemDetailNone, "", "stems"},
        {"HTTP/1.0 200 OK\r\nContent-Length: 0\r\n\r\n", 2, kStemDetailNoData, "SepNoData", ""},
        {"HTTP/1.0 500 Internal Server Error\r\n\r\nfailed badly", 2, kStemDetailExchangeFailed, "SepProcF", ""},
        {"garbage\r\n\r\n", 2, kStemDetailExchangeFailed, "SepProcF", ""},
    };
    const std::string file = MakeFile("song.wav", 10000);
    for (const Case& c : cases) {
        // Clears the previous case's record, which could otherwise pass for one written by this
        // case.
        DeleteSettingsSection(kSettingsCurrentUser, "RDF");
        TestServer server([&c](TestPeer& peer, const TestRequest&) { peer.Write(c.answer); }, Identity());
        UseService(server);
        TestTaskContext ctx;
        LVector<uint8_t> response;
        // The call must overwrite this on success too, where kStemDetailNone is expected.
        uint32_t detail = 99;
        EXPECT_EQ(RequestStemSeparation(&ctx, file.c_str(), 4, &response, &detail), c.result) << c.answer;
        EXPECT_EQ(detail, c.detail) << c.answer;
        EXPECT_EQ(Record("ID"), c.record) << c.answer;
        if (*c.record) {
            EXPECT_FALSE(Record("Time").empty());
            EXPECT_FALSE(Record("Thread").empty());
        }
        if (c.result == 0)
            EXPECT_EQ(Body(response), c.body);
        // One request in every case: a failed answer is not followed by a second try.
        ASSERT_EQ(server.Requests().size(), 1u);
        const TestRequest request = server.Requests()[0];
        EXPECT_EQ(request.target, "/stemseparator?stemop=4");
        ASSERT_EQ(request.body.size(), 10000u);
        EXPECT_EQ(request.body[0], 'W');
        // The rest of the 10000 bytes are the zeros that ftruncate produced, so the file arrives
        // whole and unchanged.
        EXPECT_EQ(request.body.substr(1), std::string(9999, '\0'));
    }
}

} // namespace
