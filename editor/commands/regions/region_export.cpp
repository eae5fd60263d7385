/*
 * Exports regions in two steps that meet in the settings store: the dialog writes the chosen
 * folder and format index there, and the export loop reads both back once the dialog has ended
 * with "Export". The loop sees the region list only through KRRegionListRows, so it works on row
 * numbers and selection state rather than on the window. For each selected row it checks the
 * folder, builds a file name, fetches the region's audio through the host and has the host save
 * it. RegionDlgRows at the end adapts the real list window to that interface.
 */
#include "editor/commands/regions/region_export.h"

#include "core/files/folders.h"
#include "core/settings/settings_store.h"
#include "core/text/formatter.h"
#include "core/text/paths.h"
#include "core/text/string_long.h"
#include "editor/commands/regions/region_commands.h"
#include "editor/commands/regions/region_list_dialog.h"
#include "toolkit/controls/list_view.h"
#include "toolkit/controls/pull_down_list.h"
#include "toolkit/controls/text_input.h"
#include "toolkit/window/base/command_routing.h"
#include "toolkit/window/base/controls.h"
#include "toolkit/window/dialogs/dialog.h"
#include "toolkit/window/dialogs/file_panels.h"
#include "toolkit/window/dialogs/message_box.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace {

// The position in this table is what "ExportRegionFormat" stores, so reordering entries would
// change the meaning of an already stored choice. A new extension belongs at the end, together
// with a higher kRegionExportFormatCount; a count larger than the list would leave null entries
// that strcmp and the pull-down would then receive.
constexpr const char* kFormats[kRegionExportFormatCount] = {
    ".flac", ".wav", ".mov",  ".aifc", ".caf", ".aac", ".m4a",  ".m4r", ".mp3",
    ".amr",  ".ogg", ".opus", ".mpc",  ".spx", ".wma", ".aiff", ".aif", ".au",
    ".gsm",  ".raw", ".rss",  ".vox",  ".dct", ".txt", ".srt"};

constexpr const char* kInvalidFolderText = "The export folder is invalid. Please select a valid folder.";
constexpr const char* kProductName = "Klangor Audio Editor";

std::string ExportFolderSetting()
{
    LStringLongTemplate<char> text;
    ReadSettingLongString(kSettingsCurrentUser, "Settings", "ExportRegionFolder", "", &text);
    // Text() can be null, and a std::string must not be built from a null pointer.
    return text.Text() ? text.Text() : "";
}

// Adds a slash only where one is needed: "/tmp" and "/tmp/" with "Intro.wav" both give
// "/tmp/Intro.wav". An empty folder gives the bare name.
std::string JoinFolderAndName(const std::string& folder, const std::string& name)
{
    if (folder.empty() || folder.back() == '/')
        return folder + name;
    return folder + "/" + name;
}

bool IsGsm(int index)
{
    return strcmp(RegionExportExtension(index), ".gsm") == 0;
}

} // namespace

const char* RegionExportExtension(int index)
{
    return index >= 0 && index < kRegionExportFormatCount ? kFormats[index] : kFormats[0];
}

int StoredRegionExportFormat()
{
    return ReadSettingInt("Settings", "ExportRegionFormat", 0);
}

// ---- the dialog ----

void ExportRegionsDialog::BuildLayout(LWindow* window, int x, int y, bool)
{
    // The right-hand controls share one edge at x + 422 (302 + 120, 382 + 40, 322 + 100), which
    // leaves the same 18 point margin as on the left within the width of 440. A change of width
    // here has to go with the size given in RunExportRegionsDialog.
    if (!window)
        return;
    ApplyDarkTheme(window);
    const LTextStaticStyle style;
    LTextStatic::CreateAt(window, kExportFolderLabelId, "Export Folder:", style, x + 18, y + 14, 192, 21);
    LTextInput::CreateAt(window, kExportFolderId, 0, x + 216, y + 14, 160);
    LButton::CreatePushButtonAt(window, kExportBrowseId, "...", x + 382, y + 14, 40, 21);
    LTextStatic::CreateAt(window, kExportFormatLabelId, "Export Format:", style, x + 18, y + 46, 192, 21);
    LPullDownList::CreateAt(window, kExportFormatListId, x + 216, y + 46, 80);
    LButton::CreatePushButtonAt(window, kExportFormatSettingsId, "Format Settings", x + 302, y + 46, 120, 21);
    LSeparator::CreateAt(window, kDialogSeparatorId, x + 18, y + 78, 404);
    LButton::CreatePushButtonAt(window, kCmdHelp, "", x + 18, y + 94, 21, 21);
    LButton::CreatePushButtonAt(window, kCmdOK, "Export", x + 322, y + 94, 100, 21);
    LButton::CreatePushButtonAt(window, kCmdCancel, "Cancel", x + 208, y + 94, 100, 21);
    if (!window->view)
        return;
    LButton::SetDefaultKey(window->view.get(), kCmdOK);
    LButton::SetCancelKey(window->view.get());
}

