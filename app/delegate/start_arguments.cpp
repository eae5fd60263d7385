#include "app/delegate/start_arguments.h"

#include "app/entry/process_entry.h"

#include <cstdlib>
#include <cstring>
#include <deque>
#include <strings.h>
#include <unistd.h>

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

// "scheme:" at the start: letters, digits, '+', '-' and '.' after a letter.
bool HasUriScheme(const char* word)
{
    if (!((*word >= 'a' && *word <= 'z') || (*word >= 'A' && *word <= 'Z')))
        return false;
    for (const char* p = word + 1; *p; ++p) {
        if (*p == ':')
            return true;
        bool schemeChar = (*p >= 'a' && *p <= 'z') || (*p >= 'A' && *p <= 'Z') || (*p >= '0' && *p <= '9') ||
                          *p == '+' || *p == '-' || *p == '.';
        if (!schemeChar)
            return false;
    }
    return false;
}

// The local path of a file URI; false for another host or a path that
// cannot exist (no leading '/', a NUL byte).
bool FileUriToPath(const char* uri, std::string* path)
{
    const char* rest = uri + 5; // after "file:"
    if (strncmp(rest, "//", 2) == 0) {
        rest += 2;
        const char* slash = strchr(rest, '/');
        if (!slash)
            return false;
        size_t hostLength = size_t(slash - rest);
        if (hostLength != 0 && !(hostLength == 9 && strncasecmp(rest, "localhost", 9) == 0))
            return false;
        rest = slash;
    }
    if (*rest != '/')
        return false;
    // A query or fragment is not part of the file's name; '+' is a plus here.
    size_t end = strcspn(rest, "?#");
    path->clear();
    for (size_t i = 0; i < end; ++i) {
        if (rest[i] == '%' && i + 2 < end && HexValue(rest[i + 1]) >= 0 && HexValue(rest[i + 2]) >= 0) {
            char byte = char(HexValue(rest[i + 1]) * 16 + HexValue(rest[i + 2]));
            if (byte == 0)
                return false;
            *path += byte;
            i += 2;
        } else {
            *path += rest[i];
        }
    }
    return true;
}

} // namespace

std::string ResolveStartArgument(const char* word, const char* workingFolder)
{
    if (!word[0] || word[0] == '/')
        return word;
    if (strncasecmp(word, "file:", 5) == 0) {
        std::string path;
        return FileUriToPath(word, &path) ? path : std::string(word);
    }
    if (HasUriScheme(word) || !workingFolder || workingFolder[0] != '/')
        return word;
    while (word[0] == '.' && word[1] == '/')
        word += 2;
    std::string path = workingFolder;
    if (path.back() != '/')
        path += '/';
    return path + word;
}

std::vector<std::string> ResolveStartArguments(int count, const char* const* args, const char* workingFolder)
{
    std::vector<std::string> out;
    int keep = 0; // option values ahead that are not paths
    for (int i = 0; i < count; ++i) {
        const char* word = args[i] ? args[i] : "";
        if (i == 0 || keep > 0) {
            keep -= keep > 0;
            out.emplace_back(word);
        } else if (word[0] == '-') {
            out.emplace_back(word);
            if (strcasecmp(word, "-window") == 0)
                keep = 2;
            else if (strcasecmp(word, "-output") == 0)
                keep = 1;
        } else {
            out.push_back(ResolveStartArgument(word, workingFolder));
        }
    }
    return out;
}

void ResolveProgramArguments()
{
    if (gProgramArgCount < 2 || !gProgramArgs)
        return;
    char* folder = getcwd(nullptr, 0);
    if (!folder)
        return; // the folder is gone: the words cannot be placed
    std::vector<std::string> resolved = ResolveStartArguments(gProgramArgCount, gProgramArgs, folder);
    free(folder);
    // Kept for the process's life, like the argument strings themselves.
    static std::deque<std::string> storage;
    for (int i = 1; i < gProgramArgCount; ++i) {
        if (resolved[size_t(i)] == gProgramArgs[i])
            continue;
        storage.push_back(resolved[size_t(i)]);
        gProgramArgs[i] = storage.back().data();
    }
}
