#include "core/net/http_download.h"

#include "core/files/file_io.h"
#include "core/files/replace_file.h"
#include "core/net/http_request.h"
#include "core/net/socket_connection.h"
#include "core/threads/task_context.h"

#include <fcntl.h>
#include <strings.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr size_t kPiece = 8192;
constexpr uint32_t kGetConnectMs = 20000;
constexpr uint32_t kGetBodyMs = 40000;
constexpr uint32_t kDownloadMs = 60000;
constexpr uint32_t kDownloadSendMs = 33194;
// Free space is looked at again after each such stretch written.
constexpr uint64_t kFreeSpaceCheckBytes = 1ull << 20;

bool Cancelled(LTaskContext* ctx)
{
    return ctx && ctx->IsCancelled();
}

void Progress(LTaskContext* ctx, double value)
{
    if (ctx)
        ctx->SetProgress(value);
}

bool StartsWithNoCase(const char* text, const char* prefix)
{
    return strncasecmp(text, prefix, std::strlen(prefix)) == 0;
}

// Maps the progress of a nested fetch into a part of the caller's range.
class RangeTaskContext : public LTaskContext
{
public:
    RangeTaskContext(LTaskContext* outer, double from, double span) : outer_(outer), from_(from), span_(span)
    {
    }
    bool IsCancelled() override { return Cancelled(outer_); }
    int Sleep(uint32_t ms) override { return outer_ ? outer_->Sleep(ms) : kWaitTimedOut; }
    int Wait(const LSignalObject& signal, uint32_t ms) override
    {
        return outer_ ? outer_->Wait(signal, ms) : kWaitTimedOut;
    }
    int WaitAny(LPollSet* set, uint32_t ms) override
    {
        return outer_ ? outer_->WaitAny(set, ms) : kWaitTimedOut;
    }
    void ShowMessage(const char* text) override
    {
        if (outer_)
            outer_->ShowMessage(text);
    }
    void SetStatusText(const char* text, int line) override
    {
        if (outer_)
            outer_->SetStatusText(text, line);
    }
    void SetProgress(double fraction) override { Progress(outer_, from_ + span_ * fraction); }

private:
    LTaskContext* outer_;
    double from_;
    double span_;
};

// The file being written: a temporary name beside the target, renamed over
// it when complete and removed otherwise. It holds no more than its cap and
// leaves the volume its reserve.
class DownloadFile
{
public:
    DownloadFile(LTaskContext* ctx, const char* target, uint64_t cap) : ctx_(ctx), target_(target), cap_(cap) {}
    ~DownloadFile() { Discard(); }

    // A declared length is weighed before anything is written.
    bool Open(bool hasLength, uint64_t length)
    {
        if (hasLength && length > cap_)
            return TooLarge();
        temp_ = MakeSiblingTempFile(target_.c_str());
        fd_ = temp_.empty() ? -1 : open(temp_.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC | O_NOFOLLOW);
        if (fd_ < 0) {
            Discard();
            return false;
        }
        return RoomFor(hasLength ? length : 0);
    }

    bool Write(const char* bytes, size_t n)
    {
        if (n > cap_ - written_)
            return TooLarge();
        if (!WriteFully(fd_, bytes, n)) {
            Discard();
            return false;
        }
        written_ += n;
        if (written_ - checked_ >= kFreeSpaceCheckBytes) {
            checked_ = written_;
            return RoomFor(0);
        }
        return true;
    }

    bool Commit()
    {
        bool ok = close(fd_) == 0;
        fd_ = -1;
        ok = ok ? CommitSiblingFile(temp_.c_str(), target_.c_str()) : (unlink(temp_.c_str()), false);
        temp_.clear();
        return ok;
    }

    void Discard()
    {
        if (fd_ >= 0)
            close(fd_);
        fd_ = -1;
        if (!temp_.empty())
            unlink(temp_.c_str());
        temp_.clear();
    }

private:
    bool TooLarge()
    {
        Discard();
        if (ctx_)
            ShowMessageFormatted(ctx_, "The download of \"%s\" was stopped: it is larger than %llu bytes.",
                                 target_.c_str(), static_cast<unsigned long long>(cap_));
        return false;
    }

