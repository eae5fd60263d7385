/*
 * Implements clickable buttons, radio groups and separators, together with the id-based functions
 * that create and change them. A click runs in a fixed order: the down command, the change of
 * state, then the up command. It arrives through mouse events, through the action callback or
 * through a key equivalent. Commands are stored on the view under separate keys, and -1 is tested
 * as "no command". Command handlers may close the window, so the click paths hold a reference to
 * the button, and the window pointer is cleared when the destroy notification comes. The creation
 * functions set id and title before applying a style, because the style depends on both.
 */
#include "toolkit/controls/button.h"

#include "platform/graphics/font.h"
#include "platform/graphics/text_layout.h"
#include "platform/ui/window.h"
#include "toolkit/controls/command_keys.h"
#include "toolkit/controls/control_support.h"
#include "toolkit/window/base/command_routing.h"
#include "toolkit/window/base/controls.h"
#include "toolkit/window/base/window.h"

#include <cmath>
#include <cstring>

using namespace controls_detail;

namespace {

// Used for its address alone: it keys the window view's associated object that holds the radio
// group now being filled. The value is not read.
const char kCurrentRadioGroupKey = 0;

// Horizontal room of a button's bezel and check mark around its title.
constexpr double kPushButtonPadding = 24;
// Used for button types 3 and 4, the check box and the radio button; other types take the push
// button padding.
constexpr double kCheckBoxPadding = 22;

} // namespace

// Connects the button to its window in two ways: an observer that cuts it off when the window is
// destroyed, and an action that replays a complete click for callers that send no separate press
// and release.
LCocoaButtonImpl::LCocoaButtonImpl(platform::Rect frame, LWindow* window) : platform::Button(frame), pWindow(window)
{
    if (window && window->view)
        destroyToken_ = platform::NotificationCenter::Default().AddObserver(
            kLMacWindowDestroyNotification, window->view.get(), [this](const platform::Notification&) {
                // The window is going: no command may reach it any more.
                pWindow = nullptr;
                // Clearing the action as well as the window pointer means that a late activation
                // finds nothing to run.
                action = nullptr;
                setEnabled(false);
                platform::NotificationCenter::Default().RemoveObserver(destroyToken_);
                // Zero marks the observer as already removed, so the destructor does not remove it
                // a second time.
                destroyToken_ = 0;
            });
    // The downcast holds because this constructor installs the action on its own object, which is
    // an LCocoaButtonImpl.
    action = [](platform::Button* b) { static_cast<LCocoaButtonImpl*>(b)->PerformWholeClick(); };
}

LCocoaButtonImpl::~LCocoaButtonImpl()
{
    DeallocDarkTheme();
    if (destroyToken_)
        platform::NotificationCenter::Default().RemoveObserver(destroyToken_);
}

// The button comes back with a placeholder frame and no superview; the caller adds it to a window,
// as CreateCool does.
platform::Ref<LCocoaButtonImpl> LCocoaButtonImpl::CoolButton(int id, LWindow* window)
{
    auto b = platform::MakeRef<LCocoaButtonImpl>(kPlaceholder, window);
    b->setID(id);
    b->setTypeCoolButton();
    return b;
}

platform::Ref<LCocoaButtonImpl> LCocoaButtonImpl::CheckButton(int id, LWindow* window)
{
    auto b = platform::MakeRef<LCocoaButtonImpl>(kPlaceholder, window);
    b->setID(id);
    b->setTypeCheckButton();
    return b;
}

// With a group, the button becomes the group's subview, which is what Select walks through to
// clear the other buttons. Without one, it is returned unattached and switches on by itself.
platform::Ref<LCocoaButtonImpl> LCocoaButtonImpl::RadioButton(int id, platform::Rect frame, LWindow* window,
                                                          const char* text, LCocoaRadioButtonGroupImpl* group)
{
    auto b = platform::MakeRef<LCocoaButtonImpl>(frame, window);
    b->setID(id);
    b->setTypeRadioButton();
    b->setText(text);
    if (group)
        group->AddSubview(b.get());
    b->setRadioButtonGroup(group);
    b->SetFrame(frame);
    return b;
}

