// The assistant's guides: the guide table against its published rows, the
// step flags with the "QT0d" variant both ways, the steps of starting a
// guide (counters before and after the bar is shown, which guide stops the
// transport, unknown ids, replacing the panels, the heading and panels in a
// real bar window) and the cached offer tests.

#include "editor/commands/menus/assistant_guides.h"

#include "core/settings/install_theme.h"
#include "core/settings/settings_store.h"
#include "platform/ui/controls.h"
#include "tests/toolkit/window/toolkit_window_helper.h"
#include "toolkit/controls/control_support.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

class AssistantGuides : public ToolkitUiWithSettings
{
protected:
    void SetUp() override
    {
        ToolkitUiWithSettings::SetUp();
        ResetGuideOffersForTesting();
        ResetInstallThemeCache();
    }
    void TearDown() override
    {
        ResetGuideOffersForTesting();
        ResetInstallThemeCache();
        ToolkitUiWithSettings::TearDown();
    }
    static void Set(const char* section, const char* key, const char* value)
    {
        ASSERT_TRUE(WriteSettingString(kSettingsCurrentUser, section, key, value));
    }
    static int Usage(const char* key) { return ReadSettingInt("UsageStats", key, 0); }
    static int Runs() { return ReadSettingInt("Assistant", "AssistantRuns", 0); }
};

std::string StepIds(const LGuideEntry& guide)
{
    std::string ids;
    for (const LGuideStepEntry* s = guide.steps; s->id; ++s)
        ids += (ids.empty() ? "" : " ") + std::to_string(s->id);
    return ids;
}

TEST_F(AssistantGuides, TableHoldsThePublishedGuides)
{
    struct Row
    {
        uint32_t id;
        const char* code;
        const char* shortTitle;
        uint32_t reference;
        const char* steps;
    } rows[] = {
        {12270, "AstDerev", "Reduce Reverb", 431, "12001 12271 12272 12273 12274"},
        {12260, "AstTrmSE", "Trim Start and End", 430, "12001 12261 12262 12263 12264"},
        {12250, "AstEffChn", "Chain multiple effects together", 429,
         "12001 12251 12253 12254 12255 12256 12258"},
        {12240, "AstRmNse", "Remove noise", 428, "12001 12241 12242 12243"},
        {12210, "AstTag", "Edit File Metadata", 413, "12001 12211 12212 12003"},
        {12150, "AstRTone", "Create a Ringtone", 414, "12001 12151 12002 12152"},
        {12190, "AstSpd", "Change the Speed", 415, "12001 12191 12192 12193 12003"},
        {12180, "AstFade", "Add a Fade In/Out", 416, "12001 12181 12182 12002 12003"},
        {12140, "AstEdit", "Edit a File", 417, "12001 12141 12006 12142 12007 12002 12003"},
        {12200, "AstEQ", "Equalize a File", 418, "12001 12201 12202 12203 12204 12002 12003"},
        {12120, "AstSplt", "Split Files", 419, "12001 12005 12121 12122 12002 12004"},
        {12160, "AstConv", "Convert a File", 420, "12001 12003"},
        {12110, "AstJoin", "Join Files", 421, "12001 12111 12112 12002 12003"},
        {12101, "AstRem", "Remove a Section", 422, "12001 12102 12103 12002 12003"},
        {12170, "AstRec", "Make a Recording", 423, "12171 12172 12173 12174 12002 12003"},
        {12130, "AstPlay", "Play a File", 424, "12001 12130 12131 12132 12133"},
        {12220, "AstMix", "Mix a File", 425, "12001 12221 12221 12002 12003"},
        {12230, "AstRedVx", "Reduce Vocals", 427, "12001 12231 12002 12004"},
    };
    ASSERT_EQ(sizeof rows / sizeof rows[0], kGuideCount);
    for (size_t i = 0; i < kGuideCount; ++i) {
        const LGuideEntry& g = kGuideTable[i];
        SCOPED_TRACE(rows[i].id);
        EXPECT_EQ(g.id, rows[i].id);
        EXPECT_STREQ(g.usageCode, rows[i].code);
        EXPECT_STREQ(g.shortTitle, rows[i].shortTitle);
        EXPECT_EQ(g.reference, rows[i].reference);
        EXPECT_EQ(StepIds(g), rows[i].steps);
        for (const LGuideStepEntry* s = g.steps; s->id; ++s) {
            EXPECT_STREQ(s->second, "");
            EXPECT_NE(std::string(s->instruction), "") << s->id;
            const std::string action = s->actionCaption, showMe = s->showMeCaption;
            EXPECT_TRUE(action.empty() || action == "Open File..." || action == "Insert" ||
                        action == "Start Playing" || action == "Delete Audio" || action == "Save As...")
                << action;
            EXPECT_TRUE(showMe.empty() || showMe == "Show Me");
        }
    }
    EXPECT_STREQ(FindGuide(12200)->caption,
                 "Equalize an audio file (eg. change the level of the bass and treble)");
    EXPECT_STREQ(FindGuide(12220)->steps[1].title, "Select a File");
    EXPECT_STREQ(FindGuide(12220)->steps[2].title, "Adjust Mix Settings");
    EXPECT_STREQ(
        FindGuide(12101)->steps[1].instruction,
        "Select the section of audio you want to remove by clicking and dragging your mouse on the audio "
        "waveform.");
    EXPECT_STREQ(FindGuide(12170)->steps[3].instruction, "To finish your recording press the Stop button.");
    EXPECT_EQ(FindGuide(12105), nullptr);
}

