// The Open File dialog through a stand-in main window: scripted file panels
// and message boxes, sox-made files in a temporary folder, settings under a
// temporary XDG_CONFIG_HOME.

#include "editor/files/file_command_host.h"
#include "editor/files/new_file.h"
#include "editor/files/open_dialog.h"
#include "editor/files/open_file.h"
#include "audio/io/open/open_sound_file.h"
#include "audio/io/raw/raw_file.h"
#include "audio/storage/storage_fixture.h"
#include "core/settings/settings_store.h"
#include "core/text/string_list.h"
#include "core/text/string_long.h"
#include "editor/filewindow/file_window.h"
#include "platform/runloop/run_loop.h"
#include "platform/ui/alert.h"
#include "platform/ui/file_panel.h"
#include "platform/ui/headless/inject.h"
#include "tests/editor/files/commands_test_helper.h"
#include "tests/editor/files/file_command_host_helper.h"
#include "toolkit/window/dialogs/file_panels.h"

#include <gtest/gtest.h>

#include <strings.h>

#include <algorithm>
#include <deque>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace {

using cmdtest::Setting;
using cmdtest::Sox;

std::string NameOf(const std::string& path)
{
    return path.substr(path.rfind('/') + 1);
}

class OpenHost : public StandInFileHost
{
public:
    void AddRecentFile(const char* path) override { tried.push_back(NameOf(path)); }
    bool LoadProject(const char* path) override
    {
        projects.push_back(NameOf(path));
        return true;
    }
    std::string ProjectTitle() override { return projects.empty() ? "" : projects.back(); }

    std::vector<std::string> tried, projects;
};

int gRawQuestions = 0;
bool CountRawQuestion(LWindow*, RawAudioSettings* settings, const char*, bool)
{
    ++gRawQuestions;
    settings->matchSourceSampleRate = false;
    settings->sampleRate = 8000;
    return true;
}

struct SeenPanel
{
    std::string title, directory;
    std::vector<std::string> groups;
    bool multiple = false, folders = true;
};

class OpenDialog : public StorageFixture
{
protected:
    void SetUp() override
    {
        StorageFixture::SetUp();
        platform::headless::SetScreens({1920, 1080}, 1.0);
        savedStages_ = GetOpenStages();
        platform::SetAlertPresenter([this](platform::Alert& alert) {
            alerts_.push_back(alert.messageText + "|" + alert.informativeText);
            const int answer = answers_.empty() ? 1 : answers_.front();
            if (!answers_.empty())
                answers_.pop_front();
            alert.suppressionState = tick_;
            alert.Respond(platform::kAlertFirstButton + answer - 1);
        });
        platform::SetFilePanelPresenter([this](platform::FilePanel& panel) {
            SeenPanel s;
            s.title = panel.title;
            s.directory = panel.directory;
            for (auto& g : panel.groups)
                s.groups.push_back(g.name);
            s.multiple = panel.allowsMultipleSelection;
            s.folders = panel.canChooseDirectories;
            panels_.push_back(s);
            if (choices_.empty()) {
                panel.Cancel();
                return;
            }
            std::vector<std::string> paths = choices_.front();
            choices_.pop_front();
            panel.Confirm(paths);
        });
        files_ = root_ + "/files";
        mkdir(files_.c_str(), 0700);
        mkdir((root_ + "/Tunes").c_str(), 0700);
        mkdir((root_ + "/config").c_str(), 0700);
        std::ofstream(root_ + "/config/user-dirs.dirs") << "XDG_MUSIC_DIR=\"$HOME/Tunes\"\n";
    }
    void TearDown() override
    {
        SetOpenStages(savedStages_);
        platform::SetAlertPresenter(nullptr);
        platform::SetFilePanelPresenter(nullptr);
        while (platform::RunLoop::PendingPosts() > 0)
            platform::RunLoop::Step(false);
        StorageFixture::TearDown();
    }

