/*
 * Lets a test fill a map from path to items and then drives ListFolder against it; the other
 * operations that return a result fail at once, and ClearAuthorization does nothing. A listing is
 * logged first, then handed to the callback, then looked up, so a callback can still change the
 * table or cancel the task for that same call.
 */
#pragma once

// A cloud service whose folders are a table, for the browser dialogs: it
// records every listing and answers nothing else.

#include "core/threads/task_context.h"
#include "net/cloud/cloud_service.h"

#include <cstdio>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace clouddialogtest {

struct Item
{
    std::string name;
    bool folder;
    int64_t size;
};

// A service whose folders are a table; it records every listing.
class ScriptedFolders : public KRCloudService
{
public:
    explicit ScriptedFolders(uint32_t kind = kCloudGoogleDrive) : KRCloudService(kind) {}
    int CheckAuthorization(LTaskContext*, uint32_t*, uint32_t) override { return kCloudFailed; }
    int Authorize(LTaskContext*, uint32_t) override { return kCloudFailed; }
    void ClearAuthorization() override {}
    int UploadFile(LTaskContext*, const char*, const char*, char*, bool, const char*) override
    {
        return kCloudFailed;
    }
    int DownloadFile(LTaskContext*, const char*, const char*, uint32_t, const char*, uint64_t) override
    {
        return kCloudFailed;
    }
    int DeleteItem(LTaskContext*, const char*) override { return kCloudFailed; }
    int RemoteFileExists(LTaskContext*, const char*) override { return kCloudFailed; }
    int ListFolder(LTaskContext* ctx, const char* folderPath, CloudFileEntry** list) override
    {
        const std::string path = folderPath;
        listed.push_back(path);
        if (onList)
            onList(path);
        auto it = folders.find(path);
        // An unknown path and one named in failing end alike, after being recorded and with the
        // list untouched.
        if (it == folders.end() || failing.count(path))
            return kCloudFailed;
        for (const Item& item : it->second) {
            CloudFileEntry* e = CloudFileEntry::Create();
            e->name = item.name;
            // The root already ends in a slash: "/" and "a" give "/a", "/x" and "a" give "/x/a".
            e->path = path + (path == "/" ? "" : "/") + item.name;
            e->isFolder = item.folder;
            e->size = item.size;
            InsertCloudFileEntry(list, e);
        }
        // The entries are in the list even when the call reports cancellation, so the caller must
        // free them then too.
        return ctx && ctx->IsCancelled() ? kCloudCancelled : kCloudDone;
    }

    std::map<std::string, std::vector<Item>> folders;
    std::set<std::string> failing;
    std::vector<std::string> listed;
    std::function<void(const std::string&)> onList;
};

} // namespace clouddialogtest
