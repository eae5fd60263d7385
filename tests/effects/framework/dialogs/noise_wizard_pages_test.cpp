// The noise removal wizard run modally without a display and driven from
// inside its loop: the noise type page's buttons, places and stored choice,
// Next refused without a choice (with its message), the preview page's
// layout from the factory, and the progress page running the removal for
// the chosen type and closing the wizard.

#include "effects/framework/dialogs/noise_wizard_pages.h"

#include "core/settings/feature_flags.h"
#include "core/settings/settings_store.h"
#include "platform/ui/alert.h"
#include "platform/ui/headless/inject.h"
#include "tests/editor/files/raw_dialog_test_helper.h"
#include "tests/effects/framework/framework_test_helper.h"
#include "toolkit/window/base/command_routing.h"
#include "toolkit/window/base/controls.h"

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <string>
#include <vector>

namespace {

// Run is modal and returns only when the wizard closes, so a test can't act on the wizard after
// calling it. This subclass calls a script from OnReady, inside the loop; the script presses
// buttons, copies what it sees into the test's locals and must end with something that closes the
// wizard, such as Cancel or a removal that runs to its end. The checks follow after Run. The
// removal, the preview page and the alerts are replaced through global hooks, which have to be
// reset before the next test.
struct ScriptedNoiseWizard : NoiseRemovalWizard
{
    using NoiseRemovalWizard::NoiseRemovalWizard;
    std::function<void(ScriptedNoiseWizard&)> script;
    void OnReady() override
    {
        // The base runs first, so the script finds the pages as the wizard's own start-up left
        // them.
        NoiseRemovalWizard::OnReady();
        if (script)
            script(*this);
    }
    void Press(int32_t command) { SendCommandToWindow(command, 0, this); }
    // The radio buttons' commands go to the type page, while Next and Cancel are commands of the
    // wizard itself.
    void PressOnPage(int32_t command) { SendCommandToWindow(command, 0, &typePage); }
    // Next is the wizard's OK button. A button that can't be found counts as disabled.
    bool NextEnabled()
    {
        platform::View* v = LControl::Find(view.get(), kCmdOK);
        return v && v->IsEnabled();
    }
    int Current() { return tabView->getCurrentTab(); }
};

class NoiseWizardPages : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(sandbox.Enter("noise-wizard"));
        platform::headless::SetScreens({1920, 1080}, 1.0);
        // Answers each alert at once with its first button, so that no test waits for a user, and
        // keeps title and text joined by "|" for exact comparison.
        platform::SetAlertPresenter([this](platform::Alert& alert) {
            alerts.push_back(alert.messageText + "|" + alert.informativeText);
            alert.Respond(platform::kAlertFirstButton);
        });
    }
    void TearDown() override
    {
        // The hooks are global and their lambdas capture the test's locals or this fixture, so
        // they are cleared before either is gone. Pending posts are run next, and only then is the
        // check for open windows made.
        SetNoiseRemovalRunner(nullptr);
        SetNoisePreviewPageFactory(nullptr);
        platform::SetAlertPresenter(nullptr);
        while (platform::RunLoop::PendingPosts() > 0)
            platform::RunLoop::Step(false);
        EXPECT_TRUE(platform::Application::Shared().Windows().empty()) << "a window was left open";
        sandbox.Leave();
    }
    static std::string Stored()
    {
        char value[kSettingTextSize];
        ReadSettingString(kSettingsCurrentUser, "NoiseRemoval", "NoiseType", "<none>", value);
        return value;
    }

    fwtest::ConfigSandbox sandbox;
    std::vector<std::string> alerts;
};

