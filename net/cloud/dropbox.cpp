/*
 * Carries out the cloud operations through the Dropbox HTTP API: sign-in by browser, listings,
 * transfers and changes to items. An operation brings the remote path into Dropbox form, writes a
 * JSON argument and sends it with the bearer token, which LoadToken or Authorize must have filled
 * before. JSON bodies go through PostApi to the API host, while file content travels to or from
 * the content host with its argument in a header. Files above one chunk are uploaded as a session
 * of requests, each on its own connection. The reason for a refused upload is kept in the
 * service's text; refused copies, moves and folder creations show theirs as a message.
 */
#include "net/cloud/dropbox.h"

#include "core/files/file_lock.h"
#include "core/files/process.h"
#include "core/formats/json_document.h"
#include "core/formats/json_members.h"
#include "core/net/browser_redirect.h"
#include "core/net/http_download.h"
#include "core/net/http_request.h"
#include "core/net/socket_connection.h"
#include "core/settings/enciphered_setting.h"
#include "core/settings/maker_hosts.h"
#include "core/settings/settings_store.h"
#include "core/threads/task_context.h"
#include "net/cloud/dropbox_internal.h"
#include "net/cloud/google_auth.h"

#include <fcntl.h>
#include <strings.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace {

// Registered for the redirect "orvo.klangor:dropboxauth"; 15 lower-case letters and digits.
constexpr const char* kDefaultClientId = "k7w2q9d4m1x8r5t";
// Replies of the session requests are small JSON objects.
constexpr uint64_t kSessionReplyLimit = 1 << 20;

std::string Base(MakerHost which)
{
    char host[260];
    GetMakerHost(which, host);
    // No slash is added at the end, as the endpoints joined to it begin with one.
    return std::string("https://") + host;
}

// The ID is put into the sign-in address without escaping, so it may hold nothing that would end
// its parameter or start another one.
bool IsClientId(const char* text)
{
    if (std::strlen(text) != 15)
        return false;
    for (const char* p = text; *p; ++p)
        if (!((*p >= 'a' && *p <= 'z') || (*p >= '0' && *p <= '9')))
            return false;
    return true;
}

// The write mode: "overwrite", "add", or the update of a revision.
void WriteMode(LJsonWriter* writer, bool overwrite, const char* revision)
{
    // Overwriting takes precedence: a revision given along with it is not sent.
    if (overwrite) {
        writer->WriteString("mode", "overwrite");
    } else if (!revision) {
        writer->WriteString("mode", "add");
    } else {
        // For revision "a1b2" the mode becomes an object whose ".tag" is "update" and whose
        // "update" is "a1b2". The service then replaces the file only if that is still its current
        // revision.
        writer->BeginObject("mode");
        writer->WriteString(".tag", "update");
        writer->WriteString("update", revision);
        writer->EndObject();
    }
}

// Closes the descriptor on every way out of the scope; a failed open's -1 is left alone.
struct FdCloser
{
    int fd;
    ~FdCloser()
    {
        if (fd >= 0)
            close(fd);
    }
};

// Reads exactly n bytes at the file's position; false on a short read.
bool ReadBlock(int fd, char* buffer, size_t n)
{
    size_t got = 0;
    // read may deliver less than asked, so it is repeated until the block is full. An interrupted
    // call is tried again, while the end of the file counts as failure because the caller needs
    // all n bytes.
    while (got < n) {
        ssize_t r = read(fd, buffer + got, n - got);
        if (r < 0 && errno == EINTR)
            continue;
        if (r <= 0)
            return false;
        got += size_t(r);
    }
    return true;
}

} // namespace

