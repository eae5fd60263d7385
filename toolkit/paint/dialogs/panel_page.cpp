/*
 * Builds a two-pane page as a tree of layout tables and settles its shape by measuring at falling
 * levels until the minimum width fits. Create makes the controls, and BuildLayout then nests the
 * panes in one split cell, which hides a column once the level reaches its collapse level. User
 * actions only flip the split's showSecond flag or swap contents; Relayout then runs OnLayout,
 * which measures, places and last of all corrects which header controls show. The page deletes its
 * contents itself, while the cells made from them belong to the tables.
 */
#include "toolkit/paint/dialogs/panel_page.h"

#include "toolkit/window/base/controls.h"
#include "toolkit/window/base/geometry.h"

#include <algorithm>

namespace {

// Rounds to the nearest pixel by adding a half and truncating, so 1.23 units of a 16 pixel metric
// is 19.68, then 20.18, giving 20. This holds for products of zero or more; a negative one would
// be pulled towards zero.
int32_t Units(double units, double metric)
{
    return int32_t(units * metric + 0.5);
}

// Returns its argument so that it can wrap a new expression. Weight 100 lets a table take spare
// room in both directions; callers that need a fixed height set verticalWeight back to 0
// afterwards.
template <class T> T* Flexible(T* table)
{
    table->horizontalWeight = table->verticalWeight = 100;
    table->horizontalAlignment = table->verticalAlignment = 1;
    table->isRoot = false;
    return table;
}

void ShowControl(LWindow* window, int32_t id, bool show)
{
    if (window && window->view)
        LControl::ShowView(LControl::Find(window->view.get(), id), show);
}

} // namespace

// Pane -------------------------------------------------------------------------

LPaneCell::LPaneCell(LGUILayoutCell* child, int32_t widthPercent, bool keepOwnMinWidth)
    : LGUILayoutCell(0, 0, widthPercent, 100, 0, 0), child(child), keepOwnMinWidth(keepOwnMinWidth)
{
    if (child)
        child->isRoot = false;
}

// The pane owns its child, so pointers handed out by FindCell are borrowed and end with the pane.
LPaneCell::~LPaneCell()
{
    delete child;
}

// A pane that keeps its own minimum reports 0, so wide content cannot by itself force the page to
// a lower level. The child's priority is passed up because the fitting loop takes its next level
// from it. Without a child the values set at construction stand.
void LPaneCell::Measure(double threshold)
{
    if (!child)
        return;
    child->Measure(threshold);
    minWidth = keepOwnMinWidth ? 0 : child->minWidth;
    minHeight = keepOwnMinHeight ? 0 : child->minHeight;
    priority = child->priority;
}

// The height is taken over again because a child may settle on another height once its width is
// known.
void LPaneCell::FitToWidth(int32_t width)
{
    if (!child)
        return;
    child->FitToWidth(width);
    if (!keepOwnMinHeight)
        minHeight = child->minHeight;
}

void LPaneCell::Layout(LWindow* window, int32_t x, int32_t y, int32_t width, int32_t height)
{
    if (!child || !child->visible)
        return;
    // A child without weight keeps its wanted size inside a larger box: wanted 40 in 100 moves by
    // 30 for alignment 1, by 60 for alignment 2, and otherwise stays at the start. A weighted
    // child, or one wanting at least the whole box, gets the box unchanged. The position is moved
    // before size is overwritten, since the offset needs the old size.
    auto place = [](int32_t& pos, int32_t& size, int32_t weight, int32_t wanted, int32_t alignment) {
        if (weight != 0 || wanted >= size)
            return;
        if (alignment == 1)
            pos += (size - wanted) / 2;
        else if (alignment == 2)
            pos += size - wanted;
        size = wanted;
    };
    place(x, width, child->horizontalWeight, child->minWidth, child->horizontalAlignment);
    place(y, height, child->verticalWeight, child->minHeight, child->verticalAlignment);
    child->Layout(window, x, y, width, height);
}

void LPaneCell::Show(LWindow* window, bool show)
{
    if (child)
        child->Show(window, show);
}

bool LPaneCell::IsShown(LWindow* window)
{
    return child && child->IsShown(window);
}

LGUILayoutCell* LPaneCell::FindCell(int32_t id)
{
    if (!child)
        return nullptr;
    // The child is compared first, so its own id is found whether or not its search covers itself.
    return child->GetId() == id ? child : child->FindCell(id);
}

void LPaneCell::CollectIds(std::vector<int32_t>* list)
{
    if (child)
        child->CollectIds(list);
}

