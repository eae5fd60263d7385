#pragma once

// The AVI writer with OpenDML indexes: a zero-filled header area that is
// rewritten at the end, "00dc" picture and "01wb" sound chunks, an "idx1"
// index for the first RIFF, "AVIX" RIFFs past it, and standard and super
// indexes that cover the whole file (turned into "JUNK" when the file ends
// inside its first RIFF).

#include "video/mux/media_muxer.h"

#include <cstdint>
#include <mutex>
#include <vector>

class LAviMuxer : public LMediaMuxer
{
public:
    static constexpr uint32_t kStandardIndexEntries = 15000;
    static constexpr uint32_t kSuperIndexEntries = 1000;
    static constexpr uint64_t kFirstRiffLimit = 1000000001;
    static constexpr uint64_t kRiffLimit = 2000000001;

    explicit LAviMuxer(LMediaOutputFile* file);
    // Completes the file.
    ~LAviMuxer() override;

    // False when started already or not ready.
    bool Start() override;
    // Stream 0 pictures, 1 sound; false for another stream, before Start,
    // without a file or once the index is full.
    bool WritePacket(const LMediaPacket& packet, uint32_t stream) override;
    // Grows the picture format record by the data (after its 40 bytes).
    void SetVideoCodecData(const uint8_t* data, uint64_t size) override;
    // Writes the last indexes, rewrites the header and closes the file.
    void Finish() override;

    // Set-up before Start. The picture record is a 40-byte bitmap header.
    void SetReady(bool ready) { ready_ = ready; }
    bool IsReady() const { return ready_; }
    void SetVideoFormat(const uint8_t* record, uint32_t size);
    void SetVideoTimeBase(uint32_t scale, uint32_t rate, uint64_t frameDuration100ns);
    // A sound format record (18 bytes and its extra bytes) turns the sound on.
    void SetAudioFormat(const uint8_t* record, uint16_t extraSize, uint32_t sampleRate);
    bool HasAudio() const { return audioPresent_ != 0; }
    void SetFixedBlockAudio(bool fixed) { fixedBlock_ = fixed; }
    // 0: one chunk per packet.
    void SetFixedChunkSize(uint16_t bytes);
    void RaiseLargestAudioChunk(uint32_t bytes);

    uint64_t Position() const { return position_; }
    uint32_t HeaderAreaSize() const;
    uint64_t VideoFrames() const { return videoFrames_; }
    uint64_t AudioChunks() const { return audioChunks_; }
    bool IndexFull() const { return indexFull_ != 0; }
    const std::vector<uint8_t>& VideoFormat() const { return videoFormat_; }
    uint32_t VideoScale() const { return videoScale_; }
    uint32_t VideoRate() const { return videoRate_; }
    uint64_t FrameDuration() const { return frameDuration_; }

private:
    struct StandardIndex
    {
        std::vector<uint8_t> entries; // 8 bytes each
        uint32_t count = 0;
        uint64_t base = 0;
        std::vector<uint8_t> super; // 16 bytes each
        uint32_t superCount = 0;
    };
    struct RiffRecord
    {
        uint64_t sizeField;
        uint64_t size;
    };

    bool Put(const void* data, uint64_t size);
    bool WriteChunk(const char fourcc[4], const uint8_t* data, uint32_t size);
    bool AddIndexEntry(int stream, uint32_t size, bool key);
    bool FlushIndexes();
    void WriteIdx1();
    void StartRiff();
    bool WriteAudioChunk(const uint8_t* data, uint32_t size);
    uint16_t AudioBlockAlign() const;
    std::vector<uint8_t> BuildHeader();

    std::recursive_mutex lock_;
    uint8_t opened_ = 0, ready_ = 0, audioPresent_ = 0, fixedBlock_ = 1, indexFull_ = 0;
    std::vector<uint8_t> videoFormat_;
    std::vector<uint8_t> audioFormat_;
    uint16_t audioExtra_ = 0;
    uint32_t videoScale_ = 1, videoRate_ = 1;
    uint64_t frameDuration_ = 333333;
    uint32_t sampleRate_ = 48000;
    uint16_t chunkSize_ = 0;
    std::vector<uint8_t> staging_;
    uint32_t staged_ = 0;
    uint64_t position_ = 0, riffStart_ = 0, videoFrames_ = 0, audioChunks_ = 0;
    uint32_t largestVideo_ = 0, largestAudio_ = 0;
    uint64_t audioBytes_ = 0;
    int64_t samplePosition_ = 0;
    std::vector<RiffRecord> riffs_;
    uint8_t firstRiffOpen_ = 1;
    std::vector<uint8_t> idx1_;
    uint32_t idx1Count_ = 0;
    StandardIndex index_[2];
    std::vector<uint64_t> indexChunks_;
};

// The video side of an AVI export: a 40-byte bitmap header ("H264", 12
// bits, planes 1; image size 0 past 32 bits), the time base from 1 / rate
// (from the rate cut to hundredths when the fraction's denominator passes
// 65535; 1/30 when a term is 0), the frame duration in 100 ns, and ready
// when that is positive. False when the writer is ready already or the rate
// is below 0.01.
bool SetUpAviVideo(LAviMuxer* writer, int32_t width, int32_t height, uint64_t imageSize, double rate);

// The 30-byte MPEG Layer-3 format record for an AVI export's sound.
std::vector<uint8_t> MakeAviMp3Format(uint8_t channels, uint32_t rate, uint32_t kbps);
// The sound side: fixed blocks of the frame size, staged; -1 when the rate
// is 0 or the writer has its sound already, else the stream index 1.
int32_t SetUpAviMp3Audio(LAviMuxer* writer, uint32_t rate, uint8_t channels, uint32_t kbps);
