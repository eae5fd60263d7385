// The Envelope and Fade Advanced dialogs without a display: the factory
// curves become (frame, gain) nodes of the caller's fade effect in an editor
// of 400 x 200 over 44100 frames, the shapes, user presets as value arrays,
// and what OK and Cancel leave in a temporary data folder: the "envelope"
// curve file and the remembered preset row.

#include "effects/framework/dialogs/envelope_dialog.h"

#include "core/settings/settings_store.h"
#include "tests/audio/stream/test_sources.h"
#include "tests/toolkit/window/toolkit_window_helper.h"
#include "toolkit/controls/button.h"
#include "toolkit/controls/pull_down_list.h"
#include "toolkit/window/base/command_routing.h"
#include "toolkit/window/base/controls.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace {

// Checks how curve points in editor pixels become frame positions and gains, and what a dialog
// leaves behind for the next one. Open builds a dialog over the fixture's effect and point record,
// gives the editor a fixed size and runs the ready step. Tests then choose rows or edit the record
// directly, and Nodes has the dialog convert it into the effect. Settings and the data folder last
// for a whole test, so closing a dialog and opening another shows what was stored.
struct Node
{
    int64_t position;
    float gain;
};

class EnvelopeDialogTest : public ToolkitUiWithSettings
{
protected:
    void SetUp() override
    {
        ToolkitUiWithSettings::SetUp();
        char tmpl[] = "/tmp/klangor-envelope-data-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        // Kept in a member because the array ends with this function, while TearDown and CurveFile
        // still need the path.
        data_ = tmpl;
        setenv("XDG_DATA_HOME", data_.c_str(), 1);
    }
    void TearDown() override
    {
        // The dialog holds pointers to the effect and the points and uses the data folder, so it
        // goes before the folder and the settings do.
        dialog.reset();
        unsetenv("XDG_DATA_HOME");
        ASSERT_EQ(system(("rm -rf '" + data_ + "'").c_str()), 0);
        ToolkitUiWithSettings::TearDown();
    }
    template <class D = EnvelopeDialog> D* Open(int64_t frames = 44100)
    {
        // The points start afresh with each dialog but the effect does not, so its shape carries
        // over to the next one. Tests that reopen reset the dialog first; otherwise the old one
        // would live until the new one is constructed.
        points = KRCurvePoints{};
        // Unlike the editor's 400 x 200, so a record that was never fitted to the editor is
        // noticed.
        points.width = points.height = 255;
        std::vector<float> s(size_t(frames), 0.5f);
        auto* d = new D(Source(s), Source(s), nullptr, &effect, &points);
        dialog.reset(d);
        EXPECT_TRUE(LWindow::CreateTopLevelWindow(d, 640, 480, platform::kStyleTitled, false, nullptr));
        d->PrepareAndShow(kPositionOnScreen, false);
        // The editor at 400 x 200, then the ready step.
        d->PlaceSubview(d->editor.view.get(), 10, 10, 400, 200);
        // Runs after the editor has its size, because this step fits the points to it and every
        // expected coordinate counts on 400 x 200.
        d->OnReady();
        return d;
    }
    static LSoundSource Source(const std::vector<float>& s)
    {
        return LSoundSource(new TestBufferSource(44100, 1, s, 1.0f));
    }
    void ChooseRow(int row)
    {
        // Setting the index only moves the list; the command is what makes the dialog load the
        // row's curve.
        LPullDownList::SetSelectedIndex(dialog->view.get(), kEnvelopePresetComboId, row);
        dialog->OnCommand(kEffectPresetChangedCommand, 0);
    }
    std::vector<Node> Nodes()
    {
        // Converts the points as they are now, so changes a test makes straight in the record are
        // included without OK.
        dialog->FillEffect();
        std::vector<Node> out;
        for (const LFadePoint& p : effect.points)
            out.push_back({p.position, p.gain});
        return out;
    }
    int SelectedRow() { return LPullDownList::GetSelectedIndex(dialog->view.get(), kEnvelopePresetComboId); }
    std::vector<uint8_t> CurveFile()
    {
        // A file that does not exist reads as an empty vector, which is how the tests see that
        // nothing was written.
        std::ifstream in(data_ + "/klangor/envelope.dat", std::ios::binary);
        return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
    }

    std::string data_;
    FadeEffect effect;
    KRCurvePoints points;
    // Declared last and so destroyed first, while the effect and the points it refers to still
    // exist.
    std::unique_ptr<EnvelopeDialog> dialog;
};

