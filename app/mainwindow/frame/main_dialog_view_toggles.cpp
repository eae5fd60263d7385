// View toggles: the command bar's visibility and side, the View menu's
// checks for channel mode and spectrogram, dB lines, beat marks, channel
// mutes, multicolour waveforms, clip-type colouring, edit markers, and the
// modified mark on a file's tab. The states live in "Settings" and in the
// file windows; these apply them to every open window.

#include "app/mainwindow/frame/main_dialog_layout_facet.h"

#include "app/mainwindow/dispatch/main_dialog_refresh_facet.h"
#include "app/mainwindow/documents/main_dialog_documents.h"
#include "app/mainwindow/documents/main_dialog_window_tabs_facet.h"
#include "app/mainwindow/transport/main_dialog_play_facet.h"
#include "app/mainwindow/transport/main_dialog_record_facet.h"
#include "app/mainwindow/documents/tabbed_file_window.h"
#include "core/settings/feature_flags.h"
#include "core/settings/settings_store.h"
#include "core/settings/usage_counter.h"
#include "editor/filewindow/edit_document.h"
#include "editor/filewindow/file_window.h"
#include "editor/filewindow/waveform_view.h"
#include "platform/ui/view.h"
#include "toolkit/window/frames/main_window.h"

#include <algorithm>

namespace {

std::string ReadText(const char* name)
{
    char value[kSettingTextSize];
    ReadSettingString(kSettingsCurrentUser, "Settings", name, "", value);
    return value;
}

// Empty counts as on.
bool OnUnlessZero(const char* name)
{
    // Indexing an empty std::string at 0 gives '\0', which is not '0', so a setting never written
    // needs no test of its own.
    return ReadText(name)[0] != '0';
}

// Empty counts as off.
bool SetAndNotZero(const char* name)
{
    const std::string v = ReadText(name);
    // Here the emptiness test is needed, because the '\0' of an empty text would otherwise pass as
    // on.
    return !v.empty() && v[0] != '0';
}

} // namespace

// The containers own the windows and the list holds plain pointers, so use it at once and do not
// keep it. A window in it may have no document; callers that need one must check.
std::vector<KRFileWindow*> MainDialogLayoutFacet::ViewableFileWindows()
{
    std::vector<KRFileWindow*> out;
    for (KRTabbedFileWindow* container : documents_.ContainerList())
        for (auto& w : container->windows)
            if (w && !w->recording)
                out.push_back(w.get());
    return out;
}

// Unlike the status bar's lookup, this one can return a window without a document.
KRFileWindow* MainDialogLayoutFacet::ActiveAudioFileWindow()
{
    KRFileWindow* window = documents_.GetActiveFileWindow();
    return window && !window->recording ? window : nullptr;
}

void MainDialogLayoutFacet::LayoutCommandBar()
{
    window_.CheckMenuItem(10001, OnUnlessZero("ShowCommandBar"));
    // Only an exact "0" selects 10003; an empty setting or any other text selects 10002.
    window_.CheckMenuRadioItem(10002, 10003, ReadText("ShowCommandBarLeft") == "0" ? 10003 : 10002);
    KRFileWindow* window = ActiveAudioFileWindow();
    if (!window) {
        // With no audio window there is no mode to show, so the channel and spectrogram checks are
        // all cleared.
        for (int command : {5012, 5013, 5014, 5018, 5019})
            window_.CheckMenuItem(command, false);
        window_.UpdateControls();
        return;
    }
    // Without a document the mode is -1, which matches none of the three items and leaves them
    // unchecked.
    const int32_t mode = window->Document() ? window->Document()->channelEditMode : -1;
    WriteSettingInt("Settings", "DisplayMode", mode);
    window_.CheckMenuItem(5012, mode == 0);
    window_.CheckMenuItem(5013, mode == 1);
    window_.CheckMenuItem(5014, mode == 2);
    if (mode == 2 && !window->separateChannelView) {
        // The count lives in the settings, so the tip appears three times in all, across runs: it
        // shows at counts 0, 1 and 2, and at 3 it stays away.
        const int32_t shown = ReadSettingInt("Settings", "SeparateChannelHintRunCount", 0);
        if (shown < 3) {
            refresh_.Furniture().ShowFileWindowTip(window, kViewSeparateEditing,
                                                   "Use this button to enable separate channel editing mode.");
            WriteSettingInt("Settings", "SeparateChannelHintRunCount", shown + 1);
        }
    }
    // 5018 and 5019 stand for scale 0 and 1 of the same view, so at most one is checked, and
    // neither while the spectrogram is hidden.
    window_.CheckMenuItem(5018, window->spectrogramShown && window->spectrogramScale == 0);
    window_.CheckMenuItem(5019, window->spectrogramShown && window->spectrogramScale == 1);
    window_.UpdateControls();
}

