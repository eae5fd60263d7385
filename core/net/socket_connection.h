#pragma once

// One TCP connection of the HTTP clients, optionally carrying a TLS session:
// reads and writes go through TLS when a session exists and straight to the
// socket otherwise, so the same request code serves "https" and "http". Waits
// run in 200 ms slices that ask the task context whether to stop; results are
// 0 done, 1 cancelled, 2 failed. A connection lives on the caller's stack and
// is closed with Close on every path (the destructor closes it too).

#include "core/net/tcp.h"

#include <cstddef>
#include <cstdint>

class LTaskContext;

namespace platform {
struct TlsClient;
enum class TlsVerifyFailure;
} // namespace platform

// Handshakes have a limit even when the caller gives none, so a server that
// stalls it cannot hold a worker for ever.
constexpr uint32_t kTlsHandshakeLimitMs = 60000;

struct LSocketConnection
{
    int fd = -1;
    platform::TlsClient* tls = nullptr;
    char peerName[260] = {}; // host (without port) verified against the certificate

    LSocketConnection() = default;
    LSocketConnection(const LSocketConnection&) = delete;
    LSocketConnection& operator=(const LSocketConnection&) = delete;
    ~LSocketConnection() { Close(); }

    // TLS to "host[:port]" (443 unless given): resolve, connect, handshake.
    // The time-out bounds the connect and, separately, the handshake.
    int Connect(LTaskContext* ctx, const char* hostPort, uint32_t timeoutMs);
    int ConnectResolved(LTaskContext* ctx, const char* host, const LHostAddressList& list, uint16_t port,
                        uint32_t timeoutMs);
    // Plain connect to one address; TLS is a separate step.
    int ConnectAddress(LTaskContext* ctx, const char* host, const sockaddr_in& address, uint32_t timeoutMs);
    // Starts TLS on the connected socket; kWaitForever means kTlsHandshakeLimitMs.
    int StartTls(LTaskContext* ctx, uint32_t timeoutMs);
    // Why the last handshake was refused.
    platform::TlsVerifyFailure VerifyFailure() const;

    void Reset();
    void Close() { Reset(); }

    bool IsTls() const { return tls != nullptr; }
    // Bytes readable at once: decrypted bytes inside the session, else the socket's queue.
    size_t Available();
    // True when the TLS session is up (plain connections: the socket is open).
    bool IsSessionConnected() const;
    // The peer ended the stream in order: TLS session closed or the socket at its end.
    bool PeerHasClosed();

    int WaitReadable(LTaskContext* ctx, uint32_t timeoutMs);
    int Receive(LTaskContext* ctx, void* buffer, size_t n, size_t* count, uint32_t timeoutMs);
    int ReceiveExact(LTaskContext* ctx, void* buffer, size_t n, size_t* total, uint32_t timeoutMs);
    int ReceiveAll(LTaskContext* ctx, void* buffer, size_t n, uint32_t timeoutMs);
    int SendAll(LTaskContext* ctx, const void* bytes, size_t length, uint32_t timeoutMs);

    int ReadLinePiece(LTaskContext* ctx, char buffer[kLinePieceSize], size_t* count, uint32_t timeoutMs);
    // Lines as ReadLineIntoBuffer and ReadLineIntoString read them (tcp.h),
    // with the same limit on their length.
    int ReadLineBounded(LTaskContext* ctx, char* data, size_t capacity, size_t* length, uint32_t timeoutMs);
    int ReadLine(LTaskContext* ctx, LStringLongTemplate<char>* line, uint32_t timeoutMs,
                 uint64_t maxLength = kMaxLineLength);
};

// Connection form of the peer-closed test.
bool IsPeerClosed(const LSocketConnection& connection);