// The third flag follows "QT0d" only where both stored bytes are 0.
TEST_F(AssistantGuides, StepFlagsTakeTheVariantWhereBothBytesAreZero)
{
    for (const char* variant : {"QT0d", "QT0p"}) { // on, and its off form
        SCOPED_TRACE(variant);
        Set("Software", "SVar", variant);
        ResetAssistantTipFeatureForTesting(); // asked once per process
        const bool on = std::string(variant) == "QT0d";
        const LAssistantTask task = BuildAssistantTask(12101);
        const LGuideEntry* guide = FindGuide(12101);
        ASSERT_EQ(task.steps.size(), 5u);
        int zeroSteps = 0, byteSteps = 0;
        for (size_t i = 0; i < task.steps.size(); ++i) {
            const LAssistantStep& step = task.steps[i];
            const LGuideStepEntry& entry = guide->steps[i];
            EXPECT_EQ(step.id, entry.id);
            EXPECT_EQ(step.flags[0], entry.flag0);
            EXPECT_EQ(step.flags[1], entry.flag1);
            const bool zero = entry.flag0 == 0 && entry.flag1 == 0;
            (zero ? zeroSteps : byteSteps)++;
            EXPECT_EQ(step.flags[2], zero && on ? 1 : 0) << step.id;
            EXPECT_EQ(step.flags[3], 1);
            EXPECT_EQ(step.title, entry.title);
            EXPECT_EQ(step.actionCaption, entry.actionCaption);
        }
        // 12002 has neither button; the others have one.
        EXPECT_EQ(zeroSteps, 1);
        EXPECT_EQ(byteSteps, 4);
        EXPECT_EQ(task.reference, 422);
        EXPECT_EQ(task.caption, "Remove a section of audio from a file");
        EXPECT_EQ(task.shortTitle, "Remove a Section");
        EXPECT_EQ(task.guideId, 12101u);
    }
}

