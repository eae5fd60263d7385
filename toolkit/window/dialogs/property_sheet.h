#pragma once

// Property sheets: a modal dialog whose pages (embedded windows built from
// dialog records) sit in the tabs of a tab view above OK, Cancel and Help.
// The sheet sizes itself to the selected page; OK asks only the pages the
// user has seen and turns to the first that refuses.

#include "toolkit/window/dialogs/dialog.h"
#include "toolkit/window/frames/embedded_window.h"
#include "toolkit/window/dialogs/tab_view.h"

#include <cstdint>

class LPropertySheet;

class LPropertyPage : public LEmbeddedWindow
{
public:
    LPropertyPage() = default;

    using LEmbeddedWindow::Create;
    // The dialog record's build function creates the controls.
    void Create() override {}
    // Both end the owning sheet; nothing without one.
    void EndDialog(int code) override;
    void Close() override;
    // Help of a page whose owner is its own sheet opens the help index
    // itself; handing it to the sheet would come straight back here.
    void ShowHelp() override;
    // A page of a sheet is made ready by the sheet (once, when the sheet is),
    // not by the ready command of its own attachment.
    void OnCommand(int command, int extraDetail) override;
    virtual void OnPageShown() {}
    virtual void OnLeavePage() {}

    LPropertySheet* sheet = nullptr;
    // Points (a wizard page without a record: pixels).
    int32_t pageWidth = 0, pageHeight = 0;
    // Shown at least once.
    bool visited = false;
};

class LPropertyTabViewImpl : public LCocoaTabViewImpl, public platform::TabViewDelegate
{
public:
    explicit LPropertyTabViewImpl(LPropertySheet* sheet);

    platform::View* getWindowHandleForCurrentPage() const;
    platform::View* getWindowHandleForPageAtIndex(int index) const;
    // The page bound to the view of the item; null when none.
    LPropertyPage* PageAt(int index) const;
    LPropertyPage* CurrentPage() const;

    bool ShouldSelect(platform::TabView*, platform::TabViewItem*) override;
    void WillSelect(platform::TabView*, platform::TabViewItem* item) override;
    void DidSelect(platform::TabView*, platform::TabViewItem* item) override;

    LPropertySheet* pSheet;
};

class LPropertySheet : public LLayoutWindow
{
public:
    LPropertySheet();
    ~LPropertySheet() override;

    // Creates the page inside the sheet from the record and gives it a tab
    // labelled with the label, else the record's title.
    void AddPage(LPropertyPage* page, const LDialogGenData& record, const char* label);
    // Runs the sheet modally over the owner view's window, starting on that
    // page. True when it ended with OK.
    bool Run(platform::View* ownerView, const char* title, int startPage);
    // The sheet's size for the page (pixels): the page or the tabs, whichever
    // is wider, with the margins and the button row.
    void FitToPage(LPropertyPage* page);

    void Create() override;
    void OnReady() override;
    void OnDestroy() override;
    bool OnOK() override;
    void UpdateControls() override;
    void ShowHelp() override;

    platform::Ref<LPropertyTabViewImpl> tabView;
    // Points, as the pages' records ask for them.
    int32_t largestPageWidth = 0, largestPageHeight = 0;
    char sheetTitle[260] = {};
};
