/*
 * Runs a modal sheet whose pages live in the items of one tab view. AddPage creates a page inside
 * the sheet at once and moves its outer view into a tab; from then on there is no separate page
 * list, and pages are found again through the window bound to a tab's view. A tab change passes
 * through the delegate calls of the tab view, which leave the old page, show the new one, mark it
 * visited and resize the sheet to it. The tab view and the pages point back to the sheet with raw
 * pointers.
 */
#include "toolkit/window/dialogs/property_sheet.h"

#include "core/formats/rounding.h"

#include "platform/graphics/font.h"
#include "platform/graphics/text_layout.h"
#include "toolkit/window/base/command_routing.h"
#include "toolkit/window/base/controls.h"
#include "toolkit/window/base/geometry.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

constexpr uint32_t kSheetStyle = platform::kStyleTitled | platform::kStyleClosable;

// The page bound to a tab item's view: the view itself, or the content view
// inside it when the page scrolls.
LPropertyPage* PageOfView(platform::View* view)
{
    if (!view)
        return nullptr;
    // The view itself is tried before its subviews, so an outer page wins over a window nested
    // deeper inside it.
    if (auto* page = dynamic_cast<LPropertyPage*>(GetBoundWindow(view)))
        return page;
    for (auto& sub : view->Subviews())
        if (LPropertyPage* page = PageOfView(sub.get()))
            return page;
    return nullptr;
}

// Width of a tab's label in points, in the label font the tabs use.
int TabLabelWidthPoints(const std::string& label)
{
    platform::TextLayout layout;
    platform::TextStyle style;
    style.font = platform::Font::Label(platform::SystemFontSize());
    layout.SetStyle(style);
    layout.SetParagraphBreak(platform::LineBreak::Clip);
    layout.SetText(label);
    // The fraction of a point is dropped, so a label 41.8 points wide counts as 41.
    return int(layout.Measure().width);
}

} // namespace

void LPropertyPage::EndDialog(int code)
{
    if (sheet)
        sheet->EndDialog(code);
}

void LPropertyPage::Close()
{
    if (sheet)
        sheet->EndDialog(kCmdCancel);
}

void LPropertyPage::ShowHelp()
{
    platform::View* owner = view ? GetOwnerView(view.get()) : nullptr;
    if (sheet && owner && GetBoundWindow(owner) == sheet) {
        LWindow::ShowHelp();
        return;
    }
    LEmbeddedWindow::ShowHelp();
}

void LPropertyPage::OnCommand(int command, int extraDetail)
{
    if (command == kCmdWindowReady && sheet)
        return;
    LEmbeddedWindow::OnCommand(command, extraDetail);
}

LPropertyTabViewImpl::LPropertyTabViewImpl(LPropertySheet* sheet) : pSheet(sheet)
{
    delegate = this;
}

platform::View* LPropertyTabViewImpl::getWindowHandleForCurrentPage() const
{
    return SelectedItem() ? SelectedItem()->GetView() : nullptr;
}

platform::View* LPropertyTabViewImpl::getWindowHandleForPageAtIndex(int index) const
{
    platform::TabViewItem* item = ItemAt(index);
    return item ? item->GetView() : nullptr;
}

LPropertyPage* LPropertyTabViewImpl::PageAt(int index) const
{
    return PageOfView(getWindowHandleForPageAtIndex(index));
}

LPropertyPage* LPropertyTabViewImpl::CurrentPage() const
{
    return PageOfView(getWindowHandleForCurrentPage());
}

bool LPropertyTabViewImpl::ShouldSelect(platform::TabView*, platform::TabViewItem*)
{
    // Tab changes are accepted only while the sheet is alive.
    return pSheet && pSheet->IsAlive();
}

void LPropertyTabViewImpl::WillSelect(platform::TabView*, platform::TabViewItem* item)
{
    // The selection has not moved yet, so CurrentPage is still the page being left. Nothing is
    // returned to the tab view here, so the page is told but cannot refuse.
    if (LPropertyPage* current = CurrentPage())
        current->OnLeavePage();
    if (platform::View* old = getWindowHandleForCurrentPage())
        old->SetHidden(true);
    // insertTab hid this view when the tab was made, so it has to be shown again here.
    if (item && item->GetView())
        item->GetView()->SetHidden(false);
}

void LPropertyTabViewImpl::DidSelect(platform::TabView*, platform::TabViewItem* item)
{
    LPropertyPage* page = item ? PageOfView(item->GetView()) : nullptr;
    if (!page)
        return;
    page->OnPageShown();
    // Set after OnPageShown, so a page can still recognise its first showing by visited being
    // false. OnOK later asks only pages with this flag.
    page->visited = true;
    page->UpdateControls();
    if (pSheet)
        pSheet->FitToPage(page);
}

LPropertySheet::LPropertySheet() : tabView(platform::MakeRef<LPropertyTabViewImpl>(this))
{
    darkTheme = true;
    tabView->enableDarkTheme(true);
    // The window is created in the constructor because AddPage needs it as parent before Run. The
    // size of 1 by 1 is a placeholder that FitToPage replaces.
    CreateTopLevelWindow(this, 1, 1, kSheetStyle, false, nullptr);
}

LPropertySheet::~LPropertySheet()
{
    if (IsAlive())
        DestroyWindow();
    // The tab view is reference counted and may outlive the sheet, so both of its pointers to the
    // sheet are cleared.
    tabView->delegate = nullptr;
    tabView->pSheet = nullptr;
}