    std::string Wave(const char* name, const char* format = "-r 8000 -c 1 -b 16")
    {
        const std::string path = files_ + "/" + name;
        EXPECT_TRUE(Sox(std::string("-n ") + format + " '" + path + "' synth 0.25 sine 440 vol 0.5"));
        return path;
    }

    bool Run(bool projectsOnly = false, bool newTab = false)
    {
        return ShowOpenDialog(&host_, &command_, "Open Audio File", projectsOnly, newTab, &opened_);
    }

    int AlertsTitled(const std::string& title)
    {
        return int(std::count_if(alerts_.begin(), alerts_.end(), [&](const std::string& a) {
            return a.compare(0, title.size() + 1, title + "|") == 0;
        }));
    }

    OpenHost host_;
    LOpenFileCommand command_;
    LOpenStages savedStages_;
    std::vector<std::string> alerts_, opened_;
    std::deque<int> answers_;
    std::deque<std::vector<std::string>> choices_;
    std::vector<SeenPanel> panels_;
    bool tick_ = false;
    std::string files_;
};

TEST_F(OpenDialog, FiltersListAudioFilesFirstAndAllFilesLast)
{
    struct Case
    {
        const std::string* filter;
        std::vector<std::string> groups;
        std::vector<std::string> mustList;
    } cases[] = {
        {&OpenAudioFilesFilter(),
         {"Audio Files", "All Files"},
         {"wav", "mp3", "oga", "flac", "aiff", "raw", "vox", "m3u", "pls", "wpl", "krp", "aup"}},
        {&OpenProjectFilesFilter(), {"Klangor Project"}, {"krp"}},
    };
    for (const Case& c : cases) {
        LStringListTemplate<char> extensions, groups;
        std::vector<int32_t> first;
        int32_t defaultGroup = 0;
        float widest = 0;
        ParseFileFilter(&extensions, &first, &groups, nullptr, &defaultGroup, &widest, c.filter->c_str());
        std::vector<std::string> names, listed;
        for (uint64_t i = 0; i < groups.Count(); ++i)
            names.push_back(groups[i]);
        for (uint64_t i = 0; i < extensions.Count(); ++i)
            listed.push_back(extensions[i]);
        EXPECT_EQ(names, c.groups);
        for (const std::string& e : c.mustList)
            EXPECT_NE(std::find(listed.begin(), listed.end(), e), listed.end()) << e;
    }
}

TEST_F(OpenDialog, StartsInTheMusicFolderAndRemembersTheFirstChosenFilesFolder)
{
    mkdir((files_ + "/b").c_str(), 0700);
    const std::string one = Wave("one.wav");
    const std::string two = files_ + "/b/two.wav";
    ASSERT_TRUE(Sox("-n -r 8000 -c 1 -b 16 '" + two + "' synth 0.25 sine 220"));
    choices_.push_back({one, two});
    ASSERT_TRUE(Run());
    ASSERT_EQ(panels_.size(), 1u);
    EXPECT_EQ(panels_[0].title, "Open Audio File");
    EXPECT_EQ(panels_[0].directory, root_ + "/Tunes") << "the Music folder of user-dirs.dirs";
    EXPECT_EQ(panels_[0].groups, (std::vector<std::string>{"Audio Files", "All Files"}));
    EXPECT_TRUE(panels_[0].multiple);
    EXPECT_FALSE(panels_[0].folders);
    EXPECT_EQ(host_.Opened(), (std::vector<std::string>{"one.wav", "two.wav"}));
    EXPECT_EQ(opened_, (std::vector<std::string>{one, two}));
    EXPECT_EQ(Setting("Settings", "OpenFileDir"), files_);
    EXPECT_EQ(Setting("UsageStats", "CmOpenFile"), "1");
    EXPECT_EQ(Setting("HelpOverlay", "IsClipAddedSinceInstall"), "1");

    // The next panel starts there; the projects panel keeps its own folder.
    choices_.push_back({});
    EXPECT_FALSE(Run());
    EXPECT_EQ(panels_.back().directory, files_);
    EXPECT_FALSE(Run(true));
    EXPECT_EQ(panels_.back().directory, root_ + "/Tunes");
    EXPECT_EQ(panels_.back().groups, (std::vector<std::string>{"Klangor Project"}));
    EXPECT_EQ(Setting("UsageStats", "LastFailed"), "CmOpenFile");
    EXPECT_EQ(Setting("UsageStats", "LastFailedReason"), "UserCancelledBrowse");
}

