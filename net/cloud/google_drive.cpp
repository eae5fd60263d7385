#include "net/cloud/google_drive.h"

#include "core/formats/json_document.h"
#include "core/formats/json_members.h"
#include "core/net/http_download.h"
#include "core/net/http_request.h"
#include "core/settings/enciphered_setting.h"
#include "core/settings/settings_sections.h"
#include "core/text/string_long.h"
#include "core/threads/task_context.h"
#include "net/cloud/google_auth.h"

#include <cstring>
#include <vector>

namespace {

constexpr const char* kFolderType = "application/vnd.google-apps.folder";
constexpr const char* kShortcutType = "application/vnd.google-apps.shortcut";

void Copy259(char* out, const std::string& text)
{
    size_t n = text.size() < 259 ? text.size() : 259;
    std::memcpy(out, text.data(), n);
    out[n] = 0;
}

std::string StoredAccessToken()
{
    LStringLongTemplate<char> token;
    ReadEncipheredLongSetting(kGoogleDriveAuthSection, "AccessToken", &token);
    return token.Text();
}

std::string Bearer(const std::string& token)
{
    return "Authorization: Bearer " + token;
}

int ParseJson(const LStringLongTemplate<char>& body, LJsonMember* root)
{
    LNullTaskContext quiet;
    LJsonParser parser;
    return parser.Parse(&quiet, root, body.Text());
}

int GetJson(LTaskContext* ctx, const std::string& url, const std::string& query, const std::string& token,
            LJsonMember* root)
{
    LStringLongTemplate<char> body;
    int result =
        HttpGet(ctx, url.c_str(), query.c_str(), Bearer(token).c_str(), nullptr, &body, nullptr, true);
    if (result != kCloudDone)
        return result;
    return ParseJson(body, root) == 0 ? kCloudDone : kCloudFailed;
}

int Send(LTaskContext* ctx, const char* method, const std::string& url, const std::string& token,
         const std::string& json, LStringLongTemplate<char>* response,
         const char* contentType = "application/json")
{
    LStringLongTemplate<char> body;
    body.Assign(json.c_str());
    return HttpRequest(ctx, method, url.c_str(), nullptr, Bearer(token).c_str(), nullptr, &body, response,
                       contentType);
}

void WriteParents(LJsonWriter* json, const char* parentId)
{
    json->BeginArray("parents");
    json->BeginObject();
    json->WriteString("id", parentId);
    json->EndObject();
    json->EndArray();
}

} // namespace

std::string DriveParentsJson(const char* title, const char* parentId, const char* mimeType)
{
    LStringLongTemplate<char> out;
    LJsonWriter json(&out);
    json.BeginObject();
    json.WriteString("title", title);
    WriteParents(&json, parentId);
    if (mimeType)
        json.WriteString("mimeType", mimeType);
    json.EndObject();
    return out.Text();
}

namespace {

std::string PermissionBody(const char* role, const char* type, const char* value)
{
    LStringLongTemplate<char> out;
    LJsonWriter json(&out);
    json.BeginObject();
    json.WriteString("role", role);
    json.WriteString("type", type);
    json.WriteString("value", value);
    json.EndObject();
    return out.Text();
}

std::string WithoutSlashes(std::string title)
{
    for (char& c : title)
        if (c == '/')
            c = '_';
    return title;
}

// Every page of a listing: the query gets "&pageToken=" for the pages after
// the first, and each page's items go to visit in the server's order.
template <class Visit>
int ForEachPage(LTaskContext* ctx, const std::string& query, const std::string& token, Visit visit)
{
    std::string pageToken;
    for (int page = 0;; ++page) {
        std::string q = query;
        if (!pageToken.empty()) {
            q += "&pageToken=";
            CloudUrlEncodeAppend(&q, pageToken.c_str());
        }
        LJsonMember root;
        LSubTaskContext sub(ctx, page == 0 ? 0 : 0.9, page == 0 ? 0.9 : 0.05);
        int result = GetJson(&sub, GoogleDriveApiBase(), q, token, &root);
        if (result != kCloudDone)
            return result;
        const LJsonValue* items = JsonMember(&root.value, "items");
        if (!items)
            return kCloudFailed;
        int visited = visit(*items);
        if (visited != kCloudDone)
            return visited;
        std::string next = JsonStringText(&root.value, "nextPageToken");
        if (next.empty() || next == pageToken)
            return kCloudDone;
        pageToken = next;
        if (ctx->IsCancelled())
            return kCloudCancelled;
    }
}

// Runs one step in the sub-range (start, span) of the operation's progress.
template <class Step> int InRange(LTaskContext* ctx, double start, double span, Step step)
{
    LSubTaskContext sub(ctx, start, span);
    return step(&sub);
}

struct FolderItem
{
    std::string title, parent, id;
};

} // namespace

