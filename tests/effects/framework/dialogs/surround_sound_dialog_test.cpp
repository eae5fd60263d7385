// The Surround Sound Editor without a display, in a temporary settings store:
// the opening without stored settings, the layouts, deleting a channel, the
// speaker limits and their message, the ticks that enable OK, the gains and
// the preview mix of a sox-made tone, the list's position column after a
// release, envelopes swapped with the selected source and followed by its
// point, the preview worker drawing the selected source, Cancel writing
// nothing, and OK then reopening giving everything back.

#include "effects/framework/dialogs/surround/surround_sound_dialog.h"

#include "core/settings/settings_store.h"
#include "platform/audio/audio_unit.h"
#include "platform/audio/device_table.h"
#include "tests/effects/framework/dialogs/effect_dialog_fixture_helper.h"
#include "tests/effects/processors/sox_reference_helper.h"
#include "toolkit/controls/list_view.h"
#include "toolkit/controls/pull_down_list.h"
#include "toolkit/window/base/command_routing.h"
#include "toolkit/window/base/controls.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

namespace {

using fwtest::WaitFor;

std::string Stored(const std::string& section, const char* name)
{
    char value[kSettingTextSize];
    ReadSettingString(kSettingsCurrentUser, section.c_str(), name, "<none>", value);
    return value;
}

// Drives the dialog by calling its handlers and the panner's mouse methods directly, with the
// settings store and the dialog's result shared by successive openings in one test.
class SurroundDialogTest : public fwtest::EffectDialogFixture
{
protected:
    // The window goes while its dialog object still exists, then the borrowed window pointer is
    // cleared before the dialog is freed. The base fixture is torn down last, since the dialog may
    // use it until then.
    void TearDown() override
    {
        if (dialog && dialog->IsAlive())
            dialog->DestroyWindow();
        window = nullptr;
        dialog.reset();
        fwtest::EffectDialogFixture::TearDown();
    }
    // Source i is a sine of 220 * (i + 1) Hz named "take<i>.wav", so three sources sound at 220,
    // 440 and 660 Hz. The streams are passed in directly.
    static std::vector<KRSurroundSource> Sources(int n, int64_t frames = 4410)
    {
        std::vector<KRSurroundSource> list;
        for (int i = 0; i < n; ++i) {
            const std::string name = "take" + std::to_string(i) + ".wav";
            list.push_back(MakeSurroundSource(Sine(220.0 * (i + 1), frames), ("/tmp/" + name).c_str(), name.c_str()));
        }
        return list;
    }
    // An open dialog is destroyed without OK before the next one is made, so it writes no
    // settings. The settings store is kept between calls, which lets a test reopen and compare.
    // The pointer returned by an earlier call dangles after the next one.
    KRSurroundSoundDlg* Open(std::vector<KRSurroundSource> sources)
    {
        if (dialog && dialog->IsAlive())
            dialog->DestroyWindow();
        dialog = std::make_unique<KRSurroundSoundDlg>(std::move(sources), nullptr, &result);
        dialog->previewShown = false;
        Show(dialog.get(), kSurroundDialogWidthUnits, kSurroundDialogHeightUnits);
        return dialog.get();
    }
    platform::View* V() { return dialog->view.get(); }
    // Setting the check in the list is followed by the tick command sent by hand, which is what
    // carries the new state into the model.
    void Tick(int row, bool on)
    {
        LListView::SetRowChecked(V(), kSurroundListId, row, on);
        dialog->OnCommand(kSurroundTickCommand, 0);
    }
    // The index counts points, not channels: sources come first, then the speakers. The position
    // is copied before the press, so press and release land on the same pixel even if the point
    // moves.
    void Click(int point)
    {
        const KRSurroundModel::Point p = dialog->model.PointAt(point);
        dialog->panner.OnLButtonDown(p.x, p.y);
        dialog->panner.OnLButtonUp(p.x, p.y);
    }
    // One move is enough, since the move handler places the point at the pointer and decides the
    // routing; the release then updates the dialog's rows and records.
    void Drag(int point, int x, int y)
    {
        const KRSurroundModel::Point p = dialog->model.PointAt(point);
        dialog->panner.OnLButtonDown(p.x, p.y);
        dialog->panner.OnMouseMove(x, y);
        dialog->panner.OnLButtonUp(x, y);
    }
    std::string Cell(int row, int column)
    {
        char text[260] = {};
        LListView::GetItemTextAt(V(), kSurroundListId, row, column, text);
        return text;
    }
    // Room position of the speaker with this channel.
    void SpeakerRoom(int channel, double* x, double* y)
    {
        // Three numberings meet here: the channel gives a speaker index in panner order, that
        // gives a point index after the sources, and the point gives room coordinates.
        const KRSurroundModel& m = dialog->model;
        m.RoomOf(m.PointOfSpeaker(m.SpeakerOfChannel(channel)), x, y);
    }

