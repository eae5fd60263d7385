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
#include "editor/filewindow/amplitude_zoom.h"
#include "editor/filewindow/quick_actions.h"
#include "editor/filewindow/quick_menu.h"
#include "editor/filewindow/speech_overlay.h"
#include "editor/filewindow/waveform_overlays.h"
#include "editor/filewindow/round_div.h"
#include "editor/filewindow/waveform_items.h"
#include "editor/filewindow/waveform_theme.h"
#include "platform/ui/cursor.h"
#include "toolkit/paint/host/paint_control.h"
#include "toolkit/window/base/window.h"

#include <cstdint>
#include <list>
#include <map>
#include <memory>
#include <string>
#include <vector>

class KRFileWindow;
class WaveformGesture;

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

// One channel's header in the main view: its label's hit rectangle and tips.
struct ChannelHeaderRecord
{
    const class KRWaveformView* owner = nullptr;
    uint8_t channel = 0;
    int32_t left = 0, top = 0, right = 0, bottom = 0;
    uint8_t highlighted = 0;
    uint8_t state1 = 0, state2 = 0;
    char tip[260] = {};
    char secondTip[260] = {};
};

struct WaveformBookmark
{
    int32_t number = 0;
    int64_t milliseconds = 0;
};

struct RegionNode;

// One region of the project over the view: the paint draws it, the mouse
// code hits and drags it. Pointers to it stay valid while others come and go.
struct WaveformRegion
{
    uint32_t id = 0;
    std::string name;
    int32_t rate = 0;
    uint8_t mark = 0; // used while updating from the project
    int32_t startColumn = 0, endColumn = 0;
    LRectangle bar, startHandle, endHandle;
    bool startHovered = false, endHovered = false, selected = false;
    // Region colour (commands 135-141): the palette entry's id and its dark,
    // middle, middle and light colours, painted as the selected body, the
    // body, the handle and the active handle.
    int32_t colourId = 0;
    LGuiColor colours[4];
    const LGuiColor& SelectedBody() const { return colours[0]; }
    const LGuiColor& Body() const { return colours[1]; }
    const LGuiColor& Handle() const { return colours[2]; }
    const LGuiColor& ActiveHandle() const { return colours[3]; }
    bool inOverview = false;

    // Pointer handling: the region in samples and its title bar's hover.
    LSoundTime start = 0, end = 0;
    bool barHovered = false;
    // Event 56 asks the main window for a "Modify Region" undo point first.
    bool recordUndo = false;
};

// Host event after a region's colour or extent changed.
constexpr int32_t kEventRegionChanged = 56;

// What one paint derives from the view before it draws.
struct WaveformPaintGeometry
{
    int32_t W = 0, H = 0, L = 1;
    int32_t peakOffset = 0;
    int32_t F = 0, V = 0;
    int32_t DL = 0, DR = 0, E = 0, SL = 0, SR = 0, C = 0;
    int32_t dirtyTop = 0, dirtyBottom = 0;
    float dux = 0, duy = 0;
    int32_t windowLeft = 0, windowRight = 0;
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
    // Draws the part of the view inside the context's area, back to front.
    void Paint(LPaintContext& context) override;
    // The same picture into any context (an image, a benchmark): the area is
    // the dirty rectangle.
    void PaintToContext(LPaintContext& context, double x, double y, double w, double h);
    // The whole view drawn into a picture's rectangle (a video frame, the
    // waveform image): the view takes the rectangle's size. A cursor frame of
    // 0 or more draws the cursor there and the overlays; -1 draws neither.
    void RenderToImage(LPaintContext& context, double x, double y, double w, double h, LSoundTime cursorFrame);
    void DrawCursor(LPaintContext& context, bool behind);
    void DrawDbLevel(LPaintContext& context, int32_t centre, float level, const char* label);
    void DrawColumnRange(LPaintContext& context, int32_t lane, int32_t a, int32_t b, int32_t centre,
                         int32_t laneTop, int32_t laneBottom, bool selected);
    void DrawColumn(LPaintContext* context, int32_t dataColumn, int32_t drawColumn, int32_t lane, int32_t centre,
                    int32_t laneTop, int32_t laneBottom, bool selected, const WaveformPen* pen);
    void AddMulticolourColumn(int32_t dataColumn, int32_t drawColumn, int32_t lane, int32_t centre);
    void AddSegment(int32_t x, int32_t y1, int32_t y2);
    void StrokeSegments(LPaintContext& context, const std::vector<LPoint>& buffer, const WaveformPen& pen);
    void GetClipTypeColours(LGuiColor* normal, LGuiColor* selected, uint16_t segmentId);
    bool DrawEditMarker(LPaintContext& context, int32_t x);
    void EnsureColumnBuffers(int32_t columns);
    // The y of an amplitude over a lane centre.
    int32_t AmplitudeOffset(float value) const;
    // Reads the display settings the paint follows.
    void ReadViewSettings();
    // The amplitude range R: clears the full-scale flags when it changes.
    void SetHeadroom(float range);

