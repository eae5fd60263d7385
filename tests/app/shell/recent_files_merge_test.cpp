// The desktop's recent documents merged into the recent files: the list is
// a real recently-used.xbel written through GBookmarkFile in the sandbox's
// data folder, naming files whose modification times utimensat sets.

#include "app/shell/recent_files_merge.h"

#include "app/mainwindow/main_dialog.h"
#include "app/shell/application_commands.h"
#include "app/shell/shell_sandbox_helper.h"
#include "app/shell/update_check.h"
#include "core/settings/settings_store.h"
#include "core/text/string_long.h"
#include "platform/ui/headless/inject.h"
#include "platform/ui/menu.h"
#include "toolkit/window/base/window.h"
#include "toolkit/window/menus/menu.h"

#include "home_cases.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <glib.h>
#include <sys/stat.h>
#include <sys/types.h>

#include <ctime>
#include <fstream>
#include <string>
#include <vector>

namespace {

constexpr time_t kHour = 3600;

struct Desktop
{
    std::string uri; // full URI, or a path made into a file URI
    time_t used;     // the bookmark's modification time
};

std::vector<std::string> Places()
{
    std::vector<std::string> out;
    for (int i = 0; i < kRecentFilePlaces; ++i)
        out.push_back(ReadRecentFilePlace(i));
    while (!out.empty() && out.back().empty())
        out.pop_back();
    return out;
}

class RecentFilesMerge : public ShellSandbox
{
protected:
    void SetUp() override
    {
        ShellSandbox::SetUp();
        now_ = time(nullptr);
        ASSERT_EQ(mkdir((folder_ + "/data").c_str(), 0700), 0);
        ASSERT_EQ(mkdir((folder_ + "/files").c_str(), 0700), 0);
    }
    // A file modified ageSeconds ago.
    std::string MakeFile(const std::string& name, time_t ageSeconds)
    {
        const std::string path = folder_ + "/files/" + name;
        std::ofstream(path) << "x";
        SetAge(path, ageSeconds);
        return path;
    }
    void SetAge(const std::string& path, time_t ageSeconds, time_t absolute = -1)
    {
        struct timespec times[2];
        times[0].tv_sec = times[1].tv_sec = absolute >= 0 ? absolute : now_ - ageSeconds;
        times[0].tv_nsec = times[1].tv_nsec = 0;
        ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0) << path;
    }
    // Writes the desktop's list in the order given.
    void WriteDesktopList(const std::vector<Desktop>& entries)
    {
        GBookmarkFile* file = g_bookmark_file_new();
        for (const Desktop& e : entries) {
            std::string uri = e.uri;
            if (!uri.empty() && uri[0] == '/') {
                gchar* made = g_filename_to_uri(uri.c_str(), nullptr, nullptr);
                uri = made;
                g_free(made);
            }
            g_bookmark_file_add_application(file, uri.c_str(), "player", "player %u");
            GDateTime* t = g_date_time_new_from_unix_utc(e.used);
            g_bookmark_file_set_modified_date_time(file, uri.c_str(), t);
            g_bookmark_file_set_visited_date_time(file, uri.c_str(), t);
            g_bookmark_file_set_added_date_time(file, uri.c_str(), t);
            g_date_time_unref(t);
        }
        ASSERT_TRUE(g_bookmark_file_to_file(file, (folder_ + "/data/recently-used.xbel").c_str(), nullptr));
        g_bookmark_file_free(file);
    }
    time_t now_ = 0;
};

} // namespace

TEST(RecentFilesDesktopList, AHomeThatIsNoFolderGivesThePasswordDatabasesHome)
{
    const std::string home = PasswordDatabaseHome();
    ASSERT_EQ(home.rfind('/', 0), 0u) << "no home in the password database";
    for (const BrokenHomeCase& c : kBrokenHomeCases)
        EXPECT_EQ(AnswerUnderHome(c, [] { return DesktopRecentFilesPath(); }),
                  home + "/.local/share/recently-used.xbel")
            << c.what;
}

