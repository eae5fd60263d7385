/*
 * Runs the background analyzers over the cached sounds. Each analyzer thread sleeps on its own
 * wake pipe; PostAnalysisEvent tells the listening windows and then has the manager write a byte
 * to the pipes whose mask matches, and a woken thread sweeps the cache ids in use. A wake carries
 * no id, so the sweep has to look through them all. The manager owns the analyzers, one status
 * word per id and a gate that holds the threads while it is closed. Suspending works through the
 * stored enable settings and does not stop threads.
 */
#include "audio/analysis/analyzer_thread.h"

#include "audio/analysis/analyzer_registry.h"
#include "audio/storage/audinfo.h"
#include "audio/storage/cache_ids.h"
#include "core/files/file_lock.h"
#include "core/settings/settings_store.h"
#include "core/text/paths.h"
#include "core/threads/main_thread_handoff.h"

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

const char* const kAnalyzerSettingsSection = "Analyzers";

// A row's position matters: the factory array in the registry uses the same index. A new row also
// needs an entry in AnalyzerStartOrder, whose array would otherwise be padded with 0 and name the
// first row twice.
const LAnalyzerInfo kAnalyzerTable[kAnalyzerCount] = {
    {"LBeatAnalyzer", 8, "EnableBeatAnalyzer", 32, 0x2},
    {"LSpeechAnalyzer", 8, "EnableSpeechAnalyzer", 48, 0x4},
    {"LTypeAnalyzer", 1, "EnableTypeAnalyzer", 64, 0x8},
    {"LTrimAnalyzer", 1, "EnableTrimAnalyzer", 128, 0x10},
    {"LMiddleSilenceAnalyzer", 16, "EnableMiddleSilenceAnalyzer", 208, 0x400},
    {"LGainLevelAnalyzer", 1, "EnableGainLevelAnalyzer", 112, 0x20},
    {"LClippingAnalyzer", 1, "EnableClippingAnalyzer", 224, 0x800},
    {"LInvertedLRChannelAnalyzer", 1, "EnableInvertedLRChannelAnalyzer", 144, 0x40},
    {"LDereverbAnalyzer", 8, "EnableDereverbAnalyzer", 160, 0x80},
    {"LDCOffsetAnalyzer", 1, "EnableDCOffsetAnalyzer", 176, 0x100},
    {"LKeyAnalyzer", 1, "EnableKeyAnalyzer", 192, 0x200},
};

namespace {

struct AnalysisListener
{
    LIOSEventHandlerRecord* window;
    uint32_t command;
};

// Guards the listeners; separate from the manager's lock, and always taken
// before it when both are held.
LLockObject& ListenerLock()
{
    static LLockObject lock;
    return lock;
}

std::vector<AnalysisListener>& Listeners()
{
    static std::vector<AnalysisListener> listeners; // newest first
    return listeners;
}

// Until SetSpeechAnalyzerAvailable is called with true, the speech analyzer counts as disabled
// whatever its setting says.
std::atomic<bool> gSpeechAvailable{false};

// An empty value cannot be told from an absent one, so both give absentIsOn. Otherwise just the
// first character counts: "0" is off, "1" is on.
bool ReadsAsOn(const char* setting, bool absentIsOn)
{
    char value[kSettingTextSize];
    ReadSettingString(kSettingsCurrentUser, kAnalyzerSettingsSection, setting, "", value);
    if (value[0] == '\0')
        return absentIsOn;
    return value[0] != '0';
}

} // namespace

// Cache table ---------------------------------------------------------------------

namespace {

bool CacheFileExists(uint16_t id, const char* extension)
{
    const std::string path = GetCacheFilePath(id, extension);
    // For an empty string path[0] is the terminating zero, so an id without a path answers false
    // and no file is looked up.
    return path[0] && FileExists(path.c_str());
}

} // namespace

