// The feedback form's report, captured by a server on 127.0.0.1: the exact
// request, the byte-by-byte encoding, and the shortest comment sent.

#include "promo/survey/comment_report.h"

#include "core/settings/settings_store.h"
#include "promo/promo_sandbox_helper.h"
#include "core/net/net_test_helper.h"
#include "platform/net/tls_client.h"
#include "promo/survey/capture_server_helper.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

class CommentReport : public PromoSandbox
{
protected:
    void SetUp() override
    {
        PromoSandbox::SetUp();
        authority_ = std::make_unique<nettest::TestAuthority>("Report CA");
        platform::SetTlsExtraTrustFile(authority_->WritePem(folder_.path(), "ca.pem").c_str());
    }
    void TearDown() override
    {
        EXPECT_TRUE(WaitForCommentReports(30000));
        platform::SetTlsExtraTrustFile(nullptr);
        PromoSandbox::TearDown();
    }
    // A report host over TLS with the trusted authority's certificate.
    std::unique_ptr<nettest::TestServer> Host(nettest::TestServer::Mode mode = nettest::TestServer::kNormal)
    {
        auto server = std::make_unique<nettest::TestServer>(
            [](nettest::TestPeer&, const nettest::TestRequest&) {}, authority_->MakeServerContext("IP:127.0.0.1"),
            mode);
        Set("Servers", "ReportHost", server->HostPort().c_str());
        return server;
    }
    std::unique_ptr<nettest::TestAuthority> authority_;
    nettest::TempFolder folder_;
};

// What the host has read whole, once it has read n requests (up to 5 s).
std::vector<nettest::TestRequest> Arrived(nettest::TestServer& server, size_t n)
{
    for (int i = 0; i < 500 && server.Requests().size() < n; ++i)
        usleep(10000);
    return server.Requests();
}

const std::string kElevenBody = "software=Klangor&version=24.62&report=COMMENT&text=COMMENT-a%20b%20c%20d%20e%20f"
                                "&language=en&platform=Mac&usage=000102";

TEST_F(CommentReport, ElevenBytesArriveAsTheExactPostOverVerifiedTls)
{
    auto server = Host();
    const std::string host = server->HostPort();
    EXPECT_FALSE(SendCommentReport("a b c d e ")) << "10 bytes";
    EXPECT_TRUE(SendCommentReport("a b c d e f"));
    const std::vector<nettest::TestRequest> requests = Arrived(*server, 1);
    ASSERT_EQ(requests.size(), 1u) << "the 10-byte comment made no connection";
    EXPECT_EQ(requests[0].head, "POST /cgi-bin/report.exe HTTP/1.0\r\nHost: " + host +
                                    "\r\nContent-Type: application/x-www-form-urlencoded\r\nContent-Length: " +
                                    std::to_string(kElevenBody.size()) + "\r\n\r\n");
    EXPECT_EQ(requests[0].body, kElevenBody);
}

// The comment and the usage figures never go out in the clear, nor to a
// host whose certificate does not check out.
TEST_F(CommentReport, APlainOrUnverifiedListenerGetsNoReport)
{
    // A plain listener keeps the first bytes it is sent, then hangs up.
    const int listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
    ASSERT_EQ(listen(listener, 1), 0);
    socklen_t size = sizeof a;
    getsockname(listener, reinterpret_cast<sockaddr*>(&a), &size);
    std::string heard;
    std::thread plain([&] {
        const int peer = accept(listener, nullptr, nullptr);
        if (peer < 0)
            return;
        pollfd p{peer, POLLIN, 0};
        char bytes[8192];
        if (poll(&p, 1, 3000) > 0) {
            const ssize_t n = read(peer, bytes, sizeof bytes);
            heard.assign(bytes, size_t(std::max<ssize_t>(n, 0)));
        }
        close(peer);
    });
    Set("Servers", "ReportHost", ("127.0.0.1:" + std::to_string(ntohs(a.sin_port))).c_str());
    EXPECT_FALSE(SendCommentReport("a b c d e f"));
    plain.join();
    close(listener);
    EXPECT_FALSE(heard.empty()) << "the report host was asked";
    EXPECT_EQ(heard.find("software=Klangor"), std::string::npos);
    EXPECT_EQ(heard.find("POST"), std::string::npos);
    nettest::TestServer stranger([](nettest::TestPeer&, const nettest::TestRequest&) {},
                                 nettest::TestAuthority("Someone Else").MakeServerContext("IP:127.0.0.1"));
    Set("Servers", "ReportHost", stranger.HostPort().c_str());
    EXPECT_FALSE(SendCommentReport("a b c d e f"));
    EXPECT_TRUE(stranger.Requests().empty());
}

// Started from Submit: the call returns at once however silent the host, and
// the report still arrives whole from its own thread.
TEST_F(CommentReport, AStartedReportReturnsAtOnceAndArrivesLater)
{
    {
        auto silent = Host(nettest::TestServer::kStallBeforeHandshake);
        const auto start = std::chrono::steady_clock::now();
        EXPECT_TRUE(StartCommentReport("a b c d e f"));
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(500));
        EXPECT_FALSE(WaitForCommentReports(300)) << "the silent host still holds the report";
    } // the host goes: the report ends
    EXPECT_TRUE(WaitForCommentReports(10000));
    auto server = Host();
    EXPECT_FALSE(StartCommentReport("a b c d e ")) << "10 bytes";
    EXPECT_TRUE(StartCommentReport("a b c d e f"));
    ASSERT_TRUE(WaitForCommentReports(10000));
    const std::vector<nettest::TestRequest> requests = Arrived(*server, 1);
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].body, kElevenBody);
}

TEST_F(CommentReport, TheCommentIsEncodedByteByByte)
{
    const struct
    {
        const char* comment;
        const char* encoded;
    } cases[] = {
        {"a b", "a%20b"},
        {"keep!-._~AZaz09", "keep!-._~AZaz09"},
        {"x&report=SPAM=1+2", "x%26report%3DSPAM%3D1%2B2"},
        {"line\r\nnext/?#", "line%0D%0Anext%2F%3F%23"},
        {"\xC3\xA9t\xC3\xA9", "%C3%A9t%C3%A9"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(MakeCommentReportBody(c.comment),
                  std::string("software=Klangor&version=24.62&report=COMMENT"
                              "&text=COMMENT-") +
                      c.encoded + "&language=en&platform=Mac&usage=000102")
            << c.comment;
}

TEST_F(CommentReport, AnUnreachableHostDropsTheReport)
{
    // A port nobody listens on: the connection fails at once.
    int probe = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(probe, reinterpret_cast<sockaddr*>(&a), sizeof a);
    socklen_t n = sizeof a;
    getsockname(probe, reinterpret_cast<sockaddr*>(&a), &n);
    close(probe);
    Set("Servers", "ReportHost", ("127.0.0.1:" + std::to_string(ntohs(a.sin_port))).c_str());
    EXPECT_FALSE(SendCommentReport("a comment long enough"));
}

} // namespace
