#pragma once

// The main window's side bar: its two topic orders, the process-wide item
// table (tutorials, quick start guides and common commands) and the rules
// that hide and retitle items by install theme and variant flags.

#include "toolkit/controls/explorer_bar.h"

#include <cstdint>
#include <functional>

inline constexpr int kSideBarItemRows = 80; // 79 items and the closing row
// The bar's control id, also the number of its settings section "ExplorerBar11001".
inline constexpr int32_t kSideBarControlId = 11001;

// The experienced order (true) or the new-user order; ends in a null title.
const ExplorerBarTopicDef* SideBarTopics(bool experienced);

// Fills the item table for one order; "Join audio files" 12113 reads
// "Merge audio files" when merge is set.
void FillSideBarItems(bool experienced, bool merge, ExplorerBarItemDef out[kSideBarItemRows]);

// The table of this process, filled on first use from the run count and the
// install theme and never changed afterwards.
const ExplorerBarItemDef* SideBarItems();

// What the rules ask: the install theme, the variant flags, the one-click
// master pair, and the tool bar's tab order that runs between the rules.
struct SideBarConditions
{
    int32_t theme = 0;
    std::function<bool(const char* code)> flag;
    std::function<bool()> oneClickMaster;
    std::function<void()> toolBarTabOrder;
};

// The conditions of this process (cached theme and flags).
SideBarConditions ProcessSideBarConditions(std::function<void()> toolBarTabOrder);

// The 26 adaptation rules, in order, under a suspended layout; the bar is
// laid out once afterwards when any rule changed it.
void ApplySideBarRules(LExplorerBar& bar, const SideBarConditions& conditions);

// The whole build: topic order, item table, Initialize, then the rules.
void BuildSideBar(LExplorerBar& bar, LWindow* owner, bool experienced, const ExplorerBarItemDef* items,
                  const SideBarConditions& conditions);
