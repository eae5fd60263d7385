#pragma once

// The separation jobs: a sound converted to the working rate (48000 Hz when
// it has that rate, else 44100 Hz), rendered through the separation sink into
// new cache-backed sounds, and converted back to its own rate. They run in
// the caller's progress window: 0 done, 1 cancelled, 2 failure.

#include "audio/storage/cut_list.h"
#include "audio/stream/mix_source.h"
#include "neural/separation/separation_model.h" // the modes

#include <cstdint>

class LTaskContext;

struct VocalSeparationRequest
{
    uint32_t strength = 1; // 0 softer, 1 unchanged, 2 stronger
    uint32_t mode = 2;     // 0 reduce, 1 isolate, 2 split
    LCutListAudio* input = nullptr;
    LCutListAudio outputA; // the music
    LCutListAudio outputB; // the vocals
    // Set when the model's component could not be installed.
    bool componentUnavailable = false;
};

struct DrumSeparationRequest
{
    uint32_t mode = 2;
    LCutListAudio* input = nullptr;
    LCutListAudio outputA; // the other instruments
    LCutListAudio outputB; // the drums
    bool componentUnavailable = false;
};

struct VoiceCleaningRequest
{
    LCutListAudio* input = nullptr;
    LCutListAudio output; // the cleaned voice
    bool componentUnavailable = false;
};

// The mono mix is separated once and written to every output channel.
int RunVocalSeparation(LTaskContext* task, VocalSeparationRequest* request);
// Every channel is separated on its own.
int RunDrumSeparation(LTaskContext* task, DrumSeparationRequest* request);
int RunVoiceCleaning(LTaskContext* task, VoiceCleaningRequest* request);

// The working rate for an input rate.
int32_t SeparationWorkingRate(int32_t rate);

// The split preview's stream: the mix of its inputs, owning the two
// separated sounds they play.
class KRStemPreviewMixSource : public LMixSource
{
public:
    KRStemPreviewMixSource(int32_t rate, uint8_t channels, LCutListAudio* first, LCutListAudio* second);
    ~KRStemPreviewMixSource() override;

private:
    LCutListAudio* first_;
    LCutListAudio* second_;
};