namespace dropbox_internal {

// out needs 260 bytes: up to 259 of the text, cut if longer, and the terminator.
void CopyText259(char* out, const LStringLongTemplate<char>& text)
{
    size_t n = std::min<uint64_t>(text.Length(), 259);
    std::memcpy(out, text.Text(), n);
    out[n] = 0;
}

// The whole body of a request for a further page: the cursor stands for the folder and options of
// the first one.
LStringLongTemplate<char> CursorBody(const char* cursor)
{
    LStringLongTemplate<char> body;
    LJsonWriter writer(&body);
    writer.BeginObject();
    writer.WriteString("cursor", cursor);
    writer.EndObject();
    return body;
}

int ParseReply(LTaskContext* ctx, const LStringLongTemplate<char>& reply, LJsonMember* root)
{
    LJsonParser parser;
    // A reply without a buffer is parsed as the empty text, so the parser is never handed null.
    return parser.Parse(ctx, root, reply.Text() ? reply.Text() : "");
}

// Writes an HTTP/1.0 POST by hand on a fresh connection and takes its body from fd's current
// position, so a slice of a file can be sent without a copy of it. With length 0 nothing is read
// and fd may be -1. reply and blockProgress may be null. status stays 0 when the exchange ends
// before the response is read, which lets the caller tell a refusal from a broken connection.
int SendOnOwnConnection(LTaskContext* ctx, const std::string& url, const std::string& headerLines,
                        uint64_t length, int fd, LTaskContext* blockProgress,
                        LStringLongTemplate<char>* reply, int* status)
{
    *status = 0;
    if (reply)
        reply->Clear();
    LHttpUrl address;
    // The target and the header lines are pasted into the request head as they are, so they are
    // checked before any connection is made.
    if (!ParseHttpUrl(url.c_str(), &address) || !IsSafeRequestToken(address.target.c_str()) ||
        !IsSafeHeaderText(headerLines.c_str()))
        return kCloudFailed;
    LSocketConnection c;
    // TLS when the address says https, whatever its port.
    int result = ConnectHttpUrl(ctx, &c, address, kDropboxSessionConnectMs);
    if (result != kCloudDone)
        return result;
    std::string head = "POST " + address.target + " HTTP/1.0\r\nHost: " + address.host +
                       "\r\nContent-Length: " + std::to_string(length) + "\r\n";
    // Callers separate their header lines with "\r\n" but leave it off the last one. It is added
    // here, and the empty line after it ends the head.
    if (!headerLines.empty())
        head += headerLines + "\r\n";
    head += "\r\n";
    result = c.SendAll(ctx, head.data(), head.size(), kDropboxSessionStepMs);
    if (result != kCloudDone)
        return result;
    // Block by block from a fixed buffer, so memory use does not grow with the length, and a
    // cancel is noticed between blocks.
    char block[kDropboxSessionBlock];
    for (uint64_t sent = 0; sent < length;) {
        if (ctx->IsCancelled())
            return kCloudCancelled;
        size_t n = size_t(std::min<uint64_t>(sizeof block, length - sent));
        // Content-Length has already been announced, so a file that has become too short cannot be
        // made good and ends the request.
        if (fd < 0 || !ReadBlock(fd, block, n))
            return kCloudFailed;
        result = c.SendAll(ctx, block, n, kDropboxSessionStepMs);
        if (result != kCloudDone)
            return result;
        sent += n;
        // The body fills nine tenths of the progress; the rest is left for the wait for the
        // response.
        if (blockProgress)
            blockProgress->SetProgress(0.9 * double(sent) / double(length));
    }
    // The response is read even when the caller wants no reply, because its status is needed.
    LStringLongTemplate<char> scratch;
    result = ReadHttpResponse(ctx, &c, reply ? reply : &scratch, kSessionReplyLimit, kDropboxSessionStepMs,
                              status);
    c.Close();
    return result;
}

} // namespace dropbox_internal

using namespace dropbox_internal;

std::string DropboxPath(const char* path)
{
    // Dropbox names the root by the empty string, so null, "" and "/" all become "". Other paths
    // must begin with '/': "a.wav" becomes "/a.wav".
    if (!path || !*path || std::strcmp(path, "/") == 0)
        return "";
    return path[0] == '/' ? std::string(path) : "/" + std::string(path);
}

std::string DropboxWebBase()
{
    return Base(MakerHost::kDropboxWeb);
}

std::string DropboxApiBase()
{
    return Base(MakerHost::kDropboxApi);
}

std::string DropboxContentBase()
{
    return Base(MakerHost::kDropboxContent);
}

std::string DropboxClientId()
{
    char id[260];
    ReadSettingString(kSettingsCurrentUser, "Servers", "DropboxClientId", kDefaultClientId, id);
    // A setting that does not have the form of a client ID is passed over for the default.
    return IsClientId(id) ? id : kDefaultClientId;
}

std::string DropboxUploadArgument(const char* path, bool overwrite, const char* revision)
{
    // In the single request an empty revision is no revision.
    if (revision && !*revision)
        revision = nullptr;
    LStringLongTemplate<char> out;
    LJsonWriter writer(&out);
    writer.BeginObject();
    writer.WriteString("path", path);
    WriteMode(&writer, overwrite, revision);
    // With autorename false a name already taken is refused instead of the file being stored under
    // a changed name. Overwriting has no such conflict, so the member is left out there.
    if (!overwrite)
        writer.WriteBool("autorename", false);
    writer.EndObject();
    return out.Text();
}

