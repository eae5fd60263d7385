// The look-ahead source: the next frame's time told from one read, the
// cached frame handed over, the end and failure answers, the seek that drops
// the cache, and the counted handle assignment.

#include "video/pipeline/look_ahead_frame_source.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Frames at the given times with a first pixel byte that tells them apart;
// counts its reads. failAtEnd: the source fails instead of just ending.
class CountingSource : public LFrameSource
{
public:
    CountingSource(std::vector<int64_t> times, int64_t extent, bool failAtEnd = false)
        : times_(std::move(times)), failAtEnd_(failAtEnd)
    {
        timeExtent_ = extent;
    }
    bool ReadFrame(LTaskContext*, LFrameRecord* frame, uint32_t) override
    {
        reads++;
        if (next_ >= times_.size()) {
            if (failAtEnd_)
                SetStatus(kNodeOutOfMemory);
            return false;
        }
        if (!frame->image.Create(LImageFormat::Make(kPixelFormatBGRA32, 2, 2)))
            return false;
        frame->image.GetPixels()[0] = uint8_t(next_ + 1);
        frame->timeMs = times_[next_];
        frame->companion = uint32_t(100 + next_);
        next_++;
        return true;
    }
    bool Seek(int64_t t) override
    {
        next_ = 0;
        while (next_ < times_.size() && times_[next_] < t)
            next_++;
        return true;
    }
    int reads = 0;

private:
    std::vector<int64_t> times_;
    size_t next_ = 0;
    bool failAtEnd_;
};

int64_t NextTime(LFrameSource* s, bool* answered)
{
    LFrameQuery q;
    q.value = -7;
    *answered = s->GetInfo(kFrameInfoNextTime, &q);
    return q.value;
}

TEST(LookAheadFrameSource, TellsTheNextTimeFromOneReadAndHandsThatFrameOver)
{
    auto* inner = new CountingSource({0, 40, 80}, 120);
    LFrameSourceRef innerRef(inner);
    LFrameSourceRef ahead;
    MakeLookAheadFrameSource(&ahead, innerRef);
    ASSERT_NE(ahead.Get(), inner);
    EXPECT_TRUE(ahead->GetInfo(kFrameInfoCanPeek, nullptr));
    EXPECT_FALSE(ahead->GetInfo(kFrameInfoNextTime, nullptr));

    bool answered = false;
    EXPECT_EQ(NextTime(ahead.Get(), &answered), 0);
    EXPECT_EQ(NextTime(ahead.Get(), &answered), 0);
    EXPECT_TRUE(answered);
    EXPECT_EQ(inner->reads, 1);

    LFrameRecord frame;
    ASSERT_TRUE(ahead->ReadFrame(nullptr, &frame, 0));
    EXPECT_EQ(inner->reads, 1); // the cached frame, not a new read
    EXPECT_EQ(frame.timeMs, 0);
    EXPECT_EQ(frame.companion, 100u);
    EXPECT_EQ(frame.image.GetPixels()[0], 1);

    // Without a look first, frames come straight through.
    ASSERT_TRUE(ahead->ReadFrame(nullptr, &frame, 0));
    EXPECT_EQ(frame.timeMs, 40);
    EXPECT_EQ(frame.image.GetPixels()[0], 2);
    EXPECT_EQ(inner->reads, 2);

    EXPECT_EQ(NextTime(ahead.Get(), &answered), 80);
    // A seek drops the frame read ahead.
    EXPECT_TRUE(ahead->Seek(40));
    ASSERT_TRUE(ahead->ReadFrame(nullptr, &frame, 0));
    EXPECT_EQ(frame.timeMs, 40);
    ASSERT_TRUE(ahead->ReadFrame(nullptr, &frame, 0));
    EXPECT_EQ(frame.timeMs, 80);

    // At the end: the inner extent, answered true; nothing more to read.
    EXPECT_EQ(NextTime(ahead.Get(), &answered), 120);
    EXPECT_TRUE(answered);
    EXPECT_FALSE(ahead->ReadFrame(nullptr, &frame, 0));
}

TEST(LookAheadFrameSource, AFailedInnerSourceAnswersFalse)
{
    LFrameSourceRef ahead;
    MakeLookAheadFrameSource(&ahead, LFrameSourceRef(new CountingSource({}, 500, true)));
    bool answered = true;
    NextTime(ahead.Get(), &answered);
    EXPECT_FALSE(answered);
    EXPECT_TRUE(ahead->IsFailed());
}

TEST(LookAheadFrameSource, ASourceThatCanLookAheadIsUsedItself)
{
    LFrameSourceRef first;
    MakeLookAheadFrameSource(&first, LFrameSourceRef(new CountingSource({0}, 40)));
    const int32_t count = first->references.Get();
    LFrameSourceRef second;
    MakeLookAheadFrameSource(&second, first);
    EXPECT_EQ(second.Get(), first.Get());
    EXPECT_EQ(first->references.Get(), count + 1);
}

TEST(LookAheadFrameSource, AssigningAHandle)
{
    auto* a = new CountingSource({0}, 40);
    auto* b = new CountingSource({0}, 40);
    LFrameSourceRef ra(a), rb(b);
    EXPECT_EQ(a->references.Get(), 1);
    // To itself, and from another handle on the same object: counts unchanged.
    AssignFrameSourceRef(ra, ra);
    EXPECT_EQ(a->references.Get(), 1);
    LFrameSourceRef alsoA(a);
    AssignFrameSourceRef(ra, alsoA);
    EXPECT_EQ(a->references.Get(), 2);
    // To another object: the new one gains, the old one loses.
    AssignFrameSourceRef(alsoA, rb);
    EXPECT_EQ(alsoA.Get(), b);
    EXPECT_EQ(a->references.Get(), 1);
    EXPECT_EQ(b->references.Get(), 2);
}

} // namespace
