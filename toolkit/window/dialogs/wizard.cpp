/*
 * Runs a modal wizard whose pages are items of a tab view without visible tabs, each under a title
 * and a subtitle. Adding a page only stores its size, record and header; its window is created
 * when its item is about to be selected. Next, Back and Finish arrive as commands, leave the
 * current page and either select another item or end the dialog. The tab view's delegate calls
 * then set the buttons, build the page and start its task. The progress page starts its work from
 * a timer, so that the tab change can finish first.
 */
#include "toolkit/window/dialogs/wizard.h"

#include "core/formats/rounding.h"

#include "platform/ui/controls.h"
#include "toolkit/window/base/controls.h"
#include "toolkit/window/base/geometry.h"
#include "toolkit/window/dialogs/message_box.h"
#include "toolkit/window/paint/paint_types.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

constexpr uint32_t kWizardStyle = platform::kStyleTitled | platform::kStyleClosable;
constexpr double kHeaderLines = 3.13; // the header's height in text lines
constexpr double kTitleFontSize = 13, kSubtitleFontSize = 11;

// A copy of at most 259 bytes, cut at a character boundary.
void CopyTitle(char (&out)[260], const char* text)
{
    size_t n = text ? strnlen(text, 259) : 0;
    // Byte 259 can be read because no terminator was found before it. If a two-byte character
    // fills bytes 258 and 259, byte 259 is a continuation byte, so n goes back to 258 and the
    // whole character is left out.
    if (text && n == 259 && text[n] != 0)
        while (n > 0 && (uint8_t(text[n]) & 0xC0) == 0x80)
            --n;
    if (n)
        memcpy(out, text, n);
    out[n] = 0;
}

int HeaderHeight(const LWindow* window)
{
    // A text line of 32 pixels gives 3.13 * 32 = 100.16, so 100 pixels.
    return RoundAddHalfTruncate(kHeaderLines * window->charHeightPixels);
}

} // namespace

// --- pages ---

LWizardPage::~LWizardPage()
{
    record.reset();
    // The wizard may outlive its pages; its item must not reach this one.
    if (pageViewItem)
        pageViewItem->pWizardPage = nullptr;
    // This drops only the page's own reference. The tab item may still hold the view, which then
    // reports no page, so loops over the tabs test for null.
    pageViewItem = platform::Ref<LWizardPageViewItemImpl>();
}

void LWizardPage::Close()
{
    // Closing a page cancels the whole wizard, with the same command as the Cancel button.
    if (wizard && wizard->IsAlive())
        PostCommandToView(wizard->view.get(), kCmdCancel);
}

void LWizardPage::ShowHelp()
{
    OpenHelpTopic("index");
}

void LWizardPage::GetVisibleRect(LRectangle* out)
{
    if (!out)
        return;
    int w = 0, h = 0;
    if (Scrolls() && scrollState.scrollView) {
        int x = 0, y = 0;
        // Only the size of the scroll frame is used; the rectangle starts at 0, 0 in both cases.
        scrollState.GetFrame(&x, &y, &w, &h);
    } else {
        GetSize(&w, &h);
    }
    *out = LRectangle{0, 0, w, h};
}

void LWizardPage::EnableNext(bool enable)
{
    if (!wizard || !wizard->IsAlive())
        return;
    // Back is enabled whichever way Next is set. The Next button carries the OK command, hence
    // kCmdOK below.
    LControl::Enable(wizard, kCmdWizardBack, true);
    LControl::Enable(wizard, kCmdOK, enable);
}

void LWizardPage::AdvanceIfRequested()
{
    bool requested = advanceRequested;
    // Cleared before acting, so a request is used once; when the page or the wizard is not open it
    // is dropped and not kept for later.
    advanceRequested = false;
    if (requested && isOpen && wizard && wizard->IsAlive())
        wizard->NextPage();
}

// --- the view of a tab item ---

LWizardPageViewItemImpl::LWizardPageViewItemImpl(LWizardPage* page) : pWizardPage(page)
{
    title = platform::MakeRef<platform::TextLabel>();
    title->bold = true;
    title->pointSize = kTitleFontSize;
    subtitle = platform::MakeRef<platform::TextLabel>();
    subtitle->pointSize = kSubtitleFontSize;
    // One line each: a long header is cut at the end.
    title->truncation = subtitle->truncation = 2;
    AddSubview(title.get());
    AddSubview(subtitle.get());
}

