/*
 * Turns stored settings into the parameter records the effects take, and converts equaliser curves
 * to and from their fixed byte record. The readers share a few small helpers that fetch a value
 * with a default and bring it into the record's unit and range. Most of them set every field of
 * the record from the store, so what the caller had in it is replaced. The curve functions work on
 * one table of byte offsets, which the decoder and the encoder must both follow; reading a file
 * gathers the bytes and leaves the checking to the decoder.
 */
#include "effects/framework/stored_effect_settings.h"

#include "core/settings/settings_store.h"
#include "effects/processors/doppler.h"
#include "effects/processors/eq_curve.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace {

// True unless the stored text is empty or starts with '0'.
bool ReadFlagSetting(const char* section, const char* name, bool whenEmpty)
{
    // The buffer starts zeroed, and an empty text gives the caller's whenEmpty. Otherwise the
    // first character alone decides: "0" and "01" are false, "1" and "yes" are true.
    char text[kSettingTextSize] = {};
    ReadSettingString(kSettingsCurrentUser, section, name, "", text);
    if (!text[0])
        return whenEmpty;
    return text[0] != '0';
}

uint32_t ReadU32(const char* section, const char* name, int32_t def)
{
    return uint32_t(ReadSettingInt(section, name, def));
}

int32_t RoundHalfAway(double value)
{
    // std::round takes halves away from zero: 2.5 becomes 3 and -2.5 becomes -3.
    const double r = std::round(value);
    // Written as a negated range test so that NaN, which fails every comparison, is caught as
    // well; it ends as INT32_MAX. Converting a value outside the range to int32_t would be
    // undefined.
    if (!(r >= -2147483648.0 && r <= 2147483647.0))
        return r < 0 ? INT32_MIN : INT32_MAX;
    return int32_t(r);
}

template <class T> T GetLE(const uint8_t* p)
{
    T v;
    // Copied byte by byte because p need not be aligned for T.
    memcpy(&v, p, sizeof v);
    return v; // the program runs on little-endian machines only
}

template <class T> void PutLE(uint8_t* p, T v)
{
    memcpy(p, &v, sizeof v);
}

// Offsets within the curve record.
constexpr size_t kOffScreen = 8, kOffPoints = 264, kOffLog = 776, kOffBandMode = 777, kOffBandCount = 780,
                 kOffBands = 784, kOffGraph = 1024;

} // namespace

int8_t StoredDbByte(int64_t value)
{
    // The result stays within -127 to 127, so -128, which a signed byte could also hold, is not
    // produced.
    if (value > 127)
        return 127;
    if (value < -126)
        return -127;
    return int8_t(value);
}

void ReadReverbSettings(ReverbSettings* out)
{
    *out = ReverbSettings();
    out->decay = ReadU32("StoredValues", "ReverbDecay", 100);
    out->predelayMs = ReadU32("StoredValues", "ReverbPredelay", 10);
    out->diffusion = uint8_t(ReadSettingInt("StoredValues", "ReverbDiffusion", 50));
    out->wetDb = StoredDbByte(ReadSettingInt64("StoredValues", "dbWet", 0));
    out->dryDb = StoredDbByte(ReadSettingInt64("StoredValues", "dbDry", 0));
}

void ReadFlangerSettings(ModulationDelaySettings* out)
{
    out->delayMs = ReadU32("Flanger", "FlangerDelayMS", 5);
    out->modulationHz = ReadSettingDouble("Flanger", "FlangerModulation", 0.5);
    out->depthPercent = ReadU32("Flanger", "FlangerDepth", 70);
    out->gainPercent = ReadU32("Flanger", "FlangerGainPercent", 60);
}

void ReadChorusSettings(ModulationDelaySettings* out)
{
    out->delayMs = ReadU32("Chorus", "ChorusDelay", 40);
    out->modulationHz = ReadSettingDouble("Chorus", "ChorusModHz", 0.5);
    out->depthPercent = ReadU32("Chorus", "ChorusDepthPercent", 5);
    out->gainPercent = ReadU32("Chorus", "ChorusGainPercent", 70);
}

void ReadDistortionSettings(DistortionSettings* out)
{
    // Stored as a fraction and handed on as a percentage: 0.5 becomes 50.
    out->degreePercent = RoundHalfAway(ReadSettingDouble("Distortion", "DistortionDegree", 0.5) * 100.0);
    const float level = ReadSettingFloat("Distortion", "DistortionLevel", 0.1f);
    // Zero and negative levels have no usable logarithm, and NaN fails this test too; they all
    // become the lowest level, -127.
    if (!(level > 0.0f)) {
        out->levelDb = -127;
        return;
    }
    // Amplitude to decibels: 0.1 gives 20 * log10(0.1) = -20, and 1.0 gives 0. The clamp holds
    // very small or large levels to the record's range.
    out->levelDb = std::clamp(RoundHalfAway(20.0 * std::log10(double(level))), -127, 127);
}

void ReadDopplerSettings(DopplerSettings* out)
{
    // The values come through the Doppler effect's own loader, so its setting names and defaults
    // are not repeated here.
    DopplerProcess process;
    LoadDopplerSettings(process);
    // A factor of 3.6, which takes metres per second to kilometres per hour: 25 becomes 90.
    out->velocityKmh = process.velocity * 18.0 / 5.0;
    out->horizontalPercent = process.horizontal;
    out->verticalMetres = process.vertical;
    out->envelopeChange = process.envelope;
}

