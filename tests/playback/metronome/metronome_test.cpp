/*
 * Compares what the metronome plays with the shipped click files as sox decodes them, so the
 * expected samples do not come from the program's own WAV reader. Settings are written first,
 * KRMetronome::Init then builds the source and the gain, and KRMetronomeSource plays that source
 * at a given gain. The tests cover the limits of the volume, three seconds of a take, a seek into
 * a bar and the mix with a document.
 */
#include "playback/metronome/metronome.h"

#include "audio/stream/audio_mixer.h"
#include "audio/stream/silence_source.h"
#include "audio/stream/sound_source.h"
#include "core/settings/settings_store.h"
#include "playback/metronome/metronome_builder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

namespace {

// The samples of a WAV as sox decodes them (an outside reader of the file).
std::vector<float> SoxSamples(const std::string& path)
{
    // A failed popen or sox run gives an empty vector, since error output is dropped. Callers
    // therefore check the size before they use the samples.
    std::vector<float> out;
    const std::string cmd = "sox '" + path + "' -t f32 -e floating-point -c 1 - 2>/dev/null";
    FILE* p = popen(cmd.c_str(), "r");
    if (!p)
        return out;
    float v;
    while (std::fread(&v, sizeof v, 1, p) == 1)
        out.push_back(v);
    pclose(p);
    return out;
}

std::string ShippedSoundsFolder()
{
    return GetMetronomeSoundsFolder();
}

class Metronome : public testing::Test
{
protected:
    void TearDown() override
    {
        for (const char* key : {kMetronomeVolumeKey, kMetronomeTempoKey, kMetronomeBeatsPerBarKey})
            DeleteSetting(kMetronomeSection, key);
    }
};

TEST_F(Metronome, VolumeIsLimitedToMinus48To12Decibels)
{
    struct Case
    {
        // A null pointer stands for a setting that is not stored, which gives -3 dB.
        const char* stored;
        int32_t db;
    } cases[] = {{nullptr, -3}, {"20", 12}, {"12", 12}, {"0", 0}, {"-60", -48}, {"-48", -48}};
    for (const Case& c : cases) {
        if (c.stored)
            WriteSettingString(kSettingsCurrentUser, kMetronomeSection, kMetronomeVolumeKey, c.stored);
        else
            DeleteSetting(kMetronomeSection, kMetronomeVolumeKey);
        EXPECT_EQ(MetronomeVolumeDb(), c.db) << (c.stored ? c.stored : "unset");
        KRMetronome m;
        // The folder does not exist on purpose: the gain is worked out even without click files.
        // It is 10^(dB / 20), about 0.708 at -3 dB.
        m.Init(44100, 1, "/nonexistent");
        EXPECT_NEAR(m.volume, std::pow(10.0, c.db / 20.0), 1e-4) << (c.stored ? c.stored : "unset");
    }
}

// A take at 120 beats per minute in four, read for 3 s at 44100 Hz through
// the playback wrapper: the shipped accent at 0 and 88200, the shipped beat at
// 22050, 44100 and 66150, silence between, all at the metronome's gain.
TEST_F(Metronome, ATakeAt120InFourClicksOnTheShippedSounds)
{
    const std::string folder = ShippedSoundsFolder();
    ASSERT_FALSE(folder.empty());
    const std::vector<float> beat = SoxSamples(folder + "/beat.wav");
    const std::vector<float> accent = SoxSamples(folder + "/accent.wav");
    ASSERT_GT(beat.size(), 100u);
    ASSERT_GT(accent.size(), 100u);
    // If both files were equal, a swapped accent and beat would go unnoticed.
    ASSERT_NE(beat, accent);
    // Both clicks are expected to end with the shorter file, with silence from there to the next
    // onset.
    const size_t click = std::min(beat.size(), accent.size());

    WriteSettingInt(kMetronomeSection, kMetronomeVolumeKey, -6);
    KRMetronome metronome;
    metronome.Init(44100, 1);
    const float gain = float(std::pow(10.0, -6 / 20.0));
    KRMetronomeSource source(metronome.source, 44100, 1, metronome.volume);
    EXPECT_EQ(source.Chunk(), 2205);
    EXPECT_EQ(source.GetLength(), 1073741823);

    // Filled with 7 so that a frame Read leaves unwritten counts as wrong and cannot pass for
    // silence.
    std::vector<float> out(3 * 44100, 7.0f);
    // Onsets fall inside blocks of 8192, not on their edges: 22050 lies in the third block. The
    // last block has 132300 - 131072 = 1228 frames.
    for (size_t at = 0; at < out.size(); at += 8192)
        source.Read(out.data() + at, std::min<size_t>(8192, out.size() - at));
    EXPECT_EQ(source.GetPosition(), 3 * 44100);

    std::vector<float> want(out.size(), 0.0f);
    struct Onset
    {
        size_t frame;
        const std::vector<float>* sound;
    } onsets[] = {{0, &accent},   {22050, &beat},   {44100, &beat},
                  {66150, &beat}, {88200, &accent}, {110250, &beat}};
    for (const Onset& o : onsets)
        for (size_t i = 0; i < click && o.frame + i < want.size(); ++i)
            want[o.frame + i] = (*o.sound)[i] * gain;
    size_t wrong = 0, first = 0;
    for (size_t i = 0; i < out.size(); ++i)
        if (std::fabs(out[i] - want[i]) > 1e-4f && wrong++ == 0)
            first = i;
    EXPECT_EQ(wrong, 0u) << "first at frame " << first;
}

TEST_F(Metronome, SeekMovesTheTrackToTheBeat)
{
    KRMetronome metronome;
    metronome.Init(44100, 1);
    KRMetronomeSource source(metronome.source, 44100, 1, 1.0f);
    const std::vector<float> accent = SoxSamples(ShippedSoundsFolder() + "/accent.wav");
    ASSERT_GT(accent.size(), 10u);
    // Five frames into the second bar, so the sample read next is accent[5]. The gain of 1 lets it
    // be compared directly.
    source.Seek(88200 + 5);
    EXPECT_EQ(source.GetPosition(), 88205);
    float v = 0;
    source.Read(&v, 1);
    EXPECT_NEAR(v, accent[5], 1e-4f);
}

// Overdub: the metronome is input 0 of the mixer, the document input 1, and
// both reach the output channel for channel.
TEST_F(Metronome, OverdubMixesTheClicksWithTheDocument)
{
    KRMetronome metronome;
    metronome.Init(44100, 2);
    LSoundSource clicks(new KRMetronomeSource(metronome.source, 44100, 2, 1.0f));
    // The document is silent, so the mix has to equal the clicks. It lasts 4 s, far longer than
    // the 400 frames read.
    LSoundSource doc(new LSilenceSource(44100, 2, 44100 * 4));
    LAudioMixer mixer;
    LSoundSource mix;
    MixMetronomeWithSound(mixer, clicks, doc, mix);
    ASSERT_EQ(mix->GetStatus(), kStreamOk);
    ASSERT_EQ(mix->GetChannels(), 2);
    const std::vector<float> accent = SoxSamples(ShippedSoundsFolder() + "/accent.wav");
    ASSERT_GT(accent.size(), 400u);
    std::vector<float> out(400 * 2);
    mix->Read(out.data(), 400);
    // Samples are interleaved, left at 2 x i and right at 2 x i + 1; the mono click has to be the
    // same in both.
    for (size_t i = 0; i < 400; ++i) {
        EXPECT_NEAR(out[2 * i], accent[i], 1e-4f) << i;
        EXPECT_NEAR(out[2 * i + 1], accent[i], 1e-4f) << i;
    }
}

} // namespace