void LWizardPageViewItemImpl::setTitle(const char* text)
{
    title->SetText(text ? text : "");
    platform::ControlChanged(title.get());
}

void LWizardPageViewItemImpl::setSubtitle(const char* text)
{
    subtitle->SetText(text ? text : "");
    platform::ControlChanged(subtitle.get());
}

void LWizardPageViewItemImpl::initWizardPage()
{
    LWizardPage* page = pWizardPage;
    if (!page || !page->wizard)
        return;
    LWizard* wizard = page->wizard;
    // A page that still has its view in place is reused, so going back to it keeps its controls
    // and what was typed. It is built again only when it has no view, is detached or is closing.
    if (!page->view || !page->OuterView() || !page->OuterView()->Superview() || page->closing) {
        if (page->record) {
            static_cast<LEmbeddedWindow*>(page)->Create(wizard, *page->record);
        } else {
            // A page without a record makes its controls in its own Create. The size is set
            // before, so that Create can lay out against it, and again once the controls exist.
            // This path also has to set isOpen itself, which AdvanceIfRequested tests.
            page->AttachToParent(wizard);
            page->SetRect(0, 0, page->pageWidth, page->pageHeight);
            page->Create();
            page->isOpen = true;
            page->SetRect(0, 0, page->pageWidth, page->pageHeight);
            page->UpdateControls();
        }
    }
    platform::View* pageView = page->OuterView();
    if (!pageView)
        return;
    // The header in points, from the wizard's character cell in pixels.
    double s = GetBackingScaleFactor(wizard->view.get());
    double a = wizard->charWidthPixels, l = wizard->charHeightPixels;
    // Pixels become whole points with the fraction cut: 37 pixels at scale 2 are 18 points.
    auto pt = [s](int pixels) { return double(int(pixels / s)); };
    double lineHeight = pt(RoundAddHalfTruncate(1.17 * l));
    // As wide as the page, but never past the item's right edge.
    double width = pageView->Frame().width;
    auto place = [&](platform::TextLabel* label, double x, double y) {
        // With an item 420 points wide and a page of 400, a label starting at 17 may be 400 wide
        // and one at 35 only 385. The lower limit of 0 covers an item narrower than the label's
        // start.
        label->SetFrame({x, y, std::max(0.0, std::min(width, Frame().width - x)), lineHeight});
    };
    place(title.get(), pt(RoundAddHalfTruncate(2.5 * a)), pt(RoundAddHalfTruncate(0.5 * l)));
    place(subtitle.get(), pt(RoundAddHalfTruncate(5 * a)), pt(RoundAddHalfTruncate(1.67 * l)));
    platform::ControlChanged(title.get());
    platform::ControlChanged(subtitle.get());
    // A page just created sits in the wizard's view and is moved under its header here. The extra
    // reference keeps it alive while it has no superview.
    if (pageView->Superview() != this) {
        platform::Ref<platform::View> keep(pageView);
        pageView->RemoveFromSuperview();
        AddSubview(pageView);
    }
    // A header of 100 pixels at scale 2 puts the page at 100 / 2 + 16 = 66 points.
    pageView->SetFrameOrigin({0, double(int(HeaderHeight(wizard) / s + 16))});
    pageView->SetNeedsDisplay();
}

// --- the tab view ---

LWizardTabViewImpl::LWizardTabViewImpl() : LCocoaTabViewImpl(platform::kTabViewNoTabsNoBorder)
{
    delegate = this;
}

LWizardPage* LWizardTabViewImpl::getPageOfIndex(int index) const
{
    platform::TabViewItem* item = ItemAt(index);
    auto* view = item ? dynamic_cast<LWizardPageViewItemImpl*>(item->GetView()) : nullptr;
    return view ? view->getWizardPage() : nullptr;
}

LWizardPage* LWizardTabViewImpl::getCurrentWizardPage() const
{
    return getPageOfIndex(SelectedIndex());
}

bool LWizardTabViewImpl::isLastItemSelected() const
{
    return Count() > 0 && SelectedIndex() == Count() - 1;
}

bool LWizardTabViewImpl::isFirstItemSelected() const
{
    return Count() > 0 && SelectedIndex() == 0;
}

