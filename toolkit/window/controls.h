#pragma once

// The native controls dialogs and progress windows are built from, created
// at an off-screen placeholder and moved into place in window pixels (top
// left origin, the tool bar included for top-level windows).

#include "toolkit/window/geometry.h"
#include "toolkit/window/paint/paint_types.h"

#include <cstdint>

class LWindow;
namespace plat {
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
    static void CreateStyled(LWindow* window, int32_t id, const char* text, const LTextStaticStyle& style);
    // A null text leaves the control unchanged.
    static void SetText(LWindow* window, int32_t id, const char* text);
    static void SetTextColor(plat::View* view, int32_t id, const LGuiColor& colour);
};

struct LButtonStyle
{
    bool isDefault = false;
};

struct LSeparator
{
    static void Create(LWindow* window, int32_t id);
};

struct LButton
{
    // Clicks send the id as a command to the window.
    static void Create(LWindow* window, int32_t id, const char* text, const LButtonStyle& style);
    // Escape for the button 'not!'.
    static void SetCancelKey(plat::View* windowView);
    // Return for the button with the id.
    static void SetDefaultKey(plat::View* windowView, int32_t id);
};

// The bar runs from 0 to 100: a fraction of 0.5 shows as 50.
struct LProgressBar
{
    static void Create(LWindow* window, int32_t id);
    static void SetValue(LWindow* window, int32_t id, double fraction);
    static void SetValue(plat::View* view, int32_t id, double fraction);
    static void SetIndeterminate(LWindow* window, int32_t id, bool indeterminate);
    static void SetIndeterminate(plat::View* view, int32_t id);
    static void SetDeterminate(plat::View* view, int32_t id);
};

// OK ('ok  ', default, Return), Cancel ('not!', Escape) and Help ('ahlp').
void AddOkCancelHelpButtons(LWindow* window, const char* okText);

// The dark appearance: the content view's background and every control's
// dark flag. Nothing for a window without the dark theme.
void ApplyDarkTheme(LWindow* window);
void EnableDarkThemeRecursive(plat::View* view, bool dark);
void GetDarkThemeBackgroundColour(LGuiColor* out);

void AddImageControl(LWindow* window, int32_t id, int32_t imageId, int x, int y, int width, int height);
void MoveControl(LWindow* window, int32_t id, int x, int y, int width, int height);
// Zeros when the id is not found.
void GetControlRect(LWindow* window, int32_t id, int* x, int* y, int* width, int* height);
// The standard bottom row: Help at the left, OK at the right, Cancel left of OK.
void LayoutDialogButtons(LWindow* window, int clientWidth, int clientHeight);
