/*
 * Matches key events against menu items, first one item at a time, then by searching a menu bar,
 * and last runs a pop-up menu. Both the search and the pop-up call the delegate's MenuNeedsUpdate
 * before they use the items, so a delegate can still change what is found. Key codes become
 * characters through the selected layout, which is why the fixture picks "us" first.
 */
#include "platform/ui/menu.h"

#include "platform/ui/event_keys.h"
#include "platform/ui/headless/inject.h"

#include <gtest/gtest.h>

namespace {

using namespace platform;

class PlatMenuKeyEquivalents : public testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(KeyboardLayout::Select("us")); }

    // The event gets its characters from the current layout, so a row needs to give just the key
    // code and flags.
    static Event Key(uint16_t keyCode, uint32_t flags)
    {
        return headless::KeyEvent(EventType::KeyDown, keyCode, flags);
    }
    static Ref<MenuItem> Item(std::u16string key, uint32_t mask)
    {
        auto item = MakeRef<MenuItem>("x", 1);
        item->SetKeyEquivalent(std::move(key), mask);
        return item;
    }
};

TEST_F(PlatMenuKeyEquivalents, MatchesLettersPunctuationAndSpecialKeys)
{
    constexpr uint32_t C = kFlagCommand, S = kFlagShift, O = kFlagOption;
    struct Case
    {
        // An empty string means no equivalent: the last row has equal mask and flags and still
        // must not match.
        std::u16string key;
        uint32_t mask;
        uint16_t keyCode;
        uint32_t flags;
        // Shift must be named in the mask for a letter, but not where it is part of typing the
        // character: key 24 with Shift gives "+", so "+" with a plain Command mask matches. Caps
        // Lock is ignored, while a missing Command or Option rules the match out.
        bool matches;
    } cases[] = {
        {u"s", C, 1, C, true},
        {u"s", C, 1, C | S, false}, // Shift asked for neither way
        {u"s", C | S, 1, C | S, true},
        {u"s", C | S, 1, C | S | kFlagCapsLock, true},
        {u"s", C, 1, 0, false},
        {u"+", C, 24, C | S, true}, // Shift-= types "+"
        {u"+", C, 69, C, true},     // so does the keypad
        {u"=", C, 24, C, true},
        {u"=", C, 24, C | S, false}, // that types "+"
        {u"+", C | O, 24, C | S, false},
        {std::u16string(1, char16_t(kF1FunctionKey)), C, 122, C, true},
        {std::u16string(1, char16_t(kF1FunctionKey + 4)), 0, 96, 0, true}, // F5
        {std::u16string(1, char16_t(kF1FunctionKey)), C, 122, 0, false},
        {u"\x7f", 0, 117, 0, true}, // Forward Delete
        {u"\x08", C, 51, C, true},  // Delete
        {std::u16string(1, char16_t(kUpArrowFunctionKey)), 0, 126, 0, true},
        {u"", C, 1, C, false},
    };
    for (const auto& c : cases) {
        auto item = Item(c.key, c.mask);
        EXPECT_EQ(Menu::KeyEquivalentMatches(*item, Key(c.keyCode, c.flags)), c.matches)
            << "key code " << c.keyCode << " flags " << std::hex << c.flags;
    }
}

// Counts the updates and then runs an optional hook, which lets a test alter items at the very
// moment the menu asks for an update.
struct CountingDelegate : MenuDelegate
{
    int calls = 0;
    std::function<void()> onUpdate;
    void MenuNeedsUpdate(Menu*) override
    {
        ++calls;
        if (onUpdate)
            onUpdate();
    }
};

