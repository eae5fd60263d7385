#pragma once

// RIFF/WAVE parsing: the opener that picks a stream by format tag, the format
// naming used by failure messages, and the format-header reader of the save
// dialogs.

#include "audio/stream/sound_source.h"

#include <cstdint>
#include <memory>

// Sizes of the WAVEFORMATEX record and of the largest "fmt " body accepted.
constexpr uint64_t kWaveFormatRecordSize = 18;
constexpr uint64_t kWaveFormatMaxBody = 8192;

constexpr uint16_t kWaveTagPcm = 1;
constexpr uint16_t kWaveTagFloat = 3;
constexpr uint16_t kWaveTagALaw = 6;
constexpr uint16_t kWaveTagMuLaw = 7;
constexpr uint16_t kWaveTagImaAdpcm = 17;
constexpr uint16_t kWaveTagGsm610 = 49;
constexpr uint16_t kWaveTagMpegLayer3 = 85;
constexpr uint16_t kWaveTagExtensible = 0xFFFE;

constexpr const char* kUnknownWaveFormatName = "Microsoft Unknown Wave Format";

// The highest sample rate the reader opens.
constexpr int32_t kMaxWaveRate = 196000;

// Always leaves a stream in out. Failures give a null stream with status 4
// (cannot open), 3 (malformed), 5 (format not decoded here) or 7 (known but
// unsupported).
void OpenWaveFile(LSoundSource& out, const char* path);

// Holds the first "fmt " record of the file last named.
class LWaveFormatReader
{
public:
    virtual ~LWaveFormatReader() = default;
    // Called once the file is open; refusing keeps the default name.
    virtual bool Accept(int fd);

    const uint8_t* Record() const { return record_.get(); }
    void SetRecord(std::unique_ptr<uint8_t[]> record) { record_ = std::move(record); }

private:
    std::unique_ptr<uint8_t[]> record_;
};

// name (260 bytes) receives the codec name of the file's format tag, or
// "Microsoft Unknown Wave Format" when the file or tag is not known.
void GetWaveFormatName(LWaveFormatReader& reader, char name[260], const char* path);

// Fills the 18-byte WAVEFORMATEX of the first "fmt " chunk; true for PCM.
bool ReadWaveFormatHeader(uint8_t format[kWaveFormatRecordSize], const char* path);
