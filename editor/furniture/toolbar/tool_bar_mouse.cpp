// The tabbed tool bar's mouse: hover looks and tool tips, tabs, plain, check,
// radio, split and drop-down buttons, the overflow menu, the help icon and
// the share strip. Every action ends in a command for the main window.

#include "core/formats/rounding.h"
#include "editor/furniture/toolbar/tabbed_tool_bar_model.h"
#include "platform/ui/menu.h"
#include "toolkit/window/base/command_routing.h"
#include "toolkit/window/base/geometry.h"
#include "toolkit/window/base/view_base.h"
#include "toolkit/window/base/window.h"
#include "toolkit/window/menus/menu.h"

#include <algorithm>
#include <chrono>
#include <climits>
#include <cstdio>
#include <string>

namespace {

// Flags of the entries that take up room in the row but are not clicked: hit tests skip them, and
// the overflow menu turns them into separators.
constexpr uint32_t kSeparatorOrSpacer = kToolBarSeparator | kToolBarSpacer;
constexpr const char* kHelpToolTip = "Show the program help pages";

// The Part's clock was 32-bit wall-clock milliseconds, which wrap and step
// back with the system time; a monotonic clock keeps the 2 ms rule sound.
int64_t gOverflowClosedAt = INT64_MIN / 2;

// Only the difference between two readings means anything. The start value INT64_MIN / 2 makes the
// first difference huge without overflowing the subtraction, which INT64_MIN itself would do.
int64_t NowMs()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

// A button that did not fit has no current place in the row, so its left and width must not be
// tested. The overflow button does pass when laid out; callers tell it apart by its overflow flag.
bool TakesPart(const LTabbedToolBarButton& b)
{
    return b.laidOut && !b.hidden && !(b.flags & kSeparatorOrSpacer);
}

// The range is half open, so neighbours never share a pixel: left 100 and width 30 cover 100 to
// 129. Only x is tested; callers pair this with InButtonRow for y.
bool Under(const LTabbedToolBarButton& b, int x)
{
    return x >= b.left && x < b.left + b.width;
}

// The arrow part runs from 15 pixels right of the centre; on a narrow button
// that would leave the arrow's left columns to the main part, so the part
// also covers the face the pressed arrow look paints (right of its divider).
bool InSplitArrow(const LTabbedToolBarButton& b, int x, float ux)
{
    if (!(b.flags & kToolBarSplit))
        return false;
    // With left 100, width 40 and ux 8 the divider is 139 - 11 - 4 = 124, so the arrow starts at
    // min(135, 125) = 125. With width 80 the divider is 164 and the centre rule wins: min(155,
    // 165) = 155. There is no right limit here, so callers also test Under.
    const int divider =
        b.left + b.width - 1 - RoundAddHalfTruncate(1.375 * ux) - RoundAddHalfTruncate(0.5 * ux);
    return x >= std::min(b.left + b.width / 2 + 15, divider + 1);
}

} // namespace

int64_t ToolBarOverflowClosedAt()
{
    return gOverflowClosedAt;
}

// Both ends count: a tab row of 26 and a button row of 30 accept y from 26 to 56.
bool LTabbedToolBarModel::InButtonRow(int y) const
{
    return y >= tabRowHeight && y <= tabRowHeight + buttonRowHeight;
}

void LTabbedToolBarModel::InvalidateButton(const LTabbedToolBarButton& b)
{
    InvalidateRect(b.left, b.top, b.width, b.height);
}

// Tabs, buttons, the help icon and share items all set their tip under the one control id, so
// moving between them has to set or empty the text each time. Null is treated as empty.
void LTabbedToolBarModel::SetBarToolTip(const char* text)
{
    if (window)
        LControl::SetToolTip(window, int(controlId), text ? text : "", nullptr, 0);
}

