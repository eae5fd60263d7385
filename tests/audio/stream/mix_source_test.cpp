/*
 * Checks LMixSource and the stream made by CreateSequenceSource by feeding them constant signals,
 * so a sample's value tells which input or gap it came from. The mix tests add inputs first and
 * then read, since length and output follow from what was added. The sequence tests hand over the
 * whole item list at creation, then read, seek and compare positions in frames at the sequence's
 * own rate. Boundaries are tested on the last frame before and the first frame after.
 */
#include "audio/stream/mix_source.h"

#include "tests/audio/stream/test_sources.h"

#include <gtest/gtest.h>

namespace {

// Returns a plain pointer so that a test can wrap it in an LSoundSource and still reach fields
// such as max_request and growing. The length is in frames, the buffer in samples: 10 stereo
// frames need 20 values.
TestBufferSource* Constant(int32_t rate, uint8_t channels, LSoundTime frames, float value)
{
    return new TestBufferSource(rate, channels,
                                std::vector<float>(static_cast<size_t>(frames) * channels, value));
}

} // namespace

TEST(MixSourceStream, LongestInputSetsLengthAndShorterOneStops)
{
    LMixSource mix(44100, 1);
    ASSERT_TRUE(mix.AddInput(LSoundSource(Constant(44100, 1, 44100, 0.25f))));
    ASSERT_TRUE(mix.AddInput(LSoundSource(Constant(44100, 1, 3 * 44100, 0.5f))));
    EXPECT_FALSE(mix.AddInput(LSoundSource(Constant(44100, 1, 10, 1.0f)))); // capacity 2
    EXPECT_EQ(mix.GetLength(), 3 * 44100);
    // Pieces of 5000 frames do not divide 44100, so the shorter input ends inside a read. Up to
    // frame 44099 the inputs add up to 0.25 + 0.5 = 0.75, after it 0.5 remains.
    const std::vector<float> all = ReadAll(mix, 3 * 44100, 5000);
    EXPECT_FLOAT_EQ(all[0], 0.75f);
    EXPECT_FLOAT_EQ(all[44099], 0.75f);
    EXPECT_FLOAT_EQ(all[44100], 0.5f);
    EXPECT_FLOAT_EQ(all[3 * 44100 - 1], 0.5f);
    // Only 100 frames of the shorter input are left from here, so two[99] is frame 44099 and
    // two[100] is frame 44100. The seek has to move both inputs for this to hold.
    mix.Seek(44000);
    std::vector<float> two(200);
    mix.Read(two.data(), 200);
    EXPECT_FLOAT_EQ(two[99], 0.75f);
    EXPECT_FLOAT_EQ(two[100], 0.5f);
    EXPECT_EQ(mix.GetPosition(), 44200);
}

TEST(MixSourceStream, InputsAreReadInPiecesOfOneBlockOfSamples)
{
    struct Case
    {
        uint8_t channels;
        LSoundTime piece;
    };
    // The piece is 8192 samples divided by the channels and rounded down: 8192 / 6 = 1365 frames.
    // With 2 or 6 channels the read of 8192 frames therefore takes several pieces, and out.back()
    // shows that the last one arrived too.
    for (const Case& c : {Case{1, 8192}, Case{2, 4096}, Case{6, 1365}}) {
        LMixSource mix(44100, c.channels);
        auto* input = Constant(44100, c.channels, 20000, 0.1f);
        mix.AddInput(LSoundSource(input));
        std::vector<float> out(8192 * c.channels);
        mix.Read(out.data(), 8192);
        EXPECT_EQ(input->max_request, c.piece) << int(c.channels);
        EXPECT_FLOAT_EQ(out.back(), 0.1f);
    }
}

