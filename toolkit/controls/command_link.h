#pragma once

// The command-link button: a large flat clickable panel with an enlarged
// caption, a bullet and a wrapped note. A press and release inside posts the
// view's tag as a command to its window, like a push button; leaving the
// button or releasing outside it posts nothing.

#include "toolkit/paint/host/paint_control.h"
#include "toolkit/window/paint/gui_image.h"

#include <cstddef>

class LCommandLinkButton;

// The native view of a command-link button; it owns the control.
class LCocoaCommandLinkButton : public LCocoaPaintControlImpl
{
public:
    LCocoaCommandLinkButton(platform::Rect frame, int32_t id, LWindow* window);
    ~LCocoaCommandLinkButton() override;

    LCommandLinkButton* CmdLinkBtn() const { return pCmdLinkBtn; }
    void SetCmdLinkBtn(LCommandLinkButton* button) { pCmdLinkBtn = button; }

private:
    LCommandLinkButton* pCmdLinkBtn = nullptr;
};

class LCommandLinkButton : public LPaintControl
{
public:
    LCommandLinkButton();
    ~LCommandLinkButton() override;

    // Adds the view with the id to the window's view and binds a new control to
    // it; the view owns the control. The control stays unbound when no view
    // with the id is found.
    static LCommandLinkButton* Create(LWindow* window, int32_t id, const char* caption, const char* note);

    void OnMouseEnter() override;
    void OnMouseLeave() override;
    void OnLButtonDown(int x, int y) override;
    void OnLButtonUp(int x, int y) override;
    void Paint(LPaintContext& context) override;

    bool hover = false;
    bool pressed = false;
    char caption[260] = {};
    char note[260] = {};
    LGuiImage icon; // kept for callers that set one; never painted
};

// Copies at most 259 characters: a single '&' is dropped, "&&" gives one '&'.
void CopyWithoutAccelerators(char (&out)[260], const char* in);
