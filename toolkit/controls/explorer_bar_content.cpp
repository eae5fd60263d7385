// The side bar's content from its topic and item tables, and the look-ups
// that hide and retitle items afterwards.

#include "core/formats/rounding.h"
#include "toolkit/controls/explorer_bar.h"

#include "toolkit/paint/meters/explorer_bar_items.h"
#include "toolkit/window/base/geometry.h"
#include "toolkit/window/paint/picture_ids.h"

#include "core/settings/settings_store.h"
#include "core/text/formatter.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

namespace {

// View ids of the topic headers and the items, in table order.
constexpr int32_t kFirstTopicViewId = 90;
// Topic headers take ids 90, 91 and so on, so 110 topics fit before their ids would reach those of
// the items.
constexpr int32_t kFirstItemViewId = 200;
constexpr size_t kItemTextRoom = 259;
constexpr int32_t kCollapsedPicture = 658;
constexpr int32_t kExpandedPicture = 659;
static_assert(IsListedPicture(kCollapsedPicture) && IsListedPicture(kExpandedPicture));

LGuiColor Colour(int r, int g, int b)
{
    return LGuiColor{LRGBColor::FromBytes(uint8_t(r), uint8_t(g), uint8_t(b))};
}

// A topic of a bar that has a view: the group with the painted header and
// the painted items under it (the topic owns its items' controls).
struct LExplorerBarViewGroup : LExplorerBarGroup
{
    // The painted topic points back to this group, so it goes here, while the base part with the
    // title and the item list is still whole.
    ~LExplorerBarViewGroup() override { topic.reset(); }
    std::unique_ptr<LExplorerBarTopic> topic;
};

// Makes the painted header of a group. The group's title and grid flag are read from the group, so
// the title must be set before the call; the caller copies the collapse flag afterwards. The host
// for viewId is added first, and Attach then ties the topic to that same id.
std::unique_ptr<LExplorerBarTopic> MakeTopicView(LExplorerBar* bar, LExplorerBarGroup* group, int32_t viewId)
{
    AddPaintControlHost(bar, viewId);
    auto topic = std::make_unique<LExplorerBarTopic>(bar);
    topic->group = group;
    topic->title = group->title;
    // Sizes follow the bar's character size, so the header grows with the font: at 20 pixels of
    // character height the picture is 1.2 * 20 = 24 pixels high.
    topic->font.Set("", true, false, 0, RoundAddHalfTruncate(0.9 * bar->charHeightPoints));
    topic->imageWidth = RoundAddHalfTruncate(2.3 * bar->charWidthPixels);
    topic->imageHeight = RoundAddHalfTruncate(1.2 * bar->charHeightPixels);
    topic->collapsedImage.LoadResourceById(kCollapsedPicture, topic->imageWidth, topic->imageHeight);
    topic->expandedImage.LoadResourceById(kExpandedPicture, topic->imageWidth, topic->imageHeight);
    topic->headerLeft = Colour(72, 75, 86);
    topic->headerRight = Colour(52, 54, 62);
    topic->textColour = Colour(235, 235, 235);
    topic->hoverTextColour = Colour(75, 170, 255);
    topic->bodyBrush = LGuiSolidBrush(LGuiColorAlpha{LRGBColor::FromBytes(44, 45, 51), 255});
    topic->Attach(bar, viewId);
    return topic;
}

// Makes the painted control of one item from its id, command, text and image, so the item must be
// filled in before the call. The caller gets the link unlisted and has to append it to the topic's
// items, which own it from then on.
LExplorerBarLink* MakeItemView(LExplorerBar* bar, const LExplorerBarItem& item, const char* toolTip)
{
    LExplorerBarLink* link = nullptr;
    if (item.imageItem) {
        // With characters 20 pixels high and 10 wide the side is (110 - 10) / 2 = 50 pixels.
        auto* tile = new LExplorerBarImageLink(bar);
        // Square: (5.5 lines - 1 character) / 2, each term to the nearest pixel.
        const int side =
            (RoundAddHalfTruncate(5.5 * bar->charHeightPixels) - RoundAddHalfTruncate(bar->charWidthPixels)) /
            2;
        // An image of 0 or less means no picture; tiles added by AddTopicItem start that way.
        if (item.image > 0)
            tile->image.LoadResourceById(item.image, side, side);
        tile->captionFont.Set("", false, false, 0, RoundAddHalfTruncate(0.8 * bar->charHeightPoints));
        tile->tileColour = Colour(58, 60, 68);
        tile->tileHoverColour = Colour(70, 73, 84);
        tile->framePen.colour = Colour(90, 93, 104);
        link = tile;
    } else {
        link = new LExplorerBarLink(bar);
    }
    link->font.Set("", false, false, 0, RoundAddHalfTruncate(0.9 * bar->charHeightPoints));
    link->text = item.text;
    link->commandId = item.command;
    link->textColour = Colour(215, 215, 215);
    link->hoverTextColour = Colour(75, 170, 255);
    link->background = LGuiSolidBrush(LGuiColorAlpha{LRGBColor::FromBytes(44, 45, 51), 255});
    AddPaintControlHost(bar, item.id);
    link->Attach(bar, item.id);
    if (toolTip && toolTip[0])
        LControl::SetToolTip(bar, item.id, toolTip, nullptr, 0);
    return link;
}

// The painted item of a bar item, null without views.
LExplorerBarLink* ItemView(LExplorerBar& bar, const LExplorerBarItem* wanted)
{
    // Items and links are separate lists matched only by position, so the two are walked in step:
    // the third item of a group belongs to the third link. This holds because items and links are
    // both appended at the end, and hidden items keep their link. A change that inserts or removes
    // in one list must do the same in the other.
    for (LExplorerBarGroup* group = bar.groups.head; group; group = group->next) {
        auto* viewGroup = dynamic_cast<LExplorerBarViewGroup*>(group);
        LExplorerBarLink* link = viewGroup && viewGroup->topic ? viewGroup->topic->items.head : nullptr;
        for (LExplorerBarItem* item = group->items.head; item; item = item->next) {
            if (item == wanted)
                return link;
            if (link)
                link = link->next;
        }
    }
    return nullptr;
}

} // namespace

