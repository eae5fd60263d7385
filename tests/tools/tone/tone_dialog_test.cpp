// The Tone Generator dialog headless: its list rows by the record's flags,
// the waveform, channel, sweep, volume and count choices, Edit through the
// scripted prompt, Remove, Clear All, the note menu, the duration rules and
// the typed-value clamps with their warnings.

#include "tools/tone/tone_dialog.h"

#include "tests/editor/files/raw_dialog_test_helper.h"
#include "tests/effects/framework/dialogs/effect_dialog_fixture_helper.h"
#include "toolkit/controls/list_view.h"
#include "toolkit/controls/text_input.h"
#include "toolkit/paint/dialogs/prompt_dialog.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

// Checks the functions that turn a tone settings record into list rows, note frequencies and
// durations, and then the dialog that edits that record. The fixture opens the dialog over its own
// settings, chooses items and sends commands as the controls would, and looks at both the record
// and the list afterwards. The dialog writes straight into the fixture's record, so tests may also
// change it in between. An answer to a text prompt has to be set up before the command that opens
// the prompt.
TEST(ToneRows, KindsLabelsAndValuesFollowTheFlags)
{
    KRToneSettings s;
    InitToneSettings(s);
    s.toneCount = 2;
    s.startFrequency[1] = 1000.5;
    s.endFrequency[0] = 2000;
    s.startFrequencyRight[0] = 330;
    s.relativeAmplitude[1] = -12;
    struct Case
    {
        const char* name;
        uint16_t flags;
        uint8_t waveform;
        // A row's kind is a value code plus the zero-based tone number in the low four bits. 0x100
        // is the start frequency, 0x200 the right start, 0x300 the end, 0x400 the right end, 0x500
        // the amplitude and 0x700 noise, so 0x101 is the start frequency of tone 2.
        std::vector<std::pair<int32_t, std::string>> rows; // the first tone's rows, then tone 2's first
        // The total number of rows, more than are listed in most cases. A stereo sweep with levels
        // has two starts, two ends and an amplitude for each tone: 5 x 2 = 10. Noise has one row
        // whatever the tone count and flags.
        size_t count;
    } cases[] = {
        {"mono constant", 0, kToneSine, {{0x100, "Sine 1 Frequency"}, {0x101, "Sine 2 Frequency"}}, 2},
        {"mono sweep",
         kToneSweep,
         kToneSquare,
         {{0x100, "Square 1 Start Frequency"}, {0x300, "Square 1 End Frequency"}, {0x101, "Square 2 Start Frequency"}},
         4},
        {"stereo constant",
         kToneStereo,
         kToneSawtooth,
         {{0x100, "Saw Tooth 1 Left Frequency"}, {0x200, "Saw Tooth 1 Right Frequency"}, {0x101, "Saw Tooth 2 Left Frequency"}},
         4},
        {"stereo sweep with levels",
         kToneStereo | kToneSweep | kTonePerToneVolume,
         kToneTriangular,
         {{0x100, "Triangular 1 Start Left Frequency"},
          {0x300, "Triangular 1 End Left Frequency"},
          {0x200, "Triangular 1 Start Right Frequency"},
          {0x400, "Triangular 1 End Right Frequency"},
          {0x500, "Triangular 1 Relative Amplitude"},
          {0x101, "Triangular 2 Start Left Frequency"}},
         10},
        {"noise", kToneStereo | kToneSweep, kTonePinkNoise, {{0x700, "Pink Noise"}}, 1},
    };
    for (const Case& c : cases) {
        s.flags = c.flags;
        s.waveform = c.waveform;
        const std::vector<ToneListRow> rows = ToneListRows(s);
        // Stops here on a wrong count, so the loop below cannot index past the end of the rows.
        ASSERT_EQ(rows.size(), c.count) << c.name;
        for (size_t i = 0; i < c.rows.size(); ++i) {
            EXPECT_EQ(rows[i].kind, c.rows[i].first) << c.name << " " << i;
            EXPECT_EQ(rows[i].label, c.rows[i].second) << c.name << " " << i;
        }
    }
    s.flags = kToneStereo | kToneSweep | kTonePerToneVolume;
    s.waveform = kToneSine;
    const std::vector<ToneListRow> rows = ToneListRows(s);
    // Rows 0 to 4 belong to tone 1 and rows 5 to 9 to tone 2, in the order left start, left end,
    // right start, right end, amplitude. Frequencies are shown with two decimals, amplitudes as
    // whole decibels.
    EXPECT_EQ(rows[0].value, "440.00Hz");
    EXPECT_EQ(rows[1].value, "2000.00Hz");
    EXPECT_EQ(rows[2].value, "330.00Hz");
    EXPECT_EQ(rows[4].value, "0dB");
    EXPECT_EQ(rows[5].value, "1000.50Hz");
    EXPECT_EQ(rows[9].value, "-12dB");
    s.waveform = kToneWhiteNoise;
    // Noise has no frequency, so its row keeps a label but shows no value.
    EXPECT_EQ(ToneListRows(s)[0].value, "");
}

