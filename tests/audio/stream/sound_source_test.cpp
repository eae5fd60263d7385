#include "audio/stream/sample_array.h"
#include "audio/stream/silence_source.h"
#include "audio/stream/sound_process.h"
#include "audio/stream/sound_sink.h"
#include "audio/stream/sound_source.h"
#include "audio/stream/stream_time.h"

#include "audio/stream/test_sources.h"
#include "core/settings/system_info.h"

#include <gtest/gtest.h>

#include <vector>

#include <limits>

#include <sys/mman.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <thread>

namespace {

class PassFilter : public LSoundFilterSource
{
public:
    using LSoundFilterSource::LSoundFilterSource;
    void Read(float* buffer, LSoundTime frames) override { input_->Read(buffer, frames); }
};

TEST(SoundSourceHandle, EmptyConstructionGivesSharedNullStream)
{
    LSoundSource h(nullptr);
    ASSERT_FALSE(h.IsEmpty());
    EXPECT_EQ(h.Get(), GetNullSoundSource());
    EXPECT_EQ(h->GetRate(), 11025);
    EXPECT_EQ(h->GetChannels(), 1);
    EXPECT_EQ(h->GetPeakBound(), 16.0f);
    EXPECT_EQ(h->GetStatus(), kStreamEmpty);
    std::vector<float> buf(100, 7.0f);
    h->Read(buf.data(), 100);
    for (float v : buf)
        EXPECT_EQ(v, 0.0f);
    EXPECT_EQ(h->GetPosition(), 0);
    EXPECT_EQ(h->GetLength(), 0);
}

TEST(SoundSourceHandle, OverReleasingNullStreamNeverDeletesIt)
{
    LSoundSourceBase* null = GetNullSoundSource();
    {
        LSoundSource a, b;
        EXPECT_EQ(null->RefCount().Get(), 3);
    }
    EXPECT_EQ(null->RefCount().Get(), 1);
    // A stray release elsewhere leaves the handle's release the one that reaches 0.
    LSoundSource h;
    null->RefCount().Add(-1);
    h.Release();
    EXPECT_EQ(null->RefCount().Get(), 1);
    LSoundSource again;
    EXPECT_EQ(again.Get(), null);
    std::vector<float> buf(4, 1.0f);
    again->Read(buf.data(), 4);
    EXPECT_EQ(buf[3], 0.0f);
}

TEST(SoundSourceHandle, LastReleaseDeletesStreamAndChain)
{
    int deleted = 0;
    {
        LSoundSource inner(new TestBufferSource(44100, 1, {1, 2, 3}, 16.0f, &deleted));
        LSoundSource outer(new PassFilter(inner));
        inner.Release();
        EXPECT_EQ(deleted, 0);
        LSoundSource copy = outer;
        outer.Release();
        EXPECT_EQ(deleted, 0);
    }
    EXPECT_EQ(deleted, 1);
}

TEST(SoundSourceHandle, AssigningInputOfOldStreamIsSafe)
{
    int deleted = 0;
    LSoundSource h(new PassFilter(LSoundSource(new TestBufferSource(44100, 1, {5}, 16.0f, &deleted))));
    // Only the filter keeps its input alive; the new reference must come first.
    h = static_cast<PassFilter*>(h.Get())->Input();
    EXPECT_EQ(deleted, 0);
    float v = 0;
    h->Read(&v, 1);
    EXPECT_EQ(v, 5.0f);
    h.Release();
    EXPECT_EQ(deleted, 1);
}

TEST(SoundSourceHandle, SelfAndEmptyAssignmentsKeepTheStream)
{
    int deleted = 0;
    LSoundSource a(new TestBufferSource(44100, 1, {1}, 16.0f, &deleted));
    LSoundSourceBase* s = a.Get();
    a = a;
    EXPECT_EQ(a.Get(), s);
    LSoundSource released;
    released.Release();
    a = released; // from an empty handle: nothing changes
    EXPECT_EQ(a.Get(), s);
    EXPECT_EQ(s->RefCount().Get(), 1);
    // A released handle that is assigned takes the stream rather than staying empty.
    released = a;
    EXPECT_EQ(released.Get(), s);
    EXPECT_EQ(s->RefCount().Get(), 2);
    a.Reset();
    EXPECT_EQ(a.Get(), GetNullSoundSource());
    EXPECT_EQ(deleted, 0);
    released.Release();
    EXPECT_EQ(deleted, 1);
}

TEST(SoundSourceHandle, CopiesAcrossThreadsBalance)
{
    int deleted = 0;
    LSoundSource h(new TestBufferSource(44100, 1, {1}, 16.0f, &deleted));
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([h] {
            for (int i = 0; i < 20000; ++i) {
                LSoundSource c = h;
                c.Release();
            }
        });
    for (auto& t : threads)
        t.join();
    EXPECT_EQ(h->RefCount().Get(), 1);
    h.Release();
    EXPECT_EQ(deleted, 1);
}

TEST(SoundSourceConstruction, BadFormatBecomesDefaultsWithStatus3)
{
    TestBufferSource s(0, 0, {});
    EXPECT_EQ(s.GetRate(), 44100);
    EXPECT_EQ(s.GetChannels(), 1);
    EXPECT_EQ(s.GetStatus(), kStreamBadFormat);
}

TEST(SoundSourceConstruction, FilterOnEmptyHandleForwardsToNullStream)
{
    LSoundSource empty;
    empty.Release();
    PassFilter f(empty);
    EXPECT_EQ(f.GetStatus(), kStreamInputMissing);
    EXPECT_EQ(f.GetRate(), 44100);
    EXPECT_EQ(f.GetChannels(), 1);
    EXPECT_EQ(f.GetPeakBound(), 16.0f);
    EXPECT_EQ(f.Input().Get(), GetNullSoundSource());
    f.Seek(100);
    EXPECT_EQ(f.GetPosition(), 0);
    EXPECT_EQ(f.GetLength(), 0);
    LSoundTime t = 3;
    EXPECT_FALSE(f.Query(kQueryDelay, &t));
    EXPECT_EQ(t, 3);
}

TEST(SoundSourceConstruction, FilterOverFailedInputHasStatus2EvenForBadFormat)
{
    auto* in = new TestBufferSource(0, 2, {0, 0});
    LSoundSource h(in);
    EXPECT_EQ(in->GetStatus(), kStreamBadFormat);
    PassFilter f(h);
    EXPECT_EQ(f.GetStatus(), kStreamInputMissing);
    EXPECT_EQ(f.GetChannels(), 2);
}

TEST(SoundSourceConstruction, FilterPassesCallsToInput)
{
    auto* in = new TestBufferSource(22050, 2, std::vector<float>(20, 0.5f), 1.0f);
    in->growing = true;
    LSoundSource h(in);
    PassFilter f(h);
    EXPECT_EQ(f.GetStatus(), kStreamOk);
    EXPECT_EQ(f.GetRate(), 22050);
    EXPECT_EQ(f.GetPeakBound(), 1.0f);
    EXPECT_EQ(f.GetLength(), 10);
    f.Seek(4);
    EXPECT_EQ(f.GetPosition(), 4);
    EXPECT_TRUE(f.IsGrowing());
    EXPECT_EQ(f.MapOffset(-5, 3), -5);
    EXPECT_FALSE(f.Query(99, nullptr));
}

TEST(SoundSinkHandle, ZeroChannelsSetsErrorAndResetGivesFailedNullSink)
{
    TestVectorSink s(48000, 0);
    EXPECT_EQ(s.GetChannels(), 1);
    EXPECT_TRUE(s.HasFailed());

    int deleted = 0;
    LSoundSink h(new TestVectorSink(48000, 2, &deleted));
    EXPECT_FALSE(h->HasFailed());
    LSoundSink copy = h;
    h.Reset();
    EXPECT_EQ(deleted, 0);
    EXPECT_TRUE(h->HasFailed());
    EXPECT_EQ(h->GetRate(), 44100);
    EXPECT_EQ(h->GetChannels(), 1);
    copy = h;
    EXPECT_EQ(deleted, 1);
}

TEST(SampleArrayTest, HugeRequestIsRefusedSmallOneGranted)
{
    LSampleArray a;
    EXPECT_NE(a.TryAllocate(1000), nullptr);
    // Far more than half of any machine's memory.
    EXPECT_EQ(a.TryAllocate(uint64_t(1) << 60), nullptr);
    EXPECT_EQ(a.Get(), nullptr);
    EXPECT_EQ(AllocateSampleArray(UINT64_MAX), nullptr);
}

// Reads the process's virtual size from /proc/self/statm, in bytes.
uint64_t VirtualSize()
{
    FILE* f = std::fopen("/proc/self/statm", "re");
    unsigned long pages = 0;
    if (!f)
        return 0;
    if (std::fscanf(f, "%lu", &pages) != 1)
        pages = 0;
    std::fclose(f);
    return uint64_t(pages) * uint64_t(sysconf(_SC_PAGESIZE));
}

// Lowers the data limit to the process's size plus room for one test and
// puts the old limit back; Applied() is false when the hard limit is lower.
class ScopedDataRoom
{
public:
    explicit ScopedDataRoom(uint64_t room)
    {
        if (getrlimit(RLIMIT_DATA, &saved_) != 0)
            return;
        rlimit limited = saved_;
        limited.rlim_cur = VirtualSize() + room;
        if (saved_.rlim_max != RLIM_INFINITY && limited.rlim_cur > saved_.rlim_max)
            return;
        applied_ = setrlimit(RLIMIT_DATA, &limited) == 0;
    }
    ~ScopedDataRoom() { Restore(); }
    bool Applied() const { return applied_; }
    void Restore()
    {
        if (applied_)
            setrlimit(RLIMIT_DATA, &saved_);
        applied_ = false;
    }

private:
    rlimit saved_{};
    bool applied_ = false;
};

// Sample arrays follow core's rule for the memory still available (which
// counts the data limit against the whole address space, and a cgroup's
// room): just over half of it is refused, just under half is granted. Half
// a gigabyte of reserved address space makes the rules disagree here.
TEST(SampleArrayTest, RefusesExactlyWhatCoresRuleRefuses)
{
    constexpr uint64_t kRoom = uint64_t(1) << 30;
    constexpr uint64_t kReserved = uint64_t(512) << 20;
    constexpr uint64_t kMargin = uint64_t(64) << 20;
    void* reserved = mmap(nullptr, kReserved, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    ASSERT_NE(reserved, MAP_FAILED);
    ScopedDataRoom room(kRoom);
    if (!room.Applied())
        GTEST_SKIP() << "the hard data limit leaves no room to test";
    const uint64_t available = GetAvailableMemory();
    const uint64_t over = available / 2 + kMargin, under = available / 2 - kMargin;
    // Each answer is taken and its array freed at once, so none takes room from the next.
    auto grants = [](uint64_t bytes) {
        float* p = AllocateSampleArray(bytes / sizeof(float));
        FreeSampleArray(p);
        return p != nullptr;
    };
    const bool overGranted = grants(over);
    const bool underGranted = grants(under);
    LSampleArray array;
    const bool arrayGranted = array.TryAllocate(over / sizeof(float)) != nullptr;
    array.Free();
    room.Restore();
    munmap(reserved, kReserved);

    EXPECT_LE(available, kRoom);
    EXPECT_FALSE(IsAllocationAllowed(over, available));
    EXPECT_FALSE(overGranted);
    EXPECT_FALSE(arrayGranted);
    EXPECT_TRUE(underGranted);
}

// Up to 1,000,000 bytes no memory figure is consulted; one float more is
// compared with half of what is left. With under 2 MB of room the two
// requests on either side of the threshold get different answers.
TEST(SampleArrayTest, ThresholdSeparatesUncheckedFromCheckedRequests)
{
    constexpr uint64_t kRoom = 1900000;
    ScopedDataRoom room(kRoom);
    if (!room.Applied())
        GTEST_SKIP() << "the hard data limit leaves no room to test";
    const uint64_t available = GetAvailableMemory();
    float* atThreshold = AllocateSampleArray(kLimitedAllocationThreshold / sizeof(float));
    FreeSampleArray(atThreshold);
    float* justOver = AllocateSampleArray(kLimitedAllocationThreshold / sizeof(float) + 1);
    FreeSampleArray(justOver);
    room.Restore();

    ASSERT_LT(available, 2 * kLimitedAllocationThreshold);
    EXPECT_NE(atThreshold, nullptr);
    EXPECT_EQ(justOver, nullptr);
}

TEST(SampleArrayTest, MeanSquare)
{
    const float stereo[] = {0.5f, -0.5f};
    EXPECT_EQ(MeanSquare(nullptr, 10, 2), 0.0f);
    EXPECT_EQ(MeanSquare(stereo, 0, 2), 0.0f);
    EXPECT_FLOAT_EQ(MeanSquare(stereo, 1, 2), 0.25f);
    std::vector<float> v(37);
    for (size_t i = 0; i < v.size(); ++i)
        v[i] = float(i % 5) - 2.0f; // squares 4,1,0,1,4
    float expect = 0;
    for (float x : v)
        expect += x * x;
    EXPECT_FLOAT_EQ(MeanSquare(v.data(), 37, 1), expect / 37);
}

TEST(SilenceSourceTest, ReadsZerosAndMovesPastLength)
{
    LSilenceSource s(8000, 2, 10);
    std::vector<float> buf(2 * 16, 3.0f);
    s.Read(buf.data(), 16);
    for (float v : buf)
        EXPECT_EQ(v, 0.0f);
    EXPECT_EQ(s.GetPosition(), 16);
    EXPECT_EQ(s.GetLength(), 10);
    s.Seek(-4);
    EXPECT_EQ(s.GetPosition(), -4);
}

TEST(SoundProcessBase, DefaultName)
{
    struct P : LSoundProcess
    {
        void CreateStream(LSoundSource& out, const LSoundSource& in) override { out = in; }
    } p;
    char name[260];
    p.GetName(name, sizeof name);
    EXPECT_STREQ(name, "Unnamed Effect");
    EXPECT_EQ(p.GetTypeId(), 0);
}

// Against the product in 128 bits, truncated as C++ divides: every common
// rate, both signs, lengths up to 2^53 ms; past 64 bits the answer is held.
TEST(StreamTime, MillisecondsToFramesAgreesWith128BitArithmetic)
{
    const int32_t rates[] = {1, 7, 8000, 11025, 22050, 32000, 44100, 48000, 88200, 96000, 176400, 192000};
    std::vector<int64_t> lengths = {0, 1, 999, 1000, 1001, 59999, 86399999};
    for (int bit = 10; bit <= 53; ++bit) {
        lengths.push_back(int64_t(1) << bit);
        lengths.push_back((int64_t(1) << bit) - 1);
        lengths.push_back((int64_t(1) << bit) + 999);
    }
    for (const int32_t rate : rates)
        for (const int64_t length : lengths)
            for (const int64_t ms : {length, -length}) {
                const __int128 exact = __int128(ms) * rate / 1000;
                EXPECT_EQ(MillisecondsToFrames(ms, rate), int64_t(exact)) << ms << " ms at " << rate;
            }
    constexpr int64_t kMax = std::numeric_limits<int64_t>::max();
    EXPECT_EQ(MillisecondsToFrames(kMax, 192000), kMax);
    EXPECT_EQ(MillisecondsToFrames(std::numeric_limits<int64_t>::min(), 192000), std::numeric_limits<int64_t>::min());
    EXPECT_EQ(MillisecondsToFrames(kMax, 1), kMax / 1000);
}

// The frame in the middle of the millisecond: half a millisecond on (rate / 2
// thousandths of a frame), then down, against the product in 128 bits.
TEST(StreamTime, MillisecondsToFramesAtMiddleAgreesWith128BitArithmetic)
{
    const int32_t rates[] = {1, 7, 8000, 11025, 22050, 44100, 48000, 96000, 192000};
    std::vector<int64_t> lengths = {0, 1, 2, 999, 1000, 1001, 59999, 86399999};
    for (int bit = 10; bit <= 53; ++bit) {
        lengths.push_back(int64_t(1) << bit);
        lengths.push_back((int64_t(1) << bit) + 999);
    }
    for (const int32_t rate : rates)
        for (const int64_t ms : lengths) {
            const __int128 exact = (__int128(ms) * rate + rate / 2) / 1000;
            EXPECT_EQ(MillisecondsToFramesAtMiddle(ms, rate), int64_t(exact)) << ms << " ms at " << rate;
        }
    EXPECT_EQ(MillisecondsToFramesAtMiddle(1, 44100), 66);
    EXPECT_EQ(MillisecondsToFramesAtMiddle(0, 44100), 22);
    EXPECT_EQ(MillisecondsToFramesAtMiddle(5, 0), 0);
    EXPECT_EQ(MillisecondsToFramesAtMiddle(std::numeric_limits<int64_t>::max(), 192000),
              std::numeric_limits<int64_t>::max());
}

TEST(StreamTime, MillisecondsToFrames)
{
    EXPECT_EQ(MillisecondsToFrames(1500, 44100), 66150);
    EXPECT_EQ(MillisecondsToFrames(1, 44100), 44);
    EXPECT_EQ(MillisecondsToFrames(1000, 0), 0);
    EXPECT_EQ(MillisecondsToFrames(1000, -5), 0);
    // Whole seconds and the rest separately: no overflow, the same truncation.
    EXPECT_EQ(MillisecondsToFrames(250, 44100), 11025);
    EXPECT_EQ(MillisecondsToFrames(999, 44100), 44055);
    EXPECT_EQ(MillisecondsToFrames(0, 44100), 0);
    EXPECT_EQ(MillisecondsToFrames(1001, 8000), 8008);
    EXPECT_EQ(MillisecondsToFrames(int64_t(1) << 50, 192000),
              (int64_t(1) << 50) / 1000 * 192000 + 624 * 192000 / 1000);
}

// The inverse, against the exact quotient truncated toward zero (worked in
// 128 bits, where frames x 1000 cannot overflow), and the round trips every
// caller relies on: neither direction ever moves a time forward.
TEST(StreamTime, FramesToMillisecondsAndBack)
{
    auto exact = [](int64_t frames, int32_t rate) { return int64_t(__int128(frames) * 1000 / rate); };
    struct Case
    {
        int64_t frames;
        int32_t rate;
    } cases[] = {{66150, 44100},
                 {44, 44100},
                 {44099, 44100},
                 {1, 8000},
                 {-1, 44100},
                 {-66151, 44100},
                 {int64_t(1) << 55, 44100},
                 {7, 1},
                 {48000 * 3600LL * 24 * 365, 48000},
                 {INT64_MAX / 2, 192000}};
    for (const Case& c : cases)
        EXPECT_EQ(FramesToMilliseconds(c.frames, c.rate), exact(c.frames, c.rate))
            << c.frames << "@" << c.rate;
    EXPECT_EQ(FramesToMilliseconds(1000, 0), 0);
    EXPECT_EQ(FramesToMilliseconds(1000, -5), 0);

    for (int32_t rate : {8000, 11025, 22050, 44100, 48000, 96000, 192000})
        for (int64_t ms :
             {int64_t(0), int64_t(1), int64_t(999), int64_t(1001), int64_t(3599999), int64_t(1) << 40}) {
            // Both round down: a time comes back whole or one millisecond short.
            const int64_t back = FramesToMilliseconds(MillisecondsToFrames(ms, rate), rate);
            EXPECT_LE(back, ms) << ms << "@" << rate;
            EXPECT_GE(back, ms - 1) << ms << "@" << rate;
            for (int64_t f : {ms, ms * 7 + 3})
                EXPECT_LE(MillisecondsToFrames(FramesToMilliseconds(f, rate), rate), f) << f << "@" << rate;
        }
}

} // namespace
