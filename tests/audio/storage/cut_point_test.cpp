/*
 * Writes small audio caches with known samples, then checks what the storage code reads or finds
 * in them: peak columns, quiet points, beats, zero crossings and the files a separation record
 * leaves. In the cache-based tests, samples go to WriteCache, the id it returns goes to
 * MakeCacheFileCutList, and the resulting list goes to the code under test. One peak record spans
 * 256 frames, so the column cases use sizes and offsets on that grid. Silence, deletions and gains
 * are applied to the list, and expected results are in list positions, not positions in the cache
 * file.
 */
#include "../analysis/analysis_cache_fixture.h"
#include "audio/storage/cache_streams.h"
#include "audio/storage/cut_point.h"
#include "audio/storage/neural_separation_io.h"
#include "audio/storage/peak_columns.h"

#include <cmath>

namespace {

// Mono frames whose record r (256 frames) peaks at levels[r].
std::vector<float> Records(const std::vector<float>& levels)
{
    std::vector<float> frames;
    for (float level : levels)
        frames.insert(frames.end(), 256, level);
    return frames;
}

class PeakColumns : public AnalysisCacheFixture
{
protected:
    // Ten records peaking at 0.05, 0.10, ... 0.50.
    void SetUp() override
    {
        // The base fixture is set up first because WriteCache, called below, is its method.
        AnalysisCacheFixture::SetUp();
        std::vector<float> levels;
        for (int r = 0; r < 10; ++r)
            levels.push_back(0.05f * (r + 1));
        id_ = WriteCache(Records(levels), 1);
        MakeCacheFileCutList(id_, &list_);
    }
    // Must use the same formula as SetUp. The comparison is between encoded 16-bit codes, so no
    // float tolerance is needed: record 3 stands for the code of 0.2.
    static uint16_t Level(int record) { return EncodePeakLevel(0.05f * (record + 1)); }

    // Reads a whole column set through one reader and returns just the positive peaks. Channels
    // are merged, so each column is a single entry and the output can advance by the number of
    // columns produced. A result shorter than the requested count means the reader stopped early.
    std::vector<uint16_t> Columns(const LCutListAudio& list, LSoundTime from, LSoundTime frames,
                                  int64_t columns, bool gains = false)
    {
        LPeakColumnReader reader;
        reader.SetList(&list);
        reader.SetApplyGains(gains);
        reader.SetMergeChannels(true);
        reader.SetRecordLimit(3); // several reads per column set
        reader.SetColumns(frames, columns);
        reader.Seek(from);
        std::vector<LPeakEntry> out(static_cast<size_t>(columns) + 1);
        LPeakEntry* at = out.data();
        // One Read may deliver only part of the columns, so the count before and after tells how
        // far to move the output pointer. The break covers a reader that makes no progress once
        // the output is full; if it stalls earlier, the loop ends only when ColumnsLeft itself
        // reaches zero.
        while (reader.ColumnsLeft() > 0) {
            const int64_t before = reader.ColumnsProduced();
            reader.Read(at);
            at += reader.ColumnsProduced() - before;
            if (reader.ColumnsProduced() == before && reader.ColumnsLeft() > 0 && at == out.data() + columns)
                break;
        }
        std::vector<uint16_t> positive;
        for (LPeakEntry* e = out.data(); e < at; ++e)
            positive.push_back(e->positive);
        return positive;
    }

    // Kept beside the list so that a test can reach the cache's files on disk through PathOf.
    uint16_t id_ = 0;
    LCutListAudio list_;
};

struct ColumnCase
{
    int64_t columns;
    std::vector<int> records; // the record whose level each column shows
};

TEST_F(PeakColumns, EachColumnIsTheMaximumOfTheRecordsCoveringIt)
{
    // Levels rise with the record number, so each column shows the last record it touches. With 3
    // columns over 2560 frames a column is about 853 frames, or 3.33 records: the first covers
    // records 0 to 3, the second 3 to 6 and the third 6 to 9.
    const ColumnCase cases[] = {
        {10, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}},
        {5, {1, 3, 5, 7, 9}},
        {3, {3, 6, 9}}, // records 3 and 6 straddle two columns and count in both
        {1, {9}},
    };
    for (const ColumnCase& c : cases) {
        std::vector<uint16_t> expected;
        for (int r : c.records)
            expected.push_back(Level(r));
        EXPECT_EQ(Columns(list_, 0, 2560, c.columns), expected) << c.columns << " columns";
    }
}

