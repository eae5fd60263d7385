#pragma once

// The History Manager pane: the undo history of one open file, oldest state
// first, the present state marked. A click on a row's third cell asks the
// main window to jump to that state; the pane itself only reads the ring.

#include "editor/filewindow/edit_document.h"
#include "toolkit/controls/list_view.h"
#include "toolkit/window/frames/mdi_window.h"

#include <cstdint>
#include <string>
#include <vector>

enum : int32_t
{
    kHistoryLabelId = 101,
    kHistoryFileChooserId = 102,
    kHistoryListId = 103,
    kHistorySelectionChanged = 2073,
    kHistoryFileChosen = 2074,
};

// Events the pane sends its host.
enum : int32_t
{
    kEventHistoryActivated = 80,
    kEventHistoryDeactivated = 81,
    kEventHistoryLayout = 226,
    kEventHistoryClosed = 820,
    kEventHistoryJump = 821,     // p1: the ring slot to restore
    kEventHistoryShowFile = 822, // p1: the chosen name (const char*, the caller's)
};

inline constexpr const char* kHistoryPlacementKey = "History Manager";
inline constexpr const char* kHistoryColumnsKey = "HistoryList";
inline constexpr int kHistoryMaxFileNames = 256;

// Ring positions in listing order: start..31, then 0..start-1.
std::vector<uint32_t> HistoryRingOrder(uint64_t start);
// "year-month-day hour:minute:second" as a local time value; two-digit
// years below 70 are 2000 + year, years 70 to 1899 are 1900 + year. 0 for
// an empty or unreadable text.
int64_t ParseHistoryTime(const char* text);
// The "Time" column: "%.4d-%.2d-%.2d", a blank and the locale's time of day.
std::string HistoryTimeColumn(int64_t t);

class KRHistoryManagerDlg : public LMDIWindow
{
public:
    KRHistoryManagerDlg();
    ~KRHistoryManagerDlg() override;

    void Create() override;
    void OnDestroy() override;
    void OnSize(int width, int height) override;
    void OnCommand(int command, int extra) override;
    void OnActivate() override;
    void OnDeactivate() override;
    void RequestClose() override;

    // Shows document's history (a counted reference is held).
    void SetDocument(const KREditDocumentPtr& shown) { document = shown; }
    void FillFileChooser();
    void FillList();
    // False ends the listing (an empty entry or the "Redo" marker).
    bool AddHistoryRow(uint32_t position, bool* seen);
    // The list's hover report: only the third column of another row than
    // the last clicked one takes a click.
    void OnHover(int32_t row, int32_t column);

    platform::View* hostView = nullptr;
    std::vector<std::string> fileNames;
    KREditDocumentPtr document;
    int32_t lastRow = 33;
    bool overRestoreCell = false;

private:
    class Hover : public LListviewMouseHoverHandler
    {
    public:
        explicit Hover(KRHistoryManagerDlg& owner) : owner_(owner) {}
        void OnHoverNone() override { owner_.OnHover(-1, -1); }
        void OnHoverExit() override { owner_.OnHover(-1, -1); }
        void OnHoverCell(int32_t row, int32_t column, const LPoint*) override { owner_.OnHover(row, column); }

    private:
        KRHistoryManagerDlg& owner_;
    };

    void Post(int32_t code, int64_t p1, int64_t p2);
    void RowClicked();

    Hover hover_;
    DefaultListSorter sorter_;
    std::string chosenName_; // what 822 points at while it is handled
};
