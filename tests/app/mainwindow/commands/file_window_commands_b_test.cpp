// File and window commands through the dispatcher: Close All, New File in
// New Window, the spectrum range, the previous-save preview, key detection,
// the recent files, Send File's question and preview, the split markers and
// the playback-device notices; over sox-made WAVs in real caches.

#include "app/mainwindow/main_dialog.h"
#include "app/mainwindow/commands/shown_command_groups_dialogs.h"
#include "app/mainwindow/commands/file_window_commands_b.h"
#include "app/mainwindow/commands/send_file_dialog.h"
#include "app/startup/process_state.h"
#include "app/startup/save_writers.h"

#include "audio/storage/cache_streams.h"
#include "core/settings/settings_store.h"
#include "editor/filewindow/file_window.h"
#include "net/mail/email_settings.h"
#include "platform/runloop/run_loop.h"
#include "platform/ui/application.h"
#include "platform/ui/controls.h"
#include "platform/ui/alert.h"
#include "platform/ui/file_panel.h"
#include "tests/app/mainwindow/commands/file_command_test_helper.h"
#include "tests/editor/filewindow/document_fixture.h"
#include "tests/run_loop_wait.h"
#include "tests/toolkit/window/toolkit_window_helper.h"
#include "toolkit/controls/text_input.h"
#include "toolkit/window/base/controls.h"
#include "toolkit/window/base/command_routing.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace {

using filecommandtest::HostWindow;
using filecommandtest::OpenPlacedFileWindow;
using filecommandtest::Setting;

using Call = MainDialog::TransportCall;

// A file that can't be opened leaves the stream failed, so the iterators meet at once and the
// result is an empty string. The callers check for content or size before they use the bytes.
std::string ReadBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), {});
}

// The main dialog under test, which also serves as its own dialog provider and saved-file preview.
// Transport calls, Send File requests and previews are written into plain fields, so a test runs a
// command through OnCommand and then reads what reached this object.
class SeamDialog : public MainDialog, public ShownCommandGroupsDialogs, public KREditorSavedFilePreview
{
public:
    KREditorSavedFilePreview& EditorSavedFilePreview() override { return *this; }
    // Registering itself here is what sends the command group's dialog calls to the overrides
    // below. The destructor takes the registration back before the base parts go, so the facet
    // isn't left with a pointer to a dead provider.
    SeamDialog() : ShownCommandGroupsDialogs(*this, filesFacet, *this) { commandGroupsFacet.SetDialogs(this); }
    ~SeamDialog() override { commandGroupsFacet.SetDialogs(nullptr); }
    void CallTransport(Call call, int value) override { calls.emplace_back(call, value); }
    // Stands in for the Send File dialog unless realDialog is set. It copies the fields it needs
    // out of the request, so tests can check them after the command has returned. The result is
    // handOver: false by default, which means that nothing was sent.
    bool RunSendFileDialog(const KRSendFileRequest& request) override
    {
        if (realDialog)
            return ShownCommandGroupsDialogs::RunSendFileDialog(request);
        sent.push_back(request.path);
        preview = request.preview;
        ratio = request.previewRatio;
        rate = request.rate;
        channels = request.channels;
        soundLength = request.sound.GetLength();
        // As the dialog does: the attachment goes into the send folder.
        if (handOver) {
            // The path stays in the field after the command, so a test can ask whether the file
            // still exists once the send folder has been kept or removed.
            attachment = request.tempFolder + "/attachment.mp3";
            FILE* f = fopen(attachment.c_str(), "we");
            if (f) {
                fputs("encoded", f);
                fclose(f);
            }
        }
        // What the dialog reports of a send through the mail program.
        SetLastSendWentToMailProgram(handOver && ReadEmailSendMethod() == EmailSendMethod::kMailProgram);
        return handOver;
    }
    void PreviewSavedFile() override { ++previews; }

    // Calls in the order they arrived, each with its value, so that a comparison with an expected
    // list also catches extra, missing or swapped calls.
    std::vector<std::pair<Call, int>> calls;
    std::vector<std::string> sent;
    LCutListAudio preview;
    // Preview limit over the sound's length in frames: below 1 for a sound longer than the
    // preview, above 1 for a shorter one.
    double ratio = 0;
    int32_t rate = 0, channels = 0;
    LSoundTime soundLength = 0;
    int previews = 0;
    bool handOver = false; // the dialog writes its attachment and reports it sent
    bool realDialog = false; // the program's own Send File dialog runs
    std::string attachment;
};