std::string DropboxDownloadArgument(const char* path, const char* revision)
{
    std::string rev;
    if (revision)
        rev = std::string("rev:") + revision;
    LStringLongTemplate<char> out;
    LJsonWriter writer(&out);
    writer.BeginObject();
    // The revision takes the place of the path: "a1b2" is sent as "rev:a1b2", and the path itself
    // is not sent.
    writer.WriteString("path", revision ? rev.c_str() : path);
    writer.EndObject();
    return out.Text();
}

std::string DropboxSessionArgument(DropboxSessionStep step, const char* sessionId, uint64_t offset,
                                   const char* path, bool overwrite, const char* revision)
{
    LStringLongTemplate<char> out;
    LJsonWriter writer(&out);
    writer.BeginObject();
    // The start request has no cursor, as its reply is what brings the session ID. Later ones name
    // the session and the offset at which their bytes belong, which the service compares with what
    // it has received.
    if (step != DropboxSessionStep::kStart) {
        writer.BeginObject("cursor");
        writer.WriteString("session_id", sessionId);
        writer.WriteUnsigned64("offset", offset);
        writer.EndObject();
    }
    // The target path and write mode go with the finish alone: until then the bytes belong to the
    // session and no file exists at the path.
    if (step == DropboxSessionStep::kFinish) {
        writer.BeginObject("commit");
        writer.WriteString("path", path);
        WriteMode(&writer, overwrite, revision);
        writer.WriteBool("autorename", false);
        writer.WriteBool("mute", false);
        writer.EndObject();
    } else {
        // Keeps the session open for the requests that follow.
        writer.WriteBool("close", false);
    }
    writer.EndObject();
    return out.Text();
}

uint64_t DropboxSessionChunkCount(uint64_t size)
{
    // Rounds to the nearest count: 2.4 chunks give 2 and 2.5 give 3. Less than half a chunk gives
    // 0, which a caller must rule out before dividing by it.
    return (size + kDropboxChunkBytes / 2) / kDropboxChunkBytes;
}

// Built from the token at every call, so a new sign-in takes effect with the next request.
std::string DropboxService::Bearer() const
{
    return std::string("Authorization: Bearer ") + (token.Text() ? token.Text() : "");
}

void DropboxService::LoadToken()
{
    ReadEncipheredLongSetting(kDropboxSection, kDropboxTokenName, &token);
}

// endpoint begins with '/'. reply may be null when the caller has no use for the answer's text.
int DropboxService::PostApi(LTaskContext* ctx, const char* endpoint, const LStringLongTemplate<char>& body,
                            LStringLongTemplate<char>* reply)
{
    std::string url = DropboxApiBase() + endpoint;
    return HttpRequest(ctx, "POST", url.c_str(), nullptr, Bearer().c_str(), nullptr, &body, reply,
                       "application/json");
}

// Tests the token by asking for the account it belongs to. The scope plays no part, as one token
// serves them all.
int DropboxService::CheckAuthorization(LTaskContext* ctx, uint32_t* status, uint32_t)
{
    ctx->SetStatusText("Request Account Information", 0);
    ctx->SetStatusText("Preparing request...", 1);
    ctx->SetProgress(0);
    *status = 0;
    // Without a token the answer is known, so no request is made and the status asks for a
    // sign-in.
    if (token.IsEmpty()) {
        *status = 2;
        return kCloudFailed;
    }
    int code = 0;
    // A POST without a body: length 0, no descriptor and no reply wanted. The HTTP code is what
    // decides below.
    int result = SendOnOwnConnection(ctx, DropboxApiBase() + "/2/users/get_current_account", Bearer(), 0, -1,
                                     nullptr, nullptr, &code);
    if (result == kCloudDone) {
        ctx->SetStatusText("Request completed", 1);
        ctx->SetProgress(1.0);
        return kCloudDone;
    }
    if (result == kCloudCancelled)
        return result;
    // A refused token asks for a new sign-in; anything else is not mended by one.
    *status = code == 401 || code == 403 ? 2 : 1;
    return kCloudFailed;
}

