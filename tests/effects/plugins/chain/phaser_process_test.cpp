// The Phaser (type 27): a still comb over the input, its two values, presets,
// chunks 8193/8194 and the older run of plain chunks; chains written while
// 27 had no object load as a Phaser. The per-channel amplify (type 39): its
// parameter descriptions as single dB bytes and its channel names. An Audio
// Unit entry (32766) written by another system saves back byte for byte.

#include "effects/plugins/chain/phaser_process.h"

#include "audio/stream/sound_process.h"
#include "core/files/sdf_reader.h"
#include "core/files/sdf_writer.h"
#include "effects/framework/base/channel_gain.h"
#include "effects/processors/effect_registry.h"
#include "effects/processors/sound_process_multi.h"
#include "tests/audio/stream/test_sources.h"
#include "tests/effects/processors/effect_files_helper.h"
#include "tests/effects/processors/param_rows_helper.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace {

std::string PresetNameOf(const LSoundProcess& p, int32_t index)
{
    // The buffer starts as "unchanged" so that a GetPresetName that returns without writing can be
    // told from one that writes an empty name for an index out of range.
    char name[kPresetNameSize] = "unchanged";
    p.GetPresetName(index, name);
    return name;
}

TEST(Phaser, DescriptionsPresetsAndDefaults)
{
    PhaserProcess p;
    char name[64];
    p.GetName(name, sizeof name);
    EXPECT_STREQ(name, "Phaser");
    EXPECT_EQ(p.GetTypeId(), 27);
    ExpectParamRows(p, {{0, LSoundProcessParamInfo::kInteger, "Delay", "ms", 0, 10},
                        {1, LSoundProcessParamInfo::kInteger, "Gain", "%", 0, 100}});
    LSoundProcessParamInfo info;
    p.GetParamInfo(1, info);
    // A description carries the process's present value as well as its range, here the default
    // gain of 100.
    EXPECT_EQ(info.current.As<uint32_t>(), 100u);

    // 5 ms and 100 % are no preset.
    EXPECT_EQ(p.FindMatchingPreset(), -1);
    EXPECT_EQ(p.GetPresetCount(), 3);
    EXPECT_EQ(PresetNameOf(p, 0), "Strong");
    EXPECT_EQ(PresetNameOf(p, 1), "Medium");
    EXPECT_EQ(PresetNameOf(p, 2), "Soft");
    EXPECT_EQ(PresetNameOf(p, 3), "");
    EXPECT_EQ(PresetNameOf(p, -1), "");
    struct Case
    {
        int32_t preset;
        uint32_t delay, gain;
    } cases[] = {{0, 3, 100}, {1, 5, 50}, {2, 7, 50}};
    // One object runs through the presets in turn, so a preset that set only one field would keep
    // the other from the row before. Presets 1 and 2 share gain 50, and only the delay tells them
    // apart when matching.
    for (const Case& c : cases) {
        p.ApplyPreset(c.preset);
        EXPECT_EQ(p.delay, c.delay) << c.preset;
        EXPECT_EQ(p.gain, c.gain) << c.preset;
        EXPECT_EQ(p.FindMatchingPreset(), c.preset);
    }
    p.ApplyPreset(3); // out of range: nothing
    EXPECT_EQ(p.delay, 7u);
    // The same variable feeds three calls. The last one passes 20 for a parameter that does not
    // exist, so delay 9 and gain 20 afterwards show that it touched neither.
    uint32_t v = 9;
    p.SetParam(0, &v);
    v = 20;
    p.SetParam(1, &v);
    p.SetParam(2, &v); // no third parameter
    EXPECT_EQ(p.delay, 9u);
    EXPECT_EQ(p.gain, 20u);
    // Both fields are made nonzero first, because the copy must take over delay and gain but start
    // with bypass and value at 0.
    p.bypass = 1;
    p.value = 77;
    std::unique_ptr<LSoundProcess> copy(p.Clone());
    auto* c = static_cast<PhaserProcess*>(copy.get());
    EXPECT_EQ(c->delay, 9u);
    EXPECT_EQ(c->gain, 20u);
    EXPECT_EQ(c->bypass, 0);
    EXPECT_EQ(c->value, 0u);
    p.SetDefaults();
    EXPECT_EQ(p.delay, 5u);
    EXPECT_EQ(p.gain, 100u);
}

