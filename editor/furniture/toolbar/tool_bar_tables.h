#pragma once

// The built-in tabs of the main window's tabbed tool bar: one descriptor
// per button, nine tabs ("Home" .. "Help"), the kind-to-flags map and the
// share menu.

#include <cstdint>

// One built-in button. The long label (name) and the short label drawn under
// the icon are the same text in every built-in row.
struct ToolBarItemDescriptor
{
    uint8_t kind;
    int32_t command;
    uint32_t image;
    const char* name;
    const char* label;
    const char* toolTip;
    int8_t priority;
};

struct ToolBarTabDescriptor
{
    uint32_t tabCommand;
    const char* name;
    const ToolBarItemDescriptor* descriptors;
    uint32_t count;
};

// Button flags (LTabbedToolBarButton::flags).
enum ToolBarButtonFlags : uint32_t
{
    kToolBarCommand = 1,
    kToolBarCheck = 2,
    kToolBarRadio = 4,
    kToolBarSplit = 8,
    kToolBarDropDown = 16,
    kToolBarSeparator = 32,
    kToolBarSpacer = 64,
};

uint32_t ToolBarKindToFlags(uint8_t kind);

// The nine tabs in table order, then an all-zero row.
constexpr int kToolBarTableTabCount = 9;
extern const ToolBarTabDescriptor kToolBarTabTable[kToolBarTableTabCount + 1];

// The share strip's menu: {command, text, image}; -1 with a text is the
// title, 0 a separator; the table ends with {-1, nullptr, 0}.
struct ToolBarShareMenuRow
{
    int32_t command;
    const char* text;
    int32_t image;
};
extern const ToolBarShareMenuRow kToolBarShareMenu[];

// The four share icons in creation order {command, image, tool tip}.
struct ToolBarShareItem
{
    int32_t command;
    int32_t image;
    const char* toolTip;
};
extern const ToolBarShareItem kToolBarShareItems[4];

// Four-character command codes of the rows.
constexpr int32_t kToolBarCmdCut = 0x63757420;  // 'cut '
constexpr int32_t kToolBarCmdPref = 0x70726566; // 'pref'
constexpr int32_t kToolBarCmdHelp = 0x61686C70; // 'ahlp'
