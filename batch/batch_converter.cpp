/*
 * Runs the batch conversion wizard, whose four pages work on one shared KRBatchStateData. The
 * files page gathers accepted paths into the state, the output page turns its controls into stored
 * settings and may drop files, and the processing page hands the state to BatchEngine and reports
 * the outcome. Command-line runs go through the same pages: autoAdvance, together with
 * runImmediately or quitWhenDone, lets them move on alone, and a page that cannot go on clears the
 * flags. The files page changes its list view and state->files together, while the output page
 * edits only the state and marks it with fileListChanged.
 */
#include "batch/batch_converter.h"

#include "audio/io/open/open_sound_file.h"
#include "batch/batch_engine.h"
#include "core/files/app_folders.h"
#include "core/settings/feature_flags.h"
#include "core/settings/settings_store.h"
#include "core/settings/unattended_run.h"
#include "core/text/paths.h"
#include "editor/files/open_dialog.h"
#include "editor/files/save_format_dialogs.h"
#include "platform/ui/application.h"
#include "toolkit/controls/list_view.h"
#include "toolkit/controls/pull_down_list.h"
#include "toolkit/controls/text_input.h"
#include "toolkit/window/base/command_routing.h"
#include "toolkit/window/base/controls.h"
#include "toolkit/window/base/geometry.h"
#include "toolkit/window/base/window.h"
#include "toolkit/window/dialogs/file_panels.h"
#include "toolkit/window/dialogs/message_box.h"
#include "toolkit/window/frames/main_window.h"
#include "toolkit/window/menus/menu.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fnmatch.h>
#include <strings.h>

// Keep the entries and kAudioFileExtensionCount in step: a count larger than the list would leave
// null pointers at the end, which InTable would pass to strcasecmp. Here the table is only
// searched for membership, so order and the repeated ".mpc" make no difference.
const char* const AudioFileExtensionTable[kAudioFileExtensionCount] = {
    ".wav", ".w64", ".rf64", ".mp3",  ".flac", ".mp1", ".mp2", ".mpga", ".aif",  ".aiff", ".aifc",
    ".au",  ".aup", ".gsm",  ".vox",  ".qcp",  ".raw", ".dct", ".amr",  ".dart", ".mpg",  ".mpeg",
    ".avi", ".m4r", ".voc",  ".aac",  ".m4a",  ".mp4", ".wma", ".ra",   ".ram",  ".rm",   ".rmj",
    ".caf", ".ds2", ".act",  ".rcd",  ".rec",  ".shn", ".mpc", ".wmv",  ".asf",  ".ape",  ".spx",
    ".cda", ".wv",  ".mid",  ".midi", ".smf",  ".moh", ".mov", ".opus", ".dss",  ".oga",  ".ogg",
    ".mpc", ".3gp", ".3g2",  ".3gpp", ".mod",  ".flv", ".mkv", ".aud"};

// Decides which files survive when the output page is told to keep the format:
// BatchOutputPage::OnOK offers to remove each file whose extension is not listed here.
const char* const kBatchWritableExtensions[kBatchWritableExtensionCount] = {
    ".flac", ".wav", ".mov",  ".aifc", ".caf", ".aac", ".m4a",  ".m4r", ".mp3",
    ".amr",  ".ogg", ".opus", ".mpc",  ".spx", ".wma", ".aiff", ".aif", ".au",
    ".gsm",  ".raw", ".rss",  ".vox",  ".m3u", ".pls", ".wpl",  ".dct"};

