// Paste Mix and Mix with File through the main window's dispatcher over
// sox-made files opened into a real cache: the mode dialog answered from its
// own loop, the levels the mix leaves against the pan law, Undo, the open
// panel's pick and the refusals.

#include "app/mainwindow/main_dialog.h"

#include "audio/storage/cache_ids.h"
#include "audio/storage/cache_streams.h"
#include "audio/stream/decibel.h"
#include "core/settings/settings_store.h"
#include "editor/commands/clipboard/audio_clipboard.h"
#include "editor/commands/clipboard/paste_mix_dialog.h"
#include "editor/filewindow/file_window.h"
#include "platform/runloop/run_loop.h"
#include "platform/ui/alert.h"
#include "platform/ui/application.h"
#include "platform/ui/file_panel.h"
#include "platform/ui/headless/inject.h"
#include "tests/app/shell/shell_sandbox_helper.h"
#include "tests/editor/files/raw_dialog_test_helper.h"
#include "toolkit/controls/pull_down_list.h"
#include "toolkit/controls/value_controls.h"
#include "toolkit/paint/meters/db_edit.h"
#include "toolkit/window/base/window.h"
#include "toolkit/window/transfer/clipboard.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

// Fixture around a real MainDialog in the sandbox. Modal questions are answered at once by
// presenters that capture this fixture, so SetUp installs them and TearDown must remove them
// before the members they write to are gone.
class MainDialogPasteMix : public ShellSandbox
{
protected:
    // The base SetUp comes first because folder_ is used further down. The screen is set and the
    // cache folder named before the window is created, so that a file opened later already finds
    // both.
    void SetUp() override
    {
        ShellSandbox::SetUp();
        platform::headless::SetScreens({1920, 1080}, 1.0);
        // Each alert is recorded as "message|details" and answered with its first button, so no
        // test waits for a person. The refusal test compares against that joined form.
        platform::SetAlertPresenter([this](platform::Alert& alert) {
            alerts_.push_back(alert.messageText + "|" + alert.informativeText);
            alert.Respond(platform::kAlertFirstButton);
        });
        // The title and folder are noted before the answer, so a cancelled panel is counted as
        // well. An empty pick_ means Cancel; any other value is confirmed as the single chosen
        // path.
        platform::SetFilePanelPresenter([this](platform::FilePanel& panel) {
            panelTitles_.push_back(panel.title);
            panelFolders_.push_back(panel.directory);
            if (pick_.empty())
                panel.Cancel();
            else
                panel.Confirm({pick_});
        });
        const std::string cache = folder_ + "/cache/sounds";
        ASSERT_EQ(system(("mkdir -p '" + cache + "'").c_str()), 0);
        SetCacheFolder(cache.c_str());
        ASSERT_TRUE(LWindow::CreateTopLevelWindow(&window_, 900, 700, platform::kStyleTitled, false, nullptr));
        LWindow::Show(&window_, true);
        // The clipboard ring is reached by reference and shared beyond this fixture. It is put
        // aside here and replaced by an empty one, so a test starts with nothing copied, and
        // TearDown puts the old one back.
        ring_ = GetAudioClipboardRing();
        GetAudioClipboardRing() = LAudioClipboardRing();
        bool cleared = false;
        ClipboardBeginWrite(&cleared);
    }
    // Undoes SetUp with the window going first, while the cache and the presenters are still in
    // place. The sandbox itself is left until last.
    void TearDown() override
    {
        window_.DestroyWindow();
        GetAudioClipboardRing() = ring_;
        SetCacheFolder("");
        platform::SetAlertPresenter(nullptr);
        platform::SetFilePanelPresenter(nullptr);
        // Step(false) is repeated until it reports nothing more to do, so work posted during the
        // test runs here and not in the middle of the next test.
        while (platform::RunLoop::Step(false)) {
        }
        ShellSandbox::TearDown();
    }
    // A sox-made 16-bit file in the sandbox.
    std::string Sox(const char* name, const std::string& format, const std::string& effects)
    {
        const std::string path = folder_ + "/" + name;
        // The format options stand before the output path and so describe the output, and the
        // effects follow it. -n takes no input file, and -D turns dither off, so that "trim 0 3"
        // gives exact zeros and the tests may compare silence with 0.0f.
        const std::string command =
            "sox -V1 -D -n -b 16 " + format + " '" + path + "' " + effects + " 2>/dev/null";
        // EXPECT and not ASSERT, because a function that returns a value cannot use the ASSERT
        // macros. The path is returned even after a failure, and the test then stops when opening
        // it.
        EXPECT_EQ(system(command.c_str()), 0) << "sox is missing";
        return path;
    }
    // Opens through the same facet as the program and returns the window that became active. The
    // checks in here do not stop the caller, so each test asserts the pointer before using it.
    KRFileWindow* Open(const std::string& path)
    {
        EXPECT_TRUE(window_.filesFacet.OpenFile(path.c_str()));
        KRFileWindow* w = window_.Documents().GetActiveFileWindow();
        EXPECT_TRUE(IsUsableFileWindow(w));
        return w;
    }
    // Equal s and e make an empty selection, which the tests use to have a mix start at the
    // cursor.
    static void Select(KRFileWindow* w, LSoundTime s, LSoundTime e)
    {
        SelectionRange r;
        r.start = s;
        r.end = e;
        w->SetSelection(r, kSourceOther);
    }
    // The largest magnitude of each channel over [from, to).
    static std::vector<float> Peaks(const LCutListAudio& sound, LSoundTime from, LSoundTime to)
    {
        // Reads the sound through a new source in blocks of 4096 frames, the last one cut to what
        // is left: 22050 frames are five full blocks and one of 1570. An empty range returns
        // zeros.
        const int ch = sound.GetChannels();
        std::vector<float> peaks(size_t(ch), 0.0f);
        LSoundSource source;
        CreateCutListSource(source, sound);
        source->Seek(from);
        std::vector<float> block(size_t(4096) * size_t(ch));
        for (LSoundTime at = from; at < to;) {
            const LSoundTime n = std::min<LSoundTime>(4096, to - at);
            source->Read(block.data(), n);
            // Samples are interleaved by channel, so frame i, channel c lies at i * ch + c. In
            // stereo the right sample of frame 3 is at index 7.
            for (LSoundTime i = 0; i < n; ++i)
                for (int c = 0; c < ch; ++c)
                    peaks[size_t(c)] = std::max(peaks[size_t(c)], std::fabs(block[size_t(i * ch + c)]));
            at += n;
        }
        return peaks;
    }
    // The mode dialog's answer: the volume and pan set in it, then OK; or
    // Cancel. shownMode receives the mode the list showed.
    void Answer(bool ok, int8_t volume = 0, int pan = 50)
    {
        // Has to be called before the command that opens the dialog, because the command does not
        // return until the dialog is closed. The defaults, 0 dB and pan 50, give a gain of 1 on
        // both sides.
        rawdialogs::Respond<PasteMixModeDialog>(AnswerScript(ok, volume, pan));
    }
    // The script holds its values by copy, since it runs later than the call that made it, but it
    // reaches the fixture through this to count the dialog and note its mode.
    std::function<void(PasteMixModeDialog&)> AnswerScript(bool ok, int8_t volume = 0, int pan = 50)
    {
        return [this, ok, volume, pan](PasteMixModeDialog& d) {
            ++dialogs_;
            // The list is read before any button is pressed, while the dialog and its view still
            // exist.
            shownMode_ = LPullDownList::GetSelectedIndex(d.view.get(), kPasteMixModeListId);
            // Only OK sets the volume and pan. On Cancel the controls stay as the dialog filled
            // them, so a value stored after Cancel would not come from this script.
            if (ok) {
                const LdB<signed char> level(volume);
                LDBEdit::SetValue(d.basic.view.get(), kMixVolumeId, &level);
                LTrackBar::SetValue(d.basic.view.get(), kMixPanId, pan);
            }
            rawdialogs::Press(d, ok ? kCmdOK : kCmdCancel);
        };
    }

