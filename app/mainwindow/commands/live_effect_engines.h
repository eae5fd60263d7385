#pragma once

// The main window's engines, drives and launchers as they really run.

#include "app/mainwindow/commands/effect_commands_engines.h"

class LMainWindow;

class LiveEffectEngines : public MainDialogEffectEngines
{
public:
    // The window owns the progress and the boxes of the Trackwell hand-over.
    explicit LiveEffectEngines(LMainWindow& window) : window_(window) {}

    int SeparateVocals(LTaskContext* task, int32_t level, LCutListAudio* sound) override;
    int DereverbAudio(LTaskContext* task, float gain, LCutListAudio* sound) override;
    int GenerateSurroundMix(LTaskContext* task, const SurroundSourcePlan& plan,
                            const SurroundEditorOutput& output, LCutListAudio* result) override;
    int CountDiscDrives() override;
    bool StartDiscBurner(const std::string& program, const std::vector<std::string>& arguments) override;
    int SendToTrackwell(KRFileWindow* window) override;

private:
    LMainWindow& window_;
};
