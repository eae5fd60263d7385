/*
 * Writes audio into cache files and checks what reaches the disk, the target list and the use
 * counts. Samples enter either through a sink, written buffer by buffer, or from a source drained
 * by one of the render calls; the tests then read back the sample file, the peak records and the
 * side file, or play the target through a cut list source. Failures are provoked by file-size
 * limits, faked free space, used-up ids, sources that misreport their length and cancelled tasks.
 * Tests that limit the process itself run the render in a forked child and report by exit code or
 * pipe.
 */
#include "audio/analysis/cache_retention.h"
#include "audio/storage/cache_streams.h"
#include "audio/storage/cache_writer.h"
#include "core/threads/task_context.h"
#include "storage_fixture.h"
#include "tests/audio/storage/runaway_source.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <csignal>
#include <cstring>
#include <dirent.h>
#include <set>
#include <string>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <thread>
#include <vector>

namespace {

uint16_t U16(const std::vector<uint8_t>& b, size_t at)
{
    return static_cast<uint16_t>(b[at] | (b[at + 1] << 8));
}

// Interleaved stereo frames: left rises, right is its negation.
std::vector<float> Stereo(LSoundTime frames)
{
    std::vector<float> v(static_cast<size_t>(frames) * 2);
    for (LSoundTime f = 0; f < frames; ++f) {
        // Left stays within 0..(frames - 1) / frames, so it never reaches full scale; 1000 frames
        // peak at 0.999.
        v[f * 2] = static_cast<float>(f) / static_cast<float>(frames);
        v[f * 2 + 1] = -v[f * 2];
    }
    return v;
}

// Plays a vector once.
class VectorSource : public LSoundSourceBase
{
public:
    VectorSource(uint8_t channels, std::vector<float> data)
        : LSoundSourceBase(44100, channels, kPeakBoundUnit), data_(std::move(data))
    {
    }
    void Read(float* buffer, LSoundTime frames) override
    {
        for (LSoundTime f = 0; f < frames; ++f)
            for (int c = 0; c < GetChannels(); ++c) {
                // The index counts from the current position, so successive reads continue. Past
                // the end of the vector the source gives zeros, and the position moves on all the
                // same.
                size_t i = static_cast<size_t>((position_ + f) * GetChannels() + c);
                buffer[f * GetChannels() + c] = i < data_.size() ? data_[i] : 0.0f;
            }
        position_ += frames;
    }
    LSoundTime GetPosition() override { return position_; }
    LSoundTime GetLength() override { return static_cast<LSoundTime>(data_.size() / GetChannels()); }
    void Seek(LSoundTime frame) override { position_ = frame; }

private:
    std::vector<float> data_;
    LSoundTime position_ = 0;
};

// VectorSource with a chosen peak bound.
class TestBoundSource : public VectorSource
{
public:
    TestBoundSource(uint8_t channels, std::vector<float> data, float bound)
        : VectorSource(channels, std::move(data))
    {
        // The base class was given kPeakBoundUnit, so the bound can only be replaced after it has
        // been constructed.
        peak_bound_ = bound;
    }
};

class CacheWriter : public StorageFixture
{
};

TEST_F(CacheWriter, ThousandStereoFrames)
{
    LCutListAudio target;
    uint16_t id;
    {
        LSoundSink sink;
        CreateAudioCacheSink(sink, &target, 44100, 2);
        id = static_cast<AudioCacheSink*>(sink.Get())->GetCacheId();
        ASSERT_NE(id, kNoCacheId);
        std::vector<float> data = Stereo(1000);
        sink->Write(data.data(), 1000);
        EXPECT_FALSE(sink->HasFailed());
        // A stereo frame is 8 bytes in the sample file. A peak record covers 256 frames and holds
        // a 16-bit maximum and minimum for each channel, 8 bytes here: 1000 frames complete three
        // records (24 bytes), and the other 232 frames wait in the sink.
        EXPECT_EQ(SizeOf(PathOf(id, ".aud")), 8000);
        EXPECT_EQ(SizeOf(PathOf(id, ".grf")), 24);
        EXPECT_FALSE(Exists(PathOf(id, ".audinfo")));
        ASSERT_EQ(target.SegmentCount(), 1u) << "the list holds the segment from the first write";
        EXPECT_EQ(target.GetLength(), 1000);
    }
    // Destroying the sink writes out the partial fourth record and the side file, so both can be
    // checked only after its scope has closed.
    EXPECT_EQ(SizeOf(PathOf(id, ".grf")), 32);
    ASSERT_EQ(target.SegmentCount(), 1u);
    EXPECT_EQ(target.GetSegments().front().length, 1000);
    EXPECT_EQ(target.GetChannels(), 2);
    EXPECT_EQ(GetCacheUseCount(id), 1);
    uint32_t rate;
    uint8_t channels;
    LSoundTime frames;
    ASSERT_TRUE(GetCacheAudioInfo(id, &rate, &channels, &frames));
    EXPECT_EQ(frames, 1000);
    EXPECT_EQ(SizeOf(PathOf(id, ".audinfo")), 60);

    // Record 3 covers frames 768..999: left peaks at 999/1000, right at -999/1000.
    std::vector<uint8_t> grf = ReadBytes(PathOf(id, ".grf"));
    EXPECT_EQ(U16(grf, 24), EncodePeakLevel(0.999f));
    // The order is left maximum, left minimum, right maximum, right minimum. Extremes are measured
    // from 0, so the minimum of a channel that is never negative is 0, as is the maximum of one
    // that is never positive.
    EXPECT_EQ(U16(grf, 26), 0);
    EXPECT_EQ(U16(grf, 28), 0);
    EXPECT_EQ(U16(grf, 30), EncodePeakLevel(0.999f));

    LSoundSource source;
    CreateCutListSource(source, target);
    std::vector<float> back(2000);
    source->Read(back.data(), 1000);
    EXPECT_EQ(back, Stereo(1000));
}

TEST_F(CacheWriter, OneFrameAtATimeAndTruncate)
{
    LCutListAudio target;
    LSoundSink sink;
    CreateAudioCacheSink(sink, &target, 44100, 1);
    uint16_t id = static_cast<AudioCacheSink*>(sink.Get())->GetCacheId();
    float v = -0.25f;
    for (int i = 0; i < 255; ++i)
        sink->Write(&v, 1);
    // A record appears only with its 256th frame, however small the writes are.
    EXPECT_EQ(SizeOf(PathOf(id, ".grf")), 0);
    sink->Write(&v, 1);
    std::vector<uint8_t> grf = ReadBytes(PathOf(id, ".grf"));
    ASSERT_EQ(grf.size(), 4u);
    EXPECT_EQ(U16(grf, 0), 0); // only negative samples: the maximum stays 0
    EXPECT_EQ(U16(grf, 2), EncodePeakLevel(0.25f));

    std::vector<float> more(1000 - 256, 0.5f);
    sink->Write(more.data(), static_cast<LSoundTime>(more.size()));
    // The cut falls inside record 1: 300 = 256 + 44. The sink goes back to a block holding 44
    // frames, although that record was already complete, and the next write continues at byte 1200
    // of the sample file.
    sink->Truncate(300);
    EXPECT_EQ(sink->GetFramesWritten(), 300);
    float w = 1.0f;
    for (int i = 0; i < 212; ++i) // 44 already counted in the block: 256 completes record 1
        sink->Write(&w, 1);
    sink.Release();
    ASSERT_EQ(target.GetLength(), 512);
    std::vector<uint8_t> aud = ReadBytes(PathOf(id, ".aud"));
    float at300;
    memcpy(&at300, aud.data() + 1200, 4);
    EXPECT_EQ(at300, 1.0f);
    grf = ReadBytes(PathOf(id, ".grf"));
    EXPECT_EQ(U16(grf, 4), EncodePeakLevel(1.0f)); // record 1 rewritten
}

// A mono ramp: frame f holds f / 1e6, so any frame read back names itself.
std::vector<float> Ramp(LSoundTime from, LSoundTime frames)
{
    // The frame number is computed as from + f before the division, so pieces made separately
    // match one long ramp bit for bit. Whole numbers below 2^24 are exact in a float, and at the
    // lengths used here neighbouring frames stay distinct.
    std::vector<float> v(static_cast<size_t>(frames));
    for (LSoundTime f = 0; f < frames; ++f)
        v[size_t(f)] = float(from + f) / 1e6f;
    return v;
}

TEST_F(CacheWriter, TheTargetFollowsEveryWriteCutAndFinish)
{
    LCutListAudio target;
    LSoundSink handle;
    CreateAudioCacheSink(handle, &target, 44100, 1);
    auto* sink = static_cast<AudioCacheSink*>(handle.Get());
    const uint16_t id = sink->GetCacheId();
    EXPECT_EQ(target.SegmentCount(), 0u) << "nothing before the first write";
    struct Step
    {
        char op; // w write n frames, t truncate at n, f finish at n
        LSoundTime n;
        LSoundTime length; // the target's length afterwards
    };
    // Traced: 100, then 550 frames; the cut leaves 500 and the next 20 follow it; finishing at 400
    // drops 120; writing goes on after a finish, to 430; a finish beyond the end changes nothing;
    // a cut at 0 empties the target.
    const Step steps[] = {{'w', 100, 100}, {'w', 450, 550}, {'t', 500, 500},  {'w', 20, 520},
                          {'f', 400, 400}, {'w', 30, 430},  {'f', 9999, 430}, {'t', 0, 0}};
    LSoundTime written = 0;
    for (const Step& step : steps) {
        if (step.op == 'w') {
            std::vector<float> data = Ramp(written, step.n);
            sink->Write(data.data(), step.n);
            written += step.n;
        } else if (step.op == 't') {
            sink->Truncate(step.n);
            written = step.n;
        } else {
            sink->Finish(step.n);
            written = std::min(written, step.n);
            EXPECT_TRUE(Exists(PathOf(id, ".audinfo"))) << "a finished take is readable";
        }
        EXPECT_EQ(target.GetLength(), step.length) << step.op << step.n;
        EXPECT_EQ(sink->TargetLength(), step.length);
        EXPECT_LE(target.SegmentCount(), 1u);
        if (step.length > 0) {
            EXPECT_EQ(target.GetSegments().front().id, id);
            LSoundSource source;
            CreateCutListSource(source, target);
            std::vector<float> back(static_cast<size_t>(step.length));
            source->Read(back.data(), step.length);
            EXPECT_EQ(back, Ramp(0, step.length)) << step.op << step.n;
        }
    }
    EXPECT_FALSE(sink->HasFailed());
}

// A finish between two writes leaves the same peak records as one write.
TEST_F(CacheWriter, PeaksAfterAFinishAndMoreWritesMatchOneWrite)
{
    const LSoundTime cuts[] = {1, 255, 256, 300, 700};
    std::vector<float> all = Ramp(0, 1000);
    LCutListAudio whole;
    uint16_t wholeId;
    {
        LSoundSink sink;
        CreateAudioCacheSink(sink, &whole, 44100, 1);
        wholeId = static_cast<AudioCacheSink*>(sink.Get())->GetCacheId();
        sink->Write(all.data(), 1000);
    }
    const std::vector<uint8_t> expected = ReadBytes(PathOf(wholeId, ".grf"));
    for (LSoundTime cut : cuts) {
        LCutListAudio target;
        uint16_t id;
        {
            LSoundSink handle;
            CreateAudioCacheSink(handle, &target, 44100, 1);
            auto* sink = static_cast<AudioCacheSink*>(handle.Get());
            id = sink->GetCacheId();
            sink->Write(all.data(), cut);
            sink->Finish(cut);
            // Rounded up to whole records: a cut at 300 gives 555 / 256 = 2 records, 8 bytes. The
            // second covers only 44 frames and has to be replaced when later writes complete it,
            // or the file would not match the expected one.
            EXPECT_EQ(SizeOf(PathOf(id, ".grf")), (cut + 255) / 256 * 4) << "the partial record is out";
            sink->Write(all.data() + cut, 1000 - cut);
        }
        EXPECT_EQ(ReadBytes(PathOf(id, ".grf")), expected) << cut;
        EXPECT_EQ(target.GetLength(), 1000);
    }
}

// The splice timer copies the list while the recorder thread appends: every
// copy is a prefix of the take whose frames are all in the file.
TEST_F(CacheWriter, CopiesTakenWhileAnotherThreadWritesAreWholePrefixes)
{
    LCutListAudio target;
    LSoundSink handle;
    CreateAudioCacheSink(handle, &target, 44100, 1);
    auto* sink = static_cast<AudioCacheSink*>(handle.Get());
    constexpr LSoundTime kBuffer = 441, kBuffers = 300;
    std::atomic<bool> done{false};
    // Length of the newest copy, which the writer waits for after each 30th buffer; at b = 29 it
    // goes on once 13230 frames have been seen.
    std::atomic<LSoundTime> seen{0};
    // The thread writes through the sink while this one reads only copies; touching the target
    // itself here would race with the appends.
    std::thread writer([&] {
        for (LSoundTime b = 0; b < kBuffers; ++b) {
            std::vector<float> data = Ramp(b * kBuffer, kBuffer);
            sink->Write(data.data(), kBuffer);
            // Now and then the reader catches up, so copies are taken
            // during the take however the threads are scheduled.
            if (b % 30 == 29)
                while (seen.load() < (b + 1) * kBuffer)
                    std::this_thread::yield();
        }
        done = true;
    });
    int copies = 0;
    LSoundTime last = 0;
    // The writer may finish between a copy and the next test of this condition, so done alone is
    // not enough: the loop goes on until a copy holds all 132300 frames.
    while (!done || last < kBuffer * kBuffers) {
        LCutListAudio copy;
        sink->CopyTarget(&copy);
        const LSoundTime length = copy.GetLength();
        // A length that is no multiple of 441 would mean a copy taken halfway through a write.
        ASSERT_EQ(length % kBuffer, 0);
        ASSERT_GE(length, last);
        last = length;
        seen = length;
        if (length > 0 && copies++ % 8 == 0) {
            LSoundSource source;
            CreateCutListSource(source, copy);
            std::vector<float> back(static_cast<size_t>(length));
            source->Read(back.data(), length);
            ASSERT_EQ(back, Ramp(0, length));
        }
    }
    writer.join();
    EXPECT_GT(copies, 1);
    EXPECT_EQ(last, kBuffer * kBuffers);
}

TEST_F(CacheWriter, NoWritesAndBadChannelCount)
{
    LCutListAudio target;
    uint16_t id;
    {
        LSoundSink sink;
        CreateAudioCacheSink(sink, &target, 22050, 0);
        // Zero channels count as a failure, yet the sink falls back to one channel and still has
        // an id, so that closing it leaves a readable side file and an empty segment.
        EXPECT_TRUE(sink->HasFailed());
        EXPECT_EQ(sink->GetChannels(), 1);
        id = static_cast<AudioCacheSink*>(sink.Get())->GetCacheId();
    }
    ASSERT_EQ(target.SegmentCount(), 1u);
    EXPECT_EQ(target.GetLength(), 0);
    uint32_t rate;
    uint8_t channels;
    const std::string path = GetCacheFilePath(id, ".audinfo");
    ASSERT_TRUE(ReadAudInfoFormat(path.c_str(), &rate, &channels));
    EXPECT_EQ(rate, 22050u);
}

TEST_F(CacheWriter, RenderStreamToAudio)
{
    std::vector<float> data = Stereo(20000);
    LSoundSource source(new VectorSource(2, data));
    LCutListAudio target;
    ASSERT_EQ(RenderStreamToAudio(nullptr, {&target, source.Get()}), 0);
    ASSERT_EQ(target.SegmentCount(), 1u);
    uint16_t id = target.GetSegments().front().id;
    EXPECT_EQ(target.GetLength(), 20000);
    // The render has returned its own use, so dropping the target would be the last release.
    EXPECT_EQ(GetCacheUseCount(id), 1);
    EXPECT_TRUE(HasCompleteCacheSet(id));
    LSoundSource back;
    CreateCutListSource(back, target);
    std::vector<float> out(data.size());
    // Three reads of 8192, 8192 and 3616 frames make up the 20000; the offsets are doubled because
    // out counts samples, two per frame.
    back->Read(out.data(), 8192);
    back->Read(out.data() + 8192 * 2, 8192);
    back->Read(out.data() + 8192 * 4, 20000 - 16384);
    EXPECT_EQ(out, data);
}

// Each message of a packet socket is one write: the buffer sends its bytes in
// order, in pieces of at least its size but for the last.
TEST(CacheFileBuffer, WritesTheBytesInOrderInLargePieces)
{
    int pair[2];
    // This socket type keeps message boundaries, so one recv returns exactly what one write sent,
    // and the sizes of the writes can be checked along with the bytes.
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_SEQPACKET, 0, pair), 0);
    LCacheFileBuffer buffer(64);
    std::vector<uint8_t> sent;
    uint8_t next = 0;
    auto piece = [&](size_t n) {
        std::vector<uint8_t> p(n);
        for (uint8_t& b : p)
            b = next++;
        sent.insert(sent.end(), p.begin(), p.end());
        return p;
    };
    // Sizes below, at and above the buffer's 64 bytes, with an empty one among them. Together with
    // the n % 7 record bytes they add up to 510, small enough for the messages to wait in the
    // socket until they are read below.
    for (size_t n : {1, 10, 63, 64, 200, 5, 0, 70, 3, 40, 30}) {
        std::vector<uint8_t> p = piece(n);
        ASSERT_TRUE(buffer.Append(pair[0], p.data(), p.size()));
        // Peak records are appended in place and sent once the buffer is full.
        std::vector<uint8_t> records = piece(n % 7);
        buffer.Bytes()->insert(buffer.Bytes()->end(), records.begin(), records.end());
        ASSERT_TRUE(buffer.FlushIfFull(pair[0]));
    }
    ASSERT_TRUE(buffer.Flush(pair[0]));
    ASSERT_TRUE(buffer.Flush(pair[0])); // nothing held: no empty message
    // Closing the sending end lets recv return 0 once the queue is empty; otherwise the loop below
    // would wait for ever.
    close(pair[0]);

    std::vector<uint8_t> received;
    std::vector<size_t> sizes;
    uint8_t message[4096];
    ssize_t n;
    while ((n = recv(pair[1], message, sizeof message, 0)) > 0) {
        received.insert(received.end(), message, message + n);
        sizes.push_back(size_t(n));
    }
    close(pair[1]);
    EXPECT_TRUE(received == sent);
    ASSERT_FALSE(sizes.empty());
    // The last message is left out: the final flush sends what is still held, however little.
    for (size_t i = 0; i + 1 < sizes.size(); ++i)
        EXPECT_GE(sizes[i], 64u) << "message " << i;
}

