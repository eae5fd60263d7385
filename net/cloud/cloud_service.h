#pragma once

// The one interface through which the editor talks to a cloud storage
// service, and the records its listings hand out. Every operation is
// synchronous, takes the operation's task context first and answers 0 done,
// 1 cancelled, 2 failed. Remote paths are UTF-8, '/'-separated from the
// service's root ("/" is the root).

#include "core/text/string_long.h"

#include <cstdint>
#include <string>

class LTaskContext;

enum CloudServiceKind : uint32_t
{
    kCloudDropbox = 1,
    kCloudSoundCloud = 2,
    kCloudGoogleDrive = 3,
    kCloudOneDrive = 4,
};

// The name used in messages; "Undefined" for an unknown kind.
const char* CloudServiceTypeName(uint32_t kind);

// Scope index of the authorization operations.
enum : uint32_t
{
    kCloudScopeOwnFiles = 0, // read and write the items the program created
    kCloudScopeReadAll = 1,  // read every file
    kCloudScopeFull = 2,
};

// One item of a folder listing. Lists are singly linked chains the caller owns.
struct CloudFileEntry
{
    CloudFileEntry* next = nullptr;
    std::string name; // whole: a cut name matches and saves as another item
    std::string path; // whole: a cut path names another item
    uint8_t isFolder = 0;
    int64_t size = 0;
    char id[260] = {};
    uint32_t serial = 0;

    // Every entry made draws its serial from one process-wide counter that
    // starts at 1, so a serial names one entry across all listings.
    static CloudFileEntry* Create();
};
void FreeCloudFileList(CloudFileEntry** head);
// What a download of a listed file may take: its listed size and an eighth
// more, plus 1 MiB, as the file may have changed since the listing.
uint64_t CloudDownloadCap(uint64_t listedSize);
// Folders before files, each group ascending by path (byte order); the entry
// goes after those with an equal path.
void InsertCloudFileEntry(CloudFileEntry** head, CloudFileEntry* entry);

enum : int32_t
{
    kCloudRoleOwner = 0, // owner or anything else
    kCloudRoleWriter = 1,
    kCloudRoleReader = 2,
};

struct CloudPermissionEntry
{
    CloudPermissionEntry* next = nullptr;
    char email[260] = {};
    int32_t role = kCloudRoleOwner;
};
void FreeCloudPermissionList(CloudPermissionEntry** head);
// Sorted by role ascending; the entry goes after those of equal role.
void InsertCloudPermissionEntry(CloudPermissionEntry** head, CloudPermissionEntry* entry);

// A remote path taken apart at its last '/' or '\': the name after it (at
// most 259 bytes) and the folder before it. With no separator, or only the
// first character, the folder is "/" when the path begins with '/' and empty
// otherwise.
struct CloudPathParts
{
    std::string folder;
    std::string name;
};
CloudPathParts SplitCloudPath(const char* path);
// The name of the last component without its extension.
std::string CloudPathTitle(const char* path);

// URL encoding that keeps A-Z, a-z, 0-9 and "!-._~" and writes every other
// byte as '%' and two upper-case hexadecimal digits. The fixed-buffer form
// stops at 259 bytes, even inside an escape.
void CloudUrlEncode(char out[260], const char* text);
void CloudUrlEncodeAppend(std::string* out, const char* text);

class KRCloudService
{
public:
    explicit KRCloudService(uint32_t kind) : kind(kind) {}
    KRCloudService(const KRCloudService&) = delete;
    KRCloudService& operator=(const KRCloudService&) = delete;
    virtual ~KRCloudService() = default;

    // 0 usable; otherwise 1 or 2 with status 2 when interactive authorization
    // is needed (any other status: a failure authorization will not mend).
    virtual int CheckAuthorization(LTaskContext* ctx, uint32_t* status, uint32_t scope) = 0;
    virtual int Authorize(LTaskContext* ctx, uint32_t scope) = 0;
    virtual void ClearAuthorization() = 0;
    // link: 260 bytes or null.
    virtual int UploadFile(LTaskContext* ctx, const char* remotePath, const char* localPath, char* link,
                           bool overwrite, const char* revision) = 0;
    // listedSize: the file's size in its listing; the download stops past
    // CloudDownloadCap of it.
    virtual int DownloadFile(LTaskContext* ctx, const char* remotePath, const char* localPath,
                             uint32_t serial, const char* revision, uint64_t listedSize) = 0;
    virtual int DeleteItem(LTaskContext* ctx, const char* remotePath) = 0;
    // 0 when a file (not a folder) exists at the path.
    virtual int RemoteFileExists(LTaskContext* ctx, const char* remotePath) = 0;
    virtual int FindFolder(LTaskContext* ctx, const char* folderPath);
    // link: 260 bytes; left empty by the default.
    virtual int GetShareLink(LTaskContext* ctx, const char* remotePath, char* link);
    virtual int ReservedQuery();
    virtual int ListFolder(LTaskContext* ctx, const char* folderPath, CloudFileEntry** list) = 0;
    virtual int ListFolderWithProperty(LTaskContext* ctx, const char* folderPath, CloudFileEntry** list,
                                       const char* key, const char* value);
    virtual int ListSharedWithMe(LTaskContext* ctx, CloudFileEntry** list);
    virtual int ListSharedWithMeWithProperty(LTaskContext* ctx, CloudFileEntry** list, const char* key,
                                             const char* value);
    virtual int CopyItem(LTaskContext* ctx, const char* sourcePath, const char* destinationPath);
    virtual int MoveItem(LTaskContext* ctx, const char* sourcePath, const char* destinationPath);
    virtual int MoveItemAlt(LTaskContext* ctx, const char* sourcePath, const char* destinationPath);
    virtual int CreateFolder(LTaskContext* ctx, const char* folderPath);
    virtual int ShareFolder(LTaskContext* ctx, const char* folderPath, const char* email, const char* message,
                            bool readOnly);
    virtual int UnshareFolder(LTaskContext* ctx, const char* folderPath, const char* email);
    virtual int AddSharedItem(LTaskContext* ctx, CloudFileEntry* entry, const char* path);
    virtual int GetFolderPermissions(LTaskContext* ctx, const char* folderPath, CloudPermissionEntry** list);
    virtual int AddPropertyToItem(LTaskContext* ctx, CloudFileEntry* entry, const char* key,
                                  const char* value);
    virtual int AddPropertyToFile(LTaskContext* ctx, const char* filePath, const char* key,
                                  const char* value);
    virtual int AddPropertyToFolder(LTaskContext* ctx, const char* folderPath, const char* key,
                                    const char* value);
    virtual int CreateShortcutToItem(LTaskContext* ctx, CloudFileEntry* entry, const char* folderPath);
    virtual int CreateShortcutToFile(LTaskContext* ctx, const char* filePath, const char* folderPath);
    virtual int CreateShortcutToFolder(LTaskContext* ctx, const char* folderPath,
                                       const char* destinationPath);

    LStringLongTemplate<char> text;
    uint32_t kind;
};

// Results of every operation.
enum : int
{
    kCloudDone = 0,
    kCloudCancelled = 1,
    kCloudFailed = 2,
};
