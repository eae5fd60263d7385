// The quick-action suggestions and search results of the main window over
// files opened into a real cache: the location texts and the tab table in
// its three theme variants, the screen-change measure at and just above its
// threshold, the suggestion menus as built (the "Split Here" of the button
// whose menu was shown last, the mix items naming the windows the mix
// command takes), the magnifier's state, the quick menu's command names,
// and a found feature run once, only where its item is enabled.

#include "app/mainwindow/main_dialog.h"

#include "app/mainwindow/documents/tabbed_file_window.h"
#include "app/mainwindow/events/search_result.h"
#include "app/mainwindow/furniture/search_box.h"
#include "audio/storage/cache_ids.h"
#include "core/settings/settings_store.h"
#include "editor/filewindow/file_window.h"
#include "editor/filewindow/quick_actions.h"
#include "editor/filewindow/quick_menu.h"
#include "editor/furniture/toolbar/tabbed_tool_bar_model.h"
#include "image/processing/image_buffer.h"
#include "platform/runloop/run_loop.h"
#include "platform/ui/alert.h"
#include "platform/ui/application.h"
#include "platform/ui/headless/inject.h"
#include "platform/ui/menu.h"
#include "tests/app/shell/shell_sandbox_helper.h"
#include "toolkit/controls/styledtext/app_search_item.h"
#include "toolkit/window/base/window.h"
#include "toolkit/window/menus/menu.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

using Strings = std::vector<std::string>;

// Notes each command the window dispatches, so a test can count dispatches without their effects;
// the real handling in MainDialog runs only while passCommands is set.
class SuggestionDialog : public MainDialog
{
public:
    // The dispatcher's commands are noted; a hook may run meanwhile (a
    // command that pumps the event loop).
    void OnCommand(int command, int extra) override
    {
        // Noted before the hook and before any forwarding, so when a command leads to another one
        // the outer command stands first in the list.
        commands.push_back(command);
        if (duringCommand) {
            // The hook is taken out and the member cleared before the call, because the hook may
            // send an event that lands in OnCommand again. Were it still set, the nested command
            // would call it once more, and so on without end. The explicit nullptr is needed since
            // a moved-from std::function has no guaranteed state.
            auto hook = std::move(duringCommand);
            duringCommand = nullptr;
            hook();
        }
        // With the flag off the command ends here: the test sees that it was sent, but no edit or
        // dialog follows.
        if (passCommands)
            MainDialog::OnCommand(command, extra);
    }
    std::vector<int> commands;
    std::function<void()> duringCommand;
    bool passCommands = false;
};

// A menu as lines: "id title", "-" for a separator, "> title" before a
// submenu's lines and "<" after them.
void Flatten(const platform::Menu& menu, Strings* out)
{
    // Submenus append to the same list, so their lines stand in place between the markers, such as
    // "> Mix to file..", "4651 a.wav", "4653 c.wav", "<". The tag leads the line of an ordinary
    // item, so one string comparison checks both the command id and the title.
    for (int i = 0; i < menu.ItemCount(); ++i) {
        const platform::MenuItem* item = menu.ItemAt(i);
        if (item->IsSeparator()) {
            out->push_back("-");
        } else if (item->Submenu()) {
            out->push_back("> " + item->Title());
            Flatten(*item->Submenu(), out);
            out->push_back("<");
        } else {
            out->push_back(std::to_string(item->Tag()) + " " + item->Title());
        }
    }
}

