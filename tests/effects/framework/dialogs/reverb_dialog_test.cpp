// The Reverb dialog without a display, in a temporary settings store: the
// room model's figures (first echo path, predelay, Sabine's decay, the mean
// absorption of three materials) as a table; the dialog opened with its
// title and size, the room page's changes reaching the "Simple" controls,
// presets keeping the gains and "Select Preset" restoring all five values,
// the tab stored at once and the room only on OK; and a room change while
// the preview plays on the player over the null device heard by its live
// re-render, without a stop.

#include "effects/framework/dialogs/reverb_dialog.h"

#include "core/settings/settings_store.h"
#include "effects/processors/room_reverb.h"
#include "platform/audio/audio_unit.h"
#include "platform/audio/device_table.h"
#include "platform/runloop/run_loop.h"
#include "platform/ui/alert.h"
#include "tests/audio/stream/test_sources.h"
#include "tests/effects/framework/framework_test_helper.h"
#include "tests/toolkit/window/toolkit_window_helper.h"
#include "toolkit/controls/pull_down_list.h"
#include "toolkit/paint/meters/db_edit.h"
#include "toolkit/window/base/command_routing.h"
#include "toolkit/window/base/controls.h"
#include "toolkit/window/dialogs/tab_view.h"
#include "toolkit/window/layout/layout_page_stack.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

namespace pa = platform::audio;

