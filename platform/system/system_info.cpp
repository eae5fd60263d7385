/*
 * Estimates how much memory this process can still take, and describes the running system and
 * thread. AvailableMemoryFrom starts at no limit and lowers the result to the smallest of the room
 * under the data size limit, the kernel's figure for available memory, and the room in each cgroup
 * from the process's own up to the root. The parsers work on plain text and the two roots are
 * parameters, so recorded files can take the place of the live ones. Nothing is cached: each call
 * reads the system again.
 */
#include "platform/system/system_info.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <fstream>
#include <sstream>

namespace platform {

namespace sysinfo {

namespace {

// Leaves out untouched when the file cannot be opened.
bool ReadText(const std::string& path, std::string* out)
{
    std::ifstream in(path);
    if (!in)
        return false;
    std::stringstream ss;
    ss << in.rdbuf();
    *out = ss.str();
    return true;
}

uint64_t PageSize()
{
    long p = sysconf(_SC_PAGESIZE);
    return p > 0 ? static_cast<uint64_t>(p) : 4096;
}

// A decimal number at the start of text; false when there is none.
bool LeadingNumber(const std::string& text, uint64_t* value)
{
    // Blanks are skipped for lines such as "MemFree:   1000 kB"; the conversion stops at the unit.
    size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t'))
        ++i;
    if (i >= text.size() || text[i] < '0' || text[i] > '9')
        return false;
    *value = strtoull(text.c_str() + i, nullptr, 10);
    return true;
}

} // namespace

uint64_t ParseMemAvailable(const std::string& meminfo)
{
    // Older kernels lack MemAvailable; free plus page cache is the closest there.
    uint64_t avail = kNoLimit, freeKb = 0, cached = 0, buffers = 0;
    // Tells a MemFree of 0 from a missing line.
    bool haveFree = false;
    std::istringstream in(meminfo);
    std::string line;
    while (std::getline(in, line)) {
        size_t colon = line.find(':');
        if (colon == std::string::npos)
            continue;
        std::string key = line.substr(0, colon);
        uint64_t v = 0;
        if (!LeadingNumber(line.substr(colon + 1), &v))
            continue;
        // Keys are compared whole, so "SwapCached" is not taken for "Cached".
        if (key == "MemAvailable")
            avail = v;
        else if (key == "MemFree") {
            freeKb = v;
            haveFree = true;
        } else if (key == "Cached")
            cached = v;
        else if (key == "Buffers")
            buffers = v;
    }
    if (avail == kNoLimit) {
        if (!haveFree)
            return kNoLimit;
        // With MemFree 1000, Cached 500 and Buffers 100 this gives 1600 kB, returned as 1638400
        // bytes.
        avail = freeKb + cached + buffers;
    }
    return avail * 1024;
}

std::string ParseCgroupV2Path(const std::string& selfCgroup)
{
    std::istringstream in(selfCgroup);
    std::string line;
    while (std::getline(in, line)) {
        // Only the cgroup v2 line starts with "0::"; "0::/a/b" gives "/a/b". With v1 lines alone
        // the result is empty and the caller skips the cgroup step.
        if (line.rfind("0::", 0) == 0)
            return line.substr(3);
    }
    return std::string();
}

uint64_t ParseCgroupLimit(const std::string& memoryMax)
{
    uint64_t v = 0;
    // An unlimited group holds the word "max", which has no leading digit.
    if (!LeadingNumber(memoryMax, &v))
        return kNoLimit;
    return v;
}

uint64_t AvailableMemoryFrom(const std::string& procRoot, const std::string& cgroupRoot)
{
    uint64_t result = kNoLimit;

    struct rlimit rl;
    if (getrlimit(RLIMIT_DATA, &rl) == 0 && rl.rlim_cur != RLIM_INFINITY) {
        uint64_t vsize = 0;
        std::string statm;
        // The first field of statm is the whole address space in pages: 65536 pages of 4096 bytes
        // are 256 MiB, leaving 768 MiB of a 1 GiB limit. If it cannot be read, the full limit
        // counts as room.
        if (ReadText(procRoot + "/self/statm", &statm) && LeadingNumber(statm, &vsize))
            vsize *= PageSize();
        uint64_t limit = rl.rlim_cur;
        // Unsigned subtraction would wrap to a huge value once usage passes the limit, hence the
        // test.
        result = limit > vsize ? limit - vsize : 0;
    }

    // Without readable system statistics nothing large is handed out.
    std::string meminfo;
    uint64_t system = 0;
    if (ReadText(procRoot + "/meminfo", &meminfo)) {
        system = ParseMemAvailable(meminfo);
        // Passed on as it is, kNoLimit would read as unlimited memory rather than unknown.
        if (system == kNoLimit)
            system = 0;
    }
    if (system < result)
        result = system;

    std::string selfCgroup;
    if (ReadText(procRoot + "/self/cgroup", &selfCgroup)) {
        std::string rel = ParseCgroupV2Path(selfCgroup);
        if (!rel.empty()) {
            // The nearest limit may be set on an ancestor group.
            std::string group = rel;
            // Climbs one group at a time: "/a/b", then "/a", then "/", which stands for cgroupRoot
            // itself and ends the loop. Groups without a readable memory.max, or with "max" in it,
            // do not lower the result.
            for (;;) {
                std::string dir = cgroupRoot + (group == "/" ? "" : group);
                std::string maxText, curText;
                if (ReadText(dir + "/memory.max", &maxText)) {
                    uint64_t limit = ParseCgroupLimit(maxText);
                    uint64_t current = 0;
                    if (limit != kNoLimit) {
                        // An unreadable memory.current leaves 0, so the whole limit counts as
                        // room.
                        if (ReadText(dir + "/memory.current", &curText))
                            LeadingNumber(curText, &current);
                        uint64_t room = limit > current ? limit - current : 0;
                        if (room < result)
                            result = room;
                    }
                }
                if (group == "/" || group.empty())
                    break;
                size_t slash = group.rfind('/');
                group = slash == 0 || slash == std::string::npos ? "/" : group.substr(0, slash);
            }
        }
    }
    return result;
}

uint64_t AvailableMemory()
{
    return AvailableMemoryFrom("/proc", "/sys/fs/cgroup");
}

std::string OsReleaseValue(const std::string& osRelease, const std::string& key)
{
    std::istringstream in(osRelease);
    std::string line;
    while (std::getline(in, line)) {
        // The match is anchored and includes the "=", so NAME does not find PRETTY_NAME, nor
        // VERSION find VERSION_ID.
        if (line.rfind(key + "=", 0) != 0)
            continue;
        std::string v = line.substr(key.size() + 1);
        // The length test keeps a lone quote from serving as both opening and closing one.
        if (v.size() >= 2 && (v[0] == '"' || v[0] == '\'') && v.back() == v[0]) {
            char q = v[0];
            std::string out;
            for (size_t i = 1; i + 1 < v.size(); ++i) {
                // Within double quotes a backslash gives the next character as it is; single
                // quotes keep backslashes. The bound stops a backslash just before the closing
                // quote from pulling that quote into the value.
                if (q == '"' && v[i] == '\\' && i + 2 < v.size())
                    ++i;
                out += v[i];
            }
            return out;
        }
        return v;
    }
    return std::string();
}

Description Describe()
{
    Description d;
    struct utsname u;
    if (uname(&u) == 0) {
        d.kernel = std::string(u.sysname) + " " + u.release;
        d.machine = u.machine;
    }
    std::string text;
    if (ReadText("/etc/os-release", &text) || ReadText("/usr/lib/os-release", &text)) {
        d.name = OsReleaseValue(text, "PRETTY_NAME");
        // NAME and VERSION are joined only when there is no PRETTY_NAME.
        if (d.name.empty()) {
            d.name = OsReleaseValue(text, "NAME");
            std::string version = OsReleaseValue(text, "VERSION");
            if (!version.empty())
                d.name += (d.name.empty() ? "" : " ") + version;
        }
    }
    if (d.name.empty())
        d.name = uname(&u) == 0 ? u.sysname : "Linux";
    return d;
}

uint64_t CurrentThreadId()
{
    // This is the kernel's thread id, the number seen under /proc, not the pthread_t handle.
    return static_cast<uint64_t>(syscall(SYS_gettid));
}

} // namespace sysinfo

} // namespace platform
