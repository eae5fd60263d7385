/*
 * Drives a wizard dialog from its ready callback, with a script pressing commands where a person
 * would press buttons. A test adds pages first, sets the script, then calls Run, which returns
 * true when the wizard ends with OK and false when it is cancelled. Since Run returns only when
 * the wizard ends, each script or page task has to end it. Logging pages append their callbacks to
 * one log held by the fixture, so comparing that log checks both which hooks ran and in what
 * order. The later tests use progress pages, whose task runs inside a modal session and has to
 * notice when the wizard is closed.
 */
#include "toolkit/window/dialogs/wizard.h"

#include "platform/ui/application.h"
#include "platform/ui/controls.h"
#include "tests/toolkit/window/toolkit_window_helper.h"
#include "toolkit/window/base/command_routing.h"
#include "toolkit/window/base/controls.h"
#include "toolkit/window/dialogs/dialog.h"
#include "toolkit/window/paint/paint_types.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int32_t kFolderLabelId = 310;

// Passed to the page record as its build callback. The cast is unchecked, so use this builder only
// for windows that really are layout windows. The table row refers to the label by its id, not by
// pointer.
void BuildFolderPage(LWindow* window, int, int, bool)
{
    auto* page = static_cast<LLayoutWindow*>(window);
    LTextStatic::CreateStyled(window, kFolderLabelId, "Output folder", {});
    page->rootTable.BeginRow();
    page->rootTable.AddControl(kFolderLabelId, 120, 21, 0, 0);
    page->rootTable.EndRow();
}

// Returns the record by value, so callers hand AddPage a temporary. The sizing test reads the
// page's record after that temporary is gone, and so relies on the page not pointing at it.
LDialogGenData FolderRecord(int width = 300, int height = 150)
{
    LDialogGenData record;
    SetDialogGenData(&record, width, height, "Folder", true, BuildFolderPage);
    return record;
}

// The hooks use log without a null check, so it has to be set before the page can be shown. Pages
// that never appear, like the short-lived ones, would not touch it.
struct LoggedWizardPage : LWizardPage
{
    std::string name;
    std::vector<std::string>* log = nullptr;
    // Both flags are read when the wizard asks, not when the page is added, so a test can still
    // change them between AddPages and Run.
    bool enabled = true, accept = true;
    bool IsPageEnabled() override { return enabled; }
    bool OnOK() override
    {
        // Logged before the answer is given, so a refusal leaves "ok?" in the log with no "left"
        // after it.
        log->push_back(name + " ok?");
        return accept;
    }
    void OnPageShown() override { log->push_back(name + " shown"); }
    void OnLeavePage() override { log->push_back(name + " left"); }
};

struct ScriptedWizard : LWizard
{
    // Scripts capture the test's locals by reference. That holds because they run during Run,
    // while the test function is still on the stack.
    std::function<void(ScriptedWizard&)> script;
    void OnReady() override
    {
        // The base step goes first, so the script finds the opening page already shown and
        // Current() valid.
        LWizard::OnReady();
        if (script)
            script(*this);
    }
    // Sends the command straight to the wizard instead of clicking a button. It therefore works
    // while the matching button is hidden, which the tests use to press kCmdOK on a last page that
    // shows Finish in place of Next.
    void Press(int32_t command) { SendCommandToWindow(command, 0, this); }
    platform::View* Control(int32_t id) { return LControl::Find(view.get(), id); }
    // False both for a control that does not exist and for one hidden by itself or through an
    // ancestor, so a false result does not tell these apart.
    bool Shows(int32_t id)
    {
        platform::View* v = Control(id);
        return v && !v->IsHiddenOrHasHiddenAncestor();
    }
    int Current() { return tabView->getCurrentTab(); }
};

