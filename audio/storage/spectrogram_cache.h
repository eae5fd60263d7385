#pragma once

// The spectrogram cache of a cache id (".fft"): a small SDF part naming the
// rate, channels, transform order and hop (and chunk 8: columns stored without
// any segment gain, which the reader applies), followed by one record per column
// {done flag, per channel W/2 real then W/2 imaginary floats}. A background
// job fills records column by column; the panel reads whatever is complete.
// The flag is written 0 before and 1 after the data, so a reader never takes
// a half-written column.

#include "audio/storage/cut_list.h"
#include "core/threads/thread.h"

#include <atomic>
#include <cstdint>
#include <vector>

struct LSpectrogramSettings
{
    uint32_t order = 10;   // k: transform size N = 2^k
    int64_t window = 1024; // W frames (the panel uses W = N)
    int64_t hop = 256;     // H frames, at most W
};

// The columns of one cache file at given settings.
class SpectrumColumnGrid
{
public:
    SpectrumColumnGrid() = default;
    SpectrumColumnGrid(const SpectrumColumnGrid&) = delete;
    SpectrumColumnGrid& operator=(const SpectrumColumnGrid&) = delete;
    // Closes the ".fft" and releases the id.
    ~SpectrumColumnGrid() { Free(); }

    // Takes a cache reference on the segment's id; F comes from the ".aud" size.
    void Make(const LCutListSegment& segment, const LSpectrogramSettings& settings, int32_t rate,
              uint8_t channels);
    // The column grid alone, for a file of `frames` frames (no id, no files).
    void MakeForFrames(int64_t frames, const LSpectrogramSettings& settings, int32_t rate, uint8_t channels);
    void Free();

    int64_t ColumnStart(int64_t c) const;
    int64_t DisplayStart(int64_t c) const;
    // Display start of the column after c; F for the last one.
    int64_t NextDisplayStart(int64_t c) const;
    int64_t ColumnOf(int64_t p) const;
    int64_t RecordSize() const { return 1 + static_cast<int64_t>(channels) * window * 4; }
    int64_t RecordOffset(int64_t c) const { return dataOffset + c * RecordSize(); }

    uint32_t order = 0;
    int64_t window = 0;
    int64_t hop = 0;
    int64_t frames = 0;  // F
    int64_t columns = 0; // M
    int64_t remainder = 0;
    int64_t half = 0;
    int64_t hopPlusHalf = 0;
    int64_t windowMinusHalf = 0;
    uint16_t id = kNoGridId;
    uint32_t rate = 0;
    uint8_t channels = 0;
    int64_t dataOffset = 0;
    int fd = -1;

    static constexpr uint16_t kNoGridId = 0xFFFF;
};

// Opens path read-only and checks the SDF part against the grid; sets the
// grid's data offset. False for any mismatch or damage.
bool CheckSpectrumFileHeader(SpectrumColumnGrid* grid, const char* path);
// Writes the SDF part at the start of a locked, empty descriptor; sets the
// grid's data offset.
bool WriteSpectrumFileHeader(int fd, SpectrumColumnGrid* grid);

// Told after every finished column (on the job's thread).
class LSpectrogramNotify
{
public:
    virtual void ColumnFinished() = 0;
    virtual ~LSpectrogramNotify() = default;
};

class LSpectrogramBuildJob : public LThread
{
public:
    // The list is the document's and is not owned; it must stay unchanged
    // while the job runs (the panel restarts the job after edits).
    LSpectrogramBuildJob(const LSpectrogramSettings& settings, const LCutListAudio* list, int64_t start,
                         int64_t end, LSpectrogramNotify* notify);
    ~LSpectrogramBuildJob() override;

    // Set once the whole range is done or the list ends.
    bool IsFinished() const { return finished_.load(); }

protected:
    void Run() override;

private:
    enum SegmentResult
    {
        kSegmentDone,
        kJobStopped,
        kJobFinished,
    };
    SegmentResult FillSegment(const LCutListSegment& segment, int64_t listStart, int64_t* position);
    bool OpenSpectrumFile(SpectrumColumnGrid* grid);

    LSpectrogramSettings settings_;
    const LCutListAudio* list_;
    int64_t start_;
    int64_t end_;
    LSpectrogramNotify* notify_;
    std::atomic<bool> finished_{false};
};

// Three pointers as the panel hands them; the middle one is not used here.
struct LSpectrumOutput
{
    float* real = nullptr;
    void* reserved = nullptr;
    float* imag = nullptr;
};

// Walks a list column by column, summing the channels' complex bins.
class LSpectrumReader
{
public:
    LSpectrumReader(const LSpectrogramSettings& settings, const LCutListAudio* list);
    LSpectrumReader(const LSpectrumReader&) = delete;
    LSpectrumReader& operator=(const LSpectrumReader&) = delete;

    void Seek(LSoundTime position);
    // Fills W/2 bins of real and imaginary output; returns the frames the
    // reader moved on, 0 when the column is not available yet.
    int64_t Read(const LSpectrumOutput& out);
    LSoundTime Position() const { return listPosition_; }

private:
    void ClearBuffers();
    void WriteOutput(const LSpectrumOutput& out) const;
    // Moves by frames inside the current segment, to the next one at its end.
    void Advance(int64_t frames);
    void NextSegment();

    LSpectrogramSettings settings_;
    const LCutListAudio* list_;
    int32_t rate_;
    uint8_t channels_;
    LCutListAudio::Segments::const_iterator segment_;
    int64_t listPosition_ = 0;
    int64_t segmentPosition_ = 0;
    SpectrumColumnGrid grid_;
    bool gridMade_ = false;
    std::vector<std::vector<float>> real_;
    std::vector<std::vector<float>> imag_;
};
