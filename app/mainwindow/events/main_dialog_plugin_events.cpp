// What the plug-in effect window and the effect-chain window post to the main
// window: apply the plug-in (with the channel-count question), hear new
// plug-in settings at once while playing, and preview, apply, play or stop
// the effect chain.

#include "app/mainwindow/life/main_dialog_life_facet.h"
#include "app/mainwindow/events/main_dialog_notifications_facet.h"

#include "app/mainwindow/commands/main_dialog_effect_commands_facet.h"
#include "app/mainwindow/dispatch/main_dialog_dispatch_facet.h"
#include "app/mainwindow/frame/main_dialog_layout_facet.h"
#include "app/mainwindow/transport/main_dialog_play_facet.h"

#include "audio/storage/cache_streams.h"
#include "core/settings/settings_store.h"
#include "core/settings/usage_counter.h"
#include "core/text/formatter.h"
#include "editor/commands/editor_frame.h"
#include "editor/commands/effects/stream/plugin_operation.h"
#include "editor/filewindow/file_window.h"
#include "effects/plugins/plugin_window.h"
#include "toolkit/window/dialogs/message_box.h"
#include "toolkit/window/frames/main_window.h"

#include <algorithm>
#include <cstring>

namespace {

// Numbered events from the plug-in and chain windows enter at OnPluginEvent, which applies one
// plug-in through ApplyPluginEffect, has the player render again, or previews, applies, plays or
// stops the effect chain. Applying a plug-in stops the transport first, settles the selection and
// the channel counts, and then hands a PluginOperation to the effect commands as one undo step.
// The plug-ins whose channel question is switched off are kept in the settings under this section,
// as a Count and numbered keys. The chain events share effectChainTargetMode: preview and apply
// set it, and a later stop event reads it.
constexpr const char* kSuppressSection = "VSTSuppress";

// The assistant bar's actions for the chain window's events.
constexpr uint32_t kActionChainPreview = 12255;
constexpr uint32_t kActionChainApply = 12256;
constexpr uint32_t kActionChainOpened = 12253;

} // namespace

// The keys run from 0 to Count - 1, so a Count of 2 reads "0" and "1". A missing, zero or negative
// Count gives an empty list.
std::vector<std::string> MainDialogLifeFacet::SuppressedPluginNames()
{
    std::vector<std::string> names;
    const int32_t count = ReadSettingInt(kSuppressSection, "Count", 0);
    for (int32_t i = 0; i < count; ++i) {
        char key[16];
        FormatToBuffer(key, sizeof key, "%d", i);
        LStringLongTemplate<char> value;
        ReadSettingLongString(kSettingsCurrentUser, kSuppressSection, key, "", &value);
        names.emplace_back(value.Text());
    }
    return names;
}

// Appends without looking for duplicates, so the caller checks the list first. With Count at 2 the
// name goes under key "2" and Count becomes 3; a negative Count is taken as 0.
void MainDialogLifeFacet::AddSuppressedPluginName(const char* name)
{
    const int32_t count = std::max(ReadSettingInt(kSuppressSection, "Count", 0), 0);
    char key[16];
    FormatToBuffer(key, sizeof key, "%d", count);
    WriteSettingString(kSettingsCurrentUser, kSuppressSection, key, name);
    FormatToBuffer(key, sizeof key, "%d", count + 1);
    WriteSettingString(kSettingsCurrentUser, kSuppressSection, "Count", key);
}

