#pragma once

// Per-control state of the dark drawing (hover, press, the parent window),
// bound to the control as an associated object under a key of its kind, and
// the small helpers every dark control kind shares.

#include "platform/ui/appearance.h"
#include "platform/ui/object.h"
#include "platform/ui/view.h"
#include "toolkit/window/paint/paint_types.h"

class LWindow;
class LGuiImage;
namespace platform {
class Canvas;
}

class LDarkStateRecord : public platform::Object
{
public:
    LDarkStateRecord(platform::View* control, LWindow* parent);
    ~LDarkStateRecord() override;

    platform::View* view; // not retained: the control holds the record
    LWindow* window;  // the parent window when the record was made, or null
    bool hovered = false;
    bool pressed = false;
    int drawingKind = 0; // buttons: 0 push, 1 cool or check, 2 help
    // Steppers: the flags and the halves in points.
    bool upPressed = false, downPressed = false, upHovered = false, downHovered = false;
    platform::Rect upperHalf, lowerHalf;
    uint64_t frameObserver = 0;

    // Records alive in the process (tests check that none is left behind).
    static int Live();
};

// The record under the key, null when none is bound.
LDarkStateRecord* DarkStateRecord(const platform::View* control, const void* key);
// A new record bound under the key (replacing one that was there).
LDarkStateRecord* BindDarkStateRecord(platform::View* control, const void* key);
void UnbindDarkStateRecord(platform::View* control, const void* key);

// The toolkit window the control belongs to: the first bound window up its
// superview chain.
LWindow* FindParentWindow(const platform::View* control);
// The record's window while the control still belongs to it and it is not
// being destroyed; null otherwise (nothing is drawn then).
LWindow* DarkRecordWindow(const LDarkStateRecord* record);

// The control's enabled look: it does not answer the question, or says yes.
bool DarkControlEnabled(const platform::View* control);
// The system label font at the backing scale, in device pixels.
LFontSpec DarkControlFont(const platform::View* control, double pointSize = 0);
double DarkBackingScale(const platform::View* control);
// An image drawn into a pixel rectangle with the top row at the top.
void DarkThemeDrawImage(platform::Canvas& ctx, const LGuiImage* image, const LRectangle& rect,
                        double opacity = 1.0);
// The hue column colour of a bar w columns wide, 8-bit components.
void DarkThemeHueColumn(int column, int width, uint8_t rgb[3]);

// The window system's dark look chosen by the system version the program
// behaves as: the dark variant from 10.14, the vibrant dark one from 10.10,
// the light one before; off is always light.
platform::Appearance DarkThemeAppearance(bool on);
