#pragma once

// The window of one open sound: it owns the edit document and the views on it
// (overview, main waveform, spectrogram panel, time ruler), keeps selection,
// cursor and visible range in step across them and tells its host (the main
// window) about every change through numbered events. Every change names the
// view it came from so that view is not told again.

#include "audio/analysis/silence_detect.h"
#include "editor/filewindow/edit_document.h"
#include "editor/filewindow/marker_list.h"
#include "editor/filewindow/spectrogram_view.h"
#include "editor/filewindow/time_axis_control.h"
#include "editor/filewindow/time_ruler.h"
#include "editor/filewindow/view_range.h"
#include "editor/filewindow/waveform_view.h"
#include "toolkit/window/base/command_routing.h"
#include "toolkit/window/frames/embedded_window.h"

#include <cstdint>
#include <memory>
#include <string>

// Change sources.
constexpr int kSourceOverview = 0;
constexpr int kSourceMainView = 1;
constexpr int kSourceSpectrogram = 2;
constexpr int kSourceRuler = 3;
constexpr int kSourceOther = 4;

// Events posted to the host.
constexpr int32_t kEventCursorChanged = 5;
constexpr int32_t kEventCursorLeftSelection = 7;
constexpr int32_t kEventSelectionSet = 8;
constexpr int32_t kEventSampleEditEntered = 17;
constexpr int32_t kEventRangeSet = 26;
constexpr int32_t kEventMarkerPressed = 27;
constexpr int32_t kEventMarkerReleased = 28;
constexpr int32_t kEventAmplitudeZoom = 41;
constexpr int32_t kEventRecordingCursor = 42;
constexpr int32_t kEventMarkerMoved = 64;
constexpr int32_t kEventDrawingStarts = 100;
constexpr int32_t kEventDrawingCommitted = 101;
constexpr int32_t kEventSampleEditEnded = 103;
constexpr int32_t kEventDocumentModified = 132;
constexpr int32_t kEventBeforeRulerCursor = 229;
constexpr int32_t kEventAfterRulerCursor = 230;
// The spectrogram was shown, hidden or rescaled (view state).
constexpr int32_t kEventViewChanged = 225;
// The waveform's display changed (lanes, colours): the host redraws.
constexpr int32_t kEventDisplayChanged = 110;

// Control ids of the window.
constexpr int32_t kMainScrollBarId = 80;
constexpr int32_t kZoomInButtonId = 81;
constexpr int32_t kZoomOutButtonId = 82;
constexpr int32_t kZoomTrackBarId = 88;
constexpr int32_t kZoomDefaultButtonId = 90;
constexpr int32_t kSpectrogramId = 92;
constexpr int32_t kDividerId = 93;
constexpr int32_t kSpectrogramTrackBarId = 94;
constexpr int32_t kSpectrogramScrollBarId = 95;
constexpr int32_t kSpectrogramZoomInId = 96;
constexpr int32_t kSpectrogramZoomOutId = 97;
constexpr int32_t kSpectrogramDefaultId = 98;

// The stretch drawn by one drag step of sample drawing.
struct DrawnPoint
{
    LSoundTime frame = 0;
    float value = 0;
};
struct DrawnStretch
{
    std::vector<DrawnPoint> points;
    LSoundTime first = INT64_MAX; // the largest value means 0
    LSoundTime last = -1;         // -1 means 0
};

// Where OnLayout puts everything, in window pixels.
struct FileWindowRect
{
    int32_t x = 0, y = 0, w = 0, h = 0;
    bool operator==(const FileWindowRect& o) const { return x == o.x && y == o.y && w == o.w && h == o.h; }
};
struct FileWindowLayoutInput
{
    int32_t width = 0, height = 0;
    double dux = 0, duy = 0;           // the file window's dialog units
    double rulerDux = 0, rulerDuy = 0; // the ruler window's
    double scale = 1.0;                // backing scale factor
    int32_t scrollerWidth = 15;        // the system's scroller width in points
    bool spectrogramShown = false;
    int32_t dividerY = 0; // the divider row of the last layout
    double dividerFraction = 0;
    bool dividerInitialised = false;
    int32_t dividerPercent = 50; // "FileWindow"/"TFFTDividerYPercent"
    bool dividerHasHost = true;
    // The least width the backend draws the zoom buttons at, in pixels (0: unknown).
    int32_t buttonWidth = 0;
};
struct FileWindowColumn
{
    FileWindowRect scrollBar, zoomIn, trackBar, zoomOut, zoomDefault;
    bool trackBarShown = false;
    bool buttonsShown = false;
};
struct FileWindowLayout
{
    FileWindowRect overview, mainView, spectrogram, divider, ruler;
    int32_t overviewHeight = 0;
    int32_t dividerY = 0;
    double dividerFraction = 0;
    bool dividerInitialised = false;
    FileWindowColumn mainColumn, spectrogramColumn;
};
void ComputeFileWindowLayout(const FileWindowLayoutInput& in, FileWindowLayout* out);

