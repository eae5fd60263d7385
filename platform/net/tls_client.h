#pragma once

// Client side of TLS over a socket the caller has already connected. The
// library behind it stays in the .cpp; callers see an opaque session and
// plain status values. Verification is never optional: the peer certificate
// must chain to a trusted authority and match the peer name (a host name or a
// dotted address), and TLS 1.2 is the oldest protocol accepted.

#include <cstddef>

namespace platform {

struct TlsClient;

enum class TlsStatus
{
    Ok,
    WantRead,  // wait until the socket is readable, then call again
    WantWrite, // wait until the socket is writable, then call again
    Closed,    // the peer ended the session in order
    Failed,
};

// Why a handshake was refused, for callers that word the failure.
enum class TlsVerifyFailure
{
    None,
    Untrusted,    // the chain does not lead to a trusted authority
    NameMismatch, // the certificate is not for the peer name
    Other,
};

// Trusts the certificates of a PEM file in addition to the system store, for
// every session created afterwards (a private authority, or a test's own).
// Null or empty removes it.
void SetTlsExtraTrustFile(const char* pemPath);

// A session on the non-blocking socket fd; the socket stays the caller's.
// The peer name goes out as server name (unless it is an address) and is
// verified against the certificate. Null when the library refuses.
TlsClient* TlsCreateClient(int fd, const char* peerName);
void TlsDestroy(TlsClient* tls);

// One step of the handshake; Ok once the session is up.
TlsStatus TlsHandshake(TlsClient* tls);
TlsVerifyFailure TlsLastVerifyFailure(const TlsClient* tls);

// Byte counts above 0, or 0 with the status set to what stopped the call.
size_t TlsRead(TlsClient* tls, void* buffer, size_t n, TlsStatus* status);
size_t TlsPeek(TlsClient* tls, void* buffer, size_t n, TlsStatus* status);
size_t TlsWrite(TlsClient* tls, const void* bytes, size_t n, TlsStatus* status);

// Decrypted bytes waiting inside the session.
size_t TlsPending(TlsClient* tls);
// The handshake is done and neither side has closed or failed since.
bool TlsIsConnected(const TlsClient* tls);
// The peer ended the stream in order (not an error).
bool TlsPeerClosed(const TlsClient* tls);
// Sends the close notification when the session is still up (never waits).
void TlsShutdown(TlsClient* tls);

} // namespace platform
