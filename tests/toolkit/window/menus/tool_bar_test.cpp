/*
 * Drives LToolBar and its native side without a display, by calling the item's pointer input and
 * the button's click directly. Create turns an array of records into copies in the bar's items and
 * into toolbar items on the owner's window, and writes a signature of the record keys to the
 * settings. Clicks travel from a native item to the owner, whose log the tests read back. Later
 * changes go through bar.native and name an item by its command, so the commands within a bar have
 * to differ.
 */
#include "core/settings/settings_store.h"
#include "core/text/string_long.h"
#include "platform/graphics/canvas.h"
#include "tests/toolkit/window/toolkit_window_helper.h"
#include "toolkit/window/base/command_routing.h"
#include "toolkit/window/base/keys.h"
#include "toolkit/window/menus/menu.h"
#include "toolkit/window/menus/tool_bar.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace {

using Item = LToolBar::ToolBarItem;

// The flexible space carries kFlex, yet Shown reports 0 for it, because a space is not an
// LCocoaToolbarItemImpl.
constexpr int kOpen = 101, kSave = 102, kPlay = 103, kEffects = 104, kZoom = 105, kLoop = 106, kFlex = 107;
constexpr int kEffectsMenu = 204, kZoomMenu = 205;

// A bar of every sort of item: plain buttons, a separator, a split and a
// whole drop-down, a flexible space and a toggle left out of the signature.
const Item kRecords[] = {
    {.type = 0, .command = kOpen, .key = "open", .label = "Open", .toolTip = "Open a file"},
    {.type = 0, .command = kSave, .key = "save", .label = "Save", .toolTip = "Save the file"},
    {.type = kToolBarKindSeparator, .command = -1, .key = "sep"},
    {.type = 3, .command = kEffects, .key = "fx", .label = "Effects", .toolTip = "Effects"},
    {.type = 9, .command = kZoom, .key = "zoom", .label = "Zoom"},
    {.type = kToolBarKindFlexibleSpace, .command = kFlex, .key = "flex"},
    {.type = 0, .command = kPlay, .key = "play", .label = "Play"},
    {.type = kToolBarKindNotInSignature, .command = kLoop, .key = "loop", .label = "Loop"},
};
// Eight records, of which seven become toolbar items: the separator makes none.
constexpr int kRecordCount = int(sizeof kRecords / sizeof kRecords[0]);

std::string Stored(const char* name)
{
    char text[kSettingTextSize];
    ReadSettingString(kSettingsCurrentUser, "ToolBar", name, "<none>", text);
    return text;
}

// Opens a 900 by 400 window for each test and leaves the bar uncreated, so that a test can choose
// its own records or key map first.
class ToolkitToolBar : public ToolkitUi
{
protected:
    // Declared before the bar, so it is destructed after it: the bar is given a pointer to this
    // window and must not outlive the object.
    RecordingWindow owner;
    LToolBar bar;

    void SetUp() override
    {
        ToolkitUi::SetUp();
        owner.Open({100, 100, 900, 400});
        // Both names are needed before Create. settingsName is the entry the signature is stored
        // under, and identifier becomes the first part of item identifiers such as
        // "main_Open_101".
        std::strcpy(bar.settingsName, "TestMain");
        std::strcpy(bar.identifier, "main");
    }
    void TearDown() override
    {
        // Some tests destroy the window themselves, and it must not be destroyed twice.
        if (owner.IsAlive())
            owner.DestroyWindow();
        ToolkitUi::TearDown();
    }
    void Create(const Item* records = kRecords, int count = kRecordCount,
                const LKeyToCommandMap* keys = nullptr, int keyCount = 0)
    {
        bar.Create(&owner, records, count, keys, keyCount);
        // Drops whatever creation logged, so a test sees only what its own actions cause.
        owner.log.clear();
    }
    // Null before Create, and also after a Create with no records, which makes no native side.
    platform::Toolbar* Native() const { return bar.native ? bar.native->tlbr.get() : nullptr; }
    // The commands of the items the bar shows, in order (0 for spaces).
    std::vector<int> Shown() const
    {
        std::vector<int> out;
        for (auto& item : Native()->Items()) {
            // The cast fails for platform items such as the flexible space, and that is what
            // yields the 0.
            auto* ours = dynamic_cast<LCocoaToolbarItemImpl*>(item.get());
            out.push_back(ours ? ours->commandID() : 0);
        }
        return out;
    }
    // A press and release through the item's pointer input (item space).
    void Click(int command, platform::Point down, platform::Point up)
    {
        LCocoaToolbarItemImpl* item = bar.native->FindItem(command);
        // A hidden or unknown item gives null here. The assertion then ends Click alone, and the
        // calling test runs on with a recorded failure.
        ASSERT_NE(item, nullptr);
        item->MouseDown(down);
        item->MouseUp(up);
    }
    std::vector<std::string> Commands() const
    {
        std::vector<std::string> out;
        // rfind with position 0 can match only at the start of the line, so this is a prefix test.
        for (auto& line : owner.log)
            if (line.rfind("command", 0) == 0)
                out.push_back(line);
        return out;
    }
};

