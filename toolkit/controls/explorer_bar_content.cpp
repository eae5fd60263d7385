// The side bar's content from its topic and item tables, and the look-ups
// that hide and retitle items afterwards.

#include "toolkit/controls/explorer_bar.h"

#include "core/settings/settings_store.h"
#include "core/text/formatter.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

// View ids of the topic headers and the items, in table order.
constexpr int32_t kFirstTopicViewId = 90;
constexpr int32_t kFirstItemViewId = 200;
constexpr size_t kItemTextRoom = 259;

} // namespace

void LExplorerBar::Initialize(LWindow* ownerWindow, const ExplorerBarTopicDef* topics,
                              const ExplorerBarItemDef* items)
{
    owner = ownerWindow;
    std::vector<LExplorerBarGroup*> byIndex;
    for (int i = 0; topics && topics[i].title; ++i) {
        LExplorerBarGroup* group = AddGroup(kFirstTopicViewId + i, nullptr);
        group->title = topics[i].title;
        group->grid = topics[i].itemStyle == 1;
        char section[64], name[32], value[kSettingTextSize];
        FormatToBuffer(section, sizeof section, "ExplorerBar%d", panelId);
        FormatToBuffer(name, sizeof name, "Topic%d", i);
        ReadSettingString(kSettingsCurrentUser, section, name, "", value);
        group->collapsed = value[0] && value[0] != '0';
        byIndex.push_back(group);
    }
    for (int n = 0; items && items[n].name; ++n) {
        const ExplorerBarItemDef& row = items[n];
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
    }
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
    if (!item || item->visible == !hidden)
        return;
    item->visible = !hidden;
    UpdateLayout();
}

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
    UpdateLayout();
}

void LExplorerBar::ResumeLayout()
{
    layoutSuspended = false;
    if (layoutPending) {
        layoutPending = false;
        UpdateLayout();
    }
}
