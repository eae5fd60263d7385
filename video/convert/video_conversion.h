#pragma once

// The loop of Export to Video: sound from a stream into the audio side of
// the output and pictures from a frame source into the video encoder (or,
// for a lossless copy, compressed packets into the output container),
// interleaved by time, with "Video position:" progress and the remaining
// sound drained at the end.

#include "audio/stream/sound_sink.h"
#include "audio/stream/sound_source.h"
#include "video/pipeline/frame_pipeline.h"

class LTaskContext;

struct LVideoConversionJob
{
    LFrameSourceRef frames; // the null source: no pictures
    FrameWriterHolder encoder;
    LSoundSource sound;        // empty: no sound
    LSoundSink audioSink;      // empty: the sound is not written
    int32_t maxDurationMs = 0; // 0: none
    // Results.
    bool nonAdvancingFrame = false;
    bool encoderFailed = false;
    bool encoderFailedCode8 = false;
    int64_t result = 0;
    // A lossless copy when set.
    LPacketSource* packets = nullptr;
    LContainerWriter* container = nullptr;
    int64_t packetsCopied = 0;
    // End when the frame source or the sound is exhausted.
    bool stopAtEnd = false;
    // Wait for frames without a time-out.
    bool live = false;
};

// Audio blocks, passes and waits of the loop.
constexpr int64_t kConversionAudioBlockFrames = 8192;
constexpr int kConversionIdlePasses = 300;
constexpr int64_t kProgressRedrawMs = 100;
constexpr uint32_t kDrainWaitStepMs = 30;
constexpr uint32_t kDrainWaitLimitMs = 3000;

enum : int
{
    kConversionDone = 0,
    kConversionCancelled = 1,
    kConversionFailed = 2,
};

// 0 done, 1 cancelled, 2 the frame source or the encoder failed.
int RunVideoConversion(LTaskContext* ctx, LVideoConversionJob& job, const char* title, uint32_t flags);

// "Video position: hh:mm:ss.mmm" as the progress message and, with a total,
// min(position / total, 1) as the fraction, which it answers (0 without).
double ShowVideoPosition(LTaskContext* ctx, int64_t positionMs, int64_t totalMs, uint32_t flags);

// Length minus position of the job's sound; 0 without sound.
int64_t GetRemainingAudioFrames(LVideoConversionJob& job);
