/*
 * Implements two settings pages: a column of playback check boxes, and an editable list of VST
 * search folders. The playback page is driven by one table that building, loading and saving all
 * walk. The folder page loads numbered settings sections into list rows and on OK writes the rows
 * back as sections numbered from 1. Its listChanged flag gathers edits and differences found while
 * saving, and decides whether the plug-ins are searched again. Both pages need their controls
 * built before Create runs.
 */
#include "editor/furniture/options/playback_pages.h"

#include "core/settings/maker_hosts.h"
#include "core/settings/settings_sections.h"
#include "core/settings/settings_store.h"
#include "core/text/string_long.h"
#include "effects/plugins/host/vst_search.h"
#include "platform/graphics/font.h"
#include "toolkit/controls/hyper_link.h"
#include "toolkit/controls/list_view.h"
#include "toolkit/window/base/controls.h"
#include "toolkit/window/base/geometry.h"
#include "toolkit/window/dialogs/file_panels.h"

#include <algorithm>
#include <cstdio>
#include <string>

namespace {

// Ties a check box to the setting it edits, so a new option needs only a new table row.
struct PlaybackBox
{
    int32_t id;
    const char* text;
    const char* key;
};

// Table order is screen order. The ids must be unique within the page, because states are read and
// set by id.
constexpr PlaybackBox kPlaybackBoxes[] = {
    {36600, "Play file automatically when opened", "PlayWhenOpen"},
    {36601, "Automatically playback after any edit or effect", "AutoPlaybackAfterEffects"},
    {36602, "Play file automatically after go to bookmark", "PlayBookMark"},
    {36603, "Play file automatically after selecting a region", "PlayRegion"},
    {36604, "Lower volume by 8db with rewind or fast-forward", "ReduceVolWhenRewind"},
};

// The entry with a null title ends the table. RowPath depends on "Path" staying column 1.
const LVColDynamicGlobal kVstColumns[] = {
    {"Include", 6, 0, false},
    {"Path", 50, 0, true},
    {nullptr, 0, 0, false},
};

// Off when the value is missing or exactly "0". Any other text is on, including "00".
bool IsOn(const char* section, const char* key)
{
    char value[kSettingTextSize];
    ReadSettingString(kSettingsCurrentUser, section, key, "", value);
    return value[0] != 0 && !(value[0] == '0' && value[1] == 0);
}

// "VST Search Paths/<n>/"
std::string Subsection(int n)
{
    // The trailing slash lets a key be appended directly, as OnOK does with "Path"; folder 2 gives
    // the base name followed by "/2/".
    return std::string(kVSTSearchPathsSection) + "/" + std::to_string(n) + "/";
}

// The section without its trailing '/', as the section helpers take it.
std::string SectionName(int n)
{
    return std::string(kVSTSearchPathsSection) + "/" + std::to_string(n);
}

// Folder paths go through the long string type because they may not fit the fixed buffer used for
// short settings.
std::string ReadLong(const std::string& section, const char* key)
{
    LStringLongTemplate<char> value;
    ReadSettingLongString(kSettingsCurrentUser, section.c_str(), key, "", &value);
    return value.IsEmpty() ? std::string() : std::string(value.Data(), value.Length());
}

std::string RowPath(platform::View* v, int32_t row)
{
    LStringLongTemplate<char> text;
    LListView::GetItemLongText(v, kVstListId, row, 1, &text);
    return text.IsEmpty() ? std::string() : std::string(text.Data(), text.Length());
}

} // namespace

// ---- Playback

KRPlaybackOptionsPage::KRPlaybackOptionsPage() : KROptionsPage(kOptionsPlaybackPage) {}

void KRPlaybackOptionsPage::BuildControls(int x, int y)
{
    // Rows are 26 apart: the first box is at y + 14 and the fifth at y + 14 + 104 = y + 118,
    // ending at y + 139.
    int k = 0;
    for (const PlaybackBox& b : kPlaybackBoxes)
        LButton::CreateCheckBox(this, b.id, b.text, x + 18, y + 14 + 26 * k++, 552, 21);
}

void KRPlaybackOptionsPage::Create()
{
    if (!view)
        return;
    for (const PlaybackBox& b : kPlaybackBoxes)
        LButton::SetState(view.get(), b.id, IsOn("Settings", b.key) ? 1 : 0);
}