// The id serves as both tag and up command, so a plain button sends its id on release. A later
// setCommandUp changes the command but leaves the tag, and sendCommandUp then sends both.
void LCocoaButtonImpl::setID(int id)
{
    SetTag(id);
    setCommandUp(id);
}

// Order matters when the up command is to be dropped: set the down command first, then pass -1
// here. With no down command, the -1 is ignored and the earlier up command stays.
void LCocoaButtonImpl::setCommandUp(int command)
{
    // -1 keeps an existing up command unless a down command takes its place.
    if (command == -1 && GetCommandId(this, &kCommandKeyDown) == -1)
        return;
    SetCommandId(this, command, &kCommandKeyUp);
}

void LCocoaButtonImpl::setCommandDown(int command)
{
    SetCommandId(this, command, &kCommandKeyDown);
}

void LCocoaButtonImpl::setRightCommandDown(int command)
{
    SetCommandId(this, command, &kCommandKeyRightDown);
}

void LCocoaButtonImpl::setRightCommandUp(int command)
{
    SetCommandId(this, command, &kCommandKeyRightUp);
}

void LCocoaButtonImpl::setText(const char* text)
{
    title = text ? text : "";
    SetNeedsDisplay();
    platform::ControlChanged(this);
}

void LCocoaButtonImpl::getText(char* buffer) const
{
    CopyToBuffer260(buffer, title);
}

void LCocoaButtonImpl::handleCustomDrawWith(LCoolButtonContainer* container)
{
    pCoolButtonContainer = container;
    bCustomDraw = container != nullptr;
    // The face follows the pointer in and out.
    UpdateTrackingAreas();
    SetNeedsDisplay();
    platform::ControlChanged(this);
}

// The type is kept twice and both copies must agree: this class tests _buttonType, while
// GetIdealWidth reads buttonType through the base class.
void LCocoaButtonImpl::setButtonTypeInt(uint64_t type)
{
    _buttonType = type;
    buttonType = int(type);
    platform::ControlChanged(this);
}

// Shares type 0 with the Help button, and the bezel alone tells them apart (1 here, 9 there).
// Calling this on a Help button therefore removes its Help look.
void LCocoaButtonImpl::setTypePushButton()
{
    setButtonTypeInt(0);
    bezel = 1;
}

void LCocoaButtonImpl::setTypeCheckBox()
{
    setButtonTypeInt(3);
}

void LCocoaButtonImpl::setTypeCheckButton()
{
    bezel = 2;
    setButtonTypeInt(1);
}

// Has the same bezel as the check button, but type 7 is not among those whose state
// ApplyClickState changes.
void LCocoaButtonImpl::setTypeCoolButton()
{
    bezel = 2;
    setButtonTypeInt(7);
}

void LCocoaButtonImpl::setTypeRadioButton()
{
    setButtonTypeInt(4);
}

void LCocoaButtonImpl::setTypeHelpButton()
{
    bezel = 9;
    setButtonTypeInt(0);
}

void LCocoaButtonImpl::setTypeDisclosureTriangle()
{
    bezel = 5;
    setButtonTypeInt(6);
}

bool LCocoaButtonImpl::isTypeHelpButton() const
{
    return _buttonType == 0 && bezel == 9;
}

void LCocoaButtonImpl::setEnabled(bool on)
{
    enabled = on;
    SetNeedsDisplay();
    platform::ControlChanged(this);
}

void LCocoaButtonImpl::sendCommandDown()
{
    if (enabled && pWindow)
        SendCommandWithKey(this, &kCommandKeyDown, pWindow);
}

// Sends the up command, then the tag too if it matches neither the up nor the down command.
// Example: setID(10) alone sends 10 once; after setCommandUp(20), a release sends 20 and then 10.
void LCocoaButtonImpl::sendCommandUp()
{
    if (!enabled || !pWindow)
        return;
    // A command handler may drop the last other reference to this button; the reference held here
    // keeps the members read afterwards valid.
    platform::Ref<platform::View> keep(this);
    SendCommandWithKey(this, &kCommandKeyUp, pWindow);
    int id = Tag();
    // The window is tested again because the first command may have destroyed it, in which case
    // the observer has set pWindow to null.
    if (pWindow && id != GetCommandId(this, &kCommandKeyUp) && id != GetCommandId(this, &kCommandKeyDown))
        SendCommand(this, id, pWindow);
}