// Asks for the token itself (response_type=token), so it arrives in the fragment of the redirect
// and no second request is needed to exchange a code.
int DropboxService::Authorize(LTaskContext* ctx, uint32_t)
{
    BrowserRedirectWaiter waiter;
    std::strcpy(waiter.name, kDropboxRedirectKey);
    // Registered before the browser opens, so that a redirect which comes back at once finds its
    // waiter.
    RegisterRedirectHandler(waiter.name, &waiter);
    // Only the redirect that answers this request carries the state: a token
    // planted by another program through our URL scheme is not taken.
    const std::string state = OAuthRandomToken(24);
    std::string url = DropboxWebBase() +
                      "/oauth2/authorize?response_type=token&client_id=" + DropboxClientId() +
                      "&redirect_uri=" + kDropboxRedirectUri + "&state=" + state;
    OpenURL(url.c_str());
    int result = WaitForBrowserRedirect(&waiter, ctx);
    // Done before any of the returns below: the waiter is a local, and the handler must not
    // outlive it.
    UnregisterRedirectHandler(waiter.name);
    if (result == kCloudFailed) {
        ctx->ShowMessage("Couldn't authorize application.");
        return kCloudFailed;
    }
    if (result != kCloudDone)
        return result;

    // "dropboxauth", '#' and the fragment.
    const char* parse = "Couldn't parse access token from response.";
    const char* received = waiter.url.Text() ? waiter.url.Text() : "";
    // In "dropboxauth#access_token=..." the first 11 characters are the redirect's key, the '#'
    // stands at index 11 and the fragment starts at 12. The length is tested first, so that index
    // 11 exists.
    if (waiter.url.Length() < 12 || received[11] != '#') {
        ctx->ShowMessage(parse);
        return kCloudFailed;
    }
    // The user's refusal in the browser carries no token. It is caught here and counts as a
    // cancel, or it would end in the parse message below.
    if (std::strstr(received, "access_denied"))
        return kCloudCancelled;
    const char* fragment = received + 12;
    std::string access = QueryStringValue(fragment, "access_token");
    if (access.empty() || QueryStringValue(fragment, "state") != state) {
        ctx->ShowMessage(parse);
        return kCloudFailed;
    }
    // The token serves this client at once; the enciphered setting is where LoadToken finds it for
    // a later one.
    token.Assign(access.c_str());
    WriteEncipheredSetting(kDropboxSection, kDropboxTokenName, access.c_str());
    return kCloudDone;
}

void DropboxService::ClearAuthorization()
{
    // Both copies have to go: a setting left behind would bring the token back at the next
    // LoadToken.
    token.Clear();
    DeleteSetting(kDropboxSection, kDropboxTokenName);
}

int DropboxService::UploadFile(LTaskContext* ctx, const char* remotePath, const char* localPath, char* link,
                               bool overwrite, const char* revision)
{
    // No link is made by an upload, so the caller's buffer just ends up empty.
    if (link)
        link[0] = 0;
    // Owns the bytes path points into, so it has to live until the requests are over. The other
    // operations use the same pair.
    const std::string pathWhole = DropboxPath(remotePath);
    const char* path = pathWhole.c_str();
    ctx->SetStatusText("Upload File", 0);
    ctx->SetStatusText("Preparing upload...", 1);
    ctx->SetProgress(0);
    struct stat info;
    int result;
    // A file of exactly one chunk still fits the single request; one byte more starts a session. A
    // file that stat cannot examine takes the single request too, and the outcome is then that
    // request's.
    if (stat(localPath, &info) != 0 || uint64_t(info.st_size) <= kDropboxChunkBytes)
        result = UploadInOneRequest(ctx, path, localPath, overwrite, revision);
    else
        result = UploadInSession(ctx, path, localPath, overwrite, revision);
    if (result == kCloudDone) {
        ctx->SetStatusText("Upload completed", 1);
        ctx->SetProgress(1.0);
    }
    return result;
}

// A refused upload's "error_summary" becomes the service's last error.
static void KeepErrorSummary(KRCloudService* service, LTaskContext* ctx,
                             const LStringLongTemplate<char>& reply)
{
    // With no reply, one that does not parse or one without a summary, the service's earlier text
    // stays as it is.
    if (reply.IsEmpty())
        return;
    LJsonMember root;
    if (ParseReply(ctx, reply, &root) != kCloudDone)
        return;
    const char* summary = JsonStringText(&root.value, "error_summary");
    if (*summary) {
        LStringLongTemplate<char> cut;
        cut.AppendBytes(summary, std::min<size_t>(std::strlen(summary), 259));
        service->text.Assign(cut.Text());
    }
}

int DropboxService::UploadInOneRequest(LTaskContext* ctx, const char* path, const char* localPath,
                                       bool overwrite, const char* revision)
{
    // The body is the file itself, so the JSON argument travels in the Dropbox-API-Arg header.
    std::string headers =
        Bearer() + "\r\nDropbox-API-Arg: " + DropboxUploadArgument(path, overwrite, revision);
    std::string url = DropboxContentBase() + "/2/files/upload";
    LStringLongTemplate<char> reply;
    int result = HttpRequest(ctx, "POST", url.c_str(), nullptr, headers.c_str(), localPath, nullptr, &reply,
                             "application/octet-stream");
    // After a cancel there is no refusal to record, so the text is left alone.
    if (result == kCloudFailed)
        KeepErrorSummary(this, ctx, reply);
    return result;
}

