#pragma once

// The current pointer shape. Backends show it; the model only records it.

#include "platform/ui/object.h"
#include "platform/ui/screen.h"

#include <functional>
#include <memory>

namespace platform {
class Image;

// A pointer made from a picture and its hot spot (in the picture's points,
// from its top-left).
class CustomCursor : public Object
{
public:
    CustomCursor(std::shared_ptr<platform::Image> image, Point hotSpot)
        : image_(std::move(image)), hotSpot_(hotSpot)
    {
    }
    const std::shared_ptr<platform::Image>& GetImage() const { return image_; }
    Point HotSpot() const { return hotSpot_; }

private:
    std::shared_ptr<platform::Image> image_;
    Point hotSpot_;
};

class Cursor
{
public:
    enum class Kind
    {
        Arrow,
        IBeam,
        PointingHand,
        OpenHand,
        ClosedHand,
        ResizeLeftRight,
        ResizeUpDown,
        // One-way shapes: the edge can move only the named way.
        ResizeUp,
        ResizeDown,
        ResizeLeft,
        ResizeRight,
        Custom,
        Crosshair,
    };
    static void Set(Kind kind);
    static Kind Current();
    static void SetCustom(CustomCursor* cursor);
    // The custom pointer while Current() is Custom, else null.
    static CustomCursor* CurrentCustom();
    // A backend that shows the pointer hears of every change (null: none).
    static void SetObserver(std::function<void()> observer);
};

} // namespace platform
