/*
 * Runs the wizard page where the user builds a list of batch commands, tries it out on one file
 * and keeps it as a script. The commands themselves live in the state passed to the constructor;
 * the list view mirrors them with one row per command, whose data value is the command's position,
 * so most edits change the state first and then append a row or rebuild them all. A preview runs
 * the same commands through the batch engine into a private folder, loads the resulting file and
 * plays it. Edits mark that rendering stale, and the next Play renders again only then. Create has
 * to run before the rest, since it prepares the controls and loads the script, and OnDestroy
 * removes the preview's files.
 */
#include "batch/command_list_editor.h"

#include "audio/storage/cache_streams.h"
#include "batch/batch_converter.h"
#include "batch/batch_engine.h"
#include "batch/command_descriptions.h"
#include "batch/command_list_edits.h"
#include "batch/command_table.h"
#include "core/files/app_folders.h"
#include "core/settings/settings_store.h"
#include "core/settings/usage_counter.h"
#include "core/text/paths.h"
#include "editor/files/file_loader.h"
#include "platform/ui/application.h"
#include "toolkit/controls/button.h"
#include "toolkit/controls/list_view.h"
#include "toolkit/controls/pull_down_list.h"
#include "toolkit/window/base/command_routing.h"
#include "toolkit/window/base/controls.h"
#include "toolkit/window/base/window.h"
#include "toolkit/window/dialogs/file_panels.h"
#include "toolkit/window/dialogs/message_box.h"
#include "toolkit/window/dialogs/progress_window.h"
#include "toolkit/window/menus/menu.h"
#include "toolkit/window/paint/picture_ids.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Holds zero bytes between its parts, so code that treats it as an ordinary C string sees just
// "Batch Script File".
constexpr const char* kScriptFilter = "Batch Script File\0*.krb\0";

// The range constructor copies past the inner zero bytes, where one taking only the pointer would
// stop after the label. The literal is repeated because sizeof on the pointer would give the size
// of a pointer. Here sizeof is 25 (17 for the label, 1 zero, 5 for the pattern, 1 zero, 1
// terminator), and taking 1 off leaves 24; c_str() then supplies the second zero at the end.
std::string ScriptFilter()
{
    return std::string(kScriptFilter, kScriptFilter + sizeof("Batch Script File\0*.krb\0") - 1);
}

const LVColDynamicGlobal kColumns[] = {
    {"Command", 40, 0, false},
    {"Settings", 28, 0, false},
    {nullptr, 0, 0, false},
};

} // namespace

static_assert(IsListedPicture(kCommandPlayImage) && IsListedPicture(kCommandStopImage),
              "a preview button picture is not in picture_table.inc");

namespace {

// The four output settings a preview run borrows; put back however it ends.
class BorrowedOutputSettings
{
public:
    // Takes the copies in the constructor, so an object must exist before the preview writes its
    // own values, or those would be what gets restored.
    BorrowedOutputSettings()
    {
        char text[kSettingTextSize] = {};
        ReadSettingString(kSettingsCurrentUser, "BatchConverter", "SaveSameFileFormat", "", text);
        sameFormat_ = text;
        formatIndex_ = ReadSettingInt("BatchConverter", "SaveFileFormat", 0);
        ReadSettingString(kSettingsCurrentUser, "BatchConverter", "SameOutputFolder", "", text);
        sameFolder_ = text;
        ReadSettingString(kSettingsCurrentUser, "BatchConverter", "OutputFolder", "", text);
        folder_ = text;
    }
    // The two switches are reduced to one digit: text starting with "0" goes back as "0",
    // everything else as "1". Comparing on an empty string is allowed and does not match, so a
    // switch that read as empty is written as "1". The format index goes back as a number, 0 if it
    // was unset.
    ~BorrowedOutputSettings()
    {
        WriteSettingString(kSettingsCurrentUser, "BatchConverter", "SaveSameFileFormat",
                           sameFormat_.compare(0, 1, "0") == 0 ? "0" : "1");
        WriteSettingString(kSettingsCurrentUser, "BatchConverter", "SaveFileFormat",
                           std::to_string(formatIndex_).c_str());
        WriteSettingString(kSettingsCurrentUser, "BatchConverter", "SameOutputFolder",
                           sameFolder_.compare(0, 1, "0") == 0 ? "0" : "1");
        WriteSettingString(kSettingsCurrentUser, "BatchConverter", "OutputFolder", folder_.c_str());
    }

private:
    std::string sameFormat_, sameFolder_, folder_;
    int32_t formatIndex_ = 0;
};

// File name without folder and last extension: "a/take.1.wav" gives "take.1". Both kinds of slash
// count as separators. A dot in first place is not taken for an extension, so ".wav" stays ".wav"
// and the result is not cut to nothing.
std::string TitleOf(const std::string& path)
{
    const size_t cut = path.find_last_of("/\\");
    std::string name = cut == std::string::npos ? path : path.substr(cut + 1);
    const size_t dot = name.find_last_of('.');
    if (dot != std::string::npos && dot > 0)
        name.resize(dot);
    return name;
}

} // namespace

