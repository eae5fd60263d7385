/*
 * Runs the socket connection class against a real loopback server, mostly over TLS. The fixture
 * writes a test authority's certificate to a temporary folder and registers it as extra trust
 * before a test connects. Each test then picks the certificate or server mode that differs in one
 * point and checks the result code, and for a refusal also the reason. The last test sends a plain
 * connection through the same send and line calls.
 */
#include "core/net/socket_connection.h"

#include "core/net/net_test_helper.h"
#include "platform/net/tls_client.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>

namespace {

using nettest::TempFolder;
using nettest::TestAuthority;
using nettest::TestPeer;
using nettest::TestRequest;
using nettest::TestServer;
using nettest::TestTaskContext;

// A test authority trusted for the fixture's lifetime, on top of the system store.
class TlsConnectionTest : public ::testing::Test
{
protected:
    TlsConnectionTest() : authority_("Klangor Test Authority")
    {
        platform::SetTlsExtraTrustFile(authority_.WritePem(folder_.path(), "ca.pem").c_str());
    }
    // The trust file is unregistered while it still exists, because folder_ is destroyed only
    // after this body.
    ~TlsConnectionTest() override { platform::SetTlsExtraTrustFile(nullptr); }

    static void Echo(TestPeer& peer, const TestRequest& request)
    {
        // The body repeats the request target, so the client can check that its own bytes arrived:
        // "/hello" comes back as six bytes.
        peer.Write("HTTP/1.0 200 OK\r\n\r\n" + request.target);
    }

    // Connects to the server under the given host name and sends one request line.
    int ConnectAndAsk(LSocketConnection* c, const TestServer& server, const std::string& host,
                      TestTaskContext* ctx)
    {
        int result = c->Connect(ctx, (host + ":" + std::to_string(server.port())).c_str(), 5000);
        if (result != kNetDone)
            return result;
        const std::string request = "GET /hello HTTP/1.0\r\n\r\n";
        return c->SendAll(ctx, request.data(), request.size(), 5000);
    }

