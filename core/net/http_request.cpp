#include "core/net/http_request.h"

#include "core/files/file_lock.h"
#include "core/net/socket_connection.h"
#include "core/text/formatter.h"
#include "core/threads/task_context.h"

#include <fcntl.h>
#include <strings.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <cstring>
#include <vector>

uint64_t HttpBodyAllowanceMs(uint64_t bytes)
{
    return bytes / kHttpBodyMinBytesPerSecond * 1000 +
           bytes % kHttpBodyMinBytesPerSecond * 1000 / kHttpBodyMinBytesPerSecond;
}

int ReceiveExactBy(LTaskContext* ctx, LSocketConnection* c, void* buffer, size_t n, size_t* total,
                   const LNetDeadline& deadline)
{
    *total = 0;
    char* at = static_cast<char*>(buffer);
    while (*total < n) {
        uint32_t left = deadline.LeftMs();
        if (left == 0)
            return kNetFailed;
        size_t count = 0;
        int result = c->Receive(ctx, at + *total, n - *total, &count, left);
        if (result != kNetDone)
            return result;
        *total += count;
    }
    return kNetDone;
}

namespace {

constexpr uint32_t kConnectMs = 40000;
constexpr uint32_t kHeadLineMs = 40000;
constexpr uint32_t kBodyMs = 60000;
constexpr uint32_t kUploadPieceMs = 120000;
constexpr size_t kUploadPiece = 32768;
constexpr size_t kChunkPiece = 4096;
constexpr size_t kBodyPiece = 65536;
constexpr size_t kPostBodyLimit = 200000000;

bool IsAsciiAlnum(unsigned char c)
{
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

void Progress(LTaskContext* ctx, double value)
{
    if (ctx)
        ctx->SetProgress(value);
}

bool ParseHexSize(const char* line, uint64_t* size)
{
    size_t i = 0;
    while (line[i] == ' ' || line[i] == '\t')
        ++i;
    uint64_t value = 0;
    size_t digits = 0;
    for (; std::isxdigit(static_cast<unsigned char>(line[i])); ++i, ++digits) {
        if (value >> 60)
            return false; // more than 64 bits
        int c = std::tolower(static_cast<unsigned char>(line[i]));
        value = value * 16 + uint64_t(c <= '9' ? c - '0' : c - 'a' + 10);
    }
    *size = value;
    return digits > 0;
}

std::string WithLineBreak(const char* text)
{
    return text && *text ? std::string(text) + "\r\n" : std::string();
}

int ReadLineBy(LTaskContext* ctx, LSocketConnection* c, LStringLongTemplate<char>* line,
               const LNetDeadline& deadline, uint64_t maxLength = kMaxLineLength)
{
    uint32_t left = deadline.LeftMs();
    if (left == 0) {
        line->Clear();
        return kNetFailed;
    }
    return c->ReadLine(ctx, line, left, maxLength);
}

// Body framed by Content-Length, received in pieces so that a hostile length
// costs memory only for the bytes that really arrive. The whole body is due
// within firstMs and the time its length allows.
int ReceiveLengthBody(LTaskContext* ctx, LSocketConnection* c, uint64_t length,
                      LStringLongTemplate<char>* response, uint64_t cap, uint32_t firstMs)
{
    if (length > cap)
        return kNetFailed;
    LNetDeadline deadline = LNetDeadline::In(firstMs);
    deadline.Extend(HttpBodyAllowanceMs(length));
    char piece[kBodyPiece];
    while (length) {
        size_t want = length < kBodyPiece ? size_t(length) : kBodyPiece;
        size_t got = 0;
        int result = ReceiveExactBy(ctx, c, piece, want, &got, deadline);
        if (result != kNetDone)
            return result;
        if (!AppendHttpBody(response, piece, got, cap))
            return kNetFailed;
        length -= got;
    }
    return kNetDone;
}

// Each chunk's size adds the time its bytes may take.
int ReceiveChunkedBody(LTaskContext* ctx, LSocketConnection* c, LStringLongTemplate<char>* response,
                       uint64_t cap, uint32_t firstMs)
{
    LNetDeadline deadline = LNetDeadline::In(firstMs);
    LStringLongTemplate<char> line;
    char piece[kChunkPiece];
    for (;;) {
        int result = ReadLineBy(ctx, c, &line, deadline);
        if (result != kNetDone)
            return result;
        uint64_t size = 0;
        if (!ParseHexSize(line.Text(), &size))
            return kNetFailed;
        if (size == 0)
            break;
        deadline.Extend(HttpBodyAllowanceMs(size));
        while (size) {
            size_t want = size < kChunkPiece ? size_t(size) : kChunkPiece;
            size_t got = 0;
            result = ReceiveExactBy(ctx, c, piece, want, &got, deadline);
            if (result != kNetDone)
                return result;
            if (!AppendHttpBody(response, piece, got, cap))
                return kNetFailed;
            size -= got;
        }
        char crlf[2];
        size_t got = 0;
        result = ReceiveExactBy(ctx, c, crlf, 2, &got, deadline);
        if (result != kNetDone)
            return result;
    }
    // Trailer headers, dropped.
    for (;;) {
        int result = ReadLineBy(ctx, c, &line, deadline);
        if (result != kNetDone)
            return result;
        if (line.IsEmpty())
            return kNetDone;
    }
}

} // namespace

bool AppendHttpBody(LStringLongTemplate<char>* body, const void* bytes, uint64_t n, uint64_t cap)
{
    if (n > cap || body->Length() > cap - n)
        return false;
    return body->AppendBytesLimited(bytes, n);
}

bool IsSafeRequestToken(const char* text)
{
    if (!text || !*text)
        return false;
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p; ++p) {
        if (*p <= 32 || *p == 127)
            return false;
    }
    return true;
}

