// FLAC files of the kinds a new user meets, opened by the real program:
// `klangor x.flac -saveas o.wav -exit` in a fresh settings folder. The
// saved WAV must hold what `flac -d` decodes (its length, its loudness),
// the run must end by itself, quickly, and the sound cache it writes must
// never hold more than the file's audio.

#include "tests/app/klangor_binary_helper.h"
#include "tests/app/media_tools_helper.h"
#include "tests/app/startup/cache_watch_helper.h"
#include "tests/app/startup/save_format_table_helper.h"
#include "tests/audio/io/flac/flac_table_rows.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

double Rms(const std::vector<float>& v)
{
    double sum = 0;
    for (float x : v)
        sum += double(x) * x;
    return v.empty() ? 0.0 : std::sqrt(sum / double(v.size()));
}

class FlacOpenSaveGui : public testing::TestWithParam<std::string>
{
protected:
    void SetUp() override
    {
        if (!getenv("DISPLAY") || !getenv("DISPLAY")[0])
            GTEST_SKIP() << "no X display";
        ASSERT_EQ(access(KlangorBinary().c_str(), X_OK), 0) << KlangorBinary();
    }
    MediaTestFolder files_;
};

TEST_P(FlacOpenSaveGui, SavesWhatTheReferenceDecoderDecodes)
{
    const FlacTableRow* row = nullptr;
    static const std::vector<FlacTableRow> rows = FlacTableRows();
    for (const FlacTableRow& r : rows)
        if (GetParam() == r.name)
            row = &r;
    ASSERT_NE(row, nullptr) << GetParam();
    const std::string dir = files_.File("row");
    ASSERT_EQ(mkdir(dir.c_str(), 0700), 0);
    const FlacTableFiles made = MakeFlacTableFiles(dir, *row);
    ASSERT_TRUE(made.ok) << made.error;
    const FlacToolWave want = DecodeWithFlacToolToWave(made.reference);
    ASSERT_TRUE(want.ok);
    ASSERT_GT(want.samples.size(), 0u);

    const std::string in = dir + "/x.flac";
    ASSERT_TRUE(RunMediaTool({"cp", made.test, in}));
    const std::string out = dir + "/o.wav";
    const std::string root = files_.File("user");
    ASSERT_EQ(mkdir(root.c_str(), 0700), 0);
    // Judged by the processor time the run and its helpers used, not the
    // wall clock, which a busy machine stretches; 30 s guard against a
    // window left waiting.
    const cachewatch::WatchedRun run =
        cachewatch::RunWatchingCache(root, {in, "-saveas", out, "-exit"}, std::chrono::seconds(30));
    EXPECT_EQ(run.rc, 0);
    EXPECT_LT(run.processorSeconds, SaveRunProcessorBudget());
    // The cache is float: frames x channels x 4 bytes at most.
    ASSERT_GT(run.looksWithAud, 0) << "no sound cache seen while the program ran";
    EXPECT_LE(run.largestAudBytes, int64_t(want.samples.size()) * 4);

    const std::vector<float> saved = DecodeToFloats(out);
    ASSERT_EQ(saved.size(), want.samples.size()) << "frames " << saved.size() / size_t(want.channels) << " of "
                                                  << want.samples.size() / size_t(want.channels);
    std::vector<float> reference;
    const double scale = std::ldexp(1.0, want.containerBits - 1);
    for (int32_t v : want.samples)
        reference.push_back(float(v / scale));
    const double rms = Rms(reference);
    ASSERT_GT(rms, 0.01);
    EXPECT_NEAR(Rms(saved), rms, rms * 0.01);
    // Sample for sample, within what the saved file's depth can hold.
    double worst = 0;
    size_t worstAt = 0;
    for (size_t i = 0; i < saved.size(); ++i)
        if (std::fabs(double(saved[i]) - reference[i]) > worst)
            worst = std::fabs(double(saved[i]) - reference[i]), worstAt = i;
    EXPECT_LT(worst, 3.0 / 32768) << "at sample " << worstAt;
}

INSTANTIATE_TEST_SUITE_P(Flac, FlacOpenSaveGui,
                         testing::Values("level 8", "depth 20", "depth 32", "total 0", "no STREAMINFO",
                                         "metadata before STREAMINFO", "starts at a frame header",
                                         "rate channels change", "rate channels change and back",
                                         "STREAMINFO maximum block 4608"),
                         [](const testing::TestParamInfo<std::string>& info) {
                             std::string n = info.param;
                             for (char& ch : n)
                                 if (!isalnum(uint8_t(ch)))
                                     ch = '_';
                             return n;
                         });

} // namespace
