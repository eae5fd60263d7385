// The compressor settings panel without a display, in a temporary settings
// store: its first state, the seven-point curve of the simple controls and
// the presets (read back from the settings file itself), the threshold
// corrections, "Default", the tabs, the hover text, and the advanced dialog
// run modally from the panel (a preset's values, the stored ones, clamping,
// Cancel).

#include "effects/framework/dialogs/drc_settings_panel.h"

#include "core/settings/settings_store.h"
#include "effects/framework/dialogs/drc_advanced_dialog.h"
#include "platform/prefs/preferences.h"
#include "platform/runloop/run_loop.h"
#include "tests/effects/framework/framework_test_helper.h"
#include "tests/toolkit/window/toolkit_window_helper.h"
#include "toolkit/controls/number_input.h"
#include "toolkit/controls/pull_down_list.h"
#include "toolkit/paint/meters/db_edit.h"
#include "toolkit/window/base/controls.h"
#include "toolkit/window/dialogs/tab_view.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

using Points = std::vector<std::pair<int, int>>;

// Stands in for the dialog that owns the panel. It keeps only the message ids, in order of
// arrival, so tests can check both how often and in what order the panel reports a change.
struct Listener : LWindowEventHandler
{
    void OnMessage(int32_t id, int64_t, int64_t) override { messages.push_back(id); }
    int Count(int32_t id) const
    {
        int n = 0;
        for (int32_t m : messages)
            n += m == id;
        return n;
    }
    std::vector<int32_t> messages;
};

// Hosts the panel in a window that is created but not shown. Tests write settings first, call
// Open, then set a control and send its command by hand, and finally compare the controls, the
// curve, the store and the messages.
class DRCPanel : public ToolkitUi
{
protected:
    void SetUp() override
    {
        ToolkitUi::SetUp();
        // The temporary store is entered before anything reads or writes a setting, and left only
        // after the last queued work has run.
        ASSERT_TRUE(config.Enter("drcpanel"));
        ASSERT_TRUE(LWindow::CreateTopLevelWindow(&win, 700, 560, platform::kStyleTitled, false, nullptr));
        win.isOpen = true;
        RegisterWindowEventHandler(&win, &listener);
    }
    void TearDown() override
    {
        // The hook is shared by all dialogs of this class and may hold references to locals of a
        // finished test, so it is cleared before the next test can open a dialog.
        DRCAdvancedDialog::ReadyHookForTesting() = nullptr;
        // The panel goes first, while its parent window and the registered listener still exist.
        panel.reset();
        UnregisterWindowEventHandler(&win);
        win.DestroyWindow();
        // Work that was posted during the test or by closing the window runs here, while the
        // temporary store is still in place.
        while (platform::RunLoop::PendingPosts() > 0)
            platform::RunLoop::Step(false);
        config.Leave();
        ToolkitUi::TearDown();
    }
    // Loads the curve and builds the panel from whatever is stored at this moment, so a test must
    // write its settings before calling it. Messages sent during creation are dropped, and later
    // counts start from zero.
    DRCSettingsPanel* Open()
    {
        ReadDRCCurvePoints(curve, "DRCPoints");
        // The panel works on the fixture's own curve through a pointer, which lets tests inspect
        // the points directly.
        panel = std::make_unique<DRCSettingsPanel>(&curve);
        panel->CreateAtPlaceholder(&win, 555);
        panel->SetRect(0, 0, 640, 520);
        listener.messages.clear();
        return panel.get();
    }
    platform::View* V() { return panel->view.get(); }
    int Db(int32_t id)
    {
        LdB<signed char> level;
        LDBEdit::GetValue(&level, V(), id);
        return level.value;
    }
    // Sets the edit's value and then delivers the command that reports an edit. The command is
    // what makes the panel correct the thresholds, rebuild the curve and store it.
    void SetDb(int32_t id, int db, int32_t command)
    {
        const LdB<signed char> level(static_cast<signed char>(db));
        LDBEdit::SetValue(V(), id, &level);
        panel->OnCommand(command, 0);
    }
    // Selecting a row from code is followed by the preset command, as after a choice by the user;
    // the tests look at the panel's reaction to that command.
    void ChoosePreset(int row)
    {
        LPullDownList::SetSelectedIndex(V(), kDRCPresetListId, row);
        panel->OnCommand(kDRCPresetCommand, 0);
    }
    std::string Stored(const char* section, const char* name)
    {
        char text[kSettingTextSize];
        // A missing key reads as an empty text, so comparing with "" checks that nothing was
        // written.
        ReadSettingString(kSettingsCurrentUser, section, name, "", text);
        return text;
    }
    // Rebuilds the curve from the numbered keys as pairs of input and output decibels. Without a
    // stored count the result is empty, and a missing coordinate shows up as 999, which no
    // expected point contains.
    Points StoredCurve()
    {
        Points out;
        const int n = ReadSettingInt("DRCPoints", "NumPoints", 0);
        for (int i = 0; i < n; ++i) {
            char in[32], o[32];
            std::snprintf(in, sizeof in, "Point%dDBIn", i);
            std::snprintf(o, sizeof o, "Point%dDBOut", i);
            out.push_back({ReadSettingInt("DRCPoints", in, 999), ReadSettingInt("DRCPoints", o, 999)});
        }
        return out;
    }
    // The value of a key as the settings file on disk holds it.
    std::string FileValue(const std::string& key)
    {
        // Reads the file directly instead of asking the settings functions, so a value that exists
        // only in memory would not be found.
        std::ifstream f(platform::prefs::DomainFile(kSettingsDomain));
        std::stringstream all;
        all << f.rdbuf();
        const std::string text = all.str();
        const size_t at = text.find("<key>" + key + "</key>");
        // The texts in parentheses cannot be mistaken for the numbers the tests expect, and they
        // tell a missing key from a missing value.
        if (at == std::string::npos)
            return "(absent)";
        const size_t open = text.find("<string>", at);
        const size_t close = text.find("</string>", open);
        if (open == std::string::npos || close == std::string::npos)
            return "(no value)";
        // The value starts after the 8 characters of the opening string tag, and the length leaves
        // those same 8 out.
        return text.substr(open + 8, close - open - 8);
    }

