// Crossfade to Other Clip through the main window's dispatcher over sox-made
// files opened into real caches: the dialog answered from its own loop, the
// joined sound as one undo step with the whole file selected, a clip taken
// from the clipboard, and the message bar that brings a dialog left for a
// pick back.

#include "app/mainwindow/main_dialog.h"

#include "audio/storage/cache_ids.h"
#include "core/settings/settings_store.h"
#include "editor/commands/clipboard/audio_clipboard.h"
#include "editor/commands/fades/crossfade/crossfade_to_clip.h"
#include "editor/filewindow/file_window.h"
#include "platform/runloop/run_loop.h"
#include "platform/ui/alert.h"
#include "platform/ui/application.h"
#include "platform/ui/headless/inject.h"
#include "tests/app/shell/shell_sandbox_helper.h"
#include "tests/editor/files/raw_dialog_test_helper.h"
#include "toolkit/controls/pull_down_list.h"
#include "toolkit/controls/text_input.h"
#include "toolkit/window/base/command_routing.h"
#include "toolkit/window/transfer/clipboard.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Fixture for driving the crossfade command through a real main window on a headless screen. A
// test writes the settings, opens its files, queues a script with Answer and then dispatches
// command 4050; the script runs inside that dispatch, so results can be checked on the next line.
class MainDialogCrossfadeToClip : public ShellSandbox
{
protected:
    void SetUp() override
    {
        ShellSandbox::SetUp();
        platform::headless::SetScreens({1920, 1080}, 1.0);
        // Every alert is recorded as "message|informative text" and answered with its first
        // button, so a test can demand that none appeared. The presenter captures this fixture,
        // which is why TearDown takes it away again.
        platform::SetAlertPresenter([this](platform::Alert& alert) {
            alerts_.push_back(alert.messageText + "|" + alert.informativeText);
            alert.Respond(platform::kAlertFirstButton);
        });
        const std::string cache = folder_ + "/cache/sounds";
        ASSERT_EQ(system(("mkdir -p '" + cache + "'").c_str()), 0);
        SetCacheFolder(cache.c_str());
        ASSERT_TRUE(LWindow::CreateTopLevelWindow(&window_, 900, 700, platform::kStyleTitled, false, nullptr));
        LWindow::Show(&window_, true);
        // The clipboard ring is shared by the whole process. It is set aside and replaced by an
        // empty one, so a clip copied by another test can't be offered here.
        ring_ = GetAudioClipboardRing();
        GetAudioClipboardRing() = LAudioClipboardRing();
        bool cleared = false;
        ClipboardBeginWrite(&cleared);
    }
    void TearDown() override
    {
        // The window goes first, while the ring and cache folder it worked with are still in
        // place. The run loop is then stepped until it has nothing left, before the sandbox is
        // torn down.
        window_.DestroyWindow();
        GetAudioClipboardRing() = ring_;
        SetCacheFolder("");
        platform::SetAlertPresenter(nullptr);
        while (platform::RunLoop::Step(false)) {
        }
        ShellSandbox::TearDown();
    }
    // Makes a mono 16-bit file at 44100 Hz, so a length in seconds times 44100 is its sample
    // count. The path is quoted, but the effects go to the shell as they are and split into
    // separate arguments. A failure is recorded without stopping the test, and the path is
    // returned regardless.
    std::string Sox(const char* name, const std::string& effects)
    {
        const std::string path = folder_ + "/" + name;
        const std::string command =
            "sox -V1 -D -n -b 16 -r 44100 -c 1 '" + path + "' " + effects + " 2>/dev/null";
        EXPECT_EQ(system(command.c_str()), 0) << "sox is missing";
        return path;
    }
    // Returns whichever window is active after the open. The checks here don't end the test, so
    // callers assert on the pointer before using it.
    KRFileWindow* Open(const std::string& path)
    {
        EXPECT_TRUE(window_.filesFacet.OpenFile(path.c_str()));
        KRFileWindow* w = window_.Documents().GetActiveFileWindow();
        EXPECT_TRUE(IsUsableFileWindow(w));
        return w;
    }
    static void Write(const char* section, const char* key, const char* value)
    {
        WriteSettingString(kSettingsCurrentUser, section, key, value);
    }
    static std::string Read(const char* section, const char* key)
    {
        char text[kSettingTextSize];
        ReadSettingString(kSettingsCurrentUser, section, key, "<none>", text);
        return text;
    }
    // The end join fades the file out from 2 s for 1 s over the clip's first second.
    static void SetUpEndJoin()
    {
        Write("CFClpEnd", "FadeOutStart", "0:00:02.000");
        Write("CFClpEnd", "FadeOutTimeMS", "1000");
        Write("CFClpEnd", "FadeInStart", "0:00:00.000");
        Write("CFClpEnd", "FadeInTimeMS", "1000");
        Write("UsageStats", "CFClpEnd", "1");
    }
    // The script is copied into the responder and runs later, when the dialog opens. Locals it
    // captures by reference must therefore live until the dispatch has returned.
    void Answer(std::function<void(CrossfadeToClipDialog&)> script)
    {
        rawdialogs::Respond<CrossfadeToClipDialog>([this, script](CrossfadeToClipDialog& d) {
            ++dialogs_;
            script(d);
        });
    }
    static void Pick(CrossfadeToClipDialog& d, int32_t id, int32_t index)
    {
        LPullDownList::SetSelectedIndex(d.view.get(), id, index);
        // The choice is followed by the list's change command, sent by hand. Any id other than the
        // source list's is taken for the position list, so this helper suits only those two.
        d.OnCommand(id == kClipSourceId ? kClipSourceChanged : kClipPositionChanged, 0);
    }
    static void Text(CrossfadeToClipDialog& d, int32_t id, const std::string& text)
    {
        LTextField::SetText(&d, id, text.c_str());
        d.OnCommand(id, 0);
    }