// Holds one real window over a cache in the sandbox folder. Alerts and popup menus, which would
// wait for a user, are answered at once by presenters installed in SetUp; what a popup showed is
// kept as text for the test to compare.
class MainDialogSuggestions : public ShellSandbox
{
protected:
    void SetUp() override
    {
        // The sandbox is set up first here and taken down last in TearDown, so the window and the
        // cache live entirely inside it.
        ShellSandbox::SetUp();
        platform::headless::SetScreens({1920, 1080}, 1.0);
        // The first button is pressed at once, so a question raised inside OnEvent cannot hold up
        // the test.
        platform::SetAlertPresenter([](platform::Alert& alert) { alert.Respond(platform::kAlertFirstButton); });
        const std::string cache = folder_ + "/cache/sounds";
        ASSERT_EQ(system(("mkdir -p '" + cache + "'").c_str()), 0);
        // Set before the window exists and before a file is opened, so no sound is loaded without
        // a cache folder.
        SetCacheFolder(cache.c_str());
        // The AI noise variant decided off for this user.
        WriteSettingString(kSettingsCurrentUser, "Software", "SVar", "IAVq");
        window_ = std::make_unique<SuggestionDialog>();
        // The window is created around a plain pointer while window_ keeps the ownership, which is
        // why TearDown calls DestroyWindow before it resets the pointer.
        ASSERT_TRUE(LWindow::CreateTopLevelWindow(window_.get(), 900, 700, platform::kStyleTitled, false, nullptr));
        LWindow::Show(window_.get(), true);
        // The presenter captures the fixture, so it has to be removed before the fixture goes; a
        // later popup would otherwise write into a dead object.
        platform::SetMenuPopupPresenter([this](platform::Menu& menu, platform::Window*, platform::Point) -> platform::MenuItem* {
            shown_.clear();
            // The menu is copied as text while it is up, so a test can read its lines after the
            // popup has returned.
            Flatten(menu, &shown_);
            ++popups_;
            // Zero means that the user dismisses the menu, which is the default.
            if (choose_ == 0)
                return nullptr;
            // Only the top level is searched. An id that stands in a submenu, or one the menu
            // lacks, ends in the null result below and so counts as a dismissed menu.
            for (int i = 0; i < menu.ItemCount(); ++i)
                if (menu.ItemAt(i)->Tag() == choose_)
                    return menu.ItemAt(i);
            return nullptr;
        });
    }
    void TearDown() override
    {
        platform::SetMenuPopupPresenter(nullptr);
        // GoogleTest runs TearDown even when an ASSERT in SetUp has failed, for instance because
        // the folder could not be made, so the window may never have been created.
        if (window_) {
            window_->DestroyWindow();
            window_.reset();
        }
        // Work that the closing window left on the run loop is done now, while the cache folder
        // and the alert presenter are still in place.
        Pump();
        SetCacheFolder("");
        platform::SetAlertPresenter(nullptr);
        ShellSandbox::TearDown();
    }
    // Steps until a step returns false, so that posted work is finished before a test looks at the
    // results.
    static void Pump()
    {
        while (platform::RunLoop::Step(false)) {
        }
    }
    // Makes a 440 Hz mono file and opens it. At 8000 frames a second the length in frames is
    // seconds x 8000, so 2.0 gives 16000. The returned pointer is borrowed: the window's container
    // owns the file window.
    KRFileWindow* Open(const char* name, double seconds)
    {
        const std::string path = folder_ + "/" + name;
        const std::string command =
            "sox -n -r 8000 -c 1 -b 16 '" + path + "' synth " + std::to_string(seconds) + " sine 440 2>/dev/null";
        // EXPECT and not ASSERT, because ASSERT returns without a value and does not compile in a
        // function that has a result. Callers therefore check the returned pointer themselves.
        EXPECT_EQ(system(command.c_str()), 0) << "sox is missing";
        EXPECT_TRUE(window_->filesFacet.OpenFile(path.c_str()));
        Pump();
        return window_->Documents().GetActiveFileWindow();
    }
    // Builds the menu for an event code without popping it up, so popups_ and shown_ stay as they
    // are. An empty list means that the code has no suggestion menu.
    Strings Menu(int32_t code)
    {
        platform::Ref<platform::Menu> menu = LCocoaMenuImpl::CreateMenu("");
        LMenu holder;
        // The holder gets a plain pointer, so the Ref above has to live until the menu is built
        // and flattened.
        holder.menu = menu.get();
        holder.window = window_.get();
        Strings lines;
        if (window_->eventsFacet.BuildSuggestionMenu(code, &holder))
            Flatten(*menu, &lines);
        return lines;
    }

    std::unique_ptr<SuggestionDialog> window_;
    // The lines of the menu popped up last; each popup replaces them.
    Strings shown_;
    int popups_ = 0;
    // The command id the next popups answer with, or 0 to dismiss them.
    int choose_ = 0;
};

// A four-byte-pixel picture of w x h filled with one byte value.
std::unique_ptr<LImageBuffer> Picture(int w, int h, uint8_t value)
{
    auto image = std::make_unique<LImageBuffer>();
    EXPECT_TRUE(image->Create(LImageFormat::Make(kPixelFormatBGRA32, w, h)));
    uint8_t* p = image->GetPixels();
    // Filled row by row, since rowStride may be larger than w x 4 and the padding between rows is
    // not part of the picture. The value goes into the alpha byte too.
    for (int y = 0; y < h; ++y)
        std::memset(p + uint64_t(y) * image->format.rowStride, value, size_t(w) * 4);
    return image;
}

} // namespace

