// Under X (xvfb-run): the paste-mix mode dialog as a real GTK window over real
// documents. Volume, pan, mode, levels and lead times are set with real X
// input; what OK stored then drives the mix itself, measured back with sox.
// Photographs go to the build folder.

#include <gtest/gtest.h> // before the X headers, whose macros clash with it

#include "tests/field_text.h"

#include "editor/commands/clipboard/paste_mix_dialog.h"

#include "audio/storage/cache_ids.h"
#include "core/settings/settings_store.h"
#include "core/threads/task_context.h"
#include "editor/commands/clipboard/background_clip.h"
#include "editor/filewindow/edit_document.h"
#include "platform/audio/audio_unit.h"
#include "platform/audio/device_table.h"
#include "tests/editor/files/raw_dialog_test_helper.h"
#include "tests/editor/commands/sox_sound_fixture.h"
#include "tests/effects/framework/dialogs/effect_dialog_gui_helper.h"
#include "toolkit/controls/pull_down_list.h"
#include "toolkit/controls/text_input.h"
#include "toolkit/controls/value_controls.h"
#include "toolkit/paint/meters/db_edit.h"

#include <X11/keysym.h>

#include <cstdlib>
#include <string>

namespace {

// Each test hangs a handler on the dialog with Respond and then makes the blocking call that opens
// it. The handler reads and drives the live controls, copies what it saw into locals of the test
// and closes the dialog with a key. The expectations after the call work on those locals, because
// the controls belong to the dialog.
class PasteMixDialogGui : public fwtest::EffectDialogGui
{
protected:
    PasteMixDialogGui() : EffectDialogGui("pastemix-gui") {}

    // The folder must exist before a test makes its first sound, since the sounds made in the
    // tests go through the cache folder set here.
    void SetUp() override
    {
        EffectDialogGui::SetUp();
        // A skip or fatal failure in the base SetUp returns from that function alone, so it is
        // asked for again here. Leaving early keeps root_ empty, which TearDown relies on.
        if (IsSkipped() || HasFatalFailure())
            return;
        // A writable array, because mkdtemp replaces the six X characters in place with the name
        // it made.
        char tmpl[] = "/tmp/klangor-pastemix-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        // Set after mkdtemp has succeeded, so a path held here names a folder this test created.
        root_ = tmpl;
        SetCacheFolder((root_ + "/soundcache").c_str());
    }
    void TearDown() override
    {
        EffectDialogGui::TearDown();
        // An empty root_ means SetUp stopped early: the cache folder was not changed and there is
        // nothing to delete.
        if (root_.empty())
            return;
        // The setting is changed before the folder is removed, so it does not go on naming a
        // deleted folder.
        SetCacheFolder("");
        (void)system(("rm -rf '" + root_ + "'").c_str());
    }

    // Waits until the dialog's window is mapped and has the focus.
    void Await(LWindow& d)
    {
        GtkWidget* mirror = nullptr;
        // The widget is looked up afresh in each round, as it may not exist yet when the handler
        // starts. If it never gets mapped, the ASSERT leaves Await before the null widget could be
        // used, but the calling handler carries on.
        ASSERT_TRUE(xtest::Await([&] {
            platform::gtk::Sync();
            mirror = platform::gtk::WindowWidget(d.nsWindow.get());
            return mirror != nullptr && gtk_widget_get_mapped(mirror);
        }));
        // Focus is asked for explicitly, since no window manager gives it to a new window here.
        // The keys the tests send go to whichever window has it.
        gdk_window_focus(gtk_widget_get_window(mirror), GDK_CURRENT_TIME);
        EXPECT_TRUE(xtest::AwaitFocused(gtk_widget_get_window(mirror))) << "the window never had the focus";
    }
    void Shot(const char* name)
    {
        platform::gtk::Sync();
        EXPECT_TRUE(platform::gtk::SaveScreenshot(testfonts::SnapshotPath(name).c_str()));
    }
    // Reads a level control by its id within the given window, so the same helper serves the
    // direct panel and the bed panel. The result is whole dB in a signed byte.
    static int8_t Db(LWindow& w, int32_t id)
    {
        LdB<signed char> level;
        LDBEdit::GetValue(&level, w.view.get(), id);
        return level.value;
    }
    static std::string Stored(const char* section, const char* key)
    {
        char text[kSettingTextSize];
        ReadSettingString(kSettingsCurrentUser, section, key, "<none>", text);
        return text;
    }