namespace {

// The main window's help, which picks the batch page while the wizard runs
// (and sees to anything else that runs); the page itself without one.
void ShowBatchHelp()
{
    if (LMainWindow* main = GetMainWindow())
        main->ShowHelp();
    else
        OpenHelpTopic("batch");
}

// Numbers and flags are stored as text as well, because the pages read them back with atoi or
// compare them with "0".
void Store(const char* section, const char* name, const std::string& value)
{
    WriteSettingString(kSettingsCurrentUser, section, name, value.c_str());
}

// Compares whole extensions, dot included, without regard to letter case: ".WAV" matches ".wav",
// but "wav" does not. A null extension matches nothing.
bool InTable(const char* extension, const char* const* table, size_t count)
{
    for (size_t i = 0; i < count; ++i)
        if (extension && strcasecmp(extension, table[i]) == 0)
            return true;
    return false;
}

void ShowCritical(platform::View* owner, const std::string& text)
{
    LMessageBox box(owner, text.c_str(), "Klangor Audio Editor");
    box.style = 2;
    box.Show();
}

// Replaces the first "%s" by plain joining, so a percent sign inside a file name is never taken as
// a format and no buffer limits the length: "Invalid file path: %s" with "50%s.wav" gives "Invalid
// file path: 50%s.wav". A pattern without "%s" comes back unchanged.
std::string Format1(const char* pattern, const std::string& a)
{
    std::string out;
    const char* at = strstr(pattern, "%s");
    if (!at)
        return pattern;
    out.assign(pattern, at);
    out += a;
    out += at + 2;
    return out;
}

// The choice is made at the first call and then held for the life of the process. Create and OnOK
// of the output page must see the same answer, or OnOK would store a choice from radio buttons
// that were hidden.
bool OverwriteOptionsOn()
{
    static const bool on = ChooseFeatureVariant("KLANGOROvrwrtbchon", "KLANGOROvrwrtbchoff");
    return on;
}

// Writes the state of every button in the group, so exactly one ends up on as long as chosen
// belongs to the group; otherwise all of them are switched off.
void SelectRadio(platform::View* v, std::initializer_list<int32_t> group, int32_t chosen)
{
    for (int32_t id : group)
        LButton::SetState(v, id, id == chosen ? 1 : 0);
}

// stat follows symbolic links, so a link to a folder counts as a folder. That is why
// AddFolderEntries has to remember where it has been. A path that cannot be examined counts as no
// folder.
bool IsDirectory(const std::string& path)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

} // namespace

// The gate for AddFileToList: the audio table, widened by whatever IsOpenableVideoExtension
// accepts.
bool IsBatchInputExtension(const char* extension)
{
    return InTable(extension, AudioFileExtensionTable, kAudioFileExtensionCount) ||
           IsOpenableVideoExtension(extension);
}

bool IsBatchWritableExtension(const char* extension)
{
    return InTable(extension, kBatchWritableExtensions, kBatchWritableExtensionCount);
}

// True for just these six extensions, so ".mov" and ".mp4" answer false although the input table
// accepts them.
bool IsVideoFileExtension(const char* extension)
{
    static const char* const kVideo[] = {".avi", ".mpg", ".mpeg", ".wmv", ".vob", ".mkv"};
    return InTable(extension, kVideo, sizeof kVideo / sizeof kVideo[0]);
}

// The stored values are 0 to append a number, 1 to prompt and 2 to overwrite;
// BatchOutputPage::Create reads the same numbers back.
void SetBatchOverwriteOption(int value)
{
    Store("BatchConverter", "OverwriteOption", std::to_string(value));
}

// ---- page 1: files ----

void BatchFilesPage::Create()
{
    platform::View* v = view.get();
    if (!v || !state)
        return;
    ClearDarkTheme();
    LListView::SetRightClickCommand(this, kBatchFileList, kBatchFileMenu);
    LListView::SetSelectionChangeCommand(this, kBatchFileList, kBatchFileSelection);
    // Rows for paths already in the state come first. The input folder's files then pass through
    // AddFileToList, which puts each new path into the state and the list together.
    FillFileList();
    if (!state->inputFolder.empty())
        AddFolderToList(state->inputFolder);
    UpdateControls();
}

// Rebuilds the rows in the order of state->files, since OnOK and the selection handler store a row
// number as selectedFileIndex.
void BatchFilesPage::FillFileList()
{
    platform::View* v = view.get();
    if (!v || !state)
        return;
    LListView::DeleteAllRows(v, kBatchFileList);
    for (const std::string& path : state->files)
        LListView::AddRow(this, kBatchFileList, path.c_str(), nullptr);
}