void LPropertySheet::AddPage(LPropertyPage* page, const LDialogGenData& record, const char* label)
{
    if (!page)
        return;
    // Set before Create, so that a ready command sent while the page is being attached is already
    // ignored by its OnCommand.
    page->sheet = this;
    static_cast<LEmbeddedWindow*>(page)->Create(this, record);
    if (!page->view)
        return;
    // The binding is on the page's own view, while the tab gets OuterView. For a scrolling page
    // these differ, which is why PageOfView searches subviews.
    BindWindow(page->view.get(), page);
    int minWidth = 0, minHeight = 0;
    if (page->rootTable.FirstRow()) {
        page->rootTable.Measure(2.0);
        page->rootTable.FitToWidth(page->rootTable.minWidth);
        minWidth = page->rootTable.minWidth;
        minHeight = page->rootTable.minHeight;
    }
    double s = GetBackingScaleFactor(page->view.get());
    // The record's size is a lower limit in points, and the table's minimum is in pixels. At scale
    // 2 a table 501 pixels wide needs 250.5 points, rounded to 251, so a record width of 240
    // becomes 251. The largest sizes below use the record alone.
    page->pageWidth = std::max(record.width, int32_t(minWidth / s + 0.5));
    page->pageHeight = std::max(record.height, int32_t(minHeight / s + 0.5));
    largestPageWidth = std::max(largestPageWidth, record.width);
    largestPageHeight = std::max(largestPageHeight, record.height);
    tabView->addTab(label ? label : record.title, page->OuterView());
}

bool LPropertySheet::Run(platform::View* ownerView, const char* title, int startPage)
{
    // At most 259 bytes are taken, which leaves room for the terminator; a null title becomes an
    // empty one.
    size_t n = title ? strnlen(title, sizeof sheetTitle - 1) : 0;
    memcpy(sheetTitle, title ? title : "", n);
    sheetTitle[n] = 0;
    tabView->selectTab(startPage);
    LWindow* owner = ownerView ? GetBoundWindow(ownerView) : nullptr;
    for (int i = 0; i < tabView->count(); ++i)
        if (LPropertyPage* page = tabView->PageAt(i))
            page->SetOwner(owner);
    return DoModal(owner, kPositionOnScreen);
}

// Example at scale 2 with a 14 by 32 pixel character cell, dark theme and a page of 400 by 300
// points wider than its tabs: w is 800, h 600, g 30, m 28 and b 39. That gives t = 720, W = 856
// and H = 39 + 30 + 720 = 789.
void LPropertySheet::FitToPage(LPropertyPage* page)
{
    if (!page || !view)
        return;
    double s = GetBackingScaleFactor(view.get());
    double a = charWidthPixels, l = charHeightPixels;
    int tabsWidth = 0;
    // Each tab counts its label plus 24 points: three labels of 50 points at scale 2 need 3 * 148
    // = 444 pixels.
    for (int i = 0; i < tabView->count(); ++i)
        tabsWidth += int((TabLabelWidthPoints(tabView->tabViewItemAtIndex(i)->Label()) + 24) * s);
    int w = std::max(tabsWidth, int(page->pageWidth * s));
    int h = int(page->pageHeight * s);
    int g = RoundAddHalfTruncate(0.94 * l), m = RoundAddHalfTruncate(2 * a),
        b = RoundAddHalfTruncate(1.23 * l);
    int t = h + 4 * g;
    int W = w + 2 * m;
    int H = b + g + t + (darkTheme ? 0 : g);
    int bezel = int(14 * s);
    // The tab view is wider than the page by the bezel and starts half a bezel further left, so
    // the page's width stays between the margins.
    PlaceSubview(tabView.get(), m - bezel / 2, darkTheme ? 0 : g / 2, w + bezel, t);
    LWindow::LayoutDialogButtons(this, W, H);
    SetSize(W, H);
}

void LPropertySheet::Create()
{
    // The constructor made the window closable; only that bit is cleared and the other style bits
    // stay.
    if (nsWindow)
        nsWindow->SetStyle(nsWindow->Style() & ~uint32_t(platform::kStyleClosable));
    SetTitle(sheetTitle);
    if (view && tabView->Superview() != view.get())
        view->AddSubview(tabView.get());
    AddOkCancelHelpButtons(this, "OK");
    // Run normally selects the start page before this, so only the fit is left to do. Without a
    // current view the first tab is selected, and DidSelect does the fitting.
    if (!tabView->getWindowHandleForCurrentPage())
        tabView->selectTab(0);
    else
        FitToPage(tabView->CurrentPage());
}

void LPropertySheet::OnReady()
{
    for (int i = 0; i < tabView->count(); ++i)
        if (LPropertyPage* page = tabView->PageAt(i))
            page->OnReady();
}

void LPropertySheet::OnDestroy()
{
    for (int i = 0; i < tabView->count(); ++i)
        if (LPropertyPage* page = tabView->PageAt(i))
            page->DestroyWindow();
}

bool LPropertySheet::OnOK()
{
    for (int i = 0; i < tabView->count(); ++i) {
        LPropertyPage* page = tabView->PageAt(i);
        if (!page)
            return false;
        // Pages before the refusing one have already run OnOK and run it again on the next try, so
        // a page's OnOK must bear being repeated.
        if (page->visited && !page->OnOK()) {
            tabView->selectTab(i);
            return false;
        }
    }
    return true;
}

void LPropertySheet::UpdateControls()
{
    if (LPropertyPage* page = tabView->CurrentPage())
        page->UpdateControls();
}

void LPropertySheet::ShowHelp()
{
    if (LPropertyPage* page = tabView->CurrentPage())
        page->ShowHelp();
}
