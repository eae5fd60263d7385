// The transport, file and edit command groups of the main window, driven
// through OnCommand with the player and recorder seam recorded, over file
// windows whose sounds are sox-made WAVs in real caches.

#include "app/mainwindow/main_dialog.h"
#include "app/mainwindow/dispatch/command_state.h"
#include "app/mainwindow/commands/command_groups.h"
#include "app/mainwindow/commands/shown_command_groups_dialogs.h"

#include "audio/storage/cache_streams.h"
#include "core/settings/settings_store.h"
#include "core/text/paths.h"
#include "editor/commands/dialogs/select_time_dialog.h"
#include "editor/commands/dialogs/zoom_db_dialog.h"
#include "editor/filewindow/file_window.h"
#include "effects/framework/dialogs/peak_limiter_dialog.h"
#include "platform/runloop/run_loop.h"
#include "platform/ui/alert.h"
#include "platform/ui/file_panel.h"
#include "platform/ui/headless/inject.h"
#include "tests/app/mainwindow/commands/file_command_test_helper.h"
#include "tests/editor/files/raw_dialog_test_helper.h"
#include "tests/editor/filewindow/document_fixture.h"
#include "tests/toolkit/window/toolkit_window_helper.h"
#include "toolkit/controls/number_input.h"
#include "toolkit/controls/pull_down_list.h"
#include "toolkit/window/base/command_routing.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace {

using filecommandtest::HostWindow;
using filecommandtest::OpenPlacedFileWindow;
using filecommandtest::Setting;

// Each test sets settings and answer fields, sends a command number, and then checks recorded
// transport calls, the document, the settings or the files on disk, with sox and soxi as
// independent measures of sound. SeamDialog records what would reach the player and recorder, and
// its Answers member replies for the dialogs from the same fields, so a test can change a reply
// between two commands. The fixture owns that window, the host its file windows are placed in, and
// the alert and file panel presenters. Dialogs that run their own loop get their response queued
// before the command that opens them.
std::string Shell(const std::string& command)
{
    std::string out;
    FILE* p = popen(command.c_str(), "r");
    char buf[256];
    // If the command can't be started the loop and pclose are skipped and the text stays empty.
    // Only standard output is read, so a command that reports on the error stream needs 2>&1.
    while (p && fgets(buf, sizeof buf, p))
        out += buf;
    if (p)
        pclose(p);
    return out;
}

using Call = MainDialog::TransportCall;

// The main window with the player and recorder answered by the test, and
// the person and the devices the command groups ask answered through a
// stand-in of their dialogs.
class SeamDialog : public MainDialog
{
public:
    // Answers is a member, so it is registered only here in the body, once it exists, and
    // unregistered in the destructor body before it is destroyed.
    SeamDialog() { commandGroupsFacet.SetDialogs(&answers); }
    ~SeamDialog() override { commandGroupsFacet.SetDialogs(nullptr); }
    void CallTransport(Call call, int value) override { calls.emplace_back(call, value); }
    bool IsPlayerPlaying() override { return playing; }
    int32_t RecorderState() override { return recorder; }
    bool IsScrubPlayerRunning() override { return scrubRunning; }
    void Play(LSoundTime from) override { plays.push_back(from); }
    void StopPlayback() override { ++playbackStops; }

    // Keeps a reference to the window and reads its fields at the moment of each call, so changes
    // made by a test take effect at once.
    struct Answers : ShownCommandGroupsDialogs
    {
        explicit Answers(SeamDialog& d) : ShownCommandGroupsDialogs(d, d.filesFacet, d), d(d) {}
        uint32_t RecordDeviceCount() override { return d.devices; }
        // Two channels whatever the device, so channel ids exist next to the device ids.
        uint32_t RecordDeviceChannelCount(int32_t) override { return 2; }
        bool AskLineOfText(const char*, std::string* text) override
        {
            *text = d.lineAnswer;
            return true;
        }
        // The transfer dialog records the service it opens on (-1 for a
        // download) and is cancelled: nothing is posted.
        bool RunCloudTransferDialog(bool upload, int32_t* service, uint32_t*) override
        {
            d.services.push_back(upload ? *service : -1);
            return false;
        }
        bool RunSendFileDialog(const KRSendFileRequest& request) override
        {
            ++d.sendDialogs;
            struct stat st;
            // Looked up while the dialog is supposedly open, since the command removes the folder
            // afterwards and a later look could not tell whether it had existed.
            d.sendFolderExisted = stat(request.tempFolder.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
            // What a dialog leaves behind: the encoded file and a folder of parts.
            for (const std::string& name : d.sendLeaves) {
                // A name ending in a slash makes a folder, any other an empty file. A folder must
                // be listed before its contents, as "parts/" before "parts/a'b", and no name may
                // be empty.
                const std::string path = request.tempFolder + "/" + name;
                if (name.back() == '/')
                    mkdir(path.c_str(), 0700);
                else if (FILE* f = fopen(path.c_str(), "w"))
                    fclose(f);
            }
            return d.sendAnswer;
        }
        SeamDialog& d;
    };
    Answers answers{*this};
    std::vector<std::string> sendLeaves;