// Test-only object of a marker item: counts its deletion.
struct CountedObject : KRMarkerItemObject
{
    explicit CountedObject(int* deleted) : deleted_(deleted) {}
    ~CountedObject() override { ++*deleted_; }
    int* deleted_;
};

// Gives each test a dialog, a host window and scripted answers to alerts and file panels, so that
// commands which would wait for a user run to their end inside OnCommand.
class FileWindowCommandsB : public DocumentFixture
{
protected:
    void SetUp() override
    {
        DocumentFixture::SetUp();
        dialog = std::make_unique<SeamDialog>();
        platform::headless::SetScreens({1920, 1080}, 1.0);
        host.Make(900, 700);
        // Alerts are answered at once, and their title and text are stored as one string joined by
        // "|". The lambda reads answer through this when an alert comes up, so a test can change
        // the answer between two commands.
        platform::SetAlertPresenter([this](platform::Alert& alert) {
            alerts.push_back(alert.messageText + "|" + alert.informativeText);
            alert.Respond(platform::kAlertFirstButton + answer);
        });
        // Each file panel is cancelled, so a command that falls back to asking for a path ends
        // there instead of waiting.
        platform::SetFilePanelPresenter([](platform::FilePanel& panel) { panel.Cancel(); });
    }
    void TearDown() override
    {
        // The dialog goes first, while the presenters are still installed, so an alert raised
        // during its destruction still gets an answer. The presenters capture this and must be
        // gone before the fixture is.
        dialog.reset();
        platform::SetAlertPresenter(nullptr);
        platform::SetFilePanelPresenter(nullptr);
        if (host.IsAlive())
            host.DestroyWindow();
        // Runs what the test and the teardown above have posted, so that no callback is left to
        // fire in a later test against objects that are gone.
        while (platform::RunLoop::PendingPosts() > 0)
            platform::RunLoop::Step(false);
        DocumentFixture::TearDown();
    }

    KRFileWindow* Open(const std::string& wav) { return OpenPlacedFileWindow(*dialog, host, wav); }
    // Makes a WAV from sox's null input, so the whole sound comes from the effects: "synth 0.5" at
    // 22050 Hz gives 11025 frames. A sox failure is recorded without stopping the test, and the
    // path is returned either way.
    std::string Sox(const std::string& name, const std::string& format, const std::string& effects)
    {
        const std::string path = root_ + "/" + name;
        EXPECT_EQ(system(("sox -V1 -n " + format + " '" + path + "' " + effects + " 2>/dev/null").c_str()),
                  0);
        return path;
    }
    // The samples of a mono list, read through its stream.
    static std::vector<float> Samples(const LCutListAudio& list)
    {
        LSoundSource stream;
        CreateCutListSource(stream, list);
        // Sized in samples, frames times channels, while the stream is read in frames. Hence the
        // division and the multiplication by the channel count in the loop.
        std::vector<float> out(size_t(list.GetLength()) * list.GetChannels());
        size_t done = 0;
        while (done < out.size()) {
            // The last block is cut down to the frames that remain, so the read never runs past
            // the end of the buffer.
            const LSoundTime frames =
                std::min<LSoundTime>(kStreamBlockFrames, LSoundTime(out.size() - done) / list.GetChannels());
            stream->Read(out.data() + done, frames);
            // A failed block isn't added to done, and the resize below drops it. The caller then
            // sees a list that is too short, which its size check catches, rather than zeros that
            // look like silence.
            if (stream->GetStatus() != kStreamOk)
                break;
            done += size_t(frames) * list.GetChannels();
        }
        out.resize(done);
        return out;
    }

    HostWindow host;
    std::unique_ptr<SeamDialog> dialog; // made in SetUp, once the settings point into the test's folder
    std::vector<std::string> alerts;
    int answer = 0; // 0 first button, 1 second, 2 third
};

} // namespace

