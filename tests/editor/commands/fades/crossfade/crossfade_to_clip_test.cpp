// The crossfade-to-clip dialog headless over sox-made sounds in real caches:
// the joins that must be set up before OK, the first set-up's seeded values,
// the refusals with their tips, leaving for a pick and coming back, the
// clip file compared by its exact path, and OK at the end, the beginning and
// the cursor measured against the sounds it joined.

#include "editor/commands/fades/crossfade/crossfade_to_clip.h"

#include "audio/storage/cache_streams.h"
#include "core/settings/settings_store.h"
#include "editor/commands/fades/crossfade/crossfade_editor.h"
#include "editor/filewindow/edit_document.h"
#include "platform/audio/device_table.h"
#include "platform/ui/alert.h"
#include "tests/editor/files/raw_dialog_test_helper.h"
#include "tests/editor/commands/fades/crossfade_dialog_helper.h"
#include "tests/editor/commands/sox_sound_fixture.h"
#include "tests/toolkit/window/toolkit_window_helper.h"
#include "toolkit/controls/pull_down_list.h"
#include "toolkit/controls/text_input.h"
#include "toolkit/controls/tooltip.h"
#include "toolkit/window/base/command_routing.h"
#include "toolkit/window/base/controls.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

namespace {

// Gives each test a 3 s, 440 Hz mono document and a 2 s, 660 Hz clip file at 44100 Hz, so one
// second is 44100 frames in the numbers below. Run() opens the dialog with a script that plays the
// user; the static helpers below drive and read its controls, and Read() and Write() reach the
// settings the dialog keeps between runs.
class CrossfadeToClipTest : public ToolkitUiWithSettings
{
protected:
    void SetUp() override
    {
        // The base set-up has to come first, since the cache folder and the sound files below are
        // placed under folder_.
        ToolkitUiWithSettings::SetUp();
        platform::audio::testing::ResetAll();
        platform::audio::Device d;
        d.id = 30;
        d.uid = "speakers";
        d.name = "Speakers";
        d.outputChannels = 2;
        devices = {d};
        // The table is handed over as a pointer to the member vector, so the vector must stay
        // alive until TearDown passes nullptr.
        platform::audio::testing::SetDeviceTable(&devices);
        player = std::make_unique<LSoundPlayer>();
        SetCacheFolder((folder_ + "/soundcache").c_str());
        soxsound::Make(folder_, "-r 44100 -c 1", "synth 3 sine 440 vol 0.5", &docSound, "doc");
        document = std::make_unique<KREditDocument>((folder_ + "/doc.wav").c_str(), docSound);
        clipPath = Sox("clip.wav", "synth 2 sine 660 vol 0.5");
        // Answers each alert at once with its first button, so no test waits for a click, and
        // records it as "message|informative text" for comparison.
        platform::SetAlertPresenter([this](platform::Alert& alert) {
            alerts.push_back(alert.messageText + "|" + alert.informativeText);
            alert.Respond(platform::kAlertFirstButton);
        });
    }
    // Undoes SetUp roughly from the users down to what they use: the presenter captures this
    // fixture, the document was built from docSound, and the player was made while the device
    // table was in place.
    void TearDown() override
    {
        platform::SetAlertPresenter(nullptr);
        document.reset();
        docSound.Clear();
        SetCacheFolder("");
        player.reset();
        platform::audio::testing::SetDeviceTable(nullptr);
        platform::audio::testing::ResetAll();
        ToolkitUiWithSettings::TearDown();
    }
    // Writes a 16-bit file from sox's null input. -D turns dithering off, so the same command
    // yields the same samples. The check does not stop the test: the path is returned even when
    // sox fails.
    std::string Sox(const char* name, const char* effects, const char* format = "-r 44100 -c 1")
    {
        const std::string path = folder_ + "/" + name;
        const std::string command =
            std::string("sox -V1 -D -n -b 16 ") + format + " '" + path + "' " + effects + " 2>/dev/null";
        EXPECT_EQ(system(command.c_str()), 0);
        return path;
    }
    static std::string Read(const char* section, const char* key)
    {
        char text[kSettingTextSize];
        ReadSettingString(kSettingsCurrentUser, section, key, "<none>", text);
        return text;
    }
    static void Write(const char* section, const char* key, const char* value)
    {
        WriteSettingString(kSettingsCurrentUser, section, key, value);
    }
    // A join's stored crossfade, marked as set up.
    static void Join(const char* section, const char* outStart, const char* outMs, const char* inMs)
    {
        Write(section, "FadeOutStart", outStart);
        Write(section, "FadeOutTimeMS", outMs);
        Write(section, "FadeInStart", "0:00:00.000");
        Write(section, "FadeInTimeMS", inMs);
        Write(section, "GapTimeMS", "0");
        // The set-up mark lives apart from the fade values, in UsageStats under the join's section
        // name. It is this mark, not the presence of fade values, that the tests set or delete to
        // decide whether a join counts as set up.
        Write("UsageStats", section, "1");
    }
    // Runs the dialog with the script inside its loop; out gets the result.
    bool Run(std::function<void(CrossfadeToClipDialog&)> script, LCutListAudio* out = nullptr)
    {
        // The script is queued before the dialog is started, because the call at the end of Run
        // returns only after the dialog has closed. Each script therefore has to end the dialog
        // itself, by OK, Cancel or one of the buttons that leave for a pick.
        rawdialogs::Respond<CrossfadeToClipDialog>([script](CrossfadeToClipDialog& d) { script(d); });
        LCutListAudio scratch;
        CrossfadeToClipServices services;
        services.player = player.get();
        // Stands in for the program's file loader. Zero means the clip was rendered into the cut
        // list; the 2 below is an ordinary load failure, the route a text file named .wav takes in
        // the refusal test.
        services.loadFile = [](LTaskContext* task, const char* path, LCutListAudio* to, LWindow*) {
            // WAV files as the tests make them; anything else fails to load.
            LSoundSource source;
            OpenWaveFile(source, path);
            if (!source.Get() || source->GetStatus() != 0)
                return 2;
            return RenderStreamToNewCache(task, source.Get(), to);
        };
        // The result is true for an accepted OK and false for a cancel or for leaving to pick,
        // hence the many EXPECT_FALSE(Run(...)) calls. Without an out argument the joined sound
        // goes to a scratch list and is dropped.
        return RunCrossfadeToClipDialog(nullptr, services, document.get(), "doc.wav", out ? out : &scratch);
    }
    // Selects the entry and then sends the change command by hand, so the dialog's handler runs as
    // it would after a user's choice. Position() works the same way.
    static void Source(CrossfadeToClipDialog& d, int32_t source)
    {
        LPullDownList::SetSelectedIndex(d.view.get(), kClipSourceId, source);
        d.OnCommand(kClipSourceChanged, 0);
    }
    static void Position(CrossfadeToClipDialog& d, int32_t position)
    {
        LPullDownList::SetSelectedIndex(d.view.get(), kClipPositionId, position);
        d.OnCommand(kClipPositionChanged, 0);
    }
    // For text fields the command number is the control's own id, so the dialog hears of the edit
    // and can update its buttons.
    static void Text(CrossfadeToClipDialog& d, int32_t id, const std::string& text)
    {
        LTextField::SetText(&d, id, text.c_str());
        d.OnCommand(id, 0);
    }
    static std::string Field(CrossfadeToClipDialog& d, int32_t id)
    {
        std::string text;
        LTextField::GetTextLong(&d, id, &text);
        return text;
    }
    // A control that cannot be found counts as disabled, and in Shown() as hidden, so a wrong id
    // fails an expectation of true instead of crashing.
    static bool Enabled(CrossfadeToClipDialog& d, int32_t id)
    {
        platform::View* v = LControl::Find(d.view.get(), id);
        return v && v->IsEnabled();
    }
    static bool Shown(CrossfadeToClipDialog& d, int32_t id)
    {
        platform::View* v = LControl::Find(d.view.get(), id);
        return v && !v->IsHidden();
    }
    // Reads count frames starting at frame from. The buffer is sized in samples, frames times
    // channels, and starts zeroed, so anything Read does not fill stays 0 and shows up as a
    // difference against a real sound.
    static std::vector<float> Frames(const LCutListAudio& sound, LSoundTime from, LSoundTime count)
    {
        LSoundSource source;
        CreateCutListSource(source, sound);
        source->Seek(from);
        std::vector<float> out(size_t(count) * sound.GetChannels());
        source->Read(out.data(), count);
        return out;
    }

