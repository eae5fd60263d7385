#pragma once

// "AM Radio" (type 28) and "Telephone" (type 29): fixed pipelines without
// parameters, shown with the band editor.

#include "audio/stream/sound_process.h"

class LFrequencyResponseProcess;

// The Telephone's pass band as bins of a 2049-bin response: lo = 614700 /
// nyquist and hi = 7376400 / nyquist, at most 2048 (about 300 and 3600 Hz).
// has_input false means no input stream at all.
void TelephoneBand(bool has_input, int32_t rate, int32_t* lo, int32_t* hi);
// 0 below lo, 100 from lo to hi - 1, 0 from hi on.
void FillTelephoneResponse(LFrequencyResponseProcess& response, int32_t lo, int32_t hi);

class AMRadioProcess : public LSoundProcess
{
public:
    static constexpr int32_t kTypeId = 28;

    // High pass 100 Hz, low pass 5000 Hz, then a light distortion at -8 dB.
    void CreateStream(LSoundSource& out, const LSoundSource& input) override;
    void GetName(char* text, size_t size) const override;
    int32_t GetTypeId() const override { return kTypeId; }
    LSoundProcess* Clone() const override { return new AMRadioProcess; }
    void WriteSettings(LSDFWriter& writer) const override { WriteHeader(writer); }
    void ReadSettings(LSDFReader& reader, const LSDFChunk& level) override;
    int32_t GetEditorKind() const override { return kEditorBands; }
};

class TelephoneProcess : public LSoundProcess
{
public:
    static constexpr int32_t kTypeId = 29;

    // The telephone band through the frequency-response filter, then a light
    // distortion at -8 dB.
    void CreateStream(LSoundSource& out, const LSoundSource& input) override;
    void GetName(char* text, size_t size) const override;
    int32_t GetTypeId() const override { return kTypeId; }
    LSoundProcess* Clone() const override { return new TelephoneProcess; }
    void WriteSettings(LSDFWriter& writer) const override { WriteHeader(writer); }
    void ReadSettings(LSDFReader& reader, const LSDFChunk& level) override;
    int32_t GetEditorKind() const override { return kEditorBands; }
};
