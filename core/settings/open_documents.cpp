#include "core/settings/open_documents.h"

#include "core/text/paths.h"

#include <string.h>
#include <strings.h>

namespace {

// The path of a file URL ("file:///a%20b" or "file://localhost/a"); a plain
// path stays as it is. False for other URLs.
bool PathOfItem(const std::string& item, std::string* path)
{
    static const char kScheme[] = "file://";
    if (item.find("://") == std::string::npos) {
        *path = item;
        return true;
    }
    if (strncasecmp(item.c_str(), kScheme, sizeof kScheme - 1) != 0)
        return false;
    return FileUrlToPath(item.c_str(), path);
}

} // namespace

void OpenPendingAppleEventFiles(LPendingOpenDocuments* documents, LDocumentOpener* opener)
{
    std::vector<std::string> items;
    items.swap(documents->items);
    documents->pending = false;
    for (const std::string& item : items) {
        std::string path;
        if (item.empty() || !PathOfItem(item, &path))
            continue;
        opener->OpenDocumentPath(path.c_str());
    }
}
