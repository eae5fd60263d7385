#include "core/net/tcp.h"

#include "core/threads/task_context.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>

namespace {

constexpr int kSendBufferBytes = 262144;
constexpr int kReceiveBufferBytes = 524288;

// Counts down a time-out one empty slice at a time; "forever" never runs out.
class SliceBudget
{
public:
    SliceBudget(uint32_t timeoutMs, uint32_t extraMs)
        : forever_(timeoutMs == kWaitForever), remaining_(uint64_t(timeoutMs) + extraMs)
    {
    }
    // False once less than one slice (plus a millisecond) is left.
    bool Spend()
    {
        if (forever_)
            return true;
        if (remaining_ < kNetSliceMs + 1)
            return false;
        remaining_ -= kNetSliceMs;
        return true;
    }

private:
    bool forever_;
    uint64_t remaining_;
};

bool Cancelled(LTaskContext* ctx)
{
    return ctx && ctx->IsCancelled();
}

int PollOnce(int fd, short events, short* revents)
{
    pollfd p{fd, events, 0};
    int r;
    do {
        r = poll(&p, 1, int(kNetSliceMs));
    } while (r < 0 && errno == EINTR);
    *revents = p.revents;
    return r;
}

void CopyCut(char out[260], const char* from, size_t length)
{
    if (length > 259)
        length = 259;
    std::memcpy(out, from, length);
    out[length] = 0;
}

uint64_t SteadyNowMs()
{
    using namespace std::chrono;
    return uint64_t(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

} // namespace

LNetDeadline LNetDeadline::In(uint32_t ms)
{
    LNetDeadline deadline;
    if (ms != kWaitForever)
        deadline.atMs = SteadyNowMs() + ms;
    return deadline;
}

uint32_t LNetDeadline::LeftMs() const
{
    if (atMs == UINT64_MAX)
        return kWaitForever;
    uint64_t now = SteadyNowMs();
    if (now >= atMs)
        return 0;
    return uint32_t(std::min<uint64_t>(atMs - now, kWaitForever - 1));
}

void LNetDeadline::Extend(uint64_t ms)
{
    if (atMs != UINT64_MAX)
        atMs = ms >= UINT64_MAX - atMs ? UINT64_MAX - 1 : atMs + ms;
}

void CloseSocket(int* fd)
{
    if (*fd >= 0)
        close(*fd);
    *fd = -1;
}

void SplitHostAndPath(const char* url, char host[260], char* path, size_t pathCapacity)
{
    size_t hostStart = 0;
    size_t i = 0;
    if (pathCapacity)
        path[0] = 0;
    while (url[i]) {
        if (url[i] == '/' && url[i + 1] == '/') {
            i += 2;
            hostStart = i;
            continue;
        }
        if (url[i] == '/') {
            if (pathCapacity) {
                size_t n = std::strlen(url + i);
                if (n > pathCapacity - 1)
                    n = pathCapacity - 1;
                std::memcpy(path, url + i, n);
                path[n] = 0;
            }
            break;
        }
        ++i;
    }
    CopyCut(host, url + hostStart, i - hostStart);
}

uint16_t SplitHostPort(const char* text, char host[260], uint16_t defaultPort)
{
    CopyCut(host, text, std::strlen(text));
    char* colon = std::strchr(host, ':');
    if (!colon)
        return defaultPort;
    *colon = 0;
    return uint16_t(std::atoi(colon + 1));
}

void ResolveHostAddresses(LHostAddressList* list, const char* host)
{
    list->count = 0;
    in_addr numeric;
    if (inet_pton(AF_INET, host, &numeric) == 1) {
        list->addresses[list->count++] = numeric.s_addr;
        return;
    }
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    if (getaddrinfo(host, nullptr, &hints, &found) != 0)
        return;
    for (addrinfo* a = found; a && list->count < LHostAddressList::kMaxAddresses; a = a->ai_next) {
        uint32_t address = reinterpret_cast<const sockaddr_in*>(a->ai_addr)->sin_addr.s_addr;
        bool seen = false;
        for (uint64_t k = 0; k < list->count; ++k)
            seen = seen || list->addresses[k] == address;
        if (!seen)
            list->addresses[list->count++] = address;
    }
    freeaddrinfo(found);
}

void SplitAtToken(const char** cursor, const char* token, char out[260])
{
    const char* at = std::strstr(*cursor, token);
    if (at) {
        CopyCut(out, *cursor, size_t(at - *cursor));
        *cursor = at + std::strlen(token);
    } else {
        size_t n = std::strlen(*cursor);
        CopyCut(out, *cursor, n);
        *cursor += n;
    }
}

bool ParentUrl(char out[260], const char* address)
{
    CopyCut(out, address, std::strlen(address));
    size_t n = std::strlen(out);
    if (n >= 2 && out[n - 1] == '/' && out[n - 2] == '/') {
        out[0] = 0;
        return false;
    }
    if (n && out[n - 1] == '/')
        out[--n] = 0;
    char* slash = std::strrchr(out, '/');
    if (!slash)
        return true;
    if (slash > out && slash[-1] == '/')
        out[0] = 0;
    else
        *slash = 0;
    return true;
}

int ConnectSocketAddress(LTaskContext* ctx, int* fd, const sockaddr_in& address, uint32_t timeoutMs,
                         bool setReceiveBuffer)
{
    CloseSocket(fd);
    if (Cancelled(ctx))
        return kNetCancelled;
    if (address.sin_addr.s_addr == INADDR_BROADCAST)
        return kNetFailed;
    int s = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (s < 0)
        return kNetFailed;
    int size = kSendBufferBytes;
    setsockopt(s, SOL_SOCKET, SO_SNDBUF, &size, sizeof(size));
    if (setReceiveBuffer) {
        size = kReceiveBufferBytes;
        setsockopt(s, SOL_SOCKET, SO_RCVBUF, &size, sizeof(size));
    }
    // Linux has no SO_NOSIGPIPE: every send passes MSG_NOSIGNAL instead.
    *fd = s;
    if (connect(s, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) == 0)
        return kNetDone;
    if (errno != EINPROGRESS) {
        CloseSocket(fd);
        return kNetFailed;
    }
    SliceBudget budget(timeoutMs, kNetSliceMs);
    for (;;) {
        short revents = 0;
        int r = PollOnce(s, POLLOUT, &revents);
        if (r < 0)
            break;
        if (r > 0) {
            int error = 0;
            socklen_t length = sizeof(error);
            if (revents == POLLOUT && getsockopt(s, SOL_SOCKET, SO_ERROR, &error, &length) == 0 && error == 0)
                return kNetDone;
            break;
        }
        if (Cancelled(ctx)) {
            CloseSocket(fd);
            return kNetCancelled;
        }
        if (!budget.Spend())
            break;
    }
    CloseSocket(fd);
    return kNetFailed;
}

int ConnectAddressPlain(LTaskContext* ctx, int* fd, const sockaddr_in& address, uint32_t timeoutMs)
{
    return ConnectSocketAddress(ctx, fd, address, timeoutMs, true);
}

int ConnectFirstOfAddresses(LTaskContext* ctx, int* fd, const sockaddr_in* addresses, size_t count,
                            uint32_t timeoutMs, size_t* winner)
{
    CloseSocket(fd);
    count = std::min<size_t>(count, LHostAddressList::kMaxAddresses);
    pollfd racing[LHostAddressList::kMaxAddresses];
    size_t index[LHostAddressList::kMaxAddresses];
    size_t n = 0;
    auto closeAllBut = [&](size_t keep) {
        for (size_t k = 0; k < n; ++k)
            if (k != keep)
                close(racing[k].fd);
    };
    for (size_t i = 0; i < count; ++i) {
        if (addresses[i].sin_addr.s_addr == INADDR_BROADCAST)
            continue;
        int s = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        if (s < 0)
            continue;
        if (connect(s, reinterpret_cast<const sockaddr*>(&addresses[i]), sizeof(addresses[i])) == 0) {
            closeAllBut(n);
            *fd = s;
            *winner = i;
            return kNetDone;
        }
        if (errno != EINPROGRESS) {
            close(s);
            continue;
        }
        racing[n] = pollfd{s, POLLOUT, 0};
        index[n++] = i;
    }
    const auto start = std::chrono::steady_clock::now();
    while (n > 0) {
        if (Cancelled(ctx)) {
            closeAllBut(n);
            return kNetCancelled;
        }
        uint64_t elapsed = uint64_t(std::chrono::duration_cast<std::chrono::milliseconds>(
                                        std::chrono::steady_clock::now() - start)
                                        .count());
        if (timeoutMs != kWaitForever && elapsed >= timeoutMs)
            break;
        uint64_t wait = kNetSliceMs;
        if (timeoutMs != kWaitForever)
            wait = std::min<uint64_t>(wait, timeoutMs - elapsed);
        for (size_t k = 0; k < n; ++k)
            racing[k].revents = 0;
        int r = poll(racing, nfds_t(n), int(wait));
        if (r < 0 && errno != EINTR)
            break;
        for (size_t k = 0; r > 0 && k < n;) {
            if (racing[k].revents == 0) {
                ++k;
                continue;
            }
            int error = 0;
            socklen_t length = sizeof(error);
            if (getsockopt(racing[k].fd, SOL_SOCKET, SO_ERROR, &error, &length) == 0 && error == 0 &&
                !(racing[k].revents & (POLLERR | POLLHUP))) {
                closeAllBut(k);
                *fd = racing[k].fd;
                *winner = index[k];
                return kNetDone;
            }
            close(racing[k].fd);
            racing[k] = racing[n - 1];
            index[k] = index[n - 1];
            --n;
        }
    }
    closeAllBut(n);
    return kNetFailed;
}

int ConnectTcp(LTaskContext* ctx, int* fd, const char* hostPort, uint32_t timeoutMs)
{
    char host[260];
    uint16_t port = SplitHostPort(hostPort, host, 80);
    LHostAddressList list;
    ResolveHostAddresses(&list, host);
    for (uint64_t i = 0; i < list.count; ++i) {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(port);
        address.sin_addr.s_addr = list.addresses[i];
        int result = ConnectAddressPlain(ctx, fd, address, timeoutMs);
        if (result != kNetFailed)
            return result;
    }
    return kNetFailed;
}

int SendAllPlain(LTaskContext* ctx, int fd, const void* bytes, size_t length, uint32_t timeoutMs)
{
    if (Cancelled(ctx))
        return kNetCancelled;
    const char* at = static_cast<const char*>(bytes);
    SliceBudget budget(timeoutMs, 0);
    for (;;) {
        if (length == 0)
            return kNetDone;
        ssize_t n = send(fd, at, length, MSG_NOSIGNAL);
        if (n > 0) {
            at += n;
            length -= size_t(n);
            if (length == 0)
                return kNetDone;
        } else if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) {
            return kNetFailed;
        }
        short revents = 0;
        int r = PollOnce(fd, POLLOUT, &revents);
        if (r < 0)
            return kNetFailed;
        if (r == 0 && !budget.Spend())
            return kNetFailed;
        if (Cancelled(ctx))
            return kNetCancelled;
    }
}

int WaitReadablePlain(LTaskContext* ctx, int fd, uint32_t timeoutMs)
{
    if (Cancelled(ctx))
        return kNetCancelled;
    SliceBudget budget(timeoutMs, kNetSliceMs);
    for (;;) {
        if (fd < 0)
            return kNetFailed;
        short revents = 0;
        // Input, hang-up or a poll error: the following recv decides.
        if (PollOnce(fd, POLLIN, &revents) != 0)
            return kNetDone;
        if (!budget.Spend())
            return kNetFailed;
        if (Cancelled(ctx))
            return kNetCancelled;
    }
}

int WaitWritablePlain(LTaskContext* ctx, int fd, uint32_t timeoutMs)
{
    if (Cancelled(ctx))
        return kNetCancelled;
    SliceBudget budget(timeoutMs, kNetSliceMs);
    for (;;) {
        if (fd < 0)
            return kNetFailed;
        short revents = 0;
        if (PollOnce(fd, POLLOUT, &revents) != 0)
            return kNetDone;
        if (!budget.Spend())
            return kNetFailed;
        if (Cancelled(ctx))
            return kNetCancelled;
    }
}

int ReceivePlain(LTaskContext* ctx, int fd, void* buffer, size_t n, size_t* count, uint32_t timeoutMs)
{
    *count = 0;
    if (n == 0)
        return kNetDone;
    for (;;) {
        int result = WaitReadablePlain(ctx, fd, timeoutMs);
        if (result != kNetDone)
            return result;
        ssize_t got = recv(fd, buffer, n, 0);
        if (got > 0) {
            *count = size_t(got);
            return kNetDone;
        }
        // A wake-up without data (another reader, a signal) waits again.
        if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR))
            continue;
        return kNetFailed;
    }
}

