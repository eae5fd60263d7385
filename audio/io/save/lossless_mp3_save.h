#pragma once

// Saving a sound that still consists of stretches of the MP3 frames it was
// opened from without re-encoding them: the frames of every untouched
// stretch are copied from the segment's ".orvomp3" side file and only what
// lies between (edits, and the samples up to a frame boundary) is encoded.
// The file is written beside the target and renamed over it only when
// complete, so a failure or cancel keeps the old file.

#include "audio/io/mp3/mp3_frame_reader.h"
#include "audio/io/save/encoder_settings.h"
#include "audio/storage/cut_list.h"
#include "audio/stream/sound_source.h"

#include <memory>
#include <string>
#include <vector>

class LTaskContext;

enum : int
{
    kLosslessSaveDone = 0,
    kLosslessSaveCancelled = 1,
    kLosslessSaveFailed = 2,
};

// Whether a side file's settings can be merged (bit rates 8..320 and so on).
bool IsValidLosslessSettings(const MP3EncoderSettings& s);
// Folds next into merged: CBR only when both are CBR at one rate; the larger
// CBR rate, VBR maximum, method, lowpass and ABR rate; the smaller VBR
// minimum, VBR quality, channel mode and quality; flags stay set once set.
void MergeLosslessSettings(MP3EncoderSettings* merged, const MP3EncoderSettings& next);

int SaveLosslessMP3(LTaskContext* task, const LCutListAudio& sound, const char* target);

// A source without frames: what a join at the very start of a document
// stands on.
class MP3EmptyFrameSource : public MP3FrameSource
{
public:
    int64_t FrameCount() const override { return 0; }
    int64_t CurrentFrame() const override { return 0; }
    bool ReadFrame(MP3Frame&, MP3Frame*) override { return false; }
    void SeekToFrame(int64_t) override {}
    bool CopyPrefix(int, int64_t, int64_t) override { return false; }
    int CopyPrefix(LTaskContext*, int, int64_t, int64_t) override { return 0; }
    bool CopyTrailer(int) override { return false; }
    void TakeReservoir(MP3Frame&) override {}
    int64_t EncoderDelay() const override { return 0; }
    int64_t EncoderPadding() const override { return 0; }
    int64_t SamplesPerFrame() const override { return 1152; }
};

// Where two frame sources meet. The last frames before the join and the
// first after it are held as records; those beside the join are encoded
// anew (from the sound around them) so the bit reservoir that the frames
// after the join expect is there. Without CBR, bit rates near the join are
// raised first.
class MP3FrameSeam : public MP3FrameSource
{
public:
    // Takes both sources; join is the timeline sample where next begins.
    MP3FrameSeam(const MP3EncoderSettings& settings, MP3FrameSource* previous, MP3FrameSource* next,
                 const LSoundSource& sound, int64_t join);
    ~MP3FrameSeam() override;

    int64_t FrameCount() const override { return a_ + b_; }
    int64_t CurrentFrame() const override { return current_; }
    bool ReadFrame(MP3Frame& frame, MP3Frame* extraOut) override;
    void SeekToFrame(int64_t n) override;
    bool CopyPrefix(int out, int64_t delay, int64_t padding) override;
    int CopyPrefix(LTaskContext* task, int out, int64_t delay, int64_t padding) override;
    bool CopyTrailer(int out) override;
    void TakeReservoir(MP3Frame& frame) override;
    int64_t EncoderDelay() const override;
    int64_t EncoderPadding() const override;
    int64_t SamplesPerFrame() const override;

    // Frames encoded anew on each side of the join, and whether every frame
    // near it finds the main data room it needs.
    int32_t TailReencoded() const;
    int32_t HeadReencoded() const;
    bool RoomMet() const { return roomMet_; }

private:
    struct Record
    {
        MP3Frame frame;
        MP3EncoderSettings settings;
        bool reencoded = false;
        bool lowered = false;
    };
    // Simulates laying the records out from the reservoir the first tail
    // frame is known to find; the bytes missing, and the reservoir left.
    int64_t Shortfall(int32_t* endReservoir, std::vector<int32_t>* before) const;
    bool Reencode(Record& r, int64_t position);
    int64_t Position(size_t record) const;

    std::unique_ptr<MP3FrameSource> previous_, next_;
    int64_t a_ = 0, b_ = 0, current_ = 0;
    int32_t p_ = 0, n_ = 0;
    std::vector<Record> records_; // P tail records, then N head records
    int32_t firstBegin_ = 0;      // main_data_begin of the first tail frame as read
    int32_t nextBegin_ = -1;      // that of the next source's frame N, -1 without one
    int64_t join_ = 0;
    int64_t headSamples_ = 0;
    LSoundSource sound_;
    bool roomMet_ = true;
};

// Builds the chain of frame sources of one lossless save.
struct LosslessMP3Assembler
{
    int64_t timelineSamples = 0;
    int64_t framedSamples = 0; // timeline samples minus these are pending
    std::unique_ptr<MP3FrameSource> chain;
    MP3EncoderSettings settings; // the source file's encoding
    LSoundSource sound;          // the whole edited sound
    std::string tempFolder;      // the encoded pieces go here
};

// The source joins the chain (at the right: seams nest to the left); with
// join a seam is built even at the start. Ownership passes to the chain.
void AppendFrameSource(LosslessMP3Assembler* assembler, MP3FrameSource* source, bool join);
// Adds samples to the timeline and encodes the whole 1152-sample blocks
// pending; 0 or the encoding job's status.
int EncodePendingToFrames(LosslessMP3Assembler* assembler, LTaskContext* task, int64_t samples);

struct MP3EncodeJob
{
    LSoundSource source;
    const char* path = nullptr;
    MP3EncoderSettings settings;
};
// Renders the source (limited) into an MP3 file at the source's own rate:
// "Encoding mp3". 0 done, 1 cancelled, 2 failed.
int EncodeSourceToMP3File(LTaskContext* task, const MP3EncodeJob& job);
// Encodes three frames' audio around position and gives the frame its
// middle frame's side information and main data; the frame keeps its bit
// rate and padding. False (frame unchanged) when that fails.
bool ReencodeSeamFrame(MP3Frame& frame, const MP3EncoderSettings& settings, const LSoundSource& sound,
                       int64_t position);
