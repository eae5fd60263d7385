// The Stereo Pan dialog without a display: pans and frames of the points in
// an editor of 600 x 101, the "Quickly Pan" point, the preset check after a
// point is released, user presets, the preview through the stereo pan
// stream, and what OK leaves for the next run in temporary folders.

#include "effects/framework/dialogs/stereo_pan_dialog.h"

#include "core/settings/settings_store.h"
#include "tests/audio/stream/test_sources.h"
#include "tests/toolkit/window/toolkit_window_helper.h"
#include "toolkit/controls/pull_down_list.h"
#include "toolkit/window/base/command_routing.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace {

TEST(StereoPanFigures, PanOfYAndTheQuickPanPoint)
{
    // The pan runs from -100 at y = 0 to 100 at y = h, and the fraction is dropped toward zero.
    // For y = 50 of 101, 200 * 50 / 101 - 100 is about -0.99 and gives 0, where rounding or
    // flooring would give -1.
    struct PanCase
    {
        double y, h;
        int pan;
    } pans[] = {{50, 101, 0}, {0, 101, -100}, {101, 101, 100}, {25, 100, -50}, {99, 100, 98}};
    for (const PanCase& c : pans)
        EXPECT_EQ(StereoPanOfY(c.y, c.h), c.pan) << c.y << "/" << c.h;

    // Ten and sixty second sounds put the point at 3 seconds: 3 / 10 of 600 is 180 and 3 / 60 is
    // 30. Four seconds and half a second put it halfway, at 300. No frames, a zero rate or an
    // editor one pixel wide give 1, so the point stays off x = 0 and nothing is divided by the
    // rate 0.
    struct QuickCase
    {
        int64_t frames;
        int32_t rate;
        uint16_t w, x;
    } quick[] = {{441000, 44100, 600, 180}, {176400, 44100, 600, 300},    {0, 44100, 600, 1},
                 {441000, 0, 600, 1},       {48000 * 60, 48000, 600, 30}, {22050, 44100, 600, 300},
                 {441000, 44100, 1, 1}};
    for (const QuickCase& c : quick)
        EXPECT_EQ(QuickPanPointX(c.frames, c.rate, c.w), c.x) << c.frames << " at " << c.rate;
}

class StereoPanDialogTest : public ToolkitUiWithSettings
{
protected:
    void SetUp() override
    {
        ToolkitUiWithSettings::SetUp();
        // mkdtemp writes the folder's final name over the X's, so this must be a writable array
        // and not a pointer to a literal.
        char tmpl[] = "/tmp/klangor-stereopan-data-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        data_ = tmpl;
        // Set before any dialog exists, because the curve file is looked up under this folder.
        // Each test gets a new one, so a first Open finds no curve.
        setenv("XDG_DATA_HOME", data_.c_str(), 1);
    }
    void TearDown() override
    {
        // The dialog goes first, while its data folder, its settings and the toolkit that the base
        // class ends are still there.
        dialog.reset();
        unsetenv("XDG_DATA_HOME");
        ASSERT_EQ(system(("rm -rf '" + data_ + "'").c_str()), 0);
        ToolkitUiWithSettings::TearDown();
    }
    void Open(int64_t frames = 441000)
    {
        // The points start empty on each Open, so a curve seen afterwards came from the dialog.
        // The pans are not cleared here; a test that opens twice does that itself.
        points = KRCurvePoints{};
        points.width = points.height = 255;
        // Two interleaved samples per frame, hence frames * 2 values.
        std::vector<float> s(size_t(frames) * 2, 0.5f);
        // The dialog works on the fixture's own lists through these pointers, which is how the
        // tests read its results and change points behind its back.
        dialog = std::make_unique<StereoPanDialog>(Source(s), Source(s), nullptr, &pans, &points);
        ASSERT_TRUE(
            LWindow::CreateTopLevelWindow(dialog.get(), 700, 400, platform::kStyleTitled, false, nullptr));
        dialog->PrepareAndShow(kPositionOnScreen, false);
        // The editor gets its fixed size before OnReady, since preset points are pixels of that
        // size. With 600 across and 441000 frames, one pixel is 735 frames.
        dialog->PlaceSubview(dialog->editor.view.get(), 10, 10, 600, 101);
        dialog->OnReady();
    }
    static LSoundSource Source(const std::vector<float>& s)
    {
        return LSoundSource(new TestBufferSource(44100, 2, s, 1.0f));
    }
    void ChooseRow(int row)
    {
        // The command carries no row number, so the list must show the new row before the command
        // is sent.
        LPullDownList::SetSelectedIndex(dialog->view.get(), kPanPresetComboId, row);
        dialog->OnCommand(kEffectPresetChangedCommand, 0);
    }
    std::vector<PositionValue> Nodes()
    {
        // Converts the current points into frames and pans in the shared list. The returned copy
        // stays as it is when a later call fills the list again.
        dialog->FillPanList();
        return pans;
    }

