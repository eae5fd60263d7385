#pragma once

// The operations behind the editor's Amplify, Remove Clipping, Pitch Speed
// Profile and One Click Master commands: a named gain stream rendered over
// the selection, the gain of the segments scaled without rendering (lossless
// MP3 editing), the clipping repair, the speed profile, the mastering result
// put in place, and the walk that repeats Amplify on the other open files.

#include "editor/commands/effects/stream/stream_effect_operation.h"
#include "toolkit/window/dialogs/progress_window.h"

#include <cstdint>
#include <string>

class KREditorFrame;
class KRFileWindow;
class LCutListAudio;
class LRatePointList;

// The percentage Amplify applies for a linear gain: gain x 100 taken up to
// the next whole number (1.5: 150, 1.234: 124). A gain read back from its
// decimal text (1.1) is not pushed one percent up by the float error.
int32_t AmplifyPercentForGain(double gain);

class NamedAmplifyOperation : public KRStreamEffectOperation
{
public:
    const char* GetName() const override { return name.c_str(); }
    // An Amplify stream whose gain is percent / 100.
    void CreateStream(LSoundSource& out, const LSoundSource& input) override;
    std::string name = "Amplify";
    int16_t percent = 100;
};

// Scales every segment's gain by percent / 100: the frames stay those of the
// file, and the length does not change.
class SegmentGainAmplifyOperation : public KREffectOperation
{
public:
    const char* GetName() const override { return "Amplify"; }
    int Process(LTaskContext* task, LCutListAudio* sound) override;
    int32_t percent = 100;
};

// Finds the clipped runs of each channel (first half of the progress) and
// renders the repaired stream (second half). Audio without clipping is left
// as it is.
class RemoveClippingOperation : public KREffectOperation
{
public:
    const char* GetName() const override { return "Remove Clipping"; }
    int Process(LTaskContext* task, LCutListAudio* sound) override;
};

// The speed profile over the selection: a stream over a copy of the points,
// so the caller may change its list while the render runs.
class PitchSpeedProfileOperation : public KRStreamEffectOperation
{
public:
    const char* GetName() const override { return "Pitch Speed Profile"; }
    void CreateStream(LSoundSource& out, const LSoundSource& input) override;
    const LRatePointList* points = nullptr; // the caller's
    uint32_t mode = 0;                      // 0 pitch and speed, 1 pitch, 2 speed
};

// Puts the result the mastering dialog computed in place of the selection;
// 1 when the task is cancelled, 2 without a result.
class OneClickMasterOperation : public KREffectOperation
{
public:
    const char* GetName() const override { return "One Click Master"; }
    int Process(LTaskContext* task, LCutListAudio* sound) override;
    const LCutListAudio* result = nullptr; // the caller's
};

// Amplify on every other open file: each with audio and room on its volume
// shows "Applying to %s" and gets its own undo transaction.
struct AmplifyOpenFilesJob
{
    KREditorFrame* frame = nullptr;
    KRFileWindow* done = nullptr; // the window the command processed itself
    int32_t percent = 100;
    bool lossless = false; // the segment-gain form
    const char* actionName = "Amplify";
    const char* usageName = "CmAmplify";
};
// 0 every file walked, 1 cancelled (the files before keep their change), 2
// when the frame does not ask for all open files. A failing file is left as
// it was and the walk goes on.
int AmplifyOpenFiles(LTaskContext* task, const AmplifyOpenFilesJob& job);

class AmplifyOpenFilesTask : public LTaskWorker
{
public:
    AmplifyOpenFilesTask(LWindow* owner, const AmplifyOpenFilesJob& job, const char* title)
        : LTaskWorker(owner, title, 0), job(job)
    {
    }
    void Run() override { status = AmplifyOpenFiles(this, job); }
    AmplifyOpenFilesJob job;
    int status = 2;
};
