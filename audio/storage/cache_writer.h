#pragma once

// The sinks through which new audio enters the cache: they write the ".aud"
// samples and the ".grf" peaks in one pass and, when finished, a fresh
// ".audinfo" with the format. Short writes (a full disk) set the error flag.

#include "audio/storage/cut_list.h"
#include "audio/storage/peak_file.h"
#include "audio/stream/sound_sink.h"

class LTaskContext;

// Writes under a cache id chosen by its owner and reports the frame count.
class ProcessedAudioCacheSink : public LSoundSinkBase
{
public:
    ProcessedAudioCacheSink(int32_t rate, uint8_t channels, const LCutListSegment& segment,
                            LSoundTime* framesOut);
    ~ProcessedAudioCacheSink() override;

    void Write(const float* buffer, LSoundTime frames) override;
    // Writes the last block and the side file, releases the id; the error
    // flag then tells the whole story. Done once; the destructor calls it.
    void Finish();

protected:
    bool OpenCacheFiles();
    void WriteFrames(const float* buffer, LSoundTime frames);

    int aud_ = -1;
    int grf_ = -1;
    LPeakBlock block_;
    LCutListSegment segment_;
    LSoundTime* frames_out_ = nullptr;
    bool finished_ = false;
};

// Takes a new cache id itself and, when finished, makes the target list one
// segment over the new file.
class AudioCacheSink : public LSoundSinkBase
{
public:
    AudioCacheSink(LCutListAudio* target, int32_t rate, uint8_t channels);
    ~AudioCacheSink() override;

    void Write(const float* buffer, LSoundTime frames) override;
    void Truncate(LSoundTime frames) override;
    uint16_t GetCacheId() const { return segment_.id; }

private:
    LCutListAudio* target_;
    LCutListSegment segment_;
    int aud_ = -1;
    int grf_ = -1;
    LPeakBlock block_;
};

void CreateAudioCacheSink(LSoundSink& out, LCutListAudio* target, int32_t rate, uint8_t channels);

// Renders source into the cache files of segment.id ("Process Audio", peaks
// limited below full scale); sourcePath names the file it was decoded from and
// may be null. 2 before any file is touched when the cache volume
// (GetFreeDiskSpace) lacks length x channels x 4 bytes + 100 MiB; 2 when the
// sink failed; otherwise the render status. The side file is written also
// after a cancel, for what was written.
int RenderStreamIntoCacheId(LTaskContext* task, LSoundSourceBase* source, const LCutListSegment& segment,
                            LSoundTime* framesOut, const char* sourcePath = nullptr);

// Renders source into a new cache id and makes target one segment over it,
// with the source's rate and channels (44100 and 1 without a source). The
// target is set whatever the status, to what was written.
int RenderStreamToNewCache(LTaskContext* task, LSoundSourceBase* source, LCutListAudio* target);
