// The file and window commands of the main window (notices 220 and 222,
// close, conversions, projects), driven through OnCommand over file windows
// whose sounds are sox-made WAVs in real caches, with the message boxes
// answered by the headless backend.

#include "app/mainwindow/editing/shown_conversion_dialogs.h"
#include "app/mainwindow/main_dialog.h"
#include "app/mainwindow/commands/live_effect_engines.h"
#include "app/mainwindow/commands/shown_effect_dialogs.h"

#include "audio/storage/cache_streams.h"
#include "core/settings/settings_sections.h"
#include "core/settings/settings_store.h"
#include "editor/filewindow/file_window.h"
#include "platform/runloop/run_loop.h"
#include "platform/ui/alert.h"
#include "platform/ui/headless/inject.h"
#include "tests/app/mainwindow/commands/file_command_test_helper.h"
#include "tests/editor/filewindow/document_fixture.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <utime.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using filecommandtest::HostWindow;
using filecommandtest::OpenPlacedFileWindow;
using filecommandtest::Setting;

// The main window with the player, the recorder and the dialogs answered by
// the test: the conversion facet's and the whole-file commands' dialogs
// through stand-ins that record that they were asked and are cancelled.
class FileCommandsDialog : public MainDialog, public ShownConversionDialogs, public ShownEffectDialogs
{
public:
    FileCommandsDialog()
        : ShownConversionDialogs(*this, Documents(), effectCommandsFacet),
          ShownEffectDialogs(*this, *this, effectCommandsFacet)
    {
        // From here on both facets ask their dialogs of this object, so the overrides below answer
        // instead of real windows.
        conversionFacet.SetDialogs(this);
        effectCommandsFacet.SetDialogs(this);
    }
    ~FileCommandsDialog() override
    {
        conversionFacet.SetDialogs(nullptr);
        effectCommandsFacet.SetDialogs(nullptr);
    }
    bool IsPlayerPlaying() override { return playing; }
    int32_t RecorderState() override { return recorder; }
    // A chosenRate of 0 plays the cancelled dialog: *rate stays untouched and false is returned.
    // Any other value is handed back as the user's choice.
    bool AskSampleRate(int32_t* rate) override
    {
        ++rateDialogs;
        if (chosenRate)
            *rate = chosenRate;
        return chosenRate != 0;
    }
    // Only counted, then cancelled, so a command that lands here must leave the stored defaults as
    // they were.
    bool AskNewFileDefaults() override
    {
        ++newFileDialogs;
        return false;
    }
    // The track list is left unfilled and false returned, so an import ends at its dialog. The
    // entry in calls is the proof that the command got this far.
    bool RunCdTrackDialog(int, std::vector<KRCdTrack>*) override
    {
        calls.push_back("CdTrackDialog");
        return false;
    }
    bool RunSaveAllDialog(const char*, const char*) override
    {
        calls.push_back("SaveAllDialog");
        return false;
    }
    bool RunTagEditor(KRFileWindow*, const char* extension) override
    {
        calls.push_back(std::string("TagEditor ") + extension);
        return false;
    }
    // Records the number the dialog is opened with, which the command chose, and not the channel
    // count of the file: a 6-channel file gives "ConvertChannelsDialog 2".
    bool RunConvertChannelsDialog(int* channels) override
    {
        calls.push_back("ConvertChannelsDialog " + std::to_string(*channels));
        return false;
    }
    bool RunSurroundEditor(int channels) override
    {
        calls.push_back("SurroundEditor " + std::to_string(channels));
        return false;
    }

    // Tests set these directly before sending a command. In the cases below a recorder value of 0
    // means no take, 1 a running one and 2 a paused one.
    bool playing = false;
    int32_t recorder = 0;
    int32_t chosenRate = 0;
    int rateDialogs = 0, newFileDialogs = 0;
    // Entries are in the order asked, with the argument that matters appended, so one comparison
    // checks which dialogs came up, with what, and that no others did.
    std::vector<std::string> calls;
};

