/*
 * Runs the save and close commands against real files in a scratch folder and reads the results
 * back, often with command-line tools such as sox and ffmpeg. The SaveCommands fixture plays the
 * user: alerts take their answers from one queue and file panels their picks from another, and
 * both log what they were asked to show. Queues have to be filled before the command runs; an
 * empty one means the second button for an alert and Cancel for a panel. RecordingHost logs the
 * calls made back to the host, and the save state carries the result code and what later messages
 * depend on. Format dialogs are answered by callbacks registered beforehand.
 */
#include "editor/files/close_files.h"
#include "editor/files/save_commands.h"

#include "editor/files/raw_dialog_test_helper.h"
#include "editor/files/save_format_dialogs.h"
#include "editor/files/save_format_pages.h"
#include "editor/files/save_pages/wave_save_settings_page.h"

#include "audio/io/mp3/mp3_frame_reader.h"
#include "audio/io/save/mp3_file_sink.h"
#include "audio/io/save/save_registry.h"
#include "audio/storage/lossless_mp3.h"
#include "effects/framework/dialogs/mp3_encoder_options.h"
#include "audio/meta/tags/marker_tags.h"
#include "audio/storage/bookmark_side_file.h"
#include "audio/storage/cache_ids.h"
#include "audio/storage/cache_streams.h"
#include "audio/storage/storage_fixture.h"
#include "core/files/low_disk_space.h"
#include "core/settings/settings_store.h"
#include "editor/filewindow/file_window.h"
#include "platform/runloop/run_loop.h"
#include "platform/ui/alert.h"
#include "platform/ui/file_panel.h"
#include "platform/ui/headless/inject.h"
#include "tests/editor/files/commands_test_helper.h"
#include "tests/editor/files/save_format_test_helper.h"

#include <gtest/gtest.h>

#include <sys/file.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <cmath>
#include <csignal>
#include <cstring>
#include <deque>
#include <fstream>
#include <optional>
#include <sstream>

namespace {

// Without the trailing newlines and spaces.
std::string Shell(const std::string& command)
{
    // The tools end their output with a newline, which would break the exact comparisons and the
    // single line that SoxInfo joins.
    std::string out = cmdtest::Shell(command);
    while (!out.empty() && (out.back() == '\n' || out.back() == ' '))
        out.pop_back();
    return out;
}

// What sox reads in a file: type, rate, channels, frames.
std::string SoxInfo(const std::string& path)
{
    // Four runs joined by spaces, so that one comparison covers them all: half a second of mono at
    // 8000 Hz reads "wav 8000 1 4000".
    return Shell("soxi -t '" + path + "'") + " " + Shell("soxi -r '" + path + "'") + " " +
           Shell("soxi -c '" + path + "'") + " " + Shell("soxi -s '" + path + "'");
}

std::string Setting(const char* section, const char* name)
{
    char value[kSettingTextSize];
    ReadSettingString(kSettingsCurrentUser, section, name, "<none>", value);
    return value;
}

void Put(const char* section, const char* name, const char* value)
{
    WriteSettingString(kSettingsCurrentUser, section, name, value);
}

// Stands in for the editor around the save commands. It has no view or window to offer, logs the
// calls that matter, and lets a test refuse to stop playback through transportStops.
class RecordingHost : public LSaveCommandHost
{
public:
    platform::View* CommandView() override { return nullptr; }
    LWindow* CommandWindow() override { return nullptr; }
    bool StopTransport() override { return transportStops; }
    // Reports success without writing a file, so project saves are checked by the path they were
    // handed.
    bool SaveProjectToPath(const char* path) override
    {
        projects.push_back(path);
        return true;
    }
    void AddRecentFile(const char* path) override { recent.push_back(path); }
    void OnDocumentSaved(KRFileWindow*) override { ++savedEvents; }
    bool transportStops = true;
    std::vector<std::string> projects, recent;
    int savedEvents = 0;
};

// Takes the user's part in each test. Whatever SetUp installs for the whole program (alert
// presenter, panel presenter, writer factories) is taken out again in TearDown.
class SaveCommands : public StorageFixture
{
protected:
    void SetUp() override
    {
        // The base comes first, because the output folder below is built from its root_.
        StorageFixture::SetUp();
        platform::headless::SetScreens({1920, 1080}, 1.0);
        // Starts with no factories installed; the tests that encode MP3 set their own, and
        // TearDown clears those again.
        SetSaveWriterFactories(LSaveWriterFactories());
        out_ = root_ + "/out";
        mkdir(out_.c_str(), 0700);
        // Settings dialogs stay away unless a test asks for them.
        Put("Settings", "SaveFormatPrompt", "2");
        Put("Settings", "uppressSaveAsFormatPrompt", "1");
        platform::SetAlertPresenter([this](platform::Alert& alert) {
            // Logged as message and informative text joined by "|", the form the tests compare
            // with.
            alerts_.push_back(alert.messageText + "|" + alert.informativeText);
            suppressionShown_.push_back(alert.showsSuppressionButton);
            // Answers count buttons from 1. With nothing queued the second button is pressed, so
            // an unexpected question still gets an answer and the command does not hang.
            const int answer = answers_.empty() ? 2 : answers_.front();
            if (!answers_.empty())
                answers_.pop_front();
            // The box has to be set before Respond, which hands the alert's outcome back to the
            // command.
            alert.suppressionState = tick_;
            alert.Respond(platform::kAlertFirstButton + answer - 1);
        });
        platform::SetFilePanelPresenter([this](platform::FilePanel& panel) {
            panels_.push_back(panel.title + "|" + panel.directory + "|" + panel.nameFieldValue);
            // With no pick queued the panel is cancelled, which is how several tests end an
            // offered Save As.
            if (panelPicks_.empty()) {
                panel.Cancel();
                return;
            }
            // The group counts from 0 while the save types count from 1, so group 7 is type 8,
            // AIFF. A negative group leaves the panel's own selection in place.
            auto [group, path] = panelPicks_.front();
            panelPicks_.pop_front();
            if (group >= 0)
                panel.SelectGroup(group);
            panel.Confirm({path});
        });
    }
    void TearDown() override
    {
        // Both presenters hold a pointer to this fixture, so they are removed before it is
        // destroyed.
        platform::SetAlertPresenter(nullptr);
        platform::SetFilePanelPresenter(nullptr);
        SetSaveWriterFactories(LSaveWriterFactories());
        // Work that is still posted runs now, while the test's files exist, and does not spill
        // into the next test.
        while (platform::RunLoop::PendingPosts() > 0)
            platform::RunLoop::Step(false);
        StorageFixture::TearDown();
    }

