// View toggles: the command bar's visibility and side, the View menu's
// checks for channel mode and spectrogram, dB lines, beat marks, channel
// mutes, multicolour waveforms, clip-type colouring, edit markers, and the
// modified mark on a file's tab. The states live in "Settings" and in the
// file windows; these apply them to every open window.

#include "app/mainwindow/main_dialog.h"

#include "app/mainwindow/documents/tabbed_file_window.h"
#include "core/settings/feature_flags.h"
#include "core/settings/settings_store.h"
#include "core/settings/usage_counter.h"
#include "editor/filewindow/edit_document.h"
#include "editor/filewindow/file_window.h"
#include "editor/filewindow/waveform_view.h"
#include "platform/ui/view.h"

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
    return ReadText(name)[0] != '0';
}

// Empty counts as off.
bool SetAndNotZero(const char* name)
{
    const std::string v = ReadText(name);
    return !v.empty() && v[0] != '0';
}

} // namespace

std::vector<KRFileWindow*> MainDialog::ViewableFileWindows()
{
    std::vector<KRFileWindow*> out;
    for (KRTabbedFileWindow* container : creationFacet.containerList)
        for (auto& w : container->windows)
            if (w && !w->recording)
                out.push_back(w.get());
    return out;
}

KRFileWindow* MainDialog::ActiveAudioFileWindow()
{
    KRFileWindow* window = GetActiveFileWindow();
    return window && !window->recording ? window : nullptr;
}

void MainDialog::LayoutCommandBar()
{
    CheckMenuItem(10001, OnUnlessZero("ShowCommandBar"));
    CheckMenuRadioItem(10002, 10003, ReadText("ShowCommandBarLeft") == "0" ? 10003 : 10002);
    KRFileWindow* window = ActiveAudioFileWindow();
    if (!window) {
        for (int command : {5012, 5013, 5014, 5018, 5019})
            CheckMenuItem(command, false);
        UpdateControls();
        return;
    }
    const int32_t mode = window->Document() ? window->Document()->channelEditMode : -1;
    WriteSettingInt("Settings", "DisplayMode", mode);
    CheckMenuItem(5012, mode == 0);
    CheckMenuItem(5013, mode == 1);
    CheckMenuItem(5014, mode == 2);
    if (mode == 2 && !window->separateChannelView) {
        const int32_t shown = ReadSettingInt("Settings", "SeparateChannelHintRunCount", 0);
        if (shown < 3) {
            ShowFileWindowTip(window, kViewSeparateEditing,
                              "Use this button to enable separate channel editing mode.");
            WriteSettingInt("Settings", "SeparateChannelHintRunCount", shown + 1);
        }
    }
    CheckMenuItem(5018, window->spectrogramShown && window->spectrogramScale == 0);
    CheckMenuItem(5019, window->spectrogramShown && window->spectrogramScale == 1);
    UpdateControls();
}

void MainDialog::ToggleCommandBar()
{
    const bool shown = OnUnlessZero("ShowCommandBar");
    WriteSettingString(kSettingsCurrentUser, "Settings", "ShowCommandBar", shown ? "0" : "1");
    RelayoutForCommandBar();
    IncrementUsageCounter(shown ? "CmdBarHide" : "CmdBarShow");
}

void MainDialog::RelayoutForCommandBar()
{
    UpdateFileWindowLayout();
}

void MainDialog::ApplyDbLinesSetting()
{
    const bool on = SetAndNotZero("ShowDBLines");
    for (KRFileWindow* w : ViewableFileWindows()) {
        w->mainView.showDbLines = on;
        w->mainView.Redraw();
        w->ruler.UpdateViewButtons();
    }
    UpdateControls();
}

void MainDialog::SetBeatMarks(bool on)
{
    // Asked for during a take: turned on when the take stops.
    KRFileWindow* active = GetActiveFileWindow();
    if (on && active && active->recording) {
        beatMarksRequested = true;
        return;
    }
    WriteSettingString(kSettingsCurrentUser, "Settings", "ShowBeatMarks", on ? "1" : "0");
    if (KRFileWindow* w = ActiveAudioFileWindow())
        w->ShowBeatMarks(on);
}