TEST_F(NoiseWizardPages, TypePageShowsTheSevenButtonsAndTheStoredChoice)
{
    struct Case
    {
        // The store holds a type number, not a row: "6" selects the third button, "5" the seventh.
        // An absent key selects the first, while "0" and "9" select none.
        const char* stored; // nullptr: absent
        int selected;       // index from the top, -1 none
    } cases[] = {{nullptr, 0}, {"6", 2}, {"1", 1}, {"5", 6}, {"0", -1}, {"9", -1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored ? c.stored : "absent");
        // The sandbox lasts for the whole test, so the value of the case before has to be removed.
        DeleteSetting("NoiseRemoval", "NoiseType");
        if (c.stored)
            WriteSettingString(kSettingsCurrentUser, "NoiseRemoval", "NoiseType", c.stored);
        std::vector<std::string> labels;
        std::vector<std::array<int, 4>> places;
        std::vector<int> states;
        bool nextEnabled = !c.selected, nextAfterPick = false;
        std::string title, subtitle;
        ScriptedNoiseWizard wizard(nullptr);
        wizard.script = [&](ScriptedNoiseWizard& w) {
            platform::View* v = w.typePage.view.get();
            for (int i = 0; i < 7; ++i) {
                auto* b = dynamic_cast<platform::Button*>(LControl::Find(v, kNoiseTypeFirstRadioId + i));
                labels.push_back(b ? b->title : "");
                std::array<int, 4> r{};
                GetControlRect(&w.typePage, kNoiseTypeFirstRadioId + i, &r[0], &r[1], &r[2], &r[3]);
                places.push_back(r);
                states.push_back(LButton::GetState(v, kNoiseTypeFirstRadioId + i));
            }
            title = w.typePage.pageViewItem->title->text;
            subtitle = w.typePage.pageViewItem->subtitle->text;
            nextEnabled = w.NextEnabled();
            // A click is imitated in two steps: the button's state is set, then its command tells
            // the page, which should enable Next.
            LButton::SetState(v, kNoiseTypeFirstRadioId + 4, 1);
            w.PressOnPage(kNoiseTypeFirstRadioId + 4);
            nextAfterPick = w.NextEnabled();
            w.Press(kCmdCancel);
        };
        wizard.Run(nullptr);
        // Only the first label depends on the feature flag.
        const std::string first = IsFeatureVariantOn("DFfi") ? "AI Automatic Noise Removal" : "Automatic Noise Removal";
        EXPECT_EQ(labels, (std::vector<std::string>{first, "Old or low quality recording",
                                                    "Low volume recording with background noise",
                                                    "Brief clicks and abrupt changes in the audio signal",
                                                    "Brief popping sounds",
                                                    "Constant low frequency noise (hum) caused by electrical interference",
                                                    "Background traffic noise"}));
        for (int i = 0; i < 7; ++i) {
            // Left, top, width, height. The rows are 26 apart, so the seventh starts at 14 + 26 x
            // 6 = 170, and a height of 21 leaves 5 between them.
            EXPECT_EQ(places[size_t(i)], (std::array<int, 4>{18, 14 + 26 * i, 572, 21})) << i;
            EXPECT_EQ(states[size_t(i)], i == c.selected ? 1 : 0) << i;
        }
        EXPECT_EQ(nextEnabled, c.selected >= 0);
        EXPECT_TRUE(nextAfterPick);
        EXPECT_EQ(title, "Step 1: Select the noise type");
        EXPECT_EQ(subtitle, "Click on the proper radio button to select the noise type in your file.");
        // The script picked the fifth button before cancelling, so this shows that picking alone
        // writes nothing.
        EXPECT_EQ(Stored(), c.stored ? c.stored : "<none>") << "Cancel stores nothing";
    }
}

TEST_F(NoiseWizardPages, NextWithoutAChoiceShowsTheMessageAndStays)
{
    // "0" leaves all seven buttons unselected, whereas an absent key would select the first and
    // let Next through.
    WriteSettingString(kSettingsCurrentUser, "NoiseRemoval", "NoiseType", "0");
    int stayed = -1;
    ScriptedNoiseWizard wizard(nullptr);
    wizard.script = [&](ScriptedNoiseWizard& w) {
        w.Press(kCmdOK);
        // Tab 0 is the type page, so the wizard did not move on.
        stayed = w.Current();
        // The refused Next leaves the wizard open, and without this Run would not return.
        w.Press(kCmdCancel);
    };
    wizard.Run(nullptr);
    EXPECT_EQ(stayed, 0);
    EXPECT_EQ(alerts, std::vector<std::string>{std::string(kNoiseTypeMissingTitle) + "|" + kNoiseTypeMissingText});
    EXPECT_EQ(Stored(), "0");
}

