#pragma once

// The Option-key fades and crossfades the main window's keys reach once
// dispatched: the same commands as their menu items. The effect and fade
// commands answer them; a test hands a stand-in to hear which one a key reached.

class MainDialogFadeKeyTargets
{
public:
    virtual ~MainDialogFadeKeyTargets() = default;

    virtual void AutoFade() = 0;
    virtual void CrossFade() = 0;
    virtual void FadeIn() = 0;
    virtual void FadeOut() = 0;
    virtual void FadeInAndTrim() = 0;
    virtual void FadeOutAndTrim() = 0;
    virtual void CrossFadeToClip() = 0;
};