// Both pointers are kept as they are and not deleted here; the methods check state for null before
// using it. Registering as listener is what brings the player's level and stop callbacks to this
// page.
CommandListEditor::CommandListEditor(KRBatchStateData* state, LSoundPlayer* mainPlayer)
    : state(state), mainPlayer(mainPlayer)
{
    previewPlayer.listener = this;
}

// Playback is ended here, while the members that the player's callbacks use still exist.
CommandListEditor::~CommandListEditor()
{
    stopping_ = true;
    previewPlayer.Stop();
}

// Creates the folder on first use and returns the same one from then on. If creation yields an
// empty name, nothing is remembered, so the next call tries again; Preview skips rendering in that
// case.
std::string CommandListEditor::PreviewFolder()
{
    if (previewFolder_.empty())
        previewFolder_ = MakePrivateCacheFolder("BatchPreview");
    return previewFolder_;
}

// Renders only if something changed or no source exists yet; otherwise the loaded source is played
// again. previewStale is cleared only after rendering and loading have both succeeded, so a failed
// or cancelled attempt is repeated on the next press.
void CommandListEditor::Preview()
{
    platform::View* v = view.get();
    if (!v || !state)
        return;
    // Stays 0 when no rendering is needed, so 0 also stands for a plain replay.
    lastPreviewResult = 0;
    if (previewStale || previewSource.IsEmpty()) {
        // The index counts in the order of state->files, which FillPreviewFileList keeps. It is
        // checked at both ends because the file list can be empty or have nothing selected.
        const int index = LPullDownList::GetSelectedIndex(v, kCommandPreviewFiles);
        const std::string folder = PreviewFolder();
        if (index >= 0 && size_t(index) < state->files.size() && !folder.empty()) {
            const std::string source = state->files[size_t(index)];
            // The engine gets a state of its own with one source file and a copy of the commands,
            // so the page's full file list and output choices are not what it runs on.
            KRBatchStateData temp;
            temp.files = {source};
            temp.commands = state->commands;
            temp.ownerView = v;
            temp.outputFolder = folder;
            temp.outputFormat = ".wav";
            temp.previewOnly = true;
            // The folder is the page's own: the last rendering is replaced
            // whatever the overwrite rule says, so the file played is this one.
            const std::string output = folder + "/" + TitleOf(source) + ".wav";
            unlink(output.c_str());
            // A preview of a different source has a different name and would not be replaced by
            // the new one. Going from "a.wav" to "b.wav", for example, the old rendering is
            // removed here, so the folder holds no more than one.
            if (!previewFile_.empty() && previewFile_ != output)
                unlink(previewFile_.c_str());
            // Recorded before rendering starts, so OnDestroy also finds a file that a failed run
            // left half written.
            previewFile_ = output;
            {
                // Must come before the four writes below, as it saves the user's values. The
                // enclosing block ends right after the engine run, so they are back before the
                // preview file is loaded.
                BorrowedOutputSettings borrowed;
                WriteSettingString(kSettingsCurrentUser, "BatchConverter", "SaveSameFileFormat", "0");
                WriteSettingString(kSettingsCurrentUser, "BatchConverter", "SaveFileFormat", "1");
                WriteSettingString(kSettingsCurrentUser, "BatchConverter", "SameOutputFolder", "0");
                WriteSettingString(kSettingsCurrentUser, "BatchConverter", "OutputFolder", folder.c_str());
                ++previewRenders;
                lastPreviewResult = uint32_t(RunFunctionWithProgress(
                    this, v, "Applying Effects...",
                    [&temp](LTaskContext* task) { return BatchEngine(task, &temp); }, kBatchFailed));
            }
            if (lastPreviewResult == 0) {
                LCutListAudio sound;
                FileLoadRequest request;
                request.path = output;
                request.sound = &sound;
                request.owner = this;
                lastPreviewResult = uint32_t(RunFunctionWithProgress(
                    this, v, "Loading the Preview...",
                    [&request](LTaskContext* task) { return LoadAudioFileIntoCutList(task, &request); }, 2));
                if (lastPreviewResult == 0) {
                    // Reached only with the new audio loaded, so the former source survives a
                    // failed attempt. The player is stopped before that source is released,
                    // because it may still be playing from it.
                    stopping_ = true;
                    previewPlayer.Stop();
                    stopping_ = false;
                    previewSource.Release();
                    CreateCutListSource(previewSource, sound);
                    previewStale = false;
                }
            }
        }
    }
    if (previewSource.IsEmpty())
        return;
    // A source that has run to its end has nothing left to play, so it is rewound; one stopped
    // earlier is not moved here.
    if (previewSource->GetPosition() >= previewSource->GetLength())
        previewSource->Seek(0);
    if (!previewPlayer.Play(previewSource, LSoundPlayer::kPlayNow)) {
        LMessageBox box(v, kPreviewDeviceText, "Klangor Audio Editor");
        box.Show();
    } else {
        IncrementUsageCounter("BatchPlay");
    }
    UpdateControls();
}

