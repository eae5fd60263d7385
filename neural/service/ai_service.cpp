/*
 * Posts one body per call to the service over TLS, reads the whole answer into memory, and builds
 * the stem request for an audio file on top of that. A call resolves the host, connects directly
 * or by a race over the addresses, starts TLS, sends the request, then reads status line, headers
 * and body in that order. Calls share the installed resolver, guarded by a mutex, and the race
 * records kept in the settings. A result of 0 only means a complete exchange, so the HTTP status
 * has to be checked separately.
 */
#include "neural/service/ai_service.h"

#include "core/files/file_io.h"
#include "core/net/http_request.h"
#include "core/net/socket_connection.h"
#include "core/net/tcp.h"
#include "core/settings/diagnostic_record.h"
#include "core/settings/maker_hosts.h"
#include "core/settings/settings_store.h"
#include "core/settings/system_info.h"
#include "core/text/formatter.h"
#include "core/threads/task_context.h"
#include "platform/net/tls_client.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <mutex>
#include <string>

namespace {

std::mutex gResolverLock;
LAiServiceResolver gResolver;

uint64_t SystemResolve(const char* host, uint16_t port, LAiServiceAddress out[6])
{
    LHostAddressList list;
    ResolveHostAddresses(&list, host);
    for (uint64_t i = 0; i < list.count; ++i) {
        out[i].address = list.addresses[i];
        out[i].connectTo = sockaddr_in{};
        out[i].connectTo.sin_family = AF_INET;
        out[i].connectTo.sin_port = htons(port);
        out[i].connectTo.sin_addr.s_addr = list.addresses[i];
    }
    return list.count;
}

uint64_t Resolve(const char* host, uint16_t port, LAiServiceAddress out[6])
{
    // The resolver is copied under the lock and called after its release, so a slow look-up holds
    // up no other caller and a resolver may itself call SetAiServiceResolver without deadlock.
    LAiServiceResolver resolver;
    {
        std::lock_guard<std::mutex> lock(gResolverLock);
        resolver = gResolver;
    }
    const uint64_t n = resolver ? resolver(host, port, out) : SystemResolve(host, port, out);
    return std::min<uint64_t>(n, LHostAddressList::kMaxAddresses);
}

bool StartsWithNoCase(const char* text, const char* prefix)
{
    return strncasecmp(text, prefix, std::strlen(prefix)) == 0;
}

void AddressText(uint32_t address, char out[32])
{
    const auto* b = reinterpret_cast<const uint8_t*>(&address);
    std::snprintf(out, 32, "%d.%d.%d.%d", b[0], b[1], b[2], b[3]);
}

std::string Name(const char* hostPart, const char* suffix)
{
    return std::string(hostPart) + suffix;
}

// The stored race winner is fresh for 302,400 s x 2^checkcount.
bool RecordIsFresh(const char* hostPart, int64_t now)
{
    char stored[kSettingTextSize];
    ReadSettingString(kSettingsCurrentUser, "TCPConnection", hostPart, "", stored);
    if (!stored[0])
        return false;
    // A missing time reads as 0 and so makes the record stale. The clamp keeps a damaged count
    // from shifting too far: count 0 gives 302,400 s (3.5 days), count 3 gives 2,419,200 s (28
    // days).
    const int64_t last = ReadSettingInt64("TCPConnection", Name(hostPart, "_lastcheck").c_str(), 0);
    const int32_t count = std::clamp(ReadSettingInt("TCPConnection", Name(hostPart, "_checkcount").c_str(), 0), 0, 3);
    return last + (kAiServiceRecordSeconds << count) > now;
}

void RecordRaceWinner(const char* hostPart, uint32_t address, int64_t now)
{
    char text[32], stored[kSettingTextSize];
    AddressText(address, text);
    ReadSettingString(kSettingsCurrentUser, "TCPConnection", hostPart, "", stored);
    const std::string countName = Name(hostPart, "_checkcount");
    // A new address, or a first record, starts at 0. The same address winning again steps through
    // 1 and 2 to 3 and stays there, and each step doubles the fresh time.
    int32_t count = std::clamp(ReadSettingInt("TCPConnection", countName.c_str(), 0), 0, 3);
    if (std::strcmp(stored, text) != 0)
        count = 0;
    else if (count <= 2)
        count += 1;
    char when[32];
    std::snprintf(when, sizeof when, "%lld", (long long)now);
    WriteSettingString(kSettingsCurrentUser, "TCPConnection", hostPart, text);
    WriteSettingString(kSettingsCurrentUser, "TCPConnection", Name(hostPart, "_lastcheck").c_str(), when);
    WriteSettingInt("TCPConnection", countName.c_str(), count);
}

// Connects fd to the host: directly while the stored race record is fresh,
// else by a race whose winner is recorded.
int ConnectToService(LTaskContext* task, const char* hostPart, const char* host, uint16_t port, int* fd)
{
    LAiServiceAddress found[LHostAddressList::kMaxAddresses];
    const uint64_t count = Resolve(host, port, found);
    const int64_t now = int64_t(::time(nullptr));
    // Only a failed direct attempt falls through to the race; success and cancellation return at
    // once. A direct success leaves the record untouched, so its time runs out and a later call
    // races again.
    if (count > 0 && RecordIsFresh(hostPart, now)) {
        const int result = ConnectSocketAddress(task, fd, found[0].connectTo, kAiServiceRaceMs, true);
        if (result != kNetFailed)
            return result;
    }
    if (count == 0)
        return kNetFailed;
    sockaddr_in addresses[LHostAddressList::kMaxAddresses];
    for (uint64_t i = 0; i < count; ++i)
        addresses[i] = found[i].connectTo;
    size_t winner = 0;
    const int result = ConnectFirstOfAddresses(task, fd, addresses, count, kAiServiceRaceMs, &winner);
    if (result == kNetDone)
        RecordRaceWinner(hostPart, found[winner].address, now);
    return result;
}

// The status line "HTTP/<major>.<minor> <status> <reason>".
bool ParseStatusLine(const char* line, uint32_t* status)
{
    int code = 0;
    // Skipped conversions are not counted, so 1 means the status was read: "HTTP/1.1 200 OK" gives
    // 200, and a line without a reason passes too. Negative numbers are refused before the
    // unsigned cast.
    if (std::sscanf(line, "HTTP/%*d.%*d %d %*s", &code) != 1 || code < 0)
        return false;
    *status = uint32_t(code);
    return true;
}

// Without a length the close ends the body: only the session's own close
// alert counts, since a cut connection would leave a truncated answer that
// looks whole (the socket reads as closed once the reset was taken).
bool EndedInOrder(LSocketConnection* c)
{
    return c->IsTls() ? platform::TlsPeerClosed(c->tls) : c->PeerHasClosed();
}

// The body after the header lines: n bytes when the length is known, else
// up to an orderly close.
int ReadBody(LTaskContext* task, LSocketConnection* c, bool hasLength, uint64_t n, LVector<uint8_t>* response,
             uint32_t receiveTimeoutMs)
{
    // The spare byte means that a length of 0 still asks for some capacity. The count is set only
    // once all n bytes are in, so a failed or cancelled read leaves it at 0.
    if (hasLength) {
        if (!response->SetCapacity(n + 1))
            return kNetFailed;
        uint64_t got = 0;
        while (got < n) {
            size_t count = 0;
            const int result = c->Receive(task, response->Data() + got, size_t(n - got), &count, receiveTimeoutMs);
            if (result != kNetDone)
                return result;
            got += count;
        }
        response->SetCount(n);
        return kNetDone;
    }
    constexpr uint64_t kPiece = 32768;
    for (;;) {
        const uint64_t have = response->Count();
        // Room for a whole piece is made before each read. Growth is at least 32,768 bytes,
        // otherwise half of what is held: at 200,000 bytes the capacity rises by 100,000.
        if (response->Capacity() - have < kPiece) {
            const uint64_t grown = response->Capacity() + std::max(have / 2, kPiece);
            if (grown > kAiServiceAnswerLimit + kPiece || !response->SetCapacity(grown))
                return kNetFailed;
        }
        size_t count = 0;
        const int result = c->Receive(task, response->Data() + have, size_t(kPiece), &count, receiveTimeoutMs);
        if (result == kNetCancelled)
            return kNetCancelled;
        // A failed receive may just be the end of a body without a length, so the way the
        // connection ended decides. Cancellation is taken out above because it must not count as
        // an end.
        if (result != kNetDone)
            return EndedInOrder(c) ? kNetDone : kNetFailed;
        if (count == 0)
            return kNetDone;
        if (have + count > kAiServiceAnswerLimit)
            return kNetFailed;
        response->SetCount(have + count);
    }
}

// Sends the request and reads the answer on a connection whose TLS is already up. The status is
// stored before the headers are read, so a non-zero status can accompany a failed result and the
// caller must look at the result first.
int Exchange(LTaskContext* task, LSocketConnection* c, const char* hostPart, const char* path, const void* body,
             uint64_t bodyLength, uint32_t* status, LVector<uint8_t>* response, uint32_t sendTimeoutMs,
             uint32_t receiveTimeoutMs)
{
    *status = 0;
    response->SetCount(0);
    char length[32];
    std::snprintf(length, sizeof length, "%llu", (unsigned long long)bodyLength);
    std::string head = std::string("POST ") + path + " HTTP/1.0\r\nHost: " + hostPart + "\r\nContent-Length: " +
                       length + "\r\n\r\n";
    int result = c->SendAll(task, head.data(), head.size(), sendTimeoutMs);
    if (result == kNetDone && bodyLength)
        result = c->SendAll(task, body, size_t(bodyLength), sendTimeoutMs);
    if (result != kNetDone)
        return result;

    LStringLongTemplate<char> line;
    result = c->ReadLine(task, &line, receiveTimeoutMs);
    if (result != kNetDone)
        return result;
    if (!ParseStatusLine(line.Text(), status))
        return kNetFailed;
    // The one head reader: names in any case, a bound on the head's lines
    // and bytes, so a server cannot hold the call line by line.
    LHttpHeaders headers;
    result = ReadHttpHeaders(task, c, receiveTimeoutMs, &headers);
    if (result != kNetDone)
        return result;
    // Chunked bodies are handled first because their framing must be taken off; ReadBody would
    // store the chunk sizes as data. The decoded text is then copied into the caller's vector.
    if (headers.chunked) {
        LStringLongTemplate<char> text;
        result = ReadHttpBody(task, c, headers, &text, kAiServiceAnswerLimit, receiveTimeoutMs);
        if (result != kNetDone)
            return result;
        if (!response->SetCapacity(text.Length() + 1))
            return kNetFailed;
        if (text.Length())
            std::memcpy(response->Data(), text.Text(), text.Length());
        response->SetCount(text.Length());
        return kNetDone;
    }
    // A length past what memory may hold ends the exchange rather than
    // guessing the body.
    if (headers.hasLength && headers.contentLength > kAiServiceAnswerLimit)
        return kNetFailed;
    return ReadBody(task, c, headers.hasLength, headers.contentLength, response, receiveTimeoutMs);
}

} // namespace