bool IsSafeHeaderText(const char* text)
{
    if (!text || !*text)
        return true;
    const char* line = text;
    for (;;) {
        const char* end = std::strstr(line, "\r\n");
        size_t n = end ? size_t(end - line) : std::strlen(line);
        // Every line is "Name: value": an empty line would end the head early.
        const char* colon = static_cast<const char*>(std::memchr(line, ':', n));
        if (n == 0 || !colon || colon == line)
            return false;
        for (size_t i = 0; i < n; ++i) {
            unsigned char b = static_cast<unsigned char>(line[i]);
            if ((b < 32 && b != '\t') || b == 127)
                return false;
            if (line + i < colon && (b == ' ' || b == '\t'))
                return false;
        }
        if (!end)
            return true;
        line = end + 2;
    }
}

bool ParseHttpUrl(const char* url, LHttpUrl* out)
{
    const char* cursor = url;
    char scheme[260];
    SplitAtToken(&cursor, "://", scheme);
    out->tls = strcasecmp(scheme, "HTTPS") == 0;
    out->port = out->tls ? 443 : 80;
    size_t n = std::strcspn(cursor, "/:?");
    if (n > 259)
        n = 259;
    std::memcpy(out->host, cursor, n);
    out->host[n] = 0;
    cursor += std::strcspn(cursor, "/:?");
    if (*cursor == ':') {
        ++cursor;
        unsigned long port = 0;
        size_t digits = 0;
        while (std::isdigit(static_cast<unsigned char>(*cursor)) && digits < 6) {
            port = port * 10 + unsigned(*cursor++ - '0');
            ++digits;
        }
        if (!digits || port == 0 || port > 65535 || (*cursor && *cursor != '/' && *cursor != '?'))
            return false;
        out->port = uint16_t(port);
    }
    // A request line needs a target: "/" for a bare host, and a query alone gets its slash.
    out->target = *cursor == '/' ? cursor : std::string("/") + cursor;
    return IsSafeRequestToken(out->host) && IsSafeRequestToken(out->target.c_str());
}

int ConnectHttpUrl(LTaskContext* ctx, LSocketConnection* c, const LHttpUrl& address, uint32_t connectMs,
                   uint32_t handshakeMs)
{
    LHostAddressList list;
    ResolveHostAddresses(&list, address.host);
    int result = c->ConnectResolved(ctx, address.host, list, address.port, connectMs);
    if (result != kNetDone || !address.tls)
        return result;
    return c->StartTls(ctx, handshakeMs);
}