TEST_F(PeakColumns, SilenceGainsSeekAndSecondSegments)
{
    LCutListAudio edited = list_;
    // Both numbers are whole records, 4 x 256 and 2 x 256, so the later records stay aligned with
    // the 256-frame columns and no column mixes silence with sound.
    edited.InsertSilence(1024, 512); // records 0-3, 2 silent, records 4-9
    EXPECT_EQ(Columns(edited, 0, 3072, 12),
              (std::vector<uint16_t>{Level(0), Level(1), Level(2), Level(3), 0, 0, Level(4), Level(5),
                                     Level(6), Level(7), Level(8), Level(9)}));
    // From the middle of the silence on.
    EXPECT_EQ(Columns(edited, 1280, 1792, 7),
              (std::vector<uint16_t>{0, Level(4), Level(5), Level(6), Level(7), Level(8), Level(9)}));

    LCutListAudio loud = list_;
    loud.ScaleGain(2.0f);
    // Starts from the stored code, not from the original level, so the rounding of the first
    // encoding is part of the expected value. The last check shows that the list's gain stays out
    // of the columns unless the reader is told to apply it.
    auto doubled = [](uint16_t v) { return EncodePeakLevel(DecodePeakLevel(v) * 2.0f); };
    EXPECT_EQ(Columns(loud, 0, 512, 2, true), (std::vector<uint16_t>{doubled(Level(0)), doubled(Level(1))}));
    EXPECT_EQ(Columns(loud, 0, 512, 2, false), (std::vector<uint16_t>{Level(0), Level(1)}));
}

TEST_F(PeakColumns, StereoEntriesAndMergedChannels)
{
    std::vector<float> frames(512 * 2, 0.0f);
    for (int f = 0; f < 512; ++f) {
        // Each channel has one sign per record: the first channel is 0.3 then -0.6, the second
        // -0.4 then 0.2. Any mix-up of channel, column or sign therefore yields a different code.
        frames[f * 2] = f < 256 ? 0.3f : -0.6f;
        frames[f * 2 + 1] = f < 256 ? -0.4f : 0.2f;
    }
    LCutListAudio stereo;
    MakeCacheFileCutList(WriteCache(frames, 2), &stereo);
    LPeakColumnReader reader;
    reader.SetList(&stereo);
    reader.SetColumns(512, 2);
    reader.Seek(0);
    ASSERT_EQ(reader.EntriesPerColumn(), 2);
    LPeakEntry out[4];
    reader.Read(out);
    ASSERT_EQ(reader.ColumnsProduced(), 2);
    // Entries are interleaved by channel within a column: 0 and 1 are the two channels of the
    // first column, 2 and 3 those of the second. The negative field holds a magnitude, so -0.4 is
    // stored as the code of 0.4.
    EXPECT_EQ(out[0].positive, EncodePeakLevel(0.3f));
    EXPECT_EQ(out[1].negative, EncodePeakLevel(0.4f));
    EXPECT_EQ(out[2].negative, EncodePeakLevel(0.6f));
    EXPECT_EQ(out[3].positive, EncodePeakLevel(0.2f));
    // The same reader is set up again with one column over both records. Merging takes the larger
    // value of each sign separately: 0.3 over 0.2 for positive, 0.6 over 0.4 for negative.
    reader.SetMergeChannels(true);
    reader.SetColumns(512, 1);
    reader.Seek(0);
    reader.Read(out);
    EXPECT_EQ(out[0].positive, EncodePeakLevel(0.3f));
    EXPECT_EQ(out[0].negative, EncodePeakLevel(0.6f));
}

