// The effect sub-menus of the tool bar's drop-downs and the menu bar, the
// effect chain applied to and previewed on a file, the file it goes to, the
// waveform's context menu and the alert for files changed on disk.

#include "app/mainwindow/commands/effect_menu_facet_host.h"
#include "app/mainwindow/commands/main_dialog_file_commands_facet.h"
#include "app/mainwindow/commands/shown_effect_menu_dialogs.h"
#include "app/mainwindow/commands/main_dialog_tool_commands_facet.h"
#include "app/mainwindow/dispatch/active_file_refresh.h"
#include "app/mainwindow/dispatch/command_table.h"
#include "app/mainwindow/dispatch/main_dialog_dispatch_facet.h"
#include "app/mainwindow/dispatch/main_dialog_refresh_facet.h"
#include "app/mainwindow/documents/main_dialog_creation_facet.h"
#include "app/mainwindow/documents/main_dialog_documents.h"
#include "app/mainwindow/events/main_dialog_events_facet.h"
#include "app/mainwindow/editing/main_dialog_split_facet.h"
#include "app/mainwindow/guide/main_dialog_start_screen_facet.h"
#include "app/mainwindow/transport/main_dialog_play_facet.h"
#include "editor/commands/editor_frame.h"
#include "editor/commands/menus/context_menu.h"

#include "app/mainwindow/commands/command_groups.h"
#include "app/mainwindow/documents/tabbed_file_window.h"
#include "audio/analysis/analyzer_registry.h"
#include "core/settings/feature_flags.h"
#include "core/settings/settings_store.h"
#include "core/settings/usage_counter.h"
#include "core/text/paths.h"
#include "editor/commands/effects/effect_chain.h"
#include "editor/filewindow/file_window.h"
#include "effects/processors/sound_process_multi.h"
#include "platform/ui/application.h"
#include "toolkit/window/dialogs/message_box.h"
#include "toolkit/window/menus/menu.h"
#include "toolkit/window/transfer/clipboard.h"

#include <cstdio>
#include <string>

