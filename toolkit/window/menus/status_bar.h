#pragma once

// The status bar at the bottom of a window: control 800, 30 points high, its
// width split into up to 8 parts. A paint control draws the parts (text,
// optional image and icon) and sends a part's command when it is clicked. An
// indicator (805), a progress bar (801) and the volume slider may sit in it.

#include "platform/ui/controls.h"
#include "toolkit/paint/bars/status_bar_painter.h"

#include <array>
#include <string>

class LWindow;

inline constexpr int kStatusBarControlId = 800;
inline constexpr int kStatusBarProgressId = 801;
inline constexpr int kStatusBarIndicatorId = 805;
inline constexpr double kStatusBarHeightPoints = 30;

struct LStatusBarPart
{
    int rightEdge = -1;  // as given to SetParts: pixels from the left, -1 to the end
    std::string text;    // at most 259 bytes
    std::string toolTip; // empty: none
    int32_t width = 0;   // pixels
    platform::View* view = nullptr; // a control of the part; its window gets the icon command
    LGuiIcon icon;
    int32_t iconCommand = 0;
    int32_t iconX = 0;
    LGuiImage image; // drawn before the text
    int32_t command = -1;
};

class LStatusBar
{
public:
    LStatusBar();
    virtual ~LStatusBar();
    LStatusBar(const LStatusBar&) = delete;
    LStatusBar& operator=(const LStatusBar&) = delete;

    // Adds control 800 to the window bound to the view, one part across the
    // client width, and puts the bar at the bottom. Nothing without a bound
    // window or when the bar exists already.
    void Create(platform::View* view);
    // Removes control 800 from its window.
    void Destroy();
    bool Exists() const { return bar_ != nullptr; }
    platform::View* BarView() const { return bar_.get(); }
    LStatusBarPainter& Painter() { return painter_; }
    LWindow* Window() const;

    // At most 8 parts by their right edges in pixels; -1 takes the rest, an
    // edge left of the previous one gives a part of width 0. A count of 0
    // keeps one part across the whole bar.
    void SetParts(int count, const int* rightEdges);
    int PartCount() const { return partCount_; }
    // The text of an existing part.
    void SetText(int part, const char* text);
    // The text of part 0..7, raising the part count to index + 1 when lower.
    void SetPartText(const char* text, int part);
    const char* GetText(int part) const;
    const LStatusBarPart* Part(int index) const;
    LStatusBarPart* Part(int index);
    int PartWidth(int index) const;
    // The part under x (pixels from the bar's left), -1 past the last one.
    int PartAt(int x) const;
    void SetPartToolTip(int part, const char* tip);
    void SetPartImage(int part, const LGuiImage& image);
    // A 16-pixel icon in the part that sends the command when clicked; its
    // x comes from the layout (the volume slider's part) or is given here.
    void SetPartIcon(int part, const LGuiIcon& icon, int32_t command, int32_t iconX, platform::View* partView);
    // With the bar's status icon loaded: the part shows it and sends the command.
    void SetPartCommand(int part, int32_t command);
    void SetStatusIcon(const LGuiImage& image) { statusIcon_ = image; }
    // Shows or hides control 800 and the volume slider with it.
    void Show(bool show);
    bool IsShown() const;

    // The indicator (control 805) after the first n parts; 0 for none.
    void SetIndicatorAfter(int n);
    // Progress bar 801 in the part (0 or less: none), at most maxWidth pixels
    // wide (-1: the part's width); the bar is created hidden when missing.
    void SetProgressPart(int part, int maxWidth);
    void ShowProgress(bool show);
    // Sets the fraction and shows the bar exactly while it is below 1.
    void SetProgress(double fraction);
    // The slider view laid out into the part (0: none); hidden while its
    // minimum width does not fit.
    void SetVolumeSlider(platform::View* slider, int part);
    platform::View* VolumeSlider() const { return volumeSlider_; }

    // The view frame of the window in pixels, the height less the bar's
    // (30 points x backing scale, truncated) when the view has control 800.
    static void GetClientSize(LWindow* window, int* width, int* height);
    // Puts control 800 across the bottom of the client area (width x height
    // in window pixels) and, while it shows, takes its height off height.
    static void PositionInWindow(platform::View* windowView, int* clientWidth, int* clientHeight);
    // The bar's height in pixels for the view's window (truncated).
    static int HeightPixels(const platform::View* view);
    // Part widths from the edges again, then the indicator, the progress bar
    // and the volume slider.
    void LayoutEmbeddedControls();

    static constexpr int kMaxParts = 8;

    bool toolTipShown = false;

private:
    void ComputeWidths();
    void Redraw();

    LStatusBarPainter painter_{this};
    platform::Ref<platform::View> bar_;
    platform::View* rememberedView_ = nullptr;
    std::array<LStatusBarPart, kMaxParts> parts_;
    int partCount_ = 1;
    int indicatorAfter_ = 0;
    int progressPart_ = 0;
    int progressWidth_ = -1;
    platform::View* volumeSlider_ = nullptr;
    int volumeSliderPart_ = 0;
    LGuiImage statusIcon_;
};

// The status bar that belongs to a window's view (associated by Create).
LStatusBar* GetStatusBarOfView(const platform::View* view);