// The first word ends at white space, and blanks with an optional dash after it are dropped. Later
// dashes stay, so "Menu - Effects - Basic Effects" keeps "Effects - Basic Effects". A line feed or
// carriage return ends the rest, and a location of one word leaves it empty.
TEST(SearchResultPlace, LocationTextsSplitIntoTheirFirstWordAndTheRest)
{
    struct Case
    {
        const char* location;
        const char* first;
        const char* rest;
    };
    const Case cases[] = {
        {"Toolbar - Home", "Toolbar", "Home"},
        {"Menu - Effects - Basic Effects", "Menu", "Effects - Basic Effects"},
        {"Toolbar   Record", "Toolbar", "Record"},
        {"Menu - Edit\nsecond line", "Menu", "Edit"},
        {"Menu\t- Tools\rmore", "Menu", "Tools"},
        {"Toolbar", "Toolbar", ""},
        {"", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.location);
        std::string first, rest;
        SplitSearchLocation(c.location, &first, &rest);
        EXPECT_EQ(first, c.first);
        EXPECT_EQ(rest, c.rest);
    }
    std::string first, rest;
    const std::string longRest = "Menu - " + std::string(400, 'x');
    SplitSearchLocation(longRest.c_str(), &first, &rest);
    // The rest is cut at 259 characters: of the 400 written here, 141 are dropped.
    EXPECT_EQ(rest.size(), 259u);
}

// The flags are the FFT theme, the record theme and the presence of a tool bar, in that order. The
// numbers are indexes into the tool bar's tabs: "Record" is 6 in the first variant, 2 in the
// second and 5 in neither, and a later test finds it at index 5 of the built bar.
TEST(SearchResultPlace, TabNumbersFollowTheThemeVariant)
{
    struct Case
    {
        const char* name;
        int fft, record, neither;
    };
    // Names are compared with their case, so "record" is as unknown as "Nowhere". Both give 0, the
    // number that an empty name gets too.
    const Case cases[] = {
        {"Home", 1, 1, 1},    {"Analysis", 2, 8, 8}, {"Edit", 3, 3, 2},   {"Levels", 4, 4, 3},
        {"Effects", 5, 5, 4}, {"Record", 6, 2, 5},   {"Tools", 7, 6, 6},  {"Voice", 8, 7, 7},
        {"Help", 9, 9, 9},    {"Suite", 10, 10, 10}, {"Favorites", 11, 11, 11},
        {"Nowhere", 0, 0, 0}, {"record", 0, 0, 0},   {"", 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(SearchResultTab(c.name, true, false, true), c.fft);
        EXPECT_EQ(SearchResultTab(c.name, true, true, true), c.fft) << "the FFT theme comes first";
        EXPECT_EQ(SearchResultTab(c.name, false, true, true), c.record);
        EXPECT_EQ(SearchResultTab(c.name, false, false, true), c.neither);
    }
    // The same name gives 11 above; only the last flag differs.
    EXPECT_EQ(SearchResultTab("Favorites", false, false, false), 0) << "only with a tool bar";
}

TEST(SearchResultPlace, TheScreenCountsAsChangedOnlyAboveAMeanOfTwenty)
{
    struct Case
    {
        int w, h;
        uint8_t value;
        bool changed;
    };
    // Against a black 4 x 3 picture: every colour byte 20 apart is a mean of
    // exactly 20.0; 21 is above it.
    const Case cases[] = {
        {4, 3, 0, false}, {4, 3, 20, false}, {4, 3, 21, true}, {4, 3, 255, true},
        {3, 4, 255, false}, // another size: no comparison
    };
    // The picture taken first is the first argument below, the present one the second.
    auto black = Picture(4, 3, 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h) + " " + std::to_string(c.value));
        auto now = Picture(c.w, c.h, c.value);
        EXPECT_EQ(ScreenChangedSince(*black, *now), c.changed);
    }
    // One pixel 255 apart in all three colours of twelve: 255 x 3 / 36 = 21.25.
    auto one = Picture(4, 3, 0);
    // Three bytes only, so the alpha byte of that pixel stays 0 and the sum of 765 comes from the
    // colours alone.
    std::memset(one->GetPixels(), 255, 3);
    EXPECT_TRUE(ScreenChangedSince(*black, *one));
    // The fourth byte (alpha) does not count.
    auto alpha = Picture(4, 3, 0);
    // Walks the twelve pixels as row i / 4 and column i % 4, and the 3 picks the fourth byte of
    // the pixel. For i = 7 this is row 1, column 3, at rowStride + 15.
    for (int i = 0; i < 12; ++i)
        alpha->GetPixels()[uint64_t(i / 4) * alpha->format.rowStride + uint64_t(i % 4) * 4 + 3] = 255;
    // Were alpha counted as a fourth channel, the mean would be 255 x 12 / 48 = 63.75, far above
    // the threshold.
    EXPECT_FALSE(ScreenChangedSince(*black, *alpha));
    // An image that was never created cannot be compared, which counts as unchanged, just as a
    // different size does.
    LImageBuffer empty;
    EXPECT_FALSE(ScreenChangedSince(empty, *black));
}