std::string GoogleDriveApiBase()
{
    return "https://" + GoogleApiHostPort() + "/drive/v2/files";
}

std::string DriveQueryLiteral(const char* text)
{
    std::string out;
    for (const char* p = text ? text : ""; *p; ++p) {
        if (*p == '\'' || *p == '\\')
            out += '\\';
        out += *p;
    }
    return out;
}

int GoogleDriveService::EnsureAccessToken(LTaskContext* ctx)
{
    LStringLongTemplate<char> token;
    ReadEncipheredLongSetting(kGoogleDriveAuthSection, "AccessToken", &token);
    int64_t expires = ReadSettingInt64(kGoogleDriveAuthSection, "AccessTokenExpires", 0);
    if (!token.IsEmpty() && expires >= 1 && int32_t(expires - GoogleAuthNow()) > 1199)
        return kCloudDone;
    bool refused = false;
    int result = RefreshGoogleAccessToken(ctx, kGoogleDriveAuthSection, GoogleScopeText(0).c_str(), &refused);
    if (result == kCloudFailed && refused)
        DeleteSettingsSection(kSettingsCurrentUser, kGoogleDriveAuthSection);
    return result;
}

int GoogleDriveService::ReadyToken(LTaskContext* ctx, double start, double span, std::string* token)
{
    token->clear();
    int result = InRange(ctx, start, span, [&](LTaskContext* sub) { return EnsureAccessToken(sub); });
    if (result != kCloudDone)
        return result;
    *token = StoredAccessToken();
    return token->empty() ? kCloudFailed : kCloudDone;
}

int GoogleDriveService::GetAccessToken(LTaskContext* ctx, std::string* token)
{
    token->clear();
    LSubTaskContext sub(ctx, 0, 0.5);
    int result = EnsureAccessToken(&sub);
    if (result != kCloudDone)
        return result;
    *token = StoredAccessToken();
    if (token->empty())
        return kCloudFailed;
    ctx->SetProgress(1.0);
    return kCloudDone;
}

int GoogleDriveService::CheckAuthorization(LTaskContext* ctx, uint32_t* status, uint32_t scope)
{
    *status = 0;
    if (scope < 3) {
        int result = RefreshGoogleAccessToken(ctx, kGoogleDriveAuthSection, GoogleScopeText(scope).c_str());
        if (result != kCloudFailed)
            return result;
    }
    *status = 2;
    return kCloudFailed;
}

int GoogleDriveService::Authorize(LTaskContext* ctx, uint32_t scope)
{
    ctx->SetStatusText("Checking authorization status", 0);
    uint32_t status = 0;
    int result;
    result = InRange(ctx, 0, 0.2, [&](LTaskContext* sub) { return CheckAuthorization(sub, &status, scope); });
    if (result == kCloudDone || result == kCloudCancelled)
        return result;
    ctx->SetStatusText("Authorizing", 0);
    if (scope > 2)
        return result;
    LSubTaskContext sub(ctx, 0.2, 0.8);
    return AuthorizeGoogleInBrowser(&sub, kGoogleDriveAuthSection, GoogleScopeText(scope).c_str());
}

void GoogleDriveService::ClearAuthorization()
{
    DeleteSettingsSection(kSettingsCurrentUser, kGoogleDriveAuthSection);
}