    MainDialog window_;
    // The clipboard ring found at the start, kept for TearDown.
    LAudioClipboardRing ring_;
    std::vector<std::string> alerts_;
    std::vector<std::string> panelTitles_;
    std::vector<std::string> panelFolders_;
    // Path the file panel returns; empty makes the panel cancel.
    std::string pick_;
    int dialogs_ = 0;
    // Mode index seen in the last dialog: 0 is the direct mix, 1 the background bed. It starts at
    // -1 because 0 is a real mode.
    int shownMode_ = -1;
};

// Left and right gains of the mix: g x sqrt(2) x cos and sin of pan / 100 x pi / 2.
void PanLaw(int8_t db, int pan, double* left, double* right)
{
    // Decibels to a factor: -6 dB is about 0.501. With pan 25 the angle is 22.5 degrees, giving
    // about 0.655 left and 0.271 right; with pan 50 both sides equal g.
    const double g = std::pow(10.0, db / 20.0);
    *left = g * std::sqrt(2.0) * std::cos(pan / 100.0 * M_PI / 2.0);
    *right = g * std::sqrt(2.0) * std::sin(pan / 100.0 * M_PI / 2.0);
}

// Runs copy (2004), paste mix (2009) and undo (9401) through the dispatcher, and compares the
// document after the mix and after the undo with what was noted before.
TEST_F(MainDialogPasteMix, PasteMixDirectLaysTheCopiedMonoClipOverTheSelectionAndUndoTakesItBack)
{
    // A mono half second at 0.5 copied; three seconds of stereo silence under it.
    KRFileWindow* source = Open(Sox("clip.wav", "-r 44100 -c 1", "synth 0.5 sine 500 vol 0.5"));
    ASSERT_NE(source, nullptr);
    Select(source, 0, source->Length());
    // The command acts on the active window, so the copy has to happen before the second file is
    // opened and takes its place.
    window_.OnCommand(2004, 0);
    KRFileWindow* w = Open(Sox("bed.wav", "-r 44100 -c 2", "trim 0 3"));
    ASSERT_NE(w, nullptr);
    KREditDocument* d = w->Document();
    // The cursor is put well away from the selection at 44100, so the checks can tell that the mix
    // went to the selection and left the cursor alone.
    w->SetCursorPosition(1000, kSourceOther);
    Select(w, 44100, 88200);
    // Read after the cursor and selection are set, so that the difference seen later comes from
    // the mix alone.
    const uint32_t undoIndex = d->UndoIndex();
    const LCutListAudio before = d->sound;
    // A region planted in the project and recognised later by its id 7. It shows whether Undo puts
    // back the sound without also dropping what belongs to the project.
    RegionNode region;
    region.id = 7;
    region.start = 100;
    region.end = 200;
    region.fileName = "bed.wav";
    region.rate = 44100;
    window_.filesFacet.project.regions = {region};

    Answer(true, -6, 25);
    window_.OnCommand(2009, 0);
    EXPECT_EQ(dialogs_, 1);
    EXPECT_EQ(shownMode_, 0);
    // The default of -1 tells a mode stored as 0 from a mode that was never stored.
    EXPECT_EQ(ReadSettingInt("PasteMix", "Mode", -1), 0);
    EXPECT_EQ(ReadSettingInt("MixBasic", "Pan", -1), 25);
    // The clip has 22050 frames and the selection 44100, so the mix ends inside the file and there
    // is no reason for it to grow.
    ASSERT_EQ(d->sound.GetLength(), 3 * 44100) << "a clip shorter than the selection leaves the length";
    ASSERT_EQ(d->sound.GetChannels(), 2);

    double left = 0, right = 0;
    PanLaw(-6, 25, &left, &right);
    const std::vector<float> mixed = Peaks(d->sound, 44100, 44100 + 22050);
    // The clip peaks at 0.5, so about 0.327 is expected on the left and 0.136 on the right. The
    // tolerance leaves room for 16-bit rounding and for a sine whose top falls between two
    // samples.
    EXPECT_NEAR(mixed[0], 0.5 * left, 0.003);
    EXPECT_NEAR(mixed[1], 0.5 * right, 0.003);
    // The two stretches around the mix, 0 to 44100 and 66150 to 132300, must be exact zeros. This
    // also covers the second half of the old selection, which the clip did not reach.
    for (const auto& [from, to] : {std::pair<LSoundTime, LSoundTime>{0, 44100}, {44100 + 22050, 3 * 44100}}) {
        const std::vector<float> quiet = Peaks(d->sound, from, to);
        EXPECT_EQ(quiet[0], 0.0f) << from;
        EXPECT_EQ(quiet[1], 0.0f) << from;
    }
    EXPECT_EQ(d->selectionStart, 44100);
    EXPECT_EQ(d->selectionEnd, 44100 + 22050) << "exactly the mixed stretch";
    EXPECT_EQ(d->cursor, 1000);
    // Undo slots form a ring, so the next index is taken modulo its size; a plain + 1 would fail
    // when the index wraps to 0.
    EXPECT_EQ(d->UndoIndex(), (undoIndex + 1) % kUndoRingSize);
    EXPECT_STREQ(d->Slot(d->UndoIndex()).actionName, "Paste Mix");
    EXPECT_EQ(d->modified, 1);
    EXPECT_EQ(ReadSettingInt("UsageStats", "CmPasteMix", 0), 1);

    // Undo through the dispatcher: silence again, the selection as it was.
    window_.OnCommand(9401, 0);
    EXPECT_EQ(d->sound.GetLength(), 3 * 44100);
    const std::vector<float> after = Peaks(d->sound, 0, 3 * 44100);
    EXPECT_EQ(after[0], 0.0f);
    EXPECT_EQ(after[1], 0.0f);
    // Zero peaks would accept any silence of this length; this comparison asks for the same cut
    // list as before the mix.
    EXPECT_TRUE(d->sound == before);
    EXPECT_EQ(d->selectionStart, 44100);
    // The old end, 88200, and not 66150, which the mix had set: the selection is part of what Undo
    // restores.
    EXPECT_EQ(d->selectionEnd, 88200);
    // Other analyses may add their own regions; this one must still be there.
    const auto kept = std::find_if(window_.filesFacet.project.regions.begin(), window_.filesFacet.project.regions.end(),
                                   [](const RegionNode& r) { return r.id == 7; });
    // Asserted because the lines below dereference the iterator.
    ASSERT_NE(kept, window_.filesFacet.project.regions.end()) << "the project's regions outlive the Undo";
    EXPECT_EQ(kept->start, 100);
    EXPECT_EQ(kept->end, 200);
}

