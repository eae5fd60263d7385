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

// The processor time one open-and-save run of the program may take before it
// counts as running away (a decode past the file's end). The sanitizers slow
// every run about three times over.
inline double SaveRunProcessorBudget()
{
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    return 15.0;
#else
    return 5.0;
#endif
}