// Answers true only if the path was new and entered the state. The tests run from name to
// extension to duplicate, and interactive decides whether the first two refusals are shown or
// passed over silently, as a folder scan needs. Callers refresh the buttons themselves with
// UpdateControls.
bool BatchFilesPage::AddFileToList(const std::string& path, bool interactive)
{
    if (!state)
        return false;
    const std::string name = FileName(path);
    // macOS writes "._" companions that hold a file's metadata on some volumes. "._song.wav" would
    // pass the extension test below without containing any audio.
    if (name.compare(0, 2, "._") == 0) {
        if (interactive)
            ShowCritical(view.get(), Format1("Invalid file path: %s", path));
        return false;
    }
    const std::string extension = FileExtension(path);
    if (!IsBatchInputExtension(extension.c_str())) {
        if (interactive)
            ShowCritical(view.get(), Format1("Unsupported File Format: %s", path));
        return false;
    }
    if (!state->AddFileOnce(path)) {
        LMessageBox box(view.get(),
                        Format1("The file \"%s\" has already been added to the list.", path).c_str(),
                        "Duplicate file");
        box.Show();
        return false;
    }
    // The state has already taken the path, so a page without a view still collects files and only
    // the row is left out.
    if (platform::View* v = view.get()) {
        const int32_t row = LListView::AddRow(this, kBatchFileList, path.c_str(), nullptr);
        LListView::SelectRow(v, kBatchFileList, row);
    }
    state->fileListChanged = true;
    return true;
}

// Walks the tree depth first, taking files and subfolders in one sorted sequence. The entered set
// identifies a folder by device and inode rather than by path, so a folder reached both directly
// and through a link is listed once. A folder that cannot be examined or opened is passed over
// silently.
void BatchFilesPage::AddFolderEntries(const std::string& folder, const std::string& pattern,
                                      std::set<std::pair<dev_t, ino_t>>* entered)
{
    struct stat st;
    if (stat(folder.c_str(), &st) != 0 || !entered->insert({st.st_dev, st.st_ino}).second)
        return; // a link back to a folder already listed would never end
    DIR* dir = opendir(folder.c_str());
    if (!dir)
        return;
    std::vector<std::string> names;
    while (dirent* entry = readdir(dir)) {
        if (strcmp(entry->d_name, ".") == 0 || strcmp(entry->d_name, "..") == 0)
            continue;
        // The name is copied because a later readdir may overwrite the entry it returned.
        names.emplace_back(entry->d_name);
    }
    // All names are held and the folder closed before any subfolder is entered, so the depth of
    // the tree does not add up to open directory handles.
    closedir(dir);
    // A stable order, so the list does not depend on the file system's.
    std::sort(names.begin(), names.end());
    for (const std::string& name : names) {
        // Adds a slash only where one is missing: "/music" and "/music/" both give "/music/a.wav".
        // Duplicates are found byte for byte, so "/music//a.wav" would count as another file.
        const std::string path = folder + (folder.empty() || folder.back() != '/' ? "/" : "") + name;
        if (IsDirectory(path)) {
            AddFolderEntries(path, "*", entered);
            continue;
        }
        if (fnmatch(pattern.c_str(), name.c_str(), 0) != 0)
            continue;
        AddFileToList(path, false);
    }
}

void BatchFilesPage::AddFolderToList(const std::string& path)
{
    struct stat st;
    // The set starts empty for each call, so a folder added a second time is scanned again and
    // picks up files that have appeared since.
    std::set<std::pair<dev_t, ino_t>> entered;
    if (stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode)) {
        // Splits off the parent folder: "/a/b.wav" gives "/a" and "b.wav" gives ".". For "/b.wav"
        // the slash is at 0, and the minimum length of 1 keeps "/" instead of an empty path.
        const size_t slash = path.find_last_of('/');
        const std::string folder =
            slash == std::string::npos ? "." : path.substr(0, std::max<size_t>(slash, 1));
        AddFolderEntries(folder, FileName(path), &entered);
        return;
    }
    AddFolderEntries(path, "*", &entered);
}

void BatchFilesPage::RemoveSelected()
{
    platform::View* v = view.get();
    if (!v || !state)
        return;
    // Deleting a row shifts the ones below it, so row numbers gathered beforehand would go stale.
    // The first selected row is looked up afresh each round until none is left.
    for (;;) {
        const int32_t row = LListView::GetFirstSelectedRow(v, kBatchFileList);
        if (row < 0)
            break;
        LStringLongTemplate<char> long_;
        LListView::GetItemLongText(v, kBatchFileList, row, 0, &long_);
        const std::string text(long_.Data() ? long_.Data() : "", long_.Length());
        // Byte for byte, as adding compares: another letter case is another file.
        auto it = std::find(state->files.begin(), state->files.end(), text);
        // The path is looked up by its text and not by the row number, and the row is deleted even
        // if the state no longer holds the path.
        if (it != state->files.end())
            state->files.erase(it);
        LListView::DeleteRow(v, kBatchFileList, row);
        state->fileListChanged = true;
    }
    UpdateControls();
}