int GoogleDriveService::FindFolderId(LTaskContext* ctx, const char* folderPath, char* id, bool create)
{
    id[0] = 0;
    std::string token = StoredAccessToken();
    if (token.empty())
        return kCloudFailed;
    if (!folderPath || !folderPath[0] || std::strcmp(folderPath, "/") == 0) {
        std::strcpy(id, "root");
        return kCloudDone;
    }

    std::string query = "q=";
    CloudUrlEncodeAppend(&query, "(mimeType='application/vnd.google-apps.folder' or "
                                 "mimeType='application/vnd.google-apps.shortcut') and trashed=false");
    query += "&fields=nextPageToken,items(id,title,parents,mimeType,shortcutDetails)";
    std::vector<FolderItem> items;
    int result;
    {
        LSubTaskContext sub(ctx, 0, 0.9);
        result = ForEachPage(&sub, query, token, [&](const LJsonValue& list) {
            for (uint64_t i = 0; i < list.ElementCount(); ++i) {
                const LJsonValue& item = list.Element(i);
                FolderItem folder;
                folder.title = WithoutSlashes(std::string(JsonStringText(&item, "title")));
                if (std::string(JsonStringText(&item, "mimeType")) == kShortcutType) {
                    folder.id = std::string(JsonStringText(JsonMember(&item, "shortcutDetails"), "targetId"));
                    if (folder.id.empty())
                        return int(kCloudFailed);
                } else {
                    folder.id = std::string(JsonStringText(&item, "id"));
                }
                folder.parent = "root";
                const LJsonValue* parents = JsonMember(&item, "parents");
                if (parents && parents->ElementCount() > 0) {
                    const LJsonValue& first = parents->Element(0);
                    const LJsonValue* isRoot = JsonMember(&first, "isRoot");
                    folder.parent = isRoot && isRoot->IsTrue() ? "root" : std::string(JsonStringText(&first, "id"));
                }
                items.push_back(std::move(folder));
            }
            return int(kCloudDone);
        });
    }
    if (result != kCloudDone)
        return result;

    ctx->BeginIndeterminateProgress();
    std::string current = "root";
    const char* p = folderPath;
    if (*p == '/')
        ++p;
    for (bool first = true;; first = false) {
        const char* end = std::strchr(p, '/');
        size_t n = end ? size_t(end - p) : std::strlen(p);
        std::string component(p, n < 259 ? n : 259);
        if (component.empty() && !first)
            break;
        const FolderItem* match = nullptr;
        for (const FolderItem& item : items)
            if (item.parent == current && item.title == component) {
                match = &item;
                break;
            }
        if (match) {
            current = match->id;
        } else if (!create) {
            ctx->EndIndeterminateProgress();
            return kCloudFailed;
        } else {
            LStringLongTemplate<char> response;
            result = Send(ctx, "POST", GoogleDriveApiBase() + "?supportsAllDrives=true", token,
                          DriveParentsJson(component.c_str(), current.c_str(), kFolderType), &response);
            if (result != kCloudDone) {
                ctx->EndIndeterminateProgress();
                return result;
            }
            LJsonMember root;
            ParseJson(response, &root);
            current = std::string(JsonStringText(&root.value, "id"));
        }
        if (!end)
            break;
        p = end + 1;
    }
    ctx->EndIndeterminateProgress();
    ctx->SetProgress(1.0);
    Copy259(id, current);
    return kCloudDone;
}

int GoogleDriveService::FindFileId(LTaskContext* ctx, const char* filePath, char* id, char* headRevision)
{
    id[0] = 0;
    if (headRevision)
        headRevision[0] = 0;
    std::string token = StoredAccessToken();
    if (token.empty())
        return kCloudFailed;
    CloudPathParts parts = SplitCloudPath(filePath);
    char folderId[260];
    int result;
    result = InRange(ctx, 0, 0.45, [&](LTaskContext* sub) {
        return FindFolderId(sub, parts.folder.c_str(), folderId, false);
    });
    if (result != kCloudDone)
        return result;
    std::string q = "'" + DriveQueryLiteral(folderId) + "' in parents and title='" +
                    DriveQueryLiteral(parts.name.c_str()) + "' and mimeType!='" + kFolderType +
                    "' and trashed=false";
    std::string query = "q=";
    CloudUrlEncodeAppend(&query, q.c_str());
    query += "&fields=items(id,headRevisionId)";
    LJsonMember root;
    LSubTaskContext sub(ctx, 0.45, 0.45);
    result = GetJson(&sub, GoogleDriveApiBase(), query, token, &root);
    if (result != kCloudDone)
        return result;
    const LJsonValue* items = JsonMember(&root.value, "items");
    if (!items || items->ElementCount() == 0)
        return kCloudFailed;
    Copy259(id, std::string(JsonStringText(&items->Element(0), "id")));
    if (headRevision)
        Copy259(headRevision, std::string(JsonStringText(&items->Element(0), "headRevisionId")));
    return kCloudDone;
}

