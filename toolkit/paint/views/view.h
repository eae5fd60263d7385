#pragma once

// Retained views: custom-drawn views kept in a tree inside one paint control.
// A view is addressed by a handle into the process-wide table; operations
// that climb the parent chain stop at the null view and the static empty
// container, so a view outside any tree reaches nothing.

#include "toolkit/paint/views/handle_table.h"
#include "toolkit/paint/views/typed_value.h"
#include "toolkit/window/paint/paint_types.h"

#include <cstdint>

class LPaintContext;
class LPaintControl;
class LPaintControlPrePaint;

template <class P>
class LViewTemplate;
template <class P>
class LViewContainerTemplate;

using LView = LViewTemplate<LPaintControlPrePaint>;
using LViewContainer = LViewContainerTemplate<LPaintControlPrePaint>;

template <>
class LViewTemplate<LPaintControlPrePaint>
{
public:
    // The parent may be null: the static empty container takes its place.
    LViewTemplate(LViewContainer* parent, int32_t id);
    virtual ~LViewTemplate();
    LViewTemplate(const LViewTemplate&) = delete;
    LViewTemplate& operator=(const LViewTemplate&) = delete;

    virtual void Paint(LPaintContext& context) = 0;
    // The parent's OnChildCommand with (id, 0), or (id, extra).
    virtual void SendCommand();
    virtual void Notify(uint64_t extra);
    // Conversions the view window answers; 0 outside a tree.
    virtual int32_t UnitsToPixelsX(float units);
    virtual int32_t UnitsToPixelsY(float units);
    virtual float PointsToPixels(float points);
    // The bounds moved by the top left of the parent's screen rectangle.
    virtual LViewBox GetScreenRect();
    virtual bool SetCapture(LHandle handle);
    virtual bool ReleaseCapture();
    virtual bool HasCapture(LHandle handle);
    virtual void SetFocus(LHandle handle, bool take);
    // Property messages; 0 for a code the view does not take.
    virtual uint32_t HandleEvent(LTypedValue& m);
    virtual uint32_t OnInput(LTypedValue& m);
    virtual void OnCreate() {}
    virtual void OnDestroy() {}
    virtual void Invalidate();
    // A box in the parent's coordinates.
    virtual void InvalidateRect(const LViewBox& box);
    virtual void InvalidateUnclipped();
    virtual void InvalidateRectUnclipped(const LViewBox& box);
    // A box in this view's local coordinates.
    virtual void InvalidateChildRect(const LViewBox& box);
    virtual void InvalidateChildRectUnclipped(const LViewBox& box);

    // The sentinels: built on first use with the table, never destroyed.
    static LView* GetNullView();
    static LViewContainer* GetStaticContainer();
    static bool IsSentinel(const LView* view) { return !view || view == GetNullView() || view == AsView(GetStaticContainer()); }
    // Walks from the view up through its parents asking 0x1000010D; the first
    // view that answers 1 supplies the paint control. Null when none does.
    static LPaintControl* GetHostPaintControl(LView* view);
    static LView* AsView(LViewContainer* container);

    // The parent unless it is a sentinel or this view itself.
    LViewContainer* LiveParent() const;
    bool IsEmpty() const { return bounds.IsEmpty(); }

    LHandle handle = 0;
    LHandleTable<LView>* table;
    LViewBox bounds;
    int32_t id;
    LViewContainer* parent;
    bool hover = false;
    bool visible = true;
    LGuiColor background{{0xFF00, 0xFF00, 0xFF00}};
    LGuiColor foreground{{0xFF00, 0xFF00, 0xFF00}};

protected:
    // Stores a new box: invalidates the old area and the new one (when not
    // empty); true when the box differed.
    bool ApplyBounds(const LViewBox& box);
};