TEST_F(FileWindowCommandsB, SpectrumRangeCommandsSetTheFloorAndStoreIt)
{
    // The display is made by hand, because the commands are checked by the floor they set on it as
    // well as by the stored setting.
    dialog->refreshFacet.spectrumDisplay = std::make_unique<LSndSpectrumDisplay>();
    const struct
    {
        int command;
        int db;
        const char* stored;
    } cases[] = {{1084, -45, "-45"}, {1085, -60, "-60"}, {1086, -90, "-90"}, {1087, -120, "-120"}};
    // All four commands run on the same display and the same setting, so each one has to replace
    // the value the one before it left.
    for (const auto& c : cases) {
        dialog->OnCommand(c.command, 0);
        EXPECT_EQ(int(dialog->refreshFacet.spectrumDisplay->rangeLow.value), c.db) << c.command;
        EXPECT_EQ(Setting("FreqSpectrum", "MinDB"), c.stored) << c.command;
    }
}

TEST_F(FileWindowCommandsB, PlaybackDeviceNoticesReachTheTransport)
{
    // Both flags start out set, so the test can tell a command that leaves them alone (3200) from
    // one that clears them (3201).
    dialog->commandGroupsFacet.playbackDeviceFlags[0] = dialog->commandGroupsFacet.playbackDeviceFlags[1] = true;
    dialog->OnCommand(3200, 0);
    EXPECT_TRUE(dialog->commandGroupsFacet.playbackDeviceFlags[0]) << "a device came: the flags stay";
    dialog->OnCommand(3201, 0);
    EXPECT_FALSE(dialog->commandGroupsFacet.playbackDeviceFlags[0]);
    EXPECT_FALSE(dialog->commandGroupsFacet.playbackDeviceFlags[1]);
    const std::vector<std::pair<Call, int>> expected = {{Call::kApplyPlaybackDeviceSetting, 0},
                                                        {Call::kApplyPlaybackDeviceSetting, 0}};
    // Both notices make the same transport call with value 0, once each; a notice that called
    // twice or not at all would change the list.
    EXPECT_EQ(dialog->calls, expected);
    EXPECT_TRUE(dialog->dispatchFacet.noticesReceived.empty()) << "not counted as notices any more";
}

TEST_F(FileWindowCommandsB, AcceptingMarkersSetsTheShownOnesAsideWithThePendingOnes)
{
    KRFileWindow* w = Open(Sox("in.wav", "-r 44100 -c 1", "synth 1 sine 440"));
    int deleted = 0;
    // Two shown markers at 1000 and 2000 join one already pending at 3000. The expected list has
    // the shown ones first and marked as accepted, while the pending one keeps accepted at false.
    for (LSoundTime p : {1000, 2000}) {
        KRMarkerItem& item = w->markerItems.emplace_back();
        item.position = p;
        item.object = std::make_unique<CountedObject>(&deleted);
    }
    w->pendingMarkerItems.emplace_back().position = 3000;
    dialog->OnCommand(2080, 0);
    EXPECT_TRUE(w->markerItems.empty());
    ASSERT_EQ(w->pendingMarkerItems.size(), 3u);
    std::vector<std::pair<LSoundTime, bool>> got;
    for (const KRMarkerItem& item : w->pendingMarkerItems)
        got.emplace_back(item.position, item.accepted);
    const std::vector<std::pair<LSoundTime, bool>> expected = {{1000, true}, {2000, true}, {3000, false}};
    EXPECT_EQ(got, expected);
    // Moving an item hands its object pointer on without destroying the object, so the count stays
    // at 0 as long as the command moves items and doesn't rebuild them.
    EXPECT_EQ(deleted, 0) << "moved, not freed";

    // Without an open file nothing happens and nothing breaks.
    SeamDialog empty;
    // Nothing is asserted here: the step passes if the command returns from a dialog that has no
    // file window.
    empty.OnCommand(2080, 0);
}

TEST_F(FileWindowCommandsB, AutomaticSplitTogglesItsSetting)
{
    Open(Sox("in.wav", "-r 44100 -c 1", "synth 0.2 sine 440"));
    // On when nothing is stored: the first press turns it off.
    for (const char* expected : {"0", "1", "0"}) {
        // The second and third presses show that the command goes by the stored value: "0" becomes
        // "1" and then "0" again.
        dialog->OnCommand(2081, 0);
        EXPECT_EQ(Setting("AutoRecSplit", "bEnabled"), expected);
    }
}