    // A cached sound of quiet sines.
    LCutListAudio Sound(LSoundTime frames, uint8_t channels, uint32_t rate)
    {
        uint16_t id = AllocateCacheFileId();
        std::vector<float> data(size_t(frames) * channels);
        // The samples are interleaved: i / channels is the frame and i % channels the channel. The
        // second channel runs at twice the frequency of the first, so the channels differ, and the
        // peak stays at 0.25, well below clipping.
        for (size_t i = 0; i < data.size(); ++i)
            data[i] = 0.25f * std::sin(float(i / channels) * 0.01f * float(i % channels + 1));
        std::vector<uint8_t> bytes(data.size() * 4);
        // An empty sound has no buffer to copy from.
        if (!bytes.empty())
            memcpy(bytes.data(), data.data(), bytes.size());
        WriteBytes(PathOf(id, ".aud"), bytes);
        WriteBytes(PathOf(id, ".grf"), {});
        WriteFormat(id, rate, channels);
        LCutListAudio list;
        // Made last and from the id alone, when the sample file, the empty side file and the
        // format are already in place.
        MakeCacheFileCutList(id, &list);
        return list;
    }

    // A modified window over the sound whose document came from path.
    std::unique_ptr<KRFileWindow> Window(const std::string& path, LSoundTime frames = 8000,
                                         uint8_t channels = 2, uint32_t rate = 8000)
    {
        // The audio is generated and not read from path, so the document and the file of that name
        // hold different sound until a save.
        LCutListAudio sound = Sound(frames, channels, rate);
        auto w = std::make_unique<KRFileWindow>(nullptr, path.c_str(), &sound);
        w->Document()->path = path;
        w->Document()->modified = 1;
        return w;
    }

    // A WAV file keeps its own format when saved over without the dialog.
    std::string Existing(const std::string& name, int channels = 1)
    {
        const std::string path = out_ + "/" + name;
        // An EXPECT, because ASSERT cannot be used in a function that returns a value. The file
        // lasts 0.25 s at 8000 Hz, which is 2000 frames.
        EXPECT_EQ(system(("sox -n -r 8000 -c " + std::to_string(channels) + " -b 16 '" + path +
                          "' synth 0.25 sine 440 2>/dev/null")
                             .c_str()),
                  0);
        return path;
    }

    static bool Same(const std::string& a, const std::string& b)
    {
        // cmp returns 0 for identical content only, so a file that does not exist counts as
        // different.
        return system(("cmp -s '" + a + "' '" + b + "'").c_str()) == 0;
    }

    std::string out_;
    RecordingHost host_;
    KRSaveState state_;
    std::vector<std::string> alerts_, panels_;
    std::vector<bool> suppressionShown_;
    // Button numbers counted from 1 and taken from the front, one for each alert.
    std::deque<int> answers_;
    // Each pick is a 0-based format group with the path to confirm, one for each panel.
    std::deque<std::pair<int, std::string>> panelPicks_;
    // The state in which the user leaves the alert's check box; it applies to every alert until
    // the test changes it.
    bool tick_ = false;
};

} // namespace