TEST_F(ToolkitToolBar, CreatesOneItemPerRecordButSeparatorsOnTheOwnersWindow)
{
    Create();
    ASSERT_NE(Native(), nullptr);
    EXPECT_EQ(owner.nsWindow->GetToolbar(), Native());
    // The list skips the separator between kSave and kEffects. The 0 at index 4 is the flexible
    // space, which is record 5.
    EXPECT_EQ(Shown(), (std::vector<int>{kOpen, kSave, kEffects, kZoom, 0, kPlay, kLoop}));
    EXPECT_TRUE(Native()->Items()[4]->IsFlexibleSpace());
    EXPECT_EQ(Native()->Items()[0]->Identifier(), "main_Open_101");
    // The index counts records, not shown items: 2 is the separator, although it has no toolbar
    // item. An index past the end gives an empty identifier.
    EXPECT_EQ(bar.native->getItemIdentifier(2), platform::kToolbarSeparatorIdentifier);
    EXPECT_EQ(bar.native->getItemIdentifier(99), "");
    // Content view below the bar.
    EXPECT_EQ(owner.view->Frame().height, 400 - Native()->Height());

    // Kinds decide the button and the item view.
    auto* effects = bar.native->FindItem(kEffects);
    auto* zoom = bar.native->FindItem(kZoom);
    ASSERT_TRUE(effects && zoom);
    // Type 3 gives a drop-down button with a separate arrow part, type 9 one that is a drop-down
    // as a whole, and type 0 a plain button.
    EXPECT_TRUE(dynamic_cast<LCocoaDropDownButton*>(effects->button()));
    EXPECT_TRUE(effects->isDropDown());
    EXPECT_FALSE(effects->isDropDownWhole());
    EXPECT_TRUE(zoom->isDropDownWhole());
    EXPECT_FALSE(dynamic_cast<LCocoaDropDownButton*>(bar.native->FindItem(kOpen)->button()));

    LToolBar empty;
    empty.Create(&owner, kRecords, 0, nullptr, 0);
    EXPECT_FALSE(empty.native) << "no records, no native side";
}

TEST_F(ToolkitToolBar, HelpEndsEveryBarMadeWithHelp)
{
    LToolBar none;
    none.CreateWithHelp(&owner, kRecords, 0, nullptr, 0);
    EXPECT_FALSE(none.native) << "no items: no bar, not even Help";
    EXPECT_TRUE(none.items.empty());

    bar.CreateWithHelp(&owner, kRecords, 2, nullptr, 0);
    ASSERT_NE(Native(), nullptr);
    // Two records given, then a flexible space and Help added behind them, make four.
    ASSERT_EQ(bar.items.size(), 4u);
    EXPECT_EQ(bar.items[2]->type, kToolBarKindFlexibleSpace);
    const LToolBar::ToolBarItem& help = *bar.items[3];
    EXPECT_EQ(help.command, kCmdHelp);
    EXPECT_EQ(help.icon, 327);
    EXPECT_STREQ(help.label, "Help");
    char shortcut[kMenuTitleSize];
    // The expected text is built with FormatShortcutText, so the test does not depend on how a
    // shortcut is spelled. No key map is passed, so the shortcut in the Help tip does not come
    // from one.
    FormatShortcutText(LKey::Raw(kLKeyCommand | kLKeyShift | '/'), shortcut);
    EXPECT_EQ(std::string(help.toolTip), std::string("Display the manual (") + shortcut + ")");
    EXPECT_EQ(Shown().back(), kCmdHelp);
    EXPECT_TRUE(Native()->Items()[Native()->Items().size() - 2]->IsFlexibleSpace());
}