void ExportRegionsDialog::Create()
{
    LTextField::SetText(this, kExportFolderId, ExportFolderSetting().c_str());
    // Items are added in table order, so the index selected in the pull-down is directly an index
    // into kFormats.
    for (const char* format : kFormats)
        LPullDownList::AddItem(view.get(), kExportFormatListId, format);
    const int stored = StoredRegionExportFormat();
    // The stored 25 (the list's end) and anything else outside it show ".flac".
    LPullDownList::SetSelectedIndex(view.get(), kExportFormatListId,
                                    stored >= 0 && stored < kRegionExportFormatCount ? stored : 0);
    // The change command is hooked up only after the stored format has been selected, so the
    // button's first state is set here by hand.
    UpdateFormatSettingsButton();
    LPullDownList::SetSelectionChangeCommand(view.get(), kExportFormatListId, kExportFormatChanged);
}

// Only ".gsm" turns the "Format Settings" button off. An index outside the table counts as ".flac"
// and leaves it on.
void ExportRegionsDialog::UpdateFormatSettingsButton()
{
    const int index = LPullDownList::GetSelectedIndex(view.get(), kExportFormatListId);
    LControl::Enable(this, kExportFormatSettingsId, !IsGsm(index));
}

void ExportRegionsDialog::OnCommand(int command, int extra)
{
    switch (command) {
    case kExportBrowseId: {
        // The typed folder goes into the panel and the chosen one comes back in the same string;
        // the field is written only when the panel was confirmed.
        std::string folder;
        LTextField::GetTextLong(this, kExportFolderId, &folder);
        if (ShowChooseFolderDialog(view.get(), &folder, "Locate Output Folder"))
            LTextField::SetText(this, kExportFolderId, folder.c_str());
        return;
    }
    case kExportFormatSettingsId: {
        const int index = LPullDownList::GetSelectedIndex(view.get(), kExportFormatListId);
        if (formatSettings)
            formatSettings(RegionExportExtension(index));
        return;
    }
    case kExportFormatChanged:
        UpdateFormatSettingsButton();
        return;
    default:
        LWindow::OnCommand(command, extra);
    }
}

bool ExportRegionsDialog::OnOK()
{
    std::string folder;
    LTextField::GetTextLong(this, kExportFolderId, &folder);
    // Stored even when empty: the next run shows what was typed.
    WriteSettingString(kSettingsCurrentUser, "Settings", "ExportRegionFolder", folder.c_str());
    // Only an empty folder is refused here. One that does not exist passes, because the export
    // loop offers to create it later.
    if (folder.empty()) {
        lastMessage = kInvalidFolderText;
        ShowErrorBox(view.get(), kInvalidFolderText, kProductName);
        return false;
    }
    char index[32];
    FormatToBuffer(index, sizeof index, "%d",
                   LPullDownList::GetSelectedIndex(view.get(), kExportFormatListId));
    // The format is stored only once the folder has been accepted, unlike the folder itself, so a
    // refused "Export" leaves the earlier format in the settings.
    WriteSettingString(kSettingsCurrentUser, "Settings", "ExportRegionFormat", index);
    return true;
}

void ExportRegionsDialog::ShowHelp()
{
    OpenHelpTopic("bookmarks");
}

bool RunExportRegionsDialog(platform::View* owner, std::function<void(const char* extension)> formatSettings)
{
    ExportRegionsDialog dialog;
    dialog.formatSettings = std::move(formatSettings);
    LDialogGenData record;
    SetDialogGenData(&record, 440, 131, "Export Region(s)", false, ExportRegionsDialog::BuildLayout);
    return dialog.RunDialog(owner, record);
}

// ---- the export ----