// While the automatic type cannot run here, a type that can (static noise)
// is offered first, and choosing the automatic one says why and stays.
TEST_F(NoiseWizardPages, AnAutomaticTypeThatCannotRunIsNotPreselectedAndSaysWhy)
{
    const char* const reason = "No separation service here.";
    SetAutomaticNoiseTypeCheck([reason]() -> const char* { return reason; });
    // The cast gives both entries the type const char*; a bare nullptr beside "7" would leave the
    // list's type undeducible.
    for (const char* stored : {static_cast<const char*>(nullptr), "7"}) {
        SCOPED_TRACE(stored ? stored : "absent");
        DeleteSetting("NoiseRemoval", "NoiseType");
        if (stored)
            WriteSettingString(kSettingsCurrentUser, "NoiseRemoval", "NoiseType", stored);
        // The vector belongs to the fixture and would carry the alert of the first pass into the
        // second.
        alerts.clear();
        std::vector<int> states;
        int stayed = -1;
        ScriptedNoiseWizard wizard(nullptr);
        wizard.script = [&](ScriptedNoiseWizard& w) {
            platform::View* v = w.typePage.view.get();
            for (int i = 0; i < 7; ++i)
                states.push_back(LButton::GetState(v, kNoiseTypeFirstRadioId + i));
            // The second button was preselected, so it is cleared by hand to leave just one button
            // on.
            LButton::SetState(v, kNoiseTypeFirstRadioId + 1, 0);
            LButton::SetState(v, kNoiseTypeFirstRadioId, 1);
            w.PressOnPage(kNoiseTypeFirstRadioId);
            w.Press(kCmdOK);
            stayed = w.Current();
            w.Press(kCmdCancel);
        };
        wizard.Run(nullptr);
        // Both an absent key and "7" end on the second button. With no check installed, an absent
        // key selects the first.
        EXPECT_EQ(states, (std::vector<int>{0, 1, 0, 0, 0, 0, 0}));
        EXPECT_EQ(stayed, 0);
        EXPECT_EQ(alerts, std::vector<std::string>{std::string(kAutomaticNoiseTitle) + "|" + reason});
        EXPECT_EQ(Stored(), stored ? stored : "<none>");
    }
    // TearDown doesn't reset this hook, so it is done here; a check left in place would change the
    // preselection in later tests.
    SetAutomaticNoiseTypeCheck(nullptr);
}