    // Declared first, so it is destroyed after the player and the document.
    std::vector<platform::audio::Device> devices;
    std::unique_ptr<LSoundPlayer> player;
    LCutListAudio docSound;
    std::unique_ptr<KREditDocument> document;
    std::string clipPath;
    // Alerts in the order they appeared, each as "message|informative text".
    std::vector<std::string> alerts;
};

// The End needs CFClpEnd, the Beginning needs CFClpStart, and the cursor needs both CFClpCurSt and
// CFClpCurEn. OK must refuse while a needed join is not set up, keep the dialog open and point at
// the button that sets up the first one missing.
TEST_F(CrossfadeToClipTest, OkWaitsUntilTheJoinsOfThePositionWereSetUp)
{
    struct Case
    {
        int32_t position;
        // Join sections marked as set up before the run; the other joins are left without a mark.
        std::vector<const char*> setUp;
        int32_t tipAt;
    };
    // The second row marks the three joins the End does not use and is still refused, so marks of
    // other positions must not count. The last three rows fix the order at the cursor: the start
    // join is asked for first, and the end join only once the start join is set up.
    const Case cases[] = {
        {kClipAtEnd, {}, kClipStartJoinId},
        {kClipAtEnd, {"CFClpStart", "CFClpCurSt", "CFClpCurEn"}, kClipStartJoinId},
        {kClipAtBeginning, {}, kClipEndJoinId},
        {kClipAtBeginning, {"CFClpEnd"}, kClipEndJoinId},
        {kClipAtCursor, {}, kClipStartJoinId},
        {kClipAtCursor, {"CFClpCurEn"}, kClipStartJoinId},
        {kClipAtCursor, {"CFClpCurSt"}, kClipEndJoinId},
    };
    for (const Case& c : cases) {
        // Settings outlive a run of the dialog, so marks from the previous case are removed before
        // this case's own are written.
        for (const char* join : {"CFClpEnd", "CFClpStart", "CFClpCurSt", "CFClpCurEn"})
            DeleteSetting("UsageStats", join);
        for (const char* join : c.setUp)
            Write("UsageStats", join, "1");
        int32_t tipAt = 0;
        std::string tip;
        bool tipShown = false, stayed = false;
        EXPECT_FALSE(Run([&](CrossfadeToClipDialog& d) {
            // A path must be filled in, as OK is disabled while the clip is unspecified and the
            // press would not reach the set-up check.
            Text(d, kClipPathId, clipPath);
            Position(d, c.position);
            rawdialogs::Press(d, kCmdOK);
            stayed = d.IsShown();
            // The tip is copied while the dialog is open; after Run returns, the dialog must not
            // be touched.
            tipAt = d.tipControl;
            tip = d.tipText;
            // Two things are checked: the bubble window is up, and it is attached to the very
            // button the case expects. Comparing the stored id alone would not show that the user
            // sees the bubble there.
            LCocoaTooltipImpl* window = GetTipWindow(&d.bubbleTip);
            tipShown = window && window->isShown() &&
                       d.bubbleTip.control.get() == LControl::Find(d.view.get(), c.tipAt);
            rawdialogs::Press(d, kCmdCancel);
        })) << c.position;
        EXPECT_TRUE(stayed);
        EXPECT_EQ(tipAt, c.tipAt) << c.position << " with " << c.setUp.size();
        EXPECT_EQ(tip, "Please initialize Crossfade settings");
        EXPECT_TRUE(tipShown) << "the bubble points at the Open Settings button";
        EXPECT_EQ(Read("CrossFadeToClip", "Position"), "<none>") << "nothing stored on a refusal";
    }
}

// Seeded lengths are capped at 1000 ms and at the sound they lie in. Fading out the 3 s file gives
// 1000 ms from 3 s - 1 s = 2 s; fading in the 0.6 s clip gives 600 ms from 0.
TEST_F(CrossfadeToClipTest, FirstOpenSettingsSeedsTheJoinAndOnlyAnAcceptedEditorMarksItSetUp)
{
    // A 600 ms clip at the End of a 3 s file.
    const std::string shortClip = Sox("short.wav", "synth 0.6 sine 660 vol 0.5");
    struct Case
    {
        bool accept;
        // What the set-up mark must read after the editor closes: still absent after a cancel, "1"
        // after OK.
        const char* counter;
    };
    // The cancelled pass comes first and the accepted one last, so the mark is left at "1" for the
    // final part of the test.
    for (const Case& c : {Case{false, "<none>"}, Case{true, "1"}}) {
        DeleteSetting("UsageStats", "CFClpEnd");
        // Removes the values seeded by the previous pass; otherwise the second pass would succeed
        // on leftovers without any seeding.
        for (const char* key : {"FadeOutStart", "FadeOutTimeMS", "FadeInStart", "FadeInTimeMS"})
            DeleteSetting("CFClpEnd", key);
        std::string editorSection;
        int64_t editorFadeInMs = -1;
        EXPECT_FALSE(Run([&](CrossfadeToClipDialog& d) {
            Text(d, kClipPathId, shortClip);
            // Queued before the button is pressed, because the press does not return until the
            // editor it opens has closed. Capturing locals by reference works for the same reason.
            crossfadetest::Respond([&](CrossfadeDialog& e) {
                auto& editor = static_cast<CrossfadeEditorDialog&>(e);
                editorFadeInMs = editor.FadeInSoundMs();
                // Read from inside the editor, which proves that the seeds are stored before it
                // opens and not when it is accepted.
                editorSection = Read("CFClpEnd", "FadeInTimeMS");
                if (c.accept)
                    editor.OnStandardCommand(kCmdOK, 0);
                else
                    editor.EndDialog(kCmdCancel);
            });
            rawdialogs::Press(d, kClipStartJoinId);
            rawdialogs::Press(d, kCmdCancel);
        }));
        EXPECT_EQ(editorFadeInMs, 600) << "the editor got the clip as the fade-in sound";
        EXPECT_EQ(editorSection, "600");
        // These hold in both passes: a cancelled editor leaves the seeded values stored and
        // withholds only the set-up mark.
        EXPECT_EQ(Read("CFClpEnd", "FadeOutStart"), "0:00:02.000");
        EXPECT_EQ(Read("CFClpEnd", "FadeOutTimeMS"), "1000");
        EXPECT_EQ(Read("CFClpEnd", "FadeInStart"), "0:00:00.000");
        EXPECT_EQ(Read("UsageStats", "CFClpEnd"), c.counter);
    }
    // Set up once: a later Open Settings keeps what the user chose.
    Write("CFClpEnd", "FadeInTimeMS", "250");
    // CFClpEnd is still marked from the accepted pass, so the 250 ms must survive. Seeding again
    // would put back 600.
    EXPECT_FALSE(Run([&](CrossfadeToClipDialog& d) {
        Text(d, kClipPathId, shortClip);
        crossfadetest::Respond([](CrossfadeDialog& e) { e.EndDialog(kCmdCancel); });
        rawdialogs::Press(d, kClipStartJoinId);
        rawdialogs::Press(d, kCmdCancel);
    }));
    EXPECT_EQ(Read("CFClpEnd", "FadeInTimeMS"), "250");
}

TEST_F(CrossfadeToClipTest, ClipsThatCannotBeTakenAreRefusedWithTheirTips)
{
    // This file exists but holds text, so it passes the existence check and fails in the loader,
    // which separates its tip from the missing file's.
    const std::string notAudio = folder_ + "/notes.wav";
    ASSERT_EQ(system(("echo 'not a sound' > '" + notAudio + "'").c_str()), 0);
    struct Case
    {
        const char* what;
        int32_t source;
        int32_t position;
        std::string path, start, end, cursor;
        int32_t button;
        int32_t tipAt;
        std::string tip;
    };
    const std::string missing = folder_ + "/gone.wav";
    // The cursor rows sit exactly on the limits of the 3 s file: 0.5 s from the start and 2.5 s,
    // which is 0.5 s from the end. Both are refused, so the limits themselves belong to the
    // refused range.
    const Case cases[] = {
        {"end equal to start", kClipFromSelection, kClipAtEnd, "", "0:00:01.000", "0:00:01.000", "",
         kClipStartJoinId, kClipEndId, "End is less than or equal to Start. No clip is selected"},
        {"end before start", kClipFromSelection, kClipAtBeginning, "", "0:00:02.000", "0:00:01.000", "",
         kClipEndJoinId, kClipEndId, "End is less than or equal to Start. No clip is selected"},
        {"cursor at half a second", kClipFromFile, kClipAtCursor, clipPath, "", "", "0:00:00.500",
         kClipStartJoinId, kClipPositionId,
         "Cursor position is almost zero. Please change the insert position to 'Beginning'"},
        {"cursor half a second before the end", kClipFromFile, kClipAtCursor, clipPath, "", "", "0:00:02.500",
         kClipEndJoinId, kClipPositionId,
         "Cursor position is almost at the end. Please change the insert position to 'End'"},
        {"missing file", kClipFromFile, kClipAtEnd, missing, "", "", "", kClipStartJoinId, kClipPathId,
         "Input file " + missing + " doesn't exist. Please select another file."},
        {"file that is no sound", kClipFromFile, kClipAtEnd, notAudio, "", "", "", kClipStartJoinId,
         kClipPathId, "Cannot load file " + notAudio + ". Please select another file."},
    };
    for (const Case& c : cases) {
        int32_t tipAt = 0;
        std::string tip;
        // The queued responder keeps its own copy of the script and may drop it only after this
        // pass has ended, so the flag is shared and not captured by reference.
        auto opened = std::make_shared<bool>(false);
        EXPECT_FALSE(Run([&](CrossfadeToClipDialog& d) {
            Source(d, c.source);
            Position(d, c.position);
            if (!c.path.empty())
                Text(d, kClipPathId, c.path);
            if (!c.start.empty()) {
                Text(d, kClipStartId, c.start);
                Text(d, kClipEndId, c.end);
            }
            if (!c.cursor.empty())
                Text(d, kClipCursorId, c.cursor);
            {
                // An editor that should not have opened is recorded and closed again.
                crossfadetest::MayRespond unwanted([opened](CrossfadeDialog& e) {
                    *opened = true;
                    e.EndDialog(kCmdCancel);
                });
                rawdialogs::Press(d, c.button);
            }
            tipAt = d.tipControl;
            tip = d.tipText;
            rawdialogs::Press(d, kCmdCancel);
        })) << c.what;
        // The join is seeded right before the editor opens: a refusal comes first.
        const char* join = CrossfadeToClipJoinSection(c.position, c.button == kClipEndJoinId);
        EXPECT_EQ(Read(join, "FadeOutTimeMS"), "<none>") << c.what;
        EXPECT_FALSE(*opened) << c.what;
        EXPECT_EQ(tipAt, c.tipAt) << c.what;
        EXPECT_EQ(tip, c.tip) << c.what;
    }
    // Just past half a second the start-of-clip join opens, seeded over what
    // lies before the cursor: 22094 frames, which is 500 whole milliseconds.
    EXPECT_FALSE(Run([&](CrossfadeToClipDialog& d) {
        Position(d, kClipAtCursor);
        Text(d, kClipPathId, clipPath);
        Text(d, kClipCursorId, "0:00:00.501");
        crossfadetest::Respond([](CrossfadeDialog& e) { e.EndDialog(kCmdCancel); });
        rawdialogs::Press(d, kClipStartJoinId);
        rawdialogs::Press(d, kCmdCancel);
    }));
    // 0.501 s x 44100 is 22094 frames, and 22094 x 1000 / 44100 rounds down to 500 ms. That is
    // below the 1000 ms cap, so the fade-out takes all of it and starts at 500 - 500 = 0.
    EXPECT_EQ(Read("CFClpCurSt", "FadeOutStart"), "0:00:00.000");
    EXPECT_EQ(Read("CFClpCurSt", "FadeOutTimeMS"), "500");
    // The fade-in lies in the clip, so the short stretch before the cursor does not limit it and
    // it gets the full 1000 ms.
    EXPECT_EQ(Read("CFClpCurSt", "FadeInTimeMS"), "1000");
}

// The change handler itself puts the list back to File, so the index is read straight after the
// selection, with no further step between. The starting values of -1 and 0 match neither expected
// result, so a script that never ran fails the test.
TEST_F(CrossfadeToClipTest, AnEmptyClipboardSendsTheSourceBackToFile)
{
    int32_t source = -1, tipAt = 0;
    std::string tip;
    EXPECT_FALSE(Run([&](CrossfadeToClipDialog& d) {
        Source(d, kClipFromClipboard);
        source = LPullDownList::GetSelectedIndex(d.view.get(), kClipSourceId);
        tipAt = d.tipControl;
        tip = d.tipText;
        rawdialogs::Press(d, kCmdCancel);
    }));
    EXPECT_EQ(source, kClipFromFile);
    EXPECT_EQ(tipAt, kClipSourceId);
    EXPECT_EQ(tip, "Clipboard is currently empty.");
}

TEST_F(CrossfadeToClipTest, ControlsFollowTheSourceAndThePosition)
{
    struct Case
    {
        int32_t source;
        // Whether the fields of the chosen source have text: the path for a file, the start and
        // end times for a selection.
        bool filled;
        int32_t position;
        bool pathShown, timesShown, ok, cursor, startJoin, endJoin;
    };
    // OK needs a filled clip whatever the position. The join buttons and the cursor field need the
    // clip and the matching position: the start join for the End, the end join for the Beginning,
    // both joins and the cursor field at the cursor. The fifth row has the cursor position but no
    // clip, and all of them stay off.
    const Case cases[] = {
        {kClipFromFile, false, kClipAtEnd, true, false, false, false, false, false},
        {kClipFromFile, true, kClipAtEnd, true, false, true, false, true, false},
        {kClipFromFile, true, kClipAtBeginning, true, false, true, false, false, true},
        {kClipFromFile, true, kClipAtCursor, true, false, true, true, true, true},
        {kClipFromSelection, false, kClipAtCursor, false, true, false, false, false, false},
        {kClipFromSelection, true, kClipAtEnd, false, true, true, false, true, false},
    };
    for (const Case& c : cases) {
        Case got{};
        EXPECT_FALSE(Run([&](CrossfadeToClipDialog& d) {
            Source(d, c.source);
            Position(d, c.position);
            // With the selection as source the path is kept empty even in the filled case, so OK
            // being enabled there shows that the times alone are enough.
            Text(d, kClipPathId, c.filled && c.source == kClipFromFile ? clipPath : "");
            Text(d, kClipStartId, c.filled ? "0:00:00.000" : "");
            Text(d, kClipEndId, c.filled ? "0:00:01.000" : "");
            // Controls that belong together are read as one value, which is true only when the
            // whole group is shown.
            got.pathShown = Shown(d, kClipPathId) && Shown(d, kClipBrowseId);
            got.timesShown = Shown(d, kClipStartId) && Shown(d, kClipEndId) && Shown(d, kClipSelectId);
            got.ok = Enabled(d, kCmdOK);
            got.cursor = Enabled(d, kClipCursorId) && Enabled(d, kClipCursorSelectId);
            got.startJoin = Enabled(d, kClipStartJoinId);
            got.endJoin = Enabled(d, kClipEndJoinId);
            rawdialogs::Press(d, kCmdCancel);
        }));
        const std::string what =
            std::to_string(c.source) + "/" + std::to_string(c.filled) + "/" + std::to_string(c.position);
        EXPECT_EQ(got.pathShown, c.pathShown) << what;
        EXPECT_EQ(got.timesShown, c.timesShown) << what;
        EXPECT_EQ(got.ok, c.ok) << what;
        EXPECT_EQ(got.cursor, c.cursor) << what;
        EXPECT_EQ(got.startJoin, c.startJoin) << what;
        EXPECT_EQ(got.endJoin, c.endJoin) << what;
    }
}

// Three linked runs: leave to select a clip, come back and leave to place the cursor, come back
// and cancel. Each run depends on the settings and the document state left by the one before, so
// their order matters.
TEST_F(CrossfadeToClipTest, LeavingForAPickSavesTheFieldsAndTheNextRunRestoresThemOnce)
{
    // Leave to select a clip: the position and the (clamped) cursor are kept.
    EXPECT_FALSE(Run([&](CrossfadeToClipDialog& d) {
        Text(d, kClipPathId, clipPath);
        Source(d, kClipFromSelection);
        Text(d, kClipStartId, "0:00:00.000");
        Text(d, kClipEndId, "0:00:01.000");
        Position(d, kClipAtCursor);
        Text(d, kClipCursorId, "0:00:09.000");
        LButton::SetState(d.view.get(), kClipNormalizeId, 1);
        // This press closes the dialog by itself, so the script needs no Cancel, and Run returns
        // false as for a cancel.
        rawdialogs::Press(d, kClipSelectId);
    }));
    // TempCancel tells the next run what the user left for: "1" to select a clip, "2" to place the
    // cursor, and "0" once nothing is pending. The fields wait in the Temp section meanwhile.
    EXPECT_EQ(Read("CrossFadeToClip", "TempCancel"), "1");
    EXPECT_EQ(Read("Temp", "Position"), "2");
    EXPECT_EQ(Read("Temp", "Cursor"), "0:00:03.000") << "beyond the end: the file's length";
    EXPECT_EQ(Read("Temp", "FilePath"), clipPath);
    EXPECT_EQ(Read("Temp", "Normalize"), "1");
    EXPECT_EQ(Read("Temp", "Bookmark"), "0");

    // The user selected 0.25 s to 1.5 s in the main window.
    document->selectionStart = 11025;
    document->selectionEnd = 66150;
    std::string shown[5];
    int32_t source = -1, position = -1;
    int normalize = -1;
    EXPECT_FALSE(Run([&](CrossfadeToClipDialog& d) {
        // The script sets neither list before reading them, so what it finds was restored when the
        // dialog opened.
        source = LPullDownList::GetSelectedIndex(d.view.get(), kClipSourceId);
        position = LPullDownList::GetSelectedIndex(d.view.get(), kClipPositionId);
        int i = 0;
        for (int32_t id : {kClipStartId, kClipEndId, kClipCursorId, kClipPathId})
            shown[i++] = Field(d, id);
        normalize = LButton::GetState(d.view.get(), kClipNormalizeId);
        // Leave again, now to place the cursor: source and clip times are kept.
        Text(d, kClipEndId, "0:00:07.000");
        rawdialogs::Press(d, kClipCursorSelectId);
    }));
    EXPECT_EQ(source, kClipFromSelection);
    EXPECT_EQ(position, kClipAtCursor);
    EXPECT_EQ(shown[0], "0:00:00.250");
    EXPECT_EQ(shown[1], "0:00:01.500");
    EXPECT_EQ(shown[2], "0:00:03.000");
    EXPECT_EQ(shown[3], clipPath);
    EXPECT_EQ(normalize, 1);
    EXPECT_EQ(Read("CrossFadeToClip", "TempCancel"), "2");
    EXPECT_EQ(Read("Temp", "ClipType"), "1");
    EXPECT_EQ(Read("Temp", "StartSel"), "0:00:00.250");
    // The 7 s typed as the end lies beyond the 3 s file and is stored as the file's length, as the
    // 9 s cursor was in the first run.
    EXPECT_EQ(Read("Temp", "EndSel"), "0:00:03.000");

    // The cursor was placed at 2 s; the next run comes back at the cursor.
    document->cursor = 88200;
    // 88200 / 44100 is 2 s. This time the cursor is taken from the document and the clip times
    // from Temp, the reverse of the run before.
    EXPECT_FALSE(Run([&](CrossfadeToClipDialog& d) {
        source = LPullDownList::GetSelectedIndex(d.view.get(), kClipSourceId);
        position = LPullDownList::GetSelectedIndex(d.view.get(), kClipPositionId);
        shown[0] = Field(d, kClipStartId);
        shown[1] = Field(d, kClipEndId);
        shown[2] = Field(d, kClipCursorId);
        rawdialogs::Press(d, kCmdCancel);
    }));
    EXPECT_EQ(source, kClipFromSelection);
    EXPECT_EQ(position, kClipAtCursor);
    EXPECT_EQ(shown[0], "0:00:00.250");
    EXPECT_EQ(shown[1], "0:00:03.000");
    EXPECT_EQ(shown[2], "0:00:02.000");
    EXPECT_EQ(Read("CrossFadeToClip", "TempCancel"), "0");
    // Restoring clears the saved fields, and TempCancel is back at "0" although this run was
    // cancelled, so the pick cannot be restored a second time.
    EXPECT_EQ(Read("Temp", "StartSel"), "<none>") << "restored once";

    // A plain run starts from the stored choices, not from the pick.
    WriteCrossfadeToClipType(kClipFromFile, false);
    // Nothing is pending now, so the File type stored just above decides the source, even though
    // the last run showed the selection.
    EXPECT_FALSE(Run([&](CrossfadeToClipDialog& d) {
        source = LPullDownList::GetSelectedIndex(d.view.get(), kClipSourceId);
        rawdialogs::Press(d, kCmdCancel);
    }));
    EXPECT_EQ(source, kClipFromFile);
}

TEST_F(CrossfadeToClipTest, TheClipFileIsReloadedForAnyOtherPathIncludingAnotherLetterCase)
{
    // Two different files whose names differ only in case.
    const std::string upper = Sox("CLIP.wav", "synth 1 sine 220 vol 0.5");
    float gainAfterSame = 0, gainAfterOther = 0;
    LSoundTime lengthAfterOther = 0;
    EXPECT_FALSE(Run([&](CrossfadeToClipDialog& d) {
        Text(d, kClipPathId, clipPath);
        EXPECT_TRUE(d.LoadClipAndPair(false));
        // The change exists only in the list in memory. A gain still at 0.5 means the clip was
        // reused; a fresh load from the file brings it back to 1.
        d.fileClip.ScaleGain(0.5f); // marks the loaded clip
        EXPECT_TRUE(d.LoadClipAndPair(false));
        // Calling front() on an empty list is undefined. When nothing was loaded the gain stays 0
        // and the expectations below fail cleanly.
        if (d.fileClip.SegmentCount() > 0)
            gainAfterSame = d.fileClip.GetSegments().front().gain;
        Text(d, kClipPathId, upper);
        EXPECT_TRUE(d.LoadClipAndPair(false));
        if (d.fileClip.SegmentCount() > 0)
            gainAfterOther = d.fileClip.GetSegments().front().gain;
        lengthAfterOther = d.fileClip.GetLength();
        rawdialogs::Press(d, kCmdCancel);
    }));
    EXPECT_FLOAT_EQ(gainAfterSame, 0.5f) << "the same path reuses the loaded clip";
    EXPECT_FLOAT_EQ(gainAfterOther, 1.0f);
    EXPECT_EQ(lengthAfterOther, 44100) << "CLIP.wav is its own file";
}

TEST_F(CrossfadeToClipTest, OkWithAMissingFileShowsTheInvalidFileBox)
{
    // The join is marked as set up so that OK gets past that check and reaches the file. Here the
    // refusal is an alert box, while an Open Settings button shows the same text as a tip.
    Join("CFClpEnd", "0:00:02.000", "1000", "1000");
    const std::string missing = folder_ + "/gone.wav";
    bool stayed = false;
    EXPECT_FALSE(Run([&](CrossfadeToClipDialog& d) {
        Text(d, kClipPathId, missing);
        rawdialogs::Press(d, kCmdOK);
        stayed = d.IsShown();
        rawdialogs::Press(d, kCmdCancel);
    }));
    EXPECT_TRUE(stayed);
    // Fatal on purpose, because alerts[0] must not be read when no alert came.
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts[0],
              "Invalid File|Input file " + missing + " doesn't exist. Please select another file.");
}

