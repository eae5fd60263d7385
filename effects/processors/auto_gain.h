#pragma once

// Automatic gain control: two passes over a stretch of audio (typically
// speech). The analysis pass keeps the raw samples and a weighted level per
// 20 ms block and channel in temporary files in the caches folder and finds
// each channel's reference level; the rendering pass replays the samples
// through a gain that follows the level of the coming second, with an
// optional static dynamic-range curve and trimming of quiet ends, into a
// third temporary file. The result is a limited stream over that file.

#include "audio/stream/decibel.h"
#include "audio/stream/sound_source.h"

#include <cstdint>
#include <string>
#include <vector>

class LTaskContext;

struct AgcSettings
{
    bool trim = false;                // "bTrim"
    int32_t lowCut = 450;             // "iLowCut", Hz
    int32_t deEss = 2200;             // "iDeEss", Hz
    LdB<signed char> agcMax{2};       // "dbAGCMax"
    LdB<signed char> agcMin{-8};      // "dbAGCMin"
    bool drcEnabled = true;           // "bDRCEnable"
    LdB<signed char> drcThreshold{-9}; // "dbDRCThreshold"
    LdB<signed char> drcLimit{2};     // "dbDRCLimit"
    uint32_t drcRatio = 1;            // "eDRCRatio", index into the slope table
    std::string section = "LDPAutoGainSettings";

    // Both take the section given when it is not empty (it becomes the
    // record's), else the record's own.
    void Read(const char* section);
    // The DRC values are written only while DRC is on.
    void Write(const char* section);
};

// dB of DRC gain per dB of level for a ratio index (7 and above: -0.5).
double AgcDrcSlope(uint32_t ratio);

// A whole-dB level in a signed byte: 128 and above become 127, -127 and
// below silence.
signed char AgcClamp(int value);

// 10 log10(2 m) toward zero for a mean square m, clamped; silence for 0.
signed char AgcBlockLevel(double meanSquare);

// The reference level of a channel from its 256 counters of block levels
// (index level + 128): the median of the blocks within 15 dB below the
// loudest eighth.
signed char AgcReferenceLevel(const uint32_t* histogram);

// The 256 DRC gains (index level + 128) for threshold t, limit l and slope
// s: t x s below t, x x s from t to l - 1, then falling by 1 dB per dB.
void AgcBuildDrcTable(signed char t, signed char l, double s, signed char* table);

// Follows the upper quartile of the coming second of block levels.
class AgcLevelFollower
{
public:
    static constexpr int kRing = 50;
    static constexpr int kK = 12;

    AgcLevelFollower(LdB<signed char> agcMax, LdB<signed char> agcMin);

    void Push(signed char level);
    void Advance();

    signed char Output() const { return output_; }
    signed char Pivot() const { return pivot_; }
    // The entry of the coming block.
    signed char Current() const { return ring_[index_]; }

private:
    void Smooth();

    signed char lower_, upper_;
    signed char ring_[kRing] = {};
    int index_ = 0;
    uint32_t histogram_[256] = {};
    signed char pivot_ = 0;
    int count_ = kRing;
    signed char output_ = 0;
    double accumulator_ = -2.0;
};

// The rendered result: interleaved floats in a file that is deleted with the
// stream. Frames past the file's end read as silence.
class AgcTempFileSource : public LSoundSourceBase
{
public:
    AgcTempFileSource(const std::string& path, int32_t rate, uint8_t channels);
    ~AgcTempFileSource() override;

    void Read(float* buffer, LSoundTime frames) override;
    LSoundTime GetPosition() override { return position_; }
    LSoundTime GetLength() override { return length_; }
    void Seek(LSoundTime frame) override;

private:
    std::string path_;
    int fd_ = -1;
    LSoundTime position_ = 0;
    LSoundTime length_ = 0;
};

class AgcGainStream;

class AgcEngine
{
public:
    AgcEngine(const LSoundSource& input, const AgcSettings& settings);
    ~AgcEngine();
    AgcEngine(const AgcEngine&) = delete;
    AgcEngine& operator=(const AgcEngine&) = delete;

    // The limited result from frame 0; the input (or whatever stream the run
    // stood at) when cancelled; the shared null stream when the input cannot
    // be used; a stream of status 2 when a temporary file could not be made
    // or written.
    LSoundSource Run(LTaskContext& task);
    // One block of work; true while work remains.
    bool Step();

    int State() const { return state_; }
    int32_t BlockFrames() const { return block_; }
    double Progress() const { return progress_; }
    signed char Correction(int channel) const { return corrections_[channel]; }

private:
    struct TempFile
    {
        std::string path;
        int fd = -1;
    };

    void Initialise(int32_t lowCut, int32_t deEss);
    bool CreateTempFile(TempFile& file);
    void RemoveTempFile(TempFile& file);
    bool AnalyseBlock(LSoundTime frames);
    bool BuildGainStream();
    bool RenderBlock(LSoundTime frames);
    void Fail();

    int state_ = 0;
    bool failed_ = false;
    bool trim_ = false;
    LdB<signed char> agcMax_{2}, agcMin_{-8};
    signed char drcThreshold_ = 0, drcLimit_ = 0;
    double drcSlope_ = 0.0;
    LSoundSource current_;
    LSoundTime inputLength_ = 0;
    int32_t block_ = 0;
    int channels_ = 0;
    std::vector<float> buffer_;
    std::vector<float> s1_, s2_;
    std::vector<uint32_t> histograms_; // 256 per channel
    std::vector<signed char> corrections_;
    float aLowCut_ = 0.0f, aDeEss_ = 0.0f;
    double progress_ = 0.0;
    TempFile samples_, levels_, output_;
    bool outputHandedOver_ = false;
};
