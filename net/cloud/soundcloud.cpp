#include "net/cloud/soundcloud.h"

#include "core/files/file_lock.h"
#include "core/files/process.h"
#include "core/formats/json_document.h"
#include "core/formats/json_members.h"
#include "core/formats/zlib_library.h"
#include "core/net/browser_redirect.h"
#include "core/net/http_download.h"
#include "core/net/http_request.h"
#include "core/net/socket_connection.h"
#include "core/settings/enciphered_setting.h"
#include "core/settings/settings_store.h"
#include "core/text/text_utilities.h"
#include "core/threads/task_context.h"
#include "net/cloud/google_auth.h"
#include "net/mail/multipart.h"

#include <fcntl.h>
#include <strings.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

constexpr const char* kDefaultApiBase = "https://api.soundcloud.com";
constexpr const char* kDefaultWebBase = "https://soundcloud.com";
constexpr const char* kDefaultClientId = "4f7c2a9e1d3b5a8c6e0f2d4b7a9c1e3f";
constexpr const char* kDefaultClientSecret = "b82e6d0a4c1f9e7b3d5a2c8f0e6b4d1a";
constexpr const char* kRedirectUri = "orvo.klangor://authsoundcloud";
constexpr const char* kAuthorizeFailed = "Couldn't authorize application.";

constexpr uint32_t kConnectMs = 20000;
constexpr uint32_t kPieceSendMs = 120000;
// Each read of the answer's body may wait this long.
constexpr uint32_t kAnswerPieceMs = 60000;

void Copy259(char* out, const char* text)
{
    size_t n = std::strlen(text);
    if (n > 259)
        n = 259;
    std::memcpy(out, text, n);
    out[n] = 0;
}

// Tokens and client ids go into a header, a form field and a query: only
// characters that mean nothing in any of them.
bool IsPlainCredential(const std::string& text)
{
    if (text.empty() || text.size() > 259)
        return false;
    for (char c : text)
        if (!std::strchr("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789-._~", c))
            return false;
    return true;
}

// "scheme://host[:port]" with nothing after the host.
bool IsServiceBase(const char* text)
{
    LHttpUrl url;
    if (strncasecmp(text, "https://", 8) != 0 && strncasecmp(text, "http://", 7) != 0)
        return false;
    return ParseHttpUrl(text, &url) && url.target == "/" && text[std::strlen(text) - 1] != '/' &&
           IsSafeRequestToken(text);
}

std::string ServiceBase(const char* name, const char* fallback)
{
    char value[260];
    ReadSettingString(kSettingsCurrentUser, "Servers", name, fallback, value);
    return IsServiceBase(value) ? value : fallback;
}

bool ReadJsonDecimal(const LJsonValue* value, int64_t* out)
{
    if (!value)
        return false;
    if (value->type == kJsonNumber) {
        *out = value->numberKind == kJsonInteger ? value->scalar.integer : int64_t(value->scalar.floating);
        return true;
    }
    if (value->type == kJsonString) {
        *out = std::strtoll(value->text.Text(), nullptr, 10);
        return true;
    }
    return false;
}


// The file's descriptor, closed on every path.
struct FileCloser
{
    int fd = -1;
    ~FileCloser()
    {
        if (fd >= 0)
            close(fd);
    }
};

// Reads n bytes at offset in full; false on an error or a file that ended early.
bool ReadFull(int fd, uint64_t offset, char* buffer, size_t n)
{
    size_t got = 0;
    while (got < n) {
        ssize_t r = pread(fd, buffer + got, n - got, off_t(offset + got));
        if (r < 0 && (errno == EINTR || errno == EAGAIN))
            continue;
        if (r <= 0)
            return false;
        got += size_t(r);
    }
    return true;
}

bool IsStatusRejected(int status)
{
    return status >= 400 && status <= 499;
}

} // namespace

std::string SoundCloudApiBase()
{
    return ServiceBase("SoundCloudApi", kDefaultApiBase);
}

std::string SoundCloudWebBase()
{
    return ServiceBase("SoundCloudWeb", kDefaultWebBase);
}

std::string SoundCloudClientId()
{
    char id[260];
    ReadSettingString(kSettingsCurrentUser, "Servers", "SoundCloudClientId", kDefaultClientId, id);
    return IsPlainCredential(id) ? id : kDefaultClientId;
}