bool KRPlaybackOptionsPage::OnOK()
{
    // Without a view there are no boxes to read, and returning true lets the other pages save.
    if (!view)
        return true;
    for (const PlaybackBox& b : kPlaybackBoxes)
        WriteSettingString(kSettingsCurrentUser, "Settings", b.key,
                           LButton::GetState(view.get(), b.id) == 1 ? "1" : "0");
    return true;
}

// ---- VSTs

KRVstPathsPage::KRVstPathsPage() : KROptionsPage(kOptionsVstPage) {}

void KRVstPathsPage::BuildControls(int x, int y)
{
    LTextStatic::CreateAt(this, kVstTitleId, "VST Paths", {}, x + 18, y + 14, 552, 21);
    LListFlags flags;
    LListView::CreateAt(this, kVstListId, flags, kVstColumns, nullptr, x + 18, y + 40, 552, 425);
    LButton::CreatePushButtonAt(this, kVstAddId, "Add Path...", x + 18, y + 475, 180, 21);
    LButton::CreatePushButtonAt(this, kVstDeleteId, "Delete Path", x + 204, y + 475, 180, 21);
    LButton::CreatePushButtonAt(this, kVstRefreshId, "Refresh", x + 390, y + 475, 180, 21);
    const char* text = "Recommended Free VST Plugins for Klangor";
    const int height = int(1.23 * platform::SystemFontSize() + 0.5);
    // Right-aligned in its box, as wide as its text.
    int width = LControl::MeasureLabelTextWidth(text);
    // The measured width is divided by the backing scale to get points; with no view yet the scale
    // is taken as 1. At scale 2, a measured 480 gives 480 * 1.15 / 2 = 276, plus 8 is 284, so the
    // link starts at x + 286 and ends at x + 570.
    const double s = view ? GetBackingScaleFactor(view.get()) : 1.0;
    // The link font runs a little wider than the label font it is measured in.
    width = s > 0 ? int(width * 1.15 / s + 0.5) + 8 : width;
    // A text wider than its box grows to the left rather than wrapping.
    if (width <= 0)
        width = 276;
    // 552 is the width of the list above. At that limit the link starts at x + 18, level with the
    // list.
    width = std::min(width, 552);
    LHyperLink::CreateAt(this, kVstLinkId, text, nullptr, 0, x + 294 + 276 - width, y + 507, width, height);
}

void KRVstPathsPage::Create()
{
    platform::View* v = view.get();
    if (!v)
        return;
    // Loading is not an edit, so the flag starts clear each time the page is created.
    listChanged = false;
    LListView::SetHasCheckboxColumn(v, kVstListId);
    const int32_t count = ReadSettingInt("Settings", "NumVSTSearchPaths", 0);
    for (int n = 1; n <= count; ++n) {
        // The stored count is only an upper limit for the search. A number without a section is
        // skipped and adds no row.
        if (!SettingsSectionExists(SectionName(n).c_str()))
            continue;
        const std::string section = Subsection(n);
        const std::string path = ReadLong(section, "Path");
        const int32_t row = LListView::AddRow(this, kVstListId, "", path.c_str(), nullptr);
        if (row < 0)
            continue;
        char enable[kSettingTextSize];
        ReadSettingString(kSettingsCurrentUser, section.c_str(), "Enable", "", enable);
        // A folder without an "Enable" value is shown ticked. OnOK reads the missing value as off
        // through IsOn, so the first OK counts this as a change and writes the value out.
        LListView::SetRowChecked(v, kVstListId, row, !(enable[0] == '0' && enable[1] == 0));
    }
    char host[260];
    GetMakerHost(MakerHost::kWebSite, host);
    const std::string url = std::string("https://") + host + "/klangor/free-vst-plugins.html";
    LHyperLink::SetURL(v, kVstLinkId, url.c_str());
    UpdateControls();
}

// Deleting needs at least one row, so this has to run after the list is filled and after each
// command that may change it.
void KRVstPathsPage::UpdateControls()
{
    if (view)
        LControl::Enable(this, kVstDeleteId, LListView::GetRowCount(view.get(), kVstListId) > 0);
}

