#pragma once

// The settings records of the lossy encoders: the MP3 record ("MP3Encoder",
// or the encoding an existing MP3 file was made with) and the Ogg Vorbis
// record ("OggEncoder", written back in normal form when read).

#include <cstdint>

struct MP3EncoderSettings
{
    uint8_t constantBitRate = 1;
    uint16_t cbrBitRate = 224; // kbit/s
    uint8_t highQuality = 1;
    uint16_t vbrMinBitRate = 32;
    uint16_t vbrMaxBitRate = 320;
    uint8_t vbrQuality = 3;
    uint8_t errorProtection = 0;
    uint8_t channelMode = 4; // 0 stereo, 1 joint, 2 dual channel, 3 mono, 4 not set
    uint8_t quality = 3;
    uint8_t bitRateControlMethod = 1;
    uint8_t lowpass = 0;
    uint16_t abrBitRate = 224;
    uint8_t reserved = 0;
};

// Reads "MP3Encoder"; when path names an existing ".mp3" or ".orvomp3" file
// that sets up as an MPEG stream, the file's own encoding replaces the values.
void LoadMP3EncoderSettings(MP3EncoderSettings* out, const char* path);
// Writes the record under "MP3Encoder" (flags as "1" or "0").
void SaveMP3EncoderSettings(const MP3EncoderSettings& s);

struct OggEncoderSettings
{
    uint8_t qualityMode = 1;
    uint8_t vbrQuality = 4;
    uint16_t vbrMinBitRate = 96;
    uint16_t vbrMaxBitRate = 128;
    uint8_t channels = 2;
    uint8_t stripComments = 0;
    uint8_t matchSourceChannels = 0;
};

struct SpeexEncoderSettings
{
    int32_t qualityOption = 1; // 1 quality, 2 constant, 3 variable, 4 average bit rate
    int32_t qualityPreset = 8;
    char cbrBitrate[260] = "192"; // kbit/s
    char vbrBitrate[260] = "192";
    char abrBitrate[260] = "192";
    uint8_t applyAgc = 0;
    uint8_t applyDenoise = 0;
};

// Reads "SPXEncoder".
void LoadSpeexEncoderSettings(SpeexEncoderSettings* out);

// Reads "OggEncoder" with defaultChannels for "Channels", then stores the
// values back so each key exists in its normal form.
void LoadOggEncoderSettings(OggEncoderSettings* out, uint32_t defaultChannels);

struct FlacEncoderSettings
{
    uint8_t compression = 2; // 0 fastest .. 4 smallest
    uint8_t channels = 2;
    uint32_t sampleRate = 44100;
    uint8_t bitDepth = 16;
    uint8_t matchSourceChannels = 0;
    uint8_t matchSourceSampleRate = 0;
    uint8_t dither = 1;
};

// Reads "FlacEncoder". A set match flag gives the caller's channel count or
// rate (else the stored value, the caller's as default); an empty or absent
// "Dither" gives ditherDefault, one beginning with "0" off, any other on.
void ReadFlacEncoderSettings(FlacEncoderSettings* out, uint32_t rate, uint8_t channels, bool ditherDefault);

struct OpusEncoderSettings
{
    uint32_t bitrateType = 0; // 0 default, 1 variable, 2 constrained variable, 3 hard constant
    uint16_t bitrate = 64;    // kbit/s per channel
};

// Reads "OPUSEncoder" ("OpusBitrateType", and the bitrate under "Biterate").
void LoadOpusEncoderSettings(OpusEncoderSettings* out);