// Resets the meter and buttons itself instead of relying on the player's callback to do it.
void CommandListEditor::StopPreview()
{
    stopping_ = true;
    previewPlayer.Stop();
    stopping_ = false;
    levelMeter.Reset();
    UpdateControls();
}

void CommandListEditor::OnPlayStopped(int64_t)
{
    levelMeter.Reset();
    UpdateControls();
}

// Copies the levels, so the player's pointer is not kept beyond the call. A null pointer leaves
// the last reading in place, and nothing is drawn while the meter has no view.
void CommandListEditor::OnPlayLevels(const LPlayerLevels* levels, int64_t)
{
    if (!levels)
        return;
    levelMeter.levels = *levels;
    if (levelMeter.view)
        levelMeter.Redraw();
}

// Translates selected rows into positions in state->commands through the rows' data values. The
// order is that of the selection, which is why callers that change the list sort the result first.
std::vector<size_t> CommandListEditor::SelectedPositions()
{
    std::vector<size_t> positions;
    platform::View* v = view.get();
    if (!v)
        return positions;
    LListViewSelectionIterator it(v, kCommandListView);
    for (size_t i = 0; it.selected && i < it.selected->size(); ++i) {
        it.position = int32_t(i);
        const int32_t row = it.Row();
        if (row >= 0)
            positions.push_back(size_t(LListView::GetItemData(v, kCommandListView, row)));
    }
    it.position = -1;
    return positions;
}

// Built anew for each settings step. It holds pointers to members and callbacks that capture this
// page, so it must not be kept longer than the page lives.
CommandSettingsContext CommandListEditor::Context()
{
    CommandSettingsContext c;
    c.owner = view.get();
    c.state = state;
    c.mainPlayer = mainPlayer;
    c.pluginWindows = &pluginWindows;
    c.previewStale = &previewStale;
    // The step knows a command by position, so the row is searched by its data value. While a
    // script is loading, the command at the end has no row yet and nothing is updated.
    c.describeCommand = [this](size_t position) {
        platform::View* v = view.get();
        if (!v)
            return;
        for (int32_t row = 0; row < LListView::GetRowCount(v, kCommandListView); ++row)
            if (LListView::GetItemData(v, kCommandListView, row) == position)
                SetCommandSummary(this, kCommandListView, row, *state);
    };
    c.describeSelected = [this] {
        if (platform::View* v = view.get())
            SetCommandSummary(this, kCommandListView, LListView::GetFirstSelectedRow(v, kCommandListView),
                              *state);
    };
    return c;
}

