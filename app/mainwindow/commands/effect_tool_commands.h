#pragma once

// The whole effect commands the Tools and AI rows hand on: the surround mix
// and the Audio Enhancer (the effect menu facet's; a test hands a stand-in
// to hear which one a row reached).

class MainDialogEffectToolCommands
{
public:
    virtual ~MainDialogEffectToolCommands() = default;

    // 7007/7028: the surround mix; needAudio asks for an open file first.
    virtual void SurroundSoundCommand(bool needAudio) = 0;
    // 4610: the Audio Enhancer over the selection as one undo step.
    virtual void AudioEnhancerCommand() = 0;
};
