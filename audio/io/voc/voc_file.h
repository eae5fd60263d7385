#pragma once

// Creative Voice files: a 26-byte header, then typed blocks that the stream
// plays in order (with repeats), decoding 8- and 16-bit PCM, G.711 and the
// 8- and 16-bit ADPCM variants. An RCA ".voc" (same extension, another
// format) gives status 5 so the open tries its decoder program.

#include "audio/stream/sound_source.h"

#include <cstdint>
#include <vector>

constexpr int kVocMaxEntries = 49;
constexpr uint8_t kVocTooManyBlocks = 8;

enum : uint16_t
{
    kVocUnsigned8 = 0,
    kVocAdpcm4 = 1,
    kVocAdpcm26 = 2,
    kVocAdpcm2 = 3,
    kVocSigned16 = 4,
    kVocALaw = 6,
    kVocMuLaw = 7,
    kVocAdpcm16 = 8192,
    kVocCodecUnset = 255,
};

struct VocBlockEntry
{
    uint32_t dataOffset = 0;
    uint32_t dataSize = 0;
    uint64_t sampleCount = 0; // all channels together
    int32_t repeatCount = 0;  // how many more times the entry plays
    bool silence = false;
};

// Samples of a sound block of n data bytes in the codec.
uint64_t VocSampleCount(uint16_t codec, uint64_t n);

class VocFileSource : public LSoundSourceBase
{
public:
    // Takes over fd.
    VocFileSource(int fd, int32_t rate, uint16_t codec, uint8_t channels, float peakBound,
                  std::vector<VocBlockEntry> entries);
    ~VocFileSource() override;

    void Read(float* buffer, LSoundTime frames) override;
    LSoundTime GetPosition() override { return position_; }
    LSoundTime GetLength() override { return length_; }
    void Seek(LSoundTime frame) override;

private:
    struct AdpcmChannel
    {
        int32_t predictor = 0;
        int32_t step = 0;
    };

    LSoundTime EntryFrames(size_t entry) const;
    size_t FirstSoundEntry() const;
    void Advance();
    // Moves the cursor over frames, producing them (zeros past the last entry).
    void Pump(float* out, LSoundTime frames);
    // Produces frames of the current entry from its frame offset.
    void Produce(float* out, LSoundTime frames);
    void ProducePcm(float* out, LSoundTime frames);
    void ProduceAdpcm(float* out, LSoundTime frames);
    // ADPCM carries its predictor from sample to sample: after a seek the
    // decoder replays from the start up to the new position.
    void ReplayAdpcmTo(LSoundTime frame);
    // Bytes of the current entry from offset; zeros past its data or the file.
    void ReadEntry(uint64_t offset, uint8_t* out, uint64_t count);

    int fd_;
    uint16_t codec_;
    std::vector<VocBlockEntry> entries_;
    LSoundTime length_ = 0;
    LSoundTime position_ = 0;
    size_t entry_ = 0;
    LSoundTime offset_ = 0; // frames into the current entry
    int32_t repetition_ = 0;
    std::vector<AdpcmChannel> adpcm_;
    bool referenceTaken_ = false;
    LSoundTime adpcmAt_ = 0; // the stream frame the ADPCM state belongs to
    std::vector<uint8_t> bytes_;
};

// The ".voc" stage of the open. Failures give a null stream: 4 cannot open,
// 3 short or foreign header or no blocks, 5 an RCA file, 8 too many blocks.
void OpenVocFile(LSoundSource& out, const char* path);
