/*
 * Shows the metronome settings in a dialog, plays the chosen click and stores the values.
 * LayoutMetronomeControls makes the controls, Create fills them from the settings and OnCommand
 * answers the user. Choice reads the radio buttons and ChosenSoundPath turns the answer into a
 * file; LoadSelectedSound opens that file into preview, which CheckSoundLength measures and player
 * plays. OnOK checks and stores the values in turn. The player reports back through its listener
 * pointer, so it has to be stopped and detached before the dialog goes away.
 */
#include "playback/metronome/metronome_settings_dialog.h"

#include "audio/io/wave/wave_file.h"
#include "audio/stream/stream_time.h"
#include "core/settings/settings_store.h"
#include "core/text/formatter.h"
#include "core/text/paths.h"
#include "playback/metronome/metronome_builder.h"
#include "toolkit/controls/number_input.h"
#include "toolkit/controls/pull_down_list.h"
#include "toolkit/controls/text_input.h"
#include "toolkit/controls/value_controls.h"
#include "toolkit/window/base/command_routing.h"
#include "toolkit/window/base/controls.h"
#include "toolkit/window/base/geometry.h"
#include "toolkit/window/dialogs/dialog.h"
#include "toolkit/window/dialogs/file_panels.h"
#include "toolkit/window/dialogs/message_box.h"

#include <algorithm>

// The dialog shows these names and adds ".wav" to find the file in the sounds folder. The settings
// store the position in this list, so changing the order changes what a stored choice plays.
const char* const kMetronomeListSounds[kMetronomeListSoundCount] = {"bassdrum", "claves", "cymbal", "mojostick",
                                                                   "xylophone"};

namespace {

constexpr int32_t kMaxDb = 12;
constexpr int32_t kMinDb = -48;
constexpr int32_t kSpanDb = kMaxDb - kMinDb;
// Stored in place of kMinDb when the slider is at its lowest.
constexpr int32_t kSilenceDb = -127;

// Places everything relative to x and y. With buttons false the Help, Cancel and OK buttons are
// left out and the function ends after the separator.
void LayoutMetronomeControls(LWindow* window, int x, int y, bool buttons)
{
    if (!window)
        return;
    ApplyDarkTheme(window);
    const LTextStaticStyle style;
    LButton::CreateCheckBox(window, kMetronomeEnableId, "Enable metronome while recording", x + 18, y + 14, 484,
                            21);
    LGroup::CreateAt(window, kMetronomeBeatsGroupId, "Beats", x + 28, y + 44, 464, 94);
    LTextStatic::CreateAt(window, kMetronomeTempoLabelId, "Beats per minute:", style, x + 42, y + 72, 300, 21);
    LInputUpDown::CreateAt(window, kMetronomeTempoId, 0, x + 362, y + 72, 112, 21);
    LTextStatic::CreateAt(window, kMetronomeBeatsLabelId, "Beats per measure / bar:", style, x + 42, y + 104, 300,
                          21);
    LInputUpDown::CreateAt(window, kMetronomeBeatsId, 0, x + 362, y + 104, 112, 21);
    LGroup::CreateAt(window, kMetronomeVolumeGroupId, "Volume", x + 28, y + 146, 464, 62);
    LTextStatic::CreateAt(window, kMetronomeVolumeLabelId, "Metronome volume:", style, x + 42, y + 174, 200, 21);
    LTrackBar::CreateAt(window, kMetronomeVolumeId, LTrackBarFlags{}, x + 269, y + 174, 205);
    LGroup::CreateAt(window, kMetronomeSoundGroupId, "Metronome Sound", x + 28, y + 216, 464, 218);
    // Opens the group for the three radio buttons that follow. Their order matches the stored
    // choice: 0 default, 1 list, 2 file.
    LButton::StartRadioGroup(window);
    LButton::CreateRadioButton(window, kMetronomeDefaultSoundId, "Use Default", x + 42, y + 244, 418, 21);
    LButton::CreateRadioButton(window, kMetronomeListSoundId, "Choose from list", x + 42, y + 272, 418, 21);
    LPullDownList::CreateAt(window, kMetronomeSoundListId, x + 56, y + 298, 418);
    LButton::CreateRadioButton(window, kMetronomeFileSoundId, "Choose file", x + 42, y + 328, 418, 21);
    LTextInput::CreateAt(window, kMetronomeFileId, 0, x + 56, y + 354, 316, 21);
    LButton::CreatePushButtonAt(window, kMetronomeBrowseId, "Browse...", x + 378, y + 354, 96, 21);
    LButton::CreatePushButtonAt(window, kMetronomePreviewId, "Preview Sound", x + 42, y + 396, 160, 21);
    LSeparator::CreateAt(window, kDialogSeparatorId, x + 18, y + 518, 484);
    if (!buttons)
        return;
    LButton::CreatePushButtonAt(window, kCmdHelp, "", x + 18, y + 534, 21, 21);
    LButton::CreatePushButtonAt(window, kCmdCancel, "Cancel", x + 288, y + 534, 100, 21);
    LButton::CreatePushButtonAt(window, kCmdOK, "OK", x + 402, y + 534, 100, 21);
    if (window->view) {
        LButton::SetCancelKey(window->view.get());
        LButton::SetDefaultKey(window->view.get(), kCmdOK);
    }
}

// A missing or empty setting is off, and so is one that begins with "0".
bool SettingOn(const char* key)
{
    char text[kSettingTextSize];
    ReadSettingString(kSettingsCurrentUser, kMetronomeSection, key, "", text);
    return text[0] != 0 && text[0] != '0';
}

void ShowBox(platform::View* owner, const char* text, const char* title)
{
    LMessageBox box(owner, text, title);
    box.style = 1;
    box.Show();
}

} // namespace

