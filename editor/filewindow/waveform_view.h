#pragma once

// The custom-drawn waveform of one document: the main view the user edits in
// and the thin overview over the whole file are both this class. It draws
// from a per-column cache of the largest and smallest sample under every
// pixel column, filled from the ".grf" peak files when zoomed out and from
// the samples when zoomed in; scrolling moves the kept columns and computes
// only the new ones.

#include "audio/storage/cut_list.h"
#include "audio/storage/peak_columns.h"
#include "audio/stream/sound_source.h"
#include "editor/filewindow/round_div.h"
#include "toolkit/paint/host/paint_control.h"

#include <cstdint>
#include <map>
#include <vector>

class KRFileWindow;

struct SelectionRange
{
    LSoundTime start = 0;
    LSoundTime end = 0;
    int32_t lowFrequency = 0;
    int32_t highFrequency = 0;
    uint8_t spectral = 0;

    bool IsEffective() const { return start != end && (!spectral || lowFrequency != highFrequency); }
    bool operator==(const SelectionRange& o) const
    {
        return start == o.start && end == o.end && lowFrequency == o.lowFrequency &&
               highFrequency == o.highFrequency && spectral == o.spectral;
    }
};

constexpr int32_t kOverviewControlId = 83;
constexpr int32_t kMainViewControlId = 84;
// The column arrays start at this many entries and grow for wider views.
constexpr int32_t kColumnArrayEntries = 8192;
constexpr int64_t kSampleReadFrames = 8192;
constexpr int kMuteBadgeRecords = 32;

struct MuteButtonRecord
{
    uint8_t hovered = 0;
    uint8_t changed = 0;
    int32_t left = 0, top = 0, right = 0, bottom = 0;
};

class KRWaveformView : public LPaintControl
{
public:
    KRWaveformView();
    ~KRWaveformView() override;

    // Binds to the file window's control (83 makes the overview), lays the
    // view out and allocates the mute-badge records.
    void Attach(KRFileWindow* fileWindow, int32_t id);
    // The sound and channel display mode; finds the file's peak level (main
    // view) and recomputes every column.
    void SetSound(const LCutListAudio& sound, int32_t mode);
    // The one entry for moving, zooming or resizing the view.
    void SetViewRange(LSoundTime cursor, LSoundTime start, LSoundTime length, bool redraw);
    void SetSelection(const SelectionRange& selection);
    void SetOverviewWindow(LSoundTime a, LSoundTime b);
    void UpdateLayout();

    int32_t SampleToColumn(LSoundTime position) const;
    LSoundTime ColumnToSample(int32_t x) const;

    void OnSize() override;
    void Paint(LPaintContext& context) override;

    // Which lanes the sound is drawn in.
    int32_t LaneCount() const;
    // The content class of a cache file's audio (8 for silence), read once
    // from its analysis side file and kept.
    uint32_t GetSegmentClipType(uint16_t id);
    void SetSegmentClipType(uint16_t id, uint32_t type);

    // Committed state, read by the paint.
    bool overview = false;
    int32_t controlId = 0;
    int32_t channelDisplayMode = 0;
    KRFileWindow* owner = nullptr;
    LSoundSource stream;
    LCutListAudio cutList;
    int32_t rate = 44100;
    std::vector<std::vector<float>> upperColumns;
    std::vector<std::vector<float>> lowerColumns;
    LSoundTime cursor = 0;
    LSoundTime visibleStart = 0;
    LSoundTime visibleLength = 0;
    int32_t columnCount = 0;
    SelectionRange selection;
    LSoundTime overviewStart = 0;
    LSoundTime overviewEnd = 0;
    // Columns where a new segment of the edit list begins (sample -> column).
    std::map<LSoundTime, int32_t> segmentBoundaries;
    bool multicolour = false;
    bool sampleEditCopy = false;
    float zoom = 1.0f;
    int32_t verticalOffset = 0;
    int32_t contentHeight = 0;
    int32_t lanePitch = 0;
    int32_t halfLaneHeight = 0;
    float headroom = 1.0f;
    bool overFullScale = false;
    float filePeak = 1.0f;
    std::vector<MuteButtonRecord> muteButtons;
    std::map<uint16_t, uint32_t> clipTypes;

    // The pending side of the column cache.
    struct ColumnCache
    {
        LSoundTime pendingStart = 0, pendingLength = 0;
        int32_t pendingColumns = 0;
        LSoundTime previousStart = 0, previousLength = 0;
        int32_t previousColumns = 0;
        LSoundTime previousCursor = 0, pendingCursor = 0;
        LSoundTime residual = 0;
        bool startChanged = false, lengthChanged = false, columnsChanged = false, cursorChanged = false;
        bool forceRefill = false;
        bool allChannels = false;
        int32_t channels = 1;
        std::vector<std::vector<float>> upper, lower;
        std::vector<float> readBuffer;
    } cache;

protected:
    // Marks a pixel rectangle for redrawing; tests watch it.
    virtual void Invalidate(int x, int y, int w, int h) { InvalidateRect(x, y, w, h); }

private:
    void UpdateColumns(bool redraw);
    bool ComputeColumns(int32_t first, int32_t end, int32_t shift);
    bool ComputeFromSamples(int32_t first, int32_t end);
    bool ComputeFromPeakFiles(int32_t first, int32_t end, int32_t shift);
    void StoreColumn(int32_t x, const float* max, const float* min);
    void CommitColumns(bool redraw);
    void CommitCursor(LSoundTime newCursor);
    void EnsureWorkArrays(int32_t channels, int32_t columns);
    void ClearCacheFlags();
    bool SoundReady() const;

    LPeakRecordFile peakFile_;
    std::vector<LPeakEntry> peakBuffer_;
};
