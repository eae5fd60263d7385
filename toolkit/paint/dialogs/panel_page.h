#pragma once

// A layout window with a list pane and a detail pane side by side that
// collapses to one pane when narrow: the list shows until the page turns to
// the detail, and a Back button in the detail header returns to the list.
// The list pane is the page's side panel, the detail pane its content. The
// page is a pane: a window embeds it (CreateAtPlaceholder, SetRect); made as
// a top-level window of its own it lays itself out as well.

#include "toolkit/window/base/window.h"
#include "toolkit/window/frames/embedded_window.h"
#include "toolkit/window/layout/layout_table.h"

#include <string>

inline constexpr int32_t kPanelListHeaderId = 1500;
inline constexpr int32_t kPanelDetailTitleId = 1501;
inline constexpr int32_t kPanelBackId = 1502;
// U+1438 CANADIAN SYLLABICS PA, an arrow-like glyph.
inline constexpr const char* kPanelBackCaption = "\xE1\x90\xB8 Back";

class LPanelPage;

// A pane's content.
class LPanelContent
{
public:
    virtual ~LPanelContent() = default;
    virtual void Attach(LPanelPage* page, bool attached) = 0;
    // A new layout cell showing the content (owned by the table it goes to).
    virtual LGUILayoutCell* CreateLayoutCell() = 0;
};

// One child cell; may keep a minimum of 0 instead of the child's.
class LPaneCell : public LGUILayoutCell
{
public:
    LPaneCell(LGUILayoutCell* child, int32_t widthPercent, bool keepOwnMinWidth);
    ~LPaneCell() override;
    void Measure(double threshold) override;
    void FitToWidth(int32_t width) override;
    void Layout(LWindow* window, int32_t x, int32_t y, int32_t width, int32_t height) override;
    void Show(LWindow* window, bool show) override;
    bool IsShown(LWindow* window) override;
    LGUILayoutCell* FindCell(int32_t id) override;
    void CollectIds(std::vector<int32_t>* list) override;

    LGUILayoutCell* child;
    bool keepOwnMinWidth = false;
    bool keepOwnMinHeight = false;
};

// Two panes in two columns; at or below the collapse level only one shows.
class LSplitPaneCell : public LGUILayoutCell
{
public:
    LSplitPaneCell(LWindow* owner, LGUILayoutCell* first, LGUILayoutCell* second, double collapseLevel);
    ~LSplitPaneCell() override;

    void Measure(double level) override;
    void FitToWidth(int32_t width) override;
    void Layout(LWindow* window, int32_t x, int32_t y, int32_t width, int32_t height) override;
    void Show(LWindow* window, bool show) override;
    bool IsShown(LWindow* window) override;
    LGUILayoutCell* FindCell(int32_t id) override;
    void CollectIds(std::vector<int32_t>* list) override;

    void SetShowSecond(bool value);
    // The starting level for a width in average characters of the window.
    static double StartLevel(float charWidthPixels, int32_t width);

    LGUILayoutCell* first;
    LGUILayoutCell* second;
    LGUILayoutCell* third = nullptr;
    LGUILayoutNestedTable* inner;
    double collapseLevel;
    bool collapsed = false;
    bool showSecond = false;
    bool measured = false;
    bool measuresItself = false;

private:
    void ApplyColumns();
    LWindow* owner_;
};

class LPanelPage : public LEmbeddedWindow
{
public:
    LPanelPage();
    ~LPanelPage() override;

    // The labels, the Back button and the layout.
    void Create() override;
    void OnCommand(int command, int extraDetail) override;
    void OnLayout(int x, int y, int width, int height) override;

    // Takes ownership; null leaves a flexible empty pane.
    void SetListContent(LPanelContent* content);
    void SetDetailContent(LPanelContent* content);
    // The side panel and the content by their other names; SetContent lays
    // the page out again at its size.
    void SetSidePanel(LPanelContent* content) { SetListContent(content); }
    void SetContent(LPanelContent* content);
    void SetDetailTitle(const char* title);
    void ShowDetail();
    virtual void OnShowDetail() {}
    virtual void OnBack() {}

    bool IsCollapsed() const { return split && split->collapsed; }
    bool IsShowingDetail() const { return split && split->showSecond; }
    LPanelContent* ListContent() const { return listContent; }
    LPanelContent* DetailContent() const { return detailContent; }

    int32_t listPaneWidth = 50, detailPaneWidth = 100;
    bool listPaneFollowsContent = false, detailPaneFollowsContent = false;
    double collapseLevel = 0.6;
    bool clearDetailOnBack = true;
    bool showListHeader = false;
    std::string detailTitle;
    std::string backCaption = kPanelBackCaption;
    LSplitPaneCell* split = nullptr;
    LGUILayoutTable* listHeader = nullptr;
    LGUILayoutTable* listContentTable = nullptr;
    LGUILayoutTable* detailHeader = nullptr;
    LGUILayoutTable* detailContentTable = nullptr;
    LGUILayoutCell* backCell = nullptr;
    LPanelContent* listContent = nullptr;
    LPanelContent* detailContent = nullptr;

private:
    void BuildLayout();
    void RebuildDetailHeader();
    void Refill(LGUILayoutTable* table, LPanelContent* content);
    void Relayout();
};