// Maps a stored volume to the slider's 0 to 100. Values outside -48 to 12 are limited first, so
// the stored -127 gives 0. The default of -3 is 45 above the minimum, and 45 * 100 / 60 gives 75.
int32_t MetronomeVolumeToLevel(int32_t storedDb)
{
    int32_t v = std::min(storedDb, 127);
    if (v < -126)
        v = kSilenceDb;
    v = std::clamp(v, kMinDb, kMaxDb);
    return (v - kMinDb) * 100 / kSpanDb;
}

// The way back from slider to decibels: 75 gives 75 * 60 / 100 - 48 = -3. The division drops
// fractions, so level 1 also lands on -48 and is stored as -127 like level 0. For the same reason
// a level can come back slightly lower: 99 is stored as 11 dB, which reads as 98.
int32_t MetronomeLevelToDb(int32_t level)
{
    const int32_t db = std::clamp(level * kSpanDb / 100 + kMinDb, kMinDb, kMaxDb);
    return db == kMinDb ? kSilenceDb : db;
}

bool IsMetronomeSoundShortEnough(LSoundTime frames, int32_t rate)
{
    // Without a rate there is no length in time to judge, and the division needs a rate above 0.
    if (rate < 1)
        return true;
    // Exactly one second still passes: 44100 frames at 44100 are 1000 ms.
    return FramesToMilliseconds(frames, rate) <= 1000;
}

// Decides which controls can be used, without touching a window. With the metronome off all four
// are false. A choice of -1, no radio button on, still allows the preview, and pressing it then
// asks the user to select a sound.
MetronomeControlStates ComputeMetronomeControlStates(bool enabled, int32_t choice)
{
    MetronomeControlStates s;
    s.beatsAndVolume = enabled;
    s.file = enabled && choice == 2;
    s.list = enabled && choice == 1;
    s.preview = enabled && choice != 0;
    return s;
}

MetronomeSettingsDialog::MetronomeSettingsDialog(std::string folder) : soundsFolder(std::move(folder))
{
    // From here the player's start and stop reports come to OnPlayStarted and OnPlayStopped, which
    // keep the preview button's text right.
    player.listener = this;
}

