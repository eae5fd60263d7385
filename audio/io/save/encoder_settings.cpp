/*
 * Moves encoder settings between the current user's settings store and plain records, one store
 * section per encoder. Each loader fills a local record, giving every key a fallback, and assigns
 * it to the caller's record at the end. The MP3 loader can then lay the encoding of an existing
 * file over the stored values, and the Ogg loader writes most of what it read back to the store.
 * Values that FLAC or Opus cannot hold become a number outside their range, so that a later test
 * can refuse them.
 */
#include "audio/io/save/encoder_settings.h"

#include "audio/io/mp3/mp3_file_reader.h"
#include "audio/io/mp3/mpeg_stream_scan.h"
#include "core/settings/settings_store.h"
#include "core/text/paths.h"

#include <strings.h>
#include <sys/stat.h>

namespace {

// Empty reads as on: only a value starting with '0' turns these off.
bool ReadFlagDefaultOn(const char* section, const char* name)
{
    char value[kSettingTextSize];
    ReadSettingString(kSettingsCurrentUser, section, name, "", value);
    return value[0] != '0';
}

// Empty reads as off, and any text that does not begin with '0' is on, so even "no" counts as on.
bool ReadFlagDefaultOff(const char* section, const char* name)
{
    char value[kSettingTextSize];
    ReadSettingString(kSettingsCurrentUser, section, name, "", value);
    return value[0] != '\0' && value[0] != '0';
}

// The compared extension includes its dot, and case is ignored, so "A.MP3" passes.
bool IsMP3Path(const char* path)
{
    char ext[260];
    GetFileExtension(ext, path);
    return strcasecmp(ext, ".mp3") == 0 || strcasecmp(ext, ".orvomp3") == 0;
}

// Changes nothing until the file has passed every check, so a missing, unreadable or non-MP3 path
// leaves the stored settings as they were. highQuality and vbrMaxBitRate are not taken from the
// file and keep their stored values.
void ApplyFileEncoding(MP3EncoderSettings* s, const char* path)
{
    struct stat st;
    if (stat(path, &st) != 0 || !S_ISREG(st.st_mode) || !IsMP3Path(path))
        return;
    MP3FileReader reader;
    LMpegStreamInfo info;
    if (!reader.Open(path) || ScanMpegStream(reader, &info) != 0)
        return;
    // Only the rate that belongs to the file's kind is replaced: a variable-rate file sets the
    // minimum and leaves cbrBitRate alone, a constant-rate file does the reverse.
    s->constantBitRate = info.vbr ? 0 : 1;
    if (info.vbr)
        s->vbrMinBitRate = info.lame.abrBitrate;
    else
        s->cbrBitRate = uint16_t(info.first.bitrate);
    // Without the encoder's tag these four fields keep their stored values.
    if (info.lame.present) {
        // The tag's quality byte is 100 - 10 x VBR quality - quality.
        s->vbrQuality = info.lame.qualityDigits[0];
        // By that formula a quality byte of 68 stands for VBR quality 3 and quality 2, since 100 -
        // 30 - 2 = 68.
        s->quality = info.lame.qualityDigits[1];
        s->bitRateControlMethod = info.lame.vbrMethod;
        s->lowpass = info.lame.lowpass;
    }
    s->abrBitRate = info.lame.abrBitrate;
    // The header bit is inverted: 0 means that a CRC follows the header.
    s->errorProtection = info.first.protection == 0 ? 1 : 0;
    s->channelMode = info.first.channelMode;
}

} // namespace

