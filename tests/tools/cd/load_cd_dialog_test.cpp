// The Load CD dialog over disc images made with sox: the drive list, the
// rows of the audio tracks, loading them sample for sample, the swapped and
// the empty drive, the stored choices, a failed load keeping what was done,
// and the names from a lookup stand-in on 127.0.0.1.

#include "tools/cd/load_cd_dialog.h"

#include "audio/storage/cache_streams.h"
#include "core/files/process.h"
#include "core/net/net_test_helper.h"
#include "core/settings/maker_hosts.h"
#include "core/settings/settings_store.h"
#include "platform/net/tls_client.h"
#include "platform/runloop/run_loop.h"
#include "platform/system/cd_drive.h"
#include "platform/ui/alert.h"
#include "platform/ui/application.h"
#include "platform/ui/window.h"
#include "platform/ui/headless/inject.h"
#include "tests/audio/storage/storage_fixture.h"
#include "tests/editor/files/raw_dialog_test_helper.h"
#include "tests/platform/system/cd_image_helper.h"
#include "tests/platform/system/scripted_drive_helper.h"
#include "tests/tools/cd/cd_track_samples.h"
#include "toolkit/controls/disc_media_observer.h"
#include "toolkit/controls/pull_down_list.h"
#include "toolkit/window/base/command_routing.h"
#include "toolkit/window/base/controls.h"
#include "tools/cd/cd_track_load.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

struct Row
{
    std::string number, name, duration;
    bool operator==(const Row& o) const { return number == o.number && name == o.name && duration == o.duration; }
};

std::ostream& operator<<(std::ostream& out, const Row& r)
{
    return out << r.number << "|" << r.name << "|" << r.duration;
}

// What the dialog shows at one moment.
struct Shown
{
    std::vector<std::string> drives;
    int selectedDrive = -1;
    std::vector<Row> rows;
    bool loadEnabled = false;
    std::string loadText;
    int lookupBox = -1;
};

Shown Look(LoadCDDialog& d)
{
    Shown s;
    platform::View* v = d.view.get();
    for (int i = 0; i < LPullDownList::GetItemCount(v, kCdDriveListId); ++i) {
        char text[600] = {};
        LPullDownList::GetItemText(v, kCdDriveListId, i, text);
        s.drives.push_back(text);
    }
    s.selectedDrive = LPullDownList::GetSelectedIndex(v, kCdDriveListId);
    for (int32_t r = 0; r < LListView::GetRowCount(v, kCdTrackListId); ++r) {
        Row row;
        for (int c = 0; c < 3; ++c) {
            char text[260] = {};
            LListView::GetItemTextAt(v, kCdTrackListId, r, c, text);
            (c == 0 ? row.number : c == 1 ? row.name : row.duration) = text;
        }
        s.rows.push_back(row);
    }
    if (auto* ok = LControl::Find(v, kCmdOK)) {
        s.loadEnabled = ok->IsEnabled();
        if (auto* b = dynamic_cast<platform::Button*>(ok))
            s.loadText = b->title;
    }
    s.lookupBox = LButton::GetState(v, kCdLookupBoxId);
    return s;
}

// The image driver's vendor and model as cd-info reports them.
std::string CdInfoField(const std::string& cue, const std::string& field)
{
    std::string out;
    if (FILE* p = popen(("cd-info --no-header '" + cue + "' 2>/dev/null").c_str(), "r")) {
        char buffer[512];
        while (fgets(buffer, sizeof buffer, p))
            out += buffer;
        pclose(p);
    }
    const size_t at = out.find("\n" + field);
    if (at == std::string::npos)
        return "";
    const size_t colon = out.find(": ", at);
    const size_t end = out.find('\n', colon);
    return out.substr(colon + 2, end - colon - 2);
}

std::string Setting(const char* name)
{
    char text[260] = {};
    ReadSettingString(kSettingsCurrentUser, "Settings", name, "", text);
    return text;
}