// Split ------------------------------------------------------------------------

LSplitPaneCell::LSplitPaneCell(LWindow* owner, LGUILayoutCell* first, LGUILayoutCell* second,
                               double collapseLevel)
    : LGUILayoutCell(0, 0, 100, 100, 1, 1), first(first), second(second),
      inner(Flexible(new LGUILayoutNestedTable(owner))), collapseLevel(collapseLevel), owner_(owner)
{
    // Both panes share one row, which makes first column 0 and second column 1. A null pane is
    // left out and the numbering no longer holds, which is why the column code elsewhere insists
    // on both.
    inner->BeginRow();
    if (first)
        inner->AddCell(first);
    if (second)
        inner->AddCell(second);
    inner->EndRow();
}

LSplitPaneCell::~LSplitPaneCell()
{
    // The panes went into the inner table's row, so they are not deleted here as well.
    delete inner;
}

double LSplitPaneCell::StartLevel(float charWidthPixels, int32_t width)
{
    return LayoutStartThreshold(charWidthPixels, width);
}

void LSplitPaneCell::ApplyColumns()
{
    if (!first || !second)
        return;
    // Wide gives {true, true}; collapsed gives {true, false} for the list and {false, true} when
    // showSecond is set. The changed mark is set only on a real difference.
    bool shown[2] = {!collapsed || !showSecond, !collapsed || showSecond};
    for (int k = 0; k < 2; ++k) {
        LGUILayoutTableColumnAttributes* col = inner->ColumnAttributes(k);
        if (col->visible != shown[k]) {
            col->visible = shown[k];
            col->changed = true;
        }
    }
}

// The collapsed state is settled before the inner table is measured, so minWidth counts just the
// columns that will show. The priority tells the caller which level to try next: the collapse
// level while wide, and the present level once collapsed, meaning nothing lower is on offer.
void LSplitPaneCell::Measure(double level)
{
    collapsed = level <= collapseLevel;
    ApplyColumns();
    inner->Measure(level);
    minWidth = inner->minWidth;
    minHeight = inner->minHeight;
    priority = collapsed ? level : collapseLevel;
    measured = true;
}

void LSplitPaneCell::FitToWidth(int32_t width)
{
    inner->FitToWidth(width);
    minHeight = inner->minHeight;
}

void LSplitPaneCell::Layout(LWindow* window, int32_t x, int32_t y, int32_t width, int32_t height)
{
    if (!first || !second)
        return;
    if (measuresItself) {
        double level = StartLevel(window ? window->charWidthPixels : 0, width);
        // With a start level of 1.0 and a collapse level of 0.6, a first pass that is too wide
        // reports 0.6; the second pass at 0.6 collapses and reports 0.6 again, which is not lower,
        // so the loop ends even if the pane is still too wide.
        for (;;) {
            Measure(level);
            if (minWidth <= width || !(priority < level))
                break;
            level = priority;
        }
        FitToWidth(width);
    }
    // Both flags are public, so the columns are matched to them once more before anything is
    // placed.
    ApplyColumns();
    if (third)
        third->Show(window, collapsed && showSecond);
    inner->Layout(window, x, y, width, height);
}

void LSplitPaneCell::Show(LWindow* window, bool show)
{
    inner->Show(window, show);
}

bool LSplitPaneCell::IsShown(LWindow* window)
{
    return inner->IsShown(window);
}

LGUILayoutCell* LSplitPaneCell::FindCell(int32_t id)
{
    return inner->FindCell(id);
}

void LSplitPaneCell::CollectIds(std::vector<int32_t>* list)
{
    inner->CollectIds(list);
}

// Nothing moves on screen until the next layout, so callers follow this with Relayout. While the
// split is wide both columns stay, and the value takes effect when it collapses.
void LSplitPaneCell::SetShowSecond(bool value)
{
    if (!first || !second)
        return;
    showSecond = value;
    ApplyColumns();
}

// Page -------------------------------------------------------------------------

LPanelPage::LPanelPage() = default;

LPanelPage::~LPanelPage()
{
    // The rows go first so that no layout cell outlives the content that made it. Each content
    // then hears that it is detached while the page's members still exist.
    rootTable.DeleteRows();
    for (LPanelContent** content : {&listContent, &detailContent})
        if (*content) {
            (*content)->Attach(this, false);
            delete *content;
            *content = nullptr;
        }
}

