#include "core/settings/open_documents.h"

#include <string.h>
#include <strings.h>

namespace {

int HexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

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
    std::string rest = item.substr(sizeof kScheme - 1);
    if (rest.compare(0, 9, "localhost") == 0)
        rest.erase(0, 9);
    if (rest.empty() || rest[0] != '/')
        return false; // another host
    path->clear();
    for (size_t i = 0; i < rest.size(); ++i) {
        int hi, lo;
        if (rest[i] == '%' && i + 2 < rest.size() && (hi = HexValue(rest[i + 1])) >= 0 &&
            (lo = HexValue(rest[i + 2])) >= 0) {
            char c = static_cast<char>(hi * 16 + lo);
            if (c == '\0')
                return false;
            *path += c;
            i += 2;
        } else {
            *path += rest[i];
        }
    }
    return true;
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
        char cut[260];
        size_t n = path.size() < 259 ? path.size() : 259;
        memcpy(cut, path.data(), n);
        cut[n] = '\0';
        opener->OpenDocumentPath(cut);
    }
}