// The bed takes two stages, preparation and mix. The test checks that they share one undo slot, so
// that a single Undo goes back to the untouched voice.
TEST_F(MainDialogPasteMix, PasteBackgroundMusicLaysTheBedUnderTheSelectionAsOneUndoStep)
{
    // Three seconds of music for a selection of one second, so the bed is longer than the stretch
    // it has to cover.
    KRFileWindow* source = Open(Sox("music.wav", "-r 44100 -c 1", "synth 3 sine 500 vol 0.5"));
    ASSERT_NE(source, nullptr);
    Select(source, 0, source->Length());
    window_.OnCommand(2004, 0);
    KRFileWindow* w = Open(Sox("voice.wav", "-r 44100 -c 2", "synth 2 sine 300 vol 0.3"));
    ASSERT_NE(w, nullptr);
    KREditDocument* d = w->Document();
    Select(w, 22050, 66150);
    const LCutListAudio before = d->sound;
    const uint32_t undoIndex = d->UndoIndex();

    Answer(true);
    window_.OnCommand(2066, 0);
    EXPECT_EQ(shownMode_, 1);
    EXPECT_EQ(ReadSettingInt("PasteMix", "Mode", -1), 1);
    EXPECT_EQ(d->UndoIndex(), (undoIndex + 1) % kUndoRingSize) << "one step for preparation and mix";
    EXPECT_STREQ(d->Slot(d->UndoIndex()).actionName, "Paste Mix");
    EXPECT_FALSE(d->sound == before);
    // Outside the selection the voice is as it was, inside the bed sounds with it.
    EXPECT_NEAR(Peaks(d->sound, 0, 22050)[0], Peaks(before, 0, 22050)[0], 1e-6);
    // The voice peaks at 0.3. The margin of 0.01 is far above rounding noise, so the bed has to be
    // heard in the selection for this to pass.
    EXPECT_GT(Peaks(d->sound, 22050, 66150)[0], Peaks(before, 22050, 66150)[0] + 0.01);
    EXPECT_EQ(ReadSettingInt("UsageStats", "CmPasteMix", 0), 1);

    window_.OnCommand(9401, 0);
    EXPECT_TRUE(d->sound == before);
}

