// The option dialogs of the Equalizer's shapes and the chain panels' filter
// settings windows, in a temporary settings store: values read at opening,
// the 300 ms write of the option dialogs against the immediate write of the
// settings windows, OK, Cancel, Reset Defaults, ranges and messages.

#include "core/settings/settings_store.h"
#include "effects/framework/equaliser/eq_presets.h"
#include "effects/framework/equaliser/filter_settings_windows.h"
#include "platform/runloop/run_loop.h"
#include "tests/effects/framework/equaliser/eq_panel_helper.h"
#include "toolkit/controls/number_input.h"
#include "toolkit/window/base/controls.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

namespace {

// Exercises two kinds of filter dialog that differ in when they save: the preset option dialogs
// write after a pause, the settings windows inside the change itself. The tests set input values
// and call OnCommand directly, then compare the stored keys with the messages the parent window
// received. Take drains the posted messages and empties the listener, so each call reports what
// came since the one before; a bare Take discards what earlier steps left. RunFor lets the pause
// elapse, while Drain alone handles posts without waiting for it.
class OptionDialogs : public EQPanelTest
{
protected:
    void Open(LLayoutWindow& d, const LDialogGenData& record)
    {
        ASSERT_TRUE(d.CreateFromGenData(record));
        d.PrepareAndShow(kPositionOnScreen, true);
    }
    // The count is read again after each step, so messages posted by a handler during the drain
    // are handled too.
    void Drain()
    {
        while (platform::RunLoop::PendingPosts() > 0)
            platform::RunLoop::Step(false);
    }
    // Runs the loop (timers included) for ms milliseconds.
    void RunFor(int ms)
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        bool woke = false;
        // This timer guarantees that a blocking Step wakes up even when the dialog has nothing
        // due. If it never fires, the loop gives up 2 s after the planned end, and the Cancel
        // below keeps the callback from touching woke after this function has returned.
        auto t = platform::RunLoop::AddTimer(unsigned(ms), [&] { woke = true; });
        while (!woke && std::chrono::steady_clock::now() < end + std::chrono::seconds(2))
            platform::RunLoop::Step(true);
        platform::RunLoop::Cancel(t);
        Drain();
    }
    std::vector<int32_t> Take()
    {
        Drain();
        std::vector<int32_t> m = listener.messages;
        listener.messages.clear();
        return m;
    }
    static std::string Stored(const char* section, const char* key)
    {
        char text[260];
        ReadSettingString(kSettingsCurrentUser, section, key, "<none>", text);
        return text;
    }
    static std::string Label(LWindow& d, int32_t id)
    {
        char text[260];
        return LControl::GetText(&d, id, text);
    }
};

