#pragma once

// The band-list equaliser (chain type 16): a cascade of peaking filters, one
// per band of its list, in list order; and "3 Band Equalizer" (type 17), its
// form with one gain each at 100, 900 and 2500 Hz.

#include "audio/stream/peaking_band.h"
#include "audio/stream/sound_process.h"

#include <cstdint>

class ThreeBandEQBaseProcess : public LSoundProcess
{
public:
    static constexpr int32_t kTypeId = 16;
    // A list read from a file keeps at most this many bands.
    static constexpr int32_t kMaxBands = 64;

    ThreeBandEQBaseProcess() = default;
    ~ThreeBandEQBaseProcess() override;

    void CreateStream(LSoundSource& out, const LSoundSource& input) override;
    int32_t GetTypeId() const override { return kTypeId; }
    LSoundProcess* Clone() const override;
    // The number of bands.
    int32_t GetParamCount() const override;
    // Count (8192), then frequency, gain and Q of each band in list order.
    void WriteSettings(LSDFWriter& writer) const override;
    // Every chunk 8194 starts a band read from it and the two after it;
    // bands keep the order of the file.
    void ReadSettings(LSDFReader& reader, const LSDFChunk& level) override;
    // Older files: the count, then three chunks a band.
    void ReadSettingsPositional(LSDFReader& reader, LSDFChunkIterator& it) override;

    LPeakingBand* Bands() const { return bands_; }
    void ClearBands();
    // Adds a band at the end of the list; false once the list is full.
    bool AppendBand(uint32_t centre, int8_t gain, float q);

protected:
    // Called after a list was read.
    virtual void BandsRead() {}

    LPeakingBand* bands_ = nullptr;
};

class ThreeBandEQProcess : public ThreeBandEQBaseProcess
{
public:
    static constexpr int32_t kTypeId = 17;
    static constexpr uint32_t kLowHz = 100, kMidHz = 900, kHighHz = 2500;
    static constexpr float kBandQ = 10.4f;

    ThreeBandEQProcess(int8_t low = 0, int8_t mid = 0, int8_t high = 0);

    // Rebuilds the list from the gains first.
    void CreateStream(LSoundSource& out, const LSoundSource& input) override;
    void GetName(char* text, size_t size) const override;
    int32_t GetTypeId() const override { return kTypeId; }
    LSoundProcess* Clone() const override;
    // Gains as one signed byte each: 0 low, 1 mid, 2 high. The band of that
    // frequency in the list follows, so what is written is what was set.
    void SetParam(int32_t index, const void* value) override;
    void GetParamInfo(int32_t index, LSoundProcessParamInfo& info) const override;
    void SetDefaults() override;

    // High, mid, low, each at Q 10.4.
    void RebuildBands();

    int8_t low;
    int8_t mid;
    int8_t high;

protected:
    // Gains come from the bands by frequency, whatever their order.
    void BandsRead() override;

private:
    void SetGain(int32_t index, int8_t gain);
};