// Stored values come first, then the floor rule, then the file. With a stored maximum of 320, a
// minimum of 8 is raised to 32; with a maximum of 160 it stays 8. A null or empty path gives the
// stored settings alone.
void LoadMP3EncoderSettings(MP3EncoderSettings* out, const char* path)
{
    const char* k = "MP3Encoder";
    MP3EncoderSettings s;
    s.constantBitRate = ReadFlagDefaultOn(k, "ConstantBitRate");
    s.cbrBitRate = uint16_t(ReadSettingInt(k, "CBRBitRate", 224));
    s.highQuality = ReadFlagDefaultOn(k, "HighQuality");
    s.vbrMinBitRate = uint16_t(ReadSettingInt(k, "VBRMinBitRate", 32));
    s.vbrMaxBitRate = uint16_t(ReadSettingInt(k, "VBRMaxBitRate", 320));
    s.vbrQuality = uint8_t(ReadSettingInt(k, "VBRQuality", 3));
    s.errorProtection = ReadFlagDefaultOff(k, "ErrorProtection");
    s.channelMode = uint8_t(ReadSettingInt(k, "ChannelMode", 4));
    s.quality = uint8_t(ReadSettingInt(k, "Quality", 3));
    s.bitRateControlMethod = uint8_t(ReadSettingInt(k, "BitRateControlMethod", 1));
    s.lowpass = uint8_t(ReadSettingInt(k, "Lowpass", 0));
    s.abrBitRate = uint16_t(ReadSettingInt(k, "ABRBitRate", 224));
    // The encoder refuses such a low floor with a high ceiling.
    if (s.vbrMaxBitRate >= 161 && s.vbrMinBitRate < 32)
        s.vbrMinBitRate = 32;
    if (path && path[0])
        ApplyFileEncoding(&s, path);
    *out = s;
}

void SaveMP3EncoderSettings(const MP3EncoderSettings& s)
{
    const char* k = "MP3Encoder";
    // Writes an explicit "0" for off. An empty value would not do, because the flags read with
    // ReadFlagDefaultOn would come back as on.
    auto flag = [&](const char* name, uint8_t on) {
        WriteSettingString(kSettingsCurrentUser, k, name, on ? "1" : "0");
    };
    flag("ConstantBitRate", s.constantBitRate);
    WriteSettingInt(k, "CBRBitRate", s.cbrBitRate);
    flag("HighQuality", s.highQuality);
    WriteSettingInt(k, "VBRMinBitRate", s.vbrMinBitRate);
    WriteSettingInt(k, "VBRMaxBitRate", s.vbrMaxBitRate);
    WriteSettingInt(k, "VBRQuality", s.vbrQuality);
    flag("ErrorProtection", s.errorProtection);
    WriteSettingInt(k, "ChannelMode", s.channelMode);
    WriteSettingInt(k, "Quality", s.quality);
    WriteSettingInt(k, "BitRateControlMethod", s.bitRateControlMethod);
    WriteSettingInt(k, "Lowpass", s.lowpass);
    WriteSettingInt(k, "ABRBitRate", s.abrBitRate);
}

// Loading also writes to the store. In this section "Quality" is the on/off flag of the quality
// mode and the number is under "VBRQuality", unlike the MP3 section, where "Quality" is a number.
void LoadOggEncoderSettings(OggEncoderSettings* out, uint32_t defaultChannels)
{
    const char* k = "OggEncoder";
    OggEncoderSettings s;
    s.qualityMode = ReadFlagDefaultOn(k, "Quality");
    s.vbrQuality = uint8_t(ReadSettingInt(k, "VBRQuality", 4));
    s.vbrMinBitRate = uint16_t(ReadSettingInt(k, "VBRMinBitRate", 96));
    s.vbrMaxBitRate = uint16_t(ReadSettingInt(k, "VBRMaxBitRate", 128));
    s.channels = uint8_t(ReadSettingInt(k, "Channels", int32_t(defaultChannels)));
    s.stripComments = ReadFlagDefaultOff(k, "StripComments");
    s.matchSourceChannels = ReadFlagDefaultOff(k, "MatchSourceChannels");
    WriteSettingString(kSettingsCurrentUser, k, "Quality", s.qualityMode ? "1" : "0");
    WriteSettingString(kSettingsCurrentUser, k, "StripComments", s.stripComments ? "1" : "0");
    WriteSettingInt(k, "VBRQuality", s.vbrQuality);
    WriteSettingInt(k, "VBRMinBitRate", s.vbrMinBitRate);
    WriteSettingInt(k, "VBRMaxBitRate", s.vbrMaxBitRate);
    // An unset count stays unset: written back it would hold this sound's
    // channels for every later save.
    char channels[kSettingTextSize];
    // Reads the raw text again, because s.channels already holds the fallback and can no longer
    // show whether the key was set.
    ReadSettingString(kSettingsCurrentUser, k, "Channels", "", channels);
    if (channels[0])
        WriteSettingInt(k, "Channels", s.channels);
    *out = s;
}