int GoogleDriveService::DownloadFile(LTaskContext* ctx, const char* remotePath, const char* localPath,
                                     uint32_t, const char*, uint64_t listedSize)
{
    ctx->SetStatusText("Downloading file from Google Drive", 0);
    ctx->SetStatusText("Downloading File...", 1);
    std::string token;
    int result = ReadyToken(ctx, 0, 0.02, &token);
    if (result != kCloudDone)
        return result;
    char id[260], revision[260];
    result = InRange(ctx, 0.02, 0.11,
                     [&](LTaskContext* sub) { return FindFileId(sub, remotePath, id, revision); });
    if (result != kCloudDone)
        return result;
    std::string query = "revisionID=";
    CloudUrlEncodeAppend(&query, revision);
    query += "&alt=media&supportsAllDrives=true";
    std::string url = GoogleDriveApiBase() + "/";
    CloudUrlEncodeAppend(&url, id);
    LSubTaskContext sub(ctx, 0.15, 0.7);
    return HttpGet(&sub, url.c_str(), query.c_str(), Bearer(token).c_str(), localPath, nullptr, nullptr,
                   true, CloudDownloadCap(listedSize));
}

int GoogleDriveService::FileOrFolderId(LTaskContext* ctx, const char* path, char* id)
{
    LSubTaskContext sub(ctx, 0.02, 0.46);
    int result = FindFileId(&sub, path, id, nullptr);
    if (result == kCloudFailed) // no such file: the path names a folder
        result = FindFolderId(&sub, path, id, false);
    return result;
}

int GoogleDriveService::DeleteItem(LTaskContext* ctx, const char* remotePath)
{
    ctx->SetStatusText("Moving Google Drive file to trash", 0);
    std::string token;
    int result = ReadyToken(ctx, 0, 0.02, &token);
    if (result != kCloudDone)
        return result;
    char id[260];
    result = FileOrFolderId(ctx, remotePath, id);
    if (result != kCloudDone)
        return result;
    std::string url = GoogleDriveApiBase() + "/";
    CloudUrlEncodeAppend(&url, id);
    url += "/trash";
    LSubTaskContext sub(ctx, 0.5, 0.5);
    LStringLongTemplate<char> response;
    return Send(&sub, "POST", url, token, "", &response, "application/x-www-form-urlencoded");
}

int GoogleDriveService::RemoteFileExists(LTaskContext* ctx, const char* remotePath)
{
    ctx->SetStatusText("Looking for file on Google Drive", 0);
    std::string token;
    int result = ReadyToken(ctx, 0, 0.02, &token);
    if (result != kCloudDone)
        return result;
    char id[260];
    LSubTaskContext sub(ctx, 0.02, 0.98);
    return FindFileId(&sub, remotePath, id, nullptr);
}

int GoogleDriveService::FindFolder(LTaskContext* ctx, const char* folderPath)
{
    ctx->SetStatusText("Looking for folder in Google Drive", 0);
    std::string token;
    int result = GetAccessToken(ctx, &token);
    if (result != kCloudDone)
        return result;
    char id[260];
    LSubTaskContext sub(ctx, 0.2, 0.8);
    return FindFolderId(&sub, folderPath, id, false);
}

int GoogleDriveService::CreateFolder(LTaskContext* ctx, const char* folderPath)
{
    ctx->SetStatusText("Creating folder", 0);
    std::string token;
    int result = ReadyToken(ctx, 0, 0.5, &token);
    if (result != kCloudDone)
        return result;
    char id[260];
    LSubTaskContext sub(ctx, 0.5, 0.5);
    return FindFolderId(&sub, folderPath, id, true);
}

int GoogleDriveService::CopyItem(LTaskContext* ctx, const char* sourcePath, const char* destinationPath)
{
    ctx->SetStatusText("Copying file", 0);
    ctx->SetProgress(0);
    std::string token;
    int result = ReadyToken(ctx, 0, 0.25, &token);
    if (result != kCloudDone)
        return result;
    char sourceId[260], folderId[260];
    CloudPathParts destination = SplitCloudPath(destinationPath);
    result = InRange(ctx, 0.25, 0.25,
                     [&](LTaskContext* sub) { return FindFileId(sub, sourcePath, sourceId, nullptr); });
    if (result != kCloudDone)
        return result;
    result = InRange(ctx, 0.5, 0.25, [&](LTaskContext* sub) {
        return FindFolderId(sub, destination.folder.c_str(), folderId, true);
    });
    if (result != kCloudDone)
        return result;
    std::string url = GoogleDriveApiBase() + "/";
    CloudUrlEncodeAppend(&url, sourceId);
    url += "/copy?supportsAllDrives=true";
    LSubTaskContext sub(ctx, 0.75, 0.25);
    LStringLongTemplate<char> response;
    return Send(&sub, "POST", url, token, DriveParentsJson(destination.name.c_str(), folderId, nullptr),
                &response);
}