void MainDialogLayoutFacet::ToggleCommandBar()
{
    // Holds the state before the change. The opposite is written ahead of the relayout, and the
    // usage counter names the action just taken.
    const bool shown = OnUnlessZero("ShowCommandBar");
    WriteSettingString(kSettingsCurrentUser, "Settings", "ShowCommandBar", shown ? "0" : "1");
    RelayoutForCommandBar();
    IncrementUsageCounter(shown ? "CmdBarHide" : "CmdBarShow");
}

void MainDialogLayoutFacet::RelayoutForCommandBar()
{
    host_.UpdateFileWindowLayout();
}

void MainDialogLayoutFacet::ApplyDbLinesSetting()
{
    // The setting is read, not changed, so whoever toggles it must store the new value before
    // calling this.
    const bool on = SetAndNotZero("ShowDBLines");
    for (KRFileWindow* w : ViewableFileWindows()) {
        w->mainView.showDbLines = on;
        w->mainView.Redraw();
        w->ruler.UpdateViewButtons();
    }
    window_.UpdateControls();
}

void MainDialogLayoutFacet::SetBeatMarks(bool on)
{
    // Asked for during a take: turned on when the take stops.
    KRFileWindow* active = documents_.GetActiveFileWindow();
    // Only turning on is put off. Turning off during a take stores "0" at once, but no window
    // changes, since ActiveAudioFileWindow leaves out a recording one.
    if (on && active && active->recording) {
        record_.beatMarksRequested = true;
        return;
    }
    WriteSettingString(kSettingsCurrentUser, "Settings", "ShowBeatMarks", on ? "1" : "0");
    if (KRFileWindow* w = ActiveAudioFileWindow())
        w->ShowBeatMarks(on);
}

// Flips what the active window shows, not the stored setting, so the two agree again after the
// call. Without an audio window it does nothing.
void MainDialogLayoutFacet::ToggleBeatMarks()
{
    if (KRFileWindow* w = ActiveAudioFileWindow())
        SetBeatMarks(!w->mainView.showBeatMarks);
}

void MainDialogLayoutFacet::RestartPlayback()
{
    // The player alone: an overdub's recording goes on. A scrub reads the
    // sound without the mutes and is left as it is.
    if (!host_.IsPlayerPlaying() || (windowTabs_.scrubActive && play_.scrubSource != nullptr))
        return;
    // Callers change the mute flags first, so the playback started here begins with the new flags
    // in place.
    host_.StopPlayback();
    host_.Play(-1);
}

// True means there was a document to act on, not that any channel had been muted.
bool MainDialogLayoutFacet::ClearAllChannelMutes()
{
    KRFileWindow* w = ActiveAudioFileWindow();
    if (!w || !w->Document())
        return false;
    w->ClearChannelMutes();
    RestartPlayback();
    return true;
}

void MainDialogLayoutFacet::RedrawActiveWaveform()
{
    if (KRFileWindow* w = ActiveAudioFileWindow())
        w->mainView.Redraw();
}

namespace {

// The mute flags change only where the window keeps one per channel.
bool HasMuteFlag(const KRFileWindow& w, uint8_t channel)
{
    // Both the count and the list must reach the channel. Channels count from 0, so with two flags
    // channel 2 has none.
    return w.channelMuteCount > channel && w.channelMutes.size() > channel;
}

} // namespace