// Next follows the rows in the list and Remove follows the selection, so this has to run after
// every change to either. Code that adds many files calls it once at the end.
void BatchFilesPage::UpdateControls()
{
    platform::View* v = view.get();
    if (!v)
        return;
    EnableNext(LListView::GetRowCount(v, kBatchFileList) > 0);
    LControl::Enable(this, kBatchRemoveFile, LListView::GetSelectedCount(v, kBatchFileList) > 0);
}

bool BatchFilesPage::OnOK()
{
    platform::View* v = view.get();
    if (!v || !state || LListView::GetRowCount(v, kBatchFileList) == 0)
        return false;
    // Without a selection the lookup gives a negative row and the earlier selectedFileIndex stays.
    const int32_t row = LListView::GetFirstSelectedRow(v, kBatchFileList);
    if (row >= 0)
        state->selectedFileIndex = row;
    // Set even when nothing was edited on this visit, so whoever tests the flag after this page
    // treats the list as new.
    state->fileListChanged = true;
    return true;
}

void BatchFilesPage::OnPageShown()
{
    if (!state)
        return;
    // Files named on the command line pass on as a folder's do: with nobody
    // at the screen, nothing else would press Next.
    if (!state->files.empty() && state->autoAdvance) {
        EnableNext(true);
        advanceRequested = true;
    } else {
        // With someone at the screen this call does nothing. Clearing both flags then hands the
        // remaining pages to the user, because the output page's OnPageShown goes on alone only
        // while autoAdvance is set.
        StopUnattendedBatch(this, "no files to convert were found");
        state->quitWhenDone = false;
        state->autoAdvance = false;
    }
}

void BatchFilesPage::OnCommand(int command, int extraDetail)
{
    platform::View* v = view.get();
    switch (command) {
    case kBatchAddFile: {
        std::string folder = ReadFolderSetting("OpenFileDir");
        LStringListTemplate<char> chosen;
        // A cancelled dialog returns before Store, so the remembered folder changes only when
        // files were really chosen.
        if (!ShowOpenFilesDialog(v, &chosen, "Select Audio Files", &folder, OpenAudioFilesFilter().c_str(),
                                 nullptr, false))
            return;
        Store("Settings", "OpenFileDir", folder);
        for (uint64_t i = 0; i < chosen.Count(); ++i)
            AddFileToList(chosen[i], true);
        UpdateControls();
        return;
    }
    case kBatchAddFolder: {
        std::string folder = ReadFolderSetting("OpenFileDir");
        if (!ShowChooseFolderDialog(v, &folder, "Locate folder:"))
            return;
        Store("Settings", "OpenFileDir", folder);
        AddFolderToList(folder);
        UpdateControls();
        return;
    }
    case kBatchRemoveFile:
        RemoveSelected();
        return;
    // The menu items carry the same command ids that are handled above, so a choice from the menu
    // and one from the page's controls end in the same code.
    case kBatchFileMenu: {
        platform::Ref<platform::Menu> popup = LCocoaMenuImpl::CreateMenu("");
        LCocoaMenuImpl::AddItem(popup.get(), kBatchAddFile, "&Add");
        LCocoaMenuImpl::AddItem(popup.get(), kBatchRemoveFile, "&Remove");
        LCocoaMenuImpl::EnableItem(popup.get(), kBatchRemoveFile,
                                   v && LListView::GetSelectedCount(v, kBatchFileList) > 0);
        LMenu menu;
        menu.window = this;
        menu.menu = popup.get();
        LMenu::TrackPopupAtMouse(&menu, this);
        return;
    }
    case kBatchFileSelection:
        if (v && state) {
            // An empty selection, as after a removal, leaves the last index in place; only the
            // buttons are updated.
            const int32_t row = LListView::GetFirstSelectedRow(v, kBatchFileList);
            if (row >= 0)
                state->selectedFileIndex = row;
        }
        UpdateControls();
        return;
    default:
        break;
    }
    LWizardPage::OnCommand(command, extraDetail);
}

void BatchFilesPage::OnDestroy()
{
    if (state)
        state->files.clear();
}

void BatchFilesPage::ShowHelp()
{
    ShowBatchHelp();
}

// ---- page 3: output ----

