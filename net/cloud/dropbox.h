#pragma once

// The Dropbox client over version 2 of its HTTP interface with an OAuth 2
// bearer token. The token comes from the browser (implicit grant, redirect to
// "orvo.klangor:dropboxauth") and is kept enciphered under "DropboxV2"/"Token".
// Files up to 150 MiB go up in one request, larger ones through an upload
// session of 150 MiB chunks, each on a connection of its own. Request
// arguments are compact JSON, members in a fixed order, travelling either as
// the body (the interface endpoint) or in "Dropbox-API-Arg" (the content
// endpoint).

#include "net/cloud/cloud_service.h"

#include <cstdint>
#include <functional>
#include <string>

class LJsonValue;

constexpr const char* kDropboxSection = "DropboxV2";
constexpr const char* kDropboxTokenName = "Token";
constexpr const char* kDropboxRedirectKey = "dropboxauth";
constexpr const char* kDropboxRedirectUri = "orvo.klangor:dropboxauth";
// The largest single-request upload, and the chunk of an upload session.
constexpr uint64_t kDropboxChunkBytes = 157286400;
// Blocks of a session chunk, each after a cancellation test.
constexpr size_t kDropboxSessionBlock = 4096;
// Session requests: connect (and secure), then head, each block and the reply.
constexpr uint32_t kDropboxSessionConnectMs = 60000;
constexpr uint32_t kDropboxSessionStepMs = 40000;

class DropboxService : public KRCloudService
{
public:
    DropboxService() : KRCloudService(kCloudDropbox) {}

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
    int ListSharedWithMe(LTaskContext* ctx, CloudFileEntry** list) override;
    int ListSharedWithMeWithProperty(LTaskContext* ctx, CloudFileEntry** list, const char* key,
                                     const char* value) override;
    int CopyItem(LTaskContext* ctx, const char* sourcePath, const char* destinationPath) override;
    int MoveItem(LTaskContext* ctx, const char* sourcePath, const char* destinationPath) override;
    int MoveItemAlt(LTaskContext* ctx, const char* sourcePath, const char* destinationPath) override;
    int CreateFolder(LTaskContext* ctx, const char* folderPath) override;
    int ShareFolder(LTaskContext* ctx, const char* folderPath, const char* email, const char* message,
                    bool readOnly) override;
    int UnshareFolder(LTaskContext* ctx, const char* folderPath, const char* email) override;
    int AddSharedItem(LTaskContext* ctx, CloudFileEntry* entry, const char* path) override;
    int GetFolderPermissions(LTaskContext* ctx, const char* folderPath, CloudPermissionEntry** list) override;

    // The stored token, or empty.
    void LoadToken();
    // "/2/files/get_metadata" of the path (deleted entries included) into reply.
    int GetMetadata(LTaskContext* ctx, const char* path, LStringLongTemplate<char>* reply);
    // The "sharing_info"/"shared_folder_id" of a path into id (260 bytes);
    // 2 with an empty id for a folder that is not shared.
    int GetSharedFolderId(LTaskContext* ctx, const char* path, char* id);

    LStringLongTemplate<char> token;

private:
    int UploadInOneRequest(LTaskContext* ctx, const char* path, const char* localPath, bool overwrite,
                           const char* revision);
    int UploadInSession(LTaskContext* ctx, const char* path, const char* localPath, bool overwrite,
                        const char* revision);
    // POST of a JSON body to the interface endpoint with the token; the
    // reply (when given) is read whatever the status.
    int PostApi(LTaskContext* ctx, const char* endpoint, const LStringLongTemplate<char>& body,
                LStringLongTemplate<char>* reply);
    // A listing over pages: endpoint with body, then continueEndpoint with
    // each page's "cursor" until a page without one (or, with untilHasMore,
    // one whose "has_more" is not true, when a missing cursor fails). make
    // turns an element of "entries" into an entry, or null to leave it out.
    // The entries go into list (emptied first) only when every page came.
    int ListPages(LTaskContext* ctx, const char* endpoint, const char* continueEndpoint,
                  LStringLongTemplate<char> body, bool untilHasMore,
                  const std::function<CloudFileEntry*(const LJsonValue&)>& make, CloudFileEntry** list);
    // Copy, move and create: a refused request shows "error_summary".
    int ChangeItem(LTaskContext* ctx, const char* endpoint, const LStringLongTemplate<char>& body,
                   double parseOffset, double parseScale);
    std::string Bearer() const;
};

// The interface's form of a path: "/" and "" are the root (""), a leading
// '/' is kept, anything else gets one. The requests use the whole path.
std::string DropboxPath(const char* path);

// "https://<host>" of the authorization page, the interface and the content
// endpoints, each a "Servers" setting with the service's own host as default.
std::string DropboxWebBase();
std::string DropboxApiBase();
std::string DropboxContentBase();
// "Servers"/"DropboxClientId" when it is 15 lower-case letters and digits,
// else the program's registered id.
std::string DropboxClientId();

// "Dropbox-API-Arg" of a single-request upload.
std::string DropboxUploadArgument(const char* path, bool overwrite, const char* revision);
// "Dropbox-API-Arg" of a download: the path, or "rev:<revision>" in its place.
std::string DropboxDownloadArgument(const char* path, const char* revision);

enum class DropboxSessionStep
{
    kStart,
    kAppend,
    kFinish,
};
// "Dropbox-API-Arg" of an upload session request; the offset is written in full.
std::string DropboxSessionArgument(DropboxSessionStep step, const char* sessionId, uint64_t offset,
                                   const char* path, bool overwrite, const char* revision);
// Requests of a session: the size in chunks to the nearest whole number
// (halves up), which sets the progress step.
uint64_t DropboxSessionChunkCount(uint64_t size);
