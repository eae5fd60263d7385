// The De-esser dialog run modally without a display and answered from inside
// its loop: what the stored texts show, "Auto" greying the sliders and their
// labels, Restore Defaults, and the texts OK stores (the disabled values too).

#include "effects/framework/dialogs/deesser_dialog.h"

#include "core/settings/settings_store.h"
#include "platform/ui/headless/inject.h"
#include "tests/editor/files/raw_dialog_test_helper.h"
#include "tests/effects/framework/framework_test_helper.h"
#include "toolkit/controls/dark/dark_theme.h"
#include "toolkit/controls/number_input.h"
#include "toolkit/window/base/command_routing.h"
#include "toolkit/window/base/controls.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

// Runs the De-esser dialog modally in a settings sandbox of its own. A test stores texts with Put,
// registers an answer that reads and presses the open dialog, runs the dialog, and then compares
// what the answer saw with what Setting finds stored. Enabled gathers the state of labels and
// sliders into one list, so that a single comparison covers the effect of "Auto".
class DeesserDialogs : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(sandbox.Enter("deesser"));
        platform::headless::SetScreens({1920, 1080}, 1.0);
    }
    void TearDown() override
    {
        // Posts still queued are run first, so a window whose closing is among them does not count
        // as left open.
        while (platform::RunLoop::PendingPosts() > 0)
            platform::RunLoop::Step(false);
        EXPECT_TRUE(platform::Application::Shared().Windows().empty()) << "a dialog was left open";
        sandbox.Leave();
    }
    static std::string Setting(const char* name)
    {
        char value[kSettingTextSize];
        ReadSettingString(kSettingsCurrentUser, "Settings", name, "<none>", value);
        return value;
    }
    static void Put(const char* name, const char* value)
    {
        WriteSettingString(kSettingsCurrentUser, "Settings", name, value);
    }
    // Enabled states: the three labels (a greyed label is drawn in the
    // disabled grey), then each slider's input field.
    static std::vector<bool> Enabled(DeesserDialog& d)
    {
        std::vector<bool> out;
        for (int32_t id : {kDeesserSensitivityLabelId, kDeesserFrequencyLabelId, kDeesserStrengthLabelId}) {
            auto* label = dynamic_cast<platform::TextLabel*>(LControl::Find(d.view.get(), id));
            // The grey of a label is recognised by its red component, scaled from 0..1 to 0..255
            // and rounded before it is compared with the theme's value.
            const bool grey = label && label->hasTextColor && std::lround(label->textRed * 255) == dark::kDisabledText;
            // A label that is missing counts as disabled, as does a slider without a view or input
            // field below, so a lost control fails the comparisons that expect it enabled.
            out.push_back(label && !grey);
        }
        for (KRSliderEditDialog* s : {&d.sensitivity, &d.frequency, &d.strength}) {
            auto* input = s->view ? dynamic_cast<LCocoaInputUpDownImpl*>(LControl::Find(s->view.get(), kSliderPanelInput))
                                  : nullptr;
            out.push_back(input && input->textField && input->textField->IsEnabled());
        }
        return out;
    }

    fwtest::ConfigSandbox sandbox;
};

TEST_F(DeesserDialogs, StoredFactorsShowAsTruncatedPercentages)
{
    // The percentage is what the factor leaves of 1, cut off and not rounded: 0.33 gives 66, where
    // rounding would give 67. The conversion does not hold its result to the slider's range, hence
    // -20 for 1.2.
    const std::pair<const char*, int32_t> cases[] = {
        {"0.95", 5}, {"0.33", 66}, {"0.5", 50}, {"1.2", -20}, {"0.94999999", 5}, {"0.33999997", 66}, {"0", 100},
    };
    for (const auto& [text, percent] : cases)
        EXPECT_EQ(DeesserPercentOfFactor(text), percent) << text;
    // The other direction writes eight decimals with the traces of float arithmetic. The texts for
    // 5 and 66 are also read in the cases above and give 5 and 66 again, so storing and reopening
    // does not make the value drift.
    const std::pair<int32_t, const char*> written[] = {{5, "0.94999999"}, {66, "0.33999997"}, {50, "0.50000000"},
                                                       {100, "0.00000000"}, {1, "0.99000001"}};
    for (const auto& [percent, text] : written)
        EXPECT_EQ(DeesserFactorText(percent), text) << percent;
}

