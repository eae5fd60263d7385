// The outside decoder test bench (shared/conformance/flac/subset beside the
// checkout): every file must decode exactly as `flac -d` decodes it.

#include "audio/io/flac/flac_file.h"

#include "audio/io/flac/flac_fixtures_helper.h"
#include "audio/io/reference_tools_helper.h"
#include "audio/io/wave_test_helper.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <string>
#include <sys/stat.h>
#include <vector>

#ifndef KLANGOR_SOURCE_DIR
// Without a definition from the build, the paths start at the working directory, so the test then
// has to run from the top of the checkout.
#define KLANGOR_SOURCE_DIR "."
#endif

namespace {

// shared/ sits beside the checkout; a worktree of it one folder deeper
// (worktrees/<name>) finds it one level further up.
std::string SubsetFolder()
{
    const std::string beside = std::string(KLANGOR_SOURCE_DIR) + "/../shared/conformance/flac/subset";
    const std::string above = std::string(KLANGOR_SOURCE_DIR) + "/../../shared/conformance/flac/subset";
    struct stat st;
    // The farther folder is chosen only if the near one is missing and it exists itself. If
    // neither exists the near path is returned, and the test's message names that one.
    return stat(beside.c_str(), &st) != 0 && stat(above.c_str(), &st) == 0 ? above : beside;
}

std::vector<std::string> FlacFilesIn(const std::string& folder)
{
    // A folder that can't be opened gives an empty list, which the test reports as a failure.
    std::vector<std::string> files;
    if (DIR* d = opendir(folder.c_str())) {
        while (const dirent* e = readdir(d)) {
            const std::string name = e->d_name;
            // The size check comes first so that size() - 5 can't wrap, and it leaves out a file
            // named just ".flac".
            if (name.size() > 5 && name.compare(name.size() - 5, 5, ".flac") == 0)
                files.push_back(name);
        }
        closedir(d);
    }
    // readdir promises no order; sorting keeps the report the same from run to run.
    std::sort(files.begin(), files.end());
    return files;
}

// Decodes each file twice, with the flac tool and with OpenFlacFile, and compares the results.
// Differences are collected so that one run names every differing file, whereas a tool that fails
// ends the test at once.
TEST(FlacConformance, EverySubsetFileDecodesAsTheReferenceDecoder)
{
    const std::string folder = SubsetFolder();
    struct stat st;
    if (stat(folder.c_str(), &st) != 0) {
        // Missing files skip the test on a developer's machine but fail it where CI is "true", so
        // the bench can't drop out there unnoticed.
        const char* ci = std::getenv("CI");
        if (ci && std::strcmp(ci, "true") == 0)
            FAIL() << "the conformance files are missing: " << folder;
        GTEST_SKIP() << "the conformance files are not here: " << folder;
    }
    const std::vector<std::string> files = FlacFilesIn(folder);
    // An empty folder would otherwise pass with nothing compared.
    ASSERT_FALSE(files.empty()) << folder;
    std::vector<std::string> wrong;
    for (const std::string& name : files) {
        SCOPED_TRACE(name);
        const std::string path = folder + "/" + name;
        // flac -d writes beside its input; the bench's folder stays untouched.
        IoTestFolder dir;
        const std::string copy = dir.Path() + "/in.flac";
        ASSERT_TRUE(RunReferenceTool({"cp", path, copy}));
        const FlacToolWave want = DecodeWithFlacToolToWave(copy);
        ASSERT_TRUE(want.ok) << "flac -d failed";
        LSoundSource s;
        OpenFlacFile(s, copy.c_str());
        // Stays empty while the file agrees; otherwise it holds the first difference found. The
        // checks run from status to samples, as each later one needs the earlier ones to hold.
        std::string why;
        if (s->GetStatus() != kStreamOk)
            why = "status " + std::to_string(s->GetStatus());
        else if (s->GetRate() != want.rate || s->GetChannels() != want.channels)
            why = "format";
        else if (s->GetLength() * want.channels != LSoundTime(want.samples.size()))
            why = "length " + std::to_string(s->GetLength()) + " of " +
                  std::to_string(want.samples.size() / size_t(want.channels));
        else {
            const std::vector<float> got = ReadWholeStream(s);
            // The comparison is exact, with no tolerance. The index counts interleaved samples: in
            // stereo, sample 7 is the right channel of frame 3.
            for (size_t i = 0; i < got.size() && why.empty(); ++i)
                if (!(got[i] == FlacSampleToFloat(want.samples[i], want.containerBits)))
                    why = "sample " + std::to_string(i);
        }
        if (!why.empty())
            wrong.push_back(name + ": " + why);
    }
    std::string list;
    for (const std::string& w : wrong)
        list += "\n  " + w;
    EXPECT_TRUE(wrong.empty()) << wrong.size() << " of " << files.size() << " files differ:" << list;
}

} // namespace