    fwtest::ConfigSandbox config;
    RecordingWindow win;
    Listener listener;
    // Declared before the panel, so the curve is still alive when the panel that points to it is
    // destroyed.
    DRCCurve curve;
    std::unique_ptr<DRCSettingsPanel> panel;
};

// Input and output are equal at every point. In order they are the floor, the start of the gate's
// drop, the gate threshold (-40), the compressor threshold (-20), the bend for the limiter, its
// flat end, and the end at 0 dB. Features that do nothing leave points lying on top of each other.
const Points kDefaultCurve = {{-60, -60}, {-60, -60}, {-40, -40}, {-20, -20}, {0, 0}, {0, 0}, {0, 0}};

TEST_F(DRCPanel, WithoutSettingsTheGraphicTabAndTheDefaultValuesAndNoCurveWritten)
{
    DRCSettingsPanel* p = Open();
    EXPECT_EQ(p->displayMode, 1u);
    EXPECT_EQ(LTabView::GetCurrentTab(V(), kDRCTabViewId), 1);
    EXPECT_EQ(LTabView::GetTabLabel(V(), kDRCTabViewId, 0), "Simple");
    EXPECT_EQ(LTabView::GetTabLabel(V(), kDRCTabViewId, 1), "Graphic");
    EXPECT_EQ(Db(kDRCCompressorThresholdId), -20);
    EXPECT_EQ(Db(kDRCLimiterThresholdId), 0);
    EXPECT_EQ(Db(kDRCGateThresholdId), -40);
    EXPECT_EQ(LPullDownList::GetSelectedIndex(V(), kDRCCompressorRatioId), 0);
    EXPECT_EQ(LPullDownList::GetSelectedIndex(V(), kDRCGateRatioId), 0);
    EXPECT_EQ(LPullDownList::GetItemCount(V(), kDRCGateRatioId), 6);
    ASSERT_EQ(LPullDownList::GetItemCount(V(), kDRCPresetListId), 7);
    char text[260];
    EXPECT_STREQ(LPullDownList::GetItemText(V(), kDRCPresetListId, 4, text), "Hard Limit");
    // The graph and the simple controls exist together, and the tab only decides which of them is
    // hidden. That is why the threshold values above can be read while the Graphic tab is in
    // front.
    EXPECT_FALSE(LControl::Find(V(), kDRCGraphId)->IsHiddenOrHasHiddenAncestor());
    EXPECT_TRUE(LControl::Find(V(), kDRCLimiterThresholdId)->IsHiddenOrHasHiddenAncestor());
    EXPECT_EQ(Stored("DRCPoints", "NumPoints"), "") << "opening builds no curve";
    EXPECT_TRUE(listener.messages.empty());
    EXPECT_EQ(p->graph.margin, p->graph.plotMargin);

    // The graph's pixel points came from the two stored default points.
    ASSERT_GT(p->graph.width, 2 * p->graph.plotMargin);
    // Opening leaves the two-point curve that was read. Index 1 is its end at 0 dB in and out;
    // only a rebuild from the simple controls makes it seven points.
    EXPECT_EQ(curve.PointCount, 2u);
    EXPECT_EQ(curve.ScreenPoints[1].x, DRCPixelX(0, p->graph.width, p->graph.plotMargin));
    EXPECT_EQ(curve.ScreenPoints[1].y, DRCPixelY(0, p->graph.height, p->graph.plotMargin));

    // "Simple" shows the controls and hides the graph, and is remembered.
    LTabView::SelectTab(V(), kDRCTabViewId, 0);
    EXPECT_EQ(p->displayMode, 0u);
    // The fallback of -1 differs from both tab numbers, so a missing key cannot pass for "Simple".
    EXPECT_EQ(ReadSettingInt("DRCSettings", "DRCDisplay", -1), 0);
    EXPECT_TRUE(LControl::Find(V(), kDRCGraphId)->IsHiddenOrHasHiddenAncestor());
    EXPECT_FALSE(LControl::Find(V(), kDRCLimiterThresholdId)->IsHiddenOrHasHiddenAncestor());
}