int ReceiveExactPlain(LTaskContext* ctx, int fd, void* buffer, size_t n, size_t* total, uint32_t timeoutMs)
{
    *total = 0;
    char* at = static_cast<char*>(buffer);
    while (*total < n) {
        size_t count = 0;
        int result = ReceivePlain(ctx, fd, at + *total, n - *total, &count, timeoutMs);
        if (result != kNetDone)
            return result;
        *total += count;
    }
    return kNetDone;
}

int ReadLinePiecePlain(LTaskContext* ctx, int fd, char buffer[kLinePieceSize], size_t* count,
                       uint32_t timeoutMs)
{
    *count = 0;
    for (;;) {
        int result = WaitReadablePlain(ctx, fd, timeoutMs);
        if (result != kNetDone)
            return result;
        ssize_t got = recv(fd, buffer, kLinePieceSize, MSG_PEEK);
        if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR))
            continue;
        if (got <= 0)
            return kNetFailed;
        const void* lf = std::memchr(buffer, '\n', size_t(got));
        size_t take = lf ? size_t(static_cast<const char*>(lf) - buffer) + 1 : size_t(got);
        ssize_t consumed = recv(fd, buffer, take, 0);
        if (consumed <= 0)
            return kNetFailed;
        *count = size_t(consumed);
        return kNetDone;
    }
}