// Leaves the sound as it was when the transport does not stop, no usable file is active, the
// plug-in has no processor or asks for less than one channel, or the user cancels the question.
void MainDialogLifeFacet::ApplyPluginEffect(KRVSTWindow* pluginWindow)
{
    if (!host_.StopTransport(true))
        return;
    KRFileWindow* window = documents_.HasActiveAudioFile() ? facets_.layout.ActiveAudioFileWindow() : nullptr;
    if (!IsUsableFileWindow(window))
        return;
    SelectAllIfEmpty(window);
    KREditDocument& d = *window->Document();
    int32_t channels = 1;
    {
        // The file's channels as a stream over the selection gives them.
        LCutListAudio copy(d.sound);
        // Only the copy is cropped; the document's sound keeps its full length. The selection may
        // run backwards, so its ends are put in order first.
        copy.Crop(std::min(d.selectionStart, d.selectionEnd), std::max(d.selectionStart, d.selectionEnd));
        LSoundSource stream;
        CreateCutListSource(stream, copy);
        if (!stream.IsEmpty() && stream->GetChannels() > 0)
            channels = stream->GetChannels();
    }
    if (!pluginWindow || !pluginWindow->plugin)
        return;
    KRPluginEffect& plugin = *pluginWindow->plugin;
    LSoundProcess* processor = plugin.Processor();
    const int32_t wanted = plugin.RequestedChannelCount();
    if (!processor || wanted < 1)
        return; // nothing that could process the audio
    // Only a plug-in that wants fewer channels than the file asks: a stereo file with a
    // one-channel plug-in gets the question, a mono file with a two-channel plug-in goes straight
    // on.
    if (wanted < channels) {
        const std::string name = plugin.PluginName();
        const std::vector<std::string> suppressed = SuppressedPluginNames();
        if (std::find(suppressed.begin(), suppressed.end(), name) == suppressed.end()) {
            LMessageBox box(window_.view.get(),
                            "The VST requested a different number of channels than the current file "
                            "has.\r\n\r\nWould you like to perform a channel conversion?",
                            "Channel number does not match");
            box.style = 1;
            strcpy(box.button1, "Convert");
            strcpy(box.button2, "Cancel");
            box.showSuppression = true;
            strcpy(box.suppressionText, "Do not show again for this VST");
            if (box.Show() != 1)
                return;
            // Reached only after Convert, so ticking the box and then cancelling stores nothing.
            // Once the name is stored, later runs convert without asking.
            if (box.suppressed)
                AddSuppressedPluginName(name.c_str());
        }
    }
    PluginOperation operation;
    operation.effect = processor;
    operation.pluginChannels = wanted;
    if (facets_.effectCommands.ApplyOperationAsUndoStep(window, operation, operation.GetName(), false, operation.GetName()))
        IncrementUsageCounter("ApplyVST");
}

void MainDialogLifeFacet::OnPluginEvent(int32_t code, int64_t p1, int64_t)
{
    // With exactly one open file the chain runs on its window at once; with none or several the
    // target menu is shown instead. The mode is set before either, so it is in place whichever way
    // the chain starts.
    auto chainOnActiveOrChosen = [this](int32_t mode, bool apply, uint32_t action) {
        facets_.dispatch.effectChainTargetMode = mode;
        if (documents_.GetOpenFileCount() == 1) {
            KRFileWindow* window = documents_.HasActiveAudioFile() ? facets_.layout.ActiveAudioFileWindow() : nullptr;
            auto& run = apply ? furniture_.windowUtilities.applyEffectChain
                              : furniture_.windowUtilities.previewEffectChain;
            if (window && run)
                run(window);
        } else if (furniture_.windowUtilities.showChainTargetMenu) {
            furniture_.windowUtilities.showChainTargetMenu();
        }
        if (host_.IsAssistantBarShown()) {
            frame_.EditorWindowNotes().NoteAction(action);
            host_.RefreshAssistantBar();
        }
    };
    switch (code) {
    case 201: {
        // New plug-in settings are heard from what plays now: what the device
        // has buffered beyond its reserve is rendered again.
        if (!host_.IsPlayerPlaying())
            return;
        LSoundPlayer* player = notifications_.player.get();
        if (!player)
            return;
        // Hold and release must stay paired, also when the player has no source, so nothing may
        // return between them.
        player->HoldFeeder();
        if (!player->Source().IsEmpty())
            player->RenderAgain();
        player->ReleaseFeeder();
        return;
    }
    case 202:
        ApplyPluginEffect(reinterpret_cast<KRVSTWindow*>(p1));
        return;
    case 206:
        chainOnActiveOrChosen(2, false, kActionChainPreview);
        return;
    case 207:
        chainOnActiveOrChosen(1, true, kActionChainApply);
        return;
    case 208:
        facets_.play.PlayWithEffects();
        return;
    case 216:
        // A preview (206) leaves mode 2 and an apply (207) mode 1, so this event stops the
        // transport only if the chain was last started as a preview.
        if (facets_.dispatch.effectChainTargetMode == 2)
            host_.StopTransport(true);
        return;
    case 217:
        if (host_.IsAssistantBarShown()) {
            frame_.EditorWindowNotes().NoteAction(kActionChainOpened);
            host_.RefreshAssistantBar();
        }
        return;
    default:
        return;
    }
}