TEST_F(PlatMenuKeyEquivalents, SearchSkipsDisabledItemsAndClosedBranchesAfterTheDelegateUpdates)
{
    // Bar: File (Save Cmd-S) and Edit (Undo Cmd-Z, a second Cmd-S).
    auto bar = MakeRef<Menu>("bar");
    auto file = MakeRef<Menu>("File"), edit = MakeRef<Menu>("Edit");
    auto fileHolder = MakeRef<MenuItem>("File", -1), editHolder = MakeRef<MenuItem>("Edit", -1);
    fileHolder->SetSubmenu(file.get());
    editHolder->SetSubmenu(edit.get());
    bar->AddItem(fileHolder.get());
    bar->AddItem(editHolder.get());
    auto save = Item(u"s", kFlagCommand), undo = Item(u"z", kFlagCommand), save2 = Item(u"s", kFlagCommand);
    file->AddItem(save.get());
    edit->AddItem(undo.get());
    edit->AddItem(save2.get());

    CountingDelegate delegate;
    bar->SetDelegate(&delegate);
    file->SetDelegate(&delegate);
    edit->SetDelegate(&delegate);
    Event cmdS = Key(1, kFlagCommand);
    // Both Cmd-S items qualify here; File comes before Edit in the bar, so its item wins.
    EXPECT_EQ(bar->ItemForKeyEquivalent(cmdS), save.get());
    EXPECT_EQ(delegate.calls, 1) << "one delegate is told once per search";

    // The delegate's update decides: it disables Save before the search looks.
    delegate.onUpdate = [&] { save->SetEnabled(false); };
    // Save is already disabled when the items are compared, so the search passes on to the Edit
    // menu.
    EXPECT_EQ(bar->ItemForKeyEquivalent(cmdS), save2.get());
    delegate.onUpdate = nullptr;

    // A disabled top-level holder (menus suspended) closes its whole branch.
    editHolder->SetEnabled(false);
    // Save is still disabled from the hook and the other Cmd-S sits in the closed branch, which
    // leaves nothing to find.
    EXPECT_EQ(bar->ItemForKeyEquivalent(cmdS), nullptr);
    EXPECT_EQ(bar->ItemForKeyEquivalent(Key(6, kFlagCommand)), nullptr);
    // With the branch open again, the hidden flag alone keeps Undo from being found.
    editHolder->SetEnabled(true);
    undo->SetHidden(true);
    EXPECT_EQ(bar->ItemForKeyEquivalent(Key(6, kFlagCommand)), nullptr);
    // The second Cmd-S is reachable again, so it is the event type, a key-up, that rules it out.
    EXPECT_EQ(bar->ItemForKeyEquivalent(headless::KeyEvent(EventType::KeyUp, 1, kFlagCommand)), nullptr);
}

TEST_F(PlatMenuKeyEquivalents, PopUpRunsThePresentersChoiceAfterTheDelegate)
{
    auto menu = MakeRef<Menu>("popup");
    auto a = MakeRef<MenuItem>("A", 1), b = MakeRef<MenuItem>("B", 2);
    menu->AddItem(a.get());
    menu->AddItem(b.get());
    std::vector<std::string> log;
    b->SetAction([&](MenuItem* item) { log.push_back("chose " + item->Title()); });
    CountingDelegate delegate;
    delegate.onUpdate = [&] { log.push_back("update"); };
    menu->SetDelegate(&delegate);

    menu->PopUp(nullptr, {10, 20}); // no presenter: closes without a choice
    EXPECT_EQ(log, std::vector<std::string>{"update"});

    Point shownAt;
    // The presenter stands in for showing the menu: it gets the menu and the point and returns the
    // chosen item, whose action PopUp then runs.
    SetMenuPopupPresenter([&](Menu& m, Window*, Point p) {
        shownAt = p;
        log.push_back("shown");
        return m.ItemAt(1);
    });
    log.clear();
    menu->PopUp(nullptr, {10, 20});
    // The presenter is set globally and captures locals by reference, so it must be cleared before
    // the test returns.
    SetMenuPopupPresenter(nullptr);
    EXPECT_EQ(log, (std::vector<std::string>{"update", "shown", "chose B"}));
    EXPECT_EQ(shownAt, (Point{10, 20}));
}

} // namespace