TEST_F(ToolkitToolBar, ToolTipsShowTheShortcutOfTheirCommand)
{
    const LKeyToCommandMap keys[] = {
        {LKey::Raw(kLKeyCommand | 'o'), kOpen},
        {LKey::Raw(kLKeyCommand | kLKeyShift | 's'), kSave},
        {LKey::Raw(kLKeyCommand | 'x'), kSave}, // a second entry: the first wins
        {LKey::Raw(0), kPlay},                  // no shortcut text
    };
    struct Case
    {
        const char* tip;
        int command;
        const LKeyToCommandMap* keys;
        int keyCount;
        const char* expected;
        // Expected true just where a shortcut was appended, because the copy then has a newly
        // built text of its own to free.
        bool owned;
    } cases[] = {
        {"Open a file", kOpen, keys, 4, "Open a file (Ctrl+O)", true},
        {"Save", kSave, keys, 4, "Save (Ctrl+Shift+S)", true},
        {"Open a file", kOpen, nullptr, 0, "Open a file", false},
        {"Open a file", kOpen, keys, 0, "Open a file", false},
        {"Effects", kEffects, keys, 4, "Effects", false}, // no entry for the command
        {"Play", kPlay, keys, 4, "Play", false},
        {"", kOpen, keys, 4, "", false},
        {nullptr, kOpen, keys, 4, nullptr, false},
    };
    for (const auto& c : cases) {
        LToolBar toolBar;
        Item record{.type = 0, .command = c.command, .key = "k", .label = "L", .toolTip = c.tip};
        record.ownsToolTip = true; // a copy never takes over someone else's tip
        toolBar.Create(&owner, &record, 1, c.keys, c.keyCount);
        ASSERT_EQ(toolBar.items.size(), 1u);
        const Item* copy = toolBar.items[0];
        if (c.expected)
            EXPECT_STREQ(copy->toolTip, c.expected) << c.tip;
        else
            EXPECT_EQ(copy->toolTip, nullptr);
        EXPECT_EQ(copy->ownsToolTip, c.owned) << (c.tip ? c.tip : "null");
        // A null tip in the record reads back from the native item as an empty string.
        EXPECT_EQ(toolBar.native->FindItem(c.command)->ToolTip(), c.expected ? c.expected : "");
    }
}

TEST_F(ToolkitToolBar, StoresTheSignatureOfItsKeysUnderToolBar)
{
    Create();
    // The signature is the keys in record order, joined by single spaces. Separators and flexible
    // spaces count too, so "sep" and "flex" appear in it.
    EXPECT_EQ(Stored("TestMain"), "open save sep fx zoom flex play") << "kind 2 stays out";

    struct Case
    {
        std::vector<Item> records;
        const char* signature;
    } cases[] = {
        {{{.type = 0, .command = 1, .key = "a"}, {.type = 2, .command = 2, .key = "b"}}, "a"},
        {{{.type = 0, .command = 1, .key = nullptr},
          {.type = 0, .command = 2, .key = ""},
          {.command = 3, .key = "c"}},
         "c"},
        {{{.type = 2, .command = 1, .key = "a"}}, ""},
        {{{.type = 6, .command = 1, .key = "x"}, {.type = 10, .command = 2, .key = "y"}}, "x y"},
    };
    for (const auto& c : cases) {
        LToolBar toolBar;
        std::strcpy(toolBar.settingsName, "TestCases");
        // Seeds an old value, so the check also proves that Create overwrites it, even when the
        // new signature is empty.
        WriteSettingString(kSettingsCurrentUser, "ToolBar", "TestCases", "stale");
        toolBar.Create(&owner, c.records.data(), int(c.records.size()), nullptr, 0);
        EXPECT_EQ(toolBar.Signature(), c.signature);
        EXPECT_EQ(Stored("TestCases"), c.signature);
    }

    // Adding a kind-2 item keeps the signature; another kind changes it.
    const Item loop2{.type = 2, .command = 300, .key = "loop2", .label = "Loop 2"};
    bar.AddItems(&loop2, 1, nullptr, 0);
    // AddItems comes first and SyncWithSettings second; the store and the shown items are checked
    // after the pair.
    bar.SyncWithSettings();
    EXPECT_EQ(Stored("TestMain"), "open save sep fx zoom flex play");
    const Item stop{.type = 0, .command = 301, .key = "stop", .label = "Stop"};
    bar.AddItems(&stop, 1, nullptr, 0);
    bar.SyncWithSettings();
    EXPECT_EQ(Stored("TestMain"), "open save sep fx zoom flex play stop");
    // Nine entries: the seven from Create in their old order, then 300 and 301 at the end. Item
    // 300 is shown although its key stays out of the signature.
    EXPECT_EQ(Shown(), (std::vector<int>{kOpen, kSave, kEffects, kZoom, 0, kPlay, kLoop, 300, 301}))
        << "the items are made afresh, none twice";
}

