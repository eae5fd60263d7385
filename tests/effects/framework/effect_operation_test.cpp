// The selection runner over a real cached take of 1000 frames: the stretch
// is copied out, processed and put back; anything but success leaves the
// sound exactly as it was.

#include "effects/framework/effect_operation.h"

#include "audio/storage/cache_ids.h"
#include "core/threads/task_context.h"
#include "tests/editor/filewindow/document_fixture.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

// Stands in for a real effect: the runner's call is passed to the lambda in process, which must be
// set before a run, since calling an empty std::function throws. The count shows whether the
// runner got as far as processing.
struct ScriptedOperation : KREffectOperation
{
    std::function<int(LCutListAudio*)> process;
    int calls = 0;
    const char* GetName() const override { return "Scripted"; }
    int Process(LTaskContext*, LCutListAudio* copy) override
    {
        ++calls;
        return process(copy);
    }
};

// Keeps each status text as "line:text" in order of arrival, so one comparison checks wording,
// line and order.
struct StatusLog : LNullTaskContext
{
    std::vector<std::string> lines;
    void SetStatusText(const char* text, int line) override { lines.push_back(std::to_string(line) + ":" + text); }
};

class EffectOperation : public DocumentFixture
{
protected:
    void SetUp() override
    {
        DocumentFixture::SetUp();
        MakeTake(1000, &take_);
    }
    // The untouched original: tests work on copies of it and compare against it afterwards.
    LCutListAudio take_;
};

TEST_F(EffectOperation, TheResultReplacesTheSelectionAndTheEndFollowsItsLength)
{
    LCutListAudio sound = take_;
    ScriptedOperation op;
    op.sound = &sound;
    op.selectionStart = 100;
    op.selectionEnd = 300;
    // -1 is no valid length, so the later check also fails if the lambda never ran.
    LSoundTime copied = -1;
    op.process = [&](LCutListAudio* copy) {
        copied = copy->GetLength();
        copy->Clear();
        copy->InsertSilence(0, 50);
        return kEffectDone;
    };
    StatusLog task;
    EXPECT_EQ(op.ApplyToSelection(&task), kEffectDone);
    EXPECT_EQ(copied, 200);
    EXPECT_EQ(task.lines, (std::vector<std::string>{"0:Scripted", "1:Please Wait..."}));
    // 1000 - 200 + 50 = 850 frames, and the selection now ends at 100 + 50 = 150.
    EXPECT_EQ(sound.GetLength(), 850);
    EXPECT_EQ(op.selectionEnd, 150);
    ASSERT_EQ(sound.SegmentCount(), 3u);
    auto it = sound.GetSegments().begin();
    const uint16_t id = take_.GetSegments().front().id;
    EXPECT_EQ(it->id, id);
    EXPECT_EQ(it->length, 100);
    ++it;
    EXPECT_EQ(it->id, kSilenceCacheId);
    EXPECT_EQ(it->length, 50);
    ++it;
    EXPECT_EQ(it->id, id);
    // The tail still points at frame 300 of the same cached take: replacing the middle splits the
    // cut list and leaves the cached audio where it was.
    EXPECT_EQ(it->offset, 300);
    EXPECT_EQ(it->length, 700);
}

// The first five rows are refused before the copy is processed; the last three run the process and
// then drop its result. In both groups the sound and the selection end must stay as they were.
TEST_F(EffectOperation, NothingButSuccessTouchesTheSound)
{
    struct Case
    {
        const char* what;
        LSoundTime start, end;
        uint8_t channelMode;
        int32_t firstChannel, lastChannel;
        uint8_t band;
        int32_t low, high;
        int processAnswer;
        bool stereoResult;
        int expected;
        // Whether the process may be reached at all: a refused selection must not cost a run.
        bool processed;
    } cases[] = {
        {"end before start", 300, 100, 0, 0, 0, 0, 0, 0, kEffectDone, false, kEffectFailed, false},
        {"empty selection", 300, 300, 0, 0, 0, 0, 0, 0, kEffectDone, false, kEffectFailed, false},
        {"band edges reversed", 100, 300, 0, 0, 0, 1, 2000, 1000, kEffectDone, false, kEffectFailed, false},
        {"band of no width", 100, 300, 0, 0, 0, 1, 1000, 1000, kEffectDone, false, kEffectFailed, false},
        {"channels reversed", 100, 300, 1, 1, 0, 0, 0, 0, kEffectDone, false, kEffectFailed, false},
        {"process failed", 100, 300, 0, 0, 0, 0, 0, 0, kEffectFailed, false, kEffectFailed, true},
        {"process cancelled", 100, 300, 0, 0, 0, 0, 0, 0, kEffectCancelled, false, kEffectCancelled, true},
        {"result of another format", 100, 300, 0, 0, 0, 0, 0, 0, kEffectDone, true, kEffectFailed, true},
    };
    for (const Case& c : cases) {
        LCutListAudio sound = take_;
        ScriptedOperation op;
        op.sound = &sound;
        op.selectionStart = c.start;
        op.selectionEnd = c.end;
        op.channelMode = c.channelMode;
        op.firstChannel = c.firstChannel;
        op.lastChannel = c.lastChannel;
        op.bandSelected = c.band;
        op.lowFrequency = c.low;
        op.highFrequency = c.high;
        op.process = [&](LCutListAudio* copy) {
            // Shortening the copy makes a wrong write-back visible: if the result reached the
            // sound, it would be 10 frames shorter than the take.
            copy->DeleteRange(0, 10); // changed before the answer
            if (c.stereoResult)
                copy->SetFormat(copy->GetRate(), 2);
            return c.processAnswer;
        };
        // Runs without a task context, so the runner has to accept null here.
        EXPECT_EQ(op.ApplyToSelection(nullptr), c.expected) << c.what;
        EXPECT_EQ(op.calls, c.processed ? 1 : 0) << c.what;
        EXPECT_TRUE(sound == take_) << c.what;
        // The end follows the result only on success; a caller can run again with the same
        // selection after a failure or a cancel.
        EXPECT_EQ(op.selectionEnd, c.end) << c.what;
    }
}

} // namespace