// The controls must exist before BuildLayout, because the detail header asks the Back button for
// its ideal width and sets the title's text.
void LPanelPage::Create()
{
    LTextStaticStyle centred;
    centred.alignment = 1;
    LTextStatic::CreateStyled(this, kPanelListHeaderId, "", centred);
    LTextStatic::CreateStyled(this, kPanelDetailTitleId, "", centred);
    LButton::Create(this, kPanelBackId, backCaption.c_str(), LButtonStyle{});
    BuildLayout();
}

// The nesting is root table, split, pane cell, pane table, and in each pane table a header row
// above a content row. The headers get no vertical weight, which leaves the spare height to the
// content.
void LPanelPage::BuildLayout()
{
    const double lh = charHeightPixels;
    rootTable.Reset(this);

    auto* listPane = Flexible(new LGUILayoutTable(this));
    listHeader = Flexible(new LGUILayoutTable(this));
    listHeader->verticalWeight = 0;
    if (showListHeader) {
        auto spacerRow = [&] {
            listHeader->BeginRow();
            listHeader->AddCell(new LGUILayoutCell(0, Units(0.59, lh), 0, 0));
            listHeader->EndRow();
        };
        // At a character height of 16 the rows are 9, 20 and 9 pixels, a header of 38.
        spacerRow();
        listHeader->AddControl(kPanelListHeaderId, 0, Units(1.23, lh), 100, 0);
        spacerRow();
    } else {
        // Flexible though empty: a table without weight would hold the
        // side panel's content to its smallest width.
        listHeader->BeginRow();
        listHeader->AddCell(new LGUILayoutCell(0, 0, 100, 0));
        listHeader->EndRow();
    }
    listContentTable = Flexible(new LGUILayoutTable(this));
    listPane->BeginRow();
    listPane->AddCell(listHeader);
    listPane->EndRow();
    listPane->BeginRow();
    listPane->AddCell(listContentTable);
    listPane->EndRow();

    auto* detailPane = Flexible(new LGUILayoutTable(this));
    detailHeader = Flexible(new LGUILayoutTable(this));
    detailHeader->verticalWeight = 0;
    detailContentTable = Flexible(new LGUILayoutTable(this));
    detailPane->BeginRow();
    detailPane->AddCell(detailHeader);
    detailPane->EndRow();
    detailPane->BeginRow();
    detailPane->AddCell(detailContentTable);
    detailPane->EndRow();

    // The FollowsContent flags are inverted here: by default they are false, so both panes report
    // a minimum width of 0 and share the width by their percentages.
    split = new LSplitPaneCell(this, new LPaneCell(listPane, listPaneWidth, !listPaneFollowsContent),
                               new LPaneCell(detailPane, detailPaneWidth, !detailPaneFollowsContent),
                               collapseLevel);
    rootTable.BeginRow();
    rootTable.AddCell(split);
    rootTable.EndRow();

    // Contents set before the view existed were only stored, and these calls are what puts them
    // into the tables.
    RebuildDetailHeader();
    Refill(listContentTable, listContent);
    Refill(detailContentTable, detailContent);
}

// Builds four columns: margin, Back, title or filler, margin. Back must stay column 1, as OnLayout
// switches that index. Deleting the rows would lose its visibility, so it is read first and put
// back at the end; the first build starts visible.
void LPanelPage::RebuildDetailHeader()
{
    if (!detailHeader)
        return;
    const double cw = charWidthPixels, lh = charHeightPixels;
    bool hadBackColumn = detailHeader->ColumnAttributeCount() > 1;
    bool backVisible = hadBackColumn ? detailHeader->ColumnAttributes(1)->visible : true;
    detailHeader->DeleteRows();
    detailHeader->BeginRow();
    detailHeader->AddCell(new LGUILayoutCell(Units(1.25, cw), 0, 0, 0));
    int32_t margin = Units(0.94, lh);
    auto* backTable = new LGUILayoutTable(this);
    detailHeader->AddCell(backTable);
    LGUILayoutTable* backInner = backTable->ResetWithMargins(0, margin, 0, margin);
    backInner->BeginRow();
    // The earlier cell went with the deleted rows, so backCell has to be replaced on every
    // rebuild.
    backCell = backInner->AddCell(new LGUILayoutControlCell(
        kPanelBackId, LButton::GetIdealWidth(this, kPanelBackId), Units(1.23, lh), 0, 0));
    backInner->EndRow();
    bool titled = !detailTitle.empty();
    if (titled) {
        auto* titleTable = Flexible(new LGUILayoutTable(this));
        titleTable->verticalWeight = 0;
        detailHeader->AddCell(titleTable);
        LGUILayoutTable* titleInner = titleTable->ResetWithMargins(0, margin, 0, margin);
        titleInner->AddControl(kPanelDetailTitleId, 0, Units(1.23, lh), 100, 0);
    } else {
        // The filler takes the title's weight, so the column count and Back's place do not depend
        // on there being a title.
        detailHeader->AddCell(new LGUILayoutCell(0, 0, 100, 0));
    }
    detailHeader->AddCell(new LGUILayoutCell(Units(1.25, cw), 0, 0, 0));
    detailHeader->EndRow();
    detailHeader->ColumnAttributes(1)->visible = backVisible;
    LTextStatic::SetText(this, kPanelDetailTitleId, detailTitle.c_str());
    ShowControl(this, kPanelDetailTitleId, titled);
}