std::string SoundCloudClientSecret()
{
    LStringLongTemplate<char> secret;
    ReadEncipheredLongSetting("Servers", "SoundCloudClientSecret", &secret);
    return IsPlainCredential(secret.Text()) ? secret.Text() : kDefaultClientSecret;
}

uint32_t SoundCloudAnswerTimeoutMs(uint64_t bodyLength)
{
    uint64_t ms = bodyLength / 1048576 * 10000 + 20000;
    return ms > UINT32_MAX - 1 ? UINT32_MAX - 1 : uint32_t(ms);
}

int MakeBoundaryUniqueInFile(LTaskContext* ctx, int fd, uint64_t size, LStringLongTemplate<char>* boundary,
                             size_t blockSize)
{
    if (blockSize <= kMaxBoundaryLength)
        blockSize = kMaxBoundaryLength + 1;
    std::vector<char> block;
    uint64_t offset = 0;
    while (offset < size) {
        if (ctx->IsCancelled())
            return kCloudCancelled;
        size_t n = size - offset < blockSize ? size_t(size - offset) : blockSize;
        block.resize(n);
        if (!ReadFull(fd, offset, block.data(), n))
            return kCloudFailed;
        // A longer boundary begins with the shorter one, so blocks already
        // searched cannot hold it: one pass is enough.
        MakeBoundaryUnique(block.data(), n, boundary);
        ctx->SetProgress(double(offset + n) / double(size));
        if (offset + n >= size)
            break;
        // The next block repeats the last bytes of this one, so an occurrence
        // across the seam is inside one block.
        offset += n - kMaxBoundaryLength;
    }
    return kCloudDone;
}

SoundCloudService::SoundCloudService() : KRCloudService(kCloudSoundCloud)
{
    char token[260];
    ReadEncipheredSetting(kSoundCloudSection, "Token", token);
    if (!token[0]) {
        // Earlier versions kept the token in clear: it moves to the enciphered form.
        char plain[260];
        ReadSettingString(kSettingsCurrentUser, kSoundCloudSection, "Token", "", plain);
        if (plain[0]) {
            DeleteSetting(kSoundCloudSection, "Token");
            WriteEncipheredSetting(kSoundCloudSection, "Token", plain);
            std::strcpy(token, plain);
        }
    }
    Copy259(oauthToken, token);
}

std::string SoundCloudService::AuthorizationHeader() const
{
    return std::string("Authorization: OAuth ") + oauthToken;
}

int SoundCloudService::FetchAccount(LTaskContext* ctx, LStringLongTemplate<char>* reply, uint32_t* authState)
{
    ctx->SetStatusText("Waiting for authorization from SoundCloud...", 1);
    ctx->SetProgress(0);
    reply->Clear();
    std::string url = SoundCloudApiBase() + "/me";
    int result =
        HttpGet(ctx, url.c_str(), nullptr, AuthorizationHeader().c_str(), nullptr, reply, nullptr, false);
    if (result != kCloudDone) {
        *authState = 2;
        return result;
    }
    *authState = 0;
    LJsonMember root;
    LJsonParser parser;
    LNullTaskContext quiet;
    parser.Parse(&quiet, &root, reply->Text());
    const LJsonValue* name = JsonMember(&root.value, "username");
    Copy259(accountName, name && name->type == kJsonString ? name->text.Text() : "");
    int64_t id = 0;
    accountId = ReadJsonDecimal(JsonMember(&root.value, "id"), &id) ? uint32_t(id) : 0;
    return kCloudDone;
}

int SoundCloudService::CheckAuthorization(LTaskContext* ctx, uint32_t* status, uint32_t)
{
    LStringLongTemplate<char> reply;
    return FetchAccount(ctx, &reply, status);
}

