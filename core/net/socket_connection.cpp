#include "core/net/socket_connection.h"

#include "core/threads/task_context.h"
#include "platform/net/tls_client.h"

#include <arpa/inet.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>

namespace {

bool Cancelled(LTaskContext* ctx)
{
    return ctx && ctx->IsCancelled();
}

uint64_t NowMs()
{
    using namespace std::chrono;
    return uint64_t(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

void SetPeerName(LSocketConnection* c, const char* host)
{
    size_t n = std::strlen(host);
    if (n > 259)
        n = 259;
    std::memcpy(c->peerName, host, n);
    c->peerName[n] = 0;
}

// Waits for the direction TLS asked for, in one slice.
int PollForTls(int fd, platform::TlsStatus status)
{
    pollfd p{fd, short(status == platform::TlsStatus::WantWrite ? POLLOUT : POLLIN), 0};
    int r;
    do {
        r = poll(&p, 1, int(kNetSliceMs));
    } while (r < 0 && errno == EINTR);
    return r;
}

bool TimeLeft(uint64_t start, uint32_t timeoutMs)
{
    return timeoutMs == kWaitForever || NowMs() - start <= timeoutMs;
}

} // namespace

void LSocketConnection::Reset()
{
    if (tls) {
        platform::TlsShutdown(tls);
        platform::TlsDestroy(tls);
        tls = nullptr;
    }
    CloseSocket(&fd);
    peerName[0] = 0;
}

int LSocketConnection::ConnectAddress(LTaskContext* ctx, const char* host, const sockaddr_in& address,
                                      uint32_t timeoutMs)
{
    Reset();
    SetPeerName(this, host);
    int result = ConnectSocketAddress(ctx, &fd, address, timeoutMs, false);
    if (result != kNetDone)
        Reset();
    return result;
}

int LSocketConnection::ConnectResolved(LTaskContext* ctx, const char* host, const LHostAddressList& list,
                                       uint16_t port, uint32_t timeoutMs)
{
    if (fd < 0)
        SetPeerName(this, host);
    if (list.count == 0)
        return kNetFailed;
    for (uint64_t i = 0; i < list.count; ++i) {
        if (Cancelled(ctx))
            return kNetCancelled;
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(port);
        address.sin_addr.s_addr = list.addresses[i];
        int result = ConnectAddress(ctx, host, address, timeoutMs);
        if (result != kNetFailed)
            return result;
    }
    return kNetFailed;
}

int LSocketConnection::Connect(LTaskContext* ctx, const char* hostPort, uint32_t timeoutMs)
{
    char host[260];
    uint16_t port = SplitHostPort(hostPort, host, 443);
    if (fd < 0)
        SetPeerName(this, host);
    LHostAddressList list;
    ResolveHostAddresses(&list, host);
    int result = ConnectResolved(ctx, host, list, port, timeoutMs);
    if (result != kNetDone)
        return result;
    return StartTls(ctx, timeoutMs);
}

int LSocketConnection::StartTls(LTaskContext* ctx, uint32_t timeoutMs)
{
    if (fd < 0 || tls)
        return kNetFailed;
    if (timeoutMs == kWaitForever || timeoutMs > kTlsHandshakeLimitMs)
        timeoutMs = kTlsHandshakeLimitMs;
    tls = platform::TlsCreateClient(fd, peerName);
    if (!tls)
        return kNetFailed;
    uint64_t start = NowMs();
    for (;;) {
        platform::TlsStatus status = platform::TlsHandshake(tls);
        if (status == platform::TlsStatus::Ok)
            return kNetDone;
        if (status != platform::TlsStatus::WantRead && status != platform::TlsStatus::WantWrite)
            return kNetFailed;
        // Wait for the peer instead of spinning, one slice at a time.
        if (PollForTls(fd, status) < 0)
            return kNetFailed;
        if (Cancelled(ctx))
            return kNetCancelled;
        if (!TimeLeft(start, timeoutMs))
            return kNetFailed;
    }
}

platform::TlsVerifyFailure LSocketConnection::VerifyFailure() const
{
    return tls ? platform::TlsLastVerifyFailure(tls) : platform::TlsVerifyFailure::None;
}

size_t LSocketConnection::Available()
{
    if (tls) {
        if (!platform::TlsIsConnected(tls))
            return 0;
        size_t pending = platform::TlsPending(tls);
        if (pending)
            return pending;
    }
    int queued = 0;
    if (fd < 0 || ioctl(fd, FIONREAD, &queued) != 0 || queued < 0)
        return 0;
    return size_t(queued);
}

bool LSocketConnection::IsSessionConnected() const
{
    return tls ? platform::TlsIsConnected(tls) : fd >= 0;
}

bool LSocketConnection::PeerHasClosed()
{
    if (tls)
        return platform::TlsPeerClosed(tls) || IsPeerClosed(fd);
    return IsPeerClosed(fd);
}

bool IsPeerClosed(const LSocketConnection& connection)
{
    return IsPeerClosed(connection.fd);
}

int LSocketConnection::WaitReadable(LTaskContext* ctx, uint32_t timeoutMs)
{
    if (fd < 0)
        return kNetFailed;
    if (tls && platform::TlsPending(tls))
        return kNetDone;
    return WaitReadablePlain(ctx, fd, timeoutMs);
}

int LSocketConnection::Receive(LTaskContext* ctx, void* buffer, size_t n, size_t* count, uint32_t timeoutMs)
{
    *count = 0;
    if (n == 0)
        return kNetDone;
    if (!tls)
        return ReceivePlain(ctx, fd, buffer, n, count, timeoutMs);
    // A record sent a byte at a time shares the one wait.
    const LNetDeadline deadline = LNetDeadline::In(timeoutMs);
    for (uint32_t left = timeoutMs, round = 0;; left = deadline.LeftMs(), ++round) {
        if (left == 0 && round)
            return kNetFailed;
        int result = WaitReadable(ctx, left);
        if (result != kNetDone)
            return result;
        platform::TlsStatus status;
        size_t got = platform::TlsRead(tls, buffer, n, &status);
        if (got) {
            *count = got;
            return kNetDone;
        }
        // A partial record, or a renegotiation step: wait for more.
        if (status == platform::TlsStatus::WantRead)
            continue;
        if (status == platform::TlsStatus::WantWrite) {
            int w = WaitWritablePlain(ctx, fd, left);
            if (w != kNetDone)
                return w;
            continue;
        }
        return kNetFailed;
    }
}

int LSocketConnection::ReceiveExact(LTaskContext* ctx, void* buffer, size_t n, size_t* total,
                                    uint32_t timeoutMs)
{
    *total = 0;
    char* at = static_cast<char*>(buffer);
    while (*total < n) {
        size_t count = 0;
        int result = Receive(ctx, at + *total, n - *total, &count, timeoutMs);
        if (result != kNetDone)
            return result;
        *total += count;
    }
    return kNetDone;
}

int LSocketConnection::ReceiveAll(LTaskContext* ctx, void* buffer, size_t n, uint32_t timeoutMs)
{
    size_t total = 0;
    return ReceiveExact(ctx, buffer, n, &total, timeoutMs);
}

int LSocketConnection::SendAll(LTaskContext* ctx, const void* bytes, size_t length, uint32_t timeoutMs)
{
    if (!tls)
        return SendAllPlain(ctx, fd, bytes, length, timeoutMs);
    if (Cancelled(ctx))
        return kNetCancelled;
    const char* at = static_cast<const char*>(bytes);
    uint64_t start = NowMs();
    while (length) {
        platform::TlsStatus status;
        size_t sent = platform::TlsWrite(tls, at, length, &status);
        if (sent) {
            at += sent;
            length -= sent;
            continue;
        }
        if (status != platform::TlsStatus::WantRead && status != platform::TlsStatus::WantWrite)
            return kNetFailed;
        if (PollForTls(fd, status) < 0)
            return kNetFailed;
        if (!TimeLeft(start, timeoutMs))
            return kNetFailed;
        if (Cancelled(ctx))
            return kNetCancelled;
    }
    return kNetDone;
}

int LSocketConnection::ReadLinePiece(LTaskContext* ctx, char buffer[kLinePieceSize], size_t* count,
                                     uint32_t timeoutMs)
{
    *count = 0;
    if (!tls)
        return ReadLinePiecePlain(ctx, fd, buffer, count, timeoutMs);
    const LNetDeadline deadline = LNetDeadline::In(timeoutMs);
    for (uint32_t left = timeoutMs, round = 0;; left = deadline.LeftMs(), ++round) {
        if (left == 0 && round)
            return kNetFailed;
        int result = WaitReadable(ctx, left);
        if (result != kNetDone)
            return result;
        platform::TlsStatus status;
        size_t got = platform::TlsPeek(tls, buffer, kLinePieceSize, &status);
        if (!got) {
            if (status == platform::TlsStatus::WantRead)
                continue;
            if (status == platform::TlsStatus::WantWrite) {
                int w = WaitWritablePlain(ctx, fd, left);
                if (w != kNetDone)
                    return w;
                continue;
            }
            return kNetFailed;
        }
        const void* lf = std::memchr(buffer, '\n', got);
        size_t take = lf ? size_t(static_cast<const char*>(lf) - buffer) + 1 : got;
        size_t consumed = platform::TlsRead(tls, buffer, take, &status);
        if (!consumed)
            return kNetFailed;
        *count = consumed;
        return kNetDone;
    }
}

namespace {

class ConnectionLineSource : public LLinePieceSource
{
public:
    explicit ConnectionLineSource(LSocketConnection* c) : c_(c) {}
    int ReadPiece(LTaskContext* ctx, char buffer[kLinePieceSize], size_t* count, uint32_t timeoutMs) override
    {
        return c_->ReadLinePiece(ctx, buffer, count, timeoutMs);
    }
    bool PeerClosed() override { return c_->PeerHasClosed(); }

private:
    LSocketConnection* c_;
};

} // namespace

int LSocketConnection::ReadLineBounded(LTaskContext* ctx, char* data, size_t capacity, size_t* length,
                                       uint32_t timeoutMs)
{
    *length = 0;
    ConnectionLineSource source(this);
    return ReadBoundedLine(ctx, &source, timeoutMs, kMaxLineLength, [&](const char* bytes, size_t n) {
        size_t take = std::min(n, capacity - *length);
        std::memcpy(data + *length, bytes, take);
        *length += take;
        return true;
    });
}

int LSocketConnection::ReadLine(LTaskContext* ctx, LStringLongTemplate<char>* line, uint32_t timeoutMs,
                                uint64_t maxLength)
{
    line->Clear();
    ConnectionLineSource source(this);
    return ReadBoundedLine(ctx, &source, timeoutMs, maxLength,
                           [&](const char* bytes, size_t n) { return line->AppendBytesLimited(bytes, n); });
}