TEST(SaveCommandTables, TypesExtensionsNamesAndReasons)
{
    // The chosen type appends its first extension unless the name already
    // ends in one of its own, letter case counting.
    const int aiff = DefaultSaveAsType("aiff");
    ASSERT_EQ(aiff, 8);
    EXPECT_EQ(DefaultSaveAsType("aif"), 8);
    EXPECT_EQ(DefaultSaveAsType("wav"), 1);
    EXPECT_EQ(DefaultSaveAsType("krp"), 20);
    // An unknown extension gives type 0, and ApplySaveAsType leaves a name alone for type 0, as
    // "/m/song.x" shows below.
    EXPECT_EQ(DefaultSaveAsType("xyz"), 0);
    // As the panel reads an extension: letter case does not count.
    EXPECT_EQ(DefaultSaveAsType("AIF"), 8);
    EXPECT_EQ(DefaultSaveAsType("Flac"), 11);
    struct Case
    {
        // Here letter case counts: "/m/song.AIF" does not match ".aif" and becomes
        // "/m/song.AIF.aiff". A dot in a folder name is no extension, so "/m/a.b/song" still gets
        // its ".wav".
        const char* typed;
        int type;
        const char* result;
    } cases[] = {
        {"/m/song", aiff, "/m/song.aiff"},         {"/m/song.aif", aiff, "/m/song.aif"},
        {"/m/song.AIF", aiff, "/m/song.AIF.aiff"}, {"/m/song.aiff", aiff, "/m/song.aiff"},
        {"/m/song.wav", 2, "/m/song.wav.mp3"},     {"/m/song.x", 0, "/m/song.x"},
        {"/m/a.b/song", 1, "/m/a.b/song.wav"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ApplySaveAsType(c.typed, c.type), c.result) << c.typed;

    // The leading dots, the colon, both kinds of slash and the control character are dropped; the
    // dot before the extension stays.
    EXPECT_EQ(SanitizeFileName("..hid:den/na\\me\x01.wav"), "hiddenname.wav");
    EXPECT_STREQ(SaveResultReason(1), "Cancelled");
    EXPECT_STREQ(SaveResultReason(3), "EmptyFile");
    EXPECT_STREQ(SaveResultReason(4), "ReadOnly");
    EXPECT_STREQ(SaveResultReason(5), "EncodingFailed");
    EXPECT_STREQ(SaveResultReason(6), "Failed");
    EXPECT_STREQ(SaveResultReason(7), "");

    // The panel's groups: 19 formats and the project, in this order.
    const std::string filter = SaveAsFilter(true);
    std::vector<std::string> parts;
    // The filter is a run of null-terminated strings, label and pattern in turn. Reading from
    // c_str() + at stops at the next null, and the step adds 1 to pass over it.
    for (size_t at = 0; at < filter.size();) {
        parts.emplace_back(filter.c_str() + at);
        at += parts.back().size() + 1;
    }
    // Twenty groups of two strings each. Group g has its label at 2g and its pattern at 2g + 1, so
    // part 15 is the pattern of group 7, AIFF, and part 38 the label of group 19, the project.
    ASSERT_EQ(parts.size(), 40u);
    EXPECT_EQ(parts[0], "Wave (*.wav)");
    EXPECT_EQ(parts[15], "*.aiff;*.aif");
    EXPECT_EQ(parts[38], "Klangor Audio Editor Project (.krp)");
    // Without the project the filter is shorter by exactly that label and pattern; the 2 stands
    // for their terminating nulls.
    EXPECT_EQ(SaveAsFilter(false).size() + strlen("Klangor Audio Editor Project (.krp)") + strlen("*.krp") +
                  2,
              filter.size());
}

TEST_F(SaveCommands, PromptSettingsMigrateAndSaveAsFormatLosesItsDots)
{
    // SetUp stored a value here, so it has to go before the default of 0 can be seen.
    RemoveSettingValue(kSettingsCurrentUser, "Settings", "SaveFormatPrompt");
    EXPECT_EQ(ReadSaveFormatPromptSetting(), 0);
    // With no newer value in the store, the older setting is taken over: the read returns 1,
    // writes it under the new name and removes the old one.
    Put("Settings", "SuppressSaveFormatPrompt", "1");
    EXPECT_EQ(ReadSaveFormatPromptSetting(), 1);
    EXPECT_EQ(Setting("Settings", "SuppressSaveFormatPrompt"), "<none>");
    EXPECT_EQ(Setting("Settings", "SaveFormatPrompt"), "1");
    Put("Settings", "SaveFormatPrompt", "2");
    // When the newer setting exists it wins, so the older "0" does not turn the 2 into something
    // else.
    Put("Settings", "SuppressSaveFormatPrompt", "0");
    EXPECT_EQ(ReadSaveFormatPromptSetting(), 2);

    WriteSaveAsFormatSetting("/x/y.flac");
    EXPECT_EQ(Setting("Settings", "SaveAsFormat"), "flac");
    Put("Settings", "uppressSaveAsFormatPrompt", "0");
    EXPECT_FALSE(IsSaveAsFormatPromptSuppressed());
    Put("Settings", "uppressSaveAsFormatPrompt", "yes");
    EXPECT_TRUE(IsSaveAsFormatPromptSuppressed());
    // The correctly spelled name is not the one read.
    Put("Settings", "uppressSaveAsFormatPrompt", "");
    Put("Settings", "SuppressSaveAsFormatPrompt", "1");
    EXPECT_FALSE(IsSaveAsFormatPromptSuppressed());
}

TEST_F(SaveCommands, SaveAsWritesTheChosenTypeAndUpdatesTheDocument)
{
    // A new document (no folder) saved as AIFF with a name typed without
    // an extension; sox reads what was written.
    auto w = Window("Untitled_1.wav", 8000, 2, 8000);
    // The position is held in both units: frame 4000 at 8000 Hz is 500 ms. The marker checks below
    // expect 4000 after one save and 500 after another.
    BookmarkNode mark;
    mark.name = "verse";
    mark.position = 4000;
    mark.rate = 8000;
    mark.milliseconds = 500;
    w->Document()->bookmarks.push_back(mark);
    panelPicks_.push_back({7, out_ + "/take"}); // 0-based: the AIFF group
    answers_ = {3, 3};                          // the panel questions a name without extension: go on
    ASSERT_TRUE(SaveFileAs(&host_, &state_, w.get(), ""));
    const std::string saved = out_ + "/take.aiff";
    EXPECT_EQ(SoxInfo(saved), "aiff 8000 2 8000");
    EXPECT_EQ(w->Document()->path, saved);
    EXPECT_EQ(w->Document()->modified, 0);
    EXPECT_EQ(state_.lastSavedPath, saved);
    EXPECT_EQ(Setting("Settings", "SaveAsDir"), out_);
    EXPECT_EQ(Setting("Settings", "SaveAsFormat"), "aiff");
    EXPECT_EQ(host_.recent, std::vector<std::string>{saved});
    EXPECT_EQ(host_.savedEvents, 1);
    ASSERT_EQ(panels_.size(), 1u);
    // Only the title is compared, the part before the first "|"; the folder and suggested name
    // that follow are left open.
    EXPECT_EQ(panels_[0].substr(0, panels_[0].find('|')), "Save Audio File As");
    // The bookmark went to the side file and, after a document named
    // ".wav", into the markers in frames at the document's rate.
    std::vector<BookmarkNode> side;
    ReadBookmarkSideFile(&side, saved.c_str(), nullptr);
    ASSERT_EQ(side.size(), 1u);
    EXPECT_EQ(side[0].name, "verse");
    MarkerTag m;
    ASSERT_TRUE(GetMarkerTag(w->Document()->tags, 0, &m));
    EXPECT_EQ(MarkerTagCount(w->Document()->tags), 1);
    EXPECT_EQ(m.position, 4000);
    EXPECT_EQ(m.positionType, 1u);
    EXPECT_EQ(m.id, 1u);
    // A position in frames needs a rate to be turned into time, so this tag goes with it. Once the
    // markers count milliseconds, further down, the tag must be gone.
    EXPECT_STREQ(w->Document()->tags.Get("marker_samplerate"), "8000");

    // From the AIFF file to Sun AU (at the AU writer's own rate), then from
    // that to ".aif", which the AIFF type keeps as typed: after a file
    // outside the WAV and AIFF group the markers count milliseconds.
    panelPicks_.push_back({9, out_ + "/take.au"});
    ASSERT_TRUE(SaveFileAs(&host_, &state_, w.get(), ""));
    EXPECT_EQ(Shell("soxi -t '" + out_ + "/take.au' 2>/dev/null"), "au");
    panelPicks_.push_back({7, out_ + "/again.aif"});
    ASSERT_TRUE(SaveFileAs(&host_, &state_, w.get(), ""));
    EXPECT_EQ(SoxInfo(out_ + "/again.aif"), "aiff 8000 2 8000");
    EXPECT_EQ(w->Document()->path, out_ + "/again.aif");
    ASSERT_TRUE(GetMarkerTag(w->Document()->tags, 0, &m));
    // Still one marker after several saves: each save replaces the markers in the tags and does
    // not add to them.
    EXPECT_EQ(MarkerTagCount(w->Document()->tags), 1);
    EXPECT_EQ(m.position, 500);
    EXPECT_EQ(m.positionType, 0u);
    EXPECT_EQ(w->Document()->tags.Get("marker_samplerate"), nullptr);

    // Group 19 is the project, which is handed to the host with ".krp" added to the name.
    // SaveFileAs returns false although nothing went wrong; the code kSaveCodeNone tells this
    // apart from a refusal or a cancel.
    panelPicks_.push_back({19, out_ + "/session"});
    answers_ = {3};
    EXPECT_FALSE(SaveFileAs(&host_, &state_, w.get(), ""));
    EXPECT_EQ(state_.resultCode, kSaveCodeNone);
    EXPECT_EQ(host_.projects, std::vector<std::string>{out_ + "/session.krp"});
}

// After the empty sound, one window goes through the refusals in turn, so each condition is undone
// before the next is set. The last lines check that it is still modified and still has its first
// path.
TEST_F(SaveCommands, RefusalsLeaveTheDocumentModifiedWithTheirCodes)
{
    // Empty sound.
    {
        LCutListAudio empty;
        // The sound has a rate and a channel count but no frames, so it is refused for its length
        // and not for lack of a format.
        empty.SetFormat(8000, 1);
        KRFileWindow w(nullptr, (out_ + "/e.wav").c_str(), &empty);
        EXPECT_FALSE(SaveFileToPath(&host_, &state_, false, &w, (out_ + "/e.wav").c_str()));
        EXPECT_EQ(state_.resultCode, kSaveCodeEmpty);
        EXPECT_EQ(alerts_.back(),
                  "Cannot Save Empty Files|This file does not contain any audio data and cannot be saved.");
    }
    // Transport not stopped.
    auto w = Window(Existing("a.wav"));
    // Playback that does not stop ends the save before a panel is shown, with the same code as a
    // user's cancel.
    host_.transportStops = false;
    EXPECT_FALSE(SaveFileAs(&host_, &state_, w.get(), ""));
    EXPECT_EQ(state_.resultCode, kSaveCodeCancelled);
    host_.transportStops = true;

    // The read-only mark kept.
    w->Document()->readOnly = 1;
    // The second button keeps the read-only mark, so the save ends with the read-only code.
    answers_ = {2};
    EXPECT_FALSE(SaveFileToPath(&host_, &state_, false, w.get(), w->Document()->path.c_str()));
    EXPECT_EQ(state_.resultCode, kSaveCodeReadOnly);
    EXPECT_EQ(alerts_.back(), "Read only file|File is read-only. Would you like to remove the restriction?");
    w->Document()->readOnly = 0;

    // A target without write permission: told, then Save As (cancelled).
    const std::string locked = Existing("ro.wav");
    // Copied while the file is untouched, to show at the end that the refused save did not change
    // a byte.
    const std::string copy = out_ + "/ro.copy";
    ASSERT_EQ(system(("cp '" + locked + "' '" + copy + "'").c_str()), 0);
    chmod(locked.c_str(), 0444);
    EXPECT_FALSE(SaveFileToPath(&host_, &state_, false, w.get(), locked.c_str()));
    EXPECT_EQ(alerts_.back(),
              "Read only file|The file " + locked +
                  " is a read only file. You cannot overwrite this file. Please save it under a "
                  "different name");
    // The two results differ on purpose: the statistics keep the reason of the first refusal,
    // while the result code is that of the Save As which followed it.
    EXPECT_EQ(Setting("UsageStats", "LastFailedReason"), "ReadOnly");
    EXPECT_EQ(state_.resultCode, kSaveCodeCancelled); // the panel was cancelled
    EXPECT_TRUE(Same(locked, copy));

    // Real audio: another format is offered.
    answers_ = {2};
    EXPECT_FALSE(SaveFileToPath(&host_, &state_, false, w.get(), (out_ + "/x.rm").c_str()));
    EXPECT_NE(alerts_.back().find("Saving in real audio file format is not supported."), std::string::npos);

    // More than 99 distinct cue points are refused before anything is written.
    Put("Software", "SVar", "BJ2l");
    // The 120 positions lie 10 frames apart, so no two coincide and the count stays above 99. At
    // 8000 Hz there are 8 frames to a millisecond, hence the division by 8.
    for (int i = 0; i < 120; ++i) {
        BookmarkNode b;
        b.position = i * 10;
        b.milliseconds = i * 10 / 8;
        w->Document()->bookmarks.push_back(b);
    }
    // The first answer agrees to write the cue sheet, and the second dismisses the message about
    // the limit.
    answers_ = {1, 1};
    EXPECT_FALSE(SaveFileToPath(&host_, &state_, false, w.get(), (out_ + "/cues.flac").c_str()));
    ASSERT_GE(alerts_.size(), 2u);
    EXPECT_EQ(alerts_[alerts_.size() - 2],
              "Klangor Audio Editor|Write bookmarks as cuesheet indexes in the FLAC metadata?");
    EXPECT_EQ(alerts_.back(), "Klangor Audio Editor|FLAC cuesheets support up to 99 bookmark indexes.");
    EXPECT_FALSE(Exists(out_ + "/cues.flac"));
    EXPECT_EQ(w->Document()->modified, 1);
    EXPECT_EQ(w->Document()->path, out_ + "/a.wav");
}

TEST_F(SaveCommands, ALockedTargetIsToldAndLeftAlone)
{
    // Another process holds the target's ".lck".
    const std::string target = Existing("held.wav");
    const std::string copy = out_ + "/held.copy";
    ASSERT_EQ(system(("cp '" + target + "' '" + copy + "'").c_str()), 0);
    // The child writes one byte once it has the lock, and the parent waits for that byte. Without
    // this the save could run before the lock is taken and would go through.
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        int fd = open((target + ".lck").c_str(), O_RDWR | O_CREAT, 0600);
        // The lock lasts as long as the child holds the descriptor open, which is until it is
        // killed, as it does nothing but pause.
        flock(fd, LOCK_EX);
        (void)!write(ready[1], "x", 1);
        pause();
        // Leaves without the exit handlers and static destructors inherited from the test program.
        _exit(0);
    }
    char c;
    ASSERT_EQ(read(ready[0], &c, 1), 1);
    auto w = Window(target);
    EXPECT_FALSE(SaveFileToPath(&host_, &state_, false, w.get(), target.c_str()));
    // The child is ended and reaped before the checks below, so a failing one does not leave it
    // behind with the lock.
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
    close(ready[0]);
    close(ready[1]);
    ASSERT_FALSE(alerts_.empty());
    // The first alert is the one of interest, as the Save As offered afterwards may bring others.
    EXPECT_EQ(alerts_.front(),
              "File in use|The file " + target +
                  " is in use by another application. Please save it under a different name.");
    EXPECT_EQ(Setting("UsageStats", "LastFailed"), "Save");
    EXPECT_EQ(Setting("UsageStats", "LastFailedReason"), "WriteBlocked");
    EXPECT_EQ(panels_.size(), 1u); // Save As was offered
    EXPECT_TRUE(Same(target, copy));
    EXPECT_EQ(w->Document()->modified, 1);
}

