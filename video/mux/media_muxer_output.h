#pragma once

// The object behind an export on our own container road: it owns the
// output file, the muxer, the video encoder and the audio encoder and
// remembers the stream indexes. Counted: the writer node and the audio sink
// each hold it, and the last release drains the encoders into the muxer and
// completes the file.

#include "video/encode/audio_encoder_queue.h"
#include "video/encode/video_encoder.h"
#include "video/encode/video_export_settings.h"
#include "video/mux/media_muxer.h"

#include <atomic>
#include <cstdint>
#include <memory>

struct LMuxerOutputResult
{
    bool completed = false; // the finished file is in place (every frame encoded)
    int writeError = 0;     // errno of the first failed open, write or rename
};

class LMediaMuxerOutput
{
public:
    LMediaMuxerOutput() = default;
    // Opens the file and picks the container writer for the settings: AVI
    // with H.264, then Matroska, MP4 and QuickTime on our own writers. A file
    // that cannot be opened leaves descriptor -1 (the writers then skip
    // their writes; WriteError tells why).
    LMediaMuxerOutput(const VideoExportSettings& settings, const LWriteTarget& path);
    // Drains the video encoder (its configuration record to the muxer
    // first), then the audio encoder, destroys the muxer (which completes
    // the file) and closes the file. A file the muxer did not complete is
    // discarded with the file object.
    virtual ~LMediaMuxerOutput();
    LMediaMuxerOutput(const LMediaMuxerOutput&) = delete;
    LMediaMuxerOutput& operator=(const LMediaMuxerOutput&) = delete;

    void AddRef() { refs_.fetch_add(1, std::memory_order_relaxed); }
    // Deletes the output at the last release.
    void Release();
    int32_t RefCount() const { return refs_.load(); }

    VideoExportSettings settings;
    // -1 none, 0 the AVI writer, 1 the MP4, QuickTime or Matroska writer.
    int32_t muxerKind = -1;
    std::unique_ptr<LVideoEncoder> videoEncoder;
    std::unique_ptr<LAudioEncoderQueue> audioEncoder;
    std::unique_ptr<LMediaMuxer> muxer;
    int32_t videoIndex = -1;
    int32_t audioIndex = -1;
    uint8_t firstFrameWritten = 0;
    LMediaOutputFile file;
    // Filled by the teardown; whoever wants the outcome holds a copy.
    std::shared_ptr<LMuxerOutputResult> result = std::make_shared<LMuxerOutputResult>();

private:
    std::atomic<int32_t> refs_{1};
};

// Drops one count and clears the pointer.
void ReleaseMuxerOutputRef(LMediaMuxerOutput*& output);