bool MainDialogLayoutFacet::ToggleChannelMute(uint8_t channel)
{
    KRFileWindow* w = ActiveAudioFileWindow();
    if (!w || !w->Document())
        return false;
    if (HasMuteFlag(*w, channel)) {
        // Worked out before the stereo clear below, which would wipe the old flag. From {1, 0},
        // toggling channel 0 gives next = 0 and ends at {0, 0}; toggling channel 1 gives next = 1
        // and ends at {0, 1}.
        const uint8_t next = w->channelMutes[channel] ? 0 : 1;
        // A stereo file mutes one channel at most.
        if (w->Document()->sound.GetChannels() == 2)
            std::fill(w->channelMutes.begin(), w->channelMutes.end(), 0);
        w->channelMutes[channel] = next;
        w->mainView.InvalidateChannelAreas();
    }
    // Reached even when the channel has no flag: playback still restarts, the use is counted and
    // the result is true.
    RestartPlayback();
    IncrementUsageCounter("MuteChan");
    return true;
}

bool MainDialogLayoutFacet::UnmuteChannel(uint8_t channel)
{
    KRFileWindow* w = ActiveAudioFileWindow();
    if (!w || !w->Document())
        return false;
    if (HasMuteFlag(*w, channel)) {
        // In a stereo file this clears both flags whichever channel is named; with other channel
        // counts the remaining mutes stay.
        if (w->Document()->sound.GetChannels() == 2)
            std::fill(w->channelMutes.begin(), w->channelMutes.end(), 0);
        w->channelMutes[channel] = 0;
    }
    RestartPlayback();
    return true;
}

// Applies the stored "MulticolorMode" to the open windows and does not flip it, so the setting
// must be written first.
void MainDialogLayoutFacet::ToggleMulticolorMode()
{
    const bool on = SetAndNotZero("MulticolorMode");
    for (KRFileWindow* w : ViewableFileWindows()) {
        // Only two-channel documents take the mode; other windows keep their flag as it is.
        if (!w->Document() || w->Document()->sound.GetChannels() != 2)
            continue;
        w->mainView.multicolour = on;
        w->mainView.Redraw();
        w->ruler.UpdateViewButtons();
    }
    window_.UpdateControls();
    IncrementUsageCounter("Multicolor");
}

void MainDialogLayoutFacet::ToggleClipTypeColouring()
{
    const bool on = OnUnlessZero("ColoringClipTypes");
    for (KRFileWindow* w : ViewableFileWindows()) {
        // The overview must change along with the main view, or the two would colour the same
        // clips differently.
        for (KRWaveformView* v : {&w->mainView, &w->overviewView}) {
            v->clipTypeColouring = on;
            v->Redraw();
        }
        w->ruler.UpdateViewButtons();
    }
    window_.UpdateControls();
    IncrementUsageCounter("ColrClpTyp");
}

void MainDialogLayoutFacet::ApplyEditMarkersSetting()
{
    const bool on = OnUnlessZero("ShowEditMarkers");
    for (KRFileWindow* w : ViewableFileWindows())
        for (KRWaveformView* v : {&w->mainView, &w->overviewView}) {
            v->showEditMarkers = on;
            v->Redraw();
        }
    if (KRFileWindow* w = ActiveAudioFileWindow()) {
        const LCutListAudio* list = GetDocumentCutList(w->Document());
        char key[kSettingKeySize];
        MakeSettingKey(key, "Settings", "ShowEditMarkersBbT");
        // A cut list of two segments or more has at least one inner boundary to mark. The "0" is
        // written only if the setting does not exist, so a value already there survives later
        // calls.
        if (list && list->SegmentCount() >= 2 && on && !SettingExists(kSettingsCurrentUser, key))
            WriteSettingString(kSettingsCurrentUser, "Settings", "ShowEditMarkersBbT", "0");
        w->ruler.UpdateViewButtons();
    }
    window_.UpdateControls();
    if (on) {
        ChooseFeatureVariant("KLANGORShwchgln3on", "KLANGORShwchgln3off");
        IncrementUsageCounter("Shwchgln");
    }
}

void MainDialogLayoutFacet::SetFileTabModified(KRFileWindow* window, bool modified)
{
    // A null window is ignored, and so is one that no container holds. The search stops at the
    // first container that has it.
    if (!window)
        return;
    for (KRTabbedFileWindow* container : documents_.ContainerList())
        if (container->Contains(window)) {
            container->SetTabTitle(window, modified);
            return;
        }
}
