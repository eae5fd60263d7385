#include "promo/launcher/launcher_dialog.h"

#include "core/formats/rounding.h"
#include "promo/launcher/launcher_controls.h"

#include "core/files/process.h"
#include "core/settings/maker_hosts.h"
#include "core/text/text_utilities.h"
#include "platform/graphics/font.h"
#include "platform/ui/cursor.h"
#include "platform/ui/scroll_view.h"
#include "promo/launcher/featured_tasks_paint.h"
#include "promo/launcher/launch_tiles_paint.h"
#include "toolkit/controls/hyper_link.h"
#include "toolkit/controls/text_input.h"
#include "toolkit/controls/value_controls.h"
#include "toolkit/paint/host/paint_control.h"
#include "toolkit/window/base/command_routing.h"
#include "toolkit/window/base/controls.h"
#include "toolkit/window/base/geometry.h"
#include "toolkit/window/dialogs/tab_view.h"
#include "toolkit/window/menus/menu.h"
#include "toolkit/window/paint/paint_context.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <ctime>
#include <strings.h>

namespace {

constexpr const char* kLauncherTitle = "Software from Orvo Software";
constexpr TileRGB kLinkColour{178, 204, 255};

} // namespace

float LauncherFontSize(double scale)
{
    return float(platform::SystemFontSize() * std::max(1.0, scale));
}

void UpdateLauncherTip(LPaintControl& control, BubbleTip* holder, const std::string& tip, std::string* shown,
                       int x, int y)
{
    if (!control.window || tip == *shown)
        return;
    *shown = tip;
    if (tip.empty()) {
        LWindow::HideBubbleTip(control.window, holder);
        return;
    }
    int vx = 0, vy = 0;
    if (control.view)
        control.window->GetViewScreenPosition(control.view.get(), &vx, &vy);
    int wx = 0, wy = 0;
    control.window->GetScreenPosition(&wx, &wy);
    LWindow::ShowToolTipAt(control.window, holder, tip.c_str(), vx - wx + x, vy - wy + y + 20);
}

void SetLauncherCursor(bool hand)
{
    platform::Cursor::Set(hand ? platform::Cursor::Kind::PointingHand : platform::Cursor::Kind::Arrow);
}

// ---- the dialog ----

SuiteLauncherDialog::SuiteLauncherDialog(SuiteLauncherHooks hooks)
    : random([] {
          SeedRandom();
          return uint32_t(std::rand());
      }),
      hooks_(std::move(hooks))
{
    grid_ = std::make_unique<LaunchTileGridControl>(this);
    featured_ = std::make_unique<LaunchFeaturedControl>(this);
    website_ = std::make_unique<LaunchWebsiteControl>(this);
}

SuiteLauncherDialog::~SuiteLauncherDialog()
{
    grid_.reset();
    featured_.reset();
    website_.reset();
    SetLauncherCursor(false);
}