    std::vector<std::pair<Call, int>> calls;
    std::vector<LSoundTime> plays;
    std::vector<int32_t> services;
    std::string lineAnswer;
    int playbackStops = 0, sendDialogs = 0;
    bool playing = false, scrubRunning = false, sendAnswer = false, sendFolderExisted = false;
    int32_t recorder = 0;
    uint32_t devices = 2;
};

class CommandGroups : public DocumentFixture
{
protected:
    void SetUp() override
    {
        DocumentFixture::SetUp();
        dialog = std::make_unique<SeamDialog>();
        platform::headless::SetScreens({1920, 1080}, 1.0);
        host.Make(900, 700);
        // Every alert is answered with its first button, so a command that asks something can't
        // hold up the test.
        platform::SetAlertPresenter([this](platform::Alert& alert) {
            alerts.push_back(alert.messageText);
            alert.Respond(platform::kAlertFirstButton);
        });
        platform::SetFilePanelPresenter([this](platform::FilePanel& panel) {
            // An empty pick cancels the panel and any other value confirms that path. Titles are
            // recorded in both cases, so a test can tell a cancelled panel from none at all.
            panels.push_back(panel.title);
            if (pick.empty())
                panel.Cancel();
            else
                panel.Confirm({pick});
        });
    }
    void TearDown() override
    {
        // The dialog goes first, while the host its file windows were placed in still exists. The
        // presenters captured this fixture and are cleared next. Pending posts run before the base
        // takes the fixture down.
        dialog.reset();
        platform::SetAlertPresenter(nullptr);
        platform::SetFilePanelPresenter(nullptr);
        if (host.IsAlive())
            host.DestroyWindow();
        while (platform::RunLoop::PendingPosts() > 0)
            platform::RunLoop::Step(false);
        DocumentFixture::TearDown();
    }

    KRFileWindow* Open(const std::string& wav) { return OpenPlacedFileWindow(*dialog, host, wav); }
    // The bar in args splits the output options from the effects, because sox wants the former
    // before the output path and the latter after it. "-c 1|synth 1 sine 440" becomes -c 1
    // '<path>' synth 1 sine 440. The bar is required.
    std::string Sox(const std::string& name, const std::string& args)
    {
        const std::string path = root_ + "/" + name;
        EXPECT_EQ(system(("sox -V1 -n -r 44100 " + args.substr(0, args.find('|')) + " '" + path + "' " +
                          args.substr(args.find('|') + 1) + " 2>/dev/null")
                             .c_str()),
                  0);
        return path;
    }

    HostWindow host;
    std::unique_ptr<SeamDialog> dialog; // made in SetUp, once the settings point into the test's folder
    std::vector<std::string> alerts, panels;
    std::string pick;
};

} // namespace