// A rendered cache holds the stream's floats as they are, the records of the
// plain fold and the side file of the plain chunk writer, also when the
// render crosses the sample buffer (256 KB)
// and ends inside a block.
TEST_F(CacheWriter, RenderedFilesMatchThePlainWriters)
{
    // 256 KB hold 32768 stereo frames, so 131072 frames fill the buffer exactly four times, and
    // 131072 * 2 + 37 end 37 frames into a peak block. Frames of 3 or 6 channels take 12 or 24
    // bytes, which do not divide the buffer evenly; 1 and 255 frames never complete a block.
    struct Case
    {
        uint8_t channels;
        LSoundTime frames;
    } cases[] = {{1, 1},      {2, 255},   {2, 131072}, {2, 131072 * 2 + 37},
                 {3, 100001}, {6, 70000}, {1, 400000}, {8, 300000}};
    for (const Case& c : cases) {
        std::vector<float> data(size_t(c.frames) * c.channels);
        // Within full scale: renders limit what lies above it.
        for (size_t i = 0; i < data.size(); ++i)
            data[i] = 0.9f * (float((i * 2654435761u) % 20011) / 10005.0f - 1.0f);
        LSoundSource source(new VectorSource(c.channels, data));
        LCutListAudio target;
        ASSERT_EQ(RenderStreamToAudio(nullptr, {&target, source.Get()}), 0);
        const uint16_t id = target.GetSegments().front().id;
        EXPECT_EQ(target.GetLength(), c.frames);

        std::vector<uint8_t> aud = ReadBytes(PathOf(id, ".aud"));
        ASSERT_EQ(aud.size(), data.size() * 4);
        EXPECT_EQ(memcmp(aud.data(), data.data(), aud.size()), 0) << int(c.channels) << "x" << c.frames;

        LPeakBlock plain;
        plain.Init(c.channels);
        std::vector<uint8_t> records;
        plain.FoldScalar(data.data(), c.frames, &records);
        plain.Flush(&records);
        EXPECT_TRUE(ReadBytes(PathOf(id, ".grf")) == records) << int(c.channels) << "x" << c.frames;

        // mkstemp writes the name it chose over the X's, so path has to be a writable array and
        // names the real file from then on.
        char path[] = "/tmp/audinfoXXXXXX";
        const int fd = mkstemp(path);
        ASSERT_GE(fd, 0);
        ASSERT_TRUE(WriteFreshAudInfo(fd, 44100, c.channels));
        close(fd);
        EXPECT_TRUE(ReadBytes(PathOf(id, ".audinfo")) == ReadBytes(path));
        unlink(path);
    }
}