// Gives the command already stored at this position a row at the end, and returns that row's data
// value, or -1 if no row remains. If its settings step is not confirmed, the command is erased
// from the state along with the row, so callers must not use the position after -1.
int32_t CommandListEditor::AddCommandRow(size_t position, bool ask)
{
    platform::View* v = view.get();
    if (!v || !state || position >= state->commands.size())
        return -1;
    const uint32_t id = uint32_t(state->commands[position].command);
    const BatchCommandRow* row = FindBatchCommand(id);
    if (!row)
        return -1;
    const int32_t count = LListView::GetRowCount(v, kCommandListView);
    const int32_t index = LListView::AddRow(this, kCommandListView, row->name, nullptr);
    // The row count from before the addition serves as the position: with three rows present, the
    // fourth command gets 3. This holds only if commands are added in order and each earlier one
    // has its row.
    LListView::SetItemData(v, kCommandListView, index, uint64_t(count));
    // Some commands ask for settings even when ask is false, so merely rebuilding the list can
    // open a dialog and, if that is not confirmed, drop a command.
    if ((ask && row->askSettingsOnAdd) || IsSettingsAskedOnEveryRowBuild(id)) {
        CommandSettingsContext context = Context();
        if (RunCommandSettingsStep(context, position) != CommandSettingsOutcome::Confirmed) {
            EraseCommandAt(&state->commands, position);
            LListView::DeleteRow(v, kCommandListView, index);
            return -1;
        }
    }
    SetCommandSummary(this, kCommandListView, index, *state);
    return count;
}

// The order matters at the end: columns and preview files are in place before LoadScript, which
// fills the rows and may ask for settings, and the buttons are updated last, from the finished
// list.
void CommandListEditor::Create()
{
    platform::View* v = view.get();
    if (!v)
        return;
    ClearDarkTheme();
    LListView::SetRightClickCommand(this, kCommandListView, kCommandListMenu);
    LListView::SetDoubleClickCommand(this, kCommandListView, kCommandListDoubleClick);
    LListView::SetSelectionChangeCommand(this, kCommandListView, kCommandListSelection);
    LButton::SetText(v, kCommandAdd, "Add Effect...");
    for (auto [id, image] :
         {std::pair{kCommandPlay, kCommandPlayImage}, std::pair{kCommandStop, kCommandStopImage}})
        if (auto* b = dynamic_cast<LCocoaButtonImpl*>(LControl::Find(v, id)))
            b->setImageWithResourceID(image);
    levelMeter.Attach(this, kCommandMeter);
    levelMeter.Reset();
    // Set after Reset, so the meter begins with a single level at silence before anything has
    // played.
    levelMeter.levels.count = 1;
    levelMeter.levels.levels[0] = LdB<signed char>(LdB<signed char>::kSilence);
    char scripts[64];
    snprintf(scripts, sizeof scripts, "%s Scripts", "\xE2\x98\xB0");
    LButton::SetText(v, kCommandScripts, scripts);
    LTextStatic::SetText(this, kCommandPreviewLabel, "Preview:");
    LPullDownList::SetSelectionChangeCommand(v, kCommandPreviewFiles, kCommandPreviewFileChange);
    LListView::AdjustColumns(v, kCommandListView, kColumns);
    Attach(this, kCommandListView);
    LListView::SetDragHandler(this, kCommandListView, this);
    FillPreviewFileList();
    LoadScript();
    UpdateControls();
}

// Adds names in the order of state->files, so an entry's index is also the file's index for
// Preview. Only the last part of the path is shown, so files from different folders can look
// alike. The first file becomes the selected one, and clearing the flag keeps OnPageShown from
// filling the list again without need.
void CommandListEditor::FillPreviewFileList()
{
    platform::View* v = view.get();
    if (!v || !state)
        return;
    LPullDownList::DeleteAllItems(v, kCommandPreviewFiles);
    for (const std::string& path : state->files) {
        const size_t cut = path.find_last_of("/\\");
        LPullDownList::AddItem(v, kCommandPreviewFiles,
                               (cut == std::string::npos ? path : path.substr(cut + 1)).c_str());
    }
    LPullDownList::SetSelectedIndex(v, kCommandPreviewFiles, 0);
    state->fileListChanged = false;
}

