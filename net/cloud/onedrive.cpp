#include "net/cloud/onedrive.h"

#include "core/files/file_lock.h"
#include "core/formats/json_document.h"
#include "core/formats/json_members.h"
#include "core/net/http_download.h"
#include "core/net/http_request.h"
#include "core/settings/maker_hosts.h"
#include "core/settings/system_info.h"
#include "core/text/formatter.h"
#include "core/text/vector.h"
#include "core/threads/task_context.h"
#include "net/cloud/microsoft_auth.h"

#include <fcntl.h>
#include <strings.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace {

constexpr size_t kMaxUrl = 8193;
constexpr uint32_t kChunkSendMs = 3300000;
constexpr uint32_t kChunkReceiveMs = 120000;

void Copy259(char* out, const char* text, size_t length)
{
    size_t n = length < 259 ? length : 259;
    std::memcpy(out, text, n);
    out[n] = 0;
}

std::string Bearer()
{
    return "Authorization: Bearer " + ReadMicrosoftAccessToken();
}

int ParseJson(const char* text, LJsonMember* root)
{
    LNullTaskContext quiet;
    LJsonParser parser;
    return parser.Parse(&quiet, root, text ? text : "");
}

// A JSON request to Graph. The status is examined: a refused request is a failure.
int PostJson(LTaskContext* ctx, const std::string& url, const std::string& json,
             LStringLongTemplate<char>* response)
{
    if (url.size() > kMaxUrl)
        return kCloudFailed;
    LStringLongTemplate<char> body;
    body.Assign(json.c_str());
    LStringLongTemplate<char> scratch;
    return HttpRequest(ctx, "POST", url.c_str(), nullptr, Bearer().c_str(), nullptr, &body,
                       response ? response : &scratch, "application/json");
}

// The last component of a path, for status lines.
std::string LastComponent(const char* path)
{
    return SplitCloudPath(path).name;
}

struct FdCloser
{
    int fd;
    ~FdCloser()
    {
        if (fd >= 0)
            close(fd);
    }
};

struct BufferFree
{
    void* data;
    ~BufferFree() { free(data); }
};

} // namespace

std::string OneDriveGraphBase()
{
    return MicrosoftGraphBase() + "/v1.0/me/drive";
}

std::string OneDriveItemAddress(const char* path)
{
    // The whole path, not a cut one: a cut path would name another item.
    std::string url = OneDriveGraphBase() + "/root:";
    CloudUrlEncodeAppend(&url, path ? path : "");
    return url + ":";
}

size_t OneDriveChunkLength(uint64_t remaining)
{
    if (remaining < kOneDriveChunkUnit)
        return size_t(remaining);
    if (remaining >= kOneDriveChunkMax)
        return kOneDriveChunkMax;
    return size_t(remaining / kOneDriveChunkUnit * kOneDriveChunkUnit);
}

const char* OneDriveServerErrorMessage(int status)
{
    switch (status) {
    case 500:
        return "There was an internal server error while processing your request.";
    case 503:
    case 509:
        return "OneDrive service is temporarily unavailable. Try again later.";
    case 507:
        return "You are over the maximum storage quota on your OneDrive account.";
    default:
        return "Couldn't upload file contents.";
    }
}

std::string OneDriveSkipToken(const char* nextLink)
{
    const char* query = nextLink ? std::strchr(nextLink, '?') : nullptr;
    if (!query)
        return "";
    const char* p = query + 1;
    static const char kName[] = "$skipToken";
    while (*p) {
        size_t length = std::strcspn(p, "&");
        const char* equals = static_cast<const char*>(std::memchr(p, '=', length));
        size_t nameLength = equals ? size_t(equals - p) : length;
        if (nameLength == sizeof kName - 1 && strncasecmp(p, kName, nameLength) == 0) {
            const char* value = equals ? equals + 1 : p + length;
            size_t n = size_t(p + length - value);
            return std::string(value, n < 259 ? n : 259);
        }
        p += length;
        if (*p == '&')
            ++p;
    }
    return "";
}

