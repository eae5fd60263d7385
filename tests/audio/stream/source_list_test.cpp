// Source lists joined into sequences (format, silence items, peak bound) and
// one channel taken out of a multichannel stream.

#include "audio/stream/mix_source.h"
#include "audio/stream/surround.h"
#include "test_sources.h"

#include <gtest/gtest.h>

namespace {

// Builds a source whose interleaved samples all hold one value, so the buffer needs frames x
// channels entries. The peak bound is stated separately from the samples and need not match them:
// a source of 0.5 samples can claim 2.0.
LSoundSource Source(int32_t rate, uint8_t channels, LSoundTime frames, float value, float peak = 0.5f)
{
    return LSoundSource(
        new TestBufferSource(rate, channels, std::vector<float>(size_t(frames) * channels, value), peak));
}

TEST(SourceList, SequenceFormatLengthAndPeakFromTheValidSources)
{
    // Its rate and channel count are higher than those of the other sources, so if a failed source
    // still counted towards the format, the 8000 Hz mono case would show it. It has to fail before
    // the table below takes its copy.
    LSoundSource failed = Source(96000, 6, 100, 1.0f);
    static_cast<TestBufferSource&>(*failed).FailWith(kStreamCannotOpen);
    struct Case
    {
        const char* what;
        std::vector<LSoundSource> sources;
        std::vector<int64_t> silences; // ms of an unusable item after the sources
        int32_t rate;
        uint8_t channels;
        // Counted in frames at the sequence's own rate, not the sources'. In the first case 500
        // frames at 22050 Hz become 1000 at 44100 Hz, which with the other 1000 gives 2000.
        // Silence converts the same way: 600 ms x 44100 / 1000 = 26460 frames, and 250 ms at 8000
        // Hz is 2000.
        LSoundTime length;
        float peak;
    } cases[] = {
        {"highest rate and channel count",
         {Source(44100, 2, 1000, 0.5f), Source(22050, 1, 500, 0.5f)},
         {},
         44100,
         2,
         2000,
         kPeakBoundPcm},
        {"600 ms of silence after a source",
         {Source(44100, 1, 4410, 0.5f)},
         {600},
         44100,
         1,
         4410 + 26460,
         kPeakBoundPcm},
        {"a failed source plays nothing and sets no format",
         {failed, Source(8000, 1, 80, 0.5f)},
         {},
         8000,
         1,
         80,
         kPeakBoundPcm},
        {"no valid source: silence at 8000 Hz mono", {}, {250}, 8000, 1, 2000, kPeakBoundPcm},
        {"the largest peak bound",
         {Source(44100, 1, 10, 0.5f, 2.0f), Source(44100, 1, 10, 0.5f, 0.5f)},
         {},
         44100,
         1,
         20,
         2.0f},
    };
    for (const Case& c : cases) {
        std::vector<LSequenceItem> list;
        for (const LSoundSource& s : c.sources)
            AppendSourceToList(list, s);
        // An item with an empty source handle stands for silence, and its second field gives the
        // duration.
        for (int64_t ms : c.silences)
            list.push_back(LSequenceItem{LSoundSource(), ms});
        LSoundSource seq;
        CreateSequenceSource(seq, list);
        EXPECT_EQ(seq->GetStatus(), kStreamOk) << c.what;
        EXPECT_EQ(seq->GetRate(), c.rate) << c.what;
        EXPECT_EQ(seq->GetChannels(), c.channels) << c.what;
        EXPECT_EQ(seq->GetLength(), c.length) << c.what;
        EXPECT_EQ(seq->GetPeakBound(), c.peak) << c.what;
    }

    // The source, then exactly 26460 silent frames.
    std::vector<LSequenceItem> list;
    AppendSourceToList(list, Source(44100, 1, 100, 0.5f));
    list.push_back(LSequenceItem{LSoundSource(), 600});
    LSoundSource seq;
    CreateSequenceSource(seq, list);
    // Asks for 5 frames more than the sequence holds. Those must come back as zeros too, which is
    // why the count below is 26460 + 5 = 26465.
    const std::vector<float> all = ReadAll(*seq, 100 + 26460 + 5, 4096);
    EXPECT_EQ(all[99], 0.5f);
    EXPECT_EQ(std::count(all.begin() + 100, all.end(), 0.0f), 26465);
}

TEST(SourceList, ExplicitFormatAndItsFaults)
{
    // A rate that is not positive is replaced by 44100 and a channel count of 0 by 1. The status
    // still reports the bad format, so the getters return usable numbers even on a refused
    // request.
    struct Case
    {
        int32_t rate;
        uint8_t channels;
        int32_t rate_out;
        uint8_t channels_out;
        uint8_t status;
    } cases[] = {
        {22050, 2, 22050, 2, kStreamOk},
        {0, 2, 44100, 2, kStreamBadFormat},
        {-5, 1, 44100, 1, kStreamBadFormat},
        {8000, 0, 8000, 1, kStreamBadFormat},
    };
    for (const Case& c : cases) {
        std::vector<LSequenceItem> list;
        AppendSourceToList(list, Source(44100, 1, 441, 0.5f));
        LSoundSource seq;
        CreateSequenceSource(seq, list, c.rate, c.channels);
        EXPECT_EQ(seq->GetRate(), c.rate_out) << c.rate;
        EXPECT_EQ(seq->GetChannels(), c.channels_out) << c.rate;
        EXPECT_EQ(seq->GetStatus(), c.status) << c.rate;
    }
    // The list is the sequence's own copy: the caller's list may go.
    LSoundSource seq;
    {
        std::vector<LSequenceItem> list;
        AppendSourceToList(list, Source(44100, 1, 441, 0.5f));
        CreateSequenceSource(seq, list, 22050, 1);
    }
    // 441 frames at 44100 Hz are 220.5 at 22050 Hz, and the half frame is dropped.
    EXPECT_EQ(seq->GetLength(), 220);
}

TEST(ChannelExtraction, TakesOneChannelAndRefusesOneTheInputLacks)
{
    std::vector<float> x(300 * 2);
    for (size_t i = 0; i < 300; ++i) {
        // Left runs from 0 to 299 and right from -1000 to -1299, so no value occurs twice and a
        // wrong channel or a shifted frame cannot pass.
        x[i * 2] = float(i);
        x[i * 2 + 1] = -float(i) - 1000;
    }
    LSoundSource input(new TestBufferSource(48000, 2, x));
    LChannelExtractSource right(input, 1);
    EXPECT_EQ(right.GetStatus(), kStreamOk);
    EXPECT_EQ(right.GetChannels(), 1);
    EXPECT_EQ(right.GetRate(), 48000);
    std::vector<float> out(300, 7.0f);
    right.Read(out.data(), 0);
    EXPECT_EQ(out[0], 7.0f); // 0 frames write nothing
    // The empty read must not have moved the position either: out[0] is expected to be -1000,
    // which is frame 0.
    right.Read(out.data(), 300);
    for (size_t i = 0; i < 300; i += 37)
        EXPECT_EQ(out[i], -float(i) - 1000);

    // 2 is the first index past a stereo input and 255 the largest the type can hold. The first
    // pass starts with the right channel's values still in the buffer, none of them zero, so the
    // refused stream has to write its silence.
    for (uint8_t channel : {uint8_t(2), uint8_t(255)}) {
        LChannelExtractSource none(input, channel);
        EXPECT_EQ(none.GetStatus(), kStreamBadFormat) << int(channel);
        none.Read(out.data(), 300);
        EXPECT_EQ(std::count(out.begin(), out.end(), 0.0f), 300);
    }
}

} // namespace