class LoadCdDialogTest : public StorageFixture
{
protected:
    void SetUp() override
    {
        StorageFixture::SetUp();
        platform::headless::SetScreens({1920, 1080}, 1.0);
        platform::SetAlertPresenter([this](platform::Alert& alert) {
            std::lock_guard<std::mutex> lock(mutex_);
            alerts.push_back(alert.informativeText);
            alert.Respond(platform::kAlertFirstButton);
        });
        // Data first, then two tones: the rows are tracks 2 and 3.
        ASSERT_TRUE(cdimage::Make(images_.Path(), "enhanced", {{60, false}, {4650, true, 440}, {113, true, 1000}},
                                  &enhanced_));
        ASSERT_TRUE(cdimage::Make(images_.Path(), "other", {{90, true, 330}, {80, true, 550}}, &other_));
        drives_ = {enhanced_.cue};
        platform::SetDiscDriveList([this] {
            std::lock_guard<std::mutex> lock(mutex_);
            scanFlagSeen.push_back(AreDiscNotificationsSuspended());
            return drives_;
        });
        // Lookups stay on the machine: nothing listens on port 1.
        WriteSettingString(kSettingsCurrentUser, "Servers", "MusicBrainz", "127.0.0.1:1");
        WriteSettingString(kSettingsCurrentUser, "Settings", "bUseCDDB", "0");
    }
    void TearDown() override
    {
        platform::SetDiscDriveList(nullptr);
        platform::SetAlertPresenter(nullptr);
        SetURLOpener(nullptr);
        while (platform::RunLoop::PendingPosts() > 0)
            platform::RunLoop::Step(false);
        EXPECT_TRUE(platform::Application::Shared().Windows().empty()) << "a dialog was left open";
        StorageFixture::TearDown();
    }

    void SetDrives(std::vector<std::string> drives)
    {
        std::lock_guard<std::mutex> lock(mutex_);
        drives_ = std::move(drives);
    }

    cdimage::Folder images_;
    cdimage::Image enhanced_, other_;
    std::mutex mutex_;
    std::vector<std::string> drives_;
    std::vector<std::string> alerts;
    std::vector<bool> scanFlagSeen;
};

TEST_F(LoadCdDialogTest, AudioTracksAreListedByTheirNumbersAndLoadWhole)
{
    const std::string vendor = CdInfoField(enhanced_.cue, "Vendor");
    const std::string model = CdInfoField(enhanced_.cue, "Model");
    ASSERT_FALSE(vendor.empty());
    Shown shown;
    bool shownDuringLoad = false;
    rawdialogs::Respond<LoadCDDialog>([&](LoadCDDialog& d) {
        shown = Look(d);
        rawdialogs::Press(d, kCmdOK); // nothing selected: every row
        shownDuringLoad = true;
    });
    std::vector<KRCdTrack> tracks;
    EXPECT_TRUE(RunLoadCdDialog(nullptr, 1, &tracks));
    EXPECT_TRUE(shownDuringLoad);
    EXPECT_EQ(shown.drives,
              std::vector<std::string>{vendor + " " + model + " " + vendor.substr(0, 8) + " (CD-ROM or burnt CD-R)"});
    EXPECT_EQ(shown.selectedDrive, 0);
    // 4650 sectors are 62 s, 113 sectors 1 s; the data track has no row.
    EXPECT_EQ(shown.rows, (std::vector<Row>{{"2", "Track 02", "1:02"}, {"3", "Track 03", "0:01"}}));
    EXPECT_TRUE(shown.loadEnabled);
    EXPECT_EQ(shown.loadText, "Load");
    EXPECT_EQ(shown.lookupBox, 0);
    ASSERT_EQ(tracks.size(), 2u);
    for (size_t k = 0; k < 2; ++k) {
        SCOPED_TRACE(k);
        EXPECT_EQ(tracks[k].name, k == 0 ? "Track 02" : "Track 03");
        EXPECT_EQ(tracks[k].sound.GetRate(), 44100);
        EXPECT_EQ(tracks[k].sound.GetChannels(), 2);
        EXPECT_EQ(tracks[k].sound.GetFlag(), k + 2);
        EXPECT_EQ(cdimage::DifferingSamples(tracks[k].sound, enhanced_.samples[k + 1]), 0u);
    }
    EXPECT_TRUE(alerts.empty());
    EXPECT_EQ(Setting("bUseCDDB"), "0");
    EXPECT_EQ(Setting("Drive"), "0");
    // The scan ran with disc notices suspended, and they are back.
    EXPECT_NE(std::find(scanFlagSeen.begin(), scanFlagSeen.end(), true), scanFlagSeen.end());
    EXPECT_FALSE(AreDiscNotificationsSuspended());
}