TEST(RecentFilesInterleave, OwnEntriesLeadAndDesktopOnesFollowEachLaterOne)
{
    using L = std::vector<std::string>;
    const struct
    {
        L own, desktop, shown;
    } cases[] = {
        {{"A", "B"}, {"X", "Y", "Z"}, {"A", "B", "X", "Y", "Z"}},
        {{"A", "B", "C", "D", "E"},
         {"V", "W", "X", "Y", "Z"},
         {"A", "B", "V", "C", "W", "D", "X", "E", "Y", "Z"}},
        {{}, {"X", "Y"}, {"X", "Y"}},
        {{"A"}, {}, {"A"}},
        {{"1", "2", "3", "4", "5", "6", "7", "8", "9", "10", "11"},
         {},
         {"1", "2", "3", "4", "5", "6", "7", "8", "9", "10"}},
        {{"A", "B"}, L(20, "X"), {"A", "B", "X", "X", "X", "X", "X", "X", "X", "X", "X"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(InterleaveRecentFiles(c.own, c.desktop), c.shown)
            << c.own.size() << "+" << c.desktop.size();
}

TEST(RecentFilesInterleave, MergeableNamesEndInAProjectOrAudioExtensionOfAnyCase)
{
    const struct
    {
        const char* path;
        bool mergeable;
    } cases[] = {
        {"/m/a.wav", true},      {"/m/a.WAV", true},  {"/m/a.Krp", true},        {"/m/a.3gpp", true},
        {"/m/a.aud", true},      {"/m/a.txt", false}, {"/m/noextension", false}, {"/m.wav/file", false},
        {"/m/a.wav.bak", false}, {"/m/.mp3", true},   {"/m/a.vtkp", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(IsMergeableRecentFile(c.path), c.mergeable) << c.path;
}

TEST_F(RecentFilesMerge, TheDesktopListGivesRecentLocalAudioFilesNewestFirst)
{
    const std::string x = MakeFile("x.wav", 60), y = MakeFile("y.MP3", 2 * kHour), z = MakeFile("z.krp", 10);
    const std::string text = MakeFile("notes.txt", 60), bare = MakeFile("README", 60);
    const std::string dir = folder_ + "/files/folder.wav";
    ASSERT_EQ(mkdir(dir.c_str(), 0700), 0);
    const std::string zeroTime = MakeFile("zero.wav", 0);
    SetAge(zeroTime, 0, 0);
    // Listed in the file out of order; the bookmark times give the order.
    WriteDesktopList({
        {y, now_ - 300},
        {text, now_ - 10},
        {x, now_ - 100},
        {bare, now_ - 11},
        {dir, now_ - 12},
        {folder_ + "/files/gone.wav", now_ - 13},
        {"https://example.test/song.wav", now_ - 14},
        {zeroTime, now_ - 15},
        {z, now_ - 200},
    });
    EXPECT_EQ(ReadDesktopRecentFiles(now_), (std::vector<std::string>{x, z, y}));
}

TEST_F(RecentFilesMerge, AFileModifiedMoreThanFourHoursAgoEndsTheScan)
{
    const std::string a = MakeFile("a.wav", 60), old = MakeFile("old.wav", 4 * kHour + 5),
                      b = MakeFile("b.wav", 60), edge = MakeFile("edge.wav", 4 * kHour);
    WriteDesktopList({{a, now_ - 10}, {old, now_ - 20}, {b, now_ - 30}});
    EXPECT_EQ(ReadDesktopRecentFiles(now_), (std::vector<std::string>{a}));
    WriteDesktopList({{a, now_ - 10}, {edge, now_ - 20}, {b, now_ - 30}});
    EXPECT_EQ(ReadDesktopRecentFiles(now_), (std::vector<std::string>{a, edge, b}))
        << "exactly four hours is kept";
    // Before the clock passed four hours there is no limit.
    SetAge(old, 0, 100);
    WriteDesktopList({{old, now_ - 10}});
    EXPECT_EQ(ReadDesktopRecentFiles(14400), (std::vector<std::string>{old}));
}

TEST_F(RecentFilesMerge, AtMostTwentyCandidatesAndNoListNoCandidates)
{
    EXPECT_TRUE(ReadDesktopRecentFiles(now_).empty()) << "no list";
    std::ofstream(folder_ + "/data/recently-used.xbel") << "<xbel><bookmark";
    EXPECT_TRUE(ReadDesktopRecentFiles(now_).empty()) << "a broken list";
    std::vector<Desktop> entries;
    std::vector<std::string> expected;
    for (int i = 0; i < 25; ++i) {
        const std::string path = MakeFile("take" + std::to_string(i) + ".flac", 60);
        entries.push_back({path, now_ - 100 - i});
        if (i < 20)
            expected.push_back(path);
    }
    WriteDesktopList(entries);
    EXPECT_EQ(ReadDesktopRecentFiles(now_), expected);
}

// The main window's record over the store and the File menu.
class RecentFilesRecord : public RecentFilesMerge
{
protected:
    void SetUp() override
    {
        RecentFilesMerge::SetUp();
        platform::headless::SetScreens({1920, 1080}, 1.0);
        saved_ = GetMainFrameServices();
        InstallApplicationShellServices();
    }
    void TearDown() override
    {
        SetMainFrameServices(saved_);
        SetUpdateCheckRunner(nullptr);
        SetHelpTopicOpener(nullptr);
        RecentFilesMerge::TearDown();
    }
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

TEST_F(RecentFilesRecord, OwnFilesAndDesktopFilesInterleaveUntilTheListIsCleared)
{
    WriteSettingString(kSettingsCurrentUser, "Software", "SVar", "KLANGORRcntkronly4off");
    const std::string a = MakeFile("a.wav", 60), b = MakeFile("b.wav", 60);
    const std::string x = MakeFile("x.wav", 60), y = MakeFile("y.wav", 60), z = MakeFile("z.wav", 60);
    WriteRecentFileList({a, b});
    // The desktop also lists A, which is not repeated.
    WriteDesktopList({{x, now_ - 10}, {a, now_ - 15}, {y, now_ - 20}, {z, now_ - 30}});
    {
        MainDialog window;
        window.creationFacet.presetFolder = folder_ + "/none";
        window.Create();
        EXPECT_EQ(Places(), (std::vector<std::string>{a, b, x, y, z}));
        EXPECT_EQ(MenuEntries(),
                  (std::vector<std::pair<int, std::string>>{{9050, a},
                                                            {9051, b},
                                                            {9052, x},
                                                            {9053, y},
                                                            {9054, z},
                                                            {0, ""},
                                                            {9060, "Clear Recent Files List"}}));
        // The side bar's first topic offers them too.
        ASSERT_NE(window.furnitureFacet.sideBar, nullptr);
        ASSERT_NE(window.furnitureFacet.sideBar->FindItem(9052), nullptr);
        EXPECT_EQ(window.furnitureFacet.sideBar->FindItem(9052)->text, "x.wav");
        EXPECT_EQ(window.furnitureFacet.sideBar->FindItem(9052)->toolTip, x);
        EXPECT_EQ(window.furnitureFacet.sideBar->groups.head->items.head->command, 9050);

        // A newly added file leads; the desktop's follow the second own one.
        const std::string c = MakeFile("c.wav", 60);
        MainRecentFileRecord().AddFile(c.c_str());
        EXPECT_EQ(Places(), (std::vector<std::string>{c, a, x, b, y, z}));

        window.OnCommand(9060, 0);
        EXPECT_EQ(MenuEntries(), (std::vector<std::pair<int, std::string>>{{9060, "No Recent Files"}}));
        EXPECT_FALSE(LCocoaMenuImpl::IsItemEnabled(GetMainMenu(), 9060));
        EXPECT_TRUE(Places().empty());
        EXPECT_FALSE(window.furnitureFacet.sideBar->FindItem(9050)->visible);
        // No desktop documents for the rest of the run.
        MainRecentFileRecord().AddFile(b.c_str());
        MainRecentFileRecord().AddFile(a.c_str());
        EXPECT_EQ(Places(), (std::vector<std::string>{a, b}));
        EXPECT_TRUE(window.furnitureFacet.sideBar->FindItem(9050)->visible);
        EXPECT_EQ(window.furnitureFacet.sideBar->FindItem(9050)->text, "a.wav");
    }
    // Shut-down keeps the program's own list only.
    EXPECT_EQ(Places(), (std::vector<std::string>{a, b}));
}

TEST_F(RecentFilesRecord, ShutDownWritesTheOwnListNotTheMergedOne)
{
    WriteSettingString(kSettingsCurrentUser, "Software", "SVar", "KLANGORRcntkronly4off");
    const std::string a = MakeFile("a.wav", 60), x = MakeFile("x.wav", 60);
    WriteRecentFileList({a});
    WriteDesktopList({{x, now_ - 10}});
    {
        MainDialog window;
        window.creationFacet.presetFolder = folder_ + "/none";
        window.Create();
        EXPECT_EQ(Places(), (std::vector<std::string>{a, x}));
    }
    EXPECT_EQ(Places(), (std::vector<std::string>{a}));
}

TEST_F(RecentFilesRecord, TheOwnListOnlyVariantNeverMergesNorWritesAtShutDown)
{
    WriteSettingString(kSettingsCurrentUser, "Software", "SVar", "KLANGORRcntkronly4on");
    const std::string a = MakeFile("a.wav", 60), b = MakeFile("b.wav", 60), x = MakeFile("x.wav", 60);
    WriteRecentFileList({a});
    WriteDesktopList({{x, now_ - 10}});
    {
        MainDialog window;
        window.creationFacet.presetFolder = folder_ + "/none";
        window.Create();
        EXPECT_EQ(Places(), (std::vector<std::string>{a}));
        // The store is updated directly.
        MainRecentFileRecord().AddFile(b.c_str());
        EXPECT_EQ(Places(), (std::vector<std::string>{b, a}));
        MainRecentFileRecord().AddFile(a.c_str());
        EXPECT_EQ(Places(), (std::vector<std::string>{a, b}));
        WriteRecentFileList({a, "/elsewhere/k.wav"});
    }
    EXPECT_EQ(Places(), (std::vector<std::string>{a, "/elsewhere/k.wav"})) << "nothing written at shut-down";
}

TEST_F(RecentFilesRecord, DesktopDocumentsDrawTheVariantOnce)
{
    const std::string a = MakeFile("a.wav", 60), x = MakeFile("x.wav", 60);
    WriteRecentFileList({a});
    WriteDesktopList({{x, now_ - 10}});
    {
        MainDialog window;
        window.creationFacet.presetFolder = folder_ + "/none";
        window.Create();
        LStringLongTemplate<char> value;
        ReadSettingLongString(kSettingsCurrentUser, "Software", "SVar", "", &value);
        const char* variants = value.Text();
        const bool on = strstr(variants, "KLANGORRcntkronly4on") != nullptr;
        EXPECT_NE(on, strstr(variants, "KLANGORRcntkronly4off") != nullptr) << variants;
        const std::vector<std::string> expected =
            on ? std::vector<std::string>{a} : std::vector<std::string>{a, x};
        EXPECT_EQ(Places(), expected);
    }
}

TEST_F(RecentFilesRecord, WithAnEmptyDesktopListAnAddedPathShiftsTheTenPlaces)
{
    WriteSettingString(kSettingsCurrentUser, "Software", "SVar", "KLANGORRcntkronly4off");
    std::vector<std::string> ten;
    for (int i = 0; i < 10; ++i)
        ten.push_back(MakeFile("old" + std::to_string(i) + ".wav", 60));
    const std::string fresh = MakeFile("fresh.krp", 60);
    struct Case
    {
        const char* name;
        std::string added;
        std::vector<std::string> expected;
    } cases[] = {
        // Places 0 to 8 move up one, the old place 9 goes.
        {"a new path", fresh, {fresh, ten[0], ten[1], ten[2], ten[3], ten[4], ten[5], ten[6], ten[7], ten[8]}},
        // The path that is already first changes nothing.
        {"the first path", ten[0], ten},
        // A path further down leaves its place; those above it move up one.
        {"place 4", ten[4], {ten[4], ten[0], ten[1], ten[2], ten[3], ten[5], ten[6], ten[7], ten[8], ten[9]}},
    };
    for (const Case& c : cases) {
        WriteRecentFileList(ten);
        MainDialog window;
        window.creationFacet.presetFolder = folder_ + "/none";
        window.Create();
        ASSERT_EQ(Places(), ten) << c.name;
        MainRecentFileRecord().AddFile(c.added.c_str());
        EXPECT_EQ(Places(), c.expected) << c.name;
    }
}