void LWizardTabViewImpl::selectNextTab()
{
    // With nothing selected the index is -1, so this selects the first tab; on the last tab
    // selectTab keeps it. Neither this nor selectPreviousTab asks IsPageEnabled, unlike the
    // wizard's NextPage and PreviousPage.
    if (Count() > 0)
        selectTab(SelectedIndex() + 1);
}

void LWizardTabViewImpl::selectPreviousTab()
{
    if (Count() > 0)
        selectTab(std::max(0, SelectedIndex() - 1));
}

bool LWizardTabViewImpl::ShouldSelect(platform::TabView*, platform::TabViewItem*)
{
    // Pages can be selected only while the wizard is open.
    return pWizard && pWizard->isOpen;
}

void LWizardTabViewImpl::WillSelect(platform::TabView*, platform::TabViewItem* item)
{
    if (platform::TabViewItem* current = SelectedItem(); current && current->GetView())
        current->GetView()->SetHidden(true);
    auto* itemView = item ? dynamic_cast<LWizardPageViewItemImpl*>(item->GetView()) : nullptr;
    LWizardPage* page = itemView ? itemView->getWizardPage() : nullptr;
    if (!page || !pWizard)
        return;
    platform::View* root = pWizard->view.get();
    // Sets visibility and enabled state together, so a button that an earlier page disabled works
    // again on the next page that shows it.
    auto showAndEnable = [&](int32_t id, bool on) {
        LControl::ShowView(LControl::Find(root, id), on);
        LControl::Enable(pWizard, id, on);
    };
    // The buttons get the page's settings before the page is built and shown, so changes the page
    // makes in Create, OnPageShown or UpdateControls are not overwritten.
    showAndEnable(kCmdWizardBack, page->backShown);
    showAndEnable(kCmdOK, page->nextShown);
    showAndEnable(kCmdWizardFinish, page->finishShown);
    LControl::ShowView(LControl::Find(root, kCmdHelp), page->helpShown);
    itemView->initWizardPage();
    itemView->SetHidden(false);
}

void LWizardTabViewImpl::DidSelect(platform::TabView*, platform::TabViewItem* item)
{
    auto* itemView = item ? dynamic_cast<LWizardPageViewItemImpl*>(item->GetView()) : nullptr;
    LWizardPage* page = itemView ? itemView->getWizardPage() : nullptr;
    LWizard* wizard = pWizard;
    if (!page || !wizard)
        return;
    // Raised while the page is being shown, so the progress page's timer can tell that it must
    // wait. A counter also holds when one showing starts another.
    ++wizard->showingPage_;
    page->OnPageShown();
    if (page->HasTask())
        if (auto* task = dynamic_cast<LModalTaskContext*>(page)) {
            // The task needs to know its window before the session begins.
            task->modalWindow = wizard;
            task->BeginModalSession();
        }
    page->UpdateControls();
    if (page->finishShown) {
        platform::View* back = LControl::Find(wizard->view.get(), kCmdWizardBack);
        // On a page with Finish, a Back button that the page has disabled is hidden altogether.
        if (back && back->AnswersEnabled() && !back->IsEnabled())
            LControl::ShowView(back, false);
    }
    page->RelayoutToViewSize();
    LWindow::Show(wizard, true);
    --wizard->showingPage_;
    // Comes last, with the count lowered again: a page that asks to be skipped while it is being
    // shown moves on only after its showing is complete.
    page->AdvanceIfRequested();
}

// --- the wizard ---

LWizard::LWizard() : tabView(platform::MakeRef<LWizardTabViewImpl>())
{
    tabView->setWizardDialog(this);
    darkTheme = false;
    // Created here so that AddPage can read the scale of the wizard's view. Run replaces the size
    // of 1 by 1.
    CreateTopLevelWindow(this, 1, 1, kWizardStyle, false, nullptr);
}

LWizard::~LWizard()
{
    if (IsAlive())
        DestroyWindow();
    // The tab view is reference counted and may outlive the wizard; without its wizard it refuses
    // further selections.
    tabView->delegate = nullptr;
    tabView->setWizardDialog(nullptr);
}