    std::string data_;
    std::vector<PositionValue> pans;
    KRCurvePoints points;
    // Declared after the lists it points to, so that it is destroyed before them.
    std::unique_ptr<StereoPanDialog> dialog;
};

TEST_F(StereoPanDialogTest, FactoryPresetsBecomeFramesAndPans)
{
    Open();
    ASSERT_EQ(dialog->EditorWidth(), 600);
    ASSERT_EQ(dialog->EditorHeight(), 101);
    EXPECT_EQ(dialog->SelectedRow(), 0) << "no curve file: the centre";
    char text[260];
    EXPECT_STREQ(LPullDownList::GetItemText(dialog->view.get(), kPanPresetComboId, 6, text),
                 "Pan Everything Right");
    struct Case
    {
        int row;
        // Pairs of frame and pan. The 132300 in rows 3 and 4 is the quick pan point: 180 of 600
        // pixels times 441000 frames, or 3 seconds. Those rows reach the far side there and hold
        // it to the end.
        std::vector<std::pair<int64_t, int64_t>> nodes;
    } cases[] = {
        {0, {{0, 0}, {441000, 0}}},
        {1, {{0, -100}, {441000, 100}}},
        {2, {{0, 100}, {441000, -100}}},
        {3, {{0, -100}, {132300, 100}, {441000, 100}}},
        {4, {{0, 100}, {132300, -100}, {441000, -100}}},
        {5, {{0, -100}, {441000, -100}}},
        {6, {{0, 100}, {441000, 100}}},
    };
    for (const Case& c : cases) {
        ChooseRow(c.row);
        const std::vector<PositionValue> got = Nodes();
        ASSERT_EQ(got.size(), c.nodes.size()) << c.row;
        for (size_t i = 0; i < got.size(); ++i) {
            EXPECT_EQ(got[i].position, c.nodes[i].first) << c.row << "/" << i;
            EXPECT_EQ(got[i].value, c.nodes[i].second) << c.row << "/" << i;
        }
        // Row 0 stands for no named preset, so choosing it must also clear the name left by the
        // row before.
        if (c.row >= 1) {
            EXPECT_STREQ(dialog->currentName,
                         LPullDownList::GetItemText(dialog->view.get(), kPanPresetComboId, c.row, text));
        } else {
            EXPECT_STREQ(dialog->currentName, "");
        }
    }
}

TEST_F(StereoPanDialogTest, ReleasingAMovedPointLeavesThePreset)
{
    Open();
    ChooseRow(6);
    // Released without a move: the row stays.
    dialog->OnMessage(kCurveReleaseMessage, 0, 0);
    EXPECT_EQ(dialog->SelectedRow(), 6);
    // Moves the point directly in the shared record, as a drag would, and leaves the check to the
    // release message. Row 6 had it at y = 101, the full right.
    points.points[1].y = 40;
    dialog->OnMessage(kCurveReleaseMessage, 0, 0);
    EXPECT_EQ(dialog->SelectedRow(), 0);
    EXPECT_STREQ(dialog->currentName, "");
    // Falling back to row 0 must not flatten the curve to the centre: the moved point keeps its
    // pan, 200 * 40 / 101 - 100, cut to -20.
    EXPECT_EQ(Nodes()[1].value, StereoPanOfY(40, 101));
}

