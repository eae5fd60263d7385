#pragma once

// The transcript page: the blocks of a transcript as a paragraph in a
// vertically scrolling container, filled through typed-value messages
// (clear, text, start, end, append, commit, fit), and the pointer and keys
// turned into notifications to the window (command 2000 with the code as the
// extra value). The main window reads the selected range, the clicked gap
// and the drop time back with queries; the page edits nothing itself.

#include "app/mainwindow/transcript/transcript_blocks.h"
#include "toolkit/paint/views/scroll_container.h"

#include <memory>
#include <vector>

struct LViewPicture;
class LMeasuringPaintContext;

namespace transcriptmsg {
constexpr uint32_t kText = 0x0A0007E8;
constexpr uint32_t kStart = 0x2E0007E8;
constexpr uint32_t kEnd = 0x2E0007E9;
constexpr uint32_t kAppend = 0x060007EC;
constexpr uint32_t kClear = 0x060007EA;
constexpr uint32_t kCommit = 0x060007E8;
constexpr uint32_t kFit = 0x060007EB;
constexpr uint32_t kRowCount = 0x0C0007E8;
constexpr uint32_t kClickedTime = 0x2C0007E8;
constexpr uint32_t kSelectionStart = 0x2C0007EB;
constexpr uint32_t kSelectionEnd = 0x2C0007EC;
constexpr uint32_t kDropTime = 0x2C0007ED;
// The value types of the i64 messages: in inline, out through a pointer.
constexpr uint32_t kTypeSetInt64 = 0x2E000000;
constexpr uint32_t kTypeGetInt64 = 0x2C000000;
} // namespace transcriptmsg

// Notifications (the extra value of command 2000).
enum : int32_t
{
    kTranscriptGapClicked = 100,
    kTranscriptDeleteWords = 101,
    kTranscriptSelectionChanged = 102,
    kTranscriptDropped = 103,
    kTranscriptPointerEntered = 104,
    kTranscriptGapClickedB = 105,
    kTranscriptUndoKey = 1003,
    kTranscriptRedoKey = 1004,
};

constexpr int32_t kTranscriptContainerId = 1000;
constexpr int32_t kTranscriptPageId = 2000;

// Background of the page, 16-bit components.
constexpr LRGBColor kTranscriptPageColour{0x2200, 0x2200, 0x2800};
constexpr LRGBColor kTranscriptBarColour{0x3700, 0x3800, 0x4000};
constexpr LRGBColor kTranscriptBarHoverColour{0x4100, 0x4300, 0x4C00};

struct LSndTranscriptDlgActionButton
{
    LSndTranscriptDlgActionButton();
    ~LSndTranscriptDlgActionButton();
    LSndTranscriptDlgActionButton(LSndTranscriptDlgActionButton&&) noexcept;
    LSndTranscriptDlgActionButton& operator=(LSndTranscriptDlgActionButton&&) noexcept;
    std::unique_ptr<LViewPicture> image;
    float x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    uint32_t id = 0;
    int32_t padding = 0;
};

class LSndTranscriptDlgPage : public LView
{
public:
    LSndTranscriptDlgPage(LViewContainer* parent, int32_t id);
    ~LSndTranscriptDlgPage() override;

    void Paint(LPaintContext& context) override;
    uint32_t HandleEvent(LTypedValue& m) override;
    uint32_t OnInput(LTypedValue& m) override;
    // Builds the action bar and takes the metrics from the font units.
    void OnCreate() override;

    // Whether the primary button is still held; the page's own record of
    // presses and releases.
    virtual bool IsPrimaryButtonHeld() { return buttonDown; }

    // Rows: 1 plus every block's line count less 1.
    int32_t RowCount() const;
    void UpdateMetrics();

    // Blocks, in time order (owned).
    LSndTranscriptDlgBlock* FirstBlock() const { return blocks; }
    int CountBlocks() const;
    LSndTranscriptDlgBlock* BlockAt(int index) const;

    // Action bar.
    std::vector<LSndTranscriptDlgActionButton> buttons;
    bool barShown = false;
    LViewBox barFrame;
    uint32_t hoveredButton = 0;
    int32_t buttonSize = 0;
    int32_t buttonGap = 0;

    int64_t clickedTime = 0;
    int64_t selectionStart = 0, selectionEnd = 0;
    int64_t dropTime = 0;
    bool dragging = false;
    bool dropOnSecondClick = false;
    bool buttonDown = false;
    int32_t pressX = 0, pressY = 0;
    int32_t lastX = 0, lastY = 0;
    bool pressedOnSelected = false;
    LSndTranscriptDlgBlock* rangeAnchor = nullptr;
    LSndTranscriptDlgBlock* rangeEnd = nullptr;
    LSndTranscriptDlgMetrics metrics;
    LDrawTextFormat format{0, 1, 0, 3};
    LFontSpec font{{}, 1.0f, kFontSizeSystemMultiple, 1.0f, 0};

    struct Ghost
    {
        LSndTranscriptDlgBlock* block;
        int32_t dx = 0, dy = 0;
    };
    std::vector<Ghost> ghosts;
    std::vector<uint32_t> savedSelection;

private:
    void Clear();
    void ForgetBlocks();
    void Append();
    void Commit();
    void LayoutBlocks();
    static void DeleteList(LSndTranscriptDlgBlock*& list);

    uint32_t Press(int32_t x, int32_t y);
    uint32_t Move(int32_t x, int32_t y);
    uint32_t Release(int32_t x, int32_t y);
    uint32_t Key(uint32_t code);

    void HideBar();
    void MoveBar(float x, float y);
    void MoveBarTo(const LSndTranscriptDlgBlock& block);
    void CollectGhosts();
    void ClearGhosts();
    void InvalidateGhost(const Ghost& g);
    void InvalidateMarker(const LSndTranscriptDlgEdgeMarker& m);
    void InvalidateBlock(const LSndTranscriptDlgBlock& b);
    void InvalidateButton(uint32_t id);
    LSndTranscriptDlgEdgeMarker* NearestMarker(int32_t x, int32_t y);
    LSndTranscriptDlgEdgeMarker* MarkerAt(int32_t x, int32_t y, bool skipOuter);
    LSndTranscriptDlgBlock* BlockHit(int32_t x, int32_t y) const;
    LSndTranscriptDlgBlock* LastBlock() const;
    void SetGapState(int64_t t, bool a, bool b);
    void UpdatePointerShape(const LSndTranscriptDlgEdgeMarker* m);

    LSndTranscriptDlgBlock* blocks = nullptr;
    LSndTranscriptDlgBlock* previousBlocks = nullptr;
    LSndTranscriptDlgBlock** appendTail = &blocks;
    char pendingText[260] = {};
    int64_t pendingStart = 0, pendingEnd = 0;
    std::unique_ptr<LMeasuringPaintContext> measure;
    LSndTranscriptDlgWidthCache widths;
    LFontSpec measuredFont;
};

class LSndTranscriptDlgContainerScrollable : public LViewScrollContainer
{
public:
    LSndTranscriptDlgContainerScrollable(LViewContainer* parent, int32_t id);

    uint32_t HandleEvent(LTypedValue& m) override;
    void OnCreate() override;
    // The page as wide as the container (less the bar when shown) and as
    // high as its rows, at least the container; again when the bar appears.
    void Fit();

    LSndTranscriptDlgPage* page = nullptr;
    int fits = 0; // fit passes run, for the scroll bar's second pass
};