// Each step writes only its own counters: the use before the bar is shown,
// the run after it.
TEST_F(AssistantGuides, StartStepsCountShowAndASecondGuideReplacesThePanels)
{
    LAssistantBar bar;
    CountGuideUse(12101);
    EXPECT_EQ(Usage("AstRem"), 1);
    EXPECT_FALSE(bar.shown);
    ShowGuideInBar(bar, 12101);
    EXPECT_EQ(Runs(), 0);
    EXPECT_EQ(Usage("assist101"), 0);
    EXPECT_EQ(Usage("AstRem"), 1);
    EXPECT_TRUE(bar.shown);
    EXPECT_TRUE(bar.guideRunning);
    EXPECT_EQ(bar.heading, "Remove a section of audio from a file");
    ASSERT_EQ(bar.panels.size(), 5u);
    // Newest first: the last step leads with one step remaining.
    EXPECT_EQ(bar.panels.front()->stepId, 12003u);
    EXPECT_EQ(bar.panels.front()->remainingSteps, 1);
    EXPECT_EQ(bar.panels.back()->stepId, 12001u);
    EXPECT_EQ(bar.panels.back()->remainingSteps, 5);
    CountAssistantRun(12101);
    EXPECT_EQ(Usage("assist101"), 1);
    EXPECT_EQ(Runs(), 1);
    EXPECT_EQ(Usage("AstRem"), 1);

    // Mix: step id 12221 twice, each panel on its own step.
    CountGuideUse(12220);
    ShowGuideInBar(bar, 12220);
    CountAssistantRun(12220);
    EXPECT_EQ(Runs(), 2);
    EXPECT_EQ(Usage("AstMix"), 1);
    EXPECT_EQ(Usage("assist220"), 1);
    EXPECT_EQ(bar.deletionQueue.size(), 5u);
    ASSERT_EQ(bar.panels.size(), 5u);
    std::vector<std::string> titles;
    for (auto it = bar.panels.rbegin(); it != bar.panels.rend(); ++it)
        titles.push_back((*it)->Step() ? (*it)->Step()->title : "?");
    EXPECT_EQ(titles, (std::vector<std::string>{"Open a File", "Select a File", "Adjust Mix Settings",
                                                "Test Your Work", "Save as a New File"}));
    EXPECT_EQ(bar.assistant.Task().guideId, 12220u);
    bar.DeleteQueuedPanels();
    EXPECT_TRUE(bar.deletionQueue.empty());

    CountGuideUse(12101);
    CountAssistantRun(12101);
    EXPECT_EQ(Usage("AstRem"), 2);
    EXPECT_EQ(Usage("assist101"), 2);
    EXPECT_EQ(Runs(), 3);
}

// Only the play guide waits for the transport; an id without a guide does not.
TEST_F(AssistantGuides, OnlyThePlayGuideStopsTheTransport)
{
    for (const LGuideEntry& guide : kGuideTable)
        EXPECT_EQ(GuideStopsTransport(guide.id), guide.id == 12130) << guide.id;
    EXPECT_FALSE(GuideStopsTransport(12105));
    EXPECT_FALSE(GuideStopsTransport(0));
    CountGuideUse(12130);
    EXPECT_EQ(Usage("AstPlay"), 1);
    EXPECT_EQ(Runs(), 0);
}

TEST_F(AssistantGuides, UnknownIdShowsAnEmptyGuideAndStillCountsARun)
{
    LAssistantBar bar;
    ShowGuideInBar(bar, 12101);
    CountGuideUse(12105);
    ShowGuideInBar(bar, 12105);
    CountAssistantRun(12105);
    const LAssistantTask& task = bar.assistant.Task();
    EXPECT_EQ(task.reference, -1);
    EXPECT_TRUE(task.steps.empty());
    EXPECT_EQ(task.caption, "");
    EXPECT_TRUE(bar.panels.empty());
    EXPECT_EQ(bar.deletionQueue.size(), 5u);
    EXPECT_TRUE(bar.shown);
    EXPECT_FALSE(bar.guideRunning);
    EXPECT_EQ(bar.heading, "");
    EXPECT_EQ(Runs(), 1);
    EXPECT_EQ(Usage("assist105"), 1);
    EXPECT_EQ(Usage("AstRem"), 0);
}

// A bar with a real view: the heading in control 24 and one pane per step
// holding its title.
TEST_F(AssistantGuides, BarWindowShowsHeadingAndStepPanes)
{
    RecordingWindow owner;
    owner.Open({100, 100, 700, 600});
    LAssistantBar bar;
    bar.AttachToParent(&owner);
    static_cast<LEmbeddedWindow&>(bar).Create();
    bar.SetSize(LAssistantBar::kWidth, 560);
    ASSERT_TRUE(bar.view);

    ShowGuideInBar(bar, 12160);
    auto* heading = controls_detail::Find<platform::TextLabel>(bar.view.get(), LAssistantBar::kHeadingId);
    ASSERT_NE(heading, nullptr);
    EXPECT_EQ(heading->text, "Convert an existing audio file into a different format");
    ASSERT_EQ(bar.panels.size(), 2u);
    std::vector<std::string> titles;
    for (auto& panel : bar.panels) {
        ASSERT_TRUE(panel->view);
        auto* title = controls_detail::Find<platform::TextLabel>(panel->view.get(), LAssistantBarItem::kTitleId);
        ASSERT_NE(title, nullptr);
        titles.push_back(title->text);
    }
    EXPECT_EQ(titles, (std::vector<std::string>{"Step 2.   Save to A New Format", "Step 1.   Open a File"}));

    // Replacing the guide destroys the old panes' windows.
    ShowGuideInBar(bar, 12101);
    for (auto& old : bar.deletionQueue)
        EXPECT_FALSE(old->IsAlive());
    EXPECT_EQ(bar.panels.size(), 5u);
    bar.ClearPanels();
    bar.DeleteQueuedPanels();
    bar.DestroyWindow();
}

