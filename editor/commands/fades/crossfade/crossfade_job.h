#pragma once

// Joining two sounds with a crossfade on edit lists: the head of the
// fade-out sound and the tail of the fade-in sound stay segments of their
// caches; only the overlap is rendered, into one new cache file. Positions
// are whole milliseconds, turned into frames at the job's rate.

#include "audio/storage/cut_list.h"
#include "audio/stream/fade.h"
#include "audio/stream/sound_source.h"

#include <cstdint>

class LTaskContext;

// Codes of ProcessCrossfade besides a conversion's own failure codes.
constexpr uint32_t kCrossfadeDone = 0;
constexpr uint32_t kCrossfadeCancelled = 1;
// The mixed stretch could not be written (no cache id, a full disk).
constexpr uint32_t kCrossfadeWriteFailed = 2;

// Frames the mix reads and writes at once; also how often it asks whether
// the task was cancelled.
constexpr LSoundTime kCrossfadeMixBlock = 8192;

// An edit list's length in milliseconds: each segment converted at the
// list's rate, then summed.
int64_t CutListLengthMs(const LCutListAudio& list);

class CrossfadeJob
{
public:
    CrossfadeJob(int32_t rate, uint8_t channels);
    ~CrossfadeJob();
    CrossfadeJob(const CrossfadeJob&) = delete;
    CrossfadeJob& operator=(const CrossfadeJob&) = delete;

    // Pads the fade-out sound so that its fade completes and it reaches the
    // end of the fade-in sound, and builds its fade stream over it.
    void PrepareFadeOutStream();

    int64_t MsToFrames(int64_t ms) const;

    // Filled by the caller before each run.
    LCutListAudio fadeOutSound; // private copy; cut and padded by the run
    int64_t fadeOutStart = 0;   // ms in the fade-out sound
    int32_t fadeOutLength = 0;  // ms
    uint32_t fadeOutType = kFadeLinear;
    int64_t fadeInPosition = 0; // ms on the fade-out sound's time line, at least 0
    LCutListAudio fadeInSound;  // private copy; cut and padded by the run
    int64_t fadeInStart = 0;    // ms in the fade-in sound
    int32_t fadeInLength = 0;   // ms
    uint32_t fadeInType = kFadeLinear;

    // Worked out by the run.
    LCutListAudio mixed; // the rendered overlap: one new cache file
    LSoundSource mixedSource;
    LSoundSource fadeOutStream;
    LSoundSource fadeInStream;
    int64_t fadeOutOffset = 0; // ms
    int64_t fadeInOffset = 0;  // ms
    FadeEffect fadeInEffect;
    LSoundSource fadeOutSource;
    LSoundSource fadeInSource;
    LCutListAudio head;
    LCutListAudio tail;
    // True once the fade-in sound carries its leading silence, so a second
    // padding of the fade-out sound does not count the offset twice.
    bool fadeInPadded = false;

    // The answer: head + mixed + tail, and the frame 3 s before the mix.
    LCutListAudio result;
    LSoundTime previewStart = 0;

    int32_t rate;
    uint8_t channels;
};

// 0 done, 1 cancelled (result as before the run), 2 when the mixed stretch
// could not be written, else the code of a failed format conversion.
uint32_t ProcessCrossfade(CrossfadeJob* job, LTaskContext* task);