    // Holds the path of this test's own folder for WAVs and cache files. Empty until SetUp has
    // made the folder, and used by TearDown as the sign that there is something to remove.
    std::string root_;
};

// Follows one pan value all the way: dragged in the window, written at OK, read by the mix and
// heard in the document. The 2 s clip exactly covers the 2 s selection, so the length must not
// change.
TEST_F(PasteMixDialogGui, DirectMixPannedRightMixesAsStored)
{
    // 2 s of stereo silence; a mono clip of amplitude 0.5.
    LCutListAudio silence, clip;
    soxsound::Make(root_, "-r 44100 -c 2", "trim 0 2", &silence, "silence");
    soxsound::Make(root_, "-r 44100 -c 1", "synth 2 sine 500 vol 0.5", &clip, "clip");
    ASSERT_FALSE(HasFatalFailure());
    KREditDocument document("/silence.wav", silence);
    document.selectionStart = 0;
    document.selectionEnd = silence.GetLength();

    std::string title;
    // The starting values differ from the expected ones, so a handler that did not run cannot pass
    // for a dialog with the right defaults.
    int8_t volume = 1;
    int pan = -1;
    bool panEnabled = false;
    int modeShown = -1;
    int panAfter = -1;
    // Registered before the command is started, because the command does not return until the
    // dialog has been closed.
    rawdialogs::Respond<PasteMixModeDialog>([&](PasteMixModeDialog& d) {
        Await(d);
        char text[260];
        title = d.nsWindow ? d.nsWindow->Title() : "";
        modeShown = LPullDownList::GetSelectedIndex(d.view.get(), kPasteMixModeListId);
        volume = Db(d.basic, kMixVolumeId);
        pan = LTrackBar::GetValue(d.basic.view.get(), kMixPanId);
        panEnabled = LControl::Find(d.basic.view.get(), kMixPanId)->IsEnabled();
        (void)text;
        Shot("paste_mix_direct_gui.png");
        // The pan knob dragged past the right end.
        GtkWidget* slider = platform::gtk::ControlWidget(LControl::Find(d.basic.view.get(), kMixPanId));
        ASSERT_NE(slider, nullptr);
        int x = 0, y = 0;
        ASSERT_TRUE(xtest::WidgetOrigin(slider, &x, &y));
        const int w = gtk_widget_get_allocated_width(slider), h = gtk_widget_get_allocated_height(slider);
        // The press lands in the middle of the slider, where the knob stands for the initial pan
        // of 50.
        input.MoveTo(x + w / 2, y + h / 2);
        input.Button(1, true);
        // Moves in steps of 16 pixels from the middle to beyond the right edge. With a width of
        // 200 the offsets run 100, 116 and so on to 228, so the value has to stop at 100 while the
        // pointer goes on.
        for (int dx = w / 2; dx <= w + 30; dx += 16) {
            input.MoveTo(x + dx, y + h / 2);
            xtest::RunFor(40); // fixed wait: paces the drag as a hand moves
        }
        input.Button(1, false);
        // Polled, because the button release travels through the X server and the event loop
        // before the control has its final value.
        EXPECT_TRUE(xtest::Await([&] { return LTrackBar::GetValue(d.basic.view.get(), kMixPanId) == 100; }))
            << "the knob dragged past the right end";
        panAfter = LTrackBar::GetValue(d.basic.view.get(), kMixPanId);
        // Return accepts the dialog. This is the step that writes the settings and lets the
        // command go on to mix.
        input.Tap(XK_Return);
    });
    // Started with 2, the command is expected to open on list entry 0, the direct mix.
    ASSERT_EQ(RunPasteMixCommand(nullptr, &document, &clip, nullptr, 2), 0);
    EXPECT_EQ(title, "Mix Direct");
    EXPECT_EQ(modeShown, 0);
    EXPECT_EQ(volume, 0);
    EXPECT_EQ(pan, 50);
    EXPECT_TRUE(panEnabled);
    EXPECT_EQ(panAfter, 100);
    EXPECT_EQ(Stored("PasteMix", "Mode"), "0");
    EXPECT_EQ(Stored("MixBasic", "Volume"), "0");
    // An ASSERT, since the amplitudes below follow from a stored pan of 100 and would mean nothing
    // with another value.
    ASSERT_EQ(Stored("MixBasic", "Pan"), "100");

    // The command mixed with what was stored: g x sqrt(2) x sin(pi / 2) on
    // the right, nothing on the left.
    EXPECT_EQ(document.sound.GetLength(), 2 * 44100);
    const std::string out = soxsound::Save(root_, document.sound, "out");
    // The clip peaks at 0.5 and the volume is 0 dB, so the right channel should reach 0.5 x 1.4142
    // x 1 = 0.707. The left gets the factor cos(pi / 2) = 0.
    EXPECT_NEAR(soxsound::Stat(out, "0 2 remix 2", "Maximum amplitude"), 0.707, 0.001);
    EXPECT_NEAR(soxsound::Stat(out, "0 2 remix 1", "Maximum amplitude"), 0.0, 0.001);
}

// Runs the dialog twice on one context. The first run switches modes and cancels, the second
// accepts at once, so the keys found after the second run were written by its OK.
TEST_F(PasteMixDialogGui, MonoDocumentHasNoPanAndEscapeStoresNothing)
{
    LCutListAudio voice, clip;
    soxsound::Make(root_, "-r 44100 -c 1", "synth 1 sine 300 vol 0.5", &voice, "voice");
    soxsound::Make(root_, "-r 44100 -c 1", "synth 1 sine 500 vol 0.5", &clip, "clip");
    ASSERT_FALSE(HasFatalFailure());
    KREditDocument document("/voice.wav", voice);
    // The context holds plain pointers to the document and the clip, so both must outlive the two
    // dialog runs.
    PasteMixContext context{&document, &clip};
    bool panEnabled = true, bedShown = false;
    int width0 = 0, height0 = 0, width1 = 0, height1 = 0, width2 = 0, height2 = 0;
    std::string title1, title2;
    rawdialogs::Respond<PasteMixModeDialog>([&](PasteMixModeDialog& d) {
        Await(d);
        panEnabled = LControl::Find(d.basic.view.get(), kMixPanId)->IsEnabled();
        // The other mode: taller, retitled; and back.
        d.GetSize(&width0, &height0);
        // The last argument counts entries relative to the current one: 1 goes one down to the bed
        // mode, and -1 further below comes back up.
        ASSERT_TRUE(PickWithKeys(&d, kPasteMixModeListId, 1));
        d.GetSize(&width1, &height1);
        title1 = d.nsWindow->Title();
        // Both conditions are needed: the two panels take turns, so showing one has to hide the
        // other.
        bedShown = !d.background.OuterView()->IsHidden() && d.basic.OuterView()->IsHidden();
        Shot("paste_mix_switched_gui.png");
        ASSERT_TRUE(PickWithKeys(&d, kPasteMixModeListId, -1));
        d.GetSize(&width2, &height2);
        title2 = d.nsWindow->Title();
        // Escape makes the run return false, even though the mode was changed and changed back
        // before.
        input.Tap(XK_Escape);
    });
    EXPECT_FALSE(RunPasteMixModeDialog(nullptr, &context, nullptr, 0));
    EXPECT_FALSE(panEnabled);
    EXPECT_TRUE(bedShown);
    // Two names are accepted for the second mode, as the choice between them is not made in this
    // test.
    EXPECT_TRUE(title1 == "Background Music Bed" || title1 == "Music with Audio Sync") << title1;
    EXPECT_EQ(title2, "Mix Direct");
    // The width is shared by both modes and the height belongs to the mode. Returning to the exact
    // first height shows that switching does not add up size errors.
    EXPECT_EQ(width1, width0);
    EXPECT_GT(height1, 2 * height0);
    EXPECT_EQ(height2, height0);
    // Still absent after two mode switches: choices are written at OK and not while the user tries
    // them out.
    EXPECT_EQ(Stored("PasteMix", "Mode"), "<none>");
    EXPECT_EQ(Stored("MixBasic", "Pan"), "<none>");

    // OK on a mono document stores the centre.
    rawdialogs::Respond<PasteMixModeDialog>([&](PasteMixModeDialog& d) {
        Await(d);
        input.Tap(XK_Return);
    });
    EXPECT_TRUE(RunPasteMixModeDialog(nullptr, &context, nullptr, 0));
    // The pan control is disabled on a mono document, yet a value is written. At 50 the pan factor
    // is 1.4142 x cos(pi / 4) = 1, so the centre leaves the clip's level alone.
    EXPECT_EQ(Stored("MixBasic", "Pan"), "50");
}

// Checks the bed panel in three stages: the levels it presets from the voice, the rules between
// its controls while they are edited, and the mix made from what OK stored. The levels are chosen
// so that each stage gives figures that can be worked out by hand.
TEST_F(PasteMixDialogGui, BedPanelPresetsFromTheVoiceAndItsChoicesDriveTheBed)
{
    // A 4 s voice peaking at -10 dB (1 s tone, 2 s silence, 1 s tone) and a
    // 10 s bed at full scale.
    LCutListAudio voice, bed;
    // The colon starts a second sox effects chain whose output is appended to the same file, which
    // gives 1 + 2 + 1 = 4 s. The factor 0.316228 is 10^(-10 / 20), a peak of -10 dB.
    soxsound::Make(root_, "-r 44100 -c 1",
                   "synth 1 sine 800 vol 0.316228 pad 0 2 : synth 1 sine 800 vol 0.316228", &voice, "voice");
    soxsound::Make(root_, "-r 44100 -c 1", "synth 10 sine 220 vol 0.99", &bed, "bed");
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_EQ(voice.GetLength(), 4 * 44100);
    KREditDocument document("/voice.wav", voice);
    document.selectionStart = 0;
    document.selectionEnd = voice.GetLength();
    document.PushUndoState("Open", false); // an earlier step, as an opened document has

    std::string title, second;
    int8_t fixed = 0, up = 0, duck = 0, duckAfter = 0, upAfter = 0;
    bool duckEnabledBefore = true, duckEnabledAfter = false, timeEnabled = true;
    std::string refused, bubble;
    int fixedChecked = -1;
    rawdialogs::Respond<PasteMixModeDialog>([&](PasteMixModeDialog& d) {
        Await(d);
        PasteBackgroundPanel& p = d.background;
        // The presets depend on the measured peak of the voice and arrive some time after the
        // window opens. Reading the level controls before this flag is set could catch the values
        // from before the measurement.
        ASSERT_TRUE(xtest::Await([&] { return p.levelsReady != 0; }, 5000));
        title = d.nsWindow ? d.nsWindow->Title() : "";
        char text[260];
        second = LPullDownList::GetSelectedText(&d, kPasteMixModeListId, text);
        fixed = Db(p, kBedFixedLevelId);
        up = Db(p, kBedUpLevelId);
        duck = Db(p, kBedDuckLevelId);
        // Taken before ducking is chosen. The same control is read again after the click, and the
        // pair shows that the radio button is what enables it.
        duckEnabledBefore = LControl::Find(p.view.get(), kBedDuckLevelId)->IsEnabled();
        fixedChecked = LButton::GetState(p.view.get(), kBedFixedRadioId);
        timeEnabled = LControl::Find(p.view.get(), kBedLeadInTimeId)->IsEnabled();
        Shot("paste_mix_bed_gui.png");

        // Ducking on, a fixed lead-in of 2.5 s typed; a colon is refused.
        EXPECT_TRUE(ClickControl(
            &p, kBedDuckRadioId, [&] { return LButton::GetState(p.view.get(), kBedDuckRadioId) == 1; },
            "choosing ducking"));
        duckEnabledAfter = LControl::Find(p.view.get(), kBedDuckLevelId)->IsEnabled();
        // Going from no lead-in to the first kind of lead-in is what enables the time field, which
        // was found disabled above. The click into it has to come afterwards.
        ASSERT_TRUE(PickWithKeys(&p, kBedLeadInListId, 1));
        GtkWidget* time = platform::gtk::ControlWidget(LControl::Find(p.view.get(), kBedLeadInTimeId));
        ASSERT_TRUE(ClickControl(
            &p, kBedLeadInTimeId, [&] { return xtest::FocusWithin(time); }, "clicking into the lead-in time",
            30));
        // Ctrl+A selects the old text, so the typed digits replace it and do not join it. The wait
        // below demands exactly "2.5".
        input.Tap(XK_a, true);
        input.Type("2.5");
        platform::View* timeField = LControl::Find(p.view.get(), kBedLeadInTimeId);
        EXPECT_TRUE(xtest::Await([&] { return xtest::FieldText(timeField) == "2.5"; }))
            << xtest::FieldText(timeField);
        input.Tap(XK_semicolon, false, true); // ':'
        // The message is awaited before the field is read. It proves that the colon key has been
        // handled, so an unchanged field then means refused and not still on its way.
        EXPECT_TRUE(xtest::Await([&] { return !p.lastMessage.empty(); }))
            << "the colon refused with a message";
        refused = LTextField::GetText(&p, kBedLeadInTimeId, text, sizeof text);
        bubble = p.lastMessage;
        // The duck level raised above the audio-up level takes it along.
        p.SetLevel(kBedDuckLevelId, -8);
        // The change command is sent by hand after the level is set. The audio-up level stood at
        // -10, and a duck level of -8 would lie above it, so it must rise to -8 as well.
        p.OnCommand(kBedDuckChanged, 0);
        duckAfter = Db(p, kBedDuckLevelId);
        upAfter = Db(p, kBedUpLevelId);
        // Both levels are put back to the presets before OK, so the stored values and the mix
        // below are those of -16 and -10.
        p.SetLevel(kBedDuckLevelId, -16);
        p.SetLevel(kBedUpLevelId, -10);
        Shot("paste_mix_bed_edited_gui.png");
        input.Tap(XK_Return);
    });
    ASSERT_EQ(RunPasteMixCommand(nullptr, &document, &bed, nullptr, 1), 0);
    EXPECT_TRUE(second == "Background Music Bed" || second == "Music with Audio Sync") << second;
    EXPECT_EQ(title, second);
    // Peak -10 dB: fixed and audio-up -10, duck -16.
    EXPECT_EQ(fixed, -10);
    EXPECT_EQ(up, -10);
    EXPECT_EQ(duck, -16);
    EXPECT_FALSE(duckEnabledBefore);
    EXPECT_EQ(fixedChecked, 1);
    EXPECT_FALSE(timeEnabled);
    EXPECT_TRUE(duckEnabledAfter);
    EXPECT_EQ(refused, "2.5");
    EXPECT_EQ(bubble, kNumericOnlyText);
    EXPECT_EQ(duckAfter, -8);
    EXPECT_EQ(upAfter, -8);
    EXPECT_EQ(Stored("PasteMix", "Mode"), "1");
    EXPECT_EQ(Stored("PasteBackground", "bFixedVolume"), "0");
    EXPECT_EQ(Stored("PasteBackground", "bDuck"), "1");
    EXPECT_EQ(Stored("PasteBackground", "dbVolume"), "-10");
    EXPECT_EQ(Stored("PasteBackground", "dbDuck"), "-16");
    EXPECT_EQ(Stored("PasteBackground", "eLeadIn"), "1");
    // The field takes seconds and the setting keeps milliseconds: 2.5 becomes 2500.
    EXPECT_EQ(Stored("PasteBackground", "msLeadIn"), "2500");
    EXPECT_EQ(Stored("PasteBackground", "dbLeadIn"), "-6");

    // The command's plan from what was stored: 2.5 s of lead-in.
    // Room for the lead-in was made before the voice.
    EXPECT_EQ(document.sound.GetLength(), LSoundTime(6.5 * 44100));
    const std::string out = soxsound::Save(root_, document.sound, "bed_mix");
    // The lead-in at its -6 dB; mid-pause the bed alone at the audio-up -10 dB.
    EXPECT_NEAR(soxsound::Stat(out, "0.5 1.5", "Maximum amplitude"), 0.501, 0.02);
    // The voice now starts at 2.5 s, which puts its pause from 3.5 s to 5.5 s. The stretch
    // measured here, 4.0 s to 4.3 s, lies well inside it.
    EXPECT_NEAR(soxsound::Stat(out, "4.0 0.3", "Maximum amplitude"), 0.316, 0.02);
    // One undo step takes it all back.
    ASSERT_TRUE(document.CanUndo());
    document.Undo();
    EXPECT_EQ(document.sound.GetLength(), 4 * 44100);
}

// Builds the preview without playing it and measures the panel's working copy of the bed.
TEST_F(PasteMixDialogGui, LeadInPreviewIsTheLeadInAtItsLevel)
{
    LCutListAudio voice, bed;
    soxsound::Make(root_, "-r 44100 -c 1", "synth 2 sine 800 vol 0.5", &voice, "voice");
    soxsound::Make(root_, "-r 44100 -c 1", "synth 8 sine 220 vol 0.9", &bed, "bed");
    ASSERT_FALSE(HasFatalFailure());
    // The choices are stored before the dialog is created, so the panel takes them up as it opens
    // and no control needs to be operated.
    ASSERT_TRUE(WriteSettingString(kSettingsCurrentUser, "PasteBackground", "eLeadIn", "1"));
    ASSERT_TRUE(WriteSettingString(kSettingsCurrentUser, "PasteBackground", "msLeadIn", "1500"));
    ASSERT_TRUE(WriteSettingString(kSettingsCurrentUser, "PasteBackground", "dbLeadIn", "-12"));
    KREditDocument document("/voice.wav", voice);
    PasteMixContext context{&document, &bed};
    // Stays at -1 when the preview could not be built, which the length check then reports.
    LSoundTime length = -1;
    std::string wav;
    rawdialogs::Respond<PasteMixModeDialog>([&](PasteMixModeDialog& d) {
        Await(d);
        PasteBackgroundPanel& p = d.background;
        LSoundSource preview;
        // Passing 1 asks for the lead-in; the lead-out test passes 2. The levelled stretch of bed
        // is left in backgroundWork, which belongs to the panel and is therefore saved before
        // Escape.
        if (p.BuildPreviewClip(1, preview)) {
            length = p.backgroundWork.GetLength();
            wav = soxsound::Save(root_, p.backgroundWork, "lead_in");
        }
        input.Tap(XK_Escape);
    });
    EXPECT_FALSE(RunPasteMixModeDialog(nullptr, &context, nullptr, 1));
    EXPECT_EQ(length, 66150); // 1.5 s of the bed
    ASSERT_FALSE(wav.empty());
    // The level is the peak to reach and not a gain on top of the bed's own level. A gain of -12
    // dB on a bed at 0.9 would give 0.226, outside the tolerance around 0.251.
    EXPECT_NEAR(soxsound::Stat(wav, "0 1.5", "Maximum amplitude"), 0.251, 0.005); // -12 dB
}

TEST_F(PasteMixDialogGui, LeadOutPreviewIsTheStretchAfterTheVoiceAtItsLevel)
{
    LCutListAudio voice, bed;
    soxsound::Make(root_, "-r 44100 -c 1", "synth 2 sine 800 vol 0.5", &voice, "voice");
    soxsound::Make(root_, "-r 44100 -c 1", "synth 8 sine 220 vol 0.9", &bed, "bed");
    ASSERT_FALSE(HasFatalFailure());
    // No lead-in is stored, so the voice starts with the bed at 0 and ends at 2 s, where the
    // lead-out of 1.5 s begins.
    ASSERT_TRUE(WriteSettingString(kSettingsCurrentUser, "PasteBackground", "eLeadOut", "2"));
    ASSERT_TRUE(WriteSettingString(kSettingsCurrentUser, "PasteBackground", "msLeadOut", "1500"));
    ASSERT_TRUE(WriteSettingString(kSettingsCurrentUser, "PasteBackground", "dbLeadOut", "-12"));
    KREditDocument document("/voice.wav", voice);
    PasteMixContext context{&document, &bed};
    LSoundTime length = -1;
    std::string wav;
    rawdialogs::Respond<PasteMixModeDialog>([&](PasteMixModeDialog& d) {
        Await(d);
        PasteBackgroundPanel& p = d.background;
        LSoundSource preview;
        if (p.BuildPreviewClip(2, preview)) {
            length = p.backgroundWork.GetLength();
            wav = soxsound::Save(root_, p.backgroundWork, "lead_out");
        }
        input.Tap(XK_Escape);
    });
    EXPECT_FALSE(RunPasteMixModeDialog(nullptr, &context, nullptr, 1));
    EXPECT_EQ(length, 66150); // the bed from the voice's end at 2 s to the mix end at 3.5 s
    ASSERT_FALSE(wav.empty());
    EXPECT_NEAR(soxsound::Stat(wav, "0 1.5", "Maximum amplitude"), 0.251, 0.005); // -12 dB
}

// One button both starts and stops the preview. The test follows its label, the player's state and
// the stream through both clicks.
TEST_F(PasteMixDialogGui, MixLevelsPreviewPlaysAndItsButtonStopsIt)
{
    namespace pa = platform::audio;
    pa::testing::ResetAll();
    pa::Device device;
    device.id = 30;
    device.uid = "speakers";
    device.name = "Speakers";
    device.outputChannels = 2;
    std::vector<pa::Device> table = {device};
    // The table puts one two-channel output in place of the machine's devices, so the player has
    // something to start on without sound hardware. It is passed by pointer and withdrawn with
    // nullptr before this function ends.
    pa::testing::SetDeviceTable(&table);

    LCutListAudio voice, bed;
    soxsound::Make(root_, "-r 44100 -c 1", "synth 3 sine 800 vol 0.5", &voice, "voice");
    soxsound::Make(root_, "-r 44100 -c 1", "synth 8 sine 220 vol 0.9", &bed, "bed");
    ASSERT_FALSE(HasFatalFailure());
    // Previews on the main player (the preview-dialog variant off).
    ASSERT_TRUE(WriteSettingString(kSettingsCurrentUser, "Software", "SVar", "ON8p"));
    KREditDocument document("/voice.wav", voice);
    PasteMixContext context{&document, &bed};
    std::string playingText, stoppedText;
    LSoundTime previewLength = -1;
    bool sameStream = false, stopped = false;
    {
        // Lives in an inner block, so the player is gone before the device table it played on is
        // withdrawn.
        LSoundPlayer player;
        rawdialogs::Respond<PasteMixModeDialog>([&](PasteMixModeDialog& d) {
            Await(d);
            PasteBackgroundPanel& p = d.background;
            auto* button = dynamic_cast<platform::Button*>(LControl::Find(p.view.get(), kBedPreviewLevelsId));
            ASSERT_NE(button, nullptr);
            const std::string idleText = button->title;
            // Both conditions count: the player has to run and the label has to leave its idle
            // text, because the two could get out of step.
            ASSERT_TRUE(ClickControl(
                &p, kBedPreviewLevelsId, [&] { return player.IsPlaying() && button->title != idleText; },
                "Preview starting the player", 40));
            playingText = button->title;
            previewLength = p.lastPreview.Get() ? p.lastPreview->GetLength() : -1;
            Shot("paste_mix_preview_gui.png");
            LSoundSourceBase* first = p.lastPreview.Get();
            // The same button again only stops.
            stopped = ClickControl(
                &p, kBedPreviewLevelsId, [&] { return !player.IsPlaying() && button->title != playingText; },
                "Preview again stopping the player", 40);
            stoppedText = button->title;
            // The same stream object after the second click shows that it stopped the old preview
            // and did not prepare another.
            sameStream = p.lastPreview.Get() == first;
            input.Tap(XK_Escape);
        });
        EXPECT_FALSE(RunPasteMixModeDialog(nullptr, &context, &player, 1));
        EXPECT_EQ(player.listener, &player) << "the player's own listener is back";
    }
    pa::testing::SetDeviceTable(nullptr);
    pa::testing::ResetAll();
    EXPECT_EQ(playingText, "Stop Preview");
    EXPECT_TRUE(stopped);
    EXPECT_TRUE(sameStream) << "nothing was built again";
    EXPECT_EQ(stoppedText, "Preview Mix Levels");
    // Without leads the preview is the voice span of the finished mix.
    EXPECT_EQ(previewLength, 3 * 44100);
}

TEST_F(PasteMixDialogGui, PreviewVariantShowsTheLeadInInAPreviewDialog)
{
    // With this value the preview button opens a dialog of its own; the tests for the main player
    // store a different one.
    ASSERT_TRUE(WriteSettingString(kSettingsCurrentUser, "Software", "SVar", "ON8d"));
    ASSERT_TRUE(WriteSettingString(kSettingsCurrentUser, "PasteBackground", "eLeadIn", "1"));
    ASSERT_TRUE(WriteSettingString(kSettingsCurrentUser, "PasteBackground", "msLeadIn", "2000"));
    LCutListAudio voice, bed;
    soxsound::Make(root_, "-r 44100 -c 1", "synth 2 sine 800 vol 0.5", &voice, "voice");
    soxsound::Make(root_, "-r 44100 -c 1", "synth 8 sine 220 vol 0.9", &bed, "bed");
    ASSERT_FALSE(HasFatalFailure());
    KREditDocument document("/voice.wav", voice);
    PasteMixContext context{&document, &bed};
    std::string title;
    bool reloadHidden = false, previewClosed = false;
    LSoundTime processedLength = -1;
    rawdialogs::Respond<PasteMixModeDialog>([&](PasteMixModeDialog& d) {
        Await(d);
        // Registered from inside the outer handler and before the click, because the preview
        // dialog opens on top of the one being handled.
        rawdialogs::Respond<BackgroundPreviewDialog>([&](BackgroundPreviewDialog& preview) {
            Await(preview);
            title = preview.nsWindow->Title();
            platform::View* reload = LControl::Find(preview.view.get(), kEffectReloadButtonId);
            reloadHidden = !reload || reload->IsHidden();
            processedLength = preview.processed.Get() ? preview.processed->GetLength() : -1;
            Shot("paste_mix_preview_dialog_gui.png");
            input.Tap(XK_Escape);
        });
        previewClosed = ClickControl(
            &d.background, kBedPreviewLeadInId,
            [&] { return !title.empty() && !rawdialogs::FindOpenDialog<BackgroundPreviewDialog>(); },
            "Preview Lead In opening its dialog, Escape closing it", 40);
        Await(d); // no window manager here hands the focus back
        input.Tap(XK_Escape);
    });
    EXPECT_FALSE(RunPasteMixModeDialog(nullptr, &context, nullptr, 1));
    EXPECT_EQ(title, "Start Lead In");
    EXPECT_TRUE(reloadHidden);
    EXPECT_TRUE(previewClosed);
    EXPECT_EQ(processedLength, 2 * 44100); // the 2 s lead-in
}

// In lead-in mode 2 the time is the total up to the end of the voice. A total of 1.5 s cannot hold
// a voice of 2 s, so no lead-in remains to be previewed.
TEST_F(PasteMixDialogGui, LeadInShorterThanTheVoiceIsExplained)
{
    ASSERT_TRUE(WriteSettingString(kSettingsCurrentUser, "Software", "SVar", "ON8p"));
    ASSERT_TRUE(WriteSettingString(kSettingsCurrentUser, "PasteBackground", "eLeadIn", "2"));
    ASSERT_TRUE(WriteSettingString(kSettingsCurrentUser, "PasteBackground", "msLeadIn", "1500"));
    LCutListAudio voice, bed;
    soxsound::Make(root_, "-r 44100 -c 1", "synth 2 sine 800 vol 0.5", &voice, "voice");
    soxsound::Make(root_, "-r 44100 -c 1", "synth 8 sine 220 vol 0.9", &bed, "bed");
    ASSERT_FALSE(HasFatalFailure());
    KREditDocument document("/voice.wav", voice);
    PasteMixContext context{&document, &bed};
    std::string message;
    bool answered = false;
    rawdialogs::Respond<PasteMixModeDialog>([&](PasteMixModeDialog& d) {
        Await(d);
        // The alert holds up the code that opened it, so its answer has to come from a timer that
        // fires while it is showing. The timer is set before the click for that reason.
        platform::RunLoop::AddTimer(400, [&] {
            platform::gtk::Sync();
            answered = platform::gtk::RespondToAlert(0);
        });
        EXPECT_TRUE(ClickControl(
            &d.background, kBedPreviewLeadInId, [&] { return answered; },
            "Preview Lead In explaining with an alert", 40));
        message = d.background.lastMessage;
        // The alert took the focus, so the dialog needs it back before Escape can reach it.
        Await(d);
        input.Tap(XK_Escape);
    });
    EXPECT_FALSE(RunPasteMixModeDialog(nullptr, &context, nullptr, 1));
    EXPECT_TRUE(answered);
    EXPECT_EQ(message,
              "Lead In not applicable. Lead In time (1500.000ms) should be greater than the Voice clip "
              "length (2000.000ms)");
}

} // namespace