// Sends the file as one start request, appends as needed and a finish, each taking up its chunk
// where the last read on fd stopped. A file of 2.4 chunks goes as a start with 1, an append with 1
// and a finish with 0.4, which also commits it to the path.
int DropboxService::UploadInSession(LTaskContext* ctx, const char* path, const char* localPath,
                                    bool overwrite, const char* revision)
{
    int fd = open(localPath, O_RDONLY | O_CLOEXEC);
    FdCloser closer{fd};
    if (fd < 0)
        return kCloudFailed;
    // Locked before the size is taken, so the length that drives the loop is read under the lock.
    int locked = LockFileWithRetry(ctx, fd, LOCK_SH, 3000);
    if (locked == kCloudCancelled)
        return kCloudCancelled;
    struct stat info;
    if (locked != 0 || fstat(fd, &info) != 0)
        return kCloudFailed;
    uint64_t remaining = uint64_t(info.st_size);
    // Serves the progress alone, not the number of requests. The minimum of 1 keeps the division
    // below finite if the file has shrunk since UploadFile looked at it.
    const uint64_t chunks = std::max<uint64_t>(DropboxSessionChunkCount(remaining), 1);
    const double step = 1.0 / double(chunks);
    double base = 0;
    DropboxSessionStep state = DropboxSessionStep::kStart;
    std::string sessionId;
    const std::string contentBase = DropboxContentBase();
    for (;;) {
        if (ctx->IsCancelled())
            return kCloudCancelled;
        const uint64_t chunk = std::min<uint64_t>(remaining, kDropboxChunkBytes);
        // The offset from the size as it is now: a file that changed meanwhile
        // gives the service an offset it refuses rather than a silent mix.
        if (fstat(fd, &info) != 0)
            return kCloudFailed;
        // What has been sent so far: with 2.4 chunks in the file and 1.4 remaining, the offset is
        // 1 chunk.
        const uint64_t offset = uint64_t(info.st_size) - remaining;
        const char* endpoint = state == DropboxSessionStep::kStart    ? "/2/files/upload_session/start"
                               : state == DropboxSessionStep::kAppend ? "/2/files/upload_session/append_v2"
                                                                      : "/2/files/upload_session/finish";
        // In the start request the session ID is still empty, and the argument leaves it out. The
        // content type is named here because SendOnOwnConnection adds none.
        std::string headers =
            Bearer() + "\r\nDropbox-API-Arg: " +
            DropboxSessionArgument(state, sessionId.c_str(), offset, path, overwrite, revision) +
            "\r\nContent-Type: application/octet-stream";
        // The chunk count rounds to the nearest whole number, so the last
        // request can start at the end: progress stops at 1.
        const double from = std::min(base, 1.0);
        // This request's share of the whole progress, with the sending taking 95% of it. For 2.4
        // chunks the step is 0.5, so the three requests begin at 0, 0.5 and 1.0, and the last has
        // a share of 0.
        LSubTaskContext chunkProgress(ctx, from, std::min(step, 1.0 - from));
        LSubTaskContext request(&chunkProgress, 0, 0.95);
        request.SetProgress(0);
        LStringLongTemplate<char> reply;
        int status = 0;
        int result =
            SendOnOwnConnection(ctx, contentBase + endpoint, headers, chunk, fd, &request, &reply, &status);
        if (result == kCloudCancelled)
            return result;
        if (result != kCloudDone) {
            // Status 0 means that no response came, so there is no reason to keep.
            if (status != 0)
                KeepErrorSummary(this, ctx, reply);
            return kCloudFailed;
        }
        request.SetProgress(1.0);
        // The start's reply alone is parsed. Without a session ID the later requests could not
        // name their session, so an empty one ends the upload.
        if (state == DropboxSessionStep::kStart) {
            LJsonMember root;
            int parsed = ParseReply(ctx, reply, &root);
            if (parsed != kCloudDone)
                return parsed;
            const char* id = JsonStringText(&root.value, "session_id");
            if (!*id)
                return kCloudFailed;
            sessionId.assign(id, std::min<size_t>(std::strlen(id), 259));
        }
        if (state == DropboxSessionStep::kFinish)
            return kCloudDone;
        remaining -= chunk;
        // The finish carries the last bytes, up to a full chunk: 2 chunks go as start and finish
        // with no append. If nothing remains, the finish has an empty body and still commits the
        // file.
        state = remaining <= kDropboxChunkBytes ? DropboxSessionStep::kFinish : DropboxSessionStep::kAppend;
        base += step;
        ctx->SetProgress(std::min(base, 1.0));
    }
}

