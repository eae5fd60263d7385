#pragma once

// "Doppler", chain type 21: the sound passes the listener like a source
// moving along a straight line. The pitch follows the radial speed through a
// variable-rate resampler; with the envelope on, the level follows distance.

#include "audio/stream/sound_process.h"
#include "audio/stream/sound_source.h"

#include <cstdint>

constexpr double kSpeedOfSound = 343.3125; // m/s

class DopplerStream : public LSoundFilterSource
{
public:
    // A vertical distance of 0 counts as 1 m and the speed is held at
    // 1000 km/h either way, so no frame divides 0 by 0 and no speed ratio
    // reaches 0.
    DopplerStream(const LSoundSource& input, double velocity, uint16_t horizontal, uint16_t vertical,
                  bool envelope);

    void Read(float* buffer, LSoundTime frames) override;

    // The input frame of closest approach.
    int64_t Closest() const { return closest_; }
    // Level factor at inner position p.
    double EnvelopeAt(int64_t p) const;

    friend class DopplerProcess;

private:
    int64_t closest_ = 0;
    double velocity_;
    double height_;
    bool envelope_;
};

class DopplerProcess : public LSoundProcess
{
public:
    static constexpr int32_t kTypeId = 21;

    void CreateStream(LSoundSource& out, const LSoundSource& input) override;
    void GetName(char* text, size_t size) const override;
    int32_t GetTypeId() const override { return kTypeId; }
    LSoundProcess* Clone() const override;
    int32_t GetParamCount() const override { return 4; }
    // 0 km/h as a double, 1 and 2 as 16 bits, 3 one byte.
    void SetParam(int32_t index, const void* value) override;
    void GetParamInfo(int32_t index, LSoundProcessParamInfo& info) const override;
    void WriteSettings(LSDFWriter& writer) const override;
    void ReadSettings(LSDFReader& reader, const LSDFChunk& level) override;
    void ReadSettingsPositional(LSDFReader& reader, LSDFChunkIterator& it) override;
    int32_t GetPresetCount() const override;
    void GetPresetName(int32_t index, char* name) const override;
    // Also turns the envelope on.
    void ApplyPreset(int32_t index) override;
    int32_t FindMatchingPreset() const override;
    void SetDefaults() override;

    // The resampler's rate callback: the speed ratio at input frame t (the
    // input position taken whole); context is the DopplerStream. Above 1
    // raises the pitch.
    static double SpeedAt(int64_t output_position, void* context, double input_position);

    double velocity = 100.0 * 5.0 / 18.0; // m/s
    uint16_t horizontal = 10;             // percent of the length
    uint16_t vertical = 10;               // metres
    uint8_t envelope = 1;
};

// Fills the four fields from the settings store, section "Doppler".
void LoadDopplerSettings(DopplerProcess& process);