// What the key-window seam answers.
platform::View* keyView = nullptr;
// The seam is assigned this plain function, which cannot capture a fixture, so the answer sits in
// a global that TearDown has to clear.
platform::View* KeyView()
{
    return keyView;
}

// The tests swap the dialog between cases, while the host window, the settings and the recorded
// alerts live on for the whole test. Whatever a case leaves in those has to be cleared or
// rewritten by the next one.
class FileWindowCommandsA : public DocumentFixture
{
protected:
    void SetUp() override
    {
        DocumentFixture::SetUp();
        dialog = std::make_unique<FileCommandsDialog>();
        MainDialogWindowTabsFacet::keyWindowSeam = KeyView;
        platform::headless::SetScreens({1920, 1080}, 1.0);
        host.Make(900, 700);
        // Each box is recorded and answered on the spot, so the command under test runs on without
        // waiting. The lambda captures this fixture, which is why TearDown takes the presenter out
        // again.
        platform::SetAlertPresenter([this](platform::Alert& alert) {
            alerts.push_back(alert.messageText);
            texts.push_back(alert.informativeText);
            buttons.push_back(alert.buttons);
            // The tick has to be in place before Respond, since the answer may be acted on at
            // once.
            alert.suppressionState = tick;
            alert.Respond(answer);
        });
        // This switch is not part of the dialog and outlives it, so a test that turned it off
        // would otherwise silence the boxes of later ones.
        SetFileModAlertEnabled(true);
    }
    void TearDown() override
    {
        keyView = nullptr;
        MainDialogWindowTabsFacet::keyWindowSeam = nullptr;
        // Called for its first half, which takes down the native window. The fresh dialog it makes
        // is dropped on the next line.
        NewDialog();
        dialog.reset();
        SetFileModAlertEnabled(true);
        platform::SetAlertPresenter(nullptr);
        if (host.IsAlive())
            host.DestroyWindow();
        // Closing windows can leave posted work behind. It is run off here, before the base
        // fixture is torn down, so that none of it reaches the next test.
        while (platform::RunLoop::PendingPosts() > 0)
            platform::RunLoop::Step(false);
        DocumentFixture::TearDown();
    }

    // Opens into whichever dialog is current, so a case that replaces the dialog must do so before
    // opening its file.
    KRFileWindow* Open(const std::string& wav) { return OpenPlacedFileWindow(*dialog, host, wav); }
    // A fresh main window in place of the one before (its native window gone first).
    void NewDialog()
    {
        // keyView may point at the view about to be destroyed, so it is cleared before the window
        // goes.
        keyView = nullptr;
        if (dialog && dialog->IsAlive())
            dialog->DestroyWindow();
        // The new dialog is built before the assignment destroys the old one, so for a moment both
        // exist.
        dialog = std::make_unique<FileCommandsDialog>();
    }
    // The main window gets its own native window; it is the key window, or the host window is.
    void MakeMainWindowKey(bool key)
    {
        // The native window is made once per dialog, and a second call only switches keyView. A
        // failed assertion leaves this helper alone, not the test that called it.
        if (!dialog->view) {
            ASSERT_TRUE(
                LWindow::CreateTopLevelWindow(dialog.get(), 900, 700, platform::kStyleTitled, false, nullptr));
        }
        keyView = key ? dialog->view.get() : host.view.get();
    }
    // sox -n -r 44100 -c <channels> <name> synth <seconds> sine 440
    std::string Sox(const std::string& name, int channels, double seconds)
    {
        // A name used twice in one test gives the same path, so the later sound replaces the
        // earlier file.
        const std::string path = root_ + "/" + name;
        const std::string command = "sox -V1 -n -r 44100 -c " + std::to_string(channels) + " -b 16 '" + path +
                                    "' synth " + std::to_string(seconds) + " sine 440 2>/dev/null";
        // An ASSERT cannot be used in a function that returns a value, so after a failure the test
        // goes on with a path that may have no file.
        EXPECT_EQ(system(command.c_str()), 0) << "sox is missing";
        return path;
    }
    int OpenWindowCount() { return dialog->creationFacet.GetOpenFileCount(); }