// The file is named by its path or its revision; the serial is not used.
int DropboxService::DownloadFile(LTaskContext* ctx, const char* remotePath, const char* localPath, uint32_t,
                                 const char* revision, uint64_t listedSize)
{
    const std::string pathWhole = DropboxPath(remotePath);
    const char* path = pathWhole.c_str();
    ctx->SetStatusText("Download File", 0);
    ctx->SetStatusText("Preparing request...", 1);
    ctx->SetProgress(0);
    std::string headers = Bearer() + "\r\nDropbox-API-Arg: " + DropboxDownloadArgument(path, revision);
    std::string url = DropboxContentBase() + "/2/files/download";
    // No redirect is followed: the token never goes to another host, and the
    // file never comes over plain HTTP.
    int result = HttpGet(ctx, url.c_str(), "", headers.c_str(), localPath, nullptr, nullptr, false,
                         CloudDownloadCap(listedSize));
    if (result == kCloudDone) {
        ctx->SetStatusText("Download completed", 1);
        ctx->SetProgress(1.0);
    }
    return result;
}

int DropboxService::DeleteItem(LTaskContext* ctx, const char* remotePath)
{
    const std::string pathWhole = DropboxPath(remotePath);
    const char* path = pathWhole.c_str();
    ctx->SetStatusText("Delete File", 0);
    ctx->SetStatusText("Preparing request...", 1);
    ctx->SetProgress(0);
    LStringLongTemplate<char> body;
    LJsonWriter writer(&body);
    writer.BeginObject();
    writer.WriteString("path", path);
    writer.EndObject();
    // No reply is asked for, so a refusal is known by its result alone and its reason is not
    // shown.
    int result = PostApi(ctx, "/2/files/delete", body, nullptr);
    if (result == kCloudDone) {
        ctx->SetStatusText("Request completed", 1);
        ctx->SetProgress(1.0);
    }
    return result;
}

int DropboxService::GetMetadata(LTaskContext* ctx, const char* path, LStringLongTemplate<char>* reply)
{
    reply->Clear();
    const std::string dropboxPathWhole = DropboxPath(path);
    const char* dropboxPath = dropboxPathWhole.c_str();
    ctx->SetStatusText("Request File/Directory Information", 0);
    ctx->SetStatusText("Preparing request...", 1);
    ctx->SetProgress(0);
    LStringLongTemplate<char> body;
    LJsonWriter writer(&body);
    writer.BeginObject();
    writer.WriteString("path", dropboxPath);
    // Has the service describe a deleted item, tagged "deleted", instead of refusing the request.
    // RemoteFileExists depends on this and reads the tag.
    writer.WriteBool("include_deleted", true);
    writer.EndObject();
    int result = PostApi(ctx, "/2/files/get_metadata", body, reply);
    if (result == kCloudDone) {
        ctx->SetStatusText("Request completed", 1);
        ctx->SetProgress(1.0);
    }
    return result;
}

int DropboxService::RemoteFileExists(LTaskContext* ctx, const char* remotePath)
{
    LStringLongTemplate<char> reply;
    int result;
    {
        // The request gets the first nine tenths of the progress and the parsing the last one; the
        // braces end one sub-context before the next begins.
        LSubTaskContext sub(ctx, 0, 0.9);
        result = GetMetadata(&sub, remotePath, &reply);
    }
    if (result != kCloudDone)
        return result;
    LJsonMember root;
    {
        LSubTaskContext sub(ctx, 0.9, 0.1);
        result = ParseReply(&sub, reply, &root);
    }
    if (result != kCloudDone)
        return result;
    // A deleted item comes with a successful reply, so the tag has to decide. The result is then
    // the same as for a failed request.
    const LJsonValue* tag = JsonMember(&root.value, ".tag");
    if (tag && tag->type == kJsonString && strcasecmp(tag->text.Text(), "deleted") == 0)
        return kCloudFailed;
    return kCloudDone;
}

int DropboxService::FindFolder(LTaskContext* ctx, const char* folderPath)
{
    return RemoteFileExists(ctx, folderPath);
}