// The numbered steps run in order and most return once they have claimed the move, so a later step
// sees only what the earlier ones let through. Reordering them changes which part of the bar wins
// and when old hover looks and tips are dropped.
void LTabbedToolBarModel::OnMouseMove(int x, int y)
{
    if (currentTab < 0 || currentTab >= TabCount())
        return;
    auto& buttons = tabs[size_t(currentTab)].buttons;
    // With a captured button the pressed look follows the pointer.
    if (capturedButton) {
        // The capture can end without a release reaching the bar. The next move notices that here
        // and drops both the look and the pointer, so that a later release does not act on this
        // button.
        if (!HasCapture()) {
            if (capturedButton->pressed) {
                capturedButton->pressed = false;
                InvalidateButton(*capturedButton);
            }
            capturedButton = nullptr;
            return;
        }
        // OnLButtonUp acts only on a button that is still pressed, so sliding off cancels the
        // click and sliding back restores it.
        capturedButton->pressed = InButtonRow(y) && Under(*capturedButton, x);
        InvalidateButton(*capturedButton);
        return;
    }
    // 1
    for (LTabbedToolBarButton& b : buttons) {
        // While the pointer stays on the same pressed or hovered button the move ends here, so
        // tips and hover are worked out on entering a button and not on every pixel.
        if (b.pressed || b.arrowPressed) {
            b.hovered = false;
            if (InButtonRow(y) && Under(b, x))
                return;
            // A button whose menu is showing keeps its pressed look although the pointer has left
            // it.
            if (!b.menuShowing)
                b.pressed = b.arrowPressed = false;
            InvalidateButton(b);
        } else if (b.hovered) {
            if (InButtonRow(y) && Under(b, x))
                return;
            b.hovered = false;
            InvalidateButton(b);
        }
    }
    // 2
    if (y >= tabRowHeight - tabHeight && y < tabRowHeight) {
        // The button's tip is about to be replaced by a tab's, so its mark is cleared; otherwise
        // returning to that button would not set its tip again.
        for (LTabbedToolBarButton& b : buttons)
            if (b.toolTipShown) {
                b.toolTipShown = false;
                break;
            }
        for (int t = 0; t < TabCount(); ++t) {
            const LTabbedToolBarTab& tab = tabs[size_t(t)];
            if (tab.IsHidden() || x < tab.left || x > tab.left + tab.width)
                continue;
            // The current tab gets no hover look. Leaving the loop instead of returning lets step
            // 4 clear a tab that was hovered before.
            if (t == currentTab)
                break;
            if (t == hoveredTab)
                return;
            const int old = hoveredTab;
            hoveredTab = t;
            // Both the tab left and the tab entered are redrawn. The old index may be -1 and is
            // then skipped. The area is int(scale) pixels wider than the tab, 2 at scale 2.
            for (int i : {old, t})
                if (i >= 0 && i < TabCount())
                    InvalidateRect(tabs[size_t(i)].left, tabRowHeight - tabHeight,
                                   tabs[size_t(i)].width + int(scale), tabHeight);
            SetBarToolTip(tab.toolTip);
            return;
        }
    }
    // 3
    if (pressedHelpIcon) {
        // This drives only the look; the release tests the position again before it opens the
        // help.
        pressedInside = HelpIconHit(x, y) == pressedHelpIcon;
        Redraw();
        return;
    }
    // 4
    const int help = HelpIconHit(x, y);
    if (help != hoveredHelpIcon) {
        hoveredHelpIcon = help;
        InvalidateRect(helpIconLeft, helpIconTop, helpIconSize + 1, helpIconSize + 1);
    }
    // Reaching this point means the pointer is not over another selectable tab, so the last
    // hovered one is given up together with its tip.
    if (hoveredTab >= 0 && hoveredTab < TabCount()) {
        const LTabbedToolBarTab& tab = tabs[size_t(hoveredTab)];
        InvalidateRect(tab.left, tabRowHeight - tabHeight, tab.width + int(scale), tabHeight);
        hoveredTab = -1;
        SetBarToolTip("");
    }
    // 5
    if (helpToolTipIcon) {
        // On the icon nothing more is done while its tip is set. Leaving it spends one move on
        // emptying the tip, and the buttons get their turn with the next move.
        if (help == helpToolTipIcon)
            return;
        helpToolTipIcon = 0;
        SetBarToolTip("");
        return;
    }
    if (help == 1) {
        helpToolTipIcon = 1;
        LKeyToCommandMap keys[1];
        keys[0].key = LKey::Raw(kLKeyCommand | kLKeyShift | '/');
        keys[0].command = int32_t(controlId);
        if (window)
            LControl::SetToolTip(window, int(controlId), kHelpToolTip, keys, 1);
        return;
    }
    // 6
    if (InButtonRow(y)) {
        // The loop runs through the whole row even after a hit, because the other buttons must
        // lose their tip mark. The tip is therefore set after it. A tool tip "Save" with shortcut
        // text "Cmd+S" becomes "Save (Cmd+S)".
        LTabbedToolBarButton* tipButton = nullptr;
        for (LTabbedToolBarButton& b : buttons) {
            if (!TakesPart(b))
                continue;
            if (Under(b, x)) {
                // With the mouse button held, passing over other buttons does not light them up.
                if (!mouseHeld && !b.pressed && !b.hovered) {
                    b.hovered = true;
                    InvalidateButton(b);
                }
                if (!b.toolTipShown) {
                    b.toolTipShown = true;
                    tipButton = &b;
                }
            } else {
                b.toolTipShown = false;
            }
        }
        if (tipButton) {
            std::string text = tipButton->toolTip;
            if (tipButton->shortcutText[0])
                text += std::string(" (") + tipButton->shortcutText + ")";
            SetBarToolTip(text.c_str());
            return;
        }
    }
    // 7
    if (!shareVisible) {
        SetBarToolTip("");
        return;
    }
    const bool inStrip = y >= shareTop && y < shareTop + helpIconSize && x > shareRight + 1 - shareWidth &&
                         x < shareRight && shareItemWidth > 0;
    // Items are counted from the right edge. With shareRight 500, shareWidth 60 and items 20 wide,
    // x 499 gives 0, x 480 gives 1 and x 442, the leftmost accepted, gives 2. The width test in
    // inStrip also keeps this from dividing by zero.
    const int item = inStrip ? (shareRight - x) / shareItemWidth : -1;
    const int count = int(shareIcons.size());
    // While an item is held the others do not react; its look goes off and on as the pointer
    // leaves and returns, and sharePressed stays set for the release to compare with.
    if (sharePressed >= 0 && sharePressed < count) {
        LToolBarShareIcon& pressed = shareIcons[size_t(sharePressed)];
        const bool over = item == sharePressed;
        if (pressed.hovered != over || pressed.highlighted != over) {
            pressed.hovered = pressed.highlighted = over;
            InvalidateShareStrip();
        }
        return;
    }
    if (item != shareHovered) {
        sharePrevious = shareHovered;
        shareHovered = item;
        for (int i = 0; i < count; ++i)
            shareIcons[size_t(i)].hovered = i == item;
        InvalidateShareStrip();
        if (item >= 0 && item < count)
            SetBarToolTip(shareIcons[size_t(item)].toolTip.c_str());
    }
    if (item < 0 || item >= count)
        SetBarToolTip("");
}