    // What is still to come must fit above the reserve.
    bool RoomFor(uint64_t more)
    {
        struct statvfs info;
        if (fstatvfs(fd_, &info) != 0)
            return true; // nothing known to go by
        uint64_t free = uint64_t(info.f_bavail) * info.f_frsize;
        if (free >= kDownloadFreeSpaceReserve && free - kDownloadFreeSpaceReserve >= more)
            return true;
        Discard();
        if (ctx_)
            ShowMessageFormatted(ctx_, "The download of \"%s\" was stopped: the disk is nearly full.",
                                 target_.c_str());
        return false;
    }

    LTaskContext* ctx_;
    std::string target_;
    uint64_t cap_;
    uint64_t written_ = 0;
    uint64_t checked_ = 0;
    std::string temp_;
    int fd_ = -1;
};

// Reads the header lines for the Location by the head's deadline; false when
// there is none or they cannot be read.
bool FindLocation(LTaskContext* ctx, LSocketConnection* c, const LNetDeadline& headDeadline,
                  std::string* location)
{
    LHttpHeaders headers;
    if (ReadHttpHeaders(ctx, c, headDeadline, &headers) != kNetDone || headers.location.empty())
        return false;
    *location = headers.location;
    return true;
}

int FetchToFile(LTaskContext* ctx, const char* url, const char* filePath, bool followRedirects,
                bool requireTls, uint64_t maxBytes);

// Follows one redirect: resolves the location, refuses a step down from TLS
// to plain HTTP, and fetches without following further.
int FollowRedirect(LTaskContext* ctx, LSocketConnection* c, const LNetDeadline& headDeadline,
                   const char* requested, const char* filePath, bool requireTls, LTaskContext* fetchContext,
                   bool followAgain, uint64_t maxBytes)
{
    std::string location;
    if (!FindLocation(ctx, c, headDeadline, &location))
        return kNetFailed;
    std::string next;
    if (!ResolveRedirectLocation(requested, location.c_str(), &next))
        return kNetFailed;
    bool secure = requireTls || c->IsTls();
    c->Reset();
    return FetchToFile(fetchContext, next.c_str(), filePath, followAgain, secure, maxBytes);
}