TEST_F(CacheWriter, ConvertAudioFormatRendersANewCache)
{
    std::vector<float> data = Stereo(1000);
    LSoundSource source(new VectorSource(2, data));
    LCutListAudio list;
    ASSERT_EQ(RenderStreamToAudio(nullptr, {&list, source.Get()}), 0);
    // Kept to compare later: the conversion puts a new id into the list, and as the list was the
    // old id's only user, its files go at that moment.
    uint16_t old = list.GetSegments().front().id;
    ASSERT_EQ(ConvertAudioFormat(nullptr, {&list, 44100, 1}), 0);
    EXPECT_EQ(list.GetChannels(), 1);
    EXPECT_NE(list.GetSegments().front().id, old);
    EXPECT_FALSE(Exists(PathOf(old, ".aud")));
    LCutListAudio empty;
    EXPECT_EQ(ConvertAudioFormat(nullptr, {&empty, 8000, 2}), 0);
    EXPECT_EQ(empty.GetRate(), 8000);
}

// A full disk: the child renders under a file-size limit and reports the status.
TEST_F(CacheWriter, ShortWriteFailsTheRender)
{
    // The limit would hold for the rest of the process, so it is set in a child. A failed
    // expectation there would not reach this process; the exit code carries the result instead.
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // By default the signal ends the process; ignored, the write that passes the limit fails
        // with an error, much as on a full disk. The 50000 frames need 400000 bytes, four times
        // the limit.
        signal(SIGXFSZ, SIG_IGN);
        rlimit limit{100000, 100000};
        setrlimit(RLIMIT_FSIZE, &limit);
        LSoundSource source(new VectorSource(2, Stereo(50000)));
        LCutListAudio target;
        int status = RenderStreamToAudio(nullptr, {&target, source.Get()});
        // Exit code 0 means all three conditions held; otherwise it is 10 plus the render's
        // status. _exit leaves without running the clean-up of the fixture a second time in the
        // child. The folder is new, so the render took id 0.
        _exit(status == 2 && target.SegmentCount() == 0 && !Exists(PathOf(0, ".aud")) ? 0 : 10 + status);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

// The disk fills while samples are still arriving (several buffers in): the
// render stops there and fails, and the id's files go with the failed render.
TEST_F(CacheWriter, DiskFullInTheMiddleStopsTheRender)
{
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        signal(SIGXFSZ, SIG_IGN);
        // Room for 375000 of the 2000000 stereo frames. The render may read ahead of the disk, so
        // the test asks only that it stop before half of the source.
        rlimit limit{3000000, 3000000};
        setrlimit(RLIMIT_FSIZE, &limit);
        // Counts the frames read: the render must not go on to the end.
        struct Counting : VectorSource
        {
            using VectorSource::VectorSource;
            void Read(float* buffer, LSoundTime frames) override
            {
                read += frames;
                VectorSource::Read(buffer, frames);
            }
            LSoundTime read = 0;
        };
        Counting* counting = new Counting(2, Stereo(2000000));
        LSoundSource source(counting);
        LCutListAudio target;
        int status = RenderStreamToAudio(nullptr, {&target, source.Get()});
        const bool stopped = counting->read < 1000000;
        _exit(status == 2 && stopped && target.SegmentCount() == 0 && !Exists(PathOf(0, ".aud"))
                  ? 0
                  : 10 + status);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

TEST_F(CacheWriter, NoFreeIdFailsTheRender)
{
    // Each id below kNoCacheId gets a use, so an allocation finds none free and a clean-up has
    // nothing to release.
    for (uint32_t id = 0; id < kNoCacheId; ++id)
        AddCacheFileRef(static_cast<uint16_t>(id));
    LSoundSource source(new VectorSource(1, std::vector<float>(10, 0.5f)));
    LCutListAudio target;
    EXPECT_EQ(RenderStreamToAudio(nullptr, {&target, source.Get()}), 2);
    EXPECT_EQ(target.SegmentCount(), 0u);
    EXPECT_FALSE(Exists(PathOf(kNoCacheId, ".aud")));
}

// Constant frames for as long as it claims to last (2^40 frames: far more
// than any disk holds).
class EndlessSource : public LSoundSourceBase
{
public:
    explicit EndlessSource(LSoundTime length) : LSoundSourceBase(44100, 2, kPeakBoundUnit), length_(length) {}
    void Read(float* buffer, LSoundTime frames) override
    {
        std::fill(buffer, buffer + frames * 2, 0.25f);
        position_ += frames;
    }
    LSoundTime GetPosition() override { return position_; }
    LSoundTime GetLength() override { return length_; }
    void Seek(LSoundTime frame) override { position_ = frame; }

private:
    LSoundTime length_;
    LSoundTime position_ = 0;
};

// Cancels once SetProgress has been called `after` times (the render reports
// 0 before its first chunk); keeps the status lines of line 0.
class ProgressCancelContext : public LNullTaskContext
{
public:
    explicit ProgressCancelContext(int after) : after_(after) {}
    // A negative value switches cancelling off and leaves a context that only collects status
    // text.
    bool IsCancelled() override { return after_ >= 0 && calls_ >= after_; }
    void SetProgress(double) override { ++calls_; }
    void SetStatusText(const char* text, int line) override
    {
        if (line == 0)
            lines0.push_back(text ? text : "");
    }
    std::vector<std::string> lines0;

private:
    int after_;
    int calls_ = 0;
};

// The probe is a plain function without room for state, so the figure it returns is kept here and
// set before each render.
uint64_t g_free_bytes = 0;
uint64_t FixedFreeSpace(const char*)
{
    return g_free_bytes;
}

std::set<std::string> FolderEntries(const std::string& folder)
{
    std::set<std::string> names;
    if (DIR* d = opendir(folder.c_str())) {
        while (dirent* e = readdir(d))
            names.insert(e->d_name);
        closedir(d);
    }
    return names;
}

using RenderIntoCacheId = CacheWriter;

TEST_F(RenderIntoCacheId, NeedsRoomForTheFramesAndAHundredMegabytes)
{
    const LSoundTime n = 5000;
    // 8 bytes for each stereo frame on top of the reserve: 40000 + 104857600 = 104897600 bytes.
    // One byte less is refused; a probe that cannot tell lets the render go ahead.
    const uint64_t need = uint64_t(n) * 8 + 104857600;
    struct Case
    {
        uint64_t free;
        int status;
    } cases[] = {{need - 1, 2}, {need, 0}, {0, 2}, {kFreeSpaceUnknown, 0}};
    for (const Case& c : cases) {
        g_free_bytes = c.free;
        SetFreeDiskSpaceProbe(FixedFreeSpace);
        const uint16_t id = AllocateCacheFileId();
        LCutListSegment segment;
        segment.id = id;
        LSoundSource source(new VectorSource(2, Stereo(n)));
        LSoundTime frames = -1;
        EXPECT_EQ(RenderStreamIntoCacheId(nullptr, source.Get(), segment, &frames), c.status) << c.free;
        // The probe is shared by the whole process, so it is set back to null right after the
        // render and before the checks.
        SetFreeDiskSpaceProbe(nullptr);
        if (c.status == 2) {
            EXPECT_FALSE(Exists(PathOf(id, ".aud"))) << c.free;
            EXPECT_FALSE(Exists(PathOf(id, ".grf"))) << c.free;
            EXPECT_FALSE(Exists(PathOf(id, ".audinfo"))) << c.free;
        } else {
            EXPECT_EQ(frames, n);
            EXPECT_EQ(SizeOf(PathOf(id, ".aud")), n * 8);
        }
        ReleaseCacheFileRef(id);
    }
}

TEST_F(RenderIntoCacheId, AStreamLongerThanTheDiskTouchesNothing)
{
    // The real free-space query of the cache volume: no disk holds 8 TiB more.
    const uint16_t id = AllocateCacheFileId();
    // Taken after the allocation, so only what the render itself adds or removes can make a
    // difference.
    const std::set<std::string> before = FolderEntries(folder_);
    LCutListSegment segment;
    segment.id = id;
    LSoundSource source(new EndlessSource(LSoundTime(1) << 40));
    LSoundTime frames = -1;
    EXPECT_EQ(RenderStreamIntoCacheId(nullptr, source.Get(), segment, &frames), 2);
    EXPECT_EQ(frames, 0);
    EXPECT_EQ(FolderEntries(folder_), before);
    ReleaseCacheFileRef(id);
}

TEST_F(RenderIntoCacheId, PeaksAboveFullScaleAreLimited)
{
    // A stream that may exceed full scale (unknown peak bound) and does.
    std::vector<float> data(40000 * 2);
    for (size_t i = 0; i < data.size(); ++i)
        data[i] = (i / 2) % 100 < 50 ? 1.5f : -0.5f;
    LSoundSource source(new TestBoundSource(2, data, kPeakBoundUnknown));
    const uint16_t id = AllocateCacheFileId();
    LCutListSegment segment;
    segment.id = id;
    LSoundTime frames = 0;
    ASSERT_EQ(RenderStreamIntoCacheId(nullptr, source.Get(), segment, &frames), 0);
    EXPECT_EQ(frames, 40000);
    std::vector<uint8_t> aud = ReadBytes(PathOf(id, ".aud"));
    ASSERT_EQ(aud.size(), data.size() * 4);
    float peak = 0.0f;
    for (size_t i = 0; i < data.size(); ++i) {
        float v;
        memcpy(&v, aud.data() + i * 4, 4);
        peak = std::max(peak, std::fabs(v));
    }
    EXPECT_LE(peak, 32768.0f / 32767.0f); // the most negative 16-bit code, as read
    EXPECT_GT(peak, 0.9f);
    ReleaseCacheFileRef(id);
}

TEST_F(RenderIntoCacheId, ACancelLeavesWellFormedFilesForWhatWasWritten)
{
    const LSoundTime n = 400000;
    std::vector<float> data = Stereo(n);
    LSoundSource source(new VectorSource(2, data));
    const uint16_t id = AllocateCacheFileId();
    LCutListSegment segment;
    segment.id = id;
    LSoundTime frames = -1;
    ProgressCancelContext task(2); // the render reports 0 first, then one chunk
    ASSERT_EQ(RenderStreamIntoCacheId(&task, source.Get(), segment, &frames), 1);
    // The cancel comes after the first chunk, so some but not all frames are written, and frames
    // tells how many. The sizes below follow from it, with the last peak record rounded up for a
    // partial block.
    ASSERT_GT(frames, 0);
    ASSERT_LT(frames, n);
    EXPECT_EQ(task.lines0.front(), "Process Audio");
    EXPECT_EQ(SizeOf(PathOf(id, ".aud")), frames * 8);
    EXPECT_EQ(SizeOf(PathOf(id, ".grf")), (frames + 255) / 256 * 8);
    uint32_t rate = 0;
    uint8_t channels = 0;
    LSoundTime counted = 0;
    ASSERT_TRUE(GetCacheAudioInfo(id, &rate, &channels, &counted));
    EXPECT_EQ(rate, 44100u);
    EXPECT_EQ(channels, 2);
    EXPECT_EQ(counted, frames);
    // What was written is the start of the source.
    std::vector<uint8_t> aud = ReadBytes(PathOf(id, ".aud"));
    std::vector<float> back(aud.size() / 4);
    memcpy(back.data(), aud.data(), aud.size());
    EXPECT_TRUE(std::equal(back.begin(), back.end(), data.begin()));
    ReleaseCacheFileRef(id);
}

TEST_F(RenderIntoCacheId, AnEmptySourceWritesTheFormatOnly)
{
    LSoundSource source(new VectorSource(1, {}));
    const uint16_t id = AllocateCacheFileId();
    LCutListSegment segment;
    segment.id = id;
    LSoundTime frames = -1;
    ASSERT_EQ(RenderStreamIntoCacheId(nullptr, source.Get(), segment, &frames), 0);
    EXPECT_EQ(frames, 0);
    EXPECT_EQ(SizeOf(PathOf(id, ".aud")), 0);
    EXPECT_EQ(SizeOf(PathOf(id, ".grf")), 0);
    uint32_t rate = 0;
    uint8_t channels = 0;
    ASSERT_TRUE(ReadAudInfoFormat(PathOf(id, ".audinfo").c_str(), &rate, &channels));
    EXPECT_EQ(rate, 44100u);
    EXPECT_EQ(channels, 1);
    ReleaseCacheFileRef(id);
}

TEST_F(CacheWriter, RenderToNewCacheMakesOneSegment)
{
    std::vector<float> data = Stereo(3000);
    LSoundSource source(new VectorSource(2, data));
    LCutListAudio target;
    ProgressCancelContext task(-1);
    ASSERT_EQ(RenderStreamToNewCache(&task, source.Get(), &target), 0);
    ASSERT_GE(task.lines0.size(), 2u);
    EXPECT_EQ(task.lines0[0], "Normalizing");
    EXPECT_EQ(task.lines0[1], "Process Audio");
    ASSERT_EQ(target.SegmentCount(), 1u);
    EXPECT_EQ(target.GetRate(), 44100);
    EXPECT_EQ(target.GetChannels(), 2);
    EXPECT_EQ(target.GetLength(), 3000);
    const LCutListSegment s = target.GetSegments().front();
    EXPECT_EQ(s.offset, 0);
    EXPECT_EQ(s.gain, 1.0f);
    EXPECT_TRUE(HasCompleteCacheSet(s.id));
    LSoundSource back;
    CreateCutListSource(back, target);
    std::vector<float> out(data.size());
    back->Read(out.data(), 3000);
    EXPECT_EQ(out, data);

    // Without a source the target takes 44100 Hz and one channel.
    LCutListAudio other;
    // Another format first, so that 44100 Hz and one channel afterwards can only have been set by
    // the failed call.
    other.SetFormat(8000, 2);
    EXPECT_EQ(RenderStreamToNewCache(nullptr, nullptr, &other), 2);
    EXPECT_EQ(other.GetRate(), 44100);
    EXPECT_EQ(other.GetChannels(), 1);
}

// A writer that runs on after the cache folder was cleared (an analyzer
// finishing behind a closed document) has no place for its files: it must
// refuse, not write "<id>.audinfo" and friends into the current folder.
TEST_F(CacheWriter, WithoutACacheFolderNothingIsWrittenInTheCurrentFolder)
{
    const std::string here = root_ + "/cwd";
    ASSERT_EQ(mkdir(here.c_str(), 0700), 0);
    char saved[4096];
    ASSERT_NE(getcwd(saved, sizeof saved), nullptr);
    ASSERT_EQ(chdir(here.c_str()), 0);
    // Goes back to the old folder in its destructor, also when an ASSERT leaves the test early. It
    // is declared after the change of folder has succeeded, and its pointer refers to saved, which
    // outlives it.
    struct Back
    {
        const char* to;
        ~Back() { EXPECT_EQ(chdir(to), 0); }
    } back{saved};
    SetCacheFolder("");

    for (const char* ext : {".aud", ".grf", ".audinfo"})
        EXPECT_EQ(PathOf(0, ext), "") << ext;
    // Opening for append creates a missing side file, so with no folder the open itself has to
    // fail.
    LAudInfoAppender appender;
    EXPECT_FALSE(appender.OpenAudInfoForAppend(0));
    appender.Close();
    {
        LSoundSource source(new VectorSource(2, Stereo(1000)));
        LCutListAudio target;
        EXPECT_NE(RenderStreamToNewCache(nullptr, source.Get(), &target), 0);
    }

    std::string left;
    if (DIR* d = opendir(here.c_str())) {
        while (dirent* e = readdir(d))
            if (strcmp(e->d_name, ".") != 0 && strcmp(e->d_name, "..") != 0)
                left += std::string(e->d_name) + " ";
        closedir(d);
    }
    EXPECT_EQ(left, "");
}

} // namespace

using runawaytest::RunawaySource;
using runawaytest::ShrinkingFreeSpace;

TEST_F(RenderIntoCacheId, AStreamThatLiesAboutItsLengthStopsOneBlockPastIt)
{
    const LSoundTime declared = 20000;
    LSoundSource source(new RunawaySource(declared, false));
    const uint16_t id = AllocateCacheFileId();
    LCutListSegment segment;
    segment.id = id;
    LSoundTime frames = -1;
    LRenderFailure failure = LRenderFailure::kNone;
    EXPECT_EQ(RenderStreamIntoCacheId(nullptr, source.Get(), segment, &frames, nullptr, &failure), 2);
    EXPECT_EQ(failure, LRenderFailure::kOverrun);
    // The render stops only after one more block: (20000 + kStreamBlockFrames) frames of 2
    // channels and 4 bytes. Unlike a render that runs out of room, this one leaves its files, and
    // frames counts what they hold.
    EXPECT_EQ(SizeOf(PathOf(id, ".aud")), (declared + kStreamBlockFrames) * 2 * 4);
    EXPECT_EQ(frames, declared + kStreamBlockFrames);
    ReleaseCacheFileRef(id);
}

TEST_F(RenderIntoCacheId, AGrowingStreamIsFollowedUntilTheDiskReachesItsReserve)
{
    // The probe counts its calls in this variable, so it has to start from 0 for the four queries
    // expected below.
    runawaytest::spaceQueries = 0;
    SetFreeDiskSpaceProbe(ShrinkingFreeSpace);
    LSoundSource source(new RunawaySource(20000, true));
    const uint16_t id = AllocateCacheFileId();
    LCutListSegment segment;
    segment.id = id;
    LSoundTime frames = -1;
    LRenderFailure failure = LRenderFailure::kNone;
    EXPECT_EQ(RenderStreamIntoCacheId(nullptr, source.Get(), segment, &frames, nullptr, &failure), 2);
    SetFreeDiskSpaceProbe(nullptr);
    EXPECT_EQ(failure, LRenderFailure::kNoRoom);
    // It was followed past what it declared (two chunks), then stopped.
    EXPECT_GE(source->GetPosition(), 20000 + kStreamBlockFrames);
    EXPECT_EQ(runawaytest::spaceQueries, 4);
    // Running out of room midway removes the files already begun and reports 0 frames, though the
    // source was read past 20000.
    EXPECT_FALSE(Exists(PathOf(id, ".aud")));
    EXPECT_FALSE(Exists(PathOf(id, ".grf")));
    EXPECT_EQ(frames, 0);
    ReleaseCacheFileRef(id);

    // With room enough the same stream is followed for as long as it grows:
    // a recording is not cut at what it first declared.
    runawaytest::spaceQueries = -30;
    SetFreeDiskSpaceProbe(ShrinkingFreeSpace);
    LSoundSource again(new RunawaySource(20000, true));
    const uint16_t second = AllocateCacheFileId();
    segment.id = second;
    EXPECT_EQ(RenderStreamIntoCacheId(nullptr, again.Get(), segment, &frames, nullptr, &failure), 2);
    SetFreeDiskSpaceProbe(nullptr);
    // The count started at -30, which puts off the point where the probe reports too little room.
    // The render still fails in the end, but only after more than 25 blocks.
    EXPECT_GT(again->GetPosition(), 25 * kStreamBlockFrames);
    ReleaseCacheFileRef(second);
}

namespace {

// Frame f of channel c is ((f + c) % 1000) / 1000; the status turns to a read
// error once a read reaches failAt (never when negative).
class RampSource : public LSoundSourceBase
{
public:
    RampSource(LSoundTime length, LSoundTime failAt)
        : LSoundSourceBase(44100, 2, kPeakBoundUnit), length_(length), fail_at_(failAt)
    {
    }
    // Static, so the child can check a file against the source without keeping its samples. The
    // right channel is one step ahead of the left: frame 999 holds 0.999 and 0, frame 1000 holds 0
    // and 0.001.
    static float At(LSoundTime f, int c) { return float((f + c) % 1000) / 1000.0f; }
    void Read(float* buffer, LSoundTime frames) override
    {
        for (LSoundTime f = 0; f < frames; ++f)
            for (int c = 0; c < 2; ++c)
                buffer[f * 2 + c] = position_ + f < length_ ? At(position_ + f, c) : 0.0f;
        position_ += frames;
        // The samples are still delivered; only the status tells the caller that the read failed.
        if (fail_at_ >= 0 && position_ >= fail_at_)
            SetStatus(kStreamBadFormat);
    }
    LSoundTime GetPosition() override { return position_; }
    LSoundTime GetLength() override { return length_; }
    void Seek(LSoundTime frame) override { position_ = frame; }

private:
    LSoundTime length_;
    LSoundTime fail_at_;
    LSoundTime position_ = 0;
};

// What a render in a child process saw, sent back through a pipe.
struct RenderOutcome
{
    // Sent as raw bytes, so it may hold only plain values, no pointers or strings. The starting
    // values stand for a render that reported nothing.
    int status = -1;
    LSoundTime read = 0;
    LSoundTime frames = 0;
    int64_t audSize = -1;
    bool audAsSourced = false; // every byte of ".aud" is the source's
};

} // namespace

// A write that fails in the writer thread, in the last piece only the end
// hands over, in the peak file, or a read error: each fails the render, and
// one that fails early stops it. A render runs in a child, where a file-size
// limit stands for a full disk, and must end within the guard (a writer that
// never frees its piece would hang the render).
TEST_F(RenderIntoCacheId, AWriteOrReadErrorAnywhereFailsTheRender)
{
    // A stereo frame is 8 bytes: 3000000 frames need 24000000 and 700000 need 5600000. A limit of
    // 3000000 is passed after 375000 frames, early enough to stop the render by 1600000; one of
    // 5000000 is passed after 625000, near the end, so there the source may be read through to its
    // last frame.
    struct Case
    {
        const char* name;
        LSoundTime frames;
        rlim_t sizeLimit;  // 0: none
        const char* full;  // a file of the id that is /dev/full, or null
        LSoundTime failAt; // the source's read error, or -1
        int status;
        LSoundTime readAtMost; // the render stopped by then
    } cases[] = {
        {"no fault", 700000, 0, nullptr, -1, 0, 700000},
        {"size limit in the second piece", 3000000, 3000000, nullptr, -1, 2, 1600000},
        {"size limit in the last piece, handed over at the end", 700000, 5000000, nullptr, -1, 2, 700000},
        {"samples on a full disk", 3000000, 0, ".aud", -1, 2, 1600000},
        {"peaks on a full disk", 700000, 0, ".grf", -1, 2, 700000},
        {"read error mid-file", 3000000, 0, nullptr, 1500000, 2, 1500000 + kStreamBlockFrames},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int fds[2];
        ASSERT_EQ(pipe(fds), 0);
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            close(fds[0]);
            RenderOutcome out;
            const uint16_t id = AllocateCacheFileId();
            // The name is taken by a link before the render opens it, so its writes land on a
            // device that refuses them for lack of space.
            if (c.full)
                (void)symlink("/dev/full", PathOf(id, c.full).c_str());
            if (c.sizeLimit) {
                signal(SIGXFSZ, SIG_IGN);
                rlimit limit{c.sizeLimit, c.sizeLimit};
                setrlimit(RLIMIT_FSIZE, &limit);
            }
            RampSource* ramp = new RampSource(c.frames, c.failAt);
            LSoundSource source(ramp);
            LCutListSegment segment;
            segment.id = id;
            out.status = RenderStreamIntoCacheId(nullptr, source.Get(), segment, &out.frames);
            out.read = ramp->GetPosition();
            // (/dev/full reads as endless zeros.)
            const bool regular = !c.full || strcmp(c.full, ".aud") != 0;
            // Reading the link would never end, so the sample file is read only when it is a
            // regular one; audSize is -1 otherwise, or when the file is gone.
            const std::vector<uint8_t> aud = regular ? ReadBytes(PathOf(id, ".aud")) : std::vector<uint8_t>();
            out.audSize = regular && Exists(PathOf(id, ".aud")) ? int64_t(aud.size()) : -1;
            // Whole frames only, and an empty file counts as matching. The loop stops at the first
            // sample that differs: i / 2 is its frame, i % 2 its channel.
            out.audAsSourced = aud.size() % 8 == 0;
            for (size_t i = 0; out.audAsSourced && i < aud.size() / 4; ++i) {
                float v;
                memcpy(&v, aud.data() + i * 4, 4);
                out.audAsSourced = v == RampSource::At(LSoundTime(i / 2), int(i % 2));
            }
            (void)!write(fds[1], &out, sizeof out);
            _exit(0);
        }
        // Once the parent's copy of the writing end is closed, the read below returns nothing when
        // the child died before reporting; with it open, the read would wait for ever.
        close(fds[1]);
        // A hung render is stopped after a minute and fails the case.
        int wstatus = 0;
        pid_t done = 0;
        // Polls up to 600 times with 0.1 s between, so about 60 s at most; done stays 0 only while
        // the child is still running.
        for (int waited = 0; waited < 600 && (done = waitpid(child, &wstatus, WNOHANG)) == 0; ++waited)
            usleep(100000);
        if (done == 0) {
            kill(child, SIGKILL);
            waitpid(child, &wstatus, 0);
        }
        RenderOutcome out;
        // The child has ended by now; its report is small enough to wait in the pipe, so it did
        // not need a reader to finish.
        const bool got = read(fds[0], &out, sizeof out) == ssize_t(sizeof out);
        close(fds[0]);
        ASSERT_NE(done, 0) << "the render did not end";
        ASSERT_TRUE(got);
        EXPECT_EQ(out.status, c.status);
        // An upper bound only: a render that stopped sooner passes, one that read on long after
        // the failure does not.
        EXPECT_LE(out.read, c.readAtMost);
        // Whatever stays on disk is the source's own frames, in order.
        EXPECT_TRUE(out.audAsSourced);
        if (c.status == 0) {
            EXPECT_EQ(out.read, c.frames);
            EXPECT_EQ(out.frames, c.frames);
            EXPECT_EQ(out.audSize, c.frames * 8);
        }
    }
}