int GoogleDriveService::MoveItem(LTaskContext* ctx, const char* sourcePath, const char* destinationPath)
{
    ctx->SetStatusText("Moving file", 0);
    ctx->SetProgress(0);
    std::string token;
    int result = ReadyToken(ctx, 0, 0.2, &token);
    if (result != kCloudDone)
        return result;
    char fileId[260], sourceFolder[260], destinationFolder[260];
    result = InRange(ctx, 0.2, 0.2,
                     [&](LTaskContext* sub) { return FindFileId(sub, sourcePath, fileId, nullptr); });
    if (result != kCloudDone)
        return result;
    result = InRange(ctx, 0.4, 0.2, [&](LTaskContext* sub) {
        return FindFolderId(sub, SplitCloudPath(sourcePath).folder.c_str(), sourceFolder, false);
    });
    if (result != kCloudDone)
        return result;
    result = InRange(ctx, 0.6, 0.2, [&](LTaskContext* sub) {
        return FindFolderId(sub, SplitCloudPath(destinationPath).folder.c_str(), destinationFolder, true);
    });
    if (result != kCloudDone)
        return result;
    std::string url = GoogleDriveApiBase() + "/";
    CloudUrlEncodeAppend(&url, fileId);
    url += "?addParents=";
    CloudUrlEncodeAppend(&url, destinationFolder);
    url += "&removeParents=";
    CloudUrlEncodeAppend(&url, sourceFolder);
    url += "&supportsAllDrives=true";
    LSubTaskContext sub(ctx, 0.8, 0.2);
    LStringLongTemplate<char> response;
    return Send(&sub, "PUT", url, token, "", &response);
}

int GoogleDriveService::ListFolderQuery(LTaskContext* ctx, const char* folderPath, CloudFileEntry** list,
                                        const char* extraQuery, bool shared)
{
    std::string token;
    int result = GetAccessToken(ctx, &token);
    if (result != kCloudDone)
        return result;
    char folderId[260] = "root";
    if (std::strcmp(folderPath, "/") != 0) {
        LSubTaskContext sub(ctx, 0.2, 0.1);
        result = FindFolderId(&sub, folderPath, folderId, false);
        if (result != kCloudDone)
            return result;
    }
    std::string q = shared ? "sharedWithMe and trashed=false"
                           : "'" + DriveQueryLiteral(folderId) + "' in parents and trashed=false";
    if (extraQuery && *extraQuery)
        q += std::string(" and ") + extraQuery;
    std::string query = "q=";
    CloudUrlEncodeAppend(&query, q.c_str());
    query += "&fields=nextPageToken,items(id,mimeType,title,fileSize,shortcutDetails)&supportsAllDrives=true";
    std::string base = std::strcmp(folderPath, "/") == 0 ? "" : folderPath;
    LSubTaskContext sub(ctx, 0.3, 0.6);
    result = ForEachPage(&sub, query, token, [&](const LJsonValue& items) {
        for (uint64_t i = 0; i < items.ElementCount(); ++i) {
            const LJsonValue& item = items.Element(i);
            std::string mime = JsonStringText(&item, "mimeType");
            uint8_t isFolder = 0;
            if (mime == kFolderType) {
                isFolder = 1;
            } else if (mime == kShortcutType) {
                const LJsonValue* details = JsonMember(&item, "shortcutDetails");
                if (!(JsonStringMember(details, "targetMimeType") != nullptr))
                    return int(kCloudFailed);
                isFolder = std::string(JsonStringText(details, "targetMimeType")) == kFolderType;
            }
            CloudFileEntry* entry = CloudFileEntry::Create();
            const std::string name = WithoutSlashes(std::string(JsonStringText(&item, "title")));
            entry->name = name;
            entry->path = base + "/" + name;
            Copy259(entry->id, std::string(JsonStringText(&item, "id")));
            entry->isFolder = isFolder;
            entry->size = std::strtoll(std::string(JsonStringText(&item, "fileSize")).c_str(), nullptr, 10);
            InsertCloudFileEntry(list, entry);
        }
        return int(kCloudDone);
    });
    if (result != kCloudDone)
        return result;
    ctx->SetProgress(1.0);
    return kCloudDone;
}