// An impulse through the Phaser: the dry sample, then the gain's share of it
// one delay later and nothing else (no sweep).
TEST(Phaser, StreamIsAStillComb)
{
    struct Case
    {
        uint32_t delay, gain;
        // The echo's frame is the delay in ms times 8, as the source runs at 8000 Hz: 5 ms gives
        // 40, 3 ms gives 24 and 10 ms gives 80. The echo's size is the gain divided by 100.
        size_t at;
        float echo;
    } cases[] = {{5, 100, 40, 1.0f}, {3, 50, 24, 0.5f}, {10, 25, 80, 0.25f}};
    for (const Case& c : cases) {
        std::vector<float> in(400 * 2, 0.0f);
        // The impulse differs per channel, 1 on the left and -0.5 on the right, so swapped or
        // mixed channels would fail the check that right is -0.5 times left.
        in[0] = 1.0f;
        in[1] = -0.5f;
        PhaserProcess p;
        p.delay = c.delay;
        p.gain = c.gain;
        LSoundSource out;
        p.CreateStream(out, LSoundSource(new TestBufferSource(8000, 2, in)));
        ASSERT_EQ(out->GetStatus(), kStreamOk);
        std::vector<float> got(in.size());
        out->Read(got.data(), 400);
        // 400 frames reach far beyond the echo. If the delay fed back into itself, the 10 ms case
        // would show a second echo at frame 160, where 0 is expected.
        for (size_t f = 0; f < 400; ++f) {
            const float left = f == 0 ? 1.0f : f == c.at ? c.echo : 0.0f;
            ASSERT_NEAR(got[2 * f], left, 1e-6) << c.delay << " frame " << f;
            ASSERT_NEAR(got[2 * f + 1], -0.5f * left, 1e-6) << c.delay << " frame " << f;
        }
    }
}

using PhaserFiles = EffectFiles;