TEST(ToneRows, NotesAreGivenToFourSignificantDigits)
{
    // Notes count in semitones from C0, twelve to an octave, so 57 = 4 x 12 + 9 is A4. The
    // returned value is itself rounded: C5 is about 523.25 Hz and comes back as 523.3, which is
    // why an exact comparison works.
    struct Case
    {
        int n;
        double hz;
    } cases[] = {{0, 16.35}, {57, 440.0}, {107, 7902.0}, {48, 261.6}, {69, 880.0}, {60, 523.3}};
    for (const Case& c : cases)
        EXPECT_DOUBLE_EQ(ToneNoteFrequency(c.n), c.hz) << c.n;
}

TEST(ToneRows, DurationTextIsHeldToItsRange)
{
    // The range is 1000 to 10000000 ms. Empty and negative text give the lower limit, so "-5" does
    // not wrap round to a huge unsigned number, and a value too large for 32 bits gives the upper
    // one.
    struct Case
    {
        const char* text;
        uint32_t ms;
    } cases[] = {{"500", 1000},           {"1000", 1000}, {"2500", 2500}, {"20000000", 10000000},
                 {"10000000", 10000000},  {"", 1000},     {"-5", 1000},   {"99999999999999", 10000000}};
    for (const Case& c : cases)
        EXPECT_EQ(ToneDurationFromText(c.text), c.ms) << c.text;
}