int ParseHttpStatusCode(const char* line)
{
    const char* at = std::strstr(line, "HTTP/1.");
    if (!at)
        return 0;
    at += 7;
    // The minor version and the blank after it.
    for (int i = 0; i < 2 && *at; ++i)
        ++at;
    int code = 0;
    while (std::isdigit(static_cast<unsigned char>(*at)) && code < 100000)
        code = code * 10 + (*at++ - '0');
    return code;
}

bool ParseContentLength(const char* text, uint64_t* length)
{
    while (*text == ' ' || *text == '\t')
        ++text;
    uint64_t value = 0;
    size_t digits = 0;
    for (; std::isdigit(static_cast<unsigned char>(*text)); ++text, ++digits) {
        uint64_t digit = uint64_t(*text - '0');
        if (value > (UINT64_MAX - digit) / 10)
            return false;
        value = value * 10 + digit;
    }
    while (*text == ' ' || *text == '\t')
        ++text;
    if (!digits || *text)
        return false;
    *length = value;
    return true;
}

namespace {

// The value after "Name:" when line starts with it in any case, else null.
const char* HeaderValue(const char* line, const char* name)
{
    size_t n = std::strlen(name);
    if (strncasecmp(line, name, n) != 0 || line[n] != ':')
        return nullptr;
    const char* value = line + n + 1;
    while (*value == ' ' || *value == '\t')
        ++value;
    return value;
}

// Calls take(item) for each item of a comma-separated list, blanks trimmed.
template <typename Take> void ForEachListItem(const char* list, Take take)
{
    for (;;) {
        while (*list == ' ' || *list == '\t')
            ++list;
        size_t n = std::strcspn(list, ",");
        size_t end = n;
        while (end && (list[end - 1] == ' ' || list[end - 1] == '\t'))
            --end;
        take(std::string(list, end));
        if (!list[n])
            return;
        list += n + 1;
    }
}

bool IsCompression(const std::string& coding)
{
    return strcasecmp(coding.c_str(), "gzip") == 0 || strcasecmp(coding.c_str(), "x-gzip") == 0 ||
           strcasecmp(coding.c_str(), "deflate") == 0;
}

} // namespace

bool TakeHttpHeaderLine(const char* line, LHttpHeaders* out)
{
    // A line without a name and a colon is no header: most likely a line
    // cut short, whose rest would be read as the next one.
    const char* colon = std::strchr(line, ':');
    if (!colon || colon == line)
        return false;
    // "Name : value" is framed by some readers and not by others.
    for (const char* p = line; p < colon; ++p) {
        if (*p == ' ' || *p == '\t')
            return false;
    }
    if (const char* value = HeaderValue(line, "Content-Length")) {
        uint64_t length = 0;
        if (!ParseContentLength(value, &length) || (out->hasLength && length != out->contentLength))
            return false;
        out->contentLength = length;
        out->hasLength = true;
    } else if (const char* value = HeaderValue(line, "Transfer-Encoding")) {
        // Codings apply in order: only a last "chunked" frames the body.
        bool last = false;
        ForEachListItem(value, [&](const std::string& coding) {
            last = strcasecmp(coding.c_str(), "chunked") == 0;
            if (IsCompression(coding))
                out->compressed = true;
        });
        out->chunked = last;
    } else if (const char* value = HeaderValue(line, "Content-Encoding")) {
        ForEachListItem(value, [&](const std::string& coding) {
            if (IsCompression(coding))
                out->compressed = true;
        });
    } else if (const char* value = HeaderValue(line, "Location")) {
        out->location = value;
        while (!out->location.empty() && (out->location.back() == ' ' || out->location.back() == '\t'))
            out->location.pop_back();
    }
    return true;
}

int ReadHttpHeaders(LTaskContext* ctx, LSocketConnection* c, uint32_t headMs, LHttpHeaders* out)
{
    return ReadHttpHeaders(ctx, c, LNetDeadline::In(headMs), out);
}