// A join overlaps its two sounds, so the result is the sum of the lengths less the fades. End: 3 +
// 2 - 1 = 4 s, or 176400 frames. Beginning: 2 + 3 - 0.5 = 4.5 s, or 198450. Cursor, with two
// joins: 3 + 2 - 0.5 - 0.5 = 4 s.
TEST_F(CrossfadeToClipTest, OkJoinsTheClipAtEachPositionWithTheStoredCrossfades)
{
    // 3 s of 440 Hz and a 2 s clip of 660 Hz; each join fades for 1 s or 0.5 s.
    Join("CFClpEnd", "0:00:02.000", "1000", "1000");
    Join("CFClpStart", "0:00:01.500", "500", "500");
    // At the cursor the clip is split into two halves of 1 s. Fade-out times count from the start
    // of the piece that ends: 1 s into the file's 1.5 s head here, and 0.5 s into the clip's
    // second half for the next join.
    Join("CFClpCurSt", "0:00:01.000", "500", "500");
    Join("CFClpCurEn", "0:00:00.500", "500", "500");
    // The clip rendered apart from the dialog, as the reference its samples are compared with.
    LCutListAudio clip;
    {
        LSoundSource s;
        OpenWaveFile(s, clipPath.c_str());
        ASSERT_EQ(RenderStreamToNewCache(nullptr, s.Get(), &clip), 0);
    }
    struct Case
    {
        int32_t source;
        int32_t position;
        // Length of the result in frames. The bookmarks that follow mark where the clip begins and
        // ends in it, its faded parts included.
        LSoundTime length;
        const char* bookmarkStart;
        const char* bookmarkEnd;
        const char* name;
        // Stretches the result must hold unchanged: (at, sound, from, count).
        std::vector<std::tuple<LSoundTime, const LCutListAudio*, LSoundTime, LSoundTime>> same;
    };
    // The listed stretches leave out the mixed parts. At the cursor, for example, the second mix
    // runs from 2.5 s to 3 s; the file then goes on from 1.5 + 0.5 = 2 s, so frame 132300 of the
    // result must equal frame 88200 of the document.
    const Case cases[] = {
        // head of the file to 2 s, 1 s mixed, the clip's last second.
        {kClipFromFile,
         kClipAtEnd,
         176400,
         "0:00:02.000",
         "0:00:04.000",
         "clip.wav",
         {{0, &docSound, 0, 88200}, {132300, &clip, 44100, 44100}}},
        // the clip to 1.5 s, 0.5 s mixed, the file from 0.5 s on.
        {kClipFromFile,
         kClipAtBeginning,
         198450,
         "0:00:00.000",
         "0:00:02.000",
         "clip.wav",
         {{0, &clip, 0, 66150}, {88200, &docSound, 22050, 110250}}},
        // file to 1 s, mix, the first half's rest; the second half to 0.5 s,
        // mix, the file after the cursor (1.5 s) from 0.5 s on.
        {kClipFromFile,
         kClipAtCursor,
         176400,
         "0:00:01.000",
         "0:00:03.000",
         "clip.wav",
         {{0, &docSound, 0, 44100},
          {66150, &clip, 22050, 22050},
          {88200, &clip, 44100, 22050},
          {132300, &docSound, 88200, 44100}}},
        // the file's own 0.5 s to 1.5 s as the clip at the end: 3 s + 1 s - 1 s.
        {kClipFromSelection,
         kClipAtEnd,
         132300,
         "0:00:02.000",
         "0:00:03.000",
         "doc.wav (0:00:00.500 to 0:00:01.500)",
         {{0, &docSound, 0, 88200}}},
    };
    for (const Case& c : cases) {
        // 66150 frames is 1.5 s, the same place as the cursor text typed below. It is set again
        // for each case because the document is shared by all of them.
        document->cursor = 66150;
        LCutListAudio out;
        EXPECT_TRUE(Run(
            [&](CrossfadeToClipDialog& d) {
                // All fields are filled whatever the case, so the result also shows that the
                // dialog uses those of the chosen source and position and ignores the rest.
                Source(d, c.source);
                Position(d, c.position);
                Text(d, kClipPathId, clipPath);
                Text(d, kClipStartId, "0:00:00.500");
                Text(d, kClipEndId, "0:00:01.500");
                Text(d, kClipCursorId, "0:00:01.500");
                rawdialogs::Press(d, kCmdOK);
                // If OK was refused, the dialog is closed here so that Run can return; its false
                // result then fails the expectation.
                if (d.IsShown())
                    rawdialogs::Press(d, kCmdCancel);
            },
            &out))
            << c.position;
        const std::string what = std::to_string(c.source) + "/" + std::to_string(c.position);
        EXPECT_EQ(out.GetLength(), c.length) << what;
        EXPECT_EQ(out.GetRate(), 44100);
        EXPECT_EQ(Read("CrossFadeToClip", "BookmarkStart"), c.bookmarkStart) << what;
        EXPECT_EQ(Read("CrossFadeToClip", "BookmarkEnd"), c.bookmarkEnd) << what;
        EXPECT_EQ(Read("Settings", "PastedClipName"), c.name) << what;
        EXPECT_EQ(Read("CrossFadeToClip", "Position"), std::to_string(c.position));
        EXPECT_EQ(Read("CrossFadeToClip", "ClipType"), std::to_string(c.source));
        for (const auto& [at, sound, from, count] : c.same) {
            const std::vector<float> got = Frames(out, at, count);
            const std::vector<float> want = Frames(*sound, from, count);
            // Samples are compared for exact equality: outside the fades the sound must pass
            // through with no change of gain or offset. Counting the differences gives one failure
            // per stretch instead of one per sample.
            size_t differ = 0;
            for (size_t i = 0; i < got.size(); ++i)
                differ += got[i] != want[i];
            EXPECT_EQ(differ, 0u) << what << " at " << at;
        }
        // Joining a selection also sets the document's selection to the typed clip times: 0.5 s is
        // frame 22050 and 1.5 s is frame 66150.
        if (c.source == kClipFromSelection) {
            EXPECT_EQ(document->selectionStart, 22050);
            EXPECT_EQ(document->selectionEnd, 66150);
        }
    }
    // The last case took its clip from the selection, yet the path in the field is still the one
    // stored for later runs.
    EXPECT_EQ(Read("CrossFadeToClip", "FilePath"), clipPath);
}

} // namespace