void BatchOutputPage::Create()
{
    platform::View* v = view.get();
    if (!v || !state)
        return;
    ClearDarkTheme();
    // Controls are filled in two layers: stored settings first, then the format and folder given
    // in the state, which must come second to win. Only a stored "0" selects conversion, so a
    // missing setting keeps each file's format.
    const std::string same = SettingText("BatchConverter", "SaveSameFileFormat");
    SelectRadio(v, {kBatchKeepFormat, kBatchConvertFormat},
                same == "0" ? kBatchConvertFormat : kBatchKeepFormat);
    LPullDownList::DeleteAllItems(v, kBatchFormatList);
    for (const char* extension : kBatchOutputFormats)
        LPullDownList::AddItem(v, kBatchFormatList, extension);
    // atoi gives 0 for a missing or unreadable setting, and an index outside the table also falls
    // back to entry 0.
    const int index = atoi(SettingText("BatchConverter", "SaveFileFormat").c_str());
    LPullDownList::SetSelectedIndex(v, kBatchFormatList,
                                    index >= 0 && size_t(index) < kBatchOutputFormatCount ? index : 0);
    // The default runs the other way here: a missing setting selects the output folder, and any
    // text other than "0" selects the source folder.
    const std::string sameFolder = SettingText("BatchConverter", "SameOutputFolder");
    SelectRadio(v, {kBatchSameFolder, kBatchUseFolder},
                !sameFolder.empty() && sameFolder != "0" ? kBatchSameFolder : kBatchUseFolder);
    LTextField::SetText(this, kBatchFolderInput, GetBatchOutputFolder().c_str());

    if (!state->outputFormat.empty()) {
        // "mp3" and ".mp3" name the same entry.
        std::string wanted = state->outputFormat;
        // The dot is supplied and letter case ignored in the search, so "MP3" becomes ".MP3" and
        // finds ".mp3".
        if (wanted[0] != '.')
            wanted = "." + wanted;
        int found = -1;
        for (size_t i = 0; i < kBatchOutputFormatCount; ++i)
            if (strcasecmp(kBatchOutputFormats[i], wanted.c_str()) == 0)
                found = int(i);
        if (found < 0) {
            LMessageBox box(
                v,
                Format1("Output format type '%s' not found for batch conversion.", state->outputFormat)
                    .c_str(),
                "Output format type not found");
            box.style = 0;
            box.Show();
            if (state->autoAdvance)
                StopUnattendedBatch(this, "the output format \"" + state->outputFormat + "\" is not known");
            // Without this, OnPageShown would still move on and the run would convert with the
            // stored format in place of the one that was asked for.
            state->quitWhenDone = false;
            state->autoAdvance = false;
        } else {
            SelectRadio(v, {kBatchKeepFormat, kBatchConvertFormat}, kBatchConvertFormat);
            LPullDownList::SetSelectedIndex(v, kBatchFormatList, found);
        }
    }
    // Only the controls change here; the folder reaches the settings when OnOK accepts it.
    if (!state->outputFolder.empty()) {
        SelectRadio(v, {kBatchSameFolder, kBatchUseFolder}, kBatchUseFolder);
        LTextField::SetText(this, kBatchFolderInput, state->outputFolder.c_str());
    }
    // Any value other than 1 or 2, including a missing setting, means append a number. With the
    // options off the group is hidden, and OnOK leaves the stored value alone.
    if (OverwriteOptionsOn()) {
        const int option = atoi(SettingText("BatchConverter", "OverwriteOption").c_str());
        SelectRadio(v, {kBatchAppendNumber, kBatchPrompt, kBatchOverwrite},
                    option == 2   ? kBatchOverwrite
                    : option == 1 ? kBatchPrompt
                                  : kBatchAppendNumber);
    } else {
        for (int32_t id : {kBatchOverwriteGroup, kBatchAppendNumber, kBatchPrompt, kBatchOverwrite})
            LControl::ShowView(LControl::Find(v, id), false);
    }
    UpdateControls();
}

std::string BatchOutputPage::SelectedFormat()
{
    platform::View* v = view.get();
    if (!v)
        return "";
    // The buffer starts zeroed, so it reads as an empty string if the call writes nothing into it.
    char text[260] = {};
    LPullDownList::GetSelectedText(this, kBatchFormatList, text);
    return text;
}