TEST_F(CommandGroups, PlayToggleTakesItsFourCases)
{
    // Play is expected when nothing is playing, when the recorder is in state 2, and when the
    // scrub player runs while scrubbing. The other two rows stop.
    struct Case
    {
        const char* name;
        bool playing;
        int32_t recorder;
        bool scrubRunning, scrubbing;
        bool plays, stops;
    } cases[] = {
        {"stopped", false, 0, false, false, true, false},
        {"take in state 2", true, 2, false, false, true, false},
        {"playing, no scrub player", true, 0, false, true, false, true},
        {"scrub player runs, not scrubbing", true, 0, true, false, false, true},
        {"scrubbing", true, 0, true, true, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new window for each row, so no calls or scrub state carry over.
        SeamDialog d;
        d.playing = c.playing;
        d.recorder = c.recorder;
        d.scrubRunning = c.scrubRunning;
        d.commandGroupsFacet.scrubbing = c.scrubbing;
        // Any value but 0 would do; it lets the check below see the position being cleared.
        d.windowTabsFacet.scrubPosition = 77;
        d.OnCommand(111, 0);
        EXPECT_EQ(d.plays.size(), c.plays ? 1u : 0u);
        const bool stopped = !d.calls.empty() && d.calls[0].first == Call::kStopCommand;
        EXPECT_EQ(stopped, c.stops);
        // Of the five rows only "playing, no scrub player" meets this condition.
        if (c.playing && !c.scrubRunning && c.recorder != 2) {
            EXPECT_EQ(d.windowTabsFacet.scrubPosition, 0u) << "a stopped scrub player clears the scrub state";
        }
    }
}

TEST_F(CommandGroups, PauseDuringATakePausesAndTheNextPressResumes)
{
    WriteSettingString(kSettingsCurrentUser, "Recorder", "Mode", "1");
    dialog->recorder = 1;
    dialog->OnCommand(112, 0);
    EXPECT_TRUE(dialog->commandGroupsFacet.recordingPaused);
    EXPECT_EQ(dialog->playbackStops, 1) << "an overdub take stops its playback too";
    EXPECT_EQ(dialog->commandGroupsFacet.lastStatusText, "Recording Paused");
    ASSERT_FALSE(dialog->calls.empty());
    EXPECT_EQ(dialog->calls[0], std::make_pair(Call::kTimer11, 2000));
    EXPECT_EQ(Setting("UsageStats", "RcrdPause"), "1");
    // The recorder now reports that it is idle, so only the recordingPaused flag can tell the
    // command to resume. The calls are cleared to drop the timer call of the first press.
    dialog->recorder = 0;
    dialog->calls.clear();
    dialog->OnCommand(112, 0);
    ASSERT_EQ(dialog->calls.size(), 1u);
    EXPECT_EQ(dialog->calls[0].first, Call::kRecordCommand);
}

TEST_F(CommandGroups, RecordModesSpeedsAndTheOverdubWarning)
{
    // Mode 7 is not one of the four known modes and gets the same command as mode 3.
    for (auto [mode, command] : {std::pair{0, 3052}, {1, 3051}, {2, 3053}, {3, 3050}, {7, 3050}})
        EXPECT_EQ(RecordModeCommand(mode), command) << mode;
    // The command numbers are not consecutive, so the table gives their order: the position in it
    // is the speed index passed on. 3003, for one, stands third and must pass 2.
    const int32_t speeds[9] = {3033, 3034, 3003, 3004, 3035, 3005, 3036, 3037, 3038};
    for (int i = 0; i < 9; ++i) {
        dialog->calls.clear();
        dialog->OnCommand(speeds[i], 0);
        ASSERT_EQ(dialog->calls.size(), 1u);
        EXPECT_EQ(dialog->calls[0], std::make_pair(Call::kSetPlaySpeed, i));
    }
    // The warning needs the player panel and the variant; shown three times.
    dialog->refreshFacet.playerPanel = std::make_unique<KRPlayerPanel>();
    // The panel is there, so a missing count can only be due to the variant. The next test differs
    // from this one in the last letter of it.
    WriteSettingString(kSettingsCurrentUser, "Software", "SVar", "BLxm");
    dialog->OnCommand(3051, 0);
    EXPECT_EQ(Setting("Settings", "iNumOverdubRecordingWarning"), "<none>") << "variant off";
    // The record mode is still switched; the variant affects only the warning.
    EXPECT_EQ(Setting("Recorder", "Mode"), "1");
}

TEST_F(CommandGroups, OverdubWarningShowsThreeTimesWithTheVariant)
{
    WriteSettingString(kSettingsCurrentUser, "Software", "SVar", "BLxa");
    dialog->refreshFacet.playerPanel = std::make_unique<KRPlayerPanel>();
    int shown = 0;
    for (int i = 0; i < 5; ++i) {
        // Cleared before each press, otherwise a text left from the press before would be counted
        // again.
        dialog->dispatchFacet.lastMessageBarText.clear();
        dialog->OnCommand(3051, 0);
        // Adds 1 only when the message starts with these words. Five presses give three messages,
        // and the stored count stops at 3 with them.
        shown += dialog->dispatchFacet.lastMessageBarText.find("Overdub recording") == 0;
    }
    EXPECT_EQ(shown, 3);
    EXPECT_EQ(Setting("Settings", "iNumOverdubRecordingWarning"), "3");
}

TEST_F(CommandGroups, RecordDeviceIdsStopAtThirtyAndChannelsFollow)
{
    dialog->devices = 40; // more devices than ids: 3130 stays a channel
    // No record device is chosen in the sandbox: every device id is a change,
    // 3130 is channel 0 of no device and never device 30.
    struct Case
    {
        // The id less 3100 is the device index, so these rows are devices 1 and 29, the latter
        // being the highest that has an id.
        int command;
        bool changes;
    } cases[] = {{3101, true}, {3129, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        dialog->calls.clear();
        dialog->OnCommand(c.command, 0);
        const bool changed =
            !dialog->calls.empty() && dialog->calls[0].first == Call::kApplyRecordDeviceChange;
        EXPECT_EQ(changed, c.changes);
    }
    // With two devices only indexes 0 and 1 exist, and 3102 is index 2.
    dialog->devices = 2;
    dialog->calls.clear();
    dialog->OnCommand(3102, 0);
    EXPECT_TRUE(dialog->calls.empty()) << "beyond the device count";
}

TEST_F(CommandGroups, GoToStartSecondPressWithinASecondGoesToTheFileStart)
{
    // Without a file the prompt alone.
    dialog->OnCommand(114, 0);
    // No file is open yet, so nothing reaches the transport.
    EXPECT_TRUE(dialog->calls.empty());

    WriteSettingString(kSettingsCurrentUser, "Software", "SVar", "KLANGORGonearon");
    Open(Sox("in.wav", "-c 1|synth 0.2 sine 440"));
    dialog->playing = true;
    dialog->OnCommand(114, 0); // first press: the selection start
    dialog->OnCommand(114, 0); // again at once: the file start
    // Moves the remembered press 1.5 seconds into the past, which takes the next press out of the
    // one-second window without waiting.
    dialog->commandGroupsFacet.lastGoToStartPressMs -= 1500;
    dialog->OnCommand(114, 0); // after more than a second: a single press
    // The value 2 asks for the selection start and 1 for the file start; the third press is back
    // at 2.
    const std::vector<std::pair<Call, int>> expected = {
        {Call::kGoToStart, 2}, {Call::kGoToStart, 1}, {Call::kGoToStart, 2}};
    EXPECT_EQ(dialog->calls, expected);
}

// The Control menu's go-to rows: the file's edges and the selection's.
TEST_F(CommandGroups, GoToRowsTakeTheirEdge)
{
    Open(Sox("in.wav", "-c 1|synth 0.2 sine 440"));
    const struct
    {
        int command;
        Call call;
        int mode;
    } cases[] = {{3007, Call::kGoToStart, 1}, {3008, Call::kGoToStart, 0}, {3012, Call::kGoToEnd, 1},
                 {3009, Call::kGoToEnd, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.command);
        dialog->calls.clear();
        dialog->OnCommand(c.command, 0);
        // The whole list is compared, so a second transport call beside the right one would fail
        // too. Value 1 means the file's edge for both calls.
        const std::vector<std::pair<Call, int>> expected = {{c.call, c.mode}};
        EXPECT_EQ(dialog->calls, expected);
    }
}

// Go to Start holds still only while the metronome clicks under a take.
TEST_F(CommandGroups, GoToStartWaitsOnlyForTheMetronomeUnderATake)
{
    Open(Sox("in.wav", "-c 1|synth 0.2 sine 440"));
    const struct
    {
        // The rows hold back only when the metronome is on, the recorder is not at 0 and the mode
        // is not 1. An absent, empty or "0" value counts as off; "1" and "yes" count as on.
        const char* metronome; // null: absent
        int32_t recorder;
        int32_t mode;
        bool moves;
    } cases[] = {
        {nullptr, 0, 3, true}, {"1", 0, 3, true},  {"0", 2, 3, true}, {"", 1, 3, true},
        {"1", 1, 3, false},    {"1", 2, 0, false}, {"1", 2, 1, true}, {"yes", 2, 2, false},
    };
    for (const auto& c : cases) {
        // Removed first, so the row with null really tests an absent value and not that of the row
        // before.
        RemoveSettingValue(kSettingsCurrentUser, "Settings", "MetronomeEnabled");
        if (c.metronome)
            WriteSettingString(kSettingsCurrentUser, "Settings", "MetronomeEnabled", c.metronome);
        WriteSettingInt("Recorder", "Mode", c.mode);
        dialog->recorder = c.recorder;
        dialog->calls.clear();
        dialog->OnCommand(114, 0);
        // Only the call is compared, not its value: the rows follow each other within a second, so
        // a press may count as a second one and ask for the file start.
        const bool moved = dialog->calls.size() == 1 && dialog->calls[0].first == Call::kGoToStart;
        EXPECT_EQ(moved, c.moves) << (c.metronome ? c.metronome : "(absent)") << " recorder " << c.recorder
                                  << " mode " << c.mode;
        EXPECT_EQ(dialog->calls.size(), c.moves ? 1u : 0u);
    }
    dialog->recorder = 0;
}

TEST_F(CommandGroups, NamesNumbersAndLevels)
{
    EXPECT_EQ(ComponentChannelSuffix(0), " - Left Channel");
    EXPECT_EQ(ComponentChannelSuffix(7), " - Surround Back Right Channel");
    // Names run up to index 7. From 8 on the suffix carries a number, which is the index plus one.
    EXPECT_EQ(ComponentChannelSuffix(8), " - Channel 9");
    EXPECT_EQ(ComponentChannelSuffix(9), " - Channel 10");

    WriteSettingString(kSettingsCurrentUser, "Settings", "SaveRegionCount", "7");
    WriteSettingString(kSettingsCurrentUser, "Settings", "SaveRegionDigits", "3");
    // Count 7 padded to three digits gives 007.
    EXPECT_EQ(SuggestRegionTitle("talk"), "talk-region-007");
    // Reads 12 from the end of the title and also stores its width, 2, in place of the 3 written
    // above.
    EXPECT_EQ(TakeRegionTitleNumber("talk-take12") + 1, 13);
    EXPECT_EQ(Setting("Settings", "SaveRegionDigits"), "2");
    WriteSettingString(kSettingsCurrentUser, "Settings", "SaveRegionDigits", "0");
    // With 0 digits the number is written without padding.
    EXPECT_EQ(SuggestRegionTitle("a"), "a-region-7");

    // The range is 50 to 100: 30 is raised to 50, 120 is cut to 100, and values inside it stay as
    // they are.
    for (auto [in, out] : {std::pair{30.0, 50.0}, {50.0, 50.0}, {75.5, 75.5}, {120.0, 100.0}})
        EXPECT_EQ(ClampPeakLimiterPercent(in), out) << in;
}

TEST_F(CommandGroups, RedactReplacesTheSelectionWithALimitedThousandHertzBeep)
{
    const std::string in = Sox("in.wav", "-c 1|synth 3 sine 440 vol 0.25");
    KRFileWindow* w = Open(in);
    KREditDocument* d = w->Document();
    // From 1 s to 1.5 s at 44100 Hz. The beep replaces these 22050 samples, so the length stays at
    // 3 s, or 132300.
    d->selectionStart = 44100;
    d->selectionEnd = 66150;
    dialog->OnCommand(2046, 0);
    EXPECT_EQ(d->sound.GetLength(), 132300);
    EXPECT_STREQ(d->Slot(d->UndoIndex()).actionName, "Redact");

    // Write the result and let sox measure it.
    const std::string out = root_ + "/out.wav";
    LSoundSource source;
    CreateCutListSource(source, d->sound);
    // One value per frame is enough because the file is mono.
    std::vector<float> samples(size_t(d->sound.GetLength()));
    for (LSoundTime at = 0; at < d->sound.GetLength(); at += kStreamBlockFrames) {
        // The last block is cut to what is left, so the read never passes the end of the buffer.
        const LSoundTime n = std::min<LSoundTime>(kStreamBlockFrames, d->sound.GetLength() - at);
        source->Read(samples.data() + at, n);
    }
    const std::string raw = root_ + "/out.f32";
    FILE* f = fopen(raw.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    fwrite(samples.data(), 4, samples.size(), f);
    fclose(f);
    // The raw file has no header, so sox has to be told the rate, sample format and channel count.
    ASSERT_EQ(
        system(
            ("sox -t raw -r 44100 -e floating-point -b 32 -c 1 '" + raw + "' -b 16 '" + out + "'").c_str()),
        0);
    EXPECT_EQ(Shell("soxi -s '" + out + "'"), "132300\n");
    // Measures just the half second that was replaced. stat reports on the error stream, hence
    // 2>&1.
    const std::string stat = Shell("sox '" + out + "' -n trim 1 0.5 stat 2>&1");
    double maximum = 0, frequency = 0;
    sscanf(stat.substr(stat.find("Maximum amplitude:")).c_str(), "Maximum amplitude: %lf", &maximum);
    // The label has to match sox's output to the space, with three blanks after "Rough".
    sscanf(stat.substr(stat.find("Rough   frequency:")).c_str(), "Rough   frequency: %lf", &frequency);
    // The source peaks at 0.25 and the beep must not be louder; the small extra allows for
    // rounding to 16 bits. The lower bound rules out silence.
    EXPECT_LE(maximum, 0.251);
    EXPECT_GT(maximum, 0.2);
    EXPECT_NEAR(frequency, 1000.0, 20.0);
}

TEST_F(CommandGroups, RedactWithoutASelectionInsertsAQuarterSecond)
{
    const std::string in = Sox("in.wav", "-c 1|synth 1 sine 440 vol 0.5");
    KRFileWindow* w = Open(in);
    w->Document()->cursor = 1000;
    dialog->OnCommand(2046, 0);
    // The second term is 0.25 s at 44100 Hz, added to the one second of the file.
    EXPECT_EQ(w->Document()->sound.GetLength(), 44100 + 11025);
    EXPECT_FALSE(w->Document()->IsSelectionEffective());
}

TEST_F(CommandGroups, TrimAndSilenceKeepLengthsAndMoveBookmarks)
{
    const std::string in = Sox("in.wav", "-c 1|synth 1 sine 440");
    KRFileWindow* w = Open(in);
    KREditDocument* d = w->Document();
    d->AddBookmark("in", 20000);
    d->AddBookmark("before", 5000);
    d->AddBookmark("after", 40000);
    d->selectionStart = 10000;
    d->selectionEnd = 30000;
    // Trim keeps 10000 to 30000. The bookmark at 20000 moves to 20000 - 10000 = 10000, while those
    // at 5000 and 40000 lay outside and are dropped.
    dialog->OnCommand(2017, 0);
    EXPECT_EQ(d->sound.GetLength(), 20000);
    ASSERT_EQ(d->bookmarks.size(), 1u);
    EXPECT_EQ(d->bookmarks.front().position, 10000);
    EXPECT_EQ(d->cursor, 0);

    // Whole file selected: same length.
    d->selectionStart = 0;
    // Selecting all of the file leaves nothing to cut away, so neither the length nor the cursor
    // may change.
    d->selectionEnd = 20000;
    dialog->OnCommand(2017, 0);
    EXPECT_EQ(d->sound.GetLength(), 20000);
    EXPECT_EQ(d->cursor, 0);

    d->selectionStart = 1000;
    d->selectionEnd = 3000;
    dialog->OnCommand(2025, 0);
    EXPECT_EQ(d->sound.GetLength(), 20000);
    EXPECT_STREQ(d->Slot(d->UndoIndex()).actionName, "Edit Silence");
    float peak = -1;
    LCutListAudio part;
    // Only the silenced range is taken out, 2000 frames, so the sound on either side can't affect
    // the peak.
    d->sound.CopyRangeTo(1000, 3000, &part);
    LSoundSource s;
    CreateCutListSource(s, part);
    std::vector<float> v(2000);
    s->Read(v.data(), 2000);
    peak = 0;
    for (float x : v)
        peak = std::max(peak, std::fabs(x));
    // Exactly 0: the range must be silent from its first sample to its last, with no fade at the
    // ends.
    EXPECT_EQ(peak, 0.0f);
}

TEST_F(CommandGroups, SaveCountsOnlyRealSaves)
{
    const std::string in = Sox("in.wav", "-c 1|synth 0.5 sine 440");
    WriteSettingString(kSettingsCurrentUser, "Settings", "SaveFormatPrompt", "2");
    WriteSettingString(kSettingsCurrentUser, "Settings", "uppressSaveAsFormatPrompt", "1");
    KRFileWindow* w = Open(in);
    // The file has just been opened and is unmodified, so the command shows a callout and leaves
    // the counter unwritten.
    dialog->OnCommand(1004, 0);
    EXPECT_EQ(Setting("Settings", "SaveCount"), "<none>") << "no changes";
    ASSERT_FALSE(dialog->frameFacet.toolbarCallouts.empty());
    EXPECT_EQ(dialog->frameFacet.toolbarCallouts.back().second, "No changes detected to Save");
    for (int i = 1; i <= 2; ++i) {
        // The active window is asked for again in each round, so no pointer is carried across a
        // save.
        w = dialog->Documents().GetActiveFileWindow();
        ASSERT_NE(w, nullptr);
        w->Document()->sound.DeleteRange(0, 100);
        // Set by hand because the range is deleted directly on the sound, not through an edit
        // command. Without the flag the save would take the path for no changes.
        w->Document()->modified = 1;
        dialog->OnCommand(1004, 0);
        EXPECT_EQ(Setting("Settings", "SaveCount"), std::to_string(i));
    }
}

TEST_F(CommandGroups, WaveformImageIsAPngOfTheViewSize)
{
    const std::string in = Sox("in.wav", "-c 1|synth 0.5 sine 440");
    KRFileWindow* w = Open(in);
    // Headless, the view has no layout pass: give it the size a layout would.
    if (w->mainView.width <= 0) {
        w->mainView.width = 640;
        w->mainView.height = 200;
    }
    // With a path set, the file panel presenter confirms instead of cancelling.
    pick = root_ + "/wave.png";
    dialog->OnCommand(1032, 0);
    const std::string size = std::to_string(w->mainView.width) + " x " + std::to_string(w->mainView.height);
    // The file tool starts its description with the pixel size, such as "PNG image data, 640 x
    // 200", so one comparison covers both format and size.
    const std::string kind = Shell("file -b '" + pick + "'");
    EXPECT_EQ(kind.find("PNG image data, " + size), 0u) << kind << " panels " << panels.size() << " " << size;
    EXPECT_EQ(Setting("Settings", "WformSaveFolder"), root_);
}

TEST_F(CommandGroups, SendFileHandsOverAPrivateFolderAndRemovesIt)
{
    const std::string in = Sox("in.wav", "-c 1|synth 0.5 sine 440");
    Open(in);
    // The folder lies in the caches folder, whose path may hold a quote;
    // the dialog may leave names with quotes and a folder of its own.
    dialog->sendLeaves = {"in.mp3", "it's here.wav", "parts/", "parts/a'b"};
    // The second name has a single quote in it, which would break a removal done through a quoted
    // shell command.
    for (const char* caches : {"/cache", "/Tom's cache"}) {
        setenv("XDG_CACHE_HOME", (root_ + caches).c_str(), 1);
        dialog->OnCommand(1010, 0);
        EXPECT_TRUE(dialog->sendFolderExisted) << caches;
        // rfind from position 0 equals 0 only if the path starts with the caches folder, so the
        // new folder has to lie inside it.
        ASSERT_EQ(dialog->commandGroupsFacet.lastSendFolder.rfind(root_ + caches + "/", 0), 0u) << dialog->commandGroupsFacet.lastSendFolder;
        struct stat st;
        // stat fails once the folder is gone, and that needs all the left files and the "parts"
        // folder removed first.
        EXPECT_NE(stat(dialog->commandGroupsFacet.lastSendFolder.c_str(), &st), 0) << "removed afterwards: " << caches;
        // sendAnswer is still false, so each round counts as cancelled, and the folder is removed
        // even then.
        EXPECT_EQ(Setting("UsageStats", "LastFailed"), "CmSend");
        EXPECT_EQ(Setting("UsageStats", "LastFailedReason"), "UserCancelled?");
    }
}

TEST_F(CommandGroups, SaveSelectedRegionWritesTheSelectionAndMovesTheCountOn)
{
    const std::string in = Sox("talk.wav", "-c 1|synth 1 sine 440");
    KRFileWindow* w = Open(in);
    dialog->OnCommand(2026, 0);
    ASSERT_FALSE(dialog->commandGroupsFacet.lastHint.empty());
    EXPECT_EQ(dialog->commandGroupsFacet.lastHint[0].first, "Please make a selection first");
    // Without a selection the command ends at the hint, before any file panel opens.
    EXPECT_TRUE(panels.empty());

    WriteSettingString(kSettingsCurrentUser, "Settings", "SaveRegionCount", "7");
    WriteSettingString(kSettingsCurrentUser, "Settings", "SaveRegionDigits", "3");
    // These limits select 8820 - 4410 = 4410 frames, the length soxi must report for the saved
    // file.
    w->Document()->selectionStart = 4410;
    w->Document()->selectionEnd = 8820;
    // Cancelled: nothing is counted.
    dialog->OnCommand(2026, 0);
    ASSERT_EQ(panels.size(), 1u);
    EXPECT_EQ(panels[0], "Save Select Region As");
    EXPECT_EQ(Setting("Settings", "SaveRegionCount"), "7");

    pick = root_ + "/take12.wav";
    // The name picked decides the next number, not the stored 7: "take12" gives a width of 2 and a
    // count of 12 + 1 = 13.
    dialog->OnCommand(2026, 0);
    EXPECT_EQ(Shell("soxi -s '" + pick + "'"), "4410\n");
    EXPECT_EQ(Setting("Settings", "SaveRegionDigits"), "2");
    EXPECT_EQ(Setting("Settings", "SaveRegionCount"), "13");
    EXPECT_EQ(Setting("UsageStats", "SaveSelAs"), "1");
}

TEST_F(CommandGroups, RevertGoesBackToTheSavedStateAndKeepsThePresentOneForUndo)
{
    const std::string in = Sox("in.wav", "-c 1|synth 1 sine 440");
    KRFileWindow* w = Open(in);
    KREditDocument* d = w->Document();
    // Nothing saved to go back to yet: no change.
    dialog->OnCommand(2070, 0);
    EXPECT_EQ(d->sound.GetLength(), 44100);

    d->selectionStart = 0;
    d->selectionEnd = 1000;
    // The length can't show this edit, but it fills an undo slot, so Revert has to go back over
    // two edits and not one.
    dialog->OnCommand(2025, 0); // an edit that keeps the length
    d->selectionStart = 0;
    d->selectionEnd = 20000;
    dialog->OnCommand(2017, 0);
    ASSERT_EQ(d->sound.GetLength(), 20000);
    ASSERT_TRUE(d->modified);
    // Read before Revert runs, because the slots checked below are counted from the old target.
    const uint32_t t = uint32_t(d->revertTarget);
    dialog->OnCommand(2070, 0);
    EXPECT_EQ(d->sound.GetLength(), 44100);
    // One slot before the target in a ring. Adding the size less 1 avoids going below zero: for t
    // = 0 the result is the last slot.
    EXPECT_EQ(d->UndoIndex(), (t + kUndoRingSize - 1) % kUndoRingSize);
    EXPECT_STREQ(d->Slot(d->UndoIndex()).actionName, "Revert");
    EXPECT_EQ(d->Slot(d->UndoIndex()).sound.GetLength(), 20000) << "the present state is kept";
    // The two slots after the target are emptied, so they no longer offer the edits that were
    // undone.
    EXPECT_FALSE(d->Slot(t + 1).HoldsState());
    EXPECT_FALSE(d->Slot(t + 2).HoldsState());
}

TEST_F(CommandGroups, SplitIntoComponentChannelsMakesOneMonoFilePerChannel)
{
    const std::string mono = Sox("mono.wav", "-c 1|synth 0.2 sine 440");
    Open(mono);
    // Taken with the mono file already open, so the later count of before + 3 is the stereo file
    // and its two channels.
    const int before = dialog->creationFacet.GetOpenFileCount();
    dialog->OnCommand(2038, 0);
    EXPECT_EQ(dialog->creationFacet.GetOpenFileCount(), before) << "a mono file is not split";

    const std::string stereo = Sox("duet.wav", "-c 2|synth 0.2 sine 440 sine 660");
    KRFileWindow* source = Open(stereo);
    (void)source;
    dialog->OnCommand(2038, 0);
    EXPECT_EQ(dialog->creationFacet.GetOpenFileCount(), before + 3);
    std::vector<std::string> names;
    // Walks the windows of all containers and keeps mono files with " - " in the path, which
    // leaves out the two source files. Each part is 0.2 s, or 8820 frames, and the left channel
    // must come first.
    for (KRTabbedFileWindow* c : dialog->creationFacet.containerList)
        for (auto& w : c->windows)
            if (w->Document()->sound.GetChannels() == 1 &&
                w->Document()->path.find(" - ") != std::string::npos) {
                names.push_back(GetFileNamePart(w->Document()->path.c_str()));
                EXPECT_EQ(w->Document()->sound.GetLength(), 8820);
            }
    EXPECT_EQ(names, (std::vector<std::string>{"duet - Left Channel.wav", "duet - Right Channel.wav"}));
}

TEST_F(CommandGroups, UpdateBpmIgnoresTheSameValueInAnyCase)
{
    // Without the "VTti" variant: no "BPM Updated" prompt.
    WriteSettingString(kSettingsCurrentUser, "Software", "SVar", "VTtu");
    // Comes after the variant is written, so that nothing cached from an earlier variant is used
    // by the command.
    ResetCommandStateCaches();
    KRFileWindow* w = Open(Sox("in.wav", "-c 1|synth 0.2 sine 440"));
    // The tag has a letter in it because digits have no case: "96.5x" and "96.5X" count as the
    // same value, so neither the tempo nor the counter may change.
    w->Document()->tags.Set("BPM", "96.5x");
    dialog->lineAnswer = "96.5X";
    dialog->OnCommand(1033, 0);
    EXPECT_EQ(dialog->commandGroupsFacet.activeBpm, 0.0);
    EXPECT_EQ(Setting("UsageStats", "EditTempo"), "<none>");
    dialog->lineAnswer = "128";
    dialog->OnCommand(1033, 0);
    EXPECT_EQ(dialog->commandGroupsFacet.activeBpm, 128.0);
    EXPECT_EQ(Setting("UsageStats", "EditTempo"), "1");
}

TEST_F(CommandGroups, UploadsOpenTheirServices)
{
    Open(Sox("in.wav", "-c 1|synth 0.2 sine 440"));
    // 1025 and 1059 both open on service 0; the others open on 1, 2 and 3. A download would have
    // been recorded as -1.
    for (int command : {1025, 1058, 1059, 1060, 1061})
        dialog->OnCommand(command, 0);
    EXPECT_EQ(dialog->services, (std::vector<int32_t>{0, 1, 0, 2, 3}));
}

TEST_F(CommandGroups, SendFileWithoutATemporaryFolderEndsWithAMessage)
{
    Open(Sox("in.wav", "-c 1|synth 0.2 sine 440"));
    // The caches folder is a plain file: no folder can be made in it.
    const std::string blocked = root_ + "/blocked";
    FILE* f = fopen(blocked.c_str(), "w");
    ASSERT_NE(f, nullptr);
    fclose(f);
    setenv("XDG_CACHE_HOME", blocked.c_str(), 1);
    dialog->OnCommand(1010, 0);
    // The command ends before the dialog is asked for, and no folder path is remembered.
    EXPECT_EQ(dialog->sendDialogs, 0);
    EXPECT_TRUE(dialog->commandGroupsFacet.lastSendFolder.empty());
    EXPECT_EQ(dialog->dispatchFacet.lastMessageBarText.find("The file cannot be sent"), 0u);
}

TEST_F(CommandGroups, SeparateChannelViewNeedsTwoChannels)
{
    KRFileWindow* mono = Open(Sox("mono.wav", "-c 1|synth 0.2 sine 440"));
    dialog->OnCommand(2047, 0);
    // A mono file leaves both the edit mode and the view untouched.
    EXPECT_EQ(mono->Document()->channelEditMode, 0);
    EXPECT_FALSE(mono->separateChannelView);
    KRFileWindow* duet = Open(Sox("duet.wav", "-c 2|synth 0.2 sine 440 sine 660"));
    dialog->OnCommand(2047, 0);
    // The first press sets the edit mode to 2 and turns the view on. The second turns off only the
    // view, so the two must not be treated as one switch.
    EXPECT_EQ(duet->Document()->channelEditMode, 2);
    EXPECT_TRUE(duet->separateChannelView);
    dialog->OnCommand(2047, 0);
    EXPECT_EQ(duet->Document()->channelEditMode, 2);
    EXPECT_FALSE(duet->separateChannelView);
}

TEST_F(CommandGroups, PeakLimiterClampsItsLevelAndLimitsTheSelection)
{
    KRFileWindow* w = Open(Sox("in.wav", "-c 1|synth 1 sine 440 vol 0.9"));
    KREditDocument* d = w->Document();
    // The real dialog, answered from inside its loop: what it shows, and OK
    // or Cancel.
    std::vector<double> shown;
    std::vector<std::string> titles;
    // Has to be called before the command, whose dialog runs a loop of its own. confirm is copied
    // because this lambda has returned by the time the response runs; the two lists belong to the
    // test and are captured by reference.
    auto answer = [&](bool confirm) {
        rawdialogs::Respond<PeakLimiterDialog>([&, confirm](PeakLimiterDialog& limiter) {
            shown.push_back(LInputUpDown::GetValueDouble(limiter.view.get(), kPeakPercentEditId));
            titles.push_back(limiter.nsWindow ? limiter.nsWindow->Title() : "");
            rawdialogs::Press(limiter, confirm ? kCmdOK : kCmdCancel);
        });
    };
    WriteSettingString(kSettingsCurrentUser, "PeakLimiter", "PeakPercent", "120");
    answer(false);
    dialog->OnCommand(2083, 0); // nothing selected: the whole file, not confirmed
    // One entry shows that the dialog did open without a selection. The stored 120 appears as 100,
    // yet Cancel leaves the 120 in the settings.
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0], 100.0);
    EXPECT_EQ(titles[0], "Peak Limiter");
    EXPECT_EQ(Setting("PeakLimiter", "PeakPercent"), "120") << "cancelled: nothing written";

    WriteSettingString(kSettingsCurrentUser, "PeakLimiter", "PeakPercent", "30");
    d->selectionStart = 0;
    d->selectionEnd = 44100;
    answer(true);
    dialog->OnCommand(2083, 0);
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown.back(), 50.0);
    // OK stores the value the dialog showed, 50, and not the 30 that was there before.
    EXPECT_EQ(Setting("PeakLimiter", "PeakPercent"), "50.00000000");
    EXPECT_EQ(d->sound.GetLength(), 44100);
    EXPECT_EQ(d->selectionEnd, 44100);
    EXPECT_STREQ(d->Slot(d->UndoIndex()).actionName, "Peak Limiter");
    LSoundSource s;
    CreateCutListSource(s, d->sound);
    std::vector<float> v(4096);
    float peak = 0;
    for (LSoundTime at = 0; at < 44100; at += 4096) {
        // 44100 is not a multiple of 4096: ten full blocks are followed by one of 3140, and only
        // the n values just read are looked at.
        const LSoundTime n = std::min<LSoundTime>(4096, 44100 - at);
        s->Read(v.data(), n);
        for (LSoundTime i = 0; i < n; ++i)
            peak = std::max(peak, std::fabs(v[size_t(i)]));
    }
    // The level of 50 percent allows a peak of about 0.5, where the source reached 0.9. The lower
    // bound makes sure that the tone is still there.
    EXPECT_LE(peak, 0.5f * 0.99997f + 1e-4f);
    EXPECT_GT(peak, 0.4f);
}

