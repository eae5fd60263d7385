/*
 * Gives the network tests real peers over loopback. An accept thread hands each connection to its
 * own worker thread, which does the TLS handshake if a context was given, parses one request,
 * records it and runs the test's handler. The handler answers through a peer object that reads and
 * writes alike over TLS and plain sockets and watches the server's stop flag. Certificates come
 * from an authority generated in memory, so a client has to be given its PEM file to trust them.
 * Teardown depends on order: wake and join the accept thread, shut the open sockets, then join the
 * workers.
 */
#include "core/net/net_test_helper.h"

#include <fcntl.h>

#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <arpa/inet.h>
#include <dirent.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace nettest {

// Counts first and compares after, so the call that reaches the limit already answers true: with
// cancelAfterTests at 3, two calls answer false and the third true. A negative limit never stops
// anything, and zero stops at the first call.
bool TestTaskContext::IsCancelled()
{
    int n = ++tests;
    int after = cancelAfterTests.load();
    return cancel.load() || (after >= 0 && n >= after);
}

int TestTaskContext::Sleep(uint32_t ms)
{
    // The nap is capped at 50 ms, so a caller asking for 1000 ms gets control back after about 50,
    // with one more cancellation test counted.
    usleep(std::min<uint32_t>(ms, 50) * 1000);
    return IsCancelled() ? 1 : 0;
}

void TestTaskContext::ShowMessage(const char* text)
{
    std::lock_guard<std::mutex> lock(mutex);
    messages.push_back(text);
}

void TestTaskContext::SetProgress(double fraction)
{
    std::lock_guard<std::mutex> lock(mutex);
    progress.push_back(fraction);
}

namespace {

void AddExtension(X509* cert, X509* issuer, int nid, const std::string& value)
{
    // The context carries both certificates because "hash" and "keyid" are computed from their
    // keys, not taken from the text. X509_add_ext stores a copy, which is why the local extension
    // is freed here.
    X509V3_CTX ctx;
    X509V3_set_ctx_nodb(&ctx);
    X509V3_set_ctx(&ctx, issuer, cert, nullptr, nullptr, 0);
    X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value.c_str());
    X509_add_ext(cert, ext, -1);
    X509_EXTENSION_free(ext);
}

X509* MakeCertificate(EVP_PKEY* key, const std::string& commonName, X509* issuer, EVP_PKEY* issuerKey,
                      bool isAuthority, const std::string& altNames)
{
    static long serial = 1000;
    X509* cert = X509_new();
    // X.509 counts versions from zero: 2 means version 3, the one that allows extensions.
    X509_set_version(cert, 2);
    ASN1_INTEGER_set(X509_get_serialNumber(cert), ++serial);
    // The validity opens an hour in the past, so a certificate is valid the moment it is made, and
    // it ends a day ahead.
    X509_gmtime_adj(X509_getm_notBefore(cert), -3600);
    X509_gmtime_adj(X509_getm_notAfter(cert), 86400);
    X509_set_pubkey(cert, key);
    X509_NAME* name = X509_get_subject_name(cert);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC,
                               reinterpret_cast<const unsigned char*>(commonName.c_str()), -1, -1, 0);
    // Without an issuer the certificate names itself and is signed with its own key below, which
    // makes it a self-signed root. The subject has to be filled in first, because the name is
    // copied.
    X509_set_issuer_name(cert, issuer ? X509_get_subject_name(issuer) : name);
    X509* signer = issuer ? issuer : cert;
    // The public key must be set by now, since the subject key identifier is a hash of it. A
    // server certificate's authority key identifier is in turn taken from the signer, which needs
    // its own identifier already.
    if (isAuthority) {
        AddExtension(cert, signer, NID_basic_constraints, "critical,CA:TRUE");
        AddExtension(cert, signer, NID_key_usage, "critical,keyCertSign,cRLSign");
        AddExtension(cert, signer, NID_subject_key_identifier, "hash");
    } else {
        AddExtension(cert, signer, NID_basic_constraints, "critical,CA:FALSE");
        AddExtension(cert, signer, NID_ext_key_usage, "serverAuth");
        AddExtension(cert, signer, NID_subject_key_identifier, "hash");
        AddExtension(cert, signer, NID_authority_key_identifier, "keyid");
        AddExtension(cert, signer, NID_subject_alt_name, altNames);
    }
    // Signing comes last because the signature covers all the fields and extensions set above.
    X509_sign(cert, issuerKey ? issuerKey : key, EVP_sha256());
    return cert;
}

} // namespace