int DropboxService::GetShareLink(LTaskContext* ctx, const char* remotePath, char* link)
{
    ctx->BeginIndeterminateProgress();
    // link must be a buffer of 260 bytes, not null. It is emptied first, so a failure leaves no
    // old link in it.
    link[0] = 0;
    const std::string pathWhole = DropboxPath(remotePath);
    const char* path = pathWhole.c_str();
    LStringLongTemplate<char> body;
    LJsonWriter writer(&body);
    writer.BeginObject();
    writer.WriteString("path", path);
    writer.EndObject();
    LStringLongTemplate<char> reply;
    int result = PostApi(ctx, "/2/sharing/create_shared_link_with_settings", body, &reply);
    if (result == kCloudDone) {
        LJsonMember root;
        result = ParseReply(ctx, reply, &root);
        // Failures from here on fall through instead of returning, so that the indeterminate
        // progress begun above is always ended.
        if (result == kCloudDone) {
            const LJsonValue* url = JsonMember(&root.value, "url");
            if (url && url->type == kJsonString)
                CopyText259(link, url->text);
            else
                result = kCloudFailed;
        }
    }
    ctx->EndIndeterminateProgress();
    return result;
}

// Gathers the pages in a chain of its own and hands it over once the last page is in, so a failure
// or cancel leaves the caller with an empty list and not part of one. make turns an element into
// an entry or gives null to skip it. body is a copy, as it is replaced from the second page on.
int DropboxService::ListPages(LTaskContext* ctx, const char* endpoint, const char* continueEndpoint,
                              LStringLongTemplate<char> body, bool untilHasMore,
                              const std::function<CloudFileEntry*(const LJsonValue&)>& make,
                              CloudFileEntry** list)
{
    ctx->BeginIndeterminateProgress();
    // *list must be null or a valid chain on entry: its old entries are freed before the first
    // request.
    FreeCloudFileList(list);
    CloudFileEntry* local = nullptr;
    // The address of the link where the next entry goes, so appending needs no walk. Entries keep
    // the service's order and are not sorted by InsertCloudFileEntry.
    CloudFileEntry** tail = &local;
    int result;
    for (;;) {
        LStringLongTemplate<char> reply;
        result = PostApi(ctx, endpoint, body, &reply);
        if (result != kCloudDone)
            break;
        LJsonMember root;
        result = ParseReply(ctx, reply, &root);
        if (result != kCloudDone)
            break;
        const LJsonValue* entries = JsonMember(&root.value, "entries");
        // A page without "entries" counts as empty, while one where it is not an array is a
        // failure.
        if (entries && entries->type != kJsonArray) {
            result = kCloudFailed;
            break;
        }
        for (uint64_t i = 0; entries && i < entries->ElementCount(); ++i) {
            if (ctx->IsCancelled()) {
                result = kCloudCancelled;
                break;
            }
            if (CloudFileEntry* entry = make(entries->Element(i))) {
                *tail = entry;
                tail = &entry->next;
            }
        }
        // The break on a cancel leaves just the loop over the elements; this one leaves the loop
        // over the pages.
        if (result != kCloudDone)
            break;
        // With untilHasMore the "has_more" member decides whether another page follows; without
        // it, pages are fetched until the cursor is empty.
        if (untilHasMore) {
            const LJsonValue* more = JsonMember(&root.value, "has_more");
            if (!more || !more->IsTrue())
                break;
        }
        const char* cursor = JsonStringText(&root.value, "cursor");
        // More pages announced but no cursor to fetch them by: this fails, since the caller would
        // otherwise take a shortened listing for a whole one.
        if (!*cursor) {
            if (untilHasMore)
                result = kCloudFailed;
            break;
        }
        // From the second page on, the request goes to the continue endpoint and holds the cursor
        // alone.
        body = CursorBody(cursor);
        endpoint = continueEndpoint;
    }
    if (result == kCloudDone)
        *list = local;
    else
        FreeCloudFileList(&local);
    ctx->EndIndeterminateProgress();
    return result;
}

int DropboxService::ListFolder(LTaskContext* ctx, const char* folderPath, CloudFileEntry** list)
{
    const std::string pathWhole = DropboxPath(folderPath);
    LStringLongTemplate<char> body;
    {
        LJsonWriter writer(&body);
        writer.BeginObject();
        // No recursive option is sent, so the service lists the folder's direct contents and not
        // those of its subfolders.
        writer.WriteString("path", pathWhole.c_str());
        writer.EndObject();
    }
    auto make = [](const LJsonValue& element) -> CloudFileEntry* {
        const char* tag = JsonStringText(&element, ".tag");
        bool folder = std::strcmp(tag, "folder") == 0;
        // Elements with another tag, such as deleted items, are left out of the listing and do not
        // make it fail.
        if (!folder && std::strcmp(tag, "file") != 0)
            return nullptr;
        const LJsonValue* name = JsonMember(&element, "name");
        const LJsonValue* display = JsonMember(&element, "path_display");
        // An entry without a name or a path could be neither shown nor opened, so it is skipped.
        if (!name || name->type != kJsonString || name->text.IsEmpty() || !display ||
            display->type != kJsonString || display->text.IsEmpty())
            return nullptr;
        int64_t size = 0;
        // Folders come without a size and keep 0; a file without a numeric one is skipped.
        if (!folder) {
            const LJsonValue* bytes = JsonMember(&element, "size");
            if (!bytes || bytes->type != kJsonNumber)
                return nullptr;
            // An integer is taken as it is, since a detour through double would lose digits above
            // 2^53.
            size = bytes->numberKind == kJsonInteger ? bytes->scalar.integer : int64_t(bytes->NumberAsDouble());
        }
        CloudFileEntry* entry = CloudFileEntry::Create();
        entry->name.assign(name->text.Text(), size_t(name->text.Length()));
        entry->path = display->text.Text();
        entry->isFolder = folder ? 1 : 0;
        entry->size = size;
        return entry;
    };
    return ListPages(ctx, "/2/files/list_folder", "/2/files/list_folder/continue", body, true, make, list);
}