int OneDriveService::CheckAuthorization(LTaskContext* ctx, uint32_t* status, uint32_t)
{
    *status = 0;
    int result = RefreshMicrosoftAccessToken(ctx, OneDriveScopes().c_str());
    if (result == kCloudFailed)
        *status = 2;
    return result;
}

int OneDriveService::Authorize(LTaskContext* ctx, uint32_t)
{
    return AuthorizeMicrosoftInBrowser(ctx, OneDriveScopes().c_str());
}

void OneDriveService::ClearAuthorization()
{
    ClearMicrosoftAuthorization();
}

int OneDriveService::GetItem(LTaskContext* ctx, const char* path, LStringLongTemplate<char>* body)
{
    std::string url = OneDriveItemAddress(path);
    if (url.size() > kMaxUrl)
        return kCloudFailed;
    return HttpGet(ctx, url.c_str(), nullptr, Bearer().c_str(), nullptr, body, nullptr, false);
}

int OneDriveService::UploadFile(LTaskContext* ctx, const char* remotePath, const char* localPath, char* link,
                                bool overwrite, const char*)
{
    ctx->SetStatusText(LastComponent(remotePath).c_str(), 0);
    int fd = open(localPath, O_RDONLY | O_CLOEXEC);
    FdCloser closer{fd};
    if (fd < 0) {
        ctx->ShowMessage("Couldn't open local file.");
        return kCloudFailed;
    }
    int locked = LockFileWithRetry(ctx, fd, LOCK_SH, 3000);
    if (locked == kCloudCancelled)
        return kCloudCancelled;
    struct stat info;
    if (locked != 0 || fstat(fd, &info) != 0) {
        ctx->ShowMessage("Couldn't open local file.");
        return kCloudFailed;
    }
    uint64_t fileSize = uint64_t(info.st_size);

    std::string json;
    if (!overwrite) {
        LStringLongTemplate<char> out;
        LJsonWriter writer(&out);
        writer.BeginObject();
        writer.BeginObject("item");
        writer.WriteString("@microsoft.graph.conflictBehavior", "fail");
        writer.EndObject();
        writer.EndObject();
        json = out.Text();
    }
    LStringLongTemplate<char> session;
    int result;
    {
        LSubTaskContext sub(ctx, 0, 0.1);
        result = PostJson(&sub, OneDriveItemAddress(remotePath) + "/createUploadSession", json, &session);
    }
    if (result == kCloudFailed) {
        ctx->ShowMessage("Couldn't initiate upload.");
        return kCloudFailed;
    }
    if (result != kCloudDone)
        return result;
    LJsonMember sessionRoot;
    ParseJson(session.Text(), &sessionRoot);
    const LStringLongTemplate<char>* uploadUrl = JsonStringMember(&sessionRoot.value, "uploadUrl");
    if (!uploadUrl || uploadUrl->IsEmpty()) {
        ctx->ShowMessage("Couldn't parse upload URL from response.");
        return kCloudFailed;
    }

    auto* buffer = static_cast<char*>(AllocateLimited(kOneDriveChunkMax));
    BufferFree freeBuffer{buffer};
    if (!buffer) {
        ctx->ShowMessage("Ran out of memory.");
        return kCloudFailed;
    }

    LSubTaskContext transfer(ctx, 0.1, 0.7);
    LVector<uint8_t> answer;
    bool answered = false;
    for (uint64_t offset = 0; offset < fileSize;) {
        size_t n = OneDriveChunkLength(fileSize - offset);
        size_t got = 0;
        while (got < n) {
            ssize_t r = pread(fd, buffer + got, n - got, off_t(offset + got));
            if (r < 0 && errno == EINTR)
                continue;
            if (r <= 0)
                break;
            got += size_t(r);
        }
        if (got != n) {
            ctx->ShowMessage("Couldn't read local file.");
            return kCloudFailed;
        }
        char range[128];
        FormatToBuffer(range, sizeof range, "Content-Range: bytes %zu-%zu/%zu", size_t(offset),
                       size_t(offset + n - 1), size_t(fileSize));
        for (int retries = 0;; ++retries) {
            int status = 0;
            // The session's address is pre-authorized: no token goes with the chunks.
            result = HttpRequestSimple(&transfer, "PUT", uploadUrl->Text(), range, buffer, n, &status,
                                       &answer, kChunkSendMs, kChunkReceiveMs);
            if (result == kCloudCancelled)
                return kCloudCancelled;
            if (result == kCloudDone && status >= 200 && status <= 299)
                break;
            if (status < 500 || status > 599) {
                ctx->ShowMessage(status == 404 || status == 410
                                     ? "The requested file or folder does not exist."
                                     : "Couldn't upload file contents.");
                return kCloudFailed;
            }
            if (retries == kOneDriveChunkRetries) {
                ctx->ShowMessage(OneDriveServerErrorMessage(status));
                return kCloudFailed;
            }
            int slept = ctx->Sleep(1000);
            if (slept == kWaitCancelled)
                return kCloudCancelled;
            if (slept != kWaitReady)
                return kCloudFailed;
        }
        answered = true;
        offset += n;
        transfer.SetProgress(double(offset) / double(fileSize));
    }
    if (!answered)
        return kCloudFailed; // an empty file sends nothing and gets no item

    std::string last(reinterpret_cast<const char*>(answer.Data()), size_t(answer.Count()));
    LJsonMember root;
    ParseJson(last.c_str(), &root);
    const LStringLongTemplate<char>* webUrl = JsonStringMember(&root.value, "webUrl");
    if (!webUrl)
        return kCloudFailed;
    if (link)
        Copy259(link, webUrl->Text(), size_t(webUrl->Length()));
    return kCloudDone;
}