TEST_F(SaveCommands, AFailedOverwriteKeepsTheOldFileByteForByte)
{
    const std::string target = Existing("keep.wav");
    const std::string copy = out_ + "/keep.copy";
    ASSERT_EQ(system(("cp '" + target + "' '" + copy + "'").c_str()), 0);
    // Two minutes of stereo at 44.1 kHz cannot be written under a 128 KB limit.
    pid_t child = fork();
    ASSERT_GE(child, 0);
    // The size limit applies to a whole process and a lowered hard limit cannot normally be raised
    // again, so the save runs in a child and the parent stays unrestricted.
    if (child == 0) {
        // Built before the limit is set: its own sample file takes 44100 x 120 x 2 x 4 bytes,
        // about 42 MB, and could not be written afterwards.
        auto w = Window(target, 44100 * 120, 2, 44100);
        // By default this signal would kill the child at the limit. Ignored, it lets the write
        // fail with an error that the save can handle.
        signal(SIGXFSZ, SIG_IGN);
        struct rlimit small = {128 * 1024, 128 * 1024};
        setrlimit(RLIMIT_FSIZE, &small);
        const bool saved = SaveFileToPath(&host_, &state_, false, w.get(), target.c_str());
        const bool kept = w->Document()->modified == 1 && w->Document()->path == target;
        // Checks made in the child would not reach the parent's test result, so the outcome
        // travels in the exit status: 100 if the save claimed success, 10 if the document kept its
        // path and modified flag, plus the result code. The expected value is 10 plus the code for
        // a failed write.
        _exit((saved ? 100 : 0) + state_.resultCode + (kept ? 10 : 0));
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 10 + kSaveCodeWriteFailed);
    EXPECT_TRUE(Same(target, copy));
    // The child wrote these values, so finding them here shows that they went to the store and not
    // just to the child's memory. For a failed write the reason is the extension.
    EXPECT_EQ(Setting("UsageStats", "LastFailed"), "Save");
    EXPECT_EQ(Setting("UsageStats", "LastFailedReason"), ".wav");
}