// Loads the script named in the state and rebuilds the rows. The callback lets the user settle a
// command during loading and tells the loader whether it was confirmed. Callers update the buttons
// afterwards.
void CommandListEditor::LoadScript()
{
    if (!state)
        return;
    LoadBatchScript(state, view.get(), [this](CommandDataItem* item) {
        // The step works on a position of the list: borrow the end for it.
        state->commands.push_back(*item);
        const size_t at = state->commands.size() - 1;
        CommandSettingsContext context = Context();
        const bool confirmed = RunCommandSettingsStep(context, at) == CommandSettingsOutcome::Confirmed;
        // The step worked on the copy at the end of the list, so confirmed settings have to be
        // carried back to the loader's item before that copy is removed.
        if (confirmed)
            *item = state->commands[at];
        // Removed whether confirmed or not; the borrowed place must not remain as an extra
        // command.
        state->commands.pop_back();
        return confirmed;
    });
    RefreshCommandList();
    previewStale = true;
}

// Rebuilds every row from the state, which renumbers the data values from 0 and loses the
// selection. Callers that need rows selected set them again afterwards.
void CommandListEditor::RefreshCommandList()
{
    platform::View* v = view.get();
    if (!v || !state)
        return;
    LListView::DeleteAllRows(v, kCommandListView);
    // A description over 28 characters widens the second column, so the widths start afresh here
    // and the rows added below widen it again if they need to.
    LListView::AdjustColumns(v, kCommandListView, kColumns);
    // A refused row ends the list: the rows must keep matching the positions.
    for (size_t i = 0; i < state->commands.size(); ++i)
        if (AddCommandRow(i, false) < 0)
            break;
}

// Appends the picked commands in order. Selection and cursor commands need a Select Specified Time
// command before them, and one is added if the list has none. Picking one selection command for an
// empty list puts the time command at 0 and the picked one at 1, pointing back to 0; a second
// selection command then finds the existing one.
void CommandListEditor::AddCommands(const std::vector<uint32_t>& ids)
{
    if (!state)
        return;
    for (uint32_t id : ids) {
        if (!FindBatchCommand(id))
            continue; // separators
        // Neither kind depends on a chosen time, so the command is added on its own. If its
        // settings are cancelled, AddCommandRow takes it out again and the loop goes on with the
        // next id.
        if (!IsSelectionCommand(id) && !IsCursorCommand(id)) {
            CommandDataItem item;
            item.command = int32_t(id);
            state->commands.push_back(std::move(item));
            AddCommandRow(state->commands.size() - 1, true);
            continue;
        }
        int32_t select = FindSelectTimeBefore(state->commands, state->commands.size());
        if (select < 0) {
            CommandDataItem time;
            time.command = int32_t(kCmdSelectSpecifiedTime);
            state->commands.push_back(std::move(time));
            if (AddCommandRow(state->commands.size() - 1, true) < 0)
                continue; // its dialog was cancelled: neither is added
            // Taken after the time command's dialog is confirmed, when it is certain to be the
            // last in the list.
            select = int32_t(state->commands.size() - 1);
        }
        CommandDataItem item;
        item.command = int32_t(id);
        // Only selection commands store where their time command is; for a cursor command it is
        // enough that one comes earlier.
        if (IsSelectionCommand(id))
            SetSelectTimePosition(&item, select);
        state->commands.push_back(std::move(item));
        AddCommandRow(state->commands.size() - 1, true);
    }
    state->loadedScript.modified = true;
    previewStale = true;
    UpdateControls();
}

