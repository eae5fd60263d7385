#include "audio/storage/cache_file_open.h"

#include "audio/storage/cache_streams.h"
#include "audio/storage/cache_writer.h"
#include "audio/storage/cut_list.h"
#include "audio/stream/test_sources.h"
#include "storage_fixture.h"

#include "audio/stream/write_source_to_sink.h"

#include <atomic>
#include <chrono>
#include <filesystem>
#include <mutex>
#include <thread>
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
        lists_.push_back(list);
        return PathOf(*id, ".aud");
    }

    std::vector<LCutListAudio> lists_;
};

TEST_F(CacheFileOpen, ReadsTheWrittenFramesWithTheCompanionsFormatAndANewId)
{
    std::vector<float> samples(2 * 3000);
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
    const std::string lone = root_ + "/lone.aud", noAud = root_ + "/gone.aud";
    std::filesystem::copy_file(aud, lone);
    std::filesystem::copy_file(aud + "info", noAud + "info");
    const std::string partial = root_ + "/partial.aud";
    std::filesystem::copy_file(aud, partial);
    std::filesystem::copy_file(aud + "info", partial + "info");
    std::vector<uint8_t> bytes = ReadBytes(partial);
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

// Reports growth while the recording thread runs and notes every wait.
class RecordingInProgress : public LSoundFilterSource
{
public:
    RecordingInProgress(const LSoundSource& input, std::atomic<bool>* done)
        : LSoundFilterSource(input), done_(done)
    {
    }
    void Read(float* buffer, LSoundTime frames) override
    {
        input_->Read(buffer, frames);
        SetStatus(input_->GetStatus());
    }
    bool IsGrowing() override { return !done_->load(); }
    void WaitForData(uint32_t ms) override
    {
        {
            std::lock_guard<std::mutex> lock(mutex);
            waits.push_back(ms);
        }
        input_->WaitForData(ms);
    }

    std::mutex mutex;
    std::vector<uint32_t> waits;

private:
    std::atomic<bool>* done_;
};

TEST_F(CacheFileOpen, ARenderFollowsACacheFileWhileItIsStillWritten)
{
    constexpr LSoundTime kChunk = 1000, kChunks = 30;
    std::vector<float> samples(size_t(kChunk * kChunks));
    for (size_t i = 0; i < samples.size(); ++i)
        samples[i] = float(int(i % 1000) + 1) / 2048.0f;

    LCutListAudio take;
    auto* writer = new AudioCacheSink(&take, 44100, 1);
    LSoundSink held(writer);
    writer->Write(samples.data(), kChunk);
    writer->Finish(kChunk); // the side file exists from here; writing goes on
    const std::string aud = PathOf(writer->GetCacheId(), ".aud");

    LSoundSource opened;
    OpenCacheAudioFile(opened, aud.c_str());
    ASSERT_EQ(opened->GetStatus(), kStreamOk);
    std::atomic<bool> done{false};
    auto* growing = new RecordingInProgress(opened, &done);
    LSoundSource source(growing);

    std::thread recorder([&] {
        for (LSoundTime c = 1; c < kChunks; ++c) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            writer->Write(samples.data() + c * kChunk, kChunk);
        }
        done = true;
    });
    auto* sink = new TestVectorSink(44100, 1);
    LSoundSink out(sink);
    RenderJob job;
    job.title = "take.aud";
    job.source = source.Get();
    job.sink = sink;
    const uint8_t result = RenderWithTimeProgress(nullptr, &job);
    recorder.join();
    writer->Finish(kChunk * kChunks);

    EXPECT_EQ(result, kWriteDone);
    ASSERT_EQ(sink->samples.size(), samples.size());
    EXPECT_EQ(sink->samples, samples) << "every frame once, none read before it was written";
    std::lock_guard<std::mutex> lock(growing->mutex);
    ASSERT_FALSE(growing->waits.empty()) << "the render never caught up with the recording";
    for (uint32_t ms : growing->waits)
        EXPECT_EQ(ms, 150u);
}

} // namespace
