#pragma once

// "Synthesize Speech": the user types a text, picks an installed, Elite or
// Premium voice, may hear a sample of it, and OK speaks the text into a file
// (WAV, or MP3 for a Premium voice) whose path goes back to the caller.

#include "playback/player/player.h"
#include "toolkit/window/base/window.h"

#include <cstdint>
#include <string>

namespace platform {
class View;
}

enum : int32_t
{
    kTtsGroupId = 101,
    kTtsTextId = 102,
    kTtsVoiceLabelId = 105,
    kTtsVoiceListId = 106,
    kTtsBlankId = 108,
    kTtsPreviewId = 109,
};

// Item data of the voice list: installed voices 0, Premium voices 1, Elite
// voices kTtsEliteData + their table index.
constexpr uint64_t kTtsEliteData = 100;

struct TextToSpeechRequest
{
    std::string* text = nullptr;          // in: the initial text; out: the text of the last OK
    const char* outputPath = nullptr;     // null: a free name folder/base[_n].wav (.mp3)
    std::string* resultPath = nullptr;    // the file made
    std::string folder;                   // for a made name
    std::string baseName = "TextToSpeech";
};

class KRTextToSpeechDlg : public LLayoutWindow
{
public:
    explicit KRTextToSpeechDlg(TextToSpeechRequest* request) : request_(request) {}
    void Create() override;
    void OnDestroy() override;
    bool OnOK() override;
    void OnCommand(int command, int extraDetail) override;
    void ShowHelp() override;

    int32_t FirstPremiumIndex() const { return firstPremium_; }
    int32_t InstalledOffset() const { return installedOffset_; }
    bool EliteOffered() const { return eliteOffered_; }

    // Puts the preview player on the output device named by "Player"/"Device":
    // "[Default Sound Output]", an empty value or a device that is not there
    // mean the default device. Stops a playing sample.
    void ApplyPlayerDeviceSetting();
    LSoundPlayer& PreviewPlayer() { return previewPlayer_; }

    // Seams for tests: whether the computer is online and the server-voices
    // variant is on (null: the real answers).
    static bool (*isOnline)();
    static bool (*eliteVariant)();

private:
    enum class Kind
    {
        kInstalled,
        kElite,
        kPremium,
    };
    Kind KindAt(int32_t position) const;
    bool SpeakPremium(const std::string& text, const std::string& path, bool preview);
    void PlaySample();

    TextToSpeechRequest* request_;
    // Voice samples play here, apart from the main window's transport.
    LSoundPlayer previewPlayer_;
    int32_t firstPremium_ = 0;
    int32_t installedOffset_ = 0;
    bool eliteOffered_ = false;
};

// The first free name: folder/base.ext, then base_0.ext, base_1.ext, ...
std::string UniqueSpeechFileName(const std::string& folder, const std::string& base, const char* ext);

// Builds the installed-voice list once per process in a progress window
// ("Loading all voices"); false when cancelled or no voice was found (then
// after "Failed to load voices.").
bool LoadSpeechVoiceList(platform::View* owner);

// The list, then the dialog modally; true when a file was made.
bool RunTextToSpeechDialog(platform::View* owner, TextToSpeechRequest* request);
