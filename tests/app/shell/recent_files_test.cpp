// The recent-files entries on the ten places "File0".."File9": a missing
// entry moves the later ones up, a file the program opened appears as 9050
// in the File menu and opens again through it, a file that went away is
// reported in the message bar and handed to the window's open, which reports
// it too.

#include "app/shell/recent_files.h"

#include "app/mainwindow/main_dialog.h"
#include "app/shell/application_commands.h"
#include "app/shell/scripted_dialogs_helper.h"
#include "app/shell/shell_sandbox_helper.h"
#include "app/shell/update_check.h"
#include "app/startup/open_stages.h"
#include "core/settings/settings_store.h"
#include "core/text/string_long.h"
#include "platform/ui/menu.h"
#include "toolkit/window/menus/menu.h"

#include "tests/run_tool.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

namespace {

std::string Place(int n)
{
    char name[16];
    snprintf(name, sizeof name, "File%d", n);
    LStringLongTemplate<char> value;
    ReadSettingLongString(kSettingsCurrentUser, "RecentFileList", name, "", &value);
    return value.IsEmpty() ? std::string() : std::string(value.Text());
}

void SetPlace(int n, const std::string& path)
{
    char name[16];
    snprintf(name, sizeof name, "File%d", n);
    WriteSettingString(kSettingsCurrentUser, "RecentFileList", name, path.c_str());
}

// Below the entries: a separator and the command that empties the list.
const std::pair<int, std::string> kClearRows[] = {{0, ""}, {9060, "Clear Recent Files List"}};

class RecentFiles : public ShellSandbox
{
protected:
    void SetUp() override
    {
        ShellSandbox::SetUp();
        platform::headless::SetScreens({1920, 1080}, 1.0);
        saved_ = GetMainFrameServices();
        InstallApplicationShellServices();
        InstallOpenStages(); // the window's open decodes the files
    }
    void TearDown() override
    {
        SetMainFrameServices(saved_);
        SetUpdateCheckRunner(nullptr);
        SetHelpTopicOpener(nullptr);
        ShellSandbox::TearDown();
    }
    std::string MakeFile(const std::string& name)
    {
        // A real sound, so the window's open loads it.
        std::string path = folder_ + "/" + name;
        EXPECT_TRUE(RunTool({"sox", "-V1", "-n", "-r", "8000", "-c", "1", path, "synth", "0.1", "sine", "440"}));
        return path;
    }
    // The File menu's recent entries: {command, title}.
    static std::vector<std::pair<int, std::string>> MenuEntries()
    {
        std::vector<std::pair<int, std::string>> entries;
        platform::MenuItem* anchor = GetMainMenu() ? LCocoaMenuImpl::FindFirstItem(GetMainMenu(), 9049) : nullptr;
        platform::Menu* list = anchor ? anchor->Submenu() : nullptr;
        for (int i = 0; list && i < list->ItemCount(); ++i)
            entries.emplace_back(int(list->ItemAt(i)->Tag()), list->ItemAt(i)->Title());
        return entries;
    }
    LMainFrameServices saved_;
};

TEST_F(RecentFiles, AMissingEntryMovesTheLaterOnesUp)
{
    struct Case
    {
        int removed;
        std::vector<const char*> before; // places 0..9, "" empty
        std::vector<const char*> after;
    } cases[] = {
        {3,
         {"a", "b", "c", "d", "e", "f", "g", "h", "i", "j"},
         {"a", "b", "c", "e", "f", "g", "h", "i", "j", ""}},
        {3, {"a", "b", "c", "d", "", "", "", "", "", ""}, {"a", "b", "c", "", "", "", "", "", "", ""}},
        {0, {"a", "b", "", "", "", "", "", "", "", ""}, {"b", "", "", "", "", "", "", "", "", ""}},
        {9,
         {"a", "b", "c", "d", "e", "f", "g", "h", "i", "j"},
         {"a", "b", "c", "d", "e", "f", "g", "h", "i", ""}},
    };
    for (const Case& c : cases) {
        for (int i = 0; i < 10; ++i)
            SetPlace(i, c.before[size_t(i)]);
        RemoveRecentFilePlace(c.removed);
        for (int i = 0; i < 10; ++i)
            EXPECT_EQ(Place(i), c.after[size_t(i)]) << "removed " << c.removed << ", place " << i;
    }
}

// A place is read whole: a path deeper than 259 bytes names the same file.
TEST_F(RecentFiles, APlaceIsReadWholeHoweverDeepThePath)
{
    std::string deep = "/music";
    while (deep.size() < 400)
        deep += "/folder";
    deep += "/take.wav";
    SetPlace(2, deep);
    EXPECT_EQ(ReadRecentFilePlace(2), deep);
    EXPECT_EQ(ReadRecentFilePlace(3), "");
    EXPECT_EQ(ReadRecentFilePlace(10), "");
}

TEST_F(RecentFiles, AFileTheProgramOpenedIsEntry9050AndOpensAgain)
{
    std::string older = MakeFile("older.wav"), song = MakeFile("song.wav");
    SetPlace(0, older);
    MainDialog window;
    window.creationFacet.presetFolder = folder_ + "/none";
    window.Create();
    EXPECT_EQ(MenuEntries(), (std::vector<std::pair<int, std::string>>{{9050, older}, kClearRows[0], kClearRows[1]}));
    // The File menu that holds them follows the application menu.
    ASSERT_GE(GetMainMenu()->ItemCount(), 3);
    EXPECT_EQ(GetMainMenu()->ItemAt(1)->Title(), "File");
    EXPECT_EQ(GetMainMenu()->ItemAt(GetMainMenu()->ItemCount() - 1)->Title(), "Help");

    window.OpenDocument(song.c_str());
    EXPECT_EQ(Place(0), song);
    EXPECT_EQ(Place(1), older);
    EXPECT_EQ(MenuEntries(), (std::vector<std::pair<int, std::string>>{
                                 {9050, song}, {9051, older}, kClearRows[0], kClearRows[1]}));

    // Choosing the second entry opens it: it becomes the newest.
    window.OnCommand(9051, 0);
    // The window's open took both files (it counts every load it starts).
    EXPECT_EQ(ReadSettingInt("UsageStats", "LoadFile", 0), 2);
    EXPECT_EQ(Place(0), older);
    // Without a native window nothing can show the file, so the open fails and
    // the entry is not counted as opened (the GUI test counts a real one).
    EXPECT_FALSE(window.Documents().GetActiveFileWindow());
    EXPECT_EQ(ReadSettingInt("UsageStats", "OpenRcntF", 0), 0);
    EXPECT_EQ(MenuEntries(), (std::vector<std::pair<int, std::string>>{
                                 {9050, older}, {9051, song}, kClearRows[0], kClearRows[1]}));
}

TEST_F(RecentFiles, AnEmptyListShowsTheDisabledPlaceholder)
{
    MainDialog window;
    window.creationFacet.presetFolder = folder_ + "/none";
    window.Create();
    EXPECT_EQ(MenuEntries(), (std::vector<std::pair<int, std::string>>{{9060, "No Recent Files"}}));
    EXPECT_FALSE(LCocoaMenuImpl::IsItemEnabled(GetMainMenu(), 9060));
    // A place naming a file that is gone is not listed.
    SetPlace(0, folder_ + "/gone.wav");
    ShowRecentFilesMenu(&window);
    EXPECT_EQ(MenuEntries(), (std::vector<std::pair<int, std::string>>{{9060, "No Recent Files"}}));
}

TEST_F(RecentFiles, AMovedFileIsReportedRemovedAndHandedToTheOpen)
{
    std::string kept = MakeFile("kept.wav"), later = MakeFile("later.wav");
    SetPlace(0, kept);
    SetPlace(1, folder_ + "/moved away.wav");
    SetPlace(2, later);
    MainDialog window;
    ASSERT_TRUE(LWindow::CreateTopLevelWindow(&window, 800, 600, platform::kStyleTitled | platform::kStyleClosable,
                                              false, nullptr));
    window.creationFacet.presetFolder = folder_ + "/none";
    window.Create();
    ScriptedDialogs script;
    script.alertAnswers = {1};
    window.OnCommand(9051, 0);
    EXPECT_EQ(window.messageBar.Text(),
              "moved away.wav has been moved and cannot be opened from the recent files list.");
    EXPECT_TRUE(window.messageBar.IsShown());
    EXPECT_EQ(window.messageBar.style, 2);
    EXPECT_EQ(Place(0), kept);
    EXPECT_EQ(Place(1), later);
    EXPECT_EQ(Place(2), "");
    EXPECT_EQ(MenuEntries(), (std::vector<std::pair<int, std::string>>{
                                 {9050, kept}, {9051, later}, kClearRows[0], kClearRows[1]}));
    // The window's open reported the missing file in its own words.
    ASSERT_EQ(script.alerts.size(), 1u);
    EXPECT_NE(script.alerts[0].informative.find("moved away.wav"), std::string::npos);
    EXPECT_TRUE(window.cmdlineFacet.openedDocuments.empty());
}

} // namespace
