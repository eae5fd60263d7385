#pragma once

// The values the main window's effect commands stored last, read back as the
// records those effects take. Batch runs and other callers without a dialog
// use them when a command carries no settings of its own.

#include <cstddef>
#include <cstdint>

struct LEQCurve;

// A signed dB byte from a stored integer: above 127 is 127, below -126 is -127.
int8_t StoredDbByte(int64_t value);

struct ReverbSettings
{
    uint32_t decay = 100;
    uint32_t predelayMs = 10;
    uint8_t diffusion = 50;
    int8_t wetDb = 0;
    int8_t dryDb = 0;
};
void ReadReverbSettings(ReverbSettings* out);

// The flanger and chorus share one record.
struct ModulationDelaySettings
{
    uint32_t delayMs = 0;
    double modulationHz = 0.5;
    uint32_t depthPercent = 0;
    uint32_t gainPercent = 0;
};
void ReadFlangerSettings(ModulationDelaySettings* out);
void ReadChorusSettings(ModulationDelaySettings* out);

struct DistortionSettings
{
    int32_t degreePercent = 50;
    int32_t levelDb = -20; // -127..127
};
void ReadDistortionSettings(DistortionSettings* out);

struct DopplerSettings
{
    double velocityKmh = 100.0;
    uint16_t horizontalPercent = 10;
    uint16_t verticalMetres = 10;
    uint8_t envelopeChange = 0;
};
void ReadDopplerSettings(DopplerSettings* out);

struct WahWahSettings
{
    uint16_t resonancePercent = 75;
    uint16_t depthPercent = 100;
    uint16_t centreHz = 500;
    double wahHz = 5.0;
};
void ReadWahWahSettings(WahWahSettings* out);

struct NoiseGateSettings
{
    uint32_t holdMs = 200;
    uint32_t releaseMs = 0;
    uint32_t attackMs = 0;
    int8_t thresholdDb = -30;
    int8_t attenuationDb = -127;
};
void ReadNoiseGateSettings(NoiseGateSettings* out);

struct VoiceChangeSettings
{
    double pitchFactor = 1.0;
    bool pitchMethod = true;
};
void ReadVoiceChangeSettings(VoiceChangeSettings* out);

struct VocalRemoverSettings
{
    uint8_t panPosition = 0;
    uint8_t panWidth = 10;
    int8_t vocalLevelDb = -35;
    uint16_t bassLimitHz = 120;
    bool channelSubtraction = false;
};
void ReadVocalRemoverSettings(VocalRemoverSettings* out);

// The equaliser and compressor curves travel as one 1032-byte little-endian
// record: u64 point count, 64 screen points {u16 x, u16 y}, 64 points {f32
// frequency, f32 gain}, u8 log scale, u8 band mode, 2 bytes, i32 band count,
// 20 bands {i32 centre, i32 gain, f32 q}, 2 x u16 graph values, 4 bytes.
constexpr size_t kCurveRecordSize = 1032;
// False when fewer than kCurveRecordSize bytes are given. Counts beyond the
// arrays are held to them.
bool DecodeCurveRecord(const uint8_t* bytes, size_t size, LEQCurve* out);
void EncodeCurveRecord(const LEQCurve& curve, uint8_t out[kCurveRecordSize]);
// Reads the curve record of a file such as "equalizer.dat"; false (curve
// untouched) when the file is missing or shorter than the record.
bool ReadEqualizerFile(LEQCurve* out, const char* path);