int SoundCloudService::Authorize(LTaskContext* ctx, uint32_t)
{
    ctx->SetStatusText("Requesting authorization from SoundCloud...", 0);
    ctx->SetProgress(0);
    // A failed or cancelled sign-in leaves the service signed out.
    DeleteSetting(kSoundCloudSection, "Token");
    oauthToken[0] = 0;
    ctx->SetStatusText("Opening SoundCloud webpage for authorization...", 1);

    BrowserRedirectWaiter waiter;
    std::strcpy(waiter.name, kSoundCloudRedirectKey);
    RegisterRedirectHandler(waiter.name, &waiter);
    // Only a redirect carrying this came from our request; without it any
    // program could plant a token of its own account.
    std::string state = OAuthRandomToken(24);
    std::string url = SoundCloudWebBase() + "/connect?client_id=" + SoundCloudClientId() +
                      "&client_secret=" + SoundCloudClientSecret() + "&redirect_uri=" + kRedirectUri +
                      "&response_type=token&scope=non-expiring&state=" + state;
    OpenURL(url.c_str());
    int result = WaitForBrowserRedirect(&waiter, ctx);
    UnregisterRedirectHandler(waiter.name);
    if (result != kCloudDone) {
        if (result == kCloudFailed)
            ctx->ShowMessage(kAuthorizeFailed);
        return result;
    }

    // "authsoundcloud#access_token=...&scope=...&state=...".
    std::string received = waiter.url.Text();
    size_t nameLength = std::strlen(kSoundCloudRedirectKey);
    std::string token;
    if (received.compare(0, nameLength, kSoundCloudRedirectKey) == 0) {
        size_t mark = received.find_first_of("#?", nameLength);
        std::string fragment = mark == std::string::npos ? "" : received.substr(mark + 1);
        if (!state.empty() && QueryStringValue(fragment.c_str(), "state") == state)
            token = QueryStringValue(fragment.c_str(), "access_token");
    }
    if (!IsPlainCredential(token)) {
        ctx->ShowMessage(kAuthorizeFailed);
        return kCloudFailed;
    }
    WriteEncipheredSetting(kSoundCloudSection, "Token", token.c_str());
    Copy259(oauthToken, token.c_str());

    LStringLongTemplate<char> reply;
    uint32_t authState = 2;
    result = FetchAccount(ctx, &reply, &authState);
    if (result == kCloudCancelled)
        return result;
    if (authState != 0) {
        ctx->ShowMessage(kAuthorizeFailed);
        return kCloudFailed;
    }
    return kCloudDone;
}

void SoundCloudService::ClearAuthorization()
{
    oauthToken[0] = 0;
    DeleteSetting(kSoundCloudSection, "Token");
}

int SoundCloudService::UploadFile(LTaskContext* ctx, const char* remotePath, const char* localPath, char*,
                                  bool, const char*)
{
    uint32_t rejected = 0;
    return UploadTrack(ctx, remotePath, localPath, true, true, "", &rejected);
}