int ReadHttpHeaders(LTaskContext* ctx, LSocketConnection* c, const LNetDeadline& deadline, LHttpHeaders* out)
{
    *out = LHttpHeaders();
    LStringLongTemplate<char> line;
    // A header line is taken once the next one shows it is not folded on.
    std::string pending;
    bool hasPending = false;
    size_t lines = 0, bytes = 0;
    for (;;) {
        int result = ReadLineBy(ctx, c, &line, deadline);
        if (result != kNetDone)
            return result;
        bytes += line.Length() + 2;
        if (++lines > kMaxHttpHeadLines + 1 || bytes > kMaxHttpHeadBytes)
            return kNetFailed; // a head without end
        const char* text = line.Text() ? line.Text() : "";
        if (*text == ' ' || *text == '\t') {
            if (!hasPending)
                return kNetFailed; // nothing to continue
            while (*text == ' ' || *text == '\t')
                ++text;
            while (!pending.empty() && (pending.back() == ' ' || pending.back() == '\t'))
                pending.pop_back();
            size_t n = std::strlen(text);
            if (pending.size() + 1 + n > kMaxLineLength)
                return kNetFailed; // folded past what one line may hold
            pending.append(" ").append(text, n);
            continue;
        }
        if (hasPending && !TakeHttpHeaderLine(pending.c_str(), out))
            return kNetFailed;
        if (line.IsEmpty())
            return kNetDone;
        pending.assign(text, std::strlen(text));
        hasPending = true;
    }
}

int ReadHttpBody(LTaskContext* ctx, LSocketConnection* c, const LHttpHeaders& headers,
                 LStringLongTemplate<char>* body, uint64_t cap, uint32_t pieceMs)
{
    if (headers.chunked)
        return ReceiveChunkedBody(ctx, c, body, cap, pieceMs);
    if (headers.hasLength)
        return ReceiveLengthBody(ctx, c, headers.contentLength, body, cap, pieceMs);
    // To the end of the connection: what arrived buys the time for more.
    LNetDeadline deadline = LNetDeadline::In(pieceMs);
    char piece[kBodyPiece];
    for (;;) {
        size_t got = 0;
        uint32_t left = deadline.LeftMs();
        if (left == 0)
            return kNetFailed;
        int result = c->Receive(ctx, piece, sizeof piece, &got, left);
        if (result == kNetCancelled)
            return result;
        if (result != kNetDone)
            return c->PeerHasClosed() ? kNetDone : kNetFailed;
        if (got == 0)
            return kNetDone;
        if (!AppendHttpBody(body, piece, got, cap))
            return kNetFailed;
        deadline.Extend(HttpBodyAllowanceMs(got));
    }
}