class KRFileWindow : public LEmbeddedWindow, public LWindowEventHandler, public ViewRangeListener
{
public:
    KRFileWindow(platform::View* host, const char* path, const LCutListAudio* sound);
    ~KRFileWindow() override;

    void Create() override;
    void OnDestroy() override;
    void OnCommand(int command, int extra) override;
    void OnLayout(int x, int y, int width, int height) override;
    void OnMessage(int32_t id, int64_t p1, int64_t p2) override;
    // The paint's and the mouse code's mute test.
    bool IsChannelMuted(uint8_t channel) const;

    void SetCursorPosition(LSoundTime position, int source);
    void SetSelection(const SelectionRange& selection, int source);
    void SetVisibleRange(LSoundTime start, LSoundTime end, int source, bool snap);
    void ScrollToPosition(LSoundTime cursor, LSoundTime start, LSoundTime end, int source, bool snap);
    void EnsureVisible(LSoundTime position);
    void MoveCursor(LSoundTime position);
    void CentreOnPosition(LSoundTime position);
    void ZoomAroundPosition(LSoundTime position, float factor);
    // Clamps the ends into the sound and stores them; whether an end changed.
    bool NormaliseVisibleRange(LSoundTime& start, LSoundTime& end, bool snap);
    void ToggleSampleEditMode();
    // The view buttons' operations.
    void SetChannelEditMode(int32_t mode);
    void SetSpectrogramScale(int32_t scale);
    void ZoomToSelection();
    void LeaveSampleEditMode();
    void ZoomToSampleEditLevel();
    void SyncWithDocument();
    // Shows the document's bookmarks in both waveform views again: whatever
    // adds, removes, moves or renames one calls it (hit tests read the
    // document's list, the paint the views' own).
    void RefreshBookmarks();
    // Whether the folder's volume can take the document; warns when not.
    bool HasEnoughDiskSpace(const char* folder, const char* message);

    void OnRulerRangeChanged();
    void OnRulerCursorChanged();
    void OnRulerSelectionChanged();

    // ViewRangeListener (the ruler's).
    void OnRangeChanged() override { OnRulerRangeChanged(); }
    void OnCursorChanged() override { OnRulerCursorChanged(); }
    void OnSelectionStartDragging() override;
    void OnSelectionEndDragging() override { OnRulerSelectionChanged(); }
    void OnCursorMarkerPressed() override;
    void OnCursorMarkerClicked() override { Post(kEventMarkerReleased, 0, 0); }
    void OnCursorDropped() override { Post(kEventMarkerReleased, 0, 0); }

    // View state: amplitude zoom, its scroll bar, the spectrogram zoom and
    // region colours (view_state.cpp).
    void SetAmplitudeZoomFromSlider(KRWaveformView& target, int32_t percent);
    // With preset, value is one of 0, 45, 60, 90, 120; without, one step in.
    void SetVerticalZoom(bool preset, int32_t value, bool resetOffset, int32_t lane);
    void ZoomOutVertically();
    void DefaultVerticalZoom();
    void UpdateAmplitudeZoomSlider();
    void UpdateAmplitudeScrollBar(bool notify);
    void OnAmplitudeScrollBarMoved(int32_t position);
    void ClearChannelMutes();
    // The pre-roll number drawn over the waveform.
    void SetCountdownText(int32_t n);
    // Split points in the middle of every silence of 3 s or more, offset by
    // offset frames, shown as markers (kept ones reused first).
    void UpdateAutoSplitMarkers(LSoundTime offset, const SilenceRangeList& silences);
    void SetSpectrogramZoomPercent(int32_t percent);
    void UpdateSpectrogramZoomControls();
    void OnSpectrogramScrollBarMoved(int32_t position);
    // Commands 23, 24, 47, 48, 81, 82, 90, 96-98 and 135-141; false for others.
    bool HandleViewStateCommand(int command);

    KREditDocument* Document() const { return document.Get(); }
    LSoundTime Length() const { return document->sound.GetLength(); }
    // The width of the main view in pixels (W of the sample-edit rule).
    int32_t MainViewWidth() const { return mainView.width; }

    // Beat marks: the beats of beats (ascending frames) within [from, to],
    // moved so that from lands on offset, become the main view's marks.
    void SetBeatMarks(const std::vector<LSoundTime>& beats, LSoundTime from, LSoundTime to,
                      LSoundTime offset);
    void ShowBeatMarks(bool on);