int OneDriveService::DownloadFile(LTaskContext* ctx, const char* remotePath, const char* localPath, uint32_t,
                                  const char*, uint64_t listedSize)
{
    ctx->SetStatusText(LastComponent(remotePath).c_str(), 0);
    std::string url = OneDriveItemAddress(remotePath) + "/content";
    int result = kCloudFailed;
    // The content answers with a redirect to a pre-authorized address; the
    // download follows it without sending the token there.
    if (url.size() <= kMaxUrl)
        result = HttpGet(ctx, url.c_str(), nullptr, Bearer().c_str(), localPath, nullptr, nullptr, true,
                         CloudDownloadCap(listedSize));
    if (result == kCloudFailed)
        ctx->ShowMessage("Couldn't download file.");
    return result;
}

int OneDriveService::DeleteItem(LTaskContext* ctx, const char* remotePath)
{
    ctx->SetStatusText("Deleting file", 0);
    std::string url = OneDriveItemAddress(remotePath);
    if (url.size() > kMaxUrl)
        return kCloudFailed;
    return HttpDelete(ctx, url.c_str(), nullptr, Bearer().c_str());
}

// The item's metadata, fetched and parsed.
static int FetchItem(OneDriveService* service, LTaskContext* ctx, const char* path, LJsonMember* item)
{
    LStringLongTemplate<char> body;
    const int result = service->GetItem(ctx, path, &body);
    return result == kCloudDone ? ParseJson(body.Text(), item) : result;
}

int OneDriveService::RemoteFileExists(LTaskContext* ctx, const char* remotePath)
{
    ctx->SetStatusText("Testing if file exists", 0);
    LJsonMember root;
    const int result = FetchItem(this, ctx, remotePath, &root);
    if (result != kCloudDone)
        return result;
    return JsonMember(&root.value, "folder") ? kCloudFailed : kCloudDone;
}