TEST_F(StereoPanDialogTest, UserPresetsMatchAndReadAtMostSixtyFourPoints)
{
    // The numbered entries hold names, and each name is the key of the section with that preset's
    // points. They are written before Open, and their rows follow the seven factory rows: "Wobble"
    // is row 7 and "Many" row 8.
    WriteSettingInt("EffectPresets\\StereoPan", "PresetCount", 2);
    WriteSettingString(kSettingsCurrentUser, "EffectPresets\\StereoPan", "0", "Wobble");
    WriteSettingString(kSettingsCurrentUser, "EffectPresets\\StereoPan", "1", "Many");
    const char* wobble = "EffectPresets\\StereoPan\\Wobble";
    const int xs[] = {0, 300, 600}, ys[] = {10, 90, 10};
    WriteSettingInt(wobble, "PointsX_Count", 3);
    WriteSettingInt(wobble, "PointsY_Count", 3);
    for (int i = 0; i < 3; ++i) {
        WriteSettingInt(wobble, ("PointsX_" + std::to_string(i)).c_str(), xs[i]);
        WriteSettingInt(wobble, ("PointsY_" + std::to_string(i)).c_str(), ys[i]);
    }
    const char* many = "EffectPresets\\StereoPan\\Many";
    // The two counts differ and both exceed the limit, so the limit of 64 decides and not the
    // shorter array. With x = 2 * i the last point taken is number 63, at 126.
    WriteSettingInt(many, "PointsX_Count", 300);
    WriteSettingInt(many, "PointsY_Count", 280);
    for (int i = 0; i < 300; ++i) {
        WriteSettingInt(many, ("PointsX_" + std::to_string(i)).c_str(), 2 * i);
        WriteSettingInt(many, ("PointsY_" + std::to_string(i)).c_str(), 50);
    }
    Open();
    ChooseRow(7);
    ASSERT_EQ(points.count, 3u);
    EXPECT_EQ(points.points[1].y, 90);
    EXPECT_STREQ(dialog->currentName, "Wobble");
    EXPECT_EQ(dialog->MatchingRow(), 7);

    ChooseRow(8);
    EXPECT_EQ(points.count, 64u) << "the record never takes more than the editor holds";
    EXPECT_EQ(points.points[63].x, 126);

    // Written back as value arrays.
    ChooseRow(3);
    // The name is set after ChooseRow, which puts the factory preset's name there.
    // WritePresetValues uses it as the section to write, and the middle point of row 3 is stored
    // at the quick pan pixel, 180.
    std::snprintf(dialog->currentName, sizeof dialog->currentName, "%s", "Quick");
    dialog->WritePresetValues();
    EXPECT_EQ(ReadSettingInt("EffectPresets\\StereoPan\\Quick", "PointsX_Count", 0), 3);
    EXPECT_EQ(ReadSettingInt("EffectPresets\\StereoPan\\Quick", "PointsX_1", 0), 180);
}