    MainDialog window_;
    LAudioClipboardRing ring_;
    std::vector<std::string> alerts_;
    int dialogs_ = 0;
};

TEST_F(MainDialogCrossfadeToClip, TheJoinedSoundReplacesTheFileAsOneUndoStep)
{
    SetUpEndJoin();
    const std::string clip = Sox("clip.wav", "synth 2 sine 660 vol 0.5");
    KRFileWindow* w = Open(Sox("song.wav", "synth 3 sine 440 vol 0.5"));
    ASSERT_NE(w, nullptr);
    KREditDocument* d = w->Document();
    // A copy of the cut list, kept for comparing with the sound after Undo.
    const LCutListAudio before = d->sound;
    const uint32_t undoIndex = d->UndoIndex();

    Answer([&](CrossfadeToClipDialog& dialog) {
        Text(dialog, kClipPathId, clip);
        rawdialogs::Press(dialog, kCmdOK);
    });
    window_.OnCommand(4050, 0);
    EXPECT_EQ(dialogs_, 1);
    // 2 s of the file, 1 s mixed, the clip's last second.
    EXPECT_EQ(d->sound.GetLength(), 4 * 44100);
    EXPECT_EQ(d->selectionStart, 0);
    EXPECT_EQ(d->selectionEnd, 4 * 44100) << "the whole file is selected";
    // Undo slots form a ring, so the step after slot kUndoRingSize - 1 is slot 0; a plain + 1
    // would fail there.
    EXPECT_EQ(d->UndoIndex(), (undoIndex + 1) % kUndoRingSize);
    EXPECT_STREQ(d->Slot(d->UndoIndex()).actionName, "Crossfade to Other Clip");
    EXPECT_EQ(Read("UsageStats", "CFade2Clip"), "1");
    EXPECT_EQ(Read("Settings", "PastedClipName"), "clip.wav");
    EXPECT_TRUE(alerts_.empty());

    window_.OnCommand(9401, 0);
    EXPECT_TRUE(d->sound == before) << "Undo brings the file back";
}