// Collects the current tab's buttons that the layout left out. Hidden buttons stay out of the menu
// too, and so does the overflow button itself.
void LTabbedToolBarModel::BuildOverflowMenu(platform::Menu* menu)
{
    if (!menu || currentTab < 0 || currentTab >= TabCount())
        return;
    LMenu holder;
    holder.menu = menu;
    holder.window = window;
    bool added = false, separatorDue = false;
    for (const LTabbedToolBarButton& b : tabs[size_t(currentTab)].buttons) {
        if (b.laidOut || b.hidden || b.overflow)
            continue;
        if (b.flags & kSeparatorOrSpacer) {
            // A separator is only noted here and added before the next real item, so none can
            // lead, trail or double. Separator, A, separator, separator, B, separator becomes A,
            // separator, B.
            separatorDue = added;
            continue;
        }
        if (separatorDue) {
            LCocoaMenuImpl::AddSeparator(menu);
            separatorDue = false;
        }
        const bool split = (b.flags & kToolBarSplit) != 0, dropDown = (b.flags & kToolBarDropDown) != 0;
        char title[300];
        snprintf(title, sizeof title, split ? "%s..." : "%s", b.label);
        // A menu row has no arrow part, so a split button that is not a drop-down offers its menu
        // command here, marked by the dots in its title. Other buttons offer their own command.
        const int32_t command = split && !dropDown ? int32_t(b.menuCommand) : b.command;
        platform::MenuItem* item = b.shortcut.code
                                   ? LMenu::AddCommandWithShortcut(&holder, command, title, b.shortcut)
                                   : LMenu::AddCommand(&holder, command, title);
        if (item) {
            item->SetEnabled(true);
            item->SetChecked(b.checked);
        }
        added = true;
    }
}

