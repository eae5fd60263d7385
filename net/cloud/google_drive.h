#pragma once

// The Google Drive client (REST interface version 2). Drive addresses items
// by id and the editor by path: paths are resolved with one listing of every
// folder and shortcut of the account (followed through all its pages) and a
// walk in memory. Tokens come from the "GoogleDriveAuthCache" section.

#include "net/cloud/cloud_service.h"

#include <string>

class GoogleDriveService : public KRCloudService
{
public:
    GoogleDriveService() : KRCloudService(kCloudGoogleDrive) {}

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
    int ListFolderWithProperty(LTaskContext* ctx, const char* folderPath, CloudFileEntry** list,
                               const char* key, const char* value) override;
    int ListSharedWithMe(LTaskContext* ctx, CloudFileEntry** list) override;
    int ListSharedWithMeWithProperty(LTaskContext* ctx, CloudFileEntry** list, const char* key,
                                     const char* value) override;
    int CopyItem(LTaskContext* ctx, const char* sourcePath, const char* destinationPath) override;
    int MoveItem(LTaskContext* ctx, const char* sourcePath, const char* destinationPath) override;
    int CreateFolder(LTaskContext* ctx, const char* folderPath) override;
    int ShareFolder(LTaskContext* ctx, const char* folderPath, const char* email, const char* message,
                    bool readOnly) override;
    int UnshareFolder(LTaskContext* ctx, const char* folderPath, const char* email) override;
    int AddSharedItem(LTaskContext* ctx, CloudFileEntry* entry, const char* path) override;
    int GetFolderPermissions(LTaskContext* ctx, const char* folderPath, CloudPermissionEntry** list) override;
    int AddPropertyToItem(LTaskContext* ctx, CloudFileEntry* entry, const char* key,
                          const char* value) override;
    int AddPropertyToFile(LTaskContext* ctx, const char* filePath, const char* key,
                          const char* value) override;
    int AddPropertyToFolder(LTaskContext* ctx, const char* folderPath, const char* key,
                            const char* value) override;
    int CreateShortcutToItem(LTaskContext* ctx, CloudFileEntry* entry, const char* folderPath) override;
    int CreateShortcutToFile(LTaskContext* ctx, const char* filePath, const char* folderPath) override;
    int CreateShortcutToFolder(LTaskContext* ctx, const char* folderPath,
                               const char* destinationPath) override;

    // 0 when a usable access token is stored; refreshes it when fewer than
    // 1,200 s remain. The cache is dropped only when the token endpoint
    // turned the refresh token down.
    int EnsureAccessToken(LTaskContext* ctx);
    int GetAccessToken(LTaskContext* ctx, std::string* token);

    // id: 260 bytes. An empty path or "/" is "root".
    int FindFolderId(LTaskContext* ctx, const char* folderPath, char* id, bool create);
    int FindFileId(LTaskContext* ctx, const char* filePath, char* id, char* headRevision);
    int ListFolderQuery(LTaskContext* ctx, const char* folderPath, CloudFileEntry** list,
                        const char* extraQuery, bool shared);
    int AddProperty(LTaskContext* ctx, const char* itemId, const char* key, const char* value);
    int CreateShortcut(LTaskContext* ctx, const char* name, const char* targetId, const char* folderPath);

private:
    // EnsureAccessToken in the sub-range (start, span), then the stored token (empty: 2).
    int ReadyToken(LTaskContext* ctx, double start, double span, std::string* token);
    // The id of the file at the path or, with no such file, of the folder, in (0.02, 0.46).
    int FileOrFolderId(LTaskContext* ctx, const char* path, char* id);
};

// Content type of an upload by the local file's extension.
const char* GoogleUploadContentType(const char* localPath);
// "https://<api host>:443/drive/v2/files".
std::string GoogleDriveApiBase();
// {"title":..,"parents":[{"id":..}]} and, when given, "mimeType".
std::string DriveParentsJson(const char* title, const char* parentId, const char* mimeType);
// A text between single quotes of a Drive query: ' and \ escaped.
std::string DriveQueryLiteral(const char* text);