TEST_F(SaveCommands, SaveOverwritesItsOwnFile)
{
    const std::string target = Existing("own.wav");
    // The window holds 4000 frames and the file on disk 2000, so the frame count shows which of
    // the two the file holds after the save.
    auto w = Window(target, 4000, 1, 8000);
    ASSERT_TRUE(SaveFile(&host_, &state_, 2, w.get()));
    EXPECT_EQ(SoxInfo(target), "wav 8000 1 4000");
    EXPECT_TRUE(state_.WasSaved(w.get()));
}

TEST_F(SaveCommands, PromptModeOneShowsTheFormatSettingsOnAWindowsFirstSaveOnly)
{
    Put("Settings", "SaveFormatPrompt", "1");
    const std::string target = Existing("mode.wav");
    auto w = Window(target, 4000, 1, 8000);
    int shown = 0;
    // One callback for both passes; it counts the dialogs shown and confirms each, so that the
    // save can go on.
    auto answer = [&](SaveFormatOptionsDialog& d) {
        ++shown;
        rawdialogs::Press(d, kCmdOK);
    };
    for (int save = 0; save < 2; ++save) {
        // The first save must ask; the second must not, and a question it
        // asks all the same is answered only to be counted.
        std::optional<rawdialogs::MayRespond<SaveFormatOptionsDialog>> unasked;
        if (save == 0)
            rawdialogs::Respond<SaveFormatOptionsDialog>(answer);
        else
            unasked.emplace(answer);
        // The first save clears the flag, so it is set again to give the second pass something to
        // save.
        w->Document()->modified = 1;
        EXPECT_TRUE(SaveFile(&host_, &state_, ReadSaveFormatPromptSetting(), w.get()));
        unasked.reset();
        // Runs what is still posted before counting. The bound keeps a post that posts itself
        // again from holding up the test for good.
        for (int i = 0; i < 20000 && platform::RunLoop::PendingPosts() > 0; ++i)
            platform::RunLoop::Step(false);
        // The total stays at 1 in both passes: the first save showed the dialog and the second
        // added none.
        EXPECT_EQ(shown, 1) << "save " << save;
    }
    EXPECT_EQ(SoxInfo(target), "wav 8000 1 4000");
}

TEST_F(SaveCommands, CloseQuestionsSharedAnswersAndTheLastFileWithoutTheBox)
{
    // With the box ticked, one "Don't Save" answers for all three files; without it, each file
    // asks. Cancel stops the loop at the first file, so its list of results has a single entry.
    struct Case
    {
        const char* name;
        std::deque<int> answers;
        bool tick;
        std::vector<bool> goOn; // per file
        size_t questions;
    } cases[] = {
        {"repeat Don't Save", {3}, true, {true, true, true}, 1},
        {"Don't Save each", {3, 3, 3}, false, {true, true, true}, 3},
        {"Cancel", {2}, true, {false}, 1},
    };
    for (const Case& c : cases) {
        alerts_.clear();
        suppressionShown_.clear();
        answers_ = c.answers;
        tick_ = c.tick;
        std::vector<std::unique_ptr<KRFileWindow>> windows;
        for (int i = 0; i < 3; ++i)
            windows.push_back(Window(Existing("c" + std::to_string(i) + ".wav")));
        // Shared by all windows of one round, since it carries a repeated answer from one file to
        // the next.
        CloseAnswers answers;
        // Counts the files still to be asked about, the present one included. The caller lowers it
        // after each file, and at 1 the repeat box is left out, as there is nothing left to repeat
        // the answer for.
        answers.toAsk = 3;
        std::vector<bool> goOn;
        for (auto& w : windows) {
            const bool ok = PromptSaveChanges(&host_, &state_, w.get(), &answers);
            goOn.push_back(ok);
            if (!ok)
                break;
            --answers.toAsk;
        }
        EXPECT_EQ(goOn, c.goOn) << c.name;
        EXPECT_EQ(alerts_.size(), c.questions) << c.name;
        ASSERT_FALSE(alerts_.empty());
        EXPECT_EQ(alerts_[0], "Klangor Audio Editor|Save changes to \"c0.wav\"?") << c.name;
        EXPECT_TRUE(suppressionShown_[0]) << c.name;
        // Only the case without a tick gets as far as a third question, so only there is a third
        // entry to look at.
        if (c.questions == 3) {
            EXPECT_FALSE(suppressionShown_[2]) << "the last file has no repeat box";
        }
        for (auto& w : windows)
            EXPECT_EQ(w->Document()->modified, 1) << c.name; // nothing saved
    }
    // Not modified: no question. "Save" writes the file.
    tick_ = false;
    alerts_.clear();
    auto clean = Window(Existing("clean.wav"));
    clean->Document()->modified = 0;
    // One file to ask about, so the question below comes without the repeat box.
    CloseAnswers one;
    one.toAsk = 1;
    EXPECT_TRUE(PromptSaveChanges(&host_, &state_, clean.get(), &one));
    EXPECT_TRUE(alerts_.empty());
    auto dirty = Window(Existing("dirty.wav", 2), 2000, 2, 8000);
    answers_ = {1};
    EXPECT_TRUE(PromptSaveChanges(&host_, &state_, dirty.get(), &one));
    EXPECT_FALSE(suppressionShown_.back());
    EXPECT_EQ(SoxInfo(out_ + "/dirty.wav"), "wav 8000 2 2000");
    EXPECT_EQ(dirty->Document()->modified, 0);
}

