#pragma once

// The program built beside the test binary, for tests that start it.

#include <libgen.h>
#include <limits.h>
#include <unistd.h>

#include <string>

inline std::string KlangorBinary()
{
    char self[PATH_MAX];
    ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    self[n > 0 ? n : 0] = 0;
    return std::string(dirname(self)) + "/klangor";
}