// Returns true only if a row was added. An empty name, a duplicate and a failed insert all leave
// the list and listChanged alone.
bool KRVstPathsPage::AddFolder(const std::string& folder)
{
    platform::View* v = view.get();
    if (!v || folder.empty())
        return false;
    const int32_t rows = LListView::GetRowCount(v, kVstListId);
    // Paths are compared character by character, so a folder that differs in case or by a trailing
    // slash counts as a new one.
    for (int32_t row = 0; row < rows; ++row)
        if (RowPath(v, row) == folder) {
            const std::string message = "The folder: \"" + folder + "\" is already in the list.";
            ShowBubbleAt(kVstListId, message.c_str());
            return false;
        }
    const int32_t row = LListView::AddRow(this, kVstListId, "", folder.c_str(), nullptr);
    if (row < 0)
        return false;
    LListView::SetRowChecked(v, kVstListId, row, true);
    listChanged = true;
    return true;
}

void KRVstPathsPage::DeleteSelectedRows()
{
    platform::View* v = view.get();
    if (!v)
        return;
    // Deleting a row moves the later ones up, so the first selected row is asked for afresh each
    // time. The break on a negative row ends the loop if the count and the selection disagree.
    while (LListView::GetSelectedCount(v, kVstListId) > 0) {
        const int32_t row = LListView::GetFirstSelectedRow(v, kVstListId);
        if (row < 0)
            break;
        LListView::DeleteRow(v, kVstListId, row);
    }
    listChanged = true;
}

// Drops the stored plug-in list and sets a flag in the settings. The Refresh button does this at
// once, without waiting for OK.
void KRVstPathsPage::ForceRescan()
{
    DeleteSettingsSection(kSettingsCurrentUser, "VST Plugins");
    WriteSettingString(kSettingsCurrentUser, "Settings", "bVSTPathChanged", "1");
}

void KRVstPathsPage::OnCommand(int command, int extraDetail)
{
    switch (command) {
    case kVstAddId: {
        std::string folder;
        // A cancelled dialog adds nothing. A duplicate is reported by AddFolder itself, so its
        // result is not needed here.
        if (ShowChooseFolderDialog(view.get(), &folder, "Locate folder:"))
            AddFolder(folder);
        break;
    }
    case kVstDeleteId:
        DeleteSelectedRows();
        break;
    case kVstRefreshId:
        ForceRescan();
        break;
    default:
        KROptionsPage::OnCommand(command, extraDetail);
        return;
    }
    UpdateControls();
}

// Rewrites the sections from the rows, removes those left over, and only then decides on the
// rescan, since the comparison in the first step can still set listChanged.
bool KRVstPathsPage::OnOK()
{
    platform::View* v = view.get();
    if (!v)
        return true;
    const int32_t rows = LListView::GetRowCount(v, kVstListId);
    // 1.
    for (int32_t i = 0; i < rows; ++i) {
        // Sections count from 1 and rows from 0, so the first row goes to section 1, where Create
        // begins to read.
        const int n = i + 1;
        const std::string path = RowPath(v, i);
        const bool ticked = LListView::IsRowChecked(v, kVstListId, i);
        const std::string section = Subsection(n);
        // The comparison must come before the writes below, which would make the stored values
        // equal to the row. It catches ticks changed in the list, which do not set listChanged
        // elsewhere in this class.
        if (SettingsSectionExists(SectionName(n).c_str())) {
            if (ReadLong(section, "Path") != path || IsOn(section.c_str(), "Enable") != ticked)
                listChanged = true;
        } else {
            listChanged = true;
        }
        CreateSettingParents(kSettingsCurrentUser, (section + "Path").c_str());
        WriteSettingString(kSettingsCurrentUser, section.c_str(), "Path", path.c_str());
        WriteSettingString(kSettingsCurrentUser, section.c_str(), "Enable", ticked ? "1" : "0");
    }
    // 2.
    WriteSettingInt("Settings", "NumVSTSearchPaths", rows + 1);
    // 3.
    for (int k = rows + 1; SettingsSectionExists(SectionName(k).c_str()); ++k)
        DeleteSettingsSection(kSettingsCurrentUser, SectionName(k).c_str());
    // 4.
    if (listChanged)
        ForceRescan();
    return true;
}