    // The waveform views' mouse code: whether a channel of two or more is
    // muted, and whether the channel is the only one that is not.
    bool HasMutedChannel() const;
    bool IsOnlyUnmutedChannel(uint8_t channel) const;

    // Clipboard edits: regions and copies of the window.
    // The project's regions (its first list) on both waveform views, for the
    // document's file name: rebuilt, or updated by mode and id.
    void RefreshRegions(const RegionList& list, bool rebuild, uint32_t mode, bool redraw, uint32_t id);
    // A new window like a fresh one on the same host with a deep copy of the
    // source's document, undo history included.
    static std::unique_ptr<KRFileWindow> CloneFrom(const KRFileWindow& source);

    // Speech strip commands 811-814 on the main view's overlay (waveform_overlays.cpp);
    // false for other commands.
    bool HandleSpeechCommand(int command);

    KRFileWindow* next = nullptr;
    BeatMarkerRuler ruler;
    KREditDocumentPtr document;
    bool spectrogramShown = false;
    int32_t spectrogramScale = 0; // 0 linear, 1 logarithmic
    // Channels drawn and edited one by one (the ruler's button 107).
    bool separateChannelView = false;
    KRFileSpectrogramView spectrogram;
    int32_t dividerY = 0;
    double dividerFraction = 0;
    bool dividerInitialised = false;
    LSoundTime editLow = INT64_MAX;
    LSoundTime editHigh = -1;
    bool playing = false;
    bool recording = false;
    bool cursorPlaced = false;
    bool sampleEditMode = false;
    LSoundTime clampedPosition = 0;
    KRWaveformView mainView;
    KRWaveformView overviewView;
    platform::View* host = nullptr;
    int64_t lastItem = 0;
    int32_t overviewHeight = 0;
    bool closing = false;
    // Create applies the document's stored visible range instead of the whole sound.
    bool restoreView = false;
    bool registered = false;
    FileWindowLayout lastLayout;
    // One mute flag per channel; the count is the channel count for two or more.
    std::vector<uint8_t> channelMutes;
    uint64_t channelMuteCount = 0;
    // Separate-channel editing: the channel (0-based) edited on its own.
    int32_t editedChannel = 0;

    // View state: the spectrogram's frequency zoom (its renderer reads it).
    SpectrogramZoomState spectrogramZoom;

    // Silence suggestions: set when the user dismissed them; the overlays go.
    bool suggestionsDismissed = false;

    // The next drag of this window's selection into a file window moves it.
    bool moveOnNextDrag = false;

    // Split markers: the shown list and the one kept aside (commands 2080, 2081).
    KRMarkerList markerItems;
    KRMarkerList pendingMarkerItems;
    // Automatic split markers: the display is off, and the points last placed.
    bool splitMarkersOff = false;
    std::vector<LSoundTime> autoSplitPoints;

    // Format changes: what the record device delivers for this document
    // (0 not probed, 1 the device did not start, 2 as asked, 3 another format).
    int32_t recordProbeState = 0;
    int32_t recordProbeRate = 0;
    uint8_t recordProbeChannels = 0;
    // Why the device did not start (state 1): 1 it is there but refused the
    // format, 2 it is missing.
    int32_t recordDeviceStatus = 0;

    // Suggestions dismissed for this file, and the open code's multiple-files highlight.
    bool normaliseWidgetDismissed = false;
    bool channelInversionIgnored = false;
    bool dcOffsetIgnored = false;
    bool multipleFilesHighlight = false;
    // New speech words wait here for the main window to redraw the wave
    // (MainDialog::RedrawActiveFileIfPending): any number of notices, one mark.
    bool speechRedrawPending = false;

    // Recording into the window (record_clip_type.cpp): whether the selection
    // lies on clips of type 1 only; the append-block flag the write mode reads;
    // the shortest view a growing take is followed in (0: 15 s).
    bool SelectionHasOnlyClipType1();
    // The clips under the selection are of this type (1 voice): the class
    // goes into each clip's analysis data and both views colour them; a voice
    // clip also notes "Analyzers"/"VoiceTypeFound".
    void SetClipTypeFound(uint32_t type);
    bool appendBlocked = false;
    LSoundTime minimumVisibleLength = 0;

private:
    void Post(int32_t code, int64_t v1, int64_t v2);
    LSoundTime ClampIntoSound(LSoundTime position) const;
    void RedrawBackgroundStrip(LSoundTime from, LSoundTime to);
    void ApplyDrawnStretch(const DrawnStretch& stretch);
    void CommitDrawing();
    bool IsPlaced() const;
};