// Sends the up command here only when there is no down command. Otherwise PerformWholeClick and
// MouseUp send it themselves after this call, so it does not go out twice.
void LCocoaButtonImpl::handleClick()
{
    bClickHandled = true;
    if (GetCommandId(this, &kCommandKeyDown) == -1)
        sendCommandUp();
}

// Runs before the up command so that its handler sees the new state. A mixed box (-1) counts as
// set and goes to 0. Clicking a radio button that is on leaves it on, and push and cool buttons
// keep their state.
void LCocoaButtonImpl::ApplyClickState()
{
    if (isTypeCheckBox() || isTypeCheckButton() || _buttonType == 6)
        SetState(state ? 0 : 1);
    else if (isTypeRadioButton()) {
        if (radioButtonGroup)
            radioButtonGroup->Select(this);
        else
            SetState(1);
    }
}

// Does press and release in one call, in the same command order as MouseDown followed by MouseUp
// inside the button. The down handler still sees the old state, the up handler the new one.
void LCocoaButtonImpl::PerformWholeClick()
{
    if (!enabled || IsHiddenOrHasHiddenAncestor())
        return;
    platform::Ref<platform::View> keep(this);
    LoseEditControlFocus(this);
    bClickHandled = false;
    sendCommandDown();
    ApplyClickState();
    handleClick();
    if (GetCommandId(this, &kCommandKeyDown) != -1)
        sendCommandUp();
}

// There is no test of enabled here because sendCommandDown makes it. The press is tracked in
// either case, and MouseUp tests enabled again, since the down command may have changed it.
void LCocoaButtonImpl::MouseDown(const platform::Event&)
{
    platform::Ref<platform::View> keep(this);
    if (IsDarkThemeEnabled(this))
        MouseDownDarkTheme();
    // An edit in progress ends, and sends its end-of-edit command, first.
    LoseEditControlFocus(this);
    bClickHandled = false;
    sendCommandDown();
    if (bCustomDraw)
        SetNeedsDisplay();
    tracking_ = true;
}

void LCocoaButtonImpl::MouseUp(const platform::Event& e)
{
    if (IsDarkThemeEnabled(this))
        MouseUpDarkTheme();
    if (!tracking_)
        return;
    // Cleared before any command goes out, so a second release arriving while a handler runs is
    // ignored.
    tracking_ = false;
    platform::Ref<platform::View> keep(this);
    bool inside = Bounds().Contains(ConvertPointFromWindow(e.location));
    if (inside && enabled) {
        ApplyClickState();
        handleClick();
    }
    // This lies outside the test for the pointer on purpose of pairing: a button with a down
    // command gets its up command even when released outside, though its state then stays as it
    // was.
    if (GetCommandId(this, &kCommandKeyDown) != -1)
        sendCommandUp();
}

// The tag travels along as the extra detail, so a handler can tell which button was pressed when
// several share one right-click command.
void LCocoaButtonImpl::RightMouseDown(const platform::Event&)
{
    if (pWindow)
        SendCommandWithExtraDetail(this, GetCommandId(this, &kCommandKeyRightDown), Tag(), pWindow);
}

void LCocoaButtonImpl::RightMouseUp(const platform::Event&)
{
    if (pWindow)
        SendCommandWithExtraDetail(this, GetCommandId(this, &kCommandKeyRightUp), Tag(), pWindow);
}