TEST_F(EnvelopeDialogTest, FactoryCurvesBecomeNodesInFramesAndGains)
{
    Open();
    ASSERT_EQ(dialog->EditorWidth(), 400);
    ASSERT_EQ(dialog->EditorHeight(), 200);
    EXPECT_EQ(points.width, 400) << "the ready step fits the record to the editor";
    // The middle node is 200 / 400 x 44100 = 22050. Row 0 comes last, after a rising curve, so it
    // passes only if choosing it really replaces the points.
    struct Case
    {
        int row;
        std::vector<Node> nodes;
    } cases[] = {
        {2, {{0, 1.0f}, {44100, 0.0f}}},
        {3, {{0, 0.0f}, {22050, 1.0f}, {44100, 0.0f}}},
        {1, {{0, 0.0f}, {44100, 1.0f}}},
        {0, {{0, 1.0f}, {44100, 1.0f}}},
    };
    for (const Case& c : cases) {
        ChooseRow(c.row);
        const std::vector<Node> got = Nodes();
        // Stops on a wrong count, since the loop below indexes both lists by the same number.
        ASSERT_EQ(got.size(), c.nodes.size()) << c.row;
        for (size_t i = 0; i < got.size(); ++i) {
            EXPECT_EQ(got[i].position, c.nodes[i].position) << c.row << "/" << i;
            EXPECT_FLOAT_EQ(got[i].gain, c.nodes[i].gain) << c.row << "/" << i;
        }
    }
    // A point at the top doubles; positions are truncated.
    points.count = 3;
    // y counts down from the top and gain is 2 - 2 x y / 200, so 0 gives 2, 50 gives 1.5 and 200
    // gives silence.
    points.points[0] = {0, 0};
    points.points[1] = {133, 50};
    points.points[2] = {400, 200};
    const std::vector<Node> got = Nodes();
    EXPECT_FLOAT_EQ(got[0].gain, 2.0f);
    EXPECT_EQ(got[1].position, 14663) << "133 / 400 x 44100 = 14663.25";
    EXPECT_FLOAT_EQ(got[1].gain, 1.5f);
}

TEST_F(EnvelopeDialogTest, ShapesAndTheFlatButton)
{
    Open();
    EXPECT_EQ(LButton::GetState(dialog->view.get(), kEnvelopeLinearId), 1) << "the effect's shape 0";
    // Linear comes last because it is the shape at the start; tried first, it would pass even if
    // its button did nothing.
    const struct
    {
        int32_t id;
        uint32_t shape;
    } shapes[] = {{kEnvelopeLogarithmicId, 1},
                  {kEnvelopeExponentialId, 2},
                  {kEnvelopeSinusoidalId, 3},
                  {kEnvelopeLinearId, 0}};
    for (const auto& s : shapes) {
        dialog->OnCommand(s.id, 0);
        EXPECT_EQ(effect.curve, s.shape);
    }
    // Starts from three points, so the flat button has to remove one as well as level the rest.
    ChooseRow(3);
    dialog->OnCommand(kEnvelopeFlatButtonId, 0);
    EXPECT_EQ(SelectedRow(), 0);
    ASSERT_EQ(points.count, 2u);
    // 100 is half the editor's height, which is gain 1.
    EXPECT_EQ(points.points[0].y, 100);
    EXPECT_EQ(points.points[1].x, 400);
    EXPECT_EQ(points.points[1].y, 100);
}

TEST_F(EnvelopeDialogTest, UserPresetsAreValueArrays)
{
    Open();
    ChooseRow(3);
    // The current name becomes the last part of the settings section that the values are written
    // to.
    std::snprintf(dialog->currentName, sizeof dialog->currentName, "%s", "Dip");
    dialog->WritePresetValues();
    const char* section = "EffectPresets\\Envelope\\Dip";
    EXPECT_EQ(ReadSettingInt(section, "PointsX_Count", 0), 3);
    // The peak of row 3 in editor pixels: half of 400 across and half of 200 down.
    EXPECT_EQ(ReadSettingInt(section, "PointsX_1", 0), 200);
    EXPECT_EQ(ReadSettingInt(section, "PointsY_1", 0), 100);
    EXPECT_EQ(ReadSettingInt(section, "PointsY_2", 0), 200);

    // Goes back to two points first, so the three found afterwards can only come from the stored
    // preset.
    ChooseRow(0);
    dialog->ReadPresetValues("Dip");
    ASSERT_EQ(points.count, 3u);
    EXPECT_EQ(points.points[2].y, 200);

    // Unequal or out-of-range counts give the flat curve.
    struct Case
    {
        // In turn: counts that differ, too few points for a curve, and more than a curve may have.
        int xs, ys;
    } bad[] = {{3, 2}, {1, 1}, {65, 65}};
    for (const Case& c : bad) {
        WriteSettingInt("EffectPresets\\Envelope\\Bad", "PointsX_Count", c.xs);
        WriteSettingInt("EffectPresets\\Envelope\\Bad", "PointsY_Count", c.ys);
        // Puts three points in the record before each load, so a refused preset that left the old
        // curve standing would fail the count below.
        ChooseRow(3);
        dialog->ReadPresetValues("Bad");
        ASSERT_EQ(points.count, 2u) << c.xs << "/" << c.ys;
        EXPECT_EQ(points.points[0].y, points.points[1].y);
    }
}