namespace {

// Builds menus from plain KRMenuNode trees and runs the effect chain on a file. A menu's nodes are
// first made from a snapshot in KREditContextState, then adjusted by the enabling table where
// needed, and AddNodes finally turns them into platform menu items. Applying the chain goes
// through an undo point that is dropped again when the run fails, while a preview plays the chain
// without one. After an activation the same facet refreshes the status displays and may look for
// files changed on disk.
constexpr int kCursorSourceChain = 4;
// Target ids run without gaps from 501 to at most 545, which is 501 + 45 - 1.
constexpr int kFirstChainTarget = 501;
constexpr int kChainTargetCount = 45;

// Unset counts as on.
bool SettingOn(const char* section, const char* name)
{
    const std::string v = SettingText(section, name);
    // Only the first character counts: an empty value and "1" are on, "0" is off. The empty test
    // must come first, as it decides the default.
    return v.empty() || v[0] != '0';
}

// Only a set value that is not "0".
bool SettingSet(const char* section, const char* name)
{
    // The same test with the opposite default: an empty value is off here, so choosing between the
    // two helpers chooses what a user without the setting gets.
    const std::string v = SettingText(section, name);
    return !v.empty() && v[0] != '0';
}

// The main window's own split and join sub-menus of the edit context menu.
struct ContextSubmenus
{
    MainDialogSplitFacet& split;
    MainDialogStartScreenFacet& join;
};

// The split and join sub-menus come only with w (the effect sub-menus have none).
void AddNodes(const ContextSubmenus* w, LMenu* holder, const std::vector<KRMenuNode>& nodes,
              const KREditContextState& s)
{
    // Nodes are added in order, and a submenu is filled by a recursive call before it is attached
    // to its parent.
    for (const KRMenuNode& n : nodes) {
        if (n.separator) {
            LCocoaMenuImpl::AddSeparator(holder->menu);
            continue;
        }
        if (n.submenu) {
            platform::Ref<platform::Menu> sub = LCocoaMenuImpl::CreateMenu(n.title.c_str());
            // The copy carries the parent's window and flag into the submenu, and only the menu
            // pointer is replaced. Changing holder itself would send the parent's remaining items
            // into the submenu.
            LMenu inner = *holder;
            inner.menu = sub.get();
            // The split and join sub-menus are the main window's own.
            if (w && n.children.empty() && n.title == "Split") {
                w->split.ShowSplitMenu(&inner);
                // The table holds here too (no split in separate-channel editing).
                for (int i = 0; i < sub->ItemCount(); ++i)
                    if (platform::MenuItem* item = sub->ItemAt(i); item && !item->IsSeparator())
                        item->SetEnabled(EditContextItemEnabled(item->Tag(), item->IsEnabled(), s));
            } else if (w && n.children.empty() && n.title == "Join") {
                w->join.AddJoinMenuItems(&inner);
            } else {
                AddNodes(w, &inner, n.children, s);
            }
            LCocoaMenuImpl::AddSubmenu(holder->menu, n.title.c_str(), sub.get());
            continue;
        }
        // The enabled and checked marks come straight from the node, so any table must have been
        // applied to the tree before this call. The state s is not consulted for plain commands.
        if (platform::MenuItem* item = LMenu::AddCommand(holder, n.id, n.title.c_str())) {
            item->SetEnabled(n.enabled);
            item->SetChecked(n.checked);
        }
    }
}

// What the effect sub-menus outside the context menu are enabled by.
KREditContextState EffectMenuState(MainDialogDocuments& documents, MainDialogRefreshFacet& refresh)
{
    // Fields not set here keep their defaults, so these menus must not depend on selection, cursor
    // or channel state.
    KREditContextState s;
    s.hasAudio = documents.HasActiveAudioFile();
    s.noiseSample = refresh.HasCapturedNoiseSample();
    s.removeClipping = IsFeatureVariantOn("ED7d");
    s.aiNoiseReduction = IsFeatureVariantOn("RGXd");
    return s;
}

void ApplyEffectTable(std::vector<KRMenuNode>* nodes, const KREditContextState& s)
{
    // Works in place and recurses through submenus. Only command nodes get a new enabled value; a
    // submenu's own flag stays as it was, and separators are skipped.
    for (KRMenuNode& n : *nodes) {
        if (n.submenu)
            ApplyEffectTable(&n.children, s);
        else if (!n.separator)
            n.enabled = EditContextItemEnabled(n.id, n.enabled, s);
    }
}

} // namespace

// The effect sub-menus of the tool bar's drop-downs and the menu bar ----------------

void ShownEffectMenuDialogs::ShowVoiceEffectsMenu(LMenu* menu, bool hasAudio, const char* presetVariant,
                                                  int anonymous)
{
    if (!menu || !menu->menu)
        return;
    // Six is the size of the array, so the loop is bounded by both it and kVoicePresetGroupCount.
    // Groups beyond the sixth would not appear, and missing ones stay empty.
    KRPresetGroup groups[6];
    for (int g = 0; g < 6 && g < kVoicePresetGroupCount; ++g)
        for (const auto& preset : creation_.voicePresets.groups[g])
            groups[g].emplace_back(preset.id, preset.displayName);
    std::vector<KRMenuNode> nodes;
    // A null presetVariant counts as off without asking for the feature.
    AddVoiceEffectsItems(&nodes, hasAudio, presetVariant && IsFeatureVariantOn(presetVariant), anonymous != 0,
                         groups);
    // A default state is enough because AddNodes reads it only in the Split branch, which needs a
    // non-null first argument. The enabled flags are those AddVoiceEffectsItems set.
    AddNodes(nullptr, menu, nodes, KREditContextState());
}