bool LCocoaButtonImpl::PerformKeyEquivalent(const platform::Event& e)
{
    if (!keyEquivalent.empty() && e.type == platform::EventType::KeyDown && enabled &&
        !IsHiddenOrHasHiddenAncestor() &&
        !(e.modifierFlags & (platform::kFlagCommand | platform::kFlagControl | platform::kFlagOption))) {
        // Widens byte by byte, which suits ASCII keys such as the Return and Escape set further
        // down. Shift is not among the modifiers that rule out a match.
        std::u16string key(keyEquivalent.begin(), keyEquivalent.end());
        if (e.charactersIgnoringModifiers == key) {
            platform::Ref<platform::View> keep(this);
            ApplyClickState();
            handleClick();
            return true;
        }
    }
    // Anything that does not match goes on to the base class, so other views can still claim the
    // key.
    return platform::View::PerformKeyEquivalent(e);
}

LCocoaRadioButtonGroupImpl::LCocoaRadioButtonGroupImpl(platform::Rect frame, LWindow* window)
    : LCocoaViewBase(frame, window)
{
}

// The group covers the whole window view, so a hit on the group itself is reported as none;
// otherwise it would swallow clicks meant for controls beneath it.
platform::View* LCocoaRadioButtonGroupImpl::HitTest(platform::Point p)
{
    platform::View* hit = LCocoaViewBase::HitTest(p);
    return hit == this ? nullptr : hit;
}

void LCocoaRadioButtonGroupImpl::setEnabled(bool on)
{
    // This early return protects the remembered list. A second disable would find the buttons
    // already off, record them all as disabled on their own, and the next enable would leave them
    // off.
    if ((enabled != 0) == on)
        return;
    enabled = on ? 1 : 0;
    if (!on) {
        // Example: with A enabled and B disabled, disabling the group remembers B and switches A
        // off; enabling it again switches on A alone.
        arrDisabledChildren.clear();
        for (auto& sub : Subviews()) {
            auto* b = dynamic_cast<LCocoaButtonImpl*>(sub.get());
            if (!b)
                continue;
            if (!b->IsEnabled())
                arrDisabledChildren.push_back(sub);
            else
                b->setEnabled(false);
        }
    } else {
        // A button disabled on its own stays disabled.
        for (auto& sub : Subviews()) {
            auto* b = dynamic_cast<LCocoaButtonImpl*>(sub.get());
            bool remembered = false;
            for (auto& d : arrDisabledChildren)
                remembered |= d.get() == sub.get();
            if (b && !remembered)
                b->setEnabled(true);
        }
    }
    SetNeedsDisplay();
}

// Looks at direct subviews and skips those that are not radio buttons. A null button matches none,
// so it clears the whole group.
void LCocoaRadioButtonGroupImpl::Select(LCocoaButtonImpl* button)
{
    for (auto& sub : Subviews())
        if (auto* b = dynamic_cast<LCocoaButtonImpl*>(sub.get()); b && b->isTypeRadioButton())
            b->SetState(b == button ? 1 : 0);
}

// Toolkit functions.

void LButton::ApplyStyle(platform::View* view, const LButtonStyle& style)
{
    auto* b = dynamic_cast<LCocoaButtonImpl*>(view);
    if (!b)
        return;
    // The Help id or kind 3 takes precedence over checkButton, whatever else the style asks for.
    if (b->Tag() == kCmdHelp || style.kind == 3)
        b->setTypeHelpButton();
    else if (style.checkButton)
        b->setTypeCheckButton();
    else
        b->setTypeCoolButton();
    // For kinds 1 and 2 the title decides first: an empty one means image only, and the style's
    // image position is then ignored. The title must therefore be set before this runs.
    if (style.kind == 1 || style.kind == 2) {
        if (b->title.empty())
            b->imagePosition = 4; // image only
        else if (style.imagePosition == 0) {
            b->setTextAlignmentLeft();
            b->imagePosition = 0;
        } else if (style.imagePosition == 2)
            b->setTextBelowImage();
        else
            b->imagePosition = 1;
    } else if (style.imagePosition == 0) {
        b->setTextAlignmentLeft();
    } else {
        b->imageId = 0;
    }
}