// Tabs, plain buttons, the help icon and share items are only armed here and act on the release.
// Drop-downs, split arrows and the overflow button act on the press. That is why the menu pass
// comes first and returns before the press pass can capture the same button.
void LTabbedToolBarModel::OnLButtonDown(int x, int y)
{
    mouseHeld = true;
    // 1
    if (!window)
        return;
    if (hoveredTab >= 0) {
        hoveredTab = -1;
        Redraw();
    }
    hoveredHelpIcon = 0;
    // 2
    if (x < tabStripRight)
        for (int t = 0; t < TabCount(); ++t)
            if (TabHit(t, x, y, 0)) {
                // The tab is remembered, not selected; OnLButtonUp selects it if the release is
                // still on or near it.
                pressedTab = t;
                tabs[size_t(t)].flags |= LTabbedToolBarTab::kPressed;
                return;
            }
    // 3
    pressedHelpIcon = HelpIconHit(x, y);
    if (pressedHelpIcon) {
        pressedInside = true;
        Redraw();
    }
    if (currentTab >= 0 && currentTab < TabCount() && InButtonRow(y)) {
        auto& buttons = tabs[size_t(currentTab)].buttons;
        // 4: the menu pass.
        for (size_t i = 0; i < buttons.size(); ++i) {
            LTabbedToolBarButton& b = buttons[i];
            if (!TakesPart(b) || !Under(b, x)) {
                b.hovered = false;
                continue;
            }
            const bool dropDown = (b.flags & kToolBarDropDown) != 0;
            const bool arrow = InSplitArrow(b, x, ux);
            if (!dropDown && !arrow && !b.overflow)
                continue;
            // A button with an arrow part shows only that part pressed, even if it is a drop-down
            // as well; a pure drop-down or the overflow button looks pressed as a whole.
            if (dropDown && (b.flags & kToolBarSplit))
                b.arrowPressed = true;
            else if (dropDown || b.overflow)
                b.pressed = true;
            else
                b.arrowPressed = true;
            b.menuShowing = true;
            InvalidateButton(b);
            if (b.overflow) {
                platform::Ref<platform::Menu> menu = LCocoaMenuImpl::CreateMenu("");
                BuildOverflowMenu(menu.get());
                // A press that comes within 2 ms of the last close does not open the menu again:
                // after a close at 1000, a press at 1002 is dropped and one at 1003 opens it. An
                // empty menu is not shown either.
                if (menu->ItemCount() > 0 && NowMs() - gOverflowClosedAt > 2 && window) {
                    LMenu holder;
                    holder.menu = menu.get();
                    holder.window = window;
                    // The menu's size is scaled to the bar's pixels so that its right edge meets
                    // the bar's: a bar of 1600 and a menu of 200 at scale 2 give x = 1600 - 400 =
                    // 1200.
                    const int menuWidth = int(menu->PopupSize().width * scale);
                    LMenu::TrackPopup(&holder, window, view.get(), false, width - menuWidth,
                                      tabRowHeight + buttonRowHeight);
                    gOverflowClosedAt = NowMs();
                }
                // The buttons may have changed under the menu.
                if (currentTab >= 0 && currentTab < TabCount() &&
                    i < tabs[size_t(currentTab)].buttons.size()) {
                    // Both b and buttons are references that a rebuilt tab would leave dangling,
                    // so the button is looked up again by checked index.
                    LTabbedToolBarButton& again = tabs[size_t(currentTab)].buttons[i];
                    again.menuShowing = false;
                    again.pressed = false;
                    InvalidateButton(again);
                }
                mouseHeld = false;
                return;
            }
            // A drop-down posts its own command, a split arrow its menu command.
            const int32_t command = dropDown ? b.command : int32_t(b.menuCommand);
            // Armed (or re-armed) under the timer's own lock.
            dropDownTimer.Start(0.3);
            // This must be false before the timer fires: OnMouseLeave, which the timer calls,
            // leaves a button alone while its menu is marked as showing, and the pressed look
            // would stay.
            b.menuShowing = false;
            // Stored before the command is posted, so that its handler can fetch the place with
            // TakeMenuButton. A cell at left 100, top 30, width 40, height 24 is kept as 101, 33,
            // 140, 51.
            menuButtonCommand = command;
            // The button as drawn: its frame's outline, inside the cell.
            menuButton = LRectangle{b.left + 1, b.top + 3, b.left + b.width, b.top + b.height - 3};
            if (command > 0 && view)
                PostCommandToView(window->view.get(), command);
            // The menu may swallow the release, so the held state ends here; otherwise hover looks
            // would stay off.
            mouseHeld = false;
            return;
        }
        // 5: the press pass.
        for (LTabbedToolBarButton& b : buttons) {
            if (TakesPart(b) && Under(b, x) && !(b.flags & kToolBarDropDown) && !InSplitArrow(b, x, ux) &&
                !b.overflow) {
                SetCapture();
                // This points into the current tab's button vector and holds only while that
                // vector is neither reallocated nor reordered. Code that changes the buttons
                // during a press has to clear it.
                capturedButton = &b;
                b.hovered = false;
                b.pressed = true;
                InvalidateButton(b);
            } else {
                b.hovered = false;
            }
        }
    }
    // 6
    if (shareVisible) {
        shareHovered = sharePrevious = -1;
        const bool inStrip = y >= shareTop && y < shareTop + helpIconSize &&
                             x > shareRight + 1 - shareWidth && x < shareRight && shareItemWidth > 0;
        const int item = inStrip ? (shareRight - x) / shareItemWidth : -1;
        const int count = int(shareIcons.size());
        // A disabled item, or a press outside the items, leaves -1, so the release sends nothing.
        sharePressed = item >= 0 && item < count && shareIcons[size_t(item)].enabled ? item : -1;
        for (int i = 0; i < count; ++i)
            shareIcons[size_t(i)].pressed = shareIcons[size_t(i)].highlighted = i == sharePressed;
        if (sharePressed >= 0)
            SetCapture();
        InvalidateShareStrip();
    } else {
        sharePressed = -1;
    }
}