TEST_F(OptionDialogs, OpeningReadsTheSectionAndWritesOnceAfterThePause)
{
    struct Case
    {
        EQPresetOptionsDialog* dialog;
        const char* section;
        int preset;
        std::vector<std::pair<const char*, int>> keys; // defaults
        // Id of the amplitude input; its label has this id plus 2, so 110 goes with 112. Dialogs
        // without an amplitude have 0 here and a null label, which skips those checks.
        int32_t ampInput;
        int ampMax;
        const char* ampLabel;
    };
    EQPresetOptionDialogs d;
    const Case cases[] = {
        {&d.band,
         "Band Pass",
         1,
         {{"StartFreq", 8000}, {"EndFreq", 12000}, {"Slope", 1000}, {"Amp", 20}},
         110,
         60,
         "Amplitude (dB):"},
        {&d.band,
         "Band Stop / Cut",
         2,
         {{"StartFreq", 8000}, {"EndFreq", 12000}, {"Slope", 1000}, {"Amp", 20}},
         110,
         60,
         "Rejection (dB):"},
        {&d.band,
         "Boost",
         6,
         {{"StartFreq", 8000}, {"EndFreq", 12000}, {"Slope", 1000}, {"Amp", 20}},
         110,
         20,
         "Amplitude (dB):"},
        {&d.notch, "Notch", 5, {{"StartFreq", 9750}, {"EndFreq", 10250}}, 0, 0, nullptr},
        {&d.pass, "High Pass", 3, {{"Freq", 4000}, {"Slope", 1000}}, 0, 0, nullptr},
        {&d.shelf,
         "Low Pass Shelf",
         8,
         {{"Freq", 4000}, {"Slope", 1000}, {"Amp", 20}},
         107,
         60,
         "Rejection (dB):"},
    };
    for (const Case& c : cases) {
        LEQCurve curve, backup;
        EQPresetOptionsDialog* p = PreparePresetOptions(d, c.preset, 44100, curve, backup, win.view.get());
        ASSERT_EQ(p, c.dialog);
        // Drops what the previous case's OK posted: the Drain at the end of the loop delivers it
        // but leaves it in the listener.
        Take();
        Open(*p, p->Record());
        EXPECT_EQ(Take(), std::vector<int32_t>{69}) << c.section << ": 69 at once";
        for (auto [key, def] : c.keys)
            EXPECT_EQ(Stored(c.section, key), "<none>") << c.section << " " << key << " not yet";
        if (c.ampLabel) {
            EXPECT_EQ(Label(*p, c.ampInput + 2), c.ampLabel) << c.section;
            // 75 lies above both upper limits, 60 and 20, so the value read back is the limit
            // itself. Putting 20 back afterwards matters, since the write still to come must store
            // the default.
            LInputUpDown::SetValue(p->view.get(), c.ampInput, 75);
            EXPECT_EQ(LInputUpDown::GetValue(p->view.get(), c.ampInput), c.ampMax) << c.section;
            LInputUpDown::SetValue(p->view.get(), c.ampInput, 20);
        }
        // Longer than the 300 ms pause. The opening and the amplitude changes above must together
        // end in a single write, so only one 69 follows.
        RunFor(450);
        for (auto [key, def] : c.keys)
            EXPECT_EQ(Stored(c.section, key), std::to_string(def)) << c.section << " " << key;
        EXPECT_EQ(Take(), std::vector<int32_t>{69}) << c.section << ": one write";
        // d.band serves three of the cases, so each run is ended before the next one prepares the
        // same dialog again.
        p->OnCommand(kCmdOK, 0);
        Drain();
    }
}

