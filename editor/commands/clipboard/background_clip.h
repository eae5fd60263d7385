#pragma once

// Rebuilding a background bed for a voice by its plan: converted to the
// voice's format, cut at a beat to fit, each section brought to its level,
// faded, trimmed, room made in the voice document and the bed ducked under
// the voice. Each stage works on edit lists and renders only what it changes.

#include "audio/stream/fade.h"
#include "editor/commands/clipboard/paste_mix.h"
#include "effects/framework/effect_operation.h"
#include "effects/processors/normalize.h"
#include "toolkit/window/dialogs/progress_window.h"

#include <cstdint>

struct BackgroundClipRequest
{
    KREditDocument* voice = nullptr;
    LCutListAudio* background = nullptr;
    BackgroundMixPlan* plan = nullptr;

    // Stores the three; pads the background with the plan's silence unless
    // both lead modes are off.
    void Init(KREditDocument* voiceDocument, LCutListAudio* backgroundSound, BackgroundMixPlan* mixPlan);
};

// 0 done, 1 cancelled (what earlier stages did is kept), otherwise the code of
// the failed format conversion.
int32_t PrepareBackgroundClip(LTaskContext* task, const BackgroundClipRequest& request);

// The preparation in a progress window.
class BackgroundClipTask : public LTaskWorker
{
public:
    BackgroundClipTask(LWindow* owner, BackgroundClipRequest* request)
        : LTaskWorker(owner, "Preparing Background Clip", 0), request(request)
    {
    }
    void Run() override { result = request ? PrepareBackgroundClip(this, *request) : 2; }

    BackgroundClipRequest* request;
    int32_t result = 0;
};
