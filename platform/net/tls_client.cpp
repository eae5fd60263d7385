/*
 * Runs the client side of TLS over a socket that stays the caller's, checking the server's
 * certificate chain and name. A client is created, then TlsHandshake is repeated while it answers
 * WantRead or WantWrite, and after Ok data moves through TlsRead, TlsPeek and TlsWrite.
 * Unsuccessful library calls in these go through StatusFromError, which picks the status and
 * clears the connected flag once the session is over. TlsShutdown comes before TlsDestroy if the
 * peer is to get a close notification.
 */
#include "platform/net/tls_client.h"

#include <openssl/bio.h>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>

#include <arpa/inet.h>
#include <sys/socket.h>

#include <cerrno>
#include <mutex>
#include <string>

namespace platform {

// One connection. It owns its context and its SSL object; connected holds from a finished
// handshake until a close, a failure or TlsShutdown.
struct TlsClient
{
    SSL_CTX* context = nullptr;
    SSL* ssl = nullptr;
    bool connected = false;
    bool peerClosed = false; // close notification, or the end of the stream
    TlsVerifyFailure verifyFailure = TlsVerifyFailure::None;
};

namespace {

// Guards the path below, which clients being created on other threads may read while it is set.
// Existing clients keep the trust they were created with.
std::mutex gTrustMutex;
std::string gExtraTrustFile;

// Socket I/O for the library through send/recv so that a peer that has gone
// never raises SIGPIPE in the process.
int SocketBioWrite(BIO* bio, const char* data, int length)
{
    // SSL_get_error reads these flags to tell "try again" from a real failure; one left from an
    // earlier call would make a broken socket look merely busy.
    BIO_clear_retry_flags(bio);
    ssize_t n = send(int(BIO_get_fd(bio, nullptr)), data, size_t(length), MSG_NOSIGNAL);
    // An interrupted call counts as a retry too, so the caller sees WantWrite and simply calls
    // again.
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR))
        BIO_set_retry_write(bio);
    return int(n);
}

int SocketBioRead(BIO* bio, char* data, int length)
{
    BIO_clear_retry_flags(bio);
    ssize_t n = recv(int(BIO_get_fd(bio, nullptr)), data, size_t(length), 0);
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR))
        BIO_set_retry_read(bio);
    return int(n);
}

BIO_METHOD* SocketBioMethod()
{
    // Built once, on first use, even with several threads arriving together. It is never freed,
    // since every BIO made from it refers to it.
    static BIO_METHOD* method = [] {
        // Inherit fd handling (BIO_get_fd, close flag) from the library's socket BIO.
        const BIO_METHOD* base = BIO_s_socket();
        BIO_METHOD* m =
            BIO_meth_new(BIO_get_new_index() | BIO_TYPE_SOURCE_SINK | BIO_TYPE_DESCRIPTOR, "klangor-socket");
        BIO_meth_set_write(m, SocketBioWrite);
        BIO_meth_set_read(m, SocketBioRead);
        BIO_meth_set_ctrl(m, BIO_meth_get_ctrl(base));
        BIO_meth_set_create(m, BIO_meth_get_create(base));
        BIO_meth_set_destroy(m, BIO_meth_get_destroy(base));
        BIO_meth_set_puts(m, BIO_meth_get_puts(base));
        return m;
    }();
    return method;
}

TlsStatus StatusFromError(TlsClient* tls, int ret)
{
    // Has to follow the failed call directly on the same thread, because the answer depends on ret
    // and on that thread's error queue.
    int error = SSL_get_error(tls->ssl, ret);
    switch (error) {
    case SSL_ERROR_WANT_READ:
        return TlsStatus::WantRead;
    case SSL_ERROR_WANT_WRITE:
        return TlsStatus::WantWrite;
    // The peer's close notification. This is the one case that sets peerClosed, so callers can
    // tell an orderly end from a failure.
    case SSL_ERROR_ZERO_RETURN:
        tls->connected = false;
        tls->peerClosed = true;
        return TlsStatus::Closed;
    default:
        tls->connected = false;
        // An error left in the thread's queue could make a later WantRead on another connection
        // look like a failure.
        ERR_clear_error();
        return TlsStatus::Failed;
    }
}

} // namespace