namespace {

std::string PropertyQuery(const char* key, const char* value)
{
    return "properties has { key='" + DriveQueryLiteral(key) + "' and value='" + DriveQueryLiteral(value) +
           "' and visibility='PUBLIC' }";
}

} // namespace

int GoogleDriveService::ListFolder(LTaskContext* ctx, const char* folderPath, CloudFileEntry** list)
{
    return ListFolderQuery(ctx, folderPath, list, nullptr, false);
}

int GoogleDriveService::ListFolderWithProperty(LTaskContext* ctx, const char* folderPath,
                                               CloudFileEntry** list, const char* key, const char* value)
{
    return ListFolderQuery(ctx, folderPath, list, PropertyQuery(key, value).c_str(), false);
}

int GoogleDriveService::ListSharedWithMe(LTaskContext* ctx, CloudFileEntry** list)
{
    return ListFolderQuery(ctx, "/", list, nullptr, true);
}

int GoogleDriveService::ListSharedWithMeWithProperty(LTaskContext* ctx, CloudFileEntry** list,
                                                     const char* key, const char* value)
{
    return ListFolderQuery(ctx, "/", list, PropertyQuery(key, value).c_str(), true);
}

int GoogleDriveService::AddProperty(LTaskContext* ctx, const char* itemId, const char* key, const char* value)
{
    ctx->SetStatusText("Adding property...", 0);
    std::string token;
    int result;
    result = InRange(ctx, 0, 0.2, [&](LTaskContext* sub) { return GetAccessToken(sub, &token); });
    if (result != kCloudDone)
        return result;
    LStringLongTemplate<char> out;
    LJsonWriter json(&out);
    json.BeginObject();
    json.WriteString("key", key);
    json.WriteString("value", value);
    json.WriteString("visibility", "PUBLIC");
    json.EndObject();
    std::string url = GoogleDriveApiBase() + "/";
    CloudUrlEncodeAppend(&url, itemId);
    url += "/properties";
    LStringLongTemplate<char> response;
    return Send(ctx, "POST", url, token, out.Text(), &response);
}

int GoogleDriveService::AddPropertyToItem(LTaskContext* ctx, CloudFileEntry* entry, const char* key,
                                          const char* value)
{
    return AddProperty(ctx, entry->id, key, value);
}

int GoogleDriveService::AddPropertyToFile(LTaskContext* ctx, const char* filePath, const char* key,
                                          const char* value)
{
    char id[260];
    int result;
    result = InRange(ctx, 0, 0.2, [&](LTaskContext* sub) { return FindFileId(sub, filePath, id, nullptr); });
    if (result != kCloudDone)
        return result;
    LSubTaskContext sub(ctx, 0.2, 0.8);
    return AddProperty(&sub, id, key, value);
}

int GoogleDriveService::AddPropertyToFolder(LTaskContext* ctx, const char* folderPath, const char* key,
                                            const char* value)
{
    char id[260];
    int result;
    result =
        InRange(ctx, 0, 0.2, [&](LTaskContext* sub) { return FindFolderId(sub, folderPath, id, false); });
    if (result != kCloudDone)
        return result;
    LSubTaskContext sub(ctx, 0.2, 0.8);
    return AddProperty(&sub, id, key, value);
}

int GoogleDriveService::GetShareLink(LTaskContext* ctx, const char* remotePath, char* link)
{
    ctx->SetStatusText("Get sharing link of file on Google drive", 0);
    link[0] = 0;
    std::string token;
    int result = ReadyToken(ctx, 0, 0.02, &token);
    if (result != kCloudDone)
        return result;
    char id[260];
    result = FileOrFolderId(ctx, remotePath, id);
    if (result != kCloudDone)
        return result;
    std::string item = GoogleDriveApiBase() + "/";
    CloudUrlEncodeAppend(&item, id);
    {
        LSubTaskContext sub(ctx, 0.5, 0.5);
        LStringLongTemplate<char> response;
        result = Send(&sub, "POST", item + "/permissions?supportsAllDrives=true", token,
                      PermissionBody("reader", "anyone", ""), &response);
    }
    if (result != kCloudDone)
        return result;
    LJsonMember root;
    LSubTaskContext sub(ctx, 0.5, 0.5);
    result = GetJson(&sub, item, "", token, &root);
    if (result != kCloudDone)
        return result;
    if (!(JsonStringMember(&root.value, "alternateLink") != nullptr))
        return kCloudFailed;
    Copy259(link, std::string(JsonStringText(&root.value, "alternateLink")));
    return kCloudDone;
}