TEST_F(LoadCdDialogTest, ASwappedOrEmptyDriveEmptiesTheListAndKeepsTheDialogOpen)
{
    const struct
    {
        const char* name;
        std::string nowInDrive;
        const char* message;
    } cases[] = {
        {"another disc", other_.cue,
         "A different CD is in the drive. Please press Refresh to update the track list"},
        {"no disc", images_.File("gone.cue"), "The DVD/CD drive is empty"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SetDrives({enhanced_.cue});
        alerts.clear();
        Shown before, after, refreshed;
        bool open = false;
        rawdialogs::Respond<LoadCDDialog>([&](LoadCDDialog& d) {
            before = Look(d);
            SetDrives({c.nowInDrive});
            rawdialogs::Press(d, kCmdOK);
            after = Look(d);
            open = d.IsShown();
            rawdialogs::Press(d, kCdRefreshId);
            refreshed = Look(d);
            rawdialogs::Press(d, kCmdCancel);
        });
        std::vector<KRCdTrack> tracks;
        EXPECT_FALSE(RunLoadCdDialog(nullptr, 1, &tracks));
        EXPECT_EQ(before.rows.size(), 2u);
        EXPECT_TRUE(open);
        EXPECT_TRUE(after.rows.empty());
        EXPECT_FALSE(after.loadEnabled);
        EXPECT_EQ(alerts, std::vector<std::string>{c.message});
        EXPECT_TRUE(tracks.empty());
        // Refresh lists what is in the drive now.
        EXPECT_EQ(refreshed.rows.size(), c.nowInDrive == other_.cue ? 2u : 0u);
        ASSERT_EQ(refreshed.drives.size(), 1u);
        const std::string media = c.nowInDrive == other_.cue ? "(CD-ROM or burnt CD-R)" : "(No Disc)";
        EXPECT_EQ(refreshed.drives[0].substr(refreshed.drives[0].size() - media.size()), media);
        EXPECT_EQ(Setting("bUseCDDB"), "0") << "nothing was loaded, nothing stored";
    }
}

TEST_F(LoadCdDialogTest, StoredDriveAndLookupChoiceAndTheSelectedRowsOnly)
{
    SetDrives({enhanced_.cue, other_.cue});
    const struct
    {
        const char* stored;
        int selected;
    } cases[] = {{"5", 0}, {"-1", 0}, {"1", 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored);
        WriteSettingString(kSettingsCurrentUser, "Settings", "Drive", c.stored);
        Shown shown;
        rawdialogs::Respond<LoadCDDialog>([&](LoadCDDialog& d) {
            shown = Look(d);
            rawdialogs::Press(d, kCmdCancel);
        });
        std::vector<KRCdTrack> tracks;
        EXPECT_FALSE(RunLoadCdDialog(nullptr, 2, &tracks));
        EXPECT_EQ(shown.drives.size(), 2u);
        EXPECT_EQ(shown.selectedDrive, c.selected);
        EXPECT_EQ(shown.rows.size(), 2u);
        EXPECT_EQ(shown.rows[0].number, c.selected == 0 ? "2" : "1");
        EXPECT_EQ(Setting("Drive"), std::to_string(c.selected)) << "closing stores the drive";
    }

    // An empty stored choice counts as checked; unchecking is stored with a load.
    WriteSettingString(kSettingsCurrentUser, "Settings", "bUseCDDB", "");
    WriteSettingString(kSettingsCurrentUser, "Settings", "Drive", "0");
    int boxAtOpen = -1;
    Shown other;
    rawdialogs::Respond<LoadCDDialog>([&](LoadCDDialog& d) {
        boxAtOpen = LButton::GetState(d.view.get(), kCdLookupBoxId);
        LButton::SetState(d.view.get(), kCdLookupBoxId, 0);
        LPullDownList::SetSelectedIndex(d.view.get(), kCdDriveListId, 1);
        d.OnCommand(kCdDriveChanged, 0);
        other = Look(d);
        LListView::SelectRow(d.view.get(), kCdTrackListId, 1);
        rawdialogs::Press(d, kCmdOK);
    });
    std::vector<KRCdTrack> tracks;
    EXPECT_TRUE(RunLoadCdDialog(nullptr, 2, &tracks));
    EXPECT_EQ(boxAtOpen, 1);
    EXPECT_EQ(other.rows, (std::vector<Row>{{"1", "Track 01", "0:01"}, {"2", "Track 02", "0:01"}}));
    ASSERT_EQ(tracks.size(), 1u);
    EXPECT_EQ(tracks[0].name, "Track 02");
    EXPECT_EQ(tracks[0].sound.GetFlag(), 2);
    EXPECT_EQ(cdimage::DifferingSamples(tracks[0].sound, other_.samples[1]), 0u);
    EXPECT_EQ(Setting("bUseCDDB"), "0");
    EXPECT_EQ(Setting("Drive"), "1");
    int boxNextTime = -1;
    rawdialogs::Respond<LoadCDDialog>([&](LoadCDDialog& d) {
        boxNextTime = LButton::GetState(d.view.get(), kCdLookupBoxId);
        rawdialogs::Press(d, kCmdCancel);
    });
    RunLoadCdDialog(nullptr, 2, &tracks);
    EXPECT_EQ(boxNextTime, 0);
}

TEST_F(LoadCdDialogTest, LoadingAllFollowsTheListsSortedOrder)
{
    std::vector<cdimage::Track> ten;
    for (int i = 0; i < 10; ++i)
        ten.push_back({75, true, 200 + 50 * i});
    cdimage::Image disc;
    ASSERT_TRUE(cdimage::Make(images_.Path(), "ten", ten, &disc));
    SetDrives({disc.cue});
    Shown sorted;
    rawdialogs::Respond<LoadCDDialog>([&](LoadCDDialog& d) {
        if (LCocoaListViewManager* m = LListView::Manager(d.view.get(), kCdTrackListId))
            m->sortRowsUsingColumn(0, false);
        sorted = Look(d);
        rawdialogs::Press(d, kCmdOK);
    });
    std::vector<KRCdTrack> tracks;
    EXPECT_TRUE(RunLoadCdDialog(nullptr, 1, &tracks));
    ASSERT_EQ(sorted.rows.size(), 10u);
    EXPECT_EQ(sorted.rows[0].number, "10") << "numbers sort by value";
    EXPECT_EQ(sorted.rows[1].number, "9");
    ASSERT_EQ(tracks.size(), 10u);
    for (size_t k = 0; k < 10; ++k) {
        EXPECT_EQ(tracks[k].sound.GetFlag(), 10 - k);
        char title[16];
        std::snprintf(title, sizeof title, "Track %.2d", int(10 - k));
        EXPECT_EQ(tracks[k].name, title);
    }
    EXPECT_EQ(cdimage::DifferingSamples(tracks[0].sound, disc.samples[9]), 0u);
    EXPECT_EQ(cdimage::DifferingSamples(tracks[9].sound, disc.samples[0]), 0u);
}

TEST_F(LoadCdDialogTest, ADiscGoneInMidLoadEndsItKeepingTheTracksBefore)
{
    // Tracks open on their own threads, one drive look-up each: the disc is
    // gone for every opener after the first.
    auto openers = std::make_shared<std::atomic<int>>(0);
    platform::SetDiscDriveList([this, openers] {
        std::lock_guard<std::mutex> lock(mutex_);
        if (!platform::RunLoop::IsMainThread() && ++*openers > 1)
            return std::vector<std::string>{images_.File("gone.cue")};
        return drives_;
    });
    bool open = false;
    rawdialogs::Respond<LoadCDDialog>([&](LoadCDDialog& d) {
        rawdialogs::Press(d, kCmdOK);
        open = !d.closing;
        if (open)
            rawdialogs::Press(d, kCmdCancel);
    });
    std::vector<KRCdTrack> tracks;
    EXPECT_TRUE(RunLoadCdDialog(nullptr, 1, &tracks)) << "the track read is handed on";
    EXPECT_FALSE(open);
    EXPECT_EQ(*openers, 2);
    EXPECT_EQ(alerts, std::vector<std::string>{"Track 3 could not be read from the CD"});
    ASSERT_EQ(tracks.size(), 1u) << "the track that failed is not handed on";
    EXPECT_EQ(tracks[0].name, "Track 02");
    EXPECT_EQ(tracks[0].sound.GetFlag(), 2);
    EXPECT_EQ(cdimage::DifferingSamples(tracks[0].sound, enhanced_.samples[1]), 0u);
}

TEST_F(LoadCdDialogTest, ScansThatFindNothingOrFailAndTheHelpArticle)
{
    // No drives: the message, then the dialog closes as cancelled.
    SetDrives({});
    std::vector<KRCdTrack> tracks;
    rawdialogs::Respond<LoadCDDialog>([](LoadCDDialog& d) { rawdialogs::Press(d, kCmdOK); });
    EXPECT_FALSE(RunLoadCdDialog(nullptr, 0, &tracks));
    EXPECT_EQ(alerts, std::vector<std::string>{
                          "No CD-ROM drives have been detected. If you do have a CD-ROM drive installed, but see "
                          "this message, please read the Help topic relating to Loading CD Tracks."});
    EXPECT_TRUE(tracks.empty());
    while (platform::RunLoop::PendingPosts() > 0)
        platform::RunLoop::Step(false);

    // Nine drives list eight; a drive gone in mid-scan fails it, and the
    // scan flag is cleared all the same.
    SetDrives(std::vector<std::string>(9, other_.cue));
    alerts.clear();
    Shown nine, failed;
    rawdialogs::Respond<LoadCDDialog>([&](LoadCDDialog& d) {
        nine = Look(d);
        auto calls = std::make_shared<int>(0);
        platform::SetDiscDriveList([calls, this] {
            std::lock_guard<std::mutex> lock(mutex_);
            return ++*calls == 1 ? drives_ : std::vector<std::string>();
        });
        rawdialogs::Press(d, kCdRefreshId);
        failed = Look(d);
        rawdialogs::Press(d, kCmdHelp);
        rawdialogs::Press(d, kCmdCancel);
    });
    static std::vector<std::string> opened;
    opened.clear();
    SetURLOpener([](const char* url) {
        opened.push_back(url);
        return true;
    });
    EXPECT_FALSE(RunLoadCdDialog(nullptr, 9, &tracks));
    EXPECT_EQ(nine.drives.size(), 8u);
    EXPECT_TRUE(failed.drives.empty());
    EXPECT_TRUE(failed.rows.empty());
    EXPECT_EQ(alerts, std::vector<std::string>{"Error Loading CD Drives"});
    EXPECT_FALSE(AreDiscNotificationsSuspended());
    char host[260];
    GetMakerHost(MakerHost::kHelpSite, host);
    EXPECT_EQ(opened, std::vector<std::string>{"https://" + std::string(host) + "/kb/1281.html"});
}

// A task context whose Wait is the user pressing Cancel while the copy runs.
class CancelInCopy : public nettest::TestTaskContext
{
public:
    bool IsCancelled() override { return waited || TestTaskContext::IsCancelled(); }
    int Wait(const LSignalObject&, uint32_t) override
    {
        waited = true;
        return kWaitCancelled;
    }
    void SetStatusText(const char* text, int line) override
    {
        std::lock_guard<std::mutex> lock(mutex);
        statuses.push_back(std::to_string(line) + ":" + text);
    }
    std::atomic<bool> waited{false};
    std::vector<std::string> statuses;
};

TEST_F(LoadCdDialogTest, CancellingTheCopyStopsItsWorkerFirst)
{
    CancelInCopy task;
    LCutListAudio list;
    const uint32_t first = enhanced_.starts[1];
    EXPECT_EQ(LoadCdTrack(&task, 0, 2, first, first + 4649, &list), 1);
    EXPECT_TRUE(task.waited);
    ASSERT_FALSE(task.statuses.empty());
    EXPECT_EQ(task.statuses.back(), "0:Waiting for the process to stop");
}

// The lookup stand-in names the rows; the names go with the loaded tracks.
class LoadCdLookupTest : public LoadCdDialogTest
{
protected:
    LoadCdLookupTest() : authority_("Klangor Test Authority") {}
    void SetUp() override
    {
        LoadCdDialogTest::SetUp();
        platform::SetTlsExtraTrustFile(authority_.WritePem(images_.Path(), "ca.pem").c_str());
        // Audio, audio, data, audio: the same disc as the lookup tests.
        ASSERT_TRUE(cdimage::Make(images_.Path(), "disc", {{75}, {113, true, 1000}, {60, false}, {40}}, &disc_));
        SetDrives({disc_.cue});
    }
    void TearDown() override
    {
        server_.reset();
        platform::SetTlsExtraTrustFile(nullptr);
        LoadCdDialogTest::TearDown();
    }
    nettest::TestAuthority authority_;
    cdimage::Image disc_;
    std::unique_ptr<nettest::TestServer> server_;
};

TEST_F(LoadCdLookupTest, RowsCarryTheNamesTheServiceGives)
{
    const std::string discIdPath =
        "/ws/2/discid/t1i9nHj.Vpo20UhI2o3ooDFi.uQ-?fmt=json&inc=recordings+artist-credits";
    const std::string answer =
        R"({"releases":[{"title":"Album","artist-credit":[{"name":"Ann","joinphrase":""}],"media":[)"
        R"({"discs":[{"id":"t1i9nHj.Vpo20UhI2o3ooDFi.uQ-"}],"tracks":[{"title":"Sun"},{"title":"Moon"}]}]}]})";
    server_ = std::make_unique<nettest::TestServer>(
        [discIdPath, answer](nettest::TestPeer& peer, const nettest::TestRequest& request) {
            peer.Write(request.target == discIdPath
                           ? "HTTP/1.0 200 OK\r\nContent-Type: application/json\r\n\r\n" + answer
                           : std::string("HTTP/1.0 404 Not Found\r\n\r\n{}"));
        },
        authority_.MakeServerContext("IP:127.0.0.1"));
    WriteSettingString(kSettingsCurrentUser, "Servers", "MusicBrainz", server_->HostPort().c_str());
    WriteSettingString(kSettingsCurrentUser, "Settings", "bUseCDDB", "1");
    Shown shown;
    rawdialogs::Respond<LoadCDDialog>([&](LoadCDDialog& d) {
        shown = Look(d);
        LListView::SelectRow(d.view.get(), kCdTrackListId, 1);
        rawdialogs::Press(d, kCmdOK);
    });
    std::vector<KRCdTrack> tracks;
    EXPECT_TRUE(RunLoadCdDialog(nullptr, 1, &tracks));
    EXPECT_EQ(shown.lookupBox, 1);
    EXPECT_EQ(shown.rows, (std::vector<Row>{{"1", "Sun", "0:01"}, {"2", "Moon", "0:01"}, {"4", "Track 04", "0:00"}}));
    ASSERT_EQ(tracks.size(), 1u);
    EXPECT_EQ(tracks[0].name, "Moon");
    EXPECT_EQ(server_->Requests().size(), 1u) << "one lookup for one listing";
    EXPECT_EQ(cdimage::DifferingSamples(tracks[0].sound, disc_.samples[1]), 0u);
    EXPECT_EQ(Setting("bUseCDDB"), "1");
}

// Scripted drives: READ TOC from byte fixtures, sectors from the images.
class LoadCdScriptedTest : public LoadCdDialogTest
{
protected:
    void SetUp() override
    {
        LoadCdDialogTest::SetUp();
        SetDrives({"scripted drive"});
    }
    static size_t RowOf(const Shown& shown, const std::string& number)
    {
        for (size_t r = 0; r < shown.rows.size(); ++r)
            if (shown.rows[r].number == number)
                return r;
        return SIZE_MAX;
    }
};

TEST_F(LoadCdScriptedTest, AnEnhancedCdsLastAudioTrackIsListedAndLoadedWithoutTheSessionGap)
{
    // Short tones at tracks 1 and 2, 20,000 sectors at track 3; the rest holes.
    cdimage::Image disc;
    ASSERT_TRUE(cdimage::MakeSparse(images_.Path(), "enhanced2",
                                    {{0, 75, true, 440}, {20000, 75, true, 550}, {40000, 20000, true, 660},
                                     {71400, 0, false}},
                                    80000, &disc));
    const struct
    {
        const char* name;
        std::vector<uint8_t> sessions;
        const char* third;
    } cases[] = {
        {"track 4 opens session 2", scripted::kSecondSessionAtTrack4, "4:26"},
        {"one session", scripted::kOneSession, "6:58"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        scripted::Mmc mmc;
        mmc.toc = scripted::kEnhancedToc;
        mmc.sessions = c.sessions;
        // The gap between the sessions cannot be read.
        auto damage = std::make_shared<scripted::DamagedRead>();
        damage->badFirst = 60000;
        damage->badEnd = 71400;
        scripted::Device device("scripted drive", disc.cue, &mmc, damage);
        const bool load = c.sessions == scripted::kSecondSessionAtTrack4;
        Shown shown;
        rawdialogs::Respond<LoadCDDialog>([&](LoadCDDialog& d) {
            shown = Look(d);
            // A track that takes in the gap is not loaded: its read would retry for minutes.
            const size_t row = RowOf(shown, "3");
            if (load && row != SIZE_MAX && shown.rows[row].duration == c.third) {
                LListView::SelectRow(d.view.get(), kCdTrackListId, int32_t(row));
                rawdialogs::Press(d, kCmdOK);
            }
            if (!d.closing)
                rawdialogs::Press(d, kCmdCancel);
        });
        std::vector<KRCdTrack> tracks;
        EXPECT_EQ(RunLoadCdDialog(nullptr, 1, &tracks), load);
        EXPECT_EQ(shown.rows, (std::vector<Row>{{"1", "Track 01", "4:26"},
                                                {"2", "Track 02", "4:26"},
                                                {"3", "Track 03", c.third}}));
        if (!load)
            continue;
        EXPECT_TRUE(alerts.empty());
        ASSERT_EQ(tracks.size(), 1u);
        EXPECT_EQ(tracks[0].sound.GetFlag(), 3);
        EXPECT_EQ(tracks[0].sound.GetLength(), LSoundTime(20000) * 588) << "exactly sectors 40,000 to 59,999";
        EXPECT_EQ(cdimage::DifferingSamples(tracks[0].sound, disc.samples[2]), 0u);
        EXPECT_LE(damage->highest, 59999) << "the drive was asked for the gap";
        EXPECT_EQ(damage->failures, 0);
    }
}

TEST_F(LoadCdScriptedTest, ADriveStillSpinningUpLoadsAtTheFirstLoadAndASwapIsStillSeen)
{
    cdimage::Image disc;
    ASSERT_TRUE(cdimage::Make(images_.Path(), "small", {{75, true, 440}, {113, true, 1000}}, &disc));
    // Tracks at 0 and 75, lead-out at 188; the other disc has its second at 80.
    const std::vector<uint8_t> toc = {0x00, 0x1A, 0x01, 0x02, 0x00, 0x10, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00,
                                      0x00, 0x10, 0x02, 0x00, 0x00, 0x00, 0x00, 0x4B, 0x00, 0x10, 0xAA, 0x00,
                                      0x00, 0x00, 0x00, 0xBC};
    const std::vector<uint8_t> other = {0x00, 0x1A, 0x01, 0x02, 0x00, 0x10, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00,
                                        0x00, 0x10, 0x02, 0x00, 0x00, 0x00, 0x00, 0x50, 0x00, 0x10, 0xAA, 0x00,
                                        0x00, 0x00, 0x00, 0xBC};
    const struct
    {
        const char* name;
        bool swapped;
    } cases[] = {{"the same disc", false}, {"another disc at Load", true}};
    const std::thread::id mainThread = std::this_thread::get_id();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        alerts.clear();
        scripted::Mmc mmc;
        mmc.toc = toc;
        mmc.sessions = scripted::kOneSession;
        mmc.notReadyFirst = 1;
        mmc.context = [] {
            platform::Window* modal = platform::Application::Shared().ModalWindow();
            return modal ? modal->Title() : std::string("no modal window");
        };
        scripted::Device device("scripted drive", disc.cue, &mmc);
        Shown before, after;
        rawdialogs::Respond<LoadCDDialog>([&](LoadCDDialog& d) {
            before = Look(d);
            if (c.swapped)
                mmc.toc = other;
            rawdialogs::Press(d, kCmdOK);
            if (!d.closing) {
                after = Look(d);
                rawdialogs::Press(d, kCmdCancel);
            }
        });
        std::vector<KRCdTrack> tracks;
        EXPECT_EQ(RunLoadCdDialog(nullptr, 1, &tracks), !c.swapped);
        EXPECT_EQ(before.rows, (std::vector<Row>{{"1", "Track 01", "0:01"}, {"2", "Track 02", "0:01"}}));
        if (c.swapped) {
            EXPECT_EQ(alerts, std::vector<std::string>{
                                  "A different CD is in the drive. Please press Refresh to update the track list"});
            EXPECT_TRUE(after.rows.empty());
            EXPECT_TRUE(tracks.empty());
        } else {
            EXPECT_TRUE(alerts.empty());
            ASSERT_EQ(tracks.size(), 2u);
            for (size_t k = 0; k < 2; ++k)
                EXPECT_EQ(cdimage::DifferingSamples(tracks[k].sound, disc.samples[k]), 0u) << k;
        }
        // Every READ TOC went out inside a progress window, none from the dialog itself.
        const std::vector<scripted::Mmc::Command> commands = mmc.Commands();
        ASSERT_FALSE(commands.empty());
        EXPECT_TRUE(commands[0].notReady);
        bool checkedAtLoad = false;
        for (const scripted::Mmc::Command& command : commands) {
            EXPECT_EQ(command.thread, mainThread);
            EXPECT_TRUE(command.context == "Loading Track(s)" || command.context == "Checking CD")
                << "READ TOC format " << int(command.format) << " sent over \"" << command.context << "\"";
            checkedAtLoad |= command.context == "Checking CD";
        }
        EXPECT_TRUE(checkedAtLoad) << "the disc was not read again at Load";
    }
}

TEST_F(LoadCdScriptedTest, ATrackWithAnUnreadableSectorEndsTheLoadHandingOnTheTracksBefore)
{
    cdimage::Image disc;
    ASSERT_TRUE(cdimage::Make(images_.Path(), "three", {{75, true, 440}, {100, true, 1000}, {75, true, 660}}, &disc));
    const struct
    {
        const char* name;
        int track;   // the track with the bad sector, 0 for none
        int32_t bad; // the sector within it
        bool ends;   // the dialog closes with OK
        size_t loaded;
        std::vector<std::string> alerts;
    } cases[] = {
        {"sector 50 of track 2 unreadable", 2, 50, true, 1, {"Track 2 could not be read from the CD"}},
        {"every sector readable", 0, 0, true, 3, {}},
        // Nothing read: the list stays for another choice.
        {"sector 10 of track 1 unreadable", 1, 10, false, 0, {"Track 1 could not be read from the CD"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        alerts.clear();
        auto damage = std::make_shared<scripted::DamagedRead>();
        damage->badFirst = c.track == 0 ? -1 : int32_t(disc.starts[size_t(c.track - 1)]) + c.bad;
        damage->badEnd = damage->badFirst + 1;
        scripted::Device device("scripted drive", disc.cue, nullptr, damage);
        Shown after;
        bool open = false;
        rawdialogs::Respond<LoadCDDialog>([&](LoadCDDialog& d) {
            rawdialogs::Press(d, kCmdOK);
            open = !d.closing;
            if (open) {
                after = Look(d);
                rawdialogs::Press(d, kCmdCancel);
            }
        });
        std::vector<KRCdTrack> tracks;
        EXPECT_EQ(RunLoadCdDialog(nullptr, 1, &tracks), c.ends);
        EXPECT_EQ(open, !c.ends);
        EXPECT_EQ(alerts, c.alerts);
        ASSERT_EQ(tracks.size(), c.loaded) << "the failed track is not handed on";
        for (size_t k = 0; k < c.loaded; ++k) {
            EXPECT_EQ(tracks[k].sound.GetFlag(), k + 1);
            EXPECT_EQ(tracks[k].name, "Track 0" + std::to_string(k + 1));
            EXPECT_EQ(cdimage::DifferingSamples(tracks[k].sound, disc.samples[k]), 0u) << k;
        }
        if (open) {
            EXPECT_EQ(after.rows.size(), 3u) << "the list stays for another try";
        }
    }
}

} // namespace