TEST_F(OptionDialogs, ChangesWriteOnceAfterTheLastAndOkCancelResetAsTabled)
{
    EQPresetOptionDialogs d;
    LEQCurve curve, backup;
    // Differs from the default of 8000, so that Cancel can be seen to restore the opening value
    // and not the default.
    WriteSettingInt("Band Pass", "StartFreq", 3000);
    EQPresetOptionsDialog* p = PreparePresetOptions(d, 1, 0, curve, backup, win.view.get());
    Open(*p, p->Record());
    platform::View* v = p->view.get();
    EXPECT_EQ(LInputUpDown::GetValue(v, 101), 3000);
    RunFor(450);
    Take();

    // Three quick changes: only the last is written, once.
    for (int value : {5000, 5100, 5200}) {
        // The last of these checks comes about 180 ms after the first change, still inside the
        // pause, so the store must hold the opening 3000 each time.
        LInputUpDown::SetValue(v, 101, value);
        RunFor(60);
        EXPECT_EQ(Stored("Band Pass", "StartFreq"), "3000");
    }
    EXPECT_TRUE(Take().empty());
    // The last change is already 60 ms old, so at most 240 ms of the pause remain.
    RunFor(400);
    EXPECT_EQ(Stored("Band Pass", "StartFreq"), "5200");
    EXPECT_EQ(Take(), std::vector<int32_t>{69});

    // Out of range: written clamped.
    LInputUpDown::SetValue(v, 104, 25000);
    RunFor(400);
    EXPECT_EQ(Stored("Band Pass", "EndFreq"), "20000");
    Take();

    // A change in the last 300 ms before Cancel is not written; Cancel puts
    // the opening values back and posts 1536 then 69.
    LInputUpDown::SetValue(v, 107, 4000);
    p->OnCommand(kCmdCancel, 0);
    EXPECT_EQ(Take(), (std::vector<int32_t>{1536, 69}));
    // Waits past the point where the abandoned change would have been written. StartFreq and
    // EndFreq had already been stored as 5200 and 20000 and must go back; Slope must not turn into
    // 4000 late.
    RunFor(400);
    EXPECT_EQ(Stored("Band Pass", "StartFreq"), "3000");
    EXPECT_EQ(Stored("Band Pass", "EndFreq"), "12000");
    EXPECT_EQ(Stored("Band Pass", "Slope"), "1000");
    EXPECT_TRUE(Take().empty()) << "nothing after the dialog ended";

    // OK right after a change writes at once: 69, then 1537.
    p = PreparePresetOptions(d, 5, 0, curve, backup, win.view.get());
    Open(*p, p->Record());
    RunFor(450);
    Take();
    LInputUpDown::SetValue(p->view.get(), 104, 15000);
    p->OnCommand(kCmdOK, 0);
    // Read before the loop runs again, so OK itself must have written the pending change. The
    // later wait then shows that no second write follows.
    EXPECT_EQ(Stored("Notch", "EndFreq"), "15000");
    EXPECT_EQ(Take(), (std::vector<int32_t>{69, 1537}));
    RunFor(400);
    EXPECT_TRUE(Take().empty());

    // Reset Defaults in the Boost dialog: amplitude 20, the top of its range.
    WriteSettingInt("Boost", "Amp", 7);
    WriteSettingInt("Boost", "Slope", 300);
    p = PreparePresetOptions(d, 6, 0, curve, backup, win.view.get());
    Open(*p, p->Record());
    EXPECT_EQ(LInputUpDown::GetValue(p->view.get(), 110), 7);
    // Takes the opening 69 without waiting for the pause, so the opening write and the one after
    // Reset Defaults must merge into the single 69 at the end.
    Take();
    // Command 113 is Reset Defaults here. The inputs and a first 69 change at once, but the keys
    // are stored only after the pause, with a second 69.
    p->OnCommand(113, 0);
    EXPECT_EQ(Take(), std::vector<int32_t>{69});
    EXPECT_EQ(LInputUpDown::GetValue(p->view.get(), 110), 20);
    RunFor(450);
    EXPECT_EQ(Stored("Boost", "Amp"), "20");
    EXPECT_EQ(Stored("Boost", "Slope"), "1000");
    EXPECT_EQ(Take(), std::vector<int32_t>{69});
    p->OnCommand(kCmdOK, 0);
    Drain();
}