void SetAiServiceResolver(LAiServiceResolver resolver)
{
    std::lock_guard<std::mutex> lock(gResolverLock);
    gResolver = std::move(resolver);
}

int PostToAiService(LTaskContext* task, const char* url, const void* body, uint64_t bodyLength, uint32_t* status,
                    LVector<uint8_t>* response, uint32_t sendTimeoutMs, uint32_t receiveTimeoutMs)
{
    *status = 0;
    response->SetCount(0);
    // Users' audio goes only over a verified TLS session.
    if (!url || !StartsWithNoCase(url, "https://"))
        return kNetFailed;
    char hostPart[260];
    // The path is a part of the URL, so the buffer is sized by it. The split leaves a C string
    // there, and the resize cuts off the padding, which would otherwise put zero bytes into the
    // request line.
    std::string path(std::strlen(url) + 2, '\0');
    SplitHostAndPath(url, hostPart, path.data(), path.size());
    path.resize(std::strlen(path.c_str()));
    if (path.empty())
        path = "/";
    // Both texts go unescaped into the request head, so they must pass the check before anything
    // is connected or sent.
    if (!hostPart[0] || !IsSafeRequestToken(hostPart) || !IsSafeRequestToken(path.c_str()))
        return kNetFailed;
    char host[260];
    // hostPart keeps the port for the Host field and the settings keys, so two ports on one host
    // have separate race records. host is the bare name for the look-up and the TLS peer.
    const uint16_t port = SplitHostPort(hostPart, host, 443);

    LSocketConnection c;
    int result = ConnectToService(task, hostPart, host, port, &c.fd);
    if (result != kNetDone)
        return result;
    std::snprintf(c.peerName, sizeof c.peerName, "%s", host);
    result = c.StartTls(task, kAiServiceRaceMs);
    if (result == kNetDone)
        result = Exchange(task, &c, hostPart, path.c_str(), body, bodyLength, status, response, sendTimeoutMs,
                          receiveTimeoutMs);
    c.Close();
    return result;
}