// The window the bar reports to: it logs the bar's messages.
struct MessageLog : LWindowEventHandler
{
    void OnMessage(int32_t id, int64_t p1, int64_t p2) override
    {
        log.push_back(std::to_string(id) + " " + std::to_string(p1) + " " + std::to_string(p2));
    }
    std::vector<std::string> log;
};

bool Shown(LWindow* w, int32_t id)
{
    platform::View* v = w->view ? LControl::Find(w->view.get(), id) : nullptr;
    return v && !v->IsHidden();
}

// Guide 12101: 12001 action, 12102 link, 12103 action, 12002 neither (a tip
// with "QT0d"), 12003 action.
TEST_F(AssistantGuides, CurrentStepShowsItsButtonsAndTheBarReportsItsButtons)
{
    Set("Software", "SVar", "QT0d");
    ResetAssistantTipFeatureForTesting();
    RecordingWindow owner;
    owner.Open({100, 100, 700, 700});
    MessageLog messages;
    RegisterWindowEventHandler(&owner, &messages);
    LAssistantBar bar;
    bar.AttachToParent(&owner);
    static_cast<LEmbeddedWindow&>(bar).Create();
    bar.SetSize(LAssistantBar::kWidth, 640);
    ShowGuideInBar(bar, 12101);
    ASSERT_EQ(bar.panels.size(), 5u);
    std::vector<LAssistantBarItem*> items; // in step order
    for (auto it = bar.panels.rbegin(); it != bar.panels.rend(); ++it)
        items.push_back(it->get());
    for (size_t i = 0; i < items.size(); ++i)
        EXPECT_EQ(items[i]->Number(), int32_t(i + 1));
    char text[260];
    EXPECT_STREQ(LControl::GetText(items[1], LAssistantBarItem::kTitleId, text), "Step 2.   Make a Selection");
    EXPECT_STREQ(LControl::GetText(items[3], 12002, text),
                 "Press Play and listen to the result. If you do not like it, use Undo and try again.");
    EXPECT_STREQ(LControl::GetText(items[3], LAssistantBarItem::kLinkId, text), "Show Tip");

    struct Case
    {
        uint32_t current;
        // per item: action shown, link or tip shown
        bool action[5], link[5];
        bool restart;
    } cases[] = {
        {12001, {true, false, false, false, false}, {false, false, false, false, false}, true},
        {12102, {false, false, false, false, false}, {false, true, false, false, false}, true},
        {12002, {false, false, false, false, false}, {false, false, false, true, false}, true},
        {12003, {false, false, false, false, true}, {false, false, false, false, false}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.current);
        bar.SetStep(c.current, true);
        bar.RefreshItems();
        bar.UpdateRestart();
        int active = 0;
        for (const LAssistantStep& st : bar.assistant.Task().steps)
            active += st.active;
        EXPECT_EQ(active, 1);
        for (size_t i = 0; i < items.size(); ++i) {
            EXPECT_EQ(Shown(items[i], LAssistantBarItem::kActionId), c.action[i]) << i;
            EXPECT_EQ(Shown(items[i], LAssistantBarItem::kLinkId), c.link[i]) << i;
        }
        auto* restart = controls_detail::Find<platform::Button>(bar.view.get(), LAssistantBar::kRestartId);
        ASSERT_NE(restart, nullptr);
        EXPECT_EQ(restart->IsEnabled(), c.restart) << "disabled on the last step only";
    }
    // Not exclusive: the earlier current step stays active.
    bar.SetStep(12001, true);
    bar.SetStep(12103, false);
    EXPECT_TRUE(bar.assistant.Task().steps[0].active);
    EXPECT_TRUE(bar.assistant.Task().steps[2].active);
    EXPECT_EQ(bar.CurrentStep(), 12103);

    // The buttons as the user presses them.
    items[2]->OnCommand(LAssistantBarItem::kActionId, 0);
    items[1]->OnCommand(LAssistantBarItem::kLinkId, 0);
    bar.OnCommand(LAssistantBar::kFinishId, 0);
    bar.OnCommand(LAssistantBar::kCloseId, 0);
    bar.OnCommand(LAssistantBar::kRestartId, 0);
    EXPECT_EQ(messages.log, (std::vector<std::string>{"410 12101 12103", "411 12101 12102", "412 0 0", "412 0 0",
                                                      "426 0 0"}));
    UnregisterWindowEventHandler(&owner);
    bar.ClearPanels();
    bar.DeleteQueuedPanels();
    bar.DestroyWindow();
}