TEST_F(FileWindowCommandsB, SendFileAsksAboutChangesAndHandsOverAMonoPreview)
{
    // Stereo; the pull-side downmix sums the channels.
    const std::string in = Sox("in.wav", "-r 44100 -c 2", "synth 3 sine 440 vol 0.25");
    KRFileWindow* w = Open(in);
    // Set by hand, without a real edit, since the flag alone is enough to bring up the question
    // about saving.
    w->Document()->modified = 1;
    answer = 1; // "Cancel"
    dialog->OnCommand(1010, 0);
    ASSERT_EQ(alerts.size(), 1u);
    // The leading "|" ties the match to the start of the informative text, so the same words in
    // the title wouldn't pass.
    EXPECT_NE(alerts[0].find("|Save changes to \"in.wav\"?"), std::string::npos) << alerts[0];
    EXPECT_TRUE(dialog->sent.empty()) << "cancelled before the dialog";
    EXPECT_EQ(Setting("UsageStats", "LastFailed"), "<none>");

    answer = 2; // "Don't Save"
    dialog->OnCommand(1010, 0);
    ASSERT_EQ(dialog->sent.size(), 1u);
    EXPECT_EQ(dialog->sent[0], in);
    // 3 seconds at 44100 Hz are 132300 frames. That is more than the 50000 the preview holds, so
    // the ratio below is about 0.378 and the preview is cut at exactly 50000 frames. Rate and
    // channels describe the stereo source, not the mono preview.
    EXPECT_EQ(dialog->soundLength, 132300);
    EXPECT_EQ(dialog->rate, 44100);
    EXPECT_EQ(dialog->channels, 2);
    EXPECT_DOUBLE_EQ(dialog->ratio, 50000.0 / 132300.0);
    EXPECT_EQ(dialog->preview.GetLength(), 50000);
    EXPECT_EQ(dialog->preview.GetRate(), 44100);
    EXPECT_EQ(dialog->preview.GetChannels(), 1);
    // sox's sum of the first 50000 frames is the oracle.
    const std::string mono = root_ + "/mono.raw";
    // "remix 1v1,2v1" adds both channels at full gain instead of averaging them. At volume 0.25
    // each, the sum peaks near 0.5 and can't clip. "50000s" counts samples, not seconds, which
    // gives the same stretch as the preview.
    ASSERT_EQ(
        system(("sox -V1 '" + in + "' -t f32 -e floating-point '" + mono + "' remix 1v1,2v1 trim 0 50000s")
                   .c_str()),
        0);
    FILE* f = fopen(mono.c_str(), "rb");
    ASSERT_NE(f, nullptr);
    std::vector<float> expected(50000);
    ASSERT_EQ(fread(expected.data(), sizeof(float), expected.size(), f), expected.size());
    fclose(f);
    const std::vector<float> got = Samples(dialog->preview);
    // Equal sizes must hold before the loop, which indexes both lists with one counter. The
    // largest single difference is judged, so one bad sample is enough to fail.
    ASSERT_EQ(got.size(), expected.size());
    double worst = 0;
    for (size_t i = 0; i < got.size(); ++i)
        worst = std::max(worst, double(std::fabs(got[i] - expected[i])));
    EXPECT_LT(worst, 1e-3);
}

// The mail program reads the attachment after it has the path: its folder
// stays until the program exits, and the bar says it was handed over. Sent by
// the program itself, the folder goes at once.
TEST_F(FileWindowCommandsB, SendFileKeepsTheMailProgramsAttachmentTillExit)
{
    const std::string in = Sox("mail.wav", "-r 22050 -c 1", "synth 0.5 sine 440");
    Open(in);
    dialog->handOver = true;
    WriteSettingString(kSettingsCurrentUser, "SendEmail", "Address", "someone@example.com");
    struct Case
    {
        const char* what;
        const char* useMailProgram;
        bool keptTillExit;
        const char* bar;
    } cases[] = {
        {"mail program", "1", true, "Your file has been handed to your mail program for someone@example.com"},
        {"sendmail", "0", false, "Your file has been successfully sent to someone@example.com"},
    };
    std::string kept;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WriteSettingString(kSettingsCurrentUser, kEmailSection, kEmailUseMailProgram, c.useMailProgram);
        // Sendmail stays on in both cases, so the mail program setting alone decides the route:
        // "1" wins over sendmail, "0" leaves the send to it.
        WriteSettingString(kSettingsCurrentUser, kEmailSection, kEmailUseSendmail, "1");
        dialog->OnCommand(1010, 0);
        ASSERT_FALSE(dialog->attachment.empty());
        // Checked after the command has returned, when the folder has either been left for the
        // mail program or already been removed.
        EXPECT_EQ(access(dialog->attachment.c_str(), F_OK) == 0, c.keptTillExit);
        EXPECT_EQ(dialog->dispatchFacet.lastMessageBarText, c.bar);
        // Taken down inside the loop, since the second case sends again before the folder is
        // looked at.
        if (c.keptTillExit)
            kept = dialog->commandGroupsFacet.lastSendFolder;
    }
    // The exit handler's list takes the kept folder with it.
    ASSERT_FALSE(kept.empty());
    DeleteListedTemporaryFiles();
    struct stat st;
    // lstat fails once the path is gone. It asks about the folder itself, so deleting just the
    // attachment would not pass.
    EXPECT_NE(lstat(kept.c_str(), &st), 0) << "the folder outlived the exit handler";
}

