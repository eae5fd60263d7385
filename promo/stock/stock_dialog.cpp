/*
 * Builds the library page's controls once, under fixed ids, and arranges them by hand-written
 * arithmetic in two layout cells, one for the side panel and one for the content. The ids tie
 * creation, placement, enabling and commands together. The list's selection and `playing` decide
 * which buttons are live, while `partnerLayout_` decides which download controls the next layout
 * shows. The selection is read back into the settings on destruction, which has to happen while
 * the view still exists.
 */
#include "promo/stock/stock_dialog.h"

#include "core/formats/rounding.h"
#include "core/settings/settings_store.h"
#include "promo/stock/sound_library_window.h"
#include "toolkit/controls/button.h"
#include "toolkit/controls/list_view.h"
#include "toolkit/controls/tree_view.h"
#include "toolkit/controls/value_controls.h"
#include "toolkit/window/base/controls.h"
#include "toolkit/window/paint/picture_ids.h"

#include <algorithm>
#include <tuple>

static_assert(AreListedPictures({kStockPlayPicture, kStockStopPicture, kStockPartnerPicture}),
              "the sound library's pictures are not in picture_table.inc");

namespace {

// InitColumns is handed this array without a count, so the row with the null name has to stay
// last.
const LVColDynamicGlobal kColumns[] = {
    {"Name", 33, 0, false},    {"Length", 11, 0, false},   {"Size", 13, 0, false},
    {"Composer", 12, 0, true}, {"Publisher", 12, 0, true}, {"Downloaded", 12, 0, false},
    {nullptr, 0, 0, false},
};

// A cell that places its controls itself in the rectangle it is given.
class PlacingCell : public LGUILayoutCell
{
public:
    using Place = std::function<void(LWindow*, int32_t, int32_t, int32_t, int32_t)>;
    // `ids` must name every control that `place` moves: Show, FindCell and CollectIds work from
    // this list alone, so a control left out would be placed but not hidden with its pane.
    PlacingCell(int32_t minW, int32_t minH, std::vector<int32_t> ids, Place place)
        : LGUILayoutCell(minW, minH, 100, 100), ids_(std::move(ids)), place_(std::move(place))
    {
    }
    void Layout(LWindow* window, int32_t x, int32_t y, int32_t width, int32_t height) override
    {
        // Calling an empty std::function throws, hence the test of place_ as well as of the
        // window.
        if (window && place_)
            place_(window, x, y, width, height);
    }
    void Show(LWindow* window, bool show) override
    {
        // Recorded even when there is no view yet, so IsShown answers with the last request rather
        // than the controls' real state.
        shown_ = show;
        if (window && window->view)
            for (int32_t id : ids_)
                LControl::ShowView(LControl::Find(window->view.get(), id), show);
    }
    bool IsShown(LWindow*) override { return shown_; }
    LGUILayoutCell* FindCell(int32_t id) override
    {
        // The controls have no cells of their own; a search for one of them ends at this shared
        // cell.
        return std::find(ids_.begin(), ids_.end(), id) != ids_.end() ? this : nullptr;
    }
    void CollectIds(std::vector<int32_t>* list) override
    {
        list->insert(list->end(), ids_.begin(), ids_.end());
    }
    // The copy carries its own ids and its own `place_`, but a captured dialog pointer inside it
    // still refers to the same dialog, which must outlive the copy.
    LGUILayoutCell* Clone() const override { return new PlacingCell(*this); }

private:
    std::vector<int32_t> ids_;
    Place place_;
    bool shown_ = true;
};

// Runs `make` anew for each layout cell asked for, so the minimum size follows the character
// metrics of that moment.
class PlacingContent : public LPanelContent
{
public:
    PlacingContent(std::function<LGUILayoutCell*()> make) : make_(std::move(make)) {}
    // Nothing to attach: StockDialog::Create makes the controls directly on the page.
    void Attach(LPanelPage*, bool) override {}
    LGUILayoutCell* CreateLayoutCell() override { return make_(); }

private:
    std::function<LGUILayoutCell*()> make_;
};

} // namespace

KRStockPictureControl::~KRStockPictureControl()
{
    // Done in this destructor's body, while `picture` is still alive; members are destroyed after
    // it.
    Detach();
}

void KRStockPictureControl::Paint(LPaintContext& context)
{
    if (picture.IsEmpty())
        return;
    const platform::Size size = picture.GetSize();
    // A control 30 high centres a picture 20 high at 5; a picture 40 high would give -5, so it
    // starts at 0 and overhangs at the bottom instead.
    picture.Draw(context, 0, std::max(0, (height - int(size.height)) / 2), 1.0f);
}

StockDialog::StockDialog(LWindow* ownerWindow) : owner_(ownerWindow) {}

StockDialog::~StockDialog()
{
    // Detach can run up to three times on the way out (OnDestroy, here, the control's own
    // destructor), so it has to bear repeated calls.
    partnerPicture_.Detach();
}

