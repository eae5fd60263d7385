#pragma once

// The metronome's settings dialog: on or off while recording, tempo, beats
// per bar, volume and the click sound (the shipped beat, one of the list's
// sounds, or a WAV file of the user's), which can be auditioned on the
// dialog's own player. The recorder's metronome reads what it stores.

#include "audio/stream/sound_source.h"
#include "playback/metronome/metronome.h"
#include "playback/player/player.h"
#include "toolkit/window/base/window.h"

#include <cstdint>
#include <string>

namespace platform {
class View;
}

constexpr int32_t kMetronomeDialogWidth = 520;
constexpr int32_t kMetronomeDialogHeight = 569;

enum : int32_t
{
    kMetronomeEnableId = 101,
    kMetronomeBeatsGroupId = 102,
    kMetronomeTempoLabelId = 103,
    kMetronomeTempoId = 130, // its text field 131
    kMetronomeBeatsLabelId = 105,
    kMetronomeBeatsId = 132, // its text field 133
    kMetronomeVolumeGroupId = 107,
    kMetronomeVolumeLabelId = 108,
    kMetronomeVolumeId = 109,
    kMetronomeSoundGroupId = 110,
    kMetronomeDefaultSoundId = 111,
    kMetronomeListSoundId = 112,
    kMetronomeSoundListId = 113,
    kMetronomeFileSoundId = 114,
    kMetronomeFileId = 115,
    kMetronomeBrowseId = 116,
    kMetronomePreviewId = 117,
    // The list's selection changed.
    kMetronomeListChangedCommand = 300,
};

// The main window's inter-window message: open the path for editing.
constexpr int32_t kOpenFileForEditingMessage = 846;

// "MetronomeEnabled" and the other keys live in "Settings".
inline constexpr const char* kMetronomeEnabledKey = "MetronomeEnabled";
inline constexpr const char* kMetronomeSoundKey = "iMetronomeSound";
inline constexpr const char* kMetronomeListKey = "iMetronomeSelList";
inline constexpr const char* kMetronomeFileKey = "MetronomeSelectFromFile";

// The list's sounds, in order; each is "<name>.wav" in the sounds folder.
constexpr int kMetronomeListSoundCount = 5;
extern const char* const kMetronomeListSounds[kMetronomeListSoundCount];

// The volume slider (0-100) over -48..+12 dB: the stored dB as a byte (above
// 127 held there, below -126 taken as -127) limited to the span, then
// (v + 48) x 100 / 60.
int32_t MetronomeVolumeToLevel(int32_t storedDb);
// Back: level x 60 / 100 - 48 limited to the span; the bottom is silence, -127.
int32_t MetronomeLevelToDb(int32_t level);
// At most 1000 whole milliseconds; a rate below 1 passes.
bool IsMetronomeSoundShortEnough(LSoundTime frames, int32_t rate);

// Which controls are enabled for the check box and the chosen sound
// (0 default, 1 list, 2 file, -1 none).
struct MetronomeControlStates
{
    bool beatsAndVolume = false; // inputs, slider, their labels and the three radio buttons
    bool file = false;           // the text field and "Browse..."
    bool list = false;
    bool preview = false;
};
MetronomeControlStates ComputeMetronomeControlStates(bool enabled, int32_t choice);

class MetronomeSettingsDialog : public LLayoutWindow, public LSoundPlayerNotify
{
public:
    // The sounds folder of the default beat and the list's sounds.
    explicit MetronomeSettingsDialog(std::string soundsFolder);
    ~MetronomeSettingsDialog() override;

    void Create() override;
    void OnDestroy() override;
    bool OnOK() override;
    void UpdateControls() override;
    void OnCommand(int command, int extraDetail) override;
    void ShowHelp() override;
    void OnPlayStarted(int64_t context) override;
    void OnPlayStopped(int64_t context) override;

    // 0 "Use Default", 1 "Choose from list", 2 "Choose file", -1 none.
    int32_t Choice();
    // The file of the chosen sound; false (with its message) when none is
    // chosen or the file is not there. The typed file is stored at once.
    bool ChosenSoundPath(std::string* path, bool messages);
    // Opens the chosen sound for the preview; false when it could not be.
    bool LoadSelectedSound();
    // The one-second rule over the loaded sound; a longer one is refused
    // with a message that can hand the file to the editor.
    bool CheckSoundLength();
    // The file picker's start: the text up to its last separator.
    static std::string StartFolderOf(const std::string& path);
    // The open-file panel; a test may answer it.
    virtual bool ChooseSoundFile(std::string* path, std::string* startFolder);

    std::string soundsFolder;
    LSoundPlayer player;
    LSoundSource preview;
    std::string previewPath;
};

// Runs the dialog titled "Metronome" at 520 x 569 over the owner; true on OK.
bool RunMetronomeSettingsDialog(platform::View* owner, MetronomeSettingsDialog& dialog);