TEST_F(OpenDialog, PlaybackThatWillNotStopShowsNoPanel)
{
    host_.transportStops = false;
    choices_.push_back({Wave("one.wav")});
    EXPECT_FALSE(Run());
    EXPECT_TRUE(panels_.empty());
    EXPECT_EQ(host_.CountOpenFiles(), 0);
}

TEST_F(OpenDialog, TwoRawFilesAskTheirSettingsOnce)
{
    LOpenStages stages = GetOpenStages();
    stages.raw = OpenRawAudioFile;
    stages.rawDialog = CountRawQuestion;
    SetOpenStages(stages);
    gRawQuestions = 0;
    std::vector<std::string> raws;
    for (const char* name : {"first.raw", "second.raw"}) {
        const std::string path = files_ + "/" + name;
        ASSERT_TRUE(Sox("-n -r 8000 -c 1 -b 16 -e signed -t raw '" + path + "' synth 0.5 sine 300"));
        raws.push_back(path);
    }
    choices_.push_back(raws);
    ASSERT_TRUE(Run());
    EXPECT_EQ(gRawQuestions, 1);
    EXPECT_EQ(host_.Opened(), (std::vector<std::string>{"first.raw", "second.raw"}));
    for (auto& c : host_.containers)
        for (auto& w : c)
            EXPECT_EQ(w->Document()->sound.GetLength(), 4000) << "0.5 s at the 8000 Hz given once";
}

TEST_F(OpenDialog, APlaylistWithTwoWaveFilesAsksOnce)
{
    const std::string a = Wave("a.wav"), b = Wave("b.wav"), item = Wave("item.wav");
    const std::string list = files_ + "/list.m3u";
    std::ofstream(list) << "#EXTM3U\nitem.wav\n";
    choices_.push_back({a, list, b});
    answers_ = {1}; // "Load Separately"
    ASSERT_TRUE(Run());
    EXPECT_EQ(AlertsTitled("Loading Playlist"), 1);
    EXPECT_EQ(alerts_.size(), 1u);
    EXPECT_EQ(host_.Opened(), (std::vector<std::string>{"a.wav", "item.wav", "b.wav"}));
    EXPECT_EQ(opened_, (std::vector<std::string>{a, b})) << "the playlist's items are not the dialog's files";

    // Cancel stops before anything opens.
    choices_.push_back({Wave("c.wav"), list});
    answers_ = {2};
    EXPECT_FALSE(Run());
    EXPECT_EQ(host_.CountOpenFiles(), 3);
}

TEST_F(OpenDialog, APlaylistLoadedAsOneBecomesOneFileWithARegionPerEntry)
{
    const std::string a = Wave("low.wav", "-r 8000 -c 1 -b 16");
    const std::string b = Wave("mid.wav", "-r 22050 -c 2 -b 16");
    const std::string c = Wave("high.aiff", "-r 44100 -c 2 -b 16");
    const std::string list = files_ + "/three.pls";
    std::ofstream(list) << "[playlist]\nFile1=low.wav\nFile2=mid.wav\nFile3=missing.wav\nFile4=high.aiff\n";
    choices_.push_back({list});
    answers_ = {3, 1}; // "Load as one", then OK to the missing entry's report
    ASSERT_TRUE(Run());
    ASSERT_EQ(host_.CountOpenFiles(), 1);
    KREditDocument* d = host_.active->Document();
    EXPECT_EQ(d->sound.GetRate(), 44100);
    EXPECT_EQ(d->sound.GetChannels(), 2);
    // 0.25 s each at 44100 Hz, converted from each entry's own format.
    const double quarter = 44100 * 0.25;
    EXPECT_NEAR(double(d->sound.GetLength()), 3 * quarter, 6.0);
    ASSERT_EQ(d->regions.size(), 3u);
    const char* names[] = {"low", "mid", "high"};
    LSoundTime at = 0;
    int i = 0;
    for (const RegionNode& r : d->regions) {
        EXPECT_EQ(r.name, names[i]);
        EXPECT_EQ(r.start, at) << "regions follow one another";
        EXPECT_NEAR(double(r.end - r.start), quarter, 2.0) << names[i];
        at = r.end;
        ++i;
    }
    EXPECT_EQ(at, d->sound.GetLength());
    EXPECT_EQ(AlertsTitled("Loading File Error"), 1);
}

