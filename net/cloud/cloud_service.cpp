/*
 * Holds what the cloud clients share: the sorted chains in which listings and permissions are
 * handed out, the taking apart of remote paths, URL encoding, the size cap of a download and the
 * base class's answers for optional operations. The list functions take the address of the head
 * pointer, so an insertion or a free changes the caller's chain in place. The optional operations
 * do no work, so a client overrides those it supports. The one piece of shared state is the atomic
 * counter that numbers the entries.
 */
#include "net/cloud/cloud_service.h"

#include <atomic>
#include <cstdint>
#include <cstring>

namespace {

// Atomic, so entries made on several threads draw different serials. Starting at 1 leaves 0 to an
// entry made without Create, until the 32-bit counter wraps.
std::atomic<uint32_t> g_nextSerial{1};

bool IsSeparator(char c)
{
    return c == '/' || c == '\\';
}

// Tests byte ranges instead of calling isalnum, so the outcome does not depend on the locale and
// every byte of a multi-byte UTF-8 character is escaped.
bool IsUnreserved(unsigned char c)
{
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '!' ||
           c == '-' || c == '.' || c == '_' || c == '~';
}

const char kHex[] = "0123456789ABCDEF";

} // namespace

const char* CloudServiceTypeName(uint32_t kind)
{
    switch (kind) {
    case kCloudDropbox:
        return "DropBox";
    case kCloudSoundCloud:
        return "SoundCloud";
    case kCloudGoogleDrive:
        return "GoogleDrive";
    case kCloudOneDrive:
        return "OneDrive";
    default:
        return "Undefined";
    }
}

CloudFileEntry* CloudFileEntry::Create()
{
    auto* entry = new CloudFileEntry;
    entry->serial = g_nextSerial.fetch_add(1);
    return entry;
}

void FreeCloudFileList(CloudFileEntry** head)
{
    while (*head) {
        // The link is read before its entry is deleted. The head ends up null, so freeing the same
        // list again does nothing.
        CloudFileEntry* next = (*head)->next;
        delete *head;
        *head = next;
    }
}

void InsertCloudFileEntry(CloudFileEntry** head, CloudFileEntry* entry)
{
    // `at` is the link to be rewritten, either the head or some entry's next, so inserting at the
    // front or into an empty list needs no case of its own.
    CloudFileEntry** at = head;
    // Skip everything that sorts before or equal to the entry.
    while (*at) {
        const CloudFileEntry* e = *at;
        if (e->isFolder != entry->isFolder) {
            if (entry->isFolder)
                break; // the first file: a folder goes before it
            // Here the new entry is a file and e a folder, so the folders are stepped over before
            // paths are compared.
            at = &(*at)->next;
            continue;
        }
        if (e->path.compare(entry->path) > 0)
            break;
        at = &(*at)->next;
    }
    entry->next = *at;
    *at = entry;
}

void FreeCloudPermissionList(CloudPermissionEntry** head)
{
    while (*head) {
        CloudPermissionEntry* next = (*head)->next;
        delete *head;
        *head = next;
    }
}

void InsertCloudPermissionEntry(CloudPermissionEntry** head, CloudPermissionEntry* entry)
{
    CloudPermissionEntry** at = head;
    // The <= moves past entries of equal role, which keeps them in the order they were added.
    while (*at && (*at)->role <= entry->role)
        at = &(*at)->next;
    entry->next = *at;
    *at = entry;
}

CloudPathParts SplitCloudPath(const char* path)
{
    CloudPathParts parts;
    if (!path)
        return parts;
    const char* last = nullptr;
    for (const char* p = path; *p; ++p)
        if (IsSeparator(*p))
            last = p;
    const char* name = last ? last + 1 : path;
    parts.name.assign(name, strnlen(name, 259));
    // "/a/b.wav" gives the folder "/a". "/b.wav" has its separator at the first character and gets
    // "/" instead of an empty folder, and "b.wav" gets "".
    if (last && last != path)
        parts.folder.assign(path, size_t(last - path));
    else
        parts.folder = path[0] == '/' ? "/" : "";
    return parts;
}

std::string CloudPathTitle(const char* path)
{
    std::string name = SplitCloudPath(path).name;
    size_t dot = name.rfind('.');
    // Cuts at the last dot: "/a/mix.v2.wav" gives "mix.v2", and a name that is nothing but an
    // extension gives "".
    if (dot != std::string::npos)
        name.resize(dot);
    return name;
}

