#include "app/mainwindow/commands/free_disk.h"

#include "audio/analysis/cache_retention.h"
#include "audio/storage/cache_ids.h"

uint64_t GetFreeDiskBytesForDocument(const KREditDocument*)
{
    // Every document's caches live in the one cache folder.
    char folder[260];
    GetCacheFolder(folder);
    return GetFreeDiskSpace(folder[0] ? folder : "/");
}