TEST_F(NoiseWizardPages, ProgressPageRunsTheRemovalForTheChosenTypeAndCloses)
{
    WriteSettingString(kSettingsCurrentUser, "NoiseRemoval", "NoiseType", "7");
    struct Seen
    {
        int calls = 0;
        int32_t type = 0;
        bool viewKept = false;
    } seen;
    // Stands in for the real removal: it records what it was given, leaves a result of 8000 silent
    // samples at 8000 Hz, one second, and returns 0 for success.
    SetNoiseRemovalRunner([&](LTaskContext* task, KRNoiseRemovalWizardData* data, bool) {
        ++seen.calls;
        seen.type = data->noiseType;
        seen.viewKept = data->nativeView != nullptr;
        task->SetStatusText("Removing", 0);
        data->previewResult = std::make_unique<LCutListAudio>();
        data->previewResult->SetFormat(8000, 1);
        data->previewResult->InsertSilence(0, 8000);
        return 0;
    });
    ScriptedNoiseWizard wizard(nullptr);
    wizard.script = [&](ScriptedNoiseWizard& w) {
        // The third button from the top: "Low volume recording with background noise".
        for (int i = 0; i < 7; ++i)
            LButton::SetState(w.typePage.view.get(), kNoiseTypeFirstRadioId + i, i == 2 ? 1 : 0);
        // No Cancel follows: Next leads to the progress page, and the end of the removal closes
        // the wizard.
        w.Press(kCmdOK);
    };
    wizard.Run(nullptr);
    EXPECT_EQ(seen.calls, 1);
    // The third button stands for type 6, the same pairing as in the type page test. The stored
    // "7" was replaced by the choice.
    EXPECT_EQ(seen.type, 6);
    EXPECT_TRUE(seen.viewKept);
    EXPECT_TRUE(wizard.data.flag);
    EXPECT_EQ(wizard.data.noiseType, 6);
    ASSERT_TRUE(wizard.data.previewResult);
    EXPECT_EQ(wizard.data.previewResult->GetLength(), 8000);
    EXPECT_EQ(Stored(), "6");
    EXPECT_EQ(wizard.progressPage.status, 0);

    // Without a runner the removal fails (2) and the wizard closes all the same.
    SetNoiseRemovalRunner(nullptr);
    ScriptedNoiseWizard bare(nullptr);
    // Picks nothing: the "6" stored by the first run preselects a button, so Next is accepted.
    bare.script = [&](ScriptedNoiseWizard& w) { w.Press(kCmdOK); };
    bare.Run(nullptr);
    EXPECT_EQ(bare.progressPage.status, 2);
    // The flag follows the removal's outcome: set after a status of 0, not set after 2.
    EXPECT_FALSE(bare.data.flag);
    EXPECT_EQ(bare.data.noiseType, 6) << "the type stored by the run before";
}

TEST_F(NoiseWizardPages, PreviewPageFromTheFactoryWithItsLayout)
{
    struct PlainPreview : LWizardPage
    {
    };
    // The page adds nothing to LWizardPage, so the titles and control places measured below come
    // from the wizard and not from the page's own code.
    SetNoisePreviewPageFactory([](KRNoiseRemovalWizardData*) { return std::make_unique<PlainPreview>(); });
    std::string title, subtitle;
    std::vector<std::array<int, 4>> places;
    int pages = 0, afterNext = -1;
    ScriptedNoiseWizard wizard(nullptr);
    wizard.script = [&](ScriptedNoiseWizard& w) {
        pages = w.tabView->count();
        // Nothing is stored in this sandbox, so the automatic type is preselected and Next works
        // without a pick.
        w.Press(kCmdOK);
        afterNext = w.Current();
        LWizardPage* page = w.previewPage.get();
        title = page->pageViewItem->title->text;
        subtitle = page->pageViewItem->subtitle->text;
        for (int32_t id : {kNoisePreviewGroupId, kNoisePreviewButtonId, kNoisePreviewControlId}) {
            std::array<int, 4> r{};
            GetControlRect(page, id, &r[0], &r[1], &r[2], &r[3]);
            places.push_back(r);
        }
        w.Press(kCmdCancel);
    };
    wizard.Run(nullptr);
    EXPECT_EQ(pages, 3);
    // With a preview page present, Next goes to tab 1 instead of straight to the removal.
    EXPECT_EQ(afterNext, 1);
    EXPECT_EQ(title, "Step 2: Preview the file");
    EXPECT_EQ(subtitle, "Preview the file and finish the task");
    // Guards the indexing below. The order is that of the id list: group, button, control.
    ASSERT_EQ(places.size(), 3u);
    EXPECT_EQ(places[0], (std::array<int, 4>{18, 12, 572, 96}));
    EXPECT_EQ(places[2], (std::array<int, 4>{98, 38, 476, 34}));
    // A push button's frame carries its bezel round the 56 x 51 placed at
    // 12/26 inside the group.
    EXPECT_EQ(2 * places[1][0] + places[1][2], 2 * 30 + 56);
    EXPECT_EQ(places[1][1], 38);
    EXPECT_GE(places[1][2], 56);
    EXPECT_GE(places[1][3], 51);
}

} // namespace