void StockDialog::Create()
{
    const LTreeFlags treeFlags = 0;
    LTreeView::Create(this, kStockTreeId, &treeFlags);
    LTreeView::InitManager(this, kStockTreeId);
    LTreeView::SetRightClickCommand(this, kStockTreeId, kStockTreeRightClick);

    LListFlags flags;
    flags.sortableHeader = true;
    // Made without columns and given them after, so the rows follow the
    // list's placed size.
    if (LCocoaListViewImpl* list = LListView::Create(this, kStockListId, &flags))
        list->setDefaultText(kStockEmptyListText);
    LListView::InitColumns(this, kStockListId, kColumns, "StockDialog");
    LListView::SetSelectionChangeCommand(this, kStockListId, kStockRowSelected);
    // Sends the Play button's own id, so a double-click and a click on Play take the same path
    // through OnCommand.
    LListView::SetDoubleClickCommand(this, kStockListId, kStockPlayId);
    LListView::SetRightClickCommand(this, kStockListId, kStockListRightClick);

    LGroup::Create(this, kStockPreviewGroupId, "Preview Sound");
    LTextStatic::CreateStyled(this, kStockStatusId, "", LTextStaticStyle{2, 0});
    LTextStatic::CreateStyled(this, kStockPositionId, "0:00:00.0", LTextStaticStyle{});
    for (auto [id, picture, tip] : {std::tuple{kStockPlayId, kStockPlayPicture, "Play (Space)"},
                                    std::tuple{kStockStopId, kStockStopPicture, "Stop"}}) {
        LButton::CreateCoolImageButton(this, id);
        // A control that is missing or of another class gives null here and merely goes without
        // its picture.
        if (auto* button = dynamic_cast<LCocoaButtonImpl*>(LControl::Find(view.get(), id)))
            button->setImageWithResourceID(picture);
        LButton::SetBorderOnlyOnHover(this, id, true);
        LControl::SetToolTip(this, id, tip, nullptr, 0);
    }
    AddPaintControlHost(this, kStockMeterId);
    LButton::CreatePushButton(this, kStockDownloadId, "Download");
    LButton::CreatePushButton(this, kStockPartnerDownloadId, "Download");
    // The host comes before Attach, which refers to it by this id.
    AddPaintControlHost(this, kStockPartnerLabelId);
    partnerPicture_.picture.LoadResource(std::to_string(kStockPartnerPicture).c_str());
    partnerPicture_.Attach(this, kStockPartnerLabelId);

    // The tree fills the side panel inside the page's margins.
    SetSidePanel(new PlacingContent([this] {
        return new PlacingCell(RoundHalfAwayFromZero(22 * charWidthPixels), RoundHalfAwayFromZero(8 * charHeightPixels), {kStockTreeId},
                               [](LWindow* w, int32_t x, int32_t y, int32_t width, int32_t height) {
                                   const int m = RoundHalfAwayFromZero(1.25 * w->charWidthPixels);
                                   MoveControl(w, kStockTreeId, x + m, y + m, std::max(0, width - m),
                                               std::max(0, height - 2 * m));
                               });
    }));
    // The list on top taking the free height, the preview group, the download row.
    SetContent(new PlacingContent([this] {
        return new PlacingCell(
            RoundHalfAwayFromZero(50 * charWidthPixels), RoundHalfAwayFromZero(16 * charHeightPixels),
            {kStockListId, kStockPreviewGroupId, kStockStatusId, kStockPlayId, kStockStopId, kStockPositionId,
             kStockMeterId, kStockDownloadId, kStockPartnerDownloadId, kStockPartnerLabelId},
            [this](LWindow* w, int32_t left, int32_t top, int32_t width, int32_t height) {
                // Traced with characters 7 by 16 pixels: m 9, gap 9, lh 20, button 26, groupH 80.
                // A pane 400 high at top 0 gives bottomRow 365, groupY 276 and a list 258 high.
                const double cw = w->charWidthPixels, ch = w->charHeightPixels;
                const int m = RoundHalfAwayFromZero(1.25 * cw);
                const int gap = RoundHalfAwayFromZero(0.59 * ch);
                const int lh = RoundHalfAwayFromZero(1.23 * ch);
                const int button = lh + RoundHalfAwayFromZero(0.4 * ch);
                const int x = left + m;
                const int wide = std::max(0, width - 2 * m);
                // Placed from the bottom up, so a lack of height comes out of the list, down to
                // zero, while the group and the download row keep their sizes.
                const int bottomRow = top + height - m - button;
                const int groupH = RoundHalfAwayFromZero(1.0 * ch) + lh + gap + button + gap;
                const int groupY = bottomRow - gap - groupH;
                MoveControl(w, kStockListId, x, top + m, wide, std::max(0, groupY - gap - top - m));
                MoveControl(w, kStockPreviewGroupId, x, groupY, wide, groupH);
                const int inner = x + m;
                const int innerW = std::max(0, wide - 2 * m);
                const int statusY = groupY + RoundHalfAwayFromZero(1.0 * ch);
                MoveControl(w, kStockStatusId, inner, statusY, innerW, lh);
                const int rowY = statusY + lh + gap;
                MoveControl(w, kStockPlayId, inner, rowY, button, button);
                MoveControl(w, kStockStopId, inner + button + RoundHalfAwayFromZero(0.5 * cw), rowY, button, button);
                // The 1.5 characters are the half before Stop plus about one after it.
                const int posX = inner + 2 * button + RoundHalfAwayFromZero(1.5 * cw);
                const int posW = RoundHalfAwayFromZero(10 * cw);
                MoveControl(w, kStockPositionId, posX, rowY + (button - lh) / 2, posW, lh);
                const int meterX = posX + posW + int(cw);
                // The meter takes what is left of the row and shrinks to zero first when the group
                // is narrow.
                MoveControl(w, kStockMeterId, meterX, rowY, std::max(0, inner + innerW - meterX), button);

                const int downloadW = RoundHalfAwayFromZero(14 * cw);
                // Both buttons share one rectangle, as just one of them is shown at a time.
                for (int32_t id : {kStockDownloadId, kStockPartnerDownloadId})
                    MoveControl(w, id, x + wide - downloadW, bottomRow, downloadW, button);
                // The banner at its own size, left of the partner's button.
                const platform::Size banner = partnerPicture_.PictureSize();
                // At least the button's height, so the offset below is zero or negative: a banner
                // 40 high beside a button of 26 starts 7 above the row. A lower banner is centred
                // by Paint.
                const int bannerH = std::max(button, int(banner.height));
                MoveControl(w, kStockPartnerLabelId, x, bottomRow + (button - bannerH) / 2,
                            std::min(std::max(0, wide - downloadW - m), int(banner.width)), bannerH);
                // Repeated on each layout because PlacingCell::Show treats its ids alike and so
                // overrides this choice.
                LControl::ShowView(LControl::Find(w->view.get(), kStockDownloadId), !partnerLayout_);
                LControl::ShowView(LControl::Find(w->view.get(), kStockPartnerDownloadId), partnerLayout_);
                LControl::ShowView(LControl::Find(w->view.get(), kStockPartnerLabelId), partnerLayout_);
            });
    }));
    // Never one pane only: the window's smallest size leaves room for both.
    collapseLevel = -1;
    // The base call comes last, once the controls, both panes and collapseLevel are set.
    LPanelPage::Create();
}

