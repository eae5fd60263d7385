// The nodes of a frame chain: status inheritance, the read through a filter,
// the null source's count, the counted handles of sources and writers, and
// the forwarding of queries.

#include "video/pipeline/frame_pipeline.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace {

// Hands out prepared frames; records what it was asked.
class ScriptedSource : public LFrameSource
{
public:
    // Writes the status straight into the field, so a source can begin in a failed state. The
    // rates and start values are unusual ones, so that a filter which did not copy them shows up.
    // The deleted flag may be null.
    explicit ScriptedSource(uint8_t status = kNodeOk, int64_t extent = 0, bool* deleted = nullptr)
        : deleted_(deleted)
    {
        status_ = status;
        timeExtent_ = extent;
        format_.image = LImageFormat::Make(kPixelFormatBGR24, 8, 6);
        format_.frameRate = 25.0;
        format_.secondRate = 12.5;
        format_.startValue = 77;
        format_.startFlag = 1;
    }
    ~ScriptedSource() override
    {
        if (deleted_)
            *deleted_ = true;
    }
    // Plays the script one entry per call. Once it is used up the call fails and leaves both the
    // frame and next as they were, so next counts entries handed out, not calls.
    bool ReadFrame(LTaskContext*, LFrameRecord* frame, uint32_t) override
    {
        if (next >= frames.size())
            return false;
        const auto& f = frames[next++];
        // A record is used again from read to read. Without this release an entry with withStore
        // false would still carry the storage of the entry before it.
        frame->image.Release();
        if (f.withStore)
            frame->image.Create(LImageFormat::Make(kPixelFormatBGRA32, 2, 2));
        // Set after Create, which got a good 2 x 2 format. That way an entry can pair real storage
        // with a zero width or no pixel format.
        frame->image.format.pixelFormat = f.pixelFormat;
        frame->image.format.width = f.width;
        frame->image.format.height = f.height;
        frame->timeMs = f.time;
        return true;
    }
    void SetExtent(int64_t e) { timeExtent_ = e; }
    void SetFormat(const VideoFrameFormat& f) { format_ = f; }
    bool Seek(int64_t t) override
    {
        sought = t;
        return true;
    }
    // The id is noted before the answer is chosen, so refused queries are recorded too. A
    // next-time query with a null pointer falls through to the last line and gets false, while
    // can-peek is answered without touching the query.
    bool GetInfo(uint32_t id, LFrameQuery* query) override
    {
        asked.push_back(id);
        if (id == kFrameInfoNextTime && query) {
            query->value = 123;
            return true;
        }
        return id == kFrameInfoCanPeek;
    }

    struct Frame
    {
        bool withStore;
        int32_t pixelFormat, width, height;
        int64_t time;
    };
    std::vector<Frame> frames;
    size_t next = 0;
    int64_t sought = -1;
    std::vector<uint32_t> asked;

private:
    bool* deleted_;
};

// A filter that reads through and can be given its own status.
class ThroughFilter : public LFrameFilter
{
public:
    explicit ThroughFilter(const LFrameSourceRef& input) : LFrameFilter(input) {}
    // Passes itself along because a failed read can change the filter: ReadThrough then replaces
    // an open-ended extent with the input's.
    bool ReadFrame(LTaskContext* task, LFrameRecord* frame, uint32_t flags) override
    {
        return ReadThrough(this, task, frame, flags);
    }
    void Break(uint8_t status) { SetStatus(status); }
    void SetExtent(int64_t extent) { timeExtent_ = extent; }
    // The bare field, without the look at the input that GetStatus adds. It tells a filter that
    // failed itself from one that only sits behind a failed input.
    uint8_t OwnStatus() const { return status_; }
};

// The counts the tests look at live in the base class; this one keeps the last end time and
// reports its deletion. The flag is written without a null test, so one has to be given.
class CountingWriter : public LFrameWriter
{
public:
    explicit CountingWriter(bool* deleted) : deleted_(deleted) {}
    ~CountingWriter() override { *deleted_ = true; }
    bool WriteFrame(const LFrameRecord*) override { return true; }
    void SetEndTime(int64_t t) override { endTime = t; }
    int64_t endTime = -1;

private:
    bool* deleted_;
};

