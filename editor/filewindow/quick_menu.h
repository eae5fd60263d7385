#pragma once

// The floating quick menus of the main waveform view: the box of edit
// commands that opens beside the pointer when a selection is finished (its
// "More" entry opens a submenu), and the recording menu. Entries only carry
// command ids; a click sends event 847 with the id to the main window.

#include "toolkit/window/paint/paint_types.h"

#include <cstdint>
#include <memory>

class KRWaveformView;
class LPaintContext;

constexpr int32_t kQuickMenuEvent = 847;
constexpr size_t kQuickMenuTextSize = 260;

struct QuickMenuItem
{
    std::unique_ptr<QuickMenuItem> next;
    LRectangle rect;
    uint32_t kind = 0; // the command a click sends; 0 is "More"
    char text[kQuickMenuTextSize] = {};
    char rightText[kQuickMenuTextSize] = {};
    uint8_t visible = 0;

    // Null texts give empty strings; longer ones are cut at 259 bytes.
    void Init(uint32_t kind, const char* text, const char* rightText);
};

struct QuickMenuList
{
    std::unique_ptr<QuickMenuItem> first;
    void Clear();
    int32_t Count() const;
    void Append(uint32_t kind, const char* text, const char* rightText);
    QuickMenuItem* At(int32_t index) const;
};

struct QuickMenu
{
    int64_t cursor = 0, selectionEnd = 0;
    uint8_t rightSide = 0;
    int32_t fallbackWidth = 0;
    int32_t firstWidth = 0;
    uint32_t itemHeight = 0;
    int32_t secondWidth = 0;
    LGuiFont font;
    LRectangle box, submenu;
    int32_t mouseX = 0, mouseY = 0;
    QuickMenuList items, subitems;
    int32_t itemFirst = 0, itemSecond = 0, subFirst = 0, subSecond = 0;
    uint8_t submenuOpen = 0;
    uint8_t remeasureItems = 0, remeasureSubitems = 0;
    bool open = false;

    void AddItem(uint32_t kind, const char* text, const char* rightText)
    {
        items.Append(kind, text, rightText);
    }
    void AddSubmenuItem(uint32_t kind, const char* text, const char* rightText)
    {
        subitems.Append(kind, text, rightText);
    }
    // Widest text and right-hand text of the list (kind 5026 left out); each
    // is kept only where it exceeds the menu's own column width, else 0.
    void Measure(const QuickMenuList& list, int32_t* first, int32_t* second) const;
    // Places the box beside a pointer at (x, y) and the submenu beside its
    // "More" row, inside the view.
    void PlaceAt(KRWaveformView& view, int32_t x, int32_t y);
    void Invalidate(KRWaveformView& view) const;
    // A press in the box: its entries when the box fits the view.
    void OnClick(KRWaveformView& view, int32_t x, int32_t y) const;
    // Event 847 for every entry holding (x + 10, y); "More" keeps the menu open.
    // Answers how many entries were hit.
    static int32_t ClickItems(KRWaveformView& view, const QuickMenuList& list, int32_t x, int32_t y);
    // The box with its entries (when it fits the view), then the open submenu.
    void DrawFrame(LPaintContext& context, KRWaveformView& view);
    void DrawItems(LPaintContext& context, KRWaveformView& view);
};

// The 41-entry effect table the box's "most used effect" is chosen from.
struct QuickMenuEffect
{
    uint32_t command;
    const char* key;
    const char* text;
};
extern const QuickMenuEffect kQuickMenuEffects[41];
// The entry with the highest "UsageStats" counter (the first on ties); null
// when every counter is 0 or less.
const QuickMenuEffect* MostUsedEffect();

// A command as the menus show it: id, name and shortcut text.
struct QuickMenuCommand
{
    int32_t id = 0;
    char name[kQuickMenuTextSize] = {};
    char shortcut[kQuickMenuTextSize] = {};
};
// Where the names of the recent effects ("ContextMenu"/"RecentEffect0" and
// "RecentEffect1") and the three user-chosen selection commands come from;
// the main window installs its command table here. Without one the recent
// effects are named from the effect table and there are no chosen commands.
class QuickMenuCommandSource
{
public:
    virtual ~QuickMenuCommandSource() = default;
    // False when the id is unknown.
    virtual bool Describe(int32_t id, QuickMenuCommand* out) = 0;
    virtual void SelectionCommands(QuickMenuCommand out[3]) = 0;
};
void SetQuickMenuCommandSource(QuickMenuCommandSource* source);
// Recent effect 0 or 1 (id 0 when none).
QuickMenuCommand RecentEffect(int index);

// The box and the submenu of the selection menu, and the recording menu.
void BuildSelectionToolbar(QuickMenu* menu, bool effectChainVariant);
void BuildSelectionMenu(QuickMenu* menu, bool regionHovered);
void BuildRecordingMenu(QuickMenu* menu);
// "Recorder"/"Mode": 0 "Voice Activated", 1 "Overdub", 2 "Punch and Roll", else "Record".
const char* RecorderModeName(int32_t mode);