LAnalyzerCacheAccess CacheTableAccess()
{
    LAnalyzerCacheAccess access;
    access.useCount = GetCacheUseCount;
    access.addRef = AddCacheFileRef;
    access.release = ReleaseCacheFileRef;
    // An id still being recorded has no side file yet and is passed over.
    access.hasAnalysisFiles = [](uint16_t id) {
        return CacheFileExists(id, ".aud") && CacheFileExists(id, ".audinfo");
    };
    return access;
}

// Manager ------------------------------------------------------------------------

LAnalyzerManager::LAnalyzerManager()
    : status_(new std::atomic<uint32_t>[65536]), cacheAccess_(CacheTableAccess())
{
    // One word for each 16-bit id. The zeros are stored explicitly because before C++20 a new
    // array of atomics starts out uninitialised.
    for (uint32_t i = 0; i < 65536; ++i)
        status_[i].store(0, std::memory_order_relaxed);
    // A signalled gate is open. Without this, IsCancelled would block each thread on its first
    // check.
    gate_.Signal();
}

LAnalyzerManager::~LAnalyzerManager()
{
    // Threads are joined before any analyzer is destroyed. The vector is then emptied by hand
    // because each analyzer's destructor calls UnregisterWake, which needs this manager's lock and
    // registrations still alive.
    StopAll();
    while (!analyzers_.empty())
        analyzers_.pop_back();
}

// Keeps the bare pointer, so the pipe must outlive its registration.
void LAnalyzerManager::RegisterWake(const LSignalObject* pipe, uint32_t mask)
{
    LLockGuard guard(lock_);
    registrations_.insert(registrations_.begin(), Registration{pipe, mask});
}

void LAnalyzerManager::UnregisterWake(const LSignalObject* pipe)
{
    LLockGuard guard(lock_);
    auto it = std::find_if(registrations_.begin(), registrations_.end(),
                           [pipe](const Registration& r) { return r.pipe == pipe; });
    if (it != registrations_.end())
        registrations_.erase(it);
}

void LAnalyzerManager::Wake(uint32_t mask)
{
    // Held during the writes, so once UnregisterWake has returned no write to that pipe is under
    // way and it can be closed.
    LLockGuard guard(lock_);
    for (const Registration& r : registrations_) {
        // One shared bit is enough: a mask of 0xA wakes a pipe registered for 0x8.
        if ((r.mask & mask) == 0 || r.pipe->WriteFd() < 0)
            continue;
        const char one = 1;
        // Non-blocking: EAGAIN means a wake-up is already pending.
        while (write(r.pipe->WriteFd(), &one, 1) < 0 && errno == EINTR) {
        }
    }
}

LAnalyzerThread* LAnalyzerManager::Add(std::unique_ptr<LAnalyzerThread> analyzer)
{
    analyzers_.push_back(std::move(analyzer));
    return analyzers_.back().get();
}

void LAnalyzerManager::StartAll()
{
    for (auto& analyzer : analyzers_)
        analyzer->Start(kThreadPriorityBackground);
}

void LAnalyzerManager::StopAll()
{
    // All are asked to stop before the first one is waited for, so they wind down side by side and
    // not one after another.
    for (auto& analyzer : analyzers_)
        analyzer->Stop();
    // Joined in the order they were started.
    for (auto& analyzer : analyzers_)
        analyzer->StopAndWait();
}

LAnalyzerManager& TheAnalyzerManager()
{
    static LAnalyzerManager manager;
    return manager;
}

void RegisterAnalyzerWake(const LSignalObject* pipe, uint32_t mask)
{
    TheAnalyzerManager().RegisterWake(pipe, mask);
}

void UnregisterAnalyzerWake(const LSignalObject* pipe)
{
    TheAnalyzerManager().UnregisterWake(pipe);
}

void WakeAnalyzers(uint32_t mask)
{
    TheAnalyzerManager().Wake(mask);
}

// Listeners -----------------------------------------------------------------------

void AddAnalysisListener(LIOSEventHandlerRecord* window, uint32_t command)
{
    LLockGuard guard(ListenerLock());
    Listeners().insert(Listeners().begin(), AnalysisListener{window, command});
}

