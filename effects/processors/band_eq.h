#pragma once

// "Parametric EQ" (chain type 10) and "Graphic EQ" (type 11): a list of up to
// 20 Gaussian bands in dB, turned into the 2049 gains of a frequency-response
// filter. The two differ in name, type, settings container and whether the
// editor lets a band's frequency and width move.

#include "audio/stream/sound_process.h"

#include <cstdint>
#include <vector>

struct EQBand
{
    int32_t gain = 0;      // dB
    int32_t frequency = 0; // Hz
    float q = 5.0f;
};

class BandEQProcess : public LSoundProcess
{
public:
    static constexpr int32_t kMaxBands = 20;
    static constexpr uint32_t kNoPreset = 0xFFFFFFFFu;
    // The gains the editor offers; a file's gain is held within them.
    static constexpr int32_t kMinGainDb = -60;
    static constexpr int32_t kMaxGainDb = 20;

    // 20 flat bands at Q 5 on the default frequencies.
    BandEQProcess();

    void CreateStream(LSoundSource& out, const LSoundSource& input) override;
    int32_t GetEditorKind() const override { return kEditorBandEqualizer; }
    // The editor shapes the bands; the object only remembers the choice.
    void ApplyPreset(int32_t index) override { preset = static_cast<uint32_t>(index); }
    int32_t FindMatchingPreset() const override { return static_cast<int32_t>(preset); }

    int32_t GetBandCount() const { return static_cast<int32_t>(bands_.size()); }
    // Null when index is not below the count; valid until the count changes.
    EQBand* GetBand(int32_t index);
    const EQBand* GetBand(int32_t index) const;
    // Both keep the count within 0..20 and re-space every band.
    void AddBands(int32_t n);
    void RemoveBands(int32_t n);
    virtual bool IsParametric() const { return true; }
    // Band i onto the default frequency for the current count.
    void RespaceBands();

    // Every bin: the bands' Gaussians summed in dB, then in percent.
    void FillResponse(double* gains, double rate) const;

    // The header container, the preset container when a preset is set, and
    // one container per band.
    void WriteBands(LSDFWriter& writer) const;
    // Replaces the bands with those of the container `level`. At most 20 are
    // kept: every editor stops there, and a file asking for thousands would
    // otherwise make the panels build as many sliders. Gains are held within
    // -60..+20 dB: 2^31 - 1 dB would make infinite bins and NaN audio.
    void ReadBands(LSDFReader& reader, const LSDFChunk& level);

    uint32_t preset = kNoPreset;

protected:
    // Copies of the source's bands; bypass, value and preset stay as made.
    void CopyBandsFrom(const BandEQProcess& source) { bands_ = source.bands_; }
    // The effect's own container: each one among level's children is read.
    void ReadContainer(LSDFReader& reader, const LSDFChunk& level, uint16_t container);

private:
    std::vector<EQBand> bands_;
};

class ParametricEQProcess : public BandEQProcess
{
public:
    static constexpr int32_t kTypeId = 10;
    static constexpr uint16_t kContainerChunk = 4100;

    void GetName(char* text, size_t size) const override;
    int32_t GetTypeId() const override { return kTypeId; }
    LSoundProcess* Clone() const override;
    void WriteSettings(LSDFWriter& writer) const override;
    void ReadSettings(LSDFReader& reader, const LSDFChunk& level) override;
};

class GraphicEQProcess : public BandEQProcess
{
public:
    static constexpr int32_t kTypeId = 11;
    static constexpr uint16_t kContainerChunk = 4101;

    void GetName(char* text, size_t size) const override;
    int32_t GetTypeId() const override { return kTypeId; }
    LSoundProcess* Clone() const override;
    void WriteSettings(LSDFWriter& writer) const override;
    void ReadSettings(LSDFReader& reader, const LSDFChunk& level) override;
    bool IsParametric() const override { return false; }
};