// Runs each command against a stored mode, cancels the dialog and checks that the document, the
// undo index and the stored mode are as they were.
TEST_F(MainDialogPasteMix, EachCommandOpensTheDialogOnItsModeAndCancelChangesNothing)
{
    // Commands 2009, 2118, 2044 and the direct call open on mode 0 though 1 is stored, and 2066
    // and 2068 open on mode 1 though 0 is stored. 2039 and 2040 follow the stored mode and so
    // appear once with each value.
    struct Case
    {
        // 0 is no command here: it makes the loop call PasteMixCommand directly.
        int command;
        // One digit as text, because the check at the end of the loop turns its first character
        // back into a number.
        const char* storedMode;
        int shown;
    } cases[] = {
        {2009, "1", 0}, {2118, "1", 0}, {2066, "0", 1}, {2039, "1", 1}, {2039, "0", 0}, {2044, "1", 0},
        {2068, "0", 1}, {2040, "1", 1}, {2040, "0", 0}, {0, "1", 0}, // Command-V's PasteMixCommand
    };
    const std::string clipPath = Sox("voice.wav", "-r 44100 -c 1", "synth 1 sine 300 vol 0.4");
    KRFileWindow* w = Open(Sox("doc.wav", "-r 44100 -c 1", "synth 2 sine 700 vol 0.3"));
    ASSERT_NE(w, nullptr);
    Select(w, 0, 44100);
    window_.OnCommand(2004, 0); // the clipboard holds audio
    KREditDocument* d = w->Document();
    const LCutListAudio before = d->sound;
    const uint32_t undoIndex = d->UndoIndex();
    // The commands that mix a file ask for one first. With a pick set the panel confirms, and the
    // mode dialog is reached in those rows too.
    pick_ = clipPath;
    for (const Case& c : cases) {
        // Written anew for each row, so that no row depends on the mode of the row before.
        WriteSettingString(kSettingsCurrentUser, "PasteMix", "Mode", c.storedMode);
        dialogs_ = 0;
        shownMode_ = -1;
        Answer(false);
        if (c.command)
            window_.OnCommand(c.command, 0);
        else
            window_.clipboardFacet.PasteMixCommand();
        EXPECT_EQ(dialogs_, 1) << c.command;
        EXPECT_EQ(shownMode_, c.shown) << c.command << " with mode " << c.storedMode;
        // Every row is compared with the state taken before the loop, so a change left by one row
        // would also show in the rows after it.
        EXPECT_TRUE(d->sound == before) << c.command;
        EXPECT_EQ(d->UndoIndex(), undoIndex) << c.command;
        EXPECT_EQ(ReadSettingInt("PasteMix", "Mode", -1), c.storedMode[0] - '0') << "Cancel stores nothing";
    }
    // Ten dialogs were opened and cancelled; the use is counted for a finished mix, not for
    // opening the dialog.
    EXPECT_EQ(ReadSettingInt("UsageStats", "CmPasteMix", 0), 0);
}