int HttpRequest(LTaskContext* ctx, const char* method, const char* url, const char* trailer,
                const char* extraHeaders, const char* uploadPath, const LStringLongTemplate<char>* body,
                LStringLongTemplate<char>* response, const char* contentType, uint64_t maxResponseBytes)
{
    if (response)
        response->Clear();
    if (ctx) {
        ctx->EndIndeterminateProgress();
        ctx->SetProgress(0);
    }
    LHttpUrl address;
    if (!ParseHttpUrl(url, &address) || !IsSafeRequestToken(method) || !IsSafeHeaderText(extraHeaders) ||
        !IsSafeHeaderText(trailer) || (contentType && std::strpbrk(contentType, "\r\n")))
        return kNetFailed;

    // A missing upload file fails before any connection is made.
    uint64_t length = body ? body->Length() : 0;
    if (!body && uploadPath) {
        struct stat st;
        if (stat(uploadPath, &st) != 0)
            return kNetFailed;
        length = uint64_t(st.st_size);
    }

    LSocketConnection c;
    int result = ConnectHttpUrl(ctx, &c, address, kConnectMs);
    if (result != kNetDone)
        return result;
    Progress(ctx, 0.05);

    int file = -1;
    std::string head = std::string(method) + " " + address.target + " HTTP/1.1\r\nHost: " + address.host +
                       "\r\n" + WithLineBreak(extraHeaders);
    bool sendsBody = std::strcmp(method, "POST") == 0 || std::strcmp(method, "PUT") == 0;
    if (sendsBody && contentType && *contentType)
        head += std::string("Content-Type: ") + contentType + "\r\n";
    head += "Content-Length: " + std::to_string(length) + "\r\n\r\n" + WithLineBreak(trailer);
    result = c.SendAll(ctx, head.data(), head.size(), kConnectMs);
    if (result != kNetDone)
        return result;
    Progress(ctx, 0.1);

    if (body && !body->IsEmpty()) {
        double step = 0.85 / double(length / kUploadPiece + 1);
        double progress = 0.1;
        for (uint64_t at = 0; at < body->Length(); at += kUploadPiece) {
            size_t n = size_t(std::min<uint64_t>(kUploadPiece, body->Length() - at));
            result = c.SendAll(ctx, body->Text() + at, n, kUploadPieceMs);
            if (result != kNetDone)
                return result;
            progress += step;
            Progress(ctx, progress);
        }
    } else if (!body && uploadPath) {
        file = open(uploadPath, O_RDONLY | O_CLOEXEC);
        if (file < 0)
            return kNetFailed;
        // Never wait without limit for another holder of the file.
        int locked = LockFileWithRetry(ctx, file, LOCK_SH, kLockTimeoutSmallFile);
        if (locked != 0) {
            close(file);
            if (locked == 1)
                return kNetCancelled;
            if (ctx) {
                LStringLongTemplate<char> message;
                message.Format("Cannot upload \"%s\": another program is using the file.", uploadPath);
                ctx->ShowMessage(message.Text());
            }
            return kNetFailed;
        }
        double step = 0.85 / double(length / kUploadPiece + 1);
        double progress = 0.1;
        LVector<char> buffer;
        if (!buffer.SetCount(kUploadPiece)) {
            close(file);
            return kNetFailed;
        }
        for (uint64_t sent = 0; sent < length;) {
            size_t want = size_t(std::min<uint64_t>(kUploadPiece, length - sent));
            ssize_t got = read(file, buffer.Data(), want);
            if (got != ssize_t(want)) {
                result = kNetFailed;
                break;
            }
            result = c.SendAll(ctx, buffer.Data(), want, kUploadPieceMs);
            if (result != kNetDone)
                break;
            sent += want;
            progress += step;
            Progress(ctx, progress);
            if (ctx) {
                char status[128];
                if (length <= 65536)
                    FormatToBuffer(status, sizeof(status), "Uploading File...");
                else
                    FormatToBuffer(status, sizeof(status), "Uploading File... [%llu of %llu KB]", sent / 1024,
                                   length / 1024);
                ctx->SetStatusText(status, 1);
            }
        }
        close(file);
        if (result != kNetDone)
            return result;
    }

    return ReadHttpResponse(ctx, &c, response, maxResponseBytes);
}

