// Crossfade Loop headless over sox-made sounds in real caches: the first-use
// fade values, the pieces cut from a crossfade and joined into the loop, and
// the dialog's OK with the real crossfade editor answered inside its loop.

#include "editor/commands/fades/crossfade_loop.h"

#include "core/settings/settings_store.h"
#include "editor/commands/fades/crossfade/crossfade_editor.h"
#include "tests/editor/commands/fades/crossfade_dialog_helper.h"
#include "tests/editor/commands/sox_sound_fixture.h"
#include "tests/editor/files/raw_dialog_test_helper.h"
#include "tests/playback/devices/null_speakers_helper.h"
#include "tests/toolkit/window/toolkit_window_helper.h"
#include "toolkit/controls/number_input.h"
#include "toolkit/window/base/command_routing.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// Reads a whole sound back as interleaved floats, which lets the tests compare pieces and loops
// sample by sample instead of by length. The buffer is sized in frames times channels while Read
// is given frames, and an empty sound skips the read and yields an empty vector. Expected loops
// are assembled from slices of the source read in this same way.
std::vector<float> Samples(const LCutListAudio& sound)
{
    std::vector<float> out(size_t(sound.GetLength()) * sound.GetChannels());
    LSoundSource source;
    CreateCutListSource(source, sound);
    if (!out.empty())
        source->Read(out.data(), sound.GetLength());
    return out;
}

// Half-open range, so neighbouring slices join without a shared or lost sample. Positions are
// frames and index the vector directly because the source is mono; they must lie in order within
// it.
std::vector<float> Slice(const std::vector<float>& x, LSoundTime from, LSoundTime to)
{
    return std::vector<float>(x.begin() + from, x.begin() + to);
}

// The fallback text sets a key that was never written apart from one stored empty.
std::string Loop(const char* key)
{
    char text[kSettingTextSize];
    ReadSettingString(kSettingsCurrentUser, kCrossfadeLoopSection, key, "<none>", text);
    return text;
}

class CrossfadeLoopTest : public ToolkitUiWithSettings
{
protected:
    // The cache folder is set before the sound is made, since the sound is kept in it. Three
    // seconds at 8000 Hz give the 24000 frames that the tests count on.
    void SetUp() override
    {
        ToolkitUiWithSettings::SetUp();
        speakers = std::make_unique<NullSpeakers>();
        player = std::make_unique<LSoundPlayer>();
        SetCacheFolder((folder_ + "/soundcache").c_str());
        // A tone whose amplitude rises, so no two stretches read the same.
        soxsound::Make(folder_, "-r 8000 -c 1", "synth 3 sine 440 fade t 3 vol 0.8", &source, "loop");
    }
    // Undoes the setup in reverse: the sound lets go of its cache before the folder is reset, and
    // the player goes before the speakers it was created after.
    void TearDown() override
    {
        source.Clear();
        SetCacheFolder("");
        player.reset();
        speakers.reset();
        ToolkitUiWithSettings::TearDown();
    }

    std::unique_ptr<NullSpeakers> speakers;
    std::unique_ptr<LSoundPlayer> player;
    LCutListAudio source;
};

TEST_F(CrossfadeLoopTest, FirstUseFadesOutTheLastSecondAndFadesInOverTheStartPiece)
{
    // Worked through at 44100 Hz: 35280 frames are 800 ms, less than a second, so the fade-out
    // covers everything from 0. 3318525 frames are 75.25 s, so the last second starts at 74.25 s.
    // A start piece of 13230 frames is 300 ms and sets the fade-in, while 88200 frames would be
    // 2000 ms and are limited to 1000.
    struct Case
    {
        LSoundTime frames; // at 44100 Hz
        LSoundTime startPiece;
        const char *fadeOutStart, *fadeOutMs, *fadeInMs;
    } cases[] = {
        {35280, 0, "0:00:00.000", "800", "0"},             // 800 ms
        {3318525, 0, "0:01:14.250", "1000", "0"},          // 75,250 ms
        {3318525, 13230, "0:01:14.250", "1000", "300"},    // a 300 ms start piece
        {3318525, 88200, "0:01:14.250", "1000", "1000"},   // held to a second
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.frames);
        // Fresh sounds for each case. Without a start piece the second sound stays at length 0,
        // which gives a fade-in of 0.
        LCutListAudio sound, start;
        sound.SetFormat(44100, 1);
        sound.InsertSilence(0, c.frames);
        start.SetFormat(44100, 1);
        if (c.startPiece)
            start.InsertSilence(0, c.startPiece);
        WriteCrossfadeLoopDefaults(sound, start);
        EXPECT_EQ(Loop("FadeOutStart"), c.fadeOutStart);
        EXPECT_EQ(Loop("FadeOutTimeMS"), c.fadeOutMs);
        EXPECT_EQ(Loop("FadeInStart"), "0:00:00.000");
        EXPECT_EQ(Loop("FadeInTimeMS"), c.fadeInMs);
    }
}