TEST_F(MainDialogCrossfadeToClip, AClipCopiedToTheClipboardIsJoinedAtTheEnd)
{
    SetUpEndJoin();
    // One second of a second file copied.
    KRFileWindow* source = Open(Sox("other.wav", "synth 1 sine 660 vol 0.5"));
    ASSERT_NE(source, nullptr);
    // Only the end is set; it is the file's full length, one second or 44100 samples.
    SelectionRange all;
    all.end = source->Length();
    source->SetSelection(all, kSourceOther);
    window_.OnCommand(2004, 0);
    // Opened after the copy, so the song is the active file when the crossfade is dispatched.
    KRFileWindow* w = Open(Sox("song.wav", "synth 3 sine 440 vol 0.5"));
    ASSERT_NE(w, nullptr);

    int32_t sourceShown = -1;
    Answer([&](CrossfadeToClipDialog& dialog) {
        Pick(dialog, kClipSourceId, kClipFromClipboard);
        // Read back before OK is pressed, while the dialog is still up. The starting -1 can't pass
        // for a real choice if the script never runs.
        sourceShown = LPullDownList::GetSelectedIndex(dialog.view.get(), kClipSourceId);
        rawdialogs::Press(dialog, kCmdOK);
    });
    window_.OnCommand(4050, 0);
    EXPECT_EQ(sourceShown, kClipFromClipboard) << "the copied clip was read";
    // 2 s of the file and the clip's one second mixed into its last.
    EXPECT_EQ(w->Document()->sound.GetLength(), 3 * 44100);
    EXPECT_EQ(Read("Settings", "PastedClipName"), "Audio Clip from Clipboard");
}

TEST_F(MainDialogCrossfadeToClip, ADialogLeftForAPickLeavesTheBarThatBringsItBack)
{
    struct Case
    {
        int32_t button;
        int32_t kind;
        const char* text;
    };
    const Case cases[] = {
        {kClipSelectId, 17,
         "In file \"song.wav\", please select (highlight) Audio Clip to crossfade with. Once done, press "
         "button:"},
        {kClipCursorSelectId, 18,
         "In file \"song.wav\", please move cursor to the position you want to insert the Audio Clip. Once "
         "done, press button:"},
    };
    KRFileWindow* w = Open(Sox("song.wav", "synth 3 sine 440 vol 0.5"));
    ASSERT_NE(w, nullptr);
    // One copy serves both cases, because neither pass may change the sound.
    const LCutListAudio before = w->Document()->sound;
    for (const Case& c : cases) {
        Answer([&](CrossfadeToClipDialog& dialog) {
            Pick(dialog, kClipSourceId, kClipFromSelection);
            Text(dialog, kClipStartId, "0:00:00.000");
            Text(dialog, kClipEndId, "0:00:01.000");
            Pick(dialog, kClipPositionId, kClipAtCursor);
            // This button leaves the dialog without joining anything, hence the unchanged sound
            // and the usage count still unwritten below.
            rawdialogs::Press(dialog, c.button);
        });
        window_.OnCommand(4050, 0);
        EXPECT_EQ(window_.notificationsFacet.messageBarKind, c.kind);
        EXPECT_EQ(window_.dispatchFacet.lastMessageBarText, c.text);
        EXPECT_TRUE(w->Document()->sound == before);
        EXPECT_EQ(Read("UsageStats", "CFade2Clip"), "<none>");
        // The bar's link runs the command again: the dialog comes back where it was left.
        int32_t source = -1, position = -1;
        Answer([&](CrossfadeToClipDialog& dialog) {
            source = LPullDownList::GetSelectedIndex(dialog.view.get(), kClipSourceId);
            position = LPullDownList::GetSelectedIndex(dialog.view.get(), kClipPositionId);
            rawdialogs::Press(dialog, kCmdCancel);
        });
        // Cleared by hand, since the first dispatch left 17 or 18 here. Without this the last
        // check couldn't tell an old bar from one raised by Cancel.
        window_.notificationsFacet.messageBarKind = 0;
        window_.OnCommand(4050, 0);
        EXPECT_EQ(source, kClipFromSelection);
        EXPECT_EQ(position, kClipAtCursor);
        EXPECT_EQ(window_.notificationsFacet.messageBarKind, 0) << "a plain Cancel shows no bar";
    }
}

} // namespace
