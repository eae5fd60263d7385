#pragma once

// A tree of retained views hosted in a paint control of a real window, for
// the GUI tests of views and widgets.

#include "toolkit/paint/host/paint_control.h"
#include "toolkit/paint/views/typed_value.h"
#include "toolkit/paint/views/view_container.h"
#include "toolkit/window/paint/paint_context.h"

#include <cstdint>
#include <cstring>
#include <utility>
#include <vector>

namespace viewtest {

class HostedRoot;

// Stands where the view window's paint adapter will: the control's input
// becomes messages for the root, its paint pass paints the tree.
struct TreeControl : LPaintControlPrePaint
{
    HostedRoot* root = nullptr;
    void PaintContent(LPaintContext& c) override;
    void Send(uint32_t code, int x, int y);
    void OnMouseMove(int x, int y) override { Send(viewmsg::kMouseMove, x, y); }
    void OnLButtonDown(int x, int y) override { Send(viewmsg::kLButtonDown, x, y); }
    void OnLButtonUp(int x, int y) override { Send(viewmsg::kLButtonUp, x, y); }
    void OnMouseLeave() override { Send(viewmsg::kMouseLeft, 0, 0); }
};

class HostedRoot : public LViewContainer
{
public:
    explicit HostedRoot(TreeControl* control) : LViewContainer(nullptr, 1), control(control)
    {
        handle = table->Register(this);
    }
    ~HostedRoot() override { table->Free(handle); }
    uint32_t HandleEvent(LTypedValue& m) override
    {
        if (m.code == viewmsg::kGetHostPaintControl) {
            uint64_t p = uint64_t(reinterpret_cast<uintptr_t>(static_cast<LPaintControl*>(control)));
            std::memcpy(m.Pointer(), &p, 8);
            return viewmsg::kHandled;
        }
        return LViewContainer::HandleEvent(m);
    }
    int32_t UnitsToPixelsX(float u) override { return int32_t(u * 6 + 0.5f); }
    int32_t UnitsToPixelsY(float u) override { return int32_t(u * 12 + 0.5f); }
    void InvalidateChildRect(const LViewBox& b) override
    {
        control->InvalidateRect(int(b.x1), int(b.y1), int(b.x2 - b.x1) + 2, int(b.y2 - b.y1) + 2);
    }
    void InvalidateChildRectUnclipped(const LViewBox& b) override { InvalidateChildRect(b); }
    void OnChildCommand(int32_t childId, uint64_t extra) override { commands.push_back({childId, extra}); }

    TreeControl* control;
    std::vector<std::pair<int32_t, uint64_t>> commands;
};

inline void TreeControl::PaintContent(LPaintContext& c)
{
    if (root)
        root->Paint(c);
}

inline void TreeControl::Send(uint32_t code, int x, int y)
{
    if (!root)
        return;
    LTypedValue m = LTypedValue::Point(code, x, y);
    root->OnInput(m);
}

} // namespace viewtest