int OneDriveService::FindFolder(LTaskContext* ctx, const char* folderPath)
{
    ctx->SetStatusText("Looking for folder in One Drive", 0);
    LJsonMember root;
    const int result = FetchItem(this, ctx, folderPath, &root);
    if (result != kCloudDone)
        return result;
    return JsonMember(&root.value, "folder") ? kCloudDone : kCloudFailed;
}

int OneDriveService::GetShareLink(LTaskContext* ctx, const char* remotePath, char* link)
{
    ctx->SetStatusText("Get sharing link of file on OneDrive", 0);
    link[0] = 0;
    LJsonMember item;
    int result = FetchItem(this, ctx, remotePath, &item);
    if (result != kCloudDone)
        return result;
    const LStringLongTemplate<char>* id = JsonStringMember(&item.value, "id");
    if (!id)
        return kCloudFailed;

    std::string url = OneDriveGraphBase() + "/items/";
    CloudUrlEncodeAppend(&url, id->Text());
    url += "/createLink";
    LStringLongTemplate<char> request;
    LJsonWriter writer(&request);
    writer.BeginObject();
    writer.WriteString("type", "view");
    writer.WriteString("scope", "anonymous");
    writer.EndObject();
    LStringLongTemplate<char> response;
    result = PostJson(ctx, url, request.Text(), &response);
    if (result == kCloudFailed) {
        ctx->ShowMessage("Couldn't share the folder.");
        return kCloudFailed;
    }
    if (result != kCloudDone)
        return result;
    LJsonMember root;
    ParseJson(response.Text(), &root);
    const LStringLongTemplate<char>* webUrl = JsonStringMember(JsonMember(&root.value, "link"), "webUrl");
    if (!webUrl)
        return kCloudFailed;
    Copy259(link, webUrl->Text(), size_t(webUrl->Length()));
    return kCloudDone;
}

int OneDriveService::FetchListPage(LTaskContext* ctx, const char* folderPath, const char* url,
                                   CloudFileEntry** list, char* skipToken)
{
    skipToken[0] = 0;
    ctx->SetStatusText("Downloading file list", 0);
    LStringLongTemplate<char> body;
    int result = kCloudFailed;
    if (std::strlen(url) <= kMaxUrl)
        result = HttpGet(ctx, url, nullptr, Bearer().c_str(), nullptr, &body, nullptr, false);
    bool root = std::strcmp(folderPath, "/") == 0;
    if (result == kCloudFailed) {
        if (root) {
            // A drive that was never used has no root item yet: an empty listing.
            ctx->BeginIndeterminateProgress();
            LJsonMember error;
            ParseJson(body.Text(), &error);
            ctx->EndIndeterminateProgress();
            const LStringLongTemplate<char>* code = JsonStringMember(JsonMember(&error.value, "error"), "code");
            if (code && std::strcmp(code->Text(), "itemNotFound") == 0)
                return kCloudDone;
        }
        ctx->ShowMessage("Couldn't download file list.");
        return kCloudFailed;
    }
    if (result != kCloudDone)
        return result;

    ctx->SetStatusText("Reading file list", 0);
    LJsonMember page;
    result = ParseJson(body.Text(), &page);
    if (result == kCloudFailed)
        ctx->ShowMessage("Couldn't parse file list.");
    if (result != kCloudDone)
        return result;

    CloudFileEntry** tail = list;
    while (*tail)
        tail = &(*tail)->next;
    for (const LJsonMember* m = page.value.members; m; m = m->next) {
        if (std::strcmp(m->name, "value") == 0) {
            for (uint64_t i = 0; i < m->value.ElementCount(); ++i) {
                const LJsonValue& element = m->value.Element(i);
                const LStringLongTemplate<char>* name = JsonStringMember(&element, "name");
                const LJsonValue* folder = JsonMember(&element, "folder");
                const LJsonValue* size = JsonMember(&element, "size");
                if (!name || name->IsEmpty() || (!folder && !size))
                    continue;
                std::string path = root ? "/" : std::string(folderPath) + "/";
                path.append(name->Text(), size_t(name->Length()));
                CloudFileEntry* entry = CloudFileEntry::Create();
                entry->name.assign(name->Text(), size_t(name->Length()));
                entry->path = path;
                entry->isFolder = folder ? 1 : 0;
                if (size && size->type == kJsonNumber)
                    entry->size = size->numberKind == kJsonInteger ? size->scalar.integer
                                                                   : int64_t(size->NumberAsDouble());
                *tail = entry;
                tail = &entry->next;
            }
        } else if (std::strcmp(m->name, "@odata.nextLink") == 0 && m->value.type == kJsonString) {
            std::string token = OneDriveSkipToken(m->value.text.Text());
            std::memcpy(skipToken, token.c_str(), token.size() + 1);
        }
    }
    return kCloudDone;
}