// Builds the groups first and the items second, since an item row names its topic by index. The
// panel id must be set beforehand because it names the settings section, and the view must exist
// if the bar is to have painted controls. Either table may be null, which counts as empty.
void LExplorerBar::Initialize(LWindow* ownerWindow, const ExplorerBarTopicDef* topics,
                              const ExplorerBarItemDef* items)
{
    owner = ownerWindow;
    // Item rows count topics from the start of this table, which differs from the place in the
    // bar's list if groups were added earlier.
    std::vector<LExplorerBarGroup*> byIndex;
    for (int i = 0; topics && topics[i].title; ++i) {
        LExplorerBarGroup* group = nullptr;
        if (view) {
            // With a view each topic and item gets its painted control.
            auto* viewGroup = new LExplorerBarViewGroup;
            viewGroup->headerId = kFirstTopicViewId + i;
            // Following the address of each link handles the empty list and the filled one alike:
            // the loop stops at the null pointer that the new group replaces.
            LExplorerBarGroup** link = &groups.head;
            while (*link)
                link = &(*link)->next;
            *link = viewGroup;
            group = viewGroup;
        } else {
            group = AddGroup(kFirstTopicViewId + i, nullptr);
        }
        group->title = topics[i].title;
        group->grid = topics[i].itemStyle == 1;
        char section[64], name[32], value[kSettingTextSize];
        // Panel 3 reads the flag of its second topic from section "ExplorerBar3", name "Topic1".
        FormatToBuffer(section, sizeof section, "ExplorerBar%d", panelId);
        FormatToBuffer(name, sizeof name, "Topic%d", i);
        ReadSettingString(kSettingsCurrentUser, section, name, "", value);
        // Only the first character counts: a missing value or "0" leaves the topic open, while "1"
        // folds it.
        group->collapsed = value[0] && value[0] != '0';
        if (auto* viewGroup = dynamic_cast<LExplorerBarViewGroup*>(group)) {
            viewGroup->topic = MakeTopicView(this, group, group->headerId);
            viewGroup->topic->collapsed = group->collapsed;
        }
        byIndex.push_back(group);
    }
    for (int n = 0; items && items[n].name; ++n) {
        const ExplorerBarItemDef& row = items[n];
        // A skipped row still uses up its number, so view ids follow the table position: if row 0
        // is skipped, row 1 still gets id 201.
        if (row.topic < 0 || size_t(row.topic) >= byIndex.size())
            continue;
        LExplorerBarGroup* group = byIndex[size_t(row.topic)];
        LExplorerBarItem* item = group->AddItem(kFirstItemViewId + n);
        item->command = row.command;
        item->text.assign(row.name, std::min(std::strlen(row.name), kItemTextRoom));
        if (row.description && row.description[0])
            item->toolTip = row.description;
        item->image = row.image;
        item->imageItem = group->grid;
        if (auto* viewGroup = dynamic_cast<LExplorerBarViewGroup*>(group)) {
            // Runs last because the link takes its text, command and image from the finished item.
            LExplorerBarLink* link = MakeItemView(this, *item, row.description);
            LExplorerBarLink** end = &viewGroup->topic->items.head;
            while (*end)
                end = &(*end)->next;
            *end = link;
        }
    }
    // One layout for the whole content instead of one for each item.
    UpdateLayout();
}

