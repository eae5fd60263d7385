#pragma once

// A small root container for view trees under test (it stands where the view
// window will: it answers the host queries, units, capture and tips, and
// records what climbs up to it), a leaf view that logs its messages and fills
// its bounds, and a top-down bitmap to paint into.

#include "platform/graphics/canvas.h"
#include "platform/runloop/run_loop.h"
#include "tests/toolkit/window/paint/bitmap_paint_helper.h"
#include "toolkit/paint/host/paint_control.h"
#include "toolkit/paint/views/view_container.h"
#include "toolkit/window/paint/brush.h"
#include "toolkit/window/paint/paint_context.h"

#include <array>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace viewtest {

inline std::string Hex(uint32_t code)
{
    char b[16];
    std::snprintf(b, sizeof b, "%X", code);
    return b;
}

struct DummyControl : LPaintControlPrePaint
{
    void PaintContent(LPaintContext&) override {}
};

// Units: 8 pixels across, 16 down.
class TestRoot : public LViewContainer
{
public:
    explicit TestRoot(float width = 200, float height = 100) : LViewContainer(nullptr, 1)
    {
        bounds = {0, 0, width, height};
        handle = table->Register(this);
    }
    ~TestRoot() override { table->Free(handle); }
    void Paint(LPaintContext& c) override { LViewContainer::Paint(c); }

    uint32_t HandleEvent(LTypedValue& m) override
    {
        if (m.code == viewmsg::kGetHostPaintControl && answersHost) {
            uint64_t p = uint64_t(reinterpret_cast<uintptr_t>(&control));
            std::memcpy(m.Pointer(), &p, 8);
            return viewmsg::kHandled;
        }
        return LViewContainer::HandleEvent(m);
    }
    int32_t UnitsToPixelsX(float u) override { return int32_t(u * 8 + 0.5f); }
    int32_t UnitsToPixelsY(float u) override { return int32_t(u * 16 + 0.5f); }
    bool SetCapture(LHandle h) override
    {
        if (capturing)
            return false;
        captureChild = h;
        capturing = true;
        log.push_back("capture " + std::to_string(LHandleTable<LView>::IndexOf(h)));
        return true;
    }
    bool ReleaseCapture() override
    {
        if (!capturing)
            return false;
        capturing = false;
        captureChild = 0;
        log.push_back("release");
        return true;
    }
    void InvalidateChildRect(const LViewBox& box) override { invalidated.push_back(box.Offset(bounds.x1, bounds.y1)); }
    // As the view window: unclipped requests end here too.
    void InvalidateChildRectUnclipped(const LViewBox& box) override { InvalidateChildRect(box); }
    void OnChildCommand(int32_t childId, uint64_t extra) override { commands.push_back({childId, extra}); }
    void ShowToolTip(const char* text, int32_t x, int32_t y) override
    {
        log.push_back("tip " + std::string(text) + " " + std::to_string(x) + "," + std::to_string(y));
        if (onShowTip)
            onShowTip(text, x, y);
    }
    void HideToolTip() override
    {
        LViewContainer::HideToolTip();
        log.push_back("hide tip");
    }

    DummyControl control;
    bool answersHost = true;
    std::vector<std::string> log;
    std::vector<LViewBox> invalidated;
    std::vector<std::pair<int32_t, uint64_t>> commands;
    std::function<void(const char*, int32_t, int32_t)> onShowTip;
};

// Gives the focus the way the view window does: the old holder hears it is
// lost, the new one that it is gained.
class FocusRoot : public TestRoot
{
public:
    using TestRoot::TestRoot;
    void SetFocus(LHandle h, bool take) override
    {
        LView* old = table->Lookup(focused);
        if (focused && !IsSentinel(old)) {
            LTypedValue lost(viewmsg::kFocusLost, 0, 0);
            old->HandleEvent(lost);
        }
        focused = take ? h : 0;
        if (focused) {
            LTypedValue gained(viewmsg::kFocusGained, 0, 0);
            table->Lookup(focused)->HandleEvent(gained);
        }
    }
    LHandle focused = 0;
};

