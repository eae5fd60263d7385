#pragma once

// Plain IPv4 TCP client operations on non-blocking socket descriptors, and
// the address helpers the HTTP clients take URLs apart with. Every wait is cut
// into 200 ms slices that ask the task context whether to stop, so a transfer
// can be cancelled within about 200 ms. Results: 0 done, 1 cancelled, 2 failed
// (error, time-out or closed by the peer). Time-outs are milliseconds and
// kWaitForever means no limit.

#include <netinet/in.h>

#include "core/text/string_long.h"
#include <cstddef>
#include <cstdint>
#include <functional>

class LTaskContext;

enum : int
{
    kNetDone = 0,
    kNetCancelled = 1,
    kNetFailed = 2,
};

constexpr uint32_t kNetSliceMs = 200;

// A moment a whole exchange (a line, a head, a body) must be over by, on the
// steady clock. Each wait inside it gets what is left, so a peer that sends a
// byte now and then cannot start the clock afresh. One made from kWaitForever
// never passes.
struct LNetDeadline
{
    uint64_t atMs = UINT64_MAX;
    static LNetDeadline In(uint32_t ms);
    // The wait left for the next step: kWaitForever without a limit, 0 once passed.
    uint32_t LeftMs() const;
    void Extend(uint64_t ms);
};

struct LHostAddressList
{
    static constexpr uint64_t kMaxAddresses = 6;
    uint64_t count = 0;
    uint32_t addresses[kMaxAddresses] = {}; // IPv4, network byte order
};

// Address helpers.
void SplitHostAndPath(const char* url, char host[260], char* path, size_t pathCapacity);
uint16_t SplitHostPort(const char* text, char host[260], uint16_t defaultPort);
void ResolveHostAddresses(LHostAddressList* list, const char* host);
void SplitAtToken(const char** cursor, const char* token, char out[260]);
bool ParentUrl(char out[260], const char* address);

// Connecting. The descriptor is closed first when open; every failure and
// cancellation closes it and leaves -1.
int ConnectTcp(LTaskContext* ctx, int* fd, const char* hostPort, uint32_t timeoutMs);
int ConnectAddressPlain(LTaskContext* ctx, int* fd, const sockaddr_in& address, uint32_t timeoutMs);
// The socket creation and connect wait shared with the TLS connection, which
// leaves the receive buffer at the system's size.
int ConnectSocketAddress(LTaskContext* ctx, int* fd, const sockaddr_in& address, uint32_t timeoutMs,
                         bool setReceiveBuffer);

// Connects to every address at once and keeps the first that answers; the
// others are closed. At most kMaxAddresses take part, and the race as a whole
// ends after timeoutMs. On success fd holds the winner and winner its index.
int ConnectFirstOfAddresses(LTaskContext* ctx, int* fd, const sockaddr_in* addresses, size_t count,
                            uint32_t timeoutMs, size_t* winner);

// Transfers.
int SendAllPlain(LTaskContext* ctx, int fd, const void* bytes, size_t length, uint32_t timeoutMs);
int WaitReadablePlain(LTaskContext* ctx, int fd, uint32_t timeoutMs);
// Waits until the socket is writable (or fails), in slices like the other waits.
int WaitWritablePlain(LTaskContext* ctx, int fd, uint32_t timeoutMs);
int ReceivePlain(LTaskContext* ctx, int fd, void* buffer, size_t n, size_t* count, uint32_t timeoutMs);
int ReceiveExactPlain(LTaskContext* ctx, int fd, void* buffer, size_t n, size_t* total, uint32_t timeoutMs);

// Line reading peeks at most 48 bytes and consumes only up to the LF, so the
// body behind a header block stays in the socket for bulk reads. Lines come
// back without LF and without a CR before it. The time-out bounds the whole
// line. A line the peer's close cuts short is a line (0); one the clock cuts
// short is not (2), as its rest may still come.
constexpr size_t kLinePieceSize = 48;
// A line longer than this fails the read (2): a server that never ends its
// status or header line must not hold the caller or its memory for ever.
constexpr uint64_t kMaxLineLength = 65536;
int ReadLinePiecePlain(LTaskContext* ctx, int fd, char buffer[kLinePieceSize], size_t* count,
                       uint32_t timeoutMs);
// Where a line read takes its pieces from: a plain socket or a TLS session.
class LLinePieceSource
{
public:
    virtual int ReadPiece(LTaskContext* ctx, char buffer[kLinePieceSize], size_t* count, uint32_t timeoutMs) = 0;
    virtual bool PeerClosed() = 0;

protected:
    ~LLinePieceSource() = default;
};
// The one bounded line read every reader goes through: the whole line within
// timeoutMs, at most maxLength bytes of it handed to put (false from put
// fails the read); a longer line fails (2) after its first maxLength bytes.
int ReadBoundedLine(LTaskContext* ctx, LLinePieceSource* source, uint32_t timeoutMs, uint64_t maxLength,
                    const std::function<bool(const char* bytes, size_t n)>& put);
// Copies what fits into data[0..capacity) and sets length; no NUL is written.
int ReadLineIntoBuffer(LTaskContext* ctx, int fd, char* data, size_t capacity, size_t* length,
                       uint32_t timeoutMs);
// A line past maxLength gives 2 with the line holding its first maxLength
// bytes; so does growth the memory left cannot take, with what was read. A
// failure before any byte leaves the line empty.
int ReadLineIntoString(LTaskContext* ctx, int fd, LStringLongTemplate<char>* line, uint32_t timeoutMs,
                       uint64_t maxLength = kMaxLineLength);

// True when fd is open, readable at once and a one-byte peek reads 0: the
// peer has closed in order. Tells a normal end of a body without length from
// a failure.
bool IsPeerClosed(int fd);

// Closes an open descriptor and leaves -1.
void CloseSocket(int* fd);
