#include "core/text/paths.h"

#include "core/text/string_short.h"

#include <cstring>
#include <mutex>
#include <string>
#include <vector>
#include <strings.h>
#include <unistd.h>

namespace {

bool IsSeparator(char c)
{
    return c == '/' || c == '\\';
}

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

} // namespace

const char* GetFileNamePart(const char* path)
{
    if (!path)
        return "";
    const char* start = path;
    for (const char* p = path; *p; ++p) {
        if (IsSeparator(*p))
            start = p + 1;
    }
    return start;
}

bool FileUrlToPath(const char* url, std::string* path)
{
    if (strncasecmp(url, "file:", 5) != 0)
        return false;
    const char* rest = url + 5;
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
    // '+' is a plus in a path.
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

std::string JoinPath(const char* folder, const char* name, const char* suffix)
{
    std::string out = folder ? folder : "";
    if (!out.empty() && !IsSeparator(out.back()))
        out += '/';
    for (const char* part : {name, suffix})
        if (part)
            out += part;
    return out;
}

uint64_t GetFileTitle(char* out, const char* path)
{
    out[0] = 0;
    if (!path)
        return 0;
    const char* start = GetFileNamePart(path);
    size_t n = strnlen(start, kShortStringMaxLength);
    std::memcpy(out, start, n);
    out[n] = 0;
    char* dot = std::strrchr(out, '.');
    if (!dot || dot == out)
        return 0;
    *dot = 0;
    return uint64_t(dot - out);
}

void GetFileExtension(char* out, const char* path)
{
    out[0] = 0;
    if (!path)
        return;
    const char* dot = std::strrchr(GetFileNamePart(path), '.');
    if (!dot)
        return;
    size_t n = strnlen(dot, kShortStringMaxLength);
    std::memcpy(out, dot, n);
    out[n] = 0;
}

std::string FileName(const std::string& path)
{
    return GetFileNamePart(path.c_str());
}

std::string FileTitle(const std::string& path)
{
    std::string name = FileName(path);
    const size_t dot = name.rfind('.');
    if (dot != std::string::npos && dot > 0)
        name.resize(dot);
    return name;
}

std::string FileExtension(const std::string& path)
{
    const std::string name = FileName(path);
    const size_t dot = name.rfind('.');
    return dot == std::string::npos ? std::string() : name.substr(dot);
}

std::string GetFolderOfPath(const char* path)
{
    if (!path)
        return std::string();
    const char* last = nullptr;
    for (const char* p = path; *p; ++p)
        if (IsSeparator(*p))
            last = p;
    if (!last)
        return std::string();
    if (last == path)
        return "/";
    return std::string(path, size_t(last - path));
}

namespace {
std::mutex gResourcesLock;
std::string gResourcesOverride;
} // namespace

void SetResourcesPathOverride(const std::string& folder)
{
    std::lock_guard<std::mutex> lock(gResourcesLock);
    gResourcesOverride = folder;
}

std::string GetResourcesFolder()
{
    {
        std::lock_guard<std::mutex> lock(gResourcesLock);
        if (!gResourcesOverride.empty())
            return gResourcesOverride;
    }
    std::vector<char> exe(1024);
    ssize_t n;
    while ((n = readlink("/proc/self/exe", exe.data(), exe.size())) > 0 && size_t(n) == exe.size())
        exe.resize(exe.size() * 2);
    if (n <= 0)
        return {};
    std::string path(exe.data(), size_t(n));
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return {};
    path.erase(slash);
    path += "/resources";
    return access(path.c_str(), F_OK) == 0 ? path : std::string();
}

bool FileExists(const char* path)
{
    return path && *path && access(path, F_OK) == 0;
}