void SuiteLauncherDialog::Create()
{
    closing = false;
    session.opened = time(nullptr);
    SetTitle(kLauncherTitle);

    const double cw = charWidthPixels, ch = charHeightPixels;
    const int W = RoundHalfAwayFromZero(85 * cw);
    const int mx = RoundHalfAwayFromZero(1.25 * cw);
    const double gy = 0.59 * ch;
    const int lh = RoundHalfAwayFromZero(1.23 * ch);
    const int icon = std::min(RoundHalfAwayFromZero(4 * cw), lh);

    LTabView::Create(this, kLauncherTabsId);
    MoveControl(this, kLauncherTabsId, mx, RoundHalfAwayFromZero(gy), W - 2 * mx, lh);

    const int gridX = 2 * mx, gridY = RoundHalfAwayFromZero(lh + 3 * gy), gridW = W - 4 * mx,
              gridH = RoundHalfAwayFromZero(16 * ch);
    const int scrollerW = int(platform::ScrollView::kScrollerWidth);
    AddPaintControlHost(this, kLauncherGridId);
    MoveControl(this, kLauncherGridId, gridX, gridY, gridW - scrollerW, gridH);
    LScrollBar::CreateVertical(this, kLauncherGridScrollerId);
    MoveControl(this, kLauncherGridScrollerId, gridX + gridW - scrollerW, gridY, scrollerW, gridH);

    const int featuredY = gridY + gridH + RoundHalfAwayFromZero(3 * gy),
              featuredH = RoundHalfAwayFromZero(5 * ch);
    AddPaintControlHost(this, kLauncherFeaturedId);
    MoveControl(this, kLauncherFeaturedId, mx, featuredY, W - 2 * mx, featuredH);

    const int rowY = featuredY + featuredH + RoundHalfAwayFromZero(2 * gy);
    LImageControl::CreateAt(this, kLauncherLogoId, mx, rowY, icon, icon);
    const int searchW = RoundHalfAwayFromZero(12.5 * cw);
    const int fieldY = rowY + (icon - lh) / 2;
    const int fieldX = mx + icon + RoundHalfAwayFromZero(cw);
    LTextInput::CreateAt(this, kLauncherSearchTextId, 0, fieldX, fieldY,
                         W - mx - searchW - RoundHalfAwayFromZero(cw) - fieldX, lh);
    LTextInput::SetPrompt(this, kLauncherSearchTextId, "Search for more software");
    LButton::CreatePushButtonAt(this, kLauncherSearchId, "Search", W - mx - searchW, fieldY, searchW, lh);
    // Return searches: the window has no button that closes it.
    LButton::SetDefaultKey(view.get(), kLauncherSearchId);

    const int linksY = rowY + std::max(icon, lh) + RoundHalfAwayFromZero(2 * gy);
    const int imageW = RoundHalfAwayFromZero(12 * cw), imageH = 3 * lh;
    AddPaintControlHost(this, kLauncherWebsiteImageId);
    MoveControl(this, kLauncherWebsiteImageId, W - mx - imageW, linksY, imageW, imageH);
    const int linkW = W - 3 * mx - imageW;
    LHyperLink::CreateAt(this, kLauncherMoreSoftwareId, "See more of our software", nullptr, 0, mx, linksY,
                         linkW, lh);
    LHyperLink::CreateAt(this, kLauncherNewsletterId, "Sign up for our newsletter", nullptr, 0, mx,
                         linksY + lh + RoundHalfAwayFromZero(gy), linkW, lh);
    for (int32_t id : {kLauncherMoreSoftwareId, kLauncherNewsletterId})
        LHyperLink::SetColor(view.get(), id,
                             LGuiColor{LRGBColor::FromBytes(uint8_t(kLinkColour.r), uint8_t(kLinkColour.g),
                                                            uint8_t(kLinkColour.b))});
    LControl::SetToolTip(this, kLauncherMoreSoftwareId,
                         "See the complete list of products made by Orvo Software", nullptr, 0);
    LControl::SetToolTip(this, kLauncherNewsletterId,
                         "Sign up for our newsletter to hear about new and updated products", nullptr, 0);

    grid_->Attach(this, kLauncherGridId);
    grid_->metrics.charWidth = cw;
    grid_->metrics.charHeight = ch;
    featured_->Attach(this, kLauncherFeaturedId);
    featured_->charWidth = cw;
    website_->Attach(this, kLauncherWebsiteImageId);

    // The tabs: first-seen order of the task table.
    const bool dictation = hooks_.installed && hooks_.installed(kDictationProgramKey);
    const std::vector<std::string> titles = SuiteCategories(dictation);
    std::vector<const char*> labels;
    for (const std::string& t : titles)
        labels.push_back(t.c_str());
    labels.push_back(nullptr);
    LTabView::AddTabs(view.get(), kLauncherTabsId, labels.data());
    const int chosen = session.ChooseTab(titles);
    if (chosen >= 0)
        LTabView::SelectTab(view.get(), kLauncherTabsId, chosen);
    LTabView::SetSelectedCommand(view.get(), kLauncherTabsId, kLauncherTabChanged);

    RebuildTaskLists();
    clientWidth_ = W;
    clientHeight_ = linksY + imageH + RoundHalfAwayFromZero(2 * gy);
    SetClientSize(this, clientWidth_, clientHeight_, false);
}

std::vector<std::string> SuiteLauncherDialog::TabTitles() const
{
    std::vector<std::string> titles;
    if (!view)
        return titles;
    for (int i = 0;; ++i) {
        std::string label = LTabView::GetTabLabel(view.get(), kLauncherTabsId, i);
        if (label.empty())
            break;
        titles.push_back(std::move(label));
    }
    return titles;
}

std::string SuiteLauncherDialog::SelectedCategory() const
{
    if (!view)
        return {};
    const int index = LTabView::GetCurrentTab(view.get(), kLauncherTabsId);
    return index >= 0 ? LTabView::GetTabLabel(view.get(), kLauncherTabsId, index) : std::string();
}

void SuiteLauncherDialog::RebuildTaskLists()
{
    const std::string category = SelectedCategory();
    grid_->mouse.Reset();
    featured_->mouse.ClearHover();
    tiles.Clear();
    featured.Clear();
    grid_->mouse.scrollOffset = 0;
    const SuiteInstalledTest installed = [this](const char* key) {
        return hooks_.installed && hooks_.installed(key);
    };
    // The running program's own tasks are never featured: drawing them
    // would leave a featured line out.
    std::vector<int> rows;
    for (int row : SuiteTaskRows(category.c_str()))
        if (tiles.AddTask(row, showOwnProgram, installed) &&
            strcasecmp(kRelatedTasks[row].programKey, kOwnProgramKey) != 0)
            rows.push_back(row);
    for (int row : PickFeaturedRows(rows, random))
        featured.AddTask(row, false, installed);
    UpdateScroller();
    grid_->Redraw();
    featured_->Redraw();
}