class WizardTest : public ToolkitUi
{
protected:
    // The wizard is given the addresses of the vector's elements, so the vector must not grow or
    // be reassigned afterwards. There are four names, which limits it to four pages.
    void AddPages(ScriptedWizard& wizard, std::vector<LoggedWizardPage>& pages)
    {
        const char* names[] = {"Source", "Format", "Folder", "Summary"};
        for (size_t i = 0; i < pages.size(); ++i) {
            pages[i].name = names[i];
            pages[i].log = &log;
            wizard.AddPage(&pages[i], FolderRecord(), names[i], "Choose", true);
        }
    }
    // gtest builds a new fixture for each test, so the log starts empty there; a test that loops
    // over cases has to clear it itself.
    std::vector<std::string> log;
};

TEST_F(WizardTest, NextSkipsDisabledPagesAndBackComesTheSameWay)
{
    ScriptedWizard wizard;
    std::vector<LoggedWizardPage> pages(4);
    AddPages(wizard, pages);
    // With pages 1 and 2 disabled, Next goes from 0 to 3 and Back from 3 to 0, which gives visited
    // = 0, 3, 0.
    pages[1].enabled = false;
    pages[2].enabled = false;
    std::vector<int> visited;
    wizard.script = [&](ScriptedWizard& w) {
        visited.push_back(w.Current());
        w.Press(kCmdOK);
        visited.push_back(w.Current());
        w.Press(kCmdWizardBack);
        visited.push_back(w.Current());
        w.Press(kCmdCancel);
    };
    EXPECT_FALSE(wizard.Run(nullptr, "Batch Convert"));
    EXPECT_EQ(visited, (std::vector<int>{0, 3, 0}));
    // Cancel adds nothing after the last "Source shown": it neither asks OnOK nor reports the page
    // as left.
    EXPECT_EQ(log, (std::vector<std::string>{"Source shown", "Source ok?", "Source left", "Summary shown",
                                             "Summary left", "Source shown"}))
        << "Back never asks OnOK";
    EXPECT_FALSE(pages[1].IsAlive()) << "a skipped page is never created";
}

TEST_F(WizardTest, TheLastEnabledPageEndsTheWizardWithOk)
{
    struct Case
    {
        const char* how;
        // One flag for each page; the length of this list also sets how many pages the wizard
        // gets.
        std::vector<bool> enabled;
        int32_t press;
    } cases[] = {
        {"Next on the last page", {true}, kCmdOK},
        {"Next when every later page is disabled", {true, false, false}, kCmdOK},
        {"Finish", {true, true, true}, kCmdWizardFinish},
    };
    for (const Case& c : cases) {
        ScriptedWizard wizard;
        // Page 0 is enabled in each case and is the only page that may appear, so one expected log
        // serves them all. In the Finish case the two later pages are enabled and still must not
        // be shown.
        std::vector<LoggedWizardPage> pages(c.enabled.size());
        AddPages(wizard, pages);
        for (size_t i = 0; i < pages.size(); ++i)
            pages[i].enabled = c.enabled[i];
        // No Cancel follows, because the press itself has to end the wizard.
        wizard.script = [&](ScriptedWizard& w) { w.Press(c.press); };
        // The fixture's log outlives the loop pass; without this the second case would also see
        // the first one's entries.
        log.clear();
        EXPECT_TRUE(wizard.Run(nullptr, "Batch Convert")) << c.how;
        EXPECT_EQ(log, (std::vector<std::string>{"Source shown", "Source ok?", "Source left"})) << c.how;
        EXPECT_FALSE(wizard.IsAlive()) << c.how;
    }
}

TEST_F(WizardTest, ARefusingPageKeepsTheWizardThere)
{
    ScriptedWizard wizard;
    std::vector<LoggedWizardPage> pages(2);
    AddPages(wizard, pages);
    pages[0].accept = false;
    // No page has index -1, so the check for 0 fails if the script never gets this far.
    int after = -1;
    wizard.script = [&](ScriptedWizard& w) {
        w.Press(kCmdOK);
        after = w.Current();
        w.Press(kCmdWizardFinish);
        EXPECT_TRUE(w.IsAlive()) << "Finish asks the page as well";
        w.Press(kCmdCancel);
    };
    EXPECT_FALSE(wizard.Run(nullptr, "Batch Convert"));
    EXPECT_EQ(after, 0);
    // One "ok?" comes from Next and one from Finish. There is no "left" because both were refused,
    // and Cancel gets out without asking the page.
    EXPECT_EQ(log, (std::vector<std::string>{"Source shown", "Source ok?", "Source ok?"}));
}

