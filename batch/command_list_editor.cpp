#include "batch/command_list_editor.h"

#include "core/settings/settings_store.h"
#include "toolkit/controls/list_view.h"
#include "toolkit/controls/pull_down_list.h"
#include "toolkit/window/base/command_routing.h"
#include "toolkit/window/base/controls.h"
#include "toolkit/window/base/window.h"
#include "toolkit/window/dialogs/file_panels.h"
#include "toolkit/window/dialogs/message_box.h"

#include <cstdio>
#include <cstring>

namespace {

constexpr const char* kScriptFilter = "Batch Script File\0*.krb\0";

std::string ScriptFilter()
{
    return std::string(kScriptFilter, kScriptFilter + sizeof("Batch Script File\0*.krb\0") - 1);
}

std::string FileTitle(const std::string& path)
{
    const size_t slash = path.find_last_of('/');
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    const size_t dot = name.find_last_of('.');
    if (dot != std::string::npos && dot > 0)
        name.resize(dot);
    return name;
}

} // namespace

CommandListEditor::~CommandListEditor() = default;

void CommandListEditor::Create()
{
    plat::View* v = view.get();
    if (!v)
        return;
    ClearDarkTheme();
    LListView::SetRightClickCommand(this, kCommandListView, kCommandListMenu);
    LListView::SetDoubleClickCommand(this, kCommandListView, kCommandListDoubleClick);
    LListView::SetSelectionChangeCommand(this, kCommandListView, kCommandListSelection);
    LButton::SetText(v, kCommandAdd, "Add Effect...");
    char scripts[64];
    snprintf(scripts, sizeof scripts, "%s Scripts", "\xE2\x98\xB0");
    LButton::SetText(v, kCommandScripts, scripts);
    LTextStatic::SetText(this, kCommandPreviewLabel, "Preview:");
    LPullDownList::SetSelectionChangeCommand(v, kCommandPreviewFiles, kCommandPreviewFileChange);
    FillPreviewFileList();
    LoadScript();
    UpdateControls();
}

void CommandListEditor::FillPreviewFileList()
{
    plat::View* v = view.get();
    if (!v || !state)
        return;
    LPullDownList::DeleteAllItems(v, kCommandPreviewFiles);
    for (const std::string& path : state->files) {
        const size_t cut = path.find_last_of("/\\");
        LPullDownList::AddItem(v, kCommandPreviewFiles, (cut == std::string::npos ? path : path.substr(cut + 1)).c_str());
    }
    LPullDownList::SetSelectedIndex(v, kCommandPreviewFiles, 0);
    state->fileListChanged = false;
}

void CommandListEditor::LoadScript()
{
    if (!state)
        return;
    LoadBatchScript(state, view.get(), nullptr);
    RefreshCommandList();
    previewStale = true;
}

void CommandListEditor::RefreshCommandList()
{
    plat::View* v = view.get();
    if (!v || !state)
        return;
    LListView::DeleteAllRows(v, kCommandListView);
}

void CommandListEditor::SaveScriptAs()
{
    if (!state)
        return;
    std::string folder = GetBatchScriptFolder();
    std::string path = FileTitle(state->loadedScript.path);
    int32_t group = 0;
    if (!ShowSaveFileDialog(view.get(), &path, "Save Batch Script File", &folder, ScriptFilter().c_str(), "krb",
                            &group))
        return;
    WriteSettingString(kSettingsCurrentUser, "Settings", "OpenBatchFileDir", folder.c_str());
    if (!WriteBatchScript(view.get(), path, state->commands))
        return; // the list keeps its unsaved mark
    state->loadedScript.path = path;
    state->loadedScript.modified = false;
    WriteSettingString(kSettingsCurrentUser, "BatchConverter", "LoadedFile", path.c_str());
}

void CommandListEditor::LoadScriptFromPanel()
{
    if (!state)
        return;
    const bool loaded = !state->loadedScript.path.empty();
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
    if (!ShowOpenFileDialog(view.get(), &path, "Open Batch Script File", &folder, ScriptFilter().c_str(), "krb"))
        return;
    WriteSettingString(kSettingsCurrentUser, "Settings", "OpenBatchFileDir", folder.c_str());
    state->loadedScript.path = path;
    LoadScript();
    UpdateControls();
}

void CommandListEditor::RemoveScript()
{
    if (!state || state->loadedScript.path.empty())
        return;
    LMessageBox box(view.get(),
                    state->loadedScript.modified
                        ? "You have unsaved commands. Do you still want to remove the current batch script file?"
                        : "Do you want to remove the current batch script file?",
                    "Klangor Audio Editor");
    std::strcpy(box.button1, "Remove Batch File");
    std::strcpy(box.button2, "Cancel");
    if (box.Show() != 1)
        return;
    WriteSettingString(kSettingsCurrentUser, "BatchConverter", "LoadedFile", "");
    state->loadedScript.path.clear();
    LoadScript();
    UpdateControls();
}

bool CommandListEditor::OnOK()
{
    if (state && !state->loadedScript.path.empty()) {
        // Rewritten even unchanged, so the file follows the list it ran with.
        if (!WriteBatchScript(view.get(), state->loadedScript.path, state->commands))
            return false;
        state->loadedScript.modified = false;
    }
    return true;
}

void CommandListEditor::UpdateControls()
{
    plat::View* v = view.get();
    if (!v)
        return;
    const int selected = LListView::GetSelectedCount(v, kCommandListView);
    LControl::Enable(this, kCommandRemove, selected > 0);
    bool settings = false;
    if (selected == 1) {
        char text[1024] = {};
        LListView::GetItemTextAt(v, kCommandListView, LListView::GetFirstSelectedRow(v, kCommandListView), 1, text);
        settings = text[0] != 0;
    }
    LControl::Enable(this, kCommandSettings, settings);
    EnableNext(true);
}

void CommandListEditor::OnPageShown()
{
    previewStale = true;
    if (!state)
        return;
    if (state->fileListChanged)
        FillPreviewFileList();
    if (state->loadedScript.path.empty() && !state->runImmediately && !state->quitWhenDone) {
        state->quitWhenDone = false;
        state->autoAdvance = false;
        return;
    }
    if (state->autoAdvance) {
        EnableNext(true);
        advanceRequested = true; // the wizard moves on once the page is shown
    }
}

void CommandListEditor::OnCommand(int command, int extraDetail)
{
    switch (command) {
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
    case kCommandPreviewFileChange:
        previewStale = true;
        return;
    default:
        break;
    }
    LWizardPage::OnCommand(command, extraDetail);
}

void CommandListEditor::OnDestroy()
{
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