TestAuthority::TestAuthority(const std::string& commonName)
{
    key_ = EVP_PKEY_Q_keygen(nullptr, nullptr, "EC", "P-256");
    cert_ = MakeCertificate(key_, commonName, nullptr, nullptr, true, "");
}

TestAuthority::~TestAuthority()
{
    X509_free(cert_);
    EVP_PKEY_free(key_);
}

std::string TestAuthority::WritePem(const std::string& folder, const std::string& name) const
{
    std::string path = folder + "/" + name;
    FILE* f = std::fopen(path.c_str(), "w");
    PEM_write_X509(f, cert_);
    std::fclose(f);
    return path;
}

// Makes a new key and server certificate on each call, signed with the authority's key. The
// context takes its own references, so both locals are released here and the caller owns just the
// context; TestServer frees it once it is passed in.
SSL_CTX* TestAuthority::MakeServerContext(const std::string& altNames) const
{
    EVP_PKEY* key = EVP_PKEY_Q_keygen(nullptr, nullptr, "EC", "P-256");
    X509* cert = MakeCertificate(key, "test server", cert_, key_, false, altNames);
    SSL_CTX* ctx = SSL_CTX_new(TLS_server_method());
    SSL_CTX_use_certificate(ctx, cert);
    // The chain is attached to the certificate set just before, so these two calls cannot be
    // swapped.
    SSL_CTX_add1_chain_cert(ctx, cert_);
    SSL_CTX_use_PrivateKey(ctx, key);
    X509_free(cert);
    EVP_PKEY_free(key);
    return ctx;
}

bool TestPeer::Stopping() const
{
    return stopping && stopping->load();
}

int TestPeer::Read(char* buffer, int n)
{
    if (ssl)
        return SSL_read(ssl, buffer, n);
    return int(recv(fd, buffer, size_t(n), 0));
}

bool TestPeer::Write(const std::string& bytes)
{
    // One send may take only part of the bytes, so at moves on by what was accepted. On the plain
    // path MSG_NOSIGNAL turns a write to a closed connection into an error instead of a SIGPIPE
    // that would end the test process.
    size_t at = 0;
    while (at < bytes.size()) {
        int n = ssl ? SSL_write(ssl, bytes.data() + at, int(bytes.size() - at))
                    : int(send(fd, bytes.data() + at, bytes.size() - at, MSG_NOSIGNAL));
        if (n <= 0)
            return false;
        at += size_t(n);
    }
    return true;
}

