#pragma once

// The OneDrive client over Microsoft Graph version 1.0. Items are addressed
// by their path below the drive's root; uploads go through an upload session
// in chunks of whole 320 KiB units, retried on server errors; listings follow
// the service's pages. Tokens come from the "MicrosoftAuth" section.

#include "net/cloud/cloud_service.h"

#include <cstddef>
#include <string>

class OneDriveService : public KRCloudService
{
public:
    OneDriveService() : KRCloudService(kCloudOneDrive) {}

    int CheckAuthorization(LTaskContext* ctx, uint32_t* status, uint32_t scope) override;
    int Authorize(LTaskContext* ctx, uint32_t scope) override;
    void ClearAuthorization() override;
    int UploadFile(LTaskContext* ctx, const char* remotePath, const char* localPath, char* link,
                   bool overwrite, const char* revision) override;
    int DownloadFile(LTaskContext* ctx, const char* remotePath, const char* localPath, uint32_t serial,
                     const char* revision, uint64_t listedSize) override;
    int DeleteItem(LTaskContext* ctx, const char* remotePath) override;
    int RemoteFileExists(LTaskContext* ctx, const char* remotePath) override;
    int FindFolder(LTaskContext* ctx, const char* folderPath) override;
    int GetShareLink(LTaskContext* ctx, const char* remotePath, char* link) override;
    int ListFolder(LTaskContext* ctx, const char* folderPath, CloudFileEntry** list) override;
    int CreateFolder(LTaskContext* ctx, const char* folderPath) override;
    int ShareFolder(LTaskContext* ctx, const char* folderPath, const char* email, const char* message,
                    bool readOnly) override;

    // HttpGet of the item's address into memory.
    int GetItem(LTaskContext* ctx, const char* path, LStringLongTemplate<char>* body);
    // One page of a listing appended to list; skipToken (260 bytes) receives
    // the next page's token or "".
    int FetchListPage(LTaskContext* ctx, const char* folderPath, const char* url, CloudFileEntry** list,
                      char* skipToken);
};

// Upload chunks: whole units of 320 KiB, at most ten in one request.
constexpr size_t kOneDriveChunkUnit = 327680;
constexpr size_t kOneDriveChunkMax = 3276800;
// A server error is answered by sending the chunk again after a pause, this often.
constexpr int kOneDriveChunkRetries = 10;

// "https://<graph host>/v1.0/me/drive".
std::string OneDriveGraphBase();
// The Graph base + "/root:" + the whole path URL-encoded ('/' too) + ":".
std::string OneDriveItemAddress(const char* path);
// Bytes of the chunk that starts with `remaining` bytes left in the file.
size_t OneDriveChunkLength(uint64_t remaining);
// The message for a 5xx status after the retries.
const char* OneDriveServerErrorMessage(int status);
// The value of the "$skipToken" parameter (name in any case) of a next-page
// link, up to the next '&' and at most 259 bytes; "" when there is none.
std::string OneDriveSkipToken(const char* nextLink);