// Follows a file from the panel through conversion to the mix, with the folder setting read before
// and written after the pick.
TEST_F(MainDialogPasteMix, MixWithFileMixesThePickedFileAndRemembersItsFolder)
{
    // A folder other than the stored one, so the setting has to change from folder_ to this one
    // and a value left alone would be noticed.
    const std::string other = folder_ + "/takes";
    ASSERT_EQ(system(("mkdir -p '" + other + "'").c_str()), 0);
    // A mono file at 22050 Hz into a stereo 44100 Hz document: converted first.
    const std::string take = Sox("takes/take.wav", "-r 22050 -c 1", "synth 0.5 sine 400 vol 0.5");
    KRFileWindow* w = Open(Sox("doc.wav", "-r 44100 -c 2", "trim 0 2"));
    ASSERT_NE(w, nullptr);
    KREditDocument* d = w->Document();
    WriteSettingString(kSettingsCurrentUser, "Settings", "MixFileDir", folder_.c_str());
    // No selection: from the cursor on.
    w->SetCursorPosition(22050, kSourceOther);
    // Start equal to end leaves no selection, and the mix then begins at frame 22050.
    Select(w, 22050, 22050);
    pick_ = take;
    // Pan 100 puts everything on the right: the left gain is cos 90 degrees, practically 0, and
    // the right gain is the square root of 2, so the 0.5 sine peaks at about 0.707.
    Answer(true, 0, 100);
    window_.OnCommand(2044, 0);
    // Asserted before the first entries are read by index.
    ASSERT_EQ(panelTitles_.size(), 1u);
    EXPECT_EQ(panelTitles_[0], "Open Audio File");
    EXPECT_EQ(panelFolders_[0], folder_);
    char stored[kSettingTextSize];
    ReadSettingString(kSettingsCurrentUser, "Settings", "MixFileDir", "", stored);
    EXPECT_EQ(std::string(stored), other);
    EXPECT_EQ(dialogs_, 1);

    // Half a second at 22050 Hz becomes 22050 frames at 44100 Hz. Started at 22050 it ends at
    // 44100, inside the 88200 frames, so the length stays.
    ASSERT_EQ(d->sound.GetLength(), 2 * 44100);
    double left = 0, right = 0;
    PanLaw(0, 100, &left, &right);
    const std::vector<float> mixed = Peaks(d->sound, 22050, 22050 + 22050);
    EXPECT_NEAR(mixed[0], 0.0, 0.001);
    EXPECT_NEAR(mixed[1], 0.5 * right, 0.01); // resampled: a little ripple
    EXPECT_EQ(Peaks(d->sound, 0, 22050)[1], 0.0f);
    // The check starts 200 frames, about 4.5 ms, after the end of the mix and allows a tiny level,
    // because a resampled sound may ring on a little. Before the cursor the silence has to be
    // exact.
    EXPECT_LT(Peaks(d->sound, 44100 + 200, 2 * 44100)[1], 0.001f);
    EXPECT_EQ(d->selectionStart, 22050);
    EXPECT_EQ(d->selectionEnd, 22050 + 22050);
    EXPECT_STREQ(d->Slot(d->UndoIndex()).actionName, "Mix File");
    EXPECT_EQ(ReadSettingInt("UsageStats", "CmMixFile", 0), 1);

    window_.OnCommand(9401, 0);
    // Only the right channel is looked at, since the pan had kept the left one silent anyway.
    EXPECT_EQ(Peaks(d->sound, 0, 2 * 44100)[1], 0.0f);
}