TEST(MixSourceStream, InputsAreConvertedToTheMixFormat)
{
    LMixSource mix(44100, 2);
    // One second at 22050 Hz counts as 44100 frames of the mix. The value is checked at frame
    // 10000, clear of the start, and with a tolerance because resampling keeps a constant only
    // approximately.
    mix.AddInput(LSoundSource(Constant(22050, 1, 22050, 0.5f)));
    EXPECT_EQ(mix.GetLength(), 44100);
    std::vector<float> out(2 * 1000);
    mix.Seek(10000);
    mix.Read(out.data(), 1000);
    EXPECT_NEAR(out[0], 0.5f, 0.01f);
    EXPECT_NEAR(out[1], 0.5f, 0.01f);
}

TEST(MixSourceStream, InvalidFormatReportsStatus3)
{
    LMixSource mix(0, 0);
    EXPECT_EQ(mix.GetStatus(), kStreamBadFormat);
    EXPECT_EQ(mix.GetRate(), 44100);
    EXPECT_EQ(mix.GetChannels(), 1);
}

// --- sequence ---

namespace {

// Gives frames 0 to 88199 at 0.25, then 500 ms or 22050 frames of silence, then 0.5 from frame
// 110250 to 198449. The middle item has no stream, so its duration_ms alone sets its length.
std::vector<LSequenceItem> TwoSecondsGapTwoSeconds()
{
    std::vector<LSequenceItem> items(3);
    items[0].stream = LSoundSource(Constant(44100, 1, 2 * 44100, 0.25f));
    items[1].duration_ms = 500;
    items[2].stream = LSoundSource(Constant(44100, 1, 2 * 44100, 0.5f));
    return items;
}

} // namespace

TEST(SequenceSourceStream, PlaysItemsAndSilenceForAnUnusableOne)
{
    LSoundSource seq;
    CreateSequenceSource(seq, TwoSecondsGapTwoSeconds());
    ASSERT_EQ(seq->GetStatus(), kStreamOk);
    EXPECT_EQ(seq->GetRate(), 44100);
    EXPECT_EQ(seq->GetLength(), 4 * 44100 + 22050); // 4.5 s, reported ahead
    const std::vector<float> all = ReadAll(*seq, 4 * 44100 + 22050 + 100, 3000);
    EXPECT_EQ(all[2 * 44100 - 1], 0.25f);
    EXPECT_EQ(all[2 * 44100], 0.0f);
    EXPECT_EQ(all[2 * 44100 + 22049], 0.0f);
    EXPECT_EQ(all[2 * 44100 + 22050], 0.5f);
    EXPECT_EQ(all[4 * 44100 + 22049], 0.5f);
    EXPECT_EQ(all[4 * 44100 + 22050], 0.0f); // silence after the end
    EXPECT_EQ(seq->GetPosition(), 4 * 44100 + 22050 + 100);
}

TEST(SequenceSourceStream, ItemOfAnotherRateCountsInTheSequenceRate)
{
    std::vector<LSequenceItem> items(2);
    items[0].stream = LSoundSource(Constant(44100, 1, 1000, 0.1f));
    items[1].stream = LSoundSource(Constant(22050, 1, 22050, 0.5f));
    LSoundSource seq;
    CreateSequenceSource(seq, std::move(items));
    EXPECT_EQ(seq->GetRate(), 44100);
    EXPECT_EQ(seq->GetLength(), 1000 + 44100); // before it is reached
    std::vector<float> out(1500);
    // Crosses from the first item into the second at frame 1000. out[1400] lies 400 frames into
    // the resampled item, past the filter's settling at its start.
    seq->Read(out.data(), 1500);
    EXPECT_EQ(seq->GetLength(), 1000 + 44100); // and after
    EXPECT_NEAR(out[1400], 0.5f, 0.01f);
}

TEST(SequenceSourceStream, SeekIntoSilenceAndPastTheEnd)
{
    LSoundSource seq;
    CreateSequenceSource(seq, TwoSecondsGapTwoSeconds());
    // Of the 22050 silent frames 2050 are left here, so the third item begins at out[2050]. The
    // buffer starts out at 9.0 to expose silence that was not written.
    seq->Seek(2 * 44100 + 20000);
    std::vector<float> out(3000, 9.0f);
    seq->Read(out.data(), 3000);
    EXPECT_EQ(out[2049], 0.0f);
    EXPECT_EQ(out[2050], 0.5f);
    EXPECT_EQ(seq->GetPosition(), 2 * 44100 + 23000);

    seq->Seek(10 * 44100);
    std::fill(out.begin(), out.end(), 9.0f);
    seq->Read(out.data(), 3000);
    for (float x : out)
        ASSERT_EQ(x, 0.0f);
    EXPECT_EQ(seq->GetPosition(), 10 * 44100 + 3000);
}