LExplorerBarItem* LExplorerBar::FindItem(int32_t command)
{
    for (LExplorerBarGroup* group = groups.head; group; group = group->next)
        for (LExplorerBarItem* item = group->items.head; item; item = item->next)
            if (item->command == command)
                return item;
    return nullptr;
}

void LExplorerBar::SetItemHidden(int32_t command, bool hidden)
{
    LExplorerBarItem* item = FindItem(command);
    // Visible equal to "not hidden" means the item already has the wanted state, so no layout is
    // spent on it.
    if (!item || item->visible == !hidden)
        return;
    item->visible = !hidden;
    UpdateLayout();
}

// Command 0 ends the list, so an item with command 0 can't be reached this way. Commands that no
// item has are passed over and the rest still apply.
void LExplorerBar::SetItemsHidden(const int32_t* commands, bool hidden)
{
    bool changed = false;
    for (const int32_t* c = commands; c && *c; ++c) {
        LExplorerBarItem* item = FindItem(*c);
        if (item && item->visible == hidden) {
            item->visible = !hidden;
            changed = true;
        }
    }
    if (changed)
        UpdateLayout();
}

namespace {

// A template so that the const look-up can share it. With three groups, index 2 gives the last
// one, while index 3 steps off the end and gives null, as a negative index does at once.
template <class Bar> auto TopicAt(Bar& bar, int topic) -> decltype(bar.groups.head)
{
    if (topic < 0)
        return nullptr;
    auto* group = bar.groups.head;
    for (int i = 0; group && i < topic; ++i)
        group = group->next;
    return group;
}

} // namespace

LExplorerBarItem* LExplorerBar::AddTopicItem(int topic, int32_t command, const std::string& text,
                                             const std::string& toolTip)
{
    LExplorerBarGroup* group = TopicAt(*this, topic);
    if (!group)
        return nullptr;
    // The next free view id after every item the bar holds.
    int32_t id = kFirstItemViewId;
    // Takes one more than the highest id in use: items 200, 201 and 205 give 206. Gaps are not
    // filled, and a bar without items starts at 200.
    for (LExplorerBarGroup* g = groups.head; g; g = g->next)
        for (LExplorerBarItem* it = g->items.head; it; it = it->next)
            id = std::max(id, it->id + 1);
    LExplorerBarItem* item = group->AddItem(id);
    item->command = command;
    item->text.assign(text, 0, kItemTextRoom);
    item->toolTip = toolTip;
    item->imageItem = group->grid;
    // Without its control the item would only take room in the layout.
    if (auto* viewGroup = dynamic_cast<LExplorerBarViewGroup*>(group); viewGroup && viewGroup->topic) {
        LExplorerBarLink* link = MakeItemView(this, *item, toolTip.c_str());
        LExplorerBarLink** end = &viewGroup->topic->items.head;
        while (*end)
            end = &(*end)->next;
        *end = link;
    }
    UpdateLayout();
    return item;
}

void LExplorerBar::SetTopicHidden(int topic, bool hidden)
{
    LExplorerBarGroup* group = TopicAt(*this, topic);
    if (!group || group->visible == !hidden)
        return;
    group->visible = !hidden;
    UpdateLayout();
}

bool LExplorerBar::IsTopicVisible(int topic) const
{
    const LExplorerBarGroup* group = TopicAt(*this, topic);
    return group && group->visible;
}

void LExplorerBar::SetItemText(int32_t command, const char* text)
{
    LExplorerBarItem* item = FindItem(command);
    if (!item)
        return;
    const char* t = text ? text : "";
    item->text.assign(t, std::min(std::strlen(t), kItemTextRoom));
    // The painted link has a text of its own, so changing the item alone would leave the old words
    // on screen.
    if (LExplorerBarLink* link = ItemView(*this, item)) {
        link->text = item->text;
        link->Redraw();
    }
    UpdateLayout();
}

void LExplorerBar::ResumeLayout()
{
    // Cleared before the layout call, which would otherwise just note itself as pending again.
    // Suspending does not nest: one resume ends it however often SuspendLayout was called.
    layoutSuspended = false;
    if (layoutPending) {
        layoutPending = false;
        UpdateLayout();
    }
}