TEST_F(CommandGroups, SelectSpecifiedTimeAndZoomToDbRangeRunFromTheirCommands)
{
    KRFileWindow* w = Open(Sox("small.wav", "-c 2|synth 3 sine 440"));
    // 2014: the dialog's times become the file's selection and cursor.
    rawdialogs::Respond<SelectSpecifiedTimeDlg>([&](SelectSpecifiedTimeDlg& d) {
        // The field 4 ids after the hours counts seconds: end 2 gives 88200 and start 1 gives
        // 44100. The cursor at 1 s and 500 ms gives 44100 + 22050 = 66150.
        LInputUpDown::SetValue(d.view.get(), kSelTimeEndHoursId + 4, 2);
        LInputUpDown::SetValue(d.view.get(), kSelTimeStartHoursId + 4, 1);
        LInputUpDown::SetValue(d.view.get(), kSelTimeCursorHoursId + 4, 1);
        LInputUpDown::SetValue(d.view.get(), kSelTimeCursorMsId, 500);
        rawdialogs::Press(d, kCmdOK);
    });
    dialog->OnCommand(2014, 0);
    EXPECT_EQ(w->Document()->selectionStart, 44100);
    EXPECT_EQ(w->Document()->selectionEnd, 88200);
    EXPECT_EQ(w->Document()->cursor, 66150);
    EXPECT_EQ(Setting("UsageStats", "SetMarkPos"), "1");

    // 5021: the chosen range zooms the main view; OK keeps the dB lines on.
    WriteSettingString(kSettingsCurrentUser, "Settings", "ShowDBLines", "0");
    // The view and the setting both start with the lines off, so finding both on afterwards is the
    // command's doing.
    w->mainView.showDbLines = false;
    // Stays at -1 if the response never gets as far as picking a range.
    int32_t applied = -1;
    rawdialogs::Respond<ZoomDbRangeDlg>([&](ZoomDbRangeDlg& d) {
        auto* list = dynamic_cast<LCocoaPullDownListImpl*>(LControl::Find(d.view.get(), kZoomRangeListId));
        ASSERT_NE(list, nullptr);
        list->selectAtIndex(1); // "-45 dB", as picked in the list
        list->handleSelection();
        // Read before OK is pressed: the range has to take effect as soon as it is picked, while
        // the dialog is still open.
        applied = d.appliedRange;
        rawdialogs::Press(d, kCmdOK);
    });
    dialog->OnCommand(5021, 0);
    EXPECT_EQ(applied, 45);
    EXPECT_GT(w->mainView.zoom, 1.0f);
    EXPECT_TRUE(w->mainView.showDbLines);
    EXPECT_EQ(Setting("Settings", "ShowDBLines"), "1");
}
