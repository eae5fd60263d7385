#pragma once

// The content of the start screen: every view of the page built from the
// item lists and sizes its window prepared, arranged by three layout grids
// for the window's width, and clicks turned into commands and messages for
// the main window.

#include "editor/furniture/startscreen/view_layout_grid.h"
#include "toolkit/paint/views/view_window.h"

#include <cstdint>
#include <functional>
#include <list>
#include <string>
#include <vector>

struct KRStartScreenItem
{
    std::string title;       // at most 259 bytes
    std::string description; // empty: no tool tip
    int32_t commandId = 0;
    int32_t imageId = 0;
    int32_t hoverImageId = 0;
};

// Pixels of the page's parts, from the window's units and its size at creation.
struct KRStartScreenSizes
{
    int32_t logoImageId = 2041;
    int32_t tileHeight = 0, pictureHeight = 0, topMargin = 0, tileWidth = 0, thumbnailWidth = 0;
    int32_t videoStripHeight = 0, titleFontSize = 0, titleRowHeight = 0, headingFontSize = 0;
    int32_t recentFontSize = 0, recentRowHeight = 0, openLinkFontSize = 0, openLinkGap = 0;
    int32_t checkRowHeight = 0, checkFontSize = 0, tileFontSize = 0, linkRowHeight = 0;
    int32_t helpFontSize = 0, headingRowHeight = 0, videoHeadingHeight = 0;
};

// A size factor kept in [0.75, 1.25]: a value strictly above 0.75 becomes
// min(value, 1.25), anything else (NaN included) 0.75.
double ClampStartScreenFactor(double v);
// The table for a client area of width x height pixels; x and y convert
// dialog units to whole pixels.
KRStartScreenSizes ComputeStartScreenSizes(const std::function<int32_t(float)>& x,
                                           const std::function<int32_t(float)>& y, int32_t width, int32_t height);

// What the page sends upwards: commands for the main window and its
// messages 501, 503 and 504.
struct KRStartScreenSink
{
    std::function<void(int32_t command)> postCommand;
    std::function<void(int32_t message)> postMessage;
};

class KRStartScreenViewBase : public LViewWindow
{
public:
    KRStartScreenViewBase();
    ~KRStartScreenViewBase() override;

    // Creates every view and grid and lays the page out once for the width.
    void Build(int32_t buildWidth);
    virtual void Resize(LViewLayoutContext* context, int32_t x, int32_t y, int32_t width, int32_t height);
    // Columns 1 to 13 of the page: shown = (not in the list) xor invert, all marked dirty.
    virtual void SetPageColumnsShown(const std::vector<int32_t>& columns, bool invert);
    virtual void OpenRecentFile(const char* path) = 0;
    virtual void OpenOtherFiles() = 0;
    virtual void ShowOnlineHelp() = 0;
    void OnChildCommand(int32_t childId, uint64_t extra) override;
    virtual void OnViewCommand(int32_t id);
    // The host is told of every change of area (a command with the host
    // control's id), then the area, moved by the scroll offset, repaints.
    void InvalidateChildRect(const LViewBox& box) override;
    // The page's own bars: not moved by the offset.
    void InvalidateChildRectUnclipped(const LViewBox& box) override;
    // The page scrolls as a whole: its children see the content offset, and
    // tips land where the scrolled content shows.
    int32_t GetScrollOffsetX() override { return contentOffsetX; }
    int32_t GetScrollOffsetY() override { return contentOffsetY; }
    void ShowToolTip(const char* text, int32_t x, int32_t y) override;
    void ShowBubbleTip(const char* text, int32_t x, int32_t y) override;
    // The content's needs, and the vertical bar always while the page is narrow.
    void NeedsScrollBars(bool* vertical, bool* horizontal) override;
    // Place i of the stored recent files ("" when empty).
    std::string RecentEntry(int32_t place) const;
    // Breakpoints of Resize for the current unit.
    void Breakpoints(int32_t* t1, int32_t* t2, int32_t* t3);
    LView* Child(int32_t id) const;

    std::list<KRStartScreenItem> extraTutorialItems;
    std::function<std::string(int32_t)> readRecentEntry; // null: the settings store
    std::list<KRStartScreenItem> actionItems, guideItems, tutorialItems;
    KRStartScreenSizes sizes;
    KRStartScreenItem moreVideosItem;
    bool showMoreVideos = false;
    LViewLayoutTable pageGrid, videoGrid, compactGrid;
    LViewLayoutTable *leftColumn = nullptr, *actionColumn = nullptr, *helpColumn = nullptr,
                     *logoColumn = nullptr, *pictureColumn = nullptr, *videoSection = nullptr,
                     *thumbnailRow = nullptr, *videoLinkRow = nullptr, *recentLinks = nullptr;
    std::string productName = "Klangor";
    LRGBColor headerColour = LRGBColor::FromBytes(43, 87, 154);
    LRGBColor tileBackground = LRGBColor::FromBytes(255, 255, 255);
    LRGBColor textColour = LRGBColor::FromBytes(0, 0, 0);
    LRGBColor tileBorder = LRGBColor::FromBytes(128, 128, 128);
    LRGBColor tileHover = LRGBColor::FromBytes(228, 233, 242);
    LRGBColor tilePressed = LRGBColor::FromBytes(180, 202, 242);
    LRGBColor darkText = LRGBColor::FromBytes(82, 82, 82);
    int32_t contentHeight = 0;
    // Set by Resize: below the third breakpoint.
    bool narrowPage = false;
    int32_t installTheme = 0;
    std::string recentPath; // the recent file being opened, at most 259 bytes
    KRStartScreenSink sink;
    // Whether the logo is shown (the A/B draw); null: drawn from the settings.
    std::function<bool()> logoVariant;
};

class KRStartScreenView : public KRStartScreenViewBase
{
public:
    void OpenRecentFile(const char* path) override;
    void OpenOtherFiles() override;
    void ShowOnlineHelp() override;
    void OnViewCommand(int32_t id) override;

    struct FeaturedCopy
    {
        int32_t command = 0;
        std::string title, description;
        int16_t image = 0, hoverImage = 0;
        int8_t relevance = 0;
    };
    std::list<FeaturedCopy> featured;
};

// The item lists the window fills before Build: action tiles (featured
// items, the install theme's task, "Start Recording", "Open File", each put
// at the front), guide links in the reverse of the table, tutorial links by
// theme, the compact links and "More Video Tutorials...".
struct KRStartScreenFlags
{
    bool aiEnhancer = false; // "XZjb"
    bool repeatLoop = false; // "Azdk"
    bool merge = false;      // "IYGe"
    bool trim = false;       // "Sp0c"
};
void FillStartScreenItems(KRStartScreenView& view, int32_t installTheme, const KRStartScreenFlags& flags);
// The guide links' table as shipped: ids in table order.
const std::vector<int32_t>& StartScreenGuideIds();