// Removal can be refused when a remaining command still depends on a Select Specified Time command
// being removed; the message then names the command in the way.
void CommandListEditor::RemoveSelectedCommands()
{
    platform::View* v = view.get();
    if (!v || !state)
        return;
    std::vector<size_t> positions = SelectedPositions();
    std::sort(positions.begin(), positions.end());
    const CommandRemoval removal = RemoveCommands(&state->commands, positions);
    if (removal.refused) {
        // An id without an entry in the batch table still gets a name for the message, from the
        // general command names.
        const std::string name = FindBatchCommand(removal.blockingCommand)
                                     ? FindBatchCommand(removal.blockingCommand)->name
                                     : GetCommandName(removal.blockingCommand);
        std::string text = "Cannot remove 'Select Specified Time' command because '" + name +
                           "' requires it. Please remove '" + name + "' command first.";
        LMessageBox box(v, text.c_str(), "Klangor");
        box.Show();
    }
    // Positions after a removed command move down, so the data values must be renumbered: with 1
    // removed from 0 to 3, the old 2 and 3 become 1 and 2.
    RefreshCommandList();
    state->loadedScript.modified = true;
    previewStale = true;
    UpdateControls();
}

// Sets neither the stale nor the modified mark itself; the settings step can reach both through
// the context.
bool CommandListEditor::EditCommandAt(size_t position)
{
    if (!state || position >= state->commands.size())
        return false;
    CommandSettingsContext context = Context();
    const bool confirmed = EditCommand(context, position);
    UpdateControls();
    return confirmed;
}

// Moves the whole selection, not just the row that was grabbed, so the first argument is not
// needed. A negative drop row counts as the top of the list.
void CommandListEditor::OnDropRow(int32_t, int32_t dropRow)
{
    platform::View* v = view.get();
    if (!v || !state)
        return;
    std::vector<size_t> positions = SelectedPositions();
    if (positions.empty())
        return;
    std::sort(positions.begin(), positions.end());
    const std::vector<size_t> moved = MoveCommands(&state->commands, positions, size_t(std::max(0, dropRow)));
    RefreshCommandList();
    LListView::DeselectAll(v, kCommandListView);
    // After the rebuild a command's row number equals its position, so the new positions can be
    // used directly to select the moved rows again.
    for (size_t p : moved)
        LListView::SetRowSelected(v, kCommandListView, int32_t(p), true);
    state->loadedScript.modified = true;
    previewStale = true;
    UpdateControls();
}

// Path and modified mark change only once the file has been written, so a cancelled panel or
// failed write leaves the script as it was. The chosen folder is remembered even if the write
// fails.
void CommandListEditor::SaveScriptAs()
{
    if (!state)
        return;
    std::string folder = GetBatchScriptFolder();
    std::string path = FileTitle(state->loadedScript.path);
    int32_t group = 0;
    if (!ShowSaveFileDialog(view.get(), &path, "Save Batch Script File", &folder, ScriptFilter().c_str(),
                            "krb", &group))
        return;
    WriteSettingString(kSettingsCurrentUser, "Settings", "OpenBatchFileDir", folder.c_str());
    if (!WriteBatchScript(view.get(), path, state->commands))
        return; // the list keeps its unsaved mark
    state->loadedScript.path = path;
    state->loadedScript.modified = false;
    WriteSettingString(kSettingsCurrentUser, "BatchConverter", "LoadedFile", path.c_str());
}

// Offers to save first, then loads the chosen script. The current path is replaced only after a
// file is picked, so cancelling the open panel keeps the present script.
void CommandListEditor::LoadScriptFromPanel()
{
    if (!state)
        return;
    const bool loaded = !state->loadedScript.path.empty();
    // With a script loaded, its modified mark decides. Without one there is no file to compare
    // with, so a list with even one command counts as unsaved.
    const bool unsaved = loaded ? state->loadedScript.modified : !state->commands.empty();
    if (unsaved) {
        LMessageBox box(view.get(), "Do you want to save the command list?", "Klangor Audio Editor");
        std::strcpy(box.button1, "Save");
        std::strcpy(box.button2, "Cancel");
        std::strcpy(box.button3, "Don't Save");
        const int answer = box.Show();
        if (answer == 2)
            return;
        if (answer == 1) {
            if (!loaded)
                SaveScriptAs();
            else if (state->loadedScript.modified &&
                     WriteBatchScript(view.get(), state->loadedScript.path, state->commands))
                state->loadedScript.modified = false;
        }
    }
    std::string folder = GetBatchScriptFolder();
    std::string path;
    if (!ShowOpenFileDialog(view.get(), &path, "Open Batch Script File", &folder, ScriptFilter().c_str(),
                            "krb"))
        return;
    WriteSettingString(kSettingsCurrentUser, "Settings", "OpenBatchFileDir", folder.c_str());
    state->loadedScript.path = path;
    LoadScript();
    UpdateControls();
}