TEST_F(OpenDialog, TwoProjectsAskBeforeTheSecond)
{
    const std::string p1 = files_ + "/first.krp", p2 = files_ + "/second.krp";
    std::ofstream(p1) << "x";
    std::ofstream(p2) << "x";
    struct Case
    {
        int answer;
        bool result;
        std::vector<std::string> loaded;
        const char* reason;
    } cases[] = {
        {1, true, {"first.krp", "second.krp"}, ""},
        {3, true, {"first.krp"}, "UserCancelledLoadProject"},
        {2, false, {"first.krp"}, "UserCancelledCloseProject"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answer);
        host_.projects.clear();
        alerts_.clear();
        WriteSettingString(kSettingsCurrentUser, "UsageStats", "LastFailedReason", "");
        choices_.push_back({p1, p2});
        answers_ = {c.answer};
        EXPECT_EQ(Run(true), c.result);
        EXPECT_EQ(host_.projects, c.loaded);
        ASSERT_EQ(alerts_.size(), 1u);
        EXPECT_EQ(alerts_[0],
                  "Load New Project?|Klangor can only load one project at a time. Would you like to "
                  "close the current project 'first.krp' and load the new project 'second'?");
        EXPECT_EQ(Setting("UsageStats", "LastFailedReason"), c.reason);
        EXPECT_EQ(host_.CountOpenFiles(), 0) << "projects are not opened as audio";
    }
    EXPECT_EQ(Setting("Settings", "OpenProjectDir"), files_);
}

TEST_F(OpenDialog, MixedAupFilesAskOnceWithTheRepeatBoxAndOpenAsAudio)
{
    std::vector<std::string> aups;
    for (const char* name : {"a.aup", "b.aup", "c.aup"}) {
        aups.push_back(files_ + "/" + name);
        std::ofstream(aups.back()) << "<project/>";
    }
    choices_.push_back(aups);
    tick_ = true;   // the repeat box
    answers_ = {2}; // "Load as mixed file"; the loader's reports take OK
    Run();
    EXPECT_EQ(AlertsTitled("Load .aup file"), 1);
    EXPECT_TRUE(host_.projects.empty());
    EXPECT_EQ(host_.tried, (std::vector<std::string>{"a.aup", "b.aup", "c.aup"})) << "each went to the open";

    // Without the box each asks; "Load separate tracks" loads them as projects.
    tick_ = false;
    alerts_.clear();
    host_.tried.clear();
    choices_.push_back({aups[0], aups[1]});
    answers_ = {1, 1, 1};
    Run();
    EXPECT_EQ(AlertsTitled("Load .aup file"), 2);
    EXPECT_EQ(host_.projects, (std::vector<std::string>{"a.aup", "b.aup"}));
    EXPECT_TRUE(host_.tried.empty());
}

TEST_F(OpenDialog, TheFileLimitEndsThePassQuietly)
{
    host_.limit = 1;
    choices_.push_back({Wave("one.wav"), Wave("two.wav"), Wave("three.wav")});
    EXPECT_TRUE(Run());
    EXPECT_EQ(host_.Opened(), (std::vector<std::string>{"one.wav"}));
    EXPECT_EQ(host_.limitMessages, 1) << "the pass ends at the first refusal";
    EXPECT_TRUE(alerts_.empty());
}

} // namespace