    TempFolder folder_;
    TestAuthority authority_;
};

TEST_F(TlsConnectionTest, TrustedCertificateByNameAndByAddress)
{
    // The first round has to match the certificate's DNS entry, the second its IP entry. The
    // server frees its context, so each round makes a new one.
    for (const char* host : {"localhost", "127.0.0.1"}) {
        TestServer server(Echo, authority_.MakeServerContext("DNS:localhost,IP:127.0.0.1"));
        TestTaskContext ctx;
        LSocketConnection c;
        ASSERT_EQ(ConnectAndAsk(&c, server, host, &ctx), kNetDone) << host;
        EXPECT_STREQ(c.peerName, host);
        LStringLongTemplate<char> line;
        ASSERT_EQ(c.ReadLine(&ctx, &line, 5000), kNetDone);
        EXPECT_STREQ(line.Text(), "HTTP/1.0 200 OK");
        // This second line is the empty one that ends the head; the six bytes of the body must
        // still be there for ReceiveExact.
        ASSERT_EQ(c.ReadLine(&ctx, &line, 5000), kNetDone);
        EXPECT_STREQ(line.Text(), "");
        char body[6];
        size_t total = 0;
        ASSERT_EQ(c.ReceiveExact(&ctx, body, sizeof(body), &total, 5000), kNetDone);
        EXPECT_EQ(std::string(body, total), "/hello");
        // The peer closes once the buffered bytes are consumed.
        size_t count = 0;
        // The end of the stream is reported as a failure, and PeerHasClosed then says that it was
        // a close.
        EXPECT_EQ(c.Receive(&ctx, body, sizeof(body), &count, 5000), kNetFailed);
        EXPECT_TRUE(c.PeerHasClosed());
        c.Close();
        EXPECT_EQ(c.fd, -1);
        EXPECT_EQ(c.tls, nullptr);
    }
}

TEST_F(TlsConnectionTest, HostNameMismatchIsRefused)
{
    // The signer is trusted here, so the name alone is wrong and the reason has to be
    // NameMismatch, not Untrusted.
    TestServer server(Echo, authority_.MakeServerContext("DNS:other.example"));
    TestTaskContext ctx;
    LSocketConnection c;
    EXPECT_EQ(c.Connect(&ctx, ("localhost:" + std::to_string(server.port())).c_str(), 5000), kNetFailed);
    EXPECT_EQ(c.VerifyFailure(), platform::TlsVerifyFailure::NameMismatch);
    EXPECT_EQ(server.Requests().size(), 0u);
}

TEST_F(TlsConnectionTest, AddressMismatchIsRefused)
{
    TestServer server(Echo, authority_.MakeServerContext("DNS:localhost,IP:127.0.0.2"));
    TestTaskContext ctx;
    LSocketConnection c;
    EXPECT_EQ(c.Connect(&ctx, server.HostPort().c_str(), 5000), kNetFailed);
    EXPECT_EQ(c.VerifyFailure(), platform::TlsVerifyFailure::NameMismatch);
}

TEST_F(TlsConnectionTest, UntrustedAuthorityIsRefused)
{
    TestAuthority stranger("Someone Else");
    // Both names match, so the refusal can come only from the signer, which was never registered
    // as trusted.
    TestServer server(Echo, stranger.MakeServerContext("DNS:localhost,IP:127.0.0.1"));
    TestTaskContext ctx;
    LSocketConnection c;
    EXPECT_EQ(c.Connect(&ctx, ("localhost:" + std::to_string(server.port())).c_str(), 5000), kNetFailed);
    EXPECT_EQ(c.VerifyFailure(), platform::TlsVerifyFailure::Untrusted);
    EXPECT_EQ(server.Requests().size(), 0u);
}

TEST_F(TlsConnectionTest, StalledHandshakeTimesOutAndCanBeCancelled)
{
    TestServer server(Echo, authority_.MakeServerContext("DNS:localhost"), TestServer::kStallBeforeHandshake);
    TestTaskContext ctx;
    LSocketConnection c;
    auto start = std::chrono::steady_clock::now();
    // TCP connects at once but the hello is never answered, so the 600 ms have to cover the
    // handshake as well. The lower bound of 500 ms shows that the call really waited, and the
    // upper bound is loose for slow machines.
    EXPECT_EQ(c.Connect(&ctx, ("localhost:" + std::to_string(server.port())).c_str(), 600), kNetFailed);
    auto elapsed = std::chrono::steady_clock::now() - start;
    EXPECT_GE(elapsed, std::chrono::milliseconds(500));
    EXPECT_LT(elapsed, std::chrono::seconds(5));
    // The handshake waits in slices instead of spinning: a handful of questions, not thousands.
    EXPECT_LT(ctx.tests.load(), 20);

    LSocketConnection d;
    TestTaskContext cancelling;
    // With no time limit on the call, cancellation is what ends it: the third question is the
    // first one answered with yes.
    cancelling.cancelAfterTests = 3;
    EXPECT_EQ(d.Connect(&cancelling, ("localhost:" + std::to_string(server.port())).c_str(), kWaitForever),
              kNetCancelled);
}

TEST_F(TlsConnectionTest, PlainConnectionUsesTheSameCalls)
{
    TestServer server(Echo);
    TestTaskContext ctx;
    LSocketConnection c;
    LHostAddressList list;
    ResolveHostAddresses(&list, "127.0.0.1");
    // The caller resolves the address beforehand and passes the list in, so the port is given
    // apart from the host.
    ASSERT_EQ(c.ConnectResolved(&ctx, "127.0.0.1", list, server.port(), 5000), kNetDone);
    EXPECT_FALSE(c.IsTls());
    const std::string request = "GET /plain HTTP/1.0\r\n\r\n";
    ASSERT_EQ(c.SendAll(&ctx, request.data(), request.size(), 5000), kNetDone);
    char line[64];
    size_t length = 0;
    ASSERT_EQ(c.ReadLineBounded(&ctx, line, sizeof(line), &length, 5000), kNetDone);
    EXPECT_EQ(std::string(line, length), "HTTP/1.0 200 OK");
}

} // namespace