// The lists are compared whole, so a changed id, title, separator or order fails here.
TEST_F(MainDialogSuggestions, TheSuggestionMenusHoldTheirItemsInOrder)
{
    ASSERT_NE(Open("one.wav", 1.0), nullptr);
    EXPECT_EQ(Menu(829), (Strings{"4063 Auto Reduce Reverb", "4061 Reduce Reverb", "4064 Ignore Dereverb", "-",
                                  "4444 Disable Auto Dereverb"}));
    EXPECT_EQ(Menu(833), (Strings{"4447 Automatically remove noise", "4046 Noise Removal Wizard...",
                                  "4024 Noise Reduction (Auto Spectral Subtraction)", "4445 Ignore noise", "-",
                                  "4446 Disable auto noise detector"}));
    EXPECT_EQ(Menu(835), (Strings{"7025 Transcript Edit", "4448 Ignore Transcript Edit", "-",
                                  "4449 Disable Transcript Edit"}));
    EXPECT_EQ(Menu(911),
              (Strings{"4610 Audio Enhancer", "4616 Ignore Suggestion", "-", "4615 Disable Suggestion"}));
    // A single file: no "Mix to file.." submenu.
    EXPECT_EQ(Menu(907), (Strings{"4650 Join files end-to-end", "-", "4701 Ignore Multiple Files Button",
                                  "4702 Ignore All Multiple Files Button", "-", "4703 Disable Multiple Files Button"}));
    // The submenu is filled from the split menu, whose rows are not fixed here. Only the six
    // leading lines and the closing marker are compared.
    const Strings split = Menu(836);
    // Six leading lines and the "<" make seven. It has to be an ASSERT, because begin() + 6 would
    // run past the end of a shorter list.
    ASSERT_GE(split.size(), 7u);
    EXPECT_EQ(Strings(split.begin(), split.begin() + 6),
              (Strings{"2082 Split Here", "2080 Ignore Split", "-", "2081 Disable auto split detection", "-",
                       "> More Split Options"}));
    EXPECT_EQ(split.back(), "<");
    EXPECT_GT(split.size(), 7u) << "the split menu fills the submenu";
    // Having no menu does not mean being ignored: 830 is among the handled codes in the last test
    // of these suggestions.
    EXPECT_TRUE(Menu(830).empty()) << "a click code has no menu";
}

TEST_F(MainDialogSuggestions, MixItemsNameTheWindowsTheMixCommandTakes)
{
    ASSERT_NE(Open("a.wav", 1.0), nullptr);
    ASSERT_NE(Open("b.wav", 1.0), nullptr);
    ASSERT_NE(Open("c.wav", 1.0), nullptr);
    ASSERT_NE(window_->creationFacet.activeContainer, nullptr);
    // The item numbers below are positions in this one container, so the three files must not have
    // been spread over several.
    ASSERT_EQ(window_->creationFacet.activeContainer->windows.size(), 3u) << "one container holds them";
    // b active: a and c are offered, each under the number the mix command counts it by.
    KRFileWindow* b = window_->creationFacet.activeContainer->windows[1].get();
    // The active window is the one the others are mixed into, so it is left out of the offer.
    window_->creationFacet.ActivateFileWindow(b);
    ASSERT_EQ(window_->Documents().GetActiveFileWindow(), b);
    const Strings menu = Menu(907);
    // The id is 4650 plus the position counted from one: a is 4651, b would be 4652, c is 4653.
    // The gap has to stay. If the ids closed up, choosing "c.wav" would send the number that
    // stands for b.
    EXPECT_EQ(menu, (Strings{"4650 Join files end-to-end", "> Mix to file..", "4651 a.wav", "4653 c.wav", "<", "-",
                             "4701 Ignore Multiple Files Button", "4702 Ignore All Multiple Files Button", "-",
                             "4703 Disable Multiple Files Button"}));
}