int OneDriveService::ListFolder(LTaskContext* ctx, const char* folderPath, CloudFileEntry** list)
{
    FreeCloudFileList(list);
    ctx->BeginIndeterminateProgress();
    std::string first = OneDriveGraphBase();
    if (std::strcmp(folderPath, "/") == 0) {
        first += "/root/children";
    } else {
        first += "/root:";
        CloudUrlEncodeAppend(&first, folderPath);
        first += ":/children";
    }
    std::string url = first;
    std::string previous;
    int result;
    for (;;) {
        char token[260];
        result = FetchListPage(ctx, folderPath, url.c_str(), list, token);
        // A page that names itself again would list the same items forever.
        if (result != kCloudDone || !token[0] || previous == token)
            break;
        previous = token;
        url = first + "?$skipToken=" + token;
    }
    ctx->EndIndeterminateProgress();
    return result;
}

int OneDriveService::CreateFolder(LTaskContext* ctx, const char* folderPath)
{
    ctx->SetStatusText("Creating folder", 0);
    CloudPathParts parts = SplitCloudPath(folderPath);
    std::string url = OneDriveGraphBase();
    if (!parts.folder.empty() && parts.folder != "/") {
        url += "/root:";
        CloudUrlEncodeAppend(&url, parts.folder.c_str());
        url += ":/children";
    } else {
        url += "/root/children";
    }
    LStringLongTemplate<char> request;
    LJsonWriter writer(&request);
    writer.BeginObject();
    writer.WriteString("name", parts.name.c_str());
    writer.BeginObject("folder");
    writer.EndObject();
    writer.EndObject();
    int result = PostJson(ctx, url, request.Text(), nullptr);
    if (result == kCloudFailed)
        ctx->ShowMessage("Couldn't initiate folder creation.");
    return result;
}

int OneDriveService::ShareFolder(LTaskContext* ctx, const char* folderPath, const char* email,
                                 const char* message, bool readOnly)
{
    if (!IsValidEmailAddress(email))
        return kCloudFailed;
    char status[1024];
    FormatToBuffer(status, sizeof status, "Sharing folder \"%s\" to \"%s\"",
                   CloudPathTitle(folderPath).c_str(), email);
    ctx->SetStatusText(status, 0);
    LStringLongTemplate<char> request;
    LJsonWriter writer(&request);
    writer.BeginObject();
    writer.BeginArray("recipients");
    writer.BeginObject();
    writer.WriteString("email", email);
    writer.EndObject();
    writer.EndArray();
    writer.WriteString("message", message ? message : "");
    writer.WriteBool("requireSignIn", true);
    writer.WriteBool("sendInvitation", true);
    writer.BeginArray("roles");
    writer.WriteStringElement(readOnly ? "read" : "write");
    writer.EndArray();
    writer.EndObject();
    int result = PostJson(ctx, OneDriveItemAddress(folderPath) + "/invite", request.Text(), nullptr);
    if (result == kCloudFailed)
        ctx->ShowMessage("Couldn't share the folder.");
    return result;
}