// AskSaveChanges asks and returns the step to take, leaving the step itself to its caller. Thus
// even "Save" leaves the document modified and opens no panel.
TEST_F(SaveCommands, CloseQuestionNamesTheStepAndSavesNothingItself)
{
    struct Case
    {
        const char* name;
        // "/" is a marker for a real file made when the case runs; other text is used as the
        // document's path as it stands.
        std::string path; // with a folder: a saved file
        LSoundTime frames;
        bool modified;
        std::deque<int> answers;
        // A "Save" answer becomes kSave when the document has a folder and kSaveAs when it is
        // untitled. With nothing modified, or nothing in an untitled document, the step is kGoOn
        // without a question.
        SaveChangesStep step;
        size_t questions;
    } cases[] = {
        {"unmodified", "/", 8000, false, {1}, SaveChangesStep::kGoOn, 0},
        {"untitled and empty", "Untitled", 0, true, {1}, SaveChangesStep::kGoOn, 0},
        {"Save of a saved file", "/", 8000, true, {1}, SaveChangesStep::kSave, 1},
        {"Save of an untitled file", "Untitled", 8000, true, {1}, SaveChangesStep::kSaveAs, 1},
        {"Cancel", "/", 8000, true, {2}, SaveChangesStep::kCancel, 1},
        {"Don't Save", "Untitled", 8000, true, {3}, SaveChangesStep::kGoOn, 1},
    };
    for (const Case& c : cases) {
        alerts_.clear();
        // Assigned and not appended, so an answer left over from a case that asked nothing does
        // not reach the next one.
        answers_ = c.answers;
        const std::string path = c.path == "/" ? Existing("step.wav") : c.path;
        auto w = Window(path, c.frames);
        w->Document()->modified = c.modified ? 1 : 0;
        CloseAnswers answers;
        answers.toAsk = 1;
        EXPECT_EQ(AskSaveChanges(nullptr, w.get(), &answers), c.step) << c.name;
        EXPECT_EQ(alerts_.size(), c.questions) << c.name;
        if (c.questions == 1) {
            const std::string shown = c.path == "/" ? "step.wav" : c.path;
            EXPECT_EQ(alerts_[0], "Klangor Audio Editor|Save changes to \"" + shown + "\"?") << c.name;
        }
        EXPECT_EQ(w->Document()->modified, c.modified ? 1 : 0) << c.name;
        EXPECT_TRUE(panels_.empty()) << c.name;
    }
}

// A ticked box stores "0", and the question is then not shown again. The second call must return 3
// with no alert; the queue is empty by then, so a repeated question would have returned 2 instead.
TEST_F(SaveCommands, RegionsQuestionStartsTickedAndIsRemembered)
{
    tick_ = true; // the box as the user leaves it
    answers_ = {3};
    EXPECT_EQ(AskRegionsWarning(nullptr), 3);
    EXPECT_EQ(alerts_.size(), 1u);
    EXPECT_EQ(Setting("Settings", "RegionsWarnUserWhenClosing"), "0");
    EXPECT_EQ(AskRegionsWarning(nullptr), 3);
    EXPECT_EQ(alerts_.size(), 1u);
    // Turns the question on again. This time the box is left clear, and the setting must stay at
    // "1".
    Put("Settings", "RegionsWarnUserWhenClosing", "1");
    tick_ = false;
    answers_ = {2};
    EXPECT_EQ(AskRegionsWarning(nullptr), 2);
    EXPECT_EQ(Setting("Settings", "RegionsWarnUserWhenClosing"), "1");
}

TEST_F(SaveCommands, PostSaveMessageOnTheFirstAndFifthSaveAndAfterALossyRefresh)
{
    // Covers the counts around both occasions: a message is due at 1 and at 5, and at no other
    // count from 0 to 6.
    for (int count = 0; count <= 6; ++count) {
        Put("Settings", "SaveCount", std::to_string(count).c_str());
        PostSaveMessage m;
        const bool shown = ChoosePostSaveMessage(&state_, &m);
        EXPECT_EQ(shown, count == 1 || count == 5) << count;
        if (shown) {
            EXPECT_EQ(m.kind, 7);
            EXPECT_EQ(m.text, "Tell your friends about your sound project");
            ASSERT_EQ(m.links.size(), 2u);
            EXPECT_EQ(m.links[0], (std::pair<std::string, int32_t>{"Share on Facebook", 9310}));
            EXPECT_EQ(m.links[1], (std::pair<std::string, int32_t>{"No Thanks", 11001}));
        }
    }
    // The count is still 6 from the loop, where no message is due, so the notice comes from this
    // flag alone. Choosing the message clears the flag, so it is given once.
    state_.documentDiffers = true;
    PostSaveMessage m;
    ASSERT_TRUE(ChoosePostSaveMessage(&state_, &m));
    EXPECT_EQ(m.kind, 16);
    EXPECT_EQ(m.links[0].second, 1029);
    EXPECT_FALSE(state_.documentDiffers);
}

// Save As of a 44.1 kHz stereo sound through the WAV window set to the
// telephone preset: sox reads 8000 Hz, one channel, 8 bits.
TEST_F(SaveCommands, SaveAsThroughTheWaveWindowsTelephonePreset)
{
    // The maker is set for the whole program. It is taken out again right after the save and
    // before the first assertion, so a failed save cannot leave it in place for other tests.
    SetSaveFormatPanelMaker(MakeSaveFormatPanel);
    auto w = Window(out_ + "/doc.wav", 44100, 2, 44100);
    bool pageShown = false;
    rawdialogs::Respond<SaveFormatOptionsDialog>([&](SaveFormatOptionsDialog& d) {
        // The cast checks that the WAV page was built for this name. OK is pressed either way,
        // since the save waits until the dialog closes.
        auto* page = dynamic_cast<WaveSaveSettingsPage*>(d.panel.get());
        pageShown = page != nullptr;
        if (page)
            savepages::PickText(*page, kWavePresetListId, "Low Quality (Telephone Quality)");
        rawdialogs::Press(d, kCmdOK);
    });
    const std::string target = out_ + "/telephone.wav";
    const bool saved = SaveFileToPath(&host_, &state_, true, w.get(), target.c_str());
    SetSaveFormatPanelMaker(nullptr);
    ASSERT_TRUE(saved);
    EXPECT_TRUE(pageShown);
    EXPECT_EQ(Shell("soxi -r '" + target + "'"), "8000");
    EXPECT_EQ(Shell("soxi -c '" + target + "'"), "1");
    EXPECT_EQ(Shell("soxi -b '" + target + "'"), "8");
}

namespace {

// The recording host with one difference: it reports the lossless MP3 mode, which makes the save
// ask in the edit-mode dialog.
class LosslessHost : public RecordingHost
{
public:
    bool IsLosslessMP3Mode() override { return true; }
};

} // namespace