// Logs "<name> in <code> x,y" for input and "<name> ev <code>" for property
// messages into a shared log; fills its bounds with its background colour.
class LogView : public LView
{
public:
    LogView(LViewContainer* parent, int32_t id, std::vector<std::string>* log = nullptr, std::string name = "")
        : LView(parent, id), log(log), name(std::move(name))
    {
    }
    ~LogView() override
    {
        if (destroyed)
            *destroyed = true;
    }
    void Paint(LPaintContext& c) override
    {
        ++paints;
        if (log)
            log->push_back(name + " paint");
        c.FillRect(LGuiSolidBrush(LGuiColorAlpha{background.rgb, 255}), bounds.x1, bounds.y1, bounds.Width() + 1,
                   bounds.Height() + 1);
    }
    uint32_t HandleEvent(LTypedValue& m) override
    {
        if (log)
            log->push_back(name + " ev " + Hex(m.code));
        if (m.code == viewmsg::kHasToolTip && !tip.empty()) {
            *static_cast<uint8_t*>(m.Pointer()) = 1;
            return viewmsg::kHandled;
        }
        if (m.code == viewmsg::kGetToolTipText && !tip.empty()) {
            std::snprintf(static_cast<char*>(m.Pointer()), size_t(m.size), "%s", tip.c_str());
            return viewmsg::kHandled;
        }
        if (onEvent)
            return onEvent(m);
        return LView::HandleEvent(m);
    }
    uint32_t OnInput(LTypedValue& m) override
    {
        int32_t x = 0, y = 0;
        m.GetPoint(&x, &y);
        if (log)
            log->push_back(name + " in " + Hex(m.code) + " " + std::to_string(x) + "," + std::to_string(y));
        lastError = m.error;
        if (onInput)
            return onInput(m);
        return viewmsg::kHandled;
    }
    void SetBounds(float x1, float y1, float x2, float y2)
    {
        float b[4] = {x1, y1, x2, y2};
        LTypedValue m = LTypedValue::Record(viewmsg::kSetBounds, b, 16);
        HandleEvent(m);
    }

    std::vector<std::string>* log;
    std::string name;
    std::string tip;
    int paints = 0;
    uint32_t lastError = 0;
    bool* destroyed = nullptr;
    std::function<uint32_t(LTypedValue&)> onInput;
    std::function<uint32_t(LTypedValue&)> onEvent;
};

inline void SetBoundsOf(LView* v, float x1, float y1, float x2, float y2)
{
    float b[4] = {x1, y1, x2, y2};
    LTypedValue m = LTypedValue::Record(viewmsg::kSetBounds, b, 16);
    v->HandleEvent(m);
}

inline void SetColourOf(LView* v, uint8_t r, uint8_t g, uint8_t b)
{
    uint16_t c[3] = {uint16_t(r << 8), uint16_t(g << 8), uint16_t(b << 8)};
    LTypedValue m = LTypedValue::Record(viewmsg::kSetBackground, c, 6);
    v->HandleEvent(m);
}

// A top-down paint context over a premultiplied bitmap, cleared to black.
struct Bitmap : BitmapPaint
{
    using BitmapPaint::BitmapPaint;
    std::array<int, 3> Rgb(int x, int y) const
    {
        uint8_t p[4];
        canvas->ReadPixel(x, y, p);
        return {p[0], p[1], p[2]};
    }
    bool Painted(int x, int y) const
    {
        uint8_t p[4];
        canvas->ReadPixel(x, y, p);
        return p[3] != 0;
    }
};

// Runs the loop until the condition holds or the time is up; answers the condition.
inline bool RunUntil(const std::function<bool()>& done, int ms)
{
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    bool timedOut = false;
    auto wake = platform::RunLoop::AddTimer(unsigned(ms), [&] { timedOut = true; });
    while (!done() && !timedOut && std::chrono::steady_clock::now() < end)
        platform::RunLoop::Step(true);
    platform::RunLoop::Cancel(wake);
    return done();
}

inline void RunFor(int ms)
{
    RunUntil([] { return false; }, ms);
}

} // namespace viewtest