TEST_F(PeakColumns, MissingPeakFileEndsTheReadEarly)
{
    ASSERT_EQ(unlink(PathOf(id_, ".grf").c_str()), 0);
    // The list still has its full length, so the empty result comes from the reader giving up
    // without its peak file. Columns returns here only because ColumnsLeft drops to zero although
    // nothing was produced.
    EXPECT_TRUE(Columns(list_, 0, 2560, 10).empty());
}

TEST_F(PeakColumns, FewerFramesThanColumnsGiveOneColumnPerRecord)
{
    // 5000 columns are asked for 2560 frames. The reader yields 10, one for each 256-frame record,
    // and does not repeat records to fill the request.
    EXPECT_EQ(Columns(list_, 0, 2560, 5000).size(), 10u);
}

class CutPoints : public AnalysisCacheFixture
{
};

TEST_F(CutPoints, QuietPointFindsTheStrongestOrNearestValley)
{
    // Two valleys: 0.1 at record 4, followed by three rising records, and 0.6 at record 8,
    // followed by one. A quiet point is reported where the rise begins, so the candidates are
    // records 5 and 9, frames 1280 and 2304.
    const std::vector<float> levels = {0.8f, 0.6f, 0.4f, 0.2f, 0.1f, 0.3f, 0.5f, 0.7f, 0.6f, 0.65f};
    LCutListAudio list;
    MakeCacheFileCutList(WriteCache(Records(levels), 1), &list);
    LSoundTime out = -1;
    ASSERT_TRUE(FindQuietPoint(list, 300, 0, 2560, false, &out));
    EXPECT_EQ(out, 5 * 256); // the valley whose rise lasts longest
    // The fifth argument switches from the strongest valley to the nearest. From 2310 the rise at
    // 2304 is 6 frames away and the one at 1280 is 1030 away.
    ASSERT_TRUE(FindQuietPoint(list, 2310, 0, 2560, true, &out));
    EXPECT_EQ(out, 9 * 256); // the one closest to the position
    // Searched from 512 on, positions count from there.
    ASSERT_TRUE(FindQuietPoint(list, 600, 512, 2560, false, &out));
    EXPECT_EQ(out, 512 + 3 * 256);
    // A window that starts inside a record: the rise at record 5 (1280),
    // inside the window, not counted from the window's start (which would
    // put it at 1468, past the window's end).
    ASSERT_TRUE(FindQuietPoint(list, 1000, 700, 1300, false, &out));
    EXPECT_EQ(out, 5 * 256);

    struct Edge
    {
        LSoundTime p, low, high;
        bool result;
        LSoundTime out;
    };
    // At or before 0 and at or past the end, the call succeeds with that end of the list, even
    // when the end lies outside the window, as 2560 does for 0 to 100. A position inside the list
    // but outside the window fails and comes back unchanged.
    const Edge edges[] = {{0, 0, 2560, true, 0},        {-5, 0, 2560, true, 0},
                          {2560, 0, 100, true, 2560},   {3000, 0, 100, true, 2560},
                          {500, 600, 2560, false, 500}, {500, 0, 400, false, 500}};
    for (const Edge& e : edges) {
        EXPECT_EQ(FindQuietPoint(list, e.p, e.low, e.high, false, &out), e.result) << e.p;
        EXPECT_EQ(out, e.out) << e.p;
    }
}

TEST_F(CutPoints, QuietPointOfFlatOrMissingDataFails)
{
    LCutListAudio flat;
    // Equal levels hold no rise, so no record qualifies as the end of a valley. The silent list
    // below fails in the same way, though its positions are all in range.
    MakeCacheFileCutList(WriteCache(Records({0.3f, 0.3f, 0.3f, 0.3f}), 1), &flat);
    LSoundTime out;
    EXPECT_FALSE(FindQuietPoint(flat, 300, 0, 1024, false, &out));
    LCutListAudio silence;
    silence.InsertSilence(0, 5000);
    EXPECT_FALSE(FindQuietPoint(silence, 300, 0, 5000, false, &out));
}