void ShownEffectMenuDialogs::ShowSpeedPitchMenu(LMenu* menu)
{
    if (!menu || !menu->menu)
        return;
    std::vector<KRMenuNode> nodes;
    AddSpeedPitchItems(&nodes, ChooseFeatureVariant("KLANGORProfbcfxon", "KLANGORProfbcfxoff"));
    const KREditContextState s = EffectMenuState(documents_, refresh_);
    // The table has to run before AddNodes, which copies each node's enabled flag into the menu
    // item.
    ApplyEffectTable(&nodes, s);
    AddNodes(nullptr, menu, nodes, s);
}

void ShownEffectMenuDialogs::ShowEffectsMenu(LMenu* menu)
{
    if (!menu || !menu->menu)
        return;
    const KREditContextState s = EffectMenuState(documents_, refresh_);
    std::vector<KRMenuNode> nodes;
    AddEffectsItems(&nodes, s);
    ApplyEffectTable(&nodes, s);
    AddNodes(nullptr, menu, nodes, s);
}

// The effect chain ----------------------------------------------------------------

int MainDialogPlayFacet::RunChainOverSelection(KRFileWindow* window)
{
    // The operation is a local that the task lambda captures by reference, like the document, so
    // the task must be finished when RunEffectTask returns. The caller must have checked that
    // effectChain and the window's document are not null.
    KRChainOperation operation(*effectChain);
    KREditDocument& d = *window->Document();
    return host_.RunEffectTask("Applying Effects",
                               [&](LTaskContext* task) { return ApplyEffectsTask(task, operation, d); });
}

void MainDialogPlayFacet::ApplyEffectChain(KRFileWindow* window)
{
    // The null test comes first, so a missing window leaves the transport running. A transport
    // that does not stop ends the command before anything is changed.
    if (!window || !host_.StopTransport(true))
        return;
    documents_.ActivateFileWindow(window);
    // The selection is settled before the undo point and the run, so with nothing selected the
    // chain works on the whole file.
    SelectAllIfEmpty(window);
    // The point must exist before the chain touches the sound, since a failed run below discards
    // the last undo state. Without a point the chain does not run.
    if (!frame_.CreateUndoPoint(window, "Apply Effect Chain", true, true, nullptr))
        return;
    if (effectChain && effectChain->Count() > 0) {
        if (RunChainOverSelection(window) != kEffectDone) {
            // The operation left the sound as it was.
            frame_.DiscardLastUndoState(window);
            UpdateHistoryDialog();
            return;
        }
        // Reached only after a successful run; the window has to take over the changed document
        // before the edit is finished.
        window->SyncWithDocument();
    }
    frame_.FinishEditAction(window, nullptr);
    IncrementUsageCounter("EffChApply");
}

void MainDialogDispatchFacet::ApplyEffectChainToFile(KRFileWindow* window)
{
    facets.play.ApplyEffectChain(window);
}

void MainDialogDispatchFacet::PreviewEffectChainOnFile(KRFileWindow* window)
{
    facets.play.PreviewEffectChain(window);
}

void MainDialogPlayFacet::ShowChainTargetMenu()
{
    chainTargetMenu.clear();
    for (KRTabbedFileWindow* container : documents_.LockFileWindowList())
        for (auto& w : container->windows) {
            // Skipped windows use up no id. The limit is tested with continue, not a return, so
            // that the unlock after the loops is still reached.
            if (w->closing || !w->Document() || chainTargetMenu.size() >= size_t(kChainTargetCount))
                continue;
            // The id is the first target plus the entry's index: the third listed file gets 501 +
            // 2 = 503. To map a chosen id back, use chainTargetMenu and not the window's position,
            // because skipped windows shift the count.
            chainTargetMenu.emplace_back(kFirstChainTarget + int32_t(chainTargetMenu.size()),
                                         GetFileNamePart(w->Document()->Path()));
        }
    documents_.UnlockFileWindowList();
    // The menu opens after the unlock, so the window list is not held while the user chooses.
    facets_.dispatch.TrackPopupMenu(chainTargetMenu);
}