void SuiteLauncherDialog::UpdateScroller()
{
    const int document = grid_->Relayout();
    if (!view)
        return;
    // The tiles' total height is the document, the grid's the page.
    LScrollBar::SetRange(view.get(), kLauncherGridScrollerId, std::max(document, grid_->height));
    LScrollBar::SetPageSize(view.get(), kLauncherGridScrollerId, grid_->height);
    LScrollBar::SetPos(view.get(), kLauncherGridScrollerId, grid_->mouse.scrollOffset);
    LScrollBar::SetCommand(view.get(), kLauncherGridScrollerId, kLauncherGridScrolled);
    LControl::Enable(this, kLauncherGridScrollerId, document > grid_->height);
}

bool SuiteLauncherDialog::Search()
{
    char text[1024] = {};
    LTextField::GetText(this, kLauncherSearchTextId, text, sizeof text);
    std::string url;
    const std::string email = hooks_.mailAccount ? hooks_.mailAccount() : std::string();
    if (!MakeSuiteSearchURL(text, email.c_str(), &url)) {
        lastBubbleTip = "Please enter keywords to search for";
        ShowControlBubbleTip(this, &bubbleTip, kLauncherSearchTextId, lastBubbleTip.c_str());
        return false;
    }
    OpenURL(url.c_str());
    return true;
}

void SuiteLauncherDialog::HandleItemMessage(int message, const RelatedProgramNode* program,
                                            const RelatedTaskNode* task)
{
    const RelatedProgramInfo* info = program ? program->program : task ? task->program : nullptr;
    if (!info)
        return;
    if (message == 1) {
        const std::string category = SelectedCategory();
        const char* text = task && task->task ? task->task->text : "";
        if (hooks_.launch)
            hooks_.launch(this, info->key, category.c_str(), text);
        return;
    }
    OpenURL(MakeRelatedProgramPageURL(*info).c_str());
}

void SuiteLauncherDialog::ShowTileMenu(const RelatedProgramNode* node, int x, int y)
{
    if (!node || !node->program)
        return;
    menuProgram_ = node->program;
    platform::Ref<platform::Menu> menu = LCocoaMenuImpl::CreateMenu("");
    LCocoaMenuImpl::AddItem(menu.get(), kLauncherLaunchItem, "Launch...");
    LMenu holder;
    holder.menu = menu.get();
    holder.window = this;
    LMenu::TrackPopup(&holder, this, grid_->view.get(), false, x, y);
}

void SuiteLauncherDialog::OnCommand(int command, int extraDetail)
{
    switch (command) {
    case kLauncherSearchId:
        Search();
        return;
    case kLauncherMoreSoftwareId: {
        char host[260];
        GetMakerHost(MakerHost::kSecondWebSite, host);
        OpenURL((std::string("https://") + host + "/software/index.html").c_str());
        return;
    }
    case kLauncherNewsletterId:
        if (hooks_.openNewsletter)
            hooks_.openNewsletter();
        return;
    case kLauncherWebsiteImageId:
    case kLauncherWebsiteClick:
        if (hooks_.openHomePage)
            hooks_.openHomePage();
        return;
    case kLauncherWebsiteHover:
        if (website_->view) {
            int vx = 0, vy = 0, wx = 0, wy = 0;
            GetViewScreenPosition(website_->view.get(), &vx, &vy);
            GetScreenPosition(&wx, &wy);
            ShowToolTipAt(this, &bubbleTip, "Click to visit our website", vx - wx + website_->width / 2,
                          vy - wy + website_->height / 2);
        }
        return;
    case kLauncherTabChanged:
        RebuildTaskLists();
        return;
    case kLauncherGridScrolled:
        // From the scroller its position, from the wheel the offset wanted.
        grid_->ScrollTo(extraDetail != 0 || !view ? extraDetail
                                                  : LScrollBar::GetPos(view.get(), kLauncherGridScrollerId));
        if (view)
            LScrollBar::SetPos(view.get(), kLauncherGridScrollerId, grid_->mouse.scrollOffset);
        return;
    case kLauncherLaunchItem: {
        const RelatedProgramInfo* program = menuProgram_;
        menuProgram_ = nullptr;
        if (program && hooks_.launch)
            hooks_.launch(this, program->key, SelectedCategory().c_str(), "");
        return;
    }
    default:
        LLayoutWindow::OnCommand(command, extraDetail);
    }
}

void SuiteLauncherDialog::ShowHelp()
{
    OpenHelpTopic("related_programs");
}

bool SuiteLauncherDialog::OnOK()
{
    // Return searches from the search box and never closes the launcher.
    if (LControl::HasFocus(this, kLauncherSearchTextId))
        PostCommandToView(view.get(), kLauncherSearchId);
    return false;
}

void SuiteLauncherDialog::OnDestroy()
{
    closing = true;
    session.Close(SelectedCategory().c_str(), difftime(time(nullptr), session.opened));
    grid_->Detach();
    featured_->Detach();
    website_->Detach();
    LLayoutWindow::OnDestroy();
}

void RunSuiteLauncherDialog(platform::View* ownerView, bool showOwnProgram, SuiteLauncherHooks hooks)
{
    SuiteLauncherDialog dialog(std::move(hooks));
    dialog.showOwnProgram = showOwnProgram;
    dialog.RunModal(ownerView);
}