// Finishes what OnLButtonDown armed. Each part compares the release point with the pressed one, so
// letting go elsewhere cancels the action.
void LTabbedToolBarModel::OnLButtonUp(int x, int y)
{
    mouseHeld = false;
    // 1
    if (HasCapture())
        LCocoaMouseCaptureImpl::SharedMouseCapture().ReleaseCapture();
    if (!window)
        return;
    // 2
    if (pressedTab >= 0) {
        const int pressed = pressedTab;
        if (pressed < TabCount())
            tabs[size_t(pressed)].flags &= uint8_t(~LTabbedToolBarTab::kPressed);
        // The hit test is widened by ux rounded to whole pixels, 8 for a ux of 7.6, so a small
        // slide off the tab still selects it.
        if (TabHit(pressed, x, y, int(ux + 0.5))) {
            SelectTab(pressed);
            pressedTab = -1;
            return;
        }
        pressedTab = -1;
    }
    // 3
    if (shareVisible) {
        const int count = int(shareIcons.size());
        for (LToolBarShareIcon& item : shareIcons)
            item.pressed = item.highlighted = false;
        const bool inStrip = y >= shareTop && y < shareTop + helpIconSize &&
                             x > shareRight + 1 - shareWidth && x < shareRight && shareItemWidth > 0;
        const int item = inStrip ? (shareRight - x) / shareItemWidth : -1;
        if (sharePressed >= 0 && sharePressed < count && item == sharePressed) {
            if (shareIcons[size_t(item)].command > 0)
                SendCommandToView(window->view.get(), shareIcons[size_t(item)].command);
            InvalidateShareStrip();
        }
        sharePressed = -1;
    }
    // 4
    if (pressedHelpIcon) {
        if (HelpIconHit(x, y) == pressedHelpIcon && pressedHelpIcon == 1)
            window->ShowHelp();
        pressedHelpIcon = 0;
        pressedInside = false;
        Redraw();
    }
    // 5
    if (currentTab >= 0 && currentTab < TabCount() && InButtonRow(y)) {
        auto& buttons = tabs[size_t(currentTab)].buttons;
        for (LTabbedToolBarButton& b : buttons) {
            // Only a button still marked pressed can fire. Drop-downs are skipped because they
            // acted on the press.
            if (!b.laidOut || b.hidden || (b.flags & (kSeparatorOrSpacer | kToolBarDropDown)) || !b.pressed)
                continue;
            // A press on the main part that ends on the arrow part triggers neither; step 6 takes
            // the look away.
            if (InSplitArrow(b, x, ux) && Under(b, x))
                continue;
            if (!Under(b, x)) {
                if (!((b.flags & kToolBarCheck) && b.checked)) {
                    b.pressed = b.arrowPressed = false;
                    InvalidateButton(b);
                }
                continue;
            }
            // All radio buttons of a tab form one group, and clicking the checked one leaves it
            // checked. This test comes before the check test, so a button with both flags is never
            // toggled off by a click.
            if (b.flags & kToolBarRadio) {
                b.checked = true;
                for (LTabbedToolBarButton& other : buttons)
                    if (&other != &b && (other.flags & kToolBarRadio)) {
                        other.checked = false;
                        other.menuShowing = false;
                    }
                Redraw();
            } else if (b.flags & kToolBarCheck) {
                b.checked = !b.checked;
            }
            // The pressed look ends; a checked button shows its check.
            b.pressed = false;
            b.menuShowing = true;
            // The check state is already changed when the command is posted, so the window finds
            // the new one. A command of 0 or less is not posted, but the state still changes.
            if (b.command > 0)
                PostCommandToView(window->view.get(), b.command);
            if (!((b.flags & kToolBarCheck) && b.checked))
                b.arrowPressed = false;
            InvalidateButton(b);
            break;
        }
    }
    // 6
    if (capturedButton) {
        // Needed for a release outside the button row, where step 5 does not run at all.
        if (capturedButton->pressed) {
            capturedButton->pressed = false;
            InvalidateButton(*capturedButton);
        }
        capturedButton = nullptr;
    }
    Redraw();
}