MetronomeSettingsDialog::~MetronomeSettingsDialog()
{
    player.Stop();
    // The player is pointed at itself, so no later report can reach a dialog that is gone.
    player.listener = &player;
}

void MetronomeSettingsDialog::Create()
{
    CenterOnOwner();
    platform::View* v = view.get();
    for (const char* name : kMetronomeListSounds)
        LPullDownList::AddItem(v, kMetronomeSoundListId, name);
    LButton::SetState(v, kMetronomeEnableId, SettingOn(kMetronomeEnabledKey) ? 1 : 0);
    const int32_t choice = ReadSettingInt(kMetronomeSection, kMetronomeSoundKey, 0);
    const int32_t radios[] = {kMetronomeDefaultSoundId, kMetronomeListSoundId, kMetronomeFileSoundId};
    // A stored choice other than 0, 1 or 2 turns all three off, and Choice then gives -1.
    for (int32_t i = 0; i < 3; ++i)
        LButton::SetState(v, radios[i], choice == i ? 1 : 0);
    // A stored position outside the list is moved to its nearest end, so some sound is selected.
    LPullDownList::SetSelectedIndex(v, kMetronomeSoundListId,
                                    std::clamp(ReadSettingInt(kMetronomeSection, kMetronomeListKey, 0), 0,
                                               kMetronomeListSoundCount - 1));
    char file[kSettingTextSize];
    ReadSettingString(kSettingsCurrentUser, kMetronomeSection, kMetronomeFileKey, "", file);
    // A stored file that no longer exists is shown as an empty field.
    LTextField::SetText(this, kMetronomeFileId, file[0] && FileExists(file) ? file : "");
    LInputUpDown::SetRange(v, kMetronomeTempoId, 1, 320);
    LInputUpDown::SetStep(v, kMetronomeTempoId, 10);
    LInputUpDown::SetValue(v, kMetronomeTempoId,
                           ReadSettingInt(kMetronomeSection, kMetronomeTempoKey, kDefaultMetronomeTempo));
    LInputUpDown::SetRange(v, kMetronomeBeatsId, 1, 24);
    LInputUpDown::SetStep(v, kMetronomeBeatsId, 1);
    LInputUpDown::SetValue(v, kMetronomeBeatsId,
                           ReadSettingInt(kMetronomeSection, kMetronomeBeatsPerBarKey, kDefaultBeatsPerBar));
    LTrackBar::SetRange(v, kMetronomeVolumeId, 0, 100);
    LTrackBar::SetValue(v, kMetronomeVolumeId,
                        MetronomeVolumeToLevel(ReadSettingInt(kMetronomeSection, kMetronomeVolumeKey,
                                                              kDefaultMetronomeVolumeDb)));
    LTrackBar::SetCommand(v, kMetronomeVolumeId, kMetronomeVolumeId);
    // Off for the moment; UpdateControls at the end turns it on again when the metronome is
    // enabled.
    LControl::Enable(this, kMetronomeVolumeId, false);
    // Attached after the stored item has been selected. In OnCommand this command loads the sound,
    // which can put up a message box, and that is not wanted while the dialog is being filled.
    LPullDownList::SetSelectionChangeCommand(v, kMetronomeSoundListId, kMetronomeListChangedCommand);
    UpdateControls();
}

void MetronomeSettingsDialog::OnDestroy()
{
    // Done before the base class takes the window down, so playback does not outlast the button
    // that stops it. The destructor repeats both steps for a dialog that is deleted without this
    // call.
    player.Stop();
    player.listener = &player;
    LLayoutWindow::OnDestroy();
}

int32_t MetronomeSettingsDialog::Choice()
{
    platform::View* v = view.get();
    if (LButton::GetState(v, kMetronomeDefaultSoundId) == 1)
        return 0;
    if (LButton::GetState(v, kMetronomeListSoundId) == 1)
        return 1;
    if (LButton::GetState(v, kMetronomeFileSoundId) == 1)
        return 2;
    return -1;
}