class ToneDialog : public fwtest::EffectDialogFixture
{
protected:
    void SetUp() override
    {
        fwtest::EffectDialogFixture::SetUp();
        // Done before Open, so a test can put its own values into the record first and see what
        // the dialog makes of them.
        InitToneSettings(settings);
    }
    void TearDown() override
    {
        // The pointer is cleared and the dialog destroyed before the base is torn down, so the
        // base is not left with a dialog that no longer exists.
        window = nullptr;
        dialog.reset();
        fwtest::EffectDialogFixture::TearDown();
    }
    KRToneDlg* Open()
    {
        dialog = std::make_unique<KRToneDlg>(&settings, 44100, nullptr);
        // Set before Show, so that the window is built without the preview.
        dialog->previewShown = false;
        return Show(dialog.get(), 75, 32);
    }
    // Gives each row as its kind, read from the item data, and its two columns joined as
    // "label=value".
    std::vector<std::pair<int32_t, std::string>> Rows()
    {
        std::vector<std::pair<int32_t, std::string>> rows;
        platform::View* v = dialog->view.get();
        for (int32_t r = 0; r < LListView::GetRowCount(v, kToneListId); ++r) {
            char label[260] = {}, value[260] = {};
            LListView::GetItemTextAt(v, kToneListId, r, 0, label);
            LListView::GetItemTextAt(v, kToneListId, r, 1, value);
            rows.emplace_back(int32_t(LListView::GetItemData(v, kToneListId, r)), std::string(label) + "=" + value);
        }
        return rows;
    }
    // Selects the rows whose kinds are given.
    void SelectKinds(std::vector<int32_t> kinds)
    {
        platform::View* v = dialog->view.get();
        LListView::DeselectAll(v, kToneListId);
        // A kind that is not in the list is passed over without a complaint, so a wrong code
        // simply leaves nothing selected.
        for (int32_t r = 0; r < LListView::GetRowCount(v, kToneListId); ++r)
            for (int32_t k : kinds)
                if (int32_t(LListView::GetItemData(v, kToneListId, r)) == k)
                    LListView::SetRowSelected(v, kToneListId, r, true);
        // Sent by hand so that the dialog's handler runs and sets the Edit and Remove buttons for
        // the new selection.
        dialog->OnCommand(kToneListSelected, 0);
    }
    void ChooseTone(int32_t list, int row, int32_t command) { Choose(list, row, command); }
    // Answers the next text prompt with the text (OK) or cancels it.
    void AnswerPrompt(const char* text, bool ok = true)
    {
        // The text is captured as a pointer and read when the prompt opens, so it has to live
        // until then; the string literals used here do.
        rawdialogs::Respond<PromptDialog>([this, text, ok](PromptDialog& p) {
            promptLabels.push_back(p.label ? p.label : "");
            // What the prompt offers is noted before it is overwritten, so tests can check the
            // value it started with.
            char shown[260] = {};
            LTextField::GetText(&p, kPromptInputId, shown, sizeof shown);
            promptTexts.push_back(shown);
            LTextField::SetText(&p, kPromptInputId, text);
            rawdialogs::Press(p, ok ? kCmdOK : kCmdCancel);
        });
    }

    // Declared before the dialog, which works on it by address, so it is destroyed after the
    // dialog.
    KRToneSettings settings;
    std::unique_ptr<KRToneDlg> dialog;
    std::vector<std::string> promptLabels, promptTexts;
};

TEST_F(ToneDialog, StartsAsOneConstantMonoSineOfOneSecond)
{
    // Values that opening has to discard: the dialog starts as a constant mono tone of 1000 ms
    // whatever the record held.
    settings.duration = 5000;
    settings.flags = kToneSweep | kToneStereo;
    Open();
    EXPECT_EQ(settings.flags, kToneDuration);
    EXPECT_EQ(settings.duration, 1000u);
    EXPECT_EQ(settings.ownerView, dialog->view.get());
    // The items run from 1 to 16 tones, so item n stands for n + 1 tones.
    EXPECT_EQ(Count(kToneCountId), 16);
    EXPECT_EQ(ItemText(kToneCountId, 0), "1 Tone");
    EXPECT_EQ(ItemText(kToneCountId, 15), "16 Tones");
    EXPECT_EQ(ItemText(kToneWaveformId, 3), "Sawtooth");
    EXPECT_EQ(Count(kToneWaveformId), 11);
    for (int32_t list : {kToneCountId, kToneWaveformId, kToneSweepId, kToneChannelsId, kToneVolumeId})
        EXPECT_EQ(Selected(list), 0) << list;
    char text[64] = {};
    LTextField::GetText(dialog.get(), kToneDurationId, text, sizeof text);
    EXPECT_STREQ(text, "1000");
    EXPECT_EQ(Rows(), (std::vector<std::pair<int32_t, std::string>>{{0x100, "Sine 1 Frequency=440.00Hz"}}));
    EXPECT_EQ(LControl::Find(dialog->view.get(), kEffectBypassButtonId), nullptr);
    EXPECT_EQ(LControl::Find(dialog->view.get(), kEffectReloadButtonId), nullptr);
    EXPECT_FALSE(Enabled(dialog.get(), kToneEditId)) << "nothing selected";
}