namespace {

// ApplyStyle reads both the tag and the title, so setID and setText have to come before it.
void CreateButtonIn(LWindow* window, int32_t id, const char* text, const LButtonStyle& style,
                    platform::Rect frame)
{
    auto b = platform::MakeRef<LCocoaButtonImpl>(frame, window);
    b->setID(id);
    b->setText(text);
    AddToWindow(window, b.get());
    LButton::ApplyStyle(b.get(), style);
    MakeDark(window, b.get());
}

} // namespace

void LButton::Create(LWindow* window, int32_t id, const char* text, const LButtonStyle& style)
{
    if (window && window->view)
        CreateButtonIn(window, id, text, style, kPlaceholder);
}

// Escape triggers the Cancel button through PerformKeyEquivalent. The button also turns into a
// push button, replacing any style given at creation; without a Cancel button nothing happens.
void LButton::SetCancelKey(platform::View* windowView)
{
    if (auto* b = dynamic_cast<LCocoaButtonImpl*>(LControl::Find(windowView, kCmdCancel))) {
        b->keyEquivalent = "\x1b";
        b->setTypePushButton();
    }
}

void LButton::SetDefaultKey(platform::View* windowView, int32_t id)
{
    if (auto* b = dynamic_cast<LCocoaButtonImpl*>(LControl::Find(windowView, id))) {
        b->keyEquivalent = "\r";
        b->setTypePushButton();
    }
}

void LButton::CreateAt(LWindow* window, int32_t id, const char* text, const LButtonStyle& style, int x, int y,
                       int width, int height)
{
    if (!window || !window->view)
        return;
    // The bezel's shadow lies outside the visible button.
    double a = window->darkTheme ? 0 : 4;
    // In the light theme, 10, 20, 100 x 24 becomes 8, 20, 104 x 28 before alignment: the extra
    // width is split between both sides, while the extra height leaves y alone. The dark theme
    // adds nothing.
    platform::Rect r = AlignToBacking({x - a / 2, double(y), width + a, height + a}, Scale(window));
    CreateButtonIn(window, id, text, style, r);
}

void LButton::CreatePushButtonAt(LWindow* window, int32_t id, const char* text, int x, int y, int width,
                                 int height)
{
    // Creation with the default style may already have made this a Help button, because ApplyStyle
    // goes by the id; that is why the result is looked up and tested before the push type is set.
    CreateAt(window, id, text, LButtonStyle{}, x, y, width, height);
    if (auto* b = Find<LCocoaButtonImpl>(window, id)) {
        // A title-less Help button keeps the Help look.
        if (b->isTypeHelpButton() && b->title.empty())
            return;
        b->setTypePushButton();
    }
}

void LButton::CreatePushButton(LWindow* window, int32_t id, const char* text)
{
    if (!window)
        return;
    // The width is 96 units times the scale, so 144 at a scale of 1.5. A character height of 20
    // gives 1.23 * 20 = 24.6 before rounding. CreateAt then adds its bezel allowance.
    CreatePushButtonAt(window, id, text, 0, 0, int(96 * Scale(window)),
                       RoundAddHalfTruncate(1.23 * window->charHeightPixels));
}

void LButton::CreateCheckBox(LWindow* window, int32_t id, const char* text, int x, int y, int width,
                             int height)
{
    if (!window || !window->view)
        return;
    // Check boxes keep the rectangle as given.
    auto b = platform::MakeRef<LCocoaButtonImpl>(platform::Rect{double(x), double(y), double(width), double(height)},
                                             window);
    b->setID(id);
    b->setText(text);
    b->setTypeCheckBox();
    b->setTextAlignmentLeft();
    AddToWindow(window, b.get());
    MakeDark(window, b.get());
}

void LButton::CreateMixedCheckBox(LWindow* window, int32_t id, int x, int y)
{
    // An empty title leaves just the box. Of the mixed state, GetState reports off, and SetState
    // here sets only 0 or 1.
    CreateCheckBox(window, id, "", x, y, 19, 20);
    if (auto* b = Find<LCocoaButtonImpl>(window, id))
        b->setAllowsMixedState(true);
}