void MainDialogPlayFacet::PreviewEffectChain(KRFileWindow* window)
{
    // Unlike applying, a preview stops the transport before it looks at the window, so playback
    // ends even when there is no usable file.
    if (!host_.StopTransport(true) || !window || window->closing || !window->Document())
        return;
    documents_.ActivateFileWindow(window);
    KREditDocument& d = *window->Document();
    // A cursor at or past the end of the selection goes back to its start: with 1000 to 5000
    // selected, a cursor at 5000 moves to 1000, while one at 3000 stays.
    if (d.IsSelectionEffective() && d.cursor >= d.selectionEnd)
        window->SetCursorPosition(d.selectionStart, kCursorSourceChain);
    if (!effectChain)
        return;
    LSoundSource selection;
    CreatePlaybackSource(selection, window);
    if (!PlayThroughEffectChain(*effectChain, selection))
        return;
    host_.UpdatePauseScrubButton();
    // The mode is set and the use counted only once playback has started; a failed start leaves
    // both alone.
    effectPlayMode = 2;
    IncrementUsageCounter("EffChPlay");
}

// Files changed on disk -----------------------------------------------------------

void MainDialogPlayFacet::RefreshAfterActivation()
{
    window_.UpdateControls();
    facets_.events.UpdateFileLengthStatus();
    activeFile_.UpdateFormatStatus();
    host_.UpdateFileWindowLayout();
    // Recorder states 1 and 2 skip the disk check altogether, so no alert comes up in them.
    const int32_t recorder = host_.RecorderState();
    if (recorder != 1 && recorder != 2 && IsFileModAlertEnabled()) {
        char value[kSettingTextSize];
        ReadSettingString(kSettingsCurrentUser, "Settings", "FileModAlert", "", value);
        // An unset value is an empty string, whose first character is the terminator and not '0',
        // so the alert defaults to on. A stored "0" switches the flag off and skips the check.
        const bool on = value[0] != '0';
        SetFileModAlertEnabled(on);
        if (on)
            ShowFileModifiedAlert();
    }
    facets_.events.UpdateSelectionStatus(true);
    facets_.toolCommands.RefreshFrequencyAnalysis();
    UpdateHistoryDialog();
}

void MainDialogPlayFacet::ShowFileModifiedAlert()
{
    // The alert itself is the activation's check; never two at once.
    if (facets_.fileCommands.fileModCheckRunning)
        return;
    // The flag guards against reentry: an activation that arrives while the check runs returns at
    // the test above. It must be cleared after the call, or later activations would never check
    // again.
    facets_.fileCommands.fileModCheckRunning = true;
    facets_.fileCommands.CheckFileModifiedOnDisk();
    facets_.fileCommands.fileModCheckRunning = false;
}

// The waveform's context menu -----------------------------------------------------