TEST_F(ToneDialog, NoiseClearsTheFlagsAndDisablesTheTonalChoices)
{
    Open();
    ChooseTone(kToneChannelsId, 1, kToneChannelsChosen);
    ChooseTone(kToneSweepId, 2, kToneSweepChosen);
    ChooseTone(kToneVolumeId, 1, kToneVolumeChosen);
    // Item 2 of the sweep list sets two flags, kToneSweep and kToneLogSweep; item 1 sets
    // kToneSweep alone.
    EXPECT_EQ(settings.flags, kToneDuration | kToneStereo | kToneSweep | kToneLogSweep | kTonePerToneVolume);
    ChooseTone(kToneWaveformId, 5, kToneWaveformChosen);
    EXPECT_EQ(settings.waveform, kToneWhiteNoise);
    // Choosing noise drops the stereo, sweep and level flags at once and leaves just the duration
    // flag.
    EXPECT_EQ(settings.flags, kToneDuration);
    EXPECT_EQ(Rows(), (std::vector<std::pair<int32_t, std::string>>{{0x700, "White Noise="}}));
    for (int32_t list : {kToneCountId, kToneSweepId, kToneVolumeId})
        EXPECT_FALSE(Enabled(dialog.get(), list)) << list;
    // Channels is the one choice still offered for noise; tone count, sweep and volume mean
    // nothing without a tone.
    EXPECT_TRUE(Enabled(dialog.get(), kToneChannelsId));
    SelectKinds({0x700});
    // The noise row can be selected, but it has no value to edit and is no tone to remove.
    EXPECT_FALSE(Enabled(dialog.get(), kToneEditId));
    EXPECT_FALSE(Enabled(dialog.get(), kToneRemoveId));
    // Back to a tone: the pull-downs' choices come back into force.
    ChooseTone(kToneWaveformId, 1, kToneWaveformChosen);
    EXPECT_EQ(settings.waveform, kToneSquare);
    // Sweep, log sweep and volume come back from their pull-downs. Stereo is not among the flags
    // that return.
    EXPECT_EQ(settings.flags, kToneDuration | kToneSweep | kToneLogSweep | kTonePerToneVolume);
    EXPECT_TRUE(Enabled(dialog.get(), kToneSweepId));
}

TEST_F(ToneDialog, StereoCopiesLeftToRightAndMonoOnlyHides)
{
    Open();
    ChooseTone(kToneCountId, 1, kToneCountChosen);
    settings.startFrequency[1] = 600;
    settings.endFrequency[1] = 900;
    ChooseTone(kToneChannelsId, 1, kToneChannelsChosen);
    // Choosing stereo copies each left value to the right side, so 600 and 900 arrive there,
    // replacing what the right side held.
    EXPECT_EQ(settings.startFrequencyRight[1], 600);
    EXPECT_EQ(settings.endFrequencyRight[1], 900);
    // Made different from the left value, so that the check after going back to mono shows whether
    // the right side was kept.
    settings.startFrequencyRight[1] = 700;
    ChooseTone(kToneChannelsId, 0, kToneChannelsChosen);
    EXPECT_EQ(settings.flags & kToneStereo, 0);
    EXPECT_EQ(settings.startFrequencyRight[1], 700) << "Mono keeps the right values";
    // Two tones with one row each: the right values are still in the record but are not listed.
    EXPECT_EQ(Rows().size(), 2u);
    // Constant after a linear sweep keeps the duration in force.
    ChooseTone(kToneSweepId, 1, kToneSweepChosen);
    EXPECT_EQ(settings.flags, kToneSweep | kToneDuration);
    ChooseTone(kToneSweepId, 0, kToneSweepChosen);
    EXPECT_EQ(settings.flags, kToneDuration);
}

TEST_F(ToneDialog, NewTonesKeepTheirSlotsValues)
{
    // Written before Open, which resets the flags and duration but leaves the tone slots alone.
    settings.startFrequency[2] = 1234;
    settings.relativeAmplitude[2] = -6;
    Open();
    ChooseTone(kToneVolumeId, 1, kToneVolumeChosen);
    ChooseTone(kToneCountId, 2, kToneCountChosen);
    EXPECT_EQ(settings.toneCount, 3);
    const auto rows = Rows();
    // Three tones with a frequency and an amplitude row each, so tone 3 has rows 4 and 5. They
    // show what its slot held already, not the defaults.
    ASSERT_EQ(rows.size(), 6u);
    EXPECT_EQ(rows[4].second, "Sine 3 Frequency=1234.00Hz");
    EXPECT_EQ(rows[5].second, "Sine 3 Relative Amplitude=-6dB");
}