    // Outlives the dialog, whose end stops it.
    std::unique_ptr<LSoundPlayer> player;
    std::unique_ptr<KRSurroundSoundDlg> dialog;
    // Written through the pointer handed to the dialog. It is declared after the dialog and so is
    // destroyed before it, which is why TearDown must end the dialog itself rather than leave that
    // to the members' destruction.
    SurroundEditorResult result;
};

TEST_F(SurroundDialogTest, WithoutStoredSettingsSourcesStandEvenlyAndNothingIsTicked)
{
    KRSurroundSoundDlg* d = Open(Sources(3));
    EXPECT_EQ(d->nsWindow->Title(), "Surround Sound Editor");
    const int s = d->PanSize();
    // Adding 0.5 before the truncation rounds to the nearest pixel: a character width of 7 gives
    // 227.5, then 228, and a width of 8 gives 260.
    EXPECT_EQ(s, int(std::trunc(32.5 * d->charWidthPixels + 0.5)));
    ASSERT_EQ(d->model.PointCount(), 3) << "no speakers";
    for (int i = 0; i < 3; ++i) {
        // The quarter is truncated before it is multiplied, and the order shows: a 262-pixel
        // panner puts the second source at 65 * 2 = 130, not at 131.
        EXPECT_EQ(d->model.PointAt(i).x, s / 4 * (i + 1)) << i;
        EXPECT_EQ(d->model.PointAt(i).y, s / 2) << i;
        EXPECT_FALSE(LListView::IsRowChecked(V(), kSurroundListId, i)) << i;
        EXPECT_EQ(Cell(i, 0), std::to_string(i + 1) + ". take" + std::to_string(i) + ".wav");
    }
    EXPECT_EQ(ItemText(kSurroundLayoutId, Selected(kSurroundLayoutId)), "Custom");
    EXPECT_EQ(Count(kSurroundLayoutId), 3);
    EXPECT_FALSE(Enabled(d, kCmdOK)) << "nothing ticked";
    EXPECT_FALSE(Enabled(d, kSurroundDeleteId)) << "no speaker selected";
    // The envelope box spans the client width inside the margins, flat.
    int w = 0, h = 0;
    d->GetSize(&w, &h);
    const int margin = int(std::trunc(2 * d->charWidthPixels + 0.5));
    // The margin of two character widths is rounded once and then taken off both sides, so the
    // width must be computed from the rounded margin.
    EXPECT_EQ(d->EnvelopeWidth(), w - 2 * margin);
    EXPECT_EQ(d->EnvelopeHeight(), int(std::trunc(6.15 * d->charHeightPixels + 0.5)));
    for (const KRSurroundSource& src : d->model.sources) {
        EXPECT_EQ(src.envelopeWidth, d->EnvelopeWidth());
        // A flat envelope is two points, at column 0 and at the last column, both at half the box
        // height, which stands for the room's centre.
        ASSERT_EQ(src.horizontal.count, 2u);
        EXPECT_EQ(src.horizontal.points[1].x, d->EnvelopeWidth());
        EXPECT_EQ(src.vertical.points[0].y, d->EnvelopeHeight() / 2);
    }
    // OK follows the number of ticked sources: one tick is enough to enable it, and removing that
    // tick disables it again.
    Tick(1, true);
    EXPECT_TRUE(Enabled(d, kCmdOK));
    EXPECT_TRUE(d->model.sources[1].selected);
    Tick(1, false);
    EXPECT_FALSE(Enabled(d, kCmdOK));
}

TEST_F(SurroundDialogTest, LayoutsAndDeletingAChannelRenumberTheRest)
{
    KRSurroundSoundDlg* d = Open(Sources(2));
    // The list index picks the layout: 0 is Custom, 1 is 5.1 with six speakers, 2 is 7.1 with
    // eight.
    Choose(kSurroundLayoutId, 1, kSurroundLayoutCommand);
    ASSERT_EQ(d->model.SpeakerCount(), 6);
    double x = 0, y = 0;
    SpeakerRoom(3, &x, &y);
    EXPECT_NEAR(x, 0.0, 1e-12);
    // Speakers stand on whole pixels, so a room coordinate can be off by up to one pixel, 2 / 260
    // or about 0.008 in a 260-pixel panner. The tolerance leaves room for that.
    EXPECT_NEAR(y, 0.75, 0.01);
    EXPECT_TRUE(d->model.IsLfe(d->model.SpeakerOfChannel(3)));
    Choose(kSurroundLayoutId, 2, kSurroundLayoutCommand);
    ASSERT_EQ(d->model.SpeakerCount(), 8) << "7.1 replaces 5.1";
    Choose(kSurroundLayoutId, 0, kSurroundLayoutCommand);
    EXPECT_EQ(d->model.SpeakerCount(), 8) << "Custom places nothing";

    Choose(kSurroundLayoutId, 1, kSurroundLayoutCommand);
    // Where channels 2 to 5 stand before channel 1 goes.
    std::vector<std::pair<double, double>> before(6);
    // Positions are kept by channel because panner order differs from channel order: the LFE
    // speaker comes first among the speakers, whatever its channel.
    for (int c = 0; c < 6; ++c)
        SpeakerRoom(c, &before[size_t(c)].first, &before[size_t(c)].second);
    EXPECT_FALSE(Enabled(d, kSurroundDeleteId));
    // The command is sent although the button is disabled, so the handler itself has to cope with
    // having no selected speaker.
    d->OnCommand(kSurroundDeleteId, 0);
    EXPECT_EQ(d->model.SpeakerCount(), 6) << "Delete without a selected speaker does nothing";
    Click(d->model.PointOfSpeaker(d->model.SpeakerOfChannel(1)));
    EXPECT_TRUE(Enabled(d, kSurroundDeleteId));
    d->OnCommand(kSurroundDeleteId, 0);
    ASSERT_EQ(d->model.SpeakerCount(), 5);
    EXPECT_FALSE(Enabled(d, kSurroundDeleteId)) << "no speaker selected after a deletion";
    // Old channels 2 to 5 must now answer as 1 to 4, hence the c + 1. The tolerance is tight
    // because a deletion renumbers the speakers without moving them.
    for (int c = 1; c < 5; ++c) {
        SpeakerRoom(c, &x, &y);
        EXPECT_NEAR(x, before[size_t(c + 1)].first, 1e-12) << c;
        EXPECT_NEAR(y, before[size_t(c + 1)].second, 1e-12) << c;
    }
    // The flag travels with the speaker, not with the number: channel 3 was LFE before the
    // deletion and channel 2 is after it.
    EXPECT_TRUE(d->model.IsLfe(d->model.SpeakerOfChannel(2))) << "the LFE speaker, now channel 2, stays LFE";
    EXPECT_EQ(d->model.LfeCount(), 1);
    // The records by channel follow the panner.
    EXPECT_TRUE(d->model.speakers[2].lfe);
    EXPECT_FALSE(d->model.speakers[3].lfe);
}

// Two limits apply, one on points and one on speakers. With 32 sources the point limit comes
// first, at 32 + 31 = 63 points. With 2 sources the speaker limit comes first, at 32 speakers and
// just 34 points.
TEST_F(SurroundDialogTest, SpeakerLimits)
{
    struct Case
    {
        int sources;
        bool lfe;
        int expectAdded;         // speakers after asking for 40
        const char* informative; // the message, or null when none comes
    } cases[] = {
        {32, false, 31, nullptr}, // the 64th point is refused without a word
        {2, false, 32, "You cannot add any more speakers."},
        {2, true, 32, "You cannot add any more LFE speakers."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sources);
        KRSurroundSoundDlg* d = Open(Sources(c.sources, 64));
        // Alerts pile up in the fixture, so those of the previous case are dropped before this one
        // counts its own.
        alerts.clear();
        for (int k = 0; k < 40; ++k)
            d->OnCommand(c.lfe ? kSurroundAddLfeId : kSurroundAddId, 0);
        // The last speaker added still follows the pointer; the release lets it go before the
        // model is examined.
        d->panner.OnLButtonUp(0, 0);
        EXPECT_EQ(d->model.SpeakerCount(), c.expectAdded);
        // Channels must run without a gap from 0 to the speaker count less one, also after refused
        // additions.
        for (int ch = 0; ch < c.expectAdded; ++ch)
            EXPECT_GE(d->model.SpeakerOfChannel(ch), 0) << ch;
        if (!c.informative) {
            EXPECT_TRUE(alerts.empty());
            continue;
        }
        // Each of the 8 refused additions brings its own message. The assertion also guards the
        // reads of alerts[0] below.
        ASSERT_EQ(alerts.size(), 40u - 32u);
        EXPECT_EQ(alerts[0].message, "Max limit of speakers reached");
        EXPECT_EQ(alerts[0].detail, c.informative);
        EXPECT_EQ(alerts[0].buttons, std::vector<std::string>{"OK"});
    }
}

TEST_F(SurroundDialogTest, AnAddedSpeakerFollowsThePointerUntilTheRelease)
{
    KRSurroundSoundDlg* d = Open(Sources(1));
    d->OnCommand(kSurroundAddId, 0);
    ASSERT_EQ(d->model.SpeakerCount(), 1);
    // Speaker 0 is point 1 here, because the one source takes point 0.
    const int point = d->model.PointOfSpeaker(0);
    EXPECT_EQ(d->model.PointAt(point).x, d->PanSize() / 2);
    d->panner.OnMouseMove(40, 50);
    EXPECT_EQ(d->model.PointAt(point).x, 40);
    EXPECT_EQ(d->model.PointAt(point).y, 50);
    d->panner.OnLButtonUp(40, 50);
    d->panner.OnMouseMove(90, 90);
    EXPECT_EQ(d->model.PointAt(point).x, 40) << "released";
    // The record follows the panner at the release.
    double x = 0, y = 0;
    // The expected record comes from the same pixels through the same conversion, so the values
    // can be compared for exact equality.
    SurroundPannerToRoom(40, 50, d->PanSize(), d->PanSize(), &x, &y);
    EXPECT_EQ(d->model.speakers[0].x, x);
    EXPECT_EQ(d->model.speakers[0].y, y);
}

// One ticked, unrouted 1 kHz tone on speaker 2's position over 5.1.
TEST_F(SurroundDialogTest, GainsAndPreviewOfATickedToneOnTheFrontSpeaker)
{
    // The process id keeps test processes running at the same time from sharing the file.
    const std::string raw = "/tmp/klangor-surround-dialog-" + std::to_string(getpid()) + ".f32";
    ASSERT_TRUE(RunSox("-n -r 44100 -c 1 -e floating-point -b 32 -t raw " + raw + " synth 0.25 sine 1000"));
    const std::vector<float> tone = ReadRawFloats(raw);
    std::remove(raw.c_str());
    // 0.25 s at 44100 Hz is 11025 samples. The file is removed before this check, so a wrong
    // length leaves nothing behind.
    ASSERT_EQ(tone.size(), 11025u);

    std::vector<KRSurroundSource> sources = Sources(2);
    sources[0].stream = LSoundSource(new TestBufferSource(kRate, 1, tone));
    KRSurroundSoundDlg* d = Open(std::move(sources));
    Choose(kSurroundLayoutId, 1, kSurroundLayoutCommand);
    Tick(0, true);
    const KRSurroundModel::Point front = d->model.PointAt(d->model.PointOfSpeaker(d->model.SpeakerOfChannel(2)));
    // Placed there without a drag, so it stays panned.
    d->model.MovePoint(0, front.x, front.y);
    // With blur 10 the source sits at a distance of 0.1 from the front speaker and the formula can
    // be checked. With blur 0 the distance is 0 and the formula would divide by it, so the checks
    // are then finite gains, unit power and a silent LFE.
    for (int blur : {10, 0}) {
        SCOPED_TRACE(blur);
        d->blurWindow.SetValue(blur);
        d->OnCommand(kSurroundBlurId, 0);
        EXPECT_EQ(d->model.Blur(), blur / 100.0);
        ASSERT_EQ(d->model.sources[0].assignedChannel, -1);
        // With no source selected the gain lines sum the ticked, unrouted sources. Source 0 is the
        // one such source, so the sum equals its own gains.
        ASSERT_EQ(d->model.selectedSource, -1);
        // The formula by hand: dk = sqrt(dx^2 + dy^2 + blur^2), the LFE out.
        const double sx = d->model.sources[0].x, sy = d->model.sources[0].y, b = blur / 100.0;
        std::vector<double> expect(6, 0.0);
        double s = 0;
        for (int c = 0; c < 6; ++c) {
            const KRSurroundSpeaker& k = d->model.speakers[c];
            const double dk = std::sqrt((k.x - sx) * (k.x - sx) + (k.y - sy) * (k.y - sy) + b * b);
            // The sum s makes the squared gains add up to 1. For two speakers of weight 1 at
            // distances 0.1 and 0.5, s is 100 + 4 = 104, the gains are about 0.981 and 0.196, and
            // their squares add to 1. A zero distance is left out to avoid dividing by it.
            if (!k.lfe && dk > 0)
                s += k.weight * k.weight / (dk * dk);
        }
        double squares = 0;
        for (int c = 0; c < 6; ++c) {
            const double g = d->panner.gains[size_t(c)];
            EXPECT_TRUE(std::isfinite(g)) << c;
            squares += g * g;
            if (blur > 0) {
                const KRSurroundSpeaker& k = d->model.speakers[c];
                const double dk = std::sqrt((k.x - sx) * (k.x - sx) + (k.y - sy) * (k.y - sy) + b * b);
                expect[size_t(c)] = k.lfe ? 0.0 : k.weight / (dk * std::sqrt(s));
                EXPECT_NEAR(g, expect[size_t(c)], 1e-12) << c;
            }
        }
        EXPECT_NEAR(squares, 1.0, 1e-9);
        EXPECT_EQ(d->panner.gains[3], 0.0);

        LSoundSource ignored = Sine(440, 100);
        LSoundSource mix;
        d->MakePreviewStream(mix, &ignored);
        ASSERT_NE(mix.Get(), ignored.Get()) << "the input is not used";
        ASSERT_EQ(mix->GetStatus(), kStreamOk);
        ASSERT_EQ(mix->GetChannels(), 6);
        mix->Seek(0);
        // Read counts frames while the buffer holds interleaved samples, so it needs six floats
        // for each of the 11025 frames.
        std::vector<float> out(11025 * 6);
        mix->Read(out.data(), 11025);
        std::vector<double> energy(6, 0.0);
        for (size_t f = 0; f < 11025; ++f)
            for (size_t c = 0; c < 6; ++c)
                energy[c] += double(out[f * 6 + c]) * out[f * 6 + c];
        // The source stands on channel 2's speaker, so the other full-range channels must each
        // carry less energy than that one.
        for (int c : {0, 1, 4, 5})
            EXPECT_LT(energy[size_t(c)], energy[2]) << c;
        EXPECT_EQ(energy[3], 0.0) << "the LFE is fed nothing";
    }
    // Without a speaker the input is the preview.
    d->model.MovePoint(0, 0, d->PanSize());
    // The source has been moved to the corner, off the front speaker's spot. Speaker 0 is clicked
    // each time because the remaining speakers close up after a deletion, so six rounds empty the
    // model.
    for (int k = 0; k < 6; ++k) {
        Click(d->model.PointOfSpeaker(0));
        d->OnCommand(kSurroundDeleteId, 0);
    }
    ASSERT_EQ(d->model.SpeakerCount(), 0);
    LSoundSource input = Sine(440, 100), same;
    d->MakePreviewStream(same, &input);
    // The very same stream object must come back, not a copy or a wrapper that sounds alike.
    EXPECT_EQ(same.Get(), input.Get());
}

TEST_F(SurroundDialogTest, GainLinesSumTickedUnroutedSourcesUnlessOneIsSelected)
{
    KRSurroundSoundDlg* d = Open(Sources(3));
    Choose(kSurroundLayoutId, 1, kSurroundLayoutCommand);
    for (int i = 0; i < 3; ++i)
        Tick(i, true);
    d->model.MovePoint(0, 30, 40);
    d->model.MovePoint(1, 200, 60);
    // MovePoint changes the model without any panner message, so the dialog has to be told to
    // recompute the gain lines.
    d->ApplyPannerState();
    // Recomputes one source's gains from the model's current positions, apart from the dialog's
    // own sum. The output vector must hold one value per speaker.
    auto gainsOf = [&](int i) {
        std::vector<SpeakerPosition> sp = d->model.SpeakerPositions();
        std::vector<double> g(sp.size());
        ComputeSpeakerGains(d->model.sources[size_t(i)].x, d->model.sources[size_t(i)].y, sp.data(), int(sp.size()),
                            g.data(), d->model.Blur());
        return g;
    };
    // Taken before the drop below. Sources 0 and 1 do not move afterwards, so their gains stay
    // valid as expected values to the end of the test.
    const std::vector<double> g0 = gainsOf(0), g1 = gainsOf(1), g2 = gainsOf(2);
    for (size_t c = 0; c < 6; ++c)
        EXPECT_NEAR(d->panner.gains[c], g0[c] + g1[c] + g2[c], 1e-12) << c;
    // Source 2 dropped onto channel 0's speaker is routed and leaves the sum.
    const KRSurroundModel::Point left = d->model.PointAt(d->model.PointOfSpeaker(d->model.SpeakerOfChannel(0)));
    // Three pixels right and two up is within the ten-pixel reach, so the drop routes the source
    // without hitting the speaker exactly.
    Drag(2, left.x + 3, left.y - 2);
    EXPECT_EQ(d->model.sources[2].assignedChannel, 0);
    EXPECT_EQ(d->model.selectedSource, 2);
    // The selection decides alone: sources 0 and 1 are still panned, yet the lines are zero
    // because the selected source has no panning gains.
    for (double g : d->panner.gains)
        EXPECT_EQ(g, 0.0) << "the selected source is routed";
    Click(1);
    for (size_t c = 0; c < 6; ++c)
        EXPECT_NEAR(d->panner.gains[c], g1[c], 1e-12) << c;
    d->panner.OnLButtonDown(1, 1); // empty space: no source selected
    d->panner.OnLButtonUp(1, 1);
    // Clearing the selection brings the sum back, now over sources 0 and 1, since a routed source
    // stays out although it is ticked.
    for (size_t c = 0; c < 6; ++c)
        EXPECT_NEAR(d->panner.gains[c], g0[c] + g1[c], 1e-12) << c;
}

TEST_F(SurroundDialogTest, AReleaseRewritesTheFirstRowThatDiffers)
{
    KRSurroundSoundDlg* d = Open(Sources(3));
    for (int i = 0; i < 3; ++i)
        Tick(i, true);
    // The rows show the positions the sources arrived with until a release.
    EXPECT_EQ(Cell(0, 1), "0.000, 0.000");
    // One release rewrites at most one row, searching from the top. Row 0 is already out of date
    // from the opening, so it is corrected first and the dragged row 2 has to wait.
    Drag(2, 10, 20);
    char expect[64];
    std::snprintf(expect, sizeof expect, "%.3f, %.3f", d->model.sources[0].x, d->model.sources[0].y);
    EXPECT_EQ(Cell(0, 1), expect) << "the first row that differs, not the dragged one";
    EXPECT_EQ(Cell(2, 1), "0.000, 0.000");
    // These two releases correct rows 1 and 2 in turn, which is why row 2 is checked after the
    // second one.
    d->panner.OnLButtonUp(10, 20);
    d->panner.OnLButtonUp(10, 20);
    std::snprintf(expect, sizeof expect, "%.3f, %.3f", d->model.sources[2].x, d->model.sources[2].y);
    EXPECT_EQ(Cell(2, 1), expect);
}

TEST_F(SurroundDialogTest, EnvelopesFollowTheSelectedSource)
{
    KRSurroundSoundDlg* d = Open(Sources(2));
    Tick(0, true);
    Tick(1, true);
    Choose(kSurroundLayoutId, 1, kSurroundLayoutCommand);
    Click(0);
    ASSERT_EQ(d->model.selectedSource, 0);
    const int w = d->EnvelopeWidth(), h = d->EnvelopeHeight();
    // Source 0's horizontal envelope rises from the bottom to the top.
    d->horizontal.count = 2;
    // Box pixels count downwards, so y = h is the bottom, or -1 in the room, and y = 0 is the top,
    // or +1.
    d->horizontal.points[0] = {0, uint16_t(h)};
    d->horizontal.points[1] = {uint16_t(w), 0};
    // The points were written straight into the editor's curve without a curve message, so the
    // dialog is told by hand before another source is selected.
    d->ApplyPannerState();
    Click(1);
    ASSERT_EQ(d->model.selectedSource, 1);
    EXPECT_EQ(d->model.sources[0].horizontal.points[0].y, h) << "kept by source 0";
    EXPECT_EQ(d->horizontal.points[0].y, h / 2) << "source 1's flat envelope in the editor";
    Click(0);
    EXPECT_EQ(d->horizontal.points[0].y, h) << "source 0's back in the editor";

    // The cursor at column c puts the source where its envelopes point.
    struct Case
    {
        int column;
    } cases[] = {{0}, {w / 2}, {w}};
    for (const Case& c : cases) {
        // The message carries the column, and both envelopes are read there: the horizontal one
        // gives x, the vertical one y.
        dialog->OnMessage(kSurroundCursorMessage, c.column, 0);
        const double x = EvaluatePanEnvelope(d->horizontal, c.column, h);
        const double y = EvaluatePanEnvelope(d->vertical, c.column, h);
        const int half = d->PanSize() / 2;
        // An odd box height reaches a little past -1: held at the panner's edge.
        auto inside = [&](double v) { return std::clamp(int(std::trunc(v)), 0, d->PanSize()); };
        EXPECT_EQ(d->model.PointAt(0).x, inside(half + x * half)) << c.column;
        // Subtracted rather than added, because room y grows upwards and panner y downwards.
        EXPECT_EQ(d->model.PointAt(0).y, inside(half - y * half)) << c.column;
        // The room position is taken back from the rounded pixel, not from the envelope's exact
        // value: pixel 195 of 260 gives 2 * 65 / 260 = 0.5.
        EXPECT_DOUBLE_EQ(d->model.sources[0].x, 2.0 * (d->model.PointAt(0).x - half) / d->PanSize());
    }
    // A picked envelope point (74 with column 0) does the same at column 0.
    dialog->OnMessage(kSurroundCurveMessage, 0, 0);
    EXPECT_EQ(d->model.PointAt(0).x, 0) << "x = -1 at the bottom";
}

TEST_F(SurroundDialogTest, ThePreviewWorkerDrawsTheSelectedSourceOnlyWithPanEnvelopes)
{
    KRSurroundSoundDlg* d = Open(Sources(2, 44100));
    Tick(0, true);
    Click(0);
    LButton::SetState(V(), kSurroundPanEnvelopesId, 1);
    d->OnCommand(kSurroundPanEnvelopesId, 0);
    EXPECT_TRUE(d->editor.Sound().IsEmpty() || d->editor.Sound()->GetStatus() != kStreamOk)
        << "no speaker yet: the null stream";
    Choose(kSurroundLayoutId, 1, kSurroundLayoutCommand);
    // The command is sent again so that the dialog chooses the preview's sound anew, now that
    // there are speakers.
    d->OnCommand(kSurroundPanEnvelopesId, 0);
    // These sources were made without a waveform stream of their own, so the worker draws from the
    // stream the mix would use.
    ASSERT_EQ(d->editor.Sound().Get(), d->model.sources[0].stream.Get());
    EXPECT_TRUE(WaitFor([&] { return !d->IsPreviewSoundPending() && d->editor.ColumnsDone() > 0; }));
    EXPECT_TRUE(d->model.sources[0].panEnvelope);
    // Another source while the worker may still run: it is stopped first.
    Click(1);
    d->OnCommand(kSurroundPanEnvelopesId, 0);
    EXPECT_EQ(d->editor.Sound().Get(), d->model.sources[1].stream.Get());
    LButton::SetState(V(), kSurroundPanEnvelopesId, 0);
    d->OnCommand(kSurroundPanEnvelopesId, 0);
    EXPECT_FALSE(d->model.sources[1].panEnvelope);
    EXPECT_TRUE(d->editor.Sound().IsEmpty() || d->editor.Sound()->GetStatus() != kStreamOk);
}

// The preview shown and playing on the null device while the selected source
// changes 20 times: the waveform worker reads each source's stream of its
// own, never the one the playing mix wraps, so the device gets exactly the
// mix rendered alone (and the thread sanitizer sees no race).
TEST_F(SurroundDialogTest, TheWaveformWorkerReadsItsOwnStreamWhileThePreviewPlays)
{
    namespace pa = platform::audio;
    constexpr int kSpeakers = 6;
    // Eight seconds outlast the 21 rounds of 4096 frames played below, 86016 in all, so the
    // comparison does not run into the end of the tones.
    constexpr int64_t kFrames = 8 * kRate;
    table[0].outputChannels = kSpeakers;
    pa::testing::SetDeviceTable(&table);
    // The device takes frames when Pump is called, not in real time, so the test decides how much
    // is played between two selections.
    pa::testing::SetClock(pa::testing::Clock::kManual);
    std::vector<std::vector<float>> tones;
    for (double hz : {330.0, 550.0}) {
        std::vector<float> t(static_cast<size_t>(kFrames));
        for (int64_t i = 0; i < kFrames; ++i)
            t[size_t(i)] = 0.4f * float(std::sin(2 * std::numbers::pi * hz * double(i) / kRate));
        tones.push_back(std::move(t));
    }
    // Each call builds a separate stream over the same samples, so two readers of one tone do not
    // disturb each other's position.
    auto streamOf = [&](size_t i) {
        return LSoundSource(new TestBufferSource(kRate, 1, tones[i], kPeakBoundPcm));
    };
    std::vector<KRSurroundSource> sources;
    for (size_t i = 0; i < tones.size(); ++i) {
        const LSoundSource own = streamOf(i);
        const std::string name = "voice" + std::to_string(i) + ".wav";
        // The first stream feeds the mix; the one passed last becomes the source's waveform
        // stream, read by the worker.
        sources.push_back(MakeSurroundSource(streamOf(i), ("/tmp/" + name).c_str(), name.c_str(), &own));
    }
    player = std::make_unique<LSoundPlayer>();
    // Built here rather than through Open, which passes no player and hides the preview.
    dialog = std::make_unique<KRSurroundSoundDlg>(std::move(sources), player.get(), &result);
    KRSurroundSoundDlg* d = dialog.get();
    Show(d, kSurroundDialogWidthUnits, kSurroundDialogHeightUnits);
    Choose(kSurroundLayoutId, 1, kSurroundLayoutCommand);
    ASSERT_EQ(d->model.SpeakerCount(), kSpeakers);
    Tick(0, true);
    Tick(1, true);
    LButton::SetState(V(), kSurroundPanEnvelopesId, 1);
    d->OnCommand(kSurroundPanEnvelopesId, 0);
    // Both selected once, so each keeps the pan-envelope state it plays with.
    for (int i : {0, 1}) {
        Click(i);
        ASSERT_EQ(d->model.selectedSource, i);
    }
    ASSERT_TRUE(WaitFor([&] { return !d->IsWorkerRunning(); }));
    // The model the preview starts from, over streams nobody else reads.
    KRSurroundModel alone = d->model;
    // Copying the model copies its stream handles too, so each one is replaced; otherwise the
    // reference mix would read the streams that are playing.
    for (size_t i = 0; i < alone.sources.size(); ++i) {
        alone.sources[i].stream = streamOf(i);
        alone.sources[i].waveform.Reset();
    }

    d->OnCommand(kEffectPlayButtonId, 0);
    ASSERT_TRUE(player->IsPlaying());
    auto play = [&](int64_t frames) {
        for (int64_t done = 0; done < frames; done += 512) {
            // Waiting for 16384 buffered frames before taking 512 keeps the device from outrunning
            // the player, so an underrun cannot come from the test's own pace. A failed wait
            // leaves the lambda, not the whole test.
            ASSERT_TRUE(WaitFor([&] { return player->output.GetBufferedFrames() >= 16384; }));
            pa::testing::Pump(512);
        }
    };
    for (int change = 0; change < 20; ++change) {
        const int to = change % 2;
        Click(to);
        ASSERT_EQ(d->model.selectedSource, to) << change;
        // The pair of checks pins the separation down: the editor reads the waveform stream and
        // not the stream inside the playing mix.
        ASSERT_EQ(d->editor.Sound().Get(), d->model.sources[size_t(to)].waveform.Get()) << change;
        ASSERT_NE(d->editor.Sound().Get(), d->model.sources[size_t(to)].stream.Get()) << change;
        play(4096);
    }
    ASSERT_TRUE(WaitFor([&] { return !d->IsWorkerRunning() && !d->IsPreviewSoundPending(); }));
    EXPECT_GT(d->editor.ColumnsDone(), 0);
    play(4096);
    EXPECT_TRUE(player->IsPlaying());
    player->Stop();
    const pa::testing::Tap tap = pa::testing::GetTap(kDevice);
    EXPECT_EQ(tap.underruns, 0u);
    ASSERT_EQ(tap.channels.size(), size_t(kSpeakers));
    const size_t played = tap.channels[0].size();
    // Ensures that the comparison covers the stretch in which the selection kept changing, not a
    // short start.
    ASSERT_GE(played, size_t(20 * 4096));

    // The same mix alone, through a player of its own to the same device.
    pa::testing::ClearTaps();
    LSoundSource mix;
    alone.CreateMix(mix);
    ASSERT_EQ(mix->GetStatus(), kStreamOk);
    ASSERT_EQ(mix->GetChannels(), kSpeakers);
    mix->Seek(0);
    LSoundPlayer reference;
    reference.Play(mix, LSoundPlayer::kPlayNow);
    ASSERT_TRUE(reference.IsPlaying());
    // Whole blocks of 512 are pumped until at least as many frames have gone out as before, so the
    // reference may end up longer but not shorter.
    for (int64_t done = 0; done < int64_t(played); done += 512) {
        ASSERT_TRUE(WaitFor([&] { return reference.output.GetBufferedFrames() >= 16384; }));
        pa::testing::Pump(512);
    }
    reference.Stop();
    const pa::testing::Tap expected = pa::testing::GetTap(kDevice);
    ASSERT_EQ(expected.channels.size(), size_t(kSpeakers));
    ASSERT_GE(expected.channels[0].size(), played);

    double energy = 0;
    size_t wrong = 0, firstWrong = played;
    for (size_t c = 0; c < size_t(kSpeakers); ++c)
        for (size_t f = 0; f < played; ++f) {
            // The tap holds 32-bit integer samples, and dividing by the largest one brings them to
            // the range of -1 to 1.
            const double want = double(expected.channels[c][f]) / 2147483647.0;
            const double got = double(tap.channels[c][f]) / 2147483647.0;
            energy += want * want;
            if (std::fabs(got - want) > 1e-6) {
                ++wrong;
                firstWrong = std::min(firstWrong, f);
            }
        }
    // Two silent recordings would also match frame for frame, so the reference has to carry some
    // energy.
    EXPECT_GT(energy, 1.0) << "the mix is heard";
    EXPECT_EQ(wrong, 0u) << "first at frame " << firstWrong;
}

TEST_F(SurroundDialogTest, CancelWritesNothing)
{
    KRSurroundSoundDlg* d = Open(Sources(2));
    Tick(0, true);
    Choose(kSurroundLayoutId, 2, kSurroundLayoutCommand);
    // Destroying the window without OnOK is the cancel path, and both the settings and the result
    // must be left as they were.
    d->DestroyWindow();
    EXPECT_EQ(Stored("SurroundSoundEdit", "Type"), "<none>");
    EXPECT_EQ(Stored("SurroundSoundEdit", "SpeakerNum"), "<none>");
    EXPECT_TRUE(result.sources.empty());
}

TEST_F(SurroundDialogTest, OkAndReopeningGiveEverythingBack)
{
    KRSurroundSoundDlg* d = Open(Sources(3));
    Tick(0, true);
    Tick(2, true);
    Choose(kSurroundLayoutId, 1, kSurroundLayoutCommand);
    // Channel 1 goes, a custom speaker at the end, a weight and a blur.
    Click(d->model.PointOfSpeaker(d->model.SpeakerOfChannel(1)));
    d->OnCommand(kSurroundDeleteId, 0);
    d->OnCommand(kSurroundAddId, 0);
    d->panner.OnMouseMove(60, 70);
    d->panner.OnLButtonUp(60, 70);
    // After the deletion channel 3 is the former channel 4. The click selects it, so the weight
    // set next goes to this speaker.
    Click(d->model.PointOfSpeaker(d->model.SpeakerOfChannel(3)));
    d->weightWindow.SetValue(35);
    d->OnCommand(kSurroundWeightId, 0);
    d->blurWindow.SetValue(22);
    d->OnCommand(kSurroundBlurId, 0);
    Drag(0, 50, 30);
    Drag(1, 70, 200); // unticked: never routed
    Click(2);
    LButton::SetState(V(), kSurroundPanEnvelopesId, 1);
    d->OnCommand(kSurroundPanEnvelopesId, 0);
    // The first point keeps its flat start; the other two are added within the box, with the last
    // at the right edge.
    d->vertical.count = 3;
    d->vertical.points[1] = {uint16_t(d->EnvelopeWidth() / 3), 4};
    d->vertical.points[2] = {uint16_t(d->EnvelopeWidth()), 9};
    d->ApplyPannerState();
    // A full copy is needed, because the next Open frees the dialog that owns this model.
    const KRSurroundModel before = d->model;
    ASSERT_TRUE(d->OnOK());
    d->DestroyWindow();

    ASSERT_EQ(result.sources.size(), 3u);
    // 5.1 gives six speakers, less the one deleted, plus the one added.
    ASSERT_EQ(result.speakers.size(), 6u);
    EXPECT_DOUBLE_EQ(result.blur, 0.22);
    EXPECT_EQ(Stored("SurroundSoundEdit", "InitSpeakerPositions"), "0");
    // The type is the layout last chosen in the list; deleting and adding speakers by hand does
    // not turn it into Custom.
    EXPECT_EQ(Stored("SurroundSoundEdit", "Type"), "Surround 5.1");
    // The blur is stored as the percentage shown in the dialog, while the result and the model
    // hold the fraction 0.22. The weight below is stored as a fraction.
    EXPECT_EQ(Stored("SurroundSoundEdit", "SpatialBlur"), "22.0000000000000000");
    EXPECT_EQ(Stored("SurroundSoundEdit\\Speaker\\3\\", "Weight"), "0.3500000000000000");
    EXPECT_EQ(Stored("SurroundSoundEdit\\Source\\2\\VerticalPoints\\1\\", "y"), "4");

    // Fresh, unticked sources are passed in, so what matches below has come from the settings
    // store.
    KRSurroundSoundDlg* again = Open(Sources(3));
    const KRSurroundModel& m = again->model;
    // Room to panner and back as the conversions are written: trunc can lose
    // one pixel (2 / s in room units) on the way.
    const double pixel = 2.0 / again->PanSize() + 1e-12;
    EXPECT_EQ(ItemText(kSurroundLayoutId, Selected(kSurroundLayoutId)), "Surround 5.1");
    ASSERT_EQ(m.SpeakerCount(), 6);
    for (int c = 0; c < 6; ++c) {
        EXPECT_NEAR(m.speakers[c].x, before.speakers[c].x, pixel) << c;
        EXPECT_NEAR(m.speakers[c].y, before.speakers[c].y, pixel) << c;
        EXPECT_EQ(m.speakers[c].lfe, before.speakers[c].lfe) << c;
        EXPECT_EQ(m.speakers[c].weight, before.speakers[c].weight) << c;
        EXPECT_EQ(m.IsLfe(m.SpeakerOfChannel(c)), before.IsLfe(before.SpeakerOfChannel(c))) << c;
    }
    for (int i = 0; i < 3; ++i) {
        EXPECT_NEAR(m.sources[size_t(i)].x, before.sources[size_t(i)].x, pixel) << i;
        EXPECT_NEAR(m.sources[size_t(i)].y, before.sources[size_t(i)].y, pixel) << i;
        EXPECT_EQ(m.sources[size_t(i)].selected, before.sources[size_t(i)].selected) << i;
        EXPECT_EQ(LListView::IsRowChecked(V(), kSurroundListId, i), before.sources[size_t(i)].selected) << i;
        EXPECT_EQ(m.AssignedChannel(i), before.AssignedChannel(i)) << i;
    }
    EXPECT_EQ(m.selectedSource, 2);
    // The selected speaker is kept as a point index, so the source count is taken off to get the
    // speaker, whose channel can then be compared.
    EXPECT_EQ(m.ChannelOf(m.selectedSpeaker - m.SourceCount()), 3) << "the selected speaker by channel";
    ASSERT_EQ(again->vertical.count, 3u) << "the selected source's envelopes in the editor";
    EXPECT_EQ(again->vertical.points[1].y, 4);
    EXPECT_EQ(LButton::GetState(V(), kSurroundPanEnvelopesId), 1);
    EXPECT_EQ(again->blurWindow.GetValue(), 22);
    EXPECT_EQ(again->weightWindow.GetValue(), 35);
    EXPECT_DOUBLE_EQ(m.Blur(), 0.22);
}

TEST_F(SurroundDialogTest, TheMixOfTheAnswerHasOneChannelPerSpeaker)
{
    SurroundEditorResult answer;
    answer.sources = Sources(2, 100);
    answer.sources[0].stream = LSoundSource(new TestBufferSource(kRate, 1, std::vector<float>(100, 0.5f)));
    // An assigned channel takes the source out of the panning: it goes at full level to that
    // channel, whatever its position or the weights.
    answer.sources[0].assignedChannel = 2;
    answer.sources[1].selected = false;
    answer.speakers.resize(3);
    answer.speakers[0] = {-0.5, 0.5, 1.0, false};
    answer.speakers[1] = {0.5, 0.5, 1.0, false};
    answer.speakers[2] = {0.0, 0.9, 1.0, false};
    LSoundSource mix;
    CreateSurroundMix(answer, mix);
    ASSERT_EQ(mix->GetStatus(), kStreamOk);
    ASSERT_EQ(mix->GetChannels(), 3);
    std::vector<float> out(300);
    mix->Seek(0);
    mix->Read(out.data(), 100);
    for (int f = 0; f < 100; ++f) {
        // Samples are interleaved, so channel c of frame f is at f * 3 + c.
        EXPECT_EQ(out[size_t(f) * 3], 0.0f);
        EXPECT_EQ(out[size_t(f) * 3 + 1], 0.0f);
        EXPECT_EQ(out[size_t(f) * 3 + 2], 0.5f) << "routed whole to channel 2";
    }
    // With no source ticked there is nothing to mix, and the call hands back a stream whose status
    // is not OK rather than a silent one.
    answer.sources[0].selected = false;
    LSoundSource none;
    CreateSurroundMix(answer, none);
    EXPECT_NE(none->GetStatus(), kStreamOk);
}

} // namespace