int ReadHttpResponse(LTaskContext* ctx, LSocketConnection* connection, LStringLongTemplate<char>* response,
                     uint64_t maxResponseBytes, uint32_t headMs, int* statusOut)
{
    if (statusOut)
        *statusOut = 0;
    LSocketConnection& c = *connection;
    const LNetDeadline headDeadline = LNetDeadline::In(headMs);
    LStringLongTemplate<char> line;
    int result = ReadLineBy(ctx, &c, &line, headDeadline);
    if (result != kNetDone)
        return result;
    int status = ParseHttpStatusCode(line.Text());
    if (statusOut)
        *statusOut = status;
    int outcome = status >= 200 && status <= 299 ? kNetDone : kNetFailed;
    if (!response)
        return outcome;

    LHttpHeaders headers;
    result = ReadHttpHeaders(ctx, &c, headDeadline, &headers);
    if (result != kNetDone)
        return result;

    if (headers.chunked) {
        result = ReceiveChunkedBody(ctx, &c, response, maxResponseBytes, kHeadLineMs);
    } else if (headers.hasLength) {
        result = ReceiveLengthBody(ctx, &c, headers.contentLength, response, maxResponseBytes, kBodyMs);
    } else {
        // No framing: lines up to an empty one or the end of the connection.
        // A line may be as long as the rest of the cap allows, plus one byte
        // so that one past it holds something and is not taken for the end.
        LNetDeadline deadline = LNetDeadline::In(kHeadLineMs);
        for (;;) {
            uint64_t room = maxResponseBytes - response->Length();
            result = ReadLineBy(ctx, &c, &line, deadline, room == UINT64_MAX ? room : room + 1);
            if (result == kNetFailed && line.IsEmpty() && c.PeerHasClosed()) {
                result = kNetDone;
                break;
            }
            if (result != kNetDone || line.IsEmpty())
                break;
            if (!AppendHttpBody(response, line.Text(), line.Length(), maxResponseBytes)) {
                result = kNetFailed;
                break;
            }
            deadline.Extend(HttpBodyAllowanceMs(line.Length() + 2));
        }
    }
    if (result != kNetDone) {
        response->Clear();
        return result;
    }
    return outcome;
}

int HttpDelete(LTaskContext* ctx, const char* url, const char* trailer, const char* extraHeaders)
{
    const LStringLongTemplate<char> empty;
    return HttpRequest(ctx, "DELETE", url, trailer, extraHeaders, nullptr, &empty, nullptr,
                       "application/x-www-form-urlencoded");
}

namespace {

// Host with port and path, for the HTTP/1.0 helpers; the path gets its slash.
bool SplitForRequest(const char* url, char host[260], std::string* path)
{
    // Pre-authorized upload and download addresses run long: the path is kept whole.
    std::vector<char> buffer(std::strlen(url) + 2);
    SplitHostAndPath(url, host, buffer.data(), buffer.size());
    *path = buffer[0] ? buffer.data() : "/";
    return IsSafeRequestToken(host) && IsSafeRequestToken(path->c_str());
}

// The status line of an answer whose status the caller does not examine.
int SkipStatusLine(LTaskContext* ctx, LSocketConnection* c, uint32_t timeoutMs)
{
    LStringLongTemplate<char> line;
    return c->ReadLine(ctx, &line, timeoutMs);
}

} // namespace

int HttpPost(LTaskContext* ctx, const char* url, const char* body, LStringLongTemplate<char>* response,
             uint32_t timeoutMs, const char* contentType, const char* extraHeaders)
{
    response->Clear();
    size_t bodyLength = body ? std::strlen(body) : 0;
    char host[260];
    std::string path;
    if (!SplitForRequest(url, host, &path) || !IsSafeHeaderText(extraHeaders) || !contentType ||
        std::strpbrk(contentType, "\r\n"))
        return kNetFailed;
    LSocketConnection c;
    int result = c.Connect(ctx, host, timeoutMs);
    if (result != kNetDone)
        return result;
    std::string head = "POST " + path + " HTTP/1.0\r\nHost: " + host + "\r\nContent-Type: " + contentType +
                       "\r\nContent-Length: " + std::to_string(bodyLength) + "\r\n" +
                       WithLineBreak(extraHeaders) + "\r\n";
    result = c.SendAll(ctx, head.data(), head.size(), timeoutMs);
    if (result == kNetDone && bodyLength)
        result = c.SendAll(ctx, body, bodyLength, timeoutMs);
    LHttpHeaders headers;
    if (result == kNetDone)
        result = SkipStatusLine(ctx, &c, timeoutMs);
    if (result == kNetDone)
        result = ReadHttpHeaders(ctx, &c, timeoutMs, &headers);
    if (result == kNetDone)
        result = ReadHttpBody(ctx, &c, headers, response, kPostBodyLimit, timeoutMs);
    if (result != kNetDone)
        response->Clear();
    return result;
}

