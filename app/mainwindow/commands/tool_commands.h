#pragma once

// The Tools and AI commands: the neural separation and clean-up tools with
// their job interface, the AI Tools pop-up menus, the stock-library clip
// move and the text-to-speech scratch folder.

#include "app/mainwindow/commands/effect_commands.h"
#include "audio/storage/cut_list.h"
#include "audio/stream/sound_source.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class LTaskContext;

// Neural jobs --------------------------------------------------------------

enum class NeuralJobKind : uint8_t
{
    kSeparateVocals,
    kSeparateDrums,
    kCleanNoisyVoice,
    kOnline, // the maker's AI service
};

// What the job keeps of the separation.
enum class NeuralStem : uint8_t
{
    kIsolate, // the voice or the drums
    kReduce,  // everything else
    kSplit,   // the voice or drums stay, the rest comes back as `other`
    kAmplify, // voice and music levels
    kClean,   // the voice without its noise
};

// Job results.
enum : int
{
    kNeuralJobDone = 0,
    kNeuralJobCancelled = 1,
    kNeuralJobFailed = 2,
    kNeuralJobNoConnection = 3, // the online service cannot be reached
};

struct NeuralJobRequest
{
    int32_t command = 0;
    NeuralJobKind kind = NeuralJobKind::kSeparateVocals;
    NeuralStem stem = NeuralStem::kIsolate;
    // In: the selection's copy; out: the result over the selection.
    LCutListAudio* audio = nullptr;
    // The other stem of a split.
    LCutListAudio other;
    // The tool's stored settings ("PPLevel", voice and music percent).
    int32_t level = 0;
    int32_t voicePercent = 100;
    int32_t musicPercent = 100;
    // Set by a local job whose install-on-demand model could not be fetched.
    bool downloadFailed = false;
};

// Runs one job in the caller's progress window. The separation subsystem
// installs its runner here; without one every job fails (2) with no
// download flag set.
using NeuralJobRunner = std::function<int(LTaskContext* task, NeuralJobRequest* request)>;
void SetNeuralJobRunner(NeuralJobRunner runner);
int RunNeuralJob(LTaskContext* task, NeuralJobRequest* request);

// The tool before the job: none, the Isolate Vocals dialog or the Amplify
// Vocals dialog.
enum class NeuralToolDialog : uint8_t
{
    kNone,
    kIsolateVocals,
    kAmplifyVocals,
};

// Which title a failed connection gets.
enum class NeuralConnectionTitle : uint8_t
{
    kNone,
    kRequired,  // "Internet Connection Required"
    kNoNetwork, // "No Internet Connection"
};

struct NeuralToolRow
{
    int32_t id;
    const char* undoName; // also the progress title
    NeuralJobKind kind;
    NeuralStem stem;
    bool openFileCheck;
    NeuralToolDialog dialog;
    NeuralConnectionTitle connection;
};
// Null for ids that are not neural tools.
const NeuralToolRow* FindNeuralToolRow(int32_t id);

// The Isolate Vocals dialog's online method.
constexpr int32_t kIsolateVocalsOnlineMethod = 3;

// What the vocal tools' dialogs are run with: the selection's copy to
// preview (only its preview range plays) and the method chosen.
struct VocalToolDialogRequest
{
    int32_t command = 0;
    NeuralToolDialog dialog = NeuralToolDialog::kNone;
    LCutListAudio selection;
    // The part of the selection the preview plays, relative to its start.
    LSoundTime previewStart = 0;
    LSoundTime previewEnd = 0;
    // A stream of the preview range only.
    LSoundSource preview;
    int32_t method = 0;
    // Dialog size in dialog units (62.5 by 11.5 for Isolate Vocals).
    double width = 0, height = 0;
};

// Pop-up menus: the drum tools (7039) and the AI Tools menu (4077).
struct AiToolsMenuFlags
{
    bool hasAudio = false;
    bool enhancerAvailable = false;
    bool onlineIsolateDrums = false; // variant "ZRod"
    bool onlineRemoveDrums = false;  // variant "GYPk"
    bool vocalCleanupOnline = false; // 7055 in place of 7035
};
std::vector<EffectMenuItem> DrumToolsMenuItems(bool hasAudio);
std::vector<EffectMenuItem> AiToolsMenuItems(const AiToolsMenuFlags& flags);

// Stock-library clips ---------------------------------------------------------

// Whether a downloaded clip still lies in the library's cache.
bool IsStockCacheClip(const char* path);
// Moves the clip into folder under its sanitised name, made unique against
// the folder's files: never replaces a file. Across volumes the clip is
// copied and then deleted. The new path in out; false (clip untouched) on
// failure.
bool MoveStockClipToFolder(const char* clip, const char* folder, std::string* out);

// The Temporal Frequency Analysis pane's width in pixels.
constexpr int kTemporalAnalysisWidth = 670;

// Text to speech ------------------------------------------------------------

// A private folder ("0XXXXXX", mode 0700) in the user's caches folder for the
// rendered speech; removed with its file when the object goes.
class TextToSpeechScratch
{
public:
    TextToSpeechScratch() = default;
    TextToSpeechScratch(const TextToSpeechScratch&) = delete;
    TextToSpeechScratch& operator=(const TextToSpeechScratch&) = delete;
    ~TextToSpeechScratch();
    // False when the folder could not be made (nothing to remove then).
    bool Make();
    const std::string& Folder() const { return folder_; }
    // The speech file in the folder.
    const std::string& File() const { return file_; }

private:
    std::string folder_;
    std::string file_;
};

// The Tone Generator dialog's request: the rate the tone is made at (the new
// file's) and the tone it hands back.
struct ToneGeneratorRequest
{
    int32_t rate = 0;
    LSoundSource tone;
};