void MainDialog::ToggleBeatMarks()
{
    if (KRFileWindow* w = ActiveAudioFileWindow())
        SetBeatMarks(!w->mainView.showBeatMarks);
}

void MainDialog::RestartPlayback()
{
    // The player alone: an overdub's recording goes on. A scrub reads the
    // sound without the mutes and is left as it is.
    if (!IsPlayerPlaying() || (windowTabsFacet.scrubActive && scrubSource))
        return;
    StopPlayback();
    Play(-1);
}

bool MainDialog::ClearAllChannelMutes()
{
    KRFileWindow* w = ActiveAudioFileWindow();
    if (!w || !w->Document())
        return false;
    w->ClearChannelMutes();
    RestartPlayback();
    return true;
}

void MainDialog::RedrawActiveWaveform()
{
    if (KRFileWindow* w = ActiveAudioFileWindow())
        w->mainView.Redraw();
}

namespace {

// The mute flags change only where the window keeps one per channel.
bool HasMuteFlag(const KRFileWindow& w, uint8_t channel)
{
    return w.channelMuteCount > channel && w.channelMutes.size() > channel;
}

} // namespace

bool MainDialog::ToggleChannelMute(uint8_t channel)
{
    KRFileWindow* w = ActiveAudioFileWindow();
    if (!w || !w->Document())
        return false;
    if (HasMuteFlag(*w, channel)) {
        const uint8_t next = w->channelMutes[channel] ? 0 : 1;
        // A stereo file mutes one channel at most.
        if (w->Document()->sound.GetChannels() == 2)
            std::fill(w->channelMutes.begin(), w->channelMutes.end(), 0);
        w->channelMutes[channel] = next;
        w->mainView.InvalidateChannelAreas();
    }
    RestartPlayback();
    IncrementUsageCounter("MuteChan");
    return true;
}

bool MainDialog::UnmuteChannel(uint8_t channel)
{
    KRFileWindow* w = ActiveAudioFileWindow();
    if (!w || !w->Document())
        return false;
    if (HasMuteFlag(*w, channel)) {
        if (w->Document()->sound.GetChannels() == 2)
            std::fill(w->channelMutes.begin(), w->channelMutes.end(), 0);
        w->channelMutes[channel] = 0;
    }
    RestartPlayback();
    return true;
}

void MainDialog::ToggleMulticolorMode()
{
    const bool on = SetAndNotZero("MulticolorMode");
    for (KRFileWindow* w : ViewableFileWindows()) {
        if (!w->Document() || w->Document()->sound.GetChannels() != 2)
            continue;
        w->mainView.multicolour = on;
        w->mainView.Redraw();
        w->ruler.UpdateViewButtons();
    }
    UpdateControls();
    IncrementUsageCounter("Multicolor");
}

void MainDialog::ToggleClipTypeColouring()
{
    const bool on = OnUnlessZero("ColoringClipTypes");
    for (KRFileWindow* w : ViewableFileWindows()) {
        for (KRWaveformView* v : {&w->mainView, &w->overviewView}) {
            v->clipTypeColouring = on;
            v->Redraw();
        }
        w->ruler.UpdateViewButtons();
    }
    UpdateControls();
    IncrementUsageCounter("ColrClpTyp");
}

void MainDialog::ApplyEditMarkersSetting()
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
        if (list && list->SegmentCount() >= 2 && on && !SettingExists(kSettingsCurrentUser, key))
            WriteSettingString(kSettingsCurrentUser, "Settings", "ShowEditMarkersBbT", "0");
        w->ruler.UpdateViewButtons();
    }
    UpdateControls();
    if (on) {
        ChooseFeatureVariant("KLANGORShwchgln3on", "KLANGORShwchgln3off");
        IncrementUsageCounter("Shwchgln");
    }
}

void MainDialog::SetFileTabModified(KRFileWindow* window, bool modified)
{
    if (!window)
        return;
    for (KRTabbedFileWindow* container : creationFacet.containerList)
        if (container->Contains(window)) {
            container->SetTabTitle(window, modified);
            return;
        }
}
