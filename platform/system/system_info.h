#pragma once

// What the operating system tells about itself and about the memory left to
// the process: /proc, the cgroup v2 memory limit, getrlimit, uname and
// /etc/os-release.

#include <cstdint>
#include <string>

namespace platform {

namespace sysinfo {

constexpr uint64_t kNoLimit = ~uint64_t(0);

// Bytes the process may still allocate: the least of (RLIMIT_DATA soft limit
// minus the process's virtual size), the system's available memory, and the
// room left under the process's cgroup v2 memory.max when one is set.
uint64_t AvailableMemory();

// The same, read from other roots (tests point these at prepared folders).
// procRoot holds meminfo, self/statm and self/cgroup; cgroupRoot is the
// cgroup v2 mount.
uint64_t AvailableMemoryFrom(const std::string& procRoot, const std::string& cgroupRoot);

// Parsers of the files above; kNoLimit when the text holds no answer.
uint64_t ParseMemAvailable(const std::string& meminfo);       // bytes
std::string ParseCgroupV2Path(const std::string& selfCgroup); // "" when not on v2
uint64_t ParseCgroupLimit(const std::string& memoryMax);      // "max" -> kNoLimit

// The running system as the user knows it: the PRETTY_NAME of os-release
// (else NAME and VERSION, else the kernel name) and the kernel release.
struct Description
{
    std::string name;    // "Debian GNU/Linux 12 (bookworm)"
    std::string kernel;  // "Linux 6.1.0-18-amd64"
    std::string machine; // "x86_64"
};
Description Describe();
// The os-release value of a key (quotes and escapes removed), "" when absent.
std::string OsReleaseValue(const std::string& osRelease, const std::string& key);

// The identifier of the calling thread (gettid).
uint64_t CurrentThreadId();

} // namespace sysinfo

} // namespace platform
