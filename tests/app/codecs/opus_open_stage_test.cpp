// ".opus" files open through the project's own decoder once its stage is
// installed, and decode as opusdec does.

#include "app/codecs/ogg_opus_decoder.h"
#include "audio/io/open/open_sound_file.h"

#include "tests/run_tool.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

std::vector<float> ReadRawFloats(const std::string& path)
{
    std::vector<float> v;
    FILE* f = fopen(path.c_str(), "rb");
    if (!f)
        return v;
    float x;
    while (fread(&x, sizeof x, 1, f) == 1)
        v.push_back(x);
    fclose(f);
    return v;
}

int gComponentCalls = 0;

class OpusOpenStage : public testing::Test
{
protected:
    void SetUp() override
    {
        char tmpl[] = "/tmp/opus_stage_test_XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        folder_ = tmpl;
        saved_ = GetOpenStages();
    }
    void TearDown() override
    {
        SetOpenStages(saved_);
        ASSERT_EQ(system(("rm -rf '" + folder_ + "'").c_str()), 0);
    }

    std::string folder_;
    LOpenStages saved_;
};

} // namespace

TEST_F(OpusOpenStage, OpusencFileOpensThroughOurDecoderAsOpusdecDecodesIt)
{
    const std::string wav = folder_ + "/in.wav", opus = folder_ + "/in.opus", ref = folder_ + "/ref.raw";
    ASSERT_TRUE(
        RunTool({"sox", "-V1",   "-n",  "-r",   "48000", "-c",   "2",   "-b",  "16", "-e", "signed-integer",
                 wav,   "synth", "1.5", "sine", "440",   "sine", "660", "vol", "0.5"}));
    ASSERT_TRUE(RunTool({"opusenc", "--quiet", wav, opus}));
    ASSERT_TRUE(RunTool({"opusdec", "--quiet", "--rate", "48000", "--float", opus, ref}));
    const std::vector<float> reference = ReadRawFloats(ref);
    ASSERT_EQ(reference.size(), 2u * 72000u); // opusdec trims to the encoded length

    InstallOpusOpenStage();
    LOpenStages stages = GetOpenStages();
    ASSERT_EQ(stages.opus, DecodeOpusFile);
    // The codec component (FFmpeg) must not be the one that opens it.
    gComponentCalls = 0;
    stages.component = [](LSoundSource&, LTaskContext*, const char*, const char*) {
        gComponentCalls++;
        return int(kOpenFailed);
    };
    SetOpenStages(stages);

    LNullTaskContext none;
    LOpenTaskContext ctx(&none);
    LSoundSource s;
    ASSERT_EQ(OpenSoundFile(s, opus.c_str(), &ctx, true, (folder_ + "/hint").c_str()), kOpenDone);
    EXPECT_EQ(gComponentCalls, 0);
    ASSERT_EQ(s->GetRate(), 48000);
    ASSERT_EQ(s->GetChannels(), 2);
    ASSERT_EQ(s->GetLength() * 2, LSoundTime(reference.size()));
    // The open's lock file is gone; the temporary WAV lives with the stream.
    EXPECT_NE(access((folder_ + "/Temp1.wav.lck").c_str(), F_OK), 0);
    EXPECT_EQ(access((folder_ + "/Temp1.wav").c_str(), F_OK), 0);

    std::vector<float> ours(reference.size());
    for (LSoundTime at = 0; at < 72000; at += 8192)
        s->Read(ours.data() + at * 2, std::min<LSoundTime>(8192, 72000 - at));
    // 16 bits with dither against opusdec's float output: within a few codes.
    double worst = 0;
    for (size_t i = 0; i < ours.size(); ++i)
        worst = std::max(worst, std::fabs(double(ours[i]) - double(reference[i])));
    EXPECT_LT(worst, 4.0 / 32768.0);
    s.Release();
    EXPECT_NE(access((folder_ + "/Temp1.wav").c_str(), F_OK), 0);
}