TEST_F(CrossfadeLoopTest, TheLoopIsTheStartThenCountLessOneBodiesThenTheEnd)
{
    // As a crossfade of a 2000-frame source into itself whose fade-out starts at 700.
    const LSoundTime total = source.GetLength(), fadeOut = 700, length = 2000;
    // The slices below rely on this length, so the test stops here if it differs.
    ASSERT_EQ(total, 24000);
    const std::vector<float> all = Samples(source);
    CrossfadeLoopPieces pieces;
    ASSERT_TRUE(CutCrossfadeLoopPieces(source, fadeOut, length, &pieces));
    EXPECT_EQ(Samples(pieces.start), Slice(all, 0, 700));
    EXPECT_EQ(Samples(pieces.body), Slice(all, 700, total - 1300));
    // The end is as long as what follows the fade-out's start in the 2000-frame source: 2000 - 700
    // = 1300 frames. Start, body and end are then 700, 22000 and 1300 frames and cover the source
    // exactly once.
    EXPECT_EQ(Samples(pieces.end), Slice(all, total - 1300, total));
    for (int32_t n : {2, 3, 10}) {
        SCOPED_TRACE(n);
        LCutListAudio loop;
        JoinCrossfadeLoop(pieces, n, &loop);
        std::vector<float> expected = Slice(all, 0, 700);
        // Starts at 1 because a count of n holds n - 1 bodies. For 2 the loop is the 24000 frames
        // of the source again; for 3 it is 700 + 2 * 22000 + 1300 = 46000.
        for (int32_t i = 1; i < n; ++i) {
            const std::vector<float> body = Slice(all, 700, total - 1300);
            expected.insert(expected.end(), body.begin(), body.end());
        }
        const std::vector<float> end = Slice(all, total - 1300, total);
        expected.insert(expected.end(), end.begin(), end.end());
        // The loop was handed over without a format, so its rate has to come from the pieces.
        EXPECT_EQ(loop.GetRate(), 8000);
        EXPECT_EQ(Samples(loop), expected);
    }
    // A crossfade shorter than the start and the end together cuts nothing.
    CrossfadeLoopPieces untouched;
    // The end would need 36001 - 12000 = 24001 frames, one more than the source has. The refusal
    // leaves the pieces empty.
    EXPECT_FALSE(CutCrossfadeLoopPieces(source, 12000, 36001, &untouched));
    EXPECT_EQ(untouched.start.GetLength(), 0);
}

TEST_F(CrossfadeLoopTest, OkOpensTheSettingsFirstAndStaysOpenWhenTheyAreCancelled)
{
    CrossfadeLoopDialog dialog(&source, "loop.wav", player.get());
    int editors = 0;
    bool stayedOpen = false;
    int shownCount = 0;
    rawdialogs::Respond<CrossfadeLoopDialog>([&](CrossfadeLoopDialog& d) {
        shownCount = LInputUpDown::GetValue(d.view.get(), kCrossfadeLoopCountId);
        // Registered before OK is pressed, because the editor runs its own modal loop inside that
        // press and must find its script waiting.
        crossfadetest::Respond([&](CrossfadeDialog& editor) {
            ++editors;
            editor.OnStandardCommand(kCmdCancel, 0);
        });
        rawdialogs::Press(d, kCmdOK);
        // Read between the two presses: at this point the editor has been cancelled and the
        // dialog's own Cancel has not yet been sent.
        stayedOpen = d.IsShown();
        rawdialogs::Press(d, kCmdCancel);
    });
    EXPECT_FALSE(RunCrossfadeLoopDialog(nullptr, dialog));
    EXPECT_EQ(shownCount, 2) << "the count's default";
    EXPECT_EQ(editors, 1);
    EXPECT_TRUE(stayedOpen);
    EXPECT_FALSE(dialog.confirmed);
    EXPECT_EQ(dialog.result.GetLength(), 0);
    char text[kSettingTextSize];
    // A loop that was not made must not store its count either.
    ReadSettingString(kSettingsCurrentUser, "CrossFade", "Loop", "<none>", text);
    EXPECT_STREQ(text, "<none>");
    // First use: the defaults of a 3 s source were stored for the editor.
    EXPECT_EQ(Loop("FadeOutStart"), "0:00:02.000");
    EXPECT_EQ(Loop("FadeOutTimeMS"), "1000");
}