TEST_F(WizardTest, BackFromTheFirstEnabledPageDoesNothing)
{
    ScriptedWizard wizard;
    std::vector<LoggedWizardPage> pages(3);
    AddPages(wizard, pages);
    pages[0].enabled = false; // the wizard opens on the first enabled page
    wizard.script = [&](ScriptedWizard& w) {
        w.Press(kCmdWizardBack);
        EXPECT_EQ(w.Current(), 1);
        w.Press(kCmdCancel);
    };
    wizard.Run(nullptr, "Batch Convert");
    // A single entry shows that Back neither left page 1 nor showed it a second time.
    EXPECT_EQ(log, (std::vector<std::string>{"Format shown"}));
}

TEST_F(WizardTest, ButtonsFollowThePagesPlaceInTheSequence)
{
    struct Seen
    {
        bool back, next, finish, help;
    };
    // The Next button carries the id kCmdOK, so its visibility is looked up under that command.
    auto seen = [](ScriptedWizard& w) {
        return Seen{w.Shows(kCmdWizardBack), w.Shows(kCmdOK), w.Shows(kCmdWizardFinish), w.Shows(kCmdHelp)};
    };
    {
        ScriptedWizard wizard;
        std::vector<LoggedWizardPage> pages(1);
        AddPages(wizard, pages);
        Seen one{};
        wizard.script = [&](ScriptedWizard& w) {
            one = seen(w);
            w.Press(kCmdCancel);
        };
        wizard.Run(nullptr, "One page");
        EXPECT_FALSE(one.back);
        EXPECT_FALSE(one.next);
        EXPECT_TRUE(one.finish) << "a single page shows Finish";
        EXPECT_TRUE(one.help);
    }
    ScriptedWizard wizard;
    std::vector<LoggedWizardPage> pages(3);
    AddPages(wizard, pages);
    std::vector<Seen> steps;
    wizard.script = [&](ScriptedWizard& w) {
        // The first two presses move to pages 1 and 2. The third comes on the last page, where
        // Next is hidden, and ends the wizard with OK, so no Cancel is needed.
        for (int i = 0; i < 3; ++i) {
            steps.push_back(seen(w));
            w.Press(kCmdOK);
        }
    };
    EXPECT_TRUE(wizard.Run(nullptr, "Three pages"));
    // An ASSERT, because the lines below index steps and would read past its end if the script had
    // stopped early.
    ASSERT_EQ(steps.size(), 3u);
    EXPECT_FALSE(steps[0].back);
    EXPECT_TRUE(steps[0].next);
    EXPECT_FALSE(steps[0].finish);
    EXPECT_TRUE(steps[1].back);
    EXPECT_TRUE(steps[1].next);
    EXPECT_TRUE(steps[2].back);
    EXPECT_FALSE(steps[2].next);
    EXPECT_TRUE(steps[2].finish);
}