TEST_F(CutPoints, NearestBeat)
{
    LCutListAudio list;
    // Silence is enough here, as the cases need only a list with a length: it gives the end that
    // position 12000 is pulled back to.
    list.InsertSilence(0, 10000);
    const std::vector<LSoundTime> beats = {1000, 2000, 3000};
    struct Case
    {
        LSoundTime p, low, high;
        std::vector<LSoundTime> beats;
        bool result;
        LSoundTime out;
    };
    // A failed search writes the position itself to the output, so a caller can use the output
    // without checking the result. Beats count only when the position is in range too: 1600 with a
    // window from 1800 fails although beat 2000 lies inside it.
    const Case cases[] = {
        {1400, 0, 10000, beats, true, 1000},     {1500, 0, 10000, beats, true, 1000}, // ties: the first
        {1600, 0, 10000, beats, true, 2000},     {1600, 1800, 10000, beats, false, 1600},
        {1600, 0, 1500, beats, false, 1600},     {1600, 0, 10000, {}, false, 1600},
        {0, 0, 10000, beats, true, 0},           {12000, 0, 10000, beats, true, 10000},
        {1600, 1700, 10000, beats, false, 1600}, // position outside [low, high]
    };
    for (const Case& c : cases) {
        LSoundTime out = -1;
        EXPECT_EQ(SnapToNearestBeat(list, c.p, c.low, c.high, c.beats, &out), c.result) << c.p;
        EXPECT_EQ(out, c.out) << c.p;
    }
}

TEST_F(CutPoints, BeatWalkByDirectionAndTieRule)
{
    const std::vector<LSoundTime> beats = {1000, 2000, 3000};
    struct Case
    {
        uint32_t direction;
        LSoundTime anchor, end;
        LBeatTie tie;
        std::vector<LSoundTime> beats;
        LSoundTime out;
    };
    const Case cases[] = {
        {0, 1500, 10000, LBeatTie::kLater, beats, 2000},   // a tie: the later beat
        {0, 1500, 10000, LBeatTie::kEarlier, beats, 1000}, // or the earlier one
        {0, 1600, 10000, LBeatTie::kLater, beats, 2000},   {0, 1400, 10000, LBeatTie::kLater, beats, 1000},
        {0, 2000, 10000, LBeatTie::kLater, beats, 2000}, // on a beat
        {0, 1600, 1900, LBeatTie::kLater, beats, 1000},  // beats past the end are passed over
        {2, 2500, 10000, LBeatTie::kLater, beats, 2000}, // backward: the last beat before
        {2, 900, 10000, LBeatTie::kLater, beats, 900},   // none before
        {1, 2100, 10000, LBeatTie::kLater, beats, 3000}, // forward: the first beat after
        {1, 2100, 2900, LBeatTie::kLater, beats, 2100},  // none before the end
        {1, 500, 10000, LBeatTie::kLater, beats, 1000},    {0, 1600, 10000, LBeatTie::kLater, {}, 1600},
        {7, 3500, 10000, LBeatTie::kLater, beats, 3000}, // another value: nearest
    };
    for (const Case& c : cases) {
        LSoundTime low = -1, high = -1;
        // The direction is first turned into a low and a high bound around the anchor, and the
        // beat is then chosen within them. When no beat fits, the anchor comes back, as 900 does
        // when searching backward from 900.
        BeatSearchRange(c.direction, c.anchor, c.end, &low, &high);
        EXPECT_EQ(FindBeatNear(c.beats, c.anchor, low, high, c.tie), c.out) << c.direction << " " << c.anchor;
    }
}

// A 100 Hz sine at 44100 Hz: upward zero crossings every 441 frames.
std::vector<float> Sine(size_t frames, float amplitude)
{
    std::vector<float> v(frames);
    for (size_t i = 0; i < frames; ++i)
        v[i] = amplitude *
               static_cast<float>(std::sin(2.0 * M_PI * 100.0 * (static_cast<double>(i) + 0.5) / 44100.0));
    return v;
}