void SetTlsExtraTrustFile(const char* pemPath)
{
    std::lock_guard<std::mutex> lock(gTrustMutex);
    gExtraTrustFile = pemPath ? pemPath : "";
}

TlsClient* TlsCreateClient(int fd, const char* peerName)
{
    if (fd < 0 || !peerName || !*peerName)
        return nullptr;
    TlsClient* tls = new TlsClient;
    tls->context = SSL_CTX_new(TLS_client_method());
    bool ok = tls->context != nullptr;
    if (ok) {
        SSL_CTX_set_min_proto_version(tls->context, TLS1_2_VERSION);
        // Many servers end close-delimited bodies without a close notification;
        // that end is then reported as an orderly close, which the callers check.
        SSL_CTX_set_options(tls->context, SSL_OP_IGNORE_UNEXPECTED_EOF);
        // With no callback to overrule it, a chain that does not verify ends the handshake.
        SSL_CTX_set_verify(tls->context, SSL_VERIFY_PEER, nullptr);
        ok = SSL_CTX_set_default_verify_paths(tls->context) == 1;
        std::string extra;
        {
            // Copied under the lock, so that the file itself is read without holding it.
            std::lock_guard<std::mutex> lock(gTrustMutex);
            extra = gExtraTrustFile;
        }
        // Adds to the system's certificates rather than replacing them. A file that cannot be
        // loaded makes creation fail.
        if (ok && !extra.empty())
            ok = SSL_CTX_load_verify_locations(tls->context, extra.c_str(), nullptr) == 1;
    }
    if (ok) {
        tls->ssl = SSL_new(tls->context);
        ok = tls->ssl != nullptr;
    }
    if (ok) {
        // Partial writes let TlsWrite take fewer than n bytes, so callers must loop. The moving
        // buffer mode lets a retry after WantWrite pass the same bytes from another address.
        SSL_set_mode(tls->ssl, SSL_MODE_ENABLE_PARTIAL_WRITE | SSL_MODE_ACCEPT_MOVING_WRITE_BUFFER);
        BIO* bio = BIO_new(SocketBioMethod());
        ok = bio != nullptr;
        if (ok) {
            // BIO_NOCLOSE leaves fd open when the client is destroyed; closing it is the caller's
            // job, also when creation fails.
            BIO_set_fd(bio, fd, BIO_NOCLOSE);
            // The SSL object takes over the BIO for both directions, and SSL_free releases it.
            SSL_set_bio(tls->ssl, bio, bio);
        }
    }
    if (ok) {
        unsigned char address[16];
        bool isAddress =
            inet_pton(AF_INET, peerName, address) == 1 || inet_pton(AF_INET6, peerName, address) == 1;
        // An address literal is matched against the certificate's IP entries and is not sent as a
        // server name, an extension that carries host names only.
        if (isAddress) {
            X509_VERIFY_PARAM* param = SSL_get0_param(tls->ssl);
            ok = X509_VERIFY_PARAM_set1_ip_asc(param, peerName) == 1;
        } else {
            // The first call tells the server which certificate to present; the second has the
            // name checked. Without the second, a valid certificate for some other host would
            // pass.
            ok = SSL_set_tlsext_host_name(tls->ssl, peerName) == 1 && SSL_set1_host(tls->ssl, peerName) == 1;
        }
    }
    if (!ok) {
        ERR_clear_error();
        TlsDestroy(tls);
        return nullptr;
    }
    // SSL_do_handshake fails unless the side to play has been set.
    SSL_set_connect_state(tls->ssl);
    return tls;
}

void TlsDestroy(TlsClient* tls)
{
    if (!tls)
        return;
    if (tls->ssl)
        SSL_free(tls->ssl);
    if (tls->context)
        SSL_CTX_free(tls->context);
    delete tls;
}