namespace {

using fwtest::WaitFor;

constexpr int32_t kRate = 44100;
// The id under which the device table lists the only device, and the one GetTap is asked for.
constexpr uint32_t kDevice = 32;

TEST(ReverbRoomModel, PredelayFromTheFirstEchoPathAndDecayFromSabine)
{
    struct Case
    {
        // The fields are length, width, height, source x, source y, listener x and listener y, in
        // metres. X runs along the width and y along the length.
        ReverbRoom room;
        double path;
        int32_t predelay;
    } cases[] = {
        // Defaults: d0 = 10, the wall behind the source gives 10 (not longer),
        // the ceiling sqrt(200).
        {{20, 15, 5, 7, 20, 7, 10}, std::sqrt(200.0), 41},
        // Same spot: d0 = 0, the ceiling image at 2H = 10.
        {{20, 15, 5, 7, 10, 7, 10}, 10.0, 29},
        // The source in a corner beside the listener: the nearest wall image.
        {{20, 15, 5, 0, 0, 3, 0}, std::sqrt(9.0 + 100.0), 30},
        // Positions beyond the walls are held on them: source (15, 20).
        {{20, 15, 5, 90, 90, 7, 10}, std::sqrt(64.0 + 100.0 + 100.0), 47},
    };
    for (const Case& c : cases) {
        EXPECT_NEAR(ReverbFirstEchoPath(c.room), c.path, 1e-9) << c.predelay;
        // Milliseconds are cut, not rounded: sqrt(200) x 1000 / 340.29 is 41.56 and gives 41.
        EXPECT_EQ(ReverbPredelayMs(c.room), int32_t(c.path * 1000.0 / 340.29)) << c.predelay;
        // The literal figure catches an error that the formula above would share with the code.
        EXPECT_EQ(ReverbPredelayMs(c.room), c.predelay);
    }

    struct Decay
    {
        // The cases give only the three dimensions, because source and listener play no part in
        // the decay.
        ReverbRoom room;
        double mean;
        int32_t ms;
    } decays[] = {
        {{20, 15, 5}, 0.5, 508},       // 0.161 x 1500 x 1000 / (950 x 0.5)
        {{200, 200, 50}, 0.001, 4000}, // 2,683,333 held at 4000
        {{1, 1, 1}, 1.0, 26},          // 0.161 x 1000 / 6
        {{1, 1, 1}, 5.0, 26},          // the coefficient held at 1
        {{20, 15, 5}, 0.0, 4000},      // ... and at 0.001
        {{200, 200, 50}, 1.0, 2683},
    };
    // The result is cut as well: the last case has a volume of 2,000,000 and a surface of 120,000,
    // and 2683.33 gives 2683.
    for (const Decay& d : decays)
        EXPECT_EQ(ReverbDecayMs(d.room, d.mean), d.ms) << d.room.length << " " << d.mean;
}

TEST(ReverbRoomModel, MeanAbsorptionWeighsTheSurfaces)
{
    const ReverbRoom room; // 20 x 15 x 5: floor and ceiling 300, walls 350
    struct Case
    {
        // Indices into the material tables, one table for each kind of surface.
        int floor, wall, ceiling;
        double mean;
    } cases[] = {
        {2, 5, 5, (0.14 * 300 + 0.11 * 350 + 0.8 * 300) / 950},
        {0, 0, 0, 0.015},
        {4, 6, 7, (0.013 * 300 + 0.8 * 350 + 0.02 * 300) / 950},
    };
    // The second case has one coefficient on all surfaces, so the areas must cancel and leave
    // 0.015.
    for (const Case& c : cases)
        EXPECT_NEAR(ReverbMeanAbsorption(room, c.floor, c.wall, c.ceiling), c.mean, 1e-12);
    EXPECT_EQ(int(ReverbMeanAbsorption(room, 2, 5, 5) * 1000), 337) << "carpet, curtain, fiberglass";
    // The names pin the order of the tables. The settings store the wall's index, so a reordered
    // table would change the material of a stored room.
    EXPECT_STREQ(kReverbFloors[2].name, "Carpet");
    EXPECT_STREQ(kReverbWalls[5].name, "Curtain");
    EXPECT_STREQ(kReverbCeilings[5].name, "Fiberglass");
}

class ReverbDialogTest : public ToolkitUi
{
protected:
    void SetUp() override
    {
        ToolkitUi::SetUp();
        // Comes before any dialog, so that each test starts with an empty store and can rely on
        // "not stored" giving the fallback.
        ASSERT_TRUE(config.Enter("reverb"));
        pa::testing::ResetAll();
        pa::Device d;
        d.id = kDevice;
        d.uid = "speakers";
        d.name = "Speakers";
        d.outputChannels = 1;
        table = {d};
        pa::testing::SetDeviceTable(&table);
        // Answers an alert at once, as otherwise a test could wait for a user.
        platform::SetAlertPresenter([](platform::Alert& a) { a.Respond(platform::kAlertFirstButton); });
    }
    void TearDown() override
    {
        // The dialog goes first, while the alert presenter and the device table are still
        // installed.
        dialog.reset();
        platform::SetAlertPresenter(nullptr);
        pa::testing::SetDeviceTable(nullptr);
        pa::testing::ResetAll();
        DispatchPendingEvents();
        // Runs what is still posted to the run loop before the settings sandbox is left.
        while (platform::RunLoop::PendingPosts() > 0)
            platform::RunLoop::Step(false);
        config.Leave();
        ToolkitUi::TearDown();
    }
    static std::vector<float> Clicks(int64_t frames)
    {
        // A click every 0.25 s: the reverb's tail shows between them.
        std::vector<float> s(size_t(frames), 0.0f);
        // At 44,100 a click falls on frames 0, 11025, 22050 and so on, each a single sample of
        // 0.8.
        for (int64_t f = 0; f < frames; f += kRate / 4)
            s[size_t(f)] = 0.8f;
        return s;
    }
    static LSoundSource Source(const std::vector<float>& s)
    {
        return LSoundSource(new TestBufferSource(kRate, 1, s, kPeakBoundPcm));
    }
    // Opens the dialog on mono clicks. It gets pointers to the five fields of values, so whatever
    // it stores shows up there and outlives the dialog.
    ReverbDialog* Open(LSoundPlayer* player = nullptr, int64_t frames = kRate)
    {
        const std::vector<float> s = Clicks(frames);
        dialog = std::make_unique<ReverbDialog>(Source(s), Source(s), player, &values.decay, &values.predelay,
                                                &values.diffusion, &values.wet, &values.dry);
        // The dialog size is given in character units. Adding 0.5 rounds the pixels to the nearest
        // whole number.
        const int w = int(kReverbDialogWidthUnits * dialog->charWidthPixels + 0.5f);
        const int h = int(kReverbDialogHeightUnits * dialog->charHeightPixels + 0.5f);
        EXPECT_TRUE(LWindow::CreateTopLevelWindow(dialog.get(), w, h,
                                                  platform::kStyleTitled | platform::kStyleClosable, false, nullptr));
        dialog->PrepareAndShow(kPositionOnScreen, false);
        return dialog.get();
    }
    // Looked up at each call, so it follows when a test closes the dialog and opens another.
    ReverbSettingsPanel& Panel() { return dialog->panel; }
    platform::View* PanelView() { return dialog->panel.view.get(); }
    // Selects the row and then sends the list's command, on which the panel acts.
    void Choose(int32_t list, int32_t command, int row)
    {
        LPullDownList::SetSelectedIndex(PanelView(), list, row);
        Panel().OnCommand(command, 0);
    }
    // A window set as the user would: its value, then its command.
    void Set(KRSliderEditDialog& w, int32_t v, int32_t id)
    {
        w.SetValue(v);
        Panel().OnCommand(id, 0);
    }
    // Renders the preview of the current controls over fresh clicks. It needs an open dialog, and
    // an empty stream leaves the result all zero.
    std::vector<float> Processed(int64_t frames)
    {
        LSoundSource out;
        LSoundSource in = Source(Clicks(frames));
        dialog->MakePreviewStream(out, &in);
        std::vector<float> samples(static_cast<size_t>(frames));
        if (!out.IsEmpty())
            out->Read(samples.data(), frames);
        return samples;
    }