namespace {

// Grows by at least half again, so appends stay linear; a refused allocation fails.
bool AppendToVector(LVector<uint8_t>* vector, const uint8_t* bytes, size_t n)
{
    uint64_t at = vector->Count();
    if (vector->Capacity() - at < n) {
        uint64_t grow = std::max<uint64_t>(at / 2, std::max<uint64_t>(n, 32768));
        if (!vector->SetCapacity(at + grow))
            return false;
    }
    if (!vector->SetCount(at + n))
        return false;
    std::memcpy(vector->Data() + at, bytes, n);
    return true;
}

} // namespace

int HttpRequestSimple(LTaskContext* ctx, const char* method, const char* url, const char* extraHeaders,
                      const void* body, size_t bodyLength, int* status, LVector<uint8_t>* response,
                      uint32_t sendTimeoutMs, uint32_t receiveTimeoutMs)
{
    if (status)
        *status = 0;
    response->SetCount(0);
    char host[260];
    std::string path;
    if (!SplitForRequest(url, host, &path) || !IsSafeRequestToken(method) || !IsSafeHeaderText(extraHeaders))
        return kNetFailed;
    LSocketConnection c;
    int result = c.Connect(ctx, host, 60000);
    if (result != kNetDone)
        return result;
    // An empty extra header text adds no line: a stray empty line would shift the body.
    std::string head = std::string(method) + " " + path + " HTTP/1.0\r\nHost: " + host +
                       "\r\nContent-Length: " + std::to_string(bodyLength) + "\r\n" +
                       WithLineBreak(extraHeaders) + "\r\n";
    result = c.SendAll(ctx, head.data(), head.size(), sendTimeoutMs);
    if (result == kNetDone && bodyLength)
        result = c.SendAll(ctx, body, bodyLength, sendTimeoutMs);
    if (result != kNetDone)
        return result;

    LStringLongTemplate<char> line;
    result = c.ReadLine(ctx, &line, receiveTimeoutMs);
    if (result != kNetDone)
        return result;
    int code = 0;
    if (std::sscanf(line.Text(), "HTTP/%*d.%*d %d", &code) != 1)
        return kNetFailed;
    if (status)
        *status = code;
    LHttpHeaders headers;
    result = ReadHttpHeaders(ctx, &c, receiveTimeoutMs, &headers);
    if (result != kNetDone)
        return result;
    if (headers.chunked) {
        // Not asked for by a 1.0 request, but framed all the same.
        LStringLongTemplate<char> chunks;
        result = ReadHttpBody(ctx, &c, headers, &chunks, kHttpMemoryBodyLimit, receiveTimeoutMs);
        if (result == kNetDone && !chunks.IsEmpty() &&
            !AppendToVector(response, reinterpret_cast<const uint8_t*>(chunks.Text()),
                            size_t(chunks.Length())))
            result = kNetFailed;
        if (result != kNetDone)
            response->SetCount(0);
        return result;
    }
    bool hasLength = headers.hasLength;
    uint64_t length = headers.contentLength;
    uint8_t piece[32768];
    if (hasLength) {
        while (length) {
            size_t want = length < sizeof(piece) ? size_t(length) : sizeof(piece);
            size_t got = 0;
            result = c.ReceiveExact(ctx, piece, want, &got, receiveTimeoutMs);
            if (result != kNetDone) {
                response->SetCount(0);
                return result;
            }
            if (!AppendToVector(response, piece, got))
                return kNetFailed;
            length -= got;
        }
        return kNetDone;
    }
    for (;;) {
        size_t got = 0;
        result = c.Receive(ctx, piece, sizeof(piece), &got, receiveTimeoutMs);
        if (result == kNetCancelled)
            return result;
        if (result != kNetDone)
            return c.PeerHasClosed() ? kNetDone : kNetFailed;
        if (!AppendToVector(response, piece, got))
            return kNetFailed;
    }
}

