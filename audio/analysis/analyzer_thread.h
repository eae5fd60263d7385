#pragma once

// The machinery the background analyzers share: the analyzer thread with its
// wake pipe, the manager that owns the registrations, the gate and the status
// words, the wake-up protocol by event masks and the notification of the
// windows that listen for results.

#include "core/threads/signal_object.h"
#include "core/threads/thread.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

struct LIOSEventHandlerRecord;

// Event masks of PostAnalysisEvent and WakeAnalyzers. Other analyzers post
// their own status bit, which wakes no analyzer and only informs the windows.
enum : uint32_t
{
    kAnalysisEventAudioReady = 1,
    kAnalysisEventTypeKnown = 8,
    kAnalysisEventTrimKnown = 16,
};

// The status word of an id that must not be analysed again until reset.
constexpr uint32_t kAnalysisNotAnalysable = 0xFFFFFFFFu;
// Ids 0 to 65534 are swept; 65535 is silence and has no files.
constexpr uint32_t kAnalyzerSweepIds = 65535;

// One row per analyzer, in start order.
struct LAnalyzerInfo
{
    const char* className;
    uint32_t wakeMask;
    const char* enableSetting; // in section "Analyzers"
    uint32_t resultChunk;
    uint32_t statusBit;
};
constexpr int kAnalyzerCount = 11;
extern const LAnalyzerInfo kAnalyzerTable[kAnalyzerCount];
extern const char* const kAnalyzerSettingsSection; // "Analyzers"

// What a sweep needs of the cache-id table: the use count, a reference held
// during Analyze, and whether both the ".aud" and the ".audinfo" exist.
struct LAnalyzerCacheAccess
{
    uint16_t (*useCount)(uint16_t id) = nullptr;
    void (*addRef)(uint16_t id) = nullptr;
    void (*release)(uint16_t id) = nullptr;
    bool (*hasAnalysisFiles)(uint16_t id) = nullptr;
};
// The storage layer's cache-id table; every manager starts with it.
LAnalyzerCacheAccess CacheTableAccess();

class LAnalyzerThread;

class LAnalyzerManager
{
public:
    LAnalyzerManager();
    ~LAnalyzerManager();
    LAnalyzerManager(const LAnalyzerManager&) = delete;
    LAnalyzerManager& operator=(const LAnalyzerManager&) = delete;

    void RegisterWake(const LSignalObject* pipe, uint32_t mask);
    void UnregisterWake(const LSignalObject* pipe);
    // Writes one byte to every registered pipe whose mask shares a bit with
    // mask. Never blocks: a full pipe already holds a pending wake-up.
    void Wake(uint32_t mask);

    // Open at construction; a closed gate holds every analyzer at its next
    // cancellation test.
    const LSignalObject& Gate() const { return gate_; }
    void CloseGate() { gate_.Drain(); }
    void OpenGate() { gate_.Signal(); }

    // Whole-word atomic status updates, so two analyzers setting their own
    // bits of one id never lose each other's.
    uint32_t Status(uint16_t id) const { return status_[id].load(std::memory_order_acquire); }
    void SetStatus(uint16_t id, uint32_t word) { status_[id].store(word, std::memory_order_release); }
    void AddStatusBits(uint16_t id, uint32_t bits) { status_[id].fetch_or(bits, std::memory_order_acq_rel); }

    void SetCacheAccess(const LAnalyzerCacheAccess& access) { cacheAccess_ = access; }
    const LAnalyzerCacheAccess& CacheAccess() const { return cacheAccess_; }

    // Takes ownership; the analyzer registers itself with its mask. Analyzers
    // are destroyed in reverse order of adding.
    LAnalyzerThread* Add(std::unique_ptr<LAnalyzerThread> analyzer);
    // Starts every added analyzer in order at background priority.
    void StartAll();
    void StopAll();

private:
    struct Registration
    {
        const LSignalObject* pipe;
        uint32_t mask;
    };

    LSignalObject gate_;
    std::vector<Registration> registrations_; // newest first
    LLockObject lock_;
    std::unique_ptr<std::atomic<uint32_t>[]> status_;
    std::vector<std::unique_ptr<LAnalyzerThread>> analyzers_;
    LAnalyzerCacheAccess cacheAccess_;
};

// The process-wide manager.
LAnalyzerManager& TheAnalyzerManager();

void RegisterAnalyzerWake(const LSignalObject* pipe, uint32_t mask);
void UnregisterAnalyzerWake(const LSignalObject* pipe);
void WakeAnalyzers(uint32_t mask);

// Windows that want analysis results: each gets its command with the id and
// the event mask as the two details, on the main thread.
void AddAnalysisListener(LIOSEventHandlerRecord* window, uint32_t command);
void RemoveAnalysisListener(LIOSEventHandlerRecord* window);
// Posts to the listeners, then wakes the analyzers registered for mask.
void PostAnalysisEvent(uint16_t id, uint32_t mask);
// The same through a given manager (tests build their own).
void PostAnalysisEvent(LAnalyzerManager* manager, uint16_t id, uint32_t mask);

class LAnalyzerThread : public LThread
{
public:
    // registers with the given manager under wakeMask.
    LAnalyzerThread(LAnalyzerManager* manager, uint32_t wakeMask);
    ~LAnalyzerThread() override;

    // The thread's stop request, or a closed gate until it opens or stop
    // comes.
    bool IsCancelled() override;

    // The analysis of one cache id.
    virtual void Analyze(uint16_t id) = 0;
    // The analyzer's enable setting; off when it begins with '0'.
    virtual bool IsEnabled() = 0;

    const LSignalObject& WakePipe() const { return wake_; }
    LAnalyzerManager* Manager() const { return manager_; }

protected:
    void Run() override { AnalyzerLoop(); }
    void AnalyzerLoop();
    // One pass over every id in use.
    void Sweep();
    // Reads "Analyzers"/setting: enabled unless it begins with '0'.
    static bool IsSettingEnabled(const char* setting);

    // The common preconditions of an analysis, on this analyzer's manager:
    // true when bit is set, reloading the word from the side file first
    // when it is not.
    bool HasStatusBit(uint16_t id, uint32_t bit);
    void SetStatusBit(uint16_t id, uint32_t bit) { manager_->AddStatusBits(id, bit); }
    // No valid source record: the id is marked as not analysable.
    void MarkNotAnalysable(uint16_t id) { manager_->SetStatus(id, kAnalysisNotAnalysable); }
    void PostEvent(uint16_t id, uint32_t mask) { PostAnalysisEvent(manager_, id, mask); }

private:
    LAnalyzerManager* manager_;
    LSignalObject wake_;
};

// Enable settings recorded by SuspendAnalyzers, in the order type, speech,
// trim, middle silence, beat, inverted channel, reverberation, gain level, DC
// offset, key; then the caller's byte.
struct AnalyzerSuspendState
{
    uint8_t on[10];
    uint8_t callerByte;
};
static_assert(sizeof(AnalyzerSuspendState) == 11);

// Whether the speech analyzer is available (its owner declares it) and
// "Analyzers"/"EnableSpeechAnalyzer" is on.
bool IsSpeechAnalyzerEnabled();
void SetSpeechAnalyzerAvailable(bool available);

void SuspendAnalyzers(AnalyzerSuspendState* out, uint8_t callerByte);
// Writes "0" + value under every key recorded as on.
void SetAnalyzerEnables(const AnalyzerSuspendState* state, int32_t value);