TEST_F(PhaserFiles, ChunksPlainRunsAndOlderChains)
{
    PhaserProcess p;
    p.delay = 3;
    p.gain = 60;
    Write("w", [&](LSDFWriter& w) { p.WriteSettings(w); });
    // The whole file is compared, which fixes the order of the chunks (header, delay, gain) and
    // their sizes as well as the values.
    EXPECT_EQ(Bytes("w"), sdf::File(sdf::Header() + sdf::UInt32(8193, 3) + sdf::UInt32(8194, 60)));

    // Gain comes before delay here, with the unknown chunk 8300 between them. The reader has to go
    // by chunk id and pass over what it does not know.
    Put("r", sdf::File(sdf::Container(4096, sdf::Header(1, 9) + sdf::UInt32(8194, 40) + sdf::Raw(8300, "x") +
                                                sdf::UInt32(8193, 8))));
    PhaserProcess back;
    // ReadSettings gets the container chunk the iterator stands on. The positional reader further
    // down gets the iterator itself, because its chunks lie side by side without a container.
    Read("r", [&](LSDFReader& r, LSDFChunkIterator& it) { back.ReadSettings(r, it.Current()); });
    EXPECT_EQ(back.delay, 8u);
    EXPECT_EQ(back.gain, 40u);
    EXPECT_EQ(back.bypass, 1);
    EXPECT_EQ(back.value, 9u);

    // The plain run: delay, then gain; what cannot be read falls back.
    struct Case
    {
        // A chunk shorter than four bytes cannot give a value. A one-byte gain after delay 6
        // therefore yields gain 6, while a two-byte delay yields 0 and the gain of 30 behind it is
        // still read.
        const char* what;
        std::string chunks;
        uint32_t delay, gain;
    } cases[] = {
        {"both", sdf::UInt32(1, 4) + sdf::UInt32(2, 70), 4, 70},
        {"short gain takes the delay", sdf::UInt32(1, 6) + sdf::Raw(2, "\x01"), 6, 6},
        {"no gain chunk takes the delay", sdf::UInt32(1, 7), 7, 7},
        {"short delay is 0", sdf::Raw(1, "ab") + sdf::UInt32(2, 30), 0, 30},
    };
    for (const Case& c : cases) {
        Put("p", sdf::File(c.chunks));
        // A new object for each row keeps a value read in one case from passing for the fallback
        // of the next.
        PhaserProcess q;
        Read("p", [&](LSDFReader& r, LSDFChunkIterator& it) { q.ReadSettingsPositional(r, it); });
        EXPECT_EQ(q.delay, c.delay) << c.what;
        EXPECT_EQ(q.gain, c.gain) << c.what;
    }

    // A chain written while 27 was kept as an unknown entry.
    Put("chain.ecf", sdf::File(sdf::Entry(27, sdf::Header(0, 5) + sdf::UInt32(8193, 7) + sdf::UInt32(8194, 50))));
    KRSoundProcessMulti chain;
    Read("chain.ecf", [&](LSDFReader& r, LSDFChunkIterator& it) { chain.ReadProcesses(r, it); });
    ASSERT_EQ(chain.Count(), 1u);
    // The cast proves that the entry became a real Phaser and not a placeholder. The chain still
    // owns the object.
    auto* phaser = dynamic_cast<PhaserProcess*>(chain.First());
    ASSERT_NE(phaser, nullptr);
    EXPECT_EQ(phaser->delay, 7u);
    EXPECT_EQ(phaser->gain, 50u);
    EXPECT_EQ(phaser->value, 5u);
    EXPECT_EQ(phaser->FindMatchingPreset(), 2);
}

// An Audio Unit entry as a macOS build writes it: the header, the component
// description, its state as a property list, the preset number and name.
TEST_F(PhaserFiles, AudioUnitEntrySavesBackIdentical)
{
    std::string description = sdf::U32(0x61756678) + sdf::U32(0x64656C79) + sdf::U32(0x6170706C) +
                              sdf::U32(2) + sdf::U32(0);
    // The integer in the list is 0x61756678 in decimal, the same number as the first word of the
    // description.
    const std::string plist = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>"
                              "<key>type</key><integer>1635083896</integer></dict></plist>\n";
    // The name is built with an explicit length of 10, because a string made from the literal
    // alone would stop before its closing zero byte and change the chunk.
    const std::string au = sdf::Header(1, 0x01020304) + sdf::Raw(8196, description) + sdf::Raw(8197, plist) +
                           sdf::UInt32(8198, 3) + sdf::Chunk(8199, 6, std::string("Long Hall\0", 10));
    // The Audio Unit entry stands between two entries of other types, so a wrong length on reading
    // or writing it would also upset the Phaser behind it.
    const std::string file = sdf::File(sdf::Entry(1, sdf::Header() + sdf::Float(8193, 0.5f)) +
                                       sdf::Entry(32766, au) + sdf::Entry(27, sdf::Header() +
                                       sdf::UInt32(8193, 3) + sdf::UInt32(8194, 100)));
    Put("chain.ecf", file);
    KRSoundProcessMulti chain;
    Read("chain.ecf", [&](LSDFReader& r, LSDFChunkIterator& it) { chain.ReadProcesses(r, it); });
    ASSERT_EQ(chain.Count(), 3u);
    // The entry is kept and counted in the chain although it cannot process sound; dropping it
    // would lose it on the next save.
    EXPECT_FALSE(chain.First()->next->IsUsable());
    Write("again.ecf", [&](LSDFWriter& w) { chain.WriteProcesses(w); });
    const std::string cmp = "cmp -s '" + Path("chain.ecf") + "' '" + Path("again.ecf") + "'";
    EXPECT_EQ(std::system(cmp.c_str()), 0) << Bytes("again.ecf").size() << " vs " << file.size();
}

