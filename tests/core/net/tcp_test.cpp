/*
 * Checks the plain TCP layer from address text up to whole lines. The first tests split URLs and
 * host names without a network; the later ones connect over loopback, either to a scripted server
 * or to bare listening sockets that never accept. Task contexts that cancel after a set number of
 * questions show that long waits are cut into slices. The last group races several addresses, one
 * live, one hanging and one refusing, and checks which one wins.
 */
#include "core/net/tcp.h"

#include "core/net/net_test_helper.h"
#include "core/net/socket_connection.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <string>
#include <vector>

namespace {

using nettest::TestPeer;
using nettest::TestRequest;
using nettest::TestServer;
using nettest::TestTaskContext;

TEST(NetAddressSplit, HostAndPath)
{
    struct Case
    {
        const char* url;
        const char* host;
        const char* path;
    };
    // The scheme is dropped, a port stays with the host, and the query stays with the path. An
    // address without a path gives an empty one, not "/".
    const Case cases[] = {
        {"https://example.org:8443/a/b?x=1&y=2", "example.org:8443", "/a/b?x=1&y=2"},
        {"example.org", "example.org", ""},
        {"http://h/", "h", "/"},
        {"//h/p", "h", "/p"},
    };
    for (const Case& c : cases) {
        char host[260];
        char path[1024];
        SplitHostAndPath(c.url, host, path, sizeof(path));
        EXPECT_STREQ(host, c.host) << c.url;
        EXPECT_STREQ(path, c.path) << c.url;
    }
}

TEST(NetAddressSplit, HostPortDefaultsAndCuts)
{
    char host[260];
    // The last argument is the port to use when the text names none; a port in the text wins, as
    // in the next call.
    EXPECT_EQ(SplitHostPort("example.org", host, 443), 443);
    EXPECT_STREQ(host, "example.org");
    EXPECT_EQ(SplitHostPort("127.0.0.1:8080", host, 80), 8080);
    EXPECT_STREQ(host, "127.0.0.1");
    // A long host is cut to 259 bytes, never overflowing the buffer.
    std::string longHost(400, 'h');
    SplitHostPort(longHost.c_str(), host, 80);
    EXPECT_EQ(std::strlen(host), 259u);
}

TEST(NetAddressSplit, SplitAtTokenWalksHeaderStyleText)
{
    const char* cursor = "https://host/x";
    char out[260];
    SplitAtToken(&cursor, "://", out);
    EXPECT_STREQ(out, "https");
    EXPECT_STREQ(cursor, "host/x");
    // The token does not occur again, so the whole rest is taken and the cursor ends on the
    // terminator. A loop can therefore stop when the cursor points at an empty string.
    SplitAtToken(&cursor, "://", out);
    EXPECT_STREQ(out, "host/x");
    EXPECT_STREQ(cursor, "");
}

TEST(NetAddressSplit, ParentUrl)
{
    struct Case
    {
        const char* address;
        const char* parent;
        bool result;
    };
    const Case cases[] = {
        {"http://h/dir/file", "http://h/dir", true},
        {"http://h/dir/", "http://h", true},
        {"http://h", "", true},
        {"http://", "", false},
    };
    for (const Case& c : cases) {
        char out[260];
        EXPECT_EQ(ParentUrl(out, c.address), c.result) << c.address;
        EXPECT_STREQ(out, c.parent) << c.address;
    }
}

TEST(NetAddressResolve, DottedAddressAndFailedLookup)
{
    LHostAddressList list;
    ResolveHostAddresses(&list, "127.0.0.1");
    ASSERT_EQ(list.count, 1u);
    // Addresses are kept in network byte order, ready for a sockaddr_in.
    EXPECT_EQ(list.addresses[0], htonl(INADDR_LOOPBACK));
    // The reserved .invalid domain never resolves, so no connect is tried.
    ResolveHostAddresses(&list, "no-such-host.invalid");
    // The list still held one address from the lookup before, so a failed lookup has to reset the
    // count.
    EXPECT_EQ(list.count, 0u);
    TestTaskContext ctx;
    int fd = -1;
    EXPECT_EQ(ConnectTcp(&ctx, &fd, "no-such-host.invalid:80", 1000), kNetFailed);
    EXPECT_EQ(fd, -1);
}

// A listening socket that never accepts, for connect and receive tests.
struct Listener
{
    // The kernel completes connects up to the backlog without an accept, so a client gets an
    // established connection on which nobody reads or writes.
    Listener()
    {
        fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address));
        listen(fd, 4);
        socklen_t length = sizeof(address);
        getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
        port = ntohs(address.sin_port);
    }
    ~Listener() { close(fd); }
    std::string HostPort() const { return "127.0.0.1:" + std::to_string(port); }
    int fd;
    uint16_t port;
};

