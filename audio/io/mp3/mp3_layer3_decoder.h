#pragma once

// The layer III frame decoder behind LMpegFrameDecoder: the frame search over
// the file (ID3v2 tags skipped inside it), frames that belong to the stream,
// the bit reservoir, the seek-point table with its running estimate of the
// frame count, and the landing of a seek 23 frames early with the warm-up
// decoding. Frame indexes count from the first decodable frame.

#include "audio/io/mp3/mp3_file_source.h"
#include "audio/io/mp3/mp3_layer3.h"

#include <cstdint>

struct MP3SeekPoint
{
    uint64_t frame = ~uint64_t(0); // all ones: empty
    uint64_t offset = 0;
};

class LMpegLayer3Decoder : public LMpegFrameDecoder
{
public:
    LMpegLayer3Decoder(MP3FileReader& reader, const LMpegStreamInfo& info);
    ~LMpegLayer3Decoder() override;

    // Parses the next frame into the slot (the decode-ahead thread's part).
    uint8_t DecodeNextFrame(LMpegFrameSlot* slot) override;
    // Synthesises the slot's parsed frame into its samples (the reader's part).
    void Synthesize(LMpegFrameSlot* slot) override;
    void SynthesizeInto(LMpegFrameSlot* slot, float* out, int channels) override;
    void Position(LSoundTime sample) override;
    void CompleteFrameIndex() override;
    void Totals(int64_t* totalFrames, int64_t* leadingSkipped) const override;

    // The next Layer III header from the file position; the position is left
    // after the header and its CRC. headerOffset is where the header starts.
    // A header found past bytes that are not one is taken on the length
    // walk's terms (see Confirmed).
    bool FindMP3FrameHeader(LMpegFrameHeader* header, int64_t* headerOffset);
    // The next header of this stream's version, rate and channel layout.
    bool FindMatchingHeader(MP3FrameRecord& record);
    // The next frame into record: side information, main data with the
    // reservoir, spectrum; one that cannot be decoded (no reservoir, side
    // information out of the rules) comes back marked silent.
    // lines, when given, takes the spectrum in place of record.spectrum.
    bool ParseFrame(MP3FrameRecord& record, float (*lines)[2][576] = nullptr);
    // Steps over one frame, recording its seek point.
    bool SkipFrame();
    void RecordSeekPoint(uint64_t frame, int64_t headerOffset);
    bool ResizeSeekTable(uint64_t count);

    void SetFilePosition(int64_t offset) { pos_ = offset; }
    int64_t FilePosition() const { return pos_; }
    int64_t CurrentFrame() const { return currentFrame_; }
    uint64_t SeekPointCount() const { return seekPointCount_; }
    const MP3SeekPoint* SeekTable() const { return seekTable_; }
    bool UsesSeekTable() const { return useSeekTable_; }
    LMpegSynthesis& Synthesis() { return synth_; }

private:
    bool ReadBytes(int64_t offset, uint8_t* out, int64_t n);
    bool Confirmed(const LMpegFrameHeader& h, int64_t at);
    // The next frame parsed, with its seek point; index is its frame index.
    bool ParseNextFrame(int64_t* index, float (*lines)[2][576] = nullptr);
    // ParseNextFrame and the synthesis into pcm.
    bool DecodeFrame(int32_t* pcm, int64_t* index);
    void Land(int64_t start);

    MP3FileReader& reader_;
    LMpegFrameHeader streamHeader_;
    uint32_t freeFormatLength_ = 0;
    int64_t dataStart_ = 0;
    int64_t dataEnd_ = 0;
    int64_t pos_ = 0;
    bool skipped_ = false; // the last search passed over bytes
    uint8_t cache_[8192];
    int64_t cacheStart_ = 0;
    int64_t cacheLength_ = 0;

    MP3FrameRecord* record_ = nullptr;
    LMpegSynthesis synth_;
    int32_t pcm_[2 * 1152];

    int64_t samplesPerFrame_ = 1152;
    int64_t totalFrames_ = 0;
    int64_t leadingSkipped_ = 0;
    int64_t currentFrame_ = 0;
    double bytesPerFrame_ = 0;
    bool useSeekTable_ = false;
    MP3SeekPoint* seekTable_ = nullptr;
    uint64_t seekPointCount_ = 0;
    uint64_t seekPointCapacity_ = 0;
    uint64_t framesPerSeekPoint_ = 1;
    uint64_t highestSeekPoint_ = 0;
};

// The factory the program installs with SetMpegFrameDecoderFactory.
LMpegFrameDecoder* MakeMpegLayer3Decoder(MP3FileSource& source);