TEST_F(ToolkitToolBar, ALongSignatureIsStoredWhole)
{
    std::vector<std::string> keys;
    std::vector<Item> records;
    for (int i = 0; i < 60; ++i)
        keys.push_back("item" + std::to_string(i));
    // A second loop on purpose: the records keep c_str pointers into keys, and growing that vector
    // could move the strings and leave the pointers dangling. It must be full before the first
    // pointer is taken.
    for (int i = 0; i < 60; ++i)
        records.push_back({.type = 0, .command = 1000 + i, .key = keys[size_t(i)].c_str()});
    LToolBar toolBar;
    std::strcpy(toolBar.settingsName, "TestLong");
    toolBar.Create(&owner, records.data(), int(records.size()), nullptr, 0);
    // Ten keys of 5 characters, fifty of 6 and 59 spaces make 50 + 300 + 59 = 409, well above the
    // limit checked.
    ASSERT_GT(toolBar.Signature().size(), 300u);
    LStringLongTemplate<char> stored;
    ReadSettingLongString(kSettingsCurrentUser, "ToolBar", "TestLong", "", &stored);
    EXPECT_EQ(std::string(stored.Text()), toolBar.Signature());
}

TEST_F(ToolkitToolBar, ClicksSendTheCommandOrTheDropDownCommand)
{
    Create();
    bar.native->setDropDownCommand(kEffects, kEffectsMenu);
    bar.native->setDropDownCommand(kZoom, kZoomMenu);
    // Has no effect: the first case below still expects a click on Open to send kOpen and not 999.
    bar.native->setDropDownCommand(kOpen, 999); // plain buttons have none
    // The split button is 65 wide (its label is short): the arrow starts at
    // trunc((65 - 49) / 2) + 36 = 44.
    ASSERT_EQ(bar.native->FindItem(kEffects)->button()->Frame().width, 65);
    struct Case
    {
        int item;
        platform::Point down, up;
        int expected; // 0: nothing sent
    } cases[] = {
        {kOpen, {24, 20}, {24, 20}, kOpen},
        {kOpen, {24, 20}, {24, 50}, 0}, // released on the label
        {kOpen, {24, 50}, {24, 50}, 0}, // pressed on the label
        {kEffects, {43, 20}, {43, 20}, kEffects},
        {kEffects, {44, 20}, {44, 20}, kEffectsMenu},
        {kEffects, {44, 20}, {10, 20}, kEffectsMenu}, // release anywhere inside
        {kEffects, {10, 20}, {70, 20}, 0},            // released outside
        {kZoom, {2, 5}, {2, 5}, kZoomMenu},           // whole: any click opens the drop-down
    };
    for (const auto& c : cases) {
        owner.log.clear();
        Click(c.item, c.down, c.up);
        std::vector<std::string> expected;
        if (c.expected)
            expected.push_back("command " + std::to_string(c.expected));
        EXPECT_EQ(Commands(), expected) << c.item << " at " << c.down.x << "," << c.down.y;
    }
    // Dragged out and back in before the release still clicks.
    owner.log.clear();
    auto* effects = bar.native->FindItem(kEffects);
    effects->MouseDown({20, 20});
    // x = 80 lies outside the 65 wide button, so the pressed state drops while the pointer is
    // there and returns when it comes back.
    effects->MouseDragged({80, 20});
    EXPECT_FALSE(static_cast<LCocoaDropDownButton*>(effects->button())->isClicked());
    effects->MouseDragged({20, 20});
    EXPECT_TRUE(static_cast<LCocoaDropDownButton*>(effects->button())->isClicked());
    effects->MouseUp({20, 20});
    EXPECT_EQ(Commands(), std::vector<std::string>{"command " + std::to_string(kEffects)});
    // The last line is not a command, which is why Commands filters the log before comparing.
    EXPECT_EQ(owner.log.back(), "update") << "the routing refreshes the window after the command";

    // The menu form of an item in the overflow sends the command too.
    owner.log.clear();
    // Choosing the menu form does not pass through MouseDown and MouseUp, so it needs a check of
    // its own.
    bar.native->FindItem(kPlay)->MenuForm()->Choose();
    EXPECT_EQ(Commands(), std::vector<std::string>{"command " + std::to_string(kPlay)});
}