void LWizard::AddPageItem(LWizardPage* page, const char* title, const char* subtitle)
{
    page->pageViewItem = platform::MakeRef<LWizardPageViewItemImpl>(page);
    // Defaults for a page in the middle; Create changes them for the first and the last page once
    // the number of pages is known.
    page->backShown = true;
    page->nextShown = true;
    page->pageViewItem->setTitle(title);
    page->pageViewItem->setSubtitle(subtitle);
    // The item needs no label, as this tab view shows no tabs. Adding it also hides it until
    // WillSelect shows it.
    tabView->addTab(nullptr, page->pageViewItem.get());
    page->pageViewItem->setTabView(tabView.get());
}

void LWizard::AddPage(LWizardPage* page, const LDialogGenData& record, const char* title,
                      const char* subtitle, bool helpShown)
{
    if (!page)
        return;
    page->wizard = this;
    page->helpShown = helpShown;
    // The page keeps a record of its own because its window is created later, when the caller's
    // record may be gone.
    page->record = std::make_unique<LDialogGenData>();
    SetDialogGenData(page->record.get(), record.width, record.height, record.title, record.closable,
                     record.build);
    page->pageWidth = record.width;
    page->pageHeight = record.height;
    AddPageItem(page, title, subtitle);
    double s = view ? GetBackingScaleFactor(view.get()) : 1.0;
    // The page keeps points, but the wizard's largest size is in pixels: a record 400 wide at
    // scale 2 counts as 800.
    largestPageWidth = std::max(largestPageWidth, int32_t(record.width * s));
    largestPageHeight = std::max(largestPageHeight, int32_t(record.height * s));
}

void LWizard::AddPageWithSize(LWizardPage* page, const char* title, const char* subtitle, int width,
                              int height)
{
    if (!page)
        return;
    page->wizard = this;
    page->helpShown = false;
    page->record.reset();
    double s = view ? GetBackingScaleFactor(view.get()) : 1.0;
    // Here the page size itself is in pixels, at two points per unit: a width of 200 at scale 2
    // gives 800. initWizardPage passes these values to SetRect unchanged.
    page->pageWidth = int32_t(2 * width * s);
    page->pageHeight = int32_t(2 * height * s);
    AddPageItem(page, title, subtitle);
    largestPageWidth = std::max(largestPageWidth, page->pageWidth);
    largestPageHeight = std::max(largestPageHeight, page->pageHeight);
}

bool LWizard::Run(platform::View* ownerView, const char* title)
{
    CopyTitle(wizardTitle, title);
    double a = charWidthPixels, l = charHeightPixels;
    int g = RoundAddHalfTruncate(0.94 * l);
    // With largest pages of 800 by 600 pixels and a character cell of 14 by 32, g is 30 and the
    // width is 2 * 28 + 800 = 856. The height is 600 + 39 + 100 + 6 * 30 = 919. Both are members
    // that Create uses again, so pages must be added before Run.
    width = 2 * RoundAddHalfTruncate(2 * a) + largestPageWidth;
    height = largestPageHeight + RoundAddHalfTruncate(1.23 * l) + HeaderHeight(this) + 6 * g;
    SetSize(width, height);
    return DoModal(ownerView ? GetBoundWindow(ownerView) : nullptr, kPositionOnScreen);
}

