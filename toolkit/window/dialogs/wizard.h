#pragma once

// Wizards: a modal dialog leading through pages (embedded windows) shown one
// at a time in a tab view without tabs, each under a bold title and a
// subtitle, with Back, Next, Finish, Cancel and Help below. Next asks the
// page (OnOK) and skips the pages that declare themselves disabled; a
// progress page runs its task inside the page with status lines and a bar.

#include "toolkit/window/base/command_routing.h"
#include "toolkit/window/base/event_timer_owner.h"
#include "toolkit/window/dialogs/modal_loop.h"
#include "toolkit/window/dialogs/property_sheet.h"
#include "toolkit/window/dialogs/tab_view.h"

#include <cstdint>
#include <memory>

class LWizard;
class LWizardTabViewImpl;
struct LRectangle;

namespace platform {
class TextLabel;
}

inline constexpr int32_t kCmdWizardBack = FourCharCode("Back");
inline constexpr int32_t kCmdWizardFinish = FourCharCode("fin!");
// The separators above and below the page area.
inline constexpr int32_t kWizardHeaderSeparatorId = 76;
inline constexpr int32_t kWizardButtonSeparatorId = 77;

class LWizardPageViewItemImpl;

class LWizardPage : public LPropertyPage
{
public:
    LWizardPage() = default;
    ~LWizardPage() override;

    // Cancels the wizard (deferred) while it is alive.
    void Close() override;
    void ShowHelp() override;
    virtual bool IsPageEnabled() { return true; }
    // The visible part of the page: the scroll frame of a scrolling page,
    // else the view's size; origin (0, 0).
    virtual void GetVisibleRect(LRectangle* out);
    virtual bool HasTask() { return false; }

    // Enables Back and sets Next's enabled state, while the wizard is alive.
    void EnableNext(bool enable);
    // Moves the wizard on when the page asked for it (and clears the request).
    void AdvanceIfRequested();

    LWizard* wizard = nullptr;
    bool advanceRequested = false;
    platform::Ref<LWizardPageViewItemImpl> pageViewItem;
    bool backShown = false, nextShown = false, finishShown = false, helpShown = false;
    // The page's own copy of its dialog record; null for a page that builds
    // itself in Create.
    std::unique_ptr<LDialogGenData> record;
};

// The view of one wizard tab item: the header texts above the page's view.
class LWizardPageViewItemImpl : public platform::View
{
public:
    explicit LWizardPageViewItemImpl(LWizardPage* page);

    // Creates the page the first time (or after it was closed), lays out the
    // header and puts the page's view below it.
    void initWizardPage();
    void setTitle(const char* text);
    void setSubtitle(const char* text);
    LWizardPage* getWizardPage() const { return pWizardPage; }
    LWizardTabViewImpl* tabView() const { return tabView_; }
    void setTabView(LWizardTabViewImpl* tabs) { tabView_ = tabs; }

    platform::Ref<platform::TextLabel> title, subtitle;
    LWizardPage* pWizardPage;

private:
    LWizardTabViewImpl* tabView_ = nullptr;
};

class LWizardTabViewImpl : public LCocoaTabViewImpl, public platform::TabViewDelegate
{
public:
    LWizardTabViewImpl();

    LWizardPage* getCurrentWizardPage() const;
    LWizardPage* getPageOfIndex(int index) const;
    bool isLastItemSelected() const;
    bool isFirstItemSelected() const; // false without items
    void selectNextTab();
    void selectPreviousTab();
    LWizard* wizardDialog() const { return pWizard; }
    void setWizardDialog(LWizard* wizard) { pWizard = wizard; }

    bool ShouldSelect(platform::TabView*, platform::TabViewItem*) override;
    void WillSelect(platform::TabView*, platform::TabViewItem* item) override;
    void DidSelect(platform::TabView*, platform::TabViewItem* item) override;

    LWizard* pWizard = nullptr;
};

class LWizard : public LLayoutWindow
{
public:
    LWizard();
    ~LWizard() override;

    // A page built from a dialog record (its size in points).
    void AddPage(LWizardPage* page, const LDialogGenData& record, const char* title, const char* subtitle,
                 bool helpShown);
    // A page that builds itself in Create; its size is in units of two points.
    void AddPageWithSize(LWizardPage* page, const char* title, const char* subtitle, int width, int height);
    // Sizes the wizard for its largest page and runs it modally over the
    // owner view's window. True when it ended with 'ok  ' (Next on the last
    // enabled page, or Finish).
    bool Run(platform::View* ownerView, const char* title);
    void NextPage();
    void PreviousPage();
    void Finish();
    // While a selected page is being shown; a page's task waits for it.
    bool IsShowingPage() const { return showingPage_ > 0; }

    void Create() override;
    void OnReady() override;
    void OnDestroy() override;
    bool CanClose() override;
    void UpdateControls() override;
    void ShowHelp() override;
    void OnCommand(int command, int extraDetail) override;

    int32_t height = 0, width = 0; // client size, pixels
    platform::Ref<LWizardTabViewImpl> tabView;
    char wizardTitle[260] = {};
    int32_t largestPageWidth = 0, largestPageHeight = 0; // pixels

private:
    friend class LWizardTabViewImpl;
    void AddPageItem(LWizardPage* page, const char* title, const char* subtitle);
    // Leaves the current page; false when it refused (OnOK asked).
    bool LeaveCurrentPage(bool askPage);
    int showingPage_ = 0;
};

// A page running a long task inside the wizard's modal session: the task
// starts once the page shows, reports through the task-context operations
// into the page's status lines and progress bar, and sees the cancellation
// when the page is left or the wizard closes.
class LWizardProgressPage : public LWizardPage, public LModalTaskContext, public LEventTimerOwner
{
public:
    static constexpr int32_t kDefaultStatus0 = 45602, kDefaultStatus1 = 45603, kDefaultStatus2 = 45604,
                             kDefaultProgress = 45605;
    static constexpr uint32_t kTaskTimer = 100;

    // -1 takes the default ids, except status line 2, which stays absent.
    LWizardProgressPage(int32_t status0 = -1, int32_t status1 = -1, int32_t status2 = -1,
                        int32_t progress = -1);
    ~LWizardProgressPage() override;

    void Create() override;
    void OnPageShown() override;
    void OnLeavePage() override;
    bool CanClose() override;
    bool HasTask() override { return true; }
    void OnDestroy() override;
    // The work, on the main thread inside the page's modal session.
    virtual void RunTask() = 0;

    void ShowMessage(const char* text) override;
    void SetStatusText(const char* text, int line) override;
    void SetProgress(double fraction) override;
    void BeginIndeterminateProgress() override;
    void EndIndeterminateProgress() override;

    int32_t statusId0, statusId1, statusId2, progressId;

protected:
    void OnTimer(uint32_t id) override;
};