TEST_F(OptionDialogs, FilterSettingsWindowsApplyEveryChangeAtOnce)
{
    struct Case
    {
        int shape;
        const char* family;
        // The limit follows the shape index, not the key family: shapes 6 and 3 share the Boost
        // keys but stop at 20 and 100.
        int ampMax;
        // The start frequency once the window is open. The last case finds the 2500 that the case
        // before it stored under the same key, so the order of these rows matters.
        const char* opening;
    } cases[] = {{1, "BandPass", 60, "8000"},
                 {2, "BandStop", 60, "8000"},
                 {6, "Boost", 20, "8000"},
                 {3, "Boost", 100, "2500"}}; // index 3 shares the Boost keys
    for (const Case& c : cases) {
        LEQBandPassDlg w;
        // Shape and owner are set before Open because opening already applies the values: it
        // writes the family's keys and posts 69 to the owner.
        w.shapeIndex = c.shape;
        w.owner = &win;
        std::snprintf(w.title, sizeof w.title, "Shape %d Options", c.shape);
        WriteSettingInt("LEQBandPassDlg", (std::string(c.family) + "Slope").c_str(), 450);
        Take();
        Open(w, w.Record());
        const std::string start = std::string(c.family) + "FrequencyStart";
        // Opening applies once: every key of the family, one 69.
        EXPECT_EQ(Take(), std::vector<int32_t>{69}) << c.family;
        EXPECT_EQ(Stored("LEQBandPassDlg", start.c_str()), c.opening) << c.family;
        EXPECT_EQ(w.Slope(), 450);
        // The label reads the same for shape 2 as for the others, unlike the preset dialog, which
        // calls it "Rejection (dB):" for Band Stop / Cut.
        EXPECT_EQ(Label(w, 112), "Amplitude (dB):");
        // No loop step comes before the store is read, so the write has to happen inside SetValue.
        // In the last case the input already holds 2500, and setting it again must still give a
        // 69.
        LInputUpDown::SetValue(w.view.get(), 101, 2500);
        EXPECT_EQ(Stored("LEQBandPassDlg", start.c_str()), "2500") << "no delay";
        EXPECT_EQ(w.StartFrequency(), 2500);
        EXPECT_EQ(Take(), std::vector<int32_t>{69});
        LInputUpDown::SetValue(w.view.get(), 110, 150);
        EXPECT_EQ(w.Amplitude(), c.ampMax) << c.shape;
        Take();
        // Cancel has no opening values to put back here; each change was final when it was made.
        w.OnCommand(kCmdCancel, 0);
        Drain();
        EXPECT_EQ(Stored("LEQBandPassDlg", start.c_str()), "2500") << "nothing undone";
    }
    // Each family keeps its own keys.
    EXPECT_EQ(Stored("LEQBandPassDlg", "BandPassSlope"), "450");
    // The 150 set for shape 2, clamped to 60. The Boost windows opened later must leave it alone.
    EXPECT_EQ(Stored("LEQBandPassDlg", "BandStopAmp"), "60");

    // Notch: Reset Defaults writes 9750 and 10250 and posts 69; without an
    // owner the keys are written and nothing is posted.
    LEQNotchDlg notch;
    notch.owner = &win;
    Open(notch, notch.Record());
    LInputUpDown::SetValue(notch.view.get(), 104, 30000);
    EXPECT_EQ(Stored("LEQNotchDlg", "FrequencyEnd"), "20000");
    Take();
    // Reset Defaults is command 108 in this window, against 113 in the Boost preset dialog.
    notch.OnCommand(108, 0);
    EXPECT_EQ(Stored("LEQNotchDlg", "FrequencyStart"), "9750");
    EXPECT_EQ(Stored("LEQNotchDlg", "FrequencyEnd"), "10250");
    EXPECT_EQ(Take(), std::vector<int32_t>{69});
    notch.OnCommand(kCmdOK, 0);
    Drain();

    // Clears what closing the Notch window posted, so that the empty result below speaks for the
    // ownerless window alone.
    Take();
    LEQHighPassDlg pass;
    Open(pass, pass.Record());
    LInputUpDown::SetValue(pass.view.get(), 103, 650);
    LInputUpDown::SetValue(pass.view.get(), 107, 125);
    EXPECT_EQ(Stored("LEQHighPassDlg", "Frequency"), "650");
    EXPECT_EQ(Stored("LEQHighPassDlg", "Slope"), "125");
    EXPECT_TRUE(Take().empty());
    pass.OnCommand(kCmdOK, 0);
    Drain();

    LEQHighShelfDlg shelf;
    shelf.owner = &win;
    Open(shelf, shelf.Record());
    EXPECT_EQ(Label(shelf, 109), "Rejection (dB):");
    EXPECT_EQ(shelf.Frequency(), 4000);
    EXPECT_EQ(shelf.Amplitude(), 20);
    // One above the limit, to check that 60 is the highest value stored.
    LInputUpDown::SetValue(shelf.view.get(), 107, 61);
    EXPECT_EQ(Stored("LEQHighShelfDlg", "Amplitude"), "60");
    shelf.OnCommand(kCmdOK, 0);
    Drain();
}

} // namespace