TEST_F(MainDialogSuggestions, SplitHereSplitsWhereTheButtonWhoseMenuShowedLastSits)
{
    KRFileWindow* w = Open("long.wav", 2.0);
    ASSERT_NE(w, nullptr);
    // 2 seconds x 8000 frames; the anchors below are frames on the same scale, so 4000 lies half a
    // second in.
    ASSERT_EQ(w->Length(), 16000);
    // The events carry the buttons' addresses as integers, so both have to live until the end of
    // the test.
    QuickActionButton first, second;
    first.anchor = 4000;
    second.anchor = 12000;
    window_->OnEvent(836, int64_t(intptr_t(&first)), 0);
    EXPECT_EQ(popups_, 1);
    // The menu was dismissed, as choose_ is still 0, and yet the position is stored: showing the
    // menu is what sets it, not choosing from it.
    EXPECT_EQ(window_->clipboardFacet.storedSplitPosition, 4000);
    window_->OnEvent(836, int64_t(intptr_t(&second)), 0);
    EXPECT_EQ(window_->clipboardFacet.storedSplitPosition, 12000);
    EXPECT_EQ(shown_.front(), "2082 Split Here");
    // Neither 836 nor 837 may follow a null button. The popup count stays at 2 from the two calls
    // above.
    window_->OnEvent(836, 0, 0);
    window_->OnEvent(837, 0, 0);
    EXPECT_EQ(popups_, 2) << "no button, no menu";

    // "Split Here" chosen in the last menu: the file ends at its button.
    window_->passCommands = true;
    // From here the command is also forwarded to MainDialog, so the file is really split and not
    // merely asked to be.
    choose_ = 2082;
    window_->OnEvent(836, int64_t(intptr_t(&second)), 0);
    // The chosen command and the opening of the new file may leave work on the run loop, so it is
    // emptied before the results are checked.
    Pump();
    EXPECT_EQ(std::count(window_->commands.begin(), window_->commands.end(), 2082), 1);
    // The split at frame 12000 leaves 12000 of the 16000 frames here; the other 4000 are in the
    // second file counted below.
    EXPECT_EQ(w->Length(), 12000);
    EXPECT_EQ(window_->creationFacet.GetOpenFileCount(), 2) << "the rest went to a new file";
}

TEST_F(MainDialogSuggestions, TheMagnifierShowsAudioOnlyOverAFileWithSound)
{
    // No file: nothing to magnify.
    window_->eventsFacet.magnifier.idle = false;
    // 844 asks for the magnifier and 845 ends it. The flag was set to false before, so finding it
    // true shows that the handler itself put the magnifier to rest.
    window_->OnEvent(844, 0, 0);
    EXPECT_TRUE(window_->eventsFacet.magnifier.idle);
    ASSERT_NE(Open("one.wav", 1.0), nullptr);
    struct Case
    {
        const char* setting;
        int32_t code;
        bool before, after;
    };
    // An empty setting counts as on, while "0" and also "0x" count as off, and then neither code
    // touches the state. In each row the starting value is the opposite of what the code sets when
    // the setting is on, so an unchanged flag proves that nothing was done.
    const Case cases[] = {
        {"", 844, true, false},  {"1", 844, true, false}, {"", 845, false, true},
        {"0", 844, true, true},  {"0", 845, false, false}, {"0x", 845, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.setting) + " " + std::to_string(c.code));
        // Written just before the event, so the handler has to read the setting each time and not
        // once at the start.
        WriteSettingString(kSettingsCurrentUser, "Settings", "ShowMagnifyWin", c.setting);
        window_->eventsFacet.magnifier.idle = c.before;
        window_->OnEvent(c.code, 0, 0);
        EXPECT_EQ(window_->eventsFacet.magnifier.idle, c.after);
    }
    // An emptied file has no segment left: still nothing to magnify.
    WriteSettingString(kSettingsCurrentUser, "Settings", "ShowMagnifyWin", "");
    // The window and its document stay open with no sound in them, so an active file alone is not
    // enough for the magnifier.
    window_->Documents().GetActiveFileWindow()->Document()->sound.Clear();
    window_->eventsFacet.magnifier.idle = false;
    window_->OnEvent(844, 0, 0);
    EXPECT_TRUE(window_->eventsFacet.magnifier.idle);
}

TEST_F(MainDialogSuggestions, LowDiskSpaceWhileLoadingShowsItsNotice)
{
    window_->OnEvent(800, 0, 0);
    // Matched as a part of the text, so the notice may say more around this sentence.
    EXPECT_NE(window_->dispatchFacet.lastMessageBarText.find("You are running out of disk space."),
              std::string::npos);
    EXPECT_EQ(window_->notificationsFacet.messageBarKind, 14);
}