// Clicks Cancel in the progress window titled title once it runs; the title
// is recorded in *seen.
void CancelProgressTitled(const char* title, std::string* seen)
{
    // Posted ahead of the command, because the command stays in the modal progress window until it
    // ends. The step is tried again while it returns false. Both pointers are kept as they are, so
    // the title and the string must outlive the polling.
    xtest::PostUntil(
        [title, seen] {
            // A modal window with another title is passed over. That lets a test allow the
            // preparation to finish and stop the mix that follows it.
            platform::Window* modal = platform::Application::Shared().ModalWindow();
            if (!modal || modal->Title() != title)
                return false;
            LWindow* progress = GetBoundWindow(modal->ContentView());
            auto* b = progress ? dynamic_cast<platform::Button*>(LControl::Find(progress->view.get(), kCmdCancel))
                               : nullptr;
            // The progress window may be up before its Cancel button can be found; this asks for
            // another try.
            if (!b)
                return false;
            *seen = title;
            b->PerformClick();
            return true;
        },
        20000);
}

// Stops a mix at different points and checks that the document returns to its state before the
// command, including any room already made in it.
TEST_F(MainDialogPasteMix, MixFileStoppedInAnyTaskLeavesTheFileAsItWasWithoutAnUndoEntry)
{
    struct Case
    {
        const char* name;
        int command; // 2044 direct, 2068 background bed
        const char* progress;
    } cases[] = {
        {"bed stopped while it is prepared", 2068, "Preparing Background Clip"},
        // By then the preparation has made room for the lead-in in the file.
        {"bed stopped while it is mixed in", 2068, "Mix File"},
        {"direct mix stopped", 2044, "Mix File"},
    };
    pick_ = Sox("music.wav", "-r 44100 -c 1", "synth 3 sine 500 vol 0.5");
    // A fixed lead-in of 1000 ms is longer than the 0.5 s before the selection, so preparing the
    // bed has to add half a second to the file. That makes the second row a real test of taking
    // the change back.
    WriteSettingString(kSettingsCurrentUser, "PasteBackground", "eLeadIn", "1");
    WriteSettingString(kSettingsCurrentUser, "PasteBackground", "msLeadIn", "1000");
    KRFileWindow* w = Open(Sox("voice.wav", "-r 44100 -c 2", "synth 2 sine 300 vol 0.3"));
    ASSERT_NE(w, nullptr);
    KREditDocument* d = w->Document();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Select(w, 22050, 66150);
        // Taken again in each round, after the selection is set. The rounds share one window, so
        // each also starts from what the stopped one before it left.
        const LCutListAudio before = d->sound;
        const uint32_t undoIndex = d->UndoIndex();
        const uint8_t modified = d->modified;
        std::string cancelled;
        Answer(true);
        // Both the dialog's answer and the click on Cancel have to be waiting before the command
        // is sent.
        CancelProgressTitled(c.progress, &cancelled);
        window_.OnCommand(c.command, 0);
        // Proves that the intended progress window was reached and cancelled. Without it, a
        // command that did nothing at all would pass the checks below.
        EXPECT_EQ(cancelled, c.progress);
        EXPECT_TRUE(d->sound == before) << "length " << d->sound.GetLength();
        EXPECT_EQ(d->UndoIndex(), undoIndex);
        EXPECT_EQ(d->modified, modified);
        EXPECT_EQ(w->Length(), before.GetLength());
        EXPECT_EQ(d->selectionStart, 22050);
        EXPECT_EQ(d->selectionEnd, 66150);
        EXPECT_EQ(ReadSettingInt("UsageStats", "CmMixFile", 0), 0);
        // The command must not return with its progress window still modal.
        EXPECT_EQ(platform::Application::Shared().ModalWindow(), nullptr);
    }
}

