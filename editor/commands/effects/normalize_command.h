#pragma once

// Normalize (4002, with its dialog) and Auto Normalize (4437, a fixed target
// from "AutoNormalize"/"iMethod"): the selection is brought to the target by
// the chosen measure as one undo step. In lossless-MP3 mode only the frames'
// gain changes. With every file selected the same settings then run over the
// other open files, one undo step in each.

#include "effects/framework/effect_operation.h"
#include "effects/processors/normalize.h"
#include "playback/player/player.h"
#include "toolkit/window/dialogs/progress_window.h"

#include <cstdint>
#include <string>

class KREditDocument;
class KREditorFrame;
class KRFileWindow;
namespace platform {
class View;
}

// The document's selection (ordered), channels and sound as the operation's range.
void TakeSelection(KREffectOperation* operation, KREditDocument& d);

inline constexpr const char* kNormalizeUndoName = "Normalize";
inline constexpr const char* kLosslessNormalizeName = "Lossless MP3 Normalize";

// Auto Normalize's record for an "iMethod" value: 1 -9 dB, 2 -6 dB, 3 -14 dB
// of their measures, 4 the largest float below 1.0; any other value keeps
// its number as the method with the target 1.0.
void AutoNormalizeTarget(int32_t iMethod, NormalizeSettings* out);

// The float as the settings keep it: 8 digits after the point.
std::string NormalizeSettingText(float value);
// "Settings"/"NormalizePreset", "NormalizeTargetPeak", "NormalizeMethod",
// "NormalizePercentile" after the dialog's OK.
void WriteNormalizeSettings(const NormalizeSettings& settings);

// The Normalize dialog over a copy of the selection, sized 71 by 19 dialog
// units (18 without the "R0ej" variant), previewing on player; true on OK
// with the record filled.
bool RunNormalizeDialogLauncher(platform::View* owner, const LCutListAudio& selection,
                                NormalizeSettings* settings, LSoundPlayer* player);

// Measures the gain that brings the sound to the target and applies it to
// the segments' gain, so the frames of a lossless-MP3 sound stay as they are
// and the length does not change.
class LosslessNormalizeOperation : public KREffectOperation
{
public:
    const char* GetName() const override { return kLosslessNormalizeName; }
    int Process(LTaskContext* task, LCutListAudio* sound) override;
    NormalizeSettings settings;
    float gain = 1.0f; // out: the gain applied
};

// One apply-to-all run: the frame, the window already done and the record.
struct NormalizeAllFilesRequest
{
    KREditorFrame* frame = nullptr;
    KRFileWindow* done = nullptr;
    NormalizeSettings settings;
    bool lossless = false;
};
// The run step: every other open window with audio and room on its volume,
// "Applying to %s"; 0 done, 1 cancelled (the files before stay normalized),
// 2 when the all-files mode is off.
int NormalizeAllFiles(LTaskContext* task, const NormalizeAllFilesRequest& request);

class NormalizeAllFilesTask : public LTaskWorker
{
public:
    NormalizeAllFilesTask(LWindow* owner, const NormalizeAllFilesRequest& request,
                          const char* title = kNormalizeUndoName)
        : LTaskWorker(owner, title, 0), request(request)
    {
    }
    void Run() override { status = NormalizeAllFiles(this, request); }
    NormalizeAllFilesRequest request;
    int status = 2;
};

class LosslessNormalizeAllFilesTask : public NormalizeAllFilesTask
{
public:
    LosslessNormalizeAllFilesTask(LWindow* owner, NormalizeAllFilesRequest request)
        : NormalizeAllFilesTask(owner, (request.lossless = true, request), kLosslessNormalizeName)
    {
    }
};