TEST_F(ToneDialog, EditTakesWholeHertzInRangeAndWarnsOtherwise)
{
    Open();
    // The cases run in order on one dialog, so a refused entry leaves 880 from the first case. The
    // range check looks at the whole part alone: 0.5 counts as 0 and is refused, 22000.9 counts as
    // 22000, passes, and is then held at 22000 with another message. Fractions within the range
    // are kept, as 1.75 shows.
    struct Case
    {
        const char* typed;
        double stored;
        std::vector<std::string> alerts;
    } cases[] = {
        {"880", 880, {}},
        {"0.5", 880, {"Can't add tone. Please enter values between 1 Hz and 22000 Hz."}},
        {"22001", 880, {"Can't add tone. Please enter values between 1 Hz and 22000 Hz."}},
        // Its whole part passes; the value itself is held at 22000.
        {"22000.9", 22000, {"Please enter a frequency in hertz between 1 and 22000 inclusive"}},
        {"1.75", 1.75, {}},
    };
    for (const Case& c : cases) {
        alerts.clear();
        promptLabels.clear();
        SelectKinds({0x100});
        ASSERT_TRUE(Enabled(dialog.get(), kToneEditId));
        // Has to come before the Edit command, because the prompt opens and closes inside it.
        AnswerPrompt(c.typed);
        dialog->OnCommand(kToneEditId, 0);
        EXPECT_EQ(settings.startFrequency[0], c.stored) << c.typed;
        ASSERT_EQ(alerts.size(), c.alerts.size()) << c.typed;
        for (size_t i = 0; i < alerts.size(); ++i)
            EXPECT_TRUE(alerts[i].message == c.alerts[i] || alerts[i].detail == c.alerts[i]) << c.typed;
        ASSERT_EQ(promptLabels.size(), 1u);
        EXPECT_EQ(promptLabels[0], "Enter tone's frequency in Hz");
    }
    // promptTexts is not cleared between cases, so entry 1 belongs to the second case, which began
    // with the 880 stored by the first.
    EXPECT_EQ(promptTexts[1], "880.00") << "the prompt shows the value as it stands";
}

TEST_F(ToneDialog, EditVolumeTakesMinusSixtyToZero)
{
    Open();
    ChooseTone(kToneVolumeId, 1, kToneVolumeChosen);
    // Entries outside -60 to 0 are refused and the old level stays; they are not moved to the
    // nearest limit. Empty text is refused as well and is not taken for 0, while a typed "0" is
    // accepted.
    struct Case
    {
        const char* typed;
        int stored;
        bool refused;
    } cases[] = {{"-20", -20, false}, {"-61", -20, true}, {"5", -20, true}, {"", -20, true}, {"0", 0, false}};
    for (const Case& c : cases) {
        alerts.clear();
        SelectKinds({0x500});
        AnswerPrompt(c.typed);
        dialog->OnCommand(kToneEditId, 0);
        EXPECT_EQ(settings.relativeAmplitude[0], c.stored) << c.typed;
        EXPECT_EQ(alerts.size(), c.refused ? 1u : 0u) << c.typed;
        // The count check above does not stop the test, so an empty list has to be ruled out
        // before the first alert is read.
        if (c.refused && !alerts.empty())
            EXPECT_TRUE(alerts[0].message == "Can't add tone. Please enter values between 0 dB and -60 dB." ||
                        alerts[0].detail == "Can't add tone. Please enter values between 0 dB and -60 dB.");
    }
    EXPECT_EQ(promptLabels.back(), "Enter volume in dB:");
}