// Drops hover, tips and pressed looks, and also serves the drop-down timer. The pressedTab index
// and the captured button are left as they are, so a release can still complete a press that
// wandered off the bar.
void LTabbedToolBarModel::OnMouseLeave()
{
    if (hoveredTab >= 0 && hoveredTab < TabCount()) {
        const LTabbedToolBarTab& tab = tabs[size_t(hoveredTab)];
        InvalidateRect(tab.left, tabRowHeight - tabHeight, tab.width + int(scale), tabHeight);
    }
    hoveredTab = -1;
    for (LTabbedToolBarTab& tab : tabs)
        tab.flags &= uint8_t(~LTabbedToolBarTab::kPressed);
    if (currentTab >= 0 && currentTab < TabCount())
        for (LTabbedToolBarButton& b : tabs[size_t(currentTab)].buttons) {
            bool changed = b.hovered;
            b.hovered = false;
            if (!b.menuShowing && (b.pressed || b.arrowPressed)) {
                b.pressed = b.arrowPressed = false;
                changed = true;
            }
            if (b.toolTipShown) {
                b.toolTipShown = false;
                SetBarToolTip("");
            }
            if (changed)
                InvalidateButton(b);
        }
    if (hoveredHelpIcon || pressedHelpIcon || helpToolTipIcon) {
        hoveredHelpIcon = pressedHelpIcon = helpToolTipIcon = 0;
        pressedInside = false;
        InvalidateRect(helpIconLeft, helpIconTop, helpIconSize, helpIconSize);
    }
    bool shareChanged = false;
    for (LToolBarShareIcon& item : shareIcons)
        if (item.hovered) {
            item.hovered = false;
            shareChanged = true;
        }
    // Forgetting the index makes the next move onto the same item count as a change, which lights
    // it and sets its tip again.
    shareHovered = -1;
    if (shareChanged)
        InvalidateShareStrip();
}

