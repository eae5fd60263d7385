#pragma once

// A test that needs something scripts/install-deps.sh installs. Without it a
// developer's machine skips the test; under CI=true the machine was set up by
// install-deps, so a missing package is a broken set-up and the test fails
// naming the package (a skip would pass and hide it).
//   KLANGOR_NEED_PACKAGE(std::filesystem::exists(path), "lsp-plugins-vst");
// In a test body or a fixture's SetUp (it returns from there).

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

namespace installedpackage {

inline bool UnderCI()
{
    const char* ci = std::getenv("CI");
    return ci && std::strcmp(ci, "true") == 0;
}

} // namespace installedpackage

#define KLANGOR_NEED_PACKAGE(present, package)                                                            \
    do {                                                                                                  \
        if (!(present)) {                                                                                 \
            if (::installedpackage::UnderCI())                                                            \
                FAIL() << "missing " << (package) << ": install " << (package)                            \
                       << " (scripts/install-deps.sh installs it)";                                       \
            GTEST_SKIP() << (package) << " is not installed (scripts/install-deps.sh installs it)";        \
        }                                                                                                 \
    } while (0)