TEST_F(ToneDialog, RemoveMovesLaterTonesDownWithTheirLevels)
{
    Open();
    ChooseTone(kToneVolumeId, 1, kToneVolumeChosen);
    ChooseTone(kToneCountId, 2, kToneCountChosen);
    settings.startFrequency[1] = 500;
    settings.startFrequency[2] = 700;
    settings.relativeAmplitude[1] = -3;
    settings.relativeAmplitude[2] = -9;
    // The record was changed directly, so the list has to be filled again to agree with it.
    dialog->FillList();
    SelectKinds({0x101});
    EXPECT_TRUE(Enabled(dialog.get(), kToneRemoveId));
    dialog->OnCommand(kToneRemoveId, 0);
    EXPECT_EQ(settings.toneCount, 2);
    // Tone 2 with 500 Hz and -3 dB is gone, and tone 3 moves into its slot with both its values,
    // 700 Hz and -9 dB.
    EXPECT_EQ(settings.startFrequency[1], 700);
    EXPECT_EQ(settings.relativeAmplitude[1], -9);
    // Item 1 means two tones: the pull-down follows the new count.
    EXPECT_EQ(Selected(kToneCountId), 1);
    // Every tone named: refused with the message, nothing changes.
    alerts.clear();
    SelectKinds({0x100, 0x101});
    dialog->OnCommand(kToneRemoveId, 0);
    // The request is refused as a whole. It does not remove one of the two tones and keep the
    // other.
    EXPECT_EQ(settings.toneCount, 2);
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_TRUE(alerts[0].message == "Can't delete tone. Atleast one tone is needed." ||
                alerts[0].detail == "Can't delete tone. Atleast one tone is needed.");
    // An amplitude row first: Remove is not offered.
    SelectKinds({0x501});
    EXPECT_FALSE(Enabled(dialog.get(), kToneRemoveId));
}

TEST_F(ToneDialog, ClearAllResetsRecordAndChoices)
{
    Open();
    ChooseTone(kToneCountId, 3, kToneCountChosen);
    ChooseTone(kToneWaveformId, 7, kToneWaveformChosen);
    settings.startFrequency[0] = 99;
    // Typed into the field but not yet taken into the record, so clearing has to reset the field's
    // text as well.
    LTextField::SetText(dialog.get(), kToneDurationId, "4000");
    dialog->OnCommand(kToneClearId, 0);
    EXPECT_EQ(settings.toneCount, 1);
    EXPECT_EQ(settings.waveform, kToneSine);
    EXPECT_EQ(settings.flags, kToneDuration);
    EXPECT_EQ(settings.startFrequency[0], 440);
    // The record goes back to its initial values, yet it still has to name the dialog's view.
    EXPECT_EQ(settings.ownerView, dialog->view.get());
    for (int32_t list : {kToneCountId, kToneWaveformId, kToneSweepId, kToneChannelsId, kToneVolumeId}) {
        EXPECT_EQ(Selected(list), 0) << list;
        EXPECT_TRUE(Enabled(dialog.get(), list)) << list;
    }
    char text[64] = {};
    LTextField::GetText(dialog.get(), kToneDurationId, text, sizeof text);
    EXPECT_STREQ(text, "1000");
    EXPECT_EQ(Rows().size(), 1u);
}

