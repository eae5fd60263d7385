#pragma once

// The fade and crossfade commands: the settings of the fade shapes and
// prompts, the combined and clip fades composed of the frame's fade steps,
// and the crossfade loop's dialog texts.

#include "audio/storage/cut_list.h"
#include "audio/stream/sound_source.h"

#include <cstdint>
#include <string>

// The frame's fade steps; each is one undo step of its own.
enum class FadeStep : uint8_t
{
    kFadeIn,
    kFadeOut,
    kFadeInAndTrim,
    kFadeOutAndTrim,
    kFadeInClipStart,
    kFadeOutClipEnd,
};

// "Effects"/"FadeInPrompt" (4073) or "FadeOutPrompt" (4074): "1" when it was
// empty or starts with '0', else "0". Returns what was written.
const char* ToggleFadePrompt(bool fadeIn);
// 4602-4609: the shape index (0-3) and the prompt set to "0".
bool ApplyFadeShapeChoice(int32_t command);

// What the crossfade-loop dialog shows and works on.
struct CrossfadeLoopRequest
{
    std::string name;       // the file name, shortened in the middle to 85 characters
    std::string firstText;  // "%s (%s to %s)": name, start, end of the first half
    std::string secondText; // the same for the second half
    LCutListAudio first;    // 0 .. length / 2
    LCutListAudio second;   // length / 2 .. length
    LCutListAudio source;   // the selection (the whole file when none) the loop repeats
    LCutListAudio result;   // the loop the dialog computed
};
// Fills the texts and the two halves from the file name and its sound.
void PrepareCrossfadeLoop(const char* fileName, const LCutListAudio& sound, CrossfadeLoopRequest* request);

// What Fade Auto does from where the user is.
enum class FadeAutoPick : uint8_t
{
    kFadeInAndTrim,
    kFadeOutAndTrim,
    kMenu,
};
// The fade length Fade Auto measures with: half the file below 40 s, else 20 s.
int64_t FadeAutoLengthMs(LSoundTime length, int32_t rate);
// With a usable selection [start, end) the selection decides, else the cursor.
FadeAutoPick PickAutoFade(LSoundTime length, int32_t rate, bool selection, LSoundTime start, LSoundTime end,
                          LSoundTime cursor);
// The duration dialog's whole frames per millisecond (44 at 44100 Hz).
inline LSoundTime FadeFramesPerMs(int32_t rate)
{
    return MillisecondsToFrames(1, rate);
}

// The states of the fade menu's clip items.
struct FadeMenuStates
{
    bool clipStart = false;
    bool clipEnd = false;
    bool clipBoth = false;
};
class KREditDocument;
FadeMenuStates ComputeFadeMenuStates(const KREditDocument& d);