int FetchToFile(LTaskContext* ctx, const char* url, const char* filePath, bool followRedirects,
                bool requireTls, uint64_t maxBytes)
{
    bool tls = StartsWithNoCase(url, "https:");
    if (requireTls && !tls)
        return kNetFailed;
    char hostPort[260];
    // Signed download addresses run to hundreds of bytes: the whole path is kept.
    std::vector<char> pathBuffer(std::strlen(url) + 2);
    SplitHostAndPath(url, hostPort, pathBuffer.data(), pathBuffer.size());
    std::string path = pathBuffer[0] ? pathBuffer.data() : "/";
    if (!IsSafeRequestToken(hostPort) || !IsSafeRequestToken(path.c_str()))
        return kNetFailed;

    LSocketConnection c;
    int result;
    if (tls) {
        result = c.Connect(ctx, hostPort, kDownloadMs);
    } else {
        char host[260];
        uint16_t port = SplitHostPort(hostPort, host, 80);
        LHostAddressList list;
        ResolveHostAddresses(&list, host);
        result = c.ConnectResolved(ctx, host, list, port, kDownloadMs);
    }
    if (result != kNetDone)
        return result;
    std::string head = "GET " + path + " HTTP/1.0\r\nHost: " + hostPort + "\r\n\r\n";
    result = c.SendAll(ctx, head.data(), head.size(), kDownloadSendMs);
    if (result != kNetDone)
        return result;

    // Status line and headers, a redirect's too, within one wait from the send.
    const LNetDeadline headDeadline = LNetDeadline::In(kDownloadHeadMs);
    char statusLine[260];
    size_t length = 0;
    result = c.ReadLineBounded(ctx, statusLine, 259, &length, headDeadline.LeftMs());
    if (result != kNetDone)
        return result;
    statusLine[length] = 0;
    if (!StartsWithNoCase(statusLine, "HTTP/"))
        return kNetFailed;
    int status = ParseHttpStatusCode(statusLine);
    if (status >= 300 && status <= 399 && followRedirects)
        return FollowRedirect(ctx, &c, headDeadline, url, filePath, requireTls || tls, ctx, false, maxBytes);
    if (status < 200 || status > 299)
        return kNetFailed;

    LHttpHeaders headers;
    result = ReadHttpHeaders(ctx, &c, headDeadline, &headers);
    if (result != kNetDone)
        return result;
    bool hasLength = headers.hasLength;
    uint64_t contentLength = headers.contentLength;
    DownloadFile file(ctx, filePath, maxBytes);
    if (!file.Open(hasLength, contentLength))
        return kNetFailed;
    double step =
        hasLength ? 1.0 / double((contentLength >> 13) + 1) : 1.0 / double((0xFFFFFFFFull >> 13) + 1);
    double progress = 0;
    uint64_t remaining = contentLength;
    // The whole body by one deadline: a wait, and the time its length (or,
    // to the close, what came) allows at the slowest pace a body may keep.
    LNetDeadline deadline = LNetDeadline::In(kDownloadMs);
    if (hasLength)
        deadline.Extend(HttpBodyAllowanceMs(contentLength));
    char piece[kPiece];
    while (!hasLength || remaining) {
        if (Cancelled(ctx))
            return kNetCancelled;
        size_t want = hasLength ? size_t(std::min<uint64_t>(remaining, kPiece)) : kPiece;
        size_t got = 0;
        result = ReceiveExactBy(ctx, &c, piece, want, &got, deadline);
        if (!hasLength)
            deadline.Extend(HttpBodyAllowanceMs(got));
        if (result == kNetCancelled)
            return result;
        bool ended = false;
        if (result != kNetDone) {
            // Only an orderly close ends a body without length; a length must be met.
            if (hasLength || !c.PeerHasClosed())
                return kNetFailed;
            ended = true;
        }
        if (!file.Write(piece, got))
            return kNetFailed;
        remaining -= hasLength ? got : 0;
        progress = std::min(1.0, progress + step);
        Progress(ctx, progress);
        if (ended)
            break;
    }
    return file.Commit() ? kNetDone : kNetFailed;
}

} // namespace

bool ResolveRedirectLocation(const char* requested, const char* location, char out[260])
{
    auto copy = [&](const std::string& text) {
        size_t n = std::min<size_t>(text.size(), 259);
        std::memcpy(out, text.data(), n);
        out[n] = 0;
    };
    if (std::strstr(location, "://")) {
        copy(location);
        return true;
    }
    if (!*location) {
        copy(std::string(requested) + "/");
        return true;
    }
    char base[260];
    copy(requested);
    std::memcpy(base, out, 260);
    if (location[0] == '/') {
        // Back to scheme and host.
        char parent[260];
        while (ParentUrl(parent, base) && parent[0])
            std::memcpy(base, parent, 260);
        copy(std::string(base) + location);
        return true;
    }
    for (;;) {
        if (std::strncmp(location, "../", 3) == 0) {
            char parent[260];
            if (!ParentUrl(parent, base) || !parent[0])
                return false;
            std::memcpy(base, parent, 260);
            location += 3;
        } else if (std::strncmp(location, "./", 2) == 0) {
            location += 2;
        } else {
            break;
        }
    }
    copy(std::string(base) + "/" + location);
    return true;
}

bool ResolveRedirectLocation(const char* requested, const char* location, std::string* out)
{
    // An absolute address is taken whole, however long.
    if (std::strstr(location, "://")) {
        *out = location;
        return true;
    }
    // A relative one is resolved against the request; one that would not fit is refused, not cut.
    char resolved[260];
    if (std::strlen(requested) > 259 || std::strlen(location) > 259 ||
        !ResolveRedirectLocation(requested, location, resolved) || std::strlen(resolved) >= 259)
        return false;
    *out = resolved;
    return true;
}

int HttpGetDownload(LTaskContext* ctx, const char* url, const char* filePath, bool followRedirects,
                    uint64_t maxBytes)
{
    return FetchToFile(ctx, url, filePath, followRedirects, false, maxBytes);
}