TEST_F(MainDialogSuggestions, TheQuickMenuNamesRecentAndChosenCommandsFromTheTable)
{
    // The names come from this table by way of the installed source, so both are set up before the
    // quick menu is asked for a command.
    window_->creationFacet.commandTable = BuildCommandTable(window_->creationFacet.voicePresets, CommandTableOptions());
    window_->eventsFacet.InstallQuickMenuCommandSource();
    const KRContextMenuItem* echo = FindCommandRow(window_->creationFacet.commandTable, 4003);
    ASSERT_NE(echo, nullptr);
    WriteSettingInt("ContextMenu", "RecentEffect0", 4003);
    // The setting holds just the id; the name is looked up in the table. It is read at each call,
    // which is why the second write below changes the answer at once.
    QuickMenuCommand recent = RecentEffect(0);
    EXPECT_EQ(recent.id, 4003);
    // Compared with the table's own row and not with a literal, so a reworded command does not
    // break the test.
    EXPECT_STREQ(recent.name, echo->name);
    // An id outside the table names nothing.
    WriteSettingInt("ContextMenu", "RecentEffect0", 123456);
    EXPECT_EQ(RecentEffect(0).id, 0);

    // The chosen selection commands show in the selection menu.
    KRContextMenuItem chosen[1];
    chosen[0] = *echo;
    // The selection menu takes a plain array and its length. The array is local to this test, so
    // the list is emptied again at the end.
    SetSelectionMenuCommands(chosen, 1);
    QuickMenu menu;
    BuildSelectionMenu(&menu, false);
    bool listed = false;
    // The items form a linked list in which kind carries the command id. Id and text have to match
    // on the same item, so two half matches do not count.
    for (const QuickMenuItem* i = menu.subitems.first.get(); i; i = i->next.get())
        listed = listed || (i->kind == 4003 && std::string(i->text) == echo->name);
    EXPECT_TRUE(listed);
    // The chosen commands are held outside the fixture, so TearDown does not reset them; left in
    // place they would show up in later tests.
    SetSelectionMenuCommands(nullptr, 0);
}

TEST_F(MainDialogSuggestions, AMenuResultNamesItsPlaceAndRunsOnlyAnEnabledItem)
{
    platform::Ref<platform::Menu> bar = LCocoaMenuImpl::CreateMenu("MainMenu");
    LCocoaMenuImpl::AddItem(bar.get(), 4003, "Echo...");
    // The main menu is shared by the whole process. It is unset at the end of the test, before the
    // local reference to the bar goes.
    SetMainMenu(bar.get());
    struct Case
    {
        bool enabled;
        std::vector<int> commands;
    };
    // Both cases expect the same notice about the place; only the command depends on the item
    // being enabled.
    const Case cases[] = {{false, {}}, {true, {4003}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.enabled);
        LCocoaMenuImpl::EnableItem(bar.get(), 4003, c.enabled);
        window_->commands.clear();
        // Without this older text the second case could pass on the notice that the first case
        // left behind, since both expect the same words.
        window_->frameFacet.ShowMessageBarNotice("an older notice", nullptr, 0, 5);
        // Made anew for each event and handed over as a plain address; the test does not touch it
        // again after the call.
        auto* item = new AppSearchItem(4003, "Echo", "Add echo", "Menu - Effects - Delay", -1);
        window_->OnEvent(902, int64_t(intptr_t(item)), 0);
        // The dashes of the location become arrows: "Menu - Effects - Delay" is shown as "Menu >
        // Effects > Delay".
        EXPECT_EQ(window_->dispatchFacet.lastMessageBarText, "\"Echo\" is in Menu > Effects > Delay");
        // The run loop is not stepped in between, so the command has to be sent from inside
        // OnEvent.
        EXPECT_EQ(window_->commands, c.commands);
    }
    SetMainMenu(nullptr);
}

