/*
 * Picks the volume whose free space limits an edit: the folder of the document's file while that
 * folder exists, otherwise the working folder.
 */
#include "editor/commands/edits/document_disk_space.h"

#include "audio/analysis/cache_retention.h"
#include "audio/storage/cache_ids.h"
#include "core/text/paths.h"
#include "editor/filewindow/edit_document.h"

#include <sys/stat.h>

#include <string>

namespace {

bool IsFolder(const std::string& path)
{
    struct stat st;
    return !path.empty() && stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

} // namespace

uint64_t GetFreeDiskBytesForDocument(const KREditDocument* document)
{
    // A null document gives an empty path, which IsFolder turns down before stat, so the working
    // folder answers for it.
    const std::string folder = document ? GetFolderOfPath(document->Path()) : std::string();
    if (IsFolder(folder))
        return GetFreeDiskSpace(folder.c_str());
    // An untitled document (or one whose folder went away) lives in its caches.
    std::string working = GetWorkingFolder();
    return GetFreeDiskSpace(working.c_str());
}