TEST(FrameNodes, StatusComesFromTheFirstFailingNode)
{
    const struct
    {
        // A filter's own failure hides its input's: with input 7 and own 2 the caller sees 2. With
        // its own status still kNodeOk the input's 7 comes through.
        uint8_t inputStatus, ownStatus, seen;
    } rows[] = {{kNodeOk, kNodeOk, kNodeOk}, {7, kNodeOk, 7}, {7, 2, 2}, {kNodeOk, 2, 2}};
    for (const auto& r : rows) {
        ThroughFilter filter(LFrameSourceRef(new ScriptedSource(r.inputStatus)));
        if (r.ownStatus)
            filter.Break(r.ownStatus);
        EXPECT_EQ(filter.GetStatus(), r.seen);
        EXPECT_EQ(filter.IsFailed(), r.seen != kNodeOk);
    }
    // Over the null source: failed with status 1 while its own is 0.
    ThroughFilter overNull{LFrameSourceRef()};
    EXPECT_TRUE(overNull.IsFailed());
    EXPECT_EQ(overNull.GetStatus(), kNodeEmpty);
    // Set once, never overwritten.
    ThroughFilter broken(LFrameSourceRef(new ScriptedSource));
    broken.Break(7);
    broken.Break(2);
    EXPECT_EQ(broken.GetStatus(), 7);
}

TEST(FrameNodes, FilterStartsFromItsInputsWholeFormat)
{
    ThroughFilter filter(LFrameSourceRef(new ScriptedSource(kNodeOk, 4321)));
    const VideoFrameFormat& f = filter.Format();
    EXPECT_EQ(f.image.pixelFormat, kPixelFormatBGR24);
    EXPECT_EQ(f.image.width, 8);
    EXPECT_EQ(f.image.height, 6);
    EXPECT_EQ(f.frameRate, 25.0);
    EXPECT_EQ(f.secondRate, 12.5);
    EXPECT_EQ(f.startValue, 77);
    EXPECT_EQ(f.startFlag, 1);
    EXPECT_EQ(filter.TimeExtent(), 4321);
}

TEST(FrameNodes, FilterCopiesEveryImageFieldAndCountsItsInputOnce)
{
    // Values no stride computation would give, so only a copy brings them.
    VideoFrameFormat f;
    f.image.pixelFormat = kPixelFormatBGRA32;
    f.image.width = 640;
    f.image.height = 360;
    f.image.aspectNumerator = 4;
    f.image.aspectDenominator = 3;
    f.image.resolutionX = 72;
    f.image.resolutionY = 96;
    f.image.rowStride = 4099;
    f.image.plane1Stride = 1001;
    f.image.plane2Stride = 1003;
    f.image.plane1Width = 11;
    f.image.plane2Width = 13;
    f.image.plane1Height = 17;
    f.image.plane2Height = 19;
    f.image.planeTable = 1;
    f.frameRate = 30000.0 / 1001;
    f.secondRate = 59.94;
    f.startValue = int64_t(1) << 40;
    f.startFlag = 1;

    auto* input = new ScriptedSource(kNodeOk, 987654321);
    // Has to come before the filter is built, as the filter takes its copy of the format then.
    input->SetFormat(f);
    // Keeps the source alive past the inner block. Without it the filter would be the last holder,
    // and the count read after the block would belong to a deleted object.
    LFrameSourceRef held(input);
    ASSERT_EQ(input->references.Get(), 1);
    {
        ThroughFilter filter(held);
        EXPECT_EQ(input->references.Get(), 2) << "the filter holds one count of its input";
        EXPECT_EQ(filter.references.Get(), 0) << "its own count starts at 0";
        const LImageFormat& a = filter.Format().image;
        const LImageFormat& b = f.image;
        EXPECT_EQ(a.pixelFormat, b.pixelFormat);
        EXPECT_EQ(a.width, b.width);
        EXPECT_EQ(a.height, b.height);
        EXPECT_EQ(a.aspectNumerator, b.aspectNumerator);
        EXPECT_EQ(a.aspectDenominator, b.aspectDenominator);
        EXPECT_EQ(a.resolutionX, b.resolutionX);
        EXPECT_EQ(a.resolutionY, b.resolutionY);
        EXPECT_EQ(a.rowStride, b.rowStride);
        EXPECT_EQ(a.plane1Stride, b.plane1Stride);
        EXPECT_EQ(a.plane2Stride, b.plane2Stride);
        EXPECT_EQ(a.plane1Width, b.plane1Width);
        EXPECT_EQ(a.plane2Width, b.plane2Width);
        EXPECT_EQ(a.plane1Height, b.plane1Height);
        EXPECT_EQ(a.plane2Height, b.plane2Height);
        EXPECT_EQ(a.planeTable, b.planeTable);
        EXPECT_EQ(filter.Format().frameRate, f.frameRate);
        EXPECT_EQ(filter.Format().secondRate, f.secondRate);
        EXPECT_EQ(filter.Format().startValue, f.startValue);
        EXPECT_EQ(filter.Format().startFlag, f.startFlag);
        EXPECT_EQ(filter.TimeExtent(), 987654321);
    }
    EXPECT_EQ(input->references.Get(), 1) << "given back with the filter";

    // Behind the null source: its (empty) format, and no null node itself.
    ThroughFilter overNull{LFrameSourceRef()};
    // GetStatus would give kNodeEmpty here, inherited from the null source; the field shows that
    // nothing of it was written into the filter itself.
    EXPECT_EQ(overNull.OwnStatus(), kNodeOk);
    EXPECT_EQ(overNull.Format().image.pixelFormat, GetNullFrameSource()->Format().image.pixelFormat);
    EXPECT_EQ(overNull.Format().image.width, 0);
    EXPECT_EQ(overNull.Format().frameRate, GetNullFrameSource()->Format().frameRate);
    EXPECT_EQ(overNull.references.Get(), 0);
}