int HttpGet(LTaskContext* ctx, const char* url, const char* query, const char* extraHeaders,
            const char* filePath, LStringLongTemplate<char>* response, int* status, bool followRedirects,
            uint64_t maxResponseBytes)
{
    if (response)
        response->Clear();
    if (status)
        *status = 0;
    Progress(ctx, 0);
    LHttpUrl address;
    if (!ParseHttpUrl(url, &address) || !IsSafeHeaderText(extraHeaders) ||
        (query && *query && !IsSafeRequestToken(query)) || (!response && !filePath))
        return kNetFailed;
    if (Cancelled(ctx))
        return kNetCancelled;

    LSocketConnection c;
    int result = ConnectHttpUrl(ctx, &c, address, kGetConnectMs);
    if (result != kNetDone)
        return result;
    Progress(ctx, 0.05);

    std::string head = "GET " + address.target + (query && *query ? std::string("?") + query : "") +
                       " HTTP/1.0\r\nHost: " + address.host + "\r\n" +
                       (extraHeaders && *extraHeaders ? std::string(extraHeaders) + "\r\n" : "") + "\r\n";
    result = c.SendAll(ctx, head.data(), head.size(), kGetConnectMs + uint32_t(head.size()));
    if (result != kNetDone)
        return result;

    // The head, status line and all, within one wait from the send.
    const LNetDeadline headDeadline = LNetDeadline::In(kHttpGetHeadMs);
    LStringLongTemplate<char> line;
    result = c.ReadLine(ctx, &line, headDeadline.LeftMs());
    if (result != kNetDone)
        return result;
    Progress(ctx, 0.1);
    int code = ParseHttpStatusCode(line.Text());
    if (status)
        *status = code;
    bool success = code >= 200 && code <= 299;
    if (!response && !success) {
        if (code >= 300 && code <= 399 && followRedirects) {
            // The redirect target may redirect once more.
            RangeTaskContext sub(ctx, 0.1, 0.9);
            return FollowRedirect(ctx, &c, headDeadline, url, filePath, false, &sub, true, maxResponseBytes);
        }
        return kNetFailed;
    }

    LHttpHeaders headers;
    result = ReadHttpHeaders(ctx, &c, headDeadline, &headers);
    if (result != kNetDone)
        return result;
    bool hasLength = headers.hasLength;
    uint64_t contentLength = headers.contentLength;
    Progress(ctx, 0.15);
    if (response && hasLength && contentLength > maxResponseBytes)
        return kNetFailed;
    DownloadFile file(ctx, filePath ? filePath : "", maxResponseBytes);
    if (!response && !file.Open(hasLength, contentLength))
        return kNetFailed;

    double step = hasLength ? 0.7999999999999999 / double(contentLength / 8193 + 1) : 6.250274577144521e-05;
    double progress = 0.15;
    uint64_t remaining = contentLength;
    LNetDeadline deadline = LNetDeadline::In(kGetBodyMs);
    if (hasLength)
        deadline.Extend(HttpBodyAllowanceMs(contentLength));
    char piece[kPiece];
    while (!hasLength || remaining) {
        size_t want = hasLength ? size_t(std::min<uint64_t>(remaining, kPiece)) : kPiece;
        size_t got = 0;
        result = ReceiveExactBy(ctx, &c, piece, want, &got, deadline);
        if (!hasLength)
            deadline.Extend(HttpBodyAllowanceMs(got));
        bool ended = false;
        if (result == kNetCancelled)
            return result;
        if (result != kNetDone) {
            if (hasLength || !c.PeerHasClosed()) {
                if (response)
                    response->Clear();
                return kNetFailed;
            }
            ended = true;
        }
        // Bodies may be binary: every byte is kept, NULs included.
        if (response) {
            if (!AppendHttpBody(response, piece, got, maxResponseBytes)) {
                response->Free();
                return kNetFailed;
            }
        } else if (!file.Write(piece, got)) {
            return kNetFailed;
        }
        remaining -= hasLength ? got : 0;
        if (!ended) {
            progress = std::min(0.95, progress + step);
            Progress(ctx, progress);
        }
        if (ended)
            break;
    }
    c.Close();
    if (response)
        return success ? kNetDone : kNetFailed;
    return file.Commit() ? kNetDone : kNetFailed;
}
