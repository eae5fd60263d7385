#pragma once

// The klangor program beside the benchmarks and the processor time a
// process used, for benchmarks that start the real program.

#include <libgen.h>
#include <limits.h>
#include <sys/types.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string>

// A program built one folder above the benchmarks.
inline std::string BuiltProgram(const char* name)
{
    char self[PATH_MAX];
    ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    self[n > 0 ? n : 0] = 0;
    return std::string(dirname(self)) + "/../" + name;
}

inline std::string KlangorBinary()
{
    return BuiltProgram("klangor");
}

// The processor time the process used so far, in seconds: utime and stime,
// the 12th and 13th fields after the command name in parentheses.
inline double ProcessCpuSeconds(pid_t pid)
{
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    std::getline(stat, line);
    if (line.rfind(')') == std::string::npos)
        return 0;
    std::istringstream rest(line.substr(line.rfind(')') + 2));
    std::string field;
    unsigned long long utime = 0, stime = 0;
    for (int i = 1; i <= 13 && rest >> field; ++i) {
        if (i == 12)
            utime = std::stoull(field);
        if (i == 13)
            stime = std::stoull(field);
    }
    return double(utime + stime) / double(sysconf(_SC_CLK_TCK));
}