TEST_F(EnvelopeDialogTest, OkWritesTheCurveFileAndTheRowCancelWritesNothing)
{
    Open();
    dialog->OnCommand(kCmdCancel, 0);
    EXPECT_TRUE(CurveFile().empty()) << "Cancel writes no file";
    char text[260];
    ReadSettingString(kSettingsCurrentUser, kEnvelopePresetSection, "SelectedPreset", "", text);
    EXPECT_STREQ(text, "");
    dialog.reset();

    // OK on the flat curve: two points.
    Open();
    ASSERT_TRUE(dialog->OnOK());
    std::vector<uint8_t> file = CurveFile();
    // One byte for the number of points and four for each of the two make 9.
    ASSERT_EQ(file.size(), 9u);
    EXPECT_EQ(file[0], 0x02);
    // As xxd reads it.
    if (FILE* xxd = popen(("xxd -p -l 1 '" + data_ + "/klangor/envelope.dat'").c_str(), "r")) {
        char line[16] = {};
        EXPECT_NE(fgets(line, sizeof line, xxd), nullptr);
        pclose(xxd);
        EXPECT_STREQ(line, "02\n");
    }
    dialog.reset();

    // OK with "Fade In": the next run shows the row, the curve from the file.
    Open();
    ChooseRow(1);
    ASSERT_TRUE(dialog->OnOK());
    // The row is remembered by its name and not by its number.
    ReadSettingString(kSettingsCurrentUser, kEnvelopePresetSection, "SelectedPreset", "", text);
    EXPECT_STREQ(text, "Fade In");
    file = CurveFile();
    ASSERT_EQ(file.size(), 9u);
    dialog.reset();
    std::remove((data_ + "/klangor/envelope.dat").c_str());
    {
        // A file with the Fade Out curve instead: the row stays, the curve is the file's.
        std::ofstream out(data_ + "/klangor/envelope.dat", std::ios::binary);
        const uint8_t bytes[] = {2, 0, 0, 100, 0, 200, 0, 200, 0};
        // The stream closes at the end of this block, which puts the bytes on disk before the next
        // dialog reads them.
        out.write(reinterpret_cast<const char*>(bytes), sizeof bytes);
    }
    Open();
    // Row and curve are stored apart: the settings still name the rising "Fade In", while the
    // points come from the file.
    EXPECT_EQ(SelectedRow(), 1);
    ASSERT_EQ(points.count, 2u);
    // y grows downwards, so a smaller y at the start means a louder start.
    EXPECT_LT(points.points[0].y, points.points[1].y) << "falling, as in the file";
}

TEST_F(EnvelopeDialogTest, FadeAdvancedOpensOnFadeOutAndLeavesItForTheEnvelope)
{
    // Whatever the file holds.
    Open();
    // Leaves a rising curve in the file, the opposite of what the next dialog must open with.
    ChooseRow(1);
    ASSERT_TRUE(dialog->OnOK());
    dialog.reset();

    // Uses the same folder and settings as the dialog before it, so row 2 and the falling gains
    // show that neither the file nor the remembered row decided the start.
    Open<FadeAdvancedDialog>();
    EXPECT_EQ(dialog->nsWindow->Title(), "Fade Advanced");
    EXPECT_EQ(SelectedRow(), 2);
    const std::vector<Node> nodes = Nodes();
    ASSERT_EQ(nodes.size(), 2u);
    EXPECT_FLOAT_EQ(nodes[0].gain, 1.0f);
    EXPECT_FLOAT_EQ(nodes[1].gain, 0.0f);
    EXPECT_EQ(nodes[1].position, 44100);
    // OK replaces the rising curve in the shared file, and the plain envelope dialog opened next
    // must show the falling one.
    ASSERT_TRUE(dialog->OnOK());
    dialog.reset();

    Open();
    ASSERT_EQ(points.count, 2u);
    EXPECT_EQ(points.points[1].y, points.height) << "the Fade Out curve ends at silence";
    // Half the height is gain 1, so the curve starts at the unchanged level. Comparing with the
    // record's own height keeps the check free of the editor's size.
    EXPECT_EQ(points.points[0].y, points.height / 2);
    const std::vector<Node> again = Nodes();
    EXPECT_FLOAT_EQ(again[1].gain, 0.0f);
    EXPECT_FLOAT_EQ(again[0].gain, 1.0f);
}

} // namespace
