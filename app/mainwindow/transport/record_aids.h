#pragma once

// Small pieces around a take: the record settings the commands share and the
// spectrum of the live input.

#include "audio/stream/sound_source.h"
#include "playback/devices/record_device_setting.h"

#include <cstdint>
#include <vector>

// Writes "Recorder"/"Mode".
void WriteRecordModeSetting(int32_t mode);
// The tool tip and the images (idle, recording) of the record button for a
// record mode; recordingImages picks the "Xcqd" image while recording.
struct RecordButtonLook
{
    const char* toolTip;
    int32_t idleImage;
    int32_t recordingImage;
};
RecordButtonLook RecordButtonLookFor(int32_t mode, bool recordingImages);

// One channel's 2048 levels in signed dB bytes (129 is off).
using SpectrumLevels = std::vector<int8_t>;
// 4096 frames of input (zeros without one) through a Hann ("FFTWindowType"
// of section is 1) or Hamming window, a 4096-point forward FFT per channel,
// the bins below 2048 as dB of m / 0.70710677.
void ComputeFftSpectrum(const char* section, const LSoundSource& input, std::vector<SpectrumLevels>* out);
// The byte of one bin's magnitude: 129 at or below 0 or under -126 dB.
int8_t SpectrumLevelByte(double magnitude);