TEST(NetTcpConnect, RefusedPortFailsAndLeavesNoSocket)
{
    // Bound but not listening: connects are refused, and the port stays ours so
    // a server of another test running in parallel cannot take it meanwhile.
    int bound = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    ASSERT_GE(bound, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // The port left at 0 makes the kernel choose one, which getsockname reads back below.
    ASSERT_EQ(bind(bound, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
    socklen_t length = sizeof(address);
    ASSERT_EQ(getsockname(bound, reinterpret_cast<sockaddr*>(&address), &length), 0);
    uint16_t port = ntohs(address.sin_port);
    TestTaskContext ctx;
    int fd = -1;
    EXPECT_EQ(ConnectTcp(&ctx, &fd, ("127.0.0.1:" + std::to_string(port)).c_str(), 2000), kNetFailed);
    EXPECT_EQ(fd, -1);
    close(bound);
}

TEST(NetTcpConnect, AlreadyCancelledClosesOldSocket)
{
    Listener listener;
    TestTaskContext ctx;
    int fd = -1;
    ASSERT_EQ(ConnectTcp(&ctx, &fd, listener.HostPort().c_str(), 2000), kNetDone);
    ASSERT_GE(fd, 0);
    ctx.cancel = true;
    // fd still holds the socket of the first connect. The cancelled call must not leave that old
    // number behind, so -1 is expected rather than an unchanged value.
    EXPECT_EQ(ConnectTcp(&ctx, &fd, listener.HostPort().c_str(), 2000), kNetCancelled);
    EXPECT_EQ(fd, -1);
}

TEST(NetTcpReceive, WaitTimesOutThenCancelWithinASlice)
{
    Listener listener;
    TestTaskContext ctx;
    int fd = -1;
    ASSERT_EQ(ConnectTcp(&ctx, &fd, listener.HostPort().c_str(), 2000), kNetDone);
    char buffer[8];
    // Starts at 9 so that the zero checked below proves that the call wrote it.
    size_t count = 9;
    // Nobody writes: a short time-out fails, and the count says nothing arrived.
    EXPECT_EQ(ReceivePlain(&ctx, fd, buffer, sizeof(buffer), &count, 300), kNetFailed);
    EXPECT_EQ(count, 0u);
    // Stop after the third question: a forever wait still ends, in slices.
    ctx.tests = 0;
    ctx.cancelAfterTests = 3;
    auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(WaitReadablePlain(&ctx, fd, kWaitForever), kNetCancelled);
    auto elapsed = std::chrono::steady_clock::now() - start;
    EXPECT_LT(elapsed, std::chrono::seconds(5));
    // Exactly three: the wait has to end at the first yes, without asking again.
    EXPECT_EQ(ctx.tests.load(), 3);
    CloseSocket(&fd);
}

TEST(NetTcpLines, LongLineArrivesInPiecesAndBodyStaysInSocket)
{
    const std::string line(100, 'x');
    TestServer server(
        [&](TestPeer& peer, const TestRequest&) { peer.Write(line + "\r\nshort\nrest-of-body"); });
    TestTaskContext ctx;
    int fd = -1;
    ASSERT_EQ(ConnectTcp(&ctx, &fd, server.HostPort().c_str(), 2000), kNetDone);
    const char request[] = "GET / HTTP/1.0\r\n\r\n";
    // The size less one leaves out the string's terminator. The server's handler runs only once
    // the empty line of this request has arrived.
    ASSERT_EQ(SendAllPlain(&ctx, fd, request, sizeof(request) - 1, 2000), kNetDone);

    // The pieces of one line: 48, 48, then the last 4 bytes and CR LF.
    LStringLongTemplate<char> got;
    ASSERT_EQ(ReadLineIntoString(&ctx, fd, &got, 2000), kNetDone);
    EXPECT_EQ(nettest::Str(got), line);
    char bounded[4];
    size_t length = 0;
    // "short" has five bytes and the buffer takes four, so the text is cut and comes without a
    // terminator; length says how much is valid. The lost "t" and the LF must still be consumed,
    // or the body read below would begin with them.
    ASSERT_EQ(ReadLineIntoBuffer(&ctx, fd, bounded, sizeof(bounded), &length, 2000), kNetDone);
    EXPECT_EQ(std::string(bounded, length), "shor");
    // The rest after the last LF was not consumed by the line reader.
    char body[64];
    size_t total = 0;
    EXPECT_EQ(ReceiveExactPlain(&ctx, fd, body, 12, &total, 2000), kNetDone);
    EXPECT_EQ(std::string(body, total), "rest-of-body");
    // The server closes: a partial line was nothing here, so the next read fails...
    EXPECT_EQ(ReadLineIntoString(&ctx, fd, &got, 2000), kNetFailed);
    // ...and the peer is seen as closed in order.
    EXPECT_TRUE(IsPeerClosed(fd));
    CloseSocket(&fd);
}

TEST(NetTcpLines, LineLongerThanTheLimitFails)
{
    struct Case
    {
        uint64_t length;
        bool bounded;
        int result;
    };
    // Both readers are tested on each side of the limit: a line of exactly kMaxLineLength passes
    // and one byte more fails. For the bounded reader the line's own length decides, not the 260
    // bytes of its buffer.
    const Case cases[] = {
        {kMaxLineLength, false, kNetDone},
        {kMaxLineLength + 1, false, kNetFailed},
        {kMaxLineLength, true, kNetDone},
        {kMaxLineLength + 1, true, kNetFailed},
    };
    for (const Case& c : cases) {
        const std::string line(c.length, 'h');
        TestServer server([&](TestPeer& peer, const TestRequest&) { peer.Write(line + "\r\n"); });
        TestTaskContext ctx;
        int fd = -1;
        ASSERT_EQ(ConnectTcp(&ctx, &fd, server.HostPort().c_str(), 2000), kNetDone);
        const char request[] = "GET / HTTP/1.0\r\n\r\n";
        ASSERT_EQ(SendAllPlain(&ctx, fd, request, sizeof(request) - 1, 2000), kNetDone);
        if (c.bounded) {
            char bounded[260];
            size_t length = 0;
            EXPECT_EQ(ReadLineIntoBuffer(&ctx, fd, bounded, sizeof(bounded), &length, 2000), c.result)
                << c.length;
        } else {
            LStringLongTemplate<char> got;
            EXPECT_EQ(ReadLineIntoString(&ctx, fd, &got, 2000), c.result) << c.length;
            // A line too long keeps what the limit allows.
            EXPECT_EQ(got.Length(), kMaxLineLength) << c.length;
        }
        CloseSocket(&fd);
    }
}

TEST(NetTcpLines, PeerClosingMidLineGivesThePartialLine)
{
    // The handler returns right after writing, which closes the connection, so the line ends with
    // the stream and not with an LF.
    TestServer server([&](TestPeer& peer, const TestRequest&) { peer.Write("partial"); });
    TestTaskContext ctx;
    int fd = -1;
    ASSERT_EQ(ConnectTcp(&ctx, &fd, server.HostPort().c_str(), 2000), kNetDone);
    const char request[] = "GET / HTTP/1.0\r\n\r\n";
    ASSERT_EQ(SendAllPlain(&ctx, fd, request, sizeof(request) - 1, 2000), kNetDone);
    LStringLongTemplate<char> got;
    EXPECT_EQ(ReadLineIntoString(&ctx, fd, &got, 2000), kNetDone);
    EXPECT_STREQ(got.Text(), "partial");
    CloseSocket(&fd);
}

// The wait of a line reader is the whole line's: a line cut by a pause, or
// trickled a byte at a time, fails at the wait (its rest may still come and
// would be taken for the next line); one cut by the peer's close is a line.
// All four readers, over real loopback connections.
TEST(NetTcpLines, TheWaitBoundsTheWholeLineAndAPauseFailsIt)
{
    enum Reader
    {
        kPlainString,
        kPlainBuffer,
        kConnectionString,
        kConnectionBuffer,
    };
    enum Peer
    {
        kPauseMidLine, // "Content-Length: 1", 3 s, "0\r\n"
        kTrickle,      // a byte every 300 ms
        kCloseMidLine, // "Content-Length: 1", then the close
    };
    struct Case
    {
        Reader reader;
        Peer peer;
        int result;
    };
    std::vector<Case> cases;
    // Four readers with three peers each give twelve cases, and the expected result depends on the
    // peer alone.
    for (Reader reader : {kPlainString, kPlainBuffer, kConnectionString, kConnectionBuffer}) {
        cases.push_back({reader, kPauseMidLine, kNetFailed});
        cases.push_back({reader, kTrickle, kNetFailed});
        cases.push_back({reader, kCloseMidLine, kNetDone});
    }
    // Two seconds lie below both slow peers. The pause lasts 3 s, and the trickled line of 20
    // bytes takes about 5.7 s although each gap is only 300 ms, so a wait that started again with
    // each byte would wrongly succeed.
    constexpr uint32_t kWaitMs = 2000;
    for (const Case& c : cases) {
        const std::string name = "reader " + std::to_string(c.reader) + ", peer " + std::to_string(c.peer);
        TestServer server([&](TestPeer& peer, const TestRequest&) {
            if (c.peer == kTrickle) {
                peer.Trickle("Content-Length: 10\r\n", 300);
                return;
            }
            peer.Write("Content-Length: 1");
            // Pause answers false once the server is stopping, so the rest is not written after
            // the client has given up, and the server's destructor need not wait out the 3 s.
            if (c.peer == kPauseMidLine && peer.Pause(3000))
                peer.Write("0\r\n\r\n");
        });
        TestTaskContext ctx;
        LSocketConnection connection;
        // The socket goes straight into the connection object, so the plain readers and the
        // connection's own readers work on the same kind of plain socket.
        ASSERT_EQ(ConnectTcp(&ctx, &connection.fd, server.HostPort().c_str(), 2000), kNetDone);
        const char request[] = "GET / HTTP/1.0\r\n\r\n";
        ASSERT_EQ(SendAllPlain(&ctx, connection.fd, request, sizeof(request) - 1, 2000), kNetDone);
        const auto start = std::chrono::steady_clock::now();
        LStringLongTemplate<char> line;
        char bounded[64];
        size_t length = 0;
        // Starts at a result that no case expects, so a reader missing from the switch would fail
        // the test.
        int result = kNetCancelled;
        switch (c.reader) {
        case kPlainString:
            result = ReadLineIntoString(&ctx, connection.fd, &line, kWaitMs);
            break;
        case kPlainBuffer:
            result = ReadLineIntoBuffer(&ctx, connection.fd, bounded, sizeof bounded, &length, kWaitMs);
            break;
        case kConnectionString:
            result = connection.ReadLine(&ctx, &line, kWaitMs);
            break;
        case kConnectionBuffer:
            result = connection.ReadLineBounded(&ctx, bounded, sizeof bounded, &length, kWaitMs);
            break;
        }
        const auto elapsed = std::chrono::steady_clock::now() - start;
        EXPECT_EQ(result, c.result) << name;
        // The limit is twice the wait, 4 s, which leaves room for a slow machine and is still
        // shorter than the trickled line.
        EXPECT_LT(elapsed, std::chrono::milliseconds(2 * kWaitMs)) << name;
        if (c.result == kNetDone) {
            const std::string got =
                c.reader == kPlainString || c.reader == kConnectionString ? nettest::Str(line)
                                                                           : std::string(bounded, length);
            // The CR LF never came in these cases, so the text must be complete without it.
            EXPECT_EQ(got, "Content-Length: 1") << name;
        }
    }
}

TEST(NetTcpPeerClosed, OpenConnectionWithoutDataIsNotClosed)
{
    Listener listener;
    TestTaskContext ctx;
    int fd = -1;
    ASSERT_EQ(ConnectTcp(&ctx, &fd, listener.HostPort().c_str(), 2000), kNetDone);
    EXPECT_FALSE(IsPeerClosed(fd));
    // An invalid descriptor has to answer false too, not count as closed.
    EXPECT_FALSE(IsPeerClosed(-1));
    CloseSocket(&fd);
}

TEST(NetTcpSend, CancelDuringLargeSendToStalledPeer)
{
    Listener listener; // accepts nothing, reads nothing: the send buffers fill up
    TestTaskContext ctx;
    int fd = -1;
    ASSERT_EQ(ConnectTcp(&ctx, &fd, listener.HostPort().c_str(), 2000), kNetDone);
    std::string big(64 << 20, 'z');
    // Once the buffers are full the send can only wait, and without a time limit the fourth
    // question is what ends it.
    ctx.cancelAfterTests = 4;
    EXPECT_EQ(SendAllPlain(&ctx, fd, big.data(), big.size(), kWaitForever), kNetCancelled);
    CloseSocket(&fd);
}

// Loopback listeners for the race: one that accepts, one whose queue is full
// (a connect to it stays pending), one that refuses.
class NetTcpRace : public ::testing::Test
{
protected:
    NetTcpRace()
    {
        live_ = Listen(16);
        // Linux still queues one connection at a backlog of 0, so the three connects below are
        // more than it can hold.
        full_ = Listen(0);
        // Fill the full listener's queue so that later connects hang.
        for (int k = 0; k < 3; ++k) {
            // Non-blocking, because a connect to a full queue stays pending and would hang the
            // constructor.
            int fd = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
            sockaddr_in a = Address(full_);
            connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
            fillers_.push_back(fd);
        }
        // Bound but never listening, so connects to its port are refused while no other socket can
        // take that port.
        refused_ = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a = Address(0);
        bind(refused_, reinterpret_cast<sockaddr*>(&a), sizeof a);
    }
    ~NetTcpRace() override
    {
        for (int fd : fillers_)
            close(fd);
        for (int fd : {live_, full_, refused_})
            close(fd);
    }
    static int Listen(int backlog)
    {
        int fd = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a = Address(0);
        bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
        listen(fd, backlog);
        return fd;
    }
    static sockaddr_in Address(int fd)
    {
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (fd >= 0) {
            // The kernel chose the port at bind, so it has to be asked for here.
            socklen_t len = sizeof a;
            getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
        }
        return a;
    }
    int live_ = -1, full_ = -1, refused_ = -1;
    std::vector<int> fillers_;
};

TEST_F(NetTcpRace, TheAddressThatAnswersWins)
{
    // winner is an index into the list as given. In the first case a hanging and a refusing
    // address come before the live one, and neither may keep index 2 from winning. In the last
    // case the live address is the seventh, at index 6, so it must not be tried.
    const struct
    {
        std::vector<int> listeners;
        int result;
        size_t winner;
    } cases[] = {
        {{full_, refused_, live_}, kNetDone, 2},
        {{live_}, kNetDone, 0},
        {{refused_, refused_}, kNetFailed, 0},
        {{}, kNetFailed, 0},
        // Only the first six take part.
        {{refused_, refused_, refused_, refused_, refused_, refused_, live_}, kNetFailed, 0},
    };
    for (const auto& c : cases) {
        std::vector<sockaddr_in> addresses;
        for (int fd : c.listeners)
            addresses.push_back(Address(fd));
        TestTaskContext ctx;
        int fd = -1;
        // 99 is no valid index in these lists, so a successful call has to overwrite it.
        size_t winner = 99;
        EXPECT_EQ(ConnectFirstOfAddresses(&ctx, &fd, addresses.data(), addresses.size(), 5000, &winner), c.result);
        if (c.result == kNetDone) {
            EXPECT_EQ(winner, c.winner);
            EXPECT_GE(fd, 0);
        } else {
            EXPECT_EQ(fd, -1);
        }
        CloseSocket(&fd);
    }
}

TEST_F(NetTcpRace, PendingConnectsEndAtTheLimitOrWhenCancelled)
{
    // The same full listener twice, so no attempt can succeed or be refused and the race stays
    // open until something else ends it.
    const sockaddr_in pending[] = {Address(full_), Address(full_)};
    TestTaskContext ctx;
    int fd = -1;
    size_t winner = 0;
    // Here the 300 ms limit ends the race and gives a failure. The second race below has no limit,
    // so the yes to its second question ends it, and the result has to say cancelled instead.
    EXPECT_EQ(ConnectFirstOfAddresses(&ctx, &fd, pending, 2, 300, &winner), kNetFailed);
    EXPECT_EQ(fd, -1);
    TestTaskContext cancelling;
    cancelling.cancelAfterTests = 2;
    EXPECT_EQ(ConnectFirstOfAddresses(&cancelling, &fd, pending, 2, kWaitForever, &winner), kNetCancelled);
    EXPECT_EQ(fd, -1);
}

} // namespace