TEST_F(ToolkitToolBar, DisabledItemsAndDeadOwnersSendNothing)
{
    Create();
    bar.native->enableItem(kOpen, false);
    EXPECT_FALSE(bar.native->isItemEnabled(kOpen));
    EXPECT_FALSE(bar.native->FindItem(kOpen)->button()->IsEnabled()) << "the button follows the item";
    EXPECT_FALSE(bar.native->isItemEnabled(4242)) << "no item of the command";
    Click(kOpen, {24, 20}, {24, 20});
    // The menu form is disabled separately here, so this shows that a disabled form sends nothing,
    // not that enableItem reaches it.
    bar.native->FindItem(kOpen)->MenuForm()->SetEnabled(false);
    bar.native->FindItem(kOpen)->MenuForm()->Choose();
    EXPECT_TRUE(Commands().empty());

    bar.native->enableItem(kOpen, true);
    EXPECT_TRUE(bar.native->isItemEnabled(kOpen));
    // The reference keeps the button alive for a click after its window has been destroyed.
    platform::Ref<platform::Button> button = bar.native->FindItem(kOpen)->button();
    owner.DestroyWindow();
    button->PerformClick();
    EXPECT_TRUE(Commands().empty()) << "a click for a dead owner is dropped";
}

TEST_F(ToolkitToolBar, HiddenItemsComeBackInTheirPlace)
{
    Create();
    bar.native->showItem(kSave, false);
    EXPECT_FALSE(bar.native->isItemVisible(kSave));
    // From here until it is shown again, operations that look up kSave find no item.
    EXPECT_EQ(bar.native->FindItem(kSave), nullptr) << "the removal notice drops it";
    bar.native->showItem(kSave, true);
    EXPECT_EQ(Shown(), (std::vector<int>{kOpen, kSave, kEffects, kZoom, 0, kPlay, kLoop}));
    bar.native->showItem(kSave, true); // already there: nothing
    EXPECT_EQ(Shown(), (std::vector<int>{kOpen, kSave, kEffects, kZoom, 0, kPlay, kLoop}));

    // The separator record holds no place; hidden items before it hold none either.
    bar.native->showItem(kOpen, false);
    bar.native->showItem(kEffects, false);
    // Effects is record 3, but of the records before it Open is hidden and the separator has no
    // item. Only Save counts, so it returns at index 1. By the same count Play, record 6, returns
    // at index 4, after Save, Effects, Zoom and the space.
    bar.native->showItem(kEffects, true);
    EXPECT_EQ(Shown(), (std::vector<int>{kSave, kEffects, kZoom, 0, kPlay, kLoop}));
    bar.native->showItem(kPlay, false);
    bar.native->showItem(kPlay, true);
    EXPECT_EQ(Shown(), (std::vector<int>{kSave, kEffects, kZoom, 0, kPlay, kLoop}));
    bar.native->showItem(kOpen, true);
    EXPECT_EQ(Shown(), (std::vector<int>{kOpen, kSave, kEffects, kZoom, 0, kPlay, kLoop}));
    // An unknown command must not add an item: the bar still shows seven.
    bar.native->showItem(4242, true);
    EXPECT_EQ(Shown().size(), 7u);
}