TEST_F(MainDialogSuggestions, AToolbarResultShowsItsTabAndRunsOnceWhileASecondArrives)
{
    window_->refreshFacet.BuildTabbedToolBar();
    ASSERT_NE(window_->refreshFacet.toolBarModel, nullptr);
    LTabbedToolBarModel& bar = *window_->refreshFacet.toolBarModel;
    int recordTab = -1;
    for (size_t i = 0; i < bar.tabs.size(); ++i)
        if (bar.tabs[i].name == "Record")
            recordTab = int(i);
    // This is the "neither" number of the table test above, so a result's tab name and the built
    // bar agree on the index.
    ASSERT_EQ(recordTab, 5) << "no theme variant";
    int32_t command = 0;
    // Takes the first button that FindButton itself returns for its command. With a command that
    // also sits on an earlier tab, the lookup would give another button, and disabling it or
    // checking its callout would say nothing about this one.
    for (const LTabbedToolBarButton& b : bar.tabs[size_t(recordTab)].buttons)
        if (b.command > 0 && b.command < 0x8000 && bar.FindButton(b.command) == &b) {
            command = b.command;
            break;
        }
    ASSERT_NE(command, 0);
    // Starts on another tab, so finding the Record tab current later shows that the result
    // switched to it.
    bar.SelectTab(1);
    int nested = 0;
    // Runs from inside the first result's command, so the second result arrives while the first is
    // still being handled.
    window_->duringCommand = [&] {
        // The command pumps the loop and the search posts again.
        auto* again = new AppSearchItem(command, "Again", "", "Toolbar - Record", -1);
        window_->OnEvent(902, int64_t(intptr_t(again)), 0);
        ++nested;
    };
    auto* item = new AppSearchItem(command, "Found", "Here it is", "Toolbar - Record", -1);
    window_->OnEvent(902, int64_t(intptr_t(item)), 0);
    // Proves that the hook was really called; without it the single run checked next would mean
    // nothing.
    EXPECT_EQ(nested, 1);
    auto runs = [&] { return std::count(window_->commands.begin(), window_->commands.end(), command); };
    // The nested result was dropped and not put off: the next result brings the count to 2, where
    // a queued one would have made it 3.
    EXPECT_EQ(runs(), 1) << "the second result waited for none";
    EXPECT_EQ(bar.currentTab, recordTab);
    ASSERT_FALSE(window_->frameFacet.toolbarCallouts.empty());
    // The callout pairs the command with the result's description, which is the third argument of
    // the item.
    EXPECT_EQ(window_->frameFacet.toolbarCallouts.back(), (std::pair<int, std::string>{command, "Here it is"}));
    // The guard is down again: the next result runs.
    item = new AppSearchItem(command, "Found", "Here it is", "Toolbar - Record", -1);
    window_->OnEvent(902, int64_t(intptr_t(item)), 0);
    EXPECT_EQ(runs(), 2);

    // A disabled button shows its place but does not run.
    bar.FindButton(command)->disabledByWindow = true;
    item = new AppSearchItem(command, "Found", "Here it is", "Toolbar - Record", -1);
    window_->OnEvent(902, int64_t(intptr_t(item)), 0);
    EXPECT_EQ(runs(), 2);
    // Enabled again, so the case below differs from the first result only in its tab name.
    bar.FindButton(command)->disabledByWindow = false;
    // An unknown tab selects tab 0 and still runs the command.
    item = new AppSearchItem(command, "Found", "", "Toolbar - Elsewhere", -1);
    window_->OnEvent(902, int64_t(intptr_t(item)), 0);
    // SearchResultTab gives 0 for a name it does not know, and that number is used as it is.
    EXPECT_EQ(bar.currentTab, 0);
    EXPECT_EQ(runs(), 3);
}

// A 902 without a result is a dismissed search: the box rests, showing
// "Search", and no dialog opens.
TEST_F(MainDialogSuggestions, ADismissedSearchResetsTheBox)
{
    // The field may be filled already, depending on what the window has built so far; the test
    // needs some box to act on.
    if (!window_->pasteCommandsFacet.searchField)
        window_->pasteCommandsFacet.searchField = std::make_unique<KRSearchBox>();
    auto* box = static_cast<KRSearchBox*>(window_->pasteCommandsFacet.searchField.get());
    box->window = window_.get();
    box->editing = true;
    // Text and editing flag are what a search under way leaves in the box; both have to be reset
    // by the event.
    box->SetText("reverb");
    window_->OnEvent(902, 0, 0);
    EXPECT_FALSE(box->editing);
    EXPECT_EQ(box->Text(), "Search");
    EXPECT_EQ(platform::Application::Shared().ModalWindow(), nullptr);
}