    HostWindow host;
    std::unique_ptr<FileCommandsDialog> dialog; // made in SetUp, once the settings point into the test's folder
    std::vector<std::string> alerts, texts;
    std::vector<std::vector<std::string>> buttons;
    // The button that answers every box until a test changes it; kAlertFirstButton + 1 is the
    // second one.
    int answer = platform::kAlertFirstButton;
    // The state given to the box's "do not show again" tick, whichever button is answered.
    bool tick = false;
};

// Moves the file's modification time on, as another program's save would.
void TouchLater(const std::string& path)
{
    struct stat st;
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    // The step is counted from the file's own time and not from the clock, so a second call moves
    // it on again. Ten seconds also stay visible to a check that compares whole seconds.
    struct utimbuf times = {st.st_atime, st.st_mtime + 10};
    ASSERT_EQ(utime(path.c_str(), &times), 0);
}

} // namespace

// The first two cases ask. Each of the others breaks one condition of the first case, so a box
// that appears there points to the condition that was ignored.
TEST_F(FileWindowCommandsA, ActivationAsksAboutAFileChangedOnDiskOnlyWhenItMay)
{
    struct Case
    {
        const char* name;
        bool key, changed, modified;
        int32_t recorder;
        const char* setting; // "Settings"/"FileModAlert", null: absent
        bool asks;
    } cases[] = {
        {"changed, all clear", true, true, false, 0, nullptr, true},
        {"setting on", true, true, false, 0, "1", true},
        {"unchanged", true, false, false, 0, nullptr, false},
        {"another window is key", false, true, false, 0, nullptr, false},
        {"a take runs", true, true, false, 1, nullptr, false},
        {"a take is paused", true, true, false, 2, nullptr, false},
        {"unsaved changes", true, true, true, 0, nullptr, false},
        {"turned off", true, true, false, 0, "0", false},
    };
    WriteSettingString(kSettingsCurrentUser, "Software", "SVar", "KLANGORFilemodv3on");
    const std::string wav = Sox("song.wav", 1, 0.5);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Once a case has turned the check off, it stays off for a new dialog too. Switching it on
        // in each round keeps the cases independent of their order.
        SetFileModAlertEnabled(true);
        NewDialog();
        MakeMainWindowKey(c.key);
        // An absent setting has to be deleted, since the value written by an earlier case is still
        // stored.
        if (c.setting)
            WriteSettingString(kSettingsCurrentUser, "Settings", "FileModAlert", c.setting);
        else
            DeleteSetting("Settings", "FileModAlert");
        KRFileWindow* window = Open(wav);
        // Set by hand after opening, which gives a document with unsaved changes without making an
        // edit.
        window->Document()->modified = c.modified;
        dialog->recorder = c.recorder;
        // Touched only after the file was opened, so the window still knows the earlier time.
        if (c.changed)
            TouchLater(wav);
        alerts.clear();
        answer = platform::kAlertFirstButton + 1; // Ignore
        dialog->OnCommand(220, 0);
        EXPECT_EQ(alerts,
                  c.asks ? std::vector<std::string>{"File modified alert"} : std::vector<std::string>{});
        if (c.asks) {
            EXPECT_EQ(texts.back(),
                      "The file " + wav +
                          " has been modified in another program. Would you like to reload it in "
                          "Klangor?");
            EXPECT_EQ(buttons.back(), (std::vector<std::string>{"Reload", "Ignore"}));
        }
        // The check saw the new time: a second activation does not ask again.
        alerts.clear();
        // In the cases that did not ask, this repeats the command under the same conditions, and
        // it must stay silent again.
        dialog->OnCommand(220, 0);
        EXPECT_TRUE(alerts.empty());
    }
}