TEST_F(WizardTest, RunSizesTheWizardForItsLargestPage)
{
    // Scale 1: a = 8, l = 17; round(2a) 16, round(1.23 l) 21, round(3.13 l) 53, round(0.94 l) 16.
    ScriptedWizard wizard;
    // The second page is the larger in both directions, 280 x 180 against 200 x 100, so it alone
    // sets the expected size.
    LoggedWizardPage small, large;
    small.log = large.log = &log;
    wizard.AddPage(&small, FolderRecord(200, 100), "Small", "", false);
    wizard.AddPageWithSize(&large, "Large", "", 140, 90);
    // Checked before Run: the conversion, 140 x 2 = 280 and 90 x 2 = 180, is already done when the
    // page is added.
    EXPECT_EQ(large.pageWidth, 280) << "units of two points";
    EXPECT_EQ(large.pageHeight, 180);
    EXPECT_FALSE(large.helpShown);
    EXPECT_EQ(large.record, nullptr);
    ASSERT_NE(small.record, nullptr);
    EXPECT_EQ(small.record->width, 200);
    // The record keeps its own title, "Folder", apart from the name "Small" given to AddPage.
    EXPECT_STREQ(small.record->title, "Folder");
    int width = 0, height = 0;
    platform::Rect tabs;
    wizard.script = [&](ScriptedWizard& w) {
        // Measured inside the script, because the window no longer exists once Run has returned.
        w.GetSize(&width, &height);
        tabs = w.tabView->Frame();
        w.Press(kCmdCancel);
    };
    wizard.Run(nullptr, "Sizes");
    // 32 + 280 = 312 wide: the page with a margin of 16 on each side.
    EXPECT_EQ(width, 2 * 16 + 280);
    // 180 + 21 + 53 + 96 = 350 high.
    EXPECT_EQ(height, 180 + 21 + 53 + 6 * 16);
    EXPECT_EQ(tabs.x, 16);
    EXPECT_EQ(tabs.y, 16);
    EXPECT_EQ(tabs.width, 280);
    // The tab view is higher than its page: 180 + 53 + 16 = 249.
    EXPECT_EQ(tabs.height, 180 + 53 + 16);
}

TEST_F(WizardTest, ARequestedAdvanceMovesOnOnceThePageShows)
{
    ScriptedWizard wizard;
    std::vector<LoggedWizardPage> pages(3);
    AddPages(wizard, pages);
    // Set before Run, the flag acts like a press of Next on page 0: the page is still asked and
    // left in the usual order. The move is over when the script starts, which is why it finds page
    // 1 current.
    pages[0].advanceRequested = true;
    wizard.script = [&](ScriptedWizard& w) {
        EXPECT_EQ(w.Current(), 1);
        w.Press(kCmdCancel);
    };
    wizard.Run(nullptr, "Advance");
    EXPECT_FALSE(pages[0].advanceRequested);
    EXPECT_EQ(log, (std::vector<std::string>{"Source shown", "Source ok?", "Source left", "Format shown"}));
}

TEST_F(WizardTest, APageWithoutRecordBuildsItselfInUnitsOfTwoPoints)
{
    // Has no record and so no build callback; its controls come from the Create override. The
    // counter shows that Create runs exactly once.
    struct SelfBuiltPage : LWizardPage
    {
        int builds = 0;
        void Create() override
        {
            ++builds;
            LTextStatic::CreateStyled(this, kFolderLabelId, "Built by the page", {});
        }
    };
    struct Case
    {
        double scale;
        int width, height;
    };
    for (Case c : {Case{1.0, 280, 180}, Case{2.0, 560, 360}}) {
        // The scale has to be set before the page is added, since AddPageWithSize already converts
        // to pixels: 140 x 2 x 2.0 = 560 and 90 x 2 x 2.0 = 360.
        platform::headless::SetScreens({1920, 1080}, c.scale);
        ScriptedWizard wizard;
        SelfBuiltPage page;
        wizard.AddPageWithSize(&page, "Self-built", "", 140, 90);
        EXPECT_EQ(page.pageWidth, c.width) << c.scale;
        EXPECT_EQ(page.pageHeight, c.height) << c.scale;
        int viewWidth = 0, viewHeight = 0;
        // Starts as the opposite of the expected value, so a script that never ran would fail the
        // check.
        bool helpShown = true;
        wizard.script = [&](ScriptedWizard& w) {
            page.GetSize(&viewWidth, &viewHeight);
            helpShown = w.Shows(kCmdHelp);
            w.Press(kCmdCancel);
        };
        wizard.Run(nullptr, "Self-built");
        EXPECT_EQ(page.builds, 1) << c.scale;
        EXPECT_EQ(viewWidth, c.width) << c.scale;
        EXPECT_EQ(viewHeight, c.height) << c.scale;
        EXPECT_FALSE(helpShown) << "no help without a record";
    }
}

