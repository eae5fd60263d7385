#pragma once

// The native controls dialogs and progress windows are built from, created
// at an off-screen placeholder and moved into place in window pixels (top
// left origin, the tool bar included for top-level windows).

#include "toolkit/window/base/geometry.h"
#include "toolkit/window/paint/paint_types.h"

#include <cstdint>

class LWindow;
class LCoolButtonContainer;
namespace platform {
class View;
}

// The separator above the standard button row.
inline constexpr int32_t kDialogSeparatorId = 9501;

struct LTextStaticStyle
{
    int truncation = 0; // 0 none, 1 middle, 2 tail
    int alignment = 0;  // 0 left, 1 centre, 2 right
};

struct LTextStatic
{
    // At the rectangle in points, aligned to the backing pixels; in a dark
    // window white on the window's dark background.
    static void CreateAt(LWindow* window, int32_t id, const char* text, const LTextStaticStyle& style, int x,
                         int y, int width, int height);
    static void CreateStyled(LWindow* window, int32_t id, const char* text, const LTextStaticStyle& style);
    // A null text leaves the control unchanged.
    static void SetText(LWindow* window, int32_t id, const char* text);
    static void SetTextColor(platform::View* view, int32_t id, const LGuiColor& colour);
    // A background only while the alpha is above 0; the colour is kept
    // either way, opaque (toolkit/controls).
    static void SetBackground(platform::View* view, int32_t id, const LGuiColorAlpha* colour);
};

struct LButtonStyle
{
    // Native-control fields (toolkit/controls): kind 1 and 2 are image-with-title
    // buttons; image position 0 left-aligned text, 1 default, 2 text below;
    // kind 3 is a Help button, as any button of kCmdHelp is.
    int kind = 0;
    bool checkButton = false;
    int imagePosition = 1;
};

struct LButton
{
    // At the off-screen placeholder, styled; a click sends the id to the
    // window at once (toolkit/controls/button.cpp).
    static void Create(LWindow* window, int32_t id, const char* text, const LButtonStyle& style);
    // Escape for the button 'not!'.
    static void SetCancelKey(platform::View* windowView);
    // Return for the button with the id.
    static void SetDefaultKey(platform::View* windowView, int32_t id);

    // Native buttons of every kind (toolkit/controls/button.cpp); rectangles
    // in points, aligned to the backing pixels.
    static void CreateAt(LWindow* window, int32_t id, const char* text, const LButtonStyle& style, int x,
                         int y, int width, int height);
    static void CreatePushButtonAt(LWindow* window, int32_t id, const char* text, int x, int y, int width,
                                   int height);
    static void CreatePushButton(LWindow* window, int32_t id, const char* text);
    static void CreateCheckBox(LWindow* window, int32_t id, const char* text, int x, int y, int width,
                               int height);
    // An untitled 19 x 20 check box that also takes the mixed state.
    static void CreateMixedCheckBox(LWindow* window, int32_t id, int x, int y);
    // Flat buttons at the placeholder: text only, image only, image left of
    // a left-aligned text.
    static void CreateCoolButton(LWindow* window, int32_t id, const char* text);
    static void CreateCoolImageButton(LWindow* window, int32_t id);
    static void CreateCoolTextButton(LWindow* window, int32_t id, const char* text);
    // A cool button that shows its face and outline only under the pointer.
    static void SetBorderOnlyOnHover(LWindow* window, int32_t id, bool on);
    static void CreateRadioButton(LWindow* window, int32_t id, const char* text, int x, int y, int width,
                                  int height);
    // Radio buttons created after this go into a new group.
    static void StartRadioGroup(LWindow* window);
    static void ApplyStyle(platform::View* button, const LButtonStyle& style);
    static void SetText(platform::View* view, int32_t id, const char* text);
    // Pixels; 0 when the id names no button.
    static int GetIdealWidth(LWindow* window, int32_t id);
    // 1 when the check box (or radio button) is on; 0 when off or mixed.
    static int GetState(platform::View* view, int32_t id);
    // 0 off, 1 mixed, 2 on; anything else is off.
    static void SetTriState(platform::View* view, int32_t id, int state);
    // Pixels: the title in the label font plus round(3 x character width).
    static int GetCheckBoxIdealWidth(LWindow* window, int32_t id);
    static void SetState(platform::View* view, int32_t id, int state);
    static void SetToggled(LWindow* window, int32_t id, bool on);
    static void SetRightClickCommand(LWindow* window, int32_t id, int32_t command);
    static void SetCommandDown(LWindow* window, int32_t id, int32_t command);
    static void SetCommandUp(LWindow* window, int32_t id, int32_t command);
    // Whether the pointer is over the enabled button with the id; false
    // when the painting handler has no window.
    static bool IsMouseInside(LCoolButtonContainer* handler, int32_t id);
    // The container paints the button's whole face from now on (null: the
    // button's own look again); it must outlive the button.
    static void SetCustomDraw(LWindow* window, int32_t id, LCoolButtonContainer* container);
};

struct LSeparator
{
    static void Create(LWindow* window, int32_t id);
    static void CreateAt(LWindow* window, int32_t id, int x, int y, int width, int height);
    // One point high, aligned to the backing pixels.
    static void CreateAt(LWindow* window, int32_t id, int x, int y, int width);
};

// The bar runs from 0 to 100: a fraction of 0.5 shows as 50.
struct LProgressBar
{
    static void Create(LWindow* window, int32_t id);
    // 16 points high at the aligned rectangle; never dark.
    static void CreateAt(LWindow* window, int32_t id, int x, int y, int width);
    static void SetValue(LWindow* window, int32_t id, double fraction);
    static void SetValue(platform::View* view, int32_t id, double fraction);
    static void SetIndeterminate(LWindow* window, int32_t id, bool indeterminate);
    static void SetIndeterminate(platform::View* view, int32_t id);
    static void SetDeterminate(platform::View* view, int32_t id);
};

// OK ('ok  ', default, Return), Cancel ('not!', Escape) and Help ('ahlp').
void AddOkCancelHelpButtons(LWindow* window, const char* okText);

// The dark appearance: the content view's background and every control's
// dark flag. Nothing for a window without the dark theme.
void ApplyDarkTheme(LWindow* window);
void EnableDarkThemeRecursive(platform::View* view, bool dark);
void GetDarkThemeBackgroundColour(LGuiColor* out);

struct LImageControl
{
    // A rectangle in window pixels (a top-level window's counting the tool
    // bar); never dark.
    static void CreateAt(LWindow* window, int32_t id, int x, int y, int width, int height);
};

void AddImageControl(LWindow* window, int32_t id, int32_t imageId, int x, int y, int width, int height);
// Zeros when the id is not found.
void GetControlRect(LWindow* window, int32_t id, int* x, int* y, int* width, int* height);
