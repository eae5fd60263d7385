#include "core/formats/json_document.h"
#include "core/net/http_request.h"
#include "core/net/socket_connection.h"
#include "core/settings/enciphered_setting.h"
#include "core/text/paths.h"
#include "core/threads/task_context.h"
#include "net/cloud/google_auth.h"
#include "net/cloud/google_drive.h"

#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr const char* kBoundary = "ORVOGoogleDriveBoundaryABCDEF123456";
constexpr size_t kBlockSize = 32768;
// The whole answer is read before "alternateLink" is looked for: a cut answer
// would report a finished upload as failed and a retry would duplicate it.
constexpr uint64_t kAnswerLimit = 1024 * 1024;

int ReadAnswer(LTaskContext* ctx, LSocketConnection* c, LStringLongTemplate<char>* body)
{
    LStringLongTemplate<char> line;
    int result = c->ReadLine(ctx, &line, 20000);
    if (result != kCloudDone)
        return result;
    int status = ParseHttpStatusCode(line.Text());
    if (status < 200 || status > 299)
        return kCloudFailed;
    LHttpHeaders headers;
    result = ReadHttpHeaders(ctx, c, 60000, &headers);
    if (result != kCloudDone)
        return result;
    // An HTTP/1.1 answer may come in chunks.
    return ReadHttpBody(ctx, c, headers, body, kAnswerLimit, 60000);
}

} // namespace

const char* GoogleUploadContentType(const char* localPath)
{
    static const struct
    {
        const char* extension;
        const char* type;
    } kTypes[] = {
        {".zip", "application/zip"}, {".bkz", "application/zip"}, {".bmp", "image/bmp"},
        {".gif", "image/gif"},       {".jpg", "image/jpeg"},      {".png", "image/png"},
        {".tiff", "image/tiff"},
    };
    char extension[260];
    GetFileExtension(extension, localPath);
    for (const auto& t : kTypes)
        if (strcasecmp(extension, t.extension) == 0)
            return t.type;
    return "application/octet-stream";
}

int GoogleDriveService::UploadFile(LTaskContext* ctx, const char* remotePath, const char* localPath,
                                   char* link, bool overwrite, const char*)
{
    ctx->SetStatusText("Uploading file to Google Drive", 0);
    struct stat info;
    if (stat(localPath, &info) != 0)
        return kCloudFailed;
    if (ctx->IsCancelled())
        return kCloudCancelled;
    std::string token;
    int result = ReadyToken(ctx, 0, 0.02, &token);
    if (result != kCloudDone)
        return result;

    CloudPathParts parts = SplitCloudPath(remotePath);
    char folderId[260];
    {
        LSubTaskContext sub(ctx, 0.02, 0.03);
        result = FindFolderId(&sub, parts.folder.c_str(), folderId, true);
    }
    if (result != kCloudDone)
        return result;
    char fileId[260] = {};
    bool update = false;
    if (overwrite) {
        LSubTaskContext sub(ctx, 0.03, 0.05);
        result = FindFileId(&sub, remotePath, fileId, nullptr);
        if (result == kCloudCancelled)
            return result;
        update = result == kCloudDone;
    }

    LSocketConnection c;
    {
        LSubTaskContext sub(ctx, 0.05, 0.1);
        result = c.Connect(&sub, GoogleApiHostPort().c_str(), 20000);
    }
    if (result != kCloudDone)
        return result;

    std::string metadata = DriveParentsJson(parts.name.c_str(), folderId, nullptr);
    std::string head = std::string("--") + kBoundary +
                       "\r\nContent-Type: application/json; charset=UTF-8\r\n\r\n" + metadata + "\r\n\r\n--" +
                       kBoundary + "\r\nContent-Type: " + GoogleUploadContentType(localPath) + "\r\n\r\n";
    std::string closing = std::string("\r\n--") + kBoundary + "--";

    int fd = open(localPath, O_RDONLY | O_CLOEXEC);
    struct stat opened;
    uint64_t fileSize = fd >= 0 && fstat(fd, &opened) == 0 ? uint64_t(opened.st_size) : 0;
    uint64_t contentLength = fileSize + head.size() + closing.size();

    std::string request = std::string(update ? "PUT" : "POST") + " /upload/drive/v2/files";
    if (update) {
        request += "/";
        CloudUrlEncodeAppend(&request, fileId);
    }
    char host[260];
    SplitHostPort(GoogleApiHostPort().c_str(), host, 443);
    request += std::string("?uploadType=multipart&supportsAllDrives=true HTTP/1.1\r\nHost: ") + host +
               "\r\nAuthorization: Bearer " + token + "\r\nContent-Type: multipart/related; boundary=\"" +
               kBoundary + "\"\r\nContent-Length: " + std::to_string(contentLength) + "\r\n\r\n";

    struct FdCloser
    {
        int fd;
        ~FdCloser()
        {
            if (fd >= 0)
                close(fd);
        }
    } closer{fd};
    if (fd < 0)
        return kCloudFailed;

    ctx->SetStatusText("Sending Request...", 1);
    {
        LSubTaskContext sub(ctx, 0.1, 0.05);
        result = c.SendAll(&sub, request.data(), request.size(), 20000);
    }
    if (result != kCloudDone)
        return result;
    {
        LSubTaskContext sub(ctx, 0.15, 0.05);
        result = c.SendAll(&sub, head.data(), head.size(), 20000);
    }
    if (result != kCloudDone)
        return result;

    {
        LSubTaskContext sub(ctx, 0.2, 0.7);
        std::vector<char> block(kBlockSize);
        uint64_t sent = 0;
        while (sent < fileSize) {
            if (sub.IsCancelled())
                return kCloudCancelled;
            size_t want = fileSize - sent < kBlockSize ? size_t(fileSize - sent) : kBlockSize;
            size_t got = 0;
            while (got < want) {
                ssize_t n = read(fd, block.data() + got, want - got);
                if (n < 0 && errno == EINTR)
                    continue;
                if (n <= 0)
                    return kCloudFailed; // the file shrank or cannot be read
                got += size_t(n);
            }
            result = c.SendAll(&sub, block.data(), want, 47768);
            if (result != kCloudDone)
                return result;
            sent += want;
            sub.SetProgress(double(sent) / double(fileSize));
            if (fileSize <= 65536) {
                sub.SetStatusText("Uploading file...", 0);
            } else {
                std::string status = "Uploading file... [" + std::to_string(sent / 1024) + " of " +
                                     std::to_string(fileSize / 1024) + " KB]";
                sub.SetStatusText(status.c_str(), 0);
            }
        }
    }
    {
        LSubTaskContext sub(ctx, 0.9, 0.05);
        result = c.SendAll(&sub, closing.data(), closing.size(), 20000);
    }
    if (result != kCloudDone)
        return result;

    LStringLongTemplate<char> body;
    {
        LSubTaskContext sub(ctx, 0.95, 0.04);
        result = ReadAnswer(&sub, &c, &body);
    }
    c.Close();
    if (result != kCloudDone)
        return result;
    LJsonMember root;
    LNullTaskContext quiet;
    LJsonParser parser;
    parser.Parse(&quiet, &root, body.Text());
    const LJsonMember* alternate = root.value.FindMember("alternateLink");
    if (!alternate || alternate->value.type != kJsonString)
        return kCloudFailed;
    if (link) {
        size_t n = std::min<size_t>(alternate->value.text.Length(), 259);
        std::memcpy(link, alternate->value.text.Text(), n);
        link[n] = 0;
    }
    return kCloudDone;
}
