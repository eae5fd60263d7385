#pragma once

// The message bar of a window: control 9599 above the status bar, hidden
// until a message shows. A coloured strip with the message, up to three
// buttons and a close cross, drawn by the bar itself; a click on a button or
// the cross hides the bar and sends that part's command to the window.

#include "platform/ui/controls.h"
#include "toolkit/paint/host/paint_control.h"
#include "toolkit/window/paint/paint_types.h"

#include <array>
#include <string>

class LWindow;

inline constexpr int kInfoBarControlId = 9599;

struct LInfoBarButton
{
    std::string text; // empty: the button is absent
    int32_t command = -1;
    bool isDefault = true;
    LRectangle rect; // set when painted
};

struct LInfoBarCloseButton
{
    int32_t command = 0;
    LRectangle rect;
};

class LInfoBarBase : public LPaintControlPrePaint
{
public:
    LInfoBarBase();
    ~LInfoBarBase() override;

    // Adds control 9599 (hidden, disabled) to the window's view and binds the
    // bar to it; nothing without one or when the bar exists already.
    void Create(LWindow* window);
    void Destroy();

    // Fills the bar and shows it. A null button text leaves the button absent
    // (its command is kept); a close command of -1 means 0. Style 1 is green,
    // 2 red, anything else blue.
    void Show(const char* message, const char* text1, int32_t command1, const char* text2, int32_t command2,
              const char* text3, int32_t command3, int32_t closeCommand, int32_t style);
    // The message alone, in the default style.
    void ShowMessage(const char* text);
    void Hide();
    bool IsShown() const { return shown; }
    const std::string& Text() const { return message; }
    platform::View* BarView() const { return bar_.get(); }

    // round(charHeightPixels x 2.375) of its window; 0 without one.
    int Height() const;
    // Moves the bar to (left, bottom - height, width, height) when shown and
    // raises bottom by its height.
    void Position(int left, int* bottom, int width);

    // The command of the part under the point, -1 for none.
    int32_t HitTest(int x, int y) const;
    int MeasureButton(const LInfoBarButton& button);

    void OnMouseLeave() override;
    void OnMouseMove(int x, int y) override;
    void OnLButtonDown(int x, int y) override;
    void OnLButtonUp(int x, int y) override;
    void OnBackingScaleChanged(double scale) override;
    void PaintContent(LPaintContext& context) override;

    LWindow* owner = nullptr;
    bool shown = false;
    std::string message;
    std::array<LInfoBarButton, 3> buttons;
    LInfoBarCloseButton closeButton;
    int32_t hoverId = -1;
    int32_t pressedId = -1;
    LGuiColor pen;
    LGuiFont font;
    std::array<LGuiColor, 5> painterColours;
    LGuiColor background;
    LGuiColor textColour;
    LGuiColorAlpha crossColour;
    int32_t style = 0;

private:
    // The band in which the cross and the buttons sit: px(2.375 ch).
    int Band() const;
    void DrawButton(LPaintContext& pc, int x, int width, LInfoBarButton& button);
    void Refit();

    platform::Ref<platform::View> bar_;
};

// The owner's type names whose bar it is; every operation is the base's.
template <class T> class LInfoBar : public LInfoBarBase
{
public:
    T* Owner() const { return static_cast<T*>(owner); }
};