TEST_F(ToolkitToolBar, LabelsWidenItemsBeyondTheButton)
{
    Create();
    struct Case
    {
        int command;
        double minimum;
    } cases[] = {{kOpen, 48}, {kEffects, 65}, {kZoom, 58}};
    for (const auto& c : cases) {
        auto* item = bar.native->FindItem(c.command);
        // An empty label leaves the width to the button alone, so this measures the lower limit of
        // each kind.
        bar.native->setItemLabel(c.command, "");
        EXPECT_EQ(item->MaxSize().width, c.minimum);
        EXPECT_EQ(item->MaxSize().height, 42 + 14);
        bar.native->setItemLabel(c.command, "A much longer label than the button");
        double wide = item->MaxSize().width;
        EXPECT_GT(wide, c.minimum + 60);
        // Minimum and maximum width are equal, so the bar cannot squeeze or stretch the item.
        // Button and label take on the same width, and the menu form takes on the text.
        EXPECT_EQ(item->MinSize().width, wide);
        EXPECT_EQ(item->button()->Frame().width, wide);
        EXPECT_EQ(item->itemLabel->Frame().width, wide);
        EXPECT_EQ(item->itemString(), "A much longer label than the button");
        EXPECT_EQ(item->MenuForm()->Title(), "A much longer label than the button");
        // Shows that the width is worked out anew for each text and does not stay at the first
        // wide value.
        bar.native->setItemLabel(c.command, "A much longer label than the button, and more");
        EXPECT_GT(item->MaxSize().width, wide) << "the width follows the text";
    }
    // A wider split button moves its arrow: trunc((W - 49) / 2) + 36.
    auto* split = static_cast<LCocoaDropDownButton*>(bar.native->FindItem(kEffects)->button());
    double w = split->Frame().width;
    // Checks both sides of the edge. A width of 200, for example, gives trunc(75.5) + 36 = 111, so
    // 110.9 would miss the arrow and 111 would hit it.
    EXPECT_FALSE(split->IsArrowHit(std::trunc((w - 49) / 2) + 35.9));
    EXPECT_TRUE(split->IsArrowHit(std::trunc((w - 49) / 2) + 36));
}

TEST_F(ToolkitToolBar, OperationsByCommandIgnoreUnknownCommands)
{
    Create();
    bar.native->selectItem(kZoom, true);
    EXPECT_TRUE(bar.native->isItemSelected(kZoom));
    EXPECT_FALSE(bar.native->isItemSelected(kOpen));
    // Selecting an item also sets its button's state to 1.
    EXPECT_EQ(bar.native->FindItem(kZoom)->button()->state, 1);
    bar.native->setItemTooltip(kPlay, "Play from the cursor");
    EXPECT_EQ(bar.native->FindItem(kPlay)->ToolTip(), "Play from the cursor");

    // None of these calls may touch another item, so Zoom must still be selected afterwards. The
    // queries answer false or an empty rectangle.
    bar.native->selectItem(4242, true);
    bar.native->setItemLabel(4242, "x");
    bar.native->setItemTooltip(4242, "x");
    bar.native->setItemIcon(4242, 7);
    bar.native->setDropDownCommand(4242, 1);
    EXPECT_TRUE(bar.native->isItemSelected(kZoom));
    EXPECT_FALSE(bar.native->isItemSelected(4242));
    EXPECT_FALSE(bar.native->isItemVisible(4242));
    EXPECT_TRUE(bar.native->getDropDownItemBounds(4242).IsEmpty());
}

TEST_F(ToolkitToolBar, DropDownBoundsSpanTheItemAndTheBarHeight)
{
    Create();
    platform::Rect r = bar.native->getDropDownItemBounds(kEffects);
    platform::Rect placed;
    // Takes the item's horizontal place from the bar's own layout. The bounds must agree with it
    // in x and width, but run from 0 over the full bar height instead of the item's.
    for (auto& p : Native()->Layout())
        if (p.item == bar.native->FindItem(kEffects))
            placed = p.frame;
    EXPECT_EQ(r.x, placed.x);
    EXPECT_EQ(r.width, placed.width);
    EXPECT_EQ(r.y, 0);
    EXPECT_EQ(r.height, Native()->Height());

    bar.native->showItem(kEffects, false);
    EXPECT_TRUE(bar.native->getDropDownItemBounds(kEffects).IsEmpty());
}

