#pragma once

// Renders a whole stream into a sink under a task context: converts it to the
// sink's format, optionally limits it and crossfades a second stream in, and
// writes in chunks of up to ten blocks while reporting progress.

#include "audio/stream/sound_sink.h"
#include "audio/stream/sound_source.h"

#include <cstdint>

class LTaskContext;

struct SoundWriteJob
{
    const char* title = nullptr;        // first status line
    LSoundSourceBase* source = nullptr; // read from its current position
    LSoundSinkBase* sink = nullptr;     // written from where it stands
    LSoundSourceBase* second = nullptr; // blended in by the crossfade; may be null
    uint8_t crossfade = 0;
    uint8_t limit = 0; // limit streams that can exceed full scale
    // A bounded render never fills a disk: a stream that does not report
    // itself growing is written at most one block past the length it
    // declared; a growing one is followed only while freeSpace(roomFolder)
    // keeps roomReserve bytes (an unknown answer, UINT64_MAX, passes).
    uint8_t bounded = 0;
    uint64_t (*freeSpace)(const char* folder) = nullptr;
    const char* roomFolder = nullptr;
    uint64_t roomReserve = 0;
};

enum : uint8_t
{
    kWriteDone = 0,
    kWriteCancelled = 1,
    kWriteFailed = 2,
    // Only from a bounded job: the stream delivered more than it declared
    // (what was written stops one block past it), or the volume ran low
    // while a growing stream was followed.
    kWriteOverrun = 3,
    kWriteNoRoom = 4,
};

// Frames per chunk when memory allows; one block otherwise.
constexpr int kWriteChunkBlocks = 10;

// 0 done (also when there was nothing to render), 1 cancelled, 2 failed, 3
// and 4 as above. What
// was written before a cancellation or failure stays in the sink. The job's
// streams and sink are not owned; the call holds its own references.
uint8_t WriteSourceToSink(LTaskContext* task, const SoundWriteJob* job);