    // Which lanes the sound is drawn in.
    int32_t LaneCount() const;
    // The content class of a cache file's audio (8 for silence), read once
    // from its analysis side file and kept.
    uint32_t GetSegmentClipType(uint16_t id);
    void SetSegmentClipType(uint16_t id, uint32_t type);

    // Quick actions, region colours and amplitude zoom (quick_actions.cpp, view_state.cpp).
    // The seven buttons and the region palette of the attach step.
    void AttachQuickActions();
    // Dereverb, Denoise, Transcript, Enhancer and Export from the first
    // segment's analysis; Fix Clipping from the first segment that has a result.
    void UpdateQuickActionsFromAnalysis();
    void UpdateClippingAction();
    void SetQuickActionVisible(int index, bool shown);
    // Hover over the shown buttons; true when something changed.
    bool TrackQuickActions(int32_t x, int32_t y);
    // A press on a shown button: its close rectangle posts the close command,
    // elsewhere the button is pressed and posts the click command (the button
    // as first value). Null when no button is there.
    QuickActionButton* ClickQuickAction(int32_t x, int32_t y);
    void SetQuickActionTip(const char* text, int32_t x, int32_t y);
    void InvalidateQuickActionRect(const LRectangle& r);
    void RedrawQuickActionStrip();
    // The region under the pointer takes the palette entry (Chocolate when
    // the id has none); event 56 follows. False without such a region.
    bool SetRegionColour(int32_t id, bool overviewFlag);
    // Keeps the vertical offset in proportion when the content height
    // changes; a pending preset zoom centres its lane and resets the limits.
    void RescaleVerticalScroll();

    // Pointer handling: snapping, hit tests, gestures and the mouse operations.
    LSoundTime SnapPosition(LSoundTime position, bool force, bool boundaries);
    LSoundTime SnapToPoint(LSoundTime position, bool force);
    LSoundTime SnapToPointBack(LSoundTime position, bool force);
    LSoundTime FindSnapPoint(LSoundTime position, LSoundTime low, LSoundTime high, bool boundaries);
    int32_t HitBookmark(int32_t x, int32_t y) const;
    LSoundTime HitBeatMark(int32_t x, int32_t y) const;
    bool HitOverviewStartHandle(int32_t x) const;
    bool HitOverviewEndHandle(int32_t x) const;
    bool IsInSelectionColumns(int32_t x) const;
    bool IsNearSelectionStart(int32_t x) const;
    bool IsNearSelectionEnd(int32_t x) const;
    bool HitSuggestionLabel(int32_t x, int32_t y) const;
    void MoveCursorTo(LSoundTime position);
    void EdgeScroll(int32_t x, LSoundTime& position);
    void MoveCursorWithEdgeScroll(int32_t x, LSoundTime position);
    void ApplySelectionDrag(int32_t x, LSoundTime position);
    void DrawSamplePoint(LSoundTime position, int32_t y);
    void GetSuggestionBounds(LSoundTime value, LSoundTime* low, LSoundTime* high) const;
    void SetSuggestionStart(WaveformSuggestion* item, LSoundTime value, int32_t edge);
    void SetSuggestionEnd(WaveformSuggestion* item, LSoundTime value, int32_t edge);
    void SetSuggestionEdge(WaveformSuggestion* item, LSoundTime value, int32_t edge);
    void CommitSuggestion(WaveformSuggestion* item);
    void LayoutSuggestion(WaveformSuggestion* item);
    void SetRegionExtent(WaveformRegion* region, LSoundTime start, LSoundTime end, bool redraw);
    void CommitRegion(WaveformRegion* region);
    void UpdateRegionExtent(WaveformRegion* region);
    void OnMouseEnter() override;
    void OnMouseLeave() override;
    void OnMouseMove(int x, int y) override;
    void OnLButtonDown(int x, int y) override;
    void OnLButtonUp(int x, int y) override;
    void OnLButtonDblClk(int x, int y) override;
    void OnMouseWheel(int x, int y, int delta) override;
    void OnRButtonDown(int x, int y) override;
    void OnRButtonUp(int x, int y) override;
    // A release by a suggestion's edge lets the user type its time.
    void TypeSuggestionEdge(int32_t x, int32_t y);
    void CancelGesture();
    void BeginScrollDrag(int32_t x);
    bool IsDraggingSelection() const;
    // The current gesture (an idle one between presses); never null.
    WaveformGesture& Gesture();
    // Deletes the current gesture before the next one exists.
    template <class G, class... A> G* StartGesture(A&&... args);
    // The document's bookmarks (null without a file window or list).
    BookmarkList* Bookmarks() const;
    // The flags the paint draws: each bookmark's number (from 1, in list
    // order) and its time, from its position at the sound's rate.
    void ShowBookmarks(const BookmarkList& list, int32_t rate);
    // The lossless-MP3 mode of the view's edit list.
    bool IsLosslessOn() const { return cutList.CallContext(); }
    float DialogUnitX() const;
    float DialogUnitY() const;
    LSoundTime SoundLength() const { return cutList.GetLength(); }
    bool HasSound() const { return SoundReady(); }
    int32_t SoundRate() const { return SoundReady() ? rate : 44100; }
    void SetPointer(platform::Cursor::Kind kind);
    void InvalidatePixels(int x, int y, int w, int h) { Invalidate(x, y, w, h); }
    // The lanes of every channel (the mute state shows there).
    void InvalidateChannelAreas();
    void SetViewToolTip(const char* text);
    // Messages to the file window (sent or posted) and events to its host;
    // nothing without a window. Tests watch them.
    virtual void SendViewMessage(int32_t id, int64_t p1, int64_t p2, bool posted);
    virtual void SendHostEvent(int32_t id, int64_t p1, int64_t p2);

