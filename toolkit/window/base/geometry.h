#pragma once

// Conversions between the toolkit's integer backing pixels (y down, the
// client area starting at the top of the tool bar) and the platform's points.
// Screen pixels are each screen's backing pixels, y down from the top of the
// primary screen; a screen right of the primary starts at its pixel width,
// one below it at its pixel height.

#include "platform/ui/screen.h"
#include "toolkit/window/paint/paint_types.h"

#include <cstddef>

class LWindow;
namespace platform {
class View;
}

// The backing scale of the view's window's screen, else the main screen's;
// never below 1.0.
double GetBackingScaleFactor(const platform::View* view);
// The visible tool bar's height in pixels; 0 unless the view is its window's
// content view and the tool bar shows.
int GetToolbarHeight(const platform::View* view);
// A rectangle in screen pixels to screen points; the zero rectangle without
// screens. The screen it was placed on goes to outScreen (null first).
platform::Rect ConvertPixelsToScreenRect(const LRectangle& pixels, const platform::Screen** outScreen = nullptr);
// The reverse, for a rectangle on the given screen.
LRectangle ConvertScreenRectToScreenPixels(const platform::Rect& rect, const platform::Screen& screen);
// The work area of the view's window's screen (else the main screen).
void GetScreenWorkArea(const platform::View* view, LRectangle* out);
// The pointer in screen pixels; (0, 0) without screens.
void GetMouseScreenPosition(LPoint* out);
// An 11 x 17 rectangle at the pointer: in the view's window pixels (left
// unchanged when the view is in no window), else in screen pixels.
void GetMouseCursorRect(LRectangle* out, const platform::View* view);

// Control lookup by id (the native-controls layer adds its operations here).
struct LKeyToCommandMap;

struct LControl
{
    // The view's subviews (one level into container controls), then its
    // siblings; null when none has the id.
    static platform::View* Find(platform::View* view, int id);
    // Find, then the document view when the control is a toolkit scroll view.
    static platform::View* FindContentView(platform::View* view, int id);
    static void ShowView(platform::View* view, bool show);
    // Native-control operations (toolkit/controls). Enabling is skipped
    // while the window itself is disabled; disabling always proceeds.
    static void SetFocus(LWindow* window, int id);
    static void Enable(LWindow* window, int id, bool enable);
    // UTF-8 length of a button title or an input's text; 0 otherwise.
    static size_t GetTextLength(LWindow* window, int id);
    // The buffer (260 bytes) emptied, then the text of a static text, a
    // link or a button title, at most 259 bytes (toolkit/controls).
    static char* GetText(LWindow* window, int id, char* buffer);
    // Whether the control with the id holds the keyboard focus: a text
    // input or an editor while typed in, else any view that takes focus.
    static bool HasFocus(LWindow* window, int id);
    // setEnabled and redraw, when the view answers the enabled query.
    static void EnableView(platform::View* control, bool enable);
    // Width in pixels of the text in the label font, rounded up.
    static int MeasureLabelTextWidth(const char* text);
    // The control's tool tip: "text (shortcut)" with the first table entry
    // for the control's id, else the text alone (menu.cpp).
    static void SetToolTip(LWindow* window, int id, const char* text, const LKeyToCommandMap* table,
                           size_t count);
    // Width in pixels of the text in the font of the control with the id:
    // the label font for id 0 or below (even when a control 0 exists);
    // 0 when the control is missing or shows no text.
    static int MeasureTextWidth(LWindow* window, int id, const char* text);
};