bool TestPeer::Pause(int ms)
{
    // Sleeps in steps of 10 ms, so a stop is noticed within about one step and the server's
    // destructor, which joins this worker, is not held up for the whole pause.
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (!Stopping() && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return !Stopping();
}

bool TestPeer::Trickle(const std::string& bytes, int everyMs)
{
    for (size_t i = 0; i < bytes.size(); ++i) {
        // There is no pause before the first byte: 20 bytes at 300 ms take 19 pauses, about 5.7 s.
        if ((i && !Pause(everyMs)) || !Write(bytes.substr(i, 1)))
            return false;
    }
    return true;
}

void TestPeer::WaitForClientOrStop()
{
    while (!Stopping()) {
        pollfd p{fd, POLLIN, 0};
        // The 50 ms slices let the stop flag be seen. MSG_PEEK then finds out whether the client
        // has closed without taking the byte, which over TLS must be left for SSL_read.
        if (poll(&p, 1, 50) > 0) {
            char byte;
            if (recv(fd, &byte, 1, MSG_PEEK) <= 0)
                return;
            // Before a handshake ssl is null even for a TLS client, so its hello is dropped as raw
            // bytes. Left in the socket, it would make each poll return at once.
            if (!ssl) {
                recv(fd, &byte, 1, 0);
            } else if (SSL_read(ssl, &byte, 1) <= 0) {
                return;
            }
        }
    }
}

bool TestPeer::ReadRequest(TestRequest* request, bool readBody)
{
    std::string data;
    char buffer[4096];
    size_t end;
    // A head split over several reads is joined here, and bytes that came after the empty line
    // become the start of the body.
    while ((end = data.find("\r\n\r\n")) == std::string::npos) {
        int n = Read(buffer, sizeof(buffer));
        if (n <= 0)
            return false;
        data.append(buffer, size_t(n));
    }
    request->head = data.substr(0, end + 4);
    std::string rest = data.substr(end + 4);
    std::istringstream lines(request->head);
    std::string line;
    std::getline(lines, line);
    std::istringstream first(line);
    first >> request->method >> request->target >> request->version;
    while (std::getline(lines, line)) {
        // getline removes only the LF, so without this step the header values would end in a CR.
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        size_t colon = line.find(':');
        if (colon == std::string::npos)
            continue;
        std::string name = line.substr(0, colon);
        // Lower-casing lets the content-length lookup below work however the client wrote the
        // name. A repeated header keeps its last value.
        std::transform(name.begin(), name.end(), name.begin(), ::tolower);
        size_t v = line.find_first_not_of(' ', colon + 1);
        request->headers[name] = v == std::string::npos ? "" : line.substr(v);
    }
    size_t length = 0;
    auto it = request->headers.find("content-length");
    if (it != request->headers.end())
        length = size_t(std::strtoull(it->second.c_str(), nullptr, 10));
    // Huge bodies are not read: the tests of them only look at the head.
    if (length > (16u << 20) || !readBody)
        length = 0;
    // Part of the body may have come with the head: with a length of 10 and 4 bytes here, reading
    // goes on until at least 6 more arrive.
    while (rest.size() < length) {
        int n = Read(buffer, sizeof(buffer));
        if (n <= 0)
            return false;
        rest.append(buffer, size_t(n));
    }
    request->body = rest;
    return true;
}

TestServer::TestServer(Handler handler, SSL_CTX* tls, Mode mode)
    : handler_(std::move(handler)), tls_(tls), mode_(mode)
{
    listenFd_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    int one = 1;
    setsockopt(listenFd_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof(one));
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(listenFd_, reinterpret_cast<sockaddr*>(&address), sizeof(address));
    listen(listenFd_, 16);
    // Binding to port 0 lets the kernel pick a free port, so parallel tests do not collide;
    // getsockname tells which one it was. The socket already listens, so a client may connect as
    // soon as the constructor returns.
    socklen_t length = sizeof(address);
    getsockname(listenFd_, reinterpret_cast<sockaddr*>(&address), &length);
    port_ = ntohs(address.sin_port);
    if (pipe2(wakePipe_, O_CLOEXEC) != 0)
        std::abort();
    acceptThread_ = std::thread([this] { AcceptLoop(); });
}

TestServer::~TestServer()
{
    // The accept thread waits in poll without a time limit, so the byte in the pipe is what wakes
    // it when no client comes.
    stopping_ = true;
    (void)!write(wakePipe_[1], "x", 1);
    acceptThread_.join();
    {
        // No worker can be added any more. Shutting the sockets frees workers blocked in a read,
        // while closing is left to them. The lock must be released before the joins, because Serve
        // takes it at its end.
        std::lock_guard<std::mutex> lock(mutex_);
        for (int fd : openFds_)
            shutdown(fd, SHUT_RDWR);
    }
    for (std::thread& t : workers_)
        t.join();
    close(listenFd_);
    close(wakePipe_[0]);
    close(wakePipe_[1]);
    if (tls_)
        SSL_CTX_free(tls_);
}

std::string TestServer::HostPort() const
{
    return "127.0.0.1:" + std::to_string(port_);
}

std::string TestServer::Url(const std::string& path, bool https) const
{
    return std::string(https ? "https://" : "http://") + HostPort() + path;
}

std::vector<TestRequest> TestServer::Requests()
{
    std::lock_guard<std::mutex> lock(mutex_);
    return requests_;
}

void TestServer::AcceptLoop()
{
    for (;;) {
        pollfd p[2] = {{listenFd_, POLLIN, 0}, {wakePipe_[0], POLLIN, 0}};
        if (poll(p, 2, -1) < 0)
            continue;
        if (p[1].revents || stopping_)
            return;
        int fd = accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0)
            continue;
        // Counted before any handshake, so a connection whose handshake fails counts too.
        ++connections_;
        std::lock_guard<std::mutex> lock(mutex_);
        openFds_.push_back(fd);
        workers_.emplace_back([this, fd] { Serve(fd); });
    }
}

