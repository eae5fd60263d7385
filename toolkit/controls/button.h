#pragma once

// The one native button class (push buttons, check boxes, toggle buttons,
// radio buttons, flat cool buttons, help buttons, disclosure triangles), the
// radio group view and the separator line. A button reports to its window by
// command id: press, release, right press and right release each have a slot.

#include "platform/ui/controls.h"
#include "platform/ui/list_controls.h"
#include "toolkit/controls/dark/dark_theme.h"
#include "toolkit/window/base/view_base.h"

#include <cstdint>

class LWindow;
class LCocoaRadioButtonGroupImpl;

class LPaintContext;

// Paints custom-drawn buttons; it must outlive its buttons.
class LCoolButtonContainer
{
public:
    virtual ~LCoolButtonContainer() = default;
    // The whole face of the button with the id, in its device pixels (origin
    // at the button's top left); the context's view gives the size.
    virtual void PaintButton(LPaintContext& /*context*/, int /*id*/) {}
    LWindow* window = nullptr;
};

class LCocoaButtonImpl : public platform::Button, public LDarkThemeHooks
{
public:
    LCocoaButtonImpl(platform::Rect frame, LWindow* window);
    ~LCocoaButtonImpl() override;

    static platform::Ref<LCocoaButtonImpl> CoolButton(int id, LWindow* window);
    static platform::Ref<LCocoaButtonImpl> CheckButton(int id, LWindow* window);
    static platform::Ref<LCocoaButtonImpl> RadioButton(int id, platform::Rect frame, LWindow* window,
                                                   const char* text, LCocoaRadioButtonGroupImpl* group);

    // Tag and up command; clicks go to the button's own handler.
    void setID(int id);
    void setCommandUp(int command);
    void setCommandDown(int command);
    void setRightCommandDown(int command);
    void setRightCommandUp(int command);
    void setText(const char* text);
    // Copies the title into a 260-byte buffer, truncated, always terminated.
    void getText(char* buffer) const;
    void setTextAlignmentLeft() { alignment = 0; }
    // Image positions: 0 no image, 1 default, 2 text below, 3 text left of
    // the image, 4 image only, 5 image left of the text.
    void setTextBelowImage() { imagePosition = 2; }
    void setTextLeftOfImage() { imagePosition = 3; }
    void setImagePosition(int position) { imagePosition = position; }
    void setAllowsMixedState(bool allows) { allowsMixedState = allows; }
    void setImageWithResourceID(int id) { imageId = id; }
    void handleCustomDrawWith(LCoolButtonContainer* container);
    bool isCustomDraw() const { return bCustomDraw; }

    void setButtonTypeInt(uint64_t type);
    uint64_t buttonTypeInt() const { return _buttonType; }
    void setTypePushButton();
    void setTypeCheckBox();
    void setTypeCheckButton();
    void setTypeCoolButton();
    void setTypeRadioButton();
    void setTypeHelpButton();
    void setTypeDisclosureTriangle();
    bool isTypePushButton() const { return _buttonType == 0 && bezel == 1; }
    bool isTypeCheckBox() const { return _buttonType == 3; }
    bool isTypeCheckButton() const { return _buttonType == 1; }
    bool isTypeCoolButton() const { return _buttonType == 7; }
    bool isTypeRadioButton() const { return _buttonType == 4; }
    bool isTypeHelpButton() const;
    bool isTypeDisclosureTriangle() const { return _buttonType == 6 && bezel == 5; }

    LCocoaRadioButtonGroupImpl* getRadioButtonGroup() const { return radioButtonGroup; }
    void setRadioButtonGroup(LCocoaRadioButtonGroupImpl* group) { radioButtonGroup = group; }
    void setDown(bool down) { _down = down; }
    bool isDown() const { return _down && isTypeCheckButton(); }
    void setEnabled(bool enabled);

    void sendCommandDown();
    void sendCommandUp();
    // The platform action: a completed click or the key equivalent.
    void handleClick();
    // A whole click as a GTK widget reports it (press and release inside).
    void PerformWholeClick();

    void MouseDown(const platform::Event& e) override;
    void MouseUp(const platform::Event& e) override;
    void RightMouseDown(const platform::Event& e) override;
    void RightMouseUp(const platform::Event& e) override;
    bool PerformKeyEquivalent(const platform::Event& e) override;
    void MouseEntered(const platform::Event& e) override;
    void MouseExited(const platform::Event& e) override;
    void UpdateTrackingAreas() override;

    // The dark appearance (dark/dark_buttons.cpp): one record per button
    // under the key of its kind.
    void EnableDarkThemeForView(bool on) override;
    bool DrawsDarkTheme() const override { return true; }
    void DrawRectDarkTheme(const LRectangle& rect, platform::Canvas& ctx) override;
    void DeallocDarkTheme() override;
    void MouseEnteredDarkTheme() override;
    void MouseExitedDarkTheme() override;
    void MouseDownDarkTheme() override;
    void MouseUpDarkTheme() override;
    bool DrawsOverWidget() const override;
    void DrawRect(const platform::Rect& dirty, platform::Canvas* ctx) override;
    const void* DarkRecordKey() const;

    LWindow* pWindow = nullptr;
    LCoolButtonContainer* pCoolButtonContainer = nullptr;
    bool bCustomDraw = false;
    bool bClickHandled = false;
    bool darkTheme = false;
    int imageId = 0;
    int imagePosition = 1;
    int alignment = 1;
    bool allowsMixedState = false;
    // A flat cool button: its face and outline show only under the pointer or while pressed.
    bool borderOnlyOnHover = false;

private:
    // The platform's tracking: a press toggles check kinds and selects radios
    // when released inside.
    void ApplyClickState();
    bool _down = false;
    bool tracking_ = false;
    LCocoaRadioButtonGroupImpl* radioButtonGroup = nullptr;
    uint64_t _buttonType = 0;
    uint64_t destroyToken_ = 0;
};

class LCocoaRadioButtonGroupImpl : public LCocoaViewBase
{
public:
    LCocoaRadioButtonGroupImpl(platform::Rect frame, LWindow* window);
    bool HoldsTaggedParts() const override { return true; }
    bool AcceptsFirstMouse(const platform::Event*) const override { return true; }
    bool AcceptsFirstResponder() const override { return false; }
    // Transparent where it has no radio button.
    platform::View* HitTest(platform::Point p) override;
    void setEnabled(bool enabled);
    bool IsEnabled() const override { return enabled != 0; }
    // Turns the button on and every other radio button of the group off.
    void Select(LCocoaButtonImpl* button);

    std::vector<platform::Ref<platform::View>> arrDisabledChildren;
    signed char enabled = 1;
};

struct LRadioButtonGroup
{
    // A new group over the whole window view; radio buttons made after it
    // join it.
    static void Begin(LWindow* window);
};

class LCocoaSeparatorImpl : public platform::Separator, public LDarkThemeHooks
{
public:
    using platform::Separator::Separator;
    // The dark appearance (dark/dark_texts.cpp).
    void EnableDarkThemeForView(bool on) override;
    bool DrawsDarkTheme() const override { return true; }
    void DrawRectDarkTheme(const LRectangle& rect, platform::Canvas& ctx) override;
    bool DrawsOverWidget() const override;
    void DrawRect(const platform::Rect& dirty, platform::Canvas* ctx) override;

};
