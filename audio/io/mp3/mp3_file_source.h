#pragma once

// The MPEG audio stream over a file: its set-up (tags skipped, first frame
// found, VBR headers and the LAME tag read, length decided), its positions,
// reading and seeking, and the decode-ahead thread that parses frames ahead
// into a ring of batches while the reader synthesises the one it took. The
// frame decoder itself sits behind LMpegFrameDecoder; until one is installed
// a stream that set up well reports status 7, so the open goes on to the
// later stages.

#include "audio/io/mp3/mp3_file_reader.h"
#include "audio/io/mp3/mp3_layer3.h"
#include "audio/io/mp3/mpeg_stream_scan.h"
#include "audio/stream/sound_source.h"
#include "audio/storage/lossless_mp3.h"
#include "core/threads/signal_object.h"
#include "core/threads/thread.h"
#include "core/threads/task_context.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>

class MP3FileSource;

// One decoded frame. Touched by the decode-ahead thread while its batch is
// requested and by the stream after the batch is done, never by both.
struct LMpegFrameSlot
{
    float samples[2 * 1152] = {};
    uint32_t frames = 0; // sample frames in samples
    // The parsed frame the decoder hands from its thread to the synthesis.
    LMpegParsedFrame parsed;
    uint8_t result = 0;  // the decoder's answer for this frame
    int64_t frameIndex = 0;     // counted from the first decodable frame
    int64_t totalFrames = 0;    // the decoder's count after this frame
    int64_t leadingSkipped = 0; // undecodable frames at the start
};

// Up to kMpegBatchFrames frames decoded in one go, and the pipes that hand
// them between the stream and the decode-ahead thread: one request and one
// done per batch rather than per frame, so the hand-over costs little.
constexpr int kMpegBatchFrames = 8;
// Batches in the ring: the thread may run this many ahead of the reader, so
// that a thread that gets its processor late still finds work queued.
constexpr int kMpegAheadBatches = 4;
struct LMpegFrameBatch
{
    LMpegFrameSlot frames[kMpegBatchFrames];
    int wanted = 1; // frames asked for, set before the request
    int count = 0;  // frames decoded; the last one may be the end (result not 0)
    LSignalObject request;
    LSignalObject done;
    LMpegFrameBatch* next = this;
};

// What the stream asks of a frame decoder. DecodeNextFrame runs on the
// decode-ahead thread when there is one; Position and CompleteFrameIndex
// only while that thread waits for a request.
class LMpegFrameDecoder
{
public:
    virtual ~LMpegFrameDecoder() = default;
    // Decodes the frame after the last one into the slot and answers the
    // result byte: 0 for a frame, anything else for none.
    virtual uint8_t DecodeNextFrame(LMpegFrameSlot* slot) = 0;
    // On the reading thread, after DecodeNextFrame answered 0 for the slot:
    // the part of decoding left to it (the synthesis into samples).
    virtual void Synthesize(LMpegFrameSlot* slot) { (void)slot; }
    // The same with the samples going to out (slot->frames frames of
    // channels) in place of the slot's own: a frame read whole goes straight
    // into the reader's buffer, with no copy out of the slot.
    virtual void SynthesizeInto(LMpegFrameSlot* slot, float* out, int channels)
    {
        Synthesize(slot);
        std::copy_n(slot->samples, size_t(slot->frames) * size_t(channels), out);
    }
    // The next frame decoded is the one that holds sample.
    virtual void Position(LSoundTime sample) = 0;
    // Indexes every frame of a VBR stream.
    virtual void CompleteFrameIndex() {}
    // The frame count (with the leading undecodable frames) and those frames,
    // asked only while the thread waits.
    virtual void Totals(int64_t* totalFrames, int64_t* leadingSkipped) const
    {
        (void)totalFrames;
        (void)leadingSkipped;
    }
};

// Builds the decoder for a stream whose set-up succeeded; null when it cannot.
using LMpegFrameDecoderFactory = LMpegFrameDecoder* (*)(MP3FileSource& source);
void SetMpegFrameDecoderFactory(LMpegFrameDecoderFactory factory);

// Tests: the processor count the next streams see; 0 restores the real one.
void SetMpegProcessorCountForTesting(int count);

// The frame records and the seek table are refused above 1,000,000 bytes
// when that is more than half the available memory.
bool MpegAllocationAllowed(uint64_t bytes);
// Tests: allocations above this many bytes are refused; 0 restores the rule.
void SetMpegAllocationLimitForTesting(uint64_t bytes);