TEST_F(CrossfadeLoopTest, ConfirmedSettingsMakeTheLoopAndALaterUseKeepsTheStoredFades)
{
    WriteSettingString(kSettingsCurrentUser, "CrossFade", "Loop", "4");
    // As after a first loop: the user's fades stay.
    WriteSettingString(kSettingsCurrentUser, "UsageStats", "CFadeLoop", "1");
    // These fades differ from the first-use defaults for a 3 s source, which would be 0:00:02.000
    // and 1000. If the defaults were written again, the checks after the run would show it.
    WriteSettingString(kSettingsCurrentUser, kCrossfadeLoopSection, "FadeOutStart", "0:00:02.500");
    WriteSettingString(kSettingsCurrentUser, kCrossfadeLoopSection, "FadeOutTimeMS", "500");
    WriteSettingString(kSettingsCurrentUser, kCrossfadeLoopSection, "FadeInStart", "0:00:00.000");
    WriteSettingString(kSettingsCurrentUser, kCrossfadeLoopSection, "FadeInTimeMS", "500");
    WriteSettingString(kSettingsCurrentUser, kCrossfadeLoopSection, "GapTimeMS", "0");
    CrossfadeLoopDialog dialog(&source, "loop.wav", player.get());
    int shownCount = 0;
    rawdialogs::Respond<CrossfadeLoopDialog>([&](CrossfadeLoopDialog& d) {
        shownCount = LInputUpDown::GetValue(d.view.get(), kCrossfadeLoopCountId);
        // Changed from the stored 4, so the 3 read back later can only come from this dialog.
        LInputUpDown::SetValue(d.view.get(), kCrossfadeLoopCountId, 3);
        crossfadetest::Respond([](CrossfadeDialog& editor) {
            // As OK does; a refusal cancels rather than leave the editor open.
            const bool closed = editor.ValidateOK();
            editor.EndDialog(closed ? kCmdOK : kCmdCancel);
        });
        // The settings are confirmed through their button first, so OK goes straight to making the
        // loop. No second editor script is registered for it.
        rawdialogs::Press(d, kCrossfadeLoopSettingsId);
        rawdialogs::Press(d, kCmdOK);
    });
    ASSERT_TRUE(RunCrossfadeLoopDialog(nullptr, dialog));
    EXPECT_EQ(shownCount, 4);
    EXPECT_TRUE(dialog.confirmed);
    EXPECT_EQ(Loop("FadeOutStart"), "0:00:02.500");
    EXPECT_EQ(Loop("FadeOutTimeMS"), "500");
    EXPECT_EQ(ReadSettingInt("CrossFade", "Loop", 0), 3);
    // The start runs to the fade-out (2.5 s) and the end is the source's own
    // last half second.
    const std::vector<float> all = Samples(source);
    // At 8000 Hz, 2.5 s are 20000 frames, which leaves the last 4000 of the source's 24000 for the
    // end.
    EXPECT_EQ(Samples(dialog.pieces.start), Slice(all, 0, 20000));
    EXPECT_EQ(Samples(dialog.pieces.end), Slice(all, 20000, 24000));
    // The body comes from the rendered crossfade, so its length is read from the result instead of
    // being fixed here. The checks below hold for whatever length it has.
    const LSoundTime body = dialog.pieces.body.GetLength();
    EXPECT_GT(body, 0);
    // A count of 3 gives two bodies between the start and the end.
    EXPECT_EQ(dialog.result.GetLength(), 20000 + 2 * body + 4000);
    const std::vector<float> loop = Samples(dialog.result);
    EXPECT_EQ(Slice(loop, 0, 20000), Slice(all, 0, 20000));
    EXPECT_EQ(Slice(loop, 20000, 20000 + body), Samples(dialog.pieces.body));
    EXPECT_EQ(Slice(loop, 20000 + body, 20000 + 2 * body), Samples(dialog.pieces.body));
    EXPECT_EQ(Slice(loop, 20000 + 2 * body, 24000 + 2 * body), Slice(all, 20000, 24000));
}

} // namespace