void ReadWahWahSettings(WahWahSettings* out)
{
    out->resonancePercent = uint16_t(ReadSettingInt("WahWah", "Resonance", 75));
    out->depthPercent = uint16_t(ReadSettingInt("WahWah", "Depth", 100));
    out->centreHz = uint16_t(ReadSettingInt("WahWah", "CentreFreq", 500));
    // Stored as an integer in thousandths: 5000 gives 5.0 and 2500 gives 2.5. The divisor must
    // stay a double, or the fraction would be lost.
    out->wahHz = ReadSettingInt("WahWah", "WahFreq", 5000) / 1000.0;
}

void ReadNoiseGateSettings(NoiseGateSettings* out)
{
    out->holdMs = ReadU32("NoiseGate", "Hold", 200);
    out->releaseMs = ReadU32("NoiseGate", "Release", 0);
    out->attackMs = ReadU32("NoiseGate", "Attack", 0);
    out->thresholdDb = StoredDbByte(ReadSettingInt64("NoiseGate", "Threshold", -30));
    out->attenuationDb = StoredDbByte(ReadSettingInt64("NoiseGate", "Attenuate", -127));
}

void ReadVoiceChangeSettings(VoiceChangeSettings* out)
{
    // Stored as a percentage, where 100 means a factor of 1.0.
    out->pitchFactor = ReadSettingDouble("VoiceChange", "VoiceChangePitchChangeDouble", 100.0) / 100.0;
    out->pitchMethod = ReadFlagSetting("VoiceChange", "PitchMethod", true);
}

void ReadVocalRemoverSettings(VocalRemoverSettings* out)
{
    out->panPosition = uint8_t(ReadSettingInt("RemVocal", "PanPos", 0));
    out->panWidth = uint8_t(ReadSettingInt("RemVocal", "PanWidth", 10));
    const int64_t level = ReadSettingInt64("RemVocal", "VocalLevel", -35);
    // Gives the same limits as StoredDbByte: -127 and anything below it become -127, anything
    // above 127 becomes 127.
    out->vocalLevelDb = level > 127 ? 127 : level <= -127 ? -127 : int8_t(level);
    out->bassLimitHz = uint16_t(ReadSettingInt("RemVocal", "BassLimit", 120));
    // Only a stored 1 turns this on, unlike ReadFlagSetting, which takes any text not starting
    // with '0' as true.
    out->channelSubtraction = ReadSettingInt("RemVocal", "ChanSubtract", 0) == 1;
}

bool DecodeCurveRecord(const uint8_t* bytes, size_t size, LEQCurve* out)
{
    // Checked before out is reset, so a refused record leaves the caller's curve as it was.
    if (!bytes || size < kCurveRecordSize)
        return false;
    *out = LEQCurve();
    // The count comes from the data, so it is held to the array size; later loops up to PointCount
    // then stay inside the arrays. The band count below is signed and is also raised to 0 when
    // negative.
    out->PointCount = std::min<uint64_t>(GetLE<uint64_t>(bytes), LEQCurve::kMaxPoints);
    out->ScreenPointsFromBytes(bytes + kOffScreen, LEQCurve::kScreenPointsBytes);
    out->PointsFromBytes(bytes + kOffPoints, LEQCurve::kPointsBytes);
    out->LogFrequencyScale = bytes[kOffLog];
    out->BandMode = bytes[kOffBandMode];
    out->BandCount = std::clamp(GetLE<int32_t>(bytes + kOffBandCount), 0, LEQCurve::kMaxBands);
    out->BandsFromBytes(bytes + kOffBands, LEQCurve::kBandsBytes);
    out->GraphValues[0] = GetLE<uint16_t>(bytes + kOffGraph);
    out->GraphValues[1] = GetLE<uint16_t>(bytes + kOffGraph + 2);
    return true;
}

void EncodeCurveRecord(const LEQCurve& curve, uint8_t out[kCurveRecordSize])
{
    // Clears the bytes no field covers, 778 to 779 and 1028 to 1031, so equal curves give equal
    // records.
    memset(out, 0, kCurveRecordSize);
    PutLE<uint64_t>(out, curve.PointCount);
    curve.ScreenPointsToBytes(out + kOffScreen);
    curve.PointsToBytes(out + kOffPoints);
    out[kOffLog] = curve.LogFrequencyScale;
    out[kOffBandMode] = curve.BandMode;
    PutLE<int32_t>(out + kOffBandCount, curve.BandCount);
    curve.BandsToBytes(out + kOffBands);
    PutLE<uint16_t>(out + kOffGraph, curve.GraphValues[0]);
    PutLE<uint16_t>(out + kOffGraph + 2, curve.GraphValues[1]);
}

bool ReadEqualizerFile(LEQCurve* out, const char* path)
{
    if (!path || !*path)
        return false;
    const int fd = open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    uint8_t record[kCurveRecordSize];
    size_t got = 0;
    // One read may return fewer bytes than asked for, so reading goes on until the record is full.
    // End of file and an error both end the loop, and the decoder then refuses the short count.
    // Bytes beyond the record are not read.
    while (got < sizeof record) {
        const ssize_t n = read(fd, record + got, sizeof record - got);
        if (n <= 0)
            break;
        got += size_t(n);
    }
    close(fd);
    return DecodeCurveRecord(record, got, out);
}