int ExportRegionsToFolder(KRBookmarkRegionHost& host, KRRegionListRows& rows, bool all)
{
    // With nothing selected there is no point in showing the dialog. When all is set the test is
    // skipped, as the rows get selected further down.
    if (!all) {
        bool any = false;
        for (size_t i = 0; i < rows.RowCount() && !any; ++i)
            any = rows.IsRowSelected(i);
        if (!any)
            return 0;
    }
    platform::View* owner = rows.ListView();
    // The formats' settings are asked for a stereo 44100 Hz sound.
    auto settings = [&host, owner](const char* extension) {
        host.ShowSaveFormatSettings(owner, extension, 44100, 2);
    };
    if (!RunExportRegionsDialog(owner, settings))
        return 0;
    // The dialog object is already gone at this point; its answers arrive through the settings
    // that OnOK wrote.
    const std::string folder = ExportFolderSetting();
    // Selecting waits until the dialog is confirmed, so cancelling keeps the user's own selection.
    // After this the loop needs just one test, IsRowSelected, for both kinds of export.
    if (all)
        rows.SelectAllRows();
    const char* extension = RegionExportExtension(StoredRegionExportFormat());
    int written = 0;
    for (size_t i = 0; i < rows.RowCount(); ++i) {
        const RegionNode* region = rows.RowRegion(i);
        if (!region || !rows.IsRowSelected(i))
            continue;
        // Checked for each file rather than once up front: the question appears only when there is
        // a region to write, and it appears again if the folder vanishes between two files.
        if (!IsDirectory(folder.c_str())) {
            LMessageBox ask(owner, "The destination folder does not exist. Create it?", "Destination Folder");
            strcpy(ask.button1, "Create");
            strcpy(ask.button2, "No");
            if (ask.Show() != 1)
                return written;
            // Success of the call is not enough; the folder must also be found afterwards before
            // anything is written to it.
            if (!CreateDirectoryPath(folder.c_str()) || !IsDirectory(folder.c_str())) {
                std::string text = "Unable to create '" + folder + "'. Region export failed.";
                LMessageBox box(owner, text.c_str(), "Unable to create directory");
                box.Show();
                return written;
            }
        }
        const std::string name = SanitizeFileName(region->name.c_str());
        // An empty result would leave a file name made of the extension alone, so the user is
        // asked to rename the region instead.
        if (name.empty()) {
            std::string text = "The name of the region \"" + region->name +
                               "\" contains characters that are not valid for a file name. Please rename it "
                               "with a new name that contains text only and try again.";
            LMessageBox box(owner, text.c_str(), "Invalid File Name");
            box.Show();
            return written;
        }
        const std::string path = JoinFolderAndName(folder, name + extension);
        // This also catches equal names within one run: with two regions named "Intro" and the
        // format ".wav", the second finds the first one's "Intro.wav" and asks before replacing
        // it.
        if (FileExists(path.c_str())) {
            std::string text = "The region \"" + name + extension +
                               "\" already exists in the output folder. Do you want to replace it?";
            LMessageBox ask(owner, text.c_str(), kProductName);
            strcpy(ask.button1, "Replace");
            strcpy(ask.button2, "Cancel");
            if (ask.Show() != 1)
                return written;
        }
        LCutListAudio audio;
        // Fails when the file the region belongs to is not open in a window, which ends the run
        // like a declined question.
        if (!GetRegionAudio(host, *region, &audio))
            return written;
        if (host.SaveSoundToFile(audio, path.c_str()) != 0)
            return written;
        // Counted only after a successful save, so each early return reports the files really
        // written: a stop at the third region returns 2.
        ++written;
    }
    return written;
}

namespace {

// The region list window's rows: row i shows the list's node i.
class RegionDlgRows : public KRRegionListRows
{
public:
    explicit RegionDlgRows(RegionDlg& list) : list_(list) {}
    size_t RowCount() override
    {
        // A negative row count is raised to 0 first, since converting it to size_t would give a
        // huge number and a nearly endless loop.
        return list_.view ? size_t(std::max(0, LListView::GetRowCount(list_.view.get(), kRegionListId))) : 0;
    }
    const RegionNode* RowRegion(size_t row) override { return list_.NodeAtRow(int32_t(row)); }
    bool IsRowSelected(size_t row) override
    {
        // The selection is read afresh on each call, so the rows chosen by SelectAllRows are seen
        // at once. The binary search relies on SelectedRows returning its rows sorted.
        const std::vector<int32_t> rows = list_.SelectedRows();
        return std::binary_search(rows.begin(), rows.end(), int32_t(row));
    }
    void SelectAllRows() override
    {
        if (list_.view)
            LListView::SelectAll(list_.view.get(), kRegionListId);
    }
    platform::View* ListView() override { return list_.view.get(); }

private:
    // Held by reference: the window must outlive this adapter, which lives only for the one call
    // in ExportRegionListToFolder.
    RegionDlg& list_;
};

} // namespace

int ExportRegionListToFolder(KRBookmarkRegionHost& host, RegionDlg& list, bool all)
{
    RegionDlgRows rows(list);
    return ExportRegionsToFolder(host, rows, all);
}
