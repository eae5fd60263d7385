#pragma once

// Crossfade Loop: a sound repeated a number of times with each join a
// crossfade of its end into its start. The crossfade settings run the
// crossfade editor over the sound with itself; their crossfade is cut into
// three pieces: the start (the sound up to the fade-out), a body (the
// crossfade and the sound after the fade-in up to the fade-out) and the end
// (the sound from the fade-out on). The loop is the start, n - 1 bodies and
// the end, so n = 2 is the crossfade itself.

#include "audio/storage/cut_list.h"
#include "playback/player/player.h"
#include "toolkit/window/base/window.h"

#include <cstdint>

namespace platform {
class View;
}

inline constexpr const char* kCrossfadeLoopSection = "CrossfadeLoop";
constexpr int32_t kCrossfadeLoopWidth = 344;
constexpr int32_t kCrossfadeLoopHeight = 115;
constexpr int32_t kCrossfadeLoopLabelId = 101;
constexpr int32_t kCrossfadeLoopCountId = 102;
constexpr int32_t kCrossfadeLoopSettingsId = 105; // the count's text field is 103
constexpr int32_t kCrossfadeLoopMinCount = 2;
constexpr int32_t kCrossfadeLoopMaxCount = 10;

struct CrossfadeLoopPieces
{
    LCutListAudio start;
    LCutListAudio body;
    LCutListAudio end;
};

// The fade values a first loop starts from, in the loop's own section: the
// last second of the source faded out ("FadeOutStart" as a time text and
// "FadeOutTimeMS"), faded in from 0 over the start piece's length, at most
// a second.
void WriteCrossfadeLoopDefaults(const LCutListAudio& source, const LCutListAudio& startPiece);
// Cuts the pieces from the crossfade of a source of sourceLength frames whose
// fade-out starts at fadeOutStart; false (pieces untouched) when the
// crossfade is shorter than its start and end together.
bool CutCrossfadeLoopPieces(const LCutListAudio& crossfade, LSoundTime fadeOutStart, LSoundTime sourceLength,
                            CrossfadeLoopPieces* pieces);
// result becomes the start, count - 1 bodies and the end.
void JoinCrossfadeLoop(const CrossfadeLoopPieces& pieces, int32_t count, LCutListAudio* result);

class CrossfadeLoopDialog : public LLayoutWindow
{
public:
    // The source is not owned; the caller keeps it alive while the dialog runs.
    CrossfadeLoopDialog(const LCutListAudio* source, const char* name, LSoundPlayer* player);

    // The loop count from "CrossFade"/"Loop" (2 to 10).
    void Create() override;
    // Runs the crossfade settings first when they were never confirmed
    // (failing: the dialog stays open), stores the count and joins the loop.
    bool OnOK() override;
    void OnCommand(int command, int extraDetail) override;
    void ShowHelp() override;
    // The crossfade editor over the source with itself in the loop's
    // section, its first-use defaults written first; true when it was
    // confirmed and the pieces cut.
    virtual bool RunCrossfadeSettings();

    const LCutListAudio* source;
    const char* name;
    LSoundPlayer* player;
    CrossfadeLoopPieces pieces;
    LCutListAudio result;
    bool confirmed = false;
};

// The dialog titled "Crossfade Loop" at 344 x 115 over the owner; true on OK.
bool RunCrossfadeLoopDialog(platform::View* owner, CrossfadeLoopDialog& dialog);