// Posts a change and, if it is refused, shows the reply's "error_summary" to the user. parseOffset
// and parseScale give the part of the progress in which that reply is parsed. The result is
// kCloudFailed even when the reply cannot be read.
int DropboxService::ChangeItem(LTaskContext* ctx, const char* endpoint, const LStringLongTemplate<char>& body,
                               double parseOffset, double parseScale)
{
    LStringLongTemplate<char> reply;
    int result = PostApi(ctx, endpoint, body, &reply);
    if (result == kCloudDone || result == kCloudCancelled)
        return result;
    if (!reply.IsEmpty()) {
        LSubTaskContext sub(ctx, parseOffset, parseScale);
        LJsonMember root;
        if (ParseReply(&sub, reply, &root) == kCloudDone) {
            const char* summary = JsonStringText(&root.value, "error_summary");
            if (*summary)
                ctx->ShowMessage(summary);
        }
    }
    return kCloudFailed;
}

static LStringLongTemplate<char> FromToBody(const char* from, const char* to)
{
    // Both paths are brought into Dropbox form here, so callers pass them as they got them.
    const std::string fromPath = DropboxPath(from), toPath = DropboxPath(to);
    LStringLongTemplate<char> body;
    LJsonWriter writer(&body);
    writer.BeginObject();
    writer.WriteString("from_path", fromPath.c_str());
    writer.WriteString("to_path", toPath.c_str());
    writer.EndObject();
    return body;
}

int DropboxService::CopyItem(LTaskContext* ctx, const char* sourcePath, const char* destinationPath)
{
    ctx->SetStatusText("Copying file", 0);
    ctx->SetProgress(0);
    return ChangeItem(ctx, "/2/files/copy_v2", FromToBody(sourcePath, destinationPath), 0, 0.2);
}

int DropboxService::MoveItem(LTaskContext* ctx, const char* sourcePath, const char* destinationPath)
{
    ctx->SetStatusText("Moving file", 0);
    LStringLongTemplate<char> body = FromToBody(sourcePath, destinationPath);
    LStringLongTemplate<char> reply;
    int result;
    {
        // Unlike in ChangeItem, the request has a sub-context of its own: the first half of the
        // progress is for the move and the second for reading a refusal.
        LSubTaskContext sub(ctx, 0, 0.5);
        result = PostApi(&sub, "/2/files/move_v2", body, &reply);
    }
    if (result == kCloudDone || result == kCloudCancelled)
        return result;
    if (!reply.IsEmpty()) {
        LSubTaskContext sub(ctx, 0.5, 0.5);
        LJsonMember root;
        if (ParseReply(&sub, reply, &root) == kCloudDone) {
            const char* summary = JsonStringText(&root.value, "error_summary");
            if (*summary)
                ctx->ShowMessage(summary);
        }
    }
    return kCloudFailed;
}

int DropboxService::MoveItemAlt(LTaskContext* ctx, const char* sourcePath, const char* destinationPath)
{
    // Dropbox has one way to move an item, so both operations send the same request.
    return MoveItem(ctx, sourcePath, destinationPath);
}

int DropboxService::CreateFolder(LTaskContext* ctx, const char* folderPath)
{
    ctx->SetStatusText("Creating folder", 0);
    ctx->SetProgress(0);
    const std::string pathWhole = DropboxPath(folderPath);
    const char* path = pathWhole.c_str();
    LStringLongTemplate<char> body;
    LJsonWriter writer(&body);
    writer.BeginObject();
    writer.WriteString("path", path);
    writer.EndObject();
    // No autorename is sent, so the service refuses a path that is already taken, and ChangeItem
    // shows its summary.
    return ChangeItem(ctx, "/2/files/create_folder_v2", body, 0, 1.0);
}
