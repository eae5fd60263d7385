#pragma once

// The single door from a file on disk to a stream: a reader chosen by the
// lower-cased extension, then the later decoding stages, then one failure
// message. Stages whose decoders live elsewhere are reached through
// LOpenStages; a stage left empty is skipped and leaves the status of the
// last stage that ran, so the message names what really went wrong.

#include "audio/stream/sound_source.h"
#include "core/threads/task_context.h"

#include <cstdint>
#include <string>

class LWindow;

// Results of OpenSoundFile and OpenSoundFileForEffect.
enum : int
{
    kOpenDone = 0,
    kOpenCancelled = 1,
    kOpenFailed = 2,
};

// Forwards every operation to the inner context; interactive opens of raw
// audio ask for their settings first.
class LOpenTaskContext : public LTaskContext
{
public:
    explicit LOpenTaskContext(LTaskContext* inner, bool interactive = false, LWindow* owner = nullptr)
        : inner_(inner), interactive_(interactive), owner_(owner)
    {
    }

    bool IsCancelled() override { return inner_->IsCancelled(); }
    int Sleep(uint32_t ms) override { return inner_->Sleep(ms); }
    int Wait(const LSignalObject& signal, uint32_t ms) override { return inner_->Wait(signal, ms); }
    int WaitAny(LPollSet* set, uint32_t ms) override { return inner_->WaitAny(set, ms); }
    void ShowMessage(const char* text) override { inner_->ShowMessage(text); }
    void SetStatusText(const char* text, int line) override { inner_->SetStatusText(text, line); }
    void SetProgress(double fraction) override { inner_->SetProgress(fraction); }
    void BeginIndeterminateProgress() override { inner_->BeginIndeterminateProgress(); }
    void EndIndeterminateProgress() override { inner_->EndIndeterminateProgress(); }

    bool Interactive() const { return interactive_; }
    LWindow* Owner() const { return owner_; }

private:
    LTaskContext* inner_;
    bool interactive_;
    LWindow* owner_;
};

// Shows a message box over the owner with a headline, the text and one "OK"
// button; installed by the toolkit, which audio cannot reach.
using LOpenMessageBoxFunction = void (*)(void* owner, const char* headline, const char* text);
void SetOpenMessageBoxFunction(LOpenMessageBoxFunction show);

// Never cancelled; shows only the first message of an open that reports several.
class LOpenMessageContext : public LNullTaskContext
{
public:
    LOpenMessageContext(bool* messageAllowed, void* owner) : allowed_(messageAllowed), owner_(owner) {}
    void ShowMessage(const char* text) override;

private:
    bool* allowed_;
    void* owner_;
};

struct RawAudioSettings
{
    int32_t sampleRate = 44100;
    uint8_t channels = 1;
    int32_t codec = 3;
    bool matchSourceChannels = false;
    bool matchSourceSampleRate = false;
};

constexpr const char* kRawAudioSection = "RawAudio";
constexpr const char* kVoxAudioSection = "VoxAudio";

RawAudioSettings ReadRawAudioSettings(const char* section);
void WriteRawAudioSettings(const RawAudioSettings& s, const char* section);

// The openers and decoders that live in other folders. Each leaves a stream
// in out or returns a result code as OpenSoundFile's stages expect.
struct LOpenStages
{
    using Opener = void (*)(LSoundSource& out, const char* path);
    using ContextOpener = void (*)(LSoundSource& out, LTaskContext* ctx, const char* path);
    using RawOpener = void (*)(LSoundSource& out, const char* path, const RawAudioSettings& settings);
    // Dialog for raw settings over the owner; false on Cancel.
    using RawDialog = bool (*)(LWindow* owner, RawAudioSettings* settings, const char* section, bool vox);
    // Decodes path into the WAV file tempPath: 0 done, 1 cancelled, 2 failed.
    using Decoder = int (*)(LTaskContext* ctx, const char* path, const char* tempPath);
    // Wraps the decoded temporary WAV in a stream that deletes it when done.
    using TempWaveOpener = void (*)(LSoundSource& out, const char* tempPath);
    // Decodes path into a WAV file of its own choosing, named in wavePath:
    // 0 done, 1 cancelled, 2 failed.
    using NamedDecoder = int (*)(LTaskContext* ctx, const char* path, std::string* wavePath);
    // The codec component stage: 0 done (out set), 1 cancelled, 2 failed.
    using ComponentOpener = int (*)(LSoundSource& out, LTaskContext* ctx, const char* path,
                                    const char* tempPath);

    Opener mp3 = nullptr, aiff = nullptr, au = nullptr, gsm = nullptr, flac = nullptr, voc = nullptr,
           moh = nullptr, aud = nullptr;
    ContextOpener aup = nullptr, midi = nullptr, dct = nullptr, video = nullptr;
    RawOpener raw = nullptr;
    RawDialog rawDialog = nullptr;
    NamedDecoder qcp = nullptr, rcaVoc = nullptr;
    Decoder dart = nullptr, speex = nullptr, codecProgram = nullptr, amr = nullptr, opus = nullptr;
    // Decodes a ".ds2" file to 16-bit raw at tempPath and tells its rate.
    int (*dss)(LTaskContext* ctx, const char* path, const char* tempPath, int32_t* rate) = nullptr;
    TempWaveOpener tempWave = nullptr;
    ComponentOpener component = nullptr;
};

// The stages built in this library: the temporary WAV opener and the codec
// component. OpenSoundFile starts with these; installers add theirs to a copy.
LOpenStages DefaultOpenStages();
// Replaces the stages; the folders that build them install theirs at start-up.
void SetOpenStages(const LOpenStages& stages);
const LOpenStages& GetOpenStages();

int OpenSoundFile(LSoundSource& out, const char* path, LOpenTaskContext* ctx, bool quiet,
                  const char* tempFolderHint);
// The loaders' entry: a video's audio track first, then a quiet OpenSoundFile.
int OpenSoundFileForEffect(LTaskContext* ctx, LSoundSource& out, const char* path, bool skipVideo);
void ShowOpenFailureMessage(LTaskContext* ctx, const LSoundSource& failed, const char* path,
                            const char* tempPath);
// What the open says of a stream with status kStreamPartOpened; empty for
// any other.
std::string PartOpenedMessage(const LSoundSource& s);
// The same text for a FLAC stream that changes format part way once the open
// has taken it (status cleared): what the document's window shows.
std::string FormatChangeNotice(const LSoundSource& s);
// The lower-cased extension with its dot; empty when there is none.
void GetOpenExtensionKey(char out[260], const char* path);
// Whether the extension (with its dot, any case) is one whose audio track the
// opener takes from a video file.
bool IsOpenableVideoExtension(const char* extension);