TEST(AssistantTask, ActionFlagsCopiesAndMarkedSteps)
{
    LAssistantTask task;
    task.actionFlags = {{1, false}, {64, true}, {8192, false}};
    for (uint32_t flag : {1u, 64u, 8192u})
        EXPECT_TRUE(task.HasActionFlag(flag)) << flag;
    for (uint32_t flag : {0u, 2u, 65u})
        EXPECT_FALSE(task.HasActionFlag(flag)) << flag;
    task.steps.resize(2);
    task.steps[0].id = 5;
    task.steps[1].id = 6;
    task.steps[1].title = "Second";
    task.currentStep = 6;
    LAssistantTask copy;
    copy.steps.resize(7);
    copy = task;
    ASSERT_EQ(copy.steps.size(), 2u);
    EXPECT_EQ(copy.steps[1].title, "Second");
    EXPECT_TRUE(copy.HasActionFlag(64));
    EXPECT_EQ(copy.currentStep, 6);

    LAssistantBar bar;
    bar.assistant.SetTask(task);
    bar.MarkStep(5);
    const LAssistantStep& marked = bar.assistant.Task().steps[0];
    EXPECT_TRUE(marked.active);
    EXPECT_FALSE(marked.TipEnabled()) << "marked active, not current";
    EXPECT_EQ(bar.CurrentStep(), 6);
}

TEST_F(AssistantGuides, OffersFollowThemeAndFlagAndAreDecidedOnce)
{
    struct Case
    {
        const char* theme;
        const char* svar;
        bool vocals, speed, eq, join, record;
    } cases[] = {
        {"karaoke", "Vmgc", true, false, false, false, false},
        {"karaoke", "Vmgo", false, false, false, false, false},
        {"slowdown", "Nypk", false, true, false, false, false},
        {"eq", "KHGb", false, false, true, false, false},
        {"join", "K8vb", false, false, false, true, false},
        {"podcast", "Bntg", false, false, false, false, true},
        {"", "VmgcNypkKHGbK8vbBntg", false, false, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.theme) + " " + c.svar);
        ResetGuideOffersForTesting();
        ResetInstallThemeCache();
        Set("Software", "RefData", (std::string("theme=") + c.theme).c_str());
        Set("Software", "SVar", c.svar);
        EXPECT_EQ(IsReduceVocalsGuideOffered(), c.vocals);
        EXPECT_EQ(IsSpeedGuideOffered(), c.speed);
        EXPECT_EQ(IsEqualizeGuideOffered(), c.eq);
        EXPECT_EQ(IsJoinGuideOffered(), c.join);
        EXPECT_EQ(IsRecordGuideOffered(), c.record);
    }
    // Once decided, a changed theme and flag change nothing this run.
    ResetGuideOffersForTesting();
    ResetInstallThemeCache();
    Set("Software", "RefData", "theme=karaoke");
    Set("Software", "SVar", "Vmgc");
    EXPECT_TRUE(IsReduceVocalsGuideOffered());
    Set("Software", "SVar", "Vmgo");
    ResetInstallThemeCache();
    EXPECT_TRUE(IsReduceVocalsGuideOffered());
}

} // namespace