    // Overlays: quick menus, speech overlay and context menus (waveform_overlays.cpp).
    // The quick menus, the speech overlay and the overlay hooks of the attach step.
    void AttachOverlays();
    // Rebuild the selection menu's box and its submenu.
    void ShowSelectionToolbar(uint8_t remeasure);
    void ShowSelectionMenu(uint8_t remeasure);
    // A finished selection opens the quick menu beside (x, y).
    void OpenQuickMenu(int32_t x, int32_t y);
    // Takes the selection's quick menu away and has what it covered drawn again.
    void CloseQuickMenu();
    void ShowSuggestionMenu();
    // The overlay steps of the paint. The suggestion bands come before the
    // lanes so that the waveform shows over them; their edges and labels come
    // after the markers. The rest lie over everything: the countdown, then
    // the speech strip, the quick-action buttons and the quick menus.
    void PaintSuggestionBands(LPaintContext& context);
    void PaintSuggestionItems(LPaintContext& context);
    void DrawCountdown(LPaintContext& context);
    void PaintOverlays(LPaintContext& context);
    // Places the suggestion labels at their band row and decides which show:
    // trim labels always, of the others only the first three that are wide
    // enough and overlap no trim label and no label shown before.
    void LayoutSuggestionLabels();
    // While a selection is dragged to another place (gestures 7 and 14): its
    // dashed edges, and a picture of its columns centred on the pointer.
    void DrawDragPreview(LPaintContext& context, int32_t lane, int32_t centre, int32_t laneTop,
                         int32_t laneBottom);
    void DrawDragEdges(LPaintContext& context, int32_t left, int32_t right, int32_t top, int32_t bottom,
                       LPaintContext* image);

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
    // The mute badge, plain (861) and hovered with the click to unmute (862).
    LGuiImage muteBadgeImages[2];
    std::map<uint16_t, uint32_t> clipTypes;

    // The paint's inputs beside the committed state.
    WaveformTheme* theme = nullptr;
    // Dialog units when the view has no window (0: sizes derived from them are 0).
    float hostDux = 0, hostDuy = 0;
    bool mouseInside = false;
    int32_t mouseColumn = -1, mouseRow = -1;
    bool hover = false;
    bool showDbLines = false;
    bool showBeatMarks = false;
    bool clipTypeColouring = false;
    bool showEditMarkers = true;
    bool focusMode = false;
    int32_t focusedLane = 0;
    uint8_t aboveFullScale = 0, belowFullScale = 0;
    int32_t playColumn = 0;
    bool playShown = false;
    // While RenderToImage draws: the cursor it was given (-1: none).
    bool renderingImage = false;
    LSoundTime imageCursor = -1;
    bool showWindow = true; // overview: the visible-range window
    uint16_t currentSegmentId = 0;
    LGuiColor backgroundTop = WaveColour(20, 20, 20), backgroundBottom = WaveColour(20, 20, 20);
    LGuiColor dbLabelColour = WaveColour(255, 255, 255), positiveDbLabelColour = WaveColour(255, 0, 0);
    LGuiColor windowTop = WaveColour(26, 26, 26), windowBottom = WaveColour(26, 26, 26);
    std::vector<LSoundTime> beatMarks;
    std::vector<WaveformBookmark> bookmarks;
    std::list<WaveformRegion> regions;
    const WaveformRegion* hoveredRegion = nullptr;
    std::vector<ChannelHeaderRecord> channelHeaders;
    int32_t labelBandTop = 0, labelBandBottom = 0;
    WaveformPaintGeometry geometry;
    // Segment buffers: one two-point segment per column drawn.
    std::vector<LPoint> segmentsMain, segmentsChannel0, segmentsChannel1;
    std::vector<int32_t> segmentCounts;
    int32_t segmentCount = 0;
    // Counts the strokes of segment buffers (one per column range and pen).
    int64_t segmentStrokes = 0;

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