int SoundCloudService::UploadTrack(LTaskContext* ctx, const char* remotePath, const char* localFile,
                                   bool isPublic, bool downloadable, const char* description,
                                   uint32_t* rejected)
{
    uploadAnswer.Clear();
    ctx->SetStatusText("Upload File", 0);
    ctx->SetStatusText("Preparing upload...", 1);
    ctx->SetProgress(0);
    if (!remotePath || !localFile)
        return kCloudFailed;
    const std::string authorization = AuthorizationHeader();
    const std::string title = SplitCloudPath(remotePath).name;
    char descriptionText[260];
    Copy259(descriptionText, description ? description : "");
    const char* kType = "application/octet-stream";
    LMultipartField fields[6];
    const char* names[6] = {"track[title]",        "oauth_token",       "track[sharing]",
                            "track[downloadable]", "track[asset_data]", "track[description]"};
    const char* values[6] = {
        title.c_str(), oauthToken,     isPublic ? "public" : "private", downloadable ? "true" : "false",
        localFile,     descriptionText};
    for (int i = 0; i < 6; ++i) {
        fields[i].name = names[i];
        fields[i].value = values[i];
        fields[i].contentType = kType;
        fields[i].isFile = i == 4;
    }
    ctx->SetProgress(0);

    // The boundary is settled before connecting: reading a large file must
    // not leave the connection idle.
    LStringLongTemplate<char> boundary(kSoundCloudBoundary);
    for (const LMultipartField& field : fields) {
        if (!field.name || !field.value)
            return kCloudFailed;
        if (!field.isFile) {
            MakeBoundaryUnique(field.value, std::strlen(field.value), &boundary);
            continue;
        }
        FileCloser file{open(field.value, O_RDONLY | O_CLOEXEC)};
        if (file.fd < 0)
            return kCloudFailed;
        int locked = LockFileWithRetry(ctx, file.fd, LOCK_SH, kLockTimeoutFile);
        if (locked != kCloudDone)
            return locked == kCloudCancelled ? kCloudCancelled : kCloudFailed;
        struct stat info;
        if (fstat(file.fd, &info) != 0)
            return kCloudFailed;
        LSubTaskContext reading(ctx, 0, 0.05);
        int result = MakeBoundaryUniqueInFile(&reading, file.fd, uint64_t(info.st_size), &boundary);
        if (result != kCloudDone)
            return result;
    }

    uint64_t partLengths[6];
    uint64_t partsLength = 0;
    for (int i = 0; i < 6; ++i) {
        LStringLongTemplate<char> part;
        partLengths[i] = FormatMultipartPart(fields[i], boundary.Text(), &part);
        if (partLengths[i] == 0)
            return kCloudFailed;
        partsLength += partLengths[i];
    }
    const uint64_t bodyLength = MultipartBodyLength(partsLength, boundary.Text());

    LHttpUrl address;
    std::string target = SoundCloudApiBase() + "/tracks.json";
    if (!ParseHttpUrl(target.c_str(), &address) || !IsSafeHeaderText(authorization.c_str()))
        return kCloudFailed;
    ctx->SetStatusText("Connecting to Host...", 1);
    LSocketConnection c;
    int result;
    {
        LSubTaskContext connecting(ctx, 0.05, 0);
        result = ConnectHttpUrl(&connecting, &c, address, kConnectMs);
    }
    if (result != kCloudDone)
        return result;
    ctx->SetProgress(0.05);

    std::string host = address.host;
    if (address.port != (address.tls ? 443 : 80))
        host += ":" + std::to_string(address.port);
    std::string head =
        "POST " + address.target + " HTTP/1.1\r\nHost: " + host + "\r\n" + authorization +
        "\r\nAccept: */*\r\nContent-Length: " + std::to_string(bodyLength) +
        "\r\nExpect: 100-continue\r\nContent-Type: multipart/form-data; boundary=" + boundary.Text() +
        "\r\n\r\n";
    ctx->SetStatusText("Uploading Data...", 1);
    result = c.SendAll(ctx, head.data(), head.size(), uint32_t(head.size()) + 20000);
    if (result != kCloudDone)
        return result;
    ctx->SetProgress(0.1);

    const uint32_t answerMs = SoundCloudAnswerTimeoutMs(bodyLength);
    int lastStatus = 0;
    auto finish = [&](int outcome) {
        c.Close();
        if (IsStatusRejected(lastStatus))
            *rejected = 1;
        return outcome;
    };

    // No body byte before the server has agreed to take it.
    LStringLongTemplate<char> line;
    result = c.ReadLine(ctx, &line, answerMs);
    if (result != kCloudDone)
        return finish(result == kCloudCancelled ? kCloudCancelled : kCloudFailed);
    lastStatus = ParseHttpStatusCode(line.Text());
    LHttpHeaders interim;
    result = ReadHttpHeaders(ctx, &c, answerMs, &interim);
    if (result != kCloudDone)
        return finish(result == kCloudCancelled ? kCloudCancelled : kCloudFailed);
    if (lastStatus != 100)
        return finish(kCloudFailed);

    uint64_t sent = 0;
    std::vector<char> piece(kSoundCloudPieceSize);
    for (int i = 0; i < 6; ++i) {
        const LMultipartField& field = fields[i];
        LStringLongTemplate<char> part;
        FormatMultipartPart(field, boundary.Text(), &part);
        result = c.SendAll(ctx, part.Text(), part.Length(), uint32_t(part.Length()) + 20000);
        if (result != kCloudDone)
            return finish(result);
        sent += part.Length();
        if (!field.isFile && field.dataLength == 0)
            continue;
        uint64_t size = partLengths[i] - part.Length() - 2;
        FileCloser file;
        if (field.isFile) {
            file.fd = OpenLocked(field.value, O_RDONLY | O_CLOEXEC | O_NONBLOCK, 0, LOCK_SH, 0);
            struct stat info;
            // The length is already announced: a file that changed size cannot fill it.
            if (file.fd < 0 || stat(field.value, &info) != 0 || uint64_t(info.st_size) != size)
                return finish(kCloudFailed);
        }
        for (uint64_t done = 0; done < size;) {
            size_t n = size - done < kSoundCloudPieceSize ? size_t(size - done) : kSoundCloudPieceSize;
            const char* bytes = piece.data();
            if (field.isFile) {
                if (!ReadFull(file.fd, done, piece.data(), n))
                    return finish(kCloudFailed);
            } else {
                bytes = field.value + done;
            }
            result = c.SendAll(ctx, bytes, n, kPieceSendMs);
            if (result != kCloudDone)
                return finish(result);
            done += n;
            sent += n;
            ctx->SetProgress(double(sent) / double(bodyLength));
        }
        result = c.SendAll(ctx, "\r\n", 2, kPieceSendMs);
        if (result != kCloudDone)
            return finish(result);
        sent += 2;
    }
    std::string closing = std::string("--") + boundary.Text() + "--\r\n";
    result = c.SendAll(ctx, closing.data(), closing.size(), uint32_t(closing.size()) + 20000);
    if (result != kCloudDone)
        return finish(result);

    ctx->SetStatusText("Checking Responses...", 1);
    result = c.ReadLine(ctx, &line, answerMs);
    if (result != kCloudDone)
        return finish(result);
    int status = lastStatus = ParseHttpStatusCode(line.Text());
    LHttpHeaders headers;
    result = ReadHttpHeaders(ctx, &c, answerMs, &headers);
    if (result != kCloudDone)
        return finish(result);
    LStringLongTemplate<char> body;
    result = ReadHttpBody(ctx, &c, headers, &body, kSoundCloudAnswerLimit, kAnswerPieceMs);
    if (result != kCloudDone)
        return finish(result);
    if (status < 200 || status > 299)
        return finish(kCloudFailed);
    if (headers.compressed && !body.IsEmpty()) {
        LStringLongTemplate<char> decoded;
        if (!InflateZlibOrGzip(body.Text(), body.Length(), &decoded))
            return finish(kCloudFailed);
        body = std::move(decoded);
    }
    uploadAnswer = std::move(body);
    finish(kCloudDone);
    ctx->SetStatusText("Upload completed", 1);
    ctx->SetProgress(1.0);
    return kCloudDone;
}