void LWizard::Create()
{
    int n = tabView->count();
    if (n > 0) {
        // The wizard does not own its pages; the first and the last must still exist when this
        // runs.
        LWizardPage* last = tabView->getPageOfIndex(n - 1);
        // The buttons follow from the position. A single page gets Finish without Back or Next, as
        // the block for the first page below runs only with two or more.
        last->backShown = n > 1;
        last->nextShown = false;
        last->finishShown = true;
        if (n > 1) {
            LWizardPage* first = tabView->getPageOfIndex(0);
            first->backShown = false;
            first->nextShown = true;
            first->finishShown = false;
        }
    }
    double a = charWidthPixels, l = charHeightPixels;
    int g = RoundAddHalfTruncate(0.94 * l), header = HeaderHeight(this);
    SetTitle(wizardTitle);
    if (view && tabView->Superview() != view.get())
        view->AddSubview(tabView.get());
    // With the sizes of the example in Run the tab view starts at 28, 30 and is 800 wide and 600 +
    // 100 + 30 = 730 high.
    PlaceSubview(tabView.get(), RoundAddHalfTruncate(2 * a), g, largestPageWidth,
                 largestPageHeight + header + g);

    int lineHeight = RoundAddHalfTruncate(0.11 * l);
    LSeparator::Create(this, kWizardHeaderSeparatorId);
    // One line lies under the header, at 30 + 100 = 130 in the same example, and the other above
    // the buttons, at 600 + 100 + 120 = 820. Both span the whole window.
    LWindow::MoveControl(this, kWizardHeaderSeparatorId, 0, g + header, width, lineHeight);
    LSeparator::Create(this, kWizardButtonSeparatorId);
    LWindow::MoveControl(this, kWizardButtonSeparatorId, 0, largestPageHeight + header + 4 * g, width,
                         lineHeight);

    LButtonStyle standard;
    // Next uses the OK command, which OnCommand turns into NextPage.
    LButton::Create(this, kCmdOK, "Next", standard);
    LButton::SetDefaultKey(view.get(), kCmdOK);
    LButton::Create(this, kCmdCancel, "Cancel", standard);
    LButton::SetCancelKey(view.get());
    LButton::Create(this, kCmdHelp, "", standard);
    LButton::CreatePushButton(this, kCmdWizardBack, "Back");
    LButton::CreatePushButton(this, kCmdWizardFinish, "Finish");
    // Hidden until WillSelect applies the settings of the first selected page.
    LControl::ShowView(LControl::Find(view.get(), kCmdWizardBack), false);
    // Finish gets the default key as well as Next. On the last page Next is hidden and Finish
    // takes its place.
    LButton::SetDefaultKey(view.get(), kCmdWizardFinish);
    LWindow::LayoutWizardButtons(this, width, height);
}

void LWizard::OnReady()
{
    // A page that declares itself disabled never shows, the first one included.
    for (int i = 0; i < tabView->count(); ++i)
        if (LWizardPage* page = tabView->getPageOfIndex(i); page && page->IsPageEnabled()) {
            tabView->selectTab(i);
            return;
        }
    // With all pages disabled the first one is selected anyway, so the wizard does not stay blank.
    tabView->selectTab(0);
}

void LWizard::OnDestroy()
{
    // A page that was never selected has no window to destroy, hence the test.
    for (int i = 0; i < tabView->count(); ++i)
        if (LWizardPage* page = tabView->getPageOfIndex(i); page && page->IsAlive())
            page->DestroyWindow();
}

bool LWizard::CanClose()
{
    LWizardPage* page = tabView->getCurrentWizardPage();
    if (!page)
        return true;
    // The page may refuse, and its task session is ended only after it has agreed, so a refused
    // close leaves the task running.
    if (!page->CanClose())
        return false;
    if (page->HasTask())
        if (auto* task = dynamic_cast<LModalTaskContext*>(page))
            task->EndModalSession();
    return true;
}

void LWizard::UpdateControls()
{
    if (LWizardPage* page = tabView->getCurrentWizardPage())
        page->UpdateControls();
}

void LWizard::ShowHelp()
{
    if (LWizardPage* page = tabView->getCurrentWizardPage())
        page->ShowHelp();
}

void LWizard::OnCommand(int command, int extraDetail)
{
    // OK does not end the dialog from here: it means Next, and the dialog ends with OK only
    // through NextPage or Finish.
    if (command == kCmdWizardBack)
        PreviousPage();
    else if (command == kCmdWizardFinish)
        Finish();
    else if (command == kCmdOK)
        NextPage();
    else
        LWindow::OnCommand(command, extraDetail);
}

// Leaves the current page in a fixed order: its check with OnOK, then OnLeavePage, then the end of
// its task session. Going back passes false, so a page with incomplete input can still be left
// that way. False is returned only when the page refuses, and then it has not been left.
bool LWizard::LeaveCurrentPage(bool askPage)
{
    LWizardPage* page = tabView->getCurrentWizardPage();
    if (askPage) {
        // Ends text editing, so the page checks what was typed.
        if (nsWindow)
            nsWindow->MakeFirstResponder(nullptr);
        if (page && !page->OnOK())
            return false;
    }
    if (page) {
        page->OnLeavePage();
        if (page->HasTask())
            if (auto* task = dynamic_cast<LModalTaskContext*>(page))
                task->EndModalSession();
    }
    return true;
}

void LWizard::NextPage()
{
    if (!LeaveCurrentPage(true))
        return;
    // Asked after the page's OnOK, so whether a later page is enabled may depend on what was just
    // entered. With page 2 disabled, Next on page 1 selects page 3; with no enabled page left the
    // wizard ends with OK.
    for (int i = tabView->getCurrentTab() + 1; i < tabView->count(); ++i)
        if (LWizardPage* page = tabView->getPageOfIndex(i); page && page->IsPageEnabled()) {
            tabView->selectTab(i);
            return;
        }
    EndDialog(kCmdOK);
}