// Sets the enabled state of the controls from the check box and radio buttons. Call it after
// either changes; it reads the controls themselves, so there is no separate state to keep in step.
void MetronomeSettingsDialog::UpdateControls()
{
    const bool enabled = LButton::GetState(view.get(), kMetronomeEnableId) == 1;
    const MetronomeControlStates s = ComputeMetronomeControlStates(enabled, Choice());
    // The labels, number fields, volume and radio buttons all follow the check box alone; the
    // controls below depend on the choice of sound as well.
    for (int32_t id : {kMetronomeTempoLabelId, kMetronomeTempoId, kMetronomeBeatsLabelId, kMetronomeBeatsId,
                       kMetronomeVolumeLabelId, kMetronomeVolumeId, kMetronomeDefaultSoundId, kMetronomeListSoundId,
                       kMetronomeFileSoundId})
        LControl::Enable(this, id, s.beatsAndVolume);
    LControl::Enable(this, kMetronomeFileId, s.file);
    LControl::Enable(this, kMetronomeBrowseId, s.file);
    LControl::Enable(this, kMetronomeSoundListId, s.list);
    LControl::Enable(this, kMetronomePreviewId, s.preview);
}

// Puts the path of the chosen sound into path and returns whether that file exists. With messages
// true the user is told why not. path can be filled in even when the result is false, so callers
// must look at the result.
bool MetronomeSettingsDialog::ChosenSoundPath(std::string* path, bool messages)
{
    platform::View* v = view.get();
    switch (Choice()) {
    case 0:
        *path = JoinPath(soundsFolder.c_str(), "beat.wav", nullptr);
        break;
    case 1: {
        const int index = LPullDownList::GetSelectedIndex(v, kMetronomeSoundListId);
        // With nothing selected the index is below 0 and becomes 0, the first sound.
        const char* name = kMetronomeListSounds[std::clamp(index, 0, kMetronomeListSoundCount - 1)];
        *path = JoinPath(soundsFolder.c_str(), (std::string(name) + ".wav").c_str(), nullptr);
        break;
    }
    case 2:
        LTextField::GetTextLong(this, kMetronomeFileId, path);
        // The typed text is stored before the check below, so asking for the path has a lasting
        // effect even when the dialog is cancelled later.
        WriteSettingString(kSettingsCurrentUser, kMetronomeSection, kMetronomeFileKey, path->c_str());
        break;
    default:
        if (messages)
            ShowBox(v, "Please select from Metronome Sound options.", "No selected sound");
        return false;
    }
    if (path->empty() || !FileExists(path->c_str())) {
        if (messages)
            ShowBox(v, "Please check selected sound is correct.", "Sound does not exist");
        return false;
    }
    return true;
}

bool MetronomeSettingsDialog::LoadSelectedSound()
{
    std::string path;
    if (!ChosenSoundPath(&path, true))
        return false;
    LSoundSource sound;
    OpenWaveFile(sound, path.c_str());
    preview = sound;
    // Kept beside the source because CheckSoundLength needs the path when it hands the file over
    // for trimming.
    previewPath = path;
    // preview is replaced even when the file could not be opened, so test the status, as done
    // here, before playing or measuring it.
    return !preview.IsEmpty() && preview->GetStatus() == kStreamOk;
}