TEST_F(StereoPanDialogTest, AUserPresetOutOfRangeOrOrderIsHeldToTheCurve)
{
    // Values a settings file may hold but the editor never writes: below 0,
    // past 16 bits, and x running backwards. As in a curve file, x is made
    // non-decreasing, so the nodes never go back in time.
    WriteSettingInt("EffectPresets\\StereoPan", "PresetCount", 1);
    WriteSettingString(kSettingsCurrentUser, "EffectPresets\\StereoPan", "0", "Wild");
    const char* wild = "EffectPresets\\StereoPan\\Wild";
    const int xs[] = {300, -5, 70000, 100, 600}, ys[] = {-3, 40, 99999, 50, 101};
    WriteSettingInt(wild, "PointsX_Count", 5);
    WriteSettingInt(wild, "PointsY_Count", 5);
    for (int i = 0; i < 5; ++i) {
        WriteSettingInt(wild, ("PointsX_" + std::to_string(i)).c_str(), xs[i]);
        WriteSettingInt(wild, ("PointsY_" + std::to_string(i)).c_str(), ys[i]);
    }
    Open();
    ChooseRow(7);
    ASSERT_EQ(points.count, 5u);
    // Each value is first held to 0..65535, then each x is raised to the one before it. So -5
    // becomes 0 and then 300, and 100 and 600 both become 65535 after the 70000. The y values are
    // held to the range but not ordered: 50 follows 65535.
    const KRCurvePoint expected[] = {{300, 0}, {300, 40}, {65535, 65535}, {65535, 50}, {65535, 101}};
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(points.points[i].x, expected[i].x) << i;
        EXPECT_EQ(points.points[i].y, expected[i].y) << i;
    }
    const std::vector<PositionValue> nodes = Nodes();
    ASSERT_EQ(nodes.size(), 5u);
    for (size_t i = 1; i < nodes.size(); ++i)
        EXPECT_GE(nodes[i].position, nodes[i - 1].position) << i;
    // Matching has to hold the stored values the same way before comparing; the raw ones differ
    // from the points and would match no row.
    EXPECT_EQ(dialog->MatchingRow(), 7) << "the preset still matches what it gave";
}

TEST_F(StereoPanDialogTest, ThePreviewIsTheStereoPanStreamOfTheNodes)
{
    Open(44100);
    ChooseRow(5);
    LSoundSource out;
    dialog->MakePreviewStream(out, &dialog->playInput);
    StereoPanProcess reference;
    // The reference stream gets the pans the dialog left in the shared list, and a source with the
    // same samples as the dialog's.
    reference.points = pans;
    LSoundSource want;
    reference.CreateStream(want, Source(std::vector<float>(88200, 0.5f)));
    std::vector<float> a(88200), b(88200);
    out->Seek(0);
    // Both streams are read in the same steps, so the exact comparison does not depend on block
    // size. The last block is short: 44100 - 43 * 1024 = 68 frames.
    for (size_t at = 0; at < 44100; at += 1024) {
        const LSoundTime n = LSoundTime(std::min<size_t>(1024, 44100 - at));
        out->Read(a.data() + at * 2, n);
        want->Read(b.data() + at * 2, n);
    }
    EXPECT_EQ(a, b);
    // Two silent streams would also be equal, so frame 1000 is checked on its own: sample 2000 is
    // its left channel and 2001 its right.
    EXPECT_GT(std::fabs(a[2000]), 0.1f) << "left carries the sound";
    EXPECT_LT(std::fabs(a[2001]), 1e-3f) << "right is silent when panned fully left";
}

TEST_F(StereoPanDialogTest, OkRemembersTheCurveAndTheNextRunFindsItsPreset)
{
    Open();
    ChooseRow(6);
    ASSERT_TRUE(dialog->OnOK());
    EXPECT_EQ(ReadSettingInt("EffectPresets\\StereoPan", "SelectedPreset", -1), 6);
    FILE* f = std::fopen((data_ + "/klangor/stereopan.dat").c_str(), "rb");
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(std::fgetc(f), 2);
    std::fclose(f);
    dialog.reset();

    // With the pans cleared here and the points in Open, the second dialog can know the curve just
    // from what OK stored.
    pans.clear();
    Open();
    EXPECT_EQ(dialog->SelectedRow(), 6) << "Pan Everything Right, found from the points";
    // Nodes also refreshes the shared list, which the next line reads.
    ASSERT_EQ(Nodes().size(), 2u);
    EXPECT_EQ(pans[0].value, 100);

    // Cancel writes nothing.
    ChooseRow(5);
    // Row 5 is chosen but not confirmed, so the stored row must still be the 6 that OK wrote.
    dialog->OnCommand(kCmdCancel, 0);
    EXPECT_EQ(ReadSettingInt("EffectPresets\\StereoPan", "SelectedPreset", -1), 6);
}

} // namespace