TEST(SeparateChannelsAmplify, DescriptionsAreSingleDecibelBytes)
{
    ChannelGainProcess p;
    char name[80];
    p.GetName(name, sizeof name);
    EXPECT_STREQ(name, "Amplify Advanced (Separate Channels)");
    struct Case
    {
        float gain;
        // The value is 20 times log10 of the gain, cut to a signed byte: 0.5 gives -6.02, so -6,
        // which is 250 unsigned. Zero, negative and tiny gains end at 129 (-127 signed), and 1e7,
        // which is 140 dB, stops at 127.
        int dB; // as the byte's unsigned value
    } cases[] = {{1.0f, 0}, {0.5f, 256 - 6}, {0.0f, 129}, {-1.0f, 129}, {1e-7f, 129}, {3.981072f, 12},
                 {1e7f, 127}};
    for (const Case& c : cases) {
        p.gains[1] = c.gain;
        LSoundProcessParamInfo info;
        p.GetParamInfo(1, info);
        EXPECT_EQ(info.kind, LSoundProcessParamInfo::kDecibel);
        EXPECT_EQ(info.size, 1u);
        // The range in the description does not bound the current value: 129 and 127 in the table
        // both lie outside -40 to 12.
        EXPECT_EQ(info.minimum.As<int8_t>(), -40);
        EXPECT_EQ(info.maximum.As<int8_t>(), 12);
        EXPECT_STREQ(info.unit, "dB");
        EXPECT_EQ(info.current.As<uint8_t>(), c.dB) << c.gain;
    }
    // A dB byte sets the gain; 129 is silence.
    const uint8_t silence = 129;
    p.SetParam(0, &silence);
    // Taken as plain decibels, -127 would leave a gain of about 4.5e-7, so the exact comparison
    // with 0 shows that this byte is a case of its own.
    EXPECT_EQ(p.gains[0], 0.0f);
    const int8_t six = -6;
    p.SetParam(1, &six);
    // -6 dB is 10^(-6/20) = 0.501187.
    EXPECT_NEAR(p.gains[1], 0.501187f, 1e-5);
    p.SetParam(2, &six); // two channels in use
    EXPECT_EQ(p.gains[2], 1.0f);
}

TEST(SeparateChannelsAmplify, ChannelNames)
{
    struct Case
    {
        // The name depends on the channel count as well as the index: index 0 is "Left Gain" with
        // one or two channels but "FL Gain" with three. Index 8 of 10 gets a numbered name,
        // counted from 1.
        uint8_t count;
        int32_t index;
        const char* name;
    } cases[] = {
        {2, 0, "Left Gain"},    {2, 1, "Right Gain"}, {1, 0, "Left Gain"},    {3, 0, "FL Gain"},
        {6, 1, "FR Gain"},      {6, 2, "Center Gain"}, {6, 3, "LFE Gain"},    {6, 4, "RL Gain "},
        {6, 5, "RR Gain "},     {8, 6, "SL Gain"},    {8, 7, "SR Gain"},      {10, 8, "Channle 9 Gain Percentage"},
        {200, 199, "Channle 200 Gain Percentage"},
    };
    for (const Case& c : cases) {
        ChannelGainProcess p;
        p.channelCount = c.count;
        EXPECT_EQ(p.GetParamCount(), c.count);
        LSoundProcessParamInfo info;
        p.GetParamInfo(c.index, info);
        // The count is cast because a uint8_t would be printed as a character.
        EXPECT_STREQ(info.name, c.name) << int(c.count) << " " << c.index;
    }
    ChannelGainProcess p;
    LSoundProcessParamInfo info;
    p.GetParamInfo(2, info); // beyond the channels in use: untouched
    EXPECT_STREQ(info.name, "");
}

} // namespace
