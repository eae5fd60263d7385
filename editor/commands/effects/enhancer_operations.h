#pragma once

// Operations that chain several processing stages: the Audio Enhancer (an
// online denoise when allowed and reachable, else an offline chain of
// dereverberation and the local voice cleaner; both end in loudness
// normalisation, compression and limiting), AI Noise Reduction (online only)
// and the chunked Dereverb.
//
// Audio leaves the machine only when "Settings"/"SeparationHost" names a
// host; the online service, the reachability probe and the voice cleaner
// are installed by the layers that own them (null: not available).

#include "audio/storage/cut_list.h"
#include "audio/stream/sound_source.h"
#include "editor/commands/effects/stream/stream_effect_operation.h"

#include <cstdint>
#include <functional>
#include <vector>

class LTaskContext;

// What the online separation gets: the audio, the mode (4: denoise) and the
// list it fills (44100 Hz, one channel, empty until filled).
struct SeparationRequest
{
    LSoundSource input;
    const LCutListAudio* audio = nullptr; // the list input reads
    uint32_t mode = 4;
    LCutListAudio result;
};

// The local voice cleaner's input and output lists.
struct CleanVoiceRequest
{
    const LCutListAudio* input = nullptr;
    LCutListAudio* output = nullptr;
};

struct EnhancerServices
{
    std::function<bool()> isInternetReachable;
    // 0 done, 1 cancelled, 2 unavailable or failed.
    std::function<int(LTaskContext*, SeparationRequest*)> separateAudioOnline;
    std::function<int(LTaskContext*, CleanVoiceRequest*)> cleanNoisyVoice;
    // The voice cleaner's model is installed (no download is tried).
    std::function<bool()> voiceCleanerInstalled;
};
void SetEnhancerServices(EnhancerServices services);
const EnhancerServices& TheEnhancerServices();

// True when the separation host setting names a host and a separation is
// installed.
bool IsOnlineSeparationAllowed();
// The offline chain's voice cleaner and its model are both there.
bool IsVoiceCleanerInstalled();
inline constexpr const char* kVoiceCleanerMissingText =
    "The Audio Enhancer needs a voice-cleaning model, and this build has none. With an online separation "
    "service (\"Settings\"/\"SeparationHost\") it enhances through that service instead.";
// What AI Noise Reduction and the automatic noise type say without it.
inline constexpr const char* kOnlineSeparationMissingText =
    "AI noise reduction needs an online separation service, and none is set: \"Settings\"/\"SeparationHost\" "
    "names its host.";

// The offline chain dereverberates when amount + 0.05 >= 0.9 in float.
bool IsReverberantEnough(float amount);

class AudioEnhancerOperation : public KRStreamEffectOperation
{
public:
    const char* GetName() const override { return "Audio Enhancer"; }
    void CreateStream(LSoundSource& out, const LSoundSource& input) override { out = input; }
    // Runs the chain; out is a stream over its output, empty when a stage
    // failed or was cancelled.
    void WrapStream(LTaskContext* task, LSoundSource& out, const LSoundSource& input) override;
    // The chain's status; the copy becomes its output only on 0.
    int Process(LTaskContext* task, LCutListAudio* sound) override;
    // 0, or the first stage's failure (1 cancelled, 2 failed).
    int RunChain(LTaskContext* task, const LSoundSource& input);

    LCutListAudio output;
    bool usedOnline = false; // how the last run went
    bool dereverberated = false;
};

class AINoiseReductionOperation : public KREffectOperation
{
public:
    const char* GetName() const override { return "AI Noise Reduction"; }
    int Process(LTaskContext* task, LCutListAudio* sound) override { return Reduce(task, sound); }
    // 2 at once when online separation is not allowed; else the separation's
    // status, the copy taking its result on 0.
    virtual int Reduce(LTaskContext* task, LCutListAudio* sound);
};

// One chunk of the dereverb: the job runs over [from, to) and [keepFrom,
// keepTo) of it is kept.
struct DereverbChunk
{
    LSoundTime from, to, keepFrom, keepTo;
};
// 30 s chunks with up to 15 s of context on each side.
std::vector<DereverbChunk> PlanDereverbChunks(LSoundTime total, int32_t rate);

class DereverbOperation : public KREffectOperation
{
public:
    const char* GetName() const override { return "Dereverb"; }
    // 2 for an empty copy; a chunk that fails or is cancelled ends the run
    // with its status and the copy unchanged.
    int Process(LTaskContext* task, LCutListAudio* sound) override;
    float level = 0.398107f; // the job's strength (linear)
};
