// The split menu over headless file windows hosted by a real MainDialog.

#include "app/mainwindow/main_dialog.h"

#include "core/settings/settings_store.h"
#include "editor/filewindow/file_window.h"
#include "platform/runloop/run_loop.h"
#include "tests/app/shell/shell_sandbox_helper.h"
#include "toolkit/window/menus/menu.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

class MainDialogSplitMenu : public ShellSandbox
{
protected:
    void TearDown() override
    {
        while (platform::RunLoop::Step(false)) {
        }
        ShellSandbox::TearDown();
    }
    // A file window over `frames` of silence (no segment for 0 frames).
    KRFileWindow* Add(MainDialog& window, LSoundTime frames, uint8_t channels,
                      const char* path = "/music/a.wav")
    {
        LCutListAudio sound;
        sound.SetFormat(44100, channels);
        if (frames > 0) {
            LCutListSegment silence;
            silence.id = 65535;
            silence.length = frames;
            sound.SetSingleSegment(silence, 44100, channels);
        }
        auto w = std::make_unique<KRFileWindow>(nullptr, path, &sound);
        KRFileWindow* raw = w.get();
        window.creationFacet.AttachFileWindow(std::move(w));
        return raw;
    }
    // "title" or "title-" when disabled, in menu order.
    static std::vector<std::string> Entries(MainDialog& window)
    {
        platform::Ref<platform::Menu> menu = LCocoaMenuImpl::CreateMenu("Split");
        LMenu holder;
        holder.menu = menu.get();
        window.splitFacet.ShowSplitMenu(&holder);
        return Items(menu.get());
    }
    static std::vector<std::string> Items(platform::Menu* menu)
    {
        std::vector<std::string> out;
        for (int i = 0; i < menu->ItemCount(); ++i) {
            platform::MenuItem* item = menu->ItemAt(i);
            out.push_back(item->Title() + (item->IsEnabled() ? "" : "-") + "@" + std::to_string(item->Tag()));
            if (item->Submenu())
                for (const std::string& sub : Items(item->Submenu()))
                    out.push_back("  " + sub);
        }
        return out;
    }
};

