#include "app/delegate/start_arguments.h"

#include "app/entry/process_entry.h"
#include "core/text/paths.h"

#include <cstdlib>
#include <cstring>
#include <deque>
#include <strings.h>
#include <unistd.h>

namespace {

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

} // namespace

std::string ResolveStartArgument(const char* word, const char* workingFolder)
{
    if (!word[0] || word[0] == '/')
        return word;
    if (strncasecmp(word, "file:", 5) == 0) {
        std::string path;
        return FileUrlToPath(word, &path) ? path : std::string(word);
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