namespace {

// Drops a final LF, then a CR that is now last; answers whether the piece ended the line.
bool TrimPiece(const char* piece, size_t* count)
{
    bool ended = *count && piece[*count - 1] == '\n';
    if (ended)
        --*count;
    if (*count && piece[*count - 1] == '\r')
        --*count;
    return ended;
}

class PlainLineSource : public LLinePieceSource
{
public:
    explicit PlainLineSource(int fd) : fd_(fd) {}
    int ReadPiece(LTaskContext* ctx, char buffer[kLinePieceSize], size_t* count, uint32_t timeoutMs) override
    {
        return ReadLinePiecePlain(ctx, fd_, buffer, count, timeoutMs);
    }
    bool PeerClosed() override { return IsPeerClosed(fd_); }

private:
    int fd_;
};

} // namespace

int ReadBoundedLine(LTaskContext* ctx, LLinePieceSource* source, uint32_t timeoutMs, uint64_t maxLength,
                    const std::function<bool(const char* bytes, size_t n)>& put)
{
    bool first = true;
    uint64_t seen = 0;
    const LNetDeadline deadline = LNetDeadline::In(timeoutMs);
    for (;;) {
        char piece[kLinePieceSize];
        size_t count = 0;
        uint32_t left = first ? timeoutMs : deadline.LeftMs();
        if (left == 0)
            return kNetFailed;
        int result = source->ReadPiece(ctx, piece, &count, left);
        if (result == kNetCancelled)
            return result;
        if (result != kNetDone)
            return !first && source->PeerClosed() ? kNetDone : kNetFailed;
        first = false;
        bool ended = TrimPiece(piece, &count);
        // Past the limit the line keeps its first maxLength bytes, so a caller
        // can tell a line too long from a read that found nothing.
        uint64_t room = maxLength - seen;
        bool tooLong = count > room;
        size_t take = tooLong ? size_t(room) : count;
        if (!put(piece, take) || tooLong)
            return kNetFailed;
        seen += take;
        if (ended)
            return kNetDone;
    }
}

int ReadLineIntoBuffer(LTaskContext* ctx, int fd, char* data, size_t capacity, size_t* length,
                       uint32_t timeoutMs)
{
    *length = 0;
    PlainLineSource source(fd);
    return ReadBoundedLine(ctx, &source, timeoutMs, kMaxLineLength, [&](const char* bytes, size_t n) {
        size_t take = std::min(n, capacity - *length);
        std::memcpy(data + *length, bytes, take);
        *length += take;
        return true;
    });
}

int ReadLineIntoString(LTaskContext* ctx, int fd, LStringLongTemplate<char>* line, uint32_t timeoutMs,
                       uint64_t maxLength)
{
    line->Clear();
    PlainLineSource source(fd);
    return ReadBoundedLine(ctx, &source, timeoutMs, maxLength,
                           [&](const char* bytes, size_t n) { return line->AppendBytesLimited(bytes, n); });
}

bool IsPeerClosed(int fd)
{
    if (fd < 0)
        return false;
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, 0) <= 0)
        return false;
    char byte;
    return recv(fd, &byte, 1, MSG_PEEK | MSG_DONTWAIT) == 0;
}