TEST_F(ToneDialog, NoteMenuHasNineOctavesAndA4Stores440)
{
    Open();
    SelectKinds({0x100});
    const auto entries = dialog->ContextMenuEntries();
    int notes = 0, octaves = 0;
    bool a4 = false;
    for (const auto& e : entries) {
        // Twelve notes in each of nine octaves make 108 commands. A note's command is
        // kToneNoteFirst plus the number that ToneNoteFrequency takes.
        if (e.command >= kToneNoteFirst && e.command <= kToneNoteLast)
            ++notes;
        // The octave headings carry command 0, so they choose nothing. The search at position 0
        // tests for a title that starts with the word.
        if (e.command == 0 && e.title.rfind("Octave ", 0) == 0)
            ++octaves;
        if (e.command == kToneNoteFirst + 57)
            a4 = e.title == "A4";
    }
    EXPECT_EQ(notes, 108);
    EXPECT_EQ(octaves, 9);
    EXPECT_TRUE(a4);
    EXPECT_EQ(entries.front().title, "Set Frequency To Note Value");
    settings.startFrequency[0] = 100;
    // Note 57 is A4, so the selected row's frequency goes from 100 to 440 and the list shows it at
    // once.
    dialog->OnCommand(kToneNoteFirst + 57, 0);
    EXPECT_EQ(settings.startFrequency[0], 440);
    EXPECT_EQ(Rows()[0].second, "Sine 1 Frequency=440.00Hz");
    // An amplitude row: no note menu, "Edit Volume", no Remove.
    ChooseTone(kToneVolumeId, 1, kToneVolumeChosen);
    SelectKinds({0x500});
    const auto level = dialog->ContextMenuEntries();
    ASSERT_EQ(level.size(), 3u);
    EXPECT_EQ(level[0].title, "Edit Volume");
    EXPECT_FALSE(level[1].enabled);
    EXPECT_TRUE(level[2].enabled);
}

TEST_F(ToneDialog, DurationIsHeldWhenTheFieldIsLeftAndReachesTheRecordOnOk)
{
    Open();
    // 500 is raised to the lower limit, 20000000 is lowered to the upper one, and 2500 lies within
    // the range and stays as typed.
    struct Case
    {
        const char* typed;
        const char* shown;
    } cases[] = {{"500", "1000"}, {"20000000", "10000000"}, {"2500", "2500"}};
    for (const Case& c : cases) {
        LTextField::SetText(dialog.get(), kToneDurationId, c.typed);
        // Stands for the focus leaving the field. It corrects the text and also writes the
        // duration into the record, with no OK pressed.
        dialog->OnCommand(kToneDurationLeft, 0);
        char text[64] = {};
        LTextField::GetText(dialog.get(), kToneDurationId, text, sizeof text);
        EXPECT_STREQ(text, c.shown) << c.typed;
        EXPECT_EQ(settings.duration, uint32_t(std::stoul(c.shown))) << c.typed;
    }
}

TEST_F(ToneDialog, TypedValuesAreClampedWithWarnings)
{
    Open();
    // Unlike the prompt, this path moves a bad value to the nearest limit, stores it and warns.
    // Levels run from -127 to 0 and frequencies from 1 to 22000. Text that is no number gives 0
    // with a warning, while "-0" is a plain 0 without one.
    struct Case
    {
        int32_t kind;
        const char* text;
        double stored;
        bool warned;
    } cases[] = {
        {0x500, "-30", -30, false}, {0x500, "-200", -127, true}, {0x500, "3", 0, true},
        {0x500, "abc", 0, true},    {0x500, "-0", 0, false},     {0x500, "0", 0, false},
        {0x101, "50000", 22000, true}, {0x301, "0.2", 1, true},  {0x201, "123.5", 123.5, false},
        {0x401, "22000", 22000, false},
    };
    for (const Case& c : cases) {
        alerts.clear();
        // The record is written whatever is in use: there is one mono tone here, yet 0x101 and
        // 0x401 reach the second slot and its right side.
        SetToneValueFromText(&settings, c.kind, c.text);
        // Splits the kind as the rows do: 0x301 gives slot 1 here and 0x300 in the switch, which
        // is the end frequency of tone 2.
        const int i = c.kind & 0xF;
        double value = 0;
        switch (c.kind & ~0xF) {
        case 0x500: value = settings.relativeAmplitude[i]; break;
        case 0x100: value = settings.startFrequency[i]; break;
        case 0x200: value = settings.startFrequencyRight[i]; break;
        case 0x300: value = settings.endFrequency[i]; break;
        case 0x400: value = settings.endFrequencyRight[i]; break;
        }
        EXPECT_EQ(value, c.stored) << c.text;
        EXPECT_EQ(alerts.size(), c.warned ? 1u : 0u) << c.text;
    }
}

} // namespace
