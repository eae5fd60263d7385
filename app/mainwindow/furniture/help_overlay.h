#pragma once

// The first-run help overlay: a softened picture of the main window with a
// "Click to Get Started" button and ten hint bubbles over the parts they
// explain. A left-button release anywhere closes it; the main window then
// hears message 825.

#include "app/mainwindow/furniture/nested_box_filter.h"
#include "core/threads/main_thread_handoff.h"
#include "core/threads/thread.h"
#include "toolkit/controls/tooltip.h"
#include "toolkit/paint/host/paint_control.h"
#include "toolkit/window/base/command_routing.h"
#include "toolkit/window/dialogs/modeless_dialog.h"
#include "toolkit/window/paint/gui_image.h"
#include "image/processing/image_buffer.h"
#include "toolkit/window/paint/paint_types.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

inline constexpr int32_t kHelpOverlayPictureId = 2106;
inline constexpr int32_t kHelpOverlayClosedMessage = 825;
// The overlay shows on the first three runs of an installation.
inline constexpr int32_t kHelpOverlayRuns = 3;
inline constexpr int32_t kGetStartedClickMessage = 3000;

struct HelpOverlayHint
{
    const char* text;
    float x, y;    // fractions of the window
    int32_t width; // in character widths
};
inline constexpr int kHelpOverlayHintCount = 10;
extern const HelpOverlayHint kHelpOverlayHints[kHelpOverlayHintCount];

// The softening's kernel of nested centred boxes: n boxes of radius r[k],
// 16-bit weights w[k] and per-pixel weights w[k] / (2 r[k] + 1). The line
// filter (nested_box_filter.h) takes the radii and the per-pixel weights.
struct SofteningKernel
{
    int n = 0;
    std::vector<int32_t> radius, weight, perPixel;

    NestedBoxKernel Boxes() const;
    // The line filter's state for these boxes; amount < 0 blurs, > 0 sharpens.
    LBoxFilterState State(double amount) const;
};
SofteningKernel ComputeSofteningKernel();

// How much of the filtered line goes into the picture, in 256ths:
// |amount| x 256 / 6, rounded (128 for the overlay's -3).
int32_t SofteningBlendFactor(double amount);

// Rows, then columns, each blended with the line before by the amount's
// factor (the filtered line whole from |amount| 6 on); a negative amount
// blurs, a positive one sharpens. Only format 0 pictures are changed (false
// otherwise). The task, when given, is asked every 64 lines whether to stop
// (false then, the picture half done).
bool SoftenImageBuffer(LImageBuffer& picture, LTaskContext* task = nullptr, double amount = -3.0);

// Softens a picture on a worker thread and hands it back on the main thread:
// the softening takes long enough to hold up whatever the main thread does
// right after the window comes up (a playback's cursor). Destroying it stops
// the worker, and nothing is handed back after that.
class HelpOverlaySoftener : public LThread, public LThreadQueuedNotify
{
public:
    ~HelpOverlaySoftener() override;
    // Main thread. Takes the picture over; done gets it back, softened, on
    // the main thread (at once when no worker can be started).
    void Begin(LImageBuffer& picture, std::function<void(LImageBuffer&)> done);

protected:
    void Run() override;
    void OnNotify() override;

private:
    LImageBuffer picture_;
    std::function<void(LImageBuffer&)> done_;
    std::atomic<bool> ran_{false};
};

// The window (W x H) shows a picture (w x h) when its shape is within 1.3
// times the picture's; never for an empty side.
bool HelpOverlayFits(int pictureWidth, int pictureHeight, int windowWidth, int windowHeight);

// 1.3 on windows taller than 58.4 and wider than 170.6 characters.
double HelpBubbleScale(int windowWidth, int windowHeight, double charWidth, double charHeight);

// Where hint row i points: (X + trunc(W x), Y + trunc(H y)).
void HelpBubblePoint(int row, int x, int y, int width, int height, int* outX, int* outY);

// The centred button of a control w x h: small below 60 x 30 characters.
LRectangle GetStartedButtonRect(int width, int height, double charWidth, double charHeight);

class KRGetStartedControl : public LPaintControl
{
public:
    ~KRGetStartedControl() override;
    void Paint(LPaintContext& context) override;
    // Entering and leaving the button redraw it; moves inside do not.
    void OnMouseMove(int x, int y) override;
    void OnMouseLeave() override;
    void OnLButtonUp(int x, int y) override;

    LRectangle hot;
    bool hover = false;
    LImageBuffer picture; // B, G, R, A
    LGuiImage image;      // drawn from the picture on first paint
    LGuiFont font;
    bool fontMade = false;
    int32_t buttonRedraws = 0; // tests: redraws of the button
};

class LHelpOverlayWindow : public LModelessDialog, public LWindowEventHandler, public LMouseHandler
{
public:
    ~LHelpOverlayWindow() override;

    // Loads picture 2106 (not softened yet); false without a usable picture.
    bool LoadPicture();
    // Softens the picture off the main thread; ready runs on the main thread
    // once the control holds the softened picture.
    void SoftenPicture(std::function<void()> ready);
    void Create() override;
    // Places the hint bubbles (again).
    void OnReady() override;
    void PlaceHints();
    void OnDestroy() override;
    void OnMessage(int32_t id, int64_t p1, int64_t p2) override;
    bool OnLButtonUp(int x, int y) override;
    // Closes the overlay unless it is already going.
    void CloseOnMouse();

    std::vector<std::unique_ptr<LBubbleTipObject>> bubbles;
    KRGetStartedControl control;
    const HelpOverlayHint* hints = kHelpOverlayHints;
    int32_t hintCount = kHelpOverlayHintCount;
    int32_t overlayWidth = 0, overlayHeight = 0, overlayX = 0, overlayY = 0;
    int32_t closeMessage = kHelpOverlayClosedMessage;
    LWindow* owner = nullptr; // the main window, told by closeMessage when the overlay goes
    bool registered = false;
    bool closeRequested = false;
    std::unique_ptr<HelpOverlaySoftener> softener; // while the picture is softened
};