int HttpGet(LTaskContext* ctx, const char* url, LStringLongTemplate<char>* body, uint64_t cap, uint32_t waitMs)
{
    body->Clear();
    LHttpUrl address;
    if (!ParseHttpUrl(url, &address))
        return kNetFailed;
    LSocketConnection c;
    int result = ConnectHttpUrl(ctx, &c, address, waitMs, waitMs);
    if (result != kNetDone)
        return result;
    const std::string head = "GET " + address.target + " HTTP/1.1\r\nHost: " + address.host +
                             "\r\nConnection: close\r\n\r\n";
    result = c.SendAll(ctx, head.data(), head.size(), waitMs);
    if (result != kNetDone)
        return result;
    // The whole head, status line and all, within the one wait.
    const LNetDeadline headDeadline = LNetDeadline::In(waitMs);
    LStringLongTemplate<char> line;
    result = ReadLineBy(ctx, &c, &line, headDeadline);
    if (result != kNetDone)
        return result;
    const int status = ParseHttpStatusCode(line.Text());
    LHttpHeaders headers;
    result = ReadHttpHeaders(ctx, &c, headDeadline, &headers);
    if (result == kNetDone)
        result = ReadHttpBody(ctx, &c, headers, body, cap, waitMs);
    if (result == kNetDone && (status < 200 || status > 299))
        result = kNetFailed;
    if (result != kNetDone)
        body->Clear();
    return result;
}

int HttpGetToBuffer(LTaskContext* ctx, const char* url, char* buffer, size_t size, uint32_t timeoutMs)
{
    if (!size)
        return kNetFailed;
    buffer[0] = 0;
    char host[260];
    std::string path;
    if (!SplitForRequest(url, host, &path))
        return kNetFailed;
    std::string head = "GET " + path + " HTTP/1.0\r\nHost: " + host + "\r\n\r\n";
    uint32_t sendMs = timeoutMs == kWaitForever ? timeoutMs : timeoutMs + 15025;
    if (strncasecmp(url, "https://", 8) == 0) {
        // Only the named server, by its verified certificate, can answer.
        LSocketConnection c;
        int result = c.Connect(ctx, host, timeoutMs);
        if (result != kNetDone)
            return result;
        result = c.SendAll(ctx, head.data(), head.size(), sendMs);
        size_t total = 0;
        if (result == kNetDone)
            result = c.ReceiveExact(ctx, buffer, size - 1, &total, timeoutMs);
        buffer[total] = 0;
        return result == kNetCancelled ? kNetCancelled : kNetDone;
    }
    int fd = -1;
    int result = ConnectTcp(ctx, &fd, host, timeoutMs);
    if (result != kNetDone)
        return result;
    result = SendAllPlain(ctx, fd, head.data(), head.size(), sendMs);
    size_t total = 0;
    if (result == kNetDone)
        result = ReceiveExactPlain(ctx, fd, buffer, size - 1, &total, timeoutMs);
    buffer[total] = 0;
    CloseSocket(&fd);
    return result == kNetCancelled ? kNetCancelled : kNetDone;
}

bool IsValidEmailAddress(const char* text)
{
    size_t n = std::strlen(text);
    const char* at = std::strchr(text, '@');
    if (n > 320 || !at)
        return false;
    size_t local = size_t(at - text);
    const char* domain = at + 1;
    size_t domainLength = n - local - 1;
    if (local < 1 || local > 64 || text[0] == '.' || text[local - 1] == '.')
        return false;
    for (size_t i = 0; i < local; ++i) {
        unsigned char c = static_cast<unsigned char>(text[i]);
        if (c == '.' && text[i + 1] == '.')
            return false;
        if (!IsAsciiAlnum(c) && !std::strchr("!#$%&'*+-/=?^_{|}~`.", c))
            return false;
    }
    if (domainLength < 1 || domainLength > 255)
        return false;
    if (!IsAsciiAlnum(static_cast<unsigned char>(domain[0])) ||
        !IsAsciiAlnum(static_cast<unsigned char>(domain[domainLength - 1])))
        return false;
    if (!std::strchr(domain, '.') || std::strstr(domain, ".."))
        return false;
    for (size_t i = 0; i < domainLength; ++i) {
        unsigned char c = static_cast<unsigned char>(domain[i]);
        if (!IsAsciiAlnum(c) && c != '-' && c != '.')
            return false;
    }
    return true;
}