void BatchOutputPage::UpdateControls()
{
    platform::View* v = view.get();
    if (!v)
        return;
    const bool convert = LButton::GetState(v, kBatchConvertFormat) == 1;
    const bool useFolder = LButton::GetState(v, kBatchUseFolder) == 1;
    LControl::Enable(this, kBatchFormatList, convert);
    LControl::Enable(this, kBatchFormatOptions, convert && SelectedFormat() != ".gsm");
    LControl::Enable(this, kBatchFolderInput, useFolder);
    LControl::Enable(this, kBatchBrowse, useFolder);
    // Next stays available even with an empty or missing folder; OnOK finds that out and explains
    // it.
    EnableNext(true);
}

bool BatchOutputPage::OnOK()
{
    // Checks and writes alternate, so order matters: a refusal at the folder step comes after the
    // format settings were stored and unsupported files were removed, and neither is undone.
    platform::View* v = view.get();
    if (!v || !state)
        return false;
    const std::string format = SelectedFormat();
    if (format == ".wav" || format == ".vox" || format == ".raw") {
        const bool converts =
            std::any_of(state->commands.begin(), state->commands.end(), [](const CommandDataItem& c) {
                return c.command == 1015 || c.command == 1016 || c.command == 1017;
            });
        if (converts) {
            LMessageBox box(
                v,
                "The specified sample rate and channel in the \"Convert Sample Rate\" or \"Convert "
                "Channel\" command settings will be overwritten by the output format settings if they "
                "are different. If you have more than one \"Convert Sample Rate\" or \"Convert "
                "Channel\" commands, this only applies to the last \"Convert Sample Rate\" or "
                "\"Convert Channel\" command. \r\n\r\nDo you want to continue?",
                "Warning");
            std::strcpy(box.button1, "Continue");
            std::strcpy(box.button2, "Cancel");
            // The boxes with a choice of buttons all work like this one: 1 is the first button and
            // goes on, and any other answer refuses the page.
            if (box.Show() != 1)
                return false;
        }
    }
    const bool keep = LButton::GetState(v, kBatchKeepFormat) == 1;
    Store("BatchConverter", "SaveSameFileFormat", keep ? "1" : "0");
    // What is stored is the position in kBatchOutputFormats and not the extension, so reordering
    // that table changes the meaning of settings already saved. No selection is stored as 0.
    Store("BatchConverter", "SaveFileFormat",
          std::to_string(std::max(0, LPullDownList::GetSelectedIndex(v, kBatchFormatList))));
    if (OverwriteOptionsOn())
        SetBatchOverwriteOption(LButton::GetState(v, kBatchOverwrite) == 1 ? 2
                                : LButton::GetState(v, kBatchPrompt) == 1  ? 1
                                                                           : 0);
    if (keep) {
        bool removeWithoutAsking = false;
        // The index moves only past files that stay, because erasing pulls the next file into the
        // same slot. With a.wav, b.mp1, c.wav, removing index 1 puts c.wav at 1, and it is tested
        // next.
        for (size_t i = 0; i < state->files.size();) {
            const std::string extension = FileExtension(state->files[i]);
            if (IsBatchWritableExtension(extension.c_str())) {
                ++i;
                continue;
            }
            if (!removeWithoutAsking) {
                std::string text =
                    "The output file format you have selected \"" + extension + "\" for the file \"" +
                    FileName(state->files[i]) +
                    "\" is not supported by Klangor. Please choose a format from the pull down list "
                    "or remove the file from your list of files to be converted.";
                LMessageBox box(v, text.c_str(), "Warning");
                std::strcpy(box.button1, "Remove file from list");
                std::strcpy(box.button2, "Cancel");
                box.showSuppression = true;
                std::strcpy(box.suppressionText, "Do not show this again for this conversion.");
                if (box.Show() != 1)
                    return false;
                // The tick lasts for this pass only. The remaining unsupported files go without a
                // question, and the next OnOK asks again.
                removeWithoutAsking = box.suppressed;
            }
            state->files.erase(state->files.begin() + long(i));
            state->fileListChanged = true;
        }
    }
    const bool useFolder = LButton::GetState(v, kBatchUseFolder) == 1;
    // The setting names the opposite choice, hence the inversion: "1" means output beside the
    // source files.
    Store("BatchConverter", "SameOutputFolder", useFolder ? "0" : "1");
    if (useFolder) {
        std::string folder;
        LTextField::GetTextLong(this, kBatchFolderInput, &folder);
        if (folder.empty()) {
            LMessageBox box(v, "Invalid output folder. Please select a folder to save to.",
                            "Klangor Audio Editor");
            box.Show();
            return false;
        }
        if (!IsDirectory(folder)) {
            LMessageBox box(
                v,
                Format1("The folder  \"%s\" does not exist. Do you want to create it now?", folder).c_str(),
                "Klangor Audio Editor");
            std::strcpy(box.button1, "Create");
            std::strcpy(box.button2, "Cancel");
            std::strcpy(box.button3, "Don't Create");
            if (box.Show() != 1)
                return false;
            // mkdir creates the last level only, so "/out/a" fails while "/out" is missing. It
            // also fails when a plain file already has that name.
            if (mkdir(folder.c_str(), 0777) != 0) {
                LMessageBox failed(v, "Unable to create folder.", "Klangor");
                failed.Show();
                return false;
            }
        }
        Store("BatchConverter", "OutputFolder", folder);
        return true;
    }
    // Output goes beside the sources, so a source that exists but cannot be written stops the
    // page. Existence is tested first because the write test also fails for a missing file, which
    // should not be reported as read-only.
    for (const std::string& file : state->files) {
        if (access(file.c_str(), F_OK) == 0 && access(file.c_str(), W_OK) != 0) {
            LMessageBox box(v, "Cannot overwrite read-only file", "Klangor Audio Editor");
            box.Show();
            return false;
        }
    }
    return true;
}