TEST_F(DeesserDialogs, OpensOnTheStoredValuesAndAutoGreysTheSliders)
{
    struct Case
    {
        const char* automatic; // nullptr: absent
        const char* threshold;
        const char* frequency;
        const char* rate;
        bool autoOn;
        // What the sliders must show, in percent, Hz and percent. An absent key and an empty
        // "DeesserAuto" both open with "Auto" on. The range is applied on opening: factor 1.2
        // converts to -20 and shows as 1.
        int32_t sensitivity, hz, strength;
    } cases[] = {
        {nullptr, nullptr, nullptr, nullptr, true, 5, 2700, 66},
        {"0", "0.5", "4000", "0.2", false, 50, 4000, 80},
        {"1", "1.2", "100", "0.33", true, 1, 300, 66}, // -20 and 100 Hz held to the ranges
        {"", "0.95", "2700", "0.33", true, 5, 2700, 66},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.threshold ? c.threshold : "absent");
        for (const char* key : {"DeesserAuto", "DeesserDetectionThreshold", "DeesserAnalysisFrequency",
                                "DeesserCompressionRate"})
            DeleteSetting("Settings", key);
        if (c.automatic)
            Put("DeesserAuto", c.automatic);
        // The three values are stored together or not at all, so a case without a threshold tests
        // the defaults of all three sliders.
        if (c.threshold) {
            Put("DeesserDetectionThreshold", c.threshold);
            Put("DeesserAnalysisFrequency", c.frequency);
            Put("DeesserCompressionRate", c.rate);
        }
        // Starts as the opposite of the expected state, so an answer that did not run cannot pass.
        bool autoOn = !c.autoOn;
        int32_t shown[3] = {};
        std::vector<bool> enabled, enabledAfter;
        std::string title;
        int width = 0, height = 0;
        rawdialogs::Respond<DeesserDialog>([&](DeesserDialog& d) {
            autoOn = LButton::GetState(d.view.get(), kDeesserAutoId) == 1;
            shown[0] = d.sensitivity.GetValue();
            shown[1] = d.frequency.GetValue();
            shown[2] = d.strength.GetValue();
            enabled = Enabled(d);
            title = d.nsWindow->Title();
            d.GetSize(&width, &height);
            // Toggles "Auto" in the open dialog; the sliders must follow at once, before any
            // button closes it.
            rawdialogs::Press(d, kDeesserAutoId);
            enabledAfter = Enabled(d);
            rawdialogs::Press(d, kCmdCancel);
        });
        EXPECT_FALSE(RunDeesserDialog(nullptr));
        EXPECT_EQ(title, "De-esser");
        EXPECT_EQ(width, kDeesserWidth);
        EXPECT_EQ(height, kDeesserHeight);
        EXPECT_EQ(autoOn, c.autoOn);
        EXPECT_EQ(shown[0], c.sensitivity);
        EXPECT_EQ(shown[1], c.hz);
        EXPECT_EQ(shown[2], c.strength);
        // Six entries: three labels and three input fields, all in the state opposite to "Auto".
        EXPECT_EQ(enabled, std::vector<bool>(6, !c.autoOn));
        EXPECT_EQ(enabledAfter, std::vector<bool>(6, c.autoOn));
        // Cancel stores nothing.
        EXPECT_EQ(Setting("DeesserAuto"), c.automatic ? c.automatic : "<none>");
    }
}

TEST_F(DeesserDialogs, RestoreDefaultsAndOkStoreTheFloatTexts)
{
    // The stored values differ from the defaults in all three sliders, so the texts checked after
    // OK can come only from Restore Defaults.
    Put("DeesserAuto", "1");
    Put("DeesserDetectionThreshold", "0.5");
    Put("DeesserAnalysisFrequency", "5000");
    Put("DeesserCompressionRate", "0.9");
    bool autoAfterRestore = false;
    rawdialogs::Respond<DeesserDialog>([&](DeesserDialog& d) {
        rawdialogs::Press(d, kDeesserRestoreDefaultsId);
        autoAfterRestore = LButton::GetState(d.view.get(), kDeesserAutoId) == 1;
        rawdialogs::Press(d, kCmdOK);
    });
    EXPECT_TRUE(RunDeesserDialog(nullptr));
    EXPECT_TRUE(autoAfterRestore) << "Restore Defaults leaves the check box";
    // With "Auto" on, the greyed sliders are stored as well.
    EXPECT_EQ(Setting("DeesserAuto"), "1");
    EXPECT_EQ(Setting("DeesserDetectionThreshold"), "0.94999999");
    EXPECT_EQ(Setting("DeesserAnalysisFrequency"), "2700");
    EXPECT_EQ(Setting("DeesserCompressionRate"), "0.33999997");
    // Reads the stored texts back through the dialog's own reader: 0.94999999 has to become 5
    // again and 0.33999997 has to become 66.
    const DeesserSettings back = ReadDeesserSettings();
    EXPECT_EQ(back.sensitivity, 5);
    EXPECT_EQ(back.strength, 66);

    // Manual values typed into the sliders come back the same way.
    rawdialogs::Respond<DeesserDialog>([&](DeesserDialog& d) {
        // The run before stored "Auto" as "1", so this press turns it off and the sliders are
        // enabled before they are set. A sensitivity of 20 is then stored as 0.80000001 and a
        // strength of 10 as 0.89999998, while the frequency remains a plain whole number.
        rawdialogs::Press(d, kDeesserAutoId);
        d.sensitivity.SetValue(20);
        d.frequency.SetValue(6000);
        d.strength.SetValue(10);
        rawdialogs::Press(d, kCmdOK);
    });
    EXPECT_TRUE(RunDeesserDialog(nullptr));
    EXPECT_EQ(Setting("DeesserAuto"), "0");
    EXPECT_EQ(Setting("DeesserDetectionThreshold"), "0.80000001");
    EXPECT_EQ(Setting("DeesserAnalysisFrequency"), "6000");
    EXPECT_EQ(Setting("DeesserCompressionRate"), "0.89999998");
}

} // namespace
