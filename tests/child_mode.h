#pragma once

// A check that needs a process no earlier test touched (what is mapped into
// it, what was loaded) runs in a fresh image of the test binary: the test
// registers a function under a name, and RunInFreshProcess starts
// "<this binary> --child-mode NAME ARGS..." (fork and exec, so nothing of the
// parent carries over), which runs only that function and exits with its
// answer. tests/test_main.cpp dispatches the mode.

#include <sys/wait.h>
#include <unistd.h>

#include <map>
#include <string>
#include <vector>

namespace childmode {

using Entry = int (*)(const std::vector<std::string>& args);

inline std::map<std::string, Entry>& Registry()
{
    static std::map<std::string, Entry> entries;
    return entries;
}

// Made at namespace scope: const childmode::Register kMode("name", &Function);
struct Register
{
    Register(const char* name, Entry entry) { Registry()[name] = entry; }
};

// The child's exit status; -1 when it did not exit by itself (a signal) or
// could not be started.
inline int RunInFreshProcess(const std::string& name, const std::vector<std::string>& args)
{
    std::vector<std::string> argv = {"/proc/self/exe", "--child-mode", name};
    argv.insert(argv.end(), args.begin(), args.end());
    const pid_t pid = fork();
    if (pid == 0) {
        std::vector<char*> raw;
        for (const std::string& a : argv)
            raw.push_back(const_cast<char*>(a.c_str()));
        raw.push_back(nullptr);
        execv(raw[0], raw.data());
        _exit(127);
    }
    int status = 0;
    if (pid < 0 || waitpid(pid, &status, 0) != pid || !WIFEXITED(status))
        return -1;
    return WEXITSTATUS(status);
}

} // namespace childmode