TEST_F(WizardTest, EnableNextAndTheVisibleRectOfAPage)
{
    ScriptedWizard wizard;
    std::vector<LoggedWizardPage> pages(2);
    AddPages(wizard, pages);
    // Both start as the opposite of what is expected, so the results can only come from the
    // script.
    bool nextEnabled = true, backEnabled = false;
    LRectangle visible{};
    int width = 0, height = 0;
    wizard.script = [&](ScriptedWizard& w) {
        pages[0].EnableNext(false);
        nextEnabled = w.Control(kCmdOK)->IsEnabled();
        // On the first page Back is hidden, as the button test shows, but it stays enabled;
        // EnableNext must leave it that way.
        backEnabled = w.Control(kCmdWizardBack)->IsEnabled();
        pages[0].GetVisibleRect(&visible);
        pages[0].GetSize(&width, &height);
        w.Press(kCmdCancel);
    };
    wizard.Run(nullptr, "Enable");
    EXPECT_FALSE(nextEnabled);
    EXPECT_TRUE(backEnabled);
    EXPECT_EQ(visible.left, 0);
    EXPECT_EQ(visible.top, 0);
    EXPECT_EQ(visible.right, width);
    EXPECT_EQ(visible.bottom, height);
    // 300 is the default width of FolderRecord; the page may be wider than its record asks but not
    // narrower.
    EXPECT_GE(width, 300);
    pages[0].EnableNext(true); // the wizard has gone: nothing happens
}

TEST_F(WizardTest, PagesThatDieFirstAreNotReachedByTheWizard)
{
    // Held by pointer so that the test decides when the wizard dies. The other tests declare the
    // wizard before its pages, so there too the pages are destroyed first and depend on this rule.
    auto wizard = std::make_unique<ScriptedWizard>();
    {
        LoggedWizardPage page;
        page.log = &log;
        wizard->AddPage(&page, FolderRecord(), "Short-lived", "", false);
    }
    EXPECT_EQ(wizard->tabView->getPageOfIndex(0), nullptr) << "the item forgot its page";
    wizard.reset(); // never run: destroys its window and visits its items
}

// --- progress pages ---

constexpr int32_t kStatus0 = LWizardProgressPage::kDefaultStatus0,
                  kStatus1 = LWizardProgressPage::kDefaultStatus1,
                  kBar = LWizardProgressPage::kDefaultProgress;

// The labels start with text on purpose: only then does finding them empty at the start of the
// task prove that the page cleared them.
void BuildProgressPage(LWindow* window, int, int, bool)
{
    LTextStatic::CreateStyled(window, kStatus0, "placeholder", {});
    LTextStatic::CreateStyled(window, kStatus1, "placeholder", {});
    LProgressBar::Create(window, kBar);
}

// Notes the surrounding state at the moment the task starts, then hands over to work. The flags
// are checked after Run, when the session is over and that state can no longer be seen.
struct ConvertingPage : LWizardProgressPage
{
    std::function<void(ConvertingPage&)> work;
    bool ran = false;
    bool modalDuringTask = false;
    bool pageShownFirst = false;
    bool sawCancellation = false;
    void RunTask() override
    {
        ran = true;
        pageShownFirst = !wizard->IsShowingPage() && wizard->IsShown();
        // Needs both the page's own session and the application's modal window to be the wizard's,
        // so a session for some other window would not pass.
        modalDuringTask =
            session != nullptr && platform::Application::Shared().ModalWindow() == wizard->nsWindow.get();
        if (work)
            work(*this);
    }
};