TEST_F(DRCPanel, PresetsBuildTheSevenPointCurveAndStoreItInWholeDecibels)
{
    // Holds the stored whole decibels next to the exact fifth point in memory. "Fast Compressor"
    // bends at -20 with 3:1, so 0 dB in gives -20 + 20/3 = -13.33, stored as -13. "Hard Limit" is
    // flat from -12 on, so point 4 is the bend itself and point 5 carries -12 out to 0 dB in.
    struct Case
    {
        int row;
        Points stored;
        float x4, y4;
    } cases[] = {
        {0, kDefaultCurve, 0, 0},
        {1, {{-60, -60}, {-60, -60}, {-40, -40}, {-20, -20}, {0, -13}, {0, 0}, {0, 0}}, 0, -13.333333f},
        {4, {{-60, -60}, {-60, -60}, {-40, -40}, {-20, -20}, {-12, -12}, {0, -12}, {0, 0}}, -12, -12},
        {5, {{-60, -60}, {-60, -60}, {-40, -40}, {-20, -20}, {-6, -6}, {0, -6}, {0, 0}}, -6, -6},
        // Heavy: -30 at 5:1 meets 0 dB in at -24.
        {3, {{-60, -60}, {-60, -60}, {-40, -40}, {-30, -30}, {0, -24}, {0, 0}, {0, 0}}, 0, -24},
        // Noise gate 5:1: f = 0.8, the drop starts at -44 dB.
        {6, {{-60, -60}, {-44, -60}, {-40, -40}, {-20, -20}, {0, 0}, {0, 0}, {0, 0}}, 0, 0},
    };
    // One panel runs through all the cases, so each preset must also undo the one before it: the
    // noise gate follows Heavy and has to bring the compressor threshold back from -30 to -20.
    Open();
    for (const Case& c : cases) {
        listener.messages.clear();
        ChoosePreset(c.row);
        EXPECT_EQ(StoredCurve(), c.stored) << c.row;
        EXPECT_EQ(curve.PointCount, 7u) << c.row;
        // The curve in memory keeps its fractions; only the stored copy is rounded. Comparing both
        // shows that rounding does not leak back into the curve.
        EXPECT_NEAR(curve.Points[4].frequency, c.x4, 1e-4) << c.row;
        EXPECT_NEAR(curve.Points[4].gain, c.y4, 1e-4) << c.row;
        EXPECT_EQ(listener.Count(kDRCSettingsChangedMessage), 1) << c.row;
        EXPECT_EQ(Stored("DRCSettings", "Preset"), "") << "only OK stores the row";
    }
    // The file on disk after "Fast Compressor".
    ChoosePreset(1);
    EXPECT_EQ(FileValue("DRCPoints/NumPoints"), "7");
    EXPECT_EQ(FileValue("DRCPoints/Point4DBOut"), "-13");
    // This is the row in the ratio list, not the ratio: row 2 belongs to the 3:1 curve computed
    // above.
    EXPECT_EQ(FileValue("DRCSettings/CompressionRatio"), "2");
    EXPECT_EQ(FileValue("DRCSettings/CompressionThreshold"), "-20");
    // The curve and the simple values are already on disk at this point, but the preset row is
    // written only by OnOK.
    EXPECT_TRUE(panel->OnOK());
    EXPECT_EQ(FileValue("DRCSettings/Preset"), "1");
    // The pixel points follow the new curve.
    EXPECT_EQ(curve.ScreenPoints[4].y,
              DRCPixelY(curve.Points[4].gain, panel->graph.height, panel->graph.plotMargin));
}

