#pragma once

// The strip under the waveforms: the time axis over the shared visible range
// and a row with a horizontal scroll bar and the zoom controls, kept in step
// with the range. The file window's ruler adds the view buttons that switch
// how the waveform is shown and store those choices.

#include "editor/filewindow/time_axis_control.h"
#include "editor/filewindow/view_range.h"
#include "toolkit/window/frames/embedded_window.h"

#include <cstdint>

class KRFileWindow;

constexpr int32_t kRulerScrollBarId = 7002;
constexpr int32_t kRulerZoomInId = 7003;
constexpr int32_t kRulerZoomOutId = 7004;
constexpr int32_t kRulerZoomSliderId = 7005;
constexpr int32_t kRulerShowAllId = 7006;
constexpr int32_t kRulerZoomToSelectionId = 7007;
constexpr int32_t kRulerSliderMaximum = 32767;

// How positions map onto the 32-bit scroll bar.
struct RulerScrollBinding
{
    int64_t min = 0, max = 0, span = 0;
    bool scaled = false;
    int32_t ToBar(int64_t v) const;
    int64_t FromBar(int32_t p) const;
};

// The slider value that shows `length` of `total` samples, and back.
int32_t ZoomSliderValue(int64_t total, int64_t length);
int64_t ZoomSliderLength(int64_t total, int32_t value);

class TimeRuler : public LEmbeddedWindow, public ViewRangeListener
{
public:
    TimeRuler();
    ~TimeRuler() override;

    void Create() override;
    void OnCommand(int command, int extra) override;
    void OnLayout(int x, int y, int width, int height) override;
    virtual void UpdateControls();

    void SetLength(int64_t length);
    void ClearSelection();
    void ScrollToScrollBar();
    void UpdateScrollBar();
    void UpdateZoomSlider();
    void UpdateZoomState();
    void Sync();
    void RebuildScrollBinding();

    // ViewRangeListener.
    void OnRangeChanged() override { Sync(), UpdateZoomState(); }
    void OnRangeAndCursorChanged() override { Sync(), UpdateZoomState(); }
    void OnSelectionStartDropped() override { Sync(), UpdateZoomState(); }
    void OnSelectionEndDropped() override { Sync(), UpdateZoomState(); }
    void OnDisplayModeChanged(int32_t) override { Sync(), UpdateZoomState(); }
    void OnCursorChanged() override { Sync(); }

    // Button places in button widths: two counts on the left, two on the right.
    int32_t places[4] = {};
    int32_t margins[2] = {};
    bool sliderShown = true;
    ViewRange range;
    LTimeAxisControl axis{&range};
    int32_t axisId = 7010;
    int32_t layoutMode = 1;
    RulerScrollBinding binding;
    bool canZoomIn = false, canZoomOut = false, hasSelection = false;
    bool zoomInEnabled = true, zoomOutEnabled = true, zoomToSelectionEnabled = true;
    // The ruler's width in pixels (the zoom-out rule's W) and its dialog units
    // when it has no host.
    int32_t rulerWidth = 0;
    float hostDux = 0, hostDuy = 0;
    // Every native control call, for the tests that watch them.
    int64_t nativeCalls = 0;

protected:
    float Dux() const;
    float Duy() const;
    // The native controls; tests stand in for them.
    virtual void NativeEnable(int32_t id, bool on);
    virtual void NativeShow(int32_t id, bool shown);
    virtual void NativeMove(int32_t id, int x, int y, int w, int h);
    virtual void NativeToggle(int32_t id, bool on);
    virtual void NativeImage(int32_t id, int32_t image);
    virtual void NativeScrollRange(int32_t n);
    virtual void NativeScrollPage(int32_t page);
    virtual int32_t NativeScrollPageNow();
    virtual void NativeScrollPosition(int32_t position);
    virtual int32_t NativeScrollPositionNow();
    virtual void NativeSlider(int32_t value);
    virtual int32_t NativeSliderNow();
    void CreateImageButton(int32_t id, int32_t image, const char* tip, const char* title, bool hoverBorder);

private:
    bool stateKnown_ = false;
};

// The view-button row of the file window's ruler.
constexpr int32_t kViewZoomToSelection = 89;
constexpr int32_t kViewChannelsCombined = 99;
constexpr int32_t kViewChannelsSplit = 100;
constexpr int32_t kViewChannelsSeparate = 101;
constexpr int32_t kViewSampleEdit = 102;
constexpr int32_t kViewSpectrogramLinear = 103;
constexpr int32_t kViewSpectrogramLog = 104;
constexpr int32_t kViewDbLines = 105;
constexpr int32_t kViewMulticolour = 106;
constexpr int32_t kViewSeparateEditing = 107;
constexpr int32_t kViewRestoreDefault = 108;
constexpr int32_t kViewEditMarkers = 110;
constexpr int32_t kViewClipTypes = 111;
constexpr int32_t kViewBeatMarks = 112;

// "Settings"/"ShowBeatMarks": a value is on unless it starts with '0'; an
// empty value is on exactly when the key is stored.
bool IsShowBeatMarksEnabled();

// What the buttons show, derived from the window and its document.
struct ViewButtonState
{
    bool mono = false, many = false, stereo = false;
    bool usableSelection = false;
    int32_t mode = -1;
    bool sampleEditPossible = false, sampleEditOn = false;
    bool spectrogramShown = false, spectrogramLog = false;
    bool dbLines = false, multicolour = false, clipTypes = false, editMarkers = false, beatMarks = false;
    bool separateEditing = false;
    bool notEmpty = false;
    bool operator==(const ViewButtonState& o) const;
};

class BeatMarkerRuler : public TimeRuler
{
public:
    void Create() override;
    void OnCommand(int command, int extra) override;
    void OnLayout(int x, int y, int width, int height) override;
    void UpdateViewButtons();
    // The state the buttons would show now (no window: nothing usable).
    ViewButtonState DeriveState() const;

    KRFileWindow* owner = nullptr;
    bool stateShown = false;
    ViewButtonState shown;
    bool beatMarksAvailable = false;
    int32_t leftGroupEnd = 0;

protected:
    // Events to the file window's host; nothing without one.
    virtual void PostToHost(int32_t code);
    // The file window's operations behind the buttons.
    virtual void SetChannelEditMode(int32_t mode);
    virtual void ToggleSampleEditMode();
    virtual void SetSpectrogramScale(int32_t scale);
    virtual void ZoomToSelection();
    virtual void RedrawMainView();
};