// Detaches the script from the page; this method does not delete the file on disk. A list that did
// not come from a script has no path, so the call ends without asking.
void CommandListEditor::RemoveScript()
{
    if (!state || state->loadedScript.path.empty())
        return;
    LMessageBox box(
        view.get(),
        state->loadedScript.modified
            ? "You have unsaved commands. Do you still want to remove the current batch script file?"
            : "Do you want to remove the current batch script file?",
        "Klangor Audio Editor");
    std::strcpy(box.button1, "Remove Batch File");
    std::strcpy(box.button2, "Cancel");
    if (box.Show() != 1)
        return;
    // The remembered name and the path are both cleared before LoadScript, which works from the
    // state and must no longer find the old script there.
    WriteSettingString(kSettingsCurrentUser, "BatchConverter", "LoadedFile", "");
    state->loadedScript.path.clear();
    LoadScript();
    UpdateControls();
}

// Returns false when the script cannot be written. A list with no script path is accepted without
// being saved anywhere.
bool CommandListEditor::OnOK()
{
    StopPreview();
    if (state && !state->loadedScript.path.empty()) {
        // Rewritten even unchanged, so the file follows the list it ran with.
        if (!WriteBatchScript(view.get(), state->loadedScript.path, state->commands))
            return false;
        state->loadedScript.modified = false;
    }
    return true;
}

// Derives every button from the current selection and player, not from stored flags, so it can be
// called after each change and in any order.
void CommandListEditor::UpdateControls()
{
    platform::View* v = view.get();
    if (!v)
        return;
    LControl::Enable(this, kCommandRemove, LListView::GetSelectedCount(v, kCommandListView) > 0);
    LControl::Enable(this, kCommandSettings, SettingsEnabled());
    LControl::Enable(this, kCommandPlay, !previewPlayer.IsPlaying());
    LControl::Enable(this, kCommandStop, previewPlayer.IsPlaying());
    EnableNext(true);
}

// Judges by the text in the second column, so a row's summary must be set before this gives the
// right answer. With two rows selected the result is false, as settings are edited one command at
// a time.
bool CommandListEditor::SettingsEnabled()
{
    platform::View* v = view.get();
    if (!v || LListView::GetSelectedCount(v, kCommandListView) != 1)
        return false;
    LStringLongTemplate<char> text;
    LListView::GetItemLongText(v, kCommandListView, LListView::GetFirstSelectedRow(v, kCommandListView), 1,
                               &text);
    return text.Length() > 0;
}

// The files may have changed on another page, so the preview is marked stale each time this one
// appears.
void CommandListEditor::OnPageShown()
{
    previewStale = true;
    if (!state)
        return;
    if (state->fileListChanged)
        FillPreviewFileList();
    // An unattended run with no script has no commands to carry out, so it is stopped here rather
    // than moved on. A request to run immediately or to quit when done goes past this check.
    if (state->loadedScript.path.empty() && !state->runImmediately && !state->quitWhenDone) {
        if (state->autoAdvance)
            StopUnattendedBatch(this, "no commands to run");
        state->quitWhenDone = false;
        state->autoAdvance = false;
        return;
    }
    if (state->autoAdvance) {
        EnableNext(true);
        advanceRequested = true; // the wizard moves on once the page is shown
    }
}

