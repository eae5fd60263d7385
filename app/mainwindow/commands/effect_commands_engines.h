#pragma once

// The engines, drives and programs the effect and whole-file commands of the
// main window run: each answers a status (0 done, 1 cancelled, 2 failed
// unless said otherwise). LiveEffectEngines runs them; tests hand the facet
// a stand-in.

#include <cstdint>
#include <string>
#include <vector>

class KRFileWindow;
class LCutListAudio;
class LTaskContext;
struct SurroundEditorOutput;
struct SurroundSourcePlan;

class MainDialogEffectEngines
{
public:
    virtual ~MainDialogEffectEngines() = default;

    // The AI separation of the selection's copy (online first with level 3):
    // 0 done with sound replaced, 1 cancelled, 2 failed, 3 its component failed to install.
    virtual int SeparateVocals(LTaskContext* task, int32_t level, LCutListAudio* sound) = 0;
    // The dereverberation of the selection's copy with the gain.
    virtual int DereverbAudio(LTaskContext* task, float gain, LCutListAudio* sound) = 0;
    // Renders the mix of the sources onto the editor's outputs.
    virtual int GenerateSurroundMix(LTaskContext* task, const SurroundSourcePlan& plan,
                                    const SurroundEditorOutput& output, LCutListAudio* result) = 0;
    // The optical drives (libcdio).
    virtual int CountDiscDrives() = 0;
    // Starts the disc burner with its argument vector; false when it did not start.
    virtual bool StartDiscBurner(const std::string& program, const std::vector<std::string>& arguments) = 0;
    // The file window's audio handed to the sibling mixer: its own ".wav"
    // when it has one on disk, else a 16-bit export in the caches folder.
    // The launcher's answer (0 started, 1 cancelled, 2 failed or not
    // installed, which is shown); -1 when there was nothing to send.
    virtual int SendToTrackwell(KRFileWindow* window) = 0;
};
