#pragma once

// An MP3 file read frame by frame for lossless editing: each frame's main
// data is put back together from the bit reservoir, its loudness can be
// changed through the global_gain fields without decoding, any frame can be
// reached with the reservoir it needs, and the bytes before the first audio
// frame (tags, the encoder's information frame) and after the last one are
// copied out, the encoder delay and padding patched on the way.

#include "audio/io/mp3/mpeg_frame_header.h"
#include "core/threads/thread.h"

#include <cstdint>
#include <deque>
#include <vector>

class LTaskContext;

// Bytes of earlier frame bodies not yet claimed as main data.
struct MP3DataChunk
{
    std::vector<uint8_t> bytes;
    uint32_t consumed = 0;
};

// Bytes placed into a queued output frame's body; null bytes stand for
// that many zeros.
struct MP3PlacedRun
{
    uint32_t size = 0;
    const uint8_t* bytes = nullptr;
};

struct MP3Frame
{
    MP3Frame() = default;
    // Deep copies that leave the queue link alone.
    MP3Frame(const MP3Frame& other) { *this = other; }
    MP3Frame& operator=(const MP3Frame& other);

    uint8_t header[4] = {};
    uint8_t crc[2] = {};
    bool hasCrc = false;
    std::vector<uint8_t> sideInfo; // 9, 17 or 32 bytes
    std::vector<uint8_t> mainData; // ceil(sum of part2_3_length / 8) bytes
    // Reservoir bytes before this frame's main data that belong to no frame.
    std::vector<uint8_t> extra;
    // The output queue of lossless saving: the next queued frame, and the
    // runs placed in this frame's body (bytes owned by frames still queued).
    MP3Frame* next = nullptr;
    std::vector<MP3PlacedRun> runs;

    // The header's version and channel fields, for reading the side information.
    LMpegFrameHeader Fields() const;
};

// What lossless saving reads frames from: a whole file or a run of its frames.
class MP3FrameSource
{
public:
    virtual ~MP3FrameSource() = default;

    virtual int64_t FrameCount() const = 0;
    virtual int64_t CurrentFrame() const = 0;
    // The next frame with the source's gain applied; false when none is left
    // (the frame is then cleared). The surplus reservoir bytes before its main
    // data go to extraOut's extra buffer when given, and are dropped otherwise.
    virtual bool ReadFrame(MP3Frame& frame, MP3Frame* extraOut) = 0;
    virtual void SeekToFrame(int64_t n) = 0;
    // The bytes before the first audio frame, the information frame's delay
    // and padding replaced; false when reading or writing failed.
    virtual bool CopyPrefix(int out, int64_t delay, int64_t padding) = 0;
    // The same, checking for cancel before each piece: 0 done, 1 cancelled, 2 failed.
    virtual int CopyPrefix(LTaskContext* task, int out, int64_t delay, int64_t padding) = 0;
    // Everything after the last audio frame (an ID3v1 tag, for one).
    virtual bool CopyTrailer(int out) = 0;
    // Moves every byte still held in the reservoir into frame's extra buffer.
    virtual void TakeReservoir(MP3Frame& frame) = 0;
    virtual int64_t EncoderDelay() const = 0;
    virtual int64_t EncoderPadding() const = 0;
    virtual int64_t SamplesPerFrame() const = 0;
};

class MP3FrameReader : public MP3FrameSource
{
public:
    // Opens and sets the file up; Ok() tells whether it holds audio frames.
    explicit MP3FrameReader(const char* path, float gain = 1.0f);
    ~MP3FrameReader() override;
    MP3FrameReader(const MP3FrameReader&) = delete;
    MP3FrameReader& operator=(const MP3FrameReader&) = delete;

    bool Ok() const { return fd_ >= 0 && frameCount_ > 0; }
    int64_t FrameCount() const override { return frameCount_; }
    int64_t FirstFrameOffset() const { return firstFrameOffset_; }
    // 0 when the file has no LAME tag.
    int64_t LameTagOffset() const { return lameTagOffset_; }
    bool IsMpeg1() const { return mpeg1_; }