// The first command meets the setting "0", the second meets "1". The alerts are not cleared in
// between, so the one check at the end covers both commands.
TEST_F(FileWindowCommandsA, FileModAlertOffIsRememberedUntilTheProgramEnds)
{
    WriteSettingString(kSettingsCurrentUser, "Software", "SVar", "KLANGORFilemodv3on");
    const std::string wav = Sox("song.wav", 1, 0.5);
    MakeMainWindowKey(true);
    Open(wav);
    WriteSettingString(kSettingsCurrentUser, "Settings", "FileModAlert", "0");
    TouchLater(wav);
    dialog->OnCommand(220, 0);
    WriteSettingString(kSettingsCurrentUser, "Settings", "FileModAlert", "1");
    // Without a second change of the time, silence could simply mean that the first change had
    // already been noticed.
    TouchLater(wav);
    dialog->OnCommand(220, 0);
    EXPECT_TRUE(alerts.empty()) << "the setting turned back on asked again";
}

TEST_F(FileWindowCommandsA, ReloadOpensTheChangedFileAgainAndTheBoxCanTurnTheCheckOff)
{
    WriteSettingString(kSettingsCurrentUser, "Software", "SVar", "KLANGORFilemodv3on");
    // Opening files needs the main window's own view.
    MakeMainWindowKey(true);
    const std::string wav = Sox("song.wav", 1, 0.5);
    Open(wav);
    // Another program makes the file a second long.
    const std::string longer = Sox("longer.wav", 1, 1.0);
    // The rename puts the longer sound at the path the window has open. The file brings its own
    // modification time along, which may fall in the same second as the old one, hence the touch
    // that follows.
    ASSERT_EQ(rename(longer.c_str(), wav.c_str()), 0);
    TouchLater(wav);
    answer = platform::kAlertFirstButton; // Reload
    tick = true;
    dialog->OnCommand(220, 0);
    ASSERT_EQ(alerts, std::vector<std::string>{"File modified alert"});
    // The tick is stored although the answer was Reload: the two are independent.
    EXPECT_EQ(Setting("Settings", "FileModAlert"), "0");
    // The window is looked up again instead of keeping the one from Open, since reloading opens
    // the file anew.
    KRFileWindow* after = dialog->Documents().GetActiveFileWindow();
    ASSERT_NE(after, nullptr);
    EXPECT_EQ(after->Document()->path, wav);
    // One second at 44100 Hz is 44100 frames; the sound first opened had 22050.
    EXPECT_EQ(after->Length(), 44100) << "the file as it now is on disk";
    EXPECT_EQ(OpenWindowCount(), 1);
}