TEST_F(DRCPanel, SimpleControlsAreCorrectedBeforeTheCurveIsBuilt)
{
    Open();
    // Gate ratio "Infinite" at -40: a near-vertical drop stored as (-40, -60).
    LPullDownList::SetSelectedIndex(V(), kDRCGateRatioId, 5);
    panel->OnCommand(kDRCGateRatioId, 0);
    // The drop ends a tiny step below the threshold, so the two points keep different inputs. The
    // tolerance is tight enough that exactly -40 would fail, being 0.00002 away.
    EXPECT_NEAR(curve.Points[1].frequency, -40.00002f, 1e-5);
    EXPECT_EQ(curve.Points[1].gain, -60.0f);
    // In whole decibels the tiny step vanishes, and the drop is stored as two points with the same
    // input of -40.
    EXPECT_EQ(StoredCurve()[1], (std::pair<int, int>{-40, -60}));
    EXPECT_EQ(ReadSettingInt("DRCSettings", "NoiseGateRatio", -1), 5);

    // The cases build on each other, so their order matters. The rule is gate <= compressor <=
    // limiter. Lowering the limiter pushes the others down: from -20/0/-40, a limiter of -30 moves
    // the compressor to -30 and leaves the gate at -40. A compressor or gate set too high is
    // itself pulled back, and raising the limiter moves nothing else.
    struct Case
    {
        const char* what;
        int32_t id, command, db;
        int compressor, limiter, gate;
    } cases[] = {
        {"limiter under the compressor pulls it down", kDRCLimiterThresholdId, kDRCLimiterChangedCommand, -30,
         -30, -30, -40},
        {"and the gate with it", kDRCLimiterThresholdId, kDRCLimiterChangedCommand, -50, -50, -50, -50},
        {"a compressor above the limiter goes back to it", kDRCCompressorThresholdId,
         kDRCCompressorChangedCommand, -10, -50, -50, -50},
        {"a gate above the compressor too", kDRCGateThresholdId, kDRCGateChangedCommand, -5, -50, -50, -50},
        {"limiter up again leaves the others", kDRCLimiterThresholdId, kDRCLimiterChangedCommand, 0, -50, 0,
         -50},
    };
    for (const Case& c : cases) {
        listener.messages.clear();
        SetDb(c.id, c.db, c.command);
        EXPECT_EQ(Db(kDRCCompressorThresholdId), c.compressor) << c.what;
        EXPECT_EQ(Db(kDRCLimiterThresholdId), c.limiter) << c.what;
        EXPECT_EQ(Db(kDRCGateThresholdId), c.gate) << c.what;
        // The corrected values are stored, not the ones entered. The fallback of 99 lies outside
        // the thresholds' range of -60 to 0, so a missing key fails.
        EXPECT_EQ(ReadSettingInt("DRCSettings", "CompressionThreshold", 99), c.compressor) << c.what;
        EXPECT_EQ(ReadSettingInt("DRCSettings", "LimiterThreshold", 99), c.limiter) << c.what;
        EXPECT_EQ(ReadSettingInt("DRCSettings", "NoiseGateThreshold", 99), c.gate) << c.what;
        // One edit gives one message, even when it moves all three thresholds.
        EXPECT_EQ(listener.Count(kDRCSettingsChangedMessage), 1) << c.what;
    }
}