void BatchOutputPage::OnPageShown()
{
    if (state && state->autoAdvance && (state->runImmediately || state->quitWhenDone)) {
        // Cleared before the advance is requested, so the page goes on alone only once; a user who
        // comes back to it finds it waiting.
        state->autoAdvance = false;
        EnableNext(true);
        advanceRequested = true;
    }
}

void BatchOutputPage::OnCommand(int command, int extraDetail)
{
    platform::View* v = view.get();
    switch (command) {
    // These controls only change what is enabled. Their values are stored when OnOK runs.
    case kBatchKeepFormat:
    case kBatchConvertFormat:
    case kBatchSameFolder:
    case kBatchUseFolder:
    case kBatchFormatList:
        UpdateControls();
        return;
    case kBatchBrowse: {
        std::string folder;
        LTextField::GetTextLong(this, kBatchFolderInput, &folder);
        // The chooser starts from the typed folder, or from the stored one if the field is empty.
        // The folder picked is stored at once, without waiting for OnOK.
        if (folder.empty())
            folder = GetBatchOutputFolder();
        if (!ShowChooseFolderDialog(v, &folder, "Locate Output Folder"))
            return;
        Store("BatchConverter", "OutputFolder", folder);
        LTextField::SetText(this, kBatchFolderInput, folder.c_str());
        return;
    }
    case kBatchFormatOptions: {
        const std::string format = SelectedFormat();
        if (IsTranscriptExtension(format.c_str())) {
            RunSpeechRecognitionSettings(v, true);
        } else {
            SaveFormatOptionsRequest request;
            ShowSaveFormatOptionsDialog(format.c_str(), nullptr, v, 44100, 2, true, request);
        }
        return;
    }
    default:
        break;
    }
    LWizardPage::OnCommand(command, extraDetail);
}

void BatchOutputPage::OnDestroy()
{
    if (state)
        state->files.clear();
}

void BatchOutputPage::ShowHelp()
{
    ShowBatchHelp();
}

// A command-line run whose page cannot go on by itself ends there, in a
// run with nobody to fill the page in.
void StopUnattendedBatch(LWizardPage* page, const std::string& why)
{
    // Callers may call this without testing the kind of run first. It reports and closes the page
    // but leaves the state's flags alone, so clearing them remains the caller's job.
    if (!IsUnattendedRun())
        return;
    ReportUnattendedFailure("", "batch conversion: " + why);
    page->Close();
}

// ---- page 4: processing ----

std::string FitStatusText(const std::string& text, const std::function<bool(const std::string&)>& fits)
{
    // Text that fits is returned untouched; otherwise the longest prefix that fits together with
    // "..." is used. If not even one character and the dots fit, the result is empty.
    if (fits(text))
        return text;
    // Whole UTF-8 characters only: a cut never splits one.
    std::vector<size_t> ends;
    // Collects the byte offsets where a character ends, which is wherever the next byte is not of
    // the form 10xxxxxx. "aéb" is four bytes long and gives 1, 3 and 4, so the cuts tried are
    // "aé..." and then "a...".
    for (size_t i = 1; i <= text.size(); ++i)
        if (i == text.size() || (uint8_t(text[i]) & 0xC0) != 0x80)
            ends.push_back(i);
    for (size_t k = ends.size(); k-- > 0;) {
        const std::string cut = text.substr(0, ends[k]) + "...";
        if (ends[k] < text.size() && fits(cut))
            return cut;
    }
    return "";
}