TEST(FrameNodes, ReadThroughAcceptsOnlyValidFrames)
{
    auto* source = new ScriptedSource;
    // After the good first entry each one breaks a single condition, so a check that went missing
    // makes its own row succeed.
    source->frames = {
        {true, kPixelFormatBGRA32, 2, 2, 0},  // valid
        {false, kPixelFormatBGRA32, 2, 2, 1}, // no storage
        {true, kPixelFormatBGRA32, 0, 2, 2},  // zero width
        {true, kPixelFormatBGRA32, 2, 0, 3},  // zero height
        {true, kPixelFormatNone, 2, 2, 4},    // no pixel format
    };
    // Braces, because with round brackets this would declare a function taking a parameter named
    // source.
    ThroughFilter filter{LFrameSourceRef(source)};
    const bool expected[] = {true, false, false, false, false};
    LFrameRecord frame;
    for (bool e : expected)
        EXPECT_EQ(filter.ReadFrame(nullptr, &frame, 0), e) << frame.timeMs;
    EXPECT_EQ(source->next, 5u); // every read reached the input
}

TEST(FrameNodes, OpenExtentIsTakenFromTheInputAtTheFirstFailedRead)
{
    // The open-ended filter picks up the input's 2500 when its read fails; the one with a fixed
    // 5000 keeps it, since a known length is not replaced.
    for (int64_t own : {kOpenEndedDurationMs, int64_t(5000)}) {
        auto* source = new ScriptedSource(kNodeOk, 0);
        source->frames = {{true, kPixelFormatBGRA32, 2, 2, 0}};
        ThroughFilter filter{LFrameSourceRef(source)};
        filter.SetExtent(own);
        LFrameRecord frame;
        ASSERT_TRUE(filter.ReadFrame(nullptr, &frame, 0));
        EXPECT_EQ(filter.TimeExtent(), own); // not before the end
        source->SetExtent(2500);             // the input learns its length only now
        EXPECT_FALSE(filter.ReadFrame(nullptr, &frame, 0));
        EXPECT_EQ(filter.TimeExtent(), own == kOpenEndedDurationMs ? 2500 : 5000);
    }
}

TEST(FrameNodes, NullSourceSurvivesStrayReleases)
{
    LFrameSource* null = GetNullFrameSource();
    EXPECT_EQ(GetNullFrameSource(), null);
    EXPECT_EQ(null->GetStatus(), kNodeEmpty);
    LFrameRecord frame;
    EXPECT_FALSE(null->ReadFrame(nullptr, &frame, 0));
    EXPECT_FALSE(null->Seek(0));
    EXPECT_TRUE(null->CheckA() && null->CheckB());
    LFrameQuery q;
    EXPECT_FALSE(null->GetInfo(kFrameInfoNextTime, &q));
    EXPECT_EQ(null->Format().image.pixelFormat, kPixelFormatNone);
    EXPECT_EQ(null->FrameRate(), 30.0);

    // Read rather than assumed: the null source is shared by the whole process, and handles
    // elsewhere may hold counts on it.
    const int32_t before = null->references.Get();
    LFrameSourceRef ref; // holds the null source
    EXPECT_EQ(null->references.Get(), before + 1);
    // The handle owns one count, yet each call takes one away, so 999 of these are strays.
    for (int i = 0; i < 1000; i++)
        ReleaseFrameSource(&ref);
    EXPECT_EQ(null->references.Get(), before + 1 - 1000);
    // Needs a count of at least 1000 before the handle: 1000 + 1 - 1000 leaves 1.
    EXPECT_GT(null->references.Get(), 0);
    EXPECT_EQ(ref.Get(), null); // the release leaves the handle as it was
    // The handle's own release at the end of the scope does the rest: before + 1 - 1000 + 1000 - 1
    // is before again.
    null->references.Add(1000); // give the process its count back
}