TEST_F(DRCPanel, StoredThresholdsAreClampedAndDefaultWritesTheAdvancedKeys)
{
    // These have to be in the store before Open reads them. The thresholds go to the nearest end
    // of their range, but the ratio row 9, beyond a list of 6, falls back to row 0 and not to the
    // last row. The attack of 77 is there to be overwritten by "Default".
    WriteSettingInt("DRCSettings", "CompressionThreshold", -300);
    WriteSettingInt("DRCSettings", "LimiterThreshold", 500);
    WriteSettingInt("DRCSettings", "NoiseGateRatio", 9);
    WriteSettingInt("DRCSettings", "DRCDisplay", 0);
    WriteSettingString(kSettingsCurrentUser, "DRCSettings", "Attack", "77");
    Open();
    EXPECT_EQ(Db(kDRCCompressorThresholdId), -60);
    EXPECT_EQ(Db(kDRCLimiterThresholdId), 0);
    EXPECT_EQ(LPullDownList::GetSelectedIndex(V(), kDRCGateRatioId), 0);
    EXPECT_EQ(panel->displayMode, 0u);
    EXPECT_EQ(LTabView::GetCurrentTab(V(), kDRCTabViewId), 0);

    // Choosing another preset first gives "Default" a selection and a ratio to reset; its message
    // is cleared so that only those of "Default" are counted.
    ChoosePreset(2);
    listener.messages.clear();
    panel->OnCommand(kDRCDefaultButtonId, 0);
    EXPECT_EQ(StoredCurve(), kDefaultCurve);
    EXPECT_EQ(LPullDownList::GetSelectedIndex(V(), kDRCPresetListId), 0);
    EXPECT_EQ(LPullDownList::GetSelectedIndex(V(), kDRCCompressorRatioId), 0);
    // All the keys are expected as texts, since that is how they are stored. Attack must turn from
    // 77 into 20, while the others had no value before.
    struct Key
    {
        const char* name;
        const char* value;
    } keys[] = {{"PeakNotRMSResponse", "1"}, {"Attack", "20"},        {"Release", "500"},
                {"RMSWindowLength", "20"},   {"LookAhead", "0"},      {"LowBandFilter", "0"},
                {"MidBandFilter", "0"},      {"HighBandFilter", "0"}, {"MakeupGain", "0"}};
    for (const Key& k : keys)
        EXPECT_EQ(Stored("DRCSettings", k.name), k.value) << k.name;
    EXPECT_EQ(listener.Count(kDRCSettingsChangedMessage), 2);
}