TEST_F(MainDialogSplitMenu, EntriesFollowTheActiveFile)
{
    struct Case
    {
        const char* name;
        LSoundTime frames;
        uint8_t channels;
        LSoundTime cursor;
        bool bookmark;
        std::vector<std::string> entries;
    };
    const Case cases[] = {
        {"stereo with a bookmark, cursor inside",
         1000,
         2,
         500,
         true,
         {"Split at Cursor@2021", "Split Automatically@2052", "Split at Silences@2022",
          "Split at Bookmarks@2023", "Split into Component Channels@2038", "Split into Equal Parts@2050"}},
        {"cursor at the start",
         1000,
         2,
         0,
         true,
         {"Split at Cursor-@2021", "Split Automatically@2052", "Split at Silences@2022",
          "Split at Bookmarks@2023", "Split into Component Channels@2038", "Split into Equal Parts@2050"}},
        {"cursor at the end, mono, no bookmarks",
         1000,
         1,
         1000,
         false,
         {"Split at Cursor-@2021", "Split Automatically@2052", "Split at Silences@2022",
          "Split at Bookmarks-@2023", "Split into Component Channels-@2038", "Split into Equal Parts@2050"}},
        {"no audio: only the cursor rule",
         0,
         2,
         5,
         true,
         {"Split at Cursor@2021", "Split Automatically-@2052", "Split at Silences-@2022",
          "Split at Bookmarks-@2023", "Split into Component Channels-@2038", "Split into Equal Parts-@2050"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MainDialog window;
        KRFileWindow* file = Add(window, c.frames, c.channels);
        KREditDocument& doc = *file->Document();
        doc.cursor = c.cursor;
        doc.bookmarks.clear();
        if (c.bookmark) {
            BookmarkNode b;
            b.name = "b";
            b.position = 10;
            doc.bookmarks.push_back(b);
        }
        EXPECT_EQ(Entries(window), c.entries);
    }
}

TEST_F(MainDialogSplitMenu, NoUsableWindowAddsNothing)
{
    MainDialog empty;
    EXPECT_TRUE(Entries(empty).empty());
    MainDialog closing;
    KRFileWindow* file = Add(closing, 1000, 2);
    file->closing = true;
    EXPECT_TRUE(Entries(closing).empty());
}

// The start screen opens as a record the tests read; its window comes later.
class StartScreenDialog : public MainDialog, private MainDialogStartScreenFrames
{
public:
    StartScreenDialog() { startScreenFacet.SetFrames(this); }
    std::vector<KRViewMDIStartScreen*> framed;

private:
    void CreateStartScreenFrame(KRViewMDIStartScreen* screen) override { framed.push_back(screen); }
};

TEST_F(MainDialogSplitMenu, TheStartScreenOpensOnlyWhenAskedAndNothingIsOpen)
{
    auto featured = [](StartScreenDialog& d) {
        d.startScreenFacet.featuredItems.clear(); // in place of the window's own four
        for (int32_t id : {4060, 4066, 4070, 4080, 4090}) {
            KRFeaturedItem item;
            item.command = id;
            item.value32 = uint32_t(id) * 2;
            d.startScreenFacet.featuredItems.push_back(item);
        }
    };
    auto runs = [] { return ReadSettingInt("UsageStats", "SSRun", 0); };
    {
        StartScreenDialog never;
        never.startScreenFacet.ShowStartScreen();
        EXPECT_EQ(never.startScreenFacet.startScreenView, nullptr) << "never written";
        WriteSettingString(kSettingsCurrentUser, "Settings", "ShowStartScreen", "0");
        never.startScreenFacet.ShowStartScreen();
        EXPECT_EQ(never.startScreenFacet.startScreenView, nullptr) << "\"0\"";
    }
    WriteSettingString(kSettingsCurrentUser, "Settings", "ShowStartScreen", "1");
    {
        StartScreenDialog busy;
        Add(busy, 1000, 2);
        busy.startScreenFacet.ShowStartScreen();
        EXPECT_EQ(busy.startScreenFacet.startScreenView, nullptr) << "a file is open";
    }
    StartScreenDialog d;
    featured(d);
    d.startScreenFacet.ShowStartScreen();
    ASSERT_NE(d.startScreenFacet.startScreenView, nullptr);
    ASSERT_EQ(d.framed.size(), 1u);
    EXPECT_EQ(d.framed[0], d.startScreenFacet.startScreenView.get());
    EXPECT_STREQ(d.startScreenFacet.startScreenView->productName, "Klangor");
    std::vector<int32_t> ids;
    for (const KRFeaturedItem& item : d.startScreenFacet.startScreenView->featured) {
        ids.push_back(item.command);
        EXPECT_EQ(item.value32, uint32_t(item.command) * 2);
    }
    EXPECT_EQ(ids, (std::vector<int32_t>{4070, 4066, 4060})) << "three, the first last";
    EXPECT_EQ(runs(), 1);
    d.startScreenFacet.ShowStartScreen();
    EXPECT_EQ(d.framed.size(), 1u) << "already shown";

    WriteSettingString(kSettingsCurrentUser, "Software", "RefData", "src=web&kw=best+removevocals+tool");
    StartScreenDialog vocals;
    featured(vocals);
    vocals.startScreenFacet.ShowStartScreen();
    ASSERT_NE(vocals.startScreenFacet.startScreenView, nullptr);
    ids.clear();
    for (const KRFeaturedItem& item : vocals.startScreenFacet.startScreenView->featured)
        ids.push_back(item.command);
    EXPECT_EQ(ids, (std::vector<int32_t>{4080, 4070, 4060})) << "4066 skipped";
    EXPECT_EQ(runs(), 2);
}

TEST_F(MainDialogSplitMenu, TheSettingsFirstCharacterDecidesTheStartScreen)
{
    struct Case
    {
        const char* value;
        bool shown;
    } cases[] = {{"0", false}, {"0abc", false}, {"00", false}, {"1", true}, {"x0", true}, {"yes", true}};
    for (const Case& c : cases) {
        WriteSettingString(kSettingsCurrentUser, "Settings", "ShowStartScreen", c.value);
        StartScreenDialog d;
        d.startScreenFacet.ShowStartScreen();
        EXPECT_EQ(d.startScreenFacet.startScreenView != nullptr, c.shown) << '"' << c.value << '"';
    }
}

TEST_F(MainDialogSplitMenu, AStereoActiveFileOffersTheJoinEntryGreyed)
{
    auto join = [](MainDialog& window) {
        platform::Ref<platform::Menu> menu = LCocoaMenuImpl::CreateMenu("Join");
        LMenu holder;
        holder.menu = menu.get();
        window.startScreenFacet.AddJoinMenuItems(&holder);
        return Items(menu.get());
    };
    // The mono files' rows are tried on screen (join_as_left_channel_gui_test).
    MainDialog stereo;
    Add(stereo, 1000, 1, "/music/one.wav");
    Add(stereo, 1000, 2, "/music/stereo.wav");
    EXPECT_EQ(join(stereo),
              (std::vector<std::string>{"Batch Join@2041", "Join mono files to make stereo-@2042"}));
}

} // namespace