int GoogleDriveService::ShareFolder(LTaskContext* ctx, const char* folderPath, const char* email,
                                    const char* message, bool readOnly)
{
    if (!IsValidEmailAddress(email))
        return kCloudFailed;
    std::string status = "Sharing folder \"" + CloudPathTitle(folderPath) + "\" to \"" + email + "\"";
    ctx->SetStatusText(status.c_str(), 0);
    std::string token;
    int result = ReadyToken(ctx, 0, 0.25, &token);
    if (result != kCloudDone)
        return result;
    char id[260];
    result =
        InRange(ctx, 0.25, 0.25, [&](LTaskContext* sub) { return FindFolderId(sub, folderPath, id, false); });
    if (result != kCloudDone)
        return result;
    std::string url = GoogleDriveApiBase() + "/";
    CloudUrlEncodeAppend(&url, id);
    if (message && *message) {
        char encoded[260];
        CloudUrlEncode(encoded, message);
        url += std::string("/permissions?emailMessage=") + encoded +
               "&sendNotificationEmail=true&supportsAllDrives=true";
    } else {
        url += "/permissions?supportsAllDrives=true";
    }
    LSubTaskContext sub(ctx, 0.5, 0.5);
    LStringLongTemplate<char> response;
    return Send(&sub, "POST", url, token, PermissionBody(readOnly ? "reader" : "writer", "user", email),
                &response);
}

int GoogleDriveService::UnshareFolder(LTaskContext* ctx, const char* folderPath, const char* email)
{
    if (!IsValidEmailAddress(email))
        return kCloudFailed;
    std::string status = "Unsharing folder " + CloudPathTitle(folderPath) + " from " + email;
    ctx->SetStatusText(status.c_str(), 0);
    std::string token;
    int result = ReadyToken(ctx, 0, 0.1, &token);
    if (result != kCloudDone)
        return result;
    char folderId[260];
    result = InRange(ctx, 0.1, 0.4,
                     [&](LTaskContext* sub) { return FindFolderId(sub, folderPath, folderId, false); });
    if (result != kCloudDone)
        return result;
    result = InRange(ctx, 0.5, 0.05, [&](LTaskContext* sub) { return GetAccessToken(sub, &token); });
    if (result != kCloudDone)
        return result;
    // The address is one path segment: '/', '?' or '#' in it must not change the target.
    std::string url = "https://" + GoogleApiHostPort() + "/drive/v2/permissionIds/";
    CloudUrlEncodeAppend(&url, email);
    LJsonMember root;
    result = InRange(ctx, 0.55, 0.2, [&](LTaskContext* sub) { return GetJson(sub, url, "", token, &root); });
    if (result != kCloudDone)
        return result;
    std::string permission = JsonStringText(&root.value, "id");
    if (permission.empty())
        return kCloudFailed;
    if (permission.size() > 259)
        permission.resize(259);
    std::string target = GoogleDriveApiBase() + "/";
    CloudUrlEncodeAppend(&target, folderId);
    target += "/permissions/";
    CloudUrlEncodeAppend(&target, permission.c_str());
    target += "?supportsAllDrives=true";
    LSubTaskContext sub(ctx, 0.75, 0.25);
    return HttpDelete(&sub, target.c_str(), nullptr, Bearer(token).c_str());
}

