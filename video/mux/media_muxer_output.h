#pragma once

// The object behind an export on our own container road: it owns the
// output file, the muxer and the audio encoder and remembers the stream
// indexes. Counted: the writer node and the audio sink each hold it, and
// the last release drains the encoder into the muxer and completes the file.

#include "video/encode/audio_encoder_queue.h"
#include "video/mux/media_muxer.h"

#include <atomic>
#include <cstdint>
#include <memory>

class LMediaMuxerOutput
{
public:
    LMediaMuxerOutput() = default;
    // The audio encoder's end of input and its last packets into the muxer,
    // then the muxer (which completes the file). A file the muxer did not
    // complete is discarded with the file object.
    virtual ~LMediaMuxerOutput();
    LMediaMuxerOutput(const LMediaMuxerOutput&) = delete;
    LMediaMuxerOutput& operator=(const LMediaMuxerOutput&) = delete;

    void AddRef() { refs_.fetch_add(1, std::memory_order_relaxed); }
    // Deletes the output at the last release.
    void Release();

    // -1 none, 0 the AVI writer, 1 the MP4, QuickTime or Matroska writer.
    int32_t muxerKind = -1;
    std::unique_ptr<LAudioEncoderQueue> audioEncoder;
    std::unique_ptr<LMediaMuxer> muxer;
    int32_t videoIndex = -1;
    int32_t audioIndex = -1;
    LMediaOutputFile file;

private:
    std::atomic<int32_t> refs_{1};
};

// Drops one count and clears the pointer.
void ReleaseMuxerOutputRef(LMediaMuxerOutput*& output);