// A null table means the layout is not built yet. Null content still gets a weighted empty cell,
// so the pane keeps its share of the room.
void LPanelPage::Refill(LGUILayoutTable* table, LPanelContent* content)
{
    if (!table)
        return;
    table->DeleteRows();
    table->BeginRow();
    table->AddCell(content ? content->CreateLayoutCell() : new LGUILayoutCell(0, 0, 100, 100));
    table->EndRow();
    table->owner = this;
}

void LPanelPage::SetListContent(LPanelContent* content)
{
    if (listContent) {
        listContent->Attach(this, false);
        delete listContent;
    }
    listContent = content;
    if (listContent)
        listContent->Attach(this, true);
    // Without a view the pointer is just kept for BuildLayout. The page is not laid out again
    // here; that is left to the caller.
    if (view)
        Refill(listContentTable, listContent);
}

void LPanelPage::SetDetailContent(LPanelContent* content)
{
    if (detailContent) {
        detailContent->Attach(this, false);
        delete detailContent;
    }
    detailContent = content;
    if (detailContent)
        detailContent->Attach(this, true);
    if (view)
        Refill(detailContentTable, detailContent);
}

void LPanelPage::SetContent(LPanelContent* content)
{
    SetDetailContent(content);
    Relayout();
}

// Null counts as an empty title. The new header is placed at the next layout, so a title set just
// before ShowDetail appears with it.
void LPanelPage::SetDetailTitle(const char* title)
{
    detailTitle = title ? title : "";
    RebuildDetailHeader();
}

void LPanelPage::Relayout()
{
    if (!view)
        return;
    int w = 0, h = 0;
    GetSize(&w, &h);
    OnLayout(0, 0, w, h);
}

void LPanelPage::ShowDetail()
{
    if (!split || !view)
        return;
    split->SetShowSecond(true);
    Relayout();
    // The hook runs after the layout, so an override sees the page in its final state.
    OnShowDetail();
}

void LPanelPage::OnCommand(int command, int extraDetail)
{
    if (command != kPanelBackId) {
        LLayoutWindow::OnCommand(command, extraDetail);
        return;
    }
    if (!split || !rootTable.FirstRow())
        return;
    split->SetShowSecond(false);
    // The title is cleared before the rebuild that reads it. The content is deleted here, so an
    // OnBack override finds DetailContent() null when clearDetailOnBack is set.
    if (clearDetailOnBack) {
        detailTitle.clear();
        RebuildDetailHeader();
        SetDetailContent(nullptr);
    }
    Relayout();
    OnBack();
}

void LPanelPage::OnLayout(int x, int y, int width, int height)
{
    if (!split || !rootTable.FirstRow())
        return;
    double level = rootTable.GetStartThreshold(this, width);
    // Each round goes to a strictly lower level, so the loop ends when the width fits or the
    // tables offer nothing lower.
    for (;;) {
        rootTable.Measure(level);
        if (rootTable.minWidth <= width || !(rootTable.priority < level))
            break;
        level = rootTable.priority;
    }
    bool collapsed = split->collapsed;
    if (detailHeader) {
        LGUILayoutTableColumnAttributes* back = detailHeader->ColumnAttributes(1);
        if (back->visible != collapsed) {
            back->visible = collapsed;
            back->changed = true;
        }
    }
    rootTable.Layout(this, x, y, width, height);
    // These calls follow Layout so that they have the last word. Back shows only on a collapsed
    // page turned to the detail; a title that is not empty also shows on a wide page.
    ShowControl(this, kPanelBackId, collapsed && split->showSecond);
    ShowControl(this, kPanelDetailTitleId, !detailTitle.empty() && (!collapsed || split->showSecond));
    // Create makes the label in either case, so without a header row it has to be hidden by hand.
    if (!showListHeader)
        ShowControl(this, kPanelListHeaderId, false);
}
