/*
 * Gathers everything the feature search can find into one flat list, each entry with the path that
 * tells the user where it sits. BuildFeatureSearchIndex runs the sources in a fixed order: tool
 * bar, menus, voice presets, three built-in effects, command table. Keywords come last and go to
 * the first entry with their command, so a tool-bar button gets them ahead of a menu item of the
 * same command. Entries are appended without a check for duplicates.
 */
#include "app/mainwindow/furniture/feature_search_index.h"

#include "editor/furniture/menus/main_menu_table.h"
#include "editor/furniture/toolbar/tabbed_tool_bar_model.h"

#include <cstdlib>
#include <cstring>

namespace {

constexpr size_t kTextLimit = 259;
constexpr size_t kSubmenuDepth = 255;

struct KeywordRow
{
    int32_t command;
    const char* keyword;
};

constexpr KeywordRow kKeywords[] = {
    {3029, "audio hose"},        {4061, "remove echo"},       {8001, "insert track marker"},
    {2045, "combine MP3 files"}, {0x70726566, "audio setup"}, // 'pref'
};

std::string Cut(std::string text)
{
    if (text.size() > kTextLimit)
        text.resize(kTextLimit);
    return text;
}

void AddToolBar(const LTabbedToolBarModel& bar, std::vector<AppSearchItem>* items)
{
    for (const LTabbedToolBarTab& tab : bar.tabs) {
        const std::string path = Cut("Toolbar - " + tab.name);
        for (const LTabbedToolBarButton& button : tab.buttons) {
            // Separators and the spacer carry no command.
            if (button.hidden || button.command == 0 || (button.flags & (kToolBarSeparator | kToolBarSpacer)))
                continue;
            items->emplace_back(button.command, button.label, button.toolTip, path.c_str(), -1);
        }
    }
}

// The table is flat: command -1 with a title opens a submenu, -1 without one closes it, and 0 is
// passed over. `titles` holds the submenus open at the current row, so a command below "&File"
// gets the path "Menu - File".
void AddMenus(const LMenuDescription& menu, std::vector<AppSearchItem>* items)
{
    std::vector<std::string> titles;
    for (const LMenuTableEntry& entry : menu) {
        if (entry.command == 0)
            continue;
        if (entry.command == -1) {
            if (entry.title && entry.title[0]) {
                // Deeper titles than the stack holds are dropped.
                if (titles.size() < kSubmenuDepth)
                    titles.push_back(CleanMenuText(entry.title));
            } else if (!titles.empty()) {
                titles.pop_back();
            }
            continue;
        }
        std::string path = "Menu";
        for (const std::string& title : titles)
            path += " - " + title;
        // A negative command other than -1 is stored as its positive value, -3029 as 3029, so that
        // the keyword rows can match it.
        const int32_t command = entry.command < 0 ? -entry.command : entry.command;
        items->emplace_back(command, CleanMenuText(entry.title).c_str(), "", Cut(path).c_str(), -1);
    }
}

void AddVoicePresets(const VoicePresetLists& presets, std::vector<AppSearchItem>* items)
{
    for (int group = 0; group < kVoicePresetGroupCount; ++group) {
        const std::string path =
            Cut("Menu - Effects - Basic Effects - " + CleanMenuText(VoicePresetGroupName(group)));
        for (const KREffectsToPresetKeyMap& preset : presets.groups[group])
            items->emplace_back(preset.id, preset.displayName, preset.displayName, path.c_str(), -1);
    }
}

// These depend on no source and are in the index even when all sources are missing.
void AddBasicEffects(std::vector<AppSearchItem>* items)
{
    const char* path = "Menu - Effects - Basic Effects";
    items->emplace_back(4433, "Autotune-like Robot Effect", "Autotune-like Robot Effect", path, 4053);
    items->emplace_back(4057, "Channel Swap", "Swap the left and right audio channels", path, 4053);
    items->emplace_back(4058, "L/R Channel Phase Inversion", "L/R Channel Phase Inversion", path, 4053);
}

void AddCommandTable(const std::vector<KRContextMenuItem>& table, std::vector<AppSearchItem>* items)
{
    for (const KRContextMenuItem& row : table) {
        const char* path = nullptr;
        int32_t parent = -1;
        // Both bits of a mask must be set, and the first match wins: ids 4435 and 4436 come before
        // the 0x20 test, and 0x0D counts as 0x05. A row with 0x25 goes under Voice with parent -1,
        // one with 0x05 alone gets parent 4054. Rows matching neither 0x05 nor 0x09 keep a null
        // path and are left out.
        if ((row.flags & 0x05) == 0x05) {
            if (row.id == 4435 || row.id == 4436)
                path = "Menu - Effects - Popular Effects - Professional Broadcast Profile";
            else if ((row.flags & 0x25) == 0x25)
                path = "Menu - Effects - Popular Effects - Voice";
            else
                path = "Menu - Effects - Popular Effects", parent = 4054;
        } else if ((row.flags & 0x09) == 0x09) {
            if ((row.flags & 0x49) == 0x49)
                path = "Menu - Effects - Professional Effects - Noise Reduction";
            else
                path = "Menu - Effects - Professional Effects", parent = 4055;
        }
        if (path)
            items->emplace_back(row.id, row.name, row.description, path, parent);
    }
}

} // namespace

// "Cut && &Paste" becomes "Cut & Paste". A null text gives an empty string, and a lone "&" at the
// end is dropped, since p[1] is then the terminator.
std::string CleanMenuText(const char* text)
{
    std::string out;
    for (const char* p = text ? text : ""; *p; ++p) {
        if (*p != '&') {
            out += *p;
        } else if (p[1] == '&') {
            out += '&';
            ++p;
        }
    }
    return Cut(std::move(out));
}

void BuildFeatureSearchIndex(const FeatureIndexSources& sources, std::vector<AppSearchItem>* items)
{
    if (sources.toolBar)
        AddToolBar(*sources.toolBar, items);
    if (sources.menu)
        AddMenus(*sources.menu, items);
    if (sources.presets)
        AddVoicePresets(*sources.presets, items);
    AddBasicEffects(items);
    if (sources.commandTable)
        AddCommandTable(*sources.commandTable, items);
    // The break leaves later entries of the command without the keyword; a keyword whose command
    // has no entry is dropped.
    for (const KeywordRow& row : kKeywords) {
        for (AppSearchItem& item : *items) {
            if (item.command == row.command) {
                item.keywords.push_back(row.keyword);
                break;
            }
        }
    }
}