    fwtest::ConfigSandbox config;
    std::vector<pa::Device> table;
    // Decay, predelay, diffusion, wet and dry. The dialog opens with them and writes them back.
    ReverbValues values{300, 30, 40, LdB<signed char>(-6), LdB<signed char>(-2)};
    std::unique_ptr<ReverbDialog> dialog;
};

TEST_F(ReverbDialogTest, OpensWithTheCallersValuesAndTheDefaultRoom)
{
    ReverbDialog* d = Open();
    EXPECT_EQ(d->nsWindow->Title(), "Reverb");
    int w = 0, h = 0;
    d->GetSize(&w, &h);
    EXPECT_EQ(w, int(75.0f * d->charWidthPixels + 0.5f));
    EXPECT_TRUE(Panel().created);
    const ReverbValues shown = Panel().Values();
    EXPECT_EQ(shown.decay, 300);
    EXPECT_EQ(shown.predelay, 30);
    EXPECT_EQ(shown.diffusion, 40);
    EXPECT_EQ(shown.wet.value, -6);
    EXPECT_EQ(shown.dry.value, -2);

    const ReverbRoom room = Panel().ReadRoom();
    EXPECT_EQ(room.length, 20);
    EXPECT_EQ(room.width, 15);
    EXPECT_EQ(room.height, 5);
    EXPECT_EQ(room.sourceX, 7);
    EXPECT_EQ(room.sourceY, 20);
    EXPECT_EQ(room.listenerX, 7);
    EXPECT_EQ(room.listenerY, 10);
    // The coefficient of a first run, with nothing stored yet.
    EXPECT_NEAR(Panel().MeanAbsorption(), 0.5, 1e-9);
    EXPECT_EQ(LPullDownList::GetItemCount(PanelView(), kReverbWallId), 9);
    EXPECT_EQ(LPullDownList::GetItemCount(PanelView(), kReverbCeilingId), 8);
    EXPECT_EQ(LPullDownList::GetItemCount(PanelView(), kReverbPresetId), 5);
    EXPECT_EQ(d->GetPresetComboId(), 0) << "no user presets";

    // Any room change computes both values from the whole room: 41 and 508 ms.
    Set(Panel().roomHeight, 5, kReverbHeightId);
    // The height was set to the 5 it already had, so the command alone triggers the computation.
    EXPECT_EQ(Panel().predelay.GetValue(), 41);
    EXPECT_EQ(Panel().decay.GetValue(), 508);
    EXPECT_TRUE(d->IsWaveformStale()) << "message 101 reached the dialog";
}

TEST_F(ReverbDialogTest, RoomAndMaterialChangesReachTheSimpleControls)
{
    Open();
    // Source and listener in the same spot: 29 ms from the ceiling image.
    Set(Panel().sourceY, 10, kReverbSourceYId);
    // The direct path is 0 and the ceiling image 10 m away: 10 x 1000 / 340.29 is 29.39, cut to
    // 29.
    EXPECT_EQ(Panel().predelay.GetValue(), 29);

    // Materials set only the mean coefficient.
    const int32_t decayBefore = Panel().decay.GetValue();
    Choose(kReverbFloorId, kReverbFloorCommand, 2);
    Choose(kReverbWallId, kReverbWallCommand, 5);
    Choose(kReverbCeilingId, kReverbCeilingCommand, 5);
    EXPECT_NEAR(Panel().MeanAbsorption(), 0.337, 0.0005);
    // Choosing a material does not touch the decay, so a value set by hand survives it.
    EXPECT_EQ(Panel().decay.GetValue(), decayBefore);
    // The next room change takes it: 0.161 x 1500 x 1000 / (950 x 0.33737).
    Set(Panel().roomLength, 20, kReverbLengthId);
    // The expected figure takes the panel's own coefficient, because the digits matter: 0.337
    // gives 754 and 0.33737 gives 753. The tolerance of 0 asks for equality.
    EXPECT_NEAR(Panel().decay.GetValue(), int(0.161 * 1500 * 1000 / (950 * Panel().MeanAbsorption())), 0);

    // A hall of 200 x 200 x 50 m at 0.001: held at 4000 ms.
    Panel().meanAbsorption.SetValueDouble(0.001);
    Set(Panel().roomLength, 200, kReverbLengthId);
    Set(Panel().roomWidth, 200, kReverbWidthId);
    Set(Panel().roomHeight, 50, kReverbHeightId);
    // Only the last of the three changes is checked, since each one computes from the whole room.
    EXPECT_EQ(Panel().decay.GetValue(), 4000);
}

TEST_F(ReverbDialogTest, PresetsKeepTheGainsAndSelectPresetRestoresAllFive)
{
    Open();
    Choose(kReverbPresetId, kReverbPresetCommand, 4); // "Hangar"
    ReverbValues v = Panel().Values();
    EXPECT_EQ(v.decay, 1000);
    EXPECT_EQ(v.predelay, 100);
    EXPECT_EQ(v.diffusion, 50);
    // The gains are those passed on opening, because a room preset sets only the other three
    // values.
    EXPECT_EQ(v.wet.value, -6);
    EXPECT_EQ(v.dry.value, -2);

    const LdB<signed char> loud(3);
    // Presets leave the gains alone, so the wet gain is moved by hand to show that row 0 restores
    // it too.
    LDBEdit::SetValue(PanelView(), kReverbWetId, &loud);
    Set(Panel().diffusion, 90, kReverbDiffusionId);
    Choose(kReverbPresetId, kReverbPresetCommand, 0);
    v = Panel().Values();
    EXPECT_EQ(v.decay, 300);
    EXPECT_EQ(v.predelay, 30);
    EXPECT_EQ(v.diffusion, 40);
    EXPECT_EQ(v.wet.value, -6);
    EXPECT_EQ(v.dry.value, -2);
}

TEST_F(ReverbDialogTest, TheTabIsStoredAtOnceAndTheRoomOnlyOnOk)
{
    Open();
    EXPECT_EQ(Panel().selectedTab, 0u);
    // Stops the test here, as the pointer is used right below.
    ASSERT_NE(Panel().pages, nullptr);
    EXPECT_EQ(Panel().pages->SelectedPage(), 0u);
    LTabView::SelectTab(PanelView(), kReverbTabViewId, 1);
    Panel().OnCommand(kReverbTabCommand, 0);
    // The fallback -1 tells a tab that was not stored from tab 0.
    EXPECT_EQ(ReadSettingInt("StoredValues", "ReverbTabSel", -1), 1);
    EXPECT_EQ(Panel().pages->SelectedPage(), 1u);
    // One page shown: the room's windows, not the simple ones.
    EXPECT_TRUE(Panel().pages->children[1]->IsShown(&Panel()));
    EXPECT_FALSE(Panel().pages->children[0]->IsShown(&Panel()));

    Set(Panel().roomLength, 30, kReverbLengthId);
    Choose(kReverbWallId, kReverbWallCommand, 3);
    EXPECT_EQ(ReadSettingInt("StoredValues", "ReverbRoomLength", -1), -1) << "not before OK";
    // Closing without OnOK is the cancel: the room changes above must be lost.
    dialog->DestroyWindow();
    dialog.reset();

    // Reopened after a cancel: the stored tab, the default room.
    Open();
    EXPECT_EQ(Panel().selectedTab, 1u);
    EXPECT_EQ(LTabView::GetCurrentTab(PanelView(), kReverbTabViewId), 1);
    EXPECT_EQ(Panel().ReadRoom().length, 20);
    Set(Panel().roomLength, 30, kReverbLengthId);
    Choose(kReverbWallId, kReverbWallCommand, 3);
    // The preset comes last on purpose. A room change after it would compute decay and predelay
    // anew and replace 50 and 25.
    Choose(kReverbPresetId, kReverbPresetCommand, 1);
    EXPECT_TRUE(dialog->OnOK());
    EXPECT_EQ(values.decay, 50);
    EXPECT_EQ(values.predelay, 25);
    EXPECT_EQ(ReadSettingInt("StoredValues", "ReverbRoomLength", -1), 30);
    EXPECT_EQ(ReadSettingInt("StoredValues", "ReverbWallAbsCoeffIdx", -1), 3);
    // Still the default 20, although the room is now 30 long: a new length does not move the
    // source.
    EXPECT_EQ(ReadSettingInt("StoredValues", "ReverbSourcePosY", -1), 20);
    // (0.015 x 450 + 0.14 x 450 + 0.015 x 450) / 1350 = 0.0567, shown as 0.057.
    EXPECT_EQ(ReadSettingInt("StoredValues", "ReverbMeanAbsCoeff", -1), 57);
    // Thousandths survive the store: 0.029 x 1000 is 28.999... in binary.
    Panel().meanAbsorption.SetValueDouble(0.029);
    EXPECT_TRUE(dialog->OnOK());
    // Cutting the product instead of rounding it would store 28.
    EXPECT_EQ(ReadSettingInt("StoredValues", "ReverbMeanAbsCoeff", -1), 29);
    dialog->DestroyWindow();
    dialog.reset();

    Open();
    // The first reopening showed 20 after the cancel. Now OK has stored the new length.
    EXPECT_EQ(Panel().ReadRoom().length, 30);
    EXPECT_EQ(Panel().ReadRoom().listenerY, 10) << "stored, not recomputed from the new length";
    EXPECT_EQ(LPullDownList::GetSelectedIndex(PanelView(), kReverbWallId), 3);
}

TEST_F(ReverbDialogTest, ThePreviewStreamIsTheRoomReverbOfTheControls)
{
    Open();
    Choose(kReverbPresetId, kReverbPresetCommand, 2); // "Bathroom": 250 ms, 50 ms, 50 %
    const std::vector<float> out = Processed(kRate / 2);
    // Making the preview stream is enough to update them, with no OK in between.
    EXPECT_EQ(values.decay, 250) << "written into the caller's values";
    EXPECT_EQ(values.predelay, 50);

    // The reference is set up by hand from the preset's figures and fed the same clicks, so any
    // setting the dialog passes wrongly shows as a differing sample.
    RoomReverbProcess expected;
    expected.settings.decay_ms = 250;
    expected.settings.predelay_ms = 50;
    expected.settings.diffusion = 50;
    // Four limits of 16 bits each, the lowest in the low bits. The ull suffix is needed because
    // shifts by 32 and 48 do not fit an int.
    expected.settings.band_limits = 20 | (200ull << 16) | (800ull << 32) | (16000ull << 48);
    expected.settings.wet = LdB<signed char>(-6);
    expected.settings.dry = LdB<signed char>(-2);
    LSoundSource reference;
    expected.CreateStream(reference, Source(Clicks(kRate / 2)));
    std::vector<float> want(size_t(kRate / 2));
    reference->Read(want.data(), kRate / 2);
    ASSERT_EQ(out.size(), want.size());
    double energy = 0;
    for (size_t f = 0; f < out.size(); ++f) {
        // Stops at the first difference, which f names, instead of reporting thousands.
        ASSERT_FLOAT_EQ(out[f], want[f]) << f;
        // Leaves out the click and the 100 frames after it, so the sum holds only what the reverb
        // adds in between.
        if (f % (kRate / 4) > 100)
            energy += out[f] * out[f];
    }
    EXPECT_GT(energy, 0.0) << "a tail after each click";
}

TEST_F(ReverbDialogTest, ARoomChangeWhilePlayingIsHeardByLiveRerenderWithoutStopping)
{
    pa::testing::SetClock(pa::testing::Clock::kManual);
    LSoundPlayer player;
    // Four seconds of input, while the test plays about one, so the end is never reached.
    ReverbDialog* d = Open(&player, 4 * kRate);
    d->OnCommand(kEffectPlayButtonId, 0);
    ASSERT_TRUE(player.IsPlaying());
    auto play = [&](int64_t frames) {
        for (int64_t done = 0; done < frames; done += 512) {
            // Blocks are pulled only with 16,384 frames ready. An underrun counted below would
            // therefore come from the change of stream and not from the test's pace.
            ASSERT_TRUE(WaitFor([&] { return player.output.GetBufferedFrames() >= 16384; }));
            pa::testing::Pump(512);
        }
    };
    // 22,050 frames are rounded up to 44 blocks, or 22,528 frames.
    play(kRate / 2);
    // Holding the old stream keeps its address in use, so the comparison below cannot be fooled by
    // a new stream at the same place.
    const LSoundSource before = player.Source();
    Set(Panel().roomWidth, 40, kReverbWidthId);
    EXPECT_TRUE(player.IsPlaying()) << "no stop";
    EXPECT_NE(player.Source().Get(), before.Get()) << "the new stream plays in place";
    EXPECT_EQ(values.decay, Panel().decay.GetValue()) << "the preview took the new values";
    play(kRate / 2);
    EXPECT_EQ(pa::testing::GetTap(kDevice).underruns, 0u) << "no gap";
    // Must come before the local player goes out of scope, since the dialog keeps a pointer to it
    // until TearDown.
    d->DestroyWindow();
    EXPECT_FALSE(player.IsPlaying());
}

} // namespace