namespace {

// Does not go through ApplyStyle, so a button made here stays a cool button even when its id is
// the Help command.
void CreateCool(LWindow* window, int32_t id, const char* text, int imagePosition, bool leftText)
{
    if (!window || !window->view)
        return;
    auto b = LCocoaButtonImpl::CoolButton(id, window);
    b->setText(text ? text : "");
    b->setImagePosition(imagePosition);
    if (leftText)
        b->setTextAlignmentLeft();
    AddToWindow(window, b.get());
    MakeDark(window, b.get());
}

} // namespace

void LButton::CreateCoolButton(LWindow* window, int32_t id, const char* text)
{
    CreateCool(window, id, text, 0, false);
}

void LButton::CreateCoolImageButton(LWindow* window, int32_t id)
{
    CreateCool(window, id, "", 4, false);
}

void LButton::CreateCoolTextButton(LWindow* window, int32_t id, const char* text)
{
    CreateCool(window, id, text, 5, true);
}

void LButton::StartRadioGroup(LWindow* window)
{
    LRadioButtonGroup::Begin(window);
}

void LRadioButtonGroup::Begin(LWindow* window)
{
    if (!window || !window->view)
        return;
    // The group spans the window view (and what it grows to); it is
    // transparent between its buttons.
    platform::Rect b = window->view->Bounds();
    // With its origin at 0, 0 the group shares the window view's coordinates, so radio buttons
    // need no conversion. An 800 x 600 view gets a 10000 x 10000 group, which still covers the
    // view after it grows.
    auto g = platform::MakeRef<LCocoaRadioButtonGroupImpl>(
        platform::Rect{0, 0, std::max(b.width, 1e4), std::max(b.height, 1e4)}, window);
    window->view->AddSubview(g.get());
    // Replaces the previous current group without removing it from the view: earlier buttons stay
    // together there, and later ones join the new group.
    window->view->SetAssociatedObject(&kCurrentRadioGroupKey, g.get());
    if (auto* content = dynamic_cast<LCocoaWindowContentView*>(window->view.get()))
        content->SetCurrentRadioButtonGroup(g.get());
}

void LButton::CreateRadioButton(LWindow* window, int32_t id, const char* text, int x, int y, int width,
                                int height)
{
    if (!window || !window->view)
        return;
    auto* group =
        dynamic_cast<LCocoaRadioButtonGroupImpl*>(window->view->AssociatedObject(&kCurrentRadioGroupKey));
    // A remembered group that is no longer a subview of this window view cannot show new buttons,
    // so a fresh one is started. This also covers a first radio button made without
    // StartRadioGroup.
    if (!group || group->Superview() != window->view.get()) {
        LRadioButtonGroup::Begin(window);
        group =
            dynamic_cast<LCocoaRadioButtonGroupImpl*>(window->view->AssociatedObject(&kCurrentRadioGroupKey));
    }
    auto r = LCocoaButtonImpl::RadioButton(
        id, AlignToBacking({double(x), double(y), double(width), double(height)}, Scale(window)), window,
        text, group);
    // The notice from setText went out before the button was in the group; this one follows once
    // it has its place and frame.
    platform::ControlChanged(r.get());
    MakeDark(window, r.get());
}

void LButton::SetText(platform::View* view, int32_t id, const char* text)
{
    if (auto* b = Find<LCocoaButtonImpl>(view, id))
        b->setText(text);
    else if (auto* pb = Find<platform::Button>(view, id)) {
        // A plain platform::Button is changed through its title field, so the change notice that
        // setText would send has to be sent here.
        pb->title = text ? text : "";
        platform::ControlChanged(pb);
    }
}

// Measures the title in the system font and does not count an image. Example: a title 50.3 wide is
// rounded up to 51; a push button adds 24 and 4 to make 79, or 158 at scale 2, and a check box
// gives 77, or 154. A missing button gives 0.
int LButton::GetIdealWidth(LWindow* window, int32_t id)
{
    auto* b = Find<platform::Button>(window, id);
    if (!b)
        return 0;
    platform::TextLayout layout;
    platform::TextStyle style;
    style.font = platform::Font::System(platform::SystemFontSize());
    layout.SetStyle(style);
    layout.SetParagraphBreak(platform::LineBreak::Clip);
    layout.SetText(b->title);
    double textWidth = b->title.empty() ? 0 : std::ceil(layout.Measure().width);
    bool check = b->buttonType == 3 || b->buttonType == 4;
    double intrinsic = textWidth + (check ? kCheckBoxPadding : kPushButtonPadding);
    return int(Scale(window) * std::trunc(intrinsic + 4));
}

