// Delay and Echo beside sox's echo effect, whose taps are the same sum of
// delayed dry copies: out = x + sum decay_k x[-delay_k]. The Echo's feedback
// equals that sum with taps g^k at k x D until its eighth repeat, past sox's
// seven taps.

#include "audio/stream/test_sources.h"
#include "effect_files_helper.h"
#include "effects/processors/delay_echo.h"

#include <gtest/gtest.h>

#include <spawn.h>
#include <sys/wait.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>

extern char** environ;

namespace {

// Starts sox without a shell, so paths need no quoting, and waits for it. args[0] is the program
// name that becomes argv[0]. The result is true when the child started, exited by itself and
// returned 0; death by a signal counts as failure.
bool RunSox(const std::vector<std::string>& args)
{
    // The pointers borrow the strings in args, which outlive the call. The list has to end with a
    // null pointer, as posix_spawnp takes no count.
    std::vector<char*> argv;
    for (const std::string& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    pid_t pid;
    if (posix_spawnp(&pid, "sox", nullptr, nullptr, argv.data(), environ) != 0)
        return false;
    int status = 0;
    return waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// Runs x through p and reads as many frames as x holds, so an echo tail past the input is left
// out, as in SoxEcho. Pieces of 1000 frames make the delays run across several reads.
std::vector<float> Mine(LSoundProcess& p, int32_t rate, uint8_t channels, const std::vector<float>& x)
{
    LSoundSource out;
    p.CreateStream(out, LSoundSource(new TestBufferSource(rate, channels, x)));
    return ReadFrames(*out, LSoundTime(x.size() / channels), 1000);
}

class DelaySox : public EffectFiles
{
protected:
    // sox echo 1 1 with taps {ms, decay} over x; the first x.size() samples.
    std::vector<float> SoxEcho(int32_t rate, int channels, const std::vector<float>& x,
                               const std::vector<std::pair<int, double>>& taps)
    {
        // The samples go out headerless in host byte order, which is why the rate and channel
        // count must be given to sox in the arguments.
        Put("in.f32", std::string(reinterpret_cast<const char*>(x.data()), x.size() * sizeof(float)));
        std::vector<std::string> args = {"sox",
                                         "-V1",
                                         "-t",
                                         "f32",
                                         "-r",
                                         std::to_string(rate),
                                         "-c",
                                         std::to_string(channels),
                                         Path("in.f32"),
                                         "-t",
                                         "f32",
                                         Path("out.f32"),
                                         "echo",
                                         "1",
                                         "1"};
        for (const auto& t : taps) {
            args.push_back(std::to_string(t.first));
            // std::to_string keeps six decimals: 0.6^7 = 0.0279936 becomes 0.027994, an error of
            // 4e-7 that stays below the 2e-6 tolerance of the comparisons.
            args.push_back(std::to_string(t.second));
        }
        EXPECT_TRUE(RunSox(args));
        const std::string bytes = Bytes("out.f32");
        std::vector<float> y(bytes.size() / sizeof(float));
        std::memcpy(y.data(), bytes.data(), y.size() * sizeof(float));
        EXPECT_GE(y.size(), x.size());
        // sox also writes the tail after the input ends; cutting it leaves the samples that Mine
        // returns. Too short an output has already been reported above, and resize then pads it
        // with zeros.
        y.resize(x.size());
        return y;
    }
};

TEST_F(DelaySox, DelayMatchesSoxEchoTaps)
{
    // Each time is a whole number of frames, so no rounding of the delay comes into play: 20 ms at
    // 44100 Hz is 882 frames, 15 ms at 8000 Hz is 120, 100 ms at 48000 Hz is 4800.
    struct Case
    {
        int32_t rate;
        uint8_t channels;
        int32_t gain, repeats;
        int time;
    } cases[] = {{44100, 2, 50, 3, 20}, {8000, 1, 70, 5, 15}, {48000, 2, 100, 1, 100}};
    for (const Case& c : cases) {
        std::vector<float> x = Noise(size_t(c.rate / 4) * c.channels, 4);
        for (float& v : x)
            v *= 0.15f; // no tap sum reaches full scale, where sox would clip
        DelayProcess delay;
        delay.gain = c.gain;
        delay.repeats = c.repeats;
        delay.time = c.time;
        std::vector<std::pair<int, double>> taps;
        // Gain 50, time 20 and 3 repeats give the taps {20, 0.5}, {40, 0.25} and {60, 0.125}.
        for (int k = 1; k <= c.repeats; ++k)
            taps.emplace_back(k * c.time, std::pow(c.gain / 100.0, k));
        const std::vector<float> want = SoxEcho(c.rate, c.channels, x, taps);
        const std::vector<float> got = Mine(delay, c.rate, c.channels, x);
        ASSERT_EQ(got.size(), want.size());
        for (size_t i = 0; i < got.size(); ++i)
            ASSERT_NEAR(got[i], want[i], 2e-6) << c.rate << " " << c.repeats << " at " << i;
    }
}

TEST_F(DelaySox, EchoMatchesSoxEchoBeforeItsEighthRepeat)
{
    const int32_t rate = 8000;
    const int time = 10; // 80 frames
    for (uint8_t channels : {uint8_t(1), uint8_t(2)}) {
        // The input is 640 frames long and the eighth repeat would start at frame 8 x 80 = 640,
        // just past the end, so seven taps describe the whole output.
        std::vector<float> x = Noise(size_t(80 * 8) * channels, 6);
        for (float& v : x)
            v *= 0.2f;
        EchoProcess echo;
        echo.gain = 60;
        echo.time = time;
        std::vector<std::pair<int, double>> taps;
        for (int k = 1; k <= 7; ++k)
            taps.emplace_back(k * time, std::pow(0.6, k));
        const std::vector<float> want = SoxEcho(rate, channels, x, taps);
        const std::vector<float> got = Mine(echo, rate, channels, x);
        for (size_t i = 0; i < got.size(); ++i)
            ASSERT_NEAR(got[i], want[i], 2e-6) << int(channels) << " at " << i;
    }
}

} // namespace