    // Quick actions, region colours and amplitude zoom.
    QuickActionButton quickActions[kQuickActionCount];
    bool quickActionsAttached = false;
    bool analysisKnown = false;
    std::vector<RegionColourEntry> regionColours;
    std::string quickActionTip;
    int32_t quickActionTipX = 0, quickActionTipY = 0;
    BubbleTip quickActionTipHolder;
    AmplitudeZoomLimits zoomLimits;

    // Pointer handling state.
    std::unique_ptr<WaveformGesture> gesture;
    WaveformOverlayHooks* overlayHooks = nullptr;
    // The bookmarks hit and dragged; null: the document's.
    BookmarkList* bookmarkList = nullptr;
    int32_t hoveredBookmark = -1;
    LSoundTime hoveredBeat = -1;
    LSoundTime selectionAnchor = 0;
    bool drawing = false;
    WaveformDrawPoints drawnPoints, previousPoints;
    std::vector<WaveformSuggestion> suggestions;
    WaveformSuggestion* currentSuggestion = nullptr;
    bool labelTipState = false;
    WaveformRegion* pressedRegion = nullptr;
    bool recordingLock = false;
    bool leftDuringInsert = false;
    bool detailWindowClicked = false;
    bool pointerLine = true;
    bool quickMenuFlag = false;
    // A press went to a quick menu: its release opens no menu.
    bool quickMenuClicked = false;
    int32_t hoverLane = -1;
    int32_t lastPointerColumn = -1;
    int32_t focusPointerX = -1, focusPointerY = -1;
    platform::Cursor::Kind pointer = platform::Cursor::Kind::Arrow;
    std::string toolTip;

    // Region overlays: the project's regions of this view's file, longer
    // ones first; the current overlay is the one last added.
    void RebuildRegionOverlays(const std::list<RegionNode>& list, const char* fileName, bool redraw);
    // Mode 0 adds the regions not shown yet, 1 removes the overlay with id,
    // 2 brings every overlay in line with its region and drops the rest.
    void UpdateRegionOverlays(const std::list<RegionNode>& list, const char* fileName, uint32_t mode,
                              uint32_t id);
    void AddRegionOverlay(const RegionNode& region);
    // Removes one region, or all, forgetting every pointer to it (current,
    // hovered, pressed, the drag under way).
    std::list<WaveformRegion>::iterator EraseRegion(std::list<WaveformRegion>::iterator it);
    void ClearRegions();
    WaveformRegion* currentOverlay = nullptr;

    // Overlays: quick menus, speech overlay and context menus.
    QuickMenu quickMenus[2];
    bool keepQuickMenu = false;
    bool recordMenuShown = false;
    bool menuRegionHovered = false;
    std::unique_ptr<SpeechOverlay> speech;
    uint8_t speechAnalysisShown = 0, speechFound = 0;
    int32_t menuBookmark = -1;
    bool countdownShown = false;
    std::string countdownText;
    std::unique_ptr<WaveformOverlays> overlays;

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
    void ComputeGeometry(const LPaintContext& context);
    void PaintLanes(LPaintContext& context);
    void DrawDbScale(LPaintContext& context, int32_t centre);
    void DrawChannelLabel(LPaintContext& context, int32_t lane, int32_t centre);
    void BuildChannelHeaders();
    void DrawEmptyView(LPaintContext& context);
    void DrawOverviewWindow(LPaintContext& context);
    void DrawFocusFrames(LPaintContext& context);
    // Lays out one badge a lane at the lane's left (main view with a ready sound).
    void UpdateMuteButtons();
    // Lossless MP3 editing: a dashed line at each frame boundary once a frame spans five columns.
    void DrawFrameGrid(LPaintContext& context, int32_t top, int32_t bottom);
    void DrawMuteBadges(LPaintContext& context);
    void DrawMarkers(LPaintContext& context);
    void DrawBeatMarks(LPaintContext& context);
    void DrawBookmarks(LPaintContext& context);
    void DrawRegions(LPaintContext& context);
    void DrawEditMarkers(LPaintContext& context);
    void StrokeRange(LPaintContext& context, int32_t lane, int32_t first, int32_t end, bool selected);
    const WaveformPen& MainPen(int32_t lane, bool selected) const;
    bool LaneInactive(int32_t lane) const;
    bool ChannelMuted(int32_t lane) const;

    LPeakRecordFile peakFile_;
    std::vector<LPeakEntry> peakBuffer_;
};
