/*
 * Assembles the settings sheet from its pages and runs it. AddOptionsPage looks up a page's title
 * and size, has the dialog record build its controls, then enlarges the page to fit them.
 * RunOptions must come after the pages are added, because it searches the tabs for the start page.
 * The page table and the start page are shared by the whole process.
 */
#include "editor/furniture/options/options_sheet.h"

#include "toolkit/window/base/controls.h"
#include "toolkit/window/base/window.h"
#include "toolkit/window/dialogs/dialog.h"
#include "toolkit/window/layout/native_rows.h"

#include <algorithm>

namespace {

// Indexed by OptionsPageIndex, so the rows must stay in the order of that enum.
constexpr OptionsPageInfo kPages[kOptionsPageCount] = {
    {"General", 588, 468, "general"},
    {"Audio", 588, 626, "audio"},
    {"Record", 588, 558, "recording_options"},
    {"Playback", 588, 144, "playback"},
    {"Appearance", 588, 456, "appearance"},
    {"Mouse", 588, 92, "mouse"},
    {"VSTs", 588, 539, "vst"},
    {"Keys", 588, 507, "macroskeys"},
};

// Kept as given, without a range check; code that uses it as an index has to check it first.
int gStartPage = 0;

// The record's build function: the page builds its own controls.
void BuildOptionsPage(LWindow* window, int x, int y, bool)
{
    // The record hands over a plain window. One that is not an options page is left without
    // controls.
    if (auto* page = dynamic_cast<KROptionsPage*>(window)) {
        ApplyDarkTheme(window);
        page->BuildControls(x, y);
    }
}

} // namespace

const OptionsPageInfo& GetOptionsPageInfo(int index)
{
    // An index out of range gets the General entry, so the returned reference is valid for any
    // input.
    if (index < 0 || index >= kOptionsPageCount)
        index = 0;
    return kPages[index];
}

int GetOptionsStartPage()
{
    return gStartPage;
}

void SetOptionsStartPage(int index)
{
    gStartPage = index;
}

KROptionsPage::KROptionsPage(int index) : pageIndex(index) {}

void KROptionsPage::ShowHelp()
{
    OpenHelpTopic(GetOptionsPageInfo(pageIndex).helpTopic);
}

void KROptionsPage::ShowBubbleAt(int32_t id, const char* text)
{
    // A null text is kept as an empty string, since building a std::string from null is undefined.
    bubbleText = text ? text : "";
    LWindow::ShowControlBubbleTip(this, &bubbleTip, id, text);
}

void KROptionsSheet::AddOptionsPage(KROptionsPage* page)
{
    if (!page || page->pageIndex < 0 || page->pageIndex >= kOptionsPageCount)
        return;
    const OptionsPageInfo& info = GetOptionsPageInfo(page->pageIndex);
    LDialogGenData record;
    SetDialogGenData(&record, info.width, info.height, info.title, false, BuildOptionsPage);
    pages[size_t(page->pageIndex)] = page;
    AddPage(page, record, info.title);
    // The pages place their controls at fixed points for the platform's own
    // font; in the font GTK draws them in, titles take the width of their
    // words and rows the height of their tallest control, the rows under a
    // taller one moving down, and the page is as large as what it holds.
    FollowNativeRowWidths(page);
    FollowNativeRowHeights(page);
    constexpr int32_t kMargin = 12;
    // The table's size is a minimum. With the lowest control ending at 470, a page listed as 468
    // high becomes 482.
    page->pageHeight = std::max(page->pageHeight, LowestControlBottom(page) + kMargin);
    page->pageWidth = std::max(page->pageWidth, RightmostControlEdge(page) + kMargin);
}

bool KROptionsSheet::RunOptions(platform::View* ownerView, int start)
{
    startPage = start;
    SetOptionsStartPage(start);
    // Tab numbers differ from page numbers when pages were left out: with only General and Record
    // added, Record is page 2 but tab 1. A start page that was not added leaves tab 0 selected.
    int tab = 0;
    for (int i = 0; i < tabView->count(); ++i)
        if (tabView->PageAt(i) == pages[size_t(start < 0 || start >= kOptionsPageCount ? 0 : start)])
            tab = i;
    return Run(ownerView, kOptionsSheetTitle, tab);
}

bool KROptionsSheet::OnOK()
{
    // Pages before the refusing one have already run their OnOK and will run it again on the next
    // try, so a page's OnOK must stand being repeated.
    for (int i = 0; i < tabView->count(); ++i) {
        LPropertyPage* page = tabView->PageAt(i);
        if (!page)
            return false;
        if (!page->OnOK()) {
            tabView->selectTab(i);
            return false;
        }
    }
    return true;
}

void KROptionsSheet::Create()
{
    LPropertySheet::Create();
    if (startPage != kOptionsMousePage &&
        pages[size_t(startPage < 0 || startPage >= kOptionsPageCount ? 0 : startPage)])
        CenterOnOwner();
}

void KROptionsSheet::OnReady()
{
    LPropertySheet::OnReady();
    if (onReady)
        onReady(*this);
}

KROptionsPage* KROptionsSheet::SelectedPage() const
{
    return dynamic_cast<KROptionsPage*>(tabView->CurrentPage());
}