bool IsUpwardCrossing(const std::vector<float>& v, LSoundTime f)
{
    // The range tests come first because they guard the reads of v[f - 1] and v[f].
    return f > 0 && f < static_cast<LSoundTime>(v.size()) && v[f - 1] <= 0.0f && v[f] > 0.0f;
}

TEST_F(CutPoints, SnapToCutPointPrefersBoundariesThenZeroCrossings)
{
    const std::vector<float> wave = Sine(8820, 0.5f);
    LCutListAudio list;
    MakeCacheFileCutList(WriteCache(wave, 1), &list);
    LSoundSource stream;
    CreateCutListSource(stream, list);
    LSoundTime out = -1;
    EXPECT_EQ(SnapToCutPoint(list, stream.Get(), 5000, 4000, 4003, {}, &out), 5000); // too narrow a range
    EXPECT_EQ(SnapToCutPoint(list, stream.Get(), 0, 0, 8820, {}, &out), 0);
    // Without a stream the answer is 0, not the requested 5000, unlike the too narrow range above,
    // which hands the position back.
    EXPECT_EQ(SnapToCutPoint(list, nullptr, 5000, 0, 8820, {}, &out), 0);
    // A position past the end is pulled back to the length, 8820, even though the range reaches
    // further.
    EXPECT_EQ(SnapToCutPoint(list, stream.Get(), 9000, 0, 9820, {}, &out), 8820);

    // No boundary and no beat: a zero crossing in range.
    const LSoundTime plain = SnapToCutPoint(list, stream.Get(), 5000, 3000, 7000, {}, &out);
    EXPECT_EQ(plain, out);
    EXPECT_TRUE(IsUpwardCrossing(wave, plain)) << plain;
    EXPECT_GE(plain, 3000);
    EXPECT_LE(plain, 7000);

    // A beat: the crossing lies at or before it.
    const LSoundTime beat = SnapToCutPoint(list, stream.Get(), 5000, 3000, 7000, {6000}, &out);
    EXPECT_TRUE(IsUpwardCrossing(wave, beat)) << beat;
    EXPECT_GE(beat, 3000);
    EXPECT_LE(beat, 6000);

    // A segment boundary within range wins.
    LCutListAudio cut = list;
    // Removing 100 frames joins two segments at list position 4000. That boundary is chosen from
    // 4050 although a beat at 4600 is also in range, and a position already on it stays there.
    cut.DeleteRange(4000, 4100);
    LSoundSource cutStream;
    CreateCutListSource(cutStream, cut);
    EXPECT_EQ(SnapToCutPoint(cut, cutStream.Get(), 4050, 3000, 5000, {4600}, &out), 4000);
    EXPECT_EQ(SnapToCutPoint(cut, cutStream.Get(), 4000, 3000, 5000, {}, &out), 4000);
}

class BeatPositions : public AnalysisCacheFixture
{
protected:
    // Rewrites the id's side file: its format, then chunk 32 with the tempo,
    // the quality and the positions.
    void WriteBeats(uint16_t id, uint32_t quality, const std::vector<int64_t>& beats)
    {
        std::vector<uint8_t> b = {'l', 's', 'd', 'f', 1, 0, 43, 0, 0, 0, 1, 0, 0, 0, 0, 0};
        auto put = [&](uint64_t v, int n) {
            for (int i = 0; i < n; ++i)
                b.push_back(static_cast<uint8_t>(v >> (8 * i)));
        };
        // Lengths precede the data they cover, so they are worked out beforehand. A chunk has a
        // 12-byte header: two 2-byte fields and an 8-byte length. With six beats the body is 16 +
        // 16 + 12 + 48 = 92 bytes, and the outer length is 16 + 16 + 12 + 92 = 136, leaving out
        // the leading 16 bytes and the closing mark.
        const uint64_t beatsBody = 16 + 16 + 12 + beats.size() * 8;
        put(16 + 16 + 12 + beatsBody, 8);
        put(16, 2), put(2, 2), put(4, 8), put(44100, 4);
        put(17, 2), put(2, 2), put(4, 8), put(1, 4);
        put(kAudInfoBeats, 2), put(0, 2), put(beatsBody, 8);
        put(33, 2), put(4, 2), put(4, 8), put(0x42F00000u, 4); // 120.0f
        put(34, 2), put(2, 2), put(4, 8), put(quality, 4);
        put(35, 2), put(7, 2), put(beats.size() * 8, 8);
        for (int64_t beat : beats)
            put(static_cast<uint64_t>(beat), 8);
        b.insert(b.end(), {'l', 's', 'd', 'f'});
        WriteBytes(PathOf(id, ".audinfo"), b);
    }
};