TEST_F(MainDialogPasteMix, MixFilePastTheEndSelectsTheMixedStretchAndShowsItsEnd)
{
    // One second of file, the cursor at its middle, a 2 s file mixed in.
    KRFileWindow* w = Open(Sox("doc.wav", "-r 44100 -c 2", "trim 0 1"));
    ASSERT_NE(w, nullptr);
    KREditDocument* d = w->Document();
    // The view ends at the file's end before the mix, so the later check on viewEnd shows that the
    // view has followed the longer file.
    ASSERT_EQ(d->viewEnd, 44100) << "the whole file shows";
    w->SetCursorPosition(22050, kSourceOther);
    Select(w, 22050, 22050);
    LSoundPlayer* dialogPlayer = nullptr;
    // A script of its own instead of Answer, because it has to read the player out of the dialog
    // while that exists. It leaves the volume and pan alone, and the levels are not checked here.
    rawdialogs::Respond<PasteMixModeDialog>([&dialogPlayer](PasteMixModeDialog& dialog) {
        dialogPlayer = dialog.background.player;
        rawdialogs::Press(dialog, kCmdOK);
    });
    // Goes straight to MixFile with a path, so no file panel is involved. The second argument is
    // false for a direct mix and true for a bed.
    ASSERT_TRUE(window_.pasteMixFacet.MixFile(Sox("take.wav", "-r 44100 -c 2", "synth 2 sine 400 vol 0.5").c_str(), false));
    EXPECT_NE(dialogPlayer, nullptr);
    EXPECT_EQ(dialogPlayer, window_.notificationsFacet.player.get())
        << "the bed panel previews on the main player";
    // 22050 + 88200 = 110250 frames, more than twice the 44100 the file had, so the mix has to
    // lengthen the document.
    const LSoundTime end = 22050 + 2 * 44100;
    EXPECT_EQ(d->sound.GetLength(), end);
    EXPECT_EQ(d->selectionStart, 22050);
    EXPECT_EQ(d->selectionEnd, end);
    EXPECT_EQ(d->cursor, 22050);
    // Together with the next check this asks for the whole mixed stretch to be in view, from 22050
    // to 110250.
    EXPECT_GE(d->viewEnd, end);
    EXPECT_LE(d->viewStart, 22050);
    EXPECT_STREQ(d->Slot(d->UndoIndex()).actionName, "Mix File");
    EXPECT_EQ(ReadSettingInt("UsageStats", "CmMixFile", 0), 1);
}