// The program's own dialog hands a FLAC attachment to the mail program: the
// xdg-email on PATH copies it, starts a reader that copies it again a second
// after the opener has exited (as a mail client does), and exits at once.
// The reader gets the same bytes; the exit handler then takes the folder.
TEST_F(FileWindowCommandsB, SendFileThroughTheMailProgramLeavesTheAttachmentForItsReader)
{
    const std::string in = Sox("mail.wav", "-r 22050 -c 1", "synth 0.5 sine 440");
    Open(in);
    // The writer factories are shared by the whole process, so the current set is kept here and
    // put back after the command.
    const LSaveWriterFactories savedWriters = GetSaveWriterFactories();
    InstallSaveWriterFactories();
    const std::string bin = root_ + "/bin";
    ASSERT_EQ(mkdir(bin.c_str(), 0700), 0);
    const std::string opener = bin + "/xdg-email";
    {
        FILE* f = fopen(opener.c_str(), "we");
        ASSERT_NE(f, nullptr);
        // The loop walks the arguments and keeps the one after --attach. The five %s all take the
        // test folder, and "%%s" leaves a plain %s for the shell's own printf. The late copy is
        // written as later.part and then renamed, so whoever waits for "later" never sees half a
        // file. If the attachment is gone by then, cp fails and "later" never appears. The
        // redirections keep the background reader from holding the opener's output open.
        fprintf(f,
                "#!/bin/sh\n"
                "while [ $# -gt 0 ]; do [ \"$1\" = --attach ] && attach=\"$2\"; shift; done\n"
                "printf '%%s' \"$attach\" > '%s/attach-path'\n"
                "cp \"$attach\" '%s/at-handover'\n"
                "( sleep 1; cp \"$attach\" '%s/later.part' && mv '%s/later.part' '%s/later' ) "
                "</dev/null >/dev/null 2>&1 &\n"
                "exit 0\n",
                root_.c_str(), root_.c_str(), root_.c_str(), root_.c_str(), root_.c_str());
        fclose(f);
        // Without the execute bit, the search along PATH would pass over the script.
        ASSERT_EQ(chmod(opener.c_str(), 0700), 0);
    }
    const char* oldPath = getenv("PATH");
    // Copied into a string before setenv, which may invalidate the pointer from getenv.
    const std::string savedPath = oldPath ? oldPath : "/usr/bin:/bin";
    // The test's folder comes first, so its xdg-email is found ahead of an installed one.
    setenv("PATH", (bin + ":" + savedPath).c_str(), 1);
    WriteSettingString(kSettingsCurrentUser, kEmailSection, kEmailUseMailProgram, "1");
    WriteSettingString(kSettingsCurrentUser, kEmailSection, kEmailSettingsViewed, "1");
    dialog->realDialog = true;
    bool pressed = false;
    // Has to be posted before the command, because OnCommand doesn't return until the modal dialog
    // has closed. The function returns false to be tried again and true once it has filled in and
    // confirmed the dialog.
    xtest::PostUntil(
        [&] {
            for (platform::Window* native : platform::Application::Shared().Windows()) {
                if (native->Title() != "Send File" || !native->ContentView())
                    continue;
                LWindow* w = GetBoundWindow(native->ContentView());
                // The window can exist before its modal loop runs; the controls are left alone
                // until the loop has started.
                if (!w || !w->inModalLoop)
                    continue;
                auto press = [&](int32_t id) {
                    // An id that is missing or isn't a button is passed over silently; a choice
                    // that went wrong shows up in the later checks on the attachment.
                    if (auto* b = dynamic_cast<platform::Button*>(LControl::Find(w->view.get(), id)))
                        b->PerformClick();
                };
                press(kSendByEmailId);
                press(kSendFlacId);
                LTextField::SetText(w, kSendToId, "someone@example.com");
                pressed = true;
                press(kCmdOK);
                return true;
            }
            return false;
        },
        60000, [] { ADD_FAILURE() << "the Send File dialog never came up"; });
    dialog->OnCommand(1010, 0);
    setenv("PATH", savedPath.c_str(), 1);
    SetSaveWriterFactories(savedWriters);
    // Comes after PATH and the factories have been restored, because a failed ASSERT leaves the
    // test at once.
    ASSERT_TRUE(pressed);
    EXPECT_EQ(dialog->dispatchFacet.lastMessageBarText,
              "Your file has been handed to your mail program for someone@example.com");
    const std::string attachment = ReadBytes(root_ + "/attach-path");
    ASSERT_FALSE(attachment.empty()) << "the mail program was not started";
    const std::string folder = dialog->commandGroupsFacet.lastSendFolder;
    ASSERT_FALSE(folder.empty());
    // rfind with position 0 can match only at the start, so this tests that the attachment lies
    // inside the send folder.
    EXPECT_EQ(attachment.rfind(folder + "/", 0), 0u) << attachment;
    const std::string handed = ReadBytes(root_ + "/at-handover");
    // The size check rules out an empty or header-only file, and "fLaC" is the marker that opens a
    // FLAC stream.
    ASSERT_GT(handed.size(), 1000u);
    EXPECT_EQ(handed.substr(0, 4), "fLaC");
    // The reader copies a second after the opener exited.
    ASSERT_TRUE(xtest::AwaitPolling([&] { return access((root_ + "/later").c_str(), F_OK) == 0; }, 20000, 50))
        << "the reader found no attachment";
    // Equal bytes show that the attachment was neither removed nor changed between the opener's
    // exit and the late read.
    EXPECT_EQ(ReadBytes(root_ + "/later"), handed);
    // Quitting runs the exit handler's list, which takes the folder.
    DeleteListedTemporaryFiles();
    struct stat st;
    EXPECT_NE(lstat(folder.c_str(), &st), 0) << "the folder outlived the exit handler";
}

