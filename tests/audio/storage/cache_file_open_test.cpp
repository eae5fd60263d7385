/*
 * Opens a cache's sample file by its path alone and checks the stream that comes back. MakeCache
 * renders known samples into a fresh cache, hands out its id and path, and keeps a list that holds
 * the files in use. The tests then open that path, or copies with a piece missing or a few bytes
 * too many, and compare status, length and samples. The opened stream gets an id and a use count
 * of its own, apart from those of the cache it was made from.
 */
#include "audio/storage/cache_file_open.h"

#include "audio/storage/cache_streams.h"
#include "audio/storage/cache_writer.h"
#include "audio/storage/cut_list.h"
#include "audio/stream/test_sources.h"
#include "storage_fixture.h"

#include <filesystem>
#include <vector>

namespace {

class CacheFileOpen : public StorageFixture
{
protected:
    // A cache made by the cache writer from known samples; its ".aud" path.
    std::string MakeCache(const std::vector<float>& samples, uint8_t channels, int32_t rate, uint16_t* id)
    {
        LSoundSource in(new TestBufferSource(rate, channels, samples, 1.0f));
        LCutListAudio list;
        EXPECT_EQ(RenderStreamToNewCache(nullptr, in.Get(), &list), 0);
        EXPECT_EQ(list.SegmentCount(), 1u);
        *id = list.GetSegments().front().id;
        // The local list dies when this function returns. The copy kept here holds on to the id,
        // whose last release would delete the files the tests are about to open.
        lists_.push_back(list);
        return PathOf(*id, ".aud");
    }

    std::vector<LCutListAudio> lists_;
};

TEST_F(CacheFileOpen, ReadsTheWrittenFramesWithTheCompanionsFormatAndANewId)
{
    std::vector<float> samples(2 * 3000);
    // Steps of 1/128 between -100/128 and 99/128 are exact in a float, so the samples can be
    // compared with plain equality after the round trip.
    for (size_t i = 0; i < samples.size(); ++i)
        samples[i] = float(int(i % 200) - 100) / 128.0f;
    uint16_t id = 0;
    const std::string aud = MakeCache(samples, 2, 22050, &id);

    LSoundSource s;
    OpenCacheAudioFile(s, aud.c_str());
    ASSERT_EQ(s->GetStatus(), kStreamOk);
    EXPECT_EQ(s->GetRate(), 22050);
    EXPECT_EQ(s->GetChannels(), 2);
    EXPECT_EQ(s->GetPeakBound(), 16.0f);
    EXPECT_EQ(s->GetLength(), 3000);
    const uint16_t opened = OpenedCacheFileId(s.Get());
    EXPECT_NE(opened, id);
    EXPECT_NE(opened, kNoCacheId);
    EXPECT_EQ(GetCacheUseCount(opened), 1);
    std::vector<float> got(samples.size());
    s->Read(got.data(), 3000);
    EXPECT_EQ(got, samples);

    s.Release();
    EXPECT_EQ(GetCacheUseCount(opened), 0) << "the stream's id goes with it";
    EXPECT_TRUE(Exists(aud)) << "the opened file itself stays";
}

TEST_F(CacheFileOpen, MissingPiecesAndAPartialLastFrame)
{
    std::vector<float> samples(1000, 0.25f);
    uint16_t id = 0;
    const std::string aud = MakeCache(samples, 1, 44100, &id);
    // One path has samples without a side file, the other a side file without samples.
    const std::string lone = root_ + "/lone.aud", noAud = root_ + "/gone.aud";
    std::filesystem::copy_file(aud, lone);
    std::filesystem::copy_file(aud + "info", noAud + "info");
    const std::string partial = root_ + "/partial.aud";
    std::filesystem::copy_file(aud, partial);
    std::filesystem::copy_file(aud + "info", partial + "info");
    std::vector<uint8_t> bytes = ReadBytes(partial);
    // A mono frame takes 4 bytes, so the file grows from 4000 to 4003 bytes and still holds 1000
    // whole frames.
    bytes.insert(bytes.end(), {1, 2, 3});
    WriteBytes(partial, bytes);

    struct Case
    {
        std::string path;
        uint8_t status;
        LSoundTime length;
    } cases[] = {
        {aud, kStreamOk, 1000},     {lone, kStreamNoCacheInfo, 0}, {noAud, kStreamCannotOpen, 0},
        {partial, kStreamOk, 1000}, {"", kStreamNoCacheInfo, 0},
    };
    for (const Case& c : cases) {
        LSoundSource s;
        OpenCacheAudioFile(s, c.path.c_str());
        ASSERT_FALSE(s.IsEmpty()) << c.path;
        EXPECT_EQ(s->GetStatus(), c.status) << c.path;
        EXPECT_EQ(s->GetLength(), c.length) << c.path;
    }
    LSoundSource s;
    OpenCacheAudioFile(s, partial.c_str());
    std::vector<float> got(1001, -1.0f);
    s->Read(got.data(), 1001);
    EXPECT_EQ(got[999], 0.25f);
    EXPECT_EQ(got[1000], 0.0f) << "the three trailing bytes are not a frame";
}

} // namespace