// Returns true when the loaded sound may be used. For a sound over one second it offers to trim
// the file and returns false whichever button is pressed.
bool MetronomeSettingsDialog::CheckSoundLength()
{
    const bool loaded = !preview.IsEmpty() && preview->GetStatus() == kStreamOk;
    // A sound that did not load passes, as there is no length to measure.
    if (!loaded || IsMetronomeSoundShortEnough(preview->GetLength(), preview->GetRate()))
        return true;
    LMessageBox box(view.get(),
                    "Please choose a sound no longer than 1 second. You can trim it first using Klangor.",
                    "Selected sound is too long");
    box.style = 1;
    std::snprintf(box.button1, sizeof box.button1, "%s", "Trim File");
    std::snprintf(box.button2, sizeof box.button2, "%s", "Close");
    if (box.Show() == 1) {
        // The editor opens the file; the dialog closes as cancelled.
        if (platform::View* owner = GetOwnerView(view.get())) {
            // Static, so the text behind the pointer in the message outlives this function and the
            // dialog. The next file handed over replaces it.
            static std::string handed;
            handed = previewPath;
            SendInterWinMessage(owner, kOpenFileForEditingMessage, reinterpret_cast<int64_t>(handed.c_str()), 0);
        }
        // Ends the dialog even when there is no owner to take the file.
        EndDialog(kCmdCancel);
    }
    return false;
}

// Checks and stores in one pass: the enable switch, tempo, beats, volume, then the sound. The
// first check that fails returns false at once and the steps after it do not run.
bool MetronomeSettingsDialog::OnOK()
{
    platform::View* v = view.get();
    const bool enabled = LButton::GetState(v, kMetronomeEnableId) == 1;
    WriteSettingString(kSettingsCurrentUser, kMetronomeSection, kMetronomeEnabledKey, enabled ? "1" : "0");
    // With the metronome off the other controls are disabled; their values are neither checked nor
    // stored.
    if (!enabled)
        return true;
    const int tempo = LInputUpDown::GetRawValue(v, kMetronomeTempoId);
    if (tempo < 10 || tempo > 320) {
        LWindow::ShowControlBubbleTip(this, &bubbleTip, kMetronomeTempoId,
                                      "Please input a number between 10 and 320.");
        return false;
    }
    WriteSettingInt(kMetronomeSection, kMetronomeTempoKey, tempo);
    const int beats = LInputUpDown::GetRawValue(v, kMetronomeBeatsId);
    if (beats < 1 || beats > 24) {
        LWindow::ShowControlBubbleTip(this, &bubbleTip, kMetronomeBeatsId, "Please input a number between 1 and 24.");
        return false;
    }
    WriteSettingInt(kMetronomeSection, kMetronomeBeatsPerBarKey, beats);
    WriteSettingInt(kMetronomeSection, kMetronomeVolumeKey,
                    MetronomeLevelToDb(LTrackBar::GetValue(v, kMetronomeVolumeId)));
    // No radio button on gives -1, which is stored as the default sound.
    const int32_t choice = std::max(Choice(), 0);
    // A list sound and a file of the user's are both custom clicks to CreateMetronomeSource, which
    // reads just this switch and one path. The separate sound key remembers which radio button to
    // show next time.
    WriteSettingString(kSettingsCurrentUser, kMetronomeSection, kMetronomeCustomBeatKey, choice != 0 ? "1" : "0");
    WriteSettingInt(kMetronomeSection, kMetronomeSoundKey, choice);
    // The default sound needs no path: with the switch at "0" a path stored earlier is not read.
    if (choice == 0)
        return true;
    std::string path;
    if (choice == 2) {
        LTextField::GetTextLong(this, kMetronomeFileId, &path);
        // Reported as a tip at the file field, while ChosenSoundPath would put up a message box.
        if (path.empty() || !FileExists(path.c_str())) {
            char text[600];
            FormatToBuffer(text, sizeof text, "The file %s does not exist or cannot be accessed.", path.c_str());
            LWindow::ShowControlBubbleTip(this, &bubbleTip, kMetronomeFileId, text);
            return false;
        }
    } else {
        WriteSettingInt(kMetronomeSection, kMetronomeListKey, LPullDownList::GetSelectedIndex(v, kMetronomeSoundListId));
        if (!ChosenSoundPath(&path, true))
            return false;
    }
    if (!CheckSoundLength())
        return false;
    // Reached after the existence and length checks, so a path that failed either does not replace
    // the stored one.
    WriteSettingString(kSettingsCurrentUser, kMetronomeSection, kMetronomeCustomBeatPathKey, path.c_str());
    return true;
}