int GoogleDriveService::GetFolderPermissions(LTaskContext* ctx, const char* folderPath,
                                             CloudPermissionEntry** list)
{
    std::string token;
    int result = ReadyToken(ctx, 0, 0.25, &token);
    if (result != kCloudDone)
        return result;
    char id[260];
    result =
        InRange(ctx, 0.25, 0.25, [&](LTaskContext* sub) { return FindFolderId(sub, folderPath, id, false); });
    if (result != kCloudDone)
        return result;
    std::string url = GoogleDriveApiBase() + "/";
    CloudUrlEncodeAppend(&url, id);
    url += "/permissions";
    LJsonMember root;
    result = InRange(ctx, 0.5, 0.25, [&](LTaskContext* sub) {
        return GetJson(sub, url, "supportsAllDrives=true", token, &root);
    });
    if (result != kCloudDone)
        return result;
    const LJsonValue* items = JsonMember(&root.value, "items");
    if (!items)
        return kCloudFailed;
    for (uint64_t i = 0; i < items->ElementCount(); ++i) {
        const LJsonValue& item = items->Element(i);
        auto* entry = new CloudPermissionEntry;
        Copy259(entry->email, std::string(JsonStringText(&item, "emailAddress")));
        std::string role = JsonStringText(&item, "role");
        if (strcasecmp(role.c_str(), "writer") == 0 || strcasecmp(role.c_str(), "organizer") == 0 ||
            strcasecmp(role.c_str(), "fileOrganizer") == 0)
            entry->role = kCloudRoleWriter;
        else if (strcasecmp(role.c_str(), "reader") == 0)
            entry->role = kCloudRoleReader;
        InsertCloudPermissionEntry(list, entry);
    }
    return kCloudDone;
}

int GoogleDriveService::CreateShortcut(LTaskContext* ctx, const char* name, const char* targetId,
                                       const char* folderPath)
{
    std::string status = std::string("Creating shortcut to ") + name + "...";
    ctx->SetStatusText(status.c_str(), 0);
    std::string token;
    int result;
    result = InRange(ctx, 0, 0.2, [&](LTaskContext* sub) { return GetAccessToken(sub, &token); });
    if (result != kCloudDone)
        return result;
    char folderId[260];
    result = InRange(ctx, 0.2, 0.2,
                     [&](LTaskContext* sub) { return FindFolderId(sub, folderPath, folderId, false); });
    if (result != kCloudDone)
        return result;
    LStringLongTemplate<char> out;
    LJsonWriter json(&out);
    json.BeginObject();
    json.WriteString("title", name);
    json.WriteString("mimeType", kShortcutType);
    json.BeginObject("shortcutDetails");
    json.WriteString("targetId", targetId);
    json.EndObject();
    WriteParents(&json, folderId);
    json.EndObject();
    LStringLongTemplate<char> response;
    result = InRange(ctx, 0.4, 0.3, [&](LTaskContext* sub) {
        return Send(sub, "POST", GoogleDriveApiBase(), token, out.Text(), &response);
    });
    if (result != kCloudDone)
        return result;
    LJsonMember root;
    ParseJson(response, &root);
    ctx->SetProgress(1.0);
    return std::string(JsonStringText(&root.value, "id")).empty() ? kCloudFailed : kCloudDone;
}

int GoogleDriveService::CreateShortcutToItem(LTaskContext* ctx, CloudFileEntry* entry, const char* folderPath)
{
    return CreateShortcut(ctx, entry->name.c_str(), entry->id, folderPath);
}

int GoogleDriveService::CreateShortcutToFile(LTaskContext* ctx, const char* filePath, const char* folderPath)
{
    char id[260];
    int result;
    result = InRange(ctx, 0, 0.2, [&](LTaskContext* sub) { return FindFileId(sub, filePath, id, nullptr); });
    if (result != kCloudDone)
        return result;
    LSubTaskContext sub(ctx, 0.2, 0.8);
    return CreateShortcut(&sub, CloudPathTitle(filePath).c_str(), id, folderPath);
}

int GoogleDriveService::CreateShortcutToFolder(LTaskContext* ctx, const char* folderPath,
                                               const char* destinationPath)
{
    char id[260];
    int result;
    result =
        InRange(ctx, 0, 0.2, [&](LTaskContext* sub) { return FindFolderId(sub, folderPath, id, false); });
    if (result != kCloudDone)
        return result;
    LSubTaskContext sub(ctx, 0.2, 0.8);
    return CreateShortcut(&sub, CloudPathTitle(folderPath).c_str(), id, destinationPath);
}

int GoogleDriveService::AddSharedItem(LTaskContext* ctx, CloudFileEntry* entry, const char* path)
{
    // Through the interface, so a subclass's version is the one used.
    return CreateShortcutToItem(ctx, entry, SplitCloudPath(path).folder.c_str());
}