void TestServer::Serve(int fd)
{
    TestPeer peer;
    peer.fd = fd;
    peer.stopping = &stopping_;
    if (mode_ == kStallBeforeHandshake) {
        peer.WaitForClientOrStop();
    } else {
        bool ok = mode_ != kHandshakeAfterASecond || peer.Pause(1000);
        if (ok && tls_) {
            peer.ssl = SSL_new(tls_);
            SSL_set_fd(peer.ssl, fd);
            ok = SSL_accept(peer.ssl) == 1;
        }
        TestRequest request;
        if (ok && peer.ReadRequest(&request, mode_ != kHeadOnly)) {
            {
                // Recorded before the handler runs, so a client that has seen the answer finds its
                // request in Requests(). The lock is dropped again before the handler, which may
                // take long.
                std::lock_guard<std::mutex> lock(mutex_);
                requests_.push_back(request);
            }
            handler_(peer, request);
        }
        if (peer.ssl) {
            SSL_shutdown(peer.ssl);
            SSL_free(peer.ssl);
        }
        ERR_clear_error();
    }
    std::lock_guard<std::mutex> lock(mutex_);
    // Removing and closing under one lock keeps the destructor from shutting down a descriptor
    // number that has since been reused.
    openFds_.erase(std::remove(openFds_.begin(), openFds_.end(), fd), openFds_.end());
    close(fd);
}

TempFolder::TempFolder()
{
    // mkdtemp writes the chosen name into the array, so it cannot be a string literal.
    char pattern[] = "/tmp/klangor-net-XXXXXX";
    path_ = mkdtemp(pattern);
}

TempFolder::~TempFolder()
{
    // The files go first because rmdir removes only an empty folder.
    for (const std::string& name : FolderEntries(path_))
        unlink((path_ + "/" + name).c_str());
    rmdir(path_.c_str());
}

std::string Str(const LStringLongTemplate<char>& text)
{
    return std::string(text.Text(), text.Length());
}

LStringLongTemplate<char> Long(const std::string& bytes)
{
    LStringLongTemplate<char> text;
    text.AppendBytes(bytes.data(), bytes.size());
    return text;
}

FolderSizeWatch::FolderSizeWatch(std::string folder) : folder_(std::move(folder))
{
    thread_ = std::thread([this] {
        while (!done_) {
            uint64_t total = 0;
            std::error_code error;
            for (const auto& entry : std::filesystem::directory_iterator(folder_, error)) {
                // A file may vanish between being listed and being measured. The error code makes
                // it count as zero; an exception leaving this thread would end the process.
                std::error_code sizeError;
                const uint64_t size = entry.file_size(sizeError);
                total += sizeError ? 0 : size;
            }
            largest_ = std::max<uint64_t>(largest_, total);
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    });
}

FolderSizeWatch::~FolderSizeWatch()
{
    Stop();
}

uint64_t FolderSizeWatch::Stop()
{
    // The join makes the largest value final before it is read. A second call, such as the
    // destructor's, finds nothing to join and gives the same value.
    done_ = true;
    if (thread_.joinable())
        thread_.join();
    return largest_;
}

bool FileExists(const std::string& path)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0;
}

std::string ReadWholeFile(const std::string& path)
{
    // A file that cannot be opened gives an empty string, just like an empty file; FileExists
    // tells them apart.
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

std::vector<std::string> FolderEntries(const std::string& folder)
{
    std::vector<std::string> names;
    DIR* dir = opendir(folder.c_str());
    if (!dir)
        return names;
    while (dirent* entry = readdir(dir)) {
        std::string name = entry->d_name;
        if (name != "." && name != "..")
            names.push_back(name);
    }
    closedir(dir);
    // readdir gives no fixed order, so sorting lets tests compare whole lists.
    std::sort(names.begin(), names.end());
    return names;
}

} // namespace nettest