TlsStatus TlsHandshake(TlsClient* tls)
{
    int ret = SSL_do_handshake(tls->ssl);
    if (ret == 1) {
        tls->connected = true;
        return TlsStatus::Ok;
    }
    TlsStatus status = StatusFromError(tls, ret);
    // WantRead and WantWrite skip this and go back to the caller as they are. A close during the
    // handshake is reported as Failed, since no session came about.
    if (status == TlsStatus::Failed || status == TlsStatus::Closed) {
        long result = SSL_get_verify_result(tls->ssl);
        // The chain was not at fault here, for example when no common protocol version was found.
        // An expired certificate also ends as Other, through the last branch.
        if (result == X509_V_OK)
            tls->verifyFailure = TlsVerifyFailure::Other;
        else if (result == X509_V_ERR_HOSTNAME_MISMATCH || result == X509_V_ERR_IP_ADDRESS_MISMATCH)
            tls->verifyFailure = TlsVerifyFailure::NameMismatch;
        else if (result == X509_V_ERR_UNABLE_TO_GET_ISSUER_CERT_LOCALLY ||
                 result == X509_V_ERR_UNABLE_TO_GET_ISSUER_CERT ||
                 result == X509_V_ERR_DEPTH_ZERO_SELF_SIGNED_CERT ||
                 result == X509_V_ERR_SELF_SIGNED_CERT_IN_CHAIN || result == X509_V_ERR_CERT_UNTRUSTED)
            tls->verifyFailure = TlsVerifyFailure::Untrusted;
        else
            tls->verifyFailure = TlsVerifyFailure::Other;
        return TlsStatus::Failed;
    }
    return status;
}

TlsVerifyFailure TlsLastVerifyFailure(const TlsClient* tls)
{
    return tls ? tls->verifyFailure : TlsVerifyFailure::Other;
}

size_t TlsRead(TlsClient* tls, void* buffer, size_t n, TlsStatus* status)
{
    size_t done = 0;
    int ret = SSL_read_ex(tls->ssl, buffer, n, &done);
    *status = ret == 1 ? TlsStatus::Ok : StatusFromError(tls, ret);
    return ret == 1 ? done : 0;
}

size_t TlsPeek(TlsClient* tls, void* buffer, size_t n, TlsStatus* status)
{
    // The bytes stay in the session, so the next TlsRead returns them again.
    size_t done = 0;
    int ret = SSL_peek_ex(tls->ssl, buffer, n, &done);
    *status = ret == 1 ? TlsStatus::Ok : StatusFromError(tls, ret);
    return ret == 1 ? done : 0;
}

size_t TlsWrite(TlsClient* tls, const void* bytes, size_t n, TlsStatus* status)
{
    // After WantWrite the call must be repeated with the same data, as a record may already be
    // partly sent.
    size_t done = 0;
    int ret = SSL_write_ex(tls->ssl, bytes, n, &done);
    *status = ret == 1 ? TlsStatus::Ok : StatusFromError(tls, ret);
    return ret == 1 ? done : 0;
}

size_t TlsPending(TlsClient* tls)
{
    // Counts bytes already decrypted but not yet read. After reading 40 bytes of a 100-byte
    // record, 60 are pending although the socket may show nothing to read, so check this before
    // waiting on the socket.
    int n = SSL_pending(tls->ssl);
    return n > 0 ? size_t(n) : 0;
}

bool TlsIsConnected(const TlsClient* tls)
{
    return tls && tls->connected;
}

bool TlsPeerClosed(const TlsClient* tls)
{
    return tls && tls->peerClosed;
}

void TlsShutdown(TlsClient* tls)
{
    // The library forbids SSL_shutdown after a fatal error, and connected is false by then. The
    // single call sends the notification without waiting for the peer's reply.
    if (tls && tls->connected) {
        SSL_shutdown(tls->ssl);
        ERR_clear_error();
        tls->connected = false;
    }
}

} // namespace platform