int LButton::GetState(platform::View* view, int32_t id)
{
    // Mixed (-1) reads as off.
    auto* b = Find<platform::Button>(view, id);
    return b && b->state == 1 ? 1 : 0;
}

void LButton::SetState(platform::View* view, int32_t id, int state)
{
    auto* b = Find<LCocoaButtonImpl>(view, id);
    if (!b)
        return;
    // Switching on a grouped radio button must go through the group so that the others go off.
    // Switching one off touches that button alone and can leave the group with none selected. No
    // command is sent either way.
    if (state && b->isTypeRadioButton() && b->getRadioButtonGroup())
        b->getRadioButtonGroup()->Select(b);
    else
        b->SetState(state ? 1 : 0);
}

// Makes the button a check button first, so later clicks flip it, and sets the pressed look and
// the state together so that the next click starts from what is shown.
void LButton::SetToggled(LWindow* window, int32_t id, bool on)
{
    if (auto* b = Find<LCocoaButtonImpl>(window, id)) {
        b->setTypeCheckButton();
        b->setDown(on);
        b->SetState(on ? 1 : 0);
    }
}

void LButton::SetBorderOnlyOnHover(LWindow* window, int32_t id, bool on)
{
    if (auto* b = Find<LCocoaButtonImpl>(window, id)) {
        b->borderOnlyOnHover = on;
        b->SetNeedsDisplay();
    }
}

void LButton::SetRightClickCommand(LWindow* window, int32_t id, int32_t command)
{
    platform::View* v = window && window->view ? LControl::Find(window->view.get(), id) : nullptr;
    if (!v)
        return;
    // Stored on whatever view has the id. A button needs the right-down command as well, since its
    // own RightMouseDown reads that key.
    SetCommandId(v, command, &kCommandKeyRightClick);
    if (auto* b = dynamic_cast<LCocoaButtonImpl*>(v))
        b->setRightCommandDown(command);
}

void LButton::SetCommandDown(LWindow* window, int32_t id, int32_t command)
{
    if (auto* b = Find<LCocoaButtonImpl>(window, id))
        b->setCommandDown(command);
}

// To leave a button with its down command and no up command, call SetCommandDown before passing -1
// here.
void LButton::SetCommandUp(LWindow* window, int32_t id, int32_t command)
{
    if (auto* b = Find<LCocoaButtonImpl>(window, id))
        b->setCommandUp(command);
}

void LSeparator::Create(LWindow* window, int32_t id)
{
    if (!window || !window->view)
        return;
    auto s = platform::MakeRef<LCocoaSeparatorImpl>(kPlaceholder);
    s->SetTag(id);
    AddToWindow(window, s.get());
    MakeDark(window, s.get());
}

// The height is one unit before alignment to the backing scale. The overload that takes a height
// uses the rectangle unaligned, so it also serves for vertical lines.
void LSeparator::CreateAt(LWindow* window, int32_t id, int x, int y, int width)
{
    if (!window || !window->view)
        return;
    auto s = platform::MakeRef<LCocoaSeparatorImpl>(
        AlignToBacking({double(x), double(y), double(width), 1.0}, Scale(window)));
    s->SetTag(id);
    AddToWindow(window, s.get());
    MakeDark(window, s.get());
}

void LSeparator::CreateAt(LWindow* window, int32_t id, int x, int y, int width, int height)
{
    if (!window || !window->view)
        return;
    auto s =
        platform::MakeRef<LCocoaSeparatorImpl>(platform::Rect{double(x), double(y), double(width), double(height)});
    s->SetTag(id);
    AddToWindow(window, s.get());
    MakeDark(window, s.get());
}
