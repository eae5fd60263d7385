#pragma once

// The related-programs launcher window: category tabs, the scrolling tile
// grid of the selected tab, the featured tasks, the site search and the
// links to the maker's pages. Running a program and the maker's own pages
// belong to the application: it hands them in as hooks.

#include "promo/launcher/launcher_session.h"
#include "promo/launcher/suite_lists.h"
#include "toolkit/window/base/window.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

enum : int32_t
{
    kLauncherTabsId = 101,
    kLauncherGridId = 102,
    kLauncherFeaturedId = 103,
    kLauncherLogoId = 104,
    kLauncherSearchTextId = 105,
    kLauncherSearchId = 106,
    kLauncherMoreSoftwareId = 108,
    kLauncherNewsletterId = 110,
    kLauncherWebsiteImageId = 113,
    kLauncherGridScrollerId = 114,
    kLauncherLaunchItem = 1001,
    kLauncherTabChanged = 5012,
    kLauncherGridScrolled = 5013,
    kLauncherWebsiteClick = 5020,
    kLauncherWebsiteHover = 5021,
};

struct SuiteLauncherHooks
{
    // Whether a program (by key) is installed.
    std::function<bool(const char* key)> installed;
    // Runs a program from the launcher: its key, the selected tab and the
    // task text (empty for a whole program).
    std::function<void(LWindow* launcher, const char* key, const char* category, const char* task)> launch;
    std::function<void()> openHomePage;
    std::function<void()> openNewsletter;
    // The user's mail account for the site search; empty when none.
    std::function<std::string()> mailAccount;
};

class LaunchTileGridControl;
class LaunchFeaturedControl;
class LaunchWebsiteControl;

class SuiteLauncherDialog : public LLayoutWindow
{
public:
    explicit SuiteLauncherDialog(SuiteLauncherHooks hooks);
    ~SuiteLauncherDialog() override;

    void Create() override;
    void OnDestroy() override;
    bool OnOK() override;
    void OnCommand(int command, int extraDetail) override;
    void ShowHelp() override;

    // Message 1 runs the program (with the task when one is given), any
    // other opens the program's web page.
    void HandleItemMessage(int message, const RelatedProgramNode* program, const RelatedTaskNode* task);
    void RebuildTaskLists();
    // Right button on a tile: the one-item menu "Launch..." for it.
    void ShowTileMenu(const RelatedProgramNode* node, int x, int y);
    // The web page search for the text of the search box; false when blank.
    bool Search();

    std::string SelectedCategory() const;
    // The tab titles as shown.
    std::vector<std::string> TabTitles() const;

    SuiteLauncherSession session;
    bool showOwnProgram = false;
    SuiteTaskList tiles, featured;
    // The last bubble tip shown (tests read it).
    std::string lastBubbleTip;
    // Answers the featured draw; the process generator by default.
    std::function<uint32_t()> random;

    LaunchTileGridControl* Grid() const { return grid_.get(); }
    LaunchFeaturedControl* FeaturedList() const { return featured_.get(); }

private:
    void Layout();
    void UpdateScroller();

    SuiteLauncherHooks hooks_;
    std::unique_ptr<LaunchTileGridControl> grid_;
    std::unique_ptr<LaunchFeaturedControl> featured_;
    std::unique_ptr<LaunchWebsiteControl> website_;
    const RelatedProgramInfo* menuProgram_ = nullptr;
    std::string menuTask_;
    int clientWidth_ = 0, clientHeight_ = 0;
};

// Runs the launcher modally over the owner's view.
void RunSuiteLauncherDialog(platform::View* ownerView, bool showOwnProgram, SuiteLauncherHooks hooks);
