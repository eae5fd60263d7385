#pragma once

// Headerless audio: the raw opener over the file-backed sample layouts, and
// the VOX ADPCM stream and writer. Every byte of a raw file is sample data;
// its description comes from the stored RawAudioSettings.

#include "audio/io/open/open_sound_file.h"
#include "audio/io/raw/vox_codec.h"
#include "audio/stream/sound_sink.h"
#include "audio/stream/sound_source.h"

#include <cstdint>
#include <memory>

// Mono VOX data read from a descriptor it owns. Length = file size x 2.
class VoxAdpcmSource : public LSoundSourceBase
{
public:
    // Takes fd over (it becomes -1); status 4 without a file, 3 (and 44100 Hz)
    // for a rate below 1.
    VoxAdpcmSource(int& fd, int32_t rate);
    ~VoxAdpcmSource() override;

    // Samples past the end of the file read as silence. A read that stops
    // after a high nibble keeps the byte for the next read.
    void Read(float* buffer, LSoundTime frames) override;
    LSoundTime GetPosition() override { return position_; }
    LSoundTime GetLength() override;
    // Moves the file to byte floor(p / 2); the ADPCM state is kept.
    void Seek(LSoundTime frame) override;

private:
    VoxAdpcmState state_;
    int fd_ = -1;
    LSoundTime position_ = 0;
    bool halfPending_ = false;
    uint8_t pendingByte_ = 0;
    std::unique_ptr<uint8_t[]> buffer_;
};

// The VOX writer: always mono, high nibble first. An odd last sample is
// written at Finish with a zero low nibble.
class VoxAdpcmSink : public LSoundSinkBase
{
public:
    VoxAdpcmSink(const char* path, int32_t rate);
    ~VoxAdpcmSink() override;

    void Write(const float* buffer, LSoundTime frames) override;
    void Finish() override;

private:
    void WriteBytes(const uint8_t* data, uint64_t size);

    VoxAdpcmState state_;
    int fd_ = -1;
    bool highPending_ = false;
    uint8_t pendingByte_ = 0;
    bool finished_ = false;
    std::unique_ptr<uint8_t[]> buffer_;
};

// The raw opener: codec 0 VOX, 1-8 the PCM and G.711 layouts over the whole
// file (whole frames only), any other codec the shared null stream.
void OpenRawAudioFile(LSoundSource& out, const char* path, const RawAudioSettings& settings);

// The factory CreateRawAudioSink calls for codec 0.
void CreateVoxAdpcmSink(LSoundSink* out, const char* path, uint32_t rate);