int SoundCloudService::DownloadFile(LTaskContext* ctx, const char*, const char* localPath, uint32_t serial,
                                    const char*, uint64_t listedSize)
{
    ctx->SetStatusText("Downloading file...", 1);
    ctx->SetProgress(0);
    const std::string api = SoundCloudApiBase();
    const std::string authorization = AuthorizationHeader();
    std::string url = api + "/tracks/" + std::to_string(serial) + ".json";
    LStringLongTemplate<char> reply;
    int result;
    {
        LSubTaskContext asking(ctx, 0, 0.05);
        result =
            HttpGet(&asking, url.c_str(), nullptr, authorization.c_str(), nullptr, &reply, nullptr, false);
    }
    if (result != kCloudDone)
        return result;
    LJsonMember root;
    LJsonParser parser;
    LNullTaskContext quiet;
    parser.Parse(&quiet, &root, reply.Text());
    const LJsonValue* link = JsonMember(&root.value, "download_url");
    char downloadUrl[260];
    Copy259(downloadUrl, link && link->type == kJsonString ? link->text.Text() : "");

    // The token goes only to the service's own host, and never from TLS to plain.
    LHttpUrl own, there;
    if (!ParseHttpUrl(api.c_str(), &own) || !ParseHttpUrl(downloadUrl, &there) || (own.tls && !there.tls))
        return kCloudFailed;
    bool sameHost = strcasecmp(own.host, there.host) == 0 && own.port == there.port && own.tls == there.tls;
    std::string address = downloadUrl;
    if (sameHost)
        address += std::string(std::strchr(downloadUrl, '?') ? "&" : "?") + "oauth_token=" + oauthToken;
    {
        LSubTaskContext fetching(ctx, 0.05, 0.95);
        result = HttpGet(&fetching, address.c_str(), nullptr, sameHost ? authorization.c_str() : nullptr,
                         localPath, nullptr, nullptr, true, CloudDownloadCap(listedSize));
    }
    if (result != kCloudDone)
        return result;
    ctx->SetStatusText("Download completed", 1);
    ctx->SetProgress(1.0);
    return kCloudDone;
}