// The folder part of a path, with either kind of slash: "/clicks/a.wav" gives "/clicks", and
// "a.wav" gives an empty text. For "/a.wav" the slash itself is the folder, so it is kept.
std::string MetronomeSettingsDialog::StartFolderOf(const std::string& path)
{
    const size_t slash = path.find_last_of("/\\");
    if (slash == std::string::npos)
        return "";
    return slash == 0 ? "/" : path.substr(0, slash);
}

bool MetronomeSettingsDialog::ChooseSoundFile(std::string* path, std::string* startFolder)
{
    return ShowOpenFileDialog(view.get(), path, "Select Metronome Sound File", startFolder, "Wave Files (*.wav)",
                              "wav");
}

void MetronomeSettingsDialog::OnCommand(int command, int extraDetail)
{
    switch (command) {
    case kMetronomeVolumeId:
        // The volume is stored as the slider moves, not just on OK, so cancelling the dialog keeps
        // the new volume.
        WriteSettingInt(kMetronomeSection, kMetronomeVolumeKey,
                        MetronomeLevelToDb(LTrackBar::GetValue(view.get(), kMetronomeVolumeId)));
        return;
    case kMetronomeDefaultSoundId:
    case kMetronomeListSoundId:
    case kMetronomeFileSoundId:
    case kMetronomeListChangedCommand:
        // Opened as soon as it is chosen, so a missing file is reported right away and
        // CheckSoundLength has a sound to measure on OK.
        LoadSelectedSound();
        UpdateControls();
        return;
    case kMetronomeEnableId:
        UpdateControls();
        return;
    case kMetronomeBrowseId: {
        std::string typed;
        LTextField::GetTextLong(this, kMetronomeFileId, &typed);
        // The file dialog starts in the folder of the path now in the field; a cancelled dialog
        // leaves the field as it is.
        std::string folder = StartFolderOf(typed);
        std::string chosen;
        if (ChooseSoundFile(&chosen, &folder)) {
            LTextField::SetText(this, kMetronomeFileId, chosen.c_str());
            LoadSelectedSound();
        }
        return;
    }
    case kMetronomePreviewId: {
        // Loaded again on each press, because the text in the file field may have been edited
        // since without any command that loads it.
        const bool opened = LoadSelectedSound();
        if (!CheckSoundLength())
            return;
        // The same button starts and stops: a press during playback stops it, and the next one
        // plays from the first frame.
        if (player.IsPlaying()) {
            player.Stop();
            LButton::SetText(view.get(), kMetronomePreviewId, "Preview Sound");
        } else if (opened) {
            preview->Seek(0);
            if (player.Play(preview, LSoundPlayer::kPlayNow))
                LButton::SetText(view.get(), kMetronomePreviewId, "Stop");
        }
        return;
    }
    default:
        LLayoutWindow::OnCommand(command, extraDetail);
    }
}

void MetronomeSettingsDialog::ShowHelp()
{
    OpenHelpTopic("metronome");
}

void MetronomeSettingsDialog::OnPlayStarted(int64_t)
{
    if (view)
        LButton::SetText(view.get(), kMetronomePreviewId, "Stop");
}

// Also brings the text back when the sound ends by itself. The view test matters because the
// destructor stops the player while this is still its listener, and the window may be gone by
// then.
void MetronomeSettingsDialog::OnPlayStopped(int64_t)
{
    if (view)
        LButton::SetText(view.get(), kMetronomePreviewId, "Preview Sound");
}

// Runs a dialog the caller owns, so its fields can still be read afterwards. The layout function
// goes along in the record, since the controls must exist before Create fills them.
bool RunMetronomeSettingsDialog(platform::View* owner, MetronomeSettingsDialog& dialog)
{
    LDialogGenData record;
    SetDialogGenData(&record, kMetronomeDialogWidth, kMetronomeDialogHeight, "Metronome", true,
                     LayoutMetronomeControls);
    return dialog.RunDialog(owner, record);
}