void CloudUrlEncode(char out[260], const char* text)
{
    size_t n = 0;
    auto put = [&](char c) {
        // Checked for every character, as an escape adds three: one begun at n = 258 keeps just
        // its '%'. Index 259 stays free for the terminator.
        if (n < 259)
            out[n++] = c;
    };
    for (const char* p = text ? text : ""; *p && n < 259; ++p) {
        // char may be signed; without the cast a byte from 0x80 up would shift to a negative index
        // into kHex.
        unsigned char c = static_cast<unsigned char>(*p);
        if (IsUnreserved(c)) {
            put(char(c));
        } else {
            put('%');
            // The high half comes first: a space, 0x20, becomes "%20" and '/', 0x2F, becomes
            // "%2F".
            put(kHex[c >> 4]);
            put(kHex[c & 15]);
        }
    }
    out[n] = 0;
}

void CloudUrlEncodeAppend(std::string* out, const char* text)
{
    for (const char* p = text ? text : ""; *p; ++p) {
        unsigned char c = static_cast<unsigned char>(*p);
        if (IsUnreserved(c)) {
            out->push_back(char(c));
        } else {
            out->push_back('%');
            out->push_back(kHex[c >> 4]);
            out->push_back(kHex[c & 15]);
        }
    }
}

// Defaults: an operation a client does not supply fails and changes nothing.
int KRCloudService::FindFolder(LTaskContext*, const char*)
{
    return kCloudFailed;
}
int KRCloudService::GetShareLink(LTaskContext*, const char*, char* link)
{
    // Emptied so that a caller who reads the link after the failure finds no leftover text.
    if (link)
        link[0] = 0;
    return kCloudFailed;
}
int KRCloudService::ReservedQuery()
{
    // Answers 0, unlike the other defaults.
    return 0;
}
int KRCloudService::ListFolderWithProperty(LTaskContext*, const char*, CloudFileEntry**, const char*,
                                           const char*)
{
    return kCloudFailed;
}
int KRCloudService::ListSharedWithMe(LTaskContext*, CloudFileEntry**)
{
    return kCloudFailed;
}
int KRCloudService::ListSharedWithMeWithProperty(LTaskContext*, CloudFileEntry**, const char*, const char*)
{
    return kCloudFailed;
}
int KRCloudService::CopyItem(LTaskContext*, const char*, const char*)
{
    return kCloudFailed;
}
int KRCloudService::MoveItem(LTaskContext*, const char*, const char*)
{
    return kCloudFailed;
}
int KRCloudService::MoveItemAlt(LTaskContext*, const char*, const char*)
{
    return kCloudFailed;
}
int KRCloudService::CreateFolder(LTaskContext*, const char*)
{
    return kCloudFailed;
}
int KRCloudService::ShareFolder(LTaskContext*, const char*, const char*, const char*, bool)
{
    return kCloudFailed;
}
int KRCloudService::UnshareFolder(LTaskContext*, const char*, const char*)
{
    return kCloudFailed;
}
int KRCloudService::AddSharedItem(LTaskContext*, CloudFileEntry*, const char*)
{
    return kCloudFailed;
}
int KRCloudService::GetFolderPermissions(LTaskContext*, const char*, CloudPermissionEntry**)
{
    return kCloudFailed;
}
int KRCloudService::AddPropertyToItem(LTaskContext*, CloudFileEntry*, const char*, const char*)
{
    return kCloudFailed;
}
int KRCloudService::AddPropertyToFile(LTaskContext*, const char*, const char*, const char*)
{
    return kCloudFailed;
}
int KRCloudService::AddPropertyToFolder(LTaskContext*, const char*, const char*, const char*)
{
    return kCloudFailed;
}
int KRCloudService::CreateShortcutToItem(LTaskContext*, CloudFileEntry*, const char*)
{
    return kCloudFailed;
}
int KRCloudService::CreateShortcutToFile(LTaskContext*, const char*, const char*)
{
    return kCloudFailed;
}
int KRCloudService::CreateShortcutToFolder(LTaskContext*, const char*, const char*)
{
    return kCloudFailed;
}

uint64_t CloudDownloadCap(uint64_t listedSize)
{
    constexpr uint64_t kSlack = 1ull << 20;
    // The sum below is at most 9/8 of the size plus the slack, so sizes up to this bound cannot
    // overflow. Larger ones get the highest value, which amounts to no cap.
    if (listedSize > (UINT64_MAX - kSlack) / 9 * 8)
        return UINT64_MAX;
    // A listed size of 8 MiB allows 8 + 1 + 1 = 10 MiB, and a size of 0 still allows 1 MiB.
    return listedSize + listedSize / 8 + kSlack;
}