TEST_F(DRCPanel, HoverTextFollowsThePointerAndAReleaseReachesTheDialog)
{
    DRCSettingsPanel* p = Open();
    const int m = p->graph.plotMargin, w = p->graph.width, h = p->graph.height;
    // Pixel rows count downward, so the lower left corner of the plot, inside the margin, is -60
    // dB on both axes and the upper right one is 0 dB on both.
    p->OnMessage(kCurveMoveMessage, m, h - m);
    EXPECT_STREQ(p->graph.title, "-60.00 dB In, -60.00 dB Out");
    p->OnMessage(kCurveMoveMessage, w - m, m);
    // The blank before 0.00 belongs to the text: short numbers are padded on the left.
    EXPECT_STREQ(p->graph.title, " 0.00 dB In,  0.00 dB Out");
    // Moving the pointer changes only the title; the owner hears of a change when the drag is
    // released.
    EXPECT_TRUE(listener.messages.empty());
    p->OnMessage(kCurveReleaseMessage, 10, 10);
    EXPECT_EQ(listener.messages, (std::vector<int32_t>{kDRCSettingsChangedMessage}));
}

// Acts on the advanced dialog once it is shown, then ends it.
void OnAdvancedReady(std::function<void(DRCAdvancedDialog&)> act)
{
    // The hook stays set for every later opening, so one call can serve several dialogs. The
    // function passed in must end the dialog itself, because the panel's command does not return
    // before that.
    DRCAdvancedDialog::ReadyHookForTesting() = std::move(act);
}

// A plain copy of what the advanced dialog shows, taken while its controls exist and compared
// after it has closed. Expected values are written in the order of these fields.
struct AdvancedView
{
    bool peak;
    int attack, release, window, lookahead, low, mid, high;
    bool makeup;
    bool operator==(const AdvancedView&) const = default;
};

// The results fill the fields by position, so the order of the calls below must match the struct.
// The three bands are decibel edits and the four numbers before them are up-down inputs.
AdvancedView Read(DRCAdvancedDialog& d)
{
    platform::View* v = d.view.get();
    auto db = [&](int32_t id) {
        LdB<signed char> level;
        LDBEdit::GetValue(&level, v, id);
        return int(level.value);
    };
    return {LButton::GetState(v, kDRCAdvPeakId) == 1,
            LInputUpDown::GetValue(v, kDRCAdvAttackId),
            LInputUpDown::GetValue(v, kDRCAdvReleaseId),
            LInputUpDown::GetValue(v, kDRCAdvWindowId),
            LInputUpDown::GetValue(v, kDRCAdvLookaheadId),
            db(kDRCAdvLowId),
            db(kDRCAdvMidId),
            db(kDRCAdvHighId),
            LButton::GetState(v, kDRCAdvMakeupId) == 1};
}