    int64_t CurrentFrame() const override { return frameIndex_; }
    bool ReadFrame(MP3Frame& frame, MP3Frame* extraOut) override;
    void SeekToFrame(int64_t n) override;
    bool CopyPrefix(int out, int64_t delay, int64_t padding) override;
    int CopyPrefix(LTaskContext* task, int out, int64_t delay, int64_t padding) override;
    bool CopyTrailer(int out) override;
    void TakeReservoir(MP3Frame& frame) override;
    int64_t EncoderDelay() const override { return encoderDelay_; }
    int64_t EncoderPadding() const override { return encoderPadding_; }
    int64_t SamplesPerFrame() const override { return samplesPerFrame_; }

private:
    // The next header (searched for byte by byte), CRC and side information.
    bool ReadFrameHeader(MP3Frame& frame);
    // A whole frame with its main data taken from the reservoir and its body.
    bool ReadFrameData(MP3Frame& frame, MP3Frame* extraOut);
    void SkipBody(const MP3Frame& frame);
    int64_t CountFrames();
    int64_t ReadInput(void* buffer, int64_t n);
    void SkipInput(int64_t n);
    void SeekInput(int64_t offset);
    int64_t InputOffset();
    uint64_t Pending() const;
    // Moves n bytes from the reservoir's front to into (or drops them when null).
    void TakeFront(uint64_t n, uint8_t* into);

    int64_t frameCount_ = 0;
    int fd_ = -1;
    int64_t bytesLeft_ = 0;
    int64_t firstFrameOffset_ = 0;
    int64_t fileSize_ = 0;
    int64_t lameTagOffset_ = 0;
    LLockObject mutex_;
    std::deque<MP3DataChunk> reservoir_;
    int64_t frameIndex_ = 0;
    int64_t encoderDelay_ = 0;
    int64_t encoderPadding_ = 0;
    int64_t samplesPerFrame_ = 1152;
    float gain_ = 1.0f;
    bool mpeg1_ = true;
};

// The whole frames that hold samples [start, start + length) of a file.
class MP3FrameRange : public MP3FrameSource
{
public:
    MP3FrameRange(const char* path, int64_t start, int64_t length, float gain = 1.0f);

    bool Ok() const { return reader_.Ok(); }
    int64_t Count() const { return count_; }
    int64_t FrameCount() const override { return count_; }
    int64_t First() const { return first_; }
    int64_t FileFrames() const { return reader_.FrameCount(); }

    int64_t CurrentFrame() const override { return reader_.CurrentFrame() - first_; }
    bool ReadFrame(MP3Frame& frame, MP3Frame* extraOut) override
    {
        return reader_.ReadFrame(frame, extraOut);
    }
    void SeekToFrame(int64_t n) override { reader_.SeekToFrame(n + first_); }
    bool CopyPrefix(int out, int64_t delay, int64_t padding) override
    {
        return reader_.CopyPrefix(out, delay, padding);
    }
    int CopyPrefix(LTaskContext* task, int out, int64_t delay, int64_t padding) override
    {
        return reader_.CopyPrefix(task, out, delay, padding);
    }
    bool CopyTrailer(int out) override { return reader_.CopyTrailer(out); }
    void TakeReservoir(MP3Frame& frame) override { reader_.TakeReservoir(frame); }
    // The file's delay only for a range from its first frame, its padding
    // only for one that ends at its last frame.
    int64_t EncoderDelay() const override { return first_ == 0 ? reader_.EncoderDelay() : 0; }
    int64_t EncoderPadding() const override
    {
        return first_ + count_ == reader_.FrameCount() ? reader_.EncoderPadding() : 0;
    }
    int64_t SamplesPerFrame() const override { return reader_.SamplesPerFrame(); }

private:
    int64_t count_ = 0;
    MP3FrameReader reader_;
    int64_t first_ = 0;
};