TEST_F(FileWindowCommandsB, SendFilePreviewOfAShortFileAtAnotherRate)
{
    // 0.5 s at 22050 Hz: all 11025 frames, resampled to 44100 Hz.
    const std::string in = Sox("short.wav", "-r 22050 -c 1", "synth 0.5 sine 440");
    // 11025 frames are fewer than the 50000 allowed, so none are cut off. Doubling the rate gives
    // about 22050 frames, with a tolerance of two for rounding in the resampler. The ratio still
    // uses the source length, 50000 / 11025 or about 4.54, and isn't capped at 1.
    Open(in);
    dialog->OnCommand(1010, 0);
    ASSERT_EQ(dialog->sent.size(), 1u);
    EXPECT_TRUE(alerts.empty()) << "an unchanged file is not asked about";
    EXPECT_EQ(dialog->preview.GetRate(), 44100);
    EXPECT_EQ(dialog->preview.GetChannels(), 1);
    EXPECT_NEAR(double(dialog->preview.GetLength()), 22050.0, 2.0);
    EXPECT_DOUBLE_EQ(dialog->ratio, 50000.0 / 11025.0);
}

TEST_F(FileWindowCommandsB, PreviousSavePreviewNeedsASaveAndAnExistingFile)
{
    const std::string in = Sox("in.wav", "-r 44100 -c 1", "synth 0.5 sine 440");
    KRFileWindow* w = Open(in);
    dialog->OnCommand(1029, 0);
    EXPECT_TRUE(alerts.empty()) << "nothing before the first save";
    EXPECT_EQ(dialog->previews, 0);

    WriteSettingString(kSettingsCurrentUser, "Settings", "SaveFormatPrompt", "2");
    // Removes the first 100 frames, so there is a real change to save; the flag is then set by
    // hand.
    w->Document()->sound.DeleteRange(0, 100);
    w->Document()->modified = 1;
    dialog->OnCommand(1004, 0);
    // The rest depends on this: the save must have gone back to the same path, without a detour
    // through a file panel, which the fixture would have cancelled.
    ASSERT_EQ(dialog->saveFacet.saveState.lastSavedPath, in);
    dialog->OnCommand(1029, 0);
    EXPECT_TRUE(alerts.empty());
    EXPECT_EQ(dialog->previews, 1);

    // The remembered path now points to nothing. The command must notice this and raise the alert,
    // and the preview count stays at 1.
    ASSERT_EQ(remove(in.c_str()), 0);
    dialog->OnCommand(1029, 0);
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts[0], "File Not Found.|File Not Found: \"" + in + "\".");
    EXPECT_EQ(dialog->previews, 1);
}