TEST_F(FileWindowCommandsA, NewMediaOffersTheImportOnlyWhileNothingPlaysOrRecords)
{
    struct Case
    {
        const char* name;
        bool playing;
        int32_t recorder;
        // Separate from the recorder state: the paused case has recorder at 0 and is held back by
        // this flag alone.
        bool paused;
        const char* setting;
        int answer;
        bool tick;
        bool asks, imports;
        const char* settingAfter;
    } cases[] = {
        {"import", false, 0, false, nullptr, platform::kAlertFirstButton, false, true, true, "<none>"},
        {"cancel, do not show again", false, 0, false, "1", platform::kAlertFirstButton + 1, true, true, false,
         "0"},
        {"import, do not show again", false, 0, false, nullptr, platform::kAlertFirstButton, true, true, true,
         "0"},
        {"playing", true, 0, false, nullptr, platform::kAlertFirstButton, false, false, false, "<none>"},
        {"recording", false, 1, false, nullptr, platform::kAlertFirstButton, false, false, false, "<none>"},
        {"recording paused", false, 0, true, nullptr, platform::kAlertFirstButton, false, false, false, "<none>"},
        {"turned off", false, 0, false, "0", platform::kAlertFirstButton, false, false, false, "0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A plain replacement is enough here, since this test gives the dialog no native window.
        dialog = std::make_unique<FileCommandsDialog>();
        dialog->playing = c.playing;
        dialog->recorder = c.recorder;
        dialog->commandGroupsFacet.recordingPaused = c.paused;
        if (c.setting)
            WriteSettingString(kSettingsCurrentUser, "Settings", "WarnWhenCdIsLoaded", c.setting);
        else
            DeleteSetting("Settings", "WarnWhenCdIsLoaded");
        alerts.clear();
        answer = c.answer;
        tick = c.tick;
        dialog->OnCommand(222, 0);
        EXPECT_EQ(alerts, c.asks ? std::vector<std::string>{"Import Files"} : std::vector<std::string>{});
        if (c.asks) {
            EXPECT_EQ(
                texts.back(),
                "New media has been connected to your computer.\nWould you like to import media to Klangor?");
            EXPECT_EQ(buttons.back(), (std::vector<std::string>{"Import", "Cancel"}));
        }
        EXPECT_EQ(dialog->calls,
                  c.imports ? std::vector<std::string>{"CdTrackDialog"} : std::vector<std::string>{});
        EXPECT_EQ(Setting("Settings", "WarnWhenCdIsLoaded"), c.settingAfter);
    }
}

TEST_F(FileWindowCommandsA, CloseFileLeavesAnEmptyNewFileWhenTheLastOneCloses)
{
    KRFileWindow* window = Open(Sox("song.wav", 1, 0.5));
    // Kept only to compare addresses. The document may be gone after the close, so it must not be
    // read through this pointer.
    const KREditDocument* closed = window->Document();
    dialog->OnCommand(1003, 0);
    KRFileWindow* now = dialog->Documents().GetActiveFileWindow();
    ASSERT_NE(now, nullptr) << "no empty file after the last close";
    EXPECT_NE(now->Document(), closed);
    EXPECT_EQ(now->Length(), 0);
    EXPECT_EQ(OpenWindowCount(), 1);
    EXPECT_TRUE(alerts.empty()) << "an unchanged file was asked about";

    // Two files: the active one closes, the other stays, nothing new is made.
    dialog = std::make_unique<FileCommandsDialog>();
    Open(Sox("a.wav", 1, 0.5));
    KRFileWindow* second = Open(Sox("b.wav", 1, 0.5));
    // The file opened last is the active one, so the close below has to take b.wav and leave
    // a.wav.
    ASSERT_EQ(dialog->Documents().GetActiveFileWindow(), second);
    dialog->OnCommand(1003, 0);
    ASSERT_EQ(OpenWindowCount(), 1);
    EXPECT_EQ(dialog->Documents().GetActiveFileWindow()->Document()->path, root_ + "/a.wav");
}

// Going down in channels, or from mono to stereo, converts at once. Going from stereo to more than
// two is handed to the surround editor with the target count, and as that is cancelled the file
// keeps its channels.
TEST_F(FileWindowCommandsA, ChannelCommandsConvertOrHandOnByTarget)
{
    struct Case
    {
        const char* name;
        int channelsBefore;
        int command;
        int channelsAfter;
        std::vector<std::string> calls;
        const char* usage; // the "ConvChan%d" key counted, null: none
    } cases[] = {
        {"stereo to mono", 2, 1016, 1, {}, "ConvChan1"},
        {"mono to stereo", 1, 1017, 2, {}, "ConvChan2"},
        {"already stereo", 2, 1017, 2, {}, nullptr},
        {"7.1 down to 5.1", 8, 1022, 6, {}, "ConvChan6"},
        {"stereo up to 5.1 is the surround editor's", 2, 1022, 2, {"SurroundEditor 6"}, nullptr},
        {"stereo up to 7.1 is the surround editor's", 2, 1024, 2, {"SurroundEditor 8"}, nullptr},
        {"5.1 down to quad", 6, 1028, 4, {}, "ConvChan4"},
        {"stereo up to quad is the surround editor's", 2, 1028, 2, {"SurroundEditor 4"}, nullptr},
        {"the channels dialog first", 6, 1021, 6, {"ConvertChannelsDialog 2"}, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        dialog = std::make_unique<FileCommandsDialog>();
        // The counts are stored in the settings and would add up over the cases. Emptied here, a
        // conversion must bring its key to exactly "1".
        DeleteSettingsSection(kSettingsCurrentUser, "UsageStats");
        // Each round writes take.wav again, with the channel count of its case.
        KRFileWindow* window = Open(Sox("take.wav", c.channelsBefore, 0.5));
        KREditDocument* document = window->Document();
        const uint64_t undoBefore = document->undoIndex;
        dialog->OnCommand(c.command, 0);
        EXPECT_EQ(document->sound.GetChannels(), c.channelsAfter);
        // Half a second at 44100 Hz is 22050 frames, counted per channel, so the number of
        // channels does not enter into it.
        EXPECT_EQ(document->sound.GetLength(), 22050) << "the length stays";
        EXPECT_EQ(dialog->calls, c.calls);
        if (c.usage) {
            EXPECT_EQ(Setting("UsageStats", c.usage), "1");
        }
        const bool converted = c.channelsAfter != c.channelsBefore;
        EXPECT_EQ(document->undoIndex != undoBefore, converted) << "one undo step only for a conversion";
        EXPECT_EQ(bool(document->modified), converted);
        if (converted) {
            // -1 goes one step back, which is enough because a conversion is a single step.
            ASSERT_TRUE(dialog->RestoreUndoState(window, -1));
            EXPECT_EQ(document->sound.GetChannels(), c.channelsBefore) << "undo brings the channels back";
        }
    }
}

// A DefaultSurroundChannels other than 0 wins over DefaultChannels: 1 gives a mono file although
// the other setting says 2. With 0 the count comes from DefaultChannels again.
TEST_F(FileWindowCommandsA, NewFilesTakeTheDefaultSurroundChannels)
{
    WriteSettingString(kSettingsCurrentUser, "Settings", "DefaultChannels", "2");
    WriteSettingString(kSettingsCurrentUser, "Settings", "DefaultSurroundChannels", "1");
    dialog->OnCommand(1001, 0);
    KRFileWindow* window = dialog->Documents().GetActiveFileWindow();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->Document()->sound.GetChannels(), 1);
    EXPECT_TRUE(dialog->calls.empty());

    WriteSettingString(kSettingsCurrentUser, "Settings", "DefaultSurroundChannels", "6");
    dialog->OnCommand(1001, 0);
    EXPECT_EQ(dialog->calls, std::vector<std::string>{"SurroundEditor 6"});
    // The cancelled surround editor does not take the new file back: this is the second one beside
    // the mono file.
    EXPECT_EQ(OpenWindowCount(), 2);

    WriteSettingString(kSettingsCurrentUser, "Settings", "DefaultSurroundChannels", "0");
    dialog->calls.clear();
    dialog->OnCommand(1001, 0);
    EXPECT_EQ(dialog->Documents().GetActiveFileWindow()->Document()->sound.GetChannels(), 2);
    EXPECT_TRUE(dialog->calls.empty());
}

// With no file open, 1016 and 1017 write 1 and 2 into DefaultChannels, and 1016 is counted under
// the same key as a real conversion.
TEST_F(FileWindowCommandsA, ChannelCommandsWithoutAFileChangeTheNewFileDefault)
{
    WriteSettingString(kSettingsCurrentUser, "Settings", "DefaultChannels", "2");
    dialog->OnCommand(1016, 0);
    EXPECT_EQ(Setting("Settings", "DefaultChannels"), "1");
    EXPECT_EQ(Setting("UsageStats", "ConvChan1"), "1");
    dialog->OnCommand(1017, 0);
    EXPECT_EQ(Setting("Settings", "DefaultChannels"), "2");
    // The surround commands ask for the new-file defaults instead.
    dialog->OnCommand(1022, 0);
    EXPECT_EQ(dialog->newFileDialogs, 1);
    EXPECT_EQ(Setting("Settings", "DefaultChannels"), "2");
}

TEST_F(FileWindowCommandsA, ConvertSampleRateMovesPositionsThroughMilliseconds)
{
    KRFileWindow* window = Open(Sox("take.wav", 1, 3.0));
    KREditDocument* document = window->Document();
    document->AddBookmark("one second", 44100);
    window->mainView.beatMarks = {44100, 88201};
    // The arguments are start, end and cursor: 500 ms, 1500 ms and 750 ms at 44.1 kHz.
    dialog->SetActiveSelection(window, 22050, 66150, 33075);
    dialog->filesFacet.project.regions.push_back(RegionNode{});
    // This reference is read again after the command, so the test adds no other region in between.
    RegionNode& region = dialog->filesFacet.project.regions.back();
    region.fileName = "take.wav";
    region.rate = 44100;
    region.start = 44100;
    region.end = 88200;
    // The times agree with the frames above: 44100 and 88200 frames at 44100 Hz are 1000 and 2000
    // ms.
    region.startMilliseconds = 1000;
    region.endMilliseconds = 2000;

    dialog->chosenRate = 22050;
    answer = platform::kAlertFirstButton;
    dialog->OnCommand(1015, 0);
    ASSERT_EQ(alerts, std::vector<std::string>{"Confirm Sample Rate Conversion"});
    EXPECT_EQ(texts.back(),
              "Would you like to reduce the sample rate of 'take.wav' to 22050 samples per second? This "
              "could result in a loss of quality as samples will be discarded in the conversion.");
    EXPECT_EQ(buttons.back(), (std::vector<std::string>{"Convert to 22050", "Cancel"}));
    EXPECT_EQ(document->sound.GetRate(), 22050);
    EXPECT_EQ(document->sound.GetLength(), 66150);
    // 22050 frames at 44.1 kHz = 500 ms = 11025 frames at 22.05 kHz.
    EXPECT_EQ(document->selectionStart, 11025);
    EXPECT_EQ(document->selectionEnd, 33075);
    EXPECT_EQ(document->cursor, 16537) << "750 ms, 16537.5 frames truncated";
    EXPECT_EQ(document->bookmarks.front().position, 22050);
    // 88201 frames are about 2000.02 ms, and the odd frame is lost on the way to 44100.
    EXPECT_EQ(window->mainView.beatMarks, (std::vector<LSoundTime>{22050, 44100}));
    EXPECT_EQ(region.start, 22050);
    EXPECT_EQ(region.end, 44100);
    EXPECT_EQ(region.rate, 22050u);
    EXPECT_EQ(Setting("UsageStats", "ConvSmpRat"), "1");
    ASSERT_TRUE(dialog->RestoreUndoState(window, -1));
    EXPECT_EQ(document->sound.GetRate(), 44100);
    EXPECT_EQ(document->sound.GetLength(), 132300);
}

TEST_F(FileWindowCommandsA, ConvertSampleRateRefusalsLeaveTheFileAsItWas)
{
    // No file: the defaults of new files instead of a conversion.
    dialog->OnCommand(1015, 0);
    // The count of 1 together with the untouched rateDialogs shows that the command turned off
    // before asking for a rate.
    EXPECT_EQ(dialog->newFileDialogs, 1);
    EXPECT_EQ(dialog->rateDialogs, 0);

    KRFileWindow* window = Open(Sox("take.wav", 1, 0.5));
    KREditDocument* document = window->Document();
    const uint64_t undo = document->undoIndex;
    dialog->chosenRate = 0; // the rate dialog cancelled
    dialog->OnCommand(1015, 0);
    EXPECT_EQ(Setting("UsageStats", "LastFailed"), "CvSmplRate");
    EXPECT_EQ(Setting("UsageStats", "LastFailedReason"), "UserCancelled");

    dialog->chosenRate = 48000; // chosen, then "Cancel" in the confirmation
    answer = platform::kAlertFirstButton + 1;
    dialog->OnCommand(1015, 0);
    // Exactly one box: the round with the cancelled rate dialog ended before any confirmation was
    // shown.
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_NE(texts.back().find("Would you like to increase the sample rate of 'take.wav' to 48000"),
              std::string::npos);
    EXPECT_EQ(document->sound.GetRate(), 44100);
    EXPECT_EQ(document->undoIndex, undo);
    EXPECT_FALSE(document->modified);
}

TEST_F(FileWindowCommandsA, CloseProjectEmptiesTheProjectAndTheDocumentArea)
{
    Open(Sox("a.wav", 1, 0.5));
    Open(Sox("b.wav", 2, 0.5));
    dialog->filesFacet.project.regions.push_back(RegionNode{});
    dialog->OnCommand(1012, 0);
    // Unlike closing the last file with 1003, closing the project leaves no empty new file behind.
    EXPECT_EQ(OpenWindowCount(), 0);
    EXPECT_EQ(dialog->filesFacet.project.Count(), 0u);
    EXPECT_TRUE(dialog->filesFacet.project.regions.empty());
    EXPECT_EQ(Setting("UsageStats", "ClsProj"), "1");
    EXPECT_TRUE(alerts.empty()) << "unchanged files were asked about";

    // A changed file whose question is cancelled keeps the project.
    Open(Sox("c.wav", 1, 0.5))->Document()->modified = true;
    answer = platform::kAlertFirstButton + 1; // "Cancel" of the save question
    dialog->OnCommand(1012, 0);
    EXPECT_EQ(OpenWindowCount(), 1);
    // Still the count from the first close, so a close that was cancelled is not counted.
    EXPECT_EQ(Setting("UsageStats", "ClsProj"), "1");
}

TEST_F(FileWindowCommandsA, WholeFileCommandsReachTheirDialogsAndACancelChangesNothing)
{
    struct Case
    {
        int command;
        std::vector<std::string> calls;  // the whole-file dialogs asked
        std::vector<std::string> alerts; // the boxes shown
    } cases[] = {
        {1006, {"SaveAllDialog"}, {}},
        {1007, {"CdTrackDialog"}, {}},
        {1008, {}, {"Saving files required"}},
        {1009, {}, {"Saving files required"}},
        {1018, {"TagEditor .wav"}, {}},
    };
    // Two changed files are open and take.wav, opened last, is the active one. The changes are
    // what makes 1008 and 1009 ask for saving first.
    Open(Sox("other.wav", 1, 0.5))->Document()->modified = true;
    KRFileWindow* window = Open(Sox("take.wav", 1, 0.5));
    window->Document()->modified = true;
    answer = platform::kAlertFirstButton + 1; // Cancel
    // All rounds share one dialog and the same two files, as no cancelled command may change them.
    // Only the records are cleared.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        dialog->calls.clear();
        alerts.clear();
        dialog->OnCommand(c.command, 0);
        EXPECT_EQ(dialog->calls, c.calls);
        EXPECT_EQ(alerts, c.alerts);
    }
    EXPECT_TRUE(window->Document()->modified);
    // A command is counted when it is carried out, not when it is chosen, so the cancelled ones
    // leave no key.
    for (const char* usage : {"CmSaveAll", "LdCDTrack", "CpyFile2CD", "CmEditTags"})
        EXPECT_EQ(Setting("UsageStats", usage), "<none>") << usage;
}

