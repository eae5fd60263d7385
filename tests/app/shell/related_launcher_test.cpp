// The related-programs launcher run headless over a host window: its tabs
// follow the installed programs, its lists the selected tab, the search goes
// to the site search, Return never closes it, a tile's button runs the
// program found through a desktop entry, and closing stores the tab and the
// time it was open.

#include "app/delegate/related_programs.h"
#include "app/shell/promotion.h"
#include "app/shell/related_launcher.h"

#include "app/shell/shell_sandbox_helper.h"
#include "core/settings/settings_store.h"
#include "platform/runloop/run_loop.h"
#include "platform/ui/alert.h"
#include "platform/ui/headless/inject.h"
#include "platform/ui/menu.h"
#include "promo/launcher/launcher_controls.h"
#include "promo/launcher/launcher_dialog.h"
#include "tests/editor/files/raw_dialog_test_helper.h"
#include "toolkit/controls/text_input.h"
#include "toolkit/controls/value_controls.h"
#include "toolkit/paint/host/paint_control.h"
#include "toolkit/window/base/command_routing.h"
#include "toolkit/window/dialogs/tab_view.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <fstream>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace {

class RelatedLauncher : public ShellSandbox
{
protected:
    void SetUp() override
    {
        ShellSandbox::SetUp();
        platform::headless::SetScreens({1920, 1080}, 1.0);
        mkdir((folder_ + "/data").c_str(), 0700);
        mkdir((folder_ + "/data/applications").c_str(), 0700);
        mkdir((folder_ + "/sys").c_str(), 0700);
        mkdir((folder_ + "/sys/applications").c_str(), 0700);
        setenv("XDG_DATA_DIRS", (folder_ + "/sys").c_str(), 1);
        WriteSettingString(kSettingsCurrentUser, "Servers", "WebSite", "www.example.test");
        WriteSettingString(kSettingsCurrentUser, "Servers", "SecondWebSite", "second.example.test");
        WriteSettingString(kSettingsCurrentUser, "Servers", "SearchSite", "search.example.test");
        platform::SetAlertPresenter([this](platform::Alert& alert) {
            alerts_.push_back(alert.informativeText);
            alert.Respond(platform::kAlertFirstButton);
        });
        ASSERT_TRUE(LWindow::CreateTopLevelWindow(&host_, 1200, 800, platform::kStyleTitled, false, nullptr));
        host_.isOpen = true;
        InstallRelatedProgramsLauncher();
    }
    void TearDown() override
    {
        SetRelatedProgramsLauncher(nullptr);
        if (host_.IsAlive())
            host_.DestroyWindow();
        platform::SetAlertPresenter(nullptr);
        while (platform::RunLoop::PendingPosts() > 0)
            platform::RunLoop::Step(false);
        unsetenv("XDG_DATA_DIRS");
        ShellSandbox::TearDown();
    }
    // A user entry for the program key whose program touches the marker.
    void Install(const char* key, const std::string& marker)
    {
        std::ofstream(folder_ + "/data/applications/" + GetRelatedProgramAppName(key) + ".desktop")
            << "[Desktop Entry]\nType=Application\nName=Stand-in\nExec=touch \"" << marker << "\"\n";
    }
    // Runs the launcher through the seam, the script once it shows, then closes it.
    void Run(std::function<void(SuiteLauncherDialog&)> script, bool withOwner = true)
    {
        ran_ = false;
        rawdialogs::Respond<SuiteLauncherDialog>([this, script](SuiteLauncherDialog& d) {
            script(d);
            ran_ = true;
            d.OnCommand(kCmdCancel, 0);
        });
        RunRelatedProgramsLauncher(withOwner ? &host_ : nullptr);
        EXPECT_TRUE(ran_);
    }
    static int TabIndex(const std::vector<std::string>& titles, const char* title)
    {
        auto it = std::find(titles.begin(), titles.end(), title);
        return it == titles.end() ? -1 : int(it - titles.begin());
    }
    std::string Value(const char* section, const char* name)
    {
        char out[260];
        ReadSettingString(kSettingsCurrentUser, section, name, "<none>", out);
        return out;
    }
    static bool AppearsWithin(const std::string& path, int ms)
    {
        struct stat st;
        for (int i = 0; i < ms / 10; ++i) {
            if (stat(path.c_str(), &st) == 0)
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return false;
    }

    LLayoutWindow host_;
    std::vector<std::string> alerts_;
    bool ran_ = false;
};

TEST_F(RelatedLauncher, DictationTabOnlyWhileItsProgramIsInstalled)
{
    std::vector<std::string> without, with;
    std::string selected;
    Run([&](SuiteLauncherDialog& d) {
        without = d.TabTitles();
        selected = d.SelectedCategory();
    });
    EXPECT_EQ(selected, "Audio");
    EXPECT_EQ(TabIndex(without, "Dictation"), -1);
    ASSERT_GE(TabIndex(without, "Popular"), 0);

    Install("dictation", folder_ + "/unused");
    Run([&](SuiteLauncherDialog& d) { with = d.TabTitles(); });
    ASSERT_EQ(with.size(), without.size() + 1);
    // At its place in the task table: between the tabs around it there.
    const int at = TabIndex(with, "Dictation");
    ASSERT_GT(at, 0);
    std::vector<std::string> rest = with;
    rest.erase(rest.begin() + at);
    EXPECT_EQ(rest, without);
}

TEST_F(RelatedLauncher, ListsFollowTheTabAndTheOwnProgramSetting)
{
    struct Case
    {
        const char* tab;
        bool withOwner; // the main window exists: own program not listed
        size_t featured;
        bool ownTile;
    } cases[] = {
        {"Popular", true, 3, false},
        {"Popular", false, 3, true},
        {"Utilities", true, 3, false},
        {"Video", true, 3, false},
    };
    for (const Case& c : cases) {
        size_t featured = 0, distinct = 0;
        bool ownTile = false, ownFeatured = false;
        std::string category;
        Run(
            [&](SuiteLauncherDialog& d) {
                const std::vector<std::string> titles = d.TabTitles();
                LTabView::SelectTab(d.view.get(), kLauncherTabsId, TabIndex(titles, c.tab));
                platform::RunLoop::Step(false);
                category = d.SelectedCategory();
                std::set<const RelatedTaskInfo*> seen;
                for (auto& p : d.featured.programs)
                    for (auto& t : p->tasks) {
                        ++featured;
                        seen.insert(t->task);
                        ownFeatured |= strcmp(p->program->key, "Klangor") == 0;
                    }
                distinct = seen.size();
                for (auto& p : d.tiles.programs)
                    ownTile |= strcmp(p->program->key, "Klangor") == 0;
            },
            c.withOwner);
        EXPECT_EQ(category, c.tab);
        EXPECT_EQ(featured, c.featured) << c.tab;
        EXPECT_EQ(distinct, c.featured) << c.tab;
        EXPECT_FALSE(ownFeatured) << c.tab;
        EXPECT_EQ(ownTile, c.ownTile) << c.tab << " " << c.withOwner;
    }
}

TEST_F(RelatedLauncher, SearchIsTrimmedAndBlankShowsTheTip)
{
    struct Case
    {
        const char* text;
        const char* url; // null: nothing opened
    } cases[] = {
        {" echo ", "http://search.example.test/cgi-bin/search.exe?q=echo&site=second.example.test"},
        {"rock & roll",
         "http://search.example.test/cgi-bin/search.exe?q=rock%20%26%20roll&site=second.example.test"},
        {"   ", nullptr},
        {"", nullptr},
    };
    for (const Case& c : cases) {
        std::string tip;
        bool okClosed = true;
        OpenedShellUrls().clear();
        Run([&](SuiteLauncherDialog& d) {
            LTextField::SetText(&d, kLauncherSearchTextId, c.text);
            rawdialogs::Press(d, kLauncherSearchId);
            tip = rawdialogs::TipAt(d, kLauncherSearchTextId);
            okClosed = d.OnOK();
        });
        EXPECT_FALSE(okClosed);
        if (c.url) {
            ASSERT_EQ(OpenedShellUrls().size(), 1u) << c.text;
            EXPECT_EQ(OpenedShellUrls()[0], c.url);
            EXPECT_EQ(tip, "");
        } else {
            EXPECT_TRUE(OpenedShellUrls().empty()) << c.text;
            EXPECT_EQ(tip, "Please enter keywords to search for");
        }
    }
}

TEST_F(RelatedLauncher, TileButtonRunsTheInstalledProgramAndCountsIt)
{
    const std::string marker = folder_ + "/burner ran";
    Install("burner", marker);
    bool foundButton = false;
    Run([&](SuiteLauncherDialog& d) {
        for (auto& p : d.tiles.programs) {
            if (strcmp(p->program->key, "burner") != 0)
                continue;
            ASSERT_TRUE(p->installed);
            const int x = p->button.x + p->button.width / 2;
            const int y = p->button.y + p->button.height / 2 - d.Grid()->mouse.scrollOffset;
            d.Grid()->OnMouseMove(x, y);
            EXPECT_EQ(d.Grid()->mouse.toolTip(), "Click to run Klangor Disc Burner");
            d.Grid()->OnLButtonDown(x, y);
            d.Grid()->OnLButtonUp(x, y);
            foundButton = true;
        }
    });
    ASSERT_TRUE(foundButton);
    EXPECT_TRUE(AppearsWithin(marker, 5000));
    EXPECT_EQ(Value("SuiteUsage", "ar"), "1");
    EXPECT_EQ(Value("SuiteUsage\\Links/1", "lc"), "1");
    EXPECT_TRUE(alerts_.empty());
}

TEST_F(RelatedLauncher, ClosingStoresTheTabAndAnEmptiedChoiceReadsItBack)
{
    Run([&](SuiteLauncherDialog& d) {
        const std::vector<std::string> titles = d.TabTitles();
        LTabView::SelectTab(d.view.get(), kLauncherTabsId, TabIndex(titles, "Music"));
    });
    EXPECT_EQ(Value("Settings", "SelectedTab"), "Music");
    EXPECT_NE(Value("SuiteUsage", "os"), "<none>");

    // Emptied, the choice is the stored tab; through the seam the
    // constructor's "Audio" wins.
    std::string stored, first;
    {
        SuiteLauncherDialog d(SuiteLauncherHooks{});
        d.session.selected.clear();
        rawdialogs::Respond<SuiteLauncherDialog>([&](SuiteLauncherDialog& shown) {
            stored = shown.SelectedCategory();
            shown.OnCommand(kCmdCancel, 0);
        });
        d.RunModal(host_.view.get());
    }
    EXPECT_EQ(stored, "Music");
    Run([&](SuiteLauncherDialog& d) { first = d.SelectedCategory(); });
    EXPECT_EQ(first, "Audio");
}

TEST_F(RelatedLauncher, RightButtonOnATileOffersLaunch)
{
    const std::string marker = folder_ + "/launched from the menu";
    Install("burner", marker);
    std::vector<std::string> titles;
    platform::SetMenuPopupPresenter([&](platform::Menu& menu, platform::Window*, platform::Point) -> platform::MenuItem* {
        for (int i = 0; i < menu.ItemCount(); ++i)
            titles.push_back(menu.ItemAt(i)->Title());
        return menu.ItemCount() > 0 ? menu.ItemAt(0) : nullptr;
    });
    Run([&](SuiteLauncherDialog& d) {
        for (auto& p : d.tiles.programs)
            if (strcmp(p->program->key, "burner") == 0) {
                // On the tile's text, away from its button.
                d.Grid()->OnRButtonUp(p->tile.x + 10, p->tile.y + 10 - d.Grid()->mouse.scrollOffset);
                platform::RunLoop::Step(false);
            }
    });
    platform::SetMenuPopupPresenter(nullptr);
    EXPECT_EQ(titles, std::vector<std::string>{"Launch..."});
    EXPECT_TRUE(AppearsWithin(marker, 5000));
    EXPECT_EQ(Value("SuiteUsage", "ar"), "1");
}

TEST_F(RelatedLauncher, LinksAndTilesOpenTheirPages)
{
    WriteSettingString(kSettingsCurrentUser, "Promotion", "SuiteReferrer", "launchertag");
    struct Case
    {
        int32_t command;
        const char* prefix; // what the opened address starts with
    } cases[] = {
        {kLauncherMoreSoftwareId, "https://second.example.test/software/index.html"},
        {kLauncherNewsletterId, "https://second.example.test/software/newsletter.html?"},
        {kLauncherWebsiteClick, "https://www.example.test/index.html"},
        {kLauncherWebsiteImageId, "https://www.example.test/index.html"},
    };
    for (const Case& c : cases) {
        OpenedShellUrls().clear();
        Run([&](SuiteLauncherDialog& d) { d.OnCommand(c.command, 0); });
        ASSERT_EQ(OpenedShellUrls().size(), 1u) << c.command;
        EXPECT_EQ(OpenedShellUrls()[0].rfind(c.prefix, 0), 0u) << OpenedShellUrls()[0];
    }

    // A press on a tile away from its button opens the program's page at
    // once: a "+" folder lives on the second site.
    std::vector<std::pair<std::string, std::string>> pages; // expected, opened
    OpenedShellUrls().clear();
    Run([&](SuiteLauncherDialog& d) {
        for (auto& p : d.tiles.programs) {
            const char* folder = p->program->webFolder;
            const bool second = folder[0] == '+';
            pages.push_back({std::string("https://") +
                                 (second ? "second.example.test/" : "www.example.test/") +
                                 (second ? folder + 1 : folder) + "/index.html?ref=launchertag",
                             ""});
            d.Grid()->ScrollTo(p->tile.y);
            d.Grid()->OnLButtonDown(p->tile.x + 10, p->tile.y + 10 - d.Grid()->mouse.scrollOffset);
            d.Grid()->OnLButtonUp(p->tile.x + 10, p->tile.y + 10 - d.Grid()->mouse.scrollOffset);
        }
    });
    ASSERT_EQ(OpenedShellUrls().size(), pages.size());
    bool sawSecond = false;
    for (size_t i = 0; i < pages.size(); ++i) {
        EXPECT_EQ(OpenedShellUrls()[i], pages[i].first);
        sawSecond |= pages[i].first.rfind("https://second.", 0) == 0;
    }
    EXPECT_TRUE(sawSecond); // the "Audio" tab holds both kinds
    EXPECT_TRUE(alerts_.empty());
}

TEST_F(RelatedLauncher, ScrollerReachesTheLastTileAndNoFurther)
{
    struct Case
    {
        int position; // asked of the scroller
        bool lastShown, firstShown;
    } cases[] = {{0, false, true}, {1000000, true, false}};
    for (const Case& c : cases) {
        bool lastShown = false, firstShown = false;
        int offset = -1, grid = 0;
        Run([&](SuiteLauncherDialog& d) {
            LScrollBar::SetPos(d.view.get(), kLauncherGridScrollerId, c.position);
            d.OnCommand(kLauncherGridScrolled, 0);
            offset = d.Grid()->mouse.scrollOffset;
            grid = d.Grid()->height;
            const RelatedProgramNode& first = *d.tiles.programs.front();
            const RelatedProgramNode& last = *d.tiles.programs.back();
            firstShown = first.tile.y - offset >= 0;
            lastShown = last.tile.y + last.tile.height - offset <= grid;
        });
        EXPECT_GT(grid, 0);
        EXPECT_EQ(lastShown, c.lastShown) << c.position << " " << offset;
        EXPECT_EQ(firstShown, c.firstShown) << c.position << " " << offset;
        if (c.position > 0) {
            EXPECT_GT(offset, 0);
        }
    }
}

} // namespace