// Only the tabs' pressed looks need clearing here: a captured button is dropped by the next
// OnMouseMove, which finds the capture gone.
void LTabbedToolBarModel::OnCaptureCancelled()
{
    for (LTabbedToolBarTab& tab : tabs)
        tab.flags &= uint8_t(~LTabbedToolBarTab::kPressed);
}

// Zeroing the stored command makes this work once per press, and since 0 means nothing stored,
// commands of 0 or less are refused. The rectangle is written only on success, so callers must
// look at the result first.
bool LTabbedToolBarModel::TakeMenuButton(int command, LRectangle* out)
{
    if (command <= 0 || command != menuButtonCommand)
        return false;
    menuButtonCommand = 0;
    *out = menuButton;
    return true;
}

void LTabbedToolBarModel::DropDownTimerFired(LTabbedToolBarModel* bar)
{
    // A drop-down's menu took the mouse: no release comes, so its looks
    // are cleared here.
    bar->OnMouseLeave();
    bar->Redraw();
}

void LTabbedToolBarModel::OnRButtonDown(int x, int y)
{
    if (!window || !shareVisible)
        return;
    const bool inStrip =
        y >= shareTop && y < shareTop + helpIconSize && x > shareRight + 1 - shareWidth && x < shareRight;
    // The same menu opens anywhere on the strip, so no item index is worked out and the item width
    // is not tested.
    if (!inStrip)
        return;
    platform::Ref<platform::Menu> menu = LCocoaMenuImpl::CreateMenu("Share Options");
    for (const LToolBarMenuRow& row : shareMenu) {
        if (row.command == -1)
            continue; // the title
        if (row.command == 0) {
            LCocoaMenuImpl::AddSeparator(menu.get());
            continue;
        }
        if (platform::MenuItem* item = LCocoaMenuImpl::AddItem(menu.get(), row.command, row.text.c_str()))
            item->SetEnabled(row.enabled);
    }
    // The tip is emptied before the menu opens, so the two are not shown together.
    SetBarToolTip("");
    LMenu holder;
    holder.menu = menu.get();
    holder.window = window;
    LMenu::TrackPopup(&holder, window, view.get(), false, x, y);
}