void RemoveAnalysisListener(LIOSEventHandlerRecord* window)
{
    LLockGuard guard(ListenerLock());
    auto& list = Listeners();
    list.erase(std::remove_if(list.begin(), list.end(),
                              [window](const AnalysisListener& l) { return l.window == window; }),
               list.end());
}

void PostAnalysisEvent(LAnalyzerManager* manager, uint16_t id, uint32_t mask)
{
    {
        // Held while the events go out, so after RemoveAnalysisListener returns nothing more is
        // dispatched to that window from here. The block ends before Wake, which takes the
        // manager's lock.
        LLockGuard guard(ListenerLock());
        for (const AnalysisListener& l : Listeners()) {
            if (l.window)
                DispatchWindowEvent(l.window, l.command, id, mask, false, true);
        }
    }
    manager->Wake(mask);
}

void PostAnalysisEvent(uint16_t id, uint32_t mask)
{
    PostAnalysisEvent(&TheAnalyzerManager(), id, mask);
}

// Analyzer thread --------------------------------------------------------------------

LAnalyzerThread::LAnalyzerThread(LAnalyzerManager* manager, uint32_t wakeMask) : manager_(manager)
{
    wake_.Drain();
    // Registered at construction, before the thread runs: a wake that comes in between waits in
    // the pipe and leads to the first sweep.
    manager_->RegisterWake(&wake_, wakeMask);
}

LAnalyzerThread::~LAnalyzerThread()
{
    // Nobody may write to the pipe once it is closed, and the thread must be
    // gone before its pipe is, or its poll would watch a recycled descriptor.
    manager_->UnregisterWake(&wake_);
    // The derived class's members are already gone at this point, so a running thread has to be
    // joined earlier, as the manager's destructor does through StopAll.
    StopAndWait();
}

// Also the pause point: while the gate is closed the call blocks until the gate opens (false) or a
// stop is requested (true). Stop is tested first both times, so it wins when both are set.
bool LAnalyzerThread::IsCancelled()
{
    if (stop_.IsSet())
        return true;
    if (manager_->Gate().IsSet())
        return false;
    pollfd entries[2] = {{manager_->Gate().ReadFd(), POLLIN, 0}, {stop_.ReadFd(), POLLIN, 0}};
    for (;;) {
        entries[0].revents = entries[1].revents = 0;
        const int n = poll(entries, 2, -1);
        if (n < 0 && errno == EINTR)
            continue;
        // Any other poll error counts as cancelled, so the loop cannot spin on it.
        if (n < 0)
            return true;
        if (entries[1].revents & POLLIN)
            return true;
        if (entries[0].revents & POLLIN)
            return false;
    }
}

void LAnalyzerThread::AnalyzerLoop()
{
    // An analysis not written now is redone on a later run: a stop request
    // never waits out another holder's lock.
    SetLockWaitsEndOnStop(true);
    if (IsCancelled())
        return;
    while (!IsCancelled()) {
        LPollSet set;
        set.entries[0] = {wake_.ReadFd(), POLLIN, 0};
        set.count = 1;
        if (WaitAny(&set, kWaitForever) != kWaitReady)
            continue; // the stop request: the loop test ends it
        if (!(set.entries[0].revents & POLLIN))
            continue;
        // Many wake-ups written while we were busy make one sweep.
        wake_.Drain();
        // The wake is used up even when the analyzer is disabled, so enabling it later starts no
        // sweep until the next wake. Because the pipe is drained before the sweep, a wake that
        // arrives during it leads to one more.
        if (IsEnabled())
            Sweep();
    }
}

