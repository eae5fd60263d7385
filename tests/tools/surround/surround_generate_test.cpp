// The surround editor's answer rendered into a cache: nothing to generate,
// the refused source count, and a source fixed on one of four speakers
// landing on that channel alone of the written cache.

#include "tools/surround/surround_generate.h"

#include "audio/storage/cache_streams.h"
#include "effects/framework/dialogs/surround/surround_sound_dialog.h"
#include "tests/editor/commands/effects/operation_test_helper.h"
#include "tests/editor/filewindow/document_fixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

// Renders placed sources through GenerateSurroundToCache and reads the written sound back. Source
// and Square build the two halves of the editor's answer, sources and speakers, and the tests vary
// or leave out either one. A return of 0 covers both a rendered mix and having nothing to render,
// so the length of the output tells them apart.
class SurroundGenerate : public DocumentFixture
{
protected:
    void SetUp() override
    {
        DocumentFixture::SetUp();
        MakeTake(22050, &tone_);
    }

    // Each source gets a stream of its own over the shared tone, so reading one does not move
    // another's position.
    KRSurroundSource Source(int32_t channel, bool ticked = true)
    {
        LSoundSource stream;
        CreateCutListSource(stream, tone_);
        KRSurroundSource s = MakeSurroundSource(stream, (root_ + "/take.wav").c_str(), "take.wav");
        s.assignedChannel = channel;
        s.selected = ticked;
        return s;
    }

    // Four speakers on the corners of a square. A speaker's index in this list is also its channel
    // in the output, which the fixed-source test relies on.
    static std::vector<KRSurroundSpeaker> Square()
    {
        std::vector<KRSurroundSpeaker> speakers(4);
        const double place[4][2] = {{-0.7, 0.7}, {0.7, 0.7}, {-0.7, -0.7}, {0.7, -0.7}};
        for (int i = 0; i < 4; ++i) {
            speakers[size_t(i)].x = place[i][0];
            speakers[size_t(i)].y = place[i][1];
        }
        return speakers;
    }

    LCutListAudio tone_;
};

TEST_F(SurroundGenerate, NothingToGenerateMakesNoFile)
{
    struct Case
    {
        const char* name;
        bool speakers;
        bool ticked;
        bool sources;
    } cases[] = {
        {"no speakers", false, true, true},
        {"nothing ticked", true, false, true},
        {"no sources", true, true, false},
    };
    for (const Case& c : cases) {
        SurroundEditorResult placed;
        // Both sources get the same tick, so "nothing ticked" leaves no source to mix although two
        // are present.
        if (c.sources)
            placed.sources = {Source(-1, c.ticked), Source(1, c.ticked)};
        if (c.speakers)
            placed.speakers = Square();
        LCutListAudio out;
        // Nothing to do counts as success: the answer is 0 and the output stays without length or
        // segments.
        EXPECT_EQ(GenerateSurroundToCache(nullptr, placed, &out), 0) << c.name;
        EXPECT_EQ(out.GetLength(), 0) << c.name;
        EXPECT_EQ(out.SegmentCount(), 0u) << c.name;
    }
}

TEST_F(SurroundGenerate, MoreSourcesThanTheMixCountsAreRefused)
{
    SurroundEditorResult placed;
    placed.speakers = Square();
    // The <= is meant: it adds one source more than kMaxSurroundMixSources allows.
    for (int i = 0; i <= kMaxSurroundMixSources; ++i)
        placed.sources.push_back(Source(i % 4));
    LCutListAudio out;
    EXPECT_EQ(GenerateSurroundToCache(nullptr, placed, &out), 2);
    EXPECT_EQ(out.GetLength(), 0);
}

TEST_F(SurroundGenerate, FixedSourceFillsOnlyItsChannel)
{
    SurroundEditorResult placed;
    placed.speakers = Square();
    placed.sources = {Source(2)};
    // A source read before still starts from its beginning.
    std::vector<float> skip(1000);
    // Moves the stream 1000 frames on. The output still has to match the whole tone in length and
    // content, so rendering has to start the source over.
    placed.sources[0].stream->Read(skip.data(), 1000);
    LCutListAudio out;
    ASSERT_EQ(GenerateSurroundToCache(nullptr, placed, &out), 0);
    ASSERT_EQ(out.GetChannels(), 4);
    EXPECT_EQ(out.GetRate(), 44100);
    ASSERT_EQ(out.GetLength(), tone_.GetLength());
    const std::vector<float> mix = operationtest::Samples(out);
    const std::vector<float> mono = operationtest::Samples(tone_);
    double peak[4] = {};
    double worst = 0;
    for (size_t f = 0; f < mono.size(); ++f) {
        for (int c = 0; c < 4; ++c)
            peak[c] = std::max(peak[c], double(std::fabs(mix[f * 4 + size_t(c)])));
        // Samples are interleaved by four, so frame f of channel 2 is at f x 4 + 2; for frame 10
        // that is sample 42.
        worst = std::max(worst, double(std::fabs(mix[f * 4 + 2] - mono[f])));
    }
    // Exactly zero and not merely small: a source fixed on one speaker must not leak into the
    // others.
    EXPECT_EQ(peak[0], 0.0);
    EXPECT_EQ(peak[1], 0.0);
    EXPECT_EQ(peak[3], 0.0);
    // Shows that the channel carries real sound, so the comparison below is not one silence with
    // another.
    EXPECT_GT(peak[2], 0.5);
    // The limiter may touch the full-scale crests; the channel is the source.
    EXPECT_LT(worst, 1e-3) << "the channel carries the source itself";
}

} // namespace