class LMpegDecodeAheadThread : public LThread
{
public:
    explicit LMpegDecodeAheadThread(MP3FileSource* source) : source_(source) {}
    ~LMpegDecodeAheadThread() override { StopAndWait(); }

protected:
    void Run() override;

private:
    MP3FileSource* source_;
};

class MP3FileSource : public LSoundSourceBase
{
public:
    // mode 1 completes the frame index of a VBR stream before priming.
    MP3FileSource(const char* path, uint32_t mode, bool flag);
    // MPEG audio inside a WAV file: fd is positioned at the first data byte
    // and is owned by the stream from here on; the frames end after length
    // bytes (the data chunk), or at the end of the file when it is negative.
    MP3FileSource(int fd, uint32_t mode, int64_t length = -1);
    ~MP3FileSource() override;

    // Positions count from the decoder's 529-sample delay on, and from the
    // encoder delay on when trimming; without a decoder reading gives silence.
    void Read(float* buffer, LSoundTime frames) override;
    LSoundTime GetPosition() override;
    LSoundTime GetLength() override;
    void Seek(LSoundTime frame) override;

    const LMpegStreamInfo& Info() const { return info_; }
    MP3FileReader& Reader() { return reader_; }
    bool Flag() const { return flag_; }
    int ProcessorCount() const { return processors_; }
    bool UsesDecodeAhead() const { return decodeAhead_; }
    // The frame whose samples come next (from the first decodable frame)
    // and the samples of it already delivered.
    int64_t CurrentFrame() const { return currentFrame_; }
    int64_t OffsetInFrame() const { return offsetInFrame_; }

    // The next decoded frame; it stays valid until the next call. Null
    // without a decoder.
    const LMpegFrameSlot* TakeDecodedFrame();
    // Repositions the decoder; the following frames start at sample's frame.
    void PositionDecoder(LSoundTime sample);

private:
    friend class LMpegDecodeAheadThread;

    void SetUp(uint32_t mode);
    void Advance(LSoundTime frames);
    LSoundTime SamplesLeft();
    // Tagged files joined: the first file's padding is cut where its tag's
    // count of frames ends, and the frames after it sound on (as mpg123
    // gives them). The cut in decoded samples from the first frame: it ends
    // at HoleEnd() and is HoleLength() long (0 without a join).
    LSoundTime HoleLength() const;
    LSoundTime HoleEnd() const;
    void Request(LMpegFrameBatch* batch);
    void AwaitDone(LMpegFrameBatch* batch);
    // TakeDecodedFrame without the synthesis, which the reader then runs
    // into the slot or straight into its buffer.
    LMpegFrameSlot* TakeParsedFrame();
    // The held frame's samples into its slot, if they are still to be made:
    // every frame taken goes through the synthesis once, in order.
    void SynthesizeBuffered();

    MP3FileReader reader_;
    LMpegStreamInfo info_;
    bool flag_ = false;
    LSoundTime position_ = 0; // without a decoder
    int64_t totalFrames_ = 0;
    int64_t leadingSkipped_ = 0;
    int64_t currentFrame_ = 0;
    int64_t offsetInFrame_ = 0;
    int64_t samplesPerFrame_ = 1152;
    int64_t encoderDelay_ = 0;
    int64_t encoderPadding_ = 0;
    LMpegFrameSlot* buffered_ = nullptr; // holds currentFrame_ when set
    bool unsynthesized_ = false;         // buffered_'s samples are not made yet
    int processors_ = 1;
    bool decodeAhead_ = false;
    LMpegFrameDecoder* decoder_ = nullptr;
    LMpegFrameBatch* batches_ = nullptr; // one, or kMpegAheadBatches in a ring with the thread
    LMpegFrameBatch* current_ = nullptr;  // the batch frames are taken from
    bool currentTaken_ = false;           // current_'s done was taken: it is ours
    int outstanding_ = 0;                 // requested batches whose done is not taken, from current_ (or the one after it) on
    LMpegFrameBatch* expected_ = nullptr; // the batch the thread waits on after those
    int taken_ = 0;     // frames of current_ handed out
    int batchSize_ = 1; // the next request's size: 1 after a repositioning, doubling to the whole batch
    LMpegDecodeAheadThread thread_{this};
};

// The ".mp3" stage of the open dispatch.
void OpenMP3File(LSoundSource& out, const char* path);

// The facts the lossless side files need, from the set-up alone.
bool ReadMP3FileFacts(const char* path, LMP3FileFacts* out);