// Buttons, list events and popup menu entries all arrive here under one set of ids, so a menu
// entry such as Remove acts just like its button. Ids not handled go to the base page.
void CommandListEditor::OnCommand(int command, int extraDetail)
{
    platform::View* v = view.get();
    switch (command) {
    case kCommandAdd: {
        std::vector<uint32_t> ids;
        if (RunCommandPicker(v, BatchPickerCommands, kBatchPickerCommandCount, &ids))
            AddCommands(ids);
        return;
    }
    case kCommandRemove:
        RemoveSelectedCommands();
        return;
    case kCommandPlay:
        Preview();
        return;
    case kCommandStop:
        StopPreview();
        return;
    case kCommandSettings:
    case kCommandListDoubleClick:
        if (v && state) {
            const int32_t row = LListView::GetFirstSelectedRow(v, kCommandListView);
            // No row is selected when a double click lands on empty space or Settings arrives
            // without a selection. The data value turns the row into the position that
            // EditCommandAt expects.
            if (row >= 0)
                EditCommandAt(size_t(LListView::GetItemData(v, kCommandListView, row)));
        }
        return;
    case kCommandScripts: {
        // The reference keeps the menu alive while the plain pointer in LMenu is in use, so it
        // must stay in scope until tracking ends.
        platform::Ref<platform::Menu> popup = LCocoaMenuImpl::CreateMenu("");
        LCocoaMenuImpl::AddItem(popup.get(), kScriptLoad, "Load Script...");
        const bool any = state && !state->commands.empty();
        LCocoaMenuImpl::AddItem(popup.get(), kScriptSave, "Save Script...");
        LCocoaMenuImpl::EnableItem(popup.get(), kScriptSave, any);
        LCocoaMenuImpl::AddItem(popup.get(), kScriptRemove, "Remove Script");
        LCocoaMenuImpl::EnableItem(popup.get(), kScriptRemove, any);
        LMenu menu;
        menu.window = this;
        menu.menu = popup.get();
        int x = 0, y = 0, w = 0, h = 0;
        GetControlRect(this, kCommandScripts, &x, &y, &w, &h);
        // Adding the button's height opens the menu at its lower edge: for a button at y 10 and 24
        // high, at 34.
        LMenu::TrackPopup(&menu, this, v, false, x, y + h);
        return;
    }
    case kCommandListMenu: {
        platform::Ref<platform::Menu> popup = LCocoaMenuImpl::CreateMenu("");
        const int selected = v ? LListView::GetSelectedCount(v, kCommandListView) : 0;
        LCocoaMenuImpl::AddItem(popup.get(), kCommandAdd, "&Add");
        LCocoaMenuImpl::AddItem(popup.get(), kCommandRemove, "&Remove");
        LCocoaMenuImpl::EnableItem(popup.get(), kCommandRemove, selected > 0);
        LCocoaMenuImpl::AddItem(popup.get(), kCommandSettings, "&Settings");
        LCocoaMenuImpl::EnableItem(popup.get(), kCommandSettings, SettingsEnabled());
        LMenu menu;
        menu.window = this;
        menu.menu = popup.get();
        LMenu::TrackPopupAtMouse(&menu, this);
        return;
    }
    case kScriptLoad:
        LoadScriptFromPanel();
        return;
    case kScriptSave:
        SaveScriptAs();
        return;
    case kScriptRemove:
        RemoveScript();
        return;
    case kCommandListSelection:
        UpdateControls();
        return;
    // Only marks the preview; a sound already playing goes on, and the new file is rendered on the
    // next Play.
    case kCommandPreviewFileChange:
        previewStale = true;
        return;
    default:
        break;
    }
    LWizardPage::OnCommand(command, extraDetail);
}

// Playback stops and the source is released before its file is deleted. The file goes before the
// folder, since rmdir removes only empty folders. Clearing both names makes a second call harmless
// and lets a later preview create a new folder. The file list and script path in the state are
// emptied, while the commands are left in it.
void CommandListEditor::OnDestroy()
{
    StopPreview();
    previewSource.Release();
    if (!previewFolder_.empty()) {
        if (!previewFile_.empty())
            unlink(previewFile_.c_str());
        rmdir(previewFolder_.c_str());
        previewFolder_.clear();
        previewFile_.clear();
    }
    // The list holds this page as its drag handler, so the link is cut before the page goes away.
    LListView::SetDragHandler(this, kCommandListView, nullptr);
    pluginWindows.CloseAll();
    if (state) {
        state->files.clear();
        state->loadedScript.path.clear();
        state->loadedScript.modified = false;
    }
}

void CommandListEditor::ShowHelp()
{
    OpenHelpTopic("batch");
}