// The burner the copy would start: its disc type is recorded, nothing runs.
class RecordedBurner : public LiveEffectEngines
{
public:
    using LiveEffectEngines::LiveEffectEngines;
    // The third argument is recorded as the disc type. A shorter list gives "?" instead of a read
    // past its end, and the comparison in the test then fails. Returning true tells the caller
    // that the burner started.
    bool StartDiscBurner(const std::string& program, const std::vector<std::string>& arguments) override
    {
        starts.push_back(program + " " + (arguments.size() > 2 ? arguments[2] : "?"));
        return true;
    }
    std::vector<std::string> starts;
};

TEST_F(FileWindowCommandsA, CopyToCdTakesTheDiscTypeFromTheCommand)
{
    RecordedBurner burner(*dialog);
    dialog->effectCommandsFacet.SetEngines(&burner);
    WriteSettingString(kSettingsCurrentUser, "Settings", "DiscBurner", "burner");
    // The file is unchanged, so no box asks for saving and both commands go straight on to the
    // burner.
    Open(Sox("take.wav", 1, 0.5));
    dialog->OnCommand(1008, 0);
    dialog->OnCommand(1009, 0);
    // The burner is a local and ends before the dialog, which lives until TearDown, so the facet
    // must let go of it here.
    dialog->effectCommandsFacet.SetEngines(nullptr);
    EXPECT_EQ(burner.starts, (std::vector<std::string>{"burner audio", "burner data"}));
    EXPECT_TRUE(alerts.empty());
}