// Saving an MP3 document edited losslessly asks in the edit-mode dialog,
// which starts with lossless editing chosen; OK copies the frames (an
// untouched document gives its file back byte for byte) and stores no
// encoder settings.
TEST_F(SaveCommands, LosslessMP3SaveCopiesTheFramesAndStoresNothing)
{
    const std::string wav = out_ + "/tone.wav", source = out_ + "/tone.mp3", kept = out_ + "/kept.mp3";
    ASSERT_EQ(system(("sox -R -n -r 44100 -c 2 -b 16 '" + wav + "' synth 1 sine 300-3000 2>/dev/null").c_str()), 0);
    ASSERT_EQ(system(("lame --quiet -b 128 '" + wav + "' '" + source + "'").c_str()), 0);
    ASSERT_EQ(system(("cp '" + source + "' '" + kept + "'").c_str()), 0);
    int64_t frames = 0;
    {
        // In a block of its own, so the reader is gone before the save writes over the same file.
        MP3FrameReader reader(source.c_str());
        frames = reader.FrameCount();
    }
    ASSERT_GT(frames, 30);
    // An MPEG-1 Layer III frame holds 1152 samples per channel, so the document is as long as its
    // file's frames. Its sines are not what the MP3 contains, so encoding them could not give the
    // same file back; copying the frames can.
    LCutListAudio sound = Sound(frames * 1152, 2, 44100);
    const uint16_t id = sound.GetSegments().front().id;
    CopyLosslessSideFile(id, source.c_str());
    auto w = std::make_unique<KRFileWindow>(nullptr, source.c_str(), &sound);
    w->Document()->path = source;
    w->Document()->modified = 1;
    // Chosen to differ from the file's 128 kbit/s. It must still read 96 after the save, which
    // shows that the dialog stored nothing over it.
    Put("MP3Encoder", "CBRBitRate", "96");
    // The encoder component is the system's library.
    LSaveWriterFactories factories;
    factories.findProgram = [](const char*, std::string& out) {
        out = "libmp3lame";
        return true;
    };
    SetSaveWriterFactories(factories);

    LosslessHost host;
    int shown = 0;
    rawdialogs::Respond<MP3EditModeDialog>([&](MP3EditModeDialog& d) {
        ++shown;
        EXPECT_EQ(LButton::GetState(d.view.get(), kMP3LosslessRadioId), 1);
        EXPECT_EQ(LButton::GetState(d.view.get(), kMP3ReencodeRadioId), 0);
        rawdialogs::Press(d, kCmdOK);
    });
    ASSERT_TRUE(SaveFile(&host, &state_, 0, w.get()));
    EXPECT_EQ(shown, 1);
    EXPECT_TRUE(Same(source, kept));
    // At this log level ffmpeg prints errors alone, so empty output means that the whole file
    // decoded without one.
    EXPECT_EQ(system(("test -z \"$(ffmpeg -nostdin -v error -i '" + source + "' -f null - 2>&1)\"").c_str()), 0);
    char value[kSettingTextSize];
    ReadSettingString(kSettingsCurrentUser, "MP3Encoder", "CBRBitRate", "", value);
    EXPECT_STREQ(value, "96");
    // This value was not set by the test, so getting the fallback back shows that the save did not
    // add it.
    ReadSettingString(kSettingsCurrentUser, "MP3Encoder", "VBRQuality", "absent", value);
    EXPECT_STREQ(value, "absent");
}

namespace {

// Adds a real player to the recording host. The host owns it, so the test can compare its address
// with the one the options page received.
class PlayerHost : public RecordingHost
{
public:
    LSoundPlayer* PreviewPlayer() override { return &player; }
    LSoundPlayer player;
};

} // namespace

// An ".mp3" Save As offers the selection, and only a selection, as the
// options' preview on the host's player.
TEST_F(SaveCommands, Mp3SaveOffersTheSelectionAsThePreview)
{
    // A selection made backwards counts as well: from 30000 to 500 the preview is 29500 frames
    // long. Equal ends are no selection, and no preview is offered.
    struct Case
    {
        LSoundTime start, end;
        bool preview;
        LSoundTime length;
    } cases[] = {{1000, 9000, true, 8000}, {30000, 500, true, 29500}, {4000, 4000, false, 0}};
    // The preview's private folder goes under the test's folder.
    const char* oldCache = getenv("XDG_CACHE_HOME");
    // Copied into a string before the variable is changed, since setenv may invalidate the pointer
    // that getenv returned.
    const std::string savedCache = oldCache ? oldCache : "";
    setenv("XDG_CACHE_HOME", out_.c_str(), 1);
    // The encoder component is the system's library.
    LSaveWriterFactories factories;
    factories.findProgram = [](const char*, std::string& out) {
        out = "libmp3lame";
        return true;
    };
    SetSaveWriterFactories(factories);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.start);
        auto w = Window(out_ + "/doc.wav", 44100, 2, 44100);
        w->Document()->selectionStart = c.start;
        w->Document()->selectionEnd = c.end;
        PlayerHost host;
        bool shown = false, preview = false;
        // A negative start value cannot be a real length, so a preview source that was not filled
        // shows up in the comparison.
        LSoundTime length = -1;
        LSoundPlayer* player = nullptr;
        rawdialogs::Respond<MP3EncoderOptionsDialog>([&](MP3EncoderOptionsDialog& d) {
            shown = true;
            preview = d.page->previewAvailable;
            player = d.page->player;
            if (!d.page->context->previewSource.IsEmpty())
                length = d.page->context->previewSource->GetLength();
            // Cancel ends the save before encoding starts, which is why the call below is expected
            // to return false.
            rawdialogs::Press(d, kCmdCancel);
        });
        EXPECT_FALSE(SaveFileToPath(&host, &state_, true, w.get(), (out_ + "/doc.mp3").c_str()));
        EXPECT_TRUE(shown);
        EXPECT_EQ(preview, c.preview);
        EXPECT_EQ(player, &host.player);
        if (c.preview) {
            EXPECT_EQ(length, c.length);
        }
    }
    if (savedCache.empty())
        unsetenv("XDG_CACHE_HOME");
    else
        setenv("XDG_CACHE_HOME", savedCache.c_str(), 1);
}

namespace {

// The samples of a cut list as the editor plays them.
std::vector<float> Samples(const LCutListAudio& sound)
{
    LSoundSource source;
    CreateCutListSource(source, sound);
    const LSoundTime frames = source->GetLength();
    std::vector<float> out(size_t(frames) * sound.GetChannels());
    for (LSoundTime at = 0; at < frames; at += 4096) {
        // Reads blocks of 4096 frames with a shorter last one: 11025 frames are read as 4096, 4096
        // and 2833. The offset into the output counts samples, hence the factor for the channels.
        const LSoundTime n = std::min<LSoundTime>(4096, frames - at);
        source->Read(out.data() + at * sound.GetChannels(), n);
    }
    return out;
}

// ffmpeg's decode of a file as 16-bit samples.
std::vector<int16_t> FfmpegDecode(const std::string& path)
{
    // Stays empty if the pipe cannot be opened, so a caller has to check for an empty result
    // before relying on a comparison.
    std::vector<int16_t> out;
    FILE* pipe = popen(("ffmpeg -nostdin -v error -i '" + path + "' -f s16le -").c_str(), "r");
    if (!pipe)
        return out;
    int16_t buffer[4096];
    // fread counts whole samples here and not bytes; 0 means the end of ffmpeg's output.
    for (size_t n; (n = fread(buffer, sizeof(int16_t), 4096, pipe)) > 0;)
        out.insert(out.end(), buffer, buffer + n);
    pclose(pipe);
    return out;
}

} // namespace