TEST_F(WizardTest, ProgressPageRunsItsTaskInsideTheModalSessionAndReports)
{
    ScriptedWizard wizard;
    LoggedWizardPage first;
    first.log = &log;
    ConvertingPage progress;
    LDialogGenData record;
    SetDialogGenData(&record, 300, 120, "Converting", true, BuildProgressPage);
    wizard.AddPage(&first, FolderRecord(), "Source", "", false);
    // Added last, so NextPage from its task finds no further page and ends the wizard with OK.
    wizard.AddPage(&progress, record, "Converting", "Please wait", false);
    std::string status0, status1;
    std::string before = "unset";
    double bar = -1;
    progress.work = [&](ConvertingPage& p) {
        auto* line0 = dynamic_cast<platform::TextLabel*>(LControl::Find(p.view.get(), kStatus0));
        // Read before the first SetStatusText, to catch the text the page itself put there. The
        // starting value "unset" keeps a task that never ran from passing as empty.
        before = line0->text;
        p.SetStatusText("Interview.wav", 0);
        p.SetStatusText("2 of 5", 1);
        p.SetStatusText("ignored", 2); // no third line
        // The page takes a fraction while the indicator holds a percentage: 0.4 becomes 40.
        p.SetProgress(0.4);
        // Copied into locals during the task, since the controls belong to a wizard that ends
        // before the checks.
        status0 = line0->text;
        status1 = dynamic_cast<platform::TextLabel*>(LControl::Find(p.view.get(), kStatus1))->text;
        bar = dynamic_cast<platform::ProgressIndicator*>(LControl::Find(p.view.get(), kBar))->value;
        p.wizard->NextPage(); // the last page: the wizard ends with OK
    };
    // The script only moves on from the first page; the rest is driven by the task of the page
    // that then appears.
    wizard.script = [&](ScriptedWizard& w) { w.Press(kCmdOK); };
    EXPECT_TRUE(wizard.Run(nullptr, "Batch Convert"));
    EXPECT_TRUE(progress.ran);
    EXPECT_TRUE(progress.modalDuringTask);
    EXPECT_TRUE(progress.pageShownFirst) << "the task starts once the wizard has shown the page";
    EXPECT_EQ(before, "") << "the status lines start empty";
    EXPECT_EQ(status0, "Interview.wav");
    EXPECT_EQ(status1, "2 of 5");
    EXPECT_DOUBLE_EQ(bar, 40);
    EXPECT_EQ(progress.session, nullptr) << "the session ended with the page";
    // The session suspends the menus while it runs; zero shows that each suspension was undone.
    EXPECT_EQ(MenuSuspensionCount(), 0);
    EXPECT_EQ(platform::Application::Shared().ModalWindow(), nullptr);
}

TEST_F(WizardTest, ClosingTheWizardWhileTheTaskRunsCancelsIt)
{
    struct Case
    {
        const char* how;
        std::function<void(ConvertingPage&)> close;
    } cases[] = {
        {"Cancel", [](ConvertingPage& p) { SendCommandToWindow(kCmdCancel, 0, p.wizard); }},
        {"close box", [](ConvertingPage& p) { p.wizard->nsWindow->PerformClose(); }},
        {"page Close", [](ConvertingPage& p) { p.Close(); }},
    };
    for (const Case& c : cases) {
        ScriptedWizard wizard;
        ConvertingPage progress;
        LoggedWizardPage last;
        last.log = &log;
        LDialogGenData record;
        SetDialogGenData(&record, 300, 120, "Converting", true, BuildProgressPage);
        // The progress page comes first, so its task starts without a script. A page follows it,
        // so ending here is the result of the close and not of running out of pages.
        wizard.AddPage(&progress, record, "Converting", "", false);
        wizard.AddPage(&last, FolderRecord(), "Done", "", false);
        int turns = 0;
        progress.work = [&](ConvertingPage& p) {
            c.close(p);
            // Bounded so that a cancellation that never arrives fails the check on turns instead
            // of hanging the test. If it is seen at once, turns stays 0.
            while (!p.IsCancelled() && turns < 1000)
                ++turns;
            p.sawCancellation = p.IsCancelled();
        };
        EXPECT_FALSE(wizard.Run(nullptr, "Batch Convert")) << c.how;
        EXPECT_TRUE(progress.ran) << c.how;
        EXPECT_TRUE(progress.sawCancellation) << c.how;
        EXPECT_LT(turns, 1000) << c.how;
        EXPECT_TRUE(progress.done) << c.how;
        EXPECT_EQ(progress.session, nullptr) << c.how;
        EXPECT_EQ(platform::Application::Shared().ModalWindow(), nullptr) << c.how;
        EXPECT_EQ(MenuSuspensionCount(), 0) << c.how;
    }
}

} // namespace