void GetAiServiceBase(char out[260])
{
    char host[260];
    // The host the user named for online separation, else the maker's.
    ReadSettingString(kSettingsCurrentUser, "Settings", "SeparationHost", "", host);
    if (!host[0])
        GetMakerHost(MakerHost::kAiService, host);
    FormatToBuffer(out, 260, "https://%s", host);
}

bool IsInternetReachable()
{
    // The hosts are tried in turn and the first connection answers true, so the two connection
    // limits add up to 1,000 ms when neither responds.
    const struct
    {
        MakerHost host;
        uint32_t ms;
    } probes[] = {{MakerHost::kProbeHost1, 750}, {MakerHost::kProbeHost2, 250}};
    for (const auto& probe : probes) {
        char host[260];
        GetMakerHost(probe.host, host);
        int fd = -1;
        const int result = ConnectTcp(nullptr, &fd, host, probe.ms);
        CloseSocket(&fd);
        if (result == kNetDone)
            return true;
    }
    return false;
}

// Stem separation ---------------------------------------------------------------

namespace {

int64_t FileSize(const char* path)
{
    struct stat st;
    if (!path || stat(path, &st) != 0 || !S_ISREG(st.st_mode))
        return -1;
    return int64_t(st.st_size);
}

} // namespace

bool CanSendForStemSeparation(const char* path)
{
    const int64_t size = FileSize(path);
    return size >= 1 && uint64_t(size) <= kStemSeparationLimit;
}

