#pragma once

// Streams over ".aud" cache files (raw interleaved little-endian floats) and
// over whole edit lists. CreateCutListSource is how the rest of the program
// turns a list into sound.

#include "audio/storage/cut_list.h"
#include "audio/stream/sound_source.h"

#include <cstdint>

// A new stream over a private copy of list (its segments hold their own
// cache references, so later edits to list do not reach it). Status 1 for an
// empty list, 3 for an invalid format; it always reads (silence).
void CreateCutListSource(LSoundSource& out, const LCutListAudio& list);

// Format from the id's side file, frame count from the size of its ".aud".
bool GetCacheAudioInfo(uint16_t id, uint32_t* rate, uint8_t* channels, LSoundTime* frames);

// A silent error stream carrying status.
void CreateErrorSource(LSoundSource& out, uint8_t status);

// Reads one ".aud" file; silence before its start and after its end.
class LCacheReaderSource : public LSoundSourceBase
{
public:
    // Takes ownership of fd (-1: reads silence).
    LCacheReaderSource(int32_t rate, uint8_t channels, int fd, float gain);
    ~LCacheReaderSource() override;

    void Read(float* buffer, LSoundTime frames) override;
    LSoundTime GetPosition() override;
    LSoundTime GetLength() override;
    void Seek(LSoundTime frame) override;

private:
    int fd_;
    int64_t bytes_per_frame_;
    float gain_;
    LSoundTime out_of_file_ = 0; // <0: silence still due before the file; >0: frames past its end
};

// One segment's stretch of an inner stream; the owning list stream bounds it.
class LCutListWindowSource : public LSoundSourceBase
{
public:
    LCutListWindowSource(int32_t rate, uint8_t channels, const LCutListSegment* segment,
                         const LSoundSource& inner);

    void Read(float* buffer, LSoundTime frames) override;
    LSoundTime GetPosition() override;
    LSoundTime GetLength() override;
    void Seek(LSoundTime frame) override;

private:
    const LCutListSegment* segment_;
    LSoundSource inner_;
};

class LCutListSource : public LSoundSourceBase
{
public:
    explicit LCutListSource(const LCutListAudio& list);

    void Read(float* buffer, LSoundTime frames) override;
    LSoundTime GetPosition() override;
    LSoundTime GetLength() override;
    void Seek(LSoundTime frame) override;

private:
    void OpenNextSegment();
    void Restart();

    LCutListAudio list_;
    LCutListAudio::Segments::const_iterator next_;
    LSoundSource window_;
    LSoundTime segment_start_ = 0;
};