void LAnalyzerThread::Sweep()
{
    const LAnalyzerCacheAccess& access = manager_->CacheAccess();
    if (!access.useCount || !access.addRef || !access.release || !access.hasAnalysisFiles)
        return;
    // Counted in 32 bits because a uint16_t wraps from 65535 to 0 and could never reach a limit of
    // 65536.
    for (uint32_t id = 0; id < kAnalyzerSweepIds; ++id) {
        const auto cacheId = static_cast<uint16_t>(id);
        if (access.useCount(cacheId) == 0)
            continue;
        // Checked before the reference is taken, so a thread held at the gate here keeps no cache
        // id in use.
        if (IsCancelled())
            return;
        // Held across both the file test and the analysis, and matched by the release below.
        access.addRef(cacheId);
        if (access.hasAnalysisFiles(cacheId))
            Analyze(cacheId);
        access.release(cacheId);
    }
}

bool LAnalyzerThread::HasStatusBit(uint16_t id, uint32_t bit)
{
    // A set bit is answered from memory. A clear one is looked up in the side file each time,
    // since the result may have been written in the meantime.
    if (manager_->Status(id) & bit)
        return true;
    // Or-ed in, not stored: a bit another analyzer sets meanwhile survives.
    manager_->AddStatusBits(id, ReadAnalysisStatusBits(id));
    return (manager_->Status(id) & bit) != 0;
}

bool LAnalyzerThread::IsSettingEnabled(const char* setting)
{
    return ReadsAsOn(setting, true);
}

// Suspending -------------------------------------------------------------------------

namespace {

// The record's order and how an absent value counts.
struct SuspendKey
{
    const char* setting;
    bool absentIsOn;
};
// The index is the place in AnalyzerSuspendState::on, and kSuspendSpeech must follow if the rows
// move. The order differs from kAnalyzerTable, and clipping has no entry, so suspending leaves it
// alone.
const SuspendKey kSuspendKeys[10] = {
    {"EnableTypeAnalyzer", false},     {"EnableSpeechAnalyzer", false},
    {"EnableTrimAnalyzer", true},      {"EnableMiddleSilenceAnalyzer", true},
    {"EnableBeatAnalyzer", false},     {"EnableInvertedLRChannelAnalyzer", false},
    {"EnableDereverbAnalyzer", false}, {"EnableGainLevelAnalyzer", false},
    {"EnableDCOffsetAnalyzer", false}, {"EnableKeyAnalyzer", false},
};
constexpr int kSuspendSpeech = 1;

} // namespace

void SetSpeechAnalyzerAvailable(bool available)
{
    gSpeechAvailable.store(available);
}

bool IsSpeechAnalyzerEnabled()
{
    // The feature decides only when the setting is absent: a stored "0" keeps the analyzer off
    // with the feature on, and a stored "1" does not need the feature.
    return gSpeechAvailable.load() && ReadsAsOn("EnableSpeechAnalyzer", IsSpeechAnalyzerFeatureOn());
}

// Records the whole state first, then writes "0" for what was on. To resume, the caller passes the
// same record to SetAnalyzerEnables with 1. Suspending again before that records everything as
// off, so only the first record can restore the settings.
void SuspendAnalyzers(AnalyzerSuspendState* out, uint8_t callerByte)
{
    for (int i = 0; i < 10; ++i) {
        if (i == kSuspendSpeech)
            out->on[i] = IsSpeechAnalyzerEnabled() ? 1 : 0;
        else
            out->on[i] = ReadsAsOn(kSuspendKeys[i].setting, kSuspendKeys[i].absentIsOn) ? 1 : 0;
    }
    out->callerByte = callerByte;
    SetAnalyzerEnables(out, 0);
}

void SetAnalyzerEnables(const AnalyzerSuspendState* state, int32_t value)
{
    // Makes a one-digit string, so value has to lie in 0 to 9.
    const char text[2] = {static_cast<char>('0' + value), '\0'};
    for (int i = 0; i < 10; ++i) {
        // Analyzers recorded as off are not written, so resuming does not turn on one that the
        // user had disabled.
        if (state->on[i])
            WriteSettingString(kSettingsCurrentUser, kAnalyzerSettingsSection, kSuspendKeys[i].setting, text);
    }
}