TEST_F(ToolkitToolBar, ShowingAndDestroyingTheBarResizeTheContent)
{
    Create();
    // The window was opened 400 high, so without a visible bar the content view takes all of it.
    double full = 400;
    bar.native->showToolbar(false);
    EXPECT_FALSE(bar.native->isToolbarVisible());
    EXPECT_EQ(owner.view->Frame().height, full);
    bar.native->showToolbar(true);
    EXPECT_EQ(owner.view->Frame().height, full - Native()->Height());

    // Declared outside the block so that the button assigned inside it survives the bar.
    platform::Ref<platform::Button> button = bar.native->FindItem(kOpen)->button();
    {
        LToolBar gone;
        // A window has one toolbar at a time: the second bar takes the place of the fixture's.
        // When it is destructed the window is left with none, and the first bar does not come
        // back.
        gone.Create(&owner, kRecords, 2, nullptr, 0);
        EXPECT_EQ(owner.nsWindow->GetToolbar(), gone.native->tlbr.get());
        button = gone.native->FindItem(kOpen)->button();
    }
    EXPECT_EQ(owner.nsWindow->GetToolbar(), nullptr);
    EXPECT_EQ(owner.view->Frame().height, full);
    owner.log.clear();
    button->PerformClick();
    EXPECT_TRUE(Commands().empty()) << "a button outliving its bar does nothing";
}

TEST_F(ToolkitToolBar, DropDownDrawsItsArrowAndPressedPart)
{
    Create();
    auto* split = static_cast<LCocoaDropDownButton*>(bar.native->FindItem(kEffects)->button());
    // The left edge of the centred picture, the same term as in the arrow formula: a width of 65
    // gives 8.
    double w = split->Frame().width, imageX = std::trunc((w - 49) / 2);
    // Red and alpha of one pixel of the button drawn alone.
    auto pixel = [&](double x, double y) {
        // 42 is the button's height. A new zeroed buffer for each call keeps one drawing from
        // showing through in the next.
        std::vector<uint8_t> px(size_t(w) * 42 * 4);
        auto canvas = platform::Canvas::ForPixels(px.data(), int(w), 42, size_t(w) * 4,
                                                  platform::PixelLayout::PremultipliedBGRA());
        // Turns the axes over: y becomes 42 - y, so y counts down from the top as it does in the
        // button's own coordinates.
        canvas->Translate(0, 42);
        canvas->Scale(1, -1);
        split->draw(*canvas);
        canvas->Flush();
        uint8_t rgba[4];
        canvas->ReadPixel(int(x), int(y), rgba);
        // The colours under test are greys, so red can stand for all three channels.
        return std::vector<int>{rgba[0], rgba[3]};
    };
    struct Case
    {
        bool dark;
        int arrowLow, arrowHigh;     // the arrow's grey
        int pressedLow, pressedHigh; // the pressed arrow part's grey near its top
    } cases[] = {{false, 20, 30, 160, 175}, {true, 220, 230, 113, 117}};
    for (const auto& c : cases) {
        // The mode is set first and updateColors called after it, before anything is drawn in the
        // new theme.
        split->setDarkMode(c.dark);
        split->updateColors();
        // The arrow's centre (x + 4, y + 1).
        auto arrow = pixel(imageX + 44, 28);
        EXPECT_GE(arrow[0], c.arrowLow) << c.dark;
        EXPECT_LE(arrow[0], c.arrowHigh) << c.dark;
        EXPECT_EQ(arrow[1], 255);
        EXPECT_EQ(pixel(imageX + 45, 10)[1], 0) << "nothing drawn above the arrow while not pressed";
        // Five from the right edge is beyond the start of the arrow part, so this presses the
        // arrow and not the main button.
        split->trackMouseDown({w - 5, 20});
        auto pressed = pixel(imageX + 45, 6);
        EXPECT_EQ(pressed[1], 255) << "the pressed arrow part is filled";
        EXPECT_GE(pressed[0], c.pressedLow) << c.dark;
        EXPECT_LE(pressed[0], c.pressedHigh) << c.dark;
        // Released far outside the button. It ends the press, so the fill is gone and the next
        // theme starts unpressed.
        split->trackMouseUp({200, 20});
        EXPECT_EQ(pixel(imageX + 45, 10)[1], 0);
    }
}

} // namespace
