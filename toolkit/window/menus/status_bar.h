#pragma once

// The status bar at the bottom of a window: control 800, 30 points high, its
// width split into parts by their right edges. Each part shows one text.

#include "platform/ui/controls.h"

#include <string>
#include <vector>

class LWindow;

inline constexpr int kStatusBarControlId = 800;
inline constexpr double kStatusBarHeightPoints = 30;

struct LStatusBarPart
{
    int rightEdge = -1; // pixels from the left; -1 reaches to the end
    std::string text;
};

class LStatusBar
{
public:
    LStatusBar() = default;
    virtual ~LStatusBar();
    LStatusBar(const LStatusBar&) = delete;
    LStatusBar& operator=(const LStatusBar&) = delete;

    // Adds control 800 to the window bound to the view, one part across the
    // client width, and puts the bar at the bottom. Nothing without a bound
    // window or when the bar exists already.
    void Create(plat::View* view);
    // Removes control 800 from its window.
    void Destroy();
    bool Exists() const { return bar_ != nullptr; }
    plat::View* BarView() const { return bar_.get(); }

    // At most 8 parts; right edges in pixels, -1 for the last one reaching
    // to the end. A count of 0 keeps one part across the whole bar.
    void SetParts(int count, const int* rightEdges);
    int PartCount() const { return int(parts_.size()); }
    void SetText(int part, const char* text);
    const char* GetText(int part) const;
    void Show(bool show);
    bool IsShown() const;

    // The view frame of the window in pixels, the height less the bar's
    // (30 points x backing scale, truncated) when the view has control 800.
    static void GetClientSize(LWindow* window, int* width, int* height);
    // Puts control 800 across the bottom of the client area (width x height
    // in window pixels) and, while it shows, takes its height off height.
    static void PositionInWindow(plat::View* windowView, int* clientWidth, int* clientHeight);
    // The bar's height in pixels for the view's window (truncated).
    static int HeightPixels(const plat::View* view);

    static constexpr int kMaxParts = 8;

private:
    void LayoutParts();

    plat::Ref<plat::View> bar_;
    plat::View* rememberedView_ = nullptr;
    std::vector<LStatusBarPart> parts_{LStatusBarPart{}};
    std::vector<plat::Ref<plat::TextLabel>> labels_;
};

// The status bar that belongs to a window's view (associated by Create).
LStatusBar* GetStatusBarOfView(const plat::View* view);