TEST_F(FileWindowCommandsB, DetectKeyNamesTheKeyOfAChord)
{
    // An A major triad.
    Open(Sox("chord.wav", "-r 44100 -c 1", "synth 6 sine 220 sine 277.18 sine 329.63 vol 0.3"));
    // The key text is read straight after the command, so detection has to be complete when
    // OnCommand returns.
    dialog->OnCommand(1031, 0);
    KRFileWindow* w = dialog->Documents().GetActiveFileWindow();
    ASSERT_NE(w, nullptr);
    EXPECT_STREQ(w->Document()->keyText, "A Major");
}

TEST_F(FileWindowCommandsB, CloseAllLeavesOneEmptyFileOrKeepsWhatTheUserKept)
{
    Open(Sox("a.wav", "-r 44100 -c 1", "synth 0.2 sine 440"));
    KRFileWindow* b = Open(Sox("b.wav", "-r 44100 -c 1", "synth 0.2 sine 660"));
    // Only b is marked as changed, so it is the one the question is about; a can close without
    // asking.
    b->Document()->modified = 1;
    answer = 1; // "Cancel" for b
    dialog->OnCommand(1034, 0);
    // The search compares pointers and looks at windows still in the containers, so b isn't
    // touched unless it is found there. A window already marked as closing doesn't count as kept.
    bool kept = false;
    for (const auto& container : dialog->creationFacet.containerList)
        for (const auto& window : container->windows)
            kept = kept || (window.get() == b && !window->closing);
    EXPECT_TRUE(kept) << "the file the user kept stays open";
    EXPECT_EQ(b->Document()->modified, 1);

    answer = 2; // "Don't Save"
    dialog->OnCommand(1034, 0);
    ASSERT_EQ(dialog->creationFacet.GetOpenFileCount(), 1) << "a quiet new file takes the place";
    KRFileWindow* left = dialog->Documents().GetActiveFileWindow();
    ASSERT_NE(left, nullptr);
    EXPECT_EQ(left->Length(), 0);
    // The command has run twice, yet the setting reads 1 and not 2.
    EXPECT_EQ(Setting("UsageStats", "CmCloseAll"), "1");
}

TEST_F(FileWindowCommandsB, NewFileInNewWindowGetsAContainerOfItsOwn)
{
    Open(Sox("a.wav", "-r 44100 -c 1", "synth 0.2 sine 440"));
    // Counted beforehand, so the check is for exactly one more container. The open count of 2 then
    // shows that a.wav stayed open beside the new, empty file.
    const size_t before = dialog->creationFacet.containerList.size();
    dialog->OnCommand(1054, 0);
    EXPECT_EQ(dialog->creationFacet.containerList.size(), before + 1);
    KRFileWindow* w = dialog->Documents().GetActiveFileWindow();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->Length(), 0);
    EXPECT_EQ(dialog->creationFacet.GetOpenFileCount(), 2);
    EXPECT_EQ(Setting("UsageStats", "CmNew"), "1");
}

TEST_F(FileWindowCommandsB, RecentFilesAreReadAgain)
{
    WriteSettingString(kSettingsCurrentUser, "RecentFileList", "File0", "/music/one.wav");
    WriteSettingString(kSettingsCurrentUser, "RecentFileList", "File1", "/music/two.wav");
    // The paths are not created by the test, so entries are listed whether or not their files
    // exist. The order follows the numbers in the keys, File0 before File1.
    dialog->OnCommand(1062, 0);
    EXPECT_EQ(dialog->creationFacet.recentFiles, (std::vector<std::string>{"/music/one.wav", "/music/two.wav"}));
}