TEST_F(MainDialogPasteMix, MixFileAsABedWithALeadInSelectsTheWholeBed)
{
    // A 1 s fixed lead-in before a 1 s selection starting at 0.5 s: the bed is
    // 2 s from 0 (0.5 s of room made at the file's start), the voice at 1 s.
    WriteSettingString(kSettingsCurrentUser, "PasteBackground", "eLeadIn", "1");
    WriteSettingString(kSettingsCurrentUser, "PasteBackground", "msLeadIn", "1000");
    KRFileWindow* w = Open(Sox("voice.wav", "-r 44100 -c 2", "synth 2 sine 300 vol 0.3"));
    ASSERT_NE(w, nullptr);
    KREditDocument* d = w->Document();
    // Inside the selection but not at its start, so a bed placed by the cursor would end up
    // elsewhere than one placed by the selection.
    w->SetCursorPosition(30000, kSourceOther);
    Select(w, 22050, 66150);
    const LCutListAudio before = d->sound;
    Answer(true);
    ASSERT_TRUE(window_.pasteMixFacet.MixFile(Sox("music.wav", "-r 44100 -c 1", "synth 3 sine 500 vol 0.5").c_str(), true));
    // The lead-in wants to begin at 22050 - 44100 = -22050, so 22050 frames are added in front:
    // 88200 + 22050 = 110250.
    EXPECT_EQ(d->sound.GetLength(), 2 * 44100 + 22050);
    EXPECT_EQ(d->selectionStart, 0);
    // Lead-in and selection, 44100 frames each. The fade or tail of the music does not reach past
    // the voice's selection.
    EXPECT_EQ(d->selectionEnd, 2 * 44100);
    // Past the bed the file is as it was, moved by the room made.
    LCutListAudio tail, movedTail;
    // What lay at 66150 to 88200 is now expected 22050 frames later, at 88200 to 110250.
    before.CopyRangeTo(66150, 88200, &tail);
    d->sound.CopyRangeTo(88200, 110250, &movedTail);
    EXPECT_TRUE(movedTail == tail);
    // The voice peaks at 0.3, so this makes sure the two equal ranges hold sound and are not both
    // empty or silent.
    EXPECT_GT(Peaks(movedTail, 0, 22050)[0], 0.29f);
    EXPECT_STREQ(d->Slot(d->UndoIndex()).actionName, "Mix File");
    window_.OnCommand(9401, 0);
    EXPECT_TRUE(d->sound == before);
}

// Goes through the refusals one after another on one window. The dialog count, the sound and the
// undo index are checked once at the end for all of them.
TEST_F(MainDialogPasteMix, RefusalsWithoutClipboardAudioWithoutAFileOrWithAnUnreadableOne)
{
    // No file open: the open-a-file callout on the Open button, no dialog.
    // A mode dialog none of these should show is counted and cancelled.
    rawdialogs::MayRespond<PasteMixModeDialog> unwanted(AnswerScript(false));
    window_.refreshFacet.BuildTabbedToolBar();
    window_.OnCommand(2009, 0);
    // The hint is a callout on the tool bar, so no alert may have been raised.
    EXPECT_TRUE(alerts_.empty());
    EXPECT_EQ(window_.frameFacet.toolbarCallouts,
              (std::vector<std::pair<int, std::string>>{{1002, "Open an audio file to use Paste Mix"}}));

    KRFileWindow* w = Open(Sox("doc.wav", "-r 44100 -c 1", "synth 1 sine 700 vol 0.3"));
    ASSERT_NE(w, nullptr);
    KREditDocument* d = w->Document();
    const LCutListAudio before = d->sound;
    const uint32_t undoIndex = d->UndoIndex();

    // Nothing copied: the tip at the cursor, nothing mixed.
    window_.OnCommand(2009, 0);
    // SetUp left the clipboard ring empty, which is what brings this tip.
    EXPECT_EQ(window_.pasteMixFacet.lastPasteMixTip, "Please make a selection and copy");

    // The panel cancelled: no dialog, nothing stored.
    pick_.clear();
    window_.OnCommand(2044, 0);
    // One panel in total: the two paste commands before did not ask for a file.
    EXPECT_EQ(panelTitles_.size(), 1u);
    char stored[kSettingTextSize];
    ReadSettingString(kSettingsCurrentUser, "Settings", "MixFileDir", "<none>", stored);
    EXPECT_STREQ(stored, "<none>");

    // A file that is no audio: the message names it.
    const std::string bad = folder_ + "/notes.wav";
    // Plain text under a .wav name, so the refusal has to come from the content and not from the
    // extension.
    ASSERT_EQ(system(("echo 'not audio' > '" + bad + "'").c_str()), 0);
    pick_ = bad;
    alerts_.clear();
    window_.OnCommand(2044, 0);
    // Opening the file may raise alerts of its own; the last one is compared, and this check keeps
    // back() off an empty list.
    ASSERT_FALSE(alerts_.empty());
    EXPECT_EQ(alerts_.back(), "Mix file error|Can't Mix the file: " + bad);

    // The stand-by answer would have raised this count if a mode dialog had opened for any of the
    // cases.
    EXPECT_EQ(dialogs_, 0);
    EXPECT_TRUE(d->sound == before);
    EXPECT_EQ(d->UndoIndex(), undoIndex);
}

} // namespace