TEST(SequenceSourceStream, ReadingOrSeekingPastTheEndKeepsTheLength)
{
    const LSoundTime total = 4 * 44100 + 22050; // 2 s, 500 ms, 2 s
    LSoundSource seq;
    CreateSequenceSource(seq, TwoSecondsGapTwoSeconds());
    std::vector<float> out(8192);
    LSoundTime read = 0;
    while (read < 3 * total) { // a reader that reads on ahead, as a look-ahead limiter does
        seq->Read(out.data(), 8192);
        read += 8192;
        ASSERT_EQ(seq->GetLength(), total) << read;
    }
    EXPECT_EQ(seq->GetPosition(), read);

    // Covers the end itself, one frame past it and a point far beyond; in each case the position
    // moves on by the frames read while the length stays.
    for (LSoundTime p : {total, total + 1, 10 * total}) {
        seq->Seek(p);
        EXPECT_EQ(seq->GetLength(), total) << p;
        seq->Read(out.data(), 100);
        EXPECT_EQ(seq->GetLength(), total) << p;
        EXPECT_EQ(seq->GetPosition(), p + 100);
    }
    seq->Seek(total - 100); // back inside: the last 100 frames are still there
    seq->Read(out.data(), 200);
    EXPECT_EQ(out[99], 0.5f);
    EXPECT_EQ(out[100], 0.0f);
    EXPECT_EQ(seq->GetLength(), total);
}

TEST(SequenceSourceStream, NegativeSeekDeliversLeadingSilenceOnce)
{
    LSoundSource seq;
    CreateSequenceSource(seq, TwoSecondsGapTwoSeconds());
    // A resampler seeks its input to a negative frame to fill its window, so a sequence has to
    // accept this. 32 silent frames and 68 of the first item bring the position to 68.
    seq->Seek(-32);
    std::vector<float> out(100, 9.0f);
    seq->Read(out.data(), 100);
    for (int i = 0; i < 32; ++i)
        ASSERT_EQ(out[i], 0.0f) << i;
    for (int i = 32; i < 100; ++i)
        ASSERT_EQ(out[i], 0.25f) << i; // the first item starts right after, not 32 frames later
    EXPECT_EQ(seq->GetPosition(), 68);
}

TEST(SequenceSourceStream, FormatFromUsableItemsAndGrowth)
{
    std::vector<LSequenceItem> items(3);
    items[0].stream = LSoundSource(Constant(22050, 1, 100, 0.1f));
    // This item supplies both the highest rate and the channel count, and one growing item makes
    // the whole sequence growing. The failed third item adds no format.
    auto* growing = Constant(48000, 2, 100, 0.2f);
    growing->growing = true;
    items[1].stream = LSoundSource(growing);
    items[2].stream = LSoundSource(new LNullSoundSource(kStreamCannotOpen));
    items[2].duration_ms = 1000;
    LSoundSource seq;
    CreateSequenceSource(seq, std::move(items));
    EXPECT_EQ(seq->GetRate(), 48000);
    EXPECT_EQ(seq->GetChannels(), 2);
    EXPECT_TRUE(seq->IsGrowing());

    LSoundSource none;
    std::vector<LSequenceItem> empty(1);
    // With no usable stream the sequence falls back to 8000 Hz, where 250 ms are 8000 * 250 / 1000
    // = 2000 frames.
    empty[0].duration_ms = 250;
    CreateSequenceSource(none, std::move(empty));
    EXPECT_EQ(none->GetRate(), 8000);
    EXPECT_EQ(none->GetLength(), 2000);
    EXPECT_FALSE(none->IsGrowing());
}
