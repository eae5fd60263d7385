// A script's conversion leaves its input as it found it: `klangor IN -saveas
// OUT -exit` on a three-minute click track, in a run that lasts past the beat
// analysis, changes no byte of IN. The run's own cache folder is watched
// while it runs, so the test knows the tempo was found in that run and had
// the chance to be written.

#include "tests/app/delegate/unattended_runs_helper.h"
#include "tests/app/media_tools_helper.h"

#include <dirent.h>

#include <string>
#include <vector>

namespace {

using namespace unattended;

std::string SdfDump()
{
    const std::string binary = KlangorBinary();
    return binary.substr(0, binary.rfind('/')) + "/sdfdump";
}

// The side files of the run's own cache folders ("run-<pid>-...") as they are now.
std::vector<std::string> RunSideFiles(const std::string& working)
{
    std::vector<std::string> out;
    for (const auto& [path, size] : FilesUnder(working))
        if (path.rfind("/run-", 0) == 0 && path.size() > 8 &&
            path.compare(path.size() - 8, 8, ".audinfo") == 0)
            out.push_back(working + path);
    return out;
}

// A side file holding the beat analysis's chunk (32) at its top level.
bool HoldsBeats(const std::string& sideFile)
{
    std::string out;
    if (!RunMediaTool({SdfDump(), sideFile}, &out))
        return false;
    for (const std::string& line : Lines(out))
        if (line.rfind("  32 ", 0) == 0)
            return true;
    return false;
}

TEST_F(UnattendedRuns, AConversionLeavesItsInputByteForByteAfterItsBeatsAreFound)
{
    for (const char* tool : {"opusenc", "cmp"})
        if (!RunMediaTool({"sh", "-c", std::string("command -v ") + tool + " >/dev/null"}))
            GTEST_SKIP() << tool << " is not installed";
    ASSERT_EQ(access(SdfDump().c_str(), X_OK), 0) << "sdfdump is not built beside the tests";
    const std::string wav = File("clicks.wav");
    ASSERT_TRUE(MakeClickTrack(File(""), wav, 180));
    // The Opus reader decodes through a temporary file, so the run lasts past
    // the analysis; the other formats open faster than their beats are found
    // and end first, which would prove nothing.
    struct Case
    {
        const char* name;
        std::vector<std::string> encode; // the input's name is added last
    } cases[] = {
        {"track.opus", {"opusenc", "--quiet", wav}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string input = File(c.name), kept = File(std::string("kept ") + c.name);
        std::vector<std::string> encode = c.encode;
        encode.push_back(input);
        ASSERT_TRUE(RunMediaTool(encode));
        ASSERT_TRUE(RunMediaTool({"cp", input, kept}));
        const std::string out = File(std::string(c.name) + ".out.mp3");
        bool beats = false;
        ChildRun run({input, "-saveas", out, "-exit"}, File("stderr.txt"));
        const bool ended = onscreen::Within(kRunGuardMs * 4, [&] {
            if (!beats)
                for (const std::string& side : RunSideFiles(CacheFolder()))
                    beats = beats || HoldsBeats(side);
            return run.Exited();
        });
        if (!ended)
            run.Kill();
        ASSERT_TRUE(ended) << "the run did not end";
        EXPECT_EQ(run.Code(), 0) << run.Stderr();
        EXPECT_TRUE(Exists(out));
        EXPECT_TRUE(RunMediaTool({"cmp", kept, input})) << "the run changed its input";
        // The analysis runs at background priority beside the conversion: on a
        // slow machine (or under the sanitizers) the run may end first, and
        // then an unchanged input proves nothing either way.
        if (!beats)
            GTEST_SKIP() << "the run ended before its beat analysis did: nothing to judge on this machine";
    }
}

} // namespace