TEST_F(MainDialogSuggestions, WithoutAReadableScreenTheCheckOnlyRedraws)
{
    // Headless: no screen to capture, so no snapshot and the search goes on.
    if (!window_->pasteCommandsFacet.searchField)
        window_->pasteCommandsFacet.searchField = std::make_unique<KRSearchBox>();
    window_->pasteCommandsFacet.searchField->editing = true;
    // With editing set a search is under way, the state in which a snapshot would be taken.
    window_->OnEvent(903, 0, 0);
    EXPECT_EQ(window_->eventsFacet.searchSnapshot, nullptr);
    EXPECT_TRUE(window_->pasteCommandsFacet.searchField->editing);
    // A snapshot from before meets a capture that fails: nothing ends.
    window_->eventsFacet.searchSnapshot = Picture(4, 3, 0);
    window_->OnEvent(903, 0, 0);
    EXPECT_TRUE(window_->pasteCommandsFacet.searchField->editing);
    // The older picture is kept after the failed capture, so a later capture can still be compared
    // with it.
    EXPECT_NE(window_->eventsFacet.searchSnapshot, nullptr);
    // A search that ended drops its snapshot.
    window_->pasteCommandsFacet.searchField->editing = false;
    window_->OnEvent(903, 0, 0);
    EXPECT_EQ(window_->eventsFacet.searchSnapshot, nullptr);
}

TEST_F(MainDialogSuggestions, TheExportButtonsMenuHoldsTheSaveAndExportChoices)
{
    KRFileWindow* w = Open("one.wav", 1.0);
    ASSERT_NE(w, nullptr);
    // Rows as "id title", a disabled one marked " (off)".
    auto rows = [&] {
        platform::Ref<platform::Menu> menu = LCocoaMenuImpl::CreateMenu("");
        LMenu holder;
        holder.menu = menu.get();
        holder.window = window_.get();
        Strings lines;
        if (!window_->eventsFacet.BuildSuggestionMenu(848, &holder))
            return lines;
        for (int i = 0; i < menu->ItemCount(); ++i) {
            const platform::MenuItem* item = menu->ItemAt(i);
            lines.push_back(item->IsSeparator() ? "-"
                                                : std::to_string(item->Tag()) + " " + item->Title() +
                                                      (item->IsEnabled() ? "" : " (off)"));
        }
        return lines;
    };
    // The rows that stay the same whether or not the file was changed; the first row is put before
    // them below.
    const Strings rest = {"1005 Save File As...",
                          "1006 Save All Files",
                          "-",
                          "1013 Save Project",
                          "1014 Save Project As...",
                          "-",
                          "7012 Create Ringtone...",
                          "-",
                          "1030 Export to Video",
                          "1032 Export to Image",
                          "-",
                          "1025 Upload File to Cloud Service...",
                          "-",
                          "1008 Burn to Audio CD...",
                          "1009 Burn to Data CD...",
                          "-",
                          "1010 Send File...",
                          "-",
                          "4618 Ignore Suggestion",
                          "4617 Disable Suggestion"};
    // A file as it was opened has nothing to save yet.
    Strings expected = {"1004 Save File (off)"}; // the mnemonic marks go
    expected.insert(expected.end(), rest.begin(), rest.end());
    EXPECT_EQ(rows(), expected);
    // Set by hand without an edit: the flag alone decides whether "Save File" is enabled, and no
    // other row may change with it.
    w->Document()->modified = 1;
    expected[0] = "1004 Save File";
    EXPECT_EQ(rows(), expected);

    // The button's options show it at the mouse; the row chosen reaches the
    // dispatcher once.
    choose_ = 4618;
    // No button is passed here, unlike 836, for which a null button means no menu at all.
    window_->OnEvent(848, 0, 0);
    EXPECT_EQ(popups_, 1);
    Pump();
    EXPECT_EQ(std::count(window_->commands.begin(), window_->commands.end(), 4618), 1);
    EXPECT_TRUE(MainDialogEventsFacet::HandlesEvent(848));
}

TEST(SuggestionCodes, EveryCodeTheWindowsPostReachesAHandler)
{
    // The codes of the file windows' quick actions, the tool windows'
    // notices and forwards (909: Navigate Speech's redraw), and the search
    // box; the rest of 800-849 and 900-911 stay inert.
    const int32_t handled[] = {800, 810, 814, 815, 820, 821, 822, 825, 827, 828, 829, 830,
                               832, 833, 834, 835, 836, 837, 844, 845, 846, 847, 848, 849,
                               902, 903, 905, 906, 907, 908, 909, 910, 911};
    // Both directions are checked: a listed code without a handler fails, and so does an unlisted
    // one, such as 801, that gains one. The codes from 850 to 899 are passed over, so nothing is
    // claimed about them.
    for (int32_t code = 800; code <= 911; ++code) {
        if (code > 849 && code < 900)
            continue;
        SCOPED_TRACE(code);
        const bool listed = std::find(std::begin(handled), std::end(handled), code) != std::end(handled);
        EXPECT_EQ(MainDialogEventsFacet::HandlesEvent(code), listed);
    }
}