TEST_F(DRCPanel, AdvancedShowsAPresetsValuesOnceThenTheStoredOnes)
{
    Open();
    std::vector<AdvancedView> seen;
    std::string title;
    int width = 0, height = 0;
    bool closable = true;
    // Runs inside the panel's command for each of the three openings below. It copies everything
    // before sending OK, since the controls cannot be read once the dialog is gone.
    OnAdvancedReady([&](DRCAdvancedDialog& d) {
        seen.push_back(Read(d));
        title = d.nsWindow->Title();
        d.GetSize(&width, &height);
        closable = (d.nsWindow->Style() & platform::kStyleClosable) != 0;
        // Peak and RMS must be opposite: exactly one of the two buttons is on.
        EXPECT_EQ(LButton::GetState(d.view.get(), kDRCAdvRmsId) == 1, !seen.back().peak);
        d.OnCommand(kCmdOK, 0);
    });

    // Nothing stored: Peak, 20, 500, 20, 0, bands 0, make-up off.
    panel->OnCommand(kDRCAdvancedButtonId, 0);
    // Stops here if the hook did not run, as the next line would otherwise read past the end of
    // the vector.
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0], (AdvancedView{true, 20, 500, 20, 0, 0, 0, 0, false}));
    EXPECT_EQ(title, "Advanced Compressor Settings");
    EXPECT_EQ(width, 568);
    EXPECT_EQ(height, 423);
    EXPECT_FALSE(closable);
    EXPECT_EQ(listener.Count(kDRCSettingsChangedMessage), 1) << "OK tells the dialog";

    ChoosePreset(2); // "Smooth Compressor"
    // The 20 comes from the OK of the first opening. The preset's own attack of 200 waits in
    // memory for the next opening and reaches the store only through its OK.
    EXPECT_EQ(Stored("DRCSettings", "Attack"), "20") << "a preset writes no advanced key itself";
    panel->OnCommand(kDRCAdvancedButtonId, 0);
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[1], (AdvancedView{false, 200, 500, 20, 0, 0, 0, 0, true}));
    struct Key
    {
        const char* name;
        const char* value;
    } keys[] = {{"PeakNotRMSResponse", "0"}, {"Attack", "200"},       {"Release", "500"},
                {"RMSWindowLength", "20"},   {"LookAhead", "0"},      {"LowBandFilter", "0"},
                {"MidBandFilter", "0"},      {"HighBandFilter", "0"}, {"MakeupGain", "1"}};
    for (const Key& k : keys)
        EXPECT_EQ(Stored("DRCSettings", k.name), k.value) << k.name;

    // Stored values the next time, clamped into the ranges and written back so.
    WriteSettingInt("DRCSettings", "Attack", 5000);
    WriteSettingInt("DRCSettings", "RMSWindowLength", 3);
    WriteSettingInt("DRCSettings", "HighBandFilter", -35);
    panel->OnCommand(kDRCAdvancedButtonId, 0);
    ASSERT_EQ(seen.size(), 3u);
    // The clamped values are 5000 to 1000, 3 to 10 and -35 to -20. The RMS mode, the release of
    // 500 and the make-up gain were stored by the previous OK, which shows that the preset is no
    // longer involved.
    EXPECT_EQ(seen[2], (AdvancedView{false, 1000, 500, 10, 0, 0, 0, -20, true}));
    EXPECT_EQ(Stored("DRCSettings", "Attack"), "1000");
    EXPECT_EQ(Stored("DRCSettings", "RMSWindowLength"), "10");
    EXPECT_EQ(Stored("DRCSettings", "HighBandFilter"), "-20");
}

TEST_F(DRCPanel, CancellingTheAdvancedDialogWritesNothing)
{
    Open();
    ChoosePreset(4); // "Hard Limit"
    listener.messages.clear();
    AdvancedView shown{};
    OnAdvancedReady([&](DRCAdvancedDialog& d) {
        // Reads the dialog before changing it, so the copy holds the preset's values and not the
        // two edits below.
        shown = Read(d);
        // Both edits differ from the preset and from the defaults, so either would be noticed if
        // Cancel stored it.
        LInputUpDown::SetValue(d.view.get(), kDRCAdvAttackId, 300);
        LButton::SetState(d.view.get(), kDRCAdvMakeupId, 1);
        d.OnCommand(kCmdCancel, 0);
    });
    panel->OnCommand(kDRCAdvancedButtonId, 0);
    EXPECT_EQ(shown, (AdvancedView{true, 1, 20, 20, 0, 0, 0, 0, false}));
    // No dialog has been confirmed in this test, so even the values merely shown must be missing
    // from the store.
    for (const char* key : {"PeakNotRMSResponse", "Attack", "Release", "MakeupGain"})
        EXPECT_EQ(Stored("DRCSettings", key), "") << key;
    EXPECT_TRUE(listener.messages.empty());
    // The preset's values were handed over once only.
    panel->OnCommand(kDRCAdvancedButtonId, 0);
    // The same hook ran again and replaced the copy. Cancel has used up the preset's values, and
    // with nothing stored the dialog shows its defaults: 20 and 500 instead of 1 and 20.
    EXPECT_EQ(shown, (AdvancedView{true, 20, 500, 20, 0, 0, 0, 0, false}));
}

} // namespace