TEST_F(BeatPositions, BeatsOfEverySegmentInListPositions)
{
    const uint16_t id = WriteCache(std::vector<float>(3000, 0.1f), 1);
    const uint16_t weak = WriteCache(std::vector<float>(1000, 0.1f), 1);
    WriteBeats(id, 2, {100, 1000, 1500, 2000, 2500, 3000});
    WriteBeats(weak, 1, {10, 20, 30});
    LCutListAudio list;
    MakeCacheFileCutList(id, &list);
    list.DeleteRange(1000, 2000); // [0, 1000) then [2000, 3000) at list position 1000
    LCutListAudio other;
    MakeCacheFileCutList(weak, &other);
    list.Insert(list.GetLength(), other); // quality 1: its beats are not used
    list.InsertSilence(0, 50);
    // A leftover value shows that GetBeatPositions replaces the vector's contents and does not
    // append to them.
    std::vector<LSoundTime> beats = {42};
    list.GetBeatPositions(&beats);
    // File beats are moved to their segment's list position, plus 50 for the silence. A beat on a
    // segment's end still counts, so 1000 closes the first segment and 2000 opens the second, and
    // both land on 1050. Beat 1500 went with the deleted range, and 3000 becomes 2050.
    EXPECT_EQ(beats, (std::vector<LSoundTime>{150, 1050, 1050, 1550, 2050}));

    LCutListAudio plain;
    MakeCacheFileCutList(weak, &plain);
    plain.GetBeatPositions(&beats);
    EXPECT_TRUE(beats.empty());
}

TEST_F(BeatPositions, SeparationRecordFinishesTheOutputsItUsed)
{
    LCutListAudio voice;
    {
        // The inner scope matters: the record's destruction finishes the cache, so the checks
        // after the brace see a completed side file.
        KRNeuralSeparationIO io(44100, 2, 7);
        EXPECT_EQ(io.strength, 1u);
        EXPECT_EQ(io.mode, 2u);
        EXPECT_TRUE(io.outputAUnused && io.outputBUnused);
        LSoundSink sink;
        CreateAudioCacheSink(sink, &voice, 44100, 2);
        io.SetOutput(0, sink);
        // The test drops its own handle, leaving the record to keep the sink alive for the write
        // through outputA.
        sink.Release();
        const std::vector<float> frames(2 * 700, 0.25f);
        io.outputA->Write(frames.data(), 700);
        // The cache sink's list follows its writes; the side file waits for the record's end.
        ASSERT_EQ(voice.GetLength(), 700);
        uint32_t rate = 0;
        uint8_t channels = 0;
        LSoundTime length = 0;
        EXPECT_FALSE(GetCacheAudioInfo(voice.GetSegments().front().id, &rate, &channels, &length));
    }
    ASSERT_EQ(voice.SegmentCount(), 1u);
    EXPECT_EQ(voice.GetLength(), 700);
    EXPECT_EQ(voice.GetChannels(), 2);
    uint32_t rate = 0;
    uint8_t channels = 0;
    LSoundTime frames = 0;
    EXPECT_TRUE(GetCacheAudioInfo(voice.GetSegments().front().id, &rate, &channels, &frames));
    EXPECT_EQ(frames, 700);
}

} // namespace