TEST(FrameNodes, SourceHandlesCountAndTheLastOneDeletes)
{
    bool deleted = false;
    auto* source = new ScriptedSource(kNodeOk, 0, &deleted);
    EXPECT_EQ(source->references.Get(), 0);
    {
        LFrameSourceRef a(source);
        EXPECT_EQ(source->references.Get(), 1);
        {
            LFrameSourceRef b = a;
            ThroughFilter filter(b);
            EXPECT_EQ(source->references.Get(), 3);
            b = b; // self-assignment keeps the count
            EXPECT_EQ(source->references.Get(), 3);
            b = LFrameSourceRef(); // now the null source
            EXPECT_TRUE(b.IsNull());
            EXPECT_EQ(source->references.Get(), 2);
        }
        // The filter gave back its count at the end of the block; b by then held the null source
        // and took nothing from this one.
        EXPECT_EQ(source->references.Get(), 1);
        EXPECT_FALSE(deleted);
    }
    EXPECT_TRUE(deleted);

    // Counts from many threads at once end where they began.
    bool gone = false;
    // Eight threads make and drop two handles 20000 times each, 320000 counts up and as many down.
    // A counter that lost one update could end off 1 or delete the source too early.
    LFrameSourceRef shared(new ScriptedSource(kNodeOk, 0, &gone));
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; t++)
        threads.emplace_back([&shared] {
            for (int i = 0; i < 20000; i++) {
                LFrameSourceRef copy = shared;
                LFrameSourceRef again(copy);
            }
        });
    // Joined before the count is read, and before shared goes, since the threads hold it by
    // reference.
    for (auto& t : threads)
        t.join();
    EXPECT_EQ(shared->references.Get(), 1);
    EXPECT_FALSE(gone);
}

TEST(FrameNodes, WriterHolderCountsOnTheWritersOwnCounter)
{
    bool deleted = false;
    auto* writer = new CountingWriter(&deleted);
    {
        FrameWriterHolder a(writer);
        FrameWriterHolder b(a);
        EXPECT_EQ(writer->writerReferences.Get(), 2);
        EXPECT_EQ(writer->references.Get(), 0); // the node's counter is not used
        b = b;
        EXPECT_EQ(writer->writerReferences.Get(), 2);
        a = a;
        EXPECT_EQ(writer->writerReferences.Get(), 2);
        b.SetEndTime(9000);
        EXPECT_EQ(writer->endTime, 9000);
        bool otherDeleted = false;
        FrameWriterHolder other(new CountingWriter(&otherDeleted));
        // The writer gains a third holder next to a and b, while the replaced one drops from 1 to
        // 0 and is deleted at once.
        other = a; // the other writer loses its last holder
        EXPECT_TRUE(otherDeleted);
        EXPECT_EQ(writer->writerReferences.Get(), 3);
    }
    EXPECT_TRUE(deleted);
}

TEST(FrameNodes, NullWriterAndSetResultFailed)
{
    LNullFrameWriter null;
    EXPECT_EQ(null.GetStatus(), kNodeCannotWork);
    LFrameRecord frame;
    EXPECT_FALSE(null.WriteFrame(&frame));
    EXPECT_EQ(null.QueryWriter(), 0u);
    ASSERT_NE(null.GetSubtitleTracks(), nullptr);
    EXPECT_TRUE(null.GetSubtitleTracks()->tracks.empty());

    bool deleted = false;
    FrameWriterHolder holder(new CountingWriter(&deleted));
    // Puts a failed writer into the holder in place of the old one. The old one had this holder
    // alone, so it is deleted during the call.
    SetResultFailed(holder);
    EXPECT_TRUE(deleted);
    ASSERT_TRUE(holder);
    EXPECT_EQ(holder->GetStatus(), kNodeCannotWork);
    EXPECT_EQ(holder->writerReferences.Get(), 1);
    EXPECT_FALSE(holder->WriteFrame(&frame));
}

TEST(FrameNodes, FiltersForwardSeeksChecksAndQueries)
{
    auto* source = new ScriptedSource;
    ThroughFilter filter{LFrameSourceRef(source)};
    EXPECT_TRUE(filter.Seek(1500));
    EXPECT_EQ(source->sought, 1500);
    LFrameQuery query;
    EXPECT_TRUE(filter.GetInfo(kFrameInfoCanPeek, &query));
    EXPECT_TRUE(filter.GetInfo(kFrameInfoNextTime, &query));
    EXPECT_EQ(query.value, 123);
    // The filter does not judge ids itself: 9 goes on to the source, and the source's refusal
    // comes back.
    EXPECT_FALSE(filter.GetInfo(9, &query));
    // In the order asked: kFrameInfoCanPeek is 3 and kFrameInfoNextTime is 4.
    EXPECT_EQ(source->asked, (std::vector<uint32_t>{3, 4, 9}));
}

} // namespace
