// FLAC files of the kinds a new user meets, opened by the real program:
// `klangor x.flac -saveas o.wav -exit` in a fresh settings folder. The
// saved WAV must hold what `flac -d` decodes (its length, its loudness)
// and the run must end by itself, quickly.

#include "tests/app/klangor_binary_helper.h"
#include "tests/app/media_tools_helper.h"
#include "tests/app/startup/save_format_table_helper.h"
#include "tests/audio/io/flac/flac_table_rows.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace {

double ProcessorSeconds(const struct rusage& usage)
{
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// The exit status and the processor seconds the run used (its own and its
// helpers'); -1 when it had to be stopped after 30 s (a window left waiting).
// Processor time, not the wall clock: a busy machine stretches the latter.
std::pair<int, double> RunKlangor(const std::string& root, std::vector<std::string> args)
{
    savetable::UseNewUserFolders(root);
    std::string binary = KlangorBinary();
    std::vector<char*> argv{binary.data()};
    for (std::string& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    const auto start = std::chrono::steady_clock::now();
    auto seconds = [&] {
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    };
    pid_t pid = -1;
    if (posix_spawn(&pid, binary.c_str(), nullptr, nullptr, argv.data(), environ) != 0)
        return {-1, 0.0};
    int status = 0;
    struct rusage usage{};
    while (seconds() < 30.0) {
        if (wait4(pid, &status, WNOHANG, &usage) == pid)
            return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, ProcessorSeconds(usage)};
        std::this_thread::sleep_for(std::chrono::milliseconds(50)); // fixed wait: poll step of the wait for the exit
    }
    kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
    return {-1, seconds()};
}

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
    const auto [rc, processorSeconds] = RunKlangor(root, {in, "-saveas", out, "-exit"});
    EXPECT_EQ(rc, 0);
    EXPECT_LT(processorSeconds, SaveRunProcessorBudget());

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