int SoundCloudService::DeleteTrack(LTaskContext* ctx, uint32_t trackId)
{
    ctx->SetStatusText("Delete File", 0);
    ctx->SetStatusText("", 1);
    ctx->SetProgress(0);
    std::string url = SoundCloudApiBase() + "/tracks/" + std::to_string(trackId) + ".json";
    int result = HttpDelete(ctx, url.c_str(), nullptr, AuthorizationHeader().c_str());
    if (result != kCloudDone)
        return result;
    ctx->SetStatusText("Delete completed", 1);
    ctx->SetProgress(1.0);
    return kCloudDone;
}

int SoundCloudService::DeleteItem(LTaskContext* ctx, const char* remotePath)
{
    CloudFileEntry* list = nullptr;
    int result = ListFolder(ctx, "/", &list);
    const std::string name = SplitCloudPath(remotePath).name;
    uint32_t id = 0;
    bool found = false;
    for (CloudFileEntry* e = list; e && !found; e = e->next)
        if (strcasecmp(e->name.c_str(), name.c_str()) == 0) {
            id = e->serial;
            found = true;
        }
    FreeCloudFileList(&list);
    if (result != kCloudDone)
        return result;
    return found ? DeleteTrack(ctx, id) : kCloudFailed;
}

int SoundCloudService::RemoteFileExists(LTaskContext* ctx, const char* remotePath)
{
    CloudFileEntry* list = nullptr;
    int result = ListFolder(ctx, remotePath, &list);
    if (result != kCloudDone) {
        FreeCloudFileList(&list);
        return result;
    }
    const std::string name = SplitCloudPath(remotePath).name;
    bool found = false;
    for (CloudFileEntry* e = list; e && !found; e = e->next)
        found = strcasecmp(e->name.c_str(), name.c_str()) == 0;
    FreeCloudFileList(&list);
    return found ? kCloudDone : kCloudFailed;
}

int SoundCloudService::ListFolder(LTaskContext* ctx, const char*, CloudFileEntry** list)
{
    FreeCloudFileList(list);
    ctx->SetStatusText("", 0);
    ctx->SetStatusText("", 1);
    ctx->SetProgress(0);
    std::string url = SoundCloudApiBase() + "/me/tracks.json";
    LStringLongTemplate<char> reply;
    int result =
        HttpGet(ctx, url.c_str(), nullptr, AuthorizationHeader().c_str(), nullptr, &reply, nullptr, false);
    if (result == kCloudDone) {
        ctx->SetStatusText("Request completed", 1);
        ctx->SetProgress(1.0);
    } else {
        reply.Clear();
    }
    // The answer's top-level array becomes the member "data" of one object.
    LStringLongTemplate<char> document("{\"data\":");
    document.AppendBytes(reply.Text(), reply.Length());
    document.Append("}");
    LJsonMember root;
    LJsonParser parser;
    LNullTaskContext quiet;
    parser.Parse(&quiet, &root, document.Text());
    const LJsonValue* data = JsonMember(&root.value, "data");
    if (!data || data->type != kJsonArray)
        return result;
    for (uint64_t i = 0; i < data->ElementCount(); ++i) {
        const LJsonValue& track = data->Element(i);
        if (track.type != kJsonObject)
            break;
        const LJsonValue* title = JsonMember(&track, "title");
        if (!title || title->type != kJsonString || title->text.IsEmpty())
            break;
        int64_t id = 0, duration = 0;
        if (!ReadJsonDecimal(JsonMember(&track, "id"), &id))
            id = 0;
        if (!ReadJsonDecimal(JsonMember(&track, "duration"), &duration))
            duration = 0;
        CloudFileEntry* entry = CloudFileEntry::Create();
        entry->name = title->text.Text();
        entry->path = title->text.Text();
        entry->isFolder = 0;
        entry->size = int64_t(int32_t(duration));
        // Tracks are named by their id, which the browser hands back as the serial.
        entry->serial = uint32_t(id);
        entry->next = *list;
        *list = entry;
    }
    return result;
}
