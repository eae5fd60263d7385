/*
 * Plays cut lists as streams and checks the samples that come out. MakeCache writes the files of a
 * cache by hand, Segment describes a stretch of one, and CreateCutListSource turns a list of such
 * stretches into a source for ReadAll to drain. AllocateCacheFileId leaves the test with one use
 * of the id; a test can give it back once the list has taken its own, so that the list and the
 * stream alone keep the files.
 */
#include "audio/storage/cache_streams.h"
#include "audio/storage/cache_writer.h"
#include "storage_fixture.h"

#include <cstring>
#include <vector>

namespace {

class CacheStreams : public StorageFixture
{
protected:
    // A cache file of frames x channels samples, sample i = (i + 1) / 1000.
    uint16_t MakeCache(LSoundTime frames, uint8_t channels, std::vector<float>* samples = nullptr)
    {
        uint16_t id = AllocateCacheFileId();
        std::vector<float> data(static_cast<size_t>(frames) * channels);
        for (size_t i = 0; i < data.size(); ++i)
            data[i] = static_cast<float>(i + 1) / 1000.0f;
        std::vector<uint8_t> bytes(data.size() * 4);
        memcpy(bytes.data(), data.data(), bytes.size());
        WriteBytes(PathOf(id, ".aud"), bytes);
        WriteBytes(PathOf(id, ".grf"), {});
        WriteFormat(id, 44100, channels);
        if (samples)
            *samples = data;
        return id;
    }

    static LCutListSegment Segment(uint16_t id, LSoundTime offset, LSoundTime length, float gain = 1.0f)
    {
        LCutListSegment s;
        s.id = id;
        s.offset = offset;
        s.length = length;
        s.gain = gain;
        return s;
    }