void StockDialog::OnDestroy()
{
    if (view) {
        const int32_t row = LListView::GetFirstSelectedRow(view.get(), kStockListId);
        WriteSettingInt("StockDialog", "CurIndex", row);
        LTreeNode* item = LTreeView::GetSelectedItem(view.get(), kStockTreeId);
        // The item is passed on unchecked, so folderPathOf must accept whatever GetSelectedItem
        // gives with nothing selected. Without a callback an empty path replaces the stored one.
        const std::string path = folderPathOf ? folderPathOf(item) : std::string();
        WriteSettingString(kSettingsCurrentUser, "StockDialog", "CurrentFolder", path.c_str());
    }
    partnerPicture_.Detach();
    LPanelPage::OnDestroy();
}

void StockDialog::UpdateControls()
{
    if (!view)
        return;
    platform::View* v = view.get();
    const int32_t rows = LListView::GetRowCount(v, kStockListId);
    const int32_t selected = rows > 0 ? LListView::GetSelectedCount(v, kStockListId) : 0;
    LControl::Enable(this, kStockPlayId, rows > 0 && selected == 1);
    LControl::Enable(this, kStockStopId, rows > 0 && selected == 1);
    LControl::Enable(this, kStockDownloadId, rows > 0 && selected >= 1);
    // Enabled alike whichever layout is showing, so a layout switch needs no new enabling. With
    // three rows selected both are live, while Play and Stop are off.
    LControl::Enable(this, kStockPartnerDownloadId, rows > 0 && selected >= 1);
    LButton::SetToggled(this, kStockPlayId, playing);
}

void StockDialog::OnCommand(int command, int extraDetail)
{
    switch (command) {
    case kStockFolderSelected:
    case kStockPlayId:
    case kStockStopId:
    case kStockDownloadId:
    case kStockRowSelected:
    case kStockListRightClick:
    case kStockDownloadFromMenu:
    case kStockTreeRightClick:
    case kStockPartnerDownloadId:
        // Straight to the window: its enable rules follow the click at once.
        if (owner_)
            owner_->OnCommand(command, extraDetail);
        // Returns even without an owner: these ids do not reach the base class. A new control's
        // command needs its own case above to get to the window.
        return;
    default:
        LPanelPage::OnCommand(command, extraDetail);
    }
}

void StockDialog::SetPartnerLayout(bool partner)
{
    if (partner == partnerLayout_)
        return;
    partnerLayout_ = partner;
    // Before the page is open the flag alone is kept; the first layout reads it.
    if (!view || !isOpen)
        return;
    int w = 0, h = 0;
    GetSize(&w, &h);
    // Same size as before; the pass is run for the content cell's placing code, which swaps the
    // download controls.
    OnLayout(0, 0, w, h);
}