KREditContextState MainDialogPlayFacet::EditContextState(KRFileWindow* window)
{
    KREditContextState s;
    // The window and its document must not be null here; ShowEditContextMenu tests both before
    // calling.
    KREditDocument& d = *window->Document();
    s.hasAudio = documents_.HasActiveAudioFile();
    s.length = d.sound.GetLength();
    s.cursor = d.cursor;
    s.validSelection = d.IsSelectionValid();
    // For a sound of 48000 samples this needs a selection of exactly 0 to 48000; a spectral
    // selection never counts as the whole file.
    s.wholeSelected = d.selectionStart == 0 && d.selectionEnd == s.length && !d.spectralSelection;
    s.separateChannelEdit = window->separateChannelView && d.channelEditMode == 2;
    s.channels = d.sound.GetChannels();
    if (s.channels >= 2) {
        // Flags made for another channel count do not apply.
        if (window->channelMuteCount != uint64_t(s.channels))
            window->ClearChannelMutes();
        // One entry per channel in channel order, so a stereo file with its second channel muted
        // gives false, true. With fewer than two channels the list stays empty.
        for (int c = 0; c < s.channels; ++c)
            s.mutes.push_back(window->IsChannelMuted(uint8_t(c)));
    }
    s.hasBookmarks = !d.bookmarks.empty();
    s.canUndo = d.CanUndo();
    s.canRedo = d.CanRedo();
    s.sampleEditing = window->sampleEditMode;
    s.regionUnderCursor = refresh_.HasCurrentRegion(window);
    s.projectHasRegions = refresh_.ProjectHasRegions();
    s.clipType = refresh_.ClipTypeAtCursor(window);
    s.beatMarksShown = window->mainView.showBeatMarks;
    s.speechAvailable = IsSpeechAnalyzerFeatureOn();
    s.speechShown = refresh_.Answers().IsSpeechAnalysisShown();
    s.speechVoiceTitle = s.hasAudio && refresh_.Answers().SpeechPhrasesSuggestVoice(window);
    s.pasteboardAudioOrText = ClipboardHasType(kUTTypeAIFFAudio) || ClipboardHasText();
    s.noiseSample = refresh_.HasCapturedNoiseSample();
    // State 2 of the recorder counts as idle even while the player is playing.
    s.recordIdle = !host_.IsPlayerPlaying() || host_.RecorderState() == 2;
    s.standby = SettingSet("Recorder", "Standby");
    s.metronome = SettingSet("Settings", "MetronomeEnabled");
    s.countdown = SettingSet("Recorder", "Preroll");
    s.silenceDetection = SettingOn("Settings", "SilenceDetectionEnable");
    s.colouringClipTypes = SettingSet("Settings", "ColoringClipTypes");
    s.playSpeedCommand = GetPlaySpeedCommandId();
    s.playItems = IsFeatureVariantOn("XZKi");
    s.splitAtTop = ChooseFeatureVariant("KLANGORCmspliton", "KLANGORCmsplitoff");
    s.voicePresetsOn = IsFeatureVariantOn("K3sb");
    s.broadcastProfile = ChooseFeatureVariant("KLANGORProfbcfxon", "KLANGORProfbcfxoff");
    s.removeClipping = IsFeatureVariantOn("ED7d");
    s.aiNoiseReduction = IsFeatureVariantOn("RGXd");
    for (int g = 0; g < 6 && g < kVoicePresetGroupCount; ++g)
        for (const auto& preset : facets_.creation.voicePresets.groups[g])
            s.presetGroups[g].emplace_back(preset.id, preset.displayName);
    for (const RegionColourEntry& c : window->mainView.regionColours)
        s.regionColours.emplace_back(c.id, c.name);
    return s;
}

void MainDialogPlayFacet::ShowEditContextMenu()
{
    KRFileWindow* window = documents_.GetActiveFileWindow();
    if (!window || window->closing || !window->Document())
        return;
    // One snapshot both builds the menu and sets its Split items, so the two cannot disagree if
    // the file changes in between.
    const KREditContextState state = EditContextState(window);
    lastEditContextMenu = BuildEditContextMenu(state);
    TrackEditContextMenu(lastEditContextMenu, state);
}

void MainDialogPlayFacet::TrackEditContextMenu(const std::vector<KRMenuNode>& items,
                                               const KREditContextState& state)
{
    // Without a view nothing pops up, but lastEditContextMenu has already been filled by the
    // caller.
    if (!window_.view)
        return;
    platform::Ref<platform::Menu> menu = LCocoaMenuImpl::CreateMenu("");
    LMenu holder;
    // The holder keeps a raw pointer, so the reference above must live until tracking has ended.
    holder.menu = menu.get();
    holder.window = &window_;
    holder.flag = true;
    const ContextSubmenus submenus{facets_.split, facets_.startScreen};
    AddNodes(&submenus, &holder, items, state);
    LMenu::TrackPopupAtMouse(&holder, &window_);
}

bool MainDialogPlayFacet::HandleHistoryCommand(int command)
{
    // The result tells the caller whether the command was taken; other numbers return false and
    // change nothing.
    if (command == 2072) {
        ShowHistoryManager();
        return true;
    }
    return false;
}