    static std::vector<float> ReadAll(LSoundSource& source, LSoundTime frames)
    {
        // The fill value occurs in no expected result, so a frame the source fails to write shows
        // up as a mismatch.
        std::vector<float> out(static_cast<size_t>(frames) * source->GetChannels(), -99.0f);
        source->Read(out.data(), frames);
        return out;
    }
};

TEST_F(CacheStreams, EmptyListReadsSilenceWithStatusOne)
{
    LCutListAudio list;
    LSoundSource source;
    CreateCutListSource(source, list);
    EXPECT_EQ(source->GetStatus(), kStreamEmpty);
    EXPECT_EQ(source->GetLength(), 0);
    std::vector<float> out = ReadAll(source, 10);
    // ReadAll sizes its result by the source's channel count, so ten values for ten frames also
    // show that an empty list plays as mono.
    EXPECT_EQ(out, std::vector<float>(10, 0.0f));
}

TEST_F(CacheStreams, ReadsPastTheEndAsSilence)
{
    std::vector<float> data;
    uint16_t id = MakeCache(100, 1, &data);
    LCutListAudio list;
    list.SetSingleSegment(Segment(id, 0, 100), 44100, 1);
    ReleaseCacheFileRef(id);
    LSoundSource source;
    CreateCutListSource(source, list);
    std::vector<float> out = ReadAll(source, 150);
    EXPECT_TRUE(std::equal(data.begin(), data.end(), out.begin()));
    EXPECT_EQ(std::vector<float>(out.begin() + 100, out.end()), std::vector<float>(50, 0.0f));
    EXPECT_EQ(source->GetPosition(), 150);
    EXPECT_EQ(source->GetLength(), 100);
}

TEST_F(CacheStreams, SegmentsSilenceGainAndNegativeOffset)
{
    std::vector<float> data;
    uint16_t id = MakeCache(100, 2, &data);
    LCutListAudio list;
    // The timeline is 20 + 10 + 10 + 15 = 55 frames. In stereo samples, 0..39 come from the start
    // of the file, 40..59 are silence, 60..79 start at file frame 50 (data[100]) at half gain,
    // 80..99 are the ten frames before the file, and 100..109 are its first five frames.
    list.SetSingleSegment(Segment(id, 0, 20), 44100, 2);
    list.AppendSegment(Segment(kSilenceCacheId, 0, 10));
    list.AppendSegment(Segment(id, 50, 10, 0.5f));
    list.AppendSegment(Segment(id, -10, 15));
    ReleaseCacheFileRef(id);
    LSoundSource source;
    CreateCutListSource(source, list);
    ASSERT_EQ(source->GetStatus(), kStreamOk);
    EXPECT_EQ(source->GetLength(), 55);
    std::vector<float> out = ReadAll(source, 55);
    for (int i = 0; i < 40; ++i)
        EXPECT_EQ(out[i], data[i]) << i;
    for (int i = 40; i < 60; ++i)
        EXPECT_EQ(out[i], 0.0f) << i;
    for (int i = 0; i < 20; ++i)
        EXPECT_EQ(out[60 + i], data[100 + i] * 0.5f) << i;
    for (int i = 0; i < 20; ++i)
        EXPECT_EQ(out[80 + i], 0.0f) << i;
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(out[100 + i], data[i]) << i;
}

// A stored offset far before the file (the lowest 64-bit value in a fuzzed
// project) reads as silence, never as a negative count of frames.
TEST_F(CacheStreams, OffsetsFarBeforeTheFileReadAsSilence)
{
    std::vector<float> data;
    uint16_t id = MakeCache(100, 2, &data);
    const LSoundTime offsets[] = {INT64_MIN, INT64_MIN + 1, INT64_MIN + 8, -8, -3};
    for (LSoundTime offset : offsets) {
        LCutListAudio list;
        list.SetSingleSegment(Segment(id, offset, 8), 44100, 2);
        LSoundSource source;
        CreateCutListSource(source, list);
        ASSERT_EQ(source->GetStatus(), kStreamOk) << offset;
        std::vector<float> out = ReadAll(source, 8);
        // The lowest 64-bit value has no positive counterpart, so the offset is negated only once
        // it is known to be -8 or more. With -3, three frames are silent and samples 6..15 come
        // from data[0..9].
        const LSoundTime silent = offset < -8 ? 8 : -offset;
        for (LSoundTime i = 0; i < 16; ++i)
            EXPECT_EQ(out[size_t(i)], i < 2 * silent ? 0.0f : data[size_t(i - 2 * silent)]) << offset << " " << i;
    }
    // Held until after the loop: each round's list and stream go away at its end, and without this
    // use the first of them would take the file along.
    ReleaseCacheFileRef(id);
}

TEST_F(CacheStreams, UnitGainIsBitExact)
{
    uint16_t id = AllocateCacheFileId();
    // A NaN with a payload, a denormal, negative zero, the float just above 1, negative infinity
    // and an ordinary value. Comparing them as floats could hide a changed bit or reject an equal
    // NaN, hence memcmp below.
    std::vector<uint32_t> bits = {0x7FC00001u, 0x00000001u, 0x80000000u,
                                  0x3F800001u, 0xFF800000u, 0x12345678u};
    std::vector<uint8_t> bytes(bits.size() * 4);
    memcpy(bytes.data(), bits.data(), bytes.size());
    WriteBytes(PathOf(id, ".aud"), bytes);
    LCutListAudio list;
    list.SetSingleSegment(Segment(id, 0, 6), 44100, 1);
    ReleaseCacheFileRef(id);
    LSoundSource source;
    CreateCutListSource(source, list);
    std::vector<float> out = ReadAll(source, 6);
    EXPECT_EQ(memcmp(out.data(), bits.data(), bytes.size()), 0);
}

TEST_F(CacheStreams, SeekingBackwardReopensAndBoundariesContinue)
{
    std::vector<float> a, b;
    uint16_t first = MakeCache(30, 1, &a);
    uint16_t second = MakeCache(30, 1, &b);
    LCutListAudio list;
    list.SetSingleSegment(Segment(first, 0, 30), 44100, 1);
    // The second segment covers list frames 30..49 and starts at frame 5 of its file, so list
    // frame 45 reads b[5 + 15] = b[20], and frame 30 already belongs to it.
    list.AppendSegment(Segment(second, 5, 20));
    ReleaseCacheFileRef(first);
    ReleaseCacheFileRef(second);
    LSoundSource source;
    CreateCutListSource(source, list);
    ReadAll(source, 45);
    source->Seek(0);
    EXPECT_EQ(source->GetPosition(), 0);
    EXPECT_EQ(ReadAll(source, 3), std::vector<float>(a.begin(), a.begin() + 3));
    source->Seek(30); // the exact end of the first segment
    EXPECT_EQ(source->GetPosition(), 30);
    EXPECT_EQ(ReadAll(source, 2), std::vector<float>(b.begin() + 5, b.begin() + 7));
    source->Seek(45);
    EXPECT_EQ(ReadAll(source, 1), std::vector<float>{b[20]});
    source->Seek(10);
    EXPECT_EQ(ReadAll(source, 1), std::vector<float>{a[10]});
}

TEST_F(CacheStreams, StreamOutlivesEditsOfTheList)
{
    std::vector<float> data;
    uint16_t id = MakeCache(10, 1, &data);
    LSoundSource source;
    {
        LCutListAudio list;
        list.SetSingleSegment(Segment(id, 0, 10), 44100, 1);
        ReleaseCacheFileRef(id);
        CreateCutListSource(source, list);
        // The list gives up its segment and then dies, so from here the stream's own use of the id
        // is all that keeps the file.
        list.DeleteRange(0, 10);
    }
    EXPECT_TRUE(Exists(PathOf(id, ".aud")));
    EXPECT_EQ(ReadAll(source, 10), data);
    source.Release();
    EXPECT_FALSE(Exists(PathOf(id, ".aud")));
}

TEST_F(CacheStreams, MissingFileReadsSilence)
{
    LCutListAudio list;
    // No file was made for id 400. The length still comes from the list, and the missing file does
    // not change the status.
    list.SetSingleSegment(Segment(400, 0, 10), 44100, 1);
    LSoundSource source;
    CreateCutListSource(source, list);
    EXPECT_EQ(ReadAll(source, 10), std::vector<float>(10, 0.0f));
    EXPECT_EQ(source->GetPosition(), 10);
    EXPECT_EQ(source->GetStatus(), kStreamOk);
}

TEST_F(CacheStreams, CacheAudioInfo)
{
    uint16_t id = AllocateCacheFileId();
    // A stereo frame takes 8 bytes: 80004 / 8 gives 10000 whole frames, and the last 4 bytes do
    // not count.
    WriteBytes(PathOf(id, ".aud"), std::vector<uint8_t>(80004));
    WriteFormat(id, 48000, 2);
    uint32_t rate;
    uint8_t channels;
    LSoundTime frames;
    ASSERT_TRUE(GetCacheAudioInfo(id, &rate, &channels, &frames));
    EXPECT_EQ(rate, 48000u);
    EXPECT_EQ(channels, 2);
    EXPECT_EQ(frames, 10000);

    LCutListAudio list;
    MakeCacheFileCutList(id, &list);
    EXPECT_EQ(list.GetRate(), 48000);
    EXPECT_EQ(list.GetLength(), 10000);
    EXPECT_EQ(GetCacheUseCount(id), 2);

    // A side file with a rate but no channel count is not enough: the call fails and sets the
    // frame count to 0.
    WriteBytes(PathOf(id, ".audinfo"), MakeAudInfo({{kAudInfoRate, 44100}}));
    EXPECT_FALSE(GetCacheAudioInfo(id, &rate, &channels, &frames));
    EXPECT_EQ(frames, 0);
}

} // namespace