void BatchProcessPage::SetStatusText(const char* text, int line)
{
    // Lines other than 0, 1 and 2 map to -1 and are ignored.
    const int32_t id = line == 0 ? statusId0 : line == 1 ? statusId1 : line == 2 ? statusId2 : -1;
    if (id == -1 || !text)
        return;
    int x = 0, y = 0, width = 0, height = 0;
    GetControlRect(this, id, &x, &y, &width, &height);
    const double s = view ? GetBackingScaleFactor(view.get()) : 1.0;
    // The control's width is scaled to backing pixels before measured text is compared with it: a
    // width of 300 at scale 2 allows 600.
    const int limit = int(width * s);
    const std::string shown = FitStatusText(text, [&](const std::string& t) {
        // A control without a width yet accepts any text. Otherwise the limit would be 0 and the
        // line would come out empty.
        return width <= 0 || LControl::MeasureTextWidth(this, id, t.c_str()) <= limit;
    });
    LWizardProgressPage::SetStatusText(shown.c_str(), line);
}

void BatchProcessPage::RunTask()
{
    if (ran)
        return;
    // Set before the wizard is touched or the engine started, so a further call made while the
    // conversion is running returns at once.
    ran = true;
    if (wizard)
        wizard->UpdateControls();
    if (state) {
        state->ownerView = view.get();
        BatchRunReport report;
        result = BatchEngine(this, state, &report);
        // The engine skips files it cannot open and goes on; say which, and
        // say when the run stopped, rather than close as if all went well.
        std::string text;
        if (result == kBatchFailed)
            text = "The batch conversion stopped because a file could not be processed.";
        if (!report.skipped.empty()) {
            if (!text.empty())
                text += "\n\n";
            text += "These files could not be opened and were skipped:";
            for (const std::string& s : report.skipped)
                text += "\n" + s;
        }
        // With nobody there to close a box, the stop and each skipped file are reported
        // separately; an attended run gets them in a single message.
        if (IsUnattendedRun()) {
            if (result == kBatchFailed)
                ReportUnattendedFailure("", "the batch conversion stopped because a file could not be processed");
            for (const std::string& s : report.skipped)
                ReportUnattendedFailure(s, "could not be opened and was skipped");
        } else if (!text.empty()) {
            LMessageBox box(view.get(), text.c_str(), "Batch Converter");
            box.style = result == kBatchFailed ? 2 : 0;
            box.Show();
        }
    }
    // Sent after failed runs and without a state too, so the wizard does not stay open on a
    // finished page.
    if (wizard)
        PostCommand(kCmdCancel, wizard);
}

void BatchProcessPage::ShowHelp()
{
    ShowBatchHelp();
}

// ---- the wizard ----

BatchConverterWizard::BatchConverterWizard(KRBatchStateData* state)
    : state(state), filesPage(state), commandsPage(state), outputPage(state), processPage(state)
{
    // The pages are members of the wizard, so these pointers stay valid for as long as it exists.
    // Their order is the order of the steps.
    LWizardPage* pages[kBatchPageCount] = {&filesPage, &commandsPage, &outputPage, &processPage};
    AddBatchPages(pages);
}

BatchConverterWizard::~BatchConverterWizard()
{
    // The window goes while the page members still exist, since members are destroyed only after
    // this body. The pages' OnDestroy uses the state, so the state has to outlive the wizard.
    if (IsAlive())
        DestroyWindow();
}

bool BatchConverterWizard::Run(platform::View* ownerView)
{
    // Told to run from the command line, its pages go on by themselves.
    runsByItself = state && state->autoAdvance && (state->runImmediately || state->quitWhenDone);
    // Ends an unattended run before a window opens. With someone at the screen the wizard is shown
    // even when there is nothing to convert, and files can be added by hand.
    if (!runsByItself && state && state->quitWhenDone && IsUnattendedRun()) {
        // "-batch -quit" with nothing to convert: a failed run, not a quiet one.
        ReportUnattendedFailure("", "batch conversion: no files to convert were found");
        return false;
    }
    return LWizard::Run(ownerView, "Batch Converter");
}