int RequestStemSeparation(LTaskContext* task, const char* path, int stemOperation, LVector<uint8_t>* response,
                          uint32_t* detail)
{
    *detail = kStemDetailNone;
    // Sizes are tested again here, since the file may have changed after a call to
    // CanSendForStemSeparation. A size of 0 or -1 reports no data, one above the limit too large.
    const int64_t size = FileSize(path);
    if (size < 1 || uint64_t(size) > kStemSeparationLimit) {
        *detail = size > 0 ? kStemDetailTooLarge : kStemDetailNoData;
        return 2;
    }
    auto* bytes = static_cast<uint8_t*>(AllocateLimited(uint64_t(size)));
    if (!bytes) {
        *detail = kStemDetailNoMemory;
        return 2;
    }
    struct Free
    {
        uint8_t* p;
        ~Free() { std::free(p); }
    } free{bytes};
    // A file that shrank under us is not sent with bytes it no longer holds.
    const int fd = open(path, O_RDONLY | O_CLOEXEC);
    if (fd >= 0)
        flock(fd, LOCK_SH);
    const bool whole = fd >= 0 && ReadFully(fd, bytes, uint64_t(size)) == uint64_t(size);
    if (fd >= 0)
        close(fd);
    if (!whole) {
        *detail = kStemDetailNoData;
        return 2;
    }
    if (task && task->IsCancelled()) {
        *detail = kStemDetailCancelled;
        return 1;
    }
    char base[260], url[1024];
    GetAiServiceBase(base);
    std::snprintf(url, sizeof url, "%s/stemseparator?stemop=%d", base, stemOperation);
    // One millisecond per byte on top of 15 s: a 10,000,000-byte file gets 10,015,000 ms. The cap
    // stays one below kWaitForever so that a computed time cannot be taken for an endless wait.
    const uint32_t timeout = uint32_t(std::min<uint64_t>(uint64_t(size) + 15000, kWaitForever - 1));
    uint32_t status = 0;
    const int result = PostToAiService(task, url, bytes, uint64_t(size), &status, response, timeout, timeout);
    // Cancellation during the exchange leaves detail at kStemDetailNone, so callers must look at
    // the result too.
    if (result == 1)
        return 1;
    // A complete exchange with a status such as 404 lands in the failure below, and an empty
    // answer with status 200 counts as failed as well.
    if (result == 0 && status == 200) {
        if (response->Count() == 0) {
            RecordDiagnosticMessage("SepNoData");
            *detail = kStemDetailNoData;
            return 2;
        }
        return 0;
    }
    RecordDiagnosticMessage("SepProcF");
    *detail = kStemDetailExchangeFailed;
    return 2;
}
