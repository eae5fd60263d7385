#pragma once

// A document's sound: an ordered list of segments, each a stretch of one
// cache file (or of silence) with its own gain. Edits only rearrange
// segments. Every segment in a list holds one reference on its cache id, so a
// cache file lives as long as some list, copy or stream uses it.

#include "audio/storage/mp3_lossless_context.h"
#include "core/files/sdf_types.h"

#include <cstddef>
#include <cstdint>
#include <list>
#include <vector>

class LTaskContext;
class LSoundSourceBase;
using LSoundTime = int64_t;

// MPEG frame facts of a segment's source; frameSamples 0 = not loaded yet.
struct LMP3FrameInfo
{
    uint64_t frameSamples = 0;
    uint64_t encoderDelay = 0;
    uint64_t padding = 0;
    uint64_t validLength = 0;
};

// A plain value: only a list's own copies hold cache references.
struct LCutListSegment
{
    LMP3FrameInfo mp3;
    uint16_t id = 0;
    LSoundTime length = 0;
    float gain = 1.0f;
    LSoundTime offset = 0; // may be negative: silence before the file's start
    LSDFKeptChunks kept;
};

class LCutListAudio : public LMP3LosslessModeListener
{
public:
    using Segments = std::list<LCutListSegment>;

    LCutListAudio();
    // Same context, rate and channels; the flag is not copied.
    LCutListAudio(const LCutListAudio& other);
    LCutListAudio& operator=(const LCutListAudio& other);
    ~LCutListAudio() override;

    // Rate, channels, flag and the segments' id, offset, length and gain.
    bool operator==(const LCutListAudio& other) const;
    bool operator!=(const LCutListAudio& other) const { return !(*this == other); }

    int32_t GetRate() const { return rate_; }
    uint8_t GetChannels() const { return channels_; }
    uint8_t GetFlag() const { return flag_; }
    void SetFormat(int32_t rate, uint8_t channels)
    {
        rate_ = rate;
        channels_ = channels;
    }
    void SetFlag(uint8_t flag) { flag_ = flag; }
    const Segments& GetSegments() const { return segments_; }
    size_t SegmentCount() const { return segments_.size(); }
    LSoundTime GetLength() const;
    LSDFKeptChunks& KeptChunks() { return kept_; }

    // Frees every segment (releasing its reference).
    void Clear();
    // One copy of segment (one more reference) becomes the only segment.
    void SetSingleSegment(const LCutListSegment& segment, int32_t rate, uint8_t channels);
    // Appends a copy of segment (one more reference).
    void AppendSegment(const LCutListSegment& segment);
    // Moves every segment of from, its reference with it, to the end of this
    // list; from is left without segments. Nothing is copied.
    void TakeSegments(LCutListAudio* from);
    // Reads a project record (rate, channels, flag, segments) and appends its
    // segments; false on a short read, keeping what was appended.
    bool ReadBinary(int fd);

    void DeleteRange(LSoundTime start, LSoundTime end);
    void InsertSilence(LSoundTime at, LSoundTime length);
    void Insert(LSoundTime at, const LCutListAudio& other);
    void Crop(LSoundTime start, LSoundTime end);
    void CopyRangeTo(LSoundTime start, LSoundTime end, LCutListAudio* out) const;
    void ScaleGain(float factor);

    bool HasLosslessSegments() const;
    // The beats of every segment's cache (quality 2 or more) in list
    // positions, ascending; a beat at a segment's very end is included.
    void GetBeatPositions(std::vector<LSoundTime>* out) const;
    void SnapToMP3Frame(LSoundTime position, bool down, bool nearest, LSoundTime* out);
    // The MP3 frame length of the first segment with a lossless side file
    // (its frame facts loaded when they are not yet); 1152 when none has one.
    LSoundTime LosslessFrameLength();
    void OnLosslessModeChanged(bool on) override;

private:
    Segments::iterator InsertCopy(Segments::iterator before, const LCutListSegment& segment);
    Segments::iterator Erase(Segments::iterator it);
    static LCutListSegment MakeSilence(LSoundTime length);

    LSDFKeptChunks kept_;
    int32_t rate_ = 44100;
    uint8_t channels_ = 1;
    uint8_t flag_ = 0;
    Segments segments_;
};

// A single segment over the whole of a cache file, when its format can be
// read; the list is left as it was otherwise.
void MakeCacheFileCutList(uint16_t id, LCutListAudio* out);

struct LRenderToAudioRequest
{
    LCutListAudio* target = nullptr;
    LSoundSourceBase* source = nullptr;
};
// Renders the stream into a new cache id and makes that the target's only
// segment. 0 done, 1 cancelled, 2 failed (no free id, no room, write error);
// the target is unchanged on failure.
int RenderStreamToAudio(LTaskContext* task, const LRenderToAudioRequest& request);

struct LConvertAudioRequest
{
    LCutListAudio* list = nullptr;
    int32_t rate = 44100;
    uint8_t channels = 1;
};
// Resamples and re-channels a list in place (rendering a new cache).
int ConvertAudioFormat(LTaskContext* task, const LConvertAudioRequest& request);