void LWizard::Finish()
{
    // The current page is checked as for Next, but later pages are not visited.
    if (LeaveCurrentPage(true))
        EndDialog(kCmdOK);
}

void LWizard::PreviousPage()
{
    // Without an earlier enabled page Back changes nothing, and the current
    // page is not left (a running task keeps running).
    int target = -1;
    for (int i = tabView->getCurrentTab() - 1; i >= 0; --i)
        if (LWizardPage* page = tabView->getPageOfIndex(i); page && page->IsPageEnabled()) {
            target = i;
            break;
        }
    if (target < 0)
        return;
    // The result can be ignored, since leaving without asking the page does not fail.
    LeaveCurrentPage(false);
    tabView->selectTab(target);
}

// --- the progress page ---

LWizardProgressPage::LWizardProgressPage(int32_t status0, int32_t status1, int32_t status2, int32_t progress)
    : statusId0(status0 == -1 ? kDefaultStatus0 : status0),
      statusId1(status1 == -1 ? kDefaultStatus1 : status1), statusId2(status2),
      progressId(progress == -1 ? kDefaultProgress : progress)
{
    opaque = true;
}

LWizardProgressPage::~LWizardProgressPage()
{
    // No timer may fire for a page that is gone.
    KillAllTimers();
    if (session)
        EndModalSession();
}

void LWizardProgressPage::Create()
{
    for (int32_t id : {statusId0, statusId1, statusId2 == -1 ? kDefaultStatus2 : statusId2})
        LTextStatic::SetText(this, id, "");
    for (int32_t id : {statusId0, statusId1, statusId2})
        if (platform::View* control = view ? LControl::Find(view.get(), id) : nullptr) {
            // Lines start out dimmed; SetStatusText enables each one when it first gets text.
            LControl::EnableView(control, false);
            control->SetNeedsDisplay();
        }
}

void LWizardProgressPage::OnPageShown()
{
    // Without a window the task is not started.
    if (!view || !view->GetWindow())
        return;
    done = false;
    // This runs inside DidSelect. The timer lets the task begin after the tab change instead of in
    // the middle of it.
    SetTimer(kTaskTimer, 0);
}

void LWizardProgressPage::OnTimer(uint32_t id)
{
    if (id != kTaskTimer)
        return;
    // The wizard finishes showing the page first.
    if (wizard && wizard->IsShowingPage()) {
        // The timer can fire during the showing if something there handles events; it then sets
        // itself again until the count is down.
        SetTimer(kTaskTimer, 0);
        return;
    }
    RunTask();
}

void LWizardProgressPage::OnLeavePage()
{
    // Raised before the session ends. For a page that reports a task, LeaveCurrentPage ends the
    // session again right after this, so EndModalSession must bear a second call.
    done = true;
    EndModalSession();
}

bool LWizardProgressPage::CanClose()
{
    // A running task does not prevent closing. Only the flag is raised here; the wizard's CanClose
    // then ends the session, and OnPageShown lowers the flag for the next showing.
    done = true;
    return true;
}

void LWizardProgressPage::OnDestroy()
{
    KillAllTimers();
}

void LWizardProgressPage::ShowMessage(const char* text)
{
    LMessageBox box(view.get(), text, "Klangor");
    box.style = 2;
    box.Show();
}

void LWizardProgressPage::SetStatusText(const char* text, int line)
{
    int32_t id = line == 0 ? statusId0 : line == 1 ? statusId1 : line == 2 ? statusId2 : -1;
    if (id == -1)
        return;
    LTextStatic::SetText(this, id, text);
    LControl::Enable(this, id, true);
}

void LWizardProgressPage::SetProgress(double fraction)
{
    // The fraction is passed on as it is, without a limit applied here.
    LProgressBar::SetValue(this, progressId, fraction);
}

void LWizardProgressPage::BeginIndeterminateProgress()
{
    LProgressBar::SetIndeterminate(this, progressId, true);
}

void LWizardProgressPage::EndIndeterminateProgress()
{
    LProgressBar::SetIndeterminate(this, progressId, false);
}