// A lossy MP3 save decodes what it wrote again, unless the chosen rate
// reached the hint of 16-bit PCM (rate x channels x 16 / 1000, at most 320):
// over its own file the document becomes the file's decode, to a new file
// only that file's decode is made; either way the next message is the
// higher-bit-rate notice. The hint is the MP3 options' minimum, so their
// note shows for a rate below it.
TEST_F(SaveCommands, LossyMp3SaveDecodesTheFileAgainUnlessItsRateReachesTheHint)
{
    LSaveWriterFactories factories;
    factories.findProgram = [](const char*, std::string& out) {
        out = "libmp3lame";
        return true;
    };
    factories.mp3 = CreateMP3FileSinkFromSettings;
    SetSaveWriterFactories(factories);
    struct Case
    {
        const char* name;
        uint32_t rate;
        uint8_t channels;
        // Confirming the options without a change makes this the chosen rate, so the cases need
        // not touch the controls.
        const char* storedKbps; // the options open with it
        bool showOptions;
        // For 16000 Hz mono the hint is 16000 x 1 x 16 / 1000 = 256, which a choice of 320 reaches
        // and one of 32 does not. For 44.1 kHz stereo it works out at 1411, which 320 does not
        // reach, although the minimum shown stops at 320. Without the options window the file is
        // decoded again even at 320.
        bool refreshed;
        uint16_t minimum; // the options' minimum
    } cases[] = {
        {"hint 1411 kbit/s, 320 chosen", 44100, 2, "320", true, true, 320},
        {"hint 256, 320 chosen", 16000, 1, "320", true, false, 256},
        {"hint 256, 32 chosen", 16000, 1, "32", true, true, 256},
        {"hint 256, no window seen", 16000, 1, "320", false, true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Put("MP3Encoder", "CBRBitRate", c.storedKbps);
        // The index of the case names the file, so each one saves to a file that the others did
        // not write.
        const std::string target = out_ + "/" + std::to_string(&c - cases) + ".mp3";
        auto w = Window(out_ + "/doc.wav", c.rate / 2, c.channels, c.rate);
        const LCutListAudio before = w->Document()->sound;
        int shown = 0;
        uint16_t minimum = 0;
        // A fresh state for each case; otherwise a flag set by one save would count for the next.
        state_ = KRSaveState();
        {
            // The last case shows no options, so the answer has to be optional. The block ends its
            // life right after the save.
            rawdialogs::MayRespond<MP3EncoderOptionsDialog> options([&](MP3EncoderOptionsDialog& d) {
                ++shown;
                minimum = d.page->context ? d.page->context->minimumKbps : 0;
                rawdialogs::Press(d, kCmdOK);
            });
            ASSERT_TRUE(SaveFileToPath(&host_, &state_, c.showOptions, w.get(), target.c_str()));
        }
        EXPECT_EQ(shown, c.showOptions ? 1 : 0);
        EXPECT_EQ(minimum, c.minimum);
        EXPECT_EQ(state_.documentDiffers, c.refreshed);
        // A save to another file leaves the document's own audio alone.
        EXPECT_TRUE(w->Document()->sound == before);
        PostSaveMessage m;
        // At a count of 2 no message is due by itself, so one that appears comes from the decode
        // just made.
        Put("Settings", "SaveCount", "2");
        EXPECT_EQ(ChoosePostSaveMessage(&state_, &m), c.refreshed);
        if (c.refreshed) {
            EXPECT_EQ(m.text, "Your file has been saved with higher bitrate compression. To listen to the saved "
                              "file click Preview.");
            ASSERT_EQ(m.links.size(), 1u);
            EXPECT_EQ(m.links[0], (std::pair<std::string, int32_t>{"Preview", 1029}));
        }
    }
}

// Save of an MP3 document made at 32 kbit/s, its options confirmed: the file
// is encoded again at its own rate and the document is then what ffmpeg
// decodes from it.
TEST_F(SaveCommands, Mp3SavedOverItselfLeavesTheDocumentAsTheFileDecodes)
{
    LSaveWriterFactories factories;
    factories.findProgram = [](const char*, std::string& out) {
        out = "libmp3lame";
        return true;
    };
    factories.mp3 = CreateMP3FileSinkFromSettings;
    SetSaveWriterFactories(factories);
    const std::string wav = out_ + "/tone.wav", path = out_ + "/low.mp3";
    // 11,025 Hz: at 44.1 kHz a 32 kbit/s frame is too small for the encoder's
    // information frame, without which decoders disagree on the length.
    ASSERT_EQ(system(("sox -R -n -r 11025 -c 2 -b 16 '" + wav + "' synth 1 sine 300-3000 gain -3 2>/dev/null").c_str()), 0);
    ASSERT_EQ(system(("lame --quiet -b 32 --resample 11.025 '" + wav + "' '" + path + "'").c_str()), 0);
    // Checks the test's own input: the encoder must have written its information frame, on which
    // the exact length comparison below depends.
    ASSERT_NE(Shell("grep -c Info '" + path + "'"), "0");
    // The document holds other audio than its file (an edit not yet saved).
    auto w = Window(path, 11025, 2, 11025);
    // Taken before the save, to show at the end that the document's audio was really replaced.
    const std::vector<float> edited = Samples(w->Document()->sound);
    {
        // The options open with the file's own rate; Save keeps it.
        rawdialogs::Respond<MP3EncoderOptionsDialog>([](MP3EncoderOptionsDialog& d) { rawdialogs::Press(d, kCmdOK); });
        ASSERT_TRUE(SaveFile(&host_, &state_, 0, w.get()));
    }
    EXPECT_TRUE(state_.documentDiffers);
    // Still 32 kbit/s: the options opened with the file's own rate, and confirming them did not
    // raise it.
    EXPECT_EQ(Shell("ffprobe -v error -show_entries stream=bit_rate -of default=nw=1:nk=1 '" + path + "'"), "32000");
    const std::vector<int16_t> want = FfmpegDecode(path);
    const std::vector<float> got = Samples(w->Document()->sound);
    EXPECT_EQ(w->Document()->sound.GetRate(), 11025);
    // The lengths must agree exactly, because the loop below indexes both lists with the same i.
    // The division by 2 in the message turns stereo samples into frames.
    ASSERT_EQ(got.size(), want.size()) << "frames " << got.size() / 2 << " of " << want.size() / 2;
    ASSERT_FALSE(want.empty());
    int worst = 0;
    // The document holds floats, so they are scaled by 32768 to 16-bit steps, 0.25 becoming 8192.
    // A difference of up to 2 steps is allowed, as two decoders need not round alike.
    for (size_t i = 0; i < got.size(); ++i)
        worst = std::max(worst, std::abs(int(std::lrint(got[i] * 32768.0f)) - int(want[i])));
    EXPECT_LE(worst, 2);
    EXPECT_NE(got, edited);
    // Replacing the audio after the save must not mark the document as changed again.
    EXPECT_FALSE(w->Document()->modified);
}