// The three bit rates stay text exactly as stored. Nothing here parses them or checks their range,
// so that is left to whoever uses the record.
void LoadSpeexEncoderSettings(SpeexEncoderSettings* out)
{
    const char* k = "SPXEncoder";
    SpeexEncoderSettings s;
    s.qualityOption = ReadSettingInt(k, "QualityOption", 1);
    s.qualityPreset = ReadSettingInt(k, "QualityPreset", 8);
    ReadSettingString(kSettingsCurrentUser, k, "CBRBitrate", "192", s.cbrBitrate);
    ReadSettingString(kSettingsCurrentUser, k, "VBRBitrate", "192", s.vbrBitrate);
    ReadSettingString(kSettingsCurrentUser, k, "ABRBitrate", "192", s.abrBitrate);
    s.applyAgc = ReadFlagDefaultOff(k, "ApplyAGC");
    s.applyDenoise = ReadFlagDefaultOff(k, "ApplyDenoise");
    *out = s;
}

namespace {

// A stored number too large for its byte reads as 255, which no test takes,
// rather than wrapping into range (264 channels are not 8).
uint8_t ByteSetting(const char* section, const char* name, int32_t fallback)
{
    // Tested at full width before narrowing; negative numbers give 255 as well.
    int32_t v = ReadSettingInt(section, name, fallback);
    return v < 0 || v > 255 ? 255 : uint8_t(v);
}

} // namespace

void ReadFlacEncoderSettings(FlacEncoderSettings* out, uint32_t rate, uint8_t channels, bool ditherDefault)
{
    const char* k = "FlacEncoder";
    FlacEncoderSettings s;
    s.compression = ByteSetting(k, "Compression", 2);
    s.bitDepth = ByteSetting(k, "BitDepth", 16);
    s.matchSourceChannels = ReadFlagDefaultOff(k, "MatchSourceChannels");
    s.matchSourceSampleRate = ReadFlagDefaultOff(k, "MatchSourceSampleRate");
    // The match flags have to be read before this point, since they decide whether the stored
    // count and rate are looked at.
    s.channels = s.matchSourceChannels ? channels : ByteSetting(k, "Channels", channels);
    s.sampleRate = s.matchSourceSampleRate ? rate : uint32_t(ReadSettingInt(k, "SampleRate", int32_t(rate)));
    char dither[kSettingTextSize];
    ReadSettingString(kSettingsCurrentUser, k, "Dither", "", dither);
    s.dither = dither[0] ? dither[0] != '0' : ditherDefault;
    *out = s;
}

void LoadOpusEncoderSettings(OpusEncoderSettings* out)
{
    const char* k = "OPUSEncoder";
    OpusEncoderSettings s;
    s.bitrateType = uint32_t(ReadSettingInt(k, "OpusBitrateType", 0));
    // The key's spelling is part of the stored data: under another name, values already saved
    // would no longer be found. A stored 70000 gives 0 here, where plain narrowing would turn it
    // into 4464.
    int32_t bitrate = ReadSettingInt(k, "Biterate", 64);
    // Out of 16 bits reads as 0, which the range test refuses.
    s.bitrate = bitrate < 0 || bitrate > 65535 ? 0 : uint16_t(bitrate);
    *out = s;
}
